// Security settings a client is built with: a community, or a USM user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>

#include "snmp/value.hpp"

namespace snmp {

enum class Version : std::uint8_t { V1 = 0, V2c = 1, V3 = 2 };

enum class AuthAlgorithm : std::uint8_t { Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };
enum class PrivAlgorithm : std::uint8_t { Des, Des3, Aes128, Aes192, Aes192Reeder, Aes256, Aes256Reeder };

// A password copy that is overwritten with zeros over its whole allocation
// before the memory goes back to the allocator.
class SecretBuffer {
public:
    SecretBuffer() = default;
    explicit SecretBuffer(std::span<const std::uint8_t> bytes);
    explicit SecretBuffer(std::string_view text);
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    SecretBuffer(SecretBuffer&& other) noexcept;
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;
    ~SecretBuffer();

    // A buffer of `size` zero octets, for key material computed in place.
    static SecretBuffer zeros(std::size_t size);

    const std::uint8_t* data() const { return data_; }
    std::uint8_t* data() { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::span<std::uint8_t> bytes() { return {data_, size_}; }
    bool empty() const { return size_ == 0; }

    // Keeps the first `size` octets; the rest stays allocated and is wiped with the buffer.
    void shrink(std::size_t size) noexcept;

    // Zeros the spare capacity, then the bytes in use, sets the length to 0
    // and releases the allocation.
    void wipe() noexcept;

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct CommunitySecurity {
    Bytes community;
    Version version = Version::V2c;
};

struct AuthCredentials {
    AuthAlgorithm auth = AuthAlgorithm::Sha1;
    SecretBuffer auth_password;
};

struct AuthPrivCredentials {
    AuthAlgorithm auth = AuthAlgorithm::Sha1;
    SecretBuffer auth_password;
    PrivAlgorithm priv = PrivAlgorithm::Aes128;
    SecretBuffer priv_password;
};

// noAuthNoPriv (monostate), authNoPriv, authPriv.
using UsmCredentials = std::variant<std::monostate, AuthCredentials, AuthPrivCredentials>;

struct UsmSecurity {
    Bytes security_name;
    UsmCredentials credentials;
    Bytes context_name;
};

using SecuritySettings = std::variant<CommunitySecurity, UsmSecurity>;

// The library's engine-ID check: 5..32 octets, not all zero, not all 0xFF.
// Texts carry the "configuration error: " prefix.
std::expected<void, std::string> check_engine_id(std::span<const std::uint8_t> engine_id);

// The library's check of a USM user's passwords: each at least 8 octets
// (RFC 3414). The text is "password is shorter than the RFC 3414 minimum of 8 octets".
std::expected<void, std::string> check_usm_passwords(const UsmCredentials& credentials);

}  // namespace snmp
