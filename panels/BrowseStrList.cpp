/*
 * Shows a pop-up list of strings and hands the index of the picked one to a callback.
 * TStrBrowserState holds layout, scrolling and search without touching a window;
 * TBrowseStrListForm turns mouse, key and timer events into calls on it and repaints from its
 * fields. Start measures the strings, has State.Open compute the geometry and sizes the window
 * from that. Closing stores the place in the process-wide Remembered, which the next Open compares
 * with its new strings. OpenForm tracks the single open browser.
 */
#include "panels/BrowseStrList.h"

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/SystemRoutines.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Keys.h"

namespace mv {

namespace {

// Remembered for the next opening (process-wide): first visible row and current row, each with
// its string.
struct TRememberedPlace {
    int Top = -1, Current = -1;
    std::string TopText, CurrentText;
} Remembered;

// Folds ASCII letters only, one byte to one byte, so other UTF-8 characters must match exactly and
// prefix lengths stay valid byte counts.
char Fold(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

bool BeginsWith(const std::string& S, const std::string& Prefix) {
    if (Prefix.size() > S.size()) return false;
    for (size_t I = 0; I < Prefix.size(); ++I)
        if (Fold(S[I]) != Fold(Prefix[I])) return false;
    return true;
}

} // namespace

void ForgetStringBrowserPlace() {
    Remembered = {};
}

// A row is the text height plus 3 pixels above and below, and the frame takes 3 pixels on each
// side. On a screen 768 high with 13-pixel text, RowHeight is 19 and the limit is 576: 30 rows
// need 576 and fit, 31 need 595 and switch to scroll mode.
void TStrBrowserState::Open(std::vector<std::string> AStrings, int TextHeight, int TextWidth,
                            TPoint Point, TRect Screen) {
    Strings = std::move(AStrings);
    const int N = Count();
    const int ScreenW = Screen.Width(), ScreenH = Screen.Height();
    RowHeight = std::max(1, TextHeight + 6);
    // The extra 40 are the 3-pixel frame and a 17-pixel text margin on both sides. The text part
    // is capped at two thirds of the screen, 682 pixels of 1024.
    Width = std::min(ScreenW * 2 / 3, TextWidth) + 40;
    ScrollMode = int64_t(N) * RowHeight + 6 > ScreenH * 3 / 4;
    if (ScrollMode) {
        // Two rows go to the buttons, one above and one below the list. In the example (576 - 6) /
        // 19 gives 30 rows, so 28 strings show, between Y 22 and 554.
        const int Rows = std::max(3, (ScreenH * 3 / 4 - 6) / RowHeight);
        Visible = Rows - 2;
        Height = Rows * RowHeight + 6;
        List = {3, RowHeight + 3, Width - 3, RowHeight + 3 + Visible * RowHeight};
    } else {
        Visible = N;
        Height = N * RowHeight + 6;
        List = {3, 3, Width - 3, 3 + N * RowHeight};
    }
    // The remembered place holds while the strings there are the same.
    Top = 0;
    // The upper bound keeps the index valid and the view filled down to its last row.
    if (Remembered.Top >= 0 && Remembered.Top + Visible <= N &&
        Strings[size_t(Remembered.Top)] == Remembered.TopText)
        Top = Remembered.Top;
    // Checked apart from Top: if the current string has moved or gone, the first visible row
    // becomes current.
    Current = Remembered.Current >= 0 && Remembered.Current < N &&
                      Strings[size_t(Remembered.Current)] == Remembered.CurrentText
                  ? Remembered.Current
                  : Top;
    // Inside the screen: moved left at its right edge, above the point at its bottom.
    int Left = Point.X;
    if (Left + Width > Screen.Right) Left = Screen.Right - Width;
    int TopY = Point.Y;
    // A 240 by 200 window asked for at (900, 700) on a 1024 by 768 screen opens at (784, 500).
    // Without room above the point it is aligned with the bottom edge.
    if (TopY + Height > Screen.Bottom)
        TopY = Point.Y - Height >= Screen.Top ? Point.Y - Height : Screen.Bottom - Height;
    Place = {std::max(Screen.Left, Left), std::max(Screen.Top, TopY)};
    SearchText.clear();
}

// Top and Current must be valid rows here, as their strings are stored for the comparison in Open.
// An empty list has none and leaves the older place alone.
void TStrBrowserState::Remember() const {
    if (Strings.empty()) return;
    Remembered = {Top, Current, Strings[size_t(Top)], Strings[size_t(Current)]};
}

void TStrBrowserState::Scroll(TButton Button) {
    const int MaxTop = std::max(0, Count() - Visible);
    switch (Button) {
    case First:
        Top = 0;
        break;
    case PageUp:
        // A page is one row less than the view holds, so one row stays in sight: with 28 visible,
        // Page Down goes from Top 0 to 27.
        Top = std::max(0, Top - Visible + 1);
        break;
    case LineUp:
        Top = std::max(0, Top - 1);
        break;
    case LineDown:
        Top = std::min(MaxTop, Top + 1);
        break;
    case PageDown:
        Top = std::min(MaxTop, Top + Visible - 1);
        break;
    case Last:
        Top = MaxTop;
        break;
    case None:
        break;
    }
}

void TStrBrowserState::PressButton(TButton Button) {
    Pressed = Button;
    RepeatCount = 0;
}

// Ticks away from the button are not counted but do not reset the count either, so a returning
// pointer resumes where it left off. At 150 ms a tick, scrolling starts about 300 ms after the
// press.
bool TStrBrowserState::RepeatTick(bool OverPressed) {
    if (Pressed == None || !OverPressed) return false;
    if (++RepeatCount < 2) return false;
    Scroll(Pressed);
    return true;
}

// Three ticks on a line button scroll two rows and the release adds none; the same hold on a page
// button scrolls twice and a third time on release. A short click scrolls once with either kind.
void TStrBrowserState::ReleaseButton(bool OverPressed) {
    const bool Line = Pressed == LineUp || Pressed == LineDown;
    if (Pressed != None && OverPressed && !(Line && RepeatCount >= 2)) Scroll(Pressed);
    Pressed = None;
    RepeatCount = 0;
}

// Moves the view as little as possible: with rows 10 to 37 visible, going to 38 gives Top 11 and
// going to 9 gives Top 9.
void TStrBrowserState::ShowCurrent() {
    if (Current < Top)
        Top = Current;
    else if (Current > Top + Visible - 1)
        Top = Current - Visible + 1;
}

bool TStrBrowserState::MoveKey(uint16_t Key) {
    const int Last = Count() - 1;
    switch (Key) {
    case platform::VK_HOME:
        Current = 0;
        break;
    case platform::VK_END:
        Current = Last;
        break;
    case platform::VK_PRIOR:
        Current = std::max(0, Current - Visible + 1);
        break;
    case platform::VK_NEXT:
        Current = std::min(Last, Current + Visible - 1);
        break;
    case platform::VK_UP:
        Current = std::max(0, Current - 1);
        break;
    case platform::VK_DOWN:
        Current = std::min(Last, Current + 1);
        break;
    default:
        return false;
    }
    // Moving by key ends the search, so the next character starts a new prefix.
    SearchText.clear();
    ShowCurrent();
    return true;
}

// Matches the whole text typed so far from the top of the list. With Alpha, Beta and Bravo, B goes
// from Alpha to Beta and a following R to Bravo; with Bravo already current, B stays there. A
// failed search leaves Current alone.
bool TStrBrowserState::Search(char Ch) {
    SearchText += Ch;
    const auto It = std::find_if(Strings.begin(), Strings.end(),
                                 [&](const std::string& S) { return BeginsWith(S, SearchText); });
    if (It == Strings.end()) {
        SearchText.clear();
        return false;
    }
    if (!BeginsWith(Strings[size_t(Current)], SearchText)) {
        Current = int(It - Strings.begin());
        ShowCurrent();
    }
    return true;
}

TRect TStrBrowserState::ButtonRect(TButton B) const {
    if (!ScrollMode || B == None) return {};
    // Relies on the enum order, upper buttons before lower ones. In the example the lower row
    // starts at 576 - 3 - 19 = 554, where List ends.
    const int H = RowHeight, Y = B <= LineUp ? 3 : Height - 3 - H;
    switch (B) {
    case First:
        return {3, Y, 3 + H, Y + H};
    case PageUp:
        return {3 + H, Y, 3 + 2 * H, Y + H};
    case LineUp:
        return {3 + 2 * H, Y, Width - 3, Y + H};
    case LineDown:
        return {3, Y, Width - 3 - 2 * H, Y + H};
    case PageDown:
        return {Width - 3 - 2 * H, Y, Width - 3 - H, Y + H};
    case Last:
        return {Width - 3 - H, Y, Width - 3, Y + H};
    default:
        return {};
    }
}

TStrBrowserState::TButton TStrBrowserState::ButtonAt(TPoint P) const {
    // Needs None to stay the last enumerator, right after the buttons.
    for (int B = First; B < None; ++B)
        if (ButtonRect(TButton(B)).Contains(P)) return TButton(B);
    return None;
}

int TStrBrowserState::RowAt(TPoint P) const {
    if (!List.Contains(P)) return -1;
    // With List.Top 22 and RowHeight 19, Y 60 gives 38 / 19 = 2, the third visible row.
    const int Row = Top + (P.Y - List.Top) / RowHeight;
    return Row < Count() ? Row : -1;
}

// ---- The window ------------------------------------------------------------------------------

namespace {

class TBrowseStrListForm;
// Does not own the form; Finish and the destructor clear it, ShowStringBrowser sets it.
TBrowseStrListForm* OpenForm = nullptr;

class TBrowseStrListForm : public TForm {
public:
    TBrowseStrListForm(TComponent* AOwner, std::function<void(int)> Callback)
        : TForm(AOwner), FCallback(std::move(Callback)) {
        SetBorderStyle(platform::bsNone);
        SetFormStyle(fsStayOnTop);
        SetKeyPreview(true);
        FBox = new TPaintBox(this);
        FBox->SetParent(this);
        FBox->OnPaint = [this](TObject*) { PaintList(); };
        FBox->OnMouseDown = [this](TObject*, platform::TMouseButton B, TShiftState, int X, int Y) {
            if (B != platform::mbLeft) return;
            FMouseDown = true;
            const TPoint P{X, Y};
            if (const int Row = State.RowAt(P); Row >= 0) {
                SetCurrent(Row);
            } else if (const auto Button = State.ButtonAt(P); Button != TStrBrowserState::None) {
                // The button is held: it scrolls on release and repeats while held over it.
                State.PressButton(Button);
                FOverPressed = true;
                SetTimer(RepeatTimer, RepeatMilliseconds);
            }
            FBox->Invalidate();
        };
        FBox->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) {
            if (State.Pressed != TStrBrowserState::None) {
                FOverPressed = State.ButtonAt({X, Y}) == State.Pressed;
                return;
            }
            if (const int Row = State.RowAt({X, Y}); Row >= 0 && Row != State.Current) {
                SetCurrent(Row);
                FBox->Invalidate();
            }
        };
        FBox->OnMouseUp = [this](TObject*, platform::TMouseButton B, TShiftState, int X, int Y) {
            if (B != platform::mbLeft) return;
            const TStrBrowserState::TButton Held = State.Pressed;
            // Worked out before ReleaseButton resets Pressed. A pick needs a press that began in
            // this box and a release over a row.
            const bool Pick = FMouseDown && Held == TStrBrowserState::None && State.RowAt({X, Y}) >= 0;
            if (Held != TStrBrowserState::None) {
                KillTimer(RepeatTimer);
                State.ReleaseButton(State.ButtonAt({X, Y}) == Held);
                FBox->Invalidate();
            }
            FMouseDown = false;
            // Comes last, because Choose releases the form.
            if (Pick) Choose();
        };
        OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
            if (Key == platform::VK_RETURN) {
                Choose();
            } else if (Key == platform::VK_ESCAPE) {
                Finish();
            } else if (State.MoveKey(Key)) {
                FBox->Invalidate();
            } else {
                // Key stays set, so a character key goes on to OnKeyPress.
                return;
            }
            Key = 0;
        };
        OnKeyPress = [this](TObject*, WideChar& Key) {
            if (Key < 32 || Key > 255) return;
            if (!State.Search(char(Key))) PlaySystemBeep(0);
            FBox->Invalidate();
            Key = 0;
        };
    }
    ~TBrowseStrListForm() override {
        // Compared first, because a newer browser may already be registered when this one is
        // destroyed.
        if (OpenForm == this) OpenForm = nullptr;
    }
    // The held button's repeat.
    void WindowTimer(uint32_t TimerId) override {
        if (TimerId != RepeatTimer) return;
        if (State.RepeatTick(FOverPressed)) FBox->Invalidate();
    }

