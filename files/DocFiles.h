// The file subsystem's companion of a document: what it keeps per document about the file
// the document came from. The document owns it in its files slot; DocFiles(Doc) reaches it
// and creates it on first use.
#pragma once

#include <string>

#include "document/Companion.h"

namespace mv {

class TDoc;

class TDocFiles : public TDocCompanion {
public:
    explicit TDocFiles(TDoc& Doc) : Doc(Doc) {}
    // A document opened from a private copy (state flag dfPrivateCopy) closes and deletes
    // the copy when it goes.
    ~TDocFiles() override;
    TDocFiles(const TDocFiles&) = delete;
    TDocFiles& operator=(const TDocFiles&) = delete;

    TDoc& Doc;

    // The private copy the document was opened from when another program held the file.
    std::string TempCopyFile;
    int TempCopyHandle = -1;
};

TDocFiles& DocFiles(TDoc& Doc);

} // namespace mv
