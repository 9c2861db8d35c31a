#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"

namespace mv {
namespace GotoCommandsTest {

// The main window's side: the string prompt answers with Answer after running the
// validator on each of Tries.
struct TPromptMain : TPrompts, TSidePanels {
    std::vector<std::string> Highlighted; // the bookmarks the board was told to highlight
    void HighlightBookmark(TDoc&, const std::string& Name) override { Highlighted.push_back(Name); }
    std::vector<std::string> Tries;
    std::string Answer;
    bool Ok = true;
    std::vector<std::string> Proposed;
    std::vector<bool> Verdicts;
    bool StringPrompt(const std::string&, std::string& Text, int32_t,
                      const std::function<bool(const std::string&)>& Validate) override {
        Proposed.push_back(Text);
        for (const std::string& T : Tries)
            Verdicts.push_back(Validate(T));
        // OK closes the prompt only with a name the validator accepts.
        if (!Ok || !Validate(Answer)) return false;
        Text = Answer;
        return true;
    }
};

bool SameAt(const TDocPos& A, const TDocPos& B) {
    return ComparePos(A, B) == 0;
}

struct TActiveHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

class GotoCommandsTest : public ::testing::Test {
protected:
    GotoCommandsTest() {
        Manager.SetHost(&Host);
        RegisterCommandHandlers(Manager);
    }

    // Opens an RTF document whose body is Body (fonts and heading styles given).
    TDoc& Open(const std::string& Body) {
        const std::filesystem::path P = Env.Dir / ("g" + std::to_string(++Count) + ".rtf");
        std::ofstream(P, std::ios::binary)
            << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
               "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\\f0\\fs24 "
            << Body << "}";
        EXPECT_TRUE(GetDocDispatcher().OpenFile(P.string()));
        TDoc& Doc = *GetDocDispatcher().Docs.back();
        GetDocDispatcher().SetActiveDoc(&Doc);
        return Doc;
    }
    static TDocForm& Form(TDoc& Doc) { return *DocFormOf(Doc); }
    // The window found Click under the pointer (the document's own steps read the window's
    // lists), and the context menu's commands run with it.
    void RightClicked(TDoc& Doc) { Form(Doc).FAtPointer = Click; }
    static std::vector<TField*> FieldsOf(TDoc& Doc, uint8_t Kind, uint8_t Type = 255) {
        Doc.UpdateFieldPositions();
        std::vector<TField*> List;
        for (const auto& F : Doc.Fields)
            if (F->Kind == Kind && (Type == 255 || F->FieldType == Type)) List.push_back(F.get());
        return List;
    }
    static std::string Text(TDoc& Doc) {
        // Body paragraphs, each with its mark as "\r".
        std::string S;
        for (int32_t p = Doc.StoryFirstPar(stBody); p <= Doc.StoryLastPar(stBody); ++p) {
            std::string T;
            Doc.GetRangeText(TDocRange{{p, 0}, {p, Doc.Par(p).CharCount() - 1}}, T);
            S += T + "\r";
        }
        return S;
    }
    static void CaretAt(TDoc& Doc, int32_t Par, int32_t Char) { Doc.SetCaretAt(Par, Char, 0, 4); }

