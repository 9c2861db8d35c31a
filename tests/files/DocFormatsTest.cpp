#include <gtest/gtest.h>

#include <filesystem>

#include <zlib.h>

#include "files/DocFormats.h"
#include "files/UnpackedZip.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/CompoundFileBuilder.h"
#include "tests/support/ZipFixtures.h"

namespace mv {
namespace {

using test::ReaderBody;

// A ZIP archive of stored entries (names as given), or of deflated entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& Entries,
                      bool Deflate = false) {
    std::vector<test::TRawEntry> Raw;
    for (const auto& [Name, Data] : Entries) Raw.push_back({Name, Data, Deflate});
    return test::RawZip(Raw);
}

const char* const DocxType =
    "<Types><Override ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.document.main+xml\"/></Types>";
const char* const OdtType = "application/vnd.oasis.opendocument.text";

std::string WriteHeader(uint16_t Id, uint16_t At96, size_t Size, uint32_t TextEnd = 0,
                        uint16_t ParPage = 0) {
    std::string W(Size, '\0');
    W[0] = char(Id & 0xFF), W[1] = char(Id >> 8);
    W[4] = 0, W[5] = char(0xAB);
    W[14] = char(TextEnd & 0xFF), W[15] = char(TextEnd >> 8);
    W[18] = char(ParPage);
    W[96] = char(At96 & 0xFF), W[97] = char(At96 >> 8);
    return W;
}

std::string WordFile(bool WithStream, uint16_t Ident = 0xA5EC, uint16_t Version = 193,
                     size_t Extra = 0) {
    std::vector<uint8_t> Head(1536, 0);
    Head[0] = uint8_t(Ident), Head[1] = uint8_t(Ident >> 8);
    Head[2] = uint8_t(Version), Head[3] = uint8_t(Version >> 8);
    std::vector<test::TCompoundStreamSpec> Streams;
    Streams.push_back({WithStream ? u"WordDocument" : u"Workbook", Head});
    if (Extra) Streams.push_back({u"Padding", std::vector<uint8_t>(Extra, 'p')});
    const auto B = test::BuildCompoundFile(Streams);
    return {B.begin(), B.end()};
}

class DocFormatsTest : public test::LoadTest {
protected:
    // The format a load detects (or reads, for Requested 0-6), -1 when refused.
    int32_t Detect(const std::string& Path, int32_t Requested = dfmtDetect) {
        ReaderBody = [](TDocLoadState&) { return true; };
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Path;
        O.Format = Requested;
        LoadDocument(Doc, O);
        return O.Format;
    }
};

// Detection by content, every format in turn, with the boundary cases of each probe.
TEST_F(DocFormatsTest, DetectionFixtures) {
    const std::string Encrypted = std::string(EncryptedSignature) + std::string(49, 'x');
    struct TCase {
        const char* Name;
        std::string Bytes;
        int32_t Format;
    };
    const TCase Cases[] = {
        {"lower.rtf", "{\\rtf1 x}", dfmtRtf},
        {"upper.rtf", "{\\RTF1 x}", dfmtRtf},
        {"six.rtf", "{\\rTf1", dfmtRtf},
        {"five.rtf", "{\\rtf", dfmtText}, // 5 bytes are never RTF
        {"space.rtf", " {\\rtf1 x}", dfmtText},
        {"enc59.cod", Encrypted, dfmtEncrypted},
        {"enc58.cod", Encrypted.substr(0, 58), -1}, // too short: damaged
        {"w31.wri", WriteHeader(0xBE31, 1, 256), dfmtWrite},
        {"w32.wri", WriteHeader(0xBE32, 7, 128), dfmtWrite},
        {"w96zero.wri", WriteHeader(0xBE31, 0, 256), dfmtText},
        // A page count of 0 where the rest of the header is Write's: text and paragraph
        // properties inside the file, the reserved words 0.
        {"w96zerook.wri", WriteHeader(0xBE31, 0, 384, 140, 2), dfmtWrite},
        {"w96zeroend.wri", WriteHeader(0xBE31, 0, 384, 400, 2), dfmtText},
        {"w96zeropar.wri", WriteHeader(0xBE31, 0, 384, 140, 3), dfmtText},
        {"w96zeroparlow.wri", WriteHeader(0xBE31, 0, 384, 300, 2), dfmtText},
        {"w96zerores.wri",
         [] {
             std::string W = WriteHeader(0xBE31, 0, 384, 140, 2);
             W[8] = 1;
             return W;
         }(),
         dfmtText},
        {"w129.wri", WriteHeader(0xBE31, 1, 129), dfmtText},
        {"badid.wri", WriteHeader(0xBE33, 1, 128), dfmtText},
        {"doc.docx", StoredZip({{"[Content_Types].xml", DocxType}}), dfmtDocx},
        {"dotx.docx",
         StoredZip({{"word/x.xml", "x"},
                    {"[Content_Types].xml",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.template."
                     "main+xml"}}),
         dfmtDocx},
        {"odt.odt", StoredZip({{"mimetype", OdtType}}), dfmtOdt},
        {"odtlong.odt", StoredZip({{"mimetype", std::string(OdtType) + "\n"}}), -1},
        {"plain.zip", StoredZip({{"readme.txt", "hello"}}), dfmtText},
        {"deflated.odt", StoredZip({{"mimetype", OdtType}}, true), dfmtOdt},
        // Entries that unpack to 16 MB: the probes read a few kilobytes and write nothing.
        // Not the package's type and no text either: refused as damaged or unknown.
        {"bomb.odt", StoredZip({{"mimetype", OdtType + std::string(16 << 20, ' ')}}, true),
         -1},
        {"bomb.docx",
         StoredZip({{"[Content_Types].xml", DocxType + std::string(16 << 20, ' ')}}, true),
         dfmtDocx},
        {"word.doc", WordFile(true), dfmtWord97},
        {"word6.doc", WordFile(true, 0xA5DC, 101), dfmtWord97},
        {"oldword.doc", WordFile(true, 0xA5EC, 100), -1}, // unknown: refused
        {"sheet.xls", WordFile(false), dfmtText},
        {"text.txt", "Just text.\r\n", dfmtText},
        {"empty.txt", "", dfmtText},
    };
    const auto Before = TempEntries();
    for (const TCase& C : Cases) {
        Presenter.Questions.clear();
        EXPECT_EQ(Detect(Write(C.Name, C.Bytes)), C.Format) << C.Name;
    }
    // The probes leave no unzip folder and no copy behind.
    EXPECT_EQ(TempEntries(), Before);
}

// An encrypted document with a byte of its signature changed or cut too short, and bytes that
// are no text in a file named like a binary document, are refused with the message of a
// damaged or unknown file: no question, nothing loaded. Text in such names still loads, and
// text asked for is read as text.
TEST_F(DocFormatsTest, DamagedAndUnknownDocumentsAreRefused) {
    std::string Random(300, '\0');
    uint32_t Seed = 12345;
    for (char& C : Random) {
        Seed = Seed * 1103515245u + 12345u;
        C = char(Seed >> 23);
    }
    const std::string Encrypted = std::string(EncryptedSignature) + Random.substr(0, 80);
    std::string Changed = Encrypted;
    Changed[3] = 'X';
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Refused;
    };
    const TCase Cases[] = {
        {"changed.cod", Changed, true},
        {"changed.txt", Changed, true}, // the content says so, whatever the name
        {"first.cod", "x" + Encrypted.substr(1), true},
        {"cut.cod", Encrypted.substr(0, 58), true},
        {"cut.txt", Encrypted.substr(0, 40), true},
        {"random.doc", Random, true},
        {"random.DOCX", Random, true},
        {"random.odt", Random, true},
        {"text.doc", "Plain words in a file named .doc\r\n", false},
        {"random.bin", Random, false}, // asks first, as before
        {"twochanged.bin",
         [&] {
             std::string B = Changed;
             B[0] = 'Y';
             B[9] = 'Z';
             return B;
         }(),
         false},
    };
    Presenter.Answer = mbYes;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Presenter.Questions.clear();
        Presenter.Errors.clear();
        const int32_t Format = Detect(Write(C.Name, C.Bytes));
        EXPECT_EQ(Format, C.Refused ? -1 : dfmtText);
        if (C.Refused) {
            ASSERT_EQ(Presenter.Errors.size(), 1u);
            EXPECT_NE(Presenter.Errors[0].find(C.Name), std::string::npos);
            EXPECT_NE(Presenter.Errors[0].find("damaged"), std::string::npos);
            EXPECT_TRUE(Presenter.Questions.empty());
        } else {
            EXPECT_TRUE(Presenter.Errors.empty());
        }
    }
    // Plain text asked for is read as text.
    EXPECT_EQ(Detect(Write("asked.doc", Random), dfmtText), dfmtText);
}

