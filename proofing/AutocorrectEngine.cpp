#include "proofing/AutocorrectEngine.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "document/ConvertText.h"
#include "document/DocObjects.h"
#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "foundation/ConstTables.h"
#include "foundation/Formats.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "proofing/Autocorrect.h"
#include "proofing/SpellcheckManager.h"

namespace mv {

namespace {

// The view command that shows and hides the special symbols (spaces, tabs, paragraph ends).
constexpr int32_t ShowSpecialSymbolsCommand = 6000;
// The scroll mode that brings the caret at most half-way down the window.
constexpr int ScrollCaretHalfWay = 1;

TAutocorrectHooks& HooksStore() {
    static TAutocorrectHooks Hooks;
    return Hooks;
}

std::array<uint8_t, AutocorrectRuleCount> RuleStates{};
TAutocorrectAt_Report Report;

// ---- Characters ---------------------------------------------------------------------------

constexpr char16_t Nbsp = 0x00A0;

bool IsSpaceLikeByte(uint8_t C) {
    return C == scNonBreakingSpace || C == scEnSpace || C == scEmSpace || C == scQuarterEmSpace ||
           C == ' ';
}
bool IsBreakByte(uint8_t C) {
    return C >= scParMark && C <= scPageBreak;
}
bool IsApostropheChar(char16_t C) {
    return C == '\'' || C == 0x60 || C == 0x2018 || C == 0x2019;
}
bool IsQuoteChar(char16_t C) {
    return C == '"' || C == '\'' || C == 0x201E || C == 0x2018 || C == 0x2019 || C == 0x201C ||
           C == 0x201D || C == 0x00AB || C == 0x00BB || C == 0x60;
}
bool IsUpperChar(char16_t C) {
    return platform::SimpleLowerChar(C) != C;
}
bool IsLowerChar(char16_t C) {
    return platform::SimpleUpperChar(C) != C;
}
bool IsAlnumChar(char16_t C) {
    return platform::IsAlphaNumericChar(C);
}
bool IsDigitChar(char16_t C) {
    return C >= '0' && C <= '9';
}

// The byte of the spacing and separator tables for a character: the character buffer's codes
// (14 em dash, 15 en dash) and the code-page-1252 bytes of the typographic marks.
uint8_t TableByte(char16_t C) {
    switch (C) {
    case 0x2014:
        return 14;
    case 0x2013:
        return 15;
    case 0x20AC:
        return 128;
    case 0x201A:
        return 130;
    case 0x201E:
        return 132;
    case 0x2026:
        return 133;
    case 0x2018:
        return 145;
    case 0x2019:
        return 146;
    case 0x201C:
        return 147;
    case 0x201D:
        return 148;
    case 0x2122:
        return 153;
    default:
        return C < 256 ? uint8_t(C) : 0;
    }
}

// One paragraph as the rules read it: the character buffer and one UTF-16 unit per character.
struct TParView {
    const uint8_t* C = nullptr;
    const char16_t* W = nullptr;
    int32_t N = 0;
    bool ApostropheSep = true;

