// The Word reader's document tables: the font table into the font map, the style sheet into
// the document's paragraph styles and the load's character styles, the list definitions and
// overrides into the document's lists, and the property codes that set the run and
// paragraph records (character, paragraph, tabs, list overrides, Word 6/95 numbering).
#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "formats/word/WordReaderState.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv::word {

namespace {

// Fills the font map, the styles and the lists from the file's tables, and turns property codes
// into fields of run and paragraph records. Fonts have to be read first, because style and list
// codes map their font numbers through FontMap, and lists before paragraphs, which find theirs by
// override number in Doc.Lists. Styles and list levels apply their codes to a record that starts
// unset, so a field still unset afterwards means that nothing was said about it. Word 6/95 codes
// run through the same switches under their Word 97 numbers, except the numbering codes 12 and 13.
std::string Narrow(std::u16string_view S) {
    const size_t Zero = S.find(u'\0');
    if (Zero != std::u16string_view::npos) S = S.substr(0, Zero);
    return std::string(WideToAnsi(S, DefaultCodePage()));
}

// Word 6/95 codes that have a Word 97 twin: the twin's code, so that one switch applies both.
uint16_t Word97Twin(uint16_t Code6) {
    switch (Code6) {
    case 2:
        return 0x4600;
    case 5:
        return 0x2403;
    case 7:
        return 0x2405;
    case 8:
        return 0x2406;
    case 9:
        return 0x2407;
    // Codes 15 and 23 both change tabs but keep separate twins, since only 0xC615 carries a zone
    // with each deletion.
    case 15:
        return 0xC60D;
    case 16:
        return 0x840E;
    case 17:
        return 0x840F;
    case 19:
        return 0x8411;
    case 20:
        return 0x6412;
    case 21:
        return 0xA413;
    case 22:
        return 0xA414;
    case 23:
        return 0xC615;
    case 25:
        return 0x2417;
    case 44:
        return 0x242A;
    case 51:
        return 0x2431;
    case 65:
        return 0x0800;
    case 68:
        return 0x6A03;
    case 71:
        return 0x0806;
    case 74:
        return 0x6A09;
    case 75:
        return 0x080A;
    case 80:
        return 0x4A30;
    case 85:
        return 0x0835;
    case 86:
        return 0x0836;
    case 87:
        return 0x0837;
    case 88:
        return 0x0838;
    case 89:
        return 0x0839;
    case 90:
        return 0x083A;
    case 91:
        return 0x083B;
    case 93:
        return 0x4A4F;
    case 94:
        return 0x2A3E;
    case 96:
        return 0x8840;
    case 97:
        return 0x486D;
    case 98:
        return 0x2A42;
    case 99:
        return 0x4A43;
    case 101:
        return 0x4845;
    case 104:
        return 0x2A48;
    case 107:
        return 0x484B;
    case 117:
        return 0x0855;
    case 118:
        return 0x0856;
    // No switch has a case for 0, so a code without a twin changes nothing.
    default:
        return 0;
    }
}

// How deep the large paragraph property lists of "Data" may nest (each may name another).
constexpr int MaxLargeListDepth = 4;
// Raised and lowered around the nested ApplyParList call. Each thread has its own count, so that
// loads running side by side do not use up each other's depth.
thread_local int LargeListDepth = 0;

} // namespace

int32_t TWordReader::MapFont(uint32_t FileFont) const {
    // A font number past the end of the file's table gets the default font instead of indexing
    // outside the map.
    if (FileFont < FontMap.size()) return FontMap[FileFont];
    return State.DefaultCharFormat.Font;
}

int32_t TWordReader::StyleIndex(int32_t Istd) const {
    if (!Doc.Styles) return 0;
    return FindStyleBySourceNumber(*Doc.Styles, Istd);
}

// ---- Fonts ---------------------------------------------------------------------------------

void TWordReader::ReadFonts() {
    std::vector<TFfn> Fonts;
    DecodeFontTable(FibTableBytes(Table, Fib.Table(TFibTable::Sttbfffn)), W97, Fonts);
    FontMap.clear();
    FontCharsets.clear();
    for (const TFfn& F : Fonts) {
        std::string Name = Narrow(F.Name);
        const std::string Alt = Narrow(F.AltName);
        // The alternative name steps in only when the font manager does not know the first one.
        if (!Alt.empty() && FontManager && FontManager->IndexOfFont(Name) < 0) Name = Alt;
        const int32_t Font = FontManager && !Name.empty()
                                 ? FontManager->RegisterFont(Name, F.Charset, true, true)
                                 : State.DefaultCharFormat.Font;
        // Each file font adds one entry, with the default font where none can be registered, so
        // that the index in the map stays equal to the file's font number.
        FontMap.push_back(Font);
        FontCharsets.push_back(F.Charset);
    }
    // A Word 6/95 run that names no font is in the file's font 0 (a Russian file's "Times
    // New Roman Cyr", character set 204): its bytes are in that font's character set, not
    // in the program's default one. The default character set (1) and the symbol set (2)
    // say nothing of the text's code page.
    FileDefaultFont = -1;
    if (!W97 && FontManager && !FontCharsets.empty()) {
        const int32_t Charset = FontCharsets[0];
        const int32_t Default = State.DefaultCharFormat.Font;
        const TRegFont* D = FontManager->RegFont(Default);
        // Character sets that share a code page read the same bytes alike, so a variant is looked
        // for only when the code pages differ.
        if (D && Charset != 1 && Charset != 2 && Charset != D->Charset &&
            CharsetToCodePage(Charset) != CharsetToCodePage(D->Charset)) {
            const int32_t V = FontManager->GetCharsetVariant(D->FontId, Charset);
            // No variant, or one that is the default font itself, leaves the -1 and with it the
            // default font.
            if (V >= 0 && V != Default) FileDefaultFont = V;
        }
    }
}

