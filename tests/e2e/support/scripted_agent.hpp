// The scripted SNMPv1/v2c agent of tests/e2e/agents/scripted_agent.py: a
// table of variables and fault rules written by the test, every request it
// received read back from its log. On 127.0.0.1 (or ::1), stopped by its PID.
//
//   ScriptedAgent::Script s;
//   s.add(".1.3.6.1.2.1.1.1.0", e2e::octets("text"))
//    .add(".1.3.6.1.2.1.1.3.0", e2e::timeticks(42))
//    .gen_err_on(".1.3.6.1.2.1.1.5.0")   // any request touching it: genErr
//    .too_big_above(25);                 // GETBULK with max-repetitions > 25: tooBig
//   auto agent = e2e::ScriptedAgent::start(s);   // waits until it listens
//   ... talk to 127.0.0.1:(*agent)->port() ...
//   auto seen = (*agent)->requests();    // pdu, oids, max_repetitions, ...
//
// Rules are general: every matcher set must hold, every matching rule
// applies; the script's documentation (top of scripted_agent.py) defines
// each matcher and effect exactly.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/process.hpp"

namespace e2e {

// A value as the script and the log spell it. Octet strings are always type
// "hex" (octets("x") == hex("78")), so logged SET values compare equal.
struct ScriptValue {
    std::string type;   // integer hex null oid ipaddress counter32 gauge32 timeticks opaque nsap counter64
                        // uinteger32 nosuchobject nosuchinstance endofmibview raw
    std::string value;  // decimal, hex digits, dotted, or "TT:HEX" for raw
    bool operator==(const ScriptValue&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ScriptValue& v);

ScriptValue integer(std::int64_t v);
ScriptValue octets(std::string_view text);
ScriptValue hex(std::string_view digits);
ScriptValue null();
ScriptValue object_id(std::string_view dotted);
ScriptValue ip_address(std::string_view dotted);
ScriptValue counter32(std::uint64_t v);
ScriptValue gauge32(std::uint64_t v);
ScriptValue timeticks(std::uint64_t v);
ScriptValue counter64(std::uint64_t v);
ScriptValue uinteger32(std::uint64_t v);
ScriptValue opaque(std::string_view hex_digits);
ScriptValue no_such_object();
ScriptValue no_such_instance();
ScriptValue end_of_mib_view();
// Any tag with any content, for decoders' edge cases.
ScriptValue raw(std::uint8_t tag, std::string_view hex_digits);

struct Binding {
    std::string oid;  // dotted, with the leading dot
    ScriptValue value;
    bool operator==(const Binding&) const = default;
};

class ScriptedAgent {
public:
    // An answer sent instead of the computed one. Unset members take the request's own.
    struct Canned {
        std::optional<std::string> hex;           // a raw datagram; the rest is then ignored
        std::optional<std::string> error_status;  // a status name or number
        std::optional<std::int64_t> error_index;
        std::optional<std::vector<Binding>> bindings;
        std::optional<std::int64_t> request_id;
        std::optional<std::string> pdu;      // "response" unless set
        std::optional<std::string> version;  // "v1", "v2c"
        std::optional<std::string> community;
    };

    // Matchers (each one set must hold), then effects.
    struct Rule {
        std::vector<std::string> pdu;        // get getnext getbulk set inform trap trapv1
        std::vector<unsigned> nth;           // request numbers, from 1, every datagram counted
        std::optional<unsigned> after;       // requests numbered above this
        std::optional<std::string> version;  // "v1", "v2c"
        std::optional<std::string> community;
        std::optional<std::uint32_t> max_repetitions_above;
        // A request naming one of them, or whose normal GETNEXT/GETBULK answer names one.
        std::vector<std::string> touches;
        std::optional<unsigned> times;  // fires at most this often

        std::optional<std::string> error;  // "genErr", "tooBig", "notWritable", ... or a number
        // Default: the touched binding's request index with `touches`, else 0.
        std::optional<std::int64_t> error_index;
        bool drop = false;
        std::optional<std::chrono::milliseconds> delay;
        std::vector<std::string> before;        // "stale", "foreign_port", "foreign_community"
        std::vector<std::string> repeat_oid;    // the answer naming it names its asked OID instead
        std::vector<std::string> decrease_oid;  // ... an OID below its asked OID instead
        std::vector<std::pair<std::string, std::string>> replace_oid;  // at, with
        std::vector<std::pair<std::string, ScriptValue>> value_at;
        std::optional<std::size_t> truncate;  // keep this many bindings
        std::vector<Binding> append;
        std::optional<std::int64_t> request_id;
        std::optional<Canned> response;
    };

    class Script {
    public:
        Script& add(std::string_view oid, ScriptValue value);
        // Only these communities are answered (others are logged as "refused"); default: any.
        Script& communities(std::vector<std::string> accepted);
        Script& address(std::string address);  // "127.0.0.1" (default) or "::1"
        Script& max_message_size(std::size_t bytes);
        Script& rule(Rule r);

        // Shorthands for single rules.
        Script& gen_err_on(std::string_view oid);
        Script& too_big_above(std::uint32_t max_repetitions);
        Script& silence_after(unsigned requests);
        Script& delay_every(std::chrono::milliseconds delay);
        // Decoys before every answer (or only the nth request's when nth > 0).
        Script& decoys_before(std::vector<std::string> kinds, unsigned nth = 0);
        // Every SET (or only the nth request when nth > 0) answered with this status and index.
        Script& set_error(std::string status, std::int64_t index, unsigned nth = 0);
        Script& canned(unsigned nth, Canned response);

        std::string json() const;

    private:
        std::vector<Binding> objects_;
        std::optional<std::vector<std::string>> communities_;
        std::optional<std::string> address_;
        std::optional<std::size_t> max_message_size_;
        std::vector<Rule> rules_;
    };

    // One logged datagram.
    struct Request {
        unsigned n = 0;
        std::string pdu;        // get getnext getbulk set inform trap trapv1 response report malformed unsupported
        std::string version;    // "v1", "v2c", or the number
        std::string community;  // the exact bytes
        std::int64_t request_id = 0;
        std::int64_t error_status = 0, error_index = 0;       // as sent (not GETBULK)
        std::int64_t non_repeaters = 0, max_repetitions = 0;  // GETBULK only
        std::vector<std::string> oids;
        std::vector<ScriptValue> values;     // beside oids: Null for reads, the values of SET and notifications
        std::string outcome;                 // answered dropped refused ignored unsupported malformed
        std::optional<std::int64_t> status;  // the error-status answered
        int source_port = 0;
        // Trap-PDU only.
        std::string enterprise, agent_address;
        std::int64_t generic_trap = 0, specific_trap = 0, timestamp = 0;

        std::vector<Binding> bindings() const;
    };

    static std::expected<std::unique_ptr<ScriptedAgent>, std::string> start(const Script& script);
    ~ScriptedAgent();

    std::uint16_t port() const { return port_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    int pid() const { return process_ ? process_->pid() : -1; }
    // Every request logged so far, in arrival order.
    std::vector<Request> requests() const;
    // Waits until at least `count` requests are logged (notifications get no answer to wait for).
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = peer_timeout) const;
    // The agent's own output, for failure messages.
    std::string log() const;
    void stop();

private:
    ScriptedAgent() = default;
    testdata::TempFolder dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Process> process_;
};

// "get .1.3.6.1.2.1.1.1.0 .1.3..." / "getbulk 0 25 .1.3..." one line per request, for
// assertions on the exact sequence.
std::vector<std::string> request_lines(const std::vector<ScriptedAgent::Request>& requests);

}  // namespace e2e
