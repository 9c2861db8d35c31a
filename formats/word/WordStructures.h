// The binary structures of Word 6/95 and Word 97-2003 documents that the Word reader and
// writer share: the file information block (FIB), the generic position tables (PLC), string
// tables (STTBF), the piece table (CLX), the formatted disk pages of character and paragraph
// properties (FKP), section descriptors, the document properties block (DOP), borders,
// shading and packed dates, and the small shared helpers (date packing, page-number formats,
// the default section record).
//
// Every structure is a plain struct. Decoding takes a byte span and checks every offset,
// count and length read from it: a damaged structure gives false (or an empty result), never
// a read outside the span. Encoding produces the Word 97 form the writer uses.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/word/WordBytes.h"
#include "foundation/SystemRoutines.h"

namespace mv::word {

inline constexpr uint16_t FibIdentWord97 = 0xA5EC;
inline constexpr uint16_t FibIdentWord6 = 0xA5DC;
// The size of the FIB block as the writer lays it out; the text follows it.
inline constexpr uint32_t WrittenFibSize = 1536;
inline constexpr uint32_t FkpPageSize = 512;
inline constexpr int32_t NotSet = int32_t(0x80000000u);

// Whether a "WordDocument" stream's first bytes name a Word 6/95 or Word 97 document.
bool IsWordFibHeader(TBytes WordDocument);

// The fc/lcb pairs of the FIB that the program uses.
enum class TFibTable : uint8_t {
    Stshf,
    PlcffndRef,
    PlcffndTxt,
    Plcfsed,
    Plcfhdd,
    PlcfbteChpx,
    PlcfbtePapx,
    Sttbfffn,
    PlcffldMom,
    PlcffldHdr,
    PlcffldFtn,
    Sttbfbkmk,
    Plcfbkf,
    Plcfbkl,
    Dop,
    SttbfAssoc,
    Clx,
    PlcfendRef,
    PlcfendTxt,
    PlcffldEdn,
    PlcspaMom,
    PlcspaHdr,
    DggInfo,
    PlfLst,
    PlfLfo,
    PlcfBteLvc,
    SttbListNames,
    Count
};
inline constexpr size_t FibTableCount = size_t(TFibTable::Count);
// The FIB offset of a pair's fc (its lcb follows 4 bytes later); 0 when the generation has
// no such pair.
uint32_t FibTableOffset(TFibTable Table, bool Word97);

// The stories of the cp space, in their order.
enum class TStory : uint8_t {
    Main,
    Footnotes,
    Headers,
    Annotations,
    Endnotes,
    TextBoxes,
    HeaderTextBoxes
};
inline constexpr size_t StoryCount = 7;

struct TFibPair {
    uint32_t Fc = 0, Lcb = 0;
    // A table whose lcb is zero or negative is absent.
    bool Present() const { return Lcb != 0 && int32_t(Lcb) > 0; }
    bool operator==(const TFibPair&) const = default;
};

struct TFib {
    uint16_t Ident = FibIdentWord97, NFib = 193, Lid = 0x0409, Flags = 0, NFibBack = 0;
    uint32_t FcMin = 0, FcMac = 0;
    uint16_t Csw = 0, Cslw = 0;
    uint32_t CbMac = 0;
    std::array<uint32_t, StoryCount> Ccp{}; // story lengths in cps
    uint32_t CpnBteChp = 0, CpnBtePap = 0, CpnBteLvc = 0;
    uint16_t CbRgFcLcb = 0;
    std::array<TFibPair, FibTableCount> Tables{};

