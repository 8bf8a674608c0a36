/*
 * Implements a UDP SNMP client. build_client resolves the target, binds an ephemeral UDP socket,
 * creates the message processor for the chosen security settings and starts request ids at a
 * random value. The public operations build a PDU and pass it either to Impl::exchange, which
 * encodes, sends, retries and waits for a matching Response, or to send_only for traps. While one
 * of these is in progress the busy flag refuses a second. Every wait for an answer shares one
 * steady timer, which cancels the socket's wait once the current deadline has passed.
 */
#include "snmp/client.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "snmp/engine.hpp"
#include "snmp/oid.hpp"
#include "snmp/resolve.hpp"
#include "sys/sys.hpp"

namespace snmp {

namespace {

using namespace asio::experimental::awaitable_operators;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

// Awaited operations yield an (error_code, ...) tuple instead of throwing, so each caller checks
// ec itself.
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// Largest UDP payload over IPv4.
constexpr std::size_t max_datagram = 65507;
// One octet more, so that a datagram that does not fit is seen as too long.
constexpr std::size_t receive_size = max_datagram + 1;

// Falls back to the clock's tick count when sys::random_u32 gives no value. The result lies in
// 1..0x40000000, so about a billion ids are left before next_request_id wraps at INT32_MAX.
std::int32_t random_start() {
    auto random = sys::random_u32();
    std::uint32_t r = random ? *random : static_cast<std::uint32_t>(Clock::now().time_since_epoch().count());
    // Leave room to count up before the ids wrap.
    return static_cast<std::int32_t>(r % 0x40000000u) + 1;
}

// Joins the parts with "; "; an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += "; ";
        out += p;
    }
    return out;
}

}  // namespace

// g++ 12 destroys an aggregate temporary inside a co_await expression twice,
// so arguments of awaited calls are built as named locals first.
struct Client::Impl final : Transport {
    // self holds a pointer to this Impl. The timer handler keeps only a weak_ptr to it, so a
    // handler that runs after the Impl is destroyed finds it expired.
    Impl(asio::any_io_executor ex, ClientSettings s)
        : settings(std::move(s)), socket(ex), deadline_timer(ex), self(std::make_shared<Impl*>(this)) {}

    ClientSettings settings;
    udp::socket socket;
    udp::endpoint peer_endpoint;
    std::string peer_name;
    std::unique_ptr<MessageProcessor> processor;
    // Replaced by random_start() when build_client finishes.
    std::int32_t next_id = 1;
    // True while exchange or send_only runs, and cleared by their Release guard on every
    // co_return.
    bool busy = false;
    // Left uninitialised: zeroing 64 KB would touch every page of it in
    // each run, and only the octets the socket writes are read.
    std::unique_ptr<std::uint8_t[]> receive_buffer;
    // Called before every datagram, retries included; a returned text refuses the send as a
    // Configuration error.
    Client::BeforeSend before_send;
    // The time limit of waits for answers (see watch).
    asio::steady_timer deadline_timer;
    Clock::time_point timer_expiry = Clock::time_point::max();  // max: not set
    // Bumped by each arm(); a handler whose captured generation no longer matches is stale and
    // does nothing.
    std::uint64_t timer_generation = 0;
    std::optional<Clock::time_point> waiting_until;  // the deadline of the wait in progress
    // What the timer's handler holds: it may run after the client is gone.
    std::shared_ptr<Impl*> self;

    const udp::endpoint& peer() const override { return peer_endpoint; }
    const std::string& peer_text() const override { return peer_name; }
    std::chrono::milliseconds request_timeout() const override { return settings.request_timeout; }

    // Wraps from INT32_MAX back to 1, so ids stay positive and never reach 0.
    std::int32_t next_request_id() override {
        std::int32_t id = next_id;
        next_id = next_id == std::numeric_limits<std::int32_t>::max() ? 1 : next_id + 1;
        return id;
    }

    // The Transport entry point used by the processor; it always tries the immediate send, as a
    // request's answer is awaited next.
    asio::awaitable<std::expected<void, Error>> send(std::span<const std::uint8_t> datagram) override {
        co_return co_await send_datagram(datagram, true);
    }

