// SNMP engines as a client sees them: the authoritative engines it talks to
// (engine ID, message size, boots and time per address), the process-wide DES
// salt counter, and the local authoritative engine that sends SNMPv3 traps.
#pragma once

#include <asio/ip/udp.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "snmp/usm_crypto.hpp"
#include "snmp/value.hpp"

namespace snmp {

using EngineClock = std::chrono::steady_clock;

// Largest UDP payload over IPv4, the default msgMaxSize of a pre-recorded engine.
inline constexpr std::uint32_t max_udp_payload = 65507;

// Highest value of snmpEngineBoots and snmpEngineTime (RFC 3414 2.2.1).
inline constexpr std::uint32_t max_engine_value = 2147483647;

// snmpEngineBoots and snmpEngineTime of a remote engine, as last learnt from it.
struct EngineTime {
    std::uint32_t boots = 0;
    std::uint32_t time = 0;             // snmpEngineTime when learnt
    std::uint32_t latest_received = 0;  // latestReceivedEngineTime (RFC 3414 2.3)
    EngineClock::time_point learnt{};

    // The remote engine's time now: the learnt time plus the whole seconds since.
    std::uint32_t estimate(EngineClock::time_point now) const;
};

struct EngineRecord {
    Bytes engine_id;
    std::uint32_t max_message_size = max_udp_payload;
    EngineClock::time_point recorded{};
    std::optional<EngineTime> time;
};

// Authoritative engines by socket address. A record counts as current for
// `expiry` after it was made; within that span a different engine ID for the
// same address is a conflict. 150 s is the USM time window (RFC 3414 2.2.3):
// an engine seen longer ago than that has to prove its timeliness afresh, so
// an older record may be replaced without complaint. Records stay available
// to `find` after they expire. Not for use by several threads at once.
struct EngineCache {
    static constexpr std::chrono::seconds expiry{150};

    // Records the engine for the address. Refreshes a record with the same
    // engine ID (its learnt time is kept); replaces an expired one; refuses a
    // different unexpired one with "another engine ID ({}) was recorded for this address {} s ago".
    std::expected<void, std::string> record(const asio::ip::udp::endpoint& address,
                                            std::span<const std::uint8_t> engine_id, std::uint32_t max_message_size,
                                            EngineClock::time_point now);

    const EngineRecord* find(const asio::ip::udp::endpoint& address) const;

    // Takes boots and time from an authenticated message of the engine
    // (RFC 3414 3.2 step 7b): stored when no time is known yet, when boots
    // grew, or when boots is unchanged and the time is later than the latest
    // received. Returns whether anything was stored; false when the address
    // has no record.
    bool learn_time(const asio::ip::udp::endpoint& address, std::uint32_t boots, std::uint32_t time,
                    EngineClock::time_point now);

    // The timeliness check of a non-authoritative receiver (RFC 3414 3.2
    // step 7b): false when either boots is at its maximum, boots is lower than known, or equal
    // with a time more than 150 s behind the estimate. True when no time is known.
    bool in_time_window(const asio::ip::udp::endpoint& address, std::uint32_t boots, std::uint32_t time,
                        EngineClock::time_point now) const;

    // Overwrites boots and time with what the engine itself said in an
    // authenticated notInTimeWindow report (RFC 3414 4), even when lower than
    // an unauthenticated guess from discovery. False when the address has no record.
    bool set_time(const asio::ip::udp::endpoint& address, std::uint32_t boots, std::uint32_t time,
                  EngineClock::time_point now);

    // Drops the record, so the engine is discovered again.
    void forget(const asio::ip::udp::endpoint& address);

    std::size_t size() const { return records_.size(); }

private:
    std::map<asio::ip::udp::endpoint, EngineRecord> records_;
};

// The 32-bit counter behind DES and 3DES salts (RFC 3414 8.1.1.1): the salt is
// engineBoots followed by the next counter value. One per process, shared by
// every client through std::shared_ptr; increments are atomic.
struct DesSaltState {
    // Only a counter: the boots octets come from each message.
    explicit DesSaltState(std::uint32_t start) noexcept : counter_(start) {}
    // A counter with the boots of the local engine, for messages it is authoritative for.
    DesSaltState(std::uint32_t boots, std::uint32_t start) noexcept : counter_(start), boots_(boots) {}

    DesSaltState(const DesSaltState&) = delete;
    DesSaltState& operator=(const DesSaltState&) = delete;

    // Successive counter values, starting with the start value; wraps modulo 2^32.
    std::uint32_t next() noexcept { return counter_.fetch_add(1, std::memory_order_relaxed); }

    // The next salt: the state's own boots when it has them, else message_boots,
    // then the next counter value, both most significant octet first.
    usm::PrivParams next_salt(std::uint32_t message_boots) noexcept;

    std::optional<std::uint32_t> boots() const noexcept { return boots_; }

private:
    std::atomic<std::uint32_t> counter_;
    std::optional<std::uint32_t> boots_;
};

// The 64-bit AES salt integer (RFC 3826 3.1.2.1): starts at a random value and
// counts up for every message.
struct AesSaltState {
    explicit AesSaltState(std::uint64_t start) noexcept : counter_(start) {}
    AesSaltState(const AesSaltState&) = delete;
    AesSaltState& operator=(const AesSaltState&) = delete;

    usm::PrivParams next_salt() noexcept;

private:
    std::atomic<std::uint64_t> counter_;
};

// An AES salt state with a start from the system's random source.
std::expected<std::shared_ptr<AesSaltState>, std::string> random_aes_salt_state();

// This process's own authoritative engine, for SNMPv3 traps: the engine ID,
// snmpEngineBoots, and snmpEngineTime counted in whole seconds from `started`.
struct LocalEngine {
    Bytes engine_id;
    std::uint32_t boots = 0;
    EngineClock::time_point started{};

    std::uint32_t engine_time(EngineClock::time_point now) const;
};

// The DES salt state of a local engine: its boots and a counter whose start is
// random and not 0, so that two runs within one second (same boots) do not
// share salts. The error text is the random source's.
std::expected<std::shared_ptr<DesSaltState>, std::string> local_des_salt_state(std::uint32_t boots);

// A socket address as text: 10.0.0.1:161, [fe80::1]:161.
std::string endpoint_text(const asio::ip::udp::endpoint& address);

// An engine ID as messages show it: lowercase hexadecimal, no separators.
std::string engine_id_text(std::span<const std::uint8_t> engine_id);

}  // namespace snmp