    bool Word97() const { return Ident == FibIdentWord97; }
    bool Complex() const { return Flags & 0x0004; }
    bool HasPictures() const { return Flags & 0x0008; }
    bool Encrypted() const { return Flags & 0x0100; }
    bool ExtendedCharacters() const { return Flags & 0x1000; }
    // The stream that holds the tables: "1Table"/"0Table" for Word 97, "WordDocument" before.
    const char16_t* TableStreamName() const;
    TFibPair& Table(TFibTable T) { return Tables[size_t(T)]; }
    const TFibPair& Table(TFibTable T) const { return Tables[size_t(T)]; }
    // The first cp of a story (the sum of the lengths of the stories before it).
    uint64_t StoryStart(TStory S) const;
    uint64_t TotalCps() const;
    bool operator==(const TFib&) const = default;
};

// Reads the FIB at the start of "WordDocument". Fields past the end of the bytes (or, in
// Word 97, pairs past the FIB's own count of pairs) read as 0. False when the bytes are too
// short for the fixed part.
bool DecodeFib(TBytes WordDocument, TFib& Fib);
// The 1536-byte Word 97 FIB block, with the writer's fixed bytes.
std::vector<uint8_t> EncodeFib(const TFib& Fib);
// A FIB with the writer's fixed values (identifier, versions, counts, flags).
TFib WriterFib();
// The bytes of a table inside its stream; empty when the table is absent or lies outside it.
TBytes FibTableBytes(TBytes Stream, const TFibPair& Pair);

// PLC: n + 1 positions (cp or fc) followed by n data elements of a fixed size.
struct TPlc {
    uint32_t ElementSize = 0;
    std::vector<uint32_t> Positions; // Count() + 1 values (none for an empty table)
    std::vector<uint8_t> Data;       // Count() * ElementSize bytes

    size_t Count() const { return Positions.empty() ? 0 : Positions.size() - 1; }
    TBytes Element(size_t I) const { return TBytes(Data).subspan(I * ElementSize, ElementSize); }
    bool operator==(const TPlc&) const = default;
};
// False when the size does not make a whole table or the positions go backwards. An empty
// span is an empty table.
bool DecodePlc(TBytes B, uint32_t ElementSize, TPlc& Plc);
std::vector<uint8_t> EncodePlc(const TPlc& Plc);

// STTBF: a table of strings. 8-bit strings are kept as code units 0 to 255 (the reader
// converts them with the document's code page).
struct TSttb {
    bool Extended = true; // UTF-16 strings (Word 97 extended form)
    std::vector<std::u16string> Strings;
    uint16_t CbExtra = 0;
    std::vector<std::vector<uint8_t>> Extra; // per string, CbExtra bytes