    // `at_once`: for a request whose answer is awaited next, hand the
    // datagram over without a turn of the event loop when the socket takes it.
    asio::awaitable<std::expected<void, Error>> send_datagram(std::span<const std::uint8_t> datagram, bool at_once) {
        // The hook is consulted before any octet is sent.
        if (before_send) {
            if (auto refused = before_send())
                co_return std::unexpected(Error::of_kind(ErrorKind::Configuration, std::move(*refused)));
        }
        // A datagram socket nearly always takes the datagram at once: try
        // that first, and wait (with the send time limit) only when it would block.
        if (at_once) {
            asio::error_code ec;
            // Switches the socket to non-blocking mode only once. If the switch fails, ec is set
            // and the timed asynchronous send below is used instead.
            if (!socket.non_blocking()) socket.non_blocking(true, ec);
            if (!ec) {
                socket.send_to(asio::buffer(datagram.data(), datagram.size()), peer_endpoint, 0, ec);
                if (!ec) co_return std::expected<void, Error>{};
                // Any failure other than "would block" is final; a would-block falls through to
                // the asynchronous send.
                if (ec != asio::error::would_block && ec != asio::error::try_again)
                    co_return std::unexpected(Error::of_kind(
                        ErrorKind::Transport, fmt::format("sending to {} failed: {}", peer_name, ec.message())));
            }
        }
        asio::steady_timer timer(socket.get_executor());
        timer.expires_after(settings.send_timeout);
        // The send and the timer race with ||: whichever finishes first cancels the other, and
        // index 1 means the timer won.
        auto result =
            co_await (socket.async_send_to(asio::buffer(datagram.data(), datagram.size()), peer_endpoint, use_tuple) ||
                      timer.async_wait(use_tuple));
        if (result.index() == 1)
            co_return std::unexpected(Error::of_kind(
                ErrorKind::Transport,
                fmt::format("sending to {} timed out after {}", peer_name, format_duration(settings.send_timeout))));
        auto [ec, n] = std::get<0>(result);
        if (ec)
            co_return std::unexpected(
                Error::of_kind(ErrorKind::Transport, fmt::format("sending to {} failed: {}", peer_name, ec.message())));
        (void)n;
        co_return std::expected<void, Error>{};
    }

    // Returns an empty optional once the deadline passes, and a copy of the received octets
    // otherwise. The loop drops datagrams from other endpoints, oversized datagrams and ICMP
    // errors, and keeps waiting. The receive buffer is allocated on first use and reused
    // afterwards.
    asio::awaitable<std::expected<std::optional<Bytes>, Error>> receive(Clock::time_point deadline) override {
        if (!receive_buffer) receive_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(receive_size);
        for (;;) {
            // Checked on every pass, so a stream of dropped datagrams still ends at the deadline.
            if (Clock::now() >= deadline) co_return std::optional<Bytes>{};
            watch(deadline);
            udp::endpoint sender;
#if defined(ASIO_HAS_IOCP)
            // Windows completes an overlapped receive; a wait for readiness
            // there would start Asio's select thread.
            const auto received =
                co_await socket.async_receive_from(asio::buffer(receive_buffer.get(), receive_size), sender, use_tuple);
            // The wait is over, so a timer firing now has no wait to cancel.
            waiting_until.reset();
            asio::error_code ec = std::get<0>(received);
            const std::size_t n = std::get<1>(received);
            // The timer cancels the socket only after the deadline, so an abort seen then is a
            // timeout and not an error.
            if (ec == asio::error::operation_aborted && Clock::now() >= deadline) co_return std::optional<Bytes>{};
#else
            // Wait for readiness and then read: receiving at once would mostly
            // fail, since the answer to a request just sent is rarely there yet.
            const auto waited = co_await socket.async_wait(udp::socket::wait_read, use_tuple);
            // The wait is over, so a timer firing now has no wait to cancel.
            waiting_until.reset();
            asio::error_code ec = std::get<0>(waited);
            // The timer cancels the socket only after the deadline, so an abort seen then is a
            // timeout and not an error.
            if (ec == asio::error::operation_aborted && Clock::now() >= deadline) co_return std::optional<Bytes>{};
            std::size_t n = 0;
            if (!ec && !socket.non_blocking()) socket.non_blocking(true, ec);
            if (!ec) n = socket.receive_from(asio::buffer(receive_buffer.get(), receive_size), sender, 0, ec);
#endif
            // Readiness without a datagram: one with a bad checksum, dropped on reading.
            if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
            // An ICMP port-unreachable is no answer: keep waiting for one until the deadline.
            if (ec == asio::error::connection_refused || ec == asio::error::connection_reset) continue;
            // receive_size is one octet above the largest datagram, so this error means the
            // datagram could not be a valid answer.
            if (ec == asio::error::message_size) continue;
            if (ec)
                co_return std::unexpected(Error::of_kind(
                    ErrorKind::Transport, fmt::format("receiving from {} failed: {}", peer_name, ec.message())));
            // Only the exact address and port the request went to count; anything else is dropped
            // silently.
            if (sender != peer_endpoint) continue;
            co_return std::optional<Bytes>(Bytes(receive_buffer.get(), receive_buffer.get() + n));
        }
    }

