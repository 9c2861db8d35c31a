/*
 * Derives candidate base forms of a word by stripping affixes, and uses them to decide whether two
 * words are forms of one another. IsSameWord sits at the top: it answers from Data.SameWordCache
 * if it can, otherwise compares case classes and looks for a common entry in the two sets that
 * CollectRelatedForms builds. Those sets come from the user and built-in word groups, with
 * GetWordForms supplying generated forms when no built-in group holds the word. Generated forms
 * are guesses and need not be real words. Groups should be filled before words are compared,
 * because a cached answer is returned without consulting them again.
 */
#include "proofing/EnglishWordForms.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

// Helpers in a namespace of their own: the library is built as one unit.
namespace wordforms {
namespace {

// Primary language numbers, the low ten bits of a language identifier. GetWordForms masks LangId
// with 0x3FF before comparing, so 0x409 and plain 9 both count as English.
constexpr int32_t LangEnglish = 9;
constexpr int32_t LangFrench = 12;

// Prefixes, sorted alphabetically.
constexpr std::array<std::string_view, 34> EnglishPrefixes = {
    "anti",  "counter", "de",   "dis",   "dys",   "extra", "fore",  "hyper", "im",
    "in",    "inter",   "ir",   "mega",  "micro", "mid",   "mini",  "mis",   "mono",
    "multi", "non",     "out",  "over",  "post",  "pre",   "pro",   "re",    "semi",
    "sub",   "super",   "tele", "trans", "ultra", "un",    "under",
};

// Suffixes, sorted by their last letter.
constexpr std::array<std::string_view, 441> EnglishSuffixes = {
    "'",           "ic",          "istic",       "'d",         "ed",          "anced",
    "enced",       "ified",       "ioned",       "ered",       "ised",        "icised",
    "alised",      "tionised",    "erised",      "atised",     "itised",      "ated",
    "icated",      "erated",      "ested",       "ized",       "icized",      "alized",
    "tionized",    "erized",      "atized",      "itized",     "hood",        "ee",
    "ance",        "ence",        "icide",       "age",        "like",        "able",
    "ionable",     "isable",      "erisable",    "izable",     "erizable",    "ible",
    "aire",        "ure",         "ture",        "ature",      "ise",         "alise",
    "tionise",     "erise",       "atise",       "itise",      "ate",         "icate",
    "erate",       "ite",         "ive",         "ative",      "ize",         "alize",
    "tionize",     "erize",       "atize",       "itize",      "ing",         "ancing",
    "encing",      "ioning",      "ering",       "ising",      "alising",     "tionising",
    "erising",     "atising",     "itising",     "ating",      "icating",     "erating",
    "esting",      "ifying",      "izing",       "alizing",    "tionizing",   "erizing",
    "atizing",     "itizing",     "ish",         "al",         "ical",        "istical",
    "ial",         "atorial",     "ential",      "inal",       "ional",       "ational",
    "ational",     "itional",     "ental",       "mental",     "estal",       "ual",
    "estual",      "ival",        "atival",      "full",       "ifull",       "ful",
    "ism",         "alism",       "entialism",   "inalism",    "ationalism",  "ionism",
    "tionism",     "ationism",    "atism",       "ivism",      "ativism",     "ian",
    "ician",       "arian",       "itarian",     "ion",        "tion",        "ation",
    "cation",      "ification",   "isation",     "icisation",  "alisation",   "erisation",
    "atisation",   "itisation",   "ization",     "alization",  "atization",   "itization",
    "ition",       "erisazion",   "ship",        "anceship",   "atorship",    "antship",
    "er",          "eer",         "ancer",       "ier",        "ifier",       "iser",
    "atiser",      "izer",        "atizer",      "or",         "ator",        "icator",
    "s",           "'s",          "ics",         "istics",     "ereds",       "hoods",
    "es",          "ances",       "ences",       "icides",     "ees",         "ages",
    "cies",        "acies",       "eracies",     "ancies",     "encies",      "ifies",
    "aries",       "onaries",     "ionaries",    "eries",      "ories",       "atories",
    "ties",        "ities",       "icities",     "alities",    "entialities", "inalities",
    "abilities",   "isabilities", "izabilities", "ibilities",  "arities",     "ivities",
    "alties",      "ables",       "isables",     "izables",    "ibles",       "aires",
    "ures",        "tures",       "atures",      "ises",       "ises",        "alises",
    "tionises",    "erises",      "atises",      "itises",     "enses",       "nesses",
    "ednesses",    "ienesses",    "ablenesses",  "iblenesses", "atenesses",   "ivenesses",
    "ativenesses", "ingnesses",   "alnesses",    "ousnesses",  "ates",        "icates",
    "erates",      "ites",        "entes",       "ives",       "atives",      "izes",
    "alizes",      "tionizes",    "erizes",      "atizes",     "itizes",      "ings",
    "ancings",     "erings",      "isings",      "alisings",   "atings",      "ifyings",
    "izings",      "alizings",    "als",         "icals",      "ials",        "atorials",
    "entials",     "inals",       "ionals",      "ationals",   "ationals",    "itionals",
    "mentals",     "uals",        "estuals",     "ivals",      "ativals",     "fulls",
    "ifulls",      "fuls",        "isms",        "alisms",     "inalisms",    "ationalisms",
    "ionisms",     "tionisms",    "ationisms",   "atisms",     "ivisms",      "ians",
    "icians",      "arians",      "itarians",    "ions",       "tions",       "ations",
    "cations",     "ifications",  "isations",    "icisations", "alisations",  "erisations",
    "atisations",  "itisations",  "izations",    "alizations", "erizations",  "atizations",
    "itizations",  "itions",      "ships",       "anceships",  "atorships",   "antships",
    "ers",         "ancers",      "eers",        "iers",       "ifiers",      "isers",
    "atisers",     "izers",       "atizers",     "ors",        "ators",       "icators",
    "less",        "ateless",     "iveless",     "ionless",    "tionless",    "ness",
    "edness",      "ieness",      "ableness",    "ibleness",   "ateness",     "iveness",
    "ativeness",   "ingness",     "ishness",     "iness",      "liness",      "ariness",
    "itariness",   "alness",      "entialness",  "fullness",   "fulness",     "tionness",
    "lessness",    "ousness",     "uousness",    "ants",       "ents",        "ients",
    "ments",       "isements",    "izements",    "ests",       "iests",       "ists",
    "alists",      "entialists",  "ationalists", "ionists",    "tionists",    "ationists",
    "erists",      "atists",      "us",          "ous",        "ious",        "itious",
    "uous",        "ivous",       "ant",         "ent",        "ient",        "ment",
    "isement",     "izement",     "est",         "iest",       "ist",         "alist",
    "entialist",   "ationalist",  "ionist",      "tionist",    "ationist",    "erist",
    "atist",       "cy",          "acy",         "eracy",      "ancy",        "ency",
    "ify",         "ly",          "ably",        "isably",     "izably",      "ibly",
    "edly",        "atedly",      "ately",       "ively",      "atively",     "ingly",
    "atingly",     "ishly",       "ily",         "arily",      "orily",       "ally",
    "ically",      "istically",   "ially",       "atorially",  "entially",    "ionally",
    "ationally",   "ationally",   "entally",     "estally",    "ually",       "estually",
    "fully",       "ifully",      "arly",        "lessly",     "ionlessly",   "ousnessly",
    "ously",       "iously",      "uously",      "antly",      "ently",       "ary",
    "onary",       "ionary",      "tionary",     "itary",      "ery",         "ory",
    "atory",       "icatory",     "ty",          "ity",        "icity",       "ality",
    "entiality",   "inality",     "ability",     "isability",  "izability",   "ibility",
    "arity",       "ivity",       "alty",
};

// Goes through the same lookup as the English table, but AddStemsForSuffix stops after the bare
// stem: "maisons" gives "maison" and no respelled variants.
constexpr std::array<std::string_view, 1> FrenchSuffixes = {"s"};

// Noun endings and their replacements, tried from the last to the first.
struct TNounPair {
    // Views of string literals, which live as long as the program; a pair built from a temporary
    // string would dangle.
    std::string_view Suffix, Replacement;
};
// The four endings finish in different letters, so a word matches at most one pair.
constexpr std::array<TNounPair, 4> NounPairs = {{
    {"men", "man"},
    {"phobia", "phobe"},
    {"phobiac", "phobe"},
    {"phobiacs", "phobe"},
}};

// Counts y as a vowel, which also keeps it out of IsConsonant. So "playing" gives the stem "play"
// without the variants "playe" and "playy". The test knows lower-case ASCII only, hence the
// lower-casing at the start of GetWordForms.
bool IsVowel(char C) {
    return C == 'a' || C == 'e' || C == 'i' || C == 'o' || C == 'u' || C == 'y';
}

// Not simply the opposite of IsVowel: apostrophes, digits and accented letters are neither vowel
// nor consonant, so they trigger none of the respellings that need a consonant.
bool IsConsonant(char C) {
    return C >= 'a' && C <= 'z' && !IsVowel(C);
}

// The length test must come first, since the subtraction would wrap round for a word shorter than
// the ending.
bool EndsWith(std::string_view S, std::string_view End) {
    return S.size() >= End.size() && S.substr(S.size() - End.size()) == End;
}

// Removes Count characters from the end; a Count beyond the length gives an empty string instead
// of wrapping round.
AnsiString Drop(const AnsiString& S, size_t Count) {
    return S.substr(0, S.size() - std::min(Count, S.size()));
}

// Values below 0x400 have no sublanguage bits, so sublanguage 1 is put in: 9 becomes 0x409 and 12
// becomes 0x40C. Larger values pass through unchanged.
uint32_t LangLcid(int32_t LangId) {
    // A primary language number stands for the language's default sublanguage.
    return LangId < 0x400 ? uint32_t((1 << 10) | LangId) : uint32_t(LangId);
}

// Falls back to 1252 when the locale reports no ANSI code page (0) or one the system does not
// support, so the conversions in ChangeCase have a code page to work with.
uint32_t LangCodePage(int32_t LangId) {
    const uint32_t Cp = platform::LocaleAnsiCodePage(LangLcid(LangId));
    return Cp != 0 && platform::IsCodePageSupported(Cp) ? Cp : 1252;
}

// Word in lower or upper case by the language's case mapping; a character without a
// single-byte counterpart keeps the word as it was.
AnsiString ChangeCase(const AnsiString& Word, int32_t LangId, bool Upper) {
    const uint32_t Cp = LangCodePage(LangId);
    const WideString W = platform::MultiByteToWide(Cp, Word);
    const WideString C = Upper ? platform::UpperCaseLocale(W, LangLcid(LangId))
                               : platform::LowerCaseLocale(W, LangLcid(LangId));
    AnsiString R = platform::WideToMultiByte(Cp, C);
    // The result has the same number of bytes as Word in either case. GetCaseClass depends on this
    // when it compares the word with its lower and upper forms at the same index.
    return R.size() == Word.size() ? R : Word;
}

// The range of Table whose entries' letter (first or last, by Key) equals Letter, in the
// order the forms are tried: the entry binary search lands on, then its neighbours below,
// then above.
template <size_t N, class K>
std::vector<std::string_view> AffixesFor(const std::array<std::string_view, N>& Table, char Letter,
                                         K Key) {
    // Table must be grouped by the key letter in ascending order; an entry added out of place can
    // be missed by the search. The letter alone is matched here, so callers still have to test the
    // whole affix.
    std::vector<std::string_view> Found;
    size_t Lo = 0, Hi = N;
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi) / 2;
        const char C = Key(Table[Mid]);
        if (C == Letter) {
            Found.push_back(Table[Mid]);
            // Equal letters are adjacent, so walking both ways from the hit gathers the whole
            // group. For the prefixes and 'u' that is "ultra", "un" and "under", in an order that
            // depends on where the search landed.
            for (size_t I = Mid; I > 0 && Key(Table[I - 1]) == Letter; --I)
                Found.push_back(Table[I - 1]);
            for (size_t I = Mid + 1; I < N && Key(Table[I]) == Letter; ++I)
                Found.push_back(Table[I]);
            break;
        }
        // Compared as unsigned bytes so that characters from 0x80 up sort after the ASCII letters
        // of the tables, even where char is signed.
        if (uint8_t(C) < uint8_t(Letter))
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Found;
}

// Like LastLetter, needs a non-empty view. The table entries are non-empty, and GetWordForms
// checks the word before it takes a letter from it.
char FirstLetter(std::string_view S) {
    return S.front();
}
char LastLetter(std::string_view S) {
    return S.back();
}

// Writes straight to the result list, so these forms get no suffix stripping. At least three
// letters must precede the ending: "firemen" gives "fireman", while "women" is too short. The tag
// 0 is provisional, as GetWordForms sets the caller's tag at its end.
void AddNounPairs(const AnsiString& Word, std::vector<TWordForm>& List) {
    for (size_t I = NounPairs.size(); I-- > 0;) {
        const TNounPair& P = NounPairs[I];
        if (P.Suffix.size() + 3 <= Word.size() && EndsWith(Word, P.Suffix))
            List.push_back({Drop(Word, P.Suffix.size()) + AnsiString(P.Replacement), 0});
    }
}

// Appends the stem left by one suffix and, for English, the spellings the stem may have had before
// the suffix was attached. Several guesses can come from one suffix: "stopping" without "ing"
// gives "stopp", "stop", "stoppe" and "stoppy". Nothing here checks that a guess is a word.
void AddStemsForSuffix(const AnsiString& Entry, std::string_view Suffix, bool English,
                       std::vector<AnsiString>& Work) {
    // Leaves a stem of at least three letters, which also makes Stem.back() below valid.
    if (Entry.size() < Suffix.size() + 3 || !EndsWith(Entry, Suffix)) return;
    const AnsiString Stem = Drop(Entry, Suffix.size());
    Work.push_back(Stem);
    if (!English) return;
    const char A = Stem.back();
    // Doubling a consonant, dropping a final e and turning y into i happen before a vowel, so a
    // suffix such as "ness" or "ly" skips these repairs.
    if (IsVowel(Suffix.front())) {
        // running -> run, picnicking -> picnic
        if ((IsConsonant(A) && Stem.size() >= 2 && Stem[Stem.size() - 2] == A) ||
            EndsWith(Stem, "ck"))
            Work.push_back(Drop(Stem, 1));
        if (A == 'i') Work.push_back(Drop(Stem, 1) + "y"); // happiest -> happy
        if (IsConsonant(A)) {                              // making -> make
            Work.push_back(Stem + "e");
            Work.push_back(Stem + "y");
        }
        if (Suffix == "ed" && A == 'e') Work.push_back(Stem + "e"); // agreed -> agree
        if (Suffix == "es" && A == 'v') {                           // wolves, knives
            Work.push_back(Drop(Stem, 1) + "f");
            Work.push_back(Drop(Stem, 1) + "fe");
        }
    }
    // Covers the longer endings that begin with "tion" as well: "abolitions" without "tions"
    // leaves "aboli", which gives "abolish".
    if (Suffix.substr(0, 4) == "tion" && A == 'i') Work.push_back(Stem + "sh"); // abolition
}

// The spelling repairs of an English entry of the working list.
void AddEnglishRepairs(const AnsiString& E, std::vector<AnsiString>& Work) {
    const size_t N = E.size();
    if (N > 4 && E[N - 1] == 'y' && IsConsonant(E[N - 2])) {
        Work.push_back(Drop(E, 1));
        Work.push_back(Drop(E, 1) + "e");
    }
    // Mainly reaches entries whose last letters were already cut, and tries the bare stem, an
    // added e and an added y in place of "ie".
    if (N > 5 && EndsWith(E, "ie") && IsConsonant(E[N - 3])) {
        const AnsiString Stem = Drop(E, 2);
        Work.push_back(Stem);
        Work.push_back(Stem + "e");
        Work.push_back(Stem + "y");
    }
    if (N > 6) {
        // "parties" gives "part", "parte" and "party"; the length and consonant tests leave out
        // words like "movies" (six letters).
        if (EndsWith(E, "ies") && IsConsonant(E[N - 4])) {
            const AnsiString Stem = Drop(E, 3);
            Work.push_back(Stem);
            Work.push_back(Stem + "e");
            Work.push_back(Stem + "y");
        }
        if (EndsWith(E, "try")) Work.push_back(Drop(E, 2)); // country -> count
        // Replaces every "ph" in one go, so "sulphur" also yields "sulfur" and the two spellings
        // can meet in IsSameWord.
        if (E.find("ph") != AnsiString::npos) {
            AnsiString F;
            for (size_t I = 0; I < N; ++I) {
                if (E[I] == 'p' && I + 1 < N && E[I + 1] == 'h') {
                    F += 'f';
                    ++I;
                } else {
                    F += E[I];
                }
            }
            Work.push_back(F);
        }
    }
    // The plural of the "try" case: "countries" loses "ries" and gives "count".
    if (N > 8 && EndsWith(E, "tries")) Work.push_back(Drop(E, 4));
}

// Copies the members, Word itself included, and adds nothing when the word has no group.
void AddGroupMembers(const TWordFormGroups& Groups, const AnsiString& Word,
                     std::vector<AnsiString>& Out) {
    if (const auto* G = Groups.GroupOf(Word)) Out.insert(Out.end(), G->begin(), G->end());
}

} // namespace
} // namespace wordforms

