/*
 * Prepares and sends a notification. It maps -to to a v1 trap form, derives this computer's engine
 * ID and boot count for SNMPv3 traps, then connects and sends. send_notification takes the uptime
 * once. An inform connects through dedu::connect. A trap gets a sender with its own local engine
 * and goes out as a v1 trap when the plan carries a v1 form, or else as a v2-style trap. The
 * plan's varbinds are moved into what is sent, so a plan can be sent only once.
 */
#include "oidnotify-cmd/trap.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/text/parse.hpp"
#include "snmp/engine.hpp"
#include "snmp/oid.hpp"
#include "sys/sys.hpp"
#include "sys/unicode.hpp"

namespace oidnotify {

// Only snmpTraps plus exactly one arc from 1 to 6 is a standard trap. The generic-trap is that arc
// minus one, so .1 gives 0 and .6 gives 5. Any other length, and arcs of 0 or above 6, give
// nullopt.
std::optional<std::int32_t> standard_trap(const snmp::Oid& trap_oid) {
    if (trap_oid.size() != snmp_traps.size() + 1) return std::nullopt;
    if (!std::equal(snmp_traps.begin(), snmp_traps.end(), trap_oid.begin())) return std::nullopt;
    const std::uint32_t n = trap_oid.back();
    if (n < 1 || n > 6) return std::nullopt;
    return static_cast<std::int32_t>(n - 1);
}

std::expected<V1Trap, std::string> enterprise_specific_trap(const snmp::Oid& trap_oid) {
    auto refuse = [&](std::string_view reason) {
        return std::unexpected(fmt::format("-to {} cannot be sent as a v1 trap: {}", snmp::with_dot(trap_oid), reason));
    };
    if (trap_oid.empty()) return refuse("it is empty");
    const std::uint32_t last = trap_oid.back();
    // The last arc becomes a signed 32-bit specific-trap, so it may not exceed
    // largest_specific_trap.
    if (last > static_cast<std::uint32_t>(largest_specific_trap))
        return refuse("its last number is above 2147483647, the largest specific-trap");
    // The enterprise is -to without its last arc, and one trailing 0 is dropped as well. For
    // example, .1.3.6.1.4.1.32473.0.7 gives enterprise .1.3.6.1.4.1.32473 and specific-trap 7. The
    // size check keeps back() off an empty enterprise when -to has a single arc.
    snmp::Oid enterprise(trap_oid.begin(), trap_oid.end() - 1);
    if (trap_oid.size() >= 2 && enterprise.back() == 0) enterprise.pop_back();
    if (!snmp::is_encodable(enterprise))
        return refuse(fmt::format("its enterprise {} is not an OID that can be sent", snmp::with_dot(enterprise)));
    // Generic-trap 6 marks an enterprise-specific trap, one past the standard traps' 0 to 5.
    return V1Trap{std::move(enterprise), 6, static_cast<std::int32_t>(last)};
}

std::array<std::uint8_t, 4> agent_address(const asio::ip::udp::endpoint& receiver,
                                          const std::optional<asio::ip::address>& local) {
    if (!receiver.address().is_v4() || !local || !local->is_v4()) return {0, 0, 0, 0};
    return local->to_v4().to_bytes();
}

// Converts milliseconds to hundredths of a second, truncating and wrapping modulo 2^32; 12345 ms
// gives 1234 ticks.
std::uint32_t uptime_ticks(std::uint64_t uptime_ms) { return static_cast<std::uint32_t>(uptime_ms / 10); }

std::string local_host_name(const std::optional<std::string>& computername, const std::optional<std::string>& file,
                            const std::optional<std::string>& hostname) {
    // The first candidate that is set and valid UTF-8 wins, in the order COMPUTERNAME, the host
    // name file, HOSTNAME. Trimming happens after the choice, so a value of only spaces gives an
    // empty name rather than falling through to the next candidate.
    for (const auto* candidate : {&computername, &file, &hostname}) {
        if (*candidate && sys::valid_utf8(**candidate)) return std::string(sys::trim_white_space(**candidate));
    }
    return std::string();
}

// The ID is five fixed prefix bytes followed by at most 27 bytes of the host name, so it never
// exceeds 32 bytes. A 40-character name is cut to its first 27 bytes, and an empty name gives the
// prefix alone.
snmp::Bytes engine_id_for_host(std::string_view host_name) {
    constexpr std::array<std::uint8_t, 5> prefix{0x80, 0x00, 0xD8, 0xF8, 0x04};
    const std::size_t n = std::min<std::size_t>(host_name.size(), 27);
    snmp::Bytes id;
    id.reserve(prefix.size() + n);
    id.assign(prefix.begin(), prefix.end());
    for (std::size_t i = 0; i < n; ++i) id.push_back(static_cast<std::uint8_t>(host_name[i]));
    return id;
}

snmp::Bytes local_engine_id() {
    return engine_id_for_host(local_host_name(sys::env("COMPUTERNAME"), sys::host_name_file(), sys::env("HOSTNAME")));
}

// Boots come from the clock rather than a stored counter. The count is the seconds past the
// since_2020 offset, clamped to 2..2147483646. Any earlier time gives 2: one second past
// unix_epoch is far below since_2020, so elapsed is 0, which is clamped to 2.
std::uint32_t engine_boots(std::uint64_t intervals_since_1601) {
    constexpr std::uint64_t unix_epoch = 116444736000000000ull;  // 1970-01-01 in 100 ns intervals since 1601
    constexpr std::uint64_t since_2020 = 1577836800ull;          // 2020-01-01 in seconds since 1970
    constexpr std::uint64_t largest = 2147483646ull;
    if (intervals_since_1601 < unix_epoch) return 2;
    const std::uint64_t seconds = (intervals_since_1601 - unix_epoch) / 10000000ull;
    const std::uint64_t elapsed = seconds > since_2020 ? seconds - since_2020 : 0;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(elapsed, 2, largest));
}

