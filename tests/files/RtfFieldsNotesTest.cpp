// RTF fields, bookmarks, footnotes and endnotes, headers and footers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "files/RtfReader.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::TRtfLoad;

// Wraps a body in the smallest document these tests need, with one font, f0. "a" becomes
// {\rtf1\ansi{\fonttbl{\f0 Arial;}}a}. The brace added at the end closes one group, so a body that
// leaves groups of its own open stays cut short.
std::string FieldRtf(const std::string& Body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + Body + "}";
}

using TPars = std::vector<std::unique_ptr<TPar>>;

// Where a field's marks stand: paragraph and character index of each (-1 when missing).
struct TMarks {
    // A second mark of the same kind overwrites the position of the first, so a position can be
    // relied on when the matching count below is 1.
    int32_t StartPar = -1, StartChar = -1, EndPar = -1, EndChar = -1;
    int Starts = 0, Ends = 0;
};

// Walks the records of each paragraph with two counters: Pos is the offset of the record in Text,
// Char the number of characters passed so far. A mark's position is therefore an index into the
// paragraph's Chars, usable without decoding the records again.
TMarks FindMarks(const std::vector<const TPar*>& Pars, const TField* Field) {
    TMarks M;
    for (size_t P = 0; P < Pars.size(); ++P) {
        const TMemory& Text = Pars[P]->Text;
        int32_t Char = 0;
        for (int32_t Pos = 0; Pos < Text.Size;) {
            const TTextItem Item = TextItemAt(Text, Pos);
            // The handle tells this field's marks from those of neighbouring or nested fields,
            // which are passed over like other records.
            if ((Item.Code == rcFieldStart || Item.Code == rcFieldEnd) &&
                uint32_t(Item.Value) == Field->Handle()) {
                if (Item.Code == rcFieldStart) {
                    M.StartPar = int32_t(P), M.StartChar = Char, ++M.Starts;
                } else {
                    M.EndPar = int32_t(P), M.EndChar = Char, ++M.Ends;
                }
            }
            // Counted after the mark is noted, so a mark gets the index of the character that
            // follows it. In "ab" with a mark after the a, the mark stands at 1.
            Char += Item.Chars();
            Pos += Item.Len;
        }
    }
    return M;
}

// Lends the owned paragraphs as plain pointers for the length of the call; ownership stays with
// the caller's list.
TMarks FindMarks(const TPars& Pars, const TField* Field) {
    std::vector<const TPar*> Ptrs;
    for (const auto& P : Pars)
        Ptrs.push_back(P.get());
    return FindMarks(Ptrs, Field);
}

// The characters between a field's marks (in one paragraph).
std::string FieldText(const TPars& Pars, const TField* Field) {
    // A missing start or end and a field over several paragraphs all give "<span>": with no end
    // mark EndPar is -1, which differs from any valid StartPar.
    const TMarks M = FindMarks(Pars, Field);
    if (M.StartPar < 0 || M.StartPar != M.EndPar) return "<span>";
    const TMemory& C = Pars[size_t(M.StartPar)]->Chars;
    // The range is half open, from StartChar up to but not including EndChar, so two marks at the
    // same index give an empty string. Characters below 32 are shown by number, as "<17>", so that
    // the expected texts stay readable.
    std::string S;
    for (int32_t I = M.StartChar; I < M.EndChar; ++I)
        S += C.Data[I] < 32 ? "<" + std::to_string(C.Data[I]) + ">"
                            : std::string(1, char(C.Data[I]));
    return S;
}

// 1 when the field is still open (its end record comes when the read closes open fields).
int OpenCount(const TDocLoadState& State, const TField* Field) {
    // Compares pointers, so the field must still be alive and come from the same load as State.
    // The result is added to the count of end marks, and the sum must be 1.
    return int(std::count(State.OpenFields.begin(), State.OpenFields.end(), Field));
}

// Keeps the order of Doc.Fields, which the tests rely on when they index the result, and passes
// over empty slots. The pointers belong to Doc and end with it.
std::vector<TField*> FieldsOfKind(const TDoc& Doc, uint8_t Kind) {
    std::vector<TField*> Out;
    for (const auto& F : Doc.Fields)
        if (F && F->Kind == Kind) Out.push_back(F.get());
    return Out;
}

