// Journeys with the template and personal-settings dialogs: Apply Document Template from the
// menu over another open document, previewed then cancelled (the document unchanged), then
// applied with OK (its styles and page size taken); Create Personal Settings cancelled, then
// confirmed with a name (the settings file and the desktop launcher written); Organize
// Favorites removing a link to a document that is gone, then closed; Add to Favorites putting
// a link to the open document into the folder chosen.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Styles.h"
#include "panels/ApplyDocTemplateFrm.h"
#include "panels/FavoritesForms.h"
#include "panels/PersonalSettings.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainServices.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

// Runs the template, personal-settings and favourites dialogs against files and folders made for
// each test. The tests queue the dialog answers, send the menu command, then judge the result from
// the document, the options or the disk. What exists just while a dialog is open, such as a
// preview or a button's state, is copied into a local variable by the answer and checked
// afterwards. Program-wide options and folders are pointed at test paths and put back at the end,
// so later tests start from the former values.
class Templates : public TJourney {
protected:
    // Read when the fixture is constructed, before the test body can change the option.
    bool KeptPreview = Options.Internal.ApplyTemplatePreview;
    // Restores the option here and not in the test body, so it also happens when an ASSERT ends
    // the test early.
    void TearDown() override {
        Options.Internal.ApplyTemplatePreview = KeptPreview;
        TJourney::TearDown();
    }
    // A document without a style sheet counts as not having the style.
    bool HasStyle(const std::string& Name) {
        return Doc().Styles && Doc().Styles->IndexOfName(Name) >= 0;
    }
    // Highlights the row of the open document Name as a click does.
    static void ChooseSource(TApplyTemplateForm& F, const std::string& Name) {
        for (int i = 0; i < F.DocLstBx->Count(); ++i)
            if (F.DocLstBx->Items().Strings(i) == "Document \"" + Name + "\"") {
                // Clicks 5 pixels right and 3 down from the row's corner, inside the row. Real
                // mouse messages are sent so that the list reacts as it does to a user.
                const TRect R = F.DocLstBx->ItemRect(i);
                test::SendMouse(F.DocLstBx, platform::mbLeft, R.Left + 5, R.Top + 3, {},
                                test::TMouseKind::Down);
                test::SendMouse(F.DocLstBx, platform::mbLeft, R.Left + 5, R.Top + 3, {},
                                test::TMouseKind::Up);
                return;
            }
        // Records the failure without throwing, so the calling answer still goes on to press its
        // button and the dialog is not left open.
        ADD_FAILURE() << "no row for " << Name;
    }
};

TEST_F(Templates, ApplyCancelledThenApplied) {
    const std::string Source = PathOf("letterhead.rtf");
    // The page size is in twips, 1440 to the inch. Both it and the extra style differ from a new
    // document, which lets the test see whether the template was taken.
    std::ofstream(Source, std::ios::binary)
        << "{\\rtf1\\ansi\\paperw8000\\paperh9000{\\fonttbl{\\f0 Arial;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs40 Letterhead Title;}}"
           "\\pard\\s1 Letterhead\\par}";
    Step("open the letterhead with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(Source)});
        Key('O', Ctrl);
    });
    // The letterhead stays open behind the new document; the dialog offers it as a source because
    // it is an open document.
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Dear customer"); });
    const std::vector<std::string> Before = Describe(Doc());
    const int32_t Width = Doc().Sections.front()->PageSetup.PageWidth;
    // Without this the later checks for the style would prove nothing.
    ASSERT_FALSE(HasStyle("Letterhead Title"));

    // Makes a click on a source show its effect in the document at once; TearDown puts the option
    // back.
    Options.Internal.ApplyTemplatePreview = true;
    bool Previewed = false;
    Step("Apply Document Template: preview the letterhead, then Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TApplyTemplateForm*>(D);
            ASSERT_NE(F, nullptr);
            ChooseSource(*F, "letterhead.rtf");
            // Read before Cancel is pressed, since the preview is gone once the dialog has closed.
            Previewed = HasStyle("Letterhead Title");
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmApplyDocumentTemplate);
    });
    EXPECT_TRUE(Previewed) << "the preview shows in the document";
    EXPECT_EQ(Describe(Doc()), Before);
    EXPECT_FALSE(HasStyle("Letterhead Title"));
    EXPECT_EQ(Doc().Sections.front()->PageSetup.PageWidth, Width);
    // The preview must leave no trace in the history either: if Cancel were an ordinary undo,
    // there would be a step to redo.
    EXPECT_FALSE(Doc().CanRedo());

    Step("Apply Document Template: the letterhead, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TApplyTemplateForm*>(D);
            ASSERT_NE(F, nullptr);
            ChooseSource(*F, "letterhead.rtf");
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmApplyDocumentTemplate);
    });
    EXPECT_TRUE(HasStyle("Letterhead Title"));
    // The value of \paperw8000 in the letterhead, now in the target document, whose own text stays
    // as typed.
    EXPECT_EQ(Doc().Sections.front()->PageSetup.PageWidth, 8000);
    EXPECT_EQ(Text(Doc()), "Dear customer");
    // The styles and the page size were taken in one step, so one undo gives both back.
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_FALSE(HasStyle("Letterhead Title"));
    EXPECT_EQ(Doc().Sections.front()->PageSetup.PageWidth, Width);
}

