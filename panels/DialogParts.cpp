#include "panels/DialogParts.h"

#include "panels/UiNames.h"
#include "shell/MainServices.h"

namespace mv {

TLabel* AddDialogLabel(TWinControl* Parent, const char* Caption, int Left, int Top,
                       TWinControl* Focus) {
    auto* L = new TLabel(Parent);
    L->SetParent(Parent);
    L->SetCaption(Caption);
    L->SetLeft(Left);
    L->SetTop(Top);
    if (Focus) L->SetFocusControl(Focus);
    return L;
}

TPopupMenu* MakeUndefinedMenu(TComponent* Owner, std::function<void(TComponent*)> OnPick) {
    auto* Menu = new TPopupMenu(Owner);
    auto* Item = new TMenuItem(Menu);
    Item->SetCaption("Set &Undefined State");
    Item->OnClick = [Menu, OnPick](TObject*) { OnPick(Menu->PopupComponent()); };
    Menu->Items()->Add(Item);
    return Menu;
}

bool FormatBrushOn() {
    return MainServices().Modes->ToolMode() == 2;
}

} // namespace mv
