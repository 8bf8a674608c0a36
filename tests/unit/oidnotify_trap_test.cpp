// The SNMPv1 trap form, this computer's engine ID and boots, and the texts
// of a failed send.
#include "oidnotify-cmd/trap.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "snmp/error.hpp"
#include "snmp/oid.hpp"
#include "sys/sys.hpp"

namespace {

using oidnotify::V1Trap;
using snmp::Oid;

// Each of snmpTraps.1 to .6 maps to generic-trap n minus one, so .1 gives 0 and .6 gives 5. The
// second loop checks that these all yield no value: a last arc of 0 or 7, a missing or extra arc,
// a neighbouring subtree and the empty OID.
TEST(OidnotifyTrap, StandardTrapsAreSnmpTrapsOneToSix) {
    for (std::uint32_t n = 1; n <= 6; ++n)
        EXPECT_EQ(oidnotify::standard_trap({1, 3, 6, 1, 6, 3, 1, 1, 5, n}), static_cast<std::int32_t>(n - 1));
    for (const Oid& other :
         {Oid{1, 3, 6, 1, 6, 3, 1, 1, 5, 0}, Oid{1, 3, 6, 1, 6, 3, 1, 1, 5, 7}, Oid{1, 3, 6, 1, 6, 3, 1, 1, 5},
          Oid{1, 3, 6, 1, 6, 3, 1, 1, 5, 1, 0}, Oid{1, 3, 6, 1, 6, 3, 1, 1, 4, 1}, Oid{}})
        EXPECT_FALSE(oidnotify::standard_trap(other).has_value()) << snmp::dotted(other);
}

TEST(OidnotifyTrap, EnterpriseSpecificForm) {
    // Each case pairs a -to OID with either the enterprise, generic and specific numbers joined by
    // slashes, or the exact error text.
    struct Case {
        Oid to;
        std::string result;  // "enterprise/generic/specific" or the error
    };
    // A trailing .0.7 and a bare .7 give the same form: the last arc becomes the specific trap,
    // and a zero before it is dropped from the enterprise. The specific trap must fit in a signed
    // 32-bit value, so 2147483647 passes and 2147483648 is refused. The last four cases show
    // enterprises refused after that stripping, such as .1 left over from .1.0.7.
    const std::vector<Case> cases = {
        {{1, 3, 6, 1, 4, 1, 32473, 0, 7}, "1.3.6.1.4.1.32473/6/7"},
        {{1, 3, 6, 1, 4, 1, 32473, 7}, "1.3.6.1.4.1.32473/6/7"},
        {{1, 3, 6, 1, 4, 1, 0, 0, 7}, "1.3.6.1.4.1.0/6/7"},
        {{1, 3, 6, 1, 4, 1, 32473, 2147483647}, "1.3.6.1.4.1.32473/6/2147483647"},
        {{}, "-to . cannot be sent as a v1 trap: it is empty"},
        {{1, 3, 6, 1, 4, 1, 32473, 2147483648u},
         "-to .1.3.6.1.4.1.32473.2147483648 cannot be sent as a v1 trap: its last number is above 2147483647, the "
         "largest specific-trap"},
        {{5}, "-to .5 cannot be sent as a v1 trap: its enterprise . is not an OID that can be sent"},
        {{1, 0, 7}, "-to .1.0.7 cannot be sent as a v1 trap: its enterprise .1 is not an OID that can be sent"},
        {{0, 45, 1}, "-to .0.45.1 cannot be sent as a v1 trap: its enterprise .0.45 is not an OID that can be sent"},
        {{3, 1, 0, 1}, "-to .3.1.0.1 cannot be sent as a v1 trap: its enterprise .3.1 is not an OID that can be sent"},
    };
    for (const auto& c : cases) {
        auto got = oidnotify::enterprise_specific_trap(c.to);
        // Folding success and failure into one string lets a single comparison check both the
        // numbers and the error texts.
        const std::string text =
            got ? fmt::format("{}/{}/{}", snmp::dotted(got->enterprise), got->generic_trap, got->specific_trap)
                : got.error();
        EXPECT_EQ(text, c.result);
    }
}

TEST(OidnotifyTrap, HostNameComesFromTheFirstThatIsAvailable) {
    using O = std::optional<std::string>;
    // The three sources are tried in order, and the first present one is used even when it is
    // empty, as the next line shows.
    EXPECT_EQ(oidnotify::local_host_name(O("HOST1"), O("file\n"), O("env")), "HOST1");
    EXPECT_EQ(oidnotify::local_host_name(O(""), O("file\n"), O("env")), "");
    // A missing first source falls through to the second, whose spaces and newline are trimmed.
    EXPECT_EQ(oidnotify::local_host_name(std::nullopt, O("  file\n"), O("env")), "file");
    // Sources whose bytes are not valid UTF-8 are skipped, so the third source is used after
    // trimming.
    EXPECT_EQ(oidnotify::local_host_name(O("\xFF"), O("\xC3"), O(" env ")), "env");
    // With no source available the name is empty.
    EXPECT_EQ(oidnotify::local_host_name(std::nullopt, std::nullopt, std::nullopt), "");
    // Trimming also strips the multi-byte sequences on both ends while keeping the one inside the
    // name.
    EXPECT_EQ(oidnotify::local_host_name(O("\xE2\x80\x83 h\xC3\xA9 \xE3\x80\x80"), std::nullopt, std::nullopt),
              "h\xC3\xA9");
}

TEST(OidnotifyTrap, EngineIdIsTheEnterpriseTextFormat) {
    // The engine ID is a fixed five-byte prefix followed by the host name bytes; an empty name
    // leaves only the prefix.
    EXPECT_EQ(oidnotify::engine_id_for_host("HOST1"),
              (snmp::Bytes{0x80, 0x00, 0xD8, 0xF8, 0x04, 0x48, 0x4F, 0x53, 0x54, 0x31}));
    EXPECT_EQ(oidnotify::engine_id_for_host(""), (snmp::Bytes{0x80, 0x00, 0xD8, 0xF8, 0x04}));
    // Forty bytes of name are cut so the whole ID is 32 bytes: five of prefix and 27 of name.
    const std::string forty(40, 'a');
    auto cut = oidnotify::engine_id_for_host(forty);
    EXPECT_EQ(cut.size(), 32u);
    EXPECT_EQ(cut.back(), 'a');
    // The cut counts bytes and may split a character.
    const std::string wide = std::string(26, 'x') + "\xC3\xA9";
    auto split = oidnotify::engine_id_for_host(wide);
    EXPECT_EQ(split.size(), 32u);
    EXPECT_EQ(split.back(), 0xC3);
}

// Boots count whole seconds since at_2020, clamped below at 2 and above at 2147483646.
TEST(OidnotifyTrap, EngineBootsFromTheClock) {
    constexpr std::uint64_t epoch = 116444736000000000ull;
    constexpr std::uint64_t per_second = 10000000ull;
    constexpr std::uint64_t at_2020 = epoch + 1577836800ull * per_second;
    // Any time up to at_2020 gives the floor of 2, including zero and times before epoch.
    EXPECT_EQ(oidnotify::engine_boots(0), 2u);
    EXPECT_EQ(oidnotify::engine_boots(epoch - 1), 2u);
    EXPECT_EQ(oidnotify::engine_boots(epoch), 2u);
    EXPECT_EQ(oidnotify::engine_boots(at_2020), 2u);
    // Three seconds plus just under one more still counts 3, because part seconds are dropped.
    EXPECT_EQ(oidnotify::engine_boots(at_2020 + 3 * per_second + per_second - 1), 3u);
    // From 2147483646 seconds on, the result stays at the cap instead of wrapping. This includes
    // values past 32 bits and UINT64_MAX.
    EXPECT_EQ(oidnotify::engine_boots(at_2020 + 2147483646ull * per_second), 2147483646u);
    EXPECT_EQ(oidnotify::engine_boots(at_2020 + 2147483647ull * per_second), 2147483646u);
    EXPECT_EQ(oidnotify::engine_boots(at_2020 + 4294967296ull * per_second), 2147483646u);
    EXPECT_EQ(oidnotify::engine_boots(UINT64_MAX), 2147483646u);
    // Today's clock is well after 2020.
    EXPECT_GT(oidnotify::engine_boots(), 150000000u);
}

// Milliseconds become hundredths of a second by truncating division, so 12345 gives 1234. The
// count wraps at 2^32: 42949672960 plus 125 ms is 2^32 plus 12 hundredths, which gives 12.
TEST(OidnotifyTrap, UptimeTicksWrapAt32Bits) {
    EXPECT_EQ(oidnotify::uptime_ticks(0), 0u);
    EXPECT_EQ(oidnotify::uptime_ticks(12345), 1234u);
    EXPECT_EQ(oidnotify::uptime_ticks(42949672960ull + 125), 12u);
}

// A v3 trap with no -ei gets the local engine ID, while a v3 inform gets none. An explicit engine
// ID wins for both traps and informs, and a v2c trap without one gets none.
TEST(OidnotifyTrap, OnlyAnSnmpV3TrapGetsTheLocalEngineId) {
    oidnotify::Cli cli;
    cli.snmp_version = dedu::SnmpVersion::V3;
    EXPECT_EQ(oidnotify::notification_session_options(cli).engine_id, oidnotify::local_engine_id());
    cli.inform = true;
    EXPECT_FALSE(oidnotify::notification_session_options(cli).engine_id.has_value());
    cli.engine_id = snmp::Bytes{0x80, 0, 0, 0, 9};
    EXPECT_EQ(oidnotify::notification_session_options(cli).engine_id, cli.engine_id);
    cli.inform = false;
    EXPECT_EQ(oidnotify::notification_session_options(cli).engine_id, cli.engine_id);
    cli.engine_id.reset();
    cli.snmp_version = dedu::SnmpVersion::V2c;
    EXPECT_FALSE(oidnotify::notification_session_options(cli).engine_id.has_value());
}

// An IPv4 receiver with a known local IPv4 address yields that address's four bytes. An unknown
// local address or an IPv6 receiver yields all zeros.
TEST(OidnotifyTrap, AgentAddressTowardTheReceiver) {
    const asio::ip::udp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 10162);
    const auto local = std::optional(asio::ip::make_address("127.0.0.1"));
    EXPECT_EQ(oidnotify::agent_address(loopback, local), (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(oidnotify::agent_address(loopback, std::nullopt), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    const asio::ip::udp::endpoint v6(asio::ip::make_address("::1"), 10162);
    EXPECT_EQ(oidnotify::agent_address(v6, asio::ip::make_address("::1")), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(OidnotifyTrap, TheV1PduCarriesTheFormAndTheVariables) {
    std::vector<snmp::VarBind> vbs;
    vbs.push_back({{1, 3, 6, 1, 2, 1, 1, 5, 0}, snmp::Integer{4}});
    // The arguments are the trap form, the agent address, the time stamp and the variable
    // bindings, and each must come out unchanged in the PDU.
    auto pdu = oidnotify::v1_trap_pdu(V1Trap{{1, 3, 6, 1, 4, 1, 32473}, 6, 7}, {127, 0, 0, 1}, 4242, vbs);
    EXPECT_EQ(pdu.enterprise, (Oid{1, 3, 6, 1, 4, 1, 32473}));
    EXPECT_EQ(pdu.agent_addr, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(pdu.generic_trap, 6);
    EXPECT_EQ(pdu.specific_trap, 7);
    EXPECT_EQ(pdu.time_stamp, 4242u);
    EXPECT_EQ(pdu.varbinds.size(), 1u);
}

TEST(OidnotifyTrap, InformFailureTexts) {
    using namespace std::chrono_literals;
    // A timeout, bare or wrapped with context, is reported with the seconds given as the second
    // argument and names the -t option. Any other error keeps its own text after the prefix.
    auto timeout = snmp::Error::timeout(2000ms, "InformRequest", 0);
    EXPECT_EQ(oidnotify::inform_failure_text(timeout, 2), "the inform got no answer within 2 s (-t)");
    EXPECT_EQ(oidnotify::inform_failure_text(snmp::Error::wrap(timeout, "InformRequest to 127.0.0.1:162"), 2),
              "the inform got no answer within 2 s (-t)");
    auto status = snmp::Error::error_status("127.0.0.1:162", 5, 0, std::nullopt);
    EXPECT_EQ(oidnotify::inform_failure_text(status, 2), "SNMP inform failed: " + status.text());
}

TEST(OidnotifySys, ClockAndHostNameFile) {
    // 2024-01-01 and 2200-01-01 in 100 ns intervals since 1601.
    EXPECT_GT(sys::system_time_100ns(), 133485408000000000ull);
    // The upper bound only guards against a clock reading far out of range.
    EXPECT_LT(sys::system_time_100ns(), 189000000000000000ull);
    EXPECT_GT(sys::uptime_ms(), 0u);
#if defined(__linux__)
    // Only on Linux is a host name file expected to exist and hold a non-empty name.
    auto name = sys::host_name_file();
    ASSERT_TRUE(name.has_value());
    EXPECT_FALSE(name->empty());
#endif
}

}  // namespace
