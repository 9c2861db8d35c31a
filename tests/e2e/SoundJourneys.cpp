// Journeys with the "Sounds" dialog: the program's own scheme chosen through the dialog's file
// dialog, a sound played (heard by a recording output in place of the sound server), OK, and
// the setting holds when the dialog opens again; a second visit cancelled changes nothing.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CommandIds.h"
#include "docwindow/DocForm.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MessageDlgForm.h"
#include "panels/SoundSettingsForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "shell/SoundManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Hears the sounds the program starts.
class TRecordingOutput : public TSoundOutput {
public:
    int Started = 0;
    // Every sound started goes on playing (a long sound).
    bool StillPlaying = false;
    int32_t Start(std::span<const uint8_t> Wave) override {
        if (Wave.size() < 12) return 0;
        return ++Started;
    }
    bool Playing(int32_t) override { return StillPlaying; }
    void Stop(int32_t) override {}
};

class Sounds : public TJourney {
protected:
    void SetUp() override {
        TJourney::SetUp();
        ASSERT_NE(GetSoundManager(), nullptr);
        OldOutput = GetSoundManager()->Output();
        OldSettings = GetSoundManager()->Settings;
        GetSoundManager()->SetOutput(&Heard);
    }
    void TearDown() override {
        if (TSoundManager* M = GetSoundManager()) {
            M->SetOutput(OldOutput);
            M->Settings = OldSettings;
            M->UnloadScheme();
        }
        TJourney::TearDown();
    }
    TRecordingOutput Heard;
    TSoundOutput* OldOutput = nullptr;
    TSoundSettings OldSettings;
};

// A RIFF WAVE of 100 silent 8-bit mono samples at 8000 per second.
void WriteSilentWave(const std::string& Wave) {
    std::string Data = "RIFF";
    auto Put32 = [&](uint32_t V) {
        for (int I = 0; I < 4; ++I)
            Data += char((V >> (8 * I)) & 0xFF);
    };
    auto Put16 = [&](uint16_t V) {
        Data += char(V & 0xFF);
        Data += char(V >> 8);
    };
    Put32(36 + 100);
    Data += "WAVEfmt ";
    Put32(16);
    Put16(1);
    Put16(1);
    Put32(8000);
    Put32(8000);
    Put16(1);
    Put16(8);
    Data += "data";
    Put32(100);
    Data += std::string(100, char(0x80));
    std::ofstream(Wave, std::ios::binary) << Data;
}

// A sound device that keeps the caller waiting for every sound it plays.
class TStallingSystemOutput : public TSystemSoundOutput {
public:
    bool PlaySound(const std::string& FileName, std::span<const uint8_t> Data, uint32_t) override {
        if (!FileName.empty() || !Data.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        return true;
    }
};

std::string TextOf(platform::TWinControl* C) {
    return platform::WideToUtf8(C->TextW());
}

TEST_F(Sounds, ChooseTheSchemePlayASoundAndKeepIt) {
    const std::string Scheme = MV_SOUND_SCHEME_FILE;
    GetSoundManager()->Settings.SchemeFile.clear();
    Step("Sounds from the Tools menu: Browse the program's scheme, Play, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* F = dynamic_cast<TSoundSettingsForm*>(D);
                           ASSERT_NE(F, nullptr);
                           EXPECT_EQ(TextOf(F->SchemeEdt), "(None)");
                           EXPECT_FALSE(F->PlayBtn->Enabled());
                           // The buttons are pressed once the dialog runs, so that the
                           // scheme's file dialog opens over it as the user sees it.
                           F->PostCall([&, F] {
                               PressControl(F->BrowseBtn); // the file dialog's answer below
                               EXPECT_EQ(TextOf(F->SchemeEdt), "Default.wzb");
                               EXPECT_EQ(F->SelectedEvent(), 200);
                               EXPECT_TRUE(F->PlayBtn->Enabled());
                               PressControl(F->PlayBtn);
                               EXPECT_EQ(Heard.Started, 1) << "Play starts the start sound";
                               PressDialogButton(F, dbkOK);
                           });
                       },
                       [&](platform::TComponent* D) {
                           // The scheme's file dialog takes the program's scheme.
                           auto* Open = dynamic_cast<platform::TOpenDialog*>(D);
                           ASSERT_NE(Open, nullptr);
                           EXPECT_EQ(Open->Title, "Choose Sound Scheme");
                           Open->CloseDialog(true, Scheme);
                       }});
        Menu(cmSoundSettings);
    });
    EXPECT_EQ(GetSoundManager()->Settings.SchemeFile, Scheme);
    Step("Sounds again: the scheme holds; Remove, then Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TSoundSettingsForm*>(D);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(TextOf(F->SchemeEdt), "Default.wzb");
            PressControl(F->RmvBtn);
            EXPECT_EQ(TextOf(F->SchemeEdt), "(None)");
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmSoundSettings);
    });
    EXPECT_EQ(GetSoundManager()->Settings.SchemeFile, Scheme);
    EXPECT_TRUE(GetSoundManager()->HasSchemeSound(200));
}

