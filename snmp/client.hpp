// The SNMP client: a builder with the library's defaults, and the requests
// and notifications of SNMPv1 and SNMPv2c (SNMPv3 through its processor).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/udp.hpp>

#include "snmp/error.hpp"
#include "snmp/pdu.hpp"
#include "snmp/processor.hpp"
#include "snmp/security.hpp"
#include "snmp/value.hpp"

namespace snmp {

inline const Oid sys_up_time_0{1, 3, 6, 1, 2, 1, 1, 3, 0};
inline const Oid snmp_trap_oid_0{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};

struct ClientSettings {
    SecuritySettings security = CommunitySecurity{Bytes{'p', 'u', 'b', 'l', 'i', 'c'}, Version::V2c};
    std::chrono::milliseconds request_timeout{5000};
    unsigned retries = 3;
    std::chrono::milliseconds retry_pause{1000};  // before each retry
    std::size_t max_oids_per_request = 10;        // GET and SET only
    std::uint32_t max_repetitions = 25;           // GETBULK, unless a request gives its own
    std::chrono::milliseconds send_timeout{5000};
    bool strict_response_checking = false;
    std::optional<std::string> host;  // as typed: a name, an address, or an IPv6 address in brackets
    std::uint16_t port = 161;
    std::optional<std::chrono::milliseconds> construction_timeout;
    std::shared_ptr<EngineCache> engine_cache;
    std::shared_ptr<DesSaltState> des_salt_state;
    std::shared_ptr<LocalEngine> local_engine;
};

class Client;

class ClientBuilder {
public:
    ClientBuilder() = default;

    ClientBuilder& security(SecuritySettings s) {
        settings_.security = std::move(s);
        return *this;
    }
    ClientBuilder& request_timeout(std::chrono::milliseconds t) {
        settings_.request_timeout = t;
        return *this;
    }
    ClientBuilder& retries(unsigned count) {
        settings_.retries = count;
        return *this;
    }
    ClientBuilder& retry_pause(std::chrono::milliseconds p) {
        settings_.retry_pause = p;
        return *this;
    }
    ClientBuilder& max_oids_per_request(std::size_t n) {
        settings_.max_oids_per_request = n;
        return *this;
    }
    ClientBuilder& max_repetitions(std::uint32_t n) {
        settings_.max_repetitions = n;
        return *this;
    }
    ClientBuilder& send_timeout(std::chrono::milliseconds t) {
        settings_.send_timeout = t;
        return *this;
    }
    ClientBuilder& strict_response_checking(bool on) {
        settings_.strict_response_checking = on;
        return *this;
    }
    ClientBuilder& target(std::string host, std::uint16_t port) {
        settings_.host = std::move(host);
        settings_.port = port;
        return *this;
    }
    ClientBuilder& construction_timeout(std::chrono::milliseconds t) {
        settings_.construction_timeout = t;
        return *this;
    }
    ClientBuilder& engine_cache(std::shared_ptr<EngineCache> c) {
        settings_.engine_cache = std::move(c);
        return *this;
    }
    ClientBuilder& des_salt_state(std::shared_ptr<DesSaltState> s) {
        settings_.des_salt_state = std::move(s);
        return *this;
    }
    ClientBuilder& local_engine(std::shared_ptr<LocalEngine> e) {
        settings_.local_engine = std::move(e);
        return *this;
    }

    const ClientSettings& settings() const { return settings_; }

    // Resolves the target, binds the socket and sets up the processor. The
    // builder is used up.
    asio::awaitable<std::expected<Client, Error>> build();

private:
    ClientSettings settings_;
};

// The answer of GET and GETNEXT with what looked wrong in its shape: a count
// other than asked, an OID not greater than asked (GETNEXT) or other than
// asked (GET), noSuchObject or noSuchInstance, endOfMibView under another OID.
struct ReadResponse {
    std::vector<VarBind> varbinds;
    std::vector<std::string> anomalies;
};

// With g++ 12, build aggregate arguments (VarBind, OctetString, Pdu, ...) as
// named variables before awaiting a call: an aggregate temporary inside a
// co_await expression is destroyed twice by that compiler.
class Client {
public:
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    Version version() const;
    const asio::ip::udp::endpoint& peer() const;
    const std::string& peer_text() const;
    std::size_t max_oids_per_request() const;
    std::uint32_t max_repetitions() const;

    // Runs just before each datagram of this client goes out (retries and
    // SNMPv3 discovery included), so a caller can finish what the answers so
    // far gave before the next request leaves. A text refuses the sending:
    // nothing goes out and the request fails with that text. An empty
    // function removes the hook.
    using BeforeSend = std::function<std::optional<std::string>()>;
    void before_send(BeforeSend hook);

    asio::awaitable<std::expected<ReadResponse, Error>> get(Oid oid);
    asio::awaitable<std::expected<ReadResponse, Error>> get_many(std::vector<Oid> oids);
    asio::awaitable<std::expected<ReadResponse, Error>> get_next(Oid oid);
    asio::awaitable<std::expected<ReadResponse, Error>> get_next_many(std::vector<Oid> oids);
    asio::awaitable<std::expected<std::vector<VarBind>, Error>> get_bulk(
        std::vector<Oid> oids, std::uint32_t non_repeaters = 0, std::optional<std::uint32_t> max_repetitions = {});
    asio::awaitable<std::expected<std::vector<VarBind>, Error>> set(Oid oid, Value value);
    // One SetRequest with every binding, never split.
    asio::awaitable<std::expected<std::vector<VarBind>, Error>> set_many(std::vector<VarBind> varbinds);

    // The SNMPv1 Trap-PDU, through an SNMPv1 client. Nothing is awaited.
    asio::awaitable<std::expected<void, Error>> send_trap_v1(TrapV1Pdu trap);
    // SNMPv2-Trap with sysUpTime.0 and snmpTrapOID.0 ahead of the variables.
    asio::awaitable<std::expected<void, Error>> send_trap(Oid trap_oid, std::uint32_t uptime,
                                                          std::vector<VarBind> varbinds);
    // InformRequest with the same bindings; waits for the Response.
    asio::awaitable<std::expected<std::vector<VarBind>, Error>> inform(Oid trap_oid, std::uint32_t uptime,
                                                                       std::vector<VarBind> varbinds);

    // The local address the system uses toward the peer (a connected probe
    // socket, nothing sent); none when it cannot be found.
    std::optional<asio::ip::address> local_address() const;

    struct Impl;

private:
    friend asio::awaitable<std::expected<Client, Error>> build_client(ClientSettings settings);
    explicit Client(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

asio::awaitable<std::expected<Client, Error>> build_client(ClientSettings settings);

// The variables of an SNMPv2-Trap or InformRequest.
std::vector<VarBind> notification_varbinds(const Oid& trap_oid, std::uint32_t uptime, std::vector<VarBind> varbinds);

// The shape anomalies of a GET (next = false) or GETNEXT answer.
std::vector<std::string> read_anomalies(bool next, const std::vector<Oid>& asked, const std::vector<VarBind>& answer);

}  // namespace snmp
