// The autocorrect engine: fifteen rules applied to the text before a position of a paragraph,
// after a typed separator (document opcode 27, an undo step of its own named "AutoCorrect"),
// one rule at a time inside a whole-document run (opcode 28), and over a range without asking.
// The per-language data come from the autocorrect manager (Autocorrect.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DocPos.h"

namespace mv {

class TDoc;
class TAutoList;

// The rules in the order they run; the number is the bit in a rule mask.
enum TAutocorrectRule : int {
    acrReplaceText = 0,
    acrTwoInitialCaps = 1,
    acrCapsLock = 2,
    acrCapitalizeSentence = 3,
    acrQuotes = 4,
    acrSurplusSpaces = 5,
    acrMissingSpaces = 6,
    acrNonbreakingSpaces = 7,
    acrOrdinals = 8,
    acrFractions = 9,
    acrHyperlinks = 10,
    acrAutoLists = 11,
    acrLanguageFlag0 = 12,
    acrLanguageFlag1 = 13,
    acrLanguageFlag2 = 14,
};
constexpr int AutocorrectRuleCount = 15;

// Modes of a run: after typing, or one rule inside a whole-document or range run.
constexpr uint8_t acmSingleRule = 1, acmAfterTyping = 2;

// What the last rule that changed something did (read by the notice of a whole-document run).
struct TAutocorrectAt_Report {
    int32_t PairIndex = -1;        // matched replace pair, -1 none
    std::u16string Matched;        // the text the pair matched
    std::u16string RawReplacement; // as stored, with its "^s^" and "^^" marks
    std::u16string Replacement;    // what was inserted
    int32_t Start = 0, End = 0;    // the replaced text (characters of the paragraph)
    int32_t SupStart = -1, SupEnd = -1;
    int32_t RemovedFrom = -1, RemovedTo = -1; // spaces removed by rule 5
    bool SpaceBefore = false, SpaceAfter = false;
    char16_t OldQuote = 0, NewQuote = 0;
    std::string Word; // the corrected word (8-bit)
    // The paragraph text the last change touched (characters), for the notice to show.
    TDocRange Changed{};
};

// Results of the notice of a whole-document run.
enum TAutocorrectNoticeResult : int {
    anrNone = 0,
    anrAccept = 1,
    anrAcceptAll = 2,
    anrAutoCorrectAll = 3,
    anrReject = 4,
    anrRejectAll = 5,
    anrCancel = 6,
};

// What the engine asks of the desktop and the windows above it. Every member has a harmless
// default: no Caps Lock, no notice (a run then keeps every change), the spellchecker of the
// language for the spelling test.
struct TAutocorrectHooks {
    // The Caps Lock key is toggled on, and switching it off.
    std::function<bool()> CapsLockOn;
    std::function<void()> SwitchCapsLockOff;
    // The notice of a whole-document run: shows the correction (Changed, already made in
    // Doc) with the rule's text and the corrected word, and answers a result. With PollOnly
    // it answers at once (anrCancel when the user closed it, else anrNone).
    std::function<int(TDoc& Doc, const std::string& RuleText, const std::string& Word,
                      uint32_t Lang, bool PollOnly)>
        Notice;
    // Hides the notice at the end of a run.
    std::function<void()> HideNotice;
    // A whole-document run begins (true) or ends (false): while it runs every other window
    // takes no input, so that nothing typed lands in the document between the notice's
    // questions; at its end they are enabled again and the main window activated. No
    // periodic backup starts meanwhile.
    std::function<void(bool Running)> DocumentRunning;
    // The list gallery's entries of a kind (0 bulleted, 1 numbered) and the default entry's
    // index of that kind, for the lists that rule 11 makes.
    std::function<std::vector<const TAutoList*>(int Kind)> ListGallery;
    std::function<int32_t(int Kind)> DefaultGalleryIndex;
    // The spelling test of rules 1, 2 and 6 (Word in the language's code page).
    std::function<bool(uint32_t Lang, const std::string& Word)> IsSpelledCorrectly;
};
void SetAutocorrectHooks(TAutocorrectHooks Hooks);
const TAutocorrectHooks& AutocorrectHooks();

// Registers opcodes 27 and 28 with the document's operation table (the start-up root).
void RegisterAutocorrectMethods();
void UnregisterAutocorrectMethods();

// Opcode 27: the rules after a typed character Ch (typed-text codes) with Pos right behind it.
void AutocorrectAfterTyping(TDoc& Doc, uint8_t Ch, TDocPos Pos);
// Opcode 28: one rule at Range.From, mode 1.
void ApplyAutocorrectRule(TDoc& Doc, const TDocRange& Range, int Rule);
// The rule loop: runs the rules of Mask on the text before Pos, which moves with the changes.
void ApplyAutocorrectRules(TDoc& Doc, TDocPos& Pos, uint16_t Mask, uint32_t Lang, uint8_t Mode);
// The rules of Mask over the words of a span without asking (after an insertion).
void AutocorrectWords(TDoc& Doc, const TDocSpan& Span, uint16_t Mask);

// The whole-document run (command 850) over the selection or the whole document, each change
// offered through the notice. Returns the number of kept changes, -1 when it was cancelled.
int32_t AutocorrectDocument(TDoc& Doc);
// The notice's text of a rule for the language (after the rule changed something).
std::string GetNoticeText(int Rule, uint32_t Lang);

// Rule states of a whole-document run (0 ask, 1 accept, 2 skip) and the correction report.
std::array<uint8_t, AutocorrectRuleCount>& AutocorrectRuleStates();
TAutocorrectAt_Report& AutocorrectReport();

// The exception case rule: W matches the list entry E. With UnaccentedCapitals (the French
// option to accept capitals without their accents) a capital of W also matches E's accented
// vowel at that place.
bool AutocorrectExceptionMatch(const std::u16string& W, const std::u16string& E,
                               bool UnaccentedCapitals = false);

} // namespace mv
