/*
 * Tests the SNMPv3 checks on configuration, namely the engine ID bounds and the minimum USM
 * password length. It also tests SecretBuffer, which holds its own copy of secret bytes and can be
 * moved, shrunk, zero-filled and wiped.
 */
#include "snmp/security.hpp"

#include <gtest/gtest.h>

namespace {

using snmp::Bytes;
using snmp::SecretBuffer;

// Length is checked first, so four zero octets report the length error, not the all-zero one. An
// ID that is only partly 0xff passes.
TEST(EngineIdCheck, LengthThenAllZeroThenAllFf) {
    struct Case {
        Bytes id;
        const char* error;
    };
    const Case cases[] = {
        {Bytes(4, 1), "configuration error: engine ID length 4 out of range (must be 5..=32 octets)"},
        {Bytes(33, 1), "configuration error: engine ID length 33 out of range (must be 5..=32 octets)"},
        {Bytes(0), "configuration error: engine ID length 0 out of range (must be 5..=32 octets)"},
        {Bytes(4, 0), "configuration error: engine ID length 4 out of range (must be 5..=32 octets)"},
        {Bytes(5, 0), "configuration error: engine ID must not be all zero"},
        {Bytes(32, 0xff), "configuration error: engine ID must not be all 0xff"},
        {Bytes{0x80, 0, 0, 0, 1}, nullptr},
        {Bytes{0xff, 0xff, 0xff, 0xff, 0xfe}, nullptr},
        {Bytes(32, 0x42), nullptr},
    };
    for (const auto& c : cases) {
        auto r = snmp::check_engine_id(c.id);
        if (c.error) {
            ASSERT_FALSE(r) << c.error;
            EXPECT_EQ(r.error(), c.error);
        } else {
            EXPECT_TRUE(r) << c.id.size();
        }
    }
}

TEST(PasswordCheck, EveryPasswordAtLeastEightOctets) {
    const std::string text = "password is shorter than the RFC 3414 minimum of 8 octets";
    // monostate stands for no credentials, and it passes with no password to check.
    EXPECT_TRUE(snmp::check_usm_passwords(std::monostate{}));
    EXPECT_TRUE(snmp::check_usm_passwords(
        snmp::AuthCredentials{snmp::AuthAlgorithm::Md5, SecretBuffer(std::string_view("12345678"))}));
    auto short_auth = snmp::check_usm_passwords(
        snmp::AuthCredentials{snmp::AuthAlgorithm::Md5, SecretBuffer(std::string_view("1234567"))});
    ASSERT_FALSE(short_auth);
    EXPECT_EQ(short_auth.error(), text);
    // With privacy, the privacy password is checked as well, and an empty one fails with the same
    // message as a short authentication password.
    auto short_priv = snmp::check_usm_passwords(
        snmp::AuthPrivCredentials{snmp::AuthAlgorithm::Sha1, SecretBuffer(std::string_view("12345678")),
                                  snmp::PrivAlgorithm::Des, SecretBuffer(std::string_view(""))});
    ASSERT_FALSE(short_priv);
    EXPECT_EQ(short_priv.error(), text);
}

TEST(SecretBufferTest, CopiesMovesAndShrinks) {
    std::string source = "secret-text";
    SecretBuffer a(source);
    source[0] = 'X';  // the buffer holds its own copy
    EXPECT_EQ(std::string(a.bytes().begin(), a.bytes().end()), "secret-text");
    // The capacity equals the 11 characters copied in.
    EXPECT_EQ(a.capacity(), 11u);

    SecretBuffer b(std::move(a));
    // The moved-from buffer is left with no size and no storage pointer.
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.size(), 11u);

    SecretBuffer c(std::string_view("other"));
    c = std::move(b);
    EXPECT_EQ(std::string(c.bytes().begin(), c.bytes().end()), "secret-text");

    // Shrinking cuts the size but keeps the allocation, as the capacity shows.
    c.shrink(6);
    EXPECT_EQ(c.size(), 6u);
    EXPECT_EQ(c.capacity(), 11u);
    c.shrink(20);  // never grows
    EXPECT_EQ(c.size(), 6u);

    SecretBuffer z = SecretBuffer::zeros(24);
    EXPECT_EQ(z.size(), 24u);
    for (auto byte : z.bytes()) EXPECT_EQ(byte, 0);
    EXPECT_TRUE(SecretBuffer::zeros(0).empty());

    // Wiping frees the storage: size and capacity drop to zero and the pointer becomes null.
    c.wipe();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(c.capacity(), 0u);
    EXPECT_EQ(c.data(), nullptr);
    c.wipe();  // a second wipe is harmless
}

}  // namespace
