// The colour scheme editor: the scheme text codec and the naming rules as tables, and the
// "Colors" page of the Options dialog driven as the user does (choose, change one colour,
// save under a new or an existing name, delete, apply and cancel).
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ColorPalForm.h"
#include "panels/ColorSchemeEdit.h"
#include "panels/ColorSchemeRules.h"
#include "panels/OptEdFrm.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

TEST(ColorSchemeRules, SchemeTextCodec) {
    struct TCase {
        const char* Text;
        std::array<int32_t, 3> First; // the first three slots read
        const char* Written;          // the text the slots give back
    };
    const TCase Cases[] = {
        {"", {-1, -1, -1}, ""},
        {"000000FF", {0xFF, -1, -1}, "000000FF"},
        {"FFFFFFFF00FF0000", {-1, 0xFF0000, -1}, "FFFFFFFF00FF0000"},
        // Trailing default slots are left out when written.
        {"00000001FFFFFFFFFFFFFFFF", {1, -1, -1}, "00000001"},
        // An incomplete group is not read.
        {"0000000100000", {1, -1, -1}, "00000001"},
        // Lower case digits read as upper case ones.
        {"00abcdef", {0xABCDEF, -1, -1}, "00ABCDEF"},
    };
    for (const TCase& C : Cases) {
        TColorScheme S;
        S.LoadFromText(C.Text);
        for (size_t I = 0; I < 3; ++I)
            EXPECT_EQ(S.Colors[I], C.First[I]) << C.Text << " slot " << I;
        EXPECT_EQ(S.SaveToText(), C.Written) << C.Text;
    }
    // At most 13 slots are read; every built-in scheme comes back slot for slot (written
    // without its trailing default slots).
    TColorScheme Long;
    Long.LoadFromText(std::string(14 * 8, '0'));
    EXPECT_EQ(Long.SaveToText(), std::string(13 * 8, '0'));
    for (const TBuiltInColorScheme& B : BuiltInColorSchemes()) {
        TColorScheme S, Again;
        S.LoadFromText(B.Text);
        Again.LoadFromText(S.SaveToText());
        EXPECT_TRUE(Again.SameColors(S)) << B.Name;
        EXPECT_EQ(B.Text,
                  S.SaveToText() + std::string(std::strlen(B.Text) - S.SaveToText().size(), 'F'))
            << B.Name;
    }
}

TEST(ColorSchemeRules, NamesSavingAndDeleting) {
    TColorSchemeList L({{"Mine", "000000FF"}, {"Color Scheme 1", ""}});
    ASSERT_EQ(L.BuiltInCount(), 17);
    ASSERT_EQ(L.Schemes.size(), 19u);
    struct TCase {
        const char* Name;
        const char* Refusal; // the start of the message, "" for none
    };
    const TCase Cases[] = {
        {"", "Please specify name for the color scheme."},
        {"Standard", "\"Standard\" is the name of a built-in color scheme"},
        {"Deep Blue", "\"Deep Blue\" is the name of a built-in"},
        {"deep blue", ""}, // names compare exactly
        {"Mine", ""},
        {"New One", ""},
    };
    for (const TCase& C : Cases) {
        const std::string R = L.Refusal(C.Name);
        EXPECT_EQ(R.substr(0, std::string(C.Refusal).size()), C.Refusal) << C.Name;
        EXPECT_EQ(R.empty(), std::string(C.Refusal).empty()) << C.Name;
    }
    // The proposal, else the smallest free number.
    EXPECT_EQ(L.ProposedName("Mine"), "Mine");
    EXPECT_EQ(L.ProposedName(""), "Color Scheme 2");
    // Saving under a user scheme's name overwrites it; a new name is appended.
    TColorScheme Red;
    Red.Colors[0] = 0xFF;
    Red.Colors[12] = 0x123456;
    EXPECT_EQ(L.SaveAs("Mine", Red), 17);
    EXPECT_EQ(L.Schemes.size(), 19u);
    EXPECT_EQ(L.SaveAs("Other", Red), 19);
    EXPECT_EQ(L.Find(Red), 17);
    // Built-in schemes stay; user schemes go.
    EXPECT_FALSE(L.Delete(0));
    EXPECT_TRUE(L.Delete(18));
    const auto User = L.UserSchemes();
    ASSERT_EQ(User.size(), 2u);
    EXPECT_EQ(User[0].first, "Mine");
    EXPECT_EQ(User[0].second.size(), 13u * 8);
    EXPECT_EQ(User[1].first, "Other");
}

