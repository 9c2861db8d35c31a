/*
 * Drives the main status bar through a fake host and compares what it shows, paints and runs. A
 * test changes the host's document information or the global options, calls UpdateStatusPanels and
 * then reads panel texts, widths, icons or pixels; progress and status texts are set on the bar
 * directly. Double clicks go through the global command manager to a handler that logs them. The
 * last test fills the information from a laid-out document and feeds it to the same fake host.
 * Options and services are global, so the main fixture saves or clears them around each test.
 */
#include <gtest/gtest.h>

#include <set>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "platform/ui/Forms.h"
#include "shell/MainServices.h"
#include "shell/StatusBar.h"
#include "shell/commands/CommandManager.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv {
namespace statusbar_test {

using namespace platform;

// Turns a colour into the form of a grabbed pixel. ColorToRGB first resolves system colours such
// as clHighlight; then red and blue change places, because a TColor keeps red in its low byte, and
// the alpha is set to full: 0x000000FF (red) becomes 0xFFFF0000.
uint32_t Rgb(TColor c) {
    c = ColorToRGB(c);
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

// The main window's side: one document's information, the insert mode and what the status
// bar asked for.
struct TFakeHost : TStatusBarHost {
    bool HasDoc = true;
    TStatusDocInfo Info;
    bool Wanted = true;
    bool Insert = true;
    int SpellingMenus = 0;
    int BookmarkBrowsers = 0;
    // Without a document the caller's structure is left untouched and the result alone tells the
    // bar that there is nothing to show.
    bool GetActiveDocInfo(TStatusDocInfo& I) override {
        if (HasDoc) I = Info;
        return HasDoc;
    }
    bool StatusBarWanted() override { return Wanted; }
    bool InsertMode() override { return Insert; }
    void ShowSpellingMenuAtCaret() override { ++SpellingMenus; }
    void ShowBookmarkBrowser(TPoint) override { ++BookmarkBrowsers; }
};

// Counts the requests for an interface refresh without running one, so a test must make the
// following update itself.
struct TFakeMain : TInterfaceRefresh {
    int Refreshes = 0;
    void RequestUpdateUI() override { ++Refreshes; }
};

// Records the commands it runs and the go-to mode of 203600.
struct TRecordingHandler : TCommandHandler {
    // Log and GoToModes belong to the test. They must be set before the first command and outlive
    // the handler, which writes through them unchecked.
    std::vector<int32_t>* Log = nullptr;
    std::vector<int>* GoToModes = nullptr;
    bool Execute(TCommandManager&, int32_t Command, const void* Param) override {
        Log->push_back(Command);
        // The go-to command passes its mode as a single byte behind Param; without a parameter no
        // mode is noted.
        if (Command == cmGoToTarget && Param) GoToModes->push_back(*(const uint8_t*)Param);
        return true;
    }
    bool IsEnabled(TCommandManager&, int32_t) override { return true; }
};

struct TEscHost : TCommandHost {
    int Unregistered = 0;
    void UnregisterEscHotKey() override { ++Unregistered; }
};

class StatusBarTest : public ::testing::Test {
protected:
    // Copied when the fixture is constructed, before SetUp changes the global options.
    TOptions SavedOptions = Options;
    TFakeMain Main;
    TFakeHost Host;
    std::unique_ptr<TForm> Form;
    // Owned by Form, which destroys it; the tests hold it just as a plain pointer.
    TMainStatusBar* Bar = nullptr;

    void SetUp() override {
        SetMainServices(RolesOf(Main));
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize(900, 200);
        Bar = new TMainStatusBar(Form.get());
        Bar->SetParent(Form.get());
        Bar->SetHost(&Host);
        // Bits 0 to 12, one for each panel kind, so a test finds any panel it asks for unless it
        // narrows the set.
        Options.View.SBarPanels = 0x1FFF;
        // With Flags2 at 0 the bar reports automatic spellchecking as disabled, so the icon and
        // hint tests need this bit from the start.
        Options.Spellcheck.Flags2 = 0x80;
    }
    void TearDown() override {
        // The form and its bar go first, while the services and options they may still use are in
        // place.
        Form.reset();
        SetMainServices({});
        Options = SavedOptions;
    }
    // The kinds from left to right, with the filler at the end as -1.
    std::vector<int32_t> Kinds() const {
        std::vector<int32_t> K;
        for (int i = 0; i < Bar->PanelCount(); ++i)
            K.push_back(Bar->PanelKind(i));
        return K;
    }
    // The centre of the panel of a kind.
    TPoint PanelCentre(int32_t Kind) const {
        // The panel must be among those built, since the index found is used unchecked.
        TRect R = Bar->GetStatusPanelRect(Bar->FindStatusPanel(Kind));
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
};

// ---- Panels -------------------------------------------------------------------------------

TEST_F(StatusBarTest, PanelsFollowTheOptionBitsInKindOrder) {
    Host.HasDoc = false; // texts wider than a panel would ask for another build
    struct TCase {
        uint16_t Bits;
        std::vector<int32_t> Kinds;
    };
    // Bit n of the options stands for kind n: 0x027F is 0x7F (kinds 0 to 6) plus 0x200 (kind 9).
    // Going from many panels to few, to none and to all also shows that a build leaves nothing of
    // the one before.
    for (const TCase& C : {
             TCase{0x027F, {0, 1, 2, 3, 4, 5, 6, 9, -1}},
             TCase{0x1800, {11, 12, -1}},
             TCase{0x0001, {0, -1}},
             TCase{0, {}}, // no panels, and no filler either
             TCase{0x1FFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1}},
         }) {
        Options.View.SBarPanels = C.Bits;
        Bar->UpdateStatusPanels();
        EXPECT_EQ(Kinds(), C.Kinds) << std::hex << C.Bits;
        EXPECT_EQ(Bar->PanelLayout(), C.Bits);
    }
    // Widths: the scaled default, the filler 10000; owner-drawn panels for 4 and 6.
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkModified))->Width(), ScaleByScreenDPI(52));
    EXPECT_EQ(Bar->Panels(Bar->PanelCount() - 1)->Width(), 10000);
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkStatusIcons))->Style(), psOwnerDraw);
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkSpellcheck))->Style(), psOwnerDraw);
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkWords))->Style(), psText);
    // The filler is never hit; a point beyond the last real panel finds none.
    int32_t Index = 0;
    // Two pixels from the right edge lies on the filler. Index has to become -1 here, though it
    // started as 0, a valid panel.
    EXPECT_EQ(Bar->StatusPanelAtPoint(TPoint{Bar->Width() - 2, 5}, Index), NoStatusPanel);
    EXPECT_EQ(Index, -1);
    EXPECT_EQ(Bar->StatusPanelAtPoint(PanelCentre(spkWords), Index), spkWords);
    EXPECT_EQ(Index, Bar->FindStatusPanel(spkWords));
    // A hidden status bar is left hidden and untouched.
    Host.Wanted = false;
    Options.View.SBarPanels = 0x0001;
    Bar->UpdateStatusPanels();
    EXPECT_FALSE(Bar->Visible());
    // Still the thirteen kinds and the filler of the last case: the new bits 0x0001 are not
    // applied while the bar is hidden.
    EXPECT_EQ(Bar->PanelCount(), 14);
}

