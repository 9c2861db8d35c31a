// Envelopes: the feed offsets, the page order, the sheet chosen and the selected envelope
// pages as tables, the feed pictures, the dialog's defaults and checks, the address fonts and
// the preview, one delivery address added to the document, and envelopes printed into a PDF
// file whose page size, text and font match.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "document/Doc.h"
#include "document/Services.h"
#include "files/DocFileServices.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "layout/Envelopes.h"
#include "panels/EnvelopeRules.h"
#include "panels/Envelopes.h"
#include "panels/FontFormatForm.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Checks envelopes at three levels: the rule functions as tables, the dialog run by its command,
// and printed PDF files read back with the poppler tools. The dialog tests share the global
// envelope options, which the fixture fills with fixed values and later restores. Tests that need
// envelope pages add envelopes to the document and then reformat, reset and paginate it, since
// pages are counted only after layout. ParText lets them find paragraphs by content; it stops
// before a paragraph's last character and gives an empty range for one without characters.
std::string ParText(TDoc& D, int32_t P) {
    TDocRange R;
    MakeRange(P, 0, P, std::max(0, D.Par(P).CharCount() - 1), R);
    std::string S;
    D.GetRangeText(R, S);
    return S;
}

TEST(EnvelopeRules, FeedOffsets) {
    // Paper 100 x 200, envelope 60 x 40: 40 spare across, 160 down.
    struct TCase {
        int32_t Method;
        bool FaceUp;
        TPoint At;
    };
    // Methods 0 to 2 place the envelope along the top at 0, half the spare width (40 / 2 = 20) and
    // all of it (40). Methods 3 to 5 place it at the left edge; 4 is centred at 160 / 2 = 80,
    // while 3 and 5 swap top and bottom with the face. With paper 50 wide and an envelope 60 wide
    // the spare width would be -10, which counts as 0.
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
    // The methods that move the envelope down the paper, 3 to 5, are also the ones fed in
    // landscape.
    for (int32_t M = 0; M < 6; ++M)
        EXPECT_EQ(EnvelopeFeedLandscape(M), M >= 3) << M;
}

