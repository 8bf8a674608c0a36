// User text to typed SNMP values: by value-type keyword, or by the pieces of a MIB
// definition (enumeration labels, named bits, DISPLAY-HINT, InetAddress). Failures are
// finished messages that quote the user's text as given; softer findings go to the
// caller's `problems` list and the value is still built.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mib_info.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/text/hint.hpp"
#include "dedu-zoz/typing/varbinds.hpp"
#include "snmp/value.hpp"

namespace dedu {

std::expected<snmp::Value, std::string> value_from_keyword(ValueType keyword, std::string_view text);

// Integers by enumeration label, label(number), number or integer DISPLAY-HINT; no range
// check. `object_name` is the MODULE::name used in messages.
std::expected<Int128, std::string> value_from_label(std::string_view text, const TypeDetails& type,
                                                    std::string_view object_name);

// Numbers, or MODULE::name[.instance] when the text holds "::".
std::expected<snmp::ObjectId, std::string> value_from_oid_text(MibCatalog& catalog, std::string_view text);

std::expected<snmp::Bytes, std::string> value_from_bits_text(std::string_view text,
                                                             const std::vector<Label>& named_bits,
                                                             std::string_view object_name,
                                                             std::vector<std::string>& problems);

// `syntax_type_name` is the object's own syntax name (the `s` key), not its base type.
snmp::Bytes value_from_hint(std::string_view text, std::optional<std::string_view> syntax_type_name,
                            const TypeDetails& type, std::string_view object_name, std::vector<std::string>& problems);

std::string misfit_message(std::string_view text, std::string_view wire_type, std::string_view object_name,
                           Int128 number);

// The SNMP type a value-type keyword builds.
std::string_view keyword_wire_type_name(ValueType keyword);

}  // namespace dedu
