#include "snmp/processor.hpp"

#include <fmt/format.h>

namespace snmp {

asio::awaitable<std::expected<void, Error>> MessageProcessor::prepare(Transport&, PduType) {
    co_return std::expected<void, Error>{};
}

std::expected<Outgoing, Error> CommunityProcessor::encode(const AnyPdu& pdu) {
    Outgoing out;
    if (const auto* p = std::get_if<Pdu>(&pdu)) out.request_id = p->request_id;
    auto bytes = encode_message(CommunityMessage{version_, community_, pdu});
    if (!bytes)
        return std::unexpected(
            Error::of_kind(ErrorKind::Encoding, fmt::format("cannot encode the message: {}", bytes.error())));
    out.datagram = std::move(*bytes);
    return out;
}

Verdict CommunityProcessor::accept(std::span<const std::uint8_t> datagram, const Outgoing&) {
    auto decoded = decode_message(datagram);
    if (!decoded) return Dropped{"undecodable datagram: " + decoded.error()};
    if (decoded->message.version != version_) return Dropped{"another SNMP version"};
    if (decoded->message.community != community_) return Dropped{"another community"};
    auto* pdu = std::get_if<Pdu>(&decoded->message.pdu);
    if (!pdu) return Dropped{"a Trap-PDU"};
    return Accepted{std::move(*pdu), std::move(decoded->defects)};
}

std::expected<std::unique_ptr<MessageProcessor>, Error> make_message_processor(SecuritySettings settings,
                                                                               ProcessorContext context) {
    if (auto* community = std::get_if<CommunitySecurity>(&settings)) {
        if (community->version == Version::V3)
            return std::unexpected(Error::configuration("a community needs SNMP version 1 or 2c"));
        return std::make_unique<CommunityProcessor>(community->version, std::move(community->community));
    }
    return make_usm_processor(std::move(std::get<UsmSecurity>(settings)), std::move(context));
}

}  // namespace snmp
