/*
 * Fills, shows and applies the combo boxes that sit in the toolbar rows: zoom, style, outline
 * level, font, size and underline. Boxes are first matched to the rows' buttons and filled, and
 * later each refresh copies the document's or the Format Brush's current value into those the user
 * is not working in. A choice or Enter goes the other way: the box's text or item becomes a
 * command parameter, the command runs, and focus returns to the document. Two flags keep these
 * directions apart: the box's Refreshing mark silences its select handler during a refresh, and
 * the manager's Ready mark stops one apply from starting another. List items carry their real
 * value as an integer in the item's object slot, so captions can be sorted or drawn freely.
 */
#include "shell/ToolbarCombos.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/DrawUtils.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/MsgBox.h"
#include "foundation/NumEdit.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace toolbar_combos {

constexpr const char* InvalidNumberMsg = "The specified number is invalid.";
constexpr const char* RangeMsg = "The number must be between %s and %s.";
constexpr int MinZoom = 10, MaxZoom = 500;
// Sizes are counted in half points, so the limits are 1 and 1000 points.
constexpr int32_t MinHalfPoints = 2, MaxHalfPoints = 2000;
constexpr int DropDownCount = 25;
constexpr int BrushToolMode = 2;
// The character set of symbol fonts, whose names have no hot key shown.
constexpr int32_t SymbolCharset = 2;
constexpr int32_t ZoomPercents[] = {500, 250, 200, 150, 100, 75, 50, 25, 10};
// Indexed by the fit kind minus 1; kind 0 means a plain percentage and has no caption.
constexpr const char* FitCaptions[] = {"Page Width", "Text Width", "Whole Pages", "Two Pages"};

// The second search finds the second mark only because the first has been replaced by then. With
// "10%" and "500%" the text reads "between 10% and 500%."; a low bound that itself contained the
// mark would break this.
std::string RangeMessage(const std::string& Low, const std::string& High) {
    std::string S = RangeMsg;
    S.replace(S.find("%s"), 2, Low);
    S.replace(S.find("%s"), 2, High);
    return S;
}

// The object slot holds a plain integer, not an address: it must not be dereferenced or freed, and
// AsObject is the only way values should be put in.
intptr_t ObjectOf(platform::TComboBox& Box, int Index) {
    return reinterpret_cast<intptr_t>(Box.Items().Objects(Index));
}
void* AsObject(intptr_t Value) {
    return reinterpret_cast<void*>(Value);
}

std::string BoxText(TToolbarComboBox& Box) {
    return platform::TStrings::ToAnsi(Box.GetTextW());
}

// Sets the text and the item only when they differ.
void ShowText(TToolbarComboBox& Box, const std::string& Text) {
    if (BoxText(Box) != Text) Box.SetTextW(platform::TStrings::ToWide(Text));
}
// Selects the item carrying the given value, or no item when None is set or nothing matches. With
// two equal values the later item wins.
void ShowItemWithObject(TToolbarComboBox& Box, intptr_t Object, bool None) {
    int Index = -1;
    if (!None)
        for (int i = 0; i < Box.Items().Count(); ++i)
            if (ObjectOf(Box, i) == Object) Index = i;
    if (Box.ItemIndex() != Index) Box.SetItemIndex(Index);
}

// The formats a box shows: the Format Brush's while it is on and the box carries a brush
// attribute, else the active document's; null without either.
struct TBoxFormats {
    const TCharFormat* Char = nullptr;
    const TParFormat* Par = nullptr;
    bool Brush = false;
};
// The pointers lead into the live document or the brush's clipboard formats, so they are for use
// at once and not to be kept. A box whose command is not a brush attribute still shows the
// document's values in brush mode.
TBoxFormats FormatsFor(TToolbarManager& M, int32_t Command) {
    TBoxFormats F;
    const auto& Brush = TToolbarManager::BrushAttributeCommands;
    if (M.Host().ToolMode() == BrushToolMode &&
        std::find(Brush.begin(), Brush.end(), Command) != Brush.end()) {
        F.Char = &FontFormatClipboard.CharFormat;
        F.Par = &ParFormatClipboard.ParFormat;
        F.Brush = true;
    } else if (TDoc* Doc = GetActiveDoc()) {
        F.Char = &Doc->CurCharFormat;
        F.Par = &Doc->CurParFormat;
    }
    return F;
}

