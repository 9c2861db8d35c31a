// The per-language lists of date and time pictures offered when a date or time is inserted:
// three built-in sets (French, English of the United States, every other language), the
// user's overrides of single pictures, and the pictures chosen by default and used last.
// Also three small routines of the options: the default document folder, names resolved in
// the program's folder and the full colour dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SystemRoutines.h"
#include "platform/base/Types.h"

namespace mv {

// 2 for French in any sublanguage, 1 for English (United States), 0 for other languages.
int32_t GetDateFormatLangIndex(uint32_t Lang);

// One built-in set of pictures: pictures below DateCount are date pictures.
struct TDateTimePictureSet {
    int32_t Count;
    int32_t DateCount;
    int32_t DefaultTime;
    const char* const* Pictures;
};
const TDateTimePictureSet& DateTimePictureSet(int32_t SetIndex);

// Formats a date-time with a picture ("dd MMMM yyyy", 'quoted' text ...) in a language's
// names. "ddddd", "dddddd" and "ttttt" stand for the user's own short date, long date and
// time, "/" and ":" for the user's date and time separators; an empty picture is "ddddd".
// In French a day number standing alone reads "1er" on the first of the month. A language
// without names of its own takes the user's. A value that is no date gives an empty text.
WideString FormatDateTimeLocale(std::u16string_view Picture, uint32_t Lang, TDateTime Value);
// The same for 8-bit pictures and results (the program's code page).
std::string FormatDateTimePicture(const std::string& Picture, TDateTime Value, uint32_t Lang);

// The picture with the user's own forms ("ddddd", "dddddd", "ttttt") and separators ("/",
// ":") written out as plain picture letters, so that it prints the same on any computer.
std::string ExpandDateFormat(const std::string& Picture);

// Kinds for GetFormatList.
constexpr int32_t dtkDate = 1;
constexpr int32_t dtkTime = 2;

struct TDateTimeFormatItem {
    std::string Picture;
    int32_t Index;
    friend bool operator==(const TDateTimeFormatItem&, const TDateTimeFormatItem&) = default;
};

class TLangDateTimeFormatInfo {
public:
    // Out-of-range indexes (such as -1, not set) take the set's defaults; Overrides is one
    // picture a line, padded or cut to the set's size.
    TLangDateTimeFormatInfo(uint32_t Lang, int32_t DefDateFmt, int32_t DefTimeFmt,
                            int32_t LastDateFmt, const std::string& OverridesText);

    uint32_t Lang;
    int32_t DefDateFmt;
    int32_t DefTimeFmt;
    int32_t LastDateFmt;
    std::vector<std::string> Overrides; // empty line: the built-in picture
    bool Modified = false;

    const TDateTimePictureSet& Set() const;
    // The picture at an index: the override when set, else the built-in one.
    std::string Picture(int32_t Index) const;
    // Pictures of the kinds asked for (dtkDate, dtkTime); pictures 0 and 1 (the locale's own
    // dates) only for the user's default language. Unique drops later pictures that print
    // the same text as an earlier one now.
    std::vector<TDateTimeFormatItem> GetFormatList(int32_t Kinds, bool Unique) const;
    // Overrides as one text, one picture a line (CR LF).
    std::string OverridesText() const;
};

class TDateTimeFormatInfo {
public:
    std::vector<std::unique_ptr<TLangDateTimeFormatInfo>> Items;
    uint8_t LastUsedDateTimeCaseFormat = 0; // 0..4: original, upper, lower, first, title
    bool UpdDtTm = false;

    // The entry of a language, created (unmodified, with the defaults) when missing.
    TLangDateTimeFormatInfo& GetLangInfo(uint32_t Lang);
    // Copies the source's entries (not the two dialog choices).
    void Assign(const TDateTimeFormatInfo& Source);
};

// The document folder of the options when "UseDocFolder" is on (the user's documents folder
// when none is set), else the current folder; with a trailing "/".
std::string GetDefaultDocFolder();
// A bare file name is taken from the program's folder; any other name is returned as it is.
std::string ResolveProgramFolderPath(const std::string& FileName);
// Shows the full colour dialog preset to the option "MoreCols"; on OK stores the colour
// there. The window layer installs the dialog (TFoundationHooks::RunColorDialog); without
// one nothing is shown.
bool ExecuteMoreColorsDialog();

} // namespace mv
