// BER codec of values, variable bindings, PDUs and community messages.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "snmp/ber.hpp"
#include "snmp/oid.hpp"
#include "snmp/pdu.hpp"

namespace {

using snmp::Bytes;

// Reads pairs of hex digits and skips single spaces between them, and an odd digit left at the end
// is dropped. Upper-case letters work because OR with 0x20 lowers them.
Bytes hex(std::string_view text) {
    Bytes out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
        i += 2;
    }
    return out;
}

// When a value cannot be encoded, this fails the calling test instead of returning an error.
Bytes encode(const snmp::Value& v) {
    Bytes out;
    snmp::ber::Writer w(out);
    EXPECT_TRUE(snmp::ber::encode_value(w, v).has_value());
    return out;
}

struct Decoded {
    std::expected<snmp::Value, std::string> value;
    snmp::ber::Defects defects;
};

// Reads exactly one TLV. Anything left in the buffer after it turns a good value into a "trailing"
// error, so each case must be a single complete value.
Decoded decode(const Bytes& bytes) {
    Decoded d;
    snmp::ber::Reader r(bytes);
    // A failed tag read leaves the defects empty and puts the reader's error in value.
    auto t = r.next();
    if (!t) {
        d.value = std::unexpected(t.error());
        return d;
    }
    d.value = snmp::ber::decode_value(*t, d.defects);
    if (d.value && !r.empty()) d.value = std::unexpected(std::string("trailing"));
    return d;
}

struct ValueCase {
    snmp::Value value;
    const char* bytes;
};

// Encodings checked by hand against X.690 (minimal two's complement, base-128 arcs).
const ValueCase value_cases[] = {
    {snmp::Integer{0}, "02 01 00"},
    {snmp::Integer{127}, "02 01 7f"},
    {snmp::Integer{128}, "02 02 00 80"},
    {snmp::Integer{256}, "02 02 01 00"},
    {snmp::Integer{-1}, "02 01 ff"},
    {snmp::Integer{-128}, "02 01 80"},
    {snmp::Integer{-129}, "02 02 ff 7f"},
    {snmp::Integer{2147483647}, "02 04 7f ff ff ff"},
    {snmp::Integer{-2147483647 - 1}, "02 04 80 00 00 00"},
    {snmp::OctetString{{'a', 'b'}}, "04 02 61 62"},
    {snmp::OctetString{}, "04 00"},
    {snmp::Null{}, "05 00"},
    {snmp::ObjectId{{1, 3, 6, 1, 2, 1, 1, 1, 0}}, "06 08 2b 06 01 02 01 01 01 00"},
    {snmp::ObjectId{{2, 100, 3}}, "06 03 81 34 03"},
    {snmp::ObjectId{{1, 3, 4294967295u}}, "06 06 2b 8f ff ff ff 7f"},
    {snmp::ObjectId{{2, 4294967295u}}, "06 05 90 80 80 80 4f"},
    {snmp::IpAddress{{192, 0, 2, 1}}, "40 04 c0 00 02 01"},
    {snmp::Counter32{0}, "41 01 00"},
    {snmp::Counter32{4294967295u}, "41 05 00 ff ff ff ff"},
    {snmp::Gauge32{128}, "42 02 00 80"},
    {snmp::TimeTicks{12345678}, "43 04 00 bc 61 4e"},
    {snmp::Opaque{{0x9f, 0x78, 0x04}}, "44 03 9f 78 04"},
    {snmp::NsapAddress{{0x47, 0x00}}, "45 02 47 00"},
    {snmp::Counter64{0}, "46 01 00"},
    {snmp::Counter64{18446744073709551615ull}, "46 09 00 ff ff ff ff ff ff ff ff"},
    {snmp::UInteger32{7}, "47 01 07"},
    {snmp::NoSuchObject{}, "80 00"},
    {snmp::NoSuchInstance{}, "81 00"},
    {snmp::EndOfMibView{}, "82 00"},
    {snmp::UnknownValue{0x48, {1, 2}}, "48 02 01 02"},
    {snmp::UnknownValue{0x30, {0x05, 0x00}}, "30 02 05 00"},
};

