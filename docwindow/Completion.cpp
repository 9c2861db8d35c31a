// The word-completion popup at the caret, and accepting a completion into the document.
#include "docwindow/Completion.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "foundation/Fonts.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "platform/base/Encoding.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/ToolWindows.h"

namespace mv {

namespace {

// Sound events of the popup.
constexpr int32_t SoundPopupShown = 2190;
constexpr int32_t SoundCompletionAccepted = 2200;
// The width of a vertical scroll bar, which the list shows when it holds many items.

// The popup and what it shows; the form lives from its first use to the end of the program.
struct TPopupState {
    // The form's destructor clears this pointer, so after a deletion elsewhere the next PopupForm
    // call makes a new form.
    TViduzIrirForm* Form = nullptr;
    // Set once the form has been shown and cleared on hiding. While it is false, the next show
    // plays its sound and places the popup afresh.
    bool Shown = false;
    // The text the user last selected with a navigation key; kept while the popup shows so
    // that an update keeps the user's choice.
    WideString Remembered;
    // Runs parallel to the items of the list box: one index means the same candidate in both, so
    // they must be refilled or reversed together. Hiding leaves the entries in place.
    std::vector<TCompletionCandidate> Candidates;
    TDocPos PrefixStart;
};

TPopupState& Popup() {
    static TPopupState State;
    return State;
}

// The characters 128..159 of Windows-1252 that typing counts, as Unicode.
constexpr char16_t Cp1252Euro = 0x20AC, Cp1252LowQuote = 0x201A, Cp1252LowDoubleQuote = 0x201E,
                   Cp1252Ellipsis = 0x2026, Cp1252LeftSingle = 0x2018, Cp1252RightSingle = 0x2019,
                   Cp1252LeftDouble = 0x201C, Cp1252RightDouble = 0x201D, Cp1252TradeMark = 0x2122;

// The Windows-1252 byte of a character for the typing tables (0 when it has none there).
uint8_t TypingByte(char16_t Ch) {
    // Unicode 128 to 159 are control codes, not the Windows-1252 characters of those positions, so
    // they fall through to 0, which is neither a separator nor a quote.
    if (Ch < 128 || (Ch >= 160 && Ch < 256)) return uint8_t(Ch);
    switch (Ch) {
    case Cp1252Euro:
        return 128;
    case Cp1252LowQuote:
        return 130;
    case Cp1252LowDoubleQuote:
        return 132;
    case Cp1252Ellipsis:
        return 133;
    case Cp1252LeftSingle:
        return 145;
    case Cp1252RightSingle:
        return 146;
    case Cp1252LeftDouble:
        return 147;
    case Cp1252RightDouble:
        return 148;
    case Cp1252TradeMark:
        return 153;
    default:
        return 0;
    }
}

// The start of the word that ends at the caret (the typed prefix when proofing recorded none).
TDocPos WordStartBeforeCaret(TDoc& Doc) {
    // Only Char of this copy changes. In "see wor" with the caret at 7, the walk back stops behind
    // the blank, at 4. A caret straight after a separator yields the caret itself, an empty
    // prefix.
    TDocPos P = Doc.Caret;
    if (P.Par < 0 || P.Par >= Doc.ParCount()) return P;
    const TPar& Par = Doc.Par(P.Par);
    int32_t i = std::min(P.Char, Par.CharCount());
    while (i > 0 && !IsCompletionSeparatorByte(Par.Chars.Data[i - 1]))
        --i;
    P.Char = i;
    return P;
}

// The zoomed distance from the prefix start to the caret within the caret's line.
int32_t PrefixWidth(TDoc& Doc, const TDocPos& PrefixStart) {
    const TDocPos& C = Doc.Caret;
    if (C.Par < 0 || C.Par >= Doc.ParCount()) return 0;
    TPar& Par = Doc.Par(C.Par);
    if (C.Line < 0 || C.Line >= Par.LineCount()) return 0;
    TLine& Line = *Par.Lines[size_t(C.Line)];
    // A prefix that began on an earlier line counts from the start of the caret's line. With the
    // line starting at 40, the prefix at 35 and the caret at 43, characters 40 to 43 are measured.
    const int32_t From =
        PrefixStart.Par == C.Par ? std::max(PrefixStart.Char, Line.FirstChar) : Line.FirstChar;
    const int32_t To = std::max(C.Char, From);
    const TDocLayout& DL = DocLayout(Doc);
    return DL.ZoomY(GetCharX(Line, To - Line.FirstChar) - GetCharX(Line, From - Line.FirstChar));
}

TViduzIrirForm& PopupForm() {
    TPopupState& S = Popup();
    if (!S.Form) {
        platform::TForm* Owner = platform::Application ? platform::Application->MainForm() : nullptr;
        S.Form = platform::TForm::Create<TViduzIrirForm>(Owner);
    }
    return *S.Form;
}

// Puts the canvas font of the list to the character format at the caret.
void TakeCaretFont(TDocForm& Form, platform::TListBox& List) {
    // Must run before the candidates are measured, because their height and width are taken with
    // this canvas font. Without a font manager or a registered font, the name and character set
    // stay as they were.
    TDoc& Doc = Form.Doc();
    TCharFormat F{};
    Doc.GetCharFormatAt(Doc.Caret, F);
    platform::TFont& Font = List.Canvas().Font();
    if (FontManager)
        if (const TRegFont* R = FontManager->RegFont(F.Font)) {
            Font.SetName(FontManager->GetRegFontName(F.Font));
            Font.SetCharset(R->Charset);
        }
    // A missing or non-positive size counts as 24, so the height never comes from the NotSet mark.
    const int32_t Size = F.Size == NotSet || F.Size <= 0 ? 24 : F.Size;
    Font.SetHeight(DocLayout(Doc).FontHeightZoomed(Size));
    constexpr int MinPoints = 8;
    // Checked after zooming, so that the list stays readable when the document is shown very
    // small.
    if (Font.Size() < MinPoints) Font.SetSize(MinPoints);
    platform::TFontStyles Style;
    if (F.Bold != NotSet && F.Bold) Style << platform::fsBold;
    if (F.Italic != NotSet && F.Italic) Style << platform::fsItalic;
    Font.SetStyle(Style);
    // The list's own font follows the canvas font, so the control carries the font that was
    // measured.
    List.Font().Assign(Font);
}

} // namespace

// ---- Typing tables ---------------------------------------------------------------------------

bool IsCompletionSeparator(char16_t Ch, bool Spanish) {
    return IsCompletionSeparatorByte(TypingByte(Ch), Spanish);
}

bool IsCompletionSeparatorByte(uint8_t B, bool Spanish) {
    // 0 stands for a character without a place in the typing tables, and such characters count as
    // part of a word.
    if (B == 0) return false;
    if (B >= 2 && B <= 15) return true;
    if (B == 17 || (B >= 19 && B <= 21)) return true;
    // The gaps are deliberate parts of the table: 38 and 39 are left out, so an ampersand or a
    // straight apostrophe does not split a word, and neither do the digits 48 to 57.
    if ((B >= 32 && B <= 37) || (B >= 40 && B <= 47) || (B >= 58 && B <= 64)) return true;
    if ((B >= 91 && B <= 95) || (B >= 123 && B <= 126)) return true;
    switch (B) {
    case 128:
    case 130:
    case 132:
    case 133:
    case 147:
    case 148:
    case 153:
    case 169:
    case 171:
    case 174:
    case 187:
        return true;
    case 161:
    case 191:
        return Spanish;
    default:
        return false;
    }
}

bool IsCompletionSeparator(char16_t Ch) {
    return IsCompletionSeparatorByte(TypingByte(Ch));
}

bool IsCompletionSeparatorByte(uint8_t B) {
    // The language is asked only for the two characters it decides.
    if (B == 161 || B == 191) return UserLanguageIsSpanish();
    return IsCompletionSeparatorByte(B, false);
}

bool UserLanguageIsSpanish() {
    constexpr uint32_t PrimaryLanguageMask = 0x3FF, LangSpanish = 10;
    // The low ten bits of a locale identifier hold the primary language, so regional forms compare
    // equal: 0x0C0A and 0x080A both leave 10.
    return (platform::UserDefaultLcid() & PrimaryLanguageMask) == LangSpanish;
}

bool IsCompletionQuote(char16_t Ch) {
    const uint8_t B = TypingByte(Ch);
    // Not a subset of the separators: 39, 96, 145 and 146 are quotes that do not end a word.
    // AcceptCompletion therefore asks both tests.
    return B == 34 || B == 39 || B == 96 || B == 132 || (B >= 145 && B <= 148) || B == 171 ||
           B == 187;
}

std::vector<WideString> CompletionPhrasePrefixes(const WideString& Text) {
    std::vector<WideString> Result;
    // Starting at 1 keeps an empty prefix out, and the look at the character before takes one
    // prefix for each run of separators: "a, b" gives just "a", since the blank follows a comma.
    for (size_t k = 1; k < Text.size(); ++k)
        if (IsCompletionSeparator(Text[k]) && !IsCompletionSeparator(Text[k - 1]))
            Result.push_back(Text.substr(0, k));
    return Result;
}

int32_t CompletionTypedLength(const WideString& Text) {
    const std::vector<WideString> Prefixes = CompletionPhrasePrefixes(Text);
    // "New York City" has 13 characters and the longest prefix "New York" has 8, so 5 are counted:
    // the last word and the blank in front of it.
    return int32_t(Text.size()) - (Prefixes.empty() ? 0 : int32_t(Prefixes.back().size()));
}

// ---- The form -----------------------------------------------------------------------------------

TViduzIrirForm::TViduzIrirForm(TComponent* AOwner) : TShadowedForm(AOwner) {
    SetFormStyle(platform::fsStayOnTop);
    SetBorderIcons(0);
    SetColor(platform::clInfoBk);
    Bevel = new platform::TBevel(this);
    Bevel->SetParent(this);
    Bevel->SetAlign(platform::alClient);
    LstBx = new platform::TListBox(this);
    LstBx->SetParent(this);
    LstBx->SetStyle(platform::lbOwnerDrawFixed);
    LstBx->SetColor(platform::clInfoBk);
    // A provisional size; each show with candidates sets the bounds again. The offset of 2 leaves
    // the edge of the bevel visible around the list.
    LstBx->SetBounds(2, 2, 100, 20);
    LstBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, platform::TOwnerDrawState) {
        LstBxDrawItem(Index, Rect);
    };
    LstBx->OnKeyDown = [this](TObject*, uint16_t& Key, platform::TShiftState) { LstBxKeyDown(Key); };
    LstBx->OnDblClick = [this](TObject*) { LstBxDblClick(); };
    // Shown while the user types: the keyboard stays with the document (a double click still
    // accepts a candidate).
    platform::MakeNonActivatingPopup(*this);
}

