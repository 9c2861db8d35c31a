// The field dialog: the code of every insertable kind built with its preselected choices and
// read back when the field is edited, Insert Field as a user gives it, and the note-reference
// bookmark that only OK keeps.
#include <gtest/gtest.h>

#include <set>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "docwindow/ContextClick.h"
#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/DateTimeFormats.h"
#include "panels/FieldForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/commands/CommandHandlers.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

// A heading, a bookmark "Mark" and a footnote.
constexpr const char* FieldRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 "
    "Normal;}{\\s1\\f0\\fs32 heading 1;}}"
    "\\pard\\s1\\f0\\fs32 Title\\par"
    "\\pard\\s0\\f0\\fs24 Body {\\*\\bkmkstart Mark}text{\\*\\bkmkend Mark} with a note"
    "{\\super\\chftn}{\\*\\footnote \\pard{\\super\\chftn} The note text that is rather long"
    "}\\par}";

// The text a field shows (between its marks).
std::string FieldResultText(TDoc& Doc, TField* F) {
    const TDocRange R = Doc.GetFieldRange(F);
    std::string S;
    for (int32_t P = R.From.Par; P <= R.To.Par; ++P) {
        const TPar& Par = Doc.Par(P);
        const int32_t From = P == R.From.Par ? R.From.Char : 0;
        const int32_t To = P == R.To.Par ? R.To.Char : Par.CharCount();
        for (int32_t C = From; C < To; ++C) {
            const char Ch = reinterpret_cast<const char*>(Par.Chars.Data)[C];
            if (uint8_t(Ch) >= 32) S += Ch;
        }
    }
    return S;
}

// Inserts a field at the caret and returns it.
TField* InsertField(TDoc& Doc, uint8_t Type, const std::string& Code) {
    std::set<TField*> Before;
    for (const auto& F : Doc.Fields)
        Before.insert(F.get());
    Doc.PerformOperation(opInsertField, {Type, Code});
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkField && !Before.count(F.get())) return F.get();
    return nullptr;
}

class FieldDialogTest : public test::TDialogTest {
protected:
    // The arguments OK builds on the open form.
    static std::string Ok(TFieldForm& F) {
        test::PressOk(F);
        EXPECT_EQ(F.ResultCodes.size(), 1u);
        return F.ResultCodes.empty() ? std::string() : F.ResultCodes.front();
    }
    static std::string DefaultPicture(TDoc& D, bool Date) {
        const TLangDateTimeFormatInfo& I =
            DateTimeFormats().GetLangInfo(uint32_t(D.GetCurrentLanguage()));
        return ExpandDateFormat(I.Picture(Date ? I.DefDateFmt : I.DefTimeFmt));
    }
};

// Every row with its preselected choices, and the same code read back by the dialog opened
// on the inserted field: the row and the code come back unchanged.
TEST_F(FieldDialogTest, EveryRowBuildsAndReadsBackItsCode) {
    Open(FieldRtf);
    const std::string Date = "\\@ \"" + QuoteFieldText(DefaultPicture(*Doc, true)) + "\"";
    const std::string Time = "\\@ \"" + QuoteFieldText(DefaultPicture(*Doc, false)) + "\"";
    const char* const M = "\\* MERGEFORMAT";
    const std::string Arabic = std::string("\\* Arabic ") + M;
    const std::string Expected[InsertableFieldCount] = {M,
                                                        M,
                                                        M,
                                                        M,
                                                        M,
                                                        M,
                                                        M,
                                                        std::string("\\p ") + M,
                                                        Arabic,
                                                        "\\k " + Arabic,
                                                        Date + " " + M,
                                                        Date + " " + M,
                                                        Date + " " + M,
                                                        Date + " " + M,
                                                        Time + " " + M,
                                                        Arabic,
                                                        Arabic,
                                                        Arabic,
                                                        M,
                                                        Arabic,
                                                        Arabic,
                                                        std::string("\"Mark\" ") + M,
                                                        std::string("\"Heading 1\" ") + M,
                                                        std::string("\\n \"Heading 1\" ") + M,
                                                        std::string("\"_Ref1\" \\f ") + M};
    for (int32_t Row = 0; Row < InsertableFieldCount; ++Row) {
        SCOPED_TRACE(Row);
        const uint8_t Type = uint8_t(InsertableFields[size_t(Row)].FieldType);
        std::string Code;
        {
            TFieldForm F(nullptr, *Doc, 255, {std::string()});
            test::Pick(F.FieldLstBx, Row);
            if (Type == ftNoteRef) {
                EXPECT_FALSE(F.OkEnabled()) << "no note chosen";
                test::Pick(F.FootnoteLstBx, 0);
                EXPECT_EQ(F.FootnoteLstBx->Items().Strings(0),
                          "The note text that is ra... (page 1)");
            }
            EXPECT_TRUE(F.OkEnabled());
            Code = Ok(F);
            EXPECT_EQ(F.ResultType, Type);
        }
        EXPECT_EQ(Code, Expected[Row]);

        // Inserted, then opened for editing: the same row and the same arguments.
        TField* Field = InsertField(*Doc, Type, Code);
        ASSERT_NE(Field, nullptr);
        TFieldForm E(nullptr, *Doc, Field->FieldType, {Field->Code});
        EXPECT_EQ(E.FieldLstBx->ItemIndex(), Row) << Field->Code;
        EXPECT_EQ(Ok(E), Code);
        EXPECT_EQ(E.MadeBookmarks, 0) << "the note's bookmark is reused";
    }
}

