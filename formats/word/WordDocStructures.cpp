/*
 * Turns the byte tables of Word files into plain structs and back, as pairs of functions that keep
 * no state between calls. Table decoders read a count or size first, then walk the entries with a
 * running offset, passing styles to DecodeStd and list levels to DecodeLvl. They stop at the first
 * entry that does not fit, so after false the output may hold the entries read so far. Encoders
 * write the Word 97 layout and recompute counts and lengths from the containers, so a caller edits
 * the vectors and not the stored counts.
 */
#include "formats/word/WordDocStructures.h"

#include <algorithm>

namespace mv::word {

namespace {

// Evenness is measured from index From, not from the address: with 15 bytes after From one zero is
// added, with 16 none.
void PadEven(std::vector<uint8_t>& Out, size_t From = 0) {
    if ((Out.size() - From) % 2) Out.push_back(0);
}

// One STD of Size bytes at S (after its cbStd).
bool DecodeStd(TBytes S, uint16_t Base, bool Word97, TStd& Std) {
    Std = TStd();
    // A short entry reads as zeros here without failing; the bounds check comes with the name at
    // Base.
    const uint16_t W0 = U16At(S, 0), W2 = U16At(S, 2), W4 = U16At(S, 4);
    Std.Sti = W0 & 0x0FFF;
    Std.BuiltInFlag = W0 & 0x4000;
    Std.Kind = W2 & 0x0F;
    // The low four bits are the kind and the upper twelve a style number: 0xFFF1 gives kind 1 and
    // BasedOn 4095, which is IstdNil.
    Std.BasedOn = W2 >> 4;
    Std.GroupCount = W4 & 0x0F;
    Std.Next = W4 >> 4;
    // The flags word fills bytes 8 and 9, so with a base under 10 those bytes already belong to
    // the name.
    if (Word97 && Base >= 10) Std.Flags = U16At(S, 8);
    // The name is found through the sheet's own base size, so a fixed part longer than the fields
    // read above is skipped correctly.
    size_t Pos = Base;
    if (Word97) {
        uint16_t Len = 0;
        // The extra 2 bytes are the closing zero, which must be present though its value is not
        // checked. With Pos 10 and Len 6, 14 bytes are needed from offset 12 and Pos moves to 26.
        if (!GetU16(S, Pos, Len) || !HasBytes(S, Pos + 2, 2 * size_t(Len) + 2)) return false;
        for (size_t C = 0; C < Len; ++C)
            Std.StoredName.push_back(char16_t(U16At(S, Pos + 2 + 2 * C)));
        Pos += 2 + 2 * size_t(Len) + 2;
    } else {
        uint8_t Len = 0;
        if (!GetU8(S, Pos, Len) || !HasBytes(S, Pos + 1, size_t(Len) + 1)) return false;
        // Each 8-bit character becomes a code unit of the same value; no code page is applied.
        Std.StoredName.assign(S.begin() + Pos + 1, S.begin() + Pos + 1 + Len);
        Pos += 1 + size_t(Len) + 1;
    }
    for (uint8_t G = 0; G < Std.GroupCount; ++G) {
        // Groups start at even offsets within the entry. An 8-bit name of 5 characters at base 8
        // ends at 15, so the first group is read at 16.
        Pos += Pos % 2;
        uint16_t Cb = 0;
        if (!GetU16(S, Pos, Cb) || !HasBytes(S, Pos + 2, Cb)) return false;
        const TBytes Group = S.subspan(Pos + 2, Cb);
        Pos += 2 + size_t(Cb);
        // The meaning of a group depends on its position: a paragraph style has paragraph codes
        // and then character codes, a character style has character codes first. Further groups of
        // these two kinds are bounds-checked but not kept.
        const bool ParGroup = Std.Kind == 1 && G == 0;
        const bool ChpGroup = (Std.Kind == 1 && G == 1) || (Std.Kind == 2 && G == 0);
        if (ParGroup) {
            // A paragraph group too short for its style number leaves ParIstd at 0 and ParCodes
            // empty instead of failing the sheet.
            if (Group.size() >= 2) {
                Std.ParIstd = U16At(Group, 0);
                Std.ParCodes.assign(Group.begin() + 2, Group.end());
            }
        } else if (ChpGroup) {
            Std.ChpCodes.assign(Group.begin(), Group.end());
        } else if (Std.Kind != 1 && Std.Kind != 2) {
            Std.OtherGroups.emplace_back(Group.begin(), Group.end());
        }
    }
    return true;
}

// Builds the entry in its own buffer, so that padding counts from the entry's start and the total
// size can be filled in last. Std.GroupCount is ignored: a paragraph style gets two groups and a
// character style one, even when they are empty. The caller handles Empty slots.
void EncodeStd(const TStd& Std, std::vector<uint8_t>& Out) {
    std::vector<uint8_t> S(10, 0);
    const bool Par = Std.Kind == 1, Chp = Std.Kind == 1 || Std.Kind == 2;
    // The group count has four bits in the file, hence the limit of 15.
    const size_t Groups = Par ? 2 : Chp ? 1 : std::min<size_t>(Std.OtherGroups.size(), 15);
    SetU16(&S[0], uint16_t((Std.Sti & 0x0FFF) | (Std.BuiltInFlag ? 0x4000 : 0)));
    SetU16(&S[2], uint16_t((Std.Kind & 0x0F) | (Std.BasedOn << 4)));
    // Next 4095 with 2 groups gives 0xFFF2.
    SetU16(&S[4], uint16_t(Groups | (Std.Next << 4)));
    SetU16(&S[8], Std.Flags);
    const size_t Len = std::min<size_t>(Std.StoredName.size(), 0xFFFF);
    PutU16(S, uint16_t(Len));
    for (size_t C = 0; C < Len; ++C)
        PutU16(S, Std.StoredName[C]);
    PutU16(S, 0);
    if (Par) {
        PadEven(S);
        // The length covers the style number as well: 5 bytes of codes give 7, and the odd end is
        // padded before the next group.
        PutU16(S, uint16_t(2 + Std.ParCodes.size()));
        PutU16(S, Std.ParIstd);
        S.insert(S.end(), Std.ParCodes.begin(), Std.ParCodes.end());
    }
    if (Chp) {
        PadEven(S);
        PutU16(S, uint16_t(Std.ChpCodes.size()));
        S.insert(S.end(), Std.ChpCodes.begin(), Std.ChpCodes.end());
    } else {
        for (size_t G = 0; G < Groups; ++G) {
            PadEven(S);
            PutU16(S, uint16_t(Std.OtherGroups[G].size()));
            S.insert(S.end(), Std.OtherGroups[G].begin(), Std.OtherGroups[G].end());
        }
    }
    // Every entry has even length, so the next one starts on an even offset too.
    PadEven(S);
    // The size is known once all groups are in. It goes both inside the entry and in front of it;
    // DecodeStsh steps by the one in front.
    SetU16(&S[6], uint16_t(S.size()));
    PutU16(Out, uint16_t(S.size()));
    Out.insert(Out.end(), S.begin(), S.end());
}

} // namespace

// Reads the header block, then as many style slots as it announces. Bytes after the last slot are
// ignored.
bool DecodeStsh(TBytes B, bool Word97, TStsh& Stsh) {
    Stsh = TStsh();
    uint16_t CbStshi = 0;
    // The header must hold at least the two words used below, the slot count and the base size.
    if (!GetU16(B, 0, CbStshi) || CbStshi < 4 || !HasBytes(B, 2, CbStshi)) return false;
    Stsh.Stshi.assign(B.begin() + 2, B.begin() + 2 + CbStshi);
    const uint16_t Cstd = U16At(Stsh.Stshi, 0), Base = Stsh.CbStdBase();
    size_t Pos = 2 + size_t(CbStshi);
    for (uint16_t I = 0; I < Cstd; ++I) {
        uint16_t CbStd = 0;
        if (!GetU16(B, Pos, CbStd) || !HasBytes(B, Pos + 2, CbStd)) return false;
        TStd Std;
        if (CbStd == 0)
            Std.Empty = true;
        else if (!DecodeStd(B.subspan(Pos + 2, CbStd), Base, Word97, Std))
            return false;
        Stsh.Styles.push_back(std::move(Std));
        // The step is the stored size, not what DecodeStd consumed, so unread bytes at an entry's
        // end do no harm.
        Pos += 2 + size_t(CbStd);
    }
    return true;
}

std::vector<uint8_t> WriterStshi(uint16_t Cstd) {
    std::vector<uint8_t> S;
    for (uint16_t V : {Cstd, uint16_t(10), uint16_t(1), uint16_t(105), uint16_t(15), uint16_t(3)})
        PutU16(S, V);
    // The six words take 12 bytes; the other 8 stay zero.
    S.resize(20, 0);
    return S;
}

std::vector<uint8_t> EncodeStsh(const TStsh& Stsh) {
    std::vector<uint8_t> Stshi =
        Stsh.Stshi.empty() ? WriterStshi(uint16_t(Stsh.Styles.size())) : Stsh.Stshi;
    // The two patches below write bytes 0 to 3, so a shorter header is extended first.
    if (Stshi.size() < 4) Stshi.resize(4, 0);
    // The count follows Styles, so adding or removing slots needs no change to Stshi.
    SetU16(&Stshi[0], uint16_t(Stsh.Styles.size()));
    SetU16(&Stshi[2], 10); // the base written is always the 10-byte Word 97 one
    std::vector<uint8_t> Out;
    PutU16(Out, uint16_t(Stshi.size()));
    Out.insert(Out.end(), Stshi.begin(), Stshi.end());
    for (const TStd& Std : Stsh.Styles) {
        if (Std.Empty)
            PutU16(Out, 0);
        else
            EncodeStd(Std, Out);
    }
    return Out;
}

// ---- Fonts

bool DecodeFontTable(TBytes B, bool Word97, std::vector<TFfn>& Fonts) {
    Fonts.clear();
    if (B.empty()) return true;
    size_t Pos = 0, End = B.size();
    // The older layout has no entry count; this value leaves End as the limit of the loop.
    uint32_t Count = UINT32_MAX;
    if (Word97) {
        if (!GetU32(B, 0, Count)) return false;
        Pos = 4;
    } else {
        uint16_t Total = 0;
        if (!GetU16(B, 0, Total) || Total > B.size()) return false;
        // The total includes its own two bytes, so entries run from 2 up to Total, and whatever
        // follows is not read.
        End = Total;
        Pos = 2;
    }
    const size_t Header = Word97 ? 40 : 6;
    const TBytes All = B.first(End);
    for (uint32_t I = 0; I < Count && Pos < End; ++I) {
        // The length byte does not count itself, so an entry takes at most 256 bytes.
        const size_t Size = size_t(All[Pos]) + 1;
        // An entry needs its header and room for one character, 42 bytes in Word 97 and 7 before.
        // The check is against All, so no entry can pass the declared total.
        if (Size < Header + (Word97 ? 2 : 1) || !HasBytes(All, Pos, Size)) return false;
        const TBytes E = All.subspan(Pos, Size);
        TFfn F;
        F.Flags = E[1];
        F.Weight = U16At(E, 2);
        F.Charset = E[4];
        const uint8_t AltIndex = E[5];
        if (Word97) {
            std::copy_n(E.begin() + 6, 10, F.Panose.begin());
            std::copy_n(E.begin() + 16, 24, F.Signature.begin());
        }
        // The name runs to its zero (or the entry's end); the alternate name starts AltIndex
        // characters after the name's start.
        const size_t Unit = Word97 ? 2 : 1, Chars = (Size - Header) / Unit;
        auto CharAt = [&](size_t C) -> char16_t {
            return Word97 ? char16_t(U16At(E, Header + 2 * C)) : char16_t(E[Header + C]);
        };
        auto ReadName = [&](size_t From, std::u16string& Name) {
            for (size_t C = From; C < Chars && CharAt(C) != 0; ++C)
                Name.push_back(CharAt(C));
        };
        ReadName(0, F.Name);
        // An index of 0 means no alternate name; one beyond the characters is ignored rather than
        // treated as damage.
        if (AltIndex > 0 && AltIndex < Chars) ReadName(AltIndex, F.AltName);
        Fonts.push_back(std::move(F));
        Pos += Size;
    }
    // Word 97 data that ends before the announced number of fonts is damaged; the older layout has
    // nothing to compare with.
    return !Word97 || Fonts.size() == Count;
}

std::vector<uint8_t> EncodeFontTable(const std::vector<TFfn>& Fonts) {
    std::vector<uint8_t> Out;
    PutU32(Out, uint32_t(Fonts.size()));
    for (const TFfn& F : Fonts) {
        // The entry size must fit its one-byte count: names are cut to fit.
        const size_t Room = (255 + 1 - 40) / 2 - 1; // characters with their zeros
        // Room is (256 - 40) / 2 - 1 = 107 characters. A name of 107 and its zero take 216 bytes,
        // which with the header make exactly 256.
        std::u16string Name = F.Name.substr(0, Room), Alt = F.AltName;
        // An alternate name that does not fit is dropped whole, not cut: beside a name of 50
        // characters, 55 still fit and 56 do not.
        if (Name.size() + 1 + Alt.size() + 1 > Room) Alt.clear();
        std::vector<uint8_t> E(40, 0);
        E[1] = F.Flags;
        SetU16(&E[2], F.Weight);
        E[4] = F.Charset;
        // The index skips the name and its zero: for "Arial" it is 6.
        E[5] = Alt.empty() ? 0 : uint8_t(Name.size() + 1);
        std::copy(F.Panose.begin(), F.Panose.end(), E.begin() + 6);
        std::copy(F.Signature.begin(), F.Signature.end(), E.begin() + 16);
        for (char16_t C : Name)
            PutU16(E, C);
        PutU16(E, 0);
        if (!Alt.empty()) {
            for (char16_t C : Alt)
                PutU16(E, C);
            PutU16(E, 0);
        }
        E[0] = uint8_t(E.size() - 1);
        Out.insert(Out.end(), E.begin(), E.end());
    }
    return Out;
}

// ---- Lists

bool DecodeLvl(TBytes B, size_t& Pos, TLvl& L) {
    L = TLvl();
    // Pos moves only on success, at the end; until then the local At does the walking.
    if (!HasBytes(B, Pos, LvlfSize)) return false;
    const TBytes F = B.subspan(Pos, LvlfSize);
    L.Start = U32At(F, 0);
    L.Nfc = F[4];
    L.Flags = F[5];
    std::copy_n(F.begin() + 6, 9, L.Placeholders.begin());
    L.Follow = F[15];
    L.Reserved1 = U32At(F, 16);
    L.Reserved2 = U32At(F, 20);
    // The header gives the character length before the paragraph length, but the codes follow in
    // the opposite order, paragraph first. EncodeLvl keeps the same crossing.
    const size_t ChpLen = F[24], ParLen = F[25];
    L.Reserved3 = F[26];
    L.Reserved4 = F[27];
    size_t At = Pos + LvlfSize;
    if (!HasBytes(B, At, ParLen + ChpLen)) return false;
    L.ParCodes.assign(B.begin() + At, B.begin() + At + ParLen);
    At += ParLen;
    L.ChpCodes.assign(B.begin() + At, B.begin() + At + ChpLen);
    At += ChpLen;
    uint16_t Len = 0;
    // The text is counted in characters and has no closing zero.
    if (!GetU16(B, At, Len) || !HasBytes(B, At + 2, 2 * size_t(Len))) return false;
    for (size_t C = 0; C < Len; ++C)
        L.Text.push_back(char16_t(U16At(B, At + 2 + 2 * C)));
    Pos = At + 2 + 2 * size_t(Len);
    return true;
}

void EncodeLvl(const TLvl& L, std::vector<uint8_t>& Out) {
    // Both lengths are single bytes, so longer codes are cut to 255 bytes and the lengths written
    // match what follows.
    const size_t ParLen = std::min<size_t>(L.ParCodes.size(), 255);
    const size_t ChpLen = std::min<size_t>(L.ChpCodes.size(), 255);
    PutU32(Out, L.Start);
    Out.push_back(L.Nfc);
    Out.push_back(L.Flags);
    Out.insert(Out.end(), L.Placeholders.begin(), L.Placeholders.end());
    Out.push_back(L.Follow);
    PutU32(Out, L.Reserved1);
    PutU32(Out, L.Reserved2);
    Out.push_back(uint8_t(ChpLen));
    Out.push_back(uint8_t(ParLen));
    Out.push_back(L.Reserved3);
    Out.push_back(L.Reserved4);
    Out.insert(Out.end(), L.ParCodes.begin(), L.ParCodes.begin() + ParLen);
    Out.insert(Out.end(), L.ChpCodes.begin(), L.ChpCodes.begin() + ChpLen);
    const size_t Len = std::min<size_t>(L.Text.size(), 0xFFFF);
    PutU16(Out, uint16_t(Len));
    for (size_t C = 0; C < Len; ++C)
        PutU16(Out, L.Text[C]);
}

// The fixed-size definitions of all lists come first, then the levels of all lists in the same
// order, hence the two passes.
bool DecodePlfLst(TBytes B, std::vector<TLstf>& Lists) {
    Lists.clear();
    if (B.empty()) return true;
    uint16_t Count = 0;
    if (!GetU16(B, 0, Count) || !HasBytes(B, 2, size_t(Count) * LstfSize)) return false;
    for (size_t I = 0; I < Count; ++I) {
        const TBytes F = B.subspan(2 + I * LstfSize, LstfSize);
        TLstf L;
        L.Lsid = U32At(F, 0);
        L.Template = U32At(F, 4);
        for (size_t S = 0; S < 9; ++S)
            L.Styles[S] = U16At(F, 8 + 2 * S);
        L.Flags = F[26];
        L.Reserved = F[27];
        Lists.push_back(std::move(L));
    }
    // One offset runs through the levels of all lists, since a level's size is known only after
    // reading it. With 2 lists the levels start at 2 + 56 = 58.
    size_t Pos = 2 + size_t(Count) * LstfSize;
    for (TLstf& L : Lists) {
        // The number of levels is not stored; it follows from the simple bit, so a wrong bit would
        // shift every later list.
        L.Levels.resize(L.Simple() ? 1 : 9);
        for (TLvl& Lvl : L.Levels)
            if (!DecodeLvl(B, Pos, Lvl)) return false;
    }
    return true;
}

std::vector<uint8_t> EncodePlfLst(const std::vector<TLstf>& Lists) {
    std::vector<uint8_t> Out;
    PutU16(Out, uint16_t(Lists.size()));
    for (const TLstf& L : Lists) {
        PutU32(Out, L.Lsid);
        PutU32(Out, L.Template);
        for (uint16_t S : L.Styles)
            PutU16(Out, S);
        Out.push_back(L.Flags);
        Out.push_back(L.Reserved);
    }
    for (const TLstf& L : Lists) {
        const size_t N = L.Simple() ? 1 : 9;
        // Missing levels are written as defaults and surplus ones left out, to keep the number
        // that DecodePlfLst expects from the flag.
        for (size_t I = 0; I < N; ++I)
            EncodeLvl(I < L.Levels.size() ? L.Levels[I] : TLvl(), Out);
    }
    return Out;
}

bool DecodePlfLfo(TBytes B, std::vector<TLfo>& Lfos) {
    Lfos.clear();
    if (B.empty()) return true;
    uint32_t Count = 0;
    // GetU32 has proved at least 4 bytes, so the subtraction cannot wrap, and dividing avoids an
    // overflow in Count * LfoSize.
    if (!GetU32(B, 0, Count) || Count > (B.size() - 4) / LfoSize) return false;
    // The override counts stand in the first block but are needed in the second pass; TLfo has no
    // field for them.
    std::vector<uint8_t> Overrides;
    for (size_t I = 0; I < Count; ++I) {
        const TBytes F = B.subspan(4 + I * LfoSize, LfoSize);
        TLfo L;
        L.Lsid = U32At(F, 0);
        Overrides.push_back(F[12]);
        Lfos.push_back(std::move(L));
    }
    size_t Pos = 4 + size_t(Count) * LfoSize;
    for (size_t I = 0; I < Count; ++I) {
        TLfo& L = Lfos[I];
        // Files written without override data end after the overrides themselves.
        if (Pos == B.size() && Overrides[I] == 0) continue;
        if (!GetU32(B, Pos, L.DataCp)) return false;
        Pos += 4;
        for (uint8_t K = 0; K < Overrides[I]; ++K) {
            TLfoLvl V;
            if (!HasBytes(B, Pos, LfoLvlSize)) return false;
            V.Start = U32At(B, Pos);
            V.Flags = B[Pos + 4];
            Pos += LfoLvlSize;
            // Bit 5 says that a full level follows this entry directly. It has variable length, so
            // DecodeLvl moves Pos on.
            if (V.Flags & 0x20) {
                TLvl Lvl;
                if (!DecodeLvl(B, Pos, Lvl)) return false;
                V.Level = std::move(Lvl);
            }
            L.Levels.push_back(std::move(V));
        }
    }
    return true;
}

std::vector<uint8_t> EncodePlfLfo(const std::vector<TLfo>& Lfos) {
    std::vector<uint8_t> Out;
    PutU32(Out, uint32_t(Lfos.size()));
    for (const TLfo& L : Lfos) {
        // Bytes other than the list id and the override count are written as zero; DecodePlfLfo
        // does not keep them.
        std::vector<uint8_t> F(LfoSize, 0);
        SetU32(&F[0], L.Lsid);
        F[12] = uint8_t(std::min<size_t>(L.Levels.size(), 255));
        Out.insert(Out.end(), F.begin(), F.end());
    }
    // A data block is written for every override, even one without entries, so data that ended
    // early when read comes out longer.
    for (const TLfo& L : Lfos) {
        PutU32(Out, L.DataCp);
        for (size_t K = 0; K < std::min<size_t>(L.Levels.size(), 255); ++K) {
            const TLfoLvl& V = L.Levels[K];
            PutU32(Out, V.Start);
            // Bit 5 is set from Level itself, so flag and data agree: Flags 0x35 without a Level
            // is written as 0x15.
            Out.push_back(uint8_t((V.Flags & ~0x20) | (V.Level ? 0x20 : 0)));
            Out.insert(Out.end(), 3, 0);
            if (V.Level) EncodeLvl(*V.Level, Out);
        }
    }
    return Out;
}

// ---- Fields, bookmarks, drawn objects, pictures

bool DecodeFld(TBytes B, TFld& Fld) {
    if (B.size() < 2) return false;
    // 0x94 gives Ch 20 and Raw0 0x94, so the high bits survive a round trip.
    Fld = {uint8_t(B[0] & 0x1F), B[1], B[0]};
    return true;
}

std::vector<uint8_t> EncodeFld(const TFld& Fld) {
    // The low five bits come from Ch and the high three from Raw0, so changing Ch alone is enough
    // to change the field character.
    return {uint8_t((Fld.Raw0 & ~0x1F) | (Fld.Ch & 0x1F)), Fld.Flt};
}

TFld FieldBegin(uint8_t Flt) {
    return {0x13, Flt, 0x13};
}
TFld FieldSeparator() {
    return {0x14, 0xFF, 0x94};
}
TFld FieldEnd() {
    return {0x15, 0x80, 0x95};
}

bool DecodeBkf(TBytes B, TBkf& Bkf) {
    if (B.size() < 4) return false;
    Bkf = {U16At(B, 0), U16At(B, 2)};
    return true;
}

std::vector<uint8_t> EncodeBkf(const TBkf& Bkf) {
    std::vector<uint8_t> Out;
    PutU16(Out, Bkf.EndIndex);
    PutU16(Out, Bkf.Flags);
    return Out;
}

bool DecodeFspa(TBytes B, TFspa& F) {
    if (B.size() < FspaSize) return false;
    // The edges are signed: 0xFFFFFFFF is read as -1. The last field starts at 22, right after the
    // two-byte flags, with no alignment gap.
    F = {U32At(B, 0),           int32_t(U32At(B, 4)), int32_t(U32At(B, 8)), int32_t(U32At(B, 12)),
         int32_t(U32At(B, 16)), U16At(B, 20),         U32At(B, 22)};
    return true;
}

std::vector<uint8_t> EncodeFspa(const TFspa& F) {
    std::vector<uint8_t> Out;
    for (uint32_t V :
         {F.Spid, uint32_t(F.Left), uint32_t(F.Top), uint32_t(F.Right), uint32_t(F.Bottom)})
        PutU32(Out, V);
    PutU16(Out, F.Flags);
    PutU32(Out, F.TextBoxes);
    return Out;
}

// H is filled as soon as the header itself fits, so after false it may already hold a header whose
// content is cut off.
bool DecodeArtHeader(TBytes B, size_t Pos, TArtHeader& H) {
    if (!HasBytes(B, Pos, ArtHeaderSize)) return false;
    const uint16_t W = U16At(B, Pos);
    // 0x46A2 splits into version 2 and instance 0x46A.
    H = {uint8_t(W & 0x0F), uint16_t(W >> 4), U16At(B, Pos + 2), U32At(B, Pos + 4)};
    return HasBytes(B, Pos + ArtHeaderSize, H.Length);
}

// Length is written as given, so the caller must know the content size beforehand or patch it
// later.
void EncodeArtHeader(const TArtHeader& H, std::vector<uint8_t>& Out) {
    PutU16(Out, uint16_t((H.Version & 0x0F) | (H.Instance << 4)));
    PutU16(Out, H.Type);
    PutU32(Out, H.Length);
}

bool DecodePicf(TBytes B, size_t Pos, TPicf& P) {
    if (!HasBytes(B, Pos, PicfSize)) return false;
    const TBytes H = B.subspan(Pos, PicfSize);
    P.Size = U32At(H, 0);
    P.HeaderSize = U16At(H, 4);
    P.MappingMode = U16At(H, 6);
    P.ExtentX = U16At(H, 8);
    P.ExtentY = U16At(H, 10);
    P.Handle = U16At(H, 12);
    P.Width = U16At(H, 28);
    P.Height = U16At(H, 30);
    P.ScaleX = U16At(H, 32);
    P.ScaleY = U16At(H, 34);
    // The record must cover at least the 68 fixed bytes and its own stated header, and end within
    // B. P is already filled when this gives false.
    return P.HeaderSize <= P.Size && P.Size >= PicfSize && HasBytes(B, Pos, P.Size);
}

// Gives the header alone, with Size as the caller set it. Bytes 14 to 27 and 36 to 67 are zero,
// since TPicf does not carry them.
std::vector<uint8_t> EncodePicf(const TPicf& P) {
    std::vector<uint8_t> Out(PicfSize, 0);
    SetU32(&Out[0], P.Size);
    SetU16(&Out[4], P.HeaderSize);
    SetU16(&Out[6], P.MappingMode);
    SetU16(&Out[8], P.ExtentX);
    SetU16(&Out[10], P.ExtentY);
    SetU16(&Out[12], P.Handle);
    SetU16(&Out[28], P.Width);
    SetU16(&Out[30], P.Height);
    SetU16(&Out[32], P.ScaleX);
    SetU16(&Out[34], P.ScaleY);
    return Out;
}

} // namespace mv::word
