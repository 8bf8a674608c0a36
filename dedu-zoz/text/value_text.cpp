/*
 * Turns decoded SNMP values into display text. plain_parts picks a type label and a text for each
 * value kind, and plain_value_text or append_plain_line assemble them into "label: text", a quoted
 * string, or a bare message for the exception values. Text from plain_parts views either the
 * value's own bytes, a constant, or a caller-owned scratch string, so both must stay alive until
 * it is copied; plain_value_text makes that copy into the four strings of ValueText. OCTET STRINGs
 * print quoted when they are displayable UTF-8, and otherwise as spaced uppercase hex.
 */
#include "dedu-zoz/text/value_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "snmp/oid.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

// The three exception values print as these sentences alone, with no type label and no colon.
constexpr std::string_view no_such_object_text = "No Such Object available on this agent at this OID";
constexpr std::string_view no_such_instance_text = "No Such Instance currently exists at this OID";
constexpr std::string_view end_of_mib_view_text =
    "No more variables left in this MIB View (It is past the end of the MIB tree)";

// The readable text of an OCTET STRING, or none when it must print as hex.
std::optional<std::string_view> readable_text(const snmp::Bytes& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // C strings often arrive with their terminator
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // Only one trailing NUL is dropped, so a string ending in two NULs still holds a control
    // character and prints as hex.
    if (!displayable_text(text)) return std::nullopt;
    return text;
}

void append_hex(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Two digits per byte with a space between bytes, e.g. {0x0A, 0xFF} appends "0A FF" after
    // whatever out already holds.
    out.reserve(out.size() + bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(' ');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
}

std::string ticks_text(std::uint32_t ticks) {
    std::uint32_t hundredths = ticks % 100;
    std::uint32_t total_seconds = ticks / 100;
    // Days come straight from the ticks at 8640000 per day, while hours and minutes use the
    // remainder within the day and hour. For example, 12345678 ticks give 123456 s and 1 day with
    // 37056 s left, printing "(12345678) 1d 10:17:36.78".
    std::uint32_t days = ticks / 8640000;
    std::uint32_t hours = (total_seconds % 86400) / 3600;
    std::uint32_t minutes = (total_seconds % 3600) / 60;
    std::uint32_t seconds = total_seconds % 60;
    // Under a day the "Nd " part is left out, e.g. 99 ticks print as "(99) 00:00:00.99".
    if (days == 0) {
        return fmt::format("({}) {:02}:{:02}:{:02}.{:02}", ticks, hours, minutes, seconds, hundredths);
    }
    return fmt::format("({}) {}d {:02}:{:02}:{:02}.{:02}", ticks, days, hours, minutes, seconds, hundredths);
}

}  // namespace

bool displayable_text(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Bytes below 0x80 are their own code point; anything else is decoded as UTF-8, and a
        // sequence that cannot be decoded makes the whole text non-displayable.
        char32_t c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;  // most text is ASCII
        } else {
            auto cp = sys::next_code_point(text, pos);
            if (!cp) return false;
            c = *cp;
        }
        if (c == U'\t' || c == U'\n' || c == U'\r') continue;
        // Once decoded, C0 controls, DEL and the C1 range up to 0x9F are refused; tab, LF and CR
        // were already let through.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

ValueText value_text_with_type(std::string_view type_label, std::string_view value_text) {
    ValueText out;
    out.line.reserve(type_label.size() + 2 + value_text.size());
    out.line.append(type_label).append(": ").append(value_text);
    out.value = value_text;
    out.type_label = type_label;
    out.raw = value_text;
    return out;
}

ValueText uniform_value_text(std::string_view text) {
    std::string t(text);
    // All four fields hold the same text, the form used for values that have no separate label.
    return ValueText{t, t, t, t};
}

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t from = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Only double quote and backslash are escaped; every other character, control characters
        // included, is copied unchanged.
        if (text[k] != '"' && text[k] != '\\') continue;
        out.append(text.substr(from, k - from)).push_back('\\');
        // from moves to the escaped character itself, so the next append copies it after its
        // backslash: a"b becomes "a\"b".
        from = k;
    }
    out.append(text.substr(from)).push_back('"');
}

