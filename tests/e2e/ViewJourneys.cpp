// Journeys through the ways of looking at a long document: zoom kinds, full screen, print
// preview, switching documents and the scroll bars. The journey runner's place oracle checks
// after each step that the caret's line stays on screen; these journeys put the caret where
// losing it shows (the last page of a long document).
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocBar.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Opens generated documents, changes how they are shown and then checks the layout's scroll
// position, the visible rectangle and the scroll bars. WriteLong and Open supply the document, and
// CaretLineShown is the common test of whether the reader's place was kept. The zoom and preview
// journeys first move the caret to the end, because a lost place would go unnoticed at the top of
// the text. The menu commands for print preview and the vertical scroll bar are toggles, so the
// steps depend on the state left by the step before.
class View : public TJourney {
protected:
    // A document of many pages: Paragraphs paragraphs of a few lines each.
    std::string WriteLong(const std::string& Name, int Paragraphs) {
        std::string Body;
        for (int I = 0; I < Paragraphs; ++I) {
            // The bar separates paragraphs and goes before all but the first: three paragraphs
            // give "P1|P2|P3", with no empty one at the end.
            if (I) Body += "|";
            Body += "Paragraph " + std::to_string(I + 1) +
                    " tells a long story of the view that keeps the reader's place while the "
                    "reader zooms, switches and looks at the pages in every way there is.";
        }
        return WriteRtf(Name, Body);
    }
    void Open(const std::string& StepName, const std::string& File) {
        Step(StepName, [&] {
            // The answer is set up before the key is pressed, because the dialog opens while
            // Ctrl+O is being handled.
            AnswerDialogs({AnswerFileDialog(File)});
            Key('O', Ctrl);
        });
    }
    void ClickDocButton(int32_t Button) {
        TDocBar& Bar = *Main().DocBar;
        const TRect R = Bar.ButtonRect(Button);
        const TPoint P{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
        test::SendMouse(&Bar, platform::mbLeft, P.X, P.Y);
        test::SendMouse(&Bar, platform::mbLeft, P.X, P.Y, {}, test::TMouseKind::Up);
    }
    int32_t CaretPage() { return Doc().Caret.Page + 1; }
    bool CaretLineShown() {
        TDocLayout& L = DocLayout(Doc());
        const TRect V = L.VisibleRect();
        // The whole line has to fit, not just its top: with a visible range of 1000 to 1800, a
        // caret at 1790 with height 20 ends at 1810 and counts as lost.
        return L.CaretY >= V.Top && L.CaretY + L.CaretHeight <= V.Bottom;
    }
};

TEST_F(View, TheCaretsLineStaysOnScreenThroughZoomsFullScreenAndPreview) {
    Open("open a long document", WriteLong("long.rtf", 500));
    Step("Ctrl+End to the last page", [&] { Key(platform::VK_END, Ctrl); });
    ASSERT_GT(CaretPage(), 8);
    ASSERT_TRUE(CaretLineShown());
    Step("zoom to two pages", [&] { Menu(cmZoomTwoPages); });
    EXPECT_TRUE(CaretLineShown());
    Step("full screen with F9", [&] { Key(platform::VK_F9); });
    EXPECT_TRUE(CaretLineShown());
    Step("F9 again ends full screen", [&] { Key(platform::VK_F9); });
    EXPECT_TRUE(CaretLineShown());
    // Starting from exactly 100 makes the next result predictable: ten steps of 10 give 200.
    Step("zoom to 100%", [&] { GetCommandManager().Execute(cmZoom100); });
    Step("zoom in ten times to 200%", [&] {
        for (int I = 0; I < 10; ++I) GetCommandManager().Execute(cmZoomIn10);
    });
    EXPECT_EQ(DocLayout(Doc()).Zoom, 200);
    EXPECT_TRUE(CaretLineShown());
    Step("print preview", [&] { Menu(cmPrintPreview); });
    EXPECT_TRUE(CaretLineShown());
    Step("print preview closed", [&] { Menu(cmPrintPreview); });
    EXPECT_TRUE(CaretLineShown());
}

TEST_F(View, SwitchingDocumentsInTwoPagesKeepsThePlace) {
    Open("open a long document", WriteLong("first.rtf", 500));
    Step("Ctrl+End to the last page", [&] { Key(platform::VK_END, Ctrl); });
    Step("zoom to two pages", [&] { Menu(cmZoomTwoPages); });
    // A copy of the position, taken before the second document opens. The three rounds below
    // compare with this same value, so a small drift at each switch would add up and show.
    const TPoint Kept = DocLayout(Doc()).ScrollPos;
    Open("open a second document", WriteLong("second.rtf", 40));
    for (int Round = 0; Round < 3; ++Round) {
        Step("back to the first document on the document bar", [&] { ClickDocButton(0); });
        EXPECT_EQ(DocLayout(Doc()).ScrollPos.Y, Kept.Y) << "round " << Round;
        EXPECT_TRUE(CaretLineShown());
        Step("to the second document on the document bar", [&] { ClickDocButton(1); });
    }
}

TEST_F(View, ScrollBarsComeAndGoWithTheViewMenu) {
    Open("open a long document", WriteLong("bars.rtf", 200));
    TDocForm& F = Form();
    ASSERT_TRUE(F.VerScrlBar95->Visible());
    const TRect Before = F.ViewRect();
    Step("View, Vertical Scrollbar off", [&] { Menu(cmVerticalScrollbar); });
    EXPECT_FALSE(F.VerScrlBar95->Visible());
    EXPECT_GT(F.ViewRect().Width(), Before.Width()) << "the view takes the bar's place";
    Step("View, Vertical Scrollbar on", [&] { Menu(cmVerticalScrollbar); });
    EXPECT_TRUE(F.VerScrlBar95->Visible());
    EXPECT_EQ(F.ViewRect().Width(), Before.Width());
    Step("zoom in ten times to 200%", [&] {
        for (int I = 0; I < 10; ++I) GetCommandManager().Execute(cmZoomIn10);
    });
    EXPECT_TRUE(F.HorScrlBar95->Visible()) << "the page is wider than the view";
    Open("open a second document", WriteLong("other.rtf", 20));
    Step("tile the windows side by side", [&] { Menu(cmTileVertical); });
    EXPECT_TRUE(Form().HorScrlBar95->Visible()) << "a page is wider than a tiled window";
}

// With the option that keeps the desktop panels' work area cleared, full screen covers them too.
TEST_F(View, FullScreenCoversTheDesktopPanelsUnlessTheOptionKeepsThem) {
    const uint8_t Kept = Options.View.FS_GUI;
    // Clears one bit and leaves the other full screen options as they were; the cast is needed
    // because the operators work on int.
    Options.View.FS_GUI = uint8_t(Kept & ~fsgWorkArea);
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("full screen with F9", [&] { Key(platform::VK_F9); });
    EXPECT_TRUE(Main().CoversScreen());
    Step("F9 again ends full screen", [&] { Key(platform::VK_F9); });
    EXPECT_FALSE(Main().CoversScreen());
    Options.View.FS_GUI = uint8_t(Kept | fsgWorkArea);
    Step("full screen with F9, the work area kept", [&] { Key(platform::VK_F9); });
    EXPECT_FALSE(Main().CoversScreen());
    EXPECT_EQ(Main().WindowState(), platform::wsMaximized);
    Step("F9 again ends full screen", [&] { Key(platform::VK_F9); });
    // The options outlive this test, so the user's value goes back. The checks above are EXPECTs,
    // which do not leave the test when they fail.
    Options.View.FS_GUI = Kept;
}

} // namespace
} // namespace mv::journey
