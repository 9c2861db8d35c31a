// Lexicon files: every word the compiler writes is found again with its exact bytes and case,
// case variants and accented words in the language's code page, known misspellings with
// corrections, text lexicons, damaged compiled lexicons refused, and the word-completion
// cache's round trip and damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"
#include "proofing/CompletionCache.h"
#include "proofing/HyphFormat.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/LexiconRegistry.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckLexicon.h"
#include "tests/proofing/AnsweringPresenter.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::lexicon_test {
namespace {

using namespace std::string_view_literals;

// Exercises the lexicon compiler, the parser, the shared-lexicon registry, the spellchecker
// description file and the completion cache, mostly by writing data and reading it back.
// Happy-path tests compile words into bytes and parse those bytes, in memory or through a
// temporary folder. Refusal tests start from good bytes and patch header fields, or wrap a
// hand-written stream in a matching header, so that one thing is wrong at a time. The registry
// tests answer message boxes from a scripted presenter. Foundation hooks and safe-save faults
// outlive the call that sets them, so a test that sets them must put them back.
constexpr uint32_t English = 0x0409, French = 0x040C, German = 0x0407, Russian = 0x0419;

// Turns a byte vector into a string, since the file-saving calls here take their content as a
// string. Zero bytes survive because the copy goes by iterators, not by a terminator.
std::string Bytes(const std::vector<uint8_t>& V) {
    return std::string(V.begin(), V.end());
}

// Overwrites four bytes in place, lowest byte first: 0x12345678 is stored as 78 56 34 12. The
// vector is not grown, so At + 4 must not exceed its size.
void PutU32(std::vector<uint8_t>& V, size_t At, uint32_t X) {
    for (int i = 0; i < 4; ++i)
        V[At + i] = uint8_t(X >> (8 * i));
}

// Reads back what PutU32 stores. Each byte is widened to uint32_t before its shift; otherwise it
// would be promoted to signed int, and a top byte of 0x80 or more shifted by 24 would not fit
// there.
uint32_t GetU32(const std::vector<uint8_t>& V, size_t At) {
    return uint32_t(V[At]) | uint32_t(V[At + 1]) << 8 | uint32_t(V[At + 2]) << 16 |
           uint32_t(V[At + 3]) << 24;
}

// A compiled lexicon around a hand-made entry stream, with the header's counts given.
std::vector<uint8_t> HandMade(std::string_view Stream, uint32_t N, uint32_t W,
                              uint32_t Lang = English, bool Corrections = false) {
    // Header layout as used throughout these tests: magic at 0, entry count at 4, size of the
    // inflated stream at 8, size of the decoded word area at 12, language at 16, corrections flag
    // in the byte at 20. Bytes not set stay zero, and the compressed stream follows directly after
    // the header.
    std::vector<uint8_t> f(CompiledLexiconHeaderSize, 0);
    PutU32(f, 0, CompiledLexiconMagic);
    PutU32(f, 4, N);
    PutU32(f, 8, uint32_t(Stream.size()));
    // The size is always the true one, so a refusal of a hand-made file comes from the stream or
    // from the N and W given, not from a wrong inflated length.
    PutU32(f, 12, W);
    PutU32(f, 16, Lang);
    f[20] = Corrections;
    const std::string packed = DeflateLexiconData(Stream, 9);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

// Undoes the compression of a compiled file so that a test can compare the front-coded bytes
// themselves. The expected size comes from the header field at offset 8. EXPECT is used because
// gtest's ASSERT macros cannot stand in a function that returns a value.
std::string InflatedStream(const std::vector<uint8_t>& File) {
    std::string out;
    EXPECT_TRUE(
        InflateHyphBlock(std::span(File).subspan(CompiledLexiconHeaderSize), out, GetU32(File, 8)));
    return out;
}

// Copies the words out in index order, so the result shows both what was decoded and how it is
// sorted, and it stays valid after the lexicon is gone.
std::vector<std::string> Entries(const TSpellcheckLexicon& L) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < L.Count(); ++i)
        out.emplace_back(L.Word(i));
    return out;
}

// Compiles and parses in one step. A failed parse is reported but the lexicon is still returned,
// so the caller's own checks then run on a lexicon that did not load.
TSpellcheckLexicon Compiled(const std::vector<std::string>& Words, uint32_t Lang,
                            bool Corrections = false) {
    TSpellcheckLexicon lex(Lang, TLexiconKind::Compiled);
    EXPECT_TRUE(lex.ParseCompiled(CompileLexicon(Words, Lang, Corrections)));
    return lex;
}