// A key held down types on while its keystroke sound still plays: the repeats do not start
// the sound again and again.
TEST_F(Sounds, AHeldKeyDoesNotRestartItsSound) {
    const std::string Wave = PathOf("key.wav");
    WriteSilentWave(Wave);
    TSoundManager& M = *GetSoundManager();
    M.Settings.SetDisabled(12000, false);
    M.Settings.SetCustomSound(12000, Wave);
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Heard.StillPlaying = true;
    const int Before = Heard.Started;
    Step("hold the X key while it repeats three times", [&] {
        platform::TWinControl* To = test::FocusedControl();
        test::SendHeldKey(To ? To : Form().View(), 'X', 3);
    });
    EXPECT_EQ(Text(Doc()), "xxxx");
    EXPECT_EQ(Heard.Started - Before, 1) << "every repeat started the keystroke sound again";
    Heard.StillPlaying = false;
}

// A device that cannot play keystroke sounds without holding up typing: the fifth slow
// keystroke asks whether to switch sounds off, with "No" (keep every sound) right-most.
TEST_F(Sounds, SlowKeystrokeSoundsAskWithNoRightMost) {
    const std::string Wave = PathOf("key.wav");
    WriteSilentWave(Wave);
    TSoundManager& M = *GetSoundManager();
    TStallingSystemOutput Stalling;
    TSystemSoundOutput* OldSystem = M.SystemOutput();
    M.SetOutput(nullptr);
    M.SetSystemOutput(&Stalling);
    M.Settings.SetDisabled(12000, false);
    M.Settings.SetCustomSound(12000, Wave);
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type five letters on the slow device; the question's No stands right-most", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Box = dynamic_cast<TMessageDlgWindow*>(D);
            ASSERT_NE(Box, nullptr) << "the slow-sound question was expected";
            ASSERT_EQ(Box->Buttons().size(), 3u);
            EXPECT_EQ(Box->Buttons()[0], Box->ButtonOf(mbYes));
            EXPECT_EQ(Box->Buttons()[1], Box->ButtonOf(mbYesToAll));
            EXPECT_EQ(Box->Buttons()[2], Box->ButtonOf(mbNo));
            EXPECT_GT(Box->ButtonOf(mbNo)->Left(), Box->ButtonOf(mbYesToAll)->Left());
            PressControl(Box->ButtonOf(mbNo));
        }});
        Type("abcde");
    });
    EXPECT_EQ(Text(Doc()), "abcde");
    EXPECT_FALSE(M.Settings.IsDisabled(12000)) << "No keeps the keystroke sound";
    M.SetSystemOutput(OldSystem);
}

} // namespace
} // namespace mv::journey
