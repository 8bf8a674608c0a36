// The walk engine: every variable from a start OID to the end of a subtree
// or through a stop OID, handed over as it arrives; GETBULK batches that
// shrink on tooBig, and a search that steps over what the agent answers
// with genErr. Also the single exact GET of one OID.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <asio/awaitable.hpp>

#include "snmp/client.hpp"
#include "snmp/error.hpp"
#include "snmp/value.hpp"

namespace dedu {

// An OID is past this end when it does not begin with the prefix.
struct Subtree {
    snmp::Oid prefix;
};

// An OID is past this end when it is greater than the stop OID.
struct Through {
    snmp::Oid stop;
};

using WalkEnd = std::variant<Subtree, Through>;

struct WalkSummary {
    bool delivered = false;           // on_varbind accepted at least one variable
    std::uint64_t gen_err_skips = 0;  // stretches skipped, each reported to on_skipped
    // The walk ended through the genErr search past its end and no request
    // of the walk got anything but genErr. The exact GET of the start OID
    // settles whether the run heard anything else (heard_only_gen_err).
    bool nothing_answered = false;
};

// Called once per accepted variable, synchronously between requests; an
// error text stops the walk at once and becomes its result.
using OnVarbind = std::function<std::expected<void, std::string>(const snmp::VarBind&)>;

// The variables after `last` through `resume` could not be read (genErr)
// and were stepped over; the walk goes on after `resume`.
struct SkippedStretch {
    snmp::Oid last;
    snmp::Oid resume;
};

// Called once per skipped stretch, synchronously when the genErr search
// ends: after on_varbind has had every variable through `last`, before
// anything after `resume`. It is how the caller learns of the stretch at
// once, even when the walk later fails.
using OnSkipped = std::function<void(const SkippedStretch&)>;

// The walk. The client, the end and the callbacks must outlive the call;
// pass named variables (see snmp/client.hpp). The engine writes nothing
// itself: the caller words what it reports.
asio::awaitable<std::expected<WalkSummary, std::string>> walk_subtree(snmp::Oid start, snmp::Client& client,
                                                                      const WalkEnd& end, OnVarbind on_varbind,
                                                                      OnSkipped on_skipped);

// "the agent could not read the variables after .{} through .{} (genErr); skipped them"
std::string skipped_stretch_text(const SkippedStretch& stretch);

// For a walk from `start` that reports `nothing_answered` and a run that
// heard only genErr: "the agent answered every request after .{} with
// genErr; nothing there could be read"
std::string nothing_answered_text(const snmp::Oid& start);

// What a GET for exactly one OID found.
namespace exact {
struct Present {
    snmp::VarBind varbind;  // the OID asked for, with a value that is no exception
};
struct Absent {        // no such variable, or an OID a request cannot carry
    bool sent = true;  // false: no request went out, so nothing was heard
};
struct GenErr {};  // the agent answered genErr
}  // namespace exact
using ExactOutcome = std::variant<exact::Present, exact::Absent, exact::GenErr>;

// One GET; a missing variable is an outcome, not an error. At most one request.
asio::awaitable<std::expected<ExactOutcome, std::string>> get_exact(snmp::Client& client, const snmp::Oid& oid);

// For a GET that met genErr: "the agent could not read .{} (genErr); skipped it"
std::string skipped_variable_text(const snmp::Oid& oid);

// Whether a run heard nothing but genErr: its walk reported `nothing_answered`
// and the exact GET of the start OID met genErr too, or sent nothing. Any
// other answer shows that the agent answers, and the genErr the walk met lay
// past its end.
bool heard_only_gen_err(const WalkSummary& walk, const ExactOutcome& start);

}  // namespace dedu