TEST(LexiconTest, EveryCompiledWordIsFoundWithItsBytes) {
    struct TCase {
        uint32_t Lang;
        std::vector<std::string> Utf8;
    };
    // Each set mixes words that differ only in case, such as "polish" and "Polish", with ones
    // sharing long prefixes, such as "a", "ab", "abc", "abcd". That stresses the ordering of
    // equals and the prefix coding together.
    const TCase cases[] = {
        {English, {"apple", "Apple",      "polish",  "Polish", "polished", "Paris",  "NASA",
                   "iPod",  "co-operate", "o'clock", "'tis",   "-ism",     "1st",    "2nd",
                   "naïve", "café",       "Zürich",  "zebra",  "a",        "I",      "aardvark",
                   "ab",    "abc",        "abcd",    "x-ray",  "X-ray",    "U.S.A.", "e.g."}},
        {French, {"élève", "Élysée", "école", "être", "garçon", "l'homme", "œuvre", "Ève", "eve"}},
        {German, {"Straße", "größer", "Größe", "Äpfel", "apfel", "über", "Über", "Haustür"}},
        {Russian, {"привет", "Москва", "москва", "ёлка", "Ёлка", "яблоко", "Яблоко", "мир"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lang);
        // Starts at 1 so that the check for 0 below also proves the conversion wrote to it.
        size_t dropped = 1;
        const std::vector<std::string> words = WordsToLexiconCodePage(c.Utf8, c.Lang, &dropped);
        ASSERT_EQ(dropped, 0u);
        TLexiconCompileStats stats;
        const std::vector<uint8_t> file = CompileLexicon(words, c.Lang, false, &stats);
        EXPECT_EQ(stats.Written, words.size());
        // Built with language 0, which none of the cases uses, so a right answer from Lang() can
        // only come from the parsed header.
        TSpellcheckLexicon lex(0, TLexiconKind::Compiled);
        ASSERT_TRUE(lex.ParseCompiled(file));
        EXPECT_EQ(lex.Lang(), c.Lang); // the header's language, not the caller's
        // Decoding gives back exactly the words written, in collation order.
        std::vector<std::string> got = Entries(lex), want = words;
        // Both lists are sorted bytewise before comparing, because the order of the input words
        // differs from the collation order in the file. The collation order itself is checked
        // separately just below.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        for (uint32_t i = 1; i < lex.Count(); ++i)
            EXPECT_LE(lex.CodePage().Compare(lex.Word(i - 1), lex.Word(i)), 0) << lex.Word(i);
        for (const std::string& w : words) {
            // The word in its own case is found; so is the entry itself among its equals.
            EXPECT_EQ(lex.Lookup(w, true), TLexiconMatch::Found) << w;
            // Compare treats case variants as equal, so FindEntry may land on any one of a run:
            // for "polish" it may return the index of "Polish".
            const int64_t at = lex.FindEntry(w);
            ASSERT_GE(at, 0) << w;
            bool exact = false;
            // Walks down from the hit while the neighbours still compare equal. The index is
            // signed 64-bit so that it can step to -1 and end the loop when the run starts at
            // entry 0.
            for (int64_t i = at; i >= 0 && lex.CodePage().Compare(w, lex.Word(uint32_t(i))) == 0;
                 --i)
                exact |= lex.Word(uint32_t(i)) == w;
            // Walks up the same run to its other end. Together the two loops cover the whole run,
            // and the exact bytes must turn up somewhere in it.
            for (int64_t i = at;
                 i < lex.Count() && lex.CodePage().Compare(w, lex.Word(uint32_t(i))) == 0; ++i)
                exact |= lex.Word(uint32_t(i)) == w;
            EXPECT_TRUE(exact) << w;
        }
    }
}

TEST(LexiconTest, WordsNotWrittenAreNotFound) {
    const TSpellcheckLexicon lex =
        Compiled({"apple", "banana", "cherry", "café", "co-operate"}, English);
    // The misses include bare prefixes ("appl", "co"), extensions ("apples"), a changed last
    // letter ("applf"), a dropped hyphen ("cooperate"), the empty string and a lone high byte. The
    // lookup ignores case, so none of them can miss merely through capitalisation.
    for (const char* w : {"appl", "apples", "applf", "bananas", "cafe", "cooperate", "co", "zebra",
                          "", "-", "\xFF", "Banana-"})
        EXPECT_EQ(lex.Lookup(w, false), TLexiconMatch::NotFound) << w;
}

TEST(LexiconTest, CapitalisationRuleOverCaseVariants) {
    // Only lower-case first letters, so capitals are found through the merged index ranges.
    const TSpellcheckLexicon lex =
        Compiled({"apple", "Paris", "NASA", "iPod", "polish", "Polish", "\xE9lan"}, English);
    // The rule the table pins down: an entry matches as written; one starting in lower case also
    // matches capitalised or all in capitals ("apple", "Apple", "APPLE"), and "Paris" also matches
    // "PARIS". Lower case never stands for a capital entry, so "paris" and "nasa" fail. An entry
    // with a capital inside, such as "iPod", is accepted in no other form.
    const struct {
        const char* Word;
        bool Found;
    } table[] = {
        {"apple", true},  {"Apple", true},   {"APPLE", true},   {"aPPLE", false},  {"Paris", true},
        {"PARIS", true},  {"paris", false},  {"NASA", true},    {"Nasa", false},   {"nasa", false},
        {"iPod", true},   {"IPOD", false},   {"Ipod", false},   {"polish", true},  {"Polish", true},
        {"POLISH", true}, {"\xC9lan", true}, {"\xC9LAN", true}, {"pOlish", false},
    };
    for (const auto& t : table) {
        EXPECT_EQ(lex.Lookup(t.Word, true) == TLexiconMatch::Found, t.Found) << t.Word;
        // With the second argument false, case is ignored, so even the rows refused above, such as
        // "aPPLE" and "IPOD", are found.
        EXPECT_EQ(lex.Lookup(t.Word, false), TLexiconMatch::Found) << t.Word;
    }
    // The first-byte ranges of both cases are merged.
    EXPECT_EQ(lex.FirstOfByte('a'), lex.FirstOfByte('A'));
    EXPECT_EQ(lex.LastOfByte('p'), lex.LastOfByte('P'));
    EXPECT_EQ(lex.FirstOfByte(0xC9), lex.FirstOfByte(0xE9));
    // A first byte that no entry starts with has no range and gives the marker value instead of an
    // index.
    EXPECT_EQ(lex.FirstOfByte('z'), LexiconNoEntry);
}

TEST(LexiconTest, FrontCodingSharesPrefixesAndTogglesCase) {
    // polish, Polish, polished: the second from p = 6 and the toggle byte, the third from
    // p = 6, "ed" and a toggle, its prefix taken from "Polish" as decoded.
    const std::vector<uint8_t> file = CompileLexicon({"polished", "Polish", "polish"}, English);
    // The first entry has no prefix byte; each later one begins with the count of bytes shared
    // with the entry before. 0x7F ends an entry, and a 0 before it flips the case of the first
    // letter. The literal is split after \x06 because "ed" would otherwise be read as more hex
    // digits, and the sv suffix keeps the embedded zeros.
    EXPECT_EQ(InflatedStream(file), std::string("polish\x7F\x06\0\x7F\x06"
                                                "ed\0\x7F"sv));
    // The word area counts each decoded word plus one byte: "polish" 6 + 1, "Polish" 6 + 1,
    // "polished" 8 + 1, giving 23.
    EXPECT_EQ(GetU32(file, 12), 7u + 7u + 9u);

    // A hand-made stream: a new part starting with "-" after nothing shared needs p = 0.
    const std::string stream("able\x7F\x02out\x7F\x00-ish\x7F\x00"
                             "Zed\x00\x7F"sv);
    TSpellcheckLexicon lex(English, TLexiconKind::Compiled);
    // Decoding goes "able"; 2 shared bytes plus "out" gives "about"; 0 shared plus "-ish"; 0
    // shared plus "Zed" with the toggle gives "zed". Their lengths plus one each are the 5 + 6 + 5
    // + 4 passed as the word area.
    ASSERT_TRUE(lex.ParseCompiled(HandMade(stream, 4, 5 + 6 + 5 + 4)));
    EXPECT_EQ(Entries(lex), (std::vector<std::string>{"able", "about", "-ish", "zed"}));
    // The alphabet is each distinct byte of the decoded entries, in ascending order. It has "z"
    // and no "Z", so it is taken after the case toggle has been applied.
    const std::vector<uint8_t> alphabet = lex.Alphabet();
    EXPECT_EQ(std::string(alphabet.begin(), alphabet.end()), "-abdehilostuz");
}

TEST(LexiconTest, KnownMisspellingsCarryCorrections) {
    // A TAB after a word marks it as a misspelling, and further TABs separate its corrections.
    // "wierd" ends in a TAB with nothing behind it: it is a known misspelling that offers no
    // correction, which differs from an ordinary word.
    const TSpellcheckLexicon lex = Compiled(
        {"teh\tthe", "alot\ta lot\tallot", "wierd\t", "the", "weird", "a lot"}, English, true);
    ASSERT_TRUE(lex.HasCorrectionEntries());
    EXPECT_EQ(lex.Lookup("teh", true), TLexiconMatch::Misspelling);
    // The capitalisation rule applies to misspellings too, so the capitalised form is recognised
    // from the lower-case entry.
    EXPECT_EQ(lex.Lookup("Teh", true), TLexiconMatch::Misspelling);
    EXPECT_EQ(lex.Lookup("the", true), TLexiconMatch::Found);
    EXPECT_EQ(lex.Lookup("a lot", true), TLexiconMatch::Found);
    const int64_t alot = lex.FindEntry("alot"), wierd = lex.FindEntry("wierd");
    ASSERT_GE(alot, 0);
    ASSERT_GE(wierd, 0);
    // Word gives just the part before the first TAB; the corrections are reached through their own
    // call and do not show up in the word.
    EXPECT_EQ(lex.Word(uint32_t(alot)), "alot");
    EXPECT_EQ(lex.Corrections(uint32_t(alot)), (std::vector<std::string_view>{"a lot", "allot"}));
    EXPECT_TRUE(lex.IsMisspellingEntry(uint32_t(wierd)));
    EXPECT_TRUE(lex.Corrections(uint32_t(wierd)).empty());
    // Without the flag a TAB cannot be stored.
    TLexiconCompileStats stats;
    // Six inputs are accounted for: one "the" is written and the second counted as a duplicate.
    // Four are refused: the one with a TAB, the empty word, the one holding 0x7F, which is the
    // stream's end mark, and the one holding a carriage return.
    CompileLexicon({"teh\tthe", "the", "", "a\x7F", "b\r", "the"}, English, false, &stats);
    EXPECT_EQ(stats.Written, 1u);
    EXPECT_EQ(stats.Refused, 4u);
    EXPECT_EQ(stats.Duplicates, 1u);
}

TEST(LexiconTest, WordsOutsideTheCodePageAreDropped) {
    size_t dropped = 0;
    const auto words =
        WordsToLexiconCodePage({"café", "привет", "naïve", "日本"}, English, &dropped);
    // The Cyrillic and the Japanese word have no form in the code page for English. The others
    // keep their order, and each accented letter shrinks from two UTF-8 bytes to one.
    EXPECT_EQ(dropped, 2u);
    EXPECT_EQ(words, (std::vector<std::string>{"caf\xE9", "na\xEFve"}));
}

TEST(LexiconTest, DamagedCompiledLexiconsAreRefused) {
    const std::vector<uint8_t> good =
        CompileLexicon({"polish", "Polish", "polished", "able"}, English);
    // The true counts serve as the base for off-by-one damage. Here n is 4 and w is 5 + 7 + 7 + 9
    // = 28.
    const uint32_t n = GetU32(good, 4), s = GetU32(good, 8), w = GetU32(good, 12);
    {
        // The undamaged file must load first, otherwise each refusal below would prove nothing.
        TSpellcheckLexicon lex(English);
        ASSERT_TRUE(lex.ParseCompiled(good));
    }
    struct TField {
        const char* Name;
        size_t At;
        uint32_t Value;
    };
    // The header counts must agree exactly with the data, in both directions. One entry fewer
    // leaves stream bytes over, one more runs off the end, and a word area off by a single byte is
    // refused as well. The huge values check that a size from the header is not simply believed.
    const TField fields[] = {
        {"magic", 0, 0x12345678},       {"obsolete magic", 0, ObsoleteLexiconMagic},
        {"no entries", 4, 0},           {"one entry fewer", 4, n - 1},
        {"one entry more", 4, n + 1},   {"entries beyond stream", 4, 0xFFFFFFFF},
        {"stream short", 8, s - 1},     {"stream long", 8, s + 1},
        {"stream huge", 8, 0x7FFFFFFF}, {"area short", 12, w - 1},
        {"area long", 12, w + 1},       {"area huge", 12, 0xFFFFFFFF},
    };
    for (const TField& f : fields) {
        // Each round damages a fresh copy, so faults do not add up and a failure names one field.
        std::vector<uint8_t> bad = good;
        PutU32(bad, f.At, f.Value);
        TSpellcheckLexicon lex(English);
        EXPECT_FALSE(lex.ParseCompiled(bad)) << f.Name;
        // A refused file must leave the lexicon empty and still usable: lookups answer NotFound,
        // with no half-decoded entries left behind.
        EXPECT_EQ(lex.Count(), 0u) << f.Name;
        EXPECT_EQ(lex.Lookup("able", false), TLexiconMatch::NotFound) << f.Name;
    }
    // Tries each shorter length, from nothing at all through a partial header to a file lacking
    // just its last byte.
    for (size_t len = 0; len < good.size(); ++len) {
        TSpellcheckLexicon lex(English);
        EXPECT_FALSE(lex.ParseCompiled(std::span(good).first(len))) << len;
    }
    // Streams that disagree with themselves.
    const struct {
        const char* Name;
        std::string Stream;
        uint32_t N, W;
    } streams[] = {
        {"prefix longer than the entry before", std::string("ab\x7F\x03x\x7F"sv), 2, 7},
        {"no end mark", std::string("ab\x7F\x01x"sv), 2, 6},
        {"empty first entry",
         std::string("\x7F"
                     "ab\x7F"sv),
         2, 4},
        {"nothing new", std::string("ab\x7F\x01\x7F"sv), 2, 5},
        {"zero inside an entry", std::string("ab\x7F\x01x\0y\x7F"sv), 2, 8},
        {"zero in the first entry", std::string("a\0\x7F"sv), 1, 3},
        {"toggle of nothing", std::string("ab\x7F\x00\x00\x7F"sv), 2, 5},
        {"bytes after the last entry",
         std::string("ab\x7F"
                     "cd"sv),
         1, 3},
    };
    for (const auto& t : streams) {
        TSpellcheckLexicon lex(English);
        EXPECT_FALSE(lex.ParseCompiled(HandMade(t.Stream, t.N, t.W))) << t.Name;
    }
    // A stream that is not deflate data, and one cut short.
    std::vector<uint8_t> garbled = good;
    // Starts after the header, so the magic and the counts stay right and the refusal has to come
    // from the compressed part.
    for (size_t i = CompiledLexiconHeaderSize; i < garbled.size(); ++i)
        garbled[i] ^= 0x5A;
    TSpellcheckLexicon lex(English);
    EXPECT_FALSE(lex.ParseCompiled(garbled));
}

TEST(LexiconTest, LexiconFilesLoadByTheirMagic) {
    test::TempDir dir;
    const std::string zlx = (dir / "words.zlx").string(), old = (dir / "old.zlx").string(),
                      tlx = (dir / "My Dictionary 1.tlx").string();
    ASSERT_EQ(WriteCompiledLexicon(zlx, {"alpha", "beta"}, English), 0);
    std::unique_ptr<TSpellcheckLexicon> lex;
    // German is passed on purpose: for a compiled lexicon the language in the header wins over the
    // caller's.
    ASSERT_EQ(LoadLexiconFile(zlx, German, lex), TLexiconLoad::Loaded);
    EXPECT_EQ(lex->Kind(), TLexiconKind::Compiled);
    EXPECT_EQ(lex->Lang(), English);
    EXPECT_EQ(lex->Path, zlx);
    EXPECT_EQ(lex->Lookup("Beta", true), TLexiconMatch::Found);

    std::vector<uint8_t> obsolete = CompileLexicon({"alpha"}, English);
    PutU32(obsolete, 0, ObsoleteLexiconMagic);
    ASSERT_EQ(platform::SaveFileSafely(old, Bytes(obsolete)), 0);
    EXPECT_EQ(LoadLexiconFile(old, English, lex), TLexiconLoad::Obsolete);
    // The pointer still held the lexicon loaded before. A load that does not succeed must clear
    // it, so a caller cannot go on using the earlier one by mistake.
    EXPECT_EQ(lex, nullptr);
    // Cut to 30 bytes and given the current magic again, the file is recognised as the current
    // format and then fails, rather than being reported as obsolete or missing.
    obsolete.resize(30);
    PutU32(obsolete, 0, CompiledLexiconMagic);
    ASSERT_EQ(platform::SaveFileSafely(old, Bytes(obsolete)), 0);
    EXPECT_EQ(LoadLexiconFile(old, English, lex), TLexiconLoad::Failed);
    EXPECT_EQ(LoadLexiconFile((dir / "none.tlx").string(), English, lex), TLexiconLoad::Missing);
    // A file over 512 MB is refused unread, however sound its start (the rest is a hole, so
    // the disk holds none of it).
    const std::string huge = (dir / "huge.zlx").string();
    ASSERT_EQ(WriteCompiledLexicon(huge, {"alpha"}, English), 0);
    // One byte over the limit, 512 * 2^20 + 1.
    std::filesystem::resize_file(huge, (uint64_t(512) << 20) + 1);
    EXPECT_EQ(LoadLexiconFile(huge, English, lex), TLexiconLoad::Failed);
    // The empty word is refused by the compiler, which leaves nothing to write; that is reported
    // as EINVAL instead of producing a lexicon without entries.
    EXPECT_EQ(WriteCompiledLexicon(zlx, {""}, English), EINVAL);

    // A text lexicon: comments dropped (so it is written back), entries sorted, CR LF.
    ASSERT_EQ(platform::SaveFileSafely(tlx, "# my words\r\nzeta\r\n-colour\r\nAlpha\r\n; x\r\n"
                                            "\xE9t\xE9\r\nbeta\r\n"),
              0);
    ASSERT_EQ(LoadLexiconFile(tlx, French, lex), TLexiconLoad::Loaded);
    EXPECT_EQ(lex->Kind(), TLexiconKind::Text);
    EXPECT_TRUE(lex->Modified);
    EXPECT_EQ(lex->TextEntries(),
              (std::vector<std::string>{"-colour", "Alpha", "beta", "\xE9t\xE9", "zeta"}));
    // The entry "Alpha" starts with a capital, so all capitals are accepted and all lower case is
    // not, the same rule as for compiled lexicons.
    EXPECT_EQ(lex->Lookup("ALPHA", true), TLexiconMatch::Found);
    EXPECT_EQ(lex->Lookup("alpha", true), TLexiconMatch::NotFound);
    EXPECT_EQ(lex->Lookup("\xC9T\xC9", true), TLexiconMatch::Found);
    lex->AddWord("Gamma");
    ASSERT_EQ(SaveTextLexicon(*lex), 0);
    std::ifstream in(tlx, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The file is rewritten in sorted order with CR LF between entries and none after the last.
    // "Gamma" falls between the accented word and "zeta", since the sort ignores case.
    EXPECT_EQ(text, "-colour\r\nAlpha\r\nbeta\r\n\xE9t\xE9\r\nGamma\r\nzeta");
}

// Words added many at once stand where one-by-one insertion puts them: sorted without regard to
// case, equal words in the order they came, after the entries already there.
TEST(LexiconTest, WordsAddedAtOnceStandAsAddedOneByOne) {
    const std::vector<std::string> Words{"zeta", "Beta", "\xE9t\xE9", "beta", "Alpha", "BETA",
                                         "-colour", "alpha"};
    TSpellcheckLexicon OneByOne(French), AtOnce(French);
    // Both lexicons start with an entry equal to several of the new words, so the test also sees
    // where new equals go relative to an old one. Modified is cleared afterwards so that the check
    // below proves AddWords sets it.
    for (auto* Lex : {&OneByOne, &AtOnce}) {
        Lex->AddWord("beta");
        Lex->Modified = false;
    }
    for (const std::string& W : Words)
        OneByOne.AddWord(W);
    AtOnce.AddWords(Words);
    EXPECT_EQ(AtOnce.TextEntries(), OneByOne.TextEntries());
    EXPECT_EQ(AtOnce.AddedWords(), OneByOne.AddedWords());
    EXPECT_TRUE(AtOnce.Modified);
    EXPECT_EQ(AtOnce.Lookup("ZETA", true), TLexiconMatch::Found);
}

TEST(LexiconTest, FailedWriteKeepsTheOldFile) {
    test::TempDir dir;
    const std::string zlx = (dir / "words.zlx").string();
    ASSERT_EQ(WriteCompiledLexicon(zlx, {"alpha"}, English), 0);
    // The fault stays set until it is cleared: both writes below fail with the same error. It has
    // to be cleared before anything else is saved.
    platform::SetSafeSaveTestFault(platform::TSafeSaveStep::Write, ENOSPC);
    EXPECT_EQ(WriteCompiledLexicon(zlx, {"beta"}, English), ENOSPC);
    const TCompletionList words{{"alpha"}, {1}}, phrases{{"as well"}, {2}};
    EXPECT_EQ(WriteCompletionCache((dir / "c.cache").string(), words, phrases), ENOSPC);
    platform::ClearSafeSaveTestFaults();
    std::unique_ptr<TSpellcheckLexicon> lex;
    ASSERT_EQ(LoadLexiconFile(zlx, English, lex), TLexiconLoad::Loaded);
    EXPECT_EQ(Entries(*lex), std::vector<std::string>{"alpha"});
}

using proofing_test::TAnsweringPresenter;

// Gives each test its own registry, folder and scripted presenter. Members are destroyed in
// reverse order, so the registry goes before the temporary folder it may hold files in, and the
// presenter goes last but one, after TearDown has unhooked it.
class LexiconRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks must be copied before the presenter is replaced, or TearDown would restore
        // this test's own presenter, which is destroyed with the fixture.
        Saved = FoundationHooks();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        Registry.FallbackFolder = (Dir / "data").string();
    }
    void TearDown() override {
        // Runs even when a test stops at a failed ASSERT, so neither a pending fault nor the hook
        // to this fixture's presenter leaks into the next test.
        platform::ClearSafeSaveTestFaults();
        SetFoundationHooks(Saved);
    }
    std::string PathOf(const std::string& Name) const { return (Dir / Name).string(); }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // mismatch in the caller's comparison.
    static std::string Read(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    TFoundationHooks Saved;
    TAnsweringPresenter Presenter;
    test::TempDir Dir;
    TLexiconRegistry Registry;
};

TEST_F(LexiconRegistryTest, ALexiconIsLoadedOnceAndShared) {
    const std::string zlx = PathOf("main.zlx");
    ASSERT_EQ(WriteCompiledLexicon(zlx, {"alpha"}, English), 0);
    const TLexiconLoadOutcome a = Registry.Load({zlx, English, false, "English"});
    ASSERT_NE(a.Lexicon, nullptr);
    // The second spellchecker does not read the file again.
    ASSERT_TRUE(platform::RemoveFile(zlx));
    const TLexiconLoadOutcome b = Registry.Load({zlx, English, false, "English"});
    EXPECT_EQ(b.Lexicon, a.Lexicon);
    // Each successful Load adds one reference and must be paired with one Release. The lexicon
    // stays findable by its path until the last of them; after that its pointer must no longer be
    // used.
    EXPECT_EQ(a.Lexicon->RefCount, 2);
    Registry.Release(a.Lexicon);
    EXPECT_EQ(Registry.Find(zlx), b.Lexicon);
    Registry.Release(b.Lexicon);
    EXPECT_EQ(Registry.Find(zlx), nullptr);
    EXPECT_TRUE(Presenter.Shown.empty());
}

TEST_F(LexiconRegistryTest, FailedLoadsAskTheUser) {
    // A damaged fixed lexicon: No drops the entry, Yes keeps it without lexicon.
    std::vector<uint8_t> bytes = CompileLexicon({"alpha", "beta"}, English);
    // Claims three entries where the stream holds two, so the file parses up to a point and is
    // then refused.
    PutU32(bytes, 4, 3);
    const std::string bad = PathOf("bad.zlx");
    ASSERT_EQ(platform::SaveFileSafely(bad, Bytes(bytes)), 0);
    // The answers are given in order, one for each question: No to the first load and Yes to the
    // second.
    Presenter.Answers = {mrNo, mrYes};
    TLexiconLoadOutcome o = Registry.Load({bad, English, false, "English"});
    EXPECT_TRUE(o.RemoveEntry);
    EXPECT_EQ(o.Lexicon, nullptr);
    o = Registry.Load({bad, English, false, "English"});
    EXPECT_FALSE(o.RemoveEntry);
    EXPECT_EQ(o.Lexicon, nullptr);
    ASSERT_EQ(Presenter.Shown.size(), 2u);
    EXPECT_EQ(Presenter.Shown[0], FillPattern(LexiconLoadErrorFmt, {bad}));

    // Yes on a damaged user dictionary: an empty one stands in for it.
    Presenter.Answers = {mrYes};
    // The third argument marks the lexicon as a user dictionary. With the same damaged file and
    // the same answer, Yes now yields a lexicon that can take words, where the fixed one above
    // yielded none.
    o = Registry.Load({bad, English, true, "English"});
    ASSERT_NE(o.Lexicon, nullptr);
    EXPECT_EQ(o.Lexicon->Count(), 0u);

    // The older format: the question names the path and the language twice.
    PutU32(bytes, 0, ObsoleteLexiconMagic);
    const std::string old = PathOf("old.zlx");
    ASSERT_EQ(platform::SaveFileSafely(old, Bytes(bytes)), 0);
    Presenter.Answers = {mrNo};
    o = Registry.Load({old, French, false, "French"});
    EXPECT_TRUE(o.RemoveEntry);
    EXPECT_EQ(Presenter.Shown.back(), FillPattern(ObsoleteLexiconFmt, {old, "French", "French"}));

    // A missing user dictionary is created empty, with a notice.
    const std::string mine = PathOf("My Dictionary 1.tlx");
    o = Registry.Load({mine, English, true, "English"});
    ASSERT_NE(o.Lexicon, nullptr);
    EXPECT_EQ(Presenter.Shown.back(), FillPattern(UserDictCreatedFmt, {mine}));
    // It is that file's lexicon: shared under its path, and the words added go into it.
    EXPECT_EQ(Registry.Find(mine), o.Lexicon);
    o.Lexicon->AddWord("alpha");
    // The last release writes the dictionary back, so the file's content can be checked directly
    // afterwards.
    Registry.Release(o.Lexicon);
    EXPECT_EQ(Read(mine), "alpha");
    // The name with number 1 is taken by the file just written, so the next free number is
    // offered.
    EXPECT_EQ(NewUserDictionaryName(Dir.path().string()), "My Dictionary 2.tlx");
}

TEST_F(LexiconRegistryTest, UserDictionariesAreWrittenBackOrTheirNewWordsKept) {
    const std::string mine = PathOf("mine.tlx");
    ASSERT_EQ(platform::SaveFileSafely(mine, "; comment\r\nzeta"), 0);
    // Only the comment went: the file is still written back without it.
    TLexiconLoadOutcome o = Registry.Load({mine, English, true, "English"});
    ASSERT_NE(o.Lexicon, nullptr);
    // No word was added, so this write-back is caused solely by the comment dropped on loading.
    Registry.Release(o.Lexicon);
    EXPECT_EQ(Read(mine), "zeta");

    o = Registry.Load({mine, English, true, "English"});
    o.Lexicon->AddWord("alpha");
    o.Lexicon->AddWord("mu");
    // The file cannot be written: a folder has taken its place.
    ASSERT_TRUE(platform::RemoveFile(mine));
    // A folder under the file's name makes the write fail for real, with no injected fault, so the
    // fallback file elsewhere can still be saved.
    ASSERT_EQ(platform::MakeFolder(mine), 0);
    Registry.Release(o.Lexicon);
    EXPECT_EQ(Registry.Find(mine), nullptr);
    const std::string kept = (Dir / "data" / "My Dictionary 1.tlx").string();
    // Just the words added since loading are kept, not "zeta", which was in the dictionary before.
    // Nothing in the test creates the "data" folder, so the registry has to make it.
    EXPECT_EQ(Read(kept), "alpha\r\nmu");
    ASSERT_EQ(Presenter.Shown.size(), 1u);
    // One message covers both facts. The rfind with position 0 is a prefix test: the text must
    // begin with the write error, and the notice of where the words went must follow somewhere in
    // it.
    EXPECT_EQ(Presenter.Shown[0].rfind(FillPattern(LexiconWriteErrorFmt, {mine}), 0), 0u);
    EXPECT_NE(Presenter.Shown[0].find(FillPattern(AddedWordsKeptFmt, {kept})), std::string::npos);
}

TEST(SpellcheckDescriptionTest, RoundTripInItsFixedOrder) {
    test::TempDir dir;
    const std::string path = (dir / "English (US).kvq").string();
    EXPECT_EQ(LexiconFolderOf(path), (dir.path().string() + "/Lex/"));
    const TSpellcheckDescription d{
        English, false, {"English.zlx", "/opt/words/Medical.zlx"}, {"My Dictionary 1.tlx"}};
    // The language is written in decimal, 0x0409 as 1033. Lexicon paths are stored as given, both
    // the bare name and the absolute one, and entries are numbered from 1.
    ASSERT_TRUE(SaveSpellcheckDescription(path, d));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "[General]\r\nLanguage=1033\r\nViduzIrirCollectsWords=0\r\n\r\n"
                    "[Fixed Lexicons]\r\nCount=2\r\nLexicon1=English.zlx\r\n"
                    "Lexicon2=/opt/words/Medical.zlx\r\n\r\n"
                    "[Editable Lexicons]\r\nCount=1\r\nLexicon1=My Dictionary 1.tlx\r\n");
    EXPECT_EQ(LoadSpellcheckDescription(path), d);

    // Missing counts and language: no lexicons, language 0, words collected.
    ASSERT_EQ(platform::SaveFileSafely(path,
                                       "[Fixed Lexicons]\r\nLexicon1=a.zlx\r\n"
                                       "[Editable Lexicons]\r\nCount=3\r\nLexicon2=b.tlx\r\n"),
              0);
    // Without a Count the fixed section names nothing, even though Lexicon1 is there. With Count=3
    // the numbers 1 to 3 are looked up, and the absent 1 and 3 are skipped instead of becoming
    // empty names.
    EXPECT_EQ(LoadSpellcheckDescription(path), (TSpellcheckDescription{0, true, {}, {"b.tlx"}}));

    // A failed write leaves the old file.
    platform::SetSafeSaveTestFault(platform::TSafeSaveStep::Write, ENOSPC);
    std::string error;
    EXPECT_FALSE(SaveSpellcheckDescription(path, d, &error));
    platform::ClearSafeSaveTestFaults();
    EXPECT_FALSE(error.empty());
    // Still the hand-written content from above, not a part of d.
    EXPECT_EQ(LoadSpellcheckDescription(path).Editable, std::vector<std::string>{"b.tlx"});

    // Numbers out of their range in a hand-edited file: a negative count names no lexicons,
    // a negative language is no language.
    ASSERT_EQ(platform::SaveFileSafely(path, "[General]\r\nLanguage=-5\r\n"
                                             "[Fixed Lexicons]\r\nCount=-1\r\nLexicon1=a.zlx\r\n"),
              0);
    EXPECT_EQ(LoadSpellcheckDescription(path), (TSpellcheckDescription{0, true, {}, {}}));
}

