// The Word 97 writer's text part: the file and its streams, the order of writing, the text of
// all stories with its piece, the character and paragraph pages, fields, bookmarks, notes,
// headers, footers and sections.
#include "formats/word/WordWriter.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/DocFiles.h"
#include "files/WrittenRange.h"
#include "formats/word/WordWriterState.h"
#include "foundation/Colors.h"
#include "foundation/Exceptions.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"

namespace mv::word {

namespace {

// NotSet is the lowest int32 value, so 0, -1 and false count as set and are written out like any
// other value.
bool IsSet(int32_t V) {
    return V != NotSet;
}

// The byte codes of the character booleans, by character format field.
struct TCharToggle {
    int Field;
    uint16_t Code;
};
// The rows' order is the order in which CharProps puts the codes into a run's list. The underline
// colour is tied to the cfUnderline row, so taking that row out would lose the colour as well.
constexpr TCharToggle CharToggles[] = {
    {cfBold, 0x0835},      {cfItalic, 0x0836},    {cfStrike, 0x0837},  {cfDoubleStrike, 0x2A53},
    {cfUnderline, 0x2A3E}, {cfSmallCaps, 0x083A}, {cfAllCaps, 0x083B}, {cfShadow, 0x0839},
    {cfOutline, 0x0838},   {cfEmboss, 0x0858},    {cfEngrave, 0x0854},
};

// The positions of a table's stops, clearing stops included. The result is empty when there is no
// tab manager, the table is not set or GetTable finds none.
std::vector<int32_t> TabPositions(int32_t Table) {
    std::vector<int32_t> Out;
    if (const TTabTable* T = TabManager && IsSet(Table) ? TabManager->GetTable(Table) : nullptr)
        for (TTabStop Tab : T->Tabs)
            Out.push_back(TabPosition(Tab));
    return Out;
}
// The stops of a table that the file can hold: a stop that clears an inherited one (kind 5)
// is no stop of its own; the inherited stop it clears is deleted by the tab changes.
std::vector<TTabStop> TabStops(int32_t Table) {
    std::vector<TTabStop> Out;
    if (const TTabTable* T = TabManager && IsSet(Table) ? TabManager->GetTable(Table) : nullptr)
        for (TTabStop Tab : T->Tabs)
            if (TabKind(Tab) != 5) Out.push_back(Tab);
    return Out;
}
// Packs a stop into one byte: the kind in bits 0 to 2, the leader from bit 3 up. Kind 2 with
// leader 1 gives 2 | 8 = 10.
uint8_t TabDescriptor(TTabStop Tab) {
    return uint8_t((TabKind(Tab) & 7) | (TabLeader(Tab) << 3));
}

} // namespace

TWordWriter::TWordWriter(TSaveState& State) : S(State), Doc(State.Doc) {}

// ---- Property lists --------------------------------------------------------------------------

std::vector<uint8_t> TWordWriter::CharProps(const TCharFormat& F) const {
    // Fields that are not set add nothing, so a run that matches its style gives an empty list,
    // which FlushChpx stores as a run without properties. The note reference style comes first,
    // ahead of the run's direct formatting; NoteRefState is 0 outside a reference, 1 for footnotes
    // and 2 for endnotes.
    std::vector<uint8_t> L;
    if (NoteRefState) Code16(L, 0x4A30, NoteRefState == 2 ? EndnoteRefIstd : FootnoteRefIstd);
    if (IsSet(F.Font)) {
        Code16(L, 0x4A4F, FontNumberOf(F.Font));
        Code16(L, 0x4A51, FontNumberOf(F.Font));
    }
    if (IsSet(F.Size)) Code16(L, 0x4A43, F.Size);
    for (const TCharToggle& T : CharToggles) {
        if (IsSet(F[T.Field])) Code8(L, T.Code, uint8_t(F[T.Field]));
        // Tested apart from the underline value itself: a run can change just the colour of an
        // underline it takes from its style.
        if (T.Field == cfUnderline && IsSet(F.UnderlineColor))
            Code32(L, 0x6877, uint32_t(F.UnderlineColor));
    }
    // A text colour is written twice, as a one-byte colour index and as the full 32-bit value. The
    // highlight below has just the index.
    if (IsSet(F.Color)) {
        Code8(L, 0x2A42, uint8_t(ColorToWordColorIndex(TColor(F.Color))));
        Code32(L, 0x6870, uint32_t(F.Color));
    }
    if (IsSet(F.Highlight)) Code8(L, 0x2A0C, uint8_t(ColorToWordColorIndex(TColor(F.Highlight))));
    if (IsSet(F.Script)) Code8(L, 0x2A48, uint8_t(F.Script));
    if (IsSet(F.Scale)) Code16(L, 0x4852, F.Scale);
    if (IsSet(F.Spacing)) Code16(L, 0x8840, F.Spacing);
    // The offset is doubled on the way out: 3 is written as 6.
    if (IsSet(F.VertOffset)) Code16(L, 0x4845, F.VertOffset * 2);
    if (IsSet(F.Kerning)) Code16(L, 0x484B, F.Kerning);
    if (IsSet(F.Language)) {
        Code16(L, 0x486D, F.Language);
        Code16(L, 0x4873, F.Language);
    }
    return L;
}

std::vector<uint8_t> TWordWriter::ParProps(const TParFormat& Given, bool ForStyle,
                                           int32_t StyleIndex, int32_t OwnTabTable) const {
    // A paragraph or style that names its list takes every field the list's level sets
    // when it is read; fields equal to the level's are left to it, so that a file read and
    // written again keeps its bytes.
    TParFormat F = Given;
    if (IsSet(F.List) && F.HasList())
        if (const TAutoList* List = F.GetList()) {
            // A list without a level of its own is compared with level 0.
            const TParFormat& Level = List->LevelOf(IsSet(F.ListLevel) ? F.ListLevel : 0).ParFormat;
            for (int I = 0; I < ParFormatFieldCount; ++I) {
                // The style, list, level and tabs have code of their own further down. Line
                // spacing and its rule mean something only together, so they are left out here and
                // compared as a pair after the loop.
                if (I == pfStyle || I == pfTabTable || I == pfList || I == pfListLevel ||
                    I == pfLineSpacing || I == pfLineSpacingRule)
                    continue;
                if (IsSet(F[I]) && F[I] == Level[I]) F[I] = NotSet;
            }
            // A rule that is not set counts as 1, the same value that is written for it below.
            // Spacing 240 without a rule therefore equals a level's 240 with rule 1, and both
            // fields are dropped; if just one of the two differs, both stay.
            if (IsSet(F.LineSpacing) && F.LineSpacing == Level.LineSpacing &&
                (IsSet(F.LineSpacingRule) ? F.LineSpacingRule : 1) == Level.LineSpacingRule) {
                F.LineSpacing = NotSet;
                F.LineSpacingRule = NotSet;
            }
        }
    std::vector<uint8_t> L;
    // The style number has no code in front of it and must stay the first thing in the list:
    // AddPapx takes the first two bytes as the style and the rest as property codes.
    if (IsSet(F.Style)) PutU16(L, StyleNumberOf(F.Style));
    if (IsSet(F.ListLevel)) Code8(L, 0x260A, uint8_t(std::clamp(F.ListLevel, 0, 8)));
    // List 0 is written too: a paragraph of a list style that is in no list says so.
    if (IsSet(F.List)) Code16(L, 0x460B, F.HasList() ? ListNumberOf(F.GetList()) : 0);
    if (IsSet(F.FirstIndent)) {
        Code16(L, 0x8411, F.FirstIndent);
        Code16(L, 0x8460, F.FirstIndent);
    }
    if (IsSet(F.LeftIndent)) {
        Code16(L, 0x840F, F.LeftIndent);
        Code16(L, 0x845E, F.LeftIndent);
    }
    // One code with a four-byte operand: the spacing, then the rule.
    if (IsSet(F.LineSpacing)) {
        PutU16(L, 0x6412);
        PutU16(L, uint16_t(F.LineSpacing));
        PutU16(L, uint16_t(IsSet(F.LineSpacingRule) ? F.LineSpacingRule : 1));
    }
    if (IsSet(F.RightIndent)) {
        Code16(L, 0x840E, F.RightIndent);
        Code16(L, 0x845D, F.RightIndent);
    }
    if (IsSet(F.Alignment)) {
        Code8(L, 0x2403, uint8_t(F.Alignment));
        Code8(L, 0x2461, uint8_t(F.Alignment));
    }
    if (IsSet(F.KeepWithNext)) Code8(L, 0x2406, uint8_t(F.KeepWithNext));
    if (IsSet(F.KeepTogether)) Code8(L, 0x2405, uint8_t(F.KeepTogether));
    if (IsSet(F.PageBreakBefore)) Code8(L, 0x2407, uint8_t(F.PageBreakBefore));
    if (IsSet(F.WidowControl)) Code8(L, 0x2431, uint8_t(F.WidowControl));
    if (IsSet(F.NoHyphenation)) Code8(L, 0x242A, uint8_t(F.NoHyphenation));
    // The automatic flag is written with a plain value too, so that a paragraph can switch off
    // automatic spacing it would inherit. A value of 120 gives 120 and flag 0; AutoSpacing gives
    // 280 and flag 1.
    const auto Spacing = [&](int32_t V, uint16_t Code, uint16_t AutoCode) {
        if (!IsSet(V)) return;
        Code16(L, Code, V == AutoSpacing ? 280 : V);
        Code8(L, AutoCode, V == AutoSpacing ? 1 : 0);
    };
    Spacing(F.SpaceBefore, 0xA413, 0x245B);
    Spacing(F.SpaceAfter, 0xA414, 0x245C);
    const TStyleList* Styles = Doc.Styles.get();
    const TStyle* Style =
        Styles && Styles->IsValidIndex(StyleIndex) ? &(*Styles)[StyleIndex] : nullptr;
    // A heading style gets no outline level code, nor does a paragraph of one, even when the field
    // is set.
    if (IsSet(F.OutlineLevel) && !(Style && Style->IsHeading()))
        Code8(L, 0x2640, uint8_t(F.OutlineLevel));

    // Tab changes.
    std::vector<int32_t> Deleted;
    std::vector<TTabStop> Added;
    bool WriteTabs = false;
    // A style states its tabs against the styles it is based on: the positions found along the
    // chain are deleted, each once, and its own stops are added. With 720 and 1440 inherited and
    // 720 and 2160 its own, 720 and 1440 are deleted, then 720 and 2160 added. A style whose table
    // is not set or is -1 writes no tab changes.
    if (ForStyle) {
        if (IsSet(F.TabTable) && F.TabTable != -1 && Style && Styles) {
            WriteTabs = true;
            std::vector<int32_t> Chain;
            Styles->GetBasedOnChain(StyleIndex, Chain);
            for (int32_t C : Chain) {
                if (C == StyleIndex || !Styles->IsValidIndex(C)) continue;
                for (int32_t P : TabPositions((*Styles)[C].ParFormat.TabTable))
                    if (std::find(Deleted.begin(), Deleted.end(), P) == Deleted.end())
                        Deleted.push_back(P);
            }
            Added = TabStops(F.TabTable);
            // Nothing to delete or add says nothing.
            WriteTabs = !Deleted.empty() || !Added.empty();
        }
    } else {
        // A paragraph is compared with the resolved stops of its style, and just the difference is
        // written. OwnTabTable is the paragraph's full table, because F.TabTable has already been
        // through the comparison with the style in ParagraphProps.
        TParFormat Resolved = DefaultParFormat;
        if (Style) Style->GetEffectiveFormats(nullptr, &Resolved, 0);
        const bool StyleTabs = IsSet(Resolved.TabTable) && Resolved.TabTable != -1;
        const bool OwnTabs = IsSet(OwnTabTable) && OwnTabTable != -1;
        if (OwnTabs || StyleTabs) {
            const std::vector<TTabStop> Own = TabStops(OwnTabTable);
            const std::vector<TTabStop> Base = TabStops(Resolved.TabTable);
            const auto HasPos = [](const std::vector<TTabStop>& V, int32_t P) {
                return std::any_of(V.begin(), V.end(),
                                   [&](TTabStop T) { return TabPosition(T) == P; });
            };
            // Style stops at 720 and 1440 against own stops at 720 with another kind and at 2160:
            // 1440 is deleted, 720 is added again with its new kind, and 2160 is added. A stop
            // that is the same on both sides appears in neither list.
            for (TTabStop T : Base)
                if (!HasPos(Own, TabPosition(T))) Deleted.push_back(TabPosition(T));
            for (TTabStop T : Own)
                if (!HasPos(Base, TabPosition(T)) ||
                    std::find(Base.begin(), Base.end(), T) == Base.end())
                    Added.push_back(T);
            WriteTabs = !Deleted.empty() || !Added.empty();
        }
    }
    if (WriteTabs) {
        // The operand's length byte counts at most 255 bytes.
        Deleted.resize(std::min<size_t>(Deleted.size(), 50));
        // With 50 of each the operand takes 1 + 100 + 1 + 100 + 50 = 252 bytes; 51 of each would
        // need 257 and overflow the length byte. Entries after the fiftieth are dropped.
        Added.resize(std::min<size_t>(Added.size(), 50));
        std::vector<uint8_t> Op;
        PutU8(Op, uint8_t(Deleted.size()));
        for (int32_t P : Deleted)
            PutU16(Op, uint16_t(P));
        PutU8(Op, uint8_t(Added.size()));
        for (TTabStop T : Added)
            PutU16(Op, uint16_t(TabPosition(T)));
        // The descriptors form a second array behind the positions, in the same order, so this
        // loop cannot be merged with the one before it.
        for (TTabStop T : Added)
            PutU8(Op, TabDescriptor(T));
        PutU16(L, 0xC60D);
        PutU8(L, uint8_t(Op.size()));
        L.insert(L.end(), Op.begin(), Op.end());
    }
    if (IsSet(F.InTable) && F.InTable) Code8(L, 0x2416, 1);
    return L;
}

// Depends on FontNumbers, so NumberFonts has to run before properties are made. An index out of
// range or a font without a number falls back to font 0.
uint16_t TWordWriter::FontNumberOf(int32_t Font) const {
    if (Font >= 0 && size_t(Font) < FontNumbers.size() && FontNumbers[size_t(Font)] >= 0)
        return uint16_t(FontNumbers[size_t(Font)]);
    return 0;
}

// An index outside StyleNumbers, NotSet included, gives style 0.
uint16_t TWordWriter::StyleNumberOf(int32_t StyleIndex) const {
    if (StyleIndex >= 0 && size_t(StyleIndex) < StyleNumbers.size())
        return StyleNumbers[size_t(StyleIndex)];
    return 0;
}

// List numbers start at 1, in the order of Lists: the third list is number 3. 0 stands for no
// list, which is also the answer for a list that is not among those collected in Build.
uint16_t TWordWriter::ListNumberOf(const TAutoList* List) const {
    const auto It = std::find(Lists.begin(), Lists.end(), List);
    return It == Lists.end() ? 0 : uint16_t(It - Lists.begin() + 1);
}

// ---- Output ----------------------------------------------------------------------------------

void TWordWriter::Write(const void* Data, size_t Count, platform::TStorageWriteStream* To) {
    // A failed write is remembered, not reported to the caller. Writing may go on for a while
    // after it; the paragraph loops stop at Failed, and Build returns false at the end.
    if (!To->Write(Data, Count)) Failed = true;
}

// Writes one character, low byte first in Unicode mode. In 8-bit mode the upper byte is cut off,
// so callers have to pass a value that fits one byte, as WriteParagraph does with 151 in place of
// 0x2014.
void TWordWriter::PutChar(char16_t C) {
    if (Unicode) {
        const uint8_t B[2] = {uint8_t(C), uint8_t(C >> 8)};
        Write(B, 2, DocStream);
    } else {
        const uint8_t B = uint8_t(C);
        Write(&B, 1, DocStream);
    }
}

// In 8-bit mode the bytes go out as they are. In Unicode mode they are converted with CodePage,
// which has to follow the current font; a stale value would turn the text into other letters.
void TWordWriter::PutText8(std::string_view Bytes) {
    if (!Unicode) {
        Write(Bytes.data(), Bytes.size(), DocStream);
        return;
    }
    for (char16_t C : platform::MultiByteToWide(CodePage, Bytes))
        PutChar(C);
}

// Settles one mode for the whole file, which has a single piece and so a single character size.
// The scan covers the whole document, not just the range being saved, so notes, headers and
// footers are judged along with the main text.
bool TWordWriter::DecideUnicode() const {
    for (int32_t I = 0; I < Doc.ParCount(); ++I) {
        const std::span<const uint8_t> Text = Doc.Par(I).Text.Bytes();
        uint32_t Page = FontCodePage(DefaultCharFormat.Font);
        for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
            const TTextItem Item = TextItemAt(Text, Pos);
            if (Item.Code == TTextItem::Plain) {
                for (int32_t K = 0; K < Item.Len; ++K) {
                    const uint8_t B = Text[size_t(Pos + K)];
                    // Byte 0xE9 under page 1252 can stay 8-bit, while under page 1251 it makes the
                    // file Unicode. Byte 0x80 does so under any page.
                    if (B >= 0x80 && (B == 0x80 || Page != 1252)) return true;
                }
            } else if (Item.Code == cfFont) {
                Page = FontCodePage(Item.Value);
            } else if (Item.Code == rcUnicodeChar) {
                return true;
            } else if (Item.Code == rcSpecialChar &&
                       (Item.Value == scEnSpace || Item.Value == scEmSpace ||
                        Item.Value == scQuarterEmSpace)) {
                // In 8-bit text these three spaces would shrink to an ordinary space.
                return true;
            }
            // Moves on by at least one byte, so an item of length 0 cannot hold the loop in place.
            Pos += std::max<int32_t>(Item.Len, 1);
        }
    }
    return false;
}

