/*
 * Tests dedu::plain_value_text, which renders an SNMP value as a full line, a bare value text, a
 * type label and a raw text, along with the builders and quoting helpers. Each table row gives a
 * value and its three expected texts, and every loop also requires the raw text to equal the value
 * text.
 */
#include "dedu-zoz/text/value_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/text/parse.hpp"

namespace {

// line is the whole rendering, value_text is the part after the label, and type_label is the label
// itself.
struct Case {
    snmp::Value value;
    std::string line;
    std::string value_text;
    std::string type_label;
};

snmp::Value octets(std::string_view s) { return snmp::OctetString{snmp::Bytes(s.begin(), s.end())}; }

TEST(PlainValueText, Kinds) {
    // The three exception values print one sentence as line, value and label alike, with no
    // prefix.
    const std::string nso = "No Such Object available on this agent at this OID";
    const std::string nsi = "No Such Instance currently exists at this OID";
    const std::string eom = "No more variables left in this MIB View (It is past the end of the MIB tree)";
    // TimeTicks count hundredths of a second: 12345678 is 123456.78 s, which is one day (86400 s)
    // plus 37056.78 s, shown as 1d 10:17:36.78. The day part appears only from 8640000 on.
    const std::vector<Case> cases = {
        {snmp::Integer{-2147483648}, "INTEGER: -2147483648", "-2147483648", "INTEGER"},
        {snmp::Integer{42}, "INTEGER: 42", "42", "INTEGER"},
        {snmp::Null{}, "NULL", "NULL", "NULL"},
        {snmp::ObjectId{{1, 3, 6, 1, 4, 1}}, "OID: .1.3.6.1.4.1", ".1.3.6.1.4.1", "OID"},
        {snmp::ObjectId{}, "OID: .", ".", "OID"},
        {snmp::IpAddress{{10, 0, 0, 1}}, "IpAddress: 10.0.0.1", "10.0.0.1", "IpAddress"},
        {snmp::IpAddress{{255, 255, 0, 255}}, "IpAddress: 255.255.0.255", "255.255.0.255", "IpAddress"},
        {snmp::Counter32{4294967295u}, "Counter32: 4294967295", "4294967295", "Counter32"},
        {snmp::Gauge32{7}, "Gauge32: 7", "7", "Gauge32"},
        {snmp::UInteger32{8}, "UInteger32: 8", "8", "UInteger32"},
        {snmp::TimeTicks{0}, "Timeticks: (0) 00:00:00.00", "(0) 00:00:00.00", "Timeticks"},
        {snmp::TimeTicks{100}, "Timeticks: (100) 00:00:01.00", "(100) 00:00:01.00", "Timeticks"},
        {snmp::TimeTicks{8639999}, "Timeticks: (8639999) 23:59:59.99", "(8639999) 23:59:59.99", "Timeticks"},
        {snmp::TimeTicks{8640000}, "Timeticks: (8640000) 1d 00:00:00.00", "(8640000) 1d 00:00:00.00", "Timeticks"},
        {snmp::TimeTicks{12345678}, "Timeticks: (12345678) 1d 10:17:36.78", "(12345678) 1d 10:17:36.78", "Timeticks"},
        {snmp::TimeTicks{4294967295u}, "Timeticks: (4294967295) 497d 02:27:52.95", "(4294967295) 497d 02:27:52.95",
         "Timeticks"},
        {snmp::Opaque{{0x9F, 0x78, 0x04}}, "Opaque: 9F 78 04", "9F 78 04", "Opaque"},
        {snmp::Opaque{}, "Opaque: ", "", "Opaque"},
        {snmp::NsapAddress{}, "NsapAddress: ", "", "NsapAddress"},
        {snmp::NsapAddress{{0x47, 0x00}}, "NsapAddress: 47 00", "47 00", "NsapAddress"},
        {snmp::Counter64{18446744073709551615ull}, "Counter64: 18446744073709551615", "18446744073709551615",
         "Counter64"},
        {snmp::NoSuchObject{}, nso, nso, nso},
        {snmp::NoSuchInstance{}, nsi, nsi, nsi},
        {snmp::EndOfMibView{}, eom, eom, eom},
        {snmp::UnknownValue{0x88, {0x01, 0x02}}, "UNKNOWN(0x88): 01 02", "01 02", "UNKNOWN(0x88)"},
        {snmp::UnknownValue{0x0A, {}}, "UNKNOWN(0x0A): ", "", "UNKNOWN(0x0A)"},
    };
    for (const auto& c : cases) {
        auto t = dedu::plain_value_text(c.value);
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(t.value, c.value_text) << c.line;
        EXPECT_EQ(t.type_label, c.type_label) << c.line;
        EXPECT_EQ(t.raw, t.value) << c.line;
    }
}

TEST(PlainValueText, StringOrHex) {
    using namespace std::string_literals;
    // Octets print as a quoted STRING when they are valid UTF-8 with no control characters other
    // than tab, newline and carriage return, and a single trailing NUL is dropped. Two NULs, an
    // inner NUL, DEL, C1 controls, invalid or truncated sequences and encoded surrogates all
    // switch to Hex-STRING. Quotes and backslashes are escaped in the line but not in the value
    // text.
    const std::vector<Case> cases = {
        {octets("Hello"), "STRING: \"Hello\"", "Hello", "STRING"},
        {octets("Hello\0"s), "STRING: \"Hello\"", "Hello", "STRING"},
        {octets("Hello\0\0"s), "Hex-STRING: 48 65 6C 6C 6F 00 00", "48 65 6C 6C 6F 00 00", "Hex-STRING"},
        {octets(""), "STRING: \"\"", "", "STRING"},
        {octets("\0"s), "STRING: \"\"", "", "STRING"},
        {octets("\0\0"s), "Hex-STRING: 00 00", "00 00", "Hex-STRING"},
        {octets("a\tb\nc\rd"), "STRING: \"a\tb\nc\rd\"", "a\tb\nc\rd", "STRING"},
        {octets("say \"hi\" \\o/"), "STRING: \"say \\\"hi\\\" \\\\o/\"", "say \"hi\" \\o/", "STRING"},
        {octets("caf\xC3\xA9"), "STRING: \"caf\xC3\xA9\"", "caf\xC3\xA9", "STRING"},
        {octets("a\x07"), "Hex-STRING: 61 07", "61 07", "Hex-STRING"},
        {octets("\x1B[0m"), "Hex-STRING: 1B 5B 30 6D", "1B 5B 30 6D", "Hex-STRING"},
        {octets("a\x7F"), "Hex-STRING: 61 7F", "61 7F", "Hex-STRING"},
        {octets("\xC2\x85"), "Hex-STRING: C2 85", "C2 85", "Hex-STRING"},
        {octets("\xC2\xA0"), "STRING: \"\xC2\xA0\"", "\xC2\xA0", "STRING"},  // U+00A0 is no control
        {octets("\xFF\xFE"), "Hex-STRING: FF FE", "FF FE", "Hex-STRING"},
        {octets("\xC3"), "Hex-STRING: C3", "C3", "Hex-STRING"},
        {octets("\xC3\0"s), "Hex-STRING: C3 00", "C3 00", "Hex-STRING"},
        {octets("a\0b"s), "Hex-STRING: 61 00 62", "61 00 62", "Hex-STRING"},
        {octets("\xED\xA0\x80"), "Hex-STRING: ED A0 80", "ED A0 80", "Hex-STRING"},  // encoded surrogate
    };
    for (const auto& c : cases) {
        auto t = dedu::plain_value_text(c.value);
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(t.value, c.value_text) << c.line;
        EXPECT_EQ(t.type_label, c.type_label) << c.line;
        EXPECT_EQ(t.raw, t.value) << c.line;
    }
}

// Every rendering, from 0 to the 32-bit maximum and around the day boundary, must parse back to
// the same tick count.
TEST(PlainValueText, TicksReadBack) {
    for (std::uint32_t t : {0u, 1u, 99u, 100u, 5999u, 360000u, 8639999u, 8640000u, 8640001u, 12345678u, 2147483647u,
                            4294967294u, 4294967295u}) {
        auto text = dedu::plain_value_text(snmp::TimeTicks{t});
        EXPECT_EQ(dedu::parse_ticks(text.value), t) << text.value;
        // the duration alone reads back too
        auto duration = text.value.substr(text.value.find(')') + 2);
        EXPECT_EQ(dedu::parse_ticks(duration), t) << duration;
    }
}

// value_text_with_type joins label and value with a colon, while uniform_value_text uses one text
// for all four fields.
TEST(ValueTextHelpers, Builders) {
    auto t = dedu::value_text_with_type("Gauge32", "5 seconds");
    EXPECT_EQ(t.line, "Gauge32: 5 seconds");
    EXPECT_EQ(t.value, "5 seconds");
    EXPECT_EQ(t.type_label, "Gauge32");
    EXPECT_EQ(t.raw, "5 seconds");
    auto u = dedu::uniform_value_text("NULL");
    EXPECT_EQ(u.line, "NULL");
    EXPECT_EQ(u.value, "NULL");
    EXPECT_EQ(u.type_label, "NULL");
    EXPECT_EQ(u.raw, "NULL");
}

// quote_text escapes only the quote and the backslash and leaves tab and newline as they are.
// hex_text gives uppercase octets separated by single spaces and accepts either bytes or a string
// view.
TEST(ValueTextHelpers, QuoteAndHex) {
    EXPECT_EQ(dedu::quote_text(""), "\"\"");
    EXPECT_EQ(dedu::quote_text("a\"b\\c\td\n"), "\"a\\\"b\\\\c\td\n\"");
    EXPECT_EQ(dedu::hex_text(snmp::Bytes{}), "");
    EXPECT_EQ(dedu::hex_text(snmp::Bytes{0x0A, 0x1B, 0xFF}), "0A 1B FF");
    EXPECT_EQ(dedu::hex_text(std::string_view("\x00\x7F", 2)), "00 7F");
}

}  // namespace
