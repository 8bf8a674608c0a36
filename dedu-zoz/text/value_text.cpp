#include "dedu-zoz/text/value_text.hpp"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <type_traits>
#include <variant>

#include "dedu-zoz/text/parse.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

constexpr std::string_view no_such_object_text = "No Such Object available on this agent at this OID";
constexpr std::string_view no_such_instance_text = "No Such Instance currently exists at this OID";
constexpr std::string_view end_of_mib_view_text =
    "No more variables left in this MIB View (It is past the end of the MIB tree)";

bool is_unprintable_control(char32_t cp) {
    if (cp == 0x09 || cp == 0x0A || cp == 0x0D) return false;
    return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}

// The readable text of an OCTET STRING, or none when it must print as hex.
std::optional<std::string_view> readable_text(const snmp::Bytes& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // C strings often arrive with their terminator
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto cp = sys::next_code_point(text, pos);
        if (!cp || is_unprintable_control(*cp)) return std::nullopt;
    }
    return text;
}

std::string ticks_text(std::uint32_t ticks) {
    std::uint32_t hundredths = ticks % 100;
    std::uint32_t total_seconds = ticks / 100;
    std::uint32_t days = ticks / 8640000;
    std::uint32_t hours = (total_seconds % 86400) / 3600;
    std::uint32_t minutes = (total_seconds % 3600) / 60;
    std::uint32_t seconds = total_seconds % 60;
    if (days == 0) {
        return fmt::format("({}) {:02}:{:02}:{:02}.{:02}", ticks, hours, minutes, seconds, hundredths);
    }
    return fmt::format("({}) {}d {:02}:{:02}:{:02}.{:02}", ticks, days, hours, minutes, seconds, hundredths);
}

}  // namespace

ValueText value_text_with_type(std::string_view type_label, std::string_view value_text) {
    return ValueText{fmt::format("{}: {}", type_label, value_text), std::string(value_text), std::string(type_label),
                     std::string(value_text)};
}

ValueText uniform_value_text(std::string_view text) {
    std::string t(text);
    return ValueText{t, t, t, t};
}

std::string quote_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string hex_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(' ');
        fmt::format_to(std::back_inserter(out), "{:02X}", static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

std::string hex_text(const snmp::Bytes& bytes) {
    return hex_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ValueText plain_value_text(const snmp::Value& value) {
    return std::visit(
        [](const auto& v) -> ValueText {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer>) {
                return value_text_with_type("INTEGER", fmt::format("{}", v.value));
            } else if constexpr (std::is_same_v<T, snmp::OctetString>) {
                if (auto text = readable_text(v.bytes)) {
                    return ValueText{fmt::format("STRING: {}", quote_text(*text)), std::string(*text), "STRING",
                                     std::string(*text)};
                }
                return value_text_with_type("Hex-STRING", hex_text(v.bytes));
            } else if constexpr (std::is_same_v<T, snmp::Null>) {
                return uniform_value_text("NULL");
            } else if constexpr (std::is_same_v<T, snmp::ObjectId>) {
                return value_text_with_type("OID", oid_text(v.arcs));
            } else if constexpr (std::is_same_v<T, snmp::IpAddress>) {
                return value_text_with_type(
                    "IpAddress", fmt::format("{}.{}.{}.{}", v.octets[0], v.octets[1], v.octets[2], v.octets[3]));
            } else if constexpr (std::is_same_v<T, snmp::Counter32>) {
                return value_text_with_type("Counter32", fmt::format("{}", v.value));
            } else if constexpr (std::is_same_v<T, snmp::Gauge32>) {
                return value_text_with_type("Gauge32", fmt::format("{}", v.value));
            } else if constexpr (std::is_same_v<T, snmp::UInteger32>) {
                return value_text_with_type("UInteger32", fmt::format("{}", v.value));
            } else if constexpr (std::is_same_v<T, snmp::TimeTicks>) {
                return value_text_with_type("Timeticks", ticks_text(v.value));
            } else if constexpr (std::is_same_v<T, snmp::Opaque>) {
                return value_text_with_type("Opaque", hex_text(v.bytes));
            } else if constexpr (std::is_same_v<T, snmp::NsapAddress>) {
                return value_text_with_type("NsapAddress", hex_text(v.bytes));
            } else if constexpr (std::is_same_v<T, snmp::Counter64>) {
                return value_text_with_type("Counter64", fmt::format("{}", v.value));
            } else if constexpr (std::is_same_v<T, snmp::NoSuchObject>) {
                return uniform_value_text(no_such_object_text);
            } else if constexpr (std::is_same_v<T, snmp::NoSuchInstance>) {
                return uniform_value_text(no_such_instance_text);
            } else if constexpr (std::is_same_v<T, snmp::EndOfMibView>) {
                return uniform_value_text(end_of_mib_view_text);
            } else {
                static_assert(std::is_same_v<T, snmp::UnknownValue>);
                return value_text_with_type(fmt::format("UNKNOWN(0x{:02X})", v.tag), hex_text(v.bytes));
            }
        },
        value);
}

}  // namespace dedu
