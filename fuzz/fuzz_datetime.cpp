// Date and time pictures and date-time parts (foundation/DateTimeFormats, SystemRoutines): the
// input is lines of text: a picture, a date-time value (a day number with fraction, as stored
// in documents, or "nan", "inf", "1e300"), a language identifier and the stored picture
// overrides of that language. The value is decoded into parts and formatted with the picture
// and with every picture of the language; the picture is read as an ISO date and time too.
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "foundation/DateTimeFormats.h"
#include "foundation/SystemRoutines.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

double ParseDouble(const std::string& s, double Default) {
    double v = Default;
    const char* b = s.data();
    if (!s.empty() && s[0] == '+') ++b;
    std::from_chars(b, s.data() + s.size(), v);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const auto f = fuzz::SplitFields(fuzz::AsText(Data, Size), 4);
    const std::string& picture = f[0];
    const TDateTime value = ParseDouble(f[1], 45000.5);
    const uint32_t lang = uint32_t(fuzz::ParseNumber(f[2], 0x0409));

    const TDateTimeParts parts = DecodeDateTimeParts(value);
    TDateTime encoded = 0;
    TryEncodeDateTime(parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second,
                      parts.MSec, encoded);
    DateToDayNumber(value);
    FormatISODateTime(value);
    LocalDateTimeToUnix(value);
    FormatDateTimePicture(picture, value, lang);
    TDateTime iso = 0;
    if (ParseISODateTime(picture, iso)) FormatISODateTime(iso);
    GetDateFormatLangIndex(lang);

    TLangDateTimeFormatInfo info(lang, int32_t(fuzz::ParseNumber(f[1], 0)),
                                 int32_t(fuzz::ParseNumber(f[2], 0)), 0, f[3]);
    // A few of the language's pictures: each list entry is formatted once already.
    const auto items = info.GetFormatList(dtkDate | dtkTime, true);
    for (size_t i = 0; i < items.size() && i < 4; ++i)
        FormatDateTimePicture(items[i].Picture, value, lang);
    info.OverridesText();
    for (int32_t i = -1; i < 3; ++i)
        info.Picture(i);
    return 0;
}
