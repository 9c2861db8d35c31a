// The thesaurus data (proofing/Thesaurus): the input is read as an index and as a data
// entry. Checked: an index that parses is sorted (the look-up searches it), and an entry that
// parses has no more meanings than an entry may have.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "proofing/Thesaurus.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Bytes = fuzz::AsText(Data, Size);
    bool Utf8 = true;
    std::vector<std::pair<std::string, int64_t>> Index;
    if (ParseThesaurusIndex(Bytes, Utf8, Index))
        if (!std::is_sorted(Index.begin(), Index.end(),
                            [](const auto& A, const auto& B) { return A.first < B.first; }))
            fuzz::Fail("fuzz_thesaurus", "the index is not in order");
    for (const bool AsUtf8 : {true, false}) {
        std::string Word;
        std::vector<TThesaurusMeaning> Meanings;
        if (ParseThesaurusEntry(Bytes, AsUtf8, Word, Meanings) &&
            Meanings.size() > size_t(MaxThesaurusMeanings))
            fuzz::Fail("fuzz_thesaurus", "more meanings than an entry may have");
    }
    return 0;
}
