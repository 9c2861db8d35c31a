// The OpenDocument text reader (format code 3): reads content.xml, styles.xml, settings.xml
// and meta.xml of the package the load has opened into the document being loaded: styles
// with their inheritance, page layouts and master pages as sections, text:section regions,
// lists and outline numbering, and the body with spans, links, bookmarks, notes, frames,
// pictures, fields and flattened tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv {

struct TDocLoadState;

// The reader entry of the load pipeline; false (after "Error opening document") when the
// package is damaged, in which case the load discards the document.
bool ReadOpenDocument(TDocLoadState& State);

// Units of a measure: 0 none, 1 pt, 2 in, 3 cm, 4 %, 5 mm, 6 pc, 7 px; 8 any other unit.
struct TOdtMeasure {
    double Value = 0;
    int Unit = 0;
};
// The number (read with "." whatever the locale; 0 when there is none) and its unit.
TOdtMeasure ODTParseMeasure(std::u16string_view Text);
// A length in twips: points, inches, centimetres, millimetres, picas and pixels (at 96 per
// inch) converted; a bare number or a percentage rounded as it is.
int32_t ODTMeasureToTwips(std::u16string_view Text);
// "#rrggbb" as a colour (0x00BBGGRR); anything else the automatic colour.
int32_t ODTColorValue(std::u16string_view Text);

} // namespace mv
