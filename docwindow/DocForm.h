// The window of one open document: the page view with its rulers, scroll bars and view
// buttons. The window holds no text; it hands painting to the document's layout and turns
// keys, mouse actions and scroll-bar moves into calls on its document. It is the document's
// window companion, so the document owns it (and frees it with itself).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Services.h"
#include "docwindow/ContextClick.h"
#include "docwindow/SearchEngine.h"
#include "foundation/DocPos.h"
#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"
#include "platform/ui/Keys.h"

namespace mv::platform {
class TDataObject;
class TDropTarget;
class TScrollBar;
class TPanel;
class TSpeedButton;
class THintWindow;
class TCustomControl;
} // namespace mv::platform

namespace mv {

class TDoc;
class TField;
class TDocObject;
class TLine;
class TRuler;
struct THitInfo;
struct TWordCheck;

// Key flags of the mouse messages (the mouse handlers' Keys argument).
enum : uint32_t {
    MK_LBUTTON = 0x1,
    MK_RBUTTON = 0x2,
    MK_SHIFT = 0x4,
    MK_CONTROL = 0x8,
    MK_MBUTTON = 0x10,
};

// FFlags bits of the document window.
// The window's timer that scrolls while a drag or selection nears the edge.
constexpr uint32_t AutoScrollTimer = 3;

enum : uint32_t {
    dwPreview = 0x1,               // the window serves a preview: the view covers the client area
    dwAutoScrollTimer = 0x2,       // auto-scroll timer 3 runs
    dwDragPending = 0x4,           // a drag of the selection is pending or running
    dwDragCopies = 0x8,            // that drag copies (Ctrl held)
    dwOleDragOver = 0x10,          // a drag from outside is over the window
    dwDragHandedOver = 0x20,       // the selection's drag went to the system's drag and drop
    dwDragSoundPlayed = 0x40,      // the drag-start sound has played
    dwMouseSelecting = 0x80,       // a mouse selection is in progress
    dwShiftNavigation = 0x100,     // the last navigation key was pressed with Shift
    dwColumnBlock = 0x200,         // a column-block selection is in progress
    dwDownInSelection = 0x400,     // the mouse went down inside the selection
    dwResizing = 0x800,            // an object is being resized with the mouse
    dwCaretPending = 0x1000,       // the caret is to be shown at the next idle pass
    dwCaretShown = 0x2000,         // the system caret is shown
    dwInsertMarkShown = 0x4000,    // the insertion mark is drawn inverted
    dwIgnoreScrollBars = 0x8000,   // the document sets the scroll bars: their events are ignored
    dwPageHintShown = 0x10000,     // the page hint of the vertical thumb is shown
    dwPanning = 0x20000,           // hand-tool panning
    dwMinimizedByAll = 0x40000,    // minimised by the command that minimises all windows
    dwMiddleScroll = 0x80000,      // middle-button auto-scroll
    dwLinkClickPending = 0x100000, // a hyperlink click waits for the button to come up
    dwCapsLockPressed = 0x200000,  // Caps Lock pressed since the last typed character
    dwNumLockPressed = 0x400000,   // Num Lock pressed since the last typed character
    // Cleared when the window loses the focus.
    dwFocusLossMask = dwDragPending | dwDragCopies | dwOleDragOver | dwMouseSelecting | dwResizing |
                      dwMiddleScroll | dwLinkClickPending,
    // Cleared by cancel mode.
    dwCancelMask = dwFocusLossMask | dwAutoScrollTimer | dwColumnBlock | dwPanning,
};

// The value that marks "none" in positions and remembered coordinates.
constexpr int32_t kNone = int32_t(0x80000000u);

// The mouse message that each auto-scroll tick replays.
struct TAutoScrollMsg {
    uint32_t Msg = 0;
    uint32_t Keys = 0;
    int16_t X = 0, Y = 0;
    int32_t Result = 0;
};

// ---- Mouse state records (each filled by the file that uses it) -----------------------------

// Anchors of the mouse selection by line, paragraph, word and character (DocMouse.cpp).
struct TMouseAnchors {
    // ---- DocMouse.cpp ----
    // Line mode (2): the anchor line, as its paragraph and its line index in the paragraph.
    int32_t LinePar = 0;
    int32_t Line = 0;
    // Paragraph mode (3): the anchor paragraph.
    int32_t Par = 0;
    // Sentence mode (1): the sentence pressed first.
    TDocRange Sentence;
    // Every mode: the range selected when the mode began (in word mode the double-clicked
    // word, anchor to its end).
    TDocPos Start;
    TDocPos End;
    // Character mode (0): the position pressed.
    TDocPos Clicked;
};

// An object being resized with the mouse (ObjectMouse.cpp, MouseSelect.cpp).
struct TResizeState {
    // ---- ObjectMouse.cpp ----
    // ---- MouseSelect.cpp: filled by the press on a handle, tracked by TrackResize ----
    TDocObject* Object = nullptr;
    TDocPos Pos;         // the object's character
    uint8_t Handle = 0;  // 1 top left, 2 top, 3 top right, 4 left, 5 right, 6 bottom left,
                         // 7 bottom, 8 bottom right
    int32_t OffsetX = 0; // from the press point to the grabbed edges (client pixels)
    int32_t OffsetY = 0;
    int32_t MinWidth = 1; // size limits of the band (zoomed pixels)
    int32_t MinHeight = 1;
    int32_t MaxWidth = 0;
    int32_t MaxHeight = 0;
    TRect PressRect;    // the object's rectangle at the press (view coordinates)
    TRect Rect;         // the band now (view coordinates)
    bool Drawn = false; // the band is drawn inverted on the window
};

// A column-block (rectangular) mouse selection (MouseSelect.cpp).
struct TColumnBlockState {
    // ---- MouseSelect.cpp ----
    TDocPos Anchor;       // where the press was
    TDocPos Current;      // where the pointer is
    int32_t AnchorX = 0;  // x of the press and of the pointer, zoomed pixels from the left
    int32_t CurrentX = 0; // edge of the line's text column (the hit test's X)
    TDocPos First;        // the earlier of both, at the start of its line
    TDocPos Last;         // the later of both, at the end of its line
};

class TDocForm : public TCommandForm, public TDocWindow {
public:
    explicit TDocForm(TDoc& Doc, bool Preview = false);
    ~TDocForm() override;

