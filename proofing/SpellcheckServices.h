// What the document and the foundation ask of the spellcheck manager, answered through it:
// the dictionary capitalisation of a word, and which languages have a spellchecker.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Services.h"

namespace mv {

class TSpellcheckDocServices : public TProofingServices {
public:
    bool GetProperCase(uint32_t Language, const WideString& Word, WideString& Result) override;
    // The unwanted words and phrases of the overused-words data of Language.
    // Paragraph spell states belong to the manager's change count.
    uint32_t RunStamp() override;
    // The unit to check at Pos (Extra: its language); an address gives no unit.
    void FindWordAt(TDoc& Doc, const TDocPos& Pos, TDocSpan& Span, int32_t& Extra) override;
    void RunSpellcheck(TDoc& Doc, int Mode, const TDocRange& Range) override;
    // The background check's state and the word being typed, kept in the document's proofing
    // companion.
    void RestartBackgroundSpellcheck(TDoc& Doc) override;
    uint8_t BackgroundSpellState(const TDoc& Doc) override;
    bool TrackedWord(const TDoc& Doc, TDocSpan& Word) override;
    void TrackWordAtCaret(TDoc& Doc, bool Redraw) override;
    void CheckTrackedWord(TDoc& Doc, bool Redraw) override;
    void AutocorrectWords(TDoc& Doc, const TDocSpan& Span, uint16_t Mask) override;
};

// The languages of the registered spellcheckers, last registered first (descriptions are
// read as needed, lexicons are not).
std::vector<uint32_t> RegisteredSpellcheckLanguages();
bool LanguageHasSpellchecker(uint32_t Lcid);

// The one instance the start-up root installs.
TSpellcheckDocServices& SpellcheckDocServices();

} // namespace mv
