// Variables given as text: -vb options and -vbf files of OID=VALUE or OID:TYPE=VALUE lines.
// Nothing here resolves, types or checks a value; failures are finished message texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dedu {

// The value-type keyword; the codes are fixed.
enum class ValueType : std::uint8_t {
    Int = 0,
    Uint = 1,
    Str = 2,
    Hex = 3,
    Oid = 4,
    Ip = 5,
    Ticks = 6,
    Cnt32 = 7,
    Cnt64 = 8,
    Bits = 9,
};

// "int", "uint", ... as the user writes it.
std::string_view value_type_keyword(ValueType type);

// The keyword comparison alone: trimmed, ASCII letters folded to lower case; none for
// any other text.
std::optional<ValueType> find_value_type(std::string_view text);

// As find_value_type, with the message that lists the keywords.
std::expected<ValueType, std::string> parse_value_type(std::string_view text);

struct VarbindSource {
    std::optional<std::string> file;  // as typed after -vbf, "standard input" for "-"; none for -vb
    std::size_t line_number = 0;      // 1-based; meaningless without a file
};

// "-vb", or "{} line {}".
std::string varbind_source_text(const VarbindSource& source);

struct VarbindLine {
    std::string oid_text;    // trimmed, never empty
    std::string value_text;  // as written, or the unescaped content of a quoted value
    VarbindSource source;
    std::optional<ValueType> value_type;
};

std::expected<VarbindLine, std::string> parse_varbind_line(std::string_view line, VarbindSource source);

// UTF-8, or UTF-16 behind its byte-order mark (FF FE or FE FF), to UTF-8.
// UTF-8 bytes come back as they are, without a copy.
std::expected<std::string, std::string> decode_text(std::string bytes);

// A -vbf file (or standard input) holding more is refused unread, or as soon
// as reading passes it. A million lines of OID=value are about 40 MB, far
// more than one message can carry (under 64 KB over UDP), so nothing usable
// is refused, while a device, a runaway pipe or a wrong file costs a bounded
// time and memory. The same bound as a catalog module file.
inline constexpr std::size_t varbind_file_limit = std::size_t{64} << 20;

// The file's lines (path "-" is standard input) in file order, then the -vb texts in order.
std::expected<std::vector<VarbindLine>, std::string> read_varbind_file(std::span<const std::string> vb_texts,
                                                                       const std::optional<std::string>& path);

}  // namespace dedu
