/*
 * Checks how a document turns its paragraph records into 8-bit text, UTF-16 text, display text and
 * statistics. Each test builds paragraphs through the fixture's Add and Append, or record by
 * record where formatting matters, then asks the document for a span, a range or a count and
 * compares it with a literal. Character positions count characters and not bytes of the buffer, so
 * format records take up no position. Font charsets come from a hook that the fixture installs
 * before each test and resets after it.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "document/DocText.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// Fonts 5 Greek, 6 Thai, 7 symbol; every other font Western.
int32_t TestCharsets(int32_t Font) {
    // The Greek case makes byte E1 come out as alpha in the wide text test, so a changed number
    // here changes the expected strings there.
    switch (Font) {
    case 5: return 161;
    case 6: return 222;
    case 7: return 2;
    default: return 0;
    }
}

// Keeps the caption and text of the last message shown.
class TLastMessagePresenter : public TMsgDlgPresenter {
public:
    std::string Caption, Text;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        // Nothing is displayed and OK is returned at once, so a test that triggers a message does
        // not wait for a user.
        Caption = Form.Caption;
        Text = Form.Text;
        return mrOk;
    }
    // The text comes first here and the caption second.
    void ShowPlainMessageBox(const std::string& T, const std::string& C) override {
        Text = T;
        Caption = C;
    }
};

class DocTextTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    // Declared after Services, so the services are constructed before the document and destroyed
    // after it.
    TDoc Doc{true};

    void SetUp() override {
        test::SetDocumentHook(&TDocumentHooks::FontCharset, &TestCharsets);
        Options.Edit.TreatURLsAsWords = true;
        // Drops whatever paragraphs the new document starts with, so the first Add makes paragraph
        // 0.
        Doc.Paragraphs.clear();
    }
    void TearDown() override { test::SetDocumentHook(&TDocumentHooks::FontCharset, nullptr); }

    // A paragraph of plain text; bytes below 32 become special characters of that kind.
    TPar& Add(const std::string& S, bool Mark = true) {
        // The paragraph is held by pointer, so a reference returned earlier stays valid when a
        // later Add grows the list.
        Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
        TPar& P = *Doc.Paragraphs.back();
        Append(P, S);
        // Pass false when more records must go in front of the mark; the caller then adds the mark
        // itself.
        if (Mark) AddParMark(P);
        // Every paragraph counts as body text, the other three stories stay empty.
        Doc.StoryCounts = {Doc.ParCount(), 0, 0, 0};
        Doc.ReindexParagraphs();
        return P;
    }
    static void Append(TPar& P, const std::string& S) {
        std::string Run;
        for (char c : S) {
            // The cast keeps bytes from 128 up as plain text; as a signed char they would be
            // negative and become special characters.
            if (uint8_t(c) >= 32) {
                Run += c;
                continue;
            }
            // The pending run must go in before the special character to keep the order: "a", tab,
            // "b" gives a run, a record and a run.
            if (!Run.empty()) AddPlain(P, Run);
            Run.clear();
            AddRecord(P, rcSpecialChar, uint8_t(c));
        }
        if (!Run.empty()) AddPlain(P, Run);
    }
    TDocSpan Span(int32_t Par, int32_t Char, int32_t Count) {
        TDocSpan S;
        MakePos(Par, Char, S.Pos);
        S.Count = Count;
        return S;
    }
};

TEST_F(DocTextTest, EightBitTextOfSpans) {
    TPar& P = Add(std::string("a") + char(scTab) + char(scEmDash));
    AddRecord(P, rcPicture, 0);
    Append(P, std::string() + char(scEnDash) + char(scNonBreakingHyphen) +
                  char(scOptionalHyphen) + char(scLineBreak) + "z");
    AddParMark(P);
    std::string S;
    Doc.GetSpanText(Span(0, 0, 4), S);
    EXPECT_EQ(S, "a \x97"); // tab, em dash, picture
    // The count of 99 reaches past the paragraph's end; the text simply stops there.
    Doc.GetSpanText(Span(0, 4, 99), S);
    EXPECT_EQ(S, "\x96- z"); // en dash, hyphen, optional hyphen dropped, break, mark dropped
}

TEST_F(DocTextTest, WideTextInTheFontsCodePageWithBreaksAndFindCodes) {
    TPar& P = Add("");
    // Removes the mark that Add put in, so the font record can stand first.
    Doc.Paragraphs.back()->Text.Clear();
    Doc.Paragraphs.back()->Chars.Clear();
    AddRecord(P, cfFont, 5);
    AddPlain(P, "\xE1\xE2");
    AddRecord(P, cfFont, 6);
    AddPlain(P, "\xE1");
    AddRecord(P, cfFont, 0);
    AddRecord(P, rcUnicodeChar, 0x2122);
    AddParMark(P);
    WideString W;
    Doc.GetSpanTextW(Span(0, 0, 4), false, W);
    EXPECT_EQ(W, u"\u03B1\u03B2\u00E1\u2122"); // Greek page; Thai's 874 reads as 1252
    Doc.GetSpanTextW(Span(0, 1, 1), false, W);
    EXPECT_EQ(W, u"\u03B2"); // the font in front of the span applies

    Add(std::string("x") + char(scTab) + "y" + char(scLineBreak) + char(scPageBreak) +
        char(scEmDash) + char(scEnSpace) + char(scOptionalHyphen) + char(scNonBreakingSpace));
    struct Case {
        bool BreaksAsSpaces, Find;
        const char16_t* Text;
    } Cases[] = {
        {false, false, u"x\ty\r\n\f\u2014\u2002 \r\n"},
        {true, false, u"x y  \u2014   "},
        {false, true, u"x^ty^l^m^+\u2002 ^p"},
    };
    // The ten characters run from x to the paragraph mark. The optional hyphen yields nothing in
    // any case, while breaks become spaces, control characters or find codes.
    for (const Case& C : Cases) {
        Doc.SetFlag(dfFindCodes, C.Find);
        Doc.GetSpanTextW(Span(1, 0, 10), C.BreaksAsSpaces, W);
        EXPECT_EQ(W, C.Text) << C.BreaksAsSpaces << C.Find;
    }
    Doc.ClearFlag(dfFindCodes);
}

TEST_F(DocTextTest, RangeTextIsTheFirstParagraphsPart) {
    Add("first part");
    Add("second");
    TDocRange R;
    // The range starts at the p of "part" and ends in the next paragraph, yet only the rest of
    // paragraph 0 comes back, without its mark.
    MakeRange(0, 6, 1, 3, R);
    std::string S;
    Doc.GetRangeText(R, S);
    EXPECT_EQ(S, "part");
    WideString W;
    Doc.GetRangeTextW(R, false, W);
    EXPECT_EQ(W, u"part");
    // The end is exclusive: characters 1 to 3 of "second" are "eco".
    MakeRange(1, 1, 1, 4, R);
    Doc.GetRangeText(R, S);
    EXPECT_EQ(S, "eco");
}

TEST_F(DocTextTest, DisplayTextOfAParagraph) {
    TPar& P = Add("");
    P.Text.Clear();
    P.Chars.Clear();
    AddRecord(P, cfSmallCaps, 1);
    Append(P, std::string(" Small") + char(scNonBreakingHyphen) + "caps" + char(scTab));
    AddRecord(P, cfFont, 7);
    AddPlain(P, "ab");
    AddRecord(P, cfFont, 0);
    AddPlain(P, "x ");
    AddParMark(P);
    WideString W;
    Doc.GetParagraphDisplayText(0, W);
    // The tab gives one space and "ab" in the symbol font two, hence three before X. Small caps
    // are never switched off, so the last x is upper case too.
    EXPECT_EQ(W, u"SMALL-CAPS   X"); // symbol font as spaces, ends trimmed
    Add("Mixed case");
    Doc.GetParagraphDisplayText(1, W);
    EXPECT_EQ(W, u"Mixed case");
}

TEST_F(DocTextTest, StatisticsOfASmallDocument) {
    TField* Ref = nullptr;
    {
        Doc.Fields.push_back(std::make_unique<TField>());
        TField* Text = Doc.Fields.back().get();
        Text->Kind = fkNoteText;
        Doc.Fields.push_back(std::make_unique<TField>());
        Ref = Doc.Fields.back().get();
        Ref->Kind = fkNoteRef;
        // A plain pointer to a field that the document's list owns. No footnote paragraph is
        // added, yet one footnote is expected below.
        Ref->NoteText = Text;
    }
    Add("Hello  world. Second one.");
    TPar& P = Add("Another paragraph here.", false);
    AddRecord(P, rcFieldStart, int32_t(Ref->Handle()));
    AddRecord(P, rcSpecialChar, scNoteRefMark);
    AddRecord(P, rcFieldEnd, int32_t(Ref->Handle()));
    AddRecord(P, rcPicture, 0);
    AddParMark(P);

    TDocStatistics S;
    Doc.CollectStatistics(S);
    EXPECT_EQ(S.Words, 7);
    EXPECT_EQ(S.Sentences, 3);
    // The paragraphs hold 25 and 23 characters, 48 in all; the reference mark, the picture and the
    // paragraph marks add none. Taking off four and two spaces leaves 42.
    EXPECT_EQ(S.CharsWithSpaces, 48); // the two spaces count twice here...
    EXPECT_EQ(S.CharsWithoutSpaces, 42); // ...and not at all here
    EXPECT_EQ(S.Paragraphs, 2);
    EXPECT_EQ(S.Lines, 2);
    EXPECT_EQ(S.Pages, 1);
    EXPECT_EQ(S.Footnotes, 1);
    EXPECT_EQ(S.Endnotes, 0);
    EXPECT_EQ(S.Pictures, 1);
    EXPECT_TRUE(Services.Shell.Log.HasPrefix("BeginProgress 2 Preparing statistics"));

    // A selection limits the count; a count field asks for words and characters only.
    Doc.SetSelection(0, 7, 0, 25, 0);
    Doc.SetFlag(dfCountFieldStats);
    Doc.CollectStatistics(S);
    Doc.ClearFlag(dfCountFieldStats);
    EXPECT_EQ(S.Words, 3);
    EXPECT_EQ(S.Sentences, 0);
    EXPECT_EQ(S.Paragraphs, 0);

    TLastMessagePresenter Presenter;
    TMsgDlgPresenter* Old = MsgDlgPresenter();
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
    Doc.ShowStatistics();
    // The presenter is a local object, so the old one must be back before this test returns.
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, Old);
    EXPECT_EQ(Presenter.Caption, "Selection Statistics");
    EXPECT_NE(Presenter.Text.find("Selected fragments: 1\r"), std::string::npos);
    EXPECT_NE(Presenter.Text.find("Words: 3\r"), std::string::npos);
    EXPECT_NE(Presenter.Text.find("File size: (unsaved document)"), std::string::npos);
}

TEST_F(DocTextTest, StatisticsOfAnEmptyDocument) {
    Add("");
    TDocStatistics S;
    Doc.CollectStatistics(S);
    // A paragraph holding only its mark still counts as one paragraph and one line.
    EXPECT_EQ(S.Paragraphs, 1);
    EXPECT_EQ(S.Lines, 1);
    EXPECT_EQ(S.Words, 0);
    EXPECT_EQ(S.CharsWithSpaces, 0);
    EXPECT_EQ(S.Sentences, 0);
}

}  // namespace
}  // namespace mv
