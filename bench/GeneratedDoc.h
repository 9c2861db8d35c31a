// The generated benchmark document read into a document (the benchmarks of writing and of the
// document commands start from it); needs the files library.
#pragma once

#include <memory>
#include <string>

#include "bench/GeneratedRtf.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"

namespace mv::bench {

// Bytes of the format read from memory into a new document, without questions; null when
// they cannot be read.
inline std::unique_ptr<TDoc> LoadBytes(const std::string& Bytes, bool NoWindow, int Format) {
    auto Doc = std::make_unique<TDoc>(NoWindow);
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = Format;
    O.Buffer = reinterpret_cast<const uint8_t*>(Bytes.data());
    O.Size = int32_t(Bytes.size());
    DocFiles(*Doc).NoQuestions = true;
    if (!LoadDocument(*Doc, O)) return nullptr;
    return Doc;
}

// RTF bytes read from memory into a new document, without questions; null when they cannot
// be read.
inline std::unique_ptr<TDoc> LoadRtfBytes(const std::string& Bytes, bool NoWindow) {
    return LoadBytes(Bytes, NoWindow, dfmtRtf);
}

// The generated document of Paragraphs paragraphs read from memory, without questions; null
// when the generator is absent or the document cannot be read. RtfBytes (when given) receives
// the size of its RTF.
inline std::unique_ptr<TDoc> LoadGeneratedRtf(int Paragraphs, bool NoWindow,
                                              size_t* RtfBytes = nullptr) {
    const std::string Bytes = GeneratedRtf(Paragraphs);
    if (Bytes.empty()) return nullptr;
    if (RtfBytes) *RtfBytes = Bytes.size();
    return LoadRtfBytes(Bytes, NoWindow);
}

} // namespace mv::bench