// Leaves out the paragraph mark, so a paragraph reads the same whether or not it has been closed,
// and shows other characters below 32 by number as FieldText does.
std::string ParText(const TPar& P) {
    std::string S;
    for (int32_t I = 0; I < P.Chars.Size; ++I)
        if (P.Chars.Data[I] != scParMark)
            S += P.Chars.Data[I] < 32 ? "<" + std::to_string(P.Chars.Data[I]) + ">"
                                      : std::string(1, char(P.Chars.Data[I]));
    return S;
}

// ---- Fields -------------------------------------------------------------------------------------

TEST(RtfFieldTest, InstructionsBecomeFields) {
    // Text is checked against the whole body and Result against what stands between the field's
    // marks, so a result that lands outside its marks shows up. A Type of -1 ends the case before
    // Code and Result are compared.
    struct TCase {
        const char* Rtf;
        int Type;         // -1: no field
        const char* Code; // the normalised code
        const char* Text; // the paragraph's text
        const char* Result;
    };
    // Four backslashes here are two in the RTF, which stand for one in the instruction. So " page
    // \* arabe " must come out as "PAGE  \* ARABIC": outer blanks gone, inner ones kept, words
    // normalised. An empty result depends on the kind: PAGE shows "?", SYMBOL 183 makes its own
    // character (0xB7), PRIVATE and HYPERLINK leave no field. A field nested in an instruction
    // vanishes and DATE remains. The TOC result crosses a paragraph end, hence "<span>".
    const TCase Cases[] = {
        {"{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}", 33, "PAGE", "3", "3"},
        {"{\\field{\\*\\fldinst PAGE}{\\fldrslt }}", 33, "PAGE", "?", "?"},
        {"{\\field{\\*\\fldinst { page  \\\\* arabe }}{\\fldrslt 4}}", 33, "PAGE  \\* ARABIC", "4",
         "4"},
        {"a{\\field{\\*\\fldinst NOSUCHWORD x}{\\fldrslt kept}}b", -1, "", "akeptb", ""},
        {"a{\\field{\\*\\fldinst PRIVATE data}{\\fldrslt }}b", -1, "", "ab", ""},
        {"a{\\field{\\*\\fldinst PRIVATE data}{\\fldrslt r}}b", 77, "PRIVATE data", "arb", "r"},
        {"{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}", 57,
         "SYMBOL 183 \\f \"Symbol\" \\s 10", "\xB7", "\xB7"},
        {"{\\field{\\*\\fldinst SYMBOL 8364}{\\fldrslt }}", 57, "SYMBOL 8364", "<18>", "<18>"},
        {"{\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}{\\fldrslt }}", -1, "", "", ""},
        {"{\\field{\\*\\fldinst{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} DATE}{\\fldrslt d}}", 31,
         "DATE", "d", "d"},
        {"{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt x\\par y}}", 13, "TOC \\o \"1-3\"",
         "x|y", "<span>"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Rtf);
        TRtfLoad L(FieldRtf(C.Rtf));
        ASSERT_TRUE(L.Ok);
        EXPECT_EQ(L.Text(), C.Text);
        const auto Fields = FieldsOfKind(*L.Doc, fkField);
        // With no field made, the list of open fields must be empty too, or it would still hold a
        // pointer to a field the document does not have.
        if (C.Type < 0) {
            EXPECT_TRUE(Fields.empty());
            EXPECT_TRUE(L.State.OpenFields.empty());
            continue;
        }
        // Stops the test on a wrong count, since the lines below index the first field.
        ASSERT_EQ(Fields.size(), 1u);
        EXPECT_EQ(Fields[0]->FieldType, C.Type);
        EXPECT_EQ(Fields[0]->Code, C.Code);
        const TMarks M = FindMarks(L.Doc->Paragraphs, Fields[0]);
        EXPECT_EQ(M.Starts, 1);
        EXPECT_EQ(M.Ends, 1);
        EXPECT_EQ(FieldText(L.Doc->Paragraphs, Fields[0]), C.Result);
        EXPECT_TRUE(L.State.OpenFields.empty());
    }
}

