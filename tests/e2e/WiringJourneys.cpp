// Journeys through what the program hears of outside its own commands and what its lower
// layers tell the main window: the start's tip of the day, the session manager's question at
// a log-out, a desktop theme change, a save's progress, the Go To window and the Lists tab
// following the document, the document window's icon after Save As.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "docwindow/Clipboard.h"
#include "docwindow/ContextMenu.h"
#include "docwindow/DocForm.h"
#include "docwindow/FindReplaceForm.h"
#include "files/Hooks.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Styles.h"
#include "foundation/SysFuncs.h"
#include "foundation/ui/MessageDlgForm.h"
#include "layout/DocLayout.h"
#include "panels/ControlBoardForm.h"
#include "panels/FormatPalette.h"
#include "panels/GoToForm.h"
#include "panels/HelpForms.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/base/Clock.h"
#include "platform/system/Keyboard.h"
#include "platform/system/Shell.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MdiClient.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Autocorrect.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellcheckManager.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/Emergency.h"
#include "shell/FileAssoc.h"
#include "shell/HotKeys.h"
#include "shell/Instance.h"
#include "shell/KeyCode.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/MainTimers.h"
#include "shell/StatusBar.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/UiInput.h"

namespace mv::journey {

// Plays the part of the world around the program (session manager, desktop theme and fonts,
// another start, the locale, a removable drive) and checks that the news reaches the right
// windows. A journey prepares a document, causes the event through the application object, the
// main window's services or a replaced hook, and reads the outcome from windows, toolbar buttons
// or options. Options, hooks and hot keys are shared by the whole process, so local guard objects
// put changed values back in their destructors, which also run when an ASSERT leaves the test
// early.
extern bool StartTipShown;

namespace {

class Wiring : public TJourney {
protected:
    // Returns copies of the rows, so that a whole list can be compared in one check and a failure
    // prints both lists.
    std::vector<std::string> Rows(platform::TListBox* Lists) {
        std::vector<std::string> R;
        for (int i = 0; i < Lists->Count(); ++i)
            R.push_back(Lists->Items().Strings(i));
        return R;
    }
    // Looks through the rows of all toolbars, overflow rows included, and reports the first Bold
    // button found: 0 is pressed, 1 is up, and -1 means that no toolbar has the button.
    static int BoldState() {
        TToolbarManager& M = GetToolbarManager();
        for (int T = 0; T < ToolbarCount; ++T)
            for (int R = 0; R < M.RowCount(T); ++R)
                if (TToolbarRow::TButton* B = M.Row(T, R)->Find(cmBold)) return B->State;
        return -1;
    }
    // The Bold button's state under the menu a right-click at a character opens: when the
    // menu first appears (before its own loop has run anything, so what the toolbar shows
    // was refreshed by the right-click itself, not by an idle pass) and when it waits for
    // the user. The menu is closed.
    struct TUnderTheMenu {
        // Both start at -1, a value that neither a pressed nor a raised button has, so a menu that
        // never appears fails the checks for 0 instead of passing them.
        int AtFirstSight = -1, Shown = -1;
        bool Spelling = false;
    };
    // Takes two readings of the Bold button in one right-click. An event filter on the application
    // takes the first when a menu gets its Show event; the dialog answer takes the second once the
    // menu waits for the user, and then closes the menu so that the step can end. The clicked
    // place is a paragraph and character index, both counted from 0.
    TUnderTheMenu RightClickAt(const std::string& StepName, int32_t Par, int32_t Char) {
        TUnderTheMenu Under;
        struct TMenuWatch : QObject {
            std::function<void()> Seen;
            bool eventFilter(QObject* Object, QEvent* Event) override {
                if (Event->type() == QEvent::Show && qobject_cast<QMenu*>(Object) && Seen)
                    std::exchange(Seen, nullptr)();
                // Returning false passes the event on. With true the menu would not get its own
                // Show event.
                return false;
            }
        } Watch;
        Watch.Seen = [&] { Under.AtFirstSight = BoldState(); };
        // Installed on the application object because the menu does not exist yet; a filter there
        // sees the events of all objects in this thread.
        qApp->installEventFilter(&Watch);
        Step(StepName, [&] {
            AnswerDialogs({[&](platform::TComponent* Menu) {
                Under.Shown = BoldState();
                // Tells the two kinds of menu apart by identity: the waiting menu either is the
                // spelling menu object or it is not.
                Under.Spelling = Menu == SpellingMenu();
                if (auto* P = dynamic_cast<platform::TPopupMenu*>(Menu)) P->CloseMenu();
            }});
            const TPoint At = PointAt(Par, Char);
            test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {},
                            test::TMouseKind::Down);
            test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
        });
        // Watch and the reading it fills are locals of this method, so the filter goes before they
        // do.
        qApp->removeEventFilter(&Watch);
        return Under;
    }
};

TEST_F(Wiring, TheStartShowsTheTipOfTheDay) {
    // New settings have "AdviseAtStartUp" on and the program started without files.
    EXPECT_TRUE(StartTipShown);
}

TEST_F(Wiring, ALogOutAsksToSaveAndCanBeCancelled) {
    Step("new document with Ctrl+N and some text", [&] {
        Key('N', Ctrl);
        Type("Unsaved words");
    });
    ASSERT_TRUE(Doc().Modified);
    // The handler is called directly below, as a log-out would call it. Calling an empty one would
    // throw, so its presence is asserted first.
    ASSERT_TRUE(platform::Application->OnQueryEndSession) << "nothing hears the session manager";
    // Starts as true, the opposite of the expected answer, so the check for false proves that the
    // handler really refused.
    bool Allowed = true;
    Step("the session manager asks before a log-out: Cancel the question", [&] {
        AnswerDialogs({CancelDialog()});
        Allowed = platform::Application->OnQueryEndSession(true);
    });
    EXPECT_FALSE(Allowed) << "a cancelled question keeps the session";
    ASSERT_EQ(DocCount(), 1);
    EXPECT_TRUE(Doc().Modified);
    // The cancelled log-out must leave everything ready for another try. This time the text is
    // given up: Allowed has to turn from false to true and the document has to close.
    Step("asked again: don't save", [&] {
        AnswerDialogs({AnswerMessage('N')});
        Allowed = platform::Application->OnQueryEndSession(true);
    });
    EXPECT_TRUE(Allowed);
    EXPECT_EQ(DocCount(), 0);
    // Counts the dialogs of the whole journey: one for the cancelled question and one for the
    // refused save. A document asked about twice in one log-out would make it three.
    EXPECT_EQ(Dialogs.size(), 2u) << "each log-out question asked once";
}

TEST_F(Wiring, ADesktopThemeChangeReloadsTheColourScheme) {
    ASSERT_NE(ColorManager, nullptr);
    const std::string Kept = Options.Colors.Colors;
    TColorScheme Scheme;
    Scheme.LoadFromText(Kept);
    // Only one colour of the saved scheme is changed, and the scheme goes back into the options as
    // text. The colour manager is not told; it has to read the options again when the theme notice
    // comes.
    Scheme.Colors[0] = 0x123456;
    Options.Colors.Colors = Scheme.SaveToText();
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("the desktop changes its theme", [&] {
        platform::Application->NotifySystemColorsChange();
    });
    EXPECT_EQ(ColorManager->GetSchemePalette()[0].Color, TColor(0x123456));
    Options.Colors.Colors = Kept;
    // Putting the text back in the options is not enough, since the manager still holds the
    // changed palette. The second notice makes it load the old scheme.
    Step("and back", [&] { platform::Application->NotifySystemColorsChange(); });
}

// Fonts installed or removed while the program runs: the font manager lists the fonts anew
// and the open symbol window offers them.
TEST_F(Wiring, AChangeOfTheInstalledFontsRefillsTheSymbolWindow) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Insert Symbol from the menu", [&] { Menu(cmInsertSymbol); });
    TInsertSymbolForm* W = InsertSymbolWindow();
    ASSERT_NE(W, nullptr);
    // A reference to the box's own list, not a copy, so the refill that the font notice causes is
    // visible through it.
    platform::TStrings& Faces = W->FontCmbBx->Items();
    const int Count = Faces.Count();
    // At least two faces are needed, so that the box still has one after the last is deleted.
    ASSERT_GT(Count, 1);
    // Copied before the deletion, to check afterwards that the same face came back in the same
    // place and not merely some face.
    const std::string Last = Faces.Strings(Count - 1);
    // The box as it was before the last face was installed.
    Faces.Delete(Count - 1);
    // Nothing was really installed. The shortened box stands for an outdated list, and only a
    // refill on the notice can bring the count back to its old value.
    Step("the desktop's fonts change", [&] { platform::Application->NotifyFontChange(); });
    ASSERT_EQ(Faces.Count(), Count) << "the symbol window still lists the old fonts";
    EXPECT_EQ(Faces.Strings(Count - 1), Last);
    Step("close the symbol window", [&] { W->Close(); });
}

