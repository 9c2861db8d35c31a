// The main window's caption names the maximised document whatever the user does around it:
// the Didido Vori, a cancelled new encrypted document, the toolbars' button size, the control
// board, header and footer editing, Cascade and Tile. The menu names word completion as its
// window does.
#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/Doc.h"
#include "document/Selection.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "layout/DocLayout.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class Caption : public TJourney {};

TEST_F(Caption, KeepsTheMaximisedDocumentsName) {
    AllowMaximized(true);
    const std::string File = WriteRtf("work.rtf", "Kind regards|from us");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("maximise its window", [&] { Main().MaximizeDocWindow(Doc()); });
    const std::string Named = Main().Caption();
    ASSERT_NE(Named.find("work.rtf"), std::string::npos) << Named;
    Step("select the first line with Shift+End", [&] { Key(platform::VK_END, Shift); });
    const struct {
        const char* Name;
        int32_t Command;
        bool Escape;
    } Cases[] = {
        {"Append to Didido Vori", cmAppendToDididoVori, false},
        {"Cut to Didido Vori", cmCutToDididoVori, false},
        {"New Encrypted Document, Escape", cmNewEncryptedDocument, true},
        {"Large Buttons", cmLargeButtons, false},
        {"Large Buttons again", cmLargeButtons, false},
        {"Control Board", cmControlBoard, false},
        {"Control Board again", cmControlBoard, false},
        {"Header & Footer", cmHeaderFooter, false},
        {"Header & Footer again", cmHeaderFooter, false},
    };
    for (const auto& C : Cases) {
        Step(C.Name, [&] {
            if (C.Escape) AnswerDialogs({CancelDialog()});
            Menu(C.Command);
        });
        EXPECT_EQ(Main().Caption(), Named) << "after " << C.Name;
    }
    // Cascade and Tile arrange the windows anew from a maximised one: the caption names the
    // document while its window stays maximised, the program alone once it is restored.
    const std::pair<const char*, int32_t> Arrangements[] = {
        {"Cascade", cmCascade}, {"Tile Horizontal", cmTileHorizontal},
        {"Tile Vertical", cmTileVertical}};
    for (const auto& A : Arrangements) {
        const int32_t Command = A.second;
        Step(std::string("maximise the window before ") + A.first,
             [&] { Main().MaximizeDocWindow(Doc()); });
        EXPECT_EQ(Main().Caption(), Named);
        Step(A.first, [&] { Menu(Command); });
        const bool Maximised = Main().ActiveDocWindowMaximized();
        EXPECT_EQ(Main().Caption().find("work.rtf") != std::string::npos, Maximised)
            << "after " << A.first << ": " << Main().Caption();
    }
}

TEST_F(Caption, ToolsMenuNamesViduzIrirAsItsWindowDoes) {
    platform::TMenuItem* Item = Main().Menu()->FindItemByTag(cmViduzIrir);
    ASSERT_NE(Item, nullptr);
    std::string Shown = Item->Caption();
    std::erase(Shown, '&');
    EXPECT_EQ(Shown.substr(0, Shown.find('\t')), "Viduz Irir...");
}

// Every command the user can reach (the main menu, the toolbars shown at start-up and the
// document window's context menu), run twice on a maximised document with a selection. For
// each the journey checks what the user sees: it opens a window (closed again by Escape with
// the documents unchanged), or changes a document or the view, or is greyed for a reason the
// state gives, or stands in the short list of commands that rightly change nothing visible.
// Throughout, the main window's caption names the maximised document and nothing is written
// outside the user's folders (both checked after every step).
class CommandRun : public TJourney {
protected:
    // How a command's first run showed itself.
    enum class TShown { Window, Change, Nothing };

