// Joining, sorting and moving paragraphs through the operation door: the results, the
// refusals with their messages, and undo giving back the document exactly.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/Sections.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

using TParCmdPresenter = test::TMessageRecorder;

// The user's locale, for the collation of the sort.
class TLocaleShell : public test::TFakeShell, public TDesktopQueries {
public:
    uint32_t Locale = 0;
    uint32_t UserDefaultLocale() override { return Locale; }
};

constexpr const char* NeedsParagraphs =
    "The \"%s\" operation can only be applied to a multiple selection of paragraphs.\r"
    "Make a selection of paragraphs and try again.";

std::string Named(const char* Text, const char* Name) {
    std::string S = Text;
    S.replace(S.find("%s"), 2, Name);
    return S;
}

class ParagraphCommandsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    TLocaleShell Shell;
    TParCmdPresenter Presenter;
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        test::SetDocumentShell(&Shell);
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        Doc = std::make_unique<TDoc>(false);
    }
    void TearDown() override {
        Doc.reset();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }

    // Body paragraphs; in the texts '\n' is a line break, '|' a cell end, '#' a row end,
    // '^' a page break, '~' a non-breaking space, '{' an en space, '}' an em space. A paragraph
    // that ends with a cell or row end has no paragraph mark, and paragraphs from a '[' up to the
    // next ']' (markers not kept) share one table.
    void Build(std::initializer_list<const char*> Texts) {
        Doc->ClearUndoHistory();
        Doc->Fields.clear();
        Doc->Paragraphs.clear();
        static char TableTags[8];
        static int TableCount = 0;
        void* Table = nullptr;
        for (const char* T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            std::string Run, S = T;
            bool EndsTable = false;
            if (!S.empty() && S[0] == '[') {
                Table = &TableTags[++TableCount % 8];
                S.erase(0, 1);
            }
            if (!S.empty() && S.back() == ']') {
                EndsTable = true;
                S.pop_back();
            }
            bool CellEnd = false;
            auto Flush = [&] {
                if (!Run.empty()) AddPlain(*P, Run);
                Run.clear();
            };
            for (char C : S) {
                if (C == '\n' || C == '|' || C == '#' || C == '^' || C == '~' || C == '{' ||
                    C == '}') {
                    Flush();
                    if (C == '~') AddRecord(*P, rcSpecialChar, scNonBreakingSpace);
                    if (C == '{') AddRecord(*P, rcSpecialChar, scEnSpace);
                    if (C == '}') AddRecord(*P, rcSpecialChar, scEmSpace);
                    if (C == '\n') AddRecord(*P, rcSpecialChar, scLineBreak);
                    if (C == '^') AddRecord(*P, rcSpecialChar, scPageBreak);
                    if (C == '|') AddRecord(*P, rcCellEnd, 0);
                    if (C == '#') AddRecord(*P, rcRowEnd, 0);
                    CellEnd = C == '|' || C == '#';
                } else {
                    Run += C;
                }
            }
            Flush();
            if (!CellEnd) AddParMark(*P);
            P->Extra().Table = Table;
            if (EndsTable) Table = nullptr;
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->UpdateSectionBounds();
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
    }
    // The texts of all paragraphs, "/" between them, line breaks as '\n'.
    std::string Texts() {
        std::string S;
        for (int32_t p = 0; p < Doc->ParCount(); ++p) {
            if (p) S += '/';
            const TPar& P = Doc->Par(p);
            for (int32_t i = 0; i < P.CharCount(); ++i) {
                const uint8_t C = P.Chars.Data[i];
                if (C >= 32) S += char(C);
                if (C == scLineBreak) S += '\n';
                if (C == CellEndCharByte) S += '|';
                if (C == RowEndCharByte) S += '#';
                if (C == scNonBreakingSpace) S += '~';
                if (C == scEnSpace) S += '{';
                if (C == scEmSpace) S += '}';
            }
        }
        return S;
    }
    void Select(int32_t fp, int32_t fc, int32_t tp, int32_t tc) {
        Doc->Selection->SetRange(fp, fc, tp, tc);
        MakePos(tp, tc, Doc->Caret);
    }
    TPerformResult Join(int32_t First, int32_t Last) {
        return Doc->PerformOperation(opJoinParagraphs, TOpArgs{First, Last});
    }
    TPerformResult Sort(int32_t First, int32_t Last, bool Descending = false) {
        return Doc->PerformOperation(opSortParagraphs,
                                     TOpArgs{First, Last, uint8_t(Descending ? 1 : 0)});
    }
    TPerformResult Move(int32_t Delta) {
        return Doc->PerformOperation(opMoveParagraphs, TOpArgs{Delta});
    }
    // Undo gives back the paragraphs exactly; redo the result again.
    void ExpectUndoRedo(const std::string& Before, const std::string& After) {
        ASSERT_TRUE(Doc->CanUndo());
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
        Doc->Redo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), After);
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    }
};

