// Fuzz targets shared by the libFuzzer drivers and the corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Module-file text through the JSON reader and the record rules.
void module_info_target(const std::uint8_t* data, std::size_t size);
// Index bytes through the header checks and the OID lookup, and through gunzip.
void index_target(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
