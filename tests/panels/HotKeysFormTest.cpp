#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "panels/HotKeyRules.h"
#include "panels/HotKeysForm.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/HotKeys.h"
#include "shell/commands/CommandHandlers.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace {

using platform::ssAlt;
using platform::ssCtrl;

constexpr KeyCode CtrlAltK = MakeKeyCode(kcCtrl | kcAlt, 'K');
constexpr KeyCode CtrlB = MakeKeyCode(kcCtrl, 'B');

TEST(HotKeyRulesTest, ReservedKeysAreEscapeAndTheMovingKeysWithoutAlt) {
    struct TCase {
        KeyCode Key;
        bool Reserved;
    };
    const TCase Cases[] = {
        {MakeKeyCode(kcCtrl, 36), true},          // Ctrl+Home
        {MakeKeyCode(kcCtrl | kcAlt, 36), false}, // Ctrl+Alt+Home
        {MakeKeyCode(0, 27), true},               // Escape
        {MakeKeyCode(kcAlt, 27), false},
        {MakeKeyCode(kcShift, 33), true}, // Shift+PgUp
        {MakeKeyCode(0, 40), true},       // Down
        {MakeKeyCode(0, 41), false},
        {MakeKeyCode(0, 32), false},
        {CtrlB, false},
        {NoKey, false},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(IsReservedHotKey(C.Key), C.Reserved) << std::hex << C.Key;
}

// Hot keys that call a command run it through the command manager, as the program's host does.
struct TRunningHotKeyHost : THotKeyHost {
    TCommandManager* Manager = nullptr;
    void Execute(int32_t Command) override { Manager->Execute(Command); }
    bool IsCommandEnabled(int32_t Command) override { return Manager->IsCommandEnabled(Command); }
};

class HotKeysDialogTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        RegisterCommandHandlers(Manager);
        Saved = {Keys().Overrides, Keys().ComplexCommandKeys[0], Keys().SymbolKeys};
        KeyHost.Manager = &Manager;
        Keys().SetHost(&KeyHost);
    }
    void TearDown() override {
        Keys().SetHost(nullptr);
        Keys().Overrides = Saved.Overrides;
        Keys().ComplexCommandKeys[0] = Saved.Fonts;
        Keys().SymbolKeys = Saved.Symbols;
        Manager.RemoveHandlers();
        TDialogTest::TearDown();
    }
    static THotKeyManager& Keys() { return GetHotKeyManager(); }
    // Selects the line of Command in "All Commands".
    static void SelectCommand(THotKeysFrm& F, int32_t Command) {
        F.CategoryLst->SetItemIndex(7);
        F.CategoryClick();
        for (size_t I = 0; I < F.Entries.size(); ++I)
            if (!F.Entries[I].Target.IsValue && F.Entries[I].Target.Command == Command) {
                F.CommandLst->SetItemIndex(int(I));
                F.CommandClick();
                return;
            }
        ADD_FAILURE() << "command not listed: " << Command;
    }
    // The user presses Ctrl+Alt+K in the key box and clicks Assign.
    static void TypeAndAssign(THotKeysFrm& F) {
        F.KeyEdt->SetFocus();
        test::SendKey(F.KeyEdt, 'K', {ssCtrl, ssAlt});
        EXPECT_EQ(F.KeyEdt->HotKey(), CtrlAltK);
        EXPECT_EQ(F.KeyEdt->Text(), Keys().KeyCodeToText(CtrlAltK));
        ASSERT_TRUE(F.AssignBtn->Enabled());
        F.AssignBtn->Click();
    }
    bool BoldAt(int32_t Char) {
        TDocPos P;
        MakePos(0, Char, P);
        TCharFormat F;
        Doc->GetCharFormatAt(P, F);
        return F.Bold == 1;
    }
    struct {
        std::vector<uint8_t> Overrides;
        std::vector<std::string> Fonts, Symbols;
    } Saved;
    TRunningHotKeyHost KeyHost;
};

