#include "snmp/detail/usm_processor.hpp"

#include <array>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "snmp/detail/usm.hpp"
#include "snmp/engine.hpp"
#include "snmp/oid.hpp"
#include "snmp/processor.hpp"
#include "sys/sys.hpp"

namespace snmp::usm {

std::optional<std::string> report_text(const Oid& oid) {
    struct Known {
        const Oid* oid;
        const char* text;
    };
    static const Oid unknown_security_models{1, 3, 6, 1, 6, 3, 11, 2, 1, 1, 0};
    static const Oid invalid_msgs{1, 3, 6, 1, 6, 3, 11, 2, 1, 2, 0};
    static const Oid unknown_pdu_handlers{1, 3, 6, 1, 6, 3, 11, 2, 1, 3, 0};
    static const Oid unavailable_contexts{1, 3, 6, 1, 6, 3, 12, 1, 4, 0};
    static const Oid unknown_contexts{1, 3, 6, 1, 6, 3, 12, 1, 5, 0};
    static const std::array<Known, 11> known{{
        {&usm_stats_unsupported_sec_levels, "unsupported security level for this user"},
        {&usm_stats_not_in_time_windows, "message outside the time window"},
        {&usm_stats_unknown_user_names, "unknown user name"},
        {&usm_stats_unknown_engine_ids, "unknown engine ID"},
        {&usm_stats_wrong_digests, "wrong digest (check the authentication protocol and password)"},
        {&usm_stats_decryption_errors, "decryption error (check the privacy protocol and password)"},
        {&unknown_security_models, "unknown security model"},
        {&invalid_msgs, "invalid message"},
        {&unknown_pdu_handlers, "no handler for the PDU"},
        {&unavailable_contexts, "context unavailable"},
        {&unknown_contexts, "unknown context name"},
    }};
    for (const auto& k : known)
        if (*k.oid == oid) return std::string(k.text);
    return std::nullopt;
}

}  // namespace snmp::usm

namespace snmp {

namespace {

using Clock = EngineClock;

bool confirmed(PduType type) {
    return type == PduType::Get || type == PduType::GetNext || type == PduType::GetBulk || type == PduType::Set ||
           type == PduType::Inform;
}

Error security_error(std::string text) { return Error::of_kind(ErrorKind::Security, std::move(text)); }

class UsmProcessor final : public MessageProcessor {
public:
    UsmProcessor(UsmSecurity settings, ProcessorContext context, std::int32_t first_msg_id)
        : settings_(std::move(settings)), context_(std::move(context)), next_msg_id_(first_msg_id) {
        if (!context_.engine_cache) context_.engine_cache = std::make_shared<EngineCache>();
    }

    Version version() const override { return Version::V3; }

    asio::awaitable<std::expected<void, Error>> prepare(Transport& transport, PduType type) override {
        if (type == PduType::TrapV2 && context_.local_engine) co_return std::expected<void, Error>{};
        if (context_.engine_cache->find(transport.peer())) co_return std::expected<void, Error>{};
        co_return co_await discover(transport);
    }

