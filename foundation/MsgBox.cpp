/*
 * Shows messages and questions through a presenter supplied by hooks, and answers optional
 * questions from remembered choices without a box. ShowMsgDlg fills the shared MessageDlgInfo, and
 * RunMessageDlg then either finds a remembered answer or builds a TMessageDlgForm from it and
 * hands that to the presenter. Default button, last button and caption are one-shot settings: they
 * are put in MessageDlgInfo before the call and cleared once the box is built or skipped for a
 * remembered answer. Boxes can also be queued from other threads; the queue has its own lock,
 * while MessageDlgInfo has none.
 */
#include "foundation/MsgBox.h"

#include "foundation/ConstTables.h"
#include "foundation/Hooks.h"
#include "foundation/SystemRoutines.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace mv {

// The captions come from the built-in text tables (whose literals end in a zero).
const char* const MsgDlgButtonCaptions[MessageButtonCount] = {
    MsgButtonCaptions[0].data(), MsgButtonCaptions[1].data(), MsgButtonCaptions[2].data(),
    MsgButtonCaptions[3].data(), MsgButtonCaptions[4].data(), MsgButtonCaptions[5].data(),
    MsgButtonCaptions[6].data(), MsgButtonCaptions[7].data(), MsgButtonCaptions[8].data(),
    MsgButtonCaptions[9].data(), MsgButtonCaptions[10].data()};
