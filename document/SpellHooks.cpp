/*
 * Asks the proofing services for a word's dictionary capitalisation and hands back the word
 * unchanged when they fail.
 */
#include "document/SpellHooks.h"

#include "document/Doc.h"

namespace mv {

void GetDictionaryCase(TDoc* Doc, const WideString& Word, uint32_t Language, WideString& Result) {
    (void)Doc;
    if (Word.empty()) {
        Result.clear();
        return;
    }
    if (!ProofingServices().GetProperCase(Language, Word, Result)) Result = Word;
}

}  // namespace mv
