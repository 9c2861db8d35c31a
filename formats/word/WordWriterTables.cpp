// The Word 97 writer's tables: font and style numbers, the font table, the style sheet, the
// list tables, section properties, the document properties block and the summary strings.
#include <algorithm>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "formats/word/WordWriterState.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"

namespace mv::word {

namespace {

// The program's section break kind as Word's break code.
uint8_t BreakKindToWord(int32_t Kind) {
    // Any kind outside the three cases gives 4. SectionProps writes no break code for 2, so a
    // next-page break adds nothing to the section's codes.
    switch (Kind) {
    case sbContinuous:
        return 0;
    case sbNextPage:
        return 2;
    case sbEvenPage:
        return 3;
    default:
        return 4;
    }
}

} // namespace

// ---- Fonts -----------------------------------------------------------------------------------

void TWordWriter::NumberFonts() {
    // Two tables that mirror each other are built: FontNumbers goes from a program font to its
    // number in the file (-1 when it is not written), and WrittenFonts goes from that number back
    // to the font. Times is offered first, then Symbol, then the used fonts by rising index.
    const int32_t Times = FontManager ? FontManager->TimesFont : DefaultCharFormat.Font;
    const int32_t Symbol = FontManager ? FontManager->SymbolFont : -1;
    // Worked on as a copy, so the fonts that SYMBOL fields add below do not change
    // Tables.UsedFonts.
    std::vector<uint8_t> Used = Tables.UsedFonts;
    // The fonts of SYMBOL fields are written too.
    if (FontManager)
        for (const auto& F : Doc.Fields) {
            if (!F || F->Kind != fkField || F->FieldType != ftSymbol) continue;
            int32_t Char = 0;
            std::string Name;
            ParseSymbolCode(F->Code, Char, Name);
            if (Name.empty()) continue;
            // Registering can return an index past the end of Used, which is why the list is grown
            // before it is marked. A negative result is skipped.
            const int32_t N = FontManager->RegisterFont(Name, 1, false);
            if (N >= 0) {
                if (size_t(N) >= Used.size()) Used.resize(size_t(N) + 1, 0);
                Used[size_t(N)] = 1;
            }
        }
    // Taken after the loop above, because registering fonts may have lengthened RegFonts. The
    // largest of the four sizes makes room for any index that is used, registered, or held by
    // Times or Symbol; a Times or Symbol of -1 counts as size 1.
    const size_t Count =
        std::max({Used.size(), size_t(std::max(Times, 0) + 1), size_t(std::max(Symbol, 0) + 1),
                  FontManager ? FontManager->RegFonts.size() : size_t(0)});
    FontNumbers.assign(Count, -1);
    WrittenFonts.clear();
    // An index that is out of range or already numbered is ignored, so a font that is both Times
    // and marked as used gets one entry. With Times 3, Symbol 5 and fonts 3 and 7 used,
    // WrittenFonts becomes 3, 5, 7 and FontNumbers[7] is 2.
    const auto Give = [&](int32_t Font) {
        if (Font < 0 || size_t(Font) >= Count || FontNumbers[size_t(Font)] >= 0) return;
        FontNumbers[size_t(Font)] = int32_t(WrittenFonts.size());
        WrittenFonts.push_back(Font);
    };
    Give(Times);
    if (WrittenFonts.empty()) WrittenFonts.push_back(-1); // "Times New Roman" stands in
    if (Symbol >= 0)
        Give(Symbol);
    else if (WrittenFonts.size() < 2)
        WrittenFonts.push_back(-2); // "Symbol" stands in
    for (size_t F = 0; F < Used.size(); ++F)
        if (Used[F]) Give(int32_t(F));
}

// Needs NumberFonts to have run. The entries go out in the order of WrittenFonts, so an entry's
// place in the table is the number that FontNumbers gave the font.
void TWordWriter::WriteFontTable() {
    std::vector<TFfn> Fonts;
    for (int32_t Font : WrittenFonts) {
        TFfn F;
        if (Font == -1) {
            F.Name = u"Times New Roman";
        } else if (Font == -2) {
            F.Name = u"Symbol";
            F.Charset = 2;
        } else if (FontManager) {
            F.Name = platform::AnsiToWideAcp(FontManager->SavedFontName(Font));
            if (const TRegFont* R = FontManager->RegFont(Font)) F.Charset = uint8_t(R->Charset);
        }
        // An entry is added even when no branch filled it in; leaving one out would shift the
        // numbers of the fonts after it.
        Fonts.push_back(F);
    }
    SetTable(TFibTable::Sttbfffn, EncodeFontTable(Fonts));
}

// ---- Styles ----------------------------------------------------------------------------------

void TWordWriter::NumberStyles() {
    // Fills StyleNumbers, indexed by the program's style index. Without a style table it ends up
    // empty.
    const int32_t Count = Doc.Styles ? Doc.Styles->Count() : 0;
    StyleNumbers.assign(size_t(Count), 0);
    std::vector<bool> Taken(16, false);
    // These numbers belong to the character styles that WriteStyleSheet adds by itself, so they
    // are marked as taken before any document style is numbered.
    Taken[DefaultParagraphFontIstd] = Taken[FootnoteRefIstd] = Taken[EndnoteRefIstd] = true;
    uint16_t Next = 15;
    for (int32_t I = 0; I < Count; ++I) {
        const int32_t Id = (*Doc.Styles)[I].BuiltInId;
        // A built-in style with an id from 0 to 9 keeps that id as its number if it is still free.
        // A second style with the same id, or one with any other id, gets the next number from 15
        // on: with 0 and 1 free, the ids 0, 1, 1, -1 give the numbers 0, 1, 15, 16.
        if (Id >= 0 && Id <= 9 && !Taken[size_t(Id)]) {
            StyleNumbers[size_t(I)] = uint16_t(Id);
            Taken[size_t(Id)] = true;
        } else {
            StyleNumbers[size_t(I)] = Next++;
        }
    }
}

// Needs StyleNumbers from NumberStyles. A style's number is its position in the sheet, so the
// sheet is first sized and filled with empty entries, then the document's styles are put in their
// slots, and the fixed character styles come last.
void TWordWriter::WriteStyleSheet() {
    // Starting from the endnote reference style keeps a slot for it even when the document has no
    // styles.
    uint16_t Highest = EndnoteRefIstd;
    for (uint16_t N : StyleNumbers)
        Highest = std::max(Highest, N);
    TStsh Sheet;
    // One more than the highest number, since numbers start at 0, and at least 15. A highest
    // number of 16 gives 17 slots.
    const uint16_t Cstd = std::max<uint16_t>(15, uint16_t(Highest + 1));
    Sheet.Stshi = WriterStshi(Cstd);
    Sheet.Styles.assign(Cstd, TStd{});
    // Numbers that no style uses remain as empty entries, which keeps the later styles at their
    // own positions.
    for (TStd& Std : Sheet.Styles)
        Std.Empty = true;

    const int32_t Count = Doc.Styles ? Doc.Styles->Count() : 0;
    for (int32_t I = 0; I < Count; ++I) {
        const TStyle& Style = (*Doc.Styles)[I];
        TStd Std;
        const uint16_t Own = StyleNumberOf(I);
        // This range is wider than the one in NumberStyles: a style with id 30 is numbered from 15
        // on but still carries 30 as its built-in identifier.
        const bool BuiltIn = Style.BuiltInId >= 0 && Style.BuiltInId <= 90;
        Std.Sti = BuiltIn ? uint16_t(Style.BuiltInId) : StiUser;
        Std.BuiltInFlag = BuiltIn;
        Std.Kind = 1;
        Std.BasedOn =
            Doc.Styles->IsValidIndex(Style.BasedOn) ? StyleNumberOf(Style.BasedOn) : IstdNil;
        // A style without a valid next style is followed by itself.
        Std.Next = Doc.Styles->IsValidIndex(Style.NextStyle) ? StyleNumberOf(Style.NextStyle) : Own;
        Std.StoredName = platform::AnsiToWideAcp(Style.Name);
        // What the style adds to the style it is based on.
        TCharFormat C = DefaultCharFormat, BaseC = DefaultCharFormat;
        TParFormat P = DefaultParFormat, BaseP = DefaultParFormat;
        // Both sides start from the same defaults and are resolved in full before they are
        // compared, so a value inherited through several styles cancels out. If the base resolves
        // to size 24 and the style to 28, the size is a difference; if both give 24, it is not.
        Style.GetEffectiveFormats(&C, &P, 0);
        if (Doc.Styles->IsValidIndex(Style.BasedOn)) {
            (*Doc.Styles)[Style.BasedOn].GetEffectiveFormats(&BaseC, &BaseP, 0);
        } else {
            // A style based on none starts, when read, from the format's own defaults: 10 pt
            // and widow control on. What differs from those is written.
            BaseC.Size = 20;
            BaseP.WidowControl = 1;
        }
        CharFormatDiff(C, BaseC);
        C.CharStyle = NotSet;
        ParFormatDiff(P, BaseP);
        P.Style = I;
        // List and tab table come from the style's own format, not from the comparison with the
        // base, so these two lines must stay after ParFormatDiff.
        P.List = Style.ParFormat.List;
        if (!Style.ParFormat.HasList()) P.List = NotSet;
        P.TabTable = Style.ParFormat.TabTable;
        std::vector<uint8_t> Par = ParProps(P, true, I, NotSet);
        Std.ParIstd = Own;
        // The first two bytes from ParProps are the style number, which ParIstd already holds, so
        // the codes start after them.
        Std.ParCodes.assign(Par.begin() + 2, Par.end());
        Std.ChpCodes = CharProps(C);
        if (Own < Sheet.Styles.size()) Sheet.Styles[Own] = Std;
    }

    // The character styles every written file carries.
    const auto CharStyle = [&](uint16_t Number, uint16_t Sti, const char16_t* Name,
                               const TCharFormat* Format) {
        // With no Format the style has no base and no codes. Otherwise it is based on Default
        // Paragraph Font and carries what differs from the default character format.
        TStd Std;
        Std.Sti = Sti;
        Std.BuiltInFlag = Sti <= 90;
        Std.Kind = 2;
        Std.GroupCount = 1;
        Std.BasedOn = Format ? DefaultParagraphFontIstd : IstdNil;
        Std.Next = Number;
        Std.StoredName = Name;
        if (Format) {
            TCharFormat C = *Format;
            CharFormatDiff(C, DefaultCharFormat);
            C.CharStyle = NotSet;
            Std.ChpCodes = CharProps(C);
        }
        // These entries are stored after the document's styles, so they hold their slots whatever
        // was put there before.
        Sheet.Styles[Number] = Std;
    };
    CharStyle(DefaultParagraphFontIstd, 65, u"Default Paragraph Font", nullptr);
    CharStyle(FootnoteRefIstd, 38, u"Footnote Reference", &Doc.FootnoteMarkFormat);
    CharStyle(EndnoteRefIstd, 42, u"Endnote Reference", &Doc.EndnoteMarkFormat);
    SetTable(TFibTable::Stshf, EncodeStsh(Sheet));
}

// ---- Lists -----------------------------------------------------------------------------------

void TWordWriter::WriteLists() {
    // A document without lists gets none of the three list tables.
    if (Lists.empty()) return;
    std::vector<TLstf> Defs;
    std::vector<TLfo> Lfos;
    for (size_t I = 0; I < Lists.size(); ++I) {
        const TAutoList& List = *Lists[I];
        TLstf Def;
        // Identifiers start at 65536 for the first list and rise by one, so they are distinct
        // within the file. The list's entry in the second table repeats the same value below.
        Def.Lsid = uint32_t(I + 1) + 65535;
        Def.Flags = List.SingleLevel ? 1 : 0;
        const int Levels = List.SingleLevel ? 1 : ListLevelCount;
        for (int L = 0; L < Levels; ++L) {
            const TListLevel& Level = List.Levels[size_t(L)];
            TLvl Lvl;
            Lvl.Start = uint32_t(Level.Start);
            Lvl.Nfc = uint8_t(Level.NumberFormat);
            // The alignment takes the two low bits, Legal adds 4 and NoRestart adds 8: alignment 1
            // with Legal set gives 5.
            Lvl.Flags = uint8_t((Level.NumberAlignment & 3) | (Level.Legal ? 4 : 0) |
                                (Level.NoRestart ? 8 : 0));
            const std::string Places = BuildLevelNumbers(Level.LevelText);
            for (size_t K = 0; K < Places.size() && K < Lvl.Placeholders.size(); ++K)
                Lvl.Placeholders[K] = uint8_t(Places[K]);
            Lvl.Follow = Level.Follow;
            TParFormat P = Level.ParFormat;
            // The tab table is taken out of the copy before ParProps runs, because the level's
            // tabs are appended below as a code of their own. Leaving it in would hand the same
            // tabs to ParProps as well.
            const int32_t Tabs = P.TabTable;
            P.TabTable = NotSet;
            Lvl.ParCodes = ParProps(P, true, -1, NotSet);
            if (Tabs != NotSet && Tabs != -1 && TabManager)
                if (const TTabTable* T = TabManager->GetTable(Tabs)) {
                    std::vector<uint8_t> Op;
                    // At 50 tabs the operand is 2 + 50 * 3 = 152 bytes, which still fits the
                    // single length byte written in front of it.
                    const size_t N = std::min<size_t>(T->Tabs.size(), 50);
                    PutU8(Op, 0);
                    PutU8(Op, uint8_t(N));
                    // All positions come first, two bytes each, and then one byte per tab, so the
                    // two loops cannot be merged. Two tabs make an operand of 2 + 4 + 2 = 8 bytes.
                    for (size_t K = 0; K < N; ++K)
                        PutU16(Op, uint16_t(TabPosition(T->Tabs[K])));
                    for (size_t K = 0; K < N; ++K)
                        PutU8(Op,
                              uint8_t((TabKind(T->Tabs[K]) & 7) | (TabLeader(T->Tabs[K]) << 3)));
                    PutU16(Lvl.ParCodes, 0xC615);
                    PutU8(Lvl.ParCodes, uint8_t(Op.size()));
                    Lvl.ParCodes.insert(Lvl.ParCodes.end(), Op.begin(), Op.end());
                }
            // A level's style number is not part of its list.
            if (P.Style != NotSet && Lvl.ParCodes.size() >= 2)
                Lvl.ParCodes.erase(Lvl.ParCodes.begin(), Lvl.ParCodes.begin() + 2);
            TCharFormat C = Level.CharFormat;
            C.CharStyle = NotSet;
            Lvl.ChpCodes = CharProps(C);
            // Both codes are written for every level, with or without a picture number in
            // BulletNumbers: 3 gives the values 3 and 1, while a negative number gives 0 and 0.
            const int32_t Bullet = BulletNumbers[I][size_t(L)];
            Code32(Lvl.ChpCodes, 0x6887, uint32_t(std::max(Bullet, 0)));
            Code16(Lvl.ChpCodes, 0x4888, Bullet >= 0 ? 1 : 0);
            // A symbol font's character (U+F000 to U+F0FF) goes as its byte, as the reader
            // takes it: the file read back and written again has the same level text.
            Lvl.Text = Level.LevelText;
            // The change is made in the level's copy of the text, so the document's list keeps its
            // characters. U+F0B7, for example, is written as U+00B7.
            for (char16_t& C : Lvl.Text)
                if (C >= 0xF000 && C <= 0xF0FF) C = char16_t(C & 0xFF);
            Def.Levels.push_back(Lvl);
        }
        Defs.push_back(Def);
        TLfo Lfo;
        Lfo.Lsid = Def.Lsid;
        Lfos.push_back(Lfo);
    }
    SetTable(TFibTable::PlfLst, EncodePlfLst(Defs));
    SetTable(TFibTable::PlfLfo, EncodePlfLfo(Lfos));
    TSttb Names;
    // One empty name per list keeps this table as long as the list table.
    Names.Strings.assign(Lists.size(), std::u16string());
    SetTable(TFibTable::SttbListNames, EncodeSttb(Names));
}

// ---- Sections --------------------------------------------------------------------------------

std::vector<uint8_t> TWordWriter::SectionProps(const TSection& Section,
                                               const TSection* Preceding) const {
    // Codes are appended in a fixed order. Page size, margins and note settings are written for
    // each section; many of the others only when the value differs from the one tested here.
    std::vector<uint8_t> L;
    const TPageSetup& P = Section.PageSetup;
    const TSectionFormat& F = Section.Format;
    if (P.Landscape()) Code8(L, 0x301D, 2);
    Code16(L, 0xB01F, P.PageWidth);
    Code16(L, 0xB020, P.PageHeight);
    Code16(L, 0xB021, P.LeftMargin);
    Code16(L, 0xB022, P.RightMargin);
    Code16(L, 0x9023, P.TopMargin);
    Code16(L, 0x9024, P.BottomMargin);
    if (P.HeaderDistance != 720) Code16(L, 0xB017, P.HeaderDistance);
    if (P.FooterDistance != 720) Code16(L, 0xB018, P.FooterDistance);
    if (P.DifferentFirstPage) Code8(L, 0x300A, 1);
    if (P.SuppressEndnotes) Code8(L, 0x3012, 0);
    // The number stored is one less than the column count: three columns write 2. A count below 1
    // is treated as one column.
    if (F.ColumnCount != 1) Code16(L, 0x500B, std::max(F.ColumnCount, 1) - 1);
    // A section's break kind is that of the break that ends the section before it (the first
    // section starts the document: no break).
    const uint8_t Bkc = Preceding ? BreakKindToWord(Preceding->Format.Kind()) : 2;
    if (Bkc != 2) Code8(L, 0x3009, Bkc);
    if (F.ColumnCount > 1) {
        if (F.EqualColumns != 1) Code8(L, 0x3005, uint8_t(F.EqualColumns));
        if (F.ColumnSpacing != 720) Code16(L, 0x900C, F.ColumnSpacing);
        if (!F.EqualColumns) {
            // The limit keeps the index inside the Columns array when the count is larger than the
            // array.
            const int32_t N = std::min<int32_t>(F.ColumnCount, MaxSectionColumns);
            for (int32_t C = 0; C < N; ++C) {
                PutU16(L, 0xF203);
                PutU8(L, uint8_t(C));
                PutU16(L, uint16_t(F.Columns[size_t(C)].Width));
                // The last column has no spacing after it: three columns write three widths and
                // two spacings.
                if (C + 1 < N) {
                    PutU16(L, 0xF204);
                    PutU8(L, uint8_t(C));
                    PutU16(L, uint16_t(F.Columns[size_t(C)].SpacingAfter));
                }
            }
        }
        if (F.LineBetween) Code8(L, 0x3019, 1);
    }
    Code8(L, 0x300E, uint8_t(PageNumberFormatToWord(Section.PageNumberFormat & 0xFF)));
    // A start of -1 means the section sets no page number of its own, and neither code is written.
    if (Section.PageNumberStart != -1) {
        Code8(L, 0x3011, 1);
        Code16(L, 0x501C, Section.PageNumberStart);
    }
    const TNoteSettings& Fn = Section.FootnoteSettings;
    const TNoteSettings& En = Section.EndnoteSettings;
    // The position is written here for footnotes only; that of endnotes goes into the document
    // properties in WriteDop.
    Code8(L, 0x303B, uint8_t(Fn.Position));
    Code16(L, 0x5040, Fn.NumberFormat);
    Code16(L, 0x503F, Fn.StartNumber);
    Code8(L, 0x303C, Fn.Restart);
    Code16(L, 0x5042, En.NumberFormat);
    Code16(L, 0x5041, En.StartNumber);
    Code8(L, 0x303E, En.Restart);
    return L;
}

// ---- Document properties and summary strings -------------------------------------------------

void TWordWriter::WriteDop() {
    TDop D;
    // The page and note settings that hold for the whole document are taken from the first section
    // written. Without a section, those fields keep the defaults of TDop.
    const TSection* First = RangeSections.empty() ? nullptr : RangeSections.front();
    if (First) {
        D.FacingPages = First->PageSetup.DifferentOddEven;
        D.MirrorMargins = First->PageSetup.MirrorMargins;
        D.FootnotePosition = uint8_t(First->FootnoteSettings.Position & 3);
        D.FootnoteRestart = First->FootnoteSettings.Restart & 3;
        D.FootnoteStart = uint16_t(First->FootnoteSettings.StartNumber);
        D.EndnoteRestart = First->EndnoteSettings.Restart & 3;
        D.EndnoteStart = uint16_t(First->EndnoteSettings.StartNumber);
        D.EndnotePosition = uint8_t(First->EndnoteSettings.Position & 3);
        D.FootnoteFormat97 = uint16_t(First->FootnoteSettings.NumberFormat);
        D.EndnoteFormat97 = uint16_t(First->EndnoteSettings.NumberFormat);
    }
    D.DefaultTab = uint16_t(Doc.DefaultTab);
    // HyphenationSettings holds flag bits in its first entry, the hyphenation zone in the second
    // and the limit of consecutive hyphens in the third.
    D.AutoHyphenation = (Doc.HyphenationSettings[0] & TDoc::HyphAutomatic) != 0;
    D.HyphenateCaps = (Doc.HyphenationSettings[0] & TDoc::HyphCapitals) != 0;
    D.HyphenationZone = uint16_t(Doc.HyphenationSettings[1]);
    D.ConsecutiveHyphens = uint16_t(Doc.HyphenationSettings[2]);
    D.Language = uint16_t(Doc.DefaultLanguage);
    D.Created = DateTimeToWordDate(Doc.Created);
    D.Revised = DateTimeToWordDate(Doc.Changed);
    D.Printed = DateTimeToWordDate(Doc.Printed);
    // The zoom of the normal view while the print preview shows.
    const TDocLayout& Layout = DocLayout(Doc);
    const bool Preview = Layout.PrintPreview;
    // Zoom and fit mode must come from the same source, so both lines test Preview. The zoom is
    // held between 10 and 500 percent: 800 is written as 500.
    D.ZoomPercent = uint16_t(std::clamp(Preview ? Layout.NormalZoom.Zoom : Layout.Zoom, 10, 500));
    D.ZoomKind = FitModeToZoomKind(Preview ? Layout.NormalZoom.FitMode : Layout.FitMode);
    SetTable(TFibTable::Dop, EncodeDop(D));
}

void TWordWriter::WriteSummary() {
    TSttb Sttb;
    // The strings are found by position, so all 18 are present and the unused ones stay empty.
    Sttb.Strings.assign(18, std::u16string());
    Sttb.Strings[2] = Doc.Title;
    Sttb.Strings[3] = Doc.Subject;
    Sttb.Strings[4] = Doc.Keywords;
    Sttb.Strings[5] = Doc.Comments;
    Sttb.Strings[6] = Doc.Author;
    // Left empty when the last person to save is the author. The stream below is given the name in
    // both cases.
    if (Doc.LastSavedBy != Doc.Author) Sttb.Strings[7] = Doc.LastSavedBy;
    SetTable(TFibTable::SttbfAssoc, EncodeSttb(Sttb));
    // Other programs take the title and author from the summary information stream, not
    // from the strings above: the same properties go there too.
    const std::vector<uint8_t> Set = EncodeSummaryInformation({{SummaryTitle, Doc.Title},
                                                               {SummarySubject, Doc.Subject},
                                                               {SummaryAuthor, Doc.Author},
                                                               {SummaryKeywords, Doc.Keywords},
                                                               {SummaryComments, Doc.Comments},
                                                               {SummaryLastAuthor, Doc.LastSavedBy}});
    platform::TStorageWriteStream* Stream = Cf.CreateStream(u"\x05SummaryInformation");
    // Without the stream the whole write is marked as failed, although the strings table has
    // already been set.
    if (!Stream) {
        Failed = true;
        return;
    }
    Write(Set.data(), Set.size(), Stream);
}

} // namespace mv::word
