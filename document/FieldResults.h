// Results of the fields the program computes itself (document properties, dates, counts,
// page numbers, page and note references, style references), the switches that format
// them (number style, case, date picture), the number formats of note marks, and the
// update that writes changed results back as undoable steps (TDoc::UpdateFields).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/Fields.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TSection;

// The longest result the update writes.
constexpr size_t MaxFieldResultLength = 256;

// The field types whose results the program computes, those that depend on pagination, and
// those that need the main text's statistics.
const TFieldTypeSet& UpdatableFieldTypes();
const TFieldTypeSet& PageDependentFieldTypes();
const TFieldTypeSet& StatisticsFieldTypes();

// Number styles of results: 0 decimal, 1 lower-case letters, 2 upper-case letters, 3
// lower-case Roman, 4 (and higher) upper-case Roman. Letters and Roman numerals of N <= 0
// are empty.
std::string FormatNumberStyled(int32_t N, int32_t Style);

// Note numbering formats: 0 decimal, 1 upper-case Roman, 2 lower-case Roman, 3 upper-case
// letters, 4 lower-case letters; any other format gives the symbols * † ‡ §, symbol
// (N - 1) mod 4 repeated (N + 3) div 4 times. N <= 0 gives an empty text.
WideString FormatNumberByNfc(int32_t N, int32_t NumberFormat);

// The case switches of a field code.
enum class TCaseSwitch : uint8_t { None, Upper, Lower, FirstCap, Caps };

// The case switch a code holds: the first of Upper, Lower, FirstCap and Caps that stands
// as a switch argument ("\* Upper"); a bookmark or style name that merely contains one of
// the words is no switch.
TCaseSwitch FindCaseSwitch(std::string_view Code);

// Applies a case switch to a result under the language's rules (every script): Upper and
// Lower map the whole text, FirstCap lower-cases it and capitalises its first character,
// Caps lower-cases it and capitalises the first character of every run of letters and
// digits.
WideString ApplyCase(TCaseSwitch Switch, std::u16string_view Text, uint32_t Lang);
// ApplyCase with the switch the field's code holds.
WideString ApplyCaseSwitch(const TField& Field, std::u16string_view Text, uint32_t Lang);

// A number in the field's number style (the code's number-style switch, else
// DefaultStyle), then its case switch.
WideString FormatFieldNumber(const TField& Field, int32_t N, int32_t DefaultStyle,
                             uint32_t Lang = 0);

// A date-time in the picture of the code's last "\@" (without one, the language's first date
// picture, for TIME fields its first time picture), then the case switch. 0 gives an empty
// text.
WideString FormatFieldDateTime(const TField& Field, uint32_t Lang, TDateTime Value);

// One computed result.
struct TField_UpdatedValue_Info {
    TField* Field = nullptr;
    WideString Text;           // at most MaxFieldResultLength characters
    TCharFormat ResultFormat;  // NotSet except what the computation gives the result
    TDocRange ResultRange{};   // the field's range when computed
    uint8_t SimpleReplace = 0; // the new text may overwrite the old one in place
};

// What one update of fields computes once for all of them (its story, the main text's
// statistics).
struct TFieldComputeState;

// Computes the result of one field, inside an update's state when one is given (else one is
// made for the call).
void ComputeFieldResult(TDoc& Doc, TField* Field, TField_UpdatedValue_Info& Info,
                        TFieldComputeState* Update = nullptr);

// For a NOTEREF field: the note reference at the start of the bookmark named in its code,
// else (for a bookmark that is not empty and does not end at a paragraph start) the one at
// the bookmark's last character; null when there is none.
TField* FindNoteRefTarget(const TField& Field, TDoc& Doc);

// A colour for painting: with the option SmrtClrs on, adjusted to the colour scheme's
// background.
TColor SchemeAdjustColor(TColor Color);

} // namespace mv