// A font installed while the program runs (copied into the user's font folder, as a desktop's
// font installer does) joins the font lists when the font timer next looks at the folders.
TEST_F(Wiring, AFontInstalledWhileTheProgramRunsJoinsTheSymbolWindowsFonts) {
    namespace fs = std::filesystem;
    const std::string Family = InstalledFontFamily;
    const fs::path Source = "/usr/share/fonts/opentype/urw-base35/" + Family + "-MediumItalic.otf";
    const char* Data = std::getenv("XDG_DATA_HOME");
    // The journey needs a real font file to copy and a user data folder named by the environment.
    // Where either is absent it is skipped, not failed.
    if (!Data || !fs::exists(Source)) GTEST_SKIP() << "no " << Source << " to install";
    const fs::path Folder = fs::path(Data) / "fonts", Installed = Folder / Source.filename();
    // A folder's time counts in whole seconds: a change is seen when it is later than the
    // second of the fonts' last look.
    auto NextSecond = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Insert Symbol from the menu", [&] { Menu(cmInsertSymbol); });
    TInsertSymbolForm* W = InsertSymbolWindow();
    ASSERT_NE(W, nullptr);
    // Reads the box afresh at each call, because the same question is asked before the
    // installation, after it and after the removal.
    auto Listed = [&] {
        platform::TStrings& Faces = W->FontCmbBx->Items();
        for (int i = 0; i < Faces.Count(); ++i)
            if (Faces.Strings(i) == Family) return true;
        return false;
    };
    // If the family were listed already, finding it after the copy would prove nothing.
    ASSERT_FALSE(Listed()) << Family << " is installed already";
    Step("a font file copied into the user's font folder, then the font timer's tick", [&] {
        // The pause of 1.1 seconds always crosses a second's boundary: if the fonts were last
        // looked at 10.05 seconds into the minute, the copy is made at 11.15 or later, so the
        // folder's time reads 11 and not 10.
        NextSecond();
        fs::copy_file(Source, Installed, fs::copy_options::overwrite_existing);
        // The timer's work is run directly, so the journey does not depend on when the timer would
        // next fire.
        Main().Timers().Tick(tmSortFonts);
    });
    EXPECT_TRUE(Listed()) << "the symbol window does not list the installed font";
    Step("the font removed again, then the font timer's tick", [&] {
        // The tick above was a new look at the folders, so the removal needs its own pause for the
        // folder's time to get past it.
        NextSecond();
        fs::remove(Installed);
        Main().Timers().Tick(tmSortFonts);
    });
    EXPECT_FALSE(Listed()) << "the symbol window still lists the removed font";
    Step("close the symbol window", [&] { W->Close(); });
}

TEST_F(Wiring, SavingALongDocumentShowsItsProgress) {
    std::string Body;
    for (int i = 0; i < 3000; ++i)
        Body += (i ? "|" : "") + std::string("Paragraph number ") + std::to_string(i) +
                " of a long document that takes more than one write to save.";
    Step("open a long document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("long.rtf", Body))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    std::vector<std::string> Texts;
    std::vector<int32_t> Positions;
    TMainStatusBar& Bar = *Main().StatusBar;
    // Starts as a copy of the hooks in force, so that only the write is replaced and the others go
    // on working.
    TFilesHooks Watch = FilesHooks();
    // Stands in for the write to the file and looks at the status bar each time it is called. This
    // is the only way for the test to see the bar during the save, since the step returns when the
    // save is over.
    Watch.OutputWrite = [&](int Fd, const void* Data, size_t Count) -> long {
        if (Bar.ProgressBarVisible()) {
            Texts.push_back(Bar.GetStatusText());
            Positions.push_back(Bar.ProgressPosition());
        }
        // The real write has to happen and its result has to go back unchanged: the caller learns
        // from it how many bytes were written or that the write failed.
        return ::write(Fd, Data, Count);
    };
    {
        // The hook refers to local variables of this test, so it is in force for this block only
        // and gone before the checks below.
        TFilesHooksScope Scope(Watch);
        Step("type a word and save with Ctrl+S", [&] {
            Type("x");
            // Any question that the save brings up is accepted with Return, so that it cannot stop
            // the step.
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Key('S', Ctrl);
        });
    }
    EXPECT_FALSE(Doc().Modified);
    // Two readings are the least that can show movement; with one, the first and the last position
    // below would be the same reading.
    ASSERT_GE(Texts.size(), 2u) << "no progress while the file was written";
    EXPECT_NE(Texts.front().find("Saving document"), std::string::npos) << Texts.front();
    EXPECT_LT(Positions.front(), Positions.back()) << "the bar moves as paragraphs are written";
    EXPECT_FALSE(Bar.ProgressBarVisible()) << "the bar goes when the save ends";
}

// The status bar names the file being saved as the program shows file names: without its
// folders unless the options ask for full paths.
TEST_F(Wiring, TheSaveProgressNamesTheFileWithoutItsFolders) {
    // The expected text has no folders, which holds only while this option is off.
    ASSERT_FALSE(Options.General.FullPaths);
    std::string Body;
    for (int i = 0; i < 3000; ++i)
        Body += (i ? "|" : "") + std::string("Paragraph ") + std::to_string(i) +
                " of a document long enough for the status bar to show its progress.";
    Step("open a long document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("named.rtf", Body))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    // Makes sure that the document itself knows a longer name than the bare one. Otherwise the
    // final check could not tell a shortened name from an unshortened one.
    ASSERT_NE(Doc().FileName, "named.rtf");
    std::string Shown;
    TMainStatusBar& Bar = *Main().StatusBar;
    TFilesHooks Watch = FilesHooks();
    Watch.OutputWrite = [&](int Fd, const void* Data, size_t Count) -> long {
        // Only the first text seen while the bar shows is kept; later writes find Shown filled and
        // change nothing.
        if (Shown.empty() && Bar.ProgressBarVisible()) Shown = Bar.GetStatusText();
        return ::write(Fd, Data, Count);
    };
    {
        TFilesHooksScope Scope(Watch);
        Step("type a word and save with Ctrl+S", [&] {
            Type("x");
            AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
            Key('S', Ctrl);
        });
    }
    EXPECT_EQ(Shown, "Saving document \"named.rtf\" ...");
}

// Shrinking a long document by a page lays it out again and again; the page count it shows
// meanwhile goes afterwards and the status bar's panels come back.
TEST_F(Wiring, ShrinkingALongDocumentGivesTheStatusBarBack) {
    std::string Body;
    for (int i = 0; i < 700; ++i)
        Body += (i ? "|" : "") + std::string("Line ") + std::to_string(i) +
                " of a document that runs over many pages.";
    Step("open a long document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("shrink.rtf", Body))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    // A new window may come up in draft view, depending on the options, so the page layout is
    // chosen only where it is needed.
    if (Doc().ViewMode == vmDraft) Step("Print Layout", [&] { Menu(cmPrintLayoutView); });
    TMainStatusBar& Bar = *Main().StatusBar;
    // The starting mode is asserted so that the same check after the command means that the panels
    // came back, not that they were in an unknown state all along.
    ASSERT_EQ(Bar.StatusMode(), smPanels);
    Step("Shrink One Page", [&] {
        // Shrinking may end with a message, and whatever shows up is accepted with Return. The
        // journey is about the status bar that is left behind.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Main().ExecuteCommand(cmShrinkPageCount);
    });
    EXPECT_EQ(Bar.StatusMode(), smPanels) << Bar.GetStatusText();
}

TEST_F(Wiring, TheGoToWindowCountsFromTheCaretAsItMoves) {
    Step("open a document of four paragraphs", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("four.rtf", "One|Two|Three|Four"))});
        Key('O', Ctrl);
    });
    Step("Go To from the Edit menu, by paragraph", [&] {
        Menu(cmGoTo);
        ASSERT_NE(GoToWindow(), nullptr);
        GoToWindow()->SelectTarget(gtParagraph);
        // The window is kept for the run: a number typed on an earlier visit is cleared.
        GoToWindow()->NumUpDnEdt->SetText("");
    });
    TGoToForm& W = *GoToWindow();
    ASSERT_TRUE(W.Visible());
    // The caret is in paragraph 0, so there is nothing to go back to, while three paragraphs still
    // lie ahead.
    EXPECT_FALSE(W.PrevBtn->Enabled()) << "the caret is in the first paragraph";
    EXPECT_TRUE(W.GoToBtn->Enabled());
    // Paragraph index 3 is the fourth and last, "Four". The window stays open meanwhile, so its
    // buttons must change through the caret's movement alone.
    Step("click into the last paragraph", [&] { Click(PointAt(3, 2)); });
    ASSERT_EQ(Doc().Caret.Par, 3);
    EXPECT_TRUE(W.PrevBtn->Enabled()) << "Previous counts from where the caret is now";
    EXPECT_FALSE(W.GoToBtn->Enabled()) << "no paragraph after the last";
    // Counts back from the clicked paragraph: index 3 becomes 2. Had the window kept the place
    // where it was opened, index 0, it could not have arrived there.
    Step("Previous", [&] { W.PrevBtn->Click(); });
    EXPECT_EQ(Doc().Caret.Par, 2);
    std::string Said;
    Step("type 9 and Go: beyond the last paragraph", [&] {
        TypeTo(W.NumUpDnEdt, "9");
        // The answer first reads the message and then hands the same dialog to the ordinary Return
        // answer, which closes it. The text has to be taken here, while the box exists.
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Box = dynamic_cast<TMessageDlgWindow*>(D);
            ASSERT_NE(Box, nullptr) << "a message was expected";
            Said = Box->Logic().Text;
            AnswerMessage(platform::VK_RETURN)(D);
        }});
        W.GoToBtn->Click();
    });
    // The document has four paragraphs, so 9 is out of range. The message counts from 1, unlike
    // the caret's index, which starts at 0.
    EXPECT_EQ(Said, "The number must be between 1 and 4.");
    EXPECT_EQ(Doc().Caret.Par, 2) << "the caret stays";
    // The refused number stays in the box, where the user can correct it.
    EXPECT_EQ(W.NumUpDnEdt->Text(), "9");
    Step("close it", [&] { W.CloseBtn->Click(); });
}

