/*
 * Checks the USM key, authentication and privacy routines against fixed vectors made from the
 * password "maplesyrup" and a twelve-octet engine ID. Expected values are lower-case hex strings,
 * and each result is turned into hex by the local helper before comparison, so a mismatch prints
 * readable digits. The key tests go from password to Ku, then to the localized Kul, then extend
 * Kul to each cipher's key length. The MAC tests sign a 512-octet sample and then tamper with it.
 * The cipher tests run known answers through encrypt and decrypt and then check padding, IV inputs
 * and refused lengths; later tests reuse the tables above them, such as cipher_cases[1].
 */
#include "snmp/usm_crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using snmp::AuthAlgorithm;
using snmp::Bytes;
using snmp::PrivAlgorithm;
namespace usm = snmp::usm;

// Turns each pair of hex digits into one octet, and an odd trailing digit is dropped; std::stoul
// parses each pair, so table strings must hold plain hex digits only (the one spaced value goes
// through hex_spaced).
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// Works the other way: two lower-case digits per octet, high nibble first, so 0x9f gives "9f".
// This matches the case of the expected strings, so each check is a plain string comparison.
std::string hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Copies the characters as raw octets with no terminator, so "maplesyrup" is a 10-octet password.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Eleven zero octets then 02; every localization and privacy key below is bound to this engine ID.
const Bytes engine2 = hex("000000000000000000000002");
const Bytes maplesyrup = text_bytes("maplesyrup");

