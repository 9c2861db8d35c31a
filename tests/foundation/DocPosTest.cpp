/*
 * Checks the arithmetic on document positions and the fragment type that holds a list of ranges:
 * comparing, intersecting and subtracting half-open ranges, then inserting, normalizing and
 * shifting them when text is edited. Most tests are tables of four-number rows, which Rng turns
 * into ranges and Frag gathers into a fragment. Results are compared through RangesEqual, which
 * ignores the layout hints, or through the text built by Str, which leaves them out. Page and Line
 * therefore need expectations of their own wherever their handling matters.
 */
#include "foundation/DocPos.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace mv {
namespace {

// A range written as {fromPar, fromChar, toPar, toChar}.
struct R4 {
    int32_t fp, fc, tp, tc;
};

TDocRange Rng(const R4& r) {
    TDocRange out;
    MakeRange(r.fp, r.fc, r.tp, r.tc, out);
    return out;
}

// A new fragment already holds one empty range, so the count is set to 0 first; otherwise the
// ranges of the row would follow an extra (0,0) one.
TCompoundFragment Frag(const std::vector<R4>& ranges) {
    TCompoundFragment f;
    f.SetCount(0);
    for (const R4& r : ranges)
        f.Insert(f.Count(), Rng(r));
    return f;
}

// Writes the ranges one after another with no separator; the closing round bracket marks the
// exclusive end, so {1, 0, 2, 2} gives "[(1,0),(2,2))".
std::string Str(const TCompoundFragment& f) {
    std::ostringstream s;
    for (int32_t i = 0; i < f.Count(); ++i) {
        const TDocRange& r = *f.Ranges(i);
        s << "[(" << r.From.Par << "," << r.From.Char << "),(" << r.To.Par << "," << r.To.Char
          << "))";
    }
    return s.str();
}

TEST(DocPos, CompareIgnoresLayoutHints) {
    TDocPos a{2, 5, 0, 0}, b{2, 5, 7, 3};
    EXPECT_EQ(ComparePos(a, b), 0);
    // The paragraph decides before the character: character 99 of paragraph 1 still lies before
    // character 0 of paragraph 2.
    EXPECT_EQ(ComparePos(TDocPos{1, 99}, TDocPos{2, 0}), -1);
    EXPECT_EQ(ComparePos(TDocPos{2, 6}, TDocPos{2, 5}), 1);

    TDocPos p{9, 9, 4, 2};
    MakePos(1, 3, p);
    EXPECT_EQ(p.Page, 4); // layout hints kept
    EXPECT_EQ(p.Line, 2);

    const TDocRange r = Rng({0, 5, 0, 10});
    EXPECT_TRUE(PosInRange(TDocPos{0, 5}, r));
    EXPECT_TRUE(PosInRange(TDocPos{0, 9}, r));
    EXPECT_FALSE(PosInRange(TDocPos{0, 10}, r)); // half-open
    // An empty range contains nothing, not even the position where it starts.
    EXPECT_FALSE(PosInRange(TDocPos{0, 5}, Rng({0, 5, 0, 5})));
    EXPECT_TRUE(IsRangeEmpty(TDocRange{{3, 1, 0, 0}, {3, 1, 1, 9}}));
    EXPECT_TRUE(RangesEqual(r, TDocRange{{0, 5, 2, 2}, {0, 10, 3, 3}}));

    TDocRange span;
    // The length counts characters within the paragraph: 2 + 6 gives character 8 of paragraph 4,
    // and the end takes the page hint of the start.
    PosLenToRange(TDocSpan{{4, 2, 1, 1}, 6}, span);
    EXPECT_TRUE(RangesEqual(span, Rng({4, 2, 4, 8})));
    EXPECT_EQ(span.To.Page, 1);
}

TEST(DocPos, IntersectRanges) {
    struct Case {
        R4 a, b;
        bool result;
        R4 res;
    };
    // The result runs from the later start to the earlier end and counts as an intersection only
    // when it is not empty. In the last row the later start is (0,5) and the earlier end (0,2), so
    // a reversed range is written while the answer is false.
    const Case cases[] = {
        {{0, 5, 0, 10}, {0, 10, 1, 0}, false, {0, 10, 0, 10}}, // only touching
        {{0, 0, 2, 0}, {1, 3, 3, 0}, true, {1, 3, 2, 0}},
        {{1, 0, 1, 4}, {0, 0, 5, 0}, true, {1, 0, 1, 4}},
        {{0, 0, 0, 2}, {0, 5, 0, 8}, false, {0, 5, 0, 2}}, // apart: written anyway
    };
    for (const Case& c : cases) {
        TDocRange res{};
        EXPECT_EQ(IntersectRanges(&res, Rng(c.a), Rng(c.b)), c.result);
        EXPECT_TRUE(RangesEqual(res, Rng(c.res)));
        // A caller that needs only the answer may pass null for the result.
        EXPECT_EQ(IntersectRanges(nullptr, Rng(c.a), Rng(c.b)), c.result);
    }
    // Ties take A's start and B's end, with their layout hints.
    TDocRange a{{0, 1, 5, 5}, {0, 9, 5, 5}}, b{{0, 1, 6, 6}, {0, 9, 6, 6}}, res;
    IntersectRanges(&res, a, b);
    EXPECT_EQ(res.From.Page, 5);
    EXPECT_EQ(res.To.Page, 6);
}

TEST(DocPos, RangeXor) {
    struct Case {
        R4 a, b;
        int count;
        std::vector<R4> want;
    };
    // What remains is the part covered by exactly one of the two ranges, in document order. For
    // 0-7 and 3-9 the shared 3-7 drops out, leaving 0-3 and 7-9. Empty inputs add nothing, and
    // touching ranges stay two results instead of being joined.
    const Case cases[] = {
        {{0, 3, 0, 3}, {1, 1, 1, 1}, 0, {}},
        {{0, 3, 0, 3}, {0, 1, 0, 2}, 1, {{0, 1, 0, 2}}},
        {{0, 1, 0, 2}, {0, 3, 0, 3}, 1, {{0, 1, 0, 2}}},
        {{0, 0, 0, 10}, {0, 5, 0, 10}, 1, {{0, 0, 0, 5}}},
        {{0, 5, 0, 10}, {0, 0, 0, 10}, 1, {{0, 0, 0, 5}}},
        {{0, 0, 0, 4}, {0, 0, 0, 9}, 1, {{0, 4, 0, 9}}},
        {{0, 0, 0, 4}, {0, 0, 0, 4}, 0, {}},
        {{0, 0, 0, 4}, {0, 6, 0, 9}, 2, {{0, 0, 0, 4}, {0, 6, 0, 9}}},
        {{0, 5, 0, 9}, {0, 0, 0, 5}, 2, {{0, 0, 0, 5}, {0, 5, 0, 9}}}, // touching
        {{0, 0, 0, 7}, {0, 3, 0, 9}, 2, {{0, 0, 0, 3}, {0, 7, 0, 9}}},
        {{0, 0, 0, 10}, {0, 2, 0, 5}, 2, {{0, 0, 0, 2}, {0, 5, 0, 10}}}, // nested
    };
    for (const Case& c : cases) {
        TDocRange r[2];
        const int n = RangeXor(r[0], r[1], Rng(c.a), Rng(c.b));
        // This must stop the test on a mismatch, since the loop below indexes the expected ranges
        // up to n.
        ASSERT_EQ(n, c.count) << c.a.fc << "-" << c.a.tc << " / " << c.b.fc << "-" << c.b.tc;
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(RangesEqual(r[i], Rng(c.want[size_t(i)])))
                << c.a.fc << "-" << c.a.tc << " / " << c.b.fc << "-" << c.b.tc << " #" << i;
    }
    // The results may be the arguments themselves.
    TDocRange a = Rng({0, 0, 0, 7}), b = Rng({0, 3, 0, 9});
    ASSERT_EQ(RangeXor(a, b, a, b), 2);
    EXPECT_TRUE(RangesEqual(a, Rng({0, 0, 0, 3})));
    EXPECT_TRUE(RangesEqual(b, Rng({0, 7, 0, 9})));
}

TEST(DocPos, BreaksAndTabs) {
    // Codes 12 and 13 count neither as a break nor as a tab here; below, 7 is the break and 9 the
    // tab.
    const uint8_t plain[] = {'a', ' ', 12, 13};
    const uint8_t lineBreak[] = {'a', 7};
    const uint8_t tab[] = {9, 'x'};
    EXPECT_FALSE(ContainsBreak(plain, 4));
    EXPECT_TRUE(ContainsBreak(lineBreak, 2));
    // The same bytes with length 1 end before the 7, so the length has to be respected.
    EXPECT_FALSE(ContainsBreak(lineBreak, 1));
    EXPECT_FALSE(ContainsBreak(tab, 2));
    EXPECT_TRUE(ContainsTab(tab, 2));
    EXPECT_FALSE(ContainsTab(plain, 4));
}

// The blocks build on one another: f and g carry their contents and flags from step to step, so
// moving a block changes what the later ones must expect.
TEST(CompoundFragment, BasicOperations) {
    TCompoundFragment f;
    ASSERT_EQ(f.Count(), 1);
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(f.First(), f.Last());
    EXPECT_EQ(f.First()->To.Line, 0);

    f.Insert(1, Rng({3, 0, 3, 4}));
    // Inserting at an index pushes the range already there back, so (3,0) moves from index 1 to 2.
    f.Insert(1, Rng({1, 0, 2, 2}));
    EXPECT_EQ(Str(f), "[(0,0),(0,0))[(1,0),(2,2))[(3,0),(3,4))");
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_EQ(f.Last(), f.Ranges(2));
    TDocRange span;
    // The span reaches from the start of the first range to the end of the last, gaps included;
    // the empty range at (0,0) counts as the first.
    f.GetSpan(span);
    EXPECT_TRUE(RangesEqual(span, Rng({0, 0, 3, 4})));
    EXPECT_TRUE(PosInFragment(TDocPos{2, 1}, f));
    EXPECT_FALSE(PosInFragment(TDocPos{2, 2}, f));
    // Position (0,0) lies within the span, but the only range there is empty.
    EXPECT_FALSE(PosInFragment(TDocPos{0, 0}, f));

    TCompoundFragment g(f);
    EXPECT_TRUE(g.Equals(f));
    g.Delete(0);
    EXPECT_FALSE(g.Equals(f));
    EXPECT_EQ(Str(g), "[(1,0),(2,2))[(3,0),(3,4))");

    // Inserting one of its own ranges copies it before the buffer moves.
    g.Insert(0, *g.Last());
    EXPECT_EQ(Str(g), "[(3,0),(3,4))[(1,0),(2,2))[(3,0),(3,4))");

    g.ColumnBlock = true;
    f.Assign(g);
    EXPECT_TRUE(f.ColumnBlock);
    EXPECT_TRUE(f.Equals(g));

    // SetRange keeps the layout hints the buffer held.
    f.Ranges(0)->From.Line = 0x7FFFFFFF;
    // Three ranges and a set ColumnBlock came over from g; SetRange has to reduce them to one
    // range and reset the flag.
    f.SetRange(5, 1, 6, 2);
    EXPECT_EQ(f.Count(), 1);
    EXPECT_FALSE(f.ColumnBlock);
    EXPECT_EQ(f.First()->From.Line, 0x7FFFFFFF);
    EXPECT_EQ(Str(f), "[(5,1),(6,2))");

    f.Clear();
    EXPECT_TRUE(f.IsEmpty());
    // Unlike SetRange, Clear also resets the hints, so the marker value is gone.
    EXPECT_EQ(f.First()->From.Line, 0);

    // From a plain buffer only whole ranges are taken; none at all clears.
    TMemory raw;
    const TDocRange one = Rng({7, 1, 7, 2});
    raw.SetData(&one, sizeof one);
    raw.AppendByte(0xEE);
    g.Assign(raw);
    EXPECT_EQ(Str(g), "[(7,1),(7,2))");
    // The flag was still set on g from above; assigning a plain buffer turns it off.
    EXPECT_FALSE(g.ColumnBlock);
    raw.SetSize(5);
    g.Assign(raw);
    EXPECT_TRUE(g.IsEmpty());

    // New ranges from SetCount are zero.
    g.SetCount(3);
    EXPECT_EQ(Str(g), "[(0,0),(0,0))[(0,0),(0,0))[(0,0),(0,0))");
}

TEST(CompoundFragment, Normalize) {
    struct Case {
        std::vector<R4> in;
        std::string want;
    };
    // Ranges are joined when the next start does not lie beyond the end reached so far: 0-5, then
    // 3 to (1,0), then 8 to (2,0) become one. A gap of one character, 3 to 4, keeps them apart.
    // Empty ranges vanish unless nothing else would be left.
    const Case cases[] = {
        {{{0, 0, 0, 5}, {0, 5, 0, 9}, {1, 2, 1, 2}}, "[(0,0),(0,9))"},
        {{{2, 2, 2, 2}}, "[(2,2),(2,2))"},
        {{{0, 0, 0, 0}, {1, 1, 1, 1}}, "[(0,0),(0,0))"}, // the first empty one stays
        {{{0, 0, 0, 3}, {0, 4, 0, 6}}, "[(0,0),(0,3))[(0,4),(0,6))"},
        {{{0, 0, 0, 5}, {0, 3, 1, 0}, {0, 8, 2, 0}}, "[(0,0),(2,0))"},
        {{{0, 0, 0, 9}, {0, 2, 0, 4}}, "[(0,0),(0,9))"}, // a nested range is absorbed
        {{{0, 1, 0, 1}, {0, 1, 0, 4}}, "[(0,1),(0,4))"},
    };
    for (const Case& c : cases) {
        TCompoundFragment f = Frag(c.in);
        f.Normalize();
        EXPECT_EQ(Str(f), c.want);
    }
}

TEST(CompoundFragment, AdjustForEdit) {
    struct Case {
        const char* what;
        R4 removed, inserted;
        std::vector<R4> in;
        std::string want;
    };
    // An end behind the removed text keeps its distance from the end of the edit. When (2,3)-(4,1)
    // is removed, (4,5) lies 4 characters behind it and becomes (2,7), while (5,0) only moves up
    // two paragraphs. Ends inside the removal fall back to its start, and text inserted at either
    // edge of a range joins it. Ranges emptied by the edit are dropped, but an edit that changes
    // nothing leaves even empty ranges alone.
    const Case cases[] = {
        {"paragraphs joined", {2, 3, 4, 1}, {2, 3, 2, 3}, {{4, 5, 5, 0}}, "[(2,7),(3,0))"},
        {"caret covers insertion", {2, 3, 2, 3}, {2, 3, 2, 6}, {{2, 3, 2, 3}}, "[(2,3),(2,6))"},
        {"insert at range start", {1, 4, 1, 4}, {1, 4, 1, 6}, {{1, 4, 1, 8}}, "[(1,4),(1,10))"},
        {"insert at range end", {1, 8, 1, 8}, {1, 8, 1, 9}, {{1, 4, 1, 8}}, "[(1,4),(1,9))"},
        {"insert before range", {0, 0, 0, 0}, {0, 0, 0, 2}, {{0, 3, 0, 5}}, "[(0,5),(0,7))"},
        {"insert splits paragraph", {1, 2, 1, 2}, {1, 2, 3, 1}, {{1, 5, 2, 4}}, "[(3,4),(4,4))"},
        {"end inside removal", {0, 2, 0, 6}, {0, 2, 0, 2}, {{0, 0, 0, 4}}, "[(0,0),(0,2))"},
        {"range removed",
         {0, 2, 0, 6},
         {0, 2, 0, 2},
         {{0, 0, 0, 1}, {0, 3, 0, 5}},
         "[(0,0),(0,1))"},
        {"range before edit", {3, 0, 3, 4}, {3, 0, 3, 1}, {{1, 0, 2, 7}}, "[(1,0),(2,7))"},
        {"replace touching range start",
         {0, 2, 0, 6},
         {0, 2, 0, 3},
         {{0, 6, 0, 9}},
         "[(0,2),(0,6))"},
        {"no change",
         {0, 2, 0, 6},
         {0, 2, 0, 6},
         {{0, 3, 0, 3}, {0, 4, 0, 4}},
         "[(0,3),(0,3))[(0,4),(0,4))"},
        {"merges after edit",
         {0, 3, 0, 5},
         {0, 3, 0, 3},
         {{0, 0, 0, 3}, {0, 5, 0, 8}},
         "[(0,0),(0,6))"},
    };
    for (const Case& c : cases) {
        TCompoundFragment f = Frag(c.in);
        f.AdjustForEdit(Rng(c.removed), Rng(c.inserted));
        EXPECT_EQ(Str(f), c.want) << c.what;
    }
}

TEST(CompoundFragment, AdjustForReplace) {
    struct Case {
        int32_t pos, oldCount, newCount;
        std::vector<R4> in;
        std::string want;
    };
    // Each row replaces oldCount characters from pos on in paragraph 1. With 4 characters at 3
    // replaced by 1, a start at 5 lies inside and goes to the last new character, 3 + 1 - 1 = 3,
    // while an end at 9 shifts by -3 to 6.
    const Case cases[] = {
        {3, 2, 2, {{1, 4, 1, 9}}, "[(1,4),(1,9))"},               // same length
        {3, 2, 5, {{1, 1, 1, 9}}, "[(1,1),(1,12))"},              // grows: later ends shift
        {3, 4, 1, {{1, 5, 1, 9}}, "[(1,3),(1,6))"},               // inside goes to last new
        {3, 4, 0, {{1, 5, 1, 6}, {1, 8, 1, 9}}, "[(1,4),(1,5))"}, // empty inner range dropped
        {3, 2, 0, {{1, 2, 1, 3}, {2, 4, 2, 6}}, "[(1,2),(1,3))[(2,4),(2,6))"}, // up to P; other par
    };
    for (const Case& c : cases) {
        TCompoundFragment f = Frag(c.in);
        f.AdjustForReplace(TDocPos{1, c.pos}, c.oldCount, c.newCount);
        EXPECT_EQ(Str(f), c.want) << c.pos << " " << c.oldCount << "->" << c.newCount;
    }
}

} // namespace
} // namespace mv