// Splits the text at commas, trims spaces and skips empty items, so "go, went,,gone" makes a group
// of three. Text without any word adds no group. Words are stored as written, without case
// folding, so lookups must use the same case.
void TWordFormGroups::AddGroup(const AnsiString& CommaSeparated) {
    std::vector<AnsiString> Words;
    size_t From = 0;
    // The <= lets the piece after the last comma be read, even if it is empty; From then becomes
    // size + 1 and ends the loop.
    while (From <= CommaSeparated.size()) {
        size_t To = CommaSeparated.find(',', From);
        if (To == AnsiString::npos) To = CommaSeparated.size();
        AnsiString W = CommaSeparated.substr(From, To - From);
        const size_t B = W.find_first_not_of(' ');
        W = B == AnsiString::npos ? AnsiString() : W.substr(B, W.find_last_not_of(' ') - B + 1);
        if (!W.empty()) Words.push_back(std::move(W));
        From = To + 1;
    }
    if (Words.empty()) return;
    const size_t Index = FGroups.size();
    // Must run before the words are moved into FGroups, and Index must be taken before the push,
    // so that it is the position the new group gets. A word already indexed is still listed in the
    // new group, but lookups of it lead to the earlier one.
    for (const AnsiString& W : Words)
        FIndex.emplace(W, Index); // a word keeps its first group
    FGroups.push_back(std::move(Words));
}

