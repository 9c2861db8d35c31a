// The system clipboard through the toolkit (offscreen): every format put at once comes back
// in the order given, and the program knows when the data on it is its own.
#include <gtest/gtest.h>

#include "platform/ui/Clipboard.h"

namespace mv::platform {
namespace {

TEST(SystemClipboard, OffersEveryFormatAtOnceInOrder) {
    const uint32_t Before = ClipboardChangeCount();
    ASSERT_TRUE(SetClipboardItems({{"text/rtf", {'{', '}'}},
                                   {"text/plain", {'a', 'b'}},
                                   {"application/x-test-marker", {1}}}));
    EXPECT_GT(ClipboardChangeCount(), Before);
    const std::vector<std::string> Expected{"text/rtf", "text/plain", "application/x-test-marker"};
    EXPECT_EQ(ClipboardFormats(), Expected);
    std::vector<uint8_t> Data;
    ASSERT_TRUE(GetClipboardData("application/x-test-marker", Data));
    EXPECT_EQ(Data, std::vector<uint8_t>{1});
    ASSERT_TRUE(GetClipboardData("text/plain", Data));
    EXPECT_EQ(Data, (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_FALSE(GetClipboardData("image/png", Data));
    EXPECT_TRUE(Data.empty());
    EXPECT_TRUE(OwnsClipboard());

    ClearClipboard();
    EXPECT_FALSE(OwnsClipboard());
    EXPECT_TRUE(ClipboardFormats().empty());
}

} // namespace
} // namespace mv::platform
