#include "snmp/security.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include <fmt/format.h>

namespace snmp {

SecretBuffer::SecretBuffer(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    data_ = static_cast<std::uint8_t*>(::operator new(bytes.size()));
    capacity_ = bytes.size();
    size_ = bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
}

SecretBuffer::SecretBuffer(std::string_view text)
    : SecretBuffer(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
        wipe();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    return *this;
}

SecretBuffer::~SecretBuffer() { wipe(); }

SecretBuffer SecretBuffer::zeros(std::size_t size) {
    SecretBuffer b;
    if (size == 0) return b;
    b.data_ = static_cast<std::uint8_t*>(::operator new(size));
    std::memset(b.data_, 0, size);
    b.size_ = b.capacity_ = size;
    return b;
}

void SecretBuffer::shrink(std::size_t size) noexcept {
    if (size < size_) size_ = size;
}

void SecretBuffer::wipe() noexcept {
    volatile std::uint8_t* p = data_;
    for (std::size_t i = size_; i < capacity_; ++i) p[i] = 0;
    for (std::size_t i = 0; i < size_; ++i) p[i] = 0;
    size_ = 0;
    if (capacity_ > 0) ::operator delete(data_);
    data_ = nullptr;
    capacity_ = 0;
}

std::expected<void, std::string> check_engine_id(std::span<const std::uint8_t> id) {
    if (id.size() < 5 || id.size() > 32)
        return std::unexpected(fmt::format(
            "configuration error: engine ID length {} out of range (must be {}..={} octets)", id.size(), 5, 32));
    if (std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; }))
        return std::unexpected(std::string("configuration error: engine ID must not be all zero"));
    if (std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0xFF; }))
        return std::unexpected(std::string("configuration error: engine ID must not be all 0xff"));
    return {};
}

std::expected<void, std::string> check_usm_passwords(const UsmCredentials& credentials) {
    static constexpr std::size_t minimum = 8;
    auto too_short = [](const SecretBuffer& b) { return b.size() < minimum; };
    bool bad = std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, AuthCredentials>) return too_short(c.auth_password);
            else if constexpr (std::is_same_v<T, AuthPrivCredentials>)
                return too_short(c.auth_password) || too_short(c.priv_password);
            else return false;
        },
        credentials);
    if (bad) return std::unexpected(std::string("password is shorter than the RFC 3414 minimum of 8 octets"));
    return {};
}

}  // namespace snmp
