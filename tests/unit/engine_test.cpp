/*
 * Tests for the SNMP engine bookkeeping. EngineCache keeps one record per UDP address and port: an
 * engine ID, a maximum message size, the record time and, optionally, learnt boots and time. The
 * tests also cover the time-window check built on those estimates, the DES and AES salt counters,
 * the local engine's clock and endpoint text. Each cache test takes a single EngineClock::now()
 * reading and passes offsets from it, so expiry and estimates are deterministic. record must come
 * first: learn_time and set_time return false for an address with no record.
 */
#include "snmp/engine.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using snmp::Bytes;
using snmp::EngineCache;
using snmp::EngineClock;

// make_address parses both IPv4 and IPv6 literals, so one helper serves every test.
asio::ip::udp::endpoint ep(const char* address, unsigned short port) { return {asio::ip::make_address(address), port}; }

// The two IDs differ only in their last octet. The conflict message prints the stored ID as
// lowercase hex, so engine_a appears as 80001f8801.
const Bytes engine_a = {0x80, 0x00, 0x1f, 0x88, 0x01};
const Bytes engine_b = {0x80, 0x00, 0x1f, 0x88, 0x02};

// The key is address plus port: a second port on the same IPv4 address and an IPv6 address each
// get their own record, giving three.
TEST(EngineCache, RecordsPerAddressAndPort) {
    EngineCache cache;
    const auto t0 = EngineClock::now();
    ASSERT_TRUE(cache.record(ep("10.0.0.1", 161), engine_a, snmp::max_udp_payload, t0));
    ASSERT_TRUE(cache.record(ep("10.0.0.1", 1161), engine_b, 1500, t0));
    ASSERT_TRUE(cache.record(ep("fe80::1", 161), engine_b, 1500, t0));
    EXPECT_EQ(cache.size(), 3u);
    const auto* r = cache.find(ep("10.0.0.1", 161));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->engine_id, engine_a);
    // The record keeps the size passed in; snmp::max_udp_payload is expected to equal 65507.
    EXPECT_EQ(r->max_message_size, 65507u);
    EXPECT_EQ(r->recorded, t0);
    // A fresh record has no time until learn_time or set_time supplies one.
    EXPECT_FALSE(r->time);
    EXPECT_EQ(cache.find(ep("10.0.0.1", 1161))->max_message_size, 1500u);
    EXPECT_EQ(cache.find(ep("10.0.0.2", 161)), nullptr);
}

// A different engine ID for the same address is refused while the existing record is under 150 s
// old, and replaces it from 150 s on. The same ID is accepted at any age.
TEST(EngineCache, ConflictOnlyWithADifferentUnexpiredEngine) {
    struct Case {
        const Bytes* second;
        std::chrono::seconds later;
        bool accepted;
        const Bytes* result;
    };
    const Case cases[] = {
        {&engine_a, 10s, true, &engine_a},    // the same engine again refreshes the record
        {&engine_b, 0s, false, &engine_a},    // another engine at once
        {&engine_b, 149s, false, &engine_a},  // still within the window
        {&engine_b, 150s, true, &engine_b},   // expired: replaced
        {&engine_b, 3600s, true, &engine_b},
    };
    // Each case gets its own cache, so one case's refresh or replacement cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.later.count());
        EngineCache cache;
        const auto t0 = EngineClock::now();
        ASSERT_TRUE(cache.record(ep("192.0.2.7", 161), engine_a, 65507, t0));
        auto r = cache.record(ep("192.0.2.7", 161), *c.second, 65507, t0 + c.later);
        EXPECT_EQ(r.has_value(), c.accepted);
        if (!r) {
            // The error names the stored ID, not the new one, and gives its age in whole seconds,
            // e.g. 149 s ago.
            EXPECT_EQ(r.error(), "another engine ID (80001f8801) was recorded for this address " +
                                     std::to_string(c.later.count()) + " s ago");
        }
        // A refused record leaves the original engine ID in place.
        EXPECT_EQ(cache.find(ep("192.0.2.7", 161))->engine_id, *c.result);
    }
}

// Re-recording the same engine keeps the learnt boots and moves the record time. The conflict
// window then counts from the refresh, which is why the error below reports 100 s rather than 200
// s.
TEST(EngineCache, RefreshKeepsLearntTimeAndRestartsExpiry) {
    EngineCache cache;
    const auto t0 = EngineClock::now();
    const auto a = ep("::1", 10161);
    ASSERT_TRUE(cache.record(a, engine_a, 65507, t0));
    ASSERT_TRUE(cache.learn_time(a, 3, 500, t0));
    ASSERT_TRUE(cache.record(a, engine_a, 65507, t0 + 100s));
    ASSERT_TRUE(cache.find(a)->time);
    EXPECT_EQ(cache.find(a)->time->boots, 3u);
    // 200 s after the first record but 100 s after the refresh: still a conflict.
    auto r = cache.record(a, engine_b, 65507, t0 + 200s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "another engine ID (80001f8801) was recorded for this address 100 s ago");
    // After forget the address is unknown, so the next record with a different ID is accepted at
    // once.
    cache.forget(a);
    EXPECT_EQ(cache.find(a), nullptr);
    EXPECT_TRUE(cache.record(a, engine_b, 65507, t0 + 200s));
}

