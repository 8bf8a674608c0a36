/*
 * Checks oidpoke::set_result, which turns the answer to an SNMP SET, or its error, into the text
 * to print or a failure message. Its arguments are the answer, the bindings sent, a flag that
 * picks the list wording, a flag that trims the printed output, and a catalog pointer that may be
 * null. A fixture writes a test MIB folder once per suite and opens a fresh catalog for each test.
 * Names such as SNMPv2-MIB::sysLocation.0 therefore resolve only when that catalog is passed.
 */
#include "oidpoke-cmd/set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/typing/set_answer.hpp"
#include "testdata/poke/poke_catalog.hpp"

namespace {

using snmp::Error;
using snmp::VarBind;

// Two system variables the catalog can name, and one enterprise OID it cannot.
const snmp::Oid contact{1, 3, 6, 1, 2, 1, 1, 4, 0};
const snmp::Oid location{1, 3, 6, 1, 2, 1, 1, 6, 0};
const snmp::Oid foreign{1, 3, 6, 1, 4, 1, 99999, 1, 0};

VarBind str(const snmp::Oid& oid, std::string_view text) {
    return VarBind{oid, snmp::OctetString{snmp::Bytes(text.begin(), text.end())}};
}

std::expected<std::vector<VarBind>, Error> status(std::int32_t code, std::uint32_t index,
                                                  std::optional<snmp::Oid> failing = std::nullopt) {
    return std::unexpected(Error::wrap(Error::error_status("127.0.0.1:161", code, index, std::move(failing)), "SET"));
}

// Reduces a result to its error text, or to succeeded, so failures compare as strings.
std::string failure(const oidpoke::SetResult& r) { return r ? std::string("succeeded") : r.error(); }
// The printed text, "(nothing)" for success without text, or "failed: " and the message.
std::string printed(const oidpoke::SetResult& r) {
    if (!r) return "failed: " + r.error();
    return r->value_or("(nothing)");
}

class OidpokeAnswer : public ::testing::Test {
protected:
    // The catalog files are written once for the whole suite into a temporary folder, which
    // TearDownTestSuite deletes.
    static void SetUpTestSuite() {
        folder_ = new testdata::TempFolder("oidpoke-answer");
        testdata::make_poke_catalog(folder_->path());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        // Each test opens its own catalog from the shared folder, and a failed open stops the test
        // with the catalog's error.
        auto opened = dedu::open_catalog(folder_->path());
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }
    static testdata::TempFolder* folder_;
    dedu::MibCatalog catalog_;
};
testdata::TempFolder* OidpokeAnswer::folder_ = nullptr;

TEST_F(OidpokeAnswer, FailuresOfAListSet) {
    const std::vector<VarBind> one = {str(contact, "a")};
    const std::vector<VarBind> three = {str(contact, "a"), str(location, "b"), str(foreign, "c")};
    // tooBig words its advice by how many variables were sent. One variable gets the value-too-big
    // text; three get the count and a hint to split them.
    EXPECT_EQ(failure(oidpoke::set_result(status(1, 1), one, true, false, nullptr)),
              "SNMP SET failed: the agent answered tooBig: the value is too big for one request to it");
    EXPECT_EQ(failure(oidpoke::set_result(status(1, 0), three, true, false, nullptr)),
              "SNMP SET failed: the agent answered tooBig: 3 variables are too many for one request to it. Split them "
              "into several runs, which are then not all-or-nothing");
    // The index names the variable when the error carries no OID.
    EXPECT_EQ(failure(oidpoke::set_result(status(17, 2), three, true, false, nullptr)),
              "SNMP SET failed: notWritable for .1.3.6.1.2.1.1.6.0");
    // The same index resolves to a MIB name once a catalog is given. Index 3, the enterprise OID
    // the catalog lacks, stays dotted.
    EXPECT_EQ(failure(oidpoke::set_result(status(17, 2), three, true, false, &catalog_)),
              "SNMP SET failed: notWritable for SNMPv2-MIB::sysLocation.0");
    EXPECT_EQ(failure(oidpoke::set_result(status(3, 3), three, true, false, &catalog_)),
              "SNMP SET failed: badValue for .1.3.6.1.4.1.99999.1.0");
    // An OID carried by the error wins over the index, which here points at the contact.
    EXPECT_EQ(failure(oidpoke::set_result(status(3, 1, location), three, true, false, nullptr)),
              "SNMP SET failed: badValue for .1.3.6.1.2.1.1.6.0");
    // Index 0, and index 4 past the three variables, name no variable. An unknown code is shown as
    // unknown with its number.
    EXPECT_EQ(failure(oidpoke::set_result(status(2, 0), three, true, false, nullptr)), "SNMP SET failed: noSuchName");
    EXPECT_EQ(failure(oidpoke::set_result(status(2, 4), three, true, false, nullptr)), "SNMP SET failed: noSuchName");
    EXPECT_EQ(failure(oidpoke::set_result(status(99, 4), three, true, false, nullptr)), "SNMP SET failed: unknown(99)");
    const std::expected<std::vector<VarBind>, Error> timeout =
        std::unexpected(Error::wrap(Error::timeout(std::chrono::seconds(5), "127.0.0.1:161", 0), "SET"));
    // A timeout keeps its own text after the prefix.
    EXPECT_EQ(failure(oidpoke::set_result(timeout, three, true, false, nullptr)),
              "SNMP SET failed: timeout after 5s waiting for 127.0.0.1:161 (0 retries)");
}

TEST_F(OidpokeAnswer, FailuresOfTheSingleVariable) {
    const std::vector<VarBind> one = {str(contact, "a")};
    // With the list wording off, errors keep the generic text with agent and index, even when a
    // catalog and an OID are available.
    EXPECT_EQ(failure(oidpoke::set_result(status(1, 1), one, false, false, &catalog_)),
              "SNMP SET failed: SNMP error from 127.0.0.1:161: tooBig at index 1");
    EXPECT_EQ(failure(oidpoke::set_result(status(17, 1, contact), one, false, false, &catalog_)),
              "SNMP SET failed: SNMP error from 127.0.0.1:161: notWritable at index 1");
}

TEST_F(OidpokeAnswer, BindingCountMustMatch) {
    const std::vector<VarBind> two = {str(contact, "a"), str(location, "b")};
    const std::vector<VarBind> one = {str(contact, "a")};
    // The count in the message is that of the answer, the first argument. One answer to two sent
    // bindings is refused, and so are three answers to one.
    EXPECT_EQ(failure(oidpoke::set_result(one, two, true, false, nullptr)), "unexpected SNMP response (1 varbind(s))");
    const std::vector<VarBind> three = {str(contact, "a"), str(location, "b"), str(location, "b")};
    EXPECT_EQ(failure(oidpoke::set_result(three, one, false, true, nullptr)),
              "unexpected SNMP response (3 varbind(s))");
}

TEST_F(OidpokeAnswer, PrintedAnswer) {
    const std::vector<VarBind> two = {str(contact, "a"), VarBind{foreign, snmp::Integer{4}}};
    // Without a catalog, each binding is printed on its own line as dotted OID, type and value.
    EXPECT_EQ(printed(oidpoke::set_result(two, two, true, false, nullptr)),
              ".1.3.6.1.2.1.1.4.0 = STRING: \"a\"\n.1.3.6.1.4.1.99999.1.0 = INTEGER: 4");
    // With a catalog, resolved OIDs take their MIB names, and a final MIB line reports unknown for
    // the binding the catalog could not place.
    EXPECT_EQ(printed(oidpoke::set_result(two, two, true, false, &catalog_)),
              "SNMPv2-MIB::sysContact.0 = STRING: \"a\"\n.1.3.6.1.4.1.99999.1.0 = INTEGER: 4\nMIB: unknown");
    // With the trimming flag, a list prints no text at all.
    EXPECT_EQ(printed(oidpoke::set_result(two, two, true, true, &catalog_)), "(nothing)");

    const std::vector<VarBind> state = {VarBind{{1, 3, 6, 1, 4, 1, 32473, 77, 1, 1, 0}, snmp::Integer{2}}};
    // For a single binding, the trimming flag prints only the value, with its enum label when the
    // catalog knows one.
    EXPECT_EQ(printed(oidpoke::set_result(state, state, false, true, &catalog_)), "down(2)");
    EXPECT_EQ(printed(oidpoke::set_result(state, state, false, true, nullptr)), "2");
    EXPECT_EQ(printed(oidpoke::set_result(state, state, false, false, &catalog_)),
              "POKE-TEST-MIB::pokeState.0 = INTEGER: down(2)");
    const std::vector<VarBind> unnamed = {VarBind{{1, 3, 6, 1, 4, 1, 32473, 77, 9}, snmp::Integer{2}}};
    // An OID inside the test module's subtree but without a name of its own stays dotted, and the
    // MIB line names that module.
    EXPECT_EQ(printed(oidpoke::set_result(unnamed, unnamed, false, false, &catalog_)),
              ".1.3.6.1.4.1.32473.77.9 = INTEGER: 2\nMIB: POKE-TEST-MIB");
}

}  // namespace
