// Controls: the visible pieces of forms. A control has a parent that holds it on screen and
// an owner that frees it; events reach the program as the handlers below (keys as virtual-key
// numbers with a shift state, mouse positions in client pixels). Windowed controls take the
// focus and can run timers identified by number. Custom-painted controls paint through a
// canvas over an off-screen image of the drawing layer that is then shown in the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"

namespace mv::platform {

class TControl;
class TWinControl;
class TForm;
class TPopupMenu;
struct TControlImpl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, WideChar& Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TWindowTimerEvent = std::function<void(TObject* Sender, uint32_t TimerId)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TInputMethodEvent = std::function<void(TObject* Sender, const WideString& Text)>;

// ---- hints computed at the pointer (OnHintShow) ----
// What a control answers when the pointer rests over it: the hint for the client point
// CursorPos (empty: none), and how soon it is asked again while the hint shows (0: only when
// the pointer moves), so that a hint follows what lies under a pointer that stays put; and
// how wide its lines may run in pixels (0: the toolkit's own width), longer lines being broken
// between words.
struct THintInfo {
    TPoint CursorPos;
    WideString Hint;
    int ReshowTimeout = 0;
    int HintMaxWidth = 0;
};
using THintShowEvent = std::function<void(TObject* Sender, THintInfo& Info)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    // The form this control stands on (itself for a form), or nullptr.
    TForm* GetParentForm() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int V) { SetBounds(V, Top(), Width(), Height()); }
    void SetTop(int V) { SetBounds(Left(), V, Width(), Height()); }
    void SetWidth(int V) { SetBounds(Left(), Top(), V, Height()); }
    void SetHeight(int V) { SetBounds(Left(), Top(), Width(), V); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()}; }
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    TRect ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;
    TPoint ClientOrigin() const { return ClientToScreen(TPoint{0, 0}); }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible, up to a shown window.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    AnsiString Caption() const;
    void SetCaption(const AnsiString& Value);
    const WideString& CaptionW() const { return FCaption; }
    void SetCaptionW(const WideString& Value);
    AnsiString Text() const { return Caption(); }
    void SetText(const AnsiString& Value) { SetCaption(Value); }
    WideString TextW() const { return CaptionW(); }
    void SetTextW(const WideString& Value) { SetCaptionW(Value); }

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    const AnsiString& Hint() const { return FHint; }
    void SetHint(const AnsiString& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    void Invalidate();
    void InvalidateRect(const TRect& R);
    // Paints pending areas now.
    void Update();
    void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Simulated input and the handlers (overridable; the base versions raise the events).
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual void Resize();
    // A window (a form on the screen) was moved, by the user or the program; nothing by
    // default.
    virtual void Moved();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TContextPopupEvent OnContextPopup;
    // Asked when the pointer rests over the control (and again as the pointer moves while
    // the hint shows): a hint computed at the pointer, in place of the fixed Hint.
    THintShowEvent OnHintShow;
    // The pointer rests at the client point: shows the hint OnHintShow gives there, hides
    // the shown one when it gives none. True when a hint shows.
    bool ShowHintAt(TPoint ClientPos);

    TControlImpl* Impl() const { return FImpl.get(); }
    bool ClickOnMouseUp() const { return FClickOnMouseUp; }

protected:
    // Derived classes that show another kind of window pass their own implementation.
    TControl(TComponent* AOwner, std::unique_ptr<TControlImpl> AImpl);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void FontChanged();
    virtual void TextChanged() {}
    // Mouse clicks raise Click on mouse-up inside the control (plain and painted controls;
    // push buttons and the like report their own clicks).
    void SetClickOnMouseUp(bool Value) { FClickOnMouseUp = Value; }
    void ApplyCaption();

    friend struct TControlImpl;
    friend class TWinControl;
    friend class TForm;
    friend class TPageControl;

    std::unique_ptr<TControlImpl> FImpl;
    TWinControl* FParent = nullptr;
    WideString FCaption;
    TFont FFont;
    bool FParentFont = true;
    TColor FColor = clBtnFace;
    TCursor FCursor = crDefault;
    AnsiString FHint;
    bool FShowHint = false;
    TAlign FAlign = alNone;
    TPopupMenu* FPopupMenu = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    bool FClickOnMouseUp = false;
    bool FInFontChange = false;
};

