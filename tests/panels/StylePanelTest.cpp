// The styles tab: its rows and tree follow the sheet, re-basing by dragging refuses what
// would make a cycle or change nothing, the tab's commands (update, delete, apply, select
// paragraphs) act on the highlighted style, and the samples lend the document's list
// definitions and objects to the hidden renderer only while they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "panels/DocMapItems.h"
#include "panels/FormatPalette.h"
#include "panels/StylePanel.h"
#include "panels/StyleSheetEdit.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandHandlers.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace style_panel_test {

// Normal; Heading 1 on Normal; Heading 2 on Heading 1; Aside (italic) on Normal. The second
// paragraph is a Heading 1.
constexpr const char* SheetRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}"
    "{\\s1\\sbasedon0\\snext0\\b\\f0\\fs32 heading 1;}{\\s2\\sbasedon1\\snext0\\b\\f0\\fs28 "
    "heading "
    "2;}{\\s3\\sbasedon0\\snext3\\i\\f0\\fs24 Aside;}}"
    "\\pard\\s0\\f0\\fs24 First paragraph\\par\\pard\\s1\\b\\f0\\fs32 "
    "Title\\par\\pard\\s0\\f0\\fs24 "
    "Third paragraph\\par}";

class StylePanelTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        RegisterCommandHandlers(Manager);
        Open(SheetRtf);
    }
    void TearDown() override {
        FreeFormatPalette();
        TDialogTest::TearDown();
    }
    int32_t StyleNamed(const std::string& Name) { return Doc->Styles->IndexOfDisplayName(Name); }
    void Highlight(const std::string& Name) { DocPanels(*Doc).StylePanelItem = StyleNamed(Name); }
};