TEST_F(FieldDialogTest, ChoicesGoIntoTheCode) {
    Open(FieldRtf);
    TFieldForm F(nullptr, *Doc, 255, {std::string()});
    test::Pick(F.FieldLstBx, 0);
    test::Pick(F.CaseLstBx, 4);
    EXPECT_FALSE(F.NumFmtLstBx->Visible());
    EXPECT_EQ(Ok(F), "\\* Caps \\* MERGEFORMAT");
    test::Pick(F.FieldLstBx, 21); // Page Reference
    EXPECT_FALSE(F.CaseLstBx->Visible());
    EXPECT_TRUE(F.HyperlinkChkBx->Visible());
    F.HyperlinkChkBx->SetChecked(true);
    F.RelPosChkBx->SetChecked(true);
    test::Pick(F.NumFmtLstBx, 3);
    EXPECT_EQ(Ok(F), "\"Mark\" \\h \\p \\* roman \\* MERGEFORMAT");
    test::Pick(F.FieldLstBx, 22); // Style Reference, from the bottom of the page
    F.SearchFromBottomRadBtn->SetChecked(true);
    F.SearchFromTopRadBtn->SetChecked(false);
    const std::string Code = Ok(F);
    EXPECT_EQ(Code, "\"Heading 1\" \\l \\* Caps \\* MERGEFORMAT");

    // Each list shows with its label, "Formatting" with the case list: rows of every kind.
    struct TRowLists {
        int Row;
        bool Case, Number, Date, Time, Style, Bookmark;
    };
    for (const TRowLists& R : {TRowLists{0, true, false, false, false, false, false},
                               TRowLists{8, true, true, false, false, false, false},
                               TRowLists{13, true, false, true, false, false, false},
                               TRowLists{14, true, false, false, true, false, false},
                               TRowLists{21, false, true, false, false, false, true},
                               TRowLists{22, true, false, false, false, true, false},
                               TRowLists{24, false, false, false, false, false, false}}) {
        SCOPED_TRACE(R.Row);
        test::Pick(F.FieldLstBx, R.Row);
        const std::pair<platform::TLabel*, platform::TListBox*> Pairs[] = {
            {F.FormattingLbl, F.CaseLstBx}, {F.NumFmtLbl, F.NumFmtLstBx},
            {F.DateFmtLbl, F.DateFmtLstBx}, {F.TimeFmtLbl, F.TimeFmtLstBx},
            {F.StyleLbl, F.StyleLstBx},     {F.BookmarkLbl, F.BookmarkLstBx}};
        const bool Expected[] = {R.Case, R.Number, R.Date, R.Time, R.Style, R.Bookmark};
        for (size_t I = 0; I < std::size(Pairs); ++I) {
            EXPECT_EQ(Pairs[I].second->Visible(), Expected[I]) << I;
            EXPECT_EQ(Pairs[I].first->Visible(), Expected[I]) << I;
        }
    }

    // A FILENAME code with "\p" opens on row 7, without it on row 6.
    EXPECT_EQ(TFieldForm(nullptr, *Doc, 29, {"FILENAME \\p"}).FieldLstBx->ItemIndex(), 7);
    EXPECT_EQ(TFieldForm(nullptr, *Doc, 29, {"FILENAME"}).FieldLstBx->ItemIndex(), 6);
}

TEST_F(FieldDialogTest, PageReferenceNeedsABookmark) {
    Open();
    TFieldForm F(nullptr, *Doc, 255, {std::string()});
    test::Pick(F.FieldLstBx, 21);
    EXPECT_FALSE(F.OkEnabled());
    F.ButtonsClick(F.BookmarkLstBx); // a double click in a list
    EXPECT_TRUE(F.ResultCodes.empty()) << "a double click does nothing while OK is disabled";
}

