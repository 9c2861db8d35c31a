/*
 * Turns date-times into text for a language and keeps the per-language picture lists that users
 * choose from and override. A picture passes through fixed steps: the user's locale forms and
 * separators are written in, the time part is cut out, lone French day numbers are marked, then
 * both parts are formatted apart and joined. The lists refer to pictures by position in one of
 * three built-in tables, and an override replaces the picture at its position without moving the
 * others. The last routines serve the options: folders, and a colour dialog reached through a
 * hook.
 */
#include "foundation/DateTimeFormats.h"
#include "foundation/Hooks.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

// Positions matter in all three tables: default and last-used choices are indexes, and overrides
// are matched line by line. Entries 0 and 1 must stay the locale's own dates, because languages
// other than the user's start at index 2. Pictures that show only a time stand at the end, after
// those that combine date and time.
const char* const kSetOther[] = {"ddddd",
                                 "dddddd",
                                 "dd MMMM yyyy",
                                 "dd/MM/yy",
                                 "yyyy-MM-dd",
                                 "dd-MMM-yy",
                                 "dd.MM.yyyy",
                                 "dd MMM. yy",
                                 "MMMM yy",
                                 "MMM-yy",
                                 "dd/MM/yyyy HH:mm",
                                 "dd/MM/yyyy HH:mm:ss",
                                 "dd/MM/yyyy HH:mm tt",
                                 "dd/MM/yyyy HH:mm:ss tt",
                                 "dddd, dd MMMM yyyy, HH:mm",
                                 "dddd, dd MMMM yyyy, hh:mm tt",
                                 "dddd, dd MMMM yyyy, HH:mm:ss",
                                 "dddd, dd MMMM yyyy, hh:mm:ss tt",
                                 "HH:mm",
                                 "HH:mm:ss",
                                 "h:mm tt",
                                 "h:mm:ss tt"};

const char* const kSetEnglishUS[] = {"ddddd",
                                     "dddddd",
                                     "MMMM dd, yyyy",
                                     "dd MMMM yyyy",
                                     "M/dd/yy",
                                     "yyyy-MM-dd",
                                     "dd-MMM-yy",
                                     "M.dd.yyyy",
                                     "MMM. dd, yy",
                                     "MMMM yy",
                                     "M/dd/yyyy HH:mm",
                                     "M/dd/yyyy HH:mm:ss",
                                     "M/dd/yyyy HH:mm tt",
                                     "M/dd/yyyy HH:mm:ss tt",
                                     "dddd, MMMM dd, yyyy, HH:mm",
                                     "dddd, MMMM dd, yyyy, hh:mm tt",
                                     "dddd, MMMM dd, yyyy, HH:mm:ss",
                                     "dddd, MMMM dd, yyyy, hh:mm:ss tt",
                                     "HH:mm",
                                     "HH:mm:ss",
                                     "h:mm tt",
                                     "h:mm:ss tt"};

// Words such as 'le' are quoted so that their letters are not read as picture letters. This table
// is longer than the other two, so an index from one language may not exist in another.
const char* const kSetFrench[] = {"ddddd",
                                  "dddddd",
                                  "dd/MM/yy",
                                  "'le' dd/MM/yy",
                                  "dd/MM/yyyy",
                                  "'le' dd/MM/yyyy",
                                  "dd.MM.yyyy",
                                  "dd.MM.yy",
                                  "yy-MM-dd",
                                  "dddd d MMMM yyyy",
                                  "'le' d MMMM yyyy",
                                  "dddd, 'le' d MMMM yyyy",
                                  "'le' dddd d MMMM yyyy",
                                  "d MMMM, yyyy",
                                  "dd-MMM-yyyy",
                                  "dd-MMM-yy",
                                  "MMMM yyyy",
                                  "dd/MM/yyyy HH:mm:ss",
                                  "dddd, d MMMM yyyy HH:mm:ss",
                                  "dddd, d MMMM yyyy HH:mm",
                                  "dddd, hh:mm",
                                  "d MMMM yyyy, hh:mm",
                                  "dd-MMM-yy, hh:mm",
                                  "dddd, dd-MMM-yy hh:mm",
                                  "dd-MMM-yy, HH:mm",
                                  "dd-MMM-yy, HH:mm:ss",
                                  "dddd d MMMM yyyy, hh:mm",
                                  "dddd d MMMM yyyy, hh:mm:ss",
                                  "HH:mm",
                                  "HH:mm:ss",
                                  "hh 'h' mm"};