// A double-click on the status bar's line panel opens the Go To window on lines.
TEST_F(Wiring, DoubleClickingTheLinePanelOpensGoToOnLines) {
    Step("open a document of three paragraphs", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("lines.rtf", "One|Two|Three"))});
        Key('O', Ctrl);
    });
    // An earlier journey may have created the window. Its target is then set to paragraphs, so
    // that finding lines below is the work of the double-click and not a leftover.
    if (TGoToForm* W = GoToWindow()) W->SelectTarget(gtParagraph);
    TMainStatusBar* Bar = Main().StatusBar;
    ASSERT_NE(Bar, nullptr);
    const int32_t Index = Bar->FindStatusPanel(spkLineColumn);
    // A negative index would mean that the panel is not on the bar, and its rectangle could not be
    // asked for.
    ASSERT_GE(Index, 0);
    const TRect R = Bar->GetStatusPanelRect(Index);
    // A double-click reaches a control as four events: press, release, a double event in place of
    // the second press, and the last release.
    Step("double-click the line panel", [&] {
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Double);
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    });
    TGoToForm* W = GoToWindow();
    ASSERT_NE(W, nullptr) << "the double-click opened nothing";
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->Target(), gtLine);
    Step("close it", [&] { ClickOn(W->CloseBtn); });
}

// While the user pauses, the overused-words data is unpacked ahead of its first use.
TEST_F(Wiring, APauseUnpacksTheOverusedWordsData) {
    // The data stays in use once it has been unpacked, so after such a journey this one could no
    // longer show what caused it.
    if (OverusedWordsDataInUse()) GTEST_SKIP() << "an earlier journey unpacked the data";
    struct TPutBack {
        bool Kept = Options.Edit.ViduzIrir;
        ~TPutBack() { Options.Edit.ViduzIrir = Kept; }
    } PutBack;
    Options.Edit.ViduzIrir = true;
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // The pause is not waited out. The last activity is dated back by 6000 milliseconds, and the
    // program's own idle work during the step then finds a user who seems to have been away for
    // six seconds.
    Step("the user pauses for six seconds",
         [&] { LastActivityTickAt(platform::GetTickCount() - 6000); });
    EXPECT_TRUE(OverusedWordsDataInUse());
}

