// The SNMPv1 trap form, this computer's SNMPv3 trap engine, and the one
// network operation of oidnotify: sending the trap or the inform.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/udp.hpp>

#include "dedu-zoz/frame/session.hpp"
#include "oidnotify-cmd/cli.hpp"
#include "snmp/client.hpp"
#include "snmp/value.hpp"

namespace oidnotify {

// 1.3.6.1.6.3.1.1.5, the parent of the six standard traps.
inline const snmp::Oid snmp_traps{1, 3, 6, 1, 6, 3, 1, 1, 5};
// snmpTrapEnterprise.0, which carries -eo in SNMP v2c and v3.
inline const snmp::Oid snmp_trap_enterprise_0{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
inline constexpr std::int32_t largest_specific_trap = 2147483647;

struct V1Trap {
    snmp::Oid enterprise;
    std::int32_t generic_trap = 0;
    std::int32_t specific_trap = 0;
    bool operator==(const V1Trap&) const = default;
};

struct NotificationPlan {
    std::vector<snmp::VarBind> varbinds;
    std::vector<std::string> warnings;
    snmp::Oid trap_oid;
    std::optional<V1Trap> v1_trap;
    std::optional<snmp::VarBind> trap_enterprise;
};

// The generic-trap number 0 to 5 of snmpTraps.1 to snmpTraps.6, or none.
std::optional<std::int32_t> standard_trap(const snmp::Oid& trap_oid);

// Generic-trap 6 with the last arc as the specific-trap and the rest, without
// a 0 before that arc, as the enterprise.
std::expected<V1Trap, std::string> enterprise_specific_trap(const snmp::Oid& trap_oid);

// This computer's IPv4 address toward the receiver (`local`, as the client
// finds it); 0.0.0.0 for an IPv6 receiver or when it cannot be found.
std::array<std::uint8_t, 4> agent_address(const asio::ip::udp::endpoint& receiver,
                                          const std::optional<asio::ip::address>& local);

// sysUpTime: hundredths of a second since the computer started, modulo 2^32.
std::uint32_t uptime_ticks(std::uint64_t uptime_ms);

// The host name of the engine ID: the first available of COMPUTERNAME, the
// host-name file and HOSTNAME (each only when valid UTF-8), trimmed.
std::string local_host_name(const std::optional<std::string>& computername, const std::optional<std::string>& file,
                            const std::optional<std::string>& hostname);
// 80 00 D8 F8 04 and the first 27 bytes at most of the host name.
snmp::Bytes engine_id_for_host(std::string_view host_name);
snmp::Bytes local_engine_id();

// snmpEngineBoots from the system time in 100 ns intervals since 1601.
std::uint32_t engine_boots(std::uint64_t intervals_since_1601);
std::uint32_t engine_boots();

// As the shared session options, except that an SNMPv3 trap without -ei gets
// the local engine ID.
dedu::SessionOptions notification_session_options(const Cli& cli);

asio::awaitable<std::expected<snmp::Client, std::string>> connect_trap_sender(std::string host, std::uint16_t port,
                                                                              std::chrono::seconds timeout,
                                                                              dedu::SessionOptions options,
                                                                              std::optional<snmp::Bytes> engine_id);

// The Trap-PDU of the v1 send step.
snmp::TrapV1Pdu v1_trap_pdu(const V1Trap& trap, const std::array<std::uint8_t, 4>& agent, std::uint32_t time_stamp,
                            std::vector<snmp::VarBind> varbinds);

// The text of a failed inform: a time-out anywhere inside gives the -t text.
std::string inform_failure_text(const snmp::Error& error, std::uint64_t timeout_seconds);

asio::awaitable<std::expected<void, std::string>> send_notification(NotificationPlan plan, const Cli& cli);

}  // namespace oidnotify
