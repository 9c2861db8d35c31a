/*
 * Edits the text of a list level as a row of one-character tokens, in which codes 0 to 8 stand for
 * level numbers. Keys, characters and clicks first change the token model, which knows nothing of
 * windows; the control then measures the tokens again, scrolls the caret into view and repaints.
 * Caret placement and hit testing rely on the widths and first visible token from that refresh, so
 * whoever changes the tokens from outside must call UpdateDisplay afterwards. Edits made in the
 * control are also reported through OnTokensChange, caret moves are not.
 */
#include "panels/LevelTextEdit.h"

#include <algorithm>

#include "foundation/DrawUtils.h"
#include "foundation/OffscreenBitmaps.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"

namespace mv {

namespace {

constexpr int32_t TextInset = 3;
constexpr TColor BevelDark = 0x404040;
constexpr TColor BevelGrey = 0x808080;
constexpr TColor BevelSilver = 0xC0C0C0;

void Beep() {
    platform::MessageBeep(0);
}

} // namespace

// ---- The model --------------------------------------------------------------------------------

void TLevelTextTokens::SetText(const WideString& Text, int32_t Caret) {
    // Longer text is cut silently at 255 tokens. The caret is set after the assignment because its
    // clamp depends on the new count.
    const size_t N = std::min(Text.size(), size_t(MaxLevelTextTokens));
    FTokens.assign(Text.begin(), Text.begin() + std::ptrdiff_t(N));
    SetCaret(Caret);
}

void TLevelTextTokens::SetCaret(int32_t C) {
    FCaret = std::clamp(C, 0, Count());
}

bool TLevelTextTokens::Backspace() {
    if (FCaret == 0) return false;
    // Steps the caret back first and erases the token it then stands before: with two tokens and
    // the caret at 2, token 1 goes and the caret is 1.
    FTokens.erase(FTokens.begin() + --FCaret);
    return true;
}

bool TLevelTextTokens::Delete() {
    if (FCaret >= Count()) return false;
    FTokens.erase(FTokens.begin() + FCaret);
    return true;
}

bool TLevelTextTokens::Insert(char16_t C) {
    if (Count() >= MaxLevelTextTokens) return false;
    FTokens.insert(FTokens.begin() + FCaret++, C);
    return true;
}

int32_t TLevelTextTokens::Paste(const WideString& Text) {
    int32_t Taken = 0;
    for (size_t i = 0; i < Text.size() && i < size_t(MaxLevelTextTokens); ++i) {
        // Stopping at codes below 32 keeps pasted control characters from turning into
        // placeholders. "ab", a line break and "cd" gives 2, with only "ab" inserted.
        if (Text[i] < 32 || !Insert(Text[i])) break;
        ++Taken;
    }
    return Taken;
}

int32_t TLevelTextTokens::IndexOf(char16_t Placeholder) const {
    const auto It = std::find(FTokens.begin(), FTokens.end(), Placeholder);
    return It == FTokens.end() ? -1 : int32_t(It - FTokens.begin());
}

void TLevelTextTokens::RemovePlaceholder(char16_t Placeholder) {
    // Runs from the end so that erasing does not shift tokens still to be looked at. For codes 0,
    // '.', 0 with the caret at 2, the last token goes without moving the caret, then the first one
    // moves it to 1.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (FTokens[size_t(i)] != Placeholder) continue;
        FTokens.erase(FTokens.begin() + i);
        if (i < FCaret) --FCaret;
    }
}

int32_t TLevelTextTokens::TokenAt(const std::vector<int32_t>& Widths, int32_t First, int32_t X) {
    int32_t Left = TextInset;
    int32_t i = std::max(0, First);
    for (; i < int32_t(Widths.size()); ++i) {
        // With widths 10 and 10 from token 0, the middle of the first token is at 3 + 5 = 8. An x
        // of 7 gives 0; an x of 9 passes it, is left of 18, and gives 1.
        if (X < Left + Widths[size_t(i)] / 2) break;
        Left += Widths[size_t(i)];
    }
    return i;
}

