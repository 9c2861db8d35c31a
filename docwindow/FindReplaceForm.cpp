/*
 * Runs the floating find and replace dialog: it builds the controls in code, holds the options,
 * format patterns and text histories, and starts searches in the active document. A command checks
 * the input, moves the text to the top of its history, builds a search engine from the current
 * controls, runs it and refreshes the scope display. Layout follows PageIndex, MoreMode and
 * OptionFlags: code changes these first and then calls ArrangeControls, which brings the controls
 * into line. Search state is kept with the document's window, so it outlives the engine, which
 * lasts for one command. The functions at the end manage the program's single form, created on
 * first use and filled from the stored options.
 */
#include "docwindow/FindReplaceForm.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Selection.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "foundation/ui/ControlsW.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

using platform::bsDialog;
using platform::bvNone;
using platform::csDropDownList;
using platform::fsBold;
using platform::fsStayOnTop;
using platform::Screen;
using platform::taRightJustify;
using platform::TBitmapPixels;
using platform::TButton;
using platform::TCheckBox;
using platform::TComboBox;
using platform::TComponent;
using platform::TFontStyles;
using platform::TForm;
using platform::TLabel;
using platform::TMenuItem;
using platform::TObject;
using platform::TPageControl;
using platform::TPanel;
using platform::TPopupMenu;
using platform::TRadioButton;
using platform::TSpeedButton;
using platform::TStrings;
using platform::TTabSheet;
using platform::TWinControl;

namespace {

constexpr int32_t FindReplaceHelpTopic = 6000;
// The symbol buttons take the toolbar image of this command.

// The special symbols of the symbol menus: the letter typed after "^", the menu text, and
// whether the replacement box offers it too.
struct TSymbolItem {
    char16_t Letter;
    const char* MenuText;
    bool Both;
};
// The order here is the order in the menus. The Find box offers all 19 entries; the replacement
// box offers the 11 marked true, leaving out patterns such as "^?" that stand for no particular
// text to insert.
constexpr TSymbolItem SymbolItems[] = {
    {u'p', "&Paragraph End Mark", true}, {u'l', "&Line Break", true},
    {u'n', "Col&umn Break", true},       {u'm', "P&age Break", true},
    {u'b', "Section &Break", false},     {u't', "&Tab", true},
    {u'g', "Pi&cture", false},           {u'o', "&Object", false},
    {u'f', "&Footnote Mark", false},     {u'e', "Endnote Mar&k", false},
    {u's', "Nonbreaking &Space", true},  {u'~', "Nonbreaking &Hyphen", true},
    {u'-', "Optio&nal Hyphen", true},    {u'+', "Long &Dash", true},
    {u'=', "Sho&rt Dash", true},         {u'^', "L&id Symbol", true},
    {u'?', "An&y Character", false},     {u'#', "Any Di&git", false},
    {u'$', "Any L&etter", false},
};

// Used in the short layout, where the format controls are hidden and a message about them would
// confuse.
const char* const NoTextShort = "Please specify text to find.";
const char* const NoTextFormatChecked =
    "Please either specify text to find, or use the buttons below the \"Find\" box to specify "
    "a format pattern to search for.";
const char* const NoTextFormatUnchecked =
    "Please either specify text to find, or check \"Format\" below the \"Find\" box and specify "
    "a format pattern to search for.";

// Design units at the screen's pixel density.
int Scaled(int V) {
    // The product comes before the division, so small values survive: 27 units at 144 pixels per
    // inch give 27 * 144 / 96 = 40, the half pixel being cut off, while 27 / 96 first would give
    // 0.
    return V * Screen->PixelsPerInch() / 96;
}

// Turns each tab into the two-character code the search text uses, so the result can be longer
// than the input: "a", tab, "b" has three characters and comes back as "a^tb" with four.
WideString TabsAsCodes(const WideString& Text) {
    WideString R;
    for (char16_t C : Text) {
        if (C == u'\t')
            R += u"^t";
        else
            R += C;
    }
    return R;
}

// Puts Arg in place of the first "%s"; a pattern without one comes back unchanged. Arg is inserted
// as plain text, so a percent sign in a style name has no effect, as it would have in a format
// string.
std::string WithArg(const char* Pattern, const std::string& Arg) {
    std::string S = Pattern;
    const size_t At = S.find("%s");
    if (At != std::string::npos) S.replace(At, 2, Arg);
    return S;
}

// Two small black triangles on white, 7 pixels wide, pointing down or up.
TBitmapPixels MoreLessGlyph(bool Down) {
    TBitmapPixels G;
    G.Width = 7;
    G.Height = 9;
    G.Pixels.assign(size_t(G.Width * G.Height), 0xFFFFFFFFu);
    auto Triangle = [&](int Top) {
        for (int r = 0; r < 4; ++r) {
            // Down: the widest row first.
            const int Half = Down ? 3 - r : r;
            // Each row is centred on column 3. Pointing down, row 0 has Half = 3 and fills columns
            // 0 to 6, and row 3 has Half = 0 and fills column 3 alone.
            for (int x = 3 - Half; x <= 3 + Half; ++x)
                G.Pixels[size_t((Top + r) * G.Width + x)] = 0xFF000000u;
        }
    };
    // The triangles take rows 0 to 3 and 5 to 8; row 4 stays white between them, which makes up
    // the height of 9.
    Triangle(0);
    Triangle(5);
    return G;
}

// Null until CreateFindReplaceForm runs and again once the form is gone, so users of this pointer
// must test it or go through CreateFindReplaceForm.
TFindReplaceForm* TheForm = nullptr;

} // namespace

// ---- Creation ------------------------------------------------------------------------------

