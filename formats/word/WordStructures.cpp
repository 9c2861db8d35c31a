/*
 * Turns the binary structures of Word 6/95 and Word 97 documents into plain records and writes
 * records back, in most cases in the Word 97 layout. Reading starts with DecodeFib, whose fc/lcb
 * pairs FibTableBytes uses to cut each table out of the stream that TableStreamName names. Those
 * bytes go to the PLC, STTBF and CLX decoders, and PieceText then maps character positions to file
 * bytes through the decoded pieces. Decoders that can fail return false, and their output should
 * not be used then. State across calls lives just in TFkpBuilder, which fills one page run by run,
 * and TBytesRead, which remembers the ranges already taken.
 */
#include "formats/word/WordStructures.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Encoding.h"

namespace mv::word {

namespace {

// Word 6/95 and Word 97 FIB offsets of each table's fc (lcb at +4), in TFibTable order.
constexpr uint16_t FibOffsets[FibTableCount][2] = {
    {0x60, 0xA2},   {0x68, 0xAA},   {0x70, 0xB2},   {0x88, 0xCA},   {0xB0, 0xF2},   {0xB8, 0xFA},
    {0xC0, 0x102},  {0xD0, 0x112},  {0xD8, 0x11A},  {0xE0, 0x122},  {0xE8, 0x12A},  {0x100, 0x142},
    {0x108, 0x14A}, {0x110, 0x152}, {0x150, 0x192}, {0x158, 0x19A}, {0x160, 0x1A2}, {0x1D2, 0x20A},
    {0x1DA, 0x212}, {0x1E2, 0x21A}, {0, 0x1DA},     {0, 0x1E2},     {0, 0x22A},     {0, 0x2E2},
    {0, 0x2EA},     {0, 0x34A},     {0, 0x372}};

// Where the Word 97 pairs start (fcStshfOrig), and the story lengths of both generations in
// story order (the macro story's length, between headers and annotations, is not used).
constexpr uint32_t FirstPair97 = 0x9A;
constexpr uint16_t CcpOffsets[StoryCount][2] = {{0x34, 0x4C}, {0x38, 0x50}, {0x3C, 0x54},
                                                {0x44, 0x5C}, {0x48, 0x60}, {0x4C, 0x64},
                                                {0x50, 0x68}};

} // namespace

bool IsWordFibHeader(TBytes WordDocument) {
    uint16_t Ident = 0, NFib = 0;
    if (!GetU16(WordDocument, 0, Ident) || !GetU16(WordDocument, 2, NFib)) return false;
    // The ident alone is a weak test, so nFib must also be above 100: the 193 that WriterFib sets
    // passes, 100 itself does not.
    return (Ident == FibIdentWord97 || Ident == FibIdentWord6) && NFib > 100;
}

uint32_t FibTableOffset(TFibTable Table, bool Word97) {
    // An offset of 0 means the table has no pair in that generation, as for the last rows of
    // FibOffsets in Word 6/95. Callers must test for it, because 0 is also where the ident sits.
    return Table < TFibTable::Count ? FibOffsets[size_t(Table)][Word97 ? 1 : 0] : 0;
}

const char16_t* TFib::TableStreamName() const {
    if (!Word97()) return u"WordDocument";
    // The 0x0200 flag picks one of the two table streams. WriterFib sets Flags to 0x1200, which
    // contains it, so tables of a written document belong in 1Table.
    return (Flags & 0x0200) ? u"1Table" : u"0Table";
}

// Stories lie one after another in a single run of character positions, so a start is the sum of
// the lengths before it. With lengths 100, 20 and 5 the third story starts at 120. The sum is
// 64-bit because 32-bit lengths from a damaged file could wrap.
uint64_t TFib::StoryStart(TStory S) const {
    uint64_t Sum = 0;
    for (size_t I = 0; I < size_t(S) && I < StoryCount; ++I)
        Sum += Ccp[I];
    return Sum;
}

uint64_t TFib::TotalCps() const {
    // HeaderTextBoxes has to be the last story, at index StoryCount - 1, for each length to be
    // counted once.
    return StoryStart(TStory::HeaderTextBoxes) + Ccp[StoryCount - 1];
}

bool DecodeFib(TBytes B, TFib& Fib) {
    Fib = TFib();
    if (!GetU16(B, 0, Fib.Ident)) return false;
    // Ident is read before anything else because it selects the offset column for all later
    // fields. Its value is not checked here; that is the job of IsWordFibHeader. The fixed part
    // ends at 0x68 + 4 = 108 bytes in Word 97 and 0x50 + 4 = 84 in Word 6/95.
    const bool W97 = Fib.Word97();
    // The fixed part up to the story lengths must be there.
    if (!HasBytes(B, 0, CcpOffsets[StoryCount - 1][W97 ? 1 : 0] + 4u)) return false;
    Fib.NFib = U16At(B, 0x02);
    Fib.Lid = U16At(B, 0x06);
    Fib.Flags = U16At(B, 0x0A);
    Fib.FcMin = U32At(B, 0x18);
    for (size_t I = 0; I < StoryCount; ++I)
        Fib.Ccp[I] = U32At(B, CcpOffsets[I][W97 ? 1 : 0]);
    // Word 6/95 carries no pair count, so there the limit is simply the end of the bytes. In Word
    // 97 a count of 164 gives 154 + 8 * 164 = 1466.
    uint32_t PairLimit = uint32_t(B.size());
    if (W97) {
        Fib.NFibBack = U16At(B, 0x0C);
        Fib.FcMac = U32At(B, 0x1C);
        Fib.Csw = U16At(B, 0x20);
        Fib.Cslw = U16At(B, 0x3E);
        Fib.CbMac = U32At(B, 0x40);
        Fib.CpnBteChp = U32At(B, 0x74);
        Fib.CpnBtePap = U32At(B, 0x80);
        Fib.CpnBteLvc = U32At(B, 0x8C);
        Fib.CbRgFcLcb = U16At(B, 0x98);
        // Pairs past the FIB's own count do not belong to it.
        PairLimit = std::min<uint32_t>(PairLimit, FirstPair97 + 8u * Fib.CbRgFcLcb);
    }
    for (size_t T = 0; T < FibTableCount; ++T) {
        const uint32_t At = FibOffsets[T][W97 ? 1 : 0];
        // A pair is taken only when all its 8 bytes lie below the limit. Skipped tables keep their
        // default pair from the reset at the top.
        if (At == 0 || At + 8 > PairLimit) continue;
        Fib.Tables[T] = {U32At(B, At), U32At(B, At + 4)};
    }
    return true;
}

// The fixed header values of a new document; story lengths, pairs, FcMac and CbMac are left for
// the caller to fill in before EncodeFib.
TFib WriterFib() {
    TFib Fib;
    Fib.Ident = FibIdentWord97;
    Fib.NFib = 193;
    Fib.Lid = 0x0409;
    Fib.Flags = 0x1200;
    Fib.NFibBack = 101;
    // Text is expected directly behind the FIB block.
    Fib.FcMin = WrittenFibSize;
    // These counts agree with the fixed offsets in EncodeFib: 14 words from 0x22 end at 0x3E,
    // where Cslw sits, and 22 double words from 0x40 end at 0x98, where CbRgFcLcb sits.
    Fib.Csw = 14;
    Fib.Cslw = 22;
    Fib.CbRgFcLcb = 164;
    return Fib;
}

// The Word 97 offsets are used whatever Ident says, so the record should come from WriterFib and
// not from a decoded Word 6/95 file. Bytes without a field stay zero.
std::vector<uint8_t> EncodeFib(const TFib& Fib) {
    std::vector<uint8_t> Out(WrittenFibSize, 0);
    uint8_t* P = Out.data();
    SetU16(P + 0x00, Fib.Ident);
    SetU16(P + 0x02, Fib.NFib);
    SetU16(P + 0x06, Fib.Lid);
    SetU16(P + 0x0A, Fib.Flags);
    SetU16(P + 0x0C, Fib.NFibBack);
    SetU32(P + 0x18, Fib.FcMin);
    SetU32(P + 0x1C, Fib.FcMac);
    SetU16(P + 0x20, Fib.Csw);
    SetU16(P + 0x3E, Fib.Cslw);
    SetU32(P + 0x40, Fib.CbMac);
    for (size_t I = 0; I < StoryCount; ++I)
        SetU32(P + CcpOffsets[I][1], Fib.Ccp[I]);
    SetU32(P + 0x74, Fib.CpnBteChp);
    SetU32(P + 0x80, Fib.CpnBtePap);
    SetU32(P + 0x8C, Fib.CpnBteLvc);
    SetU16(P + 0x98, Fib.CbRgFcLcb);
    for (size_t T = 0; T < FibTableCount; ++T) {
        const uint32_t At = FibOffsets[T][1];
        SetU32(P + At, Fib.Tables[T].Fc);
        SetU32(P + At + 4, Fib.Tables[T].Lcb);
    }
    // Fixed bytes of the written block.
    P[0x3FA] = 2;
    P[0x3FC] = 0xD9;
    // With 164 pairs the pair area ends at 154 + 8 * 164 = 1466, which is 0x5BA, so these two
    // words follow it directly. Their place holds for that count alone.
    SetU16(P + 0x5BA, 2);
    SetU16(P + 0x5BC, 0x010C);
    return Out;
}

TBytes FibTableBytes(TBytes Stream, const TFibPair& Pair) {
    // An absent pair and one that runs past the stream both give an empty result. DecodePlc and
    // DecodeSttb accept that as an empty table, while DecodeClx rejects it. The result is a view,
    // so the stream must outlive it.
    if (!Pair.Present() || !HasBytes(Stream, Pair.Fc, Pair.Lcb)) return {};
    return Stream.subspan(Pair.Fc, Pair.Lcb);
}

// ---- PLC

bool DecodePlc(TBytes B, uint32_t ElementSize, TPlc& Plc) {
    Plc = TPlc();
    Plc.ElementSize = ElementSize;
    // No bytes at all is a valid empty table, and it has not even the closing position.
    if (B.empty()) return true;
    // A PLC holds N + 1 positions followed by N elements, so its size is 4 + N * (4 + ElementSize)
    // and N follows from the size. With 8-byte elements, 28 bytes give (28 - 4) / 12 = 2 elements
    // and 3 positions; a remainder means damage.
    const size_t Stride = 4 + size_t(ElementSize);
    if (B.size() < 4 || (B.size() - 4) % Stride != 0) return false;
    const size_t N = (B.size() - 4) / Stride;
    Plc.Positions.resize(N + 1);
    for (size_t I = 0; I <= N; ++I) {
        Plc.Positions[I] = U32At(B, 4 * I);
        // Equal neighbours are allowed and mark an empty range, but a falling position rejects the
        // table. It is reset first, so no half-filled list is left behind.
        if (I > 0 && Plc.Positions[I] < Plc.Positions[I - 1]) {
            Plc = TPlc();
            Plc.ElementSize = ElementSize;
            return false;
        }
    }
    const auto Data = B.subspan(4 * (N + 1));
    Plc.Data.assign(Data.begin(), Data.end());
    return true;
}

// Nothing is checked here: the caller must keep Positions one longer than the number of elements
// in Data, or DecodePlc will split the bytes differently.
std::vector<uint8_t> EncodePlc(const TPlc& Plc) {
    std::vector<uint8_t> Out;
    for (uint32_t P : Plc.Positions)
        PutU32(Out, P);
    Out.insert(Out.end(), Plc.Data.begin(), Plc.Data.end());
    return Out;
}

// ---- STTBF

bool DecodeSttb(TBytes B, bool Word97Form, TSttb& Sttb) {
    Sttb = TSttb();
    if (B.empty()) return true;
    size_t Pos = 0;
    uint16_t First = 0;
    if (!GetU16(B, 0, First)) return false;
    Pos = 2;
    if (!Word97Form) {
        // u16 total size (counting itself), then 8-bit strings with a length byte.
        Sttb.Extended = false;
        // The total includes its own two bytes, so a value of 2 or less means no strings. Bytes
        // after the stated end are ignored.
        if (First > B.size()) return false;
        const size_t End = First;
        while (Pos < End) {
            const uint8_t Len = B[Pos++];
            // The length is checked against the stated end and not the whole buffer, so a string
            // cannot run into whatever follows the table.
            if (!HasBytes(B.first(End), Pos, Len)) return false;
            Sttb.Strings.emplace_back(B.begin() + Pos, B.begin() + Pos + Len);
            Pos += Len;
        }
        return true;
    }
    uint16_t Count = First;
    // 0xFFFF in the first word marks 16-bit strings and moves the real count to the next word; any
    // other value is itself the count of 8-bit strings.
    Sttb.Extended = First == 0xFFFF;
    if (Sttb.Extended) {
        if (!GetU16(B, Pos, Count)) return false;
        Pos += 2;
    }
    if (!GetU16(B, Pos, Sttb.CbExtra)) return false;
    Pos += 2;
    for (uint32_t I = 0; I < Count; ++I) {
        std::u16string S;
        if (Sttb.Extended) {
            uint16_t Len = 0;
            if (!GetU16(B, Pos, Len) || !HasBytes(B, Pos + 2, 2 * size_t(Len))) return false;
            Pos += 2;
            for (size_t C = 0; C < Len; ++C)
                S.push_back(char16_t(U16At(B, Pos + 2 * C)));
            Pos += 2 * size_t(Len);
        } else {
            uint8_t Len = 0;
            if (!GetU8(B, Pos, Len) || !HasBytes(B, Pos + 1, Len)) return false;
            // Each byte is widened to one char16_t unchanged, with no code page applied.
            S.assign(B.begin() + Pos + 1, B.begin() + Pos + 1 + Len);
            Pos += 1 + size_t(Len);
        }
        // Every string is followed by CbExtra bytes, kept at the same index in Extra. With CbExtra
        // 0 the entry is an empty vector, so both lists stay equally long.
        if (!HasBytes(B, Pos, Sttb.CbExtra)) return false;
        Sttb.Strings.push_back(std::move(S));
        Sttb.Extra.emplace_back(B.begin() + Pos, B.begin() + Pos + Sttb.CbExtra);
        Pos += Sttb.CbExtra;
    }
    return true;
}

// The output is the extended Word 97 form even when the table was decoded from 8-bit strings.
std::vector<uint8_t> EncodeSttb(const TSttb& Sttb) {
    std::vector<uint8_t> Out;
    PutU16(Out, 0xFFFF);
    PutU16(Out, uint16_t(Sttb.Strings.size()));
    PutU16(Out, Sttb.CbExtra);
    for (size_t I = 0; I < Sttb.Strings.size(); ++I) {
        const std::u16string& S = Sttb.Strings[I];
        // The length field has 16 bits, so longer strings are cut at 65535 units.
        const size_t Len = std::min<size_t>(S.size(), 0xFFFF);
        PutU16(Out, uint16_t(Len));
        for (size_t C = 0; C < Len; ++C)
            PutU16(Out, S[C]);
        // Readers step over exactly CbExtra bytes per string, so missing extra data is filled with
        // zeros and surplus is dropped; otherwise every later string would be read from the wrong
        // place.
        std::vector<uint8_t> Extra(Sttb.CbExtra, 0);
        if (I < Sttb.Extra.size())
            std::copy_n(Sttb.Extra[I].begin(), std::min<size_t>(Sttb.Extra[I].size(), Extra.size()),
                        Extra.begin());
        Out.insert(Out.end(), Extra.begin(), Extra.end());
    }
    return Out;
}

// ---- Piece table

bool DecodeClx(TBytes B, TPieceTable& Table) {
    Table = TPieceTable();
    size_t Pos = 0;
    while (Pos < B.size()) {
        const uint8_t Kind = B[Pos];
        // Property blocks come before the piece table, each with a kind byte and a 16-bit size.
        // Their order must be kept, because a piece's PRM refers to a block by index.
        if (Kind == 1) {
            uint16_t Cb = 0;
            if (!GetU16(B, Pos + 1, Cb) || !HasBytes(B, Pos + 3, Cb)) return false;
            Table.PropertyBlocks.emplace_back(B.begin() + Pos + 3, B.begin() + Pos + 3 + Cb);
            Pos += 3 + size_t(Cb);
        } else if (Kind == 2) {
            uint32_t Lcb = 0;
            if (!GetU32(B, Pos + 1, Lcb) || !HasBytes(B, Pos + 5, Lcb)) return false;
            TPlc Plc;
            // A table without pieces counts as a failure, unlike an empty PLC elsewhere, since no
            // text could be located through it.
            if (!DecodePlc(B.subspan(Pos + 5, Lcb), 8, Plc) || Plc.Count() == 0) return false;
            Table.Cps = Plc.Positions;
            for (size_t I = 0; I < Plc.Count(); ++I) {
                const TBytes E = Plc.Element(I);
                Table.Pieces.push_back({U16At(E, 0), U32At(E, 2), U16At(E, 6)});
            }
            // The piece table ends the CLX; bytes after it are not looked at.
            return true;
        } else {
            return false;
        }
    }
    return false; // no piece table in the CLX
}

// Cps must hold one more entry than Pieces. A single piece gives a PLC of 2 * 4 + 8 = 16 bytes,
// which with the kind byte and 32-bit size makes 21 bytes after the property blocks.
std::vector<uint8_t> EncodeClx(const TPieceTable& Table) {
    std::vector<uint8_t> Out;
    for (const auto& Block : Table.PropertyBlocks) {
        const size_t Cb = std::min<size_t>(Block.size(), 0xFFFF);
        Out.push_back(1);
        PutU16(Out, uint16_t(Cb));
        Out.insert(Out.end(), Block.begin(), Block.begin() + Cb);
    }
    TPlc Plc;
    Plc.ElementSize = 8;
    Plc.Positions = Table.Cps;
    for (const TPcd& P : Table.Pieces) {
        PutU16(Plc.Data, P.Flags);
        PutU32(Plc.Data, P.Fc);
        PutU16(Plc.Data, P.Prm);
    }
    const std::vector<uint8_t> PlcBytes = EncodePlc(Plc);
    Out.push_back(2);
    PutU32(Out, uint32_t(PlcBytes.size()));
    Out.insert(Out.end(), PlcBytes.begin(), PlcBytes.end());
    return Out;
}

// Returns the parts of [Lo, Hi) that no earlier call has covered and marks the whole range as
// covered. Read maps start to end and keeps its stretches apart. With [10, 20) and [30, 40) held,
// Take(15, 35) returns [20, 30) and leaves the single stretch [10, 40).
std::vector<std::pair<uint64_t, uint64_t>> TBytesRead::Take(uint64_t Lo, uint64_t Hi) {
    std::vector<std::pair<uint64_t, uint64_t>> Fresh;
    if (Lo >= Hi) return Fresh;
    // From the stretch that reaches Lo (or the first after it), every stretch up to Hi is
    // merged into the one that covers [Lo, Hi); the gaps between them are new.
    auto It = Read.upper_bound(Lo);
    // Comparing with >= also joins a stretch that merely touches Lo, so neighbours never stay
    // split.
    if (It != Read.begin() && std::prev(It)->second >= Lo) --It;
    uint64_t MergedLo = Lo, MergedHi = Hi, At = Lo;
    while (It != Read.end() && It->first <= Hi) {
        if (It->first > At) Fresh.emplace_back(At, It->first);
        At = std::max(At, It->second);
        MergedLo = std::min(MergedLo, It->first);
        MergedHi = std::max(MergedHi, It->second);
        It = Read.erase(It);
    }
    if (At < Hi) Fresh.emplace_back(At, Hi);
    Read.emplace(MergedLo, MergedHi);
    return Fresh;
}

TPieceTable SimplePieceTable(const TFib& Fib) {
    TPieceTable T;
    // Positions are 32-bit, so the 64-bit total is clamped before it is narrowed.
    const uint64_t Total = std::min<uint64_t>(Fib.TotalCps(), 0x7FFFFFFF);
    T.Cps = {0, uint32_t(Total)};
    T.Pieces.push_back({0, Fib.FcMin, 0});
    return T;
}

char16_t CompressedChar(uint8_t B) {
    // Bytes 0x80 to 0x9F of an 8-bit piece are the Windows-1252 characters; the five
    // unassigned ones stay as they are.
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Byte 0x93 is entry 19, the left double quote 0x201C. Below 0x80 and from 0xA0 up, the byte
    // equals the Unicode value.
    return (B >= 0x80 && B < 0xA0) ? High[B - 0x80] : char16_t(B);
}

bool PieceText(TBytes Doc, const TPieceTable& Table, bool Word97, uint32_t CpFirst, uint32_t CpLast,
               std::u16string& Text) {
    Text.clear();
    if (Table.Cps.size() != Table.Pieces.size() + 1) return false;
    for (size_t I = 0; I < Table.Pieces.size() && CpFirst < CpLast; ++I) {
        // The requested range is cut to the piece. Positions beyond the last piece add nothing and
        // are no error, so Text can be shorter than asked for.
        const uint32_t A = std::max(Table.Cps[I], CpFirst), B = std::min(Table.Cps[I + 1], CpLast);
        if (A >= B) continue;
        const TPcd& P = Table.Pieces[I];
        const bool Wide = Word97 && !P.Compressed();
        // The piece's offset belongs to its first character, so the skipped ones are added in
        // bytes: starting at 110 in a piece that begins at 100 skips 20 bytes of 16-bit text but
        // 10 of 8-bit text.
        const uint64_t Start =
            uint64_t(P.TextOffset(Word97)) + uint64_t(A - Table.Cps[I]) * (Wide ? 2 : 1);
        const uint64_t Count = uint64_t(B - A);
        // Subtracting Start from the size, after checking it, avoids a sum that could overflow.
        // The whole stretch is checked before it is read, though text of earlier pieces remains in
        // Text on failure.
        if (Start > Doc.size() || Count * (Wide ? 2 : 1) > Doc.size() - Start) return false;
        for (uint64_t C = 0; C < Count; ++C) {
            // Word 97 8-bit text goes through CompressedChar, while Word 6/95 bytes are passed on
            // as they are, so mapping them to a code page is left to the caller.
            if (Wide)
                Text.push_back(char16_t(U16At(Doc, size_t(Start + 2 * C))));
            else
                Text.push_back(Word97 ? CompressedChar(Doc[size_t(Start + C)])
                                      : char16_t(Doc[size_t(Start + C)]));
        }
    }
    return true;
}

TPrm DecodePrm(uint16_t Prm) {
    TPrm R;
    // Bit 0 chooses the form. 0x0007 has it set and names block 3; 0x0134 has it clear and holds
    // isprm 0x1A with operand 1. The mask 0x7F drops the operand's lowest bit, which the shift
    // moves into bit 7.
    if (Prm & 1) {
        R.HasBlock = true;
        R.Block = uint16_t(Prm >> 1);
    } else {
        R.Isprm = uint8_t((Prm >> 1) & 0x7F);
        R.Operand = uint8_t(Prm >> 8);
    }
    return R;
}

// ---- FKP

bool DecodeFkp(TBytes Page, TFkpKind Kind, bool Word97, TFkp& Fkp) {
    Fkp = TFkp();
    if (Page.size() != FkpPageSize) return false;
    const size_t Crun = Page[FkpPageSize - 1];
    // Each run has one of these entries after the positions, and its first byte is the offset of
    // the properties. Ten Word 97 paragraph runs need 4 * 11 + 13 * 10 = 174 header bytes.
    const size_t Bx = Kind == TFkpKind::Chpx ? 1 : (Word97 ? 13 : 7);
    const size_t Header = 4 * (Crun + 1) + Bx * Crun;
    if (Header > FkpPageSize - 1) return false;
    const TBytes Body = Page.first(FkpPageSize - 1); // byte 511 is the count
    Fkp.Fcs.resize(Crun + 1);
    for (size_t I = 0; I <= Crun; ++I) {
        Fkp.Fcs[I] = U32At(Page, 4 * I);
        if (I > 0 && Fkp.Fcs[I] < Fkp.Fcs[I - 1]) return false;
    }
    for (size_t I = 0; I < Crun; ++I) {
        TFkpEntry E;
        // Offsets are stored in words so that one byte reaches the whole page. Zero means the run
        // has no stored properties, and Present stays false.
        const size_t Off = 2 * size_t(Page[4 * (Crun + 1) + Bx * I]);
        if (Off != 0) {
            // Properties must start behind the header and before the count byte; an offset into
            // the header would read positions as properties.
            if (Off < Header || Off >= Body.size()) return false;
            size_t From = Off + 1, Len = Body[Off];
            // The character length is already in bytes and needs no conversion.
            if (Kind == TFkpKind::Chpx) {
            } else if (!Word97) {
                Len *= 2;
            } else if (Len != 0) {
                // The count covers words including the count byte itself, so one byte is taken
                // off: 5 gives 9 bytes.
                Len = 2 * Len - 1;
            } else {
                // A zero count means the real word count is in the next byte and covers only the
                // data: 5 here gives 10 bytes from Off + 2. TFkpBuilder writes this form.
                uint8_t Cw = 0;
                if (!GetU8(Body, Off + 1, Cw)) return false;
                From = Off + 2;
                Len = 2 * size_t(Cw);
            }
            if (!HasBytes(Body, From, Len)) return false;
            E.Present = true;
            E.Bytes.assign(Body.begin() + From, Body.begin() + From + Len);
        }
        Fkp.Entries.push_back(std::move(E));
    }
    return true;
}

uint16_t PapxStyle(const TFkpEntry& Papx) {
    return U16At(Papx.Bytes, 0);
}

TBytes PapxCodes(const TFkpEntry& Papx) {
    // The codes follow the 2-byte style index. The result points into Papx.Bytes, so the entry
    // must stay alive while it is used.
    return Papx.Bytes.size() < 2 ? TBytes() : TBytes(Papx.Bytes).subspan(2);
}

TFkpBuilder::TFkpBuilder(TFkpKind Kind, uint32_t FirstFc)
    : FKind(Kind), FFcs{FirstFc}, FTop(Kind == TFkpKind::Chpx ? 511 : 510) {}

size_t TFkpBuilder::HeaderSize(size_t Runs) const {
    return 4 * (Runs + 1) + (FKind == TFkpKind::Chpx ? 1 : 13) * Runs;
}

// Either the whole run is added or the page stays as it was, because every refusal comes before
// the first change. After false the caller can take Page() and start a new builder with the same
// run.
bool TFkpBuilder::TryAdd(uint32_t EndFc, const TFkpEntry& Entry) {
    if (EndFc < FFcs.back() || FRuns.size() >= 255) return false;
    std::vector<uint8_t> Stored;
    if (Entry.Present) {
        if (FKind == TFkpKind::Chpx) {
            if (Entry.Bytes.size() > 255) return false;
            Stored.push_back(uint8_t(Entry.Bytes.size()));
            Stored.insert(Stored.end(), Entry.Bytes.begin(), Entry.Bytes.end());
        } else {
            // Odd lengths are rounded up to whole words: 9 bytes become 5 words with a zero at the
            // end, so decoding returns 10 bytes.
            const size_t Words = (Entry.Bytes.size() + 1) / 2;
            if (Words > 255) return false;
            Stored = {0, uint8_t(Words)};
            Stored.insert(Stored.end(), Entry.Bytes.begin(), Entry.Bytes.end());
            Stored.resize(2 + 2 * Words, 0);
        }
    }
    uint8_t Offset = 0;
    size_t NewTop = FTop;
    if (Entry.Present) {
        // An equal entry already on the page is shared.
        bool Found = false;
        // The search steps through even positions, since an offset is stored halved. It compares
        // raw bytes including the length, so a match need not be where an earlier entry began.
        for (size_t P = FTop; P + Stored.size() <= FkpPageSize - 1 && !Found; P += 2) {
            if (std::equal(Stored.begin(), Stored.end(), FData.begin() + P)) {
                Offset = uint8_t(P / 2);
                Found = true;
            }
        }
        if (!Found) {
            if (Stored.size() > FTop) return false;
            // Rounding down to an even address keeps the offset exact: 6 bytes below 511 give 505,
            // rounded to 504 and stored as 252.
            NewTop = (FTop - Stored.size()) & ~size_t(1);
            Offset = uint8_t(NewTop / 2);
        }
    }
    // Even a run that shares or has no properties needs header room, so this test applies to every
    // run. It also keeps NewTop above zero, so offset 0 still means no properties.
    if (HeaderSize(FRuns.size() + 1) > NewTop) return false;
    if (NewTop != FTop) {
        std::copy(Stored.begin(), Stored.end(), FData.begin() + NewTop);
        FTop = NewTop;
    }
    FFcs.push_back(EndFc);
    FRuns.push_back({Offset});
    return true;
}

std::array<uint8_t, FkpPageSize> TFkpBuilder::Page() const {
    std::array<uint8_t, FkpPageSize> P = FData;
    // Everything below the data is cleared before the header goes in, so the gap between them is
    // zero, as are the 12 bytes after each paragraph offset.
    std::fill(P.begin(), P.begin() + FTop, 0);
    for (size_t I = 0; I < FFcs.size(); ++I)
        SetU32(P.data() + 4 * I, FFcs[I]);
    const size_t Bx = FKind == TFkpKind::Chpx ? 1 : 13;
    for (size_t I = 0; I < FRuns.size(); ++I)
        P[4 * FFcs.size() + Bx * I] = FRuns[I].Offset;
    P[FkpPageSize - 1] = uint8_t(FRuns.size());
    return P;
}

std::optional<std::array<uint8_t, FkpPageSize>> EncodeFkp(const TFkp& Fkp, TFkpKind Kind) {
    // This check also ensures that Fcs[0] exists. An empty result otherwise means the runs do not
    // fit on one page or their positions fall.
    if (Fkp.Fcs.size() != Fkp.Entries.size() + 1) return std::nullopt;
    TFkpBuilder B(Kind, Fkp.Fcs[0]);
    for (size_t I = 0; I < Fkp.Entries.size(); ++I)
        if (!B.TryAdd(Fkp.Fcs[I + 1], Fkp.Entries[I])) return std::nullopt;
    return B.Page();
}

// ---- Sections

bool DecodeSed(TBytes B, TSed& Sed) {
    if (B.size() < SedSize) return false;
    Sed = {U16At(B, 0), U32At(B, 2), U16At(B, 6), U32At(B, 8)};
    return true;
}

std::vector<uint8_t> EncodeSed(const TSed& Sed) {
    std::vector<uint8_t> Out;
    PutU16(Out, Sed.Fn);
    PutU32(Out, Sed.FcSepx);
    PutU16(Out, Sed.FnMpr);
    PutU32(Out, Sed.FcMpr);
    return Out;
}

bool ReadSepx(TBytes Doc, uint32_t Fc, std::vector<uint8_t>& Codes) {
    Codes.clear();
    // This offset marks a section without stored properties, so the call succeeds with no codes
    // and the section defaults apply.
    if (Fc == 0xFFFFFFFFu) return true;
    uint16_t Cb = 0;
    if (!GetU16(Doc, Fc, Cb) || !HasBytes(Doc, size_t(Fc) + 2, Cb)) return false;
    Codes.assign(Doc.begin() + Fc + 2, Doc.begin() + Fc + 2 + Cb);
    return true;
}

std::vector<uint8_t> EncodeSepx(TBytes Codes) {
    // The size field has 16 bits, so longer lists are cut at 65535 bytes.
    const size_t Cb = std::min<size_t>(Codes.size(), 0xFFFF);
    std::vector<uint8_t> Out(2 + Cb);
    SetU16(Out.data(), uint16_t(Cb));
    std::copy_n(Codes.begin(), Cb, Out.begin() + 2);
    return Out;
}

// ---- Dates

TDttm UnpackDttm(uint32_t V) {
    TDttm D;
    D.Minute = V & 0x3F;
    D.Hour = (V >> 6) & 0x1F;
    D.Day = (V >> 11) & 0x1F;
    D.Month = (V >> 16) & 0x0F;
    // Nine bits count years from 1900, which gives the range 1900 to 2411; 2024 is stored as 124.
    D.Year = uint16_t(1900 + ((V >> 20) & 0x1FF));
    D.WeekDay = (V >> 29) & 0x07;
    return D;
}

uint32_t PackDttm(const TDttm& D) {
    // The year is clamped to that range, while the other fields are masked: a minute of 64 would
    // become 0.
    const uint32_t Year = D.Year >= 1900 ? std::min<uint32_t>(D.Year - 1900u, 0x1FF) : 0;
    return (D.Minute & 0x3Fu) | ((D.Hour & 0x1Fu) << 6) | ((D.Day & 0x1Fu) << 11) |
           ((D.Month & 0x0Fu) << 16) | (Year << 20) | ((D.WeekDay & 0x07u) << 29);
}

TDateTime WordDateToDateTime(uint32_t Dttm) {
    if (Dttm == 0) return 0;
    const TDttm D = UnpackDttm(Dttm);
    TDateTime Date = 0, Time = 0;
    if (!TryEncodeDateTime(D.Year, D.Month, D.Day, 0, 0, 0, 0, Date) ||
        !TryEncodeDateTime(1899, 12, 30, D.Hour, D.Minute, 0, 0, Time))
        return NowDateTime();
    return Date + Time;
}

uint32_t DateTimeToWordDate(TDateTime Value) {
    if (Value == 0) return 0;
    TDateTimeParts P;
    // Values that cannot be decoded or lie before 1900 become 0, the same as no date. Seconds are
    // lost, since the packed form ends at minutes.
    if (!TryDecodeDateTimeParts(Value, P) || P.Year < 1900) return 0;
    TDttm D;
    D.Year = uint16_t(P.Year);
    D.Month = uint8_t(P.Month);
    D.Day = uint8_t(P.Day);
    D.Hour = uint8_t(P.Hour);
    D.Minute = uint8_t(P.Minute);
    return PackDttm(D);
}

// ---- Borders and shading

bool DecodeBrc97(TBytes B, TBrc& Brc) {
    if (B.size() < 4) return false;
    Brc = TBrc();
    Brc.LineWidth = B[0];
    Brc.Type = B[1];
    Brc.Ico = B[2];
    // The last byte shares space and flags: 0x24 is a space of 4 with the shadow on. Bit 0x80 is
    // ignored and is written as zero.
    Brc.Space = B[3] & 0x1F;
    Brc.Shadow = B[3] & 0x20;
    Brc.Frame = B[3] & 0x40;
    return true;
}

std::vector<uint8_t> EncodeBrc97(const TBrc& Brc) {
    return {Brc.LineWidth, Brc.Type, Brc.Ico,
            uint8_t((Brc.Space & 0x1F) | (Brc.Shadow ? 0x20 : 0) | (Brc.Frame ? 0x40 : 0))};
}

bool DecodeBrc6(TBytes B, TBrc& Brc) {
    uint16_t V = 0;
    if (!GetU16(B, 0, V)) return false;
    Brc = TBrc();
    // All fields share 16 bits: 0x2049 gives width 1, type 1, no shadow, colour 1 and space 4.
    // This form has no frame bit, so Frame keeps its default.
    Brc.LineWidth = V & 0x07;
    Brc.Type = (V >> 3) & 0x03;
    Brc.Shadow = V & 0x20;
    Brc.Ico = (V >> 6) & 0x1F;
    Brc.Space = (V >> 11) & 0x1F;
    return true;
}

bool DecodeShd(TBytes B, TShd& Shd) {
    uint16_t V = 0;
    if (!GetU16(B, 0, V)) return false;
    // 0x0502 gives fore 2, back 8 and pattern 1. The pattern needs no mask because only six bits
    // remain after the shift.
    Shd = {uint8_t(V & 0x1F), uint8_t((V >> 5) & 0x1F), uint8_t(V >> 10)};
    return true;
}

std::vector<uint8_t> EncodeShd(const TShd& Shd) {
    std::vector<uint8_t> Out;
    PutU16(Out,
           uint16_t((Shd.Fore & 0x1F) | ((Shd.Back & 0x1F) << 5) | ((Shd.Pattern & 0x3F) << 10)));
    return Out;
}

// ---- DOP

TDop DecodeDop(TBytes In) {
    // Copying into a zeroed buffer of full size lets a shorter DOP be read with the same offsets,
    // its missing fields coming out as 0; a longer one is cut.
    std::array<uint8_t, DopSize> Buf{};
    std::copy_n(In.begin(), std::min(In.size(), DopSize), Buf.begin());
    const TBytes B(Buf);
    TDop D;
    D.FacingPages = B[0] & 1;
    D.FootnotePosition = (B[0] >> 5) & 3;
    D.SeparatorStories = B[1] & 0x3F;
    D.FootnoteRestart = U16At(B, 0x02) & 3;
    // Two bits of restart rule and 14 bits of start number share the word: 0x0005 is restart 1,
    // start 1. The endnote word at 0x34 is split the same way.
    D.FootnoteStart = U16At(B, 0x02) >> 2;
    D.HyphenateCaps = B[5] & 0x08;
    D.AutoHyphenation = B[5] & 0x10;
    D.MirrorMargins = B[6] & 0x20;
    D.DefaultTab = U16At(B, 0x0A);
    D.HyphenationZone = U16At(B, 0x0E);
    D.ConsecutiveHyphens = U16At(B, 0x10);
    D.Language = U16At(B, 0x12);
    D.Created = U32At(B, 0x14);
    D.Revised = U32At(B, 0x18);
    D.Printed = U32At(B, 0x1C);
    D.EndnoteRestart = U16At(B, 0x34) & 3;
    D.EndnoteStart = U16At(B, 0x34) >> 2;
    const uint16_t W36 = U16At(B, 0x36);
    D.EndnotePosition = W36 & 3;
    D.FootnoteFormat6 = (W36 >> 2) & 0x0F;
    D.EndnoteFormat6 = (W36 >> 6) & 0x0F;
    const uint16_t W52 = U16At(B, 0x52);
    // 100 percent is stored as 100 << 3 = 0x320, with the zoom kind above it in bits 12 and 13.
    D.ZoomPercent = (W52 >> 3) & 0x1FF;
    D.ZoomKind = (W52 >> 12) & 3;
    D.FootnoteFormat97 = U16At(B, 0x1EC);
    D.EndnoteFormat97 = U16At(B, 0x1EE);
    return D;
}

// Only the fields of TDop and one fixed word are written, so other settings of a decoded DOP are
// lost when it is encoded again.
std::vector<uint8_t> EncodeDop(const TDop& D) {
    std::vector<uint8_t> Out(DopSize, 0);
    uint8_t* P = Out.data();
    P[0] = uint8_t((D.FacingPages ? 1 : 0) | ((D.FootnotePosition & 3) << 5));
    P[1] = D.SeparatorStories & 0x3F;
    SetU16(P + 0x02, uint16_t((D.FootnoteRestart & 3) | (D.FootnoteStart << 2)));
    P[5] = uint8_t((D.HyphenateCaps ? 0x08 : 0) | (D.AutoHyphenation ? 0x10 : 0));
    P[6] = D.MirrorMargins ? 0x20 : 0;
    SetU16(P + 0x0A, D.DefaultTab);
    SetU16(P + 0x0E, D.HyphenationZone);
    SetU16(P + 0x10, D.ConsecutiveHyphens);
    SetU16(P + 0x12, D.Language);
    SetU32(P + 0x14, D.Created);
    SetU32(P + 0x18, D.Revised);
    SetU32(P + 0x1C, D.Printed);
    SetU16(P + 0x34, uint16_t((D.EndnoteRestart & 3) | (D.EndnoteStart << 2)));
    SetU16(P + 0x36, uint16_t((D.EndnotePosition & 3) | ((D.FootnoteFormat6 & 0x0F) << 2) |
                              ((D.EndnoteFormat6 & 0x0F) << 6)));
    SetU16(P + 0x52, uint16_t(((D.ZoomPercent & 0x1FF) << 3) | ((D.ZoomKind & 3) << 12)));
    SetU16(P + 0x19A, 18);
    SetU16(P + 0x1EC, D.FootnoteFormat97);
    SetU16(P + 0x1EE, D.EndnoteFormat97);
    return Out;
}

int ZoomPercentOf(const TDop& Dop) {
    // Values outside 10 to 500 read as 100, including the 0 that a short DOP leaves.
    return (Dop.ZoomPercent < 10 || Dop.ZoomPercent > 500) ? 100 : Dop.ZoomPercent;
}

// Word's zoom kinds 0 to 3 (none, full page, page width, text width) as the program's fit
// modes, and back; fit modes beyond those four (two pages) are written as full page.
namespace {
// The two tables must stay inverse to each other: kind 1 becomes mode 3 and mode 3 becomes kind 1
// again.
constexpr int FitModeOfZoomKind[4] = {0, 3, 1, 2};
constexpr uint8_t ZoomKindOfFitMode[4] = {0, 2, 3, 1};
} // namespace

int ZoomKindToFitMode(uint8_t Kind) {
    return Kind < 4 ? FitModeOfZoomKind[Kind] : 0;
}

uint8_t FitModeToZoomKind(int FitMode) {
    return FitMode >= 0 && FitMode < 4 ? ZoomKindOfFitMode[FitMode] : 1;
}

// ---- Section defaults and page numbers

const TWordSectionRecord& WordSectionDefaults() {
    // Built once, on the first call, and shared by reference afterwards. The values are
    // positional, so inserting one shifts the meaning of all that follow.
    static const TWordSectionRecord Defaults = [] {
        TWordSectionRecord R;
        R.Values = {1, 12240,  15840,  1800,   1800,   1440,   1440,   720,    720,
                    0, 0,      0,      2,      1,      720,    0,      0,      1,
                    0, NotSet, NotSet, NotSet, NotSet, NotSet, NotSet, NotSet, 1};
        return R;
    }();
    return Defaults;
}

// Word's numbering 1 to 4 (upper Roman, lower Roman, upper letter, lower letter) and the
// program's 4 to 1 (upper Roman ... lower letter) mirror each other; everything else is
// Arabic.
int WordToPageNumberFormat(int Nfc) {
    return Nfc >= 1 && Nfc <= 4 ? 5 - Nfc : 0;
}

int PageNumberFormatToWord(int Format) {
    // 5 - n undoes itself (1 becomes 4, and 4 becomes 1), so the same function serves both
    // directions.
    return WordToPageNumberFormat(Format);
}

std::vector<uint8_t>
EncodeSummaryInformation(const std::vector<std::pair<uint32_t, std::u16string>>& Strings) {
    bool Western = true;
    for (const auto& [Id, Text] : Strings)
        for (char16_t C : Text)
            if (C != 0 && !platform::CodePageHasChar(1252, C)) Western = false;
    // One character outside Windows-1252 switches all strings to UTF-16 (1200), because the
    // property set has a single code page. The string type stays VtLpstr in both cases.
    const uint16_t CodePage = Western ? 1252 : 1200;
    constexpr uint32_t VtI2 = 2, VtLpstr = 30, PidCodePage = 1;
    // The properties: the code page first, then each string with its length (bytes, the
    // terminating zero counted) and its bytes padded to four.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Props;
    std::vector<uint8_t> Value;
    PutU32(Value, VtI2);
    PutU16(Value, CodePage);
    PutU16(Value, 0);
    Props.emplace_back(PidCodePage, Value);
    for (const auto& [Id, Text] : Strings) {
        // Empty strings are left out altogether, so the property count can be lower than the
        // number of strings passed in.
        if (Text.empty()) continue;
        std::vector<uint8_t> Bytes;
        if (Western) {
            const std::string A = platform::WideToMultiByte(1252, Text);
            Bytes.assign(A.begin(), A.end());
            Bytes.push_back(0);
        } else {
            for (char16_t C : Text)
                PutU16(Bytes, C);
            PutU16(Bytes, 0);
        }
        Value.clear();
        PutU32(Value, VtLpstr);
        PutU32(Value, uint32_t(Bytes.size()));
        Value.insert(Value.end(), Bytes.begin(), Bytes.end());
        // Padding keeps each value on a 4-byte boundary and is not part of the stored length:
        // "abcd" has length 5, and its 8 + 5 = 13 bytes grow to 16.
        Value.resize((Value.size() + 3) / 4 * 4, 0);
        Props.emplace_back(Id, Value);
    }
    // The section: its size, the count, the identifier/offset pairs, the values.
    std::vector<uint8_t> Section;
    // Offsets count from the start of the section, past 8 header bytes and 8 per property. With
    // two properties the code page value is at 24 and, being 8 bytes long, puts the next at 32.
    uint32_t Offset = 8 + 8 * uint32_t(Props.size());
    uint32_t Size = Offset;
    for (const auto& P : Props)
        Size += uint32_t(P.second.size());
    PutU32(Section, Size);
    PutU32(Section, uint32_t(Props.size()));
    for (const auto& P : Props) {
        PutU32(Section, P.first);
        PutU32(Section, Offset);
        Offset += uint32_t(P.second.size());
    }
    for (const auto& P : Props)
        Section.insert(Section.end(), P.second.begin(), P.second.end());
    // The header: byte order, version 0, the writing system as the format's writers give it
    // (32-bit Windows 6.0), no class, one section of the summary information format at 48.
    static constexpr uint8_t SummaryFormat[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F,
                                                  0x68, 0x10, 0xAB, 0x91, 0x08, 0x00,
                                                  0x2B, 0x27, 0xB3, 0xD9};
    std::vector<uint8_t> Out;
    PutU16(Out, 0xFFFE);
    PutU16(Out, 0);
    PutU32(Out, 0x00020006);
    Out.resize(Out.size() + 16, 0);
    PutU32(Out, 1);
    Out.insert(Out.end(), std::begin(SummaryFormat), std::end(SummaryFormat));
    // The header so far is 44 bytes, and this field brings it to 48, where the section begins;
    // adding anything before it would make the offset wrong.
    PutU32(Out, 48);
    Out.insert(Out.end(), Section.begin(), Section.end());
    return Out;
}

} // namespace mv::word