// Ctrl+Alt+K given to Bold in the dialog, OK: the key makes the selection bold.
TEST_F(HotKeysDialogTest, AssignedKeyRunsItsCommandInTheDocument) {
    Open();
    ASSERT_EQ(Keys().FindKeyCommand(CtrlAltK), -1);
    Run(cmHotKeysDialog, [](platform::TForm& Form) {
        auto& F = dynamic_cast<THotKeysFrm&>(Form);
        SelectCommand(F, cmBold);
        const std::vector<KeyCode> Before = Keys().GetCommandKeys(cmBold);
        TypeAndAssign(F);
        // The key joined Bold's list, so Assign is off.
        EXPECT_EQ(F.AssignedLst->Items().Count(), int(Before.size()) + 1);
        EXPECT_FALSE(F.AssignBtn->Enabled());
        EXPECT_TRUE(F.RestoreOriginalBtn->Enabled());
        test::PressOk(F);
    });
    EXPECT_EQ(Keys().FindKeyCommand(CtrlAltK), cmBold);
    Doc->SetSelection(0, 0, 0, 5, 0);
    EXPECT_FALSE(BoldAt(2));
    EXPECT_NE(Keys().HandleKey(kcCtrl | kcAlt, 'K'), 0);
    EXPECT_TRUE(BoldAt(2));
    EXPECT_FALSE(BoldAt(8));
}

// The key box takes what a hot key can be: a key that types a character only with Alt (or
// Ctrl+Space), a modifier alone names itself, Clear is the keypad's 5, the lock keys and
// Escape are no key, and a chord's prefix waits for its second key only where chords are
// allowed.
TEST_F(HotKeysDialogTest, TheKeyBoxTakesOnlyWhatCanBeAHotKey) {
    auto* Form = new platform::TForm(nullptr);
    auto* Box = new THotKey(Form);
    Box->SetParent(Form);
    Form->Show();
    Box->SetFocus();
    const KeyCode Start = MakeKeyCode(kcCtrl, 'J');
    struct TCase {
        uint16_t Key;
        platform::TShiftState Shift;
        KeyCode Expected;
    };
    const TCase Cases[] = {
        {'A', {}, Start},                  // types "a"
        {'A', {platform::ssShift}, Start}, // types "A"
        {'A', {ssCtrl}, MakeKeyCode(kcCtrl, 'A')},
        {'A', {ssAlt}, MakeKeyCode(kcAlt, 'A')},
        {platform::VK_SPACE, {}, Start},
        {platform::VK_SPACE, {ssCtrl}, MakeKeyCode(kcCtrl, platform::VK_SPACE)},
        {platform::VK_F5, {}, MakeKeyCode(0, platform::VK_F5)},
        {platform::VK_CLEAR, {ssCtrl}, MakeKeyCode(kcCtrl, platform::VK_NUMPAD0 + 5)},
        {platform::VK_CLEAR, {ssAlt}, MakeKeyCode(kcAlt, platform::VK_CLEAR)},
        {platform::VK_ESCAPE, {ssCtrl}, NoKey},
    };
    for (const TCase& C : Cases) {
        Box->SetHotKey(Start);
        test::SendKey(Box, C.Key, C.Shift);
        EXPECT_EQ(Box->HotKey(), C.Expected) << "key " << C.Key << " shift " << int(C.Shift.Bits());
    }
    for (uint8_t Lock : {platform::VK_CAPITAL, platform::VK_NUMLOCK, platform::VK_SCROLL}) {
        Box->SetHotKey(MakeKeyCode(kcCtrl, Lock));
        EXPECT_EQ(Box->HotKey(), NoKey) << int(Lock);
        EXPECT_EQ(Box->Text(), "");
    }
    Box->SetHotKey(Start);
    test::SendModifierKey(Box, platform::VK_CONTROL, true, {ssCtrl});
    EXPECT_EQ(Box->HotKey(), NoKey);
    EXPECT_EQ(Box->Text(), "Ctrl+");
    test::SendModifierKey(Box, platform::VK_SHIFT, true, {ssCtrl, platform::ssShift});
    EXPECT_EQ(Box->Text(), "Ctrl+Shift+");
    test::SendModifierKey(Box, platform::VK_SHIFT, false, {ssCtrl});
    test::SendModifierKey(Box, platform::VK_CONTROL, false, {});

    ASSERT_GE(Keys().DefaultKeys.size(), 1u);
    const KeyCode Prefix = Keys().DefaultKeys[0];
    platform::TShiftState PrefixShift;
    if (KeyCodeShift(Prefix) & kcShift) PrefixShift << platform::ssShift;
    if (KeyCodeShift(Prefix) & kcAlt) PrefixShift << ssAlt;
    if (KeyCodeShift(Prefix) & kcCtrl) PrefixShift << ssCtrl;
    test::SendKey(Box, KeyCodeKey(Prefix), PrefixShift);
    EXPECT_EQ(Box->HotKey(), NoKey);
    Box->SupportsComplexHotKeys = true;
    test::SendKey(Box, KeyCodeKey(Prefix), PrefixShift);
    EXPECT_TRUE(Box->WaitingForSecondKey());
    EXPECT_EQ(Box->Text(), Keys().KeyCodeToText(Prefix) + ", ");
    test::SendKey(Box, 'B');
    EXPECT_FALSE(Box->WaitingForSecondKey());
    EXPECT_EQ(Box->HotKey(), WithSecondKey(Prefix, 'B'));
    EXPECT_EQ(Box->Text(), Keys().KeyCodeToText(WithSecondKey(Prefix, 'B')));
    delete Form;
}