    void Start(std::vector<std::string> Strings, TPoint Point) {
        int TextH = 0, TextW = 0;
        TCanvas& C = FBox->Canvas();
        for (const std::string& S : Strings) {
            const WideString W = platform::Utf8ToWide(S);
            // An empty string is measured as Wg, so a list of empty strings still gets a text
            // height.
            TextH = std::max(TextH, C.TextHeight(W.empty() ? u"Wg" : W));
            TextW = std::max(TextW, C.TextWidth(W));
        }
        const TRect Screen{0, 0, platform::Screen ? platform::Screen->Width() : 1024,
                           platform::Screen ? platform::Screen->Height() : 768};
        State.Open(std::move(Strings), TextH, TextW, Point, Screen);
        SetBounds(State.Place.X, State.Place.Y, State.Width, State.Height);
        FBox->SetBounds(0, 0, State.Width, State.Height);
        Show();
        SetFocus();
    }
    // Index and callback are copied first, since Finish releases the form that holds them. The
    // callback runs last, with OpenForm already cleared, so it can open another browser.
    void Choose() {
        const int Index = State.Current;
        auto Callback = FCallback;
        Finish();
        if (Callback && Index >= 0) Callback(Index);
    }
    // Runs for Escape as well as for a choice, so cancelling also keeps the place. State must be
    // stored before the form is released.
    void Finish() {
        State.Remember();
        if (OpenForm == this) OpenForm = nullptr;
        Release();
    }
    TStrBrowserState State;

private:
    void PaintList() {
        TCanvas& C = FBox->Canvas();
        const int W = State.Width, H = State.Height;
        C.Brush().Color = clBtnFace;
        C.FillRect(TRect{0, 0, W, H});
        // A raised frame: light along the top and left, dark along the bottom and right.
        const auto Edge = [&](TColor Color, TRect R) {
            C.Brush().Color = Color;
            C.FillRect(R);
        };
        Edge(platform::cl3DLight, TRect{0, 0, W, 1});
        Edge(platform::cl3DLight, TRect{0, 0, 1, H});
        Edge(platform::clBtnHighlight, TRect{1, 1, W - 1, 2});
        Edge(platform::clBtnHighlight, TRect{1, 1, 2, H - 1});
        Edge(platform::cl3DDkShadow, TRect{0, H - 1, W, H});
        Edge(platform::cl3DDkShadow, TRect{W - 1, 0, W, H});
        Edge(clBtnShadow, TRect{1, H - 2, W - 1, H - 1});
        Edge(clBtnShadow, TRect{W - 2, 1, W - 1, H - 1});
        for (int I = 0; I < State.Visible && State.Top + I < State.Count(); ++I) {
            const int Row = State.Top + I, Y = State.List.Top + I * State.RowHeight;
            const bool Cur = Row == State.Current;
            C.Brush().Color = Cur ? clHighlight : clBtnFace;
            C.FillRect(TRect{State.List.Left, Y, State.List.Right, Y + State.RowHeight});
            C.Font().SetColor(Cur ? clHighlightText : clBtnText);
            C.Brush().Style = bsClear;
            WideString Text = platform::Utf8ToWide(State.Strings[size_t(Row)]);
            // The list width less the two 17-pixel margins. For 200-pixel text the window is 240,
            // the list 234 and the room 200, so only strings wider than the cap are shortened.
            const int Room = State.List.Width() - 34;
            if (C.TextWidth(Text) > Room) {
                while (!Text.empty() && C.TextWidth(Text + u"...") > Room)
                    Text.pop_back();
                Text += u"...";
            }
            C.TextOut(State.List.Left + 17, Y + 3, Text);
            C.Brush().Style = bsSolid;
            // The search caret stands after the typed prefix of the current row.
            if (Cur && Active() && !State.SearchText.empty()) {
                // Taken from the row and not from SearchText, so the caret's position fits the
                // letter case shown.
                const WideString Prefix = platform::Utf8ToWide(
                    State.Strings[size_t(Row)].substr(0, State.SearchText.size()));
                const int X = State.List.Left + 17 + C.TextWidth(Prefix);
                C.Brush().Color = clHighlightText;
                C.FillRect(TRect{X, Y + 3, X + 1, Y + State.RowHeight - 3});
            }
        }
        if (!State.ScrollMode) return;
        for (int B = 0; B < TStrBrowserState::None; ++B)
            PaintButton(C, TStrBrowserState::TButton(B));
    }
    // Our own glyphs: a bar for the ends, one or two arrow heads for the steps.
    void PaintButton(TCanvas& C, TStrBrowserState::TButton B) {
        const TRect R = State.ButtonRect(B);
        const bool Up = B <= TStrBrowserState::LineUp;
        // Only the ink changes: a grey button can still be pressed, and Scroll then stays at its
        // limit.
        const bool Enabled = Up ? State.CanScrollUp() : State.CanScrollDown();
        C.Pen().Color = clBtnShadow;
        C.FrameRect(R);
        platform::TDeviceContext* DC = C.Handle();
        if (!DC) return;
        const TColor Ink = Enabled ? clBtnText : clGrayText;
        // D turns the arrow: -1 puts its tip above Y, 1 below.
        const int Cx = (R.Left + R.Right) / 2, Cy = (R.Top + R.Bottom) / 2, D = Up ? -1 : 1;
        auto Arrow = [&](int Y) {
            const std::array<TPoint, 3> P{
                {{Cx - 4, Y - 2 * D}, {Cx + 4, Y - 2 * D}, {Cx, Y + 2 * D}}};
            DC->SetBrush(Ink);
            DC->SetPen(Ink);
            DC->Polygon(P);
        };
        const bool Double = B == TStrBrowserState::PageUp || B == TStrBrowserState::PageDown;
        Arrow(Double ? Cy - 3 * D : Cy);
        if (Double) Arrow(Cy + 3 * D);
        if (B == TStrBrowserState::First || B == TStrBrowserState::Last)
            DC->FillRect(
                TRect{Cx - 4, Cy - 4 * D - (D < 0 ? 1 : 0), Cx + 5, Cy - 4 * D + (D < 0 ? 0 : 1)},
                Ink);
    }

