/*
 * Checks the constant tables of captions, field types, language flags and Unicode blocks that
 * other code reads by row number or searches. The tests pin three things: that chosen rows stay at
 * their index, that rows keep the structure their users rely on, and that format patterns contain
 * the expected number of arguments. Texts are stored as Windows-1252 bytes, which is why the
 * expected strings use hex escapes. The one value here that can change at run time is the web
 * address, and its test puts the default back.
 */
#include "foundation/ConstTables.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace mv {
namespace {

// Counts occurrences by searching again from one position after each hit, until find returns npos.
int CountOf(std::string_view s, std::string_view what) {
    int n = 0;
    for (size_t p = s.find(what); p != std::string_view::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

TEST(ConstTablesTest, UnicodeBlocksAscendAndDoNotOverlap) {
    EXPECT_EQ(UnicodeBlocks.front().Name, "Basic Latin");
    EXPECT_EQ(UnicodeBlocks.front().First, 0x0020);
    EXPECT_EQ(UnicodeBlocks.back().Name, "Halfwidth and Fullwidth Forms");
    EXPECT_EQ(UnicodeBlocks.back().Last, 0xFFEF);
    for (size_t i = 0; i < UnicodeBlocks.size(); ++i) {
        EXPECT_LE(UnicodeBlocks[i].First, UnicodeBlocks[i].Last) << UnicodeBlocks[i].Name;
        EXPECT_FALSE(UnicodeBlocks[i].Name.empty());
        if (i > 0) {
            // Strictly greater than the previous end rules out overlap and wrong order together,
            // while gaps between blocks stay allowed.
            EXPECT_GT(UnicodeBlocks[i].First, UnicodeBlocks[i - 1].Last) << i;
        }
    }
    // Rows a binary search must find, and a gap it must not fill.
    struct Case {
        // The probes include both outer edges: 0x001F is just below the first block, which starts
        // at 0x0020, and 0xFFF0 is just above the last, which ends at 0xFFEF. 0x0800 lies in a gap
        // inside the table.
        uint16_t code;
        std::string_view name;  // empty: no block
    } cases[] = {{0x0378, "Greek and Coptic"}, {0x0800, ""}, {0xD800, "High Surrogates"},
                 {0xFFF0, ""}, {0x001F, ""}, {0x4E00, "CJK Unified Ideographs"}};
    for (const auto& c : cases) {
        std::string_view found;
        // A plain scan is enough here. As blocks do not overlap, at most one row can match, and
        // without a match found stays empty, which equals the expected empty name.
        for (const auto& r : UnicodeBlocks)
            if (c.code >= r.First && c.code <= r.Last) found = r.Name;
        EXPECT_EQ(found, c.name) << std::hex << c.code;
    }
}

TEST(ConstTablesTest, InsertableFieldsAndTypeNames) {
    EXPECT_EQ(InsertableFieldCaption(InsertableFields[0]), "Document Title");
    EXPECT_EQ(InsertableFieldCaption(InsertableFields[7]), "Document Filename (including path)");
    EXPECT_EQ(InsertableFields[7].Switch, "\\p");
    // The three flags are expected together and exactly; an extra flag in the row would fail as
    // well.
    EXPECT_EQ(InsertableFields[21].Flags, iffBookmarkList | iffNumberFormat | iffNoCaseFormat);
    EXPECT_EQ(InsertableFields[23].Switch, "\\n");
    for (const auto& f : InsertableFields) {
        EXPECT_FALSE(InsertableFieldCaption(f).empty()) << f.FieldType;
        EXPECT_FALSE(f.Description.empty()) << f.FieldType;
    }
    EXPECT_EQ(GetFieldTypeName(88), "Hyperlink");
    // Numbers without a name, including a negative one, must give an empty text.
    EXPECT_EQ(GetFieldTypeName(91), "");
    EXPECT_EQ(GetFieldTypeName(92), "");
    EXPECT_EQ(GetFieldTypeName(-1), "");
}

TEST(ConstTablesTest, LanguageFlags) {
    // The second argument is a bare language number, without the region that a full locale
    // identifier adds. 12 is French.
    const TLangSpecificFlags* fr = FindLangSpecificFlags(AutocorrectLangFlags, 12);
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->Captions[0], "Replace \"ae\" with \"\xE6\", \"oe\" with \"\x9C\"");
    ASSERT_NE(FindLangSpecificFlags(AutocorrectLangFlags, 10), nullptr);
    // A language without a row gives null, and the two tables differ: 10 has autocorrect flags but
    // no spelling flags.
    EXPECT_EQ(FindLangSpecificFlags(AutocorrectLangFlags, 7), nullptr);
    EXPECT_EQ(FindLangSpecificFlags(SpellcheckLangFlags, 10), nullptr);
    ASSERT_NE(FindLangSpecificFlags(SpellcheckLangFlags, 12), nullptr);
    // The number of flags used is the number of captions given.
    auto check = [](std::span<const TLangSpecificFlags> rows) {
        // Captions must fill the slots from the front without a gap. With Count 2, slots 0 and 1
        // have text and slot 2 is empty.
        for (const auto& r : rows)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(!r.Captions[size_t(i)].empty(), i < r.Count) << r.Language << " " << i;
    };
    check(AutocorrectLangFlags);
    check(SpellcheckLangFlags);
}

TEST(ConstTablesTest, IndexOrderOfTexts) {
    // One or more rows of each listed table are pinned, often near the end, so a row inserted or
    // removed before them shows up as a shifted text. The quote names split their literals after
    // the hex escape, because the c of curly would otherwise be read as another hex digit.
    struct Case {
        std::string_view actual, expected;
    } cases[] = {
        {OperationNames[0], "operation"},
        {OperationNames[6], "format tabs"},
        {OperationNames[21], "Drag & Drop"},
        {OperationNames[48], "Table Of Contents"},
        {OperationNames[63], "thesaurus"},
        {DocFormatNames[4], "Encrypted Document"},
        {OpenDialogFilters[6], "Text Files (*.txt)|*.txt"},
        {CommandCategoryNames[8], "All Commands"},
        {StatusBarPanelNames[12], "Writing speed"},
        {FindSpecialNames[18], "Any L&etter"},
        {SpecialCharacterNames[8], "Copyright"},
        {GoToTargets[13], "&Enter endnote number"},
        {MsgButtonCaptions[8], "N&o to All"},
        {MsgKindCaptions[3], "Confirm"},
        {HeaderFooterTexts[hftCreate][4], "Create own First Page header for Section %d"},
        {HeaderFooterTexts[hftNone][3], "No own Odd Page footer. %s"},
        {HeaderFooterTexts[hftInherited][5],
         "Section %d has no defined individual First Page footer. The First page of Section %d "
         "is currently using the First Page footer of %s. %s."},
        {QuoteStyleNames[0], "\x93" "curly\x94"},
        {QuoteStyleNames[2], "\x84" "German\x93"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(ConstTablesTest, FormatPatternsTakeTheirArguments) {
    // Each pattern takes two more arguments than its index: row 0 has two %s, row 1 has three.
    for (size_t i = 0; i < ButtonListPatterns.size(); ++i)
        EXPECT_EQ(CountOf(ButtonListPatterns[i], "%s"), int(i) + 2) << i;
    // Per group: the number of %d and %s arguments its callers pass.
    const int expectD[5] = {1, 2, 0, 0, 0}, expectS[5] = {0, 2, 2, 1, 2};
    for (int g = 0; g < 5; ++g)
        for (auto t : HeaderFooterTexts[size_t(g)]) {
            EXPECT_EQ(CountOf(t, "%d"), expectD[g]) << t;
            EXPECT_EQ(CountOf(t, "%s"), expectS[g]) << t;
        }
    // Rows come in pairs, and both texts of a pair must take the same number of arguments. The
    // step of 2 relies on an even number of rows, as i + 1 is read each time.
    for (size_t i = 0; i < FindFormatDescriptions.size(); i += 2)
        EXPECT_EQ(CountOf(FindFormatDescriptions[i], "%s"),
                  CountOf(FindFormatDescriptions[i + 1], "%s"))
            << i;
}

TEST(ConstTablesTest, TextsAreSingleByteAndComplete) {
    // Every text table: no empty row, and no UTF-8 sequence where a Windows-1252 byte belongs.
    std::vector<std::span<const TTextTable>> tables = {
        OperationNames, DocFormatNames, OpenDialogFilters, AssociationFileTypes,
        FileTypeDescriptions, DefaultTemplateNames, ClipboardFormatNames, CommandCategoryNames,
        ToolbarNames, HotKeyGroupNames, ParamCommandHints, ZoomKindNames, ColumnButtonNames,
        StatusBarPanelNames, InsertModeTexts, StatusIconHints, SpellcheckStatusHints,
        DragDropPrompts, BreakMarkNames, HeaderFooterAreaNames, PagesPerSheetNames,
        PagesPerSheetCaptions, PrintPageSetNames, FindSpecialNames, MoreLessTexts,
        FindFormatDescriptions, SpecialCharacterNames, ControlBoardTabNames,
        ListAndWindowCaptions, ListKindNames, BulletGalleryNames, SectionPropertyGroups,
        EndnotePositionNames, NoteNumberingNames, FootnotePositionNames, OrientationNames,
        SectionBreakNames, HeaderFooterWords, HeaderFooterActionHints, ScopeNames, GoToTargets,
        NoteSelectCaptions, VersionPartNames, AutocorrectRuleCaptions, QuoteStyleNames,
        OverusedWordsHints, OverusedWordsListCaptions, OverusedWordsSummaries,
        AddressDialogCaptions, AddressBookCaptions, RegionalDateFormatNames,
        DontAskAgainCaptions, ButtonListPatterns, MsgButtonCaptions, MsgKindCaptions};
    // The header and footer texts are nested by group, so each group is added as a table of its
    // own.
    for (const auto& g : HeaderFooterTexts) tables.push_back(g);
    for (size_t t = 0; t < tables.size(); ++t)
        for (size_t i = 0; i < tables[t].size(); ++i) {
            std::string_view s = tables[t][i];
            EXPECT_FALSE(s.empty()) << "table " << t << " row " << i;
            // Written as k + 1 < size, because size - 1 would wrap around for an empty text, and
            // the check above does not stop the loop.
            for (size_t k = 0; k + 1 < s.size(); ++k) {
                // These lead bytes start the UTF-8 forms of accented Latin letters and typographic
                // marks. An e with acute accent is the single byte E9 in Windows-1252 but C3 A9 in
                // UTF-8, and that pair would be caught. A lead byte followed by plain ASCII
                // passes, since it can be a real letter.
                bool lead = uint8_t(s[k]) == 0xC2 || uint8_t(s[k]) == 0xC3 ||
                            uint8_t(s[k]) == 0xE2 || uint8_t(s[k]) == 0xC5;
                bool cont = (uint8_t(s[k + 1]) & 0xC0) == 0x80;
                EXPECT_FALSE(lead && cont) << "table " << t << " row " << i << ": " << s;
            }
        }
}

TEST(ConstTablesTest, MakerWebAddressIsASetting) {
    EXPECT_EQ(MakerWebAddress(), DefaultMakerWebAddress);
    SetMakerWebAddress("https://example.org/");
    EXPECT_EQ(MakerWebAddress(), "https://example.org/");
    // The address is kept between tests, so the default is set again for whatever runs next.
    SetMakerWebAddress(std::string(DefaultMakerWebAddress));
}

}  // namespace
}  // namespace mv