// A key taken from a symbol (or from a value) comes back to it when the dialog is cancelled.
TEST_F(HotKeysDialogTest, CancelGivesATakenSymbolKeyBack) {
    SetSymbolHotKey(Keys(), "Symbol", 183, CtrlAltK);
    const std::vector<std::string> Symbols = Keys().SymbolKeys;
    const std::vector<KeyCode> BoldKeys = Keys().GetCommandKeys(cmBold);
    Env.Messages.Answer = mbYes;
    Run(cmHotKeysDialog, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<THotKeysFrm&>(Form);
        SelectCommand(F, cmBold);
        TypeAndAssign(F);
        ASSERT_EQ(Env.Messages.Questions.size(), 1u);
        EXPECT_NE(Env.Messages.Questions[0].find("'Symbol' symbol #183"), std::string::npos);
        // Taken while the dialog runs.
        int32_t Code = 0;
        std::string Font;
        EXPECT_EQ(Keys().FindSymbolByKey(CtrlAltK, Code, Font), -1);
        EXPECT_EQ(Keys().FindKeyCommand(CtrlAltK), cmBold);
        test::PressCancel(F);
    });
    EXPECT_EQ(Keys().SymbolKeys, Symbols);
    EXPECT_EQ(Keys().GetCommandKeys(cmBold), BoldKeys);
    EXPECT_EQ(Keys().FindKeyCommand(CtrlAltK), -1);
}

// Answering No keeps the key where it is; a reserved key is refused with a message.
TEST_F(HotKeysDialogTest, OwnedKeyAsksAndReservedKeyIsRefused) {
    Env.Messages.Answer = mbNo;
    Run(cmHotKeysDialog, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<THotKeysFrm&>(Form);
        SelectCommand(F, cmItalic);
        F.KeyEdt->SetHotKey(CtrlB);
        F.AssignBtn->Click();
        ASSERT_EQ(Env.Messages.Questions.size(), 1u);
        EXPECT_NE(Env.Messages.Questions[0].find("is already assigned to the"), std::string::npos);
        EXPECT_EQ(Keys().FindKeyCommand(CtrlB), cmBold);
        F.KeyEdt->SetHotKey(MakeKeyCode(kcCtrl, 36));
        F.AssignBtn->Click();
        ASSERT_EQ(Env.Messages.Infos.size(), 1u);
        EXPECT_NE(Env.Messages.Infos[0].find("is reserved"), std::string::npos);
        // A typed key not assigned: OK asks, and No keeps the dialog open.
        test::PressOk(F);
        EXPECT_EQ(Env.Messages.Questions.size(), 2u);
        EXPECT_EQ(F.ModalResult(), platform::mrNone);
        test::PressCancel(F);
    });
    EXPECT_NE(Keys().FindKeyCommand(MakeKeyCode(kcCtrl, 36)), cmItalic);
}

