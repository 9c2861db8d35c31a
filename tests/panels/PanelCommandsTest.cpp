#include <gtest/gtest.h>

#include "foundation/CommandIds.h"
#include "panels/PanelCommands.h"
#include "shell/commands/CommandManager.h"

namespace mv {
namespace {

// A command the table takes goes to its window, whatever its range's handler would say, and
// is enabled by the window's own rule; a command the table does not take keeps its handler.
TEST(PanelCommandsTest, TakenCommandsRunThroughTheirWindow) {
    TCommandManager Manager;
    TPanelCommandWindows Windows;
    int Runs = 0;
    const void* Seen = nullptr;
    bool Allowed = false;
    Windows.Add(cmParagraphFormat, {[&](TCommandManager&) { return Allowed; },
                                    [&](TCommandManager&, const void* P) {
                                        ++Runs;
                                        Seen = P;
                                        return true;
                                    }});
    Manager.SetCommandWindows(&Windows);
    EXPECT_TRUE(Windows.Takes(cmParagraphFormat));
    EXPECT_FALSE(Windows.Takes(cmBold));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmParagraphFormat));
    Manager.Execute(cmParagraphFormat); // disabled: skipped
    EXPECT_EQ(Runs, 0);
    Allowed = true;
    EXPECT_TRUE(Manager.IsCommandEnabled(cmParagraphFormat));
    EXPECT_TRUE(Manager.Execute(cmParagraphFormat));
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Seen, nullptr);
    // Without an enabled rule, the command needs a document (none is open here).
    Windows.Add(cmColumns, {nullptr, [&](TCommandManager&, const void*) { return ++Runs > 0; }});
    EXPECT_FALSE(Manager.IsCommandEnabled(cmColumns));
    Manager.SetCommandWindows(nullptr);
}

} // namespace
} // namespace mv
