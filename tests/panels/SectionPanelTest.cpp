// The sections panel: the description of a section for a few set-ups, its layout into lines
// and links, the hints, and the panel's links changing the document as one undoable step.
#include <gtest/gtest.h>

#include "document/Sections.h"
#include "foundation/CommandIds.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "panels/DocMapItems.h"
#include "panels/DocPreviewForm.h"
#include "panels/SectionPanel.h"
#include "panels/SectionRules.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace {

// Three sections, the first two ending in continuous breaks; the second in two columns with
// a line between.
constexpr const char* ThreeSectionsRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 "
    "Normal;}}\\sectd\\sbknone\\pard\\s0 First\\par\\sect\\sectd\\sbknone\\cols2\\linebetcol "
    "Second\\par\\sect\\sectd\\sbknone Third\\par}";

// The description without its control codes (links keep their text).
std::string Plain(const std::string& T) {
    std::string S;
    bool InId = false;
    for (char C : T) {
        if (C == scIdStart)
            InId = true;
        else if (C == scIdEnd)
            InId = false;
        else if (C == scLineEnd)
            S += '\n';
        else if (C == scExpanded)
            S += "[-]";
        else if (C == scCollapsed)
            S += "[+]";
        else if (C == scChecked)
            S += "[x]";
        else if (C == scUnchecked)
            S += "[ ]";
        else if (!InId && static_cast<unsigned char>(C) >= 32)
            S += C == NoBreakSpace ? ' ' : C;
    }
    return S;
}

bool Has(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

class SectionPanelTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        SavedCategories = Options.Internal.SectMan_PropCategories;
        Options.Internal.SectMan_PropCategories = 255;
    }
    void TearDown() override {
        Options.Internal.SectMan_PropCategories = SavedCategories;
        TDialogTest::TearDown();
    }
    std::string Describe(int32_t k, uint32_t Expanded = 255) {
        return Plain(BuildSectionDescription(*Doc, k, Expanded));
    }
    int32_t SavedCategories = 255;
};

TEST_F(SectionPanelTest, OneSectionHasNoBreaksAndCollapsedCategoriesShowOnlyTheirTitle) {
    Open();
    const std::string All = Describe(0);
    EXPECT_FALSE(Has(All, "Breaks")) << All;
    EXPECT_EQ(All.rfind("[-]Page Settings:\n", 0), 0u) << All;
    EXPECT_TRUE(Has(All, "Paper format: ")) << All;
    EXPECT_TRUE(Has(All, "portrait orientation. Change...")) << All;
    EXPECT_TRUE(Has(All, "[ ]Mirror margins in all the document sections.")) << All;
    EXPECT_TRUE(Has(All, "1 column. Change...")) << All;
    EXPECT_TRUE(Has(All, "Default number format: 1, 2, 3, 4, 5...; numbering continues from "
                         "previous section. Change..."))
        << All;
    EXPECT_TRUE(Has(All, "No own Odd Page header. Create")) << All;
    EXPECT_TRUE(Has(All, "[ ]Different header and footer on the first page of Section 1.")) << All;
    EXPECT_TRUE(Has(All, Doc->SectionsByStart[0]->PageSetup.SuppressEndnotes
                             ? "[x]Suppress endnotes"
                             : "[ ]Suppress endnotes"))
        << All;

    const std::string Collapsed = Describe(0, 255u & ~2u);
    EXPECT_EQ(Collapsed.rfind("[+]Page Settings\n\n[-]Column Settings:", 0), 0u) << Collapsed;
    EXPECT_FALSE(Has(Collapsed, "Paper format"));
}

TEST_F(SectionPanelTest, ContinuousBreaksNameTheSectionWhosePagesAreShown) {
    Open(ThreeSectionsRtf);
    ASSERT_EQ(Doc->SectionsByStart.size(), 3u);
    const std::string First = Describe(0);
    EXPECT_TRUE(Has(First, "[-]Breaks:\nContinuous section break after.")) << First;
    EXPECT_FALSE(Has(First, "before.")) << First;
    const std::string Second = Describe(1);
    EXPECT_TRUE(Has(Second, "Continuous section break before.\nContinuous section break after."))
        << Second;
    EXPECT_TRUE(Has(Second, "2 columns; equal column width; line between columns. Change..."))
        << Second;
    EXPECT_TRUE(Has(Second, "the pages of Section 2 currently display with the margins and page "
                            "format of Section 1. This is because Section 2 is separated from "
                            "Section 1 by a Continuous Section Break."))
        << Second;
    const std::string Third = Describe(2);
    EXPECT_TRUE(Has(Third, "by a series of Continuous Section Breaks.")) << Third;
    EXPECT_TRUE(Has(Third, "separating Section 3 from Section 2.\nClick here to change break type"))
        << Third;
    EXPECT_FALSE(Has(Third, "after.")) << Third;
}

