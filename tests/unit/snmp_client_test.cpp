// The client against an in-process fake agent on loopback.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "snmp/client.hpp"
#include "snmp/runtime.hpp"
#include "support/fake_agent.hpp"

namespace {

using asio::ip::udp;
using namespace std::chrono_literals;
using snmp::Bytes;

// The three system-group OIDs stand for ordinary scalar names; short_oid has the two arcs that the
// one-arc failure in V1ClientSendsTrapPduAndRefusesBulk shows is the least an OID may have to
// encode.
const snmp::Oid sys_descr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const snmp::Oid sys_contact{1, 3, 6, 1, 2, 1, 1, 4, 0};
const snmp::Oid sys_name{1, 3, 6, 1, 2, 1, 1, 5, 0};
const snmp::Oid short_oid{1, 3};

using unit::builder_for;
using unit::FakeAgent;
using unit::pdu_of;
using unit::Request;
using unit::text;
using unit::with_client;

using SnmpClient = unit::FakeAgentTest;

TEST_F(SnmpClient, GetIsAnsweredAndMatched) {
    // The reply copies the request's own request-id, which is what lets the client match it to the
    // pending get.
    agent.on_request = [](FakeAgent& a, const Request& r) {
        a.respond(r, pdu_of(r).request_id, {{sys_descr, snmp::OctetString{text("box")}}});
    };
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_descr);
        EXPECT_TRUE(r.has_value());
        if (!r) co_return;
        EXPECT_EQ(r->varbinds, (std::vector<snmp::VarBind>{{sys_descr, snmp::OctetString{text("box")}}}));
        EXPECT_TRUE(r->anomalies.empty());
        // Ids increase from one request to the next.
        auto again = co_await c.get(sys_descr);
        EXPECT_TRUE(again.has_value());
    });
    // with_client has finished running the body by now, so the agent's log holds every datagram
    // the client sent.
    ASSERT_EQ(agent.requests.size(), 2u);
    EXPECT_EQ(pdu_of(agent.requests[0]).type, snmp::PduType::Get);
    EXPECT_GT(pdu_of(agent.requests[0]).request_id, 0);
    // Two gets in a row carry consecutive ids, e.g. 7 then 8, so the id cannot be reused between
    // separate requests.
    EXPECT_EQ(pdu_of(agent.requests[1]).request_id, pdu_of(agent.requests[0]).request_id + 1);
}

// The agent answers one get with six datagrams; only the last has the right id, community, PDU
// type and source address, so only it may end the request.
TEST_F(SnmpClient, DatagramsThatDoNotBelongAreDropped) {
    agent.on_request = [](FakeAgent& a, const Request& r) {
        auto id = pdu_of(r).request_id;
        a.respond(r, id + 1, {{sys_descr, snmp::Integer{1}}});                   // another request-id
        a.reply(r, Bytes{0x30, 0x05, 0x02, 0x01});                               // undecodable
        a.respond(r, id, {{sys_descr, snmp::Integer{2}}}, 0, 0, text("other"));  // another community
        // Same id and community as the request, but the PDU type is Get, so it must not count as
        // the answer.
        snmp::CommunityMessage get{r.message.version, text("public"),
                                   snmp::Pdu{snmp::PduType::Get, id, 0, 0, {{sys_descr, snmp::Integer{3}}}}};
        a.reply(r, snmp::encode_message(get).value());  // not a Response
        snmp::CommunityMessage resp{r.message.version, text("public"),
                                    snmp::Pdu{snmp::PduType::Response, id, 0, 0, {{sys_descr, snmp::Integer{4}}}}};
        // stranger is a second socket, so this correct-looking Response arrives from an endpoint
        // other than the one the client sent to.
        a.stranger.send_to(asio::buffer(snmp::encode_message(resp).value()), r.from);  // another address
        a.respond(r, id, {{sys_descr, snmp::Integer{5}}});
    };
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_descr);
        EXPECT_TRUE(r.has_value());
        if (r) {
            // Seeing 5 rather than any earlier value proves each of the five earlier datagrams was
            // skipped, not taken as the answer.
            EXPECT_EQ(r->varbinds.at(0).value, snmp::Value(snmp::Integer{5}));
        }
    });
}

