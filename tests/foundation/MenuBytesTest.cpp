// Menu descriptions: decoding into a tree, the round trip through the encoder, and damaged
// descriptions that must be refused rather than read past their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/MenuBytes.h"
#include "foundation/Resources.h"

namespace mv {
namespace {

// Builds one menu item: a length byte, the caption, then the command in four bytes with the low
// byte first. Item("&New", 1311) gives 4, the four characters, then 1F 05 00 00, as 1311 is
// 0x051F. Captions must stay below 254 bytes, because a length of 0xFE or 0xFF would look like one
// of the markers.
std::vector<uint8_t> Item(const std::string& Caption, int32_t Command) {
    std::vector<uint8_t> b;
    b.reserve(Caption.size() + 5);
    b.push_back(uint8_t(Caption.size()));
    for (char c : Caption) b.push_back(uint8_t(c));
    // The command is made unsigned before shifting, so a negative one gives its plain two's
    // complement bytes: -7 becomes F9 FF FF FF.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(uint32_t(Command) >> (8 * i)));
    return b;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> Parts) {
    std::vector<uint8_t> r;
    for (const auto& p : Parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Open follows an item and starts its submenu; Close ends the current level.
const std::vector<uint8_t> Open{0xFE}, Close{0xFF};

TEST(MenuBytes, DecodesNestedLevels) {
    // The last Close belongs to the top level and ends the description, so the item after it must
    // not appear in the tree.
    auto bytes = Join({Item("&File", 0), Open, Item("&New", 1311), Item("-", 0), Item("Sub", 0),
                       Open, Item("Deep", -7), Close, Close, Item("&Edit", 0),
                       Item("Big", 0x12345678), Close, Item("ignored", 1)});
    std::vector<TMenuEntry> menu;
    ASSERT_TRUE(DecodeMenuBytes(bytes, menu));
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].Caption, "&File");
    ASSERT_EQ(menu[0].Children.size(), 3u);
    EXPECT_EQ(menu[0].Children[0].Command, 1311);
    EXPECT_EQ(menu[0].Children[1].Caption, "-");
    ASSERT_EQ(menu[0].Children[2].Children.size(), 1u);
    EXPECT_EQ(menu[0].Children[2].Children[0].Command, -7);
    EXPECT_EQ(menu[1].Caption, "&Edit");
    EXPECT_TRUE(menu[1].Children.empty());
    EXPECT_EQ(menu[2].Command, 0x12345678); // every byte in its place, low byte first

    // The top level may also end with the bytes; encoding gives the same tree back.
    std::vector<TMenuEntry> again;
    ASSERT_TRUE(DecodeMenuBytes(EncodeMenuBytes(menu), again));
    EXPECT_EQ(again, menu);
    bytes = Item("Only", 5);
    ASSERT_TRUE(DecodeMenuBytes(bytes, again));
    ASSERT_EQ(again.size(), 1u);
    // No bytes at all are a valid, empty menu, and the entries of the previous call must be gone.
    EXPECT_TRUE(DecodeMenuBytes({}, again));
    EXPECT_TRUE(again.empty());
}

TEST(MenuBytes, RefusesDamagedDescriptions) {
    // The sound description has 14 bytes: 6 for each item and one for each marker. Cuts after 1 to
    // 12 bytes are added below, without the one after 6. The cut after 13 is already in the table
    // as the submenu without its end.
    const std::vector<uint8_t> good = Join({Item("A", 1), Open, Item("B", 2), Close});
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> cases = {
        {"caption past the end", {10, 'a', 'b'}},
        {"command cut short", {1, 'a', 1, 2}},
        {"submenu marker first", Join({Open, Item("A", 1), Close})},
        {"submenu without its end", Join({Item("A", 1), Open, Item("B", 2)})},
        {"nesting too deep", {}},
    };
    std::vector<uint8_t> deep = Item("x", 0);
    for (int i = 0; i <= MenuMaxDepth + 1; ++i) {
        deep.push_back(0xFE);
        auto it = Item("x", 0);
        deep.insert(deep.end(), it.begin(), it.end());
    }
    cases.back().Bytes = deep;
    // Every cut but the one right after the first item (a complete one-item menu) damages it.
    for (size_t cut = 1; cut < good.size() - 1; ++cut)
        if (cut != Item("A", 1).size())
            cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    for (const Case& c : cases) {
        // The list starts with an old entry, so that a refusal which leaves earlier contents in
        // place is noticed.
        std::vector<TMenuEntry> menu{TMenuEntry{"stale", 1, {}}};
        EXPECT_FALSE(DecodeMenuBytes(c.Bytes, menu)) << c.What;
        EXPECT_TRUE(menu.empty()) << c.What;
    }
}

TEST(MenuBytes, BuiltInProjectAndLanguageHistoryMenus) {
    std::vector<TMenuEntry> menu;
    // The built-in resources go through the same decoder, so a change to the format must keep
    // these bytes readable.
    ASSERT_TRUE(DecodeMenuBytes(GetResourceData("DOCPROJECT", "_MENU"), menu));
    const std::vector<TMenuEntry> project = {{"New", 1311, {}},
                                             {"Open...", 1312, {}},
                                             {"Save", 1313, {}},
                                             {"Save As...", 1314, {}},
                                             {"Close", 1315, {}}};
    EXPECT_EQ(menu, project);
    ASSERT_TRUE(DecodeMenuBytes(GetResourceData("LNGHIST", "_MENU"), menu));
    const std::vector<TMenuEntry> history = {{"-", 0, {}}, {"Clear Language History", 12600, {}}};
    EXPECT_EQ(menu, history);
}

} // namespace
} // namespace mv