TEST_F(StatusBarTest, TextsOfADocumentAtItsCaret) {
    // A reference into the host, so each change below is seen by the next UpdateStatusPanels.
    TStatusDocInfo& D = Host.Info;
    D.Page = 2, D.PageCount = 5, D.Section = 1, D.SectionCount = 3;
    D.PageLine = 4, D.Column = 7, D.LineTopTwips = 1440, D.DocLine = 31;
    D.Modified = true;
    D.Language = 0x0409;
    D.CharsNoSpaces = 12345, D.CharsWithSpaces = 1234567, D.Words = 999;
    D.FileSize = 20480;
    D.WritingTimeMs = 3723999; // 1 h 2 min 3.999 s
    D.TypedChars = 1000;
    D.Icons = {true, false, true};
    D.SpellState = 2;
    Bar->UpdateStatusPanels();
    struct TCase {
        int32_t Kind;
        std::string Text;
    };
    // Compares panel texts by kind, so a case need not know where its panel stands. Texts begin
    // with a blank, thousands are parted by blanks, and the status icons read as one digit each, 1
    // for shown.
    auto Check = [&](std::initializer_list<TCase> Cases) {
        for (const TCase& C : Cases)
            EXPECT_EQ(Bar->PanelText(C.Kind), C.Text) << C.Kind;
    };
    std::string Inch = Bar->PanelText(spkLineColumn).substr(0, 5);
    Check({{spkPageSection, " Page 2/5   Sec 1/3"},
           {spkModified, " Modified"},
           {spkInsertMode, " Ins"},
           {spkStatusIcons, "101"},
           {spkSpellcheck, std::to_string(1 + 4 * 2)},
           {spkCharsNoSpaces, " Chars: 12 345"},
           {spkCharsWithSpaces, " Chars: 1 234 567"},
           {spkWords, " Words: 999"},
           {spkFileSize, " 20 480 bytes"},
           {spkWritingTime, " 01:02:03"},
           {spkWritingSpeed, " 16 chars/min"}}); // 1000 * 60000 / 3723999
    EXPECT_NE(Bar->PanelText(spkLanguage), "");
    EXPECT_EQ(Bar->PanelText(spkLineColumn).substr(0, 4), " At ");
    EXPECT_NE(Bar->PanelText(spkLineColumn).find("  Line 4  Col 7"), std::string::npos);

    // Draft view, overwrite mode, a selection, no language, a short writing time.
    D.DraftView = true, D.PageView = false, D.ViewMode = vmDraft;
    // TypedChars is still 1000, so the empty speed below comes from the short writing time and not
    // from missing characters. A negative file size and language 0 empty their panels. The time is
    // cut to whole seconds: 14999 ms gives 14.
    D.Modified = false, D.Language = 0, D.WritingTimeMs = 14999, D.FileSize = -1;
    Host.Insert = false;
    Bar->UpdateStatusPanels();
    Check({{spkPageSection, " Sec 1/3"},
           {spkLineColumn, " Line 31   Col 7"},
           {spkModified, ""},
           {spkInsertMode, " Ovr"},
           {spkLanguage, ""},
           {spkFileSize, ""},
           {spkWritingTime, " 00:00:14"},
           {spkWritingSpeed, ""}});
    // The line and column text is dropped while there is a selection.
    D.HasSelection = true;
    Bar->UpdateStatusPanels();
    Check({{spkLineColumn, ""}});
    // The Didido Vori document never shows as modified.
    D.Modified = true, D.DididoVori = true;
    Bar->UpdateStatusPanels();
    Check({{spkModified, ""}});

    // While pagination runs the page count shown never falls back.
    D = TStatusDocInfo{};
    // The bar remembers the 7 between updates: the lower count 3 is held back until pagination is
    // complete, and then it replaces the 7.
    D.PageCount = 7, D.PaginationComplete = false;
    Bar->UpdateStatusPanels();
    D.PageCount = 3;
    Bar->UpdateStatusPanels();
    Check({{spkPageSection, " Page 1/7   Sec 1/1"}});
    D.PaginationComplete = true;
    Bar->UpdateStatusPanels();
    Check({{spkPageSection, " Page 1/3   Sec 1/1"}});

    // Without a document every panel is emptied.
    Host.HasDoc = false;
    Bar->UpdateStatusPanels();
    // The loop takes in the filler too.
    for (int i = 0; i < Bar->PanelCount(); ++i)
        EXPECT_EQ(Bar->Panels(i)->Text(), "") << i;
}