// Without on_request the agent logs the request and stays silent; the expected text shows
// builder_for gives a 400ms limit and no retries, unlike the builder defaults.
TEST_F(SnmpClient, SilentAgentTimesOutAfterOneSendWithoutRetries) {
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_descr);
        EXPECT_FALSE(r.has_value());
        if (r) co_return;
        EXPECT_EQ(r.error().text(), fmt::format("timeout after 400ms waiting for a response to GetRequest from "
                                                "127.0.0.1:{} (0 retries)",
                                                agent.port()));
        EXPECT_TRUE(r.error().is(snmp::ErrorKind::Timeout));
    });
    // With zero retries exactly one datagram goes out before the timeout.
    EXPECT_EQ(agent.requests.size(), 1u);
}

TEST_F(SnmpClient, RetriesResendTheSameRequest) {
    auto b = builder_for(agent.port());
    // Two retries mean three sends in all, with 20ms pauses between 100ms waits, keeping the test
    // well under a second.
    b.retries(2).retry_pause(20ms).request_timeout(100ms);
    with_client(agent, rt, std::move(b), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get_next(sys_descr);
        EXPECT_FALSE(r.has_value());
        if (!r) {
            EXPECT_NE(r.error().text().find("(2 retries)"), std::string::npos);
        }
    });
    ASSERT_EQ(agent.requests.size(), 3u);
    // The resend reuses the first request's id, so a late answer to any send still matches.
    EXPECT_EQ(pdu_of(agent.requests[0]).request_id, pdu_of(agent.requests[2]).request_id);
}

TEST_F(SnmpClient, ErrorStatusCarriesIndexAndFailingOid) {
    agent.on_request = [](FakeAgent& a, const Request& r) {
        // Status 17 with index 2, echoing the request's varbinds; the client must turn this into
        // an error and not a value.
        a.respond(r, pdu_of(r).request_id, pdu_of(r).varbinds, 17, 2);
    };
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        // Built apart: g++ 12 destroys aggregate temporaries of a co_await expression twice.
        std::vector<snmp::VarBind> vbs;
        // Three varbinds in a fixed order, so index 2 points at the second one, sys_name.
        vbs.push_back({sys_contact, snmp::OctetString{text("a")}});
        vbs.push_back({sys_name, snmp::OctetString{text("b")}});
        vbs.push_back({sys_descr, snmp::OctetString{text("c")}});
        auto r = co_await c.set_many(std::move(vbs));
        EXPECT_FALSE(r.has_value());
        if (r) co_return;
        EXPECT_EQ(r.error().text(), fmt::format("SNMP error from 127.0.0.1:{}: notWritable at index 2", agent.port()));
        const snmp::Error& in = r.error().innermost();
        EXPECT_EQ(in.kind(), snmp::ErrorKind::ErrorStatus);
        EXPECT_EQ(in.status(), 17);
        EXPECT_EQ(in.error_index(), 2u);
        // Index 2 selects vbs[1], so the error index counts from one, with index 1 meaning the
        // first varbind.
        EXPECT_EQ(in.failing_oid(), sys_name);
        // innermost_status reaches the same 17 through the outer error without unwrapping by hand.
        EXPECT_EQ(r.error().innermost_status(), 17);
    });
}

TEST_F(SnmpClient, ErrorIndexOutsideTheRequestNamesNoOid) {
    // An unknown status 99 and an index of 4 for a one-varbind set: the text falls back to
    // unknown(99) and no OID can be named.
    agent.on_request = [](FakeAgent& a, const Request& r) { a.respond(r, pdu_of(r).request_id, {}, 99, 4); };
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        snmp::Value value = snmp::OctetString{text("a")};
        auto r = co_await c.set(sys_contact, value);
        EXPECT_FALSE(r.has_value());
        if (r) co_return;
        EXPECT_EQ(r.error().text(), fmt::format("SNMP error from 127.0.0.1:{}: unknown(99) at index 4", agent.port()));
        EXPECT_FALSE(r.error().innermost().failing_oid().has_value());
    });
}

// An INTEGER of five octets that does not fit: clamped, and refused under strict checking.
void answer_wide_integer(FakeAgent& a, const Request& r) {
    // An unknown value with the INTEGER tag goes out exactly as given.
    a.respond(r, pdu_of(r).request_id, {{short_oid, snmp::UnknownValue{0x02, {0x01, 0x00, 0x00, 0x00, 0x00}}}});
}

