#include "tests/e2e/Journey.h"
#include "tests/e2e/WriteOracle.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include "document/Doc.h"
#include "document/Selection.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/MessageDlgForm.h"
#include "layout/DocLayout.h"
#include "layout/ui/PrintDialog.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MdiClient.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/StatusBar.h"
#include "shell/commands/CommandManager.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {

namespace fs = std::filesystem;
using platform::TShiftState;

namespace {

// "Journey.Test/step" -> the fault that keeps the step pending, from tests/e2e/pending.txt
// (lines "Test/step: reason"; '#' starts a comment).
const std::map<std::string, std::string>& PendingSteps() {
    static const std::map<std::string, std::string> Steps = [] {
        std::map<std::string, std::string> Out;
        std::ifstream In(MV_JOURNEY_PENDING_FILE);
        std::string Line;
        while (std::getline(In, Line)) {
            if (Line.empty() || Line[0] == '#') continue;
            const size_t Colon = Line.find(": ");
            if (Colon == std::string::npos) continue;
            Out[Line.substr(0, Colon)] = Line.substr(Colon + 2);
        }
        return Out;
    }();
    return Steps;
}

std::string CurrentTestName() {
    const ::testing::TestInfo* T = ::testing::UnitTest::GetInstance()->current_test_info();
    return T ? std::string(T->test_suite_name()) + "." + T->name() : std::string();
}

// A name usable in a file name.
std::string FileSafe(std::string S) {
    for (char& C : S)
        if (!std::isalnum(static_cast<unsigned char>(C)) && C != '-' && C != '.') C = '_';
    return S;
}

// Every menu item with a command, with the states the user sees, as "path=flags".
void CollectMenuStates(platform::TMenuItem* Item, const std::string& Path,
                       std::vector<std::string>& Out) {
    for (int I = 0; I < Item->Count(); ++I) {
        platform::TMenuItem* Sub = Item->Items(I);
        if (Sub->IsLine()) continue;
        const std::string Name = Path + "/" + Sub->Caption();
        if (Sub->Tag() > 0)
            Out.push_back(Name + " (" + std::to_string(Sub->Tag()) + ")" +
                          (Sub->Visible() ? "" : " hidden") + (Sub->Enabled() ? "" : " disabled") +
                          (Sub->Checked() ? " checked" : ""));
        CollectMenuStates(Sub, Name, Out);
    }
}

std::vector<std::string> StatusTexts(TMainStatusBar& Bar) {
    std::vector<std::string> Out;
    if (Bar.StatusMode() != smPanels) {
        Out.push_back("text: " + Bar.GetStatusText());
        return Out;
    }
    for (int32_t I = 0; I < Bar.PanelCount(); ++I) {
        const int32_t Kind = Bar.PanelKind(I);
        if (Kind >= 0) Out.push_back(std::to_string(Kind) + ": " + Bar.PanelText(Kind));
    }
    return Out;
}

// The lines of A that B lacks and those of B that A lacks.
std::string Differences(const std::vector<std::string>& Shown,
                        const std::vector<std::string>& Fresh) {
    std::string Out;
    for (const std::string& S : Shown)
        if (std::find(Fresh.begin(), Fresh.end(), S) == Fresh.end()) Out += "\n  shown: " + S;
    for (const std::string& S : Fresh)
        if (std::find(Shown.begin(), Shown.end(), S) == Shown.end()) Out += "\n  fresh: " + S;
    return Out;
}

} // namespace

const fs::path& ArtifactsDir() {
    static const fs::path Dir = fs::path(MV_ARTIFACTS_DIR) / "journeys";
    return Dir;
}

fs::path CorpusDir() {
    const char* Shared = std::getenv("MV_SHARED_DIR");
    fs::path P = fs::path(Shared && *Shared ? Shared : MV_SHARED_DIR_DEFAULT) / "corpus";
    std::error_code Ec;
    return fs::is_directory(P, Ec) ? P : fs::path();
}

// ---- Set-up