// ---- Runs and pages --------------------------------------------------------------------------

void TWordWriter::AddChpx(uint32_t EndFc, const std::vector<uint8_t>& Props) {
    // A run whose written properties equal those of the run before it continues that run:
    // formats that differ only in what the file does not keep make one run, as they do
    // when the file is read back and saved again.
    if (PendingChpx && PendingChpxProps == Props) {
        PendingChpxEnd = EndFc;
        return;
    }
    // The run is held back until one with other properties arrives, since the next run may still
    // extend it. The last one stays pending until WriteFkpPages flushes it.
    FlushChpx();
    PendingChpx = true;
    PendingChpxStart = RunStart;
    PendingChpxEnd = EndFc;
    PendingChpxProps = Props;
}

// Puts the pending run on the current page, or closes that page and opens another when it is full.
// A run that does not fit an empty page either makes the save fail.
void TWordWriter::FlushChpx() {
    if (!PendingChpx) return;
    PendingChpx = false;
    const uint32_t EndFc = PendingChpxEnd;
    const std::vector<uint8_t>& Props = PendingChpxProps;
    const TFkpEntry Entry{!Props.empty(), Props};
    // The run's own start matters for the first page alone; later pages start where the page
    // before them ended.
    if (!ChpPage) ChpPage.emplace(TFkpKind::Chpx, PendingChpxStart);
    if (ChpPage->TryAdd(EndFc, Entry)) return;
    // Has to be read before emplace replaces the page. It makes the new page begin at the end of
    // the last stored run, so that the pages join without a gap.
    const uint32_t First = ChpPage->LastFc();
    ChpPages.push_back(ChpPage->Page());
    ChpPage.emplace(TFkpKind::Chpx, First);
    if (!ChpPage->TryAdd(EndFc, Entry)) Failed = true;
}

