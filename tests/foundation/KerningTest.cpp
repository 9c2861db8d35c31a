// Kerning pairs, the characters of a font's map, Unicode blocks and installed font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/Kerning.h"
#include "platform/gdi/GdiFont.h"
#include "tests/support/TestSupport.h"

using namespace mv;
using namespace mv::platform;

namespace {

// Packs each pair into 8 bytes, two for each code and four for the amount, and builds the index
// once all pairs are in. It does not sort, so the caller passes the pairs ordered by first code
// and then by second.
TKerningPairs MakePairs(std::initializer_list<TKerningPair> list) {
    TKerningPairs p;
    for (const TKerningPair& k : list) {
        uint8_t rec[8];
        std::memcpy(rec, &k.First, 2);
        std::memcpy(rec + 2, &k.Second, 2);
        std::memcpy(rec + 4, &k.Amount, 4);
        p.Append(rec, 8);
    }
    p.BuildIndex();
    return p;
}

// A character map with one Windows Unicode format-4 subtable of the given segments.
std::vector<uint8_t> MakeCmap(std::vector<std::pair<uint16_t, uint16_t>> segs,
                              uint16_t platform = 3, uint16_t encoding = 1, uint16_t format = 4) {
    std::vector<uint8_t> b;
    // Font tables store numbers with the high byte first, whatever the byte order of the machine.
    auto w16 = [&](uint32_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); };
    // The last two words form the 32-bit offset of the subtable: 12, which is the 4-byte header
    // plus one 8-byte encoding record.
    w16(0), w16(1), w16(platform), w16(encoding), w16(0), w16(12);
    // The length and the search fields stay 0, so a reader that relied on them would fail with
    // these maps; the segment count is stored doubled, as the format demands.
    w16(format), w16(0), w16(0), w16(uint32_t(segs.size() * 2)), w16(0), w16(0), w16(0);
    // All end codes come first, then a padding word, then all start codes. The delta and glyph
    // offset arrays that would follow are left out, since these tests need only the ranges. The
    // size is 28 bytes plus 4 for each segment.
    for (auto& s : segs)
        w16(s.second);
    w16(0);
    for (auto& s : segs)
        w16(s.first);
    return b;
}

} // namespace

TEST(Kerning, AmountsOfPairs) {
    const TKerningPairs p =
        MakePairs({{'A', 'T', -3}, {'A', 'V', -5}, {'A', 'Y', -6}, {'T', 'o', -4}});
    EXPECT_EQ(p.PairCount(), 4);
    EXPECT_EQ(p.PairIndex['A'].Count, 3);
    // The index holds the position of the first pair for a code, so T starts at 3, after the three
    // pairs of A.
    EXPECT_EQ(p.PairIndex['T'].First, 3);
    EXPECT_EQ(p.GetKernAmount('A', 'V'), -5);
    EXPECT_EQ(p.GetKernAmount('A', 'T'), -3);
    EXPECT_EQ(p.GetKernAmount('A', 'Y'), -6);
    EXPECT_EQ(p.GetKernAmount('T', 'o'), -4);
    // W would fall between the stored V and Y, and B before the first entry T, so misses inside
    // and in front of a group are both covered.
    EXPECT_EQ(p.GetKernAmount('A', 'W'), 0); // the first code has pairs, not this one
    EXPECT_EQ(p.GetKernAmount('A', 'B'), 0);
    // Order matters: the pair is stored as T then o, and o begins no pair.
    EXPECT_EQ(p.GetKernAmount('o', 'T'), 0);
    EXPECT_EQ(TKerningPairs().GetKernAmount('A', 'V'), 0);
}

