/*
 * Tests the session layer between parsed options and the SNMP client. check_session_options
 * reports the first problem in a fixed order, security_settings turns SessionOptions into
 * community or USM settings, and wipe_secret and wipe_security_settings zero password memory
 * before it is freed. The global operator new and delete are replaced so that a watched block's
 * bytes are copied at the moment it is released, which is how the wipe tests see memory after its
 * owner has let go. Helpers build v3 options step by step, and further tests cover copying from
 * SessionArgs, target text forms and the per-process DES sender state.
 */
#include "dedu-zoz/frame/session.hpp"

#include "snmp/engine.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

// Every allocation of this test goes through here, so the bytes of a watched
// block can be looked at just before the block goes back to the allocator.
namespace {
// One watched block: its address, how many bytes to inspect, a snapshot of at most 256 bytes taken
// on release, and whether that release has happened.
struct Watch {
    const void* block = nullptr;
    std::size_t size = 0;
    std::array<std::uint8_t, 256> seen{};
    bool released = false;
};
// Two slots, enough for the authentication and privacy passwords watched together; watch()
// overwrites a slot and clears any earlier snapshot.
std::array<Watch, 2> watches;

void watch(std::size_t slot, const void* block, std::size_t size) { watches[slot] = Watch{block, size, {}, false}; }

// False when the block was never released, so a wipe that never frees fails the test just as one
// that leaves non-zero bytes does.
bool released_as_zeros(std::size_t slot) {
    const Watch& w = watches[slot];
    if (!w.released) return false;
    for (std::size_t i = 0; i < w.size; ++i)
        if (w.seen[i] != 0) return false;
    return true;
}
}  // namespace