// Returns a pointer to the stored group, not a copy, or null for an unknown word.
const std::vector<AnsiString>* TWordFormGroups::GroupOf(const AnsiString& Word) const {
    const auto It = FIndex.find(Word);
    return It == FIndex.end() ? nullptr : &FGroups[It->second];
}

// Compares the group each word is indexed under. Two unknown words are not in the same group, even
// if they are equal.
bool TWordFormGroups::SameGroup(const AnsiString& A, const AnsiString& B) const {
    const auto Ia = FIndex.find(A), Ib = FIndex.find(B);
    return Ia != FIndex.end() && Ib != FIndex.end() && Ia->second == Ib->second;
}

// Appends the candidate forms of Word to List, keeping what the list already held. Prefixes are
// stripped first and suffixes second, so "unhappiest" becomes "happiest" and then "happy".
// Languages other than English and French contribute just the lower-case word. Duplicates are not
// removed, and nothing is added if every candidate fails the final filter.
void GetWordForms(const AnsiString& Word, int32_t LangId, intptr_t Tag,
                  std::vector<TWordForm>& List, bool NoPrefixes, const TWordFormGroups* BuiltIn) {
    using namespace wordforms;
    const int32_t Primary = LangId & 0x3FF;
    const bool English = Primary == LangEnglish;
    const AnsiString W = ChangeCase(Word, LangId, false);
    const size_t Start = List.size();
    List.push_back({W, Tag});
    if (!W.empty() && (English || Primary == LangFrench)) {
        std::vector<AnsiString> Work{W};
        if (English && W.size() > 6 && W.back() == 'e') Work.push_back(Drop(W, 1));
        if (English && !NoPrefixes) {
            for (std::string_view P : AffixesFor(EnglishPrefixes, W.front(), FirstLetter)) {
                // At least four letters must remain, so "rewrite" gives "write" but "redo" is left
                // whole. One prefix is removed per candidate; the remainder is not searched for a
                // second one.
                if (W.size() < P.size() + 4 || W.compare(0, P.size(), P) != 0) continue;
                const AnsiString Rest = W.substr(P.size());
                Work.push_back(Rest);
                if (Rest.size() > 6 && Rest.back() == 'e') Work.push_back(Drop(Rest, 1));
                AddNounPairs(Rest, List);
            }
        }
        // Runs down from the initial size, so stems appended during the loop are never visited and
        // lose no second suffix. Compound entries such as "lessness" therefore have to be in the
        // table themselves. Running upwards to the growing size would strip the stems again and
        // again.
        for (size_t I = Work.size(); I-- > 0;) {
            const AnsiString Entry = Work[I]; // a copy: the list grows meanwhile
            if (Entry.empty()) continue;
            const auto Suffixes = English ? AffixesFor(EnglishSuffixes, Entry.back(), LastLetter)
                                          : AffixesFor(FrenchSuffixes, Entry.back(), LastLetter);
            for (std::string_view S : Suffixes)
                AddStemsForSuffix(Entry, S, English, Work);
            if (English) AddEnglishRepairs(Entry, Work);
        }
        for (AnsiString& E : Work)
            List.push_back({std::move(E), Tag});
        if (English) AddNounPairs(W, List);
    }
    // Filters the entries added by this call, backwards so that an erase does not shift those
    // still to be visited. Forms under four letters go, and so do words of the built-in groups;
    // this applies to the word itself too. Survivors get the caller's tag, including the noun
    // forms added with 0.
    for (size_t I = List.size(); I-- > Start;) {
        if (List[I].Word.size() < 4 || (BuiltIn && BuiltIn->Contains(List[I].Word)))
            List.erase(List.begin() + std::ptrdiff_t(I));
        else
            List[I].Tag = Tag;
    }
}