TFindReplaceForm::TFindReplaceForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner) {
    SetName("FindReplaceForm");
    SetCaption("Find / Replace");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetHelpTopic(FindReplaceHelpTopic);
    // The height of the long layout. ArrangeControls(true) at the end of the constructor sets the
    // one that suits MoreMode.
    SetClientSize(Scaled(453), Scaled(211));

    // Only the position is scaled; the label keeps the width and height it already has.
    auto MakeLabel = [](TWinControl* Parent, const char* Caption, int L, int T) {
        auto* Lbl = new TLabel(Parent);
        Lbl->SetParent(Parent);
        Lbl->SetCaption(Caption);
        Lbl->SetBounds(Scaled(L), Scaled(T), Lbl->Width(), Lbl->Height());
        return Lbl;
    };
    // Check boxes made here share one click handler, which tells the two format boxes apart from
    // the plain options by the sender.
    auto MakeCheck = [this](TWinControl* Parent, const char* Caption, int L, int T, int W) {
        auto* C = new TCheckBox(Parent);
        C->SetParent(Parent);
        C->SetCaption(Caption);
        C->SetBounds(Scaled(L), Scaled(T), Scaled(W), Scaled(17));
        C->OnClick = [this](TObject* S) { OptionControlChange(S); };
        return C;
    };
    auto MakeButton = [this](const char* Caption, int T) {
        auto* B = new TButton(this);
        B->SetParent(this);
        B->SetCaption(Caption);
        B->SetBounds(Scaled(316), Scaled(T), Scaled(129), Scaled(22));
        return B;
    };

    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    PageControl->SetBounds(Scaled(8), Scaled(24), Scaled(300), Scaled(130));
    FindSheet = new TTabSheet(this);
    FindSheet->SetPageControl(PageControl);
    FindSheet->SetCaption("Find");
    ReplaceSheet = new TTabSheet(this);
    ReplaceSheet->SetPageControl(PageControl);
    ReplaceSheet->SetCaption("Replace");
    PageControl->OnChange = [this](TObject*) {
        PageIndex = PageControl->ActivePageIndex();
        PageControlChange();
    };

    // One panel serves both tabs. SetPanelParent moves it to the sheet in front, so the search
    // text and the format box are the same controls on either tab and keep their contents when the
    // tab changes.
    Panel = new TPanel(this);
    Panel->SetParent(FindSheet);
    Panel->SetBevelOuter(bvNone);
    Panel->SetBounds(0, 0, Scaled(292), Scaled(97));

    TextToFindLbl = MakeLabel(Panel, "&Find:", 8, 8);
    TextToFindCmbBx = new TComboBoxW(this);
    TextToFindCmbBx->SetParent(Panel);
    TextToFindCmbBx->SetBounds(Scaled(8), Scaled(25), Scaled(250), Scaled(21));
    TextToFindCmbBx->OnChange = [this](TObject*) { BoxChange(TextToFindCmbBx); };
    TextToFindLbl->SetFocusControl(TextToFindCmbBx);
    AddSymbToFindSpdBtn = new TSpeedButton(this);
    AddSymbToFindSpdBtn->SetParent(Panel);
    AddSymbToFindSpdBtn->SetBounds(Scaled(262), Scaled(25), Scaled(23), Scaled(22));
    AddSymbToFindSpdBtn->SetHint("Add special symbol");
    AddSymbToFindSpdBtn->SetShowHint(true);
    AddSymbToFindSpdBtn->OnClick = [this](TObject* S) { AddSymbToFindSpdBtnClick(S); };
    FindFmtChkBx = MakeCheck(Panel, "For&mat", 8, 59, 70);
    // Stays empty until the format box is first checked; MakeFormatToolbar then puts four buttons
    // in it.
    FindFmtPanel = new TPanel(this);
    FindFmtPanel->SetParent(Panel);
    FindFmtPanel->SetBevelOuter(bvNone);
    FindFmtPanel->SetBounds(Scaled(84), Scaled(54), Scaled(100), Scaled(24));

    TextToRplcByLbl = MakeLabel(Panel, "&Replace with:", 8, 79);
    TextToRplcByCmbBx = new TComboBoxW(this);
    TextToRplcByCmbBx->SetParent(Panel);
    TextToRplcByCmbBx->SetBounds(Scaled(8), Scaled(96), Scaled(250), Scaled(21));
    TextToRplcByCmbBx->OnChange = [this](TObject*) { BoxChange(TextToRplcByCmbBx); };
    TextToRplcByLbl->SetFocusControl(TextToRplcByCmbBx);
    AddSymbToRplcSpdBtn = new TSpeedButton(this);
    AddSymbToRplcSpdBtn->SetParent(Panel);
    AddSymbToRplcSpdBtn->SetBounds(Scaled(262), Scaled(96), Scaled(23), Scaled(22));
    AddSymbToRplcSpdBtn->SetHint("Add special symbol");
    AddSymbToRplcSpdBtn->SetShowHint(true);
    AddSymbToRplcSpdBtn->OnClick = [this](TObject* S) { AddSymbToFindSpdBtnClick(S); };
    RplcFmtChkBx = MakeCheck(Panel, "Forma&t", 8, 130, 70);
    RplcFmtPanel = new TPanel(this);
    RplcFmtPanel->SetParent(Panel);
    RplcFmtPanel->SetBevelOuter(bvNone);
    RplcFmtPanel->SetBounds(Scaled(84), Scaled(125), Scaled(100), Scaled(24));

    FindNextBtn = MakeButton("Find &Next", 24);
    FindNextBtn->SetDefault(true);
    FindNextBtn->OnClick = [this](TObject*) { FindNextBtnClick(); };
    FindAllBtn = MakeButton("Find and &Select All", 48);
    FindAllBtn->OnClick = [this](TObject*) { FindAllBtnClick(); };
    RplcBtn = MakeButton("Re&place", 72);
    RplcBtn->OnClick = [this](TObject*) { RplcBtnClick(); };
    RplcAllBtn = MakeButton("Replace &All", 96);
    RplcAllBtn->OnClick = [this](TObject*) { RplcAllBtnClick(); };
    MoreLessSpdBtn = new TSpeedButton(this);
    MoreLessSpdBtn->SetParent(this);
    MoreLessSpdBtn->SetFlat(false);
    MoreLessSpdBtn->SetBounds(Scaled(316), Scaled(120), Scaled(52), Scaled(22));
    MoreLessSpdBtn->OnClick = [this](TObject*) { MoreLessSpdBtnClick(); };
    CloseBtn = new TButton(this);
    CloseBtn->SetParent(this);
    CloseBtn->SetCaption("Close");
    CloseBtn->SetBounds(Scaled(372), Scaled(120), Scaled(73), Scaled(22));
    CloseBtn->SetCancel(true);
    CloseBtn->OnClick = [this](TObject*) { CloseBtnClick(); };

    OptPanel = new TPanel(this);
    OptPanel->SetParent(this);
    OptPanel->SetBevelOuter(bvNone);
    OptPanel->SetBounds(Scaled(316), Scaled(144), Scaled(129), Scaled(67));
    MakeLabel(OptPanel, "Options", 0, 0)->Font().SetStyle(TFontStyles{fsBold});
    WholeWordsChkBx = MakeCheck(OptPanel, "&Whole words", 0, 13, 129);
    CaseSensChkBx = MakeCheck(OptPanel, "&Case sensitive", 0, 28, 129);
    // Built by hand instead of with MakeLabel, because this caption has to wrap inside a box of
    // set width to the left of the direction list.
    auto* DirectionLbl = new TLabel(OptPanel);
    DirectionLbl->SetParent(OptPanel);
    DirectionLbl->SetCaption("Search &direction:");
    DirectionLbl->SetAutoSize(false);
    DirectionLbl->SetWordWrap(true);
    DirectionLbl->SetBounds(0, Scaled(44), Scaled(54), Scaled(23));
    DirectionCmbBx = new TComboBox(this);
    DirectionCmbBx->SetParent(OptPanel);
    DirectionCmbBx->SetStyle(csDropDownList);
    DirectionCmbBx->SetBounds(Scaled(54), Scaled(44), Scaled(75), Scaled(21));
    // The order counts: index 0 is read and written as soBackward in OptionControlChange and
    // ArrangeControls, so swapping the two items would reverse the search direction.
    DirectionCmbBx->Items().Add("Backward");
    DirectionCmbBx->Items().Add("Forward");
    DirectionCmbBx->SetItemIndex(1);
    DirectionCmbBx->OnChange = [this](TObject* S) { OptionControlChange(S); };
    DirectionLbl->SetFocusControl(DirectionCmbBx);

    SearchScopeLbl = new TLabel(this);
    SearchScopeLbl->SetParent(this);
    SearchScopeLbl->SetAutoSize(false);
    SearchScopeLbl->SetAlignment(taRightJustify);
    SearchScopeLbl->Font().SetStyle(TFontStyles{fsBold});
    SearchScopeLbl->SetBounds(Scaled(150), Scaled(6), Scaled(295), Scaled(15));
    // This label and the two radio buttons share the strip at the top with SearchScopeLbl;
    // UpdateScopeDisplay shows either the choice or the plain text.
    SearchScopeLbl2 = MakeLabel(this, "Search:", 343, 4);
    SelRadBtn = new TRadioButton(this);
    SelRadBtn->SetParent(this);
    SelRadBtn->SetCaption("se&lection");
    SelRadBtn->SetBounds(Scaled(250), Scaled(4), Scaled(80), Scaled(17));
    WholeDocRadBtn = new TRadioButton(this);
    WholeDocRadBtn->SetParent(this);
    WholeDocRadBtn->SetCaption("w&hole document");
    WholeDocRadBtn->SetBounds(Scaled(335), Scaled(4), Scaled(118), Scaled(17));
    SearchScopeLbl2->SetLeft(Scaled(200));
    SearchScopeLbl2->Hide();
    // Being hidden carries meaning here: ScopeChoice reports that no choice was made as long as
    // this button is not visible.
    SelRadBtn->Hide();
    WholeDocRadBtn->Hide();

    OnActivate = [this](TObject*) { FormActivate(); };
    OnDeactivate = [this](TObject*) { FormDeactivate(); };
    SetActiveControl(TextToFindCmbBx);
    // Has to come last, since it reaches into nearly all the controls created above.
    ArrangeControls(true);
}

