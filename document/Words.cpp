// Word-wise caret movement, the word, address and file path around a position, typed list
// labels, sentence starts and the sentence range. Every scan reads one paragraph's
// one-byte-per-character buffer.
#include "document/Words.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

bool IsSpanish(int32_t Lcid) {
    return (uint32_t(Lcid) & 0x3FFu) == uint32_t(LANG_SPANISH);
}

}  // namespace

namespace detail {

bool IsHighAnsiAlphaNumeric(uint8_t C) {
    // One conversion per byte and code page: the answers are kept until the code page changes.
    struct TCache {
        uint32_t CodePage = 0;
        bool Valid = false;
        std::array<int8_t, 128> Known{}; // 0 not yet asked, 1 yes, -1 no
    };
    thread_local TCache Cache;
    const uint32_t CodePage = platform::AnsiCodePage();
    if (!Cache.Valid || Cache.CodePage != CodePage) {
        Cache.Known.fill(0);
        Cache.CodePage = CodePage;
        Cache.Valid = true;
    }
    int8_t& K = Cache.Known[size_t(C - 0x80)];
    if (K == 0) {
        const WideString W = platform::MultiByteToWide(
            platform::CP_ACP, std::string_view(reinterpret_cast<const char*>(&C), 1));
        K = W.size() == 1 && platform::IsAlphaNumericChar(W[0]) ? 1 : -1;
    }
    return K > 0;
}

}  // namespace detail

// ---- Scanner ---------------------------------------------------------------------------------

TWordScanner::TWordScanner(TPar& Par, TWordMode Mode, bool ApostrophesDelimit)
    : C(Par.Chars.Data), N(Par.CharCount()), Mode(Mode), ApostrophesDelimit(ApostrophesDelimit),
      Symbols(Par.GetSymbolCharIndexes()) {
    std::sort(Symbols.begin(), Symbols.end());
}

bool TWordScanner::IsListedSymbol(int32_t i) const {
    return std::binary_search(Symbols.begin(), Symbols.end(), i);
}

std::string TWordScanner::Text(int32_t From, int32_t To) const {
    From = std::clamp(From, 0, N);
    To = std::clamp(To, From, N);
    return std::string(reinterpret_cast<const char*>(C) + From, size_t(To - From));
}

// ---- Text tests ----------------------------------------------------------------------------

bool PassesPathTest(const std::string& Text, const std::vector<std::string>& Extensions) {
    std::string T = Text;
    bool Drive = false, Known = false;
    if (T.size() >= 2 && std::isalpha(uint8_t(T[0])) && T[1] == ':') {
        Drive = true;
        T.erase(0, 2);
        if (!T.empty() && T[0] == '\\') T.erase(0, 1);
    }
    const size_t Dot = T.rfind('.');
    if (Dot != std::string::npos && Dot + 1 < T.size()) {
        std::string Ext = T.substr(Dot + 1);
        for (char& c : Ext) c = char(std::tolower(uint8_t(c)));
        for (const std::string& E : Extensions) {
            std::string L = E;
            for (char& c : L) c = char(std::tolower(uint8_t(c)));
            if (L == Ext) {
                Known = true;
                T.clear();
                break;
            }
        }
    }
    const bool Rest = !T.empty();
    return Known || (Drive && Rest) || (Drive && !Rest);
}

bool IsLabelText(const std::string& Text) {
    if (Text.empty()) return false;
    if (Text.size() == 1 && std::isalpha(uint8_t(Text[0]))) return true;
    if (std::all_of(Text.begin(), Text.end(), [](char c) { return std::isdigit(uint8_t(c)); }))
        return true;
    std::string U = Text;
    for (char& c : U) c = char(std::toupper(uint8_t(c)));
    if (U.find_first_not_of("IVXLCDM") != std::string::npos) return false;
    return RomanToInt(U, 0) > 0;
}

bool IsDottedAbbreviation(const std::string& Word) {
    // Read from the end: dot, letter, dot, letter ...
    int Dots = 0;
    for (size_t k = 0; k < Word.size(); ++k) {
        const char c = Word[Word.size() - 1 - k];
        if (k % 2 == 0) {
            if (c != '.') return false;
            ++Dots;
        } else if (c == '.' || std::isdigit(uint8_t(c))) {
            return false;
        }
    }
    return Dots >= 2;
}

