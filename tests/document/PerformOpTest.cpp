/*
 * Drives a TDoc through PerformOperation, the one door for edits: an opcode and a TOpArgs list go
 * in, a TPerformResult status comes out. The tests then compare that status with what the document
 * holds afterwards: its text, caret, undo list and flags. The fixture supplies a two-paragraph
 * document on fake services, and the layout and shell fakes record what the operation asked of
 * them. The last tests look at the tables behind the door, which give the kind of an undo entry
 * and the method that runs an opcode. That method table is shared between tests, so a test that
 * replaces a method has to put it back.
 */
#include <gtest/gtest.h>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;

class PerformOpTest : public ::testing::Test {
protected:
    // Declared before Doc, so the fakes exist before the document is built and outlive it when the
    // fixture is destroyed.
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc;

    void SetUp() override { Doc = Make(false); }

    // Fills the paragraph list directly instead of through operations, so the undo list stays
    // empty. The bookkeeping is therefore done by hand: the 2 in StoryCounts must match the number
    // of texts in the loop, and the reindexing has to follow the last push_back.
    std::unique_ptr<TDoc> Make(bool NoWindow) {
        auto D = std::make_unique<TDoc>(NoWindow);
        D->Paragraphs.clear();
        for (const char* T : {"hello world", "second"}) {
            auto P = std::make_unique<TPar>(D.get());
            P->ParFormat = DefaultParFormat;
            AddPlain(*P, T);
            AddParMark(*P);
            D->Paragraphs.push_back(std::move(P));
        }
        D->StoryCounts = {2, 0, 0, 0};
        D->ReindexParagraphs(0);
        return D;
    }
    // Arguments are matched by exact type, hence the cast to a const TMemory pointer and the
    // uint16_t flags; the same call with an int32_t flag is BadArguments in the table further
    // down. The operation gets only a pointer to the local Text, which lives until the call
    // returns.
    TPerformResult Type(TDoc& D, const std::string& S, uint16_t Flags = 0) {
        TMemory Text;
        Text.Append(S.data(), int32_t(S.size()));
        return D.PerformOperation(opTypeFormattedText,
                                  TOpArgs{&static_cast<const TMemory&>(Text), Flags});
    }
};

TEST_F(PerformOpTest, PageSettingsGoThroughTheOpcodeAndUndo) {
    ASSERT_FALSE(Doc->Sections.empty());
    // A copy, not a reference, so it still holds the old margins after the operation and can serve
    // as the expected value after Undo.
    const TPageSetup Old = Doc->Sections[0]->PageSetup;
    TPageSetup P = Old;
    P.LeftMargin = P.RightMargin = 1000;
    P.TopMargin = P.BottomMargin = 1200;
    TDocRange R;
    MakeRange(0, 0, 1, 0, R);
    const TPerformResult Res = Doc->PerformOperation(opChangePageSettings, TOpArgs{P, R});
    EXPECT_TRUE(Res.Recorded());
    EXPECT_EQ(Doc->Sections[0]->PageSetup.LeftMargin, 1000);
    Doc->Undo();
    EXPECT_EQ(Doc->Sections[0]->PageSetup.LeftMargin, Old.LeftMargin);
}

TEST_F(PerformOpTest, TypingOneCharacterRunsTheWholeRoad) {
    MakePos(0, 5, Doc->Caret);
    // Emptied here so that the ReformatParagraph entry checked below can only come from the
    // typing, not from building the document.
    Services.Layout.Log.Clear();
    const TPerformResult R = Type(*Doc, ",");
    EXPECT_TRUE(R.Recorded());
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello, world");
    // The step re-laid out the paragraph, the update paginated and placed the caret.
    EXPECT_TRUE(Services.Layout.Log.HasPrefix("ReformatParagraph 0"));
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 6);
    ASSERT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList[0]->Kind, okTextInput);
    EXPECT_EQ(Doc->UndoList[0]->CaretAfter.Char, 6);
    EXPECT_TRUE(Doc->Flag(dfCommandRecorded));
    EXPECT_TRUE(Doc->Modified);
    EXPECT_EQ(Services.Shell.SensitiveCount, 0);

    // Undo takes it back; typing again cuts off the redo tail.
    Doc->Undo();
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello world");
    EXPECT_EQ(Doc->Caret.Char, 5);
    Type(*Doc, "!");
    // One entry, not two: the undone comma was dropped before the "!" was recorded.
    EXPECT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello! world");
}

// Deleting the five selected characters and inserting "J" form one undo entry: the caret goes from
// 5 to 1, and a single Undo brings back "hello world".
TEST_F(PerformOpTest, TypingReplacesTheSelection) {
    Doc->Selection->SetRange(0, 0, 0, 5);
    MakePos(0, 5, Doc->Caret);
    Type(*Doc, "J");
    EXPECT_EQ(test::PlainText(*Doc, 0), "J world");
    EXPECT_EQ(Doc->Caret.Char, 1);
    Doc->Undo();
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello world");
}