// Adds to Result the words related to Word, and Word itself at the end. Result doubles as the
// record of visited words through the recursion, so it must be passed on unchanged in kind and
// should start empty for a fresh set.
void CollectRelatedForms(const AnsiString& Word, int32_t LangId, const TWordFormsData& Data,
                         std::vector<AnsiString>& Result) {
    using namespace wordforms;
    std::vector<AnsiString> Temp;
    AddGroupMembers(Data.User, Word, Temp);
    const size_t FromUser = Temp.size();
    AddGroupMembers(Data.BuiltIn, Word, Temp);
    // No built-in group was found, so forms are generated instead. Membership of a user group does
    // not prevent this.
    if (Temp.size() == FromUser) {
        std::vector<TWordForm> Forms;
        GetWordForms(Word, LangId, 0, Forms, false, &Data.BuiltIn);
        for (TWordForm& F : Forms)
            Temp.push_back(std::move(F.Word));
    }
    for (size_t I = Temp.size(); I-- > 0;) {
        const AnsiString& E = Temp[I];
        // Ends the recursion: a call is made only after a new word has entered Result, and the
        // user groups hold a finite number of words. The push must therefore stay ahead of the
        // recursive call.
        if (E == Word || std::find(Result.begin(), Result.end(), E) != Result.end()) continue;
        Result.push_back(E);
        // Members of a user group bring in their own relations: with the group "car, automobile",
        // a lookup of "car" also collects the forms of "automobile". Built-in members and
        // generated forms are taken as they are.
        if (I < FromUser) CollectRelatedForms(E, LangId, Data, Result);
    }
    // Added without a duplicate test, so a word may occur twice, which does no harm to the
    // membership search in IsSameWord. It also keeps a short word comparable with itself although
    // GetWordForms drops it.
    Result.push_back(Word);
}

