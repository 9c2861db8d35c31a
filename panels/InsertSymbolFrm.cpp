/*
 * Runs the window for choosing a character from a font, from a row of favourites or from a list of
 * special characters, and inserts it, saves it as a clip or copies it. The code box and the two
 * maps are kept in step: a map reports selections through the CharMap... callbacks, typing goes
 * through CodeChanged, and CurrentSymbol accepts a symbol only where box and map agree. FLastUsed
 * decides which map is asked first, and FUpdating silences control handlers during changes made by
 * code. One instance serves both as the floating window and, borrowed by PickSymbol, as a modal
 * picker.
 */
#include "panels/InsertSymbolFrm.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "docwindow/Hooks.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "files/SaveSelection.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TextUtils.h"
#include "panels/ClipLibPanel.h"
#include "panels/HotKeysForm.h"
#include "panels/PanelCommands.h"
#include "platform/base/Clock.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/HotKeys.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using platform::alClient;
using platform::bsDialog;
using platform::bsNone;
using platform::bsSolid;
using platform::clHighlight;
using platform::clHighlightText;
using platform::csDropDownList;
using platform::DoubleClickTime;
using platform::fsNormal;
using platform::fsStayOnTop;
using platform::GetTickCount;
using platform::mbLeft;
using platform::TButton;
using platform::TCanvas;
using platform::TComboBox;
using platform::TComponent;
using platform::TControl;
using platform::TCustomControl;
using platform::TEdit;
using platform::TForm;
using platform::THintInfo;
using platform::TLabel;
using platform::TListBox;
using platform::TMouseButton;
using platform::TObject;
using platform::TPageControl;
using platform::TRadioButton;
using platform::TShiftState;
using platform::TTabSheet;
using platform::TWinControl;
using platform::Utf8ToWide;

namespace {

// The face used when the remembered one is empty or not installed, and the second choice when the
// font list looks for a row to select.
constexpr const char* DefaultSymbolFace = "Symbol";
constexpr const char* InvalidCodeText = "The specified number is invalid.";
constexpr const char* MissingCharText =
    "Sorry but the selected font has no character with code %s.";
constexpr const char* SearchFontsText =
    "Sorry but the selected font has no character with code %s.\rWould you like Mervolin to "
    "search for a character with same code in your installed fonts?";
constexpr const char* NoFontText = "Sorry but no font on your system has a character with code %s.";
constexpr int32_t HelpTopicSymbols = 7000;
// The magnifier's character: 27 points.
constexpr int MagnifierPoints = 27;

// Replaces the first "%s" only; a pattern without one comes back unchanged.
std::string WithCode(const char* Pattern, const std::string& Code) {
    std::string S = Pattern;
    const size_t P = S.find("%s");
    if (P != std::string::npos) S.replace(P, 2, Code);
    return S;
}

// The single window, created on first use by ShowInsertSymbolWindow or PickSymbol; the destructor
// clears it, so it does not outlive the form.
TInsertSymbolForm* Instance = nullptr;

} // namespace

// The magnifier: the selected character large, in the highlight colours, over the map.
class TSymbolLargePreview : public TCustomControl {
public:
    explicit TSymbolLargePreview(TComponent* AOwner) : TCustomControl(AOwner) {
        SetOpaque(true);
        // Over a favourite: its face and code.
        SetShowHint(true);
        OnHintShow = [this](TObject*, THintInfo& Info) {
            Info.Hint.clear();
            // A map with CellFonts counts as the favourites here, so a map without them shows no
            // hint.
            if (!Map || Map->CellFonts.empty() || Map->Chars().empty()) return;
            Info.Hint = Utf8ToWide(SymbolHint(Map->SelectedFace(), Map->SelectedChar(),
                                              Options.Internal.InsSymbol.InsSymbol_Hex));
        };
    }
    // Borrowed, and set by CharMapMagnify before the magnifier is shown; null until then, which is
    // why the handlers below test it.
    TCharMap* Map = nullptr;
    void Paint() override {
        TCanvas& C = Canvas();
        C.Brush().Style = bsSolid;
        C.Brush().Color = clHighlight;
        C.FillRect(ClientRect());
        // FrameRect draws with the brush, so the brush turns black for the border and goes back to
        // the highlight colour before the text is drawn.
        C.Brush().Color = clBlack;
        C.FrameRect(ClientRect());
        if (!Map || Map->Chars().empty()) return;
        C.Brush().Color = clHighlight;
        C.Font().SetName(Map->SelectedFace());
        C.Font().SetSize(MagnifierPoints);
        C.Font().SetColor(clHighlightText);
        const WideString Text(1, Map->SelectedChar());
        const TSize Ext = C.TextExtent(Text);
        // Centred by halving the space left over: in a width of 40 a character 20 wide starts at
        // 10.
        C.TextOut((Width() - Ext.cx) / 2, (Height() - Ext.cy) / 2, Text);
    }
    // A press goes to the map; within the double-click time and inside the central cell it
    // is the map's double-click.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (!Map) return;
        // The central cell has the size of a map cell. With cells 24 wide the magnifier is 24 * 5
        // / 3 = 40 wide and the cell spans 8 to 32: X = 8 is inside, X = 32 is not.
        const int32_t W = Map->CellWidth(), H = Map->CellHeight();
        const TRect Centre{(Width() - W) / 2, (Height() - H) / 2, (Width() + W) / 2,
                           (Height() + H) / 2};
        const bool Inside =
            X >= Centre.Left && X < Centre.Right && Y >= Centre.Top && Y < Centre.Bottom;
        // The first press of a double-click lands on the map and brings up the magnifier, so the
        // second arrives here; the time is therefore measured from the map's own last press.
        if (Button == mbLeft && Inside && GetTickCount() - Map->LastPress() <= DoubleClickTime()) {
            Map->DblClick();
            return;
        }
        // The map lies in another window, so the point is converted through screen coordinates.
        const TPoint P = Map->ScreenToClient(ClientToScreen(TPoint{X, Y}));
        Map->MouseDown(Button, Shift, P.X, P.Y);
    }
    // The release is passed on as well, so that the map gets the end of a press it was given by
    // MouseDown.
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (!Map) return;
        const TPoint P = Map->ScreenToClient(ClientToScreen(TPoint{X, Y}));
        Map->MouseUp(Button, Shift, P.X, P.Y);
    }
};