TEST_F(Templates, PersonalSettingsCancelledThenCreated) {
    const std::string KeptFolder = ProgramFolder;
    const std::filesystem::path Desktop = PathOf("Desktop"), Program = PathOf("program");
    // Just the program folder is made beforehand; the desktop folder is left for the command to
    // deal with.
    std::filesystem::create_directories(Program);
    // The desktop folder is looked up through this variable, so the launcher lands among the
    // test's files. The final 1 replaces a value already set.
    setenv("XDG_DESKTOP_DIR", Desktop.c_str(), 1);
    // The slash at the end lets a file name be appended directly to the folder.
    ProgramFolder = Program.string() + "/";
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Create Personal Settings, then Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TPersonalSettingsForm*>(D);
            ASSERT_NE(F, nullptr);
            // A valid name is typed even though Cancel follows, so missing files are due to Cancel
            // and not to an empty name.
            RetypeEdit(F->NameEdt, "Travel");
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmCreatePersonalSettings);
    });
    EXPECT_FALSE(std::filesystem::exists(Program / "Mervolin (Travel).ini"));
    EXPECT_FALSE(std::filesystem::exists(Desktop / "Mervolin (Travel).desktop"));
    Step("Create Personal Settings named Travel, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TPersonalSettingsForm*>(D);
            ASSERT_NE(F, nullptr);
            RetypeEdit(F->NameEdt, "Travel");
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmCreatePersonalSettings);
        // The desktop showed; the journey goes on in the window.
        MainServices().Modes->SetMainWindowState(MainWindowNormal);
    });
    EXPECT_TRUE(std::filesystem::exists(Program / "Mervolin (Travel).ini"));
    EXPECT_TRUE(std::filesystem::exists(Desktop / "Mervolin (Travel).desktop"));
    ProgramFolder = KeptFolder;
    unsetenv("XDG_DESKTOP_DIR");
}

