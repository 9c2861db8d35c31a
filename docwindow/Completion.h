// The word-completion popup: a borderless, shadowed list of completions shown at the caret of
// a document window while the user types. The popup is one form made on first use and kept
// until the program ends; the keyboard code of the window moves its selection and accepts a
// candidate (TDocForm::AcceptCompletion), the mouse accepts one by a double click.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DocPos.h"
#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"

namespace mv::platform {
class TBevel;
class TControl;
class TListBox;
} // namespace mv::platform

namespace mv {

class TDoc;
class TDocForm;

// One completion: its text and its index in the word list of the spellchecker that found it
// (-1 for a phrase or when unknown).
struct TCompletionCandidate {
    WideString Text;
    int32_t WordIndex = -1;
};

// The popup form: a frame bevel filling it and the owner-drawn list of candidates.
class TViduzIrirForm : public TShadowedForm {
public:
    explicit TViduzIrirForm(platform::TComponent* AOwner);
    ~TViduzIrirForm() override;

    platform::TBevel* Bevel = nullptr;
    platform::TListBox* LstBx = nullptr;

    // The window the popup serves (null once that window is gone).
    TDocForm* Target() const { return FTarget; }
    void SetTarget(TDocForm* Form);

    void LstBxDrawItem(int Index, const TRect& Rect);
    // Enter and Esc pressed while the list itself has the focus go to the document window.
    void LstBxKeyDown(uint16_t& Key);
    void LstBxDblClick();

protected:
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;

private:
    TDocForm* FTarget = nullptr;
};

// Shows the popup with these candidates (best first) for the word before Form's caret, or
// updates it while shown. PrefixStart is where the typed prefix starts; NotSet paragraph:
// the start of the word before the caret. An empty list hides the popup.
void ShowViduzIrirPopup(TDocForm& Form, std::vector<TCompletionCandidate> Candidates,
                        TDocPos PrefixStart);
// The same for the plain texts the completion source's FindCompletions gives: the prefix
// start and the word-list indexes come from it too (CompletionPrefixStart,
// CompletionWordIndexes).
void ShowViduzIrirPopup(TDocForm& Form, const std::vector<WideString>& Candidates);
// Hides the popup when shown and forgets the remembered candidate.
void HideViduzIrirPopup();
// Hides the completion popup and the clip-name popup (the first step of every command and
// the end of every navigation key).
void HidePopupWindows();
// Frees the popup (at the end of the program); the next show makes a new one.
void FreeViduzIrirPopup();

// What the keyboard code asks of the popup.
bool ViduzIrirPopupShown();
// The popup form (null before its first use).
TViduzIrirForm* ViduzIrirForm();
// The control is the popup or one of its controls (a document window that loses the focus to
// it keeps the popup).
bool ViduzIrirOwns(const platform::TControl* Control);
// The candidates shown, in list order, and where their typed prefix starts.
const std::vector<TCompletionCandidate>& ViduzIrirCandidates();
TDocPos ViduzIrirPrefixStart();
int32_t ViduzIrirCount();
// The whole items the list shows at once.
int32_t ViduzIrirRows();
int32_t ViduzIrirIndex();
// Selects an item (clamped to the list) and remembers its text as the user's choice.
void ViduzIrirSelect(int32_t Index);
// The text of the candidate the user last selected with a navigation key (empty: none).
const WideString& ViduzIrirRemembered();
// A navigation key without modifiers while the popup is shown: Page Up / Page Down move by
// the visible rows less one, Home and End to the ends, Up and Down one item with wrap-around.
// True when the popup took the key.
bool ViduzIrirNavigate(uint16_t Key);

// The word separators of typing (Windows-1252 positions for the characters from 128 on);
// Spanish adds the inverted question and exclamation marks. Without Spanish given, the user's
// default language decides.
bool IsCompletionSeparator(char16_t Ch, bool Spanish);
bool IsCompletionSeparator(char16_t Ch);
// The same for a document's stored byte, which is already the Windows-1252 position.
bool IsCompletionSeparatorByte(uint8_t B, bool Spanish);
bool IsCompletionSeparatorByte(uint8_t B);
// True when the user's default language (the system locale) is Spanish.
bool UserLanguageIsSpanish();
// The quote characters of typing.
bool IsCompletionQuote(char16_t Ch);
// The proper prefixes of a candidate that end just before a run of separators ("A B C"
// gives "A" and "A B"), shortest first.
std::vector<WideString> CompletionPhrasePrefixes(const WideString& Text);
// By how much accepting Text grows the typed-character count: its length less the longest
// phrase prefix (the whole length for a single word).
int32_t CompletionTypedLength(const WideString& Text);

} // namespace mv
