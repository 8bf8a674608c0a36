/*
 * Turns the session options into an SNMP client. check_session_options validates the option
 * combination before any network use, and it builds the same security settings that client_builder
 * later uses, then wipes them. connect first makes the builder with the security settings and
 * timeouts. It then registers an engine ID for every resolved address when one is given, adds a
 * process-wide DES salt state for DES or 3DES privacy, and awaits build. Every failure comes back
 * as a finished message.
 */
#include "dedu-zoz/frame/session.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "snmp/engine.hpp"
#include "snmp/resolve.hpp"
#include "sys/sys.hpp"

namespace dedu {

namespace {

// Maps one to one onto the library's enum; the return after the switch is reached only for a value
// outside the enumerators.
snmp::AuthAlgorithm auth_algorithm(AuthProtocol p) {
    switch (p) {
    case AuthProtocol::Md5: return snmp::AuthAlgorithm::Md5;
    case AuthProtocol::Sha: return snmp::AuthAlgorithm::Sha1;
    case AuthProtocol::Sha224: return snmp::AuthAlgorithm::Sha224;
    case AuthProtocol::Sha256: return snmp::AuthAlgorithm::Sha256;
    case AuthProtocol::Sha384: return snmp::AuthAlgorithm::Sha384;
    case AuthProtocol::Sha512: return snmp::AuthAlgorithm::Sha512;
    }
    return snmp::AuthAlgorithm::Sha1;
}

snmp::PrivAlgorithm priv_algorithm(PrivProtocol p) {
    switch (p) {
    case PrivProtocol::Des: return snmp::PrivAlgorithm::Des;
    case PrivProtocol::Des3: return snmp::PrivAlgorithm::Des3;
    case PrivProtocol::Aes128: return snmp::PrivAlgorithm::Aes128;
    case PrivProtocol::Aes192: return snmp::PrivAlgorithm::Aes192;
    case PrivProtocol::Aes192Reeder: return snmp::PrivAlgorithm::Aes192Reeder;
    case PrivProtocol::Aes256: return snmp::PrivAlgorithm::Aes256;
    case PrivProtocol::Aes256Reeder: return snmp::PrivAlgorithm::Aes256Reeder;
    }
    return snmp::PrivAlgorithm::Aes128;
}

snmp::Version version(SnmpVersion v) {
    switch (v) {
    case SnmpVersion::V1: return snmp::Version::V1;
    case SnmpVersion::V2c: return snmp::Version::V2c;
    case SnmpVersion::V3: return snmp::Version::V3;
    }
    return snmp::Version::V1;
}

// Copies the text's bytes as they are, with no change of encoding.
snmp::Bytes octets(std::string_view text) { return snmp::Bytes(text.begin(), text.end()); }

}  // namespace

// The cast needs SessionArgs to derive from SessionOptions. It copies only the SessionOptions part
// of the arguments.
SessionOptions session_options(const SessionArgs& args) { return static_cast<const SessionOptions&>(args); }

std::expected<void, std::string> check_session_options(const SessionOptions& o) {
    // Every SNMPv3-only option given is collected so that one message names them all, for example
    // "options --engine-id, --context-name are valid for SNMPv3 only".
    std::vector<std::string_view> v3_only;
    if (o.engine_id) v3_only.push_back("--engine-id");
    if (o.security_name) v3_only.push_back("--security-name");
    if (o.auth_protocol) v3_only.push_back("--auth-protocol");
    if (o.auth_password) v3_only.push_back("--auth-password");
    if (o.priv_protocol) v3_only.push_back("--priv-protocol");
    if (o.priv_password) v3_only.push_back("--priv-password");
    if (o.context_name) v3_only.push_back("--context-name");
    if (o.context_engine) v3_only.push_back("--context-engine");

    if (o.snmp_version != SnmpVersion::V3) {
        if (!v3_only.empty())
            return std::unexpected(fmt::format("options {} are valid for SNMPv3 only", fmt::join(v3_only, ", ")));
    } else {
        // An empty security name is refused here, while security_settings checks only that one is
        // present.
        if (!o.security_name || o.security_name->empty())
            return std::unexpected(std::string("SNMPv3 requires --security-name"));

        const bool privacy = o.priv_protocol || o.priv_password;
        // Without an authentication protocol, any privacy option or an authentication password is
        // an error. With one, the password is required, and the privacy protocol and password must
        // both be present or both absent.
        if (!o.auth_protocol) {
            if (privacy) return std::unexpected(std::string("SNMPv3 privacy requires authentication"));
            if (o.auth_password)
                return std::unexpected(
                    std::string("SNMPv3 authentication and privacy each require both a protocol and a password"));
        } else if (!o.auth_password || (o.priv_protocol.has_value() != o.priv_password.has_value())) {
            return std::unexpected(
                std::string("SNMPv3 authentication and privacy each require both a protocol and a password"));
        }

        // Without --engine-id any --context-engine is refused. With it, the two byte strings must
        // be equal.
        if (!o.engine_id) {
            if (o.context_engine)
                return std::unexpected(
                    std::string("a context engine different from the authoritative engine is not supported. Omit "
                                "--context-engine, or set --engine-id to the same hexadecimal value"));
        } else {
            if (auto ok = snmp::check_engine_id(*o.engine_id); !ok)
                return std::unexpected(fmt::format("invalid engine ID: {}", ok.error()));
            if (o.context_engine && *o.context_engine != *o.engine_id)
                return std::unexpected(std::string(
                    "context engine must match the authoritative engine ID. This client uses the authoritative "
                    "engine as contextEngineID"));
        }
    }

    // Building the real settings also runs the library's password checks before any network use.
    // The built secrets are wiped at once.
    auto settings = security_settings(o);
    if (!settings) return std::unexpected(settings.error());
    wipe_security_settings(std::move(*settings));
    return {};
}

std::expected<SecuritySettings, std::string> security_settings(const SessionOptions& o) {
    // For v1 and v2c only the community bytes and the version are used; the SNMPv3 fields are
    // ignored here.
    if (o.snmp_version != SnmpVersion::V3) return snmp::CommunitySecurity{octets(o.community), version(o.snmp_version)};

    if (!o.security_name) return std::unexpected(std::string("SNMPv3 requires --security-name"));
    snmp::UsmSecurity usm;
    usm.security_name = octets(*o.security_name);

    const bool ap = o.auth_protocol.has_value(), aw = o.auth_password.has_value();
    const bool pp = o.priv_protocol.has_value(), pw = o.priv_password.has_value();
    bool auth_only = false;
    // The four presence flags pick the credentials: none, authentication only, or authentication
    // with privacy. Any other mix is an error, since client_builder calls this function without
    // check_session_options having run.
    if (!ap && !aw && !pp && !pw) {
        usm.credentials = std::monostate{};
    } else if (ap && aw && !pp && !pw) {
        usm.credentials = snmp::AuthCredentials{auth_algorithm(*o.auth_protocol), snmp::SecretBuffer(*o.auth_password)};
        auth_only = true;
    } else if (ap && aw && pp && pw) {
        usm.credentials =
            snmp::AuthPrivCredentials{auth_algorithm(*o.auth_protocol), snmp::SecretBuffer(*o.auth_password),
                                      priv_algorithm(*o.priv_protocol), snmp::SecretBuffer(*o.priv_password)};
    } else {
        return std::unexpected(
            std::string("SNMPv3 privacy requires authentication, and each protocol requires its password"));
    }

    // A failed check with authentication only says "authentication"; with both protocols, or with
    // none, it says "USM".
    if (auto ok = snmp::check_usm_passwords(usm.credentials); !ok) {
        std::string text = auth_only ? fmt::format("invalid authentication settings: {}", ok.error())
                                     : fmt::format("invalid USM settings: {}", ok.error());
        // The secrets already built are wiped before the error is returned.
        wipe_security_settings(std::move(usm));
        return std::unexpected(std::move(text));
    }

    // The context name is set only after the credentials passed their checks.
    if (o.context_name) usm.context_name = octets(*o.context_name);
    return usm;
}

// Taking the buffer by value means the moved-in secret is wiped here, and then its copy ends with
// this call.
void wipe_secret(snmp::SecretBuffer buffer) { buffer.wipe(); }

// Only the two USM credential kinds hold passwords. Community settings and USM without
// authentication are left as they are.
void wipe_security_settings(SecuritySettings settings) {
    auto* usm = std::get_if<snmp::UsmSecurity>(&settings);
    if (!usm) return;
    if (auto* a = std::get_if<snmp::AuthCredentials>(&usm->credentials)) {
        wipe_secret(std::move(a->auth_password));
    } else if (auto* ap = std::get_if<snmp::AuthPrivCredentials>(&usm->credentials)) {
        wipe_secret(std::move(ap->auth_password));
        wipe_secret(std::move(ap->priv_password));
    }
}

std::expected<std::shared_ptr<snmp::DesSaltState>, std::string> des_sender_state() {
    // The one process-wide value: published once, then only read.
    static std::atomic<std::shared_ptr<snmp::DesSaltState>> state;
    // Once a state has been published, every later call returns that same one without drawing a
    // random number.
    if (auto existing = state.load()) return existing;

    auto n = sys::random_u32();
    if (!n) return std::unexpected(fmt::format("failed to get random DES salt: {}", n.error()));
    // n % 2147483646 lies in 0 to 2147483645, so the start value lies in 2 to 2147483647. For
    // example, n = 0 gives 2 and n = 2147483645 gives 2147483647.
    auto fresh = std::make_shared<snmp::DesSaltState>(*n % 2147483646u + 2u);

    std::shared_ptr<snmp::DesSaltState> expected;
    // If another thread published first, the exchange fails and loads that state into expected.
    // This fresh one is dropped, and every caller ends up with the same state.
    if (state.compare_exchange_strong(expected, fresh)) return fresh;
    return expected;
}

std::expected<snmp::ClientBuilder, std::string> client_builder(std::string_view host, std::uint16_t port,
                                                               std::chrono::seconds timeout,
                                                               const SessionOptions& options) {
    auto security = security_settings(options);
    if (!security) return std::unexpected(std::move(security.error()));
    snmp::ClientBuilder builder;
    // The timeout in milliseconds serves as both the per-request and the construction limit. With
    // retries at 0, each request gets exactly one try.
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    builder.security(std::move(*security))
        .request_timeout(limit)
        .retries(0)
        .max_oids_per_request(65535)
        .strict_response_checking(true)
        .target(std::string(host), port)
        .construction_timeout(limit);
    return builder;
}

namespace {

using asio::ip::udp;

// Host and port of a target text: "[h]:p" or "h:p".
std::pair<std::string, std::string> split_target(const std::string& target) {
    // Example: "[::1]:161" gives "::1" and "161". Without "]:" the text falls through to the
    // last-colon split.
    if (!target.empty() && target.front() == '[') {
        auto close = target.find("]:");
        if (close != std::string::npos) return {target.substr(1, close - 1), target.substr(close + 2)};
    }
    // Example: "host:161" gives "host" and "161". Text without a colon keeps the whole text as the
    // host and an empty port.
    auto colon = target.rfind(':');
    if (colon == std::string::npos) return {target, std::string()};
    return {target.substr(0, colon), target.substr(colon + 1)};
}

asio::awaitable<std::expected<std::vector<udp::endpoint>, std::string>> resolve_target(const std::string& target,
                                                                                       std::chrono::seconds timeout) {
    // The deadline is fixed once, so the whole lookup shares a single timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto [host, port] = split_target(target);
    asio::error_code ec;
    auto literal = asio::ip::make_address(host, ec);
    if (!ec) {
        unsigned long number = 0;
        auto [end, err] = std::from_chars(port.data(), port.data() + port.size(), number);
        // The port must be all digits and at most 65535. An empty or other port goes on to the
        // resolver with the literal host.
        if (err == std::errc() && end == port.data() + port.size() && number <= 65535)
            co_return std::vector<udp::endpoint>{udp::endpoint(literal, static_cast<std::uint16_t>(number))};
    }
    // The result tells a timeout apart from a resolver error, and each gets its own message.
    auto found = co_await snmp::resolve_until(std::move(host), std::move(port), deadline);
    if (found.timed_out)
        co_return std::unexpected(fmt::format("failed to resolve {}: timeout after {} s", target, timeout.count()));
    if (found.error) co_return std::unexpected(fmt::format("failed to resolve {}: {}", target, found.error.message()));
    co_return std::move(found.endpoints);
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> register_engine_id(snmp::ClientBuilder& builder, std::string target,
                                                                     snmp::Bytes engine_id,
                                                                     std::chrono::seconds timeout) {
    auto addresses = co_await resolve_target(target, timeout);
    if (!addresses) co_return std::unexpected(std::move(addresses.error()));
    // An empty address list is an error, so the cache never stays empty.
    if (addresses->empty()) co_return std::unexpected(fmt::format("failed to resolve {}: no addresses", target));
    if (auto ok = snmp::check_engine_id(engine_id); !ok)
        co_return std::unexpected(fmt::format("invalid engine ID: {}", ok.error()));
    // A new cache gets the engine ID for each resolved address, so the client finds it whichever
    // address it uses.
    auto cache = std::make_shared<snmp::EngineCache>();
    for (const auto& address : *addresses) {
        auto recorded = cache->record(address, engine_id, snmp::max_udp_payload, snmp::EngineClock::now());
        if (!recorded)
            co_return std::unexpected(
                fmt::format("failed to use engine ID for {}: {}", snmp::endpoint_text(address), recorded.error()));
    }
    // The builder receives the cache only after every address was recorded.
    builder.engine_cache(std::move(cache));
    co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<snmp::Client, std::string>> connect(std::string host, std::uint16_t port,
                                                                  std::chrono::seconds timeout,
                                                                  SessionOptions options) {
    auto builder = client_builder(host, port, timeout, options);
    if (!builder) co_return std::unexpected(std::move(builder.error()));
    // Registering the engine ID needs name resolution, so it happens here in the coroutine rather
    // than in client_builder.
    if (options.engine_id) {
        auto registered = co_await register_engine_id(*builder, target_text(host, port), *options.engine_id, timeout);
        if (!registered) co_return std::unexpected(std::move(registered.error()));
    }
    // Comparing the optional protocol with an enumerator is false when no protocol was given, so
    // only DES and 3DES privacy get the salt state.
    if (options.snmp_version == SnmpVersion::V3 &&
        (options.priv_protocol == PrivProtocol::Des || options.priv_protocol == PrivProtocol::Des3)) {
        auto state = des_sender_state();
        if (!state) co_return std::unexpected(std::move(state.error()));
        builder->des_salt_state(std::move(*state));
    }
    auto client = co_await builder->build();
    // The library's error text is prefixed so that it reads as a connection failure.
    if (!client) co_return std::unexpected(fmt::format("SNMP connection failed: {}", client.error().text()));
    co_return std::move(*client);
}

asio::awaitable<std::expected<snmp::Client, std::string>> connect(const SessionArgs& args) {
    // Named arguments: g++ 12 mishandles some temporaries inside co_await.
    SessionOptions options = session_options(args);
    std::string host = args.host;
    // The timeout comes from the command line as whole seconds.
    const std::chrono::seconds timeout(args.timeout);
    // The named locals are moved into the inner coroutine, which keeps its own copies for as long
    // as it runs.
    co_return co_await connect(std::move(host), args.port, timeout, std::move(options));
}

}  // namespace dedu
