// Value parsers of the shared session options.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "snmp/value.hpp"

namespace dedu {

// Each enumerator has a fixed number. session.cpp maps every one of them to the snmp library's own
// enum with a switch.
enum class SnmpVersion : std::uint8_t { V1 = 0, V2c = 1, V3 = 2 };
// Sha is what both "SHA" and "SHA1" parse to.
enum class AuthProtocol : std::uint8_t { Md5 = 0, Sha = 1, Sha224 = 2, Sha256 = 3, Sha384 = 4, Sha512 = 5 };
// Aes192 and Aes256 also accept the "BLUMENTHAL" spellings, while the two Reeder values map to
// their own snmp algorithms.
enum class PrivProtocol : std::uint8_t {
    Des = 0,
    Des3 = 1,
    Aes128 = 2,
    Aes192 = 3,
    Aes192Reeder = 4,
    Aes256 = 5,
    Aes256Reeder = 6
};

std::expected<std::uint16_t, std::string> parse_port(std::string_view text);
std::expected<std::uint64_t, std::string> parse_timeout(std::string_view text);
std::expected<SnmpVersion, std::string> parse_snmp_version(std::string_view text);
std::expected<snmp::Bytes, std::string> parse_engine_id(std::string_view text);
std::expected<AuthProtocol, std::string> parse_auth_protocol(std::string_view text);
std::expected<PrivProtocol, std::string> parse_priv_protocol(std::string_view text);
std::string normalize_protocol_name(std::string_view text);

}  // namespace dedu