// Records the properties of one paragraph. A list of LargePapxSize bytes or more is moved to the
// \"Data\" stream, and the page keeps just the style number and a code with the block's offset.
// Equal lists share one block through LargePapx.
void TWordWriter::AddPapx(uint32_t StartFc, uint32_t EndFc, const std::vector<uint8_t>& Props) {
    std::vector<uint8_t> List = Props;
    if (List.size() >= LargePapxSize) {
        // Stored once in "Data"; the page entry points there.
        if (!DataStream) DataStream = Cf.CreateStream(u"Data");
        if (!DataStream) {
            Failed = true;
            return;
        }
        uint32_t At = 0;
        const auto Known = LargePapx.find(List);
        if (Known != LargePapx.end()) {
            At = Known->second;
        } else {
            At = uint32_t(DataStream->Size());
            std::vector<uint8_t> Block;
            // The length leaves out the two bytes of the style number, which stays in the page
            // entry: a list of 600 bytes is stored as the length 598 and 598 bytes of codes.
            PutU16(Block, uint16_t(List.size() - 2));
            Block.insert(Block.end(), List.begin() + 2, List.end());
            DataStream->Seek(At);
            Write(Block.data(), Block.size(), DataStream);
            LargePapx.emplace(List, At);
        }
        // The list is cut down after the lookup and the emplace above, because its full form is
        // the key of LargePapx.
        List.resize(2);
        Code32(List, 0x6646, At);
    }
    const TFkpEntry Entry{true, List};
    if (!PapPage) PapPage.emplace(TFkpKind::Papx, StartFc);
    if (PapPage->TryAdd(EndFc, Entry)) return;
    const uint32_t First = PapPage->LastFc();
    PapPages.push_back(PapPage->Page());
    PapPage.emplace(TFkpKind::Papx, First);
    if (!PapPage->TryAdd(EndFc, Entry)) Failed = true;
}