// Rebuilds the list sorted by name, equal names by index. Sorting separates an item's position
// from its style index, which is why the index travels in the object slot. Without a document or
// styles the list stays empty.
void FillStyles(TToolbarComboBox& Box, TDoc* Doc) {
    Box.Items().Clear();
    if (!Doc || !Doc->Styles) return;
    std::vector<std::pair<std::string, int32_t>> Names;
    Doc->Styles->GetDisplayNames(Names);
    std::sort(Names.begin(), Names.end());
    for (const auto& [Name, Index] : Names)
        Box.Items().AddObject(Name, AsObject(Index));
}

// The style box lists the document's styles: same count, each name at its index.
bool StylesListed(TToolbarComboBox& Box, TDoc& Doc) {
    const TStyleList& S = *Doc.Styles;
    if (Box.Items().Count() != S.Count()) return false;
    for (int i = 0; i < Box.Items().Count(); ++i) {
        const intptr_t Index = ObjectOf(Box, i);
        if (!S.IsValidIndex(int32_t(Index)) ||
            S[int32_t(Index)].DisplayName != Box.Items().Strings(i))
            return false;
    }
    return true;
}

// The current character format for the previews: the brush's in Format Brush mode, else the
// selection's; null without either.
const TCharFormat* PreviewFormat(TToolbarManager& M) {
    if (M.Host().ToolMode() == BrushToolMode) return &FontFormatClipboard.CharFormat;
    TDoc* Doc = GetActiveDoc();
    return Doc ? &Doc->CurCharFormat : nullptr;
}

// Gives an empty name for a mixed font or without a font manager; PaintPreviewText then keeps the
// face the canvas already has.
std::string FontName(int32_t Font) {
    return Font != NotSet && FontManager ? FontManager->GetRegFontName(Font) : std::string();
}

// " (Ctrl+F5)" for a key; nothing without one.
std::string KeySuffix(KeyCode Key) {
    return Key == NoKey ? std::string() : " (" + GetHotKeyManager().KeyCodeToText(Key) + ")";
}

bool IsSymbolFace(const std::string& Face) {
    if (!FontManager) return false;
    const int32_t Family = FontManager->FindFamily(Face, false);
    return Family >= 0 && size_t(Family) < FontManager->Families.size() &&
           FontManager->Families[size_t(Family)]->Charset == SymbolCharset;
}

// The font box's sample: the selected text, or without a selection (when formats apply to the
// word at the caret) the word the caret stands inside, trimmed; else the font's name, with its
// hot key when the toolbars show hot keys and the font is no symbol font.
WideString FontSampleText(const std::string& Face, bool ShowHotKeys) {
    WideString Sample;
    if (TDoc* Doc = GetActiveDoc()) {
        if (Doc->HasSelection() && Doc->Selection && Doc->Selection->First()) {
            Doc->GetRangeTextW(*Doc->Selection->First(), true, Sample);
        } else if (Options.Edit.FmtWithoutSel && Doc->Caret.Par >= 0 &&
                   Doc->Caret.Par < Doc->ParCount()) {
            TDocSpan Word;
            Word.Pos = Doc->Caret;
            Word.Count = 0;
            Doc->GetWordAt(Doc->Caret, Word);
            // Both comparisons are strict, so a caret at either edge of a word does not count. For
            // a word at character 10 with 5 characters, only caret positions 11 to 14 take it as
            // the sample.
            if (Word.Count > 0 && Word.Pos.Par == Doc->Caret.Par &&
                Word.Pos.Char < Doc->Caret.Char && Doc->Caret.Char < Word.Pos.Char + Word.Count) {
                TDocRange R;
                MakeRange(Word.Pos.Par, Word.Pos.Char, Word.Pos.Par, Word.Pos.Char + Word.Count, R);
                Doc->GetRangeTextW(R, true, Sample);
            }
        }
    }
    // Everything up to the space character goes, control characters such as tabs and line ends
    // included. A selection of nothing but these becomes empty and falls through to the font's
    // name.
    while (!Sample.empty() && Sample.back() <= u' ')
        Sample.pop_back();
    size_t Lead = 0;
    while (Lead < Sample.size() && Sample[Lead] <= u' ')
        ++Lead;
    Sample.erase(0, Lead);
    if (!Sample.empty()) return Sample;
    std::string Text = Face;
    // A symbol font would draw the hot key's letters as symbols, so its name stands alone.
    if (ShowHotKeys && !IsSymbolFace(Face)) {
        int32_t Row = -1;
        Text += KeySuffix(GetHotKeyManager().FindComplexCommandKey(cckFontFace, {Face, 0}, Row));
    }
    return platform::TStrings::ToWide(Text);
}

