/*
 * Keeps word groups and word lists for each primary language and answers whether two words are
 * related, ignored or unwanted. GetOverusedWordsData is the way in: its first call unpacks the
 * user lists from the options into one object per stored language, and later calls find or create
 * the object asked for. An object gets its user lists first, then LoadLanguageResources reads the
 * built-in groups and rebuilds the user indexes. Lookups are binary searches, so lists and indexes
 * must stay sorted by the language's code page comparison. StoreOverusedWordsData packs changed
 * lists back into the options; objects and flags live in one shared state.
 */
#include "proofing/OverusedWords.h"

#include <algorithm>
#include <zlib.h>

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "platform/base/Folders.h"
#include "platform/base/SafeSave.h"
#include "proofing/Autocorrect.h"
#include "proofing/HyphFormat.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckLexicon.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordCompletion.h"

namespace mv {

const char* const OverusedRecordsDamagedText =
    "The stored lists of the overused-words finder are damaged; they were not loaded and "
    "are kept as they are.";
const char* const InflectedCacheDamagedText =
    "The cache of inflected forms was damaged; it is built again.";

namespace {

// The mask keeps the low ten bits of a language identifier, so 0x0409 and 0x0809 both become 9 and
// share one object.
constexpr uint32_t OwPrimaryMask = 0x3FF, OwLangEnglish = 9;
constexpr int StoreDeflateLevel = 6;
// One pair per line, each line ended by CR LF. HasUserData compares this text with the output of
// JoinLines, so the last line needs its line end too.
constexpr const char* EnglishIgnoreText =
    "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to\r\n";

// ---- Little-endian bytes ------------------------------------------------------------------

void PutU32(std::string& S, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S += char((V >> (8 * i)) & 0xFF);
}

// A reader that refuses to read past its end.
class TByteReader {
public:
    explicit TByteReader(std::string_view Data) : data_(Data) {}
    bool U32(uint32_t& V) {
        // pos_ never passes the end, so the subtraction cannot wrap. Comparing what is left,
        // rather than pos_ plus a count, also keeps a huge count read from the data from
        // overflowing.
        if (data_.size() - pos_ < 4) return false;
        V = 0;
        // Lowest byte first, as PutU32 writes it: the bytes 09 01 00 00 give 9 + 256 = 265. The
        // cast through uint8_t stops bytes above 0x7F from being sign-extended.
        for (int i = 0; i < 4; ++i)
            V |= uint32_t(uint8_t(data_[pos_ + size_t(i)])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool U16(uint32_t& V) {
        if (data_.size() - pos_ < 2) return false;
        V = uint32_t(uint8_t(data_[pos_])) | uint32_t(uint8_t(data_[pos_ + 1])) << 8;
        pos_ += 2;
        return true;
    }
    bool U8(uint32_t& V) {
        if (data_.size() - pos_ < 1) return false;
        V = uint8_t(data_[pos_++]);
        return true;
    }
    bool Bytes(size_t Count, std::string& Out) {
        // The length is checked before anything is copied, so a false length costs no allocation.
        // On failure neither Out nor the position changes.
        if (data_.size() - pos_ < Count) return false;
        Out.assign(data_.substr(pos_, Count));
        pos_ += Count;
        return true;
    }
    bool AtEnd() const { return pos_ == data_.size(); }
    size_t Left() const { return data_.size() - pos_; }

private:
    // Only a view: the string given to the constructor must outlive the reader.
    std::string_view data_;
    size_t pos_ = 0;
};

// Takes CR LF, a lone CR or a lone LF as a line end and drops empty lines: "a,b", CR LF, CR LF,
// "c,d" gives two lines.
std::vector<std::string> SplitLines(std::string_view Text) {
    std::vector<std::string> Lines;
    size_t i = 0;
    while (i < Text.size()) {
        size_t e = Text.find_first_of("\r\n", i);
        if (e == std::string_view::npos) e = Text.size();
        if (e > i) Lines.emplace_back(Text.substr(i, e - i));
        i = e;
        if (i < Text.size() && Text[i] == '\r') ++i;
        if (i < Text.size() && Text[i] == '\n') ++i;
    }
    return Lines;
}

// Ends every line, the last one included, with CR LF, so SplitLines gives the same list back as
// long as no line is empty or holds a line break.
std::string JoinLines(const std::vector<std::string>& Lines) {
    std::string S;
    for (const std::string& L : Lines)
        S += L + "\r\n";
    return S;
}

// Trims blanks around each word and drops empty ones: "house, houses,," gives "house" and
// "houses". Blanks inside a phrase stay.
std::vector<std::string> SplitCommas(std::string_view Group) {
    std::vector<std::string> Words;
    size_t i = 0;
    // The last word sets i to size + 1, which ends the loop; i equal to the size is still allowed,
    // as substr then gives an empty view.
    while (i <= Group.size()) {
        size_t e = Group.find(',', i);
        if (e == std::string_view::npos) e = Group.size();
        std::string_view W = Group.substr(i, e - i);
        while (!W.empty() && W.front() == ' ')
            W.remove_prefix(1);
        while (!W.empty() && W.back() == ' ')
            W.remove_suffix(1);
        if (!W.empty()) Words.emplace_back(W);
        i = e + 1;
    }
    return Words;
}

bool DeflateTo(std::string_view Content, std::vector<uint8_t>& Out) {
    const std::string Packed = DeflateLexiconData(Content, StoreDeflateLevel);
    Out.assign(Packed.begin(), Packed.end());
    // An empty result means the packing failed; the builders hand it on as an empty block.
    return !Out.empty();
}

bool InflateFrom(std::span<const uint8_t> Packed, size_t Max, std::string& Content) {
    return InflateHyphBlock(Packed, Content, Max);
}

void SortIndex(TGroupIndex& Index, const TLexiconCodePage& Cp) {
    SortInLexiconOrder(Index.Entries, Cp,
                       [](const auto& E) -> std::string_view { return E.first; });
}

// The range of entries equal to Word ignoring case.
template <class TIt>
std::pair<TIt, TIt> EqualEntries(TIt First, TIt Last, const std::string& Word,
                                 const TLexiconCodePage& Cp) {
    // Correct only on a range sorted by this same comparison; SortIndex puts the indexes into that
    // order.
    auto Lo = std::lower_bound(First, Last, Word, [&](const auto& E, const std::string& W) {
        return Cp.Compare(E.first, W) < 0;
    });
    // A word has one entry for each group it stands in, so the equal entries are walked to their
    // end. An absent word gives Lo == Hi, an empty range.
    auto Hi = Lo;
    while (Hi != Last && Cp.Compare(Hi->first, Word) == 0)
        ++Hi;
    return {Lo, Hi};
}

} // namespace

// ---- Stored records -------------------------------------------------------------------------

std::vector<uint8_t> BuildOverusedRecords(const std::vector<TOverusedRecord>& Records) {
    std::vector<uint8_t> Out;
    // No records make an empty block rather than a packed empty stream; ParseOverusedRecords reads
    // an empty block as success without records.
    if (Records.empty()) return Out;
    std::string Content;
    for (const TOverusedRecord& R : Records) {
        // A record is the language number followed by four texts, each with its length before it,
        // all numbers in four bytes. With four empty texts it takes 4 + 4 * 4 = 20 bytes.
        PutU32(Content, R.Language);
        // The order of the texts is part of the stored format and must match the list in
        // ParseOverusedRecords.
        for (const std::string* T : {&R.Inflected, &R.Homophones, &R.Ignore, &R.Unwanted}) {
            PutU32(Content, uint32_t(T->size()));
            Content += *T;
        }
    }
    DeflateTo(Content, Out);
    return Out;
}

bool ParseOverusedRecords(std::span<const uint8_t> Packed, std::vector<TOverusedRecord>& Records) {
    Records.clear();
    if (Packed.empty()) return true;
    std::string Content;
    // The limit bounds how far a small stored block may grow in memory when inflated.
    if (!InflateFrom(Packed, OverusedRecordsMaxContent, Content)) return false;
    TByteReader R(Content);
    while (!R.AtEnd()) {
        TOverusedRecord Rec;
        bool Ok = R.U32(Rec.Language);
        for (std::string* T : {&Rec.Inflected, &Rec.Homophones, &Rec.Ignore, &Rec.Unwanted}) {
            uint32_t Len = 0;
            // Once one read has failed, the short circuit skips the rest of the record, so no text
            // is taken from a wrong position.
            Ok = Ok && R.U32(Len) && R.Bytes(Len, *T);
        }
        // One broken record rejects the whole block, the records read before it too, so a caller
        // never goes on with part of the user's lists.
        if (!Ok) {
            Records.clear();
            return false;
        }
        Records.push_back(std::move(Rec));
    }
    return true;
}

// ---- The inflected-forms cache --------------------------------------------------------------

std::vector<uint8_t> BuildInflectedCache(uint32_t BuildId, const std::vector<std::string>& Groups,
                                         const TGroupIndex& Index) {
    // Layout: the build number, the group count, each group behind a two-byte length, the entry
    // count, then for each entry a one-byte length, the word and its four-byte group number.
    // ParseInflectedCache reads in exactly this order.
    std::string Content;
    PutU32(Content, BuildId);
    PutU32(Content, uint32_t(Groups.size()));
    for (const std::string& G : Groups) {
        // The length field has two bytes, so a group over 65535 bytes cannot be stored. The empty
        // result makes LoadBuiltInGroups skip the writing.
        if (G.size() > 0xFFFF) return {};
        Content += char(G.size() & 0xFF);
        Content += char(G.size() >> 8);
        Content += G;
    }
    PutU32(Content, uint32_t(Index.Entries.size()));
    for (const auto& [Word, Group] : Index.Entries) {
        // The same for words, whose length field is a single byte: 255 bytes at most.
        if (Word.size() > 0xFF) return {};
        Content += char(Word.size());
        Content += Word;
        PutU32(Content, uint32_t(Group));
    }
    std::vector<uint8_t> Out;
    DeflateTo(Content, Out);
    return Out;
}

TCacheRead ParseInflectedCache(std::span<const uint8_t> Bytes, uint32_t BuildId,
                               std::vector<std::string>& Groups, TGroupIndex& Index) {
    Groups.clear();
    Index.Entries.clear();
    std::string Content;
    if (!InflateFrom(Bytes, InflectedCacheMaxContent, Content)) return TCacheRead::Damaged;
    TByteReader R(Content);
    uint32_t Id = 0, N = 0, M = 0;
    if (!R.U32(Id)) return TCacheRead::Damaged;
    // Tested before the counts, so a cache made from other data counts as outdated, not as
    // damaged. Both lists are still empty here, so Fail is not needed.
    if (Id != BuildId) return TCacheRead::Outdated;
    auto Fail = [&] {
        Groups.clear();
        Index.Entries.clear();
        return TCacheRead::Damaged;
    };
    // Every group takes at least two bytes, every entry five: counts beyond that are lies.
    if (!R.U32(N) || N > R.Left() / 2) return Fail();
    // Reserving is bounded by the check above: with 10 bytes left, at most 5 groups are accepted.
    Groups.reserve(N);
    for (uint32_t i = 0; i < N; ++i) {
        uint32_t Len = 0;
        std::string G;
        if (!R.U16(Len) || !R.Bytes(Len, G)) return Fail();
        Groups.push_back(std::move(G));
    }
    if (!R.U32(M) || M > R.Left() / 5) return Fail();
    Index.Entries.reserve(M);
    for (uint32_t i = 0; i < M; ++i) {
        uint32_t Len = 0, Group = 0;
        std::string W;
        // A group number must name one of the N groups read above, since it is later used as a
        // position in Groups.
        if (!R.U8(Len) || !R.Bytes(Len, W) || !R.U32(Group) || Group >= N) return Fail();
        Index.Entries.emplace_back(std::move(W), int32_t(Group));
    }
    // Bytes after the last entry mean the content is not what BuildInflectedCache writes.
    if (!R.AtEnd()) return Fail();
    return TCacheRead::Valid;
}

// ---- One language ---------------------------------------------------------------------------

TOverusedWords_LangData::TOverusedWords_LangData(uint32_t Lang)
    : Language(Lang & OwPrimaryMask),
      Cp(Lang & OwPrimaryMask ? (Lang & OwPrimaryMask) | 0x400 : 0x409) {}

// Tries the cache first, falls back to the program's resource, and writes the cache anew when it
// was absent or not usable. Index and the returned groups belong together: an entry's number is a
// position in that list.
std::vector<std::string> TOverusedWords_LangData::LoadBuiltInGroups(TGroupIndex& Index,
                                                                    const std::string& Resource,
                                                                    const std::string& CachePath) {
    std::vector<std::string> Groups;
    Index.Entries.clear();
    const uint32_t BuildId = OverusedDataBuildId();
    bool CacheValid = false;
    if (!CachePath.empty()) {
        std::vector<uint8_t> Bytes;
        if (platform::ReadWholeFile(CachePath, Bytes, InflectedCacheMaxContent) && !Bytes.empty()) {
            const TCacheRead Read = ParseInflectedCache(Bytes, BuildId, Groups, Index);
            CacheValid = Read == TCacheRead::Valid;
            // The index of a damaged cache may not be in order: it is thrown away too.
            if (CacheValid)
                for (size_t i = 1; i < Index.Entries.size() && CacheValid; ++i)
                    CacheValid =
                        Cp.Compare(Index.Entries[i - 1].first, Index.Entries[i].first) <= 0;
            // Groups and index are dropped together, as the numbers of one mean nothing with
            // another list. The empty index then leads to the resource below.
            if (!CacheValid) {
                Groups.clear();
                Index.Entries.clear();
            }
            // An outdated cache is replaced without a message; only damage is reported, including
            // a readable cache whose index is out of order.
            if (Read == TCacheRead::Damaged || (Read == TCacheRead::Valid && !CacheValid))
                ShowErrorMsg(InflectedCacheDamagedText);
        }
    }
    if (Index.Entries.empty()) {
        LoadResourceList(Groups, Resource);
        // The groups must be expanded before they are split, because the index needs whole words.
        ExpandFrontCodedGroups(Groups);
        for (size_t i = 0; i < Groups.size(); ++i)
            for (std::string& W : SplitCommas(Groups[i]))
                Index.Entries.emplace_back(std::move(W), int32_t(i));
        // Entries were added group by group; the binary search in EqualEntries needs them in word
        // order.
        SortIndex(Index, Cp);
    }
    // A cache just read as valid is not written again, and an empty index leaves no file behind.
    if (!CachePath.empty() && !Index.Entries.empty() && !CacheValid) {
        const std::vector<uint8_t> Bytes = BuildInflectedCache(BuildId, Groups, Index);
        // A cache that cannot be written is made again next time.
        if (!Bytes.empty())
            platform::SaveFileSafely(
                CachePath,
                std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    }
    return Groups;
}

void TOverusedWords_LangData::LoadLanguageResources(const std::string& CacheFolder) {
    // Language 9 gives "INFLECTEDFORMS_9", "HOMOPHONES_9" and the cache file "infl9.tmp".
    const std::string L = std::to_string(Language);
    std::string CachePath;
    if (!CacheFolder.empty()) {
        // Creating the folder reports through Ec instead of throwing, and the result is not looked
        // at: the cache is a convenience, and the lists can be loaded without it.
        std::error_code Ec;
        std::filesystem::create_directories(CacheFolder, Ec);
        CachePath = (std::filesystem::path(CacheFolder) / ("infl" + L + ".tmp")).string();
    }
    BuiltInInflectedGroups =
        LoadBuiltInGroups(BuiltInInflectedIndex, "INFLECTEDFORMS_" + L, CachePath);
    // The returned homophone groups are dropped on purpose: AreInOneGroup compares group numbers
    // and needs the index alone.
    LoadBuiltInGroups(BuiltInHomophoneIndex, "HOMOPHONES_" + L, "");
    // Makes the next IsSameWord build its form groups from the newly loaded list.
    FormsBuiltInReady = false;
    RebuildUserIndexes();
}

void TOverusedWords_LangData::RebuildUserIndexes() {
    UserInflectedIndex.Entries.clear();
    // With the groups "house,houses", "go,went" and "houses,housing", the third shares a word with
    // group 0. Its text is appended there, it is erased, and its words are indexed under 0.
    for (size_t i = 0; i < UserInflectedGroups.size();) {
        const std::vector<std::string> Words = SplitCommas(UserInflectedGroups[i]);
        int32_t Earlier = -1;
        for (const std::string& W : Words) {
            // A plain scan, because the index is not sorted until the loop is done and cannot be
            // searched by halves yet.
            for (const auto& E : UserInflectedIndex.Entries)
                if (Cp.Compare(E.first, W) == 0) {
                    Earlier = E.second;
                    break;
                }
            if (Earlier >= 0) break;
        }
        if (Earlier >= 0) {
            UserInflectedGroups[size_t(Earlier)] += "," + UserInflectedGroups[i];
            // Earlier is always below i and only groups after i move down, so the numbers already
            // in the index stay right.
            UserInflectedGroups.erase(UserInflectedGroups.begin() + std::ptrdiff_t(i));
            for (const std::string& W : Words)
                UserInflectedIndex.Entries.emplace_back(W, Earlier);
            continue; // the next group now stands at i
        }
        for (const std::string& W : Words)
            UserInflectedIndex.Entries.emplace_back(W, int32_t(i));
        ++i;
    }
    SortIndex(UserInflectedIndex, Cp);
    // Homophone groups are not merged: a word in two of them gets two entries, which EqualEntries
    // returns together.
    UserHomophoneIndex.Entries.clear();
    for (size_t i = 0; i < UserHomophoneGroups.size(); ++i)
        for (std::string& W : SplitCommas(UserHomophoneGroups[i]))
            UserHomophoneIndex.Entries.emplace_back(std::move(W), int32_t(i));
    SortIndex(UserHomophoneIndex, Cp);
    // Built after the merging, so that IsSameWord sees the joined groups.
    FormsData.User = TWordFormGroups{};
    for (const std::string& G : UserInflectedGroups)
        FormsData.User.AddGroup(G);
    // Emptied together with the user forms, so nothing kept from the earlier groups stays in use.
    FormsData.SameWordCache.clear();
}

// Appends the full groups, Word itself included, and does not remove repeats. Groups must be the
// list Index was built from.
void TOverusedWords_LangData::CollectGroupForms(const std::string& Word, intptr_t Tag,
                                                std::vector<TWordForm>& Forms,
                                                const TGroupIndex& Index,
                                                const std::vector<std::string>& Groups) const {
    const auto [Lo, Hi] = EqualEntries(Index.Entries.begin(), Index.Entries.end(), Word, Cp);
    for (auto It = Lo; It != Hi; ++It) {
        // Skips an entry whose number lies outside Groups.
        if (It->second < 0 || size_t(It->second) >= Groups.size()) continue;
        for (std::string& W : SplitCommas(Groups[size_t(It->second)]))
            Forms.push_back({std::move(W), Tag});
    }
}

bool TOverusedWords_LangData::AreInOneGroup(const std::string& A, const std::string& B,
                                            const TGroupIndex& Index) const {
    const auto [ALo, AHi] = EqualEntries(Index.Entries.begin(), Index.Entries.end(), A, Cp);
    if (ALo == AHi) return false;
    const auto [BLo, BHi] = EqualEntries(Index.Entries.begin(), Index.Entries.end(), B, Cp);
    // Each word may stand in several groups, so every pair of group numbers is compared; one
    // shared number is enough.
    for (auto I = ALo; I != AHi; ++I)
        for (auto J = BLo; J != BHi; ++J)
            if (I->second == J->second) return true;
    return false;
}

bool TOverusedWords_LangData::SameWordIgnoringCase(std::string_view A, std::string_view B) const {
    return A.size() == B.size() && Cp.Compare(A, B) == 0;
}

bool TOverusedWords_LangData::IsSameWord(const std::string& A, const std::string& B) {
    // The built-in form groups are made on the first comparison, not on loading, so a language
    // used only for its lists does not pay for them.
    if (!FormsBuiltInReady) {
        FormsData.BuiltIn = TWordFormGroups{};
        for (const std::string& G : BuiltInInflectedGroups)
            FormsData.BuiltIn.AddGroup(G);
        FormsBuiltInReady = true;
    }
    // The dictionary capitalisation tells a name from the common word ("Bill", "billing").
    const int32_t Lang = Language | 0x400;
    // Returns false when there is no spellchecker for the language, which tells the comparison
    // that no proper case is known.
    const TProperCaseLookup ProperCase = [Lang](const AnsiString& Word, AnsiString& Proper) {
        TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(uint32_t(Lang), true);
        if (!SC) return false;
        Proper = SC->GetProperCase(Word);
        return true;
    };
    // The mv:: prefix is needed: inside the class the plain name would find this method and hide
    // the free function.
    return mv::IsSameWord(LowerOf(A), LowerOf(B), Lang, FormsData, ProperCase);
}

std::string TOverusedWords_LangData::LowerOf(const std::string& S) const {
    std::string L = S;
    // Goes byte by byte, which suits 8-bit text; the uint8_t cast keeps bytes above 0x7F from
    // becoming negative.
    for (char& C : L)
        C = char(Cp.Lower(uint8_t(C)));
    return L;
}

// Both orders are looked up, so one stored line "a,an" covers "a" before "an" as well as "an"
// before "a".
bool TOverusedWords_LangData::IsIgnoredPair(const std::string& A, const std::string& B) const {
    auto Has = [&](const std::string& P) {
        // Needs WordsToIgnore sorted; whoever changes the list must call SortLists before asking
        // again. The same holds for Unwanted in IsUnwanted.
        auto It = std::lower_bound(
            WordsToIgnore.begin(), WordsToIgnore.end(), P,
            [&](const std::string& E, const std::string& X) { return Cp.Compare(E, X) < 0; });
        return It != WordsToIgnore.end() && Cp.Compare(*It, P) == 0;
    };
    return Has(A + "," + B) || Has(B + "," + A);
}

bool TOverusedWords_LangData::IsUnwanted(const std::string& Text) const {
    auto It = std::lower_bound(
        Unwanted.begin(), Unwanted.end(), Text,
        [&](const std::string& E, const std::string& X) { return Cp.Compare(E, X) < 0; });
    return It != Unwanted.end() && Cp.Compare(*It, Text) == 0;
}

void TOverusedWords_LangData::SortLists() {
    for (std::vector<std::string>* L : {&WordsToIgnore, &Unwanted}) {
        // Sorting brings equal lines together, which std::unique relies on. Being stable, it lets
        // the spelling that stood first survive among lines that differ only in case.
        std::stable_sort(L->begin(), L->end(), [&](const std::string& A, const std::string& B) {
            return Cp.Compare(A, B) < 0;
        });
        L->erase(std::unique(L->begin(), L->end(),
                             [&](const std::string& A, const std::string& B) {
                                 return Cp.Compare(A, B) == 0;
                             }),
                 L->end());
    }
}

std::vector<std::string> TOverusedWords_LangData::RelatedForms(const std::string& Word) const {
    std::vector<TWordForm> Forms;
    CollectGroupForms(Word, 0, Forms, UserInflectedIndex, UserInflectedGroups);
    // Remembers how many forms the user's groups gave, so the test below asks about the built-in
    // groups alone. With 3 user forms and no built-in ones the size is still 3, and the rule-based
    // forms are added to them.
    const size_t Before = Forms.size();
    CollectGroupForms(Word, 0, Forms, BuiltInInflectedIndex, BuiltInInflectedGroups);
    if (Forms.size() == Before) GetWordForms(LowerOf(Word), Language | 0x400, 0, Forms, true);
    std::vector<std::string> Result;
    for (TWordForm& F : Forms)
        Result.push_back(LowerOf(F.Word));
    // The forms are lower-cased before this bytewise sort, so case does not affect the order;
    // repeated forms stay in the result.
    std::sort(Result.begin(), Result.end());
    return Result;
}

// The ignore list counts as changed when its text differs from the default. An English list the
// user has emptied is therefore stored too, and the defaults do not come back.
bool TOverusedWords_LangData::HasUserData() const {
    return !UserInflectedGroups.empty() || !UserHomophoneGroups.empty() || !Unwanted.empty() ||
           JoinLines(WordsToIgnore) != DefaultIgnoreText;
}

// Filled by position: the four texts have one type, so a changed order here or in TOverusedRecord
// would compile and swap the lists.
TOverusedRecord TOverusedWords_LangData::ToRecord() const {
    return {Language, JoinLines(UserInflectedGroups), JoinLines(UserHomophoneGroups),
            JoinLines(WordsToIgnore), JoinLines(Unwanted)};
}

// Fills and sorts the lists only. The user indexes still describe the old groups until
// LoadLanguageResources or RebuildUserIndexes runs.
void TOverusedWords_LangData::FromRecord(const TOverusedRecord& R) {
    UserInflectedGroups = SplitLines(R.Inflected);
    UserHomophoneGroups = SplitLines(R.Homophones);
    WordsToIgnore = SplitLines(R.Ignore);
    Unwanted = SplitLines(R.Unwanted);
    SortLists();
}

// ---- The languages in use -------------------------------------------------------------------

namespace {

struct TOverusedState {
    // Held by pointer, so references handed out by GetOverusedWordsData stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<TOverusedWords_LangData>> Objects;
    bool Unpacked = false;
    // Set when the stored block could not be read; it blocks storing, so the block in the options
    // is left as it was.
    bool Damaged = false;
    bool InUse = false;
    std::string CacheFolder;
};

TOverusedState& State() {
    static TOverusedState S;
    return S;
}

std::string CacheFolder() {
    const std::string& F = State().CacheFolder;
    return F.empty() ? (platform::UserCacheFolder() / "mervolin").string() : F;
}

// Creates the object with its default ignore text only; the caller fills the lists and loads the
// resources.
TOverusedWords_LangData& AddLanguage(uint32_t Primary) {
    auto D = std::make_unique<TOverusedWords_LangData>(Primary);
    if (Primary == OwLangEnglish) D->DefaultIgnoreText = EnglishIgnoreText;
    return *State().Objects.emplace_back(std::move(D));
}

} // namespace

TOverusedWords_LangData& GetOverusedWordsData(uint32_t LangId) {
    TOverusedState& S = State();
    if (!S.InUse) {
        S.InUse = true;
        // Word completion keeps the forms of one word together from now on.
        GetWordCompletion().FormsLookup = [](const std::string& Word, uint32_t Lang) {
            return GetOverusedWordsData(Lang).RelatedForms(Word);
        };
    }
    const uint32_t L = LangId & OwPrimaryMask;
    if (!S.Unpacked) {
        // Set whether or not the parse succeeds, so a damaged block is read and reported once, not
        // on every call.
        S.Unpacked = true;
        std::vector<TOverusedRecord> Records;
        if (!ParseOverusedRecords(Options.OverusedWords.LangCustomData, Records)) {
            // Kept as stored: nothing is written over it in this run.
            S.Damaged = true;
            ShowErrorMsg(OverusedRecordsDamagedText);
        } else {
            // The finder holds the data from now on: a settings write rebuilds the block from
            // them (with the user's changes of this run), not from what was read at start-up.
            Options.OverusedWords.LangCustomData.clear();
        }
        // After a failed parse Records is empty and nothing is added. If two records name the same
        // primary language, the first one wins.
        for (const TOverusedRecord& R : Records) {
            const uint32_t P = R.Language & OwPrimaryMask;
            if (std::any_of(S.Objects.begin(), S.Objects.end(),
                            [&](const auto& O) { return O->Language == P; }))
                continue;
            TOverusedWords_LangData& D = AddLanguage(P);
            D.FromRecord(R);
            D.LoadLanguageResources(CacheFolder());
        }
    }
    for (auto& O : S.Objects)
        if (O->Language == L) return *O;
    // A language without a stored record starts here. The default pairs are put in only in this
    // case, so a stored ignore list is never mixed with them.
    TOverusedWords_LangData& D = AddLanguage(L);
    if (L == OwLangEnglish) D.WordsToIgnore = SplitLines(D.DefaultIgnoreText);
    D.SortLists();
    D.LoadLanguageResources(CacheFolder());
    return D;
}

bool OverusedWordsDataInUse() {
    return State().InUse;
}

// Takes effect for languages loaded afterwards; objects that exist already are not read again.
void SetOverusedCacheFolder(const std::string& Folder) {
    State().CacheFolder = Folder;
}

uint32_t OverusedDataBuildId() {
    // Computed once per run, on first use. The checksum changes with the list's bytes, which makes
    // caches built from a different list outdated.
    static const uint32_t Id = [] {
        uLong Crc = crc32(0L, Z_NULL, 0);
        for (const char* Name : {"INFLECTEDFORMS_9"}) {
            const std::span<const uint8_t> Data = GetResourceData(Name, "TXT");
            if (!Data.empty()) Crc = crc32(Crc, Data.data(), uInt(Data.size()));
        }
        return uint32_t(Crc);
    }();
    return Id;
}

std::vector<uint8_t> OverusedWordsBlock() {
    TOverusedState& S = State();
    if (!S.Unpacked || S.Damaged) return {};
    std::vector<TOverusedRecord> Records;
    // Languages that were merely looked up, with no user changes, leave no record.
    for (const auto& O : S.Objects)
        if (O->HasUserData()) Records.push_back(O->ToRecord());
    return BuildOverusedRecords(Records);
}

void StoreOverusedWordsData() {
    TOverusedState& S = State();
    // Without this return the empty block from OverusedWordsBlock would overwrite lists that were
    // never unpacked or could not be read.
    if (!S.Unpacked || S.Damaged) return;
    Options.OverusedWords.LangCustomData = OverusedWordsBlock();
}

void FreeOverusedWordsData() {
    // Must come before the objects are cleared, as the block is built from them.
    StoreOverusedWordsData();
    TOverusedState& S = State();
    S.Objects.clear();
    // With the flags reset, the next GetOverusedWordsData unpacks the options again. References
    // obtained before this call are no longer valid.
    S.Unpacked = S.Damaged = S.InUse = false;
    GetWordCompletion().FormsLookup = nullptr;
}

} // namespace mv
