// The bookmark views: name rules and the delete-neighbour rule as tables, type-ahead, and, on
// a small loaded document, the panel's go to, rename (with the hyperlinks that target the
// bookmark), delete and link-the-selection, each one undoable step; the Bookmarks dialog's
// checks before it closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/BookmarkForm.h"
#include "panels/BookmarkRules.h"
#include "platform/ui/Forms.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using platform::Application;

std::string BkmkRtf(const char* Name, const char* Text) {
    return std::string("{\\*\\bkmkstart ") + Name + "}" + Text + "{\\*\\bkmkend " + Name + "}";
}

std::string LinkRtf(const char* Target, const char* Text) {
    return std::string("{\\field{\\*\\fldinst HYPERLINK \\\\l \"") + Target + "\"}{\\fldrslt " +
           Text + "}}";
}

// The codes of the document's hyperlinks, in field-list order.
std::vector<std::string> LinkCodes(TDoc& Doc) {
    Doc.UpdateFieldPositions();
    std::vector<std::string> Codes;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkField && F->FieldType == ftHyperlink) Codes.push_back(F->Code);
    return Codes;
}

std::string LinkTarget(const std::string& Code) {
    std::string Address, Location, Tip;
    ParseHyperlinkCode(Code, Address, Location, Tip);
    return Address + "#" + Location;
}

class BookmarkFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedSort = Options.Internal.BkmkSort;
        Options.Internal.BkmkSort = 1;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, nullptr);
        MessageDlgInfo = TMessageDlgInfo{};
    }
    void TearDown() override {
        Application->OnModalBegin = nullptr;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        Options.Internal.BkmkSort = SavedSort;
    }
    TWindowlessRoot Root;
    test::TMessageRecorder Messages;
    int32_t SavedSort = 1;
};

TEST_F(BookmarkFormTest, NewNamesFollowTheRules) {
    const std::vector<std::string> Names = {"Alpha", "Beta"};
    struct TCase {
        const char* Name;
        int Own;
        bool Valid;
        const char* Message; // part of the refusal; null when accepted
    } Cases[] = {
        {"", 0, false, "Please specify a name"},
        {"_picturebullets", 0, false, "\"_PictureBullets\" is a reserved"},
        {"9lives", 0, false, "must begin with a letter"},
        {"BETA", 0, false, "Bookmark \"BETA\" already exists"},
        {"be.ta", 0, true, nullptr}, // stored as "be_ta": no clash
        {"ALPHA", 0, true, nullptr}, // its own old name in another case
        {"Gamma ray", 1, true, nullptr},
        {"alpha", 1, false, "already exists"},
    };
    for (const TCase& C : Cases) {
        Messages.Clear();
        EXPECT_EQ(ValidateNewBookmarkName(C.Name, Names, C.Own), C.Valid) << C.Name;
        if (C.Message) {
            ASSERT_EQ(Messages.Infos.size(), 1u) << C.Name;
            EXPECT_NE(Messages.Infos[0].find(C.Message), std::string::npos) << Messages.Infos[0];
        } else {
            EXPECT_TRUE(Messages.Texts.empty()) << C.Name;
        }
    }
    EXPECT_EQ(ReplaceInvalidBookmarkChars("Gamma ray-1.x'y"), "Gamma_ray_1_x_y");
    EXPECT_EQ(ReplaceInvalidBookmarkChars("plain_name9"), "plain_name9");
}

TEST_F(BookmarkFormTest, DeletionKeepsANeighbourHighlighted) {
    const int Cases[][3] = {{3, 0, 1}, {3, 1, 2}, {3, 2, 1}, {1, 0, -1}, {2, 1, 0}, {0, 0, -1}};
    for (const auto& C : Cases)
        EXPECT_EQ(BookmarkDeleteNeighbour(C[0], C[1]), C[2]) << C[0] << "/" << C[1];
}

TEST_F(BookmarkFormTest, TypeAheadExtendsOrRestartsThePrefix) {
    const std::vector<std::string> Names = {"apple", "Banana", "bandit", "cherry"};
    TBookmarkTypeAhead T;
    EXPECT_EQ(T.Type('b', Names, 0), 1);
    EXPECT_EQ(T.Type('A', Names, 1), 1); // "bA": Banana still begins with it
    EXPECT_EQ(T.Prefix(), "bA");
    EXPECT_EQ(T.MatchLength("bandit"), 2u);
    EXPECT_EQ(T.MatchLength("apple"), 0u);
    EXPECT_EQ(T.Type('c', Names, 1), 3); // no "bac": restarts with "c"
    EXPECT_EQ(T.Prefix(), "c");
    EXPECT_EQ(T.Type('z', Names, 3), 3); // nothing begins with "z": the highlight stays
}

