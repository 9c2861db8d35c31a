/*
 * Answers the document windows' completion requests from the shared state of GetWordCompletion().
 * FindCompletions runs the search there, and the prefix start and word indexes are then read from
 * what that search left, so they describe the latest search whichever document is passed. Use
 * counts are changed in the lists of the checker that search recorded. CollectCompletionWords
 * works apart from this state and picks its checker by the text's language.
 */
#include "app/CompletionSource.h"

#include <algorithm>

#include "document/Doc.h"
#include "files/LoadState.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "proofing/Autocorrect.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordCompletion.h"
#include "shell/MainServices.h"

namespace mv {

namespace {

// The spellchecker of the last list, while the manager still holds it.
TSpellchecker* LastChecker() {
    // The recorded pointer may outlast its checker, so it is only compared by address with the
    // checkers the manager holds, and not dereferenced before a match.
    TSpellchecker* SC = GetWordCompletion().Checker;
    if (!SC || !SpellcheckManagerExists()) return nullptr;
    TSpellcheckManager& M = GetSpellcheckManager();
    for (size_t i = 0; i < M.Count(); ++i)
        if (&M.Spellchecker(i) == SC) return SC;
    return nullptr;
}

// Items and Counts run in parallel. Each equal entry loses one use, and a count of 0 stays 0
// instead of wrapping.
void LowerIn(TCompletionList& List, const std::string& Text) {
    for (size_t i = 0; i < List.Items.size(); ++i)
        if (List.Items[i] == Text && List.Counts[i] > 0) --List.Counts[i];
}

} // namespace

std::vector<WideString> TCompletionSource::FindCompletions(TDoc& Doc) {
    const bool Overwrite = MainServices().Modes && MainServices().Modes->OverwriteMode();
    TWordCompletion& C = GetWordCompletion();
    C.FindCompletions(Doc, Overwrite);
    std::vector<WideString> Result;
    if (!C.Checker) return Result;
    for (const std::string& S : C.Candidates)
        Result.push_back(C.Checker->CodePage().Widen(S));
    return Result;
}

bool TCompletionSource::CompletionPrefixStart(TDoc&, TDocPos& Start) {
    const TWordCompletion& C = GetWordCompletion();
    if (!C.Checker) return false;
    Start = C.Typed.Pos;
    return true;
}

std::vector<int32_t> TCompletionSource::CompletionWordIndexes(TDoc&) {
    return GetWordCompletion().Objects;
}

void TCompletionSource::AddCompletionUse(int32_t WordIndex, int32_t Delta) {
    TSpellchecker* SC = LastChecker();
    if (!SC || WordIndex < 0) return;
    auto& Counts = SC->CompletionWords.Counts;
    if (size_t(WordIndex) >= Counts.size()) return;
    // Summed in 64 bits so that a negative result can be clamped: a count of 2 with a Delta of -5
    // gives -3, stored as 0.
    const int64_t Count = int64_t(Counts[size_t(WordIndex)]) + Delta;
    Counts[size_t(WordIndex)] = uint32_t(std::clamp<int64_t>(Count, 0, INT32_MAX));
}

void TCompletionSource::LowerCompletionUse(const WideString& Text) {
    TSpellchecker* SC = LastChecker();
    if (!SC) return;
    // The lists hold bytes in the checker's code page, so the text is converted before comparing.
    const std::string Bytes = platform::WideToMultiByte(SC->CodePage().CodePage(), Text, '?');
    LowerIn(SC->CompletionWords, Bytes);
    LowerIn(SC->CompletionPhrases, Bytes);
}

void TCompletionSource::CompletionDataChanged() {
    if (TSpellchecker* SC = LastChecker()) SC->CompletionListsChanged();
}

void TCompletionSource::CollectCompletionWords(TDoc& Doc, const TDocRange& Range) {
    const TDocPos& From = Range.From;
    if (From.Par < 0 || From.Par >= Doc.ParCount() || Range.To.Par != From.Par) return;
    // The user keeps the words of encrypted documents out of the completion lists.
    if (Options.Edit.ViduzIrir_DontCollectEncDoc && Doc.FormatCode == dfmtEncrypted) return;
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(
        uint32_t(Doc.GetLanguageAt(From.Par, From.Char)), false);
    if (!SC || !SC->CollectsWords) return;
    TPar& P = Doc.Par(From.Par);
    const std::string_view Text(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount()));
    const size_t Begin = size_t(std::clamp(From.Char, 0, P.CharCount()));
    // Begin is the lower bound, so a reversed range becomes empty: in a 10-character paragraph, 8
    // to 3 gives 8 to 8, and End - Begin can't underflow.
    const size_t End = size_t(std::clamp(Range.To.Char, int32_t(Begin), P.CharCount()));
    const auto& Sep = AutocorrectSeparators();
    for (size_t i = Begin; i < End;) {
        while (i < End && Sep[uint8_t(Text[i])])
            ++i;
        const size_t W = i;
        while (i < End && !Sep[uint8_t(Text[i])])
            ++i;
        // Trailing separators leave i equal to W at End, which is no word.
        if (i > W) SC->CountCompletionWord(Text.substr(W, i - W));
    }
    SC->CollectCompletionPhrases(Text.substr(0, Begin), Text.substr(Begin, End - Begin));
}

TCompletionSource& CompletionSource() {
    static TCompletionSource Source;
    return Source;
}

} // namespace mv