// ---- The control ------------------------------------------------------------------------------

namespace {

// One pixel wide: left and top edges in TopLeft, right and bottom edges in BottomRight.
void DrawSunkenEdge(platform::TCanvas& C, const TRect& R, TColor TopLeft, TColor BottomRight) {
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = TopLeft;
    // The top and left strips stop one pixel short, so the top right and bottom left corners
    // belong to the BottomRight colour.
    C.FillRect(TRect{R.Left, R.Top, R.Right - 1, R.Top + 1});
    C.FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom - 1});
    C.Brush().Color = BottomRight;
    C.FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom});
    C.FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom});
}

} // namespace

TLevelTextEdit::TLevelTextEdit(platform::TComponent* AOwner) : platform::TCustomControl(AOwner) {
    SetTabStop(true);
    SetOpaque(true);
    Canvas().Font().SetName("Arial");
    Canvas().Font().SetSize(9);
}

// A free character is returned as it is and leaves Color untouched, so callers set a default
// first. A placeholder starts as its level's digit, code 2 as "3", and the callback may replace
// both text and colour.
WideString TLevelTextEdit::DisplayText(char16_t C, TColor* Color) {
    if (!IsLevelPlaceholder(C)) return WideString(1, C);
    TColor Back = platform::clWindow;
    WideString Text = WideString(1, char16_t(u'1' + C));
    if (OnPlaceholder) OnPlaceholder(C, Back, Text);
    if (Color) *Color = Back;
    return Text;
}

void TLevelTextEdit::UpdateDisplay() {
    FWidths.clear();
    for (int32_t i = 0; i < FTokens.Count(); ++i)
        FWidths.push_back(Canvas().TextWidth(DisplayText(FTokens.Token(i), nullptr)));
    const int32_t Room = Width() - 2 * TextInset;
    auto Fits = [&](int32_t From, int32_t To) { // tokens From..To-1 within the room
        int32_t W = 0;
        for (int32_t i = From; i < To; ++i)
            W += FWidths[size_t(i)];
        return W <= Room;
    };
    FFirst = std::clamp(FFirst, 0, FTokens.Count());
    // Scrolls back while the whole tail still fits, so that deleting text does not leave empty
    // room at the right with tokens hidden at the left.
    while (FFirst > 0 && Fits(FFirst - 1, FTokens.Count()))
        --FFirst;
    // Keeping the caret in view comes last and so wins over the step above. With a room of 60,
    // tokens 20 wide and the caret at 5, the first visible token moves from 0 to 2, where tokens 2
    // to 4 just fit.
    if (FTokens.Caret() < FFirst) FFirst = FTokens.Caret();
    while (FFirst < FTokens.Caret() && !Fits(FFirst, FTokens.Caret()))
        ++FFirst;
    Invalidate();
    PlaceCaret();
}

void TLevelTextEdit::Paint() {
    platform::TCanvas& C = Canvas();
    const TRect R{0, 0, Width(), Height()};
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = platform::clWindow;
    C.FillRect(R);
    // A sunken edit frame: grey over window colour outside, dark grey over silver inside.
    DrawSunkenEdge(C, R, BevelGrey, platform::clWindow);
    DrawSunkenEdge(C, TRect{1, 1, R.Right - 1, R.Bottom - 1}, BevelDark, BevelSilver);
    C.Font().SetColor(platform::clWindowText);
    int32_t X = TextInset;
    for (int32_t i = FFirst; i < FTokens.Count(); ++i) {
        TColor Back = platform::clWindow;
        const WideString Text = DisplayText(FTokens.Token(i), &Back);
        const TSize S = C.TextExtent(Text);
        // The first visible token is drawn even when it is wider than the control; otherwise
        // nothing would show.
        if (X + S.cx > Width() - TextInset && i > FFirst) break;
        if (IsLevelPlaceholder(FTokens.Token(i))) {
            C.Brush().Style = platform::bsSolid;
            C.Brush().Color = AdjustColorToBackground(Back, platform::clWindow);
            C.FillRect(TRect{X, (Height() - S.cy) / 2, X + S.cx, (Height() + S.cy) / 2});
        }
        C.Brush().Style = platform::bsClear;
        C.TextOut(X, (Height() - S.cy) / 2, Text);
        X += S.cx;
    }
}

