// Option records read by the options holder from a settings store: the input is the store's
// file, a registry file when it starts with the registry file's header line and an INI
// settings file otherwise. Every option of the record is read from it, then the record is
// written to a fresh INI file and read back from there.
#include <string>
#include <string_view>

#include "foundation/DateTimeFormats.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

// A host with fixed surroundings that never opens a window or looks at the real disk.
class TFuzzHost : public TOptionsHost {
public:
    TOptionsEnvironment Environment() override {
        TOptionsEnvironment env;
        env.Today = 2024 * 365 + 3 * 31 + 5;
        env.UserName = "fuzz";
        env.CurrentFolder = fuzz::ScratchFolder();
        env.DocumentsFolder = fuzz::ScratchFolder();
        return env;
    }
    bool HasCommandLineSwitch(int32_t) override { return false; }
    void ShowError(const std::string&) override {}
    bool IsWritableFormat(const std::string& Ext) override { return Ext == "rtf"; }
    bool FileExists(const std::string& FileName) override { return FileName.size() % 2 == 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzHost host;
    static bool ready = [] {
        SetProgramLocation(fuzz::ScratchFolder() + "mervolin", "");
        return true;
    }();
    (void)ready;
    const std::string_view text = fuzz::AsText(Data, Size);
    TOptionsHolder holder;
    holder.SetHost(&host);
    holder.RegistryFile = fuzz::ScratchFolder() + "options-registry";
    TDateTimeFormatInfo dateTime;
    TOptions options;
    options.DateTime = &dateTime;
    if (text.substr(0, 7) == "MVREG1\n") {
        TRegistryEx reg(fuzz::WriteScratchFile("options-in-registry", text));
        reg.Path = OptionsRootKey;
        holder.ReadOptions(options, reg);
    } else {
        TIniFile in(fuzz::WriteScratchFile("options-in.ini", text), false);
        in.Path = OptionsRootKey;
        holder.ReadOptions(options, in);
    }
    const std::string copy = fuzz::ScratchFolder() + "options-copy.ini";
    holder.SaveToIniFile(options, copy);
    TIniFile back(copy, false);
    back.Path = OptionsRootKey;
    TDateTimeFormatInfo dateTimeBack;
    TOptions again;
    again.DateTime = &dateTimeBack;
    holder.ReadOptions(again, back);
    return 0;
}
