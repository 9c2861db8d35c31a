// The stored user lists of the overused-words finder ("LangCustomData",
// proofing/OverusedWords): the input is the records' content, read once as it is (a zlib
// stream, mostly refused) and once deflated as the program stores it. Each language's lists
// then go into a language object whose indexes are rebuilt and asked.
//
// Checked: records that were read are written and read back unchanged; every user index
// entry names an existing group.
#include <string>
#include <vector>

#include "foundation/MsgBox.h"
#include "fuzz/FuzzSupport.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/OverusedWords.h"

using namespace mv;

namespace {

void CheckIndex(const TGroupIndex& Index, size_t Groups, const char* What) {
    for (const auto& [Word, Group] : Index.Entries)
        if (Group < 0 || size_t(Group) >= Groups)
            fuzz::Fail("fuzz_overused_records", std::string(What) + " names a missing group");
}

void Exercise(std::span<const uint8_t> Packed) {
    std::vector<TOverusedRecord> Records;
    if (!ParseOverusedRecords(Packed, Records)) {
        if (!Records.empty()) fuzz::Fail("fuzz_overused_records", "refused records kept");
        return;
    }
    std::vector<TOverusedRecord> Again;
    if (!ParseOverusedRecords(BuildOverusedRecords(Records), Again) || Again != Records)
        fuzz::Fail("fuzz_overused_records", "records changed in a round trip");
    for (const TOverusedRecord& R : Records) {
        TOverusedWords_LangData D(R.Language);
        D.FromRecord(R);
        D.RebuildUserIndexes();
        CheckIndex(D.UserInflectedIndex, D.UserInflectedGroups.size(), "the inflected index");
        CheckIndex(D.UserHomophoneIndex, D.UserHomophoneGroups.size(), "the homophone index");
        for (const std::string& W : {std::string("a"), std::string("house"), R.Inflected})
            D.AreInOneGroup(W, "houses", D.UserInflectedIndex);
        D.IsIgnoredPair("a", "an");
        D.IsUnwanted(R.Unwanted);
        D.RelatedForms("houses");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    MsgDlgsSuppressed = true;
    Exercise({Data, Size});
    const std::string Packed = DeflateLexiconData(fuzz::AsText(Data, Size), 6);
    Exercise({reinterpret_cast<const uint8_t*>(Packed.data()), Packed.size()});
    ClearPendingMsgDlgs();
    return 0;
}