std::string quote_text(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

std::string hex_text(std::string_view bytes) {
    std::string out;
    append_hex(out, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return out;
}

std::string hex_text(const snmp::Bytes& bytes) {
    std::string out;
    append_hex(out, bytes);
    return out;
}

PlainParts plain_parts(const snmp::Value& value, std::string& scratch) {
    // Clearing first lets a caller reuse one scratch string across many values, but every view
    // returned by an earlier call is invalid after this one.
    scratch.clear();
    auto typed = [&](std::string_view label) { return PlainParts{label, scratch, PlainParts::Form::typed}; };
    auto number = [&](std::string_view label, auto v) {
        // 24 characters hold any 64-bit value with its sign, and the end pointer from to_chars
        // marks how much to append.
        char digits[24];
        scratch.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
        return typed(label);
    };
    auto uniform = [](std::string_view text) { return PlainParts{text, text, PlainParts::Form::uniform}; };
    return std::visit(
        [&](const auto& v) -> PlainParts {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer>) {
                return number("INTEGER", v.value);
            } else if constexpr (std::is_same_v<T, snmp::OctetString>) {
                // Readable text is a view into v.bytes rather than into scratch, so the value
                // itself must outlive the result.
                if (auto text = readable_text(v.bytes)) return PlainParts{"STRING", *text, PlainParts::Form::quoted};
                append_hex(scratch, v.bytes);
                return typed("Hex-STRING");
            } else if constexpr (std::is_same_v<T, snmp::Null>) {
                return uniform("NULL");
            } else if constexpr (std::is_same_v<T, snmp::ObjectId>) {
                snmp::append_with_dot(scratch, v.arcs);
                return typed("OID");
            } else if constexpr (std::is_same_v<T, snmp::IpAddress>) {
                fmt::format_to(std::back_inserter(scratch), "{}.{}.{}.{}", v.octets[0], v.octets[1], v.octets[2],
                               v.octets[3]);
                return typed("IpAddress");
            } else if constexpr (std::is_same_v<T, snmp::Counter32>) {
                return number("Counter32", v.value);
            } else if constexpr (std::is_same_v<T, snmp::Gauge32>) {
                return number("Gauge32", v.value);
            } else if constexpr (std::is_same_v<T, snmp::UInteger32>) {
                return number("UInteger32", v.value);
            } else if constexpr (std::is_same_v<T, snmp::TimeTicks>) {
                scratch = ticks_text(v.value);
                return typed("Timeticks");
            } else if constexpr (std::is_same_v<T, snmp::Opaque>) {
                append_hex(scratch, v.bytes);
                return typed("Opaque");
            } else if constexpr (std::is_same_v<T, snmp::NsapAddress>) {
                append_hex(scratch, v.bytes);
                return typed("NsapAddress");
            } else if constexpr (std::is_same_v<T, snmp::Counter64>) {
                return number("Counter64", v.value);
            } else if constexpr (std::is_same_v<T, snmp::NoSuchObject>) {
                return uniform(no_such_object_text);
            } else if constexpr (std::is_same_v<T, snmp::NoSuchInstance>) {
                return uniform(no_such_instance_text);
            } else if constexpr (std::is_same_v<T, snmp::EndOfMibView>) {
                return uniform(end_of_mib_view_text);
            } else {
                static_assert(std::is_same_v<T, snmp::UnknownValue>);
                // The label goes first in the scratch text, the hex after it.
                fmt::format_to(std::back_inserter(scratch), "UNKNOWN(0x{:02X})", v.tag);
                // Both views are cut only after the last append, because append_hex may reallocate
                // scratch and would leave an earlier view dangling.
                const std::size_t label_size = scratch.size();
                append_hex(scratch, v.bytes);
                const std::string_view all(scratch);
                return PlainParts{all.substr(0, label_size), all.substr(label_size), PlainParts::Form::typed};
            }
        },
        value);
}

void append_plain_line(std::string& out, const PlainParts& parts) {
    out.append(parts.type_label);
    // Uniform parts carry their whole text in type_label, so nothing follows it.
    if (parts.form == PlainParts::Form::uniform) return;
    out.append(": ");
    if (parts.form == PlainParts::Form::quoted) append_quoted(out, parts.text);
    else out.append(parts.text);
}

ValueText plain_value_text(const snmp::Value& value) {
    std::string scratch;
    const PlainParts parts = plain_parts(value, scratch);
    // NULL and the exception values become a uniform ValueText with all four fields equal to the
    // label.
    if (parts.form == PlainParts::Form::uniform) return uniform_value_text(parts.type_label);
    ValueText out;
    append_plain_line(out.line, parts);
    out.value = parts.text;
    out.type_label = parts.type_label;
    // Copying into owned strings here ends the dependence on the local scratch before it is
    // destroyed.
    out.raw = parts.text;
    return out;
}

}  // namespace dedu