TFindReplaceForm::~TFindReplaceForm() {
    // Covers a form destroyed by some other route than FreeFindReplaceForm, which has already
    // cleared the pointer by the time it deletes.
    if (TheForm == this) TheForm = nullptr;
}

// ---- Settings --------------------------------------------------------------------------------

void TFindReplaceForm::LoadSettings(const TFindReplaceOptions& Settings) {
    // The options and the form mark a missing position with different values, so the marks are
    // translated here and back again in StoreSettings.
    SavedLeft = Settings.x == OptionNotSet ? NoSavedPosition : Settings.x;
    SavedTop = Settings.y == OptionNotSet ? NoSavedPosition : Settings.y;
    MoreMode = Settings.Size != 0;
    // Set before the histories are filled, because AddToHistory looks at soCaseSensitive to decide
    // which entries are duplicates.
    OptionFlags = uint8_t(Settings.FindTextFlags);
    TextToFindCmbBx->Items().Clear();
    TextToRplcByCmbBx->Items().Clear();
    // AddToHistory inserts at the top, so the stored list is walked from its end: A, B, C is added
    // as C, B, A and ends up as A, B, C again.
    for (auto It = Settings.FindHistory.rbegin(); It != Settings.FindHistory.rend(); ++It)
        AddToHistory(TextToFindCmbBx, *It);
    for (auto It = Settings.ReplaceHistory.rbegin(); It != Settings.ReplaceHistory.rend(); ++It)
        AddToHistory(TextToRplcByCmbBx, *It);
    // The items stay; the boxes start empty.
    TextToFindCmbBx->SetTextW(WideString());
    TextToRplcByCmbBx->SetTextW(WideString());
    // Brings the controls and the form's height into line with the MoreMode and OptionFlags just
    // loaded.
    ArrangeControls(true);
}

