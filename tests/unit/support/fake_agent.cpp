/*
 * Runs a scripted SNMP agent over loopback UDP: serve decodes each datagram into a community
 * message, stores it with its sender in requests and passes it to on_request, and respond or reply
 * send an answer back through the same socket to that sender. Nothing is answered until serve has
 * been spawned on the io_context, as with_client does before building the client.
 */
#include "support/fake_agent.hpp"

#include <chrono>
#include <span>
#include <utility>

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

namespace unit {

using asio::ip::udp;
using namespace std::chrono_literals;

snmp::Bytes text(std::string_view s) { return snmp::Bytes(s.begin(), s.end()); }

const snmp::Pdu& pdu_of(const Request& r) { return std::get<snmp::Pdu>(r.message.pdu); }

// Port 0 lets the system pick a free port for each socket; port() reads back the main one.
FakeAgent::FakeAgent(asio::io_context& io)
    : socket(io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      stranger(io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}

void FakeAgent::reply(const Request& r, const snmp::Bytes& datagram) { socket.send_to(asio::buffer(datagram), r.from); }

void FakeAgent::respond(const Request& r, std::int32_t request_id, std::vector<snmp::VarBind> vbs, std::int32_t status,
                        std::int32_t index, snmp::Bytes community) {
    snmp::CommunityMessage m{r.message.version, std::move(community),
                             snmp::Pdu{snmp::PduType::Response, request_id, status, index, std::move(vbs)}};
    reply(r, snmp::encode_message(m).value());
}

asio::awaitable<void> FakeAgent::serve() {
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<std::uint8_t> buf(70000);
    for (;;) {
        udp::endpoint from;
        auto [ec, n] = co_await socket.async_receive_from(asio::buffer(buf), from,
                                                          asio::experimental::as_tuple(asio::use_awaitable));
        if (ec) co_return;
        auto d = snmp::decode_message(std::span(buf.data(), n));
        // Datagrams that fail to decode are dropped and never recorded.
        if (!d) continue;
        requests.push_back({d->message, from});
        if (on_request) on_request(*this, requests.back());
    }
}

snmp::ClientBuilder builder_for(std::uint16_t port, snmp::Version version) {
    snmp::ClientBuilder b;
    b.security(snmp::CommunitySecurity{text("public"), version})
        .target("127.0.0.1", port)
        .request_timeout(400ms)
        .retries(0)
        .construction_timeout(2s);
    return b;
}

}  // namespace unit
