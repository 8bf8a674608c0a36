/*
 * Parses variables written as text into VarbindLine records. read_varbind_file reads a bounded
 * -vbf file or standard input and decodes it to UTF-8 through decode_text. It then strips a UTF-8
 * byte-order mark and hands each non-blank, non-comment line to parse_varbind_line, then parses
 * the -vb texts the same way. parse_varbind_line splits at the first unquoted '=', takes an
 * optional type keyword after the last unquoted ':' before it, and unquotes a value that starts
 * with a double quote.
 */
#include "dedu-zoz/typing/varbinds.hpp"

#include <fmt/format.h>

#include <array>
#include <filesystem>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "sys/sys.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

// Position i is the keyword for ValueType code i, so reordering either this table or the enum
// breaks value_type_keyword and find_value_type.
constexpr std::array<std::string_view, 10> keywords = {"int", "uint",  "str",   "hex",   "oid",
                                                       "ip",  "ticks", "cnt32", "cnt64", "bits"};

constexpr std::string_view not_text = "it is not UTF-8 or UTF-16 text";

// The position of the first `wanted` outside double quotes (last, with `last`), or npos.
// Inside quotes a backslash makes the next character plain; bytes are enough because
// every character that matters is ASCII.
std::size_t find_unquoted(std::string_view text, char wanted, bool last) {
    std::size_t found = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Skipping the escaped character keeps \" inside quotes from ending the quoted part.
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == wanted) {
            found = i;
            // With last set, the loop goes on and later matches overwrite found, so the final
            // match is returned.
            if (!last) break;
        }
    }
    return found;
}

// The content of a quoted value (starting at its opening quote), or the failure detail.
std::expected<std::string, std::string_view> unquote(std::string_view value) {
    std::string out;
    // Index 0 is the opening quote and is skipped, as the caller only passes text starting with
    // one.
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') {
            // The first unescaped quote must be the last byte; "ab"c is refused rather than read
            // as ab.
            if (i + 1 != value.size()) return std::unexpected("nothing may follow the closing \" of a quoted value");
            return out;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        char next = i + 1 < value.size() ? value[i + 1] : '\0';
        switch (next) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        default:
            // also a backslash at the very end
            return std::unexpected("a quoted value may only use \\\", \\\\, \\n and \\t");
        }
        // Consumes the character after the backslash, which the switch has already handled.
        ++i;
    }
    return std::unexpected("the quoted value has no closing \"");
}

std::expected<std::string, std::string> decode_utf16(std::string_view bytes, bool little_endian) {
    // An odd byte count cannot be made of whole 16-bit units.
    if (bytes.size() % 2 != 0) return std::unexpected(std::string(not_text));
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        // Units are built from byte pairs in the order the byte-order mark gave: bytes 41 00 read
        // little-endian make 0x0041.
        units.push_back(static_cast<char16_t>(little_endian ? (b << 8 | a) : (a << 8 | b)));
    }
    // An unpaired surrogate comes out as an invalid UTF-8 sequence.
    std::string text = sys::utf16_to_utf8(units);
    if (!sys::valid_utf8(text)) return std::unexpected(std::string(not_text));
    return text;
}

