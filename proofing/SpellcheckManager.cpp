/*
 * Registers spellcheckers from description files, loads their word lists on demand, and maintains
 * user dictionaries, ignored words and completion lists. GetSpellcheckManager builds the one
 * manager on first use; the manager matches a language ID to a checker, which reads its
 * description first and its lexicons after that. A checker gathers pointers to its loaded lexicons
 * in set_, followed by two session lists. Lexicons with a path are counted by the manager's shared
 * registry and must be released to it, while the session lists belong to the checker. A background
 * thread fills the completion lists, so the methods here that change or save them join it first.
 * Adding or ignoring a word raises the manager's change count, which makes cached answers stale.
 */
#include "proofing/SpellcheckManager.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/Locale.h"
#include "platform/base/SafeSave.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellWords.h"
#include "proofing/WordLists.h"

namespace mv {

// Used for two failures: GetSpellchecker puts the description path in %s when the description
// cannot be read, and the language's display name when the lexicons cannot be loaded. Answering No
// unregisters the spellchecker.
const char* const SpellcheckerInitErrorFmt =
    "Error initializing the %s spellchecker.\r\rDo you want to keep this spellchecker? Mervolin "
    "might be able to load it at a later time.";
// Initialize fills %s with one display name per new description, each preceded by "\r", so that
// every language stands on its own line.
const char* const UnregisteredSpellcheckersFmt =
    "The home folder of Mervolin contains unregistered spellcheckers for the following "
    "language(s):\r%s\r\rWould you like to register them now, so that Mervolin can spellcheck "
    "matching texts?";
const char* const CannotOpenFileFmt = "Cannot open file \"%s\"";

namespace {

// A function-local static is built on first use, so hooks can be set or read during start-up of
// other globals without depending on initialization order.
TSpellcheckHooks& HooksSlot() {
    static TSpellcheckHooks hooks;
    return hooks;
}

TSpellAutocorrectData& AutocorrectData() {
    return SpellAutocorrect();
}

TSpellcheckHost& Host() {
    return SpellHost();
}

// Falls back to a default object when no dialogs are hooked in, so callers need no null check. The
// hook is looked up at each call, so a later SetSpellcheckHooks takes effect at once.
TSpellcheckDialogs& Dialogs() {
    static TSpellcheckDialogs none;
    return HooksSlot().Dialogs ? *HooksSlot().Dialogs : none;
}

// Holds the owning pointer itself, not the manager, so that SpellcheckManagerExists can ask
// without creating one and FreeSpellcheckGlobals can destroy it.
std::unique_ptr<TSpellcheckManager>& ManagerSlot() {
    static std::unique_ptr<TSpellcheckManager> manager;
    return manager;
}

// Cuts at the last '/': "/data/en.kvq" gives "en.kvq", a bare name comes back unchanged, and a
// path that ends in '/' gives an empty string.
std::string FileNameOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Compares byte by byte after a length check. The casts to uint8_t matter: passing a negative
// char, as bytes above 127 can be, to std::tolower is undefined.
bool SameNameIgnoringCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(uint8_t(X)) == std::tolower(uint8_t(Y));
           });
}

std::string LanguageDisplayName(uint32_t Lang) {
    return platform::WideToAnsiAcp(platform::LocaleLanguageName(Lang));
}

// The words of the language's code page, from UTF-8 literals.
std::vector<std::string> InCodePage(const std::vector<std::string>& Utf8, uint32_t Lang,
                                    const TLexiconCodePage& Cp) {
    // The literals are not in collation order ("cents" stands before "mille" and "ces" below), so
    // the converted words are sorted with the checker's own comparison.
    std::vector<std::string> out = WordsToLexiconCodePage(Utf8, Lang);
    std::sort(out.begin(), out.end(),
              [&](const std::string& A, const std::string& B) { return Cp.Compare(A, B) < 0; });
    return out;
}

// The determiner lists are kept as UTF-8 literals and converted to the language's code page by
// InCodePage each time a description is loaded.
const std::vector<std::string> EnglishSingular = {
    "a",       "an",     "eighth", "every", "everybody", "everyone", "fifth",
    "first",   "fourth", "little", "much",  "ninth",     "one",      "second",
    "seventh", "sixth",  "tenth",  "that",  "there is",  "third",    "this"};
const std::vector<std::string> EnglishPlural = {
    "eight", "few", "fewer",     "five",  "four",  "many",  "nine",   "one of the", "seven",
    "six",   "ten", "there are", "these", "those", "three", "twenty", "two"};
const std::vector<std::string> FrenchSingular = {
    "au",         "aucun",     "aucune",    "autre",     "beau",        "bel",       "belle",
    "bon",        "bonne",     "bref",      "brève",     "ce",          "centième",  "certain",
    "certaine",   "cette",     "chaque",    "cinquième", "court",       "courte",    "de la",
    "dernier",    "dernière",  "deuxième",  "dixième",   "douzième",    "du",        "énième",
    "gentil",     "gentille",  "grand",     "grande",    "haut",        "haute",     "huitième",
    "jeune",      "joli",      "jolie",     "laquelle",  "l",           "lequel",    "leur",
    "long",       "longue",    "ma",        "maint",     "mainte",      "mauvaise",  "méchant",
    "méchante",   "meilleur",  "meilleure", "même",      "millième",    "mon",       "neuvième",
    "notre",      "nouveau",   "nouvel",    "nouvelle",  "nul",         "nulle",     "onzième",
    "petit",      "petite",    "premier",   "première",  "quatorzième", "quatrième", "quel",
    "quelconque", "quelle",    "quinzième", "sa",        "seizième",    "septième",  "seul",
    "seule",      "sixième",   "son",       "ta",        "tel",         "telle",     "ton",
    "treizième",  "troisième", "un",        "une",       "unique",      "vieil",     "vieille",
    "vingtième",  "votre",     "vrai",      "vraie"};
// The two French lists overlap: "un" stands in both, so finding a word in one of them does not
// rule out the other.
const std::vector<std::string> FrenchPlural = {"autres",
                                               "aux",
                                               "billion de",
                                               "billions de",
                                               "centaine de",
                                               "centaines de",
                                               "cents",
                                               "cent-un",
                                               "cent-une",
                                               "mille",
                                               "ces",
                                               "cinq",
                                               "cinquantaine de",
                                               "cinquantaines de",
                                               "cinquante",
                                               "des",
                                               "ès",
                                               "deux",
                                               "dix",
                                               "dix-huit",
                                               "dix-neuf",
                                               "dix-sept",
                                               "dizaines de",
                                               "douzaine de",
                                               "douzaines de",
                                               "douze",
                                               "huit",
                                               "les",
                                               "leurs",
                                               "maintes",
                                               "maints",
                                               "mêmes",
                                               "mes",
                                               "milles",
                                               "milliard de",
                                               "milliards de",
                                               "millier de",
                                               "milliers de",
                                               "million de",
                                               "millions de",
                                               "neuf",
                                               "nos",
                                               "onze",
                                               "plusieurs",
                                               "quarantaine de",
                                               "quarantaines de",
                                               "quarante",
                                               "quatorze",
                                               "quatre",
                                               "quelles",
                                               "quelques",
                                               "quels",
                                               "quinze",
                                               "seize",
                                               "sept",
                                               "ses",
                                               "six",
                                               "soixantaine de",
                                               "soixantaines de",
                                               "soixante",
                                               "cent",
                                               "telles",
                                               "tels",
                                               "tes",
                                               "tous",
                                               "toutes",
                                               "un",
                                               "treize",
                                               "trentaine de",
                                               "trentaines de",
                                               "trillion de",
                                               "trillions de",
                                               "dizaine de",
                                               "trois",
                                               "vingt",
                                               "vingt-et-un",
                                               "vingt-et-une",
                                               "trente",
                                               "vos"};
