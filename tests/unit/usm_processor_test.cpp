// The SNMPv3 processor against hand-made datagrams of a scripted agent.
#include "snmp/detail/usm_processor.hpp"

#include <deque>
#include <functional>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "snmp/detail/usm.hpp"
#include "snmp/engine.hpp"
#include "snmp/processor.hpp"

namespace {

using namespace std::chrono_literals;
using snmp::Bytes;
namespace usm = snmp::usm;

// The one variable that every request and every agent response in these tests carries.
const snmp::Oid sys_name{1, 3, 6, 1, 2, 1, 1, 5, 0};
// The engine ID the scripted agent answers with; cache records and outgoing security parameters
// are compared with it.
const Bytes agent_engine{0x80, 0x00, 0x1f, 0x88, 0x04, 'a', 'g', 'e', 'n', 't'};
const Bytes user{'b', 'o', 'b'};
// Requests sent after discovery must carry these boots and a time no earlier than agent_time.
constexpr std::uint32_t agent_boots = 7;
constexpr std::uint32_t agent_time = 5000;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Called on both sides, so the processor and the agent derive identical keys once both localize to
// the same engine ID.
snmp::UsmCredentials auth_priv() {
    return snmp::AuthPrivCredentials{snmp::AuthAlgorithm::Sha256, snmp::SecretBuffer(std::string_view("auth-password")),
                                     snmp::PrivAlgorithm::Aes128,
                                     snmp::SecretBuffer(std::string_view("priv-password"))};
}

// Datagrams the processor sends go to `on_send`, whose replies come back from receive.
struct FakeTransport final : snmp::Transport {
    asio::ip::udp::endpoint address{asio::ip::make_address("127.0.0.1"), 161};
    std::string text = "127.0.0.1:161";
    // Every datagram the processor sent, in order, so tests can count probes and decode them.
    std::vector<Bytes> sent;
    std::deque<Bytes> replies;
    // The script for the agent: given each sent datagram, it returns the replies to queue.
    std::function<std::vector<Bytes>(const Bytes&)> on_send;
    std::int32_t ids = 100;

    const asio::ip::udp::endpoint& peer() const override { return address; }
    const std::string& peer_text() const override { return text; }
    std::chrono::milliseconds request_timeout() const override { return 200ms; }
    // Records the datagram first and then lets the script queue replies, so they are ready when
    // the processor next calls receive.
    asio::awaitable<std::expected<void, snmp::Error>> send(std::span<const std::uint8_t> datagram) override {
        sent.emplace_back(datagram.begin(), datagram.end());
        if (on_send)
            for (auto& r : on_send(sent.back())) replies.push_back(std::move(r));
        co_return std::expected<void, snmp::Error>{};
    }
    asio::awaitable<std::expected<std::optional<Bytes>, snmp::Error>> receive(
        std::chrono::steady_clock::time_point) override {
        // Returns an empty optional at once when no reply is queued and ignores the deadline, so a
        // scenario whose replies are used up ends instead of waiting.
        if (replies.empty()) co_return std::optional<Bytes>{};
        Bytes next = std::move(replies.front());
        replies.pop_front();
        co_return std::optional<Bytes>(std::move(next));
    }
    // Post-increment, so request IDs go 100, 101, ...
    std::int32_t next_request_id() override { return ids++; }
};

// The agent's side: its keys for the user and the messages it would send.
struct Agent {
    // Localized once to agent_engine. value() and the dereference assume that localization
    // succeeds for these credentials.
    usm::LocalizedKeys keys = std::move(*usm::localize_user(auth_priv(), agent_engine).value());
    snmp::AesSaltState aes{42};

    // A null `with` gives an unauthenticated message with an empty user name. The boots, time and
    // engine parameters let tests forge stale or foreign messages.
    Bytes message(std::int32_t msg_id, snmp::Pdu pdu, const usm::LocalizedKeys* with, std::uint32_t boots = agent_boots,
                  std::uint32_t time = agent_time, Bytes engine = agent_engine) {
        usm::OutgoingMessage m;
        m.msg_id = msg_id;
        m.reportable = false;
        m.engine_id = engine;
        m.boots = boots;
        m.time = time;
        m.user_name = with ? user : Bytes{};
        m.scoped.context_engine_id = engine;
        m.scoped.pdu = std::move(pdu);
        // seal_message failing makes value() throw, which fails the test that asked for the
        // message.
        return usm::seal_message(m, with, nullptr, &aes).value();
    }

