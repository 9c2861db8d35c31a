// Journeys with the Help menu: the About box opened and closed; help opened from the menu and a
// link followed; the tips walked forward and closed; the update check against a local server
// that has nothing newer, and with no service reachable (a clear message, nothing lost).
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "panels/BrowseStrList.h"
#include "panels/CheckUpdateForm.h"
#include "panels/HelpForms.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/HtmlViewer.h"
#include "platform/ui/StdCtrls.h"
#include "shell/HelpManager.h"
#include "shell/MainForm.h"
#include "shell/StatusBar.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
extern bool StartTipShown;

namespace {

class Help : public TJourney {
protected:
    void SetUp() override {
        TJourney::SetUp();
        // The pages of the source tree (the program's copy lies beside the program only).
        OldHelp = ReplaceHelpManager(
            std::make_unique<THelpManager>(GetResourceData(rnHelpIndex, rtHelpIndex),
                                           std::filesystem::path(MV_SOURCE_DIR) / "help"));
        SavedInternal = Options.Internal;
    }
    // Right-clicks the middle of the status bar's line panel (the bookmark browser's door).
    void RightClickLinePanel() {
        TMainStatusBar* Bar = Main().StatusBar;
        ASSERT_NE(Bar, nullptr);
        const int32_t Index = Bar->FindStatusPanel(spkLineColumn);
        ASSERT_GE(Index, 0);
        const TRect R = Bar->GetStatusPanelRect(Index);
        Step("right-click the line panel of the status bar", [&] {
            const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
            test::SendMouse(Bar, platform::mbRight, X, Y, {}, test::TMouseKind::Down);
            test::SendMouse(Bar, platform::mbRight, X, Y, {}, test::TMouseKind::Up);
            // The context-menu request that right-click makes.
            bool Handled = false;
            if (Bar->OnContextPopup) Bar->OnContextPopup(Bar, TPoint{X, Y}, Handled);
        });
    }
    void TearDown() override {
        if (THelpManager* M = ExistingHelpManager()) M->CloseWindow();
        ReplaceHelpManager(std::move(OldHelp));
        Options.Internal = SavedInternal;
        TJourney::TearDown();
    }
    std::unique_ptr<THelpManager> OldHelp;
    TInternalOptions SavedInternal;
};

TEST_F(Help, AboutBoxOpensAndCloses) {
    std::string Text;
    Step("About from the Help menu, then OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TAboutForm*>(D);
            ASSERT_NE(F, nullptr);
            Text = F->Lbl->Caption();
            F->PostCall([F] { PressControl(F->OKBtn); });
        }});
        Menu(cmAbout);
    });
    EXPECT_EQ(Text.rfind("Mervolin Word Processor (version ", 0), 0u);
}

TEST_F(Help, HelpFromTheMenuAndALinkFollowed) {
    Step("Help from the Help menu", [&] { Menu(cmHelpContents); });
    THelpWindow* W = GetHelpManager().Window();
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->Viewer->CurrentPage(), HelpContentsPage);
    const std::vector<std::string> Links = W->Viewer->Links();
    ASSERT_FALSE(Links.empty());
    Step("follow the contents' first link", [&] { W->Viewer->FollowLink(Links[0]); });
    EXPECT_EQ(W->Viewer->CurrentPage(), Links[0]);
    EXPECT_TRUE(W->BackBtn->Enabled());
    Step("Back", [&] { PressControl(W->BackBtn); });
    EXPECT_EQ(W->Viewer->CurrentPage(), HelpContentsPage);
    Step("How to Use Help from the Help menu", [&] { Menu(cmHelpHowToUse); });
    EXPECT_EQ(W->Viewer->CurrentPage(), "using_help.htm");
    Step("close the help window", [&] { W->Close(); });
    EXPECT_FALSE(W->Visible());
}

// F1 with the program's own help manager: the pages are found in the data folder of the built
// program (share/mervolin beside its folder, as an installed program has it), with no message.
TEST_F(Help, F1FindsTheProgramsOwnHelpPages) {
    ReplaceHelpManager(std::make_unique<THelpManager>());
    Step("new document, F1", [&] {
        Menu(cmNewDocument);
        Key(platform::VK_F1);
    });
    EXPECT_TRUE(Dialogs.empty()) << testing::PrintToString(Dialogs);
    THelpWindow* W = GetHelpManager().Window();
    ASSERT_NE(W, nullptr) << "no help window from " << GetHelpManager().Folder();
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->Viewer->CurrentPage().empty(), false);
    Step("close the help window", [&] { W->Close(); });
}

TEST_F(Help, TipsNextAndClose) {
    Options.Internal.AdviseAtStartUp = true;
    std::string First, Second;
    Step("Tips from the Help menu: Next Tip, then Close", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TTipForm*>(D);
            ASSERT_NE(F, nullptr);
            First = F->CurrentTip().Text;
            // The start showed the run's first tip: this one follows it.
            EXPECT_EQ(F->PrevBtn->Enabled(), StartTipShown);
            F->PostCall([&, F] {
                PressControl(F->NextBtn);
                Second = F->CurrentTip().Text;
                EXPECT_TRUE(F->PrevBtn->Enabled());
                PressControl(F->CloseBtn);
            });
        }});
        Menu(cmTips);
    });
    EXPECT_FALSE(First.empty());
    EXPECT_NE(First, Second);
    EXPECT_TRUE(Options.Internal.AdviseAtStartUp);
}

