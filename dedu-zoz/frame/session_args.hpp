// The command-line side of the shared session options: their colon rows,
// their declarations (help texts, defaults, value parsers), reading them
// back into a program's Cli, the -m option, and the after-help paragraphs
// that every program shares. A program declares only its own options
// around these.
//
//     argparse::Command c{"oidpeek", "2.0.0"};
//     c.arg(argparse::flag("quiet", "quiet").short_name('q').help("..."));
//     dedu::add_session_args(c);                    // host .. context_engine
//     c.arg(argparse::option("oid", "oid", "OID", argparse::text)...);
//     c.arg(dedu::mib_arg("...").non_empty());
//     c.group(dedu::cli_group({"quiet"}, {"oid", "mib"}));
//     ...
//     Cli cli;
//     if (auto ok = dedu::read_session_args(matches, cli); !ok) return std::unexpected(ok.error());
//     cli.mib = dedu::read_mib(matches);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "argparse/argparse.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/option_values.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "snmp/value.hpp"

namespace dedu {

// The colon rows of the eight SNMPv3 options (ei .. ce), which every
// program's table lists first.
inline constexpr std::array<ColonAlias, 8> snmpv3_colon_rows{{
    {"ei", "engine-id", true},
    {"sn", "security-name", true},
    {"ap", "auth-protocol", true},
    {"aw", "auth-password", true},
    {"pp", "priv-protocol", true},
    {"pw", "priv-password", true},
    {"cn", "context-name", true},
    {"ce", "context-engine", true},
}};

// The colon rows of host, port, timeout, version and community (r p t v c).
inline constexpr std::array<ColonAlias, 5> target_colon_rows{{
    {"r", "host", true},
    {"p", "port", true},
    {"t", "timeout", true},
    {"v", "snmp-version", true},
    {"c", "community", true},
}};

// A program's whole table from its pieces, in the order given:
//     inline constexpr auto colon_table = dedu::join_colon_rows(
//         dedu::snmpv3_colon_rows, std::array<dedu::ColonAlias, 1>{{{"q", "quiet", false}}},
//         dedu::target_colon_rows, std::array<dedu::ColonAlias, 2>{{{"o", "oid", true}, {"m", "mib", true}}});
template <std::size_t... N>
constexpr std::array<ColonAlias, (N + ...)> join_colon_rows(const std::array<ColonAlias, N>&... parts) {
    std::array<ColonAlias, (N + ...)> out{};
    std::size_t k = 0;
    (([&] {
         for (const ColonAlias& row : parts) out[k++] = row;
     }()),
     ...);
    return out;
}

// The texts in which programs differ; the defaults are the read program's.
struct SessionArgTexts {
    std::string port_default = "161";
    std::string community_default = "wexlon";
    std::string host_help = "Remote host name or address (IPv4 or IPv6)";
    std::string port_help = "SNMP port on the remote host";
    std::string timeout_help = "SNMP timeout in seconds (1-600)";
    std::string engine_id_help = "Authoritative engine ID, as a hexadecimal string (SNMPv3)";
    std::string context_engine_help = "Context engine ID, as a hexadecimal string (SNMPv3)";
};

// The ids that add_session_args declares, in its order.
inline constexpr std::array<std::string_view, 13> session_arg_ids{
    "host",          "port",          "timeout",        "snmp_version",  "community",
    "engine_id",     "security_name", "auth_protocol",  "auth_password", "priv_protocol",
    "priv_password", "context_name",  "context_engine",
};

// Declares, in this order: --host (-r, required), --port (-p), --timeout
// (-t), --snmp-version (-v), --community (-c) with their defaults, then the
// eight SNMPv3 options, each with its value parser and help text.
void add_session_args(argparse::Command& command, const SessionArgTexts& texts = {});

// The group "Cli" of every argument in declaration order: the program's own
// before the session ones, then the session ones, then its own after them.
argparse::Group cli_group(std::initializer_list<std::string_view> before,
                          std::initializer_list<std::string_view> after);

// Reads the thirteen session fields back into a program's record. Fails
// only when a field with a default has no value, with the parser's
// "the following required argument was not provided: {}" error.
std::expected<void, argparse::Output> read_session_args(const argparse::Matches& m, SessionArgs& args);

// The three states of -m: absent (no catalog); present without a folder
// (the folder that holds the program); present with a folder.
using MibFolder = std::optional<std::optional<std::filesystem::path>>;

// The value parser of a folder: the text as a path, its bytes kept as given.
std::expected<std::filesystem::path, std::string> folder_path(std::string_view text);

// --mib (-m) with the value name DIR, zero or one value, not necessarily
// UTF-8. Refine it where a program differs: .non_empty() refuses --mib=.
argparse::Arg mib_arg(std::string help);

MibFolder read_mib(const argparse::Matches& m);

// Shared after-help lines (no line feed at their ends).
inline constexpr std::string_view help_option_forms =
    "A single-letter option may use a colon, an equals sign, or a separate argument.";
inline constexpr std::string_view help_snmpv3 =
    "SHA means SHA-1. AES192 and AES256 use the Blumenthal key extension unless the\n"
    "name ends in REEDER. IDEA is not supported. SNMPv3 passwords must be at least\n"
    "8 octets. --context-engine is accepted only when it is identical to --engine-id,\n"
    "because the SNMP library uses the authoritative engine as contextEngineID.";
inline constexpr std::string_view help_catalog_files =
    "-m uses the MIB catalog: the newest mib-index-YYYYMMDD-HHMM.bin or .bin.gz file\n"
    "and the <MODULE>.json or .json.gz files next to it, in the folder that holds";
// The value-type keywords of the writing programs, and what a misfit does.
inline constexpr std::string_view help_value_types =
    "    int    INTEGER, -2147483648 to 2147483647\n"
    "    uint   Gauge32 (the same wire type as Unsigned32), 0 to 4294967295\n"
    "    str    OCTET STRING from the text as given (the default)\n"
    "    hex    OCTET STRING from hex digits, such as 0A1B, 0a:1b or 0x0a1b\n"
    "    oid    OBJECT IDENTIFIER, such as .1.3.6.1.4.1\n"
    "    ip     IpAddress, such as 10.0.0.1\n"
    "    ticks  TimeTicks, hundredths of a second or a time, such as 1d 10:17:36.78\n"
    "    cnt32  Counter32, 0 to 4294967295\n"
    "    cnt64  Counter64, 0 to 18446744073709551615; needs SNMP v2c or v3\n"
    "    bits   BITS, as the numbers of the bits to set, such as 0,3\n"
    "A value that does not fit its type is a usage error, and nothing is sent.";
inline constexpr std::string_view help_powershell =
    "In PowerShell, quote each colon option so the shell does not split it:";

// The lines joined by single line feeds, none after the last.
std::string help_lines(std::initializer_list<std::string_view> lines);

}  // namespace dedu
