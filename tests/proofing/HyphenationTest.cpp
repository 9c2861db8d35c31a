// Hyphenation: the syllable rule, the patterns that confirm, move or veto its breaks, the
// user's words and the exception words that override them, the data file and its damage, and
// the settings the user words live in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "proofing/Hyphenation.h"
#include "proofing/Hyphenator.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

constexpr int32_t English = 0x0409, German = 0x0407, French = 0x040C, Spanish = 0x0C0A,
                  Russian = 0x0419, Italian = 0x0410;

// Records the boxes shown; queued ones stay in the queue for the test to count.
class TRecordingPresenter : public TMsgDlgPresenter {
public:
    std::vector<std::string> Shown;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Shown.push_back(Form.Text);
        return mrOk;
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

class HyphenationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = FoundationHooks();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        ClearPendingMsgDlgs();
    }
    void TearDown() override {
        ClearPendingMsgDlgs();
        SetFoundationHooks(Saved);
    }
    // A data file with these blocks, written to the scratch folder.
    std::filesystem::path WriteData(const std::map<uint32_t, THyphBlock>& Blocks) {
        const std::vector<uint8_t> bytes = BuildHyphDataFile(Blocks);
        return WriteBytes(std::string(bytes.begin(), bytes.end()));
    }
    std::filesystem::path WriteBytes(const std::string& Bytes) {
        const std::filesystem::path p = Dir / HyphDataFileName;
        test::WriteFileBytes(p, Bytes);
        return p;
    }
    static std::vector<int32_t> Points(const TLangHyphData& Data, const AnsiString& Word) {
        std::vector<int32_t> p{99}; // cleared by Hyphenate
        Data.Hyphenate(Word, p);
        return p;
    }

    TFoundationHooks Saved;
    TRecordingPresenter Presenter;
    test::TempDir Dir;
};

TLangHyphData WithPatterns(int32_t Lang, std::vector<std::string> Patterns) {
    TLangHyphData d(Lang);
    d.SetData(THyphBlock{std::move(Patterns), {}});
    return d;
}

// ---- The method --------------------------------------------------------------------------

TEST_F(HyphenationTest, SyllableRuleProposesBreaks) {
    // Without patterns the syllable rule's breaks all stay.
    struct {
        int32_t Lang;
        const char* Word;
        const char* Form;
    } cases[] = {
        {English, "water", "wa-ter"},
        {English, "better", "bet-ter"},
        {Italian, "certo", "cer-to"},
        {Italian, "sempre", "sem-pre"},
        {English, "computer", "com-pu-ter"},
        // At least two letters before a break, and three characters after it in English.
        {English, "table", "table"},
        {English, "tree", "tree"},
        {English, "cat", "cat"},
        // No break right after the word's leading consonants.
        {Italian, "strada", "stra-da"},
        // English prefixes are broken as the table gives, the rest on its own.
        {English, "undo", "un-do"},
        {English, "afterwards", "af-ter-wards"},
        {English, "microscope", "mi-cro-scope"},
        {English, "airs", "air-s"},
        // A prefix as long as the word is no prefix.
        {English, "over", "over"},
    };
    for (const auto& c : cases) {
        const TLangHyphData d = WithPatterns(c.Lang, {});
        EXPECT_EQ(d.HyphenateByPatterns(c.Word), c.Form) << c.Word;
    }
}