void TJourney::SetUp() {
    ASSERT_NE(GetMainForm(), nullptr) << "the program's main window";
    FDir = test::ScratchRoot() / ("journey-" + FileSafe(CurrentTestName()));
    fs::create_directories(FDir);
    // The program's after-start step (the start-up document among others) has run.
    for (int Wait = 0; Wait < 200 && Main().StartupPending(); ++Wait)
        test::ProcessEvents(10);
    test::ProcessEvents();
    IdlePass();
    // Every journey starts with the program's window at a desktop's size and no document.
    // The window is wider than a page at 100 %, so that the views show the desk around it.
    Main().SetBounds(0, 0, 1280, 960);
    CloseAllDocuments();
    // Document windows open restored (a journey maximises them itself).
    Options.NewDoc.Maximize = false;
    // Typed text stays as typed: the autocorrect journeys switch correction on themselves.
    Options.Autocorrect.AsYouType = false;
    platform::Application->OnModalBegin = [this](platform::TComponent* D) { ModalBegun(D); };
    test::ProcessEvents();
    IdlePass();
    CheckToolkitQuiet("set-up");
}

void TJourney::TearDown() {
    EndPendingStep();
    CloseAllDocuments();
    platform::Application->OnModalBegin = nullptr;
    FAnswers.clear();
    test::ProcessEvents();
    IdlePass();
    CheckToolkitQuiet("closing the documents");
}

// What the journey left open goes without questions.
void TJourney::CloseAllDocuments() {
    TDocDispatcher& D = GetDocDispatcher();
    while (!D.Docs.empty()) {
        TDoc& Last = *D.Docs.back();
        Last.Modified = false;
        D.CloseDocument(Last, false);
        test::ProcessEvents();
    }
}

// ---- Steps and oracles

// The idle handler as the main loop runs it: whenever the queue has run empty, again at once
// while it asks for more, and again after the events it posted or handled (a pagination slice
// of the timer, a paint that laid out more pages) asked for a refresh. A busy machine may need
// many rounds before a long document's pagination stops asking for one; only a refresh that
// is asked for again and again reaches the bound (and the fresh-state check then shows what
// it left stale). Idle work that asks for no refresh gets five rounds.
void TJourney::IdlePass() {
    for (int Round = 0; Round < 100; ++Round) {
        bool Done = true;
        platform::Application->DoIdle(Done);
        test::ProcessEvents();
        TMainForm* M = GetMainForm();
        const bool Requested =
            M && (M->Idle().Requests.UIUpdateRequested || M->Idle().Requests.ToolbarStatesStale);
        if (!Requested && (Done || Round >= 4)) break;
    }
}

void TJourney::PrintToPdf(const std::string& StepName, const std::string& Pdf) {
    Step(StepName, [&] {
        TPrintDialogAnswer Answer;
        Answer.OutputFile = Pdf;
        TPrintDialogHost Host;
        const TPrintOutcome Outcome = PrintDocumentTo(Doc(), Answer, Host);
        EXPECT_EQ(Outcome.Result, prtPrinted) << Outcome.Message;
    });
}

void TJourney::AnswerDialogs(std::vector<TDialogAnswer> Answers) {
    FAnswers.assign(Answers.begin(), Answers.end());
}

void TJourney::Step(const std::string& Name, const std::function<void()>& Action) {
    EndPendingStep();
    const std::string Key = CurrentTestName() + "/" + Name;
    const auto Pending = PendingSteps().find(Key);
    std::printf("[ step     ] %s\n", Key.c_str());
    FStep = Name;
    // A pending step's failures, and those of the checks that follow it up to the next step,
    // are caught and reported instead of counted.
    if (Pending != PendingSteps().end()) {
        FPendingKey = Key;
        FPendingReason = Pending->second;
        FPendingFailures = std::make_unique<::testing::TestPartResultArray>();
        FPendingCatch = std::make_unique<::testing::ScopedFakeTestPartResultReporter>(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
            FPendingFailures.get());
    }
    [&] {
        SCOPED_TRACE("step " + Name);
        Action();
        if (::testing::Test::HasFatalFailure()) return;
        RestoreMaximized();
        test::ProcessEvents();
        IdlePass();
        CheckOracles(Name);
        EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " dialog answers left unused";
    }();
    FAnswers.clear();
    FEveryDialog = nullptr;
}

