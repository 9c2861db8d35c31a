/*
 * Checks a list of tips read from one text and a list that counts equal records. Tips are
 * separated by carriage returns and may end in # and a topic number. NextTip and PreviousTip move
 * along the history in Shown, and a new tip is drawn only when the end of that history is reached.
 * The counting list keeps the index and count of its leading record up to date on each Add.
 */
#include "foundation/Tips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace mv {
namespace {

// The span only refers to the string's bytes, so the tests keep the text in a named variable.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(TipManagerTest, SplitsTipsAndTopics) {
    // A topic needs both the # and digits at the end. "Only#" keeps its mark and "12345" stays
    // text, while "#55" is a tip with an empty text.
    const std::string text =
        "^bBold^d tip#100\rNo topic 2024\rOnly#\r#55\r12345\rLast one#7\r";
    TTipManager m(Bytes(text));
    ASSERT_EQ(m.Count(), 6);  // the closing carriage return starts no empty tip
    struct Case {
        int32_t index;
        const char* text;
        int32_t topic;
    } cases[] = {
        {0, "^bBold^d tip", 100}, {1, "No topic 2024", 0}, {2, "Only#", 0},
        {3, "", 55},              {4, "12345", 0},         {5, "Last one", 7},
    };
    for (const auto& c : cases) {
        TTip tip;
        ASSERT_TRUE(m.GetTip(c.index, tip));
        EXPECT_EQ(tip.Text, c.text) << c.index;
        EXPECT_EQ(tip.Topic, c.topic) << c.index;
    }
    TTip tip;
    EXPECT_FALSE(m.GetTip(6, tip));
    EXPECT_FALSE(m.GetTip(-1, tip));
}

TEST(TipManagerTest, RoundsWithoutRepetitionAndHistory) {
    const std::string text = "a#1\rb#2\rc#3\rd#4";
    TTipManager m(Bytes(text));
    // The checks compare with the order recorded below, so they hold for whichever order the seed
    // produces.
    m.Seed(7);
    TTip tip;
    EXPECT_FALSE(m.CanGoBack());
    std::set<int32_t> round;
    std::vector<int32_t> order;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.NextTip(tip));
        round.insert(tip.Topic);
        order.push_back(tip.Topic);
    }
    EXPECT_EQ(round.size(), 4u);  // every tip once per round

    // Two steps back, two forward: the same tips again, nothing new drawn.
    ASSERT_TRUE(m.PreviousTip(tip));
    EXPECT_EQ(tip.Topic, order[2]);
    ASSERT_TRUE(m.PreviousTip(tip));
    EXPECT_EQ(tip.Topic, order[1]);
    ASSERT_TRUE(m.NextTip(tip));
    EXPECT_EQ(tip.Topic, order[2]);
    ASSERT_TRUE(m.NextTip(tip));
    EXPECT_EQ(tip.Topic, order[3]);
    // Going back and forth only moved the position; a drawn tip would have made the history
    // longer.
    EXPECT_EQ(m.Shown.size(), 4u);

    // The next round starts afresh and again shows every tip once.
    round.clear();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.NextTip(tip));
        round.insert(tip.Topic);
    }
    EXPECT_EQ(round.size(), 4u);
    // The history runs on across rounds, so it is possible to go back from the second round into
    // the first.
    EXPECT_EQ(m.Shown.size(), 8u);

    // Back to the very first tip, and no further.
    while (m.CanGoBack()) ASSERT_TRUE(m.PreviousTip(tip));
    EXPECT_EQ(tip.Topic, order[0]);
    EXPECT_FALSE(m.PreviousTip(tip));
}

TEST(TipManagerTest, NoTipsAndBuiltInTips) {
    TTipManager empty(std::span<const uint8_t>{});
    TTip tip;
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.NextTip(tip));

    TTipManager builtIn;
    ASSERT_GT(builtIn.Count(), 10);
    for (int32_t i = 0; i < builtIn.Count(); ++i) {
        ASSERT_TRUE(builtIn.GetTip(i, tip));
        // An empty tip would come from two carriage returns in a row, and a line feed from text
        // stored with Windows line ends.
        EXPECT_FALSE(tip.Text.empty()) << i;
        EXPECT_EQ(tip.Text.find('\r'), std::string::npos) << i;
        EXPECT_EQ(tip.Text.find('\n'), std::string::npos) << i;
    }
}

TEST(FrequencyMemListTest, TracksMostFrequentRecord) {
    struct Rec {
        int32_t a, b;
    };
    // The two int32_t members leave no padding, so equal records have equal bytes. The counts run
    // A 3, B 5, A 5, A 6, and the lead passes back to A only at 6.
    Rec A{1, 2}, B{3, 4};
    TFrequencyMemList l(sizeof(Rec));
    EXPECT_EQ(l.MostFrequent(), nullptr);
    l.Add(&A, 3);
    EXPECT_EQ(l.MaxIndex, 0);
    l.Add(&B, 5);
    EXPECT_EQ(l.MaxIndex, 1);
    EXPECT_EQ(l.MaxCount, 5);
    l.Add(&A, 2);  // A reaches 5: equal counts keep the earlier leader
    EXPECT_EQ(l.MaxIndex, 1);
    l.Add(&A, 1);
    EXPECT_EQ(l.MaxIndex, 0);
    EXPECT_EQ(l.MaxCount, 6);
    EXPECT_EQ(l.ItemCount(), 2);
    EXPECT_EQ(l.IndexOf(&B), 1);
    Rec C{9, 9};
    EXPECT_EQ(l.IndexOf(&C), -1);
    EXPECT_EQ(std::memcmp(l.MostFrequent(), &A, sizeof(Rec)), 0);

    TFrequencyMemList first(sizeof(Rec));
    // A plain "greater than the highest count" test starting from 0 would leave this list without
    // a leader.
    first.Add(&B, 0);  // the first record leads even with count 0
    EXPECT_EQ(first.MaxIndex, 0);
    EXPECT_EQ(std::memcmp(first.MostFrequent(), &B, sizeof(Rec)), 0);
}

}  // namespace
}  // namespace mv
