#include "snmp/usm.hpp"

#include <fmt/format.h>

namespace snmp::usm {

namespace {

constexpr std::uint32_t max_int31 = 2147483647;
constexpr std::size_t max_user_name = 32;

// A non-negative INTEGER of at most 2^31-1, read strictly: these fields decide
// keys and time windows, so a malformed one is refused, not repaired.
std::expected<std::uint32_t, std::string> read_uint31(ber::Reader& r, const char* what) {
    auto c = r.expect(tag::integer, what);
    if (!c) return std::unexpected(c.error());
    if (c->empty() || c->size() > 5) return std::unexpected(fmt::format("{}: INTEGER of {} octets", what, c->size()));
    if ((*c)[0] & 0x80) return std::unexpected(fmt::format("{}: negative value", what));
    std::uint64_t v = 0;
    for (std::uint8_t b : *c) v = (v << 8) | b;
    if (v > max_int31) return std::unexpected(fmt::format("{}: {} is out of range", what, v));
    return static_cast<std::uint32_t>(v);
}

std::expected<Bytes, std::string> read_octets(ber::Reader& r, const char* what) {
    auto c = r.expect(tag::octet_string, what);
    if (!c) return std::unexpected(c.error());
    return Bytes(c->begin(), c->end());
}

// Position of msgAuthenticationParameters' content in a message.
std::expected<std::size_t, std::string> auth_offset_in(std::span<const std::uint8_t> datagram,
                                                       std::span<const std::uint8_t> security_sequence) {
    ber::Reader outer(security_sequence);
    auto seq = outer.expect(ber::sequence, "security parameters");
    if (!seq) return std::unexpected(seq.error());
    ber::Reader r(*seq);
    for (const char* what : {"msgAuthoritativeEngineID", "msgAuthoritativeEngineBoots", "msgAuthoritativeEngineTime",
                             "msgUserName"}) {
        auto t = r.next();
        if (!t) return std::unexpected(fmt::format("{}: {}", what, t.error()));
    }
    auto auth = r.expect(tag::octet_string, "msgAuthenticationParameters");
    if (!auth) return std::unexpected(auth.error());
    return static_cast<std::size_t>(auth->data() - datagram.data());
}

}  // namespace

std::expected<Bytes, std::string> encode_security_parameters(const SecurityParameters& p) {
    if (p.boots > max_int31) return std::unexpected(fmt::format("engine boots {} is out of range", p.boots));
    if (p.time > max_int31) return std::unexpected(fmt::format("engine time {} is out of range", p.time));
    if (p.user_name.size() > max_user_name)
        return std::unexpected(
            fmt::format("USM username must contain 1 through 32 octets (got {})", p.user_name.size()));
    Bytes out;
    ber::Writer w(out);
    std::size_t mark = w.begin(ber::sequence);
    w.tlv(tag::octet_string, p.engine_id);
    w.signed_integer(tag::integer, p.boots);
    w.signed_integer(tag::integer, p.time);
    w.tlv(tag::octet_string, p.user_name);
    w.tlv(tag::octet_string, p.auth_params);
    w.tlv(tag::octet_string, p.priv_params);
    w.end(mark);
    return out;
}

std::expected<SecurityParameters, std::string> decode_security_parameters(std::span<const std::uint8_t> sequence) {
    ber::Reader outer(sequence);
    auto seq = outer.expect(ber::sequence, "security parameters");
    if (!seq) return std::unexpected(seq.error());
    if (!outer.empty()) return std::unexpected(std::string("security parameters: trailing octets"));
    ber::Reader r(*seq);
    SecurityParameters p;
    auto engine = read_octets(r, "msgAuthoritativeEngineID");
    if (!engine) return std::unexpected(engine.error());
    p.engine_id = std::move(*engine);
    if (p.engine_id.size() > 32)
        return std::unexpected(fmt::format("msgAuthoritativeEngineID of {} octets", p.engine_id.size()));
    auto boots = read_uint31(r, "msgAuthoritativeEngineBoots");
    if (!boots) return std::unexpected(boots.error());
    p.boots = *boots;
    auto time = read_uint31(r, "msgAuthoritativeEngineTime");
    if (!time) return std::unexpected(time.error());
    p.time = *time;
    auto user = read_octets(r, "msgUserName");
    if (!user) return std::unexpected(user.error());
    if (user->size() > max_user_name) return std::unexpected(fmt::format("msgUserName of {} octets", user->size()));
    p.user_name = std::move(*user);
    auto auth = read_octets(r, "msgAuthenticationParameters");
    if (!auth) return std::unexpected(auth.error());
    p.auth_params = std::move(*auth);
    auto priv = read_octets(r, "msgPrivacyParameters");
    if (!priv) return std::unexpected(priv.error());
    p.priv_params = std::move(*priv);
    if (!r.empty()) return std::unexpected(std::string("security parameters: trailing octets"));
    return p;
}

std::expected<EncodedV3, std::string> encode_v3_message(const V3Message& m) {
    const HeaderData& h = m.header;
    if (h.msg_id < 0) return std::unexpected(fmt::format("msgID {} is out of range", h.msg_id));
    if (h.max_size < min_max_size) return std::unexpected(fmt::format("msgMaxSize {} is out of range", h.max_size));
    if (h.security_model < 1) return std::unexpected(fmt::format("msgSecurityModel {} is out of range", h.security_model));
    auto security = encode_security_parameters(m.security);
    if (!security) return std::unexpected(security.error());

    EncodedV3 out;
    ber::Writer w(out.bytes);
    std::size_t mark = w.begin(ber::sequence);
    w.signed_integer(tag::integer, wire_version_v3);
    std::size_t header = w.begin(ber::sequence);
    w.signed_integer(tag::integer, h.msg_id);
    w.signed_integer(tag::integer, h.max_size);
    w.tlv(tag::octet_string, std::span<const std::uint8_t>(&h.flags, 1));
    w.signed_integer(tag::integer, h.security_model);
    w.end(header);
    w.tlv(tag::octet_string, *security);
    if (h.flags & flag_priv) w.tlv(tag::octet_string, m.data);
    else out.bytes.insert(out.bytes.end(), m.data.begin(), m.data.end());
    w.end(mark);

    auto decoded = decode_v3_message(out.bytes);
    if (!decoded) return std::unexpected(decoded.error());
    out.auth_offset = decoded->auth_offset;
    return out;
}

std::expected<DecodedV3, std::string> decode_v3_message(std::span<const std::uint8_t> datagram) {
    ber::Reader outer(datagram);
    auto seq = outer.expect(ber::sequence, "message");
    if (!seq) return std::unexpected(seq.error());
    if (!outer.empty()) return std::unexpected(fmt::format("{} trailing octets after the message", outer.remaining()));
    ber::Reader r(*seq);
    auto version = read_uint31(r, "msgVersion");
    if (!version) return std::unexpected(version.error());
    if (*version != static_cast<std::uint32_t>(wire_version_v3))
        return std::unexpected(fmt::format("not an SNMPv3 message (version {})", *version));

    DecodedV3 out;
    HeaderData& h = out.message.header;
    auto global = r.expect(ber::sequence, "msgGlobalData");
    if (!global) return std::unexpected(global.error());
    ber::Reader g(*global);
    auto id = read_uint31(g, "msgID");
    if (!id) return std::unexpected(id.error());
    h.msg_id = static_cast<std::int32_t>(*id);
    auto max_size = read_uint31(g, "msgMaxSize");
    if (!max_size) return std::unexpected(max_size.error());
    if (*max_size < static_cast<std::uint32_t>(min_max_size))
        return std::unexpected(fmt::format("msgMaxSize: {} is out of range", *max_size));
    h.max_size = static_cast<std::int32_t>(*max_size);
    auto flags = g.expect(tag::octet_string, "msgFlags");
    if (!flags) return std::unexpected(flags.error());
    if (flags->size() != 1) return std::unexpected(fmt::format("msgFlags of {} octets", flags->size()));
    h.flags = (*flags)[0];
    if ((h.flags & flag_priv) && !(h.flags & flag_auth))
        return std::unexpected(std::string("msgFlags: privacy without authentication"));
    auto model = read_uint31(g, "msgSecurityModel");
    if (!model) return std::unexpected(model.error());
    h.security_model = static_cast<std::int32_t>(*model);
    if (!g.empty()) return std::unexpected(std::string("msgGlobalData: trailing octets"));
    if (h.security_model != security_model_usm)
        return std::unexpected(fmt::format("unsupported security model {}", h.security_model));

    auto security = r.expect(tag::octet_string, "msgSecurityParameters");
    if (!security) return std::unexpected(security.error());
    auto params = decode_security_parameters(*security);
    if (!params) return std::unexpected(params.error());
    out.message.security = std::move(*params);
    auto offset = auth_offset_in(datagram, *security);
    if (!offset) return std::unexpected(offset.error());
    out.auth_offset = *offset;

    const std::uint8_t* data_start = seq->data() + (seq->size() - r.remaining());
    auto data = r.next();
    if (!data) return std::unexpected("msgData: " + data.error());
    if (h.flags & flag_priv) {
        if (data->tag != tag::octet_string)
            return std::unexpected(fmt::format("encryptedPDU: expected tag 0x04, got 0x{:02x}", data->tag));
        out.message.data.assign(data->content.begin(), data->content.end());
    } else {
        if (data->tag != ber::sequence)
            return std::unexpected(fmt::format("ScopedPDU: expected tag 0x30, got 0x{:02x}", data->tag));
        // The whole TLV, tag and length included: it is what decode_scoped_pdu reads.
        out.message.data.assign(data_start, data->content.data() + data->content.size());
    }
    if (!r.empty()) return std::unexpected(std::string("trailing octets inside the message"));
    return out;
}

std::expected<Bytes, std::string> encode_scoped_pdu(const ScopedPdu& s) {
    Bytes out;
    ber::Writer w(out);
    std::size_t mark = w.begin(ber::sequence);
    w.tlv(tag::octet_string, s.context_engine_id);
    w.tlv(tag::octet_string, s.context_name);
    if (auto ok = encode_pdu(w, s.pdu); !ok) return std::unexpected(ok.error());
    w.end(mark);
    return out;
}

std::expected<DecodedScopedPdu, std::string> decode_scoped_pdu(std::span<const std::uint8_t> data) {
    ber::Reader outer(data);
    auto seq = outer.expect(ber::sequence, "ScopedPDU");
    if (!seq) return std::unexpected(seq.error());
    ber::Reader r(*seq);
    DecodedScopedPdu out;
    auto engine = read_octets(r, "contextEngineID");
    if (!engine) return std::unexpected(engine.error());
    out.scoped.context_engine_id = std::move(*engine);
    auto name = read_octets(r, "contextName");
    if (!name) return std::unexpected(name.error());
    out.scoped.context_name = std::move(*name);
    auto pdu_tlv = r.next();
    if (!pdu_tlv) return std::unexpected("PDU: " + pdu_tlv.error());
    auto pdu = decode_pdu(*pdu_tlv, out.defects);
    if (!pdu) return std::unexpected(pdu.error());
    if (!r.empty()) return std::unexpected(std::string("trailing octets inside the ScopedPDU"));
    out.scoped.pdu = std::move(*pdu);
    return out;
}

}  // namespace snmp::usm
