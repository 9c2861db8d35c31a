// The Date & Time dialog and its format editor: the format lists and letter cases per
// language, the default, edit and restore buttons on the working copy, and Date & Time
// inserting the chosen format as text or as a field.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/Fields.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/MsgBox.h"
#include "panels/DateTimeForms.h"
#include "platform/base/Encoding.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandHandlers.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

// 2 February 2004, 14:05:09 (a Monday).
constexpr TDateTime Sample = 38019.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;

TEST(DateTimeSamples, ListsAndCasesPerLanguage) {
    const uint32_t User = platform::UserDefaultLcid();
    struct TCase {
        uint32_t Lang;
        int32_t DateCount; // date formats of the language's set
    };
    for (const TCase& C : {TCase{0x0409, 18}, TCase{0x040C, 28}, TCase{0x0407, 18}}) {
        SCOPED_TRACE(C.Lang);
        TLangDateTimeFormatInfo Info(C.Lang, -1, -1, -1, "");
        const std::vector<TDateTimeSample> List = DateTimeSamples(Info, Sample, 0);
        const bool Own = (C.Lang & 0xFFFF) == (User & 0xFFFF);
        // The locale's own two dates only for the user's default language.
        EXPECT_EQ(List.front().Index, Own ? 0 : 2);
        EXPECT_EQ(Info.Set().DateCount, C.DateCount);
        EXPECT_EQ(int32_t(List.size()), Info.Set().Count - (Own ? 0 : 2));
        for (size_t I = 0; I < List.size(); ++I) {
            const TDateTimeSample& S = List[I];
            SCOPED_TRACE(S.Index);
            const std::string Original = S.Text;
            ASSERT_FALSE(Original.empty());
            const auto Cased = [&](int Case) {
                return DateTimeSamples(Info, Sample, Case)[I].Text;
            };
            const WideString W = platform::AnsiToWideAcp(Original);
            EXPECT_EQ(Cased(1), platform::WideToAnsiAcp(platform::WideUpperCase(W, C.Lang)));
            EXPECT_EQ(Cased(2), platform::WideToAnsiAcp(platform::WideLowerCase(W, C.Lang)));
            // Title case: a capital at the start of every word, the rest lower case;
            // digits and punctuation unchanged.
            const std::string Title = Cased(4);
            ASSERT_EQ(Title.size(), Original.size());
            bool InWord = false;
            for (size_t K = 0; K < Title.size(); ++K) {
                const unsigned char Ch = static_cast<unsigned char>(Title[K]);
                const bool Letter = std::isalpha(Ch) || Ch >= 128;
                if (std::isalpha(Ch)) {
                    if (InWord)
                        EXPECT_TRUE(std::islower(Ch)) << Title;
                    else
                        EXPECT_TRUE(std::isupper(Ch)) << Title;
                }
                if (!Letter) EXPECT_EQ(Title[K], Original[K]) << Title;
                InWord = Letter || std::isdigit(Ch);
            }
        }
    }
    // Title case of a sample written in capitals.
    EXPECT_EQ(platform::WideToAnsiAcp(ApplyDateCase(u"MONDAY, 2 FEBRUARY 2004", 4, 0x0409)),
              "Monday, 2 February 2004");
}

TEST(DateTimeSamples, LegendOfTimeFormats) {
    const std::string All = DateFormatLegend(false);
    const std::string Time = DateFormatLegend(true);
    EXPECT_EQ(All.rfind("d\tDay of month", 0), 0u);
    EXPECT_EQ(Time.rfind("h\tHours with no leading zero for single-digit hours;", 0), 0u);
    EXPECT_EQ(All.substr(All.size() - Time.size()), Time);
}