    // One timer limits every wait for an answer. It is moved only when it
    // would fire after the wait's deadline; one that fires before it starts
    // again toward the deadline of the wait then in progress. Requests that
    // are answered in time therefore set no timer at all (each setting is a
    // system call): it fires once per request timeout of a long run.
    void watch(Clock::time_point deadline) {
        waiting_until = deadline;
        // Only an earlier deadline moves the timer. With the timer set for T+5s, a wait ending at
        // T+3s re-arms it for T+3s, while a wait ending at T+7s leaves it alone; when it fires at
        // T+5s, timer_fired re-arms it for T+7s.
        if (timer_expiry > deadline) arm(deadline);
    }

    // expires_at cancels any pending wait, which then completes with an error and returns early;
    // the generation check also catches a completion that was already queued.
    void arm(Clock::time_point at) {
        timer_expiry = at;
        const std::uint64_t generation = ++timer_generation;
        deadline_timer.expires_at(at);
        deadline_timer.async_wait([anchor = std::weak_ptr<Impl*>(self), generation](const asio::error_code& ec) {
            if (ec) return;  // moved, or the client is gone
            if (auto impl = anchor.lock(); impl && (*impl)->timer_generation == generation) (*impl)->timer_fired();
        });
    }

    // Setting the expiry back to max lets the next watch() arm the timer at once.
    void timer_fired() {
        timer_expiry = Clock::time_point::max();
        if (!waiting_until) return;  // started again by the next wait
        if (Clock::now() < *waiting_until) {
            arm(*waiting_until);
            return;
        }
        // Ends the wait for readiness; nothing else is outstanding on the socket then.
        asio::error_code ignored;
        // Cancelling makes the pending wait finish with operation_aborted, which receive() treats
        // as a timeout because the deadline has passed.
        socket.cancel(ignored);
    }

    // Configuration and Encoding errors pass through unchanged; every other kind gets "<PDU name>
    // to <peer>" as context.
    Error wrap(Error e, PduType type) const {
        if (e.kind() == ErrorKind::Configuration || e.kind() == ErrorKind::Encoding) return e;
        return Error::wrap(std::move(e), fmt::format("{} to {}", pdu_name(type), peer_name));
    }