    void SetUp() override {
        TJourney::SetUp();
        // Programs of the desktop (opener, mailer) succeed without opening anything.
        const fs::path Bin = PathOf("bin");
        fs::create_directories(Bin);
        for (const char* Tool : {"xdg-open", "xdg-email"}) {
            std::ofstream(Bin / Tool) << "#!/bin/sh\nexit 0\n";
            fs::permissions(Bin / Tool, fs::perms::owner_all);
        }
        KeptPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (Bin.string() + ":" + KeptPath).c_str(), 1);
        Watchdog = std::make_unique<platform::TTimer>(nullptr);
        Watchdog->SetEnabled(false);
        Watchdog->SetInterval(StepTimeLimit);
        Watchdog->OnTimer = [this](platform::TObject*) { StepHung(); };
    }
    void TearDown() override {
        RestoreViewToggles();
        Watchdog.reset();
        setenv("PATH", KeptPath.c_str(), 1);
        TJourney::TearDown();
    }

    // The journey's document, open alone, maximised, its first line selected.
    void Prepare() {
        const bool Ready = test::ShownTopLevelForms().size() == 1 && DocCount() == 1 &&
                           GetActiveDoc() &&
                           GetActiveDoc()->FileName == File && Text(Doc()) == Body &&
                           !Doc().Modified && Main().ActiveDocWindowMaximized() &&
                           Doc().HasSelection() && Doc().SelAnchor.Par == 0 &&
                           Doc().SelAnchor.Char == 0 && Doc().Caret.Par == 0 &&
                           Doc().Caret.Char == int32_t(Body.find('|')) &&
                           ViewOf(Doc()) == View;
        if (Ready) return;
        Step("back to the document as opened, its first line selected", [&] {
            // A window a command left open (a tool window, a panel) is closed.
            for (platform::TWinControl* W : test::ShownTopLevelForms()) {
                if (W == &Main()) continue;
                test::SendKey(W, platform::VK_ESCAPE);
                test::ProcessEvents();
            }
            for (platform::TWinControl* W : test::ShownTopLevelForms())
                if (auto* F = dynamic_cast<platform::TForm*>(W); F && F != &Main()) F->Close();
            test::ProcessEvents();
            CloseAllDocuments();
            ASSERT_TRUE(GetDocDispatcher().OpenFile(File));
            test::ProcessEvents();
            Main().MaximizeDocWindow(Doc());
            Key(platform::VK_HOME, Ctrl);
            Key(platform::VK_END, Shift);
        });
        Named = Main().Caption();
        if (View.empty()) {
            View = ViewOf(Doc());
            RecordViewToggles();
        }
        ASSERT_NE(Named.find(fs::path(File).filename().string()), std::string::npos) << Named;
    }

    // How the document is looked at: view mode, zoom, print preview.
    static std::string ViewOf(TDoc& D) {
        const TDocLayout& L = DocLayout(D);
        return std::to_string(int(D.ViewMode)) + "/" + std::to_string(L.Zoom) + "/" +
               std::to_string(int(L.FitMode)) + "/" + std::to_string(int(L.PrintPreview));
    }

    // The View menu's items as they were checked on the document as opened, given back at the
    // end, so that the journeys after this one start from the same frame (the control board,
    // the bars, the rulers).
    void RecordViewToggles() {
        ViewChecked.clear();
        for (const auto& C : MenuCommands("View"))
            ViewChecked[C.second] = GetCommandManager().IsCommandChecked(C.second);
    }
    void RestoreViewToggles() {
        // First what was on (a choice among several is set again), then what was off.
        for (const bool WasOn : {true, false})
            for (const auto& [Command, Checked] : ViewChecked) {
                const int32_t Tag = Command;
                if (Checked == WasOn && GetCommandManager().IsCommandChecked(Tag) != WasOn &&
                    GetCommandManager().IsCommandEnabled(Tag))
                    GetCommandManager().Execute(Tag);
            }
        test::ProcessEvents();
    }

    void Start() {
        AllowMaximized(true);
        File = WriteRtf("commands.rtf", Body);
        Prepare();
    }

    // What a command may change where the user sees it, as text: the documents, their
    // selections and views, the toolbars and side windows, the states of the menu's items,
    // the windows that show and the main window's pixels.
    std::string Seen() {
        std::ostringstream Out;
        for (const auto& D : GetDocDispatcher().Docs) {
            Out << D->FileName << (D->Modified ? " modified" : "") << " caret " << D->Caret.Par
                << "," << D->Caret.Char << " anchor " << D->SelAnchor.Par << "," << D->SelAnchor.Char
                << (D->HasSelection() ? " selection" : "") << "\n";
            for (int S = 0; S < 4; ++S)
                Out << Text(*D, S) << "\n";
            for (const std::string& P : Describe(*D))
                Out << P << "\n";
        }
        Out << "active " << GetActiveDoc() << "\n";
        for (platform::TWinControl* W : test::ShownTopLevelForms())
            Out << "window " << test::WindowTitle(W) << "\n";
        std::vector<std::string> Items;
        if (platform::TMainMenu* M = Main().Menu()) CollectItems(M->Items(), Items);
        for (const std::string& I : Items)
            Out << I << "\n";
        Main().HideDocCaret();
        test::ProcessEvents();
        for (platform::TWinControl* W : test::ShownTopLevelForms()) {
            const platform::TBitmapPixels Shot = test::GrabShownWindow(W);
            Out << "pixels " << Shot.Width << "x" << Shot.Height << " "
                << std::hash<std::string_view>()(std::string_view(
                       reinterpret_cast<const char*>(Shot.Pixels.data()),
                       Shot.Pixels.size() * sizeof(uint32_t)))
                << "\n";
        }
        Main().ShowDocCaret();
        return Out.str();
    }

    static void CollectItems(platform::TMenuItem* Item, std::vector<std::string>& Out) {
        for (int I = 0; I < Item->Count(); ++I) {
            platform::TMenuItem* Sub = Item->Items(I);
            if (Sub->IsLine()) continue;
            Out.push_back(Sub->Caption() + (Sub->Checked() ? " checked" : "") +
                          (Sub->Visible() ? "" : " hidden"));
            CollectItems(Sub, Out);
        }
    }

    // Every further window of the step is closed with Escape (a menu by closing it), once
    // the repaint check has seen it; a window that stays is a fault, closed by force.
    void AnswerWithEscape() {
        AnswerEveryDialog([this](platform::TComponent* Dialog) {
            Opened.push_back(Dialogs.empty() ? std::string() : Dialogs.back());
            if (auto* Popup = dynamic_cast<platform::TPopupMenu*>(Dialog)) {
                Popup->CloseMenu();
                return;
            }
            CancelDialog()(Dialog);
            test::ProcessEvents();
            auto* F = dynamic_cast<platform::TForm*>(Dialog);
            if (F && F->IsModal() && F->ModalResult() == platform::mrNone) {
                ADD_FAILURE() << "the window \"" << Opened.back()
                              << "\" did not close on Escape";
                F->SetModalResult(platform::mrCancel);
            }
        });
    }

    // A window that holds the step past the time limit fails it and is closed by force.
    void StepHung() {
        ADD_FAILURE() << "the step \"" << Current << "\" hung: a window stayed open past "
                      << StepTimeLimit << " ms";
        if (++Hangs > 3) {
            std::fprintf(stderr, "the step \"%s\" hangs; the journey ends\n", Current.c_str());
            std::abort();
        }
        if (QWidget* W = QApplication::activeModalWidget()) {
            if (auto* D = qobject_cast<QDialog*>(W))
                D->reject();
            else
                W->close();
        }
        if (QWidget* P = QApplication::activePopupWidget()) P->close();
    }

    // Runs one command twice the way Run says; the first run is classified.
    void RunCommand(const std::string& Name, int32_t Command, const std::function<void()>& Run,
                    const std::function<bool()>& Available, bool Twice = true) {
        if (const auto* Skip = Skipped(Command)) {
            std::printf("[ command  ] %s (%d): not run: %s\n", Name.c_str(), Command, Skip);
            return;
        }
        Prepare();
        if (::testing::Test::HasFatalFailure()) return;
        int Times = 2;
        for (const char* Time : {"", " again"}) {
            if (Times-- == 0) break;
            if (!Available()) {
                if (*Time) break;
                const char* Why = GreyedBecause(Command);
                std::printf("[ command  ] %s (%d): greyed: %s\n", Name.c_str(), Command,
                            Why ? Why : "?");
                EXPECT_NE(Why, nullptr) << Name << " (" << Command
                                        << ") is greyed on a document with a selection";
                return;
            }
            const std::string Before = Seen();
            const std::string DocsBefore = DocsOnly();
            Opened.clear();
            Current = Name + Time;
            Hangs = 0;
            Step(Current, [&] {
                AnswerWithEscape();
                Watchdog->SetEnabled(true);
                Run();
                Watchdog->SetEnabled(false);
            });
            Watchdog->SetEnabled(false);
            if (GetActiveDoc() && GetActiveDoc()->FileName == File &&
                Main().ActiveDocWindowMaximized()) {
                EXPECT_EQ(Main().Caption(), Named) << "after " << Current;
            }
            if (*Time) continue;
            if (!Twice) Times = 0;
            const std::string After = Seen();
            const std::string Quiet = QuietBecause(Command);
            TShown Shown = TShown::Nothing;
            if (!Opened.empty() || WindowsOf(After) != WindowsOf(Before))
                Shown = TShown::Window;
            else if (After != Before)
                Shown = TShown::Change;
            const std::string Verdict =
                Shown == TShown::Window   ? "window " + (Opened.empty() ? "" : Opened[0])
                : Shown == TShown::Change ? std::string("changes")
                                          : "nothing: " + Quiet;
            std::printf("[ command  ] %s (%d): %s\n", Name.c_str(), Command, Verdict.c_str());
            if (Shown == TShown::Window && !Opened.empty() && !ActsThenTells(Command)) {
                EXPECT_EQ(DocsOnly(), DocsBefore)
                    << Current << ": the window closed by Escape changed the documents";
            }
            if (Shown == TShown::Nothing) {
                EXPECT_FALSE(Quiet.empty())
                    << Current << " (" << Command << ") shows nothing: no window, no change";
            }
        }
    }

    // The documents' words, formats and selections alone.
    std::string DocsOnly() {
        std::ostringstream Out;
        for (const auto& D : GetDocDispatcher().Docs) {
            Out << D->FileName << "\n";
            for (int S = 0; S < 4; ++S)
                Out << Text(*D, S) << "\n";
            for (const std::string& P : Describe(*D))
                Out << P << "\n";
        }
        return Out.str();
    }
    static std::string WindowsOf(const std::string& State) {
        std::string Out;
        std::istringstream In(State);
        for (std::string Line; std::getline(In, Line);)
            if (Line.rfind("window ", 0) == 0) Out += Line + "\n";
        return Out;
    }

    // The main menu's items under a top-level menu, as "path", command.
    std::vector<std::pair<std::string, int32_t>> MenuCommands(const std::string& Top) {
        std::vector<std::pair<std::string, int32_t>> Out;
        platform::TMenuItem* Menu = nullptr;
        for (int I = 0; I < Main().Menu()->Items()->Count(); ++I) {
            std::string C = Main().Menu()->Items()->Items(I)->Caption();
            std::erase(C, '&');
            if (C == Top) Menu = Main().Menu()->Items()->Items(I);
        }
        EXPECT_NE(Menu, nullptr) << Top;
        if (Menu) CollectCommands(Menu, Top + " > ", Out);
        return Out;
    }
    static void CollectCommands(platform::TMenuItem* Item, const std::string& Path,
                                std::vector<std::pair<std::string, int32_t>>& Out) {
        for (int I = 0; I < Item->Count(); ++I) {
            platform::TMenuItem* Sub = Item->Items(I);
            if (Sub->IsLine() || !Sub->Visible()) continue;
            std::string Name = Sub->Caption();
            std::erase(Name, '&');
            Name = Name.substr(0, Name.find('\t'));
            if (Sub->Count() > 0) CollectCommands(Sub, Path + Name + " > ", Out);
            if (Sub->Tag() > 0 && Sub->Count() == 0) Out.emplace_back(Path + Name, int32_t(Sub->Tag()));
        }
    }

    void RunMenu(const std::string& Top) {
        Start();
        const auto Commands = MenuCommands(Top);
        ASSERT_GT(Commands.size(), 3u) << Top;
        for (const auto& C : Commands) {
            const int32_t Tag = C.second;
            RunCommand(C.first, Tag, [&] { this->Menu(Tag); }, [&] {
                platform::TMenuItem* Item =
                    Main().Menu() ? Main().Menu()->FindItemByTag(Tag) : nullptr;
                return Item && Item->Visible() && Item->Enabled();
            });
        }
    }

    static const char* Skipped(int32_t Command);
    static const char* GreyedBecause(int32_t Command);
    static std::string QuietBecause(int32_t Command);
    static bool ActsThenTells(int32_t Command);

    static constexpr uint32_t StepTimeLimit = 20000;
    const std::string Body = "Kind regards|from us";
    std::string File, Named, View, Current, KeptPath;
    std::vector<std::string> Opened;
    std::unique_ptr<platform::TTimer> Watchdog;
    std::map<int32_t, bool> ViewChecked;
    int Hangs = 0;
};