// Pure ASCII, so LoadLexicons can copy the list as it stands; it does so for primary language 9
// (English) and leaves the suffix list empty for others.
const std::vector<std::string> EnglishSuffixWords = {
    "able", "hood", "ion", "ling", "mania", "ness", "ology", "phobia", "ship", "some", "tropism"};

} // namespace

// Returns the hooked-in object or a shared default one. The reference should be fetched anew
// rather than kept, since the hook can be replaced.
TSpellAutocorrectData& SpellAutocorrect() {
    static TSpellAutocorrectData none;
    return HooksSlot().Autocorrect ? *HooksSlot().Autocorrect : none;
}

TSpellcheckHost& SpellHost() {
    static TSpellcheckHost none;
    return HooksSlot().Host ? *HooksSlot().Host : none;
}

// Replaces the whole set at once: a hook that is empty in Hooks goes back to its default, even if
// an earlier call had set it.
void SetSpellcheckHooks(const TSpellcheckHooks& Hooks) {
    HooksSlot() = Hooks;
}

const TSpellcheckHooks& SpellcheckHooks() {
    return HooksSlot();
}

// The low ten bits of a language ID are its primary language, so 0x0C0C (Canadian French) gives 12
// and passes. For languages other than English (9) and French (12) the word is left untouched and
// the answer is false.
bool TSpellAutocorrectData::ExpandLigatures(uint32_t Lang, std::string& Word) {
    const uint32_t primary = Lang & 0x3FF;
    if (primary != 9 && primary != 12) return false;
    return ExpandLigatureBytes(TLexiconCodePage(Lang), Word);
}

// Exact comparison, case included, so "polish" and "Polish" count as two different suggestions.
bool TSuggestionList::Has(std::string_view S) const {
    return std::find(Items.begin(), Items.end(), S) != Items.end();
}

// Appends at the end, so the order in which suggestions are added is kept. A repeated one is
// dropped and keeps its earlier place.
bool TSuggestionList::Add(std::string_view S) {
    if (Has(S)) return false;
    Items.emplace_back(S);
    return true;
}

std::string ExpandSpellcheckPath(const std::string& Folder, const std::string& FileName,
                                 const std::string& Subfolder) {
    // A stored path is taken as it stands only if it holds a '/' and exists. On removable media
    // its folder is disregarded even then, and the file is sought under Folder.
    if (FileName.find('/') != std::string::npos && !SpellcheckHooks().RunsFromRemovableMedia) {
        platform::TFileInfo info;
        if (platform::GetFileInfo(FileName, info)) return FileName;
    }
    std::string base = Folder;
    if (!base.empty() && base.back() != '/') base += '/';
    // Only the file name survives here: Folder "/data", Subfolder "Spellcheck/" and a vanished
    // "/old/en.kvq" give "/data/Spellcheck/en.kvq". The result is not checked for existence.
    return base + Subfolder + FileNameOf(FileName);
}

// ---- Registration ---------------------------------------------------------------------

std::vector<std::string> TSpellcheckerFileNames::Initialize(
    const std::string& Stored, const std::vector<std::string>& SpellcheckFolders, bool FirstStart) {
    std::vector<std::string> names;
    size_t start = 0;
    // The <= lets the last name, which has no ';' after it, be read and still ends the loop: for
    // "a;b" start goes 0, 2, 4. An empty string makes one pass whose empty name is dropped.
    while (start <= Stored.size()) {
        size_t end = Stored.find(';', start);
        if (end == std::string::npos) end = Stored.size();
        const std::string name = Stored.substr(start, end - start);
        // Repeated names are dropped ignoring case, the first spelling winning: "en.kvq;;EN.kvq"
        // gives just "en.kvq".
        const bool dup = std::any_of(names.begin(), names.end(), [&](const std::string& N) {
            return SameNameIgnoringCase(N, name);
        });
        if (!name.empty() && !dup) names.push_back(name);
        start = end + 1;
    }
    // Description files lying in the folder that are not registered yet.
    std::vector<std::pair<std::string, uint32_t>> found;
    // Errors go into ec rather than being thrown, so a folder that does not exist or cannot be
    // read simply ends its scan and the next folder is tried.
    for (const std::string& folder : SpellcheckFolders) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string file = it->path().filename().string();
            if (file.size() < 4 || !SameNameIgnoringCase(file.substr(file.size() - 4), ".kvq"))
                continue;
            // Registered names may carry a folder while scanned ones are bare, so only the
            // file-name parts are compared.
            const auto sameFile = [&](const std::string& N) {
                return SameNameIgnoringCase(FileNameOf(N), file);
            };
            if (std::any_of(names.begin(), names.end(), sameFile)) continue;
            // The user's copy of an installed description is the same spellchecker.
            if (std::any_of(found.begin(), found.end(),
                            [&](const auto& F) { return sameFile(F.first); }))
                continue;
            const TSpellcheckDescription d = LoadSpellcheckDescription(it->path().string());
            // Language 0 marks a description that cannot be used; LoadDescription refuses it by
            // the same test.
            if (d.Language != 0) found.emplace_back(file, d.Language);
        }
    }
    if (found.empty()) return names;
    // Directory iteration has no defined order. Sorting by file name makes the registration order,
    // and so the question's list of languages, the same on each run.
    std::sort(found.begin(), found.end());
    // A first start: the descriptions installed with the program are registered as the
    // installation would, without a question. The list is stored from then on, so a later
    // start asks about the descriptions that came since (also when the user removed them all).
    if (FirstStart) {
        for (const auto& [file, lang] : found)
            names.push_back(file);
        return names;
    }
    std::string languages;
    for (const auto& [file, lang] : found)
        languages += "\r" + LanguageDisplayName(lang);
    // One question covers all the new descriptions together: a Yes registers the whole list, any
    // other answer none of it.
    if (ShowOptionalMsgDlg(FillPattern(UnregisteredSpellcheckersFmt, {languages}), mtConfirmation,
                           UnregisteredSpellcheckersQuestion) == mrYes)
        for (const auto& [file, lang] : found)
            names.push_back(file);
    return names;
}

