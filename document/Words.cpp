// Word-wise caret movement, the word, address and file path around a position, typed list
// labels, sentence starts and the sentence range. Every scan reads one paragraph's
// one-byte-per-character buffer.
#include "document/Words.h"

#include <algorithm>
#include <cctype>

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

struct TClassRange {
    uint8_t From, To;
};

void Mark(std::array<uint16_t, 256>& T, uint16_t Class, std::initializer_list<TClassRange> R) {
    for (const TClassRange& r : R)
        for (int c = r.From; c <= r.To; ++c) T[size_t(c)] |= Class;
}

std::array<uint16_t, 256> BuildClasses() {
    std::array<uint16_t, 256> T{};
    Mark(T, ccDelimiter,
         {{0x02, 0x0F}, {0x11, 0x11}, {0x13, 0x15}, {0x20, 0x25}, {0x28, 0x2F}, {0x3A, 0x40},
          {0x5B, 0x5F}, {0x7B, 0x7E}, {0x80, 0x80}, {0x82, 0x82}, {0x84, 0x85}, {0x93, 0x94},
          {0x99, 0x99}, {0xA9, 0xA9}, {0xAB, 0xAB}, {0xAE, 0xAE}, {0xBB, 0xBB}});
    Mark(T, ccApostrophe, {{0x27, 0x27}, {0x60, 0x60}, {0x91, 0x92}});
    Mark(T, ccBreak, {{0x02, 0x08}});
    Mark(T, ccGap, {{0x02, 0x09}, {0x0C, 0x0C}, {0x13, 0x15}, {0x20, 0x20}});
    Mark(T, ccQuote,
         {{0x22, 0x22}, {0x27, 0x27}, {0x60, 0x60}, {0x84, 0x84}, {0x91, 0x94}, {0xAB, 0xAB},
          {0xBB, 0xBB}});
    Mark(T, ccSentenceEnd, {{0x21, 0x21}, {0x2E, 0x2E}, {0x3F, 0x3F}});
    Mark(T, ccInvertedMark, {{0xA1, 0xA1}, {0xBF, 0xBF}});
    Mark(T, ccLabelEnd, {{0x29, 0x29}, {0x2E, 0x2E}});
    Mark(T, ccAddress, {{0x21, 0x5A}, {0x5C, 0x5C}, {0x5F, 0x5F}, {0x61, 0x7A}, {0x7E, 0x7E},
                        {0x80, 0x83}, {0x85, 0x92}, {0x95, 0xAA}, {0xAC, 0xBA}, {0xBC, 0xFF}});
    Mark(T, ccAddressTrim,
         {{0x21, 0x22}, {0x25, 0x26}, {0x28, 0x29}, {0x2B, 0x2E}, {0x3A, 0x3C}, {0x3E, 0x40},
          {0x82, 0x82}});
    Mark(T, ccPathTrim,
         {{0x21, 0x2E}, {0x3A, 0x40}, {0x5B, 0x5B}, {0x5D, 0x5E}, {0x60, 0x60}, {0x7B, 0x7D},
          {0x84, 0x84}, {0x91, 0x94}, {0xAB, 0xAB}, {0xBB, 0xBB}});
    Mark(T, ccFileNameInvalid,
         {{0x22, 0x22}, {0x2A, 0x2A}, {0x2F, 0x2F}, {0x3A, 0x3A}, {0x3C, 0x3C}, {0x3E, 0x3F},
          {0x5B, 0x5D}, {0x7B, 0x7D}, {0x84, 0x84}, {0x93, 0x94}, {0xAB, 0xAB}, {0xBB, 0xBB}});
    return T;
}

const std::array<uint16_t, 256>& Classes() {
    static const std::array<uint16_t, 256> T = BuildClasses();
    return T;
}

bool QuoteLike(const TWordScanner& S, int32_t i, bool Spanish) {
    return S.Has(i, ccQuote) || (Spanish && S.Has(i, ccInvertedMark));
}