// The carriage return is not kept as a character. It splits at offset 5, so the blank after
// "hello" opens the new paragraph, the caret lands at its start and "second" moves from index 1 to
// 2.
TEST_F(PerformOpTest, EnterSplitsTheParagraphAndUndoJoinsIt) {
    MakePos(0, 5, Doc->Caret);
    Type(*Doc, "\r");
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello");
    EXPECT_EQ(test::PlainText(*Doc, 1), " world");
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(Doc->Caret.Char, 0);
    Doc->Undo();
    EXPECT_EQ(Doc->ParCount(), 2);
    EXPECT_EQ(test::PlainText(*Doc, 0), "hello world");
}

TEST_F(PerformOpTest, BadCallsChangeNothingAndNeverCrash) {
    TMemory Text;
    Text.AppendByte('x');
    const TMemory* T = &Text;
    // The typing rows break one rule each: no arguments, a flag of the wrong width, a null text
    // pointer, one argument too many. MaxOpcode + 1 is the first number past the table and 255 the
    // largest an opcode can hold. The rows with std::any carry a plain int where the method
    // expects a record of its own, which gives NotAvailable rather than BadArguments.
    const struct {
        uint8_t Opcode;
        TOpArgs Args;
        TPerformStatus Expected;
    } Cases[] = {
        {opTypeFormattedText, TOpArgs{}, TPerformStatus::BadArguments},
        {opTypeFormattedText, TOpArgs{T, int32_t(0)}, TPerformStatus::BadArguments},
        {opTypeFormattedText, TOpArgs{static_cast<const TMemory*>(nullptr), uint16_t(0)},
         TPerformStatus::BadArguments},
        {opTypeFormattedText, TOpArgs{T, uint16_t(0), uint16_t(0)}, TPerformStatus::BadArguments},
        {opDeleteText, TOpArgs{std::monostate{}, TDocPos{}, uint16_t(0)},
         TPerformStatus::BadArguments},
        {MaxOpcode + 1, TOpArgs{}, TPerformStatus::UnknownOpcode},
        {255, TOpArgs{T}, TPerformStatus::UnknownOpcode},
        {opPasteDididoVori, TOpArgs{}, TPerformStatus::NothingChanged}, // no bank here
        {opTableOfContents, TOpArgs{std::any(1)}, TPerformStatus::NotAvailable},
        {opFormatStyleList, TOpArgs{std::any(1)}, TPerformStatus::NotAvailable},
        {opFormatTabs, TOpArgs{std::any(1)}, TPerformStatus::NotAvailable}, // wrong record type
        {opChangeSectionBreak, TOpArgs{int32_t(0)}, TPerformStatus::BadArguments},
        {opFormatSections, TOpArgs{std::any(1), std::any(2)}, TPerformStatus::NotAvailable},
        {opAssignSection, TOpArgs{std::any(1), std::any(2)}, TPerformStatus::NotAvailable},
        {opEditFieldCode, TOpArgs{std::any(1), std::string("PAGE")},
         TPerformStatus::NotAvailable},
        {opChangeFieldTypes, TOpArgs{std::any(1), uint8_t(33), std::any(1)},
         TPerformStatus::NotAvailable},
    };
    const std::string Before = test::PlainText(*Doc, 0);
    // All rows run on the same document, so a row that left an entry or a flag behind would also
    // fail the rows after it.
    for (const auto& C : Cases) {
        const TPerformResult R = Doc->PerformOperation(C.Opcode, C.Args);
        // The casts make a failure print numbers; a uint8_t opcode would otherwise be streamed as
        // a character.
        EXPECT_EQ(int(R.Status), int(C.Expected)) << int(C.Opcode);
        EXPECT_TRUE(Doc->UndoList.empty());
        EXPECT_FALSE(Doc->Flag(dfCommandRecorded));
        EXPECT_FALSE(Doc->Flag(dfPerforming));
    }
    EXPECT_EQ(test::PlainText(*Doc, 0), Before);
    EXPECT_EQ(Services.Shell.SensitiveCount, 0);
}

TEST_F(PerformOpTest, AMethodThatChangesNothingRecordsNothing) {
    TDocPos P;
    MakePos(0, 3, P);
    // Both positions are the same P, so the arguments are well formed but the range is empty. That
    // separates NothingChanged from BadArguments.
    const TPerformResult R =
        Doc->PerformOperation(opDeleteText, TOpArgs{std::monostate{}, P, P, uint16_t(0)});
    EXPECT_EQ(int(R.Status), int(TPerformStatus::NothingChanged));
    EXPECT_TRUE(Doc->UndoList.empty());
}