// Widening takes two updates. The first finds the text too long, raises the panel's minimum width
// and asks for a refresh; the second builds the panels with that width.
TEST_F(StatusBarTest, ALongCaretTextWidensItsPanelUntilTheViewModeChanges) {
    Host.Info.Page = 123456, Host.Info.PageCount = 999999, Host.Info.SectionCount = 8888;
    Bar->UpdateStatusPanels();
    int32_t Default = ScaleByScreenDPI(50);
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkPageSection))->Width(), Default);
    EXPECT_GT(Bar->PanelMinWidth(spkPageSection), Default);
    // Layout 0 no longer matches the option bits 0x1FFF, which makes the next update build the
    // panels again although the options are unchanged.
    EXPECT_EQ(Bar->PanelLayout(), 0);
    EXPECT_GE(Main.Refreshes, 1);
    Bar->UpdateStatusPanels(); // the refresh the request asked for
    int32_t Wide = Bar->Panels(Bar->FindStatusPanel(spkPageSection))->Width();
    EXPECT_EQ(Wide, Bar->PanelMinWidth(spkPageSection));
    // A short text keeps the wider panel.
    Host.Info.Page = 1, Host.Info.PageCount = 1, Host.Info.SectionCount = 1;
    Bar->UpdateStatusPanels();
    // Shrinking with each shorter text would make the panels jump as the caret moves.
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkPageSection))->Width(), Wide);
    // Another view mode starts again from the default width.
    Host.Info.ViewMode = 2;
    Bar->UpdateStatusPanels();
    EXPECT_EQ(Bar->Panels(Bar->FindStatusPanel(spkPageSection))->Width(), Default);
}

