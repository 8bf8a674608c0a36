/*
 * Encodes and decodes the BER subset that SNMP messages use. Writer appends TLVs to a caller's
 * byte vector and patches the length of a constructed value once it is closed. Reader walks a span
 * and hands out tag and content views, checking each length against what is left. The decode_*
 * helpers turn content octets into numbers and OIDs: encodings they can still read are accepted
 * and noted as text in Defects, and only unreadable input becomes an error string.
 * encode_value/decode_value map each Value alternative to its tag, and the varbind functions wrap
 * them in a SEQUENCE of name/value SEQUENCEs.
 */
#include "snmp/ber.hpp"

#include <limits>

#include <fmt/format.h>

#include "snmp/oid.hpp"

namespace snmp::ber {

namespace {

// Merges the lambdas given to it into one visitor with every call operator, so encode_value can
// handle each Value alternative in a single std::visit.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Longest INTEGER content accepted at all: Counter64 needs 9 octets.
constexpr std::size_t max_integer_octets = 9;

// Drops leading octets that only repeat the sign.
std::span<const std::uint8_t> strip_sign_octets(std::span<const std::uint8_t> c) {
    while (c.size() > 1 && ((c[0] == 0x00 && !(c[1] & 0x80)) || (c[0] == 0xFF && (c[1] & 0x80)))) c = c.subspan(1);
    return c;
}

// Rejects content longer than 9 octets as a hard error, with `what` naming the type, and otherwise
// returns the minimal two's-complement form: 00 00 85 becomes 00 85, since the second 00 is kept
// to hold the sign of 85.
std::expected<std::span<const std::uint8_t>, std::string> integer_content(std::span<const std::uint8_t> c,
                                                                          const char* what) {
    if (c.size() > max_integer_octets) return std::unexpected(fmt::format("{} of {} octets", what, c.size()));
    return strip_sign_octets(c);
}

}  // namespace

// Writes the tag and a one-octet length placeholder and returns the placeholder's index. end() may
// insert octets after that index, which shifts everything later, so nested values must be closed
// innermost first.
std::size_t Writer::begin(std::uint8_t tag) {
    out_.push_back(tag);
    out_.push_back(0);
    return out_.size() - 1;
}

// The length is everything written after the placeholder. Under 128 it fits the placeholder;
// otherwise n octets are inserted after it for the long form. For 300 octets n is 2, and the
// length reads 82 01 2C.
void Writer::end(std::size_t mark) {
    std::size_t len = out_.size() - mark - 1;
    if (len < 0x80) {
        out_[mark] = static_cast<std::uint8_t>(len);
        return;
    }
    std::uint8_t n = 0;
    for (std::size_t v = len; v; v >>= 8) ++n;
    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(mark) + 1, n, 0);
    out_[mark] = static_cast<std::uint8_t>(0x80 | n);
    for (std::uint8_t i = 0; i < n; ++i) out_[mark + n - i] = static_cast<std::uint8_t>(len >> (8 * i));
}