    uint8_t Byte(int32_t i) const { return i >= 0 && i < N ? C[i] : 0; }
    char16_t Ch(int32_t i) const { return i >= 0 && i < N ? W[i] : 0; }
    bool SpaceLike(int32_t i) const { return IsSpaceLikeByte(Byte(i)); }
    bool Break(int32_t i) const { return IsBreakByte(Byte(i)); }
    bool Sep(int32_t i) const {
        if (i < 0 || i >= N) return true;
        const char16_t w = W[i];
        if (IsApostropheChar(w)) return ApostropheSep;
        const uint8_t b = C[i];
        if (b == UnicodeCharByte) return !IsAlnumChar(w);
        return AutocorrectSeparators()[b] != 0 || b < 32;
    }
    std::u16string Text(int32_t From, int32_t To) const {
        From = std::clamp(From, 0, N);
        To = std::clamp(To, From, N);
        return std::u16string(W + From, W + To);
    }
};

TParView ViewOf(TDoc& D, int32_t ParIndex, bool ApostropheSep = true) {
    TParView V;
    if (ParIndex < 0 || ParIndex >= D.ParCount()) return V;
    TPar& P = D.Par(ParIndex);
    P.BuildWideText();
    V.C = P.Chars.Data;
    V.W = P.WideText().data();
    V.N = std::min<int32_t>(P.Chars.Size, int32_t(P.WideText().size()));
    V.ApostropheSep = ApostropheSep;
    return V;
}

// The word before Pos: separators passed over to the left, then the word's characters.
bool WordBefore(const TParView& V, int32_t Pos, int32_t& S, int32_t& E) {
    int32_t i = std::min(Pos, V.N) - 1;
    while (i >= 0 && V.Sep(i))
        --i;
    if (i < 0) return false;
    E = i + 1;
    while (i > 0 && !V.Sep(i - 1))
        --i;
    S = i;
    return E > S;
}

// Plain ASCII text is the same in every code page the lists use; only other text goes
// through the converter (the rules convert the text around every word of a document).
bool IsAscii(std::string_view S) {
    return std::all_of(S.begin(), S.end(), [](char C) { return uint8_t(C) < 0x80; });
}
bool IsAscii(std::u16string_view S) {
    return std::all_of(S.begin(), S.end(), [](char16_t C) { return C < 0x80; });
}
// Whether the run of characters that are not space-like around [From, To) could hold a web or
// e-mail address (a dot, an at sign or a colon in it): the address scans are costly, and most
// words have none of these.
bool MayHoldAddress(const TParView& V, int32_t From, int32_t To) {
    int32_t s = std::clamp(From, 0, V.N), e = std::clamp(To, s, V.N);
    while (s > 0 && !V.SpaceLike(s - 1) && !V.Break(s - 1))
        --s;
    while (e < V.N && !V.SpaceLike(e) && !V.Break(e))
        ++e;
    for (int32_t i = s; i < e; ++i) {
        const char16_t C = V.Ch(i);
        if (C == '.' || C == '@' || C == ':') return true;
    }
    return false;
}

std::u16string ToWide(const TAutocorrectLangOptions& O, std::string_view S) {
    if (IsAscii(S)) return std::u16string(S.begin(), S.end());
    return platform::MultiByteToWide(O.CodePage(), S);
}
std::string ToAnsi(const TAutocorrectLangOptions& O, std::u16string_view S) {
    if (IsAscii(S)) {
        std::string R(S.size(), '\0');
        for (size_t i = 0; i < S.size(); ++i)
            R[i] = char(S[i]);
        return R;
    }
    return platform::WideToMultiByte(O.CodePage(), S);
}
std::u16string Upper(std::u16string_view S) {
    if (IsAscii(S)) {
        std::u16string R(S);
        for (char16_t& C : R)
            if (C >= 'a' && C <= 'z') C = char16_t(C - 32);
        return R;
    }
    return platform::SimpleUpperCase(S);
}
bool HasUpper(std::u16string_view S) {
    return std::any_of(S.begin(), S.end(), IsUpperChar);
}
bool HasLower(std::u16string_view S) {
    return std::any_of(S.begin(), S.end(), IsLowerChar);
}

// A part of the entry (split at space, apostrophe and hyphen) whose first letter is upper-case
// and whose other letters are not.
bool HasCapitalisedPart(std::u16string_view E) {
    size_t i = 0;
    while (i < E.size()) {
        size_t j = i;
        while (j < E.size() && E[j] != ' ' && E[j] != '\'' && E[j] != '-')
            ++j;
        const std::u16string_view Part = E.substr(i, j - i);
        size_t k = 0;
        while (k < Part.size() && !IsUpperChar(Part[k]) && !IsLowerChar(Part[k]))
            ++k;
        if (k < Part.size() && IsUpperChar(Part[k]) && !HasUpper(Part.substr(k + 1))) return true;
        i = j + 1;
    }
    return false;
}

// Under the French option "Accept unaccented UPPERCASE characters" a capital typed without its
// accent matches the accented letter of a list entry: À Á Â, È É Ê, Ì Í Î, Ò Ó Ô and Ù Ú Û
// (upper-cased) count as A, E, I, O and U.
char16_t UnaccentedCapital(char16_t C) {
    switch (C) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
        return u'A';
    case 0xC8:
    case 0xC9:
    case 0xCA:
        return u'E';
    case 0xCC:
    case 0xCD:
    case 0xCE:
        return u'I';
    case 0xD2:
    case 0xD3:
    case 0xD4:
        return u'O';
    case 0xD9:
    case 0xDA:
    case 0xDB:
        return u'U';
    default:
        return C;
    }
}

// W and the entry E (UW and UE upper-cased, all of one length) differ at most in letter case;
// with Unaccented, where W has a capital the accent of E's letter there does not count.
bool SameButCase(std::u16string_view W, std::u16string_view UW, std::u16string_view UE,
                 bool Unaccented) {
    if (UW.size() != UE.size() || W.size() != UW.size()) return false;
    if (!Unaccented) return UW == UE;
    for (size_t i = 0; i < UW.size(); ++i)
        if (UW[i] != UE[i] && !(IsUpperChar(W[i]) && UnaccentedCapital(UE[i]) == UW[i]))
            return false;
    return true;
}

// The exception case rule once the texts are known to differ at most in letter case.
bool CaseRuleMatch(std::u16string_view W, std::u16string_view E) {
    if (W == E) return true;
    if (!HasUpper(E)) return true;
    if (HasCapitalisedPart(E)) return HasCapitalisedPart(W) || !HasLower(W);
    return false;
}

bool UnaccentedCapitalsOf(const TAutocorrectLangOptions& O) {
    constexpr uint32_t French = 12;
    return O.Lang == French && (O.Flags & acfFrenchUnaccentedCaps) != 0;
}

// An exception list as UTF-16 text and upper-cased, made again when the list changed.
struct TListCache {
    const std::vector<std::string>* List = nullptr;
    size_t Count = 0, Bytes = 0;
    uint32_t CodePage = 0;
    std::vector<std::u16string> Wide, Upper;
};

const TListCache& CachedList(const TAutocorrectLangOptions& O,
                             const std::vector<std::string>& List) {
    static std::vector<TListCache> Caches;
    size_t Bytes = 0;
    for (const std::string& E : List)
        Bytes += E.size() + 1;
    TListCache* C = nullptr;
    for (TListCache& Each : Caches)
        if (Each.List == &List) C = &Each;
    if (!C) {
        Caches.emplace_back();
        C = &Caches.back();
        C->List = &List;
        C->Count = size_t(-1);
    }
    if (C->Count != List.size() || C->Bytes != Bytes || C->CodePage != O.CodePage()) {
        C->Count = List.size();
        C->Bytes = Bytes;
        C->CodePage = O.CodePage();
        C->Wide.clear();
        C->Upper.clear();
        for (const std::string& E : List) {
            C->Wide.push_back(ToWide(O, E));
            C->Upper.push_back(Upper(C->Wide.back()));
        }
    }
    return *C;
}

bool ListHasWord(const TAutocorrectLangOptions& O, const std::vector<std::string>& List,
                 std::u16string_view W) {
    if (List.empty()) return false;
    const TListCache& C = CachedList(O, List);
    const std::u16string UW = Upper(W);
    const bool Unaccented = UnaccentedCapitalsOf(O);
    for (size_t i = 0; i < C.Wide.size(); ++i)
        if (SameButCase(W, UW, C.Upper[i], Unaccented) && CaseRuleMatch(W, C.Wide[i])) return true;
    return false;
}

// Text matches, by the exception case rule, the last characters of some entry.
bool ListHasWordEnding(const TAutocorrectLangOptions& O, const std::vector<std::string>& List,
                       std::u16string_view Text) {
    if (List.empty()) return false;
    const TListCache& C = CachedList(O, List);
    const std::u16string UT = Upper(Text);
    const bool Unaccented = UnaccentedCapitalsOf(O);
    for (size_t i = 0; i < C.Wide.size(); ++i) {
        const std::u16string& UE = C.Upper[i];
        const std::u16string& E = C.Wide[i];
        if (UE.size() < UT.size() || E.size() != UE.size()) continue;
        const size_t From = UE.size() - UT.size();
        if (SameButCase(Text, UT, std::u16string_view(UE).substr(From), Unaccented) &&
            CaseRuleMatch(Text, std::u16string_view(E).substr(From)))
            return true;
    }
    return false;
}

// The spelling test of rules 1, 2 and 6. The options that let the spellcheck pass words by
// their form (capitalised, all capitals, with digits, mixed case) are off meanwhile: "TWo" is
// mixed case and capitalised, and would otherwise always count as spelt correctly.
bool SpelledCorrectly(uint32_t Lang, const std::string& Word) {
    constexpr uint16_t FormOptions =
        spIgnoreCapitalized | spIgnoreAllCaps | spIgnoreWithNumbers | spIgnoreMixedCase;
    struct TFormOptionsOff {
        uint16_t Saved = Options.Spellcheck.Flags2;
        TFormOptionsOff() { Options.Spellcheck.Flags2 &= uint16_t(~FormOptions); }
        ~TFormOptionsOff() { Options.Spellcheck.Flags2 = Saved; }
    } Off;
    const TAutocorrectHooks& H = AutocorrectHooks();
    if (H.IsSpelledCorrectly) return H.IsSpelledCorrectly(Lang, Word);
    TSpellchecker* S = GetSpellcheckManager().GetSpellchecker(Lang, true);
    return S && S->CheckWord(Word, Lang, false, nullptr) == 0;
}

// ---- Edits --------------------------------------------------------------------------------

// Whether the font in effect at Pos (that of the character before it; at a paragraph's start,
// that of its first character) uses the symbol character set.
bool IsSymbolFontAt(TDoc& D, const TDocPos& Pos) {
    constexpr int32_t SymbolCharset = 2;
    TCharFormat F;
    D.GetCharFormatAt(Pos, F);
    return F.Font != NotSet && F.Font >= 0 && FontCharsetOf(F.Font) == SymbolCharset;
}

TDocPos PosAt(int32_t Par, int32_t Char) {
    TDocPos P;
    MakePos(Par, Char, P);
    return P;
}

void NoteChanged(int32_t Par, int32_t From, int32_t To) {
    MakeRange(Par, From, Par, To, Report.Changed);
}

void ReplaceChars(TDoc& D, int32_t Par, int32_t From, int32_t To, const std::u16string& Text) {
    const TDocPos A = PosAt(Par, From), B = PosAt(Par, To);
    if (Text.empty()) {
        D.DeleteText(nullptr, A, B, 0);
    } else {
        TMemory Units;
        Units.SetSize(int32_t(Text.size() * 2));
        for (size_t k = 0; k < Text.size(); ++k) {
            Units.Data[2 * k] = uint8_t(Text[k] & 0xFF);
            Units.Data[2 * k + 1] = uint8_t(Text[k] >> 8);
        }
        D.UpdateInsertFormat(A, true);
        D.ReplaceRangeText(A, B, Units, efUnicodeText);
    }
    NoteChanged(Par, From, From + int32_t(Text.size()));
}

void ChangeCase(TDoc& D, int32_t Par, int32_t From, int32_t To, uint8_t Mode) {
    TDocRange R;
    MakeRange(Par, From, Par, To, R);
    D.ConvertText(nullptr, &R, nullptr, 0, Mode);
    NoteChanged(Par, From, To);
}

// Applies the set fields of F to the characters when one of them differs there.
bool ApplyCharFormatIfDifferent(TDoc& D, int32_t Par, int32_t From, int32_t To,
                                const TCharFormat& F, bool Apply) {
    if (To <= From) return false;
    TDocRange R;
    MakeRange(Par, From, Par, To, R);
    TCharFormat Current;
    D.GetRangeCharFormat(R, Current, true);
    bool Differs = false;
    for (int i = 0; i < CharFormatFieldCount && !Differs; ++i)
        Differs = F[i] != NotSet && Current[i] != F[i];
    if (!Differs || !Apply) return Differs;
    D.FormatFont(nullptr, &R, 0, F);
    NoteChanged(Par, From, To);
    return true;
}

bool InField(TDoc& D, const TDocPos& Pos) {
    return D.FindFieldAt(Pos) != nullptr;
}

// ---- The rules ----------------------------------------------------------------------------

// What one rule works with. With Apply false a rule only tells whether it would change
// something (a whole-document run asks first and opens an operation only then).
struct TRuleRun {
    TDoc& D;
    TDocPos& Pos;
    TAutocorrectLangOptions& O;
    uint32_t Lang;
    uint8_t Mode;
    bool Apply;
};

// Rule 0: the replace pair matching the end of the text before Pos.
struct TPairMatch {
    int32_t Index = -1;
    size_t KeyLen = 0;
    bool Exact = false;
    std::u16string Key, Raw, Replacement, M;
    int32_t Start = 0, End = 0, SupStart = -1, SupEnd = -1;
};

uint8_t LowerByte1252(uint8_t B) {
    if (B >= 'A' && B <= 'Z') return uint8_t(B + 32);
    if (B >= 0xC0 && B <= 0xDE && B != 0xD7) return uint8_t(B + 32);
    if (B == 0x8A || B == 0x8C || B == 0x8E) return uint8_t(B + 16);
    return B;
}

bool FindFractionAt(const TParView& V, const TAutocorrectLangOptions& O, int32_t Pos,
                    int32_t& NumStart, int32_t& Slash, int32_t& DenEnd);

// Judges pair Index against the candidate C; updates Best when it applies and beats it. When
// a fraction ends before Pos (FractionLength, else -1), only a key as long as it may apply:
// a key "2" does not take the denominator of "1/2".
void JudgePair(const TRuleRun& R, const TParView& V, int32_t SpanEnd, int32_t Index,
               const std::u16string& C, bool Trailing, int32_t FractionLength, TPairMatch& Best) {
    TReplaceText_Pair Pair;
    R.O.GetPair(size_t(Index), Pair);
    const std::u16string K = ToWide(R.O, Pair.Key);
    const std::u16string M = Trailing ? C.substr(0, C.size() - 1) : C;
    if (K.size() != M.size()) return;
    std::u16string Raw = Pair.Replacement, Rep;
    int32_t Sup = -1;
    for (size_t i = 0; i < Raw.size();) {
        if (Raw.compare(i, 3, u"^s^") == 0) {
            Rep += Nbsp;
            i += 3;
        } else if (Sup < 0 && Raw.compare(i, 2, u"^^") == 0) {
            Sup = int32_t(Rep.size());
            i += 2;
        } else {
            Rep += Raw[i++];
        }
    }
    const bool Exact = M == K;
    if (!Exact) {
        if (!AutocorrectExceptionMatch(M, K, UnaccentedCapitalsOf(R.O))) return;
        if (Sup < 0 && Upper(Rep) == Upper(K)) return; // a pure case pair
    }
    if (Raw == M) return;
    if (FractionLength >= 0 && int32_t(K.size()) != FractionLength) return;
    if (ListHasWordEnding(R.O, R.O.OtherEx, M)) return;
    if (K.size() < Best.KeyLen || (K.size() == Best.KeyLen && (!Exact || Best.Exact))) return;
    // The replaced text: as many characters as the key, passing over codes below 32 other
    // than the spaces and dashes.
    const int32_t End = SpanEnd - (Trailing ? 1 : 0);
    int32_t Start = End, Count = 0;
    while (Start > 0 && Count < int32_t(K.size())) {
        --Start;
        const uint8_t b = V.Byte(Start);
        if (b < 32 && !(b >= 12 && b <= 15) && !(b >= 19 && b <= 21)) continue;
        ++Count;
    }
    if (!(Exact && Sup < 0)) {
        if (!HasLower(M)) {
            Rep = Upper(Rep);
        } else if (!M.empty() && IsUpperChar(M[0]) && !Rep.empty()) {
            Rep[0] = platform::SimpleUpperChar(Rep[0]);
        }
    }
    Best.Index = Index;
    Best.KeyLen = K.size();
    Best.Exact = Exact;
    Best.Key = K;
    Best.Raw = Raw;
    Best.Replacement = Rep;
    Best.M = M;
    Best.Start = Start;
    Best.End = End;
    if (Sup >= 0) {
        int32_t SupEnd = int32_t(Rep.size());
        if (SupEnd > Sup && (Rep[size_t(SupEnd - 1)] == ' ' || Rep[size_t(SupEnd - 1)] == Nbsp))
            --SupEnd;
        Best.SupStart = Start + Sup;
        Best.SupEnd = Start + SupEnd;
    } else {
        Best.SupStart = Best.SupEnd = -1;
    }
}

// The hash of a text built from its last byte towards its first, so that the hashes of all
// endings of a key come out of one walk.
constexpr uint64_t EndingSeed = 14695981039346656037ull, EndingPrime = 1099511628211ull;
uint64_t EndingHash(std::string_view Text) {
    uint64_t H = EndingSeed;
    for (size_t k = Text.size(); k-- > 0;)
        H = (H ^ uint8_t(Text[k])) * EndingPrime;
    return H;
}

std::string FoldKey(std::string_view Key) {
    std::string F(Key);
    for (char& C : F)
        C = char(LowerByte1252(uint8_t(C)));
    return F;
}

// The pairs by their case-folded key, made again when the pairs changed.
struct TPairIndex {
    const TAutocorrectLangOptions* Owner = nullptr;
    uint32_t Generation = 0;
    size_t Count = 0;
    std::unordered_multimap<std::string, int32_t> ByKey;
    // Hashes of every ending of every folded key: a candidate that ends no key cannot grow
    // into one (a hash shared by chance only keeps a candidate a little longer).
    std::unordered_set<uint64_t> Endings;
};

const TPairIndex& PairIndexOf(const TAutocorrectLangOptions& O) {
    auto X = std::static_pointer_cast<TPairIndex>(O.EngineData);
    if (!X || X->Owner != &O) {
        X = std::make_shared<TPairIndex>();
        X->Owner = &O;
        X->Count = size_t(-1);
        O.EngineData = X;
    }
    if (X->Generation != O.PairsGeneration || X->Count != O.RplcTxt.size()) {
        X->Generation = O.PairsGeneration;
        X->Count = O.RplcTxt.size();
        X->ByKey.clear();
        X->Endings.clear();
        X->ByKey.reserve(O.RplcTxt.size());
        for (size_t i = 0; i < O.RplcTxt.size(); ++i) {
            const std::string& Line = O.RplcTxt[i];
            std::string Key = FoldKey(std::string_view(Line).substr(0, Line.find('\t')));
            uint64_t H = EndingSeed;
            for (size_t k = Key.size(); k-- > 0;) {
                H = (H ^ uint8_t(Key[k])) * EndingPrime;
                X->Endings.insert(H);
            }
            X->ByKey.emplace(std::move(Key), int32_t(i));
        }
    }
    return *X;
}

bool FindReplacementBefore(const TRuleRun& R, const TParView& V, TPairMatch& Best) {
    const int32_t SpanEnd = std::min(R.Pos.Char, V.N);
    const int32_t SpanStart = std::max(0, SpanEnd - 64);
    if (SpanEnd <= SpanStart || R.O.RplcTxt.empty()) return false;
    const std::u16string T = V.Text(SpanStart, SpanEnd);
    const bool EndsWithSeparator = !IsAlnumChar(T.back());
    int32_t FractionLength = -1;
    {
        int32_t NumStart = 0, Slash = 0, DenEnd = 0;
        if (FindFractionAt(V, R.O, R.Pos.Char, NumStart, Slash, DenEnd))
            FractionLength = DenEnd - NumStart;
    }
    const size_t Limit = std::min(R.O.LongestKey + 1, T.size());
    size_t Len = 0;
    while (Len < Limit) {
        ++Len;
        size_t First = T.size() - Len;
        if (IsAlnumChar(T[First])) {
            const bool StartsDigit = IsDigitChar(T[First]);
            while (First > 0 && IsAlnumChar(T[First - 1]) &&
                   !(IsDigitChar(T[First - 1]) && !StartsDigit))
                --First;
            Len = T.size() - First;
        }
        std::u16string C = T.substr(First);
        for (char16_t& Ch : C)
            if (Ch == 0x60 || Ch == 0x2018 || Ch == 0x2019) Ch = '\'';
        const std::string C8 = ToAnsi(R.O, C);
        if (C8.empty()) continue;
        const TPairIndex& Index = PairIndexOf(R.O);
        // Longer candidates end with this one: when no key ends with it (nor, for a key of
        // letters and digits, with it less the trailing separator), none will match.
        {
            const std::string F = FoldKey(C8);
            const bool Ends = Index.Endings.count(EndingHash(F)) != 0;
            const bool EndsStripped =
                EndsWithSeparator && F.size() > 1 &&
                Index.Endings.count(EndingHash(std::string_view(F).substr(0, F.size() - 1))) != 0;
            if (!Ends && !EndsStripped && F.size() > 1) break;
        }
        if (ListHasWordEnding(R.O, R.O.OtherEx, C)) continue;
        // The key as the candidate, and (for a key ending in a letter or digit) as the
        // candidate without its trailing separator.
        for (int Strip = 0; Strip < 2; ++Strip) {
            if (Strip == 1 && !(EndsWithSeparator && C8.size() > 1)) break;
            const std::string_view Cmp = std::string_view(C8).substr(0, C8.size() - Strip);
            const auto [From, To] = Index.ByKey.equal_range(FoldKey(Cmp));
            for (auto It = From; It != To; ++It) {
                const std::string& Line = R.O.RplcTxt[size_t(It->second)];
                const std::string_view Key = std::string_view(Line).substr(0, Line.find('\t'));
                const bool KeyEndsAlnum =
                    !Key.empty() && IsAlnumChar(ToWide(R.O, Key.substr(Key.size() - 1)).front());
                if ((Strip == 1) != (KeyEndsAlnum && EndsWithSeparator)) continue;
                JudgePair(R, V, SpanEnd, It->second, C, Strip == 1, FractionLength, Best);
            }
        }
    }
    return Best.Index >= 0;
}

bool RuleReplaceText(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    TPairMatch Best;
    if (!FindReplacementBefore(R, V, Best)) return false;
    // A pair rejected in this run's notice stays rejected.
    const std::string Matched8 = ToAnsi(R.O, Best.M);
    for (const auto& [Text, Decision] : R.O.RunDecisions)
        if (Text == Matched8 && Decision != 1) return false;
    const bool TextDiffers = V.Text(Best.Start, Best.End) != Best.Replacement;
    TCharFormat Sup;
    ResetCharFormat(Sup);
    Sup.Script = 1;
    if (!TextDiffers &&
        !(Best.SupStart >= 0 &&
          ApplyCharFormatIfDifferent(R.D, R.Pos.Par, Best.SupStart, Best.SupEnd, Sup, false)))
        return false;
    if (!R.Apply) return true;
    Report.PairIndex = Best.Index;
    Report.Matched = Best.M;
    Report.RawReplacement = Best.Raw;
    Report.Replacement = Best.Replacement;
    Report.Start = Best.Start;
    Report.End = Best.End;
    Report.SupStart = Best.SupStart;
    Report.SupEnd = Best.SupEnd;
    Report.Word = Matched8;
    if (TextDiffers) ReplaceChars(R.D, R.Pos.Par, Best.Start, Best.End, Best.Replacement);
    if (Best.SupStart >= 0)
        ApplyCharFormatIfDifferent(R.D, R.Pos.Par, Best.SupStart, Best.SupEnd, Sup, true);
    R.Pos.Char += int32_t(Best.Replacement.size()) - (Best.End - Best.Start);
    NoteChanged(R.Pos.Par, Best.Start, Best.Start + int32_t(Best.Replacement.size()));
    return true;
}

// Rule 1: "TWo" -> "Two".
// Rule 1's shape: at least three characters, the first two capitals, no later capital or
// digit.
bool IsTwoInitialCapitals(const std::u16string& W) {
    if (W.size() < 3 || !IsUpperChar(W[0]) || !IsUpperChar(W[1])) return false;
    return std::none_of(W.begin() + 2, W.end(),
                        [](char16_t C) { return IsUpperChar(C) || IsDigitChar(C); });
}

// Rule 2's shape (apostrophes removed): at least two characters, a lower-case letter and then
// capitals only.
bool IsCapsLockWord(const std::u16string& W) {
    if (W.size() < 2 || !IsLowerChar(W[0])) return false;
    return std::all_of(W.begin() + 1, W.end(), [](char16_t C) { return IsUpperChar(C); });
}

bool RuleTwoInitialCaps(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, false);
    int32_t S, E;
    if (!WordBefore(V, R.Pos.Char, S, E)) return false;
    const std::u16string W = V.Text(S, E);
    if (!IsTwoInitialCapitals(W)) return false;
    const std::string W8 = ToAnsi(R.O, W);
    TTextSpan Suffix;
    R.O.FindOrdinalSuffix(W8, TTextSpan{0, int32_t(W8.size())}, Suffix);
    if (Suffix.Len > 0) return false;
    if (ListHasWord(R.O, R.O.OtherEx, W) || InField(R.D, PosAt(R.Pos.Par, S))) return false;
    if (SpelledCorrectly(R.Lang, W8)) return false;
    if (!R.Apply) return true;
    Report.Word = W8;
    ChangeCase(R.D, R.Pos.Par, S + 1, S + 2, cmInvertCase);
    return true;
}