// ---- Joining ---------------------------------------------------------------------------------

TEST_F(ParagraphCommandsTest, JoiningKeepsBlankParagraphsAsSeparators) {
    struct TCase {
        std::initializer_list<const char*> Pars;
        int32_t First, Last;
        const char* Result; // null: nothing changes
    } Cases[] = {
        {{"one", "two", "three"}, 0, 2, "one two three"},
        {{"one", "  ", "three"}, 0, 2, nullptr},                      // a blank middle
        {{"a", "b", "", "c", "d", "e"}, 0, 5, "a b//c d e"},          // two groups
        {{"x", "a", "b", "y"}, 1, 2, "x/a b/y"},                      // only the span
        {{"a", "b", " ~ ", "c"}, 0, 3, "a b/ ~ /c"},                  // special blanks
        {{"a", "b", "{", "c", "d", "}", "e"}, 0, 6, "a b/{/c d/}/e"}, // en and em spaces
        {{"[x", "y|", "z|#]"}, 0, 2, "x y|/z|#"},                     // cell and row ends stay
        {{"[x|", "y|#]"}, 0, 1, nullptr},
    };
    for (const auto& C : Cases) {
        Build(C.Pars);
        const std::string Before = test::ParagraphSnapshot(*Doc);
        const std::string BeforeText = Texts();
        const TPerformResult R = Join(C.First, C.Last);
        if (!C.Result) {
            EXPECT_EQ(R.Status, TPerformStatus::NothingChanged) << BeforeText;
            EXPECT_EQ(Texts(), BeforeText);
            continue;
        }
        ASSERT_TRUE(R.Recorded()) << BeforeText;
        EXPECT_EQ(Texts(), C.Result);
        EXPECT_EQ(Doc->UndoList.back()->Kind, 25);
        const std::string After = test::ParagraphSnapshot(*Doc);
        ExpectUndoRedo(Before, After);
    }
    EXPECT_TRUE(Presenter.Infos.empty());
}

TEST_F(ParagraphCommandsTest, JoiningOneSelectedParagraphJoinsItsSingleLineBreaks) {
    Build({"one\ntwo\n\nthree\nfour", "next"});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    Select(0, 0, 0, Doc->Par(0).CharCount());
    ASSERT_TRUE(Join(0, 0).Recorded());
    // Single breaks become joints with one space; the double break stays.
    EXPECT_EQ(Texts(), "one two\n\nthree four/next");
    EXPECT_TRUE(Presenter.Infos.empty());
    // The paragraph is selected.
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    EXPECT_EQ(Doc->Selection->First()->To.Par, 0);
    const std::string After = test::ParagraphSnapshot(*Doc);
    ExpectUndoRedo(Before, After);
}

TEST_F(ParagraphCommandsTest, JoiningASelectionInsideOneLineMakesItsBlockAParagraph) {
    Build({"aa\nbb cc\ndd"});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    Select(0, 4, 0, 6); // "b " of the middle line
    ASSERT_TRUE(Join(0, 0).Recorded());
    EXPECT_EQ(Texts(), "aa/bb cc/dd");
    EXPECT_TRUE(Presenter.Infos.empty());
    const std::string After = test::ParagraphSnapshot(*Doc);
    ExpectUndoRedo(Before, After);
}