TEST(EnvelopeRules, PageOrder) {
    // Collated copies repeat the whole set, 0 1 2 0 1 2; otherwise each page is repeated in place,
    // 0 0 1 1 2 2. The last row asks for 0 copies and still gets one.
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

TEST(EnvelopeRules, SheetChosenFromThePrintersPapers) {
    // All four are given upright and not sorted by size, so neither taking the first paper that
    // fits nor skipping the turn to landscape would pass the table below.
    const std::vector<TEnvelopePaper> Papers = {
        {12240, 15840}, // Letter
        {5940, 13680},  // #10 envelope
        {16838, 23811}, // A3
        {11906, 16838}, // A4
    };
    struct TCase {
        int32_t W, H;
        bool Landscape;
        // Each row brings its own list, so that an empty one and one with an unusable 0 x 0 entry
        // can be tried too.
        std::vector<TEnvelopePaper> Papers;
        TEnvelopePaper Sheet;
    };
    // In landscape the papers are turned first: 5940 x 13680 becomes 13680 x 5940 and holds 9360 x
    // 5220. Upright, the same paper is only 5940 wide and drops out, and Letter is chosen with a
    // smaller area than A4. A width of 13680 rules out Letter (12240) and A4 (11906), leaving A3.
    // In the last row 15840 x 12240 is already landscape and must not be turned again.
    const TCase Cases[] = {
        {13680, 5940, true, Papers, {13680, 5940}},   // its own size, turned
        {9360, 5220, true, Papers, {13680, 5940}},    // the smallest that holds it
        {13680, 5940, false, Papers, {16838, 23811}}, // portrait: only A3 is wide enough
        {9360, 5220, false, Papers, {12240, 15840}},  // Letter before A4 (smaller)
        {30000, 20000, true, Papers, {30000, 20000}}, // none holds it: its own size
        {9360, 5220, true, {}, {9360, 5220}},         // no papers (a PDF file)
        {9360, 5220, true, {{0, 0}, {15840, 12240}}, {15840, 12240}}, // landscape given
    };
    for (const TCase& C : Cases) {
        const TEnvelopePaper S = EnvelopeSheet(C.Papers, C.W, C.H, C.Landscape);
        EXPECT_EQ(S.Width, C.Sheet.Width) << C.W << " x " << C.H << " " << C.Landscape;
        EXPECT_EQ(S.Height, C.Sheet.Height) << C.W << " x " << C.H << " " << C.Landscape;
    }
}

TEST(EnvelopeRules, TwelveDistinctFeedPictures) {
    // The pixels of each picture form the key, so two methods that look the same show up as a
    // failed insert.
    std::set<std::vector<TColor>> Seen;
    for (const bool FaceUp : {true, false})
        for (int32_t M = 0; M < 6; ++M) {
            // A new image for each picture keeps remains of the one before from making two equal
            // pictures look different. The canvas is declared after it and so is destroyed first.
            platform::TDeviceContext Image(44, 44);
            platform::TCanvas C;
            C.SetHandle(&Image);
            DrawEnvelopeFeed(C, 0, 0, 44, 44, M, FaceUp);
            std::vector<TColor> Pixels;
            for (int Y = 0; Y < 44; ++Y)
                for (int X = 0; X < 44; ++X)
                    Pixels.push_back(Image.GetPixel(X, Y));
            EXPECT_TRUE(Seen.insert(Pixels).second) << M << (FaceUp ? " up" : " down");
        }
}

TEST(EnvelopeRules, Sizes) {
    const std::vector<std::string> Names = EnvelopeSizeNames();
    ASSERT_EQ(Names.size(), 22u);
    const int32_t Row = EnvelopeSizeRow(9360, 5220);
    ASSERT_GE(Row, 0);
    // Finding the text at position 0 is a test for how the name begins; whatever follows in the
    // name is left free.
    EXPECT_EQ(Names[size_t(Row)].rfind("6 3/4 Envelope", 0), 0u) << Names[size_t(Row)];
    EXPECT_EQ(EnvelopeSizeRow(5220, 9360), Row) << "either orientation";
    // This is 360 by 220 twips smaller than the size found above, so a near size must give -1 and
    // not the closest row.
    EXPECT_EQ(EnvelopeSizeRow(9000, 5000), -1);
    int32_t W = 0, H = 0;
    // Row 1 is also the row the dialog test picks. 13680 x 5940 twips are 9.5 x 4.125 inches, at
    // 1440 twips to the inch.
    EnvelopeSizeOfRow(1, W, H); // #10
    EXPECT_EQ(W, 13680);
    EXPECT_EQ(H, 5940);
}

// Keeps copies of the global options and the print dialog hook, so a test may change both freely.
// The member initialisers run at construction, before SetUp, and therefore hold the state from
// before the test.
class EnvelopesDialogTest : public test::TDialogTest {
protected:
    TOptions Saved = Options;
    void SetUp() override {
        TDialogTest::SetUp();
        TEnvelopeOptions& E = Options.Internal.Envelopes;
        // Back to the defaults first, so fields not set below, such as the return address and the
        // address fonts, hold nothing from an earlier test.
        E = TEnvelopeOptions{};
        E.Width = 9360;
        E.Height = 5220;
        // The address positions are in hundredths of a percent of the envelope's size: 4000 is 40
        // % of the width and 5000 is 50 % of the height.
        E.DA_Left = 4000;
        E.DA_Top = 5000;
        E.RA_Left = 1000;
        E.RA_Top = 1000;
        E.FeedMethod = 5;
        // Keeps the address books within the test's own directory.
        E.AddrBookFldr = (Env.Dir / "Address Books").string();
        // The address fonts are read from and written to memory by the file services.
        test::SetDocumentHook(&TDocumentHooks::Files, &FileDocServices());
    }
    void TearDown() override {
        // The tests install lambdas that refer to their local variables, so the hook must not
        // outlive the test that set it.
        EnvelopePrintDialog = OldPrintDialog;
        test::SetDocumentHook(&TDocumentHooks::Files, nullptr);
        Options = Saved;
        TDialogTest::TearDown();
    }
    TEnvelopePrintDialog OldPrintDialog = EnvelopePrintDialog;
};

// Takes the dialog through its checks until the envelope is accepted, then looks at the messages
// and the document.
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
        // Choosing a row writes its size to Options at once, without waiting for the dialog to
        // close. The "custom" row exists only while the size matches no entry, so it is gone
        // again.
        test::Pick(D.SizeCmbBx, 1);
        EXPECT_EQ(Options.Internal.Envelopes.Width, 13680);
        EXPECT_EQ(test::RowOf(D.SizeCmbBx, "custom"), -1);
        D.FeedClick(2);
        EXPECT_EQ(Options.Internal.Envelopes.FeedMethod, 2);
        // The checks, in order.
        EXPECT_FALSE(D.AddToDocBtnClick());
        // The first attempt failed for want of a delivery address. With one entered, the next
        // fails for want of a return address, which the options leave empty here.
        D.DelivAddrMemo->SetText("Ann Lee\n1 Main St\nSpringfield");
        EXPECT_FALSE(D.AddToDocBtnClick());
        D.OmitChkBx->SetChecked(true);
        D.OmitChkBx->Click();
        EXPECT_TRUE(Options.Internal.Envelopes.OmitRetAddr);
        // With the return address omitted the third attempt goes through and adds no message, so
        // exactly two are expected below.
        EXPECT_TRUE(D.AddToDocBtnClick());
    }));
    EXPECT_EQ(
        Env.Messages.Infos,
        (std::vector<std::string>{"Please specify delivery address.",
                                  "Please specify return address, or check the \"Omit\" box."}));
    // The offer to store the new address was made (and declined).
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    // The lines typed with a line feed between them are put into the question with carriage
    // returns.
    EXPECT_NE(Env.Messages.Questions[0].find("Ann Lee\r1 Main St\rSpringfield"), std::string::npos);
    // One envelope adds one section to the document.
    EXPECT_EQ(int32_t(Doc->Sections.size()), SectionsBefore + 1);
    // The envelope is in the document, but the count is of laid-out pages and so stays 0 until the
    // document is paginated.
    EXPECT_EQ(CountEnvelopePages(*Doc), 0) << "pages not laid out here";
    const std::string Text = Rtf();
    EXPECT_NE(Text.find("Ann Lee"), std::string::npos);
    EXPECT_NE(Text.find("Springfield"), std::string::npos);
    // The envelope is added to the document's text and does not replace it.
    EXPECT_NE(Text.find("First paragraph"), std::string::npos);
}