// A HYPERLINK with an empty result makes no field by itself, as the table above shows. With a
// picture directly before it, the field's marks enclose that picture, which keeps its place in the
// text and appears there once, as character 10.
TEST(RtfFieldTest, PictureBecomesHyperlinkResult) {
    TRtfLoad L(FieldRtf("see {\\pict\\pngblip 89504e47}{\\field{\\*\\fldinst HYPERLINK "
                        "\"http://x.org\"}{\\fldrslt }} end"));
    ASSERT_TRUE(L.Ok);
    const auto Fields = FieldsOfKind(*L.Doc, fkField);
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(FieldText(L.Doc->Paragraphs, Fields[0]), "<10>");
    EXPECT_EQ(L.Text(), "see <10> end");
}

// Here no picture exists beforehand: the reader has to add an object of its own to the document
// and put character 10 between the marks as the result.
TEST(RtfFieldTest, IncludePictureWithoutResultShowsPlaceholder) {
    TRtfLoad L(FieldRtf("{\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\" \\\\d}{\\fldrslt }}"));
    ASSERT_TRUE(L.Ok);
    const auto Fields = FieldsOfKind(*L.Doc, fkField);
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(FieldText(L.Doc->Paragraphs, Fields[0]), "<10>");
    ASSERT_EQ(L.Doc->Objects.size(), 1u);
    const TDocObject& P = *L.Doc->Objects[0];
    EXPECT_EQ(P.Width, 1440);
    EXPECT_EQ(P.Height, 1440);
    EXPECT_EQ(P.Image->Kind, 1);
    // Asserted before the next line reads the second byte, which would lie outside an empty image.
    ASSERT_GT(P.Image->Packed.size(), 8u);
    EXPECT_EQ(P.Image->Packed[1], 'P');
}

TEST(RtfFieldTest, FieldEndingWithParagraphEndClosesInPreviousParagraph) {
    // The \par inside the result has already begun paragraph 1 when the field group closes. An end
    // mark put there would stretch the field into the paragraph of "two", so it must go back to
    // the end of "one".
    TRtfLoad L(FieldRtf("{\\field{\\*\\fldinst REF x}{\\fldrslt one\\par }}two"));
    ASSERT_TRUE(L.Ok);
    const auto Fields = FieldsOfKind(*L.Doc, fkField);
    ASSERT_EQ(Fields.size(), 1u);
    const TMarks M = FindMarks(L.Doc->Paragraphs, Fields[0]);
    EXPECT_EQ(M.StartPar, 0);
    EXPECT_EQ(M.EndPar, 0);
    EXPECT_EQ(L.Text(), "one|two");

    // A field that starts in the empty last paragraph ends there.
    TRtfLoad Late(FieldRtf("a{\\field\\par{\\*\\fldinst REF x}{\\fldrslt }}"));
    ASSERT_TRUE(Late.Ok);
    const auto LateFields = FieldsOfKind(*Late.Doc, fkField);
    ASSERT_EQ(LateFields.size(), 1u);
    // Paragraph 1 is empty here as well, but the field starts in it. Moving the end back to
    // paragraph 0 would put it before its own start, so both marks stay in paragraph 1.
    const TMarks N = FindMarks(Late.Doc->Paragraphs, LateFields[0]);
    EXPECT_EQ(N.StartPar, 1);
    EXPECT_EQ(N.EndPar, 1);
}

// ---- Bookmarks ----------------------------------------------------------------------------------

