// Numeric edits of the dialogs. TValidationEdit holds an integer value that stands for a
// decimal number with implied decimals, shows it with a unit text, checks it against a range
// and reports bad input; it can also show Roman numerals, letters or note symbols, and can
// be empty (for a property that differs across a selection). TUpDownEdit adds a spin button
// and steps with the arrow and page keys.
// Edits built in code inside BeginLoading / EndLoading of their form (the way the dialogs
// build their layout) start showing their value at EndLoading; edits made outside loading
// show it at once.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/NumEdit.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TValidationEdit : public platform::TEdit {
public:
    explicit TValidationEdit(platform::TComponent* AOwner);

    bool Empty() const { return FEmpty; }
    void SetEmpty(bool Value);
    int32_t Max() const { return FMax; }
    void SetMax(int32_t Value) { FMax = Value; }
    int32_t Min() const { return FMin; }
    void SetMin(int32_t Value) { FMin = Value; }
    int32_t NrOfDigitsAfterSeparator() const { return FDigits; }
    void SetNrOfDigitsAfterSeparator(int32_t Value);
    const AnsiString& TailString() const { return FTailString; }
    void SetTailString(const AnsiString& Value);
    const AnsiString& TrimmedTail() const { return FTrimmedTail; }
    int32_t Value() const { return FValue; }
    void SetValue(int32_t V);
    int32_t NumberKind() const { return FNumberKind; }
    void SetNumberKind(int32_t Value);

    // A text change counts as typing (reads the value and raises OnValueChanged).
    bool NotifyChanges = false;
    bool RangeCheck = true;
    // Replaces the decimal reading of the typed text when it returns true.
    std::function<bool(const AnsiString& Text, int32_t& Value)> OnParseValue;
    platform::TNotifyEvent OnValueChanged;

    // The decimal text of the number typed, "" when it is not one.
    AnsiString GetValueText() const;
    // The text shown for V.
    AnsiString FormatValue(int32_t V) const;
    // A number within Min..Max (when RangeCheck) is typed; an empty text is not valid.
    bool IsValid() const;
    // Brings the edit into view (its tab page, the focus) and tells the user what is wrong.
    void ReportInvalid();
    // Takes a valid typed number as Value; Empty becomes false in any case.
    void ReadValue();
    // Shows Value (not while the component is loading).
    void UpdateText();

    void Change() override;

protected:
    void Loaded() override;
    TNumEditFormat Format() const;

    bool FEmpty = false;
    int32_t FMax = 100;
    int32_t FMin = 0;
    int32_t FDigits = 2;
    AnsiString FTailString;
    AnsiString FTrimmedTail;
    int32_t FValue = 0;
    int32_t FNumberKind = nkDecimal;
};

// A numeric edit with a spin button beside it: the buttons and Up / Down step by
// Increment, Page Up / Page Down by one whole unit.
class TUpDownEdit : public TValidationEdit {
public:
    explicit TUpDownEdit(platform::TComponent* AOwner);
    ~TUpDownEdit() override;

    int32_t Increment() const { return FIncrement; }
    void SetIncrement(int32_t Value) { FIncrement = Value; }
    platform::TUpDown* UpDown() const { return FUpDown; }
    platform::TNotifyEvent OnStep;

    void StepBy(int32_t Delta);
    // Puts the spin button beside the edit with the edit's parent, height and states.
    void AttachUpDown();
    void UpDownClick(platform::TObject* Sender, platform::TUDBtnType Button);

    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    void SetEnabled(bool Value) override;
    void SetVisible(bool Value) override;
    void SetParent(platform::TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    bool WantsKey(uint16_t Key) const override;

protected:
    void Loaded() override;
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;

private:
    int32_t FIncrement = 10;
    platform::TUpDown* FUpDown = nullptr;
};

} // namespace mv
