/*
 * Table-driven tests for internet address text: strict dotted IPv4 and IPv6 parsing, canonical
 * IPv6 printing, printing by a declared address type with zone suffixes, reading text back into
 * octets by type, and decimal text of 128-bit integers. Two helpers build expected data. v6 turns
 * 16-bit groups into big-endian octets. ipv6_octets runs parse_ipv6 and copies its fixed array
 * into Bytes, so the result compares directly with v6 output. The canonical-printing test also
 * feeds each expected text back through the parser, so printer and parser are checked against each
 * other.
 */
#include "dedu-zoz/text/inet_text.hpp"

#include <gtest/gtest.h>

namespace {

using dedu::Int128;
using snmp::Bytes;

// Each group is written high byte first, so 0x2001 becomes 0x20 then 0x01. The casts keep only
// bits 0 to 15, so callers pass 16-bit values.
Bytes v6(std::initializer_list<unsigned> groups) {
    Bytes out;
    for (unsigned g : groups) {
        out.push_back(static_cast<std::uint8_t>(g >> 8));
        out.push_back(static_cast<std::uint8_t>(g & 0xFF));
    }
    return out;
}

// A failed parse becomes nullopt, which compares equal to an expected nullopt. A success becomes
// Bytes, which compares bytewise with a v6 result.
std::optional<Bytes> ipv6_octets(std::string_view text) {
    auto a = dedu::parse_ipv6(text);
    if (!a) return std::nullopt;
    return Bytes(a->begin(), a->end());
}

TEST(ParseIpv4, Table) {
    struct Case {
        const char* text;
        std::optional<std::array<std::uint8_t, 4>> octets;
    };
    using A = std::array<std::uint8_t, 4>;
    const Case cases[] = {
        {"10.0.0.1", A{10, 0, 0, 1}}, {"0.0.0.0", A{0, 0, 0, 0}},  {"255.255.255.255", A{255, 255, 255, 255}},
        {"10.0.0.256", std::nullopt}, {"10.0.0.01", std::nullopt},  // leading zero
        {"010.0.0.1", std::nullopt},  {"10.0.0.00", std::nullopt}, {"10.0.0", std::nullopt},
        {"10.0.0.", std::nullopt},    {".10.0.0.1", std::nullopt}, {"10.0.0.1.", std::nullopt},
        {"10.0.0.1.2", std::nullopt}, {"10..0.1", std::nullopt},   {"1.2.3.4444", std::nullopt},
        {"+1.2.3.4", std::nullopt},   {"1.2.3.-4", std::nullopt},  {" 1.2.3.4", std::nullopt},  // callers trim
        {"1.2.3.4 ", std::nullopt},   {"a.b.c.d", std::nullopt},   {"", std::nullopt},
    };
    // Each failure message quotes the input between apostrophes, so leading or trailing spaces
    // stay visible.
    for (const auto& c : cases) EXPECT_EQ(dedu::parse_ipv4(c.text), c.octets) << "'" << c.text << "'";
}

TEST(ParseIpv6, AcceptedForms) {
    struct Case {
        const char* text;
        Bytes octets;
    };
    const std::vector<Case> cases = {
        {"::", v6({0, 0, 0, 0, 0, 0, 0, 0})},
        {"::1", v6({0, 0, 0, 0, 0, 0, 0, 1})},
        {"1::", v6({1, 0, 0, 0, 0, 0, 0, 0})},
        {"2001:db8::1", v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})},
        {"2001:DB8::1", v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})},
        {"2001:db8:0:0:1:0:0:1", v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1})},
        {"fe80::1", v6({0xfe80, 0, 0, 0, 0, 0, 0, 1})},
        {"1:2:3:4:5:6:7::", v6({1, 2, 3, 4, 5, 6, 7, 0})},  // "::" for one group
        {"::2:3:4:5:6:7:8", v6({0, 2, 3, 4, 5, 6, 7, 8})},
        {"1:2:3::6:7:8", v6({1, 2, 3, 0, 0, 6, 7, 8})},
        {"::ffff:192.0.2.1", v6({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201})},
        {"::192.0.2.1", v6({0, 0, 0, 0, 0, 0, 0xc000, 0x0201})},
        {"1:2:3:4:5:6:10.0.0.1", v6({1, 2, 3, 4, 5, 6, 0x0a00, 0x0001})},
        {"1::6:10.0.0.1", v6({1, 0, 0, 0, 0, 6, 0x0a00, 0x0001})},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", Bytes(16, 0xFF)},
    };
    for (const auto& c : cases) EXPECT_EQ(ipv6_octets(c.text), c.octets) << "'" << c.text << "'";
}

