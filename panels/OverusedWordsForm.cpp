/*
 * Shows a floating window that finds repeated words, lists word frequencies and finds overlong
 * sentences in the active document. User choices go straight into the global Options, and
 * UpdateControls sets the buttons from there. The frequency page runs through RefreshFrequencies,
 * which has the document counted, builds FEntries and FOccurrences and fills the list box in the
 * same order, so a list index is also an index into FEntries. Edits of the word lists go to the
 * data of one language, which is then stored. A count stopped with Escape blocks further counting
 * until Resume clears the flag. One window exists at a time, reached through the functions at the
 * end.
 */
#include "panels/OverusedWordsForm.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Services.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "foundation/ui/StrEditFrm.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/KeyState.h"
#include "proofing/DocProofing.h"
#include "proofing/OverusedWords.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

using dlgparts::Make;

constexpr int32_t OverusedHelpTopic = 20020;
constexpr const char* NoRepetitionsText = "No word repetitions.";
constexpr const char* NoOverlongText = "No overlong sentences.";
constexpr const char* WordsInSentenceFmt = "Words in sentence: %d";
constexpr const char* GroupSeparator = " / ";
// Room the list keeps between an entry's text and its count.
constexpr int EntryCountGap = 15;

// Passed by the four toggle buttons to OptionBtnClick to tell them apart.
constexpr int OptionUnwantedTop = 895, OptionGrouped = 896, OptionNumerals = 897,
              OptionPhrases = 898;

// The custom word lists: which list, the editor's caption, label and explanation.
struct TWordListKind {
    // "%s" is replaced by the name of the language whose list is edited.
    const char* Caption;
    const char* Label;
    // "\r" starts a new line in the note under the editor.
    const char* Explanation;
};
// The index is the Tag given to WordlistBtnClick, which picks the list with the same numbers: 0
// words to ignore, 1 inflected forms, 2 homophones. Row order and that choice must change
// together.
const TWordListKind WordListKinds[] = {
    {"Words to ignore: %s", "Word to &ignore:",
     "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic"},
    {"Inflected forms: %s", "&Inflected forms:",
     "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rclose,"
     "closing\rbad,worse,worst"},
    {"Homophones: %s", "&Homophones:",
     "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rI,eye\r"
     "allusion,elusion,illusion"},
};

// The single window, created by the first ShowOverusedWordsWindow and null again after
// FreeOverusedWordsWindow.
TOverusedWordsForm* TheWindow = nullptr;

// Escape stopped the last count; nothing is counted again until Resume.
bool CountCancelled() {
    return GetCommandManager().CancelRequested();
}

// Puts N in place of the first "%d", so 42 gives "Words in sentence: 42"; a text without "%d"
// comes back unchanged.
std::string FormatCount(const char* Fmt, int32_t N) {
    std::string S = Fmt;
    const size_t At = S.find("%d");
    if (At != std::string::npos) S.replace(At, 2, std::to_string(N));
    return S;
}

// The parts of a custom-list line between its commas, blanks around them removed (empty
// parts kept).
std::vector<std::string> CommaParts(const std::string& Line) {
    std::vector<std::string> Parts;
    size_t i = 0;
    // "<=" lets the loop run once more after a trailing comma: "a," gives "a" and an empty part,
    // and an empty line gives one empty part. Callers rely on this to notice missing words.
    while (i <= Line.size()) {
        size_t e = Line.find(',', i);
        if (e == std::string::npos) e = Line.size();
        std::string W = Line.substr(i, e - i);
        // For a part of blanks alone, find_first_not_of returns npos and everything is erased; the
        // next line then gets npos + 1 = 0 and erases nothing more.
        W.erase(0, W.find_first_not_of(' '));
        W.erase(W.find_last_not_of(' ') + 1);
        Parts.push_back(std::move(W));
        i = e + 1;
    }
    return Parts;
}

// A line of a custom list: its words separated by commas, empty ones dropped; empty when
// fewer than two words are left.
std::string NormalizeGroupLine(const std::string& Line) {
    std::string Out;
    size_t Words = 0;
    // Words counts the parts kept so far, so the comma goes before each one but the first: "a, ,b"
    // becomes "a,b".
    for (const std::string& W : CommaParts(Line))
        if (!W.empty()) Out += (Words++ ? "," : "") + W;
    return Words >= 2 ? Out : std::string();
}

// Whether the editor may add the line: two words (ignore pairs) or two or more.
bool ValidGroupLine(const std::string& Text, bool Pairs) {
    if (Text.empty() || Text.back() == ',') return false;
    const std::vector<std::string> Parts = CommaParts(Text);
    // Stricter than NormalizeGroupLine, which drops empty parts: "a,,b" is refused here so that
    // the user completes the line.
    if (std::any_of(Parts.begin(), Parts.end(), [](const std::string& W) { return W.empty(); }))
        return false;
    // "bad,worse,worst" passes as a set of forms but not as a pair to ignore, which needs exactly
    // two words.
    return Pairs ? Parts.size() == 2 : Parts.size() >= 2;
}

TSpeedButton* OptionButton(TComponent* Owner, TWinControl* Parent, int Left, const char* Caption,
                           const char* Hint) {
    auto* B = Make<TSpeedButton>(Owner, Parent, Left, 8, 30, 24, Caption);
    B->SetHint(Hint);
    B->SetShowHint(true);
    return B;
}

} // namespace

// The whole text and count of an entry of the frequency list that its row cuts, shown over the
// row: the text in the list's font size, red for an unwanted entry, and the count in bold at
// the right.
class TOverusedWordsLstBxHintWindow : public platform::THintWindow {
public:
    explicit TOverusedWordsLstBxHintWindow(platform::TComponent* AOwner)
        : platform::THintWindow(AOwner) {
        SetColor(platform::clInfoBk);
        Font().SetName("Arial");
    }
    // Filled in by WordLstBxHintShow before the window is shown; Paint and the width measurement
    // use nothing else of the entry.
    WideString Text, Count;
    bool Unwanted = false;

    // The width of S in the font of the hint, bold or not.
    int TextWidth(const WideString& S, bool Bold) {
        // A separate canvas lets the width be found before the hint has its place on the screen,
        // and leaves the hint's own font style untouched when bold is measured.
        platform::TCanvas Measure;
        Measure.Font().Assign(Font());
        Measure.Font().SetStyle(Bold ? platform::TFontStyles{platform::fsBold}
                                     : platform::TFontStyles{});
        return Measure.TextWidth(S);
    }

