// The message box on screen: an icon, the wrapped text, a row of buttons, and for optional
// questions the "Do not ask again" check box with its explanation, which unfolds below the
// buttons when the box is checked. The box's logic (caption, buttons, default and cancel
// buttons, remembered answers, geometry) is TMessageDlgForm of the message-box unit; this
// window shows it and reports the user's clicks to it. MessageDlgWindowPresenter, installed by
// the start-up root, makes the message-box routines show their boxes through this window.
#pragma once

#include <functional>
#include <vector>

#include "foundation/MsgBox.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TRichViewer;

class TMessageDlgWindow : public platform::TForm {
public:
    // Builds the window for Logic (whose geometry it computes); Logic must outlive it.
    TMessageDlgWindow(platform::TComponent* AOwner, TMessageDlgForm& Logic);

    TMessageDlgForm& Logic() const { return FLogic; }
    // The controls, for the program's tests and screenshots.
    platform::TPaintBox* TextBox() const { return FTextBox; }
    platform::TImage* Icon() const { return FIcon; }
    platform::TCheckBox* DontAskChkBx() const { return FDontAskChkBx; }
    TRichViewer* DetailsViewer() const { return FDetailsViewer; }
    platform::TBevel* DetailsBevel() const { return FDetailsBevel; }
    // The buttons in placement order; each button's tag is its button number.
    const std::vector<platform::TButton*>& Buttons() const { return FButtons; }
    platform::TButton* ButtonOf(TMessageButton Button) const;

private:
    TMsgDlgMetrics MakeMetrics();
    void PaintText();
    void DontAskClick();
    void AnswerClick(platform::TButton* Button);

    TMessageDlgForm& FLogic;
    platform::TPaintBox* FTextBox = nullptr;
    platform::TImage* FIcon = nullptr;
    platform::TCheckBox* FDontAskChkBx = nullptr;
    TRichViewer* FDetailsViewer = nullptr;
    platform::TBevel* FDetailsBevel = nullptr;
    std::vector<platform::TButton*> FButtons;
};

// Lines of Text wrapped at blanks within MaxWidth as Width measures them: CR, LF and CR LF
// end lines, a tab becomes blanks up to the next multiple of TabChars characters, and a word
// wider than MaxWidth stands alone on its line. The message box measures and paints its text
// with the same lines.
std::vector<WideString> WrapMessageText(const WideString& Text, int32_t MaxWidth,
                                        const std::function<int32_t(const WideString&)>& Width,
                                        int32_t TabChars = 8);

// Shows the message-box routines' boxes through TMessageDlgWindow (and the plain fall-back
// box through the application's message box); the start-up root installs it as
// TFoundationHooks::MsgDlgPresenter.
TMsgDlgPresenter& MessageDlgWindowPresenter();

} // namespace mv
