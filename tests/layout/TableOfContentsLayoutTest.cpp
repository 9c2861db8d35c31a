// Tables of contents on laid-out pages: the follow-up of "generate" fills in the page numbers
// as a second undo entry that one undo takes back with the first, and "remove the table of
// contents" offers to remove the bookmarks its links pointed to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Hooks.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/TableOfContents.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;

// Holds the table of contents as the window's current field.
class TTocWindow : public TDocWindow {
public:
    // Borrowed, not owned; null stands for no current field, so a test that wants the table
    // removed has to set it after generating.
    TField* Current = nullptr;
    TField* CurrentField() const override { return Current; }
};

using TTocAnsweringPresenter = test::TMessageRecorder;

// Installs the real layout and a recording message presenter for each test, and builds a document
// whose page numbers can be told in advance: heading n of Make's list starts on page n + 1.
class TableOfContentsLayout : public ::testing::Test {
protected:
    // The initializer copies the document hooks before the body installs Layout, so the destructor
    // can put back what was there before.
    TableOfContentsLayout() : OldHooks(DocumentHooks()) {
        test::SetDocumentLayout(&Layout);
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
    }
    ~TableOfContentsLayout() override {
        // The document goes first, while Layout and Presenter are still installed. Left to member
        // destruction it would go only after the old hooks were back.
        Doc.reset();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        SetDocumentHooks(OldHooks);
    }

    // "Intro", then each heading on a page of its own.
    void Make(const std::vector<std::string>& Headings) {
        Doc = std::make_unique<TDoc>(false);
        TStyleList& L = *Doc->Styles;
        // The new styles must sit at indexes 0 and 1, because BasedOn and the paragraphs' Style
        // below refer to them by index; -1 means based on none.
        L.Styles.clear();
        for (int32_t Id : {0, 1}) {
            auto S = std::make_unique<TStyle>(&L);
            S->Name = S->DisplayName = Id == 0 ? "Normal" : "heading 1";
            S->BasedOn = Id == 0 ? -1 : 0;
            S->BuiltInId = Id;
            L.Add(std::move(S));
        }
        Doc->Paragraphs.clear();
        std::vector<std::string> Texts{"Intro"};
        Texts.insert(Texts.end(), Headings.begin(), Headings.end());
        for (size_t i = 0; i < Texts.size(); ++i) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            P->ParFormat.Style = i == 0 ? 0 : 1;
            // Each heading starts a page: with Alpha, Beta and Gamma, "Intro" is on page 1 and
            // Gamma, at index 3, on page 4.
            P->ParFormat.PageBreakBefore = i == 0 ? 0 : 1;
            AddPlain(*P, Texts[i]);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        // All paragraphs belong to the first story; the count has to match the paragraphs just
        // added before they are reindexed.
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->UpdateSectionBounds();
        LineBuilding().ReformatAll(*Doc);
        // With the caret at the very start, the tests find the table's entries from paragraph 0
        // on, ahead of "Intro".
        MakePos(0, 0, Doc->Caret);
    }

    // One call leaves two undo entries, the table and its page numbers. Without a title the first
    // entry is paragraph 0, and its page number follows a tab, as in "Alpha\t2".
    TPerformResult Generate() {
        TGenerateTOCRequest R;
        R.Levels = 1;
        R.ShowTitle = false;
        R.ShowPageNumbers = true;
        R.RightAlignPageNumbers = true;
        R.TabLeader = 1;
        return Doc->PerformOperation(opTableOfContents, TOpArgs{std::any(R)});
    }

    // Stops one short of CharCount to leave out the paragraph mark; an empty paragraph gives an
    // empty string.
    std::string Text(int32_t Par) {
        const TPar& P = Doc->Par(Par);
        std::string S;
        for (int32_t i = 0; i + 1 < P.CharCount(); ++i)
            S += char(P.Chars.Data[i]);
        return S;
    }
    // The field count is added so that a field lost or left behind shows up even where the
    // paragraphs agree.
    std::string Snapshot() {
        return test::ParagraphSnapshot(*Doc) + "|fields " + std::to_string(Doc->Fields.size());
    }
    // Gives the first table of contents field, still owned by the document, or null when there is
    // none.
    TField* TocField() {
        Doc->UpdateFieldPositions();
        for (const auto& F : Doc->Fields)
            if (F->Kind == fkField && F->FieldType == ftToc) return F.get();
        return nullptr;
    }
    int32_t BookmarkCount() {
        int32_t N = 0;
        for (const auto& F : Doc->Fields)
            N += F->Kind == fkBookmark;
        return N;
    }

    test::TLayoutManagers Managers;
    TDocLayoutServices Layout;
    TDocumentHooks OldHooks;
    TTocAnsweringPresenter Presenter;
    TMsgDlgPresenter* OldPresenter = nullptr;
    std::unique_ptr<TDoc> Doc;
};