    // Draws on one line, centred vertically: the text 5 pixels from the left edge, the count
    // ending 4 pixels from the right. The rectangle was made wide enough for both by
    // WordLstBxHintShow, so nothing is cut here.
    void Paint() override {
        platform::TCanvas& C = Canvas();
        const TRect R = ClientRect();
        C.Brush().Color = platform::clInfoBk;
        C.FillRect(R);
        // With a clear brush TextOut draws the letters alone, without a filled box behind them;
        // the solid style is put back at the end.
        C.Brush().Style = platform::bsClear;
        C.Font().SetStyle({});
        C.Font().SetColor(Unwanted ? TColor(0x0000FF) : platform::clInfoText);
        const int H = R.Bottom - R.Top;
        C.TextOut(R.Left + 5, R.Top + (H - C.TextHeight(Text)) / 2, Text);
        C.Font().SetStyle({platform::fsBold});
        C.TextOut(R.Right - 4 - C.TextWidth(Count), R.Top + (H - C.TextHeight(Count)) / 2, Count);
        C.Brush().Style = platform::bsSolid;
    }
};

// Builds the three pages, then loads the two numeric fields, then connects most of the handlers.
// The check boxes and toggles get their state later from UpdateControls, which
// ShowOverusedWordsWindow calls before the window appears.
TOverusedWordsForm::TOverusedWordsForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner) {
    SetCaption("Overused Words");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetClientSize(430, 360);
    SetHelpTopic(OverusedHelpTopic);
    PgCtrl = Make<TPageControl>(this, this, 8, 8, 414, 312);
    RepetitionsPage = Make<TTabSheet>(this, PgCtrl, 0, 0, 406, 284, " Repetitions ");
    RepetitionsPage->SetPageControl(PgCtrl);
    FrequenciesPage = Make<TTabSheet>(this, PgCtrl, 0, 0, 406, 284, " Frequencies ");
    FrequenciesPage->SetPageControl(PgCtrl);
    SentencesPage = Make<TTabSheet>(this, PgCtrl, 0, 0, 406, 284, "Overlong Sentences");
    SentencesPage->SetPageControl(PgCtrl);

    // " Repetitions "
    TTabSheet* R = RepetitionsPage;
    InflectChkBx = Make<TCheckBox>(this, R, 12, 12, 220, 19, "Report in&flected forms");
    InflectBtn = AddDialogButton(R, "&Custom...", 300, 10, 90, 23);
    HomophoneChkBx = Make<TCheckBox>(this, R, 12, 44, 220, 19, "Report &homophones");
    HomophoneBtn = AddDialogButton(R, "C&ustom...", 300, 42, 90, 23);
    IgnoredBtn = AddDialogButton(R, "Words to I&gnore...", 12, 80, 150, 23);
    MinDistUpDnEdt = dlgparts::NumEdit(this, R, 200, 126, 70, 1, 500, 0, "");
    AddDialogLabel(R, "Ign&ore repetitions\rseparated by at least", 12, 124, MinDistUpDnEdt);
    AddDialogLabel(R, "words", 294, 130);
    PrevBtn = AddDialogButton(R, "&Previous", 12, 240, 90, 25);
    NextBtn = AddDialogButton(R, "&Next", 110, 240, 90, 25);
    IgnoreBtn = AddDialogButton(R, "Always &Ignore", 208, 240, 110, 25);

    // " Frequencies "
    TTabSheet* F = FrequenciesPage;
    SortAZBtn = OptionButton(this, F, 8, "AZ", "Sort in alphabetical order");
    Sort90Btn = OptionButton(this, F, 40, "90", "Sort by frequency");
    // Both in group 1 without AllowAllUp, so exactly one of the two sort orders is down once
    // UpdateControls has pressed one.
    for (TSpeedButton* B : {SortAZBtn, Sort90Btn})
        B->SetGroupIndex(1);
    UnwantedToTopBtn = OptionButton(this, F, 80, "!", "Bring unwanted words to top");
    InflectedBtn = OptionButton(this, F, 112, "/", "Group inflected forms");
    NumeralsBtn = OptionButton(this, F, 144, "12", "Report numerals");
    PhrasesBtn = OptionButton(this, F, 176, "ab", "Report phrases");
    const std::pair<TSpeedButton*, int> OptionButtons[] = {{UnwantedToTopBtn, OptionUnwantedTop},
                                                           {InflectedBtn, OptionGrouped},
                                                           {NumeralsBtn, OptionNumerals},
                                                           {PhrasesBtn, OptionPhrases}};
    int Group = 2;
    for (const auto& [B, Tag] : OptionButtons) {
        // Each toggle gets a group of its own, 2 to 5, and may be released, which makes the four
        // independent of one another.
        B->SetGroupIndex(Group++);
        B->SetAllowAllUp(true);
        // The init capture copies the tag into the handler, since the loop's binding is gone by
        // the time of a click.
        B->OnClick = [this, Tag = Tag](TObject*) { OptionBtnClick(Tag); };
    }
    for (TSpeedButton* B : {SortAZBtn, Sort90Btn})
        B->OnClick = [this](TObject*) {
            // False while UpdateControls sets the buttons; without the test that would be taken
            // for a click.
            if (!ControlsReady) return;
            const bool Alpha = SortAZBtn->Down();
            // A click on the button already down changes nothing, so the list isn't sorted again.
            if (Alpha == Options.OverusedWords.AlphaSort) return;
            Options.OverusedWords.AlphaSort = Alpha;
            // Mode 1: another order needs no new count.
            RefreshFrequencies(1);
        };
    WordLstBx = Make<TListBox>(this, F, 8, 56, 210, 220);
    AddDialogLabel(F, "&Words && phrases:", 8, 38, WordLstBx);
    // Rows of one fixed height, drawn by DrawEntry; WordLstBxHintShow depends on this to find the
    // row under the cursor by division.
    WordLstBx->SetStyle(lbOwnerDrawFixed);
    WordLstBx->OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        WordLstBxHintShow(Info);
    };
    WordLstBx->OnMouseLeave = [this](TObject*) { HideEntryHint(); };
    WordLstBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        DrawEntry(Index, Rect);
    };
    WordLstBx->OnClick = [this](TObject*) { UpdateControls(); };
    WordLstBx->OnDblClick = [this](TObject*) { SelAllBtnClick(); };
    // Has the same place and size as the list, so it covers the list completely while a count is
    // stopped.
    AbortedPanel = Make<TPanel>(this, F, 8, 56, 210, 220);
    AbortedPanel->SetCaption("Operation aborted by user.");
    AbortedPanel->SetBevelOuter(platform::bvLowered);
    AbortedPanel->SetVisible(false);
    ResumeBtn = AddDialogButton(AbortedPanel, "Resume", 60, 140, 90, 25);
    ResumeBtn->OnClick = [this](TObject*) { ResumeBtnClick(); };
    // The buttons take the page's right part, wide enough for their captions.
    PrevOccurBtn = AddDialogButton(F, "&Previous Occurence", 226, 56, 172, 25);
    NextOccurBtn = AddDialogButton(F, "&Next Occurence", 226, 86, 172, 25);
    SelAllBtn = AddDialogButton(F, "Select &All Occurences", 226, 116, 172, 25);
    UnwantedBtn = AddDialogButton(F, "&Unwanted Words && Phrases...", 226, 160, 172, 25);
    AddToUnwantedBtn = AddDialogButton(F, "+", 226, 190, 84, 25);
    AddToUnwantedBtn->SetHint("Add highlighted item to Unwanted Words & Phrases");
    // An en dash: set as UTF-16, the program's code page may not hold it.
    RmvFromUnwantedBtn = AddDialogButton(F, "", 314, 190, 84, 25);
    RmvFromUnwantedBtn->SetCaptionW(u"\u2013");
    RmvFromUnwantedBtn->SetHint("Remove highlighted item from Unwanted Words & Phrases");
    WordLstBxPopupMenu = new TPopupMenu(this);
    SendToClipboardMenuItem = new TMenuItem(WordLstBxPopupMenu);
    SendToClipboardMenuItem->SetCaption("Send to &Clipboard");
    WordLstBxPopupMenu->Items()->Add(SendToClipboardMenuItem);
    WordLstBx->SetPopupMenu(WordLstBxPopupMenu);

    // "Overlong Sentences"
    TTabSheet* S = SentencesPage;
    SentSizeEdt = dlgparts::NumEdit(this, S, 150, 12, 70, 2, 500, 0, "");
    AddDialogLabel(S, "&Sentences of at least", 12, 16, SentSizeEdt);
    AddDialogLabel(S, "words are overlong", 244, 16);
    SentPrevBtn = AddDialogButton(S, "&Previous", 12, 240, 90, 25);
    SentNextBtn = AddDialogButton(S, "&Next", 110, 240, 90, 25);

    CloseBtn = AddDialogButton(this, "Close", 332, 328, 90, 25);
    CloseBtn->SetCancel(true);

    // The stored numbers are brought into the range of their fields, 1 to 500 here and 2 to 500
    // below, so that a setting outside it doesn't start out as an invalid entry.
    MinDistUpDnEdt->SetValue(std::clamp(Options.OverusedWords.MinDistance, 1, 500));
    SentSizeEdt->SetValue(std::clamp(Options.OverusedWords.SentSize, 2, 500));

    InflectChkBx->OnClick = [this](TObject*) {
        if (!ControlsReady) return;
        // Stored at once, not on closing; UpdateControls then enables or disables the Custom
        // button beside the box.
        Options.OverusedWords.ReportInflected = InflectChkBx->Checked();
        UpdateControls();
    };
    HomophoneChkBx->OnClick = [this](TObject*) {
        if (!ControlsReady) return;
        Options.OverusedWords.ReportHomophones = HomophoneChkBx->Checked();
        UpdateControls();
    };
    IgnoredBtn->OnClick = [this](TObject*) { WordlistBtnClick(0); };
    InflectBtn->OnClick = [this](TObject*) { WordlistBtnClick(1); };
    HomophoneBtn->OnClick = [this](TObject*) { WordlistBtnClick(2); };
    PrevBtn->OnClick = [this](TObject*) { FindWordBtnClick(true); };
    NextBtn->OnClick = [this](TObject*) { FindWordBtnClick(false); };
    IgnoreBtn->OnClick = [this](TObject*) { IgnoreBtnClick(); };
    PrevOccurBtn->OnClick = [this](TObject*) { FindOccurrence(true); };
    NextOccurBtn->OnClick = [this](TObject*) { FindOccurrence(false); };
    SelAllBtn->OnClick = [this](TObject*) { SelAllBtnClick(); };
    UnwantedBtn->OnClick = [this](TObject*) { UnwantedBtnClick(); };
    AddToUnwantedBtn->OnClick = [this](TObject*) { AddRmvUnwantedBtnClick(true); };
    RmvFromUnwantedBtn->OnClick = [this](TObject*) { AddRmvUnwantedBtnClick(false); };
    SendToClipboardMenuItem->OnClick = [this](TObject*) { SendToClipboard(); };
    SentPrevBtn->OnClick = [this](TObject*) { FindSentBtnClick(true); };
    SentNextBtn->OnClick = [this](TObject*) { FindSentBtnClick(false); };
    // The window is only hidden: its list, its snapshot and the chosen page are still there when
    // it is shown again.
    CloseBtn->OnClick = [this](TObject*) { Hide(); };
    // Changing the page and activating the window both ask for mode 0, which counts again only if
    // the document or an option changed since the last list.
    PgCtrl->OnChange = [this](TObject*) { RefreshFrequencies(0); };
    OnActivate = [this](TObject*) { RefreshFrequencies(0); };
    PgCtrl->SetActivePage(RepetitionsPage);
}