    TPromptMain Main;
    test::TShellTestEnv Env{Main};
    TActiveHost Host;
    TCommandManager Manager;
    // What a right click found: the commands of every test run as from its context menu.
    TContextClick Click;
    TContextClickScope ClickScope{Manager, Click};
    int Count = 0;
};

// ---- Enabled states over the whole range ------------------------------------------------------

TEST_F(GotoCommandsTest, WithoutADocumentEveryCommandIsDisabledAndWindowlessOnesAlways) {
    for (int32_t Id : AllCommandIds) {
        if (Id < 4500 || Id > 5999) continue;
        EXPECT_FALSE(Manager.IsCommandEnabled(Id)) << Id;
    }
    TDoc& Doc = Open("Plain text\\par");
    Main.Ok = false; // the new bookmark's prompt is cancelled
    // Their windows are not part of the program: registered, disabled, and running them
    // changes nothing.
    for (int32_t Id : {cmDeleteClip, cmEditClip, cmRenameClip, cmCopyClipToClipboard}) {
        EXPECT_FALSE(Manager.IsCommandEnabled(Id)) << Id;
        EXPECT_TRUE(Manager.Execute(Id)) << Id;
    }
    EXPECT_FALSE(Doc.CanUndo());
    // Every command that is enabled on a plain document runs without a message or a change
    // it should not make.
    for (int32_t Id : AllCommandIds) {
        if (Id < 4500 || Id > 5999 || !Manager.IsCommandEnabled(Id)) continue;
        // The table's own commands regenerate a table at the caret (here: a message that
        // the document has no headings).
        if (Id == cmTocUpdateEntireTable) continue;
        EXPECT_TRUE(Manager.Execute(Id)) << Id;
    }
    for (const std::string& M : Env.Messages.Texts)
        ADD_FAILURE() << M;
    EXPECT_EQ(Text(Doc), "Plain text\r");

    struct TCase {
        int32_t Id;
        bool Enabled;
    };
    // A plain document: no bookmarks, no history, nothing collected, the caret in the body.
    for (TCase C : {TCase{cmPreviousBookmark, false},
                    {cmNextBookmark, false},
                    {cmSortBookmarksByName, false},
                    {cmNewBookmark, true},
                    {cmHyperlinkOpen, false},
                    {cmHyperlinkBack, false},
                    {cmHyperlinkForward, false},
                    {cmHyperlinkConvertToUrl, false},
                    {cmHyperlinkSelect, true},
                    {cmTocUpdateEntireTable, true},
                    {cmUpdateFields, true},
                    {cmInsertAutoFootnote, true},
                    {cmNextEndnote, true},
                    {cmAddToClipLibrary, false},
                    {cmInsertClip, false}})
        EXPECT_EQ(Manager.IsCommandEnabled(C.Id), C.Enabled) << C.Id;
}

// ---- Bookmarks ----------------------------------------------------------------------------------

TEST_F(GotoCommandsTest, BookmarkStepsAndSortingReachEveryOpenDocument) {
    TDoc& Other = Open("{\\*\\bkmkstart Zed}z{\\*\\bkmkend Zed}\\par");
    TDoc& Doc = Open("one {\\*\\bkmkstart Beta}two{\\*\\bkmkend Beta} three "
                     "{\\*\\bkmkstart Alpha}four{\\*\\bkmkend Alpha}\\par");
    ASSERT_TRUE(Manager.IsCommandEnabled(cmNextBookmark));
    CaretAt(Doc, 0, 0);
    Manager.Execute(cmNextBookmark);
    EXPECT_EQ(Doc.Caret.Char, 4);
    Manager.Execute(cmNextBookmark);
    EXPECT_EQ(Doc.Caret.Char, 14);
    Manager.Execute(cmPreviousBookmark);
    EXPECT_EQ(Doc.Caret.Char, 4);

    Options.Internal.BkmkSort = 0;
    Other.UpdateFieldPositions();
    Manager.Execute(cmSortBookmarksByLocation);
    EXPECT_EQ(Options.Internal.BkmkSort, 1);
    EXPECT_EQ(Manager.GetCommandState(cmSortBookmarksByLocation), 0);
    EXPECT_TRUE(Other.Flag(dfFieldPositionsStale));
    Doc.UpdateFieldPositions();
    ASSERT_EQ(Doc.BookmarkNames.size(), 2u);
    EXPECT_EQ(Doc.BookmarkNames[0].Name, "Beta");
    Manager.Execute(cmSortBookmarksByName);
    Doc.UpdateFieldPositions();
    EXPECT_EQ(Doc.BookmarkNames[0].Name, "Alpha");
}

TEST_F(GotoCommandsTest, NewBookmarkValidatesTheNameAndTurnsBlanksIntoUnderscores) {
    TDoc& Doc = Open("{\\*\\bkmkstart Taken}Some{\\*\\bkmkend Taken} words here\\par");
    Doc.SetSelection(0, 5, 0, 10, 0);
    Main.Tries = {"", "9lives", "a\"b", "taken", "_PictureBullets", "fine name"};
    Main.Answer = "my mark";
    Manager.Execute(cmNewBookmark);
    ASSERT_EQ(Main.Proposed.size(), 1u);
    EXPECT_EQ(Main.Proposed[0], "words");
    EXPECT_EQ(Main.Verdicts, (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(Env.Messages.Texts.size(), 5u);
    TField* Mark = Doc.FindBookmark("my_mark");
    ASSERT_NE(Mark, nullptr);
    EXPECT_EQ(Doc.GetFieldRange(Mark).From.Char, 5);
    // The name already used showed its bookmark highlighted; the new one is highlighted.
    EXPECT_EQ(Main.Highlighted, (std::vector<std::string>{"taken", "my_mark"}));
    // Cancel adds nothing.
    Main.Tries.clear();
    Main.Ok = false;
    const size_t Before = FieldsOf(Doc, fkBookmark).size();
    Manager.Execute(cmNewBookmark);
    EXPECT_EQ(FieldsOf(Doc, fkBookmark).size(), Before);
    EXPECT_EQ(Main.Highlighted.size(), 2u);
}

// ---- Hyperlinks ---------------------------------------------------------------------------------

const char* const LinkBody =
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"Target\"}{\\fldrslt Jump}} and "
    "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt http://example.com/}}"
    "\\par {\\*\\bkmkstart Target}There{\\*\\bkmkend Target}\\par";

TEST_F(GotoCommandsTest, FollowingALinkFillsTheHistoryUntilItsLinkGoes) {
    TDoc& Doc = Open(LinkBody);
    const std::vector<TField*> Links = FieldsOf(Doc, fkField, ftHyperlink);
    ASSERT_EQ(Links.size(), 2u);
    Click.Links = Links;
    RightClicked(Doc);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmHyperlinkOpen)); // two collected
    Click.Links = {Links[0]};
    RightClicked(Doc);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmHyperlinkOpen));
    CaretAt(Doc, 0, 1);
    Manager.Execute(cmHyperlinkOpen);
    EXPECT_EQ(Doc.Caret.Par, 1);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmHyperlinkBack));

    // Deactivating the followed link leaves no earlier entry with a target.
    Manager.Execute(cmHyperlinkDeactivate);
    EXPECT_EQ(FieldsOf(Doc, fkField, ftHyperlink).size(), 1u);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmHyperlinkBack));
    EXPECT_EQ(Text(Doc), "Jump and http://example.com/\rThere\r");
}