// The dialog follows the choice of addressees: each label shows with its control, the
// position edits tell the distances they give, and for envelopes selected in the document the
// dialog shrinks to the feed and the buttons, growing back for another choice.
TEST_F(EnvelopesDialogTest, LayoutFollowsTheChoice) {
    // The captions checked below give distances in inches; the fixture restores this setting with
    // the rest of the options.
    Options.General.Measurements = muInches;
    Open();
    // Finds a label by its exact caption, including the ampersand of the shortcut key, and gives
    // null when there is none.
    const auto LabelOf = [](platform::TForm& F, const std::string& Caption) -> platform::TLabel* {
        for (int I = 0; I < F.ComponentCount(); ++I)
            if (auto* L = dynamic_cast<platform::TLabel*>(F.Components(I));
                L && L->Caption() == Caption)
                return L;
        return nullptr;
    };
    // Every shown control lies within the dialog.
    const auto AllInside = [](platform::TForm& F) {
        for (int I = 0; I < F.ComponentCount(); ++I) {
            auto* C = dynamic_cast<platform::TControl*>(F.Components(I));
            // Left and Top are relative to the parent, so only direct children of the form can be
            // compared with its client area. Hidden controls may lie outside it.
            if (!C || !C->Visible() || C->Parent() != &F) continue;
            EXPECT_LE(C->Left() + C->Width(), F.ClientWidth()) << C->Name();
            EXPECT_LE(C->Top() + C->Height(), F.ClientHeight()) << C->Name();
        }
    };
    EXPECT_TRUE(Run(cmEnvelopes, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TEnvelopeForm&>(F);
        EXPECT_EQ(D.ActiveControl(), D.DelivAddrMemo) << "no envelopes in the document";
        EXPECT_EQ(D.WidthUpDnEdt->Text(), "6.5\"");
        // 40 % of 6.5", 50 % of 3.625".
        EXPECT_EQ(D.DelivAddrLeftLbl->Caption(), "of width (2.6\")");
        // Half of 3.625 inches is 1.8125, shown with two decimals as 1.81.
        EXPECT_EQ(D.DelivAddrTopLbl->Caption(), "of height (1.81\")");
        // Typing a new percentage updates the distance beside it at once: 50 % of 6.5 inches is
        // 3.25.
        D.DelivAddrLeftUpDnEdt->SetText("50.00%");
        EXPECT_EQ(D.DelivAddrLeftLbl->Caption(), "of width (3.25\")");
        platform::TLabel* One = LabelOf(F, "&Delivery address:");
        platform::TLabel* Many = LabelOf(F, "&Delivery addresses:");
        ASSERT_NE(One, nullptr);
        ASSERT_NE(Many, nullptr);
        EXPECT_TRUE(One->Visible());
        EXPECT_FALSE(Many->Visible());
        // The second choice swaps the singular label for the plural one, and the dialog keeps its
        // full layout.
        D.AddresseeRadBtn2->SetChecked(true);
        D.AddresseeRadBtn2->Click();
        EXPECT_FALSE(One->Visible());
        EXPECT_TRUE(Many->Visible());
        EXPECT_TRUE(D.MailListNoteLbl->Visible());
        EXPECT_FALSE(D.ReducedLayout());
        AllInside(F);
    }));

    AddEnvelopesToDocument(*Doc, {"Ann A"}, "");
    // The third choice needs envelope pages, and these exist only once the document has been
    // reformatted and paginated.
    DocLayout(*Doc).ReformatAll();
    DocLayout(*Doc).ResetPages();
    DocLayout(*Doc).PaginateAll();
    // The last body paragraph belongs to the envelope just added. With the caret there, the dialog
    // opens with the third choice already made.
    Doc->SetCaretAt(Doc->StoryLastPar(stBody), 0, 0, 0);
    EXPECT_TRUE(Run(cmEnvelopes, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TEnvelopeForm&>(F);
        ASSERT_TRUE(D.AddresseeRadBtn3->Checked());
        // The client width of the full layout. The reduced one must stay below half of it, 345,
        // and leaving the third choice must bring back exactly 690.
        const int FullWidth = 690;
        EXPECT_TRUE(D.ReducedLayout());
        EXPECT_LT(F.ClientWidth(), FullWidth / 2);
        EXPECT_FALSE(LabelOf(F, "Envelope si&ze:")->Visible());
        EXPECT_FALSE(LabelOf(F, "&Return address:")->Visible());
        EXPECT_TRUE(D.PrintBtn->Visible());
        AllInside(F);
        D.AddresseeRadBtn1->SetChecked(true);
        D.AddresseeRadBtn1->Click();
        EXPECT_FALSE(D.ReducedLayout());
        EXPECT_EQ(F.ClientWidth(), FullWidth);
        EXPECT_TRUE(LabelOf(F, "Envelope si&ze:")->Visible());
        AllInside(F);
        // Shrinks a second time, after growing back, so that a layout which can change only once
        // would fail.
        D.AddresseeRadBtn3->SetChecked(true);
        D.AddresseeRadBtn3->Click();
        EXPECT_TRUE(D.ReducedLayout());
        AllInside(F);
    }));
}