    // One confirmed exchange: the answer's PDU, or why there is none.
    asio::awaitable<std::expected<Pdu, Error>> exchange(Pdu pdu) {
        // Only one exchange or send_only may run on a client at a time.
        if (busy) co_return std::unexpected(Error::configuration("another request is still outstanding"));
        busy = true;
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release{busy};

        if (auto ready = co_await processor->prepare(*this, pdu.type); !ready)
            co_return std::unexpected(wrap(std::move(ready.error()), pdu.type));
        // One id serves every attempt, so a late answer to an earlier send still matches.
        pdu.request_id = next_request_id();
        const PduType type = pdu.type;
        AnyPdu any = pdu;
        // retries counts extra sends: 0 gives a single attempt.
        const unsigned attempts = settings.retries + 1;
        for (unsigned attempt = 0; attempt < attempts; ++attempt) {
            if (attempt > 0) {
                asio::steady_timer pause(socket.get_executor());
                pause.expires_after(settings.retry_pause);
                co_await pause.async_wait(use_tuple);
            }
            // A processor may ask for a fresh message (SNMPv3 reports); that is no retry, but bounded.
            for (int fresh = 0; fresh < 4; ++fresh) {
                auto outgoing = processor->encode(any);
                if (!outgoing) co_return std::unexpected(std::move(outgoing.error()));
                if (auto sent = co_await send(outgoing->datagram); !sent)
                    co_return std::unexpected(wrap(std::move(sent.error()), type));
                // Each send, fresh or retried, gets the full request timeout again.
                auto deadline = Clock::now() + settings.request_timeout;
                bool again = false;
                for (;;) {
                    auto datagram = co_await receive(deadline);
                    if (!datagram) co_return std::unexpected(wrap(std::move(datagram.error()), type));
                    // An empty optional means the deadline passed: the fresh loop ends and the
                    // next attempt begins.
                    if (!*datagram) break;
                    Verdict verdict = processor->accept(**datagram, *outgoing);
                    if (std::holds_alternative<Dropped>(verdict)) continue;
                    if (std::holds_alternative<SendAgain>(verdict)) {
                        again = true;
                        break;
                    }
                    if (auto* e = std::get_if<Error>(&verdict)) co_return std::unexpected(wrap(std::move(*e), type));
                    auto& accepted = std::get<Accepted>(verdict);
                    // Answers to other ids, or PDUs that are not a Response, are ignored and the
                    // wait continues.
                    if (accepted.pdu.request_id != pdu.request_id || accepted.pdu.type != PduType::Response) continue;
                    if (settings.strict_response_checking && !accepted.defects.empty())
                        co_return std::unexpected(wrap(Error::shape_anomaly(peer_name, join(accepted.defects)), type));
                    if (accepted.pdu.error_status != 0) {
                        auto index = static_cast<std::uint32_t>(accepted.pdu.error_index);
                        std::optional<Oid> failing;
                        // error_index is 1-based. Index 2 of three bindings names pdu.varbinds[1];
                        // 0 or an out-of-range index names no OID.
                        if (index >= 1 && index <= pdu.varbinds.size()) failing = pdu.varbinds[index - 1].oid;
                        co_return std::unexpected(
                            wrap(Error::error_status(peer_name, accepted.pdu.error_status, index, std::move(failing)),
                                 type));
                    }
                    co_return std::move(accepted.pdu);
                }
                // Only SendAgain repeats the fresh loop. After the fourth fresh send the current
                // attempt ends even if the processor asks again.
                if (!again) break;
            }
        }
        // Reached only when every attempt ran out of time.
        co_return std::unexpected(
            wrap(Error::timeout(settings.request_timeout,
                                fmt::format("a response to {} from {}", pdu_name(type), peer_name), settings.retries),
                 type));
    }

    // An unconfirmed PDU: encoded and sent once.
    asio::awaitable<std::expected<void, Error>> send_only(AnyPdu any, PduType type) {
        // Only one exchange or send_only may run on a client at a time.
        if (busy) co_return std::unexpected(Error::configuration("another request is still outstanding"));
        busy = true;
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release{busy};
        if (auto ready = co_await processor->prepare(*this, type); !ready)
            co_return std::unexpected(wrap(std::move(ready.error()), type));
        // Only a Pdu carries a request id here; a TrapV1Pdu is encoded as given.
        if (auto* p = std::get_if<Pdu>(&any)) p->request_id = next_request_id();
        auto outgoing = processor->encode(any);
        if (!outgoing) co_return std::unexpected(std::move(outgoing.error()));
        // No answer is awaited, so the datagram goes through the asynchronous send with the send
        // timeout.
        if (auto sent = co_await send_datagram(outgoing->datagram, false); !sent)
            co_return std::unexpected(wrap(std::move(sent.error()), type));
        co_return std::expected<void, Error>{};
    }

    // Splits the OIDs into chunks of max_oids_per_request and sends one exchange per chunk, in
    // order: 25 OIDs at 10 per chunk take three requests of 10, 10 and 5. Bindings and anomalies
    // are concatenated, and a failing chunk fails the whole read. Because it is a do-while, an
    // empty list still sends one PDU with no bindings.
    asio::awaitable<std::expected<ReadResponse, Error>> read(PduType type, std::vector<Oid> oids) {
        ReadResponse out;
        const std::size_t chunk = settings.max_oids_per_request;
        std::size_t start = 0;
        do {
            std::size_t n = std::min(chunk, oids.size() - start);
            Pdu pdu{type, 0, 0, 0, {}};
            std::vector<Oid> asked(oids.begin() + static_cast<std::ptrdiff_t>(start),
                                   oids.begin() + static_cast<std::ptrdiff_t>(start + n));
            pdu.varbinds.reserve(n);
            // Requests carry each OID with a Null value.
            for (const Oid& o : asked) pdu.varbinds.push_back({o, Null{}});
            auto answer = co_await exchange(std::move(pdu));
            if (!answer) co_return std::unexpected(std::move(answer.error()));
            auto anomalies = read_anomalies(type == PduType::GetNext, asked, answer->varbinds);
            out.anomalies.insert(out.anomalies.end(), anomalies.begin(), anomalies.end());
            for (auto& vb : answer->varbinds) out.varbinds.push_back(std::move(vb));
            start += n;
        } while (start < oids.size());
        co_return out;
    }
};