std::uint32_t engine_boots() { return engine_boots(sys::system_time_100ns()); }

dedu::SessionOptions notification_session_options(const Cli& cli) {
    dedu::SessionOptions options = dedu::session_options(cli);
    // Only a v3 trap without -ei gets this computer's engine ID. An inform leaves it empty so the
    // receiver's engine is found.
    if (cli.snmp_version == dedu::SnmpVersion::V3 && !cli.inform && !cli.engine_id)
        options.engine_id = local_engine_id();
    return options;
}

asio::awaitable<std::expected<snmp::Client, std::string>> connect_trap_sender(std::string host, std::uint16_t port,
                                                                              std::chrono::seconds timeout,
                                                                              dedu::SessionOptions options,
                                                                              std::optional<snmp::Bytes> engine_id) {
    auto builder = dedu::client_builder(host, port, timeout, options);
    if (!builder) co_return std::unexpected(std::move(builder.error()));
    // A trap sender acts as its own engine, so v3 needs a local engine made of the engine ID, the
    // boots and a clock started now.
    if (options.snmp_version == dedu::SnmpVersion::V3) {
        const std::uint32_t boots = engine_boots();
        builder->local_engine(std::make_shared<snmp::LocalEngine>(
            snmp::LocalEngine{engine_id.value_or(local_engine_id()), boots, snmp::EngineClock::now()}));
        if (options.priv_protocol == dedu::PrivProtocol::Des || options.priv_protocol == dedu::PrivProtocol::Des3) {
            // The counter starts at a random value, so two runs within the
            // same second (same boots) do not repeat a salt.
            auto salts = snmp::local_des_salt_state(boots);
            if (!salts) co_return std::unexpected(fmt::format("failed to get random DES salt: {}", salts.error()));
            builder->des_salt_state(std::move(*salts));
        }
    }
    auto client = co_await builder->build();
    if (!client) co_return std::unexpected(fmt::format("SNMP connection failed: {}", client.error().text()));
    co_return std::move(*client);
}

snmp::TrapV1Pdu v1_trap_pdu(const V1Trap& trap, const std::array<std::uint8_t, 4>& agent, std::uint32_t time_stamp,
                            std::vector<snmp::VarBind> varbinds) {
    snmp::TrapV1Pdu pdu;
    pdu.enterprise = trap.enterprise;
    pdu.agent_addr = agent;
    pdu.generic_trap = trap.generic_trap;
    pdu.specific_trap = trap.specific_trap;
    pdu.time_stamp = time_stamp;
    pdu.varbinds = std::move(varbinds);
    return pdu;
}