void* operator new(std::size_t n) {
    // malloc(0) may return a null pointer, so a zero-byte request asks for one byte. A real null
    // result still throws bad_alloc, as operator new must.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
namespace {
// The snapshot is taken only on the first release of a watched address and before free(), while
// the bytes are still readable. Null pointers and unwatched blocks go straight to free.
void release(void* p) noexcept {
    for (auto& w : watches)
        if (p && p == w.block && !w.released) {
            std::memcpy(w.seen.data(), p, std::min(w.size, w.seen.size()));
            w.released = true;
        }
    std::free(p);
}
}  // namespace
void operator delete(void* p) noexcept { release(p); }
// The sized form is routed through the same release, so the snapshot is taken whichever delete the
// library calls.
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace {

using dedu::AuthProtocol;
using dedu::PrivProtocol;
using dedu::SessionOptions;
using dedu::SnmpVersion;
using snmp::Bytes;

// A v3 option set with only a security name, which is the noAuthNoPriv case. The name defaults to
// "user", and nullopt leaves it unset.
SessionOptions v3(std::optional<std::string> name = "user") {
    SessionOptions o;
    o.snmp_version = SnmpVersion::V3;
    o.security_name = std::move(name);
    return o;
}

// Each builder takes its options by value and returns them, so calls nest as
// with_priv(with_auth(v3())).
SessionOptions with_auth(SessionOptions o, std::string password = "authpass") {
    o.auth_protocol = AuthProtocol::Sha;
    o.auth_password = std::move(password);
    return o;
}

SessionOptions with_priv(SessionOptions o, std::string password = "privpass") {
    o.priv_protocol = PrivProtocol::Aes128;
    o.priv_password = std::move(password);
    return o;
}

SessionOptions with_engine(SessionOptions o, Bytes id) {
    o.engine_id = std::move(id);
    return o;
}

const Bytes engine5 = {0x80, 0x00, 0x00, 0x00, 0x01};
// The text the password-length check returns; the cases prefix it with the kind of settings that
// failed.
const std::string short_password = "password is shorter than the RFC 3414 minimum of 8 octets";
const std::string pair_text = "SNMPv3 authentication and privacy each require both a protocol and a password";

// what names the case in failure output; problem is nullopt when the options must pass.
struct CheckCase {
    const char* what;
    SessionOptions options;
    std::optional<std::string> problem;
};

// The cases trace the check order. First come options valid only for SNMPv3 used with v1 or v2c,
// then a missing or empty security name, then privacy without an authentication protocol. Next
// come a protocol without its password or the reverse, a context engine with no engine ID, the
// engine ID length and content, and a context engine unequal to the engine ID. The password length
// is checked last.
std::vector<CheckCase> check_cases() {
    std::vector<CheckCase> c;
    {
        SessionOptions o;
        o.snmp_version = SnmpVersion::V2c;
        // Presence counts, not content: an empty context name still makes v2c options invalid.
        o.context_name = "";
        c.push_back({"v2c with an empty context name", o, "options --context-name are valid for SNMPv3 only"});
    }
    {
        SessionOptions o;
        o.auth_password = "secret123";
        o.engine_id = engine5;
        c.push_back({"v1 lists in fixed order", o, "options --engine-id, --auth-password are valid for SNMPv3 only"});
    }
    {
        // All eight SNMPv3-only fields are set on v1, and the error lists them in one fixed order.
        SessionOptions o = with_priv(with_auth(with_engine(v3(""), engine5)));
        o.snmp_version = SnmpVersion::V1;
        o.context_name = "c";
        o.context_engine = engine5;
        c.push_back({"v1 with all eight", o,
                     "options --engine-id, --security-name, --auth-protocol, --auth-password, --priv-protocol, "
                     "--priv-password, --context-name, --context-engine are valid for SNMPv3 only"});
    }
    {
        SessionOptions o;
        o.snmp_version = SnmpVersion::V2c;
        o.community = "";
        c.push_back({"v2c alone, empty community", o, std::nullopt});
    }
    c.push_back({"v1 alone", SessionOptions{}, std::nullopt});
    c.push_back({"v3 without a name", v3(std::nullopt), "SNMPv3 requires --security-name"});
    c.push_back({"v3 with an empty name", v3(""), "SNMPv3 requires --security-name"});
    // The 4-octet engine ID would be refused too, but the empty name is found first.
    c.push_back(
        {"empty name before a bad engine ID", with_engine(v3(""), Bytes(4, 1)), "SNMPv3 requires --security-name"});
    c.push_back({"noAuthNoPriv", v3(), std::nullopt});
    {
        SessionOptions o = v3();
        o.priv_password = "privpass";
        c.push_back({"privacy password alone", o, "SNMPv3 privacy requires authentication"});
    }
    {
        SessionOptions o = v3();
        o.priv_protocol = PrivProtocol::Des;
        c.push_back({"privacy protocol alone", o, "SNMPv3 privacy requires authentication"});
    }
    {
        // An auth password without its protocol still counts as no authentication, so the privacy
        // rule fires before the pair rule.
        SessionOptions o = with_priv(v3());
        o.auth_password = "authpass";
        c.push_back({"auth password and privacy without auth protocol", o, "SNMPv3 privacy requires authentication"});
    }
    {
        SessionOptions o = v3();
        o.auth_protocol = AuthProtocol::Sha;
        c.push_back({"auth protocol without password", o, pair_text});
    }
    {
        // Both the missing auth password and the 4-octet engine ID are wrong; the pair check comes
        // first.
        SessionOptions o = with_engine(v3(), Bytes(4, 1));
        o.auth_protocol = AuthProtocol::Sha;
        c.push_back({"pair check before the engine ID", o, pair_text});
    }
    {
        SessionOptions o = v3();
        o.auth_password = "authpass";
        c.push_back({"auth password alone", o, pair_text});
    }
    {
        SessionOptions o = with_auth(v3());
        o.priv_protocol = PrivProtocol::Aes256;
        c.push_back({"privacy protocol without its password", o, pair_text});
    }
    {
        SessionOptions o = with_auth(v3());
        o.priv_password = "privpass";
        c.push_back({"privacy password without its protocol", o, pair_text});
    }
    {
        // The 5-octet "short" password would fail later, but a context engine with no engine ID is
        // reported first.
        SessionOptions o = with_auth(v3(), "short");
        o.context_engine = engine5;
        c.push_back({"context engine without engine ID, before the password check", o,
                     "a context engine different from the authoritative engine is not supported. Omit "
                     "--context-engine, or set --engine-id to the same hexadecimal value"});
    }
    c.push_back({"engine ID of 4 octets", with_engine(v3(), Bytes(4, 1)),
                 "invalid engine ID: configuration error: engine ID length 4 out of range (must be 5..=32 octets)"});
    c.push_back({"engine ID of 33 octets", with_engine(v3(), Bytes(33, 1)),
                 "invalid engine ID: configuration error: engine ID length 33 out of range (must be 5..=32 octets)"});
    // With 5 octets the length is in range, so each of these two cases reaches the content check.
    c.push_back({"engine ID all zero", with_engine(v3(), Bytes(5, 0)),
                 "invalid engine ID: configuration error: engine ID must not be all zero"});
    c.push_back({"engine ID all 0xFF", with_engine(v3(), Bytes(5, 0xff)),
                 "invalid engine ID: configuration error: engine ID must not be all 0xff"});
    c.push_back({"engine ID of 5 octets", with_engine(v3(), engine5), std::nullopt});
    // 5 and 32 octets are the two ends of the accepted range.
    c.push_back({"engine ID of 32 octets", with_engine(v3(), Bytes(32, 7)), std::nullopt});
    {
        SessionOptions o = with_engine(v3(), engine5);
        o.context_engine = engine5;
        c.push_back({"context engine equal to the engine ID", o, std::nullopt});
        // Same length, with the last octet changed from 1 to 2: any difference is refused, not
        // only a different length.
        Bytes differs = engine5;
        differs[4] = 2;
        o.context_engine = differs;
        c.push_back({"context engine differing in one octet", o,
                     "context engine must match the authoritative engine ID. This client uses the authoritative "
                     "engine as contextEngineID"});
        Bytes longer = engine5;
        longer.push_back(1);
        o.context_engine = longer;
        c.push_back({"context engine one octet longer", o,
                     "context engine must match the authoritative engine ID. This client uses the authoritative "
                     "engine as contextEngineID"});
    }
    {
        // A 7-octet password and a mismatched 6-octet context engine: the mismatch is reported
        // first.
        SessionOptions o = with_engine(with_auth(v3(), "1234567"), engine5);
        o.context_engine = Bytes{1, 2, 3, 4, 5, 6};
        c.push_back({"context engine mismatch before the password check", o,
                     "context engine must match the authoritative engine ID. This client uses the authoritative "
                     "engine as contextEngineID"});
    }
    c.push_back(
        {"authNoPriv, 7 octets", with_auth(v3(), "1234567"), "invalid authentication settings: " + short_password});
    c.push_back(
        {"authNoPriv, empty password", with_auth(v3(), ""), "invalid authentication settings: " + short_password});
    c.push_back({"authNoPriv, 8 octets", with_auth(v3(), "12345678"), std::nullopt});
    // Four characters of two octets each make 8 octets, so the minimum counts octets, not
    // characters.
    c.push_back(
        {"authNoPriv, four two-octet characters", with_auth(v3(), "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"), std::nullopt});
    // With privacy on, the prefix is "invalid USM settings" whichever of the two passwords is
    // short.
    c.push_back({"authPriv, short privacy password", with_priv(with_auth(v3()), "1234567"),
                 "invalid USM settings: " + short_password});
    c.push_back({"authPriv, short auth password", with_priv(with_auth(v3(), "1234567")),
                 "invalid USM settings: " + short_password});
    c.push_back({"authPriv", with_priv(with_auth(v3())), std::nullopt});
    return c;
}

TEST(CheckSessionOptions, FirstProblemInOrder) {
    for (const auto& c : check_cases()) {
        auto checked = dedu::check_session_options(c.options);
        // A passing check maps to nullopt, so success and failure both compare in one expression
        // against the case's expected problem.
        EXPECT_EQ(checked ? std::nullopt : std::optional<std::string>(checked.error()), c.problem) << c.what;
    }
}

TEST(SecuritySettings, CommunityForms) {
    SessionOptions o;
    o.snmp_version = SnmpVersion::V2c;
    o.community = "public";
    auto s = dedu::security_settings(o);
    ASSERT_TRUE(s);
    auto* c = std::get_if<snmp::CommunitySecurity>(&*s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->community, (Bytes{'p', 'u', 'b', 'l', 'i', 'c'}));
    EXPECT_EQ(c->version, snmp::Version::V2c);
    o.snmp_version = SnmpVersion::V1;
    o.community = "";
    // An empty community is accepted and gives an empty byte string for v1 as well.
    s = dedu::security_settings(o);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::get<snmp::CommunitySecurity>(*s).version, snmp::Version::V1);
    EXPECT_TRUE(std::get<snmp::CommunitySecurity>(*s).community.empty());
}

TEST(SecuritySettings, UsmLevelsAndTexts) {
    auto none = dedu::security_settings(v3(""));
    ASSERT_TRUE(none);  // the empty name is only refused by the check
    const auto& usm = std::get<snmp::UsmSecurity>(*none);
    EXPECT_TRUE(usm.security_name.empty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(usm.credentials));
    EXPECT_TRUE(usm.context_name.empty());

    auto no_name = dedu::security_settings(v3(std::nullopt));
    ASSERT_FALSE(no_name);
    EXPECT_EQ(no_name.error(), "SNMPv3 requires --security-name");

    // Incomplete auth or privacy pairs get one combined text here, unlike the separate texts of
    // check_session_options.
    const std::string incomplete = "SNMPv3 privacy requires authentication, and each protocol requires its password";
    SessionOptions partial = v3();
    partial.auth_protocol = AuthProtocol::Md5;
    EXPECT_EQ(dedu::security_settings(partial).error(), incomplete);
    partial = with_auth(v3());
    partial.priv_protocol = PrivProtocol::Des;
    EXPECT_EQ(dedu::security_settings(partial).error(), incomplete);

    // The security name, context name and both passwords end up as the raw bytes of the given
    // strings.
    SessionOptions full = with_priv(with_auth(v3("admin"), "auth-secret"), "priv-secret");
    full.context_name = "ctx";
    auto s = dedu::security_settings(full);
    ASSERT_TRUE(s);
    const auto& u = std::get<snmp::UsmSecurity>(*s);
    EXPECT_EQ(u.security_name, (Bytes{'a', 'd', 'm', 'i', 'n'}));
    EXPECT_EQ(u.context_name, (Bytes{'c', 't', 'x'}));
    const auto& cr = std::get<snmp::AuthPrivCredentials>(u.credentials);
    EXPECT_EQ(std::string(cr.auth_password.bytes().begin(), cr.auth_password.bytes().end()), "auth-secret");
    EXPECT_EQ(std::string(cr.priv_password.bytes().begin(), cr.priv_password.bytes().end()), "priv-secret");
}

TEST(SecuritySettings, ProtocolMapping) {
    const std::pair<AuthProtocol, snmp::AuthAlgorithm> auths[] = {
        {AuthProtocol::Md5, snmp::AuthAlgorithm::Md5},       {AuthProtocol::Sha, snmp::AuthAlgorithm::Sha1},
        {AuthProtocol::Sha224, snmp::AuthAlgorithm::Sha224}, {AuthProtocol::Sha256, snmp::AuthAlgorithm::Sha256},
        {AuthProtocol::Sha384, snmp::AuthAlgorithm::Sha384}, {AuthProtocol::Sha512, snmp::AuthAlgorithm::Sha512},
    };
    const std::pair<PrivProtocol, snmp::PrivAlgorithm> privs[] = {
        {PrivProtocol::Des, snmp::PrivAlgorithm::Des},
        {PrivProtocol::Des3, snmp::PrivAlgorithm::Des3},
        {PrivProtocol::Aes128, snmp::PrivAlgorithm::Aes128},
        {PrivProtocol::Aes192, snmp::PrivAlgorithm::Aes192},
        {PrivProtocol::Aes192Reeder, snmp::PrivAlgorithm::Aes192Reeder},
        {PrivProtocol::Aes256, snmp::PrivAlgorithm::Aes256},
        {PrivProtocol::Aes256Reeder, snmp::PrivAlgorithm::Aes256Reeder},
    };
    // Each AuthProtocol maps to exactly one AuthAlgorithm; Sha maps to Sha1.
    for (auto [a, expected] : auths) {
        SessionOptions o = with_auth(v3());
        o.auth_protocol = a;
        EXPECT_EQ(
            std::get<snmp::AuthCredentials>(std::get<snmp::UsmSecurity>(*dedu::security_settings(o)).credentials).auth,
            expected);
    }
    for (auto [p, expected] : privs) {
        SessionOptions o = with_priv(with_auth(v3()));
        o.priv_protocol = p;
        EXPECT_EQ(
            std::get<snmp::AuthPrivCredentials>(std::get<snmp::UsmSecurity>(*dedu::security_settings(o)).credentials)
                .priv,
            expected);
    }
}

TEST(WipeSecret, ZerosTheWholeAllocationBeforeRelease) {
    snmp::SecretBuffer b(std::string_view("correct horse battery"));
    b.shrink(7);  // spare capacity behind the length must be wiped as well
    // After shrinking to 7, the capacity stays 21, the length of the text, so the watch covers all
    // 21 bytes and not only the 7 in use.
    ASSERT_EQ(b.capacity(), 21u);
    watch(0, b.data(), b.capacity());
    // After the wipe, the moved-from buffer must have no length and no pointer.
    dedu::wipe_secret(std::move(b));
    EXPECT_TRUE(released_as_zeros(0));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.data(), nullptr);
}