// Compares the answer with the request by position. A count mismatch is reported once. A GetNext
// answer must be greater than its request unless it is endOfMibView, and a Get answer must name
// the same OID. Exception values are reported wherever they appear, including bindings beyond the
// request.
std::vector<std::string> read_anomalies(bool next, const std::vector<Oid>& asked, const std::vector<VarBind>& answer) {
    std::vector<std::string> out;
    if (answer.size() != asked.size())
        out.push_back(fmt::format("{} varbind(s) in the answer for {} requested", answer.size(), asked.size()));
    for (std::size_t i = 0; i < answer.size(); ++i) {
        const VarBind& vb = answer[i];
        const Oid* req = i < asked.size() ? &asked[i] : nullptr;
        const bool end_of_view = std::holds_alternative<EndOfMibView>(vb.value);
        // endOfMibView names the OID asked for; only another OID is amiss.
        if (req && next && !end_of_view && !(*req < vb.oid))
            out.push_back(
                fmt::format("returned OID {} is not greater than the requested {}", with_dot(vb.oid), with_dot(*req)));
        if (req && !next && vb.oid != *req)
            out.push_back(
                fmt::format("returned OID {} differs from the requested {}", with_dot(vb.oid), with_dot(*req)));
        if (std::holds_alternative<NoSuchObject>(vb.value))
            out.push_back(fmt::format("noSuchObject at {}", with_dot(vb.oid)));
        if (std::holds_alternative<NoSuchInstance>(vb.value))
            out.push_back(fmt::format("noSuchInstance at {}", with_dot(vb.oid)));
        if (end_of_view && req && vb.oid != *req)
            out.push_back(fmt::format("endOfMibView at {} for the requested {}", with_dot(vb.oid), with_dot(*req)));
    }
    return out;
}

// Puts the sys_up_time_0 binding (uptime as TimeTicks) and then the snmp_trap_oid_0 binding ahead
// of the caller's bindings, whose order is kept.
std::vector<VarBind> notification_varbinds(const Oid& trap_oid, std::uint32_t uptime, std::vector<VarBind> varbinds) {
    std::vector<VarBind> out;
    out.reserve(varbinds.size() + 2);
    out.push_back({sys_up_time_0, TimeTicks{uptime}});
    out.push_back({snmp_trap_oid_0, ObjectId{trap_oid}});
    for (auto& vb : varbinds) out.push_back(std::move(vb));
    return out;
}

// Defined here, where Impl is a complete type, so the unique_ptr<Impl> can be moved and destroyed.
Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

// Answered by the message processor chosen at build time.
Version Client::version() const { return impl_->processor->version(); }
const udp::endpoint& Client::peer() const { return impl_->peer_endpoint; }
const std::string& Client::peer_text() const { return impl_->peer_name; }
std::size_t Client::max_oids_per_request() const { return impl_->settings.max_oids_per_request; }
std::uint32_t Client::max_repetitions() const { return impl_->settings.max_repetitions; }

// Replaces any hook set before; see Impl::send_datagram for when it runs.
void Client::before_send(BeforeSend hook) { impl_->before_send = std::move(hook); }

// A single GET; read() returns both the bindings and any anomalies.
asio::awaitable<std::expected<ReadResponse, Error>> Client::get(Oid oid) {
    std::vector<Oid> oids;
    oids.push_back(std::move(oid));
    return impl_->read(PduType::Get, std::move(oids));
}

asio::awaitable<std::expected<ReadResponse, Error>> Client::get_many(std::vector<Oid> oids) {
    return impl_->read(PduType::Get, std::move(oids));
}

asio::awaitable<std::expected<ReadResponse, Error>> Client::get_next(Oid oid) {
    std::vector<Oid> oids;
    oids.push_back(std::move(oid));
    return impl_->read(PduType::GetNext, std::move(oids));
}