    TDoc& Doc() const { return *FDoc; }
    // Key-downs of the held key so far (2 and more: the key repeats).
    int32_t KeyRepeatCount() const { return FKeyRepeatCount; }

    // ==== DocForm.cpp: the window, its controls, view rectangle and caret =================
    bool CanProcess() const;
    // The desktop switched keyboard layouts: the next typed character first reads the layout
    // again (ReadKeyboardLayout), so that it takes the new layout's language.
    void MarkKeyboardLayoutChanged() { FKeyboardLayoutChanged = true; }
    void UpdateIcon();
    void ArrangeControls(const TRect& ClientRect);
    void UpdateScrollPageSizes();
    void CalcViewRect(const TRect& ClientRect, TRect& ViewRect) const;
    void UpdateViewRect(const TRect& ClientRect);
    TPoint ClientToView(TPoint ClientPoint) const;
    TPoint ViewToClient(TPoint ViewPoint) const;
    bool IntersectsView(const TRect& Rect) const;
    bool CanShowCaret() const override;
    // (TDocWindow overrides, declared with the interface: HideDocCaret, ShowDocCaret,
    // ScheduleCaretShow, RecreateCaret, HideTransientMarks, RefreshLayout, RefreshRulers, ...)
    bool FormCloseQuery();
    void FormClose();
    void ControlsEnter();