// ---- Document scans --------------------------------------------------------------------------
//
// Every operation reads one paragraph through a TParScan: its scanner (the character buffer and
// the symbol characters), the address option and the addresses already found. The public
// operations make one for their call; the sentence range makes one and hands it to every word,
// address and sentence-start step it takes within the paragraph, so that the paragraph is read
// once per call however many steps there are.

namespace {

bool ValidPar(const TDoc& D, int32_t P) {
    return P >= 0 && P < D.ParCount();
}

TWordScanner ScannerOf(TDoc& D, int32_t P, TWordMode Mode = TWordMode::Normal) {
    return TWordScanner(D.Par(P), Mode, EditHooks().ApostrophesDelimitWords());
}

class TParScan {
public:
    TParScan(TDoc& D, int32_t ParIndex, TLanguageWalk* Kept = nullptr)
        : D(D), ParIndex(ParIndex), S(ScannerOf(D, ParIndex)),
          AddressesAreWords(Options.Edit.TreatURLsAsWords), Walk(Kept ? *Kept : OwnWalk) {}
    TParScan(const TParScan&) = delete;

    TDoc& D;
    const int32_t ParIndex;
    const TWordScanner S;
    const bool AddressesAreWords;

    // The address test of the run of address characters [From, To) around a position: every
    // position from From to To finds the same run, so its trimmed span and the URL test of its
    // text are kept for the next position inside it.
    struct TAddressRun {
        int32_t From = -1, To = -1; // the run, untrimmed; none when To <= From
        int32_t Start = 0, End = 0; // trimmed
        int8_t IsURL = -1;          // -1 not yet tested
    } Run;

