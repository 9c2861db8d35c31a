// The user-journey suite's step runner: a journey is a test on the real program's main window
// (made by the program's own start, see JourneyMain.cpp) that the user drives with keys, the
// mouse, the wheel, menus and dialogs. After every step the runner lets the events and one
// idle pass run and checks what every step must keep:
// - repaint invariance: each shown window's pixels equal those of a full repaint of the same
//   state, painted controls starting from new images as in a window mapped anew (the
//   document caret hidden, timers held); a failing step keeps both pictures in the artifacts;
// - fresh state: the enabled, checked and visible state of every main-menu command, every
//   status-bar text and the main window's caption equal a fresh computation;
// - nothing lost: while the journey holds something copied or cut, Paste is available;
// - scroll bars: every scroll bar a document window shows is seen as the bar draws itself;
// - the user's place: after a step that changes the view, the zoom, full screen, print
//   preview, the window's size or the active document (and not the caret), the caret's line
//   is on screen if it was when that document was last looked at;
// - a quiet toolkit: the toolkit printed no warning during the step (JourneyMain records them);
// - user folders only: nothing is written in the working folder or the program's data;
// Dialogs that open during a step are answered by the step's scripted answers, after the
// same repaint check on the dialog. A step named in tests/e2e/pending.txt still runs, but its
// failures (and those of the journey's checks up to its next step) are reported as pending
// with the fault named there, so the suite stays green until the fault is mended (the step
// then says it passes and can leave the list).
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Controls.h"

namespace mv {

class TDoc;
class TDocForm;
class TMainForm;

namespace platform {
class TComponent;
class TListBox;
class TMenuItem;
} // namespace platform

namespace journey {

// Answers one dialog shown modally during a step; gets the dialog's component.
using TDialogAnswer = std::function<void(platform::TComponent* Dialog)>;

class TJourney : public ::testing::Test {
protected:
    // What the journey left open goes without questions.
    void CloseAllDocuments();
    void SetUp() override;
    void TearDown() override;

    // Runs one step of the journey and checks the oracles after it.
    void Step(const std::string& Name, const std::function<void()>& Action);
    // The dialogs the next step opens get these answers, in order; a dialog beyond them is a
    // failure (and is closed with Escape).
    void AnswerDialogs(std::vector<TDialogAnswer> Answers);

    // ---- Input, as the user gives it
    // A key to the control that has the keyboard (the active document's view without one).
    void Key(uint16_t VirtualKey, platform::TShiftState Shift = {});
    // Text typed key by key.
    void Type(const std::string& Text);
    // A key, or text, to a given control (a box of a dialog or window that has the keyboard).
    void KeyTo(platform::TWinControl* Control, uint16_t VirtualKey,
               platform::TShiftState Shift = {});
    void TypeTo(platform::TWinControl* Control, const std::string& Text);
    // A click in the middle of a control (a button).
    void ClickOn(platform::TControl* Control);
    // Clicks the main menu's item of a command; it must show and be enabled.
    void Menu(int32_t Command);
    // Mouse events on the active document's view, in its client coordinates.
    void Click(TPoint P, platform::TShiftState Shift = {});
    void Drag(TPoint From, TPoint To, platform::TShiftState Shift = {});
    void Wheel(int Delta);
    // The client point of a character of the active document (its line's vertical middle).
    TPoint PointAt(int32_t Par, int32_t Char);

    // ---- State
    // The first list box among a panel's own controls (the Lists tab's list); null when none.
    static platform::TListBox* ListBoxIn(platform::TWinControl* Panel);
    TMainForm& Main();
    TDoc& Doc(); // the active document (fails the test when none)
    TDocForm& Form();
    int DocCount();
    // A file in the journey's private folder.
    std::string PathOf(const std::string& Name) const;
    // The document's words and formats, paragraph by paragraph (body text).
    static std::vector<std::string> Describe(TDoc& Doc);
    // The plain text of a story of the document (0: the body), paragraphs joined by "|".
    static std::string Text(TDoc& Doc, int Story = 0);