// Commands the journey does not run, with the reason.
const char* CommandRun::Skipped(int32_t Command) {
    switch (Command) {
    case cmExit:
        return "ends the program";
    case cmPrintDocument:
        return "the toolkit's print dialog runs no loop the journey can answer (the print "
               "journeys print to a file)";
    case cmFullScreen:
    case cmSwitchToolbars:
        return "changes the frame itself (its menu bar, its toolbars): each has its own journey";
    default:
        return nullptr;
    }
}

// Commands greyed on a saved, maximised document with its first line selected, with the
// state that greys them.
const char* CommandRun::GreyedBecause(int32_t Command) {
    switch (Command) {
    case cmUndo:
    case cmUndoAll:
        return "nothing to undo in a document just opened";
    case cmRedo:
    case cmRedoAll:
        return "nothing to redo in a document just opened";
    case cmSaveDocument:
    case cmSaveAllDocuments:
        return "the documents are unchanged since they were saved";
    case cmSaveDocProject:
    case cmSaveDocProjectAs:
    case cmCloseDocProject:
        return "no document project is open";
    case cmHorizontalScrollbar:
        return "at 100 % the page is narrower than the view: the bar is offered only when the "
               "largest page (plus 20 pixels) is wider";
    case cmToolSwitchGlassHand:
        return "the document is not in print preview";
    case cmShowHideDocumentText:
    case cmSameAsPrevious:
    case cmSwitchBetweenHeaderAndFooter:
    case cmPreviousHeaderFooter:
    case cmNextHeaderFooter:
        return "no header or footer is being edited";
    case cmSideBySide:
        return "one document is open";
    case cmUndoMinimizeAll:
        return "no window carries the mark of Minimize All (the journey opened its document "
               "anew since)";
    case cmShowMoreSelections:
        return "the whole selection lies on the visible page";
    default:
        return nullptr;
    }
}