// The footer the user goes to edit comes into view whole, with some room around it.
TEST_F(Wiring, TheEditedFooterIsScrolledIntoViewWhole) {
    const std::string File = PathOf("footer.rtf");
    {
        // The RTF is written by hand because it needs a footer group, which the plain paragraph
        // text given to WriteRtf does not describe. The enclosing block closes the stream, so the
        // file is complete before it is opened.
        std::ofstream Out(File, std::ios::binary);
        Out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\footer\\pard\\f0 ";
        for (int I = 1; I <= 6; ++I) Out << "Footer line " << I << "\\par ";
        Out << "}\\f0 ";
        for (int I = 1; I <= 10; ++I) Out << "Body line " << I << "\\par ";
        Out << "}";
    }
    Step("open a document with a footer of six lines", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    if (Doc().ViewMode == vmDraft) Step("Print Layout", [&] { Menu(cmPrintLayoutView); });
    Step("header and footer from the View menu", [&] { Menu(cmHeaderFooter); });
    Step("switch to the footer", [&] { Menu(cmSwitchBetweenHeaderAndFooter); });
    TDocLayout& L = DocLayout(Doc());
    TRect Area;
    // The call fills Area and returns false when no header or footer is being edited; without the
    // ASSERT the checks below would use an unset rectangle.
    ASSERT_TRUE(L.EditedHeaderFooterRect(Area)) << "no footer is edited";
    const TRect V = L.VisibleRect();
    // Both edges need 15 units of room: with a view from 100 to 700, a footer from 560 to 680
    // passes (545 and 695), while one that ends at 690 fails, because 705 is past the view.
    EXPECT_GE(Area.Top - 15, V.Top);
    EXPECT_LE(Area.Bottom + 15, V.Bottom) << "the footer's last lines are out of view";
    Step("back to the text", [&] { Menu(cmHeaderFooter); });
}

// A right-click that moves the caret into bold text opens its menu with the toolbar already
// showing the format where the caret now stands.
TEST_F(Wiring, AContextMenuOpensOverAFreshToolbar) {
    // Without spellcheck as you type: the menu of the text, not the spelling menu.
    struct TPutBack {
        uint16_t Flags2 = Options.Spellcheck.Flags2;
        ~TPutBack() { Options.Spellcheck.Flags2 = Flags2; }
    } PutBack;
    // Clears the one bit that turns on spellcheck as you type and keeps the rest. The inverted
    // mask is wider than the 16-bit field, hence the cast.
    Options.Spellcheck.Flags2 &= uint16_t(~0x80u);
    Step("new document with Ctrl+N, plain and bold words", [&] {
        Key('N', Ctrl);
        Type("plain ");
        // The first Ctrl+B turns bold on for the next word and the second turns it off, so the
        // paragraph holds "plain " at characters 0 to 5 and bold text at 6 to 9.
        Key('B', Ctrl);
        Type("bold");
        Key('B', Ctrl);
    });
    Step("to the start with Home", [&] { Key(platform::VK_HOME); });
    // Home put the caret into plain text, so the button is up before the click. A pressed button
    // later can then only come from the caret's move to the clicked word.
    ASSERT_EQ(BoldState(), 1) << "the Bold button is not shown up";
    // Character 8 is the "l" of "bold", well inside the bold run of 6 to 9.
    const TUnderTheMenu Under = RightClickAt("right-click the bold word", 0, 8);
    EXPECT_FALSE(Under.Spelling);
    EXPECT_EQ(Under.AtFirstSight, 0) << "the menu appeared over the old caret's format";
    EXPECT_EQ(Under.Shown, 0) << "the Bold button showed the old caret's format under the menu";
}

// The same for the spelling menu of a misspelt word, with spellcheck as you type.
TEST_F(Wiring, ASpellingMenuOpensOverAFreshToolbar) {
    proofing_test::TSpellcheckPutBack PutBack;
    Options.Spellcheck.Flags2 |= 0x80 | 0x100; // as you type, with its marks
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // The test dictionary knows only "plain", for the language of the new document, which is why
    // the document is opened first. "bolx" is therefore a misspelling and "plain" is not.
    proofing_test::UseSpellchecker(PathOf("home"), uint32_t(Doc().GetCurrentLanguage()), {"plain"},
                                   "journey");
    Step("a plain word and a bold misspelling", [&] {
        Type("plain ");
        Key('B', Ctrl);
        Type("bolx");
        Key('B', Ctrl);
        // The blank ends the misspelt word and is typed after bold is off, so the word is complete
        // and the bold run stops with it.
        Type(" ");
    });
    Step("to the start with Home", [&] { Key(platform::VK_HOME); });
    ASSERT_EQ(BoldState(), 1) << "the Bold button is not shown up";
    const TUnderTheMenu Under = RightClickAt("right-click the bold misspelling", 0, 8);
    // Asserted before the button is judged: readings taken under the ordinary text menu would say
    // nothing about the spelling menu.
    ASSERT_TRUE(Under.Spelling) << "the spelling menu did not open";
    EXPECT_EQ(Under.AtFirstSight, 0) << "the spelling menu appeared over the old caret's format";
    EXPECT_EQ(Under.Shown, 0) << "the Bold button showed the old caret's format under the menu";
}

// One interface refresh that hides the control board and the document bar places the
// document area once, not once for each.
TEST_F(Wiring, ARefreshPlacesTheDocumentAreaOnce) {
    struct TPutBack {
        bool Board = Options.View.ControlBoard, Bar = Options.View.DocBar;
        ~TPutBack() {
            Options.View.ControlBoard = Board;
            Options.View.DocBar = Bar;
        }
    } PutBack;
    Step("new document with Ctrl+N, the control board and the document bar shown", [&] {
        Key('N', Ctrl);
        Options.View.ControlBoard = true;
        Options.View.DocBar = true;
        // Changing the options alone moves nothing; this refresh reads them and shows or hides the
        // regions.
        Main().UpdateUI();
    });
    ASSERT_TRUE(Main().DocBar->Visible()) << "the refresh did not show the document bar";
    platform::TWinControl* Area = Main().MdiClient;
    int Placed = 0;
    const platform::TNotifyEvent Kept = Area->OnResize;
    Area->OnResize = [&](platform::TObject* Sender) {
        // Counts the placements and still calls the handler that was there, so the document area
        // behaves as it does without the test.
        ++Placed;
        if (Kept) Kept(Sender);
    };
    Step("both hidden in one refresh", [&] {
        Options.View.ControlBoard = false;
        Options.View.DocBar = false;
        Main().UpdateUI();
    });
    // The counting handler refers to locals of this test, so it is taken off before they go, and
    // before the last step places the area again.
    Area->OnResize = Kept;
    // Two regions vanish but the area may be resized only once. Placing it after each region would
    // give 2 and make the document lay itself out for a size that is gone at once.
    EXPECT_EQ(Placed, 1) << "the document area was placed once for every region";
    EXPECT_FALSE(Main().DocBar->Visible()) << "the refresh left the document bar shown";
    Step("both shown again", [&] {
        // The guard restores only the options at the end. The windows follow at a refresh, so the
        // old values are set here and applied.
        Options.View.ControlBoard = PutBack.Board;
        Options.View.DocBar = PutBack.Bar;
        Main().UpdateUI();
    });
}

TEST_F(Wiring, TheListsTabFollowsTheDocumentsLists) {
    Step("open a document of three paragraphs", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("three.rtf", "One|Two|Three"))});
        Key('O', Ctrl);
    });
    // The menu command toggles the board, so it is used only when the board is hidden; otherwise
    // it would close the board that the journey needs.
    if (!Options.View.ControlBoard)
        Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    Step("the Lists tab", [&] { ClickOn(Board->TabButton(cbtLists)); });
    platform::TListBox* Lists = ListBoxIn(Board->Panel(cbtLists));
    ASSERT_NE(Lists, nullptr);
    // A document without lists shows a single explanatory row, so the box is not empty even then.
    EXPECT_EQ(Rows(Lists), std::vector<std::string>{"<No list in document>"});
    Step("the Numbering button", [&] { Main().ExecuteCommand(cmNumbering); });
    ASSERT_TRUE(Doc().Par(0).ParFormat.HasList());
    EXPECT_EQ(Rows(Lists), std::vector<std::string>{"List 1"});
    // The first Enter makes a new, empty list item and the second ends the list there. The first
    // paragraph keeps its number, so the tab must still name the list.
    Step("type and Enter twice: the list ends", [&] {
        Key(platform::VK_END);
        Key(platform::VK_RETURN);
        Key(platform::VK_RETURN);
    });
    EXPECT_EQ(Rows(Lists), std::vector<std::string>{"List 1"});
    Step("undo everything", [&] {
        // Undoes until nothing is left, so the document returns to its state at loading, before
        // the numbering, however many steps the edits were recorded in.
        while (Doc().CanUndo())
            Key('Z', Ctrl);
    });
    EXPECT_EQ(Rows(Lists), std::vector<std::string>{"<No list in document>"});
    // Redo starts with the oldest undone edit, which is the numbering, so a single one is enough
    // to bring the list back.
    Step("redo", [&] { Key('Y', Ctrl); });
    EXPECT_EQ(Rows(Lists), std::vector<std::string>{"List 1"});
}

TEST_F(Wiring, SaveAsGivesTheWindowTheIconOfItsNewType) {
    Step("open a text file", [&] {
        const std::string Text = PathOf("opened.txt");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the dialog names the file.
        std::ofstream(Text, std::ios::binary) << "Plain words\n";
        AnswerDialogs({AnswerFileDialog(Text)});
        Key('O', Ctrl);
    });
    EXPECT_EQ(Form().IconType(), ".txt") << "the window shows its file's type when it opens";
    Step("open an RTF document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("icon.rtf", "Words"))});
        Key('O', Ctrl);
    });
    EXPECT_EQ(Form().IconType(), ".rtf") << "the window shows its file's type when it opens";
    Step("Save As a text file", [&] {
        AnswerDialogs({AnswerFileDialog(PathOf("icon.txt"))});
        // The file dialog has its own answer. Questions that may follow, such as one about losing
        // formats in a text file, are accepted with Return.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Menu(cmSaveDocumentAs);
    });
    EXPECT_EQ(Doc().FileName, PathOf("icon.txt"));
    EXPECT_EQ(Form().IconType(), ".txt");
}