// Text cut character by character, "..." appended, until it is no wider than Room.
WideString FitWithEllipsis(platform::TCanvas& C, WideString Text, int Room) {
    if (C.TextWidth(Text) <= Room) return Text;
    while (!Text.empty() && C.TextWidth(Text + u"...") > Room)
        Text.pop_back();
    return Text + u"...";
}

// Draws Text centred on the preview window in a face, a size in points and a format's
// weight, slant and colour; the window grows to the text when smaller. With FitScreen the
// text is cut to end 20 pixels before the screen's right edge.
void PaintPreviewText(TComboBoxHint& Hint, const std::string& Face, int32_t Points,
                      const TCharFormat* Format, const WideString& Text, bool FitScreen = false) {
    platform::TCanvas& C = Hint.Canvas();
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = platform::clWindow;
    C.FillRect(Hint.ClientRect());
    // The background is already painted here, so an empty text is the way to blank the preview.
    if (Text.empty()) return;
    // Face, size and style must all be set before the text is cut or measured below, because both
    // use the canvas's current font.
    platform::TFont& F = C.Font();
    if (!Face.empty()) F.SetName(Face);
    F.SetSize(std::max(1, Points));
    platform::TFontStyles Styles;
    // The test is for exactly 1, so a mixed or unset attribute is drawn plain.
    if (Format && Format->Bold == 1) Styles << platform::fsBold;
    if (Format && Format->Italic == 1) Styles << platform::fsItalic;
    if (Format && Format->Underline > 0 && Format->Underline != NotSet)
        Styles << platform::fsUnderline;
    F.SetStyle(Styles);
    F.SetColor(PreviewTextColor(Format));
    WideString W = Text;
    if (FitScreen && platform::Screen) {
        const TPoint Origin = Hint.ClientToScreen(TPoint{0, 0});
        // The 20 pixels match the margin added to the text's width below, so a window that grows
        // to the cut text does not pass the screen's right edge.
        W = FitWithEllipsis(C, std::move(W), platform::Screen->Width() - 20 - Origin.X);
    }
    const TSize S = C.TextExtent(W);
    // The window only grows, never shrinks, and leaves at least 10 pixels on each side of the
    // text.
    if (Hint.Width() < S.cx + 20 || Hint.Height() < S.cy + 20)
        Hint.SetBounds(Hint.Left(), Hint.Top(), std::max(Hint.Width(), S.cx + 20),
                       std::max(Hint.Height(), S.cy + 20));
    C.Brush().Style = platform::bsClear;
    C.TextOut((Hint.Width() - S.cx) / 2, (Hint.Height() - S.cy) / 2, W);
}

