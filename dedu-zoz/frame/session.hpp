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

#include "dedu-zoz/frame/option_values.hpp"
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

// The thirteen session fields that every program's `Cli` holds (it derives
// from this record): the ten session options, and the target, which travels
// beside them to connect.
struct SessionArgs : SessionOptions {
    std::string host;
    std::uint16_t port = 161;
    std::uint64_t timeout = 5;
};

// Copies the ten session options out of a program's record.
SessionOptions session_options(const SessionArgs& args);

using SecuritySettings = snmp::SecuritySettings;

// Done, or the first problem of the options as a finished message.
std::expected<void, std::string> check_session_options(const SessionOptions& options);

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
                                                                  std::chrono::seconds timeout, SessionOptions options);

// The same for a program's record: its target, and a fresh copy of its
// session options. `args` must outlive the awaiting (the caller's Cli does).
asio::awaitable<std::expected<snmp::Client, std::string>> connect(const SessionArgs& args);

}  // namespace dedu