// The inverse of the splitting in Initialize. Names are not escaped, so a name that holds ';'
// would come back as two.
std::string TSpellcheckerFileNames::Join(const std::vector<std::string>& Names) {
    std::string out;
    for (size_t i = 0; i < Names.size(); ++i)
        out += (i ? ";" : "") + Names[i];
    return out;
}

// ---- Spellchecker ---------------------------------------------------------------------

TSpellchecker::TSpellchecker(TSpellcheckManager& Manager, std::string DescriptionPath,
                             std::string InstalledPath)
    : mgr_(Manager), descPath_(std::move(DescriptionPath)),
      installedDescPath_(std::move(InstalledPath)),
      acKeys_(std::make_unique<TSpellcheckLexicon>(0x0409)),
      changeSnapshot_(Manager.ChangeCount()) {}

// The loader thread writes into this object, so it has to be joined before the members go;
// destroying a joinable std::thread would end the program. The description is saved only if one
// was loaded, since otherwise empty lists would overwrite the file.
TSpellchecker::~TSpellchecker() {
    WaitForLoaderThread();
    UnloadLexicons();
    if (modified_ && descLoaded_) SaveDescription();
}

namespace {
// True for an existing path of whatever kind, directories included; an empty path is answered
// without asking the file system.
bool FileExists(const std::string& Path) {
    platform::TFileInfo info;
    return !Path.empty() && platform::GetFileInfo(Path, info);
}
} // namespace

// The user's copy wins as soon as it exists. Without an installed path the user's path is returned
// even if it is missing, so the caller's error message names it.
std::string TSpellchecker::ReadDescriptionPath() const {
    return installedDescPath_.empty() || FileExists(descPath_) ? descPath_ : installedDescPath_;
}

// Members change only after the description has parsed and names a language, so a failed load
// leaves the earlier state in place. The join at the top is needed because the completion lists
// are emptied below and StartLoader assigns a new thread, which must not replace one that is still
// joinable.
bool TSpellchecker::LoadDescription(bool Interactive) {
    WaitForLoaderThread();
    platform::TFileInfo info;
    const std::string readPath = ReadDescriptionPath();
    // Only this failure shows a message, and only when Interactive is set; a file that opens but
    // does not parse makes the method return false silently.
    if (!platform::GetFileInfo(readPath, info) || info.Kind != platform::TFileKind::Regular) {
        if (Interactive) ShowMsgDlg(FillPattern(CannotOpenFileFmt, {readPath}), mtError, mbOKOnly);
        return false;
    }
    TSpellcheckDescription d;
    try {
        d = LoadSpellcheckDescription(readPath);
    } catch (const std::exception&) {
        return false;
    }
    if (d.Language == 0) return false;
    lang_ = d.Language;
    cp_ = TLexiconCodePage(lang_);
    const uint32_t primary = lang_ & 0x3FF;

    // The characters a word may hold, by the language's code page.
    std::vector<bool> in(256, false);
    // The blank is a member because entries may be phrases. Code that wants single words has to
    // exclude it itself, as LoadLexicons and CollectCompletionPhrases do.
    for (const char* c = " '-._"; *c; ++c)
        in[uint8_t(*c)] = true;
    for (int b = '0'; b <= '9'; ++b)
        in[b] = true;
    for (int b = 'A'; b <= 'Z'; ++b)
        in[b] = in[b + 32] = true;
    const uint32_t codePage = cp_.CodePage();
    auto range = [&](int A, int Z) {
        for (int b = A; b <= Z; ++b)
            in[b] = true;
    };
    // Skips 247, the division sign, and in these two code pages also 223 and 255.
    if (codePage == 1250 || codePage == 1257) {
        range(192, 222), range(224, 246), range(248, 254);
    } else if (codePage == 1252) {
        // In 1252 the thorns (222 and 254) and the division sign (247) are left out, while 255 is
        // let in. Byte 223, the sharp s, counts as a letter only for primary language 7, German.
        range(192, 221), range(224, 246), range(248, 253), range(255, 255);
        if (primary == 7) in[223] = true;
    } else {
        // Other code pages take the whole upper half, since their letters do not share one layout.
        range(128, 255);
    }
    wordChars_.clear();
    wordAlphabet_.clear();
    for (int b = 32; b < 256; ++b)
        if (in[b]) wordAlphabet_.push_back(uint8_t(b));
    // Puts the bytes in dictionary order. The sort is stable and case is ignored, so the two cases
    // of a letter stay in byte order, the capital first: 'A' (65) before 'a' (97).
    std::stable_sort(wordAlphabet_.begin(), wordAlphabet_.end(), [&](uint8_t A, uint8_t B) {
        return cp_.Compare(std::string(1, char(A)), std::string(1, char(B))) < 0;
    });
    // The same characters in the same order as one-byte strings, so position i means the same
    // character in both lists.
    for (uint8_t b : wordAlphabet_)
        wordChars_.emplace_back(1, char(b));

    // The resource is chosen by primary language, so the variants of a language share one list:
    // 1033 and 2057 both use PRIORITYWORDS_9.
    const std::span<const uint8_t> priority =
        GetResourceData("PRIORITYWORDS_" + std::to_string(primary), "TXT");
    priority_ = ReadFrontCodedWords(
        std::string_view(reinterpret_cast<const char*>(priority.data()), priority.size()));
    // Sorted again with this language's comparison, so the list's order does not depend on how the
    // resource was written.
    std::sort(priority_.begin(), priority_.end(),
              [&](const std::string& A, const std::string& B) { return cp_.Compare(A, B) < 0; });

    // Only the names are taken here; the Lexicon pointers stay null until LoadLexicons fills them.
    CollectsWords = d.CollectsWords;
    fixed_.clear();
    editable_.clear();
    for (const std::string& n : d.Fixed)
        fixed_.push_back({n, nullptr});
    for (const std::string& n : d.Editable)
        editable_.push_back({n, nullptr});
    // Emptied before StartLoader runs. Once the thread is going it writes these two lists, and
    // touching them here without a join would be a data race.
    CompletionWords = {};
    CompletionPhrases = {};

    // The cache is written beside the user's description and read from there, else from
    // beside the installed one.
    cachePath_ = CompletionCachePath(descPath_);
    // Reading may fall back to the installed cache, but cachePath_ keeps the user's path, which is
    // where SaveDescription writes.
    std::string cacheRead = cachePath_;
    if (!FileExists(cacheRead) && !installedDescPath_.empty())
        cacheRead = CompletionCachePath(installedDescPath_);
    // A file no longer than its header holds no entries, so no thread is started for it. From here
    // to the end the method leaves the completion lists alone, because the thread may be writing
    // them.
    if (platform::GetFileInfo(cacheRead, info) && info.Size > int64_t(CompletionCacheHeaderSize))
        StartLoader(cacheRead);

    // Cleared for every language, so that reloading with a different one does not leave the former
    // determiners behind.
    SingularDeterminers.clear();
    PluralDeterminers.clear();
    if (primary == 9) {
        SingularDeterminers = InCodePage(EnglishSingular, lang_, cp_);
        PluralDeterminers = InCodePage(EnglishPlural, lang_, cp_);
    } else if (primary == 12) {
        SingularDeterminers = InCodePage(FrenchSingular, lang_, cp_);
        PluralDeterminers = InCodePage(FrenchPlural, lang_, cp_);
    }
    descLoaded_ = true;
    // The lists now match the file, so the destructor has nothing to save until something changes.
    modified_ = false;
    return true;
}