// ---- Styles --------------------------------------------------------------------------------

void TWordReader::ReadStyles() {
    // Without a sheet that can be read the function returns early and Doc.Styles stays as it was.
    if (!Fib.Table(TFibTable::Stshf).Present()) return;
    if (!DecodeStsh(FibTableBytes(Table, Fib.Table(TFibTable::Stshf)), W97, Stsh)) return;
    auto List = std::make_unique<TStyleList>(&Doc);
    auto CharStyles = std::make_unique<TStyleList>(&Doc);
    // Paragraph styles (kind 1) come first, then character styles (kind 2). Each round adds all
    // its styles before it fills them in, so that a style can name a base that stands after it.
    for (uint8_t Kind : {uint8_t(1), uint8_t(2)}) {
        TStyleList& Target = Kind == 1 ? *List : *CharStyles;
        std::vector<const TStd*> Entries;
        for (size_t Istd = 0; Istd < Stsh.Styles.size(); ++Istd) {
            const TStd& Std = Stsh.Styles[Istd];
            if (Std.Empty || Std.Kind != Kind) continue;
            auto S = std::make_unique<TStyle>(&Target);
            // Empty slots and styles of the other kind are skipped, so the place in the list can
            // differ from the number in the file. With slot 1 empty, the style of slot 2 may stand
            // at index 1; FileNumber keeps the 2 for later lookups.
            S->FileNumber = int32_t(Istd);
            // Numbers from 91 on count as no built-in style, and such a style takes its name from
            // the file.
            S->BuiltInId = Std.Sti < 91 ? int32_t(Std.Sti) : -1;
            Target.Add(std::move(S));
            // Entries runs parallel to Target: entry N describes style N.
            Entries.push_back(&Std);
        }
        // A style's tabs start from those of its base. A base that stands after its style has its
        // tab table only once the first pass is over, hence the second pass for paragraph styles.
        for (int Pass = 0; Pass < (Kind == 1 ? 2 : 1); ++Pass)
            for (size_t N = 0; N < Entries.size(); ++N) {
                const TStd& Std = *Entries[N];
                TStyle& S = Target[int32_t(N)];
                if (Kind == 1) {
                    S.BasedOn =
                        Std.BasedOn == IstdNil ? -1 : FindStyleBySourceNumber(Target, Std.BasedOn);
                    // Still the number in the file, while BasedOn is already an index into the
                    // list.
                    S.NextStyle = Std.Next;
                }
                if (S.BuiltInId >= 0 && S.BuiltInId < BuiltInStyleCount) {
                    S.Name = BuiltInStyleNames[S.BuiltInId];
                    S.DisplayName = BuiltInStyleDisplayNames[S.BuiltInId];
                } else {
                    S.Name = Narrow(Std.Name());
                    S.DisplayName = S.Name;
                }
                if (Kind == 1) {
                    TWordParProps P = UnsetPar();
                    int32_t BaseTabs = -1;
                    // A style with a base starts from the base's tabs; one without starts with
                    // widow control on, which its codes may then turn off.
                    if (S.BasedOn >= 0 && S.BasedOn < Target.Count())
                        BaseTabs = Target[S.BasedOn].ParFormat.TabTable;
                    else
                        P[pfWidowControl] = 1;
                    // The list collects into the style's own record.
                    const TStyleList* Saved = Doc.Styles.get();
                    (void)Saved;
                    ApplyParList(P, Std.ParCodes, true, BaseTabs);
                    // A style based on none that turns widow control off (the format's
                    // default is on) has the program's own default: left unset, as a style
                    // read from RTF has it.
                    if (S.BasedOn < 0 && P[pfWidowControl] == State.DefaultParFormat.WidowControl)
                        P[pfWidowControl] = NotSet;
                    ResetParFormat(S.ParFormat);
                    for (int I = 0; I < ParFormatFieldCount; ++I)
                        S.ParFormat[I] = P[size_t(I)];
                    // Comes after the copy, which writes this field too; the style names its own
                    // place in the list.
                    S.ParFormat.Style = int32_t(N);
                }
                TWordRunProps R = UnsetRun();
                ApplyCharList(R, Std.ChpCodes, false);
                ResetCharFormat(S.CharFormat);
                // Only the character format fields are copied. The reader's own run fields, from
                // 23 on, have no place in a style.
                for (int F = 0; F < CharFormatFieldCount; ++F)
                    S.CharFormat[F] = R[size_t(F)];
                // The file number, not the index, as in the runs that code 0x4A30 gives a
                // character style.
                if (Kind == 2) S.CharFormat.CharStyle = S.FileNumber;
            }
        // Paragraph styles without a base and without a size get 20 half-points, which is 10
        // points. This is done ahead of ResolveStyleInheritance, so that the roots have a size by
        // then.
        if (Kind == 1)
            for (int32_t I = 0; I < Target.Count(); ++I)
                if (Target[I].BasedOn < 0 && Target[I].CharFormat.Size == NotSet)
                    Target[I].CharFormat.Size = 20;
    }
    ResolveStyleNumbers(*List);
    for (int32_t I = 0; I < List->Count(); ++I)
        (*List)[I].ParFormat.Style = I;
    ResolveStyleInheritance(*List, State.DefaultCharFormat);
    // A sheet of character styles only leaves the document its Normal style.
    if (List->Count() == 0 && StyleManager) StyleManager->AddNormalStyle(*List);
    Doc.Styles = std::move(List);
    // Character styles go to the load state, where code 0x4A30 looks them up, and not to the
    // document.
    if (CharStyles->Count() > 0) {
        State.Styles = std::move(CharStyles);
        State.UsesCharStyles = true;
    }
}

