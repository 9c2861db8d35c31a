// The list of optional questions: its order, item texts, the answers offered and what
// checking, unchecking and choosing do to a remembered answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/OptionalMsgs.h"

namespace mv {
namespace {

TEST(OptionalMsgs, ListShowsEveryQuestionButSeventeenOnce) {
    std::set<int> seen(OptionalMsgDisplayOrder, OptionalMsgDisplayOrder + OptionalMsgListCount);
    EXPECT_EQ(seen.size(), size_t(OptionalMsgListCount));
    EXPECT_FALSE(seen.count(17));
    EXPECT_EQ(*seen.rbegin(), 47);
    for (int i = 0; i < OptionalMsgCount; ++i)
        EXPECT_EQ(std::string(OptionalMsgTexts[i]).empty(), i == 17) << i;

    EXPECT_EQ(OptionalMsgListText(4), "Mervolin has found Safe Copies (#). Restore documents?");
    EXPECT_EQ(OptionalMsgListText(1).find('\r'), std::string::npos);
    EXPECT_NE(OptionalMsgListText(1).find("\"###\". This document"), std::string::npos);
    EXPECT_NE(OptionalMsgHintText(19).find("document.\rWould"), std::string::npos);
    EXPECT_EQ(OptionalMsgListText(48), "");
}

TEST(OptionalMsgs, LongTextsAreCutToFitWithEllipsis) {
    auto width = [](std::string_view s) { return int32_t(s.size()) * 5; };
    bool shortened = true;
    EXPECT_EQ(ShortenToWidth("abcdef", 30, width, shortened), "abcdef");
    EXPECT_FALSE(shortened);
    EXPECT_EQ(ShortenToWidth("abcdefgh", 30, width, shortened), "abc...");
    EXPECT_TRUE(shortened);
    EXPECT_EQ(ShortenToWidth("abcdefgh", 10, width, shortened), "...");
}

TEST(OptionalMsgs, AnswersOfferedAndAssumed) {
    using V = std::vector<TMessageButton>;
    // Cancel never appears; Yes to All does for the sound question.
    EXPECT_EQ(OptionalMsgAnswerChoices(6), (V{mbYes, mbNo}));
    EXPECT_EQ(OptionalMsgAnswerChoices(46), (V{mbYes, mbNo, mbYesToAll}));
    EXPECT_EQ(OptionalMsgAnswerChoices(8), (V{mbNo, mbIgnore}));
    // Opening a linked file can never be answered Yes for good.
    EXPECT_EQ(OptionalMsgAnswerChoices(omOpenLinkedFile), (V{mbNo}));

    struct Case {
        uint8_t Index, Byte, Expected;
    };
    const Case unchecks[] = {
        {8, 0x00, 0x80 | mbNo},        {26, 0x00, 0x80 | mbOK},
        {6, 0x00, 0x80 | mbYes},       {6, 0x01, 0x80 | mbNo}, // a remembered No is kept
        {6, 0x03, 0x80 | mbYes},                               // Cancel is no answer
        {15, 0x00, 0x80 | mbNo},                               // not Yes
        {46, 0x09, 0x80 | mbYesToAll},
    };
    for (const Case& c : unchecks)
        EXPECT_EQ(UncheckedOptionalAnswer(c.Index, c.Byte), c.Expected) << int(c.Index);

    EXPECT_EQ(ChosenOptionalAnswer(6, 0x80, mbNo), 0x80 | mbNo);
    EXPECT_EQ(ChosenOptionalAnswer(15, 0x80 | mbNo, mbYes), 0x80 | mbNo);
    EXPECT_EQ(ChosenOptionalAnswer(6, 0x80, mbCancel), 0x80);
}

TEST(OptionalMsgs, StoredAnswersThatCannotBeOfferedAreAskedAgain) {
    std::vector<uint8_t> stored(OptionalMsgCount, 0);
    stored[6] = 0x80 | mbNo;
    stored[15] = 0x80 | mbYes; // e.g. from an older settings file
    stored[8] = 0x80 | mbYes;  // not a button of that question
    const std::vector<uint8_t> clean = SanitizedOptionalAnswers(stored);
    ASSERT_EQ(clean.size(), size_t(OptionalMsgCount));
    EXPECT_EQ(clean[6], 0x80 | mbNo);
    EXPECT_EQ(clean[15], 0);
    EXPECT_EQ(clean[8], 0);
}

} // namespace
} // namespace mv
