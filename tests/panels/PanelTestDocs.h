// A small document for the panels' tests: RTF read into a document with an undo list,
// without questions.
#pragma once

#include <memory>
#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"

namespace mv::test {

// The whole RTF text of a document.
inline std::unique_ptr<TDoc> LoadRtfText(const std::string& Rtf) {
    auto Doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = reinterpret_cast<const uint8_t*>(Rtf.data());
    O.Size = int32_t(Rtf.size());
    DocFiles(*Doc).NoQuestions = true;
    if (!LoadDocument(*Doc, O)) return nullptr;
    return Doc;
}

// An RTF body in Arial.
inline std::unique_ptr<TDoc> LoadPanelRtf(const std::string& Body) {
    return LoadRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + Body + "}");
}

} // namespace mv::test