TEST(ParseIpv6, RefusedForms) {
    // Brackets, zone suffixes and spaces are refused. A dotted tail counts as two groups, so seven
    // groups before it make nine. A dotted tail is accepted only at the end, and its parts follow
    // the IPv4 rules above.
    const char* cases[] = {
        "",
        ":",
        ":::",
        "1::2::3",  // two "::"
        "::1::",
        "1:2:3:4:5:6:7:8:9",  // too many groups
        "1:2:3:4:5:6:7:8::",  // "::" with nothing left to stand for
        "::1:2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7",  // too few
        "12345::1",       // five digits
        "2001:db8::1:",   // trailing colon
        ":2001:db8::1",   // leading single colon
        "1:2:3:4:5:6:7:8:",
        "2001:db8::g",
        "2001:db8:::1",
        "[::1]",
        "fe80::1%3",  // no zone here
        " ::1",
        "::1 ",
        "1:2:3:4:5:6:7:1.2.3.4",  // IPv4 tail makes nine groups
        "1.2.3.4::",              // IPv4 only at the end
        "1.2.3.4",
        "::1.2.3.4:5",
        "::1.2.3.256",
        "::1.2.3.04",
        "::1.2.3",
        "::-1",
        "::+1",
    };
    for (const char* c : cases) EXPECT_FALSE(dedu::parse_ipv6(c)) << "'" << c << "'";
}