// 128 needs a leading 00 because 80 alone reads as -128. Arcs 2.100 merge into 2*40 + 100 = 180,
// which is 0x81 0x34 in base 128 (1*128 + 52). UnknownValue keeps any tag, even 0x30, together
// with its raw contents.
TEST(SnmpBer, EveryValueKindEncodesAndRoundTrips) {
    for (const auto& c : value_cases) {
        SCOPED_TRACE(c.bytes);
        // Each case is checked both ways: the encoder must produce exactly these octets, and
        // decoding them must give back the value with no defect.
        EXPECT_EQ(encode(c.value), hex(c.bytes));
        auto d = decode(hex(c.bytes));
        ASSERT_TRUE(d.value.has_value()) << d.value.error();
        EXPECT_EQ(*d.value, c.value);
        EXPECT_TRUE(d.defects.empty());
    }
}

TEST(SnmpBer, LongLengthsUseTheLongForm) {
    // 300 is 0x012c, so the length is written as 0x82 followed by 01 2c, and the output is 1 + 3 +
    // 300 = 304 octets.
    Bytes big(300, 0x41);
    Bytes out = encode(snmp::OctetString{big});
    ASSERT_EQ(out.size(), 304u);
    EXPECT_EQ(out[0], 0x04);
    EXPECT_EQ(out[1], 0x82);
    EXPECT_EQ(out[2], 0x01);
    EXPECT_EQ(out[3], 0x2c);
    auto d = decode(out);
    ASSERT_TRUE(d.value);
    EXPECT_EQ(std::get<snmp::OctetString>(*d.value).bytes, big);

    // 128 is the first length past the short form's 0 to 127 range, so it needs 0x81 0x80.
    Bytes exactly128 = encode(snmp::OctetString{Bytes(128, 1)});
    EXPECT_EQ(exactly128[1], 0x81);
    EXPECT_EQ(exactly128[2], 0x80);
}

TEST(SnmpBer, NestedLengthsAreFixedUpWhenContentGrows) {
    std::vector<snmp::VarBind> vbs;
    // Each varbind is 22 octets (8 for the OID, 12 for the string, 2 for its own header), so 20 of
    // them make 440. That is past the 127 a short length can hold, so the outer length must grow
    // after its content is written.
    for (std::uint32_t i = 0; i < 20; ++i) vbs.push_back({{1, 3, 6, 1, 4, 1, i}, snmp::OctetString{Bytes(10, 'x')}});
    Bytes out;
    snmp::ber::Writer w(out);
    ASSERT_TRUE(snmp::ber::encode_varbinds(w, vbs));
    snmp::ber::Reader r(out);
    // The whole output must be one sequence with nothing after it.
    auto list = r.expect(snmp::ber::sequence, "list");
    ASSERT_TRUE(list);
    EXPECT_TRUE(r.empty());
    snmp::ber::Defects defects;
    auto back = snmp::ber::decode_varbinds(*list, defects);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, vbs);
}

struct MalformedCase {
    const char* name;
    const char* bytes;
    const char* error_part;
};

// Each of these is refused outright. For the arc of 2^32, 0x90 carries 16 and 16 * 128^4 = 2^32,
// one past the largest 32-bit arc.
const MalformedCase malformed_values[] = {
    {"length past the end", "04 05 61 62", "runs past the end"},
    {"long length past the end", "04 82 01 00 61", "runs past the end"},
    {"length octets missing", "04 82 01", "inside a length"},
    {"no length", "04", "before a length"},
    {"indefinite length", "04 80 61 00 00", "indefinite length"},
    {"five length octets", "04 85 00 00 00 00 01 61", "too long"},
    {"ten-octet INTEGER", "02 0a 01 00 00 00 00 00 00 00 00 00", "INTEGER of 10 octets"},
    {"ten-octet Counter64", "46 0a 00 01 00 00 00 00 00 00 00 00", "Counter64 of 10 octets"},
    {"OID arc over 32 bits", "06 07 2b 90 80 80 80 80 00", "exceeds 32 bits"},
    {"OID arc 2^32", "06 06 2b 90 80 80 80 00", "exceeds 32 bits"},
    {"OID ending inside an arc", "06 02 2b 86", "inside a sub-identifier"},
    {"OID padding octet", "06 03 2b 80 01", "padding octet"},
    {"multi-octet tag", "1f 81 00 00", "multi-octet tag"},
};

