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
    DL().SetViewMode(vmDraft);
    ExpectInvariant(F, "draft");
    DL().SetViewMode(vmPrintLayout);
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

} // namespace mv::test
