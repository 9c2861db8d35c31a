/*
 * Converts between day-number date-times, calendar parts, Unix seconds and ISO text, and gathers
 * small helpers for scaling, memory cells and desktop facts. Calendar arithmetic rests on
 * DaysFromCivil and CivilFromDays, while daylight saving and zone rules are left to mktime and the
 * platform layer. Text with a zone is turned into UTC seconds and then into local time; formatting
 * takes the opposite way. Desktop questions are passed to the installed hooks, and each has a
 * fixed answer for when its hook is empty. The screen resolution is a file-level value that
 * scaling reads at each call.
 */
#include "foundation/SystemRoutines.h"
#include "foundation/Hooks.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/base/FileSystem.h"

namespace mv {

namespace {

constexpr int64_t kUnixEpochDay = 25569; // 1970-01-01 as a day number of TDateTime
constexpr double kMsPerDay = 86400000.0;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years or 146097 days, and the adjustment makes the division round down for
    // negative years. For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day of year
    // 306, so 584388 + 135080 - 719468 = 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year and eras.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. Day 0 has doe 135080, which
    // gives (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, because it indexes the table; TryEncodeDateTime tests the month
// before it calls this.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Local time of a broken-down local date as Unix seconds (the zone rules of that date).
int64_t LocalPartsToUnix(const TDateTimeParts& p) {
    std::tm t{};
    t.tm_year = p.Year - 1900;
    t.tm_mon = p.Month - 1;
    t.tm_mday = p.Day;
    t.tm_hour = p.Hour;
    t.tm_min = p.Minute;
    t.tm_sec = p.Second;
    // A negative value lets mktime decide whether daylight saving applies on that date.
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

// An empty string is refused too, so std::stoi is never handed text without digits.
bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The desktop facts are hooks the window layer installs.
const TFoundationHooks& Desktop() {
    return FoundationHooks();
}

int32_t g_screenPpi = 96;

} // namespace

// Result is written only on success, so a caller's default survives an impossible date. Before the
// origin the time is subtracted: 06:00 on day -1 is stored as -1.25.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec,
                       TDateTime& Result) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month))
        return false;
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
        MSec < 0 || MSec > 999)
        return false;
    const double date = double(DaysFromCivil(Year, Month, Day) + kUnixEpochDay);
    const double time = (((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + MSec) / kMsPerDay;
    // Before the origin the fraction still counts forward from midnight.
    Result = date < 0 ? date - time : date + time;
    return true;
}

bool TryDecodeDateTimeParts(TDateTime Value, TDateTimeParts& p) {
    p = TDateTimeParts();
    // Days of the years 1 to 9999, the dates TryEncodeDateTime makes; outside them (and for
    // NaN) the conversions below to whole days would be undefined.
    if (!(Value > -693594.0 && Value < 2958466.0)) return false;
    // The whole part is cut toward zero and the fraction taken without its sign, matching how
    // TryEncodeDateTime stores early dates: -1.25 gives day -1 and 21600000 ms, which is 06:00.
    double dayPart = std::trunc(Value);
    int64_t ms = std::llround(std::fabs(Value - dayPart) * kMsPerDay);
    int64_t day = int64_t(dayPart);
    if (ms >= int64_t(kMsPerDay)) {
        ms -= int64_t(kMsPerDay);
        day += Value < 0 ? -1 : 1;
    }
    CivilFromDays(day - kUnixEpochDay, p.Year, p.Month, p.Day);
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MSec = int(ms % 1000);
    return true;
}

TDateTimeParts DecodeDateTimeParts(TDateTime Value) {
    TDateTimeParts p;
    TryDecodeDateTimeParts(Value, p);
    return p;
}

TDateTime UnixToLocalDateTime(int64_t Seconds) {
    std::tm local{};
    if (!platform::LocalCalendarTime(Seconds, local)) return 0;
    TDateTime r = 0;
    // A leap second can arrive as 60, which TryEncodeDateTime would refuse, so it is held at 59.
    // The result is 0 when the time can't be converted.
    TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, std::min(local.tm_sec, 59), 0, r);
    return r;
}

int64_t LocalDateTimeToUnix(TDateTime Value) {
    return LocalPartsToUnix(DecodeDateTimeParts(Value));
}

bool BatchConversionRunning = false;