void TFindReplaceForm::StoreSettings(TFindReplaceOptions& Settings) const {
    // A form that has not been shown has no position chosen by the user, so the loaded one is
    // handed back unchanged instead of being overwritten with the current coordinates.
    if (ShowCount > 0) {
        Settings.x = Left();
        Settings.y = Top();
    } else {
        Settings.x = SavedLeft == NoSavedPosition ? OptionNotSet : SavedLeft;
        Settings.y = SavedTop == NoSavedPosition ? OptionNotSet : SavedTop;
    }
    Settings.Size = MoreMode ? 1 : 0;
    Settings.FindTextFlags = OptionFlags;
    auto Items = [](TComboBoxW* Box, std::vector<WideString>& History) {
        TWideStringList List;
        Box->GetItemsW(List);
        History.clear();
        for (int32_t i = 0; i < List.Count(); ++i)
            History.push_back(List.Get(i));
    };
    Items(TextToFindCmbBx, Settings.FindHistory);
    Items(TextToRplcByCmbBx, Settings.ReplaceHistory);
}

void TFindReplaceForm::TrimHistories(int Keep) {
    for (TComboBoxW* Box : {TextToFindCmbBx, TextToRplcByCmbBx}) {
        // Kept and put back after the deletions, so that trimming the list does not disturb what
        // stands in the box.
        const WideString Shown = Box->GetTextW();
        TStrings& Items = Box->Items();
        if (Items.Count() <= std::max(Keep, 0)) continue;
        Items.BeginUpdate();
        // Goes from the end, where the least recently used entries are: 10 items with Keep = 4
        // lose indexes 9 down to 4. A negative Keep counts as 0 and empties the list.
        while (Items.Count() > std::max(Keep, 0))
            Items.Delete(Items.Count() - 1);
        Items.EndUpdate();
        Box->SetTextW(Shown);
    }
}

// ---- History and input --------------------------------------------------------------------

void TFindReplaceForm::AddToHistory(TComboBoxW* Box, const WideString& Text) {
    // Empty text is not recorded, so replacing with nothing leaves the replacement history as it
    // is.
    if (Text.empty()) return;
    TStrings& Items = Box->Items();
    const bool CaseSensitive = (OptionFlags & soCaseSensitive) != 0;
    const uint32_t Lcid = platform::UserDefaultLcid();
    int Found = -1;
    for (int i = 0; i < Items.Count(); ++i) {
        const WideString Item = Items.GetW(i);
        // With case sensitivity on, "Word" and "word" are separate entries; with it off they count
        // as one, compared by the rules of the user's locale.
        if (CaseSensitive ? Item == Text : SameTextForLocaleW(Lcid, Item, Text)) {
            Found = i;
            break;
        }
    }
    if (Found < 0) {
        // While start-up is pending the list is not cut, so entries added then stay whatever the
        // limit says.
        if (!DocWindowServices().Desktop->StartUpPending()) {
            const int Keep = std::max<int>(1, Options.General.DocsToKeep);
            // Makes room before the insertion: with Keep = 10 and 10 items, one is deleted and the
            // new one brings the count back to 10. Keep is at least 1, so the new text is always
            // held.
            while (Items.Count() > 0 && Items.Count() >= Keep)
                Items.Delete(Items.Count() - 1);
        }
        Items.InsertW(0, Text);
    } else if (Found > 0) {
        // The stored entry moves to the top with its own spelling, not the one just typed. It is
        // copied first because the deletion removes it from the list.
        const WideString Item = Items.GetW(Found);
        Items.Delete(Found);
        Items.InsertW(0, Item);
    }
    Box->SetItemIndex(0);
    // The box takes the text of the top entry, so a search for "Word" that matched a stored "word"
    // without regard to case goes on with "word".
    Box->SetTextW(Items.GetW(0));
}

void TFindReplaceForm::BoxChange(TComboBoxW* Box) {
    // Setting the text below can raise the change event again; the flag ends that inner call at
    // once.
    if (FFixingTabs) return;
    const WideString Text = Box->GetTextW();
    if (Text.find(u'\t') == WideString::npos) return;
    FFixingTabs = true;
    Box->SetTextW(TabsAsCodes(Text));
    // Replacing the text loses the typing position, so the caret goes to the end, where the user
    // can carry on.
    Box->SetSelStart(int(Box->GetTextW().size()));
    FFixingTabs = false;
}

bool TFindReplaceForm::ValidateSearchInput() {
    if (!TextToFindCmbBx->GetTextW().empty()) return true;
    // An empty text is accepted when a format pattern is switched on and has something in it: the
    // search is then for formatting alone.
    if (FindFmtChkBx->Checked() && !SearchFormat.IsEmpty()) return true;
    ArrangeControls(false);
    // A repeated command can get here with the form hidden, so it is arranged and shown before the
    // message, leaving the user at the box that needs filling.
    ShowFloating();
    if (TextToFindCmbBx->CanFocus()) TextToFindCmbBx->SetFocus();
    SetActiveControl(TextToFindCmbBx);
    ShowInfoMsg(!MoreMode                 ? NoTextShort
                : FindFmtChkBx->Checked() ? NoTextFormatChecked
                                          : NoTextFormatUnchecked);
    return false;
}

// ---- Showing and arranging ----------------------------------------------------------------