// A letter followed by three envelopes, laid out: page 0 the letter, pages 1-3 the envelopes.
TEST_F(EnvelopesDialogTest, SelectedEnvelopePages) {
    Open();
    AddEnvelopesToDocument(*Doc, {"Ann A", "Bob B", "Cy C"}, "");
    DocLayout(*Doc).ReformatAll();
    DocLayout(*Doc).ResetPages();
    DocLayout(*Doc).PaginateAll();
    // Asserted, because the page numbers in the table hold only with the letter on one page and
    // each envelope on its own.
    ASSERT_EQ(DocLayout(*Doc).PageCount(), 4);
    // Gives the first paragraph that contains the text. A text not found is recorded as a failure
    // and gives paragraph 0, so the test runs on.
    const auto ParOf = [&](const std::string& Text) {
        for (int32_t P = 0; P < Doc->ParCount(); ++P) {
            if (ParText(*Doc, P).find(Text) != std::string::npos) return P;
        }
        ADD_FAILURE() << Text;
        return 0;
    };
    struct TCase {
        const char* From; // the selection's start (or the caret)
        const char* To;   // its end; null: no selection
        bool Found;
        int32_t First, Last;
        const char* CaretAfter; // where the caret is then (without a selection)
    };
    // A selection counts as soon as it reaches an envelope, and its range starts where the
    // selection starts: from the letter to Bob B gives pages 0 to 2, with the letter's page
    // included.
    const TCase Cases[] = {
        {"Bob B", nullptr, true, 2, 2, "Bob B"},
        {"Ann A", "Cy C", true, 1, 3, nullptr},
        {"First paragraph", "Bob B", true, 0, 2, nullptr},
        // The caret on the letter: the last envelope page counts, the caret goes there.
        {"Second paragraph", nullptr, true, 3, 3, "Cy C"},
        // A selection within the letter: none.
        {"First paragraph", "Second paragraph", false, 0, 0, nullptr},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.From) + (C.To ? std::string(" .. ") + C.To : ""));
        const int32_t From = ParOf(C.From);
        // The cases share one document, so the selection of the case before has to go first.
        Doc->ClearSelection(0);
        if (C.To) {
            const int32_t To = ParOf(C.To);
            // The selection ends two characters into its last paragraph, so it truly reaches into
            // that page.
            Doc->SetSelection(From, 0, To, 2, 0);
        } else {
            Doc->SetCaretAt(From, 0, 0, 0);
        }
        // Starting from -1, which is no page number, shows whether the call filled in both values.
        // They are checked only when a range was found.
        int32_t First = -1, Last = -1;
        EXPECT_EQ(SelectedEnvelopePages(*Doc, First, Last), C.Found);
        if (C.Found) {
            EXPECT_EQ(First, C.First);
            EXPECT_EQ(Last, C.Last);
        }
        // The call can move the caret: from the letter it goes to the last envelope, while a caret
        // already on an envelope stays there.
        if (C.CaretAfter) EXPECT_EQ(Doc->Caret.Par, ParOf(C.CaretAfter));
    }

    // Printing the selected envelopes prints only their pages.
    if (test::RunCommand("command -v pdftotext >/dev/null && echo yes").find("yes") ==
        std::string::npos)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Doc->ClearSelection(0);
    // Bob B is on page 2 and Cy C on page 3, so the print dialog should be told of 2 pages
    // although the document has 4.
    Doc->SetSelection(ParOf("Bob B"), 0, ParOf("Cy C"), 2, 0);
    const std::string Pdf = (Env.Dir / "selected.pdf").string();
    int32_t AskedPages = 0;
    // Takes the place of the print dialog. It receives the page count, fills in the copies, the
    // order and the output file, and returns true to go on with printing.
    EnvelopePrintDialog = [&](int32_t Pages, int32_t& Copies, bool& Collate,
                              TPrintDialogAnswer& Answer) {
        AskedPages = Pages;
        Copies = 1;
        Collate = true;
        Answer.OutputFile = Pdf;
        return true;
    };
    EXPECT_TRUE(Run(cmEnvelopes, [&](platform::TForm& F) {
        auto& D = dynamic_cast<TEnvelopeForm&>(F);
        EXPECT_TRUE(D.AddresseeRadBtn3->Checked());
        EXPECT_FALSE(D.AddToDocBtn->Visible());
        EXPECT_TRUE(D.PrintBtnClick());
    }));
    EXPECT_EQ(AskedPages, 2);
    const std::string Text = test::RunCommand("pdftotext '" + Pdf + "' -");
    // Neither the envelope before the selection nor the letter may appear in the printed file.
    EXPECT_EQ(Text.find("Ann A"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("First paragraph"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Bob B"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Cy C"), std::string::npos) << Text;
}