// With "WiseCut&Paste" on (the default) the blanks before the line break that ends the block
// go with it: spaces and the special spaces alike.
TEST_F(ParagraphCommandsTest, JoiningABlockTakesTheBlanksBeforeItsEndingBreak) {
    ASSERT_TRUE(Options.Edit.WiseCutPaste);
    Build({"aa\nbb ~{} \ncc"});
    Select(0, 3, 0, 4); // a "b" of the middle line
    ASSERT_TRUE(Join(0, 0).Recorded());
    EXPECT_EQ(Texts(), "aa/bb/cc");
    // A line of blanks alone: they all go, the break that starts the line stays a break.
    Build({"aa\n ~ \ncc"});
    Select(0, 4, 0, 5);
    ASSERT_TRUE(Join(0, 0).Recorded());
    EXPECT_EQ(Texts(), "aa//cc");
    // ... also at the paragraph's start, where no break starts the line.
    Build({" ~\ncc"});
    Select(0, 0, 0, 1);
    ASSERT_TRUE(Join(0, 0).Recorded());
    EXPECT_EQ(Texts(), "/cc");
}

// A selection over several paragraphs joins the single line breaks of each; no block of lines
// is cut out of the paragraph where it ends, so a run of breaks there stays whole.
TEST_F(ParagraphCommandsTest, JoiningSeveralSelectedParagraphsJoinsTheirLineBreaksToo) {
    Build({"a", "c\n\nd\ne", "f"});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    Select(0, 0, 1, 1);
    ASSERT_TRUE(Join(0, 1).Recorded());
    EXPECT_EQ(Texts(), "a c\n\nd e/f");
    ASSERT_EQ(Doc->Selection->Count(), 1);
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    EXPECT_EQ(Doc->Selection->First()->To.Par, 0);
    const std::string After = test::ParagraphSnapshot(*Doc);
    ExpectUndoRedo(Before, After);
}

TEST_F(ParagraphCommandsTest, JoiningWithOnlyTheCaretInOneParagraphIsRefused) {
    Build({"one\ntwo", "three"});
    MakePos(0, 2, Doc->Caret);
    EXPECT_EQ(Join(0, 0).Status, TPerformStatus::NothingChanged);
    EXPECT_EQ(Texts(), "one\ntwo/three");
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_EQ(Presenter.Infos[0], Named(NeedsParagraphs, "join paragraphs"));
    EXPECT_FALSE(Doc->CanUndo());
}

TEST_F(ParagraphCommandsTest, JoiningMoreThanFiftyParagraphsShowsProgress) {
    std::vector<std::string> Pars(60, "w");
    test::SetPlainBody(*Doc, Pars);
    Doc->UpdateSectionBounds();
    ASSERT_TRUE(Join(0, 59).Recorded());
    EXPECT_EQ(Doc->ParCount(), 1);
    EXPECT_TRUE(Shell.Log.Has("BeginProgress 64 Performing join paragraphs ..."));
    EXPECT_EQ(Shell.Log.Count("EndProgress"), 1);
}

// ---- Sorting ---------------------------------------------------------------------------------

TEST_F(ParagraphCommandsTest, SortingFollowsTheUsersLocaleCollation) {
    struct TCase {
        uint32_t Locale;
        bool Descending;
        const char* Result;
    } Cases[] = {
        {0, false, "apple/\xE4pple/zebra/Zebra"},      // root: a-umlaut beside a, case second
        {0x041D, false, "apple/zebra/Zebra/\xE4pple"}, // Swedish: a-umlaut after z
        {0, true, "Zebra/zebra/\xE4pple/apple"},
    };
    for (const auto& C : Cases) {
        Shell.Locale = C.Locale;
        Build({"zebra", "\xE4pple", "Zebra", "apple"});
        const std::string Before = test::ParagraphSnapshot(*Doc);
        ASSERT_TRUE(Sort(0, 3, C.Descending).Recorded());
        EXPECT_EQ(Texts(), C.Result) << C.Locale;
        EXPECT_EQ(Doc->UndoList.back()->Kind, 27);
        const std::string After = test::ParagraphSnapshot(*Doc);
        ExpectUndoRedo(Before, After);
    }
    EXPECT_TRUE(Presenter.Questions.empty()) << "no two neighbours are equal";
}