void TJourney::EndPendingStep() {
    if (!FPendingCatch) return;
    FPendingCatch.reset();
    const ::testing::TestPartResultArray& Failures = *FPendingFailures;
    if (Failures.size() == 0) {
        std::printf("[ pending  ] %s passes now: take it off tests/e2e/pending.txt (%s)\n",
                    FPendingKey.c_str(), FPendingReason.c_str());
    } else {
        std::string First = Failures.GetTestPartResult(0).message();
        First = First.substr(0, First.find('\n', 160));
        for (char& C : First)
            if (C == '\n') C = ' ';
        std::printf("[ pending  ] %s: %s (%d failures; first: %s)\n", FPendingKey.c_str(),
                    FPendingReason.c_str(), Failures.size(), First.c_str());
    }
    FPendingFailures.reset();
}

// Typing into a maximised document window makes the document area's scroll bars come and go
// without end under the offscreen platform (not on a desktop): the journeys work in restored
// windows that share the area, unless a journey looks at maximised windows themselves.
void TJourney::RestoreMaximized() {
    if (FAllowMaximized) return;
    TMainForm& M = Main();
    bool Restored = false;
    for (const auto& D : GetDocDispatcher().Docs)
        if (M.DocWindowMaximized(*D)) {
            M.RestoreDocWindow(*D);
            Restored = true;
        }
    if (Restored) M.ArrangeDocWindows(1);
    test::ProcessEvents();
}

void TJourney::CheckOracles(const std::string& Step) {
    CheckRepaint(Step);
    CheckScrollBarsShown(Step);
    CheckFreshState(Step);
    CheckNothingLost(Step);
    CheckUserFoldersOnly(Step);
    CheckPlaceKept(Step);
    CheckToolkitQuiet("step " + Step);
}

// The active document's window keeps the user's place: what changes only how the document
// is looked at leaves the caret's line on screen.
void TJourney::CheckPlaceKept(const std::string& Step) {
    TDocDispatcher& List = GetDocDispatcher();
    for (auto It = FPlaces.begin(); It != FPlaces.end();) {
        const bool Open = std::any_of(List.Docs.begin(), List.Docs.end(),
                                      [&](const auto& D) { return D.get() == It->first; });
        It = Open ? std::next(It) : FPlaces.erase(It);
    }
    TDoc* D = GetActiveDoc();
    TDocForm* F = D ? DocFormOf(*D) : nullptr;
    if (!D || !F || !F->Visible() || test::ActiveModalForm()) return;
    TDocLayout& L = DocLayout(*D);
    const TRect V = L.VisibleRect();
    TPlaceSeen Now;
    Now.FileName = D->FileName;
    Now.CaretPar = D->Caret.Par;
    Now.CaretChar = D->Caret.Char;
    Now.Selection = D->HasSelection();
    std::ostringstream View;
    View << int(D->ViewMode) << "/" << L.Zoom << "/" << int(L.FitMode) << "/"
         << int(L.PrintPreview) << "/" << Main().FullScreen << "/" << V.Width() << "x"
         << V.Height() << "/" << D;
    Now.View = View.str();
    Now.CaretLineShown = L.CaretY >= V.Top && L.CaretY + L.CaretHeight <= V.Bottom &&
                         L.CaretX >= V.Left && L.CaretX < V.Right;
    const auto Seen = FPlaces.find(D);
    const bool SamePlace = Seen != FPlaces.end() && Seen->second.FileName == Now.FileName &&
                           Seen->second.CaretPar == Now.CaretPar &&
                           Seen->second.CaretChar == Now.CaretChar && !Seen->second.Selection &&
                           !Now.Selection;
    // Seen from another document's step: the active document changed too.
    const bool Switched = FLastActive != D;
    if (SamePlace && (Seen->second.View != Now.View || Switched) &&
        Seen->second.CaretLineShown && !Now.CaretLineShown)
        ADD_FAILURE() << "the user's place: the caret's line (paragraph " << Now.CaretPar
                      << ", at " << L.CaretX << "," << L.CaretY << ", page "
                      << D->Caret.Page + 1 << ") was on screen and is off it after the step \""
                      << Step << "\" (view " << Seen->second.View << " -> " << Now.View
                      << ", visible " << V.Left << "," << V.Top << " - " << V.Right << ","
                      << V.Bottom << ")";
    FPlaces[D] = Now;
    FLastActive = D;
}

void TJourney::CheckUserFoldersOnly(const std::string& /*Step*/) {
    const std::string Faults = WriteOracleFaults();
    EXPECT_TRUE(Faults.empty()) << "written outside the user's folders:" << Faults;
}