TViduzIrirForm::~TViduzIrirForm() {
    // Withdraws the free notification from the document window before this form is gone.
    SetTarget(nullptr);
    TPopupState& S = Popup();
    if (S.Form == this) {
        S.Form = nullptr;
        S.Shown = false;
        S.Remembered.clear();
    }
}

void TViduzIrirForm::SetTarget(TDocForm* Form) {
    // Without this return, setting the same window again would register the notification anew on
    // every update of the popup.
    if (FTarget == Form) return;
    if (FTarget) RemoveFreeNotification(FTarget);
    FTarget = Form;
    if (FTarget) FreeNotification(FTarget);
}

void TViduzIrirForm::Notification(TComponent* AComponent, platform::TOperation Operation) {
    TShadowedForm::Notification(AComponent, Operation);
    if (Operation == platform::opRemove && AComponent == FTarget) {
        // Cleared directly, since the window is already being destroyed, and before hiding, so
        // nothing reached from there finds the old pointer.
        FTarget = nullptr;
        HideViduzIrirPopup();
    }
}

void TViduzIrirForm::LstBxDrawItem(int Index, const TRect& Rect) {
    if (Index < 0 || Index >= LstBx->Count()) return;
    LstBx->Canvas().TextRect(Rect, Rect.Left + 2, Rect.Top, LstBx->Items().GetW(Index));
}