// learn_time refuses lower boots. With equal boots it needs a time greater than the latest
// received. Higher boots are accepted with any time. The estimate adds whole elapsed seconds: 1010
// learnt at t0+10s gives 1020 at t0+20s.
TEST(EngineCache, LearnsBootsAndTimeByTheUsmRules) {
    EngineCache cache;
    const auto t0 = EngineClock::now();
    const auto a = ep("127.0.0.1", 10161);
    EXPECT_FALSE(cache.learn_time(a, 1, 1, t0));  // no record yet
    ASSERT_TRUE(cache.record(a, engine_a, 65507, t0));
    EXPECT_TRUE(cache.learn_time(a, 5, 1000, t0));
    EXPECT_FALSE(cache.learn_time(a, 5, 1000, t0 + 1s));  // not later than latest received
    EXPECT_FALSE(cache.learn_time(a, 4, 5000, t0 + 1s));  // older boots
    EXPECT_TRUE(cache.learn_time(a, 5, 1010, t0 + 10s));
    EXPECT_EQ(cache.find(a)->time->estimate(t0 + 20s), 1020u);
    // Boots 6 with time 3 is accepted although 3 is below 1010; latest_received restarts from 3.
    EXPECT_TRUE(cache.learn_time(a, 6, 3, t0 + 30s));  // the agent rebooted
    const auto& t = *cache.find(a)->time;
    EXPECT_EQ(t.boots, 6u);
    EXPECT_EQ(t.time, 3u);
    EXPECT_EQ(t.latest_received, 3u);
    // 2.5 s after learning adds only whole seconds: 3 + 2 = 5.
    EXPECT_EQ(t.estimate(t0 + 30s + 2500ms), 5u);
}

// Unlike learn_time, set_time replaces the stored boots and time even when they are lower.
TEST(EngineCache, SetTimeOverwritesEvenWithLowerValues) {
    EngineCache cache;
    const auto t0 = EngineClock::now();
    const auto a = ep("127.0.0.1", 10161);
    EXPECT_FALSE(cache.set_time(a, 1, 1, t0));
    ASSERT_TRUE(cache.record(a, engine_a, 65507, t0));
    ASSERT_TRUE(cache.learn_time(a, 9, 9000, t0));  // an unauthenticated guess
    EXPECT_TRUE(cache.set_time(a, 3, 40, t0 + 1s));
    const auto& t = *cache.find(a)->time;
    EXPECT_EQ(t.boots, 3u);
    // 40 set at t0+1s, read at t0+11s: 40 + 10 = 50.
    EXPECT_EQ(t.estimate(t0 + 11s), 50u);
    // 45 with boots 3 lies within the window around the estimate of 50.
    EXPECT_TRUE(cache.in_time_window(a, 3, 45, t0 + 11s));
}

