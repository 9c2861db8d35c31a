// Locale names to identifiers and back (platform/base, foundation/CodePages): the input is a
// locale name or language tag as it comes from the environment (LC_ALL, LANG) or from a
// document. The identifier it gives is turned back into names and locale data.
#include <cstdlib>
#include <string>

#include "foundation/CodePages.h"
#include "fuzz/FuzzSupport.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

using namespace mv;

namespace {

void QueryLcid(uint32_t lcid) {
    platform::LcidToLocaleName(lcid);
    LCIDToLanguageTag(lcid);
    GetLanguageName(lcid);
    GetLanguageNameW(lcid);
    GetLocaleAnsiCodePage(lcid);
    GetLocaleCharset(lcid, true);
    platform::LocaleAnsiCodePage(lcid);
    platform::LocaleLanguageName(lcid);
    platform::LocaleMeasurementSystem(lcid);
    platform::LocaleDecimalSeparator(lcid);
    platform::LocaleDigitGrouping(lcid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string name(fuzz::AsText(Data, Size));
    const uint32_t lcid = platform::LocaleNameToLcid(name);
    QueryLcid(lcid);
    const uint32_t fromTag = LanguageTagToLCID(name);
    if (fromTag != lcid) QueryLcid(fromTag);
    QueryLcid(uint32_t(fuzz::LeadingBytes(name, 4)));
    // The same name read from the environment, as at start-up.
    if (name.find('\0') == std::string::npos) {
        setenv("LC_ALL", name.c_str(), 1);
        platform::UserDefaultLcid();
        unsetenv("LC_ALL");
    }
    return 0;
}
