/*
 * Runs the font commands through a command manager on a small RTF document and checks the
 * character formats, command states, undo list and repaint requests that result. The fixture
 * registers the font handler and a recorder for the parameterised font range, then points the host
 * at the opened document. Tests select text, execute a command and read the format back. The tool
 * mode decides where a change goes: with 0 it reaches the document, with 2 the format brush held
 * in the global FontFormatClipboard. That global is saved, cleared for the test and put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace font_commands_test {

// The main window's side as the commands see it: it supplies the tool mode and counts the
// notifications sent back.
struct TMain : TInterfaceRefresh, TWindowModes {
    int Tool = 0;
    int Refreshes = 0, BrushChanges = 0, ToolRepaints = 0, PaletteRepaints = 0;
    int32_t ToolMode() override { return Tool; }
    void RequestUpdateUI() override { ++Refreshes; }
    void FormatBrushFormatChanged() override { ++BrushChanges; }
    void RepaintToolStates() override { ++ToolRepaints; }
    void RepaintFormatPalette() override { ++PaletteRepaints; }
};

// The commands get their document from here and not from the dispatcher, so a test that opens
// another document must set Doc itself; null means no document is open.
struct THost : TCommandHost {
    TDoc* Doc = nullptr;
    TDoc* ActiveDoc() override { return Doc; }
};

// Records the font face commands that reach the parameterised range.
struct TFaceLog : TCommandHandler {
    std::vector<std::pair<int32_t, std::string>> Ran;
    bool Execute(TCommandManager&, int32_t Command, const void* Param) override {
        // Param is untyped; the cast holds because commands in this range pass a std::string. The
        // text is copied, so the log does not depend on the caller's string.
        Ran.push_back({Command, *static_cast<const std::string*>(Param)});
        return true;
    }
};

class FontCommandsTest : public ::testing::Test {
protected:
    TMain Main;
    // Env takes a reference to Main while it is constructed, so Main has to be declared before it.
    test::TShellTestEnv Env{Main};
    TCommandManager Manager;
    THost Host;
    TFaceLog* Faces = nullptr;
    // Initialised with the fixture, before SetUp clears the global, so it holds the value to
    // restore.
    TFontFormatClipboard SavedClip = FontFormatClipboard;
    TDoc* Doc = nullptr;

    void SetUp() override {
        Manager.SetHost(&Host);
        Manager.AddHandler(MakeFontCommands(), {TCommandRange::Font});
        auto Log = std::make_unique<TFaceLog>();
        // The raw pointer is taken before the move; from then on the manager owns the log and
        // Faces just reads it.
        Faces = Log.get();
        Manager.AddHandler(std::move(Log), {TCommandRange::ParamFont});
        FontFormatClipboard = TFontFormatClipboard{};
        // Three paragraphs "Paragraph n" in the Normal style.
        const std::string Path = (Env.Dir / "font.rtf").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before OpenFile reads it.
        std::ofstream(Path, std::ios::binary)
            << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
               "{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
               "\\pard\\s0\\f0\\fs24 Paragraph 0\\par Paragraph 1\\par Paragraph 2\\par }";
        ASSERT_TRUE(GetDocDispatcher().OpenFile(Path));
        Doc = GetDocDispatcher().Docs.back().get();
        Host.Doc = Doc;
    }
    void TearDown() override { FontFormatClipboard = SavedClip; }

    // To is exclusive: Select(0, 0, 4) covers characters 0 to 3.
    void Select(int32_t Par, int32_t From, int32_t To) { Doc->SetSelection(Par, From, Par, To, 0); }
    TCharFormat At(int32_t Par, int32_t Char) {
        TCharFormat F;
        Doc->GetParCharFormat(Par, Char, F);
        return F;
    }
};

TEST_F(FontCommandsTest, EnabledStatesOverTheRange) {
    struct TCase {
        int32_t Id;
        bool WithDoc, WithBrush;
    };
    // Without a document only Clear Language History runs.
    const TCase Cases[] = {
        {cmFontFormat, true, true}, // the panels' font dialog runs it
        {cmFindFontFormat, true, true},
        {cmReplaceFontFormat, true, true},
        {cmCopyFontFormat, true, true},
        {cmPasteFontFormat, false, false},
        {cmOpenFontBox, true, true},
        {cmOpenFontSizeBox, true, true},
        {cmSymbolFont, true, true},
        {cmBold, true, true},
        {cmUnderlineColor, true, false},
        {cmUnderline, true, true},
        {cmDoubleWaveUnderline, true, true},
        {cmShrinkFontSize, true, false},
        {cmGrowFontSizePredefined, true, false},
        {cmProportionalFontScaling, true, true}, // its dialog's table entry decides
        {cmShrinkPageCount, true, true},
        {cmResetFontFormat, true, false},
        {cmCompressText, true, false},
        {cmOffsetDown, true, false},
        {cmLanguage, true, true}, // its dialog's table entry decides
        {cmFindLanguage, true, true},
        {cmDefaultLanguage, true, true},
        {cmApplyHighlight, true, true},
        {cmApplyFontColor, true, true},
        {cmClearLanguageHistory, true, true},
        {TCommandId(12999), true, true},
    };
    // The tool mode is set before each query because the enabled state depends on it: Underline
    // Color, for example, is available for the document but not for the brush.
    for (const TCase& C : Cases) {
        Main.Tool = 0;
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.WithDoc) << C.Id;
        Main.Tool = 2;
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.WithBrush) << C.Id;
    }
    Main.Tool = 0;
    FontFormatClipboard.Filled = true;
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPasteFontFormat));
    // Shrink Page Count is not for a header or footer being edited.
    TField Area;
    // Area is a local, so the document's pointer to it is cleared again before the test ends.
    Doc->EditedHeaderFooter = &Area;
    EXPECT_FALSE(Manager.IsCommandEnabled(cmShrinkPageCount));
    Doc->EditedHeaderFooter = nullptr;

    // The clipboard is still filled here, so Paste Font Format shows that a missing document
    // disables it anyway.
    Host.Doc = nullptr;
    for (const TCase& C : Cases)
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.Id == cmClearLanguageHistory) << C.Id;
}

TEST_F(FontCommandsTest, CommandsOfMissingWindowsChangeNothing) {
    // With text selected, a command that did apply something would leave an undo entry. Execute
    // still returns true, meaning the command was handled.
    Select(0, 0, 4);
    const size_t Undo = Doc->UndoList.size();
    for (int32_t Id : {cmLanguage, cmOpenFontBox})
        EXPECT_TRUE(Manager.Execute(Id)) << Id;
    EXPECT_EQ(Doc->UndoList.size(), Undo);
    EXPECT_TRUE(Env.Messages.Texts.empty());
}

TEST_F(FontCommandsTest, BoldOverAMixedSelectionSetsItThenRemovesIt) {
    Select(0, 0, 4);
    ASSERT_TRUE(Manager.Execute(cmBold));
    EXPECT_EQ(At(0, 0).Bold, 1);
    EXPECT_EQ(At(0, 5).Bold, 0);
    Select(0, 0, 9);
    // A state of 0 means checked, 1 unchecked and 2 mixed. Here characters 0 to 3 are bold and 4
    // to 8 are not, so the answer is 2, and the next Bold sets the whole range before another one
    // removes it.
    EXPECT_EQ(Manager.GetCommandState(cmBold), 2);
    Manager.Execute(cmBold);
    for (int c : {0, 4, 8})
        EXPECT_EQ(At(0, c).Bold, 1) << c;
    EXPECT_EQ(Manager.GetCommandState(cmBold), 0);
    Manager.Execute(cmBold);
    for (int c : {0, 4, 8})
        EXPECT_EQ(At(0, c).Bold, 0) << c;
    EXPECT_EQ(Manager.GetCommandState(cmBold), 1);
}

TEST_F(FontCommandsTest, SwitchingAnAttributeOnTurnsItsPartnerOffInOneOperation) {
    struct TCase {
        int32_t First, Second;
        // On is the attribute Second sets; Off is the one First had set and Second must clear.
        int32_t TCharFormat::*On;
        int32_t TCharFormat::*Off;
    };
    const TCase Cases[] = {
        {cmAllCaps, cmSmallCaps, &TCharFormat::SmallCaps, &TCharFormat::AllCaps},
        {cmSmallCaps, cmAllCaps, &TCharFormat::AllCaps, &TCharFormat::SmallCaps},
        {cmStrikeout, cmDoubleStrikeout, &TCharFormat::DoubleStrike, &TCharFormat::Strike},
        {cmDoubleStrikeout, cmStrikeout, &TCharFormat::Strike, &TCharFormat::DoubleStrike},
    };
    int32_t Par = 0;
    for (const TCase& C : Cases) {
        // Four cases share three paragraphs. The last returns to paragraph 0, where the first left
        // small caps, which do not affect the strikeout pair.
        Select(Par % 3, 0, 4);
        Manager.Execute(C.First);
        ASSERT_EQ(At(Par % 3, 1).*C.Off, 1) << C.First;
        const size_t Undo = Doc->UndoList.size();
        Manager.Execute(C.Second);
        EXPECT_EQ(At(Par % 3, 1).*C.On, 1) << C.Second;
        EXPECT_EQ(At(Par % 3, 1).*C.Off, 0) << C.Second;
        // At most one new entry: setting one attribute and clearing its partner as two operations
        // would add two, and a single Undo would then leave the text half changed.
        EXPECT_LE(Doc->UndoList.size(), Undo + 1);
        ++Par;
    }
}

// All underline kinds share one field, so choosing another kind replaces the value (1 becomes 3)
// and repeating the same kind clears it to 0. Script works alike, with 1 for superscript and 2 for
// subscript.
TEST_F(FontCommandsTest, UnderlineKindsAndScriptPositionsToggle) {
    Select(0, 0, 4);
    Manager.Execute(cmUnderline);
    EXPECT_EQ(At(0, 1).Underline, 1);
    Manager.Execute(cmDoubleUnderline);
    EXPECT_EQ(At(0, 1).Underline, 3);
    EXPECT_EQ(Manager.GetCommandState(cmDoubleUnderline), 0);
    Manager.Execute(cmDoubleUnderline);
    EXPECT_EQ(At(0, 1).Underline, 0);
    Manager.Execute(cmDoubleWaveUnderline + 1); // 12169 acts as Double Wave Underline
    EXPECT_EQ(At(0, 1).Underline, 43);

    Manager.Execute(cmSuperscript);
    EXPECT_EQ(At(0, 1).Script, 1);
    Manager.Execute(cmSuperscript);
    EXPECT_EQ(At(0, 1).Script, 0);
    Manager.Execute(cmSubscript);
    EXPECT_EQ(At(0, 1).Script, 2);
    Manager.Execute(cmSuperscript);
    EXPECT_EQ(At(0, 1).Script, 1);
}

TEST_F(FontCommandsTest, HighlightAndFontColourButtonsSetThenRemoveTheirColour) {
    Options.Internal.HiliteCol = 0x00FFFF;
    Options.Internal.FontCol = 0x0000FF;
    Select(1, 0, 4);
    Manager.Execute(cmApplyHighlight);
    EXPECT_EQ(At(1, 2).Highlight, 0x00FFFF);
    EXPECT_FALSE(Doc->HasSelection()); // the highlight collapses the selection
    // The range has to be selected again, or the second press would not find the highlighted text
    // and could not remove the colour.
    Select(1, 0, 4);
    Manager.Execute(cmApplyHighlight);
    EXPECT_EQ(At(1, 2).Highlight, AutoColor);

    Select(1, 0, 4);
    Manager.Execute(cmApplyFontColor);
    EXPECT_EQ(At(1, 2).Color, 0x0000FF);
    EXPECT_TRUE(Doc->HasSelection()); // the font colour keeps it
    Manager.Execute(cmApplyFontColor);
    EXPECT_EQ(At(1, 2).Color, AutoColor);
}

TEST_F(FontCommandsTest, TheFormatBrushCarriesTheChangeInsteadOfTheDocument) {
    ResetCharFormat(FontFormatClipboard.CharFormat);
    // In the brush, 0 switches an attribute off, 1 switches it on and NotSet leaves the target
    // text's own value alone.
    FontFormatClipboard.CharFormat.Bold = 0;
    FontFormatClipboard.CharFormat.Italic = 1;
    FontFormatClipboard.Filled = true;
    Main.Tool = 2;
    Select(0, 0, 4);
    // The brush's own format answers the check state.
    EXPECT_EQ(Manager.GetCommandState(cmItalic), 0);
    EXPECT_EQ(Manager.GetCommandState(cmBold), 1);
    const size_t Undo = Doc->UndoList.size();
    // A brush that sets bold off stops carrying bold; one that leaves it unset gets it.
    Manager.Execute(cmBold);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, NotSet);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Italic, 1);
    Manager.Execute(cmBold);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, 1);
    // Superscript on a brush without it stops carrying the position.
    FontFormatClipboard.CharFormat.Script = 0;
    Manager.Execute(cmSuperscript);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Script, NotSet);
    // Two Bold commands and one Superscript make three changes, and the brush reports each one
    // once.
    EXPECT_EQ(Main.BrushChanges, 3);
    EXPECT_EQ(Main.ToolRepaints, 3);
    EXPECT_EQ(Doc->UndoList.size(), Undo);
    EXPECT_EQ(At(0, 1).Bold, 0);
}

TEST_F(FontCommandsTest, CopyFontFormatTakesTheDocumentsFormatAndPasteAppliesIt) {
    Select(0, 0, 4);
    Manager.Execute(cmBold);
    Manager.Execute(cmItalic);
    // With the brush on, the copy still comes from the document.
    ResetCharFormat(FontFormatClipboard.CharFormat);
    // The brush gets an underline the document lacks, so the 0 expected below can come only from
    // the document.
    FontFormatClipboard.CharFormat.Underline = 3;
    Main.Tool = 2;
    Select(0, 0, 4);
    ASSERT_TRUE(Manager.Execute(cmCopyFontFormat));
    EXPECT_TRUE(FontFormatClipboard.Filled);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, 1);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Italic, 1);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Underline, 0);
    EXPECT_EQ(Main.PaletteRepaints, 1);

    Main.Tool = 0;
    Select(2, 0, 4);
    Manager.Execute(cmPasteFontFormat);
    EXPECT_EQ(At(2, 1).Bold, 1);
    EXPECT_EQ(At(2, 1).Italic, 1);
    // Character 6 lies outside the pasted range of 0 to 3 and stays plain.
    EXPECT_EQ(At(2, 6).Bold, 0);
}

TEST_F(FontCommandsTest, StepsResetAndTheSymbolFace) {
    Select(0, 0, 4);
    const TCharFormat Before = At(0, 1);
    struct TCase {
        int32_t Id;
        int32_t TCharFormat::*Field;
        int32_t Delta;
    };
    // The steps add up on the same text and are compared with the format before the first one, so
    // Shrink expects 0: it takes back the 2 that Grow added.
    for (TCase C : {TCase{cmGrowFontSize, &TCharFormat::Size, 2},
                    {cmShrinkFontSize, &TCharFormat::Size, 0},
                    {cmExpandText, &TCharFormat::Spacing, 2},
                    {cmOffsetUp, &TCharFormat::VertOffset, 1}}) {
        Manager.Execute(C.Id);
        EXPECT_EQ(At(0, 1).*C.Field, Before.*C.Field + C.Delta) << C.Id;
    }
    Manager.Execute(cmGrowFontSizePredefined);
    // The predefined sizes come from a list, so the test asks just for a larger size, not for a
    // fixed step.
    EXPECT_GT(At(0, 1).Size, Before.Size);

    Manager.Execute(cmBold);
    ASSERT_EQ(At(0, 1).Bold, 1);
    Select(0, 0, 4);
    // Reset returns to the paragraph style's values. The text started in plain Normal, so
    // Before.Size is the size expected again.
    Manager.Execute(cmResetFontFormat);
    EXPECT_EQ(At(0, 1).Bold, 0);
    EXPECT_EQ(At(0, 1).Size, Before.Size);

    // Symbol Font hands the work on: it runs the font name command with the face as its parameter,
    // which the recorder catches.
    Manager.Execute(cmSymbolFont);
    ASSERT_EQ(Faces->Ran.size(), 1u);
    EXPECT_EQ(Faces->Ran[0], (std::pair<int32_t, std::string>{cmFontName, "Symbol"}));
}

TEST_F(FontCommandsTest, ClearLanguageHistoryNeedsNoDocument) {
    // The history is filled first, so that finding it empty proves the command ran.
    GetLangManager().AddToHistory(0x409);
    GetLangManager().AddToHistory(0x407);
    Host.Doc = nullptr;
    ASSERT_TRUE(Manager.Execute(cmClearLanguageHistory));
    EXPECT_TRUE(GetLangManager().History.empty());
}

TEST_F(FontCommandsTest, ShrinkPageCountTakesOffAPageOrSaysWhyNot) {
    // One page: nothing to shrink.
    const size_t Undo = Doc->UndoList.size();
    // With a single page the command still counts as handled, but it shows one information message
    // and leaves no undo entry.
    ASSERT_TRUE(Manager.Execute(cmShrinkPageCount));
    EXPECT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_EQ(Doc->UndoList.size(), Undo);

    TDoc& Long = Env.OpenGenerated(60);
    Host.Doc = &Long;
    // Pages are laid out in full before both counts, since a count taken from an unfinished or
    // outdated layout would prove nothing.
    Pagination().PaginateAll(Long);
    const int32_t Pages = Pagination().PageCount(Long);
    // A document of one page would take the message path tested above, and the comparison below
    // could not succeed.
    ASSERT_GT(Pages, 1);
    Manager.Execute(cmShrinkPageCount);
    Pagination().PaginateAll(Long);
    EXPECT_LT(Pagination().PageCount(Long), Pages);
}

} // namespace font_commands_test
} // namespace mv
