// The Word 97 writer: documents read from RTF, written as .doc and decoded again with the
// format's own decoders (FIB, piece table, text, pages, styles, fonts, lists, fields, notes,
// sections), opened by an independent compound-file reader and converted to text by another
// office suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/SaveToFile.h"
#include "formats/word/WordDocStructures.h"
#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordWriter.h"
#include "foundation/Memory.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"
#include "platform/ole/CompoundFile.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/SaveToMemory.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv::word {
namespace {

namespace fs = std::filesystem;

// A written file taken apart.
struct TWritten {
    std::vector<uint8_t> File, Doc, Table, Data;
    TFib Fib;
    TPieceTable Pieces;
    std::u16string Text; // every story

    TBytes TableBytes(TFibTable T) const { return FibTableBytes(Table, Fib.Table(T)); }
    std::u16string Story(TStory S) const {
        const size_t From = size_t(Fib.StoryStart(S));
        return Text.substr(From, Fib.Ccp[size_t(S)]);
    }
    // The runs of a page kind: (first fc, end fc, property bytes).
    struct TRun {
        uint32_t From, To;
        TFkpEntry Entry;
    };
    std::vector<TRun> Runs(TFkpKind Kind) const {
        std::vector<TRun> Out;
        TPlc Bte;
        if (!DecodePlc(TableBytes(Kind == TFkpKind::Chpx ? TFibTable::PlcfbteChpx
                                                         : TFibTable::PlcfbtePapx),
                       4, Bte))
            return Out;
        for (size_t I = 0; I < Bte.Count(); ++I) {
            const uint32_t Page = U32At(Bte.Element(I), 0);
            if (!HasBytes(Doc, size_t(Page) * FkpPageSize, FkpPageSize)) return Out;
            TFkp Fkp;
            if (!DecodeFkp(TBytes(Doc).subspan(size_t(Page) * FkpPageSize, FkpPageSize), Kind, true,
                           Fkp))
                return Out;
            for (size_t R = 0; R < Fkp.Entries.size(); ++R)
                Out.push_back({Fkp.Fcs[R], Fkp.Fcs[R + 1], Fkp.Entries[R]});
        }
        return Out;
    }
    uint32_t FcOfCp(uint32_t Cp) const {
        return Pieces.Pieces.empty()           ? 0
               : Pieces.Pieces[0].Compressed() ? Pieces.Pieces[0].TextOffset(true) + Cp
                                               : Pieces.Pieces[0].TextOffset(true) + 2 * Cp;
    }
    // The property bytes of the run holding cp Cp.
    std::vector<uint8_t> PropsAt(TFkpKind Kind, uint32_t Cp) const {
        const uint32_t Fc = FcOfCp(Cp);
        for (const TRun& R : Runs(Kind))
            if (Fc >= R.From && Fc < R.To) return R.Entry.Bytes;
        return {};
    }
};

::testing::AssertionResult Decode(const std::vector<uint8_t>& File, TWritten& W) {
    W.File = File;
    auto Cf = platform::TCompoundFile::OpenBytes(W.File);
    if (!Cf) return ::testing::AssertionFailure() << "no compound file";
    auto Doc = Cf->OpenStream(u"WordDocument");
    auto Table = Cf->OpenStream(u"1Table");
    if (!Doc || !Doc->ReadAll(W.Doc) || !Table || !Table->ReadAll(W.Table))
        return ::testing::AssertionFailure() << "streams missing";
    if (auto Data = Cf->OpenStream(u"Data")) Data->ReadAll(W.Data);
    if (!DecodeFib(W.Doc, W.Fib)) return ::testing::AssertionFailure() << "FIB";
    if (!DecodeClx(W.TableBytes(TFibTable::Clx), W.Pieces) || W.Pieces.Cps.empty())
        return ::testing::AssertionFailure() << "piece table";
    if (!PieceText(W.Doc, W.Pieces, true, 0, W.Pieces.Cps.back(), W.Text))
        return ::testing::AssertionFailure() << "text";
    return ::testing::AssertionSuccess();
}

// The operand of Code in a property list (empty when absent); Found says whether it was there.
std::vector<uint8_t> Operand(TBytes List, uint16_t Code, bool* Found = nullptr) {
    TSprmWalker W(List, true);
    TSprm S;
    if (Found) *Found = false;
    while (W.Next(S))
        if (S.Code == Code) {
            if (Found) *Found = true;
            return {S.Operand.begin(), S.Operand.end()};
        }
    return {};
}
bool HasCode(TBytes List, uint16_t Code) {
    bool Found = false;
    Operand(List, Code, &Found);
    return Found;
}

class WordWriterTest : public mv::test::LoadTest {
protected:
    mv::test::TLayoutManagers Managers;

    void SetUp() override {
        LoadTest::SetUp();
        mv::test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
        mv::test::SetFilesHook(&TFilesHooks::Word97Writer, &WriteWordDocument);
    }
    void TearDown() override {
        mv::test::SetFilesHook(&TFilesHooks::Word97Writer, nullptr);
        LoadTest::TearDown();
    }

