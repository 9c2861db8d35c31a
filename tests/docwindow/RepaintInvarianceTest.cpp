// What the window shows after a view switch, a scroll or leaving a mode equals what a full
// repaint of the same state shows: no strip of an earlier picture is left behind.
#include <cstring>

#include "tests/docwindow/WindowFixture.h"
#include "tests/support/ImageCompare.h"

#include "foundation/OffscreenBitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

namespace mv::test {

namespace repaint_invariance_test {

// What the window shows: its painted view with the rulers and scroll bars over it.
platform::TBitmapPixels Shown(TDocForm& F) {
    return platform::GrabPixels(&F, true);
}

void Scribble(platform::TDeviceContext& DC, TColor Color) {
    const int Saved = DC.SaveDC();
    DC.SelectClipRgn(nullptr);
    DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, Color);
    DC.RestoreDC(Saved);
    DC.Flush();
}

// The picture as PNG, for a failing step.
void Save(const platform::TBitmapPixels& P, const std::string& Name) {
    platform::TDeviceContext DC(P.Width, P.Height);
    DC.Flush();
    for (int32_t Y = 0; Y < P.Height; ++Y)
        std::memcpy(DC.Pixels() + size_t(Y) * DC.Stride(), P.Pixels.data() + size_t(Y) * P.Width,
                    size_t(P.Width) * 4);
    DC.MarkDirty();
    SaveDebugPng(DC, Name);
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
        const platform::TBitmapPixels Before = Shown(F);
        // The reference starts from nothing: pixels the full repaint leaves unpainted, or takes
        // from an earlier picture in the shared line bitmap, differ from what was shown.
        Scribble(*F.View()->PaintSurface(), RGBColor(255, 0, 255));
        if (ServiceBitmap) Scribble(ServiceBitmap->DC(), RGBColor(0, 255, 255));
        F.InvalidateView(F.ClientRect());
        Pump();
        const platform::TBitmapPixels Full = Shown(F);
        const bool Same = Before.Width == Full.Width && Before.Height == Full.Height &&
                          Before.Pixels == Full.Pixels;
        if (!Same) {
            Save(Before, "repaint-" + Step + "-shown");
            Save(Full, "repaint-" + Step + "-full");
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