// Without strict checking the clamped value is delivered as the answer, and the defect only shows
// up as an anomaly.
TEST_F(SnmpClient, ToleratedDefectIsUsedWithoutStrictChecking) {
    agent.on_request = answer_wide_integer;
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(short_oid);
        EXPECT_TRUE(r.has_value());
        if (r) {
            EXPECT_EQ(r->varbinds.at(0).value, snmp::Value(snmp::Integer{2147483647}));
        }
    });
}

// strict_response_checking turns the same clamp into a failed request whose text carries the
// anomaly.
TEST_F(SnmpClient, StrictCheckingRefusesTheDefect) {
    agent.on_request = answer_wide_integer;
    auto b = builder_for(agent.port());
    b.strict_response_checking(true);
    with_client(agent, rt, std::move(b), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(short_oid);
        EXPECT_FALSE(r.has_value());
        if (!r) {
            EXPECT_EQ(r.error().text(),
                      fmt::format("response shape anomaly from 127.0.0.1:{}: INTEGER of 5 octets does not fit 32 "
                                  "bits; clamped to 2147483647",
                                  agent.port()));
        }
    });
}

// Eleven varbinds against the default limit of ten: a SET cannot be split, so the call fails
// before any datagram is sent.
TEST_F(SnmpClient, SetManyBeyondTheLimitIsRefusedBeforeSending) {
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<snmp::VarBind> vbs(11, {sys_contact, snmp::Integer{1}});
        auto r = co_await c.set_many(vbs);
        EXPECT_FALSE(r.has_value());
        if (!r) {
            EXPECT_EQ(r.error().text(),
                      "configuration error: set_many: 11 varbinds exceeds max_oids_per_request (10); SET must be "
                      "atomic and cannot be split across PDUs");
            EXPECT_EQ(r.error().kind(), snmp::ErrorKind::Configuration);
        }
    });
    // An empty log confirms the refusal happened before sending.
    EXPECT_TRUE(agent.requests.empty());
}

// The agent answers one requested OID with two varbinds, the first being the requested OID itself
// with noSuchInstance.
TEST_F(SnmpClient, GetNextReportsShapeAnomaliesWithTheAnswer) {
    agent.on_request = [](FakeAgent& a, const Request& r) {
        a.respond(r, pdu_of(r).request_id, {{sys_descr, snmp::NoSuchInstance{}}, {sys_name, snmp::Integer{1}}});
    };
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get_next(sys_descr);
        EXPECT_TRUE(r.has_value());
        if (!r) co_return;
        // Both varbinds are kept; anomalies are reported next to the answer rather than failing
        // it.
        EXPECT_EQ(r->varbinds.size(), 2u);
        // The anomaly order is count first, then OID ordering, then the exception value at that
        // OID.
        EXPECT_EQ(r->anomalies,
                  (std::vector<std::string>{"2 varbind(s) in the answer for 1 requested",
                                            "returned OID .1.3.6.1.2.1.1.1.0 is not greater than the requested "
                                            ".1.3.6.1.2.1.1.1.0",
                                            "noSuchInstance at .1.3.6.1.2.1.1.1.0"}));
    });
}

TEST(SnmpReadAnomalies, EndOfMibViewOnlyUnderAnotherOid) {
    // With the flag true, endOfMibView at the requested OID raises nothing, though a plain value
    // there is reported as not greater, as the GetNext test shows.
    EXPECT_TRUE(snmp::read_anomalies(true, {sys_descr}, {{sys_descr, snmp::EndOfMibView{}}}).empty());  // end of view
    EXPECT_EQ(snmp::read_anomalies(true, {sys_descr}, {{sys_name, snmp::EndOfMibView{}}}),
              std::vector<std::string>{"endOfMibView at .1.3.6.1.2.1.1.5.0 for the requested .1.3.6.1.2.1.1.1.0"});
    // With the flag false, the returned OID must equal the requested one; endOfMibView at that
    // same OID is accepted.
    EXPECT_TRUE(snmp::read_anomalies(false, {sys_descr}, {{sys_descr, snmp::EndOfMibView{}}}).empty());
    EXPECT_EQ(
        snmp::read_anomalies(false, {sys_descr}, {{sys_name, snmp::Integer{1}}}),
        std::vector<std::string>{"returned OID .1.3.6.1.2.1.1.5.0 differs from the requested .1.3.6.1.2.1.1.1.0"});
}

