// The personal settings dialog: refused names (each refused character told in turn, the
// dialog kept open, nothing written); a good name writes the settings file in the program's
// folder and a desktop launcher whose Exec line gives back the exact arguments, however the
// name is spelt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "panels/PersonalSettings.h"
#include "platform/system/Shell.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Checks which shortcut names are refused, first through the plain function and then through the
// dialog with real files. The fixture sends the desktop and the program folder into a temporary
// directory before the command runs, so the files the dialog writes can be looked for there. The
// launcher is read back and its Exec line split, which tests quoting by its result and not by its
// spelling.
TEST(PersonalSettingsNames, Refusals) {
    struct TCase {
        std::string Name;
        std::vector<std::string> Refusals;
    };
    // Refusals come in the order the characters stand in the name. Quotes, dollar signs, backticks
    // and percent signs are allowed, so the launcher has to quote them.
    const TCase Cases[] = {
        {"", {"Please specify shortcut name"}},
        {"Anna", {}},
        {"Anna's $HOME `work` 100%", {}},
        {"a:b", {"The shortcut name contains invalid character: \":\""}},
        {"x<y|z",
         {"The shortcut name contains invalid character: \"<\"",
          "The shortcut name contains invalid character: \"|\""}},
        {"\xABquoted\xBB",
         {"The shortcut name contains invalid character: \"\xAB\"",
          "The shortcut name contains invalid character: \"\xBB\""}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(PersonalSettingsNameRefusals(C.Name), C.Refusals) << C.Name;
}

class PersonalSettingsTest : public test::TDialogTest {
protected:
    // Initialised when the fixture is built, before SetUp overwrites the global folder.
    std::string KeptFolder = ProgramFolder;
    fs::path Desktop;
    void SetUp() override {
        TDialogTest::SetUp();
        Desktop = Env.Dir / "Desktop";
        setenv("XDG_DESKTOP_DIR", Desktop.c_str(), 1);
        fs::create_directories(Env.Dir / "program");
        ProgramFolder = (Env.Dir / "program").string() + "/";
        // A holder is made only if there is none, and OwnHolder makes TearDown release only that
        // one.
        if (!OptionsHolder) {
            InitOptionsHolder();
            OwnHolder = true;
        }
    }
    bool OwnHolder = false;
    void TearDown() override {
        if (OwnHolder) DoneOptionsHolder();
        ProgramFolder = KeptFolder;
        unsetenv("XDG_DESKTOP_DIR");
        TDialogTest::TearDown();
    }
};

TEST_F(PersonalSettingsTest, RefusedNameThenGoodOne) {
    EXPECT_TRUE(Run(cmCreatePersonalSettings, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TPersonalSettingsForm&>(F);
        D.NameEdt->SetText("a:b<c");
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "the dialog stays open";
        EXPECT_EQ(Env.Messages.Infos.size(), 2u);
        // SetUp does not create the desktop folder, so its absence shows that the refused name
        // wrote nothing there.
        EXPECT_FALSE(fs::exists(Desktop));
        D.NameEdt->SetText("Anna's $HOME work 100%");
        test::PressOk(F);
    }));
    const std::string Run = "Mervolin (Anna's $HOME work 100%)";
    EXPECT_TRUE(fs::exists(ProgramFolder + Run + ".ini"));
    const fs::path Launcher = Desktop / (Run + ".desktop");
    platform::TDesktopEntry Entry;
    ASSERT_TRUE(platform::ReadDesktopEntry(Launcher.string(), Entry));
    EXPECT_EQ(Entry["Name"], Run);
    // The name must come back as one argument, with its spaces, apostrophe, dollar and percent
    // signs unchanged.
    EXPECT_EQ(platform::SplitExecLine(Entry["Exec"]),
              (std::vector<std::string>{ProgramFileName, "-lsi", "-ssi", "-sfn", Run + ".ini",
                                        "-sn", "Anna's $HOME work 100%"}));
}

} // namespace
} // namespace mv
