// The view commands through the command manager, as a click would run them: their enabled
// states, the view settings and their two copies, zoom entries, the control board, the view
// modes and header and footer editing on a document laid out by the real layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Sections.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/Hooks.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace view_commands_test {

// The main window as the view commands see it.
struct TViewMain : TInterfaceRefresh, TWindowModes, TDocumentBar, TDocWindowArea, TSidePanels {
    bool Full = false;
    int32_t Tool = 0;
    // The tests describe the document bar once it has its buttons unless they say otherwise.
    bool BarBuilt = true;
    int UpdateUIs = 0, DocBarRebuilds = 0, MapLevels = 0, MapLayouts = 0, Focused = 0;
    bool FullScreenMode() override { return Full; }
    bool DocBarBuilt() override { return BarBuilt; }
    int32_t ToolMode() override { return Tool; }
    void UpdateUI() override { ++UpdateUIs; }
    void RequestDocBarRebuild() override { ++DocBarRebuilds; }
    void DocMapLevelsChanged() override { ++MapLevels; }
    void DocMapUpdateLayout() override { ++MapLayouts; }
    void FocusActiveDocWindow() override { ++Focused; }
    // The document windows shown and hidden, in order.
    std::vector<TDoc*> Shown, Hidden;
    void ShowDocWindow(TDoc& Doc, bool) override { Shown.push_back(&Doc); }
    void HideDocWindow(TDoc& Doc) override { Hidden.push_back(&Doc); }
};

struct TActiveDocHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

// Records the commands of a range that the view commands run, with the zoom entries.
struct TRecorder : TCommandHandler {
    std::vector<int32_t> Ran;
    std::vector<TZoomParam> Zooms;
    bool Execute(TCommandManager&, int32_t Command, const void* Param) override {
        Ran.push_back(Command);
        if (Command == cmSetZoom) Zooms.push_back(*static_cast<const TZoomParam*>(Param));
        return true;
    }
};

class ViewCommandsTest : public ::testing::Test {
protected:
    TViewMain Main;
    test::TShellTestEnv Env{Main};
    TCommandManager Manager;
    TActiveDocHost Host;
    TRecorder* FileRange = nullptr;
    TRecorder* ParamRange = nullptr;

    void SetUp() override {
        Manager.SetHost(&Host);
        RegisterCommandHandlers(Manager);
        auto F = std::make_unique<TRecorder>();
        FileRange = F.get();
        Manager.AddHandler(std::move(F), {TCommandRange::File});
        auto P = std::make_unique<TRecorder>();
        ParamRange = P.get();
        Manager.AddHandler(std::move(P), {TCommandRange::ParamView});
    }
    bool Enabled(int32_t Command) { return Manager.IsCommandEnabled(Command); }
    int State(int32_t Command) { return Manager.GetCommandState(Command); }

    // A document of two sections of about three pages each.
    TDoc& OpenTwoSections() {
        const std::string Path = (Env.Dir.path() / "sections.rtf").string();
        std::ofstream Out(Path, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 120; ++i)
                Out << "Section " << s << " paragraph " << i << "\\par ";
            if (s == 0) Out << "\\sect ";
        }
        Out << "}";
        Out.close();
        EXPECT_TRUE(GetDocDispatcher().OpenFile(Path));
        TDoc& Doc = *GetDocDispatcher().Docs.back();
        DocLayout(Doc).PaginateAll();
        return Doc;
    }
};