// A requested format is verified by its probe; codes above 6 detect.
TEST_F(DocFormatsTest, RequestedFormatIsVerified) {
    const std::string Rtf = Write("r.rtf", "{\\rtf1 x}");
    EXPECT_EQ(Detect(Rtf, dfmtRtf), dfmtRtf);
    EXPECT_EQ(Detect(Rtf, dfmtText), dfmtText); // plain text matches anything
    EXPECT_TRUE(Presenter.Questions.empty());
    // A Word 97 file loaded as RTF: the question, and Yes reads it as Word 97.
    Presenter.Answer = mbYes;
    EXPECT_EQ(Detect(Write("w.doc", WordFile(true)), dfmtRtf), dfmtWord97);
    EXPECT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Detect(Rtf, 99), dfmtRtf);
}

// Plain text with bytes text never holds asks first; UTF-16 and UTF-8 text, with or without
// a byte-order mark, is recognised and asks nothing.
TEST_F(DocFormatsTest, TextEncodingsAndTheNonTextQuestion) {
    auto Utf16 = [](const std::u16string& S, bool Big, bool Bom) {
        std::string B;
        if (Bom) B += Big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t C : S) {
            const char Lo = char(C & 0xFF), Hi = char(C >> 8);
            B += Big ? Hi : Lo;
            B += Big ? Lo : Hi;
        }
        return B;
    };
    const std::u16string Text = u"Hello, world.\r\nZweite Zeile \u00E4\u20AC.\r\n";
    struct TCase {
        const char* Name;
        std::string Bytes;
        TTextEncoding Encoding;
        int32_t Bom;
        bool Asks;
    };
    const TCase Cases[] = {
        {"le.txt", Utf16(Text, false, false), TTextEncoding::Utf16LE, 0, false},
        {"lebom.txt", Utf16(Text, false, true), TTextEncoding::Utf16LE, 2, false},
        {"be.txt", Utf16(Text, true, false), TTextEncoding::Utf16BE, 0, false},
        {"bebom.txt", Utf16(Text, true, true), TTextEncoding::Utf16BE, 2, false},
        {"u8.txt",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n",
         TTextEncoding::Utf8, 0, false},
        {"u8bom.txt", "\xEF\xBB\xBFplain\n", TTextEncoding::Utf8, 3, false},
        {"ansi.txt",
         "Gr\xFC\xDF"
         "e\n",
         TTextEncoding::Ansi, 0, false},
        {"binary.bin",
         std::string("ab\x01\x02"
                     "cd",
                     6),
         TTextEncoding::Ansi, 0, true},
        {"nul.bin", std::string("abc\0def\0\0\0", 10), TTextEncoding::Ansi, 0, true},
    };
    for (const TCase& C : Cases) {
        Presenter.Questions.clear();
        TTextEncoding Seen = TTextEncoding::Ansi;
        int32_t Bom = -1;
        ReaderBody = [&](TDocLoadState& S) {
            Seen = S.TextEncoding;
            Bom = S.TextBomLength;
            return true;
        };
        TDoc Doc(true);
        TDocOpeningOptions O;
        O.FileName = Write(C.Name, C.Bytes);
        ASSERT_TRUE(LoadDocument(Doc, O)) << C.Name;
        EXPECT_EQ(O.Format, dfmtText) << C.Name;
        EXPECT_EQ(Presenter.Questions.size(), C.Asks ? 1u : 0u) << C.Name;
        EXPECT_EQ(Seen, C.Encoding) << C.Name;
        EXPECT_EQ(Bom, C.Bom) << C.Name;
    }
    // No opens nothing.
    Presenter.Answer = mbNo;
    EXPECT_EQ(Detect(Write("binary2.bin", std::string("\x05\x06", 2))), -1);
}

