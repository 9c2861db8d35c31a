/*
 * Finds where words may be broken at a line end, from a data file with one block per language and
 * from the user's own word lists. A manager checks the file's signature and directory once, then
 * loads a language's block and user words on first request and keeps them. A word is lower-cased
 * and looked up among the user's words, then among the block's exceptions; failing both, a vowel
 * rule proposes breaks and the digits of the matching patterns keep, move or drop them. Results
 * are letter counts: 2 means a break after the second letter. The global manager is made on first
 * use and holds a pointer to the options storage, so it must be freed before that storage goes.
 */
#include "proofing/Hyphenation.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "foundation/CodePages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

// The optional messages of a missing data file and of a language the file lacks.
constexpr uint8_t omHyphModuleMissing = 26;
constexpr uint8_t omHyphLanguageMissing = 27;

// Marks a gap that no pattern digit covers. It lies below 0, so taking the maximum lets any digit
// replace it.
constexpr int32_t NoValue = -1;
// Keeps the primary language and drops the sublanguage bits: 0x0809 and 0x0409 both give 9 and so
// share one TLangHyphData.
constexpr int32_t LangMask = 0x3FF;
// The highest primary language number whose stored user words an INI file collects.
constexpr int32_t LastSettingsLang = 97;
// A word longer than this cannot be hyphenated, so the gap values of a longer text are never
// needed; it also bounds the work for a word of any length.
constexpr size_t MaxPatternWordLength = 256;

// English words whose start is a prefix of its own: the prefix is hyphenated as given and
// the rest on its own. Order matters: the first entry that fits wins.
struct TPrefix {
    // Form must spell the same letters as Prefix, since break points are counted in the letters of
    // the joined form.
    std::string_view Prefix, Form;
};
// "under" has to stand before "un": "underline" then becomes "un-der-" plus the rest "line", where
// "un" would leave "derline" to be hyphenated.
constexpr TPrefix EnglishPrefixes[] = {
    {"after", "af-ter-"}, {"air", "air-"},        {"anti", "an-ti-"},    {"under", "un-der-"},
    {"over", "over-"},    {"trans", "trans-"},    {"back", "back-"},     {"un", "un-"},
    {"in", "in-"},        {"non", "non-"},        {"re", "re-"},         {"out", "out-"},
    {"per", "per-"},      {"psycho", "psy-cho-"}, {"sub", "sub-"},       {"sup", "sup-"},
    {"para", "para-"},    {"semi", "semi-"},      {"pre", "pre-"},       {"tele", "tele-"},
    {"en", "en-"},        {"des", "des-"},        {"dis", "dis-"},       {"de", "de-"},
    {"mis", "mis-"},      {"micro", "mi-cro-"},   {"stereo", "stereo-"}, {"out", "out-"},
};

// Vowels of the syllable rule. The Cyrillic ones let Russian (and other Cyrillic languages)
// find syllables at all; every other character counts as a consonant.
constexpr std::u16string_view Vowels =
    u"aeiouy\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED"
    u"\u00EE\u00EF\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD"
    u"\u0430\u0435\u0451\u0438\u043E\u0443\u044B\u044D\u044E\u044F\u0456\u0457\u0454";

// Tells whether a value forbids a break. 0 is left out on purpose: a gap with 0 or NoValue keeps
// the hyphen the vowel rule put there.
bool IsEven(int32_t V) {
    return V == 2 || V == 4 || V == 6 || V == 8;
}
// Tells whether a value is strong enough to draw a forbidden hyphen from a neighbouring gap. 1 and
// 3 are odd too, but do not count here.
bool IsStrongOdd(int32_t V) {
    return V == 5 || V == 7 || V == 9;
}

// The letters before each "-" of a hyphenated form.
void FormPoints(std::string_view Form, std::vector<int32_t>& Points) {
    int32_t letters = 0;
    for (char c : Form) {
        if (c != '-') {
            ++letters;
            continue;
        }
        // Leading hyphens and the second of two adjacent ones add nothing, so the points stay
        // strictly ascending and above 0.
        if (letters > 0 && (Points.empty() || Points.back() < letters)) Points.push_back(letters);
    }
    // A hyphen after the last letter is no break. "af-ter-" first gives 2 and 5; with 5 letters in
    // total the 5 is removed.
    int32_t total = letters;
    while (!Points.empty() && Points.back() >= total)
        Points.pop_back();
}

