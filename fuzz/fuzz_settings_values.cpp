// Long strings stored in parts and hex byte-array values (TSettingsStorage): the input is an
// INI settings file. Every section is read as a long string and as a byte array; every value
// found is then stored as a long string and as a byte array and must read back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Settings.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string file = fuzz::WriteScratchFile("values.ini", fuzz::AsText(Data, Size));
    std::vector<std::string> values;
    {
        TIniFile in(file, false);
        for (const std::string& section : in.SectionNames()) {
            in.ReadLongString(section, "\x01"
                                       "default");
            in.ReadBinary(section);
            in.OpenKey(section);
            for (const std::string& name : in.ValueNames(section))
                if (values.size() < 64) values.push_back(in.ReadString(name, ""));
        }
    }
    for (const std::string& v : values) {
        std::vector<uint8_t> bytes(v.size() / 2);
        const size_t n = HexToBytes(v, bytes);
        MV_FUZZ_CHECK(n <= bytes.size(), "HexToBytes wrote past its buffer");
    }

    const std::string copy = fuzz::ScratchFolder() + "values-copy.ini";
    {
        TIniFile out(copy, true);
        for (size_t i = 0; i < values.size(); ++i) {
            out.WriteLongString("s" + std::to_string(i), values[i]);
            out.WriteBinary("b" + std::to_string(i),
                            {reinterpret_cast<const uint8_t*>(values[i].data()), values[i].size()});
        }
        out.UpdateFile();
    }
    TIniFile back(copy, false);
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        MV_FUZZ_CHECK(back.ReadLongString("s" + std::to_string(i), "\x01"
                                                                   "default") == v,
                      "long string of " + std::to_string(v.size()) + " bytes read back changed");
        const std::vector<uint8_t> bytes = back.ReadBinary("b" + std::to_string(i));
        MV_FUZZ_CHECK(std::string(bytes.begin(), bytes.end()) == v,
                      "byte array of " + std::to_string(v.size()) + " bytes read back changed");
    }
    return 0;
}