void TLevelTextEdit::PlaceCaret() {
    // The caret exists only between DoEnter and DoExit, so there is nothing to place without the
    // focus.
    if (!Focused()) return;
    int32_t X = TextInset;
    for (int32_t i = FFirst; i < FTokens.Caret() && i < int32_t(FWidths.size()); ++i)
        X += FWidths[size_t(i)];
    const int32_t H = Canvas().TextHeight(u"Ag");
    SetCaretPos(TPoint{X, (Height() - H) / 2});
}

void TLevelTextEdit::Changed() {
    UpdateDisplay();
    if (OnTokensChange) OnTokensChange();
}

void TLevelTextEdit::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    const bool Ctrl = Shift.Contains(platform::ssCtrl);
    switch (Key) {
    case platform::VK_BACK:
        if (FTokens.Backspace())
            Changed();
        else
            Beep();
        break;
    case platform::VK_DELETE:
        if (FTokens.Delete())
            Changed();
        else
            Beep();
        break;
    case platform::VK_HOME:
        FTokens.Home();
        UpdateDisplay();
        break;
    case platform::VK_END:
        FTokens.End();
        UpdateDisplay();
        break;
    case platform::VK_LEFT:
        FTokens.Left();
        UpdateDisplay();
        break;
    case platform::VK_RIGHT:
        FTokens.Right();
        UpdateDisplay();
        break;
    case platform::VK_INSERT:
        if (Shift.Contains(platform::ssShift)) PasteFromClipboard();
        break;
    case 'V':
        if (Ctrl) PasteFromClipboard();
        break;
    default:
        platform::TCustomControl::KeyDown(Key, Shift);
        // Skips the reset of Key below, so a key not handled here keeps its value for the caller.
        return;
    }
    Key = 0;
}

void TLevelTextEdit::KeyPress(WideChar& Key) {
    // Backspace also arrives here, as character 8. Inserting it would add a placeholder, since
    // codes 0 to 8 are level numbers.
    if (Key < 32) return;
    if (FTokens.Insert(Key))
        Changed();
    else
        Beep();
    Key = 0;
}

void TLevelTextEdit::PasteFromClipboard() {
    std::vector<uint8_t> Data;
    if (!platform::GetClipboardData("text/plain;charset=utf-8", Data)) return;
    const WideString Text = platform::Utf8ToWide(
        std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()));
    if (FTokens.Paste(Text) > 0)
        Changed();
    else
        Beep();
}

void TLevelTextEdit::MouseMove(platform::TShiftState Shift, int X, int Y) {
    platform::TCustomControl::MouseMove(Shift, X, Y);
    SetControlCursor(*this, crNormCar);
}

void TLevelTextEdit::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                               int Y) {
    platform::TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != platform::mbLeft) return;
    if (CanFocus() && !Focused()) SetFocus();
    // Uses the widths and scroll position of the last UpdateDisplay, which are those on screen
    // when the click came.
    FTokens.SetCaret(TLevelTextTokens::TokenAt(FWidths, FFirst, X));
    UpdateDisplay();
}

void TLevelTextEdit::DoEnter() {
    platform::TCustomControl::DoEnter();
    CreateCaret(1, Canvas().TextHeight(u"Ag"));
    ShowCaret();
    PlaceCaret();
}

void TLevelTextEdit::DoExit() {
    HideCaret();
    DestroyCaret();
    platform::TCustomControl::DoExit();
}

bool TLevelTextEdit::WantsKey(uint16_t Key) const {
    return Key == platform::VK_LEFT || Key == platform::VK_RIGHT || Key == platform::VK_HOME ||
           Key == platform::VK_END || platform::TCustomControl::WantsKey(Key);
}

} // namespace mv
