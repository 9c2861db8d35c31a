// Every command of the main menu's Edit and Format menus that is enabled on a small document runs
// through the command manager against a real main window, each on a fresh document, once with the
// caret inside a paragraph and once with a word selected: it ends without an exception or an
// error message, and leaves a document that is still whole (its paragraphs, caret, undo
// history and state flags in order, and it still writes as RTF) and whose undo gives the
// text back. Modal windows are answered by cancelling them, questions with Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "docwindow/DididoVori.h"
#include "docwindow/Hooks.h"
#include "files/DocFiles.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/ui/MenuRes.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/ProgramHosts.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {

namespace menu_commands_run_test {

using platform::Application;

// The commands of the main menu's Edit and Format menus (all their submenus), from the
// built-in description MAIN. A build without it takes the identifier ranges of those menus:
// the edit and insert commands below the parameterised ones, and the paragraph, style, list,
// font and character commands.
std::vector<int32_t> EditAndFormatCommands() {
    std::vector<int32_t> Result;
    auto IsCommand = [](intptr_t Tag) {
        return std::binary_search(std::begin(AllCommandIds), std::end(AllCommandIds),
                                  int32_t(Tag)) &&
               !IsParamCommand(int32_t(Tag));
    };
    if (!GetResourceData("MAIN", "_MENU").empty()) {
        platform::TPopupMenu Menu(nullptr);
        LoadMenuResource(&Menu, "MAIN", false);
        std::function<void(platform::TMenuItem*)> Collect = [&](platform::TMenuItem* Item) {
            for (int I = 0; I < Item->Count(); ++I) {
                platform::TMenuItem* Child = Item->Items(I);
                if (Child->Count() > 0)
                    Collect(Child);
                else if (!Child->IsLine() && IsCommand(Child->Tag()))
                    Result.push_back(int32_t(Child->Tag()));
            }
        };
        for (int I = 0; I < Menu.Items()->Count(); ++I) {
            std::string Caption = Menu.Items()->Items(I)->Caption();
            std::erase(Caption, '&');
            if (Caption == "Edit" || Caption == "Format") Collect(Menu.Items()->Items(I));
        }
        std::sort(Result.begin(), Result.end());
        Result.erase(std::unique(Result.begin(), Result.end()), Result.end());
    }
    if (Result.empty())
        for (int32_t Id : AllCommandIds)
            if ((Id >= 3000 && Id <= 4499) || (Id >= 9000 && Id <= 14999)) Result.push_back(Id);
    return Result;
}

// Answers whatever modal window a command opens by cancelling it.
void CancelModal(platform::TComponent* Modal) {
    if (auto* D = dynamic_cast<platform::TOpenDialog*>(Modal))
        D->CloseDialog(false);
    else if (auto* C = dynamic_cast<platform::TColorDialog*>(Modal))
        C->CloseDialog(false);
    else if (auto* P = dynamic_cast<platform::TPopupMenu*>(Modal))
        P->CloseMenu();
    else if (auto* F = dynamic_cast<platform::TForm*>(Modal))
        F->SetModalResult(platform::mrCancel);
}

// What is out of order in the document; empty when it is whole.
std::string DocProblem(TDoc& Doc) {
    std::ostringstream Out;
    const int32_t Count = Doc.ParCount();
    int32_t StoryTotal = 0;
    for (int32_t N : Doc.StoryCounts) {
        if (N < 0) Out << "negative story count; ";
        StoryTotal += N;
    }
    if (StoryTotal != Count)
        Out << "stories hold " << StoryTotal << " of " << Count << " paragraphs; ";
    if (Doc.StoryCounts[stBody] < 1) Out << "no body paragraph; ";
    for (int32_t I = 0; I < Count; ++I) {
        const TPar& P = Doc.Par(I);
        if (P.Index != I) Out << "paragraph " << I << " has index " << P.Index << "; ";
        if (P.Doc != &Doc) Out << "paragraph " << I << " belongs to another document; ";
    }
    auto CheckPos = [&](const TDocPos& Pos, const char* What) {
        if (Pos.Par < 0 || Pos.Par >= Count)
            Out << What << " in paragraph " << Pos.Par << "; ";
        else if (Pos.Char < 0 || Pos.Char > Doc.Par(Pos.Par).CharCount())
            Out << What << " at " << Pos.Char << " in a paragraph of "
                << Doc.Par(Pos.Par).CharCount() << "; ";
    };
    CheckPos(Doc.Caret, "caret");
    if (Doc.UndoIndex < -1 || Doc.UndoIndex >= int32_t(Doc.UndoList.size()))
        Out << "undo index " << Doc.UndoIndex << " of " << Doc.UndoList.size() << "; ";
    if (Doc.HasOpenOperation()) Out << "an operation left open; ";
    if (!Doc.FlagStack.empty()) Out << Doc.FlagStack.size() << " state flags left pushed; ";
    if (Doc.SectionsByStart.size() != Doc.Sections.size()) Out << "section index out of step; ";
    // The whole document still writes as RTF.
    TMemory M;
    TDocSavingOptions O;
    O.ToMemory = true;
    O.Target = &M;
    O.Format = 0;
    Doc.GetWholeRange(O.Range);
    if (const uint8_t R = DocFiles(Doc).SaveToFile(O); R != 0 || M.Size == 0)
        Out << "RTF write gave " << int(R) << " with " << M.Size << " bytes; ";
    return Out.str();
}

// The text of every paragraph.
std::vector<WideString> ParTexts(TDoc& Doc) {
    std::vector<WideString> Result;
    for (int32_t I = 0; I < Doc.ParCount(); ++I) {
        TPar& P = Doc.Par(I);
        P.Flags &= uint8_t(~pfWideTextValid);
        P.BuildWideText();
        Result.push_back(P.WideText());
    }
    return Result;
}

class MenuCommandsRunTest : public ::testing::Test {
protected:
    MenuCommandsRunTest() : OldWindowServices(DocWindowServices()) {
        TDocWindowServices W = OldWindowServices;
        W.Use(WindowHostImpl);
        SetDocWindowServices(W);
        Env.Messages.Answer = mbCancel;
        Options.NewDoc.Maximize = false;
        // The main window answers the main services once installed, as the start-up root
        // installs it.
        Main = platform::TForm::Create<TMainForm>(nullptr);
        MainInstall.emplace(*Main);
        Main->SetBounds(10, 10, 900, 700);
        Main->SetVisible(true);
        GetDocDispatcher().TemplatesFolder = (Env.Dir / "Templates").string() + "/";
        // The start-up step writes the built-in templates (and the Didido Vori) and opens
        // nothing.
        GetDocDispatcher().OpenStartupDocuments(0, {});
        GetCommandManager().SetHost(&Host);
        RegisterCommandHandlers(GetCommandManager());
        Application->OnModalBegin = CancelModal;
        Application->OnException = [this](platform::TObject*, const std::exception& E) {
            Escaped.push_back(E.what());
        };
        Source = Env.WriteRtf("small.rtf", 3, "Some words in paragraph");
    }
    ~MenuCommandsRunTest() override {
        Application->OnModalBegin = nullptr;
        Application->OnException = nullptr;
        // The copies, brushes and Didido Vori the commands filled go, for the tests after
        // this one (the Didido Vori's window while the event loop can still free it).
        FreeStandingDididoVori();
        platform::ClearClipboard();
        FontFormatClipboard = SavedFont;
        ParFormatClipboard = SavedPar;
        DestroyDocDispatcher();
        Application->ProcessMessages();
        MainInstall.reset();
        delete Main;
        Application->ProcessMessages();
        FreeCommandManager();
        SetDocWindowServices(OldWindowServices);
    }