// ---- Progress and status texts -------------------------------------------------------------

TEST_F(StatusBarTest, ProgressMovesForwardInTwentyFiveSteps) {
    Bar->BeginProgress(1000, "Saving...");
    EXPECT_EQ(Bar->StatusMode(), smProgress);
    EXPECT_TRUE(Bar->SimplePanel());
    EXPECT_TRUE(Bar->ProgressShown());
    EXPECT_TRUE(Bar->ProgressBarVisible());
    EXPECT_EQ(Bar->GetStatusText(), "Saving...");
    // The bar starts to the right of the status text, so its left edge depends on that text.
    EXPECT_GT(Bar->ProgressBarRect().Left, 20);
    std::set<int32_t> Steps;
    // A step is 40 units here, and feeding every value from 0 to 1000 shows that no step is
    // skipped.
    for (int32_t Done = 0; Done <= 1000; ++Done) {
        Bar->SetProgress(Done);
        Steps.insert(Bar->ProgressStep());
    }
    EXPECT_EQ(Steps.size(), 26u); // 0 and 25 visible steps
    EXPECT_EQ(Bar->ProgressPosition(), ProgressMax);
    // Never backwards.
    Bar->BeginProgress(100, "Again");
    Bar->SetProgress(50);
    int32_t Pos = Bar->ProgressPosition();
    EXPECT_EQ(Pos, 13); // 50 * 25 / 100 rounded
    // 10 of 100 would be an earlier step, so the call must leave the bar where it is.
    Bar->SetProgress(10);
    Bar->SetProgress(50);
    EXPECT_EQ(Bar->ProgressPosition(), Pos);
    // A huge total does not overflow.
    Bar->BeginProgress(2000000000, "Big");
    // 1000000000 * 25 exceeds 32 bits, so the step needs wider arithmetic. Half of the total is
    // 12.5 steps, rounded to 13.
    Bar->SetProgress(1000000000);
    EXPECT_EQ(Bar->ProgressStep(), 13);
    // True fills the bar to its end, from step 13 here, before the panels return.
    Bar->EndProgress(true);
    EXPECT_EQ(Bar->ProgressPosition(), ProgressMax);
    EXPECT_EQ(Bar->StatusMode(), smPanels);
    EXPECT_FALSE(Bar->SimplePanel());
    EXPECT_FALSE(Bar->ProgressShown());
    EXPECT_FALSE(Bar->ProgressBarVisible());
    // A hidden status bar ignores progress altogether.
    Bar->SetVisible(false);
    Bar->BeginProgress(10, "Hidden");
    EXPECT_EQ(Bar->StatusMode(), smPanels);
    EXPECT_FALSE(Bar->ProgressShown());
}

// Only the first save keeps text and mode; further ones just raise the nesting count, and the
// restore that brings it back to 0 puts the kept state back.
TEST_F(StatusBarTest, NestedStatesRestoreTheOutermostTextOnce) {
    Bar->SetStatusText("Ready");
    Bar->SetStatusMode(smSimpleText);
    Bar->SaveStatusBarState();
    Bar->BeginProgress(10, "Outer");
    Bar->SaveStatusBarState();
    Bar->SetStatusText("Inner");
    Bar->RestoreStatusBarState(); // not the last: nothing comes back
    EXPECT_EQ(Bar->GetStatusText(), "Inner");
    EXPECT_EQ(Bar->StatusMode(), smProgress);
    // Ending the progress goes to the panels, not to the simple text that was there before; that
    // is left to the outer restore.
    Bar->EndProgress(false);
    EXPECT_EQ(Bar->StatusMode(), smPanels);
    Bar->RestoreStatusBarState();
    EXPECT_EQ(Bar->StatusNesting(), 0);
    EXPECT_EQ(Bar->GetStatusText(), "Ready");
    EXPECT_EQ(Bar->StatusMode(), smSimpleText);
    EXPECT_FALSE(Bar->ProgressBarVisible());
    // An unbalanced restore changes nothing.
    Bar->SetStatusText("Later");
    // The count is already 0 and must not go below it, or the next save would not count as the
    // outermost.
    Bar->RestoreStatusBarState();
    EXPECT_EQ(Bar->GetStatusText(), "Later");
    EXPECT_EQ(Bar->StatusNesting(), 0);
    // From the panels: the restore brings the panels back without touching the text.
    Bar->SetStatusMode(smPanels);
    Bar->SaveStatusBarState();
    Bar->BeginProgress(5, "Working");
    // The progress was never ended, so the restore itself has to take the progress bar away.
    Bar->RestoreStatusBarState();
    EXPECT_EQ(Bar->StatusMode(), smPanels);
    EXPECT_FALSE(Bar->ProgressBarVisible());
}

