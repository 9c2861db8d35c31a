#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

// A document read into a window owns it; the window knows its document.
TEST_F(WindowFixture, DocumentOwnsItsWindow) {
    TDocForm& F = Open("one\\par two");
    EXPECT_EQ(&F.Doc(), Doc.get());
    EXPECT_EQ(Doc->Window(), static_cast<TDocWindow*>(&F));
}

} // namespace mv::test

namespace mv::test {

// Text read into a window ends with a paragraph mark even when the file's last paragraph has
// none, so that the caret can stand after the last letter and its last word is whole.
TEST_F(WindowFixture, WindowedDocumentEndsWithAParagraphMark) {
    Open("one\\par two");
    ASSERT_EQ(Doc->ParCount(), 2);
    EXPECT_EQ(Doc->Par(1).CharCount(), 4);
    EXPECT_EQ(Doc->Par(1).Chars.Data[3], 2);
}

} // namespace mv::test
