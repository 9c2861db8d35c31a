// The document area (child forms inside a frame), the readiness watch and keys of controls
// marked for the program's hot keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/MdiClient.h"
#include "platform/ui/SocketWatch.h"
#include "platform/ui/StdCtrls.h"

namespace mv::platform {
namespace MdiClientTest {

// A frame with a document area and child forms that log their activation.
struct TFrame {
    TForm* Frame = nullptr;
    TMdiClient* Area = nullptr;
    std::vector<std::string> Log;
    std::vector<TForm*> Changes;

    TFrame() {
        // Created without an owner, so the destructor has to delete it; the area is owned by the
        // frame and goes with it.
        Frame = TForm::Create<TForm>(nullptr);
        Frame->SetBounds(0, 0, 800, 600);
        Area = new TMdiClient(Frame);
        Area->SetParent(Frame);
        Area->SetAlign(alClient);
        // Null is stored as well: it is what the area reports once no child is active.
        Area->OnActiveChildChange = [this](TForm* F) { Changes.push_back(F); };
        Frame->SetVisible(true);
    }
    ~TFrame() { delete Frame; }
    // The form has no owner, so the caller must free it. Name is captured by value, which lets
    // each form log under its own name: "+A" when activated, "-A" when deactivated.
    TForm* Child(const std::string& Name) {
        TForm* F = TForm::Create<TForm>(nullptr);
        F->SetCaption(Name);
        F->SetBounds(10, 10, 300, 200);
        F->OnActivate = [this, Name](TObject*) { Log.push_back("+" + Name); };
        F->OnDeactivate = [this, Name](TObject*) { Log.push_back("-" + Name); };
        return F;
    }
};

TEST(MdiClient, ChildrenActivateOneAtATimeAndLeaveAsHiddenWindows) {
    TFrame T;
    // Declared after T, so the forms are destroyed first, while the area they sit in still exists.
    std::unique_ptr<TForm> A(T.Child("A")), B(T.Child("B"));
    T.Area->AddChild(A.get(), false);
    T.Area->AddChild(B.get(), false);
    EXPECT_EQ(T.Area->ChildCount(), 2);
    EXPECT_EQ(T.Area->ActiveChild(), B.get());
    // Each added child becomes active at once, so A is activated and then gives way to B.
    EXPECT_EQ(T.Log, (std::vector<std::string>{"+A", "-A", "+B"}));

    T.Area->ActivateChild(A.get());
    EXPECT_EQ(T.Area->ActiveChild(), A.get());
    T.Area->SetChildState(A.get(), wsMaximized);
    EXPECT_EQ(T.Area->ChildState(A.get()), wsMaximized);
    EXPECT_EQ(T.Area->ChildState(B.get()), wsNormal);

    // Taken out, a child is a hidden top-level form again and the other one is active.
    T.Log.clear();
    // The area only lets go of the form; the unique_ptr still owns it, which is why it can be
    // shown again below.
    T.Area->RemoveChild(A.get());
    EXPECT_FALSE(T.Area->HasChild(A.get()));
    EXPECT_FALSE(A->Visible());
    EXPECT_EQ(T.Area->ActiveChild(), B.get());
    EXPECT_EQ(T.Log, (std::vector<std::string>{"-A", "+B"}));
    A->SetVisible(true);
    EXPECT_TRUE(A->Visible());
    A->SetVisible(false);

    // A child freed while inside leaves no trace; the last one gone leaves no active child.
    B.reset();
    Application->ProcessMessages();
    EXPECT_EQ(T.Area->ChildCount(), 0);
    EXPECT_EQ(T.Area->ActiveChild(), nullptr);
    ASSERT_FALSE(T.Changes.empty());
    // A listener must accept a null form, as this last report carries one.
    EXPECT_EQ(T.Changes.back(), nullptr);
}

// Children first shown maximised never had a size of their own: cascaded, each fills what
// the area leaves beside the others' offsets, inside it, and the active one stays on top.
TEST(MdiClient, CascadeGivesChildrenFirstShownMaximisedTheAreaInsideIt) {
    TFrame T;
    std::unique_ptr<TForm> A(T.Child("A")), B(T.Child("B")), C(T.Child("C"));
    for (TForm* F : {A.get(), B.get(), C.get()})
        T.Area->AddChild(F, true);
    Application->ProcessMessages();
    T.Area->Cascade();
    Application->ProcessMessages();
    // Not compared for A, which has no predecessor; from B on it holds the bounds of the child
    // before.
    TRect Last{};
    for (TForm* F : {A.get(), B.get(), C.get()}) {
        EXPECT_EQ(T.Area->ChildState(F), wsNormal);
        const TRect R = T.Area->ChildBounds(F);
        EXPECT_GE(R.Left, 0);
        EXPECT_GE(R.Top, 0);
        EXPECT_LE(R.Right, T.Area->ClientWidth());
        EXPECT_LE(R.Bottom, T.Area->ClientHeight());
        // Half of an 800 by 600 frame is about 400 by 300, so a child that fell back to the 300 by
        // 200 set in Child would fail here.
        EXPECT_GT(R.Width(), T.Area->ClientWidth() / 2);
        EXPECT_GT(R.Height(), T.Area->ClientHeight() / 2);
        if (F != A.get()) EXPECT_GT(R.Top, Last.Top) << "each one lower than the one before";
        Last = R;
    }
    // Cascading leaves the activation alone: C was added last and is still the active child.
    EXPECT_EQ(T.Area->ActiveChild(), C.get());
}

TEST(MdiClient, ChildAddedNextToAMaximisedOneFillsTheAreaAndTheOtherStaysMaximised) {
    TFrame T;
    std::unique_ptr<TForm> A(T.Child("A")), B(T.Child("B")), C(T.Child("C"));
    T.Area->AddChild(A.get(), true);
    Application->ProcessMessages();
    // B asks to be maximised; C follows the maximised active child without asking.
    for (auto [F, Ask] : {std::pair{B.get(), true}, std::pair{C.get(), false}}) {
        T.Area->AddChild(F, Ask);
        Application->ProcessMessages();
        EXPECT_EQ(T.Area->ActiveChild(), F);
    }
    // Read only after B and C were added, so it shows that A kept its full size while no longer
    // active.
    const TRect Full = T.Area->ChildBounds(A.get());
    EXPECT_EQ(T.Area->ChildState(A.get()), wsMaximized);
    EXPECT_EQ(T.Area->ChildState(B.get()), wsMaximized);
    // C did not ask to be maximised and reports the normal state, although the active child beside
    // it was maximised when it was added.
    EXPECT_EQ(T.Area->ChildState(C.get()), wsNormal);
    EXPECT_EQ(Full.Left, 0);
    EXPECT_EQ(Full.Top, 0);
    const TRect R = T.Area->ChildBounds(B.get());
    EXPECT_EQ(R.Left, Full.Left);
    EXPECT_EQ(R.Top, Full.Top);
    EXPECT_EQ(R.Width(), Full.Width());
    EXPECT_EQ(R.Height(), Full.Height());
}

TEST(MdiClient, ChildrenOutliveTheirArea) {
    // Declared outside the inner block so that the form outlives the frame and the area, the
    // reverse of the order in the tests above.
    std::unique_ptr<TForm> A;
    {
        TFrame T;
        A.reset(T.Child("A"));
        // Owned by the form and not by the frame, so it must still be counted after the frame is
        // gone.
        auto* Edit = new TEdit(A.get());
        Edit->SetParent(A.get());
        T.Area->AddChild(A.get(), true);
    }
    // The form and its controls still work as a window of their own.
    EXPECT_FALSE(A->Visible());
    ASSERT_EQ(A->ControlCount(), 1);
    A->SetVisible(true);
    EXPECT_TRUE(A->Visible());
    A->SetBounds(5, 5, 200, 100);
    EXPECT_EQ(A->Width(), 200);
}

TEST(SocketWatch, RunsTheHandlerWhenTheDescriptorIsReadable) {
    int Fds[2];
    ASSERT_EQ(pipe(Fds), 0);
    int Calls = 0;
    {
        // The handler takes one byte per call, so a single write is used up by one call and the
        // pipe is empty again.
        TSocketWatch Watch(Fds[0], [&] {
            char C;
            if (read(Fds[0], &C, 1) == 1) ++Calls;
        });
        // Nothing has been written yet, so the handler must not run; its read would block on the
        // empty pipe.
        Application->ProcessMessages();
        EXPECT_EQ(Calls, 0);
        ASSERT_EQ(write(Fds[1], "x", 1), 1);
        // Up to 100 rounds of at least a millisecond each, left as soon as the handler has run.
        for (int i = 0; i < 100 && Calls == 0; ++i) {
            Application->ProcessMessages();
            usleep(1000);
        }
        EXPECT_EQ(Calls, 1);
        // The next byte stays unread in the pipe: with the watch disabled, 20 rounds of the event
        // loop must leave the count at 1.
        Watch.SetEnabled(false);
        ASSERT_EQ(write(Fds[1], "y", 1), 1);
        for (int i = 0; i < 20; ++i)
            Application->ProcessMessages();
        EXPECT_EQ(Calls, 1);
    }
    // The inner block has already destroyed the watch, so the descriptor is not closed while still
    // being watched.
    close(Fds[0]);
    close(Fds[1]);
}

TEST(KeyRouting, MarkedControlsOfferKeysButEnterAndDelete) {
    std::unique_ptr<TForm> F(TForm::Create<TForm>(nullptr));
    auto* Marked = new TEdit(F.get());
    Marked->SetParent(F.get());
    SetHotKeysActive(Marked, true);
    F->SetVisible(true);
    std::vector<uint16_t> Seen;
    // Returning true keeps the key from the control. Only K is taken, so A is recorded here and
    // still typed into the edit.
    SetControlKeyHandler([&](TWinControl*, TControlKeyKind Kind, uint16_t Key, TShiftState) {
        // Key releases and characters are offered too; they are passed on unrecorded, leaving one
        // entry for each key-down.
        if (Kind != ckKeyDown) return false;
        Seen.push_back(Key);
        return Key == 'K';
    });
    SendKey(Marked, 'K', {ssCtrl});
    SendKey(Marked, VK_RETURN);
    SendKey(Marked, VK_DELETE);
    SendKey(Marked, 'A', {}, u'a');
    // The handler refers to the local Seen, so it has to be removed before the test returns.
    SetControlKeyHandler({});
    EXPECT_EQ(Seen, (std::vector<uint16_t>{'K', 'A'}));
    // A key the handler did not take reaches the control.
    EXPECT_EQ(Marked->Text(), "a");
}

TEST(KeyRouting, AltCharactersOfMarkedControlsReachTheHandlerButTheSpaceBar) {
    std::unique_ptr<TForm> F(TForm::Create<TForm>(nullptr));
    auto* Marked = new TEdit(F.get());
    Marked->SetParent(F.get());
    auto* Plain = new TEdit(F.get());
    Plain->SetParent(F.get());
    // Only this edit is marked, so the same key sent to Plain below must add nothing to Seen.
    SetHotKeysActive(Marked, true);
    F->SetVisible(true);
    std::vector<std::pair<TControlKeyKind, uint16_t>> Seen;
    SetControlKeyHandler([&](TWinControl*, TControlKeyKind Kind, uint16_t Key, TShiftState) {
        Seen.emplace_back(Kind, Key);
        return false;
    });
    SendKey(Marked, VK_OEM_PLUS, {ssAlt}, u'=');
    SendKey(Marked, VK_SPACE, {ssAlt}, u' ');
    SendKey(Plain, VK_OEM_PLUS, {ssAlt}, u'=');
    SetControlKeyHandler({});
    // The plus key is offered as key-down, character and key-up. The space bar was also sent with
    // a character, yet it has no ckSysChar entry, only its key-down and key-up.
    const std::vector<std::pair<TControlKeyKind, uint16_t>> Want{{ckSysKeyDown, VK_OEM_PLUS},
                                                                 {ckSysChar, u'='},
                                                                 {ckKeyUp, VK_OEM_PLUS},
                                                                 {ckSysKeyDown, VK_SPACE},
                                                                 {ckKeyUp, VK_SPACE}};
    EXPECT_EQ(Seen, Want);
    // Alt characters are never typed.
    EXPECT_EQ(Marked->Text(), "");
}

} // namespace MdiClientTest
} // namespace mv::platform