// ---- Lists ---------------------------------------------------------------------------------

namespace {

// Character format, paragraph format and text are each replaced only if the file gives them. This
// matters for overrides, where Level already holds a copy of the source list's level. With Formats
// false only the number fields are set.
void LevelFromLvl(TWordReader& R, const TLvl& L, TListLevel& Level, bool Formats) {
    Level.Start = int32_t(L.Start);
    Level.NumberFormat = L.Nfc;
    // The low two bits are the alignment, with 3 taken as 2, and the next two are flags: 0x0B
    // gives alignment 2, Legal 0 and NoRestart 1.
    Level.NumberAlignment = uint8_t(std::min(L.Flags & 3, 2));
    Level.Legal = (L.Flags & 4) ? 1 : 0;
    Level.NoRestart = (L.Flags & 8) ? 1 : 0;
    Level.Follow = uint8_t(std::min<int>(L.Follow, 2));
    if (!Formats) return;
    if (!L.ChpCodes.empty()) {
        TWordRunProps Run = UnsetRun();
        TSprmWalker Walk(L.ChpCodes, true);
        TSprm S;
        while (Walk.Next(S)) {
            // These two codes belong to the level and are taken out here, since ApplyCharSprm has
            // no case for them and would drop them.
            if (S.Code == 0x6887) {
                Level.ReaderValue = int32_t(S.Long());
            } else if (S.Code == 0x4888) {
                if (S.Word() & 1) Level.ReaderByte = 1;
            } else {
                R.ApplyCharSprm(Run, S, false);
            }
        }
        ResetCharFormat(Level.CharFormat);
        for (int F = 0; F < CharFormatFieldCount; ++F)
            Level.CharFormat[F] = Run[size_t(F)];
    }
    if (!L.ParCodes.empty()) {
        TWordParProps P = UnsetPar();
        R.ApplyParList(P, L.ParCodes, false, -1);
        ResetParFormat(Level.ParFormat);
        for (int I = 0; I < ParFormatFieldCount; ++I)
            Level.ParFormat[I] = P[size_t(I)];
        // A tab table of -1 is no table. As an unset field it makes ApplyListOverride leave the
        // paragraph's tabs alone.
        if (Level.ParFormat.TabTable == -1) Level.ParFormat.TabTable = NotSet;
    }
    if (!L.Text.empty()) {
        Level.LevelText.clear();
        // Characters of the symbol range 0xF000 to 0xF0FF keep their low byte only, so 0xF0B7
        // becomes 0xB7; the others stay as they are.
        for (char16_t C : L.Text)
            Level.LevelText.push_back(C >= 0xF000 && C <= 0xF0FF ? char16_t(C & 0xFF) : C);
    }
}

} // namespace

