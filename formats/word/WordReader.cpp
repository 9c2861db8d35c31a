/*
 * Turns the streams of a Word file into the paragraphs, fields, notes and sections of the document
 * being loaded. ReadWordDocument notes the document's state, opens the streams and runs
 * TWordReader::Read; on failure it winds the document back to one empty paragraph and its saved
 * settings. Read decodes the tables and then reads the stories: body, footnotes, endnotes,
 * headers. A story goes piece by piece, a piece character by character. LookupPar and LookupChp
 * fetch properties by file offset, ComposeRun merges them into ParRec and Run, and the Write
 * methods put them into State.CurPar. Plain characters wait in Pending and are flushed before a
 * record.
 */
#include "formats/word/WordReader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "files/ReaderText.h"
#include "formats/word/WordReaderState.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"
#include "platform/ole/CompoundFile.h"

namespace mv {
namespace word {

namespace {

// Stands for a run whose characters fit no code page. ReadPiece takes such characters from the
// UTF-16 units instead of the bytes, and ComposeRun leaves their font alone. It has to differ from
// 0, the page value given to 8-bit text.
constexpr uint32_t NoCodePageRun = 0x80000000u;

// Fields in these two ranges have their operands resolved by ResolveToggle in ComposeRun; other
// character fields take the operand as their value. The test rests on the order of the cf
// constants, so a constant added inside a range becomes a toggle.
bool IsToggleField(int F) {
    return (F >= cfBold && F <= cfDoubleStrike) || (F >= cfSmallCaps && F <= cfEngrave);
}

// The position of the first value of a sorted list not below Cp; the list's size when none.
size_t FirstAtOrAfter(const std::vector<uint32_t>& Positions, size_t Count, uint32_t Cp) {
    // Count sets whether the closing position takes part: a table of n elements has n + 1
    // positions, so passing Count() leaves the last one out and passing Positions.size() includes
    // it. The clamp keeps a larger Count inside the list.
    const auto End = Positions.begin() + std::ptrdiff_t(std::min(Count, Positions.size()));
    return size_t(std::lower_bound(Positions.begin(), End, Cp) - Positions.begin());
}

// The next value at or after Cp among the first Count positions, shifted by Shift.
void NoteNext(const std::vector<uint32_t>& Positions, size_t Count, uint64_t Shift, uint32_t From,
              uint32_t& Next) {
    // Raising From to Shift keeps the unsigned subtraction below from wrapping. With Shift 500, a
    // From of 200 searches from relative position 0, and a From of 620 searches from 120; a hit at
    // 130 then gives cp 630.
    if (From < Shift) From = uint32_t(Shift);
    const size_t I = FirstAtOrAfter(Positions, Count, uint32_t(From - Shift));
    if (I < std::min(Count, Positions.size())) {
        // The sum is made in 64 bits so that a large position cannot wrap round to a small cp.
        // Next can only go down, so calls over several tables leave the nearest position of them
        // all.
        const uint64_t Cp = uint64_t(Positions[I]) + Shift;
        if (Cp < Next) Next = uint32_t(std::min<uint64_t>(Cp, UINT32_MAX));
    }
}

} // namespace

// NotSet keeps "the file says nothing" apart from a real 0. Overlay in ComposeRun skips such
// fields, which lets the style's value show through.
TWordRunProps UnsetRun() {
    TWordRunProps R;
    R.fill(NotSet);
    return R;
}

// Built once, on the first call, so the returned reference stays valid. The character-format
// fields remain NotSet, because ComposeRun takes those from the document defaults and the style;
// it reads just the reader's own fields here. Of these, the East Asian font uses -1 for none, so
// that 0 can be a font index.
const TWordRunProps& WordRunDefaults() {
    static const TWordRunProps Defaults = [] {
        TWordRunProps R = UnsetRun();
        for (int F = CharFormatFieldCount; F < RunFieldCount; ++F)
            R[size_t(F)] = (F == rfPicture || F == rfEastAsianFont) ? -1 : 0;
        return R;
    }();
    return Defaults;
}

TWordParProps UnsetPar() {
    TWordParProps R;
    R.fill(NotSet);
    return R;
}

// The reader keeps references to the load state and its document, so both must outlive it, and
// LoadState.Doc must not be null; ReadWordDocument checks that first. The cache kinds tell
// DecodeFkp how to read a page and must be set before the first lookup.
TWordReader::TWordReader(TDocLoadState& LoadState) : State(LoadState), Doc(*LoadState.Doc) {
    ChpCache.Kind = TFkpKind::Chpx;
    PapCache.Kind = TFkpKind::Papx;
    Chpx = UnsetRun();
    Papx = UnsetPar();
}

TWordReader::~TWordReader() = default;

// ---- Output --------------------------------------------------------------------------------

void TWordReader::Flush() {
    // Text holds characters mixed with control records, while Chars holds one byte per character,
    // so both get the same bytes here. Pending belongs to State.CurPar: flush before CurPar
    // changes or before anything is appended to its Text directly, or the characters land after
    // what should follow them.
    if (Pending.empty()) return;
    TPar& P = *State.CurPar;
    P.Text.Append(Pending.data(), int32_t(Pending.size()));
    P.Chars.Append(Pending.data(), int32_t(Pending.size()));
    Pending.clear();
}

// The flush keeps file order: characters read before the record must stand before it. The record
// goes into Text alone and adds nothing to the paragraph's character count.
void TWordReader::PutRecord(int32_t Code, int32_t Value) {
    Flush();
    AppendControlRecord(State.CurPar->Text, Code, Value);
}

// The character is a record in Text and one byte, its kind, in Chars, so it counts as a single
// character.
void TWordReader::PutSpecial(int32_t Kind) {
    PutRecord(rcSpecialChar, Kind);
    State.CurPar->Chars.AppendByte(uint8_t(Kind));
}

// The real code lives in the record; Chars gets a fixed placeholder byte, so the character still
// counts as one. The flag marks the paragraph as holding such characters.
void TWordReader::PutUnicode(char16_t C) {
    PutRecord(rcUnicodeChar, int32_t(C));
    State.CurPar->Chars.AppendByte(UnicodeCharByte);
    State.CurPar->Flags |= pfHasSymbols;
}

// Null for the first paragraph, so callers need a fallback. The result depends on CurPar->Index
// being current, which is why CloseArea corrects the index after it erases a paragraph.
TPar* TWordReader::PreviousPar() const {
    const int32_t I = State.CurPar->Index;
    return I > 0 && I <= Doc.ParCount() ? &Doc.Par(I - 1) : nullptr;
}

void TWordReader::NewParagraph(bool WithMark) {
    // The mark must go into the old paragraph, hence before CurPar moves on. SectionBreak passes
    // false, because its own record and character byte have already ended the paragraph.
    if (WithMark) PutSpecial(scParMark);
    Flush();
    State.CurPar = &AppendReadParagraph(Doc);
    // A paragraph starts in the default format: the next write gives it every field that
    // differs from it.
    Written = State.DefaultCharFormat;
    WrittenValid = true;
}

void TWordReader::ReportProgress(uint32_t Cp) {
    // The load's progress runs over the file's size: the text read so far stands for its part.
    if (DocFiles(Doc).NoProgress || State.FileSize <= 0) return;
    // Summed in 64 bits, since four 32-bit lengths can exceed 32 bits.
    const uint64_t Total = uint64_t(Fib.Ccp[size_t(TStory::Main)]) +
                           Fib.Ccp[size_t(TStory::Footnotes)] + Fib.Ccp[size_t(TStory::Headers)] +
                           Fib.Ccp[size_t(TStory::Endnotes)];
    if (Total == 0) return;
    const uint64_t Done = std::min<uint64_t>(Cp, Total);
    // Multiplied before dividing to keep precision: with a file of 40000 bytes, 8000 characters in
    // all and Cp at 2000, the progress is 10000. Done is capped at Total, so the value does not
    // pass the file's size.
    ProgressReport().SetProgress(int32_t(uint64_t(State.FileSize) * Done / Total));
}

// Copies what ComposeRun last left in ParRec into the current paragraph, so call it after
// ComposeRun and once CurPar is the paragraph meant.
void TWordReader::WriteParFormat() {
    TParFormat& F = State.CurPar->ParFormat;
    for (int I = 0; I < ParFormatFieldCount; ++I)
        F[I] = ParRec[size_t(I)];
}

// Writes the fields of Run as records. Normally a field is written when it differs from Written,
// so turning bold on costs one record. With Fresh the comparison is with the document's default in
// an empty paragraph, and in a paragraph that already holds something each field is written.
void TWordReader::WriteCharFormat(bool Fresh) {
    TPar& P = *State.CurPar;
    // Taken before the loop, because PutRecord makes Text grow: tested inside, the first record
    // would make the paragraph look filled and force out the remaining fields as well.
    const bool Empty = P.Text.Size == 0 && Pending.empty();
    for (int F = 0; F < CharFormatFieldCount; ++F) {
        const int32_t V = Run[size_t(F)];
        bool Put;
        if (Fresh)
            Put = !Empty || V != State.DefaultCharFormat[F];
        else
            Put = !WrittenValid || V != Written[F];
        if (Put) PutRecord(F, V);
        Written[F] = V;
    }
    WrittenValid = true;
}

// ---- Properties ----------------------------------------------------------------------------

bool TWordReader::LookupFkp(TFkpCache& Cache, uint32_t Fc) {
    // Returns true just when a different entry was found. False covers both "still in the same
    // range" and "no entry for this offset"; in either case the callers keep the properties they
    // have.
    if (Fc >= Cache.Lo && Fc < Cache.Hi) return false;
    const TPlc& Bte = Cache.Bte;
    const size_t N = Bte.Count();
    int64_t Page = -1;
    if (N > 0) {
        // Finds the last element that starts at or before Fc. With positions 1024, 3000, 5000 an
        // Fc of 3500 gives index 1; an Fc of 100 gives 0, because the search starts at the second
        // position; an Fc of 6000 gives 2, which equals N and is refused below.
        const size_t I =
            size_t(std::upper_bound(Bte.Positions.begin() + 1, Bte.Positions.end(), Fc) -
                   Bte.Positions.begin()) -
            1;
        if (I < N) {
            const TBytes E = Bte.Element(I);
            // Word 97 keeps the page number in the low 22 bits of a 4-byte element; older files
            // use a 2-byte number.
            Page = W97 ? int64_t(U32At(E, 0) & 0x3FFFFF) : int64_t(U16At(E, 0));
        }
    }
    // Once the pages are known to follow one another, the table is no longer trusted and the
    // search starts from the page in the cache.
    if (Cache.Consecutive && Cache.Page >= 0) Page = Cache.Page;
    // Gives the index of the entry covering Fc on page P, or -1 if the page cannot be read or does
    // not cover it. The page is decoded into a local first, so a failed decode leaves the cached
    // page as it was.
    const auto FindEntry = [&](int64_t P) -> int64_t {
        if (P < 0) return -1;
        if (P != Cache.Page) {
            const uint64_t Offset = uint64_t(P) * FkpPageSize;
            TFkp Fkp;
            if (!HasBytes(WordDoc, Offset, FkpPageSize) ||
                !DecodeFkp(TBytes(WordDoc).subspan(Offset, FkpPageSize), Cache.Kind, W97, Fkp))
                return -1;
            Cache.Page = P;
            Cache.Fkp = std::move(Fkp);
            // -2 matches neither an index nor the -1 of a failed search, so the first entry found
            // on a new page counts as changed even if its index equals the old one.
            Cache.Entry = -2;
        }
        const auto& Fcs = Cache.Fkp.Fcs;
        // Ranges are half open and an entry needs two neighbouring offsets, so n offsets give n -
        // 1 entries.
        for (size_t I = 0; I + 1 < Fcs.size(); ++I)
            if (Fcs[I] <= Fc && Fc < Fcs[I + 1]) return int64_t(I);
        return -1;
    };
    int64_t Entry = FindEntry(Page);
    if (Entry < 0 && !W97 && !Fib.Complex() && Cache.Page >= 0) {
        // Word 6/95 files may list fewer pages than they use: the pages follow one another.
        Cache.Consecutive = true;
        // The cached page is tried again, then the one after it, so each lookup moves forward by
        // at most one page: from page 12 to 13, for example.
        Entry = FindEntry(Cache.Page);
        if (Entry < 0) Entry = FindEntry(Cache.Page + 1);
    }
    if (Entry < 0) return false;
    // The range is kept so that the following characters can skip the search. ReadPiece also uses
    // Hi to know how far the current character properties reach.
    Cache.Lo = Cache.Fkp.Fcs[size_t(Entry)];
    Cache.Hi = Cache.Fkp.Fcs[size_t(Entry) + 1];
    if (Entry == Cache.Entry) return false;
    Cache.Entry = Entry;
    return true;
}

// Refreshes Papx and the paragraph style's character format together. ComposeRun resolves toggles
// against StyleChar, so a stale one would turn bold or italic the wrong way round.
void TWordReader::LookupPar(uint32_t Fc) {
    if (!LookupFkp(PapCache, Fc)) return;
    Papx = UnsetPar();
    WalkPapx(Papx, PapCache.Fkp.Entries[size_t(PapCache.Entry)]);
    StyleChar = State.DefaultCharFormat;
    // WalkPapx has set pfStyle by now. An index outside the style list leaves StyleChar at the
    // document's default.
    const int32_t Style = Papx[pfStyle];
    if (Doc.Styles && Style >= 0 && Style < Doc.Styles->Count())
        (*Doc.Styles)[Style].GetEffectiveFormats(&StyleChar, nullptr, efKeepLanguage);
}

void TWordReader::LookupChp(uint32_t Fc) {
    if (!LookupFkp(ChpCache, Fc)) return;
    Chpx = UnsetRun();
    const TFkpEntry& E = ChpCache.Fkp.Entries[size_t(ChpCache.Entry)];
    // An absent entry leaves Chpx wholly NotSet, which means the text looks just as its style
    // says.
    if (E.Present) ApplyCharList(Chpx, E.Bytes, false);
}

void TWordReader::WalkPapx(TWordParProps& Par, const TFkpEntry& Entry) {
    Par = UnsetPar();
    // Before Word 97 the style number is a single byte, so the upper bits are cut: 0x0105 becomes
    // style 5. StyleIndex then maps the file's number to an index in the document.
    const int32_t Istd = W97 ? PapxStyle(Entry) : (PapxStyle(Entry) & 0xFF);
    // The style goes in first and the entry's own codes over it; in the other order the style
    // would wipe out direct formatting.
    TakeStyleFormat(Par, StyleIndex(Istd));
    // Cleared before the walk, so that after it the flag speaks for this entry alone.
    Numbered6 = false;
    if (Entry.Present) {
        // Raised around the entry's own codes, but not around a piece's property list, which
        // ComposeRun passes to the same ApplyParSprm.
        WalkingPapx = true;
        ApplyParList(Par, PapxCodes(Entry), false, -1);
        WalkingPapx = false;
    }
    // A paragraph without numbering ends a row of Word 6/95 numbered paragraphs.
    if (!Numbered6) Last6List = nullptr;
}

void TWordReader::TakeStyleFormat(TWordParProps& Par, int32_t Style) const {
    // Starting from the document's default gives a complete format even when the style index is
    // outside the list.
    TParFormat Base = State.DefaultParFormat;
    if (Doc.Styles && Style >= 0 && Style < Doc.Styles->Count())
        (*Doc.Styles)[Style].GetEffectiveFormats(nullptr, &Base, 0);
    for (int I = 0; I < ParFormatFieldCount; ++I)
        Par[size_t(I)] = Base[I];
    // Set after the copy, so that it holds the index passed in whatever the copied format had in
    // that place.
    Par[pfStyle] = Style;
}

void TWordReader::ApplyParList(TWordParProps& Par, TBytes List, bool InStyle, int32_t BasedOnTabs) {
    // The level under construction is saved and put back, so that a nested call cannot give its
    // indents to the outer list's level.
    TListLevel* const Outer = Made6Level;
    Made6Level = nullptr;
    TSprmWalker Walk(List, W97);
    TSprm S;
    while (Walk.Next(S))
        ApplyParSprm(Par, S, InStyle, BasedOnTabs);
    // A Word 6/95 numbering description comes before the paragraph's indents in the list: its
    // level takes the indents of the whole list.
    if (Made6Level) {
        if (Par[pfFirstIndent] != NotSet) Made6Level->ParFormat.FirstIndent = Par[pfFirstIndent];
        if (Par[pfLeftIndent] != NotSet) Made6Level->ParFormat.LeftIndent = Par[pfLeftIndent];
    }
    Made6Level = Outer;
}

void TWordReader::ApplyCharList(TWordRunProps& R, TBytes List, bool ExtraProps) {
    TSprmWalker Walk(List, W97);
    TSprm S;
    while (Walk.Next(S))
        ApplyCharSprm(R, S, ExtraProps);
}

// Rebuilds ParRec and Run from nothing and writes nothing to the paragraph; call it again after
// Papx, Chpx, StyleChar, PieceExtra, CurCodePage or the held stretch changes. Later layers win:
// defaults, paragraph style, character entry, then the piece's own list. The font choices come
// last because they need the final cfFont.
void TWordReader::ComposeRun() {
    // The paragraph: the defaults overlaid by what the entry sets.
    for (int I = 0; I < ParRecordCount; ++I) {
        const int32_t V = Papx[size_t(I)];
        ParRec[size_t(I)] =
            V != NotSet ? V : (I < ParFormatFieldCount ? State.DefaultParFormat[I] : 0);
    }
    // Replaces the value the loop above filled in: a tab table that is not set is -1.
    if (Papx[pfTabTable] == NotSet) ParRec[pfTabTable] = -1;
    // The run: the defaults, the paragraph style's format, then the entry's own fields.
    TWordRunProps R;
    for (int F = 0; F < CharFormatFieldCount; ++F)
        R[size_t(F)] = State.DefaultCharFormat[F];
    // Size and language do not follow the document's defaults: the language comes from the file
    // header. The paragraph style, applied below, still overrides both where it sets them.
    R[cfSize] = 20;
    R[cfLanguage] = MapImportedLanguageId(Fib.Lid);
    const auto Overlay = [&](const TWordRunProps& Src) {
        for (int F = 0; F < CharFormatFieldCount; ++F) {
            const int32_t V = Src[size_t(F)];
            if (V == NotSet) continue;
            // In the Word format an operand of 128 keeps the style's value and 129 inverts it, so
            // bold with operand 129 in a bold style gives plain text. That is why the style's
            // value is passed beside the current one.
            if (IsToggleField(F))
                R[size_t(F)] = ResolveToggle(uint8_t(V), StyleChar[F] == 1, R[size_t(F)] == 1);
            else
                R[size_t(F)] = V;
        }
        for (int F = CharFormatFieldCount; F < RunFieldCount; ++F) {
            const int32_t V = Src[size_t(F)];
            if (V == NotSet) continue;
            // The reader's own marks take the toggle operands too (deleted text is 129 when
            // the style has none).
            const bool Mark =
                F == rfSpecial || F == rfObject || F == rfData || F == rfOle || F == rfDeleted;
            // Limited to the marks and to 128..255, because other reader fields, such as a symbol
            // or a font index, may hold these numbers as plain values.
            R[size_t(F)] = Mark && V >= 128 && V <= 255
                               ? int32_t(ResolveToggle(uint8_t(V), false, R[size_t(F)] == 1))
                               : V;
        }
    };
    for (int F = 0; F < CharFormatFieldCount; ++F)
        if (StyleChar[F] != NotSet) R[size_t(F)] = StyleChar[F];
    for (int F = CharFormatFieldCount; F < RunFieldCount; ++F)
        R[size_t(F)] = WordRunDefaults()[size_t(F)];
    Overlay(Chpx);
    // This list may mix paragraph, character, picture and section codes, so it is sorted here code
    // by code. Paragraph codes go straight over the finished ParRec. Character codes gather in
    // Extra and are overlaid after Chpx, so the piece wins over the entry. Section codes are left
    // to ApplySectionProps.
    if (!PieceExtra.empty()) {
        ApplyingExtra = true;
        TWordRunProps Extra = UnsetRun();
        TSprmWalker Walk(PieceExtra, W97);
        TSprm S;
        while (Walk.Next(S)) {
            const uint16_t Code = W97 ? S.Code : 0;
            const auto Def = W97 ? FindSprm97(S.Code) : FindSprm6(uint8_t(S.Code));
            if (!Def) continue;
            if (Def->Group == TSprmGroup::Paragraph)
                ApplyParSprm(ParRec, S, false, -1);
            else if (Def->Group == TSprmGroup::Character)
                ApplyCharSprm(Extra, S, true);
            else if (Def->Group == TSprmGroup::Picture || Code == 0xCE01) {
                PictureScaleX = int16_t(U16At(S.Operand, 0));
                PictureScaleY = int16_t(U16At(S.Operand, 2));
            }
        }
        ApplyingExtra = false;
        Overlay(Extra);
    }
    // The font hint asks for the East Asian font.
    if (R[rfFontHint] == 1) {
        if (R[rfEastAsianFont] != -1) {
            R[cfFont] = R[rfEastAsianFont];
        } else if (FontManager) {
            const TRegFont* F = FontManager->RegFont(R[cfFont]);
            const int32_t Cs = F ? F->Charset : 0;
            // 128, 134 and 136 are the Windows character sets for Japanese, simplified Chinese and
            // traditional Chinese. A font already in one of them stays; otherwise the first such
            // font in the file's table is taken, and with none there the font does not change.
            // FontMap and FontCharsets run in parallel by the file's font number.
            if (Cs != 128 && Cs != 134 && Cs != 136)
                for (size_t I = 0; I < FontMap.size(); ++I)
                    if (FontCharsets[I] == 128 || FontCharsets[I] == 134 ||
                        FontCharsets[I] == 136) {
                        R[cfFont] = FontMap[I];
                        break;
                    }
        }
    }
    // A run still on the document's default font takes the file's own default; a negative
    // FileDefaultFont turns this off.
    if (R[cfFont] == State.DefaultCharFormat.Font && FileDefaultFont >= 0)
        R[cfFont] = FileDefaultFont;
    // Word 97 text in UTF-16 takes the font's variant for its code page, unless the font's
    // own page holds it. Characters of no code page (dashes and spaces that become special
    // characters, others wide-character records) are kept as Unicode whatever the font's
    // character set: their font stays as the file gives it, so that a file read and written
    // again keeps its fonts.
    if (W97 && FontManager && CurCodePage != 0 && CurCodePage != NoCodePageRun) {
        const TRegFont* F = FontManager->RegFont(R[cfFont]);
        const int32_t Charset = CodePageToCharset(CurCodePage);
        // KeepRunInFont stands last because it has side effects: it may rewrite the stretch's
        // bytes or set HeldAsCharacters, which must not happen when an earlier test already
        // settles the font. Character set 2 is the symbol set, whose glyphs have no variant by
        // language. A 1251 run in a Western font, for example, gets this far and asks for the
        // variant of character set 204.
        if (F && F->Charset != Charset && CharsetToCodePage(F->Charset) != CurCodePage &&
            F->Charset != 2 && !KeepRunInFont(R[cfFont])) {
            const int32_t V = FontManager->GetCharsetVariant(F->FontId, Charset);
            // A negative result leaves the run in the file's font.
            if (V >= 0) R[cfFont] = V;
        }
    }
    Run = R;
}

bool TWordReader::KeepRunInFont(int32_t Font) {
    // Characters that the font's own code page holds keep the font, so that the file is read
    // back as it was written: as the same bytes (spaces, digits and no-break spaces between
    // Cyrillic words, in a Cyrillic font), as that page's bytes (a Polish letter in a Baltic
    // font), or as characters of their own in a double-byte page (a Cyrillic letter in a
    // Chinese font).
    if (HeldFrom >= HeldTo || HeldTo > PieceUnits.size() || HeldTo > PieceBytes.size() ||
        HeldTo > PieceText.size())
        return false;
    // The stretch tested is the one Covering set last. For 8-bit text, and outside ReadPiece, the
    // views are empty, so the test above has already answered false.
    AnsiString Held;
    const TPageHold Hold =
        CodePageHoldsText(FontCodePage(Font), PieceUnits.substr(HeldFrom, HeldTo - HeldFrom), Held);
    if (Hold == TPageHold::None) return false;
    if (Hold == TPageHold::Characters)
        HeldAsCharacters = true;
    else
        std::copy(Held.begin(), Held.end(), PieceText.begin() + HeldFrom);
    return true;
}

// ---- Stories -------------------------------------------------------------------------------

void TWordReader::ReadStory(int32_t Story) {
    CurStory = Story;
    const TStory S = TStory(Story);
    const uint64_t Start = Fib.StoryStart(S);
    uint64_t End = Start + Fib.Ccp[size_t(Story)];
    // A story at 1000 with 51 characters is read up to 1050. One that holds nothing but its
    // closing mark shrinks to nothing and is left by the next line. The body keeps its last mark.
    if (Story != 0 && End > Start) --End; // the story's closing paragraph mark
    if (Start >= End) return;
    // The story's field table.
    TFibTable FieldTable = TFibTable::PlcffldMom;
    if (Story == 1) FieldTable = TFibTable::PlcffldFtn;
    if (Story == 2) FieldTable = TFibTable::PlcffldHdr;
    if (Story == 4) FieldTable = TFibTable::PlcffldEdn;
    // Emptied first, so that a table which does not decode leaves no entries from the previous
    // story. Its positions count from the story's start, which is why FieldBegin is given a
    // story-relative cp.
    FieldPlc = TPlc();
    DecodePlc(FibTableBytes(Table, Fib.Table(FieldTable)), 2, FieldPlc);
    // Levels do not cross stories: a field left open in one is taken off the stack here and closed
    // by CloseOpenFields at the end of Read.
    Fields.clear();
    DeepFields.clear();
    uint64_t From = Start;
    // NormaliseHeaders has dropped the leading separator stories, so the first position left is
    // where real header text begins.
    if (Story == 2 && !Hdd.Positions.empty()) From = std::max(From, Start + Hdd.Positions[0]);
    ComputeNextEvent(uint32_t(From));
    for (size_t I = 0; I < Pieces.Pieces.size(); ++I) {
        // Pieces are in cp order: those that end before the text are skipped, and the first one
        // past the end stops the loop.
        if (Pieces.Cps[I + 1] <= From) continue;
        if (Pieces.Cps[I] >= End) break;
        ReadPieceOnce(I, uint32_t(From), uint32_t(End));
    }
    Flush();
    // Marks may sit just after the last character, where no character remains to trigger them,
    // such as the end of a last bookmark or note.
    HandleEvents(uint32_t(End));
    if (Story == 2) CloseArea();
    if (OpenRef) {
        PutRecord(rcFieldEnd, int32_t(OpenRef->Handle()));
        OpenRef = nullptr;
    }
    // A story whose last paragraph lost its mark with the story's closing character keeps
    // it: the next story starts in a paragraph of its own.
    if (Story != 0 && State.CurPar->CharCount() > 0) NewParagraph(true);
}

// The piece's text in the story less the bytes an earlier piece read: a damaged file's
// overlapping pieces give their text once. A character whose bytes were partly read is left.
void TWordReader::ReadPieceOnce(size_t Piece, uint32_t StoryStart, uint32_t StoryEnd) {
    const uint32_t Cp0 = Pieces.Cps[Piece];
    const uint32_t From = std::max(Cp0, StoryStart), To = std::min(Pieces.Cps[Piece + 1], StoryEnd);
    if (From >= To) return;
    const TPcd& Pcd = Pieces.Pieces[Piece];
    // Compressed pieces hold one byte per character even in Word 97, others two; the step turns
    // cps into byte offsets.
    const uint32_t Step = W97 && !Pcd.Compressed() ? 2 : 1;
    const uint64_t Lo = uint64_t(Pcd.TextOffset(W97)) + uint64_t(From - Cp0) * Step;
    const uint64_t Hi = Lo + uint64_t(To - From) * Step;
    // Checked before the range is marked as read. The exception ends the whole read, and
    // ReadWordDocument undoes what was built.
    if (!HasBytes(WordDoc, Lo, Hi - Lo)) throw EWordDamaged();
    for (const auto& Stretch : TextRead.Take(Lo, Hi)) {
        // The start rounds up and the end rounds down to whole characters. With Lo 1000, a step of
        // 2 and an unread stretch from 1003 to 1010, A is From + 2 and B is From + 5: the
        // character at 1002, half read before, is left out.
        const uint32_t A = From + uint32_t((Stretch.first - Lo + Step - 1) / Step);
        const uint32_t B = From + uint32_t((Stretch.second - Lo) / Step);
        if (A < B) ReadPiece(Piece, A, B);
    }
}

// Reads the part of one piece between two cps. For each character it first brings the code-page
// run and the character properties up to date, then handles events, then drops deleted or hidden
// text, and at last puts the character out. Events come after the format and before the text, so a
// mark stands directly before the character at its cp.
void TWordReader::ReadPiece(size_t Piece, uint32_t StoryStart, uint32_t StoryEnd) {
    const uint32_t Cp0 = Pieces.Cps[Piece], Cp1 = Pieces.Cps[Piece + 1];
    const uint32_t From = std::max(Cp0, StoryStart), To = std::min(Cp1, StoryEnd);
    if (From >= To) return;
    const TPcd& Pcd = Pieces.Pieces[Piece];
    const bool Wide = W97 && !Pcd.Compressed();
    const uint32_t Step = Wide ? 2 : 1;
    const uint64_t Fc0 = uint64_t(Pcd.TextOffset(W97)) + uint64_t(From - Cp0) * Step;
    const uint32_t Count = To - From;
    if (!HasBytes(WordDoc, Fc0, uint64_t(Count) * Step)) throw EWordDamaged();
    const uint32_t Fc = uint32_t(Fc0);

    // The piece's own properties.
    PieceExtra.clear();
    const TPrm Prm = DecodePrm(Pcd.Prm);
    if (Prm.HasBlock) {
        // A block index outside the list gives the piece no properties of its own.
        if (Prm.Block < Pieces.PropertyBlocks.size()) PieceExtra = Pieces.PropertyBlocks[Prm.Block];
    } else if (Prm.Isprm != 0) {
        if (W97) {
            const uint16_t Code = Sprm97FromIsprm(Prm.Isprm);
            // The short form is rebuilt as a small property list, code first in little-endian
            // order and then the operand, so that ComposeRun walks both forms alike: code 0x0835
            // with operand 1 becomes 35 08 01. A short code with no Word 97 equivalent is left
            // out.
            if (Code) PieceExtra = {uint8_t(Code), uint8_t(Code >> 8), Prm.Operand};
        } else {
            PieceExtra = {Prm.Isprm, Prm.Operand};
        }
    }

    // The text as bytes in runs of one code page.
    std::u16string Units;
    std::string Bytes;
    std::vector<uint32_t> CodePages;
    std::vector<int32_t> RunEnds;
    const uint8_t* Src = WordDoc.data() + Fc;
    if (Wide) {
        Units.resize(Count);
        for (uint32_t I = 0; I < Count; ++I)
            Units[I] = char16_t(Src[2 * I] | (Src[2 * I + 1] << 8));
        AnsiString Out;
        SplitIntoCodePageRuns(Units, Out, CodePages, RunEnds);
        Bytes.assign(Out.begin(), Out.end());
        // The loop below uses P as an index into both Units and Bytes, so there must be exactly
        // one byte per unit.
        if (Bytes.size() != Count) throw EWordDamaged();
    } else {
        Bytes.assign(reinterpret_cast<const char*>(Src), Count);
        // 8-bit text is a single run of page 0, for which ComposeRun looks for no font variant.
        CodePages.push_back(0);
        RunEnds.push_back(int32_t(Count));
    }
    size_t RunIndex = 0;
    SkipToFieldMark = false;
    CurCodePage = Wide ? (CodePages.empty() ? 0 : CodePages[0]) : 0;
    // The piece's text for FontHoldsRun, and the stretch the next composed run covers: to
    // the end of its code-page run or of its character entry, whichever comes first.
    const std::string RunBytes = Wide ? Bytes : std::string();
    PieceUnits = Units;
    PieceBytes = RunBytes;
    PieceText = std::span<char>(Wide ? Bytes.data() : nullptr, Wide ? Bytes.size() : 0);
    // The views point into locals of this call, so they must be cleared on each way out,
    // exceptions included.
    struct TPieceViewsGuard {
        TWordReader& R;
        ~TPieceViewsGuard() {
            R.PieceUnits = {};
            R.PieceBytes = {};
            R.PieceText = {};
            R.HeldAsCharacters = false;
        }
    } PieceViewsGuard{*this};
    // A new stretch starts in its code-page run's bytes; the run composed for it decides.
    const auto Covering = [&](uint32_t Pos) {
        HeldFrom = Pos;
        uint32_t To = RunIndex < RunEnds.size() ? uint32_t(RunEnds[RunIndex]) : Count;
        // Turns the end of the character entry from a file offset into an index within the piece,
        // rounding up: with Fc 2048, Hi 2060 and a step of 2 the stretch ends at character 6. The
        // comparison with Fc keeps the unsigned subtraction from wrapping.
        if (ChpCache.Hi > Fc) To = std::min<uint32_t>(To, (ChpCache.Hi - Fc + Step - 1) / Step);
        HeldTo = std::max(Pos, std::min(To, Count));
        HeldAsCharacters = false;
        if (HeldTo <= PieceBytes.size())
            std::copy(PieceBytes.begin() + HeldFrom, PieceBytes.begin() + HeldTo,
                      PieceText.begin() + HeldFrom);
    };

    // The order matters, and the changes in the loop below repeat it. LookupChp sets the range
    // that Covering reads, Covering sets the stretch that ComposeRun tests against the font, and
    // the Write methods need the composed result.
    LookupPar(Fc);
    LookupChp(Fc);
    Covering(0);
    ComposeRun();
    WriteParFormat();
    WriteCharFormat(false);

    for (uint32_t P = 0; P < Count; ++P) {
        // A loop rather than a single test, so that a run of no characters is passed over.
        while (RunIndex + 1 < RunEnds.size() && int32_t(P) >= RunEnds[RunIndex]) {
            ++RunIndex;
            CurCodePage = CodePages[RunIndex];
            Covering(P);
            ComposeRun();
            WriteCharFormat(false);
        }
        const uint32_t Cp = From + P;
        const uint32_t CharFc = Fc + P * Step;
        // Comparing with the cached range spares a lookup for characters in the same entry.
        // Paragraph properties are not looked up here, as they change just at the start of a
        // paragraph. Run is composed again solely when another entry was found.
        if (CharFc < ChpCache.Lo || CharFc >= ChpCache.Hi) {
            const bool Changed = LookupFkp(ChpCache, CharFc);
            if (Changed) {
                Chpx = UnsetRun();
                const TFkpEntry& E = ChpCache.Fkp.Entries[size_t(ChpCache.Entry)];
                if (E.Present) ApplyCharList(Chpx, E.Bytes, false);
                Covering(P);
                ComposeRun();
                WriteCharFormat(false);
            }
        }
        // NextEvent is the nearest cp with a mark, so a character without one costs a single
        // comparison.
        if (Cp >= NextEvent) HandleEvents(Cp);
        const uint8_t B = uint8_t(Bytes[P]);
        if (Run[rfDeleted] == 1) {
            // Deleted text is not read; a section break inside it still ends the section.
            const bool SectionEnd =
                B == 12 && CurStory == 0 &&
                std::binary_search(SedPlc.Positions.begin(), SedPlc.Positions.end(), Cp + 1);
            if (!SectionEnd) continue;
        }
        // A field begin that is not marked special hides what follows it in the piece up to
        // the next 20 or 21.
        if (SkipToFieldMark) {
            if (B != 20 && B != 21) continue;
            SkipToFieldMark = false;
        }
        const TPar* const ParBefore = State.CurPar;
        // A character its page has no byte for (the table places a few by a look-alike: the
        // ring above in 1252) is read as a character of no page, not as "?".
        const bool NoPage =
            Wide && (CodePages[RunIndex] == NoCodePageRun ||
                     (Units[P] >= 0x80 && (B == '?' || (HeldAsCharacters && P < HeldTo))));
        if (NoPage && Run[rfSpecial] != 1) {
            // A true entry at the back means the text is still in the code of a field nested too
            // deeply, and that code is not kept.
            if (!DeepFields.empty() && DeepFields.back()) continue;
            // Within a field code it joins the code as the 8-bit text the run holds.
            if (std::any_of(Fields.begin(), Fields.end(), [](auto& L) { return L.InCode; })) {
                HandleChar(char16_t(B), Cp, Wide);
                continue;
            }
            switch (Units[P]) {
            case 0x2002:
                PutSpecial(scEnSpace);
                break;
            case 0x2003:
                PutSpecial(scEmSpace);
                break;
            case 0x2005:
                PutSpecial(scQuarterEmSpace);
                break;
            case 0x2013:
                PutSpecial(scEnDash);
                break;
            case 0x2014:
                PutSpecial(scEmDash);
                break;
            default:
                PutUnicode(Units[P]);
                break;
            }
        } else {
            // A special character needs its full 16-bit value, since it may be a wide space or a
            // symbol's code; ordinary text has been turned into a byte by now.
            HandleChar(Wide && Run[rfSpecial] == 1 ? Units[P] : char16_t(B), Cp, Wide);
        }
        // Closes the note reference opened by HandleEvents once its character is out. The test is
        // >= because that character may have been skipped by a continue above; the next one to get
        // here then closes it.
        if (OpenRef && Cp + 1 >= OpenRefEnd) {
            PutRecord(rcFieldEnd, int32_t(OpenRef->Handle()));
            OpenRef = nullptr;
        }
        // A paragraph end takes the next paragraph's properties from the next character; so
        // does a section break, which ends its paragraph too (its new paragraph already has
        // the run's format written).
        const bool SectionEnded = B == 12 && State.CurPar != ParBefore;
        // The new paragraph must still be empty, since a mark inside a field code starts none. At
        // the last character there is nothing to look ahead to, and the next piece does its own
        // lookup. After a section break SectionBreak has already written the full format, so just
        // the differences follow; otherwise the format is written fresh.
        if ((B == 13 || B == 7 || SectionEnded) && Run[rfSpecial] != 1 && P + 1 < Count &&
            (SectionEnded || State.CurPar->Text.Size == 0)) {
            LookupPar(CharFc + Step);
            LookupChp(CharFc + Step);
            Covering(P + 1);
            ComposeRun();
            WriteParFormat();
            WriteCharFormat(!SectionEnded);
        }
    }
    Flush();
}

void TWordReader::HandleChar(char16_t C, uint32_t Cp, bool Wide) {
    // Field and drawing tables count from the story's start, while Cp counts over the whole file.
    const uint32_t StoryCp = uint32_t(Cp - Fib.StoryStart(TStory(CurStory)));
    if (Run[rfSpecial] == 1) {
        switch (C) {
        case 19:
            FieldBegin(StoryCp);
            return;
        case 20:
            FieldSeparator();
            return;
        case 21:
            FieldEnd();
            // With a note reference open, the field's end mark becomes the end of the reference,
            // which ReadPiece closes right after this character.
            if (OpenRef) OpenRefEnd = Cp + 1;
            return;
        case 1:
            ReadInlinePicture(Cp);
            ReportProgress(Cp + 1);
            return;
        case 8:
            if (W97) {
                ReadDrawnObject(StoryCp);
                ReportProgress(Cp + 1);
            }
            return;
        case 2:
            PutSpecial(scNoteRefMark);
            return;
        default:
            break;
        }
        // No symbol is built inside a field code, as the code is plain text and has no place for a
        // record.
        if (std::any_of(Fields.begin(), Fields.end(), [](auto& L) { return L.InCode; })) return;
        const bool SymbolChar =
            C == 9 || C == 13 || C == 17 || C == 18 || C == 31 || C == 32 || C == 40 || C >= 42;
        const int32_t Sym = Run[rfSymbol];
        if (SymbolChar && Sym != 0 && Sym != NotSet) {
            // The field packs the character's code in the upper 16 bits and the file's font number
            // in the lower 16: 0xF0B70003 is character 0xF0B7 in font 3. An upper half of 0 means
            // the character itself is the code.
            uint32_t Code = uint32_t(Sym) >> 16;
            if (Code == 0) Code = C;
            if (Code < 32) return;
            const uint32_t FileFont = uint32_t(Sym) & 0xFFFF;
            // A font number outside the file's table falls back on the run's own font.
            const int32_t Font = FileFont < FontMap.size() ? FontMap[FileFont] : Run[cfFont];
            const std::string Name = FontManager && FontManager->RegFont(Font)
                                         ? FontManager->RegFont(Font)->Name
                                         : std::string("Symbol");
            auto Owner = std::make_unique<TField>();
            Owner->Kind = fkField;
            Owner->FieldType = ftSymbol;
            Owner->Code = BuildSymbolCode(int32_t(Code), Name);
            // The raw pointer is taken before ownership moves to the document; the field itself
            // does not move, so the pointer stays good for the two records around the symbol.
            TField* F = Owner.get();
            AddReadField(Doc, std::move(Owner));
            PutRecord(rcFieldStart, int32_t(F->Handle()));
            PutSymbol(Code, Font);
            PutRecord(rcFieldEnd, int32_t(F->Handle()));
            return;
        }
        // Special characters that were not handled above are dropped, except these three spaces.
        if (Wide) {
            if (C == 0x2002) PutSpecial(scEnSpace);
            if (C == 0x2003) PutSpecial(scEmSpace);
            if (C == 0x2005) PutSpecial(scQuarterEmSpace);
        }
        return;
    }
    // Field codes collect the printable characters.
    for (auto It = Fields.rbegin(); It != Fields.rend(); ++It)
        if (It->InCode) {
            // The innermost field still in its code gets the character. The result of a field
            // nested in another field's code therefore becomes part of the outer code: a page
            // number 3 inside a condition adds "3" to the condition. Control characters are
            // swallowed.
            if (C >= 32) It->Code += char(C > 255 ? '?' : C);
            return;
        }
    if (!DeepFields.empty() && DeepFields.back()) return;
    switch (C) {
    case 13:
    // 7 is the mark that ends a table cell or row; it ends its paragraph as 13 does.
    case 7:
        NewParagraph(true);
        ReportProgress(Cp);
        return;
    case 9:
        PutSpecial(scTab);
        return;
    case 11:
        PutSpecial(scLineBreak);
        return;
    case 12:
        // The section table lists where sections start, so a 12 is a section break when the next
        // cp is in it. With positions 0, 500 and 900, a 12 at 499 ends the first section while one
        // at 620 is a page break. The positions count in the body, hence the test of the story.
        if (CurStory == 0 &&
            std::binary_search(SedPlc.Positions.begin(), SedPlc.Positions.end(), Cp + 1) &&
            Cp + 1 < SedPlc.Positions.back() + 1) {
            SectionBreak(Cp);
        } else if (!BodyOnly) {
            PutSpecial(scPageBreak);
        }
        return;
    case 14:
        if (!BodyOnly) PutSpecial(scColumnBreak);
        return;
    case 19:
        // A begin mark that is not flagged special opens no field level; ReadPiece drops the
        // characters after it up to the next 20 or 21.
        SkipToFieldMark = true;
        return;
    case 30:
        PutSpecial(scNonBreakingHyphen);
        return;
    case 31:
        PutSpecial(scOptionalHyphen);
        return;
    case 150:
        PutSpecial(scEnDash);
        return;
    case 151:
        PutSpecial(scEmDash);
        return;
    case 160:
        PutSpecial(scNonBreakingSpace);
        return;
    default:
        break;
    }
    // Control codes without a case above are dropped, and Pending takes single bytes.
    if (C < 32 || C > 255) return;
    Pending += char(C);
}

// ---- Fields --------------------------------------------------------------------------------

void TWordReader::FieldBegin(uint32_t StoryCp) {
    // Past the nesting limit a level is kept as a mere flag: true while in its code, false in its
    // result. Once one such level is open, deeper ones go on the same list, so that each separator
    // and end meets its own begin.
    if (!DeepFields.empty() || Fields.size() >= MaxFieldLevels) {
        DeepFields.push_back(true);
        return;
    }
    TFieldLevel L;
    L.BeginCp = StoryCp;
    Fields.push_back(std::move(L));
}

void TWordReader::FieldSeparator() {
    if (!DeepFields.empty()) {
        DeepFields.back() = false;
        return;
    }
    if (Fields.empty()) return;
    TFieldLevel& Top = Fields.back();
    // From here on, characters go to the text, or to the code of an enclosing field still in its
    // code. In the latter case no field object is made for this level, as the next line returns. A
    // second separator in the same field is ignored too.
    Top.InCode = false;
    if (std::any_of(Fields.begin(), Fields.end(), [](auto& L) { return L.InCode; })) return;
    if (Top.Field) return;
    // 255 stays when the field table has no begin entry at exactly this field's cp.
    int32_t Type = 255;
    const size_t I = FirstAtOrAfter(FieldPlc.Positions, FieldPlc.Count(), Top.BeginCp);
    if (I < FieldPlc.Count() && FieldPlc.Positions[I] == Top.BeginCp) {
        TFld Fld;
        if (DecodeFld(FieldPlc.Element(I), Fld) && Fld.Ch == 19) Type = Fld.Flt;
    }
    // Characters before the field must be in the paragraph before StartChars is taken; FieldEnd
    // compares against that count to see whether the result is empty.
    Flush();
    Top.Field = ImportFieldCode(State, Top.Code, Type);
    Top.StartPar = State.CurPar;
    Top.StartChars = State.CurPar->Chars.Size;
}

// Puts one character in its own font and then records the run's font again. Written still names
// the run's font afterwards, so later format differences come out right.
void TWordReader::PutSymbol(uint32_t Code, int32_t Font) {
    PutRecord(cfFont, Font);
    if (Code > 255) {
        PutUnicode(char16_t(Code));
    } else if (Code == 150) {
        PutSpecial(scEnDash);
    } else if (Code == 151) {
        PutSpecial(scEmDash);
    } else if (Code == 160) {
        PutSpecial(scNonBreakingSpace);
    } else {
        Pending += char(Code);
        Flush();
    }
    PutRecord(cfFont, Run[cfFont]);
}

void TWordReader::FieldEnd() {
    if (!DeepFields.empty()) {
        // Levels end from the inside out, so the too-deep ones go first.
        DeepFields.pop_back();
        return;
    }
    if (Fields.empty()) return;
    TFieldLevel& Top = Fields.back();
    // An outermost field that ends without a separator has no stored result. For a symbol the
    // character is worked out from the code; other types fall through.
    if (Fields.size() == 1 && Top.InCode && !Top.Field) {
        int32_t Type = 255;
        const size_t I = FirstAtOrAfter(FieldPlc.Positions, FieldPlc.Count(), Top.BeginCp);
        if (I < FieldPlc.Count() && FieldPlc.Positions[I] == Top.BeginCp) {
            TFld Fld;
            if (DecodeFld(FieldPlc.Element(I), Fld) && Fld.Ch == 19) Type = Fld.Flt;
        }
        if (Type == ftSymbol) {
            Flush();
            if (TField* F = ImportFieldCode(State, Top.Code, ftSymbol)) {
                int32_t Code = 0;
                std::string Name;
                ParseSymbolCode(F->Code, Code, Name);
                const int32_t Font =
                    FontManager && !Name.empty()
                        ? FontManager->RegisterFont(Name, FontManager->DefaultCharset(), false)
                        : Run[cfFont];
                if (Code > 0) PutSymbol(uint32_t(Code) & 0xFFFF, Font);
                PutRecord(rcFieldEnd, int32_t(F->Handle()));
                // The field is closed here, so it must leave the open list, or CloseOpenFields
                // would end it a second time.
                auto& Open = State.OpenFields;
                Open.erase(std::remove(Open.begin(), Open.end(), F), Open.end());
            }
            Fields.pop_back();
            WriteCharFormat(false);
            return;
        }
    }
    Top.InCode = false;
    // Top.Field is set by FieldSeparator alone, so a field that reaches this point without a
    // separator leaves nothing in the text.
    if (!std::any_of(Fields.begin(), Fields.end(), [](auto& L) { return L.InCode; }) && Top.Field) {
        TField* F = Top.Field;
        Flush();
        // Nothing was added since the separator, so a space is put in to give the field a result
        // of one character.
        if (Top.StartPar == State.CurPar && State.CurPar->Chars.Size == Top.StartChars) {
            Pending += ' ';
            Flush();
        }
        // When the result ended with a paragraph mark, CurPar is a new empty paragraph, and the
        // end record belongs at the tail of the one before. A field begun in this paragraph is not
        // affected, since the space above guarantees it a character.
        TPar* Target = State.CurPar;
        if (Target->Chars.Size == 0 && Doc.ParCount() > 1)
            if (TPar* Prev = PreviousPar()) Target = Prev;
        AppendControlRecord(Target->Text, rcFieldEnd, int32_t(F->Handle()));
        auto& Open = State.OpenFields;
        Open.erase(std::remove(Open.begin(), Open.end(), F), Open.end());
    }
    Fields.pop_back();
    WriteCharFormat(false);
}

// ---- Events: bookmarks, notes, header stories ------------------------------------------------

void TWordReader::StartEvents() {
    // A bookmark needs its start and its end: no more of them than either table holds.
    const size_t N = std::min(BklPlc.Count(), BkfPlc.Count());
    if (BklPlc.Positions.size() < 2) return;
    Bookmarks.assign(N, nullptr);
    // BookmarkEnds holds -1 for a bookmark not started, the index of its end while open, and -2
    // once ended. EndOwners is the reverse map, from an end to its bookmark. The fields are made
    // before any text is read; Read removes those still at -1.
    BookmarkEnds.assign(N, -1);
    EndOwners.assign(BklPlc.Count(), -1);
    for (size_t I = 0; I < N; ++I) {
        auto Owner = std::make_unique<TField>();
        Owner->Kind = fkBookmark;
        const std::u16string Name = BookmarkNames.At(I);
        Owner->Code = std::string(WideToAnsi(Name, DefaultCodePage()));
        Bookmarks[I] = Owner.get();
        AddReadField(Doc, std::move(Owner));
    }
}

void TWordReader::ComputeNextEvent(uint32_t From) {
    // UINT32_MAX stands for no further event. Bookmark and reference positions count from the
    // start of the body, so their shift is 0, while note texts and headers count from their own
    // story and are shifted. For these the closing position takes part too, because it ends the
    // last note or area.
    uint32_t Next = UINT32_MAX;
    NoteNext(BkfPlc.Positions, BkfPlc.Count(), 0, From, Next);
    NoteNext(BklPlc.Positions, BklPlc.Count(), 0, From, Next);
    if (CurStory == 0) {
        NoteNext(FtnRef.Positions, FtnRef.Count(), 0, From, Next);
        NoteNext(EdnRef.Positions, EdnRef.Count(), 0, From, Next);
    }
    if (CurStory == 1)
        NoteNext(FtnTxt.Positions, FtnTxt.Positions.size(), Fib.StoryStart(TStory::Footnotes), From,
                 Next);
    if (CurStory == 4)
        NoteNext(EdnTxt.Positions, EdnTxt.Positions.size(), Fib.StoryStart(TStory::Endnotes), From,
                 Next);
    if (CurStory == 2)
        NoteNext(Hdd.Positions, Hdd.Positions.size(), Fib.StoryStart(TStory::Headers), From, Next);
    NextEvent = Next;
}

void TWordReader::HandleEvents(uint32_t Cp) {
    if (Cp != NextEvent) {
        // Skipped text can carry Cp past an event. The search then starts again from Cp, which
        // leaves the passed events behind, and goes on just if one lies exactly here.
        if (Cp > NextEvent) ComputeNextEvent(Cp);
        if (Cp != NextEvent) return;
    }
    // Some records below are appended to Text directly and not through PutRecord, so the waiting
    // characters must go in first.
    Flush();
    // Bookmark starts.
    for (size_t I = FirstAtOrAfter(BkfPlc.Positions, BkfPlc.Count(), Cp);
         I < BkfPlc.Count() && BkfPlc.Positions[I] == Cp; ++I) {
        TBkf Bkf;
        if (I >= Bookmarks.size() || !DecodeBkf(BkfPlc.Element(I), Bkf)) continue;
        if (CurStory == 2 || BookmarkEnds[I] >= 0) continue; // dropped in headers
        BookmarkEnds[I] = Bkf.EndIndex;
        // Remembers which bookmark an end belongs to. Bookmark 4 with end index 2 gives
        // BookmarkEnds[4] = 2 and EndOwners[2] = 4. If two bookmarks name one end, the later takes
        // it and the earlier stays open until the end of Read.
        if (Bkf.EndIndex < EndOwners.size()) EndOwners[Bkf.EndIndex] = int32_t(I);
        PutRecord(rcFieldStart, int32_t(Bookmarks[I]->Handle()));
    }
    // Bookmark ends.
    for (size_t J = FirstAtOrAfter(BklPlc.Positions, BklPlc.Count(), Cp);
         J < BklPlc.Count() && BklPlc.Positions[J] == Cp; ++J) {
        // Ends are handled after starts, so a bookmark that starts and ends at one cp is opened
        // before it is closed.
        const int32_t K = J < EndOwners.size() ? EndOwners[J] : -1;
        if (K < 0 || BookmarkEnds[size_t(K)] != int32_t(J)) continue;
        BookmarkEnds[size_t(K)] = -2; // ended
        TPar* Target = State.CurPar;
        // An end at the start of a paragraph goes to the tail of the one before, unless the
        // bookmark itself started here, where moving it would put the end ahead of the start.
        if (Target->Chars.Size == 0 && !IsFieldAtParStart(State, Bookmarks[size_t(K)]))
            if (TPar* Prev = PreviousPar()) Target = Prev;
        AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Bookmarks[size_t(K)]->Handle()));
    }
    // Note references and note texts.
    const auto Refs = [&](const TPlc& Plc, std::vector<TField*>& List) {
        for (size_t I = FirstAtOrAfter(Plc.Positions, Plc.Count(), Cp);
             I < Plc.Count() && Plc.Positions[I] == Cp; ++I) {
            auto Owner = std::make_unique<TField>();
            Owner->Kind = fkNoteRef;
            Owner->AutoNumbered = U16At(Plc.Element(I), 0) != 0;
            TField* F = Owner.get();
            AddReadField(Doc, std::move(Owner));
            List.push_back(F);
            PutRecord(rcFieldStart, int32_t(F->Handle()));
            // The reference stays open over its one character; ReadPiece writes the end record.
            // For that reason the search stops at the first reference at a cp, and endnotes are
            // tried just when no footnote matched.
            OpenRef = F;
            OpenRefEnd = Cp + 1;
            return true;
        }
        return false;
    };
    const auto Texts = [&](const TPlc& Plc, uint64_t Shift, std::vector<TField*>& Refs,
                           std::vector<TField*>& Texts, bool Endnote) {
        if (Cp < Shift) return;
        const uint32_t Rel = uint32_t(Cp - Shift);
        const size_t N = Plc.Positions.size();
        for (size_t J = FirstAtOrAfter(Plc.Positions, N, Rel); J < N && Plc.Positions[J] == Rel;
             ++J) {
            // Each position ends the note before it as well as starting its own. The previous
            // note's last mark has opened a new paragraph, so the end record goes into the
            // paragraph before that.
            if (J > 0 && J - 1 < Texts.size() && Texts[J - 1]) {
                TPar* Target = PreviousPar() ? PreviousPar() : State.CurPar;
                AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Texts[J - 1]->Handle()));
                Texts[J - 1] = nullptr;
            }
            // The last two positions start no note: with 4 positions, 0 and 1 start notes and 2
            // merely closes the second. Testing N >= 2 first keeps the unsigned subtraction from
            // wrapping.
            if (N >= 2 && J < N - 2) {
                auto Owner = std::make_unique<TField>();
                Owner->Kind = fkNoteText;
                Owner->NoteKind = Endnote ? 1 : 0;
                TField* F = Owner.get();
                if (J < Refs.size()) {
                    // Reference and text are paired by index and linked both ways. The body is
                    // read before the notes, so the references exist by now.
                    F->NoteRef = Refs[J];
                    Refs[J]->NoteText = F;
                }
                AddReadField(Doc, std::move(Owner));
                if (Texts.size() <= J) Texts.resize(J + 1, nullptr);
                Texts[J] = F;
                PutRecord(rcFieldStart, int32_t(F->Handle()));
            }
        }
    };
    if (CurStory == 0 && !BodyOnly) {
        if (!Refs(FtnRef, FootRefs)) Refs(EdnRef, EndRefs);
    }
    if (CurStory == 1) Texts(FtnTxt, Fib.StoryStart(TStory::Footnotes), FootRefs, FootTexts, false);
    if (CurStory == 4) Texts(EdnTxt, Fib.StoryStart(TStory::Endnotes), EndRefs, EndTexts, true);
    // Header and footer stories: only the last story that starts at this cp counts.
    if (CurStory == 2) {
        const uint64_t Shift = Fib.StoryStart(TStory::Headers);
        const uint32_t Rel = uint32_t(Cp - Shift);
        const auto& P = Hdd.Positions;
        // Empty stories share the position of the next one, and the search takes the last of
        // equals. With positions 0, 0, 0, 40 the story that starts at 0 is number 2.
        const auto Last = std::upper_bound(P.begin(), P.end(), Rel);
        if (Last != P.begin() && *(Last - 1) == Rel) {
            const size_t I = size_t(Last - P.begin()) - 1;
            CloseArea();
            if (I + 1 < P.size() && I / 6 < Doc.Sections.size()) {
                auto Owner = std::make_unique<TField>();
                Owner->Kind = fkHeaderFooter;
                TField* F = Owner.get();
                AddReadField(Doc, std::move(Owner));
                // Each section has six areas, so story 8 is area 2 of section 1. The last position
                // merely ends an area, which is why I + 1 has to be in the list.
                Doc.Sections[I / 6]->HeaderFooterAreas[I % 6] = F;
                OpenArea = F;
                AreaFirstPar = size_t(State.CurPar->Index);
                PutRecord(rcFieldStart, int32_t(F->Handle()));
            }
        }
    }
    // Starts one past this cp, so that the same events are not handled twice.
    ComputeNextEvent(Cp + 1);
}

