/*
 * Implements a timer and several small controls over Qt and the toolkit's canvas. A control's
 * setter stores its value and invalidates, and Paint later draws from the stored fields, so the
 * setters may be called in any order. Panels and bevels build their borders from the same
 * one-pixel edges, while images are blended straight into the device context's pixel memory. The
 * hint window uses one word-breaking routine both to measure and to paint, so a rectangle computed
 * beforehand fits the text drawn later.
 */
#include "platform/ui/ExtCtrls.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "platform/ui/UiPrivate.h"

namespace mv::platform {

// ---- TTimer ----

struct TTimerImpl {
    // Owned here so that the header needs no Qt type.
    QTimer Timer;
};

// The defaults are enabled and 1000 ms, so a new timer runs at once and first ticks after a second
// unless a setter changes it.
TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TTimerImpl>()) {
    // The Qt timer is also the connection's context, so the connection ends with it and cannot
    // call into a destroyed TTimer. Timer is virtual: an override gets the tick, and OnTimer is
    // raised only if it calls the base method.
    QObject::connect(&FImpl->Timer, &QTimer::timeout, &FImpl->Timer, [this] { Timer(); });
    Update();
}

TTimer::~TTimer() {
    FImpl->Timer.stop();
}

// Brings the Qt timer in line with the fields. It stops first, so each change starts a whole new
// interval. Interval 0 stays stopped, since a Qt timer of 0 ms would fire on every pass of the
// event loop. Qt takes an int, so 3000000000 is cut to 2147483647.
void TTimer::Update() {
    FImpl->Timer.stop();
    if (FEnabled && FInterval > 0)
        FImpl->Timer.start(int(std::min<uint32_t>(FInterval, 0x7FFFFFFF)));
}

