// Small routines that wrap system services or fix one convention for the whole program:
// percentage and screen-resolution scaling, the desktop work area, the system beep,
// filling and moving 32-bit cells, key states, physical memory, and date-time values with
// their ISO 8601 text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Memory.h"
#include "platform/base/Types.h"

namespace mv {

// A date and time as days since 30 December 1899 (the fraction is the time of day), in
// local time unless a routine says otherwise.
using TDateTime = double;

// Builds a date-time from its parts; false for an impossible date or time.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec,
                       TDateTime& Result);
struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// The parts of a date-time (milliseconds rounded to the nearest). Values outside the years
// 1 to 9999, infinities and NaN are rejected: false, and all parts 0.
bool TryDecodeDateTimeParts(TDateTime Value, TDateTimeParts& Parts);
// The same with all parts 0 for a rejected value.
TDateTimeParts DecodeDateTimeParts(TDateTime Value);
// Seconds since 1970-01-01 UTC to local date-time, and back (local time as the system's
// time-zone rules give it on that date).
TDateTime UnixToLocalDateTime(int64_t Seconds);
int64_t LocalDateTimeToUnix(TDateTime Value);
// The current local date and time.
TDateTime NowDateTime();

// Set while a batch conversion runs: long operations then leave the status bar to the
// batch's own text (pagination shows no "Creating pages").
extern bool BatchConversionRunning;

// MulDiv(Value, Percent, 100), rounded to the nearest (halves away from zero).
int32_t PercentOf(int32_t Value, int32_t Percent);
// Windows-style MulDiv: a * b / c rounded to the nearest, -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The screen's logical pixels per inch, read once by the window layer at start-up (96
// until then), and a size designed at 96 pixels per inch scaled to it.
void SetScreenPixelsPerInch(int32_t Ppi);
int32_t ScreenPixelsPerInch();
int32_t ScaleByScreenDPI(int32_t Pixels);

// Facts about the desktop that only the window layer knows come from TFoundationHooks
// (WorkArea, AutoHideTaskbar, IsKeyDown, AsyncShiftState, Beep, HasSchemeSound).
enum class TTaskbarEdge { None, Left, Top, Right, Bottom };

void GetWorkArea(TRect& Rect);
void LeaveRoomForAutoHideTaskbar(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height);

// Beep types of the system with their sound-scheme names.
constexpr uint32_t MB_ICONHAND = 16;
constexpr uint32_t MB_ICONQUESTION = 32;
constexpr uint32_t MB_ICONEXCLAMATION = 48;
constexpr uint32_t MB_ICONASTERISK = 64;
// Sounds the beep of a type; the four known types only when the user's sound scheme gives
// their event a sound, so a silent scheme stays silent.
void PlaySystemBeep(uint32_t BeepType);

void FillDWords(void* Dest, int32_t Count, uint32_t Value);
// Fills format records with the not-set marker 0x80000000.
void FillNotSet(void* Dest, int32_t Count);
// Copies Count 32-bit cells; the ranges may overlap.
void MoveDWords(const void* Source, void* Dest, int32_t Count);

// A zero-initialised copy of a memory block of the same size (clipboard data); nullptr
// for nullptr.
std::unique_ptr<TMemory> DuplicateGlobalMemory(const TMemory* Block);

// Total physical memory in bytes, capped at the largest positive 32-bit integer.
int32_t TotalPhysicalMemory();

// Shift-state bits reported by GetAsyncShiftState.
constexpr uint32_t ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16;
bool IsKeyDown(int32_t VirtualKey);
// Shift, Ctrl and the left and right mouse buttons; Alt is never reported.
uint32_t GetAsyncShiftState();

// year * 365 + month * 31 + day: only for comparing dates and counting days roughly.
int32_t DateToDayNumber(TDateTime Value);

// Reads "2011-04-05T13:07:09" with optional fractions of a second and an optional zone:
// "Z" or "+hh:mm"/"-hh:mm" (also without colons) give a moment that is converted to local
// time; without a zone the text is local time already. False for any other shape and for
// impossible dates and times.
bool ParseISODateTime(const std::string& Text, TDateTime& DateTime);
std::string TwoDigits(int32_t N);
// The local date-time as UTC: "2011-04-05T11:07:09Z" for 13:07:09 at UTC+2.
std::string FormatISODateTime(TDateTime DateTime);

} // namespace mv
