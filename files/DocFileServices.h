// The file subsystem's answer to the document's TDocFileServices: windowless documents loaded
// from files or memory, ranges written into memory, and the template documents that style
// commands fetch from. The start-up root installs it as TDocumentHooks::Files.
#pragma once

#include "document/Services.h"

namespace mv {

class TFileDocServices : public TDocFileServices {
public:
    bool LoadDocument(TDoc& Doc, const std::string& FileName, const TMemory* Buffer,
                      int32_t& Format, int32_t& ParCount) override;
    bool SaveRange(TDoc& Doc, const TDocRange& Range, int32_t Format, TMemory& Out) override;
    TDoc* OpenTemplateDoc(const std::string& FileName, std::unique_ptr<TDoc>& Owned) override;
    std::string DefaultTemplateFile(TDoc& Doc) override;
    bool IsTemplate(TDoc& Doc) override;
};

// The one instance the start-up root installs.
TFileDocServices& FileDocServices();

} // namespace mv