TDoc* TOverusedWordsForm::ActiveDoc() {
    // A closed document is never kept: the active one replaces it.
    if (TDoc* Active = GetActiveDoc()) FDoc = Active;
    return FDoc;
}

// Tells whether the selection is still exactly the pair found last, in the same document. It
// decides whether Always Ignore is enabled, where WindowLanguage looks, and what FindRepetition is
// told about the current selection.
bool TOverusedWordsForm::RepetitionSelected() {
    TDoc* D = ActiveDoc();
    if (!D || D != FPairDoc || !D->Selection || D->Selection->Count() != 2) return false;
    auto Same = [](const TDocRange& A, const TDocRange& B) {
        return ComparePos(A.From, B.From) == 0 && ComparePos(A.To, B.To) == 0;
    };
    // Both ranges must match at both ends and in the order they were found; a selection widened by
    // one character no longer counts.
    return Same(*D->Selection->Ranges(0), FPair.First) &&
           Same(*D->Selection->Ranges(1), FPair.Second);
}

// Picks the language whose word lists the buttons edit: that of the first word of a selected pair,
// otherwise the language set for typing, with 0x0409 when there is no document or no language set.
uint32_t TOverusedWordsForm::WindowLanguage() {
    TDoc* D = ActiveDoc();
    if (!D) return 0x0409;
    if (RepetitionSelected())
        return uint32_t(D->GetLanguageAt(FPair.First.From.Par, FPair.First.From.Char));
    return uint32_t(D->TypingFormat.Language > 0 ? D->TypingFormat.Language : 0x0409);
}

