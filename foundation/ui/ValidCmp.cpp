/*
 * Keeps an integer and its displayed text in step in both directions. Typing goes through Change
 * and ReadValue into FValue; SetValue and the format setters go through UpdateText back to the
 * text, both using the settings gathered by Format. NotifyChanges tells typing from text set by
 * the code, and must be off whenever an empty edit is redrawn. While the component is loading no
 * text is written; Loaded catches up. The spin button variant changes the value by steps and
 * manages a separate button control placed beside the edit.
 */
#include "foundation/ui/ValidCmp.h"

#include <limits>

#include "foundation/MsgBox.h"
#include "platform/ui/Forms.h"

namespace mv {

using namespace mv::platform;

namespace {

bool OwnerLoading(const TComponent* AOwner) {
    return AOwner && (AOwner->ComponentState() & csLoading);
}

// Puts the two texts in place of the first two "%s" of Pattern.
AnsiString FillTwo(const AnsiString& Pattern, const AnsiString& A, const AnsiString& B) {
    AnsiString r = Pattern;
    size_t at = r.find("%s");
    if (at != AnsiString::npos) {
        r.replace(at, 2, A);
        // The search resumes behind the inserted A, so a "%s" within A is not taken for the second
        // placeholder.
        at = r.find("%s", at + A.size());
        if (at != AnsiString::npos) r.replace(at, 2, B);
    }
    return r;
}

} // namespace

// ---- TValidationEdit ----

TValidationEdit::TValidationEdit(TComponent* AOwner) : TEdit(AOwner) {
    SetWidth(70);
    if (OwnerLoading(AOwner)) {
        // Puts the edit itself into the loading state, so UpdateText holds back until Loaded.
        BeginLoading();
    } else {
        // Not part of a layout being built: the edit is complete now.
        NotifyChanges = !FEmpty;
        UpdateText();
        NotifyChanges = true;
    }
}

TNumEditFormat TValidationEdit::Format() const {
    TNumEditFormat f;
    f.NumberKind = FNumberKind;
    f.Digits = FDigits;
    f.TailString = FTailString;
    f.ParseValue = OnParseValue;
    return f;
}

void TValidationEdit::Loaded() {
    TEdit::Loaded();
    // An empty edit must not notify here: Change would call ReadValue, which sets FEmpty to false
    // and loses the empty state.
    NotifyChanges = !FEmpty;
    UpdateText();
    NotifyChanges = true;
}

AnsiString TValidationEdit::GetValueText() const {
    return NumEditValueText(Text(), Format());
}

AnsiString TValidationEdit::FormatValue(int32_t V) const {
    return FormatNumEditValue(V, Format());
}

// Both limits are inclusive and compare the raw integer, not the decimal number shown.
bool TValidationEdit::IsValid() const {
    int32_t v = 0;
    if (!ParseNumEditValue(Text(), Format(), v)) return false;
    return !RangeCheck || (FMin <= v && v <= FMax);
}

void TValidationEdit::ReportInvalid() {
    // Climbs to the nearest tab page and stops at the form. The page is activated before the focus
    // is set, since a control on a hidden page cannot take it.
    for (TWinControl* p = Parent(); p && !dynamic_cast<TForm*>(p); p = p->Parent()) {
        if (auto* sheet = dynamic_cast<TTabSheet*>(p)) {
            if (sheet->PageControl()) sheet->PageControl()->SetActivePage(sheet);
            break;
        }
    }
    if (CanFocus()) SetFocus();
    int32_t v = 0;
    // Parsing again separates the two failures: text that is no number, and a number outside the
    // range.
    if (!ParseNumEditValue(Text(), Format(), v))
        ShowWarningMsg("The specified number is invalid.");
    else
        ShowWarningMsg(
            FillTwo("The number must be between %s and %s.", FormatValue(FMin), FormatValue(FMax)));
}

void TValidationEdit::ReadValue() {
    int32_t v = 0;
    // Invalid or out-of-range text leaves the last good value in FValue, so Value can differ from
    // what is shown.
    if (IsValid() && ParseNumEditValue(Text(), Format(), v)) FValue = v;
    FEmpty = false;
}

void TValidationEdit::UpdateText() {
    if (ComponentState() & csLoading) return;
    SetText(FEmpty ? AnsiString() : FormatValue(FValue));
}

void TValidationEdit::Change() {
    TEdit::Change();
    if (!NotifyChanges) return;
    ReadValue();
    if (OnValueChanged) OnValueChanged(this);
}

void TValidationEdit::SetValue(int32_t V) {
    // A value out of range is ignored, not clamped: the old value and text remain and no event is
    // raised.
    if (RangeCheck && (V < FMin || V > FMax)) return;
    int32_t shown = 0;
    // The text is left as typed when it already reads as V. If FValue equals V but the text is
    // invalid, the code goes on and rewrites it.
    if (!FEmpty && ParseNumEditValue(Text(), Format(), shown) && shown == V && FValue == V) return;
    FValue = V;
    FEmpty = false;
    UpdateText();
    if (OnValueChanged) OnValueChanged(this);
}

// Leaves FValue alone, so SetEmpty(false) shows the earlier value again. Notification is off while
// the text is cleared, because ReadValue would end the empty state.
void TValidationEdit::SetEmpty(bool Value) {
    FEmpty = Value;
    NotifyChanges = !Value;
    UpdateText();
    NotifyChanges = true;
}

void TValidationEdit::SetNrOfDigitsAfterSeparator(int32_t Value) {
    FDigits = Value;
    UpdateText();
}

void TValidationEdit::SetTailString(const AnsiString& Value) {
    FTailString = Value;
    // Strips leading spaces alone: " pt" becomes "pt", and a tail of nothing but spaces becomes
    // empty.
    size_t first = Value.find_first_not_of(' ');
    FTrimmedTail = first == AnsiString::npos ? AnsiString() : Value.substr(first);
    UpdateText();
}

void TValidationEdit::SetNumberKind(int32_t Value) {
    FNumberKind = Value;
    UpdateText();
}

// ---- TUpDownEdit ----

TUpDownEdit::TUpDownEdit(TComponent* AOwner) : TValidationEdit(AOwner) {
    FUpDown = new TUpDown(AOwner ? AOwner : this);
    // The button's own range is kept wide; the edit's limits come in through StepBy, which passes
    // FMin and FMax.
    FUpDown->SetMin(std::numeric_limits<int32_t>::min() / 2);
    FUpDown->SetMax(std::numeric_limits<int32_t>::max() / 2);
    FUpDown->OnClick = [this](TObject* Sender, TUDBtnType Button) { UpDownClick(Sender, Button); };
    // Asks to be told when the button is freed, so that Notification can clear the pointer.
    FreeNotification(FUpDown);
}

TUpDownEdit::~TUpDownEdit() {
    // The spin button belongs to the edit's owner but makes no sense without the edit.
    if (TUpDown* u = FUpDown) {
        // The pointer and the notification go first, so deleting the button does not call back
        // into this half-destroyed edit. A button already being destroyed is not deleted again.
        FUpDown = nullptr;
        RemoveFreeNotification(u);
        if (!(u->ComponentState() & csDestroying)) delete u;
    }
}

void TUpDownEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TValidationEdit::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FUpDown) FUpDown = nullptr;
}