// Only checks that wiping a buffer of capacity 0 runs to completion.
TEST(WipeSecret, WipeOfAnEmptyBufferReleasesNothing) {
    snmp::SecretBuffer b(std::string_view(""));
    EXPECT_EQ(b.capacity(), 0u);
    dedu::wipe_secret(std::move(b));
}

TEST(WipeSecret, SecuritySettingsWipeEveryPassword) {
    auto s = dedu::security_settings(with_priv(with_auth(v3(), "auth-password"), "privacy-password"));
    ASSERT_TRUE(s);
    auto& cr = std::get<snmp::AuthPrivCredentials>(std::get<snmp::UsmSecurity>(*s).credentials);
    // Both password blocks are watched before the settings are moved into the wipe, because cr
    // refers into s, which the wipe consumes.
    watch(0, cr.auth_password.data(), cr.auth_password.capacity());
    watch(1, cr.priv_password.data(), cr.priv_password.capacity());
    dedu::wipe_security_settings(std::move(*s));
    EXPECT_TRUE(released_as_zeros(0));
    EXPECT_TRUE(released_as_zeros(1));
}

// Sets nine session fields plus host and leaves priv_password unset, so the copy can be seen to
// keep an absent field absent.
struct FakeCli : dedu::SessionArgs {
    FakeCli() {
        host = "10.0.0.1";
        snmp_version = SnmpVersion::V3;
        community = "public";
        engine_id = Bytes{1, 2, 3, 4, 5};
        security_name = "";
        auth_protocol = AuthProtocol::Sha256;
        auth_password = "a-password";
        priv_protocol = PrivProtocol::Aes256Reeder;
        context_name = "ctx";
        context_engine = Bytes{9, 9, 9, 9, 9};
    }
};