// Paints the preview for the highlighted item. Cases that find nothing to show leave the switch
// and reach the last line, which blanks the window so that the previous item's sample does not
// remain.
void PaintComboPreview(TToolbarManager& M, TToolbarComboBox& Box, TComboBoxHint& Hint) {
    const int Index = Box.HighlightedIndex();
    if (Index < 0 || Index >= Box.Items().Count()) {
        PaintPreviewText(Hint, "", 10, nullptr, WideString());
        return;
    }
    const std::string Item = Box.Items().Strings(Index);
    const TCharFormat* Current = PreviewFormat(M);
    const WideString Text = ComboPreviewText(M, Box, Index);
    switch (Box.Command()) {
    case StyleBoxCommand: {
        TDoc* Doc = GetActiveDoc();
        const int32_t Style = int32_t(ObjectOf(Box, Index));
        if (!Doc || !Doc->Styles || !Doc->Styles->IsValidIndex(Style)) break;
        // The format starts reset, so an attribute the style leaves unset can be recognised
        // afterwards.
        TCharFormat F{};
        ResetCharFormat(F);
        (*Doc->Styles)[Style].GetEffectiveFormats(&F, nullptr, 0);
        // An unset size counts as 20 half points, that is 10 points. The drawn size is capped at
        // 28 points to keep the small window readable: 48 half points show at 24, 96 at 28.
        const int32_t Half = F.Size != NotSet && F.Size > 0 ? F.Size : 20;
        PaintPreviewText(Hint, FontName(F.Font), std::min(Half / 2, 28), &F, Text);
        return;
    }
    case FontBoxCommand: {
        // Large sizes show as they are, smaller ones at 16 points.
        const int32_t Half = Current && Current->Size != NotSet ? Current->Size : 0;
        PaintPreviewText(Hint, Item, Half > 32 ? Half / 2 : 16, Current, Text, true);
        return;
    }
    case SizeBoxCommand: {
        const int32_t Half = int32_t(ObjectOf(Box, Index));
        const std::string Face = Current ? FontName(Current->Font) : std::string();
        // The item's own size is shown in the current face, but not above 72 points; an item of 21
        // half points is drawn at 10, as the division drops the half.
        PaintPreviewText(Hint, Face, std::min(Half / 2, 72), Current, Text);
        return;
    }
    default:
        break;
    }
    PaintPreviewText(Hint, "", 10, nullptr, WideString());
}

} // namespace toolbar_combos

using namespace toolbar_combos;

// Without a format, or with an automatic or mixed colour, the window text colour is used; other
// colours keep only their low 24 bits.
TColor PreviewTextColor(const TCharFormat* Format) {
    const int32_t Color = Format ? Format->Color : AutoColor;
    TColor Shown =
        Color == AutoColor || Color == NotSet ? platform::clWindowText : TColor(Color & 0xFFFFFF);
    // A colour that would not read on the window's background is adjusted, as the document
    // shows it.
    if (Options.Colors.SmrtClrs) Shown = AdjustColorToBackground(Shown, platform::clWindow);
    return Shown;
}

// Builds the text that PaintComboPreview draws. An index outside the list, or a box without
// previews, gives an empty text.
WideString ComboPreviewText(TToolbarManager& M, TToolbarComboBox& Box, int Index) {
    if (Index < 0 || Index >= Box.Items().Count()) return {};
    const std::string Item = Box.Items().Strings(Index);
    const auto Wide = [](const std::string& Ansi) { return platform::TStrings::ToWide(Ansi); };
    switch (Box.Command()) {
    case StyleBoxCommand: {
        TDoc* Doc = GetActiveDoc();
        const int32_t Style = int32_t(ObjectOf(Box, Index));
        if (!Doc || !Doc->Styles || !Doc->Styles->IsValidIndex(Style)) return Wide(Item);
        // A style's key is stored with the style itself, so it shows whatever the hot key setting
        // is; the font and size boxes look theirs up and obey the setting.
        return Wide(Item + KeySuffix(KeyCode((*Doc->Styles)[Style].HotKeyCode)));
    }
    case FontBoxCommand:
        return FontSampleText(Item, M.Settings.ShowHotKeys);
    case SizeBoxCommand: {
        if (!M.Settings.ShowHotKeys) return Wide(Item);
        int32_t Row = -1;
        const int32_t Half = int32_t(ObjectOf(Box, Index));
        return Wide(Item + KeySuffix(GetHotKeyManager().FindComplexCommandKey(
                               cckFontSize, {std::string(), Half}, Row)));
    }
    default:
        return {};
    }
}

// ---- Values typed into the boxes ----

TComboNumber ParseZoomText(const std::string& Text) {
    TComboNumber R;
    std::string T = Text;
    while (!T.empty() && (T.back() == ' ' || T.back() == '%'))
        T.pop_back();
    if (!TryStrToInt32(T, R.Value)) {
        R.Message = InvalidNumberMsg;
        return R;
    }
    if (R.Value < MinZoom || R.Value > MaxZoom) {
        R.Message = RangeMessage(std::to_string(MinZoom) + "%", std::to_string(MaxZoom) + "%");
        return R;
    }
    R.Ok = true;
    return R;
}

