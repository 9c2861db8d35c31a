#include <gtest/gtest.h>

#include <array>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

// Text deleted outside any recorded operation (as the fix-ups after loading do): the deletion
// step is not kept, yet the deletion reads it to the end (the sanitizer build catches a read
// of a step already gone), and the pictures it removed leave the document's objects.
TEST(UnrecordedDeleteTest, DeletesWithoutAnOperation) {
    test::TFakeServices Services;
    TDoc Doc(true);
    test::SetPlainBody(Doc, std::array<std::string, 2>{"", "three"});
    auto Picture = std::make_unique<TDocPicture>(&Doc);
    TPar& First = Doc.Par(0);
    First.Text.Clear();
    First.Chars.Clear();
    test::AddPlain(First, "one ");
    test::AddRecord(First, rcPicture, int32_t(Picture->Handle()));
    test::AddPlain(First, "two");
    test::AddParMark(First);
    Doc.Objects.push_back(std::move(Picture));
    {
        TOperationScope Unrecorded(Doc, nullptr);
        TDocPos From, To;
        MakePos(0, 0, From);
        MakePos(0, 5, To);
        EXPECT_TRUE(Doc.DeleteText(nullptr, From, To, 0));
    }
    EXPECT_EQ(test::PlainText(Doc, 0), "two");
    EXPECT_TRUE(Doc.Objects.empty());
    EXPECT_TRUE(Doc.UndoList.empty());
}

} // namespace
} // namespace mv
