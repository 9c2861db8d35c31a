#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

// A document read into a window owns it; the window knows its document.
TEST_F(WindowFixture, DocumentOwnsItsWindow) {
    TDocForm& F = Open("one\\par two");
    EXPECT_EQ(&F.Doc(), Doc.get());
    EXPECT_EQ(Doc->Window(), static_cast<TDocWindow*>(&F));
}

} // namespace mv::test