// A chord for "Restore from system tray" is refused; a value keeps one key, the last given.
TEST_F(HotKeysDialogTest, ChordRuleAndOneKeyPerValue) {
    THotKeyTarget Tray;
    Tray.Command = 90140;
    ASSERT_GE(Keys().DefaultKeys.size(), 1u);
    EXPECT_TRUE(RefusesChord(Tray, WithSecondKey(Keys().DefaultKeys[0], 'A')));
    EXPECT_FALSE(RefusesChord(Tray, CtrlAltK));
    THotKeyTarget Bold;
    Bold.Command = cmBold;
    EXPECT_FALSE(RefusesChord(Bold, WithSecondKey(Keys().DefaultKeys[0], 'A')));

    THotKeyTarget Font;
    Font.IsValue = true;
    Font.ValueKind = cckFontFace;
    Font.Param.Text = "Liberation Serif";
    AssignHotKey(Keys(), Font, CtrlAltK);
    AssignHotKey(Keys(), Font, MakeKeyCode(kcCtrl | kcAlt, 'J'));
    EXPECT_EQ(TargetKeys(Keys(), Font), std::vector<KeyCode>{MakeKeyCode(kcCtrl | kcAlt, 'J')});
    EXPECT_EQ(FindHotKeyOwner(Keys(), CtrlAltK).Kind, THotKeyOwner::okNone);
    EXPECT_EQ(FindHotKeyOwner(Keys(), MakeKeyCode(kcCtrl | kcAlt, 'J')).Kind,
              THotKeyOwner::okValue);
    RestoreTargetKeys(Keys(), Font);
    EXPECT_TRUE(TargetKeys(Keys(), Font).empty());
}

// The command list draws what each line is: a colour line a square of its colour ("Auto" the
// text colour), a font line a sample of the font at its right; command lines carry their
// command for the shared painter.
TEST_F(HotKeysDialogTest, CommandListDrawsEachKindOfLine) {
    Run(cmHotKeysDialog, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<THotKeysFrm&>(Form);
        EXPECT_EQ(F.CommandLst->ItemHeight(), 24);
        ASSERT_FALSE(F.Entries.empty());
        EXPECT_EQ(reinterpret_cast<intptr_t>(F.CommandLst->Items().Objects(0)),
                  F.Entries[0].Target.Command);
        auto Rgb = [](TColor C) {
            const uint32_t V = uint32_t(ColorToRGB(C));
            return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
        };
        auto LineImage = [&F](int Row) {
            F.CommandLst->SetTopIndex(Row);
            F.CommandLst->SetItemIndex(-1);
            return test::GrabImage(F.CommandLst);
        };
        auto Pixel = [](const platform::TBitmapPixels& Image, int X, int Y) {
            return Image.Pixels[size_t(Y * Image.Width + X)] & 0xFFFFFF;
        };
        F.CategoryLst->SetItemIndex(10); // Font Colors
        F.CategoryClick();
        ASSERT_GT(F.Entries.size(), 2u);
        for (int Row : {0, 2}) {
            const platform::TBitmapPixels Image = LineImage(Row);
            const int32_t Value = F.Entries[size_t(Row)].Target.Param.Value;
            const TColor Expected = Value == AutoColor ? platform::clWindowText : TColor(Value);
            EXPECT_EQ(Pixel(Image, 13, 12), Rgb(Expected)) << F.Entries[size_t(Row)].Text;
        }
        F.CategoryLst->SetItemIndex(8); // Fonts
        F.CategoryClick();
        if (F.Entries.empty()) {
            std::cout << "no font families here: the font line is not checked\n";
        } else {
            const platform::TBitmapPixels Image = LineImage(0);
            int Ink = 0;
            for (int Y = 2; Y < 22; ++Y)
                for (int X = Image.Width * 3 / 4; X < Image.Width - 8; ++X)
                    Ink += Pixel(Image, X, Y) != Pixel(Image, Image.Width - 3, 1);
            EXPECT_GT(Ink, 0) << "no sample of " << F.Entries[0].Text;
        }
        test::PressCancel(F);
    });
}