TEST(SectionRules, LayoutBreaksAtSpacesAndFindsLinks) {
    // Every character 6 pixels wide, bold ones 7.
    const TSectCharWidth Width = [](char, const TSectFontState& S) { return S.Bold ? 7 : 6; };
    const std::string ViewEdit =
        MakeSectionLink(15, std::string("View") + NoBreakSpace + "/" + NoBreakSpace + "Edit");
    const std::string Text =
        "Blank Odd Page header. " + ViewEdit + " or " + MakeSectionLink(17, "Delete") + "\rnext";
    for (int32_t W = 70; W <= 400; W += 7) {
        const auto Lines = LayoutSectionText(Text, W, Width);
        std::string Joined;
        for (const TSectPropLine& L : Lines) {
            const std::string Part = Text.substr(size_t(L.Start), size_t(L.Count));
            // "View / Edit" stays on one line whatever the width.
            if (Has(Plain(Part), "View")) EXPECT_TRUE(Has(Plain(Part), "View / Edit")) << W;
            int32_t Sum = 0;
            for (int32_t X : L.Widths)
                Sum += X;
            if (L.Count > 1 && Plain(Part).find(' ') != std::string::npos)
                EXPECT_LE(Sum, W + 6) << W << " " << Plain(Part);
            Joined += Part;
        }
        EXPECT_EQ(Joined, Text) << "every character on some line, once";
        EXPECT_EQ(Plain(Text.substr(size_t(Lines.back().Start))), "next") << W;
    }
    const auto Links = SectionTextLinks(Text);
    ASSERT_EQ(Links.size(), 2u);
    EXPECT_EQ(Links[0].Id, 15);
    EXPECT_EQ(Links[1].Id, 17);
    EXPECT_FALSE(Links[0].Title);

    // One wide line: "Blank Odd Page header. " is 23 characters from x = 5; the link's text
    // starts after its codes.
    const auto Lines = LayoutSectionText(Text, 1000, Width);
    EXPECT_EQ(SectionLinkAt(Lines, Links, 0, 5, 13, 5 + 23 * 6 + 2, 6), 0);
    EXPECT_EQ(SectionLinkAt(Lines, Links, 0, 5, 13, 5 + 2, 6), -1) << "plain text";
    EXPECT_EQ(SectionLinkAt(Lines, Links, 0, 5, 13, 5 + 40 * 6, 6), 1) << "Delete";
    EXPECT_EQ(SectionLinkAt(Lines, Links, 0, 5, 13, 990, 6), -1) << "beyond the line's end";
    EXPECT_EQ(SectionLinkAt(Lines, Links, 1, 5, 13, 5 + 23 * 6 + 2, 6), -1) << "scrolled away";
}

TEST(SectionRules, HintsAndPointer) {
    const struct {
        int32_t Id;
        const char* Hint;
        bool Finger;
    } Cases[] = {
        {3, "", false},
        {slBreakBefore, "Click to change break type", true},
        {slColumns, "Click to change column settings of highlighted section", true},
        {slMargins, "Click to change page margins of highlighted section", true},
        {slMirrorMargins, "", false},
        {14 + 4 * 5 + 0, "Click to create footer for highlighted section", true},
        {14 + 4 * 1 + 1, "Click to view header", true},
        {14 + 4 * 3 + 3, "Click to delete footer", true},
        {slDifferentOddEven, "", false},
        {slEndnotes, "Click to change the footnote/endnote options", true},
        {slSectionFirst + 1, "Click to highlight Section 2", true},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(SectionLinkHint(C.Id), C.Hint) << C.Id;
        TSectPropHLink L;
        L.Id = C.Id;
        EXPECT_EQ(SectionLinkShowsFinger(L), C.Finger) << C.Id;
        L.Title = true;
        EXPECT_FALSE(SectionLinkShowsFinger(L)) << C.Id;
    }
}