TDateTime NowDateTime() {
    int64_t secs = 0;
    int32_t ms = 0;
    platform::WallClockNow(secs, ms);
    TDateTime r = UnixToLocalDateTime(secs);
    // The conversion works in whole seconds, so the milliseconds are added afterwards as a
    // fraction of a day.
    return r + double(ms) / kMsPerDay;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits, so it can't overflow before the division. 7 * 50 / 100
    // gives quotient 3 and remainder 50, which rounds to 4; with -7 the result is -4.
    int64_t num = int64_t(a) * b;
    int64_t q = num / c, r = num % c;
    // Round half away from zero, like the system's MulDiv.
    if (2 * std::llabs(r) >= std::llabs(int64_t(c))) q += ((num < 0) != (c < 0)) ? -1 : 1;
    return int32_t(q);
}

int32_t PercentOf(int32_t Value, int32_t Percent) {
    return MulDiv(Value, Percent, 100);
}

void SetScreenPixelsPerInch(int32_t Ppi) {
    // A resolution of 0 or less falls back to 96, at which ScaleByScreenDPI leaves sizes
    // unchanged. At 144, 10 pixels become 15.
    g_screenPpi = Ppi > 0 ? Ppi : 96;
}
int32_t ScreenPixelsPerInch() {
    return g_screenPpi;
}
int32_t ScaleByScreenDPI(int32_t Pixels) {
    return MulDiv(Pixels, g_screenPpi, 96);
}

void GetWorkArea(TRect& Rect) {
    Rect = Desktop().WorkArea ? Desktop().WorkArea() : TRect{0, 0, 1024, 768};
}

// Gives up one pixel along the edge where the hidden taskbar sits. For the left and top edges the
// origin moves as well, so the opposite edge stays where it was.
void LeaveRoomForAutoHideTaskbar(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height) {
    TTaskbarEdge edge =
        Desktop().AutoHideTaskbar ? Desktop().AutoHideTaskbar() : TTaskbarEdge::None;
    switch (edge) {
    case TTaskbarEdge::Left:
        ++Left;
        --Width;
        break;
    case TTaskbarEdge::Top:
        ++Top;
        --Height;
        break;
    case TTaskbarEdge::Right:
        --Width;
        break;
    case TTaskbarEdge::Bottom:
        --Height;
        break;
    case TTaskbarEdge::None:
        break;
    }
}

void PlaySystemBeep(uint32_t BeepType) {
    const char* scheme = nullptr;
    switch (BeepType) {
    case MB_ICONEXCLAMATION:
        scheme = "Exclamation";
        break;
    case MB_ICONHAND:
        scheme = "Hand";
        break;
    case MB_ICONASTERISK:
        scheme = "Asterisk";
        break;
    case MB_ICONQUESTION:
        scheme = "Question";
        break;
    default:
        break;
    }
    const TFoundationHooks& d = Desktop();
    // A type outside the four known ones has no scheme name and goes straight to the beep. For a
    // known type an empty HasSchemeSound hook counts as no sound.
    if (scheme && !(d.HasSchemeSound && d.HasSchemeSound(scheme))) return;
    if (d.Beep) d.Beep(BeepType);
}

void FillDWords(void* Dest, int32_t Count, uint32_t Value) {
    auto* p = static_cast<uint8_t*>(Dest);
    // Each cell is copied as bytes, so Dest needs no 4-byte alignment. A Count of 0 or less writes
    // nothing.
    for (int32_t i = 0; i < Count; ++i)
        std::memcpy(p + size_t(i) * 4, &Value, 4);
}

void FillNotSet(void* Dest, int32_t Count) {
    FillDWords(Dest, Count, 0x80000000u);
}

void MoveDWords(const void* Source, void* Dest, int32_t Count) {
    // The test also keeps a negative Count from turning into a huge size_t.
    if (Count > 0) std::memmove(Dest, Source, size_t(Count) * 4);
}

std::unique_ptr<TMemory> DuplicateGlobalMemory(const TMemory* Block) {
    if (!Block) return nullptr;
    auto copy = std::make_unique<TMemory>();
    copy->SetSize(Block->Size);
    // An empty block gives an empty copy, and its Data pointer isn't read.
    if (Block->Size > 0) std::memcpy(copy->Data, Block->Data, size_t(Block->Size));
    return copy;
}