TEST(RtfBookmarkTest, StartsEndsAndDuplicates) {
    // The body makes paragraphs 0 to 6: ab, c, de, xf, g, h and i. The positions checked below
    // count from these.
    TRtfLoad L(FieldRtf("a{\\*\\bkmkstart Span}b\\par c\\par d{\\*\\bkmkend Span}e\\par "
                        "{\\*\\bkmkstart span}x{\\*\\bkmkend span}" // same name: dropped
                        "{\\*\\bkmkstart Empty}f\\par {\\*\\bkmkend Empty}g\\par "
                        "{\\*\\bkmkend Nothing}" // no start: ignored
                        "{\\*\\bkmkstart Here}{\\*\\bkmkend Here}h\\par "
                        "{\\*\\bkmkstart Open}i"));
    ASSERT_TRUE(L.Ok);
    const auto Marks = FieldsOfKind(*L.Doc, fkBookmark);
    // Span, Empty, Here and Open remain. The second span is dropped although it differs from the
    // first in case, so names are compared without regard to case, and an end without a start
    // makes no bookmark.
    ASSERT_EQ(Marks.size(), 4u);
    const auto& P = L.Doc->Paragraphs;
    EXPECT_EQ(Marks[0]->Code, "Span");
    // The start follows the a of paragraph 0 and the end follows the d of paragraph 2, so both
    // have character index 1.
    const TMarks Span = FindMarks(P, Marks[0]);
    EXPECT_EQ(Span.StartPar, 0);
    EXPECT_EQ(Span.StartChar, 1);
    EXPECT_EQ(Span.EndPar, 2);
    EXPECT_EQ(Span.EndChar, 1);

    // An end at the start of an empty paragraph goes to the end of the paragraph before.
    EXPECT_EQ(Marks[1]->Code, "Empty");
    // Empty starts in paragraph 3, before the f. Its end is read when paragraph 4 has no text yet,
    // so it is set back into paragraph 3.
    const TMarks Empty = FindMarks(P, Marks[1]);
    EXPECT_EQ(Empty.EndPar, Empty.StartPar);
    // ... unless the bookmark starts in that paragraph's leading records.
    const TMarks Here = FindMarks(P, Marks[2]);
    // Both marks stand before the h of paragraph 5. Setting the end back as for Empty would place
    // it ahead of the start.
    EXPECT_EQ(Here.StartPar, Here.EndPar);
    EXPECT_EQ(Here.StartChar, 0);
    EXPECT_EQ(Here.EndChar, 0);
    // A bookmark still open stays among the open fields, which the read closes at the end.
    const TMarks Open = FindMarks(P, Marks[3]);
    // The bookmark is either closed by an end mark or still listed as open. A sum of 2 would mean
    // both, and the closing of open fields would then add a second end.
    EXPECT_EQ(Open.Starts, 1);
    EXPECT_EQ(Open.Ends + OpenCount(L.State, Marks[3]), 1);
}

// ---- Notes --------------------------------------------------------------------------------------

TEST(RtfNoteTest, FootnotesAndEndnotesGoToTheirStories) {
    // The first note has \chftn both before it in the body and inside it, so character 17 appears
    // in both places. The second is an endnote through \ftnalt, has no \chftn and holds two
    // paragraphs.
    TRtfLoad L(FieldRtf("Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First note.}"
                        " more{\\footnote\\ftnalt\\pard\\plain End note\\par second}."
                        "\\par last"));
    ASSERT_TRUE(L.Ok);
    // The second note has no automatic number before it: its reference is the last
    // character read.
    EXPECT_EQ(L.Text(), "Text<17> more.|last");
    const auto Refs = FieldsOfKind(*L.Doc, fkNoteRef);
    const auto Texts = FieldsOfKind(*L.Doc, fkNoteText);
    ASSERT_EQ(Refs.size(), 2u);
    ASSERT_EQ(Texts.size(), 2u);
    // A note is two fields, a reference in the body and a text in the note's story, linked by
    // pointers in both directions. Equal indexes can be compared because both lists follow the
    // order of the notes.
    for (int I = 0; I < 2; ++I) {
        EXPECT_EQ(Refs[size_t(I)]->NoteText, Texts[size_t(I)]);
        EXPECT_EQ(Texts[size_t(I)]->NoteRef, Refs[size_t(I)]);
    }
    EXPECT_EQ(FieldText(L.Doc->Paragraphs, Refs[0]), "<17>");
    EXPECT_EQ(FieldText(L.Doc->Paragraphs, Refs[1]), "e");
    EXPECT_EQ(Refs[0]->AutoNumbered, 1);
    EXPECT_EQ(Refs[1]->AutoNumbered, 0);
    EXPECT_EQ(Texts[0]->NoteKind, 0);
    EXPECT_EQ(Texts[1]->NoteKind, 1);

    // After the read the notes' paragraphs are still in the load state, apart from the document's
    // own paragraphs, so the marks of note texts are looked for there.
    ASSERT_EQ(L.State.FootnotePars.size(), 1u);
    EXPECT_EQ(ParText(*L.State.FootnotePars[0]), "<17> First note.");
    const TMarks F = FindMarks(L.State.FootnotePars, Texts[0]);
    EXPECT_EQ(F.Starts, 1);
    EXPECT_EQ(F.Ends, 1);

    ASSERT_EQ(L.State.EndnotePars.size(), 2u);
    EXPECT_EQ(ParText(*L.State.EndnotePars[0]), "End note");
    EXPECT_EQ(ParText(*L.State.EndnotePars[1]), "second");
    // The text field covers the whole note, from its first paragraph to its last, here 0 to 1.
    const TMarks E = FindMarks(L.State.EndnotePars, Texts[1]);
    EXPECT_EQ(E.StartPar, 0);
    EXPECT_EQ(E.EndPar, 1);
    // The last paragraph of the note has no \par in the source, yet must end with a paragraph
    // mark. ParText hides that mark, so it is looked at directly.
    EXPECT_EQ(L.State.EndnotePars[1]->Chars.Data[L.State.EndnotePars[1]->Chars.Size - 1],
              scParMark);
}

