// The step runner's own checks, shown to see planted faults: pixels drawn past the layout,
// a menu item and a status text left stale, and Paste unavailable after a copy.
#include <gtest/gtest-spi.h>

#include <functional>
#include <string>

#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "shell/MainForm.h"
#include "shell/StatusBar.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

class Oracles : public TJourney {
protected:
    // The failures of one step, caught.
    std::string FailuresOf(const std::string& Name, const std::function<void()>& Action) {
        ::testing::TestPartResultArray Failures;
        {
            ::testing::ScopedFakeTestPartResultReporter Catch(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &Failures);
            Step(Name, Action);
        }
        std::string Out;
        for (int I = 0; I < Failures.size(); ++I)
            Out += std::string(Failures.GetTestPartResult(I).message()) + "\n";
        return Out;
    }
};

TEST_F(Oracles, SeePlantedFaults) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a line", [&] { Type("some words to look at"); });
    EXPECT_EQ(FailuresOf("nothing planted", [] {}), "");

    const std::string Debris = FailuresOf("pixels drawn past the layout", [&] {
        platform::TDeviceContext* Dc = Form().View()->PrepareSurface();
        ASSERT_NE(Dc, nullptr);
        const TRect V = Form().ViewRect();
        const TRect Bar{V.Left + 20, V.Top + 20, V.Left + 60, V.Top + 24};
        Dc->FillRect(Bar, clBlack);
        Form().View()->ShowSurface(Bar);
    });
    EXPECT_NE(Debris.find("repaint invariance"), std::string::npos) << Debris;

    const std::string StaleMenu = FailuresOf("a menu item left stale", [&] {
        platform::TMenuItem* Item = Main().Menu()->FindItemByTag(cmSelectAll);
        ASSERT_NE(Item, nullptr);
        Item->SetEnabled(!Item->Enabled());
    });
    EXPECT_NE(StaleMenu.find("menu commands stale"), std::string::npos) << StaleMenu;

    const std::string StaleStatus = FailuresOf("a status text left stale", [&] {
        Main().StatusBar->SetStatusPanelText(spkLineColumn, "Line 99");
    });
    EXPECT_NE(StaleStatus.find("status bar stale"), std::string::npos) << StaleStatus;

    const std::string Lost = FailuresOf("Paste unavailable after a copy", [&] {
        // The journey holds copied text, but the clipboard lost it: a fresh reading of the
        // menu agrees that Paste is off, so only the nothing-lost check can see it.
        HoldsClipboard(true);
        platform::ClearClipboard();
    });
    EXPECT_NE(Lost.find("Paste is not available"), std::string::npos) << Lost;
    HoldsClipboard(false);
}

} // namespace
} // namespace mv::journey
