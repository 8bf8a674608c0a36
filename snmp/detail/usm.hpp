// SNMPv3 messages (RFC 3412) with the USM security parameters (RFC 3414).
// Inside the SNMP library: the USM processor and the tests use these steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "snmp/ber.hpp"
#include "snmp/engine.hpp"
#include "snmp/pdu.hpp"
#include "snmp/security.hpp"
#include "snmp/value.hpp"

namespace snmp::usm {

inline constexpr std::int32_t security_model_usm = 3;

// msgFlags bits.
inline constexpr std::uint8_t flag_auth = 0x01;
inline constexpr std::uint8_t flag_priv = 0x02;
inline constexpr std::uint8_t flag_reportable = 0x04;

// Smallest msgMaxSize an engine must accept (RFC 3412).
inline constexpr std::int32_t min_max_size = 484;

// UsmSecurityParameters.
struct SecurityParameters {
    Bytes engine_id;          // msgAuthoritativeEngineID
    std::uint32_t boots = 0;  // msgAuthoritativeEngineBoots, 0..2^31-1
    std::uint32_t time = 0;   // msgAuthoritativeEngineTime, 0..2^31-1
    Bytes user_name;          // msgUserName, at most 32 octets
    Bytes auth_params;        // msgAuthenticationParameters
    Bytes priv_params;        // msgPrivacyParameters
};

// The SEQUENCE that msgSecurityParameters wraps as an OCTET STRING.
std::expected<Bytes, std::string> encode_security_parameters(const SecurityParameters& params);
std::expected<SecurityParameters, std::string> decode_security_parameters(std::span<const std::uint8_t> sequence);

// msgGlobalData.
struct HeaderData {
    std::int32_t msg_id = 0;
    std::int32_t max_size = 65507;
    std::uint8_t flags = 0;
    std::int32_t security_model = security_model_usm;
};

struct V3Message {
    HeaderData header;
    SecurityParameters security;
    // msgData: the whole ScopedPDU TLV in plain text, or the encryptedPDU
    // octets (without their OCTET STRING tag) when flag_priv is set.
    Bytes data;
};

struct EncodedV3 {
    Bytes bytes;
    // Where the content of msgAuthenticationParameters starts in bytes, for
    // sign_message; its length is that of security.auth_params.
    std::size_t auth_offset = 0;
};

std::expected<EncodedV3, std::string> encode_v3_message(const V3Message& message);

struct DecodedV3 {
    V3Message message;
    std::size_t auth_offset = 0;  // into the datagram, for verify_message
};

// The whole datagram must be one message. Refused: a version other than 3, a
// header field out of its range, msgFlags not one octet, privacy without
// authentication, a security model other than USM, security parameters that
// do not decode, a user name over 32 octets.
std::expected<DecodedV3, std::string> decode_v3_message(std::span<const std::uint8_t> datagram);

struct ScopedPdu {
    Bytes context_engine_id;
    Bytes context_name;
    AnyPdu pdu;
};

// The ScopedPDU SEQUENCE, the plain text that privacy encrypts.
std::expected<Bytes, std::string> encode_scoped_pdu(const ScopedPdu& scoped);

struct DecodedScopedPdu {
    ScopedPdu scoped;
    ber::Defects defects;
};

// Decryption may leave padding behind the SEQUENCE; it is ignored.
std::expected<DecodedScopedPdu, std::string> decode_scoped_pdu(std::span<const std::uint8_t> data);

// One user's keys localized for one authoritative engine.
struct LocalizedKeys {
    AuthAlgorithm auth = AuthAlgorithm::Sha1;
    SecretBuffer auth_key;
    std::optional<PrivAlgorithm> priv;
    SecretBuffer priv_key;  // empty without privacy
};

// One user's keys made from the passwords (RFC 3414 A.2), for any engine.
// Making them hashes a megabyte per password; localizing them is cheap.
struct UserKeys {
    AuthAlgorithm auth = AuthAlgorithm::Sha1;
    SecretBuffer auth_ku;
    std::optional<PrivAlgorithm> priv;
    SecretBuffer priv_ku;  // empty without privacy
};

// None for noAuthNoPriv.
std::expected<std::optional<UserKeys>, std::string> user_keys(const UsmCredentials& credentials);

std::expected<LocalizedKeys, std::string> localize_keys(const UserKeys& keys, std::span<const std::uint8_t> engine_id);

// user_keys and localize_keys in one. None for noAuthNoPriv.
std::expected<std::optional<LocalizedKeys>, std::string> localize_user(const UsmCredentials& credentials,
                                                                       std::span<const std::uint8_t> engine_id);

struct OutgoingMessage {
    std::int32_t msg_id = 0;
    std::int32_t max_size = 65507;
    bool reportable = true;
    Bytes engine_id;  // msgAuthoritativeEngineID, also the contextEngineID's usual value
    std::uint32_t boots = 0;
    std::uint32_t time = 0;
    Bytes user_name;
    ScopedPdu scoped;
};

// A finished datagram (RFC 3414 3.1): the security level follows the keys
// (none: noAuthNoPriv); with privacy the scoped PDU is encrypted under a salt
// from the DES state (its boots, else the message's) or the AES state, which
// must then be given; with authentication the message is signed last.
std::expected<Bytes, std::string> seal_message(const OutgoingMessage& message, const LocalizedKeys* keys,
                                               DesSaltState* des_salts, AesSaltState* aes_salts);

struct IncomingMessage {
    HeaderData header;
    SecurityParameters security;
    ScopedPdu scoped;
    ber::Defects defects;
};

// A received datagram (RFC 3414 3.2): checked against the keys when it claims
// authentication ("authentication failure" when the MAC is wrong; a text of
// its own when it claims a level the keys cannot check), decrypted when it
// claims privacy, and its scoped PDU decoded. Unauthenticated messages, such
// as discovery reports, are decoded without keys; what such a message may
// carry (a Report only) and timeliness (EngineCache::in_time_window) are the
// caller's to judge.
std::expected<IncomingMessage, std::string> open_message(std::span<const std::uint8_t> datagram,
                                                         const LocalizedKeys* keys);

}  // namespace snmp::usm