// Brings the controls in line with Options, the selection and the list. It doesn't count or fill
// the list, so it may be called after any change, and RefreshFrequencies ends with it on each of
// its paths.
void TOverusedWordsForm::UpdateControls() {
    // The controls set here raise no handlers; they answer the user again afterwards, however
    // this ends.
    struct TSettingControls {
        bool& Ready;
        explicit TSettingControls(bool& R) : Ready(R) { Ready = false; }
        ~TSettingControls() { Ready = true; }
    } Setting(ControlsReady);
    const TOverusedWordsOptions& O = Options.OverusedWords;
    InflectChkBx->SetChecked(O.ReportInflected);
    HomophoneChkBx->SetChecked(O.ReportHomophones);
    InflectBtn->SetEnabled(O.ReportInflected);
    HomophoneBtn->SetEnabled(O.ReportHomophones);
    IgnoreBtn->SetEnabled(RepetitionSelected());
    UnwantedToTopBtn->SetDown(O.BringUnwantedToTop);
    InflectedBtn->SetDown(O.GroupInflected);
    NumeralsBtn->SetDown(O.ReportNumerals);
    PhrasesBtn->SetDown(O.ReportPhrases);
    (O.AlphaSort ? SortAZBtn : Sort90Btn)->SetDown(true);
    // Only the frequency page is covered; the other two pages stay usable after a stopped count.
    if (PgCtrl->ActivePage() == FrequenciesPage && CountCancelled()) {
        // The count was stopped: the list is covered until Resume.
        AbortedPanel->SetVisible(true);
        AbortedPanel->BringToFront();
        for (TButton* B : {PrevOccurBtn, NextOccurBtn, SelAllBtn, UnwantedBtn, AddToUnwantedBtn,
                           RmvFromUnwantedBtn})
            B->SetEnabled(false);
        // Going on would hide the panel and enable the buttons again.
        return;
    }
    AbortedPanel->SetVisible(false);
    UnwantedBtn->SetEnabled(true);
    const bool Any = !FEntries.empty();
    PrevOccurBtn->SetEnabled(Any);
    NextOccurBtn->SetEnabled(Any);
    SelAllBtn->SetEnabled(Any);
    const int I = WordLstBx->ItemIndex();
    // True as soon as one word of a grouped entry is on the unwanted list, so for a group with one
    // such word Remove is offered and Add is not.
    bool InUnwanted = false;
    if (Any && I >= 0 && size_t(I) < FEntries.size() && FLangData) {
        const std::string& Text = FEntries[size_t(I)].Text;
        size_t From = 0;
        while (From <= Text.size()) {
            size_t At = Text.find(GroupSeparator, From);
            if (At == std::string::npos) At = Text.size();
            if (FLangData->IsUnwanted(Text.substr(From, At - From))) InUnwanted = true;
            // 3 is the length of GroupSeparator. For "go / went" the separator is at 2 and the
            // next word starts at 5; after "went" From becomes 12, past the length 9, and the loop
            // ends.
            From = At + 3;
        }
    }
    RmvFromUnwantedBtn->SetEnabled(Any && InUnwanted);
    AddToUnwantedBtn->SetEnabled(Any && !InUnwanted);
}

// Selects the ranges in the document and scrolls to them. The caret is placed first and the
// selection made afterwards; an empty list leaves the caret and selection as they are.
void TOverusedWordsForm::SelectRanges(TDoc& D, const std::vector<TDocRange>& Ranges,
                                      bool Repetition) {
    if (Ranges.empty()) return;
    const TDocRange& F = Ranges.front();
    // A reported pair leaves the caret at the end of its first word, where the next search
    // starts: at its start, Next would find the same pair again.
    const TDocPos& Caret = Repetition ? F.To : F.From;
    D.SetCaretAt(Caret.Par, Caret.Char, 4, 0);
    for (size_t i = 0; i < Ranges.size(); ++i) {
        const TDocRange& X = Ranges[i];
        // The last argument is 0 for the first range and 4 for the others, so that the later
        // ranges join the first in one selection. RepetitionSelected needs both ranges of a pair
        // there.
        D.SetSelection(X.From.Par, X.From.Char, X.To.Par, X.To.Char, i == 0 ? 0 : 4);
    }
    D.UpdateCurrentFormat();
    DocLayout(D).ScrollCaretIntoView(Ranges.size() > 1 ? 2 : 1);
    PagePainting().RepaintView(D);
}

// Looks for the next or previous pair of repeated words, selects it and remembers it in FPair.
// When nothing is found, the selection and the remembered pair stay as they were.
void TOverusedWordsForm::FindWordBtnClick(bool Backward) {
    if (!MinDistUpDnEdt->IsValid()) {
        MinDistUpDnEdt->ReportInvalid();
        return;
    }
    // The typed text was checked first; ReadValue takes it over before Value is asked for.
    MinDistUpDnEdt->ReadValue();
    TDoc* D = ActiveDoc();
    if (!D) return;
    Options.OverusedWords.MinDistance = MinDistUpDnEdt->Value();
    Options.OverusedWords.ReportInflected = InflectChkBx->Checked();
    if (D->EditedHeaderFooter) GetCommandManager().Execute(cmHeaderFooter);
    TRepetitionOptions O;
    O.MinDistance = Options.OverusedWords.MinDistance;
    O.ReportInflected = Options.OverusedWords.ReportInflected;
    O.ReportHomophones = Options.OverusedWords.ReportHomophones;
    TRepetition Pair;
    // The fourth argument says whether the pair of the last search is still selected, so it must
    // be worked out before SelectRanges changes the selection.
    const bool Found = FindRepetition(*D, Backward, O, RepetitionSelected(), Pair);
    if (Found) {
        SelectRanges(*D, {Pair.First, Pair.Second}, true);
        // Set before UpdateControls, which compares the selection with FPair and enables Always
        // Ignore only when they agree.
        FPair = Pair;
        FPairDoc = D;
    }
    UpdateControls();
    // Shown last, when the controls are already up to date behind the message.
    if (!Found) ShowInfoMsg(NoRepetitionsText);
}