// Notes after one another in a paragraph: each reference holds the character read last before
// its note, whether or not text, formats or other notes came in between.
TEST(RtfNoteTest, ManyNotesInOneParagraphEachHoldTheirMark) {
    // Marks lists the text expected inside each reference, in the order of the notes, and its size
    // is the number of notes expected.
    struct TCase {
        std::string Body;
        std::string Text;
        std::vector<std::string> Marks;
    } Cases[] = {
        {"a{\\chftn{\\footnote x}}b{\\chftn{\\footnote y}}{\\chftn{\\footnote z}}c",
         "a<17>b<17><17>c",
         {"<17>", "<17>", "<17>"}},
        {"ab{\\footnote x}{\\footnote y}cd{\\b e}{\\footnote z}", "abcde", {"b", "b", "e"}},
        {"{\\chftn{\\footnote x}}{\\field{\\fldinst PAGE}{\\fldrslt 7}}{\\chftn{\\footnote y}}",
         "<17>7<17>",
         {"<17>", "<17>"}},
    };
    // In the second case x and y follow the same character, so both references enclose the b,
    // while z encloses the bold e. In the third, the reference of y must hold the second character
    // 17 and not the 7 of the field between the notes.
    for (const TCase& C : Cases) {
        TRtfLoad L(FieldRtf(C.Body));
        ASSERT_TRUE(L.Ok) << C.Body;
        EXPECT_EQ(L.Text(), C.Text) << C.Body;
        const auto Refs = FieldsOfKind(*L.Doc, fkNoteRef);
        // Both lists are indexed together below, so a difference in size has to stop the test.
        ASSERT_EQ(Refs.size(), C.Marks.size()) << C.Body;
        for (size_t I = 0; I < Refs.size(); ++I)
            EXPECT_EQ(FieldText(L.Doc->Paragraphs, Refs[I]), C.Marks[I]) << C.Body << " " << I;
    }
}

TEST(RtfNoteTest, ContentForANoteStoryKeepsNoNotesOrHeaders) {
    // The load state is filled in by hand so that the flag can be set on the document before
    // ReadRtf runs.
    auto Doc = std::make_unique<TDoc>(true);
    std::string Data = FieldRtf("a{\\footnote b}{\\header c\\par}d");
    TDocOpeningOptions Options;
    Options.Source = 1;
    Options.Format = dfmtRtf;
    TDocLoadState State;
    State.Doc = Doc.get();
    State.Options = &Options;
    // Buffer points into Data without a copy, so Data must stay alive and unchanged in size until
    // the read is done.
    State.Buffer = reinterpret_cast<uint8_t*>(Data.data());
    State.End = int32_t(Data.size());
    State.FileSize = State.End;
    State.DefaultCharFormat = DefaultCharFormat;
    State.DefaultParFormat = DefaultParFormat;
    // Has to come before the read, as the reader meets the footnote and the header while it runs.
    Doc->SetFlag(dfDropBreaksAndNotes);
    ASSERT_TRUE(ReadRtf(State));
    EXPECT_TRUE(State.FootnotePars.empty());
    EXPECT_TRUE(State.HeaderFooterPars.empty());
    EXPECT_TRUE(Doc->Fields.empty());
    // The two characters are a and d: neither the note nor the header leaves a character, and the
    // open last paragraph has no mark yet.
    EXPECT_EQ(Doc->Paragraphs[0]->Chars.Size, 2);
}