    // TDocWindow: what the document asks of its window.
    bool HasHandle() const override;
    uint32_t WindowFlags() const override { return FFlags; }
    TRect ViewRect() const override { return FViewRect; }
    void ArrangeControls() override;
    void RefreshLayout() override;
    void HideDocCaret() override;
    void ShowDocCaret() override;
    void ScheduleCaretShow() override;
    void RecreateCaret() override;
    void HideTransientMarks() override;
    void SetScrollBars(const TPoint& Pos) override;
    platform::TDeviceContext* Canvas() override;
    void ScrollContents(int32_t Dx, int32_t Dy) override;
    void UpdateNow() override;
    void RefreshRulers() override;
    void RefreshHorizontalRuler() override;
    bool HasFocus() const override;
    bool PaintingHeldBack() const override;
    void SetSystemCaretPos(const TPoint& Pt) override;
    bool InMouseMode(int Member) const override;
    bool RulerDragging() const override;
    std::vector<TField*> ChosenFields() const override;
    void DetachFromDoc() override;
    std::vector<TField*> ListedHyperlinks() const override;
    TField* CurrentField() const override;
    bool TypedCharIsWordChar() const override { return FTypedCharIsWordChar; }
    // The window sets the flag for the character it is about to type; a command that takes
    // the word at the caret out of typing clears it.
    void SetTypedCharIsWordChar(bool Value) { FTypedCharIsWordChar = Value; }
    // Characters typed into the document: one per typed character, and the characters an
    // accepted word completion added beyond what had been typed of it (a writing statistic
    // of the status bar, reset with the others).
    int32_t TypedCharCount() const { return FTypedCharCount; }
    void ResetTypedCharCount() { FTypedCharCount = 0; }
    // ---- further DocForm.cpp members below ----
    // Mouse capture for the window's mouse modes: the page view takes it, so that every
    // mouse event reaches the window's handlers until it is released.
    void CaptureMouse();
    void ReleaseMouse();
    // The main window's idle pass: shows the caret when it is due.
    void IdleShowCaret();
    // Places the window in the main window's cascade of document windows.
    void PlaceInCascade();
    // The extension whose type icon the window shows (".rtf" for a new document). Icons come
    // from the desktop's theme by type, so no file is made for the query.
    const std::string& IconType() const { return FIconType; }
    const std::string& IconName() const { return FIconName; }
    // The page view control (covers the client area; rulers and scroll bars lie over it).
    platform::TCustomControl* View() const { return FView; }
    // Marks a client rectangle of the view for painting by the document at the next paint.
    void InvalidateView(const TRect& R) override;
    // The view control's events (the view forwards them here).
    void ViewPaint();
    void ViewEnter();
    void ViewExit();
    void FormActivate();
    void FormResized();
    // The view and page buttons in their panels (shown with the panels' decisions).
    void PlaceViewButtons(bool PageButtons);
    // The scroll bars' width and height: the system's.
    static int32_t ScrollBarSize();
    // What the document must paint at the next paint of the view (client coordinates; the
    // rest of the view's surface is current, so a paint only shows it); the surface size the
    // view painted last (a new surface is painted whole).
    TRect FPendingPaint;
    uint32_t FSurfaceSerial = 0;
    bool FInPaint = false;
    std::string FIconType = ".rtf";
    std::string FIconName; // the desktop theme's icon shown ("" none)

    // ==== DocPaint.cpp: painting, auto-scroll, cancel mode and the page hint ==============
    void UpdateAutoScroll();
    int32_t AutoScrollStep(int32_t Distance) const;
    void WMTimer(uint32_t TimerId);
    void WMPaint(const TRect& UpdateRect);
    void PaintWindow(platform::TDeviceContext& DC);
    void WMCancelMode();
    void DrawScrollAnchor();
    void EraseScrollAnchor();
    void ShowPageHint(int32_t Pos);
    void HidePageHint();
    // ---- further DocPaint.cpp members below ----
    // UpdateAutoScroll with the pointer at a given screen point.
    void UpdateAutoScrollAt(TPoint ScreenPoint);