TEST_F(HyphenationTest, PatternValuesMoveOrVetoBreaks) {
    struct {
        int32_t Lang;
        std::vector<std::string> Patterns;
        const char* Word;
        const char* Form;
    } cases[] = {
        // An odd value at the break confirms it.
        {Italian, {"m1p"}, "sempre", "sem-pre"},
        {Italian, {"m3p"}, "sempre", "sem-pre"},
        // Even at the break and 5, 7 or 9 one letter to the left: one letter left.
        {Italian, {"e5m2p"}, "sempre", "se-mpre"},
        // Even with 5 two letters to the left: two letters left.
        {Italian, {"t5a", "s2t"}, "fantastico", "fan-t-asti-co"},
        // ... unless a hyphen would then stand right before it: nothing else moves it, so
        // it goes.
        {English, {"5pu", "u2t"}, "computer", "com-puter"},
        // Other languages: even at the break, even on its left and nothing on its right: gone.
        {Italian, {"e4m2p"}, "sempre", "sempre"},
        // ... but with any odd value on its left it moves one letter left.
        {Italian, {"e1m2p"}, "sempre", "se-mpre"},
        // English: even at the break, next letter a consonant, at least four characters
        // after it: one letter right; here the letter after the next one is followed by a
        // hyphen, so the break is dropped instead.
        {English, {"m2p"}, "computer", "compu-ter"},
        // English: even with 3 on its left and no room to move right: one letter left.
        {English, {"3t2t"}, "better", "be-tter"},
        // English: even with nothing that moves it: gone.
        {English, {"t2t"}, "better", "better"},
        // A pattern counts only where it first occurs: "e2" at the first "e" of "sempre"
        // does not reach the second one.
        {Italian, {"e2"}, "sempre", "sem-pre"},
        // "?" matches any letter; no value on the left counts as not even.
        {Italian, {"m2?"}, "sempre", "se-mpre"},
    };
    for (const auto& c : cases) {
        const TLangHyphData d = WithPatterns(c.Lang, c.Patterns);
        EXPECT_EQ(d.HyphenateByPatterns(c.Word), c.Form)
            << c.Word << " with " << ::testing::PrintToString(c.Patterns);
    }
}

TEST_F(HyphenationTest, UserWordsOverrideExceptionsAndPatterns) {
    TLangHyphData d(English);
    d.SetData(THyphBlock{{"m1p"}, {{"computer", 1u << 5}, {"table", 1u << 2}, {"via", 1u << 1}}});
    EXPECT_EQ(Points(d, "computer"), (std::vector<int32_t>{5})); // the exception word
    EXPECT_EQ(Points(d, "Table"), (std::vector<int32_t>{2}));    // looked up in lower case
    EXPECT_EQ(Points(d, "water"), (std::vector<int32_t>{2}));    // the method
    EXPECT_EQ(Points(d, "cat"), (std::vector<int32_t>{}));       // too short

    d.SetUserLines({"com-bi-na-tion", "Com-pu-ter", "t-a-b-le"});
    EXPECT_EQ(Points(d, "COMPUTER"), (std::vector<int32_t>{3, 5})); // any case
    EXPECT_EQ(Points(d, "table"), (std::vector<int32_t>{1, 2, 3})); // even a short syllable
    EXPECT_EQ(Points(d, "combination"), (std::vector<int32_t>{3, 5, 7}));
    // The lists are sorted by word, each form with the line it came from.
    ASSERT_EQ(d.UserWords.size(), 3u);
    EXPECT_EQ(d.UserWords[0].Word, "combination");
    EXPECT_EQ(d.UserWords[1].Word, "Computer");
    EXPECT_EQ(d.UserWords[1].Line, 1);
    EXPECT_EQ(d.UserForms[2], "t-a-b-le");

    // A language without data still has its user words.
    TLangHyphData none(German);
    none.SetUserLines({"Was-ser"});
    EXPECT_EQ(Points(none, "wasser"), (std::vector<int32_t>{3}));
    EXPECT_EQ(Points(none, "kinder"), (std::vector<int32_t>{}));
}

// ---- The data file -----------------------------------------------------------------------