TEST_F(SectionPanelTest, LinksHighlightToggleAndSelectionAcrossSections) {
    Open(ThreeSectionsRtf);
    EXPECT_EQ(CaretSectionIndex(*Doc), 0);
    Doc->SetSelection(0, 0, Doc->SectionsByStart[1]->FirstPar, 2, 0);
    EXPECT_EQ(CaretSectionIndex(*Doc), -1) << "a selection over two sections";
    Doc->SetCaretAt(0, 0, -1, 0);

    RunSectionLink(*Doc, slSectionFirst + 2);
    EXPECT_EQ(SectionPanelItem(*Doc), Doc->SectionsByStart[2]);
    RunSectionLink(*Doc, 1);
    EXPECT_EQ(Options.Internal.SectMan_PropCategories, 255 & ~2);
    RunSectionLink(*Doc, 1);
    EXPECT_EQ(Options.Internal.SectMan_PropCategories, 255);

    // A check box toggles its option for the highlighted section alone, one undo.
    const std::string Before = Rtf();
    RunSectionLink(*Doc, slDifferentFirstPage);
    EXPECT_EQ(Doc->SectionsByStart[2]->PageSetup.DifferentFirstPage, 1);
    EXPECT_EQ(Doc->SectionsByStart[0]->PageSetup.DifferentFirstPage, 0);
    EXPECT_TRUE(Has(Describe(2), "[x]Different header and footer on the first page of Section 3."));
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before);

    // Asked to activate the first-page option first: No creates nothing.
    Env.Messages.Answer = mbNo;
    RunSectionLink(*Doc, 14 + 4 * 4 + shCreate);
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_TRUE(Has(Env.Messages.Questions[0], "\"Different header and footer on the first page "
                                               "of Section 3\" before a First Page header"));
    EXPECT_EQ(Rtf(), Before);
}

// The second section shows the first one's header: the description says so, and its link
// gives the second section a copy of its own as one undoable change.
TEST_F(SectionPanelTest, InheritedHeaderAndTheSectionsOwnCopy) {
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\sectd{\\header "
         "Head text\\par}\\pard First\\par\\sect\\sectd Second\\par}");
    ASSERT_EQ(Doc->SectionsByStart.size(), 2u);
    ASSERT_NE(Doc->SectionsByStart[0]->HeaderFooterAreas[1], nullptr);
    ASSERT_EQ(Doc->SectionsByStart[1]->HeaderFooterAreas[1], nullptr);
    EXPECT_TRUE(Has(Describe(0), "Odd Page header. View / Edit or Delete")) << Describe(0);
    EXPECT_TRUE(Has(Describe(1), "Section 2 has no defined individual Odd Page header. The Odd "
                                 "pages of Section 2 are currently using the Odd Page header of "
                                 "Section 1. Create own Odd Page header for Section 2."))
        << Describe(1);
    const std::string Before = Rtf();
    const size_t Undos = Doc->UndoList.size();
    RunSectionLink(*Doc, slSectionFirst + 1);
    RunSectionLink(*Doc, slHeaderFooterFirst + 4 * 1 + shCreateOwn);
    EXPECT_NE(Doc->SectionsByStart[1]->HeaderFooterAreas[1], nullptr);
    EXPECT_NE(Doc->SectionsByStart[1]->HeaderFooterAreas[1],
              Doc->SectionsByStart[0]->HeaderFooterAreas[1]);
    EXPECT_TRUE(Has(Describe(1), "Odd Page header. View / Edit or Delete")) << Describe(1);
    EXPECT_GT(Doc->UndoList.size(), Undos);
    if (Doc->EditedHeaderFooter) Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    Doc->Undo(); // one undo
    EXPECT_EQ(Doc->SectionsByStart[1]->HeaderFooterAreas[1], nullptr);
    EXPECT_EQ(Rtf(), Before);
}