TEST_F(ViewCommandsTest, EnabledStatesFollowTheDocumentItsViewAndFullScreen) {
    struct TCase {
        int32_t Command;
        bool NoDoc, WithDoc;
    };
    // Commands whose worker is missing stay disabled with a document too.
    const TCase Cases[] = {
        {cmSpecialSymbols, false, true},
        {cmPageMarginBorders, false, true},
        {cmToolbarOptions, true, true},
        {cmToolbarStandard, true, true},
        {cmLargeButtons, true, true},
        {cmHorizontalRuler, false, true},
        {cmVerticalRuler, false, true},
        {cmVerticalScrollbar, false, true},
        {cmVertScrollTop, false, false},
        {cmDocumentBar, false, true},
        {cmDocBarTop, false, true},
        {cmStatusBar, false, true},
        {cmOpenZoomListBox, false, true},
        {cmZoomPageWidth, false, true},
        {cmZoomTextWidth, false, true},
        {cmZoom100, false, true},
        {cmZoomIn10, false, true},
        {cmCustomizeToolbars, true, true},
        {cmSwitchToolbars, true, true},
        {cmDididoVoriWindow, true, true},
        {cmControlBoard, false, true},
        {cmDocMapLevels3, false, true},
        {cmDocMapExpandAll, false, false},
        {cmDocMapFontMedium, false, true},
        {cmDocMapToClipboard, false, false},
        {cmFullScreen, true, true},
        {cmHeaderFooter, false, true},
        {cmShowHideDocumentText, false, false},
        {cmSameAsPrevious, false, false},
        {cmSwitchBetweenHeaderAndFooter, false, false},
        {cmNextHeaderFooter, false, false},
        {cmShowMoreSelections, false, false},
        {cmDraftView, false, true},
        {cmPrintLayoutView, false, true},
        {8999, false, true},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Enabled(C.Command), C.NoDoc) << C.Command;
    TDoc& Doc = Env.OpenGenerated(3);
    for (const TCase& C : Cases)
        EXPECT_EQ(Enabled(C.Command), C.WithDoc) << C.Command;

    // Draft view with wrapping to the window.
    Doc.ViewMode = vmDraft;
    Options.View.Draft_WrapToWnd = true;
    for (int32_t Id : {cmPageMarginBorders, cmVerticalRuler, cmZoomPageWidth, cmZoomTextWidth,
                       cmZoomTwoPages, cmHorizontalScrollbar})
        EXPECT_FALSE(Enabled(Id)) << Id;
    EXPECT_TRUE(Enabled(cmZoom100));
    Doc.ViewMode = vmPrintLayout;

    // Print preview.
    DocLayout(Doc).PrintPreview = 1;
    for (int32_t Id : {cmSpecialSymbols, cmPageMarginBorders, cmControlBoard, cmDraftView,
                       cmToolbarExtended, cmSwitchToolbars, cmCustomizeToolbars})
        EXPECT_FALSE(Enabled(Id)) << Id;
    EXPECT_TRUE(Enabled(cmHorizontalRuler));
    EXPECT_TRUE(Enabled(cmLargeButtons));
    DocLayout(Doc).PrintPreview = 0;

    // Full screen keeps only the parts its option keeps.
    Main.Full = true;
    Options.View.FS_GUI = 0;
    const int32_t Kept[] = {cmHorizontalRuler, cmVerticalScrollbar, cmDocumentBar,
                            cmStatusBar,       cmControlBoard,      cmToolbarStandard,
                            cmLargeButtons,    cmSwitchToolbars,    cmCustomizeToolbars};
    for (int32_t Id : Kept)
        EXPECT_FALSE(Enabled(Id)) << Id;
    Options.View.FS_GUI = 0x7E;
    for (int32_t Id : Kept)
        EXPECT_TRUE(Enabled(Id)) << Id;
}

TEST_F(ViewCommandsTest, TheDocumentBarsCommandsWaitForItsButtonsAndKeepTheirOptions) {
    Env.OpenGenerated(2);
    Main.BarBuilt = false;
    Options.View.DocBar = true;
    Options.View.FlatDocBar = true;
    Options.View.DocBarFileExts = true;
    Options.View.DocBarAlign = cmDocBarTop - cmDocBarAlignFirst;
    const TViewOptions Before = Options.View;
    const int Rebuilds = Main.DocBarRebuilds;
    for (int32_t Id : {cmDocumentBar, cmDocBarFlatButtons, cmDocBarFileExtensions, cmDocBarTop,
                       cmDocBarBottom, cmDocBarLeft, cmDocBarRight}) {
        EXPECT_FALSE(Enabled(Id)) << Id;
        EXPECT_EQ(State(Id), 1) << Id;
        // Run anyway (by a key), it does nothing.
        EXPECT_TRUE(Manager.Execute(Id));
    }
    EXPECT_EQ(Options.View.DocBar, Before.DocBar);
    EXPECT_EQ(Options.View.FlatDocBar, Before.FlatDocBar);
    EXPECT_EQ(Options.View.DocBarFileExts, Before.DocBarFileExts);
    EXPECT_EQ(Options.View.DocBarAlign, Before.DocBarAlign);
    EXPECT_EQ(Main.DocBarRebuilds, Rebuilds);

    // Once the bar has its buttons the stored options show again.
    Main.BarBuilt = true;
    EXPECT_TRUE(Enabled(cmDocumentBar));
    for (int32_t Id : {cmDocumentBar, cmDocBarFlatButtons, cmDocBarFileExtensions, cmDocBarTop})
        EXPECT_EQ(State(Id), 0) << Id;
    EXPECT_EQ(State(cmDocBarLeft), 1);
}