class TSymbolLargePreviewForm : public TForm {
public:
    explicit TSymbolLargePreviewForm(TComponent* AOwner) : TForm(AOwner) {
        SetBorderStyle(bsNone);
        SetFormStyle(fsStayOnTop);
        Preview = new TSymbolLargePreview(this);
        Preview->SetParent(this);
        Preview->SetAlign(alClient);
    }
    TSymbolLargePreview* Preview = nullptr;
};

// Builds the controls from top to bottom, deriving positions from the size of the character map,
// then restores favourites and the remembered symbol. The form owns the controls, whatever page
// they are placed on.
TInsertSymbolForm::TInsertSymbolForm(TComponent* AOwner) : TFormEx(AOwner) {
    SetCaption("Symbols & Characters");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetHelpTopic(HelpTopicSymbols);
    Pages = new TPageControl(this);
    Pages->SetParent(this);
    CharPage = new TTabSheet(this);
    CharPage->SetPageControl(Pages);
    CharPage->SetCaption("Character Map");
    SpecialPage = new TTabSheet(this);
    SpecialPage->SetPageControl(Pages);
    SpecialPage->SetCaption("Special Characters");

    auto Label = [this](TWinControl* Parent, const char* Text, int X, int Y, int W) {
        auto* L = new TLabel(this);
        L->SetParent(Parent);
        L->SetCaption(Text);
        L->SetBounds(X, Y, W, 16);
        return L;
    };
    auto Button = [this](TWinControl* Parent, const char* Text, int X, int Y, int W) {
        auto* B = new TButton(this);
        B->SetParent(Parent);
        B->SetCaption(Text);
        B->SetBounds(X, Y, W, 23);
        return B;
    };
    FontLbl = Label(CharPage, "&Font:", 8, 10, 40);
    FontCmbBx = new TComboBox(this);
    FontCmbBx->SetParent(CharPage);
    FontCmbBx->SetStyle(csDropDownList);
    FontCmbBx->SetBounds(50, 6, 200, 21);
    // FUpdating keeps the handler quiet while RefreshFonts refills the list; otherwise a rebuild
    // could count as a choice of font.
    FontCmbBx->OnChange = [this](TObject*) {
        if (!FUpdating && FontCmbBx->ItemIndex() >= 0)
            FontChanged(FontCmbBx->Items().Strings(FontCmbBx->ItemIndex()));
    };
    FontLbl->SetFocusControl(FontCmbBx);
    SubsetLbl = Label(CharPage, "&Subset:", 262, 10, 50);
    SubsetCmbBx = new TComboBox(this);
    SubsetCmbBx->SetParent(CharPage);
    SubsetCmbBx->SetStyle(csDropDownList);
    SubsetCmbBx->SetBounds(314, 6, 200, 21);
    SubsetCmbBx->OnChange = [this](TObject*) {
        if (!FUpdating) SubsetChanged();
    };
    SubsetLbl->SetFocusControl(SubsetCmbBx);
    CharMap = new TCharMap(this, this);
    CharMap->SetParent(CharPage);
    CharMap->SetLeft(8);
    CharMap->SetTop(34);
    CharMap->OnDblClick = [this](TObject*) { InsertClick(); };
    // Needs the map's final height: the favourites, the code row, the page and the window size all
    // follow from this value.
    const int FavTop = CharMap->Top() + CharMap->Height() + 8;
    FavLbl = Label(CharPage, "Favorite symbols:", 8, FavTop, 120);
    FavMap = new TCharMap(this, this);
    FavMap->SetParent(CharPage);
    // One empty entry marks this map as the favourites before any symbol is loaded; LoadFavorites
    // puts it back when the list is empty.
    FavMap->CellFonts = {std::string()};
    FavMap->SetVisibleRows(1);
    FavMap->SetLeft(8);
    FavMap->SetTop(FavTop + 18);
    FavMap->OnDblClick = [this](TObject*) { InsertClick(); };
    FavMap->OnHintShow = [this](TObject*, THintInfo& Info) {
        const uint32_t Cell = FavMap->CellAt(Info.CursorPos, false);
        // The cursor may be between cells or past the last favourite; both give an empty hint
        // instead of an index outside the lists.
        if (Cell == NoCharMapCell || FavMap->Chars().empty() || Cell >= FavMap->Chars().size()) {
            Info.Hint.clear();
            return;
        }
        Info.Hint = Utf8ToWide(SymbolHint(FavMap->CellFonts[Cell], FavMap->Chars()[Cell],
                                          Options.Internal.InsSymbol.InsSymbol_Hex));
    };
    FavMap->SetShowHint(true);
    const int Right = CharMap->Left() + CharMap->Width() + 8;
    AddFavBtn = Button(CharPage, "Add to Favorite symbols", Right, FavTop + 18, 150);
    AddFavBtn->OnClick = [this](TObject*) { AddFavoriteClick(); };
    DelFavBtn = Button(CharPage, "Delete Favorite symbol", Right, FavTop + 44, 150);
    DelFavBtn->OnClick = [this](TObject*) { DeleteFavoriteClick(); };
    // The code row goes below the favourites and their buttons.
    const int CodeTop = std::max(FavMap->Top() + FavMap->Height(), DelFavBtn->Top() + 23) + 10;
    CodeLbl = Label(CharPage, "&Code:", 8, CodeTop + 4, 40);
    CodeEdt = new TEdit(this);
    CodeEdt->SetParent(CharPage);
    CodeEdt->SetBounds(50, CodeTop, 70, 21);
    CodeLbl->SetFocusControl(CodeEdt);
    CodeEdt->OnChange = [this](TObject*) {
        if (!FUpdating) CodeChanged();
    };
    DecRadBtn = new TRadioButton(this);
    DecRadBtn->SetParent(CharPage);
    DecRadBtn->SetCaption("&decimal");
    DecRadBtn->SetBounds(130, CodeTop + 2, 80, 17);
    HexRadBtn = new TRadioButton(this);
    HexRadBtn->SetParent(CharPage);
    HexRadBtn->SetCaption("&hexadecimal");
    HexRadBtn->SetBounds(214, CodeTop + 2, 100, 17);
    const bool Hex = Options.Internal.InsSymbol.InsSymbol_Hex;
    (Hex ? HexRadBtn : DecRadBtn)->SetChecked(true);
    // Assigned after the initial SetChecked, so restoring the base does not run BaseChanged and
    // rewrite the code box.
    DecRadBtn->OnClick = [this](TObject*) {
        if (!FUpdating && DecRadBtn->Checked()) BaseChanged(false);
    };
    HexRadBtn->OnClick = [this](TObject*) {
        if (!FUpdating && HexRadBtn->Checked()) BaseChanged(true);
    };
    Label(CharPage, "Hot key:", 330, CodeTop + 4, 50);
    HotKeyEdt = new TEdit(this);
    HotKeyEdt->SetParent(CharPage);
    HotKeyEdt->SetBounds(382, CodeTop, 110, 21);
    HotKeyEdt->SetEnabled(false);
    HotKeyBtn = Button(CharPage, "Cha&nge...", 496, CodeTop - 1, 70);
    HotKeyBtn->OnClick = [this](TObject*) { HotKeyClick(); };

    SpecialLst = new TListBox(this);
    SpecialLst->SetParent(SpecialPage);
    SpecialLst->SetBounds(8, 8, Right + 150, CodeTop + 14);
    SpecialLst->SetStyle(platform::lbOwnerDrawFixed);
    SpecialLst->SetItemHeight(16);
    // The rows are added in table order and the list is left unsorted, because the row number is
    // used directly as an index into SpecialCharRows for drawing, inserting and exporting.
    for (const TSpecialCharRow& Row : SpecialCharRows)
        SpecialLst->Items().Add(Row.Name);
    // Each row: the character in a serif face centred in the first 50 pixels, the name, and
    // the first hot key of the row's command.
    SpecialLst->OnDrawItem = [this](TWinControl*, int Index, TRect R,
                                    platform::TOwnerDrawState State) {
        if (Index < 0 || Index >= int(std::size(SpecialCharRows))) return;
        const TSpecialCharRow& Row = SpecialCharRows[Index];
        TCanvas& C = SpecialLst->Canvas();
        const bool Selected = State & platform::odSelected;
        C.Brush().Style = bsSolid;
        C.Brush().Color = Selected ? clHighlight : platform::clWindow;
        C.FillRect(R);
        C.Brush().Style = platform::bsClear;
        C.Font().SetColor(Selected ? clHighlightText : platform::clWindowText);
        C.Font().SetName("Times New Roman");
        const WideString Ch(1, Row.Char);
        // A character 10 pixels wide is drawn (50 - 10) / 2 = 20 pixels from the left edge of the
        // row.
        C.TextOut(R.Left + (50 - C.TextWidth(Ch)) / 2, R.Top + 1, Ch);
        C.Font().SetName(DialogFontName);
        C.TextOut(R.Left + 50, R.Top + 1, Utf8ToWide(Row.Name));
        // Looked up at each drawing, so a hot key changed elsewhere appears as soon as the row is
        // painted again.
        const std::vector<KeyCode> Keys = GetHotKeyManager().GetCommandKeys(Row.Command);
        if (!Keys.empty())
            C.TextOut(R.Left + 280, R.Top + 1,
                      Utf8ToWide(GetHotKeyManager().KeyCodeToText(Keys.front())));
    };
    SpecialLst->SetItemIndex(0);
    SpecialLst->OnDblClick = [this](TObject*) { InsertClick(); };

    const int PageH = CodeTop + 56;
    const int PageW = Right + 174;
    Pages->SetBounds(8, 8, PageW, PageH);
    const int BtnTop = PageH + 16;
    InsertBtn = Button(this, "Insert", 8, BtnTop, 90);
    InsertBtn->SetDefault(true);
    InsertBtn->OnClick = [this](TObject*) { InsertClick(); };
    AddToClipLibBtn = Button(this, "Add to Clip Li&brary", 106, BtnTop, 130);
    AddToClipLibBtn->OnClick = [this](TObject*) { ExportClick(true); };
    ClipboardBtn = Button(this, "S&end to Clipboard", 244, BtnTop, 130);
    ClipboardBtn->OnClick = [this](TObject*) { ExportClick(false); };
    // Left edge PageW - 82 plus width 90 gives PageW + 8, the right edge of the page control,
    // which starts at 8.
    CloseBtn = Button(this, "Close", PageW - 82, BtnTop, 90);
    CloseBtn->SetCancel(true);
    // As a picker the form must end its modal loop; as a floating window it is only hidden and
    // keeps its state for the next time.
    CloseBtn->OnClick = [this](TObject*) {
        if (IsModal())
            SetModalResult(mrCancel);
        else
            Hide();
    };
    SetClientSize(PageW + 16, BtnTop + 31);

    Magnifier = new TSymbolLargePreviewForm(this);
    // Five thirds of a cell in both directions; MouseDown of the preview relies on the magnifier
    // being larger than a cell and centred.
    Magnifier->SetClientSize(CharMap->CellWidth() * 5 / 3, CharMap->CellHeight() * 5 / 3);

    LoadFavorites();
    RefreshFonts();
    // Copied, because selecting a symbol runs KeepChoice, which writes to this same option.
    std::string Face = Options.Internal.InsSymbol.InsSymbol_Font;
    if (Face.empty() || !FontManager || FontManager->FindFamily(Face, false) < 0)
        Face = DefaultSymbolFace;
    SelectSymbol(Face, Options.Internal.InsSymbol.InsSymbol_Symbol);
    FLastUsed = CharMap;
    Options.Internal.InsSymbol.Created = true;
    if (const auto& Place = FoundationUiHooks().PlaceFormAtBottom) Place(this, false);
}