void TWordReader::CloseArea() {
    if (!OpenArea) return;
    // Ends the open header or footer area. CurPar is by now the empty paragraph for what follows,
    // so the area runs from AreaFirstPar to Cur - 1. With a first paragraph of 10 and Cur at 12,
    // paragraph 11 is the closing one and goes if it holds no more than its mark; the test below
    // makes sure one paragraph is left.
    Flush();
    const size_t Cur = size_t(State.CurPar->Index);
    if (Cur > AreaFirstPar + 1) {
        // The story's closing paragraph goes; its records move to the paragraph before it.
        TPar& Closing = *Doc.Paragraphs[Cur - 1];
        TPar& Before = *Doc.Paragraphs[Cur - 2];
        if (Closing.CharCount() <= 1) {
            for (int32_t Pos = 0; Pos < Closing.Text.Size;) {
                const TTextItem It = TextItemAt(Closing.Text, Pos);
                if (It.IsRecord() && (It.Code == rcFieldStart || It.Code == rcFieldEnd))
                    Before.Text.Append(Closing.Text.Data + Pos, It.Len);
                Pos += It.Len;
            }
            Doc.Paragraphs.erase(Doc.Paragraphs.begin() + std::ptrdiff_t(Cur - 1));
            // PreviousPar works from this index, so it must follow the erase at once.
            State.CurPar->Index = int32_t(Cur - 1);
        }
    }
    TPar* Target = State.CurPar->Index > int32_t(AreaFirstPar) ? PreviousPar() : State.CurPar;
    AppendControlRecord(Target->Text, rcFieldEnd, int32_t(OpenArea->Handle()));
    OpenArea = nullptr;
}