// ---- Headers and footers ------------------------------------------------------------------------

TEST(RtfHeaderFooterTest, AreasPerSection) {
    TRtfLoad L(FieldRtf("{\\header Kept}" // no paragraph end: its text is its paragraph
                        "{\\headerl Left\\par}{\\footer Foot\\par More}"
                        "{\\*\\bkmkstart InHeader}"
                        "Body\\sect\\sectd "
                        "{\\headerf First {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par "
                        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}}"
                        "Second"));
    // The four kinds of area fall into fixed slots: \header fills slot 1, \headerf slot 4, and
    // \headerl and \footer slots 0 and 3.
    ASSERT_TRUE(L.Ok);
    ASSERT_EQ(L.Doc->Sections.size(), 2u);
    const auto& A = L.Doc->Sections[0]->HeaderFooterAreas;
    const auto& B = L.Doc->Sections[1]->HeaderFooterAreas;
    ASSERT_TRUE(A[1]) << "a header without a paragraph end keeps its text";
    ASSERT_TRUE(A[0]);
    ASSERT_TRUE(A[3]);
    ASSERT_TRUE(B[4]);
    // The second section has no \header of its own, and its slot stays empty instead of pointing
    // at the area of the first section.
    EXPECT_FALSE(B[1]);
    const TPars& H = L.State.HeaderFooterPars;
    // One list holds the areas of all sections in the order they are read: one paragraph for Kept,
    // one for Left, two for the footer and two for the first-page header, 1 + 1 + 2 + 2 = 6.
    ASSERT_EQ(H.size(), 6u);
    EXPECT_EQ(ParText(*H[0]), "Kept");
    EXPECT_EQ(ParText(*H[1]), "Left");
    EXPECT_EQ(ParText(*H[2]), "Foot");
    EXPECT_EQ(ParText(*H[3]), "More");
    EXPECT_EQ(ParText(*H[4]), "First 1");
    EXPECT_EQ(ParText(*H[5]), "2");
    // An area is a field too, with one pair of marks around all its paragraphs: the footer's pair
    // starts in Foot and ends in More.
    for (TField* Area : {A[1], A[0], A[3], B[4]}) {
        EXPECT_EQ(Area->Kind, fkHeaderFooter);
        const TMarks M = FindMarks(H, Area);
        EXPECT_EQ(M.Starts, 1);
        EXPECT_EQ(M.Ends, 1);
    }
    // The field of the last paragraph, which has no paragraph end, stays whole with it.
    const auto Fields = FieldsOfKind(*L.Doc, fkField);
    ASSERT_EQ(Fields.size(), 2u);
    for (TField* F : Fields) {
        EXPECT_EQ(FindMarks(H, F).Starts, 1);
        EXPECT_EQ(FindMarks(H, F).Ends, 1);
    }
    // No header or footer text reaches the body. Character 3 is the section break, the last
    // character of its paragraph.
    EXPECT_EQ(L.Text(), "Body<3>|Second");
}

TEST(RtfHeaderFooterTest, BookmarksInsideHeadersAreDropped) {
    TRtfLoad L(FieldRtf("{\\header {\\*\\bkmkstart H}x{\\*\\bkmkend H}\\par}y"));
    ASSERT_TRUE(L.Ok);
    EXPECT_TRUE(FieldsOfKind(*L.Doc, fkBookmark).empty());
    // Dropping the bookmark must not take its surroundings along: the paragraph with the x stays.
    EXPECT_EQ(L.State.HeaderFooterPars.size(), 1u);
}