    // One varbind, the OID with a Counter32 of 1; only the OID decides which report the processor
    // sees.
    Bytes report(std::int32_t msg_id, const snmp::Oid& oid, const usm::LocalizedKeys* with,
                 std::uint32_t boots = agent_boots, std::uint32_t time = agent_time) {
        snmp::Pdu pdu{snmp::PduType::Report, 0, 0, 0, {}};
        pdu.varbinds.push_back({oid, snmp::Counter32{1}});
        return message(msg_id, std::move(pdu), with, boots, time);
    }

    // Echoes request_id so the processor can match the response to its request.
    Bytes response(std::int32_t msg_id, std::int32_t request_id, const usm::LocalizedKeys* with) {
        snmp::Pdu pdu{snmp::PduType::Response, request_id, 0, 0, {}};
        pdu.varbinds.push_back({sys_name, snmp::OctetString{text("agent")}});
        return message(msg_id, std::move(pdu), with);
    }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<snmp::EngineCache> cache = std::make_shared<snmp::EngineCache>();
    FakeTransport transport;
    Agent agent;

    // Builds a processor for user "bob" with context name "ctx". The second context slot (the DES
    // salt state in DesSaltCarriesTheAuthoritativeBoots) stays null, and a local engine is given
    // only for traps.
    std::unique_ptr<snmp::MessageProcessor> processor(snmp::UsmCredentials credentials = auth_priv(),
                                                      std::shared_ptr<snmp::LocalEngine> local = nullptr) {
        snmp::UsmSecurity s{user, std::move(credentials), text("ctx")};
        snmp::ProcessorContext context{cache, nullptr, std::move(local), transport.address, transport.text};
        auto made = snmp::make_usm_processor(std::move(s), std::move(context));
        EXPECT_TRUE(made) << made.error().text();
        return std::move(*made);
    }

    // Runs prepare to completion on its own io_context. The handler ignores the exception_ptr and
    // stores the result, and run() returns only after the coroutine ends.
    std::expected<void, snmp::Error> prepare(snmp::MessageProcessor& p, snmp::PduType type = snmp::PduType::Get) {
        asio::io_context io;
        std::optional<std::expected<void, snmp::Error>> result;
        asio::co_spawn(io, p.prepare(transport, type),
                       [&](std::exception_ptr, std::expected<void, snmp::Error> r) { result.emplace(std::move(r)); });
        io.run();
        return std::move(*result);
    }

    // Records agent_engine as if just discovered. Without with_time the processor knows the engine
    // but not its clock, so requests carry boots 0 and time 0.
    void known_engine(bool with_time = false) {
        ASSERT_TRUE(cache->record(transport.address, agent_engine, snmp::max_udp_payload, snmp::EngineClock::now()));
        if (with_time) cache->learn_time(transport.address, agent_boots, agent_time, snmp::EngineClock::now());
    }

    // The returned Outgoing's message_id is what accept later matches replies against.
    static snmp::Outgoing encode_get(snmp::MessageProcessor& p, std::int32_t request_id = 1) {
        snmp::Pdu pdu{snmp::PduType::Get, request_id, 0, 0, {}};
        pdu.varbinds.push_back({sys_name, snmp::Null{}});
        auto out = p.encode(snmp::AnyPdu{pdu});
        EXPECT_TRUE(out) << out.error().text();
        return std::move(*out);
    }

    // Opens a datagram with the agent's keys, to inspect what the processor sent as the agent
    // would see it.
    usm::IncomingMessage opened(const Bytes& datagram) {
        auto in = usm::open_message(datagram, &agent.keys);
        EXPECT_TRUE(in) << in.error();
        return std::move(*in);
    }
};

using UsmProcessor = Fixture;

TEST_F(UsmProcessor, DiscoveryLearnsEngineBootsAndTime) {
    auto p = processor();
    // The agent answers each probe with an unauthenticated unknown-engine report that echoes the
    // probe's msgID.
    transport.on_send = [&](const Bytes& d) {
        auto in = usm::open_message(d, nullptr);
        return std::vector<Bytes>{agent.report(in->header.msg_id, usm::usm_stats_unknown_engine_ids, nullptr)};
    };
    ASSERT_TRUE(prepare(*p));
    ASSERT_EQ(transport.sent.size(), 1u);
    auto probe = usm::open_message(transport.sent[0], nullptr);
    ASSERT_TRUE(probe) << probe.error();
    // The probe asks only for a report: no authentication or privacy, since no keys can be
    // localized before the engine ID is known.
    EXPECT_EQ(probe->header.flags, usm::flag_reportable);
    EXPECT_TRUE(probe->security.engine_id.empty());
    EXPECT_TRUE(probe->security.user_name.empty());
    EXPECT_TRUE(probe->scoped.context_engine_id.empty());

    // prepare stored both the engine ID and the boots from the report in the shared cache.
    const auto* record = cache->find(transport.address);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->engine_id, agent_engine);
    ASSERT_TRUE(record->time);
    EXPECT_EQ(record->time->boots, agent_boots);

