// Small document commands: the default language through opcode 25, Click & Type formatting
// through opcode 26 (undone in one step), going to the last edit, the editing time with its
// pause rule on a test clock, and the same-list test.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/SmallCommands.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

class TTimeShell : public test::TFakeShell {
public:
    struct TRecord {
        std::string FileName;
        int32_t Seconds, Revisions, Day;
    };
    std::vector<TRecord> Records;
    void StoreEditingTime(const std::string& FileName, int32_t Seconds, int32_t Revisions,
                          int32_t Day) override {
        Records.push_back({FileName, Seconds, Revisions, Day});
    }
};

class SmallCommandsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    // The tab manager alone (the font managers would change the default formats' fonts).
    struct TTabs {
        bool Own = TabManager == nullptr;
        TTabs() {
            if (Own) TabManager = new TTabManager();
        }
        ~TTabs() {
            if (!Own) return;
            delete TabManager;
            TabManager = nullptr;
        }
    } Tabs_;
    TTimeShell Shell;
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        test::SetDocumentShell(&Shell);
        Services.Layout.MakeLines = false;
        Doc = std::make_unique<TDoc>(false);
    }
    void Build(const std::vector<std::string>& Texts) {
        test::SetPlainBody(*Doc, Texts);
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }
    TPerformResult ClickAndType(const TClickAndTypeRequest& Request) {
        return Doc->PerformOperation(opClickAndTypeFormat, TOpArgs{std::any(Request)});
    }
    TPerformResult Type(const std::string& S) {
        TMemory Text;
        Text.Append(S.data(), int32_t(S.size()));
        return Doc->PerformOperation(opTypeFormattedText,
                                     TOpArgs{&static_cast<const TMemory&>(Text), uint16_t(0)});
    }
    std::vector<TTabStop> Tabs(int32_t Par) {
        const TTabTable* T = TabManager->GetTable(Doc->Par(Par).ParFormat.TabTable);
        return T ? T->Tabs : std::vector<TTabStop>{};
    }
};

TEST_F(SmallCommandsTest, DefaultLanguageChangesAsOneStepAndTheSameOneRecordsNothing) {
    Build({"Text"});
    Doc->DefaultLanguage = 0x0409;
    EXPECT_EQ(Doc->PerformOperation(opChangeDefaultLanguage, TOpArgs{int32_t(0x0409)}).Status,
              TPerformStatus::NothingChanged);
    EXPECT_TRUE(Doc->UndoList.empty());

    EXPECT_TRUE(
        Doc->PerformOperation(opChangeDefaultLanguage, TOpArgs{int32_t(0x0407)}).Recorded());
    EXPECT_EQ(Doc->DefaultLanguage, 0x0407);
    EXPECT_EQ(Doc->UndoList.back()->Kind, 41);
    Doc->Undo();
    EXPECT_EQ(Doc->DefaultLanguage, 0x0409);
    Doc->Redo();
    EXPECT_EQ(Doc->DefaultLanguage, 0x0407);

    // Outside an operation the method does nothing.
    Doc->ChangeDefaultLanguage(0x040C);
    EXPECT_EQ(Doc->DefaultLanguage, 0x0407);
}

TEST_F(SmallCommandsTest, SelectionLanguageIsOneChangeLanguageStep) {
    Build({"Some words"});
    Doc->SetSelection(0, 0, 0, 4, 0);
    Doc->UpdateCurrentFormat();
    const int32_t Before = Doc->CurCharFormat.Language;
    ASSERT_NE(Before, 0x0407);

    EXPECT_TRUE(SetSelectionLanguage(*Doc, 0x0407).Recorded());
    ASSERT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList.back()->Kind, okChangeLanguage);
    EXPECT_EQ(OperationName(okChangeLanguage), "change language");
    EXPECT_EQ(Doc->KindOverride(), 255) << "the next operation keeps its own name";
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Language, 0x0407);
    EXPECT_EQ(test::FormatAt(*Doc, 0, 5).Language, Before) << "outside the selection";

    // The language already there: nothing is recorded.
    Doc->UpdateCurrentFormat();
    EXPECT_FALSE(SetSelectionLanguage(*Doc, 0x0407).Changed());
    EXPECT_EQ(Doc->UndoList.size(), 1u);

    Doc->Undo();
    EXPECT_EQ(test::FormatAt(*Doc, 0, 0).Language, Before);
}