// Insert Field, Current Page Number in upper-case Roman numbers, OK: one undoable field
// whose code and result are those asked for.
TEST_F(FieldDialogTest, InsertPageNumberInRomanNumbers) {
    Open();
    Doc->SetCaretAt(1, 0, 0, 0);
    const size_t Undos = Doc->UndoList.size();
    EXPECT_TRUE(Run(cmInsertField, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TFieldForm&>(Form);
        test::Pick(F.FieldLstBx, 18);
        EXPECT_EQ(F.NumFmtLstBx->ItemIndex(), 5) << "Use Default Numbering preselected";
        test::Pick(F.NumFmtLstBx, 4);
        test::PressOk(Form);
    }));
    ASSERT_GT(Doc->UndoList.size(), Undos);
    const size_t Inserted = Doc->UndoList.size();
    TField* Page = nullptr;
    for (const auto& F : Doc->Fields)
        if (F->Kind == fkField && F->FieldType == ftPage) Page = F.get();
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->Code, "PAGE \\* ROMAN \\* MERGEFORMAT");
    EXPECT_EQ(FieldResultText(*Doc, Page), "I");
    EXPECT_EQ(LastFieldIndex, 18);

    // The next Insert Field starts on that row; Cancel inserts nothing.
    EXPECT_TRUE(Run(cmInsertField, [&](platform::TForm& Form) {
        EXPECT_EQ(dynamic_cast<TFieldForm&>(Form).FieldLstBx->ItemIndex(), 18);
        test::PressCancel(Form);
    }));
    EXPECT_EQ(Doc->UndoList.size(), Inserted);
    Doc->Undo();
    EXPECT_EQ(Doc->UndoIndex, int32_t(Undos) - 1) << "one undoable step";
    for (const auto& F : Doc->Fields)
        EXPECT_FALSE(F->Kind == fkField && F->FieldType == ftPage);
}

// A note reference: OK makes the bookmark around the note's mark in the same undoable step
// as the field; Cancel leaves neither a bookmark nor an undo or redo step behind.
TEST_F(FieldDialogTest, NoteReferenceBookmarkOnlyOnOk) {
    Open(FieldRtf);
    const size_t Undos = Doc->UndoList.size();
    EXPECT_TRUE(Run(cmInsertField, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TFieldForm&>(Form);
        test::Pick(F.FieldLstBx, 24);
        test::Pick(F.FootnoteLstBx, 0);
        test::PressOk(Form);
        // The bookmark is made on OK; a later failure would still take it back.
        EXPECT_EQ(F.MadeBookmarks, 1);
        Form.SetModalResult(platform::mrCancel);
    }));
    EXPECT_FALSE(Doc->BookmarkExists("_Ref1"));
    EXPECT_EQ(Doc->UndoList.size(), Undos);
    EXPECT_FALSE(Doc->CanRedo());
    int Notes = 0;
    for (const auto& F : Doc->Fields)
        Notes += F->Kind == fkNoteRef;
    EXPECT_EQ(Notes, 1) << "the note stays";
    EXPECT_FALSE(Doc->HasSelection()) << "the selection is the user's again";

    EXPECT_TRUE(Run(cmInsertField, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TFieldForm&>(Form);
        test::Pick(F.FieldLstBx, 24);
        test::Pick(F.FootnoteLstBx, 0);
        test::PressOk(Form);
    }));
    EXPECT_TRUE(Doc->BookmarkExists("_Ref1"));
    Doc->Undo();
    EXPECT_EQ(Doc->UndoIndex, int32_t(Undos) - 1) << "bookmark and field are one step";
    EXPECT_FALSE(Doc->BookmarkExists("_Ref1"));
}

// Modify Properties over two fields changes both, each keeping its own bookmark.
TEST_F(FieldDialogTest, ModifyPropertiesOfTwoFields) {
    Open(FieldRtf);
    TField* A = InsertField(*Doc, uint8_t(ftNumPages), std::string());
    TField* B = InsertField(*Doc, uint8_t(ftNumPages), std::string());
    ASSERT_TRUE(A && B);
    TContextClick Click;
    Click.Fields = {A, B};
    TContextClickScope Scope(Manager, Click);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmFieldModifyProperties));
    EXPECT_TRUE(Run(cmFieldModifyProperties, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TFieldForm&>(Form);
        EXPECT_EQ(F.FieldLstBx->ItemIndex(), 15);
        test::Pick(F.NumFmtLstBx, 2);
        test::PressOk(Form);
    }));
    EXPECT_EQ(A->Code, "NUMPAGES \\* ALPHABETIC \\* MERGEFORMAT");
    EXPECT_EQ(B->Code, "NUMPAGES \\* ALPHABETIC \\* MERGEFORMAT");
}

} // namespace
} // namespace mv
