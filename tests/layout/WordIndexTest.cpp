// The paragraph word and phrase index: words with their sentence numbers and character
// ranges, phrases within sentences, numbers, compounds, punctuation that keeps words apart,
// the language that is never indexed, and rebuilding after the text changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "layout/Hooks.h"
#include "layout/WordIndex.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// Font 7 is a symbol font.
int32_t TestCharsets(int32_t Font) {
    return Font == 7 ? 2 : 0;
}

class WordIndexTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TDoc Doc{true};

    void SetUp() override {
        OldDocHooks = DocumentHooks();
        test::SetDocumentHook(&TDocumentHooks::FontCharset, &TestCharsets);
        OldLayoutHooks = LayoutHooks();
        Doc.Paragraphs.clear();
    }
    void TearDown() override {
        SetLayoutHooks(OldLayoutHooks);
        SetDocumentHooks(OldDocHooks);
    }

    // A paragraph of plain text ("\x01" switches to the no-proofing language and back, "\x02"
    // to the symbol font and back, "\x03" to French); bytes below 32 otherwise become special
    // characters of that kind.
    TPar& Add(const std::string& S) {
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        TPar& P = *Doc.Paragraphs.back();
        std::string run;
        bool noProofing = false, symbol = false;
        auto flush = [&] {
            if (!run.empty()) AddPlain(P, run);
            run.clear();
        };
        for (char c : S) {
            if (uint8_t(c) >= 32) {
                run += c;
                continue;
            }
            flush();
            if (c == 1)
                AddRecord(P, cfLanguage, (noProofing = !noProofing) ? 1024 : 0x0409);
            else if (c == 2)
                AddRecord(P, cfFont, (symbol = !symbol) ? 7 : 0);
            else if (c == 3)
                AddRecord(P, cfLanguage, 0x040C);
            else
                AddRecord(P, rcSpecialChar, uint8_t(c));
        }
        flush();
        AddParMark(P);
        Doc.StoryCounts = {Doc.ParCount(), 0, 0, 0};
        Doc.ReindexParagraphs();
        return P;
    }

    // The index as "key@first-end/sentence" items, phrases marked with "P", numbers with "#".
    static std::vector<std::string> Items(const TPar& P) {
        std::vector<std::string> out;
        for (size_t i = 0; i < WordIndexOf(P).Spans.size(); ++i) {
            const TWordEntry e = WordEntryAt(P, int32_t(i));
            std::string s = std::string(WordKey(P, int32_t(i))) + "@" + std::to_string(e.First) +
                            "-" + std::to_string(e.End) + "/" +
                            std::to_string(WordIndexOf(P).Sentences[i]);
            if (e.Phrase) s += "P";
            if (e.Numeric) s += "#";
            out.push_back(s);
        }
        return out;
    }
    static std::vector<std::string> Keys(const TPar& P) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < int32_t(WordIndexOf(P).Spans.size()); ++i)
            out.emplace_back(WordKey(P, i));
        return out;
    }

    TDocumentHooks OldDocHooks;
    TLayoutHooks OldLayoutHooks;
};

TEST_F(WordIndexTest, WordsAndPhrasesBySentence) {
    TPar& P = Add("The cat sat. The dog ran.");
    BuildWordIndex(P, P.Index);
    EXPECT_EQ(Items(P),
              (std::vector<std::string>{"The@0-3/0", "The cat@0-7/0P", "The cat sat@0-11/0P",
                                        "cat@4-7/0", "cat sat@4-11/0P", "sat@8-11/0", "The@13-16/1",
                                        "The dog@13-20/1P", "The dog ran@13-24/1P", "dog@17-20/1",
                                        "dog ran@17-24/1P", "ran@21-24/1"}));
    // The entries in the order of their keys: every entry once, sorted.
    const std::vector<int32_t> Sorted = SortedWordEntries(P);
    ASSERT_EQ(Sorted.size(), WordIndexOf(P).Spans.size());
    EXPECT_EQ(std::set<int32_t>(Sorted.begin(), Sorted.end()).size(), Sorted.size());
    for (size_t i = 1; i < Sorted.size(); ++i)
        EXPECT_LE(WordKey(P, Sorted[i - 1]), WordKey(P, Sorted[i]));
    EXPECT_TRUE(P.Flags & pfWordIndexValid);
}

