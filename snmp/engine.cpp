/*
 * Keeps, per UDP address, what a client knows of each remote authoritative engine, answers the USM
 * timeliness check from it, and hands out DES and AES privacy salts from atomic counters.
 * learn_time, set_time and in_time_window act only on an entry that record made, so discovery
 * comes first; forget removes the entry so discovery starts over. Every engine time goes through
 * whole_seconds_since.
 */
#include "snmp/engine.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "sys/sys.hpp"

namespace snmp {

namespace {

// Truncated, never negative and saturating: a clock not yet past `from` gives 0, and 200.9 s gives
// 200.
std::uint32_t whole_seconds_since(EngineClock::time_point from, EngineClock::time_point now) {
    if (now <= from) return 0;
    auto s = std::chrono::duration_cast<std::chrono::seconds>(now - from).count();
    return s >= static_cast<long long>(max_engine_value) ? max_engine_value : static_cast<std::uint32_t>(s);
}

// Most significant octet first: 0x01020304 becomes 01 02 03 04.
void put_u32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

std::uint32_t EngineTime::estimate(EngineClock::time_point now) const {
    // Summed in 64 bits so the clamp below sees a sum that has not wrapped.
    std::uint64_t t = std::uint64_t{time} + whole_seconds_since(learnt, now);
    return t >= max_engine_value ? max_engine_value : static_cast<std::uint32_t>(t);
}

std::expected<void, std::string> EngineCache::record(const asio::ip::udp::endpoint& address,
                                                     std::span<const std::uint8_t> engine_id,
                                                     std::uint32_t max_message_size, EngineClock::time_point now) {
    auto it = records_.find(address);
    if (it != records_.end()) {
        EngineRecord& r = it->second;
        bool same = std::equal(r.engine_id.begin(), r.engine_id.end(), engine_id.begin(), engine_id.end());
        if (same) {
            r.max_message_size = max_message_size;
            r.recorded = now;
            return {};
        }
        // Recorded at t, a different ID is refused at t+100 s and replaces the record at t+150 s.
        if (now < r.recorded + expiry)
            return std::unexpected(fmt::format("another engine ID ({}) was recorded for this address {} s ago",
                                               engine_id_text(r.engine_id), whole_seconds_since(r.recorded, now)));
    }
    // Whether the address is new or a conflicting record expired, the new record starts with no
    // known time, so timeliness is learnt afresh.
    records_[address] = EngineRecord{Bytes(engine_id.begin(), engine_id.end()), max_message_size, now, std::nullopt};
    return {};
}

const EngineRecord* EngineCache::find(const asio::ip::udp::endpoint& address) const {
    auto it = records_.find(address);
    return it == records_.end() ? nullptr : &it->second;
}

bool EngineCache::learn_time(const asio::ip::udp::endpoint& address, std::uint32_t boots, std::uint32_t time,
                             EngineClock::time_point now) {
    auto it = records_.find(address);
    if (it == records_.end()) return false;
    auto& t = it->second.time;
    // With boots 3 and latest 500 stored, (3, 400) is ignored while (3, 600) and (4, 10) are
    // stored; each store restarts the estimate from now.
    if (!t || boots > t->boots || (boots == t->boots && time > t->latest_received)) {
        t = EngineTime{boots, time, time, now};
        return true;
    }
    return false;
}

bool EngineCache::in_time_window(const asio::ip::udp::endpoint& address, std::uint32_t boots, std::uint32_t time,
                                 EngineClock::time_point now) const {
    if (boots >= max_engine_value) return false;
    const EngineRecord* r = find(address);
    // No record or no learnt time leaves nothing to compare against, so the message passes.
    if (!r || !r->time) return true;
    const EngineTime& t = *r->time;
    if (t.boots >= max_engine_value || boots < t.boots) return false;
    if (boots == t.boots) {
        std::uint32_t local = t.estimate(now);
        // The local > 150 guard keeps the unsigned subtraction from wrapping: with an estimate of
        // 1000, times below 850 fail; with an estimate of 100, any time passes.
        if (local > 150 && time < local - 150) return false;
    }
    return true;
}

bool EngineCache::set_time(const asio::ip::udp::endpoint& address, std::uint32_t boots, std::uint32_t time,
                           EngineClock::time_point now) {
    auto it = records_.find(address);
    if (it == records_.end()) return false;
    it->second.time = EngineTime{boots, time, time, now};
    return true;
}

void EngineCache::forget(const asio::ip::udp::endpoint& address) { records_.erase(address); }

usm::PrivParams DesSaltState::next_salt(std::uint32_t message_boots) noexcept {
    usm::PrivParams salt{};
    put_u32(salt.data(), boots_.value_or(message_boots));
    put_u32(salt.data() + 4, next());
    return salt;
}

usm::PrivParams AesSaltState::next_salt() noexcept {
    // fetch_add gives each caller a distinct value even across threads; relaxed order suffices
    // since only the value itself is used.
    std::uint64_t v = counter_.fetch_add(1, std::memory_order_relaxed);
    usm::PrivParams salt{};
    for (int i = 0; i < 8; ++i) salt[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
    return salt;
}

std::expected<std::shared_ptr<AesSaltState>, std::string> random_aes_salt_state() {
    std::array<std::uint8_t, 8> r{};
    if (auto ok = sys::random_bytes(r); !ok) return std::unexpected(ok.error());
    std::uint64_t start = 0;
    // The eight random octets read as one big-endian integer.
    for (std::uint8_t b : r) start = (start << 8) | b;
    return std::make_shared<AesSaltState>(start);
}

std::uint32_t LocalEngine::engine_time(EngineClock::time_point now) const { return whole_seconds_since(started, now); }

std::expected<std::shared_ptr<DesSaltState>, std::string> local_des_salt_state(std::uint32_t boots) {
    auto start = sys::random_u32();
    if (!start) return std::unexpected(std::move(start.error()));
    return std::make_shared<DesSaltState>(boots, *start == 0 ? 1 : *start);
}

std::string endpoint_text(const asio::ip::udp::endpoint& address) {
    const auto a = address.address();
    // Brackets keep an IPv6 address's colons apart from the port's.
    if (a.is_v6()) return fmt::format("[{}]:{}", a.to_string(), address.port());
    return fmt::format("{}:{}", a.to_string(), address.port());
}

std::string engine_id_text(std::span<const std::uint8_t> engine_id) {
    std::string out;
    out.reserve(engine_id.size() * 2);
    for (std::uint8_t b : engine_id) fmt::format_to(std::back_inserter(out), "{:02x}", b);
    return out;
}

}  // namespace snmp
