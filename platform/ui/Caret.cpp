// The caret, mouse capture, input-method text and cancel mode of windowed controls.
#include "platform/ui/Controls.h"

namespace mv::platform {

void TWinControl::CreateCaret(int, int) {}
void TWinControl::DestroyCaret() {}
void TWinControl::ShowCaret() {}
void TWinControl::HideCaret() {}
void TWinControl::SetCaretPos(TPoint) {}
bool TWinControl::CaretShown() const { return false; }
TRect TWinControl::CaretRect() const { return TRect{}; }
void TWinControl::SetCapture() {}
void TWinControl::ReleaseCapture() {}
bool TWinControl::HasCapture() const { return false; }
void TWinControl::InputMethodCommit(const WideString& Text) {
    for (WideChar Ch : Text) {
        WideChar Key = Ch;
        KeyPress(Key);
    }
}
void TWinControl::CancelMode() {}

} // namespace mv::platform