TEST(CompletionCacheTest, RoundTripAndEmptyLists) {
    test::TempDir dir;
    const std::string path = CompletionCachePath((dir / "English.kvq").string());
    EXPECT_EQ(path, (dir / "Lex" / "English.cache").string());
    std::filesystem::create_directories(dir / "Lex");
    // The counts include 0 and the largest 32-bit value, so neither may be treated as a missing
    // count or be cut down on the way.
    const TCompletionList words{{"although", "because", "caf\xE9", "whenever"},
                                {3, 0, 7, 0xFFFFFFFF}};
    const TCompletionList phrases{{"as soon as", "in order to"}, {2, 1}};
    ASSERT_EQ(WriteCompletionCache(path, words, phrases), 0);
    TCompletionList w, p;
    ASSERT_TRUE(ReadCompletionCache(path, w, p));
    EXPECT_EQ(w, words);
    EXPECT_EQ(p, phrases);
    // The header sizes: texts with CR LF after each entry and a 0, four bytes a count.
    std::vector<uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(path, file, 1 << 20));
    EXPECT_EQ(GetU32(file, 0), CompletionCacheMagic);
    // 27 letters, 4 times CR LF and the final 0 make 36 bytes. An accented letter counts as one
    // byte, being stored in the code page.
    EXPECT_EQ(GetU32(file, 4), 8u + 7u + 4u + 8u + 4 * 2 + 1);
    EXPECT_EQ(GetU32(file, 8), 16u);
    EXPECT_EQ(GetU32(file, 12), 10u + 11u + 2 * 2 + 1);
    EXPECT_EQ(GetU32(file, 16), 8u);

    // An empty list writes nothing; the old cache survives.
    EXPECT_EQ(WriteCompletionCache(path, words, {}), -1);
    EXPECT_EQ(WriteCompletionCache(path, {}, phrases), -1);
    ASSERT_TRUE(ReadCompletionCache(path, w, p));
    EXPECT_EQ(p, phrases);
    // A missing cache gives empty lists, whatever the lists held before.
    ASSERT_FALSE(w.Items.empty());
    EXPECT_FALSE(ReadCompletionCache((dir / "none.cache").string(), w, p));
    EXPECT_EQ(w, TCompletionList{});
    EXPECT_EQ(p, TCompletionList{});

    // Entries that would break the text are left out with their counts.
    const TCompletionList odd{{"one", "two\r\nthree", "four"}, {1, 2, 3}};
    ASSERT_TRUE(ParseCompletionCache(BuildCompletionCache(odd, phrases), w, p));
    // The count 2 goes with the entry it belonged to. Dropping only the text would shift the later
    // counts by one, giving "four" the wrong number.
    EXPECT_EQ(w, (TCompletionList{{"one", "four"}, {1, 3}}));
}