// Rule 2: "cAPS" -> "Caps"; after typing only while Caps Lock is on, which it then switches off.
bool RuleCapsLock(TRuleRun& R) {
    const TAutocorrectHooks& H = AutocorrectHooks();
    if ((R.Mode & acmAfterTyping) && !(H.CapsLockOn && H.CapsLockOn())) return false;
    const TParView V = ViewOf(R.D, R.Pos.Par, false);
    int32_t S, E;
    if (!WordBefore(V, R.Pos.Char, S, E)) return false;
    std::u16string W;
    for (char16_t C : V.Text(S, E))
        if (!IsApostropheChar(C)) W += C;
    if (!IsCapsLockWord(W)) return false;
    const std::string W8 = ToAnsi(R.O, W);
    if (ListHasWord(R.O, R.O.OtherEx, W) || InField(R.D, PosAt(R.Pos.Par, S))) return false;
    if (SpelledCorrectly(R.Lang, W8)) return false;
    if (!R.Apply) return true;
    Report.Word = W8;
    ChangeCase(R.D, R.Pos.Par, S, E, cmInvertCase);
    if ((R.Mode & acmAfterTyping) && H.SwitchCapsLockOff) H.SwitchCapsLockOff();
    return true;
}

// Rule 3: the first letter of a sentence upper-case.
bool RuleCapitalizeSentence(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, false);
    int32_t S, E;
    if (!WordBefore(V, R.Pos.Char, S, E)) return false;
    const std::u16string W = V.Text(S, E);
    if (HasUpper(W) || !platform::IsAlphaChar(W[0])) return false;
    const std::string W8 = ToAnsi(R.O, W);
    TDocSpan Span;
    Span.Pos = PosAt(R.Pos.Par, S);
    Span.Count = E - S;
    if (R.D.IsNumberingLabel(Span, W8)) return false;
    if (ListHasWord(R.O, R.O.OtherEx, W)) return false;
    if (MayHoldAddress(V, S, E)) {
        TDocSpan Address;
        R.D.GetAddressAt(Span.Pos, Address);
        if (Address.Count > 0) return false;
    }
    {
        // Addresses count as words for the sentence test; where the text before holds none,
        // the test need not look for one.
        int32_t p = S;
        while (p > 0 && (V.SpaceLike(p - 1) || IsQuoteChar(V.Ch(p - 1))))
            --p;
        const bool OldUrls = Options.Edit.TreatURLsAsWords;
        if (p > 0 && !MayHoldAddress(V, p - 1, p - 1)) Options.Edit.TreatURLsAsWords = false;
        const bool Starts = R.D.IsSentenceStart(Span.Pos);
        Options.Edit.TreatURLsAsWords = OldUrls;
        if (!Starts) return false;
    }
    if (InField(R.D, Span.Pos)) return false;
    // The period that ends a web address ends no sentence.
    int32_t b = S;
    while (b > 0 && (V.SpaceLike(b - 1) || IsQuoteChar(V.Ch(b - 1))))
        --b;
    if (b > 1 && b < S && V.Ch(b - 1) == '.') {
        TDocSpan Before;
        R.D.GetAddressAt(PosAt(R.Pos.Par, b - 2), Before);
        if (Before.Count > 0 && Before.Pos.Char + Before.Count >= b - 1) return false;
    }
    if (!R.Apply) return true;
    Report.Word = W8;
    ChangeCase(R.D, R.Pos.Par, S, S + 1, cmUpperCase);
    return true;
}

// The spacing class of the character before position i (Before) or at it.
int SpacingClass(const TParView& V, const TAutocorrectLangOptions& O, int32_t i, bool Before) {
    auto Look = [&](char16_t C) {
        if (O.Quotes == 2 && C == 0x201C) C = 0x201D;
        if (O.Quotes == 3 && C == 0xAB)
            C = 0xBB;
        else if (O.Quotes == 3 && C == 0xBB)
            C = 0xAB;
        if (C == 0x2018) C = 0x201C;
        if (C == 0x2019) C = 0x201D;
        return TableByte(C);
    };
    if (Before) {
        if (i <= 0) return 1;
        if (V.SpaceLike(i - 1)) return 0;
        const uint8_t b = Look(V.Ch(i - 1));
        if (O.SepL[b]) return 1;
        if (O.SepR[b]) return 2;
        return 3;
    }
    if (i >= V.N || V.SpaceLike(i)) return i >= V.N ? 2 : 0;
    if (V.Break(i)) return 2;
    const uint8_t b = Look(V.Ch(i));
    if (O.SepR[b]) return 2;
    if (O.SepL[b]) return 1;
    return 3;
}