AnsiString WithoutHyphens(std::string_view Form) {
    AnsiString s;
    for (char c : Form)
        if (c != '-') s += c;
    return s;
}

std::string LangKey(int32_t Lang) {
    return std::to_string(Lang);
}

std::string UserWordsPath() {
    return std::string(OptionsRootKey) + HyphSettingsKey + "\\";
}

// Sets a store's base path for the time of a scope.
class TStoragePathScope {
public:
    TStoragePathScope(TSettingsStorage& S, const std::string& Path) : S(S), Old(S.Path) {
        S.Path = Path;
    }
    ~TStoragePathScope() { S.Path = Old; }

private:
    TSettingsStorage& S;
    std::string Old;
};

// Sets the global flag for a scope and puts back the value it found, so that nested scopes do not
// switch the messages on too early.
class TSuppressMsgDlgs {
public:
    TSuppressMsgDlgs() : Old(MsgDlgsSuppressed) { MsgDlgsSuppressed = true; }
    ~TSuppressMsgDlgs() { MsgDlgsSuppressed = Old; }

private:
    bool Old;
};

// Puts Value in place of the first "%s"; a text without one comes back unchanged.
std::string Replace(std::string Text, const std::string& Value) {
    const size_t at = Text.find("%s");
    if (at != std::string::npos) Text.replace(at, 2, Value);
    return Text;
}

} // namespace

// ---- TLangHyphData ------------------------------------------------------------------------

TLangHyphData::TLangHyphData(int32_t LangId) : Lang(LangId & LangMask) {
    // The language's default sublanguage gives its code page.
    const uint32_t cp = platform::LocaleAnsiCodePage(uint32_t(1 << 10 | Lang));
    // Without a supported code page for the language, FCodePage keeps the value it had before.
    if (cp != 0 && platform::IsCodePageSupported(cp)) FCodePage = cp;
    // A single-byte code page decodes all 256 bytes in one call, one unit each.
    std::string bytes(256, '\0');
    for (int b = 0; b < 256; ++b)
        bytes[size_t(b)] = char(b);
    const WideString all = platform::MultiByteToWide(FCodePage, bytes);
    for (int b = 0; b < 256; ++b) {
        WideString w;
        // A size other than 256 means that some bytes did not decode to one unit each, so
        // positions no longer match byte values and each byte is decoded alone.
        if (all.size() == 256)
            w = all.substr(size_t(b), 1);
        else
            w = platform::MultiByteToWide(FCodePage, std::string_view(&bytes[size_t(b)], 1));
        // A byte that does not decode to exactly one unit counts as a consonant. The table holds
        // lower-case vowels, so words must be lower-cased before the syllable rule sees them.
        FVowels[size_t(b)] = w.size() == 1 && Vowels.find(w[0]) != std::u16string_view::npos;
    }
}

void TLangHyphData::SetData(THyphBlock Block) {
    Patterns = std::move(Block.Patterns);
    Exceptions = std::move(Block.Exceptions);
    // Hyphenate finds exceptions by binary search with this same comparison, so the order must
    // hold whatever the file's order was.
    std::stable_sort(
        Exceptions.begin(), Exceptions.end(),
        [](const THyphException& a, const THyphException& b) { return a.Word < b.Word; });
    HasData = true;
    CompilePatterns();
}

// Takes the user's hyphenated lines and builds two parallel lists: UserWords[i] is the word
// without hyphens and UserForms[i] the line as given. Both must keep the same order, because
// Hyphenate uses the index of one in the other.
void TLangHyphData::SetUserLines(const std::vector<AnsiString>& Lines) {
    struct TItem {
        AnsiString Key, Lower, Form;
        int32_t Line;
    };
    std::vector<TItem> items;
    for (size_t i = 0; i < Lines.size(); ++i) {
        AnsiString key = WithoutHyphens(Lines[i]);
        AnsiString lower = LowerCase(key);
        items.push_back(TItem{std::move(key), std::move(lower), Lines[i], int32_t(i)});
    }
    // Stable, so that among lines for the same word the earlier one stays in front; Hyphenate
    // takes the first match.
    std::stable_sort(items.begin(), items.end(),
                     [](const TItem& a, const TItem& b) { return a.Lower < b.Lower; });
    UserWords.clear();
    UserForms.clear();
    for (TItem& it : items) {
        UserWords.push_back(TUserWord{std::move(it.Key), it.Line});
        UserForms.push_back(std::move(it.Form));
    }
}

