// The main window after the view commands, run as a menu runs them: what it shows equals what
// it shows after a full repaint of its document window, so no view, preview or mode leaves
// pieces of an earlier picture behind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/docwindow/RepaintCheck.h"
#include "tests/shell/MainFormTestEnv.h"

namespace mv {
namespace main_window_repaint_test {

struct TActiveDocHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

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
        EXPECT_TRUE(test::ShowsAFullRepaint(F, Main, false, "main-" + Step));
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