void TViduzIrirForm::LstBxKeyDown(uint16_t& Key) {
    if (!FTarget) return;
    if (Key == platform::VK_RETURN) {
        // The window accepts the candidate as it does for Enter typed in the document; a
        // window that left Enter alone gets the candidate directly.
        if (FTarget->CNKeyDown(platform::VK_RETURN, platform::TShiftState()) == 0 && ViduzIrirPopupShown())
            FTarget->AcceptCompletion();
        // A zero key marks the key press as handled, so the list box does not act on it as well.
        Key = 0;
    } else if (Key == platform::VK_ESCAPE) {
        FTarget->WMKeyDown(platform::VK_ESCAPE, platform::TShiftState());
        // The window gets the first chance to deal with Esc; the popup is closed here if that left
        // it open.
        if (ViduzIrirPopupShown()) HideViduzIrirPopup();
        Key = 0;
    }
}

void TViduzIrirForm::LstBxDblClick() {
    // A double click takes the path of Enter, so both ways of accepting run through the document
    // window.
    uint16_t Key = platform::VK_RETURN;
    LstBxKeyDown(Key);
}

// ---- Showing and hiding -------------------------------------------------------------------------

void ShowViduzIrirPopup(TDocForm& Form, const std::vector<WideString>& Texts) {
    TDoc& Doc = Form.Doc();
    // Matched to the texts by position. A text beyond the end of this list gets -1, and accepting
    // it then raises no word's use count.
    const std::vector<int32_t> Indexes = DocWindowServices().Completion->CompletionWordIndexes(Doc);
    std::vector<TCompletionCandidate> Candidates;
    Candidates.reserve(Texts.size());
    for (size_t i = 0; i < Texts.size(); ++i)
        Candidates.push_back({Texts[i], i < Indexes.size() ? Indexes[i] : -1});
    TDocPos Start;
    if (!DocWindowServices().Completion->CompletionPrefixStart(Doc, Start)) Start.Par = NotSet;
    ShowViduzIrirPopup(Form, std::move(Candidates), Start);
}