TEST_F(SmallCommandsTest, ClickAndTypeAddsLinesFormatsAndIsUndoneInOneStep) {
    Build({"Hello"});
    // The clicked paragraph's list is not carried onto the new empty lines.
    auto List = std::make_unique<TAutoList>();
    Doc->Par(0).ParFormat.SetListHandle(List->Handle());
    Doc->Lists.push_back(std::move(List));
    MakePos(0, 5, Doc->Caret);
    const std::string Before = test::ParagraphSnapshot(*Doc);

    TClickAndTypeRequest R;
    R.Par = 2;
    R.Actions = {{0, 2, 0},   // two empty lines after the caret's line
                 {3, 0, 0},   // a tab at the start of the target
                 {1, 1, 0},   // centred
                 {2, 360, 0}, // first-line indent
                 {6, 0, 0},   // the caret before the tab
                 {9, 5, 0}};  // unknown codes are ignored
    EXPECT_TRUE(ClickAndType(R).Recorded());
    ASSERT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(test::PlainText(*Doc, 0), "Hello");
    EXPECT_EQ(Doc->Par(2).Chars.Data[0], 9);
    EXPECT_EQ(Doc->Par(2).ParFormat.Alignment, 1);
    EXPECT_EQ(Doc->Par(2).ParFormat.FirstIndent, 360);
    EXPECT_EQ(Doc->Par(1).ParFormat.Alignment, 0);
    EXPECT_TRUE(Doc->Par(0).ParFormat.HasList());
    EXPECT_FALSE(Doc->Par(1).ParFormat.HasList());
    EXPECT_FALSE(Doc->Par(2).ParFormat.HasList());
    EXPECT_EQ(Doc->Caret.Par, 2);
    EXPECT_EQ(Doc->Caret.Char, 0);
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_TRUE(Doc->Flag(dfClickAndTypeRecorded));
    EXPECT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList.back()->Kind, 42);

    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    Doc->Redo();
    EXPECT_EQ(Doc->ParCount(), 3);
    EXPECT_EQ(Doc->Par(2).ParFormat.Alignment, 1);
}

// The breaks go at the end of the caret's laid-out line: the line the caret's line hint names
// (at a line boundary the hint tells which line), else the one its character lies on. The one
// new line leaves the clicked paragraph's list.
TEST_F(SmallCommandsTest, ClickAndTypeBreaksGoAtTheEndOfTheCaretsLine) {
    Services.Layout.MakeLines = true; // four characters a line: "abc " and "defg"
    const struct {
        int32_t Char, Line;
        const char *First, *Second;
    } Cases[] = {
        {1, 2, "abc", " defg"}, // a hint past the lines: the character's line
        {4, 0, "abc", " defg"}, // the end of the first line
        {5, 1, "abc defg", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Char);
        Build({"abc defg"});
        auto List = std::make_unique<TAutoList>();
        Doc->Par(0).ParFormat.SetListHandle(List->Handle());
        Doc->Lists.push_back(std::move(List));
        Services.Layout.BuildLines(Doc->Par(0), 0, 1000);
        ASSERT_EQ(Doc->Par(0).LineCount(), 2);
        const std::string Before = test::ParagraphSnapshot(*Doc);
        MakePos(0, C.Char, Doc->Caret);
        Doc->Caret.Line = C.Line;
        TClickAndTypeRequest R;
        R.Par = 1;
        R.Actions = {{0, 1, 0}};
        EXPECT_TRUE(ClickAndType(R).Recorded());
        ASSERT_EQ(Doc->ParCount(), 2);
        EXPECT_EQ(test::PlainText(*Doc, 0), C.First);
        EXPECT_EQ(test::PlainText(*Doc, 1), C.Second);
        EXPECT_TRUE(Doc->Par(0).ParFormat.HasList());
        EXPECT_FALSE(Doc->Par(1).ParFormat.HasList());
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    }
}

TEST_F(SmallCommandsTest, ClickAndTypeTabStopsAreCutBackOrSet) {
    Build({"One", "Two"});
    TTabTable Own;
    for (int32_t Pos : {720, 1440, 2880})
        Own.Add(PackTabStop(Pos, tkLeft, tlNone));
    Doc->Par(1).ParFormat.TabTable = TabManager->RegisterTable(Own);
    MakePos(1, 0, Doc->Caret);
    const std::string Before = test::ParagraphSnapshot(*Doc);

    // 4: the stops at or beyond the click go.
    TClickAndTypeRequest R;
    R.Par = 1;
    R.Actions = {{4, 1440, 0}};
    EXPECT_TRUE(ClickAndType(R).Recorded());
    EXPECT_EQ(Tabs(1), std::vector<TTabStop>{PackTabStop(720, tkLeft, tlNone)});
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);

    // 5: a stop of the kind at the click, in order.
    R.Actions = {{5, 1000, uint8_t(tkCenter)}};
    EXPECT_TRUE(ClickAndType(R).Recorded());
    EXPECT_EQ(Tabs(1), (std::vector<TTabStop>{
                           PackTabStop(720, tkLeft, tlNone), PackTabStop(1000, tkCenter, tlNone),
                           PackTabStop(1440, tkLeft, tlNone), PackTabStop(2880, tkLeft, tlNone)}));
    EXPECT_TRUE(Tabs(0).empty());
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);

    // 5 at an existing stop: the stop takes the new kind.
    R.Actions = {{5, 1440, uint8_t(tkCenter)}};
    EXPECT_TRUE(ClickAndType(R).Recorded());
    EXPECT_EQ(Tabs(1), (std::vector<TTabStop>{PackTabStop(720, tkLeft, tlNone),
                                              PackTabStop(1440, tkCenter, tlNone),
                                              PackTabStop(2880, tkLeft, tlNone)}));
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
}

