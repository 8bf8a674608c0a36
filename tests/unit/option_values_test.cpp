/*
 * Table tests for the option parsers. Each Case pairs an input text with either the value the
 * parser must return or the exact error it must give, and check runs every case through the parser
 * and compares the two. The tables fix the trimming, sign, radix, range and case-folding rules of
 * each option. The last two tests fix the default texts and the enums' integer codes and one-byte
 * size.
 */
#include "dedu-zoz/frame/option_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dedu::AuthProtocol;
using dedu::PrivProtocol;
using dedu::SnmpVersion;

// One table row. When value is set the parse must succeed with that value; otherwise message must
// equal the error text exactly, so an empty message only appears on success rows.
template <typename T>
struct Case {
    std::string text;
    std::optional<T> value;  // none: the message below is expected
    std::string message;
};

// F is any callable that takes the text and returns something with has_value, operator* and error,
// as std::expected does. Each ASSERT returns from check and skips the remaining cases, because
// reading the wrong side of the result would be invalid. Value and message mismatches only record
// a failure and let the loop go on.
template <typename T, typename F>
void check(const std::vector<Case<T>>& cases, F parse) {
    for (const auto& c : cases) {
        auto r = parse(c.text);
        if (c.value) {
            // r.error() is streamed only when the assertion fails, so a successful result is never
            // asked for its error.
            ASSERT_TRUE(r.has_value()) << "'" << c.text << "': " << r.error();
            EXPECT_EQ(*r, *c.value) << "'" << c.text << "'";
        } else {
            ASSERT_FALSE(r.has_value()) << "'" << c.text << "'";
            EXPECT_EQ(r.error(), c.message) << "'" << c.text << "'";
        }
    }
}

// The whole input, blanks included, is echoed in quotes; for example ' 161' gives "... got '
// 161'".
std::string port_msg(const std::string& t) { return "port must be an integer from 1 to 65535, got '" + t + "'"; }
// Zero in any spelling ("0", "00", "+0") gets this shorter message with no echoed text, unlike
// every other rejected port.
const std::string port_zero = "port must be an integer from 1 to 65535";

// One leading plus and leading zeros are accepted ("00161" is 161). Blanks, minus, a hex prefix
// and non-ASCII digits are not. Values past 65535, even ones too long for 64 bits, give the range
// message and not a separate overflow error.
TEST(OptionValues, Port) {
    check<std::uint16_t>(
        {
            {"161", 161, ""},
            {"+161", 161, ""},
            {"1", 1, ""},
            {"65535", 65535, ""},
            {"00161", 161, ""},
            {" 161", {}, port_msg(" 161")},
            {"161 ", {}, port_msg("161 ")},
            {"-1", {}, port_msg("-1")},
            {"65536", {}, port_msg("65536")},
            {"99999999999", {}, port_msg("99999999999")},
            {"99999999999999999999999", {}, port_msg("99999999999999999999999")},
            {"", {}, port_msg("")},
            {"+", {}, port_msg("+")},
            {"++1", {}, port_msg("++1")},
            {"0x10", {}, port_msg("0x10")},
            {"\xD9\xA1", {}, port_msg("\xD9\xA1")},  // Arabic-Indic digit one
            {"0", {}, port_zero},
            {"00", {}, port_zero},
            {"+0", {}, port_zero},
        },
        dedu::parse_port);
}

// Unlike the port, a timeout of zero gets the same echoed range message as any other value outside
// 1 to 600.
std::string timeout_msg(const std::string& t) { return "timeout must be an integer from 1 to 600, got '" + t + "'"; }

// The result type is 64-bit, yet both the largest 64-bit value and one past it fail with the range
// message; a unit suffix such as "5s" is rejected.
TEST(OptionValues, Timeout) {
    check<std::uint64_t>(
        {
            {"5", 5, ""},
            {"+600", 600, ""},
            {"1", 1, ""},
            {"601", {}, timeout_msg("601")},
            {"0", {}, timeout_msg("0")},
            {"18446744073709551615", {}, timeout_msg("18446744073709551615")},
            {"18446744073709551616", {}, timeout_msg("18446744073709551616")},
            {"-5", {}, timeout_msg("-5")},
            {" 5", {}, timeout_msg(" 5")},
            {"", {}, timeout_msg("")},
            {"5s", {}, timeout_msg("5s")},
        },
        dedu::parse_timeout);
}