void TFindReplaceForm::ShowFindReplace(int Page) {
    // Any page other than 1 means the Find page.
    PageIndex = Page == 1 ? 1 : 0;
    if (TDoc* Doc = DocWindowServices().Documents->ActiveDocument();
        Doc && Options.Edit.FindWordAtCursor) {
        WideString Text;
        if (Doc->HasSelection()) {
            // A selection supplies the search text only if it is one range within one paragraph.
            // Otherwise Text stays empty and the box keeps what it had.
            if (Doc->Selection->Count() == 1) {
                const TDocRange& R = *Doc->Selection->First();
                if (R.From.Par == R.To.Par) {
                    Doc->GetRangeTextW(R, true, Text);
                    // Text longer than 64 characters is dropped altogether, not shortened, so a
                    // long selection leaves the previous search text in place.
                    if (Text.size() > 64) Text.clear();
                }
            }
        } else {
            TDocSpan Span;
            Doc->GetWordAt(Doc->Caret, Span);
            if (Span.Count > 0) Doc->GetSpanTextW(Span, true, Text);
        }
        if (!Text.empty()) TextToFindCmbBx->SetTextW(TabsAsCodes(Text));
    }
    // The size is set before the first showing only; after that MoreLessSpdBtnClick resizes the
    // form whenever the layout changes.
    ArrangeControls(ShowCount == 0);
    // Must follow ArrangeControls, which passes the requested PageIndex to the tabs. This call
    // reads the index back from them, so in the reverse order the old tab would overwrite the
    // requested page.
    PageControlChange();
    ShowFloating();
    if (TextToFindCmbBx->CanFocus()) TextToFindCmbBx->SetFocus();
    SetActiveControl(TextToFindCmbBx);
    BringToFront();
}

void TFindReplaceForm::RepeatFindReplace(int Kind) {
    switch (Kind) {
    case 0:
        // Repeating needs an earlier run from this form; without one the dialog opens so that the
        // user can say what to look for. The replace cases work the same way with ReplaceDone.
        if (FindDone)
            FindNextBtnClick();
        else
            ShowFindReplace(0);
        break;
    case 1:
        if (ReplaceDone)
            RplcBtnClick();
        else
            ShowFindReplace(1);
        break;
    case 2:
        // Repeats the last command by calling this method again with its kind; 4 is treated as
        // find next. LastAction must not be 2, or the call would repeat without end.
        RepeatFindReplace(LastAction == 4 ? 0 : LastAction);
        break;
    case 3:
        if (ReplaceDone)
            RplcAllBtnClick();
        else
            ShowFindReplace(1);
        break;
    default:
        break;
    }
}

void TFindReplaceForm::SetPanelParent() {
    TTabSheet* Sheet = PageIndex == 1 ? ReplaceSheet : FindSheet;
    if (Panel->Parent() != Sheet) Panel->SetParent(Sheet);
}

void TFindReplaceForm::ArrangeControls(bool Resize) {
    // Keeps OptionControlChange out while the boxes are being set. Otherwise setting the first box
    // could rebuild OptionFlags from the others before they are up to date, and lose an option.
    Arranging = true;
    if (PageControl->ActivePageIndex() != PageIndex) PageControl->SetActivePageIndex(PageIndex);
    SetPanelParent();
    const bool Replace = PageIndex == 1;

    FindFmtChkBx->SetVisible(MoreMode);
    FindFmtPanel->SetVisible(MoreMode && FindFmtChkBx->Checked());
    UpdateFormatHints(0);

    TextToRplcByLbl->SetVisible(Replace);
    TextToRplcByCmbBx->SetVisible(Replace);
    AddSymbToRplcSpdBtn->SetVisible(Replace);
    if (Replace) {
        // The short layout hides the format row between the two boxes, so the replacement controls
        // move up by 27 units: the label from 79 to 52, the box from 96 to 69.
        const int Shift = MoreMode ? 0 : 27;
        TextToRplcByLbl->SetTop(Scaled(79 - Shift));
        TextToRplcByCmbBx->SetTop(Scaled(96 - Shift));
        AddSymbToRplcSpdBtn->SetTop(Scaled(96 - Shift));
        RplcFmtChkBx->SetTop(Scaled(130 - Shift));
        RplcFmtPanel->SetTop(Scaled(125 - Shift));
    }
    RplcFmtChkBx->SetVisible(Replace && MoreMode);
    RplcFmtPanel->SetVisible(Replace && MoreMode && RplcFmtChkBx->Checked());
    UpdateFormatHints(1);
    for (TSpeedButton* B : {AddSymbToFindSpdBtn, AddSymbToRplcSpdBtn}) {
        // An image is fetched once. If the command has none to give, the glyph stays empty and the
        // next arrangement asks again.
        if (!B->Glyph().Empty()) continue;
        TBitmapPixels Image;
        if (DocWindowServices().Commands->CommandImage(cmSpecialSymbols, Image)) B->SetGlyph(Image);
    }

    OptPanel->SetVisible(MoreMode);
    CaseSensChkBx->SetChecked((OptionFlags & soCaseSensitive) != 0);
    WholeWordsChkBx->SetChecked((OptionFlags & soWholeWords) != 0);
    DirectionCmbBx->SetItemIndex((OptionFlags & soBackward) ? 0 : 1);

    if (Resize) {
        // The panel, the tabs and the form all differ by 52 units between the layouts (149 - 97,
        // 182 - 130, 211 - 159); a change to one needs the same change in the others.
        Panel->SetHeight(Scaled(MoreMode ? 149 : 97));
        PageControl->SetHeight(Scaled(MoreMode ? 182 : 130));
        const int OldHeight = Height();
        // Measured before the height changes, to tell below whether the form stood exactly on the
        // main window's lower edge.
        const int OldBottom = Top() + OldHeight;
        SetClientHeight(Scaled(MoreMode ? 211 : 159));
        const TRect Main = DocWindowServices().Desktop->MainWindowBounds();
        if (Main.Width() > 0 && Main.Height() > 0 && ShowCount > 0) {
            // With the main window ending at 1000, a form at 850 that grows to 200 would reach
            // 1050, so it moves up to 800, though not above the main window's top.
            if (Height() > OldHeight) {
                // Growing: the bottom stays within the main window.
                if (Top() + Height() > Main.Bottom)
                    SetTop(std::max(Main.Top, Main.Bottom - Height()));
            } else if (Height() < OldHeight && OldBottom == Main.Bottom) {
                // A form that stood on the main window's lower edge moves down by the height it
                // lost and so stays there, which also takes back the upward move made when it
                // grew.
                SetTop(Top() + (OldHeight - Height()));
            }
        }
    }
    MoreLessSpdBtn->SetCaption(MoreMode ? "Less" : "More");
    MoreLessSpdBtn->SetGlyph(MoreLessGlyph(!MoreMode));
    RplcBtn->SetVisible(Replace);
    RplcAllBtn->SetVisible(Replace);
    Arranging = false;
}