// "Create" makes the area (and the first section's other missing ones) as one undoable change
// and edits it in place; an area no page of the section would show is taken back at once;
// "Delete" removes a section's own area and its text as one undoable change.
TEST_F(SectionPanelTest, AreasCreatedUndoneWhenUnseenAndDeleted) {
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard One page\\par}");
    TSection* S = Doc->SectionsByStart[0];
    const std::string Before = Rtf();
    const size_t Undos = Doc->UndoList.size();
    RunSectionLink(*Doc, slHeaderFooterFirst + 4 * 1 + shCreate); // Odd Page header
    TField* Odd = S->HeaderFooterAreas[1];
    ASSERT_NE(Odd, nullptr);
    for (TField* Area : S->HeaderFooterAreas)
        EXPECT_NE(Area, nullptr) << "the first section holds all six";
    EXPECT_EQ(Doc->EditedHeaderFooter, Odd);
    EXPECT_EQ(Doc->UndoList.size(), Undos + 1);
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    EXPECT_TRUE(Has(Describe(0), "Blank Odd Page header.") ||
                Has(Describe(0), "No own Odd Page header."))
        << Describe(0);
    Doc->Undo();
    EXPECT_EQ(S->HeaderFooterAreas[1], nullptr);
    EXPECT_EQ(Rtf(), Before);

    // An Even Page header on a document of one (odd) page: the option is switched on when
    // asked, the area made and taken back, nothing left to redo.
    Env.Messages.Answer = mbYes;
    RunSectionLink(*Doc, slHeaderFooterFirst + 4 * 0 + shCreate);
    EXPECT_EQ(S->PageSetup.DifferentOddEven, 1);
    EXPECT_EQ(S->HeaderFooterAreas[0], nullptr);
    EXPECT_FALSE(Doc->CanRedo());
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_EQ(Env.Messages.Infos[0], "This header cannot be created because currently no page of "
                                     "the required type belongs to Section 1.\rPlease create the "
                                     "required page type for Section 1, and try again.");
    Doc->Undo(); // the option
    EXPECT_EQ(Rtf(), Before);

    // The second section's own header deleted: its text goes, the first one shows again.
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\sectd{\\header First "
         "head\\par}\\pard One\\par\\sect\\sectd{\\header Second head\\par}Two\\par}");
    ASSERT_EQ(Doc->SectionsByStart.size(), 2u);
    const std::string Two = Rtf();
    ASSERT_TRUE(Has(Two, "Second head"));
    RunSectionLink(*Doc, slSectionFirst + 1);
    RunSectionLink(*Doc, slHeaderFooterFirst + 4 * 1 + shDelete);
    EXPECT_EQ(Doc->SectionsByStart[1]->HeaderFooterAreas[1], nullptr);
    EXPECT_FALSE(Has(Rtf(), "Second head"));
    EXPECT_TRUE(Has(Describe(1), "using the Odd Page header of Section 1")) << Describe(1);
    Doc->Undo();
    EXPECT_EQ(Rtf(), Two);
}

// "View / Edit" on an Even Page header with text that no page shows: the question offers a
// preview, Yes shows the header's text on its own in the preview window, which scrolls with
// its keys and closes with Escape; the document is untouched.
TEST_F(SectionPanelTest, UnseenAreaWithTextOpensInThePreviewWindow) {
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\facingp\\sectd{\\headerl "
         "Even head\\par}{\\headerr Odd head\\par}\\pard One page\\par}");
    TSection* S = Doc->SectionsByStart[0];
    ASSERT_NE(S->HeaderFooterAreas[0], nullptr);
    const std::string Before = Rtf();
    int Shown = 0;
    bool Picture = false;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto* F = dynamic_cast<TDocPreviewForm*>(C);
        ASSERT_NE(F, nullptr);
        ++Shown;
        Picture = F->HasPicture();
        EXPECT_TRUE(F->PreviewKey(platform::VK_END));
        EXPECT_EQ(F->VertBar->Position(), F->VertBar->Max());
        EXPECT_TRUE(F->PreviewKey(platform::VK_HOME));
        EXPECT_EQ(F->VertBar->Position(), 0);
        EXPECT_FALSE(F->PreviewKey('A'));
        EXPECT_TRUE(F->PreviewKey(platform::VK_ESCAPE));
        EXPECT_EQ(F->ModalResult(), platform::mrCancel);
    };
    for (TMessageButton Answer : {mbNo, mbYes}) {
        Env.Messages.Clear();
        Env.Messages.Answer = Answer;
        RunSectionLink(*Doc, slHeaderFooterFirst + 4 * 0 + shViewEdit);
        ASSERT_EQ(Env.Messages.Questions.size(), 1u);
        EXPECT_TRUE(Has(Env.Messages.Questions[0],
                        "Would you like to preview the contents of this header in a separate "
                        "window?"));
    }
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, 1) << "only Yes shows it";
    EXPECT_TRUE(Picture);
    EXPECT_EQ(Doc->EditedHeaderFooter, nullptr);
    EXPECT_EQ(Rtf(), Before);
}