TEST_F(ViewCommandsTest, RulersAndBarsChangeTheCopyOfTheDocumentsViewKind) {
    TDoc& Doc = Env.OpenGenerated(3);
    Options.View.Flags.Ruler = true;
    Options.Preview.Flags.Ruler = true;
    DocLayout(Doc).PrintPreview = 1;
    EXPECT_EQ(State(cmHorizontalRuler), 0);
    EXPECT_TRUE(Manager.Execute(cmHorizontalRuler));
    EXPECT_FALSE(Options.Preview.Flags.Ruler);
    EXPECT_TRUE(Options.View.Flags.Ruler);
    EXPECT_EQ(State(cmHorizontalRuler), 1);
    DocLayout(Doc).PrintPreview = 0;
    EXPECT_EQ(State(cmHorizontalRuler), 0);

    // The horizontal scroll bar: twice gives back the set; with both shown only it goes.
    DocLayout(Doc).FitMode = 3;
    Options.View.Flags.ScrollBars = 3;
    ASSERT_TRUE(Enabled(cmHorizontalScrollbar));
    Manager.Execute(cmHorizontalScrollbar);
    EXPECT_EQ(Options.View.Flags.ScrollBars, 2);
    EXPECT_EQ(State(cmHorizontalScrollbar), 1);
    EXPECT_EQ(State(cmVerticalScrollbar), 0);
    Manager.Execute(cmHorizontalScrollbar);
    EXPECT_EQ(Options.View.Flags.ScrollBars, 3);
    Manager.Execute(cmVerticalScrollbar);
    EXPECT_EQ(Options.View.Flags.ScrollBars, 1);
    // A zoom fitted to the page width leaves no horizontal bar to switch.
    DocLayout(Doc).FitMode = 1;
    EXPECT_FALSE(Enabled(cmHorizontalScrollbar));

    Options.View.Flags.StatusBar = true;
    Manager.Execute(cmStatusBar);
    EXPECT_FALSE(Options.View.Flags.StatusBar);
    // Every command refreshes the interface at once.
    EXPECT_GE(Main.UpdateUIs, 4);
}

TEST_F(ViewCommandsTest, OptionCommandsSetTheirOptionsAndTellTheirWindows) {
    Env.OpenGenerated(2);
    Options.View.SpecSymbols = false;
    Manager.Execute(cmSpecialSymbols);
    EXPECT_TRUE(Options.View.SpecSymbols);
    EXPECT_EQ(State(cmSpecialSymbols), 0);
    Manager.Execute(cmPageMarginBorders);
    EXPECT_EQ(Options.View.MarginBorders, !TOptions{}.View.MarginBorders);

    for (int32_t Id = cmDocBarTop; Id <= cmDocBarRight; ++Id) {
        Manager.Execute(Id);
        EXPECT_EQ(Options.View.DocBarAlign, Id - cmDocBarAlignFirst);
        EXPECT_EQ(State(Id), 0);
    }
    const int Rebuilds = Main.DocBarRebuilds;
    const bool Flat = Options.View.FlatDocBar;
    Manager.Execute(cmDocBarFlatButtons);
    EXPECT_EQ(Options.View.FlatDocBar, !Flat);
    Manager.Execute(cmDocBarFileExtensions);
    Manager.Execute(cmDocumentBar);
    EXPECT_EQ(Main.DocBarRebuilds, Rebuilds + 3);

    Manager.Execute(cmDocMapLevels6);
    EXPECT_EQ(Options.View.DocMap_Lvls, 5);
    EXPECT_EQ(Main.MapLevels, 1);
    Manager.Execute(cmDocMapFontSmaller);
    EXPECT_EQ(Options.View.DocMap_FntSize, 3);
    EXPECT_EQ(Main.MapLayouts, 1);

    // Every command refreshes the interface once: switching the toolbars through the toolbar
    // manager only, the others at once.
    const int Updates = Main.UpdateUIs;
    Manager.Execute(cmSwitchToolbars);
    EXPECT_EQ(Main.UpdateUIs, Updates + 1);
    Manager.Execute(cmSwitchToolbars);
    Manager.Execute(cmComboBoxHints);
    EXPECT_EQ(Main.UpdateUIs, Updates + 3);
    Manager.Execute(cmComboBoxHints);
}

