// The "Sounds" dialog over a sound manager with a recording output: the scheme chosen and
// removed, a custom sound, switching events off and on, Play, and Cancel putting the opening
// settings back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "foundation/Hooks.h"
#include "panels/SoundSettingsForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "shell/DataPlugin.h"
#include "shell/SoundEvents.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using TBytes = std::vector<uint8_t>;

// Appends the low Bytes bytes of V, lowest first: 0x1234 written in 2 bytes gives 34 12.
void Put(TBytes& B, uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}
// Builds a four-byte length, a zero byte, the length of the name in one byte, the name and the
// data. The length counts what follows it: "EVENT" holding "START" gives 2 + 5 + 5 = 12. A name
// has to fit in 255 bytes.
TBytes Record(const std::string& Name, const TBytes& Data) {
    TBytes B;
    Put(B, uint32_t(2 + Name.size() + Data.size()), 4);
    B.push_back(0);
    B.push_back(uint8_t(Name.size()));
    B.insert(B.end(), Name.begin(), Name.end());
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
}
// A scheme with one plain wave for each tag.
TBytes Scheme(const std::vector<std::string>& Tags) {
    TBytes W = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E', 'f',
                'm',  't',  ' ', 16,  0,    0,    0, 1, 0,   1,   0,   0,   0,
                0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2,   0,   16,  0,   'd',
                'a',  't',  'a', 4,   0,    0,    0, 1, 2,   3,   4};
    // compressBound gives the largest size the result can have. compress2 then sets Size to the
    // bytes really written, and the buffer is cut down to that.
    uLongf Size = compressBound(uLong(W.size()));
    TBytes Z(Size);
    compress2(Z.data(), &Size, W.data(), uLong(W.size()), 9);
    Z.resize(Size);
    TBytes B;
    // The kind number opens the file, followed by a SOUND record for each tag, whose data is an
    // EVENT record with the tag and a WAVE record with the compressed sound. Without tags just
    // these four bytes remain.
    Put(B, SoundSchemeKind, 4);
    for (const std::string& T : Tags) {
        TBytes Inner = Record("EVENT", TBytes(T.begin(), T.end()));
        const TBytes Wv = Record("WAVE", Z);
        Inner.insert(Inner.end(), Wv.begin(), Wv.end());
        const TBytes S = Record("SOUND", Inner);
        B.insert(B.end(), S.begin(), S.end());
    }
    return B;
}

// Plays nothing and counts the starts. The running count doubles as the number of the started
// sound, so it is above zero, while 0 reports a refusal.
class TRecordingOutput : public TSoundOutput {
public:
    int Started = 0;
    bool Refuse = false;
    int32_t Start(std::span<const uint8_t>) override { return Refuse ? 0 : ++Started; }
    bool Playing(int32_t) override { return false; }
    void Stop(int32_t) override {}
};

class SoundSettingsFormTest : public ::testing::Test {
protected:
    test::TempDir Dir;
    test::TMessageRecorder Boxes;
    TMsgDlgPresenter* OldPresenter = nullptr;
    // Declared before the manager, which holds its address, so that the manager is destroyed
    // first.
    TRecordingOutput Out;
    TSoundManager M;
    std::string SchemeA, SchemeB, KeyWav;

    void SetUp() override {
        OldPresenter = FoundationHooks().MsgDlgPresenter;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
        M.SetOutput(&Out);
        SchemeA = Write("a.wzb", Scheme({"START", "EXIT"}));
        SchemeB = Write("b.wzb", Scheme({"NEWDOC"}));
        const TBytes W = Scheme({}); // any bytes: the output records, the file only must exist
        KeyWav = Write("key.wav", W);
        M.Settings.SchemeFile = SchemeA;
    }
    void TearDown() override {
        // ChooseFile leaves its callback installed after the file dialog has closed, so it is
        // removed here.
        platform::Application->OnModalBegin = nullptr;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }
    std::string Write(const std::string& Name, const TBytes& Bytes) {
        const std::string Path = (Dir / Name).string();
        test::WriteFileBytes(Path, std::string(Bytes.begin(), Bytes.end()));
        return Path;
    }
    // The next file dialog chooses File.
    void ChooseFile(const std::string& File) {
        // File is captured by value because the callback runs after ChooseFile has returned.
        // Components other than a file dialog pass through untouched.
        platform::Application->OnModalBegin = [File](platform::TComponent* C) {
            if (auto* D = dynamic_cast<platform::TOpenDialog*>(C)) D->CloseDialog(true, File);
        };
    }
    static void Select(TSoundSettingsForm& F, int32_t Event) {
        // Each row carries its event number in the object slot, cast to a pointer. The click
        // handler is then called by hand so that the buttons and the custom sound box follow the
        // new row.
        for (int I = 0; I < F.EventLstBx->Count(); ++I)
            if (reinterpret_cast<intptr_t>(F.EventLstBx->Items().Objects(I)) == Event)
                F.EventLstBx->SetItemIndex(I);
        F.EventLstBxClick();
    }
};

