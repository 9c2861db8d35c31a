#include "foundation/TabTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace mv {
namespace {

std::vector<int32_t> Positions(const TTabTable& t) {
    std::vector<int32_t> r;
    for (TTabStop s : t.Tabs)
        r.push_back(TabPosition(s));
    return r;
}

TTabTable MakeTable(std::initializer_list<TTabStop> stops) {
    TTabTable t;
    for (TTabStop s : stops)
        t.Add(s);
    return t;
}

TEST(TabStopTest, PackAndUnpack) {
    struct Case {
        int32_t pos, kind, leader;
        TTabStopRec expect;
    } cases[] = {
        {1440, tkDecimal, tlDots, {1440, tkDecimal, tlDots}},
        {16, tkLeft, tlNone, {16, tkLeft, tlNone}},
        {15, tkRight, tlUnderline, {15, tkRight, tlUnderline}},
        {5, tkCenter, tlHyphens, {15, tkCenter, tlHyphens}},
        {-300, tkBar, tlNone, {15, tkBar, tlNone}},
        {0x7FFFFFFF, tkLeft, tlNone, {0x00FFFFFF, tkLeft, tlNone}},
        {720, 0x13, 0x12, {720, 3, 2}}, // kind and leader keep four bits each
    };
    for (const auto& c : cases) {
        TTabStop t = PackTabStop(c.pos, c.kind, c.leader);
        EXPECT_EQ(UnpackTabStop(t), c.expect) << c.pos;
    }
    EXPECT_EQ(PackTabStop(1440, tkRight, tlDots), 0x120005A0u);
    EXPECT_EQ(PackTabStop(16777215, tkLeft, tlNone), NoTabStop);
}

TEST(TabTableTest, AddKeepsLimitsAndSkipsIdenticalStops) {
    TTabTable t;
    t.Add(PackTabStop(720, tkLeft, tlNone));
    t.Add(PackTabStop(720, tkLeft, tlNone));  // identical: ignored
    t.Add(PackTabStop(720, tkRight, tlNone)); // same position, other kind: kept
    t.Add(5u | (uint32_t(tkCenter) << 24));   // raw position 5 is stored as 15
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(UnpackTabStop(t.Tabs[2]), (TTabStopRec{15, tkCenter, tlNone}));
    EXPECT_EQ(t.IndexOfPos(720), 1); // the last one at that position
    t.DeleteAt(720);
    EXPECT_EQ(t.IndexOfPos(720), 0);
    t.DeleteAt(9999); // absent: nothing happens
    EXPECT_EQ(t.Count(), 2);

    TTabTable full;
    for (int i = 1; i <= 51; ++i)
        full.Add(PackTabStop(i * 100, tkLeft, tlNone));
    EXPECT_EQ(full.Count(), 50);
    EXPECT_FALSE(full.HasTabAt(5100));
}

TEST(TabTableTest, SortAndNextTab) {
    TTabTable t = MakeTable({PackTabStop(3000, tkLeft, tlNone), PackTabStop(1000, tkBar, tlNone),
                             PackTabStop(2000, tkRight, tlDots)});
    t.Sort();
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{1000, 2000, 3000}));
    EXPECT_EQ(TabPosition(t.GetNextTab(0, false)), 2000); // bar stop skipped
    EXPECT_EQ(TabPosition(t.GetNextTab(2000, false)), 3000);
    EXPECT_EQ(TabPosition(t.GetNextTab(2000, true)), 2000);
    EXPECT_EQ(t.GetNextTab(3000, false), NoTabStop);
    EXPECT_EQ(TTabTable().GetNextTab(0, true), NoTabStop);
}

TEST(TabManagerTest, RegisterSharesEqualTables) {
    TTabManager m;
    TTabTable a = MakeTable({PackTabStop(720, tkLeft, tlNone), PackTabStop(1440, tkRight, tlDots)});
    TTabTable b = MakeTable({PackTabStop(1440, tkRight, tlDots), PackTabStop(720, tkLeft, tlNone)});
    EXPECT_EQ(m.RegisterTable(TTabTable()), -1);
    EXPECT_EQ(m.RegisterTable(a), 0);
    EXPECT_EQ(m.RegisterTable(b), 1); // same stops, other order: another table
    TTabTable a2;
    a2.Assign(a);
    EXPECT_EQ(m.RegisterTable(a2), 0);
    EXPECT_EQ(m.Count(), 2);
    b.Sort();
    EXPECT_EQ(m.RegisterTable(b), 0);
    // The registered table is a copy: changing the caller's table does not change it.
    a.Add(PackTabStop(5000, tkLeft, tlNone));
    EXPECT_EQ(m.GetTable(0)->Count(), 2);
    EXPECT_EQ(m.GetTable(-1), nullptr);
    EXPECT_EQ(m.GetTable(2), nullptr);
}