// A bar hidden under another control's painting still takes the clicks meant for the view.
void TJourney::CheckScrollBarsShown(const std::string& Step) {
    // A scaled desktop's pictures hold more pixels than the bars' own drawings.
    if (test::DesktopScaled()) return;
    const test::TTimersHeld Held;
    TMainForm& M = Main();
    M.HideDocCaret();
    test::ProcessEvents();
    for (int I = 0; I < M.MdiClient->ChildCount(); ++I) {
        auto* F = dynamic_cast<TDocForm*>(M.MdiClient->Children(I));
        if (!F || !F->Visible()) continue;
        const platform::TBitmapPixels Shot = test::GrabShownWindow(F);
        for (platform::TScrollBar* Bar : {F->HorScrlBar95, F->VerScrlBar95}) {
            if (!Bar || !Bar->Visible()) continue;
            const int Differ = test::PixelsNotOwnDrawing(Bar, Shot);
            if (Differ <= 0) continue;
            const std::string Base = FileSafe(CurrentTestName() + "-" + Step + "-scrollbar");
            test::SavePixelsPng(Shot, ArtifactsDir() / (Base + ".png"));
            ADD_FAILURE() << "scroll bars: " << Differ << " pixels of the "
                          << (Bar == F->HorScrlBar95 ? "horizontal" : "vertical")
                          << " scroll bar of \"" << F->Caption()
                          << "\" are not the bar's own drawing; shown: "
                          << (ArtifactsDir() / (Base + ".png")).string();
        }
    }
    M.ShowDocCaret();
}

void TJourney::CheckToolkitQuiet(const std::string& When) {
    const std::vector<std::string> Warnings = TakeToolkitWarnings();
    if (Warnings.empty()) return;
    std::string First;
    for (size_t I = 0; I < Warnings.size() && I < 5; ++I) First += "\n  " + Warnings[I];
    ADD_FAILURE() << "quiet toolkit: " << Warnings.size() << " toolkit warnings during "
                  << When << ", first:" << First;
}

void TJourney::CheckRepaint(const std::string& Step) {
    int Index = 0;
    for (platform::TWinControl* W : test::ShownTopLevelForms())
        CheckRepaintOf(W, Step, Index++ == 0 ? "main" : "window" + std::to_string(Index));
}

namespace {

// The window as shown and as fully repainted; both pictures taken with the document caret
// hidden.
struct TRepaintPair {
    platform::TBitmapPixels Shown, Full;
};

TRepaintPair GrabRepaintPair(TMainForm& M, platform::TWinControl* Window) {
    TRepaintPair Out;
    M.HideDocCaret();
    test::ProcessEvents();
    Out.Shown = test::GrabShownWindow(Window);
    // Everything painted anew: the document windows' views laid out into their images again,
    // then every widget of the window, as when the window is mapped again.
    for (int I = 0; I < M.MdiClient->ChildCount(); ++I)
        if (auto* F = dynamic_cast<TDocForm*>(M.MdiClient->Children(I)); F && F->Visible()) {
            F->InvalidateView(F->ViewRect());
            F->View()->Invalidate();
        }
    test::RepaintWholeWindow(Window);
    test::ProcessEvents();
    Out.Full = test::GrabShownWindow(Window);
    M.ShowDocCaret();
    return Out;
}

// The number of differing pixels and the box around them.
int CountDifferences(const TRepaintPair& P, TRect& Box) {
    Box = TRect{P.Shown.Width, P.Shown.Height, -1, -1};
    int Differ = 0;
    for (int Y = 0; Y < P.Shown.Height; ++Y)
        for (int X = 0; X < P.Shown.Width; ++X) {
            const size_t I = size_t(Y) * size_t(P.Shown.Width) + size_t(X);
            if (P.Shown.Pixels[I] == P.Full.Pixels[I]) continue;
            ++Differ;
            Box.Left = std::min(Box.Left, X);
            Box.Top = std::min(Box.Top, Y);
            Box.Right = std::max(Box.Right, X + 1);
            Box.Bottom = std::max(Box.Bottom, Y + 1);
        }
    return Differ;
}

} // namespace