TInsertSymbolForm::~TInsertSymbolForm() {
    if (Instance == this) Instance = nullptr;
}

// Remembers the main map's face and character in the options.
void TInsertSymbolForm::KeepChoice() {
    // The picker shows a caller's face and characters: they are not the window's choice.
    if (FPickerMode != 0 || CharMap->Chars().empty()) return;
    Options.Internal.InsSymbol.InsSymbol_Font = CharMap->FontName;
    // Codes below 32 are stored as 32, the space: a selected 9 is remembered as 32.
    Options.Internal.InsSymbol.InsSymbol_Symbol = std::max<int32_t>(32, CharMap->SelectedChar());
}

// Rebuilds the favourites from the option text. Chars and Fonts run parallel to FFavorites, so a
// cell index in FavMap is also an index into FFavorites; DeleteFavoriteClick depends on that.
void TInsertSymbolForm::LoadFavorites() {
    FFavorites = ParseFavoriteSymbols(Options.FavSymbols);
    std::vector<char16_t> Chars;
    std::vector<std::string> Fonts;
    for (const TFavoriteSymbol& F : FFavorites) {
        Chars.push_back(char16_t(F.Code));
        Fonts.push_back(F.Face);
    }
    FavMap->SetCells(Chars, Fonts);
    if (Fonts.empty()) FavMap->CellFonts = {std::string()};
}