// The Font buttons start from the built-in fonts and keep the choice in "AddrFont"; the
// preview shows the envelope of the delivery address.
TEST_F(EnvelopesDialogTest, AddressFontsAndPreview) {
    Open();
    std::vector<std::string> Shown;
    // One callback answers three dialogs: the envelope dialog and, opened from within it, the font
    // dialog and the preview. It tells them apart by type, and the 3 at the end is the number
    // expected.
    EXPECT_TRUE(Run(
        cmEnvelopes,
        [&](platform::TForm& F) {
            if (auto* Font = dynamic_cast<TFontFormatForm*>(&F)) {
                Shown.push_back(Font->FontNameEdt->Text() + " " + Font->FontSizeEdt->Text());
                Font->FontNameEdt->SetText("Courier New");
                // The dialog takes points. The character format read back further down holds
                // half-points, so 15 becomes 30.
                Font->FontSizeEdt->SetText("15");
                test::PressOk(F);
                return;
            }
            // With the font form handled above, a form that is not the envelope dialog is the
            // preview; its caption is noted and it is closed.
            if (!dynamic_cast<TEnvelopeForm*>(&F)) {
                Shown.push_back(F.Caption());
                F.SetModalResult(platform::mrCancel);
                return;
            }
            auto& D = dynamic_cast<TEnvelopeForm&>(F);
            EXPECT_TRUE(D.FontClick(true));
            // Refused before a preview is shown, which is why "Preview" appears only once in the
            // list below.
            EXPECT_FALSE(D.PreviewClick()) << "no delivery address yet";
            D.DelivAddrMemo->SetText("Ann Lee\n1 Main St");
            D.OmitChkBx->SetChecked(true);
            D.OmitChkBx->Click();
            EXPECT_TRUE(D.PreviewClick());
        },
        3));
    // "Arial 12" is read before the new font is typed in, so it is the font the dialog starts from
    // when none has been stored.
    EXPECT_EQ(Shown, (std::vector<std::string>{"Arial 12", "Preview"}));
    const std::string& Fonts = Options.Internal.Envelopes.AddrFont;
    EXPECT_NE(Fonts.find("Courier New"), std::string::npos) << Fonts;
    EXPECT_EQ(Fonts.find_first_of("\r\n"), std::string::npos) << "one line";
    // Envelopes made now use the chosen font for the delivery address only.
    auto Envelope = BuildEnvelopeDocument({"Ann Lee"}, "Me");
    ASSERT_NE(Envelope, nullptr);
    for (int32_t P = 0; P < Envelope->ParCount(); ++P) {
        const std::string T = ParText(*Envelope, P);
        // A paragraph without text belongs to neither address and is passed over.
        if (T.empty()) continue;
        TDocPos At;
        MakePos(P, 0, At);
        TCharFormat F;
        Envelope->GetCharFormatAt(At, F);
        // Only the paragraph starting with the delivery address should have the chosen font; the
        // return address "Me" has to stay in Arial.
        const bool Delivery = T.rfind("Ann Lee", 0) == 0;
        SCOPED_TRACE(T);
        EXPECT_EQ(FontManager->GetRegFontName(F.Font), Delivery ? "Courier New" : "Arial");
        if (Delivery) EXPECT_EQ(F.Size, 30);
    }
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
        // Two copies of one envelope have to give a file of two pages, while the dialog is told of
        // only one.
        Copies = 2;
        Collate = false;
        Answer.OutputFile = Pdf;
        return true;
    };
    // The stored return address fills the dialog's memo, so printing passes the address check
    // without the "Omit" box.
    Options.Internal.Envelopes.RetAddr = "Me\r\nMy Street";
    // Declines the offer to store the new address, so that no address book is written.
    Env.Messages.Answer = mbNo;
    EXPECT_TRUE(Run(
        cmEnvelopes,
        [&](platform::TForm& F) {
            // The delivery address in a font of its own.
            if (auto* Font = dynamic_cast<TFontFormatForm*>(&F)) {
                Font->FontNameEdt->SetText("Times New Roman");
                test::PressOk(F);
                return;
            }
            auto& D = dynamic_cast<TEnvelopeForm&>(F);
            EXPECT_EQ(D.RetAddrMemo->Text(), "Me\r\nMy Street");
            // The click opens the font dialog inside this call. The same callback is entered
            // again, takes its first branch and returns here, which makes two dialogs in all.
            D.DelivAddrFntBtn->Click();
            D.DelivAddrMemo->SetText("Ann Lee\n1 Main St\nSpringfield");
            D.PrintBtn->Click();
            EXPECT_EQ(F.ModalResult(), platform::mrOk);
        },
        2));
    // The count given to the print dialog is that of the envelopes, before the copies are applied.
    EXPECT_EQ(AskedPages, 1);
    ASSERT_TRUE(fs::exists(Pdf));
    // The page size is checked in points, at 20 twips each: 9360 / 20 = 468 and 5220 / 20 = 261.
    const std::string Info = test::RunCommand("pdfinfo '" + Pdf + "'");
    EXPECT_NE(Info.find("Pages:           2"), std::string::npos) << Info;
    // 9360 x 5220 twips: 468 x 261 points.
    EXPECT_NE(Info.find("468 x 261 pts"), std::string::npos) << Info;
    // The text is read back from the finished file, so lines missing from either address show up
    // here.
    const std::string Text = test::RunCommand("pdftotext -layout '" + Pdf + "' -");
    for (const char* Word : {"Ann Lee", "1 Main St", "Springfield", "Me", "My Street"})
        EXPECT_NE(Text.find(Word), std::string::npos) << Word << " in:\n" << Text;
    // The return address in the default sans-serif face, the delivery address in the serif
    // face chosen.
    const std::string Fonts = test::RunCommand("pdffonts '" + Pdf + "'");
    // Only a part of each face name is looked for; finding both parts shows that the two addresses
    // did not end up in one font.
    EXPECT_NE(Fonts.find("Serif"), std::string::npos) << Fonts;
    EXPECT_NE(Fonts.find("Sans"), std::string::npos) << Fonts;
    // The document itself is untouched.
    EXPECT_EQ(Doc->Sections.size(), 1u);
}

} // namespace
} // namespace mv