TEST_F(HyphenationTest, DataFileRoundTrip) {
    // Exception words of every value size, front-coded against each other.
    const std::vector<THyphException> words = {
        {"table", 0x04},
        {"tables", 0x24},
        {"tablespoonfuls", 0x1224},                   // 14 letters: two bytes
        {"counterrevolutionaries", 0x2A9248},         // 22 letters: three bytes
        {"antidisestablishmentarianism", 0x8A4A9248}, // 28 letters: four bytes
    };
    const auto path =
        WriteData({{9, THyphBlock{{".ab1c", "x2y"}, words}}, {7, THyphBlock{{"s1s"}, {}}}});
    THyphManager m(path, nullptr);
    ASSERT_TRUE(m.Valid());
    const TLangHyphData& en = m.GetLangData(English);
    EXPECT_TRUE(en.HasData);
    EXPECT_EQ(en.Patterns, (std::vector<std::string>{".ab1c", "x2y"}));
    ASSERT_EQ(en.Exceptions.size(), words.size());
    for (const THyphException& w : words) {
        std::vector<int32_t> expect;
        for (int32_t n = 1; n < int32_t(w.Word.size()); ++n)
            if (w.Points >> n & 1u) expect.push_back(n);
        EXPECT_EQ(Points(en, w.Word), expect) << w.Word;
    }
    // The same object on every request, by locale or primary language.
    EXPECT_EQ(&m.GetLangData(0x0809), &en);
    EXPECT_EQ(&m.GetLangData(9), &en);
    EXPECT_EQ(m.GetLangData(German).Patterns, (std::vector<std::string>{"s1s"}));
    EXPECT_EQ(PendingMsgDlgCount(), 0u);
    EXPECT_TRUE(Presenter.Shown.empty());
}

TEST_F(HyphenationTest, MissingLanguageIsReportedOnce) {
    const auto path = WriteData({{9, THyphBlock{{"a1b"}, {}}}, {12, THyphBlock{}}});
    THyphManager m(path, nullptr);
    EXPECT_FALSE(m.GetLangData(German).HasData);
    m.GetLangData(German);
    ASSERT_EQ(PendingMsgDlgCount(), 1u);
    // A language whose block is empty is missing too. (An empty block is still a block of
    // data: the writer deflates even an empty one, so build the entry by hand.)
    std::vector<uint8_t> bytes = BuildHyphDataFile({{9, THyphBlock{{"a1b"}, {}}}});
    const size_t dir = bytes.size() - 4 - 12;
    const uint8_t entry[12] = {12, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.begin() + long(dir) + 12, entry, entry + 12);
    bytes[bytes.size() - 4] = 24;
    ClearPendingMsgDlgs();
    THyphManager m2(WriteBytes(std::string(bytes.begin(), bytes.end())), nullptr);
    EXPECT_FALSE(m2.GetLangData(French).HasData);
    EXPECT_TRUE(m2.GetLangData(English).HasData);
    EXPECT_EQ(PendingMsgDlgCount(), 1u);
    EXPECT_TRUE(Presenter.Shown.empty());
}

TEST_F(HyphenationTest, DamagedFilesGiveTheirMessagesAndNoData) {
    const std::vector<uint8_t> good = BuildHyphDataFile({{9, THyphBlock{{"a1b"}, {{"ab", 2}}}}});
    const std::string goodBytes(good.begin(), good.end());
    const size_t dirAt = good.size() - 16; // one entry, then its size
    auto withU32 = [&](size_t At, uint32_t V) {
        std::string s = goodBytes;
        for (int i = 0; i < 4; ++i)
            s[At + size_t(i)] = char(V >> (8 * i));
        return s;
    };
    const std::string cannotOpen = "Cannot open file";
    const std::string corrupt = "is of a wrong version, or is corrupted";
    struct {
        const char* Name;
        std::string Bytes;
        const std::string& Message; // the box shown (at opening or at the language's load)
        bool Valid;
    } cases[] = {
        {"empty", "", cannotOpen, false},
        {"shorter than the signature", goodBytes.substr(0, 3), cannotOpen, false},
        {"wrong signature", withU32(0, 0xAA07C3D3), corrupt, false},
        {"signature only", goodBytes.substr(0, 4), cannotOpen, false},
        {"directory larger than the file", withU32(good.size() - 4, 0x7FFFFFF0), cannotOpen, false},
        {"truncated inside the block", goodBytes.substr(0, 10) + goodBytes.substr(dirAt), corrupt,
         true},
        {"block offset past the directory", withU32(dirAt + 4, uint32_t(dirAt)), corrupt, true},
        {"block offset in the signature", withU32(dirAt + 4, 0), corrupt, true},
        {"block size past the directory", withU32(dirAt + 8, 0xFFFFFFF0), corrupt, true},
        {"block not deflated",
         [&] {
             std::string s = goodBytes;
             for (size_t i = 4; i < dirAt; ++i)
                 s[i] = 'x';
             return s;
         }(),
         corrupt, true},
    };
    for (const auto& c : cases) {
        Presenter.Shown.clear();
        ClearPendingMsgDlgs();
        THyphManager m(WriteBytes(c.Bytes), nullptr);
        EXPECT_EQ(m.Valid(), c.Valid) << c.Name;
        const TLangHyphData& d = m.GetLangData(English);
        m.GetLangData(German);
        EXPECT_FALSE(d.HasData) << c.Name;
        EXPECT_EQ(Points(d, "water"), (std::vector<int32_t>{})) << c.Name;
        ASSERT_EQ(Presenter.Shown.size(), 1u) << c.Name;
        EXPECT_NE(Presenter.Shown[0].find(c.Message), std::string::npos)
            << c.Name << ": " << Presenter.Shown[0];
        EXPECT_NE(Presenter.Shown[0].find(m.FileName()), std::string::npos) << c.Name;
        // Only a readable directory lets a missing language be reported (German here).
        EXPECT_EQ(PendingMsgDlgCount(), c.Valid ? 1u : 0u) << c.Name;
    }
}