// A control with its own window: it holds child controls, takes the keyboard focus and
// receives keys. Timers set with SetTimer raise OnWindowTimer with their number.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(Index); }
    bool ContainsControl(const TControl* Control) const;
    void InsertControl(TControl* Control);
    void RemoveControl(TControl* Control);
    // Places the aligned children (top, bottom, left, right, then client).
    void AlignControls();
    // Holds the placing of the aligned children until the matching EnableAlign (they nest);
    // what changed meanwhile is placed once, at the last EnableAlign.
    void DisableAlign();
    void EnableAlign();

    // A number naming the window, never 0 and unique in the run.
    uint32_t Handle() const { return FHandle; }
    bool HandleAllocated() const { return true; }

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    int TabOrder() const;
    void SetTabOrder(int Value);
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;

    void SetTimer(uint32_t TimerId, uint32_t Milliseconds);
    void KillTimer(uint32_t TimerId);

    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(WideChar& Key);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void WindowTimer(uint32_t TimerId);

    // ---- The caret, mouse capture, input-method text and cancel mode ----------------------
    // One caret for the whole program, owned by the window that created it last: a Width x
    // Height block drawn inverted over the window's content at a client point, blinking while
    // shown. Creating it takes it from its previous window. It is created hidden, and hiding
    // counts: each HideCaret needs a ShowCaret before it shows again (extra shows do
    // nothing). Only painted controls (TCustomControl) draw it, over their shown image.
    // The calls do nothing in a window that does not own the caret.
    void CreateCaret(int Width, int Height);
    void DestroyCaret();
    void ShowCaret();
    void HideCaret();
    void SetCaretPos(TPoint P);
    // This window owns the caret and it is shown (drawn or between blinks).
    bool CaretShown() const;
    // The caret's rectangle in client pixels (empty when this window has no caret).
    TRect CaretRect() const;
    // Mouse capture: the mouse events of the whole program go to this control, in its client
    // coordinates wherever the pointer is, until it is released or another control takes it
    // (which calls this one's CancelMode). Popup menus keep their own mouse meanwhile.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    // Input methods compose text only for controls that accept them (off by default).
    void SetAcceptsInputMethod(bool Value);
    bool AcceptsInputMethod() const { return FAcceptsInputMethod; }
    // Text an input method committed (the result of a composition; the text being composed
    // is shown by the input method itself). The base raises OnInputMethodCommit when set,
    // else hands each character to KeyPress.
    virtual void InputMethodCommit(const WideString& Text);
    // Ends whatever mouse mode the control runs: called when it loses the capture to another
    // control or its window is deactivated while it holds the capture, and by the program
    // itself. The base raises OnCancelMode.
    virtual void CancelMode();
    // True when the control handles this key itself, so the form does not treat Enter, Esc,
    // Tab or the arrows as dialog keys while it has the focus.
    virtual bool WantsKey(uint16_t Key) const;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TWindowTimerEvent OnWindowTimer;
    TInputMethodEvent OnInputMethodCommit;
    TNotifyEvent OnCancelMode;

protected:
    TWinControl(TComponent* AOwner, std::unique_ptr<TControlImpl> AImpl);
    void FontChanged() override;
    void Resize() override;

    friend class TControl;
    friend struct TControlImpl;
    // Controls without a window of their own paint on their parent, below every windowed
    // sibling; among themselves they keep their order.
    void StackGraphicControls();
    std::vector<TControl*> FControls;
    uint32_t FHandle = 0;
    int FAlignLevel = 0;
    bool FAlignPending = false;
    bool FTabStop = false;
    bool FAcceptsInputMethod = false;
};

// A windowed control that paints itself: Paint draws on Canvas, over an image of the
// control's size that is shown in the window afterwards.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    TCanvas& Canvas() { return FCanvas; }
    // When set, the area is not filled with Color before Paint (Paint covers every pixel).
    void SetOpaque(bool Value) { FOpaque = Value; }
    bool Opaque() const { return FOpaque; }
    // The image the last paint produced (for tests and screenshots of painted content).
    TDeviceContext* PaintSurface() const;
    // Changes whenever a new off-screen image is made (at another size, or after the old one
    // was dropped): the new image holds nothing painted yet.
    uint32_t SurfaceSerial() const;
    // The off-screen image at the control's current size, made now when there is none yet
    // (or it has another size), so that the program can draw into it outside Paint.
    TDeviceContext* PrepareSurface();
    // Shows an area of the off-screen image as it stands, without running Paint (after the
    // program drew into it directly). The caret stays drawn over it.
    void ShowSurface(const TRect& R);
    // Moves the pixels of the off-screen image inside Clip by (Dx, Dy), shows them, and has
    // the uncovered strip painted by Paint.
    void ScrollSurface(int Dx, int Dy, const TRect& Clip);

    virtual void Paint();
    TNotifyEvent OnPaint;

protected:
    TCanvas FCanvas;
    bool FOpaque = false;
};

// A control without keyboard focus that paints itself (labels, boxes, paint boxes).
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    TCanvas& Canvas() { return FCanvas; }
    void SetOpaque(bool Value) { FOpaque = Value; }
    bool Opaque() const { return FOpaque; }
    TDeviceContext* PaintSurface() const;
    virtual void Paint();

protected:
    TCanvas FCanvas;
    bool FOpaque = false;
};

// A painted area whose OnPaint handler draws on Canvas.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    void Paint() override;
    TNotifyEvent OnPaint;
};

// Milliseconds the caret stays drawn, then hidden, while it blinks (half the platform's
// cursor flash period); 0 when it does not blink.
int CaretBlinkTime();

// Confines the mouse pointer to a screen rectangle (right and bottom edges outside it);
// nullptr frees it. The platform may not hold the pointer itself, so the positions the
// program is told (mouse events, GetCursorPos) are kept inside the rectangle.
void ClipCursor(const TRect* R);
// The rectangle the pointer is confined to; false when it is free.
bool GetClipCursor(TRect& R);

// The text of the hint that shows now (empty: none).
WideString ShownHint();

// The mouse pointer position on the screen.
TPoint GetCursorPos();
void SetCursorPos(TPoint P);

// The control of the window that is on top at a screen point (the innermost control there);
// null over another program's window or none.
TControl* ControlAtScreenPoint(TPoint P);

} // namespace mv::platform
