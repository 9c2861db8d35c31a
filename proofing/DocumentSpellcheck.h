// The check of a document's words with the spellchecker of their language: the interactive
// run of the Spellcheck command with its dialog, the background marking in slices, the check
// of a range (a painted line, the word just typed), the jumps to the next marked word and the
// replacement of the word under check by a chosen suggestion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DocPos.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

class TDoc;

// Modes of RunDocumentSpellcheck.
enum TSpellcheckMode : int {
    smInteractive = 0, // the Spellcheck command: the selection, else from the caret round
    smBackground = 1,  // the next slices from the document's background position
    smRange = 2,       // the given range
    smNextMisspelt = 3,
    smNextUncheckable = 4,
    smReplaceWord = 5, // the selected word becomes the given text
};

// What the Spellcheck dialog (TSpellcheckDialogs::SpellcheckDialog) is shown on: a misspelt
// word, or a doubled pair.
struct TSpellcheckQuery {
    TSpellchecker* Checker = nullptr;
    int32_t Language = 0;
    std::string Word;     // in the language's code page
    bool Doubled = false; // a doubled pair: Word holds both words
    TSuggestionList Suggestions;
    std::string Replacement; // proposed on entry; the user's text on SpellDialogChange
};

// The millisecond clock that limits a background call (tests install a fake one).
using TSpellcheckClock = std::function<uint32_t()>;
void SetSpellcheckClock(TSpellcheckClock Clock);

// Background slices: characters per step and milliseconds per call.
constexpr int32_t BackgroundSliceChars = 32;
constexpr uint32_t BackgroundCallMs = 10;

// Runs a check in one of the modes; Range is used by smRange, Text by smReplaceWord.
void RunDocumentSpellcheck(TDoc& Doc, int Mode, const TDocRange* Range = nullptr,
                           const std::string* Text = nullptr);

// The background check of a document: running while its state is "checking" (5); a step
// runs one background call and, when the pass reached the end, sets the state to what it
// found (4 misspellings, 3 words no spellchecker checks, 2 nothing).
bool BackgroundSpellcheckRunning(const TDoc& Doc);
// A run of RunDocumentSpellcheck (other than a replacement) is in progress, in the document
// or in any; the background step waits for it (the dialog's modal loop runs timers).
bool SpellcheckRunInProgress(const TDoc& Doc);
bool SpellcheckRunInProgress();
void BackgroundSpellcheckStep(TDoc& Doc);

// Messages.
extern const char* const SpellcheckCompleteFmt; // "Spellchecking complete.\r%d change(s) made.%s"
extern const char* const NoSpellcheckerFmt;     // "No spellchecker is installed for language %s."
extern const char* const NoLanguageCodingText;  // "No specific language coding could be found..."

} // namespace mv