    static std::vector<uint8_t> WriteDoc(TDoc& Doc, const TDocRange* Range = nullptr) {
        const std::string Bytes = mv::test::SaveToMemory(Doc, dfmtWord97, Range);
        return std::vector<uint8_t>(Bytes.begin(), Bytes.end());
    }
    // RTF read, written as Word 97 and taken apart.
    ::testing::AssertionResult FromRtf(const std::string& Rtf, TWritten& W) {
        TDoc Doc(true);
        if (!mv::test::LoadRtfFromMemory(Doc, Rtf)) return ::testing::AssertionFailure() << "RTF";
        return Decode(WriteDoc(Doc), W);
    }
};

// The FIB's fixed values, one 8-bit piece at 1536 for Western text, and the text itself.
TEST_F(WordWriterTest, FileInformationAndEightBitText) {
    TWritten W;
    ASSERT_TRUE(FromRtf(
        R"({\rtf1\ansi\deftab360\deflang1031\viewscale150\viewzk2 Hello world\par Second\tab line\emdash end\par})",
        W));
    EXPECT_EQ(W.Fib.Ident, FibIdentWord97);
    EXPECT_EQ(W.Fib.NFib, 193);
    EXPECT_EQ(W.Fib.FcMin, 1536u);
    EXPECT_EQ(W.Fib.Flags & 0x0200, 0x0200); // "1Table"
    EXPECT_EQ(W.Fib.CbMac, W.Doc.size());
    ASSERT_EQ(W.Pieces.Pieces.size(), 1u);
    EXPECT_EQ(W.Pieces.Pieces[0].Fc, 1536u * 2 + 0x40000000u);
    EXPECT_EQ(W.Story(TStory::Main), u"Hello world\rSecond\tline\u2014end\r");
    EXPECT_EQ(W.Doc[1536 + 23], 151); // the em dash as its 8-bit byte
    EXPECT_EQ(W.Fib.FcMac, 1536u + W.Fib.Ccp[0]);
    for (size_t S = 1; S < StoryCount; ++S)
        EXPECT_EQ(W.Fib.Ccp[S], 0u) << S;
    EXPECT_FALSE(W.Fib.Table(TFibTable::Plcfhdd).Present());
    // Every character has its page entries.
    const auto Chp = W.Runs(TFkpKind::Chpx);
    const auto Pap = W.Runs(TFkpKind::Papx);
    ASSERT_FALSE(Chp.empty());
    ASSERT_FALSE(Pap.empty());
    EXPECT_EQ(Chp.front().From, 1536u);
    EXPECT_EQ(Chp.back().To, W.Fib.FcMac);
    EXPECT_EQ(Pap.back().To, W.Fib.FcMac);
    EXPECT_EQ(Pap.size(), 2u);
    // The summary strings, the DOP and the line-number page are there.
    EXPECT_EQ(W.Fib.Table(TFibTable::Dop).Lcb, DopSize);
    const TDop Dop = DecodeDop(W.TableBytes(TFibTable::Dop));
    EXPECT_EQ(Dop.ZoomPercent, 150);
    EXPECT_EQ(Dop.ZoomKind, 2); // page width
    EXPECT_EQ(Dop.DefaultTab, 360);
    EXPECT_EQ(Dop.Language, 1031); // the document's language: German
    TSttb Summary;
    ASSERT_TRUE(DecodeSttb(W.TableBytes(TFibTable::SttbfAssoc), true, Summary));
    EXPECT_EQ(Summary.Strings.size(), 18u);
    EXPECT_EQ(W.Fib.CpnBteLvc, 1u);
}

// One euro sign, an en space or a Unicode character make the whole text UTF-16.
TEST_F(WordWriterTest, UnicodeModeForCharactersBeyondEightBits) {
    struct TCase {
        const char* Rtf;
        std::u16string Text;
    };
    const TCase Cases[] = {
        {R"({\rtf1\ansi a\'80b\emdash\par})", u"a\u20ACb\u2014\r"},
        {R"({\rtf1\ansi x\u8194?y\par})", u"x\u2002y\r"},
        {R"({\rtf1\ansi D\u1044?\par})", u"D\u0414\r"},
        // 8-bit text in a Cyrillic font is converted with the font's code page.
        {R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman;}{\f1\fcharset204 Arial;}}a{\f1 \'c4\'e0}\par})",
         u"a\u0414\u0430\r"},
        {R"({\rtf1\ansi caf\'e9\par})", u"caf\u00E9\r"}, // stays 8-bit
    };
    for (const TCase& C : Cases) {
        TWritten W;
        ASSERT_TRUE(FromRtf(C.Rtf, W)) << C.Rtf;
        EXPECT_EQ(W.Story(TStory::Main), C.Text) << C.Rtf;
        const bool Eight = C.Text == u"caf\u00E9\r";
        EXPECT_EQ(W.Pieces.Pieces[0].Compressed(), Eight) << C.Rtf;
    }
}