void TWordReader::NormaliseHeaders() {
    // Gives the table a fixed shape, six positions per section with the separator stories gone,
    // which is what HandleEvents relies on when it divides the index by six.
    std::vector<uint32_t>& P = Hdd.Positions;
    if (!W97) {
        // Word 6/95 lists only the stories present: absent ones become empty.
        std::vector<uint32_t> Full;
        size_t Next = 0;
        // Adds six positions for a mask of the stories present; an absent one repeats the position
        // of the next present one and so is empty. For mask 34 (bits 1 and 5) and positions 0, 30,
        // 60 the result is 0, 0, 30, 30, 30, 30, and the next block goes on from 60.
        const auto Block = [&](uint32_t Bits) {
            for (int B = 0; B < 6; ++B) {
                if (Bits & (1u << B)) {
                    Full.push_back(Next < P.size() ? P[Next] : (P.empty() ? 0 : P.back()));
                    ++Next;
                } else {
                    Full.push_back(Next < P.size() ? P[Next] : (P.empty() ? 0 : P.back()));
                }
            }
        };
        const TDop Dop = DecodeDop(FibTableBytes(Table, Fib.Table(TFibTable::Dop)));
        Block(Dop.SeparatorStories);
        for (size_t S = 0; S < SedPlc.Count() && S < Doc.Sections.size(); ++S) {
            TWordSectionRecord R = WordSectionDefaults();
            TSed Sed;
            std::vector<uint8_t> Codes;
            if (DecodeSed(SedPlc.Element(S), Sed) && ReadSepx(WordDoc, Sed.FcSepx, Codes)) {
                TSprmWalker Walk(Codes, false);
                TSprm Sp;
                while (Walk.Next(Sp))
                    if (Sp.Code == 153) R.Values[10] = Sp.Byte();
            }
            // The section's mask comes from its code 153, or from the defaults when the section
            // does not set it.
            Block(uint32_t(R.Values[10]));
        }
        // Positions not used by a block, the closing one among them, are kept, since the last area
        // needs an end.
        for (; Next < P.size(); ++Next)
            Full.push_back(P[Next]);
        P = std::move(Full);
    }
    // The first six are the note separators, not headers. With fewer than six positions there are
    // no areas at all.
    if (P.size() >= 6)
        P.erase(P.begin(), P.begin() + 6);
    else
        P.clear();
}