void TFindReplaceForm::PageControlChange() {
    PageIndex = PageControl->ActivePageIndex() == 1 ? 1 : 0;
    SetPanelParent();
    ArrangeControls(false);
}

// ---- Format toolbars ---------------------------------------------------------------------

void TFindReplaceForm::MakeFormatToolbar(int Which) {
    // The four buttons are made together, so the first one tells whether this toolbar already
    // exists.
    if (FormatButtons[Which][0]) return;
    TPanel* Host = Which == 0 ? FindFmtPanel : RplcFmtPanel;
    const int32_t* Commands = Which == 0 ? FindFormatCommands : ReplaceFormatCommands;
    for (int i = 0; i < 4; ++i) {
        auto* B = new TSpeedButton(this);
        B->SetParent(Host);
        B->SetBounds(Scaled(i * 24), 0, Scaled(23), Scaled(22));
        TBitmapPixels Image;
        if (DocWindowServices().Commands->CommandImage(Commands[i], Image)) B->SetGlyph(Image);
        B->SetHint(DocWindowServices().Commands->CommandHint(Commands[i]));
        B->SetShowHint(true);
        // Which and i are captured by value, because the handler runs long after this loop has
        // ended.
        B->OnClick = [this, Which, i](TObject*) { FormatButtonClick(Which, i); };
        FormatButtons[Which][i] = B;
    }
}

void TFindReplaceForm::FormatButtonClick(int Which, int Index) {
    const int32_t Command = (Which == 0 ? FindFormatCommands : ReplaceFormatCommands)[Index];
    DocWindowServices().Commands->Execute(Command);
    // The command may have changed the pattern, and the hints are where its contents can be read.
    UpdateFormatHints(Which);
}

// Leads from a toolbar command to the pattern it belongs to; null means the command is on neither
// toolbar. Callers get the form's own pattern, so what they change is used by the next search.
TSearchFormat* TFindReplaceForm::FormatOfCommand(int32_t Command) {
    for (int i = 0; i < 4; ++i) {
        if (FindFormatCommands[i] == Command) return &SearchFormat;
        if (ReplaceFormatCommands[i] == Command) return &ReplaceFormat;
    }
    return nullptr;
}

void TFindReplaceForm::UpdateFormatHints(int Which) {
    // Nothing to do while the toolbar is out of sight or not yet built. ArrangeControls calls this
    // again when the layout or page changes, so hints skipped here are filled in later.
    if (!MoreMode || (Which == 1 && PageIndex != 1) || !FormatButtons[Which][0]) return;
    const TSearchFormat& F = Which == 0 ? SearchFormat : ReplaceFormat;
    const bool Find = Which == 0;

    // Works on a copy without the language, which has its own button. A pattern holding just a
    // language would otherwise show up as a font format too.
    TCharFormat Font = F.Char;
    Font.Language = NotSet;
    FormatButtons[Which][0]->SetHint(
        IsCharFormatEmpty(Font) ? (Find ? "No font format specified to search for"
                                        : "No font format specified to format found text with")
                                : WithArg(Find ? "Search for %s." : "Format found text with %s.",
                                          FormatDescription(&Font, nullptr, ", ", false)));

    FormatButtons[Which][1]->SetHint(
        F.Char.Language == NotSet
            ? (Find ? "No language specified to search for"
                    : "No language specified to mark found text with")
            : WithArg(Find ? "Search for text marked with the \"%s\" language."
                           : "Mark found text with the \"%s\" language.",
                      GetLangManager().GetLanguageName(F.Char.Language)));

    // The style belongs to the fourth button, and the tab, list and table fields are left out of
    // the description, so a pattern with only these set reads as having no paragraph format.
    TParFormat Par = F.Par;
    Par.Style = NotSet;
    Par.TabTable = NotSet;
    Par.List = NotSet;
    Par.ListLevel = NotSet;
    Par.InTable = NotSet;
    FormatButtons[Which][2]->SetHint(
        IsParFormatEmpty(Par) ? (Find ? "No paragraph format specified to search for"
                                      : "No paragraph format specified to format found text with")
                              : WithArg(Find ? "Search for %s." : "Format found text with %s.",
                                        FormatDescription(nullptr, &Par, ", ", false)));

    FormatButtons[Which][3]->SetHint(
        F.StyleName.empty()
            ? (Find ? "No style specified to search for"
                    : "No style specified to apply to found text")
            : WithArg(Find ? "Search for \"%s\" style." : "Apply \"%s\" style to found text.",
                      F.StyleName));
}

// ---- Scope display --------------------------------------------------------------------------

bool IsWordFragmentSelection(TDoc& Doc) {
    // One range that looks like a piece of a word is enough for true. UpdateScopeDisplay then does
    // not offer the selection as a place to search.
    if (!Doc.HasSelection()) return false;
    const TCompoundFragment& S = *Doc.Selection;
    for (int32_t i = 0; i < S.Count(); ++i) {
        const TDocRange& R = *S.Ranges(i);
        if (R.From.Par != R.To.Par) continue;
        const int32_t Len = R.To.Char - R.From.Char;
        // Ranges of 128 characters or more, like those that cross paragraphs, are passed over
        // without looking up a word.
        if (Len >= 128) continue;
        if (Len <= 1) return true;
        TDocSpan Word;
        Doc.GetWordAt(R.From, Word);
        if (Word.Count <= 0) continue;
        const int32_t WordFrom = Word.Pos.Char, WordTo = Word.Pos.Char + Word.Count;
        const bool Inside = R.From.Char >= WordFrom && R.From.Char < WordTo && R.To.Char <= WordTo;
        const bool Whole = R.From.Char == WordFrom && R.To.Char == WordTo;
        // For a word at 10 to 17, the range 10 to 12 lies inside it and gives true; 10 to 17 is
        // the whole word and 10 to 20 runs past it, so neither counts.
        if (Inside && !Whole) return true;
    }
    return false;
}

