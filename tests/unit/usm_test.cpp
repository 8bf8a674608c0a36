/*
 * Unit tests for the USM layer, working from the innermost encoding outward. Security parameters
 * are checked byte for byte against hand-built BER, then whole v3 messages are checked, then
 * signing and verifying at the authentication offset the encoder reports. After that come
 * encryption of the scoped PDU and, last, seal_message and open_message across every security
 * level. discovery() and outgoing() build the base messages that later tests change or seal, and
 * credentials() maps a level number to a credential variant.
 */
#include "snmp/detail/usm.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "snmp/usm_crypto.hpp"

namespace {

using snmp::Bytes;
namespace usm = snmp::usm;

// Turns spaced hex text into bytes: spaces are removed, then each pair of digits becomes one byte.
// A lone trailing digit is dropped by the i + 1 bound, so "0a b" gives the single byte 0x0a;
// std::stoul throws on a pair that is not hex.
Bytes hex(std::string_view text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Gives lowercase, unseparated hex, so expected encodings are written as lowercase literals and a
// failed comparison prints both texts readably.
std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (auto b : bytes) out += fmt::format("{:02x}", b);
    return out;
}

TEST(UsmParameters, EncodingByHand) {
    // The fields in order are engine ID, boots, time, user name, 12 zero authentication octets and
    // 8 privacy octets; the decode checks below rely on the same order.
    usm::SecurityParameters p{hex("80001f8801"), 1, 2, Bytes{'u'}, Bytes(12, 0), hex("0000000100000002")};
    auto enc = usm::encode_security_parameters(p);
    ASSERT_TRUE(enc) << enc.error();
    EXPECT_EQ(hex(*enc),
              "3028"
              "040580001f8801"
              "020101"
              "020102"
              "040175"
              "040c000000000000000000000000"
              "04080000000100000002");
    auto dec = usm::decode_security_parameters(*enc);
    ASSERT_TRUE(dec) << dec.error();
    EXPECT_EQ(dec->engine_id, p.engine_id);
    EXPECT_EQ(dec->boots, 1u);
    EXPECT_EQ(dec->time, 2u);
    EXPECT_EQ(dec->user_name, p.user_name);
    EXPECT_EQ(dec->auth_params, p.auth_params);
    EXPECT_EQ(dec->priv_params, p.priv_params);
}

TEST(UsmParameters, LargeBootsAndTime) {
    // Boots is set to the largest value a signed 32-bit INTEGER holds, and all three octet strings
    // are empty.
    usm::SecurityParameters p{hex("80001f8801"), 2147483647, 128, {}, {}, {}};
    auto enc = usm::encode_security_parameters(p);
    ASSERT_TRUE(enc);
    EXPECT_EQ(hex(*enc),
              "3017"
              "040580001f8801"
              "02047fffffff"
              "02020080"
              "0400"
              "0400"
              "0400");
    auto dec = usm::decode_security_parameters(*enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->boots, 2147483647u);
    EXPECT_EQ(dec->time, 128u);
    // One past the signed 32-bit range must be refused by the encoder.
    p.boots = 2147483648u;
    EXPECT_FALSE(usm::encode_security_parameters(p));
    p.boots = 0;
    // Boots is reset first so that only the 33-octet user name can cause the failure and its exact
    // message.
    p.user_name = Bytes(33, 'x');
    auto too_long = usm::encode_security_parameters(p);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), "USM username must contain 1 through 32 octets (got 33)");
}

// An engine discovery request (RFC 3414 section 4): no engine ID, no user,
// reportable, a GetRequest without variables.
const char* discovery_hex =
    "3039"
    "020103"
    "300f"
    "02021234"
    "020300ffe3"
    "040104"
    "020103"
    "0410"
    "300e"
    "0400"
    "020100"
    "020100"
    "0400"
    "0400"
    "0400"
    "3011"
    "0400"
    "0400"
    "a00b"
    "020101"
    "020100"
    "020100"
    "3000";

// Header fields are message ID, maximum size, flags and security model. The security parameters
// stay default, so the engine ID is empty, and the data is a scoped PDU with empty context engine
// and name around a GetRequest with request ID 1 and no variables.
usm::V3Message discovery() {
    usm::V3Message m;
    m.header = {0x1234, 65507, usm::flag_reportable, usm::security_model_usm};
    snmp::Pdu pdu;
    pdu.type = snmp::PduType::Get;
    pdu.request_id = 1;
    m.data = *usm::encode_scoped_pdu({{}, {}, pdu});
    return m;
}