bool IsSpanish(int32_t Lcid) {
    return (uint32_t(Lcid) & 0x3FFu) == uint32_t(LANG_SPANISH);
}

}  // namespace

uint16_t CharClassOf(uint8_t C) {
    return Classes()[C];
}

bool IsAnsiAlphaNumeric(uint8_t C) {
    if (C < 0x80) return std::isalnum(C) != 0;
    const WideString W =
        platform::MultiByteToWide(platform::CP_ACP, std::string_view(reinterpret_cast<const char*>(&C), 1));
    return W.size() == 1 && platform::IsAlphaNumericChar(W[0]);
}

// ---- Scanner ---------------------------------------------------------------------------------

TWordScanner::TWordScanner(TPar& Par, TWordMode Mode, bool ApostrophesDelimit)
    : C(Par.Chars.Data), N(Par.CharCount()), Mode(Mode), ApostrophesDelimit(ApostrophesDelimit),
      Symbols(Par.GetSymbolCharIndexes()) {
    std::sort(Symbols.begin(), Symbols.end());
}

bool TWordScanner::IsSymbol(int32_t i) const {
    return std::binary_search(Symbols.begin(), Symbols.end(), i);
}

bool TWordScanner::IsDelim(int32_t i) const {
    if (i < 0 || i >= N) return true;
    if (IsSymbol(i)) return true;
    const uint8_t B = C[i];
    const uint16_t K = CharClassOf(B);
    switch (Mode) {
    case TWordMode::FileName:
        if (B >= 0x21) return (K & ccFileNameInvalid) != 0;
        break;
    case TWordMode::Sentence:
        if (B == 0x2D || B == 0x2E || B == 0x0D) return false;
        break;
    case TWordMode::Normal: break;
    }
    if ((K & ccApostrophe) && ApostrophesDelimit) return true;
    return (K & ccDelimiter) != 0;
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

namespace {

bool ValidPar(const TDoc& D, int32_t P) {
    return P >= 0 && P < D.ParCount();
}

TWordScanner ScannerOf(TDoc& D, int32_t P, TWordMode Mode = TWordMode::Normal) {
    return TWordScanner(D.Par(P), Mode, EditHooks().ApostrophesDelimitWords());
}

// The word around a position without the address rule.
void WordSpanAt(TDoc& D, const TDocPos& Pos, TWordMode Mode, TDocSpan& Span) {
    Span.Pos = Pos;
    Span.Count = 0;
    if (!ValidPar(D, Pos.Par)) return;
    const TWordScanner S = ScannerOf(D, Pos.Par, Mode);
    const int32_t N = S.Count();
    const int32_t c = std::clamp(Pos.Char, 0, N);
    Span.Pos.Char = c;
    int32_t e = c;
    while (e < N - 1 && !S.IsDelim(e)) ++e;
    int32_t s = c;
    while (s > 0 && !S.IsDelim(s - 1)) --s;
    while (s < e && S.At(s) >= 0x80 && !S.IsAlnum(s)) ++s;
    if (e <= s || s > c) return;
    Span.Pos.Char = s;
    Span.Count = e - s;
}

}  // namespace

void TDoc::GetWordAt(const TDocPos& Pos, TDocSpan& Span) {
    if (Options.Edit.TreatURLsAsWords) {
        GetAddressAt(Pos, Span);
        if (Span.Count > 0) return;
    }
    WordSpanAt(*this, Pos, TWordMode::Normal, Span);
}

void TDoc::GetAddressAt(const TDocPos& Pos, TDocSpan& Span) {
    Span.Pos = Pos;
    Span.Count = 0;
    if (!ValidPar(*this, Pos.Par)) return;
    const TWordScanner S = ScannerOf(*this, Pos.Par);
    const int32_t N = S.Count();
    const int32_t c = std::clamp(Pos.Char, 0, N);
    auto Addr = [&](int32_t i) { return !S.IsSymbol(i) && S.Has(i, ccAddress); };
    int32_t s = c, e = c;
    while (s > 0 && Addr(s - 1)) --s;
    while (e < N && Addr(e)) ++e;
    while (e > s && S.Has(e - 1, ccAddressTrim)) --e;
    while (s < e && S.Has(s, ccAddressTrim) && S.At(s) != '+') ++s;
    if (e <= s || s > c || c > e || !IsURLText(S.Text(s, e))) return;
    Span.Pos.Char = s;
    Span.Count = e - s;
}

void TDoc::GetFilePathAt(const TDocPos& Pos, TDocSpan& Span) {
    WordSpanAt(*this, Pos, TWordMode::FileName, Span);
    if (Span.Count == 0) return;
    const TWordScanner S = ScannerOf(*this, Pos.Par);
    int32_t s = Span.Pos.Char, e = s + Span.Count;
    while (s < e && S.Has(s, ccPathTrim)) ++s;
    while (e > s && S.Has(e - 1, ccPathTrim)) --e;
    Span.Pos.Char = s;
    Span.Count = e - s;
    if (e <= s || s > Pos.Char || Pos.Char > e ||
        !PassesPathTest(S.Text(s, e), Options.Autocorrect.FileExts))
        Span.Count = 0;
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
    const TWordScanner S = ScannerOf(*this, Pos.Par);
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
    if (Options.Edit.TreatURLsAsWords) {
        TDocSpan A;
        GetAddressAt(Res, A);
        if (A.Count > 0 && A.Pos.Char < i) Res.Char = A.Pos.Char;
    }
}

namespace {

void WordRightScan(TDoc& D, const TDocPos& Pos, TDocPos& Res, bool AddressRule) {
    Res = Pos;
    if (!ValidPar(D, Pos.Par)) return;
    TDocRange Scope;
    D.GetScopeRange(Scope);
    TDocPos P = Pos;
    int32_t N = D.Par(P.Par).CharCount();
    const bool LastPar = P.Par >= Scope.To.Par;
    if (LastPar && P.Char >= N) return;
    if (P.Char == N - 1) {
        if (LastPar)
            Res.Char = N;
        else
            MakePos(P.Par + 1, 0, Res);
        return;
    }
    if (P.Char >= N) {
        if (P.Par + 1 >= D.ParCount()) return;
        MakePos(P.Par + 1, 0, P);
        N = D.Par(P.Par).CharCount();
    }
    const TWordScanner S = ScannerOf(D, P.Par);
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
    if (AddressRule) {
        TDocSpan A;
        D.GetAddressAt(P, A);
        if (A.Count > 0 && A.Pos.Par == Res.Par && A.Pos.Char + A.Count > i) {
            TDocPos Last;
            MakePos(P.Par, A.Pos.Char + A.Count - 1, Last);
            WordRightScan(D, Last, Res, false);
        }
    }
}

}  // namespace

void TDoc::WordRight(const TDocPos& Pos, TDocPos& Res) {
    WordRightScan(*this, Pos, Res, Options.Edit.TreatURLsAsWords);
}

bool TDoc::IsNumberingLabel(const TDocSpan& Span, const std::string& Text) {
    if (!ValidPar(*this, Span.Pos.Par)) return false;
    const TWordScanner S = ScannerOf(*this, Span.Pos.Par);
    const int32_t s = Span.Pos.Char, e = s + Span.Count;
    if (s > 0 && !IsBreakChar(S.At(s - 1))) return false;
    if (!IsLabelText(Text)) return false;
    return e < S.Count() && S.Has(e, ccLabelEnd);
}

bool TDoc::IsSentenceStart(const TDocPos& Pos) {
    if (!ValidPar(*this, Pos.Par)) return true;
    TPar& P = Par(Pos.Par);
    const TWordScanner S = ScannerOf(*this, Pos.Par);
    const int32_t N = S.Count();
    // The language is looked up (a scan of the paragraph's formats) only for an inverted mark.
    int Spanish = -1;
    auto Quote = [&](int32_t c) {
        if (S.Has(c, ccQuote)) return true;
        if (!S.Has(c, ccInvertedMark)) return false;
        if (Spanish < 0) Spanish = IsSpanish(GetLanguageAt(Pos.Par, Pos.Char)) ? 1 : 0;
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
    WordLeft(From, W);
    if (W.Par != Pos.Par || W.Char >= i) return true;

    // The word before, with dots and hyphens in it, and the run after it.
    TDocSpan Word;
    WordSpanAt(*this, W, TWordMode::Sentence, Word);
    const int32_t ws = Word.Count > 0 ? Word.Pos.Char : W.Char;
    int32_t e = ws + Word.Count;
    while (e < N && !S.Has(e, ccGap) && !S.Has(e, ccSentenceEnd)) ++e;
    while (e < N && S.Has(e, ccSentenceEnd)) ++e;
    if (e == ws) return true;
    const std::string Text = S.Text(ws, ws + Word.Count);
    if (Word.Count > 0 && IsNumberingLabel(Word, Text)) return true;
    if (S.At(0) == scNoteRefMark) {
        bool First = true;
        for (int32_t k = 1; k < ws && First; ++k) First = S.IsDelim(k);
        if (First) return true;
    }

    const bool Ellipsis = S.At(i - 1) == '.' && i >= 3 && S.At(i - 2) == '.' && S.At(i - 3) == '.';
    if (!S.Has(i - 1, ccSentenceEnd) || Ellipsis) return false;
    // Abbreviations do not end sentences.
    if (IsDottedAbbreviation(Text)) return false;
    if (ws > 0 && !S.Has(ws - 1, ccGap)) return true;
    return !EditHooks().IsAbbreviation(uint32_t(GetLanguageAt(Pos.Par, ws + 1)), Text);
}

void TDoc::GetSentenceRange(const TDocPos& Pos, TDocRange& Range) {
    Range.From = Range.To = Pos;
    if (!ValidPar(*this, Pos.Par)) return;
    const int32_t ParIndex = Pos.Par;
    const TWordScanner S = ScannerOf(*this, ParIndex);
    const int32_t N = S.Count();
    const bool Spanish = IsSpanish(GetLanguageAt(ParIndex, Pos.Char));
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
    GetWordAt(P, W);
    if (W.Count > 0 && IsNumberingLabel(W, WordText(W))) {
        P.Char = std::min(N, W.Pos.Char + W.Count + 1);
        GetWordAt(P, W);
    }
    int32_t Start, End;
    if (W.Count == 0) {
        if (P.Char >= N - 1) {
            Start = std::max(0, N - 1);
        } else {
            TDocPos R;
            WordRight(P, R);
            Start = R.Par == ParIndex ? std::min(R.Char, N - 1) : N - 1;
        }
        End = Start + 1;
    } else {
        Start = W.Pos.Char;
        End = Start + W.Count + 1;
    }

    while (Start > 0 && !IsSentenceStart(At(Start))) {
        TDocPos L;
        WordLeft(At(Start), L);
        if (L.Par != ParIndex || L.Char >= Start) break;
        Start = L.Char;
    }
    if (Start > 0) {
        TDocPos L;
        WordLeft(At(Start), L);
        if (L.Par == ParIndex && L.Char < Start) {
            TDocSpan LW;
            WordSpanAt(*this, L, TWordMode::Normal, LW);
            if (LW.Count > 0 && IsNumberingLabel(LW, WordText(LW))) Start = LW.Pos.Char;
        }
    }
    End = std::max(End, Start + 1);

    while (Start > 0 && QuoteLike(S, Start - 1, Spanish)) --Start;
    while (End < N - 1 && QuoteLike(S, End - 1, Spanish)) ++End;

    while (End < N - 1 && !IsSentenceStart(At(End))) {
        TDocPos R;
        WordRight(At(End), R);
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

}  // namespace mv
