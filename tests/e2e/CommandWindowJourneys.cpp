// Every dialog command of the fields, tools, options, templates, favourites, address-book and
// envelope windows runs in the assembled program: in a document read from a file each is
// enabled (through the command manager, and on its menu item) and opens its window from its
// menu, which is then cancelled.
#include <filesystem>
#include <string>

#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

class CommandWindows : public TJourney {
protected:
    std::string KeptFavorites = Options.Internal.FavFolder;
    std::string KeptBooks = Options.Internal.Envelopes.AddrBookFldr;
    void TearDown() override {
        Options.Internal.FavFolder = KeptFavorites;
        Options.Internal.Envelopes.AddrBookFldr = KeptBooks;
        TJourney::TearDown();
    }
};

TEST_F(CommandWindows, EachOpensItsWindowFromTheMenu) {
    // A favourites folder with a subfolder, so that Add to Favorites asks where.
    const std::filesystem::path Fav = PathOf("Favorites");
    std::filesystem::create_directories(Fav / "Work");
    Options.Internal.FavFolder = Fav.string();
    const std::filesystem::path Books = PathOf("Address Books");
    std::filesystem::create_directories(Books);
    Options.Internal.Envelopes.AddrBookFldr = Books.string();
    test::WriteFileBytes((Books / "Friends.txt").string(), "Ann\r\nAnn Smith\r\n");
    const std::string File = WriteRtf(
        "letter.rtf", "Dear Ann,|Kind regards|Date {\\field{\\*\\fldinst DATE}{\\fldrslt today}}");
    Step("open a letter with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("copy a word with Ctrl+Shift+Right, Ctrl+C", [&] {
        Key(platform::VK_RIGHT, CtrlShift);
        Key('C', Ctrl);
        HoldsClipboard(true);
    });
    // Commands without an item of their own in the main menu: 831 lives in the spelling
    // menu of a misspelt word and 90100 in the window list once more than nine documents are
    // open; they run through the command manager as those menus run them.
    enum TWay { Main, Manager };
    const struct {
        int32_t Command;
        TWay Way;
        const char* Title;
    } Cases[] = {
        {cmDocumentProperties, Main, "Document Properties"},
        {cmOptions, Main, "Options"},
        {cmDocumentFormatsAndTemplates, Main, "Document Formats & Templates"},
        {cmFileAssociations, Main, "File Associations"},
        {cmCreatePersonalSettings, Main, "Create Your Own Personal Settings"},
        {cmSpellMoreOptions, Manager, "Options"},
        {cmEnvelopes, Main, "Envelopes"},
        {cmAddToFavorites, Main, "Add to Favorites"},
        {cmOrganizeFavorites, Main, "Organize Favorites"},
        {cmPasteSpecial, Main, "Paste Special"},
        {cmDateAndTime, Main, "Date & Time"},
        {cmInsertField, Main, "Field"},
        {cmTableOfContents, Main, "Table Of Contents"},
        {cmInsertAddresses, Main, "Choose Addresses"},
        {cmAddressBooks, Main, "Address Books"},
        {cmApplyDocumentTemplate, Main, "Apply Document Template"},
        {cmPageNumberingFormat, Main, "Page Numbering Format"},
        {cmActivateDocument, Manager, "Activate Window"},
    };
    for (const auto& C : Cases) {
        EXPECT_TRUE(GetCommandManager().IsCommandEnabled(C.Command)) << C.Command;
        std::string Shown;
        Step("command " + std::to_string(C.Command) + ", then cancelled", [&] {
            AnswerDialogs({[&](platform::TComponent* D) {
                auto* W = dynamic_cast<platform::TWinControl*>(D);
                Shown = W ? test::WindowTitle(W) : "file dialog";
                CancelDialog()(D);
            }});
            if (C.Way == Main)
                Menu(C.Command);
            else
                GetCommandManager().Execute(C.Command);
        });
        EXPECT_EQ(Shown, C.Title) << C.Command;
    }
    // 4930 from the context menu of a field: its properties in the field dialog.
    std::string Shown;
    Step("right-click the date, Modify Properties, then cancelled", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* Popup = dynamic_cast<platform::TPopupMenu*>(D);
                           ASSERT_NE(Popup, nullptr) << "the context menu was expected";
                           Popup->CloseMenu();
                           platform::TMenuItem* Item =
                               Popup->FindItemByTag(cmFieldModifyProperties);
                           ASSERT_NE(Item, nullptr) << "no Modify Properties item";
                           EXPECT_TRUE(Item->Visible() && Item->Enabled());
                           Item->Click();
                       },
                       [&](platform::TComponent* D) {
                           auto* W = dynamic_cast<platform::TWinControl*>(D);
                           Shown = W ? test::WindowTitle(W) : "";
                           CancelDialog()(D);
                       }});
        const TPoint At = PointAt(2, 7);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Shown, "Field");
}

} // namespace
} // namespace mv::journey
