// A small document for the panels' tests: an RTF body loaded into a document with an undo
// list (fonts: Arial), without questions.
#pragma once

#include <memory>
#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"

namespace mv::test {

inline std::unique_ptr<TDoc> LoadPanelRtf(const std::string& Body) {
    const std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + Body + "}";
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

} // namespace mv::test
