/*
 * Parses the values of the shared session options. Each parser gives the value or a finished
 * message, which usually quotes the input as given. Version and protocol names are compared after
 * trimming and case folding. Protocol names also drop '-' and '_', so "aes-128", "AES_128" and
 * "aes128" all reach AES128.
 */
#include "dedu-zoz/frame/option_values.hpp"

#include <fmt/format.h>

#include "dedu-zoz/text/parse.hpp"
#include "sys/unicode.hpp"

namespace dedu {

std::expected<std::uint16_t, std::string> parse_port(std::string_view text) {
    auto port = parse_decimal_u16(text);
    // The decimal parser covers 0 to 65535. Anything it rejects gets the message that quotes the
    // text.
    if (!port) return std::unexpected(fmt::format("port must be an integer from 1 to 65535, got '{}'", text));
    // Zero passes the 16-bit parse and is refused here, with a message that does not quote the
    // text.
    if (*port == 0) return std::unexpected(std::string("port must be an integer from 1 to 65535"));
    return *port;
}

std::expected<std::uint64_t, std::string> parse_timeout(std::string_view text) {
    auto seconds = parse_decimal_u64(text);
    // Only 1 to 600 seconds pass; "0", "601" and non-numbers all get the same message.
    if (!seconds || *seconds == 0 || *seconds > 600) {
        return std::unexpected(fmt::format("timeout must be an integer from 1 to 600, got '{}'", text));
    }
    return *seconds;
}

std::expected<SnmpVersion, std::string> parse_snmp_version(std::string_view text) {
    // Only ASCII capitals are folded, so "V2C" becomes "v2c" and maps to V2c. The message quotes
    // the original text.
    std::string folded(sys::trim_white_space(text));
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (folded == "1" || folded == "v1") return SnmpVersion::V1;
    if (folded == "2" || folded == "2c" || folded == "v2" || folded == "v2c") return SnmpVersion::V2c;
    if (folded == "3" || folded == "v3") return SnmpVersion::V3;
    return std::unexpected(fmt::format("unsupported SNMP version '{}'. Supported: 1, 2c, 3", text));
}

std::expected<snmp::Bytes, std::string> parse_engine_id(std::string_view text) {
    auto bytes = parse_hex(text);
    // An empty result counts as invalid, just like a hex parse error.
    if (!bytes || bytes->empty()) {
        return std::unexpected(fmt::format("engine ID must be a hexadecimal string, got '{}'", text));
    }
    return std::move(*bytes);
}

// Trimming comes before the dashes and underscores are removed. Example: " sha-256 " gives
// "sha256", then "SHA256".
std::string normalize_protocol_name(std::string_view text) {
    std::string kept;
    for (char c : sys::trim_white_space(text)) {
        if (c != '-' && c != '_') kept.push_back(c);
    }
    return sys::to_upper_full(kept);
}

std::expected<AuthProtocol, std::string> parse_auth_protocol(std::string_view text) {
    std::string name = normalize_protocol_name(text);
    if (name == "MD5") return AuthProtocol::Md5;
    if (name == "SHA" || name == "SHA1") return AuthProtocol::Sha;
    if (name == "SHA224") return AuthProtocol::Sha224;
    if (name == "SHA256") return AuthProtocol::Sha256;
    if (name == "SHA384") return AuthProtocol::Sha384;
    if (name == "SHA512") return AuthProtocol::Sha512;
    return std::unexpected(fmt::format(
        "unsupported authentication protocol '{}'. Supported: MD5, SHA, SHA224, SHA256, SHA384, SHA512", text));
}

std::expected<PrivProtocol, std::string> parse_priv_protocol(std::string_view text) {
    std::string name = normalize_protocol_name(text);
    if (name == "DES") return PrivProtocol::Des;
    // Several spellings map to one value. The Reeder variants are separate values from the plain
    // AES192 and AES256.
    if (name == "3DES" || name == "DES3" || name == "TRIPLEDES") return PrivProtocol::Des3;
    if (name == "AES" || name == "AES128") return PrivProtocol::Aes128;
    if (name == "AES192" || name == "AES192BLUMENTHAL") return PrivProtocol::Aes192;
    if (name == "AES192REEDER") return PrivProtocol::Aes192Reeder;
    if (name == "AES256" || name == "AES256BLUMENTHAL") return PrivProtocol::Aes256;
    if (name == "AES256REEDER") return PrivProtocol::Aes256Reeder;
    // IDEA is recognized only so that it gets its own message; it is not in the supported list.
    if (name == "IDEA") {
        return std::unexpected(
            std::string("privacy protocol IDEA is not supported. Supported: DES, 3DES, AES128, AES192, AES256"));
    }
    return std::unexpected(
        fmt::format("unsupported privacy protocol '{}'. Supported: DES, 3DES, AES128, AES192, AES256", text));
}

}  // namespace dedu
