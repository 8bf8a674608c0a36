#include "dedu-zoz/frame/program.hpp"

#include "sys/unicode.hpp"

namespace dedu {

std::expected<void, std::string> require_host(std::string_view host) {
    if (sys::trim_white_space(host).empty()) return std::unexpected(std::string("host is required"));
    return {};
}

std::expected<void, std::string> require_oid(std::string_view oid) {
    if (sys::trim_white_space(oid).empty()) return std::unexpected(std::string("OID is required"));
    return {};
}

}  // namespace dedu