TEST(RtfHeaderFooterTest, DiscardedTextLeavesNoLooseEnds) {
    // Fields, bookmarks and notes in text that is thrown away (the list table) leave no field
    // without its marks and no link to a freed field; those of a header's last paragraph
    // without a paragraph end stay whole with it.
    TRtfLoad L(FieldRtf("{\\*\\listtable{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
                        "{\\*\\bkmkstart B}{\\footnote n}{\\header h\\par}}"
                        "{\\header x\\par {\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}{\\chftn}"
                        "{\\footnote y}}body"));
    ASSERT_TRUE(L.Ok);
    const TPars& H = L.State.HeaderFooterPars;
    // The paragraphs of x and of 2. The header inside the list table goes with the rest of that
    // table, so h is not among them.
    ASSERT_EQ(H.size(), 2u);
    EXPECT_EQ(ParText(*H[1]).substr(0, 1), "2");
    const auto Fields = FieldsOfKind(*L.Doc, fkField);
    // The PAGE field of the header remains, the one in the list table does not.
    ASSERT_EQ(Fields.size(), 1u);
    EXPECT_EQ(FindMarks(H, Fields[0]).Starts, 1);
    EXPECT_EQ(FindMarks(H, Fields[0]).Ends, 1);
    EXPECT_TRUE(FieldsOfKind(*L.Doc, fkBookmark).empty());
    // Passes whether the header's note is kept or dropped. What it demands is that a reference
    // still in the list has a text that points back to it and an end mark in the header.
    for (TField* Ref : FieldsOfKind(*L.Doc, fkNoteRef)) {
        ASSERT_TRUE(Ref->NoteText);
        EXPECT_EQ(Ref->NoteText->NoteRef, Ref);
        EXPECT_EQ(FindMarks(H, Ref).Ends, 1);
    }
    // A note text may have lost its reference, in which case the link must be null. A link that is
    // set has to lead back to this text.
    for (TField* Text : FieldsOfKind(*L.Doc, fkNoteText))
        if (Text->NoteRef) EXPECT_EQ(Text->NoteRef->NoteText, Text);
    EXPECT_EQ(L.Text(), "body");
}

TEST(RtfHeaderFooterTest, InstructionsInsideAStoryBelongToItsOwnFields) {
    // A header, footer or note inside a field group is read as text of its own: an
    // instruction there makes no field of the group around it (whose field the header's end
    // would free while the group still held it), and a field group inside it still works.
    const char* const Cases[] = {
        "{\\field{\\header{\\fldinst PAGE}\\par}{\\fldrslt r}}body",
        "{\\field{\\footerl{\\fldinst LINK x}}}body",
        "{\\field{\\footnote{\\fldinst PAGE}}}body",
        "{\\field{\\*\\listtable{\\fldinst PAGE}}}body",
        "{\\field{\\header{\\fldinst PAGE",
    };
    // The load's success is not checked here: the last case is cut off inside the instruction, and
    // FieldRtf closes just one of its open groups. What counts is that no field comes of the outer
    // group.
    for (const char* Rtf : Cases) {
        SCOPED_TRACE(Rtf);
        TRtfLoad L(FieldRtf(Rtf));
        EXPECT_TRUE(FieldsOfKind(*L.Doc, fkField).empty());
    }
    TRtfLoad L(FieldRtf("{\\field{\\header {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}}body"));
    ASSERT_TRUE(L.Ok);
    // The one field is the PAGE field inside the header. The group around it has no instruction of
    // its own and makes none.
    EXPECT_EQ(FieldsOfKind(*L.Doc, fkField).size(), 1u);
    EXPECT_EQ(L.State.HeaderFooterPars.size(), 1u);
}

// ---- Files other programs wrote -----------------------------------------------------------------

