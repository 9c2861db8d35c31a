/*
 * Checks how a document records edits as operations and walks back and forth through them. The
 * tests type, paste or run made-up operations through the shared helpers, then call Undo and Redo
 * and compare the plain text, the undo index, the modified state and the calls logged by the fake
 * services. The fixture gives each test one new document with typing grouped into words. The
 * grouping option is global, so it is put back afterwards, as is the answer hook that the last
 * test replaces.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::Backspace;
using test::PlainText;
using test::RunOperation;
using test::TypeChar;

class OperationListTest : public ::testing::Test {
protected:
    // Grouping is forced on because the expected texts depend on how many characters one undo
    // takes. The earlier value is kept for TearDown, since the option outlives the fixture.
    void SetUp() override {
        SavedGroup = Options.Edit.GroupUndo;
        Options.Edit.GroupUndo = true;
        Doc.InitNewDocument();
        Doc.Caret = TDocPos{};
        Services.Shell.OpenDocs.insert(&Doc);
    }
    void TearDown() override { Options.Edit.GroupUndo = SavedGroup; }
    void Type(const std::string& S) {
        for (char C : S) TypeChar(Doc, C);
    }
    // Marks the current state as saved, the way the save commands do.
    void Save() {
        // The saved state is remembered as a position in the undo list, so undoing or redoing back
        // to that index can clear the modified state again.
        Doc.SavedUndoIndex = Doc.UndoIndex;
        Doc.SetModified(false);
    }

    // Declared before Doc, so the services exist when the document is constructed and are still
    // there when it is destroyed.
    test::TFakeServices Services;
    TDoc Doc{true};
    bool SavedGroup = true;
};

// The first operation gets index 0, and undoing it leaves nothing to undo. Since the document was
// never changed before that, it also counts as unmodified again.
TEST_F(OperationListTest, UndoRedoOfOneStep) {
    TypeChar(Doc, 'a');
    EXPECT_EQ(PlainText(Doc), "a");
    EXPECT_EQ(Doc.UndoIndex, 0);
    EXPECT_TRUE(Doc.Modified);
    EXPECT_EQ(Doc.Caret.Char, 1);
    Doc.Undo();
    EXPECT_EQ(PlainText(Doc), "");
    EXPECT_EQ(Doc.Caret.Char, 0);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_FALSE(Doc.CanUndo());
    EXPECT_TRUE(Doc.CanRedo());
    Doc.Redo();
    EXPECT_EQ(PlainText(Doc), "a");
    EXPECT_EQ(Doc.Caret.Char, 1);
    EXPECT_TRUE(Doc.Modified);
    EXPECT_EQ(Services.Shell.SensitiveCount, 0);
    EXPECT_FALSE(Doc.Flag(dfUndoRedoRunning));
}

// Undo and redo stop at different places. Undo takes the space together with the word after it,
// leaving "ab", while redo from the empty text stops after the space, at "ab ".
TEST_F(OperationListTest, TypingIsUndoneWordByWord) {
    Type("ab cd");
    Doc.Undo();
    EXPECT_EQ(PlainText(Doc), "ab");
    Doc.Undo();
    EXPECT_EQ(PlainText(Doc), "");
    Doc.Redo(); // redo takes a word with the space that ends it
    EXPECT_EQ(PlainText(Doc), "ab ");
    Doc.Redo();
    EXPECT_EQ(PlainText(Doc), "ab cd");
}

// With no word after it, the space has nothing later to join, so one undo empties the text.
TEST_F(OperationListTest, TrailingSpaceGoesWithItsWord) {
    Type("ab ");
    Doc.Undo();
    EXPECT_EQ(PlainText(Doc), "");
    Doc.Redo();
    EXPECT_EQ(PlainText(Doc), "ab ");
}

TEST_F(OperationListTest, WithoutGroupingEachCharacterIsOneUndo) {
    Options.Edit.GroupUndo = false;
    Type("ab");
    Doc.Undo();
    EXPECT_EQ(PlainText(Doc), "a");
}

// Five operations, three typed characters and two deletions, take two undos: a group ends where
// the kind of edit changes.
TEST_F(OperationListTest, TypingAndDeletingNeverGroup) {
    Type("abc");
    Backspace(Doc);
    Backspace(Doc);
    EXPECT_EQ(PlainText(Doc), "a");
    Doc.Undo(); // both deletions
    EXPECT_EQ(PlainText(Doc), "abc");
    Doc.Undo(); // the typing
    EXPECT_EQ(PlainText(Doc), "");
}

// "a" is operation 0 and is saved there; " b" adds operations 1 and 2, which one undo takes
// together, landing on the saved index.
TEST_F(OperationListTest, ModifiedStateFollowsTheSavedPosition) {
    Type("a");
    Save();
    Type(" b");
    EXPECT_TRUE(Doc.Modified);
    Doc.Undo();
    EXPECT_FALSE(Doc.Modified);
    EXPECT_EQ(PlainText(Doc), "a");

    // Undo below the saved state and type: no state of the history is the saved one any more.
    Doc.Undo();
    // The new character takes index 0, the number the saved operation had. Had the saved index
    // stayed 0, this different text would pass for the saved one.
    TypeChar(Doc, 'x');
    EXPECT_EQ(Doc.SavedUndoIndex, NotSet);
    // Just one operation is left, so the later rounds find nothing to undo, and they must not
    // clear the modified state either.
    for (int i = 0; i < 3; ++i) {
        Doc.Undo();
        EXPECT_TRUE(Doc.Modified);
    }
    Doc.RedoAll();
    EXPECT_TRUE(Doc.Modified);
}

// Three operations are recorded and the undo takes two, so index 0 is the current one. Clearing
// drops that one and keeps the two that can be redone, and stored indices shift down by the number
// dropped.
TEST_F(OperationListTest, ClearingTheHistoryKeepsTheRedoPart) {
    Type("a b");
    Doc.Undo(); // takes " b"
    ASSERT_EQ(Doc.UndoIndex, 0);
    Doc.SafeCopyUndoIndex = 2;
    Doc.ClearUndoHistory();
    Doc.SavedUndoIndex = Doc.UndoIndex; // what saving does with "UndoAfterSave" off
    EXPECT_EQ(Doc.UndoIndex, -1);
    EXPECT_FALSE(Doc.CanUndo());
    EXPECT_EQ(Doc.UndoList.size(), 2u);
    EXPECT_EQ(Doc.SafeCopyUndoIndex, 1); // 2 - 0 - 1
    Doc.Redo();
    EXPECT_EQ(PlainText(Doc), "a b");
}

// Recording an operation would discard what can be redone. One without steps yields null and
// leaves the redo part and its serial as they were.
TEST_F(OperationListTest, EmptyOperationIsNotRecorded) {
    Type("ab");
    Doc.Undo();
    const uint32_t Redo = Doc.GetRedoOperationSerial();
    EXPECT_NE(Redo, 0u);
    EXPECT_EQ(RunOperation(Doc, okTextInput, [] {}), nullptr);
    EXPECT_EQ(Doc.GetRedoOperationSerial(), Redo);
    EXPECT_TRUE(Doc.CanRedo());
}

// One counter serves all documents, so serials tell which of two edits in different documents came
// later. Zero means there is no such operation.
TEST_F(OperationListTest, SerialNumbersGrowAcrossDocuments) {
    TDoc Other(true);
    EXPECT_EQ(Other.GetLastOperationSerial(), 0u) << "nothing recorded yet";
    EXPECT_EQ(Other.GetRedoOperationSerial(), 0u);
    TypeChar(Doc, 'a');
    const uint32_t First = Doc.GetLastOperationSerial();
    TypeChar(Other, 'b');
    TypeChar(Doc, 'c');
    EXPECT_EQ(Other.GetLastOperationSerial(), First + 1);
    EXPECT_EQ(Doc.GetLastOperationSerial(), First + 2);
    EXPECT_EQ(LastOperationSerial(), First + 2);
}

TEST_F(OperationListTest, LargeOperationsShowProgress) {
    // The two sizes lie on either side of the limit for showing progress. The operation of 50
    // steps is recorded last and therefore undone first.
    for (int Steps : {49, 50}) {
        RunOperation(Doc, 20, [&] {
            for (int i = 0; i < Steps; ++i) {
                auto S = std::make_unique<test::TFakeCharStep>(&Doc, 0, 0, 'x', false);
                // The step makes its change itself before it is handed over; adding it to the
                // operation is what lets Undo take it back.
                S->Redo();
                Doc.AddSubOperation(std::move(S));
            }
        });
    }
    Services.Shell.Log.Clear();
    Doc.Undo();
    EXPECT_TRUE(Services.Shell.Log.Has("BeginProgress 50 Undoing delete text ..."));
    Services.Shell.Log.Clear();
    Doc.Undo();
    EXPECT_FALSE(Services.Shell.Log.HasPrefix("BeginProgress"));
    Services.Shell.Progress = true; // a progress display of an enclosing command
    Doc.Redo();
    EXPECT_FALSE(Services.Shell.Log.HasPrefix("BeginProgress"));
    EXPECT_EQ(PlainText(Doc).size(), 49u);
}

TEST_F(OperationListTest, PartnersAreUndoneTogether) {
    TDoc Target(true);
    Target.InitNewDocument();
    Services.Shell.OpenDocs.insert(&Target);
    Type("ab");
    Target.Caret = TDocPos{};
    TypeChar(Target, 'b');
    // Drag and drop operations carry no typing marks.
    Doc.LastOperation()->TypedWordChar = 0;
    // With the marks left in place, undoing "b" in the source could take the "a" before it as part
    // of the same word, and the text would be empty instead of "a".
    Target.LastOperation()->TypedWordChar = 0;
    TOperation::LinkPartners(*Doc.LastOperation(), *Target.LastOperation());
    EXPECT_EQ(Doc.LastOperation()->Kind, okDragDrop);

    Target.Undo();
    EXPECT_EQ(PlainText(Target), "");
    EXPECT_EQ(PlainText(Doc), "a");
    EXPECT_TRUE(Services.Shell.Log.Has("SetDocToActivate " + std::to_string(Doc.DocNumber)));
    // The link works from both ends: the undo started in the target, the redo starts in the
    // source.
    Doc.Redo();
    EXPECT_EQ(PlainText(Doc), "ab");
    EXPECT_EQ(PlainText(Target), "b");

    // Once the source recorded something else, only the target is undone.
    TypeChar(Doc, 'c');
    // The source's newest operation is now "c", so its linked one can't be undone without passing
    // over a later edit. The target goes back alone.
    Target.Undo();
    EXPECT_EQ(PlainText(Target), "");
    EXPECT_EQ(PlainText(Doc), "abc");
}

// Undo and redo move the view as the edit did: a single typed character as typing scrolls,
// any other edit as usual, and an edit made with the view held still leaves it where it is.
TEST_F(OperationListTest, UndoAndRedoScrollAsTheEditDid) {
    struct TCase {
        const char* Edit;
        bool Typed, HeldStill;
        const char* Scroll; // "" for none
    };
    for (const TCase& C : {TCase{"typed", true, false, "ScrollCaretIntoView 3"},
                           TCase{"pasted", false, false, "ScrollCaretIntoView 0"},
                           TCase{"held still", false, true, ""}}) {
        SCOPED_TRACE(C.Edit);
        // The flag is set during the edit and popped before the undo, so the operation itself has
        // to remember that the view was held still.
        if (C.HeldStill) Doc.PushFlag(dfNoScrollToCaret);
        if (C.Typed)
            TypeChar(Doc, 'a');
        else
            RunOperation(Doc, okPaste, [&] {
                auto S = std::make_unique<test::TFakeCharStep>(&Doc, 0, 0, 'x', false);
                S->Redo();
                Doc.AddSubOperation(std::move(S));
            });
        if (C.HeldStill) Doc.PopFlag();
        for (const bool Undoing : {true, false}) {
            Services.Layout.Log.Clear();
            if (Undoing)
                Doc.Undo();
            else
                Doc.Redo();
            if (*C.Scroll)
                EXPECT_TRUE(Services.Layout.Log.Has(C.Scroll)) << (Undoing ? "undo" : "redo");
            else
                EXPECT_FALSE(Services.Layout.Log.HasPrefix("ScrollCaretIntoView"))
                    << (Undoing ? "undo" : "redo");
        }
    }
}

TEST_F(OperationListTest, UndoRestartsTheBackgroundCheck) {
    TypeChar(Doc, 'a');
    // Cleared after typing, so that a restart caused by the edit can't satisfy the check on the
    // undo.
    Services.Proofing.Log.Calls.clear();
    Doc.Undo();
    EXPECT_TRUE(Services.Proofing.Log.Has("RestartBackgroundSpellcheck"));
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

TEST_F(OperationListTest, TableOfContentsBookmarksAreCollectedAndRemovedWithTheTable) {
    // Returns a plain pointer to a field that the document owns. It stays valid as more fields are
    // added, because the list holds owning pointers and the fields themselves don't move.
    auto Add = [&](uint8_t Kind, const std::string& Code, int32_t Par, int32_t Char) {
        auto F = std::make_unique<TField>();
        F->Kind = Kind;
        F->FieldType = Kind == fkField ? ftHyperlink : 0;
        F->Code = Code;
        F->Range.From = TDocPos{Par, Char};
        F->Range.To = TDocPos{Par, Char + 2};
        Doc.Fields.push_back(std::move(F));
        return Doc.Fields.back().get();
    };
    Add(fkField, "HYPERLINK \\l \"_Toc1\"", 0, 1);
    Add(fkField, "HYPERLINK \"http://a.example/\" \\l \"_Toc2\"", 1, 0); // has an address
    TField* Toc1 = Add(fkBookmark, "_Toc1", 5, 0);
    Add(fkBookmark, "_Toc2", 6, 0);
    TField* Top = Add(fkBookmark, "Top", 0, 0); // starts where the table starts
    Add(fkField, "HYPERLINK \\l Other", 9, 0);   // outside the table
    Add(fkBookmark, "Other", 9, 4);
    // The quoted text of another switch comes first; "tip" must not be mistaken for the bookmark's
    // name.
    Add(fkField, "HYPERLINK \\o \"tip\" \\l \"Top\"", 2, 0);
    TDocRange Toc;
    Toc.From = TDocPos{0, 0};
    Toc.To = TDocPos{3, 0};
    // The range limits the links, not the bookmarks: Toc1 lies at paragraph 5, beyond the table's
    // end at 3, yet it is collected. Top comes first although its link and its field were both
    // added after Toc1's.
    const std::vector<TField*> Marks = Doc.CollectTocBookmarks(Toc);
    EXPECT_EQ(Marks, (std::vector<TField*>{Top, Toc1}));

    // Answered Yes: each removal that records an operation is undone with the one before it.
    TMemory Stored;
    TOptionalAnswerBuffer Answers(Stored);
    TOptionalAnswers* Saved = OptionalAnswers();
    test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &Answers);
    Answers.SetAnswer(16, uint8_t(0x80 | mbYes));
    Type("t"); // stands for removing the table
    int Calls = 0;
    // Returns whether an operation was recorded. Top, handled first, types a character and returns
    // true; Toc1 returns false, so the last operation is still Top's and is the one chained to the
    // "t" before it.
    auto Remove = [&](TField* B) {
        ++Calls;
        if (B != Top) return false; // nothing recorded
        TypeChar(Doc, 'x');
        return true;
    };
    EXPECT_TRUE(Doc.AskRemoveTocBookmarks(Marks, Remove));
    EXPECT_EQ(Calls, 2);
    EXPECT_TRUE(Doc.LastOperation()->UndoWithPrevious);
    Doc.LastOperation()->TypedWordChar = 0; // grouping by typing plays no part here
    Doc.Undo();
    EXPECT_EQ(PlainText(Doc), "");

    Answers.SetAnswer(16, uint8_t(0x80 | mbNo));
    // Neither a refusal nor an empty list may reach the callback, so the count stays at 2.
    EXPECT_FALSE(Doc.AskRemoveTocBookmarks(Marks, Remove));
    EXPECT_FALSE(Doc.AskRemoveTocBookmarks({}, Remove));
    EXPECT_EQ(Calls, 2);
    // Answers is a local object, so the hook must stop pointing to it before the test returns.
    test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, Saved);
}

}  // namespace
}  // namespace mv