// Lower-cases through Unicode in the language's code page. The result has the same number of bytes
// as Word, because break points found in the lower-case word are applied to the original.
AnsiString TLangHyphData::LowerCase(const AnsiString& Word) const {
    WideString w = platform::MultiByteToWide(FCodePage, Word);
    for (char16_t& c : w)
        c = platform::SimpleLowerChar(c);
    AnsiString lower = platform::WideToMultiByte(FCodePage, w);
    if (lower.size() == Word.size()) return lower;
    // A character without a single-byte lower case: keep the word's length.
    lower = Word;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// Splits each pattern into its letters and the digits between them, and groups patterns with the
// same letters. Digits[k] stands before letter k, so "a1b" gives the letters "ab" and the digits
// -1, 1, -1.
void TLangHyphData::CompilePatterns() {
    FGroups.clear();
    FGroupIndex.clear();
    FWildGroups.clear();
    FMaxPatternLength = 0;
    for (const AnsiString& p : Patterns) {
        std::string letters;
        TPattern pat;
        int8_t pending = NoValue;
        for (char c : p) {
            if (c >= '0' && c <= '9') {
                // Of several digits in a row the largest counts.
                pending = std::max<int8_t>(pending, int8_t(c - '0'));
                continue;
            }
            letters += c;
            pat.Digits.push_back(pending);
            pending = NoValue;
        }
        // A pattern of digits alone has no letters to match.
        if (letters.empty()) continue;
        // The digit after the last letter, or NoValue, makes Digits one longer than the letters;
        // GapValues relies on this for the gap behind a match.
        pat.Digits.push_back(pending);
        // FGroups.size() is the index the new group is about to get; for letters already known the
        // old index stays and the pattern joins that group.
        auto [it, added] = FGroupIndex.try_emplace(letters, FGroups.size());
        if (added) {
            FGroups.push_back(TPatternGroup{letters, {}});
            if (letters.find('?') != std::string::npos) FWildGroups.push_back(it->second);
        }
        FGroups[it->second].Items.push_back(std::move(pat));
        FMaxPatternLength = std::max(FMaxPatternLength, letters.size());
    }
}

void TLangHyphData::GapValues(const AnsiString& Word, std::vector<int8_t>& Values) const {
    // Gap k stands before character k of ".word."; one more after the final dot.
    const std::string text = "." + Word + ".";
    std::vector<int8_t> gaps(text.size() + 1, NoValue);
    auto apply = [&](const TPatternGroup& g, size_t at) {
        // A match of n letters at position at touches the gaps at to at + n. The last can be
        // text.size(), which is why gaps has one element more than the text.
        for (const TPattern& p : g.Items)
            for (size_t k = 0; k < p.Digits.size(); ++k)
                gaps[at + k] = std::max(gaps[at + k], p.Digits[k]);
    };
    // Only the first occurrence of a pattern counts. Patterns with the same letters share it,
    // and a larger digit wins whatever the order, so the patterns are found by walking the
    // text's substrings from the left.
    std::vector<size_t> applied;
    for (size_t s = 0; s < text.size(); ++s) {
        // No pattern is longer than FMaxPatternLength, so longer substrings need no lookup; this
        // keeps the work for each start position bounded.
        const size_t most = std::min(FMaxPatternLength, text.size() - s);
        for (size_t len = 1; len <= most; ++len) {
            auto it = FGroupIndex.find(text.substr(s, len));
            if (it == FGroupIndex.end()) continue;
            if (std::find(applied.begin(), applied.end(), it->second) != applied.end()) continue;
            applied.push_back(it->second);
            apply(FGroups[it->second], s);
        }
    }
    // "?" stands for any letter (never for a dot).
    for (size_t gi : FWildGroups) {
        const std::string& l = FGroups[gi].Letters;
        if (std::find(applied.begin(), applied.end(), gi) != applied.end()) continue;
        for (size_t s = 0; s + l.size() <= text.size(); ++s) {
            bool match = true;
            for (size_t i = 0; i < l.size() && match; ++i)
                match = l[i] == '?' ? text[s + i] != '.' : l[i] == text[s + i];
            if (match) {
                apply(FGroups[gi], s);
                break;
            }
        }
    }
    // Keep the gaps before the word's letters: Values[j] for letter j (1-based).
    Values.assign(Word.size() + 2, NoValue);
    for (size_t j = 1; j <= Word.size(); ++j)
        Values[j] = gaps[j];
}

// Proposes breaks from vowels and consonants alone, working from the end of the word. In English
// "paper" the "r", the vowel "e" and one consonant "p" are passed, which leaves a at 2 and gives
// "pa-per".
AnsiString TLangHyphData::ProposeSyllables(const AnsiString& W) const {
    AnsiString form = W;
    // English keeps three characters after a break, other languages two.
    const size_t follow = IsEnglish() ? 2 : 1;
    size_t a = W.size(); // 1-based position; W[a - 1] is its letter
    while (a > 0) {
        // Counts the consonants passed in this round; a round without any sets no break.
        int32_t c = 0;
        if (IsEnglish()) {
            while (a > 0 && !IsVowel(W[a - 1]))
                --a, ++c;
            if (a > 0) --a; // one vowel
            if (a > 0 && !IsVowel(W[a - 1])) --a, ++c;
        } else {
            while (a > 0 && !IsVowel(W[a - 1]))
                --a;
            while (a > 0 && IsVowel(W[a - 1]))
                --a;
            while (a > 0 && !IsVowel(W[a - 1])) {
                // Outside English the last consonant before a vowel group goes with it and the
                // others are taken too, except the one right after the previous vowel: "kante"
                // becomes "kan-te".
                if (c > 0 && a > 1 && IsVowel(W[a - 2])) break;
                --a, ++c;
            }
        }
        // Position a only falls, so a hyphen put in here does not shift the letters still to be
        // read. a > 1 keeps at least two letters in front of the break.
        if (a > 1 && a + follow < form.size() && c > 0) form.insert(a, 1, '-');
    }
    // No break right after a word's leading consonants.
    for (size_t i = 0; i < form.size(); ++i) {
        // English "street" first becomes "st-reet"; the hyphen is met before any vowel and
        // removed.
        if (form[i] == '-') {
            form.erase(i, 1);
            break;
        }
        if (IsVowel(form[i])) break;
    }
    return form;
}

// Corrects the proposed hyphens with the gap values. A hyphen on an even value moves to a better
// gap one or two letters to the left or one to the right, or is deleted; others stay. In "kan-te"
// the hyphen reads Values[4]; if that is 2 and Values[3] is 5, the result is "ka-nte".
void TLangHyphData::AdjustHyphens(AnsiString& F, const std::vector<int8_t>& Values) const {
    auto value = [&](int64_t Letter) {
        return Letter >= 1 && Letter < int64_t(Values.size()) ? int32_t(Values[size_t(Letter)])
                                                              : NoValue;
    };
    size_t i = 0;
    while (i < F.size()) {
        if (F[i] != '-') {
            ++i;
            continue;
        }
        // F also holds hyphens, so the position in F is turned into a letter number before Values
        // is read.
        const int64_t letters =
            std::count_if(F.begin(), F.begin() + long(i), [](char c) { return c != '-'; });
        const int32_t v = value(letters + 1);
        if (!IsEven(v)) {
            ++i;
            continue;
        }
        const int32_t vl = value(letters), vll = value(letters - 1), vr = value(letters + 2);
        // Both count characters of F, hyphens included. The limits on them below keep at least two
        // characters before a hyphen moved left and three after one moved right.
        const size_t before = i, after = F.size() - i - 1;
        auto moveLeft = [&](size_t By) {
            F.erase(i, 1);
            F.insert(i - By, 1, '-');
            i = i - By + 1; // a hyphen moved left is not examined again
        };
        // Moves over the next letter; a hyphen that would then stand next to another one (or
        // one letter before it) is dropped. Returns with i at the hyphen to examine again.
        auto moveRight = [&] {
            F.erase(i, 1);
            // After a drop, i stands on the letter that followed the hyphen, and the scan goes on
            // from there.
            if (F[i + 1] == '-' || (i + 2 < F.size() && F[i + 2] == '-')) return;
            F.insert(i + 1, 1, '-');
            // The callers move right only onto a gap whose value is not even, so the next check
            // lets the hyphen stay and the loop moves on.
            ++i;
        };
        if (IsStrongOdd(vl) && before >= 3 && F[i - 1] != '-') {
            moveLeft(1);
        } else if (IsStrongOdd(vll) && before >= 4 && F[i - 3] != '-' && F[i - 1] != '-' &&
                   F[i - 2] != '-') {
            moveLeft(2);
        } else if (IsEnglish()) {
            // English accepts any gap to the right that is not even if a consonant is passed over;
            // passing a vowel takes a strong odd value.
            if (after >= 4 && !IsEven(vr) && (!IsVowel(F[i + 1]) || IsStrongOdd(vr)))
                moveRight();
            else if (before >= 3 && (vl == 3 || IsStrongOdd(vl)))
                moveLeft(1);
            else
                F.erase(i, 1);
        } else {
            if (after >= 4 && IsStrongOdd(vr))
                moveRight();
            else if (before >= 3 && !IsEven(vl))
                moveLeft(1);
            else
                F.erase(i, 1);
        }
    }
}

// Hyphenates a lower-case word and returns it with hyphens. English prefixes are cut off one after
// another: "reentry" gives "re-", then "en-", and "try" is too short to break, so the result is
// "re-en-try". Patterns see just the rest, which thus counts as a word with its own start.
AnsiString TLangHyphData::PatternMethod(const AnsiString& W) const {
    if (W.size() < 4) return W;
    if (IsEnglish())
        for (const TPrefix& p : EnglishPrefixes)
            if (p.Prefix.size() < W.size() && std::string_view(W).starts_with(p.Prefix))
                return std::string(p.Form) + PatternMethod(W.substr(p.Prefix.size()));
    AnsiString form = ProposeSyllables(W);
    std::vector<int8_t> values;
    GapValues(W, values);
    AdjustHyphens(form, values);
    return form;
}

AnsiString TLangHyphData::HyphenateByPatterns(const AnsiString& Word) const {
    if (Word.size() > MaxPatternWordLength) return Word;
    return PatternMethod(Word);
}

// Fills Points in ascending order; an empty list means that the word is not to be broken.
void TLangHyphData::Hyphenate(const AnsiString& Word, std::vector<int32_t>& Points) const {
    Points.clear();
    const AnsiString w = LowerCase(Word);
    for (size_t i = 0; i < UserWords.size(); ++i)
        if (LowerCase(UserWords[i].Word) == w) {
            // The user's entry is final: a line without hyphens gives no points and so forbids
            // breaks in that word. This comes before the HasData check, so user words work without
            // the data file too.
            if (i < UserForms.size()) FormPoints(UserForms[i], Points);
            return;
        }
    if (!HasData) return;
    auto it = std::lower_bound(
        Exceptions.begin(), Exceptions.end(), w,
        [](const THyphException& e, const AnsiString& key) { return e.Word < key; });
    if (it != Exceptions.end() && it->Word == w) {
        // Bit 0 and bits at or beyond the word's length are no breaks inside the word and are
        // skipped. Bits 2 and 5 set in a word of seven letters give the points 2 and 5.
        for (int32_t n = 1; n < 32 && size_t(n) < w.size(); ++n)
            if (it->Points >> n & 1u) Points.push_back(n);
        return;
    }
    FormPoints(HyphenateByPatterns(w), Points);
}

// ---- THyphManager -------------------------------------------------------------------------

THyphManager::THyphManager(const fs::path& FileName, TSettingsStorage* UserSettings)
    : FFileName(FileName.string()), FUserSettings(UserSettings) {
    std::error_code ec;
    if (!fs::exists(FileName, ec)) {
        PostMsgDlg("The Mervolin hyphenation module is not installed. Please use the setup of "
                   "Mervolin to install the hyphenation module.",
                   mtInformation, mbOKOnly, omHyphModuleMissing);
        // Open would add its own error message for the absent stream, so it is not called.
        return;
    }
    auto file = std::make_unique<std::ifstream>(FileName, std::ios::binary);
    if (file->is_open()) FStream = std::move(file);
    Open();
}

THyphManager::THyphManager(std::unique_ptr<std::istream> Stream, const std::string& FileName,
                           TSettingsStorage* UserSettings)
    : FStream(std::move(Stream)), FFileName(FileName), FUserSettings(UserSettings) {
    Open();
}

THyphManager::~THyphManager() = default;

// Checks the file's frame and reads the directory; the blocks stay unread until a language is
// asked for. FValid is set as the last step, so a failure on the way leaves it unset.
void THyphManager::Open() {
    auto readFailed = [&] {
        FStream.reset();
        FDirectory.clear();
        ShowErrorMsg("Cannot open file \"" + FFileName + "\"");
    };
    if (!FStream) return readFailed();
    std::istream& in = *FStream;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    uint8_t head[4];
    if (!in || size < 4 || !in.read(reinterpret_cast<char*>(head), 4)) return readFailed();
    FFileSize = uint64_t(size);
    const uint32_t signature = uint32_t(head[0]) | uint32_t(head[1]) << 8 |
                               uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (signature != HyphDataSignature) {
        FStream.reset();
        // The message below already tells the user, so ReportCorrupt must stay silent afterwards.
        FCorruptReported = true;
        ShowInfoMsg(Replace("The current Mervolin hyphenation module (\"%s\") is of a wrong "
                            "version, or is corrupted. Please use the setup of Mervolin to "
                            "re-install the hyphenation module.",
                            FFileName));
        return;
    }
    // The directory's size stands in the last 4 bytes, the directory right before them, after
    // the signature.
    uint8_t tail[4];
    if (FFileSize < 8 || !in.seekg(std::streamoff(FFileSize - 4)) ||
        !in.read(reinterpret_cast<char*>(tail), 4))
        return readFailed();
    const uint32_t d = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                       uint32_t(tail[3]) << 24;
    // The signature and the size field take 8 bytes, and the directory must fit in what remains.
    // The FFileSize < 8 check above keeps this subtraction from wrapping. In a file of 100 bytes
    // with d = 24 the directory starts at 72.
    if (d > FFileSize - 8) return readFailed();
    FDirectory.resize(d);
    if (!in.seekg(std::streamoff(FFileSize - 4 - d)) ||
        !in.read(reinterpret_cast<char*>(FDirectory.data()), std::streamsize(d)))
        return readFailed();
    FValid = true;
}

void THyphManager::ReportCorrupt() {
    if (FCorruptReported) return;
    FCorruptReported = true;
    ShowInfoMsg(Replace("The current Mervolin hyphenation module (\"%s\") is of a wrong version, "
                        "or is corrupted. Please use the setup of Mervolin to re-install the "
                        "hyphenation module.",
                        FFileName));
}

// Reads, inflates and parses one block. Data is changed only after each step has succeeded; on
// false it stays without patterns and exceptions. FValid must be set, since the block range is
// computed from the file and directory sizes.
bool THyphManager::LoadBlock(const THyphDirEntry& Entry, TLangHyphData& Data) {
    // A block lies between the signature and the directory.
    const uint64_t end = FFileSize - 4 - FDirectory.size();
    // The offset is checked against end first, so that end - Entry.Offset cannot wrap.
    if (!FStream || Entry.Offset < 4 || Entry.Offset > end || Entry.Size > end - Entry.Offset)
        return false;
    std::vector<uint8_t> packed(Entry.Size);
    // An earlier failed read leaves error bits in the stream, which would make this read fail as
    // well.
    FStream->clear();
    if (!FStream->seekg(std::streamoff(Entry.Offset)) ||
        !FStream->read(reinterpret_cast<char*>(packed.data()), std::streamsize(packed.size())))
        return false;
    std::string raw;
    THyphBlock block;
    if (!InflateHyphBlock(packed, raw) || !ParseHyphBlock(raw, block)) return false;
    Data.SetData(std::move(block));
    return true;
}

void THyphManager::ReadUserWords(TLangHyphData& Data) {
    if (!FUserSettings) return;
    std::string stored;
    {
        TStoragePathScope scope(*FUserSettings, UserWordsPath());
        stored = FUserSettings->ReadLongString(LangKey(Data.Lang), std::string());
    }
    Data.SetUserLines(SplitUserHyphLines(stored));
}

// Returns the language's data, loading it on the first call. The entry is kept even if its block
// is absent or damaged, so a failed load is not repeated and its message not shown again. The list
// holds pointers, so a returned reference stays good while more languages are added.
TLangHyphData& THyphManager::GetLangData(int32_t LangId) {
    const int32_t lang = LangId & LangMask;
    for (auto& l : FLanguages)
        if (l->Lang == lang) return *l;
    auto data = std::make_unique<TLangHyphData>(lang);
    THyphDirEntry entry;
    bool missing = FValid;
    if (FValid && FindHyphDirEntry(FDirectory, uint32_t(lang), entry)) {
        // A directory entry of size 0 counts as an unsupported language, while a block that does
        // not load is reported as corrupt instead.
        missing = entry.Size == 0;
        if (entry.Size > 0 && !LoadBlock(entry, *data)) ReportCorrupt();
    }
    ReadUserWords(*data);
    FLanguages.push_back(std::move(data));
    if (missing) {
        // A bare language number gets the default sublanguage for the name lookup: 9 becomes
        // 0x0409, while 0x0809 is used as it is.
        const uint32_t lcid = LangId > LangMask ? uint32_t(LangId) : uint32_t(1 << 10 | lang);
        std::string name = GetLanguageName(lcid);
        if (name.empty()) name = LangKey(lang);
        PostMsgDlg(Replace("Sorry but the Mervolin hyphenation module currently does not "
                           "support the \"%s\" language.",
                           name),
                   mtInformation, mbOKOnly, omHyphLanguageMissing);
    }
    return *FLanguages.back();
}

// Writes the user's words of the loaded languages. A normal save writes those marked as changed;
// an INI file gets each loaded language, even one with an empty list.
void THyphManager::SaveSettings(TSettingsStorage& Storage, bool WritingIni) {
    if (WritingIni && FUserSettings) {
        // Loading a language here just to copy its words would otherwise post messages about
        // languages the module lacks.
        TSuppressMsgDlgs quiet;
        for (int32_t lang = 0; lang <= LastSettingsLang; ++lang) {
            bool stored;
            {
                TStoragePathScope scope(*FUserSettings, OptionsRootKey);
                stored =
                    FUserSettings->KeyExists(std::string(HyphSettingsKey) + "\\" + LangKey(lang));
            }
            // Only loaded languages are written below, so those with stored words have to be
            // loaded first or the INI file would miss them.
            if (stored) GetLangData(lang);
        }
    }
    TStoragePathScope scope(Storage, UserWordsPath());
    for (auto it = FLanguages.rbegin(); it != FLanguages.rend(); ++it) {
        TLangHyphData& d = **it;
        if (d.Changed || WritingIni)
            Storage.WriteLongString(LangKey(d.Lang), JoinUserHyphLines(d.UserForms));
    }
}

// ---- The global manager -------------------------------------------------------------------

namespace {
std::unique_ptr<THyphManager> GlobalHyphManager;
}

fs::path HyphDataFilePath() {
    return platform::ProgramDataFolder() / HyphDataFileName;
}

// The storage pointer is taken at the first call and not renewed. If OptionsHolder is null at that
// time, the manager works without stored user words until it is freed and made again.
THyphManager& GetHyphManager() {
    if (!GlobalHyphManager)
        GlobalHyphManager = std::make_unique<THyphManager>(
            HyphDataFilePath(), OptionsHolder ? &OptionsHolder->GetStorage() : nullptr);
    return *GlobalHyphManager;
}

// Returns null when no manager has been made; unlike GetHyphManager it does not open the data
// file.
THyphManager* ExistingHyphManager() {
    return GlobalHyphManager.get();
}

// References obtained from GetHyphManager or GetLangData are no longer valid after this. Words not
// yet written by SaveSettings are lost.
void FreeHyphManager() {
    GlobalHyphManager.reset();
}

// Cuts the stored text at each "||" and drops empty pieces: "a-b||||c-d" gives two lines, and an
// empty text gives none.
std::vector<AnsiString> SplitUserHyphLines(const std::string& Stored) {
    std::vector<AnsiString> lines;
    size_t start = 0;
    while (start <= Stored.size()) {
        size_t end = Stored.find("||", start);
        if (end == std::string::npos) end = Stored.size();
        if (end > start) lines.push_back(Stored.substr(start, end - start));
        // At the last piece end is the text's size, so start moves past it and the loop ends.
        start = end + 2;
    }
    return lines;
}

// The counterpart of SplitUserHyphLines. Nothing is escaped, so a line must not contain "||"
// itself, and empty lines do not come back when the text is split.
std::string JoinUserHyphLines(const std::vector<AnsiString>& Lines) {
    std::string s;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) s += "||";
        s += Lines[i];
    }
    return s;
}

} // namespace mv