void TUpDownEdit::Loaded() {
    TValidationEdit::Loaded();
    AttachUpDown();
}

void TUpDownEdit::AttachUpDown() {
    if (!FUpDown) return;
    FUpDown->SetParent(Parent());
    FUpDown->SetBounds(Left() + Width() + 1, Top(), FUpDown->Width(), Height());
    FUpDown->SetEnabled(Enabled());
    FUpDown->SetVisible(Visible());
}

void TUpDownEdit::SetParent(TWinControl* AParent) {
    TValidationEdit::SetParent(AParent);
    // During loading the position and states may still change, so Loaded attaches the button
    // instead.
    if (!(ComponentState() & csLoading)) AttachUpDown();
}

void TUpDownEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TValidationEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FUpDown && FUpDown->Parent())
        FUpDown->SetBounds(Left() + Width() + 1, Top(), FUpDown->Width(), Height());
}

void TUpDownEdit::SetEnabled(bool Value) {
    TValidationEdit::SetEnabled(Value);
    if (FUpDown) FUpDown->SetEnabled(Value);
}

void TUpDownEdit::SetVisible(bool Value) {
    TValidationEdit::SetVisible(Value);
    if (FUpDown) FUpDown->SetVisible(Value);
}

void TUpDownEdit::StepBy(int32_t Delta) {
    int32_t v = StepNumEditValue(FValue, Delta, FMin, FMax);
    AnsiString before = Text();
    // Keeps Change from reading the text back while it is rewritten; SetValue still raises
    // OnValueChanged itself. The step starts from FValue, the last accepted value, rather than
    // from invalid typed text.
    NotifyChanges = false;
    SetValue(v);
    AnsiString after = Text();
    if (!before.empty() && before[0] == '+' && (after.empty() || after[0] != '+'))
        SetText("+" + after);
    NotifyChanges = true;
    if (OnStep) OnStep(this);
}

void TUpDownEdit::UpDownClick(TObject*, TUDBtnType Button) {
    StepBy(Button == btNext ? FIncrement : -FIncrement);
}

void TUpDownEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    int32_t unit = 1;
    // Builds ten to the power FDigits: two digits give 100, so Page Up adds one whole number. The
    // bound stops at 1000000000, the largest power of ten that fits in int32_t.
    for (int32_t i = 0; i < FDigits && unit < 1000000000; ++i)
        unit *= 10;
    switch (Key) {
    case VK_PRIOR:
        StepBy(unit);
        break;
    case VK_NEXT:
        StepBy(-unit);
        break;
    case VK_UP:
        StepBy(FIncrement);
        break;
    case VK_DOWN:
        StepBy(-FIncrement);
        break;
    default:
        TValidationEdit::KeyDown(Key, Shift);
        return;
    }
    // Reached for the four stepping keys; zero marks them as handled.
    Key = 0;
}

// Claims the same four keys that KeyDown handles; a key added there belongs here too.
bool TUpDownEdit::WantsKey(uint16_t Key) const {
    return Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT ||
           TValidationEdit::WantsKey(Key);
}

} // namespace mv