void ShowViduzIrirPopup(TDocForm& Form, std::vector<TCompletionCandidate> Candidates,
                        TDocPos PrefixStart) {
    if (Candidates.empty()) {
        HideViduzIrirPopup();
        return;
    }
    TPopupState& S = Popup();
    TDoc& Doc = Form.Doc();
    TViduzIrirForm& P = PopupForm();
    // A choice remembered for one window must not preselect an item in another.
    if (P.Target() != &Form) S.Remembered.clear();
    P.SetTarget(&Form);
    if (PrefixStart.Par == NotSet) PrefixStart = WordStartBeforeCaret(Doc);
    S.PrefixStart = PrefixStart;
    S.Candidates = std::move(Candidates);
    platform::TListBox& List = *P.LstBx;

    TakeCaretFont(Form, List);
    platform::TCanvas& C = List.Canvas();
    const int32_t ScreenH = platform::Screen ? platform::Screen->Height() : 768;
    const int32_t ScreenW = platform::Screen ? platform::Screen->Width() : 1024;
    const int32_t Count = int32_t(S.Candidates.size());
    // At least 1, because the item height is a divisor below.
    const int32_t ItemH = std::max(1, C.TextHeight(S.Candidates.front().Text));
    int32_t TextW = 0;
    for (const TCompletionCandidate& K : S.Candidates)
        TextW = std::max(TextW, C.TextWidth(K.Text));
    int32_t ListW = TextW + 8;
    if (Count > ScreenH / 4 / ItemH) ListW += platform::ScrollBarWidth();
    // At most two fifths of the screen height. With a height of 1080 and items of 16 pixels, 432 /
    // 16 gives 27 rows, so 40 candidates make a list of 27 * 16 + 4 = 436 pixels and a form of
    // 440.
    const int32_t Rows = std::max(1, std::min(Count, (2 * ScreenH / 5) / ItemH));
    const int32_t ListH = Rows * ItemH + 4;

    List.SetItemHeight(ItemH);
    platform::TStrings& Items = List.Items();
    Items.BeginUpdate();
    Items.Clear();
    for (const TCompletionCandidate& K : S.Candidates)
        Items.AddW(K.Text);
    Items.EndUpdate();
    List.SetBounds(2, 2, ListW, ListH);
    const int32_t FormW = ListW + 4, FormH = ListH + 4;

    int32_t Selected = 0;
    // Looked up by text, because an update may have moved the candidate to another index. If it is
    // gone, the first item is selected, while the remembered text stays for later updates.
    if (!S.Remembered.empty())
        for (int32_t i = 0; i < Count; ++i)
            if (S.Candidates[size_t(i)].Text == S.Remembered) {
                Selected = i;
                break;
            }

    // The caret's bottom left on the screen.
    const TDocLayout& DL = DocLayout(Doc);
    const TPoint CaretTop = Form.ClientToScreen(Form.ViewToClient(TPoint{DL.CaretX, DL.CaretY}));
    const int32_t CaretBottom = CaretTop.Y + DL.CaretHeight;
    const TRect Work = platform::Screen ? platform::Screen->WorkAreaRect() : TRect{0, 0, ScreenW, ScreenH};
    int32_t Top = CaretBottom;
    // With the work area ending at 1040, a caret from 900 to 920 and a form of 440, the popup
    // would reach 1360, so it goes above and starts at 460.
    if (Work.Bottom < CaretBottom + FormH) {
        // Above the caret, with the best candidate nearest to it.
        Top = CaretTop.Y - FormH;
        // The order is turned round just while the user has made no choice. The candidates and the
        // list items are reversed together to keep their indexes equal, and the best candidate
        // ends up last, next to the caret.
        if (S.Remembered.empty() && Count >= 2) {
            std::reverse(S.Candidates.begin(), S.Candidates.end());
            Items.BeginUpdate();
            Items.Clear();
            for (const TCompletionCandidate& K : S.Candidates)
                Items.AddW(K.Text);
            Items.EndUpdate();
            Selected = Count - 1;
        }
    }
    List.SetItemIndex(Selected);

    // Five pixels left of the typed prefix; on the same line the popup only moves left.
    const int32_t X = CaretTop.X - PrefixWidth(Doc, PrefixStart) - 5;
    int32_t Left = P.Left();
    // A shown popup at the same height keeps its place when the new position lies further right,
    // so it does not shift with each typed letter: at 300 it ignores 305 but follows 280.
    // Otherwise the right edge of the screen limits it: width 1920 and a form of 120 allow at most
    // 1800.
    if (!S.Shown || Top != P.Top() || X < Left) Left = std::min(X, ScreenW - FormW);
    P.SetBounds(Left, Top, FormW, FormH);

    if (!S.Shown) {
        DocWindowServices().Sounds->PlayEvent(SoundPopupShown);
        DocWindowServices().Sounds->SetNoInterrupt(true);
        // Read before Show, which may take the activation away from the document window.
        const bool HadFocus = Form.Showing() && Form.Active();
        P.Show();
        S.Shown = true;
        // Typing goes on in the document: a popup that took the activation gives it back.
        if (HadFocus && !Form.Active()) Form.SetFocus();
    }
    List.Invalidate();
}