    // A known engine is not discovered again; requests carry it as both engines.
    ASSERT_TRUE(prepare(*p));
    EXPECT_EQ(transport.sent.size(), 1u);
    auto get = opened(encode_get(*p).datagram);
    EXPECT_EQ(get.header.flags, usm::flag_auth | usm::flag_priv | usm::flag_reportable);
    EXPECT_EQ(get.security.engine_id, agent_engine);
    EXPECT_EQ(get.security.boots, agent_boots);
    // The clock may have moved up to a second since the cache learned agent_time.
    EXPECT_GE(get.security.time, agent_time);
    EXPECT_LE(get.security.time, agent_time + 1);
    EXPECT_EQ(get.scoped.context_engine_id, agent_engine);
    EXPECT_EQ(get.scoped.context_name, text("ctx"));
}

TEST_F(UsmProcessor, DiscoveryWithoutAMatchingReportTimesOut) {
    auto p = processor();
    transport.on_send = [&](const Bytes& d) {
        auto in = usm::open_message(d, nullptr);
        snmp::Pdu response{snmp::PduType::Response, 0, 0, 0, {}};
        // None of these answers the probe: a report with msgID + 1, a non-report with the right
        // msgID, and a malformed empty sequence. After they are consumed the queue is empty.
        return std::vector<Bytes>{agent.report(in->header.msg_id + 1, usm::usm_stats_unknown_engine_ids, nullptr),
                                  agent.message(in->header.msg_id, response, nullptr), Bytes{0x30, 0x00}};
    };
    auto done = prepare(*p);
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().is(snmp::ErrorKind::Timeout)) << done.error().text();
    EXPECT_FALSE(done.error().request_sent());  // only the discovery probe went out
    // Nothing is recorded from replies that did not match.
    EXPECT_EQ(cache->find(transport.address), nullptr);
}

TEST_F(UsmProcessor, NotInTimeWindowReportLearnsTimeAndSendsAgainOnce) {
    known_engine();
    auto p = processor();
    auto first = encode_get(*p, 5);
    auto in = opened(first.datagram);
    // The engine is known but its clock is not, so the first request carries boots 0 and time 0.
    EXPECT_EQ(in.security.boots, 0u);
    EXPECT_EQ(in.security.time, 0u);

    // An authenticated not-in-time-window report for the first message.
    Bytes report = agent.report(first.message_id, usm::usm_stats_not_in_time_windows, &agent.keys);
    auto verdict = p->accept(report, first);
    ASSERT_TRUE(std::holds_alternative<snmp::SendAgain>(verdict));

    auto second = encode_get(*p, 5);
    // The resend gets a fresh message ID, so replies to the first message can no longer be taken
    // as answers.
    EXPECT_NE(second.message_id, first.message_id);
    auto in2 = opened(second.datagram);
    EXPECT_EQ(in2.security.boots, agent_boots);
    EXPECT_GE(in2.security.time, agent_time);
    // The old message's answers no longer count.
    EXPECT_TRUE(
        std::holds_alternative<snmp::Dropped>(p->accept(agent.response(first.message_id, 5, &agent.keys), second)));

    // Once only: a second report for the same request is an error.
    Bytes again = agent.report(second.message_id, usm::usm_stats_not_in_time_windows, &agent.keys);
    auto verdict2 = p->accept(again, second);
    ASSERT_TRUE(std::holds_alternative<snmp::Error>(verdict2));
    EXPECT_EQ(std::get<snmp::Error>(verdict2).text(),
              "SNMPv3 report from 127.0.0.1:161: message outside the time window");

    // Request ID 5 survives the resend, and the answer to the second message is accepted.
    auto answer = p->accept(agent.response(second.message_id, 5, &agent.keys), second);
    ASSERT_TRUE(std::holds_alternative<snmp::Accepted>(answer));
    EXPECT_EQ(std::get<snmp::Accepted>(answer).pdu.request_id, 5);
}

