// The shared session options, their SNMPv3 checks and the security settings
// the SNMP client is built with.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "dedu-zoz/option_values.hpp"
#include "snmp/client.hpp"
#include "snmp/resolve.hpp"
#include "snmp/security.hpp"

namespace snmp {
struct DesSaltState;
}

namespace dedu {

struct SessionOptions {
    SnmpVersion snmp_version = SnmpVersion::V1;
    std::string community;
    std::optional<snmp::Bytes> engine_id;
    std::optional<std::string> security_name;
    std::optional<AuthProtocol> auth_protocol;
    std::optional<std::string> auth_password;
    std::optional<PrivProtocol> priv_protocol;
    std::optional<std::string> priv_password;
    std::optional<std::string> context_name;
    std::optional<snmp::Bytes> context_engine;
};

// Copies the ten session fields of any program's option record.
template <class Cli>
SessionOptions session_options(const Cli& cli) {
    SessionOptions o;
    o.snmp_version = cli.snmp_version;
    o.community = cli.community;
    o.engine_id = cli.engine_id;
    o.security_name = cli.security_name;
    o.auth_protocol = cli.auth_protocol;
    o.auth_password = cli.auth_password;
    o.priv_protocol = cli.priv_protocol;
    o.priv_password = cli.priv_password;
    o.context_name = cli.context_name;
    o.context_engine = cli.context_engine;
    return o;
}

using SecuritySettings = snmp::SecuritySettings;

// The first problem of the options as a finished message, or none.
std::optional<std::string> check_session_options(const SessionOptions& options);

std::expected<SecuritySettings, std::string> security_settings(const SessionOptions& options);

// Zeros the whole allocation of the buffer and releases it.
void wipe_secret(snmp::SecretBuffer buffer);

// Releases the settings, every password buffer through wipe_secret.
void wipe_security_settings(SecuritySettings settings);

// "{}:{}", or "[{}]:{}" for a host holding ":" that is not already bracketed.
using snmp::target_text;

// The process-wide DES salt state, made on first use from 4 random octets.
std::expected<std::shared_ptr<snmp::DesSaltState>, std::string> des_sender_state();

// The library's builder with this system's settings: the security settings,
// request timeout and construction limit = timeout, no retries, 65535
// bindings per request, strict response checking, the target as typed.
std::expected<snmp::ClientBuilder, std::string> client_builder(std::string_view host, std::uint16_t port,
                                                               std::chrono::seconds timeout,
                                                               const SessionOptions& options);

// Resolves the target text within the timeout and records the engine ID for
// every address it gives, in an engine cache handed to the builder.
asio::awaitable<std::expected<void, std::string>> register_engine_id(snmp::ClientBuilder& builder, std::string target,
                                                                     snmp::Bytes engine_id,
                                                                     std::chrono::seconds timeout);

// A ready client for the agent or receiver, or a finished error text.
asio::awaitable<std::expected<snmp::Client, std::string>> connect(std::string host, std::uint16_t port,
                                                                  std::chrono::seconds timeout,
                                                                  SessionOptions options);

}  // namespace dedu
