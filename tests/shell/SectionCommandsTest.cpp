/*
 * Runs the section, format-brush and colour-reduction commands against real documents and checks
 * both when they are enabled and what they change. Each test opens an RTF text through the
 * document dispatcher, then sends command ids to a command manager that holds just the handler
 * from MakeSectionCommands. The manager learns the active document from THost, while the
 * highlighted section comes from TMain, installed as the main window's roles. Section positions
 * are read through SectionsByStart, so UpdateSectionBounds has to run after a change that adds or
 * removes sections and before the next look at them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Sections.h"
#include "foundation/FormatDescr.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace section_commands_test {

// Stands in for the main window: a test sets Highlighted to choose the section the commands act
// on, null meaning none, and reads the two counters to see what the commands asked for.
struct TMain : TInterfaceRefresh, TWindowModes, TDocWindowArea, TSidePanels {
    TSection* Highlighted = nullptr;
    int Focused = 0, Refreshes = 0;
    int32_t ToolMode() override { return 0; }
    void RequestUpdateUI() override { ++Refreshes; }
    TSection* HighlightedSection(TDoc&) override { return Highlighted; }
    void FocusDocWindow(TDoc&) override { ++Focused; }
};

// Doc stays null until Open sets it, which is how the first test gets its state without a
// document.
struct THost : TCommandHost {
    TDoc* Doc = nullptr;
    TDoc* ActiveDoc() override { return Doc; }
};

// Two sections: "Paragraph 0" and "Paragraph 1" with a next-page break, then "Paragraph 2"
// and "Paragraph 3" in two columns.
constexpr const char* TwoSections =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
    "\\pard\\s0\\f0\\fs24 Paragraph 0\\par Paragraph 1\\sect\\sectd\\cols2\\pard\\s0\\f0\\fs24 "
    "Paragraph 2\\par Paragraph 3\\par}";

class SectionCommandsTest : public ::testing::Test {
protected:
    TMain Main;
    // Env takes its roles from Main, so Main has to be declared first. Destruction runs the other
    // way: Env withdraws the roles while Main still exists.
    test::TShellTestEnv Env{Main};
    TCommandManager Manager;
    THost Host;
    TDoc* Doc = nullptr;
    // The two format clipboards are globals that outlive a test, so copies are taken as the
    // fixture is built and TearDown puts them back.
    TFontFormatClipboard SavedFontClip = FontFormatClipboard;
    TParFormatClipboard SavedParClip = ParFormatClipboard;

    void SetUp() override {
        Manager.SetHost(&Host);
        Manager.AddHandler(MakeSectionCommands(), {TCommandRange::Sections});
    }
    void TearDown() override {
        FontFormatClipboard = SavedFontClip;
        ParFormatClipboard = SavedParClip;
    }
    void Open(const std::string& Rtf) {
        const std::string Path = (Env.Dir / ("s" + std::to_string(++Opened) + ".rtf")).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before OpenFile reads it.
        std::ofstream(Path, std::ios::binary) << Rtf;
        ASSERT_TRUE(GetDocDispatcher().OpenFile(Path));
        // The dispatcher's list owns the document; Doc and Host.Doc merely point to it, and Env's
        // destructor ends it.
        Doc = GetDocDispatcher().Docs.back().get();
        Host.Doc = Doc;
        Doc->UpdateSectionBounds();
    }
    TSection& Section(size_t i) { return *Doc->SectionsByStart[i]; }
    // The range runs to CharCount(), which counts the closing mark too: 12 for "Paragraph 1",
    // whose returned text is the 11 visible characters.
    std::string Text(int32_t Par) {
        std::string S;
        TDocRange R;
        MakeRange(Par, 0, Par, Doc->Par(Par).CharCount(), R);
        Doc->GetRangeText(R, S);
        return S;
    }
    int Opened = 0;
};

TEST_F(SectionCommandsTest, EnabledStatesOverTheRange) {
    const int32_t Ids[] = {cmPictureFormat,
                           cmReduceColors16,
                           cmApplyDocumentTemplate,
                           cmApplyBrushFormat,
                           cmColumns,
                           cmSectionBreakContinuous,
                           cmGoToHighlightedSection,
                           cmMergeWithPreviousSection,
                           cmMergeWithNextSection,
                           cmDeleteSection,
                           cmInsertSectionBreak,
                           cmPageNumberingFormat,
                           cmInsertPageNumbers,
                           cmPaletteAddFormat,
                           cmPaletteApply,
                           TCommandId(17999)};
    // With no active document every id is off, even those that need neither a highlighted section
    // nor a special caret position.
    for (int32_t Id : Ids)
        EXPECT_FALSE(Manager.IsCommandEnabled(Id)) << Id;

    Open(TwoSections);
    ASSERT_EQ(Doc->SectionsByStart.size(), 2u);
    // The caret at the start of the text, no section highlighted.
    // The picture, columns and page numbers commands run their dialogs from the panels' table;
    // the shell's handler leaves them enabled; so are the format palette's commands.
    const std::set<int32_t> Enabled = {
        cmApplyBrushFormat, cmInsertSectionBreak,  17999,
        cmPictureFormat,    cmColumns,             cmInsertPageNumbers,
        cmPageNumberingFormat, cmPaletteAddFormat, cmPaletteApply};
    // Compares both ways: an id missing from Enabled must be off. The merge and delete commands
    // are off here because Highlighted is null, the break kinds because the caret is not on a
    // break.
    for (int32_t Id : Ids)
        EXPECT_EQ(Manager.IsCommandEnabled(Id), Enabled.count(Id) > 0) << Id;

    // The caret on the first section's break, also beyond the paragraph's last character.
    const int32_t BreakPar = Section(0).LastPar;
    // The break is the last character of its paragraph: after the 11 characters of "Paragraph 1"
    // it has index 11.
    const int32_t BreakChar = Doc->Par(BreakPar).CharCount() - 1;
    Doc->SetCaretAt(BreakPar, BreakChar, 0, 4);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmSectionBreakOddPage));
    Doc->SetCaretAt(BreakPar, BreakChar - 1, 0, 4);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmSectionBreakOddPage));
    // Writes the field directly to put the caret one past the break, at 12, which still counts as
    // being on it.
    Doc->Caret.Char = BreakChar + 1;
    EXPECT_TRUE(Manager.IsCommandEnabled(cmSectionBreakOddPage));
    TField Area;
    // The caret stays where the break commands were just enabled, so the header or footer being
    // edited is what turns them off. Area is local, so the pointer must be cleared before the test
    // ends, as the document lives longer.
    Doc->EditedHeaderFooter = &Area;
    EXPECT_FALSE(Manager.IsCommandEnabled(cmSectionBreakOddPage));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmInsertSectionBreak));
    Doc->EditedHeaderFooter = nullptr;

    // The first section highlighted has no previous one, the last no next one.
    struct TCase {
        size_t Highlighted;
        bool Previous, Next;
    };
    // The first element has to name TCase, since the list's element type is deduced from it and
    // bare braces give none.
    for (TCase C : {TCase{0, false, true}, {1, true, false}}) {
        Main.Highlighted = &Section(C.Highlighted);
        EXPECT_TRUE(Manager.IsCommandEnabled(cmGoToHighlightedSection));
        EXPECT_TRUE(Manager.IsCommandEnabled(cmSelectHighlightedSection));
        EXPECT_TRUE(Manager.IsCommandEnabled(cmDeleteSection));
        EXPECT_EQ(Manager.IsCommandEnabled(cmMergeWithPreviousSection), C.Previous);
        EXPECT_EQ(Manager.IsCommandEnabled(cmMergeWithNextSection), C.Next);
    }
}

TEST_F(SectionCommandsTest, ChangingTheBreakAtTheCaret) {
    Open(TwoSections);
    const int32_t BreakPar = Section(0).LastPar;
    Doc->SetCaretAt(BreakPar, Doc->Par(BreakPar).CharCount() - 1, 0, 4);
    ASSERT_EQ(Section(0).Format.Kind(), sbNextPage);
    // Counted from here because opening the document and moving the caret may already have asked
    // for refreshes.
    const int Refreshes = Main.Refreshes;
    ASSERT_TRUE(Manager.Execute(cmSectionBreakContinuous));
    // The kind belongs to the section that the break closes, so Section(0) changes and not the one
    // after it.
    EXPECT_EQ(Section(0).Format.Kind(), sbContinuous);
    Manager.Execute(cmSectionBreakOddPage);
    EXPECT_EQ(Section(0).Format.Kind(), sbOddPage);
    // Each command asks for a refresh (the document's own changes ask for more).
    EXPECT_GE(Main.Refreshes, Refreshes + 2);
}

TEST_F(SectionCommandsTest, DeletingTheLastSectionLeavesItsSettingsAndOneParagraphEnd) {
    Open(TwoSections);
    Main.Highlighted = &Section(1);
    ASSERT_EQ(Section(1).Format.ColumnCount, 2);
    ASSERT_EQ(Section(0).Format.ColumnCount, 1);
    const int32_t Body = Doc->StoryCounts[stBody];
    const size_t Undo = Doc->UndoList.size();
    ASSERT_TRUE(Manager.Execute(cmDeleteSection));
    Doc->UpdateSectionBounds();
    ASSERT_EQ(Doc->Sections.size(), 1u);
    // The remaining text takes over the deleted section's settings: its column count goes from 1
    // to 2.
    EXPECT_EQ(Section(0).Format.ColumnCount, 2);
    // A paragraph end stands where the break was.
    ASSERT_EQ(Doc->StoryCounts[stBody], Body - 2);
    EXPECT_EQ(Text(0), "Paragraph 0");
    EXPECT_EQ(Text(1), "Paragraph 1");
    // 11 visible characters and the paragraph mark at index 11 make 12, so the break was replaced
    // and no empty paragraph was left behind.
    EXPECT_EQ(Doc->Par(1).CharCount(), 12);
    EXPECT_EQ(Doc->Par(1).Chars.Data[11], scParMark);
    EXPECT_EQ(Main.Focused, 1);

    // One undo step gives both sections back.
    ASSERT_EQ(Doc->UndoList.size(), Undo + 1);
    Doc->Undo();
    Doc->UpdateSectionBounds();
    ASSERT_EQ(Doc->SectionsByStart.size(), 2u);
    EXPECT_EQ(Doc->StoryCounts[stBody], Body);
    EXPECT_EQ(Section(0).Format.ColumnCount, 1);
    EXPECT_EQ(Section(1).Format.ColumnCount, 2);
    EXPECT_EQ(Text(2), "Paragraph 2");
}

// Here the break goes together with the text before it, so the second section keeps its own two
// columns and its "Paragraph 2" moves up from index 2 to 0.
TEST_F(SectionCommandsTest, DeletingTheFirstSectionKeepsTheRest) {
    Open(TwoSections);
    Main.Highlighted = &Section(0);
    ASSERT_TRUE(Manager.Execute(cmDeleteSection));
    Doc->UpdateSectionBounds();
    ASSERT_EQ(Doc->Sections.size(), 1u);
    EXPECT_EQ(Section(0).Format.ColumnCount, 2);
    EXPECT_EQ(Text(0), "Paragraph 2");
}

TEST_F(SectionCommandsTest, SelectingAndMergingTheHighlightedSection) {
    Open(TwoSections);
    Main.Highlighted = &Section(1);
    ASSERT_TRUE(Manager.Execute(cmSelectHighlightedSection));
    ASSERT_TRUE(Doc->HasSelection());
    TDocRange Span;
    Doc->Selection->GetSpan(Span);
    EXPECT_EQ(Span.From.Par, Section(1).FirstPar);
    EXPECT_EQ(Span.From.Char, 0);
    EXPECT_EQ(Span.To.Par, Section(1).LastPar);
    // The caret ends at the start of the selected section, not at its end.
    EXPECT_EQ(Doc->Caret.Par, Section(1).FirstPar);
    EXPECT_EQ(Main.Focused, 1);

    Main.Highlighted = &Section(0);
    ASSERT_TRUE(Manager.Execute(cmGoToHighlightedSection));
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_EQ(Doc->Caret.Par, 0);

    // Section(0) is still the highlighted one, so this joins it with the section after it.
    ASSERT_TRUE(Manager.Execute(cmMergeWithNextSection));
    Doc->UpdateSectionBounds();
    EXPECT_EQ(Doc->Sections.size(), 1u);
}

TEST_F(SectionCommandsTest, TheBrushApplyStepLetsTheSelectionGoUnlessTheToolSwitchRunsIt) {
    Open(TwoSections);
    // Bold is the one attribute set after the reset, so finding it in the text shows that the
    // brush was applied.
    ResetCharFormat(FontFormatClipboard.CharFormat);
    FontFormatClipboard.CharFormat.Bold = 1;
    FontFormatClipboard.Filled = true;
    ResetParFormat(ParFormatClipboard.ParFormat);
    ParFormatClipboard.StyleName.clear();
    for (bool ToolSwitch : {false, true}) {
        // Each pass uses a paragraph of its own; otherwise the bold left by the first pass would
        // satisfy the check in the second.
        const int32_t Par = ToolSwitch ? 1 : 0;
        Doc->SetSelection(Par, 0, Par, 4, 0);
        // The scope object lives to the end of the loop body, so the flag has this pass's value
        // while the command runs.
        TStateFlagScope Applying(Manager, TCommandStateFlags::BrushApplying, ToolSwitch);
        ASSERT_TRUE(Manager.Execute(cmApplyBrushFormat));
        TCharFormat F;
        Doc->GetParCharFormat(Par, 1, F);
        EXPECT_EQ(F.Bold, 1) << ToolSwitch;
        // The selection survives only in the pass with the flag set.
        EXPECT_EQ(Doc->HasSelection(), ToolSwitch);
    }
}

TEST_F(SectionCommandsTest, ColourReductionNeedsASelectedPictureWithMoreColours) {
    Open("{\\rtf1\\ansi a{\\pict\\emfblip\\picwgoal1440\\pichgoal1440 0a0b0c}b\\par}");
    ASSERT_EQ(Doc->Objects.size(), 1u);
    TDocObject& Picture = *Doc->Objects.front();
    ASSERT_TRUE(Picture.Image);
    // Set by hand so that the result does not depend on the picture data. With 20 colours,
    // reducing to 2 or 16 takes some away, while 32 and 256 are already above the count.
    Picture.Image->ColorCount = 20;
    EXPECT_FALSE(Manager.IsCommandEnabled(cmReduceColors16)); // nothing selected
    // The paragraph reads "a", picture, "b", so characters 1 to 2 select exactly the picture.
    Doc->SetSelection(0, 1, 0, 2, 0);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmReduceColors2));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmReduceColors16));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmReduceColors32));
    EXPECT_FALSE(Manager.IsCommandEnabled(cmReduceColors256));
}

} // namespace section_commands_test
} // namespace mv