    // ==== DocKeys.cpp: keyboard input ======================================================
    // The reflected key-down message (every key first); its result: non-zero when handled.
    int CNKeyDown(uint16_t Key, platform::TShiftState Shift);
    // The plain key-down message (only when CNKeyDown answered 0).
    void WMKeyDown(uint16_t Key, platform::TShiftState Shift);
    void WMKeyUp(uint16_t Key, platform::TShiftState Shift);
    int WMSysKeyDown(uint16_t Key, platform::TShiftState Shift);
    int WMSysKeyUp(uint16_t Key, platform::TShiftState Shift);
    int WMSysChar(uint16_t Ch);
    // The reflected character message (typing).
    int CNChar(uint16_t Ch);
    // Text an input method committed.
    void WMImeText(const WideString& Text);
    void InsertCharByCode(const std::string& CodeText);
    void SetCaretTo(const TDocPos& Pos);
    void MoveOrExtendTo(const TDocPos& Target, bool Move);
    void ShowDragFeedback();
    void RememberCaretX();
    // ---- further DocKeys.cpp members below ----
    // Where a context menu opened from the keyboard goes: it must not cover the caret's line
    // (FPopupPlacement points at one while the context-menu key simulates a right click).
    struct TPopupPlacement {
        uint32_t Size = 20;
        TRect Exclude; // screen coordinates
    };
    // The drop target's state for the drag feedback: the drag brings a clip of the clip
    // library, and the effect it last answered was a copy (set by the drag-and-drop code).
    bool FOleDragIsClip = false;
    bool FOleDragCopies = false;
    // Navigation by key (after the hot keys left the key alone); its result.
    int NavigateByKey(uint16_t Key, platform::TShiftState Shift);
    // Enter while a popup is shown.
    void EnterWithPopup();
    // The character typed: steps after the key stroke was accepted; its result.
    int TypeCharacter(uint8_t Ch);
    // Up and Down: the target line's character for the remembered x; false: the caret stays.
    bool LineMoveTarget(const TDocPos& Start, bool Up, bool Move, TDocPos& Target);
    // Up or Down across the edge of a header or footer area being edited.
    bool AreaMoveTarget(bool Up, bool Move, TDocPos& Target);
    void PageKey(bool Up, bool Move);
    void CtrlPageKey(bool Up, bool Move);
    void CtrlHomeEnd(bool Home, bool Move);
    // Where the keys reach the word-completion popup (connected to Completion.h when the
    // popup is built).
    bool ViduzIrirPopupShown() const;
    void ViduzIrirPopupListKey(uint16_t Key);
    void ShowViduzIrir(const std::vector<WideString>& Candidates);
    void HideViduzIrir();

    // ==== HitTest.cpp: hit testing and Click & Type ========================================
    void HitTest(int32_t X, int32_t Y, THitInfo& Info);
    // ---- further HitTest.cpp members below ----
    // The Click & Type record of a hit on line Ln of page PageIndex; At is the point relative
    // to the page, not clamped by the page's zones.
    void ComputeClickAndType(THitInfo& Info, TLine& Ln, int32_t PageIndex, TPoint At);

    // ==== MouseSelect.cpp: mouse selection, resizing and zoom operations ===================
    void ExtendSelection(const TDocPos& Pos);
    void SelectColumnBlock(const TColumnBlockState& State);
    void ApplyMouseTool();
    void ZoomAtPoint(int32_t X, int32_t Y, bool ZoomIn, uint32_t Keys);
    void TrackResize(int32_t X, int32_t Y);
    // ---- further MouseSelect.cpp members below ----
    // Draws the resize band inverted (drawn again, it is erased) and toggles FResize.Drawn;
    // erasing transient marks calls it while the band is drawn.
    void DrawResizeBand();
    // The end of a resize: the band's size becomes the object's scales (5 to 1000 %), one
    // "format picture" operation when they changed. True when an operation was recorded.
    bool ApplyResize();
    // The column block's empty lines: for each line of the block with no characters in its
    // x range, the index of the last range of the block fragment while it was built (the
    // placeholder first range counting as 0), so that copying keeps the empty lines.
    std::vector<int32_t> ColumnBlockEmptyLines;
    // The record that the magnifying glass hands to the zoom command (206200).
    struct TZoomAtPointParam {
        uint8_t ZoomIn = 0;
        TPoint ViewPoint;     // the point relative to the view rectangle's top left
        int32_t Page = kNone; // the page under the point, kNone: none
        TPoint PagePoint;     // the point in view coordinates relative to that page's top
                              // left (no page: the point in view coordinates)
        int32_t Step = 25;    // percentage points: 10 with Ctrl, 100 with Shift, else 25
    };