TEST_F(GotoCommandsTest, ConvertToUrlOnlyWhereTheTextDiffersAndDeleteUndoesAtOnce) {
    TDoc& Doc = Open(LinkBody);
    const std::vector<TField*> Links = FieldsOf(Doc, fkField, ftHyperlink);
    ASSERT_EQ(Links.size(), 2u);
    Click.Links = {Links[1]};
    RightClicked(Doc);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmHyperlinkConvertToUrl));
    Click.Links = Links;
    RightClicked(Doc);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmHyperlinkConvertToUrl));
    Manager.Execute(cmHyperlinkConvertToUrl);
    EXPECT_EQ(Text(Doc), "#Target and http://example.com/\rThere\r");
    EXPECT_FALSE(Manager.IsCommandEnabled(cmHyperlinkConvertToUrl));
    Doc.Undo();

    // Copy selects the links only while the copy runs.
    CaretAt(Doc, 1, 2);
    Manager.Execute(cmHyperlinkCopy);
    EXPECT_FALSE(Doc.HasSelection());
    EXPECT_TRUE(SameAt(Doc.Caret, TDocPos{1, 2}));

    Manager.Execute(cmHyperlinkSelect);
    ASSERT_EQ(Doc.Selection->Count(), 2);
    EXPECT_EQ(Doc.Selection->Ranges(1)->From.Char, 9);
    Manager.Execute(cmHyperlinkDelete);
    EXPECT_EQ(Text(Doc), " and \rThere\r");
    Doc.Undo();
    EXPECT_EQ(Text(Doc), "Jump and http://example.com/\rThere\r");
    EXPECT_EQ(FieldsOf(Doc, fkField, ftHyperlink).size(), 2u);
}

// ---- Table of contents and fields ---------------------------------------------------------------

