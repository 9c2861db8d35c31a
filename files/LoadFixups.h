// The fix-ups that bring styles, lists and note references into the program's own form after
// a reader filled the document: picture bullets, Word 97 styles reduced to differences, list
// links of styles, old paragraph numbering, symbol-font bullets, note references marked by a
// character style. The load runs them in its fixed order.
#pragma once

namespace mv {

struct TDocLoadState;

void ApplyPictureBullets(TDocLoadState& State);
void ReduceImportedStyles(TDocLoadState& State);
void FixStylesAfterLoad(TDocLoadState& State);
void ConvertParagraphNumbering(TDocLoadState& State);
void FixSymbolBullets(TDocLoadState& State);
void ConvertNoteReferenceStyles(TDocLoadState& State);

} // namespace mv
