// Pasting: the content the clipboard offers, already read and checked by the clipboard
// manager, goes into the document at the selection (or into every selected range) as one
// undoable "paste" operation. RTF goes through the RTF reader into a windowless document
// first, so that nothing but the reader's own output reaches the document's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

class TDoc;

// Kinds of pasteable content (0 none).
enum TPasteKind : int32_t { pkNone = 0, pkText = 1, pkRtf = 2, pkPicture = 3, pkFiles = 4 };

struct TPasteContent {
    int32_t Kind = pkNone;
    std::string Rtf;                // pkRtf: RTF text
    WideString Text;                // pkText: the text (line ends as they came)
    std::vector<uint8_t> Png;       // pkPicture: a PNG image
    std::vector<std::string> Files; // pkFiles: file names
    bool ColumnBlock = false;       // the copy was a column selection
    bool NonWholeWords = false;     // the copy did not consist of whole words
    bool SelectAfter = false;       // select the pasted text afterwards
};

// The pixel size of a PNG image from its header; false when Data is no PNG or the size is
// out of range.
bool PngImageSize(const std::vector<uint8_t>& Data, int32_t& Width, int32_t& Height);
// RTF text holding one picture: the PNG image at its pixel size (96 pixels an inch).
std::string PngToRtf(const std::vector<uint8_t>& Png, int32_t Width, int32_t Height);

// The paste command: inserts Content at the selection. True when an operation was recorded.
bool PasteContent(TDoc& Doc, const TPasteContent& Content);

} // namespace mv
