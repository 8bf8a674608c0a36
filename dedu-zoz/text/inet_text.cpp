/*
 * Converts IPv4 and IPv6 addresses and InetAddress values between text and octets, and prints
 * 128-bit integers in decimal. parse_ipv6 splits the text at its single "::" and hands each side
 * to ipv6_groups, which reuses parse_ipv4 for a dotted tail. ipv6_text chooses one zero run to
 * compress before writing the groups. typed_inet_address_text and inet_address_octets are the two
 * directions for a value typed by InetAddressType; the zoned forms carry the zone as four
 * big-endian octets after the address.
 */
#include "dedu-zoz/text/inet_text.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/text/parse.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

// Gives the value of one hexadecimal digit in either case, and none for any other character.
std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A') + 10;
    return std::nullopt;
}

// The groups of one side of "::" (or of the whole address); an IPv4 tail is allowed
// only where the address ends, and counts as two groups.
std::optional<std::vector<std::uint16_t>> ipv6_groups(std::string_view part, bool ipv4_tail_allowed) {
    std::vector<std::uint16_t> groups;
    // An empty side of "::" gives no groups, which parse_ipv6 then fills with zeros; for "::1" the
    // head is empty.
    if (part.empty()) return groups;
    while (true) {
        std::size_t colon = part.find(':');
        std::string_view piece = part.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        // Only the piece after the last colon may be dotted, and only where the caller allows it.
        // In a head side a dotted piece fails at hex_digit instead.
        if (last && ipv4_tail_allowed && piece.find('.') != std::string_view::npos) {
            auto v4 = parse_ipv4(piece);
            if (!v4) return std::nullopt;
            groups.push_back(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]));
            groups.push_back(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
            return groups;
        }
        // An empty piece comes from a leading colon, a trailing colon or two colons in a row, as
        // in ":1" or "1:". Five or more digits could not fit in 16 bits.
        if (piece.empty() || piece.size() > 4) return std::nullopt;
        unsigned v = 0;
        for (char c : piece) {
            auto d = hex_digit(c);
            if (!d) return std::nullopt;
            v = v * 16 + *d;
        }
        groups.push_back(static_cast<std::uint16_t>(v));
        // Stops at nine groups so that long input fails early; parse_ipv6 checks the exact count.
        if (groups.size() > 8) return std::nullopt;
        if (last) return groups;
        part.remove_prefix(colon + 1);
    }
}

bool printable_dns_name(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        auto cp = sys::next_code_point(s, pos);
        // Rejects undecodable text and C0 and C1 control code points; an empty name passes.
        if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return false;
    }
    return true;
}

// The caller must supply at least four octets; they are read as one big-endian number.
std::uint32_t be32(std::span<const std::uint8_t> o) {
    return (static_cast<std::uint32_t>(o[0]) << 24) | (static_cast<std::uint32_t>(o[1]) << 16) |
           (static_cast<std::uint32_t>(o[2]) << 8) | static_cast<std::uint32_t>(o[3]);
}

void append_be32(snmp::Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
    if (text.size() > 15) return std::nullopt;
    std::array<std::uint8_t, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        std::size_t dot = text.find('.');
        // The first three numbers must end at a dot and the fourth must not. "1.2.3" fails at k =
        // 2 because no dot is left, and "1.2.3.4.5" fails at k = 3 because a dot is still there.
        if ((k < 3) == (dot == std::string_view::npos)) return std::nullopt;
        std::string_view piece = text.substr(0, dot);
        if (piece.empty() || piece.size() > 3) return std::nullopt;
        // "0" is accepted but "01" is refused.
        if (piece.size() > 1 && piece[0] == '0') return std::nullopt;
        unsigned v = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        // Three digits can reach 999, so the range is checked after the digits are read.
        if (v > 255) return std::nullopt;
        out[k] = static_cast<std::uint8_t>(v);
        if (k < 3) text.remove_prefix(dot + 1);
    }
    return out;
}