// The spacing class of the character before i, where one that takes no space after it ("/")
// counts as other inside a web or file address: the space after "www.a.com/" stays.
int SpacingClassBefore(const TRuleRun& R, const TParView& V, int32_t i) {
    const int Class = SpacingClass(V, R.O, i, true);
    if (Class != 1 || i <= 0) return Class;
    TDocSpan Link;
    R.D.GetLinkTextAt(PosAt(R.Pos.Par, i - 1), Link);
    return Link.Count > 0 && Link.Pos.Char <= i - 1 && i - 1 < Link.Pos.Char + Link.Count ? 3
                                                                                          : Class;
}

// Whether the straight quote at Offset closes a quotation.
bool IsClosingQuoteAt(const TParView& V, const TAutocorrectLangOptions& O, int32_t Offset) {
    const char16_t Q = V.Ch(Offset);
    const char16_t Prev = Offset > 0 ? V.Ch(Offset - 1) : 0;
    if (O.Lang == 12 && (Prev == '\'' || Prev == 0x2018 || Prev == 0x2019)) return false;
    const int Cls = SpacingClass(V, O, Offset, true);
    if (Offset > 0 && (Cls == 2 || Cls == 3)) return true;
    if (Offset > 0 && Prev == Q) return true;
    if (Q == '\'') {
        for (int32_t i = Offset - 1; i >= 0; --i) {
            if (V.Ch(i) == 0x2018) return true;
            if (V.Ch(i) == 0x2019) return false;
        }
        return false;
    }
    if (Offset == 0 || V.SpaceLike(Offset - 1) || Prev == '(' || Prev == '[' || Prev == '{')
        return false;
    for (int32_t i = Offset - 1; i >= 0; --i) {
        const char16_t C = V.Ch(i);
        if (C == '"' || C == '\'' || C == 0x2018) continue;
        if (O.IsOpeningQuote(C)) return true;
        if (O.IsClosingQuote(C)) return false;
    }
    return false;
}

// Rule 4: straight quotes to the language's quotes.
bool RuleQuotes(TRuleRun& R) {
    if (!R.O.AllowQuotes) return false;
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    const int32_t Q = R.Pos.Char - 1;
    // An apostrophe in front of a number ('90) or of the English "em".
    {
        int32_t S = 0, E = 0;
        if (WordBefore(V, R.Pos.Char, S, E) && S > 0 && E >= R.Pos.Char - 1 &&
            (V.Ch(S - 1) == '\'' || V.Ch(S - 1) == 0x2018) && V.Ch(E) != '\'' &&
            V.Ch(E) != 0x2019) {
            const std::u16string W = V.Text(S, E);
            const bool Number = std::all_of(W.begin(), W.end(), IsDigitChar);
            const bool Em = R.O.Lang == 9 && Upper(W) == u"EM";
            if (Number || Em) {
                if (!R.Apply) return true;
                Report.OldQuote = V.Ch(S - 1);
                Report.NewQuote = 0x2019;
                ReplaceChars(R.D, R.Pos.Par, S - 1, S, std::u16string(1, char16_t(0x2019)));
                return true;
            }
        }
    }
    const char16_t Old = V.Ch(Q);
    if (Q < 0 || (Old != '"' && Old != '\'')) return false;
    const bool Closing = IsClosingQuoteAt(V, R.O, Q);
    static constexpr char16_t Doubles[4][2] = {
        {0x201C, 0x201D}, {0xAB, 0xBB}, {0x201E, 0x201C}, {0xBB, 0xAB}};
    const char16_t New = Old == '\'' ? (Closing ? 0x2019 : 0x2018)
                                     : Doubles[std::min<int>(R.O.Quotes, 3)][Closing ? 1 : 0];
    std::u16string Text(1, New);
    bool SpaceAfter = false, SpaceBefore = false;
    if (Options.Autocorrect.RmvSpcs) {
        const char16_t Space = R.O.NonbrSpcs ? Nbsp : char16_t(' ');
        char16_t L = New, Rr = New;
        if (R.O.Quotes == 3) L = Rr = New == 0xAB ? 0xBB : New == 0xBB ? 0xAB : New;
        if (R.O.Quotes == 2 && Rr == 0x201C) Rr = 0x201D;
        if (R.O.IsOpeningMark(New) && !R.O.SepL[TableByte(L)]) {
            Text += Space;
            SpaceAfter = true;
        } else if (R.O.IsClosingMark(New) && !R.O.SepR[TableByte(Rr)] && Q > 0 &&
                   !V.SpaceLike(Q - 1)) {
            Text.insert(Text.begin(), Space);
            SpaceBefore = true;
        }
    }
    if (!R.Apply) return true;
    Report.OldQuote = Old;
    Report.NewQuote = New;
    Report.SpaceAfter = SpaceAfter;
    Report.SpaceBefore = SpaceBefore;
    ReplaceChars(R.D, R.Pos.Par, Q, Q + 1, Text);
    if (SpaceAfter || SpaceBefore) ++R.Pos.Char;
    return true;
}

// Rule 5: surplus spaces around Pos.
bool RuleSurplusSpaces(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    const int32_t P = R.Pos.Char;
    int32_t A = P, B = P;
    if (P < V.N && !V.Break(P)) {
        while (A > 0 && V.SpaceLike(A - 1))
            --A;
        while (B < V.N - 1 && V.SpaceLike(B))
            ++B;
        if (B - A == 0) return false;
        if (!V.Break(B)) {
            const bool SentenceEnd =
                A > 0 && (V.Ch(A - 1) == '.' || V.Ch(A - 1) == '!' || V.Ch(A - 1) == '?');
            if (R.O.TwoSentSpcs && B - A > 1 && SentenceEnd) A = std::min(A + 2, B);
            const int Before = SpacingClassBefore(R, V, A);
            if (B > A && A > 0 && (Before == 2 || Before == 3)) {
                const int At = SpacingClass(V, R.O, B, false);
                if (At == 1 || At == 3) ++A;
            }
        }
    } else {
        while (A > 0 && (V.SpaceLike(A - 1) || V.Byte(A - 1) == 9 || V.Byte(A - 1) == 16))
            --A;
        B = P;
    }
    if (B <= A) return false;
    if (!R.Apply) return true;
    Report.RemovedFrom = A;
    Report.RemovedTo = B;
    ReplaceChars(R.D, R.Pos.Par, A, B, u"");
    R.Pos.Char = A;
    return true;
}

// The separator before Offset belongs to a word the spellchecker knows or to an exception
// ("e.g.", "km/h"). The word is the unit the spellcheck itself would check at Offset (an
// abbreviation with its periods, a part of a hyphenated word), when it starts before Offset;
// else the run of characters around Offset less separators at its ends, one at a time, is
// looked up in the exceptions.
bool IsSeparatorInKnownWord(const TRuleRun& R, const TParView& V, int32_t Offset) {
    {
        TCheckSpan Unit;
        int32_t UnitLang = int32_t(R.Lang);
        GetSpellcheckManager().FindWordAt(R.D, PosAt(R.Pos.Par, Offset), Unit, UnitLang);
        if (!Unit.Skip && Unit.Count > 0 && Unit.Pos.Par == R.Pos.Par && Unit.Pos.Char < Offset &&
            SpelledCorrectly(R.Lang,
                             ToAnsi(R.O, V.Text(Unit.Pos.Char, Unit.Pos.Char + Unit.Count))))
            return true;
    }
    int32_t s = Offset, e = Offset;
    auto Part = [&](int32_t i) { return !V.SpaceLike(i) && V.Byte(i) >= 32 && V.Byte(i) != 9; };
    while (s > 0 && Part(s - 1))
        --s;
    while (e < V.N && Part(e))
        ++e;
    std::u16string Run = V.Text(s, e);
    while (!Run.empty()) {
        if (ListHasWord(R.O, R.O.OtherEx, Run)) return true;
        const bool LastSep = !IsAlnumChar(Run.back());
        const bool FirstSep = !IsAlnumChar(Run.front());
        if (LastSep)
            Run.pop_back();
        else if (FirstSep)
            Run.erase(Run.begin());
        else
            break;
    }
    return false;
}

// Rule 6: missing spaces around punctuation.
// Rule 6's exemption: a , . / or the locale's decimal separator at Offset between two digits.
bool IsSeparatorInNumber(const TParView& V, int32_t Offset, char16_t DecimalSeparator) {
    const char16_t S = V.Ch(Offset);
    return (S == ',' || S == '.' || S == '/' || S == DecimalSeparator) &&
           IsDigitChar(V.Ch(Offset - 1)) && IsDigitChar(V.Ch(Offset + 1));
}

bool RuleMissingSpaces(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    const int32_t At = R.Pos.Char - 1;
    if (At < 0 || At >= V.N || !V.Sep(At) || V.SpaceLike(At) || V.Break(At) || V.Byte(At) < 32)
        return false;
    const char16_t S = V.Ch(At);
    if (IsApostropheChar(S)) return false;
    if (IsSeparatorInNumber(V, At, platform::LocaleDecimalSeparator(R.Lang | 0x400)))
        return false;
    if (IsSeparatorInKnownWord(R, V, R.Pos.Char)) return false;
    const int BeforeS = SpacingClass(V, R.O, At, true);
    const int SAsNext = SpacingClass(V, R.O, At, false);
    bool Before = At > 0 && (BeforeS == 2 || BeforeS == 3) && (SAsNext == 1 || SAsNext == 3);
    if (Before && S == '(') {
        // A parenthesised plural ending: "word(s)".
        int32_t e = At + 1;
        while (e < V.N && IsAlnumChar(V.Ch(e)))
            ++e;
        const std::u16string End = platform::WideLowerCase(V.Text(At + 1, e));
        if (V.Ch(e) == ')' && ((R.O.Lang == 9 && (End == u"s" || End == u"es")) ||
                               (R.O.Lang == 12 && (End == u"e" || End == u"s"))))
            Before = false;
    }
    const int SAsBefore = SpacingClass(V, R.O, R.Pos.Char, true);
    const int Next = SpacingClass(V, R.O, R.Pos.Char, false);
    const bool After = R.Pos.Char < V.N - 1 && !V.Sep(R.Pos.Char) &&
                       (SAsBefore == 2 || SAsBefore == 3) && (Next == 1 || Next == 3);
    if (!Before && !After) return false;
    if (!R.Apply) return true;
    const uint8_t b = TableByte(S);
    const bool Opening = R.O.IsOpeningMark(S);
    Report.SpaceBefore = Before;
    Report.SpaceAfter = After;
    if (After)
        ReplaceChars(R.D, R.Pos.Par, R.Pos.Char, R.Pos.Char,
                     std::u16string(1, R.O.NonbrSpcs && Opening ? Nbsp : char16_t(' ')));
    if (Before)
        ReplaceChars(R.D, R.Pos.Par, At, At,
                     std::u16string(1, R.O.NonbrSpcs && !R.O.SepL[b] && !R.O.SepR[b] && !Opening
                                           ? Nbsp
                                           : char16_t(' ')));
    NoteChanged(R.Pos.Par, At, R.Pos.Char + (Before ? 1 : 0) + (After ? 1 : 0));
    return true;
}