// The previous thread must have been joined, as LoadDescription does, because assigning to a
// joinable std::thread ends the program. The path is captured by copy, since the caller's string
// may be gone while the thread runs; the object itself is captured by pointer and outlives the
// thread through the join in the destructor.
void TSpellchecker::StartLoader(const std::string& CachePath) {
    loaderFinished_.store(false, std::memory_order_release);
    loader_ = std::thread([this, CachePath] {
        // Read into locals first, so a cache that turns out to be damaged halfway leaves the
        // members empty instead of partly filled.
        TCompletionList words, phrases;
        if (ReadCompletionCache(CachePath, words, phrases)) {
            CompletionWords = std::move(words);
            CompletionPhrases = std::move(phrases);
        }
        // Set after success and failure alike. The release order makes the moved lists visible to
        // a thread that reads the flag with acquire and finds it true.
        loaderFinished_.store(true, std::memory_order_release);
    });
}

// May be called repeatedly: after the first join, or when no loader was started, the thread is not
// joinable and the call does nothing.
void TSpellchecker::WaitForLoaderThread() {
    if (loader_.joinable()) loader_.join();
}

// Writes to the user's path even if the description was read from the installed one, which creates
// the user's copy. Joining first keeps a half-loaded completion list from being written over the
// cache.
bool TSpellchecker::SaveDescription() {
    WaitForLoaderThread();
    TSpellcheckDescription d;
    d.Language = lang_;
    d.CollectsWords = CollectsWords;
    for (const TLexiconEntry& e : fixed_)
        d.Fixed.push_back(e.Name);
    for (const TLexiconEntry& e : editable_)
        d.Editable.push_back(e.Name);
    std::string error;
    std::error_code ec;
    // The error code is not looked at: if the folder cannot be made, the save below fails and
    // reports it.
    std::filesystem::create_directories(LexiconFolderOf(descPath_), ec);
    const bool ok = SaveSpellcheckDescription(descPath_, d, &error);
    if (!ok) ShowErrorMsg(FillPattern(LexiconWriteErrorFmt, {descPath_}));
    if (!cachePath_.empty()) WriteCompletionCache(cachePath_, CompletionWords, CompletionPhrases);
    modified_ = false;
    return ok;
}

// An index beyond the list gives an empty path. Entries are resolved against the folder of the
// description, not the working directory.
std::string TSpellchecker::LexiconPath(size_t Index, bool Editable) const {
    const std::vector<TLexiconEntry>& list = Editable ? editable_ : fixed_;
    if (Index >= list.size()) return {};
    const std::string user = ExpandSpellcheckPath(LexiconFolderOf(descPath_), list[Index].Name, "");
    // A user dictionary is always the user's file (copied from an installed one when it is
    // first loaded); a fixed lexicon is read from the installation unless the user has one.
    if (Editable || installedDescPath_.empty() || FileExists(user)) return user;
    const std::string installed = InstalledLexiconPath(list[Index].Name);
    // With neither file present the user's path is returned, so the load request and its messages
    // name that one.
    return FileExists(installed) ? installed : user;
}

std::string TSpellchecker::InstalledLexiconPath(const std::string& Name) const {
    if (installedDescPath_.empty()) return {};
    return ExpandSpellcheckPath(LexiconFolderOf(installedDescPath_), Name, "");
}

// Returns false only when the entry was removed from the list; true with a null Lexicon means that
// the entry stays but has nothing loaded. Removal shifts the later entries down, so callers that
// load several must go from the last index to the first.
bool TSpellchecker::LoadLexiconEntry(size_t Index, bool Editable) {
    std::vector<TLexiconEntry>& list = Editable ? editable_ : fixed_;
    TLexiconRequest req;
    req.Path = LexiconPath(Index, Editable);
    if (Editable && !FileExists(req.Path)) {
        // The user's copy of a user dictionary installed with the program, written from now on.
        const std::string installed = InstalledLexiconPath(list[Index].Name);
        // With no installed file either, nothing is copied and the registry gets the path of a
        // missing file to deal with.
        if (FileExists(installed)) {
            std::error_code ec;
            std::filesystem::create_directories(LexiconFolderOf(descPath_), ec);
            platform::CopyFileData(installed, req.Path, true);
        }
    }
    req.Lang = lang_;
    req.Editable = Editable;
    req.LanguageName = LanguageDisplayName(lang_);
    const TLexiconLoadOutcome out = mgr_.Lexicons().Load(req);
    if (out.RemoveEntry) {
        // Erasing marks the description modified, so the shortened list is written at the next
        // save.
        list.erase(list.begin() + ptrdiff_t(Index));
        modified_ = true;
        return false;
    }
    list[Index].Lexicon = out.Lexicon;
    // The order of loading is the order of set_. Entries that stay null are left out, so code that
    // walks set_ needs no null check.
    if (out.Lexicon) set_.push_back(out.Lexicon);
    return true;
}

// Returns true once the lists are in place, even if single lexicons failed to load; those keep a
// null pointer in their entry.
bool TSpellchecker::LoadLexicons(bool Interactive) {
    // A request from inside a load in progress (its box's modal loop) finds none loaded yet.
    if (loading_) return false;
    loading_ = true;
    // Clears the flag on each way out, the early return and exceptions included. A flag left set
    // would make later loads fail for good.
    struct TLoadingScope {
        bool& Flag;
        ~TLoadingScope() { Flag = false; }
    } loading{loading_};
    // Releases the present lexicons first; loading over them would leave their registry references
    // unreleased and list the lexicons twice in set_.
    if (lexLoaded_) UnloadLexicons();
    if (!descLoaded_ && !LoadDescription(Interactive)) return false;
    mgr_.Lexicons().FallbackFolder = SpellcheckHooks().UserDataFolder;
    suffixWords_.clear();
    if ((lang_ & 0x3FF) == 9) suffixWords_ = EnglishSuffixWords;
    // Runs from the last entry to the first because LoadLexiconEntry may erase the one it is
    // given: removing entry 2 of 4 leaves indexes 1 and 0 valid.
    for (size_t i = fixed_.size(); i-- > 0;)
        LoadLexiconEntry(i, false);
    for (size_t i = editable_.size(); i-- > 0;)
        LoadLexiconEntry(i, true);
    // The ignored words and then the exceptions close set_, in this order. AddLexicon relies on
    // these two being the last elements.
    ignore_ = std::make_unique<TSpellcheckLexicon>(lang_);
    set_.push_back(ignore_.get());
    // Autocorrect exceptions that are words ("." and "-" may belong to them, a blank not).
    exceptions_ = std::make_unique<TSpellcheckLexicon>(lang_);
    std::vector<std::string> words;
    for (const std::string& e : AutocorrectData().Exceptions(lang_)) {
        // Each byte must belong to the language's word alphabet, so "approx." qualifies and an
        // exception with a blank or a bracket does not.
        const bool word = !e.empty() && std::all_of(e.begin(), e.end(), [&](char c) {
            return c != ' ' &&
                   std::find(wordAlphabet_.begin(), wordAlphabet_.end(), uint8_t(c)) !=
                       wordAlphabet_.end();
        });
        if (word) words.push_back(e);
    }
    exceptions_->AddWords(words);
    // AddWords marks a lexicon modified, but this one mirrors the autocorrect data and has no file
    // to be written to.
    exceptions_->Modified = false;
    set_.push_back(exceptions_.get());
    // The autocorrect keys: a replacement that is not empty and holds no "^^".
    acKeys_ = std::make_unique<TSpellcheckLexicon>(lang_);
    acPairs_.clear();
    words.clear();
    for (auto& [key, rep] : AutocorrectData().Replacements(lang_)) {
        if (key.empty() || rep.empty() || rep.find("^^") != std::string::npos) continue;
        words.push_back(key);
        // acKeys_ holds the keys sorted for searching, while acPairs_ keeps key and replacement
        // together in the order they were supplied.
        acPairs_.emplace_back(key, rep);
    }
    acKeys_->AddWords(words);
    acKeys_->Modified = false;
    lexLoaded_ = true;
    return true;
}