    std::expected<Outgoing, Error> encode(const AnyPdu& any) override {
        const auto* pdu = std::get_if<Pdu>(&any);
        if (!pdu) return std::unexpected(Error::configuration("the SNMPv1 Trap-PDU cannot be sent in SNMPv3"));
        const auto now = Clock::now();
        usm::OutgoingMessage m;
        if (pdu->type == PduType::TrapV2 && context_.local_engine) {
            // We are the authoritative engine of our own traps (RFC 3414 1.5.1).
            m.engine_id = context_.local_engine->engine_id;
            m.boots = context_.local_engine->boots;
            m.time = context_.local_engine->engine_time(now);
        } else {
            const EngineRecord* record = context_.engine_cache->find(context_.peer);
            if (!record)
                return std::unexpected(
                    security_error(fmt::format("no SNMPv3 engine is known for {}", context_.peer_text)));
            m.engine_id = record->engine_id;
            if (record->time) {
                m.boots = record->time->boots;
                m.time = record->time->estimate(now);
            }
        }
        auto keys = keys_for(m.engine_id);
        if (!keys) return std::unexpected(std::move(keys.error()));
        if (*keys && (*keys)->priv) {
            if (auto ready = salts_for(*(*keys)->priv); !ready) return std::unexpected(std::move(ready.error()));
        }
        m.msg_id = take_msg_id();
        m.reportable = confirmed(pdu->type);
        m.user_name = settings_.security_name;
        m.scoped.context_engine_id = m.engine_id;
        m.scoped.context_name = settings_.context_name;
        m.scoped.pdu = *pdu;
        auto sealed = usm::seal_message(m, *keys, context_.des_salt_state.get(), aes_salts_.get());
        if (!sealed)
            return std::unexpected(
                Error::of_kind(ErrorKind::Encoding, fmt::format("cannot encode the message: {}", sealed.error())));
        sent_engine_ = m.engine_id;
        Outgoing out;
        out.datagram = std::move(*sealed);
        out.request_id = pdu->request_id;
        out.message_id = m.msg_id;
        return out;
    }

    Verdict accept(std::span<const std::uint8_t> datagram, const Outgoing& request) override {
        auto version = peek_version(datagram);
        if (!version) return Dropped{"undecodable datagram: " + version.error()};
        if (*version != wire_version_v3) return Dropped{"another SNMP version"};
        auto decoded = usm::decode_v3_message(datagram);
        if (!decoded) return Dropped{"undecodable datagram: " + decoded.error()};
        const auto& header = decoded->message.header;
        const auto& security = decoded->message.security;
        if (header.msg_id != request.message_id) return Dropped{"another message id"};
        const bool authenticated = header.flags & usm::flag_auth;
        const bool engine_matches = security.engine_id == sent_engine_;

        const usm::LocalizedKeys* keys = nullptr;
        if (authenticated) {
            if (!engine_matches) return Dropped{"an authenticated message of another engine"};
            auto k = keys_for(security.engine_id);
            if (!k) return std::move(k.error());
            if (!*k) return Dropped{"an authenticated message for a user without authentication"};
            keys = *k;
        }
        auto opened = usm::open_message(datagram, keys);
        if (!opened) return Dropped{opened.error()};
        auto* pdu = std::get_if<Pdu>(&opened->scoped.pdu);
        if (!pdu) return Dropped{"a Trap-PDU"};

        if (pdu->type == PduType::Report) return report(*opened, *pdu, authenticated, engine_matches, request);

        if ((header.flags & (usm::flag_auth | usm::flag_priv)) != level_flags())
            return Dropped{"a security level other than requested"};
        if (!engine_matches) return Dropped{"a message of another engine"};
        if (security.user_name != settings_.security_name) return Dropped{"a message for another user"};
        if (authenticated) {
            const auto now = Clock::now();
            if (!context_.engine_cache->in_time_window(context_.peer, security.boots, security.time, now))
                return Dropped{"a message outside the time window"};
            context_.engine_cache->learn_time(context_.peer, security.boots, security.time, now);
        }
        return Accepted{std::move(*pdu), std::move(opened->defects)};
    }

private:
    std::int32_t take_msg_id() {
        std::int32_t id = next_msg_id_;
        next_msg_id_ = next_msg_id_ == std::numeric_limits<std::int32_t>::max() ? 1 : next_msg_id_ + 1;
        return id;
    }

    std::uint8_t level_flags() const {
        if (std::holds_alternative<std::monostate>(settings_.credentials)) return 0;
        if (std::holds_alternative<AuthCredentials>(settings_.credentials)) return usm::flag_auth;
        return usm::flag_auth | usm::flag_priv;
    }

