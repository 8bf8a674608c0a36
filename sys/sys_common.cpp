// The parts of sys/ that are the same on every platform.
#include "sys/sys.hpp"

#include <array>

namespace sys {

std::expected<std::uint32_t, std::string> random_u32() {
    std::array<std::uint8_t, 4> r{};
    if (auto ok = random_bytes(r); !ok) return std::unexpected(std::move(ok.error()));
    return (std::uint32_t{r[0]} << 24) | (std::uint32_t{r[1]} << 16) | (std::uint32_t{r[2]} << 8) | r[3];
}

}  // namespace sys
