// Header and footer editing in place on a page, the Insert Page Numbers command and the page
// numbering of sections (opcode 46). The TDoc members are declared in Doc.h.
#pragma once

#include <cstdint>

namespace mv {

class TDoc;
class TField;
class TSection;

// The request of opcode 46: the page-number format (list number format code) and the first
// number (-1 continues from the previous section) of the sections concerned.
struct TPageNumberSettings {
    int32_t Format = 0;
    int32_t Start = -1;
};

// Operation kinds of these commands.
constexpr uint8_t HeaderFooterAreasKind = 53;
constexpr uint8_t PageNumbersKind = 55;

// The warning of Insert Page Numbers when a header or footer of the chosen position holds
// other text than one page number.
extern const char* const NonEmptyHeaderFooterWarning;

// The sections panel's area links. A new empty area for Slot (0-5) of Section that lacks
// one, with the first section's missing areas made empty too, as one recorded operation;
// the new area, or null.
TField* CreateSectionArea(TDoc& Doc, TSection* Section, int Slot);
// Takes Slot's area from Section and deletes its text, as one recorded operation.
bool DeleteSectionArea(TDoc& Doc, TSection* Section, int Slot);

} // namespace mv