// One progress run inside another: text, step and the bar's place are saved, overwritten by the
// inner run and put back.
TEST_F(StatusBarTest, SavedProgressComesBackAfterANestedOne) {
    Bar->BeginProgress(100, "Loading main");
    Bar->SetProgress(40);
    // The inner run's longer text moves the bar, so an equal left edge afterwards shows that the
    // place was restored as well.
    int32_t Left = Bar->ProgressBarRect().Left;
    Bar->SaveProgressState();
    Bar->BeginProgress(10, "Loading a linked file, longer text");
    Bar->SetProgress(10);
    Bar->EndProgress(true);
    Bar->RestoreProgressState();
    EXPECT_EQ(Bar->StatusMode(), smProgress);
    EXPECT_EQ(Bar->GetStatusText(), "Loading main");
    // 40 of 100 is step 10 of 25.
    EXPECT_EQ(Bar->ProgressPosition(), 10);
    EXPECT_EQ(Bar->ProgressBarRect().Left, Left);
    Bar->SetProgress(40); // the step was kept: no move
    EXPECT_EQ(Bar->ProgressPosition(), 10);
}

TEST_F(StatusBarTest, PaintedProgressBarFillsItsShare) {
    // The bar is painted for the pixel grab only on a shown form.
    Form->Show();
    Bar->BeginProgress(100, "Counting");
    for (int32_t Done : {0, 50, 100}) {
        Bar->SetProgress(Done);
        TBitmapPixels Px = GrabPixels(Bar);
        ASSERT_EQ(Px.Width, Bar->Width());
        TRect R = Bar->ProgressBarRect();
        int32_t Y = (R.Top + R.Bottom) / 2;
        // Pixels lie row by row, so a point is Y * Width + X. The checked at() throws for a point
        // outside the picture instead of reading past it.
        auto At = [&](int32_t X) { return Px.Pixels.at(size_t(Y) * size_t(Px.Width) + size_t(X)); };
        int32_t Filled = 0;
        // The whole row is counted, not just the bar's rectangle, so highlight colour painted
        // outside the bar would fail the comparison too.
        for (int32_t X = 0; X < Px.Width; ++X)
            if (At(X) == Rgb(clHighlight)) ++Filled;
        // One frame pixel on each side is not filled.
        int32_t Inner = R.Width() - 2;
        // The share follows the step and not the exact count: 50 of 100 fills 13 steps' worth, and
        // the division drops the fraction.
        EXPECT_EQ(Filled, Inner * Bar->ProgressPosition() / ProgressMax) << Done;
        // The frame is there at every position.
        EXPECT_EQ(At(R.Left), Rgb(clBtnShadow));
        EXPECT_EQ(At(R.Right - 1), Rgb(clBtnShadow));
    }
    Bar->EndProgress(true);
    Form->Hide();
}

// ---- Clicks, hints and the spellcheck icon --------------------------------------------------