// ---- Sections ------------------------------------------------------------------------------

size_t TWordReader::SedIndex(uint32_t Cp) const {
    // The first descriptor whose limit is above the cp.
    const auto& P = SedPlc.Positions;
    if (P.size() < 2) return 0;
    // With positions 0, 500 and 900, cp 499 gives 0 and cp 500 gives 1. A cp of 900 or more gives
    // 2, one past the last descriptor, so callers clamp the result or compare it with Count().
    return size_t(std::upper_bound(P.begin() + 1, P.end(), Cp) - (P.begin() + 1));
}

void TWordReader::ApplySectionProps(TSection& Section, uint32_t Cp, bool Last) {
    const size_t N = SedPlc.Count();
    if (N == 0) return;
    size_t I = N - 1;
    // The last section has no break character to look up, so it takes the last descriptor and its
    // Cp is ignored.
    if (!Last) I = std::min(N - 1, SedIndex(Cp));
    TWordSectionRecord R = WordSectionDefaults();
    // The defaults are cleared to NotSet first, so that values the file gave can be told from the
    // rest. Most of the defaults come back after the walk, but not the note settings, which are
    // inherited from the first section.
    for (auto& V : R.Values)
        V = NotSet;
    for (auto& C : R.Columns)
        C.fill(0);
    // The section codes of a property list set the record's indexes and column entries.
    const auto Apply = [&](TBytes Codes) {
        TSprmWalker Walk(Codes, W97);
        TSprm S;
        while (Walk.Next(S)) {
            const auto Def = W97 ? FindSprm97(S.Code) : FindSprm6(uint8_t(S.Code));
            if (!Def || Def->Group != TSprmGroup::Section) continue;
            const uint16_t Code = W97 ? S.Code : uint16_t(S.Code);
            if (Code == 0xF203 || Code == 0xF204 || Code == 136 || Code == 137) {
                // The operand is a column number followed by a 16-bit size. Slot 1 becomes the
                // column's width and slot 2 the space after it.
                const uint8_t Col = S.Byte();
                if (Col < 64)
                    R.Columns[Col][Code == 0xF203 || Code == 136 ? 1 : 2] = U16At(S.Operand, 1);
                continue;
            }
            if (Def->Field < 0 || Def->Field >= 27) continue;
            int32_t V;
            switch (S.Operand.size()) {
            case 1:
                V = S.Byte();
                break;
            case 2:
                V = S.Word();
                break;
            default:
                V = int32_t(S.Long());
                break;
            }
            // The file stores the number of columns less one: an operand of 1 means 2 columns.
            if (Def->Field == 11) V += 1;
            R.Values[size_t(Def->Field)] = V;
        }
    };
    TSed Sed;
    std::vector<uint8_t> Codes;
    if (DecodeSed(SedPlc.Element(I), Sed) && Sed.FcSepx != 0xFFFFFFFFu &&
        ReadSepx(WordDoc, Sed.FcSepx, Codes))
        Apply(Codes);
    // The piece's own property list may carry section codes too; they come last.
    Apply(PieceExtra);
    const TWordSectionRecord& D = WordSectionDefaults();
    // Indexes 19 to 25 stay NotSet where the file gave nothing, so the assignments at the end
    // leave the inherited note settings in place.
    for (size_t K = 0; K < 27; ++K)
        if (R.Values[K] == NotSet && !(K >= 19 && K <= 25)) R.Values[K] = D.Values[K];
    const auto& V = R.Values;
    TPageSetup& P = Section.PageSetup;
    P.Orientation = V[0] != 1 ? 1 : 0;
    P.PageWidth = V[1];
    P.PageHeight = V[2];
    P.LeftMargin = V[3];
    P.RightMargin = V[4];
    // Word uses a negative margin for an exact one; just its size is kept. 0xFA60 is -1440 as a
    // signed 16-bit number and becomes 1440.
    P.TopMargin = std::abs(int16_t(V[5]));
    P.BottomMargin = std::abs(int16_t(V[6]));
    P.HeaderDistance = V[7];
    P.FooterDistance = V[8];
    P.DifferentFirstPage = V[9] ? 1 : 0;
    P.SuppressEndnotes = V[26] == 0 ? 1 : 0;
    Section.Format.ColumnCount = std::clamp(V[11], 1, 64);
    Section.Format.EqualColumns = V[13] ? 1 : 0;
    Section.Format.ColumnSpacing = V[14];
    for (size_t C = 0; C < 64; ++C) {
        Section.Format.Columns[C].Width = R.Columns[C][1];
        Section.Format.Columns[C].SpacingAfter = R.Columns[C][2];
    }
    Section.Format.LineBetween = V[15] ? 1 : 0;
    Section.PageNumberFormat = WordToPageNumberFormat(V[16]);
    // The start number counts just when the restart value is set; -1 lets numbering run on.
    Section.PageNumberStart = V[18] && V[18] != NotSet ? V[17] : -1;
    // ReadDocSettings put the file-wide note settings into the first section, so later ones begin
    // from there before their own codes apply. The first section itself is left out, as it already
    // holds them.
    if (const TSection* First = FirstSection(Doc); First && &Section != First) {
        Section.FootnoteSettings = First->FootnoteSettings;
        Section.EndnoteSettings = First->EndnoteSettings;
    }
    if (V[19] != NotSet) Section.FootnoteSettings.Position = V[19];
    if (V[20] != NotSet) Section.FootnoteSettings.NumberFormat = V[20];
    if (V[21] != NotSet) Section.FootnoteSettings.StartNumber = V[21];
    if (V[22] != NotSet) Section.FootnoteSettings.Restart = uint8_t(V[22]);
    if (V[23] != NotSet) Section.EndnoteSettings.NumberFormat = V[23];
    if (V[24] != NotSet) Section.EndnoteSettings.StartNumber = V[24];
    if (V[25] != NotSet) Section.EndnoteSettings.Restart = uint8_t(V[25]);
}