// The estimate at now is 1100. With equal boots, times down to 150 below it (950) are timely, and
// anything later is too. Lower boots fail, higher boots pass, and boots of 2147483647 fail.
TEST(EngineCache, TimeWindow) {
    EngineCache cache;
    const auto t0 = EngineClock::now();
    const auto a = ep("127.0.0.1", 10161);
    // With no record for the address, any boots and time are accepted.
    EXPECT_TRUE(cache.in_time_window(a, 1, 1, t0));  // nothing known
    ASSERT_TRUE(cache.record(a, engine_a, 65507, t0));
    ASSERT_TRUE(cache.learn_time(a, 5, 1000, t0));
    const auto now = t0 + 100s;  // estimate 1100
    struct Case {
        std::uint32_t boots, time;
        bool in;
    };
    const Case cases[] = {
        {5, 1100, true},  {5, 950, true}, {5, 949, false},           {5, 5000, true},
        {4, 1100, false}, {6, 0, true},   {2147483647, 1100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.in_time_window(a, c.boots, c.time, now), c.in) << c.boots << " " << c.time;
    // An engine whose boots reached the maximum is never timely again.
    const auto b = ep("127.0.0.1", 10162);
    ASSERT_TRUE(cache.record(b, engine_b, 65507, t0));
    ASSERT_TRUE(cache.learn_time(b, 2147483647, 10, t0));
    // Even values exactly equal to the learnt boots and time are refused once boots are at
    // 2147483647.
    EXPECT_FALSE(cache.in_time_window(b, 2147483647, 10, t0));
}

// The estimate is clamped at 2147483647: 2147483600 + 100 would exceed it. A time point before the
// learning moment adds nothing.
TEST(EngineTime, EstimateSaturates) {
    const auto t0 = EngineClock::now();
    snmp::EngineTime t{1, 2147483600, 2147483600, t0};
    EXPECT_EQ(t.estimate(t0 + 100s), 2147483647u);
    EXPECT_EQ(t.estimate(t0 - 5s), 2147483600u);
}

// With only a counter, next_salt puts the message's boots big-endian in the first four octets and
// the next counter value in the last four. next returns the counter, advances it and wraps at 32
// bits.
TEST(DesSaltState, SuccessiveCountersAndSaltLayout) {
    snmp::DesSaltState s(0xfffffffe);
    EXPECT_FALSE(s.boots());
    EXPECT_EQ(s.next(), 0xfffffffeu);
    // next already took 0xfffffffe, so this salt carries 0xffffffff and the counter then wraps to
    // 0.
    auto salt = s.next_salt(0x01020304);
    EXPECT_EQ(salt, (snmp::usm::PrivParams{1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(s.next(), 0u);  // wraps

    snmp::DesSaltState local(0x0a0b0c0d, 7);
    EXPECT_EQ(local.boots(), 0x0a0b0c0du);
    // The state's own boots win over the message's.
    EXPECT_EQ(local.next_salt(99), (snmp::usm::PrivParams{0x0a, 0x0b, 0x0c, 0x0d, 0, 0, 0, 7}));
    EXPECT_EQ(local.next_salt(99), (snmp::usm::PrivParams{0x0a, 0x0b, 0x0c, 0x0d, 0, 0, 0, 8}));
}

// Four threads each draw 1000 values. All 4000 are distinct and run from 1000 to 4999, so
// concurrent next calls never hand out a value twice or skip one.
TEST(DesSaltState, SharedAcrossThreadsWithoutRepeats) {
    auto s = std::make_shared<snmp::DesSaltState>(1000);
    std::vector<std::vector<std::uint32_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([s, &g] {
            for (int i = 0; i < 1000; ++i) g.push_back(s->next());
        });
    for (auto& t : threads) t.join();
    std::set<std::uint32_t> all;
    for (auto& g : got) all.insert(g.begin(), g.end());
    EXPECT_EQ(all.size(), 4000u);
    EXPECT_EQ(*all.begin(), 1000u);
    EXPECT_EQ(*all.rbegin(), 4999u);
}

// The AES salt is the 64-bit counter in big-endian order, advanced by one per call. Two randomly
// started states give different first salts.
TEST(AesSaltState, CountsUpFromItsStart) {
    snmp::AesSaltState s(0x0102030405060708ull);
    EXPECT_EQ(s.next_salt(), (snmp::usm::PrivParams{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(s.next_salt(), (snmp::usm::PrivParams{1, 2, 3, 4, 5, 6, 7, 9}));
    auto a = snmp::random_aes_salt_state();
    auto b = snmp::random_aes_salt_state();
    ASSERT_TRUE(a && b);
    EXPECT_NE((*a)->next_salt(), (*b)->next_salt());
}

// engine_time counts whole seconds since the given start, truncating: 61.5 s gives 61. A time
// before the start gives 0.
TEST(LocalEngine, TimeCountsWholeSecondsFromItsStart) {
    const auto t0 = EngineClock::now();
    snmp::LocalEngine e{Bytes{0x80, 0x00, 0xd8, 0xf8, 0x04}, 12345, t0};
    EXPECT_EQ(e.engine_time(t0), 0u);
    EXPECT_EQ(e.engine_time(t0 + 999ms), 0u);
    EXPECT_EQ(e.engine_time(t0 + 61s + 500ms), 61u);
    EXPECT_EQ(e.engine_time(t0 - 3s), 0u);
}

// The boots go big-endian into octets 0 to 3 of the salt: 777 is 0x0309, so octet 2 is 3 and octet
// 3 is 9. The message boots argument 1 is ignored. The salts of a and b differ only through their
// random counters.
TEST(LocalEngine, DesSaltStartsWithBootsAndARandomNonZeroCounter) {
    // Two runs in the same second have the same boots; their counters differ.
    auto a = snmp::local_des_salt_state(777);
    auto b = snmp::local_des_salt_state(777);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)->boots(), 777u);
    auto sa = (*a)->next_salt(1), sb = (*b)->next_salt(1);
    EXPECT_EQ(sa[3], 777 & 0xff);
    EXPECT_EQ(sa[2], 777 >> 8);
    EXPECT_NE(sa, sb);
}

// An IPv6 address is put in brackets so the port separator is unambiguous.
TEST(Endpoint, Text) {
    EXPECT_EQ(snmp::endpoint_text(ep("10.0.0.1", 161)), "10.0.0.1:161");
    EXPECT_EQ(snmp::endpoint_text(ep("fe80::1", 161)), "[fe80::1]:161");
}

}  // namespace
