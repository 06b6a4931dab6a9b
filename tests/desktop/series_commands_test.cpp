// What "Get Daily Values..." and "Get Continuous Values..." both do before their run: a Cancel
// in their series dialog runs nothing, and with the rdb interface (which serves the daily mean
// discharge only) the run says so before the dialogs of "Get DURV Data" and asks nothing.
#include <QAction>

#include <gmock/gmock.h>

#include "command/clsContinuousValues.h"
#include "command/clsDailyValues.h"
#include "desktop_fixture.h"
#include "dialogs/frmContinuousValues.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDailyValues.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/service_setting.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using platform::qtwidgets::QtTestDriver;

struct DailyValues {
    using Command = clsDailyValues;
    using Dialog = frmDailyValues;
    // A series the rdb interface does not serve: the daily maximum discharge.
    static void chooseOther(Dialog& form) { form.cboStatistic.setListIndex(1); }
    static constexpr const char* refusal = "The rdb interface serves the daily mean discharge only, not the daily maximum";
};

struct ContinuousValues {
    using Command = clsContinuousValues;
    using Dialog = frmContinuousValues;
    static void chooseOther(Dialog&) {}  // any continuous record
    static constexpr const char* refusal = "The rdb interface serves the daily mean discharge only, not the continuous "
                                           "record of discharge (parameter 00060, collection continuous)";
};

template <class Kind>
class SeriesCommand : public RunDesktopTest {
protected:
    void SetUp() override {
        RunDesktopTest::SetUp();
        setServiceInterface(ServiceInterface::Features);
        action = window->addCommand(std::make_unique<typename Kind::Command>());
    }
    // Notes whether the dialogs of "Get DURV Data" came, and cancels them.
    void watchRunDialogs() {
        driver->onForm<frmDURVLayers>([this](frmDURVLayers& form, QDialog& w) {
            runDialogs = true;
            QtTestDriver::click(w, form.cmdCancel);
        });
    }

    QAction* action = nullptr;
    bool runDialogs = false;
};

using Kinds = ::testing::Types<DailyValues, ContinuousValues>;
TYPED_TEST_SUITE(SeriesCommand, Kinds);

TYPED_TEST(SeriesCommand, CancelRunsNothing) {
    using Dialog = typename TypeParam::Dialog;
    this->driver->template onForm<Dialog>([](Dialog& form, QDialog& w) { QtTestDriver::click(w, form.cmdCancel); });
    this->watchRunDialogs();
    this->action->trigger();
    ASSERT_FALSE(this->driver->failure()) << *this->driver->failure();
    EXPECT_FALSE(this->runDialogs);
    EXPECT_TRUE(this->service->requests().empty());
}

TYPED_TEST(SeriesCommand, TheRdbInterfaceSaysSoBeforeTheDialogs) {
    using Dialog = typename TypeParam::Dialog;
    setServiceInterface(ServiceInterface::Rdb);
    this->driver->template onForm<Dialog>([](Dialog& form, QDialog& w) {
        TypeParam::chooseOther(form);
        QtTestDriver::click(w, form.cmdOK);
    });
    this->watchRunDialogs();
    this->action->trigger();
    EXPECT_FALSE(this->runDialogs);
    ASSERT_EQ(this->shown.size(), 1u);
    EXPECT_THAT(this->shown[0], HasSubstr(TypeParam::refusal));
    EXPECT_TRUE(this->service->requests().empty());
}

}  // namespace
}  // namespace durv::test
