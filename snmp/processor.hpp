// Message processing: how a PDU becomes a datagram and an incoming datagram
// an answer. The client runs every exchange through one processor, so a
// version with its own security (SNMPv3 USM: discovery, reports, re-sends
// with fresh time values) plugs in without changes to the client.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/ip/udp.hpp>

#include "snmp/error.hpp"
#include "snmp/pdu.hpp"
#include "snmp/security.hpp"

namespace snmp {

// Defined by the SNMPv3 engine code (snmp/engine.hpp).
struct EngineCache;
struct DesSaltState;
struct LocalEngine;

// The socket side of the client as a processor may use it, for exchanges of
// its own such as engine discovery.
class Transport {
public:
    virtual ~Transport() = default;
    virtual const asio::ip::udp::endpoint& peer() const = 0;
    // The peer as messages name it: "10.0.0.1:161", "[::1]:161".
    virtual const std::string& peer_text() const = 0;
    virtual std::chrono::milliseconds request_timeout() const = 0;
    virtual asio::awaitable<std::expected<void, Error>> send(std::span<const std::uint8_t> datagram) = 0;
    // The next datagram from the peer, or none when the deadline passes first.
    virtual asio::awaitable<std::expected<std::optional<Bytes>, Error>> receive(
        std::chrono::steady_clock::time_point deadline) = 0;
    virtual std::int32_t next_request_id() = 0;
};

// One request on its way: what the processor needs to recognise its answer.
struct Outgoing {
    Bytes datagram;
    std::int32_t request_id = 0;
    // The processor's own matching value (SNMPv3 msgID); unused otherwise.
    std::int32_t message_id = 0;
};

// What the processor makes of one incoming datagram.
struct Accepted {
    Pdu pdu;
    ber::Defects defects;  // tolerated while decoding
};
struct Dropped {
    std::string reason;  // not ours: another version, community or message id, or undecodable
};
struct SendAgain {};  // the processor changed its state (SNMPv3 report); re-encode and send, not a retry
using Verdict = std::variant<Accepted, Dropped, SendAgain, Error>;

class MessageProcessor {
public:
    virtual ~MessageProcessor() = default;

    virtual Version version() const = 0;

    // Runs before each request is encoded; SNMPv3 discovers the peer's engine
    // here when it does not know it yet. Confirmed-class PDUs only.
    virtual asio::awaitable<std::expected<void, Error>> prepare(Transport& transport, PduType type);

    // A whole message around the PDU.
    virtual std::expected<Outgoing, Error> encode(const AnyPdu& pdu) = 0;

    // Judges an incoming datagram against the request it may answer. The
    // client still checks the request-id and the PDU type of an Accepted PDU.
    virtual Verdict accept(std::span<const std::uint8_t> datagram, const Outgoing& request) = 0;
};

// What a processor may need besides the security settings.
struct ProcessorContext {
    std::shared_ptr<EngineCache> engine_cache;
    std::shared_ptr<DesSaltState> des_salt_state;
    std::shared_ptr<LocalEngine> local_engine;
    asio::ip::udp::endpoint peer;
    std::string peer_text;
};

// SNMPv1 and SNMPv2c: the community travels in clear.
class CommunityProcessor final : public MessageProcessor {
public:
    CommunityProcessor(Version version, Bytes community) : version_(version), community_(std::move(community)) {}

    Version version() const override { return version_; }
    std::expected<Outgoing, Error> encode(const AnyPdu& pdu) override;
    Verdict accept(std::span<const std::uint8_t> datagram, const Outgoing& request) override;

private:
    Version version_;
    Bytes community_;
};

// The processor for the settings: community, or the user-based security model.
std::expected<std::unique_ptr<MessageProcessor>, Error> make_message_processor(SecuritySettings settings,
                                                                               ProcessorContext context);

// Provided by the SNMPv3 code.
std::expected<std::unique_ptr<MessageProcessor>, Error> make_usm_processor(UsmSecurity settings,
                                                                           ProcessorContext context);

}  // namespace snmp
