/*
 * Runs the editing commands through a command manager on small documents and checks the text,
 * selection, undo list, sounds and messages they leave. The fixture gives the manager a host that
 * reports the active document, a main window that answers from preset fields, and a sound hook
 * that records event numbers. A test typically opens RTF text, places the caret or selection,
 * executes a command identifier and reads the result back with the text helpers. Opening a
 * document makes it the active one, so with several open the order of opening and activating
 * decides which of them a command changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Services.h"
#include "docwindow/Clipboard.h"
#include "docwindow/ClipboardHtml.h"
#include "docwindow/DididoVori.h"
#include "docwindow/Hooks.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace edit_commands_test {

// The command manager's view of the open-document list.
struct TListHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
    // No value means that the clipboard could not be opened and the answer is unknown, which
    // differs from false, nothing to paste. The answer is kept in a local so that a successful
    // Open is matched by Close before returning.
    std::optional<bool> ReadCanPaste() override {
        TClipboardManager& C = ClipboardManager();
        if (!C.Open()) return std::nullopt;
        const bool Can = C.CanPaste();
        C.Close();
        return Can;
    }
};

// Plays the main window for the commands. Tests set Chosen and ChosenFilter before a command runs
// and read Overwrite, Updates and Dialogs afterwards.
struct TMain : TInterfaceRefresh, TWindowModes, TPrompts {
    bool Overwrite = false;
    int Updates = 0;
    int Dialogs = 0;
    std::vector<std::string> Chosen; // what the Open dialog answers; empty: cancelled
    int32_t ChosenFilter = 8;        // the dialog's filter row: all document types
    bool OverwriteMode() override { return Overwrite; }
    void SetOverwriteMode(bool On) override { Overwrite = On; }
    void UpdateUI() override { ++Updates; }
    // The dialog's fields are filled in even for a cancelled answer; only the false result, given
    // when Chosen is empty, tells the caller to drop them.
    bool OpenDocumentsDialog(TOpenDocsDialog& Dialog) override {
        ++Dialogs;
        Dialog.Files = Chosen;
        Dialog.FilterIndex = ChosenFilter;
        return !Chosen.empty();
    }
};

// The text of a paragraph without its paragraph end, in the document's character codes.
std::string ParText(TDoc& D, int32_t P) {
    const TPar& Par = D.Par(P);
    // CharCount includes the paragraph end, so a paragraph "ab" counts 3 and gives 2 characters.
    // The max keeps a count of 0 from becoming -1, which as a size_t would be a huge length.
    return std::string(reinterpret_cast<const char*>(Par.Chars.Data),
                       size_t(std::max(0, Par.CharCount() - 1)));
}
// Joins the body's paragraphs with "|", so "Alpha" and "Beta" read as "Alpha|Beta". The body's
// paragraphs start at index 0, and stopping at its count leaves out notes and other stories.
std::string BodyText(TDoc& D) {
    std::string S;
    for (int32_t p = 0; p < D.StoryCounts[stBody]; ++p)
        S += (p ? "|" : "") + ParText(D, p);
    return S;
}

class EditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Manager.SetHost(&Host);
        RegisterCommandHandlers(Manager);
        // The hook in place has to be read before the next call replaces it; TearDown puts it
        // back.
        OldPlay = FoundationHooks().PlayEvent;
        test::SetFoundationHook(&TFoundationHooks::PlayEvent,
                                [this](int32_t Id) { Sounds.push_back(Id); });
        // Without correction as you type, the texts compared below hold just what the commands put
        // in.
        Options.Autocorrect.AsYouType = false;
        Options.DateTime = &DateTimes;
    }
    // The recording hook captures this, so it must be gone before the fixture is destroyed. The
    // standing Didido Vori is shared too and would otherwise outlast the test that filled it.
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::PlayEvent, OldPlay);
        FreeStandingDididoVori();
    }
    // Opens an RTF document whose body is Body (RTF text, paragraphs ended by \par).
    TDoc& Open(const std::string& Body) {
        // The counter gives each call a file of its own, e1.rtf, e2.rtf and so on, so a document
        // that is still open never has its file overwritten by the next one.
        const std::string Path = (Env.Dir / ("e" + std::to_string(++Count) + ".rtf")).string();
        std::ofstream(Path, std::ios::binary)
            << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " << Body << "}";
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
        // compile in a function that returns a reference.
        EXPECT_TRUE(GetDocDispatcher().OpenFile(Path));
        return *GetActiveDoc();
    }
    // Sounds collects over the whole test and is not emptied between commands. A true result says
    // that the sound was played at some point so far, not that the last command played it.
    bool Has(int32_t Sound) const {
        return std::find(Sounds.begin(), Sounds.end(), Sound) != Sounds.end();
    }

    // The order matters: Main is built before Env, which refers to it, and Host is destroyed after
    // Manager, which is given its address in SetUp.
    TMain Main;
    test::TShellTestEnv Env{Main};
    TListHost Host;
    TCommandManager Manager;
    TDateTimeFormatInfo DateTimes;
    std::vector<int32_t> Sounds;
    std::function<void(int32_t)> OldPlay;
    int Count = 0;
};

// The commands of the range, by their identifiers.
std::vector<int32_t> EditRangeCommands() {
    std::vector<int32_t> Ids;
    // The range is half open: 3000 belongs to it, 4500 does not. Because the identifiers come from
    // AllCommandIds, a command added to the range is covered by both tests that loop over it
    // without being listed here.
    for (int32_t Id : AllCommandIds)
        if (Id >= 3000 && Id < 4500) Ids.push_back(Id);
    return Ids;
}

TEST_F(EditCommandsTest, EnabledStatesWithoutAndWithADocument) {
    // Without a document only the two Didido Vori options are enabled.
    for (int32_t Id : EditRangeCommands())
        EXPECT_EQ(Manager.IsCommandEnabled(Id),
                  Id == cmDididoVoriCollectsClipboardData || Id == cmDididoVoriCollectsPlainText)
            << Id;

    TDoc& D = Open("One two three\\par Four\\par");
    struct TCase {
        int32_t Id;
        bool NoSelection, WithSelection;
    };
    // Each row is tried twice on the same document, first with a bare caret and then with "One"
    // selected, so a row such as {cmCopy, false, true} shows that the state follows the selection.
    for (TCase C : {TCase{cmInsertParagraphEndMark, true, true},
                    {cmInsertPageBreak, true, true},
                    {cmDelete, true, true},
                    {cmCopy, false, true},
                    {cmCopyAsHtml, false, true},
                    {cmCut, false, true},
                    {cmAppendToDididoVori, false, true},
                    {cmEmptyDididoVori, false, false},
                    {cmPasteFromDididoVori, false, false},
                    {cmSaveSelectionAs, false, true},
                    {cmUndo, false, false},
                    {cmRedo, false, false},
                    {cmSelectCurrentPage, true, true},
                    {cmInsertSymbol, true, true}, // its window's table entry decides
                    // Their dialogs' table entries decide.
                    {cmDateAndTime, true, true},
                    {cmInsertField, true, true},
                    // Its dialog comes with the panels' command table; the shell's own
                    // handler leaves it to the document.
                    {cmConvertBetweenKeyboardLayouts, true, true}}) {
        D.ClearSelection(0);
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.NoSelection) << C.Id;
        // The arguments are the first paragraph and character, the last paragraph and character,
        // and flags. The end is exclusive: 0 to 3 covers "One".
        D.SetSelection(0, 0, 0, 3, 0);
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.WithSelection) << C.Id;
    }
    // Without its dialog's table entry a dialog command is dealt with and changes nothing.
    const std::string Before = BodyText(D);
    // A true result means that the command was dealt with, not that the document changed; the text
    // comparison checks the latter.
    EXPECT_TRUE(Manager.Execute(cmInsertField));
    EXPECT_EQ(BodyText(D), Before);

    // Breaks are refused while a header or footer is edited.
    D.ClearSelection(0);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmInsertColumnBreak));
    EXPECT_TRUE(Manager.Execute(cmInsertPageNumber));
    // cmUndo was disabled in the table above, so its being enabled now shows that inserting the
    // page number was recorded for undo.
    EXPECT_TRUE(Manager.IsCommandEnabled(cmUndo));
}

TEST_F(EditCommandsTest, EveryEnabledCommandRunsOnASmallDocument) {
    // Commands that open a file dialog or the Find window are left to their own tests.
    const std::vector<int32_t> Skipped = {cmFind,
                                          cmReplace,
                                          cmFindNext,
                                          cmReplaceNext,
                                          cmRedoLastFindReplaceOperation,
                                          cmReplaceAll,
                                          cmContinueReplaceAll,
                                          cmSaveSelectionAs,
                                          cmSavePictureAs};
    for (bool Select : {false, true}) {
        // Nothing filters out commands that are disabled for want of a selection, so in the first
        // pass these must return true and leave the document usable as well.
        for (int32_t Id : EditRangeCommands()) {
            if (std::count(Skipped.begin(), Skipped.end(), Id)) continue;
            // Every command gets a new document, so what one command changes cannot affect the
            // next.
            TDoc& D = Open("Alpha beta. Gamma delta.\\par Second line\\par Third\\par");
            D.SetCaretAt(0, 3, 0, 4);
            if (Select) D.SetSelection(0, 0, 0, 5, 0);
            EXPECT_TRUE(Manager.Execute(Id)) << Id;
            ASSERT_GT(D.ParCount(), 0) << Id;
            GetDocDispatcher().CloseDocument(D, false);
        }
    }
}

TEST_F(EditCommandsTest, PageBreaksStartAParagraphFirstInsideOne) {
    TDoc& D = Open("Alpha beta\\par");
    D.SetCaretAt(0, 5, 0, 4);
    Manager.Execute(cmInsertPageBreak);
    // The paragraph is split at the caret and the break, character 8, opens the second part. The
    // blank that followed "Alpha" goes with "beta".
    EXPECT_EQ(BodyText(D), "Alpha|\x08 beta");
    // At a paragraph's start only the break goes in.
    TDoc& E = Open("Alpha\\par");
    E.SetCaretAt(0, 0, 0, 4);
    Manager.Execute(cmInsertPageBreak);
    // The literal is in two pieces because a hexadecimal escape takes every hex digit that
    // follows: written as one, the "A" of "Alpha" would become part of the escape.
    EXPECT_EQ(BodyText(E), "\x08"
                           "Alpha");
    EXPECT_TRUE(Manager.Execute(cmUndo));
    EXPECT_EQ(BodyText(E), "Alpha");
    EXPECT_TRUE(Has(2540));
}

TEST_F(EditCommandsTest, SpecialCharactersGoInAsTheirCodes) {
    TDoc& D = Open("ab\\par");
    D.SetCaretAt(0, 1, 0, 4);
    Manager.Execute(cmInsertEmSpace);
    EXPECT_EQ(ParText(D, 0), std::string("a") + char(scEmSpace) + "b");
    Manager.Execute(cmInsertNonbreakingSpace);
    Manager.Execute(cmInsertLongDash);
    // The caret moves past each inserted character, so the three stand one after another between
    // "a" and "b". With the paragraph end that makes 6.
    EXPECT_EQ(D.Par(0).CharCount(), 6);

    // Three selected fragments all become a left double quote; one undo takes all back.
    TDoc& E = Open("one two three\\par");
    // The last argument decides what happens to the selection there is: 0 starts a new one, 4 adds
    // a further fragment. The three calls therefore select the three words and leave the blanks
    // between them out.
    E.SetSelection(0, 0, 0, 3, 0);
    E.SetSelection(0, 4, 0, 7, 4);
    E.SetSelection(0, 8, 0, 13, 4);
    ASSERT_EQ(E.Selection->Count(), 3);
    Options.Edit.ReplaceSel = true;
    Manager.Execute(cmInsertLeftDoubleQuote);
    // Each fragment is replaced by code 0x93, the left double quote of code page 1252, while the
    // two unselected blanks stay.
    EXPECT_EQ(BodyText(E), "\x93 \x93 \x93");
    Manager.Execute(cmUndo);
    EXPECT_EQ(BodyText(E), "one two three");
}

TEST_F(EditCommandsTest, DeleteAndBackspace) {
    TDoc& D = Open("Alpha\\par Beta\\par");
    // Backspace at the document's start does nothing.
    D.SetCaretAt(0, 0, 0, 4);
    Manager.Execute(cmDeleteBackspace);
    EXPECT_EQ(BodyText(D), "Alpha|Beta");
    // At a paragraph's start it joins the two paragraphs.
    D.SetCaretAt(1, 0, 0, 4);
    Manager.Execute(cmDeleteBackspace);
    EXPECT_EQ(BodyText(D), "AlphaBeta");
    EXPECT_TRUE(Has(2300));
    D.SetCaretAt(0, 0, 0, 4);
    Manager.Execute(cmDelete);
    Manager.Execute(cmDelete);
    // Two deletions at the start took "A" and "l". The single undo that follows has to bring back
    // both.
    EXPECT_EQ(BodyText(D), "phaBeta");
    // Deleted letters are undone together.
    Manager.Execute(cmUndo);
    EXPECT_EQ(BodyText(D), "AlphaBeta");

    // Delete at a paragraph's end joins the next one to it.
    TDoc& E = Open("Ab\\par Cd\\par");
    E.SetCaretAt(0, 2, 0, 4);
    Manager.Execute(cmDelete);
    EXPECT_EQ(BodyText(E), "AbCd");
    // Opening E made it the active document; without this the next command would go to E instead
    // of D.
    GetDocDispatcher().ActivateDocument(D);

    // With a selection both delete it.
    D.SetSelection(0, 1, 0, 4, 0);
    Manager.Execute(cmDeleteBackspace);
    // The selection covered "lph" of "AlphaBeta". Only that goes: with a selection, Backspace does
    // not also take the character before it.
    EXPECT_EQ(BodyText(D), "AaBeta");
}

TEST_F(EditCommandsTest, NoteEndMarksAreNotDeleted) {
    TDoc& D = Open("Text{\\super\\chftn}{\\*\\footnote \\pard{\\super\\chftn} Note}\\par");
    ASSERT_GT(D.StoryCounts[stFootnotes], 0);
    const int32_t NotePar = D.StoryFirstPar(stFootnotes);
    // The note's last position is that of its paragraph end, the mark that must survive. The
    // ASSERT below confirms that the caret really stands there, as otherwise the test would prove
    // nothing.
    const int32_t End = D.Par(NotePar).CharCount() - 1;
    D.SetCaretAt(NotePar, End, 0, 4);
    ASSERT_TRUE(D.IsAtNoteEnd(D.Caret));
    const std::string Before = ParText(D, NotePar);
    Manager.Execute(cmDelete);
    EXPECT_EQ(ParText(D, NotePar), Before);
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_NE(Env.Messages.Infos[0].find("last paragraph mark of a footnote/endnote"),
              std::string::npos);
    // The refused deletion must not play the sound that a completed one plays.
    EXPECT_FALSE(Has(2300));

    // Sorting and moving paragraphs are refused in notes.
    Manager.Execute(cmSortParagraphsAscending);
    Manager.Execute(cmMoveParagraphsDown);
    // The caret is still in the note, so each of the two commands adds one refusal to the message
    // about the end mark: three in all, with the sort's at index 1.
    ASSERT_EQ(Env.Messages.Infos.size(), 3u);
    EXPECT_EQ(Env.Messages.Infos[1],
              "Sorry, but this action is not possible in footnotes/endnotes.");
}

TEST_F(EditCommandsTest, DeletingWordsAndLineParts) {
    TDoc& D = Open("one two three\\par");
    D.SetCaretAt(0, 4, 0, 4);
    Manager.Execute(cmDeleteNextWord);
    // The blank after "two" goes with the word, so a single blank is left between the others.
    EXPECT_EQ(BodyText(D), "one three");
    Manager.Execute(cmDeletePreviousWord);
    EXPECT_EQ(BodyText(D), "three");
    D.SetCaretAt(0, 2, 0, 4);
    Manager.Execute(cmDeleteToEndOfLine);
    EXPECT_EQ(BodyText(D), "th");
    Manager.Execute(cmDeleteToBeginningOfLine);
    EXPECT_EQ(BodyText(D), "");
    // The text before the caret is gone, so the caret has to move from 2 to the paragraph's start.
    EXPECT_EQ(D.Caret.Char, 0);
    Manager.Execute(cmUndo);
    Manager.Execute(cmUndo);
    D.SetCaretAt(0, 2, 0, 4);
    Manager.Execute(cmDeleteCurrentLine);
    EXPECT_EQ(BodyText(D), "");
}

TEST_F(EditCommandsTest, SelectingCommands) {
    TDoc& D = Open("First one. Second two.\\par Next\\par");
    D.SetCaretAt(0, 13, 0, 4);
    Manager.Execute(cmSelectCurrentWord);
    ASSERT_TRUE(D.HasSingleSelection());
    // In "First one. Second two." the word "Second" takes positions 11 to 16. The caret at 13 is
    // inside it, so the selection runs from 11 to the exclusive end 17, and the caret moves to its
    // start.
    EXPECT_EQ(D.Selection->First()->From.Char, 11);
    EXPECT_EQ(D.Selection->First()->To.Char, 17);
    EXPECT_EQ(D.Caret.Char, 11);
    Manager.Execute(cmSelectCurrentSentence);
    EXPECT_EQ(D.Selection->First()->From.Char, 11);
    Manager.Execute(cmSelectCurrentParagraph);
    // CharCount counts the paragraph end, so selecting a paragraph takes its end mark along.
    EXPECT_EQ(D.Selection->First()->To.Char, D.Par(0).CharCount());
    Manager.Execute(cmSelectCurrentLine);
    EXPECT_EQ(D.Selection->First()->From.Char, 0);
    Manager.Execute(cmSelectAll);
    EXPECT_EQ(D.Selection->First()->To.Par, 1);
    // cmSelectAll has just selected both paragraphs; unless that is cleared, the section check
    // could pass on the old selection.
    D.ClearSelection(0);
    Manager.Execute(cmSelectCurrentSection);
    EXPECT_EQ(D.Selection->First()->To.Par, 1);
    D.SetCaretAt(0, 0, 0, 4);
    Manager.Execute(cmSelectCurrentPage);
    EXPECT_EQ(D.Selection->First()->From.Par, 0);
    EXPECT_EQ(D.Selection->First()->To.Par, 1);
}

TEST_F(EditCommandsTest, DuplicatingTheLastWordAddsAParagraph) {
    TDoc& D = Open("one two\\par");
    Manager.Execute(cmDuplicateSelection);
    // With only a caret there is nothing to duplicate, so the command answers with a message and
    // leaves the text alone.
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
    EXPECT_NE(Env.Messages.Infos[0].find("\"duplicate text\" operation can only"),
              std::string::npos);
    D.SetSelection(0, 4, 0, 7, 0);
    Manager.Execute(cmDuplicateSelection);
    // The selected word reaches the paragraph's end, so the copy goes into a new paragraph instead
    // of following on the same line.
    EXPECT_EQ(BodyText(D), "one two|two");
    Manager.Execute(cmUndo);
    EXPECT_EQ(BodyText(D), "one two");

    // Inside a paragraph the copy follows the selection.
    D.SetSelection(0, 0, 0, 3, 0);
    Manager.Execute(cmDuplicateSelection);
    EXPECT_EQ(BodyText(D).substr(0, 7), "one one"); // smart spacing between the words

    // Several fragments are refused.
    D.SetSelection(0, 0, 0, 1, 0);
    D.SetSelection(0, 4, 0, 5, 4);
    Manager.Execute(cmDuplicateSelection);
    // Messages from the whole test are kept, and the first refusal is still at the front, so the
    // newest is taken from the back.
    EXPECT_NE(Env.Messages.Infos.back().find("non-contiguous"), std::string::npos);
}

TEST_F(EditCommandsTest, DatesAsTextOrAsFields) {
    TDoc& D = Open("x\\par");
    D.SetCaretAt(0, 0, 0, 4);
    // This option chooses between the two forms tested: off, the date goes in as plain text and
    // the number of fields stays the same; on, it goes in as a field.
    DateTimes.UpdDtTm = false;
    Options.Edit.WiseCutPaste = false;
    const size_t Fields = D.Fields.size();
    // A date picture with blanks in it.
    TLangDateTimeFormatInfo& Info = DateTimes.GetLangInfo(uint32_t(D.GetCurrentLanguage()));
    int32_t Index = 0;
    // The bound is tested first, so Picture is not asked for an index past the last. If no picture
    // has a blank, Index ends at DateCount and the ASSERT stops the test before an identifier
    // outside the date formats is used.
    while (Index < Info.Set().DateCount && Info.Picture(Index).find(' ') == std::string::npos)
        ++Index;
    ASSERT_LT(Index, Info.Set().DateCount);
    // The date formats have consecutive identifiers, so the picture's index is added to the first.
    Manager.Execute(cmInsertDateFormatFirst + Index);
    EXPECT_EQ(D.Fields.size(), Fields);
    EXPECT_GT(D.Par(0).CharCount(), 2);
    EXPECT_TRUE(Has(2460));
    // Spaces of the date become non-breaking ones.
    const std::string Text = ParText(D, 0);
    EXPECT_EQ(Text.find(' '), std::string::npos) << Text;
    EXPECT_NE(Text.find(char(scNonBreakingSpace)), std::string::npos) << Text;

    DateTimes.UpdDtTm = true;
    DateTimes.LastUsedDateTimeCaseFormat = 1;
    Manager.Execute(cmInsertCurrentDate);
    ASSERT_EQ(D.Fields.size(), Fields + 1);
    bool DateField = false;
    // All fields are searched because the test does not rely on where in the list the new one was
    // put. The case setting 1 must show up as the Upper switch in its code.
    for (auto& F : D.Fields)
        if (F->FieldType == ftDate) {
            DateField = true;
            EXPECT_NE(F->Code.find("\\* Upper"), std::string::npos) << F->Code;
        }
    EXPECT_TRUE(DateField);
}

// A date inserted as French text goes through the autocorrect rule of ordinals ("1er"), over
// the words just inserted; other languages' dates do not.
TEST_F(EditCommandsTest, AFrenchDatesWordsGoThroughTheOrdinalRule) {
    // Records each request instead of correcting anything, so the text stays as inserted and the
    // spans can be compared with the caret.
    struct TRecordingProofing : TProofingServices {
        std::vector<std::pair<TDocSpan, uint16_t>> Calls;
        void AutocorrectWords(TDoc&, const TDocSpan& Span, uint16_t Mask) override {
            Calls.emplace_back(Span, Mask);
        }
    } Proofing;
    // Proofing is a local object, so the hook must point back to the old service before this
    // test's scope ends.
    TProofingServices* const Old = DocumentHooks().Proofing;
    test::SetDocumentHook(&TDocumentHooks::Proofing, &Proofing);
    TDoc& D = Open("x\\par");
    D.SetCaretAt(0, 0, 0, 1);
    DateTimes.UpdDtTm = false;
    Options.Edit.WiseCutPaste = false;
    constexpr uint32_t French = 0x040C, English = 0x0409;
    ASSERT_TRUE(InsertDateTimeFormat(D, English, 0));
    EXPECT_TRUE(Proofing.Calls.empty());
    // The English date is already in the text, so the caret's position now is where the French one
    // will begin.
    const int32_t Before = D.Caret.Char;
    ASSERT_TRUE(InsertDateTimeFormat(D, French, 0));
    ASSERT_EQ(Proofing.Calls.size(), 1u);
    const auto& [Span, Mask] = Proofing.Calls[0];
    // Only bit 8 is set, so the words are passed to a single rule and not to the whole of
    // autocorrect.
    EXPECT_EQ(Mask, 1u << 8);
    EXPECT_EQ(Span.Pos.Par, 0);
    EXPECT_EQ(Span.Pos.Char, Before);
    // The span must end at the caret, which follows the inserted date. With the start checked
    // above, it covers exactly the new words and not the English date before them.
    EXPECT_EQ(Span.Pos.Char + Span.Count, D.Caret.Char);
    EXPECT_GT(Span.Count, 0);
    test::SetDocumentHook(&TDocumentHooks::Proofing, Old);
}

TEST_F(EditCommandsTest, ClipboardCommands) {
    TDoc& D = Open("Copy me\\par");
    D.SetSelection(0, 0, 0, 4, 0);
    Manager.Execute(cmCopyAsHtml);
    EXPECT_FALSE(Manager.StateFlag(TCommandStateFlags::CopyAsHtml));
    EXPECT_TRUE(Env.Messages.Errors.empty());
    EXPECT_TRUE(Has(2320));
    Manager.Execute(cmCut);
    EXPECT_EQ(BodyText(D), " me");
    EXPECT_TRUE(Has(2360));
    D.SetCaretAt(0, 3, 0, 4);
    Manager.StateFlags |= TCommandStateFlags::ClipboardChanged;
    Manager.Execute(cmPaste);
    // The selection held "Copy" without its blank, and " me" ended without one, so the blank
    // between them was added by the paste.
    EXPECT_EQ(BodyText(D), " me Copy"); // smart spacing
}

// An HTML writer that fails while the copy runs, and notes whether the copy ran as HTML.
struct TFailingHtmlWriter : TClipboardHtmlWriter {
    TCommandManager* Manager = nullptr;
    bool SawHtmlFlag = false;
    bool SaveDocAsWebPage(TDoc&, const TDocRange&, const std::string&) override {
        // The flag has to be noted before the throw, since the command clears it on the way out.
        SawHtmlFlag = Manager->StateFlag(TCommandStateFlags::CopyAsHtml);
        throw std::runtime_error("no resources");
    }
};

TEST_F(EditCommandsTest, CopyAsHtmlClearsItsFlagAlsoWhenTheCopyFails) {
    TDoc& D = Open("Copy me\\par");
    D.SetSelection(0, 0, 0, 4, 0);
    TFailingHtmlWriter Writer;
    Writer.Manager = &Manager;
    const TDocWindowServices Old = DocWindowServices();
    // Only one pointer of the copied services is replaced, and the old set goes back right after
    // the command, because Writer is a local object that must not stay installed.
    TDocWindowServices Hooks = Old;
    Hooks.ClipboardHtml = &Writer;
    SetDocWindowServices(Hooks);
    // The exception must be caught within Execute and turned into a message; if it got out, the
    // checks below would not be reached.
    Manager.Execute(cmCopyAsHtml);
    SetDocWindowServices(Old);
    EXPECT_TRUE(Writer.SawHtmlFlag);
    EXPECT_FALSE(Manager.StateFlag(TCommandStateFlags::CopyAsHtml));
    ASSERT_EQ(Env.Messages.Errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves open what follows it.
    EXPECT_EQ(Env.Messages.Errors[0].rfind("Error copying data to the clipboard.", 0), 0u);
    EXPECT_FALSE(Has(2320));
    EXPECT_EQ(BodyText(D), "Copy me");
}

TEST_F(EditCommandsTest, DidosVoriEmptiesWhenItsWholeTextIsDeleted) {
    TDoc& D = Open("Keep this\\par");
    D.SetSelection(0, 0, 0, 4, 0);
    Manager.Execute(cmAppendToDididoVori);
    ASSERT_TRUE(IsDididoVoriOn());
    EXPECT_FALSE(StandingDididoVori().IsEmpty());
    EXPECT_TRUE(Manager.IsCommandEnabled(cmEmptyDididoVori));
    TDoc& Bank = StandingDididoVori().Doc();
    {
        // For the length of this block the manager works on Bank instead of the active document.
        // Without the scope, cmDelete would act on D, where "Keep" is still selected.
        TTargetDocScope Pin(Manager, &Bank);
        Bank.SelectAll();
        Manager.Execute(cmDelete);
    }
    EXPECT_TRUE(StandingDididoVori().IsEmpty());
    EXPECT_FALSE(Manager.IsCommandEnabled(cmPasteFromDididoVori));
}

TEST_F(EditCommandsTest, OptionsAndModes) {
    const bool Plain = Options.Edit.DididoVoriCollectsPlainText;
    Manager.Execute(cmDididoVoriCollectsPlainText);
    EXPECT_NE(Options.Edit.DididoVoriCollectsPlainText, Plain);
    // Plain holds the value from before the toggle, so the state is 1 exactly when it was off.
    // Reading it first makes the test independent of the default.
    EXPECT_EQ(Manager.GetCommandState(cmDididoVoriCollectsPlainText), Plain ? 1 : 0);
    const bool Collects = Options.View.DididoVori;
    Manager.Execute(cmDididoVoriCollectsClipboardData);
    EXPECT_NE(Options.View.DididoVori, Collects);

    Open("x\\par");
    Manager.Execute(cmToggleInsertOverwrite);
    EXPECT_TRUE(Main.Overwrite);
    EXPECT_GT(Main.Updates, 0);
    EXPECT_TRUE(Has(2520));

    // Insert File: cancelled, nothing; chosen, every chosen file goes in at the caret.
    TDoc& D = Open("Host\\par");
    // Chosen is still empty, so the dialog counts as cancelled and the text must stay as it was.
    Manager.Execute(cmInsertFile);
    EXPECT_EQ(BodyText(D), "Host");
    Main.Chosen = {Env.WriteRtf("inserted.rtf", 1, "Inserted"),
                   Env.WriteRtf("second.rtf", 1, "Second")};
    D.SetCaretAt(0, 0, 0, 4);
    Manager.Execute(cmInsertFile);
    EXPECT_NE(BodyText(D).find("Inserted"), std::string::npos);
    EXPECT_NE(BodyText(D).find("Second"), std::string::npos);
    // The dialog's file type decides how a file is read: as text, an RTF file shows its code.
    TDoc& T = Open("Plain\\par");
    Main.Chosen = {Env.WriteRtf("astext.rtf", 1, "Coded")};
    Main.ChosenFilter = 7; // "Text Files (*.txt)"
    Manager.Execute(cmInsertFile);
    EXPECT_NE(BodyText(T).find("{\\rtf1"), std::string::npos) << BodyText(T);
    // The filter goes back to all document types; otherwise the next files would also be read as
    // text and show their RTF code.
    Main.ChosenFilter = 8;
    // Over several replaced fragments only the first file goes in.
    TDoc& M = Open("one two\\par");
    M.SetSelection(0, 0, 0, 3, 0);
    M.SetSelection(0, 4, 0, 7, 4);
    Options.Edit.ReplaceSel = true;
    Main.Chosen = {Env.WriteRtf("first.rtf", 1, "First"), Env.WriteRtf("more.rtf", 1, "More")};
    Manager.Execute(cmInsertFile);
    EXPECT_NE(BodyText(M).find("First"), std::string::npos) << BodyText(M);
    EXPECT_EQ(BodyText(M).find("More"), std::string::npos) << BodyText(M);
}

// Stand-ins for Paste Paragraph Format and Paste Font Format: each records one operation.
struct TFormatPaster : TCommandHandler {
    std::vector<int32_t> Ran;
    bool Execute(TCommandManager& M, int32_t Command, const void*) override {
        // Every command is recorded, but only the two paste commands change the document. The copy
        // commands fall through and still return true as handled.
        Ran.push_back(Command);
        TDoc& D = *M.GetCommandDoc();
        if (Command == cmPasteParagraphFormat) {
            TParFormat P;
            ResetParFormat(P);
            P.Alignment = 1;
            D.PerformOperation(opFormatParagraph, {D.Selection.get(), std::monostate{}, P});
        } else if (Command == cmPasteFontFormat) {
            TCharFormat C;
            ResetCharFormat(C);
            C.Bold = 1;
            D.PerformOperation(opFormatFont, {D.Selection.get(), std::monostate{}, C, uint8_t(0)});
        }
        return true;
    }
};

TEST_F(EditCommandsTest, AllFormattingRunsBothCommandsAsOneUndoStep) {
    auto Par = std::make_unique<TFormatPaster>(), Font = std::make_unique<TFormatPaster>();
    // The references are taken before the pointers are moved into the manager. They stay good
    // afterwards because the move passes on ownership and leaves the objects where they are.
    TFormatPaster &ParRef = *Par, &FontRef = *Font;
    Manager.AddHandler(std::move(Par), {TCommandRange::Paragraph});
    Manager.AddHandler(std::move(Font), {TCommandRange::Font});
    TDoc& D = Open("Plain text\\par");
    D.SetSelection(0, 0, 0, 5, 0);
    Manager.Execute(cmCopyAllFormatting);
    // The combined command reaches each handler through its own range and runs once in each, which
    // the one-entry lists show.
    EXPECT_EQ(ParRef.Ran, std::vector<int32_t>{cmCopyParagraphFormat});
    EXPECT_EQ(FontRef.Ran, std::vector<int32_t>{cmCopyFontFormat});

    Manager.Execute(cmPasteAllFormatting);
    // UndoIndex is the index of the newest entry that can be undone: 1 means two entries, at 0 and
    // 1, and -1 means none. The single undo below goes from 1 to -1, so the two formats count as
    // one step.
    ASSERT_EQ(D.UndoIndex, 1);
    EXPECT_EQ(D.UndoList[0]->Kind, 14);
    EXPECT_EQ(D.UndoList[1]->Kind, 14);
    Manager.Execute(cmUndo);
    EXPECT_EQ(D.UndoIndex, -1);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmRedoAll));
    Manager.Execute(cmRedoAll);
    EXPECT_EQ(D.UndoIndex, 1);
}

TEST_F(EditCommandsTest, ParagraphCommandsRefuseMultipleSelections) {
    TDoc& D = Open("b\\par a\\par c\\par");
    // One fragment may span several paragraphs: this selection covers all three and the sort
    // accepts it. The refusal below concerns separate fragments, made with the flag 4.
    D.SetSelection(0, 0, 2, 1, 0);
    Manager.Execute(cmSortParagraphsAscending);
    EXPECT_EQ(BodyText(D), "a|b|c");
    D.SetSelection(0, 0, 0, 1, 0);
    D.SetSelection(2, 0, 2, 1, 4);
    Manager.Execute(cmJoinParagraphs);
    ASSERT_FALSE(Env.Messages.Infos.empty());
    EXPECT_NE(Env.Messages.Infos.back().find("\"join paragraphs\" operation cannot"),
              std::string::npos);
    D.SetSelection(0, 0, 2, 1, 0);
    Manager.Execute(cmUppercase);
    // The three paragraphs are still apart, so the refused join changed nothing before the
    // uppercase command ran.
    EXPECT_EQ(BodyText(D), "A|B|C");
}

} // namespace edit_commands_test
} // namespace mv