// Definitions become the lists in SourceLists, and overrides put lists into Doc.Lists. Paragraphs
// name an override rather than a definition, so both tables must be present.
void TWordReader::ReadLists() {
    const TFibPair& Lst = Fib.Table(TFibTable::PlfLst);
    const TFibPair& Lfo = Fib.Table(TFibTable::PlfLfo);
    if (!Lst.Present() || !Lfo.Present()) return;
    std::vector<TLstf> Defs;
    std::vector<TLfo> Overrides;
    // The definitions run up to the overrides (their levels follow the LSTF array).
    TFibPair Whole = Lst;
    // With definitions at 100 and overrides at 900 the span is 800 bytes, whatever length the
    // definitions' own entry gives. If that does not decode, the entry's own length is tried.
    if (Lfo.Fc > Lst.Fc) Whole.Lcb = Lfo.Fc - Lst.Fc;
    if (!DecodePlfLst(FibTableBytes(Table, Whole), Defs) &&
        !DecodePlfLst(FibTableBytes(Table, Lst), Defs))
        return;
    // Overrides that do not decode are dropped as a whole, while the definitions are still kept.
    if (!DecodePlfLfo(FibTableBytes(Table, Lfo), Overrides)) Overrides.clear();
    SourceLists.clear();
    for (const TLstf& D : Defs) {
        auto L = std::make_unique<TAutoList>();
        L->ListId = int32_t(D.Lsid);
        L->SingleLevel = D.Simple() ? 1 : 0;
        for (size_t I = 0; I < D.Levels.size() && I < size_t(ListLevelCount); ++I)
            LevelFromLvl(*this, D.Levels[I], L->Levels[I], true);
        SourceLists.push_back(std::move(L));
    }
    for (size_t J = 0; J < Overrides.size(); ++J) {
        const TLfo& O = Overrides[J];
        const TAutoList* Source = nullptr;
        // Searched from the end, so the later of two definitions with the same id is used.
        for (size_t K = SourceLists.size(); K-- > 0;)
            if (uint32_t(SourceLists[K]->ListId) == O.Lsid) {
                Source = SourceLists[K].get();
                break;
            }
        // The override is skipped but its number J is still used up, because paragraphs count the
        // overrides by their place in the file.
        if (!Source) continue;
        const bool Starts = std::any_of(O.Levels.begin(), O.Levels.end(),
                                        [](const TLfoLvl& E) { return (E.Flags & 0x10) != 0; });
        // An override without a start value of its own is first offered to a list already in the
        // document. Only when that fails, or when it sets a start, does it get a copy of the
        // source list.
        if (!Starts && AddOverrideToImportedList(Doc, int32_t(O.Lsid), int32_t(J))) continue;
        auto L = std::make_unique<TAutoList>();
        L->Assign(*Source);
        L->ListId = Source->ListId;
        L->OverrideIds.push_back(int32_t(J));
        for (const TLfoLvl& E : O.Levels) {
            // Level numbers above 8 fall on the last of the nine levels.
            TListLevel& Level = L->Levels[std::min<size_t>(E.Level4(), 8)];
            // Flag 0x10 alone changes just the start value. Flag 0x20 brings a complete level,
            // whose own start then counts, so 0x30 does not use E.Start.
            if ((E.Flags & 0x10) && !(E.Flags & 0x20)) Level.Start = int32_t(E.Start);
            if ((E.Flags & 0x20) && E.Level) LevelFromLvl(*this, *E.Level, Level, true);
        }
        Doc.Lists.push_back(std::move(L));
    }
}

// The operand is an override number counted from 1, so 3 looks for the 2 that ReadLists stored in
// OverrideIds. 0 takes the paragraph out of its list, and a number no list holds leaves the record
// unchanged.
void TWordReader::ApplyListOverride(TWordParProps& Par, uint16_t Operand) {
    if (Operand == 0) {
        Par[pfList] = 0;
        return;
    }
    const int32_t Id = int32_t(Operand) - 1;
    TAutoList* List = nullptr;
    for (size_t K = Doc.Lists.size(); K-- > 0;) {
        const auto& Ids = Doc.Lists[K]->OverrideIds;
        if (std::find(Ids.begin(), Ids.end(), Id) != Ids.end()) {
            List = Doc.Lists[K].get();
            break;
        }
    }
    if (!List) return;
    Par[pfList] = int32_t(List->Handle());
    // The level is read as it stands now, so a level code has to come before the list code. One
    // that comes later changes the level field but not the formats taken over here.
    const int32_t LevelNo = Par[pfListLevel] == NotSet ? 0 : Par[pfListLevel];
    const TListLevel& Level = List->LevelOf(LevelNo);
    for (int I = 0; I < ParFormatFieldCount; ++I) {
        // The level gives neither the paragraph's level nor its place in a table.
        if (I == pfList || I == pfListLevel || I == pfInTable || Level.ParFormat[I] == NotSet)
            continue;
        // Tabs are merged where other fields are replaced: a stop at 720 in the paragraph and one
        // at 1440 in the level give a table with both.
        if (I == pfTabTable) {
            TTabTable Tabs;
            if (TabManager && Par[pfTabTable] != NotSet)
                if (const TTabTable* Own = TabManager->GetTable(Par[pfTabTable])) Tabs.Assign(*Own);
            if (TabManager)
                if (const TTabTable* Add = TabManager->GetTable(Level.ParFormat.TabTable))
                    for (TTabStop T : Add->Tabs)
                        Tabs.Add(T);
            Tabs.Sort();
            Par[pfTabTable] = TabManager ? TabManager->RegisterTable(Tabs) : -1;
            continue;
        }
        // What the level sets goes over the record's value. Codes that follow in the paragraph's
        // list can still change it again.
        Par[size_t(I)] = Level.ParFormat[I];
    }
}