// Character and paragraph properties land on the runs and paragraphs they belong to.
TEST_F(WordWriterTest, RunAndParagraphProperties) {
    TWritten W;
    ASSERT_TRUE(FromRtf(R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;})"
                        R"(\pard\qc\li720\fi-360\ri360\sb120 plain {\b\i bold} {\cf1\fs32 red}\par)"
                        R"(\pard\keepn\sa240 {\super up}{\strike s}\par})",
                        W));
    const std::u16string T = W.Story(TStory::Main);
    const auto At = [&](const char16_t* Word) { return uint32_t(T.find(Word)); };
    const std::vector<uint8_t> Plain = W.PropsAt(TFkpKind::Chpx, At(u"plain"));
    EXPECT_FALSE(HasCode(Plain, 0x0835));
    const std::vector<uint8_t> Bold = W.PropsAt(TFkpKind::Chpx, At(u"bold"));
    EXPECT_EQ(Operand(Bold, 0x0835), std::vector<uint8_t>{1});
    EXPECT_EQ(Operand(Bold, 0x0836), std::vector<uint8_t>{1});
    const std::vector<uint8_t> Red = W.PropsAt(TFkpKind::Chpx, At(u"red"));
    EXPECT_EQ(Operand(Red, 0x2A42), std::vector<uint8_t>{6}); // red's colour index
    EXPECT_EQ(Operand(Red, 0x6870), (std::vector<uint8_t>{0xFF, 0, 0, 0}));
    EXPECT_EQ(Operand(Red, 0x4A43), (std::vector<uint8_t>{32, 0}));
    EXPECT_EQ(Operand(W.PropsAt(TFkpKind::Chpx, At(u"up")), 0x2A48), std::vector<uint8_t>{1});
    EXPECT_EQ(Operand(W.PropsAt(TFkpKind::Chpx, At(u"s")), 0x0837), std::vector<uint8_t>{1});

    const std::vector<uint8_t> First = W.PropsAt(TFkpKind::Papx, 0);
    ASSERT_GE(First.size(), 2u);
    const TBytes Codes = TBytes(First).subspan(2);
    EXPECT_EQ(Operand(Codes, 0x2403), std::vector<uint8_t>{1});
    // The indents in the old codes and again in the newer ones, which later readers take.
    using TIndentCodes = std::tuple<uint16_t, uint16_t, std::vector<uint8_t>>;
    for (const auto& [Old, Newer, Value] : {TIndentCodes{0x840F, 0x845E, {0xD0, 0x02}},    // left
                                            TIndentCodes{0x8411, 0x8460, {0x98, 0xFE}},    // first
                                            TIndentCodes{0x840E, 0x845D, {0x68, 0x01}}}) { // right
        EXPECT_EQ(Operand(Codes, Old), Value) << Old;
        EXPECT_EQ(Operand(Codes, Newer), Value) << Newer;
    }
    EXPECT_EQ(Operand(Codes, 0xA413), (std::vector<uint8_t>{120, 0}));
    const std::vector<uint8_t> Second = W.PropsAt(TFkpKind::Papx, At(u"up"));
    ASSERT_GE(Second.size(), 2u);
    EXPECT_EQ(Operand(TBytes(Second).subspan(2), 0x2406), std::vector<uint8_t>{1});
    EXPECT_FALSE(HasCode(TBytes(Second).subspan(2), 0x2403));
}

// The style sheet: built-in numbers, user styles from 15, empty slots, the three character
// styles, and the document's style list as it was.
TEST_F(WordWriterTest, StyleSheetNumbersAndCharacterStyles) {
    TDoc Doc(true);
    ASSERT_TRUE(mv::test::LoadRtfFromMemory(
        Doc, R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s3\b\fs28 heading 3;})"
             R"({\s20\i\sbasedon0 Mine;}{\s21\qc\sbasedon20 Other;}})"
             R"(\pard\s3 Title\par\pard\s20 body\par\pard\s21 more\par})"));
    const int32_t StylesBefore = Doc.Styles->Count();
    TWritten W;
    ASSERT_TRUE(Decode(WriteDoc(Doc), W));
    EXPECT_EQ(Doc.Styles->Count(), StylesBefore);
    TStsh Sheet;
    ASSERT_TRUE(DecodeStsh(W.TableBytes(TFibTable::Stshf), true, Sheet));
    ASSERT_EQ(Sheet.Styles.size(), 17u); // user styles 15 and 16
    // The header tells readers that the fixed slots end where the user styles begin.
    EXPECT_EQ(U16At(Sheet.Stshi, 8), 15);
    EXPECT_EQ(Sheet.Styles[0].Name(), u"Normal");
    EXPECT_EQ(Sheet.Styles[3].Name(), u"Heading 3");
    EXPECT_EQ(Sheet.Styles[3].Sti, 3);
    EXPECT_EQ(Operand(Sheet.Styles[3].ChpCodes, 0x0835), std::vector<uint8_t>{1});
    for (int Empty : {1, 2, 4, 5, 6, 7, 8, 9, 13, 14})
        EXPECT_TRUE(Sheet.Styles[size_t(Empty)].Empty) << Empty;
    EXPECT_EQ(Sheet.Styles[10].Name(), u"Default Paragraph Font");
    EXPECT_EQ(Sheet.Styles[10].Kind, 2);
    EXPECT_EQ(Sheet.Styles[11].Name(), u"Footnote Reference");
    EXPECT_EQ(Sheet.Styles[11].BasedOn, 10);
    EXPECT_EQ(Sheet.Styles[12].Name(), u"Endnote Reference");
    EXPECT_EQ(Sheet.Styles[15].Name(), u"Mine");
    EXPECT_EQ(Sheet.Styles[15].Sti, StiUser);
    EXPECT_EQ(Sheet.Styles[16].Name(), u"Other");
    EXPECT_EQ(Sheet.Styles[16].BasedOn, 15);
    EXPECT_EQ(Sheet.Styles[16].ParIstd, 16);
    // "Other" adds only its centring to "Mine": the italic comes from the base.
    EXPECT_EQ(Operand(Sheet.Styles[16].ParCodes, 0x2403), std::vector<uint8_t>{1});
    EXPECT_FALSE(HasCode(Sheet.Styles[16].ChpCodes, 0x0836));
    // Paragraphs carry their styles' written numbers.
    const std::u16string T = W.Story(TStory::Main);
    EXPECT_EQ(PapxStyle({true, W.PropsAt(TFkpKind::Papx, uint32_t(T.find(u"Title")))}), 3);
    EXPECT_EQ(PapxStyle({true, W.PropsAt(TFkpKind::Papx, uint32_t(T.find(u"more")))}), 16);
}

