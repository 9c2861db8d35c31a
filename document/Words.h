// Character classes of the word, sentence and link scans over a paragraph's
// one-byte-per-character buffer, and the scanner that applies them to one paragraph
// (characters in a symbol font or held as Unicode records count as word delimiters).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mv {

class TDoc;
class TPar;
struct TDocPos;
struct TDocRange;

// Classes of the bytes of the character buffer.
enum TCharClass : uint16_t {
    ccDelimiter = 1,        // ends a word
    ccBreak = 2,            // 02-08
    ccGap = 4,              // breaks, tab, fixed-width spaces, space
    ccQuote = 8,
    ccSentenceEnd = 16,     // ! . ?
    ccInvertedMark = 32,    // opening marks of Spanish text
    ccLabelEnd = 64,        // ) .
    ccAddress = 128,        // may stand in a web or e-mail address
    ccAddressTrim = 256,    // dropped at the ends of an address
    ccPathTrim = 512,       // dropped at the ends of a file path
    ccFileNameInvalid = 1024,
    ccApostrophe = 2048,    // 27, 60, 91, 92: delimiters or word characters by an option
};

namespace detail {

struct TClassRange {
    uint8_t From, To;
};

constexpr void MarkClass(std::array<uint16_t, 256>& T, uint16_t Class,
                         std::initializer_list<TClassRange> R) {
    for (const TClassRange& r : R)
        for (int c = r.From; c <= r.To; ++c) T[size_t(c)] |= Class;
}

constexpr std::array<uint16_t, 256> BuildCharClasses() {
    std::array<uint16_t, 256> T{};
    MarkClass(T, ccDelimiter,
              {{0x02, 0x0F}, {0x11, 0x11}, {0x13, 0x15}, {0x20, 0x25}, {0x28, 0x2F}, {0x3A, 0x40},
               {0x5B, 0x5F}, {0x7B, 0x7E}, {0x80, 0x80}, {0x82, 0x82}, {0x84, 0x85}, {0x93, 0x94},
               {0x99, 0x99}, {0xA9, 0xA9}, {0xAB, 0xAB}, {0xAE, 0xAE}, {0xBB, 0xBB}});
    MarkClass(T, ccApostrophe, {{0x27, 0x27}, {0x60, 0x60}, {0x91, 0x92}});
    MarkClass(T, ccBreak, {{0x02, 0x08}});
    MarkClass(T, ccGap, {{0x02, 0x09}, {0x0C, 0x0C}, {0x13, 0x15}, {0x20, 0x20}});
    MarkClass(T, ccQuote,
              {{0x22, 0x22}, {0x27, 0x27}, {0x60, 0x60}, {0x84, 0x84}, {0x91, 0x94}, {0xAB, 0xAB},
               {0xBB, 0xBB}});
    MarkClass(T, ccSentenceEnd, {{0x21, 0x21}, {0x2E, 0x2E}, {0x3F, 0x3F}});
    MarkClass(T, ccInvertedMark, {{0xA1, 0xA1}, {0xBF, 0xBF}});
    MarkClass(T, ccLabelEnd, {{0x29, 0x29}, {0x2E, 0x2E}});
    MarkClass(T, ccAddress,
              {{0x21, 0x5A}, {0x5C, 0x5C}, {0x5F, 0x5F}, {0x61, 0x7A}, {0x7E, 0x7E}, {0x80, 0x83},
               {0x85, 0x92}, {0x95, 0xAA}, {0xAC, 0xBA}, {0xBC, 0xFF}});
    MarkClass(T, ccAddressTrim,
              {{0x21, 0x22}, {0x25, 0x26}, {0x28, 0x29}, {0x2B, 0x2E}, {0x3A, 0x3C}, {0x3E, 0x40},
               {0x82, 0x82}});
    MarkClass(T, ccPathTrim,
              {{0x21, 0x2E}, {0x3A, 0x40}, {0x5B, 0x5B}, {0x5D, 0x5E}, {0x60, 0x60}, {0x7B, 0x7D},
               {0x84, 0x84}, {0x91, 0x94}, {0xAB, 0xAB}, {0xBB, 0xBB}});
    MarkClass(T, ccFileNameInvalid,
              {{0x22, 0x22}, {0x2A, 0x2A}, {0x2F, 0x2F}, {0x3A, 0x3A}, {0x3C, 0x3C}, {0x3E, 0x3F},
               {0x5B, 0x5D}, {0x7B, 0x7D}, {0x84, 0x84}, {0x93, 0x94}, {0xAB, 0xAB}, {0xBB, 0xBB}});
    return T;
}

inline constexpr std::array<uint16_t, 256> CharClasses = BuildCharClasses();

// Letters and digits among the bytes below 0x80.
constexpr bool IsAsciiAlphaNumeric(uint8_t C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// Bytes from 0x80 up: converted under the program's ANSI code page (remembered per code page).
bool IsHighAnsiAlphaNumeric(uint8_t C);

}  // namespace detail

// The class bits of a byte (the apostrophes without ccDelimiter). Read per character by every
// scan, so it is a table lookup in line.
inline uint16_t CharClassOf(uint8_t C) {
    return detail::CharClasses[C];
}
// Marks, by character of the paragraph, whether a link that TDoc::GetLinkTextAt finds could
// cover it (0 where none can), so that a scan over every word looks links up only where one
// may be. Kept beside the address and file-path rules it follows.
void MarkLinkCandidates(const TPar& Par, std::vector<uint8_t>& May);

// A letter or digit of the program's ANSI code page.
inline bool IsAnsiAlphaNumeric(uint8_t C) {
    return C < 0x80 ? detail::IsAsciiAlphaNumeric(C) : detail::IsHighAnsiAlphaNumeric(C);
}

// Which characters end a word during a scan.
enum class TWordMode {
    Normal,   // the word delimiters
    FileName, // from 21 up the characters a file name may not hold
    Sentence, // "-", "." and the non-breaking hyphen belong to words
};

// One paragraph's characters with the classes of a scan.
class TWordScanner {
public:
    TWordScanner(TPar& Par, TWordMode Mode, bool ApostrophesDelimit);

