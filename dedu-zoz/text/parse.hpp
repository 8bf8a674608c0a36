// Small text readers shared by every program and the MIB catalog.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/value.hpp"

namespace dedu {

// User text to an OID of 2..128 arcs; the error is the finished message.
std::expected<snmp::Oid, std::string> parse_oid(std::string_view text);

// The catalog's plain dotted arc lists, without the user-text rules.
std::optional<std::vector<std::uint32_t>> parse_dotted(std::string_view text);

std::optional<snmp::Bytes> parse_hex(std::string_view text);
std::optional<std::uint32_t> parse_ticks(std::string_view text);
std::optional<std::uint32_t> parse_time_text(std::string_view text);
std::optional<std::uint8_t> two_digit_number(std::string_view text);
snmp::Bytes bits_to_octets(const std::vector<std::uint64_t>& bits);
void arcs_to_texts(std::vector<std::string>& texts, const std::vector<std::uint32_t>& arcs);

// The decimal number rule: optional single "+", ASCII digits, fits the type.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);
std::optional<std::uint16_t> parse_decimal_u16(std::string_view text);

// ".1.3.6.1"; an OID without arcs prints as ".".
std::string oid_text(const snmp::Oid& oid);

}  // namespace dedu