    // The language records read so far (see LanguageAt): the caller's, kept across scans of
    // the paragraph, or this scan's own.
    TLanguageWalk OwnWalk;
    TLanguageWalk& Walk;
};

// The number of positions from 0 on that read one character format. A character's format is
// the default format after the format records in front of it, and a field's marks after a
// character make the position after it read another format. So while the paragraph holds only
// format records before its first character and character records, every position reads the
// same format: up to the character before the first other record, or to the paragraph's end
// (its last position included) when there is none.
int32_t PositionsOfOneFormat(const TPar& P) {
    const uint8_t* T = P.Text.Data;
    const int32_t Size = P.Text.Size;
    int32_t Chars = 0;
    for (int32_t Pos = 0; Pos < Size;) {
        if (T[Pos] != ControlRecordStart) {
            const void* Next = std::memchr(T + Pos, ControlRecordStart, size_t(Size - Pos));
            const int32_t End = Next ? int32_t(static_cast<const uint8_t*>(Next) - T) : Size;
            Chars += End - Pos;
            Pos = End;
            continue;
        }
        TControlRecord R;
        if (!DecodeControlRecord(P.Text.Bytes(), Pos, R)) return 0;
        if (IsCharCode(R.Code))
            ++Chars;
        else if (!IsCharFormatCode(R.Code) || Chars > 0)
            return Chars;
        Pos += ControlRecordSize;
    }
    return Chars + 1;
}

// Whether a paragraph holds a field's start or end mark.
bool HasFieldMarks(const TPar& P) {
    const uint8_t* T = P.Text.Data;
    const int32_t Size = P.Text.Size;
    for (int32_t Pos = 0; Pos < Size; ++Pos) {
        const void* Next = std::memchr(T + Pos, ControlRecordStart, size_t(Size - Pos));
        if (!Next) return false;
        Pos = int32_t(static_cast<const uint8_t*>(Next) - T);
        TControlRecord R;
        if (DecodeControlRecord(P.Text.Bytes(), Pos, R) &&
            (R.Code == rcFieldStart || R.Code == rcFieldEnd))
            return true;
    }
    return false;
}

// The language at a character of a paragraph without field marks, as the document's format
// query finds it there: the default format's, or the last language record in front of the
// character before (of the character itself at 0). The records are read as
// ApplyCharFormatRecords reads them, on from where the walk stopped when the position lies
// past it (a read to a further end passes the same positions); a position in front of it
// starts the walk again. Empty when the paragraph holds field marks.
std::optional<int32_t> WalkedLanguage(TParScan& X, int32_t Char) {
    TPar& P = X.D.Par(X.ParIndex);
    P.Normalize();
    TLanguageWalk& W = X.Walk;
    if (W.Plain < 0) W.Plain = HasFieldMarks(P) ? 0 : 1;
    if (!W.Plain) return std::nullopt;
    const int32_t i = std::clamp(Char, 0, P.CharCount());
    const int32_t End = P.CharIndexToOffset(i > 0 ? i - 1 : 0);
    if (End < W.End) {
        W.At = 0;
        W.Found = false;
    }
    W.End = End;
    const std::span<const uint8_t> T = P.Text.Bytes();
    const size_t e = std::min(T.size(), size_t(std::max(End, 0)));
    size_t At = W.At;
    while (At < e) {
        if (T[At] != ControlRecordStart) {
            ++At;
            continue;
        }
        if (At + ControlRecordSize > e) break; // not yet in force
        TControlRecord R;
        if (!DecodeControlRecord(T, int32_t(At), R)) {
            ++At;
            continue;
        }
        if (IsCharFormatCode(R.Code) && R.Code == cfLanguage) {
            W.Found = true;
            W.Language = R.Value;
        }
        At += ControlRecordSize;
    }
    W.At = At;
    return W.Found ? W.Language : DefaultCharFormat.Language;
}

// The language at a position of the scan's paragraph, looked up once for the positions that
// read one format, and past them read on from the last look-up in the paragraph.
int32_t LanguageAt(TParScan& X, int32_t Char) {
    TLanguageWalk& W = X.Walk;
    if (W.Par != X.ParIndex) {
        W = TLanguageWalk();
        W.Par = X.ParIndex;
    }
    if (W.SameLanguageBelow < 0) W.SameLanguageBelow = PositionsOfOneFormat(X.D.Par(X.ParIndex));
    const int32_t c = std::clamp(Char, 0, X.S.Count());
    if (c >= W.SameLanguageBelow) {
        if (X.D.Flag(dfPlainFormatLookup)) return X.D.GetLanguageAt(X.ParIndex, Char);
        if (const std::optional<int32_t> L = WalkedLanguage(X, Char)) return *L;
        return X.D.GetLanguageAt(X.ParIndex, Char);
    }
    if (!W.HasFirstLanguage) {
        W.FirstLanguage = X.D.GetLanguageAt(X.ParIndex, Char);
        W.HasFirstLanguage = true;
    }
    return W.FirstLanguage;
}

// The word around a position without the address rule.
void WordSpanIn(const TParScan& X, const TDocPos& Pos, TWordMode Mode, TDocSpan& Span) {
    Span.Pos = Pos;
    Span.Count = 0;
    const TWordScanner& S = X.S;
    const int32_t N = S.Count();
    const int32_t c = std::clamp(Pos.Char, 0, N);
    Span.Pos.Char = c;
    int32_t e = c;
    while (e < N - 1 && !S.IsDelimIn(e, Mode)) ++e;
    int32_t s = c;
    while (s > 0 && !S.IsDelimIn(s - 1, Mode)) --s;
    while (s < e && S.At(s) >= 0x80 && !S.IsAlnum(s)) ++s;
    if (e <= s || s > c) return;
    Span.Pos.Char = s;
    Span.Count = e - s;
}

// The trimmed run of address characters around a position, when it covers the position
// (Start <= position <= End); whether its text is an address is asked of RunIsAddress.
bool AddressRunAt(TParScan& X, int32_t Char, int32_t& Start, int32_t& End) {
    const TWordScanner& S = X.S;
    const int32_t N = S.Count();
    const int32_t c = std::clamp(Char, 0, N);
    auto Addr = [&](int32_t i) { return S.IsAddressChar(i); };
    TParScan::TAddressRun& R = X.Run;
    if (!(R.From < R.To && R.From <= c && c <= R.To)) {
        int32_t s = c, e = c;
        while (s > 0 && Addr(s - 1)) --s;
        while (e < N && Addr(e)) ++e;
        if (e <= s) return false; // no address character around the position
        R.From = s;
        R.To = e;
        while (e > s && S.Has(e - 1, ccAddressTrim)) --e;
        while (s < e && S.Has(s, ccAddressTrim) && S.At(s) != '+') ++s;
        R.Start = s;
        R.End = e;
        R.IsURL = -1;
    }
    Start = R.Start;
    End = R.End;
    return End > Start && Start <= c && c <= End;
}

// The text of the run last found by AddressRunAt is a web or e-mail address.
bool RunIsAddress(TParScan& X) {
    TParScan::TAddressRun& R = X.Run;
    if (R.IsURL < 0) R.IsURL = IsURLText(X.S.Text(R.Start, R.End)) ? 1 : 0;
    return R.IsURL > 0;
}

void AddressIn(TParScan& X, const TDocPos& Pos, TDocSpan& Span) {
    Span.Pos = Pos;
    Span.Count = 0;
    int32_t s, e;
    if (!AddressRunAt(X, Pos.Char, s, e) || !RunIsAddress(X)) return;
    Span.Pos.Char = s;
    Span.Count = e - s;
}

void WordAtIn(TParScan& X, const TDocPos& Pos, TDocSpan& Span) {
    if (X.AddressesAreWords) {
        AddressIn(X, Pos, Span);
        if (Span.Count > 0) return;
    }
    WordSpanIn(X, Pos, TWordMode::Normal, Span);
}

// WordLeft from a position after character 0 of the scan's paragraph.
void WordLeftIn(TParScan& X, const TDocPos& Pos, TDocPos& Res) {
    const TWordScanner& S = X.S;
    int32_t i = std::min(Pos.Char, S.Count()) - 1;
    while (i > 0 && S.At(i) == 0x20) --i;
    bool PassedPunct = false;
    if (S.IsPunct(i)) {
        PassedPunct = true;
        while (!IsBreakChar(S.At(i)) && i > 0 && S.IsPunct(i - 1)) --i;
    }
    if (!PassedPunct)
        while (i > 0 && !S.IsDelim(i) && S.IsAlnum(i - 1)) --i;
    if (Pos.Char - i > 1 && S.IsDelim(i) && i + 1 < S.Count() && !S.IsDelim(i + 1)) ++i;
    MakePos(Pos.Par, i, Res);
    // An address that starts before the result: its start. Only a run of address characters
    // that goes on before the result can start before it, and the address test is made only
    // for such a run.
    int32_t s, e;
    if (X.AddressesAreWords && i > 0 && S.IsAddressChar(i - 1) && AddressRunAt(X, i, s, e) &&
        s < i && RunIsAddress(X))
        Res.Char = s;
}

// WordRight; Shared is used when the scan stays in its paragraph.
void WordRightScan(TDoc& D, const TDocPos& Pos, TDocPos& Res, bool AddressRule,
                   TParScan* Shared = nullptr) {
    Res = Pos;
    if (!ValidPar(D, Pos.Par)) return;
    TDocPos P = Pos;
    int32_t N = D.Par(P.Par).CharCount();
    if (P.Char >= N - 1) {
        // Only at the paragraph's end does the scope matter.
        TDocRange Scope;
        D.GetScopeRange(Scope);
        const bool LastPar = P.Par >= Scope.To.Par;
        if (LastPar && P.Char >= N) return;
        if (P.Char == N - 1) {
            if (LastPar)
                Res.Char = N;
            else
                MakePos(P.Par + 1, 0, Res);
            return;
        }
    }
    if (P.Char >= N) {
        if (P.Par + 1 >= D.ParCount()) return;
        MakePos(P.Par + 1, 0, P);
        N = D.Par(P.Par).CharCount();
    }
    std::optional<TParScan> Own;
    if (!Shared || Shared->ParIndex != P.Par) Own.emplace(D, P.Par);
    TParScan& X = Own ? *Own : *Shared;
    const TWordScanner& S = X.S;
    int32_t i = std::max(0, P.Char);
    const int32_t Start = i;
    while (i < N - 1 && !S.IsDelim(i) && (i == Start || S.IsAlnum(i - 1))) ++i;
    if (i == Start) {
        while (i < N - 1 && S.IsPunct(i)) {
            if (IsBreakChar(S.At(i))) {
                if (i == Start) ++i;
                break;
            }
            ++i;
        }
    }
    while (i < N - 1 && S.At(i) == 0x20) ++i;
    MakePos(P.Par, i, Res);
    // An address around the position that reaches beyond the result: past its last character.
    // Only a run of address characters from the position through the result can reach beyond
    // it, and the address test is made only for such a run.
    auto RunReaches = [&] {
        // Read from the result back: a word is mostly left over a space.
        for (int32_t k = i; k >= Start; --k)
            if (!S.IsAddressChar(k)) return false;
        return true;
    };
    int32_t s, e;
    if (AddressRule && RunReaches() && AddressRunAt(X, P.Char, s, e) && e > i && RunIsAddress(X)) {
        TDocPos Last;
        MakePos(P.Par, e - 1, Last);
        WordRightScan(D, Last, Res, false, &X);
    }
}

bool NumberingLabelIn(const TParScan& X, const TDocSpan& Span, const std::string& Text) {
    const TWordScanner& S = X.S;
    const int32_t s = Span.Pos.Char, e = s + Span.Count;
    if (s > 0 && !IsBreakChar(S.At(s - 1))) return false;
    if (!IsLabelText(Text)) return false;
    return e < S.Count() && S.Has(e, ccLabelEnd);
}

bool SentenceStartIn(TParScan& X, const TDocPos& Pos) {
    TDoc& D = X.D;
    const TWordScanner& S = X.S;
    const int32_t N = S.Count();
    // The language is looked up (a scan of the paragraph's formats) only for an inverted mark.
    int Spanish = -1;
    auto Quote = [&](int32_t c) {
        if (S.Has(c, ccQuote)) return true;
        if (!S.Has(c, ccInvertedMark)) return false;
        if (Spanish < 0) Spanish = IsSpanish(LanguageAt(X, Pos.Char)) ? 1 : 0;
        return Spanish == 1;
    };
    int32_t i = std::clamp(Pos.Char, 0, N);
    while (i > 0 && Quote(i - 1)) --i;
    if (i == 0) return true;

    // A manual bullet ("*", a symbol character or a private-use Unicode character) and a gap.
    if (i == 2 && S.Has(1, ccGap) && !IsBreakChar(S.At(1))) {
        bool Bullet = S.At(0) == '*';
        if (!Bullet && S.IsSymbol(0)) {
            Bullet = true;
            if (S.At(0) == UnicodeCharByte) {
                TPar& P = D.Par(Pos.Par);
                TControlRecord R;
                const uint16_t U =
                    DecodeControlRecord(P.Text.Bytes(), P.CharIndexToOffset(0), R) ? R.UnicodeChar()
                                                                                    : 0;
                Bullet = U >= 0xE000 && U <= 0xF8FF;
            }
        }
        if (Bullet) return true;
    }

    if (!S.Has(i - 1, ccGap)) return false;
    while (i > 0 && (S.Has(i - 1, ccGap) || Quote(i - 1))) --i;
    if (i == 0) return true;

    TDocPos W, From;
    MakePos(Pos.Par, i, From);
    WordLeftIn(X, From, W);
    if (W.Par != Pos.Par || W.Char >= i) return true;

    // The word before, with dots and hyphens in it, and the run after it.
    TDocSpan Word;
    WordSpanIn(X, W, TWordMode::Sentence, Word);
    const int32_t ws = Word.Count > 0 ? Word.Pos.Char : W.Char;
    int32_t e = ws + Word.Count;
    while (e < N && !S.Has(e, ccGap) && !S.Has(e, ccSentenceEnd)) ++e;
    while (e < N && S.Has(e, ccSentenceEnd)) ++e;
    if (e == ws) return true;
    const std::string Text = S.Text(ws, ws + Word.Count);
    if (Word.Count > 0 && NumberingLabelIn(X, Word, Text)) return true;
    // The first word of a note's text (the word before it is the note mark itself): only
    // that word, not the one after it.
    if (S.At(0) == scNoteRefMark && ws == 0) return true;

    const bool Ellipsis = S.At(i - 1) == '.' && i >= 3 && S.At(i - 2) == '.' && S.At(i - 3) == '.';
    if (!S.Has(i - 1, ccSentenceEnd) || Ellipsis) return false;
    // Abbreviations do not end sentences.
    if (IsDottedAbbreviation(Text)) return false;
    if (ws > 0 && !S.Has(ws - 1, ccGap)) return true;
    return !EditHooks().IsAbbreviation(uint32_t(LanguageAt(X, ws + 1)), Text);
}

// The file path around a position: the file-name word trimmed, when it passes the path test.
void FilePathIn(const TParScan& X, const TDocPos& Pos, TDocSpan& Span) {
    WordSpanIn(X, Pos, TWordMode::FileName, Span);
    if (Span.Count == 0) return;
    const TWordScanner& S = X.S;
    int32_t s = Span.Pos.Char, e = s + Span.Count;
    while (s < e && S.Has(s, ccPathTrim)) ++s;
    while (e > s && S.Has(e - 1, ccPathTrim)) --e;
    Span.Pos.Char = s;
    Span.Count = e - s;
    if (e <= s || s > Pos.Char || Pos.Char > e ||
        !PassesPathTest(S.Text(s, e), Options.Autocorrect.FileExts))
        Span.Count = 0;
}

// An empty span at Pos, then, when Pos's paragraph exists, Fill with a scan of it.
template <class TFill>
void SpanFromScan(TDoc& D, const TDocPos& Pos, TDocSpan& Span, TFill&& Fill) {
    Span.Pos = Pos;
    Span.Count = 0;
    if (!ValidPar(D, Pos.Par)) return;
    TParScan X(D, Pos.Par);
    Fill(X);
}

}  // namespace