std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::uint16_t> groups;
    std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        auto all = ipv6_groups(text, true);
        // Without "::" there must be exactly eight groups, and an IPv4 tail counts as two.
        if (!all || all->size() != 8) return std::nullopt;
        groups = *all;
    } else {
        // A second "::" fails, and so does ":::", because the search from gap + 1 finds it.
        if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
        std::string_view tail_text = text.substr(gap + 2);
        // The head side may not end in a dotted IPv4 part; only the tail may.
        auto head = ipv6_groups(text.substr(0, gap), false);
        auto tail = ipv6_groups(tail_text, true);
        // "::" stands for at least one zero group.
        if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
        groups = *head;
        // For "2001:db8::1" the head has 2 groups and the tail 1, so five zeros pad the vector to
        // 7 and the tail fills the eighth slot.
        groups.resize(8 - tail->size(), 0);
        groups.insert(groups.end(), tail->begin(), tail->end());
    }
    std::array<std::uint8_t, 16> out{};
    for (std::size_t k = 0; k < 8; ++k) {
        out[2 * k] = static_cast<std::uint8_t>(groups[k] >> 8);
        out[2 * k + 1] = static_cast<std::uint8_t>(groups[k] & 0xFF);
    }
    return out;
}

std::string ipv4_text(std::span<const std::uint8_t, 4> o) { return fmt::format("{}.{}.{}.{}", o[0], o[1], o[2], o[3]); }

std::string ipv6_text(std::span<const std::uint8_t, 16> o) {
    std::array<unsigned, 8> g{};
    for (std::size_t k = 0; k < 8; ++k) g[k] = (static_cast<unsigned>(o[2 * k]) << 8) | o[2 * k + 1];
    // Five zero groups followed by ffff make an IPv4-mapped address, which is printed with a
    // dotted tail instead of the usual compression.
    if (std::all_of(g.begin(), g.begin() + 5, [](unsigned v) { return v == 0; }) && g[5] == 0xFFFF) {
        return "::ffff:" + ipv4_text(o.subspan<12, 4>());
    }
    std::size_t best_start = 0;
    std::size_t best_len = 0;
    for (std::size_t k = 0; k < 8;) {
        if (g[k] != 0) {
            ++k;
            continue;
        }
        std::size_t start = k;
        while (k < 8 && g[k] == 0) ++k;
        // Because the test is strict, the first of two equally long runs is kept.
        if (k - start > best_len) {
            best_start = start;
            best_len = k - start;
        }
    }
    // A lone zero group is written as "0", not as "::".
    if (best_len < 2) best_len = 0;
    std::string out;
    for (std::size_t k = 0; k < 8; ++k) {
        if (best_len != 0 && k == best_start) {
            out += "::";
            // k jumps to the last group of the run, and the loop's ++k steps past it. Example:
            // 2001,db8,0,0,0,0,0,1 gives "2001:db8::1". An all-zero address gives "::".
            k += best_len - 1;
            continue;
        }
        // A colon goes before every group except the first and the one written right after "::".
        if (!out.empty() && out.back() != ':') out.push_back(':');
        out += fmt::format("{:x}", g[k]);
    }
    return out;
}

std::optional<std::string> inet_address_text(std::span<const std::uint8_t> octets) {
    // The octets are told apart by their length alone, with no address type.
    if (octets.size() == 4) return ipv4_text(octets.first<4>());
    if (octets.size() == 16) return ipv6_text(octets.first<16>());
    return std::nullopt;
}