TEST_F(StylePanelTest, RebasingRefusesCyclesAndNoChange) {
    const int32_t Normal = 0, H1 = StyleNamed("Heading 1"), H2 = StyleNamed("Heading 2"),
                  Aside = StyleNamed("Aside");
    ASSERT_GE(H1, 0);
    ASSERT_GE(H2, 0);
    ASSERT_GE(Aside, 0);
    struct Case {
        int32_t Dragged, Target;
        bool Allowed;
    } Cases[] = {
        {H1, H2, false},     // onto a style derived from it
        {H1, Normal, false}, // onto its base already
        {H1, H1, false},     // onto itself
        {H2, Aside, true},   {Aside, H1, true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(CanRebaseStyle(*Doc->Styles, C.Dragged, C.Target), C.Allowed)
            << C.Dragged << " onto " << C.Target;

    const std::string Before = Rtf();
    EXPECT_FALSE(RebaseStyle(*Doc, H1, H2));
    EXPECT_EQ(Rtf(), Before);
    ASSERT_TRUE(RebaseStyle(*Doc, H2, Aside));
    EXPECT_EQ((*Doc->Styles)[H2].BasedOn, Aside);
    EXPECT_EQ(DocPanels(*Doc).StylePanelItem, H2);
    EXPECT_TRUE(Manager.Execute(cmUndo));
    EXPECT_EQ((*Doc->Styles)[H2].BasedOn, H1);
    EXPECT_EQ(Rtf(), Before);
}

TEST_F(StylePanelTest, CommandsActOnTheHighlightedStyle) {
    // Nothing stored: the current paragraph's style is the highlighted one.
    Doc->SetSelection(1, 0, 1, 2, 0);
    Doc->UpdateCurrentFormat();
    EXPECT_EQ(HighlightedStyle(*Doc), StyleNamed("Heading 1"));

    // Apply: the third paragraph takes Aside (italic).
    Highlight("Aside");
    Doc->SetSelection(2, 0, 2, 3, 0);
    EXPECT_TRUE(Manager.Execute(cmApplyHighlightedStyle));
    EXPECT_EQ(Doc->Par(2).ParFormat.Style, StyleNamed("Aside"));

    // Select paragraphs: the one Heading 1 paragraph; an unused style is told and changes
    // nothing.
    Highlight("Heading 1");
    EXPECT_TRUE(Manager.Execute(cmSelectStyleParagraphs));
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Caret.Par, 1);
    Env.Messages.Texts.clear();
    Highlight("Heading 2");
    EXPECT_TRUE(Manager.Execute(cmSelectStyleParagraphs));
    ASSERT_EQ(Env.Messages.Texts.size(), 1u);
    EXPECT_NE(Env.Messages.Texts[0].find("\"Heading 2\""), std::string::npos);

    // Delete: the default style is refused; a style with a derived one asks (No: alone), and
    // the highlight moves to its base in the new sheet.
    Env.Messages.Texts.clear();
    DocPanels(*Doc).StylePanelItem = 0;
    const std::string Before = Rtf();
    EXPECT_TRUE(Manager.Execute(cmDeleteStyle));
    EXPECT_EQ(Rtf(), Before);
    ASSERT_EQ(Env.Messages.Texts.size(), 1u);
    Highlight("Heading 1");
    Env.Messages.Answer = mbNo;
    EXPECT_TRUE(Manager.Execute(cmDeleteStyle));
    EXPECT_EQ(StyleNamed("Heading 1"), -1);
    ASSERT_GE(StyleNamed("Heading 2"), 0);
    EXPECT_EQ(DocPanels(*Doc).StylePanelItem, 0);
    EXPECT_TRUE(Manager.Execute(cmUndo));
    EXPECT_EQ(Rtf(), Before);
}

TEST_F(StylePanelTest, UpdateTakesTheSelectionsFormat) {
    Doc->SetSelection(0, 0, 0, 5, 0);
    TCharFormat Bold;
    ResetCharFormat(Bold);
    Bold.Bold = 1;
    TDocRange R;
    MakeRange(0, 0, 0, Doc->Par(0).CharCount(), R);
    Doc->FormatFont(nullptr, &R, 0, Bold);
    Doc->UpdateCurrentFormat();
    Highlight("Aside");
    const int32_t Aside = StyleNamed("Aside");
    EXPECT_TRUE(Manager.Execute(cmUpdateHighlightedStyle));
    TCharFormat C;
    TParFormat P;
    (*Doc->Styles)[Aside].GetEffectiveFormats(&C, &P, 0);
    EXPECT_EQ(C.Bold, 1);
    EXPECT_EQ(DocPanels(*Doc).StylePanelItem, Aside);
}

TEST_F(StylePanelTest, SamplesGiveBackWhatTheyBorrow) {
    auto List = std::make_unique<TAutoList>();
    TAutoList* Own = List.get();
    Doc->Lists.push_back(std::move(List));
    auto Object = std::make_unique<TDocObject>(Doc);
    TDocObject* Pic = Object.get();
    Doc->Objects.push_back(std::move(Object));
    TDoc& Renderer = GetFormatPalette().Doc();
    const size_t RendererLists = Renderer.Lists.size();

    std::unique_ptr<platform::TDeviceContext> Image =
        RenderStyleSample(*Doc, StyleNamed("Heading 1"), 160, 34);
    ASSERT_TRUE(Image);
    EXPECT_EQ(Image->Width(), 160);
    EXPECT_EQ(RenderStyleSample(*Doc, 99, 160, 34), nullptr);
    // Thrown out of the middle of a drawing: everything still goes back.
    try {
        TLentListDefinitions Lent(*Doc, Renderer);
        EXPECT_EQ(Pic->Doc, &Renderer);
        EXPECT_TRUE(Doc->Lists.empty() || Doc->Lists.back().get() != Own);
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_FALSE(Doc->Lists.empty());
    EXPECT_EQ(Doc->Lists.back().get(), Own);
    EXPECT_EQ(Pic->Doc, Doc);
    EXPECT_EQ(Renderer.Lists.size(), RendererLists);
}

TEST_F(StylePanelTest, ListDefinitionsComeBackUnlessApplied) {
    Doc->Lists.push_back(std::make_unique<TAutoList>());
    TAutoList& L = *Doc->Lists.back();
    const int32_t Start = L.Levels[0].Start;
    const std::string Before = Rtf();
    {
        // Cancelled (the edit simply goes): the definition is restored exactly.
        TStyleSheetEdit Edit(*Doc);
        L.Levels[0].Start = Start + 6;
        L.Levels[1].TextAfter = ")";
        EXPECT_TRUE(Edit.HasChanges());
    }
    EXPECT_EQ(L.Levels[0].Start, Start);
    EXPECT_EQ(L.Levels[1].TextAfter, "");
    try {
        TStyleSheetEdit Edit(*Doc);
        L.Levels[0].Start = Start + 6;
        throw std::runtime_error("refused");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(L.Levels[0].Start, Start) << "an edit left by an exception restores them too";
    {
        // Applied: the change keeps the new definition and one Undo restores the old one.
        TStyleSheetEdit Edit(*Doc);
        L.Levels[0].Start = Start + 6;
        Edit.MarkChanged(StyleNamed("Aside"));
        Edit.Apply();
    }
    EXPECT_EQ(L.Levels[0].Start, Start + 6);
    EXPECT_TRUE(Manager.Execute(cmUndo));
    EXPECT_EQ(L.Levels[0].Start, Start);
    EXPECT_EQ(Rtf(), Before);
}

TEST_F(StylePanelTest, PanelRowsAndTreeFollowTheSheet) {
    auto* Panel = new TStylePanel(nullptr);
    Panel->SetBounds(0, 0, 200, 400);
    Highlight("Aside");
    Panel->RefreshFrom(*Doc);
    std::vector<std::string> Rows;
    for (int i = 0; i < Panel->List->Count(); ++i)
        Rows.push_back(Panel->List->Items().Strings(i));
    EXPECT_EQ(Rows, (std::vector<std::string>{"Aside", "Heading 1", "Heading 2", "Normal"}));
    EXPECT_EQ(Panel->List->ItemIndex(), 0);
    // The tree: Normal at the top, Aside and Heading 1 under it, Heading 2 under Heading 1.
    ASSERT_EQ(Panel->Tree->TopCount(), 1);
    platform::TTreeNode* Root = Panel->Tree->TopItem(0);
    EXPECT_EQ(Root->Text(), "Normal");
    ASSERT_EQ(Root->Count(), 2);
    EXPECT_EQ(Root->Item(1)->Text(), "Heading 1");
    ASSERT_EQ(Root->Item(1)->Count(), 1);
    EXPECT_EQ(Root->Item(1)->Item(0)->Text(), "Heading 2");
    ASSERT_TRUE(Panel->Tree->Selected());
    EXPECT_EQ(Panel->Tree->Selected()->Text(), "Aside");

    // Descriptions only with the option on.
    Options.Internal.StlPal_ShowDesc = false;
    EXPECT_EQ(Panel->DescriptionOf(StyleNamed("Aside")), "");
    Options.Internal.StlPal_ShowDesc = true;
    EXPECT_EQ(Panel->DescriptionOf(StyleNamed("Aside")).rfind("Aside\r", 0), 0u);

    // Dragging in the tree re-bases; the next refresh shows the new tree.
    Panel->BeginDrag(StyleNamed("Heading 2"));
    EXPECT_TRUE(Panel->DropOn(StyleNamed("Aside")));
    Panel->RefreshFrom(*Doc);
    EXPECT_EQ(Panel->Tree->TopItem(0)->Item(0)->Text(), "Aside");
    EXPECT_EQ(Panel->Tree->TopItem(0)->Item(0)->Count(), 1);
    delete Panel;
}

// Enter in the list of samples applies the highlighted style, as a double click does.
TEST_F(StylePanelTest, EnterInTheListAppliesTheHighlightedStyle) {
    auto* Panel = new TStylePanel(nullptr);
    Panel->SetBounds(0, 0, 200, 400);
    Highlight("Aside");
    Panel->RefreshFrom(*Doc);
    Doc->SetSelection(2, 0, 2, 3, 0);
    // The panel runs its commands through the program's command manager.
    TCommandManager& Program = GetCommandManager();
    Program.SetHost(&Host);
    Program.SetCommandWindows(&Windows);
    RegisterCommandHandlers(Program);
    test::SendKey(Panel->List, platform::VK_RETURN);
    EXPECT_EQ(Doc->Par(2).ParFormat.Style, StyleNamed("Aside"));
    Program.SetCommandWindows(nullptr);
    Program.SetHost(nullptr);
    delete Panel;
}

TEST_F(StylePanelTest, HintsAndDragFeedback) {
    auto* Panel = new TStylePanel(nullptr);
    Panel->SetBounds(0, 0, 90, 400);
    Highlight("Aside");
    Panel->RefreshFrom(*Doc);
    // The description of the row under the pointer, at most one and a half times as wide as
    // the list, asked again every 300 ms.
    platform::THintInfo Info;
    Info.CursorPos = TPoint{5, 5};
    ASSERT_TRUE(Panel->List->OnHintShow);
    Panel->List->OnHintShow(Panel->List, Info);
    EXPECT_EQ(platform::TStrings::ToAnsi(Info.Hint).rfind("Aside\r", 0), 0u);
    EXPECT_EQ(Info.HintMaxWidth, Panel->List->Width() * 3 / 2);
    EXPECT_EQ(Info.ReshowTimeout, 300);
    // Shown, the description is broken into lines that narrow width allows.
    Panel->List->SetShowHint(true);
    if (Panel->List->ShowHintAt(TPoint{5, 5})) {
        const std::string Shown = platform::TStrings::ToAnsi(platform::ShownHint());
        EXPECT_GT(std::count(Shown.begin(), Shown.end(), '\n'), 2) << Shown;
    }
    Options.Internal.StyleManViewKind = 0;
    Panel->ArrangeControls();
    platform::THintInfo TreeInfo;
    TreeInfo.CursorPos = TPoint{-50, -50};
    Panel->Tree->OnHintShow(Panel->Tree, TreeInfo);
    EXPECT_TRUE(TreeInfo.Hint.empty()) << "no node, no hint";

    // Dragging Heading 1: its own base and the style derived from it refuse the drop, with
    // the no-drop pointer; another style accepts it; the node under the pointer is selected.
    Panel->BeginDrag(StyleNamed("Heading 1"));
    EXPECT_FALSE(Panel->DragOver(StyleNamed("Heading 2")));
    EXPECT_EQ(Panel->Tree->Cursor(), platform::crNoDrop);
    ASSERT_TRUE(Panel->Tree->Selected());
    EXPECT_EQ(Panel->Tree->Selected()->Text(), "Heading 2");
    EXPECT_FALSE(Panel->DragOver(0));
    EXPECT_TRUE(Panel->DragOver(StyleNamed("Aside")));
    EXPECT_EQ(Panel->Tree->Cursor(), platform::crDrag);
    EXPECT_EQ(Panel->Tree->Selected()->Text(), "Aside");
    EXPECT_EQ(DocPanels(*Doc).StylePanelItem, StyleNamed("Aside")) << "moved before the drop";
    Panel->EndDrag();
    EXPECT_EQ(Panel->Tree->Cursor(), platform::crDefault);
    Options.Internal.StyleManViewKind = 1;
    delete Panel;
}

// The rows are drawn in the colour scheme's colours: its window (page) colour around the
// sample and its frame colour around an unselected row.
TEST_F(StylePanelTest, RowsTakeTheColourSchemesColours) {
    TColorManager Colors;
    TColorManager* Old = ColorManager;
    ColorManager = &Colors;
    const std::string Kept = Options.Colors.Colors;
    TColorScheme Scheme;
    Scheme.Colors[csPageBackground] = 0x3060C0;
    Scheme.Colors[csPageBorderShadow] = 0x123456;
    Options.Colors.Colors = Scheme.SaveToText();
    Colors.LoadSchemePalette();
    ASSERT_EQ(Colors.GetCurrentPalette()[csPageBackground].Color, TColor(0x3060C0));
    std::unique_ptr<platform::TDeviceContext> Sample =
        RenderStyleSample(*Doc, StyleNamed("Normal"), 160, 34);
    ASSERT_TRUE(Sample);
    EXPECT_EQ(Sample->GetPixel(158, 1), TColor(0x3060C0)) << "the row's ground";

    auto* Panel = new TStylePanel(nullptr);
    Panel->SetBounds(0, 0, 200, 400);
    Highlight("Aside");
    Panel->RefreshFrom(*Doc);
    const platform::TBitmapPixels Shot = test::GrabImage(Panel->List);
    const TRect Row = Panel->List->ItemRect(1); // "Heading 1", not selected
    ASSERT_FALSE(Shot.Empty());
    const uint32_t Frame =
        Shot.Pixels[size_t(Row.Top + 1) * size_t(Shot.Width) + size_t(Row.Left + 5)];
    // 0x123456 as BGR is red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(Frame & 0xFFFFFF, 0x563412u) << std::hex << Frame;
    delete Panel;
    Options.Colors.Colors = Kept;
    ColorManager = Old;
}

// A sample whose text is indented past most of the row is moved left so that its text starts
// at four fifths of the row: it shows instead of an empty row.
TEST_F(StylePanelTest, ADeeplyIndentedSampleStillShows) {
    const int32_t Aside = StyleNamed("Aside");
    (*Doc->Styles)[Aside].ParFormat.LeftIndent = 7200; // five inches
    std::unique_ptr<platform::TDeviceContext> Image = RenderStyleSample(*Doc, Aside, 160, 34);
    ASSERT_TRUE(Image);
    const TColor Blank = Image->GetPixel(2, 2);
    int32_t Inked = 0, FirstInk = 160;
    for (int32_t y = 0; y < 34; ++y)
        for (int32_t x = 0; x < 160; ++x)
            if (Image->GetPixel(x, y) != Blank) {
                ++Inked;
                FirstInk = std::min(FirstInk, x);
            }
    EXPECT_GT(Inked, 20);
    EXPECT_GE(FirstInk, 10 + 160 * 8 / 10 - 4);
}

} // namespace style_panel_test
} // namespace mv