// An empty path marks a session list, which the registry does not know and must not be given. The
// entry pointers are nulled as well, because the registry may dispose of a lexicon after its
// release.
void TSpellchecker::ReleaseAllLexicons() {
    for (TSpellcheckLexicon* lex : set_)
        if (!lex->Path.empty()) mgr_.Lexicons().Release(lex);
    set_.clear();
    for (TLexiconEntry& e : fixed_)
        e.Lexicon = nullptr;
    for (TLexiconEntry& e : editable_)
        e.Lexicon = nullptr;
}

// set_ has to be emptied before the session lists are destroyed, since ReleaseAllLexicons reads
// the path of each lexicon in it. Does nothing when nothing is loaded, so the destructor can call
// it freely.
void TSpellchecker::UnloadLexicons() {
    if (!lexLoaded_) return;
    WaitForLoaderThread();
    ReleaseAllLexicons();
    ignore_.reset();
    exceptions_.reset();
    ClearWordCaches();
    lexLoaded_ = false;
}

// The ignored words exist only in memory, so their list is taken out before the reload unloads
// everything, and put back afterwards.
void TSpellchecker::ReloadLexicons() {
    if (!lexLoaded_) return;
    std::unique_ptr<TSpellcheckLexicon> kept = std::move(ignore_);
    // Removed from set_ as well, so that no pointer to the list stays there if the load fails and
    // the list is destroyed on return.
    set_.erase(std::remove(set_.begin(), set_.end(), kept.get()), set_.end());
    LoadLexicons(false);
    if (!lexLoaded_ || !kept) return;
    // The kept list takes the exact slot of the new empty one, which preserves the order of set_.
    // This must come before the move: afterwards kept is null and the lexicon that set_ still
    // points to is gone.
    std::replace(set_.begin(), set_.end(), ignore_.get(), kept.get());
    ignore_ = std::move(kept);
}

// Kind 0 adds a fixed lexicon, other values a user dictionary, and 2 also creates its file. A name
// already present in either list is ignored, whatever its case or folder.
void TSpellchecker::AddLexicon(const std::string& FileName, int Kind) {
    const std::string name = FileNameOf(FileName);
    for (const auto* list : {&fixed_, &editable_})
        for (const TLexiconEntry& e : *list)
            if (SameNameIgnoringCase(FileNameOf(e.Name), name)) return;
    const std::string path = ExpandSpellcheckPath(LexiconFolderOf(descPath_), FileName, "");
    if (Kind == 2) {
        std::error_code ec;
        std::filesystem::create_directories(LexiconFolderOf(descPath_), ec);
        platform::TFileInfo info;
        // Only a missing file is created, so an existing dictionary of that name keeps its words.
        if (!platform::GetFileInfo(path, info)) platform::SaveFileSafely(path, "");
    }
    std::vector<TLexiconEntry>& list = Kind == 0 ? fixed_ : editable_;
    list.push_back({FileName, nullptr});
    modified_ = true;
    if (lexLoaded_) {
        // The new lexicon is searched before the session lists, as a loaded one would be.
        const size_t sessionAt = set_.size() - std::min<size_t>(set_.size(), 2);
        LoadLexiconEntry(list.size() - 1, Kind != 0);
        // Moves the appended lexicon in front of the session lists: with A, B, Ignore, Exceptions
        // the position is 2, the load appends N, and the rotation gives A, B, N, Ignore,
        // Exceptions. The comparison skips this when the load produced no lexicon.
        if (!set_.empty() && set_.back() == list.back().Lexicon && list.back().Lexicon)
            std::rotate(set_.begin() + ptrdiff_t(sessionAt), set_.end() - 1, set_.end());
    }
}

// The pointer leaves set_ before the release, after which the lexicon may no longer exist. An
// entry that was never loaded is just taken off the list.
void TSpellchecker::RemoveLexicon(size_t Index, bool Editable) {
    std::vector<TLexiconEntry>& list = Editable ? editable_ : fixed_;
    if (Index >= list.size()) return;
    if (TSpellcheckLexicon* lex = list[Index].Lexicon) {
        set_.erase(std::remove(set_.begin(), set_.end(), lex), set_.end());
        mgr_.Lexicons().Release(lex);
    }
    list.erase(list.begin() + ptrdiff_t(Index));
    modified_ = true;
}

// Gives a full path, not a bare name, and creates the folder if needed, so that AddLexicon can
// write the new file there.
std::string TSpellchecker::GetNewUserDictionaryName() const {
    const std::string folder = LexiconFolderOf(descPath_);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder + NewUserDictionaryName(folder);
}

// Caches are invalidated first; marks refreshed before that could be drawn from the old answers.
void TSpellchecker::Changed() {
    mgr_.InvalidateResults();
    Host().RefreshSpellingMarks();
}

// Index is both input and output: when it names no dictionary, one is created and Index is set to
// it, so the caller can go on using it. The result can be null even for a valid index if that
// dictionary did not load.
TSpellcheckLexicon* TSpellchecker::UserDictionary(int& Index) {
    if (!lexLoaded_ && !LoadLexicons(false)) return nullptr;
    // No such dictionary (callers pass -1 when there is none): a new one becomes current.
    if (Index < 0 || size_t(Index) >= editable_.size()) {
        AddLexicon(GetNewUserDictionaryName(), 2);
        if (editable_.empty()) return nullptr;
        Index = CurrentUserDictionary = int(editable_.size()) - 1;
    }
    return editable_[size_t(Index)].Lexicon;
}