TEST_F(HyphenationTest, BlockCountsThatDoNotFitAreRejected) {
    THyphBlock b;
    ASSERT_TRUE(ParseHyphBlock(BuildHyphBlock(THyphBlock{{"a1b"}, {{"abc", 2}}}), b));
    const std::string raw = BuildHyphBlock(THyphBlock{{"a1b"}, {{"abc", 2}}});
    struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"pattern count past the end", std::string("\xFF\xFF\xFF\x7F", 4) + raw.substr(4)},
        {"word count past the end",
         raw.substr(0, 8) + std::string("\xFF\xFF\xFF\xFF", 4) + raw.substr(12)},
        {"values cut short", raw.substr(0, raw.size() - 1)},
        {"unused field missing", raw.substr(0, raw.size() - 5)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseHyphBlock(c.Bytes, b)) << c.Name;
}

TEST_F(HyphenationTest, MissingFileIsReportedAndUserWordsStillWork) {
    TIniFile ini((Dir / "settings.ini").string(), true);
    ini.Path = std::string(OptionsRootKey) + "Hyphenation\\";
    ini.WriteLongString("7", "Kin-der||Was-ser");
    ini.UpdateFile();
    TIniFile read((Dir / "settings.ini").string(), false);
    THyphManager m(Dir / "absent" / HyphDataFileName, &read);
    EXPECT_FALSE(m.Valid());
    EXPECT_EQ(PendingMsgDlgCount(), 1u); // not installed
    const TLangHyphData& de = m.GetLangData(German);
    EXPECT_EQ(PendingMsgDlgCount(), 1u); // no language message without a file
    EXPECT_EQ(Points(de, "kinder"), (std::vector<int32_t>{3}));
    EXPECT_EQ(Points(de, "hunde"), (std::vector<int32_t>{}));
    EXPECT_TRUE(Presenter.Shown.empty());
}