TEST_F(ViewCommandsTest, ZoomCommandsRunTheZoomCommandWithTheirEntry) {
    TDoc& Doc = Env.OpenGenerated(2);
    for (int32_t Id = cmZoomPageWidth; Id <= cmZoom100; ++Id)
        Manager.Execute(Id);
    ASSERT_EQ(ParamRange->Zooms.size(), 5u);
    const uint8_t Kinds[] = {1, 2, 3, 4, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ParamRange->Zooms[i].Kind, Kinds[i]) << i;
    EXPECT_EQ(ParamRange->Zooms[4].Percent, 100);

    // The check state follows the document's zoom kind.
    TDocLayout& L = DocLayout(Doc);
    L.FitMode = 1;
    EXPECT_EQ(State(cmZoomPageWidth), 0);
    EXPECT_EQ(State(cmZoomTextWidth), 1);
    L.FitMode = 0;
    L.Zoom = 100;
    EXPECT_EQ(State(cmZoomPageWidth), 1);
    EXPECT_EQ(State(cmZoom100), 0);
    L.Zoom = 150;
    EXPECT_EQ(State(cmZoom100), 1);
}

TEST_F(ViewCommandsTest, SwitchingTheControlBoardOffLeavesThePickFormatTool) {
    Env.OpenGenerated(2);
    Options.View.ControlBoard = false;
    Main.Tool = 6;
    Manager.Execute(cmControlBoard);
    EXPECT_TRUE(Options.View.ControlBoard);
    EXPECT_TRUE(FileRange->Ran.empty());
    Manager.Execute(cmControlBoard);
    EXPECT_FALSE(Options.View.ControlBoard);
    EXPECT_EQ(FileRange->Ran, std::vector<int32_t>{cmToolNone});
    EXPECT_EQ(Main.Focused, 1);
    // Another tool stays.
    Main.Tool = 2;
    Manager.Execute(cmControlBoard);
    Manager.Execute(cmControlBoard);
    EXPECT_EQ(FileRange->Ran.size(), 1u);
}

TEST_F(ViewCommandsTest, TheViewModeCommandsActOnTheActiveDocument) {
    TDoc& A = Env.OpenGenerated(2);
    TDoc& B = Env.OpenGenerated(2);
    ASSERT_EQ(GetActiveDoc(), &B);
    {
        TTargetDocScope Pin(Manager, &A);
        Manager.Execute(cmDraftView);
    }
    EXPECT_EQ(B.ViewMode, 1);
    EXPECT_EQ(A.ViewMode, 0);
    EXPECT_EQ(State(cmDraftView), 0);
    Manager.Execute(cmPrintLayoutView);
    EXPECT_EQ(B.ViewMode, 0);
    EXPECT_EQ(State(cmPrintLayoutView), 0);
}

TEST_F(ViewCommandsTest, ShowMoreSelectionsScrollsToTheFragmentsOutsideTheView) {
    TDoc& Doc = Env.OpenGenerated(300);
    TDocLayout& L = DocLayout(Doc);
    L.PaginateAll();
    ASSERT_GT(L.PageCount(), 3);
    EXPECT_FALSE(Enabled(cmShowMoreSelections));
    auto Range = [](int32_t Par) {
        TDocRange R;
        MakePos(Par, 0, R.From);
        MakePos(Par, 4, R.To);
        return R;
    };
    Doc.Selection->SetCount(2);
    *Doc.Selection->Ranges(0) = Range(1);
    *Doc.Selection->Ranges(1) = Range(290);
    const int32_t LastPage = L.PageOfPos(290, 0);
    ASSERT_GT(LastPage, L.GetLastVisiblePage());
    ASSERT_TRUE(Enabled(cmShowMoreSelections));

    // Down to the fragment below the view; the one above it then lies outside: up again.
    Manager.Execute(cmShowMoreSelections);
    EXPECT_LE(L.GetFirstVisiblePage(), LastPage);
    EXPECT_GE(L.GetLastVisiblePage(), LastPage);
    ASSERT_TRUE(Enabled(cmShowMoreSelections));
    Manager.Execute(cmShowMoreSelections);
    EXPECT_EQ(L.GetFirstVisiblePage(), 0);
}