// Indexed by button in the same order as MsgDlgButtonCaptions, so a new or moved button has to
// change both tables.
const TModalResult MsgDlgButtonResults[MessageButtonCount] = {
    mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
const char* const MsgDlgKindCaptions[4] = {MsgKindCaptions[0].data(), MsgKindCaptions[1].data(),
                                           MsgKindCaptions[2].data(), MsgKindCaptions[3].data()};

namespace {
constexpr TMessageButtons YN = mbYesNo;
constexpr TMessageButtons YNC = mbYesNoCancel;
constexpr TMessageButtons OK = mbOKOnly;
} // namespace

// Indexed by question number. It decides which buttons ShowOptionalMsgDlg offers and which answers
// IsRememberableAnswer accepts, so a changed row also makes a stored answer that no longer fits be
// asked again.
const TMessageButtons OptionalMsgButtons[OptionalMsgCount] = {
    YN,
    YN,
    YN,
    YNC,
    YN,
    YNC,
    YNC,
    YNC,                                                    // 0-7
    TMessageButtons(ButtonSet(mbNo) | ButtonSet(mbIgnore)), // 8
    YN,
    YN,
    YNC,
    YNC,
    YN,
    YN,
    YN,
    YN,
    YNC,
    YN,
    YN,
    YN,
    YN,
    YN, // 9-22
    YNC,
    YNC,
    YNC,
    OK,
    OK,
    YN,
    YN,
    YN,
    YN,
    YNC,
    YNC,
    YN,
    OK,
    YN, // 23-36
    YN,
    YN,
    YN,
    YN,
    YN,
    YN,
    YN,
    YN,
    YN,                                               // 37-45
    TMessageButtons(mbYesNo | ButtonSet(mbYesToAll)), // 46
    YN};                                              // 47

TMessageDlgInfo MessageDlgInfo;
// While this is set, ShowMsgDlg returns mrCancel at once and PostMsgDlg drops its box.
bool MsgDlgsSuppressed = false;

namespace {

// Without a hooked host a default one stands in, so callers need no null check.
TMsgDlgHost& Host() {
    static TMsgDlgHost none;
    TMsgDlgHost* host = FoundationHooks().MsgDlgHost;
    return host ? *host : none;
}

// The queued boxes, served one per idle pass by the main window. Kept here rather than in
// the main window so that a box can be queued from any thread and before the window exists.
struct TPendingMsgDlgQueue {
    // Guards both Items and Showing; it is not held while a box is on the screen.
    std::mutex Lock;
    std::deque<TPendingMsgDlg> Items;
    // True from the moment a box is taken for display until it closes, so that an idle pass
    // running inside that box does not open a second one.
    bool Showing = false;
};
// The queue is built at the first call, which the language makes safe between threads, so posting
// does not depend on the order of static initialization.
TPendingMsgDlgQueue& PendingMsgDlgs() {
    static TPendingMsgDlgQueue q;
    return q;
}

// The answers joined for the explanation by the built-in pattern for two to six names (a
// lone answer, which no question has, stands by itself).
std::string JoinAnswers(const std::vector<std::string>& Answers) {
    if (Answers.size() < 2) return Answers.empty() ? std::string() : "^b" + Answers[0] + "^d";
    // Pattern 0 joins two names, so n names use pattern n - 2: three answers take pattern 1. The
    // cap keeps the index inside the table.
    const size_t n = std::min(Answers.size(), ButtonListPatterns.size() + 1);
    return FillPattern(std::string(ButtonListPatterns[n - 2]), Answers);
}

// Holds two "%s" places, both filled with the joined answers by the form's constructor; a change
// in their number must be matched there.
const char* const kDontAskExplanation =
    "By checking the \"Do not ask again\" box in this dialog, you have instructed Mervolin not "
    "to ask this question again in the future. Even so, Mervolin still needs to know what "
    "course of action to take. Please click on the relevant button above (%s) and Mervolin "
    "will record your choice of action. Subsequently, the current dialog will not be shown any "
    "more, and in the future Mervolin will automatically behave according to these recorded "
    "instructions. Please be careful. Your choice of answer will become the default answer. "
    "This question will not be asked any more.^p^p^b^RCaution!^d ^BIf you have changed your "
    "mind and want Mervolin to ask this question whenever necessary^A, it is absolutely "
    "imperative that you clear the \"Do not ask again\" check box before pressing %s in this "
    "dialog.^p^pIn the future you might want to reactivate this prompt. This is done through "
    "the Mervolin \"Tools | Options > General > Optional Messages\" dialog. Note that the "
    "\"Optional Messages\" dialog can also be used to change the default behaviour associated "
    "with any of the Mervolin optional dialogs.";

std::string RemoveAmpersands(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '&') out += c;
    return out;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    size_t p = 0;
    // The search goes on behind the inserted text; otherwise replacing "&" by "&&" would find its
    // own output forever. For the same reason the searched text must not be empty.
    while ((p = s.find(from, p)) != std::string::npos) {
        s.replace(p, from.size(), to);
        p += to.size();
    }
    return s;
}

// The remembered button of question Index for a box with Buttons, or -1 when the question
// is to be asked. An answer that does not fit the question (a damaged setting) or one that
// may not be remembered makes it ask.
int RememberedButton(uint8_t Index, TMessageButtons Buttons) {
    TOptionalAnswers* answers = OptionalAnswers();
    if (Index >= OptionalMsgCount || !answers) return -1;
    // A stored byte has 0x80 set when there is an answer and the button number in the low seven
    // bits: 0x81 is button 1, whose result is mrNo. The flag is needed because button 0 is a real
    // answer while a plain 0 means none.
    uint8_t a = answers->GetAnswer(Index);
    if (!(a & 0x80)) return -1;
    int b = a & 0x7F;
    if (b >= MessageButtonCount || !HasButton(Buttons, TMessageButton(b)) ||
        !IsRememberableAnswer(Index, TMessageButton(b)))
        return -1;
    return b;
}

// OptionalMsgIndex is left alone here; ShowOptionalMsgDlg sets and clears it around its call.
void ResetOneShots() {
    MessageDlgInfo.DefaultButton = NoButton;
    MessageDlgInfo.LastButton = NoButton;
    MessageDlgInfo.Caption.clear();
}

// A message for the error output: its line breaks ("\r", "\r\n") become plain "\n", so that a
// terminal shows each line instead of writing the next over it.
std::string PlainLines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// The last resort of a message: a plain box, or the error output when even that fails (the
// failure said there, then the message itself).
void ShowPlainBox(const std::string& text) {
    if (TMsgDlgPresenter* presenter = MsgDlgPresenter()) {
        // The presenter's exceptions end here. ShowMsgDlg calls this from its own catch block, and
        // one escaping there would skip ReleaseSpellcheck and AfterMsgDlg.
        try {
            presenter->ShowPlainMessageBox(text, Host().ApplicationTitle());
            return;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The message box could not be shown: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "The message box could not be shown\n");
        }
    }
    std::fprintf(stderr, "%s\n", PlainLines(text).c_str());
}

} // namespace

// Checked both when an answer is stored and when it is read back, so a forbidden answer found in
// the settings has no effect either.
bool IsRememberableAnswer(uint8_t Index, TMessageButton Button) {
    if (Index >= OptionalMsgCount || Button >= MessageButtonCount) return false;
    if (!HasButton(OptionalMsgButtons[Index], Button)) return false;
    if (Button == mbCancel || Button == mbHelp) return false;
    // Opening a linked file is decided each time: a remembered Yes would open any file a
    // document points at without the user seeing it.
    if (Index == omOpenLinkedFile && Button == mbYes) return false;
    return true;
}