// Must run after a change to FFavorites and before LoadFavorites, which parses the option again
// and would otherwise drop the change.
void TInsertSymbolForm::StoreFavorites() {
    Options.FavSymbols = FavoriteSymbolsText(FFavorites);
}

// Shows a face and character given by code rather than by a click, and makes the main map the one
// in use. The font list is refreshed at the end because FontName was set without going through it.
void TInsertSymbolForm::SelectSymbol(const std::string& Face, int32_t Char) {
    FUpdating = true;
    CharMap->FontName = Face;
    CharMap->UpdateFont();
    FUpdating = false;
    // The code is clamped before the cast to 16 bits: 70000 becomes 65535 instead of wrapping
    // round to 4464.
    CharMap->SelectChar(char16_t(std::clamp(Char, 0, 65535)), {}, -1, false);
    FLastUsed = CharMap;
    FUpdating = true;
    // The box takes the character the map holds after selecting, not the one asked for, so that
    // CurrentSymbol finds the two in agreement.
    CodeEdt->SetText(
        FormatSymbolCode(CharMap->SelectedChar(), Options.Internal.InsSymbol.InsSymbol_Hex));
    FUpdating = false;
    Pages->SetActivePageIndex(0);
    RefreshFonts();
    UpdateControls();
}

// Refills the font list and selects the map's face, comparing without case, then "Symbol", else no
// row. FUpdating is false on return whatever it was before, so a caller that still needs the guard
// must set it again.
void TInsertSymbolForm::RefreshFonts() {
    FUpdating = true;
    std::vector<TFontNameEntry> Names;
    if (FontManager) FontManager->GetFontNames(Names);
    FontCmbBx->Items().Clear();
    for (const TFontNameEntry& N : Names)
        FontCmbBx->Items().Add(N.Name);
    int Index = -1;
    for (int I = 0; I < FontCmbBx->Items().Count() && Index < 0; ++I)
        if (SameTextIgnoreCase(FontCmbBx->Items().Strings(I), CharMap->FontName)) Index = I;
    for (int I = 0; I < FontCmbBx->Items().Count() && Index < 0; ++I)
        if (FontCmbBx->Items().Strings(I) == DefaultSymbolFace) Index = I;
    FontCmbBx->SetItemIndex(Index);
    FUpdating = false;
    UpdateControls();
}

// Takes over a face for the main map. It does not touch the font list, so CheckCode selects the
// row itself before calling this.
void TInsertSymbolForm::FontChanged(const std::string& Face) {
    CharMap->FontName = Face;
    CharMap->UpdateFont();
    // Stored here as well as on selection, so a new face is remembered even if the character stays
    // the same.
    KeepChoice();
    CharMap->Invalidate();
    FavMap->Invalidate();
    UpdateControls();
}

void TInsertSymbolForm::SubsetChanged() {
    const int I = SubsetCmbBx->ItemIndex();
    // The list row is an index into FSubsetBlocks, which CharMapSubsetsChanged fills in the same
    // order.
    if (I < 0 || size_t(I) >= FSubsetBlocks.size()) return;
    int32_t First = -1, Last = -1;
    if (!SubsetRange(CharMap->Chars(), FSubsetBlocks[size_t(I)], First, Last)) return;
    CharMap->SelectIndex(First, Last, false);
    FavMap->Invalidate();
}