void TJourney::CheckRepaintOf(platform::TWinControl* Window, const std::string& Step,
                              const std::string& Which) {
    // Pixels are compared at the unscaled size; a run on a scaled desktop (the dialog oracles'
    // 125 % run) checks the windows' layout, not their pixels.
    if (test::DesktopScaled()) return;
    // No timer changes what shows between the two pictures (blinks, animated icons).
    const test::TTimersHeld Held;
    const TRepaintPair Pair = GrabRepaintPair(Main(), Window);
    if (Pair.Shown.Empty() || Pair.Full.Empty()) return;
    ASSERT_EQ(Pair.Shown.Width, Pair.Full.Width);
    ASSERT_EQ(Pair.Shown.Height, Pair.Full.Height);
    TRect Box;
    const int Differ = CountDifferences(Pair, Box);
    // MV_JOURNEY_SHOTS=1 keeps every step's picture, to look through a journey.
    if (const char* Shots = std::getenv("MV_JOURNEY_SHOTS"); Shots && *Shots == '1')
        test::SavePixelsPng(Pair.Shown,
                            ArtifactsDir() / "steps" /
                                (FileSafe(CurrentTestName() + "-" + Step + "-" + Which) + ".png"));
    if (Differ == 0) return;
    const std::string Base = FileSafe(CurrentTestName() + "-" + Step + "-" + Which);
    const fs::path Actual = ArtifactsDir() / (Base + "-shown.png");
    const fs::path Expected = ArtifactsDir() / (Base + "-repainted.png");
    test::SavePixelsPng(Pair.Shown, Actual);
    test::SavePixelsPng(Pair.Full, Expected);
    ADD_FAILURE() << "repaint invariance: " << Differ << " pixels of the " << Which << " window (\""
                  << test::WindowTitle(Window) << "\") differ from a full "
                  << "repaint, in " << Box.Left << "," << Box.Top << " - " << Box.Right << ","
                  << Box.Bottom << "; shown: " << Actual.string()
                  << ", repainted: " << Expected.string();
}

void TJourney::CheckFreshState(const std::string& /*Step*/) {
    TMainForm& M = Main();
    // The caption names the project or the maximised document as they stand.
    EXPECT_EQ(M.Caption(), M.MainCaptionText()) << "fresh state: the main window's caption";
    std::vector<std::string> ShownMenu, FreshMenu;
    platform::TMainMenu* Menu = M.Menu();
    if (Menu) CollectMenuStates(Menu->Items(), "", ShownMenu);
    const std::vector<std::string> ShownStatus =
        M.StatusBar ? StatusTexts(*M.StatusBar) : std::vector<std::string>{};
    // A fresh computation from the document, selection and view as they are now.
    if (Menu) {
        GetCommandManager().UpdateMenu(Menu);
        CollectMenuStates(Menu->Items(), "", FreshMenu);
    }
    std::vector<std::string> FreshStatus;
    if (M.StatusBar) {
        M.StatusBar->UpdateStatusPanels();
        FreshStatus = StatusTexts(*M.StatusBar);
    }
    const std::string MenuDiff = Differences(ShownMenu, FreshMenu);
    EXPECT_TRUE(MenuDiff.empty()) << "fresh state: menu commands stale after the idle pass:"
                                  << MenuDiff;
    const std::string StatusDiff = Differences(ShownStatus, FreshStatus);
    EXPECT_TRUE(StatusDiff.empty())
        << "fresh state: status bar stale after the idle pass:" << StatusDiff;
}

void TJourney::CheckNothingLost(const std::string& /*Step*/) {
    if (!FClipboardHeld || !GetActiveDoc() || test::ActiveModalForm()) return;
    platform::TMainMenu* Menu = Main().Menu();
    platform::TMenuItem* Paste = Menu ? Menu->FindItemByTag(cmPaste) : nullptr;
    ASSERT_NE(Paste, nullptr) << "no Paste item in the main menu";
    EXPECT_TRUE(Paste->Enabled()) << "nothing lost: text was copied or cut, but Paste is "
                                     "not available";
}