// Each row gives the number of pictures, the number of date pictures, the default time index and
// the table. In the first row 18 date pictures take indexes 0-17, times take 18-21, and the
// default time 18 is "HH:mm"; in the French row times take 28-30. Adding a picture to a table
// means changing these numbers too, since nothing derives them from the arrays.
const TDateTimePictureSet kSets[3] = {
    {22, 18, 18, kSetOther},
    {22, 18, 18, kSetEnglishUS},
    {31, 28, 28, kSetFrench},
};

bool IsUserDefaultLanguage(uint32_t lang) {
    // The low 16 bits hold the language with its sublanguage, so 0x0809 does not match a user
    // default of 0x0409; higher bits of the locale number are ignored.
    return (lang & 0xFFFF) == (platform::UserDefaultLcid() & 0xFFFF);
}

WideString Pad2(int v) {
    WideString s;
    // Only a leading zero is added and nothing is cut: 5 gives "05", 12 gives "12".
    if (v < 10) s += u'0';
    for (char c : std::to_string(v))
        s += char16_t(c);
    return s;
}

WideString Number(int v) {
    WideString s;
    for (char c : std::to_string(v))
        s += char16_t(c);
    return s;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Private-use characters that stand, inside quotes, for the time part and for a French day
// number while the date part is formatted.
constexpr char16_t TimePlaceholder = u'\uE000';
constexpr char16_t FrenchDayMarker = u'\uE001';

// Formats one picture with the names of a language: runs of d, M, y, h, H, m, s and t are
// replaced, text in single (or double) quotes is copied, every other character stays.
// False when the language has no names (the caller falls back to the user's language).
bool FormatPicture(const WideString& picture, const TDateTimeParts& p, int dayOfWeek, double value,
                   uint32_t lang, WideString& out) {
    // The names are read only when the picture shows one (they are costly to make).
    std::optional<platform::TLocaleDateNames> loaded;
    // Set when a name is wanted but the language has none. Formatting still runs to the end, and
    // the false result tells the caller to discard the text.
    bool noNames = false;
    enum TNames { ShortDays, Days, ShortMonths, Months, AmPm };
    auto name = [&](TNames which, int index) -> WideString {
        if (!loaded) loaded = platform::LocaleDateNames(lang);
        const platform::TLocaleDateNames& names = *loaded;
        // Missing day or month names mark the whole language as nameless, even when only an AM/PM
        // text was asked for.
        if (names.Days.empty() || names.Months.empty()) {
            noNames = true;
            return WideString();
        }
        const std::vector<WideString>& list = which == ShortDays     ? names.ShortDays
                                              : which == Days        ? names.Days
                                              : which == ShortMonths ? names.ShortMonths
                                              : which == Months      ? names.Months
                                                                     : names.AmPm;
        // An index outside the list gives an empty text without setting noNames, so the fallback
        // to the user's language does not start.
        if (index < 0 || size_t(index) >= list.size()) return WideString();
        return list[size_t(index)];
    };
    // Day 25569 of the date-time count is 1 January 1970, so the value becomes milliseconds since
    // then: 25569.5 gives 43200000, noon of that day.
    auto localeDate = [&](platform::TLocaleDateStyle style) {
        // The date-time is local wall time; it is formatted as such in UTC.
        return platform::FormatLocaleDate(lang, style, (value - 25569.0) * 86400000.0);
    };

    out.clear();
    size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'' || c == u'"') {
            // A quoted text ends at the same kind of quote that opened it, so an apostrophe can
            // stand inside double quotes. Without a closing quote the rest of the picture is
            // copied.
            size_t end = picture.find(c, i + 1);
            if (end == WideString::npos) end = picture.size();
            out += picture.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The length of a run of equal characters selects the form, so "d", "dd", "ddd" and "dddd"
        // each print differently.
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        switch (c) {
        case u'd':
            // Runs of five or more are rarely met here, because ExpandLocaleTokens has already
            // replaced "ddddd" and "dddddd" where they stand alone. They remain when other letters
            // touch them, as in "dddddMMMM".
            if (run == 1)
                out += Number(p.Day);
            else if (run == 2)
                out += Pad2(p.Day);
            else if (run == 3)
                out += name(ShortDays, dayOfWeek);
            else if (run == 4)
                out += name(Days, dayOfWeek);
            else if (run == 5)
                out += localeDate(platform::TLocaleDateStyle::Short);
            else
                out += localeDate(platform::TLocaleDateStyle::Full);
            break;
        case u'M':
            // Months count from 1 but the name lists from 0, hence the minus one for the name
            // forms.
            if (run == 1)
                out += Number(p.Month);
            else if (run == 2)
                out += Pad2(p.Month);
            else if (run == 3)
                out += name(ShortMonths, p.Month - 1);
            else
                out += name(Months, p.Month - 1);
            break;
        case u'y':
            // For 2005, "y" gives "5", "yy" gives "05" and any longer run gives "2005".
            if (run == 1)
                out += Number(p.Year % 100);
            else if (run == 2)
                out += Pad2(p.Year % 100);
            else
                out += Number(p.Year);
            break;
        case u'h': {
            // On the twelve-hour clock both hour 0 and hour 12 read 12, and hour 13 reads 1.
            int h = p.Hour % 12 == 0 ? 12 : p.Hour % 12;
            out += run == 1 ? Number(h) : Pad2(h);
            break;
        }
        case u'H':
            out += run == 1 ? Number(p.Hour) : Pad2(p.Hour);
            break;
        case u'm':
            out += run == 1 ? Number(p.Minute) : Pad2(p.Minute);
            break;
        case u's':
            out += run == 1 ? Number(p.Second) : Pad2(p.Second);
            break;
        case u't': {
            // The name list holds the morning text at 0 and the afternoon text at 1. A language
            // that has names but no such text gets the English "AM" or "PM"; a single "t" shows
            // just the first character.
            WideString ampm = name(AmPm, p.Hour < 12 ? 0 : 1);
            if (ampm.empty()) ampm = p.Hour < 12 ? u"AM" : u"PM";
            out += run == 1 ? ampm.substr(0, 1) : ampm;
            break;
        }
        default:
            // Separators and other letters are copied for the whole run; "/" and ":" need no
            // handling here because step 1 has already replaced them.
            out.append(run, c);
            break;
        }
        i += run;
    }
    return !noNames;
}

