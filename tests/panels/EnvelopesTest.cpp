// Envelopes: the feed offsets and the page order as tables, the dialog's defaults and checks,
// one delivery address added to the document, and envelopes printed into a PDF file whose
// page size and text match.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/Envelopes.h"
#include "panels/EnvelopeRules.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/Envelopes.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandIds.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

TEST(EnvelopeRules, FeedOffsets) {
    // Paper 100 x 200, envelope 60 x 40: 40 spare across, 160 down.
    struct TCase {
        int32_t Method;
        bool FaceUp;
        TPoint At;
    };
    const TCase Cases[] = {
        {0, false, {0, 0}},  {0, true, {0, 0}},  {1, false, {20, 0}},  {1, true, {20, 0}},
        {2, false, {40, 0}}, {2, true, {40, 0}}, {3, true, {0, 160}},  {3, false, {0, 0}},
        {4, false, {0, 80}}, {4, true, {0, 80}}, {5, false, {0, 160}}, {5, true, {0, 0}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(EnvelopeFeedOffset(C.Method, C.FaceUp, 100, 200, 60, 40), C.At)
            << C.Method << (C.FaceUp ? " up" : " down");
    // Paper smaller than the envelope: never a negative offset.
    EXPECT_EQ(EnvelopeFeedOffset(2, false, 50, 30, 60, 40), (TPoint{0, 0}));
    for (int32_t M = 0; M < 6; ++M)
        EXPECT_EQ(EnvelopeFeedLandscape(M), M >= 3) << M;
}

TEST(EnvelopeRules, PageOrder) {
    const std::tuple<int32_t, int32_t, bool, std::vector<int32_t>> Cases[] = {
        {3, 2, true, {0, 1, 2, 0, 1, 2}},
        {3, 2, false, {0, 0, 1, 1, 2, 2}},
        {1, 3, false, {0, 0, 0}},
        {2, 1, true, {0, 1}},
        {2, 0, true, {0, 1}},
    };
    for (const auto& [Pages, Copies, Collate, Order] : Cases)
        EXPECT_EQ(EnvelopePrintOrder(Pages, Copies, Collate), Order)
            << Pages << " pages, " << Copies << " copies" << (Collate ? ", collated" : "");
}

TEST(EnvelopeRules, Sizes) {
    const std::vector<std::string> Names = EnvelopeSizeNames();
    ASSERT_EQ(Names.size(), 22u);
    const int32_t Row = EnvelopeSizeRow(9360, 5220);
    ASSERT_GE(Row, 0);
    EXPECT_EQ(Names[size_t(Row)].rfind("6 3/4 Envelope", 0), 0u) << Names[size_t(Row)];
    EXPECT_EQ(EnvelopeSizeRow(5220, 9360), Row) << "either orientation";
    EXPECT_EQ(EnvelopeSizeRow(9000, 5000), -1);
    int32_t W = 0, H = 0;
    EnvelopeSizeOfRow(1, W, H); // #10
    EXPECT_EQ(W, 13680);
    EXPECT_EQ(H, 5940);
}

class EnvelopesDialogTest : public test::TDialogTest {
protected:
    TOptions Saved = Options;
    void SetUp() override {
        TDialogTest::SetUp();
        TEnvelopeOptions& E = Options.Internal.Envelopes;
        E = TEnvelopeOptions{};
        E.Width = 9360;
        E.Height = 5220;
        E.DA_Left = 4000;
        E.DA_Top = 5000;
        E.RA_Left = 1000;
        E.RA_Top = 1000;
        E.FeedMethod = 5;
        E.AddrBookFldr = (Env.Dir / "Address Books").string();
    }
    void TearDown() override {
        EnvelopePrintDialog = OldPrintDialog;
        Options = Saved;
        TDialogTest::TearDown();
    }
    TEnvelopePrintDialog OldPrintDialog = EnvelopePrintDialog;
};

TEST_F(EnvelopesDialogTest, DefaultsChecksAndAddToDocument) {
    Open();
    const int32_t SectionsBefore = int32_t(Doc->Sections.size());
    Env.Messages.Answer = mbNo; // not stored in a book
    EXPECT_TRUE(Run(cmEnvelopes, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TEnvelopeForm&>(F);
        EXPECT_TRUE(D.AddresseeRadBtn1->Checked());
        EXPECT_FALSE(D.AddresseeRadBtn3->Enabled()) << "no envelope pages in the document";
        EXPECT_EQ(D.SizeCmbBx->Items().Strings(D.SizeCmbBx->ItemIndex()).rfind("6 3/4 Envelope", 0),
                  0u);
        EXPECT_EQ(D.DelivAddrLeftUpDnEdt->Value(), 4000);
        EXPECT_EQ(D.DelivAddrTopUpDnEdt->Value(), 5000);
        // A typed width no entry has: "custom"; choosing #10 removes it.
        D.WidthUpDnEdt->SetText("6.00");
        EXPECT_EQ(D.SizeCmbBx->Items().Strings(D.SizeCmbBx->ItemIndex()), "custom");
        test::Pick(D.SizeCmbBx, 1);
        EXPECT_EQ(Options.Internal.Envelopes.Width, 13680);
        EXPECT_EQ(test::RowOf(D.SizeCmbBx, "custom"), -1);
        D.FeedClick(2);
        EXPECT_EQ(Options.Internal.Envelopes.FeedMethod, 2);
        // The checks, in order.
        EXPECT_FALSE(D.AddToDocBtnClick());
        D.DelivAddrMemo->SetText("Ann Lee\n1 Main St\nSpringfield");
        EXPECT_FALSE(D.AddToDocBtnClick());
        D.OmitChkBx->SetChecked(true);
        D.OmitChkBx->Click();
        EXPECT_TRUE(Options.Internal.Envelopes.OmitRetAddr);
        EXPECT_TRUE(D.AddToDocBtnClick());
    }));
    EXPECT_EQ(
        Env.Messages.Infos,
        (std::vector<std::string>{"Please specify delivery address.",
                                  "Please specify return address, or check the \"Omit\" box."}));
    // The offer to store the new address was made (and declined).
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("Ann Lee\r1 Main St\rSpringfield"), std::string::npos);
    EXPECT_EQ(int32_t(Doc->Sections.size()), SectionsBefore + 1);
    EXPECT_EQ(CountEnvelopePages(*Doc), 0) << "pages not laid out here";
    const std::string Text = Rtf();
    EXPECT_NE(Text.find("Ann Lee"), std::string::npos);
    EXPECT_NE(Text.find("Springfield"), std::string::npos);
    EXPECT_NE(Text.find("First paragraph"), std::string::npos);
}