// A compound file without a Word stream of more than 64 KB loads, when the user insists, as
// plain text whose second block follows the first without repeating it.
TEST_F(DocFormatsTest, LargeCompoundFileAsPlainText) {
    const std::string Bytes = WordFile(false, 0, 0, 100000);
    ASSERT_GT(Bytes.size(), 65568u);
    std::string Got;
    ReaderBody = [&](TDocLoadState& S) {
        Got = test::ConsumeInput(S);
        return true;
    };
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Write("big.xls", Bytes);
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_EQ(O.Format, dfmtText);
    EXPECT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_TRUE(Got == Bytes);
}

// The Word probe leaves the storage, its stream and the stream's first 1,536 bytes for the
// reader.
TEST_F(DocFormatsTest, WordProbeLeavesTheStream) {
    bool Seen = false;
    ReaderBody = [&](TDocLoadState& S) {
        Seen = S.WordProbe == TWordProbe::Matched && S.WordStorage && S.WordStream &&
               S.WordStreamHead.size() == 1536 && S.WordStreamHead[0] == 0xEC;
        return true;
    };
    TDoc Doc(true);
    TDocOpeningOptions O;
    O.FileName = Write("probe.doc", WordFile(true));
    ASSERT_TRUE(LoadDocument(Doc, O));
    EXPECT_TRUE(Seen);
}