// The current run's format reduced to what differs from the paragraph style's resolved format.
// BaseChar must belong to the paragraph being written, which SetBase sees to.
TCharFormat TWordWriter::RunChanges() const {
    TCharFormat F = RunFormat;
    CharFormatDiff(F, BaseChar);
    // Another character set of the style's face is a font of its own in the file: without
    // it the text would read back in the style's set.
    if (RunFormat.Font != BaseChar.Font) F.Font = RunFormat.Font;
    F.CharStyle = NotSet;
    return F;
}

// Ends the run at the current position and gives it the properties that hold now. It therefore has
// to be called before RunFormat, BaseChar or NoteRefState changes; otherwise text already written
// would take the new formatting. Without new text since the last run it does nothing.
void TWordWriter::CloseRun() {
    if (Fc() <= RunStart) return;
    AddChpx(Fc(), CharProps(RunChanges()));
    RunStart = Fc();
}

// Writes a character that is a marker and not text, such as 2 for a note reference or 19, 20 and
// 21 for the parts of a field. Closing the run first keeps code 0x0855, which marks the character
// as special, off the text before it.
void TWordWriter::SpecialRun(char16_t C, const std::vector<uint8_t>& Extra) {
    CloseRun();
    PutChar(C);
    std::vector<uint8_t> Props = CharProps(RunChanges());
    Props.insert(Props.end(), Extra.begin(), Extra.end());
    Code8(Props, 0x0855, 1);
    AddChpx(Fc(), Props);
    RunStart = Fc();
}

// Starts from the defaults, so an invalid style index leaves those as the base. BaseStyle is left
// to the callers, which set it right after this call.
void TWordWriter::SetBase(int32_t StyleIndex) {
    BaseChar = DefaultCharFormat;
    BasePar = DefaultParFormat;
    if (Doc.Styles && Doc.Styles->IsValidIndex(StyleIndex))
        (*Doc.Styles)[StyleIndex].GetEffectiveFormats(&BaseChar, &BasePar, 0);
}

// ---- Paragraphs ------------------------------------------------------------------------------

void TWordWriter::WriteParagraphRange(int32_t First, int32_t FirstChar, int32_t Last,
                                      int32_t LastChar) {
    if (First < 0 || Last >= Doc.ParCount() || First > Last) return;
    for (int32_t P = First; P <= Last && !Failed; ++P) {
        // Only the outer paragraphs are cut. A range from paragraph 2, character 5 to paragraph 4,
        // character 3 writes paragraph 2 from 5 on, paragraph 3 whole and paragraph 4 up to 3.
        const int32_t From = P == First ? FirstChar : 0;
        const int32_t To = P == Last ? LastChar : Doc.Par(P).CharCount();
        WriteParagraph(P, From, To, P == Last);
        if (Story == wsMain) {
            ++S.ProgressCount;
            S.ReportSaveProgress();
        }
    }
}

