/*
 * Hands the document layer's proofing requests on to the spellcheck manager, the document's
 * proofing companion or a free function, and turns the outcome into the form the interface asks
 * for. Questions about a document's spell state go through FindDocProofing and get a default
 * answer when it has no companion. The class adds no fields of its own, so one static instance
 * serves every document.
 */
#include "proofing/SpellcheckServices.h"

#include "platform/base/Encoding.h"
#include "proofing/AutocorrectEngine.h"
#include "proofing/DocProofing.h"
#include "proofing/DocumentSpellcheck.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

bool TSpellcheckDocServices::GetProperCase(uint32_t Language, const WideString& Word,
                                           WideString& Result) {
    // Without a checker Result stays untouched; false means just that, not that the word is
    // unknown.
    TSpellchecker* s = GetSpellcheckManager().GetSpellchecker(Language, false);
    if (!s) return false;
    bool lossy = false;
    const std::string bytes =
        platform::WideToMultiByte(s->CodePage().CodePage(), Word, '?', &lossy);
    // A word the language's code page cannot hold is not in its dictionaries.
    Result = lossy ? Word : s->CodePage().Widen(s->GetProperCase(bytes));
    return true;
}

uint32_t TSpellcheckDocServices::RunStamp() {
    // While no manager exists the answer is 1, given without calling GetSpellcheckManager.
    return SpellcheckManagerExists() ? GetSpellcheckManager().ChangeCount() : 1;
}

void TSpellcheckDocServices::FindWordAt(TDoc& Doc, const TDocPos& Pos, TDocSpan& Span,
                                        int32_t& Extra) {
    TCheckSpan S;
    GetSpellcheckManager().FindWordAt(Doc, Pos, S, Extra);
    Span = S;
    // The start of the span is kept; the count of zero is what marks it as no unit.
    if (S.Skip) Span.Count = 0;
}

void TSpellcheckDocServices::RunSpellcheck(TDoc& Doc, int Mode, const TDocRange& Range) {
    RunDocumentSpellcheck(Doc, Mode, &Range);
}

void TSpellcheckDocServices::RestartBackgroundSpellcheck(TDoc& Doc) {
    DocProofing(Doc).RestartBackgroundSpellcheck();
}

uint8_t TSpellcheckDocServices::BackgroundSpellState(const TDoc& Doc) {
    const TDocProofing* P = FindDocProofing(Doc);
    return P ? P->SpellState : 1;
}

bool TSpellcheckDocServices::TrackedWord(const TDoc& Doc, TDocSpan& Word) {
    const TDocProofing* P = FindDocProofing(Doc);
    if (!P || !P->TrackedWordActive) return false;
    Word = P->TrackedWord;
    return true;
}

void TSpellcheckDocServices::TrackWordAtCaret(TDoc& Doc, bool Redraw) {
    DocProofing(Doc).TrackWordAtCaret(Redraw);
}

void TSpellcheckDocServices::CheckTrackedWord(TDoc& Doc, bool Redraw) {
    // A document that never tracked a word has nothing to check.
    if (FindDocProofing(Doc)) DocProofing(Doc).CheckTrackedWord(Redraw);
}

TSpellcheckDocServices& SpellcheckDocServices() {
    static TSpellcheckDocServices services;
    return services;
}

std::vector<uint32_t> RegisteredSpellcheckLanguages() {
    TSpellcheckManager& m = GetSpellcheckManager();
    std::vector<uint32_t> langs;
    // Counting down puts the last registered first, and an empty manager ends the loop at once.
    for (size_t i = m.Count(); i-- > 0;) {
        TSpellchecker& s = m.Spellchecker(i);
        if (!s.DescriptionLoaded()) s.LoadDescription(false);
        // Tested again because loading can fail; such a checker is left out.
        if (s.DescriptionLoaded()) langs.push_back(s.Language());
    }
    return langs;
}

bool LanguageHasSpellchecker(uint32_t Lcid) {
    return GetSpellcheckManager().HasSpellchecker(Lcid);
}

void TSpellcheckDocServices::AutocorrectWords(TDoc& Doc, const TDocSpan& Span, uint16_t Mask) {
    // The mv:: is needed: unqualified, the name would find this method and call it again without
    // end.
    mv::AutocorrectWords(Doc, Span, Mask);
}

} // namespace mv