TEST_F(StatusBarTest, DoubleClicksRunTheirPanelsCommands) {
    // The manager is global, so the handler and host set here must be taken off at the end, before
    // the locals they point to go away.
    TCommandManager& M = GetCommandManager();
    TEscHost Esc;
    M.SetHost(&Esc);
    // The lists stand outside the handler because the manager takes ownership of it below, while
    // the test goes on reading them.
    std::vector<int32_t> Log;
    std::vector<int> Modes;
    auto Handler = std::make_unique<TRecordingHandler>();
    Handler->Log = &Log;
    Handler->GoToModes = &Modes;
    M.RemoveHandlers();
    M.AddHandler(std::move(Handler), {TCommandRange::File, TCommandRange::Edit, TCommandRange::Font,
                                      TCommandRange::ParamEdit});
    TDoc Doc{true};
    TTargetDocScope Target(M, &Doc);

    Host.Info.PageCount = 4;
    Bar->UpdateStatusPanels();
    struct TCase {
        int32_t Kind;
        // Matters for the page and section panel, whose left half goes to a page and right half to
        // a section; 5 pixels either side of the centre tell them apart.
        int32_t Dx; // from the panel's centre
        std::vector<int32_t> Commands;
    };
    for (const TCase& C :
         {TCase{spkInsertMode, 0, {cmToggleInsertOverwrite}}, TCase{spkLanguage, 0, {cmLanguage}},
          TCase{spkWords, 0, {cmWordCount}}, TCase{spkFileSize, 0, {cmWordCount}},
          TCase{spkModified, 0, {}}, // not modified: no save
          TCase{spkWritingTime, 0, {}}, TCase{spkPageSection, -5, {cmGoToTarget}},
          TCase{spkPageSection, 5, {cmGoToTarget}}, TCase{spkLineColumn, 0, {cmGoToTarget}}}) {
        Log.clear();
        TPoint P = PanelCentre(C.Kind);
        Bar->StatusBarDblClick(TPoint{P.X + C.Dx, P.Y});
        EXPECT_EQ(Log, C.Commands) << C.Kind;
    }
    // One mode for each of the three go-to cases, in the order of the table.
    EXPECT_EQ(Modes, (std::vector<int>{0, 1, 3})); // page (left half), section, line
    // No panel update follows, so the double click has to ask the host for the current state to
    // find the document modified.
    Host.Info.Modified = true;
    Log.clear();
    Bar->StatusBarDblClick(PanelCentre(spkModified));
    EXPECT_EQ(Log, std::vector<int32_t>{cmSaveDocument});
    // The spellcheck icon gives Escape back and runs the spelling action.
    Bar->StatusBarDblClick(PanelCentre(spkSpellcheck));
    EXPECT_EQ(Host.SpellingMenus, 1);
    EXPECT_EQ(Esc.Unregistered, 1);
    // Without a document nothing runs.
    Host.HasDoc = false;
    Log.clear();
    Bar->StatusBarDblClick(PanelCentre(spkInsertMode));
    EXPECT_TRUE(Log.empty());
    // The handler writes to the local lists and the host is a local too; left in the global
    // manager, both would be used after this test.
    M.RemoveHandlers();
    M.SetHost(nullptr);
}

TEST_F(StatusBarTest, HintsAndContextMenusFollowThePanelUnderTheMouse) {
    Host.Info.Icons = {false, true, false};
    Host.Info.SpellState = 4;
    Bar->UpdateStatusPanels();
    EXPECT_EQ(Bar->StatusBarHintAt(PanelCentre(spkInsertMode)),
              "Insert/Overwrite mode (double click to toggle)");
    EXPECT_EQ(Bar->StatusBarHintAt(PanelCentre(spkWords)), "");
    TRect Icons = Bar->GetStatusPanelRect(Bar->FindStatusPanel(spkStatusIcons));
    EXPECT_EQ(Bar->StatusBarHintAt(TPoint{Icons.Left + 3, 5}), "");
    // An icon cell is 15 pixels wide: 3 lies in the first cell, whose icon is off and gives no
    // hint, and 18 in the second, whose icon is shown.
    EXPECT_EQ(Bar->StatusBarHintAt(TPoint{Icons.Left + 18, 5}), "Restored from Safe Copy");
    // The first 44 characters are the state's sentence; what follows it is checked further down.
    EXPECT_EQ(Bar->StatusBarHintAt(PanelCentre(spkSpellcheck)).substr(0, 44),
              "Automatic spellchecking: operation complete.");
    // The handler gives the hint with line feeds and asks for it again after a second, so the
    // spellcheck state's text follows the check while the pointer rests.
    platform::THintInfo Info;
    Info.CursorPos = PanelCentre(spkSpellcheck);
    Bar->ShowStatusBarHint(Info);
    EXPECT_EQ(Info.ReshowTimeout, 1000);
    EXPECT_NE(Info.Hint.find(u"misspellings.\nRight-click"), WideString::npos);
    EXPECT_EQ(Info.Hint.find(u'\r'), WideString::npos);
    // Cleared, so that the 1000 from the spellcheck hint cannot pass for the result of the next
    // call.
    Info = {};
    Info.CursorPos = PanelCentre(spkWords);
    Bar->ShowStatusBarHint(Info);
    EXPECT_EQ(Info.ReshowTimeout, 0);
    // The hint reads the option at the time of the call, with no panel update in between.
    Options.Spellcheck.Flags2 = 0;
    EXPECT_EQ(Bar->StatusBarHintAt(PanelCentre(spkSpellcheck)),
              "Automatic spellchecking disabled.\rRight-click for options.");

    EXPECT_EQ(Bar->GetStatusBarPopupMenu(PanelCentre(spkSpellcheck)), TStatusPopup::Spellcheck);
    EXPECT_EQ(Bar->GetStatusBarPopupMenu(PanelCentre(spkWritingSpeed)), TStatusPopup::WritingData);
    EXPECT_EQ(Bar->GetStatusBarPopupMenu(PanelCentre(spkWords)), TStatusPopup::General);
    EXPECT_EQ(Bar->GetStatusBarPopupMenu(PanelCentre(spkLineColumn)), TStatusPopup::None);
    // The line panel has no popup menu: asking for one opens the bookmark browser through the host
    // instead.
    EXPECT_EQ(Host.BookmarkBrowsers, 1);
    Host.Info.EditingHeaderFooter = true;
    EXPECT_EQ(Bar->GetStatusBarPopupMenu(PanelCentre(spkPageSection)), TStatusPopup::None);
    // Still 1: while a header or footer is edited the browser is not opened.
    EXPECT_EQ(Host.BookmarkBrowsers, 1);
    Host.HasDoc = false;
    EXPECT_EQ(Bar->StatusBarHintAt(PanelCentre(spkInsertMode)), "");
    // Without a document the spellcheck panel falls back to the general menu.
    EXPECT_EQ(Bar->GetStatusBarPopupMenu(PanelCentre(spkSpellcheck)), TStatusPopup::General);
}