std::filesystem::path path_of(std::string_view utf8) {
    // The typed name is UTF-8 on every platform; a char path would take the ANSI code page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

std::string_view value_type_keyword(ValueType type) {
    auto code = static_cast<std::size_t>(type);
    // A code outside the table prints as ? rather than reading past it.
    return code < keywords.size() ? keywords[code] : std::string_view("?");
}

std::optional<ValueType> find_value_type(std::string_view text) {
    std::string folded(sys::trim_white_space(text));
    for (char& c : folded) {
        // Only ASCII letters are folded, so keywords match in any case and non-ASCII text never
        // matches.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (folded == keywords[i]) return static_cast<ValueType>(i);
    }
    return std::nullopt;
}

std::expected<ValueType, std::string> parse_value_type(std::string_view text) {
    if (auto type = find_value_type(text)) return *type;
    return std::unexpected(fmt::format(
        "unsupported value type '{}'. Supported: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, bits", text));
}

std::string varbind_source_text(const VarbindSource& source) {
    // A source without a file is a -vb text.
    if (!source.file) return "-vb";
    return fmt::format("{} line {}", *source.file, source.line_number);
}

std::expected<VarbindLine, std::string> parse_varbind_line(std::string_view line, VarbindSource source) {
    std::size_t equals = find_unquoted(line, '=', false);
    if (equals == std::string_view::npos) {
        return std::unexpected(fmt::format("'{}' has no '=': write OID=value, or OID:type=value with a type", line));
    }
    std::string_view left = line.substr(0, equals);
    std::string_view right = line.substr(equals + 1);

    std::optional<ValueType> type;
    // The last unquoted colon is taken, so colons earlier in the left side stay part of the OID
    // text.
    std::size_t colon = find_unquoted(left, ':', true);
    if (colon != std::string_view::npos) {
        type = find_value_type(left.substr(colon + 1));
        // Text after the colon that is not a keyword stays in the OID text, so a colon followed by
        // an unknown word is not an error here.
        if (type) left = left.substr(0, colon);
    }
    std::string_view oid = sys::trim_white_space(left);
    if (oid.empty()) return std::unexpected(fmt::format("'{}' has nothing before the '='", line));

    std::string value;
    // Only a value whose very first character is a quote is unquoted; a blank before the quote
    // leaves the whole right side as written, quotes included.
    if (!right.empty() && right.front() == '"') {
        auto content = unquote(right);
        if (!content) return std::unexpected(fmt::format("'{}': {}", line, content.error()));
        value = std::move(*content);
    } else {
        // An unquoted value is kept exactly as written, surrounding spaces included.
        value = right;
    }
    return VarbindLine{std::string(oid), std::move(value), std::move(source), type};
}

std::expected<std::string, std::string> decode_text(std::string bytes) {
    std::string_view view = bytes;
    // A UTF-16 byte-order mark is removed before decoding; a UTF-8 one is left for the caller to
    // strip.
    if (view.starts_with("\xFF\xFE")) return decode_utf16(view.substr(2), true);
    if (view.starts_with("\xFE\xFF")) return decode_utf16(view.substr(2), false);
    if (!sys::valid_utf8(view)) return std::unexpected(std::string(not_text));
    // Valid UTF-8 is returned as the moved-in string itself.
    return bytes;
}

std::expected<std::vector<VarbindLine>, std::string> read_varbind_file(std::span<const std::string> vb_texts,
                                                                       const std::optional<std::string>& path) {
    std::vector<VarbindLine> lines;
    if (path) {
        bool from_stdin = *path == "-";
        std::string name = from_stdin ? std::string("standard input") : *path;
        // With no path given, read_bounded reads standard input; either way, reading stops at
        // varbind_file_limit.
        auto bytes = sys::read_bounded(from_stdin ? std::nullopt : std::optional(path_of(*path)), varbind_file_limit);
        if (!bytes) {
            const std::string why =
                bytes.error().too_large ? detail::too_large_text(varbind_file_limit) : std::move(bytes.error().text);
            return std::unexpected(fmt::format("cannot read {}: {}", name, why));
        }
        auto text = decode_text(std::move(*bytes));
        if (!text) return std::unexpected(fmt::format("cannot read {}: {}", name, text.error()));

        std::string_view rest = *text;
        // Stripped here because decode_text keeps a UTF-8 byte-order mark.
        if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
        // Lines are numbered from 1, counting blank and comment lines, so the numbers match the
        // file.
        std::size_t number = 0;
        while (true) {
            ++number;
            std::size_t end = rest.find('\n');
            std::string_view piece = rest.substr(0, end);
            // Handles CRLF line ends.
            if (piece.ends_with('\r')) piece.remove_suffix(1);
            std::size_t start = piece.find_first_not_of(" \t");
            // Blank lines and lines whose first non-blank character is # are skipped; leading
            // blanks are removed before parsing, but trailing ones stay.
            if (start != std::string_view::npos && piece[start] != '#') {
                piece.remove_prefix(start);
                auto line = parse_varbind_line(piece, VarbindSource{name, number});
                if (!line) {
                    return std::unexpected(
                        fmt::format("{}: {}", varbind_source_text(VarbindSource{name, number}), line.error()));
                }
                lines.push_back(std::move(*line));
            }
            // A last line without a line feed is still read; a trailing line feed yields one empty
            // last piece, which is skipped as blank.
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    // -vb texts follow the file's lines and carry no file, so parse errors for them get no source
    // prefix.
    for (const std::string& vb : vb_texts) {
        auto line = parse_varbind_line(vb, VarbindSource{});
        if (!line) return std::unexpected(std::move(line.error()));
        lines.push_back(std::move(*line));
    }
    return lines;
}

}  // namespace dedu
