#include "layout/WordIndex.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Par.h"
#include "document/Words.h"
#include "foundation/Formats.h"
#include "layout/Hooks.h"

namespace mv {

namespace {

constexpr int32_t NoProofingLang = 1024;
constexpr int32_t LangFrench = 12, LangItalian = 16;
constexpr int32_t SymbolCharset = 2;
constexpr char Apostrophe = 39, Quote = 34, HyphenMinus = '-';

int32_t PrimaryLang(int32_t Lcid) {
    return Lcid & 0x3FF;
}

// Apostrophe-like characters of the program's code page: they index as the apostrophe.
bool IsApostropheLike(uint8_t C) {
    return C == 39 || C == 96 || C == 145 || C == 146;
}
// Quotation marks that index as the double quote.
bool IsQuoteLike(uint8_t C) {
    return C == 132 || C == 147 || C == 148 || C == 171 || C == 187;
}
bool IsDigit(uint8_t C) {
    return C >= '0' && C <= '9';
}
// Characters that keep the words on either side out of one phrase.
bool BreaksPhrase(char C) {
    return C == 34 || C == 40 || C == 41 || C == 91 || C == 93 || C == 123 || C == 125;
}

struct TWord {
    std::string Key;
    int32_t First = 0, End = 0;
    bool Numeric = false;
};

// The builder's working lists, kept from one paragraph to the next so that their room is
// allocated once, not for every paragraph.
struct TIndexScratch {
    std::vector<TWord> Words;
    std::vector<std::string> Separators; // Separators[k] follows Words[k]
    std::vector<int32_t> KeyStarts;      // where each word's key lies in the index text
    std::vector<uint8_t> Entries;        // room for the entry records, WordEntrySize bytes each
    std::vector<TWordSpan> Spans;        // the entries' key ranges and sentences, copied into
    std::vector<int32_t> Sentences;      // the index at the end at their size
    std::vector<uint8_t> MayLink;        // by character: whether a link can cover it

    void Clear() {
        Words.clear();
        Separators.clear();
        KeyStarts.clear();
        Spans.clear();
        Sentences.clear();
    }
};

TIndexScratch& IndexScratch() {
    thread_local TIndexScratch Scratch;
    return Scratch;
}

// Collects the words and phrases of one paragraph, sentence by sentence.
class TIndexBuilder {
public:
    TIndexBuilder(TPar& Par, int32_t ParIndex)
        : Par(Par), Index(*Par.WordIndex()), ParIndex(ParIndex), Scratch(IndexScratch()),
          Words(Scratch.Words), Separators(Scratch.Separators), KeyStarts(Scratch.KeyStarts),
          Entries(Scratch.Entries) {
        Scratch.Clear();
    }

    // Fills the paragraph's index (empty when it starts).
    void Build();

private:
    void CharDone();
    void EndWord();
    void FlushSeparator();
    void EndSentence();
    int32_t SentenceEndAfter(int32_t Char);
    bool InLinkText(int32_t First, int32_t End);