TEST(V3Message, DiscoveryRequestByHand) {
    auto enc = usm::encode_v3_message(discovery());
    ASSERT_TRUE(enc) << enc.error();
    // auth_offset is the position in the encoding where the authentication parameters' content
    // begins; sign_message and verify_message take it in later tests.
    EXPECT_EQ(hex(enc->bytes), hex(hex(discovery_hex)));
    EXPECT_EQ(enc->auth_offset, 38u);

    auto dec = usm::decode_v3_message(enc->bytes);
    ASSERT_TRUE(dec) << dec.error();
    EXPECT_EQ(dec->message.header.msg_id, 0x1234);
    EXPECT_EQ(dec->message.header.max_size, 65507);
    EXPECT_EQ(dec->message.header.flags, usm::flag_reportable);
    EXPECT_TRUE(dec->message.security.engine_id.empty());
    auto scoped = usm::decode_scoped_pdu(dec->message.data);
    ASSERT_TRUE(scoped) << scoped.error();
    const auto& pdu = std::get<snmp::Pdu>(scoped->scoped.pdu);
    EXPECT_EQ(pdu.type, snmp::PduType::Get);
    EXPECT_EQ(pdu.request_id, 1);
    EXPECT_TRUE(pdu.varbinds.empty());
}

TEST(V3Message, Refusals) {
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char* error;
    };
    // Each case overwrites one byte of the valid discovery encoding so that the field named by its
    // error becomes invalid, and the decoder must report exactly that error.
    const Case cases[] = {
        {4, 0x01, "not an SNMPv3 message (version 1)"},
        {18, 0x06, "msgFlags: privacy without authentication"},
        {21, 0x02, "unsupported security model 2"},
        {14, 0x01, "msgMaxSize: 483 is out of range"},
        {30, 0xff, "msgAuthoritativeEngineBoots: negative value"},
    };
    for (const auto& c : cases) {
        Bytes m = hex(discovery_hex);
        m[c.at] = c.value;
        auto dec = usm::decode_v3_message(m);
        ASSERT_FALSE(dec) << c.error;
        EXPECT_EQ(dec.error(), c.error);
    }
    // One byte too many, or one too few, must also be refused.
    Bytes trailing = hex(discovery_hex);
    trailing.push_back(0);
    EXPECT_FALSE(usm::decode_v3_message(trailing));
    Bytes truncated = hex(discovery_hex);
    truncated.pop_back();
    EXPECT_FALSE(usm::decode_v3_message(truncated));
}

TEST(V3Message, AuthenticatedRoundTrip) {
    // The authentication key is derived from the password and localized to the same engine ID that
    // the message below carries.
    auto key = usm::localized_key(snmp::AuthAlgorithm::Sha256, Bytes{'m', 'a', 'p', 'l', 'e', 's', 'y', 'r', 'u', 'p'},
                                  hex("000000000000000000000002"));
    ASSERT_TRUE(key);
    usm::V3Message m = discovery();
    m.header.flags = usm::flag_auth | usm::flag_reportable;
    // The authentication parameters are zero-filled to the MAC length so that the encoder reserves
    // space for the MAC; sign_message then overwrites those octets in place at auth_offset.
    m.security = {hex("000000000000000000000002"),
                  3,
                  1000,
                  Bytes{'u', 's', 'e', 'r'},
                  Bytes(usm::mac_length(snmp::AuthAlgorithm::Sha256), 0),
                  {}};
    auto enc = usm::encode_v3_message(m);
    ASSERT_TRUE(enc);
    ASSERT_TRUE(usm::sign_message(snmp::AuthAlgorithm::Sha256, key->bytes(), enc->bytes, enc->auth_offset));

    // Decoding the signed bytes must find the same offset and return the MAC, no longer the zeros,
    // as the authentication parameters.
    auto dec = usm::decode_v3_message(enc->bytes);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->auth_offset, enc->auth_offset);
    EXPECT_EQ(hex(dec->message.security.auth_params),
              hex(std::span(enc->bytes).subspan(enc->auth_offset, usm::mac_length(snmp::AuthAlgorithm::Sha256))));
    EXPECT_NE(dec->message.security.auth_params, Bytes(24, 0));
    EXPECT_TRUE(usm::verify_message(snmp::AuthAlgorithm::Sha256, key->bytes(), enc->bytes, dec->auth_offset));
    Bytes tampered = enc->bytes;
    // Flipping the low bit of the last byte, which lies in the scoped PDU, must make verification
    // fail.
    tampered.back() ^= 1;
    EXPECT_FALSE(usm::verify_message(snmp::AuthAlgorithm::Sha256, key->bytes(), tampered, dec->auth_offset));
}

