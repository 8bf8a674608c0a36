// SNMP values as short texts, so a failed comparison shows type and content.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/value.hpp"

namespace test_values {

// Gives uppercase hex with no separators, so an octet string's content shows compactly in a
// failure message.
inline std::string hex(const snmp::Bytes& bytes) {
    std::string out;
    for (auto b : bytes) out += fmt::format("{:02X}", b);
    return out;
}

// Prints the type name and content of the integer kinds, octet strings, OIDs and IP addresses.
// Every other alternative, such as Null, becomes "other", so two values of different unlisted
// types print alike.
inline std::string show(const snmp::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer>) return fmt::format("INTEGER {}", v.value);
            else if constexpr (std::is_same_v<T, snmp::Gauge32>) return fmt::format("Gauge32 {}", v.value);
            else if constexpr (std::is_same_v<T, snmp::Counter32>) return fmt::format("Counter32 {}", v.value);
            else if constexpr (std::is_same_v<T, snmp::Counter64>) return fmt::format("Counter64 {}", v.value);
            else if constexpr (std::is_same_v<T, snmp::TimeTicks>) return fmt::format("TimeTicks {}", v.value);
            else if constexpr (std::is_same_v<T, snmp::OctetString>) return "OCTET STRING " + hex(v.bytes);
            else if constexpr (std::is_same_v<T, snmp::ObjectId>) return "OID " + dedu::oid_text(v.arcs);
            else if constexpr (std::is_same_v<T, snmp::IpAddress>) return "IpAddress " + dedu::ipv4_text(v.octets);
            else return "other";
        },
        value);
}

}  // namespace test_values