TEST(DateTimeSamples, ListHints) {
    // Default date format 5, default time format 20.
    TLangDateTimeFormatInfo Info(0x0409, 5, 20, -1, "");
    const std::string DefDate = "Default date format for the selected language";
    const std::string DefTime = "Default time format for the selected language";
    const std::string Short = "\"Short Date\" format from the Windows Regional Settings";
    const std::string Long = "\"Long Date\" format from the Windows Regional Settings";
    const std::tuple<int32_t, int32_t, std::string> Cases[] = {
        {0, 5, DefDate}, {12, 5, DefDate}, {12, 20, DefTime}, {13, 5, ""},
        {5, 6, ""},      {13, 0, Short},   {23, 1, Long},     {24, 0, ""},
        {5, 0, ""},      {30, 20, ""},     {-1, 5, ""},
    };
    for (const auto& [X, Index, Hint] : Cases)
        EXPECT_EQ(DateListHint(X, Index, Info), Hint) << "x " << X << ", format " << Index;
}

class DateTimeDialogTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        Saved.Assign(DateTimeFormats());
        SavedCase = DateTimeFormats().LastUsedDateTimeCaseFormat;
        SavedUpd = DateTimeFormats().UpdDtTm;
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
    }
    void TearDown() override {
        DateTimeFormats().Items.clear();
        DateTimeFormats().Assign(Saved);
        DateTimeFormats().LastUsedDateTimeCaseFormat = SavedCase;
        DateTimeFormats().UpdDtTm = SavedUpd;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        TDialogTest::TearDown();
    }
    TDateTimeFormatInfo Saved;
    uint8_t SavedCase = 0;
    bool SavedUpd = false;
    test::TMessageRecorder Messages;
    TMsgDlgPresenter* OldPresenter = nullptr;
};

TEST_F(DateTimeDialogTest, ButtonsWorkOnTheCopy) {
    Open();
    const int32_t OptionsDefTime = DateTimeFormats().GetLangInfo(0x040C).DefTimeFmt;
    TDateTimeForm F(nullptr, 0x040C); // French: not the test's own language
    ASSERT_EQ(F.Lang(), 0x040Cu);
    EXPECT_EQ(F.SelectedIndex(), F.LangInfo().LastDateFmt >= 2 ? F.LangInfo().LastDateFmt : 2);
    test::Pick(F.FmtLstBx, 0);
    EXPECT_EQ(F.SelectedIndex(), 2) << "formats 0 and 1 are not shown";
    EXPECT_TRUE(F.DefDateFmtBtn->Enabled());
    EXPECT_FALSE(F.DefTimeFmtBtn->Enabled());
    EXPECT_TRUE(F.EditBtn->Enabled());
    EXPECT_FALSE(F.RestoreBtn->Enabled());
    test::Pick(F.FmtLstBx, F.FmtLstBx->Items().Count() - 1);
    EXPECT_TRUE(F.TimeSelected());
    EXPECT_FALSE(F.DefDateFmtBtn->Enabled());
    EXPECT_TRUE(F.DefTimeFmtBtn->Enabled());
    const int32_t TimeIndex = F.SelectedIndex();
    F.DefaultTimeClick();
    EXPECT_EQ(F.LangInfo().DefTimeFmt, TimeIndex);

    // Editing a time format to the same text leaves no override; a new text is one.
    platform::Application->OnModalBegin = [](platform::TComponent* C) {
        auto& E = dynamic_cast<TEditDateFmtForm&>(*C);
        EXPECT_EQ(E.LegendMemo->Text().rfind("h\tHours", 0), 0u) << "the time legend";
        test::PressOk(E);
    };
    F.EditClick();
    EXPECT_FALSE(F.RestoreBtn->Enabled());
    platform::Application->OnModalBegin = [this](platform::TComponent* C) {
        auto& E = dynamic_cast<TEditDateFmtForm&>(*C);
        E.FormatEdt->SetText("");
        test::PressOk(E);
        EXPECT_EQ(E.ModalResult(), platform::mrNone) << "a blank format is refused";
        EXPECT_EQ(Messages.Infos.back(), "Please specify a non-blank format.");
        E.FormatEdt->SetText("HH 'h' mm");
        EXPECT_EQ(E.PreviewEdt->Text().substr(2, 3), " h ");
        test::PressOk(E);
    };
    F.EditClick();
    EXPECT_EQ(F.LangInfo().Picture(TimeIndex), "HH 'h' mm");
    EXPECT_TRUE(F.RestoreBtn->Enabled());
    // Restore asks first; Yes clears the language's overrides.
    Messages.Answer = mbNo;
    F.RestoreClick();
    EXPECT_EQ(F.LangInfo().Picture(TimeIndex), "HH 'h' mm") << "No keeps the formats";
    Messages.Answer = mbYes;
    F.RestoreClick();
    platform::Application->OnModalBegin = nullptr;
    EXPECT_NE(F.LangInfo().Picture(TimeIndex), "HH 'h' mm");
    EXPECT_FALSE(F.RestoreBtn->Enabled());
    // None of it reached the options.
    EXPECT_EQ(DateTimeFormats().GetLangInfo(0x040C).DefTimeFmt, OptionsDefTime);
    // The hint over the mark of the default time format's row.
    const int Row = F.FmtLstBx->Items().IndexOfObject(reinterpret_cast<void*>(intptr_t(TimeIndex)));
    ASSERT_GE(Row, 0);
    const TRect R = F.FmtLstBx->ItemRect(Row);
    EXPECT_EQ(F.HintAt(R.Left + 3, R.Top + 2), "Default time format for the selected language");
    EXPECT_EQ(F.HintAt(R.Left + 40, R.Top + 2), "");
}