void HideViduzIrirPopup() {
    TPopupState& S = Popup();
    if (S.Shown && S.Form) S.Form->Hide();
    S.Shown = false;
    // Cleared even when the popup was not shown, so a later show begins without a remembered
    // choice.
    S.Remembered.clear();
}

void HidePopupWindows() {
    HideViduzIrirPopup();
    DocWindowServices().ClipPopup->HideClipNamePopup();
}

void FreeViduzIrirPopup() {
    TPopupState& S = Popup();
    delete S.Form; // the destructor resets the state
    S.Form = nullptr;
    S.Shown = false;
    S.Remembered.clear();
    // The destructor does not touch the candidates, so they are dropped here.
    S.Candidates.clear();
}

// ---- What the keyboard code asks ---------------------------------------------------------------

bool ViduzIrirPopupShown() {
    return Popup().Shown;
}

TViduzIrirForm* ViduzIrirForm() {
    return Popup().Form;
}

bool ViduzIrirOwns(const platform::TControl* Control) {
    const TViduzIrirForm* P = Popup().Form;
    return P && Control && (Control == P || Control->GetParentForm() == P);
}

const std::vector<TCompletionCandidate>& ViduzIrirCandidates() {
    return Popup().Candidates;
}

TDocPos ViduzIrirPrefixStart() {
    return Popup().PrefixStart;
}

