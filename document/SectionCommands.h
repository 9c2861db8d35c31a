// The routines behind the page settings, columns and notes dialogs: the "Apply to" list,
// applying settings over the chosen part of the document (splitting sections where the part
// begins or ends inside one), and the page-setup runs a range belongs to. The TDoc section
// commands they use are declared in Doc.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Sections.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"

namespace mv {

class TDoc;

// Where settings go ("Apply to"), by code.
enum TApplyTo : uint8_t {
    atWholeDocument = 0,
    atThisPointForward = 1,
    atSelectedText = 2,
    atThisSection = 3,
    atSelectedSections = 4,
};

// Dialog modes of FillApplyToList.
enum TApplyToMode : uint8_t { amPageSettings = 0, amColumns = 1, amNotes = 2 };

// What ApplySectionSettings changes.
enum TSectionSettingsKind : uint8_t { ssPageSetup = 0, ssSectionFormat = 1, ssNoteSettings = 2 };

struct TApplyToItem {
    std::string Name;
    uint8_t Code = 0;
};

// The settings a dialog applies; only the part that What names is read. Fields may be
// NotSet (left as they are).
struct TSectionSettingsRequest {
    TPageSetup PageSetup{};
    TSectionFormat Format{};
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
    std::array<TCharFormat, 2> NoteFormats{}; // footnote and endnote marks
};

// The name of an "Apply to" code.
const char* ApplyToName(uint8_t Code);

// Fills the "Apply to" list for the selection or caret and picks Choice (255: none chosen
// yet) when the one given does not fit.
void FillApplyToList(TDoc& Doc, uint8_t Mode, std::vector<TApplyToItem>& Items, uint8_t& Choice);

// Applies settings as one recorded operation; Range, when given, is used as it is. True when
// an operation was recorded.
bool ApplySectionSettings(TDoc& Doc, uint8_t ApplyTo, const TDocRange* Range,
                          const TSectionSettingsRequest& Settings, uint8_t What);

// The range widened to whole page-setup runs: from the first paragraph of the run holding
// its start to the last paragraph of the section holding its end, and on through the
// sections that follow continuous breaks.
void ExpandToPageSetupRuns(TDoc& Doc, const TDocRange& Range, TDocRange& Result);

} // namespace mv
