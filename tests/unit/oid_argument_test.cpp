// A command-line OID argument: numeric, or a name with the catalog, and the
// message that says what is missing.
#include "dedu-zoz/frame/oid_argument.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testdata/catalog_fixture.hpp"

namespace {

// One call of resolve_oid_argument: the raw argument, whether -m was given, whether a catalog
// pointer is passed, and either the expected arcs or the exact error text.
struct Case {
    std::string text;
    // This is independent of with_catalog, so the table also covers -m given while no catalog is
    // passed.
    bool mib_given;
    bool with_catalog;
    snmp::Oid oid;  // when message is empty
    std::string message;
};

// The catalog is built from the fixture in a temporary folder and must open, or every name case
// below would fail for the wrong reason.
TEST(ResolveOidArgument, Cases) {
    testdata::TempFolder folder("oid-argument");
    testdata::make_fixture_catalog(folder.path());
    auto opened = dedu::open_catalog(folder.path());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    dedu::MibCatalog catalog = std::move(*opened);

    // In this table the hint follows an invalid-arc error only when the trimmed text starts with
    // an ASCII letter (ifDescr.3, sysDescr.0, Z). '.sysDescr', '1.3.x' and the non-ASCII case get
    // none. Without -m, the catalog hint is added on top.
    const std::string not_a_name_hint = ": a name needs its module, such as IF-MIB::ifDescr.3";
    const std::string no_mib_hint = not_a_name_hint + ", and the MIB catalog (-m)";
    const std::string sys_descr_error = "invalid OID 'sysDescr.0': invalid OID: 'sysDescr.0': invalid arc";
    // Any text containing '::' is taken as a name. Without -m it is refused before lookup. With -m
    // but no catalog it cannot be found. With the catalog, '::' alone is not a module::object
    // name. The outer 'invalid OID' quote keeps the text as given, as ' sysDescr.0' and '   '
    // show, while the inner parser message drops the spaces and a leading dot.
    const std::vector<Case> cases = {
        {".1.3.6.1.2.1.1", false, false, {1, 3, 6, 1, 2, 1, 1}, ""},
        {".1.3.6.1.2.1.1", true, true, {1, 3, 6, 1, 2, 1, 1}, ""},
        {" 1.3.6.1 ", true, false, {1, 3, 6, 1}, ""},
        {"IF-MIB::ifDescr.3", true, true, {1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3}, ""},
        {" \tIF-MIB::ifDescr.3\xC2\xA0", true, true, {1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3}, ""},
        {"IF-MIB::ifDescr.3", true, false, {}, "cannot find IF-MIB::ifDescr.3: no MIB catalog was loaded"},
        {"  IF-MIB::ifDescr.3  ", true, false, {}, "cannot find IF-MIB::ifDescr.3: no MIB catalog was loaded"},
        {"IF-MIB::ifDescr.3", false, false, {}, "IF-MIB::ifDescr.3 is a name; names need the MIB catalog (-m)"},
        {" IF-MIB::ifDescr.3 ", false, false, {}, "IF-MIB::ifDescr.3 is a name; names need the MIB catalog (-m)"},
        {"::", false, false, {}, ":: is a name; names need the MIB catalog (-m)"},
        {"::", true, false, {}, "cannot find ::: no MIB catalog was loaded"},
        {"::", true, true, {}, "'::' is not a name such as IF-MIB::ifDescr.3"},
        {"IF-MIB::noSuchThing", true, true, {}, "IF-MIB has no object named noSuchThing"},
        {"1.3::x", false, false, {}, "1.3::x is a name; names need the MIB catalog (-m)"},
        {"ifDescr.3",
         true,
         true,
         {},
         "invalid OID 'ifDescr.3': invalid OID: 'ifDescr.3': invalid arc" + not_a_name_hint},
        {"ifDescr.3",
         true,
         false,
         {},
         "invalid OID 'ifDescr.3': invalid OID: 'ifDescr.3': invalid arc" + not_a_name_hint},
        {"ifDescr.3", false, false, {}, "invalid OID 'ifDescr.3': invalid OID: 'ifDescr.3': invalid arc" + no_mib_hint},
        {"sysDescr.0", false, false, {}, sys_descr_error + no_mib_hint},
        {" sysDescr.0",
         false,
         false,
         {},
         "invalid OID ' sysDescr.0': invalid OID: 'sysDescr.0': invalid arc" + no_mib_hint},
        {"Z", true, false, {}, "invalid OID 'Z': invalid OID: 'Z': invalid arc" + not_a_name_hint},
        {"9.1", true, true, {}, "invalid OID '9.1': invalid OID: first arc must be 0, 1, or 2, got 9"},
        {"9.1", false, false, {}, "invalid OID '9.1': invalid OID: first arc must be 0, 1, or 2, got 9"},
        {"1.3.x", false, false, {}, "invalid OID '1.3.x': invalid OID: '1.3.x': invalid arc"},
        {".sysDescr", false, false, {}, "invalid OID '.sysDescr': invalid OID: 'sysDescr': invalid arc"},
        {"", false, false, {}, "invalid OID ''"},
        {"   ", true, false, {}, "invalid OID '   '"},
        {"\xC3\xA9t\xC3\xA9.1",
         false,
         false,
         {},
         "invalid OID '\xC3\xA9t\xC3\xA9.1': invalid OID: '\xC3\xA9t\xC3\xA9.1': invalid arc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A null pointer stands for a run in which no catalog was opened.
        auto result = dedu::resolve_oid_argument(c.text, c.mib_given, c.with_catalog ? &catalog : nullptr);
        // An empty message marks a success case, so the oid field is compared only then.
        if (c.message.empty()) {
            ASSERT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(*result, c.oid);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.message);
        }
    }
}

}  // namespace