int32_t TotalPhysicalMemory() {
    const int64_t total = platform::PhysicalMemorySize();
    // An unknown size is reported as the largest value, the same as for a machine with 2 GB or
    // more.
    if (total <= 0) return 0x7FFFFFFF;
    return total >= 0x80000000LL ? 0x7FFFFFFF : int32_t(total);
}

bool IsKeyDown(int32_t VirtualKey) {
    return Desktop().IsKeyDown ? Desktop().IsKeyDown(VirtualKey) : false;
}

uint32_t GetAsyncShiftState() {
    uint32_t s = Desktop().AsyncShiftState ? Desktop().AsyncShiftState() : 0;
    return s & (ssShift | ssCtrl | ssLeft | ssRight);
}

int32_t DateToDayNumber(TDateTime Value) {
    TDateTimeParts p = DecodeDateTimeParts(Value);
    return p.Year * 365 + p.Month * 31 + p.Day;
}

// DateTime is written only on success. Separators are removed before the digits are checked, so
// "20110405T130709" is read like the form with hyphens and colons.
bool ParseISODateTime(const std::string& Text, TDateTime& DateTime) {
    size_t t = Text.find('T');
    if (t == std::string::npos) return false;
    std::string date, time, zone;
    for (char c : Text.substr(0, t))
        if (c != '-' && c != ':') date += c;
    std::string rest = Text.substr(t + 1);
    // Only the part after "T" is searched, so the hyphens of the date aren't taken for a zone
    // sign.
    size_t z = rest.find_first_of("Z+-");
    if (z != std::string::npos) {
        zone = rest.substr(z);
        rest.erase(z);
    }
    for (char c : rest)
        if (c != ':') time += c;
    // Fractions of a second are dropped, not rounded.
    if (size_t dot = time.find('.'); dot != std::string::npos) time.erase(dot);
    if (date.size() != 8 || time.size() != 6 || !AllDigits(date) || !AllDigits(time)) return false;
    // The length checks above guarantee numbers that fit an int. 20110405 splits into 2011, 4 and
    // 5, and 130709 into 13, 7 and 9.
    const int d = std::stoi(date), tm = std::stoi(time);
    TDateTimeParts p{d / 10000,        d % 10000 / 100, d % 100, tm / 10000,
                     tm % 10000 / 100, tm % 100,        0};
    TDateTime value;
    if (!TryEncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, 0, value))
        return false;
    if (zone.empty()) {
        DateTime = value;
        return true;
    }
    int offsetMinutes = 0;
    if (zone != "Z") {
        std::string digits;
        for (char c : zone.substr(1))
            if (c != ':') digits += c;
        if (!AllDigits(digits) || (digits.size() != 2 && digits.size() != 4)) return false;
        int hh = std::stoi(digits.substr(0, 2)),
            mm = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
        if (hh > 23 || mm > 59) return false;
        offsetMinutes = (hh * 60 + mm) * (zone[0] == '-' ? -1 : 1);
    }
    // The offset says how far the written time is ahead of UTC, so it is subtracted:
    // 13:07:09+02:00 becomes 11:07:09 UTC.
    const int64_t utc = DaysFromCivil(p.Year, p.Month, p.Day) * 86400 + p.Hour * 3600 +
                        p.Minute * 60 + p.Second - int64_t(offsetMinutes) * 60;
    DateTime = UnixToLocalDateTime(utc);
    return true;
}

// Pads only 0 to 9: 7 gives "07", while 12 and negative numbers are written as they are.
std::string TwoDigits(int32_t N) {
    return (N >= 0 && N < 10 ? "0" : "") + std::to_string(N);
}

// Goes through whole Unix seconds, so milliseconds don't appear in the text.
std::string FormatISODateTime(TDateTime DateTime) {
    std::tm u{};
    platform::UtcCalendarTime(LocalDateTimeToUnix(DateTime), u);
    return std::to_string(u.tm_year + 1900) + "-" + TwoDigits(u.tm_mon + 1) + "-" +
           TwoDigits(u.tm_mday) + "T" + TwoDigits(u.tm_hour) + ":" + TwoDigits(u.tm_min) + ":" +
           TwoDigits(u.tm_sec) + "Z";
}

} // namespace mv
