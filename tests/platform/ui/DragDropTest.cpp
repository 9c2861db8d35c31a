// Drag and drop through the toolkit (offscreen): drops delivered as the toolkit's own drag
// events reach the registered target with the point, the key state and the allowed effects;
// the target's answer becomes the drop's effect; file lists become local paths.
#include <gtest/gtest.h>

#include "platform/ui/Controls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"

namespace mv::platform {
namespace dragdroptest {

// Drags are handed to a view through DeliverDrag and answered by a target that logs its callbacks
// and returns a preset effect, so that both the order of calls and the values passed can be
// compared. The target takes part only between RegisterDropTarget and RevokeDropTarget; a delivery
// before or after that reaches nobody. The other tests turn URI lists into paths and back, and
// swap the drag loop for a lambda, which has to be removed at the end because it refers to locals
// of the test.
class TRecordingTarget : public TDropTarget {
public:
    std::vector<std::string> Calls;
    uint32_t Answer = deCopy;
    uint32_t Keys = 0, Allowed = 0;
    TPoint Point;
    std::string Dropped;
    // Only data that offers plain text gets the preset answer here; DragOver returns Answer
    // without looking at the data.
    uint32_t DragEnter(const TDataObject& Data, uint32_t K, TPoint P, uint32_t A) override {
        Calls.push_back("enter");
        Keys = K;
        Point = P;
        Allowed = A;
        return Data.HasFormat("text/plain") ? Answer : deNone;
    }
    uint32_t DragOver(uint32_t K, TPoint P, uint32_t A) override {
        Calls.push_back("over");
        Keys = K;
        Point = P;
        Allowed = A;
        return Answer;
    }
    void DragLeave() override { Calls.push_back("leave"); }
    // The key state, point and effects are not recorded here, so Keys, Point and Allowed still
    // hold what the last DragOver stored.
    uint32_t Drop(const TDataObject& Data, uint32_t, TPoint, uint32_t) override {
        Calls.push_back("drop");
        std::vector<uint8_t> B;
        Data.GetData("text/plain", B);
        Dropped.assign(B.begin(), B.end());
        return Answer;
    }
};

TEST(DragDrop, DeliveredDragsReachTheRegisteredTarget) {
    TForm Form(nullptr);
    Form.SetClientSize(200, 100);
    auto* View = new TCustomControl(&Form);
    View->SetParent(&Form);
    View->SetBounds(0, 0, 200, 100);
    Form.Show();
    const TItemsDataObject Text({{"text/plain", {'h', 'i'}}});

    // Not registered: nothing takes the drag.
    EXPECT_EQ(DeliverDrag(View, Text, TPoint{10, 20}, dkLButton, deCopy | deMove, true),
              uint32_t(deNone));

    TRecordingTarget Target;
    RegisterDropTarget(View, &Target);
    EXPECT_EQ(DropTargetOf(View), &Target);
    // Differs from the default deCopy, so a result of deMove shows that the target's own answer
    // came back.
    Target.Answer = deMove;
    EXPECT_EQ(DeliverDrag(View, Text, TPoint{10, 20}, dkLButton | dkControl, deCopy | deMove, true),
              uint32_t(deMove));
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "over", "drop"}));
    EXPECT_EQ(Target.Keys, dkLButton | dkControl);
    EXPECT_EQ(Target.Allowed, deCopy | deMove);
    // The point was given relative to the view but arrives in screen coordinates, hence the
    // conversion.
    EXPECT_EQ(Target.Point, View->ClientToScreen(TPoint{10, 20}));
    EXPECT_EQ(Target.Dropped, "hi");

    // A refusal ends with a leave, and no drop.
    Target.Calls.clear();
    Target.Answer = deNone;
    EXPECT_EQ(DeliverDrag(View, Text, TPoint{5, 5}, dkLButton, deCopy, true), uint32_t(deNone));
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "over", "leave"}));

    RevokeDropTarget(View);
    EXPECT_EQ(DropTargetOf(View), nullptr);
    Target.Calls.clear();
    DeliverDrag(View, Text, TPoint{5, 5}, dkLButton, deCopy, true);
    EXPECT_TRUE(Target.Calls.empty());
}

TEST(DragDrop, FileListsBecomeLocalPaths) {
    // Mixes CR LF with a bare LF and leaves the last entry without a line end. Of the five lines
    // the comment and the http entry give no path, so three paths remain, with %20 turned into a
    // space and %C3%A9 into the two bytes of one UTF-8 letter.
    const std::string List = "# a comment\r\nfile:///tmp/a%20b.png\r\nhttp://example.org/x\r\n"
                             "file://localhost/home/u/c.txt\nfile:///tmp/%C3%A9t%C3%A9.rtf";
    const TItemsDataObject Data(
        {{"text/uri-list", std::vector<uint8_t>(List.begin(), List.end())}});
    EXPECT_EQ(Data.FilePaths(), (std::vector<std::string>{"/tmp/a b.png", "/home/u/c.txt",
                                                          "/tmp/\xC3\xA9t\xC3\xA9.rtf"}));
    // Round trip of our own list.
    const TItemsDataObject Ours({TItemsDataObject::FileList({"/tmp/x y#1.txt", "/a/b"})});
    EXPECT_EQ(Ours.FilePaths(), (std::vector<std::string>{"/tmp/x y#1.txt", "/a/b"}));
    EXPECT_TRUE(TItemsDataObject().FilePaths().empty());
}

TEST(DragDrop, TheDragLoopCanBeReplacedAndRunsOneAtATime) {
    TForm Form(nullptr);
    Form.Show();
    int Runs = 0;
    SetDragLoopForTests([&](const TDataObject& Data, uint32_t Allowed, uint32_t& Effect) {
        ++Runs;
        EXPECT_TRUE(DragRunning());
        // Starts at a value other than deNone, so the check below proves that the refused call
        // wrote its output.
        uint32_t Inner = 7;
        // A second drag while one runs is refused.
        EXPECT_EQ(DoDragDrop(&Form, Data, Allowed, Inner), TDragResult::Canceled);
        EXPECT_EQ(Inner, uint32_t(deNone));
        Effect = deCopy;
        return TDragResult::Dropped;
    });
    uint32_t Effect = 0;
    EXPECT_EQ(DoDragDrop(&Form, TItemsDataObject(), deCopy | deMove, Effect), TDragResult::Dropped);
    EXPECT_EQ(Effect, uint32_t(deCopy));
    EXPECT_EQ(Runs, 1);
    EXPECT_FALSE(DragRunning());
    SetDragLoopForTests(nullptr);
}

} // namespace dragdroptest
} // namespace mv::platform
