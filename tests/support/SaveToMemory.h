// Saving a document into memory for tests of the writers: the bytes a save of the document
// (or of a range of it) in a format writes, with the save's result checked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/SaveToFile.h"
#include "files/WriterOutput.h"
#include "foundation/Memory.h"

namespace mv::test {

inline std::string SaveToMemory(TDoc& Doc, int32_t Format, const TDocRange* Range = nullptr) {
    TMemory M;
    TDocSavingOptions O;
    O.Format = Format;
    O.ToMemory = true;
    O.Target = &M;
    if (Range)
        O.Range = *Range;
    else
        Doc.GetMainTextRange(O.Range);
    EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
    return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
}

} // namespace mv::test
