// The OK / Cancel / Apply row of the standard dialogs: a component owned by the dialog that
// makes its buttons from an order string and places them right-aligned along the bottom
// edge. A click records the kind of the clicked button before the row's OnClick runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/DlgButtonPlacement.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDlgButtons;

enum TDlgButtonAlignment { dbaLeft, dbaCentered, dbaRight };

// One button of the row. OK is the default button (Enter), Cancel the cancel button (Esc).
class TDlgButton : public platform::TButton {
public:
    TDlgButton(platform::TComponent* AOwner, TDlgButtons* Row, TDlgButtonKind AKind);
    TDlgButtonKind Kind() const { return FKind; }
    TDlgButtons* Row() const { return FRow; }
    // Records the click in the row and runs the row's OnClick after the button's own click.
    void Click() override;

private:
    friend class TDlgButtons;
    TDlgButtons* FRow;
    TDlgButtonKind FKind;
};

class TDlgButtons : public platform::TComponent {
public:
    // AOwner is the form the buttons stand on. No buttons exist until CreateButtons (or
    // Loaded, after a layout built in code between BeginLoading and EndLoading).
    explicit TDlgButtons(platform::TComponent* AOwner);
    ~TDlgButtons() override;

    TDlgButtonAlignment ButtonAlignment() const { return FAlignment; }
    void SetButtonAlignment(TDlgButtonAlignment Value) { FAlignment = Value; }
    int32_t ButtonWidth() const { return FMetrics.ButtonWidth; }
    void SetButtonWidth(int32_t Value) { FMetrics.ButtonWidth = Value; }
    int32_t ButtonHeight() const { return FMetrics.ButtonHeight; }
    void SetButtonHeight(int32_t Value) { FMetrics.ButtonHeight = Value; }
    int32_t HorMargin() const { return FMetrics.HorMargin; }
    void SetHorMargin(int32_t Value) { FMetrics.HorMargin = Value; }
    int32_t VerMargin() const { return FMetrics.VerMargin; }
    void SetVerMargin(int32_t Value) { FMetrics.VerMargin = Value; }
    int32_t Clearance() const { return FMetrics.Clearance; }
    void SetClearance(int32_t Value) { FMetrics.Clearance = Value; }
    const TDlgButtonMetrics& Metrics() const { return FMetrics; }
    // Which buttons exist and their order (see PlaceDlgButtons); default "01".
    const std::string& ButtonIndexes() const { return FButtonIndexes; }
    void SetButtonIndexes(const std::string& Value) { FButtonIndexes = Value; }

    // The button of a kind, or nullptr when the row has none.
    TDlgButton* ButtonsByKind(TDlgButtonKind Kind) const { return FButtons.at(Kind); }
    // The kind of the button clicked last, dbkNone before any click.
    uint8_t LastClickedKind() const { return FLastClickedKind; }

    // Scales the sizes from 96 pixels per inch to the screen (once), then CreateButtons.
    void ScaleAndCreate();
    // Set when the row was loaded while its form was still loading: the form makes the
    // buttons in its own Loaded step (the row must not free its form's components while
    // the form is going through them).
    bool CreatePending() const { return FCreatePending; }
    // Frees the buttons and makes them anew from ButtonIndexes on the owner form, placed
    // for its current client size (right alignment only).
    void CreateButtons();
    // Moves the existing buttons to their places for the form's current client size.
    void PlaceButtons();

    // Runs after a button's own click (and its modal result); Sender is the TDlgButton.
    platform::TNotifyEvent OnClick;

protected:
    void Loaded() override;
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;

private:
    friend class TDlgButton;
    void ButtonClicked(TDlgButton* Button);
    platform::TForm* OwnerForm() const;

    TDlgButtonAlignment FAlignment = dbaRight;
    TDlgButtonMetrics FMetrics;
    std::string FButtonIndexes = "01";
    std::array<TDlgButton*, DlgButtonKindCount> FButtons{};
    uint8_t FLastClickedKind = dbkNone;
    bool FScaled = false;
    bool FCreatePending = false;
};

// The captions of the three kinds ("OK", "Cancel", "Apply").
const char* DlgButtonCaption(TDlgButtonKind Kind);

} // namespace mv
