// What the window shows after a view switch, a scroll or leaving a mode equals what a full
// repaint of the same state shows: no strip of an earlier picture is left behind.
#include "tests/docwindow/RepaintCheck.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

namespace repaint_invariance_test {

// A document whose pages show the parts that paint beside the text: indented and hanging
// paragraphs, a bulleted list, a header, a footer and a footnote, over several pages.
std::string Document() {
    std::string S =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0"
        "\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
        "\\f1\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride"
        "\\listid1\\listoverridecount0\\ls1}}"
        "\\f0\\fs24{\\header\\pard\\qc Running head\\par}{\\footer\\pard\\qr Foot\\par}";
    S += "Intro{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} A note.}\\par ";
    for (int i = 0; i < 60; ++i) {
        if (i % 3 == 0)
            S += "\\pard\\ls1\\fi-360\\li720 ";
        else if (i % 3 == 1)
            S += "\\pard\\li1440\\ri720 ";
        else
            S += "\\pard\\fi720 ";
        S += "Paragraph " + std::to_string(i) +
             " holds enough words to fill a line or two of the page at the usual size.\\par ";
    }
    return S + "}";
}

} // namespace repaint_invariance_test

using namespace repaint_invariance_test;

class RepaintInvarianceTest : public WindowFixture {
protected:
    // The window's pixels after the step equal those of a full repaint of the same state.
    void ExpectInvariant(TDocForm& F, const std::string& Step) {
        EXPECT_TRUE(ShowsAFullRepaint(F, &F, true, Step));
    }
};

TEST_F(RepaintInvarianceTest, ViewSwitchesModesAndScrollsLeaveNoDebris) {
    TDocForm& F = Open(Document(), 900, 700);
    Pump();
    ExpectInvariant(F, "open");
    DL().SetViewMode(1);
    ExpectInvariant(F, "draft");
    DL().SetViewMode(0);
    ExpectInvariant(F, "back-to-pages");
    DL().SetPrintPreview(true);
    ExpectInvariant(F, "preview");
    F.WMMouseWheel(0, -120, F.View()->ClientToScreen(TPoint{300, 300}));
    ExpectInvariant(F, "preview-wheel");
    DL().SetPrintPreview(false);
    ExpectInvariant(F, "leave-preview");
    Doc->ToggleHeaderFooter(nullptr, -1, nullptr);
    ExpectInvariant(F, "header-footer");
    Doc->ToggleHeaderFooter(nullptr, -1, nullptr);
    ExpectInvariant(F, "leave-header-footer");
    DL().SetZoom(200);
    ExpectInvariant(F, "zoom-200");
    for (const int32_t X : {120, 37, 0}) {
        DL().SetScrollPos(TPoint{X, DL().ScrollPos.Y});
        ExpectInvariant(F, "scroll-to-x-" + std::to_string(X));
    }
    DL().SetZoom(100);
    ExpectInvariant(F, "zoom-100");
    for (int Step = 0; Step < 6; ++Step) {
        F.WMMouseWheel(0, -120, F.View()->ClientToScreen(TPoint{300, 300}));
        ExpectInvariant(F, "wheel-" + std::to_string(Step));
    }
}

// Lines of the second of two close columns paint nothing over the first: the first column
// shows the same pixels whether the second holds text or not.
TEST_F(RepaintInvarianceTest, AColumnsLinesLeaveTheColumnBesideThemAlone) {
    std::string First;
    for (int i = 0; i < 12; ++i)
        First += std::string(i % 2 ? "\\pard\\li720\\fi-360 " : "\\pard ") + "Paragraph " +
                 std::to_string(i) + " holds enough words to fill a line or two of the page.\\par ";
    std::string Second;
    for (int i = 0; i < 12; ++i)
        Second += "\\pard Second column " + std::to_string(i) + " with words that fill it.\\par ";
    const std::string Start =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\\cols2\\colsx144 ";
    auto FirstColumn = [&](const std::string& Rtf) {
        TDocForm& F = Open(Rtf, 900, 700);
        Pump();
        const platform::TBitmapPixels P = platform::GrabPixels(&F, true);
        // Everything left of the page's middle, where the gap between the columns lies.
        const TRect& Page = DL().Pages.at(0)->ScreenRect;
        const int32_t Middle = F.ViewToClient(TPoint{(Page.Left + Page.Right) / 2, 0}).X;
        std::vector<uint32_t> Left;
        for (int Y = 0; Y < P.Height; ++Y)
            for (int X = 0; X < std::min(Middle - 2, P.Width); ++X)
                Left.push_back(P.Pixels[size_t(Y) * size_t(P.Width) + size_t(X)]);
        return Left;
    };
    const std::vector<uint32_t> Alone = FirstColumn(Start + First + "\\column\\pard\\par}");
    const std::vector<uint32_t> Beside = FirstColumn(Start + First + "\\column " + Second + "}");
    EXPECT_FALSE(Alone.empty());
    EXPECT_TRUE(Alone == Beside);
}

} // namespace mv::test
