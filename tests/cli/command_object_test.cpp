// The command object as the host sees it: its constant properties and its creation.
#include "command/clsDURV.h"

#include <gtest/gtest.h>

#include "platform/gdal/map_model.h"
#include "runstate/modGlobals.h"

namespace durv {
namespace {

// Exercises the command object directly, with no host running. The constants are read through a
// const ICommand reference, so the interface itself must answer them. The creation tests watch the
// global pApp, which OnCreate sets and which outlives the command objects.
TEST(CommandObject, AnswersItsConstants) {
    clsDURV command;
    const ICommand& c = command;
    EXPECT_TRUE(c.Enabled());
    EXPECT_FALSE(c.Checked());
    EXPECT_EQ(c.Name(), "DURV_GetDURVData");
    EXPECT_EQ(c.Caption(), "Get DURV Data");
    EXPECT_EQ(c.Tooltip(), "Get DURV data from the web");
    EXPECT_EQ(c.Message(), "Retrieve DURV data from the web and build time series tables");
    EXPECT_EQ(c.HelpFile(), "");
    EXPECT_EQ(c.HelpContextID(), 0);
    EXPECT_EQ(c.Bitmap(), 0);
    EXPECT_EQ(c.Category(), "DURV");
}

TEST(CommandObject, OnCreateKeepsTheHostApplicationForEveryRun) {
    auto first = std::make_shared<platform::gdal::Application>();
    auto second = std::make_shared<platform::gdal::Application>();
    clsDURV command;
    command.OnCreate(first);
    EXPECT_EQ(pApp, first);
    clsDURV again;
    again.OnCreate(second);  // a new creation replaces it
    EXPECT_EQ(pApp, second);
    // pApp is shared by the whole process, so it is emptied here; otherwise the second application
    // would stay alive into later tests.
    pApp.reset();
}

TEST(CommandObject, OnCreateWithoutAnApplicationFailsBackToTheHost) {
    clsDURV command;
    EXPECT_THROW(command.OnCreate(nullptr), HostError);
}

}  // namespace
}  // namespace durv