// As a user: go to a bookmark, rename it (its two links follow on Yes, one Undo takes them
// back), delete it; then link a selection to a bookmark; each change undoes in one step.
TEST_F(BookmarkFormTest, PanelGoesToRenamesDeletesAndLinks) {
    auto Doc = test::LoadPanelRtf("Start " + BkmkRtf("Alpha", "first") + " then " +
                                  BkmkRtf("Beta", "second") + ".\\par " + LinkRtf("Alpha", "one") +
                                  " and " + LinkRtf("Alpha", "two") + " end.\\par");
    ASSERT_TRUE(Doc);
    TBookmarkPanel Panel(nullptr);
    SetActiveBookmarkPanel(&Panel);
    Doc->SetCaretAt(1, 0, 0, 0);
    Panel.RefreshFrom(Doc.get());
    ASSERT_EQ(Panel.Count(), 2);
    EXPECT_EQ(Panel.Highlighted(), "Beta"); // the last one starting before the caret

    Panel.SetItemIndex(0);
    Panel.GoToHighlighted();
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 6);

    // Rename "Alpha" to "Gamma ray": stored as "Gamma_ray"; Yes retargets both links.
    Messages.Answer = mbYes;
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* F = dynamic_cast<TStrEditForm*>(M);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->StrEdt->Text(), "Alpha");
        F->StrEdt->SetText("Gamma ray");
        F->SetModalResult(platform::mrOk);
    };
    Panel.RenameHighlighted();
    Application->OnModalBegin = nullptr;
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("renamed was the target"), std::string::npos);
    EXPECT_EQ(Panel.Highlighted(), "Gamma_ray");
    EXPECT_EQ(LinkCodes(*Doc).size(), 2u);
    for (const std::string& Code : LinkCodes(*Doc))
        EXPECT_EQ(LinkTarget(Code), "#Gamma_ray");
    Doc->Undo(); // the links
    for (const std::string& Code : LinkCodes(*Doc))
        EXPECT_EQ(LinkTarget(Code), "#Alpha");
    Doc->Undo(); // the name
    EXPECT_EQ(CurrentBookmarkNames(*Doc), (std::vector<std::string>{"Alpha", "Beta"}));
    Doc->Redo();
    Doc->Redo();
    Panel.RefreshFrom(Doc.get());
    EXPECT_EQ(CurrentBookmarkNames(*Doc), (std::vector<std::string>{"Gamma_ray", "Beta"}));

    // Delete the last row: the previous one is highlighted; Undo brings it back.
    Panel.SetItemIndex(1);
    Panel.DeleteHighlighted();
    EXPECT_EQ(CurrentBookmarkNames(*Doc), (std::vector<std::string>{"Gamma_ray"}));
    EXPECT_EQ(Panel.Highlighted(), "Gamma_ray");
    Doc->Undo();
    Panel.RefreshFrom(Doc.get());
    EXPECT_EQ(Panel.Count(), 2);

    // Link "then" to Beta; without a selection the command explains and changes nothing.
    Panel.SetItemIndex(1);
    Messages.Clear();
    Doc->Selection->Clear();
    Panel.LinkSelectionToHighlighted();
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_NE(Messages.Infos[0].find("can only be applied to a selection"), std::string::npos);
    const size_t LinksBefore = LinkCodes(*Doc).size();
    Doc->SetSelection(0, 13, 0, 17, 0);
    Panel.LinkSelectionToHighlighted();
    ASSERT_EQ(LinkCodes(*Doc).size(), LinksBefore + 1);
    Doc->Undo();
    EXPECT_EQ(LinkCodes(*Doc).size(), LinksBefore);
    SetActiveBookmarkPanel(nullptr);
}

// Each document keeps the bookmark its panel highlighted: another document's refresh does not
// take it, and coming back shows it again.
TEST_F(BookmarkFormTest, EachDocumentKeepsItsHighlight) {
    auto A = test::LoadPanelRtf(BkmkRtf("Alpha", "first") + " " + BkmkRtf("Beta", "second") +
                                ".\\par Tail\\par");
    auto B = test::LoadPanelRtf(BkmkRtf("Gamma", "third") + " " + BkmkRtf("Delta", "fourth") +
                                ".\\par");
    ASSERT_TRUE(A && B);
    TBookmarkPanel Panel(nullptr);
    SetActiveBookmarkPanel(&Panel);
    A->SetCaretAt(1, 0, 0, 0);
    Panel.RefreshFrom(A.get());
    EXPECT_EQ(Panel.Highlighted(), "Beta");
    Panel.SetItemIndex(0);
    Panel.OnClick(&Panel);
    Panel.RefreshFrom(A.get());
    EXPECT_EQ(Panel.Highlighted(), "Alpha");
    Panel.RefreshFrom(B.get());
    Panel.RefreshFrom(A.get());
    EXPECT_EQ(Panel.Highlighted(), "Alpha") << "A's highlight came back with it";
    SetActiveBookmarkPanel(nullptr);
}

