// Forms and the application object. A form is a top-level window, shown modeless (Show) or
// modal (ShowModal, which runs its own event loop until ModalResult is set). The application
// object runs the main loop, calls OnIdle once each time the event queue runs empty, and
// owns the forms made through it. The screen object answers screen sizes, the active form
// and the cursors.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace mv::platform {

class TMainMenu;
class TButton;
struct TApplicationImpl;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = std::function<void(uint16_t Key, TShiftState Shift, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TModalEvent = std::function<void(TComponent* Modal)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Runs OnCreate; call once the derived constructor has built the form (CreateForm and
    // Create<T> do it).
    void AfterConstruction();
    template <class T, class... A> static T* Create(TComponent* AOwner, A&&... Args) {
        T* f = new T(AOwner, std::forward<A>(Args)...);
        f->AfterConstruction();
        return f;
    }

    void SetVisible(bool Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    void SetClientSize(int W, int H);

    // Shows the form modally; returns its ModalResult. Timers, idle processing and other
    // windows' painting go on meanwhile; other forms take no input.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    // Setting a non-zero result ends a running modal loop.
    void SetModalResult(TModalResult Value);
    bool IsModal() const { return FModal; }
    // Modeless: CloseQuery, OnClose, then hide (or free). Modal: ModalResult becomes mrCancel.
    void Close();
    // Frees the form once the events queued so far have been handled.
    void Release();
    // Runs Call once the message loop takes up the queue again (a posted message of the
    // form); nothing when the form is freed before.
    void PostCall(std::function<void()> Call);
    virtual bool CloseQuery();
    void BringToFront();
    void SetFocus() override;
    bool Active() const;

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    uint8_t BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(uint8_t Value);
    // Shows the desktop's icon for files of a name's type (by its extension; the file need
    // not exist) as the window's icon; returns the icon's name in the desktop theme ("" when
    // the type has none).
    std::string SetIconForFileName(const std::string& FileName);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    // The window covers the whole screen, the desktop's panels included, without its frame
    // (SetWindowState ends it).
    bool CoversScreen() const;
    void SetCoversScreen(bool On);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    int PixelsPerInch() const { return 96; }
    // The buttons Enter and Esc press (set through TButton::SetDefault / SetCancel).
    TButton* DefaultButton() const { return FDefaultButton; }
    TButton* CancelButton() const { return FCancelButton; }
    // True while Enter or Esc is clicking the default or cancel button.
    bool InDialogKey() const { return FInDialogKey; }
    // A text measuring canvas with the form's font (drawing on it is not shown).
    TCanvas& Canvas();

    // Help was asked for (F1 or the caption's help button).
    virtual void Help();
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;
    TNotifyEvent OnHelp;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Resize() override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    void TextChanged() override;

private:
    friend class TButton;
    friend bool FormHandleShortCut(TForm*, uint16_t, TShiftState);
    friend bool FormHandleDialogKey(TForm*, TWinControl*, uint16_t, TShiftState);
    friend void FormCloseRequested(TForm*);
    friend void FormShown(TForm*, bool);
    friend void FormActivated(TForm*, bool);
    friend void FormHelpRequested(TForm*);
    friend void FormFocusChanged(TForm*, TWinControl*);
    void PlaceOnShow();
    void ApplyWindowFlags();
    void LayoutClient();
    int MenuHeight() const;
    void CloseModal();

    TModalResult FModalResult = mrNone;
    bool FModal = false;
    bool FShownOnce = false;
    bool FKeyPreview = false;
    bool FInDialogKey = false;
    bool FClosing = false;
    TPosition FPosition = poDesigned;
    TFormBorderStyle FBorderStyle = bsSizeable;
    uint8_t FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FFormStyle = fsNormal;
    TWinControl* FActiveControl = nullptr;
    TMainMenu* FMenu = nullptr;
    TButton* FDefaultButton = nullptr;
    TButton* FCancelButton = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<TDeviceContext> FMeasureDC;
    void* FModalLoop = nullptr;
};

// Flags of TApplication::MessageBox.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                   MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                   MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

class TApplication : public TComponent {
public:
    // Creates the toolkit application; one per process. Application points at it.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Makes a form owned by the application and runs its OnCreate; the first one made this
    // way becomes the main form.
    template <class T, class... A> T* CreateForm(A&&... Args) {
        T* f = TForm::Create<T>(this, std::forward<A>(Args)...);
        if (!FMainForm) FMainForm = f;
        return f;
    }
    TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* Value) { FMainForm = Value; }

    // Shows the main form and runs the event loop until Terminate.
    void Run();
    // Handles every event waiting now (without calling OnIdle).
    void ProcessMessages();
    // Waits for one event (calling OnIdle first when the queue is empty) and handles it.
    void HandleMessage();
    // Ends the main loop and every modal loop (modal forms return mrCancel).
    void Terminate();
    bool Terminated() const { return FTerminated; }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    // Times of the tooltips, in milliseconds.
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    int HintPause() const { return FHintPause; }
    void SetHintPause(int Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    void CancelHint();
    // Shows the hint of the control under the screen point P.
    void ActivateHint(TPoint P);
    // A plain message box (text, caption, MB_* flags); returns ID*.
    int MessageBox(const WideString& Text, const WideString& Caption, uint32_t Flags);
    // True while the application is active (one of its windows has the focus).
    bool Active() const;

    // Called with Done = true each time the event queue has run empty; a handler that sets
    // Done to false is called again as soon as the queue is empty again, without waiting.
    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Called once a modal form, popup menu or dialog has started its loop, with that object:
    // tests answer modal windows from here.
    TModalEvent OnModalBegin;
    // Receives an exception that one of our event handlers let escape while the toolkit
    // delivered an event (no exception may cross the toolkit's event loop). Without a handler
    // the message goes to the error output and the program goes on.
    TExceptionEvent OnException;
    // The desktop session is ending (log-out, shutdown): true lets it end. MayAsk: the
    // session manager lets the program ask the user questions now; without it nothing may be
    // asked. A false answer asks the session manager to cancel the end.
    std::function<bool(bool MayAsk)> OnQueryEndSession;
    // The desktop's colours changed (another theme).
    TNotifyEvent OnSystemColorsChange;
    // Fonts were installed or removed (the program watches the system's font folders and
    // hands a change found to NotifyFontChange).
    TNotifyEvent OnFontChange;
    // Hands the exception being handled (call only inside a catch block) to OnException;
    // never throws. An exception that is no std::exception arrives as "Unknown exception".
    void HandleException(TObject* Sender);

    TApplicationImpl* Impl() const { return FImpl.get(); }
    // Runs OnIdle now (the loop calls this; tests may too).
    void DoIdle(bool& Done);
    void NotifyModalBegin(TComponent* Modal);
    // A modal window (a form shown modally, a dialog or message box) is shown now.
    bool ModalWindowShown() const;
    // A modal loop runs (a modal window is up, or its loop has not returned yet).
    bool InModalLoop() const;
    // Ends every modal loop (modal forms, dialogs and message boxes answer Cancel, popup menus
    // close) and refuses every later one at once, while the main loop goes on: for the end of
    // the session by a signal, which must not leave a dialog waiting for input that can no
    // longer reach a document.
    void CancelModals();
    bool ModalsCancelled() const { return FModalsCancelled; }
    // Hands a change of the desktop's colours to OnSystemColorsChange (the toolkit's notice
    // calls it; a change made by the handler itself is not handed on again).
    void NotifySystemColorsChange();
    // Hands a change of the installed fonts to OnFontChange.
    void NotifyFontChange();

private:
    std::unique_ptr<TApplicationImpl> FImpl;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FModalsCancelled = false;
    std::string FTitle;
    int FHintHidePause = 2500;
    int FHintPause = 500;
    bool FShowHint = true;
    bool FInColorChange = false;
};

class TScreen : public TObject {
public:
    // The primary screen.
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    // The top-left corner of the whole desktop (all screens together).
    TPoint DesktopOrigin() const;
    int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    int PixelsPerInch() const { return 96; }
    TForm* ActiveForm() const;
    TWinControl* ActiveControl() const;
    int FormCount() const;
    TForm* Forms(int Index) const;
    // The cursor of the whole application (crDefault: each control's own).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // Registers a cursor picture under a program cursor number (> 0).
    void RegisterCursor(TCursor Id, const TBitmapPixels& Image, int HotX, int HotY);
    bool HasCursor(TCursor Id) const;

private:
    TCursor FCursor = crDefault;
};

extern TApplication* Application;
extern TScreen* Screen;

// Sounds the desktop's alert (every message-beep type sounds the same here).
void MessageBeep(uint32_t Type);

// The form's or control's current look, as a PNG file. False when it cannot be written.
bool GrabToPng(TControl* Control, const std::filesystem::path& FileName);
// The control's current look as pixels (ClientOnly: its client area, e.g. a list without its
// frame, a form without its menu bar).
TBitmapPixels GrabPixels(TControl* Control, bool ClientOnly = false);

// Input as the user would give it, for tests: a key press (with its character when Ch is not
// 0) and release sent to the control, a mouse click at client coordinates.
void SendKey(TWinControl* Target, uint16_t Key, TShiftState Shift = {}, WideChar Ch = 0);
void SendMouse(TControl* Target, TMouseButton Button, int X, int Y, TShiftState Shift = {},
               bool DoubleClick = false);

} // namespace mv::platform