TEST(Kerning, ManagerCachesPairsPerFormatAndSize) {
    TKerningManager km;
    TDeviceContext dc(4, 4);
    TLogFont lf;
    lf.FaceName = "Arial";
    lf.Height = -2048;
    TGdiFont arial(lf);
    dc.SelectFont(&arial);
    TCharFormat f{};
    f.Scale = 100;
    // The first request reads the pairs through the device context, stores them under format and
    // size, and makes them the global current pairs.
    TKerningPairs* a = km.SelectPairs(f, -2048, &dc);
    EXPECT_EQ(a, CurrentKerningPairs);
    EXPECT_LT(a->GetKernAmount('A', 'V'), 0);
    EXPECT_EQ(a->GetKernAmount('o', 'o'), 0);
    EXPECT_EQ(a->Format.Size, -2048);
    // A new size misses the cache, and without a device context the new entry is empty. It is
    // stored all the same, which is why the manager holds two entries below.
    TKerningPairs* b = km.SelectPairs(f, -10, nullptr); // no font: no pairs
    EXPECT_NE(a, b);
    EXPECT_EQ(b->PairCount(), 0);
    // A null context is enough here because the entry for -2048 already exists, and the same
    // pointer comes back.
    EXPECT_EQ(km.SelectPairs(f, -2048, nullptr), a);
    f.Color = 255; // colour does not matter
    EXPECT_EQ(km.SelectPairs(f, -2048, nullptr), a);
    EXPECT_EQ(km.Pairs.size(), 2u);
    km.Clear();
    EXPECT_EQ(CurrentKerningPairs, nullptr);
    // A manager that goes takes its current pairs with it; another manager's stay.
    {
        TKerningManager Gone;
        Gone.SelectPairs(f, -10, nullptr);
        EXPECT_NE(CurrentKerningPairs, nullptr);
    }
    EXPECT_EQ(CurrentKerningPairs, nullptr) << "no pointer into a freed manager";
    // These pairs belong to km, so destroying the unrelated manager below must leave the global
    // pointer alone.
    TKerningPairs* Kept = km.SelectPairs(f, -10, nullptr);
    { TKerningManager Other; }
    EXPECT_EQ(CurrentKerningPairs, Kept);
}

TEST(FontCharacters, FromTheCharacterMap) {
    std::vector<WideChar> list;
    bool hasMap = true;
    GetCharactersFromCmap(MakeCmap({{0x20, 0x7E}, {0xA0, 0xB0}, {0x400, 0x402}, {0xFFFF, 0xFFFF}}),
                          list, hasMap);
    EXPECT_TRUE(hasMap);
    // The sum is 95 + 15 + 3 = 113. 0xA0 is left out along with 0xAD, and the closing 0xFFFF
    // segment adds nothing.
    EXPECT_EQ(list.size(), size_t(95 + (0xB0 - 0xA1 + 1 - 1) + 3)); // 0xA1..0xB0 less 0xAD
    EXPECT_EQ(list.front(), 0x20);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0xAD), 0);
    EXPECT_EQ(list.back(), 0x402);

    // No usable map (wrong platform, wrong format, nothing at all): 32-127, 161-172, 174-255.
    for (const auto& cmap :
         {MakeCmap({{0x20, 0x30}, {0xFFFF, 0xFFFF}}, 1, 0),
          MakeCmap({{0x20, 0x30}, {0xFFFF, 0xFFFF}}, 3, 1, 6), std::vector<uint8_t>{}}) {
        // The same vector is reused for every call, so the exact size below also proves that old
        // entries are dropped.
        GetCharactersFromCmap(cmap, list, hasMap);
        EXPECT_FALSE(hasMap);
        // The three fallback ranges give 96, 12 and 82 codes, so index 95 is the last of the first
        // range and index 96 starts the second.
        ASSERT_EQ(list.size(), size_t(96 + 12 + 82));
        EXPECT_EQ(list[95], 127);
        EXPECT_EQ(list[96], 161);
        EXPECT_EQ(list.back(), 255);
    }
    // Overlapping segments of a damaged map list each code once, in order (100 segments over
    // the whole range, the 432-byte fuzz input, gave 6.5 million entries).
    std::vector<std::pair<uint16_t, uint16_t>> overlapping(100, {0x20, 0xFFFE});
    overlapping.push_back({0xFFFF, 0xFFFF});
    const auto overlapped = MakeCmap(overlapping);
    EXPECT_EQ(overlapped.size(), 432u);
    GetCharactersFromCmap(overlapped, list, hasMap);
    EXPECT_TRUE(hasMap);
    // 0x20 to 0xFFFE is 65503 codes; taking off 34 leaves 65469.
    EXPECT_EQ(list.size(), size_t(0xFFFE - 0x20 + 1 - 33 - 1)); // less 128-160 and 173
    // The search looks for a neighbour that is not larger than the one before it, so finding none
    // means strictly ascending order without duplicates.
    EXPECT_TRUE(std::adjacent_find(list.begin(), list.end(), std::greater_equal<>()) == list.end());
    // Here the segments overlap and also come in the wrong order; together they cover 0x20 to
    // 0x43, which is 36 codes.
    GetCharactersFromCmap(MakeCmap({{0x41, 0x43}, {0x20, 0x42}, {0xFFFF, 0xFFFF}}), list, hasMap);
    EXPECT_EQ(list.size(), size_t(0x43 - 0x20 + 1));
    EXPECT_EQ(list.front(), 0x20);

    // A map whose arrays run past the end of the table is not used.
    auto cut = MakeCmap({{0x20, 0x7E}, {0xFFFF, 0xFFFF}});
    // Two segments need two start codes of 2 bytes each, so dropping 4 bytes removes exactly that
    // array.
    cut.resize(cut.size() - 4);
    GetCharactersFromCmap(cut, list, hasMap);
    EXPECT_FALSE(hasMap);

    TDeviceContext dc(4, 4);
    TLogFont lf;
    lf.FaceName = "Courier New";
    TGdiFont font(lf);
    dc.SelectFont(&font);
    GetFontCharacters(&dc, list, hasMap);
    EXPECT_TRUE(hasMap);
    // A code above 255 cannot come from the fallback list, so finding it shows that the map of the
    // font was read.
    EXPECT_NE(std::find(list.begin(), list.end(), 0x0416), list.end());
}