// Commands that rightly change nothing the user sees on that document, with the reason.
std::string CommandRun::QuietBecause(int32_t Command) {
    switch (Command) {
    case cmCopy:
    case cmCopyAsHtml:
        return "copies the selection to the clipboard";
    case cmAppendToDididoVori:
        return "adds the selection to the Didido Vori, whose window is closed";
    case cmEmptyDididoVori:
        return "empties the Didido Vori, whose window is closed";
    case cmDeletePreviousWord:
    case cmDeleteToBeginningOfLine:
        return "the selection starts at the line's first word: nothing lies before it";
    case cmGoToPreviousPage:
        return "the view shows the first page";
    case cmSplitParagraphs:
        return "the paragraph is one line: there is nothing to split";
    case cmCopyFontFormat:
    case cmCopyParagraphFormat:
        return "keeps the format for a later paste";
    case cmPasteFontFormat:
    case cmPasteParagraphFormat:
    case cmPasteAllFormatting:
        return "the format kept is the selection's own";
    case cmLeftAlign:
        return "the paragraph is left-aligned already";
    case cmDecreaseLeftIndent:
    case cmDecreaseFirstLineOutdent:
        return "the paragraph has no indent to decrease";
    case cmSingleLineSpacing:
        return "the paragraph has single line spacing already";
    case cmDecreaseSpacingBeforeParagraph:
    case cmDecreaseSpacingAfterParagraph:
        return "the paragraph has no spacing to decrease";
    case cmResetParagraphFormat:
        return "the paragraph has the default format already";
    case cmClearLanguageHistory:
        return "empties the language history, which no menu shows now";
    case cmRecentDocsRemoveObsolete:
        return "every recent document still exists";
    case cmViewBackups:
    case cmWebSite:
        return "hands the folder or address to the desktop's opener (a stand-in here)";
    case cmSaveToBackups:
        return "writes a copy into the backups folder";
    case cmSendDocumentByEmail:
    case cmSendDocumentByEmailZipped:
    case cmSendAllDocumentsByEmail:
    case cmSendAllDocumentsByEmailZipped:
        return "hands the documents to the desktop's mailer (a stand-in here)";
    case cmUnderlineColor:
        return "the menu item does nothing: the toolbar button's palette sets the colour";
    case cmUpdateFields:
        return "the document has no fields";
    case cmCenterDocumentHorizontally:
        return "the page is narrower than the view and centred in it already";
    case cmToolNone:
        return "no mouse tool is on";
    case cmZoom100:
        return "the zoom is 100 % already";
    case cmActivateDocument1:
        return "the document is the active one already";
    case cmSelectCurrentLine:
        return "the line is the selection already";
    case cmSelectCurrentParagraph:
        return "the paragraph's text is the selection already";
    case cmAddToFavorites:
        return "the document is among the favourites already (the File menu's run added it)";
    default:
        return {};
    }
}