TEST_F(SnmpClient, NotificationsCarryUptimeAndTrapOidFirst) {
    agent.on_request = [](FakeAgent& a, const Request& r) {
        // Only Informs get a reply, and it carries status 5; the trap gets nothing back, and
        // status 5 is expected to read as status_gen_err.
        if (pdu_of(r).type == snmp::PduType::Inform) a.respond(r, pdu_of(r).request_id, pdu_of(r).varbinds, 5, 1);
    };
    const snmp::Oid cold_start{1, 3, 6, 1, 6, 3, 1, 1, 5, 1};
    with_client(agent, rt, builder_for(agent.port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<snmp::VarBind> vbs;
        vbs.push_back({sys_name, snmp::OctetString{text("n")}});
        auto t = co_await c.send_trap(cold_start, 1234, std::move(vbs));
        // A v2c trap succeeds with no reply, since it waits for none.
        EXPECT_TRUE(t.has_value());
        auto i = co_await c.inform(cold_start, 1234, std::vector<snmp::VarBind>());
        EXPECT_FALSE(i.has_value());
        if (!i) {
            EXPECT_EQ(i.error().innermost_status(), snmp::status_gen_err);
        }
        // A default TrapV1Pdu sent through this v2c client must fail, and the count of two
        // requests shows it never reaches the agent.
        snmp::TrapV1Pdu empty_trap;
        auto v1 = co_await c.send_trap_v1(empty_trap);
        EXPECT_FALSE(v1.has_value());
    });
    ASSERT_EQ(agent.requests.size(), 2u);
    const auto& trap = pdu_of(agent.requests[0]);
    EXPECT_EQ(trap.type, snmp::PduType::TrapV2);
    // The client puts sysUpTime.0 with the given 1234 ticks and snmpTrapOID.0 ahead of the
    // caller's varbinds.
    EXPECT_EQ(trap.varbinds, (std::vector<snmp::VarBind>{{snmp::sys_up_time_0, snmp::TimeTicks{1234}},
                                                         {snmp::snmp_trap_oid_0, snmp::ObjectId{cold_start}},
                                                         {sys_name, snmp::OctetString{text("n")}}}));
    EXPECT_EQ(pdu_of(agent.requests[1]).type, snmp::PduType::Inform);
}

TEST_F(SnmpClient, V1ClientSendsTrapPduAndRefusesBulk) {
    // A second argument to builder_for makes this a v1 client.
    with_client(agent, rt, builder_for(agent.port(), snmp::Version::V1), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto bulk = co_await c.get_bulk(std::vector<snmp::Oid>(1, sys_descr));
        EXPECT_FALSE(bulk.has_value());
        if (!bulk) {
            EXPECT_EQ(bulk.error().text(), "configuration error: GETBULK is not available in SNMPv1");
        }
        auto local = c.local_address();
        EXPECT_TRUE(local.has_value());
        if (local) {
            EXPECT_EQ(local->to_string(), "127.0.0.1");
        }
        // A positional aggregate; of its fields the agent side checks only specific_trap, expected
        // to be 7.
        snmp::TrapV1Pdu trap{{1, 3, 6, 1, 4, 1, 32473}, {127, 0, 0, 1}, 6, 7, 99, {}};
        auto sent = co_await c.send_trap_v1(trap);
        EXPECT_TRUE(sent.has_value());
        snmp::TrapV1Pdu one_arc;
        one_arc.enterprise = snmp::Oid{1};
        // A one-arc enterprise fails at encoding, so like the GETBULK it leaves the agent's count
        // at one.
        auto bad = co_await c.send_trap_v1(one_arc);
        EXPECT_FALSE(bad.has_value());
        if (!bad) {
            EXPECT_EQ(bad.error().text(),
                      "cannot encode the message: invalid OID: OID must have at least two arcs to be "
                      "BER-encodable");
        }
    });
    ASSERT_EQ(agent.requests.size(), 1u);
    // A v1 trap arrives as a TrapV1Pdu variant, not as a Pdu, so pdu_of is not used here.
    const auto& t = std::get<snmp::TrapV1Pdu>(agent.requests[0].message.pdu);
    EXPECT_EQ(t.specific_trap, 7);
    EXPECT_EQ(agent.requests[0].message.version, snmp::Version::V1);
}

