// Writing part of a document to a file of its own: the selection in a document format (Save
// Selection As), the selected pictures as picture files (Save Picture As), and the selection
// or a picture as a clip of the clip library. None of them changes the document's own file,
// name or format.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/DocPos.h"

namespace mv {

class TDoc;
class TDocObject;

// Picture file types, in the order of the picture dialog's filters.
enum TPictureFileType : int32_t {
    pftBitmap = 0,
    pftEmf = 1,
    pftWmf = 2,
    pftJpeg = 3,
    pftGif = 4,
    pftPng = 5,
    pftTiff = 6,
};
constexpr int32_t PictureFileTypeCount = 7;
extern const char* const PictureFileExtensions[PictureFileTypeCount];
extern const char* const PictureFileFilters[PictureFileTypeCount];

// The Save Selection As command; Folder, when given, is the folder the dialog starts in.
void SaveSelectionAs(TDoc& Doc, const std::string& Folder = {});
// Writes Range in Format into FileName (replacing a file of that name only when the write is
// complete); the document keeps its name, file and modified state. False on failure.
bool WriteRangeToFile(TDoc& Doc, const TDocRange& Range, const std::string& FileName,
                      int32_t Format);

// The Save Picture As command for the selected pictures: the dialog names the first, the
// others are numbered on from it.
void SavePictures(TDoc& Doc);
// Chooses a file name for one picture (with the dialog when Ask, else the next numbered
// name) and writes it. False when the dialog was cancelled.
bool SavePictureAs(TDoc& Doc, TDocObject& Picture, bool Ask);
// Writes one picture as picture file type Type. A picture that already holds data of the
// type (JPEG, PNG, either metafile kind) is written unchanged; other types go through the
// picture converter of the files hooks. False (after an error message) when the type cannot
// be written.
bool SavePictureToFile(TDoc& Doc, TDocObject& Picture, const std::string& FileName, int32_t Type);

// The Add To Clip Library command: the selected picture or text becomes a file of the clip
// library folder.
void AddToClipLibrary(TDoc& Doc);

// The first Template with "%d" replaced by 1, 2, 3 ... that names no existing file; false
// when none is free.
bool FindFreeNumberedName(const std::string& Template, std::string& Name);
// A clip file name (without extension) from the selected text: from the selection's start to
// the end of its paragraph, of the selection or of its first sentence, whichever comes first,
// without trailing delimiters, at most 50 characters, with the characters a file name may not
// hold turned into blanks. Empty when no name could be made.
void SuggestClipName(TDoc& Doc, std::string& Name);

// The next picture file name of the numbering options (the "SavePict_" template, index and
// digit count) in Folder, with Extension.
std::string NextPictureFileName(const std::string& Folder, const std::string& Extension);

} // namespace mv