// Turns the description into a list with one filled level and makes it the paragraph's list. Code
// 13 has to be applied before this one, as it sets the level and can turn descriptions off. The 20
// bytes asked for cover the fixed fields that are read.
void TWordReader::ApplyNumbering6(TWordParProps& Par, TBytes Op) {
    // The numbering description (ANLD): 84 bytes of which the reader uses the first fields
    // and the text.
    if (NumberingOff || Op.size() < 20) return;
    const int32_t LevelNo = Par[pfListLevel] == NotSet ? 0 : std::clamp(Par[pfListLevel], 0, 8);
    // Numbered paragraphs in a row with the same description share one list, so that they
    // number on.
    Numbered6 = true;
    // Level, length and all bytes have to agree; a single different byte starts a new list and
    // with it a new count.
    if (Last6List && Last6Level == LevelNo && Last6Anld.size() == Op.size() &&
        std::equal(Op.begin(), Op.end(), Last6Anld.begin())) {
        Par[pfList] = int32_t(Last6List->Handle());
        return;
    }
    auto L = std::make_unique<TAutoList>();
    TListLevel& Level = L->Levels[size_t(LevelNo)];
    Level.NumberFormat = Op[0];
    const uint8_t Before = Op[1], After = Op[2];
    // Set tells which attributes the description gives and Values what they are. Set 0x10 with
    // Values 0x08 makes bold on, Set 0x10 with Values 0 makes it off, and without 0x10 bold stays
    // unset. Strike and underline have their set bits in the low two bits of Values.
    const uint8_t Set = Op[3], Values = Op[4];
    Level.NumberAlignment = uint8_t(std::min(Set & 3, 2));
    Level.IncludePrevious = (Set >> 2) & 1;
    Level.Legal = 0;
    ResetCharFormat(Level.CharFormat);
    if (Set & 0x10) Level.CharFormat.Bold = (Values >> 3) & 1;
    if (Set & 0x20) Level.CharFormat.Italic = (Values >> 4) & 1;
    if (Set & 0x40) Level.CharFormat.SmallCaps = (Values >> 5) & 1;
    if (Set & 0x80) Level.CharFormat.AllCaps = (Values >> 6) & 1;
    if (Values & 0x01) Level.CharFormat.Strike = (Values >> 7) & 1;
    if (Values & 0x02) Level.CharFormat.Underline = WordUnderlineKind(Op[5] & 7);
    // Byte 5 holds the underline in its low three bits and the colour index above them: 0x31 is
    // underline 1 and colour 6. An index over 16 leaves the colour unset.
    const uint8_t Ico = Op[5] >> 3;
    if (Ico <= 16) Level.CharFormat.Color = int32_t(WordColorFromIco(Ico));
    const uint16_t FileFont = U16At(Op, 6);
    if (FileFont < FontMap.size()) Level.CharFormat.Font = FontMap[FileFont];
    // Size 0 means none given and leaves the field unset.
    if (const uint16_t Size = U16At(Op, 8)) Level.CharFormat.Size = Size;
    Level.Start = U16At(Op, 10);
    // The text: 32 characters from offset 20.
    std::string Text;
    for (size_t I = 20; I < Op.size() && I < 52; ++I)
        Text += char(Op[I]);
    // The text before the number and the text after it stand together: with "()" and both lengths
    // 1, the number gets "(" in front and ")" behind. Lengths beyond the text are cut to what is
    // there.
    Level.TextBefore = Text.substr(0, std::min<size_t>(Before, Text.size()));
    if (Before < Text.size())
        Level.TextAfter = Text.substr(Before, std::min<size_t>(After, Text.size() - Before));
    // A lone zero character after the number is replaced by a full stop.
    if (Level.TextAfter.size() == 1 && Level.TextAfter[0] == '\0') Level.TextAfter = ".";
    // The level takes the indents the record has at this point; codes that follow in the list are
    // not seen here.
    if (Par[pfFirstIndent] != NotSet) Level.ParFormat.FirstIndent = Par[pfFirstIndent];
    if (Par[pfLeftIndent] != NotSet) Level.ParFormat.LeftIndent = Par[pfLeftIndent];
    // Level lies in the list object on the heap, so this pointer and Last6List stay good when the
    // owning pointer moves into Doc.Lists.
    Made6Level = &Level;
    L->SingleLevel = LevelNo == 0 ? 1 : 0;
    Par[pfList] = int32_t(L->Handle());
    Last6List = L.get();
    Last6Level = LevelNo;
    Last6Anld.assign(Op.begin(), Op.end());
    Doc.Lists.push_back(std::move(L));
}