// Follows the typing in the code box. A code that is invalid or absent from the font leaves the
// map's selection alone; box and map then disagree, and the hot key field goes empty.
void TInsertSymbolForm::CodeChanged() {
    int32_t Code = 0;
    const bool Valid =
        ParseSymbolCode(CodeEdt->Text(), Options.Internal.InsSymbol.InsSymbol_Hex, Code);
    FLastUsed = CharMap;
    // The range is tested before the cast to 16 bits; otherwise 65601 (0x10041) would be cut to
    // 0x41 and select "A".
    if (Valid && Code >= 0 && Code <= 0xFFFF &&
        std::find(CharMap->Chars().begin(), CharMap->Chars().end(), char16_t(Code)) !=
            CharMap->Chars().end()) {
        // Tells CharMapSelected not to rewrite the box, which would replace the text while the
        // user is still typing.
        FFromCodeBox = true;
        CharMap->SelectChar(char16_t(Code), {}, -1, false);
        FFromCodeBox = false;
    }
    UpdateControls();
    CharMap->Invalidate();
    FavMap->Invalidate();
}

void TInsertSymbolForm::BaseChanged(bool Hex) {
    // The text in the box is still in the old base, so the old setting is needed to read it: "65"
    // typed as decimal must not be taken as hexadecimal 65, which is 101.
    const bool Old = Options.Internal.InsSymbol.InsSymbol_Hex;
    Options.Internal.InsSymbol.InsSymbol_Hex = Hex;
    FUpdating = true;
    CodeEdt->SetText(SwitchSymbolCodeBase(CodeEdt->Text(), Old, Hex));
    FUpdating = false;
}

// Finds the symbol on which the code box and a map agree; Code and Face are left untouched on
// false. The favourites come first when used last. With 65 in the box, 66 selected in FavMap and
// 65 in CharMap, the main map's face is returned.
bool TInsertSymbolForm::CurrentSymbol(int32_t& Code, std::string& Face) const {
    int32_t Typed = 0;
    if (!ParseSymbolCode(CodeEdt->Text(), Options.Internal.InsSymbol.InsSymbol_Hex, Typed))
        return false;
    if (FLastUsed == FavMap && !FavMap->Chars().empty() && FavMap->SelectedChar() == Typed) {
        Code = Typed;
        Face = FavMap->SelectedFace();
        return true;
    }
    if (!CharMap->Chars().empty() && CharMap->SelectedChar() == Typed) {
        Code = Typed;
        Face = CharMap->FontName;
        return true;
    }
    return false;
}

// Brings visibility, enabled states and the hot key field in line with the current symbol and
// picker mode; called after changes to either.
void TInsertSymbolForm::UpdateControls() {
    // The subset list is of use only with at least two subsets, a Unicode font and no character
    // list supplied by a caller.
    const bool Subsets =
        SubsetCmbBx->Items().Count() > 1 && CharMap->HasUnicodeMap() && !CharMap->FixedChars;
    SubsetLbl->SetVisible(Subsets);
    SubsetCmbBx->SetVisible(Subsets);
    // Mode 2 picks within the face given by the caller, so the font cannot be changed.
    FontLbl->SetVisible(FPickerMode != 2);
    FontCmbBx->SetVisible(FPickerMode != 2);
    DelFavBtn->SetEnabled(!FavMap->Chars().empty());
    int32_t Code = 0;
    std::string Face;
    // The symbol's hot key: "(None)" when it has none, empty without a current symbol.
    std::string KeyText;
    if (CurrentSymbol(Code, Face)) {
        int32_t Row = -1;
        const THotKeyManager& Keys = GetHotKeyManager();
        KeyText = Keys.KeyCodeToText(Keys.FindSymbolKey(Code, Face, Row));
        if (KeyText.empty()) KeyText = "(None)";
    }
    HotKeyEdt->SetText(KeyText);
    HotKeyBtn->SetEnabled(CurrentSymbol(Code, Face));
}

// Key goes into the dialog as the present hot key and comes back as the new one; nothing is stored
// unless the dialog returns true.
void TInsertSymbolForm::HotKeyClick() {
    int32_t Code = 0;
    std::string Face;
    if (!CurrentSymbol(Code, Face)) return;
    THotKeyManager& Keys = GetHotKeyManager();
    int32_t Row = -1;
    KeyCode Key = Keys.FindSymbolKey(Code, Face, Row);
    if (!ShowHotKeyForm(Key, DescribeSymbol(Face, Code), true)) return;
    SetSymbolHotKey(Keys, Face, Code, Key);
    UpdateControls();
}

void TInsertSymbolForm::Moved() {
    TFormEx::Moved();
    // Selects the focused map's own character again, leaving the choice as it is. The magnifier is
    // a separate window placed in screen coordinates, so it does not move along with this one. The
    // null test covers a move before the maps exist.
    for (TCharMap* Map : {CharMap, FavMap})
        if (Map && Map->Focused() && !Map->Chars().empty())
            Map->SelectChar(Map->SelectedChar(), Map->SelectedFace(), -1, false);
}

// Called when a map's selection changes: copies the code to the box and, for the main map,
// remembers the choice and selects the matching subset.
void TInsertSymbolForm::CharMapSelected(TCharMap& Map) {
    const bool Hex = Options.Internal.InsSymbol.InsSymbol_Hex;
    // The earlier value is restored at the end, not false, because this can run inside a section
    // of SelectSymbol that has already set the guard.
    const bool Was = FUpdating;
    FUpdating = true;
    if (!FFromCodeBox) CodeEdt->SetText(FormatSymbolCode(Map.SelectedChar(), Hex));
    if (&Map == CharMap) {
        KeepChoice();
        const int32_t Block = SubsetOfChar(Map.SelectedChar());
        const auto It = std::find(FSubsetBlocks.begin(), FSubsetBlocks.end(), Block);
        const int Index = It == FSubsetBlocks.end() ? -1 : int(It - FSubsetBlocks.begin());
        // A character whose block is not listed leaves the subset list on its present row.
        if (Index >= 0 && SubsetCmbBx->ItemIndex() != Index) SubsetCmbBx->SetItemIndex(Index);
    }
    FUpdating = Was;
    // Selecting in the main map does not change FLastUsed here; SelectSymbol, CodeChanged and
    // CharMapUsed do that themselves.
    if (&Map == FavMap) FLastUsed = FavMap;
    UpdateControls();
    (&Map == CharMap ? FavMap : CharMap)->Invalidate();
}

