// The message boxes through which every question, warning, error and notice reaches the
// user: a kind with its caption, icon and sound, a row of buttons, optional questions whose
// remembered answer is returned without asking, and a queue of boxes shown at idle time.
// The box itself is shown by a presenter (the window layer, or a test that answers).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Memory.h"
#include "foundation/SoundIds.h"
#include "platform/base/Types.h"

namespace mv {

// A message text with each "%s" replaced in turn by the next value (a missing value: nothing).
std::string FillPattern(const std::string& pattern, const std::vector<std::string>& values);

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

enum TMessageKind : uint8_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4,
};

// A button is a bit number in TMessageButtons.
enum TMessageButton : uint8_t {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
};
constexpr int32_t MessageButtonCount = 11;
constexpr uint8_t NoButton = 255;
using TMessageButtons = uint16_t;
constexpr TMessageButtons ButtonSet(TMessageButton b) {
    return TMessageButtons(1u << b);
}
constexpr bool HasButton(TMessageButtons s, TMessageButton b) {
    return (s >> b) & 1u;
}
constexpr TMessageButtons mbOKOnly = ButtonSet(mbOK);
constexpr TMessageButtons mbOKCancel = ButtonSet(mbOK) | ButtonSet(mbCancel);
constexpr TMessageButtons mbYesNo = ButtonSet(mbYes) | ButtonSet(mbNo);
constexpr TMessageButtons mbYesNoCancel = mbYesNo | ButtonSet(mbCancel);

// Captions and results of the buttons, in bit order; other dialogs take "OK" and "Cancel"
// from here.
extern const char* const MsgDlgButtonCaptions[MessageButtonCount];
extern const TModalResult MsgDlgButtonResults[MessageButtonCount];
// Captions of the kinds warning, error, information and confirmation.
extern const char* const MsgDlgKindCaptions[4];
// Sound events played before a box of each of those kinds.

// The optional questions: the button set of each of the 48, by number.
constexpr int32_t OptionalMsgCount = 48;
extern const TMessageButtons OptionalMsgButtons[OptionalMsgCount];
// The question asked before a file or a non-web address is opened from a hyperlink.
constexpr uint8_t omOpenLinkedFile = 15;
// Whether Button may be the remembered answer of optional question Index: it belongs to
// the question, is not Cancel or Help, and is not Yes to opening a linked file (that
// question always asks before anything is opened). The optional-messages dialog offers
// only these answers.
bool IsRememberableAnswer(uint8_t Index, TMessageButton Button);

// The remembered answers of the optional questions, one byte per question: bit 7 set means
// "do not ask", bits 0..6 then hold the button that answers. The store over the options is
// installed as TFoundationHooks::OptionalAnswers; without one every question is asked.
class TOptionalAnswers {
public:
    virtual ~TOptionalAnswers() = default;
    virtual uint8_t GetAnswer(uint8_t Index) const = 0;
    virtual void SetAnswer(uint8_t Index, uint8_t Value) = 0;
};
// Answers kept in a byte buffer of the options (grown to 48 bytes when written).
class TOptionalAnswerBuffer : public TOptionalAnswers {
public:
    explicit TOptionalAnswerBuffer(TMemory& Buffer) : Buffer(Buffer) {}
    uint8_t GetAnswer(uint8_t Index) const override;
    void SetAnswer(uint8_t Index, uint8_t Value) override;

private:
    TMemory& Buffer;
};
// The installed store (FoundationHooks().OptionalAnswers), null when none.
TOptionalAnswers* OptionalAnswers();

// The parameters of the next box. DefaultButton, LastButton and Caption are one-shot: a
// caller sets them just before a box, and building that box resets them.
struct TMessageDlgInfo {
    std::string Text;
    TMessageKind DlgType = mtWarning;
    TMessageButtons Buttons = 0;
    uint8_t DefaultButton = NoButton;
    uint8_t LastButton = NoButton;
    std::string Caption;
    uint8_t OptionalMsgIndex = NoButton;
};
extern TMessageDlgInfo MessageDlgInfo;

// While set, boxes are neither shown nor queued and ShowMsgDlg answers Cancel.
extern bool MsgDlgsSuppressed;

// Sizes the window layer measures for the geometry of a box.
struct TMsgDlgMetrics {
    int32_t CharsWidth = 0;  // width of the 224 characters 32..255 in the form's font
    int32_t CharsHeight = 0; // their height
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    TPoint ScreenOrigin;
    TRect WorkArea;
    int32_t CheckBoxHeight = 17;
    int32_t CheckBoxWidth = 0; // the check box measured with its caption; 0 keeps the fixed width
    int32_t FrameWidth = 0;    // form width minus client width
    int32_t FrameHeight = 0;   // form height minus client height
    // The text's extent when wrapped at words within MaxWidth, tabs expanded.
    std::function<TSize(const std::string& Text, int32_t MaxWidth)> MeasureText;
    // Height of the explanation laid out at Width in the details viewer (lines x line
    // height + twice the margin).
    std::function<int32_t(const std::string& Markup, int32_t Width)> DetailsHeight;
};