// RFC 3414 A.3.1 and A.3.2 give Ku and Kul for MD5 and SHA-1. RFC 7860 publishes
// no vectors: the SHA-2 rows were computed with an independent implementation of
// A.2 (Python hashlib); the same keys authenticate against Net-SNMP's snmpd.
struct KeyCase {
    AuthAlgorithm auth;
    // Ku is the digest of the expanded password and Kul the digest after localization to engine2;
    // both hold digest-length octets, e.g. 32 hex digits (16 octets) for MD5 and 40 (20) for
    // SHA-1.
    const char* ku;
    const char* kul;
};
const KeyCase key_cases[] = {
    {AuthAlgorithm::Md5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
    {AuthAlgorithm::Sha1, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
    {AuthAlgorithm::Sha224, "282a5867ee9aac639ad59df9572c7d3ac0fbc13a905b6df07dbbf00b",
     "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be682075674"},
    {AuthAlgorithm::Sha256, "ab51014d1e077f6017df2b12bee5f5aa72993177e9bb569c4dff5a4ca0b4afac",
     "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
    {AuthAlgorithm::Sha384,
     "e06eccdf2c68a06ed034723c9c26e0db3b669e1e2efed49150b55377a2e98f383c86fb836857444654b287c93f51ff64",
     "3b298f16164a11184279d5432bf169e2d2a48307de02b3d3f7e2b4f36eb6f0455a53689a3937eea07319a633d2ccba78"},
    {AuthAlgorithm::Sha512,
     "7e4396de5aadc77be853819b98c9406265b3a9c37cc3176569847a4e4f6fba63dd3a73d04924d31a63f95a601f9385af6be4ed1b37f87d040"
     "f7c6ed6f8d38a91",
     "22a5a36cedfcc085807a128d7bc6c2382167ad6c0dbc5fdff856740f3d84c099ad1ea87a8db096714d9788bd544047c9021e4229ce27e4c0a"
     "69250adfcffbb0b"},
};

// The two-step path (password_to_key then localize_key) and the one-call localized_key must give
// the same Kul, so a change to either must keep the other in step.
TEST(UsmKeys, PasswordToKeyAndLocalization) {
    for (const auto& c : key_cases) {
        SCOPED_TRACE(static_cast<int>(c.auth));
        auto ku = usm::password_to_key(c.auth, maplesyrup);
        ASSERT_TRUE(ku) << ku.error();
        EXPECT_EQ(hex(ku->bytes()), c.ku);
        // The Ku length comes from digest_length for each algorithm, not from a fixed size: the
        // SHA-512 row gives 64 octets (128 hex digits).
        EXPECT_EQ(ku->size(), usm::digest_length(c.auth));
        auto kul = usm::localize_key(c.auth, ku->bytes(), engine2);
        ASSERT_TRUE(kul) << kul.error();
        EXPECT_EQ(hex(kul->bytes()), c.kul);
        auto direct = usm::localized_key(c.auth, maplesyrup, engine2);
        ASSERT_TRUE(direct);
        EXPECT_EQ(hex(direct->bytes()), c.kul);
    }
}

// The layout of the repeated password must not depend on how its length
// falls against the write size: every length gives the hash of the first
// megabyte of the password repeated, which a password of that megabyte itself
// (or longer, cut there) hashes directly.
TEST(UsmKeys, EveryPasswordLengthHashesTheRepeatedMegabyte) {
    // 2^20 octets. `repeated` gets 3 octets more than this, so it is longer than the limit and
    // also tests the cut.
    constexpr std::size_t megabyte = 1048576;
    // The lengths fall on each side of 64 and of 65536 (63/64/65 and 65535/65536/65537). Odd sizes
    // and one octet short of a megabyte are added, so the password meets those boundaries in every
    // alignment.
    for (std::size_t length : {8u, 63u, 64u, 65u, 1000u, 65535u, 65536u, 65537u, 70001u, 600000u, 1048575u}) {
        SCOPED_TRACE(length);
        Bytes password(length);
        // i*7 alone repeats every 256 octets; adding i/256 shifts each 256-octet run, so a stream
        // copied from a wrong offset has other bytes and gives another key.
        for (std::size_t i = 0; i < length; ++i) password[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        Bytes repeated(megabyte + 3);
        // Built apart from the code under test: octet i is password[i % length], so with length 63
        // octet 63 is password[0] again.
        for (std::size_t i = 0; i < repeated.size(); ++i) repeated[i] = password[i % length];
        for (auto auth : {AuthAlgorithm::Md5, AuthAlgorithm::Sha256}) {
            auto ku = usm::password_to_key(auth, password);
            // This 1048579-octet input must hash the same as the short password, so only its first
            // megabyte may count.
            auto direct = usm::password_to_key(auth, repeated);
            ASSERT_TRUE(ku && direct);
            EXPECT_EQ(hex(ku->bytes()), hex(direct->bytes()));
        }
    }
}

// An empty password has nothing to repeat, so password_to_key must return an error with this exact
// text instead of a key.
TEST(UsmKeys, EmptyPasswordIsRefused) {
    auto ku = usm::password_to_key(AuthAlgorithm::Sha1, {});
    ASSERT_FALSE(ku);
    EXPECT_EQ(ku.error(), "password must not be empty");
}

// Privacy keys from "maplesyrup" and engine 00..02. The extensions were computed
// by hand from the drafts' algorithms (Python hashlib): Blumenthal appends
// H(Kul), Reeder appends Kul localized again as a password. They differ only
// where the localized key is shorter than the cipher key. Both agree with
// Net-SNMP (AES192/AES256 and AES192C/AES256C) and pysnmp, which also accepts
// the 3DES keys.
struct PrivKeyCase {
    AuthAlgorithm auth;
    PrivAlgorithm priv;
    const char* key;
};
// Each row starts with the Kul from key_cases for its auth algorithm, and its length must equal
// priv_key_length(priv): 48 hex digits (24 octets) for the Aes192 variants and 64 (32) for the
// Aes256 variants and Des3. The SHA-256 Aes256 rows equal Kul itself because a 32-octet Kul needs
// neither extension nor cut.
const PrivKeyCase priv_key_cases[] = {
    {AuthAlgorithm::Md5, PrivAlgorithm::Aes192, "526f5eed9fcce26f8964c2930787d82bfa24a92467426c2f"},
    {AuthAlgorithm::Md5, PrivAlgorithm::Aes192Reeder, "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0"},
    {AuthAlgorithm::Md5, PrivAlgorithm::Aes256, "526f5eed9fcce26f8964c2930787d82bfa24a92467426c2f4b09192be10dfaec"},
    {AuthAlgorithm::Md5, PrivAlgorithm::Aes256Reeder,
     "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0a3a40abfac5acc12"},
    {AuthAlgorithm::Sha1, PrivAlgorithm::Aes192, "6695febc9288e36282235fc7151f128497b38f3f505e07eb"},
    {AuthAlgorithm::Sha1, PrivAlgorithm::Aes192Reeder, "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78"},
    {AuthAlgorithm::Sha1, PrivAlgorithm::Aes256, "6695febc9288e36282235fc7151f128497b38f3f505e07eb9af25568fa1f5dbe"},
    {AuthAlgorithm::Sha1, PrivAlgorithm::Aes256Reeder,
     "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78936ba6e7d19dfd9c"},
    {AuthAlgorithm::Sha224, PrivAlgorithm::Aes256, "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be682075674e82d9bf0"},
    {AuthAlgorithm::Sha224, PrivAlgorithm::Aes256Reeder,
     "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be68207567422c34be4"},
    // Long enough already: both extensions only cut.
    {AuthAlgorithm::Sha224, PrivAlgorithm::Aes192, "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be6"},
    {AuthAlgorithm::Sha224, PrivAlgorithm::Aes192Reeder, "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be6"},
    {AuthAlgorithm::Sha256, PrivAlgorithm::Aes256, "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
    {AuthAlgorithm::Sha256, PrivAlgorithm::Aes256Reeder,
     "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
    // 3DES takes 32 octets with the Reeder extension.
    {AuthAlgorithm::Md5, PrivAlgorithm::Des3, "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0a3a40abfac5acc12"},
    {AuthAlgorithm::Sha1, PrivAlgorithm::Des3, "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78936ba6e7d19dfd9c"},
    // DES and AES-128 take the first 16 octets.
    {AuthAlgorithm::Sha1, PrivAlgorithm::Des, "6695febc9288e36282235fc7151f1284"},
    {AuthAlgorithm::Sha512, PrivAlgorithm::Aes128, "22a5a36cedfcc085807a128d7bc6c238"},
    {AuthAlgorithm::Md5, PrivAlgorithm::Aes128, "526f5eed9fcce26f8964c2930787d82b"},
};

// privacy_key does password expansion, localization and extension in one call, so each row checks
// the whole chain from "maplesyrup" onward.
TEST(UsmKeys, PrivacyKeysWithExtensions) {
    for (const auto& c : priv_key_cases) {
        SCOPED_TRACE(testing::Message() << "auth " << int(c.auth) << " priv " << int(c.priv));
        auto key = usm::privacy_key(c.auth, c.priv, maplesyrup, engine2);
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(hex(key->bytes()), c.key);
        EXPECT_EQ(key->size(), usm::priv_key_length(c.priv));
    }
}

// Only pairs where Kul is shorter than the cipher key are listed: MD5 (16 octets) and SHA-1 (20)
// against 24 or 32, and SHA-224 (28) against 32. With a long enough Kul both variants only cut, as
// the table above shows.
TEST(UsmKeys, ExtensionsDifferWhereTheKeyIsShort) {
    struct Pair {
        AuthAlgorithm auth;
        PrivAlgorithm blumenthal, reeder;
    };
    const Pair pairs[] = {
        {AuthAlgorithm::Md5, PrivAlgorithm::Aes192, PrivAlgorithm::Aes192Reeder},
        {AuthAlgorithm::Md5, PrivAlgorithm::Aes256, PrivAlgorithm::Aes256Reeder},
        {AuthAlgorithm::Sha1, PrivAlgorithm::Aes192, PrivAlgorithm::Aes192Reeder},
        {AuthAlgorithm::Sha1, PrivAlgorithm::Aes256, PrivAlgorithm::Aes256Reeder},
        {AuthAlgorithm::Sha224, PrivAlgorithm::Aes256, PrivAlgorithm::Aes256Reeder},
    };
    for (const auto& p : pairs) {
        auto kul = usm::localized_key(p.auth, maplesyrup, engine2);
        ASSERT_TRUE(kul);
        auto b = usm::extend_privacy_key(p.auth, p.blumenthal, kul->bytes(), engine2);
        auto r = usm::extend_privacy_key(p.auth, p.reeder, kul->bytes(), engine2);
        ASSERT_TRUE(b && r);
        // Both keep the localized key as their start and differ in what follows.
        EXPECT_EQ(hex(b->bytes().first(kul->size())), hex(kul->bytes()));
        EXPECT_EQ(hex(r->bytes().first(kul->size())), hex(kul->bytes()));
        // Equal outputs would mean the Blumenthal and Reeder variants took the same path for the
        // extra octets.
        EXPECT_NE(hex(b->bytes()), hex(r->bytes()));
    }
}

// HMAC over 512 octets (0..255 twice) with the maplesyrup localized keys; the
// full HMACs were computed with Python's hmac module, the parameters are their
// first 12, 12, 16, 24, 32 and 48 octets.
struct MacCase {
    AuthAlgorithm auth;
    std::size_t length;
    const char* full;
};
// MD5 and SHA-1 both keep 12 octets although their digests have 16 and 20. The full HMAC is stored
// so that the truncation is visible in the data.
const MacCase mac_cases[] = {
    {AuthAlgorithm::Md5, 12, "d9ee63f1e8a4c0c25eb4fdc795e0391d"},
    {AuthAlgorithm::Sha1, 12, "3c10b5bc3b9d90046c8f87baf95d0de47b348928"},
    {AuthAlgorithm::Sha224, 16, "573c8b2590816363099ad8cd4a1f382d21a578d26f2e2336ac665066"},
    {AuthAlgorithm::Sha256, 24, "c8cffb961113d5f98ef367452bee69e01db7656339bfb9c5438d101f868ede3f"},
    {AuthAlgorithm::Sha384, 32,
     "44dceb28e0f6c7c8e19812446e2863855e282c3abcb3915e28568dbeedff2e36911c924a69c213d7a1cf41f4e4a4dc3a"},
    {AuthAlgorithm::Sha512, 48,
     "fa043fd4217cf0d0ae8f16b0dfde3ce147ca3868d933ac9cbdb46a94c311ae7a0783b249c4931e52ecc5d6f4d9a2fcd066b464eb8eb4f3e70"
     "0cfa23a665d596e"},
};

// 0..255 twice gives 512 octets, so the field at offset 100 in the signing tests lies well inside
// the message.
Bytes sample_message() {
    Bytes m;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 256; ++i) m.push_back(static_cast<std::uint8_t>(i));
    return m;
}

TEST(UsmAuth, TruncatedHmac) {
    const Bytes msg = sample_message();
    for (const auto& c : mac_cases) {
        SCOPED_TRACE(static_cast<int>(c.auth));
        // mac_length ties the truncation to the algorithm; SHA-256, for example, keeps 24 of its
        // 32 octets.
        EXPECT_EQ(usm::mac_length(c.auth), c.length);
        auto key = usm::localized_key(c.auth, maplesyrup, engine2);
        ASSERT_TRUE(key);
        auto mac = usm::hmac(c.auth, key->bytes(), msg);
        ASSERT_TRUE(mac) << mac.error();
        // Cuts hex digits, two per octet, so a 12-octet MAC is compared as its first 24 digits.
        EXPECT_EQ(hex(*mac), std::string(c.full).substr(0, 2 * c.length));
    }
}

TEST(UsmAuth, SignAndVerifyWholeMessage) {
    for (const auto& c : mac_cases) {
        SCOPED_TRACE(static_cast<int>(c.auth));
        auto key = usm::localized_key(c.auth, maplesyrup, engine2);
        ASSERT_TRUE(key);
        Bytes msg = sample_message();
        const std::size_t offset = 100;
        // Whatever the field held before, the MAC is computed over zeros there.
        Bytes zeroed = msg;
        std::fill_n(zeroed.begin() + offset, c.length, 0);
        auto expected = usm::hmac(c.auth, key->bytes(), zeroed);
        // sign_message writes the MAC in place into msg at offset. msg still holds its sample
        // octets there, so a match with `expected` shows those octets were treated as zeros.
        ASSERT_TRUE(usm::sign_message(c.auth, key->bytes(), msg, offset));
        EXPECT_EQ(hex(std::span(msg).subspan(offset, c.length)), hex(*expected));
        // Verification must also hash the field as zeros while the MAC itself sits in it.
        EXPECT_TRUE(usm::verify_message(c.auth, key->bytes(), msg, offset));

        // Flips one bit in the first octet, the first and last octets of the MAC field, and the
        // last octet of the message. Whether the change hits covered data or the MAC itself, each
        // must fail with the same text.
        for (std::size_t at : {std::size_t{0}, offset, offset + c.length - 1, msg.size() - 1}) {
            Bytes bad = msg;
            bad[at] ^= 0x01;
            auto v = usm::verify_message(c.auth, key->bytes(), bad, offset);
            ASSERT_FALSE(v) << at;
            EXPECT_EQ(v.error(), "authentication failure");
        }
        Bytes other_key = text_bytes("some other key material!");
        // Key material that differs (24 octets of text) must also fail verification.
        EXPECT_FALSE(usm::verify_message(c.auth, other_key, msg, offset));
    }
}

// The message has 20 octets and the SHA-1 MAC has 12. Offset 8 ends exactly at 20 and fits; offset
// 9 would need octet 20 and is refused; offset 30 starts past the end.
TEST(UsmAuth, FieldOutsideTheMessage) {
    Bytes msg(20, 0);
    auto key = usm::localized_key(AuthAlgorithm::Sha1, maplesyrup, engine2);
    EXPECT_TRUE(usm::sign_message(AuthAlgorithm::Sha1, key->bytes(), msg, 8));
    EXPECT_FALSE(usm::sign_message(AuthAlgorithm::Sha1, key->bytes(), msg, 9));
    EXPECT_FALSE(usm::verify_message(AuthAlgorithm::Sha1, key->bytes(), msg, 30));
}

// Builds, from 16 hex digits, the fixed-size PrivParams that encrypt takes. decrypt takes plain
// Bytes instead (as in hex(c.salt)), which is how RefusedInputs can pass it 7 octets.
usm::PrivParams params(std::string_view h) {
    usm::PrivParams p{};
    Bytes b = hex(h);
    std::copy(b.begin(), b.end(), p.begin());
    return p;
}

// Known answers of the cipher standards through the USM wrappers.
// DES: FIPS 81 CBC example (key 0123456789abcdef, IV 1234567890abcdef); the
// pre-IV is chosen so that pre-IV XOR salt (boots 1, counter 2) gives that IV.
// 3DES: NIST SP 800-67 example keys and plaintext; with IV 0 the first CBC block
// is the standard's first ECB block; the rest was computed with OpenSSL.
// AES: NIST SP 800-38A F.3.13, F.3.15, F.3.17 (CFB128), IV 00 01 .. 0f as
// boots 0x00010203, time 0x04050607, salt 0x08090a0b0c0d0e0f.
struct CipherCase {
    PrivAlgorithm priv;
    const char* key;
    // For the AES rows, boots, time and salt concatenated big-endian give the IV 00 01 .. 0f; the
    // DES rows pass 0 for both.
    std::uint32_t boots, time;
    // For Des the key's last 8 octets XOR this salt give the IV: 1234567990abcded XOR
    // 0000000100000002 = 1234567890abcdef. The Des3 row has zeros in both, so its IV is zero.
    const char* salt;
    const char* plain;
    const char* cipher;
};
// Four 16-octet blocks (128 hex digits), shared by every AES row.
const char* sp800_38a_plain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad"
    "2b417be66c3710";
// The Reeder rows reuse the plain rows' key and ciphertext: the variant changes only how a key is
// derived from a password, not how a given key encrypts.
const CipherCase cipher_cases[] = {
    {PrivAlgorithm::Des, "0123456789abcdef1234567990abcded", 0, 0, "0000000100000002",
     "4e6f77206973207468652074696d6520666f7220616c6c20", "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    {PrivAlgorithm::Des3, "0123456789abcdef23456789abcdef01456789abcdef01230000000000000000", 0, 0, "0000000000000000",
     "5468652071756663 6b2062726f776e20666f78206a756d70", "a826fd8ce53b855f854b649a0a3903c970d563820afe8b35"},
    {PrivAlgorithm::Aes128, "2b7e151628aed2a6abf7158809cf4f3c", 0x00010203, 0x04050607, "08090a0b0c0d0e0f",
     sp800_38a_plain,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0ee"
     "ac4c66f9ff7f2e6"},
    {PrivAlgorithm::Aes192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 0x00010203, 0x04050607,
     "08090a0b0c0d0e0f", sp800_38a_plain,
     "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa04"
     "2ae8fba584b09ff"},
    {PrivAlgorithm::Aes192Reeder, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 0x00010203, 0x04050607,
     "08090a0b0c0d0e0f", sp800_38a_plain,
     "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa04"
     "2ae8fba584b09ff"},
    {PrivAlgorithm::Aes256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 0x00010203, 0x04050607,
     "08090a0b0c0d0e0f", sp800_38a_plain,
     "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407bdf10132415e54b92a13ed0a8267ae2f975a385741ab9cef82"
     "031623d55b1e471"},
    {PrivAlgorithm::Aes256Reeder, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 0x00010203,
     0x04050607, "08090a0b0c0d0e0f", sp800_38a_plain,
     "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407bdf10132415e54b92a13ed0a8267ae2f975a385741ab9cef82"
     "031623d55b1e471"},
};

// One plaintext has a space between its blocks. hex() reads fixed two-digit pairs, so the space
// would shift every pair after it.
Bytes hex_spaced(std::string_view h) {
    std::string s;
    for (char c : h)
        if (c != ' ') s += c;
    return hex(s);
}

TEST(UsmPriv, KnownAnswers) {
    for (const auto& c : cipher_cases) {
        SCOPED_TRACE(static_cast<int>(c.priv));
        Bytes key = hex(c.key), plain = hex_spaced(c.plain);
        auto enc = usm::encrypt(c.priv, key, c.boots, c.time, params(c.salt), plain);
        ASSERT_TRUE(enc) << enc.error();
        EXPECT_EQ(hex(*enc), c.cipher);
        // decrypt gets the same salt as Bytes and must restore the exact plaintext, which closes
        // the round trip for each known answer.
        auto dec = usm::decrypt(c.priv, key, c.boots, c.time, hex(c.salt), *enc);
        ASSERT_TRUE(dec) << dec.error();
        EXPECT_EQ(hex(*dec), hex(plain));
    }
}

TEST(UsmPriv, TripleDesUsesThreeDistinctKeys) {
    // The same data under K1=K2=K3 is single DES; the SP 800-67 keys must not give that.
    Bytes plain = text_bytes("The qufck brown fox jump");
    // Depends on cipher_cases[1] being the Des3 row with the three standard keys and a zero
    // pre-IV.
    auto triple = usm::encrypt(PrivAlgorithm::Des3, hex(cipher_cases[1].key), 0, 0, params("0000000000000000"), plain);
    // Three copies of the key 0123456789abcdef and then 1234567890abcdef. With a zero salt the IV
    // stays 1234567890abcdef, the IV of the Des row.
    Bytes same = hex("0123456789abcdef0123456789abcdef0123456789abcdef1234567890abcdef");
    auto single = usm::encrypt(PrivAlgorithm::Des3, same, 0, 0, params("0000000000000000"),
                               text_bytes("Now is the time for all "));
    ASSERT_TRUE(triple && single);
    // Only the first block is pinned: it must equal the first ciphertext block of the Des3 known
    // answer.
    EXPECT_EQ(hex(std::span(*triple).first(8)), "a826fd8ce53b855f");
    // Equal keys must give exactly the Des row's ciphertext. This also shows Des3 takes its pre-IV
    // from octets 24..31.
    EXPECT_EQ(hex(*single), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
}

TEST(UsmPriv, RoundTripsAndPadding) {
    // Every privacy algorithm, including both Reeder variants, since each has its own key length
    // and mode.
    const PrivAlgorithm all[] = {PrivAlgorithm::Des,         PrivAlgorithm::Des3,         PrivAlgorithm::Aes128,
                                 PrivAlgorithm::Aes192,      PrivAlgorithm::Aes192Reeder, PrivAlgorithm::Aes256,
                                 PrivAlgorithm::Aes256Reeder};
    for (auto priv : all) {
        auto key = usm::privacy_key(AuthAlgorithm::Sha1, priv, text_bytes("privacy pass"), engine2);
        ASSERT_TRUE(key);
        // Lengths on each side of the 8- and 16-octet block sizes, plus 0 and a long input; an
        // empty plaintext must also encrypt and decrypt.
        for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 300}) {
            SCOPED_TRACE(testing::Message() << "priv " << int(priv) << " length " << n);
            Bytes plain(n);
            for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
            const auto salt = params("00000007deadbeef");
            auto enc = usm::encrypt(priv, key->bytes(), 7, 1234, salt, plain);
            ASSERT_TRUE(enc) << enc.error();
            bool des = priv == PrivAlgorithm::Des || priv == PrivAlgorithm::Des3;
            // DES and 3DES pad to whole 8-octet blocks, e.g. n = 9 gives 16 and n = 0 gives 0; the
            // AES modes keep the plaintext length.
            EXPECT_EQ(enc->size(), des ? (n + 7) / 8 * 8 : n);
            if (n >= 8) {
                // Guards against an encrypt that returns its input unchanged.
                EXPECT_NE(hex(std::span(*enc).first(8)), hex(std::span(plain).first(8)));
            }
            auto dec = usm::decrypt(priv, key->bytes(), 7, 1234, salt, *enc);
            ASSERT_TRUE(dec) << dec.error();
            // Decrypted DES data keeps its padding, so only the first n octets are compared.
            ASSERT_GE(dec->size(), n);
            EXPECT_EQ(hex(std::span(*dec).first(n)), hex(plain));
            if (n >= 16) {
                // A different salt gives different data (a fresh IV per message).
                auto other = usm::encrypt(priv, key->bytes(), 7, 1234, params("00000007deadbef0"), plain);
                EXPECT_NE(hex(*other), hex(*enc));
            }
        }
    }
}

TEST(UsmPriv, AesIvTakesBootsAndTime) {
    auto key = usm::privacy_key(AuthAlgorithm::Sha1, PrivAlgorithm::Aes128, maplesyrup, engine2);
    Bytes plain(32, 0x55);
    const auto salt = params("0102030405060708");
    auto a = usm::encrypt(PrivAlgorithm::Aes128, key->bytes(), 5, 100, salt, plain);
    auto b = usm::encrypt(PrivAlgorithm::Aes128, key->bytes(), 6, 100, salt, plain);
    // Key, salt and plaintext are fixed, and each pair differs only in boots (a, b) or only in
    // time (a, c), so each of the two values must reach the IV.
    auto c = usm::encrypt(PrivAlgorithm::Aes128, key->bytes(), 5, 101, salt, plain);
    EXPECT_NE(hex(*a), hex(*b));
    EXPECT_NE(hex(*a), hex(*c));
    // Wrong boots on the receiving side garbles the data.
    auto d = usm::decrypt(PrivAlgorithm::Aes128, key->bytes(), 6, 100, salt, *a);
    // decrypt still returns data with the wrong boots, so the test compares content instead of
    // expecting an error.
    EXPECT_NE(hex(*d), hex(plain));
}

TEST(UsmPriv, RefusedInputs) {
    Bytes key(32, 0x11);
    // DES works on 8-octet blocks, so 12 octets is refused with a text that names the count.
    auto bad_len = usm::decrypt(PrivAlgorithm::Des, key, 0, 0, Bytes(8, 0), Bytes(12, 0));
    ASSERT_FALSE(bad_len);
    EXPECT_EQ(bad_len.error(), "decryption error: encrypted data of 12 octets is not a multiple of 8");
    EXPECT_FALSE(usm::decrypt(PrivAlgorithm::Des3, key, 0, 0, Bytes(8, 0), Bytes(7, 0)));
    // AES needs no whole blocks, so the same 7 octets that 3DES refuses decrypt without error.
    EXPECT_TRUE(usm::decrypt(PrivAlgorithm::Aes128, key, 0, 0, Bytes(8, 0), Bytes(7, 0)));
    // The privacy parameters must be exactly 8 octets, even for AES.
    auto bad_params = usm::decrypt(PrivAlgorithm::Aes128, key, 0, 0, Bytes(7, 0), Bytes(16, 0));
    ASSERT_FALSE(bad_params);
    EXPECT_EQ(bad_params.error(), "decryption error: privacy parameters have 7 octets, 8 expected");
    // Aes256 needs 32 octets; a 24-octet key is refused, not padded, and the text gives both
    // counts.
    auto short_key = usm::encrypt(PrivAlgorithm::Aes256, Bytes(24, 1), 0, 0, params("0000000000000000"), Bytes(16, 0));
    ASSERT_FALSE(short_key);
    EXPECT_EQ(short_key.error(), "privacy key has 24 octets, 32 needed");
}

}  // namespace