// Word is taken by value because it is normalized and then possibly altered by the case dialog.
// Cancelling the dialog, or a word that normalizes to nothing, returns false without adding it.
bool TSpellchecker::AddToDictionary(std::string Word, int Index) {
    TSpellcheckLexicon* lex = UserDictionary(Index);
    if (!lex) return false;
    PrepareWordForLookup(Word, lang_, true);
    if (Word.empty() || !Dialogs().AdjustWordCase(Word, lang_)) return false;
    lex->AddWord(Word);
    Changed();
    return true;
}

// The dialog works on a copy of the entries, so cancelling leaves the dictionary as it was. On
// acceptance the whole content is replaced, not merged.
bool TSpellchecker::EditDictionary(int Index, const std::string& Select) {
    TSpellcheckLexicon* lex = UserDictionary(Index);
    if (!lex) return false;
    std::vector<std::string> words = lex->TextEntries();
    const std::string caption =
        FillPattern("Dictionary \"%s\"", {FileNameOf(editable_[size_t(Index)].Name)});
    if (!Dialogs().EditWordList(words, caption, lang_, Select)) return false;
    // An empty lexicon's text form is an empty string, and parsing it clears the present entries
    // before the edited ones are added.
    lex->ParseText(TSpellcheckLexicon(lang_).TextFileBytes()); // empty
    std::erase(words, std::string());
    lex->AddWords(words);
    // Set outright, so that a dictionary from which the user deleted all words also counts as
    // modified.
    lex->Modified = true;
    Changed();
    return true;
}

// Goes into the session list, which has no file, so the word is forgotten when the lexicons are
// unloaded; ReloadLexicons carries it over.
void TSpellchecker::IgnoreWord(std::string Word) {
    if (!lexLoaded_ && !LoadLexicons(false)) return;
    PrepareWordForLookup(Word, lang_, true);
    if (Word.empty()) return;
    ignore_->AddWord(Word);
    Changed();
}

void TSpellchecker::ClearIgnoredWords() {
    if (!ignore_) return;
    auto Fresh = std::make_unique<TSpellcheckLexicon>(lang_);
    // The new list takes the old one's place in set_ before the old one is destroyed by the
    // assignment below, so set_ does not point to freed memory.
    std::replace(set_.begin(), set_.end(), ignore_.get(), Fresh.get());
    ignore_ = std::move(Fresh);
    Changed();
}

// Kept sorted by plain byte order, so lookups are case-sensitive and "The" and "the" can have
// different replacements. A second call for the same word overwrites the first replacement.
void TSpellchecker::AddReplaceAll(const std::string& Word, const std::string& Replacement) {
    auto at = std::lower_bound(replaceAll_.begin(), replaceAll_.end(), Word,
                               [](const auto& P, const std::string& W) { return P.first < W; });
    if (at != replaceAll_.end() && at->first == Word)
        at->second = Replacement;
    else
        replaceAll_.insert(at, {Word, Replacement});
}

// The proper-case cache is left out here: GetProperCase clears it by itself when it sees that the
// change count has moved.
void TSpellchecker::ClearWordCaches() {
    for (auto& list : correct_)
        list.clear();
    HyphenatedWhole.clear();
    HyphenatedSplit.clear();
}

// Gives the capitalization under which a word should be shown, remembering one answer per word
// with case ignored. The cache is dropped when the manager's change count differs from the
// snapshot, since new dictionary words can change the answers.
std::string TSpellchecker::GetProperCase(const std::string& Word) {
    if (Word.empty()) return Word;
    if (changeSnapshot_ != mgr_.ChangeCount()) {
        properCase_.clear();
        changeSnapshot_ = mgr_.ChangeCount();
    }
    auto less = [&](const std::pair<std::string, int>& P, const std::string& W) {
        return cp_.Compare(P.first, W) < 0;
    };
    auto at = std::lower_bound(properCase_.begin(), properCase_.end(), Word, less);
    if (at != properCase_.end() && cp_.Compare(at->first, Word) == 0) {
        // Kind 0 is an answer confirmed by the lexicons and final. Kind 1 is an unknown word
        // remembered as it was typed, which a later spelling may replace.
        if (at->second == 0 || at->first == Word) return at->first;
        auto capitals = [&](const std::string& S) {
            return std::count_if(S.begin(), S.end(),
                                 [&](char c) { return cp_.Lower(uint8_t(c)) != uint8_t(c); });
        };
        // For unknown words the form with fewer capitals wins, the newer one on a tie: after
        // "PARSEK" (6) the form "Parsek" (1) replaces it, and a further "PARSEK" gets "Parsek"
        // back.
        if (capitals(Word) <= capitals(at->first)) at->first = Word;
        return at->first;
    }
    std::string lower = Word;
    for (char& c : lower)
        c = char(cp_.Lower(uint8_t(c)));
    TSuggestionList scratch;
    scratch.Scratch = true;
    std::string answer;
    int kind = 0;
    // The word is checked in lower case; if that is accepted, lower case is the proper form.
    // Otherwise a first suggestion that differs only in case, such as "Paris" for "paris", is
    // taken.
    if (CheckWord(lower, lang_, true, &scratch) == SpellCorrect) {
        answer = lower;
    } else if (!scratch.Items.empty() && scratch.Items[0].size() == lower.size() &&
               cp_.Compare(scratch.Items[0], lower) == 0) {
        answer = scratch.Items[0];
    } else {
        answer = Word;
        kind = 1;
    }
    // Inserted at the position found above, which keeps the cache sorted for the binary search.
    properCase_.insert(at, {answer, kind});
    return answer;
}

namespace {

// Counts an entry of a completion list: one more use of an entry equal to it (case counts),
// else the entry inserted at its sorted place with the first count.
void CountCompletionEntry(TCompletionList& List, std::string_view Text, uint32_t First,
                          const TLexiconCodePage& Cp) {
    // Items and Counts are parallel: Counts[i] belongs to Items[i], so both are changed together
    // and at the same index.
    auto& items = List.Items;
    auto at = std::lower_bound(
        items.begin(), items.end(), Text,
        [&](const std::string& A, std::string_view B) { return Cp.Compare(A, B) < 0; });
    // Equal under the collation but differing in case are different entries.
    for (auto it = at; it != items.end() && Cp.Compare(*it, Text) == 0; ++it)
        if (*it == Text) {
            ++List.Counts[size_t(it - items.begin())];
            return;
        }
    // Counts goes first because inserting into items invalidates the iterator from which the index
    // is computed.
    List.Counts.insert(List.Counts.begin() + (at - items.begin()), First);
    items.insert(at, std::string(Text));
}

} // namespace

// Words under three bytes are not collected. A first sighting is stored with count 0, so the count
// tells how often the word came again: 0, 1, 2 for three uses.
void TSpellchecker::CountCompletionWord(std::string_view Word) {
    if (Word.size() < 3) return;
    WaitForLoaderThread();
    CountCompletionEntry(CompletionWords, Word, 0, cp_);
    modified_ = true;
}