// Step 1: the locale's own forms and separators put in. Quoted text stays as it is.
WideString ExpandLocaleTokens(const WideString& picture) {
    // The forms come from the user's locale, whatever language the names are later taken from.
    const platform::TLocaleDateTimePictures user =
        platform::LocaleDateTimePictures(platform::UserDefaultLcid());
    // A separator containing letters is quoted, as otherwise an "h" between hours and minutes
    // would be formatted as an hour.
    auto quotedIfLetters = [](const WideString& sep) {
        for (char16_t c : sep)
            if (IsAsciiLetter(c)) return u"'" + sep + u"'";
        return sep;
    };
    WideString out;
    size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // The quotes are kept in the output, since the later steps still need them to tell
            // literal text from picture letters.
            size_t end = picture.find(u'\'', i + 1);
            end = end == WideString::npos ? picture.size() : end + 1;
            out += picture.substr(i, end - i);
            i = end;
        } else if (IsAsciiLetter(c)) {
            size_t end = i;
            while (end < picture.size() && IsAsciiLetter(picture[end]))
                ++end;
            // The whole run of letters must equal a token: "ddddd" is replaced, while "dddddMMMM"
            // is one run and passes unchanged. Inserted forms are not scanned again, so their own
            // separators stay as the locale gives them.
            const WideString run = picture.substr(i, end - i);
            if (run == u"ddddd")
                out += user.ShortDate;
            else if (run == u"dddddd")
                out += user.LongDate;
            else if (run == u"ttttt")
                out += user.Time;
            else
                out += run;
            i = end;
        } else if (c == u'/') {
            out += quotedIfLetters(user.DateSeparator);
            ++i;
        } else if (c == u':') {
            out += quotedIfLetters(user.TimeSeparator);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool IsTimeStart(char16_t c) {
    // Case matters: "m" is a minute, while "M" is a month and belongs to the date part.
    return c == u'H' || c == u'h' || c == u'm' || c == u's' || c == u't';
}
bool IsTimeChar(char16_t c) {
    return IsTimeStart(c) || c == u' ' || c == u'\'' || c == u'.' || c == u'/' || c == u':';
}

// Step 2: the time part is the run from the first time letter outside quotes over time
// letters, spaces, quotes and separators; in the date part it becomes a placeholder.
void SplitTimePart(const WideString& picture, WideString& datePart, WideString& timePart) {
    bool quoted = false;
    size_t start = WideString::npos;
    // Quoted letters must not start the time part. Only the first time run is cut out; time
    // letters further on stay in the date part and are formatted there.
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == u'\'') {
            quoted = !quoted;
        } else if (!quoted && IsTimeStart(picture[i])) {
            start = i;
            break;
        }
    }
    if (start == WideString::npos) {
        datePart = picture;
        timePart.clear();
        return;
    }
    size_t end = start;
    // In "HH:mm 'Uhr'" the scan enters the quote and stops at "U", so the end goes back to just
    // before the quote. The time part is then "HH:mm " and 'Uhr' stays whole in the date part. In
    // "hh 'h' mm" the quoted letter is itself a time character, so the run goes on to the end.
    size_t lastBalanced = start; // the run never ends inside an open quote
    quoted = false;
    while (end < picture.size() && IsTimeChar(picture[end])) {
        if (picture[end] == u'\'') quoted = !quoted;
        ++end;
        if (!quoted) lastBalanced = end;
    }
    end = lastBalanced;
    timePart = picture.substr(start, end - start);
    // The placeholder is quoted so that FormatPicture copies it unchanged.
    datePart = picture.substr(0, start) + u"'" + TimePlaceholder + u"'" + picture.substr(end);
}