TEST_F(EnvelopesDialogTest, PrintsToPdfWithEnvelopePagesAndText) {
    if (test::RunCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null && "
                         "echo yes")
            .find("yes") == std::string::npos)
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    Open();
    const std::string Pdf = (Env.Dir / "envelopes.pdf").string();
    int32_t AskedPages = 0;
    EnvelopePrintDialog = [&](int32_t Pages, int32_t& Copies, bool& Collate,
                              TPrintDialogAnswer& Answer) {
        AskedPages = Pages;
        Copies = 2;
        Collate = false;
        Answer.OutputFile = Pdf;
        return true;
    };
    Options.Internal.Envelopes.RetAddr = "Me\r\nMy Street";
    Env.Messages.Answer = mbNo;
    EXPECT_TRUE(Run(cmEnvelopes, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TEnvelopeForm&>(F);
        EXPECT_EQ(D.RetAddrMemo->Text(), "Me\r\nMy Street");
        D.DelivAddrMemo->SetText("Ann Lee\n1 Main St\nSpringfield");
        D.PrintBtn->Click();
        EXPECT_EQ(F.ModalResult(), platform::mrOk);
    }));
    EXPECT_EQ(AskedPages, 1);
    ASSERT_TRUE(fs::exists(Pdf));
    const std::string Info = test::RunCommand("pdfinfo '" + Pdf + "'");
    EXPECT_NE(Info.find("Pages:           2"), std::string::npos) << Info;
    // 9360 x 5220 twips: 468 x 261 points.
    EXPECT_NE(Info.find("468 x 261 pts"), std::string::npos) << Info;
    const std::string Text = test::RunCommand("pdftotext -layout '" + Pdf + "' -");
    for (const char* Word : {"Ann Lee", "1 Main St", "Springfield", "Me", "My Street"})
        EXPECT_NE(Text.find(Word), std::string::npos) << Word << " in:\n" << Text;
    EXPECT_EQ(test::ReadFileBytes(Pdf).empty(), false);
    // The document itself is untouched.
    EXPECT_EQ(Doc->Sections.size(), 1u);
}

} // namespace
} // namespace mv