// Unlike words, phrases start at 1, so here the count equals the number of times the phrase was
// added.
void TSpellchecker::AddCompletionPhrase(std::string_view Phrase) {
    WaitForLoaderThread();
    CountCompletionEntry(CompletionPhrases, Phrase, 1, cp_);
    modified_ = true;
}

// Leading blanks are cut but trailing ones kept. Text that is then empty, or longer in bytes than
// the limit, is refused with false; in the other cases the list changes and the answer is true.
bool TSpellchecker::AddUserCompletionText(std::string Text) {
    const size_t Lead = Text.find_first_not_of(' ');
    Text.erase(0, Lead == std::string::npos ? Text.size() : Lead);
    if (Text.empty() || Text.size() > MaxUserCompletionText) return false;
    WaitForLoaderThread();
    auto& Items = CompletionWords.Items;
    auto Less = [&](const std::string& A, std::string_view B) { return cp_.Compare(A, B) < 0; };
    auto Same = std::lower_bound(Items.begin(), Items.end(), Text, Less);
    if (Same != Items.end() && cp_.Compare(*Same, Text) == 0) {
        ++CompletionWords.Counts[size_t(Same - Items.begin())];
        // The match ignores case and may differ in length where the collation treats the texts as
        // equal; the longer form is kept. Replacing in place cannot disturb the order, as both
        // compare equal.
        if (Text.size() > Same->size()) *Same = Text;
        modified_ = true;
        return true;
    }
    const WideString Wide = cp_.Widen(Text);
    // Judged on the widened text, because whether a byte above 127 is a letter depends on the code
    // page. One blank, digit or hyphen makes it a phrase, which is stored as typed.
    const bool OneWord = std::all_of(Wide.begin(), Wide.end(),
                                     [](char16_t C) { return platform::IsAlphaChar(C); });
    std::string Entry = Text;
    if (OneWord) {
        std::string Lower = Text;
        for (char& C : Lower)
            C = char(cp_.Lower(uint8_t(C)));
        TSuggestionList Suggestions;
        Suggestions.Scratch = true;
        int Result = SpellWrong;
        CheckAndSuggest(Lower, lang_, Result, &Suggestions);
        // A known word the lexicons hold with capitals ("Paris") takes their form.
        if (Result != SpellCorrect)
            Entry = Lower;
        else if (!Suggestions.Items.empty() && Suggestions.Items[0] != Lower &&
                 cp_.Compare(Suggestions.Items[0], Lower) == 0)
            Entry = Suggestions.Items[0];
    }
    const auto At = std::lower_bound(Items.begin(), Items.end(), Entry, Less);
    // A new entry starts with count 1, inserted at the same index in both lists.
    CompletionWords.Counts.insert(CompletionWords.Counts.begin() + (At - Items.begin()), 1);
    Items.insert(At, Entry);
    modified_ = true;
    return true;
}

// Replaces the list of words with Texts while keeping the counts of those already known by exact
// spelling; new texts get 1. Words missing from Texts are lost together with their counts.
void TSpellchecker::SetCompletionWordTexts(const std::vector<std::string>& Texts) {
    WaitForLoaderThread();
    std::unordered_map<std::string, uint32_t> Counts;
    for (size_t i = 0; i < CompletionWords.Items.size(); ++i)
        Counts.emplace(CompletionWords.Items[i], CompletionWords.Counts[i]);
    std::vector<std::string> Sorted = Texts;
    // The lists are searched by binary search under the collation, so texts in a free order must
    // be sorted first. Being stable, the sort keeps texts that differ only in case in the given
    // order.
    std::stable_sort(Sorted.begin(), Sorted.end(), [&](const std::string& A, const std::string& B) {
        return cp_.Compare(A, B) < 0;
    });
    TCompletionList List;
    for (std::string& T : Sorted) {
        const auto It = Counts.find(T);
        List.Counts.push_back(It == Counts.end() ? 1 : It->second);
        List.Items.push_back(std::move(T));
    }
    // Compared before storing, so that confirming an unchanged list does not cause a save.
    if (!(List == CompletionWords)) {
        CompletionWords = std::move(List);
        modified_ = true;
    }
}

// Stores the text in Range joined with the one and then the two words before it. With Before "in
// the big " and Range "house", the phrases "big house" and "the big house" are counted.
void TSpellchecker::CollectCompletionPhrases(std::string_view Before, std::string_view Range) {
    if (!CollectsWords || Range.size() < 3) return;
    WaitForLoaderThread();
    // Both parts go through the same quote normalization, so phrases that differ only in the style
    // of quotes are counted as one.
    const std::string before = NormalizeQuotes(std::string(Before), cp_);
    std::string phrase = NormalizeQuotes(std::string(Range), cp_);
    auto isWordChar = [&](char C) {
        return C != ' ' && std::find(wordAlphabet_.begin(), wordAlphabet_.end(), uint8_t(C)) !=
                               wordAlphabet_.end();
    };
    size_t pos = before.size();
    // Ends after two words, or sooner when no more than one byte of the preceding text is left.
    for (int k = 0; k < 2 && pos > 1; ++k) {
        const size_t end = pos;
        // Walks back over separators first and then over the word, so that the inserted piece
        // carries the original spacing and punctuation between the words: in the example, "big "
        // from 7 to 11.
        while (pos > 0 && !isWordChar(before[pos - 1]))
            --pos;
        while (pos > 0 && isWordChar(before[pos - 1]))
            --pos;
        phrase.insert(0, before, pos, end - pos);
        AddCompletionPhrase(phrase);
    }
}

// ---- Manager ----------------------------------------------------------------------------

TSpellcheckManager::TSpellcheckManager() = default;

TSpellcheckManager::~TSpellcheckManager() {
    // Spellcheckers first: they release their lexicons into the registry.
    checkers_.clear();
}

namespace {
// A folder set in the hooks goes before the platform's. The result ends in '/' so that names can
// be appended directly; an empty folder stays empty.
std::string HomeFolder() {
    std::string home = SpellcheckHooks().HomeFolder;
    if (home.empty()) home = platform::ProgramDataFolder().string();
    if (!home.empty() && home.back() != '/') home += '/';
    return home;
}

std::string UserHomeFolder() {
    std::string home = SpellcheckHooks().UserDataFolder;
    if (home.empty()) home = platform::UserDataFolder().string();
    if (!home.empty() && home.back() != '/') home += '/';
    return home;
}

// Canonical paths resolve links and may name folders that do not exist yet. Appending an empty
// component gives both a final separator, so "/a/b" and "/a/b/" compare equal.
bool SameFolder(const std::string& A, const std::string& B) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::weakly_canonical(A, ec);
    const std::filesystem::path b = std::filesystem::weakly_canonical(B, ec);
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}
} // namespace

std::string TSpellcheckManager::SpellcheckFolder() const {
    return HomeFolder() + "Spellcheck/";
}

std::string TSpellcheckManager::UserSpellcheckFolder() const {
    return UserHomeFolder() + "Spellcheck/";
}