TEST_F(ViewCommandsTest, ScrollBarMenuAndZoomStepsMoveTheView) {
    TDoc& Doc = Env.OpenGenerated(300);
    TDocLayout& L = DocLayout(Doc);
    L.PaginateAll();
    Options.View.Flags.ScrollBars = 3;
    EXPECT_FALSE(Enabled(cmVertScrollTop));
    ASSERT_TRUE(Enabled(cmVertScrollBottom));
    Manager.Execute(cmVertScrollBottom);
    EXPECT_GT(L.ScrollPos.Y, 0);
    EXPECT_FALSE(Enabled(cmVertScrollBottom));
    ASSERT_TRUE(Enabled(cmVertScrollTop));
    Manager.Execute(cmVertScrollTop);
    EXPECT_EQ(L.ScrollPos.Y, 0);
    // Without a vertical bar there is no menu of it.
    Options.View.Flags.ScrollBars = 1;
    EXPECT_FALSE(Enabled(cmVertScrollBottom));

    // The zoom steps ask the window's zoom at its centre, by the Ctrl step of 10 %.
    struct TZoomHost : TDocWindowCommands {
        std::vector<std::pair<int32_t, TDocForm::TZoomAtPointParam>> Asked;
        bool ExecuteWithParam(int32_t Command, const void* Param) override {
            Asked.push_back({Command, *static_cast<const TDocForm::TZoomAtPointParam*>(Param)});
            return true;
        }
    } ZoomHost;
    const TDocWindowServices Old = DocWindowServices();
    TDocWindowServices W = Old;
    W.Use(ZoomHost);
    SetDocWindowServices(W);
    Manager.Execute(cmZoomIn10);
    Manager.Execute(cmZoomOut10);
    SetDocWindowServices(Old);
    ASSERT_EQ(ZoomHost.Asked.size(), 2u);
    EXPECT_EQ(ZoomHost.Asked[0].first, cmZoomAtPoint);
    EXPECT_EQ(ZoomHost.Asked[0].second.ZoomIn, 1);
    EXPECT_EQ(ZoomHost.Asked[0].second.Step, 10);
    EXPECT_EQ(ZoomHost.Asked[1].second.ZoomIn, 0);
}