// Two words match when their related sets share a non-empty entry: "making" and "maker" can meet
// in the generated form "make".
bool IsSameWord(const AnsiString& A, const AnsiString& B, int32_t LangId, TWordFormsData& Data,
                const TProperCaseLookup& ProperCase) {
    using namespace wordforms;
    // The order of the words is part of the key, so A/B and B/A are worked out and stored
    // separately.
    const AnsiString Key = A + "/" + B;
    if (const auto It = Data.SameWordCache.find(Key); It != Data.SameWordCache.end())
        return It->second;
    // Without a spellchecker the forms alone decide.
    bool Compare = true;
    AnsiString Pa = A, Pb = B;
    // Both lookups must succeed for case to count. If they give "Polish" and "polish", the classes
    // 1 and 0 differ and the words are kept apart, unless a group joins them. The groups are asked
    // with the original spellings, not the looked-up ones.
    if (ProperCase && ProperCase(A, Pa) && ProperCase(B, Pb))
        Compare = GetCaseClass(Pa, LangId) == GetCaseClass(Pb, LangId) ||
                  Data.BuiltIn.SameGroup(A, B) || Data.User.SameGroup(A, B);
    bool Same = false;
    if (Compare) {
        std::vector<AnsiString> Fa, Fb;
        CollectRelatedForms(A, LangId, Data, Fa);
        CollectRelatedForms(B, LangId, Data, Fb);
        // One sorted side is enough: the entries of Fb are looked up in Fa by binary search, which
        // needs this sort.
        std::sort(Fa.begin(), Fa.end());
        Same = std::any_of(Fb.begin(), Fb.end(), [&](const AnsiString& F) {
            return !F.empty() && std::binary_search(Fa.begin(), Fa.end(), F);
        });
    }
    Data.SameWordCache[Key] = Same;
    return Same;
}

