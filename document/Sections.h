// Sections of the main text: each carries its page setup, column layout, header/footer
// areas, page numbering and note settings. A section ends with a section-break record whose
// value is the section's handle; the last section ends with the main text.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/Formats.h"
#include "platform/base/Handles.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TField;

constexpr int MaxSectionColumns = 64;
constexpr int SectionFormatFieldCount = 325;

// Break kinds (first byte of the section format's field 0).
enum TSectionBreakKind : int32_t {
    sbContinuous = 0,
    sbNextPage = 1,
    sbEvenPage = 2,
    sbOddPage = 3,
};

// One column of the section format: width and spacing are stored for custom columns; the
// other three are results of the column placement.
struct TColumnEntry {
    int32_t Left;
    int32_t Width;
    int32_t SpacingAfter;
    int32_t AreaLeft;
    int32_t AreaRight;
};

// The section format record: 325 fields of 32 bits, addressable by field number.
struct TSectionFormat {
    int32_t BreakKind;     // 0: first byte is the break kind
    int32_t ColumnCount;   // 1
    int32_t EqualColumns;  // 2: 1 equal widths, 0 custom
    int32_t ColumnSpacing; // 3: between equal columns, twips
    std::array<TColumnEntry, MaxSectionColumns> Columns; // 4..323
    int32_t LineBetween;   // 324

    int32_t& operator[](int n) { return reinterpret_cast<int32_t*>(this)[n]; }
    const int32_t& operator[](int n) const { return reinterpret_cast<const int32_t*>(this)[n]; }
    int32_t Kind() const { return int32_t(uint32_t(BreakKind) & 0xFFu); }
};
static_assert(sizeof(TSectionFormat) == SectionFormatFieldCount * 4);

// Note settings. Footnote positions: 1 bottom of page, 2 below text; endnote positions:
// 0 end of section, 3 end of document.
struct TNoteSettings {
    int32_t Position = 0;
    int32_t NumberFormat = 0; // list number format code
    int32_t StartNumber = 1;
    uint8_t Restart = 0;
};

// The default section format (break kind 1, one column, equal widths, spacing 720).
extern const TSectionFormat DefaultSectionFormat;
void SetDefaultNoteSettings(TNoteSettings& Footnotes, TNoteSettings& Endnotes);

struct TDocRange;

class TSection {
public:
    explicit TSection(TDoc* Doc);
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

    TDoc* Doc = nullptr;
    int32_t Number = 0;
    int32_t FirstPar = 0;
    int32_t LastPar = 0;
    TSectionFormat Format{};
    TPageSetup PageSetup{};
    // 0 even header, 1 odd (default) header, 2 even footer, 3 odd footer, 4 first-page header,
    // 5 first-page footer; null: "Same as Previous". The fields belong to the field list.
    std::array<TField*, 6> HeaderFooterAreas{};
    int32_t PageNumberFormat = 0; // low byte used
    int32_t PageNumberStart = -1; // -1 continues from the previous section
    TNoteSettings FootnoteSettings;
    TNoteSettings EndnoteSettings;
    int32_t SectionPageCount = 1;
    // Kept for other parts of the program; never copied by AssignFormat nor exchanged.
    uint8_t ReaderValue = 0;       // the Word 97 reader's work byte
    uint8_t FullSettingsSaved = 0; // "sectfullsaved" was read
    WideString OdtStyleName;       // the OpenDocument reader's work string
    uint8_t FootnotesAtBottom = 0; // the last page holds bottom-aligned footnotes

    // The value of a section-break record that ends this section.
    TObjectHandle Handle() const { return FHandle.Get(); }

    void SetDefaults();
    // The pages of the section in the document's page list: from the first page holding a
    // line of its first paragraph up to the page before the first later page that starts
    // past its last paragraph; 1 when its first paragraph is on no page.
    int32_t CountPages() const;
    // Whether Range ends after the section's last paragraph or at its end (after its mark):
    // a written range then carries the section's properties.
    bool RangeReachesEnd(const TDocRange& Range) const;
    // Copies format, page setup, page numbering and both note settings.
    void AssignFormat(const TSection& Source);
    // Placement of column Index by the page setup of the section's run.
    void GetColumnPlacement(const TPageSetup& RunPageSetup, int32_t Index,
                            TColumnEntry& Placement) const;

private:
    TScopedHandle FHandle;
};

// Column placement in twips from the left of the text area (two or more columns).
void CalcColumnPlacement(const TSectionFormat& Columns, const TPageSetup& PageSetup,
                         int32_t Index, TColumnEntry& Placement);
// Stores for every column (two or more) the width and spacing equal columns would have.
void FillColumnWidths(TSectionFormat& Columns, const TPageSetup& PageSetup);
// Scales custom column widths so that widths and the spacings between them fill the text
// width of the page setup.
void FitColumnsToTextWidth(TSectionFormat& Columns, const TPageSetup& PageSetup);
// Limits a section format read from a file: 1 to 64 columns, widths and spacings from 0 to
// the largest page extent, the two flags 0 or 1. Every reader calls it on what it read.
void ClampSectionFormat(TSectionFormat& Format);

}  // namespace mv
