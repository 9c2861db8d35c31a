/*
 * Lets the user edit which optional questions are asked and which answer stands in for the others.
 * Each question has one byte in Answers: the bit 0x80 means it is not asked, and the low seven
 * bits then hold the assumed button. Fill loads a working copy and must run before the dialog is
 * shown; the handlers change only that copy, and it goes back to the caller on OK. Ready is false
 * while code changes the controls, which keeps the handlers from taking those changes for the
 * user's.
 */
#include "foundation/ui/OptionalMsgFrm.h"

#include <algorithm>

#include "foundation/OptionalMsgs.h"

namespace mv {

using namespace mv::platform;

namespace {

constexpr int kScrollBarWidth = 17;

// Drops each ampersand, so "&Yes" becomes "Yes"; a doubled one disappears entirely. The pointer
// must not be null.
std::string WithoutAmpersands(const char* s) {
    std::string out;
    for (; *s; ++s)
        if (*s != '&') out += *s;
    return out;
}

} // namespace

TOptionalMsgForm::TOptionalMsgForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Optional Messages");
    SetClientSize(480, 420);
    // The hints show whole questions: let them stay long enough to be read.
    if (Application) {
        // The pause belongs to the whole application, so the old value is kept for the destructor
        // to put back.
        FSavedHintPause = Application->HintHidePause();
        Application->SetHintHidePause(FSavedHintPause * 10);
    }

    Lbl1 = new TLabel(this);
    Lbl1->SetParent(this);
    Lbl1->SetWordWrap(true);
    Lbl1->SetBounds(8, 8, 464, 28);
    Lbl1->SetCaption("The following &messages are optional. Uncheck boxes for the options that "
                     "you do not want to be asked about:");
    ChkLstBx = new TCheckListBox(this);
    ChkLstBx->SetParent(this);
    ChkLstBx->SetBounds(8, 40, 464, 270);
    ChkLstBx->SetShowHint(true);
    Lbl1->SetFocusControl(ChkLstBx);
    ChkLstBx->OnClickCheck = [this](TObject*) { ItemChecked(); };
    ChkLstBx->OnClick = [this](TObject*) { UpdateAnswerControls(); };
    ChkLstBx->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { ListMouseMove(X, Y); };

    Lbl2 = new TLabel(this);
    Lbl2->SetParent(this);
    Lbl2->SetWordWrap(true);
    Lbl2->SetBounds(8, 318, 464, 28);
    Lbl2->SetCaption("The highlighted message will not be shown. Mervolin will assume that your "
                     "default answer is:");
    AnswerCmbBx = new TComboBox(this);
    AnswerCmbBx->SetParent(this);
    AnswerCmbBx->SetStyle(csDropDownList);
    AnswerCmbBx->SetBounds(8, 350, 160, 21);
    AnswerCmbBx->OnChange = [this](TObject*) { AnswerChosen(); };
}

TOptionalMsgForm::~TOptionalMsgForm() {
    if (Application) Application->SetHintHidePause(FSavedHintPause);
}

void TOptionalMsgForm::Fill(const std::vector<uint8_t>& Stored) {
    Ready = false;
    Answers = SanitizedOptionalAnswers(Stored);
    ShortenedItems.clear();
    ChkLstBx->Clear();
    // Measured as the list draws its entries, in the room left beside the check box and the
    // scroll bar.
    const int maxWidth = ChkLstBx->Width() - ChkLstBx->ItemHeight() - kScrollBarWidth - 10;
    auto width = [this](std::string_view s) {
        return int32_t(ChkLstBx->EntryTextWidth(TStrings::ToWide(std::string(s))));
    };
    for (uint8_t q : OptionalMsgDisplayOrder) {
        bool shortened = false;
        const std::string text = ShortenToWidth(OptionalMsgListText(q), maxWidth, width, shortened);
        // The display order need not follow the question numbers, so each item carries its number
        // as its object. Answers is indexed by that number, not by the item.
        const int item = ChkLstBx->Items().AddObject(text, reinterpret_cast<void*>(intptr_t(q)));
        if (shortened) ShortenedItems.push_back(item);
        ChkLstBx->SetChecked(item, !(Answers[q] & 0x80));
    }
    ChkLstBx->SetItemIndex(0);
    Ready = true;
    UpdateAnswerControls();
}