// Characters held as Unicode records share one byte in the character buffer: the order
// comes from the characters themselves.
TEST_F(ParagraphCommandsTest, SortingOrdersUnicodeCharacters) {
    Build({"", "", ""});
    const char16_t Letters[] = {u'\u03B3', u'\u03B1', u'\u03B2'}; // gamma, alpha, beta
    for (int32_t p = 0; p < 3; ++p) {
        TPar& P = Doc->Par(p);
        P.Text.Clear();
        P.Chars.Clear();
        AddRecord(P, rcUnicodeChar, Letters[p]);
        AddParMark(P);
        P.TextChanged();
    }
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Sort(0, 2).Recorded());
    for (int32_t p = 0; p < 3; ++p) {
        Doc->Par(p).BuildWideText();
        EXPECT_EQ(Doc->Par(p).WideText()[0], char16_t(u'\u03B1' + p)) << p;
    }
    // The character buffers are equal, the texts are not: no duplicates.
    EXPECT_TRUE(Presenter.Questions.empty());
    const std::string After = test::ParagraphSnapshot(*Doc);
    ExpectUndoRedo(Before, After);
}

TEST_F(ParagraphCommandsTest, SortingATableSortsEachCellAndKeepsCellEnds) {
    Build({"m", "k", "[c", "a", "b|", "z", "y|#]", "q", "p"});
    const std::string Before = test::ParagraphSnapshot(*Doc);
    ASSERT_TRUE(Sort(0, 8).Recorded());
    EXPECT_EQ(Texts(), "k/m/a/c/b|/z/y|#/p/q");
    const std::string After = test::ParagraphSnapshot(*Doc);
    ExpectUndoRedo(Before, After);

    // Within one cell only.
    Build({"x", "[c", "b", "a|", "y|]"});
    ASSERT_TRUE(Sort(1, 2).Recorded());
    EXPECT_EQ(Texts(), "x/b/c/a|/y|");
}

TEST_F(ParagraphCommandsTest, SortingIsRefusedForBreaksComplexFieldsAndOneParagraph) {
    Build({"b", "a^", "c"});
    EXPECT_EQ(Sort(0, 2).Status, TPerformStatus::NothingChanged);
    Build({"b", "a", "c"});
    EXPECT_EQ(Sort(1, 1).Status, TPerformStatus::NothingChanged);
    Build({"b", "a", "c"});
    Select(1, 0, 2, 1);
    ASSERT_TRUE(Doc->PerformOperation(opInsertBookmark, TOpArgs{std::string("Two")}).Recorded());
    const std::string Before = Texts();
    EXPECT_EQ(Sort(0, 2).Status, TPerformStatus::NothingChanged);
    EXPECT_EQ(Texts(), Before);
    ASSERT_EQ(Presenter.Infos.size(), 3u);
    EXPECT_EQ(Presenter.Infos[0], "The \"Sort paragraphs\" operation cannot be applied to "
                                  "paragraphs containing page, column or section breaks.");
    EXPECT_EQ(Presenter.Infos[1], Named(NeedsParagraphs, "sort paragraphs"));
    EXPECT_EQ(Presenter.Infos[2], "The \"sort paragraphs\" operation cannot be applied to a "
                                  "selection containing complex bookmarks and fields.");
}

