#include "files/DocReaders.h"
#include "files/Hooks.h"

#include "files/PlainTextReader.h"
#include "files/RtfReader.h"
#include "files/WriteReader.h"

namespace mv {

namespace {

// The readers of files/ itself; the other formats' readers are installed from formats/
// (TFilesHooks). The encrypted format is read by the RTF reader once deciphered.
constexpr TDocReader RtfReaderEntry = &ReadRtf;
constexpr TDocReader WriteReaderEntry = &ReadWrite;
constexpr TDocReader PlainTextReaderEntry = &ReadPlainText;

} // namespace

TDocReader DocReaderFor(int32_t Format) {
    if (TDocReader Test = FilesHooks().DocReader) return Test;
    switch (Format) {
    case dfmtRtf:
    case dfmtEncrypted:
        return RtfReaderEntry;
    case dfmtWord97:
        return FilesHooks().Word97Reader;
    case dfmtDocx:
        return FilesHooks().DocxReader;
    case dfmtOdt:
        return FilesHooks().OdtReader;
    case dfmtWrite:
        return WriteReaderEntry;
    default:
        return Format > dfmtWrite ? PlainTextReaderEntry : nullptr;
    }
}

} // namespace mv