TEST_F(Wiring, TheMainWindowAnswersForItsStateAndItsStatusLine) {
    const TMainServices& S = MainServices();
    Main().SetWindowState(platform::wsMaximized);
    // The services and the window are checked in both directions: a state set on the window is
    // read through the services, then one set through the services is read on the window.
    EXPECT_EQ(S.Modes->MainWindowState(), MainWindowMaximized);
    S.Modes->SetMainWindowState(MainWindowNormal);
    EXPECT_EQ(Main().WindowState(), platform::wsNormal);
    Main().SetBounds(0, 0, 1280, 960);
    EXPECT_EQ(S.Program->ApplicationActive(), platform::Application->Active());
    // An operation that failed left its saved status texts behind.
    S.Status->SaveStatusBarState();
    // Two saves without a matching restore leave a nesting of 2. The reset has to bring it to 0 in
    // one call and not just take off one level.
    S.Status->SaveStatusBarState();
    S.Status->ResetStatusNesting();
    EXPECT_EQ(Main().StatusBar->StatusNesting(), 0);
}

TEST_F(Wiring, DocumentWindowsKeepStillWhileAnUnexpectedErrorIsHandled) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type while the error handler deals with a damaged document", [&] {
        // The flag is raised only around the typing. If it stayed up, the windows would go on
        // ignoring keys in this and later journeys.
        SetEmergencyInProgress(true);
        Type("lost");
        SetEmergencyInProgress(false);
    });
    EXPECT_EQ(Text(Doc()), "");
    Step("type again", [&] { Type("kept"); });
    // The result is "kept" and not "lostkept": keys typed during the handling are dropped, not
    // stored and delivered later.
    EXPECT_EQ(Text(Doc()), "kept");
}

TEST_F(Wiring, AWordOfTheAbbreviationListEndsNoSentence) {
    Step("open a document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("abbr.rtf", "We met Qrstv. Johnson there."))});
        Key('O', Ctrl);
    });
    // Paragraph 0, character 14: "We met " takes 0 to 6, "Qrstv." 7 to 12 and the blank 13.
    const TDocPos Next{0, 14}; // "Johnson"
    const uint32_t Lang = uint32_t(Doc().GetLanguageAt(0, 15));
    // A reference to the list in use for this language, so the entry added below takes effect at
    // once. The copy after it is needed to undo that.
    std::vector<std::string>& List = GetAutocorrectManager().GetLangOptions(Lang).CapSentEx;
    const std::vector<std::string> Kept = List;
    // Checked before the entry exists: the full stop normally ends a sentence, so the later change
    // of answer is due to the list.
    EXPECT_TRUE(Doc().IsSentenceStart(Next));
    List.push_back("qrstv.");
    // The new entry was added at the end, so the list is put back into ascending order before it
    // is consulted. The entry is in lower case, while the text has "Qrstv.".
    std::sort(List.begin(), List.end());
    EXPECT_FALSE(Doc().IsSentenceStart(Next)) << "the list is compared without regard to case";
    List = Kept;
}

// The mouse tools the options keep for print preview and for editing, put back at the end of
// a journey that changes them.
struct TKeepToolModes {
    // The values are read when the guard is created, so it has to be declared before the test
    // changes the options.
    uint8_t Preview = Options.Preview.Flags.MouseMode, View = Options.View.Flags.MouseMode;
    ~TKeepToolModes() {
        Options.Preview.Flags.MouseMode = Preview;
        Options.View.Flags.MouseMode = View;
    }
};

// The mouse tool is remembered per view kind: print preview brings back its own (the
// magnifying glass by default), editing its own.
TEST_F(Wiring, PrintPreviewBringsBackTheMouseToolChosenForIt) {
    const TKeepToolModes PutBack;
    Options.Preview.Flags.MouseMode = 3;
    Options.View.Flags.MouseMode = 0;
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    EXPECT_EQ(Main().CurrentToolMode, 0);
    Step("print preview", [&] { Menu(cmPrintPreview); });
    EXPECT_EQ(Main().CurrentToolMode, 3) << "the magnifying glass remembered for print preview";
    // The tool commands follow the one for no tool, so adding 1 gives the command of tool mode 1.
    Step("the Easy Hand in print preview", [&] { Menu(cmToolNone + 1); });
    EXPECT_EQ(Main().CurrentToolMode, 1);
    Step("print preview closed", [&] { Menu(cmPrintPreview); });
    // The choice made in the preview must not leak: editing started with 0 and finds 0 again,
    // though the current tool was 1 a moment ago.
    EXPECT_EQ(Main().CurrentToolMode, 0) << "editing keeps its own tool (none)";
    Step("print preview again", [&] { Menu(cmPrintPreview); });
    // The preview now returns to 1 and not to the 3 set at the start, so the choice was stored
    // when the tool was picked.
    EXPECT_EQ(Main().CurrentToolMode, 1) << "the hand chosen in print preview";
    Step("print preview closed", [&] { Menu(cmPrintPreview); });
}

// Going from a document in print preview to one being edited, and back, brings back the
// tool each view kind keeps.
TEST_F(Wiring, SwitchingDocumentsBringsBackTheToolOfEachViewKind) {
    const TKeepToolModes PutBack;
    Options.Preview.Flags.MouseMode = 3;
    Options.View.Flags.MouseMode = 0;
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // The address identifies the document later, when the active one changes with the window.
    TDoc* Edited = &Doc();
    Step("new document with Ctrl+N, shown in print preview", [&] {
        Key('N', Ctrl);
        Menu(cmPrintPreview);
    });
    TDoc* Previewed = &Doc();
    ASSERT_NE(Edited, Previewed);
    EXPECT_EQ(Main().CurrentToolMode, 3);
    Step("back to the first document from the Window menu", [&] { Menu(cmActivateDocument1); });
    ASSERT_EQ(&Doc(), Edited);
    // The preview was never closed here; only the active document changed. The tool has to follow
    // the view kind of the document that becomes active.
    EXPECT_EQ(Main().CurrentToolMode, 0) << "the print preview's tool stayed in editing";
    Step("to the document in print preview from the Window menu",
         [&] { Menu(cmActivateDocument2); });
    ASSERT_EQ(&Doc(), Previewed);
    EXPECT_EQ(Main().CurrentToolMode, 3) << "print preview did not take back its own tool";
    Step("print preview closed", [&] { Menu(cmPrintPreview); });
}

// A mouse tool chosen from the menu shows its pointer over the document at once, without
// the mouse being moved.
TEST_F(Wiring, TheChosenMouseToolShowsItsPointerWhereThePointerRests) {
    struct TPutBack {
        uint8_t View = Options.View.Flags.MouseMode;
        ~TPutBack() { Options.View.Flags.MouseMode = View; }
    } PutBack;
    Options.View.Flags.MouseMode = 0;
    Step("new document with Ctrl+N and a word", [&] {
        Key('N', Ctrl);
        Type("words");
    });
    platform::TCustomControl* View = Form().View();
    const TPoint Middle{View->Width() / 2, View->Height() / 2};
    // Some desktops do not tell a program where its windows lie on the screen. The middle of the
    // view then leads to another control or none, and the test cannot be carried out.
    if (platform::ControlAtScreenPoint(View->ClientToScreen(Middle)) != View)
        GTEST_SKIP() << "the desktop names no window under the pointer";
    Step("the pointer comes to rest over the document", [&] {
        // The real pointer is placed and the view is also sent a move, so the window and the
        // system agree on where the pointer rests.
        platform::SetCursorPos(View->ClientToScreen(Middle));
        test::SendMouse(View, platform::mbLeft, Middle.X, Middle.Y, {}, test::TMouseKind::Move);
    });
    // The hand must not be showing yet, or its appearance after the command would prove nothing.
    ASSERT_NE(Form().Cursor(), platform::TCursor(crHand));
    Step("the Easy Hand from the menu", [&] { Menu(cmToolNone + 1); });
    // Lets pending events and short timers run for 80 milliseconds. No mouse event is sent, so the
    // new shape has to come from the program itself.
    Step("a moment later", [&] { test::ProcessEvents(80); });
    EXPECT_EQ(Form().Cursor(), platform::TCursor(crHand)) << "the pointer keeps its old shape";
    Step("no mouse tool", [&] { Menu(cmToolNone); });
}

