/*
 * Checks the store of named, typed byte resources and the id tables kept in some of them. The
 * resource tests look up, replace and save entries through GetResourceData, RegisterResource and
 * SaveResourceToFile. The table tests build bytes with BuildIdTable or by hand with U32s, then
 * pass them to IsValidIdTable, LookupIdTableText and LoadIdTableStrings. The last tests run the
 * same functions on the built-in tables, so a change to that data can fail here too. Registered
 * test entries are not removed again, so their names must not clash with real ones.
 */
#include "foundation/Resources.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace mv {
namespace {

// Packs each word low byte first, whatever the byte order of the machine, and appends the tail
// unchanged: U32s({1}, "ok") gives 01 00 00 00 'o' 'k'.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> words, std::string_view tail = {}) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(ResourcesTest, LookupByTypeAndName) {
    auto names = GetResourceData(rnEventNames, rtEventNames);
    ASSERT_FALSE(names.empty());
    // Names and types compare without regard to case, like the system's resources.
    auto again = GetResourceData("eventnames", "EventNames");
    EXPECT_EQ(again.data(), names.data()); // compiled once, then the same bytes

    // Both outputs start with values that a failed lookup must overwrite. The pointer is only
    // compared, never followed.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    int32_t size = 7;
    EXPECT_FALSE(GetResourceData("NO_SUCH_RESOURCE", "TIPS", data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(GetResourceData(rnEventNames, rtEventNames, data, size));
    EXPECT_EQ(size, int32_t(names.size()));
    EXPECT_TRUE(GetResourceData(rnEventNames, "OTHERTYPE").empty());
}

TEST(ResourcesTest, SaveResourceToFile) {
    test::TempDir dir;
    RegisterResource("TEST_SAVE", "DOCTEMPLATE", U32s({}, "{\\rtf1 x}"));
    EXPECT_TRUE(SaveResourceToFile("TEST_SAVE", "DOCTEMPLATE", dir / "a.rtf"));
    EXPECT_EQ(test::ReadFileBytes(dir / "a.rtf"), "{\\rtf1 x}");
    // The old content is longer than the resource, so a save that did not cut the file first would
    // leave the old tail behind.
    test::WriteFileBytes(dir / "b.rtf", "a much longer old content");
    EXPECT_TRUE(SaveResourceToFile("TEST_SAVE", "DOCTEMPLATE", dir / "b.rtf"));
    EXPECT_EQ(test::ReadFileBytes(dir / "b.rtf"), "{\\rtf1 x}");
    // The parent folder does not exist; saving reports failure instead of creating it.
    EXPECT_FALSE(SaveResourceToFile("TEST_SAVE", "DOCTEMPLATE", dir / "missing" / "c.rtf"));
    EXPECT_FALSE(SaveResourceToFile("NO_SUCH", "DOCTEMPLATE", dir / "d.rtf"));
    // A name that is not found must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "d.rtf"));
}

TEST(ResourcesTest, RegisteredResourceReplacesAndOldBytesStay) {
    RegisterResource("TEST_SWAP", "X", U32s({1}));
    // Fetched before the second registration: code that holds on to resource bytes may go on
    // reading them after the entry is replaced.
    auto first = GetResourceData("TEST_SWAP", "X");
    RegisterResource("TEST_SWAP", "X", U32s({2, 3}));
    EXPECT_EQ(GetResourceData("TEST_SWAP", "X").size(), 8u);
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], 1);
}

