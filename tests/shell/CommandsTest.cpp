/*
 * Checks the command layer from identifiers up to the manager. The first groups call the range,
 * text and separator functions directly and compare their results with fixed tables. The fixture
 * tests put a TCommandManager between a recording host, one object playing the main services, and
 * recording handlers, so a command can be followed from Execute to the handler that logs it.
 * Options and the two format clipboards are globals that the tests overwrite, so the fixture saves
 * copies and puts them back after a test. Check states are numbers throughout: 0 is checked, 1
 * unchecked, 2 mixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/SysFuncs.h"
#include "platform/base/Clock.h"
#include "platform/ui/Menus.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandTexts.h"

namespace mv {
namespace commands_test {

// Key texts of a few commands, as the hot-key manager would give them.
struct TFakeKeys : TCommandTextContext {
    // The zoom keys are stored under cmOpenZoomListBox and not under cmSetZoom, so a hint for
    // cmSetZoom can show them only if it asks for the other command. cmCut is left out to give a
    // command without keys.
    std::map<int32_t, std::string> Keys{{cmCopy, "Ctrl+C"}, {cmOpenZoomListBox, "Ctrl+Shift+Z"}};
    bool DblCtrl = false;
    int Tool = 0;
    bool Selection = false;
    std::string FirstKeyText(int32_t Command) override {
        // A lookup with find leaves the map unchanged, where operator[] would insert an empty
        // entry. An empty text means that the command has no keys.
        auto It = Keys.find(Command);
        return It == Keys.end() ? std::string() : It->second;
    }
    bool DoubleCtrlSwitch() override { return DblCtrl; }
    int32_t ToolMode() override { return Tool; }
    bool ActiveDocHasSelection() override { return Selection; }
};

// Records what the manager asks of the units around it.
struct TRecordingHost : TCommandHost {
    TDoc* Active = nullptr;
    // EscRegistered is a balance and not a number of calls: it goes up on registering and down on
    // unregistering, so 1 means held and 0 means released. The other three only grow.
    int PopupHides = 0, OverflowCloses = 0, ClipboardReads = 0, EscRegistered = 0;
    // No value stands for a clipboard that could not be read just now, which the manager must
    // treat differently from a plain "cannot paste".
    std::optional<bool> ClipboardAnswer = true;
    std::vector<int32_t> Announced;
    TDoc* ActiveDoc() override { return Active; }
    void HidePopupWindows() override { ++PopupHides; }
    void CloseOverflowWindows() override { ++OverflowCloses; }
    std::optional<bool> ReadCanPaste() override {
        ++ClipboardReads;
        return ClipboardAnswer;
    }
    std::string FirstKeyText(int32_t Command) override {
        return Command == cmCopy ? "Ctrl+C" : std::string();
    }
    void RegisterEscHotKey() override { ++EscRegistered; }
    void UnregisterEscHotKey() override { --EscRegistered; }
    void ShowNewCommands(const std::vector<int32_t>& Commands) override { Announced = Commands; }
};

// One object plays three service roles, so RolesOf can fill the main services from it and a test
// changes a single field to alter what the manager is told.
struct TFakeMain : TInterfaceRefresh, TWindowModes, TDocumentBar {
    int Tool = 0;
    int Refreshes = 0;
    bool Full = false;
    bool BarBuilt = true; // the document bar once it has its buttons
    int32_t ToolMode() override { return Tool; }
    bool FullScreenMode() override { return Full; }
    bool DocBarBuilt() override { return BarBuilt; }
    void RequestUpdateUI() override { ++Refreshes; }
};

// A handler that records the commands it ran; Refuse lists commands its enabled test refuses.
struct TRecordingHandler : TCommandHandler {
    // Points at the fixture's log, shared by the handlers, so the order of commands is kept across
    // ranges. It must be set before the first command runs, because Execute uses it without a null
    // check.
    std::vector<std::pair<int32_t, const void*>>* Log = nullptr;
    std::set<int32_t> Refuse;
    // The document the manager reported while the command was running, not before or after, which
    // is what shows that a pinned document is in effect inside a handler. It keeps its last value
    // until the next run.
    TDoc* DocSeen = nullptr;
    bool Execute(TCommandManager& M, int32_t Command, const void* Param) override {
        Log->push_back({Command, Param});
        DocSeen = M.GetCommandDoc();
        return true;
    }
    bool IsEnabled(TCommandManager& M, int32_t Command) override {
        // Refuse is looked at first; a command not listed there still goes through the base class
        // rule, so the range's usual need for a document keeps applying.
        return !Refuse.count(Command) && TCommandHandler::IsEnabled(M, Command);
    }
};

class CommandsTest : public ::testing::Test {
protected:
    TCommandManager Manager;
    TRecordingHost Host;
    TFakeMain Main;
    std::vector<std::pair<int32_t, const void*>> Log;
    // Indexed by range number, with slot 0 left null because SetUp starts at 1. The pointers do
    // not own anything: the handlers belong to the manager once they are moved into it.
    std::array<TRecordingHandler*, CommandRangeCount> Handlers{};
    // The three copies are taken when the fixture object is built, which Google Test does anew for
    // each test, so they hold the values from before the test body changes them.
    TOptions SavedOptions = Options;
    TFontFormatClipboard SavedFontClip = FontFormatClipboard;
    TParFormatClipboard SavedParClip = ParFormatClipboard;

    void SetUp() override {
        Manager.SetHost(&Host);
        SetMainServices(RolesOf(Main));
        for (int R = 1; R < CommandRangeCount; ++R) {
            auto H = std::make_unique<TRecordingHandler>();
            H->Log = &Log;
            // The raw pointer has to be taken before the move below, after which H is empty.
            Handlers[size_t(R)] = H.get();
            Manager.AddHandler(std::move(H), {TCommandRange(R)});
        }
    }
    void TearDown() override {
        // The services refer to Main, a member that is destroyed soon after TearDown, so they are
        // cleared here while it still exists.
        SetMainServices({});
        Options = SavedOptions;
        FontFormatClipboard = SavedFontClip;
        ParFormatClipboard = SavedParClip;
    }
    // Drops the parameters from the log, for tests that care only about which commands ran and in
    // what order.
    std::vector<int32_t> Ran() const {
        std::vector<int32_t> Ids;
        for (auto& [Id, Param] : Log)
            Ids.push_back(Id);
        return Ids;
    }
};

// ---- Identifiers and tables ----------------------------------------------------------------

TEST(CommandIds, AscendUniqueAndLieInTheirRanges) {
    // The check fails as soon as the comparison holds for an element and the one before it. With
    // <= that includes equal neighbours: 5 followed by 5 gives 5 <= 5 and fails, so duplicates are
    // caught along with wrong order.
    EXPECT_TRUE(std::is_sorted(std::begin(AllCommandIds), std::end(AllCommandIds),
                               [](int32_t A, int32_t B) { return A <= B; }));
    for (int32_t Id : AllCommandIds) {
        TCommandRange R = CommandRangeOf(Id);
        EXPECT_NE(R, TCommandRange::None) << Id;
        EXPECT_NE(R, TCommandRange::ContextOnly) << Id;
        // The comparison relies on the order of the enumerators: the parameter ranges must stay
        // behind ParamFile, and a plain range holding listed commands must stay before it.
        EXPECT_EQ(IsParamCommand(Id), R >= TCommandRange::ParamFile) << Id;
    }
    struct TCase {
        int32_t Id;
        TCommandRange Range;
    };
    // The cases sit on the edges of ranges: 5999 is still Edit and 6000 already View, 202999 is
    // ParamFile and 203000 ParamEdit. 99, 18000 and 215000 fall just outside a range and must give
    // None.
    for (TCase C : {TCase{99, TCommandRange::None},
                    {100, TCommandRange::File},
                    {2999, TCommandRange::File},
                    {5999, TCommandRange::Edit},
                    {6000, TCommandRange::View},
                    {11999, TCommandRange::Paragraph},
                    {14999, TCommandRange::Font},
                    {17999, TCommandRange::Sections},
                    {18000, TCommandRange::None},
                    {92999, TCommandRange::Window},
                    {100000, TCommandRange::Help},
                    {150250, TCommandRange::ContextOnly},
                    {202999, TCommandRange::ParamFile},
                    {203000, TCommandRange::ParamEdit},
                    {208999, TCommandRange::ParamView},
                    {209000, TCommandRange::ParamPar},
                    {214999, TCommandRange::ParamFont},
                    {215000, TCommandRange::None},
                    {cmMoreButtons, TCommandRange::None}})
        EXPECT_EQ(CommandRangeOf(C.Id), C.Range) << C.Id;
}

TEST(CommandTexts, EveryCommandHasAHintAndACaption) {
    auto Hints = GetResourceData(rnCommandHints, rtCommandHints);
    auto Captions = GetResourceData(rnMenuCommands, rtCommandHints);
    ASSERT_TRUE(IsValidIdTable(Hints));
    ASSERT_TRUE(IsValidIdTable(Captions));
    TCommandTexts Texts;
    // The base context is used without any overrides, so the texts must exist without help from
    // keys, tool or selection.
    TCommandTextContext Context;
    for (int32_t Id : AllCommandIds) {
        // The last flag makes an unknown identifier give an empty text. Without it the answer
        // would be "Unknown command", which is not empty and would hide a missing hint.
        EXPECT_FALSE(Texts.GetCommandHint(Id, false, false, true, Context).empty()) << Id;
        EXPECT_FALSE(Texts.GetCommandCaption(Id, false, Context).empty()) << Id;
    }
    // Every text belongs to a known command.
    std::set<int32_t> Known(std::begin(AllCommandIds), std::end(AllCommandIds));
    for (auto Table : {Hints, Captions}) {
        std::vector<TIdTableEntry> Entries;
        LoadIdTableStrings(Table, Entries);
        for (const TIdTableEntry& E : Entries)
            EXPECT_TRUE(Known.count(E.Id)) << E.Id;
    }
    // The categories and the table of new commands name known commands only.
    for (const auto& Row : CommandCategories)
        for (int32_t Id : Row)
            if (Id) {
                EXPECT_TRUE(Known.count(Id)) << Id;
            }
    for (const TNewCommandRow& Row : NewCommandsByVersion) {
        EXPECT_TRUE(Known.count(Row.Command)) << Row.Command;
        if (Row.Anchor) {
            // An anchor may be negative, so its sign is dropped before the lookup; zero means that
            // the row has no anchor.
            EXPECT_TRUE(Known.count(std::abs(Row.Anchor))) << Row.Anchor;
        }
    }
}

TEST(CommandTexts, HintsComposeKeysCategoriesAndStates) {
    TCommandTexts Texts;
    TFakeKeys Keys;
    // The first flag adds the keys and the second the category, in that order, and each brings its
    // own parentheses.
    EXPECT_EQ(Texts.GetCommandHint(cmCopy, true, true, false, Keys),
              "Copy (Ctrl+C) (Category: Edit)");
    EXPECT_EQ(Texts.GetCommandHint(cmCopy, false, false, false, Keys), "Copy");
    // No keys: no key part; the category names the first row that holds the command.
    EXPECT_EQ(Texts.GetCommandHint(cmCut, true, false, false, Keys), "Cut");
    EXPECT_EQ(Texts.GetCommandHint(cmShowMoreSelections, false, true, false, Keys),
              "Show more selections (Category: Edit)");
    // The zoom box shows the keys of the command that opens it.
    EXPECT_EQ(Texts.GetCommandHint(cmSetZoom, true, false, false, Keys), "Zoom (Ctrl+Shift+Z)");
    // Switch toolbars mentions the double Ctrl only with keys asked and the switch on.
    EXPECT_EQ(Texts.GetCommandHint(cmSwitchToolbars, true, false, false, Keys), "Switch toolbars");
    Keys.DblCtrl = true;
    EXPECT_EQ(Texts.GetCommandHint(cmSwitchToolbars, true, false, false, Keys),
              "Switch toolbars (press Ctrl twice)");
    EXPECT_EQ(Texts.GetCommandHint(cmSwitchToolbars, false, false, false, Keys), "Switch toolbars");
    // The palette's apply button: three texts by state, nothing added.
    EXPECT_EQ(Texts.GetCommandHint(cmPaletteApply, true, true, false, Keys),
              "Switch on Format Brush and load highlighted format");
    Keys.Selection = true;
    EXPECT_EQ(Texts.GetCommandHint(cmPaletteApply, false, false, false, Keys),
              "Apply highlighted format to document selection");
    // Selection is still true from the step above, so this also shows that an active brush
    // outweighs a selection. The caption follows the same states as the hint.
    Keys.Tool = 2;
    EXPECT_EQ(Texts.GetCommandCaption(cmPaletteApply, false, Keys), "Switch off Format Brush");
    // Unknown identifiers.
    EXPECT_EQ(Texts.GetCommandHint(50, false, false, false, Keys), "Unknown command");
    EXPECT_EQ(Texts.GetCommandHint(50, true, true, true, Keys), "");
}

TEST(CommandTexts, CaptionsDropAccessKeysOrFallBackToTheHint) {
    TCommandTexts Texts;
    TFakeKeys Keys;
    EXPECT_EQ(Texts.GetCommandCaption(cmSelectAll, false, Keys), "Select All");
    // The flag keeps the access key mark; without it the mark is stripped.
    EXPECT_EQ(Texts.GetCommandCaption(cmSelectAll, true, Keys), "Select &All");
    EXPECT_EQ(Texts.GetCommandCaption(cmDocumentFormatsAndTemplates, false, Keys),
              "Document Formats & Templates...");
    EXPECT_EQ(Texts.GetCommandCaption(cmShowNextMisspelling, false, Keys), "Show next misspelling");
    // A doubled ampersand is a literal one. It stays doubled while access keys are kept, since a
    // menu would otherwise take it for a mark, and becomes a single one when they are stripped.
    EXPECT_EQ(Texts.GetCommandCaption(cmHeaderFooter, true, Keys), "&Header && Footer");
    EXPECT_EQ(Texts.GetCommandCaption(cmHeaderFooter, false, Keys), "Header & Footer");

    struct TCase {
        const char* In;
        const char* Out;
    };
    // A pair gives one literal ampersand and a single one vanishes. In "&&&x" the first two become
    // "&" and the third is dropped as the mark of x, leaving "&x". A lone ampersand at the end is
    // dropped as well.
    for (TCase C : {TCase{"&Open", "Open"},
                    {"A&&B", "A&B"},
                    {"&&&x", "&x"},
                    {"x&", "x"},
                    {"", ""},
                    {"1.&5 Line Spacing", "1.5 Line Spacing"}})
        EXPECT_EQ(StripAccelerators(C.In), C.Out) << C.In;
}

TEST(CommandTexts, TablesGivenByTheCallerReplaceTheResources) {
    auto Hints = BuildIdTable({{10, "Ten"}, {20, "Twenty"}});
    auto Captions = BuildIdTable({{10, "&Ten"}});
    TCommandTexts Texts;
    // Identifier 20 has a hint but no caption, so its caption falls back to "Twenty". cmCopy is in
    // neither table and becomes unknown, which shows that the given tables are not merged with the
    // resources.
    Texts.SetTables(Hints, Captions);
    TCommandTextContext Context;
    EXPECT_EQ(Texts.GetCommandCaption(10, false, Context), "Ten");
    EXPECT_EQ(Texts.GetCommandCaption(20, false, Context), "Twenty");
    EXPECT_EQ(Texts.GetCommandHint(cmCopy, false, false, false, Context), "Unknown command");
}

TEST(CommandTexts, ParameterHints) {
    EXPECT_EQ(GetParamCommandHint(0, "Arial", 0), "Font (Arial)");
    // Font sizes are passed in half points: 21 is 10.5 pt, and 24 is 12 pt, written without a
    // decimal part.
    EXPECT_EQ(GetParamCommandHint(1, "", 21), "Font size (10.5 pt)");
    EXPECT_EQ(GetParamCommandHint(1, "", 24), "Font size (12 pt)");
    EXPECT_EQ(GetParamCommandHint(2, "", AutoColor), "Font color (Auto)");
    // For the highlight the automatic color is itself named "(None)", and the hint adds its own
    // parentheses around it, hence the doubled pair.
    EXPECT_EQ(GetParamCommandHint(3, "", AutoColor), "Highlight color ((None))");
    // The expected text is built from GetColorName, so the test holds whatever name that function
    // gives to the color.
    EXPECT_EQ(GetParamCommandHint(2, "", 0x0000FF),
              "Font color (" + TColorManager::GetColorName(0x0000FF) + ")");
}

TEST(CommandTexts, IdentifierTests) {
    // The kinds do not follow the identifiers in step: 12163 gives 4 but 12164 gives 7. Two
    // commands, 12168 and 3340, share kind 43.
    std::map<int32_t, int32_t> Kinds{{12160, 1}, {12161, 2},  {12162, 3},  {12163, 4},  {12164, 7},
                                     {12165, 9}, {12166, 11}, {12167, 39}, {12168, 43}, {3340, 43}};
    for (auto [Command, Kind] : Kinds)
        EXPECT_EQ(UnderlineKindOfCommand(Command), Kind) << Command;
    for (int32_t Tag : {1250, 1251, 1300, 1301, 90300, 90301})
        EXPECT_FALSE(IsDynamicListTag(Tag)) << Tag;
    // 1310 is accepted here although the next check counts it as a placeholder, so the two tests
    // describe different sets. Zero and negative tags are accepted too.
    for (int32_t Tag : {0, 1310, 3340, -5, 1000000001})
        EXPECT_TRUE(IsDynamicListTag(Tag)) << Tag;
    for (int32_t Id : {1300, 1310, 1250, 6030, 90300, 90400})
        EXPECT_TRUE(IsPlaceholderCommand(Id)) << Id;
    for (int32_t Id : {1251, 1301, 90301, 3340, 0})
        EXPECT_FALSE(IsPlaceholderCommand(Id)) << Id;
    // The result is the index of a row in the category table, or -1 when no row holds the command.
    // cmSwitchToolbars stands in row 6 as well, yet gives 0 because the first row wins.
    EXPECT_EQ(CommandCategoryOf(cmShowMoreSelections), 1);
    EXPECT_EQ(CommandCategoryOf(cmSwitchToolbars), 0);
    EXPECT_EQ(CommandCategoryOf(cmWindowList), 7);
    EXPECT_EQ(CommandCategoryOf(50), -1);
}

TEST(CommandTexts, NewCommandsSinceAVersion) {
    // The result is not sorted by number, as 8101 comes before 8100, so comparing whole vectors
    // also fixes the order in which the commands are announced.
    EXPECT_EQ(CollectNewCommandsSince(10602000, 10605001),
              (std::vector<int32_t>{233, 8101, 8100, 231, 1002}));
    // Equal versions give nothing, so a version that has already run announces no commands. From 0
    // every row is returned, which means that no row counts as newer than 10605001.
    EXPECT_TRUE(CollectNewCommandsSince(10605001, 10605001).empty());
    EXPECT_EQ(CollectNewCommandsSince(0, 10605001).size(), NewCommandsByVersion.size());
}

// ---- Menu separators -----------------------------------------------------------------------

TEST(MenuSeparators, SuperfluousOnesAreFound) {
    using C = TMenuChildInfo;
    // The three values say whether the child is a separator, whether it is visible, and its tag.
    // Tag 1301 makes a child a marker, and the tests below turn on whether that marker is hidden.
    const C Sep{true, true, 0}, Item{false, true, 100}, HiddenEnd{false, false, 1301},
        HiddenItem{false, false, 100}, ShownEnd{false, true, 1301};
    struct TCase {
        std::vector<C> Children;
        std::vector<int> Removed;
    };
    // Separators are superfluous at the start, at the end, or right after another one, and hidden
    // markers are looked through. In the marker-first case the separator at 1 counts as leading.
    // Between two separators the second goes, so index 3 is removed and 1 stays.
    std::vector<TCase> Cases{
        {{Sep, Sep, Item, Sep}, {0, 1, 3}},
        {{Item, Sep, HiddenEnd}, {1}},
        {{Item, Sep, Item}, {}},
        {{Item, Sep, HiddenItem}, {}},            // a hidden ordinary item keeps the separator
        {{Item, Sep, ShownEnd}, {}},              // so does a visible marker
        {{Item, Sep, HiddenEnd, Sep, Item}, {3}}, // markers between two separators
        {{HiddenEnd, Sep, Item}, {1}},
        {{}, {}},
    };
    for (size_t i = 0; i < Cases.size(); ++i)
        EXPECT_EQ(SuperfluousSeparators(Cases[i].Children), Cases[i].Removed) << "case " << i;
}

TEST(MenuSeparators, TidyingFreesThemFromARealMenu) {
    platform::TMenuItem Root(nullptr);
    for (const char* Caption : {"-", "-", "Item", "-"}) {
        auto* Child = new platform::TMenuItem(nullptr);
        Child->SetCaption(Caption);
        Root.Add(Child);
    }
    TidyMenuSeparators(Root);
    // Children 0, 1 and 3 are removed, as in the first case above, and the item moves to index 0.
    // The assertion ends the test before Items(0) could be asked of an empty menu.
    ASSERT_EQ(Root.Count(), 1);
    EXPECT_EQ(Root.Items(0)->Caption(), "Item");
}

// ---- Dispatch ------------------------------------------------------------------------------

TEST_F(CommandsTest, PlainCommandsReachTheirRangesHandler) {
    TDoc Doc{true};
    Host.Active = &Doc;
    const int32_t Plain[] = {cmNewDocument, cmCopy,    cmSpecialSymbols, cmParagraphFormat,
                             cmBold,        cmColumns, cmCascade,        cmHelpContents};
    for (int32_t Id : Plain) {
        Log.clear();
        EXPECT_TRUE(Manager.Execute(Id)) << Id;
        ASSERT_EQ(Ran(), std::vector<int32_t>{Id});
        // The shared log cannot tell which handler ran, so the document is read from the handler
        // of the command's own range; only a run through that handler sets it.
        EXPECT_EQ(Handlers[size_t(CommandRangeOf(Id))]->DocSeen, &Doc);
    }
    // Parameterised commands go only through ExecuteWithParam, with their parameter.
    int32_t Percent = 150;
    Log.clear();
    // The result is true although nothing ran, so a caller cannot tell from it that a parameter
    // was needed. The same holds the other way round for a plain command below.
    EXPECT_TRUE(Manager.Execute(cmSetZoom));
    EXPECT_TRUE(Log.empty());
    for (int32_t Id : {cmOpenDocuments, cmPasteFormat, cmSetZoom, cmApplyStyle, cmFontSize}) {
        Log.clear();
        // cmPasteFormat is enabled only while the clipboard can be pasted, so the answer must be
        // true for it to get as far as its handler.
        Host.ClipboardAnswer = true;
        Manager.ExecuteWithParam(Id, &Percent);
        ASSERT_EQ(Log.size(), 1u) << Id;
        EXPECT_EQ(Log[0].first, Id);
        // The address is compared, not the value: the parameter passes through untyped, and the
        // handler has to know what it points to.
        EXPECT_EQ(Log[0].second, &Percent);
    }
    Log.clear();
    EXPECT_TRUE(Manager.ExecuteWithParam(cmCopy, &Percent));
    EXPECT_TRUE(Log.empty());
}

TEST_F(CommandsTest, CommandsOutsideEveryRangeAreEnabledAndDoNothing) {
    for (int32_t Id : {50, 18000, 150200, 2000000000}) {
        EXPECT_TRUE(Manager.IsCommandEnabled(Id)) << Id;
        EXPECT_TRUE(Manager.Execute(Id)) << Id;
    }
    // True from Execute does not mean that a command ran; the empty log is what shows that no
    // handler was called.
    EXPECT_TRUE(Log.empty());
}

TEST_F(CommandsTest, RefusedCommandsAreSkippedSilentlyButStillStampTheActivity) {
    // Puts the last activity a million ticks back. If Execute did not stamp it, the check for at
    // least 500000 ticks below would hold; false proves the stamp.
    LastActivityTickAt(platform::GetTickCount() - 1000000);
    // No document: 3200 is disabled.
    EXPECT_TRUE(Manager.Execute(cmDelete));
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(TimeSinceActivityAtLeast(500000));
    EXPECT_EQ(Host.OverflowCloses, 1);
    EXPECT_EQ(Host.PopupHides, 1);
    // A range's own enabled test refuses a command.
    TDoc Doc{true};
    Host.Active = &Doc;
    Handlers[size_t(TCommandRange::View)]->Refuse = {cmSpecialSymbols};
    EXPECT_FALSE(Manager.IsCommandEnabled(cmSpecialSymbols));
    EXPECT_TRUE(Manager.Execute(cmSpecialSymbols));
    EXPECT_TRUE(Log.empty());
    // The count rises from 1 to 2 by the second Execute alone; asking IsCommandEnabled in between
    // closes nothing.
    EXPECT_EQ(Host.OverflowCloses, 2);
}

TEST_F(CommandsTest, RangeDefaultsOfTheEnabledTest) {
    struct TCase {
        int32_t Id;
        bool WithoutDoc;
    };
    // No document is active during this loop, so the expected value tells which commands can do
    // without one. 216000 and 218000 lie beyond the last ParamFont identifier checked above,
    // 214999, and still differ.
    for (TCase C : {TCase{cmHelpContents, true},
                    {cmAbout, true},
                    {cmCascade, false},
                    {cmDelete, false},
                    {cmBold, false},
                    {cmOpenDocuments, true},
                    {cmAddFavorite, true},
                    {cmOpenLinkTarget, true},
                    {cmGoToTarget, false},
                    {cmSetZoom, false},
                    {cmApplyStyle, false},
                    {cmFontSize, false},
                    {216000, false},
                    {218000, true}})
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.WithoutDoc) << C.Id;
    TDoc Doc{true};
    Host.Active = &Doc;
    // The cast gives the list a single element type, which a braced list in a range-based for
    // requires.
    for (int32_t Id : {cmCascade, cmDelete, cmBold, cmGoToTarget, cmSetZoom, TCommandId(216000)})
        EXPECT_TRUE(Manager.IsCommandEnabled(Id)) << Id;
    // Without any handler the range's default rule answers.
    Manager.RemoveHandlers();
    EXPECT_TRUE(Manager.IsCommandEnabled(cmCascade));
    Host.Active = nullptr;
    EXPECT_FALSE(Manager.IsCommandEnabled(cmCascade));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmHelpContents));
    EXPECT_FALSE(Manager.Execute(cmHelpContents)); // no handler: refused
}

TEST_F(CommandsTest, RegistersAHandlerForEveryRange) {
    TDoc Doc{true};
    Host.Active = &Doc;
    // From here on the registered handlers answer instead of the recording ones, which would
    // accept a null parameter.
    RegisterCommandHandlers(Manager);
    // A parameterised command without its parameter is refused.
    EXPECT_FALSE(Manager.ExecuteWithParam(cmSetZoom, nullptr));
    for (int R = 1; R < CommandRangeCount; ++R) {
        if (TCommandRange(R) == TCommandRange::ContextOnly) continue;
        EXPECT_NE(Manager.Handler(TCommandRange(R)), nullptr) << R;
    }
}

TEST_F(CommandsTest, EditingCommandsEndAPendingClickAndType) {
    TDoc Doc{true};
    Host.Active = &Doc;
    struct TCase {
        int32_t Id;
        bool Param;
        bool Clears;
    };
    for (TCase C : {TCase{cmUpdateFields, false, true},
                    {cmSpecialSymbols, false, false},
                    {cmBold, false, true},
                    {cmColumns, false, true},
                    {cmNewDocument, false, false},
                    {cmApplyStyle, true, true},
                    {cmSetZoom, true, false},
                    {cmGoToTarget, true, true}}) {
        // Set again on each turn, because the case before may have cleared it and would make the
        // next one pass for the wrong reason.
        Doc.SetFlag(dfClickAndTypeRecorded);
        if (C.Param)
            Manager.ExecuteWithParam(C.Id, nullptr);
        else
            Manager.Execute(C.Id);
        EXPECT_EQ(Doc.Flag(dfClickAndTypeRecorded), !C.Clears) << C.Id;
    }
}

TEST_F(CommandsTest, CommandDocumentIsThePinnedOneElseTheActiveOne) {
    TDoc Active{true}, Pinned{true};
    EXPECT_EQ(Manager.GetCommandDoc(), nullptr);
    Host.Active = &Active;
    EXPECT_EQ(Manager.GetCommandDoc(), &Active);
    {
        TTargetDocScope Pin(Manager, &Pinned);
        EXPECT_EQ(Manager.GetCommandDoc(), &Pinned);
        Manager.Execute(cmBold);
        EXPECT_EQ(Handlers[size_t(TCommandRange::Font)]->DocSeen, &Pinned);
        {
            // Pinning the active document inside another pin shows that a scope's end restores the
            // previous pin and does not simply clear it.
            TTargetDocScope Inner(Manager, &Active);
            EXPECT_EQ(Manager.GetCommandDoc(), &Active);
        }
        EXPECT_EQ(Manager.TargetDoc, &Pinned);
    }
    EXPECT_EQ(Manager.TargetDoc, nullptr);
    // A pinned document makes document commands enabled with no document open.
    Host.Active = nullptr;
    // This pin lasts to the end of the test. It is declared after Pinned and so is destroyed
    // first, before the document it refers to.
    TTargetDocScope Pin(Manager, &Pinned);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmBold));
}

TEST_F(CommandsTest, ClipboardMessagesRunTheClipboardCommands) {
    TDoc Doc{true};
    Host.Active = &Doc;
    // The four codes map in order to cut, copy, paste and delete, as the log check below shows;
    // 0x304 is not handled and gives false.
    for (uint32_t Msg : {0x300u, 0x301u, 0x302u, 0x303u})
        EXPECT_TRUE(Manager.HandleClipboardMessage(Msg));
    EXPECT_FALSE(Manager.HandleClipboardMessage(0x304));
    EXPECT_EQ(Ran(), (std::vector<int32_t>{cmCut, cmCopy, cmPaste, cmDelete}));
}

// ---- State ---------------------------------------------------------------------------------

TEST_F(CommandsTest, StateFlagsStartAt0x71AndScopesRestoreThem) {
    EXPECT_EQ(Manager.StateFlags, 0x71u);
    {
        TStateFlagScope Popup(Manager, TCommandStateFlags::FromPopupMenu);
        EXPECT_TRUE(Manager.StateFlag(TCommandStateFlags::FromPopupMenu));
        TStateFlagScope Clear(Manager, TCommandStateFlags::RecentDocsStale, false);
        EXPECT_FALSE(Manager.StateFlag(TCommandStateFlags::RecentDocsStale));
    }
    // Comparing the whole value shows that both scopes put back their own flag and left the others
    // alone.
    EXPECT_EQ(Manager.StateFlags, 0x71u);
    // Escape only asks a cancellable run to stop.
    Manager.RequestCancel();
    EXPECT_FALSE(Manager.CancelRequested());
    {
        TCancellableRunScope Run(Manager);
        EXPECT_TRUE(Manager.CancellableRun());
        EXPECT_EQ(Host.EscRegistered, 1);
        Manager.RequestCancel();
        EXPECT_TRUE(Manager.CancelRequested());
        // The request itself releases the Escape key, without waiting for the scope to end.
        EXPECT_EQ(Host.EscRegistered, 0);
    }
    EXPECT_FALSE(Manager.CancellableRun());
    EXPECT_TRUE(Manager.CancelRequested()); // left for the operation's owner to read
    // Starting a new run clears the old request, so an owner must read CancelRequested before it
    // opens another scope.
    TCancellableRunScope Again(Manager);
    EXPECT_FALSE(Manager.CancelRequested());
}

TEST_F(CommandsTest, PasteReadsTheClipboardOnlyAfterAChange) {
    TDoc Doc{true};
    Host.Active = &Doc;
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPaste));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPasteSpecial));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPasteAsEnvironment));
    // Three tests cost one read: the first answer is kept until the ClipboardChanged flag is set
    // again.
    EXPECT_EQ(Host.ClipboardReads, 1);
    // Paste Special also asks its handler (whose dialog may be missing).
    Handlers[size_t(TCommandRange::Edit)]->Refuse = {cmPasteSpecial, cmPaste};
    EXPECT_FALSE(Manager.IsCommandEnabled(cmPasteSpecial));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPaste)); // the paste test alone
    Handlers[size_t(TCommandRange::Edit)]->Refuse.clear();
    // The clipboard changes: the next test reads it again, once.
    Host.ClipboardAnswer = false;
    // Changing the host's answer is not enough by itself; the manager goes on using the kept
    // answer until this flag is set.
    Manager.SetStateFlag(TCommandStateFlags::ClipboardChanged, true);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmPaste));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmPasteFormat)); // 203500 follows Paste
    EXPECT_EQ(Host.ClipboardReads, 2);
    // A busy clipboard keeps the change pending and asks for another refresh.
    Host.ClipboardAnswer = std::nullopt;
    Manager.SetStateFlag(TCommandStateFlags::ClipboardChanged, true);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmPaste));
    EXPECT_TRUE(Manager.StateFlag(TCommandStateFlags::ClipboardChanged));
    // The refresh matters because the flag is still set: the next update can then try the
    // clipboard again.
    EXPECT_EQ(Main.Refreshes, 1);
    // 200500 needs no document at all.
    EXPECT_TRUE(Manager.IsCommandEnabled(cmOpenDocuments));
}

TEST_F(CommandsTest, CheckStatesFollowTheSelectionsFormats) {
    TDoc Doc{true};
    Host.Active = &Doc;
    ResetCharFormat(Doc.CurCharFormat);
    ResetParFormat(Doc.CurParFormat);
    // Reset leaves every field not set (a selection where all differ).
    Doc.CurCharFormat.Bold = 1;
    Doc.CurCharFormat.Italic = NotSet; // partly italic
    Doc.CurCharFormat.Strike = 0;
    Doc.CurParFormat.KeepTogether = 0;
    Doc.CurParFormat.List = 0;
    Doc.CurCharFormat.Underline = 3;
    Doc.CurCharFormat.Script = 2;
    Doc.CurParFormat.Alignment = 1;
    // The commands look at the value together with its rule: 360 under rule 1 shows as one and a
    // half lines.
    Doc.CurParFormat.LineSpacing = 360;
    Doc.CurParFormat.LineSpacingRule = 1;
    Doc.CurParFormat.KeepWithNext = NotSet;
    struct TCase {
        int32_t Id;
        int State;
    };
    // Underline 3 checks only the command for that kind, so cmUnderline stays unchecked although
    // the text is underlined. cmCopy has no state to show and gives 1.
    for (TCase C : {TCase{cmBold, 0},
                    {cmItalic, 2},
                    {cmStrikeout, 1},
                    {cmDoubleUnderline, 0},
                    {cmUnderline, 1},
                    {cmSubscript, 0},
                    {cmSuperscript, 1},
                    {cmCenteredAlign, 0},
                    {cmLeftAlign, 1},
                    {cmOneAndHalfLineSpacing, 0},
                    {cmSingleLineSpacing, 1},
                    {cmKeepWithNextParagraph, 2},
                    {cmKeepParagraphLinesTogether, 1},
                    {cmBullets, 1},
                    {cmCopy, 1},
                    {cmDraftView, 1},
                    {cmPrintLayoutView, 0},
                    {cmHeaderFooter, 1}})
        EXPECT_EQ(Manager.GetCommandState(C.Id), C.State) << C.Id;
    // With the alignment not set, an alignment command shows mixed and not unchecked.
    Doc.CurParFormat.Alignment = NotSet;
    EXPECT_EQ(Manager.GetCommandState(cmJustifiedAlign), 2);
    EXPECT_TRUE(Manager.IsCommandChecked(cmBold));
    // Without a document nothing is checked.
    Host.Active = nullptr;
    // The document's formats are unchanged, and cmBold and cmPrintLayoutView were checked a moment
    // ago, so the 1 comes only from having no active document.
    for (int32_t Id : {cmBold, cmItalic, cmCenteredAlign, cmPrintLayoutView, cmZoom100})
        EXPECT_EQ(Manager.GetCommandState(Id), 1) << Id;
}

TEST_F(CommandsTest, TheFormatBrushShowsItsStoredFormats) {
    TDoc Doc{true};
    Host.Active = &Doc;
    ResetCharFormat(Doc.CurCharFormat);
    ResetParFormat(Doc.CurParFormat);
    // The document is not bold while the brush below is, so the state of cmBold tells which of the
    // two was read.
    Doc.CurCharFormat.Bold = 0;
    FontFormatClipboard.Filled = true;
    ResetCharFormat(FontFormatClipboard.CharFormat);
    for (int i = 0; i < CharFormatFieldCount; ++i)
        FontFormatClipboard.CharFormat[i] = NotSet;
    FontFormatClipboard.CharFormat.Bold = 1;
    // Tool 2 is the format brush: from here the character states come from the stored formats.
    // Back at tool 0 the document's own bold, which is off, is shown again.
    Main.Tool = 2;
    EXPECT_EQ(Manager.GetCommandState(cmBold), 0);
    EXPECT_EQ(Manager.GetCommandState(cmItalic), 2); // not set in the brush
    EXPECT_EQ(Manager.GetCommandState(cmCopy), 1);
    EXPECT_EQ(Manager.GetCommandState(cmToolFormatBrush), 0);
    EXPECT_EQ(Manager.GetCommandState(cmPaletteApply), 0);
    Main.Tool = 0;
    EXPECT_EQ(Manager.GetCommandState(cmBold), 1);
    EXPECT_EQ(Manager.GetCommandState(cmToolNone), 0);
    EXPECT_EQ(Manager.GetCommandState(cmPaletteApply), 1);
}

TEST_F(CommandsTest, CheckStatesFollowTheOptionsAndTheView) {
    TDoc Doc{true};
    Host.Active = &Doc;
    Options.View.SpecSymbols = true;
    Options.View.MarginBorders = false;
    Options.View.Flags.ScrollBars = 2;
    Options.View.DocBarAlign = 3;
    Options.View.DocMap_Lvls = 0;
    Options.Internal.BkmkSort = 1;
    Options.Spellcheck.Flags2 = 0x80;
    Options.Internal.SideBySide_Orientation = true;
    Main.Full = true;
    struct TCase {
        int32_t Id;
        int State;
    };
    // Most options are checked with a chosen and an unchosen command, so a state stuck at one
    // value would fail. Some stored numbers are not obvious: DocBarAlign 3 is left, DocMap_Lvls 0
    // is level 1, and ScrollBars 2 shows only the vertical bar.
    for (TCase C : {TCase{cmSpecialSymbols, 0},
                    {cmPageMarginBorders, 1},
                    {cmHorizontalScrollbar, 1},
                    {cmVerticalScrollbar, 0},
                    {cmDocBarLeft, 0},
                    {cmDocBarTop, 1},
                    {cmDocMapLevels1, 0},
                    {cmDocMapLevelsAll, 1},
                    {cmSortBookmarksByLocation, 0},
                    {cmSortBookmarksByName, 1},
                    {cmSpellcheckAsYouType, 0},
                    {cmUnderlineMisspellings, 1},
                    {cmSideBySideVertical, 0},
                    {cmSideBySideHorizontal, 1},
                    {cmFullScreen, 0},
                    {cmZoom100, 0},
                    {cmZoomPageWidth, 1},
                    {cmPrintPreview, 1}})
        EXPECT_EQ(Manager.GetCommandState(C.Id), C.State) << C.Id;

    // Until the document bar has its buttons its commands show unchecked whatever the
    // options say.
    Options.View.DocBar = Options.View.FlatDocBar = Options.View.DocBarFileExts = true;
    for (bool Built : {true, false}) {
        // The options stay on in both turns and cmDocBarLeft still has the alignment 3 set
        // earlier, so only the missing buttons can turn the states from 0 to 1.
        Main.BarBuilt = Built;
        for (int32_t Id :
             {cmDocumentBar, cmDocBarFlatButtons, cmDocBarFileExtensions, cmDocBarLeft})
            EXPECT_EQ(Manager.GetCommandState(Id), Built ? 0 : 1) << Id << " built " << Built;
    }
}

TEST_F(CommandsTest, HandlersAnswerTheStatesOfTheirOwnCommands) {
    struct TStateHandler : TRecordingHandler {
        int GetState(TCommandManager&, int32_t Command, const TCommandFormats&) override {
            return Command == cmShowHideDocumentText ? 0 : 1;
        }
    };
    auto H = std::make_unique<TStateHandler>();
    H->Log = &Log;
    // The View range already has a handler from SetUp; adding another makes the new one answer for
    // that range.
    Manager.AddHandler(std::move(H), {TCommandRange::View});
    EXPECT_EQ(Manager.GetCommandState(cmShowHideDocumentText), 0);
    EXPECT_EQ(Manager.GetCommandState(cmSameAsPrevious), 1);
}

TEST_F(CommandsTest, MenuTextsAndHintsGoThroughTheHost) {
    // A tab separates the caption from the keys, and it is left out when there are none, as for
    // cmCut. The keys come from the host, which knows only those of cmCopy.
    EXPECT_EQ(Manager.GetCommandMenuText(cmCopy), "&Copy\tCtrl+C");
    EXPECT_EQ(Manager.GetCommandMenuText(cmCut), "Cu&t");
    EXPECT_EQ(Manager.GetCommandHint(cmCopy, true), "Copy (Ctrl+C)");
    EXPECT_EQ(Manager.GetCommandCaption(cmCut, false), "Cut");
}

TEST_F(CommandsTest, CategoryListsAndNewCommands) {
    std::vector<TCommandManager::TCategoryCommand> List;
    // Bit n of the mask chooses row n, so 0xFF takes rows 0 to 7. A command that stands in several
    // rows is listed once, which is why the size must equal the number of distinct identifiers.
    Manager.ListCategoryCommands(List, 0xFF);
    EXPECT_EQ(std::count_if(List.begin(), List.end(),
                            [](const auto& C) { return C.Command == cmSwitchToolbars; }),
              1);
    std::set<int32_t> Distinct;
    for (const auto& Row : CommandCategories)
        for (int32_t Id : Row)
            if (Id) Distinct.insert(Id);
    EXPECT_EQ(List.size(), Distinct.size());
    EXPECT_EQ(List.front().Command, cmNewDocument);
    EXPECT_EQ(List.front().Hint, "Create a new document");
    // Only the chosen rows, in row order.
    List.clear();
    // With only row 6 chosen, cmSwitchToolbars is listed there although row 0 holds it too: a row
    // that is not chosen does not hide a repeat.
    Manager.ListCategoryCommands(List, 1u << 6);
    EXPECT_EQ(List.front().Command, cmCascade);
    EXPECT_EQ(List.back().Command, cmSwitchToolbars);

    Options.Internal.LastRunVer = 10602000;
    Manager.CollectNewCommands(10605001);
    EXPECT_EQ(Host.Announced, (std::vector<int32_t>{233, 8101, 8100, 231, 1002}));
    Host.Announced.clear();
    // A fresh manager is used so that an empty NewCommands cannot be confused with the list
    // collected just above, and the host's record is cleared for the same reason.
    TCommandManager Other;
    Other.SetHost(&Host);
    Options.Internal.LastRunVer = 10605001;
    Other.CollectNewCommands(10605001);
    EXPECT_TRUE(Other.NewCommands.empty());
    EXPECT_TRUE(Host.Announced.empty());
}

} // namespace commands_test
} // namespace mv