    // ==== DocMouse.cpp: mouse buttons and selection ========================================
    void WMLButtonDown(uint32_t Keys, int32_t X, int32_t Y);
    void WMLButtonUp(uint32_t Keys, int32_t X, int32_t Y);
    void WMLButtonDblClk(uint32_t Keys, int32_t X, int32_t Y);
    void WMMouseMove(uint32_t Keys, int32_t X, int32_t Y);
    void WMMButtonDown(uint32_t Keys, int32_t X, int32_t Y);
    void WMMButtonUp(uint32_t Keys, int32_t X, int32_t Y);
    void WMRButtonDown(uint32_t Keys, int32_t X, int32_t Y);
    void WMRButtonUp(uint32_t Keys, int32_t X, int32_t Y);
    void WMRButtonDblClk(uint32_t Keys, int32_t X, int32_t Y);
    // ---- further DocMouse.cpp members below ----
    // Alt held during a mouse message: the system's key flags lack a bit for it, so the
    // platform events add this one.
    static constexpr uint32_t MK_ALT = 0x100;
    // The pointer shape last chosen: a program cursor number (> 0) or a standard shape.
    int32_t FMouseCursor = 0;
    // Entropy, popups and the may-process test that every mouse handler begins with.
    bool MousePrologue(int32_t X, int32_t Y, bool ButtonDown);
    // One left press; true when it switched the header or footer area being edited and must
    // be handled again.
    bool LeftPress(uint32_t Keys, int32_t X, int32_t Y);
    void CtrlPress(const THitInfo& Hit);
    void PlainPress(const THitInfo& Hit, uint32_t Keys, int32_t X, int32_t Y, bool Triple);
    void DoubleClick(const THitInfo& Hit, uint32_t Keys);
    void StartCharMode(const THitInfo& Hit, bool ClearSelection);
    void BeginMouseSelection(uint8_t Mode);
    void SelectLineOf(const THitInfo& Hit, int32_t Flags);
    void SelectParagraphOf(const THitInfo& Hit, int32_t Flags);
    void DragSelection(const THitInfo& Hit, uint32_t Keys);
    void FollowAddress(const THitInfo& Hit);
    bool SymbolFieldDoubleClick();
    void HoverCursor(const THitInfo& Hit, uint32_t Keys);
    void TextCursor(const THitInfo& Hit);
    void SetMouseCursor(int32_t Shape);

    // Selects the whole story from the selection bar (anchors, caret, mouse tool).
    void SelectAllFromMouse();
    void ForgetDesiredX();
    bool OverHyperlink() const;
    void TakeFocus();

    // ==== ObjectMouse.cpp: pictures and objects with the mouse =============================
    // ---- further ObjectMouse.cpp members below ----
    // A left press on an object outside the selection: the object's character alone is
    // selected, its rectangle (view coordinates) scrolled into view, the caret at the anchor.
    void SelectObjectAt(const TDocPos& ObjectChar, const TRect& ObjectRect);
    // A Ctrl+press on an object while something else is selected: its character is added to
    // the selection as a further range.
    void AddObjectToSelection(const TDocPos& ObjectChar);
    // A double click on an object: unless it is the single selected object it is selected
    // (the caret to HitPos first); then the picture format dialog opens.
    void ObjectDoubleClick(const TDocPos& HitPos, const TDocPos& ObjectChar);
    // A press at client point (X, Y) on handle Hit.Handle of the single selected object
    // (Hit.OverObject, inside the selection): the resize begins; pointer moves go to
    // ObjectResizeMove until the mode ends.
    void BeginObjectResize(const THitInfo& Hit, int32_t X, int32_t Y);
    void ObjectResizeMove(int32_t X, int32_t Y);
    // The left button came up while resizing: the mode ends, then the band's size becomes the
    // object's scales as one operation. True when an operation was recorded.
    bool EndObjectResize();

    // ==== DocScroll.cpp: wheel, scroll bars, panning and window size =======================
    // Wheel rotation at a screen point; true when handled.
    bool WMMouseWheel(uint32_t Keys, int32_t Delta, TPoint ScreenPoint);
    void HorScrlBar95Change();
    void VerScrlBar95Change();
    void WMWindowPosChanging(int32_t& Width, int32_t& Height, bool Showing);
    void WMWindowPosChanged();
    void StartPan(int32_t X, int32_t Y);
    void PanMove(int32_t X, int32_t Y);
    // ---- further DocScroll.cpp members below ----
    // Lines per wheel notch (-1: a page per notch); 0 takes the system's setting.
    static int32_t WheelScrollLines;
    static int32_t WheelLines();