TDocSearchState& TFindReplaceForm::StateOf(TDoc& Doc) {
    if (TDocForm* F = DocFormOf(Doc)) return F->SearchState;
    // Documents without a window share this one state.
    return FSpareState;
}

void TFindReplaceForm::UpdateScopeDisplay() {
    TDoc* Doc = DocWindowServices().Documents->ActiveDocument();
    uint8_t Scope = 0;
    bool Offer = false;
    if (Doc) {
        TDocSearchState& State = StateOf(*Doc);
        // This engine is made just to ask for the scope and is dropped at the end of the block; no
        // search runs here.
        TSearchEngine Engine(*Doc, State);
        Engine.SearchText = TextToFindCmbBx->GetTextW();
        Scope = Engine.DetermineScope();
        // A selection that a search made is a hit, not a place the user picked, so it brings up no
        // choice; nor does a piece of a word.
        Offer = Doc->HasSelection() && !State.SelectionMadeBySearch(*Doc) &&
                !IsWordFragmentSelection(*Doc);
    }
    bool ShowChoice = false;
    std::string Text;
    switch (Scope) {
    case 0:
        ShowChoice = Offer;
        // The button set matches the scope the engine has worked out, so a user who leaves the
        // choice alone gets that scope.
        if (Offer) WholeDocRadBtn->SetChecked(true);
        break;
    case 1:
        ShowChoice = Offer;
        if (Offer)
            SelRadBtn->SetChecked(true);
        else
            Text = "Searching selection";
        break;
    default:
        Text = "Searching document remainder";
        break;
    }
    SearchScopeLbl->SetCaption(Text);
    SearchScopeLbl->SetVisible(!ShowChoice);
    SearchScopeLbl2->SetVisible(ShowChoice);
    SelRadBtn->SetVisible(ShowChoice);
    WholeDocRadBtn->SetVisible(ShowChoice);
    // The choice can be used only while the form is active; FormDeactivate greys it without
    // working out the scope again.
    const bool Enable = Active();
    SearchScopeLbl2->SetEnabled(Enable);
    SelRadBtn->SetEnabled(Enable);
    WholeDocRadBtn->SetEnabled(Enable);
}

int TFindReplaceForm::ScopeChoice() const {
    // -1 says that no choice is on offer, 1 stands for the selection and 0 for the whole document.
    if (!SelRadBtn->Visible()) return -1;
    return SelRadBtn->Checked() ? 1 : 0;
}

void TFindReplaceForm::ActiveDocChanged() {
    UpdateScopeDisplay();
}

// ---- Event handlers ------------------------------------------------------------------------

void TFindReplaceForm::FormActivate() {
    UpdateScopeDisplay();
}

void TFindReplaceForm::FormDeactivate() {
    SearchScopeLbl2->SetEnabled(false);
    SelRadBtn->SetEnabled(false);
    WholeDocRadBtn->SetEnabled(false);
}

void TFindReplaceForm::BuildSymbolMenu(TSpeedButton* Button) {
    if (!SymbolMenu) SymbolMenu = new TPopupMenu(this);
    // Both buttons share one menu, refilled at each click because the replacement box offers fewer
    // symbols.
    SymbolMenu->Items()->Clear();
    const bool FindBox = Button == AddSymbToFindSpdBtn;
    TComboBoxW* Box = FindBox ? TextToFindCmbBx : TextToRplcByCmbBx;
    for (const TSymbolItem& S : SymbolItems) {
        if (!FindBox && !S.Both) continue;
        auto* Item = new TMenuItem(SymbolMenu);
        Item->SetCaption(S.MenuText);
        Item->SetTag(intptr_t(S.Letter));
        const char16_t Letter = S.Letter;
        Item->OnClick = [this, Box, Letter](TObject*) { InsertSymbol(Box, Letter); };
        SymbolMenu->Items()->Add(Item);
    }
}

void TFindReplaceForm::AddSymbToFindSpdBtnClick(TObject* Sender) {
    auto* Button = dynamic_cast<TSpeedButton*>(Sender);
    if (!Button) return;
    BuildSymbolMenu(Button);
    const TPoint P = Button->ClientToScreen(TPoint{0, Button->Height()});
    SymbolMenu->Popup(P.X, P.Y);
}

void TFindReplaceForm::InsertSymbol(TComboBoxW* Box, char16_t Letter) {
    const char16_t Lower = Letter >= u'A' && Letter <= u'Z' ? char16_t(Letter + 32) : Letter;
    WideString Text = Box->GetTextW();
    // Start and length are held within the text, so the replacement below cannot reach past its
    // end.
    const int Start = std::clamp(Box->SelStart(), 0, int(Text.size()));
    const int Length = std::clamp(Box->SelLength(), 0, int(Text.size()) - Start);
    // The code takes the place of the selected part: in "foo bar" with the space selected (start
    // 3, length 1), the letter p gives "foo^pbar" and the caret goes to 5, behind the code.
    Text.replace(size_t(Start), size_t(Length), WideString{u'^', Lower});
    Box->SetTextW(Text);
    Box->SetSelStart(Start + 2);
    Box->SetSelLength(0);
    if (Box->CanFocus()) Box->SetFocus();
}