    // The string at Index; the empty string past the last one.
    std::u16string At(size_t Index) const {
        return Index < Strings.size() ? Strings[Index] : std::u16string();
    }
    bool operator==(const TSttb&) const = default;
};
// Word97Form: the extended or plain Word 97 forms; otherwise the Word 6/95 form.
bool DecodeSttb(TBytes B, bool Word97Form, TSttb& Sttb);
// The extended form (the only one the writer writes).
std::vector<uint8_t> EncodeSttb(const TSttb& Sttb);

// Piece descriptor (8 bytes) and the piece table of the CLX.
struct TPcd {
    uint16_t Flags = 0;
    uint32_t Fc = 0;
    uint16_t Prm = 0;
    // Word 97: 8-bit text (bit 30 of the fc).
    bool Compressed() const { return Fc & 0x40000000u; }
    // The byte offset of the piece's text in "WordDocument".
    uint32_t TextOffset(bool Word97) const {
        if (!Word97) return Fc;
        return Compressed() ? (Fc & 0x3FFFFFFFu) / 2 : Fc;
    }
    bool operator==(const TPcd&) const = default;
};
struct TPieceTable {
    std::vector<std::vector<uint8_t>> PropertyBlocks; // property lists the PRMs refer to
    std::vector<uint32_t> Cps;                        // Pieces.size() + 1 values
    std::vector<TPcd> Pieces;
    bool operator==(const TPieceTable&) const = default;
};
bool DecodeClx(TBytes B, TPieceTable& Table);
std::vector<uint8_t> EncodeClx(const TPieceTable& Table);
// The stretches of "WordDocument" already read as text. Pieces of a damaged file can hold the
// same bytes; reading each byte once keeps the text the file stores, instead of a copy per
// piece that would let a small file multiply into gigabytes.
class TBytesRead {
public:
    // Marks [Lo, Hi) read; returns the stretches of it that were not read before, in order.
    std::vector<std::pair<uint64_t, uint64_t>> Take(uint64_t Lo, uint64_t Hi);

private:
    std::map<uint64_t, uint64_t> Read; // start -> end: disjoint stretches, none touching
};
// The piece table of a Word 6/95 file without the complex flag: one 8-bit stretch of all
// stories from fcMin.
TPieceTable SimplePieceTable(const TFib& Fib);
// The text of cps [CpFirst, CpLast) of "WordDocument"; Word 97 8-bit pieces map through the
// Windows-1252 table, Word 6/95 bytes stay code units 0 to 255. False (with the text read so
// far) when a piece's text lies outside the stream.
bool PieceText(TBytes WordDocument, const TPieceTable& Table, bool Word97, uint32_t CpFirst,
               uint32_t CpLast, std::u16string& Text);
// The character of a Word 97 8-bit piece byte.
char16_t CompressedChar(uint8_t B);

// A PRM of a piece: none, a property block of the CLX, or one code with a one-byte operand.
struct TPrm {
    bool HasBlock = false;
    uint16_t Block = 0; // index into PropertyBlocks
    uint8_t Isprm = 0;  // bits 1-7 of a single-code PRM
    uint8_t Operand = 0;
};
TPrm DecodePrm(uint16_t Prm);

// Formatted disk pages.
enum class TFkpKind : uint8_t { Chpx, Papx };
// One run of an FKP: the property bytes (a CHPX's codes, or a PAPX: style number then codes);
// absent when the run's offset byte is 0.
struct TFkpEntry {
    bool Present = false;
    std::vector<uint8_t> Bytes;
    bool operator==(const TFkpEntry&) const = default;
};
struct TFkp {
    std::vector<uint32_t> Fcs; // Entries.size() + 1 values
    std::vector<TFkpEntry> Entries;
    bool operator==(const TFkp&) const = default;
};
// Decodes a 512-byte page. Word97 chooses the PAPX layout and the size of a BX.
bool DecodeFkp(TBytes Page, TFkpKind Kind, bool Word97, TFkp& Fkp);
// The style number and property codes of a PAPX (a PAPX shorter than 2 bytes has style 0).
uint16_t PapxStyle(const TFkpEntry& Papx);
TBytes PapxCodes(const TFkpEntry& Papx);

// Builds Word 97 FKP pages as the writer fills them: entries from the end of the page
// downwards on even offsets, an entry equal to one already on the page reused, every PAPX in
// the cb = 0 form.
class TFkpBuilder {
public:
    TFkpBuilder(TFkpKind Kind, uint32_t FirstFc);
    // Adds a run ending at EndFc; false (and nothing added) when it does not fit the page.
    bool TryAdd(uint32_t EndFc, const TFkpEntry& Entry);
    size_t Runs() const { return FRuns.size(); }
    uint32_t LastFc() const { return FFcs.back(); }
    std::array<uint8_t, FkpPageSize> Page() const;

private:
    struct TRun {
        uint8_t Offset; // in 16-bit words; 0 for no properties
    };
    size_t HeaderSize(size_t Runs) const;
    TFkpKind FKind;
    std::vector<uint32_t> FFcs;
    std::vector<TRun> FRuns;
    std::array<uint8_t, FkpPageSize> FData{};
    size_t FTop; // lowest byte used by the entry data
};
// The whole page for a list of runs; empty when they do not fit one page.
std::optional<std::array<uint8_t, FkpPageSize>> EncodeFkp(const TFkp& Fkp, TFkpKind Kind);

// Section descriptor (12 bytes) and its property list (SEPX).
struct TSed {
    uint16_t Fn = 0;
    uint32_t FcSepx = 0xFFFFFFFFu; // -1: no properties
    uint16_t FnMpr = 0;
    uint32_t FcMpr = 0xFFFFFFFFu;
    bool operator==(const TSed&) const = default;
};
inline constexpr uint32_t SedSize = 12;
bool DecodeSed(TBytes B, TSed& Sed);
std::vector<uint8_t> EncodeSed(const TSed& Sed);
// The section property codes at Fc of "WordDocument" (none for fc -1); false when the SEPX
// lies outside the stream.
bool ReadSepx(TBytes WordDocument, uint32_t Fc, std::vector<uint8_t>& Codes);
std::vector<uint8_t> EncodeSepx(TBytes Codes);

// Packed date and time (DTTM).
struct TDttm {
    uint8_t Minute = 0, Hour = 0, Day = 0, Month = 0, WeekDay = 0;
    uint16_t Year = 0; // full year
    bool operator==(const TDttm&) const = default;
};
TDttm UnpackDttm(uint32_t Value);
uint32_t PackDttm(const TDttm& D);
// 0 gives 0 (no date); a combination that is no valid date gives the current date and time.
TDateTime WordDateToDateTime(uint32_t Dttm);
// 0 gives 0; the day of the week is not written.
uint32_t DateTimeToWordDate(TDateTime Value);

// Border (Word 97: 4 bytes; Word 6/95: 2 bytes).
struct TBrc {
    uint8_t LineWidth = 0; // Word 97: eighths of a point; Word 6/95: the 3-bit width code
    uint8_t Type = 0;
    uint8_t Ico = 0;
    uint8_t Space = 0; // points
    bool Shadow = false, Frame = false;
    bool operator==(const TBrc&) const = default;
};
bool DecodeBrc97(TBytes B, TBrc& Brc);
std::vector<uint8_t> EncodeBrc97(const TBrc& Brc);
bool DecodeBrc6(TBytes B, TBrc& Brc);

// Shading (2 bytes): foreground and background colour indexes and the pattern.
struct TShd {
    uint8_t Fore = 0, Back = 0, Pattern = 0;
    bool operator==(const TShd&) const = default;
};
bool DecodeShd(TBytes B, TShd& Shd);
std::vector<uint8_t> EncodeShd(const TShd& Shd);

// Document properties block (DOP): the fields the program reads and writes.
inline constexpr size_t DopSize = 500;
struct TDop {
    bool FacingPages = false;
    uint8_t FootnotePosition = 0; // bits 5-6 of byte 0
    uint8_t SeparatorStories = 0; // Word 6/95 grpfIhdt, bits 0-5 of byte 1
    uint8_t FootnoteRestart = 0;  // bits 0-1 at 02
    uint16_t FootnoteStart = 0;   // bits 2-15 at 02
    bool HyphenateCaps = false, AutoHyphenation = false;
    bool MirrorMargins = false;
    uint16_t DefaultTab = 0, HyphenationZone = 0, ConsecutiveHyphens = 0, Language = 0;
    uint32_t Created = 0, Revised = 0, Printed = 0; // DTTMs
    uint8_t EndnoteRestart = 0;
    uint16_t EndnoteStart = 0;
    uint8_t EndnotePosition = 0;
    uint8_t FootnoteFormat6 = 0, EndnoteFormat6 = 0;    // Word 6/95 number formats (at 36)
    uint16_t ZoomPercent = 0;                           // bits 3-11 at 52
    uint8_t ZoomKind = 0;                               // bits 12-13 at 52
    uint16_t FootnoteFormat97 = 0, EndnoteFormat97 = 0; // at 1EC, 1EE
    bool operator==(const TDop&) const = default;
};
// Reads at most 500 bytes (shorter blocks read as if padded with zeros).
TDop DecodeDop(TBytes B);
std::vector<uint8_t> EncodeDop(const TDop& Dop);
// The zoom percent as the program takes it (below 10 or above 500 reads as 100), and the fit
// mode for the zoom kind and back.
int ZoomPercentOf(const TDop& Dop);
int ZoomKindToFitMode(uint8_t Kind);
uint8_t FitModeToZoomKind(int FitMode);

// Section record: 27 values and 64 column entries of five values (width second, space after
// third).
struct TWordSectionRecord {
    std::array<int32_t, 27> Values{};
    std::array<std::array<int32_t, 5>, 64> Columns{};
    bool operator==(const TWordSectionRecord&) const = default;
};
const TWordSectionRecord& WordSectionDefaults();

// Page number formats: Word's numbering to the program's and back.
int WordToPageNumberFormat(int Nfc);
int PageNumberFormatToWord(int Format);

// The summary information property set (the "\x05SummaryInformation" stream other programs
// read a document's title and author from): one section of string properties by their
// identifiers (2 title, 3 subject, 4 author, 5 keywords, 6 comments, 8 last saved by), in
// the order given, empty strings left out. The strings are 8-bit in code page 1252 when
// every character has a form there, otherwise UTF-16 under code page 1200.
inline constexpr uint32_t SummaryTitle = 2, SummarySubject = 3, SummaryAuthor = 4,
                          SummaryKeywords = 5, SummaryComments = 6, SummaryLastAuthor = 8;
std::vector<uint8_t>
EncodeSummaryInformation(const std::vector<std::pair<uint32_t, std::u16string>>& Strings);

} // namespace mv::word