void TInsertSymbolForm::CharMapSubsetsChanged(TCharMap& Map) {
    const bool Was = FUpdating;
    FUpdating = true;
    SubsetCmbBx->Items().Clear();
    FSubsetBlocks.clear();
    for (const TCharSubset& S : CharSubsets(Map.Chars())) {
        SubsetCmbBx->Items().Add(S.Name);
        FSubsetBlocks.push_back(S.Block);
    }
    FUpdating = Was;
}

// Makes a map the one in use and puts its code in the box, since CurrentSymbol needs both to
// agree. An empty map leaves the text in the box as it was.
void TInsertSymbolForm::CharMapUsed(TCharMap& Map) {
    FLastUsed = &Map;
    if (!Map.Chars().empty()) {
        FUpdating = true;
        CodeEdt->SetText(
            FormatSymbolCode(Map.SelectedChar(), Options.Internal.InsSymbol.InsSymbol_Hex));
        FUpdating = false;
    }
    UpdateControls();
    (&Map == CharMap ? FavMap : CharMap)->Invalidate();
}

// Tells a map whether its selection is the current symbol, by the same test as CurrentSymbol. At
// most one map gets true: if both have 65 selected and the favourites were used last, only FavMap
// does.
bool TInsertSymbolForm::CharMapHoldsCurrent(const TCharMap& Map) const {
    int32_t Typed = 0;
    if (!ParseSymbolCode(CodeEdt->Text(), Options.Internal.InsSymbol.InsSymbol_Hex, Typed))
        return false;
    const bool FavCurrent =
        FLastUsed == FavMap && !FavMap->Chars().empty() && FavMap->SelectedChar() == Typed;
    if (&Map == FavMap) return FavCurrent;
    return !FavCurrent && !Map.Chars().empty() && Map.SelectedChar() == Typed;
}

void TInsertSymbolForm::CharMapMagnify(TCharMap& Map, bool Show, TPoint ScreenPos) {
    if (!Magnifier) return;
    // A request to show is treated as one to hide while this window is not showing, so the
    // magnifier does not stay behind alone on the screen.
    if (!Show || !Showing()) {
        if (Magnifier->Visible()) Magnifier->Hide();
        return;
    }
    Magnifier->Preview->Map = &Map;
    Magnifier->SetBounds(ScreenPos.X, ScreenPos.Y, Magnifier->Width(), Magnifier->Height());
    if (!Magnifier->Visible()) Magnifier->Show();
    // Repainted at once, because the map or its character may have changed while the magnifier
    // stayed in place.
    Magnifier->Preview->Repaint();
}

// Gives the map holding the current symbol and its code, or null after telling the user why there
// is none. It also returns null when the search finds a font: the symbol is then only selected,
// and a further click is needed to insert or export it.
TCharMap* TInsertSymbolForm::CheckCode(int32_t& Code) {
    const bool Hex = Options.Internal.InsSymbol.InsSymbol_Hex;
    std::string Face;
    if (CurrentSymbol(Code, Face))
        return FLastUsed == FavMap && FavMap->SelectedChar() == Code ? FavMap : CharMap;
    // Control codes are refused too: hexadecimal 1F is 31 and invalid, 20 is 32 and accepted.
    if (!ParseSymbolCode(CodeEdt->Text(), Hex, Code) || Code < 32 || Code > 0xFFFF) {
        ShowErrorMsg(InvalidCodeText);
        if (CodeEdt->CanFocus()) CodeEdt->SetFocus();
        return nullptr;
    }
    const std::string Shown = FormatSymbolCode(Code, Hex);
    // The font is fixed in this mode, so no search through other fonts is offered.
    if (FPickerMode == 2) {
        ShowInfoMsg(WithCode(MissingCharText, Shown));
        return nullptr;
    }
    if (ShowMsgDlg(WithCode(SearchFontsText, Shown), mtConfirmation, mbYesNo) != mrYes)
        return nullptr;
    std::string Found;
    // The fallback font is looked up with the format at the document's caret. Without a document
    // Found stays empty and the search ends with the "no font" message.
    if (TDoc* Doc = GetCommandManager().GetCommandDoc()) {
        Doc->UpdateInsertFormat(Doc->Caret, false);
        Doc->GetFallbackFont(char16_t(Code), Doc->CurCharFormat, Found);
    }
    // The found face must also be in the font list, since the list row is what gets selected.
    int Index = -1;
    for (int I = 0; I < FontCmbBx->Items().Count() && Index < 0 && !Found.empty(); ++I)
        if (SameTextIgnoreCase(FontCmbBx->Items().Strings(I), Found)) Index = I;
    if (Index < 0) {
        ShowInfoMsg(WithCode(NoFontText, Shown));
        return nullptr;
    }
    FontCmbBx->SetItemIndex(Index);
    FontChanged(FontCmbBx->Items().Strings(Index));
    CharMap->SelectChar(char16_t(Code), {}, -1, false);
    FLastUsed = CharMap;
    return nullptr;
}