// Only the default font: the table holds "Times New Roman" and "Symbol"; another font comes
// after them and runs in it name its number.
TEST_F(WordWriterTest, FontTable) {
    {
        TWritten W;
        ASSERT_TRUE(FromRtf(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}} x\par})", W));
        std::vector<TFfn> Fonts;
        ASSERT_TRUE(DecodeFontTable(W.TableBytes(TFibTable::Sttbfffn), true, Fonts));
        ASSERT_EQ(Fonts.size(), 2u);
        EXPECT_EQ(Fonts[0].Name, u"Times New Roman");
        EXPECT_EQ(Fonts[1].Name, u"Symbol");
    }
    TWritten W;
    ASSERT_TRUE(FromRtf(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 Courier New;}})"
                        R"( a {\f1 mono}\par})",
                        W));
    std::vector<TFfn> Fonts;
    ASSERT_TRUE(DecodeFontTable(W.TableBytes(TFibTable::Sttbfffn), true, Fonts));
    ASSERT_EQ(Fonts.size(), 3u);
    EXPECT_EQ(Fonts[2].Name, u"Courier New");
    const std::vector<uint8_t> Mono =
        W.PropsAt(TFkpKind::Chpx, uint32_t(W.Story(TStory::Main).find(u"mono")));
    EXPECT_EQ(Operand(Mono, 0x4A4F), (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(Operand(Mono, 0x4A51), (std::vector<uint8_t>{2, 0}));
}

// Fields: begin, separator and end characters marked special, with their table; bookmarks
// with their names and end indexes.
TEST_F(WordWriterTest, FieldsAndBookmarks) {
    TWritten W;
    ASSERT_TRUE(FromRtf(R"({\rtf1\ansi a{\*\bkmkstart mark}b{\field{\*\fldinst{ PAGE }})"
                        R"({\fldrslt{1}}}c{\*\bkmkend mark}d\par})",
                        W));
    const std::u16string T = W.Story(TStory::Main);
    EXPECT_EQ(T, u"ab\x13 PAGE \x14"
                 u"1\x15"
                 u"cd\r");
    TPlc Fields;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::PlcffldMom), 2, Fields));
    ASSERT_EQ(Fields.Count(), 3u);
    EXPECT_EQ(Fields.Positions[0], 2u);
    EXPECT_EQ(Fields.Positions[1], 9u);
    EXPECT_EQ(Fields.Positions[2], 11u);
    EXPECT_EQ(Fields.Positions[3], W.Fib.Ccp[0]);
    TFld Begin;
    ASSERT_TRUE(DecodeFld(Fields.Element(0), Begin));
    EXPECT_EQ(Begin.Ch, 19);
    EXPECT_EQ(Begin.Flt, ftPage);
    for (uint32_t Cp : {2u, 9u, 11u})
        EXPECT_EQ(Operand(W.PropsAt(TFkpKind::Chpx, Cp), 0x0855), std::vector<uint8_t>{1}) << Cp;
    EXPECT_FALSE(HasCode(W.PropsAt(TFkpKind::Chpx, 3), 0x0855));

    // A field at the very start of the text starts at cp 0.
    TWritten First;
    ASSERT_TRUE(FromRtf(R"({\rtf1\ansi{\field{\*\fldinst{ PAGE }}{\fldrslt{1}}} x\par})", First));
    TPlc AtStart;
    ASSERT_TRUE(DecodePlc(First.TableBytes(TFibTable::PlcffldMom), 2, AtStart));
    ASSERT_EQ(AtStart.Count(), 3u);
    EXPECT_EQ(AtStart.Positions[0], 0u);
    EXPECT_EQ(First.Story(TStory::Main), u"\x13 PAGE \x14"
                                         u"1\x15 x\r");

    TSttb Names;
    ASSERT_TRUE(DecodeSttb(W.TableBytes(TFibTable::Sttbfbkmk), true, Names));
    EXPECT_EQ(Names.Strings, std::vector<std::u16string>{u"mark"});
    TPlc Starts, Ends;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfbkf), 4, Starts));
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfbkl), 0, Ends));
    ASSERT_EQ(Starts.Count(), 1u);
    EXPECT_EQ(Starts.Positions[0], 1u);
    EXPECT_EQ(U32At(Starts.Element(0), 0), 0u);
    ASSERT_EQ(Ends.Count(), 1u);
    EXPECT_EQ(Ends.Positions[0], 13u);
}

// A footnote and an endnote: their stories after the main text, the reference marks, the
// tables; no header story.
TEST_F(WordWriterTest, NotesStories) {
    TWritten W;
    ASSERT_TRUE(
        FromRtf(R"({\rtf1\ansi text{\super\chftn{\footnote\pard\plain{\super\chftn} foot}})"
                R"( more{\super\chftn{\footnote\ftnalt\pard\plain{\super\chftn} end}}\par})",
                W));
    const std::u16string Main = W.Story(TStory::Main);
    ASSERT_EQ(Main.substr(0, 5), u"text\x02");
    EXPECT_EQ(W.Fib.Ccp[size_t(TStory::Headers)], 0u);
    EXPECT_FALSE(W.Fib.Table(TFibTable::Plcfhdd).Present());
    EXPECT_NE(W.Story(TStory::Footnotes).find(u"foot"), std::u16string::npos);
    EXPECT_NE(W.Story(TStory::Endnotes).find(u"end"), std::u16string::npos);
    TPlc Ref, Txt;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::PlcffndRef), 2, Ref));
    ASSERT_EQ(Ref.Count(), 1u);
    EXPECT_EQ(Ref.Positions[0], 4u);
    EXPECT_EQ(U16At(Ref.Element(0), 0), 1u);
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::PlcffndTxt), 0, Txt));
    ASSERT_EQ(Txt.Positions.size(), 3u);
    EXPECT_EQ(Txt.Positions[0], 0u);
    EXPECT_EQ(Txt.Positions[2], Txt.Positions[1] + 3);
    EXPECT_EQ(W.Fib.Ccp[size_t(TStory::Footnotes)], Txt.Positions[1] + 1);
    ASSERT_TRUE(W.Fib.Table(TFibTable::PlcfendRef).Present());
    // The reference character carries the reference style.
    EXPECT_EQ(Operand(W.PropsAt(TFkpKind::Chpx, 4), 0x4A30), (std::vector<uint8_t>{11, 0}));
    // One more paragraph mark closes the text after the stories.
    EXPECT_EQ(W.Text.back(), u'\r');
    EXPECT_EQ(W.Text.size(), W.Fib.Ccp[0] + W.Fib.Ccp[1] + W.Fib.Ccp[4] + 1);

    // That mark takes the last body paragraph's properties whatever the style the notes were
    // written in: centred in Normal, after a note text in a centred style.
    TWritten Styled;
    ASSERT_TRUE(
        FromRtf(R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s29\qc\fs20 footnote text;}})"
                R"(\pard\qc text{\super\chftn{\footnote\pard\plain\s29{\super\chftn} foot}}\par})",
                Styled));
    const auto BodyMark = Styled.PropsAt(TFkpKind::Papx, Styled.Fib.Ccp[0] - 1);
    EXPECT_EQ(Operand(TBytes(BodyMark).subspan(2), 0x2403), std::vector<uint8_t>{1});
    EXPECT_EQ(Styled.PropsAt(TFkpKind::Papx, uint32_t(Styled.Text.size() - 1)), BodyMark);
}