std::string version_msg(const std::string& t) { return "unsupported SNMP version '" + t + "'. Supported: 1, 2c, 3"; }

// Versions match without regard to case after the surrounding blanks are trimmed, including the
// byte sequences around v2c in the fifth row. "2", "2c" and "v2" all give V2c. An inner blank, a
// dotted form, a plus sign or a bare "v" fail, and the message echoes the untrimmed input.
TEST(OptionValues, SnmpVersion) {
    check<SnmpVersion>(
        {
            {"1", SnmpVersion::V1, ""},
            {"v1", SnmpVersion::V1, ""},
            {"V1", SnmpVersion::V1, ""},
            {"2", SnmpVersion::V2c, ""},
            {"2c", SnmpVersion::V2c, ""},
            {"2C", SnmpVersion::V2c, ""},
            {"v2", SnmpVersion::V2c, ""},
            {" V2C ", SnmpVersion::V2c, ""},
            {"\t\xC2\xA0v2c\xE3\x80\x80", SnmpVersion::V2c, ""},
            {"3", SnmpVersion::V3, ""},
            {"v3", SnmpVersion::V3, ""},
            {"v2 c", {}, version_msg("v2 c")},
            {"2.0", {}, version_msg("2.0")},
            {"", {}, version_msg("")},
            {" v4 ", {}, version_msg(" v4 ")},
            {"+1", {}, version_msg("+1")},
            {"v", {}, version_msg("v")},
        },
        dedu::parse_snmp_version);
}

std::string engine_msg(const std::string& t) { return "engine ID must be a hexadecimal string, got '" + t + "'"; }

// An optional 0x or 0X prefix is allowed, with colon, dash and blank separators and surrounding
// blanks. The hex digits must be nonzero in number and even in count: "800" is odd, and "0x", ""
// and " : " have no digits at all.
TEST(OptionValues, EngineId) {
    check<snmp::Bytes>(
        {
            {"0x800001", snmp::Bytes{0x80, 0x00, 0x01}, ""},
            {"80:00:01", snmp::Bytes{0x80, 0x00, 0x01}, ""},
            {" 0X80-00 01 ", snmp::Bytes{0x80, 0x00, 0x01}, ""},
            {"800", {}, engine_msg("800")},
            {"0x", {}, engine_msg("0x")},
            {"", {}, engine_msg("")},
            {" : ", {}, engine_msg(" : ")},
            {"80zz", {}, engine_msg("80zz")},
        },
        dedu::parse_engine_id);
}

// The name is trimmed and upper-cased with full case mapping, so one character may become several.
// Every '-' and '_' is dropped while inner blanks are kept, and the empty text stays empty.
TEST(OptionValues, NormalizeProtocolName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sha-256", "SHA256"},
        {" Sha_256\t", "SHA256"},
        {"a-b_c-", "ABC"},
        {"AES 128", "AES 128"},  // inner blanks stay
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},                // sharp s
        {"\xEF\xAC\x80-x", "FFX"},  // ligature ff
        {"\xC5\x89",
         "\xCA\xBC"
         "N"},                                    // one character to two
        {"\xC2\xA0i-d-e-a\xE2\x80\xA8", "IDEA"},  // Unicode white space trimmed
        {"", ""},
    };
    // The input is streamed so that a failing row names itself.
    for (const auto& [in, out] : cases) EXPECT_EQ(dedu::normalize_protocol_name(in), out) << in;
}

std::string auth_msg(const std::string& t) {
    return "unsupported authentication protocol '" + t + "'. Supported: MD5, SHA, SHA224, SHA256, SHA384, SHA512";
}