TEST_F(SnmpClient, PortUnreachableIsNoAnswer) {
    // A port nobody listens on: the request still ends by its timeout.
    udp::socket probe(rt.context(), udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto port = probe.local_endpoint().port();
    probe.close();
    with_client(agent, rt, builder_for(port), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_descr);
        EXPECT_FALSE(r.has_value());
        if (!r) {
            // A port-unreachable reply, if the system gives one, must still end as a Timeout; the
            // error text is shown when it does not.
            EXPECT_TRUE(r.error().is(snmp::ErrorKind::Timeout)) << r.error().text();
        }
    });
}

// Waits for the time on the client's runtime.
asio::awaitable<void> pause(std::chrono::milliseconds time) {
    // The timer runs on the calling coroutine's executor, so the wait happens on whichever runtime
    // is driving it.
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(time);
    co_await timer.async_wait(asio::use_awaitable);
}

// Stops the runtime after the time and says so (the flag): a wait that lost
// its time limit fails the test instead of hanging it.
std::shared_ptr<bool> stop_after(snmp::Runtime& rt, std::chrono::seconds limit) {
    // The flag is shared because the spawned coroutine outlives this call and writes it later.
    auto stopped = std::make_shared<bool>(false);
    asio::co_spawn(
        rt.context(),
        [&rt, limit, stopped]() -> asio::awaitable<void> {
            co_await pause(limit);
            *stopped = true;
            // Stopping the context makes the blocked run return, so a stuck wait becomes a failed
            // check instead of a hung test.
            rt.context().stop();
        },
        asio::detached);
    return stopped;
}

TEST_F(SnmpClient, EachRequestWaitsUntilItsOwnDeadline) {
    // The second answer comes after the first request's deadline but within
    // its own; the third request is never answered and still ends.
    agent.on_request = [](FakeAgent& a, const Request& r) {
        // requests already holds the current request, so size 1 is the first get and is answered
        // at once.
        if (a.requests.size() == 1) a.respond(r, pdu_of(r).request_id, {{sys_descr, snmp::Integer{1}}});
        if (a.requests.size() != 2) return;
        // The second answer is sent 500ms later from a spawned coroutine, so the agent keeps
        // serving meanwhile.
        asio::co_spawn(
            a.socket.get_executor(),
            [&a, r]() -> asio::awaitable<void> {
                co_await pause(500ms);
                a.respond(r, pdu_of(r).request_id, {{sys_descr, snmp::Integer{2}}});
            },
            asio::detached);
    };
    auto b = builder_for(agent.port());
    b.request_timeout(1s);
    // A 10s guard, far above the roughly 2.2s the three gets need.
    auto stuck = stop_after(rt, 10s);
    with_client(agent, rt, std::move(b), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto first = co_await c.get(sys_descr);
        EXPECT_TRUE(first.has_value());
        // First request near t=0 with a 1s deadline; the second starts near 700ms and is answered
        // near 1200ms, after the first deadline but within its own, which ends near 1700ms.
        co_await pause(700ms);
        auto late = co_await c.get(sys_descr);
        EXPECT_TRUE(late.has_value()) << late.error().text();
        if (late) {
            EXPECT_EQ(late->varbinds.at(0).value, snmp::Value(snmp::Integer{2}));
        }
        auto unanswered = co_await c.get(sys_descr);
        EXPECT_FALSE(unanswered.has_value());
        if (!unanswered) {
            EXPECT_EQ(unanswered.error().text(),
                      fmt::format("timeout after 1s waiting for a response to GetRequest from 127.0.0.1:{} (0 retries)",
                                  agent.port()));
        }
    });
    // The flag still false shows the run ended by itself, not by the guard.
    EXPECT_FALSE(*stuck);
    EXPECT_EQ(agent.requests.size(), 3u);
}

