#include "files/DocReaders.h"
#include "files/Hooks.h"

#include "files/PlainTextReader.h"
#include "files/RtfReader.h"
#include "files/WriteReader.h"

namespace mv {

namespace {

// One entry per reader; null until the reader is built in. The encrypted format is read by
// the RTF reader once deciphered.
constexpr TDocReader RtfReaderEntry = &ReadRtf;
constexpr TDocReader Word97ReaderEntry = nullptr;
constexpr TDocReader DocxReaderEntry = nullptr;
constexpr TDocReader OdtReaderEntry = nullptr;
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
        return Word97ReaderEntry;
    case dfmtDocx:
        return DocxReaderEntry;
    case dfmtOdt:
        return OdtReaderEntry;
    case dfmtWrite:
        return WriteReaderEntry;
    default:
        return Format > dfmtWrite ? PlainTextReaderEntry : nullptr;
    }
}

} // namespace mv