struct TMsgDlgLayout {
    int32_t ClientWidth = 0, ClientHeight = 0;
    int32_t Left = 0, Top = 0;
    TRect IconRect; // empty for a kind without an icon
    TRect TextRect;
    TRect CheckBoxRect;
    std::vector<TRect> ButtonRects; // in placement order
    TRect DetailsRect, BevelRect;
    bool DetailsVisible = false;
};

// The logic of one box: caption, buttons in placement order, default and cancel buttons,
// the "do not ask again" check box with its explanation, the answers and the geometry.
class TMessageDlgForm {
public:
    // Built from MessageDlgInfo; resets its one-shot fields.
    TMessageDlgForm();

    std::string Caption;
    std::string Text; // as displayed: "&" stands for itself
    TMessageKind Kind = mtWarning;
    TMessageButtons Buttons = 0;
    uint8_t OptionalMsgIndex = NoButton;
    std::vector<TMessageButton> ButtonOrder;
    uint8_t DefaultButton = NoButton; // NoButton when the set has no default
    uint8_t CancelButton = NoButton;  // the button Esc triggers
    bool HasCheckBox = false;
    std::string CheckBoxCaption;
    int32_t CheckBoxWidth = 0;
    bool HasDetails = false;          // the explanation of the check box exists
    std::vector<std::string> Answers; // captions of the non-Cancel buttons, "&" removed
    std::string DetailsText;          // the explanation in the viewer's markup
    bool DontAskChecked = false;
    TMsgDlgLayout Layout;

    // Computes the geometry; the window layer calls it before showing the box.
    void ComputeLayout(const TMsgDlgMetrics& Metrics);
    // The check box was clicked: shows or hides the explanation and keeps the box on screen.
    void DontAskClick(bool Checked);
    // A button was clicked (FromEnterOrEsc: by the form's Enter or Esc handling). Records
    // the remembered answer when the check box asks for it; returns the modal result that
    // closes the box, mrNone for Help (the box stays open).
    TModalResult AnswerClick(TMessageButton Button, bool FromEnterOrEsc = false);

private:
    TMsgDlgMetrics Metrics;
};

// Shows boxes: TFoundationHooks::MsgDlgPresenter, the message-box window; tests install one
// that answers.
class TMsgDlgPresenter {
public:
    virtual ~TMsgDlgPresenter() = default;
    // Runs the box modally: clicks go to Form.AnswerClick and Form.DontAskClick; returns
    // the modal result, mrCancel when closed with the close box. May throw.
    virtual TModalResult ShowModal(TMessageDlgForm& Form) = 0;
    // The plain system box with one OK button (used while the program ends or when the
    // box cannot be built).
    virtual void ShowPlainMessageBox(const std::string& Text, const std::string& Caption) = 0;
};
// The installed presenter (FoundationHooks().MsgDlgPresenter), null when none.
TMsgDlgPresenter* MsgDlgPresenter();

// What the program around the boxes does before and after one: TFoundationHooks::MsgDlgHost,
// installed by the shell.
class TMsgDlgHost {
public:
    virtual ~TMsgDlgHost() = default;
    virtual bool ApplicationTerminating() { return false; }
    virtual std::string ApplicationTitle() { return "Mervolin"; }
    virtual void BringLastActivePopupToFront() {}
    virtual bool ApplicationWindowVisible() { return true; }
    virtual void HideApplicationWindow() {}
    // Holds the background spellcheck off for the time of a box (spellcheck as you type
    // off, the manager paused when it was on) and restores it afterwards.
    virtual void HoldSpellcheck() {}
    virtual void ReleaseSpellcheck() {}
    // Clears the status-bar hint field and asks for a refresh of menus and toolbars.
    virtual void AfterMsgDlg() {}
};

// Plays the sound the current scheme assigns to a program event through
// TFoundationHooks::PlayEvent (the sound manager); nothing sounds before.
void PlayEvent(int32_t EventId);

TModalResult ShowMsgDlg(const std::string& Text, TMessageKind DlgType, TMessageButtons Buttons);
TModalResult ShowOptionalMsgDlg(const std::string& Text, TMessageKind DlgType, uint8_t MsgIndex);
void ShowInfoMsg(const std::string& Text);
void ShowWarningMsg(const std::string& Text);
void ShowErrorMsg(const std::string& Text);
// Builds and runs the box from MessageDlgInfo (ShowMsgDlg's step).
TModalResult RunMessageDlg();

// A box waiting for the idle handler.
struct TPendingMsgDlg {
    std::string Text;
    TMessageKind DlgType = mtInformation;
    TMessageButtons Buttons = mbOKOnly;
    uint8_t MsgIndex = NoButton;
};
// Queues a box (also from another thread); nothing while boxes are suppressed.
void PostMsgDlg(const std::string& Text, TMessageKind DlgType, TMessageButtons Buttons,
                uint8_t MsgIndex = NoButton);
// Number of queued boxes.
size_t PendingMsgDlgCount();
// The idle handler's step: shows the first queued box unless a queued box is being shown
// already, then removes it. True when a box was served.
bool ServePendingMsgDlg();
void ClearPendingMsgDlgs();

} // namespace mv