// Writes one paragraph in a single pass over its items: text and special characters go to the
// stream, format records change RunFormat, and objects and fields go to their own methods. After
// that come the mark, if one is still needed, and the paragraph's entry in the pages.
void TWordWriter::WriteParagraph(int32_t Par, int32_t FirstChar, int32_t EndChar,
                                 bool LastOfRange) {
    TPar& P = Doc.Par(Par);
    // Comes before the character count and the text span are taken, because it can change the
    // paragraph's contents.
    P.Normalize();
    LastWrittenPar = &P;
    const int32_t Count = P.CharCount();
    FirstChar = std::clamp(FirstChar, 0, Count);
    EndChar = std::clamp(EndChar, FirstChar, Count);
    // Paragraph entries follow each other without gaps: each starts where the one before it ended,
    // and PapNext carries that position on.
    const uint32_t ParStart = PapNext;

    // Runs compare with the resolved formats of the paragraph's style.
    const int32_t StyleIndex = P.ParFormat.Style;
    // The text written so far belongs to the old style, so its run is closed before the base
    // formats change.
    if (StyleIndex != BaseStyle) {
        CloseRun();
        SetBase(StyleIndex);
        BaseStyle = StyleIndex;
    }

    const std::span<const uint8_t> Text = P.Text.Bytes();
    // The format starts again from the default in a paragraph written from its beginning; one
    // entered in the middle starts with what WrittenTextStart puts in Local. The previous run goes
    // on across the boundary when the two formats agree.
    TCharFormat Local = DefaultCharFormat;
    int32_t Pos = FirstChar > 0 ? WrittenTextStart(P, FirstChar, Local) : 0;
    if (!CharFormatsEqual(Local, RunFormat)) {
        CloseRun();
        RunFormat = Local;
    }
    CodePage = FontCodePage(RunFormat.Font);
    // Never before the start, so that a range of no characters gives an empty loop.
    const int32_t End = std::max(WrittenTextEnd(P, EndChar), Pos);

    uint32_t MarkEnd = 0; // the fc after the paragraph's mark, 0 while none was written
    while (Pos < End && !Failed) {
        const TTextItem Item = TextItemAt(Text, Pos);
        const int32_t Len = std::max<int32_t>(Item.Len, 1);
        if (Item.Code == TTextItem::Plain) {
            const std::string_view Run(reinterpret_cast<const char*>(Text.data()) + Pos,
                                       size_t(std::min(Len, End - Pos)));
            const int32_t Printable = CountLeadingPrintable(Run);
            if (Printable > 0) PutText8(Run.substr(0, size_t(Printable)));
            // A byte that cannot be printed is skipped by itself. For \"ab\", a control byte and
            // \"cd\", the first round writes \"ab\", the second steps over the control byte and
            // the third writes \"cd\".
            Pos += std::max(Printable, 1);
            continue;
        }
        Pos += Len;
        if (!Item.IsRecord()) continue;
        if (IsCharFormatCode(Item.Code)) {
            // Item.Code doubles as the field's index in RunFormat. A record that repeats the
            // current value does not split the run.
            if (RunFormat[Item.Code] != Item.Value) {
                CloseRun();
                RunFormat[Item.Code] = Item.Value;
            }
            if (Item.Code == cfFont) CodePage = FontCodePage(Item.Value);
            continue;
        }
        switch (Item.Code) {
        case rcSpecialChar:
            switch (Item.Value) {
            case scParMark:
                if (LastOfRange && Story == wsMain) WritePictureBullets();
                PutChar(13);
                MarkEnd = Fc();
                break;
            case scColumnBreak:
                PutChar(14);
                break;
            case scLineBreak:
                PutChar(11);
                break;
            case scPageBreak:
                PutChar(12);
                break;
            case scTab:
                PutChar(9);
                break;
            case scNonBreakingSpace:
                PutChar(160);
                break;
            case scNonBreakingHyphen:
                PutChar(30);
                break;
            case scOptionalHyphen:
                PutChar(31);
                break;
            case scEmDash:
                // 151 and 150 are the two dashes in Windows-1252, the character set of 8-bit
                // pieces.
                PutChar(Unicode ? 0x2014 : 151);
                break;
            case scEnDash:
                PutChar(Unicode ? 0x2013 : 150);
                break;
            case scNoteRefMark:
                SpecialRun(2);
                break;
            case scEnSpace:
                PutChar(Unicode ? 0x2002 : ' ');
                break;
            case scEmSpace:
                PutChar(Unicode ? 0x2003 : ' ');
                break;
            case scQuarterEmSpace:
                PutChar(Unicode ? 0x2005 : ' ');
                break;
            default:
                break;
            }
            break;
        case rcUnicodeChar:
            PutChar(char16_t(Item.Value & 0xFFFF));
            break;
        case rcSectionBreak:
            // At the end of the range the break becomes an ordinary paragraph mark, because Build
            // adds the last section itself. Outside the main story sections do not exist, so the
            // break becomes a mark there too.
            if (LastOfRange || Story != wsMain) {
                if (LastOfRange && Story == wsMain) WritePictureBullets();
                PutChar(13);
            } else {
                PutChar(12);
                // Cp() is read after the break character is out, so the section's end includes it.
                SectionList.emplace_back(Cp(),
                                         TControlRecord{Item.Code, Item.Value}.Object<TSection>());
            }
            MarkEnd = Fc();
            break;
        case rcCellEnd:
        case rcRowEnd:
            // Cells and rows end with the same character. MarkEnd stays 0 here, so a paragraph
            // that ends in one of them gets its end from the text position further down.
            PutChar(7);
            break;
        case rcPicture:
        case rcOLEObject:
            WriteObject(TControlRecord{Item.Code, Item.Value});
            break;
        case rcFieldStart:
        case rcFieldEnd:
            if (TField* Field = FieldOfHandle(TControlRecord{Item.Code, Item.Value}.Handle()))
                WriteFieldRecord(Field, Item.Code == rcFieldStart);
            break;
        default:
            break;
        }
    }
    // Fields whose end lies outside the range are closed here, the last one opened first. EndField
    // takes the field out of OpenFields, which is what ends the loop.
    if (LastOfRange)
        while (!OpenFields.empty())
            EndField(OpenFields.back());
    // A paragraph cut by the range still ends with a mark.
    if (EndChar < Count || (MarkEnd == 0 && LastOfRange)) {
        if (LastOfRange && Story == wsMain) WritePictureBullets();
        PutChar(13);
        MarkEnd = Fc();
    }
    if (MarkEnd == 0) MarkEnd = Fc();
    const std::vector<uint8_t> Props = ParagraphProps(P);
    AddPapx(ParStart, MarkEnd, Props);
    PapNext = MarkEnd;
    // Field ends written behind the mark of the range's last paragraph get a mark of their own.
    if (LastOfRange && Fc() > MarkEnd) {
        PutChar(13);
        CloseRun();
        AddPapx(PapNext, Fc(), Props);
        PapNext = Fc();
    }
}

// Builds a paragraph's list in three steps: the difference from the style, the fields its list
// level sets put back, and ParProps, which drops those equal to the level. BasePar must already
// hold the paragraph's style.
std::vector<uint8_t> TWordWriter::ParagraphProps(TPar& P) {
    TParFormat Format = P.ParFormat;
    AddListTabStop(Format);
    TParFormat D = Format;
    ParFormatDiff(D, BasePar);
    // What the list level sets is written again with the paragraph's own value.
    if (const TAutoList* List = Format.HasList() ? Format.GetList() : nullptr) {
        // Take a style indent of 360 and a level indent of 720. A paragraph with 360 loses the
        // field in the comparison with its style; this loop puts it back, and ParProps writes it
        // because it differs from 720. A paragraph with 720 gets none written, since the level
        // supplies it.
        const TParFormat& Level = List->LevelOf(Format.ListLevel).ParFormat;
        for (int F = 0; F < ParFormatFieldCount; ++F)
            if (F != pfStyle && IsSet(Level[F])) D[F] = Format[F];
        D.List = Format.List;
        D.ListLevel = Format.ListLevel;
    } else if (BasePar.HasList()) {
        // Out of its list style's list: readers take the style's level indents unless the
        // paragraph gives its own.
        D.List = Format.List;
        D.FirstIndent = Format.FirstIndent;
        D.LeftIndent = Format.LeftIndent;
    }
    // Set even when nothing else is, since a PAPX begins with its style number.
    D.Style = Format.Style;
    return ParProps(D, false, Format.Style, Format.TabTable);
}

// ---- Fields, bookmarks and notes -------------------------------------------------------------