TEST_F(UsmProcessor, UnauthenticatedNotInTimeWindowReportIsNoReasonToSendAgain) {
    known_engine();
    auto p = processor();
    auto out = encode_get(*p);
    // Without authentication the report could have come from anywhere, so the verdict is an error
    // and not SendAgain.
    auto verdict = p->accept(agent.report(out.message_id, usm::usm_stats_not_in_time_windows, nullptr), out);
    EXPECT_TRUE(std::holds_alternative<snmp::Error>(verdict));
}

TEST_F(UsmProcessor, AnotherEngineReplacesOnlyAnExpiredRecord) {
    const Bytes old_engine{0x80, 0, 0, 0, 9};
    // A record 200 s old with another engine ID and a maximum message size of 1500; that age is
    // old enough to be replaced here.
    ASSERT_TRUE(cache->record(transport.address, old_engine, 1500, snmp::EngineClock::now() - 200s));
    auto p = processor();
    auto out = encode_get(*p, 6);
    auto verdict = p->accept(agent.report(out.message_id, usm::usm_stats_unknown_engine_ids, nullptr), out);
    ASSERT_TRUE(std::holds_alternative<snmp::SendAgain>(verdict));
    EXPECT_EQ(cache->find(transport.address)->engine_id, agent_engine);
    auto again = opened(encode_get(*p, 6).datagram);
    EXPECT_EQ(again.security.engine_id, agent_engine);
    // The resend uses the engine and boots learned from the report.
    EXPECT_EQ(again.security.boots, agent_boots);

    // A record made just now (a given engine ID) stands.
    cache->forget(transport.address);
    // The same other engine, now recorded at the current time.
    ASSERT_TRUE(cache->record(transport.address, old_engine, 1500, snmp::EngineClock::now()));
    auto p2 = processor();
    auto out2 = encode_get(*p2, 7);
    // An unknown-engine report does not override this fresh record: the result is an error, the
    // record is unchanged, and the text gives both IDs and the record's age.
    auto refused = p2->accept(agent.report(out2.message_id, usm::usm_stats_unknown_engine_ids, nullptr), out2);
    ASSERT_TRUE(std::holds_alternative<snmp::Error>(refused));
    EXPECT_EQ(std::get<snmp::Error>(refused).text(),
              "SNMPv3 report from 127.0.0.1:161: unknown engine ID; the agent's engine ID is 80001f88046167656e74 "
              "(another engine ID (8000000009) was recorded for this address 0 s ago)");
    EXPECT_EQ(cache->find(transport.address)->engine_id, old_engine);
}

TEST_F(UsmProcessor, ReportsBecomeErrorsWithTheirTexts) {
    // The clock is known, so none of these reports is about time.
    known_engine(true);
    struct Row {
        snmp::Oid oid;
        const char* text;
    };
    // The context-name OID is given literally. An OID outside the listed set produces the generic
    // text with the OID in dotted form.
    const Row rows[] = {
        {usm::usm_stats_unsupported_sec_levels, "unsupported security level for this user"},
        {usm::usm_stats_unknown_user_names, "unknown user name"},
        {usm::usm_stats_unknown_engine_ids, "unknown engine ID"},
        {usm::usm_stats_wrong_digests, "wrong digest (check the authentication protocol and password)"},
        {usm::usm_stats_decryption_errors, "decryption error (check the privacy protocol and password)"},
        {{1, 3, 6, 1, 6, 3, 12, 1, 5, 0}, "unknown context name"},
        {{1, 3, 6, 1, 4, 1, 99, 1}, "unexpected report .1.3.6.1.4.1.99.1"},
    };
    auto p = processor();
    for (const auto& row : rows) {
        auto out = encode_get(*p);
        // Every report here is unauthenticated, and each must still become an error of kind
        // Security with the fixed prefix.
        auto verdict = p->accept(agent.report(out.message_id, row.oid, nullptr), out);
        ASSERT_TRUE(std::holds_alternative<snmp::Error>(verdict)) << row.text;
        const auto& e = std::get<snmp::Error>(verdict);
        EXPECT_EQ(e.kind(), snmp::ErrorKind::Security);
        EXPECT_EQ(e.text(), std::string("SNMPv3 report from 127.0.0.1:161: ") + row.text);
    }
}