// Files of other programs: Word 97 and DOCX pairs, OpenDocument text, a Write file, RTF;
// files of other programs that share the ".doc" extension are not Word 97.
TEST_F(DocFormatsTest, CorpusFiles) {
    const std::filesystem::path Word = test::CorpusPath("word");
    const std::filesystem::path Misc = test::CorpusPath("misc");
    if (Word.empty() || Misc.empty()) GTEST_SKIP() << "no shared corpus";
    Presenter.Answer = mbYes;
    int Count = 0;
    for (const auto& Folder : {Word, Misc}) {
        for (const auto& E : std::filesystem::directory_iterator(Folder)) {
            const std::string Name = E.path().filename().string();
            const std::string Ext = E.path().extension().string();
            int32_t Expected;
            if (Name.rfind("badfile", 0) == 0) continue;
            // Files of other programs named ".doc" are no format this program reads: refused.
            if (Name.find("WordPerfect") != std::string::npos ||
                Name.find("DisplayWrite") != std::string::npos)
                Expected = -1;
            else if (Ext == ".epub")
                Expected = dfmtText;
            else if (Ext == ".doc" || Ext == ".DOC")
                Expected = dfmtWord97;
            else if (Ext == ".docx")
                Expected = dfmtDocx;
            else if (Ext == ".odt")
                Expected = dfmtOdt;
            // The corpus's Write file keeps 0 in the word at offset 96 (the page count): the
            // rest of its header makes it Write.
            else if (Ext == ".wri")
                Expected = dfmtWrite;
            else if (Ext == ".rtf")
                Expected = dfmtRtf;
            else
                continue;
            if (Name.find("Old_Word_file") != std::string::npos) continue; // pre-97 Word
            EXPECT_EQ(Detect(E.path().string()), Expected) << Name;
            ++Count;
        }
    }
    EXPECT_GT(Count, 40);
}

