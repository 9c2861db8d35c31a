// Keyboard input: navigation, typing, system keys, input-method text and coded characters.
#include "docwindow/DocForm.h"

namespace mv {

int TDocForm::CNKeyDown(uint16_t, platform::TShiftState) { return 0; }
void TDocForm::WMKeyDown(uint16_t, platform::TShiftState) {}
void TDocForm::WMKeyUp(uint16_t, platform::TShiftState) {}
int TDocForm::WMSysKeyDown(uint16_t, platform::TShiftState) { return 0; }
int TDocForm::WMSysKeyUp(uint16_t, platform::TShiftState) { return 0; }
int TDocForm::WMSysChar(uint16_t) { return 0; }
int TDocForm::CNChar(uint16_t) { return 0; }
void TDocForm::WMImeText(const WideString&) {}
void TDocForm::InsertCharByCode(const std::string&) {}
void TDocForm::SetCaretTo(const TDocPos&) {}
void TDocForm::MoveOrExtendTo(const TDocPos&, bool) {}
void TDocForm::ShowDragFeedback() {}
void TDocForm::RememberCaretX() {}

} // namespace mv