// Serves the Insert button and double-clicks in both maps and the special list. Special characters
// run their own command; a map symbol is inserted, or ends the dialog when picking.
void TInsertSymbolForm::InsertClick() {
    if (Pages->ActivePageIndex() == 1) {
        const int Row = SpecialLst->ItemIndex();
        if (Row >= 0 && Row < int(std::size(SpecialCharRows)))
            GetCommandManager().Execute(SpecialCharRows[Row].Command);
        return;
    }
    // The map the code is taken from (the favourites when used last, else the main map): an
    // empty one gives nothing to insert and nothing to report.
    if (!CharMapHoldsCurrent(*FavMap) && CharMap->Chars().empty()) return;
    int32_t Code = 0;
    TCharMap* Map = CheckCode(Code);
    if (!Map || Map->Chars().empty()) return;
    // Only the modal result is set; PickSymbol reads the symbol through CurrentSymbol once the
    // dialog has closed.
    if (FPickerMode != 0) {
        SetModalResult(mrOk);
        return;
    }
    if (TDoc* Doc = GetCommandManager().GetCommandDoc())
        InsertSymbolInto(*Doc, Code, Map->SelectedFace());
}

void TInsertSymbolForm::AddFavoriteClick() {
    if (CharMap->Chars().empty()) return;
    int32_t Index = 0;
    // Takes the main map's selection, whatever the code box says. The list is stored and reloaded
    // only if it changed, but Index is selected in either case.
    if (AddFavoriteSymbol(FFavorites, {CharMap->FontName, int32_t(CharMap->SelectedChar())},
                          Index)) {
        StoreFavorites();
        LoadFavorites();
    }
    FavMap->SelectIndex(Index, -1, false);
    UpdateControls();
}

void TInsertSymbolForm::DeleteFavoriteClick() {
    if (FFavorites.empty()) return;
    const int32_t Next = DeleteFavoriteSymbol(FFavorites, FavMap->SelectedIndex());
    StoreFavorites();
    LoadFavorites();
    // A negative Next means no favourite is left to select, so the main map becomes the one in use
    // and takes the focus.
    if (Next >= 0) {
        FavMap->SelectIndex(Next, -1, false);
    } else {
        FLastUsed = CharMap;
        if (CharMap->CanFocus()) CharMap->SetFocus();
    }
    UpdateControls();
}

// Puts the symbol into a temporary document, then writes that document as an RTF clip or copies it
// to the clipboard; the user's own document is not changed.
void TInsertSymbolForm::ExportClick(bool ToClipLibrary) {
    std::string Folder;
    if (ToClipLibrary) {
        Folder = Options.ClipLib.Folder;
        // Trailing slashes go before the subfolder is added: "/clips//" becomes "/clips" and then
        // "/clips/Symbols". The size test keeps a lone "/" from becoming empty.
        while (Folder.size() > 1 && Folder.back() == '/')
            Folder.pop_back();
        if (Folder.empty()) return;
        Folder += "/Symbols";
        ForceDirectories(Folder);
    }
    TDoc Clip(true);
    Clip.InitNewDocument();
    std::string Name;
    if (Pages->ActivePageIndex() == 1) {
        const int Row = SpecialLst->ItemIndex();
        if (Row < 0 || Row >= int(std::size(SpecialCharRows))) return;
        // Makes Clip the target of commands until the end of this block; without it the command
        // would insert into the user's document.
        TTargetDocScope Pin(GetCommandManager(), &Clip);
        GetCommandManager().Execute(SpecialCharRows[Row].Command);
        Name = SpecialCharClipFileName(SpecialCharRows[Row].Name);
    } else {
        int32_t Code = 0;
        TCharMap* Map = CheckCode(Code);
        if (!Map || Map->Chars().empty()) return;
        InsertSymbolInto(Clip, Code, Map->SelectedFace());
        Name = SymbolClipFileName(Map->SelectedFace(), Code);
    }
    TDocRange All;
    Clip.GetMainTextRange(All);
    if (ToClipLibrary) {
        const std::string File = Folder + "/" + Name;
        // The recent clip and the library change only when the write succeeded and the file is
        // really there.
        if (WriteRangeToFile(Clip, All, File, dfmtRtf) && std::filesystem::exists(File)) {
            Options.ClipLib.RecentClip = File;
            SaveHost().ClipLibraryChanged();
            // The new clip is where the user looks next: the library's list, when shown, shows
            // it at once and takes the keys (its window comes forward).
            if (TClipLibPanel* Panel = ClipLibPanel(); Panel && Panel->Showing()) {
                Panel->Refresh();
                if (TForm* Owner = Panel->List->GetParentForm(); Owner && Panel->List->CanFocus()) {
                    Owner->SetActiveControl(Panel->List);
                    Owner->SetFocus();
                }
            }
        }
        return;
    }
    // The copy command works on the selection of its target document, so the selection is set and
    // Clip is pinned before it runs.
    Clip.SetSelection(0, 0, 0, 1, 0);
    TTargetDocScope Pin(GetCommandManager(), &Clip);
    GetCommandManager().Execute(cmCopy);
}

// Switches between the floating window (mode 0) and the picker (modes 1 and 2), hiding what makes
// no sense while picking.
void TInsertSymbolForm::SetPickerMode(int32_t Mode, bool WithList) {
    FPickerMode = Mode;
    const bool Normal = Mode == 0;
    SpecialPage->SetTabVisible(Normal);
    for (TControl* C :
         std::initializer_list<TControl*>{FavLbl, FavMap, AddFavBtn, DelFavBtn, HotKeyEdt,
                                          HotKeyBtn, AddToClipLibBtn, ClipboardBtn})
        C->SetVisible(Normal);
    InsertBtn->SetCaption(Normal ? "Insert" : "OK");
    CloseBtn->SetCaption(Normal ? "Close" : "Cancel");
    // Without the favourites the code controls and the buttons move up, and page and window
    // shrink by as much; without the font list (mode 2) a caller's list moves up further.
    const int32_t Shift = Normal ? 0 : ScaleByScreenDPI(Mode == 2 && WithList ? 70 : 55);
    const int32_t MapShift = Mode == 2 && WithList ? ScaleByScreenDPI(15) : 0;
    // Moves by the difference to the shift already applied, so calls can be repeated. If scaling
    // leaves 55 as it is, going from mode 0 to 1 moves the controls up 55, a second call moves
    // them 0, and mode 0 moves them back down 55.
    const int32_t D = Shift - FPickerShift, DMap = MapShift - FPickerMapShift;
    FPickerShift = Shift;
    FPickerMapShift = MapShift;
    for (TControl* C : std::initializer_list<TControl*>{CodeLbl, CodeEdt, DecRadBtn, HexRadBtn,
                                                        InsertBtn, CloseBtn})
        C->SetTop(C->Top() - D);
    CharMap->SetTop(CharMap->Top() - DMap);
    Pages->SetHeight(Pages->Height() - D);
    SetClientHeight(ClientHeight() - D);
    UpdateControls();
}