void TWordReader::SectionBreak(uint32_t Cp) {
    if (BodyOnly) {
        // Without breaks the section mark is reduced to an ordinary paragraph end.
        NewParagraph(true);
        return;
    }
    TSection& Closing = *LastSection(Doc);
    PutRecord(rcSectionBreak, int32_t(Closing.Handle()));
    // The byte 3 stands for the break in Chars and keeps the record counted as a character. Read
    // looks for it to recognise a break at the end of the text.
    State.CurPar->Chars.AppendByte(3);
    ApplySectionProps(Closing, Cp, false);
    // The break's kind is the next section's start kind.
    const size_t N = SedPlc.Count();
    // Cp + 1 is the first character of the next section, so this is the descriptor after the one
    // just applied. When there is none, the break kind is left alone.
    if (const size_t K = SedIndex(Cp + 1); K < N) {
        TSed Sed;
        std::vector<uint8_t> Codes;
        int32_t Bkc = 2;
        if (DecodeSed(SedPlc.Element(K), Sed) && Sed.FcSepx != 0xFFFFFFFFu &&
            ReadSepx(WordDoc, Sed.FcSepx, Codes)) {
            TSprmWalker Walk(Codes, W97);
            TSprm S;
            while (Walk.Next(S))
                if ((W97 && S.Code == 0x3009) || (!W97 && S.Code == 142)) Bkc = S.Byte();
        }
        // Indexed by the file's break code. Code 1 has no counterpart here, and its -1 leaves the
        // closing section's kind unchanged.
        static constexpr int32_t Kinds[5] = {sbContinuous, -1, sbNextPage, sbEvenPage, sbOddPage};
        if (Bkc >= 0 && Bkc <= 4 && Kinds[Bkc] >= 0)
            Closing.Format.BreakKind =
                int32_t((uint32_t(Closing.Format.BreakKind) & ~0xFFu) | uint32_t(Kinds[Bkc]));
        else if (Bkc > 4)
            Closing.Format.BreakKind =
                int32_t((uint32_t(Closing.Format.BreakKind) & ~0xFFu) | sbOddPage);
    }
    auto Next = std::make_unique<TSection>(&Doc);
    // A copy of the closing section is a starting point; the section's own descriptor is applied
    // when its break, or the end of the body, is reached.
    Next->AssignFormat(Closing);
    // The new section's own break kind comes with the break that ends it; until then it has
    // the default, as a last section has.
    Next->Format.BreakKind =
        int32_t((uint32_t(Next->Format.BreakKind) & ~0xFFu) | uint32_t(sbNextPage));
    AppendReadSection(Doc, std::move(Next));
    ++Sections;
    // No paragraph mark, since the break record has ended the paragraph. The format is written at
    // once, and ReadPiece then adds what the next character changes.
    NewParagraph(false);
    WriteParFormat();
    WriteCharFormat(true);
}

