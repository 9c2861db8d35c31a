// INI settings files (TIniFile): the input is the file. Everything read from it is queried
// through the storage interface, written back with the writer and read again: the second read
// must give the same sections, names and values.
#include <climits>
#include <map>
#include <string>

#include "foundation/Settings.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

// Lower-cased section -> lower-cased name -> value, as the reader finds them.
using TContent = std::map<std::string, std::map<std::string, std::string>>;

std::string Lower(std::string S) {
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return S;
}

TContent ReadAll(TIniFile& Ini) {
    TContent content;
    for (const std::string& section : Ini.SectionNames()) {
        Ini.OpenKey(section);
        auto& values = content[Lower(section)];
        for (const std::string& name : Ini.ValueNames(section)) {
            values[Lower(name)] = Ini.ReadString(name, "\x01"
                                                       "default");
            Ini.ReadInteger(name, INT_MIN, INT_MAX, 0);
            Ini.ReadInteger(name, -5, 5, 7);
            Ini.ReadBool(name, true);
            Ini.KeyExists(name);
        }
    }
    return content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string file = fuzz::WriteScratchFile("in.ini", fuzz::AsText(Data, Size));
    TContent first;
    std::map<std::string, std::string> names; // lower-cased section -> name as read
    {
        TIniFile in(file, false);
        first = ReadAll(in);
        for (const std::string& section : in.SectionNames())
            names[Lower(section)] = section;
    }

    const std::string copy = fuzz::ScratchFolder() + "copy.ini";
    {
        TIniFile in(file, false);
        TIniFile out(copy, true);
        for (const auto& [low, values] : first) {
            const std::string& section = names[low];
            in.OpenKey(section);
            out.OpenKey(section);
            for (const std::string& name : in.ValueNames(section))
                out.WriteString(name, in.ReadString(name, ""));
        }
        out.UpdateFile();
    }
    TIniFile back(copy, false);
    const TContent second = ReadAll(back);
    for (const auto& [section, values] : first) {
        auto it = second.find(section);
        MV_FUZZ_CHECK(it != second.end(), "section [" + section + "] lost when written back");
        for (const auto& [name, value] : values) {
            auto v = it->second.find(name);
            MV_FUZZ_CHECK(v != it->second.end(),
                          "value \"" + name + "\" of [" + section + "] lost when written back");
            MV_FUZZ_CHECK(v->second == value,
                          "value \"" + name + "\" of [" + section + "] changed when written back");
        }
    }
    MV_FUZZ_CHECK(second.size() == first.size(), "sections added when written back");
    return 0;
}