    // The keys made from the passwords, once: each password costs a
    // megabyte of hashing. None for noAuthNoPriv.
    std::expected<const usm::UserKeys*, std::string> user_keys() {
        if (std::holds_alternative<std::monostate>(settings_.credentials)) return nullptr;
        if (!user_keys_) {
            auto made = usm::user_keys(settings_.credentials);
            if (!made) return std::unexpected(made.error());
            user_keys_ = std::move(**made);
        }
        return &*user_keys_;
    }

    // The user's keys for the engine, localized once per engine.
    std::expected<const usm::LocalizedKeys*, Error> keys_for(const Bytes& engine_id) {
        if (std::holds_alternative<std::monostate>(settings_.credentials)) return nullptr;
        auto it = keys_.find(engine_id);
        if (it == keys_.end()) {
            auto failed = [](const std::string& why) {
                return std::unexpected(security_error(fmt::format("cannot localize the user's keys: {}", why)));
            };
            auto keys = user_keys();
            if (!keys) return failed(keys.error());
            auto made = usm::localize_keys(**keys, engine_id);
            if (!made) return failed(made.error());
            it = keys_.emplace(engine_id, std::move(*made)).first;
        }
        return &it->second;
    }

    std::expected<void, Error> salts_for(PrivAlgorithm priv) {
        if (priv == PrivAlgorithm::Des || priv == PrivAlgorithm::Des3) {
            if (context_.des_salt_state) return {};
            auto start = sys::random_u32();
            if (!start)
                return std::unexpected(security_error(fmt::format("failed to get random DES salt: {}", start.error())));
            context_.des_salt_state = std::make_shared<DesSaltState>(*start);
            return {};
        }
        if (aes_salts_) return {};
        auto made = random_aes_salt_state();
        if (!made)
            return std::unexpected(security_error(fmt::format("failed to get random AES salt: {}", made.error())));
        aes_salts_ = std::move(*made);
        return {};
    }

    Verdict report(const usm::IncomingMessage& in, const Pdu& pdu, bool authenticated, bool engine_matches,
                   const Outgoing& request) {
        if (pdu.varbinds.empty())
            return security_error(fmt::format("SNMPv3 report from {} without a variable", context_.peer_text));
        const Oid& oid = pdu.varbinds.front().oid;
        if (oid == usm::usm_stats_not_in_time_windows && authenticated && engine_matches) {
            // The engine told us its boots and time in an authenticated message
            // (RFC 3414 4): take them and send the request once more.
            context_.engine_cache->set_time(context_.peer, in.security.boots, in.security.time, Clock::now());
            if (!(time_resent_ && time_resent_request_ == request.request_id)) {
                time_resent_ = true;
                time_resent_request_ = request.request_id;
                return SendAgain{};
            }
        }
        if (oid == usm::usm_stats_unknown_engine_ids && !authenticated && !in.security.engine_id.empty() &&
            !engine_matches) {
            // The agent names another engine than ours for it. An expired
            // record gives way (and the request goes once more to the new
            // engine); an unexpired one, such as a given engine ID, stands.
            const auto now = Clock::now();
            auto recorded = context_.engine_cache->record(context_.peer, in.security.engine_id,
                                                          static_cast<std::uint32_t>(in.header.max_size), now);
            if (!recorded)
                return security_error(
                    fmt::format("SNMPv3 report from {}: unknown engine ID; the agent's engine ID is {} ({})",
                                context_.peer_text, engine_id_text(in.security.engine_id), recorded.error()));
            context_.engine_cache->learn_time(context_.peer, in.security.boots, in.security.time, now);
            if (!(engine_resent_ && engine_resent_request_ == request.request_id)) {
                engine_resent_ = true;
                engine_resent_request_ = request.request_id;
                return SendAgain{};
            }
        }
        auto text = usm::report_text(oid);
        if (!text) text = fmt::format("unexpected report {}", with_dot(oid));
        return security_error(fmt::format("SNMPv3 report from {}: {}", context_.peer_text, *text));
    }