TEST(V3Message, EncryptedScopedPdu) {
    const Bytes engine = hex("80001f888059dc486145a26322");
    auto key = usm::privacy_key(snmp::AuthAlgorithm::Sha1, snmp::PrivAlgorithm::Des, Bytes(8, 'p'), engine);
    ASSERT_TRUE(key);
    snmp::Pdu pdu;
    pdu.type = snmp::PduType::Response;
    pdu.request_id = 77;
    pdu.varbinds.push_back({{1, 3, 6, 1, 2, 1, 1, 5, 0}, snmp::OctetString{Bytes{'h', 'o', 's', 't'}}});
    auto plain = usm::encode_scoped_pdu({engine, Bytes{'c'}, pdu});
    ASSERT_TRUE(plain);
    // The 8 salt octets go to encrypt and are also carried as the privacy parameters, from which
    // decrypt later reads them back.
    const usm::PrivParams salt = {0, 0, 0, 3, 0, 0, 0, 9};
    // encrypt takes the key, boots 3, time 50, the salt and the encoded scoped PDU; decrypt below
    // uses the same boots and time.
    auto cipher = usm::encrypt(snmp::PrivAlgorithm::Des, key->bytes(), 3, 50, salt, *plain);
    ASSERT_TRUE(cipher);

    usm::V3Message m;
    m.header = {5, 1500, usm::flag_auth | usm::flag_priv, usm::security_model_usm};
    m.security = {engine, 3, 50, Bytes{'u'}, Bytes(12, 0), Bytes(salt.begin(), salt.end())};
    // The ciphertext becomes the message data, and the decoder must hand it back unchanged.
    m.data = *cipher;
    auto enc = usm::encode_v3_message(m);
    ASSERT_TRUE(enc);
    auto dec = usm::decode_v3_message(enc->bytes);
    ASSERT_TRUE(dec) << dec.error();
    EXPECT_EQ(dec->message.data, *cipher);
    auto clear = usm::decrypt(snmp::PrivAlgorithm::Des, key->bytes(), 3, 50, dec->message.security.priv_params,
                              dec->message.data);
    ASSERT_TRUE(clear);
    EXPECT_GT(clear->size(), plain->size());  // DES padding stays behind the SEQUENCE
    auto scoped = usm::decode_scoped_pdu(*clear);
    ASSERT_TRUE(scoped) << scoped.error();
    EXPECT_EQ(scoped->scoped.context_engine_id, engine);
    EXPECT_EQ(scoped->scoped.context_name, Bytes{'c'});
    const auto& got = std::get<snmp::Pdu>(scoped->scoped.pdu);
    EXPECT_EQ(got.request_id, 77);
    ASSERT_EQ(got.varbinds.size(), 1u);
    EXPECT_EQ(got.varbinds[0], pdu.varbinds[0]);
}

// Level 0 gives no credentials, level 1 gives authentication only, and any other level gives
// authentication with privacy, all with fixed passwords.
snmp::UsmCredentials credentials(int level, snmp::AuthAlgorithm auth, snmp::PrivAlgorithm priv) {
    using snmp::SecretBuffer;
    if (level == 0) return std::monostate{};
    if (level == 1) return snmp::AuthCredentials{auth, SecretBuffer(std::string_view("auth-password"))};
    return snmp::AuthPrivCredentials{auth, SecretBuffer(std::string_view("auth-password")), priv,
                                     SecretBuffer(std::string_view("priv-password"))};
}

// Builds a GetRequest for one variable with fixed message ID, boots, time and user; the engine ID
// serves both as the authoritative engine and as the context engine.
usm::OutgoingMessage outgoing(const Bytes& engine) {
    usm::OutgoingMessage out;
    out.msg_id = 4242;
    out.engine_id = engine;
    out.boots = 9;
    out.time = 777;
    out.user_name = Bytes{'o', 'p', 's'};
    snmp::Pdu pdu;
    pdu.type = snmp::PduType::Get;
    pdu.request_id = 31337;
    pdu.varbinds.push_back({{1, 3, 6, 1, 2, 1, 1, 1, 0}, snmp::Null{}});
    out.scoped = {engine, Bytes{'c', 't', 'x'}, pdu};
    return out;
}