TEST_F(GotoCommandsTest, DeletingATableOfContentsIsUndoneByOneUndo) {
    TDoc& Doc = Open("\\pard\\s1 First\\par \\pard\\s1 Second\\par \\pard\\s0 body\\par");
    CaretAt(Doc, 0, 0);
    TGenerateTOC_Options Toc;
    Toc.ShowTitle = false;
    Options.Internal.TOC = Toc;
    // Generate a table with the options' record, as the table's own update would.
    Manager.Execute(cmTocUpdateEntireTable);
    std::vector<TField*> Tocs = FieldsOf(Doc, fkField, ftToc);
    ASSERT_EQ(Tocs.size(), 1u);
    const std::string WithToc = Text(Doc);
    EXPECT_NE(WithToc.find("First"), WithToc.rfind("First"));

    Click.Tocs = Tocs;
    RightClicked(Doc);

    // Page numbers only: the entries' page references are computed again.
    Manager.Execute(cmTocUpdatePageNumbers);
    EXPECT_EQ(Text(Doc), WithToc);
    EXPECT_EQ(FieldsOf(Doc, fkField, ftToc).size(), 1u);
    Manager.Execute(cmTocDelete);
    EXPECT_TRUE(FieldsOf(Doc, fkField, ftToc).empty());
    // The empty paragraph that followed the table stays.
    EXPECT_EQ(Text(Doc), "\rFirst\rSecond\rbody\r");
    Doc.Undo();
    EXPECT_EQ(Text(Doc), WithToc);
    EXPECT_EQ(FieldsOf(Doc, fkField, ftToc).size(), 1u);

    // Convert To Text keeps the entries as plain text.
    Click.Tocs = FieldsOf(Doc, fkField, ftToc);
    RightClicked(Doc);
    Manager.Execute(cmTocConvertToText);
    EXPECT_TRUE(FieldsOf(Doc, fkField, ftToc).empty());
    EXPECT_EQ(Text(Doc), WithToc);
}

TEST_F(GotoCommandsTest, CollectedFieldsAreSelectedConvertedAndDeleted) {
    TDoc& Doc = Open("a {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} b "
                     "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}} c\\par");
    std::vector<TField*> Fields = FieldsOf(Doc, fkField);
    ASSERT_EQ(Fields.size(), 2u);
    Click.Fields = {Fields[1], Fields[0]};
    RightClicked(Doc);
    Manager.Execute(cmFieldSelect);
    ASSERT_EQ(Doc.Selection->Count(), 2);
    EXPECT_EQ(Doc.Selection->Ranges(0)->From.Char, 2);
    // Update Field computes the first collected field.
    Doc.ClearSelection(0);
    Manager.Execute(cmFieldUpdate);
    EXPECT_EQ(Text(Doc), "a 7 b 1 c\r");
    // Update Fields computes every field of the editable range.
    Doc.Undo();
    EXPECT_EQ(Text(Doc), "a 7 b 9 c\r");
    Manager.Execute(cmUpdateFields);
    EXPECT_EQ(Text(Doc), "a 1 b 1 c\r");
    Click.Fields = FieldsOf(Doc, fkField);
    RightClicked(Doc);
    Manager.Execute(cmFieldConvertToText);
    EXPECT_TRUE(FieldsOf(Doc, fkField).empty());
    EXPECT_EQ(Text(Doc), "a 1 b 1 c\r");
    Doc.Undo();
    Click.Fields = FieldsOf(Doc, fkField);
    RightClicked(Doc);
    Manager.Execute(cmFieldDelete);
    EXPECT_EQ(Text(Doc), "a  b  c\r");
}

// ---- Notes -------------------------------------------------------------------------------------

const char* const NoteBody = "One{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First.}"
                             " two{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Second.}"
                             " three.\\par";