void TJourney::ModalBegun(platform::TComponent* Dialog) {
    test::ProcessEvents();
    if (auto* W = dynamic_cast<platform::TWinControl*>(Dialog)) {
        std::string Texts = test::WindowTexts(W);
        // A message box paints its text: take it from the box's own record.
        if (auto* Box = dynamic_cast<TMessageDlgWindow*>(W))
            Texts += (Texts.empty() ? "" : " | ") + Box->Logic().Text;
        Dialogs.push_back(test::WindowTitle(W) + ": " + Texts);
        CheckRepaintOf(W, FStep, "dialog");
    } else {
        Dialogs.push_back("file dialog");
    }
    if (FAnswers.empty() && FEveryDialog) {
        FEveryDialog(Dialog);
        return;
    }
    if (FAnswers.empty()) {
        // The title and the texts the dialog shows.
        ADD_FAILURE() << "an unexpected dialog: \"" << Dialogs.back() << "\"";
        CancelDialog()(Dialog);
        return;
    }
    TDialogAnswer Answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    Answer(Dialog);
}

// ---- Input

void TJourney::Key(uint16_t VirtualKey, TShiftState Shift) {
    platform::TWinControl* Target = test::ActiveModalForm();
    if (Target) {
        if (auto* F = dynamic_cast<platform::TForm*>(Target); F && F->ActiveControl())
            Target = F->ActiveControl();
    } else if (GetActiveDoc() && DocFormOf(*GetActiveDoc())) {
        Target = Form().View();
    } else {
        Target = &Main();
    }
    KeyTo(Target, VirtualKey, Shift);
}

void TJourney::KeyTo(platform::TWinControl* Target, uint16_t VirtualKey, TShiftState Shift) {
    test::SendKeyWithModifiers(Target, VirtualKey, Shift);
}

void TJourney::TypeTo(platform::TWinControl* Target, const std::string& Text) {
    for (const char C : Text) {
        if (C >= 'a' && C <= 'z')
            KeyTo(Target, uint16_t(C - 32));
        else if (C >= 'A' && C <= 'Z')
            KeyTo(Target, uint16_t(C), TShiftState{platform::ssShift});
        else if (C == ' ')
            KeyTo(Target, platform::VK_SPACE);
        else if (C == '\n')
            KeyTo(Target, platform::VK_RETURN);
        else
            test::SendChar(Target, WideChar(uint8_t(C)));
    }
}