TEST(SealAndOpen, EveryLevelAndProtocol) {
    const Bytes engine = hex("80001f8880e9630000d61ff449");
    const snmp::AuthAlgorithm auths[] = {snmp::AuthAlgorithm::Md5,    snmp::AuthAlgorithm::Sha1,
                                         snmp::AuthAlgorithm::Sha224, snmp::AuthAlgorithm::Sha256,
                                         snmp::AuthAlgorithm::Sha384, snmp::AuthAlgorithm::Sha512};
    const snmp::PrivAlgorithm privs[] = {snmp::PrivAlgorithm::Des,          snmp::PrivAlgorithm::Des3,
                                         snmp::PrivAlgorithm::Aes128,       snmp::PrivAlgorithm::Aes192,
                                         snmp::PrivAlgorithm::Aes192Reeder, snmp::PrivAlgorithm::Aes256,
                                         snmp::PrivAlgorithm::Aes256Reeder};
    // Both salt states are shared by every combination, so each sealed message draws its salt from
    // the same state. The DES state's first argument shows up as the first four salt octets, as
    // checked below.
    snmp::DesSaltState des(5, 100);
    snmp::AesSaltState aes(0xabcdef0000000001ull);
    struct Combo {
        int level;
        snmp::AuthAlgorithm auth;
        snmp::PrivAlgorithm priv;
    };
    // The combinations are one noAuthNoPriv case, each of the six authentication algorithms
    // without privacy, and MD5 and SHA-256 with each of the seven privacy algorithms: 21 cases in
    // all.
    std::vector<Combo> combos{{0, snmp::AuthAlgorithm::Md5, snmp::PrivAlgorithm::Des}};
    for (auto a : auths) combos.push_back({1, a, snmp::PrivAlgorithm::Des});
    for (auto a : {snmp::AuthAlgorithm::Md5, snmp::AuthAlgorithm::Sha256})
        for (auto p : privs) combos.push_back({2, a, p});
    for (const auto& c : combos) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " auth " << int(c.auth) << " priv " << int(c.priv));
        auto keys = usm::localize_user(credentials(c.level, c.auth, c.priv), engine);
        ASSERT_TRUE(keys) << keys.error();
        EXPECT_EQ(keys->has_value(), c.level > 0);
        // noAuthNoPriv yields an empty optional, which is passed on as a null key pointer.
        const usm::LocalizedKeys* k = *keys ? &**keys : nullptr;
        auto sealed = usm::seal_message(outgoing(engine), k, &des, &aes);
        ASSERT_TRUE(sealed) << sealed.error();
        auto opened = usm::open_message(*sealed, k);
        ASSERT_TRUE(opened) << opened.error();
        const std::uint8_t flags = opened->header.flags;
        EXPECT_EQ(flags & usm::flag_auth, c.level >= 1 ? usm::flag_auth : 0);
        EXPECT_EQ(flags & usm::flag_priv, c.level == 2 ? usm::flag_priv : 0);
        EXPECT_TRUE(flags & usm::flag_reportable);
        EXPECT_EQ(opened->header.msg_id, 4242);
        EXPECT_EQ(opened->security.user_name, (Bytes{'o', 'p', 's'}));
        EXPECT_EQ(opened->scoped.context_name, (Bytes{'c', 't', 'x'}));
        EXPECT_EQ(std::get<snmp::Pdu>(opened->scoped.pdu).request_id, 31337);
        if (c.level == 2) {
            // The scoped PDU is not readable in the datagram.
            const std::string wire(sealed->begin(), sealed->end());
            EXPECT_EQ(wire.find("ctx"), std::string::npos);
            const bool is_des = c.priv == snmp::PrivAlgorithm::Des || c.priv == snmp::PrivAlgorithm::Des3;
            if (is_des) {
                EXPECT_EQ(hex(std::span(opened->security.priv_params).first(4)), "00000005");  // the state's boots
            }
        }
        if (k) {
            Bytes tampered = *sealed;
            // Flipping one bit near the end changes the scoped PDU or its ciphertext, and
            // open_message must report an authentication failure.
            tampered[tampered.size() - 3] ^= 0x40;
            auto bad = usm::open_message(tampered, k);
            ASSERT_FALSE(bad);
            EXPECT_EQ(bad.error(), "authentication failure");
            // The same valid datagram must also be refused when no keys are given.
            auto none = usm::open_message(*sealed, nullptr);
            EXPECT_FALSE(none);
        }
    }
}