int32_t ViduzIrirCount() {
    const TPopupState& S = Popup();
    // Counts the items of the list box, which remain after hiding. A count above 0 therefore does
    // not mean that the popup is on the screen.
    return S.Form ? S.Form->LstBx->Count() : 0;
}

int32_t ViduzIrirRows() {
    const TPopupState& S = Popup();
    if (!S.Form) return 0;
    const platform::TListBox& L = *S.Form->LstBx;
    // The list is 4 pixels taller than its rows, and the integer division drops them: 436 / 16
    // gives 27.
    return L.ItemHeight() > 0 ? L.Height() / L.ItemHeight() : 0;
}

int32_t ViduzIrirIndex() {
    const TPopupState& S = Popup();
    return S.Form ? S.Form->LstBx->ItemIndex() : -1;
}

void ViduzIrirSelect(int32_t Index) {
    TPopupState& S = Popup();
    const int32_t Count = ViduzIrirCount();
    // Covers a missing form too, since the count is 0 then, and keeps the range for the clamp
    // valid.
    if (Count == 0) return;
    Index = std::clamp(Index, 0, Count - 1);
    S.Form->LstBx->SetItemIndex(Index);
    // This is where a choice gets remembered; the item that a show preselects by itself is not
    // recorded.
    S.Remembered = S.Candidates[size_t(Index)].Text;
}

const WideString& ViduzIrirRemembered() {
    return Popup().Remembered;
}

bool ViduzIrirNavigate(uint16_t Key) {
    // The list keeps its items while hidden, so the count alone would let a hidden popup swallow
    // navigation keys.
    if (!ViduzIrirPopupShown()) return false;
    const int32_t Count = ViduzIrirCount();
    if (Count == 0) return false;
    const int32_t I = std::max(0, ViduzIrirIndex());
    const int32_t Rows = ViduzIrirRows();
    switch (Key) {
    case platform::VK_PRIOR:
        // One row of the old view stays in reach: with 27 rows, Page Up goes from item 30 to 4,
        // and Page Down from 0 to 26.
        ViduzIrirSelect(std::max(0, I - Rows + 1));
        return true;
    case platform::VK_NEXT:
        ViduzIrirSelect(std::min(Count - 1, I + Rows - 1));
        return true;
    case platform::VK_HOME:
        ViduzIrirSelect(0);
        return true;
    case platform::VK_END:
        ViduzIrirSelect(Count - 1);
        return true;
    case platform::VK_UP:
        ViduzIrirSelect(I == 0 ? Count - 1 : I - 1);
        return true;
    case platform::VK_DOWN:
        ViduzIrirSelect(I == Count - 1 ? 0 : I + 1);
        return true;
    default:
        return false;
    }
}

// ---- Accepting ----------------------------------------------------------------------------------