void TJourney::ClickOn(platform::TControl* Control) {
    const int X = Control->Width() / 2, Y = Control->Height() / 2;
    test::SendMouse(Control, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
    test::SendMouse(Control, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
}

void TJourney::Type(const std::string& Text) {
    platform::TWinControl* Target = &Main();
    if (GetActiveDoc() && DocFormOf(*GetActiveDoc())) Target = Form().View();
    TypeTo(Target, Text);
}

void TJourney::Menu(int32_t Command) {
    platform::TMainMenu* M = Main().Menu();
    ASSERT_NE(M, nullptr) << "no main menu";
    platform::TMenuItem* Item = M->FindItemByTag(Command);
    ASSERT_NE(Item, nullptr) << "no main-menu item for command " << Command;
    ASSERT_TRUE(Item->Visible()) << "the menu item \"" << Item->Caption() << "\" is hidden";
    ASSERT_TRUE(Item->Enabled()) << "the menu item \"" << Item->Caption() << "\" is disabled";
    Item->Click();
}

void TJourney::Click(TPoint P, TShiftState Shift) {
    test::SendMouse(Form().View(), platform::mbLeft, P.X, P.Y, Shift, test::TMouseKind::Down);
    test::SendMouse(Form().View(), platform::mbLeft, P.X, P.Y, Shift, test::TMouseKind::Up);
}

void TJourney::Drag(TPoint From, TPoint To, TShiftState Shift) {
    test::SendMouse(Form().View(), platform::mbLeft, From.X, From.Y, Shift, test::TMouseKind::Down);
    TShiftState Held = Shift;
    Held << platform::ssLeft;
    test::SendMouse(Form().View(), platform::mbLeft, To.X, To.Y, Held, test::TMouseKind::Move);
    test::SendMouse(Form().View(), platform::mbLeft, To.X, To.Y, Shift, test::TMouseKind::Up);
}

void TJourney::Wheel(int Delta) {
    const TRect V = Form().ViewRect();
    test::SendWheel(Form().View(), Delta, (V.Left + V.Right) / 2, (V.Top + V.Bottom) / 2);
}

platform::TListBox* TJourney::ListBoxIn(platform::TWinControl* Panel) {
    for (int i = 0; Panel && i < Panel->ControlCount(); ++i)
        if (auto* Box = dynamic_cast<platform::TListBox*>(Panel->Controls(i))) return Box;
    return nullptr;
}

TPoint TJourney::PointAt(int32_t Par, int32_t Char) {
    TDoc& D = Doc();
    TDocLayout& L = DocLayout(D);
    TDocPos P;
    P.Par = Par;
    P.Char = Char;
    P.Line = LineHintEarlier;
    L.LocatePosition(P, false);
    const TDocPos Keep = D.Caret;
    D.Caret = P;
    L.UpdateCaretPos();
    const TPoint Top = Form().ViewToClient(TPoint{L.CaretX, L.CaretY});
    const int32_t H = L.CaretHeight;
    D.Caret = Keep;
    L.UpdateCaretPos();
    return TPoint{Top.X + 1, Top.Y + H / 2};
}

// ---- State

TMainForm& TJourney::Main() {
    return *GetMainForm();
}

TDoc& TJourney::Doc() {
    TDoc* D = GetActiveDoc();
    if (!D) throw std::runtime_error("no active document");
    return *D;
}

TDocForm& TJourney::Form() {
    TDocForm* F = DocFormOf(Doc());
    if (!F) throw std::runtime_error("the active document has no window");
    return *F;
}

int TJourney::DocCount() {
    return int(GetDocDispatcher().Docs.size());
}

std::string TJourney::PathOf(const std::string& Name) const {
    return (FDir / Name).string();
}

std::vector<std::string> TJourney::Describe(TDoc& D) {
    return test::DescribeWrittenBody(D);
}

std::string TJourney::Text(TDoc& D, int Story) {
    std::string Out;
    bool Any = false;
    for (int32_t P = 0; P < D.ParCount(); ++P) {
        if (D.StoryOfPar(P) != Story) continue;
        TDocRange R;
        MakeRange(P, 0, P, D.Par(P).CharCount(), R);
        WideString W;
        D.GetRangeTextW(R, false, W);
        if (Any) Out += '|';
        Any = true;
        for (const char C : platform::WideToUtf8(W))
            if (C != '\n' && C != '\r') Out += C;
    }
    while (!Out.empty() && Out.back() == '|')
        Out.pop_back();
    return Out;
}

std::string TJourney::WriteRtf(const std::string& Name, const std::string& Body) {
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (const char C : Body)
        Rtf += C == '|' ? std::string("\\par ") : std::string(1, C);
    Rtf += "\\par }";
    const std::string P = PathOf(Name);
    std::ofstream(P, std::ios::binary) << Rtf;
    return P;
}

std::string TJourney::FormatOf(const std::string& Described, const std::string& Word) {
    const size_t At = Described.find(Word);
    if (At == std::string::npos) return {};
    const size_t Open = Described.rfind('[', At);
    const size_t Close = Open == std::string::npos ? Open : Described.find(']', Open);
    return Open == std::string::npos ? std::string() : Described.substr(Open, Close - Open + 1);
}

// ---- Dialog answers

TDialogAnswer AnswerFileDialog(const std::string& FileName) {
    return [FileName](platform::TComponent* Dialog) {
        auto* D = dynamic_cast<platform::TOpenDialog*>(Dialog);
        ASSERT_NE(D, nullptr) << "a file dialog was expected";
        // The path typed into the file-name box and confirmed; a dialog that refuses it is
        // cancelled, so that the journey goes on.
        EXPECT_TRUE(test::TypeIntoFileDialog(FileName));
        test::ProcessEvents();
        if (test::FileDialogShows()) {
            ADD_FAILURE() << "the file dialog did not take " << FileName;
            D->CloseDialog(false);
        }
    };
}

TDialogAnswer AnswerMessage(int Key) {
    return [Key](platform::TComponent* Dialog) {
        auto* F = dynamic_cast<platform::TForm*>(Dialog);
        ASSERT_NE(F, nullptr) << "a message box was expected";
        test::SendKey(F->ActiveControl() ? F->ActiveControl() : F, uint16_t(Key));
    };
}

TDialogAnswer CancelDialog() {
    return [](platform::TComponent* Dialog) {
        if (auto* D = dynamic_cast<platform::TOpenDialog*>(Dialog)) {
            D->CloseDialog(false);
        } else if (auto* F = dynamic_cast<platform::TForm*>(Dialog)) {
            test::SendKey(F->ActiveControl() ? F->ActiveControl() : F, platform::VK_ESCAPE);
        }
    };
}

} // namespace mv::journey