    TPar& Par;
    TWordIndex& Index;
    int32_t ParIndex;
    int32_t N = 0;
    int32_t Counter = 0;
    int32_t Lang = 0;     // the running language
    int32_t WordLang = 0; // the language of the current word's first character
    int32_t SentenceEnd = 0;
    int32_t SentenceNo = 0;
    std::string Word, Separator;
    int32_t WordStart = 0;
    TIndexScratch& Scratch;
    std::vector<TWord>& Words;
    std::vector<std::string>& Separators;
    std::vector<int32_t>& KeyStarts;
    std::vector<uint8_t>& Entries;
    size_t EntryBytes = 0;
    // The sentence ranges' language look-ups, read on through the paragraph.
    TLanguageWalk Languages;
};

int32_t TIndexBuilder::SentenceEndAfter(int32_t Char) {
    TDocRange r;
    TDocPos p;
    MakePos(ParIndex, Char, p);
    GetSentenceRangeWith(*Par.Doc, p, r, Languages);
    if (r.To.Par != ParIndex) return N;
    return r.To.Char;
}

bool TIndexBuilder::InLinkText(int32_t First, int32_t End) {
    // Most words lie where no link can: the document's search is left out for them.
    if (First >= 0 && size_t(First) < Scratch.MayLink.size() && !Scratch.MayLink[size_t(First)])
        return false;
    TDocPos p;
    MakePos(ParIndex, First, p);
    TDocSpan link;
    Par.Doc->GetLinkTextAt(p, link);
    return link.Count > 0 && link.Pos.Par == ParIndex && link.Pos.Char <= First &&
           End <= link.Pos.Char + link.Count;
}

void TIndexBuilder::EndWord() {
    if (Word.empty()) return;
    std::string w = std::move(Word);
    Word.clear();
    int32_t first = WordStart, end = WordStart + int32_t(w.size());
    if (WordLang == NoProofingLang) return;
    if (InLinkText(first, end)) return;
    // Leading apostrophes go (no spellchecker accepts a word with them here); then a final
    // one.
    while (!w.empty() && w.front() == Apostrophe) {
        w.erase(0, 1);
        ++first;
    }
    if (w.find(Apostrophe) != std::string::npos && w.back() == Apostrophe) {
        w.pop_back();
        --end;
    }
    if (w.empty() || w == "&") return;
    TWord word;
    word.First = first;
    word.End = end;
    word.Numeric = IsDigit(uint8_t(w.front()));
    const auto lexicon = LayoutHooks().LexiconForm;
    word.Key = lexicon ? lexicon(WordLang, w) : w;
    Words.push_back(std::move(word));
}

void TIndexBuilder::FlushSeparator() {
    if (Words.size() > Separators.size()) {
        // Runs of blanks become one.
        std::string s;
        for (char c : Separator)
            if (c != ' ' || s.empty() || s.back() != ' ') s += c;
        if (s.empty()) s.push_back(' ');
        Separators.push_back(std::move(s));
    }
    Separator.clear();
}

void TIndexBuilder::EndSentence() {
    EndWord();
    FlushSeparator();
    auto sep = [&](size_t k) -> const std::string& {
        static const std::string none;
        return k < Separators.size() ? Separators[k] : none;
    };
    // The sentence's keys and separators go into the word text one after another, so that
    // every phrase's key is the range from its first word's key to its last word's.
    TWordIndexText& Text = Index.Text;
    KeyStarts.clear();
    for (size_t k = 0; k < Words.size(); ++k) {
        KeyStarts.push_back(int32_t(Text.size()));
        Text += Words[k].Key;
        Text += sep(k);
    }
    // Room for the sentence's words and phrases at once, growing as push_back would.
    const size_t Need =
        Scratch.Spans.size() + Words.size() * std::min<size_t>(Words.size(), MaxPhraseWords);
    if (Scratch.Spans.capacity() < Need) {
        const size_t Room = std::max(Need, 2 * Scratch.Spans.capacity());
        Scratch.Spans.reserve(Room);
        Scratch.Sentences.reserve(Room);
    }
    // The records' bytes: the buffer only grows (it is kept for the next paragraph), and
    // EntryBytes says how much of it holds this paragraph's records.
    if (Entries.size() < Need * WordEntrySize)
        Entries.resize(std::max(Need * WordEntrySize, 2 * Entries.size()));
    auto Add = [&](size_t First, size_t Last, const TWordEntry& E) {
        const int32_t Start = KeyStarts[First];
        Scratch.Spans.push_back(
            TWordSpan{Start, KeyStarts[Last] + int32_t(Words[Last].Key.size()) - Start});
        Scratch.Sentences.push_back(SentenceNo);
        EncodeWordEntry(Entries.data() + EntryBytes, E);
        EntryBytes += WordEntrySize;
    };
    // Each word is followed by the phrases that start with it, shortest first (the index is in
    // order of sentence, then first character).
    for (size_t i = 0; i < Words.size(); ++i) {
        Add(i, i,
            TWordEntry{ParIndex, Words[i].First, Words[i].End, uint8_t(Words[i].Numeric), 0, 0});
        if (Words[i].Key.empty()) continue;
        // No phrase starts inside a hyphenated compound.
        if (i > 0 && !sep(i - 1).empty() && sep(i - 1).back() == HyphenMinus) continue;
        bool numeric = Words[i].Numeric;
        for (size_t f = i + 1; f < Words.size() && f < i + MaxPhraseWords; ++f) {
            if (Words[f].Key.empty()) break;
            const std::string& before = sep(f - 1);
            if (std::any_of(before.begin(), before.end(), BreaksPhrase)) break;
            numeric = numeric || Words[f].Numeric;
            // Nor does one end inside it.
            if (!sep(f).empty() && sep(f).front() == HyphenMinus) continue;
            Add(i, f, TWordEntry{ParIndex, Words[i].First, Words[f].End, uint8_t(numeric), 1, 0});
        }
    }
    ++SentenceNo;
    Words.clear();
    Separators.clear();
    Separator.clear();
}

void TIndexBuilder::CharDone() {
    ++Counter;
    if (Counter < SentenceEnd) return;
    EndSentence();
    if (Counter >= N) return;
    // The next sentence; one that does not get past this point ends with the paragraph.
    SentenceEnd = SentenceEndAfter(Counter);
    if (SentenceEnd <= Counter) SentenceEnd = N;
}

void TIndexBuilder::Build() {
    N = Par.CharCount();
    if (N <= 1 || !Par.Doc) return;
    // The keys and separators take about as many bytes as the paragraph's characters.
    Index.Text.reserve(size_t(N));
    SentenceEnd = SentenceEndAfter(0);
    if (SentenceEnd <= 0) return;

    const auto charset = DocumentHooks().FontCharset;
    auto isSymbolFont = [&](int32_t Font) { return charset && charset(Font) == SymbolCharset; };
    Lang = DefaultCharFormat.Language;
    bool symbol = isSymbolFont(DefaultCharFormat.Font);
    const uint8_t* chars = Par.Chars.Data;
    MarkLinkCandidates(Par, Scratch.MayLink);

    const std::span<const uint8_t> text = Par.Text.Bytes();
    for (int32_t pos = 0; pos < int32_t(text.size());) {
        const TTextItem item = TextItemAt(text, pos);
        if (item.Len <= 0) break;
        if (item.Code == TTextItem::Plain) {
            for (int32_t i = 0; i < item.Len && Counter < N; ++i) {
                uint8_t c = text[size_t(pos + i)];
                if (symbol) {
                    EndWord();
                    Separator += ' ';
                    CharDone();
                    continue;
                }
                if (IsApostropheLike(c)) c = Apostrophe;
                if (IsQuoteLike(c)) c = Quote;
                const int32_t lang = PrimaryLang(Lang);
                const bool delim = (CharClassOf(c) & ccDelimiter) != 0 ||
                                   (c == Apostrophe && (lang == LangFrench || lang == LangItalian));
                if (delim) {
                    const bool joins = !Word.empty() && IsDigit(uint8_t(Word.back())) &&
                                       (c == ',' || c == '.' || c == '/' || c == ':') &&
                                       Counter + 1 < N && IsDigit(chars[Counter + 1]);
                    if (joins) {
                        Word += char(c);
                    } else {
                        EndWord();
                        if (c != 35 && c != 36 && c != 128) Separator += char(c);
                    }
                } else {
                    FlushSeparator();
                    if (Word.empty()) {
                        WordStart = Counter;
                        WordLang = Lang;
                    }
                    Word += char(c);
                }
                CharDone();
            }
        } else if (item.IsRecord() && IsCharCode(item.Code)) {
            EndWord();
            const bool dash = item.Code == rcSpecialChar && item.Value >= scNonBreakingHyphen &&
                              item.Value <= scOptionalHyphen;
            Separator += dash ? HyphenMinus : ' ';
            if (Counter < N) CharDone();
        } else if (item.Code == cfLanguage) {
            Lang = item.Value;
        } else if (item.Code == cfFont) {
            symbol = isSymbolFont(item.Value);
        }
        pos += item.Len;
    }
    // A sentence the text ended inside of.
    if (!Words.empty() || !Word.empty()) EndSentence();
    // The entries, copied at once into blocks of their size (the index is kept while the
    // paragraph does not change; the working lists serve the next paragraph).
    Index.Spans.assign(Scratch.Spans.begin(), Scratch.Spans.end());
    Index.Sentences.assign(Scratch.Sentences.begin(), Scratch.Sentences.end());
    Index.Entries.assign(Entries.begin(), Entries.begin() + int64_t(EntryBytes));
}

} // namespace

void BuildWordIndex(TPar& Par, int32_t ParIndex) {
    Par.Normalize();
    if (!(Par.Flags & pfWordIndexValid)) {
        if (!Par.WordIndex()) Par.Extra().WordIndex = std::make_unique<TWordIndex>();
        TWordIndex& Index = *Par.WordIndex();
        Index.Text.clear();
        Index.Spans.clear();
        Index.Entries.clear();
        Index.Sentences.clear();
        TIndexBuilder(Par, ParIndex).Build();
        Index.Stamp = ParIndex; // the builder wrote it into every entry
        Par.Flags |= pfWordIndexValid;
    }
    // The paragraph index of every entry: its first four bytes, little-endian. An index kept
    // from before is stamped again only when the paragraph moved (or its stamp is not known).
    TWordIndex* Index = Par.WordIndex();
    if (!Index || Index->Stamp == ParIndex) return;
    uint8_t Stamp[4];
    for (int i = 0; i < 4; ++i)
        Stamp[i] = uint8_t(uint32_t(ParIndex) >> (8 * i));
    for (int32_t i = 0; i < WordEntryCount(Par); ++i) {
        uint8_t* E = Index->Entries.data() + i * WordEntrySize;
        if (!std::equal(Stamp, Stamp + 4, E)) std::copy(Stamp, Stamp + 4, E);
    }
    Index->Stamp = ParIndex;
}

} // namespace mv