TEST(SnmpBer, MalformedValuesAreErrorsNotReads) {
    for (const auto& c : malformed_values) {
        SCOPED_TRACE(c.name);
        auto d = decode(hex(c.bytes));
        // A malformed value must yield no value at all, and the error must contain the case's
        // text.
        ASSERT_FALSE(d.value.has_value());
        EXPECT_NE(d.value.error().find(c.error_part), std::string::npos) << d.value.error();
    }
}

struct TolerantCase {
    const char* name;
    const char* bytes;
    snmp::Value value;
};

// Defects that still decode: the value is usable and the defect is reported.
const TolerantCase tolerated[] = {
    {"INTEGER too wide for 32 bits", "02 05 01 00 00 00 00", snmp::Integer{2147483647}},
    {"negative INTEGER too wide", "02 05 80 00 00 00 00", snmp::Integer{-2147483647 - 1}},
    {"empty INTEGER", "02 00", snmp::Integer{0}},
    {"empty Counter64", "46 00", snmp::Counter64{0}},
    {"empty OID", "06 00", snmp::ObjectId{}},
    {"Counter32 above 32 bits", "41 05 01 00 00 00 00", snmp::Counter32{4294967295u}},
    {"Counter32 without its zero octet", "41 04 ff ff ff fe", snmp::Counter32{4294967294u}},
    {"short IpAddress", "40 03 0a 00 01", snmp::IpAddress{{10, 0, 1, 0}}},
    {"NULL with content", "05 01 00", snmp::Null{}},
};

// Too-wide integers and counters saturate to the nearest 32-bit limit, and empty numbers and OIDs
// read as zero or empty. A short IpAddress is padded with zeros, NULL content is ignored, and "ff
// ff ff fe" reads as an unsigned 4294967294. Each case adds exactly one defect.
TEST(SnmpBer, ToleratedDefectsDecodeAndAreReported) {
    for (const auto& c : tolerated) {
        SCOPED_TRACE(c.name);
        auto d = decode(hex(c.bytes));
        ASSERT_TRUE(d.value.has_value()) << d.value.error();
        EXPECT_EQ(*d.value, c.value);
        EXPECT_EQ(d.defects.size(), 1u);
    }
}

TEST(SnmpBer, NonMinimalButExactIntegersAreNoDefect) {
    // Leading 00 or ff octets that do not change the value are accepted without a defect, even
    // past four octets: five octets give 5, and six give -2.
    auto d = decode(hex("02 05 00 00 00 00 05"));
    ASSERT_TRUE(d.value);
    EXPECT_EQ(std::get<snmp::Integer>(*d.value).value, 5);
    EXPECT_TRUE(d.defects.empty());
    auto n = decode(hex("02 06 ff ff ff ff ff fe"));
    ASSERT_TRUE(n.value);
    EXPECT_EQ(std::get<snmp::Integer>(*n.value).value, -2);
}

TEST(SnmpBer, OidCheckTextsAndMakeOid) {
    struct Case {
        snmp::Oid oid;
        const char* error;
    };
    // {2, 999} passes because the limit of 39 on the second arc applies only under first arcs 0
    // and 1; 128 arcs is the largest accepted count.
    const Case cases[] = {
        {{1}, "OID must have at least two arcs to be BER-encodable"},
        {{}, "cannot BER-encode an empty OID (no subidentifiers)"},
        {{3, 1}, "first arc must be 0, 1, or 2, got 3"},
        {{1, 40}, "second arc must be <= 39 when first arc is 1, got 40"},
        {{0, 45, 1}, "second arc must be <= 39 when first arc is 0, got 45"},
        {snmp::Oid(129, 1), "OID has 129 arcs, exceeds maximum 128"},
        {{2, 999}, nullptr},
        {{1, 39}, nullptr},
        {snmp::Oid(128, 1), nullptr},
    };
    for (const auto& c : cases) {
        auto made = snmp::make_oid(c.oid);
        if (c.error) {
            ASSERT_FALSE(made);
            EXPECT_EQ(made.error(), std::string("invalid OID: ") + c.error);
        } else {
            ASSERT_TRUE(made);
            EXPECT_EQ(made->arcs, c.oid);
        }
    }
    // Order: first arc fails before the count.
    snmp::Oid long_bad(130, 1);
    // With both the first arc and the count wrong, the first arc is reported, so the arc rules run
    // before the count.
    long_bad[0] = 5;
    EXPECT_EQ(snmp::check_oid(long_bad).error(), "first arc must be 0, 1, or 2, got 5");
}

