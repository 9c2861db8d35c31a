// Field-code text: tokenizing, quoting, switches, the parsers and builders of the codes the
// program writes and reads, and the keyword and display-name tables.
#include <gtest/gtest.h>

#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "foundation/Styles.h"

namespace mv {
namespace {

using TTokens = std::vector<std::string>;

// The field keyword is skipped, so "PAGE" gives no tokens, and an empty quoted argument gives none
// either: X "" y yields y alone. A doubled backslash becomes one, also outside quotes, where
// \\\\server\\share reads as \\server\share. The single backslash of a switch such as \l is kept,
// which is how callers tell switches from arguments.
TEST(FieldCodes, TokenizerSplitsUnquotesAndUnescapes) {
    const struct {
        const char* Code;
        TTokens Tokens;
    } Cases[] = {
        {"PAGE", {}},
        {"HYPERLINK \"a b\"   \\l   \"c\"", {"a b", "\\l", "c"}},
        {" HYPERLINK \"x\"", {"x"}},
        // Escaped backslashes and quotes inside a quoted argument.
        {"HYPERLINK \"C:\\\\Docs\\\\a \\\"b\\\".doc\"", {"C:\\Docs\\a \"b\".doc"}},
        // Two quoted arguments without a space between them stay apart.
        {"X \"a\"\"b\"", {"a", "b"}},
        // A quote behind a backslash closes nothing, also where that backslash is escaped.
        {"X \"a\\\\\" b", {"a\\", "b"}},
        {"X \\\\\\\\server\\\\share", {"\\\\server\\share"}},
        {"SEQ Figure \\* ARABIC \\r 3", {"Figure", "\\*", "ARABIC", "\\r", "3"}},
        {"X \"\" y", {"y"}},
        {"X a\r\nb\nc", {"a", "b", "c"}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TokenizeFieldCode(C.Code), C.Tokens) << C.Code;
}

// QuoteFieldText escapes quotes and backslashes but does not add the surrounding quotes, so the
// test writes them itself. No empty string is in the list, because the tokenizer drops empty
// arguments and the round trip could not give it back.
TEST(FieldCodes, QuotedArgumentsRoundTrip) {
    for (const char* S : {"plain", "with space", "quote \" inside", "back\\slash", "\\\\unc\\path",
                          "\"\"", "end\\x\"y"}) {
        // The switch and tip behind the argument show that it ended at its own closing quote: an
        // escape read wrongly would swallow or split what follows.
        const std::string Code = "X \"" + QuoteFieldText(S) + "\" \\o \"tip\"";
        EXPECT_EQ(TokenizeFieldCode(Code), (TTokens{S, "\\o", "tip"})) << S;
    }
    EXPECT_EQ(QuoteFieldText("a\"b\\c"), "a\\\"b\\\\c");
}

// Switches are tokens of their own: text inside an argument or a bookmark name is none.
TEST(FieldCodes, SwitchesAreTokensNotSubstrings) {
    // A switch matches as a whole token and in its exact case. In bk\h the backslash stands inside
    // a word, so the whole is one token and no switch.
    const struct {
        const char* Code;
        const char* Switch;
        bool Has;
    } Cases[] = {
        {"PAGEREF bk \\h", "\\h", true},       {"PAGEREF bk\\h", "\\h", false},
        {"PAGEREF \"a \\h b\"", "\\h", false}, {"PAGEREF bk \\hx", "\\h", false},
        {"FILESIZE \\k", "\\k", true},         {"FILESIZE \\K", "\\k", false},
        {"FILESIZE \\m", "\\k", false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FieldCodeHasSwitch(C.Code, C.Switch), C.Has) << C.Code;

    // A format name counts only as the token right after \*, whole and in its own case: "Cap" does
    // not match Caps, and a bookmark called Upper is passed over. Every \* in the code is looked
    // at, so MERGEFORMAT is found behind roman.
    const struct {
        const char* Code;
        const char* Name;
        bool Has;
    } Formats[] = {
        {"PAGEREF bk \\* Upper", "Upper", true},
        {"PAGEREF Upper \\h", "Upper", false},
        {"PAGEREF \"My Upper bk\" \\* Lower", "Upper", false},
        {"PAGE \\* roman \\* MERGEFORMAT", "MERGEFORMAT", true},
        {"PAGE \\* Caps", "Cap", false},
        {"PAGE \\* Upper", "upper", false},
        {"PAGE \\*", "Upper", false},
    };
    for (const auto& C : Formats)
        EXPECT_EQ(FieldCodeHasFormatSwitch(C.Code, C.Name), C.Has) << C.Code << " " << C.Name;
}

// The styles are 1 and 2 for small and capital letters, 3 and 4 for small and capital roman
// numerals. Letters win over roman numerals even when they come second. Without a format switch
// the default comes back unchanged, except that 255 turns into 0.
TEST(FieldCodes, NumberStyleComesFromFormatSwitchesOnly) {
    const struct {
        const char* Code;
        int32_t Default, Style;
    } Cases[] = {
        {"PAGE \\* ROMAN", 255, 4},
        {"PAGE \\* roman \\* alphabetic", 255, 1},
        {"PAGE \\* ALPHABETIC", 0, 2},
        {"PAGE \\* roman", 0, 3},
        {"PAGE", 255, 0},
        {"PAGE", 2, 2},
        // A bookmark named like a style does not choose one.
        {"PAGEREF roman \\h", 255, 0},
        {"PAGEREF ROMAN_alphabetic", 3, 3},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FindNumberStyleSwitch(C.Code, C.Default), C.Style) << C.Code;
}

// The first plain argument is the address and further ones are ignored, so "a" "b" gives a. A \l
// with nothing behind it leaves the location empty.
TEST(FieldCodes, HyperlinkCodesParseAndBuild) {
    const struct {
        const char* Code;
        const char *Address, *Location, *Tip;
    } Parsed[] = {
        {"HYPERLINK \"http://a/b c\"", "http://a/b c", "", ""},
        {" HYPERLINK \"C:\\\\x\\\\\\\"q\\\".doc\" \\l \"bk\"", "C:\\x\\\"q\".doc", "bk", ""},
        {"HYPERLINK \\l \"bk\" \\o \"tip text\"", "", "bk", "tip text"},
        {"HYPERLINK \"a\" \"b\" \\l", "a", "", ""},
        {"HYPERLINK", "", "", ""},
    };
    for (const auto& C : Parsed) {
        // The outputs start as "?" so that one the parser leaves untouched fails the comparison
        // with an empty string.
        std::string A = "?", L = "?", T = "?";
        ParseHyperlinkCode(C.Code, A, L, T);
        EXPECT_EQ(A, C.Address) << C.Code;
        EXPECT_EQ(L, C.Location) << C.Code;
        EXPECT_EQ(T, C.Tip) << C.Code;
    }

    // An address with @ gets the mailto: prefix unless it already has a scheme. The empty address
    // is left out when there is a location, but with all three parts empty the code still carries
    // a pair of quotes.
    const struct {
        const char *Address, *Location, *Tip, *Code;
    } Built[] = {
        {"me@example.org", "", "", "HYPERLINK \"mailto:me@example.org\""},
        {"http://x.org/@me", "", "", "HYPERLINK \"http://x.org/@me\""},
        {"mailto:me@x.org", "", "", "HYPERLINK \"mailto:me@x.org\""},
        {"", "Intro", "", "HYPERLINK \\l \"Intro\""},
        {"", "", "", "HYPERLINK \"\""},
        {"a.doc", "Intro", "see \"it\"",
         "HYPERLINK \"a.doc\" \\l \"Intro\" \\o \"see \\\"it\\\"\""},
    };
    for (const auto& C : Built) {
        const std::string Code = BuildHyperlinkCode(C.Address, C.Location, C.Tip);
        EXPECT_EQ(Code, C.Code);
        std::string A, L, T;
        // The address is not compared here, because the builder may have put mailto: before it.
        ParseHyperlinkCode(Code, A, L, T);
        EXPECT_EQ(L, C.Location);
        EXPECT_EQ(T, C.Tip);
    }
    // Addresses with backslashes and quotes survive a round trip.
    std::string A, L, T;
    ParseHyperlinkCode(BuildHyperlinkCode("..\\dir\\\"odd\" name.doc", "", ""), A, L, T);
    EXPECT_EQ(A, "..\\dir\\\"odd\" name.doc");
}

// The number after \r is one above the leader it stands for: \r3 gives 2, and \r0 gives 255. An
// outline range that starts with 1 sets the levels, but "1-12" comes out as 2, not 12.
TEST(FieldCodes, TocCodesParseAndBuild) {
    const struct {
        const char* Code;
        int32_t Levels;
        bool PageNumbers, Right;
        int32_t Leader;
        bool ShowTitle;
        const char* Title;
    } Cases[] = {
        {"TOC", 3, 1, 0, 0, 0, ""},
        {"TOC \\o \"1-5\" \\h", 5, 1, 0, 0, 0, ""},
        {"TOC \\o \"1-12\"", 2, 1, 0, 0, 0, ""},
        // An argument that does not start with 1 keeps the default and is not consumed.
        {"TOC \\o \"2-4\"", 3, 1, 0, 0, 0, ""},
        {"TOC \\o \\n", 3, 0, 0, 0, 0, ""},
        {"TOC \\r3 \\e \"Con\\\"tents\"", 3, 1, 1, 2, 1, "Con\"tents"},
        {"TOC \\r0", 3, 1, 1, 255, 0, ""},
        {"TOC \\e", 3, 1, 0, 0, 1, ""},
        // "\p" takes its argument along, which is no title then.
        {"TOC \\p \\e", 3, 1, 0, 0, 0, ""},
    };
    for (const auto& C : Cases) {
        TGenerateTOC_Options O;
        // Values that differ from the defaults show that parsing resets the options first: a plain
        // TOC must bring 7 levels back to 3 and clear the old title.
        O.Levels = 7;
        O.Title = "old";
        ParseTocCode(C.Code, O);
        EXPECT_EQ(O.Levels, C.Levels) << C.Code;
        EXPECT_EQ(O.ShowPageNumbers, C.PageNumbers) << C.Code;
        EXPECT_EQ(O.RightAlignPageNumbers, C.Right) << C.Code;
        EXPECT_EQ(O.TabLeader, C.Leader) << C.Code;
        EXPECT_EQ(O.ShowTitle, C.ShowTitle) << C.Code;
        EXPECT_EQ(O.Title, C.Title) << C.Code;
    }

    // Options parsed from a bare TOC hold the defaults. Page numbers that are not right-aligned
    // are written as \p with a space for separator.
    TGenerateTOC_Options O;
    ParseTocCode("TOC", O);
    EXPECT_EQ(BuildTocCode(O), "TOC \\h \\o \"1-3\" \\p \" \"");
    O.Levels = 9;
    O.RightAlignPageNumbers = true;
    O.TabLeader = 255;
    O.ShowTitle = true;
    O.Title = "A \"b\"";
    EXPECT_EQ(BuildTocCode(O), "TOC \\h \\o \"1-9\" \\r0 \\e \"A \\\"b\\\"\"");
    for (int32_t Leader : {0, 4, 255}) {
        O.TabLeader = Leader;
        TGenerateTOC_Options Back;
        ParseTocCode(BuildTocCode(O), Back);
        EXPECT_EQ(Back.Levels, 9);
        EXPECT_TRUE(Back.RightAlignPageNumbers);
        EXPECT_EQ(Back.TabLeader, Leader);
        EXPECT_EQ(Back.Title, O.Title);
    }
    // Hidden page numbers are written as \n, which takes the place of \r and \p although right
    // alignment is still set.
    O.ShowPageNumbers = false;
    EXPECT_EQ(BuildTocCode(O), "TOC \\h \\o \"1-9\" \\n \\e \"A \\\"b\\\"\"");
}

// A code without arguments gives character 63, while one with a font but no number gives 0. A
// number too large is held at 0x10FFFF, the last Unicode code point. A font name whose closing
// quote is missing is dropped.
TEST(FieldCodes, SymbolCodesParseAndBuild) {
    const struct {
        const char* Code;
        int32_t Char;
        const char* Font;
    } Cases[] = {
        {"SYMBOL", 63, ""},
        {"SYMBOL 183 \\f \"Symbol\" \\s 12", 183, "Symbol"},
        {"SYMBOL 183 \\f \"Symbol", 183, ""},
        {"SYMBOL \\f \"Wingdings\"", 0, "Wingdings"},
        {"SYMBOL 8364 \\f \"\" \\u", 8364, ""},
        {"SYMBOL 65", 65, ""},
        {"SYMBOL 99999999999999", 0x10FFFF, ""},
    };
    for (const auto& C : Cases) {
        int32_t Char = -1;
        std::string Font = "?";
        ParseSymbolCode(C.Code, Char, Font);
        EXPECT_EQ(Char, C.Char) << C.Code;
        EXPECT_EQ(Font, C.Font) << C.Code;
    }
    EXPECT_EQ(BuildSymbolCode(183, "Symbol"), "SYMBOL 183 \\f \"Symbol\"");
    EXPECT_EQ(BuildSymbolCode(8364, "Arial"), "SYMBOL 8364 \\f \"Arial\" \\u");
}

// Switches may stand before or after the bookmark. The name behind \* belongs to that switch, so
// \* roman Intro refers to Intro and not to roman.
TEST(FieldCodes, ReferenceCodesAndDatePictures) {
    const struct {
        const char* Code;
        bool H, P;
        const char* Bookmark;
    } PageRefs[] = {
        {"PAGEREF _Ref1 \\h \\p", true, true, "_Ref1"},
        {"PAGEREF \\h Intro", true, false, "Intro"},
        {"PAGEREF \\* roman Intro", false, false, "Intro"},
        {"PAGEREF \"a b\"", false, false, "a b"},
        {"PAGEREF", false, false, ""},
    };
    for (const auto& C : PageRefs) {
        // Each flag starts as the opposite of what is expected, so the parser has to write both,
        // also when a switch is absent.
        bool H = !C.H, P = !C.P;
        std::string B = "?";
        ParsePageRefCode(C.Code, H, P, B);
        EXPECT_EQ(H, C.H) << C.Code;
        EXPECT_EQ(P, C.P) << C.Code;
        EXPECT_EQ(B, C.Bookmark) << C.Code;
    }
    bool H = false, F = false;
    std::string B;
    ParseNoteRefCode("NOTEREF _Note3 \\f \\h", H, F, B);
    EXPECT_TRUE(H);
    EXPECT_TRUE(F);
    EXPECT_EQ(B, "_Note3");

    // When \@ occurs more than once the last picture counts, and one without an argument gives an
    // empty picture.
    EXPECT_EQ(GetDatePicture("DATE \\@ \"d MMMM yyyy\" \\@ \"HH:mm\""), "HH:mm");
    EXPECT_EQ(GetDatePicture("DATE \\@ \"dd.MM.yy\" \\* MERGEFORMAT"), "dd.MM.yy");
    EXPECT_EQ(GetDatePicture("DATE \\@"), "");
    EXPECT_EQ(GetDatePicture("DATE"), "");
}

// The return value tells whether \l is present. The name is cut at the first comma and found
// without regard to case, by internal or display name: "Heading 1,H1" finds "heading 1". A found
// style reports its internal name, a missing one index -1 and the name as written.
TEST(FieldCodes, StyleReferencesFindTheirStyle) {
    TStyleList Styles;
    for (const char* Name : {"Normal", "heading 1", "Quote"}) {
        auto S = std::make_unique<TStyle>(&Styles);
        S->Name = Name;
        // Only Quote has a display name of its own, so that Citation can be found by nothing else.
        S->DisplayName = std::string(Name) == "Quote" ? "Citation" : Name;
        Styles.Add(std::move(S));
    }
    const struct {
        const char* Code;
        bool FromBottom, Number;
        int32_t Index;
        const char* Name;
    } Cases[] = {
        {"STYLEREF \"Heading 1,H1\" \\n \\l", true, true, 1, "heading 1"},
        {"STYLEREF Citation", false, false, 2, "Quote"},
        {"STYLEREF \\* MERGEFORMAT Quote", false, false, 2, "Quote"},
        {"STYLEREF Missing \\n", false, true, -1, "Missing"},
        {"STYLEREF", false, false, -1, ""},
    };
    for (const auto& C : Cases) {
        int32_t Index = 99;
        bool Number = !C.Number;
        std::string Name;
        EXPECT_EQ(ParseStyleRefCode(&Styles, C.Code, Index, Number, Name), C.FromBottom) << C.Code;
        EXPECT_EQ(Number, C.Number) << C.Code;
        EXPECT_EQ(Index, C.Index) << C.Code;
        EXPECT_EQ(Name, C.Name) << C.Code;
    }
}

TEST(FieldCodes, KeywordAndDisplayNameTables) {
    int Unnamed = 0;
    for (int32_t t = 0; t < FieldTypeCount; ++t) {
        const std::string K = FieldKeyword(t);
        if (K == "?") {
            ++Unnamed;
            continue;
        }
        EXPECT_EQ(FieldTypeOfKeyword(K), t) << K;
    }
    // The loop skips types without a keyword, so a keyword lost from the table would go unnoticed
    // there. This count catches it, and has to change when a type gains or loses its keyword.
    EXPECT_EQ(Unnamed, 12);
    const struct {
        int32_t Type;
        const char* Keyword;
    } Keys[] = {{2, "BOOKMARK"}, {34, "="}, {36, "?"}, {57, "SYMBOL"}, {88, "HYPERLINK"},
                {90, "LISTNUM"}, {91, "?"}, {92, "?"}, {-1, "?"}};
    for (const auto& C : Keys)
        EXPECT_STREQ(FieldKeyword(C.Type), C.Keyword) << C.Type;
    // Lookup ignores case, and the "?" that stands for no keyword is not itself accepted as one.
    EXPECT_EQ(FieldTypeOfKeyword("hyperLink"), 88);
    EXPECT_EQ(FieldTypeOfKeyword("?"), -1);

    // A type without a name of its own is shown by the first word of its code, with leading spaces
    // skipped: "  REF bk" gives REF.
    const struct {
        uint8_t Type;
        const char* Code;
        const char* Name;
    } Names[] = {
        {33, "PAGE", "Current Page Number"},
        {90, "LISTNUM", "List Element"},
        {3, "REF bk \\h", "REF"},
        {3, "  REF bk", "REF"},
        {64, "DOCVARIABLE", "DOCVARIABLE"},
    };
    for (const auto& C : Names) {
        TField F;
        F.FieldType = C.Type;
        F.Code = C.Code;
        EXPECT_EQ(GetFieldDisplayName(F), C.Name) << C.Code;
    }
}

} // namespace
} // namespace mv
