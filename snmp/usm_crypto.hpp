// Cryptography of the user-based security model (RFC 3414, RFC 3826, RFC 7860)
// and the 3DES and AES-192/256 drafts, through libgcrypt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "snmp/security.hpp"
#include "snmp/value.hpp"

namespace snmp::usm {

using ByteSpan = std::span<const std::uint8_t>;

// The 8 octets of msgPrivacyParameters: the DES/3DES salt, or the AES salt integer.
using PrivParams = std::array<std::uint8_t, 8>;

// Initialises libgcrypt once per process; every function below calls it.
std::expected<void, std::string> init_crypto();

// Digest size of the hash, which is also the size of a localized key.
std::size_t digest_length(AuthAlgorithm auth);

// Octets of msgAuthenticationParameters: 12 for MD5 and SHA-1 (RFC 3414),
// 16, 24, 32, 48 for SHA-224, SHA-256, SHA-384, SHA-512 (RFC 7860).
std::size_t mac_length(AuthAlgorithm auth);

// Octets of key material the privacy protocol uses: DES 16 (key and pre-IV),
// 3DES 32 (three keys and pre-IV), AES 16, 24 or 32.
std::size_t priv_key_length(PrivAlgorithm priv);

// RFC 3414 A.2: the password repeated over 1 MiB and hashed (Ku).
std::expected<SecretBuffer, std::string> password_to_key(AuthAlgorithm auth, ByteSpan password);

// RFC 3414 2.6: Kul = H(Ku || engineID || Ku).
std::expected<SecretBuffer, std::string> localize_key(AuthAlgorithm auth, ByteSpan ku, ByteSpan engine_id);

// password_to_key and localize_key in one: the authentication key for that engine.
std::expected<SecretBuffer, std::string> localized_key(AuthAlgorithm auth, ByteSpan password, ByteSpan engine_id);

// The privacy key for that engine, exactly priv_key_length(priv) octets. A
// localized key shorter than needed is extended: for 3DES and the Reeder AES
// variants by localizing the localized key again as if it were a password and
// appending the result; for the Blumenthal AES variants by appending the hash of
// the key so far. A longer one is cut.
std::expected<SecretBuffer, std::string> privacy_key(AuthAlgorithm auth, PrivAlgorithm priv, ByteSpan password,
                                                     ByteSpan engine_id);

// The same from an already localized privacy key (Kul of the privacy password).
std::expected<SecretBuffer, std::string> extend_privacy_key(AuthAlgorithm auth, PrivAlgorithm priv, ByteSpan kul,
                                                            ByteSpan engine_id);

// The truncated HMAC of the data with the localized key.
std::expected<Bytes, std::string> hmac(AuthAlgorithm auth, ByteSpan key, ByteSpan data);

// Authenticates a whole serialized message in place: the mac_length(auth) octets
// at auth_offset (msgAuthenticationParameters) are zeroed, the HMAC is computed
// over the message and written there.
std::expected<void, std::string> sign_message(AuthAlgorithm auth, ByteSpan key, std::span<std::uint8_t> message,
                                              std::size_t auth_offset);

// Checks a received message whose msgAuthenticationParameters start at
// auth_offset. Fails with "authentication failure" on a wrong MAC
// (RFC 3414 usmStatsWrongDigests) and with a text of its own when the field
// does not fit the message.
std::expected<void, std::string> verify_message(AuthAlgorithm auth, ByteSpan key, ByteSpan message,
                                                std::size_t auth_offset);

// Encrypts a scopedPDU. DES and 3DES take the salt as privacy parameters
// (engineBoots and a counter, RFC 3414 8.1.1.1) and pad to 8 octets; AES takes
// the 64-bit salt integer and builds its IV from engineBoots, engineTime and the
// salt (RFC 3826 3.1.2.1). The key is privacy_key's result.
std::expected<Bytes, std::string> encrypt(PrivAlgorithm priv, ByteSpan key, std::uint32_t engine_boots,
                                          std::uint32_t engine_time, const PrivParams& params, ByteSpan plaintext);

// The reverse; DES and 3DES refuse a ciphertext that is not a multiple of 8
// octets (RFC 3414 8.3.2), and the privacy parameters must be 8 octets.
std::expected<Bytes, std::string> decrypt(PrivAlgorithm priv, ByteSpan key, std::uint32_t engine_boots,
                                          std::uint32_t engine_time, ByteSpan params, ByteSpan ciphertext);

}  // namespace snmp::usm