TEST_F(ViewCommandsTest, HeaderAndFooterEditingSwitchesPagesAndLinksSections) {
    TDoc& Doc = OpenTwoSections();
    TDocLayout& L = DocLayout(Doc);
    ASSERT_EQ(Doc.Sections.size(), 2u);
    int32_t SecondStart = -1;
    for (int32_t P = 0; P < L.PageCount() && SecondStart < 0; ++P)
        if (L.SectionOfPage(P) != L.SectionOfPage(0)) SecondStart = P;
    ASSERT_GT(SecondStart, 1) << "the first section needs two pages or more";

    Manager.Execute(cmHeaderFooter);
    ASSERT_NE(Doc.EditedHeaderFooter, nullptr);
    EXPECT_EQ(State(cmHeaderFooter), 0);
    EXPECT_EQ(Doc.EditedHeaderFooterPage, 0);
    TField* Header = L.Pages[0]->Header;
    EXPECT_EQ(Doc.EditedHeaderFooter, Header);
    // Header and footer of the same page by turns.
    Manager.Execute(cmSwitchBetweenHeaderAndFooter);
    EXPECT_EQ(Doc.EditedHeaderFooter, L.Pages[0]->Footer);
    Manager.Execute(cmSwitchBetweenHeaderAndFooter);
    EXPECT_EQ(Doc.EditedHeaderFooter, Header);
    // The body text (painted faintly meanwhile) hidden: the first page shows no ink below its
    // top margin. Shown again.
    auto BodyInked = [&] {
        const TPageSetup& PS = L.SectionOfPage(0)->PageSetup;
        platform::TDeviceContext DC(L.TwipsToZoomedX(PS.PageWidth) + 10,
                                    L.TwipsToZoomedY(PS.PageHeight) + 10);
        DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, clWhite);
        L.InvalidRegion = TRect{};
        L.Pages[0]->Paint(DC, 0, NotSet, 0);
        const int32_t TextTop = L.ZoomY(PS.TopMarginPx + L.Pages[0]->HeaderExtra);
        const TRect Ink =
            test::InkBox(DC, clWhite, 8, TRect{0, TextTop + 4, DC.Width(), TextTop + 200});
        return Ink.Right > Ink.Left;
    };
    ASSERT_TRUE(BodyInked());
    ASSERT_TRUE(Enabled(cmShowHideDocumentText));
    Manager.Execute(cmShowHideDocumentText);
    EXPECT_TRUE(Doc.Flag(dfHideBodyText));
    EXPECT_EQ(State(cmShowHideDocumentText), 0);
    EXPECT_FALSE(BodyInked());
    Manager.Execute(cmShowHideDocumentText);
    EXPECT_EQ(State(cmShowHideDocumentText), 1);
    EXPECT_TRUE(BodyInked());
    // The first section has no previous one to share with.
    EXPECT_FALSE(Enabled(cmSameAsPrevious));

    // The next pages of the first section show the same header: the next one to edit is the
    // second section's first page, whose header comes from the first section.
    Manager.Execute(cmNextHeaderFooter);
    EXPECT_EQ(Doc.EditedHeaderFooterPage, SecondStart);
    EXPECT_EQ(Doc.EditedHeaderFooter, Header);
    ASSERT_TRUE(Enabled(cmSameAsPrevious));
    EXPECT_EQ(State(cmSameAsPrevious), 0);

    // Unlinking needs no question; the section then has a header of its own.
    Manager.Execute(cmSameAsPrevious);
    EXPECT_TRUE(Env.Messages.Questions.empty());
    EXPECT_NE(Doc.EditedHeaderFooter, Header);
    EXPECT_EQ(State(cmSameAsPrevious), 1);
    // Linking again asks first; No keeps the section's own header.
    TField* Own = Doc.EditedHeaderFooter;
    Env.Messages.Answer = mbNo;
    Manager.Execute(cmSameAsPrevious);
    EXPECT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_EQ(Doc.EditedHeaderFooter, Own);

    // Back to the first section's last page.
    Manager.Execute(cmPreviousHeaderFooter);
    EXPECT_EQ(Doc.EditedHeaderFooterPage, SecondStart - 1);
    EXPECT_EQ(Doc.EditedHeaderFooter, Header);

    Manager.Execute(cmHeaderFooter);
    EXPECT_EQ(Doc.EditedHeaderFooter, nullptr);
    EXPECT_FALSE(Enabled(cmNextHeaderFooter));
}

// The Didido Vori's window: the command shows the standing bank's document (made on first use)
// and hides it again, without a question and without freeing it; shown again, it is the same
// document with the same content. Closing its window, or the bank starting anew while shown,
// only takes it out of the open documents.
TEST_F(ViewCommandsTest, DididoVoriWindowHidesAndShowsTheStandingBank) {
    struct TFreeBank {
        ~TFreeBank() { FreeStandingDididoVori(); }
    } FreeBank;
    TDocDispatcher& D = GetDocDispatcher();
    auto Listed = [&](const TDoc& Doc) { return D.IsOpenDocument(Doc); };
    EXPECT_TRUE(Enabled(cmDididoVoriWindow));
    EXPECT_EQ(State(cmDididoVoriWindow), 1);
    TDoc& Other = Env.OpenGenerated(2, "Collected");

    Manager.Execute(cmDididoVoriWindow);
    ASSERT_TRUE(IsDididoVoriOn());
    TDoc& Bank = StandingDididoVori().Doc();
    ASSERT_EQ(D.Docs.size(), 2u);
    EXPECT_EQ(D.Docs.back().get(), &Bank);
    EXPECT_EQ(GetActiveDoc(), &Bank);
    EXPECT_EQ(Bank.FileName, DididoVoriName);
    EXPECT_EQ(Main.Shown.back(), &Bank);
    EXPECT_EQ(State(cmDididoVoriWindow), 0);
    // The documents to reload next time leave it out.
    EXPECT_EQ(D.DocsToReloadText(), Other.FileName);

    Other.SetSelection(0, 0, 0, 9, 0);
    ASSERT_TRUE(StandingDididoVori().AppendSelection(Other));
    ASSERT_TRUE(Bank.Modified);
    const size_t QuestionsBefore = Env.Messages.Questions.size();

    struct TCycle {
        const char* What;
        std::function<void()> Hide;
        bool KeepsBank;
    };
    const TCycle Cycles[] = {
        {"the command", [&] { Manager.Execute(cmDididoVoriWindow); }, true},
        {"its window's close", [&] { EXPECT_TRUE(D.QueryCloseDocument(Bank)); }, true},
        {"a new bank", [&] { StandingDididoVori().Reset(); }, false},
    };
    for (const TCycle& C : Cycles) {
        SCOPED_TRACE(C.What);
        const TDoc* Before = &StandingDididoVori().Doc();
        if (!Listed(*Before)) Manager.Execute(cmDididoVoriWindow);
        ASSERT_TRUE(Listed(*Before));
        EXPECT_EQ(State(cmDididoVoriWindow), 0);
        C.Hide();
        EXPECT_EQ(Main.Hidden.back(), Before);
        EXPECT_FALSE(Listed(StandingDididoVori().Doc()));
        ASSERT_EQ(D.Docs.size(), 1u);
        EXPECT_EQ(D.Docs.front().get(), &Other);
        EXPECT_NE(GetActiveDoc(), Before);
        EXPECT_EQ(State(cmDididoVoriWindow), 1);
        EXPECT_EQ(Env.Messages.Questions.size(), QuestionsBefore);
        if (!C.KeepsBank) continue;
        EXPECT_EQ(&StandingDididoVori().Doc(), &Bank);
        EXPECT_FALSE(StandingDididoVori().IsEmpty());
        EXPECT_TRUE(Bank.Modified);
    }
    EXPECT_TRUE(StandingDididoVori().IsEmpty());
    EXPECT_FALSE(StandingDididoVori().Doc().Modified);
}