void TSpellcheckManager::Register(const std::vector<std::string>& Names) {
    for (const std::string& n : Names)
        AddSpellchecker(n);
}

// Neither reads the file nor checks that it exists; the description is loaded when a language is
// first asked for. The pointer stays valid until this spellchecker is removed, since the list
// stores owning pointers.
TSpellchecker* TSpellcheckManager::AddSpellchecker(const std::string& FileName) {
    // A description of the installed folder is written to the user's copy, which is read
    // in preference once it exists; the installed file is only read.
    const std::string path = ExpandSpellcheckPath(HomeFolder(), FileName, "Spellcheck/");
    // Keeps the final '/'. Without a '/' in the path, npos + 1 wraps to 0 and the folder is empty.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    // Two paths are needed only if the file lies in the installed folder and that is not also the
    // user's folder. If they are the same, one path serves for reading and writing.
    if (SameFolder(folder, SpellcheckFolder()) && !SameFolder(folder, UserSpellcheckFolder()))
        checkers_.push_back(std::make_unique<TSpellchecker>(
            *this, UserSpellcheckFolder() + FileNameOf(path), path));
    else
        checkers_.push_back(std::make_unique<TSpellchecker>(*this, path));
    // names_ runs parallel to checkers_, index for index. The name is stored as it was given, not
    // as the expanded path.
    names_.push_back(FileName);
    Options.Spellcheck.Systems = TSpellcheckerFileNames::Join(names_);
    return checkers_.back().get();
}

// Both lists are erased at the same index to stay parallel. Erasing destroys the spellchecker,
// which joins its loader, releases its lexicons and saves a modified description, so pointers to
// it become invalid.
void TSpellcheckManager::RemoveSpellchecker(size_t Index) {
    if (Index >= checkers_.size()) return;
    names_.erase(names_.begin() + ptrdiff_t(Index));
    checkers_.erase(checkers_.begin() + ptrdiff_t(Index));
    Options.Spellcheck.Systems = TSpellcheckerFileNames::Join(names_);
}

TSpellchecker* TSpellcheckManager::GetSpellchecker(uint32_t LangId, bool Interactive) {
    LangId &= 0xFFFF;
    TSpellchecker* answer = nullptr;
    auto scanExact = [&](uint32_t Lang) -> TSpellchecker* {
        // Runs backwards, so the spellchecker registered last wins, and removing entry i leaves
        // the lower indexes valid. Descriptions not read yet are read on the way.
        for (size_t i = checkers_.size(); i-- > 0;) {
            TSpellchecker* s = checkers_[i].get();
            if (!s->DescriptionLoaded() && !s->LoadDescription(Interactive) && Interactive) {
                if (ShowMsgDlg(FillPattern(SpellcheckerInitErrorFmt, {s->DescriptionPath()}),
                               mtWarning, mbYesNo) == mrNo) {
                    RemoveSpellchecker(i);
                    continue;
                }
            }
            if (s->DescriptionLoaded() && s->Language() == Lang) return s;
        }
        return nullptr;
    };
    answer = scanExact(LangId);
    // Other English variants: the Philippines take US English, the rest UK English.
    if (!answer && (LangId & 0x3FF) == 9 && LangId != 1033 && LangId != 2057)
        answer = scanExact((LangId >> 10) == 13 ? 1033 : 2057);
    // The last resort goes forwards, so the first registered variant is taken: a request for
    // Canadian French (3084) is met by French (1036), both with primary language 12.
    if (!answer)
        for (const auto& s : checkers_)
            if (s->DescriptionLoaded() && (s->Language() & 0x3FF) == (LangId & 0x3FF)) {
                answer = s.get();
                break;
            }
    // Asked again while its lexicons load (a box of that load is up): not available yet.
    if (answer && answer->LexiconsLoading()) return nullptr;
    // A failed load gives null even if the user keeps the spellchecker, so a later request tries
    // again.
    if (answer && Interactive && !answer->LexiconsLoaded() && !answer->LoadLexicons(true)) {
        const std::string name = LanguageDisplayName(answer->Language());
        if (ShowMsgDlg(FillPattern(SpellcheckerInitErrorFmt, {name}), mtWarning, mbYesNo) == mrNo) {
            for (size_t i = 0; i < checkers_.size(); ++i)
                if (checkers_[i].get() == answer) RemoveSpellchecker(i);
        }
        return nullptr;
    }
    return answer;
}

// Compares primary languages only and loads descriptions silently, so it can be asked without
// boxes appearing and without the cost of loading lexicons.
bool TSpellcheckManager::HasSpellchecker(uint32_t LangId) {
    for (size_t i = checkers_.size(); i-- > 0;) {
        TSpellchecker* s = checkers_[i].get();
        if (!s->DescriptionLoaded()) s->LoadDescription(false);
        if (s->DescriptionLoaded() && (s->Language() & 0x3FF) == (LangId & 0x3FF)) return true;
    }
    return false;
}

// The raised count makes each GetProperCase cache expire at its next use; the other word caches
// are cleared at once.
void TSpellcheckManager::InvalidateResults() {
    ++changeCount_;
    Host().RestartBackgroundChecks();
    for (const auto& s : checkers_)
        s->ClearWordCaches();
}

// Results are invalidated once, after the last spellchecker has reloaded, so that rechecking does
// not run against a mixture of old and new lexicons.
void TSpellcheckManager::ReloadLexicons() {
    for (const auto& s : checkers_)
        s->ReloadLexicons();
    InvalidateResults();
    Host().RefreshSpellingMarks();
}

// The new manager is put into its slot before Initialize runs. Initialize may show a question, and
// a call that comes in while it is up then gets this manager, still without spellcheckers, instead
// of building a second one.
TSpellcheckManager& GetSpellcheckManager() {
    std::unique_ptr<TSpellcheckManager>& m = ManagerSlot();
    if (!m) {
        m = std::make_unique<TSpellcheckManager>();
        // Nothing stored and nothing registered: a first start.
        const bool firstStart =
            !Options.Spellcheck.SystemsStored && Options.Spellcheck.Systems.empty();
        m->Register(TSpellcheckerFileNames::Initialize(
            Options.Spellcheck.Systems, {m->SpellcheckFolder(), m->UserSpellcheckFolder()},
            firstStart));
        // Written back because Initialize may have dropped duplicates or added newly found
        // descriptions.
        Options.Spellcheck.Systems = TSpellcheckerFileNames::Join(m->RegisteredNames());
        // The list is known from here on and is stored, also when it is empty.
        Options.Spellcheck.SystemsStored = true;
    }
    return *m;
}

// Lets callers avoid creating the manager, and with it the folder scan and a possible question,
// just to find out whether there is one.
bool SpellcheckManagerExists() {
    return ManagerSlot() != nullptr;
}

// Destroys the spellcheckers, which saves their modified descriptions and completion caches. A
// later GetSpellcheckManager would build a new manager from the stored options.
void FreeSpellcheckGlobals() {
    ManagerSlot().reset();
}

} // namespace mv
