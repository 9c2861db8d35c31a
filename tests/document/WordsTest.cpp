#include <gtest/gtest.h>

#include <cstring>

#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Words.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

class TAbbreviations : public TEditHooks {
public:
    bool Apostrophes = false;
    bool IsAbbreviation(uint32_t Lcid, const std::string& Word) override {
        // "Sra." only in the Spanish list.
        if (Word == "Sra.") return (Lcid & 0x3FF) == uint32_t(LANG_SPANISH);
        return Word == "Mr." || Word == "Dr.";
    }
    bool ApostrophesDelimitWords() override { return Apostrophes; }
};

class WordsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TAbbreviations Hooks;
    TEditHooks* OldHooks = nullptr;
    TDoc Doc{true};
    std::vector<std::string> Texts;

    void SetUp() override {
        OldHooks = DocumentHooks().Edit;
        test::SetDocumentHook(&TDocumentHooks::Edit, &Hooks);
        Options.Autocorrect.FileExts = DefaultFileExts();
        Options.Edit.TreatURLsAsWords = true;
        Doc.Paragraphs.clear();
    }
    void TearDown() override { test::SetDocumentHook(&TDocumentHooks::Edit, OldHooks); }

    // A paragraph of plain text; bytes below 32 become special characters of that kind, and
    // each byte 1 (no character) stands for the next of Formats, a character format record
    // (code, value).
    int32_t Add(const std::string& S, std::vector<std::pair<int, int32_t>> Formats = {}) {
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        TPar& P = *Doc.Paragraphs.back();
        std::string Run, Text;
        size_t NextFormat = 0;
        for (char c : S) {
            if (uint8_t(c) >= 32) {
                Run += c;
                Text += c;
                continue;
            }
            if (!Run.empty()) AddPlain(P, Run);
            Run.clear();
            if (c == 1) {
                AddRecord(P, Formats[NextFormat].first, Formats[NextFormat].second);
                ++NextFormat;
                continue;
            }
            AddRecord(P, rcSpecialChar, uint8_t(c));
            Text += c;
        }
        if (!Run.empty()) AddPlain(P, Run);
        AddParMark(P);
        Doc.StoryCounts = {Doc.ParCount(), 0, 0, 0};
        Doc.ReindexParagraphs();
        Texts.push_back(Text);
        return Doc.ParCount() - 1;
    }
    TDocPos Pos(int32_t Par, int32_t Char) {
        TDocPos P;
        MakePos(Par, Char, P);
        return P;
    }
    // Position of the first occurrence of Needle in a paragraph's text.
    TDocPos Find(int32_t Par, const std::string& Needle) {
        return Pos(Par, int32_t(Texts[size_t(Par)].find(Needle)));
    }
    std::string SpanText(const TDocSpan& S) {
        if (S.Count == 0) return "";
        return Texts[size_t(S.Pos.Par)].substr(size_t(S.Pos.Char), size_t(S.Count));
    }
    std::string RangeText(const TDocRange& R) {
        return Texts[size_t(R.From.Par)].substr(size_t(R.From.Char),
                                                size_t(R.To.Char - R.From.Char));
    }
};