TEST(IdTableTest, LookupAndLoad) {
    // The input is out of order and has 100 twice. The table must come out sorted by signed id, so
    // -5 is first, and the first of two equal ids wins.
    auto table = BuildIdTable({{300, "c"},
                               {100, "first"},
                               {200, ""},
                               {2000000000, "last"},
                               {100, "duplicate"},
                               {-5, "negative"}});
    ASSERT_TRUE(IsValidIdTable(table));
    // An id with an empty text (200) and an absent id both give "". The absent ones lie in a gap
    // (150) and just outside either end (-6 and 2000000001).
    struct Case {
        int32_t id;
        const char* text;
    } cases[] = {{-5, "negative"},     {100, "first"},   {200, ""}, {300, "c"},
                 {2000000000, "last"}, {2000000001, ""}, {150, ""}, {-6, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(LookupIdTableText(table, c.id), c.text) << c.id;

    // The stale entry shows that loading replaces the contents of the vector instead of adding to
    // them.
    std::vector<TIdTableEntry> all{{1, "stale"}};
    LoadIdTableStrings(table, all);
    EXPECT_EQ(all,
              (std::vector<TIdTableEntry>{
                  {-5, "negative"}, {100, "first"}, {200, ""}, {300, "c"}, {2000000000, "last"}}));

    // The first text starts right after the entry words.
    EXPECT_EQ(table[4 + 4 * 5 + 1], 4 + 8 * 5);
    // The length has only the low 8 bits of an entry word, so a text of 300 characters is cut to
    // 255.
    auto longText = BuildIdTable({{1, std::string(300, 'x')}});
    EXPECT_EQ(LookupIdTableText(longText, 1).size(), 255u);
}

TEST(IdTableTest, DamagedTablesGiveNothing) {
    // A table is a count, that many ids, then one word per id holding offset << 8 | length, with
    // offsets counted from the table start. In "good" the words take 4 + 4 + 4 = 12 bytes, so 12
    // << 8 | 2 means the two bytes at 12. With length 5 the text would end at 17, but the data
    // ends at 14.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool valid;
        std::string text7; // LookupIdTableText(…, 7)
        size_t loaded;
    } cases[] = {
        {"empty", {}, false, "", 0},
        {"short header", {1, 0}, false, "", 0},
        {"no entries", U32s({0}), true, "", 0},
        {"count beyond the data", U32s({3, 7, 8}), false, "", 0},
        {"huge count", U32s({0xFFFFFFFF, 7, 12 << 8 | 1}, "a"), false, "", 0},
        {"good", U32s({1, 7, 12 << 8 | 2}, "ok"), true, "ok", 1},
        {"text beyond the end", U32s({1, 7, 12 << 8 | 5}, "ok"), false, "", 0},
        {"offset beyond the end", U32s({1, 7, 0xFFFFFF00u | 1}, "ok"), false, "", 0},
        {"ids not ascending", U32s({2, 9, 7, 20 << 8 | 1, 21 << 8 | 1}, "ab"), false, "", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidIdTable(c.bytes), c.valid) << c.what;
        // The search relies on ascending ids, so with 9 before 7 it finds nothing although 7 is
        // present.
        EXPECT_EQ(LookupIdTableText(c.bytes, 7), c.text7) << c.what;
        std::vector<TIdTableEntry> all;
        // Loading does not need the order: the table with ids 9 and 7 still gives both entries.
        LoadIdTableStrings(c.bytes, all);
        EXPECT_EQ(all.size(), c.loaded) << c.what;
    }
}

TEST(IdTableTest, BuiltInTablesAreWellFormed) {
    struct Case {
        std::string_view type, name;
    } cases[] = {{rtCommandHints, rnCommandHints},
                 {rtCommandHints, rnMenuCommands},
                 {rtEventNames, rnEventNames},
                 {rtHelpIndex, rnHelpIndex}};
    for (const auto& c : cases) {
        // The cases list the type first, but the function takes the name first.
        auto table = GetResourceData(c.name, c.type);
        ASSERT_FALSE(table.empty()) << c.name;
        EXPECT_TRUE(IsValidIdTable(table)) << c.name;
        std::vector<TIdTableEntry> all;
        LoadIdTableStrings(table, all);
        EXPECT_FALSE(all.empty()) << c.name;
        // A lookup cannot tell an empty text from a missing id, so a built-in entry must not have
        // an empty one.
        for (const auto& e : all)
            EXPECT_FALSE(e.Text.empty()) << c.name << " " << e.Id;
    }
}

TEST(IdTableTest, CommandsRunOrBuiltByTheFoundationHaveTexts) {
    // Commands the settings, menus, dialogs and window base classes run or build by number:
    // the mouse tools 700-706, preview 290, backups 122, spellcheck 800, header and footer
    // 7200 and 7350, the edit messages 3200-3420, and the generated menu lists with the
    // document-project and language-history items.
    auto hints = GetResourceData(rnCommandHints, rtCommandHints);
    auto menus = GetResourceData(rnMenuCommands, rtCommandHints);
    // These ids need a text in both tables; a command number added here needs an entry in each.
    const int32_t both[] = {122,  290,  700,  701,  702,  703,  704,  705,  706,  800,  1311,
                            1312, 1313, 1314, 1315, 3200, 3340, 3360, 3420, 7200, 7350, 12600};
    for (int32_t id : both) {
        EXPECT_FALSE(LookupIdTableText(hints, id).empty()) << id;
        EXPECT_FALSE(LookupIdTableText(menus, id).empty()) << id;
    }
    // Lists filled at run time take their menu text in the menu customisation.
    for (int32_t id : {1250, 1300, 1310, 6030, 90300, 90400})
        EXPECT_FALSE(LookupIdTableText(menus, id).empty()) << id;
}

TEST(IdTableTest, EventNames) {
    std::vector<TIdTableEntry> names;
    LoadIdTableStrings(GetResourceData(rnEventNames, rtEventNames), names);
    // The count is exact, so adding or removing an event name means changing it here. ASSERT stops
    // the test before the indexing below could run past a short list.
    ASSERT_EQ(names.size(), 69u);
    EXPECT_EQ(names[0], (TIdTableEntry{200, "Program start"}));
    EXPECT_EQ(names[1], (TIdTableEntry{220, "Program exit"}));
    EXPECT_EQ(names.back(), (TIdTableEntry{13000, "Mouse click"}));
    auto table = GetResourceData(rnEventNames, rtEventNames);
    EXPECT_EQ(LookupIdTableText(table, 12500), "Typing - \"end of line\" warning");
    EXPECT_EQ(LookupIdTableText(table, 12100), ""); // single keys have no display name
}

} // namespace
} // namespace mv