// While print preview re-arranges the document window (rulers and scroll bars go, the zoom
// changes), the document paints nothing: it is painted once it has been arranged.
TEST_F(Wiring, PrintPreviewArrangesTheWindowBeforeItPaints) {
    Step("new document with Ctrl+N and a word", [&] {
        Key('N', Ctrl);
        Type("words");
    });
    // The document window and the area around it are placed anew (the preview's toolbar
    // takes the place of the others).
    platform::TWinControl* Watched[] = {Form().View(), Main().MdiClient};
    int Resized = 0, WhileArranging = 0;
    platform::TNotifyEvent Kept[2];
    for (int I = 0; I < 2; ++I) {
        Kept[I] = Watched[I]->OnResize;
        Watched[I]->OnResize = [&, I](platform::TObject* Sender) {
            ++Resized;
            // Looks at the flag at the very moment of a resize. After the step it is down again,
            // so a later look could not show whether it had been up.
            if (GetDocDispatcher().HasFlag(ddfArrangingWindows)) ++WhileArranging;
            if (Kept[I]) Kept[I](Sender);
        };
    }
    Step("print preview", [&] { Menu(cmPrintPreview); });
    // The replaced handlers use this test's locals, so the old ones return right after the watched
    // step and closing the preview is not counted.
    for (int I = 0; I < 2; ++I) Watched[I]->OnResize = Kept[I];
    // The flag must not outlast the arranging, since documents do not paint while it is set.
    EXPECT_FALSE(GetDocDispatcher().HasFlag(ddfArrangingWindows));
    // Without a single resize the next check would fail for another reason, so the two cases are
    // reported apart.
    ASSERT_GT(Resized, 0) << "the window was not arranged anew";
    EXPECT_GT(WhileArranging, 0) << "the window was arranged while its document could paint";
    Step("print preview closed", [&] { Menu(cmPrintPreview); });
}

// The Replace window's symbol buttons and format toolbars show the toolbar images of their
// commands.
TEST_F(Wiring, TheReplaceWindowsButtonsShowTheirCommandsImages) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Replace with Ctrl+H", [&] { Key('H', Ctrl); });
    TFindReplaceForm& W = CreateFindReplaceForm();
    ASSERT_TRUE(W.Visible());
    // The window may come up extended already. The button toggles, so clicking it then would hide
    // the very controls under test.
    if (!W.MoreMode) Step("More", [&] { ClickOn(W.MoreLessSpdBtn); });
    ASSERT_TRUE(W.MoreMode);
    EXPECT_FALSE(W.AddSymbToFindSpdBtn->Glyph().Empty()) << "the symbol button has no image";
    EXPECT_FALSE(W.AddSymbToRplcSpdBtn->Glyph().Empty()) << "the symbol button has no image";
    Step("Replace with formats", [&] { ClickOn(W.RplcFmtChkBx); });
    // The first index 1 picks the Replace side's row of format buttons, which the check box above
    // has just turned on.
    for (int I = 0; I < 4; ++I) {
        ASSERT_NE(W.FormatButtons[1][I], nullptr);
        EXPECT_FALSE(W.FormatButtons[1][I]->Glyph().Empty()) << "format button " << I;
    }
    Step("Replace without formats", [&] { ClickOn(W.RplcFmtChkBx); });
    Step("close the window", [&] { ClickOn(W.CloseBtn); });
}

// The document's style 1 takes the hot key Ctrl+Alt+Shift+J; its own key comes back when the
// guard goes.
class TStyleHotKey {
public:
    static constexpr int32_t Style = 1;
    // Kept takes the style's own key before the body overwrites it. Inside the constructor the
    // name Styles means the parameter, which refers to the same list as the member.
    explicit TStyleHotKey(TStyleList& Styles) : Styles(Styles), Kept(Styles[Style].HotKeyCode) {
        Styles[Style].HotKeyCode = MakeKeyCode(kcCtrl | kcAlt | kcShift, 'J');
    }
    ~TStyleHotKey() { Styles[Style].HotKeyCode = Kept; }
    // A copy would restore the key a second time, and possibly after the list is gone, so copying
    // is ruled out.
    TStyleHotKey(const TStyleHotKey&) = delete;
    TStyleHotKey& operator=(const TStyleHotKey&) = delete;

private:
    // Only a reference is held, so the document that owns the list has to stay open until the
    // guard has gone.
    TStyleList& Styles;
    uint32_t Kept;
};

// A style's hot key waits, as typing does, while the error handler deals with a damaged
// document.
TEST_F(Wiring, AStylesHotKeyWaitsWhileAnUnexpectedErrorIsHandled) {
    Step("new document with Ctrl+N and a word", [&] {
        Key('N', Ctrl);
        Type("words");
    });
    // Style 1 is addressed by index, so the list needs at least two entries.
    ASSERT_GE(Doc().Styles->Count(), 2);
    const TStyleHotKey HotKey(*Doc().Styles);
    const int32_t Style = TStyleHotKey::Style;
    ASSERT_NE(Doc().Par(0).ParFormat.Style, Style);
    const platform::TShiftState Keys{platform::ssCtrl, platform::ssAlt, platform::ssShift};
    Step("the style's hot key while the error handler deals with a damaged document", [&] {
        SetEmergencyInProgress(true);
        Key('J', Keys);
        // The flag goes down before the check, so the key had its chance: had it been stored
        // instead of dropped, it could still have changed the style.
        SetEmergencyInProgress(false);
    });
    EXPECT_NE(Doc().Par(0).ParFormat.Style, Style) << "the style was applied meanwhile";
    // The same key must work now. This shows that the earlier silence came from the error handling
    // and not from a hot key that was never set.
    Step("the style's hot key again", [&] { Key('J', Keys); });
    EXPECT_EQ(Doc().Par(0).ParFormat.Style, Style);
}

// The same wait for a hot key typed in a page of the control board: the key reaches the
// hot keys without passing through the document's window.
TEST_F(Wiring, AStylesHotKeyTypedInTheControlBoardWaitsWhileAnUnexpectedErrorIsHandled) {
    Step("new document with Ctrl+N and a word", [&] {
        Key('N', Ctrl);
        Type("words");
    });
    ASSERT_GE(Doc().Styles->Count(), 2);
    struct TPutBack {
        bool Board = Options.View.ControlBoard;
        ~TPutBack() { Options.View.ControlBoard = Board; }
    } PutBack;
    const TStyleHotKey HotKey(*Doc().Styles);
    const int32_t Style = TStyleHotKey::Style;
    ASSERT_NE(Doc().Par(0).ParFormat.Style, Style);
    if (!Options.View.ControlBoard)
        Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    Step("the Sections tab", [&] { ClickOn(Board->TabButton(cbtSections)); });
    platform::TWinControl* Page = Board->Panel(cbtSections);
    ASSERT_NE(Page, nullptr);
    // The key goes to the first visible and enabled child window of the page, as if the user had
    // been working there. A page without such a child receives the key itself.
    platform::TWinControl* Target = Page;
    for (int i = 0; i < Page->ControlCount(); ++i)
        if (auto* C = dynamic_cast<platform::TWinControl*>(Page->Controls(i));
            C && C->Visible() && C->Enabled()) {
            Target = C;
            break;
        }
    const platform::TShiftState Keys{platform::ssCtrl, platform::ssAlt, platform::ssShift};
    Step("the style's hot key in the tab while the error handler deals with a damaged document",
         [&] {
             SetEmergencyInProgress(true);
             // Sent straight to the board's control, so a check for the error state made only in
             // the document's window would not stop it.
             KeyTo(Target, 'J', Keys);
             SetEmergencyInProgress(false);
         });
    EXPECT_NE(Doc().Par(0).ParFormat.Style, Style) << "the style was applied meanwhile";
    Step("the style's hot key in the tab again", [&] { KeyTo(Target, 'J', Keys); });
    EXPECT_EQ(Doc().Par(0).ParFormat.Style, Style) << "the key did not reach the hot keys";
}