uint8_t TOptionalAnswerBuffer::GetAnswer(uint8_t Index) const {
    // A buffer shorter than the question list reads as 0 past its end, which means no answer is
    // remembered.
    return Index < Buffer.Size ? Buffer.Data[Index] : 0;
}

void TOptionalAnswerBuffer::SetAnswer(uint8_t Index, uint8_t Value) {
    if (Index >= OptionalMsgCount) return;
    if (Buffer.Size < OptionalMsgCount) {
        int32_t old = Buffer.Size;
        Buffer.SetSize(OptionalMsgCount);
        // SetSize leaves the added bytes undefined. They must be zeroed, since a stray byte with
        // 0x80 set could pass for a remembered answer.
        std::fill(Buffer.Data + old, Buffer.Data + OptionalMsgCount, uint8_t(0));
    }
    Buffer.Data[Index] = Value;
}

// May be null; questions are then asked each time and AnswerClick records nothing.
TOptionalAnswers* OptionalAnswers() {
    return FoundationHooks().OptionalAnswers;
}
TMsgDlgPresenter* MsgDlgPresenter() {
    return FoundationHooks().MsgDlgPresenter;
}
void PlayEvent(int32_t EventId) {
    if (const auto& play = FoundationHooks().PlayEvent) play(EventId);
}

// Takes its whole content from MessageDlgInfo, which must be filled first. The info reference
// points at the global itself, so all one-shot values have to be read before ResetOneShots below.
TMessageDlgForm::TMessageDlgForm() {
    const TMessageDlgInfo& info = MessageDlgInfo;
    Kind = info.DlgType;
    Buttons = info.Buttons;
    OptionalMsgIndex = info.OptionalMsgIndex;
    // Undoes the doubling done by ShowMsgDlg: "R&D" arrives as "R&&D" and is "R&D" again here.
    Text = ReplaceAll(info.Text, "&&", "&");
    if (!info.Caption.empty())
        Caption = info.Caption;
    else if (Kind < mtCustom)
        Caption = MsgDlgKindCaptions[Kind];

    const bool okOnly = Buttons == mbOKOnly;
    if (OptionalMsgIndex != NoButton) {
        HasCheckBox = true;
        CheckBoxCaption = std::string(DontAskAgainCaptions[okOnly ? 1 : 0]);
        CheckBoxWidth = okOnly ? 180 : 110;
        HasDetails = !okOnly;
    }

    DefaultButton = info.DefaultButton;
    // With no default requested, the first of OK, Yes and Retry that the box has is taken, then
    // Cancel: Yes/No/Cancel gives Yes.
    if (DefaultButton == NoButton) {
        if (HasButton(Buttons, mbOK))
            DefaultButton = mbOK;
        else if (HasButton(Buttons, mbYes))
            DefaultButton = mbYes;
        else if (HasButton(Buttons, mbRetry))
            DefaultButton = mbRetry;
        else
            DefaultButton = mbCancel;
    }
    // Catches a requested button the box lacks as well as the Cancel fallback. Question 8 has only
    // No and Ignore, so it ends with no default button.
    if (DefaultButton >= MessageButtonCount || !HasButton(Buttons, TMessageButton(DefaultButton)))
        DefaultButton = NoButton;
    // The button that stands for dismissing the box. AnswerClick compares against it so that a
    // keyboard dismissal is not remembered.
    if (HasButton(Buttons, mbCancel))
        CancelButton = mbCancel;
    else if (HasButton(Buttons, mbNo))
        CancelButton = mbNo;
    else if (HasButton(Buttons, mbOK))
        CancelButton = mbOK;

    // Buttons follow their numeric order except the requested last one: Yes/No/Cancel with No as
    // last becomes Yes, Cancel, No.
    const uint8_t last = info.LastButton;
    for (int b = 0; b < MessageButtonCount; ++b)
        if (HasButton(Buttons, TMessageButton(b)) && b != last)
            ButtonOrder.push_back(TMessageButton(b));
    if (last < MessageButtonCount && HasButton(Buttons, TMessageButton(last)))
        ButtonOrder.push_back(TMessageButton(last));
    // Cancel is left out because it is never remembered, and this list tells the user which
    // answers will be.
    for (TMessageButton b : ButtonOrder)
        if (MsgDlgButtonResults[b] != mrCancel)
            Answers.push_back(RemoveAmpersands(MsgDlgButtonCaptions[b]));

    ResetOneShots();

    if (HasDetails) {
        const std::string joined = JoinAnswers(Answers);
        DetailsText = FillPattern(kDontAskExplanation, {joined, joined});
    }
}