TEST_F(WordIndexTest, WhatKeepsWordsApartAndTogether) {
    struct {
        const char* Text;
        std::vector<std::string> Items;
    } cases[] = {
        // A hyphenated compound is one phrase as a whole; none starts or ends inside it.
        {"one-two-three end.",
         {"one@0-3/0", "one-two-three@0-13/0P", "one-two-three end@0-17/0P", "two@4-7/0",
          "three@8-13/0", "end@14-17/0"}},
        // Quotation marks, parentheses and brackets stop a phrase.
        {"say \"hello\" now", {"say@0-3/0", "hello@5-10/0", "now@12-15/0"}},
        {"(a b) c [d]", {"a@1-2/0", "a b@1-4/0P", "b@3-4/0", "c@6-7/0", "d@9-10/0"}},
        // A number with separators between digits stays one numeric word; dollar signs never
        // stand in separators.
        {"to 1,000.50 or $5",
         {"to@0-2/0", "to 1,000.50@0-11/0P#", "to 1,000.50 or@0-14/0P#",
          "to 1,000.50 or 5@0-17/0P#", "1,000.50@3-11/0#", "1,000.50 or@3-14/0P#",
          "1,000.50 or 5@3-17/0P#", "or@12-14/0", "or 5@12-17/0P#", "5@16-17/0#"}},
        {"at 12:30, 3rd",
         {"at@0-2/0", "at 12:30@0-8/0P#", "at 12:30, 3rd@0-13/0P#", "12:30@3-8/0#",
          "12:30, 3rd@3-13/0P#", "3rd@10-13/0#"}},
        // Text in the no-proofing language gives no words (the phrase runs over it).
        {"a \x01secret\x01 b", {"a@0-1/0", "a b@0-10/0P", "b@9-10/0"}},
        // Symbol-font characters end words and separate like blanks.
        {"x \x02sym\x02 y", {"x@0-1/0", "x y@0-7/0P", "y@6-7/0"}},
        // Leading apostrophes and a final one go; inner ones stay.
        {"'tis dogs' rock'n'roll",
         {"tis@1-4/0", "tis dogs@1-9/0P", "tis dogs rock'n'roll@1-22/0P", "dogs@5-9/0",
          "dogs rock'n'roll@5-22/0P", "rock'n'roll@11-22/0"}},
        // In French the apostrophe separates an elided article.
        {"\x03l'homme", {"l@0-1/0", "l'homme@0-7/0P", "homme@2-7/0"}},
        // A lone ampersand is no word (the blank before it separates the words around it);
        // an em dash joins like a hyphen.
        {"salt & pepper\x0Etea",
         {"salt@0-4/0", "salt pepper-tea@0-17/0P", "pepper@7-13/0", "pepper-tea@7-17/0P",
          "tea@14-17/0"}},
        // The words of a web or e-mail address are no words; those beside a dot or a colon
        // that is in no link are.
        {"see www.example.com now", {"see@0-3/0", "see now@0-23/0P", "now@20-23/0"}},
        {"mail ann.lee@example.org today", {"mail@0-4/0", "mail today@0-30/0P", "today@25-30/0"}},
        {"one.two three:four",
         {"one@0-3/0", "one.two@0-7/0P", "one.two three@0-13/0P", "one.two three:four@0-18/0P",
          "two@4-7/0", "two three@4-13/0P", "two three:four@4-18/0P", "three@8-13/0",
          "three:four@8-18/0P", "four@14-18/0"}},
    };
    for (const auto& c : cases) {
        TPar& P = Add(c.Text);
        BuildWordIndex(P, P.Index);
        EXPECT_EQ(Items(P), c.Items) << c.Text;
    }
}

TEST_F(WordIndexTest, PhrasesEndAfterThirtyThreeWords) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(i ? " " : "") + char('a' + i % 26) + "w";
    TPar& P = Add(text);
    BuildWordIndex(P, P.Index);
    size_t longest = 0;
    for (const std::string& Key : Keys(P))
        longest = std::max<size_t>(longest, std::count(Key.begin(), Key.end(), ' ') + 1);
    EXPECT_EQ(longest, size_t(MaxPhraseWords));
    // 40 words, and for each the phrases up to 32 words after it.
    size_t expected = 0;
    for (int i = 0; i < 40; ++i)
        expected += 1 + std::min(32, 39 - i);
    EXPECT_EQ(WordIndexOf(P).Spans.size(), expected);
}

TEST_F(WordIndexTest, KeysAreTheLexiconForms) {
    test::SetLayoutHook(
        &TLayoutHooks::LexiconForm, +[](int32_t Lang, const std::string& W) {
            std::string s = W;
            for (char& c : s)
                c = char(std::tolower(uint8_t(c)));
            return Lang == 0x040C ? s + "/fr" : s;
        });
    TPar& P = Add("Big Dogs \x03"
                  "Chien");
    BuildWordIndex(P, P.Index);
    EXPECT_EQ(Keys(P), (std::vector<std::string>{"big", "big dogs", "big dogs chien/fr", "dogs",
                                                 "dogs chien/fr", "chien/fr"}));
}

TEST_F(WordIndexTest, KeptUntilTheTextChanges) {
    Add("first.");
    TPar& P = Add("alpha beta");
    BuildWordIndex(P, 1);
    ASSERT_EQ(Keys(P), (std::vector<std::string>{"alpha", "alpha beta", "beta"}));
    // A second call keeps the index and stamps the paragraph index again.
    P.WordIndex()->Text[0] = 'A';
    BuildWordIndex(P, 5);
    EXPECT_EQ(WordKey(P, 0), "Alpha");
    for (int32_t i = 0; i < WordEntryCount(P); ++i)
        EXPECT_EQ(WordEntryAt(P, i).Par, 5);
    // Once the text changes, the index is built again.
    P.Text.Clear();
    P.Chars.Clear();
    AddPlain(P, "alpha beta gamma");
    AddParMark(P);
    P.TextChanged();
    BuildWordIndex(P, 1);
    EXPECT_EQ(Keys(P), (std::vector<std::string>{"alpha", "alpha beta", "alpha beta gamma", "beta",
                                                 "beta gamma", "gamma"}));
    for (int32_t i = 0; i < WordEntryCount(P); ++i)
        EXPECT_EQ(WordEntryAt(P, i).Par, 1);
    // A paragraph of its mark alone has no words.
    TPar& Empty = Add("");
    BuildWordIndex(Empty, Empty.Index);
    EXPECT_TRUE(WordIndexOf(Empty).Spans.empty());
    EXPECT_EQ(WordEntryCount(Empty), 0);
}

} // namespace
} // namespace mv