void TFindReplaceForm::OptionControlChange(TObject* Sender) {
    if (Arranging) return;
    // Switching a format off discards its pattern, so checking the box again starts from an empty
    // one.
    if (!FindFmtChkBx->Checked()) SearchFormat.Clear();
    if (!RplcFmtChkBx->Checked()) ReplaceFormat.Clear();
    if (Sender == FindFmtChkBx || Sender == RplcFmtChkBx) {
        const int Which = Sender == FindFmtChkBx ? 0 : 1;
        // The buttons have to exist before ArrangeControls runs, since it fills in their hints.
        if (static_cast<TCheckBox*>(Sender)->Checked()) MakeFormatToolbar(Which);
        ArrangeControls(false);
    }
    // Reads the controls into the flags, while ArrangeControls goes the other way. Calling that
    // after a click on one of these options but before this line would undo the click.
    OptionFlags = uint8_t((CaseSensChkBx->Checked() ? soCaseSensitive : 0) |
                          (WholeWordsChkBx->Checked() ? soWholeWords : 0) |
                          (DirectionCmbBx->ItemIndex() == 0 ? soBackward : 0));
}

void TFindReplaceForm::MoreLessSpdBtnClick() {
    MoreMode = !MoreMode;
    if (!MoreMode) {
        // The short layout searches and replaces text only.
        FindFmtChkBx->SetChecked(false);
        RplcFmtChkBx->SetChecked(false);
        SearchFormat.Clear();
        ReplaceFormat.Clear();
    }
    ArrangeControls(true);
}

void TFindReplaceForm::CloseBtnClick() {
    // The form is hidden, not destroyed, so its options, patterns and histories are there at the
    // next showing.
    Hide();
}

// ---- Commands ---------------------------------------------------------------------------------

std::unique_ptr<TSearchEngine> TFindReplaceForm::MakeEngine() {
    TDoc* Doc = DocWindowServices().Documents->ActiveDocument();
    if (!Doc) return nullptr;
    // The engine is given the active document and that document's search state, so one is built
    // for each command and not kept.
    auto Engine = std::make_unique<TSearchEngine>(*Doc, StateOf(*Doc));
    Engine->SearchText = TextToFindCmbBx->GetTextW();
    Engine->ReplaceText = TextToRplcByCmbBx->GetTextW();
    Engine->Options = OptionFlags;
    // An unchecked box passes an empty pattern, whatever the form still holds.
    Engine->SearchFormat = FindFmtChkBx->Checked() ? SearchFormat : TSearchFormat();
    Engine->ReplaceFormat = RplcFmtChkBx->Checked() ? ReplaceFormat : TSearchFormat();
    Engine->ScopeChoice = ScopeChoice();
    // Find all and replace all hide the form before they call this, so their engines get false.
    Engine->WindowShown = Visible();
    return Engine;
}

void TFindReplaceForm::FindNextBtnClick() {
    if (!ValidateSearchInput()) return;
    // Comes before MakeEngine, because it can change the text in the box and the engine has to
    // search for what the box then shows.
    AddToHistory(TextToFindCmbBx, TextToFindCmbBx->GetTextW());
    const auto Engine = MakeEngine();
    if (!Engine) return;
    Engine->FindNext();
    // Set whatever the search found: from now on a repeat command searches at once instead of
    // opening the dialog.
    FindDone = true;
    LastAction = 0;
    UpdateScopeDisplay();
}

void TFindReplaceForm::RplcBtnClick() {
    if (!ValidateSearchInput()) return;
    AddToHistory(TextToFindCmbBx, TextToFindCmbBx->GetTextW());
    AddToHistory(TextToRplcByCmbBx, TextToRplcByCmbBx->GetTextW());
    const auto Engine = MakeEngine();
    if (!Engine) return;
    Engine->ReplaceOne();
    ReplaceDone = true;
    LastAction = 1;
    UpdateScopeDisplay();
}

void TFindReplaceForm::FindAllBtnClick() {
    // The document is checked before anything is hidden, so without one the form stays in view.
    // The check also lets the result of MakeEngine be used below without a null test.
    if (!ValidateSearchInput() || !DocWindowServices().Documents->ActiveDocument()) return;
    // Hidden for the duration: the found items are selected in the document.
    Hide();
    AddToHistory(TextToFindCmbBx, TextToFindCmbBx->GetTextW());
    MakeEngine()->FindAll(false);
    UpdateScopeDisplay();
}

void TFindReplaceForm::RplcAllBtnClick() {
    if (!ValidateSearchInput() || !DocWindowServices().Documents->ActiveDocument()) return;
    // A repeat command can start this with the form hidden, and it must then stay hidden
    // afterwards.
    const bool WasVisible = Visible();
    Hide();
    AddToHistory(TextToFindCmbBx, TextToFindCmbBx->GetTextW());
    AddToHistory(TextToRplcByCmbBx, TextToRplcByCmbBx->GetTextW());
    MakeEngine()->FindAll(true);
    if (WasVisible) Show();
    ReplaceDone = true;
    LastAction = 3;
    UpdateScopeDisplay();
}

// ---- The program's instance ----------------------------------------------------------------

TFindReplaceForm* FindReplaceForm() {
    return TheForm;
}

TFindReplaceForm& CreateFindReplaceForm() {
    if (!TheForm) {
        TheForm = TForm::Create<TFindReplaceForm>(nullptr);
        // The stored settings are read once, on creation; later changes to the options do not
        // reach an existing form.
        TheForm->LoadSettings(Options.Internal.FindReplace);
    }
    return *TheForm;
}

void FreeFindReplaceForm() {
    TFindReplaceForm* F = TheForm;
    // Cleared before the deletion, so code that runs while the form is being destroyed finds no
    // form.
    TheForm = nullptr;
    delete F;
}

void StoreFindReplaceSettings(TFindReplaceOptions& Settings) {
    // If the form was not created in this session, Settings is left alone and the stored values
    // survive.
    if (TheForm) TheForm->StoreSettings(Settings);
}

void TrimFindReplaceHistories(int Keep) {
    if (TheForm) TheForm->TrimHistories(Keep);
}

void ShowFindReplace(int Page) {
    CreateFindReplaceForm().ShowFindReplace(Page);
}

void RepeatFindReplace(int Kind) {
    CreateFindReplaceForm().RepeatFindReplace(Kind);
}

} // namespace mv