// Like get_many, the OIDs are split into chunks by read().
asio::awaitable<std::expected<ReadResponse, Error>> Client::get_next_many(std::vector<Oid> oids) {
    return impl_->read(PduType::GetNext, std::move(oids));
}

namespace {

// Strips the answer down to its bindings; errors pass through as they are.
asio::awaitable<std::expected<std::vector<VarBind>, Error>> varbinds_of(Client::Impl& impl, Pdu pdu) {
    auto answer = co_await impl.exchange(std::move(pdu));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->varbinds);
}

}  // namespace

// Refused for SNMPv1. Both counts are clamped to INT32_MAX, so 3000000000 repetitions are sent as
// 2147483647. Without max_repetitions the client's setting is used. All OIDs go in one PDU,
// unsplit.
asio::awaitable<std::expected<std::vector<VarBind>, Error>> Client::get_bulk(
    std::vector<Oid> oids, std::uint32_t non_repeaters, std::optional<std::uint32_t> max_repetitions) {
    if (version() == Version::V1) co_return std::unexpected(Error::configuration("GETBULK is not available in SNMPv1"));
    Pdu pdu{PduType::GetBulk,
            0,
            static_cast<std::int32_t>(std::min<std::uint32_t>(non_repeaters, std::numeric_limits<std::int32_t>::max())),
            static_cast<std::int32_t>(std::min<std::uint32_t>(max_repetitions.value_or(impl_->settings.max_repetitions),
                                                              std::numeric_limits<std::int32_t>::max())),
            {}};
    for (auto& o : oids) pdu.varbinds.push_back({std::move(o), Null{}});
    co_return co_await varbinds_of(*impl_, std::move(pdu));
}

// Returns varbinds_of's coroutine directly rather than awaiting it.
asio::awaitable<std::expected<std::vector<VarBind>, Error>> Client::set(Oid oid, Value value) {
    Pdu pdu{PduType::Set, 0, 0, 0, {}};
    pdu.varbinds.push_back({std::move(oid), std::move(value)});
    return varbinds_of(*impl_, std::move(pdu));
}

// Refused, not split, when the bindings exceed max_oids_per_request, so the SET goes out as one
// PDU.
asio::awaitable<std::expected<std::vector<VarBind>, Error>> Client::set_many(std::vector<VarBind> varbinds) {
    const std::size_t limit = impl_->settings.max_oids_per_request;
    if (varbinds.size() > limit)
        co_return std::unexpected(Error::configuration(
            fmt::format("set_many: {} varbinds exceeds max_oids_per_request ({}); SET must be atomic and cannot be "
                        "split across PDUs",
                        varbinds.size(), limit)));
    Pdu pdu{PduType::Set, 0, 0, 0, std::move(varbinds)};
    co_return co_await varbinds_of(*impl_, std::move(pdu));
}

// Only an SNMPv1 client sends this PDU, once, with no answer awaited.
asio::awaitable<std::expected<void, Error>> Client::send_trap_v1(TrapV1Pdu trap) {
    if (version() != Version::V1)
        co_return std::unexpected(Error::configuration("the SNMPv1 Trap-PDU needs an SNMPv1 client"));
    AnyPdu any = std::move(trap);
    co_return co_await impl_->send_only(std::move(any), PduType::TrapV1);
}

// Refused for SNMPv1. It is sent once, with no answer awaited.
asio::awaitable<std::expected<void, Error>> Client::send_trap(Oid trap_oid, std::uint32_t uptime,
                                                              std::vector<VarBind> varbinds) {
    if (version() == Version::V1)
        co_return std::unexpected(Error::configuration("an SNMPv2-Trap cannot be sent in SNMPv1"));
    AnyPdu any = Pdu{PduType::TrapV2, 0, 0, 0, notification_varbinds(trap_oid, uptime, std::move(varbinds))};
    co_return co_await impl_->send_only(std::move(any), PduType::TrapV2);
}

// Unlike send_trap, this goes through exchange, so it is retried and waits for the Response.
asio::awaitable<std::expected<std::vector<VarBind>, Error>> Client::inform(Oid trap_oid, std::uint32_t uptime,
                                                                           std::vector<VarBind> varbinds) {
    if (version() == Version::V1)
        co_return std::unexpected(Error::configuration("an InformRequest cannot be sent in SNMPv1"));
    Pdu pdu{PduType::Inform, 0, 0, 0, notification_varbinds(trap_oid, uptime, std::move(varbinds))};
    co_return co_await varbinds_of(*impl_, std::move(pdu));
}