TEST_F(SmallCommandsTest, GoToLastEditFollowsTheUndoPosition) {
    Build({"alpha", "beta", "gamma"});
    // Nothing recorded: the caret stays, the selection goes.
    MakePos(1, 2, Doc->Caret);
    Doc->SetSelection(1, 0, 1, 3, 0);
    Doc->GoToLastEdit();
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(Doc->Caret.Char, 2);

    MakePos(0, 2, Doc->Caret);
    Type("x");
    MakePos(2, 4, Doc->Caret);
    Type("y");
    MakePos(1, 0, Doc->Caret);
    Doc->GoToLastEdit(); // after the last operation
    EXPECT_EQ(Doc->Caret.Par, 2);
    EXPECT_EQ(Doc->Caret.Char, 5);

    Doc->UndoAll();
    MakePos(1, 1, Doc->Caret);
    Doc->GoToLastEdit(); // where the first operation started
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 2);
}

uint32_t TestTick = 0;
uint32_t TestClock() {
    return TestTick;
}

TEST_F(SmallCommandsTest, EditingTimeCountsPausesAsOneSecond) {
    const TEditingTickSource Old = SetEditingTickSource(&TestClock);
    TestTick = 0xFFFFF000u; // the tick count wraps in between
    const struct {
        uint32_t Step; // ms since the last action
        long double Total;
    } Steps[] = {
        {0, 1000},      // the first action counts one second
        {5000, 6000},   // actions close together count their distance
        {30000, 36000}, // 30 seconds is no pause yet
        {60000, 37000}, // a minute's pause counts one second, not a minute
        {1500, 38500},
    };
    for (const auto& S : Steps) {
        TestTick += S.Step;
        Doc->AddEditingTime();
        EXPECT_EQ(Doc->EditingTime(), S.Total);
    }
    SetEditingTickSource(Old);

    // Stored in whole seconds, halves to even, with the revisions and today's day number.
    Doc->FileName = "/tmp/letter.rtf";
    const struct {
        long double Ms;
        int32_t Seconds;
    } Stores[] = {{38500, 38}, {39500, 40}, {39501, 40}, {1499, 1}};
    for (const auto& S : Stores) {
        Doc->SetWritingStats(S.Ms, 7);
        Doc->StoreEditingTime();
        ASSERT_FALSE(Shell.Records.empty());
        EXPECT_EQ(Shell.Records.back().FileName, "/tmp/letter.rtf");
        EXPECT_EQ(Shell.Records.back().Seconds, S.Seconds);
        EXPECT_EQ(Shell.Records.back().Revisions, 7);
    }
    EXPECT_EQ(Shell.Records.back().Day, DateToDayNumber(NowDateTime()));
}

TEST_F(SmallCommandsTest, SameListNeedsAListAndValidParagraphs) {
    Build({"a", "b", "c", "d"});
    TAutoList* L1 = Doc->Lists.emplace_back(std::make_unique<TAutoList>()).get();
    TAutoList* L2 = Doc->Lists.emplace_back(std::make_unique<TAutoList>()).get();
    Doc->Par(0).ParFormat.SetListHandle(L1->Handle());
    Doc->Par(1).ParFormat.SetListHandle(L1->Handle());
    Doc->Par(2).ParFormat.SetListHandle(L2->Handle());
    const struct {
        int32_t A, B;
        bool Same;
    } Cases[] = {{0, 1, true}, {1, 0, true},   {0, 2, false}, {3, 3, false},
                 {0, 0, true}, {-1, 0, false}, {0, 4, false}};
    for (const auto& C : Cases)
        EXPECT_EQ(Doc->IsSameList(C.A, C.B), C.Same) << C.A << "," << C.B;
}

} // namespace
} // namespace mv