    // A row made current by the mouse: a search typed for another row no longer holds.
    void SetCurrent(int Row) {
        State.Current = Row;
        if (!State.SearchText.empty() &&
            !BeginsWith(State.Strings[size_t(Row)], State.SearchText))
            State.SearchText.clear();
    }

    static constexpr uint32_t RepeatTimer = 1;
    static constexpr uint32_t RepeatMilliseconds = 150;
    std::function<void(int)> FCallback;
    TPaintBox* FBox = nullptr;
    bool FOverPressed = false;
    bool FMouseDown = false;
};

} // namespace

void ShowStringBrowser(const std::vector<std::string>& Strings, TPoint Point,
                       std::function<void(int Index)> Callback) {
    if (Strings.empty()) return;
    // Finishing the old browser first stores its place before the new one reads it in Open.
    if (OpenForm) OpenForm->Finish();
    auto* F = TForm::Create<TBrowseStrListForm>(nullptr, std::move(Callback));
    OpenForm = F;
    F->Start(Strings, Point);
}

platform::TForm* OpenStringBrowser() {
    return OpenForm;
}

// Points into the form, so it must not be kept past Finish.
TStrBrowserState* OpenStringBrowserState() {
    return OpenForm ? &OpenForm->State : nullptr;
}

} // namespace mv