TEST_F(StatusBarTest, SpellcheckIconAnimatesOnlyWhileChecking) {
    Host.Info.SpellState = 5;
    Bar->UpdateStatusPanels();
    std::vector<int32_t> Indices;
    std::set<std::string> Texts;
    // Seven rounds for six phases, so that the last one shows the step from 10 back to 5.
    for (int i = 0; i < 7; ++i) {
        Indices.push_back(Bar->SpellcheckIconIndex());
        Texts.insert(Bar->PanelText(spkSpellcheck));
        Bar->SpellcheckIconStep();
    }
    EXPECT_EQ(Indices, (std::vector<int32_t>{5, 6, 7, 8, 9, 10, 5}));
    // The phase is part of the panel's text, so a step changes the text.
    EXPECT_EQ(Texts.size(), 6u); // each phase repaints the icon
    // Done, off, hidden: no animation.
    Host.Info.SpellState = 3;
    Bar->UpdateStatusPanels();
    Bar->SpellcheckIconStep();
    EXPECT_EQ(Bar->SpellcheckIconIndex(), 3);
    // The option wins over the document's state: a running check (5) shows index 0 once
    // spellchecking is off.
    Options.Spellcheck.Flags2 = 0;
    Host.Info.SpellState = 5;
    Bar->UpdateStatusPanels();
    EXPECT_EQ(Bar->SpellcheckIconIndex(), 0);
    Host.Info.Hidden = true;
    Bar->UpdateStatusPanels();
    // Hidden comes before the option, which is still off here: no icon at all instead of index 0.
    EXPECT_EQ(Bar->SpellcheckIconIndex(), -1);
}

