/*
 * Checks the global table of main-window roles: an object installed for a role receives its calls,
 * and roles left empty are answered by do-nothing instances, so callers need no null checks. A
 * test that installs a local fake puts the defaults back before that fake goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/MainServices.h"

namespace mv {
namespace {

struct TCountingServices : TInterfaceRefresh {
    int Requests = 0;
    void RequestUpdateUI() override { ++Requests; }
};

TEST(MainServices, InstalledObjectServesUntilReset) {
    TCountingServices Counting;
    SetMainServices(RolesOf(Counting));
    MainServices().Refresh->RequestUpdateUI();
    SetMainServices({});
    MainServices().Refresh->RequestUpdateUI(); // the default: does nothing, does not crash
    // The count stays at 1 because the second request went to the default instance.
    EXPECT_EQ(Counting.Requests, 1);
}

// A fake of one role leaves every other role to its do-nothing instance with harmless answers.
TEST(MainServices, RolesNotInstalledAnswerTheirDefaults) {
    TCountingServices Counting;
    SetMainServices(RolesOf(Counting));
    const TMainServices& S = MainServices();
    EXPECT_EQ(S.Refresh, &Counting);
    for (const void* Role : {(const void*)S.Progress, (const void*)S.Status, (const void*)S.Modes,
                             (const void*)S.DocBar, (const void*)S.Windows, (const void*)S.Commands,
                             (const void*)S.Program, (const void*)S.Sounds, (const void*)S.Desktop,
                             (const void*)S.Prompts, (const void*)S.Upkeep, (const void*)S.Panels})
        EXPECT_NE(Role, nullptr);
    EXPECT_FALSE(S.Commands->ExecuteCommand(1));
    EXPECT_TRUE(S.Program->HasMainWindow());
    EXPECT_EQ(S.Windows->DocWindowDocs().size(), 0u);
    std::string Text = "kept";
    EXPECT_FALSE(S.Prompts->StringPrompt("Caption", Text, 10, {}));
    // A refused prompt leaves the caller's string as it was.
    EXPECT_EQ(Text, "kept");
    SetMainServices({});
    EXPECT_NE(MainServices().Refresh, &Counting);
}

} // namespace
} // namespace mv