TEST(SnmpOid, DottedText) {
    struct Case {
        snmp::Oid oid;
        const char* text;
    };
    const Case cases[] = {
        {{1, 3, 6}, "1.3.6"},
        {{7}, "7"},
        {{10, 0, 0, 4294967295u}, "10.0.0.4294967295"},
        {{}, ""},
    };
    // dotted gives no leading dot, and an empty OID gives an empty string; append_dotted adds to
    // the end of existing text.
    for (const auto& c : cases) {
        EXPECT_EQ(snmp::dotted(c.oid), c.text);
        std::string out = ".";
        snmp::append_dotted(out, c.oid);
        EXPECT_EQ(out, std::string(".") + c.text);
    }
}

TEST(SnmpBer, UnencodableOidIsRefusedWhenEncoding) {
    Bytes out;
    snmp::ber::Writer w(out);
    // The encoder runs the same OID check as make_oid, with the same "invalid OID: " prefix, both
    // for a value OID and for a varbind name.
    auto r = snmp::ber::encode_value(w, snmp::ObjectId{{1}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid OID: OID must have at least two arcs to be BER-encodable");
    auto vb = snmp::ber::encode_varbinds(w, {{{4, 1}, snmp::Null{}}});
    ASSERT_FALSE(vb);
    EXPECT_EQ(vb.error(), "invalid OID: first arc must be 0, 1, or 2, got 4");
}

// Datagrams as Net-SNMP's snmpget sends them and snmpd answers them.
constexpr const char* netsnmp_get_v2c =
    "302902010104067075626c6963a01c02042907b4ee020100020100300e300c06082b060102010101000500";
constexpr const char* netsnmp_get_v1_two =
    "3038020100040770726976617465a02a02045e3939bd020100020100301c300c06082b060102010105000500300c06082b0601020101"
    "03000500";
constexpr const char* snmpd_response =
    "303302010104067075626c6963a22602042907b4ee0201000201003018301606082b06010201010100040a74657374206167656e74";

TEST(SnmpMessage, EncodesExactlyAsNetSnmp) {
    snmp::CommunityMessage m{
        snmp::Version::V2c, Bytes{'p', 'u', 'b', 'l', 'i', 'c'},
        snmp::Pdu{snmp::PduType::Get, 0x2907b4ee, 0, 0, {{{1, 3, 6, 1, 2, 1, 1, 1, 0}, snmp::Null{}}}}};
    // The encoder must reproduce the captured request octet for octet.
    auto out = snmp::encode_message(m);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, hex(netsnmp_get_v2c));

    snmp::CommunityMessage v1{
        snmp::Version::V1, Bytes{'p', 'r', 'i', 'v', 'a', 't', 'e'},
        snmp::Pdu{snmp::PduType::Get,
                  0x5e3939bd,
                  0,
                  0,
                  {{{1, 3, 6, 1, 2, 1, 1, 5, 0}, snmp::Null{}}, {{1, 3, 6, 1, 2, 1, 1, 3, 0}, snmp::Null{}}}}};
    auto v1out = snmp::encode_message(v1);
    ASSERT_TRUE(v1out);
    EXPECT_EQ(*v1out, hex(netsnmp_get_v1_two));
}

TEST(SnmpMessage, DecodesTheAgentsResponse) {
    // A clean decode of the captured response reports no defect.
    auto d = snmp::decode_message(hex(snmpd_response));
    ASSERT_TRUE(d) << d.error();
    EXPECT_TRUE(d->defects.empty());
    EXPECT_EQ(d->message.version, snmp::Version::V2c);
    const auto& pdu = std::get<snmp::Pdu>(d->message.pdu);
    EXPECT_EQ(pdu.type, snmp::PduType::Response);
    EXPECT_EQ(pdu.request_id, 0x2907b4ee);
    ASSERT_EQ(pdu.varbinds.size(), 1u);
    EXPECT_EQ(pdu.varbinds[0].oid, (snmp::Oid{1, 3, 6, 1, 2, 1, 1, 1, 0}));
    const std::string text = "test agent";
    EXPECT_EQ(pdu.varbinds[0].value, snmp::Value(snmp::OctetString{Bytes(text.begin(), text.end())}));
    // peek_version gives the raw version number, which is 1 for this V2c message.
    EXPECT_EQ(snmp::peek_version(hex(snmpd_response)).value(), 1);
}

TEST(SnmpMessage, EveryTruncationOfADatagramIsAnError) {
    Bytes whole = hex(snmpd_response);
    // Every shorter prefix, down to zero bytes, must fail, so a cut-off datagram never passes as a
    // complete one.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(snmp::decode_message(part)) << n;
    }
}