std::optional<std::string> typed_inet_address_text(std::uint32_t address_type, std::span<const std::uint8_t> octets) {
    switch (address_type) {
    case inet_type::ipv4:
        if (octets.size() == 4) return ipv4_text(octets.first<4>());
        break;
    case inet_type::ipv6:
        if (octets.size() == 16) return ipv6_text(octets.first<16>());
        break;
    case inet_type::ipv4z:
        if (octets.size() == 8) return fmt::format("{}%{}", ipv4_text(octets.first<4>()), be32(octets.subspan(4)));
        break;
    case inet_type::ipv6z:
        if (octets.size() == 20) {
            return fmt::format("{}%{}", ipv6_text(octets.first<16>()), be32(octets.subspan(16)));
        }
        break;
    case inet_type::dns: {
        // A dns name is shown byte for byte when every code point is printable, and an empty name
        // gives an empty string.
        std::string_view s(reinterpret_cast<const char*>(octets.data()), octets.size());
        if (printable_dns_name(s)) return std::string(s);
        break;
    }
    default: break;
    }
    return std::nullopt;
}

std::expected<snmp::Bytes, std::string> inet_address_octets(std::string_view text,
                                                            std::optional<std::uint32_t> address_type,
                                                            std::string_view item_name) {
    const std::string_view t = sys::trim_white_space(text);
    // The message quotes the text as the caller gave it, before trimming.
    auto not_a = [&](std::string_view word) {
        return std::unexpected(fmt::format("'{}' is not {} for {}", text, word, item_name));
    };
    if (!address_type) {
        // Without a type, IPv4 is tried before IPv6.
        if (auto v4 = parse_ipv4(t)) return snmp::Bytes(v4->begin(), v4->end());
        if (auto v6 = parse_ipv6(t)) return snmp::Bytes(v6->begin(), v6->end());
        return not_a("an IP address");
    }
    switch (*address_type) {
    case inet_type::unknown:
        // The unknown type accepts only empty text, which gives no octets. Any other text falls
        // through to the general error at the end.
        if (t.empty()) return snmp::Bytes{};
        break;
    case inet_type::ipv4:
        if (auto v4 = parse_ipv4(t)) return snmp::Bytes(v4->begin(), v4->end());
        return not_a("an IPv4 address");
    case inet_type::ipv6:
        if (auto v6 = parse_ipv6(t)) return snmp::Bytes(v6->begin(), v6->end());
        return not_a("an IPv6 address");
    case inet_type::ipv4z:
    case inet_type::ipv6z: {
        const bool v6 = *address_type == inet_type::ipv6z;
        // The last '%' splits the text, so the zone is whatever follows it.
        std::size_t percent = t.rfind('%');
        if (percent == std::string_view::npos) return not_a("an address%zone");
        // The zone may have one leading '+' and must fit in 32 bits.
        auto zone = parse_decimal_u32(t.substr(percent + 1));
        if (!zone) return not_a("an address%zone");
        snmp::Bytes out;
        if (v6) {
            auto a = parse_ipv6(t.substr(0, percent));
            if (!a) return not_a("an IPv6 address%zone");
            out.assign(a->begin(), a->end());
        } else {
            auto a = parse_ipv4(t.substr(0, percent));
            if (!a) return not_a("an IPv4 address%zone");
            out.assign(a->begin(), a->end());
        }
        append_be32(out, *zone);
        return out;
    }
    // A dns name keeps the untrimmed text byte for byte, with no printable check.
    case inet_type::dns: return snmp::Bytes(text.begin(), text.end());
    default: break;
    }
    // Reached by type numbers that have no text form, and by unknown with text that is not empty.
    return std::unexpected(
        fmt::format("'{}' cannot be read as an address of type {} for {}", text, *address_type, item_name));
}

std::string int128_text(Int128 value) {
    // The magnitude is taken in unsigned arithmetic, so int128_min, whose negation would overflow
    // Int128, still gives 2^127.
    UInt128 mag = value < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(value) : static_cast<UInt128>(value);
    std::string out;
    // The digits are produced least significant first and reversed at the end. Using do-while
    // makes a value of zero print as "0".
    do {
        out.push_back(static_cast<char>('0' + static_cast<unsigned>(mag % 10)));
        mag /= 10;
    } while (mag != 0);
    if (value < 0) out.push_back('-');
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace dedu