TEST_F(TableOfContentsLayout, PageNumbersAreFilledInAndOneUndoTakesBothSteps) {
    Make({"Alpha", "Beta", "Gamma"});
    const std::string Before = Snapshot();
    ASSERT_TRUE(Generate().Recorded());
    // The table (and "Intro") on page 1, the headings on pages 2 to 4.
    EXPECT_EQ(Text(0), "Alpha\t2");
    EXPECT_EQ(Text(1), "Beta\t3");
    EXPECT_EQ(Text(2), "Gamma\t4");
    ASSERT_EQ(Doc->UndoList.size(), 2u);
    EXPECT_EQ(Doc->UndoList[0]->Kind, 48);
    EXPECT_EQ(Doc->UndoList[1]->Kind, 48);
    EXPECT_FALSE(Doc->UndoList[0]->UndoWithPrevious);
    EXPECT_TRUE(Doc->UndoList[1]->UndoWithPrevious);

    Doc->Undo();
    // UndoIndex is the index of the last entry in force: -1 after a single undo of both entries, 1
    // after a single redo of both.
    EXPECT_EQ(Doc->UndoIndex, -1);
    EXPECT_EQ(Snapshot(), Before);
    Doc->Redo();
    EXPECT_EQ(Doc->UndoIndex, 1);
    EXPECT_EQ(Text(1), "Beta\t3");
}

TEST_F(TableOfContentsLayout, RemovingTheTableOffersToRemoveItsBookmarks) {
    for (TMessageButton Answer : {mbNo, mbYes}) {
        SCOPED_TRACE(Answer == mbYes ? "Yes" : "No");
        Make({"Alpha", "Beta"});
        auto Window = std::make_unique<TTocWindow>();
        // Taken before the move below empties Window; the test sets Current through it later.
        TTocWindow* W = Window.get();
        Doc->SetCompanion(TCompanionSlot::Window, std::move(Window));
        ASSERT_TRUE(Generate().Recorded());
        const std::string WithTable = Snapshot();
        ASSERT_EQ(BookmarkCount(), 3); // the two headings' and the table's
        W->Current = TocField();
        ASSERT_NE(W->Current, nullptr);
        // Generating left two entries, so Yes ends with 6 and No with 3.
        const size_t Entries = Doc->UndoList.size();

        // The presenter outlives the round, so without this the second answer would find two
        // questions.
        Presenter.Questions.clear();
        Presenter.Answer = Answer;
        ASSERT_TRUE(Doc->PerformOperation(opRemoveTableOfContents, TOpArgs{}).Recorded());
        ASSERT_EQ(Presenter.Questions.size(), 1u);
        EXPECT_NE(Presenter.Questions[0].find("removing a Table of Contents"), std::string::npos);
        EXPECT_EQ(TocField(), nullptr);
        // The text stays; its links and page references go with the table.
        EXPECT_EQ(Text(0), "Alpha\t2");
        // No field of this kind may remain, whatever its type; bookmarks are a kind of their own
        // and depend on the answer.
        for (const auto& F : Doc->Fields)
            EXPECT_NE(F->Kind, fkField);
        if (Answer == mbYes) {
            EXPECT_EQ(BookmarkCount(), 0);
            EXPECT_EQ(Doc->UndoList.size(), Entries + 4);
            EXPECT_EQ(Doc->UndoList.back()->Kind, okRemoveFields);
            EXPECT_EQ(Doc->KindOverride(), 255); // later operations keep their own kind
        } else {
            EXPECT_EQ(BookmarkCount(), 3);
            EXPECT_EQ(Doc->UndoList.size(), Entries + 1);
        }
        // One undo gives the table back whole.
        Doc->Undo();
        EXPECT_EQ(Snapshot(), WithTable);
        // Whichever answer was given, a single undo goes back to index 1, the page number entry,
        // so the bookmark removals must be tied to the table's removal.
        EXPECT_EQ(Doc->UndoIndex, int32_t(Entries) - 1);
    }
}

TEST_F(TableOfContentsLayout, WithoutACurrentTableNothingIsRemovedOrAsked) {
    Make({"Alpha"});
    auto Window = std::make_unique<TTocWindow>();
    TTocWindow* W = Window.get();
    Doc->SetCompanion(TCompanionSlot::Window, std::move(Window));
    // The document does hold a table here, so NothingChanged comes from the window having no
    // current field, not from a lack of tables.
    ASSERT_TRUE(Generate().Recorded());
    const std::string Before = Snapshot();
    EXPECT_EQ(Doc->PerformOperation(opRemoveTableOfContents, TOpArgs{}).Status,
              TPerformStatus::NothingChanged);
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_TRUE(Presenter.Questions.empty());
    // A table field that is not in this document is not the document's to remove.
    TField Foreign;
    // Kind and type match a real table's, which leaves membership in the document's field list as
    // the only ground for refusing it.
    Foreign.Kind = fkField;
    Foreign.FieldType = ftToc;
    W->Current = &Foreign;
    EXPECT_EQ(Doc->PerformOperation(opRemoveTableOfContents, TOpArgs{}).Status,
              TPerformStatus::NothingChanged);
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_TRUE(Presenter.Questions.empty());
}

} // namespace
} // namespace mv
