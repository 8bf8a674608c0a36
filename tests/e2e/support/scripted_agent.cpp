/*
 * Turns a test's table of variables and fault rules into the JSON file the Python agent reads,
 * starts that agent on a port it picks itself, and parses the agent's one-line-per-datagram log
 * back into Request records. The Script builder methods only append to or replace its fields, and
 * json() serializes them once, when start writes script.json. Values travel as type and value
 * string pairs made by the ScriptValue helpers, so logged values compare directly against scripted
 * ones. requests() rereads the whole log on every call, and wait_for_requests polls it.
 */
#include "support/scripted_agent.hpp"

#include <fmt/format.h>

#include <cctype>
#include <sstream>
#include <thread>

#include "json/json.hpp"
#include "support/v3_agents.hpp"

namespace e2e {

namespace {

// Adds a leading dot unless one is already there, so "1.3.6" and ".1.3.6" give the same text; an
// empty OID stays empty.
std::string dotted(std::string_view oid) {
    if (oid.empty() || oid.front() == '.') return std::string(oid);
    return "." + std::string(oid);
}

std::string to_hex(std::string_view bytes) {
    std::string out;
    // Two lowercase digits per byte, e.g. "Az" becomes "417a"; reading each byte as unsigned char
    // keeps bytes above 0x7f from sign-extending.
    for (unsigned char c : bytes) out += fmt::format("{:02x}", c);
    return out;
}

std::string from_hex(std::string_view digits) {
    std::string out;
    // Reads digits in pairs, so a trailing odd digit is dropped, e.g. "41f" gives "A".
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16)));
    return out;
}

