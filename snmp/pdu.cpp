/*
 * Encodes and decodes SNMPv1 and SNMPv2c community messages and the PDUs inside them.
 * encode_message checks what the version may carry, then writes the outer sequence of version,
 * community and PDU through encode_pdu. decode_message reverses this with decode_pdu, refusing
 * hard errors and collecting tolerated oddities as defects beside the result. The SNMPv1 Trap-PDU
 * travels as TrapV1Pdu and every other PDU as Pdu, and PduType values serve as the wire tags in
 * both directions. peek_version reads just the version, so a caller can route a datagram before
 * decoding it.
 */
#include "snmp/pdu.hpp"

#include <fmt/format.h>

#include "snmp/oid.hpp"

namespace snmp {

std::string_view pdu_name(PduType type) {
    switch (type) {
    case PduType::Get: return "GetRequest";
    case PduType::GetNext: return "GetNextRequest";
    case PduType::Response: return "Response";
    case PduType::Set: return "SetRequest";
    case PduType::TrapV1: return "Trap";
    case PduType::GetBulk: return "GetBulkRequest";
    case PduType::Inform: return "InformRequest";
    case PduType::TrapV2: return "SNMPv2-Trap";
    case PduType::Report: return "Report";
    }
    // Reached only for a value outside the enumerators.
    return "unknown PDU";
}

namespace {

// The nine context-specific constructed tags from GetRequest to Report; any other tag is refused
// before decoding starts.
bool known_pdu_tag(std::uint8_t tag) { return tag >= 0xA0 && tag <= 0xA8; }

// Fails on any tag other than INTEGER; defects is passed on to decode_int32.
std::expected<std::int32_t, std::string> read_int(ber::Reader& r, const char* what, ber::Defects& defects) {
    auto c = r.expect(tag::integer, what);
    if (!c) return std::unexpected(c.error());
    return ber::decode_int32(*c, defects);
}

}  // namespace

std::expected<void, std::string> encode_pdu(ber::Writer& w, const AnyPdu& any) {
    if (const auto* trap = std::get_if<TrapV1Pdu>(&any)) {
        // The enterprise OID is checked before w.begin, so this refusal writes nothing.
        if (auto ok = check_oid(trap->enterprise); !ok) return std::unexpected("invalid OID: " + ok.error());
        std::size_t mark = w.begin(static_cast<std::uint8_t>(PduType::TrapV1));
        w.oid(tag::object_id, trap->enterprise);
        w.tlv(tag::ip_address, trap->agent_addr);
        w.signed_integer(tag::integer, trap->generic_trap);
        w.signed_integer(tag::integer, trap->specific_trap);
        w.unsigned_integer(tag::time_ticks, trap->time_stamp);
        if (auto ok = ber::encode_varbinds(w, trap->varbinds); !ok) return ok;
        w.end(mark);
        return {};
    }
    const auto& pdu = std::get<Pdu>(any);
    // A plain Pdu tagged TrapV1 lacks enterprise, agent-addr and the trap numbers, so it is
    // refused.
    if (pdu.type == PduType::TrapV1) return std::unexpected(std::string("a Trap-PDU needs the SNMPv1 trap fields"));
    std::size_t mark = w.begin(static_cast<std::uint8_t>(pdu.type));
    w.signed_integer(tag::integer, pdu.request_id);
    w.signed_integer(tag::integer, pdu.error_status);
    w.signed_integer(tag::integer, pdu.error_index);
    if (auto ok = ber::encode_varbinds(w, pdu.varbinds); !ok) return ok;
    w.end(mark);
    return {};
}

std::expected<AnyPdu, std::string> decode_pdu(const ber::Tlv& tlv, ber::Defects& defects) {
    if (!known_pdu_tag(tlv.tag)) return std::unexpected(fmt::format("unknown PDU type 0x{:02x}", tlv.tag));
    ber::Reader r(tlv.content);
    // Shared by both branches: the variable bindings must be the PDU's last element, and extra
    // octets after them are an error.
    auto finish = [&](ber::Reader& rest) -> std::expected<std::vector<VarBind>, std::string> {
        auto list = rest.expect(ber::sequence, "variable bindings");
        if (!list) return std::unexpected(list.error());
        if (!rest.empty()) return std::unexpected(std::string("trailing octets in the PDU"));
        return ber::decode_varbinds(*list, defects);
    };
    if (tlv.tag == static_cast<std::uint8_t>(PduType::TrapV1)) {
        TrapV1Pdu trap;
        auto ent = r.expect(tag::object_id, "enterprise");
        if (!ent) return std::unexpected(ent.error());
        auto oid = ber::decode_oid(*ent, defects);
        if (!oid) return std::unexpected(oid.error());
        trap.enterprise = std::move(*oid);
        auto addr = r.expect(tag::ip_address, "agent-addr");
        if (!addr) return std::unexpected(addr.error());
        // A wrong-length agent-addr is a defect, not a failure; at most four octets are copied, so
        // a longer one is cut.
        if (addr->size() != 4) defects.push_back(fmt::format("agent-addr of {} octets", addr->size()));
        std::copy_n(addr->begin(), std::min<std::size_t>(addr->size(), 4), trap.agent_addr.begin());
        auto generic = read_int(r, "generic-trap", defects);
        if (!generic) return std::unexpected(generic.error());
        auto specific = read_int(r, "specific-trap", defects);
        if (!specific) return std::unexpected(specific.error());
        auto stamp = r.expect(tag::time_ticks, "time-stamp");
        if (!stamp) return std::unexpected(stamp.error());
        auto ticks = ber::decode_uint32(*stamp, "time-stamp", defects);
        if (!ticks) return std::unexpected(ticks.error());
        // The fields are set only once every element before the bindings has decoded.
        trap.generic_trap = *generic;
        trap.specific_trap = *specific;
        trap.time_stamp = *ticks;
        auto vbs = finish(r);
        if (!vbs) return std::unexpected(vbs.error());
        trap.varbinds = std::move(*vbs);
        return trap;
    }
    Pdu pdu;
    // The tag already passed known_pdu_tag, and the enum values are the tags that encode_pdu
    // writes.
    pdu.type = static_cast<PduType>(tlv.tag);
    auto id = read_int(r, "request-id", defects);
    if (!id) return std::unexpected(id.error());
    auto status = read_int(r, "error-status", defects);
    if (!status) return std::unexpected(status.error());
    auto index = read_int(r, "error-index", defects);
    if (!index) return std::unexpected(index.error());
    pdu.request_id = *id;
    pdu.error_status = *status;
    pdu.error_index = *index;
    auto vbs = finish(r);
    if (!vbs) return std::unexpected(vbs.error());
    pdu.varbinds = std::move(*vbs);
    return pdu;
}

namespace {

std::expected<void, std::string> check_v1(const AnyPdu& any) {
    const std::vector<VarBind>* vbs = nullptr;
    if (const auto* pdu = std::get_if<Pdu>(&any)) {
        // GetBulk, Inform, SNMPv2-Trap and Report are refused by name; other types, and the
        // TrapV1Pdu form, go on to the binding check.
        switch (pdu->type) {
        case PduType::GetBulk:
        case PduType::Inform:
        case PduType::TrapV2:
        case PduType::Report: return std::unexpected(fmt::format("{} cannot be sent in SNMPv1", pdu_name(pdu->type)));
        default: break;
        }
        vbs = &pdu->varbinds;
    } else {
        vbs = &std::get<TrapV1Pdu>(any).varbinds;
    }
    // Every binding is checked, and the first Counter64 is refused with its OID in the text.
    for (const VarBind& vb : *vbs)
        if (std::holds_alternative<Counter64>(vb.value))
            return std::unexpected(fmt::format("Counter64 cannot be sent in SNMPv1 ({})", with_dot(vb.oid)));
    return {};
}

}  // namespace

std::expected<Bytes, std::string> encode_message(const CommunityMessage& message) {
    std::int32_t wire = 0;
    switch (message.version) {
    case Version::V1:
        wire = wire_version_v1;
        if (auto ok = check_v1(message.pdu); !ok) return std::unexpected(ok.error());
        break;
    case Version::V2c:
        wire = wire_version_v2c;
        // Only the TrapV1Pdu form is refused here; a Pdu of type TrapV1 is refused later by
        // encode_pdu.
        if (std::holds_alternative<TrapV1Pdu>(message.pdu))
            return std::unexpected(std::string("the SNMPv1 Trap-PDU cannot be sent in SNMPv2c"));
        break;
    case Version::V3: return std::unexpected(std::string("an SNMPv3 message has no community"));
    }
    Bytes out;
    // 64 octets of room for the framing and a small PDU beyond the community; the vector grows if
    // more is needed.
    out.reserve(64 + message.community.size());
    ber::Writer w(out);
    std::size_t mark = w.begin(ber::sequence);
    w.signed_integer(tag::integer, wire);
    w.tlv(tag::octet_string, message.community);
    if (auto ok = encode_pdu(w, message.pdu); !ok) return std::unexpected(ok.error());
    w.end(mark);
    return out;
}

std::expected<std::int32_t, std::string> peek_version(std::span<const std::uint8_t> datagram) {
    ber::Reader outer(datagram);
    auto seq = outer.expect(ber::sequence, "message");
    if (!seq) return std::unexpected(seq.error());
    ber::Reader r(*seq);
    // Defects and anything after the version are ignored, since only the version is wanted.
    ber::Defects ignored;
    return read_int(r, "version", ignored);
}

std::expected<DecodedMessage, std::string> decode_message(std::span<const std::uint8_t> datagram) {
    DecodedMessage out;
    ber::Reader outer(datagram);
    auto seq = outer.expect(ber::sequence, "message");
    if (!seq) return std::unexpected(seq.error());
    // Octets after the outer sequence fail the whole datagram, and their count goes into the text.
    if (!outer.empty()) return std::unexpected(fmt::format("{} trailing octets after the message", outer.remaining()));
    ber::Reader r(*seq);
    auto version = read_int(r, "version", out.defects);
    if (!version) return std::unexpected(version.error());
    // Only the v1 and v2c wire versions are accepted; any other, SNMPv3 included, is refused with
    // its number.
    if (*version == wire_version_v1) out.message.version = Version::V1;
    else if (*version == wire_version_v2c) out.message.version = Version::V2c;
    else return std::unexpected(fmt::format("not a community message (version {})", *version));
    auto community = r.expect(tag::octet_string, "community");
    if (!community) return std::unexpected(community.error());
    out.message.community.assign(community->begin(), community->end());
    // The PDU is taken whatever its tag; decode_pdu decides whether the tag is known.
    auto pdu_tlv = r.next();
    if (!pdu_tlv) return std::unexpected("PDU: " + pdu_tlv.error());
    auto pdu = decode_pdu(*pdu_tlv, out.defects);
    if (!pdu) return std::unexpected(pdu.error());
    // Octets between the PDU and the end of the outer sequence are refused.
    if (!r.empty()) return std::unexpected(std::string("trailing octets inside the message"));
    out.message.pdu = std::move(*pdu);
    return out;
}

}  // namespace snmp
