/*
 * Applies paragraph styles to small documents and checks what becomes of the formatting already in
 * the text, then redefines a style from the selection and checks the change, its undo and a
 * refusal. The fixture sets up four styles whose indexes the tests use as plain numbers, so the
 * order in which they are added matters. A test builds its paragraphs record by record, runs the
 * edit as an operation of the document, and reads the outcome character by character or from the
 * style list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;
using test::FormatAt;
using test::Rng;

using TCapturePresenter = test::TMessageRecorder;

class ApplyStylesTest : public ::testing::Test {
protected:
    // Declared before Doc, so the services are constructed first and outlive the document.
    test::TFakeServices Services;
    TDoc Doc{true};

    // Styles: 0 Normal, 1 Strong (bold, 14 pt, single underline), 2 Heading 2, 3 Heading 2
    // Child (based on Heading 2).
    void SetUp() override {
        TStyleList& L = *Doc.Styles;
        // The reset leaves the attributes at NotSet, so a style holds only what is set on it
        // afterwards; the undo check on Heading 2 counts on that.
        auto Add = [&](const char* Name, int32_t Base) -> TStyle& {
            auto S = std::make_unique<TStyle>(&L);
            S->Name = S->DisplayName = Name;
            S->BasedOn = Base;
            ResetCharFormat(S->CharFormat);
            ResetParFormat(S->ParFormat);
            return L[L.Add(std::move(S))];
        };
        Add("Normal", -1);
        TStyle& Strong = Add("Strong", 0);
        Strong.CharFormat.Bold = 1;
        // Sizes are in half points: 28 is 14 pt.
        Strong.CharFormat.Size = 28;
        Strong.CharFormat.Underline = 1;
        Strong.ParFormat.SpaceAfter = 120;
        Add("Heading 2", 0).BuiltInId = 2;
        Add("Heading 2 Child", 2);
        // The document's own paragraphs go and the story counts with them, so that the first
        // NewPar is paragraph 0.
        Doc.Paragraphs.clear();
        Doc.StoryCounts = {0, 0, 0, 0};
    }

    // Appends an empty paragraph to the first story, keeping that story's count in step with the
    // list. The caller adds the text and then the paragraph mark. The reference stays good when
    // more paragraphs are added, since each is a separate heap object.
    TPar& NewPar() {
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        TPar& P = *Doc.Paragraphs.back();
        P.Index = Doc.ParCount() - 1;
        P.ParFormat = DefaultParFormat;
        Doc.StoryCounts[0] = Doc.ParCount();
        return P;
    }
    // The document owns the field; records in the text refer to it by its handle.
    TField* NewField(uint8_t Kind, uint8_t Type) {
        auto F = std::make_unique<TField>();
        F->Kind = Kind;
        F->FieldType = Type;
        Doc.Fields.push_back(std::move(F));
        return Doc.Fields.back().get();
    }
    // Gives back the recorded operation, or null when the edit changed nothing or was refused.
    template <class F> TOperation* Run(F&& Fn) { return test::RunOperation(Doc, 0, Fn); }
    // The range covers one character, yet the style is expected to reach the whole paragraph.
    void ApplyStrong(int32_t Par) {
        const TDocRange R = Rng(Par, 0, Par, 1);
        Run([&] { Doc.ApplyStyle(nullptr, &R, 1, true, nullptr, nullptr); });
    }
};

TEST_F(ApplyStylesTest, EmphasisAgainstTheParagraphSurvivesAsContrast) {
    TPar& P = NewPar(); // "plain " "BOLD" " plain", the middle word bold
    AddPlain(P, "plain ");
    AddRecord(P, cfBold, 1);
    AddPlain(P, "BOLD");
    AddRecord(P, cfBold, 0);
    AddPlain(P, " plain");
    AddParMark(P);
    ApplyStrong(0);
    // "BOLD" stands at characters 6 to 9. Strong makes the paragraph bold, so the word that stood
    // out by being bold now stands out by not being bold.
    for (int32_t c = 0; c < P.CharCount(); ++c)
        EXPECT_EQ(FormatAt(Doc, 0, c).Bold, c >= 6 && c < 10 ? 0 : 1) << c;
    EXPECT_EQ(FormatAt(Doc, 0, 0).Size, 28);
    EXPECT_EQ(P.ParFormat.Style, 1);
    EXPECT_EQ(P.ParFormat.SpaceAfter, 120);
}

TEST_F(ApplyStylesTest, ThePrevailingSizeTakesTheStylesSize) {
    struct TCase {
        std::string First, Second;
        std::vector<int32_t> Sizes; // per character afterwards
    };
    // In the second case size 20 covers four characters against two, so it gives way to the
    // style's 28 and the 24 stays as an exception.
    const TCase Cases[] = {
        {"aaa", "bbb", {20, 20, 20, 28, 28, 28}}, // a tie: the run found last prevails
        {"aaaa", "bb", {28, 28, 28, 28, 24, 24}},
    };
    // Each case adds a paragraph to the same document, hence P.Index instead of 0.
    for (const TCase& C : Cases) {
        TPar& P = NewPar();
        AddRecord(P, cfSize, 20);
        AddPlain(P, C.First);
        AddRecord(P, cfSize, 24);
        AddPlain(P, C.Second);
        AddParMark(P);
        ApplyStrong(P.Index);
        for (int32_t c = 0; c < 6; ++c)
            EXPECT_EQ(FormatAt(Doc, P.Index, c).Size, C.Sizes[size_t(c)]) << C.First << c;
    }
}

TEST_F(ApplyStylesTest, LinksAndNoteMarksKeepTheirLook) {
    TField* Link = NewField(fkField, ftHyperlink);
    TField* Note = NewField(fkNoteRef, 0);
    TPar& P = NewPar(); // "see " [link "here"] " now" [note "1"]
    AddPlain(P, "see ");
    AddRecord(P, rcFieldStart, int32_t(Link->Handle()));
    AddRecord(P, cfUnderline, 1);
    AddRecord(P, cfColor, 0xFF0000);
    AddPlain(P, "here");
    AddRecord(P, cfUnderline, 0);
    AddRecord(P, cfColor, AutoColor);
    AddRecord(P, rcFieldEnd, int32_t(Link->Handle()));
    AddPlain(P, " now");
    AddRecord(P, rcFieldStart, int32_t(Note->Handle()));
    AddRecord(P, cfScript, 1);
    AddPlain(P, "1");
    AddRecord(P, cfScript, 0);
    AddRecord(P, rcFieldEnd, int32_t(Note->Handle()));
    AddParMark(P);
    // Would strip the link's underline and colour and the note's raised mark if it were applied to
    // them too.
    TCharFormat Plain = DefaultCharFormat;
    Plain.Underline = 0;
    Plain.Color = 0x00FF00;
    Plain.Script = 0;
    const TDocRange R = Rng(0, 0, 0, 0);
    Run([&] { Doc.ApplyStyle(nullptr, &R, 0, true, &Plain, nullptr); });
    // Records take no character position: "see " is 0 to 3, "here" 4 to 7, " now" 8 to 11 and the
    // note mark 12.
    EXPECT_EQ(FormatAt(Doc, 0, 0).Color, 0x00FF00);
    EXPECT_EQ(FormatAt(Doc, 0, 5).Underline, 1);
    EXPECT_EQ(FormatAt(Doc, 0, 5).Color, 0xFF0000);
    EXPECT_EQ(FormatAt(Doc, 0, 12).Script, 1);
    EXPECT_EQ(FormatAt(Doc, 0, 9).Color, 0x00FF00);
}

TEST_F(ApplyStylesTest, ADifferentUnderlineKindStays) {
    TPar& P = NewPar(); // a double-underlined word in plain text
    AddPlain(P, "some ");
    AddRecord(P, cfUnderline, 3);
    AddPlain(P, "double");
    AddRecord(P, cfUnderline, 0);
    AddPlain(P, " words");
    AddParMark(P);
    // Strong's underline is kind 1. The word's kind 3 differs from it as well as from none, so it
    // needs no inversion to stand out, unlike the bold word above.
    ApplyStrong(0);
    EXPECT_EQ(FormatAt(Doc, 0, 0).Underline, 1);
    EXPECT_EQ(FormatAt(Doc, 0, 6).Underline, 3);
    EXPECT_EQ(FormatAt(Doc, 0, 12).Underline, 1);
}

TEST_F(ApplyStylesTest, WithoutUseStyleOnlyTheIndexChanges) {
    TPar& P = NewPar();
    AddPlain(P, "text");
    AddParMark(P);
    // A copy of the raw bytes, records included, so that an added format record would show as well
    // as changed text.
    const std::string Before(reinterpret_cast<char*>(P.Text.Data), size_t(P.Text.Size));
    const TDocRange R = Rng(0, 0, 0, 2);
    Run([&] { Doc.ApplyStyle(nullptr, &R, 1, false, nullptr, nullptr); });
    EXPECT_EQ(P.ParFormat.Style, 1);
    EXPECT_EQ(P.ParFormat.SpaceAfter, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(P.Text.Data), size_t(P.Text.Size)), Before);
    // Applying what the paragraphs already have records nothing.
    EXPECT_EQ(Run([&] { Doc.ApplyStyle(nullptr, &R, 1, false, nullptr, nullptr); }), nullptr);
    // The paragraph has the style's index but not yet its formatting, so this first full
    // application does change it; only the repeat finds nothing to do.
    ApplyStrong(0);
    EXPECT_EQ(Run([&] { Doc.ApplyStyle(nullptr, &R, 1, true, nullptr, nullptr); }), nullptr);
}

TEST_F(ApplyStylesTest, RedefiningAHeadingFromTheSelection) {
    TPar& P = NewPar();
    AddPlain(P, "Heading text");
    AddParMark(P);
    P.ParFormat.Style = 2;
    Doc.Selection->SetRange(0, 0, 0, 4);
    // Alignment and italic are set only in the current formats, not in the paragraph, so finding
    // them in the style shows that the update reads these.
    Doc.CurParFormat = P.ParFormat;
    Doc.CurParFormat.Alignment = 1;
    Doc.CurCharFormat = DefaultCharFormat;
    Doc.CurCharFormat.Italic = 1;
    TOperation* Op = Run([&] { Doc.UpdateStyleFromSelection(-1); });
    ASSERT_NE(Op, nullptr);
    const TStyle& H2 = (*Doc.Styles)[2];
    EXPECT_EQ(H2.ParFormat.OutlineLevel, 1);
    EXPECT_EQ(H2.ParFormat.Alignment, 1);
    EXPECT_EQ(H2.CharFormat.Italic, 1);
    // The language is left out of the style.
    EXPECT_EQ(H2.CharFormat.Language, NotSet);
    const TFormatStyleListOperation* Step = nullptr;
    for (const auto& S : Op->SubOperations)
        if (auto* F = dynamic_cast<const TFormatStyleListOperation*>(S.get())) Step = F;
    ASSERT_NE(Step, nullptr);
    // Heading 2 Child is based on Heading 2, so it counts as changed too.
    EXPECT_EQ(Step->Info->Changed, (std::vector<int32_t>{2, 3}));
    Doc.Undo();
    EXPECT_EQ((*Doc.Styles)[2].ParFormat.OutlineLevel, NotSet);
    EXPECT_EQ((*Doc.Styles)[2].CharFormat.Italic, NotSet);
}

// A style redefined from a paragraph whose list other paragraphs share outside the style
// takes a copy of the list; undo takes the copy out of the document again, redo brings it back.
TEST_F(ApplyStylesTest, RedefiningWithASharedListUndoesTheListCopy) {
    auto Owned = std::make_unique<TAutoList>();
    TAutoList* L = Owned.get();
    Doc.Lists.push_back(std::move(Owned));
    // The first paragraph has the style being redefined; the second, in Normal, is what makes the
    // list shared outside it.
    for (int32_t Style : {2, 0}) {
        TPar& P = NewPar();
        AddPlain(P, "item");
        AddParMark(P);
        P.ParFormat.Style = Style;
        P.ParFormat.List = int32_t(L->Handle());
        P.ParFormat.ListLevel = 0;
    }
    Doc.Selection->SetRange(0, 0, 0, 4);
    Doc.CurParFormat = Doc.Par(0).ParFormat;
    Doc.CurCharFormat = DefaultCharFormat;
    ASSERT_NE(Run([&] { Doc.UpdateStyleFromSelection(-1); }), nullptr);
    ASSERT_EQ(Doc.Lists.size(), 2u);
    TAutoList* Copy = Doc.Lists[1].get();
    EXPECT_EQ((*Doc.Styles)[2].ParFormat.List, int32_t(Copy->Handle()));
    Doc.Undo();
    ASSERT_EQ(Doc.Lists.size(), 1u);
    EXPECT_EQ(Doc.Lists[0].get(), L);
    Doc.Redo();
    ASSERT_EQ(Doc.Lists.size(), 2u);
    // Redo brings back the very same list object, not a new copy.
    EXPECT_EQ(Doc.Lists[1].get(), Copy);
}

TEST_F(ApplyStylesTest, RedefiningFromParagraphsOfTwoStylesIsRefused) {
    TCapturePresenter Presenter;
    TMsgDlgPresenter* Old = MsgDlgPresenter();
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
    TPar& P = NewPar();
    AddPlain(P, "x");
    AddParMark(P);
    Doc.CurParFormat = P.ParFormat;
    // NotSet stands for a selection whose paragraphs differ in style, so one paragraph is enough
    // here.
    Doc.CurParFormat.Style = NotSet;
    EXPECT_EQ(Run([&] { Doc.UpdateStyleFromSelection(-1); }), nullptr);
    // The old presenter returns before the assertion, which leaves the test on failure and would
    // otherwise leave the hook pointing at a destroyed local.
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, Old);
    ASSERT_EQ(Presenter.Texts.size(), 1u);
    EXPECT_EQ(Presenter.Texts[0], "The \"update style\" operation can only be applied to a "
                                  "selection of paragraphs of the same style.");
}

} // namespace
} // namespace mv