void TDocForm::AcceptCompletion() {
    TPopupState& S = Popup();
    // There is one popup for all windows, so a window that it does not serve must not take its
    // candidate.
    if (!S.Shown || !S.Form || S.Form->Target() != this) return;
    const int32_t I = ViduzIrirIndex();
    if (I < 0 || I >= int32_t(S.Candidates.size())) return;
    // Copied, so that the text stays valid should the popup's state change during the edits below.
    const TCompletionCandidate Candidate = S.Candidates[size_t(I)];
    const WideString& Text = Candidate.Text;
    const TDocPos Start = S.PrefixStart;
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();

    // Use counts: the accepted word gains, the phrase's leading words and part-phrases lose,
    // so that the whole phrase wins over its beginnings next time.
    if (Candidate.WordIndex >= 0) Services.Completion->AddCompletionUse(Candidate.WordIndex, 2);
    // For "New York City" this lowers "New" and "New York".
    for (const WideString& Prefix : CompletionPhrasePrefixes(Text))
        Services.Completion->LowerCompletionUse(Prefix);
    Services.Completion->CompletionDataChanged();

    const TDocPos Before = D.Caret;
    // If the caret has left the paragraph or stands before the prefix, no text is replaced, though
    // the use counts, the sound and the hiding still apply.
    if (Start.Par == Before.Par && Start.Char <= Before.Char) {
        D.UpdateInsertFormat(D.Caret, false);
        TMemory Units;
        Units.SetSize(int32_t(Text.size() * 2));
        for (size_t k = 0; k < Text.size(); ++k) {
            // Two bytes for each UTF-16 unit, low byte first, whatever the byte order of the
            // machine: 0x20AC is stored as AC 20.
            Units.Data[2 * k] = uint8_t(Text[k] & 0xFF);
            Units.Data[2 * k + 1] = uint8_t(Text[k] >> 8);
        }
        const TMemory* Mem = &Units;
        D.PerformOperation(opReplaceRangeText,
                           TOpArgs{Start, Before, Mem, uint16_t(efUnicodeText)});

        TDocRange Inserted;
        Inserted.From = Start;
        Inserted.To = D.Caret;
        // The range runs from the prefix start to the caret as the replacement left it, and is
        // used just when both lie in one paragraph.
        if (D.Caret.Par == Start.Par) Services.Completion->CollectCompletionWords(D, Inserted);
        D.AddEditingTime();
        FTypedCharCount += CompletionTypedLength(Text);

        if (Options.Autocorrect.AsYouType && D.Caret.Par == Start.Par) {
            const TDocPos After = D.Caret;
            // Bounded by what actually stands between the prefix start and the caret, so the loop
            // does not run past the inserted text; a negative value skips it altogether.
            const int32_t End = std::min<int32_t>(int32_t(Text.size()), After.Char - Start.Char);
            for (int32_t k = 0; k < End; ++k) {
                const char16_t Ch = Text[size_t(k)];
                if (!IsCompletionSeparator(Ch) && !IsCompletionQuote(Ch)) continue;
                TDocPos At;
                // The position just behind the character, where the caret would be had it been
                // typed. With the start at 10, the blank of "New York" is at k = 3 and gives 14.
                MakePos(Start.Par, Start.Char + k + 1, At);
                D.PerformOperation(opAutoCorrectTyping, TOpArgs{TypingByte(Ch), At});
                // Puts the caret back at the end of the completion. The loop then stops, so
                // autocorrection runs once, for the first separator or quote.
                D.SetCaret(After, 0);
                break;
            }
        }
    }

    // The flag has been set since the popup appeared; it is taken off for this one sound and then
    // set again.
    Services.Sounds->SetNoInterrupt(false);
    Services.Sounds->PlayEvent(SoundCompletionAccepted);
    Services.Sounds->SetNoInterrupt(true);
    // Comes last, because hiding forgets the remembered choice and marks the popup as closed.
    HidePopupWindows();
}

} // namespace mv