// Rule 10 on an address that is a link already: the link takes the link look of the options
// (colour and underline) where that differs from the typing format at the address's end, so
// a link read or pasted without its look gets it; the caret stays where it is.
bool RestyleLink(TRuleRun& R, const TDocSpan& A, const TDocRange& LinkRange,
                 const std::u16string& Address) {
    TDoc& D = R.D;
    TCharFormat Typing;
    D.GetCharFormatAt(PosAt(A.Pos.Par, A.Pos.Char + A.Count), Typing);
    TCharFormat Look;
    ResetCharFormat(Look);
    Look.Underline = Options.Edit.HLinkFormat.Underline;
    Look.Color = Options.Edit.HLinkFormat.Color;
    CharFormatDiff(Look, Typing);
    TCharFormat Current;
    D.GetRangeCharFormat(LinkRange, Current, true);
    bool Differs = false;
    for (int i = 0; i < CharFormatFieldCount && !Differs; ++i)
        Differs = Look[i] != NotSet && Current[i] != Look[i];
    if (!Differs) return false;
    if (!R.Apply) return true;
    Report.Word = ToAnsi(R.O, Address);
    D.FormatFont(nullptr, &LinkRange, 0, Look);
    MakeRange(LinkRange.From.Par, LinkRange.From.Char, LinkRange.To.Par, LinkRange.To.Char,
              Report.Changed);
    return true;
}

// Rule 10: a typed web or e-mail address becomes a hyperlink field.
bool RuleHyperlinks(TRuleRun& R) {
    TDoc& D = R.D;
    if (!MayHoldAddress(ViewOf(D, R.Pos.Par, true), R.Pos.Char - 1, R.Pos.Char - 1)) return false;
    TDocPos Left;
    D.WordLeft(R.Pos, Left);
    if (Left.Par != R.Pos.Par) return false;
    TDocSpan A;
    D.GetAddressAt(Left, A);
    if (A.Count <= 0 || A.Pos.Par != R.Pos.Par || A.Pos.Char + A.Count > R.Pos.Char) return false;
    const TParView V = ViewOf(D, R.Pos.Par, true);
    const std::u16string Address = V.Text(A.Pos.Char, A.Pos.Char + A.Count);
    if (ListHasWord(R.O, R.O.OtherEx, Address)) return false;
    if (D.FindFieldAt(A.Pos, nullptr, {}, ftToc)) return false;
    TDocRange LinkRange;
    if (D.FindFieldAt(A.Pos, &LinkRange, {}, ftHyperlink))
        return RestyleLink(R, A, LinkRange, Address);
    if (!R.Apply) return true;
    std::string Target = platform::WideToUtf8(Address);
    if (Target.find('@') != std::string::npos && Target.find(':') == std::string::npos)
        Target = "mailto:" + Target;
    else if (Target.rfind("www", 0) == 0 || Target.rfind("WWW", 0) == 0)
        Target = "http://" + Target;
    Report.Word = ToAnsi(R.O, Address);
    D.SetSelection(A.Pos.Par, A.Pos.Char, A.Pos.Par, A.Pos.Char + A.Count, 3);
    D.InsertHyperlink(BuildHyperlinkCode(Target, "", ""), "");
    D.Selection->Clear();
    NoteChanged(R.Pos.Par, A.Pos.Char, A.Pos.Char + A.Count);
    return true;
}

// Rule 7: a space next to quotes and spaced punctuation becomes nonbreaking.
bool RuleNonbreakingSpaces(TRuleRun& R) {
    if (!R.O.NonbrSpcs) return false;
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    const int32_t S = R.Pos.Char - 1;
    if (S < 0 || V.Ch(S) != ' ') return false;
    const char16_t Prev = V.Ch(S - 1), Next = V.Ch(S + 1);
    bool Make = (S > 0 && R.O.IsOpeningMark(Prev)) || R.O.IsClosingMark(Next);
    if (!Make && S + 1 < V.N && V.Sep(S + 1) && S > 0 && !V.SpaceLike(S - 1) &&
        !V.SpaceLike(S + 1) && !V.Break(S + 1)) {
        const uint8_t b = TableByte(Next);
        Make = !R.O.SepL[b] && !R.O.SepR[b] && !R.O.IsOpeningMark(Next) &&
               !(IsQuoteChar(Next) && !IsClosingQuoteAt(V, R.O, S + 1));
    }
    if (!Make) return false;
    if (!R.Apply) return true;
    ReplaceChars(R.D, R.Pos.Par, S, S + 1, std::u16string(1, Nbsp));
    return true;
}

// Rule 8: the ending of an ordinal as superscript.
bool RuleOrdinals(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    int32_t S, E;
    if (!WordBefore(V, R.Pos.Char, S, E)) return false;
    const std::string W8 = ToAnsi(R.O, V.Text(S, E));
    TTextSpan Suffix;
    R.O.FindOrdinalSuffix(W8, TTextSpan{S, E - S}, Suffix);
    if (Suffix.Len <= 0) return false;
    TCharFormat F;
    ResetCharFormat(F);
    F.Script = 1;
    if (!R.Apply)
        return ApplyCharFormatIfDifferent(R.D, R.Pos.Par, Suffix.Start, Suffix.Start + Suffix.Len,
                                          F, false);
    Report.Word = W8;
    return ApplyCharFormatIfDifferent(R.D, R.Pos.Par, Suffix.Start, Suffix.Start + Suffix.Len, F,
                                      true);
}

// The fraction ending one character before Pos: digits, "/", digits.
bool FindFractionAt(const TParView& V, const TAutocorrectLangOptions& O, int32_t Pos,
                    int32_t& NumStart, int32_t& Slash, int32_t& DenEnd) {
    DenEnd = Pos - 1;
    int32_t i = DenEnd;
    while (i > 0 && IsDigitChar(V.Ch(i - 1)))
        --i;
    if (i == DenEnd || i < 2 || V.Ch(i - 1) != '/') return false;
    Slash = i - 1;
    int32_t s = Slash;
    while (s > 0 && IsDigitChar(V.Ch(s - 1)))
        --s;
    if (s == Slash) return false;
    NumStart = s;
    if (V.Text(NumStart, Slash) == u"0") return false;
    const char16_t Before = NumStart > 0 ? V.Ch(NumStart - 1) : 0;
    if (NumStart > 0 && !V.SpaceLike(NumStart - 1) && !V.Break(NumStart - 1) && Before != '(' &&
        Before != '[' && Before != '{' && !IsQuoteChar(Before))
        return false;
    const char16_t After = V.Ch(DenEnd);
    if (DenEnd < V.N && !V.SpaceLike(DenEnd) && !V.Break(DenEnd) && After != ')' && After != ',' &&
        After != ']' && After != '}' && !IsQuoteChar(After))
        return false;
    return !ListHasWord(O, O.OtherEx, V.Text(NumStart, DenEnd));
}

// Rule 9: 1/2 with a superscript numerator and a subscript denominator.
bool RuleFractions(TRuleRun& R) {
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    int32_t NumStart, Slash, DenEnd;
    if (!FindFractionAt(V, R.O, R.Pos.Char, NumStart, Slash, DenEnd)) return false;
    TCharFormat Sup, Sub, Ital;
    ResetCharFormat(Sup);
    ResetCharFormat(Sub);
    ResetCharFormat(Ital);
    Sup.Script = 1;
    Sub.Script = 2;
    Ital.Italic = 1;
    const int32_t P = R.Pos.Par;
    bool Changed = false;
    Changed |= ApplyCharFormatIfDifferent(R.D, P, NumStart, Slash, Sup, R.Apply);
    Changed |= ApplyCharFormatIfDifferent(R.D, P, Slash + 1, DenEnd, Sub, R.Apply);
    Changed |= ApplyCharFormatIfDifferent(R.D, P, Slash, Slash + 1, Ital, R.Apply);
    if (Changed && R.Apply) NoteChanged(P, NumStart, DenEnd);
    return Changed;
}

// Rules 12-14: Spanish ordinals, French ligatures, French thousands.
bool RuleLanguageFlag(TRuleRun& R, int Flag) {
    const TParView V = ViewOf(R.D, R.Pos.Par, true);
    int32_t S, E;
    if (!WordBefore(V, R.Pos.Char, S, E)) return false;
    const std::u16string W = V.Text(S, E);
    if (ListHasWord(R.O, R.O.OtherEx, W)) return false;
    std::u16string New;
    if (R.O.Lang == 10 && Flag == 0) {
        if (W.size() < 2 || (W.back() != 'a' && W.back() != 'o')) return false;
        if (!std::all_of(W.begin(), W.end() - 1, IsDigitChar)) return false;
        New = W.substr(0, W.size() - 1) + char16_t(W.back() == 'a' ? 0xAA : 0xBA);
    } else if (R.O.Lang == 12 && Flag == 0) {
        std::string Lig;
        R.O.ApplyLigatures(ToAnsi(R.O, W), Lig);
        New = ToWide(R.O, Lig);
    } else if (R.O.Lang == 12 && Flag == 1) {
        if (W.size() <= 4 || !std::all_of(W.begin(), W.end(), IsDigitChar)) return false;
        for (size_t i = 0; i < W.size(); ++i) {
            if (i > 0 && (W.size() - i) % 3 == 0) New += Nbsp;
            New += W[i];
        }
    } else {
        return false;
    }
    if (New == W) return false;
    if (!R.Apply) return true;
    Report.Word = ToAnsi(R.O, W);
    ReplaceChars(R.D, R.Pos.Par, S, E, New);
    R.Pos.Char += int32_t(New.size()) - int32_t(W.size());
    return true;
}

// A list definition of the gallery (through the hook) or a plain one of our own.
std::unique_ptr<TAutoList> NewAutoList(int Kind, int32_t Format, const std::u16string& LevelText) {
    const TAutocorrectHooks& H = AutocorrectHooks();
    const TAutoList* From = nullptr;
    if (H.ListGallery) {
        const std::vector<const TAutoList*> Gallery = H.ListGallery(Kind);
        if (Kind == 1) {
            for (const TAutoList* L : Gallery)
                if (L && L->Levels[0].NumberFormat == Format &&
                    L->Levels[0].LevelText == LevelText) {
                    From = L;
                    break;
                }
            if (!From)
                for (const TAutoList* L : Gallery)
                    if (L && L->Levels[0].NumberFormat == Format) {
                        From = L;
                        break;
                    }
        }
        if (!From) {
            const int32_t Index = H.DefaultGalleryIndex ? H.DefaultGalleryIndex(Kind) : 0;
            if (Index >= 0 && Index < int32_t(Gallery.size())) From = Gallery[size_t(Index)];
        }
    }
    auto L = std::make_unique<TAutoList>();
    if (From) {
        L->Assign(*From);
    } else {
        L->SingleLevel = 1;
        TListLevel& Level = L->Levels[0];
        Level.ParFormat.FirstIndent = -360;
        Level.ParFormat.LeftIndent = 720;
        Level.Follow = lfTab;
        Level.NumberFormat = Kind == 0 ? nfBullet : nfDecimal;
        Level.LevelText = Kind == 0 ? std::u16string(1, char16_t(0x2022)) : std::u16string(u"\0.");
    }
    return L;
}

// The paragraph's first two characters come again after a line break in it (a typed label
// that the user repeats by hand: no list).
bool HasRepeatedBulletLabel(const TParView& V) {
    for (int32_t i = 2; i + 2 < V.N; ++i)
        if (V.Break(i) && V.Ch(i + 1) == V.Ch(0) && V.Ch(i + 2) == V.Ch(1)) return true;
    return false;
}