void TDoc::GetWordAt(const TDocPos& Pos, TDocSpan& Span) {
    SpanFromScan(*this, Pos, Span, [&](TParScan& X) { WordAtIn(X, Pos, Span); });
}

void TDoc::GetAddressAt(const TDocPos& Pos, TDocSpan& Span) {
    SpanFromScan(*this, Pos, Span, [&](TParScan& X) { AddressIn(X, Pos, Span); });
}

void TDoc::GetFilePathAt(const TDocPos& Pos, TDocSpan& Span) {
    SpanFromScan(*this, Pos, Span, [&](TParScan& X) { FilePathIn(X, Pos, Span); });
}

void TDoc::GetLinkTextAt(const TDocPos& Pos, TDocSpan& Span) {
    GetAddressAt(Pos, Span);
    if (Span.Count == 0) GetFilePathAt(Pos, Span);
}

void TDoc::GetLinkOrWordAt(const TDocPos& Pos, TDocSpan& Span) {
    GetLinkTextAt(Pos, Span);
    if (Span.Count == 0) GetWordAt(Pos, Span);
}

void TDoc::WordLeft(const TDocPos& Pos, TDocPos& Res) {
    Res = Pos;
    if (!ValidPar(*this, Pos.Par)) return;
    if (Pos.Char <= 0) {
        TDocRange Scope;
        GetScopeRange(Scope);
        if (Pos.Par > 0 && Pos.Par - 1 >= Scope.From.Par)
            MakePos(Pos.Par - 1, std::max(0, Par(Pos.Par - 1).CharCount() - 1), Res);
        return;
    }
    TParScan X(*this, Pos.Par);
    WordLeftIn(X, Pos, Res);
}