TEST(SnmpMessage, MutatedDatagramsNeverReadOutsideTheirBytes) {
    // Deterministic mutations; the sanitizer build catches any over-read.
    Bytes base = hex(snmpd_response);
    // A fixed seed makes the 20000 mutations the same on every run.
    std::mt19937 rng(12345);
    std::size_t decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes m = base;
        // One to three random octets are overwritten, and one time in four the result is also cut
        // short.
        int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f) m[rng() % m.size()] = static_cast<std::uint8_t>(rng());
        if (rng() % 4 == 0) m.resize(rng() % m.size());
        // Exactly sized heap copy, so reading past it is an error the sanitizer sees.
        auto exact = std::make_unique<std::uint8_t[]>(m.size() + (m.empty() ? 1 : 0));
        std::copy(m.begin(), m.end(), exact.get());
        if (snmp::decode_message(std::span<const std::uint8_t>(exact.get(), m.size()))) ++decoded;
    }
    // At least some mutations must still decode, so the run covers successful decodes as well as
    // errors.
    EXPECT_GT(decoded, 0u);
}

TEST(SnmpMessage, TrailingBytesAndBadShapesAreErrors) {
    Bytes trailing = hex(snmpd_response);
    trailing.push_back(0);
    auto t = snmp::decode_message(trailing);
    ASSERT_FALSE(t);
    // A single zero octet after a complete message is refused with a "trailing" error.
    EXPECT_NE(t.error().find("trailing"), std::string::npos);

    // The outer length claims one octet more than the message holds.
    Bytes longer = hex(snmpd_response);
    longer[1] = 0x34;
    EXPECT_FALSE(snmp::decode_message(longer));

    // Version 3 is not a community message.
    EXPECT_FALSE(snmp::decode_message(hex("300a 020103 0400 a2 03 020100")));
    // Unknown PDU tag.
    EXPECT_FALSE(snmp::decode_message(hex("3010 020101 0400 a9 09 020101 020100 020100")));
    // Varbind with a third element.
    EXPECT_FALSE(
        snmp::decode_message(hex("301c 020101 0400 a2 15 020101 020100 020100 300a 3008 0602 2b06 0500 0500")));
}