// Headers and footers: separator stories, six entries per section, the closing marks.
TEST_F(WordWriterTest, HeaderStory) {
    TWritten W;
    ASSERT_TRUE(FromRtf(R"({\rtf1\ansi{\header\pard\plain head\par}{\footer\pard\plain foot\par})"
                        R"(body\par})",
                        W));
    ASSERT_TRUE(W.Fib.Table(TFibTable::Plcfhdd).Present());
    TPlc Hdd;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfhdd), 0, Hdd));
    ASSERT_EQ(Hdd.Positions.size(), 7u + 6u + 1u);
    const std::u16string H = W.Story(TStory::Headers);
    // The odd-page header is area 1 (entry 7), its footer area 3 (entry 9).
    EXPECT_EQ(H.substr(Hdd.Positions[7], Hdd.Positions[8] - Hdd.Positions[7]).substr(0, 4),
              u"head");
    EXPECT_EQ(H.substr(Hdd.Positions[9], Hdd.Positions[10] - Hdd.Positions[9]).substr(0, 4),
              u"foot");
    EXPECT_EQ(Hdd.Positions.back(), W.Fib.Ccp[size_t(TStory::Headers)]);
}

// Two sections, the second starting on an odd page: bkc 4 in the second descriptor only.
TEST_F(WordWriterTest, SectionDescriptors) {
    TWritten W;
    ASSERT_TRUE(FromRtf(R"({\rtf1\ansi\paperw12000 one\sect\sectd\sbkodd\lndscpsxn two\par})", W));
    EXPECT_EQ(W.Story(TStory::Main), u"one\x0Ctwo\r");
    TPlc Sed;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfsed), SedSize, Sed));
    ASSERT_EQ(Sed.Count(), 2u);
    EXPECT_EQ(Sed.Positions[1], 4u);
    EXPECT_EQ(Sed.Positions[2], W.Fib.Ccp[0]);
    std::vector<std::vector<uint8_t>> Codes(2);
    for (size_t I = 0; I < 2; ++I) {
        TSed D;
        ASSERT_TRUE(DecodeSed(Sed.Element(I), D));
        ASSERT_TRUE(ReadSepx(W.Doc, D.FcSepx, Codes[I]));
    }
    EXPECT_EQ(Operand(Codes[0], 0xB01F), (std::vector<uint8_t>{0xE0, 0x2E}));
    EXPECT_FALSE(HasCode(Codes[0], 0x3009));
    EXPECT_EQ(Operand(Codes[1], 0x3009), std::vector<uint8_t>{4});
    EXPECT_EQ(Operand(Codes[1], 0x301D), std::vector<uint8_t>{2});
    for (uint16_t Always : {0xB020, 0xB021, 0xB022, 0x9023, 0x9024, 0x300E, 0x303B, 0x5041})
        EXPECT_TRUE(HasCode(Codes[1], Always)) << std::hex << Always;
}

// Unequal columns filling the page's 8640 twips of text: each column's width, and the gap
// after every column but the last, in the order the columns come.
TEST_F(WordWriterTest, UnequalColumnsKeepTheirWidthsAndGaps) {
    TWritten W;
    ASSERT_TRUE(
        FromRtf(R"({\rtf1\ansi\sectd\cols2\colno1\colw3040\colsr600\colno2\colw5000 a\par})", W));
    TPlc Sed;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfsed), SedSize, Sed));
    TSed D;
    ASSERT_TRUE(DecodeSed(Sed.Element(0), D));
    std::vector<uint8_t> Codes;
    ASSERT_TRUE(ReadSepx(W.Doc, D.FcSepx, Codes));
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Columns;
    TSprmWalker Walk(Codes, true);
    TSprm S;
    while (Walk.Next(S))
        if (S.Code == 0xF203 || S.Code == 0xF204)
            Columns.push_back({S.Code, {S.Operand.begin(), S.Operand.end()}});
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Expected = {
        {0xF203, {0, 0xE0, 0x0B}}, // column 1: 3040 wide
        {0xF204, {0, 0x58, 0x02}}, // then a gap of 600
        {0xF203, {1, 0x88, 0x13}}, // column 2: 5000 wide
    };
    EXPECT_EQ(Columns, Expected);
}

// The font a SYMBOL field names is in the font table even when no text is in it.
TEST_F(WordWriterTest, FontOfASymbolFieldIsWritten) {
    TWritten W;
    ASSERT_TRUE(FromRtf(
        R"({\rtf1\ansi a{\field{\*\fldinst SYMBOL 74 \\f "Webdings"}{\fldrslt J}}\par})", W));
    std::vector<TFfn> Fonts;
    ASSERT_TRUE(DecodeFontTable(W.TableBytes(TFibTable::Sttbfffn), true, Fonts));
    bool Found = false;
    for (const TFfn& F : Fonts)
        Found = Found || F.Name == u"Webdings";
    EXPECT_TRUE(Found);
}