    // ==== Completion.cpp: the word-completion popup ========================================
    void AcceptCompletion();
    // ---- further Completion.cpp members below ----

    // ==== BulletMode.cpp: bullet mode =====================================================
    // A click on the list label of paragraph Info.Pos.Par: Mode 1 single, 2 double (the
    // paragraphs of its list on its level), 3 triple (its whole list); Par a paragraph to add
    // or remove (kNone: none).
    void BulletModeClick(const THitInfo& Info, uint8_t Mode, int32_t Par);
    // ---- further BulletMode.cpp members below ----
    // A left press on a list label with no mouse tool: Ctrl+click toggles the paragraph while
    // bullet mode is on; any other press ends bullet mode first and begins it anew. Clicks:
    // 1 single, 2 double, 3 triple click.
    void BulletModePress(const THitInfo& Info, uint32_t Keys, uint8_t Clicks);
    // Ends bullet mode: the listed paragraphs are forgotten and the view repainted (the
    // bullets toolbar's close handler calls it too).
    void EndBulletMode();
    // Bullet mode (TDocLayout::BulletMode and BulletPars, where line painting reads them): the
    // selection is the listed paragraphs, one whole-paragraph range each, and the floating
    // bullets toolbar works on them.
    bool BulletMode() const;
    // The minimised-by-all mark the window carries: the state it had before the main window's
    // Minimize All minimised it, -1 without the mark. It goes with the window, so that a
    // window opened later never inherits it.
    int32_t MinimizedByAllMark = -1;

    // ==== Controls (created by the constructor) ===========================================
    TRuler* Ruler = nullptr;
    TRuler* VerRuler = nullptr;
    platform::TScrollBar* HorScrlBar95 = nullptr;
    platform::TPanel* ViewPanel = nullptr;
    platform::TSpeedButton* PrintLayoutSpdBtn = nullptr;
    platform::TSpeedButton* DraftSpdBtn = nullptr;
    platform::TScrollBar* VerScrlBar95 = nullptr;
    platform::TPanel* PageScrlPanel = nullptr;
    platform::TSpeedButton* PgUpSpdBtn = nullptr;
    platform::TSpeedButton* PgDnSpdBtn = nullptr;

    // ==== Fields =============================================================================
    uint8_t FMouseSelMode = 0;
    TMouseAnchors FMouseAnchors;
    TPoint FPanStartScroll;
    TPoint FPanStartPoint;
    uint32_t FLastDblClickTick = 0;
    int32_t FMoveCountdown = 0;
    int32_t FDesiredX = kNone;
    int32_t FDesiredColumnX = 0;
    TAutoScrollMsg FAutoScrollMsg;
    uint32_t FAutoScrollStartTick = 0;
    struct {
        int32_t Page = kNone;
        WideString Text;
        platform::THintWindow* Window = nullptr;
    } FPageHint;
    int32_t FPageHintWidth = 0;
    int32_t FLastKeyCode = 0;
    bool FKeyboardLayoutChanged = false;
    bool FScrollAnchorShown = false;
    TPoint FPendingLinkClick;
    const void* FPopupPlacement = nullptr;
    int32_t FSoundFailures = 0;
    TRect FViewRect;
    int32_t FViewWidth = 0, FViewHeight = 0;
    TRect FPageKeyRect;
    uint32_t FFlags = 0;
    TResizeState FResize;
    TColumnBlockState FColumnBlock;
    uint8_t FStateBeforeMinimizeAll = 0;
    TPoint FAnchorPoint;
    // What the last hit test or right click found under the pointer; a context menu hands a
    // copy to the commands it runs.
    TContextClick FAtPointer;
    int32_t FKeyRepeatCount = 0;
    int32_t FTypedCharCount = 0;
    bool FTypedCharIsWordChar = false;

