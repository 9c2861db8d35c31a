// Character classes of the word, sentence and link scans over a paragraph's
// one-byte-per-character buffer, and the scanner that applies them to one paragraph
// (characters in a symbol font or held as Unicode records count as word delimiters).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mv {

class TPar;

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

// The class bits of a byte (the apostrophes without ccDelimiter).
uint16_t CharClassOf(uint8_t C);
// A letter or digit of the program's ANSI code page.
bool IsAnsiAlphaNumeric(uint8_t C);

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
    bool IsSymbol(int32_t i) const;
    bool IsDelim(int32_t i) const;
    bool IsPunct(int32_t i) const { return IsDelim(i) && At(i) != 0x20; }
    bool IsAlnum(int32_t i) const { return !IsSymbol(i) && IsAnsiAlphaNumeric(At(i)); }
    bool Has(int32_t i, uint16_t Class) const { return (CharClassOf(At(i)) & Class) != 0; }
    std::string Text(int32_t From, int32_t To) const;

private:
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

}  // namespace mv