    // Every further dialog of the step gets this answer (message boxes whose number depends
    // on the program's questions).
    void AnswerEveryDialog(TDialogAnswer Answer) { FEveryDialog = std::move(Answer); }
    // Document windows may stay maximised after the steps (see Step).
    void AllowMaximized(bool Allow) { FAllowMaximized = Allow; }
    // Writes a small RTF file of paragraphs (joined by "|" in Body) into the private folder.
    std::string WriteRtf(const std::string& Name, const std::string& Body);
    // Prints the active document into a PDF file through the program's printing path (the
    // print dialog is the toolkit's own and announces no modal loop to answer), as a step.
    void PrintToPdf(const std::string& StepName, const std::string& Pdf);
    // The format of the character run that holds Word in a described paragraph ("" if none).
    static std::string FormatOf(const std::string& Described, const std::string& Word);

    // The journey copied or cut text: from now on Paste must be available.
    void HoldsClipboard(bool Holds) { FClipboardHeld = Holds; }

    // The dialogs answered during the journey: caption, then the texts they showed.
    std::vector<std::string> Dialogs;

    // The idle handler run as the main loop runs it when the user pauses.
    void IdlePass();

private:
    void CheckOracles(const std::string& Step);
    void CheckRepaint(const std::string& Step);
    void CheckRepaintOf(platform::TWinControl* Window, const std::string& Step,
                        const std::string& Which);
    void CheckFreshState(const std::string& Step);
    void CheckNothingLost(const std::string& Step);
    void CheckScrollBarsShown(const std::string& Step);
    void CheckToolkitQuiet(const std::string& When);
    // The working folder stays empty and the program's data unchanged (WriteOracle.h).
    void CheckUserFoldersOnly(const std::string& Step);
    void CheckPlaceKept(const std::string& Step);
    void ModalBegun(platform::TComponent* Dialog);
    void EndPendingStep();
    void RestoreMaximized();

    std::string FStep;
    std::deque<TDialogAnswer> FAnswers;
    TDialogAnswer FEveryDialog;
    bool FAllowMaximized = false;
    // The pending step whose failures are being caught.
    std::string FPendingKey, FPendingReason;
    std::unique_ptr<::testing::TestPartResultArray> FPendingFailures;
    std::unique_ptr<::testing::ScopedFakeTestPartResultReporter> FPendingCatch;
    bool FClipboardHeld = false;
    std::filesystem::path FDir;
    // How each document was last seen at the end of a step (the place oracle).
    struct TPlaceSeen {
        std::string FileName;
        int32_t CaretPar = 0, CaretChar = 0;
        bool Selection = false;
        std::string View; // view mode, zoom, preview, full screen, window size, active
        bool CaretLineShown = false;
    };
    std::map<const TDoc*, TPlaceSeen> FPlaces;
    const TDoc* FLastActive = nullptr;
};

// Dialog answers.
TDialogAnswer AnswerFileDialog(const std::string& FileName); // OK with the file
TDialogAnswer AnswerMessage(int Key);                        // a key to the box (VK_RETURN, 'N')
TDialogAnswer CancelDialog();                                // Escape

// The toolkit's warnings printed since the last call (recorded by the journey suite's message
// handler, JourneyMain.cpp), oldest first.
std::vector<std::string> TakeToolkitWarnings();

// The folder the failing steps' pictures go to.
const std::filesystem::path& ArtifactsDir();
// The files of other programs beside the project ("" when the corpus is absent).
std::filesystem::path CorpusDir();
// The font family the journeys' font configuration leaves out of the system's folders, for a
// journey to install while the program runs (JourneyMain.cpp).
inline constexpr const char* InstalledFontFamily = "Z003";

} // namespace journey
} // namespace mv