    // RFC 3414 section 4: a noAuthNoPriv request with an empty engine ID gets
    // a Report that carries the engine ID, boots and time.
    asio::awaitable<std::expected<void, Error>> discover(Transport& transport) {
        usm::OutgoingMessage m;
        m.msg_id = take_msg_id();
        m.reportable = true;
        m.scoped.pdu = Pdu{PduType::Get, transport.next_request_id(), 0, 0, {}};
        auto sealed = usm::seal_message(m, nullptr, nullptr, nullptr);
        if (!sealed)
            co_return std::unexpected(Error::of_kind(
                ErrorKind::Encoding, fmt::format("cannot encode the discovery message: {}", sealed.error())));
        if (auto sent = co_await transport.send(*sealed); !sent) co_return std::unexpected(std::move(sent.error()));
        const auto deadline = std::chrono::steady_clock::now() + transport.request_timeout();
        // These keys need no engine ID: make them while the report is on its
        // way. A failure is reported where the keys are used.
        (void)user_keys();
        for (;;) {
            auto datagram = co_await transport.receive(deadline);
            if (!datagram) co_return std::unexpected(std::move(datagram.error()));
            if (!*datagram) break;
            auto opened = usm::open_message(**datagram, nullptr);
            if (!opened || opened->header.msg_id != m.msg_id) continue;
            const auto* pdu = std::get_if<Pdu>(&opened->scoped.pdu);
            if (!pdu || pdu->type != PduType::Report) continue;
            const auto& sec = opened->security;
            if (sec.engine_id.empty())
                co_return std::unexpected(security_error(
                    fmt::format("engine discovery with {}: the report names no engine ID", transport.peer_text())));
            const auto now = Clock::now();
            auto recorded = context_.engine_cache->record(transport.peer(), sec.engine_id,
                                                          static_cast<std::uint32_t>(opened->header.max_size), now);
            if (!recorded)
                co_return std::unexpected(security_error(
                    fmt::format("engine discovery with {}: {}", transport.peer_text(), recorded.error())));
            context_.engine_cache->learn_time(transport.peer(), sec.boots, sec.time, now);
            co_return std::expected<void, Error>{};
        }
        co_return std::unexpected(Error::timeout_before_request(
            transport.request_timeout(), fmt::format("an engine discovery report from {}", transport.peer_text()), 0));
    }

    UsmSecurity settings_;
    ProcessorContext context_;
    std::shared_ptr<AesSaltState> aes_salts_;
    std::optional<usm::UserKeys> user_keys_;
    std::map<Bytes, usm::LocalizedKeys> keys_;
    Bytes sent_engine_;
    std::int32_t next_msg_id_;
    bool time_resent_ = false;
    std::int32_t time_resent_request_ = 0;
    bool engine_resent_ = false;
    std::int32_t engine_resent_request_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<MessageProcessor>, Error> make_usm_processor(UsmSecurity settings,
                                                                           ProcessorContext context) {
    if (settings.security_name.empty() || settings.security_name.size() > 32)
        return std::unexpected(Error::configuration(
            fmt::format("USM username must contain 1 through 32 octets (got {})", settings.security_name.size())));
    if (auto ok = check_usm_passwords(settings.credentials); !ok)
        return std::unexpected(Error::configuration(ok.error()));
    if (auto ok = usm::init_crypto(); !ok) return std::unexpected(Error::configuration(ok.error()));
    auto start = sys::random_u32();
    if (!start)
        return std::unexpected(
            Error::configuration(fmt::format("no random source for message ids: {}", start.error())));
    // Room to count up before msgID wraps.
    auto first = static_cast<std::int32_t>(*start % 0x40000000u) + 1;
    return std::make_unique<UsmProcessor>(std::move(settings), std::move(context), first);
}

}  // namespace snmp
