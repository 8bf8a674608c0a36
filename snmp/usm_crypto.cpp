#include "snmp/usm_crypto.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <gcrypt.h>

namespace snmp::usm {

namespace {

void wipe_bytes(void* p, std::size_t n) noexcept {
    volatile std::uint8_t* v = static_cast<std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0;
}

template <std::size_t N>
struct WipedArray {
    std::array<std::uint8_t, N> bytes{};
    ~WipedArray() { wipe_bytes(bytes.data(), N); }
};

std::string gcrypt_text(gcry_error_t err) { return gcry_strerror(err); }

int md_algo(AuthAlgorithm auth) {
    switch (auth) {
    case AuthAlgorithm::Md5: return GCRY_MD_MD5;
    case AuthAlgorithm::Sha1: return GCRY_MD_SHA1;
    case AuthAlgorithm::Sha224: return GCRY_MD_SHA224;
    case AuthAlgorithm::Sha256: return GCRY_MD_SHA256;
    case AuthAlgorithm::Sha384: return GCRY_MD_SHA384;
    case AuthAlgorithm::Sha512: return GCRY_MD_SHA512;
    }
    return GCRY_MD_NONE;
}

class Digest {
public:
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    ~Digest() {
        if (h_) gcry_md_close(h_);
    }

    static std::expected<Digest, std::string> open(AuthAlgorithm auth, ByteSpan hmac_key = {}, bool hmac = false) {
        if (auto init = init_crypto(); !init) return std::unexpected(init.error());
        Digest d;
        gcry_error_t err = gcry_md_open(&d.h_, md_algo(auth), hmac ? GCRY_MD_FLAG_HMAC : 0);
        if (err) return std::unexpected(fmt::format("hash unavailable: {}", gcrypt_text(err)));
        if (hmac) {
            err = gcry_md_setkey(d.h_, hmac_key.data(), hmac_key.size());
            if (err) return std::unexpected(fmt::format("HMAC key rejected: {}", gcrypt_text(err)));
        }
        d.len_ = gcry_md_get_algo_dlen(md_algo(auth));
        return d;
    }
    Digest(Digest&& o) noexcept : h_(o.h_), len_(o.len_) { o.h_ = nullptr; }