TEST(SessionOptionsCopy, CopiesTheTenFields) {
    FakeCli cli;
    SessionOptions o = dedu::session_options(cli);
    EXPECT_EQ(o.snmp_version, SnmpVersion::V3);
    EXPECT_EQ(o.community, "public");
    EXPECT_EQ(o.engine_id, cli.engine_id);
    EXPECT_EQ(o.security_name, std::optional<std::string>(""));  // present though empty
    EXPECT_EQ(o.auth_protocol, AuthProtocol::Sha256);
    EXPECT_EQ(o.auth_password, "a-password");
    EXPECT_EQ(o.priv_protocol, PrivProtocol::Aes256Reeder);
    EXPECT_FALSE(o.priv_password);
    EXPECT_EQ(o.context_name, "ctx");
    EXPECT_EQ(o.context_engine, cli.context_engine);
    // Changing the source afterwards leaves the copy as it was, so session_options returns an
    // independent copy.
    cli.community = "changed";
    EXPECT_EQ(o.community, "public");
}

TEST(TargetText, Forms) {
    struct Case {
        const char* host;
        std::uint16_t port;
        const char* text;
    };
    // A host containing a colon is wrapped in brackets unless it is already fully bracketed. A
    // lone opening bracket with no colon is left alone, and the unclosed "[fe80::1" gains a second
    // pair. An empty host still gives ":port".
    const Case cases[] = {
        {"10.0.0.1", 161, "10.0.0.1:161"},
        {"fe80::1", 161, "[fe80::1]:161"},
        {"[fe80::1]", 161, "[fe80::1]:161"},
        {"[host", 162, "[host:162"},
        {"[fe80::1", 161, "[[fe80::1]:161"},
        {"router.example", 65535, "router.example:65535"},
        {"", 1, ":1"},
    };
    for (const auto& c : cases) EXPECT_EQ(dedu::target_text(c.host, c.port), c.text) << c.host;
}

// Two calls return the same object, so one sender state is shared by the process. Its first
// counter value lies between 2 and 2147483647, and boots() reports false.
TEST(DesSenderState, OnePerProcessWithItsStartInRange) {
    auto a = dedu::des_sender_state();
    auto b = dedu::des_sender_state();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->get(), b->get());
    std::uint32_t first = (*a)->next();
    EXPECT_GE(first, 2u);
    EXPECT_LE(first, 2147483647u);
    EXPECT_FALSE((*a)->boots());
}

}  // namespace