// The panel lists the sections, follows the caret until a row is chosen, greys a selection
// over two sections, and scrolls a description longer than its box.
TEST_F(SectionPanelTest, PanelFollowsTheCaretAndScrollsItsDescription) {
    Open(ThreeSectionsRtf);
    platform::TForm* Window = platform::TForm::Create<platform::TForm>(nullptr);
    Window->SetBounds(0, 0, 220, 320);
    auto* Panel = new TSectionPanel(Window);
    Panel->SetParent(Window);
    Panel->SetAlign(platform::alClient);
    Window->Show();
    Panel->RefreshFrom(*Doc);
    EXPECT_EQ(Panel->SectionsLst->Count(), 3);
    EXPECT_EQ(Panel->SectionsLst->Items().Strings(2), "Section 3");
    EXPECT_EQ(Panel->SectionsLst->ItemIndex(), 0);
    EXPECT_FALSE(Panel->PropBox->Grey());

    TSectPropBox& Box = *Panel->PropBox;
    // Over a link: the finger, and the link's hint asked again every 300 ms.
    TPoint At{};
    ASSERT_TRUE(Box.LinkPoint(slBreakAfter, At));
    test::SendMouse(&Box, platform::mbLeft, At.X, At.Y, {}, test::TMouseKind::Move);
    EXPECT_EQ(Box.Cursor(), crFinger);
    platform::THintInfo Info;
    Info.CursorPos = At;
    ASSERT_TRUE(Box.OnHintShow);
    Box.OnHintShow(&Box, Info);
    EXPECT_EQ(platform::TStrings::ToAnsi(Info.Hint), "Click to change break type");
    EXPECT_EQ(Info.ReshowTimeout, 300);
    ASSERT_GT(int32_t(Box.Lines().size()), Box.VisibleLines());
    ASSERT_TRUE(Box.ScrollBar()->Visible());
    EXPECT_LE(Box.ScrollBar()->Left() + Box.ScrollBar()->Width(), Box.Width());
    Box.ScrollBar()->SetPosition(3);
    EXPECT_EQ(Box.FirstVisible(), 3);
    Box.ScrollBar()->SetPosition(100000);
    EXPECT_EQ(Box.FirstVisible(), int32_t(Box.Lines().size()) - Box.VisibleLines());
    // The wheel: up a notch from the end, a page with Shift, never past the top.
    const int32_t Last = Box.FirstVisible();
    test::SendWheel(&Box, 120, 10, 10);
    EXPECT_LT(Box.FirstVisible(), Last);
    EXPECT_EQ(Box.ScrollBar()->Position(), Box.FirstVisible());
    const int32_t Before = Box.FirstVisible();
    test::SendWheel(&Box, -120, 10, 10, {platform::ssShift});
    EXPECT_EQ(Box.FirstVisible(), std::min(Last, Before + Box.VisibleLines() - 1));
    test::SendWheel(&Box, 120 * 50, 10, 10);
    EXPECT_EQ(Box.FirstVisible(), 0);

    // The caret in the third section: the highlight follows it.
    Doc->SetCaretAt(Doc->SectionsByStart[2]->FirstPar, 1, -1, 0);
    Panel->RefreshFrom(*Doc);
    EXPECT_EQ(Panel->SectionsLst->ItemIndex(), 2);
    // A chosen section stays while the caret stays.
    RunSectionLink(*Doc, slSectionFirst + 0);
    Panel->RefreshFrom(*Doc);
    EXPECT_EQ(Panel->SectionsLst->ItemIndex(), 0);
    // A selection over two sections.
    Doc->SetSelection(0, 0, Doc->SectionsByStart[1]->FirstPar, 2, 0);
    Panel->RefreshFrom(*Doc);
    EXPECT_EQ(Panel->SectionsLst->ItemIndex(), -1);
    EXPECT_TRUE(Box.Grey());
    EXPECT_EQ(Box.Text(), "<No section selected>");
    EXPECT_FALSE(Box.ScrollBar()->Visible());
    delete Window;
}

} // namespace
} // namespace mv
