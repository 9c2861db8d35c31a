// The inflected-forms cache of the overused-words finder ("infl9.tmp", proofing/OverusedWords):
// the input is the cache's content, read once as it is (a zlib stream, mostly refused) and
// once deflated as the program writes it, keyed on the build identifier its first four bytes
// give, so that the groups and the index are reached.
//
// Checked: a cache that was read names only existing groups, and writing it back gives the
// same groups and index.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/OverusedWords.h"

using namespace mv;

namespace {

void Exercise(std::span<const uint8_t> Bytes, uint32_t BuildId) {
    std::vector<std::string> Groups;
    TGroupIndex Index;
    const TCacheRead Read = ParseInflectedCache(Bytes, BuildId, Groups, Index);
    if (Read != TCacheRead::Valid) {
        if (!Groups.empty() || !Index.Entries.empty())
            fuzz::Fail("fuzz_overused_cache", "a refused cache left lists");
        return;
    }
    for (const auto& [Word, Group] : Index.Entries)
        if (Group < 0 || size_t(Group) >= Groups.size())
            fuzz::Fail("fuzz_overused_cache", "an entry names a missing group");
    std::vector<std::string> G2;
    TGroupIndex I2;
    if (ParseInflectedCache(BuildInflectedCache(BuildId, Groups, Index), BuildId, G2, I2) !=
            TCacheRead::Valid ||
        G2 != Groups || !(I2 == Index))
        fuzz::Fail("fuzz_overused_cache", "the cache changed in a round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Text = fuzz::AsText(Data, Size);
    const uint32_t BuildId = uint32_t(fuzz::LeadingBytes(Text, 4));
    Exercise({Data, Size}, BuildId);
    const std::string Packed = DeflateLexiconData(Text, 6);
    Exercise({reinterpret_cast<const uint8_t*>(Packed.data()), Packed.size()}, BuildId);
    return 0;
}
