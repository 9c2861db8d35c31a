// Pictures from picture files: loading a file of one of ten kinds into a picture object (the
// kind found from the content or the name when asked), and inserting a picture file at the
// caret, or into every selected range, as one undoable operation. Linked pictures load
// through the same loader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mv {

class TDoc;
class TDocPicture;

// Picture kinds: the file types 0-9 and "detect from the content, else from the name".
enum TPictureKind : uint8_t {
    pkBmp = 0,
    pkEmf = 1,
    pkWmf = 2,
    pkJpeg = 3,
    pkGif = 4,
    pkPng = 5,
    pkTiff = 6,
    pkPcd = 7,
    pkPcx = 8,
    pkTarga = 9,
    pkDetect = 10, // 10 and 11
};

// Flags of InsertPictureFile.
enum TInsertPictureFlags : uint8_t {
    ipfSilent = 1, // report nothing
    ipfInsert = 2, // fit the picture to the page and insert it at the caret as an operation
};

// The kind a file's first ten bytes show (PNG, GIF or JFIF signature); pkDetect when none.
uint8_t PictureKindFromContent(std::span<const uint8_t> Head);

// PNG bytes in the fewest bits a pixel their colours allow, as a PNG picture read from a file
// is kept: stored again when fewer bits hold its colours, else (transparency, no reduction
// installed, bytes that do not decode) left as they are.
void PngInFewestBits(std::vector<uint8_t>& Bytes);

// Loads the bytes as a picture of one kind into the picture's image (kept packed) and sizes
// the picture; false when they are no picture of that kind (kinds 10 and above always).
bool LoadPictureBytesAs(TDoc& Doc, TDocPicture& Picture, uint8_t Kind,
                        const std::vector<uint8_t>& Bytes);
// The file as a picture of Kind; false when it cannot be read or is no such picture.
bool LoadPictureAs(TDoc& Doc, TDocPicture& Picture, uint8_t Kind, const std::string& FileName);
// The file as a picture: Kind first (detection for pkDetect and above), then every other
// kind in turn; false when no kind reads it.
bool LoadPictureFile(TDoc& Doc, TDocPicture& Picture, uint8_t Kind, const std::string& FileName);

// A new picture of the document from a picture's bytes (a picture inside a package): its
// kind found from the bytes, else from the extension of Name, as for a file. It only joins
// the document's objects; the caller places its record. Null when the bytes are no picture.
TDocPicture* AddPictureFromBytes(TDoc& Doc, const std::vector<uint8_t>& Bytes,
                                 const std::string& Name);
// A copy of a picture of the document (its image copied, not decoded again), joining the
// document's objects only.
TDocPicture* DuplicatePicture(TDoc& Doc, TDocPicture& Picture);

// A new picture of the document from a picture file (FileName comes back in its portable
// form resolved). Without ipfInsert the picture only joins the document's objects and the
// caller places its record; with it, the picture is fitted to the page and inserted at the
// caret or into every selected range (each its own copy). Null on failure, after the error
// message unless ipfSilent.
TDocPicture* InsertPictureFile(TDoc& Doc, std::string& FileName, uint8_t Kind, uint8_t Flags);

} // namespace mv