void TWordWriter::WriteFieldRecord(TField* Field, bool Start) {
    switch (Field->Kind) {
    case fkField:
        // The end of a field that is not open is ignored, as when the range began inside the
        // field.
        if (!Start) {
            if (std::find(OpenFields.begin(), OpenFields.end(), Field) != OpenFields.end())
                EndField(Field);
            return;
        }
        {
            CloseRun();
            TFieldTable& T = FieldTables[Story];
            // Positions are taken before the marker is written, so they point at the marker
            // itself. With the code PAGE and marker 19 at cp 10, the padded code fills 11 to 16
            // and marker 20 stands at 17. EndField adds the third entry, for marker 21.
            T.Cps.push_back(StoryCp());
            T.Flds.push_back(FieldBegin(Field->FieldType));
            SpecialRun(19);
            PutText8(" " + Field->Code + " ");
            CloseRun();
            T.Cps.push_back(StoryCp());
            T.Flds.push_back(FieldSeparator());
            SpecialRun(20);
            OpenFields.push_back(Field);
        }
        return;
    case fkBookmark:
        if (Start) {
            // Unlike field positions, bookmark positions count from the start of the whole text.
            // The four vectors run in parallel, and 0xFFFF in BookmarkEndIndex means that no end
            // has been met yet.
            BookmarkStarts.push_back(Cp());
            Bookmarks.push_back(Field);
            BookmarkNames.push_back(Field->Code);
            BookmarkEndIndex.push_back(0xFFFF);
        } else {
            // Searched from the back, so an end goes to the latest start of the same field that is
            // still open. An end without such a start is ignored.
            for (size_t I = Bookmarks.size(); I-- > 0;)
                if (Bookmarks[I] == Field && Field && BookmarkEndIndex[I] == 0xFFFF) {
                    BookmarkEndIndex[I] = uint16_t(BookmarkEnds.size());
                    BookmarkEnds.push_back(Cp());
                    break;
                }
        }
        return;
    case fkNoteRef: {
        if (Story != wsMain) return;
        const int Kind = Field->NoteText && Field->NoteText->NoteKind == 1 ? 1 : 0;
        // Closes the run while NoteRefState still has its old value, so that the reference style
        // covers just the text between the start and end records.
        CloseRun();
        if (Start) {
            if (Field->NoteText) {
                // The three vectors stay parallel: WriteNoteStory writes the texts in this order,
                // so text number n belongs to reference number n.
                Notes[Kind].RefCps.push_back(Cp());
                Notes[Kind].Frds.push_back(Field->AutoNumbered ? 1 : 0);
                Notes[Kind].Texts.push_back(Field->NoteText);
            }
            NoteRefState = uint8_t(Kind + 1);
        } else {
            NoteRefState = 0;
        }
        return;
    }
    case fkNoteNumber:
        CloseRun();
        // The number inside the note's own text takes its style from the story being written, as
        // there is no reference field to ask.
        NoteRefState = Start ? (Story == wsFootnotes ? 1 : Story == wsEndnotes ? 2 : 0) : 0;
        return;
    default:
        return;
    }
}

// The field must be in OpenFields, as the erase at the end does not check for it: WriteFieldRecord
// looks first, and WriteParagraph passes the last entry of the list.
void TWordWriter::EndField(TField* Field) {
    CloseRun();
    TFieldTable& T = FieldTables[Story];
    T.Cps.push_back(StoryCp());
    T.Flds.push_back(FieldEnd());
    SpecialRun(21);
    OpenFields.erase(std::find(OpenFields.begin(), OpenFields.end(), Field));
}

// A story's closing paragraph mark, with the properties of paragraph Like.
void TWordWriter::CloseParagraphMark(TPar* Like) {
    if (Like && Like->ParFormat.Style != BaseStyle) {
        CloseRun();
        SetBase(Like->ParFormat.Style);
        BaseStyle = Like->ParFormat.Style;
    }
    PutChar(13);
    CloseRun();
    // With no paragraph to copy from, the list is just style number 0.
    std::vector<uint8_t> Props;
    if (Like)
        Props = ParagraphProps(*Like);
    else
        PutU16(Props, 0);
    AddPapx(PapNext, Fc(), Props);
    PapNext = Fc();
}

void TWordWriter::WriteStoryRange(TField* Area) {
    const TDocRange R = Doc.GetFieldRange(Area);
    int32_t Last = R.To.Par;
    // A range that ends at character 0 of a paragraph takes nothing from it: from paragraph 10 to
    // paragraph 12, character 0 writes paragraphs 10 and 11.
    if (Last > R.From.Par && R.To.Char == 0) --Last;
    if (R.From.Par < 0 || Last >= Doc.ParCount() || Last < R.From.Par) return;
    WriteParagraphRange(R.From.Par, 0, Last, Doc.Par(Last).CharCount());
}

void TWordWriter::WriteNoteStory(int Kind) {
    TNotes& N = Notes[size_t(Kind)];
    if (N.Texts.empty()) return;
    Story = Kind == 0 ? wsFootnotes : wsEndnotes;
    // StoryCp counts from here, so it must be set before the first position is taken.
    StoryStartCp = Cp();
    for (TField* Text : N.Texts) {
        N.TextCps.push_back(StoryCp());
        WriteStoryRange(Text);
    }
    // Two notes of 5 and 7 characters give the positions 0, 5, 12 and 15 and a story length of 13,
    // which counts the closing mark.
    const uint32_t End = StoryCp();
    N.TextCps.push_back(End);
    CloseParagraphMark(LastWrittenPar);
    N.TextCps.push_back(End + 3);
    Fib.Ccp[size_t(Kind == 0 ? TStory::Footnotes : TStory::Endnotes)] = End + 1;
}

void TWordWriter::WriteHeaderStory() {
    if (DocFiles(Doc).SavingSelection && Doc.EditedHeaderFooter) return;
    // An empty area is still written when its section does not reach the end of the range. An
    // empty one in a section that does is left out, and a null area is never written.
    const auto Written = [&](TSection* Sec, TField* Area) {
        return Area && (!IsFieldTextEmpty(Doc, Area) || !Sec->RangeReachesEnd(S.Options.Range));
    };
    bool Any = false;
    for (TSection* Sec : RangeSections)
        for (TField* Area : Sec->HeaderFooterAreas)
            Any = Any || Written(Sec, Area);
    if (!Any) return;
    Story = wsHeaders;
    StoryStartCp = Cp();
    // Seven zeros make six empty entries in front of the first header, whose text starts at 0.
    HeaderCps.assign(7, 0);
    for (TSection* Sec : RangeSections) {
        for (TField* Area : Sec->HeaderFooterAreas) {
            if (Written(Sec, Area)) {
                WriteStoryRange(Area);
                CloseParagraphMark(LastWrittenPar);
            }
            // Pushed for areas that were not written too. Such an area repeats the position before
            // it and reads as empty, which keeps the later areas at their places in the table.
            HeaderCps.push_back(StoryCp());
        }
    }
    CloseParagraphMark(LastWrittenPar);
    HeaderCps.push_back(StoryCp());
    Fib.Ccp[size_t(TStory::Headers)] = StoryCp();
    HeadersWritten = true;
}