TEST_F(UsmProcessor, IncomingMessagesThatFailTheChecksAreDropped) {
    known_engine(true);
    auto p = processor();
    auto out = encode_get(*p, 9);
    // Keys from another auth password, so the digest on the response cannot match.
    auto wrong_keys =
        std::move(*usm::localize_user(snmp::AuthPrivCredentials{snmp::AuthAlgorithm::Sha256,
                                                                snmp::SecretBuffer(std::string_view("other-password")),
                                                                snmp::PrivAlgorithm::Aes128,
                                                                snmp::SecretBuffer(std::string_view("priv-password"))},
                                      agent_engine)
                       .value());
    // Auth-only keys: a response sealed with them lacks the privacy the request asked for.
    auto no_priv =
        std::move(*usm::localize_user(snmp::AuthCredentials{snmp::AuthAlgorithm::Sha256,
                                                            snmp::SecretBuffer(std::string_view("auth-password"))},
                                      agent_engine)
                       .value());
    struct Row {
        const char* what;
        Bytes datagram;
    };
    snmp::Pdu response{snmp::PduType::Response, 9, 0, 0, {}};
    const Bytes other_engine{0x80, 0, 0, 0, 2};
    // Each row fails exactly one check and must be dropped silently rather than reported as an
    // error.
    const Row rows[] = {
        {"wrong digest", agent.response(out.message_id, 9, &wrong_keys)},
        {"another msgID", agent.response(out.message_id + 1, 9, &agent.keys)},
        {"lower security level: no privacy", agent.response(out.message_id, 9, &no_priv)},
        {"lower security level: none", agent.response(out.message_id, 9, nullptr)},
        {"another engine", agent.message(out.message_id, response, &agent.keys, agent_boots, agent_time, other_engine)},
        {"outside the time window", agent.message(out.message_id, response, &agent.keys, agent_boots - 1, agent_time)},
        {"not SNMPv3", Bytes{0x30, 0x03, 0x02, 0x01, 0x01}},
        {"garbage", Bytes{0x01, 0x02}},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(std::holds_alternative<snmp::Dropped>(p->accept(row.datagram, out))) << row.what;
    // After all the drops, the correct response is still accepted, so dropping leaves the request
    // open.
    EXPECT_TRUE(std::holds_alternative<snmp::Accepted>(p->accept(agent.response(out.message_id, 9, &agent.keys), out)));
}

TEST_F(UsmProcessor, TrapComesFromTheLocalEngineWithoutDiscovery) {
    const Bytes local_id{0x80, 0x00, 0xd8, 0xf8, 0x04, 'h'};
    // Local engine with boots 1234, started 3 s ago.
    auto local = std::make_shared<snmp::LocalEngine>(snmp::LocalEngine{local_id, 1234, snmp::EngineClock::now() - 3s});
    auto p = processor(auth_priv(), local);
    // No datagram is sent for a trap: the local engine is the authoritative one, so there is
    // nothing to discover.
    ASSERT_TRUE(prepare(*p, snmp::PduType::TrapV2));
    EXPECT_TRUE(transport.sent.empty());
    snmp::Pdu trap{snmp::PduType::TrapV2, 3, 0, 0, {}};
    auto out = p->encode(snmp::AnyPdu{trap});
    ASSERT_TRUE(out) << out.error().text();
    // The receiver localizes to local_id, because trap keys are bound to the sender's engine.
    auto keys = std::move(*usm::localize_user(auth_priv(), local_id).value());
    auto in = usm::open_message(out->datagram, &keys);
    ASSERT_TRUE(in) << in.error();
    EXPECT_EQ(in->header.flags, usm::flag_auth | usm::flag_priv);  // not reportable
    EXPECT_EQ(in->security.engine_id, local_id);
    EXPECT_EQ(in->security.boots, 1234u);
    // The time counts seconds since the local engine started, so it is at least 3.
    EXPECT_GE(in->security.time, 3u);
    EXPECT_EQ(in->scoped.context_engine_id, local_id);
}

TEST_F(UsmProcessor, NoAuthUserSendsPlainMessagesAndRefusesAuthenticatedAnswers) {
    known_engine();
    // Empty credentials: the user authenticates nothing.
    auto p = processor(std::monostate{});
    auto out = encode_get(*p, 4);
    auto in = usm::open_message(out.datagram, nullptr);
    ASSERT_TRUE(in);
    // Only the reportable flag is set, but the user name is still sent.
    EXPECT_EQ(in->header.flags, usm::flag_reportable);
    EXPECT_EQ(in->security.user_name, user);
    // An authenticated answer is dropped because it does not match the request's security level.
    EXPECT_TRUE(std::holds_alternative<snmp::Dropped>(p->accept(agent.response(out.message_id, 4, &agent.keys), out)));
    snmp::Pdu response{snmp::PduType::Response, 4, 0, 0, {}};
    // Sealed with no keys, so the user name is left empty.
    auto plain = agent.message(out.message_id, response, nullptr);
    // The agent's answer names the user; build it by hand with the user name.
    usm::OutgoingMessage m;
    m.msg_id = out.message_id;
    m.reportable = false;
    m.engine_id = agent_engine;
    m.user_name = user;
    m.scoped.context_engine_id = agent_engine;
    m.scoped.pdu = response;
    // Sealed with no keys and no salt states, since nothing is encrypted.
    auto answer = usm::seal_message(m, nullptr, nullptr, nullptr);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(std::holds_alternative<snmp::Accepted>(p->accept(*answer, out)));
    EXPECT_TRUE(std::holds_alternative<snmp::Dropped>(p->accept(plain, out)));  // no user name
}

// The DES salt begins with the boots of the authoritative engine: the agent's
// for requests, our own for traps.
TEST_F(UsmProcessor, DesSaltCarriesTheAuthoritativeBoots) {
    auto des = [] {
        return snmp::AuthPrivCredentials{
            snmp::AuthAlgorithm::Md5, snmp::SecretBuffer(std::string_view("auth-password")), snmp::PrivAlgorithm::Des,
            snmp::SecretBuffer(std::string_view("priv-password"))};
    };
    // Decodes without keys and reads the first four salt octets big-endian, so 00 00 00 07 gives
    // 7.
    auto boots_of = [](const Bytes& datagram) {
        auto m = usm::decode_v3_message(datagram);
        EXPECT_TRUE(m);
        const Bytes& salt = m->message.security.priv_params;
        EXPECT_EQ(salt.size(), 8u);
        return std::uint32_t{salt[0]} << 24 | std::uint32_t{salt[1]} << 16 | std::uint32_t{salt[2]} << 8 | salt[3];
    };
    known_engine(true);
    // Counter starting at 100, shared with the processor so the test can see what it used.
    auto shared = std::make_shared<snmp::DesSaltState>(100);
    {
        snmp::ProcessorContext context{cache, shared, nullptr, transport.address, transport.text};
        auto p = snmp::make_usm_processor(snmp::UsmSecurity{user, des(), {}}, std::move(context));
        ASSERT_TRUE(p);
        EXPECT_EQ(boots_of(encode_get(**p).datagram), agent_boots);
        EXPECT_EQ(shared->next(), 101u);  // the request took the shared counter's first value
    }
    // Uses agent_engine as the local ID but with boots 4321, while the cache holds boots 7 for the
    // agent, so the trap salt shows which boots were taken.
    auto local = std::make_shared<snmp::LocalEngine>(snmp::LocalEngine{agent_engine, 4321, snmp::EngineClock::now()});
    // Returns an expected; the salt state it holds fills the processor context.
    auto local_salts = snmp::local_des_salt_state(4321);
    ASSERT_TRUE(local_salts);
    snmp::ProcessorContext context{cache, *local_salts, local, transport.address, transport.text};
    auto p = snmp::make_usm_processor(snmp::UsmSecurity{user, des(), {}}, std::move(context));
    ASSERT_TRUE(p);
    snmp::Pdu trap{snmp::PduType::TrapV2, 3, 0, 0, {}};
    auto out = (*p)->encode(snmp::AnyPdu{trap});
    ASSERT_TRUE(out);
    // 4321 and not the cached 7: for a trap the local engine is authoritative.
    EXPECT_EQ(boots_of(out->datagram), 4321u);
}

TEST(UsmProcessorSettings, SecurityNameOfMoreThan32OctetsIsRefused) {
    // 33 octets, one above the limit, with empty credentials and context name.
    snmp::UsmSecurity s{Bytes(33, 'u'), std::monostate{}, {}};
    auto made = snmp::make_usm_processor(std::move(s), snmp::ProcessorContext{});
    ASSERT_FALSE(made);
    // The text states the allowed range and the count that was received.
    EXPECT_EQ(made.error().text(), "configuration error: USM username must contain 1 through 32 octets (got 33)");
}

}  // namespace