// Adds the selected pair to the words to ignore for its language and takes the selection away. The
// two texts are read before that, since the pair is known only by its ranges.
void TOverusedWordsForm::IgnoreBtnClick() {
    TDoc* D = ActiveDoc();
    if (!D || !RepetitionSelected()) return;
    std::string A, B;
    D->GetRangeText(FPair.First, A);
    D->GetRangeText(FPair.Second, B);
    // WindowLanguage depends on the pair still being selected, so it is asked before
    // ClearSelection.
    TOverusedWords_LangData& Data = GetOverusedWordsData(WindowLanguage());
    // The same form as a line of the custom list, "problem,problematic", so the pair can later be
    // edited there.
    Data.WordsToIgnore.push_back(A + "," + B);
    Data.SortLists();
    StoreOverusedWordsData();
    D->ClearSelection(0);
    // Forgets the pair: selecting the same two words by hand doesn't make it the found pair again.
    FPairDoc = nullptr;
    UpdateControls();
}

// Edits one of the three custom lists in a string list dialog. Cancel leaves the data untouched;
// otherwise the list is rebuilt from the dialog's lines, its indexes are made anew and the data is
// stored.
void TOverusedWordsForm::WordlistBtnClick(int Tag) {
    if (Tag < 0 || Tag > 2) return;
    const uint32_t Lang = WindowLanguage();
    TOverusedWords_LangData& Data = GetOverusedWordsData(Lang);
    // A reference into the language's data, so clearing and filling List changes what
    // StoreOverusedWordsData stores.
    std::vector<std::string>& List = Tag == 0   ? Data.WordsToIgnore
                                     : Tag == 1 ? Data.UserInflectedGroups
                                                : Data.UserHomophoneGroups;
    const TWordListKind& K = WordListKinds[Tag];
    std::string Caption = K.Caption;
    // Each caption in WordListKinds must contain "%s": without it find returns npos and replace
    // throws std::out_of_range.
    Caption.replace(Caption.find("%s"), 2, GetLanguageName(Lang));
    platform::TStringList Items;
    for (const std::string& L : List)
        Items.Add(L);
    const bool Pairs = Tag == 0;
    const std::string Explanation = K.Explanation;
    if (!EditStringListDialog(
            Items, nullptr, Caption, K.Label, Lang, OverusedHelpTopic, true,
            [Pairs](const std::string& Text) { return ValidGroupLine(Text, Pairs); }, {},
            [Explanation](TStrLstEditForm& Form) {
                // The note is placed from the height before the form grows; the 90 pixels added
                // afterwards make the room for it at the bottom.
                TLabel* Note = AddDialogLabel(&Form, "", 8, Form.ClientHeight() - 4);
                Note->SetCaption(Explanation);
                Form.SetClientHeight(Form.ClientHeight() + 90);
            }))
        return;
    List.clear();
    for (int i = 0; i < Items.Count(); ++i) {
        // Lines are tidied once more, whatever the dialog let through: " close , closing" is kept
        // as "close,closing", while "close" alone is dropped.
        const std::string Line = NormalizeGroupLine(Items.Strings(i));
        if (!Line.empty()) List.push_back(Line);
    }
    if (Pairs) Data.SortLists();
    // Comes after the list has its final content, because the indexes are built from it.
    Data.RebuildUserIndexes();
    StoreOverusedWordsData();
}

// Finds the next or previous sentence with at least the given number of words and selects it. The
// number is stored in Options even when there is no document to search.
void TOverusedWordsForm::FindSentBtnClick(bool Backward) {
    if (!SentSizeEdt->IsValid()) {
        SentSizeEdt->ReportInvalid();
        return;
    }
    SentSizeEdt->ReadValue();
    Options.OverusedWords.SentSize = SentSizeEdt->Value();
    TDoc* D = ActiveDoc();
    if (!D) return;
    TDocRange R;
    int32_t Words = 0;
    if (!FindOverlongSentence(*D, Backward, Options.OverusedWords.SentSize, R, Words)) {
        ShowInfoMsg(NoOverlongText);
        return;
    }
    SelectRanges(*D, {R});
    // The status line is optional; without it the sentence is selected and its word count isn't
    // shown.
    if (TStatusLine* Status = MainServices().Status) {
        Status->SetStatusMode(2);
        Status->SetStatusText(FormatCount(WordsInSentenceFmt, Words));
    }
}

// Flips the stored option itself and doesn't look at the button; UpdateControls then presses or
// releases the button to match, so the two can't drift apart.
void TOverusedWordsForm::OptionBtnClick(int Tag) {
    if (!ControlsReady) return;
    TOverusedWordsOptions& O = Options.OverusedWords;
    bool* Option = Tag == OptionUnwantedTop ? &O.BringUnwantedToTop
                   : Tag == OptionGrouped   ? &O.GroupInflected
                   : Tag == OptionNumerals  ? &O.ReportNumerals
                                            : &O.ReportPhrases;
    *Option = !*Option;
    // Each of the four options is compared with the snapshot in mode 0, so a flip always makes the
    // list be built again.
    RefreshFrequencies(0);
}