class ColorSchemePageTest : public test::TDialogTest {
protected:
    void SetUp() override {
        test::TDialogTest::SetUp();
        Options.Colors.Colors.clear();
        Options.Colors.UsrSchemes = {{"Night", "00000000"}};
    }
};

TEST_F(ColorSchemePageTest, ChangeSaveDeleteAndOk) {
    std::vector<std::string> Typed = {"Standard", "Night"};
    EXPECT_TRUE(Run(
        cmOptions,
        [&](platform::TForm& F) {
            if (auto* Name = dynamic_cast<TStrEditForm*>(&F)) {
                // The proposal, then the answers typed after it.
                if (Typed.size() == 2) {
                    EXPECT_EQ(Name->StrEdt->Text(), "Color Scheme 1");
                }
                Name->StrEdt->SetText(Typed.front());
                Typed.erase(Typed.begin());
                test::PressOk(F);
                if (F.ModalResult() == platform::mrNone) {
                    Name->StrEdt->SetText(Typed.front());
                    Typed.erase(Typed.begin());
                    test::PressOk(F);
                }
                return;
            }
            auto& D = dynamic_cast<TOptionsEditorForm&>(F);
            TColorSchemePage& P = *D.Colors;
            EXPECT_EQ(P.ColorSchemeCmbBx->ItemIndex(), 0); // "Standard"
            test::Pick(P.ColorSchemeCmbBx, 1);             // "Deep Blue"
            P.ColorElementLstBx->SetItemIndex(csRulerText);
            P.ElementChosen();
            P.ColorCmbBx->SetSelectedColor(0x0000FF);
            P.ColorCmbBx->OnChange(P.ColorCmbBx);
            EXPECT_EQ(P.ColorSchemeCmbBx->ItemIndex(), -1) << "no scheme matches";
            EXPECT_FALSE(P.DelColSchemeAsBtn->Enabled());
            // "Standard" is refused; "Night" then overwrites the user scheme.
            P.SaveAsClick();
            EXPECT_EQ(P.ColorSchemeCmbBx->Items().Count(), 18);
            EXPECT_EQ(P.ColorSchemeCmbBx->ItemIndex(), 17);
            EXPECT_EQ(P.ProposedName, "Night");
            // Deleting a built-in scheme only explains.
            test::Pick(P.ColorSchemeCmbBx, 0);
            P.DeleteClick();
            EXPECT_EQ(P.ColorSchemeCmbBx->Items().Count(), 18);
            test::Pick(P.ColorSchemeCmbBx, 17);
            test::PressOk(D);
        },
        2));
    ASSERT_EQ(Env.Messages.Infos.size(), 2u);
    EXPECT_NE(Env.Messages.Infos[0].find("\"Standard\" is the name of a built-in"),
              std::string::npos);
    EXPECT_EQ(Env.Messages.Infos[1], "The built-in color schemes of Mervolin cannot be deleted.");
    ASSERT_EQ(Options.Colors.UsrSchemes.size(), 1u);
    TColorScheme Night;
    Night.LoadFromText(Options.Colors.UsrSchemes[0].second);
    EXPECT_EQ(Night.Colors[csRulerText], 0x0000FF);
    EXPECT_EQ(Options.Colors.Colors, Options.Colors.UsrSchemes[0].second);
}

TEST_F(ColorSchemePageTest, ApplyThenCancelPutsTheScreenBack) {
    TColorManager Manager;
    TColorManager* Old = ColorManager;
    ColorManager = &Manager;
    Manager.LoadSchemePalette();
    const TColor Before = Manager.GetSchemePalette()[csPageBackground].Color;
    TColor Applied = Before;
    EXPECT_TRUE(Run(cmOptions, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TOptionsEditorForm&>(F);
        test::Pick(D.Colors->ColorSchemeCmbBx, 2); // "Mustard Mood"
        D.Colors->ApplyClick();
        Applied = Manager.GetSchemePalette()[csPageBackground].Color;
        test::PressCancel(D);
    }));
    EXPECT_NE(Applied, Before);
    EXPECT_EQ(Manager.GetSchemePalette()[csPageBackground].Color, Before);
    EXPECT_TRUE(Options.Colors.Colors.empty());
    ColorManager = Old;
}

} // namespace
} // namespace mv
