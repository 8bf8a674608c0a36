// The walk engine's own steps: the end test, the noSuchName test, the probe
// OID repair and the genErr search with its probes. For the engine, its
// tests and the search benchmark; programs use dedu-zoz/walk/walker.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include <asio/awaitable.hpp>

#include "dedu-zoz/walk/walker.hpp"
#include "snmp/error.hpp"
#include "snmp/value.hpp"

namespace dedu {

enum class ProbeOutcome : std::uint8_t {
    Answered,       // any answer, or nothing can lie beyond the OID
    GenErr,         // genErr for an OID inside the end
    GenErrPastEnd,  // genErr for an OID past the end
};

struct Probed {
    ProbeOutcome outcome = ProbeOutcome::Answered;
    bool heard = false;  // the agent answered with something other than genErr
};

bool is_past_end(const WalkEnd& end, const snmp::Oid& oid);

// The innermost error is the agent's error-status noSuchName.
bool is_no_such_name(const snmp::Error& error);

// The OID a request can carry in place of a probe OID: .x becomes .x.0, and
// a first arc 0 or 1 with a second arc of 40 or more becomes .1.0 or .2.0.
snmp::Oid repair_probe_oid(const snmp::Oid& oid);

// A probe for the search: the outcome of a GETNEXT for the OID, or an error text.
using Prober = std::function<asio::awaitable<std::expected<Probed, std::string>>(const snmp::Oid&)>;

struct SearchResult {
    snmp::Oid resume;  // R: a GETNEXT for it is answered, or it lies past the end
    bool past_end = false;
    bool heard = false;  // some probe was heard, not only deemed answered
};

// The genErr search after a GETNEXT for `last` got genErr, probing through
// `probe` one OID at a time. Errors are the walk's finished messages.
asio::awaitable<std::expected<SearchResult, std::string>> search_resume_oid(const snmp::Oid& last, const WalkEnd& end,
                                                                            Prober probe);

}  // namespace dedu