// ---- Tables after the text -------------------------------------------------------------------

void TWordWriter::SetTable(TFibTable T, const std::vector<uint8_t>& Bytes) {
    // Appends the table to the stream and notes its place in the FIB, so the size has to be read
    // before the bytes are written. Tables land in the order of the calls.
    TFibPair& Pair = Fib.Table(T);
    Pair.Fc = uint32_t(TableStream->Size());
    Pair.Lcb = uint32_t(Bytes.size());
    Write(Bytes.data(), Bytes.size(), TableStream);
}

void TWordWriter::WriteFkpPages() {
    // Comes before the last page is taken, or the final run of the text would be missing from it.
    FlushChpx();
    if (ChpPage) ChpPages.push_back(ChpPage->Page());
    if (PapPage) PapPages.push_back(PapPage->Page());
    // The line-number page: one run over the whole text.
    std::array<uint8_t, FkpPageSize> Lvc{};
    SetU32(Lvc.data(), Fib.FcMin);
    SetU32(Lvc.data() + 4, Fib.FcMac);
    // The run's offset in 16-bit words: 254 * 2 = 508, where its bytes begin. The last byte of the
    // page is the number of runs, as in the other pages.
    Lvc[8] = 254;
    Lvc[508] = 2;
    Lvc[509] = 1;
    Lvc[510] = 1;
    Lvc[511] = 1;
    // Pages are referred to by number, so the first must start on a multiple of 512: a stream of
    // 5000 bytes is filled up to 5120, which is page 10.
    const uint64_t Padded = (DocStream->Size() + FkpPageSize - 1) / FkpPageSize * FkpPageSize;
    DocStream->Seek(Padded);
    const auto WritePages = [&](const std::vector<std::array<uint8_t, FkpPageSize>>& Pages,
                                TFibTable Table) {
        TPlc Plc;
        Plc.ElementSize = 4;
        for (const auto& Page : Pages) {
            const uint32_t PageNumber = uint32_t(DocStream->Position() / FkpPageSize);
            const uint8_t Runs = Page[FkpPageSize - 1];
            // The table holds the first page's start and then the end of each page. A page with 3
            // runs has its positions at bytes 0, 4, 8 and 12, so its end is read at 4 * 3 = 12.
            if (Plc.Positions.empty()) Plc.Positions.push_back(U32At(Page, 0));
            Plc.Positions.push_back(U32At(Page, 4 * size_t(Runs)));
            PutU32(Plc.Data, PageNumber);
            Write(Page.data(), Page.size(), DocStream);
        }
        SetTable(Table, EncodePlc(Plc));
        return uint32_t(Pages.size());
    };
    Fib.CpnBteChp = WritePages(ChpPages, TFibTable::PlcfbteChpx);
    Fib.CpnBtePap = WritePages(PapPages, TFibTable::PlcfbtePapx);
    Fib.CpnBteLvc = WritePages({Lvc}, TFibTable::PlcfBteLvc);
}

void TWordWriter::WriteSections() {
    TPlc Plc;
    Plc.ElementSize = SedSize;
    Plc.Positions.push_back(0);
    const TSection* Preceding = nullptr;
    // Each entry holds the cp where its section ends, and the next section starts there. The last
    // one is added by Build for the end of the main text, so this runs after the text is complete.
    for (const auto& [Cp, Section] : SectionList) {
        Plc.Positions.push_back(Cp);
        TSed Sed;
        if (Section) {
            const std::vector<uint8_t> Codes = SectionProps(*Section, Preceding);
            // Read before the property list is written, so it is the offset of the list's first
            // byte. A null section keeps the -1 that means no properties.
            Sed.FcSepx = Fc();
            const std::vector<uint8_t> Sepx = EncodeSepx(Codes);
            Write(Sepx.data(), Sepx.size(), DocStream);
        }
        const std::vector<uint8_t> Bytes = EncodeSed(Sed);
        Plc.Data.insert(Plc.Data.end(), Bytes.begin(), Bytes.end());
        Preceding = Section;
    }
    SetTable(TFibTable::Plcfsed, EncodePlc(Plc));
}

void TWordWriter::WriteNoteTables() {
    // The closing position of both reference tables: story lengths of 100, 13 and 20 give 134.
    const uint32_t Tail = Fib.Ccp[0] + Fib.Ccp[1] + Fib.Ccp[2] + 1;
    for (int K = 0; K < 2; ++K) {
        const TNotes& N = Notes[size_t(K)];
        if (N.Texts.empty()) continue;
        TPlc Ref;
        Ref.ElementSize = 2;
        Ref.Positions = N.RefCps;
        Ref.Positions.push_back(Tail);
        for (uint16_t Frd : N.Frds)
            PutU16(Ref.Data, Frd);
        SetTable(K == 0 ? TFibTable::PlcffndRef : TFibTable::PlcfendRef, EncodePlc(Ref));
        TPlc Txt;
        Txt.Positions = N.TextCps;
        SetTable(K == 0 ? TFibTable::PlcffndTxt : TFibTable::PlcfendTxt, EncodePlc(Txt));
    }
}

void TWordWriter::WriteBookmarks() {
    if (Bookmarks.empty()) return;
    const uint32_t Final = Fib.Ccp[0] + Fib.Ccp[1] + Fib.Ccp[2] + Fib.Ccp[4];
    // A bookmark whose end the range left out ends where the text does.
    for (size_t I = 0; I < Bookmarks.size(); ++I)
        if (BookmarkEndIndex[I] == 0xFFFF) {
            // After this loop no index is 0xFFFF any more, which the lookups in NewIndex below
            // depend on.
            BookmarkEndIndex[I] = uint16_t(BookmarkEnds.size());
            BookmarkEnds.push_back(Fib.Ccp[0]);
        }
    // The ends' table is sorted by cp; the starts keep the index of their end in it.
    std::vector<size_t> Order(BookmarkEnds.size());
    for (size_t I = 0; I < Order.size(); ++I)
        Order[I] = I;
    // With ends recorded at 40, 25 and 30, Order becomes 1, 2, 0 and NewIndex 2, 0, 1, so the
    // bookmark that held end 0 now refers to entry 2. The stable sort keeps equal ends in the
    // order they were met.
    std::stable_sort(Order.begin(), Order.end(),
                     [&](size_t A, size_t B) { return BookmarkEnds[A] < BookmarkEnds[B]; });
    std::vector<uint16_t> NewIndex(Order.size());
    for (size_t I = 0; I < Order.size(); ++I)
        NewIndex[Order[I]] = uint16_t(I);
    TSttb Names;
    TPlc Starts, Ends;
    Starts.ElementSize = 4;
    for (size_t I = 0; I < Bookmarks.size(); ++I) {
        // The name is cut to 255 bytes before it is converted.
        const std::string Name = BookmarkNames[I].substr(0, 255);
        Names.Strings.push_back(platform::AnsiToWideAcp(Name));
        Starts.Positions.push_back(BookmarkStarts[I]);
        PutU32(Starts.Data, NewIndex[BookmarkEndIndex[I]]);
    }
    Starts.Positions.push_back(Final);
    for (size_t I : Order)
        Ends.Positions.push_back(BookmarkEnds[I]);
    Ends.Positions.push_back(Final);
    SetTable(TFibTable::Sttbfbkmk, EncodeSttb(Names));
    SetTable(TFibTable::Plcfbkf, EncodePlc(Starts));
    SetTable(TFibTable::Plcfbkl, EncodePlc(Ends));
}