// ---- Document settings and the whole read -------------------------------------------------

void TWordReader::ReadDocSettings() {
    // Runs before any story, because ApplySectionProps copies the note settings placed here in the
    // first section. Values of zero for the tab, the dates and the language mean the file gives
    // none and leave the document's own.
    const TDop Dop = DecodeDop(FibTableBytes(Table, Fib.Table(TFibTable::Dop)));
    if (Dop.DefaultTab) Doc.DefaultTab = Dop.DefaultTab;
    TDocLayout& Layout = DocLayout(Doc);
    Layout.Zoom = ZoomPercentOf(Dop);
    Layout.FitMode = uint8_t(ZoomKindToFitMode(Dop.ZoomKind));
    if (Dop.Created) Doc.Created = WordDateToDateTime(Dop.Created);
    if (Dop.Revised) Doc.Changed = WordDateToDateTime(Dop.Revised);
    // The last printing too, which the writer keeps in the same block.
    if (Dop.Printed) Doc.Printed = WordDateToDateTime(Dop.Printed);
    Doc.HyphenationSettings = {(Dop.AutoHyphenation ? TDoc::HyphAutomatic : 0) |
                                   (Dop.HyphenateCaps ? TDoc::HyphCapitals : 0),
                               Dop.HyphenationZone, Dop.ConsecutiveHyphens};
    if (Dop.Language) Doc.DefaultLanguage = MapImportedLanguageId(Dop.Language);
    // The summary strings: 2 title, 3 subject, 4 keywords, 5 comments, 6 author, 7 last saved
    // by; an empty string leaves the property as it is.
    TSttb Summary;
    if (DecodeSttb(FibTableBytes(Table, Fib.Table(TFibTable::SttbfAssoc)), W97, Summary)) {
        WideString* const Props[] = {&Doc.Title,    &Doc.Subject, &Doc.Keywords,
                                     &Doc.Comments, &Doc.Author,  &Doc.LastSavedBy};
        for (size_t I = 0; I < std::size(Props); ++I)
            if (const std::u16string S = Summary.At(I + 2); !S.empty()) *Props[I] = S;
    }
    if (!FirstSection(Doc)) return;
    TSection& First = *FirstSection(Doc);
    First.PageSetup.DifferentOddEven = Dop.FacingPages ? 1 : 0;
    First.PageSetup.MirrorMargins = Dop.MirrorMargins ? 1 : 0;
    First.FootnoteSettings.Position = Dop.FootnotePosition;
    // A start number of 0 becomes 1.
    First.FootnoteSettings.StartNumber = std::clamp<int32_t>(Dop.FootnoteStart, 1, 16383);
    First.FootnoteSettings.Restart = Dop.FootnoteRestart;
    First.EndnoteSettings.Position = Dop.EndnotePosition;
    First.EndnoteSettings.StartNumber = std::clamp<int32_t>(Dop.EndnoteStart, 1, 16383);
    First.EndnoteSettings.Restart = Dop.EndnoteRestart;
    First.FootnoteSettings.NumberFormat = W97 ? Dop.FootnoteFormat97 : Dop.FootnoteFormat6;
    First.EndnoteSettings.NumberFormat = W97 ? Dop.EndnoteFormat97 : Dop.EndnoteFormat6;
}