// Works out all rectangles in pixels from the measured font and screen. It must run before
// DontAskClick, which relies on the stored Metrics and DetailsRect.
void TMessageDlgForm::ComputeLayout(const TMsgDlgMetrics& M) {
    Metrics = M;
    TMsgDlgLayout& L = Layout;
    // Starting from an empty layout lets this run again without adding a second set of button
    // rectangles.
    L = TMsgDlgLayout{};
    const int32_t cx = M.CharsWidth / 224, cy = M.CharsHeight;
    const int32_t hMargin = MulDiv(10, cx, 4), vMargin = MulDiv(8, cy, 8);
    const int32_t hSpacing = MulDiv(10, cx, 4), vSpacing = MulDiv(6, cy, 8);
    // Sizes scale with the font: cx 8 and cy 16 give buttons of 110 by 28 with gaps of 8, so three
    // buttons need 2 * 118 + 110 = 346.
    const int32_t btnW = MulDiv(55, cx, 4), btnH = MulDiv(14, cy, 8), btnGap = MulDiv(4, cx, 4);
    const int32_t n = int32_t(ButtonOrder.size());
    const int32_t groupW = n > 0 ? (btnW + btnGap) * (n - 1) + btnW : 0;

    // Text wraps at 450 pixels or half the screen, whichever is less: 400 on a screen 800 wide.
    const int32_t maxTextW = std::min(450, M.ScreenWidth / 2);
    TSize extent = M.MeasureText ? M.MeasureText(Text, maxTextW) : TSize{};
    TRect text{0, 0, extent.cx, extent.cy};
    int32_t iconTextW = text.Right, iconTextH = text.Bottom;
    // Kinds below mtCustom have a 32-pixel icon; the text moves right to make room, and the row is
    // at least as high as the icon.
    if (Kind < mtCustom) {
        iconTextW += hSpacing + 32;
        text.Left += hSpacing + 32;
        text.Right += hSpacing + 32;
        iconTextH = std::max(iconTextH, 32);
        L.IconRect = TRect{hMargin, vMargin, hMargin + 32, vMargin + 32};
    }
    L.TextRect =
        TRect{text.Left + hMargin, text.Top + vMargin, text.Right + hMargin, text.Bottom + vMargin};
    L.ClientHeight = iconTextH + btnH + vSpacing + 2 * vMargin;
    const int32_t buttonY = iconTextH + vMargin + vSpacing;
    if (HasCheckBox) {
        // The fixed widths cut the caption off in larger fonts: the measured width holds.
        if (M.CheckBoxWidth > 0) CheckBoxWidth = M.CheckBoxWidth;
        // Lines up the bottom edge of the check box with that of the buttons.
        int32_t y = buttonY + btnH - M.CheckBoxHeight;
        L.CheckBoxRect = TRect{hSpacing / 2, y, hSpacing / 2 + CheckBoxWidth, y + M.CheckBoxHeight};
    }
    const int32_t cbRoom = HasCheckBox ? CheckBoxWidth + 2 * hSpacing : 0;
    L.ClientWidth = std::max(iconTextW, groupW + cbRoom) + 2 * hMargin;
    const int32_t formW = L.ClientWidth + M.FrameWidth, formH = L.ClientHeight + M.FrameHeight;
    L.Left = M.ScreenOrigin.X + M.ScreenWidth / 2 - formW / 2;
    L.Top = M.ScreenOrigin.Y + M.ScreenHeight / 2 - formH / 2;

    // Without a check box the buttons are centred. With one they start after its room plus a
    // quarter of the spare width: client width 600, cbRoom 150 and buttons 346 leave 104, so x is
    // 176.
    int32_t x =
        HasCheckBox ? cbRoom + (L.ClientWidth - cbRoom - groupW) / 4 : (L.ClientWidth - groupW) / 2;
    for (int32_t i = 0; i < n; ++i) {
        L.ButtonRects.push_back(TRect{x, buttonY, x + btnW, buttonY + btnH});
        x += btnW + btnGap;
    }
    if (HasDetails) {
        const int32_t w = L.ClientWidth - hSpacing - 4;
        const int32_t h = M.DetailsHeight ? M.DetailsHeight(DetailsText, w) : 0;
        // The details start at the bottom of the collapsed client area and are not counted in
        // ClientHeight, so they stay out of view until DontAskClick enlarges the box.
        const int32_t dx = hSpacing / 2 + 2, dy = L.ClientHeight;
        L.DetailsRect = TRect{dx, dy, dx + w, dy + h};
        L.BevelRect = TRect{dx - 2, dy - 2, dx + w + 2, dy + h + 2};
    }
}