// Null until the window has been created; does not create it.
TInsertSymbolForm* InsertSymbolWindow() {
    return Instance;
}

// Creates the window on the first call and reuses it later; the reference is good until
// FreeInsertSymbolWindow.
TInsertSymbolForm& ShowInsertSymbolWindow() {
    if (!Instance) Instance = TForm::Create<TInsertSymbolForm>(nullptr);
    if (Instance->Visible())
        Instance->BringToFront();
    else
        Instance->Show();
    return *Instance;
}

// Does nothing harmful without a window, as deleting null has no effect.
void FreeInsertSymbolWindow() {
    delete Instance;
    Instance = nullptr;
}

// Borrows the one window as a modal dialog and puts its state back afterwards. Returns the chosen
// code, or 0 when cancelled; Face is changed only when a symbol was chosen.
int32_t PickSymbol(std::string& Face, int32_t Char, const std::vector<char16_t>* CharList,
                   int32_t Mode) {
    if (!Instance) Instance = TForm::Create<TInsertSymbolForm>(nullptr);
    TInsertSymbolForm& F = *Instance;
    const bool WasVisible = F.Visible();
    // A visible floating window is hidden first, since the same form is about to be shown modally.
    if (WasVisible) F.Hide();
    const std::string SavedFace = F.CharMap->FontName;
    // Kept apart from SavedFace: the closing SelectSymbol runs in mode 0, where KeepChoice writes
    // the option again.
    const std::string StoredFace = Options.Internal.InsSymbol.InsSymbol_Font;
    const char16_t SavedChar = F.CharMap->SelectedChar();
    const int32_t SavedTopRow = F.CharMap->TopRow();
    F.SetFormStyle(fsNormal);
    // Set before SelectSymbol updates the font, just as it is reset before the closing
    // SelectSymbol, so that each update sees the right list.
    if (CharList) F.CharMap->FixedChars = *CharList;
    // Mode 0 is raised to 1 because 0 means "not picking": OK would then insert into the document
    // instead of closing the dialog.
    F.SetPickerMode(Mode == 0 ? 1 : Mode, CharList != nullptr);
    // A Char of 0 means no preference and keeps the character selected in the map.
    F.SelectSymbol(Face, Char ? Char : F.CharMap->SelectedChar());
    // A face that is not listed joins the list while picking (the list is rebuilt after).
    bool Listed = false;
    for (int I = 0; I < F.FontCmbBx->Items().Count() && !Listed; ++I)
        Listed = SameTextIgnoreCase(F.FontCmbBx->Items().Strings(I), Face);
    if (!Listed && !Face.empty()) {
        F.FUpdating = true;
        F.FontCmbBx->Items().Add(Face);
        F.FontCmbBx->SetItemIndex(F.FontCmbBx->Items().Count() - 1);
        F.FUpdating = false;
    }
    int32_t Result = 0;
    if (F.ShowModal() == mrOk) {
        std::string Chosen;
        if (F.CurrentSymbol(Result, Chosen))
            Face = Chosen;
        else
            Result = 0;
    }
    // Everything back as it was.
    F.CharMap->FixedChars.reset();
    // Back to mode 0 before the selection is restored, so that KeepChoice remembers the window's
    // own character again.
    F.SetPickerMode(0, false);
    F.SetFormStyle(fsStayOnTop);
    F.SelectSymbol(SavedFace, SavedChar);
    // The rows the user had scrolled to, too (selecting only brings the character into view).
    if (TScrollBar95* Bar = F.CharMap->ScrollBar(); Bar && F.CharMap->TopRow() != SavedTopRow)
        Bar->SetPosition(SavedTopRow);
    // Comes after SelectSymbol, which may have overwritten it.
    Options.Internal.InsSymbol.InsSymbol_Font = StoredFace;
    if (WasVisible) F.Show();
    return Result;
}

// Inserts through the document's operation mechanism, for the user's document as well as for the
// temporary one of ExportClick; true if the document changed.
bool InsertSymbolInto(TDoc& Doc, int32_t Code, const std::string& Face) {
    return Doc.PerformOperation(opInsertSymbol, TOpArgs{Code, Face, uint8_t(0)}).Changed();
}

// Gives document windows a way to open this window at a given symbol. The object is static, so the
// reference stays valid after the call.
TDocWindowPanels& InsertSymbolPanels() {
    struct TPanels : TDocWindowPanels {
        void ShowInsertSymbol(const std::string& Font, int32_t Code) override {
            // The window is created and shown first, then the symbol selected, so this choice
            // replaces the remembered one that the constructor restores.
            ShowInsertSymbolWindow().SelectSymbol(Font, Code);
        }
    };
    static TPanels Panels;
    return Panels;
}

void AddInsertSymbolCommands(TPanelCommandWindows& Table) {
    // Needs no document: the window can be opened without one, and InsertClick looks for the
    // target when a symbol is inserted.
    Table.Add(cmInsertSymbol, {nullptr, [](TCommandManager&, const void*) {
                                   ShowInsertSymbolWindow();
                                   return true;
                               }});
}

} // namespace mv