void TWordReader::Read() {
    // Set before anything else is decoded, because table sizes and property codes depend on it.
    W97 = Fib.Word97();
    BodyOnly = Doc.Flag(dfDropBreaksAndNotes);
    ReadDocSettings();
    // A document loaded for its properties alone (the file preview's properties view) takes
    // the settings and the summary strings, not the text: the one empty paragraph is its body.
    if (DocFiles(Doc).NoText) {
        Doc.StoryCounts[stBody] = 1;
        return;
    }

    const auto Plc = [&](TFibTable T, uint32_t Size, TPlc& Out) {
        Out = TPlc();
        DecodePlc(FibTableBytes(Table, Fib.Table(T)), Size, Out);
    };
    DecodeSttb(FibTableBytes(Table, Fib.Table(TFibTable::Sttbfbkmk)), W97, BookmarkNames);
    Plc(TFibTable::Plcfbkf, 4, BkfPlc);
    Plc(TFibTable::Plcfbkl, W97 ? 0 : 0, BklPlc);
    if (BklPlc.Positions.empty() && !BkfPlc.Positions.empty()) {
        // Word 6/95 ends carry no data either; a table that does not decode reads as none.
        Plc(TFibTable::Plcfbkl, 2, BklPlc);
    }
    Plc(TFibTable::PlcffndRef, 2, FtnRef);
    Plc(TFibTable::PlcffndTxt, 0, FtnTxt);
    Plc(TFibTable::PlcfendRef, 2, EdnRef);
    Plc(TFibTable::PlcfendTxt, 0, EdnTxt);
    Plc(TFibTable::Plcfhdd, 0, Hdd);
    Plc(TFibTable::Plcfsed, SedSize, SedPlc);
    // Fonts, lists and styles must be in place before the first story: ComposeRun uses the font
    // map, and LookupPar takes formats from the style list.
    ReadFonts();
    if (W97) ReadLists();
    ReadStyles();
    Plc(TFibTable::PlcfbteChpx, W97 ? 4 : 2, ChpCache.Bte);
    Plc(TFibTable::PlcfbtePapx, W97 ? 4 : 2, PapCache.Bte);

    // Word 97 text goes through a piece table; an older file has one just if it was saved as
    // complex. Otherwise a table is made from the header, so ReadStory has a single way to go.
    if (W97 || Fib.Complex()) {
        if (!DecodeClx(FibTableBytes(Table, Fib.Table(TFibTable::Clx)), Pieces))
            throw EWordDamaged();
    } else {
        Pieces = SimplePieceTable(Fib);
    }
    if (Pieces.Pieces.empty() || Pieces.Cps.size() != Pieces.Pieces.size() + 1)
        throw EWordDamaged();

    StartEvents();
    TPar* First = &Doc.Par(0);
    State.CurPar = First;
    First->Index = 0;
    StyleChar = State.DefaultCharFormat;
    ParRec = UnsetPar();
    for (int I = 0; I < ParFormatFieldCount; ++I)
        ParRec[size_t(I)] = State.DefaultParFormat[I];
    Run = UnsetRun();
    for (int F = 0; F < CharFormatFieldCount; ++F)
        Run[size_t(F)] = State.DefaultCharFormat[F];
    if (FileDefaultFont >= 0) Run[cfFont] = FileDefaultFont;

    ReadStory(0);
    const size_t BodyEnd = Doc.Paragraphs.size();
    // The paragraph open after the last mark is not counted; the code at the end of this method
    // counts it if it turns out to hold text.
    Doc.StoryCounts[stBody] = int32_t(BodyEnd) - 1;
    // The last section has no break to apply its properties, so they are applied here.
    if (TSection* Last = LastSection(Doc)) ApplySectionProps(*Last, 0, true);
    int32_t Counts[3] = {0, 0, 0};
    if (!BodyOnly) {
        if (Fib.Ccp[size_t(TStory::Headers)] > 0) NormaliseHeaders();
        // Footnotes, endnotes, headers: the paragraphs are stored in this order, and Counts is
        // copied into StoryCounts by the same places.
        const int32_t Order[3] = {1, 4, 2};
        for (int K = 0; K < 3; ++K) {
            const size_t Before = Doc.Paragraphs.size();
            if (Fib.Ccp[size_t(Order[K])] > 0) ReadStory(Order[K]);
            // Each story ends in a fresh open paragraph, so the growth is the number it closed: 11
            // before and 14 after make 3.
            Counts[K] = int32_t(Doc.Paragraphs.size() - Before);
        }
    }
    Flush();
    CloseOpenFields(State);
    // Bookmarks that never started (those of headers) go; those left open end here.
    for (size_t I = 0; I < Bookmarks.size(); ++I) {
        if (BookmarkEnds[I] == -1) {
            // The pointer is reset rather than erased, so that the list does not shift under the
            // loop; the nulls are removed together further down.
            for (auto& F : Doc.Fields)
                if (F.get() == Bookmarks[I]) F.reset();
        } else if (BookmarkEnds[I] >= 0) {
            PutRecord(rcFieldEnd, int32_t(Bookmarks[I]->Handle()));
        }
    }
    for (auto& T : FootTexts)
        if (T) PutRecord(rcFieldEnd, int32_t(T->Handle()));
    for (auto& T : EndTexts)
        if (T) PutRecord(rcFieldEnd, int32_t(T->Handle()));
    Doc.Fields.erase(std::remove(Doc.Fields.begin(), Doc.Fields.end(), nullptr), Doc.Fields.end());

    // The paragraph still open belongs to no story: an empty one goes (unless it is the
    // only one), else it ends the body.
    TPar* Open = State.CurPar;
    if (Doc.Paragraphs.size() > 1 && Open->CharCount() == 0) {
        TPar* Prev = PreviousPar();
        // Recognises text that ends with a section break and has no other story after it. That
        // break opened a section with nothing in it.
        const bool AfterBreak = Prev && Prev->CharCount() > 0 &&
                                uint8_t(Prev->Chars.Data[Prev->CharCount() - 1]) == 3 &&
                                Counts[0] + Counts[1] + Counts[2] == 0;
        // Its field marks move to the paragraph before.
        for (int32_t Pos = 0; Prev && Pos < Open->Text.Size;) {
            const TTextItem It = TextItemAt(Open->Text, Pos);
            if (It.IsRecord() && (It.Code == rcFieldStart || It.Code == rcFieldEnd))
                Prev->Text.Append(Open->Text.Data + Pos, It.Len);
            Pos += It.Len;
        }
        Doc.Paragraphs.pop_back();
        State.CurPar = Doc.Paragraphs.back().get();
        if (AfterBreak && Doc.Sections.size() > 1) {
            // A break at the very end of the text ends the text, not a section.
            TPar& P = *State.CurPar;
            int32_t Last = -1;
            for (int32_t Pos = 0; Pos < P.Text.Size;) {
                const TTextItem It = TextItemAt(P.Text, Pos);
                if (It.IsRecord() && It.Code == rcSectionBreak) Last = Pos;
                Pos += It.Len;
            }
            if (Last >= 0) {
                // Control records have one fixed size, so the break can be overwritten in place by
                // a paragraph mark without moving the text. Its byte in Chars is changed to match.
                TMemory Mark;
                AppendControlRecord(Mark, rcSpecialChar, scParMark);
                std::memcpy(P.Text.Data + Last, Mark.Data, ControlRecordSize);
            }
            P.Chars.Data[P.CharCount() - 1] = 2;
            // The section that break opened holds no text: it goes, and the text keeps the
            // section its own descriptor gave it.
            Doc.Sections.pop_back();
        }
    } else if (Counts[0] + Counts[1] + Counts[2] == 0) {
        // The open paragraph has text, or is the document's only one, so it joins the body's
        // count.
        ++Doc.StoryCounts[stBody];
    }
    Doc.StoryCounts[stFootnotes] = Counts[0];
    Doc.StoryCounts[stEndnotes] = Counts[1];
    Doc.StoryCounts[stHeadersFooters] = Counts[2];
    for (size_t I = 0; I < Doc.Paragraphs.size(); ++I) {
        // Erased paragraphs have shifted the rest, so the numbers are set again. TextChanged is
        // called because records were appended to Text directly.
        Doc.Paragraphs[I]->Index = int32_t(I);
        Doc.Paragraphs[I]->TextChanged();
    }
    State.ListTableRead = W97 && !Doc.Lists.empty();
    // Each paragraph started from its style's formats and took its own list settings over
    // them (a list override of 0 for none).
    State.ParagraphListsFinal = true;
}

} // namespace word