TEST_F(GotoCommandsTest, NoteNavigationStaysOnTheLastNoteAndSwitchesStories) {
    TDoc& Doc = Open(NoteBody);
    std::vector<TField*> Notes;
    Doc.GetStoryNotes(Notes, stFootnotes);
    ASSERT_EQ(Notes.size(), 2u);
    const TDocPos Ref1 = Doc.GetFieldRange(Notes[0]->NoteRef).From;
    const TDocPos Ref2 = Doc.GetFieldRange(Notes[1]->NoteRef).From;

    CaretAt(Doc, 0, 0);
    Manager.Execute(cmNextFootnote);
    EXPECT_TRUE(SameAt(Doc.Caret, Ref1));
    CaretAt(Doc, 0, Doc.Par(0).CharCount() - 1);
    Manager.Execute(cmNextFootnote);
    EXPECT_TRUE(SameAt(Doc.Caret, Ref2)); // after the last reference: the last note
    Manager.Execute(cmPreviousFootnote);
    EXPECT_TRUE(SameAt(Doc.Caret, Ref1));

    // At a reference, Go To Footnote enters its text; inside, Next goes to the next text and
    // Go To Footnote back to the reference.
    Manager.Execute(cmGoToFootnote);
    EXPECT_EQ(Doc.StoryOfPar(Doc.Caret.Par), stFootnotes);
    EXPECT_TRUE(SameAt(Doc.Caret, Doc.GetFieldRange(Notes[0]).From));
    Manager.Execute(cmNextFootnote);
    EXPECT_TRUE(SameAt(Doc.Caret, Doc.GetFieldRange(Notes[1]).From));
    Manager.Execute(cmNextFootnote); // the last note is its own next
    EXPECT_TRUE(SameAt(Doc.Caret, Doc.GetFieldRange(Notes[1]).From));
    Manager.Execute(cmGoToFootnote);
    EXPECT_TRUE(SameAt(Doc.Caret, Ref2));
    // No endnotes: nothing moves.
    Manager.Execute(cmNextEndnote);
    EXPECT_TRUE(SameAt(Doc.Caret, Ref2));
    // Automatic notes go only into the main text.
    EXPECT_TRUE(Manager.IsCommandEnabled(cmInsertAutoEndnote));
    CaretAt(Doc, Doc.GetFieldRange(Notes[0]).From.Par, 1);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmInsertAutoEndnote));
    CaretAt(Doc, 0, 1);
    Manager.Execute(cmInsertAutoEndnote);
    Doc.GetStoryNotes(Notes, stEndnotes);
    EXPECT_EQ(Notes.size(), 1u);
    EXPECT_EQ(Doc.StoryOfPar(Doc.Caret.Par), stEndnotes);
}

TEST_F(GotoCommandsTest, SwapCommandsConvertTheSameNotesAndDeleteTakesTheReferences) {
    TDoc& Doc = Open(NoteBody);
    std::vector<TField*> Refs = FieldsOf(Doc, fkNoteRef);
    ASSERT_EQ(Refs.size(), 2u);
    for (int32_t Id : {cmNoteConvertToEndnote, cmSwapFootnotesAndEndnotes}) {
        Click.NoteRefs = {Refs[1]};
        Click.Notes.clear();
        RightClicked(Doc);
        Manager.Execute(Id);
        std::vector<TField*> Endnotes;
        Doc.GetStoryNotes(Endnotes, stEndnotes);
        ASSERT_EQ(Endnotes.size(), 1u) << Id;
        EXPECT_EQ(Endnotes[0]->NoteRef, Refs[1]) << Id;
        Doc.Undo();
    }
    // Go To Footnote Reference and Delete on the notes collected in the note story.
    std::vector<TField*> Notes;
    Doc.GetStoryNotes(Notes, stFootnotes);
    ASSERT_EQ(Notes.size(), 2u);
    Click.Notes = {Notes[0]};
    RightClicked(Doc);
    Manager.Execute(cmGoToFootnoteReference);
    EXPECT_TRUE(SameAt(Doc.Caret, Doc.GetFieldRange(Refs[0]).From));
    Manager.Execute(cmNoteDelete);
    EXPECT_EQ(FieldsOf(Doc, fkNoteRef).size(), 1u);
    Doc.GetStoryNotes(Notes, stFootnotes);
    EXPECT_EQ(Notes.size(), 1u);
    Doc.Undo();
    EXPECT_EQ(FieldsOf(Doc, fkNoteRef).size(), 2u);
}

// ---- Clips --------------------------------------------------------------------------------------

TEST_F(GotoCommandsTest, InsertClipInsertsTheCurrentClipWithTheClipFlagsMeanwhile) {
    TDoc& Doc = Open("Before after\\par");
    EXPECT_FALSE(Manager.IsCommandEnabled(cmInsertClip));
    const std::filesystem::path Clip = Env.Dir / "Clips" / "Greeting.txt";
    std::filesystem::create_directories(Clip.parent_path());
    std::ofstream(Clip, std::ios::binary) << "Hello";
    Options.ClipLib.RecentClip = Clip.string();
    ASSERT_TRUE(Manager.IsCommandEnabled(cmInsertClip));
    CaretAt(Doc, 0, 7);
    GetDocDispatcher().Flags = 0;
    Manager.Execute(cmInsertClip);
    EXPECT_EQ(GetDocDispatcher().Flags, 0);
    EXPECT_NE(Text(Doc).find("Hello"), std::string::npos);
    EXPECT_TRUE(Options.Edit.WiseCutPaste);
}

} // namespace GotoCommandsTest
} // namespace mv
