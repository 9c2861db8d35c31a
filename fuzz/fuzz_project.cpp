// A document project file (shell/DocProjectFile): the input is the file's bytes. Checked: a
// file with a control byte other than CR and LF is refused; an accepted one gives entries that
// are non-empty, hold no line break, and compose back into text that reads as the same entries.
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "shell/DocProjectFile.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 65536) return 0;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TDocProjectEntries E;
    const bool Accepted = ParseDocProjectText(Bytes, "/p/", 50, E);
    if (Accepted == HasForbiddenProjectByte(Bytes))
        fuzz::Fail("fuzz_project", "a control byte decides whether the file is a project");
    if (!Accepted) return 0;
    if (E.Paths.size() > 50 || E.Active >= int(E.Paths.size()))
        fuzz::Fail("fuzz_project", "more entries than lines read, or the active one outside");
    for (const std::string& P : E.Paths)
        if (P.empty() || P[0] != '/' || P.find_first_of("\r\n") != std::string::npos)
            fuzz::Fail("fuzz_project", "an entry that is no full path or holds a line break");
    const std::string Text = ComposeDocProjectText(E.Paths, E.Active);
    TDocProjectEntries Again;
    if (!ParseDocProjectText(Text, "/q/", 50, Again) || Again.Paths != E.Paths ||
        Again.Active != E.Active)
        fuzz::Fail("fuzz_project", "the composed text does not read back");
    return 0;
}