// ---- Property codes ------------------------------------------------------------------------

void TWordReader::ApplyCharSprm(TWordRunProps& R, const TSprm& S, bool ExtraProps) {
    // A code that no case knows, which includes a Word 6/95 code without a twin, leaves the record
    // as it is.
    const uint16_t Code = W97 ? S.Code : Word97Twin(S.Code);
    const TBytes Op = S.Operand;
    switch (Code) {
    case 0x4A4F:
        R[cfFont] = MapFont(S.Word());
        break;
    case 0x4A50:
        R[rfEastAsianFont] = MapFont(S.Word());
        break;
    case 0x4A43:
        // Sizes are in half-points, so the smallest one kept is 1 point.
        R[cfSize] = std::max<int32_t>(2, S.Word());
        break;
    case 0x0835:
        // This and the similar switches below store the operand byte as it is, not reduced to 0 or
        // 1 as the paragraph flags are.
        R[cfBold] = S.Byte();
        break;
    case 0x0836:
        R[cfItalic] = S.Byte();
        break;
    case 0x0837:
        R[cfStrike] = S.Byte();
        break;
    case 0x2A53:
        R[cfDoubleStrike] = S.Byte();
        break;
    case 0x083A:
        R[cfSmallCaps] = S.Byte();
        break;
    case 0x083B:
        R[cfAllCaps] = S.Byte();
        break;
    case 0x0839:
        R[cfShadow] = S.Byte();
        break;
    case 0x0838:
        R[cfOutline] = S.Byte();
        break;
    case 0x0858:
        R[cfEmboss] = S.Byte();
        break;
    case 0x0854:
        R[cfEngrave] = S.Byte();
        break;
    case 0x2A3E:
        R[cfUnderline] = WordUnderlineKind(S.Byte());
        break;
    case 0x6877:
        R[cfUnderlineColor] = int32_t(S.Long());
        break;
    case 0x2A42:
        R[cfColor] = int32_t(WordColorFromIco(S.Byte()));
        break;
    case 0x6870:
        // A top byte other than 0 stands for the automatic colour; otherwise the value itself is
        // the colour.
        R[cfColor] = (S.Long() & 0xFF000000u) ? int32_t(WordAutoColor) : int32_t(S.Long());
        break;
    case 0x2A0C:
        R[cfHighlight] = int32_t(WordHighlightColor(S.Byte()));
        break;
    case 0x2A48:
        R[cfScript] = S.Byte() <= 2 ? S.Byte() : 0;
        break;
    case 0x4852:
        R[cfScale] = std::clamp<int32_t>(S.Word(), 1, 600);
        break;
    case 0x8840:
        R[cfSpacing] = int16_t(S.Word());
        break;
    case 0x4845:
        // Half-points become whole points, from a signed word in Word 97 and a signed byte in Word
        // 6/95. The division cuts toward zero, so -7 gives -3.
        R[cfVertOffset] = (W97 ? int32_t(int16_t(S.Word())) : int32_t(int8_t(S.Byte()))) / 2;
        break;
    case 0x484B:
        R[cfKerning] = S.Word();
        break;
    case 0x486D:
        R[cfLanguage] = MapImportedLanguageId(S.Word());
        break;
    case 0x4A30: {
        // A character style: its own set fields (inside the piece's extra properties, over
        // the paragraph style's format).
        if (!State.Styles || State.Styles->Count() == 0) break;
        const int32_t I = FindStyleBySourceNumber(*State.Styles, S.Word());
        const TStyle& Cs = (*State.Styles)[I];
        // The lookup returns a style even when none has the number, so the number is compared; a
        // miss changes nothing.
        if (Cs.FileNumber != int32_t(S.Word())) break;
        // Looks at the whole field stack, so the exception for built-in style 85 also holds in
        // fields nested inside one of type 13.
        const bool InToc = std::any_of(Fields.begin(), Fields.end(), [](const TFieldLevel& L) {
            return L.Field && L.Field->FieldType == 13;
        });
        if (Cs.BuiltInId == 85 && InToc) break;
        TCharFormat F = Cs.CharFormat;
        // The paragraph style's format is laid under the character style, so values that earlier
        // codes left in the record are replaced wherever either of the two sets a field.
        if (ExtraProps) {
            TCharFormat Base = StyleChar;
            for (int K = 0; K < CharFormatFieldCount; ++K)
                if (F[K] != NotSet) Base[K] = F[K];
            F = Base;
        }
        for (int K = 0; K < CharFormatFieldCount; ++K)
            if (F[K] != NotSet) R[size_t(K)] = F[K];
        R[cfCharStyle] = Cs.FileNumber;
        break;
    }
    case 0x0855:
        R[rfSpecial] = S.Byte();
        break;
    case 0x6A09: {
        const uint16_t FileFont = U16At(Op, 0);
        const uint32_t Ch = W97 ? U16At(Op, 2) : (Op.size() > 2 ? Op[2] : 0);
        // The file's font number goes into the low 16 bits and the character into the high ones:
        // font 3 with character 0xF0B7 is kept as 0xF0B70003. The mapped font goes to cfFont
        // separately.
        R[rfSymbol] = int32_t(FileFont | (Ch << 16));
        if (FileFont < FontMap.size()) R[cfFont] = FontMap[FileFont];
        R[rfSpecial] = 1;
        break;
    }
    case 0x0856:
        R[rfObject] = S.Byte();
        break;
    case 0x0806:
        R[rfData] = S.Byte();
        break;
    case 0x080A:
        R[rfOle] = S.Byte();
        break;
    case 0x6A03:
        R[rfPicture] = int32_t(U32At(Op, 0));
        // A picture location marks the run as special by itself, without a code 0x0855.
        R[rfSpecial] = 1;
        break;
    case 0x680E:
        R[rfObjectLocation] = int32_t(S.Long());
        break;
    case 0x0800:
        R[rfDeleted] = S.Byte();
        break;
    case 0x286F:
        R[rfFontHint] = S.Byte();
        break;
    default:
        break;
    }
}