// Commands whose window tells what they did (a count, a report): the document may change.
bool CommandRun::ActsThenTells(int32_t Command) {
    switch (Command) {
    default:
        return false;
    }
}

TEST_F(CommandRun, FileMenu) { RunMenu("File"); }
TEST_F(CommandRun, EditMenu) { RunMenu("Edit"); }
TEST_F(CommandRun, ViewMenu) { RunMenu("View"); }
TEST_F(CommandRun, InsertMenu) { RunMenu("Insert"); }
TEST_F(CommandRun, FormatMenu) { RunMenu("Format"); }
TEST_F(CommandRun, ToolsMenu) { RunMenu("Tools"); }
TEST_F(CommandRun, WindowMenu) { RunMenu("Window"); }
TEST_F(CommandRun, HelpMenu) { RunMenu("Help"); }

// The buttons of the three toolbars shown at start-up, each clicked as the user does (a
// drop-down button's menu is closed again).
TEST_F(CommandRun, StartupToolbars) {
    Start();
    TToolbarManager& M = GetToolbarManager();
    ASSERT_EQ(M.ShownToolbars, 0x7u) << "the Standard, Formatting and Extended toolbars show";
    static const char* const Names[] = {"Standard", "Formatting", "Extended"};
    for (int T = 0; T < 3; ++T) {
        std::vector<int32_t> Commands;
        for (int R = 0; R < M.RowCount(T); ++R)
            for (const TToolbarRow::TButton& B : M.Row(T, R)->Buttons())
                if (B.Item.Command > 0 && (B.Item.Kind == TToolItemKind::Button ||
                                           B.Item.Kind == TToolItemKind::DropDown ||
                                           B.Item.Kind == TToolItemKind::TextButton))
                    Commands.push_back(B.Item.Command);
        ASSERT_GT(Commands.size(), 3u) << Names[T];
        for (const int32_t Command : Commands) {
            // The row that holds the button now (toolbars may be laid out again by a step).
            auto Holder = [&M, T, Command]() -> TToolbarRow* {
                for (int R = 0; R < M.RowCount(T); ++R)
                    if (M.Row(T, R)->Find(Command)) return M.Row(T, R);
                return nullptr;
            };
            RunCommand(std::string(Names[T]) + " toolbar button " + std::to_string(Command),
                       Command,
                       [&] {
                           TToolbarRow* Row = Holder();
                           ASSERT_NE(Row, nullptr);
                           const TRect R = Row->ItemRect(Command);
                           const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
                           test::SendMouse(Row, platform::mbLeft, X, Y, {},
                                           test::TMouseKind::Down);
                           test::SendMouse(Row, platform::mbLeft, X, Y, {},
                                           test::TMouseKind::Up);
                       },
                       [&] {
                           TToolbarRow* Row = Holder();
                           return Row && Row->Visible() && Row->Find(Command)->Enabled;
                       });
        }
    }
}

