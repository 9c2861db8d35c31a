// Exceptions that our event handlers let escape: they reach the application's handler, never
// the toolkit's event loop, and the program goes on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "tests/support/UiInput.h"

namespace mv::platform {
namespace exception_test {

// A view's key and paint handlers throw on demand while a temporary OnException handler collects
// the messages and senders. The keys are sent before the paint failure is switched on, which fixes
// the order of the first three entries. The previous handler is put back at the end, because the
// temporary one refers to local vectors.
TEST(ApplicationException, HandlerFailuresReachOnExceptionAndTheLoopGoesOn) {
    ASSERT_NE(Application, nullptr);
    const TExceptionEvent Old = Application->OnException;
    std::vector<std::string> Seen;
    std::vector<TObject*> Senders;
    Application->OnException = [&](TObject* Sender, const std::exception& E) {
        Seen.push_back(E.what());
        Senders.push_back(Sender);
    };

    TForm Form(nullptr);
    Form.SetClientSize(100, 60);
    auto* View = new TCustomControl(&Form);
    View->SetParent(&Form);
    View->SetBounds(0, 0, 100, 60);
    int Keys = 0;
    bool FailPaint = false;
    View->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
        ++Keys;
        if (Key == VK_RETURN) throw std::runtime_error("key failed");
        if (Key == VK_ESCAPE) throw 42; // not a std::exception
    };
    View->OnPaint = [&](TObject*) {
        if (FailPaint) throw std::runtime_error("paint failed");
    };
    Form.Show();
    test::ProcessEvents();

    test::SendKey(View, VK_RETURN);
    test::SendKey(View, VK_ESCAPE);
    test::SendKey(View, VK_SPACE);
    // Counted before the throw, so 3 means that the space key still arrived after two failures.
    EXPECT_EQ(Keys, 3);
    FailPaint = true;
    View->Invalidate();
    test::ProcessEvents(20);
    FailPaint = false;

    // A lower bound, since the view may be painted more than once while FailPaint is set; it also
    // guards the indexing below.
    ASSERT_GE(Seen.size(), 3u);
    EXPECT_EQ(Seen[0], "key failed");
    EXPECT_EQ(Seen[1], "Unknown exception");
    EXPECT_EQ(Seen[2], "paint failed");
    EXPECT_EQ(Senders[0], View);
    Application->OnException = Old;
}

} // namespace exception_test
} // namespace mv::platform
