// Placeholders of the fix-ups after loading until their implementation is in: each leaves
// the document as the reader filled it.
#include "files/LoadFixups.h"

namespace mv {

void ApplyPictureBullets(TDocLoadState&) {}
void ReduceImportedStyles(TDocLoadState&) {}
void FixStylesAfterLoad(TDocLoadState&) {}
void ConvertParagraphNumbering(TDocLoadState&) {}
void FixSymbolBullets(TDocLoadState&) {}
void ConvertNoteReferenceStyles(TDocLoadState&) {}

} // namespace mv
