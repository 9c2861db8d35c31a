// The main window after the view commands, run as a menu runs them: what it shows equals what
// it shows after a full repaint of its document window, so no view, preview or mode leaves
// pieces of an earlier picture behind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/OffscreenBitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandIds.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/MainFormTestEnv.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace main_window_repaint_test {

struct TActiveDocHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

void Scribble(platform::TDeviceContext& DC, TColor Color) {
    const int Saved = DC.SaveDC();
    DC.SelectClipRgn(nullptr);
    DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, Color);
    DC.RestoreDC(Saved);
    DC.Flush();
}

void Save(const platform::TBitmapPixels& P, const std::string& Name) {
    platform::TDeviceContext DC(P.Width, P.Height);
    DC.Flush();
    for (int32_t Y = 0; Y < P.Height; ++Y)
        std::memcpy(DC.Pixels() + size_t(Y) * DC.Stride(), P.Pixels.data() + size_t(Y) * P.Width,
                    size_t(P.Width) * 4);
    DC.MarkDirty();
    test::SaveDebugPng(DC, Name);
}

class MainWindowRepaintTest : public ::testing::Test, protected test::TMainFormTestEnv {
protected:
    MainWindowRepaintTest() {
        CreateMain(true);
        Manager.SetHost(&Host);
        RegisterCommandHandlers(Manager);
    }

    // A few pages with a header, a footer, a footnote, a bulleted list and indented text.
    std::string WriteDocument() {
        const std::filesystem::path P = Dir / "pages.rtf";
        std::ofstream Out(P, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
               "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0"
               "\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f1"
               "\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
               "\\listoverridecount0\\ls1}}\\f0\\fs24{\\header\\pard\\qc Head\\par}"
               "{\\footer\\pard\\qr "
               "Foot\\par}Intro{\\super\\chftn}{\\footnote\\pard{\\super\\chftn}"
               " A note.}\\par ";
        for (int i = 0; i < 90; ++i)
            Out << (i % 3 == 0   ? "\\pard\\ls1\\fi-360\\li720 "
                    : i % 3 == 1 ? "\\pard\\li1440\\ri720 "
                                 : "\\pard ")
                << "Paragraph " << i << " holds words enough to fill a line or two.\\par ";
        Out << "}";
        return P.string();
    }

    // The main window's pixels after the step equal those after the document window is
    // painted afresh from nothing.
    void ExpectInvariant(TDocForm& F, const std::string& Step) {
        platform::Application->ProcessMessages();
        const platform::TBitmapPixels Before = platform::GrabPixels(Main);
        Scribble(*F.View()->PaintSurface(), RGBColor(255, 0, 255));
        if (ServiceBitmap) Scribble(ServiceBitmap->DC(), RGBColor(0, 255, 255));
        F.InvalidateView(F.ClientRect());
        platform::Application->ProcessMessages();
        const platform::TBitmapPixels Full = platform::GrabPixels(Main);
        const bool Same = Before.Width == Full.Width && Before.Height == Full.Height &&
                          Before.Pixels == Full.Pixels;
        if (!Same) {
            Save(Before, "main-repaint-" + Step + "-shown");
            Save(Full, "main-repaint-" + Step + "-full");
        }
        EXPECT_TRUE(Same) << Step;
    }

    TCommandManager Manager;
    TActiveDocHost Host;
};

TEST_F(MainWindowRepaintTest, ViewCommandsLeaveNoDebris) {
    ASSERT_TRUE(GetDocDispatcher().OpenFile(WriteDocument()));
    TDoc& Doc = *GetDocDispatcher().Docs.back();
    TDocForm* F = DocFormOf(Doc);
    ASSERT_NE(F, nullptr);
    ExpectInvariant(*F, "open");
    const struct {
        int32_t Command;
        const char* Step;
    } Steps[] = {
        {cmDraftView, "draft"},
        {cmPrintLayoutView, "print-layout"},
        {cmPrintPreview, "preview"},
        {cmPrintPreview, "leave-preview"},
        {cmHeaderFooter, "header-footer"},
        {cmHeaderFooter, "leave-header-footer"},
        {cmDraftView, "draft-again"},
        {cmPrintLayoutView, "print-layout-again"},
    };
    for (const auto& S : Steps) {
        Manager.Execute(S.Command);
        ExpectInvariant(*F, S.Step);
        for (int Notch = 0; Notch < 3; ++Notch)
            F->WMMouseWheel(0, -120, F->View()->ClientToScreen(TPoint{200, 200}));
        ExpectInvariant(*F, std::string(S.Step) + "-wheel");
    }
}

} // namespace main_window_repaint_test
} // namespace mv