TEST(CompletionCacheTest, DamagedCachesAreAbsent) {
    const TCompletionList words{{"alpha", "beta"}, {1, 2}}, phrases{{"as well"}, {5}};
    const std::vector<uint8_t> good = BuildCompletionCache(words, phrases);
    auto refused = [](const std::vector<uint8_t>& Bytes) {
        // The lists are filled beforehand, so a refusal counts only if the parser also empties
        // them. Stale entries left in place would make this return false.
        TCompletionList w{{"x"}, {1}}, p{{"y"}, {1}};
        const bool ok = ParseCompletionCache(Bytes, w, p);
        return !ok && w.Items.empty() && p.Items.empty() && w.Counts.empty();
    };
    const struct {
        const char* Name;
        size_t At;
        int64_t Delta;
    } fields[] = {
        {"magic", 0, 1},
        {"words text long", 4, 1},
        {"words text short", 4, -1},
        {"counts not whole", 8, 1},
        {"one count fewer", 8, -4},
        {"one count more", 8, 4},
        {"phrases text", 12, 1},
        {"phrase counts", 16, -4},
        {"huge", 4, 0x7FFFFFFF},
    };
    for (const auto& f : fields) {
        std::vector<uint8_t> bad = good;
        // The sum is formed in 64 bits, so negative deltas work, and is then cut to the 32-bit
        // field. The words text here is 7 + 6 + 1 = 14 bytes, so "words text short" stores 13.
        PutU32(bad, f.At, uint32_t(GetU32(bad, f.At) + f.Delta));
        EXPECT_TRUE(refused(bad)) << f.Name;
    }
    for (size_t len = 0; len < good.size(); ++len)
        EXPECT_TRUE(refused(std::vector<uint8_t>(good.begin(), good.begin() + long(len)))) << len;

    // Well-sized parts whose text is not entries ended by CR LF.
    auto handMade = [](std::string_view Text, std::string_view Counts) {
        std::vector<uint8_t> f(CompletionCacheHeaderSize, 0);
        PutU32(f, 0, CompletionCacheMagic);
        PutU32(f, 4, uint32_t(Text.size()));
        PutU32(f, 8, uint32_t(Counts.size()));
        PutU32(f, 12, 1);
        PutU32(f, 16, 0);
        const std::string packed =
            DeflateLexiconData(std::string(Text) + std::string(Counts) + std::string(1, '\0'), 6);
        f.insert(f.end(), packed.begin(), packed.end());
        return f;
    };
    // The lengths are passed explicitly because the text would otherwise end at the first zero
    // byte. They hold the little-endian counts 1, and 1 and 2.
    const std::string one("\1\0\0\0", 4), two("\1\0\0\0\2\0\0\0", 8);
    // The well-formed case must be accepted; it shows that handMade itself is sound and that the
    // refusals below come from the altered text or counts.
    EXPECT_FALSE(refused(handMade(std::string("a\r\n\0"sv), one)));
    EXPECT_TRUE(refused(handMade(std::string("a\r\n"sv), one)));          // no final 0
    EXPECT_TRUE(refused(handMade(std::string("a\r\nb"sv), one)));         // a byte in its place
    EXPECT_TRUE(refused(handMade(std::string("a\r\nb\0"sv), two)));       // "b" not ended
    EXPECT_TRUE(refused(handMade(std::string("a\r\n\0b\r\n\0"sv), two))); // 0 inside
    EXPECT_TRUE(refused(handMade(std::string("a\nb\r\n\0"sv), one)));     // lone LF
    EXPECT_TRUE(refused(handMade(std::string("a\r\nb\r\n\0"sv), one)));   // counts short

    // A cache whose content is exactly the largest the reader takes is read whole: one word
    // fills the words text, the phrases text is its lone 0. (Larger sizes: "huge" above.)
    std::string content(CompletionCacheMaxContent, 'a');
    // Breaks up the run of "a" so that a lost or shifted block would show in the comparison:
    // position 0 becomes "b", position 997 becomes "j" (997 % 23 = 8). The letters stay within "b"
    // to "x", so no CR, LF or 0 is introduced.
    for (size_t i = 0; i < content.size(); i += 997)
        content[i] = char('b' + i % 23);
    const size_t wordEnd = content.size() - 8;
    content.replace(wordEnd, 8, "\r\n\0\1\0\0\0\0"sv); // CR LF and 0, count 1, phrases' 0
    std::vector<uint8_t> f(CompletionCacheHeaderSize, 0);
    PutU32(f, 0, CompletionCacheMagic);
    // The word plus CR LF and 0. With 4 bytes for the count and 1 for the phrases text, the parts
    // add up to wordEnd + 8, exactly the size of the content.
    PutU32(f, 4, uint32_t(wordEnd + 3));
    PutU32(f, 8, 4);
    PutU32(f, 12, 1);
    const std::string packed = DeflateLexiconData(content, 1); // level 1: quick to make
    f.insert(f.end(), packed.begin(), packed.end());
    TCompletionList w, p;
    ASSERT_TRUE(ParseCompletionCache(f, w, p));
    ASSERT_EQ(w.Items.size(), 1u);
    // EXPECT_TRUE on a comparison, not EXPECT_EQ, keeps a failure from printing the huge word
    // twice.
    EXPECT_TRUE(w.Items[0] == std::string_view(content).substr(0, wordEnd));
    EXPECT_EQ(w.Counts, std::vector<uint32_t>{1});
    EXPECT_TRUE(p.Items.empty());
}

} // namespace
} // namespace mv::lexicon_test