// The items of the document window's context menu over the selection, each chosen as the
// user does: a right-click, then the item.
TEST_F(CommandRun, DocumentContextMenu) {
    Start();
    std::vector<std::pair<std::string, int32_t>> Commands;
    auto RightClick = [&] {
        const TPoint At = PointAt(0, 2);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    };
    Step("right-click the selection", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Popup = dynamic_cast<platform::TPopupMenu*>(D);
            ASSERT_NE(Popup, nullptr) << "the context menu was expected";
            Popup->CloseMenu();
            CollectCommands(Popup->Items(), "context menu > ", Commands);
        }});
        RightClick();
    });
    ASSERT_GT(Commands.size(), 3u);
    for (const auto& C : Commands) {
        const int32_t Tag = C.second;
        bool Enabled = true;
        RunCommand(C.first, Tag,
                   [&] {
                       // The menu comes first: its item is chosen; what the command opens
                       // is closed with Escape.
                       AnswerDialogs({[&](platform::TComponent* D) {
                           auto* Popup = dynamic_cast<platform::TPopupMenu*>(D);
                           ASSERT_NE(Popup, nullptr) << "the context menu was expected";
                           Popup->CloseMenu();
                           platform::TMenuItem* Item = Popup->FindItemByTag(Tag);
                           EXPECT_NE(Item, nullptr) << C.first;
                           if (Item) Item->Click();
                       }});
                       RightClick();
                   },
                   [&] {
                       // The state the menu item shows, computed as the menu does.
                       Enabled = GetCommandManager().IsCommandEnabled(Tag);
                       return Enabled;
                   },
                   // Without the selection the menu is another one.
                   false);
    }
}

} // namespace
} // namespace mv::journey
