// The Format Palette tab and its commands: adding "Format N" items, renaming with the name
// checks (the dialog stays open on a refusal), deleting with the highlight kept in range,
// restoring the built-in palette, the apply button ending the Format Brush, and the panel's
// rows, move buttons and pop-up descriptions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/FormatPalForm.h"
#include "panels/FormatPalette.h"
#include "panels/HotKeysForm.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandHandlers.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace format_pal_form_test {

class FormatPalFormTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        RegisterCommandHandlers(Manager);
        Open();
        GetFormatPalette().LoadBuiltIn();
        SetPaletteHighlighted(1);
    }
    void TearDown() override {
        FreeFormatPalette();
        TDialogTest::TearDown();
    }
    TFormatPalette& P() { return GetFormatPalette(); }
};

TEST_F(FormatPalFormTest, AddDeleteAndRestore) {
    EXPECT_FALSE(Manager.IsCommandEnabled(cmPaletteRestoreDefaults)) << "nothing to restore";
    EXPECT_TRUE(Manager.Execute(cmPaletteAddFormat));
    EXPECT_TRUE(Manager.Execute(cmPaletteAddFormat));
    EXPECT_EQ(P().ItemCount(), 23);
    EXPECT_EQ(P().Item(23).Name, "Format 2");
    EXPECT_EQ(PaletteHighlighted(), 23);
    EXPECT_TRUE(Manager.IsCommandEnabled(cmPaletteRestoreDefaults));

    // Delete asks; No keeps the item, Yes deletes it and highlights the new last one.
    Env.Messages.Answer = mbNo;
    EXPECT_TRUE(Manager.Execute(cmPaletteDeleteFormat));
    EXPECT_EQ(P().ItemCount(), 23);
    Env.Messages.Answer = mbYes;
    EXPECT_TRUE(Manager.Execute(cmPaletteDeleteFormat));
    EXPECT_EQ(P().ItemCount(), 22);
    EXPECT_EQ(PaletteHighlighted(), 22);

    // With the Format Brush on the editing commands rest.
    Main.Tool = 2;
    for (int32_t Command : {cmPaletteAddFormat, cmPaletteDeleteFormat, cmPaletteRestoreDefaults})
        EXPECT_FALSE(Manager.IsCommandEnabled(Command)) << Command;
    Main.Tool = 0;

    EXPECT_TRUE(Manager.Execute(cmPaletteRestoreDefaults));
    EXPECT_EQ(P().ItemCount(), 21);
    EXPECT_FALSE(P().Custom);
    EXPECT_EQ(PaletteHighlighted(), 1);
}

TEST_F(FormatPalFormTest, RenameRefusesTakenNamesAndStaysOpen) {
    SetPaletteHighlighted(1);
    int Shown = 0;
    std::vector<std::string> Messages;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto* F = dynamic_cast<TStrEditForm*>(C);
        ASSERT_NE(F, nullptr);
        ++Shown;
        F->StrEdt->SetText("ITALIC");
        test::PressOk(*F);
        EXPECT_EQ(F->ModalResult(), platform::mrNone) << "a taken name keeps the dialog open";
        Messages = Env.Messages.Texts;
        F->StrEdt->SetText("Loud");
        test::PressOk(*F);
    };
    EXPECT_TRUE(Manager.Execute(cmPaletteEditName));
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "The Format Palette already includes a format with the \"ITALIC\" "
                           "name.\rPlease choose another name.");
    EXPECT_EQ(P().Item(1).Name, "Loud");
    EXPECT_TRUE(P().Custom);
}