// Changes a copy of the tab table and registers the result, so other records that use the old
// table keep it. The operand holds the count and positions of the stops to delete, then the count,
// positions and kind bytes of those to add. If the deletions are cut short the record stays
// untouched; if the additions are, the deletions still count.
void TWordReader::ApplyTabChanges(TWordParProps& Par, const TSprm& S, bool InStyle,
                                  int32_t BasedOnTabs) {
    const uint16_t Code = W97 ? S.Code : Word97Twin(S.Code);
    const TBytes Op = S.Operand;
    TTabTable Tabs;
    int32_t StartIndex = -1;
    // Inside a style the changes are relative to the tabs of its base, otherwise to what the
    // record holds so far.
    if (InStyle)
        StartIndex = BasedOnTabs;
    else if (Par[pfTabTable] != NotSet)
        StartIndex = Par[pfTabTable];
    if (TabManager && StartIndex >= 0)
        if (const TTabTable* T = TabManager->GetTable(StartIndex)) Tabs.Assign(*T);
    size_t Pos = 0;
    uint8_t Del = 0;
    if (!GetU8(Op, Pos++, Del)) return;
    const bool Zones = Code == 0xC615;
    const size_t DelBytes = size_t(Del) * 2;
    // Zones take as many bytes again as the positions: 3 deletions need 6 bytes, or 12 with zones.
    if (!HasBytes(Op, Pos, DelBytes * (Zones ? 2 : 1))) return;
    for (size_t I = 0; I < Del; ++I) {
        const int32_t At = int16_t(U16At(Op, Pos + 2 * I));
        const int32_t Zone = Zones ? int16_t(U16At(Op, Pos + DelBytes + 2 * I)) : 0;
        if (Zones) {
            // The zone reaches to both sides, ends included: position 1000 with zone 25 removes
            // the stops from 975 to 1025.
            std::erase_if(Tabs.Tabs, [&](TTabStop T) {
                return std::abs(TabPosition(T) - At) <= std::abs(Zone);
            });
        } else {
            Tabs.DeleteAt(At);
        }
    }
    Pos += DelBytes * (Zones ? 2 : 1);
    uint8_t Add = 0;
    if (GetU8(Op, Pos++, Add) && HasBytes(Op, Pos, size_t(Add) * 3)) {
        for (size_t I = 0; I < Add; ++I) {
            const int32_t At = int16_t(U16At(Op, Pos + 2 * I));
            const uint8_t D = Op[Pos + 2 * size_t(Add) + I];
            // The low three bits are the kind: 6 adds no stop, and 5 and 7 become 0. The next
            // three are the leader, where 4 and above become 3. So 0x0A is kind 2 with leader 1.
            int32_t Kind = D & 7;
            if (Kind == 6) continue;
            if (Kind > 4) Kind = 0;
            const int32_t Leader = (D & 0x20) ? 3 : ((D >> 3) & 7);
            // The position is cleared first, so that the new stop replaces an old one instead of
            // standing beside it.
            while (Tabs.HasTabAt(At))
                Tabs.DeleteAt(At);
            Tabs.Add(PackTabStop(At, Kind, Leader));
        }
    }
    Tabs.Sort();
    Par[pfTabTable] = TabManager ? TabManager->RegisterTable(Tabs) : -1;
}