void TMessageDlgForm::DontAskClick(bool Checked) {
    DontAskChecked = Checked;
    if (Buttons == mbOKOnly || !HasDetails) return;
    TMsgDlgLayout& L = Layout;
    L.DetailsVisible = Checked;
    // DetailsRect.Top equals the height ComputeLayout gave the collapsed box, so clearing the
    // check restores exactly that height.
    L.ClientHeight = Checked ? L.DetailsRect.Bottom + 8 : L.DetailsRect.Top;
    const int32_t formH = L.ClientHeight + Metrics.FrameHeight;
    // Moves the box up when its grown height would pass the bottom of the work area: Top 500 with
    // height 400 and a bottom of 800 becomes 400. Collapsing does not move it back down.
    L.Top = std::min(L.Top, Metrics.WorkArea.Bottom + Metrics.ScreenOrigin.Y - formH);
}

TModalResult TMessageDlgForm::AnswerClick(TMessageButton Button, bool FromEnterOrEsc) {
    if (Button >= MessageButtonCount) return mrNone;
    TOptionalAnswers* answers = OptionalAnswers();
    // The answer is recorded only with the box checked and a button that may be remembered.
    // Leaving a Yes/No question by Esc returns No but does not store it, as No is the cancel
    // button there.
    if (HasCheckBox && DontAskChecked && Button != mbCancel &&
        !(FromEnterOrEsc && Button == CancelButton) && answers &&
        IsRememberableAnswer(OptionalMsgIndex, Button))
        answers->SetAnswer(OptionalMsgIndex, uint8_t(Button | 0x80));
    return MsgDlgButtonResults[Button];
}

// Expects Text, DlgType and Buttons already set in MessageDlgInfo. Failures are thrown to the
// caller; ShowMsgDlg turns them into a plain box.
TModalResult RunMessageDlg() {
    const uint8_t index = MessageDlgInfo.OptionalMsgIndex;
    if (index != NoButton) {
        int b = RememberedButton(index, MessageDlgInfo.Buttons);
        if (b >= 0) {
            // No box is built, but the one-shot settings were meant for this question.
            ResetOneShots();
            return MsgDlgButtonResults[b];
        }
    }
    TMessageDlgForm form;
    TMsgDlgPresenter* presenter = MsgDlgPresenter();
    if (!presenter) throw std::runtime_error("no message box presenter");
    TModalResult r = presenter->ShowModal(form);
    // A box closed without a choice may report mrCancel although it has no Cancel button. The
    // caller then gets an answer it offered: mrNo for Yes/No, mrOk for OK alone.
    if (r == mrCancel && !HasButton(form.Buttons, mbCancel))
        r = HasButton(form.Buttons, mbNo) ? mrNo : mrOk;
    return r;
}

// Callers must be ready for mrCancel even from a Yes/No question: it is the result when boxes are
// suppressed, when the application is terminating and a box would be needed, and when showing the
// box fails.
TModalResult ShowMsgDlg(const std::string& Text, TMessageKind DlgType, TMessageButtons Buttons) {
    if (MsgDlgsSuppressed) return mrCancel;
    TMsgDlgHost& host = Host();
    host.HoldSpellcheck();
    const uint8_t index = MessageDlgInfo.OptionalMsgIndex;
    // A question with a remembered answer shows nothing, so it neither raises a window nor plays a
    // sound. The Buttons argument is used because MessageDlgInfo still holds those of an earlier
    // box.
    const bool willAppear = index == NoButton || RememberedButton(index, Buttons) < 0;
    const bool terminating = host.ApplicationTerminating();
    if (willAppear && !terminating) host.BringLastActivePopupToFront();
    // Noted before the box is shown, so that a main window hidden until then can be hidden again
    // afterwards.
    const bool appVisible = host.ApplicationWindowVisible();
    // The event is found by adding the kind to seWarningMessage, so the event numbers must keep
    // the order of the message kinds.
    if (willAppear && DlgType < mtCustom) PlayEvent(int32_t(seWarningMessage) + int32_t(DlgType));

    TModalResult result = mrCancel;
    if (terminating && willAppear) {
        ShowPlainBox(Text);
        ResetOneShots();
    } else {
        MessageDlgInfo.Text = Text == "-" ? std::string("- ") : ReplaceAll(Text, "&", "&&");
        MessageDlgInfo.DlgType = DlgType;
        MessageDlgInfo.Buttons = Buttons;
        try {
            result = RunMessageDlg();
        } catch (...) {
            ShowPlainBox(Text);
            ResetOneShots();
            result = mrCancel;
        }
    }
    if (!appVisible) host.HideApplicationWindow();
    host.ReleaseSpellcheck();
    host.AfterMsgDlg();
    return result;
}

