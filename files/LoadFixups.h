// The fix-ups that bring styles, lists and note references into the program's own form after
// a reader filled the document: picture bullets, Word 97 styles reduced to differences, list
// links of styles, old paragraph numbering, symbol-font bullets, note references marked by a
// character style. The load runs them in its fixed order.
#pragma once

#include <cstdint>

namespace mv {

struct TDocLoadState;

// A list level that a reader marked as a picture bullet whose picture is still to come:
// TListLevel::ReaderByte holds this value and ReaderValue the index of the picture among the
// pictures of the bookmark "_PictureBullets" (LinkPictureBullets gives it the picture).
constexpr uint8_t PendingPictureBullet = 1;
// The bookmark that holds the pictures of picture bullets.
constexpr const char* PictureBulletsBookmark = "_PictureBullets";

void LinkPictureBullets(TDocLoadState& State);
void ReduceImportedStyles(TDocLoadState& State);
void FixStylesAfterLoad(TDocLoadState& State);
void ConvertParagraphNumbering(TDocLoadState& State);
void FixSymbolBullets(TDocLoadState& State);
void ConvertNoteReferenceStyles(TDocLoadState& State);

} // namespace mv
