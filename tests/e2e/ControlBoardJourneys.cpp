// Journeys through the control board: shown from the View menu, a heading clicked in the
// document map moves the caret there, a heading promoted with the board's toolbar and the
// change undone, the board hidden again.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocMapItems.h"
#include "panels/DocMapView.h"
#include "platform/base/Encoding.h"
#include "shell/commands/CommandIds.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class ControlBoard : public TJourney {
protected:
    // A click on the text of a row of the map, as the user gives it.
    static void ClickRow(TDocMapView& Map, int32_t Row) {
        const TRect R = Map.ItemRect(Row);
        const int X = Map.RowTextLeft(Row) + 4, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    std::vector<int32_t> Levels() {
        std::vector<int32_t> L;
        for (int32_t p = 0; p <= Doc().StoryLastPar(0); ++p)
            L.push_back(Doc().Par(p).ParFormat.OutlineLevel);
        return L;
    }
};

TEST_F(ControlBoard, MapGoesToAHeadingAndPromotesIt) {
    Step("open a document with headings", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf(
            "headings.rtf", "\\outlinelevel0 Chapter one|\\pard Body one|\\outlinelevel1 Section "
                            "two|\\pard Body two|\\outlinelevel0 Chapter three"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    ASSERT_NE(Board->Map(), nullptr) << "the Headings tab shows first";
    TDocMapView& Map = *Board->Map();
    ASSERT_EQ(Map.Rows().size(), 3u);

    Step("click the second heading in the map", [&] { ClickRow(Map, 1); });
    EXPECT_EQ(Doc().Caret.Par, 2);
    const std::vector<int32_t> Before = Levels();
    Step("promote it with the board's toolbar", [&] {
        platform::TControl* Promote = Board->ToolButton(cmDocMapPromoteHeadings);
        ASSERT_NE(Promote, nullptr);
        ClickOn(Promote);
    });
    EXPECT_EQ(Doc().Par(2).ParFormat.OutlineLevel, 0);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Levels(), Before);
    const std::string Body = Text(Doc());
    Step("drag the first heading below the second in the map", [&] {
        const TRect R0 = Map.ItemRect(0), R1 = Map.ItemRect(1);
        const int X = Map.RowTextLeft(0) + 4;
        test::SendMouse(&Map, platform::mbLeft, X, R0.Top + 2, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbLeft, X, R1.Top + 4, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Map, platform::mbLeft, X, R1.Bottom, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Map, platform::mbLeft, X, R1.Bottom, {}, test::TMouseKind::Up);
    });
    std::vector<std::string> Order;
    for (int32_t p = 0; p <= Doc().StoryLastPar(0); ++p) {
        WideString W;
        Doc().GetParagraphDisplayText(p, W);
        Order.push_back(platform::WideToUtf8(W));
    }
    EXPECT_EQ(Order, (std::vector<std::string>{"Section two", "Body two", "Chapter one", "Body one",
                                               "Chapter three"}));
    Step("undo the move with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Body);
    Step("drag the second heading one level to the left", [&] {
        const TRect R = Map.ItemRect(1);
        const int X = Map.RowTextLeft(1) + 4, Y = R.Top + 2;
        test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbLeft, X - 8, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Map, platform::mbLeft, X - 26, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(Map.LevelHint(), "Level 1");
        test::SendMouse(&Map, platform::mbLeft, X - 26, Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Doc().Par(2).ParFormat.OutlineLevel, 0);
    Step("undo the level change with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Levels(), Before);
    Step("hide the board from the View menu", [&] { Menu(cmControlBoard); });
    EXPECT_EQ(Map.MapItems(), nullptr) << "a hidden map forgets its list";
}

} // namespace
} // namespace mv::journey