    // ==== ContextMenu.cpp: context menus, following hyperlinks and their hints ==============
    // Whether the selection is exactly one word that the spellchecker flags.
    bool CanShowSpellingMenu();
    // The word at the caret checked for the spelling menu (after a move to the next
    // misspelling, or to the next word no spellchecker checks when Uncheckable): true, and
    // the menu's word taken, when the word is such a one.
    bool TakeWordAtCaretForMenu(bool Uncheckable);
    // Builds and shows the spelling menu for the word checked last; Pos: where the caret ends.
    void ShowSpellingMenu(const TDocPos& Pos);
    // One right press; true when it moved the caret or switched the edited header or footer
    // area and must be handled again.
    bool ContextPress(uint32_t Keys, int32_t X, int32_t Y);
    // The left button came up: follows the hyperlink pressed at (X, Y) when the click
    // follows links; true when it did.
    bool FollowPendingLink(uint32_t Keys, int32_t X, int32_t Y);
    // The hint of the hyperlink or note reference at client point (X, Y); false: none. Data
    // gets the field.
    bool LinkHint(int32_t X, int32_t Y, WideString& Text, TField*& Data);
    // Gives the rulers, the scroll bars and the page panel their context menus (at creation).
    void BindControlMenus();
    // The spellcheck manager's last answer for the word at the caret.
    std::unique_ptr<TWordCheck> FWordCheck;
    // The pointer rests over the page view at Info.CursorPos: the hint of the link or note
    // reference there (LinkHint), asked again after the reshow time while it shows.
    void HintShow(platform::THintInfo& Info);
    // ---- end of ContextMenu.cpp ----

    // ==== FindReplaceForm.cpp: the document's search state =================================
    // The scope of the running search and whether the selection was made by the last one.
    TDocSearchState SearchState;
    // ---- end of FindReplaceForm.cpp ----
    // ==== DragDrop.cpp: dragging the selection, and drops on the window ===================
    // A pointer move while a drag of the selection is pending (the mouse-move handler hands
    // it over): the drop mark follows the pointer inside the window; beyond the window the
    // drag goes on as the system's drag and drop.
    void DragMove(uint32_t Keys, int32_t X, int32_t Y, const THitInfo& Hit);
    // The release of a drag of the selection (Was: the window's flags before the release).
    void DropSelection(uint32_t Was, const THitInfo& Hit);
    // The drag leaves the window: the selection is offered to other windows and programs.
    void StartSystemDrag();
    // The window's drop target (the platform's callbacks; points in screen coordinates).
    uint32_t DropTargetEnter(const platform::TDataObject& Data, uint32_t KeyState, TPoint Point,
                             uint32_t Allowed);
    uint32_t DropTargetOver(uint32_t KeyState, TPoint Point, uint32_t Allowed);
    void DropTargetLeave();
    uint32_t DropTargetDrop(const platform::TDataObject& Data, uint32_t KeyState, TPoint Point,
                            uint32_t Allowed);
    // Registers the page view as the window's drop target (at creation).
    void RegisterAsDropTarget();
    // The effect a drop answers for a key state and the effects the source allows.
    static uint32_t DropEffectFor(uint32_t KeyState, uint32_t Allowed);
    std::shared_ptr<platform::TDropTarget> FDropTarget;
    bool FOleDragAcceptable = false; // the data over the window can be dropped
    uint32_t FOleDragAllowed = 0;    // the effects the source allows
    uint32_t FOleDragEffect = 0;     // the effect last answered
    // The window's own system drag came back over it: the drag goes on inside the window.
    bool FDragCameBack = false;
    // ---- end of DragDrop.cpp ----

protected:
    // ---- the platform events reach the handlers above through these (DocForm.cpp) ----

private:
    TDoc* FDoc;
    bool FDetached = false;
    // The painted control that covers the client area: the page view is drawn on it, and
    // its events are the window's own (DocForm.cpp).
    platform::TCustomControl* FView = nullptr;
};

// Creates the window of a document (the shell's CreateDocWindow answers with it).
std::unique_ptr<TDocWindow> CreateDocForm(TDoc& Doc);
// The form of a document's window, or null for a windowless document.
TDocForm* DocFormOf(TDoc& Doc);
// While a print job runs (the document is laid out at the printer's resolution then), paints
// Area of a control from the job's picture of the main window: Origin is the control's client
// corner on the screen. False when no job runs; the control then paints itself.
bool PaintFromPrintSnapshot(platform::TDeviceContext& DC, TPoint Origin, const TRect& Area);

} // namespace mv
