// Journeys with the "Sounds" dialog: the program's own scheme chosen through the dialog's file
// dialog, a sound played (heard by a recording output in place of the sound server), OK, and
// the setting holds when the dialog opens again; a second visit cancelled changes nothing.
#include <string>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/SoundSettingsForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "shell/SoundManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"

namespace mv::journey {
namespace {

// Hears the sounds the program starts.
class TRecordingOutput : public TSoundOutput {
public:
    int Started = 0;
    int32_t Start(std::span<const uint8_t> Wave) override {
        if (Wave.size() < 12) return 0;
        return ++Started;
    }
    bool Playing(int32_t) override { return false; }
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

} // namespace
} // namespace mv::journey