TComboNumber ParseFontSizeText(const std::string& Text) {
    TComboNumber R;
    int32_t Tenths = 0;
    if (!TryStrToInt32(DecimalTextToIntText(Text, 1), Tenths)) {
        R.Message = InvalidNumberMsg;
        return R;
    }
    // Tenths of a point to half points, rounded.
    const int64_t Half = (2 * int64_t(Tenths) + (Tenths >= 0 ? 5 : -5)) / 10;
    // The check follows the rounding, so "0.8" becomes 2 half points and passes as 1 point, while
    // "0.7" becomes 1 and is refused.
    if (Half < MinHalfPoints || Half > MaxHalfPoints) {
        R.Message =
            RangeMessage(std::to_string(MinHalfPoints / 2), std::to_string(MaxHalfPoints / 2));
        return R;
    }
    R.Value = int32_t(Half);
    R.Ok = true;
    return R;
}

std::string HalfPointsText(int32_t HalfPoints) {
    std::string S = std::to_string(HalfPoints / 2);
    if (HalfPoints % 2) S += ".5";
    return S;
}

// Gives 13 choices outside draft view, 10 in draft view (only the text width fit is added) and 9
// in draft view wrapped to the window. RefreshComboBox recognises a changed list by its count
// alone, so these three counts must stay different.
std::vector<TZoomChoice> ZoomChoices(bool Draft, bool WrapToWindow) {
    std::vector<TZoomChoice> L;
    for (int32_t P : ZoomPercents)
        L.push_back({std::to_string(P) + "%", TZoomParam{uint16_t(P), 0}});
    for (uint8_t Kind = 1; Kind <= 4; ++Kind) {
        if (Draft && (Kind != 2 || WrapToWindow)) continue;
        L.push_back({FitCaptions[Kind - 1], TZoomParam{100, Kind}});
    }
    return L;
}

// ---- The box ----

TToolbarComboBox::TToolbarComboBox(platform::TComponent* AOwner, TToolbarCombos& Combos,
                                   int32_t Command)
    : TAdvComboBox(AOwner), FCombos(Combos), FCommand(Command) {
    // The tag repeats the command number that the box also keeps for itself.
    SetTag(Command);
    // The boxes take the keyboard only when clicked or opened with their commands, never
    // when a window is activated or the user tabs through the controls.
    SetTabStop(false);
}

void TToolbarComboBox::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    // Enter applies, Escape goes back to the document; neither goes further.
    if (Key == platform::VK_RETURN || Key == platform::VK_ESCAPE) {
        TToolbarManager& M = FCombos.Manager();
        if (Key == platform::VK_RETURN)
            FCombos.ComboApply(*this);
        else if (!M.PopupOpen)
            M.Host().FocusActiveDocument();
        // A zeroed key counts as handled, so the inherited key handling is not reached and the key
        // does no second job.
        Key = 0;
        return;
    }
    TAdvComboBox::KeyDown(Key, Shift);
}

// ---- The boxes of the rows ----

std::vector<TToolbarComboBox*> TToolbarCombos::Boxes() const {
    std::vector<TToolbarComboBox*> Out;
    for (int t = 0; t < ToolbarCount; ++t)
        for (int r = 0; r < FManager.RowCount(t); ++r) {
            TToolbarRow* Row = FManager.Row(t, r);
            for (int i = 0; i < Row->ComponentCount(); ++i)
                if (auto* B = dynamic_cast<TToolbarComboBox*>(Row->Components(i))) Out.push_back(B);
        }
    return Out;
}

TToolbarComboBox* TToolbarCombos::Find(int32_t Command) const {
    for (TToolbarComboBox* B : Boxes())
        if (B->Command() == Command) return B;
    return nullptr;
}