    void write(ByteSpan data) { gcry_md_write(h_, data.data(), data.size()); }
    // Copies the digest (at most out.size() octets) into out.
    void read(std::span<std::uint8_t> out) {
        const unsigned char* d = gcry_md_read(h_, 0);
        std::memcpy(out.data(), d, std::min(out.size(), len_));
    }
    std::size_t length() const { return len_; }

private:
    Digest() = default;
    gcry_md_hd_t h_ = nullptr;
    std::size_t len_ = 0;
};

class Cipher {
public:
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;
    Cipher(Cipher&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    ~Cipher() {
        if (h_) gcry_cipher_close(h_);
    }

    static std::expected<Cipher, std::string> open(int algo, int mode, ByteSpan key, ByteSpan iv) {
        if (auto init = init_crypto(); !init) return std::unexpected(init.error());
        Cipher c;
        gcry_error_t err = gcry_cipher_open(&c.h_, algo, mode, 0);
        if (err) return std::unexpected(fmt::format("cipher unavailable: {}", gcrypt_text(err)));
        err = gcry_cipher_setkey(c.h_, key.data(), key.size());
        // A weak DES key is still set; the peer chose the password, so it is used.
        if (err && gcry_err_code(err) != GPG_ERR_WEAK_KEY)
            return std::unexpected(fmt::format("cipher key rejected: {}", gcrypt_text(err)));
        err = gcry_cipher_setiv(c.h_, iv.data(), iv.size());
        if (err) return std::unexpected(fmt::format("cipher IV rejected: {}", gcrypt_text(err)));
        return c;
    }

    std::expected<void, std::string> run(bool encrypting, std::span<std::uint8_t> data) {
        gcry_error_t err = encrypting ? gcry_cipher_encrypt(h_, data.data(), data.size(), nullptr, 0)
                                      : gcry_cipher_decrypt(h_, data.data(), data.size(), nullptr, 0);
        if (err) return std::unexpected(fmt::format("cipher failed: {}", gcrypt_text(err)));
        return {};
    }

private:
    Cipher() = default;
    gcry_cipher_hd_t h_ = nullptr;
};

bool is_des_family(PrivAlgorithm priv) { return priv == PrivAlgorithm::Des || priv == PrivAlgorithm::Des3; }

bool reeder_extension(PrivAlgorithm priv) {
    return priv == PrivAlgorithm::Des3 || priv == PrivAlgorithm::Aes192Reeder || priv == PrivAlgorithm::Aes256Reeder;
}

int aes_algo(PrivAlgorithm priv) {
    switch (priv) {
    case PrivAlgorithm::Aes192:
    case PrivAlgorithm::Aes192Reeder: return GCRY_CIPHER_AES192;
    case PrivAlgorithm::Aes256:
    case PrivAlgorithm::Aes256Reeder: return GCRY_CIPHER_AES256;
    default: return GCRY_CIPHER_AES128;
    }
}

void put_u32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

// Key and IV of one message. DES: key 8 | pre-IV 8; 3DES: keys 24 | pre-IV 8;
// the IV is the pre-IV XOR the salt. AES: the IV is boots | time | salt.
struct CipherSetup {
    int algo = 0;
    int mode = 0;
    ByteSpan key;
    WipedArray<16> iv;
    std::size_t iv_length = 0;
};

std::expected<void, std::string> setup(CipherSetup& s, PrivAlgorithm priv, ByteSpan key, std::uint32_t boots,
                                       std::uint32_t time, ByteSpan params) {
    std::size_t need = priv_key_length(priv);
    if (key.size() < need)
        return std::unexpected(fmt::format("privacy key has {} octets, {} needed", key.size(), need));
    if (is_des_family(priv)) {
        std::size_t key_octets = priv == PrivAlgorithm::Des ? 8 : 24;
        s.algo = priv == PrivAlgorithm::Des ? GCRY_CIPHER_DES : GCRY_CIPHER_3DES;
        s.mode = GCRY_CIPHER_MODE_CBC;
        s.key = key.first(key_octets);
        for (std::size_t i = 0; i < 8; ++i) s.iv.bytes[i] = key[key_octets + i] ^ params[i];
        s.iv_length = 8;
    } else {
        s.algo = aes_algo(priv);
        s.mode = GCRY_CIPHER_MODE_CFB;
        s.key = key.first(need);
        put_u32(s.iv.bytes.data(), boots);
        put_u32(s.iv.bytes.data() + 4, time);
        std::memcpy(s.iv.bytes.data() + 8, params.data(), 8);
        s.iv_length = 16;
    }
    return {};
}

}  // namespace

std::expected<void, std::string> init_crypto() {
    static const std::string failure = [] {
        // Another part of the process may have initialised the library already.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return std::string();
        if (!gcry_check_version(GCRYPT_VERSION))
            return fmt::format("libgcrypt {} or newer is required, found {}", GCRYPT_VERSION,
                               gcry_check_version(nullptr));
        // Keys live in wiped buffers of our own; libgcrypt's secure heap is not needed.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return std::string();
    }();
    if (!failure.empty()) return std::unexpected(failure);
    return {};
}

std::size_t digest_length(AuthAlgorithm auth) {
    switch (auth) {
    case AuthAlgorithm::Md5: return 16;
    case AuthAlgorithm::Sha1: return 20;
    case AuthAlgorithm::Sha224: return 28;
    case AuthAlgorithm::Sha256: return 32;
    case AuthAlgorithm::Sha384: return 48;
    case AuthAlgorithm::Sha512: return 64;
    }
    return 0;
}

std::size_t mac_length(AuthAlgorithm auth) {
    switch (auth) {
    case AuthAlgorithm::Md5:
    case AuthAlgorithm::Sha1: return 12;
    case AuthAlgorithm::Sha224: return 16;
    case AuthAlgorithm::Sha256: return 24;
    case AuthAlgorithm::Sha384: return 32;
    case AuthAlgorithm::Sha512: return 48;
    }
    return 0;
}

std::size_t priv_key_length(PrivAlgorithm priv) {
    switch (priv) {
    case PrivAlgorithm::Des: return 16;
    case PrivAlgorithm::Des3: return 32;
    case PrivAlgorithm::Aes128: return 16;
    case PrivAlgorithm::Aes192:
    case PrivAlgorithm::Aes192Reeder: return 24;
    case PrivAlgorithm::Aes256:
    case PrivAlgorithm::Aes256Reeder: return 32;
    }
    return 0;
}

std::expected<SecretBuffer, std::string> password_to_key(AuthAlgorithm auth, ByteSpan password) {
    if (password.empty()) return std::unexpected(std::string("password must not be empty"));
    auto d = Digest::open(auth);
    if (!d) return std::unexpected(d.error());
    static constexpr std::size_t total = 1048576;
    static constexpr std::size_t write_size = 16384;
    if (password.size() >= total) {
        d->write(password.first(total));
    } else {
        // The password repeated over a whole number of copies, so every write
        // starts at its first octet; hashed in large writes, not 64-octet ones.
        const std::size_t copies = (write_size + password.size() - 1) / password.size();
        SecretBuffer run = SecretBuffer::zeros(std::min(copies * password.size(), total));
        std::memcpy(run.data(), password.data(), password.size());
        for (std::size_t have = password.size(); have < run.size(); have *= 2)
            std::memcpy(run.data() + have, run.data(), std::min(have, run.size() - have));
        for (std::size_t done = 0; done < total; done += run.size())
            d->write(run.bytes().first(std::min(run.size(), total - done)));
    }
    SecretBuffer ku = SecretBuffer::zeros(d->length());
    d->read(ku.bytes());
    return ku;
}

std::expected<SecretBuffer, std::string> localize_key(AuthAlgorithm auth, ByteSpan ku, ByteSpan engine_id) {
    auto d = Digest::open(auth);
    if (!d) return std::unexpected(d.error());
    d->write(ku);
    d->write(engine_id);
    d->write(ku);
    SecretBuffer kul = SecretBuffer::zeros(d->length());
    d->read(kul.bytes());
    return kul;
}

std::expected<SecretBuffer, std::string> localized_key(AuthAlgorithm auth, ByteSpan password, ByteSpan engine_id) {
    auto ku = password_to_key(auth, password);
    if (!ku) return std::unexpected(ku.error());
    return localize_key(auth, ku->bytes(), engine_id);
}

std::expected<SecretBuffer, std::string> extend_privacy_key(AuthAlgorithm auth, PrivAlgorithm priv, ByteSpan kul,
                                                            ByteSpan engine_id) {
    const std::size_t need = priv_key_length(priv);
    if (kul.empty()) return std::unexpected(std::string("localized key is empty"));
    SecretBuffer key = SecretBuffer::zeros(std::max(need, kul.size()) + 64);
    std::memcpy(key.data(), kul.data(), kul.size());
    std::size_t have = kul.size();
    std::size_t last = 0;  // start of the block the next step works from
    while (have < need) {
        SecretBuffer block;
        if (reeder_extension(priv)) {
            // The previous block is treated as a password and localized again.
            auto next = localized_key(auth, ByteSpan(key.data() + last, have - last), engine_id);
            if (!next) return std::unexpected(next.error());
            block = std::move(*next);
        } else {
            auto d = Digest::open(auth);
            if (!d) return std::unexpected(d.error());
            d->write(ByteSpan(key.data(), have));
            block = SecretBuffer::zeros(d->length());
            d->read(block.bytes());
        }
        std::size_t n = std::min(block.size(), key.size() - have);
        std::memcpy(key.data() + have, block.data(), n);
        last = have;
        have += n;
    }
    key.shrink(need);
    return key;
}

std::expected<SecretBuffer, std::string> privacy_key(AuthAlgorithm auth, PrivAlgorithm priv, ByteSpan password,
                                                     ByteSpan engine_id) {
    auto kul = localized_key(auth, password, engine_id);
    if (!kul) return std::unexpected(kul.error());
    return extend_privacy_key(auth, priv, kul->bytes(), engine_id);
}

std::expected<Bytes, std::string> hmac(AuthAlgorithm auth, ByteSpan key, ByteSpan data) {
    auto d = Digest::open(auth, key, true);
    if (!d) return std::unexpected(d.error());
    d->write(data);
    Bytes mac(mac_length(auth));
    d->read(mac);
    return mac;
}

std::expected<void, std::string> sign_message(AuthAlgorithm auth, ByteSpan key, std::span<std::uint8_t> message,
                                              std::size_t auth_offset) {
    const std::size_t n = mac_length(auth);
    if (auth_offset > message.size() || message.size() - auth_offset < n)
        return std::unexpected(fmt::format("authentication parameters at {} do not fit a message of {} octets",
                                           auth_offset, message.size()));
    std::fill_n(message.begin() + static_cast<std::ptrdiff_t>(auth_offset), n, std::uint8_t{0});
    auto mac = hmac(auth, key, message);
    if (!mac) return std::unexpected(mac.error());
    std::copy(mac->begin(), mac->end(), message.begin() + static_cast<std::ptrdiff_t>(auth_offset));
    return {};
}

std::expected<void, std::string> verify_message(AuthAlgorithm auth, ByteSpan key, ByteSpan message,
                                                std::size_t auth_offset) {
    const std::size_t n = mac_length(auth);
    if (auth_offset > message.size() || message.size() - auth_offset < n)
        return std::unexpected(fmt::format("authentication parameters at {} do not fit a message of {} octets",
                                           auth_offset, message.size()));
    Bytes copy(message.begin(), message.end());
    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(auth_offset), n, std::uint8_t{0});
    auto mac = hmac(auth, key, copy);
    if (!mac) return std::unexpected(mac.error());
    // Compared in full, so the time taken says nothing about where a difference lies.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<std::uint8_t>((*mac)[i] ^ message[auth_offset + i]);
    if (diff != 0) return std::unexpected(std::string("authentication failure"));
    return {};
}

std::expected<Bytes, std::string> encrypt(PrivAlgorithm priv, ByteSpan key, std::uint32_t engine_boots,
                                          std::uint32_t engine_time, const PrivParams& params, ByteSpan plaintext) {
    CipherSetup s;
    if (auto ok = setup(s, priv, key, engine_boots, engine_time, params); !ok) return std::unexpected(ok.error());
    Bytes out(plaintext.begin(), plaintext.end());
    // The pad value is irrelevant (RFC 3414 8.1.1.2); zeros.
    if (is_des_family(priv) && out.size() % 8 != 0) out.resize(out.size() + 8 - out.size() % 8, 0);
    auto c = Cipher::open(s.algo, s.mode, s.key, ByteSpan(s.iv.bytes.data(), s.iv_length));
    if (!c) return std::unexpected(c.error());
    if (auto ok = c->run(true, out); !ok) return std::unexpected(ok.error());
    return out;
}

std::expected<Bytes, std::string> decrypt(PrivAlgorithm priv, ByteSpan key, std::uint32_t engine_boots,
                                          std::uint32_t engine_time, ByteSpan params, ByteSpan ciphertext) {
    if (params.size() != 8)
        return std::unexpected(
            fmt::format("decryption error: privacy parameters have {} octets, 8 expected", params.size()));
    if (is_des_family(priv) && ciphertext.size() % 8 != 0)
        return std::unexpected(
            fmt::format("decryption error: encrypted data of {} octets is not a multiple of 8", ciphertext.size()));
    CipherSetup s;
    if (auto ok = setup(s, priv, key, engine_boots, engine_time, params); !ok) return std::unexpected(ok.error());
    Bytes out(ciphertext.begin(), ciphertext.end());
    auto c = Cipher::open(s.algo, s.mode, s.key, ByteSpan(s.iv.bytes.data(), s.iv_length));
    if (!c) return std::unexpected(c.error());
    if (auto ok = c->run(false, out); !ok) return std::unexpected(ok.error());
    return out;
}

}  // namespace snmp::usm