TEST_F(Help, UpdateCheckWithNothingNewerAndWithoutTheService) {
    test::TLocalHttpServer Server;
    ASSERT_TRUE(Server.Running());
    Server.Set("/cgi-bin/update_mervolin.cgi?lang=en", {200, "[General]\nUpdate_Count=0\n"});
    Options.Internal.WebHost = Server.Root();
    Step("new document, type a line", [&] {
        Menu(cmNewDocument);
        Type("kept text");
    });
    auto Continue = [](platform::TComponent* D) {
        auto* F = dynamic_cast<TCheckUpdateForm*>(D);
        ASSERT_NE(F, nullptr);
        F->PostCall([F] { PressControl(F->ContinueBtn); });
    };
    Step("Check for Updates, Continue: nothing newer", [&] {
        AnswerDialogs({Continue, AnswerMessage(platform::VK_RETURN)});
        Menu(cmCheckForUpdates);
    });
    ASSERT_EQ(Server.Requests().size(), 1u);
    // The service is gone: the connection question is answered Cancel, then the notice OK.
    Options.Internal.WebHost = "http://127.0.0.1:1/";
    Step("Check for Updates, Continue: no connection", [&] {
        AnswerDialogs({Continue, CancelDialog(), AnswerMessage(platform::VK_RETURN)});
        Menu(cmCheckForUpdates);
    });
    // The dialog, the connection question and the notice that the check was given up.
    ASSERT_EQ(Dialogs.size(), 5u) << testing::PrintToString(Dialogs);
    EXPECT_EQ(Dialogs[1].rfind("Information", 0), 0u);
    EXPECT_EQ(Dialogs[3].rfind("Warning", 0), 0u);
    EXPECT_EQ(Dialogs[4].rfind("Information", 0), 0u);
    EXPECT_EQ(Text(Doc()), "kept text");
}

// The status bar's line panel, right-clicked, lists the bookmarks in the string browser; a
// bookmark chosen with the keys moves the caret there.
TEST_F(Help, BookmarkBrowserFromTheStatusBar) {
    ForgetStringBrowserPlace();
    const std::string File = PathOf("marks.rtf");
    std::ofstream(File, std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First line\\par "
           "{\\*\\bkmkstart zeta}Second{\\*\\bkmkend zeta} line\\par "
           "{\\*\\bkmkstart Alpha}Third{\\*\\bkmkend Alpha} line\\par}";
    Step("open a document with two bookmarks", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    RightClickLinePanel();
    TStrBrowserState* S = OpenStringBrowserState();
    ASSERT_NE(S, nullptr) << "the bookmark browser opens";
    EXPECT_EQ(S->Strings, (std::vector<std::string>{"Alpha", "zeta"}));
    Step("Down and Enter in the browser", [&] {
        KeyTo(OpenStringBrowser(), platform::VK_DOWN);
        KeyTo(OpenStringBrowser(), platform::VK_RETURN);
    });
    EXPECT_EQ(OpenStringBrowser(), nullptr);
    EXPECT_EQ(Doc().Caret.Par, 1); // at "zeta"
}

// A long list of bookmarks opens with scroll buttons: the page-down button held repeats while
// the mouse stays down, and its release turns one page more.
TEST_F(Help, BookmarkBrowserButtonHeldRepeats) {
    ForgetStringBrowserPlace();
    const std::string File = PathOf("many marks.rtf");
    {
        std::ofstream Out(File, std::ios::binary);
        Out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
        for (int I = 0; I < 300; ++I)
            Out << "{\\*\\bkmkstart m" << 1000 + I << "}Line{\\*\\bkmkend m" << 1000 + I
                << "}\\par ";
        Out << "}";
    }
    Step("open a document with 300 bookmarks", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    RightClickLinePanel();
    TStrBrowserState* S = OpenStringBrowserState();
    ASSERT_NE(S, nullptr);
    ASSERT_TRUE(S->ScrollMode) << "300 rows do not fit";
    platform::TControl* Box = nullptr;
    for (int I = 0; I < OpenStringBrowser()->ComponentCount() && !Box; ++I)
        Box = dynamic_cast<platform::TPaintBox*>(OpenStringBrowser()->Components(I));
    ASSERT_NE(Box, nullptr);
    const TRect B = S->ButtonRect(TStrBrowserState::PageDown);
    const int X = (B.Left + B.Right) / 2, Y = (B.Top + B.Bottom) / 2;
    const int Page = S->Visible - 1;
    int Held = 0;
    Step("hold the mouse on the page-down button", [&] {
        test::SendMouse(Box, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        // The repeat turns pages while the button stays down.
        for (int Wait = 0; Wait < 100 && S->Top == 0; ++Wait)
            test::ProcessEvents(50);
        Held = S->Top;
    });
    EXPECT_GE(Held, Page) << "held, the button repeats";
    EXPECT_EQ(Held % Page, 0);
    Step("let go of the button", [&] {
        test::SendMouse(Box, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    });
    const int Released = S->Top;
    EXPECT_GE(Released, Held + Page) << "the release turns one page more";
    Step("wait a moment", [&] { test::ProcessEvents(400); });
    EXPECT_EQ(S->Top, Released) << "let go, nothing repeats";
    Step("Escape closes the browser", [&] { KeyTo(OpenStringBrowser(), platform::VK_ESCAPE); });
    EXPECT_EQ(OpenStringBrowser(), nullptr);
}

} // namespace
} // namespace mv::journey
