#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "proofing/EnglishWordForms.h"

namespace mv {
namespace {

std::vector<AnsiString> Forms(const AnsiString& Word, int32_t Lang, bool NoPrefixes = false,
                              const TWordFormGroups* BuiltIn = nullptr) {
    std::vector<TWordForm> List;
    GetWordForms(Word, Lang, 7, List, NoPrefixes, BuiltIn);
    std::vector<AnsiString> R;
    for (const TWordForm& F : List) {
        EXPECT_EQ(F.Tag, 7) << F.Word;
        R.push_back(F.Word);
    }
    return R;
}

bool Has(const std::vector<AnsiString>& L, const AnsiString& W) {
    return std::find(L.begin(), L.end(), W) != L.end();
}

TEST(EnglishWordFormsTest, RulesGiveTheBaseForms) {
    struct TCase {
        const char* Word;
        int32_t Lang;
        std::vector<const char*> Expected;
        std::vector<const char*> NotExpected;
    };
    const TCase Cases[] = {
        {"happiness", 9, {"happiness", "happy"}, {}},
        {"unhappiness", 9, {"unhappiness", "happiness", "happy"}, {}},
        {"Stopped", 9, {"stopped", "stop"}, {"Stopped"}},
        {"wolves", 9, {"wolf"}, {}},
        {"knives", 9, {"knife"}, {}},
        {"countries", 9, {"country", "count"}, {}},
        {"picnicking", 9, {"picnic"}, {}},
        {"making", 9, {"make"}, {}},
        {"agreed", 9, {"agree"}, {}},
        {"abolition", 9, {"abolish"}, {}},
        {"happiest", 9, {"happy"}, {}},
        {"policemen", 9, {"policeman"}, {}},
        {"claustrophobia", 9, {"claustrophobe"}, {}},
        {"telephones", 9, {"telephone", "telefones", "phone"}, {}},
        // French strips only a plural "s"; other languages give the word alone.
        {"maisons", 12, {"maisons", "maison"}, {"maisonss"}},
        {"H\xE4user", 7, {"h\xE4user"}, {"h\xE4use"}},
    };
    for (const TCase& C : Cases) {
        const auto F = Forms(C.Word, C.Lang);
        for (const char* E : C.Expected)
            EXPECT_TRUE(Has(F, E)) << C.Word << " -> " << E;
        for (const char* E : C.NotExpected)
            EXPECT_FALSE(Has(F, E)) << C.Word << " !-> " << E;
        for (const AnsiString& W : F)
            EXPECT_GE(W.size(), 4u) << C.Word << " gave " << W;
    }
    EXPECT_EQ(Forms("H\xE4user", 7).size(), 1u);
}

TEST(EnglishWordFormsTest, ShortFormsGroupWordsAndPrefixesAreLeftOut) {
    EXPECT_TRUE(Forms("cat", 9).empty()); // not even itself
    // The word and the working list's copy of it; repeats are kept.
    EXPECT_TRUE(Forms("cats", 9) == (std::vector<AnsiString>{"cats", "cats"}));
    // Word completion asks without prefixes.
    EXPECT_FALSE(Has(Forms("unhappiness", 9, true), "happiness"));
    EXPECT_TRUE(Has(Forms("unhappiness", 9, true), "unhappy"));
    // Words of the built-in groups are left to the groups.
    TWordFormGroups G;
    G.AddGroup("happy, happier, happiest");
    const auto F = Forms("happiness", 9, false, &G);
    EXPECT_FALSE(Has(F, "happy"));
    EXPECT_TRUE(Has(F, "happiness"));
}

TEST(EnglishWordFormsTest, SameWordThroughRulesAndGroupsWithACache) {
    TWordFormsData D;
    D.BuiltIn.AddGroup("go,goes,going,went,gone");
    D.User.AddGroup("colour,color");
    D.User.AddGroup("color,hue"); // "color" keeps its first group
    struct TCase {
        const char* A;
        const char* B;
        bool Same;
    };
    const TCase Cases[] = {
        {"happiness", "happy", true}, {"happy", "happiness", true}, {"wolves", "wolf", true},
        {"house", "houses", true},    {"went", "gone", true},       {"going", "goes", true},
        {"colour", "color", true},    {"cat", "dog", false},        {"house", "mouse", false},
        {"went", "walk", false},      {"honey", "hone", false},     {"inhumane", "human", false},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(IsSameWord(C.A, C.B, 9, D), C.Same) << C.A << "/" << C.B;

    // Answers are cached under "A/B"; the reversed pair has its own key.
    D.SameWordCache.clear();
    EXPECT_TRUE(IsSameWord("houses", "house", 9, D));
    EXPECT_EQ(D.SameWordCache.count("houses/house"), 1u);
    EXPECT_EQ(D.SameWordCache.count("house/houses"), 0u);
    D.SameWordCache["houses/house"] = false;
    EXPECT_FALSE(IsSameWord("houses", "house", 9, D));

    // With a spellchecker, a proper name is not the common word unless a group joins them.
    auto Proper = [](const AnsiString& W, AnsiString& P) {
        P = W == "bills" || W == "bill" ? "Bill" : W;
        return true;
    };
    D.SameWordCache.clear();
    EXPECT_FALSE(IsSameWord("bills", "billing", 9, D, Proper));
    EXPECT_TRUE(IsSameWord("billing", "billings", 9, D, Proper));
    D.User.AddGroup("bill,billing");
    EXPECT_TRUE(IsSameWord("bill", "billing", 9, D, Proper));
}

TEST(EnglishWordFormsTest, RelatedFormsFollowUserGroups) {
    TWordFormsData D;
    D.User.AddGroup("grey,gray");
    std::vector<AnsiString> R;
    CollectRelatedForms("grey", 9, D, R);
    EXPECT_TRUE(Has(R, "gray"));
    EXPECT_TRUE(Has(R, "grey"));
    EXPECT_EQ(R.back(), "grey");
}

TEST(EnglishWordFormsTest, CaseClasses) {
    struct TCase {
        const char* Word;
        int32_t Class;
    };
    const TCase Cases[] = {{"house", 0},    {"HOUSE", 3},   {"House", 1},  {"new-York", 1},
                           {"McDonald", 2}, {"iPhone", 2},  {"o'neil", 0}, {"A", 3},
                           {"1999", 0},     {"\xC4pfel", 1}};
    for (const TCase& C : Cases)
        EXPECT_EQ(GetCaseClass(C.Word, 9), C.Class) << C.Word;
    // A language whose locale has no 8-bit code page (Georgian) has its words in code page
    // 1252, as its lexicon code page has them: a capital S with a caron (0x8A), then lower case.
    EXPECT_EQ(GetCaseClass("\x8Akoda", 0x0437), 1);
}

} // namespace
} // namespace mv