// A separate probe socket of the peer's family is bound to an ephemeral port and connected to the
// peer. Connecting a UDP socket sends nothing, but it makes the system pick the source address its
// route would use. Any failure gives nullopt, and the probe closes when it leaves scope.
std::optional<asio::ip::address> Client::local_address() const {
    asio::error_code ec;
    udp::socket probe(impl_->socket.get_executor());
    const bool v6 = impl_->peer_endpoint.address().is_v6();
    probe.open(v6 ? udp::v6() : udp::v4(), ec);
    if (ec) return std::nullopt;
    probe.bind(udp::endpoint(v6 ? udp::v6() : udp::v4(), 0), ec);
    if (!ec) probe.connect(impl_->peer_endpoint, ec);
    if (ec) return std::nullopt;
    auto local = probe.local_endpoint(ec);
    if (ec) return std::nullopt;
    return local.address();
}

// Moves the settings out of the builder into build_client.
asio::awaitable<std::expected<Client, Error>> ClientBuilder::build() { return build_client(std::move(settings_)); }

// Checks that a host is set and the chunk size is at least 1. A literal address is used as is;
// otherwise the name is resolved within construction_timeout, measured from the start, and the
// first endpoint found is taken. The socket is then bound to the wildcard address of the peer's
// family on port 0.
asio::awaitable<std::expected<Client, Error>> build_client(ClientSettings settings) {
    if (!settings.host) co_return std::unexpected(Error::configuration("no target host is set"));
    if (settings.max_oids_per_request == 0)
        co_return std::unexpected(Error::configuration("max_oids_per_request must be at least 1"));
    auto ex = co_await asio::this_coro::executor;
    const auto started = Clock::now();
    const std::string host = *settings.host;
    const std::string target = target_text(host, settings.port);

    std::string bare = host;
    // Bracketed IPv6 text such as "[fe80::1]" loses its brackets before parsing and resolving.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);

    udp::endpoint peer;
    asio::error_code ec;
    auto literal = asio::ip::make_address(bare, ec);
    if (!ec) {
        peer = udp::endpoint(literal, settings.port);
    } else {
        const auto deadline =
            settings.construction_timeout ? started + *settings.construction_timeout : Clock::time_point::max();
        std::string service = std::to_string(settings.port);
        auto found = co_await resolve_until(bare, std::move(service), deadline);
        if (found.timed_out)
            co_return std::unexpected(Error::of_kind(
                ErrorKind::Construction, fmt::format("construction timed out during address resolution after {} for {}",
                                                     format_duration(*settings.construction_timeout), target)));
        if (found.error)
            co_return std::unexpected(
                Error::of_kind(ErrorKind::Resolution,
                               fmt::format("could not resolve address '{}': {}", target, found.error.message())));
        if (found.endpoints.empty())
            co_return std::unexpected(
                Error::of_kind(ErrorKind::Resolution, fmt::format("could not resolve address '{}'", target)));
        peer = found.endpoints.front();
    }

    auto impl = std::make_unique<Client::Impl>(ex, std::move(settings));
    impl->peer_endpoint = peer;
    impl->peer_name = endpoint_text(peer);
    const bool v6 = peer.address().is_v6();
    impl->socket.open(v6 ? udp::v6() : udp::v4(), ec);
    if (!ec) impl->socket.bind(udp::endpoint(v6 ? udp::v6() : udp::v4(), 0), ec);
    if (ec)
        co_return std::unexpected(Error::of_kind(
            ErrorKind::Construction,
            fmt::format("cannot bind a UDP socket to {}: {}", v6 ? "[::]:0" : "0.0.0.0:0", ec.message())));

    ProcessorContext context{impl->settings.engine_cache, impl->settings.des_salt_state, impl->settings.local_engine,
                             peer, impl->peer_name};
    // The security settings are moved into the processor; a failure here ends construction with
    // the processor's error.
    auto processor = make_message_processor(std::move(impl->settings.security), std::move(context));
    if (!processor) co_return std::unexpected(std::move(processor.error()));
    impl->processor = std::move(*processor);
    impl->next_id = random_start();
    co_return Client(std::move(impl));
}

}  // namespace snmp
