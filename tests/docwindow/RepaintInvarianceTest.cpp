// What the window shows after a view switch, a scroll or leaving a mode equals what a full
// repaint of the same state shows: no strip of an earlier picture is left behind.
#include <cstring>

#include "tests/docwindow/WindowFixture.h"
#include "tests/support/ImageCompare.h"

#include "foundation/OffscreenBitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"

namespace mv::test {

namespace repaint_invariance_test {

// A copy of the window's whole painted surface.
std::unique_ptr<platform::TDeviceContext> Snapshot(TDocForm& F) {
    platform::TDeviceContext* DC = F.View()->PaintSurface();
    if (!DC) return nullptr;
    DC->Flush();
    auto Copy = std::make_unique<platform::TDeviceContext>(DC->Width(), DC->Height());
    Copy->Flush();
    for (int32_t Y = 0; Y < DC->Height(); ++Y)
        std::memcpy(Copy->Pixels() + size_t(Y) * Copy->Stride(),
                    DC->Pixels() + size_t(Y) * DC->Stride(), size_t(DC->Width()) * 4);
    Copy->MarkDirty();
    return Copy;
}

void Scribble(platform::TDeviceContext& DC, TColor Color) {
    const int Saved = DC.SaveDC();
    DC.SelectClipRgn(nullptr);
    DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, Color);
    DC.RestoreDC(Saved);
    DC.Flush();
}

bool SamePixels(platform::TDeviceContext& A, platform::TDeviceContext& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    A.Flush();
    B.Flush();
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        if (std::memcmp(A.Pixels() + size_t(Y) * A.Stride(), B.Pixels() + size_t(Y) * B.Stride(),
                        size_t(A.Width()) * 4) != 0)
            return false;
    return true;
}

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
        Pump();
        auto Shown = Snapshot(F);
        ASSERT_TRUE(Shown);
        // The reference starts from nothing: pixels the full repaint leaves unpainted, or takes
        // from an earlier picture in the shared line bitmap, differ from what was shown.
        Scribble(*F.View()->PaintSurface(), RGBColor(255, 0, 255));
        if (ServiceBitmap) Scribble(ServiceBitmap->DC(), RGBColor(0, 255, 255));
        F.InvalidateView(F.ClientRect());
        Pump();
        auto Full = Snapshot(F);
        const bool Same = SamePixels(*Shown, *Full);
        if (!Same) {
            SaveDebugPng(*Shown, "repaint-" + Step + "-shown");
            SaveDebugPng(*Full, "repaint-" + Step + "-full");
        }
        EXPECT_TRUE(Same) << Step;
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
    DL().SetPrintPreview(false);
    ExpectInvariant(F, "leave-preview");
    Doc->ToggleHeaderFooter(nullptr, -1, nullptr);
    ExpectInvariant(F, "header-footer");
    Doc->ToggleHeaderFooter(nullptr, -1, nullptr);
    ExpectInvariant(F, "leave-header-footer");
    for (int Step = 0; Step < 6; ++Step) {
        F.WMMouseWheel(0, -120, F.View()->ClientToScreen(TPoint{300, 300}));
        ExpectInvariant(F, "wheel-" + std::to_string(Step));
    }
}

} // namespace mv::test