// The picture that starts the paragraph when it may become a bullet: no larger than an inch
// each way as shown, followed by a letter or digit, directly or after one tab or space.
TDocObject* PictureBulletAt(TDoc& D, const TParView& V, int32_t ParIndex) {
    constexpr int32_t MaxPictureBulletTwips = 1440;
    if (V.Byte(0) != PictureCharByte) return nullptr;
    const bool Gap = V.Ch(1) == u'\t' || V.Ch(1) == u' ';
    if (!IsAlnumChar(V.Ch(Gap ? 2 : 1)) || (Gap ? 2 : 1) >= V.N - 1) return nullptr;
    TDocObject* Picture = D.GetObjectAt(PosAt(ParIndex, 0));
    if (!dynamic_cast<TDocPicture*>(Picture)) return nullptr;
    const int64_t Width = int64_t(Picture->Width) * Picture->ScaleX / 100;
    const int64_t Height = int64_t(Picture->Height) * Picture->ScaleY / 100;
    return Width <= MaxPictureBulletTwips && Height <= MaxPictureBulletTwips ? Picture : nullptr;
}

// Rule 11: a typed bullet or number label becomes list formatting (Enter at the paragraph end).
bool RuleAutoLists(TRuleRun& R) {
    TDoc& D = R.D;
    const int32_t ParIndex = R.Pos.Par;
    TPar& P = D.Par(ParIndex);
    const TParView V = ViewOf(D, ParIndex, true);
    if (R.Pos.Char != V.N - 1 || P.ParFormat.HasList()) return false;
    if (D.FindFieldAt(PosAt(ParIndex, 0), nullptr, {}, 13)) return false;
    auto IsGap = [](char16_t c) { return c == u'\t' || c == u' '; };
    TAutoList* Use = nullptr;
    std::unique_ptr<TAutoList> Made;
    int32_t Format = nfBullet, Value = 1;
    std::u16string Pattern;
    const bool PrivateUse = V.Ch(0) >= 0xE000 && V.Ch(0) <= 0xF8FF;
    const bool SymbolBullet = V.N - 1 >= 3 && IsSymbolFontAt(D, PosAt(ParIndex, 0));
    if (TDocObject* Picture = PictureBulletAt(D, V, ParIndex)) {
        // A small picture typed in front of the text becomes the bullet.
        Made = NewAutoList(0, nfBullet, {});
        if (!R.Apply) return true;
        Made->Levels[0].PictureBullet =
            D.DuplicateObject(*Picture, std::make_unique<TDocPicture>(&D));
        const int32_t Taken = IsGap(V.Ch(1)) ? 2 : 1;
        ReplaceChars(D, ParIndex, 0, Taken, u"");
        R.Pos.Char -= Taken;
    } else if (V.N - 1 >= 3 && IsGap(V.Ch(1)) && IsAlnumChar(V.Ch(2)) &&
               (V.Ch(0) == '*' || V.Ch(0) == '-' || V.Ch(0) == '>' || PrivateUse ||
                SymbolBullet)) {
        if (HasRepeatedBulletLabel(V)) return false;
        Made = NewAutoList(0, nfBullet, {});
        if (PrivateUse || SymbolBullet) {
            // The typed sign is the bullet, in its own font.
            Made->Levels[0].LevelText = std::u16string(1, V.Ch(0));
            D.GetParCharFormat(ParIndex, 1, Made->Levels[0].CharFormat);
        }
    } else {
        int32_t L = 0;
        while (L < V.N - 1 && !IsGap(V.Ch(L)))
            ++L;
        if (L == 0 || L > 12 || L >= V.N - 1) return false;
        std::vector<int32_t> Kinds, Numbers;
        if (!ParseTypedListLabel(V.Text(0, L), Pattern, Kinds, Numbers) || Kinds.empty())
            return false;
        // Continuing a one-level list of the story that this label would number next.
        const int32_t StoryFirst = D.StoryFirstPar(D.StoryOfPar(ParIndex));
        std::vector<const TAutoList*> Seen;
        for (int32_t p = ParIndex - 1; p >= StoryFirst && !Use; --p) {
            const TParFormat& F = D.Par(p).ParFormat;
            if (!F.HasList()) continue;
            TAutoList* List = nullptr;
            for (const auto& Lst : D.Lists)
                if (int32_t(Lst->Handle()) == F.List) List = Lst.get();
            if (!List || std::find(Seen.begin(), Seen.end(), List) != Seen.end()) continue;
            Seen.push_back(List);
            if (!List->SingleLevel || D.IsListUsedByStyle(List)) continue;
            const TListLevel& Level = List->Levels[0];
            if (Level.LevelText != Pattern) continue;
            int32_t n = 0;
            for (int32_t q = 0; q <= p; ++q)
                if (D.Par(q).ParFormat.List == F.List) ++n;
            for (size_t k = 0; k < Kinds.size(); ++k)
                if (Kinds[k] == Level.NumberFormat && Numbers[k] == Level.Start + n) Use = List;
        }
        if (!Use) {
            size_t Pick = Kinds.size();
            for (size_t k = 0; k < Kinds.size() && Pick == Kinds.size(); ++k)
                if (Numbers[k] == 1) Pick = k;
            for (size_t k = 0; k < Kinds.size() && Pick == Kinds.size(); ++k)
                if (Numbers[k] == 0) Pick = k;
            if (Pick == Kinds.size()) return false;
            Format = Kinds[Pick];
            Value = Numbers[Pick];
            Made = NewAutoList(1, Format, Pattern);
            TListLevel& Level = Made->Levels[0];
            Level.Start = Value;
            Level.NumberFormat = Format;
            Level.LevelText = Pattern;
        }
    }
    if (!R.Apply) return true;
    if (Made && Format == nfBullet) {
        // A bullet list the document already has (and no style uses) is taken instead; a new
        // numbered list is never merged into an earlier one (it would go on with its numbers).
        for (const auto& Lst : D.Lists)
            if (!D.IsListUsedByStyle(Lst.get()) && AutoListsEqual(*Lst, *Made, false)) {
                Use = Lst.get();
                // The picture copied for the dropped list leaves the document again.
                if (TDocObject* Copy = Made->Levels[0].PictureBullet) D.DeleteObject(Copy);
                break;
            }
    }
    if (Made && !Use) {
        Use = Made.get();
        D.Lists.push_back(std::move(Made));
    }
    const int32_t LenBefore = P.CharCount();
    D.Selection->Clear();
    MakePos(ParIndex, 0, D.Caret);
    D.ApplyList(Use);
    R.Pos.Char += D.Par(ParIndex).CharCount() - LenBefore;
    NoteChanged(ParIndex, 0, D.Par(ParIndex).CharCount() - 1);
    if ((R.Mode & acmAfterTyping) && ParIndex + 1 < D.ParCount() &&
        D.StoryOfPar(ParIndex + 1) == D.StoryOfPar(ParIndex)) {
        D.Selection->Clear();
        MakePos(ParIndex + 1, 0, D.Caret);
        D.ApplyList(Use);
        MakePos(ParIndex + 1, 0, R.Pos);
    }
    return true;
}

bool RuleSwitchedOn(int Rule, const TAutocorrectLangOptions& O) {
    const TAutocorrectOptions& A = Options.Autocorrect;
    switch (Rule) {
    case acrReplaceText:
        return A.ReplTxt;
    case acrTwoInitialCaps:
        return A.IniCaps;
    case acrCapsLock:
        return A.CapsLock;
    case acrCapitalizeSentence:
        return A.CapSent;
    case acrQuotes:
        return O.AllowQuotes;
    case acrSurplusSpaces:
    case acrMissingSpaces:
        return A.RmvSpcs;
    case acrNonbreakingSpaces:
        return A.RmvSpcs && O.NonbrSpcs;
    case acrOrdinals:
        return A.SuperscriptOrdinals;
    case acrFractions:
        return A.ScriptFract;
    case acrHyperlinks:
        return A.FmtURL;
    case acrAutoLists:
        return A.AutoLists;
    default: {
        if (O.FlagsIndex < 0 || size_t(O.FlagsIndex) >= AutocorrectLangFlags.size()) return false;
        const int Flag = Rule - acrLanguageFlag0;
        return Flag < AutocorrectLangFlags[size_t(O.FlagsIndex)].Count &&
               (O.Flags & (1u << Flag)) != 0;
    }
    }
}

// Whether the text a rule reads before Pos lies in a font of the symbol character set: its
// letters stand for signs, so no rule reads them as words. The word before Pos is looked at
// at both ends (the separator typed after it may be in a text font); without one, the
// character before Pos.
bool SymbolTextBefore(TDoc& D, const TDocPos& Pos) {
    if (Pos.Char <= 0) return false;
    const TParView V = ViewOf(D, Pos.Par, true);
    int32_t Start = 0, End = 0;
    if (!WordBefore(V, Pos.Char, Start, End)) return IsSymbolFontAt(D, Pos);
    // The font in effect after a character is that character's.
    return IsSymbolFontAt(D, PosAt(Pos.Par, Start + 1)) || IsSymbolFontAt(D, PosAt(Pos.Par, End));
}

bool RunRuleBody(TRuleRun& R, int Rule);

// Runs one rule (true when it changed, or with Apply false would change, something). Text in a
// symbol font is left as it stands; the automatic lists read a symbol-font bullet as a bullet
// (their own test). A dry run asks the rule first and the font only when the rule would change
// something: at most places no rule does, and the font look-up reads the paragraph from its
// start, which made a whole-document run slow on long paragraphs.
bool RunRule(TRuleRun& R, int Rule) {
    if (R.Pos.Par < 0 || R.Pos.Par >= R.D.ParCount()) return false;
    const bool SymbolGuard = Rule != acrAutoLists;
    if (SymbolGuard && R.Apply && SymbolTextBefore(R.D, R.Pos)) return false;
    const TDocPos At = R.Pos;
    const bool Changes = RunRuleBody(R, Rule);
    if (Changes && SymbolGuard && !R.Apply && SymbolTextBefore(R.D, At)) return false;
    return Changes;
}

bool RunRuleBody(TRuleRun& R, int Rule) {
    switch (Rule) {
    case acrReplaceText:
        return RuleReplaceText(R);
    case acrTwoInitialCaps:
        return RuleTwoInitialCaps(R);
    case acrCapsLock:
        return RuleCapsLock(R);
    case acrCapitalizeSentence:
        return RuleCapitalizeSentence(R);
    case acrQuotes:
        return RuleQuotes(R);
    case acrSurplusSpaces:
        return RuleSurplusSpaces(R);
    case acrMissingSpaces:
        return RuleMissingSpaces(R);
    case acrNonbreakingSpaces:
        return RuleNonbreakingSpaces(R);
    case acrHyperlinks:
        return RuleHyperlinks(R);
    case acrOrdinals:
        return RuleOrdinals(R);
    case acrFractions:
        return RuleFractions(R);
    case acrAutoLists:
        return RuleAutoLists(R);
    case acrLanguageFlag0:
    case acrLanguageFlag1:
    case acrLanguageFlag2:
        return RuleLanguageFlag(R, Rule - acrLanguageFlag0);
    default:
        return false;
    }
}

uint32_t PrimaryLanguage(int32_t Lcid) {
    if (Lcid == NotSet || Lcid <= 0) Lcid = int32_t(platform::UserDefaultLcid());
    return uint32_t(Lcid) & 0x3FF;
}

// ---- Opcode methods -----------------------------------------------------------------------

bool OpAutocorrectTyping(TDoc& D, TOpCall& C) {
    AutocorrectAfterTyping(D, C.Args.Get<uint8_t>(0), C.Args.Get<TDocPos>(1));
    return true;
}