// Closing everything (the program's exit) asks about the documents first and hides the shown,
// modified bank last and without a question: a refusal leaves it shown. The exit's own save then
// writes the bank into its file, as the safe-copy timer does while the bank collects.
TEST_F(ViewCommandsTest, ClosingAllLeavesTheShownBankToTheExitSave) {
    struct TFreeBank {
        ~TFreeBank() { FreeStandingDididoVori(); }
    } FreeBank;
    TDocDispatcherSaveHost SaveHost;
    TFilesHooks Files = FilesHooks();
    Files.Save = &SaveHost;
    TFilesHooksScope FilesScope(Files);
    TDocDispatcher& D = GetDocDispatcher();
    TDoc& Other = Env.OpenGenerated(1, "Kept");
    Manager.Execute(cmDididoVoriWindow);
    TDoc& Bank = StandingDididoVori().Doc();
    Other.SetSelection(0, 0, 0, 4, 0);
    ASSERT_TRUE(StandingDididoVori().AppendSelection(Other));
    D.MoveDocument(1, 0); // the bank first: it still goes last
    Other.SetModified(true);

    Env.Messages.Answer = mbCancel;
    EXPECT_FALSE(D.CloseAllDocuments());
    EXPECT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_TRUE(D.IsOpenDocument(Bank));
    EXPECT_TRUE(D.IsOpenDocument(Other));

    Env.Messages.Answer = mbNo;
    EXPECT_TRUE(D.CloseAllDocuments());
    EXPECT_EQ(Env.Messages.Questions.size(), 2u);
    EXPECT_TRUE(D.Docs.empty());
    ASSERT_EQ(&StandingDididoVori().Doc(), &Bank);
    EXPECT_TRUE(Bank.Modified);

    // The exit saves it; so does the safe-copy timer, while the bank collects the clipboard.
    const std::string File = SaveHost.DididoVoriFileName();
    for (const bool Collects : {false, true}) {
        std::filesystem::remove(File);
        Options.View.DididoVori = Collects;
        D.SaveSafeCopies();
        EXPECT_EQ(std::filesystem::exists(File), Collects);
        EXPECT_EQ(Bank.Modified, !Collects);
    }
    Bank.SetModified(true);
    EXPECT_TRUE(SaveStandingDididoVori());
    EXPECT_FALSE(Bank.Modified);
    std::ifstream In(File, std::ios::binary);
    const std::string Saved((std::istreambuf_iterator<char>(In)), {});
    EXPECT_NE(Saved.find("Kept"), std::string::npos) << Saved;
    EXPECT_NE(Saved.find("\\dididovori"), std::string::npos);
    std::filesystem::remove(File);
}

} // namespace view_commands_test
} // namespace mv