// A JSON string; bytes above 0x7f pass as they are (the agent reads them back unchanged).
std::string json_quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += fmt::format("\\u{:04x}", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Members of one JSON object, in the order given.
class Object {
public:
    // The value must already be JSON text. A comma goes in only when a member is already present,
    // so the first member has none. Repeated keys are written again, not merged.
    Object& raw(std::string_view key, std::string_view json) {
        text_ += (text_.empty() ? "" : ", ") + json_quote(key) + ": " + std::string(json);
        return *this;
    }
    Object& str(std::string_view key, std::string_view s) { return raw(key, json_quote(s)); }
    Object& num(std::string_view key, std::int64_t n) { return raw(key, std::to_string(n)); }
    std::string done() const { return "{" + text_ + "}"; }

private:
    std::string text_;
};

// Joins items that are already JSON text; an empty vector gives "[]".
std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

std::string strings(const std::vector<std::string>& items, bool oids = false) {
    std::vector<std::string> q;
    // With oids set, each entry gets its leading dot first, so rule OIDs use the same dotted form
    // as the scripted objects.
    for (const auto& s : items) q.push_back(json_quote(oids ? dotted(s) : s));
    return list(q);
}

std::string binding_json(const Binding& b) {
    return Object().str("oid", dotted(b.oid)).str("type", b.value.type).str("value", b.value.value).done();
}

std::string bindings_json(const std::vector<Binding>& bs) {
    std::vector<std::string> items;
    for (const auto& b : bs) items.push_back(binding_json(b));
    return list(items);
}

// Only members that are set are written, so the agent takes the request's own for the rest; hex is
// written beside any others that are set.
std::string canned_json(const ScriptedAgent::Canned& c) {
    Object o;
    if (c.hex) o.str("hex", *c.hex);
    if (c.error_status) o.str("error_status", *c.error_status);
    if (c.error_index) o.num("error_index", *c.error_index);
    if (c.bindings) o.raw("bindings", bindings_json(*c.bindings));
    if (c.request_id) o.num("request_id", *c.request_id);
    if (c.pdu) o.str("pdu", *c.pdu);
    if (c.version) o.str("version", *c.version);
    if (c.community) o.str("community", *c.community);
    return o.done();
}

// A status given as digits goes as a number.
std::string status_json(const std::string& s) {
    // E.g. "5" is written as 5 and "genErr" as "genErr" in quotes; an empty string is written
    // quoted.
    bool digits = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    return digits ? s : json_quote(s);
}

// Each matcher or effect that is unset or empty is left out, so a default Rule serializes as {}.
std::string rule_json(const ScriptedAgent::Rule& r) {
    Object o;
    if (!r.pdu.empty()) o.raw("pdu", strings(r.pdu));
    if (!r.nth.empty()) {
        std::vector<std::string> n;
        for (auto v : r.nth) n.push_back(std::to_string(v));
        o.raw("nth", list(n));
    }
    if (r.after) o.num("after", *r.after);
    if (r.version) o.str("version", *r.version);
    if (r.community) o.str("community", *r.community);
    if (r.max_repetitions_above) o.num("max_repetitions_above", *r.max_repetitions_above);
    if (!r.touches.empty()) o.raw("touches", strings(r.touches, true));
    if (r.times) o.num("times", *r.times);
    if (r.error) o.raw("error", status_json(*r.error));
    if (r.error_index) o.num("error_index", *r.error_index);
    if (r.drop) o.raw("drop", "true");
    // The delay goes as seconds with three decimals, e.g. 1500 ms becomes 1.500.
    if (r.delay) o.raw("delay", fmt::format("{:.3f}", static_cast<double>(r.delay->count()) / 1000.0));
    if (!r.before.empty()) o.raw("before", strings(r.before));
    if (!r.repeat_oid.empty()) o.raw("repeat_oid", strings(r.repeat_oid, true));
    if (!r.decrease_oid.empty()) o.raw("decrease_oid", strings(r.decrease_oid, true));
    if (!r.replace_oid.empty()) {
        Object m;
        // The pairs become one object keyed by the dotted OID to replace; a repeated OID produces
        // a repeated key.
        for (const auto& [at, with] : r.replace_oid) m.str(dotted(at), dotted(with));
        o.raw("replace_oid", m.done());
    }
    if (!r.value_at.empty()) {
        Object m;
        for (const auto& [at, v] : r.value_at) {
            // Each value becomes a nested type and value object under its dotted OID.
            m.raw(dotted(at), Object().str("type", v.type).str("value", v.value).done());
        }
        o.raw("value_at", m.done());
    }
    if (r.truncate) o.num("truncate", static_cast<std::int64_t>(*r.truncate));
    if (!r.append.empty()) o.raw("append", bindings_json(r.append));
    if (r.request_id) o.num("request_id", *r.request_id);
    if (r.response) o.raw("response", canned_json(*r.response));
    return o.done();
}

// Returns a pointer into m, valid while m lives, or null when the key is missing.
const json::Value* member(const json::Members& m, std::string_view key) {
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

// A string member is returned as it is and an integer member as decimal text; a missing key or any
// other kind of value gives an empty string.
std::string text_of(const json::Members& m, std::string_view key) {
    const auto* v = member(m, key);
    if (!v) return {};
    if (const auto* s = std::get_if<std::string>(&v->data)) return *s;
    if (const auto* u = std::get_if<std::uint64_t>(&v->data)) return std::to_string(*u);
    if (const auto* i = std::get_if<std::int64_t>(&v->data)) return std::to_string(*i);
    return {};
}

// Unsigned values are cast to signed; a missing key, a string or any other kind gives nullopt.
std::optional<std::int64_t> number_of(const json::Members& m, std::string_view key) {
    const auto* v = member(m, key);
    if (!v) return std::nullopt;
    if (const auto* u = std::get_if<std::uint64_t>(&v->data)) return static_cast<std::int64_t>(*u);
    if (const auto* i = std::get_if<std::int64_t>(&v->data)) return *i;
    return std::nullopt;
}

ScriptValue typed(std::string type, std::string value) { return ScriptValue{std::move(type), std::move(value)}; }

}  // namespace

// Prints e.g. integer(5) or hex(4142).
std::ostream& operator<<(std::ostream& out, const ScriptValue& v) { return out << v.type << "(" << v.value << ")"; }

ScriptValue integer(std::int64_t v) { return typed("integer", std::to_string(v)); }
// Octet strings are stored as hex digits, so octets("AB") equals hex("4142").
ScriptValue octets(std::string_view text) { return typed("hex", to_hex(text)); }
ScriptValue hex(std::string_view digits) {
    // Lowercased so that hex("4A") equals octets("J"), whose digits to_hex writes in lowercase.
    std::string lower(digits);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return typed("hex", lower);
}
ScriptValue null() { return typed("null", ""); }
ScriptValue object_id(std::string_view oid) { return typed("oid", dotted(oid)); }
ScriptValue ip_address(std::string_view dotted_quad) { return typed("ipaddress", std::string(dotted_quad)); }
ScriptValue counter32(std::uint64_t v) { return typed("counter32", std::to_string(v)); }
ScriptValue gauge32(std::uint64_t v) { return typed("gauge32", std::to_string(v)); }
ScriptValue timeticks(std::uint64_t v) { return typed("timeticks", std::to_string(v)); }
ScriptValue counter64(std::uint64_t v) { return typed("counter64", std::to_string(v)); }
ScriptValue uinteger32(std::uint64_t v) { return typed("uinteger32", std::to_string(v)); }
ScriptValue opaque(std::string_view hex_digits) { return typed("opaque", hex(hex_digits).value); }
ScriptValue no_such_object() { return typed("nosuchobject", ""); }
ScriptValue no_such_instance() { return typed("nosuchinstance", ""); }
ScriptValue end_of_mib_view() { return typed("endofmibview", ""); }
ScriptValue raw(std::uint8_t tag, std::string_view hex_digits) {
    // The tag as two hex digits, a colon, then the lowercased content, e.g. tag 4 with "AB" gives
    // "04:ab".
    return typed("raw", fmt::format("{:02x}:{}", tag, hex(hex_digits).value));
}

using Script = ScriptedAgent::Script;
using Rule = ScriptedAgent::Rule;

Script& Script::add(std::string_view oid, ScriptValue value) {
    // Objects keep the order they were added in; a repeated OID is added again rather than
    // replaced.
    objects_.push_back({dotted(oid), std::move(value)});
    return *this;
}

Script& Script::communities(std::vector<std::string> accepted) {
    // Replaces any earlier list; once set, even an empty list is written to the script.
    communities_ = std::move(accepted);
    return *this;
}

Script& Script::address(std::string a) {
    address_ = std::move(a);
    return *this;
}

Script& Script::max_message_size(std::size_t bytes) {
    max_message_size_ = bytes;
    return *this;
}

Script& Script::rule(Rule r) {
    rules_.push_back(std::move(r));
    return *this;
}

Script& Script::gen_err_on(std::string_view oid) {
    Rule r;
    // No other matcher is set, so any request that touches the OID matches, as often as it comes.
    r.touches = {dotted(oid)};
    r.error = "genErr";
    return rule(std::move(r));
}

Script& Script::too_big_above(std::uint32_t max_repetitions) {
    Rule r;
    r.pdu = {"getbulk"};
    r.max_repetitions_above = max_repetitions;
    r.error = "tooBig";
    // The index is forced to 0 instead of the touched binding's index.
    r.error_index = 0;
    return rule(std::move(r));
}

Script& Script::silence_after(unsigned requests) {
    Rule r;
    // E.g. 3 lets requests 1 to 3 through and drops every later one.
    r.after = requests;
    r.drop = true;
    return rule(std::move(r));
}

Script& Script::delay_every(std::chrono::milliseconds delay) {
    Rule r;
    r.delay = delay;
    return rule(std::move(r));
}

Script& Script::decoys_before(std::vector<std::string> kinds, unsigned nth) {
    Rule r;
    // With nth of 0 the number matcher stays empty, so the decoys precede every answer.
    if (nth > 0) r.nth = {nth};
    r.before = std::move(kinds);
    return rule(std::move(r));
}

Script& Script::set_error(std::string status, std::int64_t index, unsigned nth) {
    Rule r;
    // With nth > 0 only that request matches, whatever its PDU; otherwise every SET does.
    if (nth > 0) r.nth = {nth};
    else r.pdu = {"set"};
    r.error = std::move(status);
    r.error_index = index;
    return rule(std::move(r));
}

Script& Script::canned(unsigned nth, Canned response) {
    Rule r;
    // The number is written as given, with no zero check as in the shorthands above.
    r.nth = {nth};
    r.response = std::move(response);
    return rule(std::move(r));
}

// Optional settings appear only when set, while objects and rules are always written, as empty
// arrays when nothing was added, each in the order added.
std::string Script::json() const {
    Object o;
    if (address_) o.str("address", *address_);
    if (communities_) o.raw("communities", strings(*communities_));
    if (max_message_size_) o.num("max_message_size", static_cast<std::int64_t>(*max_message_size_));
    o.raw("objects", bindings_json(objects_));
    std::vector<std::string> rules;
    for (const auto& r : rules_) rules.push_back(rule_json(r));
    o.raw("rules", list(rules));
    return o.done() + "\n";
}

std::vector<Binding> ScriptedAgent::Request::bindings() const {
    std::vector<Binding> out;
    // Pairs by index and stops at the shorter of the two lists.
    for (std::size_t i = 0; i < oids.size() && i < values.size(); ++i) out.push_back({oids[i], values[i]});
    return out;
}

// Writes the script, starts the Python agent with the script path, the log path and port 0, and
// waits for it to report its port. On success the agent owns the process; otherwise the process is
// stopped and the error carries both of its output files.
std::expected<std::unique_ptr<ScriptedAgent>, std::string> ScriptedAgent::start(const Script& script) {
    std::unique_ptr<ScriptedAgent> agent(new ScriptedAgent());
    const auto& dir = agent->dir();
    // An empty path means the temporary folder could not be made.
    if (dir.empty()) return std::unexpected(std::string("cannot make a temporary folder"));
    write_text(dir / "script.json", script.json());
    const auto program = std::filesystem::path(SUITE_SOURCE_DIR) / "tests/e2e/agents/scripted_agent.py";
    // Port 0: the agent reports the port it was given.
    auto process = Process::start(
        system_python, {program.string(), (dir / "script.json").string(), (dir / "requests.jsonl").string(), "0"},
        {{"PYTHONDONTWRITEBYTECODE", "1"}}, dir / "agent.out", dir / "agent.err");
    if (!process) return std::unexpected(process.error());
    auto p = std::make_unique<Process>(std::move(*process));
    // Port and process are set only once the agent has reported ready, so a failed start leaves
    // the destructor nothing to stop.
    if (auto port = wait_for_ready(*p, dir / "agent.out")) {
        agent->port_ = *port;
        agent->process_ = std::move(p);
        return agent;
    }
    // The agent never took ownership, so the process is stopped here before the error is returned.
    p->stop();
    return std::unexpected("the scripted agent did not start: " + read_text(dir / "agent.out") +
                           read_text(dir / "agent.err"));
}

ScriptedAgent::~ScriptedAgent() { stop(); }

void ScriptedAgent::stop() {
    if (process_) process_->stop();
    // Reset after stopping, so a second call, such as stop followed by the destructor, finds no
    // process.
    process_.reset();
}

std::string ScriptedAgent::log() const { return read_text(dir() / "agent.out") + read_text(dir() / "agent.err"); }

std::vector<ScriptedAgent::Request> ScriptedAgent::requests() const {
    std::vector<Request> out;
    // The whole log is read on every call, so each result holds every request so far, not only new
    // ones.
    std::istringstream lines(read_text(dir() / "requests.jsonl"));
    std::string line;
    while (std::getline(lines, line)) {
        // A last line with no newline after it sets eof and may still be in the middle of being
        // written, so it is skipped until a later call; a last line that ends in a newline is read
        // without setting eof.
        if (lines.eof()) break;  // a line still being written
        json::Reader reader(line);
        json::Value v;
        // Lines that do not parse, or that are not JSON objects, are skipped.
        if (!reader.read_value(v)) continue;
        const auto* m = std::get_if<json::Members>(&v.data);
        if (!m) continue;
        Request r;
        // A missing field leaves its zero or empty default.
        r.n = static_cast<unsigned>(number_of(*m, "n").value_or(0));
        r.pdu = text_of(*m, "pdu");
        r.version = text_of(*m, "version");
        // The community is logged as hex digits and decoded back to its exact bytes.
        r.community = from_hex(text_of(*m, "community_hex"));
        r.request_id = number_of(*m, "request_id").value_or(0);
        r.error_status = number_of(*m, "error_status").value_or(0);
        r.error_index = number_of(*m, "error_index").value_or(0);
        r.non_repeaters = number_of(*m, "non_repeaters").value_or(0);
        r.max_repetitions = number_of(*m, "max_repetitions").value_or(0);
        r.outcome = text_of(*m, "outcome");
        // Left optional: absent means no error-status was answered.
        r.status = number_of(*m, "status");
        r.source_port = static_cast<int>(number_of(*m, "source_port").value_or(0));
        r.enterprise = text_of(*m, "enterprise");
        r.agent_address = text_of(*m, "agent_address");
        r.generic_trap = number_of(*m, "generic_trap").value_or(0);
        r.specific_trap = number_of(*m, "specific_trap").value_or(0);
        r.timestamp = number_of(*m, "timestamp").value_or(0);
        if (const auto* b = member(*m, "bindings")) {
            if (const auto* items = std::get_if<json::Array>(&b->data)) {
                // Items that are not objects are skipped, and each kept item adds to oids and
                // values together, so both stay the same length.
                for (const auto& item : *items) {
                    const auto* bm = std::get_if<json::Members>(&item.data);
                    if (!bm) continue;
                    r.oids.push_back(text_of(*bm, "oid"));
                    r.values.push_back(typed(text_of(*bm, "type"), text_of(*bm, "value")));
                }
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Rereads the log every 20 ms. The count is checked before the deadline, so even a zero limit
// checks once.
bool ScriptedAgent::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (requests().size() >= count) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> request_lines(const std::vector<ScriptedAgent::Request>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) {
        std::string line = r.pdu;
        // E.g. non-repeaters 1 and max-repetitions 10 give "getbulk 1 10" before the OIDs.
        if (r.pdu == "getbulk") line += fmt::format(" {} {}", r.non_repeaters, r.max_repetitions);
        for (const auto& oid : r.oids) line += " " + oid;
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace e2e
