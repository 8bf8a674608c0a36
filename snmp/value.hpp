// SNMP values as they travel in variable bindings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace snmp {

using Bytes = std::vector<std::uint8_t>;

// Object identifier arcs. An Oid may hold any arcs; `make_oid` (oid.hpp)
// checks that one can be BER-encoded before it goes on the wire.
using Oid = std::vector<std::uint32_t>;

struct Integer {
    std::int32_t value = 0;
};
struct OctetString {
    Bytes bytes;
};
struct Null {};
struct ObjectId {
    Oid arcs;
};
struct IpAddress {
    std::array<std::uint8_t, 4> octets{};
};
struct Counter32 {
    std::uint32_t value = 0;
};
struct Gauge32 {
    std::uint32_t value = 0;
};  // also Unsigned32: one wire type
struct TimeTicks {
    std::uint32_t value = 0;
};
struct Opaque {
    Bytes bytes;
};
struct NsapAddress {
    Bytes bytes;
};
struct Counter64 {
    std::uint64_t value = 0;
};
struct UInteger32 {
    std::uint32_t value = 0;
};
struct NoSuchObject {};
struct NoSuchInstance {};
struct EndOfMibView {};
// A value of a tag this library does not know, kept as received.
struct UnknownValue {
    std::uint8_t tag = 0;
    Bytes bytes;
};

using Value =
    std::variant<Integer, OctetString, Null, ObjectId, IpAddress, Counter32, Gauge32, TimeTicks, Opaque, NsapAddress,
                 Counter64, UInteger32, NoSuchObject, NoSuchInstance, EndOfMibView, UnknownValue>;

// BER tags of the value kinds (RFC 2578, RFC 3416; Opaque-wrapped NsapAddress and UInteger32 of RFC 1442).
namespace tag {
inline constexpr std::uint8_t integer = 0x02;
inline constexpr std::uint8_t octet_string = 0x04;
inline constexpr std::uint8_t null = 0x05;
inline constexpr std::uint8_t object_id = 0x06;
inline constexpr std::uint8_t ip_address = 0x40;
inline constexpr std::uint8_t counter32 = 0x41;
inline constexpr std::uint8_t gauge32 = 0x42;
inline constexpr std::uint8_t time_ticks = 0x43;
inline constexpr std::uint8_t opaque = 0x44;
inline constexpr std::uint8_t nsap_address = 0x45;
inline constexpr std::uint8_t counter64 = 0x46;
inline constexpr std::uint8_t uinteger32 = 0x47;
inline constexpr std::uint8_t no_such_object = 0x80;
inline constexpr std::uint8_t no_such_instance = 0x81;
inline constexpr std::uint8_t end_of_mib_view = 0x82;
}  // namespace tag

inline bool is_exception(const Value& v) {
    return std::holds_alternative<NoSuchObject>(v) || std::holds_alternative<NoSuchInstance>(v) ||
           std::holds_alternative<EndOfMibView>(v);
}

struct VarBind {
    Oid oid;
    Value value;
};

inline bool operator==(const Integer& a, const Integer& b) { return a.value == b.value; }
inline bool operator==(const OctetString& a, const OctetString& b) { return a.bytes == b.bytes; }
inline bool operator==(const Null&, const Null&) { return true; }
inline bool operator==(const ObjectId& a, const ObjectId& b) { return a.arcs == b.arcs; }
inline bool operator==(const IpAddress& a, const IpAddress& b) { return a.octets == b.octets; }
inline bool operator==(const Counter32& a, const Counter32& b) { return a.value == b.value; }
inline bool operator==(const Gauge32& a, const Gauge32& b) { return a.value == b.value; }
inline bool operator==(const TimeTicks& a, const TimeTicks& b) { return a.value == b.value; }
inline bool operator==(const Opaque& a, const Opaque& b) { return a.bytes == b.bytes; }
inline bool operator==(const NsapAddress& a, const NsapAddress& b) { return a.bytes == b.bytes; }
inline bool operator==(const Counter64& a, const Counter64& b) { return a.value == b.value; }
inline bool operator==(const UInteger32& a, const UInteger32& b) { return a.value == b.value; }
inline bool operator==(const NoSuchObject&, const NoSuchObject&) { return true; }
inline bool operator==(const NoSuchInstance&, const NoSuchInstance&) { return true; }
inline bool operator==(const EndOfMibView&, const EndOfMibView&) { return true; }
inline bool operator==(const UnknownValue& a, const UnknownValue& b) { return a.tag == b.tag && a.bytes == b.bytes; }
inline bool operator==(const VarBind& a, const VarBind& b) { return a.oid == b.oid && a.value == b.value; }

}  // namespace snmp