void TWordReader::ApplyParSprm(TWordParProps& Par, const TSprm& S, bool InStyle,
                               int32_t BasedOnTabs) {
    // Codes 12 and 13 have no entry in the twin table and would be dropped by the switch, so they
    // are handled before it.
    if (!W97 && S.Code == 12) {
        ApplyNumbering6(Par, S.Operand);
        return;
    }
    if (!W97 && S.Code == 13) {
        const uint8_t V = S.Byte();
        // Value 12 turns descriptions off until another code 13 comes. Values 1 to 9 give levels 0
        // to 8; all others, 12 among them, give level 0.
        NumberingOff = V == 12;
        Par[pfListLevel] = V >= 1 && V <= 9 ? V - 1 : 0;
        return;
    }
    const uint16_t Code = W97 ? S.Code : Word97Twin(S.Code);
    switch (Code) {
    case 0x4600: {
        // In a paragraph's own entry a code naming another style brings that style's whole
        // format, as the entry's leading style number does (naming the same style again
        // changes nothing). The records already in the paragraph's text hold whole values,
        // not differences from a style, so they stay as they are.
        const int32_t Style = StyleIndex(S.Word());
        if (WalkingPapx && !ApplyingExtra && Style != Par[pfStyle])
            TakeStyleFormat(Par, Style);
        else
            Par[pfStyle] = Style;
        break;
    }
    case 0x2403:
        Par[pfAlignment] = std::min<int32_t>(S.Byte(), 3);
        break;
    case 0x2405:
        Par[pfKeepTogether] = S.Byte() ? 1 : 0;
        break;
    case 0x2406:
        Par[pfKeepWithNext] = S.Byte() ? 1 : 0;
        break;
    case 0x2407:
        Par[pfPageBreakBefore] = S.Byte() ? 1 : 0;
        break;
    case 0x2431:
        Par[pfWidowControl] = S.Byte() ? 1 : 0;
        break;
    case 0x242A:
        Par[pfNoHyphenation] = S.Byte() ? 1 : 0;
        break;
    case 0x2416:
        Par[pfInTable] = S.Byte() ? 1 : 0;
        break;
    case 0x2417:
        // Field 19 is the table-row-end mark. It lies behind the 19 format fields, so the loops
        // that copy formats do not carry it along.
        Par[19] = S.Byte() ? 1 : 0;
        break;
    case 0x245B:
        // Turning automatic spacing off clears only a value it had set itself; a spacing given as
        // a number stays.
        if (S.Byte())
            Par[pfSpaceBefore] = AutoSpacing;
        else if (Par[pfSpaceBefore] == AutoSpacing)
            Par[pfSpaceBefore] = 0;
        break;
    case 0x245C:
        if (S.Byte())
            Par[pfSpaceAfter] = AutoSpacing;
        else if (Par[pfSpaceAfter] == AutoSpacing)
            Par[pfSpaceAfter] = 0;
        break;
    case 0x260A:
        // Levels run from 0 to 8, and a larger value counts as level 0.
        Par[pfListLevel] = S.Byte() <= 8 ? S.Byte() : 0;
        break;
    case 0x2640:
        Par[pfOutlineLevel] = std::min<int32_t>(S.Byte(), 9);
        break;
    case 0x460B:
        ApplyListOverride(Par, S.Word());
        break;
    case 0x6412:
        // Two words: the spacing, which is signed, and a rule reduced to 0 or 1.
        Par[pfLineSpacing] = int16_t(U16At(S.Operand, 0));
        Par[pfLineSpacingRule] = U16At(S.Operand, 2) ? 1 : 0;
        break;
    case 0x840E:
        Par[pfRightIndent] = int16_t(S.Word());
        break;
    case 0x840F:
        Par[pfLeftIndent] = int16_t(S.Word());
        break;
    case 0x8411:
        // Signed, as a hanging indent is negative: 0xFE98 gives -360.
        Par[pfFirstIndent] = int16_t(S.Word());
        break;
    case 0xA413:
        Par[pfSpaceBefore] = S.Word();
        break;
    case 0xA414:
        Par[pfSpaceAfter] = S.Word();
        break;
    case 0xC60D:
    case 0xC615:
        ApplyTabChanges(Par, S, InStyle, BasedOnTabs);
        break;
    case 0x6645:
    case 0x6646: {
        // A property list too large for the page, kept in "Data".
        const uint32_t Fc = S.Long();
        uint16_t Len = 0;
        // A list that does not lie wholly inside "Data" is passed over, and the depth limit stops
        // one that names itself.
        if (LargeListDepth >= MaxLargeListDepth || !GetU16(Data, Fc, Len) ||
            !HasBytes(Data, size_t(Fc) + 2, Len))
            break;
        ++LargeListDepth;
        // The nested codes work on the same record with the same style context, as if they stood
        // here in place of this code.
        ApplyParList(Par, TBytes(Data).subspan(size_t(Fc) + 2, Len), InStyle, BasedOnTabs);
        --LargeListDepth;
        break;
    }
    default:
        break;
    }
}

} // namespace mv::word