TEST_F(WordsTest, CtrlArrowsStepOverWordsPunctuationAndParagraphs) {
    Add("Go right, now.");
    Add("Next line");
    struct Case {
        bool Right;
        int32_t Par, Char, ResPar, ResChar;
    } Cases[] = {
        {true, 0, 4, 0, 8},    // inside "right": stops before the comma
        {true, 0, 8, 0, 10},   // comma and space: start of "now"
        {true, 0, 0, 0, 3},
        {true, 0, 13, 0, 14},  // the full stop, up to the paragraph mark
        {true, 0, 14, 1, 0},   // before the mark: next paragraph
        {true, 1, 9, 1, 10},   // last paragraph: after its mark
        {true, 1, 10, 1, 10},  // nothing further
        {false, 0, 12, 0, 10}, // inside "now": its start
        {false, 0, 10, 0, 8},  // back over the space to the comma
        {false, 0, 8, 0, 3},
        {false, 1, 0, 0, 14},  // previous paragraph, before its mark
        {false, 0, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        TDocPos R;
        if (C.Right)
            Doc.WordRight(Pos(C.Par, C.Char), R);
        else
            Doc.WordLeft(Pos(C.Par, C.Char), R);
        EXPECT_EQ(R.Par, C.ResPar) << (C.Right ? "right " : "left ") << C.Par << "," << C.Char;
        EXPECT_EQ(R.Char, C.ResChar) << (C.Right ? "right " : "left ") << C.Par << "," << C.Char;
    }
}

TEST_F(WordsTest, WordAroundAPosition) {
    Add("\xBFQu\xE9 tal?");
    Add("don't stop");
    Add("mail me@example.com now");
    TDocSpan S;
    Doc.GetWordAt(Pos(0, 2), S);
    EXPECT_EQ(SpanText(S), "Qu\xE9"); // the inverted mark is dropped
    Doc.GetWordAt(Pos(0, 0), S);
    EXPECT_EQ(S.Count, 0); // the word would start after the position
    Doc.GetWordAt(Pos(1, 1), S);
    EXPECT_EQ(SpanText(S), "don't");
    Hooks.Apostrophes = true;
    Doc.GetWordAt(Pos(1, 1), S);
    EXPECT_EQ(SpanText(S), "don");
    Hooks.Apostrophes = false;
    Doc.GetWordAt(Find(2, "example"), S);
    EXPECT_EQ(SpanText(S), "me@example.com");
    Options.Edit.TreatURLsAsWords = false;
    Doc.GetWordAt(Find(2, "example"), S);
    EXPECT_EQ(SpanText(S), "example");
    Doc.GetWordAt(Find(2, " now"), S); // right after a word
    EXPECT_EQ(SpanText(S), "com");
}

TEST_F(WordsTest, AddressesAndPathsInText) {
    struct Case {
        const char* Text;
        const char* At;
        const char* Link; // "" = none
    } Cases[] = {
        {"See www.example.com.", "example", "www.example.com"},
        {"Write to john@mail.org, please", "mail", "john@mail.org"},
        {"Visit (http://host.net/a?b=1) now", "host", "http://host.net/a?b=1"},
        {"Open C:\\Docs\\report.txt now", "report", "report.txt"},
        {"Open \"notes.pdf\" later", "notes", "notes.pdf"},
        {"Open report.xyz now", "report", ""},
        {"plain words here", "words", ""},
        {"Write to john@mail.org. Thanks", ". Thanks", "john@mail.org"}, // at the address's end
    };
    for (const Case& C : Cases) {
        const int32_t P = Add(C.Text);
        TDocSpan S;
        Doc.GetLinkTextAt(Find(P, C.At), S);
        EXPECT_EQ(SpanText(S), C.Link) << C.Text;
    }
    // An address is no file path and the other way round (but "www.example.com" has the
    // listed extension "com").
    TDocSpan S;
    Doc.GetFilePathAt(Find(1, "mail"), S);
    EXPECT_EQ(S.Count, 0);
    Doc.GetFilePathAt(Find(0, "example"), S);
    EXPECT_EQ(SpanText(S), "www.example.com");
    Doc.GetAddressAt(Find(3, "report"), S);
    EXPECT_EQ(S.Count, 0);
    // A position on a character trimmed off the start of an address is not in it.
    Doc.GetAddressAt(Find(2, "(http"), S);
    EXPECT_EQ(S.Count, 0);
    Doc.GetLinkOrWordAt(Find(6, "words"), S);
    EXPECT_EQ(SpanText(S), "words");
}

TEST_F(WordsTest, SentenceStartsAfterEndsButNotAfterAbbreviations) {
    const int32_t P = Add("Mr. Smith came. He left... then e.g. this! Next one. \"Quoted\" and U.S. law.");
    const int32_t B = Add("*\tBullet text");
    const int32_t L = Add("a) Label item");
    // A note's text: its first word starts a sentence, the second does not.
    const int32_t N = Add("\x11 A short note.");
    struct Case {
        int32_t Par;
        const char* At;
        bool Start;
    } Cases[] = {
        {P, "Mr.", true},     {P, "Smith", false}, // "Mr." is in the abbreviation list
        {P, "came", false},   {P, "He", true},     {P, "then", false}, // after an ellipsis
        {P, "this", false},   {P, "Next", true},   {P, "\"Quoted", true}, // before a quote
        {P, "law", false},    {B, "Bullet", true}, {B, "text", false},
        {L, "Label", true},   // after a typed list label
        {N, "A", true},       {N, "short", false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Doc.IsSentenceStart(Find(C.Par, C.At)), C.Start) << C.At;
    // "Quoted" itself is reached by stepping back over its opening quote.
    EXPECT_TRUE(Doc.IsSentenceStart(Find(P, "Quoted")));
}

TEST_F(WordsTest, SentenceRanges) {
    const int32_t P = Add("Hello world. Next one.");
    const int32_t L = Add("1. First point. Second.");
    const int32_t A = Add("Call Dr. Who today. Then go.");
    // Letters from 0x80 up, and characters and format records inside a sentence.
    const int32_t H = Add("\xC9t\xE9 \xE0 Z\xFCrich. \xD6l \xE9tait l\xE0.");
    const int32_t R = Add("Tab\there and \x01" "bold\x01 text. Next\x0Bline.",
                          {{cfBold, 1}, {cfBold, 0}});
    // Addresses end sentences without their full stop.
    const int32_t U = Add("See www.example.com. Write to me@mail.org! Done.");
    // The abbreviation list and the inverted marks go by the language at the word: Spanish
    // from the paragraph's start, or only after a record that follows text.
    const int32_t Es = Add("\x01Vi a la Sra. Lopez. \xBFY t\xFA? Bien.", {{cfLanguage, 0x0C0A}});
    const int32_t En = Add("Vi a la Sra. Lopez. Bien.");
    const int32_t Mixed = Add("\x01" "Ask Sra. Lopez. \x01Vi a la Sra. Lopez hoy. Fin.",
                              {{cfLanguage, 0x0409}, {cfLanguage, 0x0C0A}});
    struct Case {
        int32_t Par;
        const char* At;
        const char* Sentence;
    } Cases[] = {
        {P, "world", "Hello world."},
        {P, "Hello", "Hello world."},
        {P, "one", "Next one."},
        {P, " Next", "Next one."}, // on the gap: from the next word on
        {L, "point", "1. First point."},
        {L, "1.", "1. First point."},
        {L, "Second", "Second."},
        {A, "Who", "Call Dr. Who today."},
        {H, "Z\xFC", "\xC9t\xE9 \xE0 Z\xFCrich."},
        {H, "tait", "\xD6l \xE9tait l\xE0."},
        {R, "here", "Tab\there and bold text."},
        {R, "text", "Tab\there and bold text."},
        {R, "line", "Next\x0Bline."},
        {U, "example", "See www.example.com."},
        {U, "mail", "Write to me@mail.org!"},
        {U, "Done", "Done."},
        {Es, "Lopez", "Vi a la Sra. Lopez."},
        {Es, "t\xFA", "\xBFY t\xFA?"},
        {En, "Lopez", "Lopez."},
        {Mixed, "Ask", "Ask Sra."},
        {Mixed, "hoy", "Vi a la Sra. Lopez hoy."},
        {Mixed, "Vi", "Vi a la Sra. Lopez hoy."},
    };
    for (const Case& C : Cases) {
        TDocRange R;
        Doc.GetSentenceRange(Find(C.Par, C.At), R);
        EXPECT_EQ(RangeText(R), C.Sentence) << C.At;
    }
}

// The word index takes a paragraph's sentence ranges one after another with one language walk
// kept across them: each range finds the language at its own words, forward, backward (the walk
// starts again) and on in another paragraph.
TEST_F(WordsTest, SentenceRangesWithAKeptLanguageWalk) {
    const int32_t P = Add("\x01"
                          "Ask Sra. Lopez. \x01Vi a la Sra. Lopez hoy. \x01"
                          "Ask Sra. Lopez. Fin.",
                          {{cfLanguage, 0x0409}, {cfLanguage, 0x0C0A}, {cfLanguage, 0x0409}});
    const int32_t Q = Add("Vi a la \x01Sra. Lopez. \x01"
                          "Ask Sra. Lopez.",
                          {{cfLanguage, 0x0C0A}, {cfLanguage, 0x0409}});
    struct Case {
        int32_t Par;
        int32_t Char;
        const char* Sentence;
    };
    const std::vector<Case> Forward = {
        {P, 0, "Ask Sra."},
        {P, 9, "Lopez."},
        {P, 16, "Vi a la Sra. Lopez hoy."},
        {P, 40, "Ask Sra."},
        {P, 49, "Lopez."},
        {P, 56, "Fin."},
        {Q, 0, "Vi a la Sra. Lopez."},
        {Q, 20, "Ask Sra."},
        {Q, 29, "Lopez."},
    };
    for (const Case& C : Forward)
        ASSERT_EQ(Texts[size_t(C.Par)].substr(size_t(C.Char), std::strlen(C.Sentence)), C.Sentence);
    const std::vector<Case> Backward(Forward.rbegin(), Forward.rend());
    for (const std::vector<Case>* Order : {&Forward, &Backward}) {
        TLanguageWalk Walk;
        for (const Case& C : *Order) {
            TDocRange R;
            GetSentenceRangeWith(Doc, Pos(C.Par, C.Char), R, Walk);
            EXPECT_EQ(RangeText(R), C.Sentence) << C.Par << ":" << C.Char;
            Doc.GetSentenceRange(Pos(C.Par, C.Char), R);
            EXPECT_EQ(RangeText(R), C.Sentence) << C.Par << ":" << C.Char;
        }
    }
}

// Bytes from 0x80 up are letters or digits by the ANSI code page in force, also after it
// changed.
TEST(WordCharacters, LettersAndDigitsOfTheAnsiCodePage) {
    const uint32_t Saved = platform::AnsiCodePage();
    struct Case {
        uint32_t CodePage;
        uint8_t Byte;
        bool AlphaNumeric;
    } Cases[] = {
        {1252, 'a', true},  {1252, '7', true},   {1252, '.', false}, {1252, 0xE9, true},
        {1252, 0xA5, false}, {1252, 0xD7, false}, // yen sign, multiplication sign
        {1251, 0xA5, true},  {1251, 0xE9, true},  // Cyrillic letters
        {1252, 0xA5, false},
    };
    for (const Case& C : Cases) {
        platform::SetAnsiCodePage(C.CodePage);
        EXPECT_EQ(IsAnsiAlphaNumeric(C.Byte), C.AlphaNumeric) << C.CodePage << " " << int(C.Byte);
    }
    platform::SetAnsiCodePage(Saved);
}

TEST_F(WordsTest, NumberingLabelsAndWordBounds) {
    const int32_t P = Add("iv. Roman and 12) number");
    TDocSpan S;
    S.Pos = Pos(P, 0);
    S.Count = 2;
    EXPECT_TRUE(Doc.IsNumberingLabel(S, "iv"));
    S.Pos = Pos(P, 14);
    EXPECT_FALSE(Doc.IsNumberingLabel(S, "12")); // not after a break
    EXPECT_FALSE(IsLabelText("ab"));
    EXPECT_TRUE(IsLabelText("b"));
    EXPECT_TRUE(IsDottedAbbreviation("U.S."));
    EXPECT_FALSE(IsDottedAbbreviation("Mr."));

    const int32_t W = Add("alpha beta");
    struct Case {
        int32_t From, To;
        bool Bounds;
    } Cases[] = {{0, 5, true}, {1, 5, false}, {0, 3, false}, {6, 10, true}, {4, 6, false}, {5, 6, true},
                 {3, 3, false}};
    for (const Case& C : Cases) {
        TDocRange R;
        MakeRange(W, C.From, W, C.To, R);
        EXPECT_EQ(Doc.IsRangeAtWordBounds(R), C.Bounds) << C.From << "-" << C.To;
    }
}

}  // namespace
}  // namespace mv