void TDoc::WordRight(const TDocPos& Pos, TDocPos& Res) {
    WordRightScan(*this, Pos, Res, Options.Edit.TreatURLsAsWords);
}

bool TDoc::IsNumberingLabel(const TDocSpan& Span, const std::string& Text) {
    if (!ValidPar(*this, Span.Pos.Par)) return false;
    return NumberingLabelIn(TParScan(*this, Span.Pos.Par), Span, Text);
}

bool TDoc::IsSentenceStart(const TDocPos& Pos) {
    if (!ValidPar(*this, Pos.Par)) return true;
    TParScan X(*this, Pos.Par);
    return SentenceStartIn(X, Pos);
}

void TDoc::GetSentenceRange(const TDocPos& Pos, TDocRange& Range) {
    TLanguageWalk Walk;
    GetSentenceRangeWith(*this, Pos, Range, Walk);
}

void GetSentenceRangeWith(TDoc& D, const TDocPos& Pos, TDocRange& Range, TLanguageWalk& Walk) {
    Range.From = Range.To = Pos;
    if (!ValidPar(D, Pos.Par)) return;
    const int32_t ParIndex = Pos.Par;
    TParScan X(D, ParIndex, &Walk);
    const TWordScanner& S = X.S;
    const int32_t N = S.Count();
    // The language is looked up only when an inverted mark stands next to the sentence.
    int Spanish = -1;
    auto QuoteLike = [&](int32_t i) {
        if (S.Has(i, ccQuote)) return true;
        if (!S.Has(i, ccInvertedMark)) return false;
        if (Spanish < 0) Spanish = IsSpanish(LanguageAt(X, Pos.Char)) ? 1 : 0;
        return Spanish == 1;
    };
    auto At = [&](int32_t c) {
        TDocPos P;
        MakePos(ParIndex, c, P);
        return P;
    };
    auto WordText = [&](const TDocSpan& W) {
        return S.Text(W.Pos.Char, W.Pos.Char + W.Count);
    };

    TDocPos P = At(std::clamp(Pos.Char, 0, N));
    TDocSpan W;
    WordAtIn(X, P, W);
    if (W.Count > 0 && NumberingLabelIn(X, W, WordText(W))) {
        P.Char = std::min(N, W.Pos.Char + W.Count + 1);
        WordAtIn(X, P, W);
    }
    int32_t Start, End;
    if (W.Count == 0) {
        if (P.Char >= N - 1) {
            Start = std::max(0, N - 1);
        } else {
            TDocPos R;
            WordRightScan(D, P, R, X.AddressesAreWords, &X);
            Start = R.Par == ParIndex ? std::min(R.Char, N - 1) : N - 1;
        }
        End = Start + 1;
    } else {
        Start = W.Pos.Char;
        End = Start + W.Count + 1;
    }

    while (Start > 0 && !SentenceStartIn(X, At(Start))) {
        TDocPos L;
        WordLeftIn(X, At(Start), L);
        if (L.Par != ParIndex || L.Char >= Start) break;
        Start = L.Char;
    }
    if (Start > 0) {
        TDocPos L;
        WordLeftIn(X, At(Start), L);
        if (L.Par == ParIndex && L.Char < Start) {
            TDocSpan LW;
            WordSpanIn(X, L, TWordMode::Normal, LW);
            if (LW.Count > 0 && NumberingLabelIn(X, LW, WordText(LW))) Start = LW.Pos.Char;
        }
    }
    End = std::max(End, Start + 1);

    while (Start > 0 && QuoteLike(Start - 1)) --Start;
    while (End < N - 1 && QuoteLike(End - 1)) ++End;

    while (End < N - 1 && !SentenceStartIn(X, At(End))) {
        TDocPos R;
        WordRightScan(D, At(End), R, X.AddressesAreWords, &X);
        if (R.Par != ParIndex || R.Char <= End) {
            End = N - 1;
            break;
        }
        End = std::min(R.Char, N - 1);
    }
    End = std::min(End, N);
    while (End > Start && S.Has(End - 1, ccGap)) --End;
    Range.From = At(Start);
    Range.To = At(End);
}

