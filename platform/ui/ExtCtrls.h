// More controls: timers, panels, bevels, images and the hint window (a borderless painted
// window that stays on top without taking the focus).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Controls.h"

namespace mv::platform {

struct TTimerImpl;

// Raises OnTimer every Interval milliseconds while Enabled (and Interval > 0).
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    virtual void Timer();
    TNotifyEvent OnTimer;

private:
    void Update();
    std::unique_ptr<TTimerImpl> FImpl;
    uint32_t FInterval = 1000;
    bool FEnabled = true;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A container with a bevelled border and a centred caption.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    void Paint() override;

protected:
    void TextChanged() override { Invalidate(); }

private:
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    TAlignment FAlignment = taCenter;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// The icons of message boxes.
enum TSystemIcon { siNone, siWarning, siError, siInformation, siQuestion };

// A picture: pixels given by the program or a system icon.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    void SetPicture(const TBitmapPixels& Picture);
    void SetSystemIcon(TSystemIcon Icon);
    const TBitmapPixels& Picture() const { return FPicture; }
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    void Paint() override;

private:
    TBitmapPixels FPicture;
    bool FCenter = false;
    bool FStretch = false;
    bool FTransparent = false;
};

// A small window that shows over everything without taking the focus or activating, painted
// by Paint: OnPaint when set, else its colour, a frame and the caption with word breaks.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);
    // Shows the window top-most with the given screen rectangle and text, without taking
    // the activation from the active window.
    virtual void ActivateHint(const TRect& Rect, const AnsiString& Hint);
    void ActivateHintW(const TRect& Rect, const WideString& Hint);
    // The size the window needs for a text broken into lines no wider than MaxWidth (at
    // (0, 0); the text's lines plus the margins the default painting keeps).
    virtual TRect CalcHintRect(int MaxWidth, const WideString& Hint);
    void ReleaseHandle() { Hide(); }
    void SetVisible(bool Value) override;
    void Paint() override;
};

// Draws Text into R on the canvas, broken into lines at CR, LF or CR LF and between words
// where a word would pass R's right edge (a word wider than R stays whole); no prefix
// characters. With CalcOnly nothing is drawn. Returns the widest line's width and the total
// height.
TSize DrawTextWordBreak(TCanvas& Canvas, const TRect& R, const WideString& Text,
                        bool CalcOnly = false);

} // namespace mv::platform