TEST(SealAndOpen, KeysAreBoundToTheEngine) {
    // The same credentials are localized to two engine IDs; sealing with one engine's keys and
    // opening with the other's must fail authentication.
    auto creds = credentials(2, snmp::AuthAlgorithm::Sha1, snmp::PrivAlgorithm::Aes128);
    auto here = usm::localize_user(creds, hex("8000000001"));
    auto there = usm::localize_user(creds, hex("8000000002"));
    ASSERT_TRUE(here && there);
    // AES privacy is given only the AES salt state, so the DES state passed below is null.
    snmp::AesSaltState aes(1);
    auto sealed = usm::seal_message(outgoing(hex("8000000001")), &**here, nullptr, &aes);
    ASSERT_TRUE(sealed);
    auto opened = usm::open_message(*sealed, &**there);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "authentication failure");
}

TEST(SealAndOpen, PrivacyNeedsItsSaltState) {
    auto keys =
        usm::localize_user(credentials(2, snmp::AuthAlgorithm::Md5, snmp::PrivAlgorithm::Des), hex("8000000001"));
    ASSERT_TRUE(keys);
    // With DES privacy and no DES salt state, sealing fails with the exact error below.
    auto r = usm::seal_message(outgoing(hex("8000000001")), &**keys, nullptr, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "DES privacy needs a DES salt state");
}

// The user's keys are those of each password on its own, whether the two
// passwords differ or are one (whose hashing is then shared).
TEST(LocalizeUser, KeysOfEachPassword) {
    const Bytes engine = hex("80001f8880e9630000d61ff449");
    struct Case {
        const char* auth_password;
        const char* priv_password;
        snmp::PrivAlgorithm priv;
    };
    const Case cases[] = {
        {"auth-password", "priv-password", snmp::PrivAlgorithm::Aes128},
        {"one-password", "one-password", snmp::PrivAlgorithm::Aes128},
        {"one-password", "one-password", snmp::PrivAlgorithm::Des3},
        {"one-password", "one-password", snmp::PrivAlgorithm::Aes256Reeder},
        {"one-password", "one-password!", snmp::PrivAlgorithm::Aes256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.auth_password << " / " << c.priv_password << " priv " << int(c.priv));
        const auto auth = snmp::AuthAlgorithm::Sha256;
        const std::string_view auth_password(c.auth_password);
        const std::string_view priv_password(c.priv_password);
        // The keys from localize_user must match the keys derived from each password on its own
        // with localized_key and privacy_key.
        snmp::UsmCredentials creds = snmp::AuthPrivCredentials{auth, snmp::SecretBuffer(auth_password), c.priv,
                                                               snmp::SecretBuffer(priv_password)};
        auto keys = usm::localize_user(creds, engine);
        ASSERT_TRUE(keys && *keys);
        auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
        auto auth_key = usm::localized_key(auth, bytes(auth_password), engine);
        auto priv_key = usm::privacy_key(auth, c.priv, bytes(priv_password), engine);
        ASSERT_TRUE(auth_key && priv_key);
        EXPECT_EQ(hex((*keys)->auth_key.bytes()), hex(auth_key->bytes()));
        EXPECT_EQ(hex((*keys)->priv_key.bytes()), hex(priv_key->bytes()));
    }
}

// The passwords' keys, made once, localize for any engine as the whole
// derivation does; noAuthNoPriv has none.
TEST(LocalizeUser, PasswordKeysServeEveryEngine) {
    auto creds = credentials(2, snmp::AuthAlgorithm::Sha512, snmp::PrivAlgorithm::Aes192);
    // user_keys hashes the passwords once, without an engine; localize_keys then binds them to
    // each engine and must agree with the full localize_user derivation.
    auto keys = usm::user_keys(creds);
    ASSERT_TRUE(keys && *keys);
    for (const Bytes& engine : {hex("8000000001"), hex("80001f8880e9630000d61ff449")}) {
        auto once = usm::localize_keys(**keys, engine);
        auto whole = usm::localize_user(creds, engine);
        ASSERT_TRUE(once && whole && *whole);
        EXPECT_EQ(hex(once->auth_key.bytes()), hex((*whole)->auth_key.bytes()));
        EXPECT_EQ(hex(once->priv_key.bytes()), hex((*whole)->priv_key.bytes()));
    }
    // Default credentials are noAuthNoPriv, so the call succeeds but yields no keys.
    auto none = usm::user_keys(snmp::UsmCredentials{});
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

}  // namespace