TEST_F(PerformOpTest, ADocumentWithoutUndoStillShowsItsChange) {
    auto D = Make(true); // windowless: state flag 60
    MakePos(0, 0, D->Caret);
    D->PendingUpdate->FullUpdate = 0;
    const TPerformResult R = Type(*D, "X");
    // Applied instead of Recorded: the text did change, but no undo entry was made for it.
    EXPECT_EQ(int(R.Status), int(TPerformStatus::Applied));
    EXPECT_EQ(test::PlainText(*D, 0), "Xhello world");
    EXPECT_TRUE(D->UndoList.empty());
    // The after-edit update ran: the caret moved behind the character, nothing is pending.
    EXPECT_EQ(D->Caret.Char, 1);
    EXPECT_FALSE(D->PendingUpdate->HasChangedPar());
    EXPECT_FALSE(D->Flag(dfCommandRecorded));
}

TEST_F(PerformOpTest, KindOverrideNamesTheRecordedOperation) {
    MakePos(0, 0, Doc->Caret);
    // Without the scope this typing would be recorded as okTextInput. The scope object is still
    // alive at the last check, so the 255 there comes from the operation using up the override,
    // not from the destructor.
    TOpKindScope Named(*Doc, 63);
    Type(*Doc, "a");
    ASSERT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList[0]->Kind, 63);
    EXPECT_EQ(Doc->KindOverride(), 255) << "the recorded operation took it";
}

// The opcode alone does not settle the kind: opResetToStyleFormat gives 5 or 9 depending on
// whether its third argument is 0 or 1. opMoveText gives 21 even with an empty list, so asking for
// a kind does not require valid arguments.
TEST_F(PerformOpTest, KindsFollowTheTable) {
    EXPECT_EQ(OperationKindOf(opResetToStyleFormat,
                              TOpArgs{std::monostate{}, std::monostate{}, uint8_t(0)}),
              5);
    EXPECT_EQ(OperationKindOf(opResetToStyleFormat,
                              TOpArgs{std::monostate{}, std::monostate{}, uint8_t(1)}),
              9);
    EXPECT_EQ(OperationKindOf(opStepParFormat,
                              TOpArgs{std::monostate{}, std::monostate{}, uint8_t(6), 1}),
              60);
    EXPECT_EQ(OperationKindOf(opConvertText,
                              TOpArgs{std::monostate{}, std::monostate{}, uint8_t(3), uint16_t(0)}),
              32);
    EXPECT_EQ(OperationKindOf(opMoveText, TOpArgs{}), 21);
    EXPECT_TRUE(CheckOperationArgs(
        opConvertText, TOpArgs{std::monostate{}, std::monostate{}, uint8_t(3), uint16_t(0)}));
}

TEST_F(PerformOpTest, RegisteredMethodsRunInsideTheOperation) {
    // A local table that receives the module's own method, kept so the last line can register it
    // again.
    TOpMethodTable Own{};
    RegisterDididoVoriMethods(Own);
    // Inserts at the caret from inside the running operation and returns true to report a change.
    // The kind 13 checked below belongs to the opcode, not to this method.
    RegisterOperationMethod(opPasteDididoVori, [](TDoc& D, TOpCall&) {
        TMemory T;
        T.AppendByte('#');
        TDocPos P = D.Caret;
        D.InsertFormattedText(T, P, 0);
        return true;
    });
    MakePos(1, 0, Doc->Caret);
    EXPECT_TRUE(Doc->PerformOperation(opPasteDididoVori, TOpArgs{}).Recorded());
    EXPECT_EQ(test::PlainText(*Doc, 1), "#second");
    EXPECT_EQ(Doc->UndoList.back()->Kind, 13);
    RegisterOperationMethod(opPasteDididoVori, nullptr);
    EXPECT_FALSE(IsOperationAvailable(opPasteDididoVori));
    // Needed by the tests that follow in the same process: the next one expects this opcode to be
    // available, and the null registered above would make it fail.
    RegisterOperationMethod(opPasteDididoVori, Own[opPasteDididoVori]);
}

// Every opcode of the document's own commands has its method; the autocorrect opcodes (27, 28)
// are proofing's, registered by the start-up root (tests/proofing/autocorrect checks them).
TEST_F(PerformOpTest, EveryDocumentCommandIsAvailable) {
    // The uint8_t counter ends only because MaxOpcode is below 255; at 255 it would wrap to 0 and
    // loop forever.
    for (uint8_t Op = 0; Op <= MaxOpcode; ++Op) {
        const bool Later = Op == opAutoCorrectTyping || Op == opApplyAutoCorrectRule;
        // Checks both directions: the two autocorrect opcodes must be unavailable here, so
        // registering them in this test program would fail the test too.
        EXPECT_EQ(IsOperationAvailable(Op), !Later) << int(Op);
    }
}

} // namespace
} // namespace mv