// Mode 0 brings the list up to date, counting and rebuilding unless the snapshot still fits; mode
// 1 sorts the entries already there. Both then refill the list box and try to keep the selected
// word and its place on the screen.
void TOverusedWordsForm::RefreshFrequencies(int Mode) {
    TDoc* D = ActiveDoc();
    // Nothing is counted for a page that isn't shown, nor after Escape until Resume has cleared
    // the flag.
    if (PgCtrl->ActivePage() != FrequenciesPage || !D || CountCancelled()) {
        UpdateControls();
        return;
    }
    const TOverusedWordsOptions& O = Options.OverusedWords;
    TFrequencyOptions Now;
    Now.AlphaSort = O.AlphaSort;
    Now.BringUnwantedToTop = O.BringUnwantedToTop;
    Now.GroupInflected = O.GroupInflected;
    Now.ReportNumerals = O.ReportNumerals;
    Now.ReportPhrases = O.ReportPhrases;
    const TWordFrequencyData& Data = DocProofing(*D).WordFrequencies;
    // The count is current if no operation was done, undone or redone since: both serials must
    // still equal the document's.
    const bool Current = Data.Exists() && Data.Serial == D->GetLastOperationSerial() &&
                         Data.RedoSerial == D->GetRedoOperationSerial();
    // AlphaSort is left out of the comparison: its buttons ask for mode 1, which sorts without
    // counting.
    if (Mode == 0 && FSnapValid && FSnapDoc == D && Current && Data.Serial == FSnapSerial &&
        Data.RedoSerial == FSnapRedo && Now.BringUnwantedToTop == FSnapOptions.BringUnwantedToTop &&
        Now.GroupInflected == FSnapOptions.GroupInflected &&
        Now.ReportNumerals == FSnapOptions.ReportNumerals &&
        Now.ReportPhrases == FSnapOptions.ReportPhrases) {
        UpdateControls();
        return;
    }
    // The selection is read before the entries are replaced, since the index means nothing in the
    // new list. Of a group its first word is remembered, "go" for "go / went"; a single word is
    // taken whole.
    const int Old = WordLstBx->ItemIndex();
    std::string Remembered;
    if (Old >= 0 && size_t(Old) < FEntries.size())
        Remembered =
            FEntries[size_t(Old)].Text.substr(0, FEntries[size_t(Old)].Text.find(GroupSeparator));
    // How many rows the selected entry stood below the top of the list, used at the end to scroll
    // it back to the same height.
    const int Distance = Old >= 0 ? Old - WordLstBx->TopIndex() : 0;
    if (Mode == 0) {
        AbortedPanel->SetVisible(false);
        {
            // Escape may stop the count: pending events run between its stages, with the
            // user's input to every window held back so that the document stays as it is.
            platform::TUserInputBlock Block;
            // Declared after Block and therefore ended before it, so the user's input stays held
            // back until the cancellable run is over.
            TCancellableRunScope Run(GetCommandManager());
            if (platform::Application) platform::Application->ProcessMessages();
            DocProofing(*D).CollectWordFrequencies();
        }
        // Data refers to the document's own record, so Language and the serials read from here on
        // are those of the new count. FLangData is kept for the drawing, the hint and the
        // unwanted-word buttons.
        FLangData = &GetOverusedWordsData(uint32_t(Data.Language));
        if (CountCancelled() || !Data.Exists()) {
            FEntries.clear();
            FOccurrences.Clear();
        } else {
            BuildFrequencyList(Data, *FLangData, Now, FEntries, FOccurrences);
        }
        // Records what the list was built from. Without data there is no valid snapshot, and the
        // next mode 0 call counts again.
        FSnapDoc = Data.Exists() ? D : nullptr;
        FSnapSerial = Data.Serial;
        FSnapRedo = Data.RedoSerial;
        FSnapOptions = Now;
        FSnapValid = FSnapDoc != nullptr;
    } else if (FLangData) {
        // Works on the entries and occurrences as they stand; after a change to the unwanted words
        // it can also move entries to or from the top.
        SortFrequencyList(FEntries, FOccurrences, *FLangData, Now);
    }
    // A stopped count leaves an empty list, and UpdateControls covers it with the panel that holds
    // Resume.
    if (CountCancelled()) {
        WordLstBx->Items().Clear();
        UpdateControls();
        return;
    }
    if (FLangData) SetFontCharsetForLang(WordLstBx->Font(), uint32_t(Data.Language));
    TStrings& Items = WordLstBx->Items();
    // BeginUpdate and EndUpdate keep the list from repainting for each row. The items go in one
    // for one with FEntries, and the methods that use ItemIndex rely on that.
    Items.BeginUpdate();
    Items.Clear();
    for (const TFrequencyEntry& E : FEntries)
        Items.Add(E.Text);
    Items.EndUpdate();
    int I = -1;
    for (size_t k = 0; k < FEntries.size() && I < 0; ++k)
        if (FLangData && FLangData->SameWordIgnoringCase(FEntries[k].Text, Remembered)) I = int(k);
    // A word that went into a group: the last group that holds it.
    for (size_t k = FEntries.size(); I < 0 && FLangData && Now.GroupInflected && k-- > 0;) {
        const std::string& T = FEntries[k].Text;
        // Entries without a separator were compared whole in the loop above, so only groups are
        // left to look at.
        if (T.find(GroupSeparator) == std::string::npos) continue;
        for (size_t From = 0; From <= T.size() && I < 0;) {
            size_t At = T.find(GroupSeparator, From);
            if (At == std::string::npos) At = T.size();
            // Each word of the group is compared by itself: after grouping is switched on, a
            // remembered "went" is found in "go / went".
            if (FLangData->SameWordIgnoringCase(T.substr(From, At - From), Remembered))
                I = int(k);
            From = At + std::string_view(GroupSeparator).size();
        }
    }
    // The remembered word is gone or nothing was selected: the first entry is taken, and an empty
    // list keeps -1.
    if (I < 0 && !FEntries.empty()) I = 0;
    WordLstBx->SetItemIndex(I);
    if (I >= 0) {
        const int Rows =
            std::max(1, WordLstBx->ClientHeight() / std::max(1, WordLstBx->ItemHeight()));
        // Keeps the old height in the view but never lets the entry leave it. With 10 rows, entry
        // 25 and distance 4 the top is 21; with distance 12 it would be 13, which hides entry 25,
        // so 25 - 10 + 1 = 16 is used; a negative distance is held at 25.
        WordLstBx->SetTopIndex(std::min(I, std::max(std::max(0, I - Distance), I - Rows + 1)));
    }
    UpdateControls();
}

// An index outside the list, such as -1 for no selection, gives 0.
int32_t TOverusedWordsForm::EntryCountAt(int Index) const {
    return Index >= 0 && size_t(Index) < FEntries.size()
               ? EntryCount(FEntries[size_t(Index)], FOccurrences)
               : 0;
}

void TOverusedWordsForm::ResumeBtnClick() {
    // Cleared first, because RefreshFrequencies returns at once while the flag is set.
    GetCommandManager().SetStateFlag(TCommandStateFlags::CancelRequested, false);
    RefreshFrequencies(0);
}