    test::TShellTestEnv Env{TMainServices{}};
    TDocWindowServices OldWindowServices;
    // The program's own hosts: the paste test reads the clipboard, the window reaches the
    // main window.
    TProgramWindowHost WindowHostImpl;
    TProgramCommandHost Host;
    TMainForm* Main = nullptr;
    std::optional<TMainFormInstall> MainInstall;
    TFontFormatClipboard SavedFont = FontFormatClipboard;
    TParFormatClipboard SavedPar = ParFormatClipboard;
    std::string Source;
    std::vector<std::string> Escaped;
};

TEST_F(MenuCommandsRunTest, EveryEnabledCommandRunsOnASmallDocument) {
    struct TState {
        const char* Name;
        bool SelectWord;
    };
    const TState States[] = {{"caret", false}, {"selection", true}};
    int Ran = 0;
    for (const TState& S : States) {
        // A fresh document in the state; the enabled commands are those of the first one.
        auto OpenFresh = [&] {
            EXPECT_TRUE(GetDocDispatcher().OpenFile(Source));
            TDoc* Doc = GetDocDispatcher().Docs.back().get();
            if (S.SelectWord) {
                Doc->SetSelection(1, 5, 1, 10, 0);
            } else {
                TDocPos P;
                MakePos(1, 6, P);
                Doc->SetCaret(P, 4);
            }
            Doc->UpdateCurrentFormat();
            return Doc;
        };
        auto CloseAll = [&] {
            DestroyDocDispatcher();
            Application->ProcessMessages();
            GetDocDispatcher().TemplatesFolder = (Env.Dir / "Templates").string() + "/";
        };
        std::vector<int32_t> Enabled;
        // Text on the clipboard, so that the paste commands run too.
        platform::SetClipboardItems({{"text/plain", {'c', 'l', 'i', 'p'}}});
        GetCommandManager().SetStateFlag(TCommandStateFlags::ClipboardChanged, true);
        OpenFresh();
        for (int32_t Command : EditAndFormatCommands())
            if (GetCommandManager().IsCommandEnabled(Command)) Enabled.push_back(Command);
        CloseAll();
        for (int32_t Command : Enabled) {
            TDoc* Doc = OpenFresh();
            Env.Messages.Clear();
            Escaped.clear();
            ++Ran;
            const int32_t UndoStart = Doc->UndoIndex;
            const std::vector<WideString> Before = ParTexts(*Doc);
            std::string Failure;
            try {
                GetCommandManager().Execute(Command);
                Application->ProcessMessages();
                const auto& Docs = GetDocDispatcher().Docs;
                if (std::any_of(Docs.begin(), Docs.end(),
                                [&](const auto& D) { return D.get() == Doc; })) {
                    Failure += DocProblem(*Doc);
                    // What the command did undoes to the text it started from.
                    if (Failure.empty() && Doc->UndoIndex > UndoStart) {
                        for (int Guard = 0; Doc->UndoIndex > UndoStart && Guard < 100; ++Guard)
                            Doc->Undo();
                        if (ParTexts(*Doc) != Before) Failure += "undo gives another text; ";
                        Failure += DocProblem(*Doc);
                    }
                }
            } catch (const std::exception& E) {
                Failure += std::string("exception: ") + E.what();
            } catch (...) {
                Failure += "unknown exception";
            }
            if (!Escaped.empty()) Failure += "escaped in an event: " + Escaped.front();
            if (!Env.Messages.Errors.empty()) Failure += "error: " + Env.Messages.Errors.front();
            EXPECT_EQ(Failure, "") << "command " << Command << " with the " << S.Name;
            CloseAll();
        }
    }
    // The table is not empty: the menus' commands are enabled on a document.
    EXPECT_GT(Ran, 100);
}

} // namespace menu_commands_run_test
} // namespace mv