bool TDoc::IsRangeAtWordBounds(const TDocRange& Range) {
    if (IsRangeEmpty(Range) || !ValidPar(*this, Range.From.Par) || !ValidPar(*this, Range.To.Par))
        return false;
    {
        const TWordScanner S = ScannerOf(*this, Range.From.Par);
        const int32_t c = Range.From.Char;
        if (c < S.Count() - 1 && c > 0 && !S.IsDelim(c - 1) && !S.IsDelim(c)) return false;
    }
    {
        const TWordScanner S = ScannerOf(*this, Range.To.Par);
        const int32_t c = Range.To.Char;
        if (c < S.Count() - 1 && c > 0 && !S.IsDelim(c) && !S.IsDelim(c - 1)) return false;
    }
    return !IsSingleObjectRange(Range);
}

bool TDoc::AreRangesAtWordBounds(const TCompoundFragment& Fragment) {
    for (int32_t i = 0; i < Fragment.Count(); ++i)
        if (!IsRangeAtWordBounds(*Fragment.Ranges(i))) return false;
    return true;
}

// A link the document finds around a word (GetLinkTextAt: a web or e-mail address, a file
// path) lies in a run of characters that an address or a file name may hold, and the run has a
// dot (an address, a file extension) or a colon (a drive): both rules above ask for one.
void MarkLinkCandidates(const TPar& Par, std::vector<uint8_t>& May) {
    auto Member = [](uint8_t C) {
        const uint16_t K = CharClassOf(C);
        if (K & ccAddress) return true;
        // A file name's characters: below the blank every non-delimiter, else every character a
        // file name may hold.
        return C >= 0x21 ? (K & ccFileNameInvalid) == 0 : (K & ccDelimiter) == 0;
    };
    const int32_t N = Par.CharCount();
    May.assign(size_t(std::max(N, 0)), 0);
    const uint8_t* C = Par.Chars.Data;
    for (int32_t i = 0; i < N;) {
        if (!Member(C[i])) {
            ++i;
            continue;
        }
        int32_t j = i;
        bool Dot = false;
        for (; j < N && Member(C[j]); ++j)
            Dot = Dot || C[j] == '.' || C[j] == ':';
        if (Dot) std::fill(May.begin() + i, May.begin() + j, uint8_t(1));
        i = j;
    }
}

}  // namespace mv