TEST(FontCharacters, UnicodeBlocks) {
    EXPECT_EQ(FindUnicodeBlock(0x0041), 0);
    EXPECT_EQ(FindUnicodeBlock(0x00FF), 1);
    // The lookup goes by range, not by whether a character is assigned: 0x0378 has none but still
    // lies in its block.
    EXPECT_EQ(FindUnicodeBlock(0x0378), 7); // Greek and Coptic
    // The smallest 32-bit integer marks a code outside every listed block, since 0 is a valid
    // block index.
    EXPECT_EQ(FindUnicodeBlock(0x0800), int32_t(0x80000000u));
    EXPECT_EQ(FindUnicodeBlock(0x001F), int32_t(0x80000000u));
    EXPECT_EQ(FindUnicodeBlock(0xFFEF), 119);
    EXPECT_EQ(FindUnicodeBlock(0xFFF0), int32_t(0x80000000u));
    EXPECT_TRUE(IsPrivateUseChar(0xE000));
    EXPECT_TRUE(IsPrivateUseChar(0xF8FF));
    EXPECT_FALSE(IsPrivateUseChar(0xF900));
}

TEST(FontFiles, FamilyNamesAndStyles) {
    std::vector<TFontFileName> names;
    std::vector<TFontFile> files;
    ListFontFiles(names, files);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const auto& a, const auto& b) { return a.Family < b.Family; }));
    bool boldItalic = false;
    for (const auto& n : names) {
        // File is an index into the second list, so it is checked before it is used below.
        ASSERT_LT(size_t(n.File), files.size());
        if (n.Family == "Liberation Sans" &&
            files[size_t(n.File)].Path.find("LiberationSans-BoldItalic") != std::string::npos)
            boldItalic = files[size_t(n.File)].Style == (FontStyleBold | FontStyleItalic);
    }
    EXPECT_TRUE(boldItalic);

    // Files that are no fonts, or are cut short, are left out.
    test::TempDir dir;
    std::string family;
    uint32_t style = 0;
    // The explicit length is needed because the bytes include zeros, where a plain C string would
    // end.
    test::WriteFileBytes(dir / "short.ttf", std::string("\0\1\0\0\0\5", 6));
    EXPECT_FALSE(ReadFontFileName((dir / "short.ttf").string(), family, style));
    test::WriteFileBytes(dir / "text.ttf", "hello, this is text");
    EXPECT_FALSE(ReadFontFileName((dir / "text.ttf").string(), family, style));
    // The 28 bytes are a 12-byte header and one 16-byte directory entry for the name table, with
    // no table data after them.
    std::string dirOnly("\0\1\0\0\0\1\0\0\0\0\0\0name\0\0\0\0\0\0\1\0\0\0\0\x40", 28);
    test::WriteFileBytes(dir / "dir.ttf", dirOnly);
    EXPECT_FALSE(ReadFontFileName((dir / "dir.ttf").string(), family, style));
    EXPECT_FALSE(ReadFontFileName((dir / "missing.ttf").string(), family, style));
}
