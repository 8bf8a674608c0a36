// Basic Encoding Rules as SNMP uses them: definite lengths, one-octet tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "snmp/value.hpp"

namespace snmp::ber {

inline constexpr std::uint8_t sequence = 0x30;

// Appends TLVs to a byte vector. Constructed values are opened with begin()
// and closed with end(), which writes their length in place.
class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}

    std::size_t begin(std::uint8_t tag);
    void end(std::size_t mark);

    void tlv(std::uint8_t tag, std::span<const std::uint8_t> content);
    void signed_integer(std::uint8_t tag, std::int64_t value);
    void unsigned_integer(std::uint8_t tag, std::uint64_t value);
    void null(std::uint8_t tag) {
        out_.push_back(tag);
        out_.push_back(0);
    }
    // The arcs must pass check_oid; the caller checks.
    void oid(std::uint8_t tag, const Oid& arcs);

    Bytes& bytes() { return out_; }

private:
    void length(std::size_t n);
    Bytes& out_;
};

struct Tlv {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> content;
};

// Reads TLVs from a span; every length is checked against what is left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    bool empty() const { return pos_ >= data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }

    std::expected<Tlv, std::string> next();
    // The next TLV, which must carry the tag; `what` names it in errors.
    std::expected<std::span<const std::uint8_t>, std::string> expect(std::uint8_t tag, const char* what);

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Defects that decoding tolerated, as one-line texts.
using Defects = std::vector<std::string>;

std::expected<std::int32_t, std::string> decode_int32(std::span<const std::uint8_t> content, Defects& defects);
std::expected<std::uint32_t, std::string> decode_uint32(std::span<const std::uint8_t> content, const char* what,
                                                        Defects& defects);
std::expected<std::uint64_t, std::string> decode_uint64(std::span<const std::uint8_t> content, Defects& defects);
std::expected<Oid, std::string> decode_oid(std::span<const std::uint8_t> content, Defects& defects);

// Values and variable bindings.
std::expected<void, std::string> encode_value(Writer& w, const Value& value);
std::expected<Value, std::string> decode_value(const Tlv& tlv, Defects& defects);

std::expected<void, std::string> encode_varbinds(Writer& w, const std::vector<VarBind>& varbinds);
std::expected<std::vector<VarBind>, std::string> decode_varbinds(std::span<const std::uint8_t> content,
                                                                 Defects& defects);

}  // namespace snmp::ber
