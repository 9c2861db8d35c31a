#include "proofing/Hyphenator.h"

#include "platform/base/Encoding.h"
#include "proofing/Hyphenation.h"

namespace mv {

bool TProofingHyphenator::HasData(int32_t Lang) {
    const TLangHyphData& d = GetHyphManager().GetLangData(Lang);
    return d.HasData && (!d.Patterns.empty() || !d.Exceptions.empty());
}

void TProofingHyphenator::Hyphenate(int32_t Lang, const WideString& Word,
                                    std::vector<int32_t>& Points) {
    Points.clear();
    const TLangHyphData& d = GetHyphManager().GetLangData(Lang);
    // The data holds words in the language's code page; a word that code page cannot write
    // has no points.
    bool lost = false;
    const AnsiString word = platform::WideToMultiByte(d.CodePage(), Word, '?', &lost);
    if (!lost) d.Hyphenate(word, Points);
}

THyphenator& ProofingHyphenator() {
    static TProofingHyphenator Hyphenator;
    return Hyphenator;
}

} // namespace mv
