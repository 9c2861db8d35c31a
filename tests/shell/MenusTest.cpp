/*
 * Builds the main menu and popup menus against a real main window and checks their captions, tags,
 * visibility, check marks and the commands that clicks run. The fixture puts recording handlers
 * into the shared command manager, so a click mostly ends as an entry in a log and not as an
 * action. A typical test sets options or opens documents, builds the menu, refreshes it, finds
 * items by tag and looks at them or clicks them. Stored menus are tested as bytes that are
 * encoded, loaded, upgraded and decoded again. Options, recent documents and the command manager
 * are shared by the process, so the fixture resets what it uses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Links.h"
#include "foundation/MenuBytes.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "foundation/ui/MenuRes.h"
#include "layout/LayoutServices.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/MainMenu.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/MainFormTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace menus_test {

namespace fs = std::filesystem;
using platform::TMenuItem;

constexpr int32_t CurrentVersion = 10605002;

// Key texts of a few commands, as the hot-key manager would give them.
struct TKeysHost : TCommandHost {
    // 90105 has a key here although its caption must never show one: this lets the binding test
    // tell a key held back from a key that does not exist. The map stays open to change, and a
    // test adds 6220 to it later.
    std::map<int32_t, std::string> Keys{
        {cmCopy, "Ctrl+C"}, {cmUndo, "Ctrl+Z"}, {90105, "Ctrl+1"}, {90400, "Ctrl+F6"}};
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
    std::string FirstKeyText(int32_t Command) override {
        // A lookup with find leaves the map as it is. An empty text means the command has no key,
        // and then no tab and key are added to its caption.
        auto It = Keys.find(Command);
        return It == Keys.end() ? std::string() : It->second;
    }
};

// Runs nothing but records what it was asked to run and whether it came from a popup.
struct TRecordingHandler : TCommandHandler {
    // The three pointers lead to members of the fixture and have to be set before the handler is
    // added. The fixture's destructor removes the handlers while those members still exist.
    std::vector<int32_t>* Log = nullptr;
    std::vector<bool>* FromPopup = nullptr;
    std::set<int32_t>* Refuse = nullptr;
    // Logs the command and reports it as done. The popup flag is read here, during the run,
    // because it is down again once the click has returned. Both logs grow together, so the entry
    // at one index in each belongs to the same run unless a test clears just one of them.
    bool Execute(TCommandManager& M, int32_t Command, const void*) override {
        Log->push_back(Command);
        FromPopup->push_back(M.StateFlag(TCommandStateFlags::FromPopupMenu));
        return true;
    }
    // A refused command is off whatever the document's state. Other commands keep the base class's
    // rule, so a test still sees the ordinary effect of having a document open or not.
    bool IsEnabled(TCommandManager& M, int32_t Command) override {
        return !Refuse->count(Command) && TCommandHandler::IsEnabled(M, Command);
    }
};

class MenusTest : public ::testing::Test, protected test::TMainFormTestEnv {
protected:
    // Puts options, recent documents and command manager into a known state before the window
    // exists. An empty stored menu makes BuildMainMenu take the built-in one, and the favourites
    // folder lies in the test's own directory, so a user's real favourites cannot show up in the
    // lists.
    MenusTest() {
        Options.Internal.ShowHotKeys = true;
        Options.Internal.MainMenu.clear();
        Options.Internal.FavFolder = (Dir / "Favorites").string();
        TDocDispatcher::RecentDocs().Items.clear();
        TCommandManager& M = GetCommandManager();
        M.RemoveHandlers();
        M.SetHost(&Host);
        M.StateFlags = TCommandStateFlags::Initial;
        // Each range from 1 on gets a handler of its own, because AddHandler takes ownership of
        // the object; range 0 gets none. All handlers write to the same logs and read the same set
        // of refusals, so a test need not know which range a command belongs to.
        for (int R = 1; R < CommandRangeCount; ++R) {
            auto H = std::make_unique<TRecordingHandler>();
            H->Log = &Ran;
            H->FromPopup = &RanFromPopup;
            H->Refuse = &Refuse;
            M.AddHandler(std::move(H), {TCommandRange(R)});
        }
        // The window comes last, so that whatever it asks of the command manager while it is
        // created already meets the test's host and handlers.
        CreateMain(false);
    }
    ~MenusTest() override {
        // The main window goes first, while the command manager still has its handlers.
        DestroyDocDispatcher();
        // Events left by the closed documents run while the main window still exists. A second
        // pass after its deletion clears what that leaves behind, before the handlers go.
        platform::Application->ProcessMessages();
        DeleteMain();
        platform::Application->ProcessMessages();
        TCommandManager& M = GetCommandManager();
        M.RemoveHandlers();
        // Host is a member of this fixture, so the shared manager must let go of it before it is
        // destroyed.
        M.SetHost(nullptr);
        M.StateFlags = TCommandStateFlags::Initial;
        M.FavoriteFiles.clear();
        TDocDispatcher::RecentDocs().Items.clear();
    }

    // Writes a small RTF file of that name and opens it. New documents go to the end of the
    // dispatcher's list, so back() is this one and Docs[0], Docs[1] and so on follow the order of
    // opening.
    TDoc& Open(const std::string& Name) {
        EXPECT_TRUE(GetDocDispatcher().OpenFile(WriteRtf(Name)));
        return *GetDocDispatcher().Docs.back();
    }
    platform::TMainMenu* Menu() { return GetMainMenu(); }
    // Searches the current menu at each call, submenus included. After a reload the tests look
    // items up again this way and do not keep a pointer from before.
    TMenuItem* Find(int32_t Tag) { return FindMenuItemByTag(Menu(), Tag); }
    // The top-level item whose caption is Caption.
    TMenuItem* TopLevel(const std::string& Caption) {
        // Captions are compared as stored, with the ampersand of the access key: "&View" is found,
        // "View" is not.
        TMenuItem* Root = Menu()->Items();
        for (int i = 0; i < Root->Count(); ++i)
            if (Root->Items(i)->Caption() == Caption) return Root->Items(i);
        return nullptr;
    }
    // The submenu holding the item of Tag.
    TMenuItem* ParentOf(int32_t Tag) {
        TMenuItem* Item = Find(Tag);
        return Item ? Item->Parent() : nullptr;
    }
    // The captions of the visible items of a submenu (separators as "-").
    static std::vector<std::string> Shown(TMenuItem* Parent) {
        // Hidden items are left out, so the markers of the generated lists do not count. Positions
        // in this result can therefore differ from positions in the submenu itself.
        std::vector<std::string> Out;
        for (int i = 0; i < Parent->Count(); ++i)
            if (Parent->Items(i)->Visible()) Out.push_back(Parent->Items(i)->Caption());
        return Out;
    }
    void Refresh() {
        // The interface refresh at idle time, as the idle pass runs it.
        Main->Idle().UpdateUI();
    }

    TKeysHost Host;
    std::vector<int32_t> Ran;
    std::vector<bool> RanFromPopup;
    std::set<int32_t> Refuse;
};

// ---- The built-in main menu ------------------------------------------------------------------

TEST_F(MenusTest, TheBuiltInMainMenuHoldsEveryMenuWithKnownCommands) {
    // The fixture cleared the stored menu, so this is the built-in one.
    BuildMainMenu(*Main, CurrentVersion);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Main->Menu(), Menu());
    std::vector<std::string> Top;
    for (int i = 0; i < Menu()->Items()->Count(); ++i)
        Top.push_back(Menu()->Items()->Items(i)->Caption());
    EXPECT_EQ(Top, (std::vector<std::string>{"&File", "&Edit", "&View", "&Insert", "F&ormat",
                                             "&Tools", "&Window", "&Help"}));

    // Every tag is a command, a context-menu tag, a list marker or a submenu header; every
    // command item has a caption.
    const std::set<int32_t> Known(std::begin(AllCommandIds), std::end(AllCommandIds));
    std::function<void(TMenuItem*)> Check = [&](TMenuItem* Parent) {
        for (int i = 0; i < Parent->Count(); ++i) {
            TMenuItem* Item = Parent->Items(i);
            const int32_t Tag = int32_t(Item->Tag());
            // The tags let through here are the ones that need not be commands. The markers 1250,
            // 1300 and 90300 also stand in this menu and are not let through, so they have to be
            // listed in AllCommandIds.
            if (Tag != 0 && Tag != 1251 && Tag != 1301 && Tag != 90301 &&
                !(Tag >= cmCtxFirst && Tag <= cmCtxLast)) {
                EXPECT_TRUE(Known.count(Tag)) << Tag;
            }
            // Separators pass as well, since their caption is "-".
            EXPECT_FALSE(Item->Caption().empty()) << Tag;
            Check(Item);
        }
    };
    Check(Menu()->Items());

    // The generated lists' markers and the items the upgrade anchors to stand where the
    // menus expect them.
    EXPECT_EQ(ParentOf(1250), Find(cmFavoritesSubmenu));
    EXPECT_EQ(ParentOf(1300), ParentOf(cmViewBackups));
    EXPECT_EQ(ParentOf(90300), TopLevel("&Window"));
    // The Document Project and Toolbars items carry their built-in submenus.
    EXPECT_EQ(Find(cmDocProjectCommands)->Caption(), "Document Project");
    EXPECT_GT(Find(cmDocProjectCommands)->Count(), 0);
    EXPECT_EQ(ParentOf(6040), Find(6030));
    TMenuItem* View = TopLevel("&View");
    // The built-in menu keeps 8100 directly after 6000 and 8101 directly before 6020. The upgrade
    // of a stored menu inserts them at the same two places, so both ways lead to the same order.
    EXPECT_EQ(View->IndexOf(Find(8100)), View->IndexOf(Find(6000)) + 1);
    EXPECT_EQ(View->IndexOf(Find(8101)), View->IndexOf(Find(6020)) - 1);
}

TEST_F(MenusTest, RefreshSetsStatesAndAClickRunsTheCommand) {
    Options.View.SpecSymbols = true;
    BuildMainMenu(*Main, CurrentVersion);
    Refresh();
    // Without a document: Undo is disabled and says so, with its hot key; help stays on.
    TMenuItem* Undo = Find(cmUndo);
    // This pointer stays good through the later refreshes, which change the item's caption and
    // state in place.
    EXPECT_FALSE(Undo->Enabled());
    EXPECT_EQ(Undo->Caption(), "No operation to undo\tCtrl+Z");
    EXPECT_TRUE(Find(100000)->Enabled());
    EXPECT_FALSE(Find(cmSaveDocument)->Enabled());
    EXPECT_TRUE(Find(6000)->Checked());                    // checked by state in the main menu
    EXPECT_TRUE(Find(cmToggleInsertOverwrite)->Checked()); // typing inserts
    // The generated lists' markers are hidden.
    for (int32_t Marker : {1250, 1300, 90300})
        EXPECT_FALSE(Find(Marker)->Visible()) << Marker;

    // With a document the editing commands come on; one the handler refuses stays off.
    TDoc& Doc = Open("a.rtf");
    // The handlers hold a pointer to this set, so the change counts from the next refresh on.
    Refuse = {cmSaveDocument};
    Refresh();
    // Opening a document is not an operation, so there is still nothing to undo.
    EXPECT_EQ(Undo->Caption(), "No operation to undo\tCtrl+Z");
    // After the first operation, Undo names it.
    TMemory Typed;
    Typed.AppendByte('x');
    // The operation has to be recorded in the undo history, because that is where the Undo caption
    // gets its name from. Without this check a failed typing step would show up only as a puzzling
    // caption.
    ASSERT_TRUE(Doc.PerformOperation(opTypeFormattedText, {&Typed, uint16_t(0)}).Recorded());
    Refresh();
    // rfind with start 0 matches only at the very beginning, so this tests for a prefix and leaves
    // the name of the operation open.
    EXPECT_EQ(Undo->Caption().rfind("&Undo ", 0), 0u) << Undo->Caption();
    EXPECT_TRUE(Find(cmCopy)->Enabled());
    EXPECT_FALSE(Find(cmSaveDocument)->Enabled());
    EXPECT_EQ(Find(cmCopy)->Caption(), "&Copy\tCtrl+C");

    // A click runs the item's command, not marked as chosen from a popup.
    Ran.clear();
    Find(cmCopy)->Click();
    Find(cmSaveDocument)->Click(); // disabled: nothing runs
    EXPECT_EQ(Ran, std::vector<int32_t>{cmCopy});
    // This log was not cleared before the clicks. A single entry therefore also shows that
    // building, opening and refreshing ran no command.
    EXPECT_EQ(RanFromPopup, std::vector<bool>{false});

    // Switching the hot-key texts off and binding again takes them off every menu.
    platform::TPopupMenu* Toolbars = GetResourcePopupMenu(*Main, "TLBAR", true);
    // The popup was made before this key existed, so its caption can get the key only by being
    // bound again. RebindMenus has to reach the popups made from resources as well as the main
    // menu.
    Host.Keys[6220] = "Ctrl+T";
    RebindMenus(*Main);
    EXPECT_EQ(FindMenuItemByTag(Toolbars, 6220)->Caption(), "Customize &Toolbars...\tCtrl+T");
    Options.Internal.ShowHotKeys = false;
    RebindMenus(*Main);
    EXPECT_EQ(Find(cmCopy)->Caption(), "&Copy");
    EXPECT_EQ(FindMenuItemByTag(Toolbars, 6220)->Caption(), "Customize &Toolbars...");
}

TEST_F(MenusTest, BindingAddsTheHotKeyOnceAndWindowNumbersNever) {
    platform::TPopupMenu Popup(nullptr);
    // The items are checked by position below: 0 is Copy, 1 is a window number and 2 is the
    // special-symbols item.
    for (int32_t Tag : {int32_t(cmCopy), 90105, 6000}) {
        auto* Item = new TMenuItem(nullptr);
        Item->SetCaption(Tag == cmCopy ? "&Copy" : Tag == 90105 ? "&1 a.rtf" : "Special");
        Item->SetTag(Tag);
        Popup.Items()->Add(Item);
    }
    TCommandManager& M = GetCommandManager();
    // Binding twice shows that an old key text is taken off before the new one is added. Plain
    // appending would give "&Copy\tCtrl+C\tCtrl+C".
    M.BindMenu(&Popup);
    M.BindMenu(&Popup);
    EXPECT_EQ(Popup.Items()->Items(0)->Caption(), "&Copy\tCtrl+C");
    EXPECT_EQ(Popup.Items()->Items(1)->Caption(), "&1 a.rtf");
    // Each command item takes its toolbar image; a window number has none.
    const TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    EXPECT_EQ(Popup.Items()->Items(0)->ImageIndex(), Images.ImageIndexOf(cmCopy));
    // The comparison above would also hold if both sides were -1, so this makes sure that Copy
    // really has an image.
    EXPECT_GE(Popup.Items()->Items(0)->ImageIndex(), 0);
    EXPECT_EQ(Popup.Items()->Items(1)->ImageIndex(), -1);
    M.SetMenuImages(&Popup, true);
    ASSERT_NE(Popup.Images(), nullptr);
    // The image list has to reach as far as the item's index, or the index would point past its
    // end.
    EXPECT_GT(Popup.Images()->Count(), Popup.Items()->Items(0)->ImageIndex());
    M.SetMenuImages(&Popup, false);
    EXPECT_EQ(Popup.Images(), nullptr);
    Options.Internal.ShowHotKeys = false;
    M.BindMenu(&Popup);
    EXPECT_EQ(Popup.Items()->Items(0)->Caption(), "&Copy");
    // A null menu is accepted and ignored.
    M.BindMenu(nullptr);

    // In a popup, the special-symbols item is never checked; a click is marked as coming
    // from a popup menu, and the mark goes afterwards.
    Options.View.SpecSymbols = true;
    // Copy is enabled only with a document open. Without one, the click below would run nothing
    // and leave the log empty.
    Open("a.rtf");
    M.UpdateMenu(&Popup);
    EXPECT_FALSE(Popup.Items()->Items(2)->Checked());
    Popup.Items()->Items(0)->Click();
    // The handler reads the flag during the run, so this shows it was up at that moment. The next
    // check shows that it was taken down after the click.
    EXPECT_EQ(RanFromPopup, std::vector<bool>{true});
    EXPECT_FALSE(M.StateFlag(TCommandStateFlags::FromPopupMenu));
}

TEST_F(MenusTest, ToolbarPopupHidesCustomizeOnTheAlternativeToolbars) {
    platform::TPopupMenu* Popup = GetResourcePopupMenu(*Main, "TLBAR", true);
    ASSERT_NE(Popup, nullptr);
    EXPECT_EQ(GetResourcePopupMenu(*Main, "TLBAR", true), Popup); // made once
    platform::TPanel Toolbar(nullptr);
    // The popup learns which toolbar was clicked from its popup component: MenuPopup takes the
    // number from that component's tag.
    Popup->SetPopupComponent(&Toolbar);
    TMenuItem* Customize = FindMenuItemByTag(Popup, 6220);
    TMenuItem* Separator = FindMenuItemByTag(Popup, cmCtxCustomizeSeparator);
    ASSERT_TRUE(Customize && Separator);
    // 3 comes before 0 on purpose. Toolbar 3 hides Customize and its separator, and 0 then shows
    // that the same popup, being reused, brings them back.
    for (int Number : {3, 0}) {
        Toolbar.SetTag(Number);
        MenuPopup(Popup);
        EXPECT_EQ(PopupToolbarNumber, Number);
        EXPECT_EQ(Customize->Visible(), Number <= 2) << Number;
        EXPECT_EQ(Separator->Visible(), Number <= 2) << Number;
        EXPECT_FALSE(GetCommandManager().StateFlag(TCommandStateFlags::AltToolbarPopup));
    }
    // The popup is kept and outlives this test, while Toolbar is a local, so the link has to be
    // cut before Toolbar is destroyed.
    Popup->SetPopupComponent(nullptr);
    EXPECT_TRUE(IsResourcePopupMenu(Popup, "TLBAR"));
    EXPECT_FALSE(IsResourcePopupMenu(Popup, "SYSTRAY"));
}

TEST_F(MenusTest, SideBySideCaptionNamesTheOtherOfTwoDocuments) {
    Options.Internal.ShowHotKeys = false; // the caption shows its key all the same
    BuildMainMenu(*Main, CurrentVersion);
    Refresh();
    EXPECT_EQ(Find(90400)->Caption(), "View Side by Side With ...\tCtrl+F6");
    TDoc& A = Open("R&D.rtf");
    Open("b.rtf");
    // With the second document active, the other one is "R&D.rtf". Its ampersand is doubled in the
    // caption, as a single one would be taken for an access-key mark and not be shown.
    GetDocDispatcher().ActivateDocument(*GetDocDispatcher().Docs[1]);
    Refresh();
    EXPECT_EQ(Find(90400)->Caption(), "View Side by Side With \"R&&D.rtf\"\tCtrl+F6");
    (void)A;
    // With three documents there is no single other one to name, so the general caption returns.
    Open("c.rtf");
    Refresh();
    EXPECT_EQ(Find(90400)->Caption(), "View Side by Side With ...\tCtrl+F6");
}

TEST_F(MenusTest, NoteItemsFollowTheNotesUnderTheClick) {
    TDoc& Doc = Open("a.rtf");
    TDocForm* Form = DocFormOf(Doc);
    ASSERT_NE(Form, nullptr);
    platform::TPopupMenu Popup(nullptr);
    for (int32_t Tag :
         {int32_t(cmCtxNoteHeader), int32_t(cmCtxNoteRefHeader), 5057, 5058, 5059, 5060, 5061}) {
        auto* Item = new TMenuItem(nullptr);
        Item->SetCaption("Note");
        Item->SetTag(Tag);
        Popup.Items()->Add(Item);
    }
    auto Caption = [&](int32_t Tag) { return FindMenuItemByTag(&Popup, Tag)->Caption(); };
    // The menu is refreshed as the context menu of a click that found Click's notes.
    TContextClick Click;
    // The scope makes Click the context of the menu updates until the test ends. Click is filled
    // only afterwards and changed between updates, so the updates have to see its current
    // contents. Being declared after Click, the scope ends before it.
    TContextClickScope Scope(GetCommandManager(), Click);
    auto Visible = [&](int32_t Tag) { return FindMenuItemByTag(&Popup, Tag)->Visible(); };
    TField Foot, End, End2;
    // Kind 0 counts as a footnote and 1 as an endnote, as the expected headers below show.
    Foot.NoteKind = 0;
    End.NoteKind = End2.NoteKind = 1;
    struct TCase {
        std::vector<TField*> Notes;
        std::string Header;
        bool ToFoot, ToEnd, Swap, GoFoot, GoEnd;
        std::string ToFootCaption;
    };
    // Mixed notes offer only the swap, and notes of one kind offer only the conversion to the
    // other kind. Going to the note needs exactly one: a single endnote has 5061 visible, two
    // endnotes do not. The header gives the number only from two on, and "&&" is shown as one
    // ampersand.
    const TCase Cases[] = {
        {{&Foot, &End}, "Footnotes && Endnotes (2)", false, false, true, false, false, ""},
        {{&End}, "Endnote", true, false, false, false, true, "&Convert to Footnote"},
        {{&End, &End2}, "Endnotes (2)", true, false, false, false, false, "&Convert to Footnotes"},
        {{&Foot}, "Footnote", false, true, false, true, false, ""},
    };
    for (const TCase& C : Cases) {
        Click.Notes = C.Notes;
        GetCommandManager().UpdateMenu(&Popup);
        EXPECT_EQ(Caption(cmCtxNoteHeader), C.Header);
        EXPECT_EQ(Visible(5057), C.ToFoot) << C.Header;
        EXPECT_EQ(Visible(5058), C.ToEnd) << C.Header;
        EXPECT_EQ(Visible(5059), C.Swap) << C.Header;
        EXPECT_EQ(Visible(5060), C.GoFoot) << C.Header;
        EXPECT_EQ(Visible(5061), C.GoEnd) << C.Header;
        // The caption of 5057 is compared only in the cases where that item is visible.
        if (!C.ToFootCaption.empty()) {
            EXPECT_EQ(Caption(5057), C.ToFootCaption);
        }
    }
    // Without notes under the click, the references' notes count.
    Click.Notes.clear();
    TField RefA, RefB;
    // A reference has no kind set here. The kind is taken from the note it points to, so RefA
    // counts as a footnote and RefB as an endnote.
    RefA.NoteText = &Foot;
    RefB.NoteText = &End;
    Click.NoteRefs = {&RefA, &RefB};
    GetCommandManager().UpdateMenu(&Popup);
    EXPECT_EQ(Caption(cmCtxNoteRefHeader), "Footnote && Endnote References (2)");
    EXPECT_TRUE(Visible(5059));
    Click.NoteRefs = {&RefB};
    GetCommandManager().UpdateMenu(&Popup);
    EXPECT_EQ(Caption(cmCtxNoteRefHeader), "Endnote Reference");
    EXPECT_TRUE(Visible(5057));
    // The references and notes are destroyed before the scope and Click, so Click must not keep
    // pointers to them.
    Click.NoteRefs.clear();
}

TEST_F(MenusTest, NoSpellcheckerItemNamesTheWordsLanguage) {
    TDoc& Doc = Open("a.rtf");
    TDocForm* Form = DocFormOf(Doc);
    ASSERT_NE(Form, nullptr);
    platform::TPopupMenu Popup(nullptr);
    auto* Item = new TMenuItem(nullptr);
    Item->SetCaption("< no spellchecker for %s >");
    Item->SetTag(cmNoSpellchecker);
    Popup.Items()->Add(Item);
    Form->FWordCheck = std::make_unique<TWordCheck>();
    // The language comes from the word check held by the document window, not from the menu item,
    // so the test puts one there by hand.
    Form->FWordCheck->Language = 0x0407; // German
    GetCommandManager().UpdateMenu(&Popup);
    // Two things are needed: the placeholder is gone, and the language's name stands in the
    // caption. Either check alone would pass a caption that is only half right.
    EXPECT_EQ(Item->Caption().find("%s"), std::string::npos) << Item->Caption();
    EXPECT_NE(Item->Caption().find(GetLanguageName(0x0407)), std::string::npos) << Item->Caption();
    Form->FWordCheck.reset();
}

TEST_F(MenusTest, BrushDropsItsStyleNameOnceItsFormatsChange) {
    // Both brush clipboards are shared by the process, so their contents are copied here and put
    // back at the end. The checks in between are EXPECTs, so a failing one does not skip the
    // restoring.
    const TParFormatClipboard SavedPar = ParFormatClipboard;
    const TFontFormatClipboard SavedFont = FontFormatClipboard;
    for (int i = 0; i < CharFormatFieldCount; ++i)
        FontFormatClipboard.CharFormat[i] = NotSet;
    for (int i = 0; i < ParFormatFieldCount; ++i)
        ParFormatClipboard.ParFormat[i] = NotSet;
    ParFormatClipboard.StyleName = "Heading 1";
    GetCommandManager().FormatBrushFormatChanged();
    EXPECT_EQ(ParFormatClipboard.StyleName, "Heading 1"); // nothing set: the style stays
    // A font format is enough to drop the paragraph brush's style name: the two clipboards are
    // judged together, since a style with a format on top is no longer just that style.
    FontFormatClipboard.CharFormat.Bold = 1;
    GetCommandManager().FormatBrushFormatChanged();
    EXPECT_EQ(ParFormatClipboard.StyleName, "");
    ParFormatClipboard = SavedPar;
    FontFormatClipboard = SavedFont;
}

TEST_F(MenusTest, BookmarkChoiceByIndexFollowsTheSortedNames) {
    TDoc& Doc = Open("a.rtf");
    // "zeta" at the start, "Alpha" two characters on: sorted, "Alpha" comes first.
    TField* Field = nullptr;
    Doc.SetCaretAt(0, 0, 0, 0);
    Doc.InsertBookmark("zeta", Field);
    Doc.SetCaretAt(0, 2, 0, 0);
    Doc.InsertBookmark("Alpha", Field);
    // The caret starts away from both bookmarks, so each of the first two jumps has to move it: to
    // 2 for "Alpha", then to 0 for "zeta". By order of insertion or of position the two would come
    // the other way round.
    Doc.SetCaretAt(0, 3, 0, 0);
    GetCommandManager().GoToBookmarkByIndex(0);
    EXPECT_EQ(Doc.Caret.Char, 2);
    GetCommandManager().GoToBookmarkByIndex(1);
    EXPECT_EQ(Doc.Caret.Char, 0);
    GetCommandManager().GoToBookmarkByIndex(2); // no such bookmark: the caret stays
    EXPECT_EQ(Doc.Caret.Char, 0);
    // An existing name is refused by the new-bookmark check.
    EXPECT_FALSE(GetCommandManager().ValidateBookmarkName("ALPHA"));
    // "ALPHA" clashes with "Alpha", so case does not make a name different. The message repeats
    // the name as it was typed, not as it is stored.
    ASSERT_FALSE(Messages.Texts.empty());
    EXPECT_EQ(Messages.Texts.back(),
              "Bookmark \"ALPHA\" already exists. Please choose another name.");
}

// ---- The stored menu ---------------------------------------------------------------------------

// A stored menu of an older version: File (1000, 1001, 1002, 1003, 1006), View (6000, 6020),
// Tools (870, x, 890) and a recent-documents placeholder with stored children.
std::vector<uint8_t> OldStoredMenu(bool With870 = true) {
    // Without 870 the menu lacks the anchor that 890 is inserted after, as if the user had deleted
    // that item. With it, 600 stands between 870 and 890, so 890 is present but not next to its
    // anchor.
    std::vector<TMenuEntry> Tools;
    if (With870) Tools.push_back({"&Hyphenation...", 870, {}});
    Tools.push_back({"&Word Count...", 600, {}});
    Tools.push_back({"O&verused Words...", 890, {}});
    return EncodeMenuBytes({{"&File",
                             0,
                             {{"New &RTF Document", 1000, {}},
                              {"New &DOC Document", 1001, {}},
                              {"New DOC&X Document", 1002, {}},
                              {"Old", 1003, {}},
                              {"New &ANSI Text Document", 1006, {}},
                              {"Save As &Web Page...", 230, {}},
                              {"Save As &eBook...", 231, {}}}},
                            {"&View", 0, {{"Special", 6000, {}}, {"Margins", 6020, {}}}},
                            {"&Tools", 0, Tools}});
}

TEST_F(MenusTest, AStoredMenuOfAnOlderVersionIsUpgradedOnce) {
    Options.Internal.MainMenu = OldStoredMenu();
    Options.Internal.LastRunVer = 10604000; // 1.6.4.0
    BuildMainMenu(*Main, CurrentVersion);
    TMenuItem* View = TopLevel("&View");
    ASSERT_NE(View, nullptr);
    std::vector<int32_t> ViewTags;
    for (int i = 0; i < View->Count(); ++i)
        ViewTags.push_back(int32_t(View->Items(i)->Tag()));
    // 8100 was put after 6000 and 8101 before 6020, which leaves the two stored items in their old
    // order.
    EXPECT_EQ(ViewTags, (std::vector<int32_t>{6000, 8100, 8101, 6020}));
    TMenuItem* File = TopLevel("&File");
    std::vector<int32_t> FileTags;
    for (int i = 0; i < File->Count(); ++i)
        FileTags.push_back(int32_t(File->Items(i)->Tag()));
    // 1003 is gone and 233 is added after 231. 1006 stays, because its removal belongs to an
    // upgrade from a version before 10604000.
    EXPECT_EQ(FileTags, (std::vector<int32_t>{1000, 1001, 1002, 1006, 230, 231, 233}));
    EXPECT_EQ(Find(1001)->Caption(), "MS Word (D&OC)");
    EXPECT_EQ(Find(1002)->Caption(), "MS Word (DOC&X)");
    // Commands older than the version that ran last are not inserted again.
    EXPECT_EQ(TopLevel("&Tools")->Count(), 3);
    // The stored copy was replaced by the upgraded menu (captions without hot keys).
    const std::vector<uint8_t> Upgraded = Options.Internal.MainMenu;
    EXPECT_NE(Upgraded, OldStoredMenu());
    std::vector<TMenuEntry> Entries;
    // The upgraded bytes have to decode again. Entries[1] is View and its second child is the
    // inserted 8100, stored with a caption of its own.
    ASSERT_TRUE(DecodeMenuBytes(Upgraded, Entries));
    EXPECT_EQ(Entries[1].Children[1].Caption, "&Draft View");

    // The next start (this version ran last) changes nothing.
    Options.Internal.LastRunVer = CurrentVersion;
    ReloadMainMenu(*Main);
    BuildMainMenu(*Main, CurrentVersion);
    EXPECT_EQ(Options.Internal.MainMenu, Upgraded);
}

TEST_F(MenusTest, NewCommandsGoNextToTheirAnchorOnlyWhenItIsThere) {
    {
        // 890 standing elsewhere is inserted after 870 all the same, once.
        platform::TMainMenu Tools(nullptr);
        std::vector<uint8_t> Bytes = OldStoredMenu(true);
        ASSERT_FALSE(LoadMenuItems(&Tools, Bytes.data(), int32_t(Bytes.size())));
        EXPECT_TRUE(InsertNewMenuCommand(&Tools, 890, 870));
        EXPECT_FALSE(InsertNewMenuCommand(&Tools, 890, 870));
        // The order goes from 870, 600, 890 to 870, 890, 600, 890. Only the item directly next to
        // the anchor is looked at, so the 890 further down does not stop the first call, while the
        // second call finds 890 in place and adds nothing.
        EXPECT_EQ(Tools.Items()->Items(2)->Count(), 4);
    }
    platform::TMainMenu Menu(nullptr);
    std::vector<uint8_t> Bytes = OldStoredMenu(false);
    ASSERT_FALSE(LoadMenuItems(&Menu, Bytes.data(), int32_t(Bytes.size())));
    EXPECT_FALSE(InsertNewMenuCommand(&Menu, 890, 870)); // the anchor was deleted
    // No item has the tag 99999, so there is no place to insert at and the menu stays as it was.
    EXPECT_FALSE(InsertNewMenuCommand(&Menu, 8100, 99999));
    // After 6000, unless the next item holds it already; before 6020 likewise.
    EXPECT_TRUE(InsertNewMenuCommand(&Menu, 8100, 6000));
    EXPECT_FALSE(InsertNewMenuCommand(&Menu, 8100, 6000));
    // A negative anchor means before that item, a positive one after it. The View menu is now
    // 6000, 8100, 8101, 6020.
    EXPECT_TRUE(InsertNewMenuCommand(&Menu, 8101, -6020));
    EXPECT_FALSE(InsertNewMenuCommand(&Menu, 8101, -6020));
    TMenuItem* View = Menu.Items()->Items(1);
    ASSERT_EQ(View->Count(), 4);
    EXPECT_EQ(View->Items(2)->Tag(), 8101);
    EXPECT_EQ(View->Items(2)->Caption(), "Print &Layout View");
    // Removals count as a change, caption changes do not.
    EXPECT_FALSE(UpgradeStoredMenuItems(&Menu, 10605000));
    // The return value tells whether the items changed. From 10605000 nothing is inserted or
    // removed, while from 10604000 the removal of 1003 already counts.
    EXPECT_TRUE(UpgradeStoredMenuItems(&Menu, 10604000));
    // The previous call has dealt with the steps that follow 10604000, so this result comes from
    // older ones, such as the removal of 1006.
    EXPECT_TRUE(UpgradeStoredMenuItems(&Menu, 10602000)); // 1006 goes now
    EXPECT_EQ(FindMenuItemByTag(&Menu, 1006), nullptr);
}

TEST_F(MenusTest, SavedMenusDropHotKeysAndGeneratedContents) {
    platform::TMainMenu Menu(nullptr);
    auto Add = [](TMenuItem* Parent, const std::string& Caption, int32_t Tag) {
        auto* Item = new TMenuItem(nullptr);
        Item->SetCaption(Caption);
        Item->SetTag(Tag);
        Parent->Add(Item);
        return Item;
    };
    TMenuItem* File = Add(Menu.Items(), "&File", 0);
    Add(File, "&Copy\tCtrl+C", cmCopy);
    // The children of 1300 and 1310 are made by the program and not by the user, so saving them
    // would store a list that is out of date at the next start.
    TMenuItem* Recent = Add(File, "Recent", 1300);
    Add(Recent, "generated", -1);
    TMenuItem* Project = Add(File, "Document Project", 1310);
    Add(Project, "&New Document Project", 1311);
    Add(File, "(Empty)", cmMenuPlaceholder);
    std::vector<uint8_t> Bytes;
    SaveMenuItems(&Menu, Bytes);
    std::vector<TMenuEntry> Entries;
    ASSERT_TRUE(DecodeMenuBytes(Bytes, Entries));
    // Copy loses everything from the tab on. The other three are saved as a bare "?" with their
    // tag and without children: the tag alone is enough to recognise them when the menu is loaded.
    const std::vector<TMenuEntry> Expected = {
        {"&File",
         0,
         {{"&Copy", cmCopy, {}}, {"?", 1300, {}}, {"?", 1310, {}}, {"?", cmMenuPlaceholder, {}}}}};
    EXPECT_EQ(Entries, Expected);
}

// ---- Generated lists ------------------------------------------------------------------------

TEST_F(MenusTest, RecentDocumentsListFollowsTheRecentList) {
    BuildMainMenu(*Main, CurrentVersion);
    Refresh();
    TMenuItem* Recent = ParentOf(1300);
    EXPECT_EQ(Shown(Recent), (std::vector<std::string>{"View &Backups...", "Backup &Options..."}));

    const std::string First = WriteRtf("R&D.rtf"), Second = WriteRtf("b.rtf");
    TDocDispatcher::RecentDocs().Items = {First, Second};
    Refresh();
    std::vector<std::string> Captions = Shown(Recent);
    // Two fixed items, a separator, two documents, another separator and two removal commands make
    // eight. The documents stand at 3 and 4, and the hidden marker is not counted.
    ASSERT_EQ(Captions.size(), 8u);
    EXPECT_EQ(Captions[2], "-");
    EXPECT_NE(Captions[3].find("R&&D.rtf"), std::string::npos) << Captions[3];
    EXPECT_EQ(Captions[5], "-");
    EXPECT_EQ(Captions[6], "Remove Obsolete");
    EXPECT_EQ(Captions[7], "Remove All");
    EXPECT_FALSE(GetCommandManager().StateFlag(TCommandStateFlags::RecentDocsStale));

    // Regenerating replaces the block; a click on an entry opens its document.
    TDocDispatcher::RecentDocs().Items = {Second};
    Refresh();
    EXPECT_EQ(Shown(Recent).size(), 7u);
    // The marker itself is hidden but still holds a position: one after it is the separator, two
    // after it the first document. The recording handlers open nothing, so the document checked
    // below shows that the entry opens its file by itself.
    Recent->Items(Recent->IndexOf(Find(1300)) + 2)->Click();
    ASSERT_EQ(GetDocDispatcher().Docs.size(), 1u);
    EXPECT_EQ(fs::path(GetDocDispatcher().Docs[0]->FileName).filename(), "b.rtf");
    // A rebuilt menu gets its list again at the next refresh.
    ReloadMainMenu(*Main);
    Refresh();
    EXPECT_EQ(Shown(ParentOf(1300)).size(), 7u);
    // Remove All runs its command.
    Ran.clear();
    // Unlike the entries, this item goes through the command manager, so here only the log
    // changes.
    FindMenuItemByTag(Menu(), 343)->Click();
    EXPECT_EQ(Ran, std::vector<int32_t>{343});
}

TEST_F(MenusTest, WindowListNumbersNineDocumentsAndOffersTheRest) {
    BuildMainMenu(*Main, CurrentVersion);
    for (int i = 0; i < 10; ++i)
        Open("d" + std::to_string(i) + ".rtf");
    TDocDispatcher& D = GetDocDispatcher();
    // The tenth document has no number of its own, since the numbers run from 90105 to 90113 for
    // the first nine. With it active, none of the nine is checked and the mark goes to 90100.
    D.ActivateDocument(*D.Docs[9]);
    Refresh();
    TMenuItem* Window = TopLevel("&Window");
    for (int i = 0; i < 9; ++i) {
        TMenuItem* Item = Find(90105 + i);
        ASSERT_NE(Item, nullptr) << i;
        // Numbers start at 1 and tags at 90105, so i = 0 has to begin with "&1 d".
        EXPECT_EQ(Item->Caption().rfind("&" + std::to_string(i + 1) + " d", 0), 0u)
            << Item->Caption();
        EXPECT_FALSE(Item->Checked());
    }
    TMenuItem* Other = Find(90100);
    ASSERT_NE(Other, nullptr);
    EXPECT_TRUE(Other->Checked());
    EXPECT_EQ(Window->Items(Window->Count() - 1)->Tag(), 90301);
    // Another active document moves the check mark (the list notices the change itself).
    D.ActivateDocument(*D.Docs[0]);
    Refresh();
    EXPECT_TRUE(Find(90105)->Checked());
    EXPECT_FALSE(Find(90100)->Checked());
    // Choosing a numbered item runs its command.
    Ran.clear();
    Find(90107)->Click();
    // 90107 is the third number. The handler only records it, so the active document does not
    // change.
    EXPECT_EQ(Ran, std::vector<int32_t>{90107});
}

TEST_F(MenusTest, FavoritesShowFoldersFirstWithEmptyOnesMarked) {
    const fs::path Fav = Options.Internal.FavFolder;
    fs::create_directories(Fav / "Sub");
    fs::create_directories(Fav / "Empty");
    const std::string A = WriteRtf("alpha.rtf"), B = WriteRtf("beta.rtf");
    // The shortcut is named differently from its target, so the captions below show that the menu
    // takes the name of the target: "alpha.rtf", not "a".
    CreateShortcut((Fav / "a.desktop").string(), A, "", Dir.path().string());
    CreateShortcut((Fav / "Sub" / "b.desktop").string(), B, "", Dir.path().string());
    BuildMainMenu(*Main, CurrentVersion);
    Refresh();
    TMenuItem* Favorites = ParentOf(1250);
    std::vector<std::string> Captions = Shown(Favorites);
    EXPECT_EQ(Captions, (std::vector<std::string>{"Add to &Favorites", "&Organize Favorites...",
                                                  "-", "Empty", "Sub", "alpha.rtf"}));
    // As in the recent list, the hidden marker is followed by the separator, so the first folder
    // is two places after it and the second is three.
    TMenuItem* Empty = Favorites->Items(Favorites->IndexOf(Find(1250)) + 2);
    ASSERT_EQ(Empty->Count(), 1);
    EXPECT_EQ(Empty->Items(0)->Caption(), "(Empty)");
    // The entry only says that the folder holds nothing, so it must not be open to a click.
    EXPECT_FALSE(Empty->Items(0)->Enabled());
    TMenuItem* Sub = Favorites->Items(Favorites->IndexOf(Find(1250)) + 3);
    ASSERT_EQ(Sub->Count(), 1);
    EXPECT_EQ(Sub->Items(0)->Caption(), "beta.rtf");
    // A favourite opens its target.
    Sub->Items(0)->Click();
    ASSERT_EQ(GetDocDispatcher().Docs.size(), 1u);
    EXPECT_EQ(fs::path(GetDocDispatcher().Docs[0]->FileName).filename(), "beta.rtf");
}

// ---- Name checks --------------------------------------------------------------------------------

TEST_F(MenusTest, BookmarkAndClipNamesAreChecked) {
    TCommandManager& M = GetCommandManager();
    struct TCase {
        std::string Name;
        bool Valid;
        std::string Message;
    };
    // The rules are a name that is not empty, a letter at the start and no forbidden character; a
    // space is allowed. Where a character is refused, the message ends with that character after
    // two carriage returns.
    const TCase Bookmarks[] = {
        {"my mark", true, ""},
        {"", false, "Please specify a name for the bookmark."},
        {"1st", false, "Sorry but bookmark names must begin with a letter."},
        {"a\x93q", false,
         "Sorry but bookmark names cannot contain the following character:\r\r\x93"},
        {"a.b", false, "Sorry but bookmark names cannot contain the following character:\r\r."},
    };
    for (const TCase& C : Bookmarks) {
        // Clearing first makes sure that the last message belongs to this case and not to an
        // earlier one.
        Messages.Clear();
        EXPECT_EQ(M.ValidateBookmarkName(C.Name), C.Valid) << C.Name;
        if (!C.Valid) {
            ASSERT_FALSE(Messages.Texts.empty()) << C.Name;
            EXPECT_EQ(Messages.Texts.back(), C.Message);
        }
    }

    const fs::path Clips = Dir / "Clips";
    fs::create_directories(Clips);
    std::ofstream(Clips / "Taken.rtf") << "x";
    std::ofstream(Clips / "Mine.rtf") << "x";
    // This is the path of the clip being renamed. Its own file must not count as a clash, or a
    // clip could not keep its name or change only its case.
    const std::string Own = (Clips / "Mine.rtf").string();
    // The limit is 128 characters, tested on both sides. "taken" clashes with Taken.rtf because
    // case is ignored, while "MINE" matches Mine.rtf in the same way but is accepted, as that file
    // is the clip's own.
    const TCase ClipNames[] = {
        {std::string(128, 'c'), true, ""},
        {std::string(129, 'c'), false, "The clip name is too long."},
        {"", false, "Please specify a non-blank clip name."},
        {"a?b", false, "The clip name contains invalid character: \"?\""},
        {"taken", false,
         "A clip with same name (\"taken\") is already present in the current clip folder. "
         "Please choose a different name."},
        {"MINE", true, ""},
    };
    for (const TCase& C : ClipNames) {
        Messages.Clear();
        EXPECT_EQ(M.ValidateClipName(C.Name, Own, Clips.string()), C.Valid) << C.Name;
        if (!C.Valid) {
            ASSERT_FALSE(Messages.Texts.empty()) << C.Name;
            EXPECT_EQ(Messages.Texts.back(), C.Message);
        }
    }
}

} // namespace menus_test
} // namespace mv
