/*
 * Drives THotKeyManager with key strokes and window messages, while a recording host stands in for
 * the program and notes what would have run. A stroke is packed into a key code, matched against
 * overrides, default rows and the other bindings, and ends in a host call; the result is 1 when
 * the stroke is consumed and 0 when it passes on. Chords and Alt codes keep state in the manager
 * between calls, so the order of strokes matters. Num Lock, key-down states, main services and
 * registered hot keys live outside the manager, and the fixture sets or clears them around each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace hotkeys_test {

using namespace platform;

// Modifier bits fill the low byte of a key code: Shift 1, Alt 2, Ctrl 4. The key sits in the next
// byte and the second key of a chord above it, so Ctrl+K, Y is 0x594B04.
constexpr uint8_t None = 0;
constexpr uint8_t Ctrl = kcCtrl;
constexpr uint8_t Alt = kcAlt;
constexpr uint8_t Shift = kcShift;

// Records what the manager runs and asks; an active document when one is given.
struct TRecordingHost : THotKeyHost {
    std::vector<int32_t> Executed;
    std::vector<std::pair<int32_t, std::string>> WithParam;
    std::vector<std::string> Codes;
    // Borrowed from the fixture, which owns the document; null means that no document is active.
    TDoc* Doc = nullptr;
    int32_t PaletteItem = -1;
    KeyCode PaletteKey = NoKey;
    std::vector<int32_t> PaletteApplied;

    void Execute(int32_t Command) override { Executed.push_back(Command); }
    void ExecuteWithParam(int32_t Command, const void* Param) override {
        // Param is untyped, so the command decides the cast: 212100 carries a string, the others
        // used here an int32_t. A command with another parameter type needs a branch of its own.
        // Numbers are kept as text, 24 as "24", so that one list holds both kinds.
        if (Command == 212100)
            WithParam.emplace_back(Command, *static_cast<const std::string*>(Param));
        else
            WithParam.emplace_back(Command, std::to_string(*static_cast<const int32_t*>(Param)));
    }
    TDoc* ActiveDoc() override { return Doc; }
    void InsertCharByCode(TDoc&, const std::string& CodeText) override {
        Codes.push_back(CodeText);
    }
    int32_t FormatPaletteItemOfKey(KeyCode Key) override {
        // With the defaults even NoKey gives -1, because PaletteItem starts at -1.
        return Key == PaletteKey ? PaletteItem : -1;
    }
    void ApplyFormatPaletteItem(int32_t Index) override { PaletteApplied.push_back(Index); }
};

struct TModes : TWindowModes {
    bool FullScreen = false;
    int32_t Tool = 0;
    bool FullScreenMode() override { return FullScreen; }
    int32_t ToolMode() override { return Tool; }
};

class HotKeys : public ::testing::Test {
protected:
    THotKeyManager M;
    TRecordingHost Host;
    std::unique_ptr<TDoc> Doc;

    void SetUp() override {
        M.SetHost(&Host);
        // The Alt code tests need Num Lock on, whatever state an earlier test left behind.
        SetNumLockState(true);
        ClearKeyDownStates();
    }
    void TearDown() override {
        // Registrations sit in a table outside M, so a test that stops halfway would otherwise
        // leave its keys to the next one.
        M.UnregisterSystemHotKeys();
        M.UnregisterEscHotKey();
        // Tests pass in a TModes that is local to them and already gone by now, so the services
        // must not keep referring to it.
        SetMainServices({});
        ClearKeyDownStates();
    }
    void WithDocument() {
        Doc = std::make_unique<TDoc>(false);
        Host.Doc = Doc.get();
    }
    // Key strokes through HandleKey; the results in order.
    std::vector<int32_t> Strokes(std::initializer_list<std::pair<uint8_t, uint16_t>> Keys) {
        // A result of 1 means consumed, 0 passed on. The manager is not reset between strokes or
        // calls, so a prefix given in one call can be completed in the next.
        std::vector<int32_t> r;
        for (auto [shift, key] : Keys)
            r.push_back(M.HandleKey(shift, key));
        return r;
    }
    int32_t SysKeyDown(uint16_t Key, uint8_t ShiftBits = Alt) {
        // Result starts at 0, so a 1 coming back was set by the handler.
        THotKeyMessage Msg{Key, ShiftBits, 0};
        M.WMSysKeyDown(Msg);
        return Msg.Result;
    }
    int32_t SysKeyUp(uint16_t Key) {
        THotKeyMessage Msg{Key, Alt, 0};
        M.WMSysKeyUp(Msg);
        return Msg.Result;
    }
};

// ---- The default table ---------------------------------------------------------------------

TEST_F(HotKeys, DefaultTableComesFromTheResource) {
    THotKeyTable T = LoadDefaultHotKeyTable();
    ASSERT_EQ(T.Keys.size(), 165u);
    ASSERT_EQ(T.Commands.size(), 165u);
    // Sorted but not unique: 4120 stands in rows 82 and 83, one row for each of its keys.
    EXPECT_TRUE(std::is_sorted(T.Commands.begin(), T.Commands.end()));
    // A key bound twice would make the set smaller than the table.
    EXPECT_EQ(std::set<KeyCode>(T.Keys.begin(), T.Keys.end()).size(), 165u) << "keys unique";
    EXPECT_EQ(std::count_if(T.Keys.begin(), T.Keys.end(), IsChordKeyCode), 22);
    struct {
        size_t Row;
        KeyCode Key;
        int32_t Command;
    } const Rows[] = {
        {0, 0x004B04, 0},        {1, 0x004B05, 0},       {2, 0x004B03, 0},
        {3, 0x004E04, 100},      {13, 0x000D00, 3000},   {28, 0x594B04, 3280},
        {44, 0x564B03, 3511},    {82, 0x003D02, 4120},   {83, 0x00BB02, 4120},
        {84, 0x000C02, 4220},    {143, 0x00DD04, 12240}, {161, 0x003902, 90113},
        {164, 0x007001, 100070},
    };
    for (const auto& r : Rows) {
        EXPECT_EQ(T.Keys[r.Row], r.Key) << "row " << r.Row;
        EXPECT_EQ(T.Commands[r.Row], r.Command) << "row " << r.Row;
    }
    // The manager holds the same table from its construction, without a load call.
    EXPECT_EQ(M.DefaultKeys, T.Keys);
    EXPECT_EQ(M.DefaultCommands, T.Commands);
    // Commands registered program-wide have no default key.
    EXPECT_TRUE(M.GetDefaultKeys(845).empty());
    EXPECT_TRUE(M.GetDefaultKeys(90140).empty());
    // Ctrl+Y, Ctrl+Shift+Z and Shift+Alt+BkSp. The order counts, as the menu caption of 3860 shows
    // the first one.
    EXPECT_EQ(M.GetDefaultKeys(3860), (std::vector<KeyCode>{0x005904, 0x005A05, 0x000803}));
}

TEST_F(HotKeys, KeysFindTheirCommands) {
    struct {
        KeyCode Key;
        int32_t Command;
    } const Cases[] = {
        {MakeKeyCode(None, VK_RETURN), 3000},
        {MakeKeyCode(None, VK_TAB), 3003},
        {MakeKeyCode(None, VK_DELETE), 3200},
        {MakeKeyCode(None, VK_BACK), 3220},
        {MakeKeyCode(None, VK_INSERT), 3720},
        {MakeKeyCode(Shift, VK_RETURN), 3001},
        {MakeKeyCode(Ctrl, 'K'), 0},
        {MakeChordKeyCode(Ctrl, 'K', 'Y'), 3280},
        {MakeChordKeyCode(Ctrl | Shift, 'K', '1'), 6172},
        {MakeChordKeyCode(Alt | Shift, 'K', 'V'), 3511},
        {MakeKeyCode(Ctrl, 'Q'), 9260},
        {MakeKeyCode(Ctrl | Alt, 'Q'), -1},
        {MakeChordKeyCode(Ctrl, 'K', 'Q'), -1},
        {NoKey, -1},
    };
    // Ctrl+K gives 0, which is a command number in the table, so "no binding" has to be -1 and a
    // test for zero would confuse the two.
    for (const auto& c : Cases)
        EXPECT_EQ(M.FindKeyCommand(c.Key), c.Command) << std::hex << c.Key;
    EXPECT_TRUE(M.IsChordPrefix(MakeKeyCode(Ctrl | Shift, 'K')));
    EXPECT_FALSE(M.IsChordPrefix(MakeKeyCode(Ctrl, 'Y')));
    EXPECT_FALSE(M.IsChordPrefix(NoKey));
}

// Plain editing keys are bindings: they reach their commands through HandleKey.
TEST_F(HotKeys, EditingKeysReachTheirCommands) {
    EXPECT_EQ(Strokes({{None, VK_RETURN},
                       {None, VK_TAB},
                       {None, VK_DELETE},
                       {None, VK_BACK},
                       {None, VK_INSERT},
                       {Shift, VK_BACK}}),
              (std::vector<int32_t>(6, 1)));
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{3000, 3003, 3200, 3220, 3720, 3220}));
    // Removed from its command, Enter does nothing and passes on to the window.
    M.RemoveCommandKey(3000, MakeKeyCode(None, VK_RETURN));
    // The count of 6 below shows that the stroke was neither consumed nor run.
    EXPECT_EQ(M.HandleKey(None, VK_RETURN), 0);
    EXPECT_EQ(Host.Executed.size(), 6u);
}

// ---- Chords and strokes --------------------------------------------------------------------

TEST_F(HotKeys, ChordsTakeTheNextStrokeWhateverItsModifiers) {
    WithDocument();
    // Ctrl+K alone is consumed and runs nothing; bare modifiers do not end the wait.
    EXPECT_EQ(Strokes({{Ctrl, 'K'}}), (std::vector<int32_t>{1}));
    EXPECT_TRUE(Host.Executed.empty());
    EXPECT_EQ(M.CurrentKey, MakeKeyCode(Ctrl, 'K'));
    // Bare Ctrl and Shift return 0 and leave Ctrl+K pending. Shift+Y then completes it: the second
    // stroke's modifiers are dropped, so the code is 0x594B04, the same as for a plain Y.
    EXPECT_EQ(Strokes({{Ctrl, VK_CONTROL}, {Shift, VK_SHIFT}, {Shift, 'Y'}}),
              (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{3280}));
    EXPECT_EQ(M.CurrentKey, NoKey);
    // An unknown chord is swallowed in a document window and runs nothing.
    EXPECT_EQ(Strokes({{Ctrl, 'K'}, {None, 'Q'}}), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Host.Executed.size(), 1u);
    // The other prefixes.
    Strokes({{Ctrl | Shift, 'K'}, {None, 'U'}, {Alt | Shift, 'K'}, {Ctrl, 'C'}});
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{3280, 3925, 3510}));
    // While AltGr is down no binding fires and a pending prefix stays pending.
    M.HandleKey(Ctrl, 'K');
    // AltGr reaches the program as Ctrl+Alt, so without this check typing a character with it
    // could fire a binding or use up the prefix.
    SetKeyDownState(VK_RMENU, true);
    EXPECT_EQ(M.HandleKey(Ctrl | Alt, 'Y'), 0);
    SetKeyDownState(VK_RMENU, false);
    // T completes the Ctrl+K pressed before AltGr, which proves that the prefix survived.
    EXPECT_EQ(M.HandleKey(None, 'T'), 1);
    EXPECT_EQ(Host.Executed.back(), 3760);
}

TEST_F(HotKeys, UnknownStrokesPassOn) {
    // Without an active document an unknown chord is not swallowed either.
    EXPECT_EQ(Strokes({{Ctrl, 'K'}, {None, 'Q'}}), (std::vector<int32_t>{1, 0}));
    WithDocument();
    EXPECT_EQ(M.HandleKey(Ctrl | Alt, 'Q'), 0);
    EXPECT_TRUE(Host.Executed.empty());
}

TEST_F(HotKeys, KeypadFiveWithoutNumLock) {
    // Key 12 with Ctrl is Ctrl+keypad 5 (Select All); with Alt alone it stays key 12.
    Strokes({{Ctrl, VK_CLEAR}, {Alt, VK_CLEAR}});
    // Ctrl with key 12 is looked up as 0x006504, the NumPad 5 code bound to 3740. Alt with key 12
    // stays 0x000C02, which has its own default row for 4220.
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{3740, 4220}));
}

TEST_F(HotKeys, EscapeInFullScreenLeavesIt) {
    TModes Modes;
    SetMainServices(RolesOf(Modes));
    Modes.FullScreen = true;
    // Escape gets a binding so that the two cases differ: in full screen 7000 runs before the
    // binding is considered, outside it the stroke reaches 3200.
    M.SetCommandKeys(3200, {MakeKeyCode(None, VK_ESCAPE)});
    THotKeyMessage Msg{VK_ESCAPE, None, 0};
    M.CNKeyDown(Msg);
    EXPECT_EQ(Msg.Result, 1);
    Modes.FullScreen = false;
    // Msg still holds the 1 from the first call, so this call is judged by the executed commands.
    M.CNKeyDown(Msg);
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{7000, 3200}));
}

// ---- Overrides and their settings ----------------------------------------------------------

TEST_F(HotKeys, OverridesReplaceACommandsRows) {
    const KeyCode CtrlA = MakeKeyCode(Ctrl, 'A'), Num5 = MakeKeyCode(Ctrl, VK_NUMPAD0 + 5);
    // The command's remaining default key has to survive the change: once an override exists it
    // replaces all default rows of 3740, so it must carry Ctrl+NumPad 5 along.
    M.RemoveCommandKey(3740, CtrlA);
    EXPECT_EQ(M.FindKeyCommand(CtrlA), -1) << "a removed default key binds nothing";
    EXPECT_EQ(M.FindKeyCommand(Num5), 3740);
    EXPECT_EQ(M.GetCommandKeys(3740), (std::vector<KeyCode>{Num5}));
    // A key moved to another command binds that command only.
    M.AddCommandKey(3280, CtrlA);
    // Ctrl+A was taken from 3740 first. The default row for it still exists but is masked by that
    // command's override.
    EXPECT_EQ(M.FindKeyCommand(CtrlA), 3280);
    EXPECT_EQ(M.GetCommandKeys(3280), (std::vector<KeyCode>{0x594B04, CtrlA}));
    // A record without keys: no key, no hot key in menus.
    M.SetCommandKeys(3840, {});
    EXPECT_EQ(M.FindKeyCommand(MakeKeyCode(Ctrl, 'Z')), -1);
    EXPECT_EQ(M.GetMenuCaptionText(3840, "&Undo"), "&Undo");
    EXPECT_EQ(M.GetMenuCaptionText(3860, "&Redo"), "&Redo\tCtrl+Y");
    // A changed record moves to the front; the buffer ends with a 0 word.
    ASSERT_GE(M.Overrides.size(), 12u);
    // Command numbers are stored low byte first: 3840 is 0x0F00, so the buffer starts with 0x00,
    // 0x0F.
    EXPECT_EQ(M.Overrides[0] | (M.Overrides[1] << 8), 3840);
    EXPECT_EQ(std::vector<uint8_t>(M.Overrides.end() - 4, M.Overrides.end()),
              std::vector<uint8_t>(4, 0));
    M.RestoreCommandKeys(3740);
    M.RestoreCommandKeys(3280);
    M.RestoreCommandKeys(3840);
    // Restoring deletes the record instead of writing the defaults into it, so the closing zero
    // word is all that remains.
    EXPECT_EQ(M.Overrides, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(M.FindKeyCommand(CtrlA), 3740);
}

TEST_F(HotKeys, DamagedOverrideBufferIsReadSafely) {
    // A record claiming more keys than the buffer holds ends the scan.
    M.Overrides = {0x2C, 0x0E, 0, 0, 0xFF, 0xFF, 0, 0, 0x04, 0x41, 0, 0};
    // The bytes read as command 0x0E2C (3628), a count of 0xFFFF and a single key 0x4104, Ctrl+A.
    // If the record were believed, Ctrl+A would run 3628; the default 3740 shows that it was
    // ignored.
    EXPECT_EQ(M.FindKeyCommand(MakeKeyCode(Ctrl, 'A')), 3740);
    EXPECT_EQ(M.GetCommandKeys(3740).size(), 2u);
    M.Overrides.clear();
    EXPECT_EQ(M.FindKeyCommand(MakeKeyCode(Ctrl, 'A')), 3740);
    M.SetCommandKeys(3740, {});
    // Four bytes of command, four of count 0 and the four closing zeros. Setting keys works from
    // an empty buffer too and supplies the terminator.
    EXPECT_EQ(M.Overrides.size(), 12u);
}

TEST_F(HotKeys, SettingsRoundTrip) {
    test::TempDir Dir;
    M.SetCommandKeys(3740, {MakeKeyCode(Ctrl | Alt, 'A')});
    M.SetCommandKeys(3000, {});
    M.AddComplexCommandKey(cckFontFace, {"Liberation Serif", 0}, MakeKeyCode(Ctrl | Alt, 'L'));
    M.AddComplexCommandKey(cckFontSize, {"", 24}, MakeChordKeyCode(Ctrl, 'K', '2'));
    // A symbol row is font, character code and key code, separated by tabs, with the key code in
    // decimal.
    M.SymbolKeys = {"Symbol\t97\t" + std::to_string(MakeKeyCode(Ctrl | Alt, 'G'))};
    {
        // The block ends this registry object before a second one opens the same path, so the
        // loaded values come from storage.
        TRegistryEx Reg(Dir / "registry");
        Reg.Path = "\\Software\\Test\\";
        M.SaveToStorage(Reg);
    }
    THotKeyManager Loaded;
    {
        TRegistryEx Reg(Dir / "registry");
        Reg.Path = "\\Software\\Test\\";
        Loaded.LoadFromStorage(Reg);
        // Each row is the value, a tab and the decimal key code, closed by "||". 0x324B04 is
        // Ctrl+K, 2, so the text reads "24", a tab, then "3296004||".
        EXPECT_EQ(Reg.ReadLongString("ComplexCmdHotKeys1", ""),
                  "24\t" + std::to_string(0x324B04) + "||");
    }
    EXPECT_EQ(Loaded.Overrides, M.Overrides);
    EXPECT_EQ(Loaded.ComplexCommandKeys, M.ComplexCommandKeys);
    EXPECT_EQ(Loaded.SymbolKeys, M.SymbolKeys);
    EXPECT_EQ(Loaded.FindKeyCommand(MakeKeyCode(Ctrl | Alt, 'A')), 3740);
    // A record without keys must be stored as well; if it were lost, Enter would fall back to its
    // default 3000.
    EXPECT_EQ(Loaded.FindKeyCommand(MakeKeyCode(None, VK_RETURN)), -1);
    // Nothing stored: the buffer is a single 0 word.
    THotKeyManager Fresh;
    TRegistryEx Empty(Dir / "empty");
    Fresh.LoadFromStorage(Empty);
    EXPECT_EQ(Fresh.Overrides, std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(Fresh.SymbolKeys.empty());
}

// ---- Texts ---------------------------------------------------------------------------------

TEST_F(HotKeys, KeyTexts) {
    struct {
        KeyCode Key;
        const char* Text;
    } const Cases[] = {
        {NoKey, ""},
        {0x004B04, "Ctrl+K"},
        {0x594B04, "Ctrl+K, Y"},
        {0x084B04, "Ctrl+K, BkSp"},
        {0x004B03, "Shift+Alt+K"},
        {0x007407, "Ctrl+Shift+Alt+F5"},
        {0x000D01, "Shift+Enter"},
        {0x002005, "Ctrl+Shift+Space"},
        {0x002104, "Ctrl+PgUp"},
        {0x002803, "Shift+Alt+Down"},
        {0x002D00, "Ins"},
        {0x002E04, "Ctrl+Del"},
        {0x001B00, "Esc"},
        {0x001300, "Pause"},
        {0x000900, "Tab"},
        {0x006504, "Ctrl+5 (NumPad)"},
        {0x000C02, "Alt+5 (NumPad)"},
        {0x006F04, "Ctrl+/ (NumPad)"},
        {0x006A04, "Ctrl+* (NumPad)"},
        {0x006B04, "Ctrl++ (NumPad)"},
        {0x006D04, "Ctrl+- (NumPad)"},
        {0x003D02, "Alt+="},
        {0x003904, "Ctrl+9"},
        {0x008700, "F24"},
        {0x314B05, "Ctrl+Shift+K, 1"},
        {0x704B04, "Ctrl+K, F1"},
    };
    // Modifiers are written as Ctrl, Shift, Alt whatever their bit values. 0x314B05 splits into 05
    // (Ctrl and Shift), 4B (K) and 31 (the second key, 1), giving "Ctrl+Shift+K, 1".
    for (const auto& c : Cases)
        EXPECT_EQ(M.KeyCodeToText(c.Key), c.Text) << std::hex << c.Key;
    // Punctuation keys are named by the layout; each has a name of its own.
    EXPECT_FALSE(M.KeyName(VK_OEM_MINUS).empty());
    // The names depend on the keyboard layout, so the test compares them with each other and not
    // with fixed texts.
    EXPECT_NE(M.KeyName(VK_OEM_4), M.KeyName(VK_OEM_6));
}

// ---- Alt codes -------------------------------------------------------------------------------

TEST_F(HotKeys, AltKeypadCodes) {
    WithDocument();
    // Alt, keypad 0 2 3 3, Alt released.
    EXPECT_EQ(SysKeyDown(VK_MENU), 0);
    // Digits are consumed as they are collected; nothing reaches the host until Alt is released.
    for (uint16_t k : {0, 2, 3, 3})
        EXPECT_EQ(SysKeyDown(VK_NUMPAD0 + k), 1);
    EXPECT_TRUE(M.AltKeypad);
    EXPECT_TRUE(M.AltCodeActive);
    // Releasing Alt hands "0233" to the host, with the leading zero kept, and consumes the
    // release.
    EXPECT_EQ(SysKeyUp(VK_MENU), 1);
    // Alt, X, keypad 2 0, A, C, Alt released.
    SysKeyDown(VK_MENU);
    for (uint16_t k : {uint16_t('X'), uint16_t(VK_NUMPAD0 + 2), uint16_t(VK_NUMPAD0), uint16_t('A'),
                       uint16_t('C')})
        EXPECT_EQ(SysKeyDown(k), 1);
    EXPECT_TRUE(M.KeyHandled) << "the letters' characters are not typed";
    SysKeyUp(VK_MENU);
    // The X stays in the text as the mark of a hexadecimal code, so the host can tell "X20AC" from
    // decimal digits.
    EXPECT_EQ(Host.Codes, (std::vector<std::string>{"0233", "X20AC"}));
    // Another key ends the collection and is handled as itself (Alt+Left: Back).
    SysKeyDown(VK_NUMPAD0 + 1);
    EXPECT_EQ(SysKeyDown(VK_LEFT), 1);
    EXPECT_FALSE(M.AltCodeActive);
    // The 1 collected before was thrown away, so this release has no code to deliver and passes
    // on.
    EXPECT_EQ(SysKeyUp(VK_MENU), 0);
    EXPECT_EQ(Host.Codes.size(), 2u);
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{4546}));
    // Hexadecimal letters only after X.
    SysKeyDown(VK_NUMPAD0 + 6);
    // After the digit 6 without an X, the A is no digit of the code, so the 6 is dropped and the
    // count stays at 2.
    SysKeyDown('A'); // Alt+A: no binding, ends the code
    SysKeyUp(VK_MENU);
    EXPECT_EQ(Host.Codes.size(), 2u);
}

TEST_F(HotKeys, AltKeysWithoutCodeEntry) {
    // Without an active document Alt+X is an ordinary stroke.
    EXPECT_EQ(SysKeyDown('X'), 0);
    EXPECT_FALSE(M.AltCodeActive);
    // Alt+digit runs its binding; without Num Lock the keypad keys only mark AltKeypad.
    EXPECT_EQ(SysKeyDown('3'), 1);
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{90107}));
    WithDocument();
    SetNumLockState(false);
    EXPECT_EQ(SysKeyDown(VK_HOME), 0);
    EXPECT_TRUE(M.AltKeypad);
    EXPECT_FALSE(M.AltCodeActive);
    EXPECT_EQ(SysKeyDown(VK_CLEAR), 1) << "Alt+5 (NumPad): Center Document Horizontally";
    EXPECT_EQ(Host.Executed.back(), 4220);
    SetNumLockState(true);
    // A key from outside the keypad clears the mark that VK_HOME set.
    EXPECT_EQ(SysKeyDown('Q'), 0);
    EXPECT_FALSE(M.AltKeypad);
}

TEST_F(HotKeys, SysCharBindsTheCharacter) {
    // Alt+= as a character (code 61) reaches Calculate; after a handled key-down it is ignored.
    THotKeyMessage Msg{'=', Alt, 0};
    // 61 is 0x3D, so with Alt the code is 0x003D02, the default row of 4120.
    M.WMSysChar(Msg);
    EXPECT_EQ(Msg.Result, 1);
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{4120}));
    // The handled key-down leaves its mark in the manager, and the character message that follows
    // is taken as part of the same stroke.
    SysKeyDown('3');
    THotKeyMessage Again{'=', Alt, 0};
    M.WMSysChar(Again);
    EXPECT_EQ(Again.Result, 0);
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{4120, 90107}));
}

// ---- Other bindings --------------------------------------------------------------------------

TEST_F(HotKeys, ComplexCommandsSymbolsAndPaletteItems) {
    WithDocument();
    TModes Modes;
    SetMainServices(RolesOf(Modes));
    const KeyCode Face = MakeKeyCode(Ctrl | Alt, 'L'), Size = MakeChordKeyCode(Ctrl, 'K', '2'),
                  Colour = MakeKeyCode(Ctrl | Alt, 'R'), Sym = MakeKeyCode(Ctrl | Alt, 'G'),
                  Item = MakeKeyCode(Ctrl | Alt | Shift, 'P');
    M.AddComplexCommandKey(cckFontFace, {"Liberation Serif", 0}, Face);
    M.AddComplexCommandKey(cckFontSize, {"", 24}, Size);
    M.AddComplexCommandKey(cckFontColor, {"", 255}, Colour);
    // One usable row followed by three malformed ones, so that both searching and dropping can be
    // observed.
    M.SymbolKeys = {"Symbol\t97\t" + std::to_string(Sym), "no tabs", "\t97\t1", "F\t20\t1"};
    Host.PaletteKey = Item;
    Host.PaletteItem = 3;
    int32_t Row = 0, Kind = -1;
    TVarCommand_Param P;
    EXPECT_EQ(M.FindComplexCommandKey(cckFontSize, {"", 24}, Row), Size);
    // Rows are counted within their kind: the size was added second, yet it is row 0 of the sizes,
    // as the colour is of the colours.
    EXPECT_EQ(Row, 0);
    EXPECT_EQ(M.FindComplexCommandByKey(Colour, Kind, P), 0);
    EXPECT_EQ(Kind, cckFontColor);
    EXPECT_EQ(P.Value, 255);
    int32_t Code = 0;
    std::string Font;
    EXPECT_EQ(M.FindSymbolByKey(Sym, Code, Font), 0);
    EXPECT_EQ(M.FindSymbolKey(97, "Symbol", Row), Sym);

    // A font face fires on a single stroke and the size on a chord, so complex commands use the
    // same prefix handling as ordinary ones.
    EXPECT_EQ(Strokes({{Ctrl | Alt, 'L'}, {Ctrl, 'K'}, {None, '2'}}),
              (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(Host.WithParam, (std::vector<std::pair<int32_t, std::string>>{
                                  {212100, "Liberation Serif"}, {212200, "24"}}));
    // The font colour tool takes the colour and is switched on.
    Options.Internal.FontCol = 0;
    EXPECT_EQ(M.HandleKey(Ctrl | Alt, 'R'), 1);
    EXPECT_EQ(Options.Internal.FontCol, 255);
    // The colour travels through Options.Internal, not as a parameter, so the host sees just
    // command 705.
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{705}));
    Modes.Tool = 5; // on already, no selection: nothing more
    M.HandleKey(Ctrl | Alt, 'R');
    EXPECT_EQ(Host.Executed.size(), 1u);
    // A symbol key drops the malformed rows it passes.
    EXPECT_EQ(M.HandleKey(Ctrl | Alt, 'G'), 1);
    // The lookup removed the three malformed rows and kept the one it matched.
    EXPECT_EQ(M.SymbolKeys.size(), 1u);
    // A format-palette item.
    EXPECT_EQ(M.HandleKey(Ctrl | Alt | Shift, 'P'), 1);
    EXPECT_EQ(Host.PaletteApplied, (std::vector<int32_t>{3}));
}

TEST_F(HotKeys, FreeKeys) {
    std::vector<KeyCode> Free;
    M.ListFreeKeys(Free, false);
    ASSERT_GE(Free.size(), 3u);
    // F1-F3, F5-F9 and F12 are bound; F4, F10, F11 are the first free keys.
    EXPECT_EQ((std::vector<KeyCode>(Free.begin(), Free.begin() + 3)),
              (std::vector<KeyCode>{0x007300, 0x007900, 0x007A00}));
    EXPECT_EQ(std::count(Free.begin(), Free.end(), MakeKeyCode(Ctrl, 'A')), 0);
    EXPECT_EQ(std::count_if(Free.begin(), Free.end(), IsChordKeyCode), 0);
    // A key taken by a complex command must vanish from the free list, although no command row
    // holds it.
    M.AddComplexCommandKey(cckFontSize, {"", 24}, MakeKeyCode(Ctrl | Alt, VK_F1));
    std::vector<KeyCode> WithChords;
    M.ListFreeKeys(WithChords, true);
    EXPECT_EQ(std::count(WithChords.begin(), WithChords.end(), MakeKeyCode(Ctrl | Alt, VK_F1)), 0);
    EXPECT_EQ(std::count(WithChords.begin(), WithChords.end(), 0x414B04u), 1) << "Ctrl+K, A";
    EXPECT_EQ(std::count(WithChords.begin(), WithChords.end(), 0x594B04u), 0) << "Ctrl+K, Y";
}

// ---- Program-wide hot keys -------------------------------------------------------------------

TEST_F(HotKeys, SystemHotKeysAndEscape) {
    // 845 has no default key, so it must be given one before registration can pick it up.
    M.SetCommandKeys(845, {MakeKeyCode(Ctrl | Shift, VK_F9)});
    M.RegisterSystemHotKeys(SystemHotKeyCommands);
    EXPECT_EQ(M.RegisteredHotKeys, (std::vector<int32_t>{845})) << "90140 has no key";
    EXPECT_EQ(FindRegisteredHotKey(MOD_CONTROL | MOD_SHIFT, VK_F9), 845);
    M.RegisterSystemHotKeys(SystemHotKeyCommands); // again: registered once
    EXPECT_EQ(M.RegisteredHotKeys.size(), 1u);
    // The registration table delivers the key to the installed handler.
    std::vector<int32_t> Pressed;
    SetHotKeyHandler([&](int32_t Id) { Pressed.push_back(Id); });
    EXPECT_TRUE(DispatchRegisteredHotKey(MOD_CONTROL | MOD_SHIFT, VK_F9));
    // Modifiers must match exactly; Ctrl+F9 does not stand for Ctrl+Shift+F9.
    EXPECT_FALSE(DispatchRegisteredHotKey(MOD_CONTROL, VK_F9));
    // The handler refers to the local Pressed, so it is removed before that vector goes out of
    // scope.
    SetHotKeyHandler(nullptr);
    EXPECT_EQ(Pressed, (std::vector<int32_t>{845}));
    M.UnregisterSystemHotKeys();
    EXPECT_EQ(FindRegisteredHotKey(MOD_CONTROL | MOD_SHIFT, VK_F9), -1);

    // Escape cancels a cancellable run once and is released.
    M.RegisterEscHotKey();
    // The second call must not stack up, as a single press below has to release Escape completely.
    M.RegisterEscHotKey();
    EXPECT_TRUE(M.EscRegistered);
    EXPECT_EQ(FindRegisteredHotKey(0, VK_ESCAPE), EscHotKeyId);
    bool Cancel = false;
    EXPECT_TRUE(M.HotKeyPressed(EscHotKeyId, true, Cancel));
    EXPECT_TRUE(Cancel);
    EXPECT_FALSE(M.EscRegistered);
    EXPECT_EQ(FindRegisteredHotKey(0, VK_ESCAPE), -1);
    // An ordinary id runs its command through the host and returns false. The id is passed in
    // directly, so it does not matter that 845 is no longer registered.
    EXPECT_FALSE(M.HotKeyPressed(845, false, Cancel));
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{845}));
}

} // namespace hotkeys_test
} // namespace mv