bool OpApplyAutocorrectRule(TDoc& D, TOpCall& C) {
    const auto* Range = std::any_cast<TDocRange>(&C.Args.Get<std::any>(0));
    if (!Range) return false;
    ApplyAutocorrectRule(D, *Range, C.Args.Get<uint8_t>(1));
    return true;
}

void SetAfterEditCaret(TDoc& D, const TDocPos& Pos) {
    MakePos(Pos.Par, Pos.Char, D.Caret);
    D.StepUpdate->Caret = D.Caret;
    D.MergePendingUpdate();
}

bool StartsWithUrlScheme(const std::u16string& Run) {
    static const char* const Schemes[] = {"ftp",  "http",   "https", "gopher", "mailto",  "news",
                                          "nntp", "telnet", "wais",  "file",   "prospero"};
    const std::string Low = platform::WideToUtf8(platform::WideLowerCase(Run));
    if (Low.rfind("www", 0) == 0) return true;
    for (const char* S : Schemes) {
        const std::string P = std::string(S) + ":";
        if (Low.rfind(P, 0) == 0) return true;
    }
    return false;
}

} // namespace

void SetAutocorrectHooks(TAutocorrectHooks Hooks) {
    HooksStore() = std::move(Hooks);
}
const TAutocorrectHooks& AutocorrectHooks() {
    return HooksStore();
}

std::array<uint8_t, AutocorrectRuleCount>& AutocorrectRuleStates() {
    return RuleStates;
}
TAutocorrectAt_Report& AutocorrectReport() {
    return Report;
}

bool AutocorrectExceptionMatch(const std::u16string& W, const std::u16string& E,
                               bool UnaccentedCapitals) {
    if (W == E) return true;
    if (W.size() != E.size() || !SameButCase(W, Upper(W), Upper(E), UnaccentedCapitals))
        return false;
    return CaseRuleMatch(W, E);
}

void RegisterAutocorrectMethods() {
    RegisterOperationMethod(opAutoCorrectTyping, &OpAutocorrectTyping);
    RegisterOperationMethod(opApplyAutoCorrectRule, &OpApplyAutocorrectRule);
}
void UnregisterAutocorrectMethods() {
    RegisterOperationMethod(opAutoCorrectTyping, nullptr);
    RegisterOperationMethod(opApplyAutoCorrectRule, nullptr);
}

void ApplyAutocorrectRules(TDoc& D, TDocPos& Pos, uint16_t Mask, uint32_t Lang, uint8_t Mode) {
    TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(Lang);
    Report.Word.clear();
    const bool OldUrls = Options.Edit.TreatURLsAsWords;
    Options.Edit.TreatURLsAsWords = true;
    for (int r = 0; r < AutocorrectRuleCount; ++r) {
        if (!(Mask & (1u << r)) || RuleStates[size_t(r)] == 2 || !RuleSwitchedOn(r, O)) continue;
        TRuleRun Run{D, Pos, O, Lang & 0x3FF, Mode, true};
        RunRule(Run, r);
    }
    Options.Edit.TreatURLsAsWords = OldUrls;
}

void AutocorrectAfterTyping(TDoc& D, uint8_t Ch, TDocPos Pos) {
    if (Pos.Par < 0 || Pos.Par >= D.ParCount()) return;
    if (Ch == 13 && Pos.Char == 0 && Pos.Par > 0 &&
        D.StoryOfPar(Pos.Par - 1) == D.StoryOfPar(Pos.Par))
        MakePos(Pos.Par - 1, std::max(0, D.Par(Pos.Par - 1).CharCount() - 1), Pos);
    const TDocPos CaretBefore = D.Caret;
    const bool Wide = Ch == 9 || Ch == 11 || Ch == 12 || Ch == 13 || Ch == 15 || Ch == ' ' ||
                      Ch == 150 || Ch == 151;
    uint16_t Mask = Wide ? 0x7F17 : 0x7B17;
    if (Ch != 13) Mask &= uint16_t(~(1u << acrAutoLists));
    // An address typed before the caret keeps its next word from being capitalised.
    bool UrlBefore = false;
    {
        const TParView V = ViewOf(D, Pos.Par, true);
        const int32_t e = std::min(Pos.Char, V.N);
        int32_t s = e;
        while (s > 0 && !V.SpaceLike(s - 1) && !V.Break(s - 1))
            --s;
        if (e > s) UrlBefore = StartsWithUrlScheme(V.Text(s, e));
    }
    const TCharFormat SavedTyping = D.TypingFormat;
    const uint32_t Lang = PrimaryLanguage(D.TypingFormat.Language);
    // Q: the start of the word the separator ends, to run the capital rule on afterwards.
    int32_t WordStart = -1;
    {
        const TParView V = ViewOf(D, Pos.Par, false);
        int32_t S, E;
        if (WordBefore(V, Pos.Char, S, E)) WordStart = S;
    }
    ApplyAutocorrectRules(D, Pos, Mask, Lang, acmAfterTyping);
    if (WordStart >= 0 && !UrlBefore && Ch != '@' && Pos.Par < D.ParCount()) {
        // The word (as corrected) that starts at Q.
        const TParView V = ViewOf(D, Pos.Par, false);
        int32_t E = WordStart;
        while (E < V.N && !V.Sep(E))
            ++E;
        if (E > WordStart) {
            TDocPos After = PosAt(Pos.Par, std::min(E + 1, V.N));
            ApplyAutocorrectRules(D, After, 1u << acrCapitalizeSentence, Lang, acmAfterTyping);
        }
    }
    if (D.CurrentOperation && !D.CurrentOperation->IsEmpty()) {
        D.TypingFormat = SavedTyping;
        const bool BreakTyped = Ch == 11 || Ch == 12 || Ch == 15;
        if (Pos.Par == CaretBefore.Par)
            SetAfterEditCaret(D, PosAt(Pos.Par, Pos.Char + (BreakTyped ? 1 : 0)));
        else
            SetAfterEditCaret(D, CaretBefore);
    }
}

void ApplyAutocorrectRule(TDoc& D, const TDocRange& Range, int Rule) {
    if (Rule < 0 || Rule >= AutocorrectRuleCount) return;
    if (Range.From.Par < 0 || Range.From.Par >= D.ParCount()) return;
    TDocPos Pos = Range.From;
    int32_t Lcid = NotSet;
    {
        TCharFormat F;
        D.GetCharFormatAt(Pos, F);
        Lcid = F.Language;
    }
    ApplyAutocorrectRules(D, Pos, uint16_t(1u << Rule), PrimaryLanguage(Lcid), acmSingleRule);
    if (D.CurrentOperation && !D.CurrentOperation->IsEmpty()) SetAfterEditCaret(D, Pos);
}

std::string GetNoticeText(int Rule, uint32_t Lang) {
    static const char* const Texts[AutocorrectRuleCount] = {
        "",
        "Correct two initial capitals",
        "Correct accidental use of CAPS LOCK key",
        "Capitalize first letter of sentence",
        "",
        "Spare space(s) or tab(s) - Remove",
        "Add missing space(s)",
        "Replace ordinary space\rwith nonbreaking space",
        "Ordinal - Format abbreviation with superscript",
        "Fraction - Format with super/sub script (\xC2\xBD)",
        "Format hyperlink",
        "Replace manual bulleting or numbering with automatic",
        "",
        "",
        ""};
    TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(Lang);
    if (Rule == acrReplaceText) {
        if (Report.SupStart >= 0) return "Superscript the abbreviated part";
        // The pair as stored: its key (not the text as typed, "Teh") and its replacement
        // before the case adjustment, each nonbreaking-space mark shown as a degree sign.
        std::u16string Key = Report.Matched;
        if (Report.PairIndex >= 0 && size_t(Report.PairIndex) < O.RplcTxt.size()) {
            TReplaceText_Pair Pair;
            O.GetPair(size_t(Report.PairIndex), Pair);
            Key = ToWide(O, Pair.Key);
        }
        auto Shown = [](std::u16string Text) {
            for (size_t i = 0; (i = Text.find(u"^s^", i)) != std::u16string::npos;)
                Text.replace(i, 3, u"\u00B0");
            return platform::WideToUtf8(Text);
        };
        return "Replace\r\"" + Shown(Key) + "\" with\r\"" + Shown(Report.RawReplacement) + "\"";
    }
    if (Rule == acrQuotes) {
        if (Report.OldQuote == '\'')
            return "Replace straight '\rwith curly " +
                   platform::WideToUtf8(std::u16string(1, Report.NewQuote));
        static const char* const Styles[4] = {"\xE2\x80\x9C"
                                              "curly"
                                              "\xE2\x80\x9D",
                                              "\xC2\xAB"
                                              "French"
                                              "\xC2\xBB",
                                              "\xE2\x80\x9E"
                                              "German"
                                              "\xE2\x80\x9C",
                                              "\xC2\xBB"
                                              "German guillemets"
                                              "\xC2\xAB"};
        return std::string("\"Straight\" quote\rReplace with ") +
               Styles[std::min<int>(O.Quotes, 3)] + " quote";
    }
    if (Rule >= acrLanguageFlag0) {
        if (O.FlagsIndex < 0 || size_t(O.FlagsIndex) >= AutocorrectLangFlags.size()) return "";
        const auto& Entry = AutocorrectLangFlags[size_t(O.FlagsIndex)];
        const int Flag = Rule - acrLanguageFlag0;
        return Flag < Entry.Count ? std::string(Entry.Captions[size_t(Flag)]) : std::string();
    }
    return Texts[Rule];
}

namespace {

// One rule of a whole-document run at P: opened as opcode 28 only when it would change
// something. True when it changed the document.
bool RunRuleAt(TDoc& D, TDocPos& P, int Rule, uint32_t Lang, TAutocorrectLangOptions& O) {
    if (RuleStates[size_t(Rule)] == 2 || !RuleSwitchedOn(Rule, O)) return false;
    TDocPos Probe = P;
    TRuleRun Dry{D, Probe, O, Lang, acmSingleRule, false};
    if (!RunRule(Dry, Rule)) return false;
    TDocRange R{P, P};
    return D.PerformOperation(opApplyAutoCorrectRule, TOpArgs{std::any(R), uint8_t(Rule)})
        .Recorded();
}

// The rules a walk runs at P when the character two before it is a separator: the pair
// replacement, and the hyperlink rule when that separator closes an address ("www.a.com/").
uint16_t AfterSeparatorMask(TDoc& D, int32_t ParIndex, int32_t P) {
    TDocSpan A;
    D.GetAddressAt(PosAt(ParIndex, P - 2), A);
    return A.Count > 0 ? uint16_t(1u | (1u << acrHyperlinks)) : uint16_t(1);
}

struct TDocumentRun {
    TDoc& D;
    bool AutoCorrectAll = false;
    bool Cancelled = false;
    int32_t Kept = 0;
    TOperation* LastKept = nullptr;

    void Undo() {
        D.Undo();
        D.ClearRedo();
    }

