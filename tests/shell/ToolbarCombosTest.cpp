/*
 * Checks the toolbar's combo boxes from typed text to painted colour: parsing a zoom or font size,
 * listing the zoom choices, colouring the boxes for the Format Brush and composing the preview
 * beside an open list. The parsing and list tests call free functions directly. The tests that
 * need real boxes put a panel on a form, give a TToolbarManager its host and then that panel,
 * rebuild the toolbars and look the boxes up by command. The brush clipboard, the smart colours
 * option and the hot key table are shared beyond a single test, so each test that changes one puts
 * the saved value back at its end.
 */
#include <gtest/gtest.h>

#include "foundation/DrawUtils.h"
#include "foundation/FormatDescr.h"
#include "foundation/NumEdit.h"
#include "foundation/Options.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {
namespace {

const std::string Invalid = "The specified number is invalid.";

TEST(ToolbarCombos, TypedZoomAndSizeAreCheckedBeforeTheyRun) {
    // The cases are written with a point, so the separator is fixed to it while they run; the 0
    // set after the loop keeps that choice from carrying over into later tests.
    SetNumEditDecimalSeparator('.');
    struct TCase {
        bool Zoom;
        std::string Text;
        // Percent for a zoom, half points for a font size: "10.5" gives 21. Zero is free to mark a
        // refusal because the smallest accepted values are 10 percent and 2 half points.
        int32_t Value; // 0: refused
        std::string Message;
    };
    const TCase Cases[] = {
        {true, "150 %", 150, ""},
        {true, "150%% ", 150, ""},
        {true, "10", 10, ""},
        {true, "500", 500, ""},
        {true, "5", 0, "The number must be between 10% and 500%."},
        {true, "501", 0, "The number must be between 10% and 500%."},
        {true, "abc", 0, Invalid},
        {true, "", 0, Invalid},
        {false, "10.5", 21, ""},
        {false, "12", 24, ""},
        {false, "1", 2, ""},
        {false, "1000", 2000, ""},
        {false, "10.3", 21, ""}, // 20.6 half points, rounded
        {false, "0.5", 0, "The number must be between 1 and 1000."},
        {false, "1001", 0, "The number must be between 1 and 1000."},
        {false, "big", 0, Invalid},
    };
    for (const TCase& C : Cases) {
        const TComboNumber N = C.Zoom ? ParseZoomText(C.Text) : ParseFontSizeText(C.Text);
        EXPECT_EQ(N.Ok, C.Value != 0) << C.Text;
        // The number is compared for accepted text only, so what a refused result holds in Value
        // is left open.
        if (C.Value) EXPECT_EQ(N.Value, C.Value) << C.Text;
        // Accepted text has to leave the message empty as well.
        EXPECT_EQ(N.Message, C.Message) << C.Text;
    }
    SetNumEditDecimalSeparator(0);
}

TEST(ToolbarCombos, SizesShowAsPointsAndTheZoomListFollowsTheView) {
    EXPECT_EQ(HalfPointsText(21), "10.5");
    EXPECT_EQ(HalfPointsText(24), "12");
    // Every size the box shows reads back as itself.
    for (int32_t Half : {2, 17, 21, 144, 2000})
        EXPECT_EQ(ParseFontSizeText(HalfPointsText(Half)).Value, Half) << Half;

    struct TCase {
        bool Draft, Wrap;
        size_t Count;
        std::string Last;
    };
    // Draft view drops three entries from the end of the list, 13 to 10. Wrap then removes Text
    // Width too, leaving 9, but has no effect outside draft view.
    const TCase Cases[] = {
        {false, false, 13, "Two Pages"},
        {false, true, 13, "Two Pages"},
        {true, false, 10, "Text Width"},
        {true, true, 9, "10%"},
    };
    for (const TCase& C : Cases) {
        const std::vector<TZoomChoice> L = ZoomChoices(C.Draft, C.Wrap);
        // Stops the test on a wrong count, so back() and front() below are not called on an empty
        // list.
        ASSERT_EQ(L.size(), C.Count) << C.Draft << C.Wrap;
        EXPECT_EQ(L.back().Caption, C.Last);
        EXPECT_EQ(L.front().Zoom.Percent, 500);
    }
    EXPECT_EQ(ZoomChoices(true, false).back().Zoom.Kind, 2) << "Text Width is fit kind 2";
}

// A manager whose host reports the Format Brush's tool mode and enables everything.
class TBrushHost : public TToolbarHost {
public:
    int Tool = 2;
    bool IsCommandEnabled(int32_t) override { return true; }
    // 1 is a button that is up; 0 would show it pressed.
    int CommandState(int32_t) override { return 1; }
    std::string CommandHint(int32_t C, bool) override { return std::to_string(C); }
    std::string CommandCaption(int32_t C) override { return std::to_string(C); }
    int ToolMode() override { return Tool; }
    bool FullScreen() override { return false; }
    bool ActiveDocInPreview() override { return false; }
    bool ActiveDocEditsHeaderFooter() override { return false; }
    int32_t ToolColor(int32_t) override { return NoToolColor; }
    int BrushAttribute(int32_t) override { return 0; }
};

TEST(ToolbarCombos, FormatBrushColoursTheBoxesByWhatItSets) {
    platform::TForm Form(nullptr);
    Form.SetClientSize(1400, 200);
    auto* Area = new platform::TPanel(&Form);
    Area->SetParent(&Form);
    Area->SetBounds(0, 0, 1400, 100);
    // Host and form are declared before the manager and so are destroyed after it, which keeps the
    // manager's pointers to them valid.
    TBrushHost Host;
    TToolbarManager M;
    M.SetHost(&Host);
    M.SetToolbarArea(Area);
    const TFontFormatClipboard SavedChar = FontFormatClipboard;
    // Clears whatever the clipboard held, since a face left in it would count as set by the brush
    // and turn the font box red too.
    ResetCharFormat(FontFormatClipboard.CharFormat);
    FontFormatClipboard.CharFormat.Size = 24; // the brush sets 12 points, no face
    // The brush format is filled in before this call because the checks below read text and
    // colours straight after the rebuild, with no separate state update.
    M.RebuildToolbars();
    TToolbarComboBox* Size = M.Combos().Find(SizeBoxCommand);
    TToolbarComboBox* Font = M.Combos().Find(FontBoxCommand);
    TToolbarComboBox* Zoom = M.Combos().Find(ZoomBoxCommand);
    ASSERT_TRUE(Size && Font && Zoom) << "the default rows carry the boxes";
    const TColor Red = RGBColor(255, 0, 0), Aqua = RGBColor(0, 255, 255);
    EXPECT_EQ(platform::TStrings::ToAnsi(Size->GetTextW()), "12");
    EXPECT_EQ(Size->Color(), Red) << "the brush sets the size";
    EXPECT_EQ(Font->Color(), Aqua) << "the brush leaves the face";
    EXPECT_EQ(Zoom->Color(), platform::clWindow) << "the zoom is no brush attribute";

    Host.Tool = 0; // the brush is off and no document is open
    M.UpdateToolbarStates();
    // The clipboard still holds 24 half points here, so the empty text shows that the box takes
    // its size from the brush only while the brush is on.
    EXPECT_EQ(platform::TStrings::ToAnsi(Size->GetTextW()), "");
    EXPECT_EQ(Size->Color(), platform::clWindow);
    EXPECT_EQ(Font->Color(), platform::clWindow);
    FontFormatClipboard = SavedChar;
    M.SetToolbarArea(nullptr);
}

// A white text colour would vanish on the previews' white background: with smart colours on
// it is shown adjusted, as the document shows it; off, as it is.
TEST(ToolbarCombos, PreviewTextReadsOnItsBackground) {
    const bool Saved = Options.Colors.SmrtClrs;
    TCharFormat F{};
    ResetCharFormat(F);
    F.Color = RGBColor(255, 255, 255);
    Options.Colors.SmrtClrs = true;
    // The expected colour comes from the same adjusting function, so this pins which background is
    // used, not the resulting shade.
    EXPECT_EQ(PreviewTextColor(&F), AdjustColorToBackground(F.Color, platform::clWindow));
    Options.Colors.SmrtClrs = false;
    EXPECT_EQ(PreviewTextColor(&F), F.Color);
    Options.Colors.SmrtClrs = Saved;
}

// The previews beside the open lists name a font or size with its hot key when the toolbars
// show hot keys; without a document the font box's sample is the font's name.
TEST(ToolbarCombos, PreviewsNameTheHotKeysOfFontsAndSizes) {
    platform::TForm Form(nullptr);
    Form.SetClientSize(1400, 200);
    auto* Area = new platform::TPanel(&Form);
    Area->SetParent(&Form);
    Area->SetBounds(0, 0, 1400, 100);
    TBrushHost Host;
    Host.Tool = 0;
    TToolbarManager M;
    M.SetHost(&Host);
    M.SetToolbarArea(Area);
    M.RebuildToolbars();
    TToolbarComboBox* Size = M.Combos().Find(SizeBoxCommand);
    TToolbarComboBox* Font = M.Combos().Find(FontBoxCommand);
    ASSERT_TRUE(Size && Font);
    // A face of the list (the test has no font manager to fill it).
    Font->Items().Clear();
    Font->Items().Add("Arial");
    const int FaceRow = 0;
    const std::string Face = Font->Items().Strings(FaceRow);
    // Stays -1 if the list has no "12"; the assertion after the loop keeps that from being used as
    // a row.
    int Twelve = -1;
    for (int I = 0; I < Size->Items().Count(); ++I)
        if (Size->Items().Strings(I) == "12") Twelve = I;
    ASSERT_GE(Twelve, 0);
    THotKeyManager& Keys = GetHotKeyManager();
    // A copy of the whole table, so assigning it back at the end removes both keys added below.
    const auto Saved = Keys.ComplexCommandKeys;
    const KeyCode FaceKey = MakeKeyCode(kcCtrl | kcAlt, 'J'),
                  SizeKey = MakeKeyCode(kcCtrl | kcAlt, 'K');
    Keys.AddComplexCommandKey(cckFontFace, {Face, 0}, FaceKey);
    // A size is keyed by its half points with an empty name, 24 for the row "12", while a face is
    // keyed by its name with 0.
    Keys.AddComplexCommandKey(cckFontSize, {std::string(), 24}, SizeKey);
    const bool SavedShow = M.Settings.ShowHotKeys;
    for (const bool Show : {true, false}) {
        SCOPED_TRACE(Show);
        M.Settings.ShowHotKeys = Show;
        // The key's name is taken from the manager rather than spelled out, so only the brackets
        // and the leading space are fixed here.
        const std::string FaceText = Show ? " (" + Keys.KeyCodeToText(FaceKey) + ")" : "";
        const std::string SizeText = Show ? " (" + Keys.KeyCodeToText(SizeKey) + ")" : "";
        EXPECT_EQ(platform::TStrings::ToAnsi(ComboPreviewText(M, *Font, FaceRow)), Face + FaceText);
        EXPECT_EQ(platform::TStrings::ToAnsi(ComboPreviewText(M, *Size, Twelve)), "12" + SizeText);
    }
    M.Settings.ShowHotKeys = SavedShow;
    Keys.ComplexCommandKeys = Saved;
    // Detaches the manager while the form and its panel still exist.
    M.SetToolbarArea(nullptr);
}

} // namespace
} // namespace mv
