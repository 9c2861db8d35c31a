// The main window's part of the idle pass's deferred requests: the pointer shape of the
// document window under the mouse, the spelling action at the caret, the edited header or
// footer scrolled into view, the overused-words data unpacked ahead of use.
#include "document/Doc.h"
#include "foundation/SysFuncs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "docwindow/DocForm.h"
#include "layout/DocLayout.h"
#include "proofing/DocProofing.h"
#include "proofing/DocumentSpellcheck.h"
#include "proofing/OverusedWords.h"
#include "shell/DocDispatcher.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"

namespace mv {

namespace {
// The data the idle pass unpacks first: English.
constexpr uint32_t OverusedPreparedLanguage = 9;
// The pause before the pointer shape is set again (the user may still be acting).
constexpr uint32_t CursorRefreshWait = 50;
// Room kept above and below an edited header or footer scrolled into view, and its distance
// from the window's left edge.
constexpr int32_t HeaderFooterScrollRoom = 15;
} // namespace

// The document window under the pointer hears a mouse move where the pointer rests, with the
// keys held, so that it sets its own pointer shape again (the tool changed, a key changed what
// a click would do).
void TMainForm::RefreshCursorUnderMouse() {
    if (!TimeSinceActivityAtLeast(CursorRefreshWait)) {
        FIdle->Requests.CursorRefreshRequested = true;
        return;
    }
    const TPoint At = platform::GetCursorPos();
    platform::TControl* Under = platform::ControlAtScreenPoint(At);
    if (!Under) return;
    for (const auto& Doc : GetDocDispatcher().Docs) {
        TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr;
        if (!Form || Form->View() != Under) continue;
        if (!Form->CanProcess()) return;
        const uint32_t Buttons = platform::MouseButtonsDown();
        const uint32_t Keys = (platform::IsKeyDown(platform::VK_SHIFT) ? uint32_t(MK_SHIFT) : 0u) |
                              (platform::IsKeyDown(platform::VK_CONTROL) ? uint32_t(MK_CONTROL) : 0u) |
                              ((Buttons & 1) ? uint32_t(MK_LBUTTON) : 0u) |
                              ((Buttons & 2) ? uint32_t(MK_RBUTTON) : 0u);
        const TPoint P = Form->View()->ScreenToClient(At);
        Form->WMMouseMove(Keys, P.X, P.Y);
        return;
    }
}

// Moves to the next misspelt word (or the next word no spellchecker checks) after the caret,
// as the background check found, and opens the spelling menu at it.
void TMainForm::ShowSpellingMenuAtCaret() {
    if (!MainServices().Program->ApplicationActive()) return;
    TDoc* Doc = GetActiveDoc();
    if (!Doc) return;
    TDocProofing& Proofing = DocProofing(*Doc);
    Proofing.CheckTrackedWord(true);
    int Mode;
    if (Proofing.SpellState == 4 || (Proofing.SpellState == 5 && Proofing.SpellFoundErrors)) {
        Mode = smNextMisspelt;
    } else if (Proofing.SpellState == 3) {
        Mode = smNextUncheckable;
    } else {
        if (Proofing.SpellState == 1) Proofing.RestartBackgroundSpellcheck();
        return;
    }
    RunDocumentSpellcheck(*Doc, Mode);
    // The word the move reached opens the spelling menu when it is one the move looked for.
    TDocForm* Form = DocFormOf(*Doc);
    if (Form && Form->TakeWordAtCaretForMenu(Mode == smNextUncheckable))
        Form->ShowSpellingMenu(Doc->Caret);
}

void TMainForm::ScrollHeaderFooterIntoView() {
    TDoc* Doc = GetActiveDoc();
    if (!Doc || !Doc->EditedHeaderFooter) return;
    TDocLayout& Layout = DocLayout(*Doc);
    TRect Area;
    if (!Layout.EditedHeaderFooterRect(Area)) return;
    const int32_t X = Layout.ScrollPos.X + HeaderFooterScrollRoom;
    const TRect R{X, Area.Top - HeaderFooterScrollRoom, X + 1,
                  Area.Bottom + HeaderFooterScrollRoom};
    TPoint Origin = Layout.ScrollPos;
    Layout.CalcScrollToRect(R, 0, Origin);
    if (Origin.X != Layout.ScrollPos.X || Origin.Y != Layout.ScrollPos.Y)
        Layout.SetScrollPos(Origin);
}

bool TMainForm::PrepareOverusedWordsData() {
    if (OverusedWordsDataInUse()) return false;
    GetOverusedWordsData(OverusedPreparedLanguage);
    return true;
}

} // namespace mv