// A timeout message names -t and the seconds waited; any other error keeps the library's text.
std::string inform_failure_text(const snmp::Error& error, std::uint64_t timeout_seconds) {
    if (error.is(snmp::ErrorKind::Timeout))
        return fmt::format("the inform got no answer within {} s (-t)", timeout_seconds);
    return fmt::format("SNMP inform failed: {}", error.text());
}

namespace {

asio::awaitable<std::expected<void, std::string>> send_inform(snmp::Client& client, NotificationPlan& plan,
                                                              std::uint32_t uptime, std::uint64_t timeout) {
    // The plan's varbinds are moved out, and the optional snmpTrapEnterprise.0 goes after the
    // user's variables.
    std::vector<snmp::VarBind> varbinds = std::move(plan.varbinds);
    if (plan.trap_enterprise) varbinds.push_back(std::move(*plan.trap_enterprise));
    snmp::Oid trap_oid = plan.trap_oid;
    auto answer = co_await client.inform(std::move(trap_oid), uptime, std::move(varbinds));
    if (!answer) co_return std::unexpected(inform_failure_text(answer.error(), timeout));
    co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> send_v1(snmp::Client& client, NotificationPlan& plan,
                                                          std::uint32_t uptime) {
    // The agent address comes from the connected client's peer and local address, so it can only
    // be known after connecting.
    const auto agent = agent_address(client.peer(), client.local_address());
    snmp::TrapV1Pdu pdu = v1_trap_pdu(*plan.v1_trap, agent, uptime, std::move(plan.varbinds));
    auto sent = co_await client.send_trap_v1(std::move(pdu));
    if (!sent) {
        // The innermost cause decides the message: encoding and configuration errors are reported
        // as the trap not being built, and anything else as a send failure.
        const auto kind = sent.error().innermost().kind();
        if (kind == snmp::ErrorKind::Encoding || kind == snmp::ErrorKind::Configuration)
            co_return std::unexpected(fmt::format("cannot build the v1 trap: {}", sent.error().text()));
        co_return std::unexpected(fmt::format("sending the trap failed: {}", sent.error().text()));
    }
    co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> send_v2(snmp::Client& client, NotificationPlan& plan,
                                                          std::uint32_t uptime) {
    std::vector<snmp::VarBind> varbinds = std::move(plan.varbinds);
    if (plan.trap_enterprise) varbinds.push_back(std::move(*plan.trap_enterprise));
    snmp::Oid trap_oid = plan.trap_oid;
    auto sent = co_await client.send_trap(std::move(trap_oid), uptime, std::move(varbinds));
    if (!sent) co_return std::unexpected(fmt::format("sending the trap failed: {}", sent.error().text()));
    co_return std::expected<void, std::string>{};
}

}  // namespace

// g++ 12 pairs the frame's allocation and release wrongly once both are
// inlined into this ramp (a false positive; the frame uses Asio's own pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<std::expected<void, std::string>> send_notification(NotificationPlan plan, const Cli& cli) {
    // This is recomputed from cli with the same function build_plan used, so the engine ID matches
    // the one that was checked.
    dedu::SessionOptions options = notification_session_options(cli);
    // Taken once, before any connection, for sysUpTime.0 and the v1 time stamp alike.
    const std::uint32_t uptime = uptime_ticks(sys::uptime_ms());
    std::string host = cli.host;
    const std::chrono::seconds timeout(cli.timeout);

    if (cli.inform) {
        auto client = co_await dedu::connect(std::move(host), cli.port, timeout, std::move(options));
        if (!client) co_return std::unexpected(std::move(client.error()));
        auto informed = co_await send_inform(*client, plan, uptime, cli.timeout);
        co_return informed;
    }

    // The engine ID is copied before options is moved. When it is empty, connect_trap_sender falls
    // back to local_engine_id().
    std::optional<snmp::Bytes> engine_id = options.engine_id;
    auto client =
        co_await connect_trap_sender(std::move(host), cli.port, timeout, std::move(options), std::move(engine_id));
    if (!client) co_return std::unexpected(std::move(client.error()));
    // v1_trap is set only under -v:1, so its presence picks the v1 PDU.
    if (plan.v1_trap) {
        auto sent = co_await send_v1(*client, plan, uptime);
        co_return sent;
    }
    auto sent = co_await send_v2(*client, plan, uptime);
    co_return sent;
}
#pragma GCC diagnostic pop

}  // namespace oidnotify