// Brings the boxes in line with the rows' buttons. A box whose command is still in its row is kept
// with its contents and only moved; new ones are created and filled once.
void TToolbarCombos::Sync() {
    for (int t = 0; t < ToolbarCount; ++t)
        for (int r = 0; r < FManager.RowCount(t); ++r) {
            TToolbarRow* Row = FManager.Row(t, r);
            std::vector<TToolbarComboBox*> Existing;
            for (int i = 0; i < Row->ComponentCount(); ++i)
                if (auto* B = dynamic_cast<TToolbarComboBox*>(Row->Components(i)))
                    Existing.push_back(B);
            for (const TToolbarRow::TButton& Button : Row->Buttons()) {
                if (Button.Item.Kind != TToolItemKind::Combo) continue;
                const int32_t C = Button.Item.Command;
                auto It = std::find_if(Existing.begin(), Existing.end(),
                                       [C](TToolbarComboBox* B) { return B->Command() == C; });
                TToolbarComboBox* Box = nullptr;
                if (It != Existing.end()) {
                    Box = *It;
                    // A matched box leaves the list, so what remains at the end has no button any
                    // more and is deleted. It also keeps two buttons with the same command from
                    // sharing one box.
                    Existing.erase(It);
                } else {
                    Box = new TToolbarComboBox(Row, *this, C);
                    Box->SetParent(Row);
                    Fill(*Box);
                }
                const TRect R = Row->ItemRect(C);
                // The box is inset by 5 pixels on each side: an item 100 wide starting at 20 gives
                // a box 90 wide starting at 25.
                Box->SetBounds(R.Left + 5, R.Top, R.Width() - 10, R.Height());
                Box->SetHint(Button.Hint);
                Box->SetShowHint(true);
            }
            for (TToolbarComboBox* Gone : Existing)
                delete Gone;
        }
}

// Sets up a new box: its list, drawing, preview and select handler. The zoom list is left empty
// here because it depends on the view; the first refresh with a document fills it.
void TToolbarCombos::Fill(TToolbarComboBox& Box) {
    Box.SetDropDownCount(DropDownCount);
    Box.SetItemHeight(ScaleByScreenDPI(Box.Command() == UnderlineBoxCommand ? 16 : 14));
    platform::TStrings& Items = Box.Items();
    switch (Box.Command()) {
    case StyleBoxCommand:
        FillStyles(Box, GetActiveDoc());
        break;
    case OutlineBoxCommand:
        Box.SetStyle(platform::csDropDownList);
        // Levels are stored from 0, so "Level 1" carries 0 and "Level 9" carries 8; body text
        // comes first in the list but carries 9.
        Items.AddObject("Body text", AsObject(9));
        for (int L = 1; L <= 9; ++L)
            Items.AddObject("Level " + std::to_string(L), AsObject(L - 1));
        break;
    case FontBoxCommand:
        if (FontManager) {
            std::vector<TFontNameEntry> Names;
            FontManager->GetFontNames(Names);
            for (const TFontNameEntry& N : Names)
                Items.Add(N.Name);
        }
        break;
    case SizeBoxCommand: {
        const std::vector<int32_t>& Sizes =
            Options.General.FontSizes.empty() ? DefaultFontSizes() : Options.General.FontSizes;
        for (int32_t S : Sizes)
            Items.AddObject(HalfPointsText(S), AsObject(S));
        break;
    }
    case UnderlineBoxCommand:
        Box.SetStyle(platform::csOwnerDrawFixed);
        // The caption is a mere blank, since the handler below draws the line from the kind in the
        // object slot.
        for (int32_t Kind : UnderlineMenuKinds)
            Items.AddObject(" ", AsObject(Kind));
        Box.OnDrawItem = [&Box](platform::TWinControl*, int Index, TRect Rect,
                                platform::TOwnerDrawState) {
            platform::TCanvas& C = Box.Canvas();
            C.Brush().Style = platform::bsSolid;
            C.Brush().Color = platform::clWindow;
            C.FillRect(Rect);
            if (Index >= 0 && Index < Box.Items().Count())
                DrawUnderlineSample(C, Rect, int32_t(ObjectOf(Box, Index)));
        };
        break;
    default:
        break;
    }
    // The style, font and size boxes show a preview of the highlighted item beside the list.
    TSize Preview{0, 0};
    if (Box.Command() == StyleBoxCommand) Preview = {200, 30};
    if (Box.Command() == FontBoxCommand) Preview = {230, 50};
    // As tall as the open list: 16 sizes at an item height of 14 give 228 pixels. This needs the
    // items and item height set above, and since that height is already scaled to the screen, only
    // the width is scaled when the preview is created.
    if (Box.Command() == SizeBoxCommand)
        Preview = {120, std::min(Items.Count(), DropDownCount) * Box.ItemHeight() + 4};
    if (Preview.cx > 0) {
        TToolbarManager* M = &FManager;
        TToolbarComboBox* B = &Box;
        new TComboBoxHint(&Box, ScaleByScreenDPI(Preview.cx), Preview.cy,
                          [M, B](platform::TObject* Sender) {
                              if (auto* Hint = dynamic_cast<TComboBoxHint*>(Sender))
                                  PaintComboPreview(*M, *B, *Hint);
                          });
    }
    Box.OnSelect = [this, &Box](platform::TObject*) {
        if (!Box.Refreshing) ComboApply(Box);
    };
}