TEST_F(SnmpClient, KeptAcrossRunsOfTheRuntime) {
    // Between the runs the client's time limit runs out with no request
    // waiting; the next requests are still limited, and a client dropped
    // with its time limit set leaves nothing behind for the next run.
    agent.on_request = [](FakeAgent& a, const Request& r) {
        // Every request but the third is answered, so the second run's middle get must time out.
        if (a.requests.size() != 3) a.respond(r, pdu_of(r).request_id, {{sys_descr, snmp::Integer{1}}});
    };
    std::optional<snmp::Client> kept;
    auto stuck = stop_after(rt, 10s);
    auto first = rt.run([&]() -> asio::awaitable<void> {
        // The agent is served on the same context that runs the client, inside this first run.
        asio::co_spawn(rt.context(), agent.serve(), asio::detached);
        auto b = builder_for(agent.port());
        b.request_timeout(100ms);
        auto client = co_await b.build();
        if (!client) co_return;
        // The client is moved out of the coroutine frame so it outlives the first run.
        kept.emplace(std::move(*client));
        auto r = co_await kept->get(sys_descr);
        EXPECT_TRUE(r.has_value());
    }());
    ASSERT_TRUE(first.has_value());
    ASSERT_FALSE(*stuck);
    ASSERT_TRUE(kept.has_value());
    auto second = rt.run([&]() -> asio::awaitable<void> {
        // 300ms is longer than the 100ms limit, so any timer left from the first request has
        // expired with nothing waiting.
        co_await pause(300ms);
        auto answered = co_await kept->get(sys_descr);
        EXPECT_TRUE(answered.has_value());
        auto unanswered = co_await kept->get(sys_descr);
        EXPECT_FALSE(unanswered.has_value());
        if (!unanswered) {
            EXPECT_TRUE(unanswered.error().is(snmp::ErrorKind::Timeout));
        }
        // After a timeout the same client still completes the next request.
        auto again = co_await kept->get(sys_descr);
        EXPECT_TRUE(again.has_value());
    }());
    ASSERT_TRUE(second.has_value());
    ASSERT_FALSE(*stuck);
    // Dropping the client between runs; the third run's 150ms pause outlasts the 100ms limit, so a
    // timer it left behind would fire there.
    kept.reset();
    auto third = rt.run([&]() -> asio::awaitable<void> { co_await pause(150ms); }());
    EXPECT_TRUE(third.has_value());
    EXPECT_FALSE(*stuck);
    // One request in the first run and three in the second.
    EXPECT_EQ(agent.requests.size(), 4u);
}

TEST(SnmpClientBuild, TargetsAndResolution) {
    auto rt = snmp::Runtime::create().value();
    auto build = [&](std::string host) {
        snmp::ClientBuilder b;
        b.target(std::move(host), 10161).construction_timeout(1500ms);
        // The outer value() unwraps the run's own result; the build result stays an expected that
        // each case checks.
        return rt.run(b.build()).value();
    };
    auto v4 = build("127.0.0.1");
    ASSERT_TRUE(v4.has_value());
    EXPECT_EQ(v4->peer_text(), "127.0.0.1:10161");
    // A builder given only a target gets v2c with ten OIDs per request and 25 repetitions.
    EXPECT_EQ(v4->version(), snmp::Version::V2c);
    EXPECT_EQ(v4->max_oids_per_request(), 10u);
    EXPECT_EQ(v4->max_repetitions(), 25u);

    auto v6 = build("[::1]");
    // IPv6 loopback may be unavailable, so only a client that was built is checked.
    if (v6) {
        EXPECT_EQ(v6->peer_text(), "[::1]:10161");
    }

    auto missing = build("nosuch.invalid");
    ASSERT_FALSE(missing.has_value());
    const std::string& t = missing.error().text();
    // The name is expected not to resolve: either the resolver fails or the 1.5s limit ends the
    // lookup first.
    EXPECT_TRUE(t.starts_with("could not resolve address 'nosuch.invalid:10161'") ||
                t == "construction timed out during address resolution after 1.5s for nosuch.invalid:10161")
        << t;

    snmp::ClientBuilder none;
    auto no_target = rt.run(none.build()).value();
    ASSERT_FALSE(no_target.has_value());
    // Building with no target at all is a configuration error.
    EXPECT_EQ(no_target.error().kind(), snmp::ErrorKind::Configuration);
}