// Date & Time: a chosen date format in upper case is inserted as text; with "Update
// automatically" as a DATE field with the picture and case switches.
TEST_F(DateTimeDialogTest, InsertsTheChosenFormat) {
    Open();
    const uint32_t Lang = uint32_t(Doc->GetCurrentLanguage());
    int32_t Chosen = -1;
    std::string Shown;
    EXPECT_TRUE(Run(cmDateAndTime, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TDateTimeForm&>(Form);
        ASSERT_EQ(F.Lang(), Lang);
        test::Pick(F.CaseLstBx, 1);
        test::Pick(F.FmtLstBx, 3);
        Chosen = F.SelectedIndex();
        Shown = F.FmtLstBx->Items().Strings(3);
        F.AutoUpdateChkBx->SetChecked(false);
        test::PressOk(Form);
    }));
    EXPECT_EQ(DateTimeFormats().GetLangInfo(Lang).LastDateFmt, Chosen);
    EXPECT_EQ(DateTimeFormats().LastUsedDateTimeCaseFormat, 1);
    const TPar& P = Doc->Par(0);
    const std::string Text(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.CharCount()));
    // Spaces go in as non-breaking spaces: compared without any kind of space.
    const auto Letters = [](const std::string& S) {
        std::string Out;
        for (char C : S)
            if (std::isalnum(static_cast<unsigned char>(C))) Out += C;
        return Out;
    };
    EXPECT_EQ(Letters(Text).rfind(Letters(Shown), 0), 0u) << Text << " / " << Shown;

    EXPECT_TRUE(Run(cmDateAndTime, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TDateTimeForm&>(Form);
        EXPECT_EQ(F.SelectedIndex(), Chosen) << "the last used format";
        F.AutoUpdateChkBx->SetChecked(true);
        test::PressOk(Form);
    }));
    TField* Date = nullptr;
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkField && F->FieldType == ftDate) Date = F.get();
    ASSERT_NE(Date, nullptr);
    EXPECT_NE(Date->Code.find("\\* Upper"), std::string::npos) << Date->Code;
    EXPECT_EQ(Date->Code.rfind("DATE \\@ \"", 0), 0u) << Date->Code;

    // Cancel leaves the options and the document as they were.
    const size_t Undos = Doc->UndoList.size();
    EXPECT_TRUE(Run(cmDateAndTime, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TDateTimeForm&>(Form);
        test::Pick(F.CaseLstBx, 2);
        test::PressCancel(Form);
    }));
    EXPECT_EQ(DateTimeFormats().LastUsedDateTimeCaseFormat, 1);
    EXPECT_EQ(Doc->UndoList.size(), Undos);
}

} // namespace
} // namespace mv
