/*
 * Adapts the document layer's file requests to the file subsystem by packing arguments into option
 * records or forwarding them, and holds no state between calls.
 */
#include "files/DocFileServices.h"

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/WriterOutput.h"

namespace mv {

bool TFileDocServices::LoadDocument(TDoc& Doc, const std::string& FileName, const TMemory* Buffer,
                                    int32_t& Format, int32_t& ParCount) {
    TDocOpeningOptions O;
    O.Format = Format;
    // A buffer takes precedence: FileName is then not passed on at all.
    if (Buffer) {
        O.Source = 1;
        O.Buffer = Buffer->Data;
        O.Size = Buffer->Size;
    } else {
        O.Source = 0;
        O.FileName = FileName;
    }
    const bool Ok = mv::LoadDocument(Doc, O);
    // Copied back after a failed load too, so callers must check the result first.
    Format = O.Format;
    ParCount = O.ParCount;
    return Ok;
}

bool TFileDocServices::SaveRange(TDoc& Doc, const TDocRange& Range, int32_t Format, TMemory& Out) {
    TDocSavingOptions S;
    S.ToMemory = true;
    S.Range = Range;
    S.Format = Format;
    S.Target = &Out;
    // Without this flag the save would count as a real one and mark the document not modified.
    S.Flags = dsfCopy;
    try {
        // SaveToFile returns 0 for success, hence the comparison; an exception also becomes false.
        return DocFiles(Doc).SaveToFile(S) == 0;
    } catch (...) {
        return false;
    }
}

TDoc* TFileDocServices::OpenTemplateDoc(const std::string& FileName, std::unique_ptr<TDoc>& Owned) {
    return OpenTemplateFile(FileName, Owned);
}

std::string TFileDocServices::DefaultTemplateFile(TDoc& Doc) {
    return LoadHost().DefaultTemplateFile(Doc.FormatCode);
}

bool TFileDocServices::IsTemplate(TDoc& Doc) {
    // New or unnamed documents are ruled out before the folder lookup.
    return !Doc.Flag(dfNewDocument) && !Doc.FileName.empty() &&
           OpenDocList().IsInTemplatesFolder(Doc.FileName);
}

TFileDocServices& FileDocServices() {
    static TFileDocServices Services;
    return Services;
}

} // namespace mv