TEST(SnmpClientBuild, LookupAbandonedAtTheTimeLimit) {
    // With no time at all the lookup is usually left to finish on its own
    // thread; the runtime's end then waits for it.
    for (int i = 0; i < 5; ++i) {
        auto rt = snmp::Runtime::create().value();
        snmp::ClientBuilder b;
        // A zero limit; the lookup may still win the race, which is why a built client is
        // accepted.
        b.target("localhost", 10161).construction_timeout(0ms);
        // Each pass makes a new runtime and drops it at the end of the loop body, so each drop
        // must wait for an abandoned lookup.
        auto r = rt.run(b.build()).value();
        if (!r) {
            EXPECT_EQ(r.error().text(),
                      "construction timed out during address resolution after 0s for localhost:10161");
            EXPECT_EQ(r.error().kind(), snmp::ErrorKind::Construction);
        }
    }
}

TEST(SnmpClientBuild, DefaultsOfTheBuilder) {
    snmp::ClientBuilder b;
    const auto& s = b.settings();
    EXPECT_EQ(s.request_timeout, 5s);
    EXPECT_EQ(s.retries, 3u);
    EXPECT_EQ(s.retry_pause, 1s);
    EXPECT_EQ(s.max_oids_per_request, 10u);
    EXPECT_EQ(s.max_repetitions, 25u);
    EXPECT_EQ(s.send_timeout, 5s);
    EXPECT_FALSE(s.strict_response_checking);
    // No construction limit is set unless one is asked for.
    EXPECT_FALSE(s.construction_timeout.has_value());
    // The security setting is a variant; a default builder holds community security at v2c.
    const auto& c = std::get<snmp::CommunitySecurity>(s.security);
    EXPECT_EQ(c.version, snmp::Version::V2c);
}

TEST(SnmpError, TextsAndWrapping) {
    EXPECT_EQ(snmp::status_name(0), "noError");
    EXPECT_EQ(snmp::status_name(2), "noSuchName");
    EXPECT_EQ(snmp::status_name(18), "inconsistentName");
    // Codes past the known range, and negative ones, print as unknown(n).
    EXPECT_EQ(snmp::status_name(19), "unknown(19)");
    EXPECT_EQ(snmp::status_name(-1), "unknown(-1)");
    EXPECT_EQ(snmp::format_duration(5000ms), "5s");
    EXPECT_EQ(snmp::format_duration(1500ms), "1.5s");
    // Whole seconds print as "5s", fractions of a second as "1.5s", and durations under a second
    // in ms.
    EXPECT_EQ(snmp::format_duration(250ms), "250ms");

    auto inner = snmp::Error::error_status("10.0.0.1:161", 2, 1, snmp::Oid{1, 3});
    auto outer = snmp::Error::wrap(snmp::Error::wrap(inner, "a"), "b");
    EXPECT_EQ(outer.kind(), snmp::ErrorKind::Wrapped);
    // Wrapping keeps the inner text, while context() gives the outermost label.
    EXPECT_EQ(outer.text(), "SNMP error from 10.0.0.1:161: noSuchName at index 1");
    EXPECT_EQ(outer.context(), "b");
    // innermost() returns one shared object, the same reference whichever layer it is reached
    // from.
    EXPECT_EQ(&outer.innermost(), &outer.cause()->innermost());
    EXPECT_EQ(outer.innermost_status(), snmp::status_no_such_name);
    // Errors without an SNMP status give nullopt.
    EXPECT_EQ(snmp::Error::configuration("x").innermost_status(), std::nullopt);
}

TEST(SnmpRuntime, RunsAnOperationToCompletion) {
    auto rt = snmp::Runtime::create();
    ASSERT_TRUE(rt.has_value());
    // run returns the operation's value, or an error string when it fails.
    auto value = rt->run([]() -> asio::awaitable<int> { co_return 42; }());
    EXPECT_EQ(value, 42);
    auto failed = rt->run([]() -> asio::awaitable<int> {
        throw std::runtime_error("boom");
        // The co_return, though never reached, is what makes the lambda a coroutine.
        co_return 0;
    }());
    ASSERT_FALSE(failed.has_value());
    // An exception thrown in the operation is caught and becomes the error text behind a fixed
    // prefix.
    EXPECT_EQ(failed.error(), "the operation failed: boom");
    // The runtime can run again after an operation ended.
    EXPECT_EQ(rt->run([]() -> asio::awaitable<int> { co_return 7; }()), 7);
}

}  // namespace
