#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

// A document opened from a private copy deletes the copy when it goes; any other keeps the
// file it names.
TEST(DocFilesTest, PrivateCopyGoesWithTheDocument) {
    test::TFakeServices Services;
    const std::filesystem::path Dir = std::filesystem::temp_directory_path();
    for (bool Private : {false, true}) {
        const std::filesystem::path Copy = Dir / (Private ? "private.rtf" : "other.rtf");
        std::ofstream(Copy) << "{\\rtf1 x}";
        {
            TDoc Doc(true);
            TDocFiles& Files = DocFiles(Doc);
            EXPECT_EQ(&DocFiles(Doc), &Files);
            Files.TempCopyFile = Copy.string();
            Files.TempCopyHandle = ::open(Copy.c_str(), O_RDONLY);
            ASSERT_GE(Files.TempCopyHandle, 0);
            Doc.SetFlag(dfPrivateCopy, Private);
            if (!Private) ::close(Files.TempCopyHandle);
        }
        EXPECT_EQ(std::filesystem::exists(Copy), !Private) << Private;
        std::filesystem::remove(Copy);
    }
}

} // namespace
} // namespace mv