// Same short/long rule as end(), appended directly because tlv() knows the content size before
// writing it.
void Writer::length(std::size_t n) {
    if (n < 0x80) {
        out_.push_back(static_cast<std::uint8_t>(n));
        return;
    }
    std::uint8_t count = 0;
    for (std::size_t v = n; v; v >>= 8) ++count;
    out_.push_back(static_cast<std::uint8_t>(0x80 | count));
    for (int i = count - 1; i >= 0; --i) out_.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

void Writer::tlv(std::uint8_t tag, std::span<const std::uint8_t> content) {
    out_.push_back(tag);
    length(content.size());
    out_.insert(out_.end(), content.begin(), content.end());
}

// Writes all 8 big-endian two's-complement octets, then skips leading octets that only repeat the
// sign, always keeping at least one. -1 becomes the single octet FF, and 128 becomes 00 80 so it
// does not read as negative.
void Writer::signed_integer(std::uint8_t tag, std::int64_t value) {
    std::uint8_t buf[8];
    int n = 8;
    auto u = static_cast<std::uint64_t>(value);
    for (int i = 7; i >= 0; --i, u >>= 8) buf[i] = static_cast<std::uint8_t>(u);
    int start = 0;
    while (start < 7 &&
           ((buf[start] == 0x00 && !(buf[start + 1] & 0x80)) || (buf[start] == 0xFF && (buf[start + 1] & 0x80))))
        ++start;
    tlv(tag, std::span<const std::uint8_t>(buf + start, static_cast<std::size_t>(n - start)));
}

// A ninth, leading zero octet lets a value with its top bit set stay positive: 0xFFFFFFFF is
// written as 00 FF FF FF FF. Leading zeros are dropped only when the next octet's top bit is
// clear, so 0 is the single octet 00.
void Writer::unsigned_integer(std::uint8_t tag, std::uint64_t value) {
    std::uint8_t buf[9];
    buf[0] = 0;
    for (int i = 8; i >= 1; --i, value >>= 8) buf[i] = static_cast<std::uint8_t>(value);
    int start = 0;
    while (start < 8 && buf[start] == 0 && !(buf[start + 1] & 0x80)) ++start;
    tlv(tag, std::span<const std::uint8_t>(buf + start, static_cast<std::size_t>(9 - start)));
}

// The first two arcs share one sub-identifier, arcs[0]*40+arcs[1], so 1.3.6 becomes 2B 06. Each
// sub-identifier is base 128, most significant group first, with the high bit set on every octet
// but the last: 300 becomes 82 2C. arcs[0] and arcs[1] are read without a size check.
void Writer::oid(std::uint8_t tag, const Oid& arcs) {
    std::size_t mark = begin(tag);
    // Ten 7-bit groups cover any 64-bit value, so buf cannot overflow.
    auto put = [this](std::uint64_t v) {
        std::uint8_t buf[10];
        int n = 0;
        do {
            buf[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v);
        for (int i = n - 1; i >= 0; --i) out_.push_back(static_cast<std::uint8_t>(buf[i] | (i ? 0x80 : 0)));
    };
    // Widened to 64 bits so arcs[0]*40 plus a 32-bit second arc cannot wrap.
    put(std::uint64_t{arcs[0]} * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    end(mark);
}

// Accepts only one-octet tags and definite lengths, in short form or long form with at most 4
// length octets. For example 82 01 00 gives 256. When it fails, pos_ may already have moved past
// the octets read so far.
std::expected<Tlv, std::string> Reader::next() {
    if (pos_ >= data_.size()) return std::unexpected(std::string("unexpected end of data"));
    std::uint8_t tag = data_[pos_++];
    if ((tag & 0x1F) == 0x1F) return std::unexpected(fmt::format("multi-octet tag 0x{:02x} is not supported", tag));
    if (pos_ >= data_.size()) return std::unexpected(std::string("data ends before a length"));
    std::uint8_t first = data_[pos_++];
    std::size_t len = first;
    if (first == 0x80) return std::unexpected(std::string("indefinite length is not allowed"));
    if (first > 0x80) {
        std::size_t n = first & 0x7F;
        if (n > 4) return std::unexpected(fmt::format("length of {} octets is too long", n));
        // pos_ never exceeds the data size here, so comparing with the remainder cannot overflow
        // the way pos_ + n could.
        if (n > data_.size() - pos_) return std::unexpected(std::string("data ends inside a length"));
        len = 0;
        for (std::size_t i = 0; i < n; ++i) len = (len << 8) | data_[pos_++];
    }
    if (len > data_.size() - pos_)
        return std::unexpected(
            fmt::format("length {} runs past the end of the data ({} octets left)", len, data_.size() - pos_));
    Tlv t{tag, data_.subspan(pos_, len)};
    pos_ += len;
    return t;
}

std::expected<std::span<const std::uint8_t>, std::string> Reader::expect(std::uint8_t tag, const char* what) {
    auto t = next();
    if (!t) return std::unexpected(fmt::format("{}: {}", what, t.error()));
    if (t->tag != tag)
        return std::unexpected(fmt::format("{}: expected tag 0x{:02x}, got 0x{:02x}", what, tag, t->tag));
    return t->content;
}

// Empty content reads as 0 with a defect. After sign stripping, more than 4 octets clamps to
// INT32_MIN or INT32_MAX by sign; the defect text gives the octet count before stripping. Negative
// values start from all ones to sign-extend: FF 7F gives 0xFFFFFF7F, which is -129.
std::expected<std::int32_t, std::string> decode_int32(std::span<const std::uint8_t> content, Defects& defects) {
    if (content.empty()) {
        defects.push_back("empty INTEGER read as 0");
        return 0;
    }
    auto c = integer_content(content, "INTEGER");
    if (!c) return std::unexpected(c.error());
    bool negative = (*c)[0] & 0x80;
    if (c->size() > 4) {
        std::int32_t clamped =
            negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
        defects.push_back(
            fmt::format("INTEGER of {} octets does not fit 32 bits; clamped to {}", content.size(), clamped));
        return clamped;
    }
    std::uint32_t v = negative ? 0xFFFFFFFFu : 0u;
    for (std::uint8_t b : *c) v = (v << 8) | b;
    return static_cast<std::int32_t>(v);
}

// Empty content reads as 0 with a defect. A first octet with its high bit set reads the last 8 raw
// octets as unsigned and drops any higher ones. Nine octets whose first stripped octet is non-zero
// clamp to UINT64_MAX. Otherwise the octets are the value: 00 followed by eight FF octets is
// UINT64_MAX, read exactly.
std::expected<std::uint64_t, std::string> decode_uint64(std::span<const std::uint8_t> content, Defects& defects) {
    if (content.empty()) {
        defects.push_back("empty Counter64 read as 0");
        return 0;
    }
    auto c = integer_content(content, "Counter64");
    if (!c) return std::unexpected(c.error());
    if ((*c)[0] & 0x80) {
        // Some agents leave out the leading zero octet; read the bits as unsigned.
        std::uint64_t v = 0;
        for (std::uint8_t b : content.last(std::min<std::size_t>(content.size(), 8))) v = (v << 8) | b;
        defects.push_back("Counter64 encoded as a negative number; read as unsigned");
        return v;
    }
    if (c->size() > 8 && (*c)[0] != 0) {
        defects.push_back("Counter64 does not fit 64 bits; clamped");
        return std::numeric_limits<std::uint64_t>::max();
    }
    std::uint64_t v = 0;
    for (std::uint8_t b : *c) v = (v << 8) | b;
    return v;
}

// Empty content reads as 0. A negative-looking encoding of up to 4 octets is read as unsigned
// bits; one of more than 4 octets clamps to 0. Otherwise one leading zero is dropped, and more
// than 4 remaining octets clamp to 0xFFFFFFFF: 00 FF FF FF FF reads as 4294967295 exactly.
std::expected<std::uint32_t, std::string> decode_uint32(std::span<const std::uint8_t> content, const char* what,
                                                        Defects& defects) {
    if (content.empty()) {
        defects.push_back(fmt::format("empty {} read as 0", what));
        return 0;
    }
    auto c = integer_content(content, what);
    if (!c) return std::unexpected(c.error());
    if ((*c)[0] & 0x80) {
        if (content.size() > 4) {
            defects.push_back(fmt::format("{} encoded as a negative number; clamped to 0", what));
            return 0;
        }
        // Some agents leave out the leading zero octet; read the bits as unsigned.
        std::uint32_t v = 0;
        for (std::uint8_t b : content) v = (v << 8) | b;
        defects.push_back(fmt::format("{} encoded as a negative number; read as unsigned", what));
        return v;
    }
    std::uint64_t v = 0;
    auto digits = *c;
    if (digits.size() > 1 && digits[0] == 0) digits = digits.subspan(1);
    if (digits.size() > 4) {
        defects.push_back(fmt::format("{} does not fit 32 bits; clamped to 4294967295", what));
        return 0xFFFFFFFFu;
    }
    for (std::uint8_t b : digits) v = (v << 8) | b;
    return static_cast<std::uint32_t>(v);
}

// Empty content gives an empty Oid plus a defect rather than an error. The first sub-identifier is
// split into two arcs: 43 (2B) gives 1.3, and 100 gives 2.20 because any value of 80 or more means
// arc 2 and the rest. Later arcs are each limited to 32 bits.
std::expected<Oid, std::string> decode_oid(std::span<const std::uint8_t> content, Defects& defects) {
    Oid arcs;
    if (content.empty()) {
        defects.push_back("empty OBJECT IDENTIFIER");
        return arcs;
    }
    // Every row of a walk decodes one: the arcs are gathered here (one more
    // than allowed is the most ever written) and copied once.
    std::uint32_t out[max_oid_arcs + 2];
    const std::uint8_t* p = content.data();
    const std::uint8_t* const end = p + content.size();
    // One sub-identifier of several octets, or the failure that ends the OID.
    auto read = [&](std::uint64_t limit, std::uint64_t& v) -> const char* {
        // A leading 0x80 adds only zero bits, so the sub-identifier is not in its shortest form.
        if (*p == 0x80) return "OID sub-identifier starts with a padding octet";
        v = 0;
        std::uint8_t b = 0;
        do {
            b = *p++;
            v = (v << 7) | (b & 0x7F);
            // Checked after every octet, while v is still below 2^33 before the next 7-bit shift,
            // so the 64-bit accumulator never overflows.
            if (v > limit) return "OID arc exceeds 32 bits";
        } while ((b & 0x80) && p != end);
        // The last octet still had its continuation bit set when the content ran out.
        if (b & 0x80) return "OID ends inside a sub-identifier";
        return nullptr;
    };
    std::uint64_t v = 0;
    // The first sub-identifier may exceed 32 bits by up to 80, since it encodes arc 2 plus a full
    // 32-bit second arc.
    if (const char* failure = read(0xFFFFFFFFull + 80, v)) return std::unexpected(std::string(failure));
    const std::uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
    out[0] = first;
    out[1] = static_cast<std::uint32_t>(v - 40 * first);
    std::size_t count = 2;
    // Only an OID of that many octets can hold too many arcs.
    const bool may_be_long = content.size() >= max_oid_arcs;
    while (p != end) {
        // Most arcs are below 128: one octet each.
        if (*p < 0x80) {
            out[count++] = *p++;
        } else {
            if (const char* failure = read(0xFFFFFFFFull, v)) return std::unexpected(std::string(failure));
            out[count++] = static_cast<std::uint32_t>(v);
        }
        // When the content is shorter than max_oid_arcs there are too few octets for too many
        // arcs, so the count test is skipped.
        if (may_be_long && count > max_oid_arcs)
            return std::unexpected(fmt::format("OID has more than {} arcs", max_oid_arcs));
    }
    arcs.assign(out, out + count);
    return arcs;
}

// Each alternative is written under its own tag. ObjectId is run through check_oid first, since
// Writer::oid expects checked arcs. The exception markers and Null are written with zero-length
// content. UnknownValue is written back with its raw tag unless that tag uses the multi-octet
// form, which Writer cannot produce.
std::expected<void, std::string> encode_value(Writer& w, const Value& value) {
    return std::visit(
        Overloaded{
            [&](const Integer& v) -> std::expected<void, std::string> {
                w.signed_integer(tag::integer, v.value);
                return {};
            },
            [&](const OctetString& v) -> std::expected<void, std::string> {
                w.tlv(tag::octet_string, v.bytes);
                return {};
            },
            [&](const Null&) -> std::expected<void, std::string> {
                w.null(tag::null);
                return {};
            },
            [&](const ObjectId& v) -> std::expected<void, std::string> {
                if (auto ok = check_oid(v.arcs); !ok) return std::unexpected("invalid OID: " + ok.error());
                w.oid(tag::object_id, v.arcs);
                return {};
            },
            [&](const IpAddress& v) -> std::expected<void, std::string> {
                w.tlv(tag::ip_address, v.octets);
                return {};
            },
            [&](const Counter32& v) -> std::expected<void, std::string> {
                w.unsigned_integer(tag::counter32, v.value);
                return {};
            },
            [&](const Gauge32& v) -> std::expected<void, std::string> {
                w.unsigned_integer(tag::gauge32, v.value);
                return {};
            },
            [&](const TimeTicks& v) -> std::expected<void, std::string> {
                w.unsigned_integer(tag::time_ticks, v.value);
                return {};
            },
            [&](const Opaque& v) -> std::expected<void, std::string> {
                w.tlv(tag::opaque, v.bytes);
                return {};
            },
            [&](const NsapAddress& v) -> std::expected<void, std::string> {
                w.tlv(tag::nsap_address, v.bytes);
                return {};
            },
            [&](const Counter64& v) -> std::expected<void, std::string> {
                w.unsigned_integer(tag::counter64, v.value);
                return {};
            },
            [&](const UInteger32& v) -> std::expected<void, std::string> {
                w.unsigned_integer(tag::uinteger32, v.value);
                return {};
            },
            [&](const NoSuchObject&) -> std::expected<void, std::string> {
                w.null(tag::no_such_object);
                return {};
            },
            [&](const NoSuchInstance&) -> std::expected<void, std::string> {
                w.null(tag::no_such_instance);
                return {};
            },
            [&](const EndOfMibView&) -> std::expected<void, std::string> {
                w.null(tag::end_of_mib_view);
                return {};
            },
            [&](const UnknownValue& v) -> std::expected<void, std::string> {
                if ((v.tag & 0x1F) == 0x1F)
                    return std::unexpected(fmt::format("multi-octet tag 0x{:02x} cannot be encoded", v.tag));
                w.tlv(v.tag, v.bytes);
                return {};
            },
        },
        value);
}

// Reverses encode_value. NULL and the exception markers are accepted with any content, which is
// only noted as a defect. An IpAddress of the wrong size is noted and at most four octets are
// copied. An unrecognised tag is kept as UnknownValue with its raw octets, so encode_value can
// write it again.
std::expected<Value, std::string> decode_value(const Tlv& t, Defects& defects) {
    auto c = t.content;
    auto empty_content = [&](const char* what) {
        if (!c.empty()) defects.push_back(fmt::format("{} with {} content octets", what, c.size()));
    };
    // Binds the content and defect list so each 32-bit case passes only its type name.
    auto u32 = [&](const char* what) { return decode_uint32(c, what, defects); };
    switch (t.tag) {
    case tag::integer: {
        auto v = decode_int32(c, defects);
        if (!v) return std::unexpected(v.error());
        return Integer{*v};
    }
    case tag::octet_string: return OctetString{Bytes(c.begin(), c.end())};
    case tag::null: empty_content("NULL"); return Null{};
    case tag::object_id: {
        auto v = decode_oid(c, defects);
        if (!v) return std::unexpected(v.error());
        return ObjectId{std::move(*v)};
    }
    case tag::ip_address: {
        IpAddress ip;
        if (c.size() != 4) defects.push_back(fmt::format("IpAddress of {} octets", c.size()));
        std::copy_n(c.begin(), std::min<std::size_t>(c.size(), 4), ip.octets.begin());
        return ip;
    }
    case tag::counter32: {
        auto v = u32("Counter32");
        if (!v) return std::unexpected(v.error());
        return Counter32{*v};
    }
    case tag::gauge32: {
        auto v = u32("Gauge32");
        if (!v) return std::unexpected(v.error());
        return Gauge32{*v};
    }
    case tag::time_ticks: {
        auto v = u32("TimeTicks");
        if (!v) return std::unexpected(v.error());
        return TimeTicks{*v};
    }
    case tag::uinteger32: {
        auto v = u32("UInteger32");
        if (!v) return std::unexpected(v.error());
        return UInteger32{*v};
    }
    case tag::opaque: return Opaque{Bytes(c.begin(), c.end())};
    case tag::nsap_address: return NsapAddress{Bytes(c.begin(), c.end())};
    case tag::counter64: {
        auto v = decode_uint64(c, defects);
        if (!v) return std::unexpected(v.error());
        return Counter64{*v};
    }
    case tag::no_such_object: empty_content("noSuchObject"); return NoSuchObject{};
    case tag::no_such_instance: empty_content("noSuchInstance"); return NoSuchInstance{};
    case tag::end_of_mib_view: empty_content("endOfMibView"); return EndOfMibView{};
    default: return UnknownValue{t.tag, Bytes(c.begin(), c.end())};
    }
}

// The list is one outer SEQUENCE, and each binding is an inner SEQUENCE of the OID name and its
// value. Every name is run through check_oid before Writer::oid, and the inner SEQUENCE is closed
// before the outer one.
std::expected<void, std::string> encode_varbinds(Writer& w, const std::vector<VarBind>& varbinds) {
    std::size_t list = w.begin(sequence);
    for (const VarBind& vb : varbinds) {
        if (auto ok = check_oid(vb.oid); !ok) return std::unexpected("invalid OID: " + ok.error());
        std::size_t one = w.begin(sequence);
        w.oid(tag::object_id, vb.oid);
        if (auto ok = encode_value(w, vb.value); !ok) return ok;
        w.end(one);
    }
    w.end(list);
    return {};
}

// Each binding must be a SEQUENCE holding exactly one OBJECT IDENTIFIER name and one value TLV;
// extra octets, or any binding that fails, fail the whole list. Defects from every binding collect
// in the same vector.
std::expected<std::vector<VarBind>, std::string> decode_varbinds(std::span<const std::uint8_t> content,
                                                                 Defects& defects) {
    std::vector<VarBind> out;
    // A binding takes at least 4 octets; a fair guess keeps reallocation rare.
    out.reserve(std::min<std::size_t>(content.size() / 16 + 1, 64));
    Reader list(content);
    while (!list.empty()) {
        auto one = list.expect(sequence, "variable binding");
        if (!one) return std::unexpected(one.error());
        Reader r(*one);
        auto name = r.expect(tag::object_id, "variable binding name");
        if (!name) return std::unexpected(name.error());
        auto oid = decode_oid(*name, defects);
        if (!oid) return std::unexpected(oid.error());
        auto vt = r.next();
        if (!vt) return std::unexpected("variable binding value: " + vt.error());
        auto value = decode_value(*vt, defects);
        if (!value) return std::unexpected(value.error());
        if (!r.empty()) return std::unexpected(std::string("trailing octets in a variable binding"));
        out.push_back(VarBind{std::move(*oid), std::move(*value)});
    }
    return out;
}

}  // namespace snmp::ber
