#include "snmp/detail/usm.hpp"

#include <fmt/format.h>

#include "snmp/usm_crypto.hpp"

namespace snmp::usm {

namespace {

constexpr std::uint32_t max_int31 = 2147483647;
constexpr std::size_t max_user_name = 32;

// A non-negative INTEGER of at most 2^31-1, read strictly: these fields decide
// keys and time windows, so a malformed one is refused, not repaired.
std::expected<std::uint32_t, std::string> read_uint31(ber::Reader& r, const char* what) {
    auto c = r.expect(tag::integer, what);
    if (!c) return std::unexpected(c.error());
    if (c->empty() || c->size() > 5) return std::unexpected(fmt::format("{}: INTEGER of {} octets", what, c->size()));
    if ((*c)[0] & 0x80) return std::unexpected(fmt::format("{}: negative value", what));
    std::uint64_t v = 0;
    for (std::uint8_t b : *c) v = (v << 8) | b;
    if (v > max_int31) return std::unexpected(fmt::format("{}: {} is out of range", what, v));
    return static_cast<std::uint32_t>(v);
}

std::expected<Bytes, std::string> read_octets(ber::Reader& r, const char* what) {
    auto c = r.expect(tag::octet_string, what);
    if (!c) return std::unexpected(c.error());
    return Bytes(c->begin(), c->end());
}

// Position of msgAuthenticationParameters' content in a message.
std::expected<std::size_t, std::string> auth_offset_in(std::span<const std::uint8_t> datagram,
                                                       std::span<const std::uint8_t> security_sequence) {
    ber::Reader outer(security_sequence);
    auto seq = outer.expect(ber::sequence, "security parameters");
    if (!seq) return std::unexpected(seq.error());
    ber::Reader r(*seq);
    for (const char* what :
         {"msgAuthoritativeEngineID", "msgAuthoritativeEngineBoots", "msgAuthoritativeEngineTime", "msgUserName"}) {
        auto t = r.next();
        if (!t) return std::unexpected(fmt::format("{}: {}", what, t.error()));
    }
    auto auth = r.expect(tag::octet_string, "msgAuthenticationParameters");
    if (!auth) return std::unexpected(auth.error());
    return static_cast<std::size_t>(auth->data() - datagram.data());
}

}  // namespace

std::expected<Bytes, std::string> encode_security_parameters(const SecurityParameters& p) {
    if (p.boots > max_int31) return std::unexpected(fmt::format("engine boots {} is out of range", p.boots));
    if (p.time > max_int31) return std::unexpected(fmt::format("engine time {} is out of range", p.time));
    if (p.user_name.size() > max_user_name)
        return std::unexpected(
            fmt::format("USM username must contain 1 through 32 octets (got {})", p.user_name.size()));
    Bytes out;
    ber::Writer w(out);
    std::size_t mark = w.begin(ber::sequence);
    w.tlv(tag::octet_string, p.engine_id);
    w.signed_integer(tag::integer, p.boots);
    w.signed_integer(tag::integer, p.time);
    w.tlv(tag::octet_string, p.user_name);
    w.tlv(tag::octet_string, p.auth_params);
    w.tlv(tag::octet_string, p.priv_params);
    w.end(mark);
    return out;
}

std::expected<SecurityParameters, std::string> decode_security_parameters(std::span<const std::uint8_t> sequence) {
    ber::Reader outer(sequence);
    auto seq = outer.expect(ber::sequence, "security parameters");
    if (!seq) return std::unexpected(seq.error());
    if (!outer.empty()) return std::unexpected(std::string("security parameters: trailing octets"));
    ber::Reader r(*seq);
    SecurityParameters p;
    auto engine = read_octets(r, "msgAuthoritativeEngineID");
    if (!engine) return std::unexpected(engine.error());
    p.engine_id = std::move(*engine);
    if (p.engine_id.size() > 32)
        return std::unexpected(fmt::format("msgAuthoritativeEngineID of {} octets", p.engine_id.size()));
    auto boots = read_uint31(r, "msgAuthoritativeEngineBoots");
    if (!boots) return std::unexpected(boots.error());
    p.boots = *boots;
    auto time = read_uint31(r, "msgAuthoritativeEngineTime");
    if (!time) return std::unexpected(time.error());
    p.time = *time;
    auto user = read_octets(r, "msgUserName");
    if (!user) return std::unexpected(user.error());
    if (user->size() > max_user_name) return std::unexpected(fmt::format("msgUserName of {} octets", user->size()));
    p.user_name = std::move(*user);
    auto auth = read_octets(r, "msgAuthenticationParameters");
    if (!auth) return std::unexpected(auth.error());
    p.auth_params = std::move(*auth);
    auto priv = read_octets(r, "msgPrivacyParameters");
    if (!priv) return std::unexpected(priv.error());
    p.priv_params = std::move(*priv);
    if (!r.empty()) return std::unexpected(std::string("security parameters: trailing octets"));
    return p;
}

std::expected<EncodedV3, std::string> encode_v3_message(const V3Message& m) {
    const HeaderData& h = m.header;
    if (h.msg_id < 0) return std::unexpected(fmt::format("msgID {} is out of range", h.msg_id));
    if (h.max_size < min_max_size) return std::unexpected(fmt::format("msgMaxSize {} is out of range", h.max_size));
    if (h.security_model < 1)
        return std::unexpected(fmt::format("msgSecurityModel {} is out of range", h.security_model));
    auto security = encode_security_parameters(m.security);
    if (!security) return std::unexpected(security.error());

    EncodedV3 out;
    ber::Writer w(out.bytes);
    std::size_t mark = w.begin(ber::sequence);
    w.signed_integer(tag::integer, wire_version_v3);
    std::size_t header = w.begin(ber::sequence);
    w.signed_integer(tag::integer, h.msg_id);
    w.signed_integer(tag::integer, h.max_size);
    w.tlv(tag::octet_string, std::span<const std::uint8_t>(&h.flags, 1));
    w.signed_integer(tag::integer, h.security_model);
    w.end(header);
    w.tlv(tag::octet_string, *security);
    if (h.flags & flag_priv) w.tlv(tag::octet_string, m.data);
    else out.bytes.insert(out.bytes.end(), m.data.begin(), m.data.end());
    w.end(mark);

    auto decoded = decode_v3_message(out.bytes);
    if (!decoded) return std::unexpected(decoded.error());
    out.auth_offset = decoded->auth_offset;
    return out;
}

std::expected<DecodedV3, std::string> decode_v3_message(std::span<const std::uint8_t> datagram) {
    ber::Reader outer(datagram);
    auto seq = outer.expect(ber::sequence, "message");
    if (!seq) return std::unexpected(seq.error());
    if (!outer.empty()) return std::unexpected(fmt::format("{} trailing octets after the message", outer.remaining()));
    ber::Reader r(*seq);
    auto version = read_uint31(r, "msgVersion");
    if (!version) return std::unexpected(version.error());
    if (*version != static_cast<std::uint32_t>(wire_version_v3))
        return std::unexpected(fmt::format("not an SNMPv3 message (version {})", *version));

    DecodedV3 out;
    HeaderData& h = out.message.header;
    auto global = r.expect(ber::sequence, "msgGlobalData");
    if (!global) return std::unexpected(global.error());
    ber::Reader g(*global);
    auto id = read_uint31(g, "msgID");
    if (!id) return std::unexpected(id.error());
    h.msg_id = static_cast<std::int32_t>(*id);
    auto max_size = read_uint31(g, "msgMaxSize");
    if (!max_size) return std::unexpected(max_size.error());
    if (*max_size < static_cast<std::uint32_t>(min_max_size))
        return std::unexpected(fmt::format("msgMaxSize: {} is out of range", *max_size));
    h.max_size = static_cast<std::int32_t>(*max_size);
    auto flags = g.expect(tag::octet_string, "msgFlags");
    if (!flags) return std::unexpected(flags.error());
    if (flags->size() != 1) return std::unexpected(fmt::format("msgFlags of {} octets", flags->size()));
    h.flags = (*flags)[0];
    if ((h.flags & flag_priv) && !(h.flags & flag_auth))
        return std::unexpected(std::string("msgFlags: privacy without authentication"));
    auto model = read_uint31(g, "msgSecurityModel");
    if (!model) return std::unexpected(model.error());
    h.security_model = static_cast<std::int32_t>(*model);
    if (!g.empty()) return std::unexpected(std::string("msgGlobalData: trailing octets"));
    if (h.security_model != security_model_usm)
        return std::unexpected(fmt::format("unsupported security model {}", h.security_model));

    auto security = r.expect(tag::octet_string, "msgSecurityParameters");
    if (!security) return std::unexpected(security.error());
    auto params = decode_security_parameters(*security);
    if (!params) return std::unexpected(params.error());
    out.message.security = std::move(*params);
    auto offset = auth_offset_in(datagram, *security);
    if (!offset) return std::unexpected(offset.error());
    out.auth_offset = *offset;

    const std::uint8_t* data_start = seq->data() + (seq->size() - r.remaining());
    auto data = r.next();
    if (!data) return std::unexpected("msgData: " + data.error());
    if (h.flags & flag_priv) {
        if (data->tag != tag::octet_string)
            return std::unexpected(fmt::format("encryptedPDU: expected tag 0x04, got 0x{:02x}", data->tag));
        out.message.data.assign(data->content.begin(), data->content.end());
    } else {
        if (data->tag != ber::sequence)
            return std::unexpected(fmt::format("ScopedPDU: expected tag 0x30, got 0x{:02x}", data->tag));
        // The whole TLV, tag and length included: it is what decode_scoped_pdu reads.
        out.message.data.assign(data_start, data->content.data() + data->content.size());
    }
    if (!r.empty()) return std::unexpected(std::string("trailing octets inside the message"));
    return out;
}

std::expected<Bytes, std::string> encode_scoped_pdu(const ScopedPdu& s) {
    Bytes out;
    ber::Writer w(out);
    std::size_t mark = w.begin(ber::sequence);
    w.tlv(tag::octet_string, s.context_engine_id);
    w.tlv(tag::octet_string, s.context_name);
    if (auto ok = encode_pdu(w, s.pdu); !ok) return std::unexpected(ok.error());
    w.end(mark);
    return out;
}

std::expected<DecodedScopedPdu, std::string> decode_scoped_pdu(std::span<const std::uint8_t> data) {
    ber::Reader outer(data);
    auto seq = outer.expect(ber::sequence, "ScopedPDU");
    if (!seq) return std::unexpected(seq.error());
    ber::Reader r(*seq);
    DecodedScopedPdu out;
    auto engine = read_octets(r, "contextEngineID");
    if (!engine) return std::unexpected(engine.error());
    out.scoped.context_engine_id = std::move(*engine);
    auto name = read_octets(r, "contextName");
    if (!name) return std::unexpected(name.error());
    out.scoped.context_name = std::move(*name);
    auto pdu_tlv = r.next();
    if (!pdu_tlv) return std::unexpected("PDU: " + pdu_tlv.error());
    auto pdu = decode_pdu(*pdu_tlv, out.defects);
    if (!pdu) return std::unexpected(pdu.error());
    if (!r.empty()) return std::unexpected(std::string("trailing octets inside the ScopedPDU"));
    out.scoped.pdu = std::move(*pdu);
    return out;
}

std::expected<std::optional<UserKeys>, std::string> user_keys(const UsmCredentials& credentials) {
    if (std::holds_alternative<std::monostate>(credentials)) return std::optional<UserKeys>();
    UserKeys keys;
    const SecretBuffer* auth_password = nullptr;
    const AuthPrivCredentials* with_priv = std::get_if<AuthPrivCredentials>(&credentials);
    if (const auto* a = std::get_if<AuthCredentials>(&credentials)) {
        keys.auth = a->auth;
        auth_password = &a->auth_password;
    } else {
        keys.auth = with_priv->auth;
        auth_password = &with_priv->auth_password;
        keys.priv = with_priv->priv;
    }
    auto auth_ku = password_to_key(keys.auth, auth_password->bytes());
    if (!auth_ku) return std::unexpected(auth_ku.error());
    keys.auth_ku = std::move(*auth_ku);
    if (with_priv) {
        // One password used for both keys (as is common) is hashed once.
        if (std::ranges::equal(with_priv->priv_password.bytes(), auth_password->bytes())) {
            keys.priv_ku = SecretBuffer(keys.auth_ku.bytes());
        } else {
            auto priv_ku = password_to_key(keys.auth, with_priv->priv_password.bytes());
            if (!priv_ku) return std::unexpected(priv_ku.error());
            keys.priv_ku = std::move(*priv_ku);
        }
    }
    return std::optional<UserKeys>(std::move(keys));
}

std::expected<LocalizedKeys, std::string> localize_keys(const UserKeys& keys, std::span<const std::uint8_t> engine_id) {
    LocalizedKeys out;
    out.auth = keys.auth;
    out.priv = keys.priv;
    if (keys.priv) {
        auto kul = localize_key(keys.auth, keys.priv_ku.bytes(), engine_id);
        if (!kul) return std::unexpected(kul.error());
        auto pk = extend_privacy_key(keys.auth, *keys.priv, kul->bytes(), engine_id);
        if (!pk) return std::unexpected(pk.error());
        out.priv_key = std::move(*pk);
    }
    auto ak = localize_key(keys.auth, keys.auth_ku.bytes(), engine_id);
    if (!ak) return std::unexpected(ak.error());
    out.auth_key = std::move(*ak);
    return out;
}

std::expected<std::optional<LocalizedKeys>, std::string> localize_user(const UsmCredentials& credentials,
                                                                       std::span<const std::uint8_t> engine_id) {
    auto keys = user_keys(credentials);
    if (!keys) return std::unexpected(keys.error());
    if (!*keys) return std::optional<LocalizedKeys>();
    auto localized = localize_keys(**keys, engine_id);
    if (!localized) return std::unexpected(localized.error());
    return std::optional<LocalizedKeys>(std::move(*localized));
}

std::expected<Bytes, std::string> seal_message(const OutgoingMessage& out, const LocalizedKeys* keys,
                                               DesSaltState* des_salts, AesSaltState* aes_salts) {
    V3Message m;
    m.header.msg_id = out.msg_id;
    m.header.max_size = out.max_size;
    m.header.flags = out.reportable ? flag_reportable : 0;
    m.security.engine_id = out.engine_id;
    m.security.boots = out.boots;
    m.security.time = out.time;
    m.security.user_name = out.user_name;

    auto scoped = encode_scoped_pdu(out.scoped);
    if (!scoped) return std::unexpected(scoped.error());
    if (keys) {
        m.header.flags |= flag_auth;
        m.security.auth_params.assign(mac_length(keys->auth), 0);
    }
    if (keys && keys->priv) {
        m.header.flags |= flag_priv;
        const PrivAlgorithm priv = *keys->priv;
        PrivParams salt{};
        if (priv == PrivAlgorithm::Des || priv == PrivAlgorithm::Des3) {
            if (!des_salts) return std::unexpected(std::string("DES privacy needs a DES salt state"));
            salt = des_salts->next_salt(out.boots);
        } else {
            if (!aes_salts) return std::unexpected(std::string("AES privacy needs an AES salt state"));
            salt = aes_salts->next_salt();
        }
        auto encrypted = encrypt(priv, keys->priv_key.bytes(), out.boots, out.time, salt, *scoped);
        if (!encrypted) return std::unexpected(encrypted.error());
        m.security.priv_params.assign(salt.begin(), salt.end());
        m.data = std::move(*encrypted);
    } else {
        m.data = std::move(*scoped);
    }
    auto encoded = encode_v3_message(m);
    if (!encoded) return std::unexpected(encoded.error());
    if (keys) {
        if (auto ok = sign_message(keys->auth, keys->auth_key.bytes(), encoded->bytes, encoded->auth_offset); !ok)
            return std::unexpected(ok.error());
    }
    return std::move(encoded->bytes);
}

std::expected<IncomingMessage, std::string> open_message(std::span<const std::uint8_t> datagram,
                                                         const LocalizedKeys* keys) {
    auto decoded = decode_v3_message(datagram);
    if (!decoded) return std::unexpected(decoded.error());
    V3Message& m = decoded->message;
    const bool auth = m.header.flags & flag_auth, priv = m.header.flags & flag_priv;
    if (auth) {
        if (!keys) return std::unexpected(std::string("unsupported security level: the message is authenticated"));
        if (m.security.auth_params.size() != mac_length(keys->auth))
            return std::unexpected(fmt::format("authentication parameters of {} octets, {} expected",
                                               m.security.auth_params.size(), mac_length(keys->auth)));
        if (auto ok = verify_message(keys->auth, keys->auth_key.bytes(), datagram, decoded->auth_offset); !ok)
            return std::unexpected(ok.error());
    }
    Bytes clear;
    if (priv) {
        if (!keys->priv) return std::unexpected(std::string("unsupported security level: the message is encrypted"));
        auto d = decrypt(*keys->priv, keys->priv_key.bytes(), m.security.boots, m.security.time, m.security.priv_params,
                         m.data);
        if (!d) return std::unexpected(d.error());
        clear = std::move(*d);
    } else {
        clear = std::move(m.data);
    }
    auto scoped = decode_scoped_pdu(clear);
    if (!scoped) return std::unexpected(priv ? "decryption error: " + scoped.error() : scoped.error());
    IncomingMessage in;
    in.header = m.header;
    in.security = std::move(m.security);
    in.scoped = std::move(scoped->scoped);
    in.defects = std::move(scoped->defects);
    return in;
}

}  // namespace snmp::usm