void TTimer::SetInterval(uint32_t Value) {
    // Setting the same value again must not restart the interval already running.
    if (Value == FInterval) return;
    FInterval = Value;
    Update();
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Update();
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

// ---- drawing helpers ----

namespace {

// Draws a one-pixel frame just inside r, whose Right and Bottom are exclusive: for {0, 0, 10, 5}
// the bottom line is row 4 and the right line column 9. The bottom and right lines come last, so
// the top right and bottom left corners take bottomRight.
void Edge(TCanvas& c, const TRect& r, TColor topLeft, TColor bottomRight) {
    TDeviceContext* dc = c.Handle();
    if (!dc) return;
    dc->FillRect(TRect{r.Left, r.Top, r.Right, r.Top + 1}, ColorToRGB(topLeft));
    dc->FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, ColorToRGB(topLeft));
    dc->FillRect(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, ColorToRGB(bottomRight));
    dc->FillRect(TRect{r.Right - 1, r.Top, r.Right, r.Bottom}, ColorToRGB(bottomRight));
}

// Draws width nested edges and shrinks r by one pixel a side for each, so the caller goes on
// inside the border. A raised cut of width 1 turns {0, 0, 185, 41} into {1, 1, 184, 40}. bvSpace
// shrinks r without drawing; bvNone leaves it alone.
void Bevel(TCanvas& c, TRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    for (int i = 0; i < width; ++i) {
        if (cut == bvLowered)
            Edge(c, r, clBtnShadow, clBtnHighlight);
        else if (cut == bvRaised)
            Edge(c, r, clBtnHighlight, clBtnShadow);
        r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

// Alpha-blends straight-alpha ARGB pixels onto an opaque surface.
void BlendPixels(TDeviceContext* dc, int X, int Y, const TBitmapPixels& img) {
    if (!dc || img.Empty()) return;
    // The loop below writes the pixel memory directly, so it stands between Flush and MarkDirty.
    dc->Flush();
    for (int y = 0; y < img.Height; ++y) {
        int ty = Y + y;
        // Rows and columns outside the surface are skipped one by one, so a picture larger than
        // its control may start at a negative position and is cropped.
        if (ty < 0 || ty >= dc->Height()) continue;
        auto* row = reinterpret_cast<uint32_t*>(dc->Pixels() + size_t(ty) * dc->Stride());
        for (int x = 0; x < img.Width; ++x) {
            int tx = X + x;
            if (tx < 0 || tx >= dc->Width()) continue;
            uint32_t s = img.Pixels[size_t(y) * img.Width + x];
            uint32_t a = s >> 24;
            if (!a) continue;
            uint32_t d = row[tx];
            // Weights source and destination by alpha in whole numbers: source 200 over 100 with
            // alpha 128 gives (200 * 128 + 100 * 127) / 255 = 150.
            auto mix = [a](uint32_t sc, uint32_t dv) { return (sc * a + dv * (255 - a)) / 255; };
            // The surface is opaque, so the result's alpha is set to 255 whatever the source's
            // was.
            row[tx] = 0xFF000000u | (mix((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
                      (mix((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | mix(s & 0xFF, d & 0xFF);
        }
    }
    dc->MarkDirty();
}

} // namespace

// ---- TPanel ----

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 185, 41);
    SetClickOnMouseUp(true);
}

void TPanel::SetBevelOuter(TBevelCut Value) {
    FBevelOuter = Value;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut Value) {
    FBevelInner = Value;
    Invalidate();
}

void TPanel::SetBevelWidth(int Value) {
    // 0 and negative widths become 1; a border is taken away with bvNone instead.
    FBevelWidth = std::max(1, Value);
    Invalidate();
}

void TPanel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Invalidate();
}

// The order matters: the background first, then the outer bevel, then the inner one in what the
// outer left of r, and last the caption inside both.
void TPanel::Paint() {
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    c.Brush().Color = Color();
    c.FillRect(r);
    Bevel(c, r, FBevelOuter, FBevelWidth);
    Bevel(c, r, FBevelInner, FBevelWidth);
    if (CaptionW().empty()) return;
    c.Brush().Style = bsClear;
    TSize sz = c.TextExtent(CaptionW());
    // With r.Left 1, a width of 183 and a text 50 wide, the centred caption starts at 1 + 133 / 2
    // = 67.
    int x = FAlignment == taLeftJustify    ? r.Left + 2
            : FAlignment == taRightJustify ? r.Right - sz.cx - 2
                                           : r.Left + (r.Width() - sz.cx) / 2;
    c.TextRect(r, x, r.Top + (r.Height() - sz.cy) / 2, CaptionW());
    // The fill at the top sets only the brush's colour, so a clear style left behind would spoil
    // it when the canvas is used again.
    c.Brush().Style = bsSolid;
}

// ---- TBevel ----

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 50, 50);
    // Paint draws lines and never fills the area between them, so what lies behind has to show
    // through.
    SetOpaque(false);
    SetClickOnMouseUp(false);
}

void TBevel::SetShape(TBevelShape Value) {
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas& c = Canvas();
    TDeviceContext* dc = c.Handle();
    if (!dc) return;
    // The first colour goes to the top, left or outer line. Swapping the pair is the whole
    // difference between lowered and raised.
    TColor a = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor b = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width(), h = Height();
    switch (FShape) {
    case bsBox:
        Edge(c, TRect{0, 0, w, h}, a, b);
        break;
    case bsFrame:
        // Two frames shifted by one pixel, the second over the first, give a groove or a ridge
        // instead of a sunken or raised box.
        Edge(c, TRect{0, 0, w - 1, h - 1}, a, a);
        Edge(c, TRect{1, 1, w, h}, b, b);
        break;
    case bsTopLine:
        dc->FillRect(TRect{0, 0, w, 1}, ColorToRGB(a));
        dc->FillRect(TRect{0, 1, w, 2}, ColorToRGB(b));
        break;
    case bsBottomLine:
        dc->FillRect(TRect{0, h - 2, w, h - 1}, ColorToRGB(a));
        dc->FillRect(TRect{0, h - 1, w, h}, ColorToRGB(b));
        break;
    case bsLeftLine:
        dc->FillRect(TRect{0, 0, 1, h}, ColorToRGB(a));
        dc->FillRect(TRect{1, 0, 2, h}, ColorToRGB(b));
        break;
    case bsRightLine:
        dc->FillRect(TRect{w - 2, 0, w - 1, h}, ColorToRGB(a));
        dc->FillRect(TRect{w - 1, 0, w, h}, ColorToRGB(b));
        break;
    // bsSpacer ends here: it takes up room and draws nothing.
    default:
        break;
    }
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

void TImage::SetPicture(const TBitmapPixels& Picture) {
    // BlendPixels indexes by width and height, so a picture with too few pixels for its size is
    // replaced by an empty one: 10 x 10 needs at least 100.
    if (Picture.Pixels.size() < size_t(std::max(0, Picture.Width)) * std::max(0, Picture.Height))
        FPicture = TBitmapPixels();
    else
        FPicture = Picture;
    Invalidate();
}

void TImage::SetSystemIcon(TSystemIcon Icon) {
    QStyle::StandardPixmap sp;
    switch (Icon) {
    case siWarning:
        sp = QStyle::SP_MessageBoxWarning;
        break;
    case siError:
        sp = QStyle::SP_MessageBoxCritical;
        break;
    case siInformation:
        sp = QStyle::SP_MessageBoxInformation;
        break;
    case siQuestion:
        sp = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        // siNone, like an unknown value, clears the picture.
        SetPicture(TBitmapPixels());
        return;
    }
    QIcon icon = QApplication::style()->standardIcon(sp);
    // An icon's pixmap may come smaller than asked, or larger on a high-density screen, so it is
    // scaled to exactly 32 x 32.
    SetPicture(FromQImage(icon.pixmap(32, 32).toImage().scaled(32, 32)));
}

void TImage::SetCenter(bool Value) {
    FCenter = Value;
    Invalidate();
}

void TImage::SetStretch(bool Value) {
    FStretch = Value;
    Invalidate();
}

void TImage::SetTransparent(bool Value) {
    FTransparent = Value;
    Invalidate();
}

void TImage::Paint() {
    if (FPicture.Empty()) return;
    TDeviceContext* dc = Canvas().Handle();
    // A picture already of the control's size takes the plain path below and is spared the
    // smoothing.
    if (FStretch && (FPicture.Width != Width() || FPicture.Height != Height()) && Width() > 0 &&
        Height() > 0) {
        BlendPixels(dc, 0, 0,
                    FromQImage(ToQImage(FPicture).scaled(Width(), Height(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation)));
        return;
    }
    // The offset is negative for a picture larger than the control: 125 in a width of 105 gives
    // -10, and BlendPixels cuts off 10 pixels at each side.
    int x = FCenter ? (Width() - FPicture.Width) / 2 : 0;
    int y = FCenter ? (Height() - FPicture.Height) / 2 : 0;
    BlendPixels(dc, x, y, FPicture);
}

// ---- THintWindow ----

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    QWidget* w = FImpl->Widget;
    w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    FColor = clInfoBk;
}

void THintWindow::ActivateHint(const TRect& Rect, const AnsiString& Hint) {
    ActivateHintW(Rect, TStrings::ToWide(Hint));
}

void THintWindow::ActivateHintW(const TRect& Rect, const WideString& Hint) {
    SetCaptionW(Hint);
    // The caption and bounds are in place before the window shows, so it does not appear with the
    // last hint's text.
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    Show();
    Invalidate();
}

// Measures with the window's own font, so that Paint breaks the lines at the same places. The
// height passed in is 0 because only the width limits the text. A text of 100 x 26 gives {0, 0,
// 106, 28}.
TRect THintWindow::CalcHintRect(int MaxWidth, const WideString& Hint) {
    TCanvas measure;
    measure.Font().Assign(Font());
    const TSize ext = DrawTextWordBreak(measure, TRect{0, 0, std::max(1, MaxWidth), 0}, Hint, true);
    // The text stands 2 pixels inside the left and top edges, with room for the frame.
    return TRect{0, 0, ext.cx + 6, ext.cy + 2};
}

// Shows and raises the window but never activates it, unlike TForm::SetVisible.
void THintWindow::SetVisible(bool Value) {
    FVisible = Value;
    if (QWidget* w = FImpl->Widget) {
        if (Value) {
            w->show();
            RaiseWindow(w);
        } else {
            w->hide();
        }
    }
}

void THintWindow::Paint() {
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    c.Brush().Color = Color();
    c.FillRect(r);
    c.Brush().Color = clBlack;
    c.FrameRect(r);
    if (CaptionW().empty()) return;
    c.Brush().Style = bsClear;
    c.Font().SetColor(clInfoText);
    // Only the left and top edges move in. A window 106 wide leaves 104 for a text measured as
    // 100, so no line breaks anew.
    r.Left += 2;
    r.Top += 2;
    DrawTextWordBreak(c, r, CaptionW());
    c.Brush().Style = bsSolid;
}

// Fills lines greedily, paragraph by paragraph: each word is added with the spaces before it until
// the line would pass the width.
TSize DrawTextWordBreak(TCanvas& Canvas, const TRect& R, const WideString& Text, bool CalcOnly) {
    // One height serves every line, the empty ones too; the sample has both a tall letter and a
    // descender.
    const int lineHeight = Canvas.TextExtent(u"Wg").cy;
    const int maxWidth = R.Width();
    TSize total{0, 0};
    auto putLine = [&](const WideString& Line) {
        const int w = Line.empty() ? 0 : Canvas.TextWidth(Line);
        if (!CalcOnly && !Line.empty()) Canvas.TextRect(R, R.Left, R.Top + total.cy, Line);
        total.cx = std::max(total.cx, w);
        total.cy += lineHeight;
    };
    size_t pos = 0;
    // The test includes the end of the text, so an empty text gives one empty line and "a\n" gives
    // two.
    while (pos <= Text.size()) {
        // One paragraph: up to the next CR, LF or CR LF.
        size_t end = Text.find_first_of(u"\r\n", pos);
        if (end == WideString::npos) end = Text.size();
        const WideString para = Text.substr(pos, end - pos);
        WideString line;
        size_t i = 0;
        bool any = false;
        while (i < para.size()) {
            // The next word with the spaces before it.
            size_t j = i;
            while (j < para.size() && para[j] == u' ')
                ++j;
            while (j < para.size() && para[j] != u' ')
                ++j;
            WideString candidate = line + para.substr(i, j - i);
            // The first word of a line is taken without this test, which keeps an overlong word
            // whole and the loop moving.
            if (!line.empty() && Canvas.TextWidth(candidate) > maxWidth) {
                putLine(line);
                any = true;
                // The spaces at the break go with it.
                while (i < para.size() && para[i] == u' ')
                    ++i;
                line.clear();
                continue;
            }
            line = std::move(candidate);
            i = j;
        }
        // An empty paragraph still takes up a line. When only spaces followed the last break, any
        // is set and no extra line is added.
        if (!line.empty() || !any) putLine(line);
        if (end >= Text.size()) break;
        pos = end + (Text[end] == u'\r' && end + 1 < Text.size() && Text[end + 1] == u'\n' ? 2 : 1);
    }
    return total;
}

} // namespace mv::platform
