// The columns dialog from its command on a small document: two columns with a line between
// as one undoable change in Print Layout, the "Left" preset framed, Cancel leaving the
// document as it was.
#include <gtest/gtest.h>

#include "document/Sections.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "panels/Columns.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace {

class ColumnsTest : public test::TDialogTest {
protected:
    static TColumnEditForm& Form(platform::TForm& F) { return dynamic_cast<TColumnEditForm&>(F); }
};

TEST_F(ColumnsTest, TwoColumnsWithALineBetween) {
    Open();
    const std::string Before = Rtf();
    DocLayout(*Doc).SetViewMode(vmDraft);
    EXPECT_TRUE(Run(cmColumns, [&](platform::TForm& F) {
        TColumnEditForm& C = Form(F);
        EXPECT_EQ(C.ColCountUpDnEdt->Value(), 1);
        EXPECT_FALSE(C.LineBetweenChkBx->Visible()) << "hidden for one column";
        C.ColCountUpDnEdt->SetText("2");
        EXPECT_EQ(C.Work.ColumnCount, 2);
        ASSERT_TRUE(C.LineBetweenChkBx->Visible());
        C.LineBetweenChkBx->SetChecked(true);
        EXPECT_EQ(C.Work.LineBetween, 1);
        EXPECT_TRUE(C.SpacingEdts[0]->Visible());
        EXPECT_FALSE(C.SpacingEdts[1]->Visible()) << "no spacing after the last column";
        test::PressOk(F);
    }));
    const TSectionFormat& S = Doc->Sections.front()->Format;
    EXPECT_EQ(S.ColumnCount, 2);
    EXPECT_EQ(S.LineBetween, 1);
    EXPECT_EQ(Doc->ViewMode, 0) << "Print Layout";
    Doc->Undo();
    EXPECT_EQ(Doc->Sections.front()->Format.ColumnCount, 1);
    EXPECT_EQ(Rtf(), Before) << "one undo takes the change back";
}

TEST_F(ColumnsTest, LeftPresetThenCancel) {
    Open();
    const std::string Before = Rtf();
    const size_t Undos = Doc->UndoList.size();
    EXPECT_TRUE(Run(cmColumns, [&](platform::TForm& F) {
        TColumnEditForm& C = Form(F);
        C.ChoosePreset(cpLeft);
        EXPECT_TRUE(SameColumnLayout(C.Work, C.Presets[cpLeft]));
        EXPECT_EQ(C.Work.EqualColumns, 0);
        EXPECT_FALSE(C.EqualWidthChkBx->Checked());
        EXPECT_TRUE(C.WidthEdts[1]->Enabled()) << "custom widths are editable";
        // Typing 4 after 2 custom columns writes out the equal layout of four.
        C.ColCountUpDnEdt->SetText("4");
        EXPECT_EQ(C.Work.ColumnCount, 4);
        EXPECT_EQ(C.Work.Columns[3].Width, C.Work.Columns[0].Width);
        EXPECT_TRUE(C.ScrlBar->Visible());
        test::PressCancel(F);
    }));
    EXPECT_EQ(Rtf(), Before);
    EXPECT_EQ(Doc->UndoList.size(), Undos);
}

// The preset captions' access keys choose their pages from any control, with no mouse.
TEST_F(ColumnsTest, PresetAccessKeysChooseTheirPages) {
    Open();
    EXPECT_TRUE(Run(cmColumns, [&](platform::TForm& F) {
        TColumnEditForm& C = Form(F);
        C.ColCountUpDnEdt->SetFocus();
        struct {
            char Key;
            TColumnPreset Preset;
        } Cases[] = {{'L', cpLeft}, {'W', cpTwo}, {'R', cpRight}, {'T', cpThree}, {'O', cpOne}};
        for (const auto& K : Cases) {
            // The key reaches the page's list; entering it chooses the page (the focus-in
            // itself needs an active window: the journey presses the keys for real).
            test::SendKey(C.ColCountUpDnEdt, uint16_t(K.Key), {platform::ssAlt});
            EXPECT_EQ(C.ActiveControl(), C.PresetBoxes[K.Preset]) << K.Key;
            C.PresetBoxes[K.Preset]->OnEnter(C.PresetBoxes[K.Preset]);
            EXPECT_TRUE(SameColumnLayout(C.Work, C.Presets[K.Preset])) << K.Key;
            EXPECT_FALSE(C.PresetBoxes[K.Preset]->TabStop());
            C.ColCountUpDnEdt->SetFocus();
        }
        EXPECT_EQ(C.Preset1LstBx, C.PresetBoxes[cpOne]);
        EXPECT_EQ(C.Col3SpacingUpDnEdt, C.SpacingEdts[2]);
        test::PressCancel(F);
    }));
}

} // namespace
} // namespace mv
