// The Word structures read from documents other programs wrote: every .doc of the corpus
// gives its FIB, piece table, FKPs and property lists, and its text holds the words of the
// first paragraph of its .docx twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "files/UnpackedZip.h"
#include "formats/word/WordDocStructures.h"
#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"
#include "platform/ole/CompoundFile.h"
#include "tests/support/TestSupport.h"

namespace mv::word {
namespace {

namespace fs = std::filesystem;

struct TWordFile {
    std::vector<uint8_t> Doc, Table;
    TFib Fib;
};

// Opens a .doc of the corpus; false with a failure message when a step does not work.
::testing::AssertionResult OpenWordFile(const fs::path& Path, TWordFile& F) {
    auto Cf = platform::TCompoundFile::OpenFile(Path.string());
    if (!Cf) return ::testing::AssertionFailure() << "no compound file";
    auto Doc = Cf->OpenStream(u"WordDocument");
    if (!Doc || !Doc->ReadAll(F.Doc)) return ::testing::AssertionFailure() << "no WordDocument";
    if (!IsWordFibHeader(F.Doc)) return ::testing::AssertionFailure() << "no Word FIB";
    if (!DecodeFib(F.Doc, F.Fib)) return ::testing::AssertionFailure() << "FIB does not decode";
    if (F.Fib.Word97()) {
        auto Table = Cf->OpenStream(F.Fib.TableStreamName());
        if (!Table || !Table->ReadAll(F.Table))
            return ::testing::AssertionFailure() << "no table stream";
    } else {
        F.Table = F.Doc;
    }
    return ::testing::AssertionSuccess();
}

// The .doc files of corpus/word (but the damaged one) and those of corpus/misc that hold a
// Word document (the others are other programs' files of the same extension).
std::vector<fs::path> CorpusDocs() {
    std::vector<fs::path> Out;
    for (const char* Sub : {"word", "misc"}) {
        const fs::path Dir = test::CorpusPath(Sub);
        if (Dir.empty()) continue;
        for (const auto& E : fs::directory_iterator(Dir)) {
            std::string Ext = E.path().extension().string();
            std::transform(Ext.begin(), Ext.end(), Ext.begin(), ::tolower);
            if (Ext != ".doc" || E.path().filename().string().rfind("badfile", 0) == 0) continue;
            TWordFile F;
            if (std::string(Sub) == "misc" && !OpenWordFile(E.path(), F)) continue;
            Out.push_back(E.path());
        }
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

// The words (three letters or more) of the first paragraph of a .docx that has any text.
std::vector<std::string> FirstParagraphWords(const fs::path& Docx) {
    const std::string Bytes = test::ReadFileBytes(Docx);
    TUnpackedZip Zip(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()), "z/");
    std::vector<uint8_t> Xml;
    if (!Zip.ExtractToMemory("z/word/document.xml", Xml, 64 << 20)) return {};
    const std::string S(Xml.begin(), Xml.end());
    static const std::regex Para("<w:p[ >][\\s\\S]*?</w:p>"), Run("<w:t(?: [^>]*)?>([^<]*)</w:t>"),
        Word("[A-Za-z]{3,}");
    for (auto P = std::sregex_iterator(S.begin(), S.end(), Para); P != std::sregex_iterator();
         ++P) {
        std::string Text;
        const std::string Body = P->str();
        for (auto R = std::sregex_iterator(Body.begin(), Body.end(), Run);
             R != std::sregex_iterator(); ++R)
            Text += (*R)[1].str();
        std::vector<std::string> Words;
        for (auto W = std::sregex_iterator(Text.begin(), Text.end(), Word);
             W != std::sregex_iterator(); ++W)
            Words.push_back(W->str());
        if (!Words.empty()) return Words;
    }
    return {};
}

std::string Narrow(const std::u16string& S) {
    std::string Out;
    for (char16_t C : S)
        Out.push_back(C < 0x80 ? char(C) : '?');
    return Out;
}

// Every page of a BTE table decodes, and every property list in it walks to its end.
void CheckFkps(const TWordFile& F, TFibTable Bte, TFkpKind Kind, size_t& Pages) {
    TPlc Plc;
    ASSERT_TRUE(DecodePlc(FibTableBytes(F.Table, F.Fib.Table(Bte)), F.Fib.Word97() ? 4 : 2, Plc));
    for (size_t I = 0; I < Plc.Count(); ++I) {
        const uint32_t Pn = F.Fib.Word97() ? U32At(Plc.Element(I), 0) : U16At(Plc.Element(I), 0);
        const TBytes Page = HasBytes(F.Doc, size_t(Pn) * FkpPageSize, FkpPageSize)
                                ? TBytes(F.Doc).subspan(size_t(Pn) * FkpPageSize, FkpPageSize)
                                : TBytes();
        TFkp Fkp;
        ASSERT_TRUE(DecodeFkp(Page, Kind, F.Fib.Word97(), Fkp)) << "page " << Pn;
        ++Pages;
        for (const TFkpEntry& E : Fkp.Entries) {
            TSprmWalker W(Kind == TFkpKind::Chpx ? TBytes(E.Bytes) : PapxCodes(E), F.Fib.Word97());
            TSprm S;
            while (W.Next(S)) {
            }
            // A PAPX of the cb != 0 form may end in one pad byte.
            EXPECT_TRUE(!W.Truncated() || Kind == TFkpKind::Papx) << "page " << Pn;
        }
    }
}

TEST(WordCorpus, EveryDocDecodesFibPiecesPagesAndText) {
    const auto Docs = CorpusDocs();
    if (Docs.empty()) GTEST_SKIP() << "../shared/corpus/word is absent";
    size_t WordsChecked = 0, Word6Files = 0;
    for (const fs::path& Path : Docs) {
        SCOPED_TRACE(Path.filename().string());
        TWordFile F;
        ASSERT_TRUE(OpenWordFile(Path, F));
        EXPECT_GT(F.Fib.Ccp[0], 0u);
        if (F.Fib.Encrypted()) continue;

        TPieceTable Pieces;
        if (F.Fib.Word97() || F.Fib.Complex())
            ASSERT_TRUE(DecodeClx(FibTableBytes(F.Table, F.Fib.Table(TFibTable::Clx)), Pieces));
        else
            Pieces = SimplePieceTable(F.Fib);
        ASSERT_GE(Pieces.Cps.back(), F.Fib.Ccp[0]);
        std::u16string Text;
        ASSERT_TRUE(PieceText(F.Doc, Pieces, F.Fib.Word97(), 0, F.Fib.Ccp[0], Text));
        EXPECT_EQ(Text.size(), F.Fib.Ccp[0]);
        // Re-encoding the piece table gives the same table back.
        TPieceTable Again;
        ASSERT_TRUE(DecodeClx(EncodeClx(Pieces), Again));
        EXPECT_EQ(Again, Pieces);

        size_t Pages = 0;
        CheckFkps(F, TFibTable::PlcfbteChpx, TFkpKind::Chpx, Pages);
        CheckFkps(F, TFibTable::PlcfbtePapx, TFkpKind::Papx, Pages);
        EXPECT_GE(Pages, 2u);

        // Sections: every descriptor decodes and its property list walks to the end.
        TPlc Seds;
        ASSERT_TRUE(
            DecodePlc(FibTableBytes(F.Table, F.Fib.Table(TFibTable::Plcfsed)), SedSize, Seds));
        EXPECT_GE(Seds.Count(), 1u);
        for (size_t I = 0; I < Seds.Count(); ++I) {
            TSed Sed;
            std::vector<uint8_t> Codes;
            ASSERT_TRUE(DecodeSed(Seds.Element(I), Sed));
            ASSERT_TRUE(ReadSepx(F.Doc, Sed.FcSepx, Codes));
            TSprmWalker W(Codes, F.Fib.Word97());
            TSprm S;
            while (W.Next(S)) {
            }
            EXPECT_FALSE(W.Truncated());
        }

        const fs::path Twin = fs::path(Path).replace_extension(".docx");
        if (!fs::exists(Twin)) {
            EXPECT_FALSE(Text.empty());
            continue;
        }
        const std::string Narrowed = Narrow(Text);
        for (const std::string& W : FirstParagraphWords(Twin)) {
            EXPECT_NE(Narrowed.find(W), std::string::npos) << "word " << W;
            ++WordsChecked;
        }
        Word6Files += !F.Fib.Word97();
    }
    EXPECT_GT(WordsChecked, 20u);
    std::printf("%zu words of first paragraphs found; %zu Word 6/95 files\n", WordsChecked,
                Word6Files);
}

// The style sheet, font table and list tables of every .doc decode and survive a round
// trip through the writer's layout.
TEST(WordCorpus, EveryDocDecodesStylesFontsAndLists) {
    const auto Docs = CorpusDocs();
    if (Docs.empty()) GTEST_SKIP() << "../shared/corpus/word is absent";
    size_t Lists = 0;
    for (const fs::path& Path : Docs) {
        SCOPED_TRACE(Path.filename().string());
        TWordFile F;
        ASSERT_TRUE(OpenWordFile(Path, F));
        if (F.Fib.Encrypted()) continue;
        const bool W97 = F.Fib.Word97();

        TStsh Stsh, StshBack;
        ASSERT_TRUE(DecodeStsh(FibTableBytes(F.Table, F.Fib.Table(TFibTable::Stshf)), W97, Stsh));
        ASSERT_GE(Stsh.Styles.size(), 1u);
        EXPECT_FALSE(Stsh.Styles[0].Empty);
        EXPECT_EQ(Stsh.Styles[0].Sti, 0); // style 0 is the built-in normal style
        EXPECT_FALSE(Stsh.Styles[0].Name().empty());
        ASSERT_TRUE(DecodeStsh(EncodeStsh(Stsh), true, StshBack));
        EXPECT_EQ(StshBack.Styles, Stsh.Styles);

        std::vector<TFfn> Fonts, FontsBack;
        ASSERT_TRUE(
            DecodeFontTable(FibTableBytes(F.Table, F.Fib.Table(TFibTable::Sttbfffn)), W97, Fonts));
        ASSERT_GE(Fonts.size(), 1u);
        for (const TFfn& Font : Fonts)
            EXPECT_FALSE(Font.Name.empty());
        ASSERT_TRUE(DecodeFontTable(EncodeFontTable(Fonts), true, FontsBack));
        EXPECT_EQ(FontsBack, Fonts);

        // Field characters, bookmark starts and ends, drawn-object anchors.
        for (TFibTable T : {TFibTable::PlcffldMom, TFibTable::PlcffldHdr, TFibTable::PlcffldFtn}) {
            TPlc Fields;
            ASSERT_TRUE(DecodePlc(FibTableBytes(F.Table, F.Fib.Table(T)), 2, Fields));
            for (size_t I = 0; I < Fields.Count(); ++I) {
                TFld Fld;
                ASSERT_TRUE(DecodeFld(Fields.Element(I), Fld));
                EXPECT_TRUE(Fld.Ch >= 19 && Fld.Ch <= 21) << int(Fld.Ch);
            }
        }
        TPlc Starts, Ends;
        ASSERT_TRUE(DecodePlc(FibTableBytes(F.Table, F.Fib.Table(TFibTable::Plcfbkf)), 4, Starts));
        ASSERT_TRUE(DecodePlc(FibTableBytes(F.Table, F.Fib.Table(TFibTable::Plcfbkl)), 0, Ends));
        for (size_t I = 0; I < Starts.Count(); ++I) {
            TBkf Bkf;
            ASSERT_TRUE(DecodeBkf(Starts.Element(I), Bkf));
            EXPECT_LT(Bkf.EndIndex, Ends.Count());
        }
        TPlc Anchors;
        ASSERT_TRUE(DecodePlc(FibTableBytes(F.Table, F.Fib.Table(TFibTable::PlcspaMom)), FspaSize,
                              Anchors));

        if (!W97) continue;
        const TFibPair Lst = F.Fib.Table(TFibTable::PlfLst), Lfo = F.Fib.Table(TFibTable::PlfLfo);
        if (!Lst.Present()) continue;
        // The level records follow the definitions: the table runs up to the overrides.
        ASSERT_GT(Lfo.Fc, Lst.Fc);
        std::vector<TLstf> Defs, DefsBack;
        ASSERT_TRUE(DecodePlfLst(FibTableBytes(F.Table, {Lst.Fc, Lfo.Fc - Lst.Fc}), Defs));
        ASSERT_TRUE(DecodePlfLst(EncodePlfLst(Defs), DefsBack));
        EXPECT_EQ(DefsBack, Defs);
        std::vector<TLfo> Lfos, LfosBack;
        ASSERT_TRUE(DecodePlfLfo(FibTableBytes(F.Table, Lfo), Lfos));
        ASSERT_TRUE(DecodePlfLfo(EncodePlfLfo(Lfos), LfosBack));
        EXPECT_EQ(LfosBack, Lfos);
        // Every override names a list that is defined.
        for (const TLfo& O : Lfos)
            EXPECT_TRUE(std::any_of(Defs.begin(), Defs.end(),
                                    [&](const TLstf& D) { return D.Lsid == O.Lsid; }));
        Lists += Defs.size();
    }
    EXPECT_GT(Lists, 0u);
}

TEST(WordCorpus, BadHeaderIsNoWordFile) {
    MV_REQUIRE_CORPUS(Path, "word/badfile-01-bad-header.doc");
    TWordFile F;
    EXPECT_FALSE(OpenWordFile(Path, F));
}

} // namespace
} // namespace mv::word