TEST_F(SoundSettingsFormTest, OpensOnTheSchemeAndListsTheNamedEvents) {
    TSoundSettingsForm F(nullptr, M);
    EXPECT_EQ(F.Caption(), "Sounds");
    EXPECT_EQ(F.EventLstBx->Count(), 69);
    EXPECT_EQ(F.EventLstBx->Items().Strings(0), "Program start");
    EXPECT_EQ(F.SelectedEvent(), 200);
    EXPECT_EQ(platform::WideToUtf8(F.SchemeEdt->TextW()), "a.wzb");
    EXPECT_TRUE(F.RmvBtn->Enabled());
    EXPECT_TRUE(F.PlayBtn->Enabled());
    EXPECT_TRUE(F.EnableChkBx->Checked());
    EXPECT_FALSE(F.CustSndClearBtn->Enabled());
    // The icon combines the source of the sound with the event's state. Enabled events give -1
    // without a sound, 1 for one from the scheme and 3 for a custom one; disabled events give 0, 2
    // and 4 in the same order.
    EXPECT_EQ(F.StateIcon(200), 1);
    EXPECT_EQ(F.StateIcon(2000), -1);
}

TEST_F(SoundSettingsFormTest, CustomKeystrokeSoundDisableAllAndPlay) {
    TSoundSettingsForm F(nullptr, M);
    Select(F, 12000);
    EXPECT_FALSE(F.PlayBtn->Enabled());
    ChooseFile(KeyWav);
    F.CustSndBrowseBtnClick();
    EXPECT_EQ(M.Settings.CustomSound(12000), KeyWav);
    EXPECT_EQ(platform::WideToUtf8(F.CustSndEdt->TextW()), KeyWav);
    EXPECT_TRUE(F.CustSndClearBtn->Enabled());
    EXPECT_TRUE(F.PlayBtn->Enabled());
    EXPECT_EQ(F.StateIcon(12000), 3); // that line only
    EXPECT_EQ(F.StateIcon(13000), -1);
    // Disable All, and Play still plays the selected event.
    F.EnableControlClick(F.DisableAllBtn);
    EXPECT_EQ(M.Settings.DisabledEvents.size(), 69u);
    EXPECT_FALSE(F.EnableChkBx->Checked());
    EXPECT_EQ(F.StateIcon(12000), 4);
    EXPECT_EQ(F.StateIcon(200), 2);
    EXPECT_EQ(F.StateIcon(2000), 0);
    F.PlayBtnClick();
    EXPECT_EQ(Out.Started, 1);
    // The check box switches the selected event back on; Enable All the rest.
    F.EnableChkBx->SetChecked(true);
    EXPECT_FALSE(M.Settings.IsDisabled(12000));
    F.EnableControlClick(F.EnableAllBtn);
    EXPECT_TRUE(M.Settings.DisabledEvents.empty());
    F.CustSndClearBtnClick();
    EXPECT_TRUE(M.Settings.CustomSound(12000).empty());
    // The scheme has no sound for this event, so clearing the custom one leaves it with none.
    EXPECT_EQ(F.StateIcon(12000), -1);
    // A sound the output cannot start says so.
    Select(F, 200);
    // Start now returns 0, which the dialog has to report in a message box.
    Out.Refuse = true;
    F.PlayBtnClick();
    ASSERT_EQ(Boxes.Questions.size(), 1u);
    EXPECT_EQ(Boxes.Questions[0], "Unable to play sound");
}

TEST_F(SoundSettingsFormTest, RemoveShowsNoneAndCancelBringsTheSchemeBack) {
    TSoundSettingsForm F(nullptr, M);
    F.RmvBtnClick();
    EXPECT_EQ(platform::WideToUtf8(F.SchemeEdt->TextW()), "(None)");
    EXPECT_FALSE(F.RmvBtn->Enabled());
    EXPECT_EQ(F.StateIcon(200), -1);
    EXPECT_FALSE(F.PlayBtn->Enabled());
    ChooseFile(SchemeB);
    F.BrowseBtnClick();
    EXPECT_EQ(M.Settings.SchemeFile, SchemeB);
    EXPECT_EQ(platform::WideToUtf8(F.SchemeEdt->TextW()), "b.wzb");
    EXPECT_TRUE(M.HasSchemeSound(2000));
    // The form is not shown modally here, so its closing step is called directly. Choices reach
    // the manager at once, which is why Cancel has to restore the scheme's name and also load its
    // sounds again: event 200 comes back and event 2000, known just to the second scheme, goes.
    F.Closed(platform::mrCancel);
    EXPECT_EQ(M.Settings.SchemeFile, SchemeA);
    EXPECT_TRUE(M.HasSchemeSound(200));
    EXPECT_FALSE(M.HasSchemeSound(2000));
}

} // namespace
} // namespace mv
