#include "tests/fuzz/fuzz_targets.hpp"

#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "dedu-zoz/catalog/mib_info.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "json/json.hpp"

namespace fuzz {

void module_info_target(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto info = dedu::parse_module_info(text);
    if (!info && info.error().find(" at line ") == std::string::npos) __builtin_trap();

    // The generic reader over the same text, with and without the nesting limit.
    json::Reader limited(text);
    json::Value value;
    if (limited.read_value(value)) (void)limited.finish();
    json::Reader unlimited(text);
    if (unlimited.skip_value(false)) (void)unlimited.finish();
}

void index_target(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)dedu::detail::check_index_header(bytes);
    // The lookup must stay in bounds whatever the header says, so it is not gated by the checks.
    std::vector<std::uint32_t> oid;
    std::size_t tail = size > 48 ? 48 : size;
    for (std::size_t k = size - tail; k + 4 <= size; k += 4) {
        std::uint32_t arc = 0;
        for (int b = 0; b < 4; ++b) arc |= std::uint32_t{data[k + static_cast<std::size_t>(b)]} << (8 * b);
        oid.push_back(arc % 64);
    }
    for (std::size_t n = 0; n <= oid.size(); ++n) (void)dedu::module_of_oid(bytes, std::span(oid).first(n));
    static const std::uint32_t common[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3};
    (void)dedu::module_of_oid(bytes, common);
    (void)dedu::detail::gunzip(bytes, dedu::detail::module_file_limit);
}

}  // namespace fuzz