// "Restore Original Hot Keys" is off while the keys equal the defaults, also as an override.
TEST_F(HotKeysDialogTest, RestoreOriginalFollowsTheKeysNotTheRecord) {
    Keys().SetCommandKeys(cmBold, Keys().GetDefaultKeys(cmBold));
    Run(cmHotKeysDialog, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<THotKeysFrm&>(Form);
        SelectCommand(F, cmBold);
        EXPECT_FALSE(F.RestoreOriginalBtn->Enabled());
        F.RemoveBtn->Click();
        EXPECT_TRUE(F.RestoreOriginalBtn->Enabled());
        F.RestoreOriginalBtn->Click();
        EXPECT_FALSE(F.RestoreOriginalBtn->Enabled());
        test::PressOk(F);
    });
    EXPECT_EQ(Keys().GetCommandKeys(cmBold), Keys().GetDefaultKeys(cmBold));
}

// The Assigned Hot Keys rows: every binding once, sorted, changed ones bold; Restore All
// gives the commands their defaults and drops the value rows, but keeps the symbol keys.
TEST_F(HotKeysDialogTest, AssignedRowsAndRestoreAll) {
    THotKeyTarget Font;
    Font.IsValue = true;
    Font.ValueKind = cckFontFace;
    Font.Param.Text = "Liberation Serif";
    AssignHotKey(Keys(), Font, MakeKeyCode(kcCtrl | kcAlt, 'J'));
    SetSymbolHotKey(Keys(), "Symbol", 183, CtrlAltK);
    Keys().AddCommandKey(cmItalic, MakeKeyCode(kcCtrl | kcAlt, 'I'));
    const auto Rows = AssignedHotKeyRows();
    EXPECT_TRUE(std::is_sorted(Rows.begin(), Rows.end()));
    auto Find = [&Rows](const std::string& Text) {
        for (const auto& R : Rows)
            if (R.first.find(Text) != std::string::npos) return R;
        return std::pair<std::string, bool>{};
    };
    const std::string KeyB = Keys().KeyCodeToText(CtrlB) + "\t";
    EXPECT_FALSE(Find(KeyB).first.empty());
    EXPECT_FALSE(Find(KeyB).second) << "a default key is not bold";
    EXPECT_TRUE(Find(Keys().KeyCodeToText(MakeKeyCode(kcCtrl | kcAlt, 'I'))).second);
    EXPECT_TRUE(Find("Font (Liberation Serif)").second);
    EXPECT_TRUE(Find("'Symbol' symbol #183").second);

    // The unused keys offered by "..." leave out the bound ones.
    std::vector<KeyCode> Free;
    Keys().ListFreeKeys(Free, false);
    EXPECT_EQ(std::find(Free.begin(), Free.end(), CtrlAltK), Free.end());
    EXPECT_EQ(std::find(Free.begin(), Free.end(), CtrlB), Free.end());

    Env.Messages.Answer = mbYes;
    Run(cmHotKeysDialog, [](platform::TForm& Form) {
        auto& F = dynamic_cast<THotKeysFrm&>(Form);
        F.RestoreAllBtn->Click();
        test::PressOk(F);
    });
    EXPECT_EQ(Keys().GetCommandKeys(cmItalic), Keys().GetDefaultKeys(cmItalic));
    EXPECT_TRUE(TargetKeys(Keys(), Font).empty());
    int32_t Code = 0;
    std::string Face;
    EXPECT_GE(Keys().FindSymbolByKey(CtrlAltK, Code, Face), 0) << "symbol keys stay";
}

// The small Hot Key dialog: a reserved key keeps it open; a free key is returned.
TEST_F(HotKeysDialogTest, HotKeyFormReturnsAFreeKeyOnly) {
    int Shown = 0;
    platform::Application->OnModalBegin = [&](platform::TComponent* C) {
        auto* F = dynamic_cast<TStdDlgForm*>(C);
        if (!F) return;
        ++Shown;
        auto* Edit = dynamic_cast<THotKey*>(F->ActiveControl());
        ASSERT_NE(Edit, nullptr);
        Edit->SetHotKey(MakeKeyCode(0, platform::VK_LEFT));
        test::PressOk(*F);
        EXPECT_EQ(F->ModalResult(), platform::mrNone);
        Edit->SetHotKey(CtrlAltK);
        test::PressOk(*F);
    };
    KeyCode Key = NoKey;
    EXPECT_TRUE(ShowHotKeyForm(Key, "'Symbol' symbol #183", false));
    platform::Application->OnModalBegin = nullptr;
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Key, CtrlAltK);
    ASSERT_EQ(Env.Messages.Infos.size(), 1u);
}

} // namespace
} // namespace mv