// Draws one row: the count in bold at the right, then the text in what room is left, cut with
// "..." if needed. The count comes first because its width decides that room.
void TOverusedWordsForm::DrawEntry(int Index, const TRect& Rect) {
    TCanvas& C = WordLstBx->Canvas();
    C.FillRect(Rect);
    // The row's background is already filled, so a row without an entry behind it appears blank.
    if (CountCancelled() || Index < 0 || size_t(Index) >= FEntries.size()) return;
    const TFrequencyEntry& E = FEntries[size_t(Index)];
    if (EntryIsUnwanted(E, FOccurrences)) C.Font().SetColor(0x0000FF);
    const WideString Count = TStrings::ToWide(FormatNumberSpaced(EntryCount(E, FOccurrences)));
    const int H = Rect.Bottom - Rect.Top;
    const platform::TFontStyles Style = C.Font().Style();
    platform::TFontStyles Bold = Style;
    // Adds bold to the style the row came with; the saved style is put back before the text is
    // measured, since bold letters would give other widths.
    C.Font().SetStyle(Bold << platform::fsBold);
    const int CountWidth = C.TextWidth(Count);
    C.TextOut(Rect.Right - 4 - CountWidth, Rect.Top + (H - C.TextHeight(Count)) / 2, Count);
    C.Font().SetStyle(Style);
    WideString Text = TStrings::ToWide(E.Text);
    // In a row 210 wide with a count of 20 the text may take 210 - 20 - 15 = 175 pixels.
    const int Room = Rect.Right - Rect.Left - CountWidth - EntryCountGap;
    if (C.TextWidth(Text) > Room) {
        // Characters go one by one from the end until text and dots fit together; in a very narrow
        // row the dots alone remain.
        while (!Text.empty() && C.TextWidth(Text + u"...") > Room)
            Text.pop_back();
        Text += u"...";
    }
    C.TextOut(Rect.Left + 4, Rect.Top + (H - C.TextHeight(Text)) / 2, Text);
}

// Decides whether the row under the cursor needs the larger hint and shows, moves or hides it. The
// hint appears for rows whose text DrawEntry cuts, so both use the same gap and widths.
void TOverusedWordsForm::WordLstBxHintShow(platform::THintInfo& Info) {
    // The hint is a window of its own, never the plain text hint.
    Info.Hint.clear();
    const int ItemHeight = std::max(1, WordLstBx->ItemHeight());
    // With rows 16 high, Y = 40 is row 2; if entry 5 is at the top, the cursor is over entry 7.
    const int Row = Info.CursorPos.Y / ItemHeight;
    const int I = Row + WordLstBx->TopIndex();
    if (CountCancelled() || Info.CursorPos.Y < 0 || I < 0 || size_t(I) >= FEntries.size()) {
        HideEntryHint();
        return;
    }
    // Created on first need and then used again for each row; the form owns it.
    if (!FEntryHint) FEntryHint = new TOverusedWordsLstBxHintWindow(this);
    TOverusedWordsLstBxHintWindow& H = *FEntryHint;
    const TFrequencyEntry& E = FEntries[size_t(I)];
    // Size and character set have to match the list before the widths are measured further down.
    H.Font().SetSize(WordLstBx->Font().Size());
    if (FLangData) SetFontCharsetForLang(H.Font(), FLangData->Language | 0x400);
    H.Text = TStrings::ToWide(E.Text);
    H.Count = TStrings::ToWide(FormatNumberSpaced(EntryCount(E, FOccurrences)));
    H.Unwanted = EntryIsUnwanted(E, FOccurrences);
    const int TextWidth = H.TextWidth(H.Text, false), CountWidth = H.TextWidth(H.Count, true);
    if (TextWidth + CountWidth + EntryCountGap <= WordLstBx->ClientWidth()) {
        HideEntryHint();
        return;
    }
    const TPoint Origin = WordLstBx->ClientOrigin();
    const int Left = Origin.X - 2, Top = Origin.Y + Row * ItemHeight - 1;
    // Wider than the two texts and their gap by 10 pixels, which covers the margins of 5 and 4 in
    // Paint. A text of 180 and a count of 20 give 225. The height reaches one pixel beyond the row
    // above and below.
    const TRect R{Left, Top, Left + TextWidth + 10 + CountWidth + EntryCountGap,
                  Top + ItemHeight + 2};
    FEntryHintIndex = I;
    // The same width again: the shown window only paints anew.
    if (EntryHint() && H.Width() == R.Width()) {
        H.SetBounds(R.Left, R.Top, R.Width(), R.Height());
        H.Invalidate();
    } else {
        H.ActivateHintW(R, H.Text);
    }
}

void TOverusedWordsForm::HideEntryHint() {
    // -1 stands for no entry. The window object stays for the next hint; only its handle is
    // released.
    FEntryHintIndex = -1;
    if (FEntryHint) FEntryHint->ReleaseHandle();
}

// Gives the hint window only while it is visible, so callers need not know that a hidden one is
// kept.
platform::THintWindow* TOverusedWordsForm::EntryHint() const {
    return FEntryHint && FEntryHint->Visible() ? FEntryHint : nullptr;
}

// Goes from the caret to the nearest occurrence of the selected entry and wraps round at either
// end. With occurrences at 5, 20 and 40 and the caret at 20, Next picks 40 and Previous 5; from 40
// Next returns to 5.
void TOverusedWordsForm::FindOccurrence(bool Previous) {
    TDoc* D = ActiveDoc();
    const int I = WordLstBx->ItemIndex();
    if (!D || I < 0 || size_t(I) >= FEntries.size()) return;
    const std::vector<TDocRange> Ranges = EntryOccurrences(FEntries[size_t(I)], FOccurrences);
    if (Ranges.empty()) return;
    const TDocPos Caret = D->Caret;
    const TDocRange* Pick = nullptr;
    if (Previous) {
        // Runs through without a break, so the last range that starts before the caret stays
        // picked. This and the search for Next take the ranges to be in document order.
        for (const TDocRange& R : Ranges)
            if (ComparePos(R.From, Caret) < 0) Pick = &R;
        if (!Pick) Pick = &Ranges.back();
    } else {
        for (const TDocRange& R : Ranges)
            if (ComparePos(R.From, Caret) > 0) {
                Pick = &R;
                break;
            }
        if (!Pick) Pick = &Ranges.front();
    }
    // Leaves the caret at the start of the occurrence, and the comparisons above are strict, so
    // the next click moves on instead of finding the same one.
    SelectRanges(*D, {*Pick});
}

void TOverusedWordsForm::SelAllBtnClick() {
    TDoc* D = ActiveDoc();
    const int I = WordLstBx->ItemIndex();
    if (!D || I < 0 || size_t(I) >= FEntries.size()) return;
    // Selects the occurrences together; SelectRanges does nothing if there are none.
    SelectRanges(*D, EntryOccurrences(FEntries[size_t(I)], FOccurrences));
}

