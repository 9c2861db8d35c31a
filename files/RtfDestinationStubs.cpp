// Placeholder handlers: every destination with a parser of its own is skipped whole until
// those parsers are in.
#include "files/RtfDestinations.h"
#include "files/RtfReader.h"

namespace mv {

void ReadRtfStyleSheet(TRtfReader& Reader) {
    Reader.SkipRestOfGroup();
}

void ReadRtfListDestination(TRtfReader& Reader, int32_t) {
    Reader.SkipRestOfGroup();
}

void ReadRtfPictureDestination(TRtfReader& Reader, int32_t) {
    Reader.SkipRestOfGroup();
}

void ReadRtfFieldDestination(TRtfReader& Reader, int32_t Word) {
    // Without field parsing the field result is read as plain text.
    if (Word == rwField) {
        Reader.ParseGroupContent(true);
        return;
    }
    Reader.SkipRestOfGroup();
}

void ReadRtfNoteDestination(TRtfReader& Reader, int32_t) {
    Reader.SkipRestOfGroup();
}

void ReadRtfHeaderFooterDestination(TRtfReader& Reader, int32_t) {
    Reader.SkipRestOfGroup();
}

bool HandleRtfDestinationWord(TRtfReader&, const TRtfToken&, int32_t, TCharFormat&, TParFormat&) {
    return false;
}

void FinishRtfDestinations(TRtfReader&) {}

} // namespace mv