TEST(SnmpMessage, AllPduKindsRoundTrip) {
    std::vector<snmp::VarBind> vbs{{{1, 3, 6, 1, 2, 1, 1, 3, 0}, snmp::TimeTicks{42}},
                                   {{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, snmp::ObjectId{{1, 3, 6, 1, 6, 3, 1, 1, 5, 1}}},
                                   {{1, 3, 6, 1, 4, 1, 9, 1}, snmp::Counter64{1ull << 40}}};
    for (auto type : {snmp::PduType::Get, snmp::PduType::GetNext, snmp::PduType::GetBulk, snmp::PduType::Set,
                      snmp::PduType::Response, snmp::PduType::Inform, snmp::PduType::TrapV2, snmp::PduType::Report}) {
        // The same request id, non-repeaters 1 and max-repetitions 25 survive for every PDU type,
        // not only GetBulk, and -5 checks a negative request id.
        snmp::CommunityMessage m{snmp::Version::V2c, Bytes{'c'}, snmp::Pdu{type, -5, 1, 25, vbs}};
        auto bytes = snmp::encode_message(m);
        ASSERT_TRUE(bytes);
        auto back = snmp::decode_message(*bytes);
        ASSERT_TRUE(back) << back.error();
        const auto& pdu = std::get<snmp::Pdu>(back->message.pdu);
        EXPECT_EQ(pdu.type, type);
        EXPECT_EQ(pdu.request_id, -5);
        EXPECT_EQ(pdu.non_repeaters(), 1);
        EXPECT_EQ(pdu.max_repetitions(), 25);
        EXPECT_EQ(pdu.varbinds, vbs);
    }
}

TEST(SnmpMessage, V1TrapPduEncodesByHand) {
    // The enterprise arc 32473 encodes as 81 fd 59 in base 128 (1*16384 + 125*128 + 89), as the
    // expected octets show.
    snmp::TrapV1Pdu trap{{1, 3, 6, 1, 4, 1, 32473},
                         {127, 0, 0, 1},
                         6,
                         7,
                         100,
                         {{{1, 3, 6, 1, 2, 1, 1, 5, 0}, snmp::OctetString{{'h'}}}}};
    snmp::CommunityMessage m{snmp::Version::V1, Bytes{'p'}, trap};
    auto bytes = snmp::encode_message(m);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, hex("3032 020100 040170 a4 2a 0608 2b0601040181fd59 4004 7f000001 020106 020107 430164"
                          " 300f 300d 0608 2b06010201010500 040168"));
    // Decoding must give back every trap field exactly as it was encoded.
    auto back = snmp::decode_message(*bytes);
    ASSERT_TRUE(back) << back.error();
    const auto& t = std::get<snmp::TrapV1Pdu>(back->message.pdu);
    EXPECT_EQ(t.enterprise, trap.enterprise);
    EXPECT_EQ(t.agent_addr, trap.agent_addr);
    EXPECT_EQ(t.generic_trap, 6);
    EXPECT_EQ(t.specific_trap, 7);
    EXPECT_EQ(t.time_stamp, 100u);
    EXPECT_EQ(t.varbinds, trap.varbinds);
}

// SNMPv1 refuses GetBulk and Counter64, a v1 trap PDU is refused in a V2c message, and the
// enterprise OID must be encodable. The Counter64 error names the varbind's OID in dotted form
// with a leading dot.
TEST(SnmpMessage, V1RefusesWhatItCannotCarry) {
    snmp::CommunityMessage bulk{snmp::Version::V1, {}, snmp::Pdu{snmp::PduType::GetBulk, 1, 0, 10, {}}};
    EXPECT_EQ(snmp::encode_message(bulk).error(), "GetBulkRequest cannot be sent in SNMPv1");
    snmp::CommunityMessage c64{
        snmp::Version::V1, {}, snmp::Pdu{snmp::PduType::Set, 1, 0, 0, {{{1, 3, 6, 1}, snmp::Counter64{1}}}}};
    EXPECT_EQ(snmp::encode_message(c64).error(), "Counter64 cannot be sent in SNMPv1 (.1.3.6.1)");
    snmp::CommunityMessage trap_v2c{snmp::Version::V2c, {}, snmp::TrapV1Pdu{{1, 3}, {}, 0, 0, 0, {}}};
    EXPECT_FALSE(snmp::encode_message(trap_v2c));
    snmp::CommunityMessage bad_enterprise{snmp::Version::V1, {}, snmp::TrapV1Pdu{{1}, {}, 0, 0, 0, {}}};
    EXPECT_EQ(snmp::encode_message(bad_enterprise).error(),
              "invalid OID: OID must have at least two arcs to be BER-encodable");
}

}  // namespace