// Step 3: in French, a day number standing alone ("d" with no letter next to it) becomes
// a marker, so that the first of the month can read "1er".
WideString MarkFrenchDays(const WideString& datePart) {
    WideString out;
    bool quoted = false;
    for (size_t i = 0; i < datePart.size(); ++i) {
        const char16_t c = datePart[i];
        if (c == u'\'') quoted = !quoted;
        // In "dddd d MMMM" only the middle "d" has no letter on either side and is marked; "dd"
        // and "dddd" keep their usual meaning.
        const bool alone = !quoted && c == u'd' && (i == 0 || !IsAsciiLetter(datePart[i - 1])) &&
                           (i + 1 >= datePart.size() || !IsAsciiLetter(datePart[i + 1]));
        if (alone) {
            out += u'\'';
            out += FrenchDayMarker;
            out += u'\'';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

WideString FormatDateTimeLocale(std::u16string_view Picture, uint32_t Lang, TDateTime Value) {
    TDateTimeParts p;
    if (!TryDecodeDateTimeParts(Value, p)) return WideString(); // no date to show
    const int64_t days = int64_t(std::floor(Value));
    // Adding 7 before the last remainder keeps the result in 0-6 for days before day 0 too. Day
    // 25569 leaves 5, and (5 + 13) % 7 is 4, a Thursday.
    const int dayOfWeek = int(((days % 7) + 7 + 6) % 7); // 0 Sunday; day 0 was a Saturday

    // Expansion must come first: the user's own forms can bring in time letters and lone "d"s that
    // the next two steps have to find.
    const WideString picture =
        ExpandLocaleTokens(Picture.empty() ? WideString(u"ddddd") : WideString(Picture));
    WideString datePart, timePart;
    SplitTimePart(picture, datePart, timePart);
    const uint32_t user = platform::UserDefaultLcid();
    // The low ten bits are the primary language, so 0x040C and 0x0C0C both give 0x0C. Language 0
    // counts as the user's for this test.
    const uint32_t primary = (Lang != 0 ? Lang : user) & 0x3FF;
    const bool french = primary == 0x0C;
    if (french) datePart = MarkFrenchDays(datePart);

    // Each part falls back to the user's language on its own, so a date may need the fallback
    // while its time does not. The second result is not checked: FormatPicture clears the output
    // first, and whatever the user's language yields is kept.
    auto format = [&](const WideString& part) {
        WideString out;
        if (!FormatPicture(part, p, dayOfWeek, Value, Lang, out))
            FormatPicture(part, p, dayOfWeek, Value, user, out);
        return out;
    };
    WideString out = format(datePart);
    if (french) {
        const WideString day = p.Day == 1 ? WideString(u"1er") : Number(p.Day);
        // The loop ends because the inserted text holds no marker. In French on 1 May 2024 at
        // 09:05, "d MMMM yyyy HH:mm" becomes a marked day, month, year and time placeholder, and
        // reads "1er mai 2024 09:05" once both are filled in.
        for (size_t at; (at = out.find(FrenchDayMarker)) != WideString::npos;)
            out.replace(at, 1, day);
    }
    const size_t at = out.find(TimePlaceholder);
    if (at != WideString::npos) out.replace(at, 1, format(timePart));
    return out;
}

std::string ExpandDateFormat(const std::string& Picture) {
    return platform::WideToAnsiAcp(ExpandLocaleTokens(platform::AnsiToWideAcp(Picture)));
}

int32_t GetDateFormatLangIndex(uint32_t Lang) {
    if ((Lang & 0x3FF) == 0x0C) return 2; // French, any sublanguage
    // The sublanguage counts here: 0x0409 takes the United States set, while 0x0809 falls through
    // to the general one.
    if ((Lang & 0xFFFF) == 0x0409) return 1;
    return 0;
}

const TDateTimePictureSet& DateTimePictureSet(int32_t SetIndex) {
    // An index outside the three sets takes the general set, so a caller gets a valid reference
    // for any number.
    return kSets[SetIndex >= 0 && SetIndex < 3 ? SetIndex : 0];
}

std::string FormatDateTimePicture(const std::string& Picture, TDateTime Value, uint32_t Lang) {
    return platform::WideToAnsiAcp(
        FormatDateTimeLocale(platform::AnsiToWideAcp(Picture), Lang, Value));
}

// ---------------------------------------------------------------------------------------

TLangDateTimeFormatInfo::TLangDateTimeFormatInfo(uint32_t Lang, int32_t DefDateFmt,
                                                 int32_t DefTimeFmt, int32_t LastDateFmt,
                                                 const std::string& OverridesText)
    : Lang(Lang) {
    // Set() reads the member Lang, which the initialiser list has already filled in.
    const TDateTimePictureSet& set = Set();
    size_t pos = 0;
    // Lines may end in CR LF, CR or LF. Blank lines are kept because a line's position is its
    // picture index: "A", blank, "B" overrides pictures 0 and 2 and leaves 1 built-in.
    while (pos < OverridesText.size() && int32_t(Overrides.size()) < set.Count) {
        size_t end = OverridesText.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = OverridesText.size();
        Overrides.push_back(OverridesText.substr(pos, end - pos));
        pos = end;
        if (pos < OverridesText.size() && OverridesText[pos] == '\r') ++pos;
        if (pos < OverridesText.size() && OverridesText[pos] == '\n') ++pos;
    }
    // Picture() indexes this vector up to the set's count without a check of its own, so the size
    // must stay equal to that count.
    Overrides.resize(size_t(set.Count));
    // The parameters hide the members of the same name, hence "this->". A default date must lie
    // among the date pictures, otherwise it becomes 0.
    this->DefDateFmt = DefDateFmt >= 0 && DefDateFmt < set.DateCount ? DefDateFmt : 0;
    this->DefTimeFmt =
        DefTimeFmt >= set.DateCount && DefTimeFmt < set.Count ? DefTimeFmt : set.DefaultTime;
    // The last used picture may be a date or a time. When unset it follows the default date, which
    // must therefore be settled first.
    this->LastDateFmt =
        LastDateFmt >= 0 && LastDateFmt < set.Count ? LastDateFmt : this->DefDateFmt;
    // The locale's own short and long dates are offered only for the user's language.
    if (!IsUserDefaultLanguage(Lang)) {
        // With -1 for all three indexes in a language other than the user's, both date indexes
        // first become 0 and are then raised to 2.
        if (this->DefDateFmt < 2) this->DefDateFmt = 2;
        if (this->LastDateFmt < 2) this->LastDateFmt = 2;
    }
}

const TDateTimePictureSet& TLangDateTimeFormatInfo::Set() const {
    return DateTimePictureSet(GetDateFormatLangIndex(Lang));
}

std::string TLangDateTimeFormatInfo::Picture(int32_t Index) const {
    const TDateTimePictureSet& set = Set();
    // The override text is returned as stored, without expanding locale forms;
    // FormatDateTimePicture does that when the picture is used.
    if (Index < 0 || Index >= set.Count) return std::string();
    const std::string& o = Overrides[size_t(Index)];
    return o.empty() ? std::string(set.Pictures[Index]) : o;
}

std::vector<TDateTimeFormatItem> TLangDateTimeFormatInfo::GetFormatList(int32_t Kinds,
                                                                        bool Unique) const {
    const TDateTimePictureSet& set = Set();
    std::vector<TDateTimeFormatItem> items;
    // Skipped pictures still count, so each item's Index is its position in the set and not its
    // position in the returned list.
    int32_t first = IsUserDefaultLanguage(Lang) ? 0 : 2;
    for (int32_t i = first; i < set.Count; ++i) {
        bool isDate = i < set.DateCount;
        if ((isDate && (Kinds & dtkDate)) || (!isDate && (Kinds & dtkTime)))
            items.push_back({Picture(i), i});
    }
    if (Unique && items.size() > 1) {
        // One moment serves for all samples, so differences come from the pictures alone. For a
        // French user whose short date is "dd/MM/yyyy", pictures 0 and 4 print alike and 4 is
        // dropped.
        TDateTime now = NowDateTime();
        std::vector<std::string> samples;
        for (const auto& it : items)
            samples.push_back(FormatDateTimePicture(it.Picture, now, Lang));
        // The inner loop runs backwards so that erasing does not shift entries still to be
        // compared. Both lists are erased together to keep a sample at the index of its item.
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = items.size(); j-- > i + 1;)
                if (samples[j] == samples[i]) {
                    items.erase(items.begin() + std::ptrdiff_t(j));
                    samples.erase(samples.begin() + std::ptrdiff_t(j));
                }
    }
    return items;
}

std::string TLangDateTimeFormatInfo::OverridesText() const {
    std::string text;
    for (size_t i = 0; i < Overrides.size(); ++i) {
        // The break goes between lines, not after the last. Trailing empty overrides may yield one
        // line fewer when read back, which the constructor's resize makes good.
        if (i) text += "\r\n";
        text += Overrides[i];
    }
    return text;
}

TLangDateTimeFormatInfo& TDateTimeFormatInfo::GetLangInfo(uint32_t Lang) {
    for (size_t i = Items.size(); i-- > 0;)
        if (Items[i]->Lang == Lang) return *Items[i];
    // The -1 values ask the constructor for the set's defaults. Entries are held by pointer, so a
    // returned reference stays valid while the list grows, but not after Assign clears it.
    Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(Lang, -1, -1, -1, std::string()));
    return *Items.back();
}

void TDateTimeFormatInfo::Assign(const TDateTimeFormatInfo& Source) {
    // Clearing Items would destroy the source if both were the same object.
    if (&Source == this) return;
    Items.clear();
    for (const auto& s : Source.Items) {
        // Overrides travel as text and are split again by the constructor, so an override must not
        // contain a line break. Modified is not a constructor argument and is copied separately.
        auto copy = std::make_unique<TLangDateTimeFormatInfo>(s->Lang, s->DefDateFmt, s->DefTimeFmt,
                                                              s->LastDateFmt, s->OverridesText());
        copy->Modified = s->Modified;
        Items.push_back(std::move(copy));
    }
}

// ---------------------------------------------------------------------------------------

std::string GetDefaultDocFolder() {
    std::string folder;
    if (Options.LoadSave.UseDocFolder) {
        folder = Options.LoadSave.DocFolder;
        // No folder set: the user's documents folder, not the file system's root.
        if (folder.empty()) folder = platform::UserDocumentsFolder().string();
    } else {
        // With an error code, current_path returns an empty path on failure instead of throwing.
        std::error_code ec;
        folder = std::filesystem::current_path(ec).string();
    }
    // The empty test comes first because back() must not be called on an empty string.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string ResolveProgramFolderPath(const std::string& FileName) {
    // Any "/" counts, so a relative name such as "sub/a.txt" is also returned unchanged. The
    // folder is joined without a separator, so ProgramFolder has to end in one.
    if (FileName.find('/') != std::string::npos) return FileName;
    return ProgramFolder + FileName;
}

bool ExecuteMoreColorsDialog() {
    const auto& dialog = FoundationHooks().RunColorDialog;
    if (!dialog) return false;
    // The dialog works on a local copy, and the option is written only after it reports success.
    int32_t color = Options.Colors.MoreCols;
    if (!dialog(color)) return false;
    Options.Colors.MoreCols = color;
    return true;
}

} // namespace mv