namespace {
// A file that cannot be opened gives an empty text, so the searches below find nothing and the
// checks fail with a message instead of an exception.
std::string ReadAll(const std::string& File) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream All;
    All << In.rdbuf();
    return All.str();
}
// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& Text, const std::string& Part) {
    size_t N = 0;
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
    return N;
}
} // namespace

TEST_F(Wiring, AnOpenedDocumentJoinsTheDesktopsRecentlyUsedList) {
    const std::string List = platform::RecentlyUsedFile();
    // The list's folder may not exist in a fresh home, and the stream below would not create it.
    std::filesystem::create_directories(std::filesystem::path(List).parent_path());
    // Another program's entry stays as it is.
    const std::string Other =
        "  <bookmark href=\"file:///elsewhere/notes.txt\" added=\"2026-01-01T00:00:00Z\" "
        "modified=\"2026-01-01T00:00:00Z\" visited=\"2026-01-01T00:00:00Z\">\n    <info>\n"
        "      <metadata owner=\"http://freedesktop.org\">\n        <mime:mime-type "
        "type=\"text/plain\"/>\n        <bookmark:applications>\n          "
        "<bookmark:application name=\"Notes\" exec=\"&apos;notes %u&apos;\" "
        "modified=\"2026-01-01T00:00:00Z\" count=\"3\"/>\n        "
        "</bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
    {
        std::ofstream Out(List, std::ios::binary);
        Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
               "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
               "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
            << Other << "</xbel>\n";
    }
    const std::string File = WriteRtf("recent one.rtf", "Recent");
    // The closing quote belongs to the searched text, so a longer address that merely begins with
    // this one is not counted.
    const std::string Href = "<bookmark href=\"" + platform::PathToFileUrl(File) + "\"";
    Step("open a document", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    std::string Text = ReadAll(List);
    EXPECT_EQ(CountOf(Text, Href), 1u) << Text;
    EXPECT_NE(Text.find("%20one.rtf"), std::string::npos) << "the blank is escaped: " << Text;
    EXPECT_NE(Text.find("<mime:mime-type type=\"" + MimeTypeOfExtension(".rtf") + "\"/>"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("name=\"Mervolin\""), std::string::npos) << Text;
    // The entry is searched for as one whole block, so a changed blank, date or attribute in it
    // would already fail the check.
    EXPECT_NE(Text.find(Other), std::string::npos) << "another program's entry was changed";
    Step("close it and open it again", [&] {
        Key('W', Ctrl);
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Text = ReadAll(List);
    EXPECT_EQ(CountOf(Text, Href), 1u) << "one entry per file: " << Text;
    EXPECT_EQ(CountOf(Text, "name=\"Mervolin\""), 1u) << Text;
    // The other program's entry has a count of 3, so a count of 2 can only belong to the document
    // opened twice.
    EXPECT_NE(Text.find("count=\"2\""), std::string::npos) << "the second use counted: " << Text;
    EXPECT_NE(Text.find(Other), std::string::npos);
    // The list was made for this journey, so it is taken away again.
    std::filesystem::remove(List);
}

// A document path with a blank passed by a broken association arrives as two arguments that
// name no file: Yes to the start's offer registers the program for the extension again.
TEST_F(Wiring, TheMainWindowRegistersTheProgramForAnExtensionAgain) {
    // Stands in for the desktop: default programs are kept in a map and the other calls do
    // nothing, so the journey changes no real association.
    struct TFake : TDesktopAssociations {
        std::map<std::string, std::string> Defaults;
        void RegisterTypes(const std::string&) override {}
        void DefineExtensionType(const std::string&, const std::string&) override {}
        // A type that was never set gives an empty name, because the map's index operator adds a
        // blank entry for it.
        std::string DefaultApp(const std::string& Mime) override { return Defaults[Mime]; }
        void SetDefaultApp(const std::string& Mime, const std::string& Id) override {
            Defaults[Mime] = Id;
        }
        void RemoveProgramFiles() override {}
    } Fake;
    // Another program holds the type at first, so the repair has to replace an existing choice and
    // not merely fill a gap.
    Fake.Defaults[MimeTypeOfExtension(".rtf")] = "other-editor.desktop";
    // Only the address is handed over. The guard is declared after the fake, and locals are
    // destroyed in reverse order, so the address is withdrawn while the fake still exists.
    SetDesktopAssociations(&Fake);
    struct TPutBack {
        ~TPutBack() { SetDesktopAssociations(nullptr); }
    } PutBack;
    // The extension is given in capitals but the result is looked up under ".rtf", so the repair
    // must treat both spellings as the same type.
    Step("the start's association repair for \".RTF\"",
         [&] { MainServices().Desktop->ReassociateExtension(".RTF"); });
    EXPECT_EQ(Fake.Defaults[MimeTypeOfExtension(".rtf")], DesktopEntryId)
        << "the repair registered nothing";
}


// A font colour the user gave a key: pressed while the Font Color tool is on, it becomes the
// tool's colour, and the tool's button shows it at once.
TEST_F(Wiring, AFontColourKeyShowsItsColourOnTheToolButton) {
    // Returns the colour strip of the first Font Color button on a shown toolbar, or -1 if there
    // is none. The cast gives both returns the same type, which a lambda without a declared return
    // type needs.
    auto ColourBar = [] {
        TToolbarManager& M = GetToolbarManager();
        for (int T = 0; T < ToolbarCount; ++T)
            for (int R = 0; R < M.RowCount(T); ++R)
                if (TToolbarRow::TButton* B = M.Row(T, R)->Find(cmToolFontColor))
                    return B->ColorBar;
        return int32_t(-1);
    };
    THotKeyManager& Keys = GetHotKeyManager();
    struct TPutBack {
        // The members are set in the order they are declared, so the rows can be copied through
        // the reference that was bound just before.
        THotKeyManager& Keys;
        std::vector<std::string> Rows = Keys.ComplexCommandKeys[cckFontColor];
        int32_t Colour = Options.Internal.FontCol;
        ~TPutBack() {
            Keys.ComplexCommandKeys[cckFontColor] = Rows;
            Options.Internal.FontCol = Colour;
        }
    } PutBack{Keys};
    const int32_t Red = 0x0000FF, Green = 0x008000;
    // The tool starts with green, a colour different from the key's red, so that the change can be
    // seen on the button.
    Options.Internal.FontCol = Green;
    Keys.AddComplexCommandKey(cckFontColor, {"", Red}, MakeKeyCode(kcCtrl | kcAlt | kcShift, 'R'));
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("the Font Color tool", [&] { Main().ExecuteCommand(cmToolFontColor); });
    ASSERT_EQ(Main().CurrentToolMode, 5);
    // Also catches the -1 of a missing button, so the red check below is made on a button known to
    // exist.
    ASSERT_EQ(ColourBar(), Green) << "the Font Color button is on no toolbar shown";
    Step("the red colour's key", [&] {
        Key('R', platform::TShiftState{platform::ssCtrl, platform::ssAlt, platform::ssShift});
    });
    EXPECT_EQ(Options.Internal.FontCol, Red);
    EXPECT_EQ(ColourBar(), Red) << "the button shows the colour the tool had before";
    // The command toggles the tool; leaving it on would carry the tool over into later work with
    // the same main window.
    Step("the Font Color tool off", [&] { Main().ExecuteCommand(cmToolFontColor); });
}

// Another start without files reaches the running program: it opens a new document and offers
// the tip of the day, as the start itself does.
TEST_F(Wiring, AnotherStartWithoutFilesOffersTheTipOfTheDay) {
    struct TPutBack {
        bool Advise = Options.Internal.AdviseAtStartUp, NewDoc = Options.General.NewDocAtStartUp;
        ~TPutBack() {
            Options.Internal.AdviseAtStartUp = Advise;
            Options.General.NewDocAtStartUp = NewDoc;
        }
    } PutBack;
    Options.Internal.AdviseAtStartUp = true;
    Options.General.NewDocAtStartUp = true;
    // With no document open, a count of 1 at the end means that exactly the new one was added.
    ASSERT_EQ(DocCount(), 0);
    bool TipShown = false;
    Step("the program is started again without files", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            // The dialog is recognised by its class. Some other dialog leaves TipShown false, yet
            // is still cancelled below, so a wrong window fails the check without blocking the
            // journey.
            TipShown = dynamic_cast<TTipForm*>(Dialog) != nullptr;
            if (auto* Form = dynamic_cast<platform::TForm*>(Dialog))
                Form->SetModalResult(platform::mrCancel);
        }});
        // Calls what the running program does when another start reaches it, without launching a
        // second process.
        Main().AnswerInstance(icNewDocument, "");
    });
    EXPECT_EQ(DocCount(), 1) << "no new document";
    EXPECT_TRUE(TipShown) << "the tip of the day was not offered";
}


