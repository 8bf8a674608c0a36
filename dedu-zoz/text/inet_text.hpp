// Address texts of IpAddress and InetAddress values (RFC 4001), and 128-bit decimal text.
// Written here rather than taken from the platform so that every system reads and
// prints the same forms.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dedu-zoz/text/hint.hpp"
#include "snmp/value.hpp"

namespace dedu {

// InetAddressType values (RFC 4001) that have an address text.
namespace inet_type {
inline constexpr std::uint32_t unknown = 0;
inline constexpr std::uint32_t ipv4 = 1;
inline constexpr std::uint32_t ipv6 = 2;
inline constexpr std::uint32_t ipv4z = 3;
inline constexpr std::uint32_t ipv6z = 4;
inline constexpr std::uint32_t dns = 16;
}  // namespace inet_type

// Dotted decimal: four numbers 0..255 without leading zeros, at most 15 characters.
// The text is read as given; callers trim.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text);

// The RFC 4291 text forms: eight groups of one to four hexadecimal digits (either case),
// one "::" for one or more zero groups, an IPv4 dotted tail in place of the last two
// groups. No brackets, no zone. The text is read as given; callers trim.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text);

std::string ipv4_text(std::span<const std::uint8_t, 4> octets);
// RFC 5952: lower case, no leading zeros, the first longest run of two or more zero
// groups as "::", and IPv4-mapped addresses as ::ffff: with a dotted tail.
std::string ipv6_text(std::span<const std::uint8_t, 16> octets);

// 4 octets as IPv4 text, 16 as IPv6 text, any other length none.
std::optional<std::string> inet_address_text(std::span<const std::uint8_t> octets);

// InetAddress octets read by the InetAddressType carried from the INDEX item before:
// ipv4, ipv6, ipv4z and ipv6z ("ADDRESS%ZONE", the zone a 32-bit big-endian number)
// and printable dns names. None when type and length do not go together.
std::optional<std::string> typed_inet_address_text(std::uint32_t address_type, std::span<const std::uint8_t> octets);

// InetAddress text to octets, by the InetAddressType carried from the INDEX item
// before, or without one as IPv4 or else IPv6. The error is the finished message,
// naming the INDEX item `item_name`.
std::expected<snmp::Bytes, std::string> inet_address_octets(std::string_view text,
                                                            std::optional<std::uint32_t> address_type,
                                                            std::string_view item_name);

// Decimal digits, "-" before a negative value.
std::string int128_text(Int128 value);

}  // namespace dedu