// Lists: one definition and one override per list in use, paragraphs naming it.
TEST_F(WordWriterTest, ListTables) {
    TWritten W;
    ASSERT_TRUE(FromRtf(
        R"({\rtf1\ansi{\*\listtable{\list\listtemplateid1\listsimple{\listlevel\levelnfc23)"
        R"(\leveljc0\levelfollow0\levelstartat1{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360)"
        R"(\li720\tx720}\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}})"
        R"(\pard\ls1\fi-360\li720 one\par\pard\ls1\fi-360\li720 two\par\pard plain\par})",
        W));
    std::vector<TLstf> Lists;
    ASSERT_TRUE(DecodePlfLst(W.TableBytes(TFibTable::PlfLst), Lists));
    ASSERT_EQ(Lists.size(), 1u);
    EXPECT_TRUE(Lists[0].Simple());
    ASSERT_EQ(Lists[0].Levels.size(), 1u);
    EXPECT_EQ(Lists[0].Levels[0].Nfc, 23);
    EXPECT_EQ(Lists[0].Levels[0].Text, u"\u2022");
    // The level's tab stop: the length byte counts the bytes after it.
    bool Tabs = false;
    const std::vector<uint8_t> TabOp = Operand(Lists[0].Levels[0].ParCodes, 0xC615, &Tabs);
    ASSERT_TRUE(Tabs);
    EXPECT_EQ(TabOp, (std::vector<uint8_t>{0, 1, 0xD0, 0x02, 0}));
    EXPECT_TRUE(HasCode(Lists[0].Levels[0].ChpCodes, 0x6887));
    EXPECT_TRUE(HasCode(Lists[0].Levels[0].ChpCodes, 0x4888));
    std::vector<TLfo> Lfos;
    ASSERT_TRUE(DecodePlfLfo(W.TableBytes(TFibTable::PlfLfo), Lfos));
    ASSERT_EQ(Lfos.size(), 1u);
    EXPECT_EQ(Lfos[0].Lsid, Lists[0].Lsid);
    const std::vector<uint8_t> One = W.PropsAt(TFkpKind::Papx, 0);
    EXPECT_EQ(Operand(TBytes(One).subspan(2), 0x460B), (std::vector<uint8_t>{1, 0}));
    const std::vector<uint8_t> Plain =
        W.PropsAt(TFkpKind::Papx, uint32_t(W.Story(TStory::Main).find(u"plain")));
    EXPECT_FALSE(HasCode(TBytes(Plain).subspan(2), 0x460B));
}

// A 2 x 2 PNG picture.
constexpr const char* PngHex =
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001149444154789c63"
    "f8cfc000440c60f23f001bf203fdf3e74bb10000000049454e44ae426082";

std::vector<uint8_t> FromHex(std::string_view Hex) {
    std::vector<uint8_t> Out;
    for (size_t I = 0; I + 1 < Hex.size(); I += 2)
        Out.push_back(uint8_t(std::stoi(std::string(Hex.substr(I, 2)), nullptr, 16)));
    return Out;
}

// A picture is the character 1 marked special whose run points at its record in "Data": the
// header with its size and scales, the shape and the PNG blip holding the image's bytes.
TEST_F(WordWriterTest, PictureRecords) {
    TWritten W;
    ASSERT_TRUE(FromRtf(std::string(R"({\rtf1\ansi a{\pict\pngblip\picw2\pich2\picwgoal600)"
                                    R"(\pichgoal300\picscalex50 )") +
                            PngHex + "}b\\par}",
                        W));
    EXPECT_EQ(W.Story(TStory::Main), u"a\x01"
                                     u"b\r");
    EXPECT_TRUE(W.Fib.HasPictures());
    const std::vector<uint8_t> Run = W.PropsAt(TFkpKind::Chpx, 1);
    EXPECT_EQ(Operand(Run, 0x0855), std::vector<uint8_t>{1});
    bool Found = false;
    const std::vector<uint8_t> Location = Operand(Run, 0x6A03, &Found);
    ASSERT_TRUE(Found);
    const uint32_t At = U32At(Location, 0);
    TPicf Picf;
    ASSERT_TRUE(DecodePicf(W.Data, At, Picf));
    EXPECT_EQ(Picf.MappingMode, 100);
    EXPECT_EQ(Picf.Width, 600);
    EXPECT_EQ(Picf.Height, 300);
    EXPECT_EQ(Picf.ScaleX, 500);
    EXPECT_EQ(Picf.ScaleY, 1000);
    // Not cropped, no borders, no origin shift, no further properties.
    EXPECT_TRUE(std::all_of(W.Data.begin() + long(At) + 36, W.Data.begin() + long(At + PicfSize),
                            [](uint8_t B) { return B == 0; }));
    TArtHeader Shape, Fsp, Opt, Bse;
    ASSERT_TRUE(DecodeArtHeader(W.Data, At + PicfSize, Shape));
    EXPECT_EQ(Shape.Type, 0xF004);
    ASSERT_TRUE(DecodeArtHeader(W.Data, At + PicfSize + 8, Fsp));
    EXPECT_EQ(Fsp.Instance, 75);
    ASSERT_TRUE(DecodeArtHeader(W.Data, At + PicfSize + 8 + 16, Opt));
    EXPECT_EQ(Opt.Type, 0xF00B);
    EXPECT_EQ(Opt.Instance, 2); // the aspect ratio is kept
    const size_t BseAt = At + PicfSize + 8 + Shape.Length;
    ASSERT_TRUE(DecodeArtHeader(W.Data, BseAt, Bse));
    EXPECT_EQ(Bse.Type, 0xF007);
    EXPECT_EQ(Bse.Instance, 6);
    // The blip holds the picture's PNG file (as the program keeps it packed).
    ASSERT_EQ(At + Picf.Size, BseAt + 8 + Bse.Length);
    const size_t ImageSize = U32At(W.Data, BseAt + 8 + 20) - 25;
    ASSERT_EQ(Bse.Length, 36 + ImageSize + 25);
    const std::vector<uint8_t> Png = FromHex(PngHex);
    const auto Image = W.Data.begin() + long(At + Picf.Size - ImageSize);
    EXPECT_TRUE(std::equal(Png.begin(), Png.begin() + 16, Image));
}