// Classifies capitals: 0 for none, 3 for all upper case, 1 when some part is capitalised, 2 for
// any other mixture. The order of the tests matters: an empty word or "123" equals both of its
// mappings and gets 0. "O'Neil" gives 1 through its part "Neil", while "McDonald" gives 2 because
// of the inner capital.
int32_t GetCaseClass(const AnsiString& Word, int32_t LangId) {
    using namespace wordforms;
    const AnsiString Lower = ChangeCase(Word, LangId, false);
    if (Word == Lower) return 0;
    const AnsiString Upper = ChangeCase(Word, LangId, true);
    if (Word == Upper) return 3;
    // A part is a run of characters that have a case (or are letters of no case) between
    // characters that have none; it is capitalised when its first letter alone is upper case.
    auto IsLetter = [&](size_t I) { return Lower[I] != Upper[I] || uint8_t(Word[I]) >= 0x80; };
    for (size_t I = 0; I < Word.size();) {
        if (!IsLetter(I)) {
            ++I;
            continue;
        }
        size_t J = I;
        while (J < Word.size() && IsLetter(J))
            ++J;
        // A single letter does not count as a capitalised part, so "X-ray" gets 2 rather than 1.
        bool Capitalised = Word[I] == Upper[I] && Word[I] != Lower[I] && J - I > 1;
        for (size_t K = I + 1; Capitalised && K < J; ++K)
            Capitalised = Word[K] == Lower[K];
        if (Capitalised) return 1;
        I = J;
    }
    return 2;
}

} // namespace mv
