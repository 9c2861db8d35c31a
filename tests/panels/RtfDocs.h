// A document (with an undo list) read from RTF text, for the tests of the panels.
#pragma once

#include <memory>
#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"

namespace mv::test {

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

} // namespace mv::test