// Names are normalized first, so "MD-5", "Sha_256" and " sha256 " all match, and "sha", "SHA-1"
// and "sha1" all give Sha. " sha 256 " fails because its inner blank survives normalizing; "SHA-2"
// and "hmac-md5" are not accepted names. Errors echo the raw text.
TEST(OptionValues, AuthProtocol) {
    check<AuthProtocol>(
        {
            {"md5", AuthProtocol::Md5, ""},
            {"MD-5", AuthProtocol::Md5, ""},
            {"sha", AuthProtocol::Sha, ""},
            {"SHA-1", AuthProtocol::Sha, ""},
            {"sha1", AuthProtocol::Sha, ""},
            {"sha224", AuthProtocol::Sha224, ""},
            {"sha-256", AuthProtocol::Sha256, ""},
            {"Sha_256", AuthProtocol::Sha256, ""},
            {" sha256 ", AuthProtocol::Sha256, ""},
            {"\xC5\xBFha384", AuthProtocol::Sha384, ""},  // long s upper-cases to S
            {"SHA512", AuthProtocol::Sha512, ""},
            {"SHA-2", {}, auth_msg("SHA-2")},
            {" sha 256 ", {}, auth_msg(" sha 256 ")},
            {"", {}, auth_msg("")},
            {"hmac-md5", {}, auth_msg("hmac-md5")},
        },
        dedu::parse_auth_protocol);
}

std::string priv_msg(const std::string& t) {
    return "unsupported privacy protocol '" + t + "'. Supported: DES, 3DES, AES128, AES192, AES256";
}
// Any spelling that normalizes to IDEA gets this dedicated refusal instead of the generic
// unsupported message.
const std::string idea_msg = "privacy protocol IDEA is not supported. Supported: DES, 3DES, AES128, AES192, AES256";

// A bare "aes" means Aes128. A -blumenthal suffix gives the same protocol as the bare size, while
// -reeder selects the separate Reeder variants. "AES 128" fails because the inner blank is kept.
TEST(OptionValues, PrivProtocol) {
    check<PrivProtocol>(
        {
            {"des", PrivProtocol::Des, ""},
            {"3des", PrivProtocol::Des3, ""},
            {"DES3", PrivProtocol::Des3, ""},
            {"triple-des", PrivProtocol::Des3, ""},
            {"des_3", PrivProtocol::Des3, ""},
            {"aes", PrivProtocol::Aes128, ""},
            {"AES-128", PrivProtocol::Aes128, ""},
            {"aes-192", PrivProtocol::Aes192, ""},
            {"aes192-blumenthal", PrivProtocol::Aes192, ""},
            {"AES-192-Reeder", PrivProtocol::Aes192Reeder, ""},
            {"aes256", PrivProtocol::Aes256, ""},
            {"AES256_Blumenthal", PrivProtocol::Aes256, ""},
            {"aes-256-reeder", PrivProtocol::Aes256Reeder, ""},
            {"idea", {}, idea_msg},
            {"Idea", {}, idea_msg},
            {"i-d-e-a", {}, idea_msg},
            {"\xC4\xB1"
             "dea",
             {},
             idea_msg},  // dotless i
            {"AES 128", {}, priv_msg("AES 128")},
            {" aes512 ", {}, priv_msg(" aes512 ")},
            {"", {}, priv_msg("")},
        },
        dedu::parse_priv_protocol);
}

// .value() throws if a parse fails, and gtest reports that as a test failure.
TEST(OptionValues, DefaultTextsParseLikeTypedOnes) {
    EXPECT_EQ(dedu::parse_port("161").value(), 161);
    EXPECT_EQ(dedu::parse_timeout("5").value(), 5u);
    EXPECT_EQ(dedu::parse_snmp_version("1").value(), SnmpVersion::V1);
}

// These pin the enum numbering, so reordering enumerators or adding one ahead of these breaks the
// test.
TEST(OptionValues, EnumerationCodes) {
    EXPECT_EQ(static_cast<int>(SnmpVersion::V3), 2);
    EXPECT_EQ(static_cast<int>(AuthProtocol::Sha512), 5);
    EXPECT_EQ(static_cast<int>(PrivProtocol::Aes192Reeder), 4);
    EXPECT_EQ(static_cast<int>(PrivProtocol::Aes256Reeder), 6);
    // A wider underlying type fails at compile time, not at run time.
    static_assert(sizeof(SnmpVersion) == 1 && sizeof(AuthProtocol) == 1 && sizeof(PrivProtocol) == 1);
}

}  // namespace
