// The update service's answer (ParseUpdateAnswer, EvaluateUpdateAnswer): the input is the
// answer text. Every section read is one the count names, within the bound, with a type of
// 0-3, and the findings name a kind of update only when some version is newer.
#include "fuzz/FuzzSupport.h"
#include "shell/UpdateCheck.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    TUpdateAnswer Answer;
    if (!ParseUpdateAnswer(Text, Answer)) return 0;
    MV_FUZZ_CHECK(Answer.Sections.size() <= 1000, "unbounded section count");
    for (const TUpdateSection& S : Answer.Sections)
        MV_FUZZ_CHECK(S.Type >= 0 && S.Type <= 3, "type outside 0-3");
    const TUpdateFindings F = EvaluateUpdateAnswer(Answer, 16005002, "1.6.5.2");
    MV_FUZZ_CHECK(F.Best >= 0 && F.Best <= NoNewerUpdate, "bad kind");
    MV_FUZZ_CHECK((F.Best == NoNewerUpdate) == F.Notes.empty(), "notes without a newer version");
    for (int32_t Date : {0, 20270229, 20280229, 99999999})
        FormatReleaseDate(Date);
    return 0;
}