TModalResult ShowOptionalMsgDlg(const std::string& Text, TMessageKind DlgType, uint8_t MsgIndex) {
    // The top bit of MsgIndex is dropped, so 0x85 is question 5. A number past the table becomes
    // an ordinary OK box.
    const uint8_t index = MsgIndex & 0x7F;
    if (index >= OptionalMsgCount) return ShowMsgDlg(Text, DlgType, mbOKOnly);
    MessageDlgInfo.OptionalMsgIndex = index;
    TModalResult r = mrCancel;
    try {
        r = ShowMsgDlg(Text, DlgType, OptionalMsgButtons[index]);
    } catch (...) {
        // The index must be cleared on this path too; a later plain message would otherwise be
        // taken for this question and might be answered from memory.
        MessageDlgInfo.OptionalMsgIndex = NoButton;
        throw;
    }
    MessageDlgInfo.OptionalMsgIndex = NoButton;
    return r;
}

void ShowInfoMsg(const std::string& Text) {
    ShowMsgDlg(Text, mtInformation, mbOKOnly);
}
void ShowWarningMsg(const std::string& Text) {
    ShowMsgDlg(Text, mtWarning, mbOKOnly);
}
void ShowErrorMsg(const std::string& Text) {
    ShowMsgDlg(Text, mtError, mbOKOnly);
}

// Returns at once and its caller never learns the answer. Suppression is tested here and again by
// ShowMsgDlg when the box is served.
void PostMsgDlg(const std::string& Text, TMessageKind DlgType, TMessageButtons Buttons,
                uint8_t MsgIndex) {
    if (MsgDlgsSuppressed) return;
    TPendingMsgDlgQueue& q = PendingMsgDlgs();
    std::lock_guard<std::mutex> lock(q.Lock);
    q.Items.push_back(TPendingMsgDlg{Text, DlgType, Buttons, MsgIndex});
}

// Includes the box now being shown, which leaves the queue only when it closes.
size_t PendingMsgDlgCount() {
    TPendingMsgDlgQueue& q = PendingMsgDlgs();
    std::lock_guard<std::mutex> lock(q.Lock);
    return q.Items.size();
}

// Returns true when a box was handled, false when the queue is empty or another box from it is
// still open.
bool ServePendingMsgDlg() {
    TPendingMsgDlgQueue& q = PendingMsgDlgs();
    TPendingMsgDlg box;
    {
        std::lock_guard<std::mutex> lock(q.Lock);
        if (q.Items.empty() || q.Showing) return false;
        q.Showing = true;
        // The box is copied and the lock released before it is shown, so that posting, even from
        // code run by the box itself, does not block on it.
        box = q.Items.front();
    }
    // A destructor does the cleanup so that it also happens when showing throws; with Showing left
    // set, no queued box would be served again.
    struct TDone {
        TPendingMsgDlgQueue& q;
        ~TDone() {
            std::lock_guard<std::mutex> lock(q.Lock);
            if (!q.Items.empty()) q.Items.pop_front();
            q.Showing = false;
        }
    } done{q};
    if (box.MsgIndex == NoButton)
        ShowMsgDlg(box.Text, box.DlgType, box.Buttons);
    else
        ShowOptionalMsgDlg(box.Text, box.DlgType, box.MsgIndex);
    return true;
}

void ClearPendingMsgDlgs() {
    TPendingMsgDlgQueue& q = PendingMsgDlgs();
    std::lock_guard<std::mutex> lock(q.Lock);
    q.Items.clear();
}

// Replaces each "%s" by the next value, scanning only the pattern, so a "%s" inside a value stays
// as text. Surplus values are ignored and missing ones leave nothing: "%s or %s" with only "Yes"
// gives "Yes or ".
std::string FillPattern(const std::string& pattern, const std::vector<std::string>& values) {
    std::string out;
    size_t v = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (v < values.size()) out += values[v++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace mv
