// The discharge request URL and the service base address setting.
#include <gtest/gtest.h>

#include "gis/error.h"
#include "retrieval/discharge_url.h"
#include "retrieval/service_setting.h"

namespace durv {
namespace {

constexpr const char* kTail = "&set_logscale_y=1&format=rdb&date_format=YYYY-MM-DD&rdb_compression=&submitted_form=brief_list";

TEST(DischargeUrl, IsTheFourPiecesWithTheThreeValuesBetween) {
    EXPECT_EQ(DischargeUrl("http://127.0.0.1:8080", "01646500", "2000-08-01", "2001-12-31"),
              std::string("http://127.0.0.1:8080/durv/discharge?site_no=01646500&agency_cd=USGS&begin_date=2000-08-01"
                          "&end_date=2001-12-31") + kTail);
}

struct ValueCase {
    const char* site;
    const char* begin;
    const char* end;
    const char* query;  // what follows "site_no=" up to the fixed tail
};

class DischargeUrlValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DischargeUrlValues, AreSentAsTheyAreOrPercentEncoded) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(DischargeUrl("https://water.example", c.site, c.begin, c.end),
              std::string("https://water.example/durv/discharge?site_no=") + c.query + kTail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DischargeUrlValues,
    ::testing::Values(
        // Digits, "-" and dates come out exactly as given; padding is the run's.
        ValueCase{"016345000", "1999-01-01", "1999-01-02", "016345000&agency_cd=USGS&begin_date=1999-01-01&end_date=1999-01-02"},
        // A two-digit year goes out with two digits.
        ValueCase{"01646500", "99-08-01", "99-08-31", "01646500&agency_cd=USGS&begin_date=99-08-01&end_date=99-08-31"},
        // A site number cannot add or change a parameter.
        ValueCase{"0164&format=html", "2000-01-01", "2000-01-02",
                  "0164%26format%3Dhtml&agency_cd=USGS&begin_date=2000-01-01&end_date=2000-01-02"},
        ValueCase{"01 64#x", "2000/01/01", "2000-01-02?a=b",
                  "01%2064%23x&agency_cd=USGS&begin_date=2000%2F01%2F01&end_date=2000-01-02%3Fa%3Db"},
        ValueCase{"%41+\xC3\xA9", "", "", "%2541%2B%C3%A9&agency_cd=USGS&begin_date=&end_date="}));

struct AddressCase {
    const char* given;
    const char* normal;  // nullptr: refused
};

class ServiceAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddress, IsAcceptedInNormalFormOrRefused) {
    const AddressCase& c = GetParam();
    if (c.normal) {
        EXPECT_EQ(normalServiceBaseAddress(c.given), c.normal);
    } else {
        try {
            normalServiceBaseAddress(c.given);
            ADD_FAILURE() << c.given << " was accepted";
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::InvalidArgument);
            EXPECT_NE(e.description().find(c.given), std::string::npos) << e.description();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAddress,
    ::testing::Values(AddressCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                      AddressCase{"HTTPS://waterservices.example.gov/", "https://waterservices.example.gov"},
                      AddressCase{"http://localhost", "http://localhost"},
                      AddressCase{"http://[::1]:8080", "http://[::1]:8080"},
                      AddressCase{"http://a-b.example:65535", "http://a-b.example:65535"},
                      AddressCase{"ftp://127.0.0.1", nullptr}, AddressCase{"127.0.0.1:8080", nullptr},
                      AddressCase{"http://", nullptr}, AddressCase{"http://:8080", nullptr},
                      AddressCase{"http://host:0", nullptr}, AddressCase{"http://host:65536", nullptr},
                      AddressCase{"http://host:80x", nullptr}, AddressCase{"http://user:secret@host", nullptr},
                      AddressCase{"http://host/durv", nullptr}, AddressCase{"http://host?a=b", nullptr},
                      AddressCase{"http://host#x", nullptr}, AddressCase{"http://ho st", nullptr},
                      AddressCase{"http://host..example", nullptr}, AddressCase{"http://[::1", nullptr},
                      AddressCase{"file:///etc/passwd", nullptr}));

TEST(ServiceAddressResolution, TakesTheCommandLineThenTheEnvironmentThenTheSavedSetting) {
    EXPECT_EQ(resolveServiceBaseAddress("http://a:1", "http://b:2", "http://c:3"), "http://a:1");
    EXPECT_EQ(resolveServiceBaseAddress("", "http://b:2", "http://c:3"), "http://b:2");
    EXPECT_EQ(resolveServiceBaseAddress("", "", "http://c:3/"), "http://c:3");
    EXPECT_EQ(resolveServiceBaseAddress("", "", ""), "");
}

TEST(ServiceAddressResolution, AnInvalidValueIsAnErrorNamingItsSourceNotAFallBack) {
    try {
        resolveServiceBaseAddress("", "ftp://b", "http://c:3");
        ADD_FAILURE() << "accepted";
    } catch (const HostError& e) {
        EXPECT_EQ(e.description().rfind("DURV_SERVICE: ", 0), 0u) << e.description();
    }
}

TEST(ServiceAddressSetting, IsValidatedAndCanBeUnset) {
    setServiceBaseAddress("http://127.0.0.1:9/");
    EXPECT_EQ(serviceBaseAddress(), "http://127.0.0.1:9");
    EXPECT_THROW(setServiceBaseAddress("127.0.0.1"), HostError);
    EXPECT_EQ(serviceBaseAddress(), "http://127.0.0.1:9");
    setServiceBaseAddress("");
    EXPECT_EQ(serviceBaseAddress(), "");
}

TEST(ServiceAddressSetting, TheMessageSaysHowToSetIt) {
    const std::string message = kServiceNotSetMessage;
    for (const char* way : {"--service", "DURV_SERVICE", "Settings"}) EXPECT_NE(message.find(way), std::string::npos) << way;
}

}  // namespace
}  // namespace durv