void TToolbarCombos::Open(TToolbarComboBox& Box) {
    if (!Box.CanFocus()) return;
    Box.SetFocus();
    Box.SetDroppedDown(true);
}

// Turns the box's content into its command and reports whether it was accepted. False means a
// refused value, or a call that came while a refresh or another apply was running.
bool TToolbarCombos::ComboApply(TToolbarComboBox& Box) {
    if (Box.Refreshing || !FManager.Ready) return false;
    // Blocks a second apply while a command or warning runs. The cases below leave by break and
    // not by return, so that the mark is set again after the switch.
    FManager.Ready = false;
    TCommandManager& M = GetCommandManager();
    const std::string Text = BoxText(Box);
    const int Index = Box.ItemIndex();
    // The text is compared as well because the user may have typed over a chosen item: with "100%"
    // still selected but "120" in the box, the typed number must count.
    const bool Chosen = Index >= 0 && Box.Items().Strings(Index) == Text;
    bool Ok = true;
    switch (Box.Command()) {
    case ZoomBoxCommand: {
        TZoomParam Zoom;
        // Taking the stored choice is what makes the fit entries work, since "Page Width" could
        // not be parsed as a number.
        if (Chosen && size_t(Index) < Box.Zooms.size()) {
            Zoom = Box.Zooms[size_t(Index)];
        } else {
            const TComboNumber N = ParseZoomText(Text);
            if (!N.Ok) {
                ShowWarningMsg(N.Message);
                Ok = false;
                break;
            }
            // The narrowing loses nothing, as the parser lets only 10 to 500 through.
            Zoom = TZoomParam{uint16_t(N.Value), 0};
        }
        // The parameter is passed by address and its type depends on the command: a zoom record
        // here, a string for style and font, a 32-bit integer for the others. The command's reader
        // must expect the same type.
        M.ExecuteWithParam(ZoomBoxCommand, &Zoom);
        break;
    }
    case StyleBoxCommand:
    case FontBoxCommand:
        if (!Text.empty()) M.ExecuteWithParam(Box.Command(), &Text);
        break;
    case OutlineBoxCommand:
        if (Index >= 0) {
            const int32_t Level = int32_t(ObjectOf(Box, Index));
            M.ExecuteWithParam(OutlineBoxCommand, &Level);
        }
        break;
    case SizeBoxCommand: {
        const bool Brush = FManager.Host().ToolMode() == BrushToolMode;
        if (Text.empty()) {
            // In brush mode an empty size is a real choice: it takes the size out of what the
            // brush applies.
            if (Brush) {
                const int32_t Clear = NotSetParam;
                M.ExecuteWithParam(SizeBoxCommand, &Clear);
            }
            // An empty box over a mixed size (or no document) leaves the sizes alone.
            break;
        }
        const TComboNumber N = ParseFontSizeText(Text);
        if (!N.Ok) {
            ShowWarningMsg(N.Message);
            Ok = false;
            break;
        }
        M.ExecuteWithParam(SizeBoxCommand, &N.Value);
        break;
    }
    case UnderlineBoxCommand: {
        const int32_t Kind = Index >= 0 ? int32_t(ObjectOf(Box, Index)) : -1;
        M.ExecuteWithParam(UnderlineBoxCommand, &Kind);
        break;
    }
    default:
        break;
    }
    FManager.Ready = true;
    // After a refused value this is skipped, so the list and focus stay as they are and the user
    // can correct the text.
    if (Ok) {
        // The choice is made: the list closes and the keys go back to the document, so that
        // the box follows the caret again.
        if (Box.DroppedDown()) Box.SetDroppedDown(false);
        FManager.Host().FocusActiveDocument();
        MainServices().Refresh->RequestUpdateUI();
    }
    return Ok;
}