// The archive lists its entries sorted without regard to case and extracts them; folders,
// empty entries and names that would leave the destination are not listed.
TEST(UnpackedZipTest, ListsAndExtracts) {
    test::TempDir Dir;
    const std::string Folder = Dir.path().string() + "/";
    const std::string Z = StoredZip({{"b.txt", "bee"},
                                     {"A/sub.xml", "<x/>"},
                                     {"dir/", ""},
                                     {"empty", ""},
                                     {"../evil", "x"},
                                     {"/abs", "x"},
                                     {"a/../../evil2", "x"}});
    TUnpackedZip Zip(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Z.data()), Z.size()),
                     Folder);
    ASSERT_EQ(Zip.Count(), 2);
    EXPECT_EQ(Zip.Name(0), Folder + "A/sub.xml");
    EXPECT_EQ(Zip.Name(1), Folder + "b.txt");
    std::vector<uint8_t> Out;
    ASSERT_TRUE(Zip.ExtractToMemory(Folder + "B.TXT", Out, 100));
    EXPECT_EQ(std::string(Out.begin(), Out.end()), "bee");
    ASSERT_TRUE(Zip.ExtractToMemory(Folder + "b.txt", Out, 2));
    EXPECT_EQ(Out.size(), 2u);
    EXPECT_TRUE(Zip.ExtractFile(Folder + "A\\sub.xml"));
    EXPECT_EQ(test::ReadFileBytes(Dir / "A/sub.xml"), "<x/>");
    EXPECT_FALSE(Zip.ExtractFile(Folder + "missing"));
    EXPECT_FALSE(std::filesystem::exists(Dir.path().parent_path() / "evil"));

    // An entry that unpacks to far more than its packed size allows is refused whole (a part
    // of it may be read); one of an ordinary ratio unpacks.
    const std::string Text = "Words of a document. ";
    std::string Ordinary;
    for (int i = 0; Ordinary.size() < (3u << 20); ++i)
        Ordinary += Text + std::to_string(i * 7919 % 1000003);
    const std::string Bombs = StoredZip({{"bomb.xml", std::string(16 << 20, 'a')},
                                         {"doc.xml", Ordinary}},
                                        true);
    TUnpackedZip Packed(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bombs.data()), Bombs.size()),
        Folder);
    EXPECT_FALSE(Packed.ExtractFile(Folder + "bomb.xml"));
    EXPECT_FALSE(Packed.ExtractToMemory(Folder + "bomb.xml", Out, SIZE_MAX));
    ASSERT_TRUE(Packed.ExtractToMemory(Folder + "bomb.xml", Out, 4096));
    EXPECT_EQ(Out, std::vector<uint8_t>(4096, 'a'));
    ASSERT_TRUE(Packed.ExtractToMemory(Folder + "doc.xml", Out, SIZE_MAX));
    EXPECT_EQ(std::string(Out.begin(), Out.end()), Ordinary);
    // The buffer is sized once for the entry: it never grows by doubling past what it holds.
    EXPECT_EQ(Out.capacity(), Ordinary.size());
    const std::vector<uint8_t> Fresh;
    Out = Fresh;
    Out.shrink_to_fit();
    ASSERT_TRUE(Packed.ExtractToMemory(Folder + "bomb.xml", Out, 100000));
    EXPECT_EQ(Out.capacity(), 100000u);

    // A comment, a damaged end record or a bad first byte: no entries.
    std::string Commented = Z;
    Commented[Commented.size() - 2] = 1;
    const std::string Damaged[] = {Commented, Z.substr(0, Z.size() - 1), "PK\x03", ""};
    for (const std::string& D : Damaged) {
        TUnpackedZip Bad(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(D.data()), D.size()), Folder);
        EXPECT_EQ(Bad.Count(), 0);
    }
}

// Format names by code; every code from 6 up is plain text (a detection request names no
// format of its own) and a refused load (-1) has no name.
TEST(DocFormatNameTest, NamesByCode) {
    const std::pair<int32_t, std::string> Cases[] = {
        {0, "Rich Text Format"},
        {4, "Encrypted Document"},
        {5, "Windows Write"},
        {6, "Plain Text"},
        {7, "Plain Text"},
        {1000, "Plain Text"},
        {-1, ""},
    };
    for (const auto& [Code, Name] : Cases)
        EXPECT_EQ(DocFormatName(Code), Name) << Code;
}

} // namespace
} // namespace mv
