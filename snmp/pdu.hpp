// SNMP PDUs and the community-based messages of SNMPv1 and SNMPv2c.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "snmp/ber.hpp"
#include "snmp/security.hpp"
#include "snmp/value.hpp"

namespace snmp {

enum class PduType : std::uint8_t {
    Get = 0xA0,
    GetNext = 0xA1,
    Response = 0xA2,
    Set = 0xA3,
    TrapV1 = 0xA4,
    GetBulk = 0xA5,
    Inform = 0xA6,
    TrapV2 = 0xA7,
    Report = 0xA8,
};

std::string_view pdu_name(PduType type);

// Every PDU but the SNMPv1 trap. For GetBulk the two middle fields carry
// non-repeaters and max-repetitions.
struct Pdu {
    PduType type = PduType::Get;
    std::int32_t request_id = 0;
    std::int32_t error_status = 0;
    std::int32_t error_index = 0;
    std::vector<VarBind> varbinds;

    std::int32_t non_repeaters() const { return error_status; }
    std::int32_t max_repetitions() const { return error_index; }
};

// The SNMPv1 Trap-PDU (RFC 1157).
struct TrapV1Pdu {
    Oid enterprise;
    std::array<std::uint8_t, 4> agent_addr{};
    std::int32_t generic_trap = 0;
    std::int32_t specific_trap = 0;
    std::uint32_t time_stamp = 0;
    std::vector<VarBind> varbinds;
};

using AnyPdu = std::variant<Pdu, TrapV1Pdu>;

// Version numbers as they stand in a message.
inline constexpr std::int32_t wire_version_v1 = 0;
inline constexpr std::int32_t wire_version_v2c = 1;
inline constexpr std::int32_t wire_version_v3 = 3;

struct CommunityMessage {
    Version version = Version::V2c;  // V1 or V2c
    Bytes community;
    AnyPdu pdu;
};

// PDUs alone, for message formats that wrap them (the SNMPv3 scoped PDU too).
std::expected<void, std::string> encode_pdu(ber::Writer& w, const AnyPdu& pdu);
std::expected<AnyPdu, std::string> decode_pdu(const ber::Tlv& tlv, ber::Defects& defects);

// A v1 message refuses what SNMPv1 cannot carry: GetBulk, SNMPv2 PDUs, Counter64.
std::expected<Bytes, std::string> encode_message(const CommunityMessage& message);

struct DecodedMessage {
    CommunityMessage message;
    ber::Defects defects;
};

// The whole datagram must be one message; nothing may follow it.
std::expected<DecodedMessage, std::string> decode_message(std::span<const std::uint8_t> datagram);

// The version number of a message, read without decoding the rest.
std::expected<std::int32_t, std::string> peek_version(std::span<const std::uint8_t> datagram);

}  // namespace snmp