// The Calculate command reads and writes numbers with the decimal separator of the user's
// locale, as the desktop's locale settings give it.
TEST_F(Wiring, CalculateUsesTheDesktopLocalesDecimalSeparator) {
    struct TPutBack {
        const char* Had = std::getenv("LC_ALL");
        // Holds its own copy, because a later setenv may change the text that getenv pointed to.
        // After that the pointer serves only to tell whether the variable was set at all, since an
        // unset variable is removed again and not set to nothing.
        std::string Kept = Had ? Had : "";
        ~TPutBack() {
            if (Had)
                setenv("LC_ALL", Kept.c_str(), 1);
            else
                unsetenv("LC_ALL");
        }
    } PutBack;
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    Step("new document with Ctrl+N and a sum after a word", [&] {
        Key('N', Ctrl);
        // The sum mixes both signs on purpose: the comma is the German one and the point must be
        // understood too, so 12,50 + 0.25 gives 12,75.
        Type("Sum 12,50 + 0.25");
    });
    Step("select the sum with Home, Ctrl+Right and Shift+End", [&] {
        Key(platform::VK_HOME);
        // Jumps over the word "Sum" and its blank, so that Shift+End selects only the sum.
        Key(platform::VK_RIGHT, Ctrl);
        Key(platform::VK_END, platform::TShiftState{platform::ssShift});
    });
    Step("Calculate", [&] {
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Main().ExecuteCommand(cmCalculate);
    });
    std::vector<uint8_t> Data;
    // The clipboard's bytes are compared as they are, so an extra character after the number would
    // fail the check too.
    ASSERT_TRUE(platform::GetClipboardData(cf::Text, Data)) << "no result on the clipboard";
    EXPECT_EQ(std::string(Data.begin(), Data.end()), "12,75")
        << "the comma was not read as the German decimal separator";
}

// Ctrl+F6 goes to the next document window and Ctrl+Shift+F6 back to the previous one.
TEST_F(Wiring, CtrlF6MovesBetweenTheDocumentWindows) {
    // Three windows are needed to tell the directions apart: with two, the next and the previous
    // window are the same.
    Step("three new documents with Ctrl+N", [&] {
        for (int I = 0; I < 3; ++I)
            Key('N', Ctrl);
    });
    ASSERT_EQ(DocCount(), 3);
    TDoc* First = &Doc();
    Step("Ctrl+F6", [&] { Key(platform::VK_F6, Ctrl); });
    TDoc* Next = &Doc();
    EXPECT_NE(Next, First) << "Ctrl+F6 stayed in the same window";
    Step("Ctrl+Shift+F6", [&] {
        Key(platform::VK_F6, platform::TShiftState{platform::ssCtrl, platform::ssShift});
    });
    // Both keys moved, and in opposite directions: a second step forward would have ended at the
    // third window.
    EXPECT_EQ(&Doc(), First) << "Ctrl+Shift+F6 did not go back to the window before";
}

// A document from a removable drive is not kept open (the drive may be taken out while the
// document is shown), and Save is offered for it unchanged (to write it back to the drive).
// A document from a fixed folder is kept open from its load and again after its save.
TEST_F(Wiring, ADocumentFromARemovableDriveIsNotKeptOpen) {
    namespace fs = std::filesystem;
    const std::string Stick = PathOf("Stick");
    fs::create_directories(Stick);
    // A real copy, taken before the change below. The guard holds only a reference to it, which
    // works because the copy is declared first and destroyed last.
    const TDriveServices Kept = DriveServices();
    struct TPutBack {
        const TDriveServices& Kept;
        ~TPutBack() { DriveServices() = Kept; }
    } PutBack{Kept};
    // Only the question about removable drives is replaced. The folder name is captured by value,
    // since the function is stored outside this test.
    DriveServices().IsRemovableDrivePath = [Stick](const std::string& Path) {
        // Searching backwards from position 0 can only match at the very start. The added slash
        // keeps a neighbour such as "Stick2/a.rtf" from counting as the drive.
        return Path.rfind(Stick + "/", 0) == 0;
    };
    auto HeldOpen = [](const std::string& File) {
        std::error_code Ec;
        // The links compared below show resolved paths, so the wanted name has its own links
        // resolved first. The error codes keep a file that vanishes meanwhile from throwing.
        const fs::path Wanted = fs::canonical(File, Ec);
        // Linux lists the process's open files here as links to the files, so a match means that
        // some part of the program holds the document open.
        for (const auto& Entry : fs::directory_iterator("/proc/self/fd", Ec)) {
            std::error_code LinkEc;
            if (fs::read_symlink(Entry.path(), LinkEc) == Wanted) return true;
        }
        return false;
    };
    const std::string Fixed = WriteRtf("fixed.rtf", "Kept open");
    Step("open a document from a fixed folder", [&] {
        AnswerDialogs({AnswerFileDialog(Fixed)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_TRUE(HeldOpen(Fixed)) << "a document from a fixed folder is kept open";
    // The counterpart to the drive's document: an unchanged document in a fixed folder has nothing
    // to save.
    EXPECT_FALSE(GetCommandManager().IsCommandEnabled(cmSaveDocument)) << "Save offered unchanged";
    // The name leads into the folder that the replaced service calls removable, so the same kind
    // of file differs from the first only in its place.
    const std::string OnStick = WriteRtf("Stick/letter.rtf", "On the stick");
    Step("open a document from the removable drive", [&] {
        AnswerDialogs({AnswerFileDialog(OnStick)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 2);
    ASSERT_EQ(fs::path(Doc().FileName).filename(), "letter.rtf");
    EXPECT_FALSE(HeldOpen(OnStick)) << "the document keeps its file on the drive open";
    // The document has not been touched since it was opened; its place alone makes Save available.
    EXPECT_TRUE(GetCommandManager().IsCommandEnabled(cmSaveDocument))
        << "Save is not offered to write the document back to the drive";
    Step("type a word and save with Ctrl+S", [&] {
        Type("x");
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Key('S', Ctrl);
    });
    EXPECT_FALSE(Doc().Modified);
    // Saving writes the file anew, which is a second occasion to keep it open, so it is checked
    // apart from the load.
    EXPECT_FALSE(HeldOpen(OnStick)) << "the saved document keeps its file on the drive open";
    Step("to the first document from the Window menu, type and save with Ctrl+S", [&] {
        Menu(cmActivateDocument1);
        Type("x");
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Key('S', Ctrl);
    });
    // The fixed document has now been loaded and saved, with the drive's document handled in
    // between, and it must be held open as it was after its load.
    EXPECT_TRUE(HeldOpen(Fixed)) << "a document saved in a fixed folder is opened again";
}

} // namespace
} // namespace mv::journey
