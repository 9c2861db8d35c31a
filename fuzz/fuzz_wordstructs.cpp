// Word structures (formats/word): the input is a Word document's compound file, or, when it
// is none, the bytes of a "WordDocument" stream that also serves as its table stream. The
// FIB, the piece table and its text, the FKPs of both kinds with their property lists, the
// sections, string tables, style sheet, font table, list tables and DOP are decoded; what
// decodes must encode and decode again to the same values, and every property list walks
// within its bytes.
#include <algorithm>
#include <memory>
#include <vector>

#include "formats/word/WordDocStructures.h"
#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ole/CompoundFile.h"

using namespace mv;
using namespace mv::word;

namespace {

// Every input ends up as two byte buffers, the document stream and the table stream. The FIB
// decoded from the first says where each structure lies in the second, and the check functions
// follow those places one by one. A structure that does not decode is skipped, since broken input
// is expected; the run fails only when something decodes and then breaks a rule. What the encoders
// write is read back as Word 97, whatever version the input had.
constexpr const char* Target = "fuzz_wordstructs";
// Caps the FKP pages, and also the sections and the fixed-size records, visited per table, so that
// one large table cannot take over a run.
constexpr size_t MaxPages = 2000;
constexpr uint64_t MaxStream = 16 << 20;

void Check(bool Ok, const char* What) {
    if (!Ok) fuzz::Fail(Target, What);
}

// Takes the list as the bytes come, so it serves both decoded property lists and raw input. A list
// that breaks off early is accepted as long as the walker reports it as truncated.
void WalkCodes(TBytes List, bool Word97) {
    TSprmWalker W(List, Word97);
    TSprm S;
    size_t Sum = 0;
    while (W.Next(S)) {
        // The operand must be shorter than the whole code, so each step takes at least one byte
        // and the walk must end.
        Check(!S.Whole.empty() && S.Operand.size() < S.Whole.size(), "a code of no size");
        // Compares end addresses, not contents: the operand has to be a view into the same bytes.
        // In a 3-byte code with a 1-byte operand, the operand is the third byte.
        Check(S.Operand.data() + S.Operand.size() == S.Whole.data() + S.Whole.size(),
              "an operand that is not the code's tail");
        Sum += S.Whole.size();
    }
    Check(Sum == W.Position() || W.Truncated(), "codes that do not add up to the position");
    Check(W.Position() <= List.size(), "a walk past the list");
}

// Word 97 files and complex older ones store a piece table; for the rest one is built from the FIB
// alone, and there is nothing to re-encode.
void CheckPieces(TBytes Doc, TBytes Table, const TFib& Fib) {
    TPieceTable Pieces;
    if (Fib.Word97() || Fib.Complex()) {
        if (!DecodeClx(FibTableBytes(Table, Fib.Table(TFibTable::Clx)), Pieces)) return;
        // Each piece lies between two neighbouring cps, so 3 pieces need 4 cps. This also means
        // Cps is not empty when its front and back are read below.
        Check(Pieces.Cps.size() == Pieces.Pieces.size() + 1, "cps and pieces out of step");
        TPieceTable Again;
        Check(DecodeClx(EncodeClx(Pieces), Again) && Again == Pieces,
              "a piece table that re-reads otherwise");
        for (const auto& Block : Pieces.PropertyBlocks)
            WalkCodes(Block, Fib.Word97());
    } else {
        Pieces = SimplePieceTable(Fib);
    }
    std::u16string Text;
    // The last cp comes from the input and may be huge, so at most 1048576 characters are asked
    // for.
    const uint32_t Last = std::min<uint32_t>(Pieces.Cps.back(), 1 << 20);
    // Text starts at the first cp, not at 0: with cps from 5 to 20, 15 units are expected. The
    // inner min keeps the unsigned subtraction from wrapping when the first cp lies beyond the
    // cap.
    if (PieceText(Doc, Pieces, Fib.Word97(), 0, Last, Text))
        Check(Text.size() == Last - std::min(Last, Pieces.Cps.front()), "text of another length");
    // Holds after a failed read too, when Text may be partly filled.
    Check(Text.size() <= Last, "more text than cps");
}

// The PLC lists page numbers, 4 bytes each in Word 97 and 2 before; each number times the page
// size is an offset into the document stream, not the table stream.
void CheckPages(TBytes Doc, TBytes Table, const TFib& Fib, TFibTable Bte, TFkpKind Kind) {
    TPlc Plc;
    if (!DecodePlc(FibTableBytes(Table, Fib.Table(Bte)), Fib.Word97() ? 4 : 2, Plc)) return;
    for (size_t I = 0; I < std::min(Plc.Count(), MaxPages); ++I) {
        // Held in 64 bits so that a large page number does not wrap when multiplied by the page
        // size.
        const uint64_t Pn = Fib.Word97() ? U32At(Plc.Element(I), 0) : U16At(Plc.Element(I), 0);
        if (!HasBytes(Doc, size_t(Pn * FkpPageSize), FkpPageSize)) continue;
        TFkp Fkp;
        if (!DecodeFkp(Doc.subspan(size_t(Pn * FkpPageSize), FkpPageSize), Kind, Fib.Word97(), Fkp))
            continue;
        Check(Fkp.Fcs.size() == Fkp.Entries.size() + 1, "fcs and runs out of step");
        for (const TFkpEntry& E : Fkp.Entries)
            WalkCodes(Kind == TFkpKind::Chpx ? TBytes(E.Bytes) : PapxCodes(E), Fib.Word97());
        // What one page held fits one page of the writer's layout too, and reads back.
        if (const auto Page = EncodeFkp(Fkp, Kind)) {
            TFkp Back;
            Check(DecodeFkp(*Page, Kind, true, Back), "a written page that does not read");
            Check(Back.Fcs == Fkp.Fcs, "a written page with other fcs");
            // Full equality is asked of Chpx pages only; for Papx pages the comparison stops at
            // the fcs.
            if (Kind == TFkpKind::Chpx) Check(Back == Fkp, "a written page that reads otherwise");
        }
    }
}

void CheckTables(TBytes Doc, TBytes Table, const TFib& Fib) {
    const bool W97 = Fib.Word97();
    TPlc Seds;
    if (DecodePlc(FibTableBytes(Table, Fib.Table(TFibTable::Plcfsed)), SedSize, Seds)) {
        for (size_t I = 0; I < std::min<size_t>(Seds.Count(), MaxPages); ++I) {
            TSed Sed;
            std::vector<uint8_t> Codes;
            if (DecodeSed(Seds.Element(I), Sed) && ReadSepx(Doc, Sed.FcSepx, Codes))
                WalkCodes(Codes, W97);
        }
    }
    for (TFibTable T : {TFibTable::Sttbfbkmk, TFibTable::SttbfAssoc}) {
        TSttb S, Back;
        if (!DecodeSttb(FibTableBytes(Table, Fib.Table(T)), W97, S)) continue;
        Check(DecodeSttb(EncodeSttb(S), true, Back) && Back.Strings == S.Strings,
              "a string table that re-reads otherwise");
    }
    TStsh Stsh, StshBack;
    if (DecodeStsh(FibTableBytes(Table, Fib.Table(TFibTable::Stshf)), W97, Stsh)) {
        // The group count is set from the style's kind before encoding, so the comparison below
        // does not depend on the count the input happened to hold.
        for (TStd& Std : Stsh.Styles)
            Std.GroupCount = Std.Kind == 1   ? 2
                             : Std.Kind == 2 ? 1
                                             : uint8_t(Std.OtherGroups.size());
        Check(DecodeStsh(EncodeStsh(Stsh), true, StshBack) && StshBack.Styles == Stsh.Styles,
              "a style sheet that re-reads otherwise");
        for (const TStd& Std : Stsh.Styles) {
            WalkCodes(Std.ParCodes, W97);
            WalkCodes(Std.ChpCodes, W97);
        }
    }
    std::vector<TFfn> Fonts, FontsBack;
    if (DecodeFontTable(FibTableBytes(Table, Fib.Table(TFibTable::Sttbfffn)), W97, Fonts)) {
        // Both names plus 2 may come to 107 at most: lengths 60 and 45 just pass. One longer font
        // lifts the equality check for the whole table, though the table must still re-read.
        const bool Short = std::all_of(Fonts.begin(), Fonts.end(), [](const TFfn& F) {
            return F.Name.size() + F.AltName.size() + 2 <= 107;
        });
        Check(DecodeFontTable(EncodeFontTable(Fonts), true, FontsBack),
              "a font table that does not re-read");
        Check(!Short || FontsBack == Fonts, "a font table that re-reads otherwise");
    }
    const TFibPair Lst = Fib.Table(TFibTable::PlfLst), Lfo = Fib.Table(TFibTable::PlfLfo);
    std::vector<TLstf> Lists, ListsBack;
    // The list bytes are taken up to where the overrides start, not by the pair's own length:
    // starts of 100 and 400 give 300 bytes. The comparison of the two starts keeps that length
    // above zero.
    if (Lfo.Fc > Lst.Fc && DecodePlfLst(FibTableBytes(Table, {Lst.Fc, Lfo.Fc - Lst.Fc}), Lists))
        Check(DecodePlfLst(EncodePlfLst(Lists), ListsBack) && ListsBack == Lists,
              "list definitions that re-read otherwise");
    std::vector<TLfo> Lfos, LfosBack;
    if (DecodePlfLfo(FibTableBytes(Table, Lfo), Lfos))
        Check(DecodePlfLfo(EncodePlfLfo(Lfos), LfosBack) && LfosBack == Lfos,
              "list overrides that re-read otherwise");
    // Field characters, bookmark starts and anchors re-encode to the bytes they came from.
    const std::pair<TFibTable, uint32_t> Records[] = {
        {TFibTable::PlcffldMom, 2}, {TFibTable::Plcfbkf, 4}, {TFibTable::PlcspaMom, FspaSize}};
    for (const auto& [T, ElementSize] : Records) {
        TPlc Plc;
        if (!DecodePlc(FibTableBytes(Table, Fib.Table(T)), ElementSize, Plc)) continue;
        for (size_t I = 0; I < std::min<size_t>(Plc.Count(), MaxPages); ++I) {
            const TBytes E = Plc.Element(I);
            std::vector<uint8_t> Again;
            TFld Fld;
            TBkf Bkf;
            TFspa Fspa;
            if (ElementSize == 2 && DecodeFld(E, Fld)) Again = EncodeFld(Fld);
            if (ElementSize == 4 && DecodeBkf(E, Bkf)) Again = EncodeBkf(Bkf);
            if (ElementSize == FspaSize && DecodeFspa(E, Fspa)) Again = EncodeFspa(Fspa);
            // Again stays empty when a record does not decode, so a refused record fails here as
            // well.
            Check(std::equal(Again.begin(), Again.end(), E.begin(), E.end()),
                  "a record that re-encodes otherwise");
        }
    }
    // Decoding a DOP reports no failure, so this round trip runs even when the table holds no
    // bytes for it.
    const TDop Dop = DecodeDop(FibTableBytes(Table, Fib.Table(TFibTable::Dop)));
    Check(DecodeDop(EncodeDop(Dop)) == Dop, "a DOP that re-reads otherwise");
    for (uint32_t D : {Dop.Created, Dop.Revised, Dop.Printed}) {
        Check(PackDttm(UnpackDttm(D)) == D, "a date that packs otherwise");
        WordDateToDateTime(D);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<uint8_t> Doc, Table;
    if (auto File = platform::TCompoundFile::OpenBytes({Data, Size})) {
        auto S = File->OpenStream(u"WordDocument");
        if (!S || !S->ReadAll(Doc, MaxStream)) return 0;
        TFib Probe;
        // This first decoding only finds out which table stream to open. Older files, and those
        // whose FIB does not decode, use the document stream for both.
        if (DecodeFib(Doc, Probe) && Probe.Word97()) {
            auto T = File->OpenStream(Probe.TableStreamName());
            if (!T || !T->ReadAll(Table, MaxStream)) return 0;
        } else {
            Table = Doc;
        }
    } else {
        Doc.assign(Data, Data + Size);
        Table = Doc;
        // The raw decoders on the bytes themselves.
        TPieceTable Pieces;
        // Results are dropped here: these calls only have to survive arbitrary bytes, even when no
        // FIB follows.
        DecodeClx(Doc, Pieces);
        TFkp Fkp;
        // Taking the first page of a shorter input would run past its end.
        if (Size >= FkpPageSize)
            for (TFkpKind K : {TFkpKind::Chpx, TFkpKind::Papx})
                for (bool W97 : {false, true})
                    DecodeFkp(TBytes(Doc).first(FkpPageSize), K, W97, Fkp);
        WalkCodes(Doc, true);
        WalkCodes(Doc, false);
    }
    TFib Fib;
    if (!DecodeFib(Doc, Fib)) return 0;
    if (Fib.Word97()) {
        TFib Back;
        Check(DecodeFib(EncodeFib(Fib), Back) && Back == Fib, "a FIB that re-reads otherwise");
    }
    CheckPieces(Doc, Table, Fib);
    CheckPages(Doc, Table, Fib, TFibTable::PlcfbteChpx, TFkpKind::Chpx);
    CheckPages(Doc, Table, Fib, TFibTable::PlcfbtePapx, TFkpKind::Papx);
    CheckTables(Doc, Table, Fib);
    return 0;
}
