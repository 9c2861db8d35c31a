/*
 * Tests the keyboard layout functions: looking layouts up by name, turning characters into keys
 * and back, switching the active layout, and storing a layout's key table as text. The layouts are
 * process-wide state, so tests that change the active layout or XKB_DEFAULT_LAYOUT put it back
 * before they end. ForgetKeyboardLayouts stands in for a program restart: after it the environment
 * variable is read anew. Most tests skip themselves when the keymap data for "us" and "ru" is
 * absent; the encode and decode test needs no such data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/base/Folders.h"
#include "platform/system/Keyboard.h"

namespace mv::platform {
namespace {

// Declares both handles in the calling test and returns from it when either is 0, so it must stand
// directly in a test body, not in a helper or a nested block. The caller supplies the last
// semicolon.
#define MV_REQUIRE_LAYOUTS(us, ru)                                                                 \
    const uint32_t us = KeyboardLayoutByName("us");                                                \
    const uint32_t ru = KeyboardLayoutByName("ru");                                                \
    if (us == 0 || ru == 0) GTEST_SKIP() << "keymap data (xkb-data) not installed"

TEST(Keyboard, LayoutListHasLanguagesAndUniqueHandles) {
    MV_REQUIRE_LAYOUTS(us, ru);
    EXPECT_EQ(us, 0x04090409u);
    EXPECT_EQ(ru, 0x04190419u);
    EXPECT_EQ(KeyboardLayoutByName("de") & 0xFFFF, 0x0407u);
    EXPECT_EQ(KeyboardLayoutByName("no-such-layout"), 0u);
    // A set refuses a second insert of the same value, so a handle shared by two layouts fails
    // with the layout's name.
    std::set<uint32_t> handles;
    for (const auto& l : GetKeyboardLayoutList()) {
        EXPECT_TRUE(handles.insert(l.Handle).second) << l.Name;
        EXPECT_NE(l.Handle & 0xFFFF, 0u) << l.Name;
    }
    EXPECT_GT(handles.size(), 20u);
}

TEST(Keyboard, KeyScanAndTranslateBetweenLayouts) {
    MV_REQUIRE_LAYOUTS(us, ru);
    // The result packs the key in the low byte and the shift state in the high byte. -1 means no
    // key types the character, and its low byte would pass for key 255, so it is ruled out before
    // the bytes are used.
    int16_t q = KeyScanChar(U'q', us);
    int16_t Q = KeyScanChar(U'Q', us);
    ASSERT_NE(q, -1);
    EXPECT_EQ(Q & 0xFF, q & 0xFF); // same key
    EXPECT_EQ(q >> 8, 0);
    EXPECT_EQ(Q >> 8, ksShift);
    EXPECT_EQ(KeyToChar(uint8_t(q), false, ru), U'й');
    EXPECT_EQ(KeyToChar(uint8_t(Q), true, ru), U'Й');
    int16_t ya = KeyScanChar(U'я', ru);
    ASSERT_NE(ya, -1);
    EXPECT_EQ(KeyToChar(uint8_t(ya), false, us), U'z');
    EXPECT_EQ(KeyScanChar(U'я', us), -1);
    EXPECT_EQ(KeyScanChar(U'q', 0x12345678u), -1); // unknown layout
}

TEST(Keyboard, ActivateLayout) {
    MV_REQUIRE_LAYOUTS(us, ru);
    // The active layout outlives the test, so it is kept here and activated again at the end.
    const uint32_t before = GetActiveKeyboardLayout();
    EXPECT_NE(before, 0u);
    EXPECT_TRUE(ActivateKeyboardLayout(ru));
    EXPECT_EQ(GetActiveKeyboardLayout(), ru);
    EXPECT_FALSE(ActivateKeyboardLayout(0x12345678u));
    EXPECT_EQ(GetActiveKeyboardLayout(), ru);
    ActivateKeyboardLayout(before);
}

TEST(Keyboard, KeptKeyCharsReadBackOnlyWhenWhole) {
    TLayoutKeyChars chars;
    chars.Handle = 0x04190419u;
    // Keys 0 to 8 carry no character. The others get distinct values: plain ones from 0x409 to
    // 0x4FF, shifted ones from 0x10FFF6 down to 0x10FF00, near the top of Unicode.
    for (size_t k = 0; k < 256; ++k) {
        chars.Plain[k] = char32_t(k < 9 ? 0 : 0x400 + k);
        chars.Shifted[k] = char32_t(k < 9 ? 0 : 0x10FFFF - k);
    }
    const std::string stamp = "layout ru\nrules 1 2\n";
    const std::string data = EncodeLayoutKeyChars(chars, stamp);
    TLayoutKeyChars back;
    ASSERT_TRUE(DecodeLayoutKeyChars(data, stamp, back));
    EXPECT_EQ(back.Handle, chars.Handle);
    EXPECT_EQ(back.Plain, chars.Plain);
    EXPECT_EQ(back.Shifted, chars.Shifted);

    // The search starts before the closing newline and so finds the one that ends key 254's line.
    const size_t last = data.rfind('\n', data.size() - 2) + 1; // start of key 255's line
    // Each row spoils one thing in data that otherwise decodes. The three rows built from
    // substr(0, last) replace only key 255's line; 110000 is hexadecimal, one past the last code
    // point 10FFFF.
    const struct {
        const char* Name;
        std::string Data;
        std::string Stamp;
    } kBad[] = {
        {"other stamp", data, "layout us\nrules 1 2\n"},
        {"empty", "", stamp},
        {"truncated", data.substr(0, data.size() - 40), stamp},
        {"last newline missing", data.substr(0, data.size() - 1), stamp},
        {"trailing data", data + "0 0\n", stamp},
        {"beyond Unicode", data.substr(0, last) + "110000 0\n", stamp},
        {"not a number", data.substr(0, last) + "zz 0\n", stamp},
        {"negative", data.substr(0, last) + "-1 0\n", stamp},
        {"other header", "x" + data, stamp},
    };
    for (const auto& c : kBad) {
        TLayoutKeyChars out;
        // The 7 is a marker: a refused decode must leave the caller's handle as it was.
        out.Handle = 7;
        EXPECT_FALSE(DecodeLayoutKeyChars(c.Data, c.Stamp, out)) << c.Name;
        EXPECT_EQ(out.Handle, 7u) << c.Name;
    }
}

// A start keeps the configured layout's key characters in the cache folder; the next start
// names keys from them without compiling, and ignores them once the layout setting changes.
TEST(Keyboard, ConfiguredLayoutKeptBetweenStarts) {
    MV_REQUIRE_LAYOUTS(us, ru);
    // The text is copied because setenv may invalidate the pointer; afterwards the pointer only
    // tells whether the variable was set.
    const char* saved = std::getenv("XKB_DEFAULT_LAYOUT");
    const std::string before = saved ? saved : "";
    const int16_t q = KeyScanChar(U'q', us);
    ASSERT_NE(q, -1);
    const uint8_t qKey = uint8_t(q);
    const std::filesystem::path kept = UserCacheFolder() / "keys-ru";
    // With the old file gone, its existence further down shows that this start wrote it.
    std::filesystem::remove(kept);

    setenv("XKB_DEFAULT_LAYOUT", "ru", 1);
    ForgetKeyboardLayouts();
    ASSERT_EQ(GetActiveKeyboardLayout(), ru);
    std::vector<char32_t> genuine;
    // Two entries per key: plain at 2k, shifted at 2k + 1.
    for (int k = 0; k < 256; ++k) {
        genuine.push_back(KeyToChar(uint8_t(k), false, ru));
        genuine.push_back(KeyToChar(uint8_t(k), true, ru));
    }
    EXPECT_EQ(genuine[2 * qKey], U'й');
    ASSERT_TRUE(std::filesystem::exists(kept));

    // The next start: every key gives what the compiled keymap gave.
    ForgetKeyboardLayouts();
    ASSERT_EQ(GetActiveKeyboardLayout(), ru);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(KeyToChar(uint8_t(k), false, ru), genuine[size_t(2 * k)]) << k;
        EXPECT_EQ(KeyToChar(uint8_t(k), true, ru), genuine[size_t(2 * k + 1)]) << k;
    }

    // The answers come from the kept table: a changed entry shows.
    std::stringstream text;
    text << std::ifstream(kept, std::ios::binary).rdbuf();
    std::string data = text.str();
    // The line after "handle" belongs to key 0. Only the text up to its newline is replaced, so
    // the number of lines stays the same; 41 and 42 are hexadecimal for A and B.
    const size_t at = data.find("\nhandle ");
    ASSERT_NE(at, std::string::npos);
    const size_t key0 = data.find('\n', at + 1) + 1;
    data.replace(key0, data.find('\n', key0) - key0, "41 42");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // layouts are loaded again.
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << data;
    ForgetKeyboardLayouts();
    EXPECT_EQ(GetActiveKeyboardLayout(), ru);
    EXPECT_EQ(KeyToChar(0, false, ru), U'A');
    EXPECT_EQ(KeyToChar(0, true, ru), U'B');

    // Another configured layout does not use it; another layout asked for is compiled.
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    ForgetKeyboardLayouts();
    EXPECT_EQ(GetActiveKeyboardLayout(), us);
    EXPECT_EQ(KeyToChar(qKey, false, us), U'q');
    EXPECT_EQ(KeyToChar(qKey, false, ru), U'й');
    // The changed file would give A for key 0; the genuine value shows that ru was compiled.
    EXPECT_EQ(KeyToChar(0, false, ru), genuine[0]);

    if (saved)
        setenv("XKB_DEFAULT_LAYOUT", before.c_str(), 1);
    else
        unsetenv("XKB_DEFAULT_LAYOUT");
    ForgetKeyboardLayouts();
}

// The desktop's layout switch shows in the group of the keys typed: a new group makes its
// configured layout the active one; the same group again, or a group without a configured
// layout, leaves the active one as it is (a layout the program activated included).
TEST(Keyboard, KeysTypedInAnotherGroupSwitchTheActiveLayout) {
    MV_REQUIRE_LAYOUTS(us, ru);
    const char* saved = std::getenv("XKB_DEFAULT_LAYOUT");
    const std::string before = saved ? saved : "";
    setenv("XKB_DEFAULT_LAYOUT", "us, ru", 1);
    ForgetKeyboardLayouts();
    ASSERT_EQ(GetActiveKeyboardLayout(), us);
    struct TRow {
        int Group;
        uint32_t Activated; // activated by the program before the key (0: nothing)
        uint32_t Active;
    };
    // The rows run in order, each starting from the state the last one left. In the third the
    // program picks us while group 1 stays, so the key changes nothing. Group 2 has no layout but
    // is still remembered: the next key in group 1 counts as a switch and brings back ru.
    const TRow Rows[] = {
        {0, 0, us}, {1, 0, ru}, {1, us, us}, {2, 0, us}, {1, 0, ru}, {0, 0, us},
    };
    for (const TRow& R : Rows) {
        if (R.Activated) ActivateKeyboardLayout(R.Activated);
        NoteKeyboardGroup(R.Group);
        EXPECT_EQ(GetActiveKeyboardLayout(), R.Active) << "group " << R.Group;
    }
    if (saved)
        setenv("XKB_DEFAULT_LAYOUT", before.c_str(), 1);
    else
        unsetenv("XKB_DEFAULT_LAYOUT");
    ForgetKeyboardLayouts();
}

} // namespace
} // namespace mv::platform