TEST(TabManagerTest, EffectiveStops) {
    TTabManager m;
    int32_t bar = m.RegisterTable(MakeTable({PackTabStop(1440, tkBar, tlNone)}));
    int32_t two = m.RegisterTable(
        MakeTable({PackTabStop(1000, tkLeft, tlNone), PackTabStop(5000, tkRight, tlDots)}));

    // A bar stop neither appears nor moves the start of the default stops.
    auto p = Positions(m.BuildEffectiveTabs(bar, 0, 720));
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ((std::vector<int32_t>{p[0], p[1], p[2]}), (std::vector<int32_t>{720, 1440, 2160}));
    EXPECT_EQ(p.back(), 31680); // a multiple of 720 that reaches the limit exactly
    EXPECT_EQ(p.size(), 44u);

    p = Positions(m.BuildEffectiveTabs(two, 0, 720));
    EXPECT_EQ((std::vector<int32_t>{p[0], p[1], p[2], p[3]}),
              (std::vector<int32_t>{1000, 5000, 5040, 5760}));
    EXPECT_EQ(p.back(), 31680);
    EXPECT_EQ(TabKind(m.Effective.Tabs[1]), tkRight);
    EXPECT_EQ(TabLeader(m.Effective.Tabs[1]), tlDots);

    // No own table: defaults only; far more than the 50 that Add accepts.
    p = Positions(m.BuildEffectiveTabs(-1, 0, 100));
    EXPECT_EQ(p.size(), 316u);
    EXPECT_EQ(p.front(), 100);
    EXPECT_EQ(p.back(), 31600);

    // A right indent of the whole line leaves exactly one stop.
    m.ResetEffective();
    p = Positions(m.BuildEffectiveTabs(two, 31680, 720));
    EXPECT_EQ(p, (std::vector<int32_t>{1000}));
    m.ResetEffective();
    p = Positions(m.BuildEffectiveTabs(-1, 40000, 720));
    EXPECT_EQ(p, (std::vector<int32_t>{720}));

    // Own stops beyond the limit end the own part once a stop is held; one exactly at the
    // limit too, one just below it is kept.
    m.ResetEffective();
    p = Positions(m.BuildEffectiveTabs(two, 31680 - 3000, 720));
    EXPECT_EQ(p, (std::vector<int32_t>{1000}));
    m.ResetEffective();
    p = Positions(m.BuildEffectiveTabs(two, 31680 - 5000, 720));
    EXPECT_EQ(p, (std::vector<int32_t>{1000}));
    m.ResetEffective();
    p = Positions(m.BuildEffectiveTabs(two, 31680 - 5001, 720));
    EXPECT_EQ(p, (std::vector<int32_t>{1000, 5000}));
}

TEST(TabManagerTest, EffectiveStopsAreCachedByTableAndWidth) {
    TTabManager m;
    int32_t t = m.RegisterTable(MakeTable({PackTabStop(1000, tkLeft, tlNone)}));
    m.BuildEffectiveTabs(t, 0, 720);
    size_t full = m.Effective.Tabs.size();
    // Same keys: the working table is reused as it is, whatever the indent.
    m.BuildEffectiveTabs(t, 31680, 720);
    EXPECT_EQ(m.Effective.Tabs.size(), full);
    // Another width rebuilds it.
    m.BuildEffectiveTabs(t, 31680, 1440);
    EXPECT_EQ(Positions(m.Effective), (std::vector<int32_t>{1000}));
    m.ResetEffective();
    m.BuildEffectiveTabs(t, 0, 1440);
    EXPECT_EQ(Positions(m.Effective)[1], 1440);
}

TEST(TabManagerTest, UnusableDefaultWidthsFromFilesStayFinite) {
    TTabManager m;
    struct Case {
        int32_t width;
        int32_t first;
    } cases[] = {{0, 720}, {-720, 720}, {1, 15}, {14, 15}, {0x7FFFFFFF, 0x00FFFFFF}};
    for (const auto& c : cases) {
        m.ResetEffective();
        const TTabTable& e = m.BuildEffectiveTabs(-1, 0, c.width);
        ASSERT_FALSE(e.IsEmpty()) << c.width;
        EXPECT_EQ(TabPosition(e.Tabs[0]), c.first) << c.width;
        EXPECT_LE(e.Count(), 31680 / 15) << c.width;
    }
    // Extreme indents from a damaged file end with bounded work too.
    m.ResetEffective();
    EXPECT_FALSE(m.BuildEffectiveTabs(-1, int32_t(0x80000001u), 0x7FFFFFFF).IsEmpty());
    m.ResetEffective();
    const TTabTable& e = m.BuildEffectiveTabs(-1, -10000, 720);
    EXPECT_EQ(TabPosition(e.Tabs.back()), 41040);
}

} // namespace
} // namespace mv