TEST_F(HyphenationTest, SaveSettingsWritesChangedLanguages) {
    const auto path = WriteData({{9, THyphBlock{{"a1b"}, {}}}, {7, THyphBlock{{"s1s"}, {}}}});
    {
        TIniFile ini((Dir / "in.ini").string(), true);
        ini.Path = std::string(OptionsRootKey) + "Hyphenation\\";
        ini.WriteLongString("12", "or-di-na-teur");
        ini.UpdateFile();
    }
    TIniFile source((Dir / "in.ini").string(), false);
    THyphManager m(path, &source);
    TLangHyphData& en = m.GetLangData(English);
    m.GetLangData(German);
    en.SetUserLines({"com-bi-na-tion", "ta-ble"});
    en.Changed = true;

    // Only the changed language is written.
    {
        TIniFile out((Dir / "out.ini").string(), true);
        out.Path = "kept";
        m.SaveSettings(out);
        EXPECT_EQ(out.Path, "kept");
        out.UpdateFile();
    }
    {
        TIniFile back((Dir / "out.ini").string(), false);
        back.Path = std::string(OptionsRootKey) + "Hyphenation\\";
        EXPECT_EQ(back.ReadLongString("9", "none"), "com-bi-na-tion||ta-ble");
        EXPECT_EQ(back.ReadLongString("7", "none"), "none");
        EXPECT_EQ(back.ReadLongString("12", "none"), "none");
    }
    // Writing an INI file writes every language, and first loads those the source holds.
    {
        TIniFile out((Dir / "all.ini").string(), true);
        m.SaveSettings(out, true);
        out.UpdateFile();
    }
    TIniFile all((Dir / "all.ini").string(), false);
    all.Path = std::string(OptionsRootKey) + "Hyphenation\\";
    EXPECT_EQ(all.ReadLongString("12", "none"), "or-di-na-teur");
    EXPECT_EQ(all.ReadLongString("9", "none"), "com-bi-na-tion||ta-ble");
    EXPECT_EQ(all.ReadLongString("7", "none"), "");
    // Loading French for the INI file raised no message (it is missing from the data).
    EXPECT_EQ(PendingMsgDlgCount(), 0u);
}

// ---- The compiled data -------------------------------------------------------------------

TEST_F(HyphenationTest, CompilerTakesTheLastLevelsPatterns) {
    // German in ISO 8859-1 with two levels, Russian in KOI8-R, English in UTF-8.
    test::WriteFileBytes(Dir / "de.dic", "ISO8859-1\nLEFTHYPHENMIN 2\n% compound level\n1-1\n"
                                         "haus1tuer\nNEXTLEVEL\n# a comment\n  .\xE4"
                                         "1b  % note\n\xDF"
                                         "1e\nab/c=d,1,1\nTWO 1\nx1y\n\n");
    test::WriteFileBytes(Dir / "ru.dic", "KOI8-R\n\\hyphenation{\n.\xC1\xC2\x31\xD7\n}\n");
    test::WriteFileBytes(Dir / "en.dic",
                         "UTF-8\nRIGHTHYPHENMIN 3\na2ch4\n\xEF\xAC\x80\x31\n.re1\n'a4\n");
    const std::filesystem::path out = Dir / "out.dat";
    const std::string command =
        std::string(MV_HYPHCOMPILE) + " " + out.string() + " 7=" + (Dir / "de.dic").string() +
        " 25=" + (Dir / "ru.dic").string() + " 9=" + (Dir / "en.dic").string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    THyphManager m(out, nullptr);
    // Keywords (upper case), comments, the first level, split patterns, blank lines and
    // patterns that are more than letters, digits and dots are left out; the rest is in the
    // language's code page.
    EXPECT_EQ(m.GetLangData(German).Patterns, (std::vector<std::string>{".\xE4"
                                                                        "1b",
                                                                        "\xDF"
                                                                        "1e",
                                                                        "x1y"}));
    EXPECT_EQ(m.GetLangData(Russian).Patterns, (std::vector<std::string>{".\xE0\xE1"
                                                                         "1\xE2"}));
    // A ligature the code page lacks and an apostrophe are left out.
    EXPECT_EQ(m.GetLangData(English).Patterns, (std::vector<std::string>{"a2ch4", ".re1"}));
    EXPECT_EQ(PendingMsgDlgCount(), 0u);
    // A file it cannot read fails the build.
    EXPECT_NE(std::system((std::string(MV_HYPHCOMPILE) + " " + out.string() +
                           " 7=" + (Dir / "absent.dic").string() + " 2> /dev/null")
                              .c_str()),
              0);
}

// The data file the build compiled from the installed pattern files.
class CompiledDataTest : public HyphenationTest {
protected:
    void SetUp() override {
        HyphenationTest::SetUp();
        if (!std::filesystem::exists(MV_HYPH_DATA_FILE))
            GTEST_SKIP() << MV_HYPH_DATA_FILE << " was not built";
        Manager = std::make_unique<THyphManager>(MV_HYPH_DATA_FILE, nullptr);
    }
    std::string Form(int32_t Lang, const std::string& Utf8Word) {
        const TLangHyphData& d = Manager->GetLangData(Lang);
        const AnsiString w =
            platform::WideToMultiByte(d.CodePage(), platform::Utf8ToWide(Utf8Word));
        return platform::WideToUtf8(
            platform::MultiByteToWide(d.CodePage(), d.HyphenateByPatterns(d.LowerCase(w))));
    }
    std::unique_ptr<THyphManager> Manager;
};