TEST_F(StatusBarTest, OwnerDrawnPanelsPaintTheShownIcons) {
    // Just the two owner-drawn panels, each bit made from its kind.
    Options.View.SBarPanels = (1 << spkStatusIcons) | (1 << spkSpellcheck);
    Host.Info.Icons = {true, false, true};
    Host.Info.SpellState = 2;
    Bar->UpdateStatusPanels();
    Form->Show();
    TBitmapPixels Px = GrabPixels(Bar);
    ASSERT_EQ(Px.Width, Bar->Width());
    // Pixels of a rectangle that differ from the status bar's colour.
    auto Drawn = [&](const TRect& R) {
        int N = 0;
        // Clipped to the picture, since a panel's rectangle may reach past its edge.
        for (int32_t Y = R.Top; Y < R.Bottom && Y < Px.Height; ++Y)
            for (int32_t X = R.Left; X < R.Right && X < Px.Width; ++X)
                if (Px.Pixels.at(size_t(Y) * size_t(Px.Width) + size_t(X)) != Rgb(clBtnFace)) ++N;
        return N;
    };
    TRect Icons = Bar->GetStatusPanelRect(Bar->FindStatusPanel(spkStatusIcons));
    auto Cell = [&](int i) {
        // The cell of icon i, two pixels short at top and bottom to keep the panel's edges out of
        // the count.
        return TRect{Icons.Left + 15 * i, Icons.Top + 2, Icons.Left + 15 * i + 15,
                     Icons.Bottom - 2};
    };
    // More than 10 pixels tells a picture from a few stray ones without fixing the picture itself;
    // the icon switched off must leave its cell empty.
    EXPECT_GT(Drawn(Cell(0)), 10);
    EXPECT_EQ(Drawn(Cell(1)), 0);
    EXPECT_GT(Drawn(Cell(2)), 10);
    TRect Spell = Bar->GetStatusPanelRect(Bar->FindStatusPanel(spkSpellcheck));
    Spell.Right -= 2; // the separator line
    EXPECT_GT(Drawn(Spell), 10);
    // A hidden document shows no spellcheck icon and no picture's magenta anywhere.
    Host.Info.Hidden = true;
    Bar->UpdateStatusPanels();
    Bar->Repaint();
    // Drawn holds Px by reference, so it now counts in this new picture.
    Px = GrabPixels(Bar);
    EXPECT_EQ(Drawn(Spell), 0);
    for (uint32_t P : Px.Pixels)
        ASSERT_NE(P, 0xFFFF00FFu);
    Form->Hide();
}

// ---- A real document ----------------------------------------------------------------------

} // namespace statusbar_test

class StatusDocInfoTest : public test::WindowFixture {};

TEST_F(StatusDocInfoTest, CaretPlaceOfASmallDocument) {
    Open("First paragraph\\par Second\\par Third", 600, 400);
    Doc->SetCaretAt(1, 3, 0, 4);
    TStatusDocInfo Info;
    FillStatusDocInfo(*Doc, Info);
    EXPECT_EQ(Info.DocKey, Doc.get());
    EXPECT_EQ(Info.Page, 1);
    EXPECT_EQ(Info.PageCount, 1);
    EXPECT_TRUE(Info.PaginationComplete);
    EXPECT_EQ(Info.Section, 1);
    EXPECT_EQ(Info.SectionCount, 1);
    EXPECT_FALSE(Info.HasSelection);
    EXPECT_EQ(Info.DocLine, 2);
    EXPECT_EQ(Info.PageLine, 2);
    EXPECT_EQ(Info.Column, 4);
    // The second line lies below the top margin, a line further down than the first.
    TStatusDocInfo First;
    Doc->SetCaretAt(0, 0, 0, 4);
    FillStatusDocInfo(*Doc, First);
    EXPECT_EQ(First.PageLine, 1);
    EXPECT_GT(First.LineTopTwips, 0);
    EXPECT_GT(Info.LineTopTwips, First.LineTopTwips);
    // 1440 twips are an inch, far more than one line of text: the distance is a line's height and
    // not a page's.
    EXPECT_LT(Info.LineTopTwips - First.LineTopTwips, 1440);
    EXPECT_FALSE(Info.Modified);
    EXPECT_EQ(Info.Icons, (std::array<bool, 3>{false, false, false}));

    // The texts the panels show for it.
    statusbar_test::TFakeHost Host;
    // The filled information goes through the fake host, so the bar shows what a document really
    // yields. Host stands before the form and so outlives the bar that points to it.
    Host.Info = Info;
    platform::TForm Form(nullptr);
    // Owned by the form, which destroys it at the end of the test.
    TMainStatusBar* Bar = new TMainStatusBar(&Form);
    Bar->SetParent(&Form);
    Bar->SetHost(&Host);
    // Bits 0 and 1: the page and section panel and the line and column panel.
    Options.View.SBarPanels = 0x3;
    Bar->UpdateStatusPanels();
    EXPECT_EQ(Bar->PanelText(spkPageSection), " Page 1/1   Sec 1/1");
    std::string LineCol = Bar->PanelText(spkLineColumn);
    EXPECT_EQ(LineCol.substr(0, 4), " At ");
    // The last 15 characters are the line and column. The distance between them and " At " depends
    // on the layout and is left out.
    EXPECT_EQ(LineCol.substr(LineCol.size() - 15), "  Line 2  Col 4");
    Host.Info.DraftView = true;
    Bar->UpdateStatusPanels();
    // Draft view drops the distance and counts lines through the document instead of the page; in
    // this one-page document both are 2.
    EXPECT_EQ(Bar->PanelText(spkLineColumn), " Line 2   Col 4");
}

} // namespace mv
