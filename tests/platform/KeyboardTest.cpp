#include <gtest/gtest.h>

#include <set>

#include "platform/system/Keyboard.h"

namespace mv::platform {
namespace {

#define MV_REQUIRE_LAYOUTS(us, ru)                                                 \
    const uint32_t us = KeyboardLayoutByName("us");                                \
    const uint32_t ru = KeyboardLayoutByName("ru");                                \
    if (us == 0 || ru == 0) GTEST_SKIP() << "keymap data (xkb-data) not installed"

TEST(Keyboard, LayoutListHasLanguagesAndUniqueHandles) {
    MV_REQUIRE_LAYOUTS(us, ru);
    EXPECT_EQ(us, 0x04090409u);
    EXPECT_EQ(ru, 0x04190419u);
    EXPECT_EQ(KeyboardLayoutByName("de") & 0xFFFF, 0x0407u);
    EXPECT_EQ(KeyboardLayoutByName("no-such-layout"), 0u);
    std::set<uint32_t> handles;
    for (const auto& l : GetKeyboardLayoutList()) {
        EXPECT_TRUE(handles.insert(l.Handle).second) << l.Name;
        EXPECT_NE(l.Handle & 0xFFFF, 0u) << l.Name;
    }
    EXPECT_GT(handles.size(), 20u);
}

TEST(Keyboard, KeyScanAndTranslateBetweenLayouts) {
    MV_REQUIRE_LAYOUTS(us, ru);
    int16_t q = KeyScanChar(U'q', us);
    int16_t Q = KeyScanChar(U'Q', us);
    ASSERT_NE(q, -1);
    EXPECT_EQ(Q & 0xFF, q & 0xFF);  // same key
    EXPECT_EQ(q >> 8, 0);
    EXPECT_EQ(Q >> 8, ksShift);
    EXPECT_EQ(KeyToChar(uint8_t(q), false, ru), U'й');
    EXPECT_EQ(KeyToChar(uint8_t(Q), true, ru), U'Й');
    int16_t ya = KeyScanChar(U'я', ru);
    ASSERT_NE(ya, -1);
    EXPECT_EQ(KeyToChar(uint8_t(ya), false, us), U'z');
    EXPECT_EQ(KeyScanChar(U'я', us), -1);
    EXPECT_EQ(KeyScanChar(U'q', 0x12345678u), -1);  // unknown layout
}

TEST(Keyboard, ActivateLayout) {
    MV_REQUIRE_LAYOUTS(us, ru);
    const uint32_t before = GetActiveKeyboardLayout();
    EXPECT_NE(before, 0u);
    EXPECT_TRUE(ActivateKeyboardLayout(ru));
    EXPECT_EQ(GetActiveKeyboardLayout(), ru);
    EXPECT_FALSE(ActivateKeyboardLayout(0x12345678u));
    EXPECT_EQ(GetActiveKeyboardLayout(), ru);
    ActivateKeyboardLayout(before);
}

}  // namespace
}  // namespace mv::platform