TEST_F(ParagraphCommandsTest, SortingOffersToSelectTheDuplicates) {
    for (TMessageButton Answer : {mbYes, mbNo}) {
        Presenter.Answer = Answer;
        Presenter.Questions.clear();
        Build({"b", "a", "b", "c", "a"});
        const std::string Before = test::ParagraphSnapshot(*Doc);
        ASSERT_TRUE(Sort(0, 4).Recorded());
        EXPECT_EQ(Texts(), "a/a/b/b/c");
        ASSERT_EQ(Presenter.Questions.size(), 1u);
        EXPECT_EQ(Presenter.Questions[0],
                  "The current selection includes several paragraphs with identical text. "
                  "Would you like Mervolin to select all the duplicate items?");
        if (Answer == mbYes) {
            ASSERT_EQ(Doc->Selection->Count(), 2);
            EXPECT_EQ(Doc->Selection->Ranges(0)->From.Par, 1);
            EXPECT_EQ(Doc->Selection->Ranges(1)->From.Par, 3);
        } else {
            // The selection the sort left: the whole span.
            ASSERT_EQ(Doc->Selection->Count(), 1);
            EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
            EXPECT_EQ(Doc->Selection->First()->To.Par, 4);
        }
        Doc->Undo();
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    }
}

// ---- Moving ----------------------------------------------------------------------------------

TEST_F(ParagraphCommandsTest, MovingParagraphsUpAndDown) {
    struct TCase {
        int32_t CaretPar;       // -1: the selection below
        int32_t SelFrom, SelTo; // selected paragraphs
        int32_t Delta;
        const char* Result; // null: nothing happens
        int32_t CaretAfter;
    } Cases[] = {
        {1, 0, 0, -1, "b/a/c/d", 0}, {1, 0, 0, 1, "a/c/b/d", 2}, {-1, 1, 2, -1, "b/c/a/d", 0},
        {-1, 1, 2, 1, "a/d/b/c", 3}, {0, 0, 0, -1, nullptr, 0}, // the first paragraph up
        {3, 0, 0, 1, nullptr, 3},                               // the last paragraph down
        {-1, 2, 3, 1, nullptr, 3},                              // a block that reaches the end
    };
    for (const auto& C : Cases) {
        Build({"a", "b", "c", "d"});
        if (C.CaretPar >= 0)
            MakePos(C.CaretPar, 0, Doc->Caret);
        else
            Select(C.SelFrom, 0, C.SelTo, 1);
        const std::string Before = test::ParagraphSnapshot(*Doc);
        const TPerformResult R = Move(C.Delta);
        if (!C.Result) {
            EXPECT_EQ(R.Status, TPerformStatus::NothingChanged);
            EXPECT_EQ(Texts(), "a/b/c/d");
            continue;
        }
        ASSERT_TRUE(R.Recorded());
        EXPECT_EQ(Texts(), C.Result);
        EXPECT_EQ(Doc->UndoList.back()->Kind, 61);
        EXPECT_EQ(Doc->Caret.Par, C.CaretAfter);
        if (C.CaretPar < 0) {
            ASSERT_EQ(Doc->Selection->Count(), 1);
            EXPECT_EQ(Doc->Selection->First()->From.Par, C.SelFrom + C.Delta);
            EXPECT_EQ(Doc->Selection->First()->To.Par, C.SelTo + C.Delta);
        }
        const std::string After = test::ParagraphSnapshot(*Doc);
        ExpectUndoRedo(Before, After);
    }
    EXPECT_TRUE(Presenter.Infos.empty());
}