// Adds the selected entry to the unwanted words or takes it off. The change goes into the
// language's list, into the counts the open documents already hold and into this window's entries,
// so no document has to be counted again.
void TOverusedWordsForm::AddRmvUnwantedBtnClick(bool Add) {
    const int I = WordLstBx->ItemIndex();
    if (!FLangData || I < 0 || size_t(I) >= FEntries.size()) return;
    const std::string Text = FEntries[size_t(I)].Text;
    std::vector<std::string> Parts;
    // A group is split into its words, and each is added or removed separately: "go / went" puts
    // both "go" and "went" on the list.
    for (size_t From = 0; From <= Text.size();) {
        size_t At = Text.find(GroupSeparator, From);
        if (At == std::string::npos) At = Text.size();
        Parts.push_back(Text.substr(From, At - From));
        From = At + std::string_view(GroupSeparator).size();
    }
    auto& U = FLangData->Unwanted;
    for (size_t k = Parts.size(); k-- > 0;) {
        const std::string& Part = Parts[k];
        // Case is ignored both ways: adding skips a word that is there in other capitals, and
        // removing erases every such variant.
        auto Same = [&](const std::string& W) { return FLangData->SameWordIgnoringCase(W, Part); };
        if (!Add)
            U.erase(std::remove_if(U.begin(), U.end(), Same), U.end());
        else if (std::none_of(U.begin(), U.end(), Same))
            U.push_back(Part);
        UpdateUnwantedInAllDocs(Part, Add);
    }
    // Sorted and stored once, after all words of the group are in.
    FLangData->SortLists();
    StoreOverusedWordsData();
    // The list is adjusted in place: the documents' counts stand as they are.
    SetEntryUnwanted(FEntries, FOccurrences, size_t(I), Add);
    // Mode 1 sorts the adjusted entries, so with unwanted words brought to the top the entry moves
    // there at once.
    RefreshFrequencies(1);
}

// Passes one changed word on to the frequency data of each open document, so their lists agree
// with the unwanted list without a new count.
void TOverusedWordsForm::UpdateUnwantedInAllDocs(const std::string& Part, bool Unwanted) {
    std::vector<TDoc*> Docs;
    for (auto& Doc : GetDocDispatcher().Docs)
        Docs.push_back(Doc.get());
    // The active document may be missing from the dispatcher's list; it is added only then, so
    // none is updated twice.
    if (TDoc* D = ActiveDoc(); D && std::find(Docs.begin(), Docs.end(), D) == Docs.end())
        Docs.push_back(D);
    for (TDoc* D : Docs)
        SetUnwantedInFrequencies(DocProofing(*D).WordFrequencies, *FLangData, Part, Unwanted);
}

// Used when the whole unwanted list may have changed. The stale serial replaces that of the count,
// and the snapshot is dropped as well, so the next mode 0 refresh can't keep the old list.
void TOverusedWordsForm::MarkFrequenciesStale() {
    // The unwanted marks of every document's list are taken again on its next collection.
    for (auto& Doc : GetDocDispatcher().Docs)
        DocProofing(*Doc).WordFrequencies.Serial = WordFrequenciesStale;
    if (TDoc* D = ActiveDoc()) DocProofing(*D).WordFrequencies.Serial = WordFrequenciesStale;
    FSnapValid = false;
}

// Edits the unwanted words of the language last counted, which is the one the list shows, and not
// the one WindowLanguage would pick from the selection.
void TOverusedWordsForm::UnwantedBtnClick() {
    // There is no language data until the frequency page has counted a document.
    if (!FLangData) return;
    const uint32_t Lang = FLangData->Language | 0x400;
    std::string Caption = "Unwanted words: " + GetLanguageName(Lang);
    platform::TStringList Items;
    for (const std::string& W : FLangData->Unwanted)
        Items.Add(W);
    if (!EditStringListDialog(Items, nullptr, Caption, "&Unwanted words && phrases:", Lang,
                              OverusedHelpTopic, true))
        return;
    // The dialog's lines replace the list as a whole. Any number of words may differ, so the
    // documents are marked for a new collection instead of being adjusted word by word as in
    // AddRmvUnwantedBtnClick.
    FLangData->Unwanted.clear();
    for (int i = 0; i < Items.Count(); ++i)
        FLangData->Unwanted.push_back(Items.Strings(i));
    FLangData->SortLists();
    StoreOverusedWordsData();
    // Must come before the refresh, which would otherwise find its snapshot still fitting and
    // return early.
    MarkFrequenciesStale();
    RefreshFrequencies(0);
}

// Puts the list on the clipboard in two forms: UTF-8, converted from the program's code page by
// way of UTF-16, and the unconverted bytes as plain text.
void TOverusedWordsForm::SendToClipboard() {
    const std::string Text = FrequencyListText(FEntries, FOccurrences);
    const std::string Utf8 = platform::WideToUtf8(platform::AnsiToWideAcp(Text));
    platform::SetClipboardItems(
        {{"text/plain;charset=utf-8", std::vector<uint8_t>(Utf8.begin(), Utf8.end())},
         {"text/plain", std::vector<uint8_t>(Text.begin(), Text.end())}});
}

// Creates the window on the first call and uses it again later. The controls are set before it
// appears; the refresh comes last, so a long count runs with the window already on the screen.
TOverusedWordsForm* ShowOverusedWordsWindow() {
    if (!TheWindow) TheWindow = new TOverusedWordsForm(platform::Application);
    TheWindow->UpdateControls();
    TheWindow->ShowFloating();
    TheWindow->BringToFront();
    TheWindow->RefreshFrequencies(0);
    return TheWindow;
}

// Null when the window was never shown or has been freed; unlike ShowOverusedWordsWindow it
// creates nothing.
TOverusedWordsForm* OverusedWordsWindow() {
    return TheWindow;
}

void HideOverusedWordsWindow() {
    if (TheWindow) TheWindow->Hide();
}

void FreeOverusedWordsWindow() {
    // Deleting null does nothing, so the call is also right when the window was never created. The
    // pointer is cleared afterwards, and a later show makes a new window.
    delete TheWindow;
    TheWindow = nullptr;
}

void AddOverusedWordsCommands(TPanelCommandWindows& Table) {
    // The first function returns true without looking at the state, so the command doesn't depend
    // on an open document; the window's methods test for one themselves.
    Table.Add(cmOverusedWords, {[](TCommandManager&) { return true; },
                                [](TCommandManager&, const void*) {
                                    ShowOverusedWordsWindow();
                                    return true;
                                }});
}

} // namespace mv