uint8_t TOptionalMsgForm::QuestionOf(int Item) const {
    // The value for a bad index must not be a valid question number, since callers compare the
    // result with OptionalMsgCount before they use it.
    if (Item < 0 || Item >= ChkLstBx->Count()) return NoButton;
    return uint8_t(reinterpret_cast<intptr_t>(ChkLstBx->Items().Objects(Item)));
}

void TOptionalMsgForm::UpdateAnswerControls() {
    const uint8_t q = QuestionOf(ChkLstBx->ItemIndex());
    // The range check comes first because it guards the index. A byte of 0x83 means not asked,
    // with button 3 assumed.
    const bool notAsked = q < OptionalMsgCount && (Answers[q] & 0x80);
    // The former value is restored instead of true, so a click event during Fill does not switch
    // the handlers on early.
    const bool wasReady = Ready;
    Ready = false;
    AnswerCmbBx->Items().Clear();
    if (notAsked) {
        for (TMessageButton b : OptionalMsgAnswerChoices(q)) {
            const int i = AnswerCmbBx->Items().AddObject(WithoutAmpersands(MsgDlgButtonCaptions[b]),
                                                         reinterpret_cast<void*>(intptr_t(b)));
            if (b == (Answers[q] & 0x7F)) AnswerCmbBx->SetItemIndex(i);
        }
    }
    Lbl2->SetVisible(notAsked);
    AnswerCmbBx->SetVisible(notAsked);
    Ready = wasReady;
}

void TOptionalMsgForm::ItemChecked() {
    if (!Ready) return;
    // The list tells that a box changed; every item whose box disagrees is taken over.
    for (int i = 0; i < ChkLstBx->Count(); ++i) {
        const uint8_t q = QuestionOf(i);
        const bool asked = !(Answers[q] & 0x80);
        if (ChkLstBx->Checked(i) == asked) continue;
        // Checking a box stores 0, so the answer assumed before is forgotten; unchecking derives a
        // new byte from the question and its old byte.
        Answers[q] = ChkLstBx->Checked(i) ? 0 : UncheckedOptionalAnswer(q, Answers[q]);
    }
    UpdateAnswerControls();
}

void TOptionalMsgForm::AnswerChosen() {
    if (!Ready) return;
    const uint8_t q = QuestionOf(ChkLstBx->ItemIndex());
    const int i = AnswerCmbBx->ItemIndex();
    if (q >= OptionalMsgCount || i < 0) return;
    const auto b = TMessageButton(reinterpret_cast<intptr_t>(AnswerCmbBx->Items().Objects(i)));
    Answers[q] = ChosenOptionalAnswer(q, Answers[q], b);
}

void TOptionalMsgForm::ListMouseMove(int X, int Y) {
    const int item = ChkLstBx->ItemAtPos(TPoint{X, Y}, true);
    std::string hint;
    if (item >= 0 &&
        std::find(ShortenedItems.begin(), ShortenedItems.end(), item) != ShortenedItems.end())
        hint = OptionalMsgHintText(QuestionOf(item));
    // Leaving here while the hint stays the same keeps mouse moves within one item from restarting
    // it.
    if (hint == ChkLstBx->Hint()) return;
    ChkLstBx->SetHint(hint);
    if (Application) {
        Application->CancelHint();
        if (!hint.empty()) Application->ActivateHint(ChkLstBx->ClientToScreen(TPoint{X, Y}));
    }
}

bool EditOptionalMessages(std::vector<uint8_t>& Answers) {
    auto* form = TForm::Create<TOptionalMsgForm>(nullptr);
    form->Fill(Answers);
    const bool ok = form->ShowModal() == platform::mrOk;
    // The copy is taken before the form is deleted; without OK the caller's vector stays
    // untouched.
    if (ok) Answers = form->Answers;
    delete form;
    return ok;
}

} // namespace mv
