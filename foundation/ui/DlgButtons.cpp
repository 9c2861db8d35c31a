/*
 * Builds a row of dialog buttons on the form that owns a TDlgButtons and passes their clicks to
 * its OnClick handler. ScaleAndCreate leads to CreateButtons, which asks PlaceDlgButtons for the
 * positions; Loaded starts this at once or marks it as pending. The buttons are owned by the form,
 * not the row, so FButtons holds plain pointers by kind, which Notification clears when a button
 * is freed.
 */
#include "foundation/ui/DlgButtons.h"

#include "foundation/MsgBox.h"
#include "foundation/SystemRoutines.h"
#include "platform/ui/Forms.h"

namespace mv {

using namespace mv::platform;

const char* DlgButtonCaption(TDlgButtonKind Kind) {
    switch (Kind) {
    case dbkOK:
        return MsgDlgButtonCaptions[mbOK];
    case dbkCancel:
        return MsgDlgButtonCaptions[mbCancel];
    default:
        return "Apply";
    }
}

// ---- TDlgButton ----

TDlgButton::TDlgButton(TComponent* AOwner, TDlgButtons* Row, TDlgButtonKind AKind)
    : TButton(AOwner), FRow(Row), FKind(AKind) {
    SetCaption(DlgButtonCaption(AKind));
    // Each kind but dbkCancel ends the dialog with mrOk, unless the click handler takes that back.
    SetModalResult(AKind == dbkCancel ? platform::mrCancel : platform::mrOk);
    if (AKind == dbkOK) SetDefault(true);
    if (AKind == dbkCancel) SetCancel(true);
}

void TDlgButton::Click() {
    // The form's modal result is set first (by the button), so the row's handler can take
    // it back to keep the dialog open.
    TButton::Click();
    if (FRow) FRow->ButtonClicked(this);
}

// ---- TDlgButtons ----

TDlgButtons::TDlgButtons(TComponent* AOwner) : TComponent(AOwner) {}

// The buttons may outlive the row, so they are cut loose from it: a later click finds FRow null
// and calls nothing here.
TDlgButtons::~TDlgButtons() {
    for (TDlgButton*& b : FButtons) {
        if (!b) continue;
        b->FRow = nullptr;
        RemoveFreeNotification(b);
        b = nullptr;
    }
}

TForm* TDlgButtons::OwnerForm() const {
    return dynamic_cast<TForm*>(Owner());
}

void TDlgButtons::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    for (TDlgButton*& b : FButtons)
        if (b == AComponent) b = nullptr;
}

void TDlgButtons::Loaded() {
    TComponent::Loaded();
    // An owner that is still loading may not have its final size, so creation is put off.
    if (Owner() && (Owner()->ComponentState() & csLoading))
        FCreatePending = true;
    else
        ScaleAndCreate();
}

void TDlgButtons::ScaleAndCreate() {
    FCreatePending = false;
    // The metrics are scaled in place, so a second pass would scale them again.
    if (!FScaled) {
        FMetrics.ButtonWidth = ScaleByScreenDPI(FMetrics.ButtonWidth);
        FMetrics.ButtonHeight = ScaleByScreenDPI(FMetrics.ButtonHeight);
        FMetrics.HorMargin = ScaleByScreenDPI(FMetrics.HorMargin);
        FMetrics.VerMargin = ScaleByScreenDPI(FMetrics.VerMargin);
        FMetrics.Clearance = ScaleByScreenDPI(FMetrics.Clearance);
        FScaled = true;
    }
    CreateButtons();
}

void TDlgButtons::CreateButtons() {
    for (TDlgButton*& b : FButtons) {
        if (!b) continue;
        TDlgButton* old = b;
        // Cleared first, so the slot doesn't point to a button that is being deleted.
        b = nullptr;
        RemoveFreeNotification(old);
        if (old->Owner()) old->Owner()->RemoveComponent(old);
        delete old;
    }
    TForm* form = OwnerForm();
    if (!form) return;
    const bool place = FAlignment == dbaRight;
    for (const TDlgButtonPlace& p : PlaceDlgButtons(FButtonIndexes, FMetrics, form->ClientWidth(),
                                                    form->ClientHeight(), place)) {
        auto* b = new TDlgButton(form, this, TDlgButtonKind(p.Kind));
        b->SetParent(form);
        // With another alignment the buttons are made without bounds.
        if (place) b->SetBounds(p.Left, p.Top, p.Width, p.Height);
        FButtons[p.Kind] = b;
        FreeNotification(b);
    }
}

void TDlgButtons::PlaceButtons() {
    TForm* form = OwnerForm();
    if (!form || FAlignment != dbaRight) return;
    for (const TDlgButtonPlace& p :
         PlaceDlgButtons(FButtonIndexes, FMetrics, form->ClientWidth(), form->ClientHeight()))
        if (TDlgButton* b = FButtons[p.Kind]) b->SetBounds(p.Left, p.Top, p.Width, p.Height);
}

void TDlgButtons::ButtonClicked(TDlgButton* Button) {
    // Stored before the handler runs, so the handler can already read which kind was clicked.
    FLastClickedKind = Button->Kind();
    if (OnClick) OnClick(Button);
}

} // namespace mv