TEST_F(Templates, OrganizeFavoritesRemovesDeadLinks) {
    const std::string Kept = Options.Internal.FavFolder;
    const std::filesystem::path Fav = PathOf("Favorites");
    std::filesystem::create_directories(Fav);
    Options.Internal.FavFolder = Fav.string();
    const std::string Live = WriteRtf("live.rtf", "Live");
    CreateShortcut((Fav / "live.desktop").string(), Live, "", "");
    // The target is named but never written, which is what makes this link dead; the other link
    // points to a real file.
    CreateShortcut((Fav / "dead.desktop").string(), PathOf("dead.rtf"), "", "");
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    bool Disabled = false;
    Step("Organize Favorites: Remove Obsolete, then Close", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TOrgFavForm*>(D);
            ASSERT_NE(F, nullptr);
            PressControl(F->RmvBtn);
            // Read right after the removal, while the dialog is open: with no dead link left, the
            // button has nothing to do.
            Disabled = !F->RmvBtn->Enabled();
            // The dialog is closed by its Cancel button, yet the removal stands, as the checks on
            // the disk show.
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmOrganizeFavorites);
    });
    EXPECT_TRUE(Disabled);
    EXPECT_FALSE(std::filesystem::exists(Fav / "dead.desktop"));
    EXPECT_TRUE(std::filesystem::exists(Fav / "live.desktop"));

    // Add Documents: the document dialog under its own title; with no subfolders the link goes
    // straight into the favourites folder.
    const std::string Other = WriteRtf("other.rtf", "Other");
    std::string Title;
    Step("Organize Favorites: Add Documents, a file chosen, then Close", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* F = dynamic_cast<TOrgFavForm*>(D);
                           ASSERT_NE(F, nullptr);
                           // Opens the file dialog, which the second answer fills in; the press
                           // returns after that, and then this dialog is closed.
                           PressControl(F->AddBtn);
                           PressDialogButton(D, dbkCancel);
                       },
                       [&](platform::TComponent* D) {
                           // Typed in as a user does; the dialog behind it stays modal.
                           auto* Open = dynamic_cast<platform::TOpenDialog*>(D);
                           ASSERT_NE(Open, nullptr) << "a file dialog was expected";
                           // Copied out because the dialog may be gone by the time the title is
                           // checked.
                           Title = Open->Title;
                           EXPECT_TRUE(test::TypeIntoFileDialog(Other));
                           test::ProcessEvents();
                       }});
        Menu(cmOrganizeFavorites);
    });
    EXPECT_EQ(Title, "Add Documents To Favorites");
    size_t Links = 0;
    for (const auto& E : std::filesystem::directory_iterator(Fav)) {
        // Declared inside the loop so that a link that can't be resolved does not keep the target
        // of the one before.
        std::string Target;
        ResolveShortcut(E.path().string(), Target);
        // Adds 1 for a match and 0 otherwise. With live.desktop and one new link in the folder the
        // sum is 1; a link added twice would give 2 and fail.
        Links += Target == Other;
    }
    EXPECT_EQ(Links, 1u);
    Options.Internal.FavFolder = Kept;
}

TEST_F(Templates, AddToFavoritesIntoTheChosenFolder) {
    const std::string Kept = Options.Internal.FavFolder;
    const std::string KeptSub = Options.Internal.LastFavSubfolder;
    const std::filesystem::path Fav = PathOf("Favorites");
    std::filesystem::create_directories(Fav / "Letters");
    std::filesystem::create_directories(Fav / "Work");
    Options.Internal.FavFolder = Fav.string();
    // Sets the subfolder the dialog should propose, different from the one clicked later, so the
    // two can be told apart.
    Options.Internal.LastFavSubfolder = "Letters";
    const std::string File = WriteRtf("letter.rtf", "Dear Ann,");
    Step("open a letter with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    std::string Proposed;
    Step("Add to Favorites: the folder Work clicked, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TAddToFavFrm*>(D);
            ASSERT_NE(F, nullptr);
            // Taken before the click, which moves the selection away from the proposed row.
            Proposed = F->LstBx->Items().Strings(F->LstBx->ItemIndex());
            // The search text includes the five spaces by which the list indents subfolders; a
            // missing row gives a negative index.
            const int Row = F->LstBx->Items().IndexOf("     Work");
            ASSERT_GE(Row, 0);
            const TRect R = F->LstBx->ItemRect(Row);
            test::SendMouse(F->LstBx, platform::mbLeft, R.Left + 5, R.Top + 3, {},
                            test::TMouseKind::Down);
            test::SendMouse(F->LstBx, platform::mbLeft, R.Left + 5, R.Top + 3, {},
                            test::TMouseKind::Up);
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmAddToFavorites);
    });
    EXPECT_EQ(Proposed, "     Letters") << "the folder chosen last";
    // The option holds the plain folder name, without the indent of the row "     Work".
    EXPECT_EQ(Options.Internal.LastFavSubfolder, "Work");
    std::vector<std::string> Targets;
    for (const auto& E : std::filesystem::directory_iterator(Fav / "Work")) {
        std::string Target;
        ResolveShortcut(E.path().string(), Target);
        Targets.push_back(Target);
    }
    // Comparing the whole list demands exactly one link and the right target at once.
    EXPECT_EQ(Targets, std::vector<std::string>{File});
    // The proposed folder must stay empty, which shows that the click and not the proposal decided
    // where the link went.
    EXPECT_TRUE(std::filesystem::is_empty(Fav / "Letters"));
    Options.Internal.FavFolder = Kept;
    Options.Internal.LastFavSubfolder = KeptSub;
}

} // namespace
} // namespace mv::journey