    // Decides the fate of the change a rule just made; true when it is kept.
    bool Decide(int Rule, uint32_t Lang, TAutocorrectLangOptions& O) {
        int Decision = 0; // 0 ask, 1 keep, 2 undo
        const std::string Matched = ToAnsi(O, Report.Matched);
        int RunDecision = 0;
        if (Rule == acrReplaceText)
            for (const auto& [Text, Value] : O.RunDecisions)
                if (Text == Matched) RunDecision = Value;
        if (AutoCorrectAll) {
            if (Rule != acrReplaceText)
                Decision = RuleStates[size_t(Rule)] == 1 ? 1 : 2;
            else
                Decision = RunDecision == 0 || RunDecision == 1 ? 1 : 2;
        } else {
            // The change comes into view at most half-way down the window, above the notice
            // that shows at the window's bottom.
            CaretGeometry().ScrollCaretIntoView(D, ScrollCaretHalfWay);
            if (Rule != acrReplaceText)
                Decision = RuleStates[size_t(Rule)];
            else
                Decision = RunDecision == 0 ? 0 : RunDecision == 1 ? 1 : 2;
        }
        if (Decision == 0) {
            const TAutocorrectHooks& H = AutocorrectHooks();
            int Result = anrAccept;
            if (H.Notice) {
                GetAutocorrectManager().NoticeUsed = true;
                Result = H.Notice(D, GetNoticeText(Rule, Lang), Report.Word, Lang, false);
            }
            auto SetDecision = [&](int32_t Value) {
                auto It = std::find_if(O.RunDecisions.begin(), O.RunDecisions.end(),
                                       [&](const auto& E) { return E.first == Matched; });
                if (It == O.RunDecisions.end())
                    O.RunDecisions.emplace_back(Matched, Value);
                else
                    It->second = Value;
            };
            switch (Result) {
            case anrAcceptAll:
                if (Rule == acrReplaceText)
                    SetDecision(1);
                else
                    RuleStates[size_t(Rule)] = 1;
                Decision = 1;
                break;
            case anrAutoCorrectAll:
                for (uint8_t& S : RuleStates)
                    if (S == 0) S = 1;
                AutoCorrectAll = true;
                Decision = 1;
                break;
            case anrReject:
                Decision = 2;
                break;
            case anrRejectAll:
                if (Rule == acrReplaceText)
                    SetDecision(2);
                else
                    RuleStates[size_t(Rule)] = 2;
                Decision = 2;
                break;
            case anrCancel:
                Cancelled = true;
                Decision = 2;
                break;
            default:
                Decision = 1;
                break;
            }
        }
        if (Decision != 1) {
            Undo();
            return false;
        }
        TOperation* Op = D.LastOperation();
        if (Kept > 0 && Op) Op->UndoWithPrevious = 1;
        ++Kept;
        LastKept = Op;
        return true;
    }

    // Both walks over one paragraph.
    void AutocorrectParagraph(int32_t ParIndex) {
        for (int Pass = 1; Pass <= 2 && !Cancelled; ++Pass) {
            TDocPos Start = PosAt(ParIndex, 0);
            TDocSpan First;
            D.GetLinkOrWordAt(Start, First);
            int32_t P = std::min(First.Count > 0 ? First.Pos.Char + First.Count + 1 : 1,
                                 std::max(0, D.Par(ParIndex).CharCount() - 1));
            while (!Cancelled && ParIndex < D.ParCount() && P < D.Par(ParIndex).CharCount()) {
                const TParView V = ViewOf(D, ParIndex, true);
                const uint32_t Lang = [&] {
                    TCharFormat F;
                    D.GetCharFormatAt(PosAt(ParIndex, P), F);
                    return PrimaryLanguage(F.Language);
                }();
                TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(Lang);
                uint16_t Mask;
                if (Pass == 1) {
                    if (P <= 1)
                        Mask = 1;
                    else if (V.Sep(P - 2))
                        Mask = AfterSeparatorMask(D, ParIndex, P);
                    else
                        Mask = 0x7F0F;
                } else {
                    Mask = (1u << acrQuotes) | (1u << acrSurplusSpaces) | (1u << acrMissingSpaces) |
                           (1u << acrNonbreakingSpaces) | (1u << acrAutoLists);
                }
                for (int r = 0; r < AutocorrectRuleCount && !Cancelled; ++r) {
                    if (!(Mask & (1u << r))) continue;
                    TDocPos At = PosAt(ParIndex, P);
                    if (!RunRuleAt(D, At, r, Lang, O)) continue;
                    if (Decide(r, Lang, O)) {
                        P = D.Caret.Par == ParIndex ? D.Caret.Char : P;
                        if (r == acrMissingSpaces && Report.SpaceBefore) ++P;
                    } else if (r == acrSurplusSpaces && Report.RemovedTo > Report.RemovedFrom) {
                        P = Report.RemovedTo;
                    }
                }
                if (Cancelled) break;
                // Advance: past one separator, or to the end of the word or address there.
                const TParView V2 = ViewOf(D, ParIndex, true);
                const int32_t Last = V2.N - 1;
                if (V2.Sep(P)) {
                    TDocSpan Path;
                    D.GetFilePathAt(PosAt(ParIndex, P), Path);
                    if (Path.Count > 0 && Path.Pos.Char == P)
                        P = std::min(P + Path.Count + 1, std::max(P + 1, Last));
                    else
                        ++P;
                } else {
                    TDocSpan W;
                    D.GetLinkOrWordAt(PosAt(ParIndex, P), W);
                    const int32_t End = W.Count > 0 ? W.Pos.Char + W.Count : P + 1;
                    P = End >= Last ? std::max(End, P + 1) : End + 1;
                }
            }
        }
        if (!Cancelled && GetAutocorrectManager().NoticeUsed && AutocorrectHooks().Notice) {
            if (AutocorrectHooks().Notice(D, "", "", 0, true) == anrCancel) Cancelled = true;
        }
    }
};

} // namespace

namespace {
// The other windows stay disabled for the whole run, however it ends.
struct TRunningWindows {
    TRunningWindows() {
        if (AutocorrectHooks().DocumentRunning) AutocorrectHooks().DocumentRunning(true);
    }
    ~TRunningWindows() {
        if (AutocorrectHooks().DocumentRunning) AutocorrectHooks().DocumentRunning(false);
    }
    TRunningWindows(const TRunningWindows&) = delete;
    TRunningWindows& operator=(const TRunningWindows&) = delete;
};
} // namespace

int32_t AutocorrectDocument(TDoc& D) {
    if (D.ParCount() == 0) return 0;
    // The paragraph spans: the selection's ranges (adjacent ones joined), else the editable
    // range from the caret's paragraph to its end and then from its start.
    std::vector<std::pair<int32_t, int32_t>> Spans;
    if (D.HasSelection()) {
        for (int32_t i = 0; i < D.Selection->Count(); ++i) {
            const TDocRange& R = *D.Selection->Ranges(i);
            if (!Spans.empty() && R.From.Par <= Spans.back().second + 1)
                Spans.back().second = std::max(Spans.back().second, R.To.Par);
            else
                Spans.emplace_back(R.From.Par, R.To.Par);
        }
    } else {
        TDocRange R;
        D.GetEditableRange(R);
        const int32_t CaretPar = std::clamp(D.Caret.Par, R.From.Par, R.To.Par);
        Spans.emplace_back(CaretPar, R.To.Par);
        if (CaretPar > R.From.Par) Spans.emplace_back(R.From.Par, CaretPar - 1);
    }
    D.SetCaretAt(Spans.front().first, 0, 0, 4);

    TAutocorrectManager& M = GetAutocorrectManager();
    M.BeginDocumentRun();
    std::optional<TRunningWindows> Windows;
    Windows.emplace();
    // Hidden special symbols are shown for the run, so that the spaces and tabs the rules
    // add or remove can be seen in the notice's questions.
    const bool SymbolsShown = !Options.View.SpecSymbols;
    if (SymbolsShown) CommandSink().ExecuteCommand(ShowSpecialSymbolsCommand);
    RuleStates.fill(0);
    int32_t Total = 0;
    for (const auto& S : Spans)
        Total += S.second - S.first + 1;
    ProgressReport().BeginProgress(Total, "Performing AutoCorrect ...");
    const bool OldUrls = Options.Edit.TreatURLsAsWords;
    Options.Edit.TreatURLsAsWords = true;

    // Marks the run for the rest of the program (count fields in headers and footers wait).
    TFlagScope RunFlag(D, dfWholeDocProofing);
    TDocumentRun Run{D};
    int32_t Done = 0;
    for (const auto& S : Spans) {
        // Paragraphs are counted from the end of the span, which stays put while the rules
        // change text inside the paragraphs (they never add or remove paragraphs but rule 11's).
        for (int32_t p = S.first; p <= S.second && p < D.ParCount() && !Run.Cancelled; ++p) {
            ProgressReport().SetProgress(++Done);
            Run.AutocorrectParagraph(p);
        }
        if (Run.Cancelled) break;
    }

    ProgressReport().EndProgress(!Run.Cancelled);
    if (SymbolsShown) CommandSink().ExecuteCommand(ShowSpecialSymbolsCommand);
    Options.Edit.TreatURLsAsWords = OldUrls;
    M.EndDocumentRun();
    if (AutocorrectHooks().HideNotice) AutocorrectHooks().HideNotice();
    // The windows take input again before the summary asks for a key.
    Windows.reset();
    D.SetCaret(D.Caret, 4);
    // Menus, toolbars and the status bar show the corrected document before the summary asks.
    MainWindowRefresh().UpdateUI();
    if (Run.Cancelled) return -1;
    char Text[96];
    std::snprintf(Text, sizeof Text, "AutoCorrect complete.\r%d change(s) made.", Run.Kept);
    ShowInfoMsg(Text);
    return Run.Kept;
}

void AutocorrectWords(TDoc& D, const TDocSpan& Span, uint16_t Mask) {
    if (Span.Pos.Par < 0 || Span.Pos.Par >= D.ParCount()) return;
    const int32_t ParIndex = Span.Pos.Par;
    int32_t End = Span.Pos.Char + Span.Count;
    for (int Pass = 1; Pass <= 2; ++Pass) {
        TDocSpan First;
        D.GetLinkOrWordAt(Span.Pos, First);
        int32_t P = First.Count > 0 ? First.Pos.Char + First.Count + 1 : Span.Pos.Char + 1;
        while (P <= End && P < D.Par(ParIndex).CharCount()) {
            const TParView V = ViewOf(D, ParIndex, true);
            uint16_t Use = Pass == 1 ? (P <= 1         ? 1
                                        : V.Sep(P - 2) ? AfterSeparatorMask(D, ParIndex, P)
                                                       : 0x7F0F)
                                     : 0xF0;
            Use &= Mask;
            TCharFormat F;
            D.GetCharFormatAt(PosAt(ParIndex, P), F);
            const uint32_t Lang = PrimaryLanguage(F.Language);
            TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(Lang);
            for (int r = 0; r < AutocorrectRuleCount; ++r) {
                if (!(Use & (1u << r))) continue;
                const int32_t Len = D.Par(ParIndex).CharCount();
                TDocPos At = PosAt(ParIndex, P);
                if (!RunRuleAt(D, At, r, Lang, O)) continue;
                if (TOperation* Op = D.LastOperation()) Op->UndoWithPrevious = 1;
                End += D.Par(ParIndex).CharCount() - Len;
            }
            const TParView V2 = ViewOf(D, ParIndex, true);
            if (V2.Sep(P)) {
                ++P;
            } else {
                TDocSpan W;
                D.GetLinkOrWordAt(PosAt(ParIndex, P), W);
                P = std::max(P + 1, (W.Count > 0 ? W.Pos.Char + W.Count : P) + 1);
            }
        }
    }
}

} // namespace mv