TEST(InetAddressText, CanonicalIpv6) {
    struct Case {
        Bytes octets;
        const char* text;
    };
    // Hex is printed lowercase without leading zeros. The longest run of zero groups becomes "::",
    // the first run wins a tie, and a single zero group stays "0". A dotted tail appears only
    // after five zero groups and ffff. Example: 1:0:0:2:0:0:0:3 has a two-group run at index 1 and
    // a three-group run at index 4, so the later run is compressed, giving "1:0:0:2::3".
    const std::vector<Case> cases = {
        {v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "2001:db8::1"},
        {v6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
        {v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {v6({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
        {v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},     // first of equal runs
        {v6({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), "2001:db8:0:1::1"},       // longest run wins
        {v6({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1"},  // no single-group "::"
        {v6({0x2001, 0x0db8, 0x00aa, 0x0bbb, 0xABCD, 1, 2, 3}), "2001:db8:aa:bbb:abcd:1:2:3"},
        {v6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), "fe80::1"},
        {v6({1, 2, 3, 4, 5, 6, 7, 8}), "1:2:3:4:5:6:7:8"},
        {v6({0, 1, 0, 0, 0, 0, 0, 0}), "0:1::"},
        {v6({1, 0, 0, 2, 0, 0, 0, 3}), "1:0:0:2::3"},
        {v6({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}), "::ffff:192.0.2.1"},
        {v6({0, 0, 0, 0, 0, 0xffff, 0, 0}), "::ffff:0.0.0.0"},
        {v6({0, 0, 0, 0, 0, 0, 0xc000, 0x0201}), "::c000:201"},  // only mapped addresses get a dotted tail
        {v6({0, 0, 0, 0, 1, 0xffff, 0xc000, 0x0201}), "::1:ffff:c000:201"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dedu::inet_address_text(c.octets), std::optional<std::string>(c.text)) << c.text;
        // The canonical text reads back to the same octets.
        EXPECT_EQ(ipv6_octets(c.text), c.octets) << c.text;
    }
}

TEST(InetAddressText, ByLength) {
    EXPECT_EQ(dedu::inet_address_text(Bytes{10, 0, 0, 1}), "10.0.0.1");
    EXPECT_EQ(dedu::inet_address_text(Bytes{255, 255, 255, 255}), "255.255.255.255");
    // Only 4 and 16 octets print without a type. Lengths 8 and 20, which carry a zone under the
    // typed call, are refused here.
    for (std::size_t n : {0u, 3u, 5u, 8u, 15u, 17u, 20u}) {
        EXPECT_FALSE(dedu::inet_address_text(Bytes(n, 1))) << n;
    }
}

TEST(TypedInetAddressText, Table) {
    // Four octets of address, then a four-octet big-endian zone: 0,0,0,3 prints as "%3".
    Bytes z4{10, 0, 0, 1, 0, 0, 0, 3};
    Bytes z6 = v6({0xfe80, 0, 0, 0, 0, 0, 0, 1});
    // A zone of four 0xFF octets prints as 4294967295, so the zone is read as an unsigned 32-bit
    // number.
    z6.insert(z6.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    struct Case {
        std::uint32_t type;
        Bytes octets;
        std::optional<std::string> text;
    };
    // Each IP type needs its exact length: 4, 16, 8 or 20 octets. A dns name is any valid UTF-8
    // without control characters, including the empty name. A lone 0xC3 is a cut-off sequence and
    // is refused. Type unknown and the undeclared type 5 give nullopt.
    const std::vector<Case> cases = {
        {dedu::inet_type::ipv4, {10, 0, 0, 1}, "10.0.0.1"},
        {dedu::inet_type::ipv4, v6({0, 0, 0, 0, 0, 0, 0, 1}), std::nullopt},
        {dedu::inet_type::ipv6, v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {dedu::inet_type::ipv6, {10, 0, 0, 1}, std::nullopt},
        {dedu::inet_type::ipv4z, z4, "10.0.0.1%3"},
        {dedu::inet_type::ipv4z, {10, 0, 0, 1}, std::nullopt},
        {dedu::inet_type::ipv6z, z6, "fe80::1%4294967295"},
        {dedu::inet_type::ipv6z, z4, std::nullopt},
        {dedu::inet_type::dns, {'h', 'o', 's', 't', '.', 'e', 'x'}, "host.ex"},
        {dedu::inet_type::dns, {}, ""},
        {dedu::inet_type::dns, {'a', '\t'}, std::nullopt},  // no control characters, tab included
        {dedu::inet_type::dns, {'a', 0x7F}, std::nullopt},
        {dedu::inet_type::dns, {0xC3, 0xA9}, "\u00e9"},
        {dedu::inet_type::dns, {0xC3}, std::nullopt},
        {dedu::inet_type::unknown, {}, std::nullopt},
        {5, {10, 0, 0, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dedu::typed_inet_address_text(c.type, c.octets), c.text) << "type " << c.type;
    }
}

TEST(InetAddressOctets, ByCarriedType) {
    using dedu::inet_type::dns;
    using dedu::inet_type::ipv4;
    using dedu::inet_type::ipv4z;
    using dedu::inet_type::ipv6;
    using dedu::inet_type::ipv6z;
    using dedu::inet_type::unknown;
    Bytes fe80_1 = v6({0xfe80, 0, 0, 0, 0, 0, 0, 1});
    Bytes fe80_1_z3 = fe80_1;
    fe80_1_z3.insert(fe80_1_z3.end(), {0, 0, 0, 3});
    struct Case {
        const char* text;
        std::optional<std::uint32_t> type;
        std::expected<Bytes, std::string> result;
    };
    // IP types trim surrounding spaces, while dns keeps them. A zone allows a leading '+' and at
    // most 4294967295, and refuses an empty zone or a name. Unknown accepts only empty or blank
    // text. With no type, only plain IPv4 or IPv6 text is read, and zones and names are refused.
    const std::vector<Case> cases = {
        {"10.0.0.1", ipv4, Bytes{10, 0, 0, 1}},
        {" 10.0.0.1 ", ipv4, Bytes{10, 0, 0, 1}},
        {"10.0.0.256", ipv4, std::unexpected("'10.0.0.256' is not an IPv4 address for addr")},
        {"::1", ipv4, std::unexpected("'::1' is not an IPv4 address for addr")},
        {"fe80::1", ipv6, fe80_1},
        {"10.0.0.1", ipv6, std::unexpected("'10.0.0.1' is not an IPv6 address for addr")},
        {"10.0.0.1%3", ipv4z, Bytes{10, 0, 0, 1, 0, 0, 0, 3}},
        {"10.0.0.1%+3", ipv4z, Bytes{10, 0, 0, 1, 0, 0, 0, 3}},
        {"10.0.0.1%4294967295", ipv4z, Bytes{10, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"10.0.0.1%4294967296", ipv4z, std::unexpected("'10.0.0.1%4294967296' is not an address%zone for addr")},
        {"10.0.0.1", ipv4z, std::unexpected("'10.0.0.1' is not an address%zone for addr")},
        {"10.0.0.1%", ipv4z, std::unexpected("'10.0.0.1%' is not an address%zone for addr")},
        {"10.0.0.1%eth0", ipv4z, std::unexpected("'10.0.0.1%eth0' is not an address%zone for addr")},
        {"fe80::1%3", ipv4z, std::unexpected("'fe80::1%3' is not an IPv4 address%zone for addr")},
        {"fe80::1%3", ipv6z, fe80_1_z3},
        {"fe80::1%%3", ipv6z, std::unexpected("'fe80::1%%3' is not an IPv6 address%zone for addr")},
        {"10.0.0.1%3", ipv6z, std::unexpected("'10.0.0.1%3' is not an IPv6 address%zone for addr")},
        {" host.example ", dns, Bytes{' ', 'h', 'o', 's', 't', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', ' '}},
        {"", dns, Bytes{}},
        {"", unknown, Bytes{}},
        {"  ", unknown, Bytes{}},
        {"x", unknown, std::unexpected("'x' cannot be read as an address of type 0 for addr")},
        {"10.0.0.1", 5u, std::unexpected("'10.0.0.1' cannot be read as an address of type 5 for addr")},
        {"192.168.1.1", std::nullopt, Bytes{192, 168, 1, 1}},
        {"::1", std::nullopt, v6({0, 0, 0, 0, 0, 0, 0, 1})},
        {"host", std::nullopt, std::unexpected("'host' is not an IP address for addr")},
        {"fe80::1%3", std::nullopt, std::unexpected("'fe80::1%3' is not an IP address for addr")},
    };
    for (const auto& c : cases) {
        // Every error message ends with this third argument, "addr".
        auto got = dedu::inet_address_octets(c.text, c.type, "addr");
        EXPECT_EQ(got, c.result) << "'" << c.text << "'";
    }
}

// min is included because its magnitude, one more than max, has no positive Int128 counterpart.
TEST(Int128Text, Limits) {
    const Int128 max = dedu::int128_max;
    const Int128 min = dedu::int128_min;
    EXPECT_EQ(dedu::int128_text(0), "0");
    EXPECT_EQ(dedu::int128_text(7), "7");
    EXPECT_EQ(dedu::int128_text(-7), "-7");
    EXPECT_EQ(dedu::int128_text(static_cast<Int128>(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(dedu::int128_text(static_cast<Int128>(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(dedu::int128_text(max), "170141183460469231731687303715884105727");
    EXPECT_EQ(dedu::int128_text(min), "-170141183460469231731687303715884105728");
}

}  // namespace