void TWordWriter::WriteFieldTables() {
    static constexpr std::pair<TWrittenStory, TFibTable> Tables[] = {
        {wsMain, TFibTable::PlcffldMom},
        {wsHeaders, TFibTable::PlcffldHdr},
        {wsFootnotes, TFibTable::PlcffldFtn},
        {wsEndnotes, TFibTable::PlcffldEdn}};
    // Indexed by the TWrittenStory value, so the order here must follow that enum and not the
    // order of Tables above.
    static constexpr TStory Lengths[] = {TStory::Main, TStory::Footnotes, TStory::Endnotes,
                                         TStory::Headers};
    for (const auto& [StoryId, Table] : Tables) {
        const TFieldTable& T = FieldTables[StoryId];
        if (T.Cps.empty()) continue;
        TPlc Plc;
        Plc.ElementSize = 2;
        Plc.Positions = T.Cps;
        // Field positions count from the start of their story, so the closing one is the story's
        // length.
        Plc.Positions.push_back(Fib.Ccp[size_t(Lengths[StoryId])]);
        for (const TFld& F : T.Flds) {
            const std::vector<uint8_t> B = EncodeFld(F);
            Plc.Data.insert(Plc.Data.end(), B.begin(), B.end());
        }
        SetTable(Table, EncodePlc(Plc));
    }
}

// ---- The whole file --------------------------------------------------------------------------

bool TWordWriter::Build() {
    DocStream = Cf.CreateStream(u"WordDocument");
    TableStream = Cf.CreateStream(u"1Table");
    if (!DocStream || !TableStream) return false;
    // The order of these steps matters: the lists must be known before they are numbered, the
    // character size before any text is written, and fonts and styles need their numbers before
    // the style sheet and the runs refer to them.
    PrepareSaveTables(S, Tables);
    Lists = std::vector<const TAutoList*>(Tables.UsedLists.begin(), Tables.UsedLists.end());
    CollectPictureBullets();
    Unicode = DecideUnicode();
    NumberFonts();
    NumberStyles();
    WriteStyleSheet();

    // The text of all stories.
    // The FIB's place, filled in last; the text starts behind it.
    const std::vector<uint8_t> Placeholder(WrittenFibSize, 0);
    Write(Placeholder.data(), Placeholder.size(), DocStream);
    const TDocRange& R = S.Options.Range;
    if (R.From.Par < 0 || R.To.Par >= Doc.ParCount() || R.From.Par > R.To.Par) return false;
    Doc.UpdateSectionBounds();
    for (TSection* Sec : Doc.GetSectionsOfRange(R))
        if (Sec) RangeSections.push_back(Sec);
    RunFormat = DefaultCharFormat;
    S.ProgressCount = 0;
    WriteParagraphRange(R.From.Par, R.From.Char, R.To.Par, R.To.Char);
    Fib.Ccp[size_t(TStory::Main)] = Cp();
    SectionList.emplace_back(Cp(), Doc.SectionOfPar(R.To.Par));
    // Kept aside because the stories that follow overwrite LastWrittenPar.
    TPar* RangeLast = LastWrittenPar;
    // Footnotes, headers, endnotes: the order of TStory, in which readers add up the lengths to
    // find where a story starts.
    WriteNoteStory(0);
    WriteHeaderStory();
    WriteNoteStory(1);
    // When another story was written, the text ends with one more mark, which belongs to no
    // story's length but is counted in TextCps.
    if (Story != wsMain) {
        Story = wsMain;
        CloseParagraphMark(RangeLast);
    }
    // Closes the last run before FcMac is taken, so that the character pages reach the end of the
    // text.
    CloseRun();
    Fib.FcMac = Fc();
    const uint32_t TextCps = Cp();

    // The tables.
    if (HeadersWritten) {
        TPlc Hdd;
        Hdd.Positions = HeaderCps;
        SetTable(TFibTable::Plcfhdd, EncodePlc(Hdd));
    }
    WriteFkpPages();
    WriteSections();
    WriteNoteTables();
    WriteBookmarks();
    WriteFieldTables();
    WriteLists();
    TPieceTable Pieces;
    Pieces.Cps = {0, TextCps};
    TPcd Pcd;
    // For 8-bit text the offset is stored doubled with bit 30 set: 1536 becomes 3072, and
    // TPcd::TextOffset halves it again.
    Pcd.Fc = Unicode ? WrittenFibSize : (WrittenFibSize * 2) | 0x40000000u;
    Pieces.Pieces.push_back(Pcd);
    SetTable(TFibTable::Clx, EncodeClx(Pieces));
    WriteFontTable();
    WriteDop();
    WriteSummary();
    // Taken once the pages, the section properties and the other tables are out, and before the
    // seek back. The FIB goes last because it holds their offsets and lengths.
    Fib.CbMac = uint32_t(DocStream->Size());
    const std::vector<uint8_t> Block = EncodeFib(Fib);
    DocStream->Seek(0);
    Write(Block.data(), Block.size(), DocStream);
    return !Failed;
}

// Returns 0 when the document was handed to the save output and 2 when building or laying out the
// file failed. Exceptions become 2 as well, apart from EAbort, which goes on to the caller.
uint8_t WriteWordDocument(TSaveState& State) {
    try {
        TWordWriter Writer(State);
        if (!Writer.Build()) return 2;
        // Through the save output, so that the safe save (or the memory target) takes it.
        const bool Laid = Writer.File().Commit([&](std::span<const uint8_t> Piece) {
            // Hands the piece over in blocks of at most SaveOutputBufferSize bytes; the last block
            // takes what remains.
            for (size_t At = 0; At < Piece.size(); At += SaveOutputBufferSize) {
                const size_t N = std::min<size_t>(SaveOutputBufferSize, Piece.size() - At);
                State.OutputBytes(Piece.data() + At, int32_t(N));
            }
            return true;
        });
        if (!Laid) return 2;
        return 0;
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        return 2;
    }
}

} // namespace mv::word
