// A Word 97 file made in memory for tests and benchmarks: one 8-bit piece (or pieces cut
// from it, or spans that may hold the same bytes), runs of text with their character codes, one
// paragraph entry, an optional style sheet, font table, list tables, section table, field
// table and footnote story.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formats/word/WordDocStructures.h"
#include "formats/word/WordStructures.h"
#include "platform/base/Encoding.h"
#include "platform/ole/CompoundFileWriter.h"

namespace mv::word {

struct TMadeWordDoc {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Runs;
    std::vector<uint8_t> ParCodes;
    uint16_t ParStyle = 0;
    std::optional<TStsh> Styles;
    std::vector<TFfn> Fonts;
    // List definitions and overrides (written when both are given).
    std::vector<TLstf> ListDefs;
    std::vector<TLfo> ListOverrides;
    // Section limits (cps) with their codes; none: one section without a table.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Sections;
    // Cps where the text is cut into pieces (the text stays where it is).
    std::vector<uint32_t> Cuts;
    // Pieces as (offset in the text, length), in place of the cuts: a damaged file's pieces
    // may hold the same bytes.
    std::vector<std::pair<uint32_t, uint32_t>> Spans;
    // Each piece's own property list (by piece, empty: none), kept in the piece table.
    std::vector<std::vector<uint8_t>> PieceProps;
    // UTF-16 text (the runs' UTF-8 decoded) in place of 8-bit text.
    bool Wide = false;
    // The summary strings (title at 2, author at 6, ...); none: no table.
    std::optional<TSttb> Summary;
    // The body's field table: the cp and entry of each field character.
    std::vector<std::pair<uint32_t, TFld>> FieldMarks;
    // The last NoteCps cps of the text are the footnote story, cut into notes by the
    // positions of its text table, given as the file holds them.
    uint32_t NoteCps = 0;
    std::vector<uint32_t> NoteTextCps;
    std::string Text() const {
        std::string T;
        for (const auto& R : Runs)
            T += R.first;
        return T;
    }
    std::vector<uint8_t> Build() const {
        const std::string T = Text();
        // Cps of the text, and bytes per cp.
        const uint32_t Unit = Wide ? 2 : 1;
        const auto Cps = [&](const std::string& S) {
            return uint32_t(Wide ? platform::Utf8ToWide(S).size() : S.size());
        };
        const uint32_t Fc = WrittenFibSize, End = Fc + Unit * Cps(T);
        TFib Fib = WriterFib();
        std::vector<uint8_t> Doc(Fc, 0);
        if (Wide) {
            for (char16_t C : platform::Utf8ToWide(T)) {
                Doc.push_back(uint8_t(C));
                Doc.push_back(uint8_t(C >> 8));
            }
        } else {
            Doc.insert(Doc.end(), T.begin(), T.end());
        }
        // Sections: their property lists in the document stream.
        std::vector<uint32_t> Sepx;
        for (const auto& S : Sections) {
            Sepx.push_back(uint32_t(Doc.size()));
            const auto Bytes = EncodeSepx(S.second);
            Doc.insert(Doc.end(), Bytes.begin(), Bytes.end());
        }
        Doc.resize((Doc.size() + FkpPageSize - 1) / FkpPageSize * FkpPageSize, 0);
        const uint32_t ChpPage = uint32_t(Doc.size() / FkpPageSize);
        TFkpBuilder Chp(TFkpKind::Chpx, Fc);
        uint32_t At = Fc;
        for (const auto& R : Runs) {
            At += Unit * Cps(R.first);
            TFkpEntry E;
            E.Present = !R.second.empty();
            E.Bytes = R.second;
            if (!Chp.TryAdd(At, E)) throw std::length_error("character runs past one page");
        }
        const auto ChpBytes = Chp.Page();
        Doc.insert(Doc.end(), ChpBytes.begin(), ChpBytes.end());
        TFkpBuilder Pap(TFkpKind::Papx, Fc);
        TFkpEntry PE;
        PE.Present = true;
        PE.Bytes = {uint8_t(ParStyle), uint8_t(ParStyle >> 8)};
        PE.Bytes.insert(PE.Bytes.end(), ParCodes.begin(), ParCodes.end());
        if (!Pap.TryAdd(End, PE)) throw std::length_error("paragraph entry past one page");
        const auto PapBytes = Pap.Page();
        Doc.insert(Doc.end(), PapBytes.begin(), PapBytes.end());

        std::vector<uint8_t> Table;
        const auto Put = [&](TFibTable Which, const std::vector<uint8_t>& Bytes) {
            Fib.Table(Which) = {uint32_t(Table.size()), uint32_t(Bytes.size())};
            Table.insert(Table.end(), Bytes.begin(), Bytes.end());
        };
        TPieceTable Pieces;
        Pieces.Cps = {0};
        for (uint32_t Cut : Cuts)
            Pieces.Cps.push_back(Cut);
        Pieces.Cps.push_back(Cps(T));
        for (size_t I = 0; I + 1 < Pieces.Cps.size(); ++I) {
            TPcd Pcd;
            Pcd.Fc = Wide ? Fc + 2 * Pieces.Cps[I] : ((Fc + Pieces.Cps[I]) * 2) | 0x40000000u;
            Pieces.Pieces.push_back(Pcd);
        }
        if (!Spans.empty()) {
            Pieces = TPieceTable();
            Pieces.Cps = {0};
            for (const auto& Span : Spans) {
                Pieces.Cps.push_back(Pieces.Cps.back() + Span.second);
                TPcd Pcd;
                Pcd.Fc = ((Fc + Span.first) * 2) | 0x40000000u;
                Pieces.Pieces.push_back(Pcd);
            }
        }
        for (size_t I = 0; I < PieceProps.size() && I < Pieces.Pieces.size(); ++I) {
            if (PieceProps[I].empty()) continue;
            Pieces.Pieces[I].Prm = uint16_t(Pieces.PropertyBlocks.size() << 1 | 1);
            Pieces.PropertyBlocks.push_back(PieceProps[I]);
        }
        Put(TFibTable::Clx, EncodeClx(Pieces));
        const auto Bte = [&](uint32_t Page) {
            TPlc P;
            P.ElementSize = 4;
            P.Positions = {Fc, End};
            P.Data = {uint8_t(Page), uint8_t(Page >> 8), 0, 0};
            return EncodePlc(P);
        };
        Put(TFibTable::PlcfbteChpx, Bte(ChpPage));
        Put(TFibTable::PlcfbtePapx, Bte(ChpPage + 1));
        if (Styles) Put(TFibTable::Stshf, EncodeStsh(*Styles));
        if (!Fonts.empty()) Put(TFibTable::Sttbfffn, EncodeFontTable(Fonts));
        if (!ListDefs.empty() && !ListOverrides.empty()) {
            Put(TFibTable::PlfLst, EncodePlfLst(ListDefs));
            Put(TFibTable::PlfLfo, EncodePlfLfo(ListOverrides));
        }
        if (Summary) Put(TFibTable::SttbfAssoc, EncodeSttb(*Summary));
        if (!Sections.empty()) {
            TPlc P;
            P.ElementSize = SedSize;
            P.Positions.push_back(0);
            for (size_t I = 0; I < Sections.size(); ++I) {
                P.Positions.push_back(Sections[I].first);
                TSed Sed;
                Sed.FcSepx = Sepx[I];
                const auto B = EncodeSed(Sed);
                P.Data.insert(P.Data.end(), B.begin(), B.end());
            }
            Put(TFibTable::Plcfsed, EncodePlc(P));
        }
        if (!FieldMarks.empty()) {
            TPlc P;
            P.ElementSize = 2;
            for (const auto& [Cp, Fld] : FieldMarks) {
                P.Positions.push_back(Cp);
                const auto B = EncodeFld(Fld);
                P.Data.insert(P.Data.end(), B.begin(), B.end());
            }
            P.Positions.push_back(Pieces.Cps.back() - NoteCps);
            Put(TFibTable::PlcffldMom, EncodePlc(P));
        }
        if (NoteCps > 0) {
            TPlc P;
            P.Positions = NoteTextCps;
            Put(TFibTable::PlcffndTxt, EncodePlc(P));
        }
        Fib.Ccp[0] = Pieces.Cps.back() - NoteCps;
        Fib.Ccp[size_t(TStory::Footnotes)] = NoteCps;
        Fib.FcMac = End;
        Fib.CbMac = uint32_t(Doc.size());
        const auto FibBytes = EncodeFib(Fib);
        std::copy(FibBytes.begin(), FibBytes.end(), Doc.begin());

        platform::TCompoundFileWriter Out;
        Out.CreateStream(u"WordDocument")->Write(Doc);
        Out.CreateStream(u"1Table")->Write(Table);
        return Out.CommitToBytes();
    }
};

} // namespace mv::word