void TToolbarCombos::Refresh() {
    for (TToolbarComboBox* Box : Boxes()) {
        // While the toolbars are being customized all boxes are enabled, whatever their commands
        // allow.
        const bool Enabled =
            FManager.Customizing || FManager.Host().IsCommandEnabled(Box->Command());
        if (Box->Enabled() != Enabled) Box->SetEnabled(Enabled);
        // A box in use is left alone, or the refresh would overwrite what the user is typing or
        // move the highlighted item. Its enabled state has been updated already.
        if (Box->Focused() || Box->DroppedDown()) continue;
        RefreshComboBox(*Box);
    }
}

void TToolbarCombos::RefreshComboBox(TToolbarComboBox& Box) {
    // Setting texts and items below must not look like a user's choice; the select handler and
    // ComboApply both do nothing while this is set.
    Box.Refreshing = true;
    TDoc* Doc = GetActiveDoc();
    const TBoxFormats F = FormatsFor(FManager, Box.Command());
    switch (Box.Command()) {
    case ZoomBoxCommand: {
        if (!Doc) {
            ShowText(Box, "");
            break;
        }
        const bool Draft = Doc->ViewMode == vmDraft;
        const std::vector<TZoomChoice> Choices = ZoomChoices(Draft, Options.View.Draft_WrapToWnd);
        // Captions and zoom values are rebuilt together, since ComboApply uses an item's index to
        // look up its zoom.
        if (Box.Items().Count() != int(Choices.size())) {
            Box.Items().Clear();
            Box.Zooms.clear();
            for (const TZoomChoice& Z : Choices) {
                Box.Items().Add(Z.Caption);
                Box.Zooms.push_back(Z.Zoom);
            }
        }
        // The box shows the actual percentage, even when the zoom came from a fit entry.
        ShowText(Box, std::to_string(DocLayout(*Doc).Zoom) + "%");
        break;
    }
    case StyleBoxCommand: {
        // The stale mark forces a refill even when the names still match; it is dropped after one
        // refresh.
        if (Doc && Doc->Styles && (FStylesStale || !StylesListed(Box, *Doc))) FillStyles(Box, Doc);
        FStylesStale = false;
        if (!Doc && Box.Items().Count() > 0) Box.Items().Clear();
        std::string Name;
        if (F.Par && Doc && Doc->Styles && Doc->Styles->IsValidIndex(F.Par->Style))
            Name = (*Doc->Styles)[F.Par->Style].DisplayName;
        ShowText(Box, Name);
        break;
    }
    case OutlineBoxCommand:
        ShowItemWithObject(Box, F.Par ? F.Par->OutlineLevel : 0,
                           !F.Par || F.Par->OutlineLevel == NotSet);
        break;
    case FontBoxCommand:
        ShowText(Box, F.Char && F.Char->Font != NotSet && FontManager
                          ? FontManager->GetRegFontName(F.Char->Font)
                          : std::string());
        break;
    case SizeBoxCommand:
        // A mixed or unset size leaves the box empty, which ComboApply in turn takes as leaving
        // the sizes alone.
        ShowText(Box, F.Char && F.Char->Size != NotSet && F.Char->Size > 0
                          ? HalfPointsText(F.Char->Size)
                          : std::string());
        break;
    case UnderlineBoxCommand:
        ShowItemWithObject(Box, F.Char ? F.Char->Underline : 0,
                           !F.Char || F.Char->Underline == NotSet);
        break;
    default:
        break;
    }
    // The Format Brush shows in colour what it sets (red) and what it leaves (aqua).
    TColor Back = platform::clWindow, Fore = platform::clWindowText;
    // This comes after the switch because it judges by the text or item just shown whether the
    // brush has a value.
    if (F.Brush) {
        const bool HasValue = !BoxText(Box).empty() || Box.ItemIndex() >= 0;
        Back = HasValue ? RGBColor(255, 0, 0) : RGBColor(0, 255, 255);
        Fore = HasValue ? clWhite : platform::clWindowText;
    }
    if (Box.Color() != Back) Box.SetColor(Back);
    if (Box.Font().Color() != Fore) Box.Font().SetColor(Fore);
    Box.Refreshing = false;
}

} // namespace mv