namespace {

// Reads a whole stream of the storage, within the reader's limit.
bool ReadStream(const platform::TCompoundFile& Storage, std::u16string_view Name,
                std::vector<uint8_t>& Out) {
    // Gives false for an absent stream and for one above the limit; the size is checked before the
    // bytes are loaded.
    auto Stream = Storage.OpenStream(Name);
    return Stream && Stream->Size() <= word::MaxWordStreamSize &&
           Stream->ReadAll(Out, word::MaxWordStreamSize);
}

} // namespace

// Returns true once the document is read. Without a document or a paragraph to read into it fails
// silently; otherwise a failure shows a message.
bool ReadWordDocument(TDocLoadState& State) {
    if (!State.Doc || State.Doc->ParCount() == 0) return false;
    const std::string Name = State.Options ? State.Options->FileName : std::string();
    const auto Fail = [&] {
        ShowReaderError(State);
        return false;
    };
    std::shared_ptr<platform::TCompoundFile> Storage = State.WordStorage;
    // A storage already opened in the load state comes first; otherwise one is opened from a
    // memory buffer, with a negative size taken as 0.
    if (!Storage && State.Options && State.Options->Source == 1 && State.Options->Buffer)
        Storage = platform::TCompoundFile::OpenBytes(
            std::span(State.Options->Buffer, size_t(std::max(0, State.Options->Size))));
    if (!Storage) return Fail();
    TDoc& Doc = *State.Doc;
    // Everything the reader builds is undone when it fails: the document keeps what it had.
    const size_t Fields0 = Doc.Fields.size(), Objects0 = Doc.Objects.size(),
                 Lists0 = Doc.Lists.size(), Sections0 = Doc.Sections.size();
    std::unique_ptr<TStyleList> OldStyles;
    if (Doc.Styles) {
        // Copied style by style, because the reader works on the document's own list and a shared
        // pointer to it would change along with it.
        OldStyles = std::make_unique<TStyleList>(&Doc);
        for (const auto& S : Doc.Styles->Styles)
            OldStyles->Styles.push_back(std::make_unique<TStyle>(OldStyles.get(), *S));
    }
    const int32_t OldTab = Doc.DefaultTab, OldLanguage = Doc.DefaultLanguage;
    const auto OldHyphenation = Doc.HyphenationSettings;
    const TDateTime OldCreated = Doc.Created, OldChanged = Doc.Changed, OldPrinted = Doc.Printed;
    const int32_t OldZoom = DocLayout(Doc).Zoom;
    const uint8_t OldFit = DocLayout(Doc).FitMode;
    TSection OldFirst(&Doc);
    if (const TSection* First = FirstSection(Doc)) OldFirst.AssignFormat(*First);
    try {
        word::TWordReader R(State);
        // Until R.Read() starts, the document has not been touched, so these early returns need no
        // undoing.
        if (!ReadStream(*Storage, u"WordDocument", R.WordDoc)) return Fail();
        if (!word::IsWordFibHeader(R.WordDoc) || !word::DecodeFib(R.WordDoc, R.Fib)) return Fail();
        if (R.Fib.Encrypted()) {
            ShowInfoMsg(EncryptedWordDocumentMessage(Name));
            return false;
        }
        if (R.Fib.Word97()) {
            if (!ReadStream(*Storage, R.Fib.TableStreamName(), R.Table)) return Fail();
            // The data stream may be absent; the reader then works with an empty one.
            if (!ReadStream(*Storage, u"Data", R.Data)) R.Data.clear();
        } else {
            // Files before Word 97 keep tables and pictures in the main stream, so all three
            // buffers hold the same bytes.
            R.Table = R.WordDoc;
            R.Data = R.WordDoc;
        }
        R.Read();
        return true;
    } catch (const EAbort&) {
    } catch (const word::EWordDamaged&) {
    } catch (const std::exception&) {
    }
    // Nothing half-built stays.
    Doc.Paragraphs.resize(1);
    Doc.Paragraphs[0] = std::make_unique<TPar>(&Doc);
    State.CurPar = Doc.Paragraphs[0].get();
    // These are bare pointers to fields that are cut off below, so they are dropped first.
    State.OpenFields.clear();
    State.Styles.reset();
    // At least one section stays, and sections added by the read go.
    Doc.Sections.resize(std::max<size_t>(1, std::min(Doc.Sections.size(), Sections0)));
    // Header areas point to fields too, and so are cleared before the field list is shortened.
    for (auto& S : Doc.Sections)
        S->HeaderFooterAreas = {};
    // The read appends to these lists, so cutting them to their old length removes what it added;
    // the minimum keeps resize from adding null entries.
    Doc.Fields.resize(std::min(Doc.Fields.size(), Fields0));
    Doc.Objects.resize(std::min(Doc.Objects.size(), Objects0));
    Doc.Lists.resize(std::min(Doc.Lists.size(), Lists0));
    if (OldStyles) Doc.Styles = std::move(OldStyles);
    Doc.DefaultTab = OldTab;
    Doc.DefaultLanguage = OldLanguage;
    Doc.HyphenationSettings = OldHyphenation;
    Doc.Created = OldCreated;
    Doc.Changed = OldChanged;
    Doc.Printed = OldPrinted;
    DocLayout(Doc).Zoom = OldZoom;
    DocLayout(Doc).FitMode = OldFit;
    if (TSection* First = FirstSection(Doc)) First->AssignFormat(OldFirst);
    Doc.StoryCounts = {};
    return Fail();
}

} // namespace mv