// "Hot Key...": the item's key from the Hot Key dialog; a key of another item is taken from it
// on Yes, and Cancel changes nothing.
TEST_F(FormatPalFormTest, HotKeyOfTheHighlightedItem) {
    const KeyCode CtrlAltJ = MakeKeyCode(kcCtrl | kcAlt, 'J');
    P().Item(2).HotKeyCode = CtrlAltJ;
    P().Custom = false;
    SetPaletteHighlighted(1);
    Env.Messages.Answer = mbYes;
    std::string Shown;
    for (bool Ok : {false, true}) {
        platform::Application->OnModalBegin = [&](platform::TComponent* C) {
            auto* F = dynamic_cast<TStdDlgForm*>(C);
            ASSERT_NE(F, nullptr);
            auto* Edit = dynamic_cast<THotKey*>(F->ActiveControl());
            ASSERT_NE(Edit, nullptr);
            Edit->SetHotKey(CtrlAltJ);
            Ok ? test::PressOk(*F) : test::PressCancel(*F);
        };
        ASSERT_TRUE(Manager.IsCommandEnabled(cmPaletteEditHotKey));
        EXPECT_TRUE(Manager.Execute(cmPaletteEditHotKey));
        platform::Application->OnModalBegin = nullptr;
        EXPECT_EQ(P().Item(1).HotKeyCode, Ok ? CtrlAltJ : 0u);
        EXPECT_EQ(P().Item(2).HotKeyCode, Ok ? 0u : CtrlAltJ);
        EXPECT_EQ(P().Custom, Ok);
    }
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("\"Format Palette item (" + P().Item(2).Name + ")\""),
              std::string::npos);
}

TEST_F(FormatPalFormTest, ApplyButtonEndsTheBrush) {
    Main.Tool = 2;
    EXPECT_TRUE(Manager.Execute(cmPaletteApply));
    EXPECT_EQ(Main.Tool, 0);
    // Without a selection it switches the brush on, loaded with the highlighted item.
    SetPaletteHighlighted(2);
    EXPECT_TRUE(Manager.Execute(cmPaletteApply));
    EXPECT_EQ(Main.Tool, 2);
    EXPECT_EQ(P().GetCurrentFormatName(), "Italic");
}

TEST_F(FormatPalFormTest, PanelRowsButtonsAndDescriptions) {
    auto* Panel = new TFormatPalManager(nullptr);
    Panel->SetBounds(0, 0, 200, 300);
    Panel->Refill();
    EXPECT_EQ(Panel->List->Count(), 21);
    EXPECT_EQ(Panel->List->ItemIndex(), 0);
    EXPECT_FALSE(Panel->UpBtn->Enabled());
    EXPECT_TRUE(Panel->DownBtn->Enabled());
    // The descriptions box is as wide as its caption + its height + 5, below the list; the
    // two arrow buttons sit at the right, level with it.
    EXPECT_EQ(Panel->DescBox->Width(), Panel->List->Canvas().TextWidth(u"Popup descriptions") +
                                           Panel->DescBox->Height() + 5);
    EXPECT_EQ(Panel->DescBox->Top(), Panel->List->Top() + Panel->List->Height() + 2);
    EXPECT_EQ(Panel->UpBtn->Left(), 160);
    EXPECT_EQ(Panel->DownBtn->Left(), 180);
    Panel->MoveHighlighted(-1);
    EXPECT_EQ(P().Item(1).Name, "Bold") << "the first item does not move up";
    Panel->MoveHighlighted(1);
    EXPECT_EQ(P().Item(2).Name, "Bold");
    EXPECT_EQ(PaletteHighlighted(), 2);
    EXPECT_EQ(Panel->List->ItemIndex(), 1);
    EXPECT_TRUE(Panel->UpBtn->Enabled());

    Options.Internal.FmtPal_ShowDesc = false;
    EXPECT_EQ(Panel->DescriptionAt(5), "");
    Options.Internal.FmtPal_ShowDesc = true;
    const std::string Hint = Panel->DescriptionAt(5); // the first row: Italic
    ASSERT_FALSE(Hint.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(Hint[0]))) << Hint;
    EXPECT_EQ(Panel->DescriptionAt(23 * 30), "") << "below the last row";

    // Drawing a row leaves a picture of the row's size.
    const auto Image = RenderPaletteItem(1, 180, 23, true);
    ASSERT_TRUE(Image);
    EXPECT_EQ(Image->Height(), 23);
    delete Panel;
    EXPECT_EQ(FormatPalPanel(), nullptr);
}

} // namespace format_pal_form_test
} // namespace mv
