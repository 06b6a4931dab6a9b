// The table of target kinds: which kind an address is, and what each kind checks of it
// before anything is opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gis/error.h"
#include "options/command_line.h"
#include "support/temp_dir.h"
#include "targets/target_kinds.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

// Each test looks up a kind by address and then works with the entry it gets back. The lookup
// returns a pointer that is null when no kind takes the address. The first test turns that null
// into an empty name so it can be compared; the other tests dereference the result at once, so
// their addresses must be ones a kind accepts.
struct AddressCase {
    const char* address;
    const char* kind;  // empty: no kind takes it
};

TEST(TargetKinds, RecogniseTheirAddresses) {
    const std::vector<AddressCase> cases = {
        {"out/Flows.mdb", "personal geodatabase"},   {"out/Flows.GPKG", "personal geodatabase"},
        {"PG:dbname=hydro", "PostgreSQL database"},  {"postgresql://durv@db/hydro", "PostgreSQL database"},
        {"PG:dbname=x.gpkg", "PostgreSQL database"},  // a connection string wins over the extension
        {"out/PG.mdb", "personal geodatabase"},      {"out/Flows.sqlite", ""},
        {".mdb", ""},
    };
    for (const auto& c : cases) {
        const auto* kind = targets::targetKindOf(c.address);
        EXPECT_EQ(kind ? kind->name : std::string(), c.kind) << c.address;
    }
}

TEST(TargetKinds, OnlyADatabaseHasSchemasAndItsAddressIsChecked) {
    const auto& database = *targets::targetKindOf("PG:dbname=hydro");
    const auto& file = *targets::targetKindOf("a/Flows.mdb");
    EXPECT_TRUE(database.hasSchemas);
    EXPECT_FALSE(file.hasSchemas);
    EXPECT_TRUE(file.isFile);
    EXPECT_FALSE(database.isFile);
    EXPECT_NO_THROW(database.check("PG:dbname=hydro", "flows"));
    try {
        database.check("PG:dbname=hydro password=secret", "");
        // FAIL returns from the test, so an accepted password is reported here and never reaches
        // the handler. An exception other than HostError would also fail the test.
        FAIL() << "a password was taken";
    } catch (const HostError& e) {
        EXPECT_THAT(e.description(), ::testing::Not(HasSubstr("secret")));
    }
}

// The kind is looked up with a lower-case address, yet prepareRun answers ".GPKG" because it takes
// the extension from the path it is given. Flows.GPKG need not exist yet, but its folder must:
// "missing" is never created under the temporary directory, so that path is a usage error.
TEST(TargetKinds, AFileRunNeedsItsFolderAndUsesTheTypedExtension) {
    TempDir dir;
    const auto& file = *targets::targetKindOf("a/Flows.gpkg");
    EXPECT_EQ(file.prepareRun(dir.file("Flows.GPKG"), "--gdb"), ".GPKG");
    EXPECT_THROW(file.prepareRun(dir.file("missing/Flows.mdb"), "--gdb"), options::UsageError);
    const auto run = file.openRun(dir.file("Flows.mdb"), "");
    EXPECT_EQ(run->dialogPath(), dir.file("Flows.mdb"));
    const auto& database = *targets::targetKindOf("PG:dbname=hydro");
    EXPECT_EQ(database.prepareRun("PG:dbname=hydro", "--gdb"), ".mdb");  // the stand-in's
}

}  // namespace
}  // namespace durv::test