// A picture whose image has nothing to show (its bytes are no PNG, so no rendering is made of
// them) is left out of the file: no picture character, no record; the text around it stays.
TEST_F(WordWriterTest, PictureThatDoesNotDecodeIsLeftOut) {
    TWritten W;
    ASSERT_TRUE(FromRtf(
        R"({\rtf1\ansi a{\pict\pngblip\picw2\pich2 000102030405060708090a0b0c0d0e0f}b\par})", W));
    EXPECT_EQ(W.Story(TStory::Main), u"ab\r");
    EXPECT_FALSE(W.Fib.HasPictures());
    EXPECT_TRUE(W.Data.empty());
}

// A bullet picture of a list is written as an object inside the "_PictureBullets" bookmark at
// the end of the text, its level names it, and the document stays as it was.
TEST_F(WordWriterTest, PictureBulletsAtTheEnd) {
    TDoc Doc(true);
    ASSERT_TRUE(mv::test::LoadRtfFromMemory(
        Doc,
        std::string(R"({\rtf1\ansi{\*\listtable{\list\listtemplateid1\listsimple{\listlevel)"
                    R"(\levelnfc23\leveljc0\levelfollow0\levelstartat1{\leveltext\'01\u8226 ?;})"
                    R"({\levelnumbers;}\fi-360\li720}\listid7}}{\*\listoverridetable{\listoverride)"
                    R"(\listid7\listoverridecount0\ls1}}\pard\ls1\fi-360\li720 one\par)"
                    R"(\pard pic {\pict\pngblip\picw2\pich2 )") +
            PngHex + "}\\par}"));
    ASSERT_FALSE(Doc.Lists.empty());
    ASSERT_FALSE(Doc.Objects.empty());
    Doc.Lists[0]->Levels[0].PictureBullet = Doc.Objects[0].get();
    const std::vector<std::string> Before = mv::test::DescribeWrittenBody(Doc);
    const size_t Fields = Doc.Fields.size();
    TWritten W;
    ASSERT_TRUE(Decode(WriteDoc(Doc), W));
    EXPECT_EQ(mv::test::DescribeWrittenBody(Doc), Before);
    EXPECT_EQ(Doc.Fields.size(), Fields);
    Doc.Lists[0]->Levels[0].PictureBullet = nullptr;

    const std::u16string T = W.Story(TStory::Main);
    EXPECT_EQ(T.substr(T.size() - 3), u"\x01\x01\r"); // the text's picture, then the bullet
    TSttb Names;
    ASSERT_TRUE(DecodeSttb(W.TableBytes(TFibTable::Sttbfbkmk), true, Names));
    EXPECT_EQ(Names.Strings, std::vector<std::u16string>{u"_PictureBullets"});
    TPlc Starts, Ends;
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfbkf), 4, Starts));
    ASSERT_TRUE(DecodePlc(W.TableBytes(TFibTable::Plcfbkl), 0, Ends));
    EXPECT_EQ(Starts.Positions[0], T.size() - 2);
    EXPECT_EQ(Ends.Positions[0], T.size() - 1);
    std::vector<TLstf> Lists;
    ASSERT_TRUE(DecodePlfLst(W.TableBytes(TFibTable::PlfLst), Lists));
    ASSERT_EQ(Lists.size(), 1u);
    EXPECT_EQ(Operand(Lists[0].Levels[0].ChpCodes, 0x4888), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(Operand(Lists[0].Levels[0].ChpCodes, 0x6887), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A selection that ends inside a paragraph ends with a paragraph mark; a field whose start
// lies outside the selection is not ended in it.
TEST_F(WordWriterTest, SelectionRange) {
    TDoc Doc(true);
    ASSERT_TRUE(mv::test::LoadRtfFromMemory(
        Doc, R"({\rtf1\ansi ab{\field{\*\fldinst{ PAGE }}{\fldrslt{12}}}cdef\par})"));
    TDocRange R;
    R.From = {0, 3}; // inside the field's result
    R.To = {0, 6};
    TWritten W;
    ASSERT_TRUE(Decode(WriteDoc(Doc, &R), W));
    const std::u16string T = W.Story(TStory::Main);
    EXPECT_EQ(T.back(), u'\r');
    EXPECT_EQ(T.find(u'\x15'), std::u16string::npos);
    EXPECT_FALSE(W.Fib.Table(TFibTable::PlcffldMom).Present());
}

// Saving to a file goes through the safe save and leaves a file other readers open.
using mv::test::RunCommand;

// Documents written as files: the independent compound-file reader lists the streams, and
// the other office suite converts every file to the document's text in one call.
TEST_F(WordWriterTest, OtherProgramsReadTheFiles) {
    struct TCase {
        const char* Name;
        const char* Rtf;
        const char* Text; // as the suite's text export gives it (UTF-8)
    };
    const std::string Picture =
        std::string(R"({\rtf1\ansi before {\pict\pngblip\picw2\pich2 )") + PngHex + "} after\\par}";
    const TCase Cases[] = {
        {"picture", Picture.c_str(), "before  after"},
        {"plain",
         R"({\rtf1\ansi{\info{\title Plain title}{\author Ann Writer}}Hello world\par Second line\par})",
         "Hello world\nSecond line"},
        {"euro", R"({\rtf1\ansi Price 5\'80 {\b bold}\emdash end\par})",
         "Price 5\xE2\x82\xAC bold\xE2\x80\x94"
         "end"},
        {"styles",
         R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\b heading 1;}{\s20\i Mine;}})"
         R"(\pard\s1 Head\par\pard\s20 Body text\par})",
         "Head\nBody text"},
        {"sections", R"({\rtf1\ansi one\sect\sectd\sbkodd two\par})", "one\ntwo"},
        {"fields",
         R"({\rtf1\ansi a{\*\bkmkstart m}b{\field{\*\fldinst{ QUOTE "x" }}{\fldrslt{x}}}c{\*\bkmkend m}\par})",
         "abxc"},
        {"notes",
         R"({\rtf1\ansi text{\super\chftn{\footnote\pard\plain{\super\chftn} foot}} more\par})",
         "text1 more"},
        {"headers",
         R"({\rtf1\ansi{\header\pard\plain head\par}{\footer\pard\plain foot\par}body\par})",
         "body"},
        {"unicode",
         R"({\rtf1\ansi{\info{\title \u1055?\u1088?\u1080?\u1074?\u1077?\u1090?}}D\u1044?\u8194?x\par})",
         "D\xD0\x94\xE2\x80\x82x"},
        {"lists",
         R"({\rtf1\ansi{\*\listtable{\list\listtemplateid1\listsimple{\listlevel\levelnfc0)"
         R"(\leveljc0\levelfollow0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360)"
         R"(\li720}\listid7}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}})"
         R"(\pard\ls1\fi-360\li720 one\par\pard\ls1\fi-360\li720 two\par})",
         "    1. one\n    2. two"},
    };
    std::vector<fs::path> Files;
    for (const TCase& C : Cases) {
        TDoc Doc(true);
        ASSERT_TRUE(mv::test::LoadRtfFromMemory(Doc, C.Rtf)) << C.Name;
        Doc.FileName = (Dir / (std::string(C.Name) + ".doc")).string();
        TDocSavingOptions O;
        O.Format = dfmtWord97;
        O.Flags = dsfCopy;
        Doc.GetMainTextRange(O.Range);
        ASSERT_EQ(DocFiles(Doc).SaveToFile(O), 0) << C.Name;
        Files.push_back(Doc.FileName);
    }
    std::string Python;
    for (const char* Py : {"/usr/bin/python3", "python3"})
        if (Python.empty() &&
            std::system((std::string(Py) + " -c 'import olefile' >/dev/null 2>&1").c_str()) == 0)
            Python = Py;
    if (!Python.empty()) {
        std::string Cmd = Python +
                          " -c \"import sys, olefile\nfor f in sys.argv[1:]:\n"
                          "    o = olefile.OleFileIO(f, raise_defects=olefile.DEFECT_INCORRECT)\n"
                          "    m = o.get_metadata()\n"
                          "    print(sorted('/'.join(p) for p in o.listdir()), m.codepage,\n"
                          "          m.title, m.author)\"";
        for (const fs::path& F : Files)
            Cmd += " '" + F.string() + "'";
        const std::string Out = RunCommand(Cmd + " 2>&1");
        // Every file has its summary information: the plain file's title and author in code
        // page 1252, the Russian title in UTF-16 under code page 1200 (this reader gives its
        // bytes, zeros left out).
        std::string Expected;
        for (const TCase& C : Cases) {
            const std::string Name = C.Name;
            Expected += Name == "picture"
                            ? "['\\x05SummaryInformation', '1Table', 'Data', 'WordDocument'] "
                            : "['\\x05SummaryInformation', '1Table', 'WordDocument'] ";
            Expected += Name == "plain"     ? "1252 b'Plain title' b'Ann Writer'\n"
                        : Name == "unicode" ? "1200 b'\\x1f\\x04@\\x048\\x042\\x045\\x04B\\x04' None\n"
                                            : "1252 None None\n";
        }
        EXPECT_EQ(Out, Expected);
    } else {
        std::fprintf(stderr, "no python3 with olefile: the compound-file check is skipped\n");
    }
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no soffice: the text check is skipped";
    const fs::path OutDir = Dir / "txt";
    std::string Cmd = "soffice -env:UserInstallation=file://" + (Dir / "profile").string() +
                      " --headless --convert-to txt:Text --outdir '" + OutDir.string() + "'";
    for (const fs::path& F : Files)
        Cmd += " '" + F.string() + "'";
    RunCommand(Cmd + " >/dev/null 2>&1");
    for (size_t I = 0; I < Files.size(); ++I) {
        std::ifstream In(OutDir / (std::string(Cases[I].Name) + ".txt"), std::ios::binary);
        std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
        while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
            Text.pop_back();
        std::string Clean;
        for (char Ch : Text)
            if (Ch != '\r' && Ch != '\x0C') Clean += Ch;
        EXPECT_EQ(Clean, Cases[I].Text) << Cases[I].Name;
    }
    // The suite shows the titles and the author the files carry (its web page export puts
    // them in the page's head).
    const fs::path HtmlDir = Dir / "html";
    RunCommand("soffice -env:UserInstallation=file://" + (Dir / "profile").string() +
               " --headless --convert-to html --outdir '" + HtmlDir.string() + "' '" +
               (Dir / "plain.doc").string() + "' '" + (Dir / "unicode.doc").string() +
               "' >/dev/null 2>&1");
    const auto Head = [&](const char* Name) {
        std::ifstream In(HtmlDir / Name, std::ios::binary);
        std::string Html((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        return Html.substr(0, Html.find("</head>"));
    };
    const std::string Plain = Head("plain.html");
    EXPECT_NE(Plain.find("<title>Plain title</title>"), std::string::npos) << Plain;
    EXPECT_NE(Plain.find("Ann Writer"), std::string::npos) << Plain;
    const std::string Russian = Head("unicode.html");
    EXPECT_NE(Russian.find("<title>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</title>"),
              std::string::npos)
        << Russian;
}

} // namespace
} // namespace mv::word
