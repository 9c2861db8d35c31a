#include "document/Lists.h"
#include "document/PerformOp.h"
#include "docwindow/HitTest.h"
#include "layout/DocLayout.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

namespace bulletmodetest {

// Records what bullet mode asks of the floating bullets toolbar.
class TToolbarHost : public TRecordingHost, public TDocWindowBullets {
public:
    bool Visible = false;
    bool BulletsToolbarVisible() override { return Visible; }
    void ShowBulletsToolbar(TDoc&, bool Reset) override {
        Visible = true;
        Log.Add(Reset ? "Show reset" : "Show");
    }
    void UpdateBulletsToolbar(TDoc&) override { Log.Add("Update"); }
    void CloseBulletsToolbar(TDoc&) override {
        Visible = false;
        Log.Add("Close");
    }
};

// Paragraphs 0..5: a multi-level list on 0 (level 0), 1 (level 1) and 3 (level 0); a
// single-level list on 2 and 4; paragraph 5 in no list.
class BulletModeFixture : public WindowFixture {
protected:
    BulletModeFixture() {
        TDocWindowServices H;
        H.Use(Toolbar);
        SetDocWindowServices(H);
    }

    TDocForm& OpenLists() {
        TDocForm& F = Open("a\\par b\\par c\\par d\\par e\\par f\\par");
        auto Multi = std::make_unique<TAutoList>();
        auto Single = std::make_unique<TAutoList>();
        Single->SingleLevel = 1;
        const struct {
            int32_t Par;
            TAutoList* List;
            int32_t Level;
        } Items[] = {{0, Multi.get(), 0},
                     {1, Multi.get(), 1},
                     {2, Single.get(), 0},
                     {3, Multi.get(), 0},
                     {4, Single.get(), 0}};
        for (const auto& I : Items) {
            Doc->Par(I.Par).ParFormat.SetListHandle(I.List->Handle());
            Doc->Par(I.Par).ParFormat.ListLevel = I.Level;
        }
        Doc->Lists.push_back(std::move(Multi));
        Doc->Lists.push_back(std::move(Single));
        return F;
    }

    static THitInfo LabelOf(int32_t Par) {
        THitInfo H;
        H.Kind = 4;
        MakePos(Par, 0, H.Pos);
        return H;
    }

    // The paragraphs the selection covers, one whole paragraph per range.
    std::vector<int32_t> SelectedPars() {
        std::vector<int32_t> R;
        const TCompoundFragment& S = *Doc->Selection;
        for (int32_t i = 0; i < S.Count(); ++i) {
            const TDocRange& Q = *S.Ranges(i);
            if (Q.From.Par != Q.To.Par || Q.From.Char != 0 ||
                Q.To.Char != Doc->Par(Q.From.Par).CharCount())
                return {-1};
            R.push_back(Q.From.Par);
        }
        return R;
    }

    TToolbarHost Toolbar;
};

} // namespace bulletmodetest

using namespace bulletmodetest;

// A single click takes the paragraph, a double click its list on its level (a single-level
// list: the whole list), a triple click its whole list; the selection is the listed
// paragraphs, whole, one range each.
TEST_F(BulletModeFixture, ClicksSelectLabelsOfTheList) {
    TDocForm& F = OpenLists();
    const struct {
        int32_t Par;
        uint8_t Clicks;
        std::vector<int32_t> Expected;
    } Rows[] = {
        {1, 1, {1}},    {0, 2, {0, 3}}, {1, 2, {1}}, {3, 3, {0, 1, 3}},
        {2, 2, {2, 4}}, {4, 3, {2, 4}}, {5, 1, {}},
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(testing::Message() << "par " << R.Par << " clicks " << int(R.Clicks));
        F.BulletModePress(LabelOf(R.Par), MK_LBUTTON, R.Clicks);
        EXPECT_EQ(DocLayout(F.Doc()).BulletPars, R.Expected);
        EXPECT_EQ(F.BulletMode(), !R.Expected.empty());
        if (!R.Expected.empty()) {
            EXPECT_EQ(SelectedPars(), R.Expected);
        }
    }
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_FALSE(Toolbar.Visible);
}

// A click on a label inside a text selection takes every list paragraph of the selection.
TEST_F(BulletModeFixture, ClickInsideSelectionTakesItsListParagraphs) {
    TDocForm& F = OpenLists();
    Doc->SetSelection(1, 0, 5, 1, 0);
    F.BulletModePress(LabelOf(3), MK_LBUTTON, 1);
    EXPECT_EQ(DocLayout(F.Doc()).BulletPars, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(SelectedPars(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(Toolbar.Log.Has("Show reset"));
    EXPECT_TRUE(Toolbar.Log.Has("Update"));
}

// Ctrl+clicks add and remove single paragraphs; removing the last one closes the toolbar and
// ends bullet mode.
TEST_F(BulletModeFixture, CtrlClickTogglesParagraphs) {
    TDocForm& F = OpenLists();
    F.BulletModePress(LabelOf(1), MK_LBUTTON, 1);
    Toolbar.Log.Clear();
    F.BulletModePress(LabelOf(4), MK_LBUTTON | MK_CONTROL, 1);
    EXPECT_EQ(DocLayout(F.Doc()).BulletPars, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(SelectedPars(), (std::vector<int32_t>{1, 4}));
    EXPECT_FALSE(Toolbar.Log.HasPrefix("Show")) << "a visible toolbar is only updated";
    F.BulletModePress(LabelOf(1), MK_LBUTTON | MK_CONTROL, 1);
    EXPECT_EQ(SelectedPars(), (std::vector<int32_t>{4}));
    F.BulletModePress(LabelOf(4), MK_LBUTTON | MK_CONTROL, 1);
    EXPECT_TRUE(DocLayout(F.Doc()).BulletPars.empty());
    EXPECT_FALSE(F.BulletMode());
    EXPECT_TRUE(Toolbar.Log.Has("Close"));
    EXPECT_FALSE(Doc->HasSelection());
}

// A list command formats exactly the paragraphs of bullet mode, as one operation.
TEST_F(BulletModeFixture, FormattingAppliesToTheListedParagraphs) {
    TDocForm& F = OpenLists();
    F.BulletModePress(LabelOf(0), MK_LBUTTON, 2);
    ASSERT_EQ(DocLayout(F.Doc()).BulletPars, (std::vector<int32_t>{0, 3}));
    TParFormat Centre;
    ResetParFormat(Centre);
    Centre.Alignment = 1;
    ASSERT_TRUE(Doc->PerformOperation(opFormatParagraph,
                                      TOpArgs{Doc->Selection.get(), std::monostate{}, Centre})
                    .Recorded());
    for (int32_t p = 0; p < 6; ++p)
        EXPECT_EQ(Doc->Par(p).ParFormat.Alignment, p == 0 || p == 3 ? 1 : 0) << p;
    Doc->Undo();
    EXPECT_EQ(Doc->Par(3).ParFormat.Alignment, 0);
}

} // namespace mv::test