TEST_F(ParagraphCommandsTest, MovingIsRefusedWhereAFieldWouldEndBeforeItStarts) {
    // A bookmark over "b" and "c": trading either of them for the other is refused; moving
    // both, or moving "d" past the bookmark's end, keeps the bookmark whole.
    struct TCase {
        int32_t SelFrom, SelTo, Delta;
        const char* Result; // null: refused
    } Cases[] = {
        {2, 2, -1, nullptr}, {1, 1, 1, nullptr}, {1, 2, -1, "b/c/a/d"}, {3, 3, -1, "a/b/d/c"}};
    for (const auto& C : Cases) {
        Build({"a", "b", "c", "d"});
        Select(1, 0, 2, 1);
        ASSERT_TRUE(
            Doc->PerformOperation(opInsertBookmark, TOpArgs{std::string("Two")}).Recorded());
        Select(C.SelFrom, 0, C.SelTo, 1);
        const std::string Before = test::ParagraphSnapshot(*Doc);
        Presenter.Infos.clear();
        const TPerformResult R = Move(C.Delta);
        if (!C.Result) {
            EXPECT_EQ(R.Status, TPerformStatus::NothingChanged);
            EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
            ASSERT_EQ(Presenter.Infos.size(), 1u);
            EXPECT_EQ(Presenter.Infos[0], "The \"move paragraphs\" operation cannot be applied "
                                          "to a selection containing complex bookmarks and "
                                          "fields.");
            continue;
        }
        ASSERT_TRUE(R.Recorded());
        EXPECT_EQ(Texts(), C.Result);
        EXPECT_TRUE(Presenter.Infos.empty());
        ExpectUndoRedo(Before, test::ParagraphSnapshot(*Doc));
    }
}

TEST_F(ParagraphCommandsTest, MovingInTablesStaysInsideTheCell) {
    struct TRow {
        int32_t Par, Delta;
        const char* Result;
    } Rows[] = {
        {1, 1, "x/q/p/r|/s|#/y"}, {2, -1, "x/q/p/r|/s|#/y"}, {2, 1, nullptr},  {3, -1, nullptr},
        {1, -1, nullptr},         {0, 1, nullptr},           {4, -1, nullptr}, {5, -1, nullptr},
    };
    for (const auto& C : Rows) {
        Build({"x", "[p", "q", "r|", "s|#]", "y"});
        MakePos(C.Par, 0, Doc->Caret);
        Presenter.Infos.clear();
        const std::string Before = test::ParagraphSnapshot(*Doc);
        const TPerformResult R = Move(C.Delta);
        if (!C.Result) {
            EXPECT_EQ(R.Status, TPerformStatus::NothingChanged) << C.Par << " " << C.Delta;
            EXPECT_EQ(Texts(), "x/p/q/r|/s|#/y");
            ASSERT_EQ(Presenter.Infos.size(), 1u) << C.Par << " " << C.Delta;
            EXPECT_EQ(Presenter.Infos[0], "This operation is not possible on tables.");
            continue;
        }
        ASSERT_TRUE(R.Recorded()) << C.Par << " " << C.Delta;
        EXPECT_EQ(Texts(), C.Result);
        const std::string After = test::ParagraphSnapshot(*Doc);
        ExpectUndoRedo(Before, After);
    }
}

TEST_F(ParagraphCommandsTest, CellRangeRunsFromTheCellsFirstParagraphToItsEnd) {
    Build({"x", "[p", "q", "r|", "s|#]", "y"});
    for (int32_t p : {1, 2, 3}) {
        TDocRange R;
        Doc->GetCellRange(p, R);
        EXPECT_EQ(R.From.Par, 1);
        EXPECT_EQ(R.To.Par, 3);
        EXPECT_EQ(R.To.Char, Doc->Par(3).CharCount());
    }
    TDocRange R;
    Doc->GetCellRange(4, R);
    EXPECT_EQ(R.From.Par, 4);
    EXPECT_EQ(R.To.Par, 4);
}

// ---- Section breaks and fields ---------------------------------------------------------------