// A name as wide as the panel less 6 pixels shows whole in the row's hint; a shorter one has
// no hint.
TEST_F(BookmarkFormTest, ANameTooWideForThePanelShowsInAHint) {
    auto Doc = test::LoadPanelRtf(BkmkRtf("A_rather_long_bookmark_name_here", "first") + " " +
                                  BkmkRtf("Short", "second") + ".\\par");
    ASSERT_TRUE(Doc);
    TBookmarkPanel Panel(nullptr);
    Panel.SetBounds(0, 0, 120, 200);
    Panel.RefreshFrom(Doc.get());
    ASSERT_EQ(Panel.Count(), 2);
    const TRect Long = Panel.ItemRect(0), Short = Panel.ItemRect(1);
    EXPECT_EQ(Panel.HintAt(TPoint{10, Long.Top + 4}), "A_rather_long_bookmark_name_here");
    EXPECT_EQ(Panel.HintAt(TPoint{10, Short.Top + 4}), "");
    EXPECT_EQ(Panel.HintAt(TPoint{10, Short.Bottom + 40}), "") << "below the rows";
}

TEST_F(BookmarkFormTest, DeletingTheOnlyBookmarkGreysThePanel) {
    auto Doc = test::LoadPanelRtf(BkmkRtf("Only", "text") + ".\\par");
    ASSERT_TRUE(Doc);
    TBookmarkPanel Panel(nullptr);
    Panel.RefreshFrom(Doc.get());
    ASSERT_TRUE(Panel.Enabled());
    Panel.DeleteHighlighted();
    EXPECT_FALSE(Panel.Enabled());
    ASSERT_EQ(Panel.Count(), 1);
    EXPECT_EQ(std::string(Panel.Items().Strings(0)), BkmkMsgNoBookmark);
    EXPECT_EQ(Panel.Highlighted(), "");
    Panel.DeleteHighlighted(); // nothing to do
    Doc->Undo();
    Panel.RefreshFrom(Doc.get());
    EXPECT_TRUE(Panel.Enabled());
    EXPECT_EQ(Panel.Highlighted(), "Only");
}

// The dialog refuses an empty or unknown name and stays open; a listed name (any case)
// comes back as listed; Cancel gives nothing.
TEST_F(BookmarkFormTest, DialogChecksTheNameBeforeClosing) {
    auto Doc = test::LoadPanelRtf(BkmkRtf("Alpha", "a") + " " + BkmkRtf("Beta", "b") + ".\\par");
    ASSERT_TRUE(Doc);
    Application->OnModalBegin = [this](platform::TComponent* M) {
        auto* F = dynamic_cast<TBookmarkForm*>(M);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->NameLstBx->Count(), 2);
        EXPECT_TRUE(F->SortByLocatRadBtn->Checked());
        F->NameEdt->SetText("");
        F->ButtonsClick(F);
        F->NameEdt->SetText("Nowhere");
        F->ButtonsClick(F);
        EXPECT_EQ(F->ModalResult(), platform::mrNone);
        ASSERT_EQ(Messages.Infos.size(), 2u);
        EXPECT_EQ(Messages.Infos[0], "Please specify a name for the bookmark.");
        EXPECT_EQ(Messages.Infos[1],
                  "The \"Nowhere\" bookmark could not be found in this document.");
        F->NameLstBx->SetItemIndex(1);
        F->RowClick();
        EXPECT_EQ(F->NameEdt->Text(), "Beta");
        F->NameEdt->SetText("beta");
        F->ButtonsClick(F);
        F->SetModalResult(platform::mrOk);
    };
    std::string Name;
    EXPECT_TRUE(ChooseBookmark(*Doc, Name));
    EXPECT_EQ(Name, "Beta");
    Application->OnModalBegin = [](platform::TComponent* M) {
        dynamic_cast<platform::TForm*>(M)->SetModalResult(platform::mrCancel);
    };
    Name.clear();
    EXPECT_FALSE(ChooseBookmark(*Doc, Name));
    EXPECT_EQ(Name, "");
}

} // namespace
} // namespace mv
