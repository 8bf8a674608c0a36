#include "dedu-zoz/frame/session_args.hpp"

#include "sys/sys.hpp"

namespace dedu {

void add_session_args(argparse::Command& c, const SessionArgTexts& texts) {
    using argparse::option;
    c.arg(option("host", "host", "HOST", argparse::text).short_name('r').help(texts.host_help).required());
    c.arg(option("port", "port", "PORT", parse_port)
              .short_name('p')
              .help(texts.port_help)
              .default_value(texts.port_default));
    c.arg(option("timeout", "timeout", "TIMEOUT", parse_timeout)
              .short_name('t')
              .help(texts.timeout_help)
              .default_value("5"));
    c.arg(option("snmp_version", "snmp-version", "VERSION", parse_snmp_version)
              .short_name('v')
              .help("SNMP version: 1, 2c, or 3")
              .default_value("1"));
    c.arg(option("community", "community", "COMMUNITY", argparse::text)
              .short_name('c')
              .help("Community string for SNMP v1 and v2c")
              .default_value(texts.community_default));
    c.arg(option("engine_id", "engine-id", "HEX", parse_engine_id).help(texts.engine_id_help));
    c.arg(option("security_name", "security-name", "SECURITY_NAME", argparse::text).help("USM security name (SNMPv3)"));
    c.arg(option("auth_protocol", "auth-protocol", "AUTH_PROTOCOL", parse_auth_protocol)
              .help("Authentication protocol: MD5, SHA, SHA224, SHA256, SHA384, or SHA512"));
    c.arg(option("auth_password", "auth-password", "AUTH_PASSWORD", argparse::text)
              .help("Authentication password (SNMPv3, at least 8 octets)"));
    c.arg(option("priv_protocol", "priv-protocol", "PRIV_PROTOCOL", parse_priv_protocol)
              .help("Privacy protocol: DES, 3DES, AES128, AES192, AES256, or a REEDER variant"));
    c.arg(option("priv_password", "priv-password", "PRIV_PASSWORD", argparse::text)
              .help("Privacy password (SNMPv3, at least 8 octets)"));
    c.arg(option("context_name", "context-name", "CONTEXT_NAME", argparse::text).help("SNMPv3 context name"));
    c.arg(option("context_engine", "context-engine", "HEX", parse_engine_id).help(texts.context_engine_help));
}

argparse::Group cli_group(std::initializer_list<std::string_view> before,
                          std::initializer_list<std::string_view> after) {
    std::vector<std::string> ids;
    ids.reserve(before.size() + session_arg_ids.size() + after.size());
    for (auto id : before) ids.emplace_back(id);
    for (auto id : session_arg_ids) ids.emplace_back(id);
    for (auto id : after) ids.emplace_back(id);
    return argparse::Group("Cli", std::move(ids));
}

std::expected<void, argparse::Output> read_session_args(const argparse::Matches& m, SessionArgs& args) {
    auto host = m.required<std::string>("host");
    if (!host) return std::unexpected(std::move(host.error()));
    auto port = m.required<std::uint16_t>("port");
    if (!port) return std::unexpected(std::move(port.error()));
    auto timeout = m.required<std::uint64_t>("timeout");
    if (!timeout) return std::unexpected(std::move(timeout.error()));
    auto version = m.required<SnmpVersion>("snmp_version");
    if (!version) return std::unexpected(std::move(version.error()));
    auto community = m.required<std::string>("community");
    if (!community) return std::unexpected(std::move(community.error()));
    args.host = std::move(*host);
    args.port = *port;
    args.timeout = *timeout;
    args.snmp_version = *version;
    args.community = std::move(*community);
    args.engine_id = m.get<snmp::Bytes>("engine_id");
    args.security_name = m.get<std::string>("security_name");
    args.auth_protocol = m.get<AuthProtocol>("auth_protocol");
    args.auth_password = m.get<std::string>("auth_password");
    args.priv_protocol = m.get<PrivProtocol>("priv_protocol");
    args.priv_password = m.get<std::string>("priv_password");
    args.context_name = m.get<std::string>("context_name");
    args.context_engine = m.get<snmp::Bytes>("context_engine");
    return {};
}

std::expected<std::filesystem::path, std::string> folder_path(std::string_view text) {
    return sys::path_from_utf8(text);
}

argparse::Arg mib_arg(std::string help) {
    return argparse::option("mib", "mib", "DIR", folder_path)
        .short_name('m')
        .optional_value()
        .allow_invalid_utf8()
        .help(std::move(help));
}

MibFolder read_mib(const argparse::Matches& m) {
    if (!m.contains("mib")) return std::nullopt;
    return m.get<std::filesystem::path>("mib");
}

std::string help_lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    bool first = true;
    for (auto line : lines) {
        if (!first) out.push_back('\n');
        first = false;
        out += line;
    }
    return out;
}

}  // namespace dedu