TEST_F(CompiledDataTest, EveryLanguageHasPatterns) {
    for (int32_t lang : {English, German, French, Spanish, Russian}) {
        const TLangHyphData& d = Manager->GetLangData(lang);
        EXPECT_TRUE(d.HasData) << lang;
        EXPECT_GT(d.Patterns.size(), 500u) << lang;
    }
    EXPECT_EQ(PendingMsgDlgCount(), 0u);
}

TEST_F(CompiledDataTest, WordsAgainstThePatterns) {
    // The method's answers with the installed patterns, checked against a separate
    // implementation of the method over several thousand words of each language.
    struct {
        int32_t Lang;
        const char* Word;
        const char* Form;
    } cases[] = {
        {English, "hyphenation", "hyp-hen-ation"},
        {English, "computer", "com-puter"},
        {English, "table", "table"},
        {English, "water", "wa-ter"},
        {English, "better", "bet-ter"},
        {English, "algorithm", "al-go-rithm"},
        {English, "processor", "pro-ces-sor"},
        {English, "beautiful", "beau-ti-ful"},
        {English, "different", "dif-fe-rent"},
        {English, "children", "child-ren"},
        {English, "yesterday", "yes-ter-day"},
        {English, "Information", "in-for-ma-tion"},
        {English, "understand", "un-der-stand"},
        {German, "Silbentrennung", "sil-ben-tren-nung"},
        {German, "Wasser", "was-ser"},
        {German, "Häuser", "häu-ser"},
        {German, "Straße", "stra-ße"},
        {German, "Zusammenarbeit", "zu-sam-me-nar-beit"},
        {French, "ordinateur", "or-di-na-teur"},
        {French, "développement", "dé-ve-lop-pe-ment"},
        {French, "nécessaire", "né-ces-sa-ire"},
        {Spanish, "biblioteca", "bib-lio-te-ca"},
        {Spanish, "ordenador", "or-de-na-dor"},
        {Russian, "программа", "про-грам-ма"},
        {Russian, "молоко", "мо-ло-ко"},
        {Russian, "Библиотека", "биб-лио-те-ка"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Form(c.Lang, c.Word), c.Form) << c.Word;
}

TEST_F(CompiledDataTest, LayoutHyphenatorReadsTheProgramsData) {
    const std::filesystem::path folder = std::filesystem::path(MV_HYPH_DATA_FILE).parent_path();
    ASSERT_EQ(setenv("MERVOLIN_DATA_DIR", folder.c_str(), 1), 0);
    FreeHyphManager();
    EXPECT_EQ(ExistingHyphManager(), nullptr);
    EXPECT_EQ(HyphDataFilePath(), folder / HyphDataFileName);
    THyphenator& h = ProofingHyphenator();
    EXPECT_TRUE(h.HasData(English));
    EXPECT_TRUE(h.HasData(Russian));
    EXPECT_FALSE(h.HasData(0x0411)); // Japanese: none
    std::vector<int32_t> points{99};
    h.Hyphenate(English, u"Hyphenation", points);
    EXPECT_EQ(points, (std::vector<int32_t>{3, 6}));
    EXPECT_EQ(ExistingHyphManager(), &GetHyphManager());
    h.Hyphenate(Russian, u"\u043C\u043E\u043B\u043E\u043A\u043E", points); // молоко
    EXPECT_EQ(points, (std::vector<int32_t>{2, 4}));
    // A word its language's code page cannot write has no points.
    h.Hyphenate(English, u"wa\u0436ter", points);
    EXPECT_EQ(points, (std::vector<int32_t>{}));
    FreeHyphManager();
    unsetenv("MERVOLIN_DATA_DIR");
}

} // namespace
} // namespace mv
