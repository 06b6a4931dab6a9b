// Connection strings: GDAL's form and libpq's URIs read as libpq reads them, the schema, and
// passwords refused without being repeated.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "gis/error.h"
#include "platform/postgres/pg_target.h"

namespace durv::test {
namespace {

using platform::postgres::isConnectionString;
using platform::postgres::parseTarget;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ConnectionString, TellsDatabasesFromFiles) {
    EXPECT_TRUE(isConnectionString("PG:dbname=hydro"));
    EXPECT_TRUE(isConnectionString("pg:dbname=hydro"));
    EXPECT_TRUE(isConnectionString("postgresql://durv@db/hydro"));
    EXPECT_TRUE(isConnectionString("postgres://db/hydro"));
    // The prefix at the start decides, in either case for PG:. These two contain the same letters
    // further on in a path and must stay files.
    EXPECT_FALSE(isConnectionString("out/PG.mdb"));
    EXPECT_FALSE(isConnectionString("/data/postgresql.mdb"));
}

// The schema is the one passed beside the string, with "" for none. The last two members are what
// parseTarget must make of both together.
struct TargetCase {
    const char* name;
    const char* text;
    const char* schema;
    const char* wantSchema;
    const char* wantDisplay;
};

// gtest finds this function through the argument's type and names a failing case by it, instead of
// printing the struct's bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class Targets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Targets, ReadAsLibpqReadsThem) {
    const auto& c = GetParam();
    const auto target = parseTarget(c.text, c.schema);
    EXPECT_EQ(target.schema, c.wantSchema);
    EXPECT_EQ(target.display, c.wantDisplay);
    // What libpq gets says who we are, and nothing GDAL-only.
    EXPECT_THAT(target.conninfo, HasSubstr("fallback_application_name=durv"));
    // libpq rejects keywords it does not know, so GDAL's active_schema must be taken out before
    // the string reaches it.
    EXPECT_THAT(target.conninfo, Not(HasSubstr("active_schema")));
}

// The display form has an order of its own: "dbname=hydro host=db.example port=5433 user=durv"
// comes out with the user first, and a URI ends up in the same form. The schema shows up only when
// it is not the default public, and quotes stay where a value contains a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, Targets,
    ::testing::Values(
        TargetCase{"GdalForm", "PG:dbname=hydro host=db.example port=5433 user=durv", "", "public",
                   "PG:user=durv dbname=hydro host=db.example port=5433"},
        TargetCase{"Schema", "PG:dbname=hydro", "gages", "gages", "PG:dbname=hydro active_schema=gages"},
        TargetCase{"GdalSchemaKeyword", "PG:dbname=hydro active_schema=flows", "", "flows",
                   "PG:dbname=hydro active_schema=flows"},
        TargetCase{"QuotedValue", "PG:dbname='my hydro' host = /tmp/s", "", "public",
                   "PG:dbname='my hydro' host=/tmp/s"},
        TargetCase{"Uri", "postgresql://durv@db.example:5433/hydro?sslmode=require", "", "public",
                   "PG:user=durv dbname=hydro host=db.example port=5433 sslmode=require"},
        TargetCase{"ServiceFile", "PG:service=hydro", "", "public", "PG:service=hydro"}),
    [](const auto& test) { return std::string(test.param.name); });

struct RefusedCase {
    const char* name;
    const char* text;
    const char* schema;
    const char* mentions;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTargets : public ::testing::TestWithParam<RefusedCase> {};

// Several cases carry s3cret as keyword, quoted value, URI part or URI query. The message must say
// where a password belongs without quoting the one it was given, since messages end up on screens
// and in logs.
TEST_P(RefusedTargets, AreRefusedWithoutRepeatingThem) {
    const auto& c = GetParam();
    try {
        parseTarget(c.text, c.schema);
        FAIL() << "accepted";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::InvalidArgument);
        EXPECT_THAT(e.description(), HasSubstr(c.mentions));
        EXPECT_THAT(e.description(), Not(HasSubstr("s3cret")));
    }
}

// The last case gives a schema twice, a in the string and b beside it. That is refused rather than
// letting one of them win unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTargets,
    ::testing::Values(RefusedCase{"PasswordKeyword", "PG:dbname=hydro password=s3cret", "", "~/.pgpass"},
                      RefusedCase{"QuotedPassword", "PG:dbname=hydro password='s3cret x'", "", "PGPASSWORD"},
                      RefusedCase{"PasswordInUri", "postgresql://durv:s3cret@db/hydro", "", "~/.pgpass"},
                      RefusedCase{"PasswordInUriQuery", "postgresql://db/hydro?password=s3cret", "", "~/.pgpass"},
                      RefusedCase{"UnknownKeyword", "PG:dbname=hydro colour=red", "", "libpq"},
                      RefusedCase{"NoEquals", "PG:dbname", "", "keyword=value"},
                      RefusedCase{"OpenQuote", "PG:dbname='hydro", "", "quote"},
                      RefusedCase{"TwoSchemas", "PG:dbname=hydro active_schema=a", "b", "schema"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace durv::test