TEST(RtfFieldsNotesCorpusTest, FieldsHeadersAndNotesOfCorpusFiles) {
    const std::filesystem::path Dir = test::CorpusPath("rtf/rtfpipe");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf/rtfpipe not found";
    // The numbers are lower bounds, not exact counts; a 0 asks for nothing of that kind.
    struct TCase {
        const char* File;
        int MinFields, MinBookmarks, MinFootnotePars, MinHeaderPars;
    };
    const TCase Cases[] = {
        {"rtf2xml/headers_footers.rtf", 0, 0, 0, 2},
        {"rtf2xml/noteref.rtf", 1, 1, 1, 0},
        {"rtf2xml/toc.rtf", 1, 1, 0, 0},
        {"rtf2xml/page_ref.rtf", 1, 1, 0, 0},
        {"Hyperlink.rtf", 1, 0, 0, 0},
        {"phprtflite/footnotes.rtf", 0, 0, 1, 0},
        {"phprtflite/document_sections.rtf", 0, 0, 0, 1},
    };
    for (const TCase& C : Cases) {
        const std::filesystem::path P = Dir / C.File;
        // A corpus without this file passes over the case instead of failing.
        if (!std::filesystem::exists(P)) continue;
        SCOPED_TRACE(C.File);
        TRtfLoad L(test::ReadFileBytes(P));
        ASSERT_TRUE(L.Ok);
        EXPECT_GE(int(FieldsOfKind(*L.Doc, fkField).size()), C.MinFields);
        EXPECT_GE(int(FieldsOfKind(*L.Doc, fkBookmark).size()), C.MinBookmarks);
        EXPECT_GE(int(L.State.FootnotePars.size() + L.State.EndnotePars.size()), C.MinFootnotePars);
        EXPECT_GE(int(L.State.HeaderFooterPars.size()), C.MinHeaderPars);
        // Every field in the list has exactly one start and one end mark.
        std::vector<const TPar*> All;
        // A field's marks may stand in any of the four stories, so these are joined before the
        // search. Searching the body alone would report the fields of notes and headers as
        // unmarked.
        for (const TPars* Story : {&L.Doc->Paragraphs, &L.State.FootnotePars, &L.State.EndnotePars,
                                   &L.State.HeaderFooterPars})
            for (const auto& Par : *Story)
                All.push_back(Par.get());
        for (const auto& F : L.Doc->Fields) {
            const TMarks M = FindMarks(All, F.get());
            EXPECT_EQ(M.Starts, 1) << int(F->Kind) << " " << F->Code;
            // A field still open has no end mark yet but is listed in OpenFields, so exactly one
            // of the two counts must be 1.
            EXPECT_EQ(M.Ends + OpenCount(L.State, F.get()), 1) << int(F->Kind) << " " << F->Code;
        }
    }
}

} // namespace
} // namespace mv

namespace mv {
namespace {

// Every RTF file of the corpus: each field of the field list is marked exactly once in the
// text (or still open), every list paragraph names a document list, every object record an
// object of the document.
TEST(RtfFieldsNotesCorpusTest, EveryCorpusFileKeepsItsStructuresWhole) {
    const std::filesystem::path Dir = test::CorpusPath("rtf");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf not found";
    int Files = 0;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Dir)) {
        if (E.path().extension() != ".rtf") continue;
        SCOPED_TRACE(E.path().string());
        // Counted before the load, so files that fail to load still count towards the minimum at
        // the end.
        ++Files;
        TRtfLoad L(test::ReadFileBytes(E.path()));
        if (!L.Ok) continue; // malformed inputs fail as a whole
        std::vector<const TPar*> All;
        for (const TPars* Story : {&L.Doc->Paragraphs, &L.State.FootnotePars, &L.State.EndnotePars,
                                   &L.State.HeaderFooterPars})
            for (const auto& Par : *Story)
                All.push_back(Par.get());
        for (const auto& F : L.Doc->Fields) {
            // Asserted because F is used below. FieldsOfKind passes over empty slots, so this is
            // where one would be noticed.
            ASSERT_TRUE(F);
            const TMarks M = FindMarks(All, F.get());
            EXPECT_EQ(M.Starts, 1) << int(F->Kind) << " " << F->Code;
            EXPECT_EQ(M.Ends + OpenCount(L.State, F.get()), 1) << int(F->Kind) << " " << F->Code;
        }
        for (const TPar* P : All) {
            // A paragraph that claims a list must be able to find it; a null here would be a list
            // number without a list.
            if (P->ParFormat.HasList()) {
                EXPECT_TRUE(P->ParFormat.GetList());
            }
            for (int32_t Pos = 0; Pos < P->Text.Size;) {
                const TTextItem It = TextItemAt(P->Text, Pos);
                if (It.Code == rcPicture || It.Code == rcOLEObject) {
                    // The record holds a handle, not a pointer, so it is first resolved to its
                    // object; a handle that leads nowhere stops the test before O is used.
                    const TDocObject* O = ObjectOfHandle(TObjectHandle(uint32_t(It.Value)));
                    ASSERT_TRUE(O);
                    // The lookup takes the handle without naming a document, so the owner is
                    // compared separately.
                    EXPECT_EQ(O->Doc, L.Doc.get());
                }
                Pos += It.Len;
            }
        }
    }
    // Keeps the test from passing on a folder that is present but nearly empty, where the loop
    // would check little or nothing.
    EXPECT_GT(Files, 50);
}

} // namespace
} // namespace mv
