// The registry file of platform/system: the input is the file. Every key and value is read;
// then one change is flushed, which merges it into the file read again and writes it back, and
// the written file is read once more.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/system/Registry.h"

using namespace mv::platform;

namespace {

constexpr size_t kMaxKeysVisited = 4096;
constexpr size_t kMaxValuesRead = 64;

void ReadKey(TRegistry& Reg, const std::string& Path, size_t& Visited) {
    if (++Visited > kMaxKeysVisited || !Reg.OpenKey("\\" + Path, false)) return;
    // The first values of each key only: a lookup may walk the key's values.
    const std::vector<std::string> names = Reg.GetValueNames();
    for (size_t i = 0; i < names.size() && i < kMaxValuesRead; ++i) {
        const std::string& name = names[i];
        Reg.ValueExists(name);
        Reg.GetDataType(name);
        Reg.ReadDWord(name);
        Reg.ReadString(name);
    }
    const std::vector<std::string> subKeys = Reg.GetKeyNames();
    for (const std::string& sub : subKeys) {
        const std::string child = Path.empty() ? sub : Path + "\\" + sub;
        Reg.KeyExists("\\" + child);
        ReadKey(Reg, child, Visited);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string file = mv::fuzz::WriteScratchFile("registry", mv::fuzz::AsText(Data, Size));
    {
        TRegistry reg(file);
        size_t visited = 0;
        ReadKey(reg, "", visited);
        if (reg.OpenKey("\\Software\\Fuzz", true)) reg.WriteString("Name", "value");
        reg.Flush();
    }
    TRegistry again(file);
    size_t visited = 0;
    ReadKey(again, "", visited);
    return 0;
}