class ParagraphCommandsSectionsTest : public ParagraphCommandsTest {
protected:
    // Paragraphs Pars end with section breaks in place of their marks.
    void BreakSections(std::initializer_list<int32_t> Pars) {
        for (int32_t p : Pars) {
            TPar& P = Doc->Par(p);
            P.Text.SetSize(P.Text.Size - ControlRecordSize);
            P.Chars.SetSize(P.Chars.Size - 1);
            auto S = std::make_unique<TSection>(Doc.get());
            S->SetDefaults();
            AddRecord(P, rcSectionBreak, int32_t(S->Handle()));
            Doc->Sections.insert(Doc->Sections.end() - 1, std::move(S));
        }
        Doc->UpdateSectionBounds();
    }
    // The section list as handles; and the sections whose breaks the text holds, in order.
    std::string SectionList() {
        std::string S;
        for (const auto& X : Doc->Sections)
            S += std::to_string(X->Handle()) + ",";
        return S;
    }
    std::string BreaksInText() {
        std::string S;
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            if (TSection* X = Doc->Par(p).GetBreakSection()) S += std::to_string(X->Handle()) + ",";
        return S + std::to_string(Doc->Sections.back()->Handle()) + ",";
    }
};

TEST_F(ParagraphCommandsSectionsTest, JoiningAcrossSectionBreaksUndoesExactly) {
    Build({"k", "kv", "acy", "i"});
    BreakSections({1, 2});
    const std::string Before = test::ParagraphSnapshot(*Doc), Sections = SectionList();
    ASSERT_TRUE(Join(0, 2).Recorded());
    EXPECT_EQ(Doc->ParCount(), 2);
    const std::string After = test::ParagraphSnapshot(*Doc);
    Doc->Undo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    EXPECT_EQ(SectionList(), Sections);
    Doc->Redo();
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), After);
}

// Moving a paragraph that ends a section keeps the section list in the order of the breaks,
// which the deletion steps rely on to put sections back where they were.
TEST_F(ParagraphCommandsSectionsTest, MovingASectionBreakKeepsTheSectionsInTextOrder) {
    Build({"a", "b", "c", "d"});
    BreakSections({0, 1});
    const std::string Sections = SectionList();
    MakePos(1, 0, Doc->Caret);
    ASSERT_TRUE(Move(-1).Recorded());
    EXPECT_EQ(Texts(), "b/a/c/d");
    EXPECT_EQ(SectionList(), BreaksInText());
    EXPECT_NE(SectionList(), Sections);
    Doc->Undo();
    EXPECT_EQ(SectionList(), Sections);
    EXPECT_EQ(SectionList(), BreaksInText());
}

// A block ending a section does not go below the story's last paragraph, nor does the last
// paragraph go above a section break: silently nothing.
TEST_F(ParagraphCommandsSectionsTest, MovingPastTheLastSectionBreakDoesNothing) {
    for (const auto& [CaretPar, Delta] : {std::pair{1, 1}, std::pair{2, -1}}) {
        Build({"a", "b", "c"});
        BreakSections({1});
        const std::string Before = test::ParagraphSnapshot(*Doc);
        MakePos(CaretPar, 0, Doc->Caret);
        EXPECT_EQ(Move(Delta).Status, TPerformStatus::NothingChanged) << CaretPar;
        EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    }
    EXPECT_TRUE(Presenter.Infos.empty());
}

TEST_F(ParagraphCommandsTest, MovingIsRefusedWhenAFieldWouldEndBeforeItStarts) {
    Build({"a", "b", "c", "d"});
    Select(1, 0, 2, 1);
    ASSERT_TRUE(Doc->PerformOperation(opInsertBookmark, TOpArgs{std::string("Span")}).Recorded());
    const std::string Before = test::ParagraphSnapshot(*Doc);
    // Paragraph 2 up past paragraph 1, which holds the bookmark's start.
    Doc->Selection->Clear();
    MakePos(2, 0, Doc->Caret);
    EXPECT_EQ(Move(-1).Status, TPerformStatus::NothingChanged);
    EXPECT_EQ(test::ParagraphSnapshot(*Doc), Before);
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_EQ(Presenter.Infos[0], "The \"move paragraphs\" operation cannot be applied to a "
                                  "selection containing complex bookmarks and fields.");
    // Both ends moving together, or the block passing the whole bookmark, is fine.
    Select(1, 0, 2, 1);
    EXPECT_TRUE(Move(1).Recorded());
    EXPECT_EQ(Texts(), "a/d/b/c");
}

} // namespace
} // namespace mv