    int32_t Count() const { return N; }
    uint8_t At(int32_t i) const { return i >= 0 && i < N ? C[i] : 0; }
    bool IsSymbol(int32_t i) const {
        return !Symbols.empty() && IsListedSymbol(i);
    }
    bool IsDelim(int32_t i) const { return IsDelimIn(i, Mode); }
    // The same paragraph read with the word delimiters of another mode.
    bool IsDelimIn(int32_t i, TWordMode M) const {
        if (i < 0 || i >= N) return true;
        if (IsSymbol(i)) return true;
        const uint8_t B = C[i];
        const uint16_t K = CharClassOf(B);
        switch (M) {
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
    bool IsPunct(int32_t i) const { return IsDelim(i) && At(i) != 0x20; }
    bool IsAlnum(int32_t i) const { return !IsSymbol(i) && IsAnsiAlphaNumeric(At(i)); }
    bool Has(int32_t i, uint16_t Class) const { return (CharClassOf(At(i)) & Class) != 0; }
    // A character that a web or e-mail address may hold.
    bool IsAddressChar(int32_t i) const { return !IsSymbol(i) && Has(i, ccAddress); }
    std::string Text(int32_t From, int32_t To) const;

private:
    bool IsListedSymbol(int32_t i) const;

    const uint8_t* C = nullptr;
    int32_t N = 0;
    TWordMode Mode;
    bool ApostrophesDelimit;
    std::vector<int32_t> Symbols; // sorted character indexes
};

// The path test of file names found in text: a known extension, or a drive with something
// after it, or a bare drive.
bool PassesPathTest(const std::string& Text, const std::vector<std::string>& Extensions);
// A single letter, a number or a Roman numeral (either case).
bool IsLabelText(const std::string& Text);
// Letter-dot-letter-dot abbreviations ("e.g.", "U.S.A.").
bool IsDottedAbbreviation(const std::string& Word);

// The language records of one paragraph read from its start up to a point, kept across the
// sentence ranges taken in that paragraph while it does not change (the word index takes one
// range after another): each range's language look-ups then read only the text after the last
// one's, not the paragraph from its start again. Used only while the paragraph holds no field
// marks; otherwise the language comes from the document's format query. The language of the
// positions in front of the paragraph's first format change is kept too.
struct TLanguageWalk {
    int32_t Par = -1; // the paragraph read; none yet when -1
    // Positions below SameLanguageBelow read one format: the language FirstLanguage once
    // HasFirstLanguage (-1 not yet known).
    int32_t SameLanguageBelow = -1;
    bool HasFirstLanguage = false;
    int32_t FirstLanguage = 0;
    int8_t Plain = -1;    // 1: no field marks in it, 0: some, -1: not yet known
    size_t At = 0;        // the next byte to read
    int32_t End = 0;      // the end offset of the last read
    bool Found = false;   // a language record was read
    int32_t Language = 0; // its value
};

// TDoc::GetSentenceRange with the paragraph's language walk kept in Walk.
void GetSentenceRangeWith(TDoc& D, const TDocPos& Pos, TDocRange& Range, TLanguageWalk& Walk);

}  // namespace mv
