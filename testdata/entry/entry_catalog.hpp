// The fixture catalog with SNMP-NOTIFICATION-MIB beside it: the RowStatus tables that
// Debian's snmpd serves (snmpNotifyTable, with SNMP-TARGET-MIB's snmpTargetParamsTable).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testdata/catalog_fixture.hpp"

namespace testdata {

#ifdef SUITE_SOURCE_DIR
inline std::filesystem::path make_entry_catalog(const std::filesystem::path& folder) {
    std::ifstream in(std::filesystem::path(SUITE_SOURCE_DIR) / "testdata" / "entry" / "SNMP-NOTIFICATION-MIB.json",
                     std::ios::binary);
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    make_test_catalog(folder, {{"SNMP-NOTIFICATION-MIB", json}}, {});
    return folder;
}
#endif

}  // namespace testdata
