/*
 * Checks a list that holds UTF-16 texts, each with an optional object pointer, through its public
 * calls alone. The tests follow how capacity grows and falls, how a text and its object stay
 * paired while items move, and how a search depends on the case flag and the locale. Texts()
 * copies a list into a vector, so that one comparison covers both content and order.
 */
#include "foundation/WideStringList.h"

#include <gtest/gtest.h>

#include <vector>

namespace mv {
namespace {

std::vector<std::u16string> Texts(const TWideStringList& l) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < l.Count(); ++i)
        out.push_back(l.Get(i));
    return out;
}

TEST(TWideStringList, AddReturnsCountAndCapacityGrowsInSteps) {
    TWideStringList l;
    EXPECT_EQ(l.Add(u"first"), 1);
    // Clear() also gives the capacity back, so the growth recorded below starts from zero.
    l.Clear();
    std::vector<int32_t> capacities;
    for (int i = 0; i < 77; ++i) {
        l.Add(u"x");
        if (capacities.empty() || capacities.back() != l.Capacity())
            capacities.push_back(l.Capacity());
    }
    // The steps are 4 up to 12, then 16 up to 76; the 77th item brings 76 + 19 = 95.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
    EXPECT_EQ(l.Count(), 77);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(TWideStringList, EditingKeepsStringsAndObjectsTogether) {
    int a = 0, b = 0, c = 0;
    TWideStringList l;
    EXPECT_EQ(l.AddObject(u"A", &a), 1);
    EXPECT_EQ(l.AddObject(u"B", &b), 2);
    EXPECT_EQ(l.AddObject(u"C", &c), 3);
    l.Move(2, 0);
    EXPECT_EQ(Texts(l), (std::vector<std::u16string>{u"C", u"A", u"B"}));
    EXPECT_EQ(l.GetObject(0), &c);
    EXPECT_EQ(l.GetObject(1), &a);
    l.Move(0, 2);
    EXPECT_EQ(Texts(l), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(l.GetObject(2), &c);

    l.Insert(1, u"new");
    EXPECT_EQ(Texts(l), (std::vector<std::u16string>{u"A", u"new", u"B", u"C"}));
    EXPECT_EQ(l.GetObject(1), nullptr);
    EXPECT_EQ(l.GetObject(2), &b);
    l.Delete(0);
    EXPECT_EQ(Texts(l), (std::vector<std::u16string>{u"new", u"B", u"C"}));
    EXPECT_EQ(l.GetObject(1), &b);
    l.Put(0, u"put");
    l.PutObject(0, &a);
    EXPECT_EQ(l.Get(0), u"put");
    EXPECT_EQ(l.GetObject(0), &a);
    l.SetCapacity(2); // shrinking drops the items beyond it
    EXPECT_EQ(l.Count(), 2);
}

TEST(TWideStringList, IndexOfFollowsCaseRuleAndLocale) {
    TWideStringList l;
    l.Add(u"alpha");
    l.Add(u"Word");
    l.Add(u"\u00E9t\u00E9");
    EXPECT_EQ(l.IndexOf(u"WORD"), 1);
    EXPECT_EQ(l.IndexOf(u"\u00C9T\u00C9"), 2);
    EXPECT_EQ(l.IndexOf(u"ete"), -1);                               // accents count
    // The length 9 counts "Word", the zero and "tail"; without it the view would itself end at the
    // zero.
    EXPECT_EQ(l.IndexOf(std::u16string_view(u"Word\0tail", 9)), 1); // texts end at a zero
    EXPECT_EQ(l.IndexOf(u"missing"), -1);
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOf(u"WORD"), -1);
    EXPECT_EQ(l.IndexOf(u"Word"), 1);
    l.Locale = 0x041F; // Turkish: dotted and dotless i are different letters
    l.CaseSensitive = false;
    l.Add(u"kit");
    EXPECT_EQ(l.IndexOf(u"KIT"), -1);
    EXPECT_EQ(l.IndexOf(u"K\u0130T"), 3);
}

} // namespace
} // namespace mv
