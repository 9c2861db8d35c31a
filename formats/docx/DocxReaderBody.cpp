// The DOCX reader's body: a WordprocessingML story (the main part's body, a header or footer
// part, one footnote or endnote) turned into paragraphs with their inline records: character
// formats, text, special characters, fields simple and complex, hyperlinks, bookmarks, note
// references with their note text, headers and footers attached to sections, section breaks
// and pictures. Elements it does not know pass their content through, so tables become plain
// paragraphs.
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/InsertPicture.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "formats/docx/DocxReaderState.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// 8-bit text in the program's code page (field codes, bookmark names).
std::string Ansi(std::u16string_view Text) {
    // Both directions matter to callers: a name or field code converted here is compared and
    // stored as 8-bit text, while run text keeps its UTF-16 form until ReadText sorts it by code
    // page.
    return platform::WideToMultiByte(DefaultCodePage(), Text);
}

// Both ranges are inclusive and lean on the order of the cf constants, so a field put between two
// of these becomes an on/off field too. ApplyDocxRunFormat uses the answer to reduce a character
// style's value to 0 or 1.
bool IsOnOffField(int32_t F) {
    return (F >= cfBold && F <= cfDoubleStrike) || (F >= cfSmallCaps && F <= cfEngrave);
}

// The special character of a character that no code page holds; 0 for others.
int32_t SpecialOfChar(char16_t C) {
    // 0x96 and 0x97 are the bytes Windows-1252 gives the two dashes, so text that carries them
    // unconverted ends with the same special characters as U+2013 and U+2014.
    switch (C) {
    case 0x2013:
    case 0x0096:
        return scEnDash;
    case 0x2014:
    case 0x0097:
        return scEmDash;
    case 0x00A0:
        return scNonBreakingSpace;
    case 0x2002:
        return scEnSpace;
    case 0x2003:
        return scEmSpace;
    case 0x2005:
        return scQuarterEmSpace;
    case 0x0009:
        return scTab;
    default:
        return 0;
    }
}

// The search runs from the back, where the field opened last stands. The reverse iterator is
// advanced once before base(), because base() alone names the element after the one found. A field
// that is not in the list changes nothing.
void EraseField(std::vector<TField*>& List, const TField* Field) {
    const auto It = std::find(List.rbegin(), List.rend(), Field);
    if (It != List.rend()) List.erase(std::next(It).base());
}

// Double-byte pages such as 932 are left out on purpose of the test: in ReadText one byte must
// stand for one character.
bool SingleByteCodePage(uint32_t CodePage) {
    return CodePage == 874 || (CodePage >= 1250 && CodePage <= 1258);
}

// A length of a VML style ("72pt", "1.5in") in EMU; -1 when it is too short to hold one.
int64_t VmlLengthEmu(std::string_view V) {
    while (!V.empty() && V.front() == ' ')
        V.remove_prefix(1);
    while (!V.empty() && V.back() == ' ')
        V.remove_suffix(1);
    // The last two characters are taken as the unit, so a text of two characters or fewer has no
    // room for a number and counts as unknown.
    if (V.size() <= 2) return -1;
    const std::string_view Unit = V.substr(V.size() - 2);
    double Number = 0, Scale = 1;
    bool Point = false, Negative = false;
    for (const char C : V.substr(0, V.size() - 2)) {
        // The sign is taken only while no digit other than zero and no decimal point has been
        // read. Characters that fit none of the branches are skipped.
        if (C == '-' && Number == 0 && !Point) {
            Negative = true;
        } else if (C == '.' || C == ',') {
            Point = true;
        } else if (C >= '0' && C <= '9') {
            if (Point) {
                Scale /= 10;
                Number += (C - '0') * Scale;
            } else {
                Number = Number * 10 + (C - '0');
            }
            // The limit keeps the product below well inside 64 bits: 1e9 inches times 72 times
            // 12700 is about 9.1e14.
            if (Number > 1e9) return -1;
        }
    }
    // An inch is 72 points and a point 12700 EMU. For "1.5in" the loop gives 1 + 5 * 0.1 = 1.5,
    // which makes 108 points and 1371600 EMU; "72pt" gives 914400.
    const double Points = (Negative ? -Number : Number) * (Unit == "in" ? 72.0 : 1.0);
    return int64_t(std::llround(Points * 12700.0));
}

} // namespace

// ---- Paragraph text ------------------------------------------------------------------------

TPar& TDocxReadContext::Cur() {
    return *State.CurPar;
}

// For records that take no character position, such as format changes and field starts and ends.
// Chars is left alone, so they do not move the character counts that EndField compares.
void TDocxReadContext::AddRecord(int32_t Code, int32_t Value) {
    AppendControlRecord(Cur().Text, Code, Value);
}

void TDocxReadContext::AddCharRecord(int32_t Code, int32_t Value, uint8_t Byte) {
    AppendControlRecord(Cur().Text, Code, Value);
    Cur().Chars.AppendByte(Byte);
}

void TDocxReadContext::AddUnicode(char16_t U) {
    AddCharRecord(rcUnicodeChar, U, UnicodeCharByte);
    Cur().Flags |= pfHasSymbols;
}

// Called after every paragraph end, so a story being read has a last paragraph that is still
// empty; DropTrailingParagraph removes it for notes, headers and footers. The index is the list's
// size before the push, which is the new paragraph's position. State.CurPar stays valid when the
// list grows, as the list holds pointers. InForce goes back to the default because each
// paragraph's records start from that format.
void TDocxReadContext::NewParagraph() {
    auto Next = std::make_unique<TPar>(&Doc);
    Next->ParFormat = Cur().ParFormat;
    Next->Index = int32_t(ParList->size());
    State.CurPar = Next.get();
    ParList->push_back(std::move(Next));
    InForce = State.DefaultCharFormat;
}

// Takes the last entry of ParList to be the current paragraph, as NewParagraph and TStoryScope
// leave it. Null when the story has only one paragraph.
TPar* TDocxReadContext::PreviousPar() {
    return ParList->size() >= 2 ? (*ParList)[ParList->size() - 2].get() : nullptr;
}

// False inside notes, headers and footers, since TStoryScope changes CurPart. This is what keeps
// breaks, section ends and note references out of those stories, and out of the body too when the
// document's flag drops them.
bool TDocxReadContext::InMain() const {
    return CurPart == MainPart && !Doc.Flag(dfDropBreaksAndNotes);
}

// Looks at the whole stack, not just the top: a field nested in another field's instruction counts
// as inside it even after its own separator.
bool TDocxReadContext::InInstruction() const {
    for (const TComplexField& F : FieldStack)
        if (F.InInstr) return true;
    return false;
}

// Resolves each field in the order run, character style, paragraph base (ParChar), and writes a
// record only where the result differs from InForce. With bold unset in the run, 1 in its style
// and 0 in ParChar and InForce, one bold record of 1 is written; a second run of the same format
// writes nothing. InForce must match what the text already holds, or changes get lost.
void TDocxReadContext::ApplyDocxRunFormat() {
    const TStyleList& CharStyles = *State.Styles;
    const int32_t StyleIndex = RunFmt.CharStyle;
    const TStyle* Style = StyleIndex != NotSet && CharStyles.IsValidIndex(StyleIndex)
                              ? &CharStyles[StyleIndex]
                              : nullptr;
    // Inside a table of contents the underline and colour of the "Hyperlink" style are passed
    // over, so entries take the paragraph's look. Values the run itself sets still count.
    const bool TocLink = Style && Style->Name == "Hyperlink" && TocDepth > 0;
    for (int32_t F = CharFormatFieldCount - 1; F >= 0; --F) {
        int32_t V = RunFmt[F];
        if (V == NotSet && Style && F != cfCharStyle && Style->CharFormat[F] != NotSet &&
            !(TocLink && (F == cfUnderline || F == cfColor))) {
            V = Style->CharFormat[F];
            if (IsOnOffField(F)) V = V == 0 ? 0 : 1;
        }
        if (V == NotSet) V = ParChar[F];
        if (V != InForce[F]) {
            AddRecord(F, V);
            InForce[F] = V;
        }
    }
}

void TDocxReadContext::ReadText(const WideString& Text) {
    // Runs of one code page go in as bytes in that code page's variant of the run's font,
    // unless the font's own code page holds them: then they stay in the font, as its page's
    // bytes or, in a double-byte page, as Unicode records. Characters of none (and of
    // double-byte pages) go in as Unicode records; dashes and special spaces as special
    // characters.
    const int32_t RunFont = RunFmt.Font != NotSet ? RunFmt.Font : InForce.Font;
    size_t Start = 0;
    AnsiString Bytes, Held;
    std::vector<uint32_t> Pages;
    std::vector<int32_t> Ends;
    // Keeps InForce.Font equal to the last font record. The next ApplyDocxRunFormat then sees that
    // a variant is in force and puts the run's font back. A negative font, when no variant is
    // found, leaves the current one. RunFont was taken earlier because this changes InForce.Font.
    const auto UseFont = [&](int32_t Font) {
        if (Font < 0 || Font == InForce.Font) return;
        AddRecord(cfFont, Font);
        InForce.Font = Font;
    };
    const auto Flush = [&](size_t End) {
        if (End <= Start) return;
        const std::u16string_view Part(Text.data() + Start, End - Start);
        // Bytes is indexed like Part, one byte for each UTF-16 unit, and Ends holds the exclusive
        // end of each run, so the runs cover the stretch without gaps.
        SplitIntoCodePageRuns(Part, Bytes, Pages, Ends);
        int32_t From = 0;
        for (size_t Run = 0; Run < Pages.size(); ++Run) {
            const int32_t To = Ends[Run];
            const uint32_t Page = Pages[Run];
            const std::u16string_view RunText = Part.substr(size_t(From), size_t(To - From));
            TPageHold Hold = TPageHold::None;
            if (SingleByteCodePage(Page) && FontManager) {
                if (const TRegFont* Reg = FontManager->RegFont(RunFont)) {
                    const uint32_t FontPage = FontCodePage(RunFont);
                    // Hold stays None when the font is a symbol font or already has the run's
                    // page; then the variant for the page's charset is asked for. Otherwise the
                    // font's own page is tried first, to avoid a needless font change.
                    if (Reg->Charset != platform::SYMBOL_CHARSET && FontPage != Page)
                        Hold = CodePageHoldsText(FontPage, RunText, Held);
                    if (Hold == TPageHold::None)
                        UseFont(
                            FontManager->GetCharsetVariant(Reg->FontId, CodePageToCharset(Page)));
                    else
                        UseFont(RunFont);
                }
            }
            // The bytes in the run's page give way to those of the font's own page, since the text
            // now stays in that font and would show other characters with the old bytes.
            if (Hold == TPageHold::Bytes) std::copy(Held.begin(), Held.end(), Bytes.begin() + From);
            for (int32_t I = From; I < To; ++I) {
                const char16_t U = Part[size_t(I)];
                const uint8_t B = uint8_t(Bytes[size_t(I)]);
                // ASCII goes in as a byte under any page. Above it, a byte is used only in a
                // single-byte page: U+00E9 in a run of page 1252 goes in as 233. Bytes 150, 151
                // and 160 are the places of the dashes and the non-breaking space, so a character
                // that maps to one of them becomes a Unicode record instead.
                const bool AsByte =
                    U < 0x80 || (SingleByteCodePage(Page) && Hold != TPageHold::Characters &&
                                 B >= 0x80 && B != 150 && B != 151 && B != 160);
                if (AsByte && B >= 32) {
                    Cur().Text.AppendByte(B);
                    Cur().Chars.AppendByte(B);
                } else if (U >= 32) {
                    AddUnicode(U);
                }
            }
            From = To;
        }
    };
    // Specials and control characters cut the text into stretches. For "A", U+2013, "B" the loop
    // flushes "A" at index 1, adds the dash and sets Start to 2; the last Flush then writes "B". A
    // control character other than the tab ends a stretch in the same way but leaves nothing
    // behind.
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        const int32_t Special = SpecialOfChar(C);
        if (Special == 0 && C >= 32) continue;
        Flush(I);
        if (Special) AddSpecial(Special);
        Start = I + 1;
    }
    Flush(Text.size());
    Cur().TextChanged();
    // The text just added is the custom mark of the note reference that ReadNoteReference left
    // open, so the reference field ends right after it.
    if (PendingMark) {
        AddRecord(rcFieldEnd, int32_t(PendingMark->Handle()));
        EraseField(State.OpenFields, PendingMark);
        PendingMark = nullptr;
    }
}

void TDocxReadContext::ReadSym(const TXML& E) {
    const std::string FontName = DocxWAttr(E, "font");
    const int32_t Font =
        FontManager && !FontName.empty() ? FontManager->RegisterFont(FontName, 2, false) : -1;
    // The record is written without changing InForce, so that InForce.Font still names the font to
    // return to after the symbol.
    if (Font >= 0) AddRecord(cfFont, Font);
    const std::string Hex = DocxWAttr(E, "char");
    uint32_t Code = 0;
    // Four hexadecimal digits at most keep the value within one UTF-16 unit: "F0B7" gives 0xF0B7.
    // A wrong digit counts as 0 and only clears Valid, so the symbol is left out while the font
    // records still come in a pair.
    bool Valid = !Hex.empty() && Hex.size() <= 4;
    for (const char C : Hex) {
        const int D = C >= '0' && C <= '9'   ? C - '0'
                      : C >= 'a' && C <= 'f' ? C - 'a' + 10
                      : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                             : -1;
        if (D < 0) Valid = false;
        Code = Code * 16 + uint32_t(std::max(D, 0));
    }
    if (Valid && Code >= 32) AddUnicode(char16_t(Code));
    if (Font >= 0) AddRecord(cfFont, InForce.Font);
    // A custom note mark may be a symbol instead of text, so the open reference is closed here
    // just as in ReadText.
    if (PendingMark) {
        AddRecord(rcFieldEnd, int32_t(PendingMark->Handle()));
        EraseField(State.OpenFields, PendingMark);
        PendingMark = nullptr;
    }
    Cur().TextChanged();
}

// ---- Paragraphs and runs -----------------------------------------------------------------------

void TDocxReadContext::ReadParagraph(const TXML& P) {
    // A missing child comes back as the shared empty element, so a paragraph without properties
    // needs no case of its own.
    const TXML& PPr = P.FindChild("w:pPr");
    ResetParFormat(ParFmt);
    ReadParProps(Props, PPr, ParFmt);
    // Merges in the indents and other paragraph format of the list level. Nothing happens without
    // a list, which covers numId 0. The level is held to 0 to 8, the nine levels a list has.
    const auto MergeLevel = [&](const TParFormat& From) {
        if (!From.HasList() || From.ListLevel == NotSet) return;
        if (const TAutoList* L = From.GetList())
            MergeParFormat(ParFmt, L->LevelOf(std::clamp(From.ListLevel, 0, 8)).ParFormat);
    };
    // A missing or unknown style becomes style 0. StyleFormat is then null only when there are no
    // resolved styles at all.
    int32_t Style = ParFmt.Style;
    if (Style == NotSet || Style < 0 || size_t(Style) >= ResolvedPar.size()) Style = 0;
    ParFmt.Style = Style;
    const TParFormat* StyleFormat =
        size_t(Style) < ResolvedPar.size() ? &ResolvedPar[size_t(Style)] : nullptr;
    // Numbering of the paragraph's own (a list, a level, or numId 0 for none) takes what it
    // leaves unsaid from the style's numbering; the level's indents come before the style's.
    if (IsSet(ParFmt.List) || IsSet(ParFmt.ListLevel)) {
        // The copy is completed from the style before the level is looked up. If the paragraph
        // states only level 2 and its style names a list, that list's level 2 is used; if neither
        // states a level, level 0 is.
        TParFormat Numbering = ParFmt;
        if (StyleFormat) {
            if (!IsSet(Numbering.List)) Numbering.List = StyleFormat->List;
            if (!IsSet(Numbering.ListLevel)) Numbering.ListLevel = StyleFormat->ListLevel;
        }
        if (!IsSet(Numbering.ListLevel)) Numbering.ListLevel = 0;
        ParFmt.List = Numbering.List;
        ParFmt.ListLevel = Numbering.ListLevel;
        MergeLevel(Numbering);
        if (StyleFormat) MergeParFormat(ParFmt, *StyleFormat);
    } else if (StyleFormat) {
        // The order is the opposite of the branch above: numbering that comes from the style
        // yields to the style's own indents, because what is merged first wins.
        MergeParFormat(ParFmt, *StyleFormat);
        MergeLevel(*StyleFormat);
    }
    MergeParFormat(ParFmt, DefaultPar);
    DropClearTabs(ParFmt);
    Cur().ParFormat = ParFmt;

    // ParChar is what the runs of this paragraph fall back on: the style's resolved character
    // format, with gaps filled from the defaults. It must be complete before the first
    // ApplyDocxRunFormat, which takes its last resort from it.
    ParChar = size_t(Style) < ResolvedChar.size() ? ResolvedChar[size_t(Style)] : DefaultChar;
    CharFormatFillUnset(ParChar, DefaultChar);
    InForce = State.DefaultCharFormat;
    RunFmt = ParChar;
    ApplyDocxRunFormat();

    for (const auto& C : P.Children())
        if (C->Name != "w:pPr") ReadDocxElement(*C);

    // The paragraph mark has a format of its own, so its records go in after the content and just
    // before the mark. Without any, the reset RunFmt falls back to ParChar and the last run's
    // format does not spill onto the mark.
    ResetCharFormat(RunFmt);
    const TXML& MarkProps = PPr.FindChild("w:rPr");
    if (MarkProps.Count() > 0) ReadRunProps(Props, MarkProps, RunFmt);
    ApplyDocxRunFormat();

    // The address comparison tells a missing element from one that is present but empty; an empty
    // w:sectPr still ends a section. The section break then takes the place of the paragraph mark.
    // Outside the main story a plain mark is written.
    const TXML& SectPr = PPr.FindChild("w:sectPr");
    if (&SectPr != &EmptyXML() && InMain())
        ReadSectionEnd(SectPr);
    else
        AddSpecial(scParMark);
    Cur().TextChanged();
    NewParagraph();
}

void TDocxReadContext::ReadRun(const TXML& R) {
    // A run without w:rPr has the paragraph's format, so what the run before it set is undone
    // here, before any content is added.
    RunFmt = ParChar;
    ApplyDocxRunFormat();
    for (const auto& Child : R.Children()) {
        const TXML& C = *Child;
        switch (DocxElementIndex(C.Name)) {
        case DocxElement("rPr"):
            // The reset matters: values copied from ParChar would count as set by the run and hide
            // those of its character style.
            ResetCharFormat(RunFmt);
            ReadRunProps(Props, C, RunFmt);
            ApplyDocxRunFormat();
            break;
        case DocxElement("t"):
            ReadText(C.Text);
            break;
        case DocxElement("tab"):
        case DocxElement("ptab"):
            AddSpecial(scTab);
            break;
        case DocxElement("br"): {
            // A break without a type is a line break. Page and column breaks are dropped in notes,
            // headers and footers; other types add nothing.
            const std::string Type = DocxWAttr(C, "type");
            if (Type.empty() || Type == "textWrapping")
                AddSpecial(scLineBreak);
            else if ((Type == "column" || Type == "page") && InMain())
                AddSpecial(Type == "page" ? scPageBreak : scColumnBreak);
            break;
        }
        case DocxElement("noBreakHyphen"):
            AddSpecial(scNonBreakingHyphen);
            break;
        case DocxElement("softHyphen"):
            AddSpecial(scOptionalHyphen);
            break;
        case DocxElement("footnoteRef"):
        case DocxElement("endnoteRef"):
            AddSpecial(scNoteRefMark);
            break;
        case DocxElement("footnoteReference"):
        case DocxElement("endnoteReference"):
            if (InMain()) ReadNoteReference(C, C.Name == "w:endnoteReference");
            break;
        case DocxElement("fldChar"):
            ReadFldChar(C);
            break;
        case DocxElement("instrText"):
            // An instruction may be split over several runs, so the pieces are joined until the
            // separator or the end is met. The innermost field takes the text.
            if (!FieldStack.empty() && InInstruction()) FieldStack.back().Instr += Ansi(C.Text);
            break;
        case DocxElement("pgNum"):
            // A complete page field is written on the spot, with "1" as its result so that it is
            // not empty. ImportFieldCode leaves the field open, hence the end record and the
            // removal from OpenFields.
            if (TField* F = ImportFieldCode(State, "PAGE", 255)) {
                const uint8_t One = '1';
                Cur().Text.AppendByte(One);
                Cur().Chars.AppendByte(One);
                AddRecord(rcFieldEnd, int32_t(F->Handle()));
                EraseField(State.OpenFields, F);
            }
            break;
        case DocxElement("sym"):
            ReadSym(C);
            break;
        case DocxElement("drawing"):
            ReadDrawing(C);
            break;
        case DocxElement("pict"):
        case DocxElement("object"):
            if (TDocPicture* Picture = ReadVmlPicture(C))
                AddCharRecord(rcPicture, int32_t(Picture->Handle()), PictureCharByte);
            break;
        default:
            break;
        }
    }
    Cur().TextChanged();
}

void TDocxReadContext::ReadDocxStory(const TXML& Container, bool Progress) {
    const int32_t Count = Container.Count();
    TProgressReport* Report = Progress ? &ProgressReport() : nullptr;
    for (int32_t I = 0; I < Count; ++I) {
        ReadDocxElement(Container.Child(I));
        // Reports after every 64th child, in units of the file's size: with 128 children, the 64th
        // reports half of FileSize. Notes, headers and footers pass Progress as false, so they do
        // not disturb the body's count.
        if (Report && (I & 63) == 63 && State.FileSize > 0)
            Report->SetProgress(int32_t(State.FileSize * (I + 1) / Count));
    }
}

// Dispatches a single element and calls itself for containers. ReadParagraph, the field readers
// and the hyperlink reader come back here for their children, so nesting to any depth goes through
// this one place.
void TDocxReadContext::ReadDocxElement(const TXML& E) {
    switch (DocxElementIndex(E.Name)) {
    case DocxElement("p"):
        ReadParagraph(E);
        return;
    case DocxElement("r"):
        ReadRun(E);
        return;
    case DocxElement("fldSimple"):
        ReadFldSimple(E);
        return;
    case DocxElement("hyperlink"):
        ReadHyperlink(E);
        return;
    case DocxElement("bookmarkStart"):
        ReadBookmarkStart(E);
        return;
    case DocxElement("bookmarkEnd"):
        ReadBookmarkEnd(E);
        return;
    case DocxElement("sectPr"):
        // The body's own section properties: those of the last section.
        if (InMain() && LastSection(Doc)) {
            // No break record is written, as no section follows. The document's note settings go
            // in first, so that ReadSectionProps can replace them with the section's own.
            TSection& Last = *LastSection(Doc);
            TSection* Prev = SectionBeforeLast(Doc);
            Last.FootnoteSettings = DocFootnotes;
            Last.EndnoteSettings = DocEndnotes;
            ReadSectionProps(Props, E, Last, Prev);
            ReadHeaderFooterRefs(E);
        }
        return;
    case DocxElement("pPr"):
    // Their owners have read them already. Passing through would reach a w:sectPr inside paragraph
    // properties and take it for the body's.
    case DocxElement("rPr"):
        return;
    default:
        break;
    }
    // Alternative content holds the same content twice: the first choice alone is read.
    if (E.Name == "mc:AlternateContent") {
        if (E.Count() > 0) ReadDocxElement(E.Child(0));
        return;
    }
    for (const auto& C : E.Children())
        ReadDocxElement(*C);
}

// ---- Fields ------------------------------------------------------------------------------------

void TDocxReadContext::EndField(TField* Field, TPar* StartPar, int32_t StartChars) {
    // No character since the start means an empty result, which gets a space so that the field
    // encloses something.
    if (State.CurPar == StartPar && Cur().CharCount() == StartChars) {
        const uint8_t Space = ' ';
        Cur().Text.AppendByte(Space);
        Cur().Chars.AppendByte(Space);
    }
    // When the field's last paragraph has been finished, the current one is new and empty. The end
    // then goes into the paragraph before, or the field would reach into the next one. A field
    // that began in the current paragraph has at least the space by now, so its end cannot land
    // ahead of its start.
    TPar* Target = &Cur();
    if (Target->CharCount() == 0 && ParList->size() > 1)
        if (TPar* Prev = PreviousPar()) Target = Prev;
    AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Field->Handle()));
    Target->TextChanged();
    EraseField(State.OpenFields, Field);
    if (Field->FieldType == ftToc && TocDepth > 0) --TocDepth;
}

void TDocxReadContext::ReadFldChar(const TXML& E) {
    const std::string Type = DocxWAttr(E, "fldCharType");
    if (Type == "begin") {
        FieldStack.push_back({});
        FieldStack.back().InInstr = true;
        return;
    }
    if (FieldStack.empty() || (Type != "separate" && Type != "end")) return;
    TComplexField& Top = FieldStack.back();
    // WasInInstr separates an end that follows a separator from one that has none. For begin,
    // separate, end, the field is created at separate and closed at end. For begin, end, both
    // happen in this one call, and EndField finds equal counts and adds its space.
    const bool WasInInstr = Top.InInstr;
    Top.InInstr = false;
    // Asked after the top's own flag is cleared, so it speaks of the outer fields alone. A field
    // inside another's instruction is not created, and its Field stays null.
    const bool Enclosed = InInstruction();
    if (!Enclosed && WasInInstr) {
        // The field starts where its result starts (at its end, for a field without a
        // separator: its result is then empty).
        Top.Field = ImportFieldCode(State, Top.Instr, 255);
        Top.StartPar = State.CurPar;
        Top.StartChars = Cur().CharCount();
        if (Top.Field && Top.Field->FieldType == ftToc) ++TocDepth;
    }
    if (Type == "end") {
        if (!Enclosed && Top.Field) EndField(Top.Field, Top.StartPar, Top.StartChars);
        FieldStack.pop_back();
    }
}

void TDocxReadContext::ReadFldSimple(const TXML& E) {
    // A field inside an instruction, or one that cannot be imported, leaves Field null; its
    // children are then still read as ordinary content.
    TField* Field =
        InInstruction() ? nullptr : ImportFieldCode(State, Ansi(DocxWideAttr(E, "w:instr")), 255);
    TPar* StartPar = State.CurPar;
    const int32_t StartChars = Cur().CharCount();
    if (Field && Field->FieldType == ftToc) ++TocDepth;
    for (const auto& C : E.Children())
        ReadDocxElement(*C);
    if (Field) EndField(Field, StartPar, StartChars);
}

void TDocxReadContext::ReadHyperlink(const TXML& E) {
    // The target id is looked up in the relationships of the part being read, since a note or
    // header part has its own set. The link is built as field code and then follows the same path
    // as a simple field.
    const std::string Target =
        Ansi(platform::Utf8ToWide(RelationshipTarget(*CurPart, DocxWideAttr(E, "r:id"))));
    const std::string Code = BuildHyperlinkCode(Target, Ansi(DocxWideAttr(E, "w:anchor")),
                                                Ansi(DocxWideAttr(E, "w:tooltip")));
    TField* Field = InInstruction() ? nullptr : ImportFieldCode(State, Code, ftHyperlink);
    TPar* StartPar = State.CurPar;
    const int32_t StartChars = Cur().CharCount();
    for (const auto& C : E.Children())
        ReadDocxElement(*C);
    if (Field) EndField(Field, StartPar, StartChars);
}

void TDocxReadContext::ReadBookmarkStart(const TXML& E) {
    const std::string Name = Ansi(DocxWideAttr(E, "w:name"));
    if (Name.empty()) return;
    // A name is refused when this load has already read it or the check document has it. Such a
    // bookmark is not entered in OpenBookmarks, so its end element finds nothing and is passed
    // over.
    TDoc* Check = DocFiles(Doc).BookmarkCheckDoc;
    std::u16string Key = BookmarkKey(Name);
    if (BookmarkKeys.count(Key) || (Check && Check->BookmarkExists(Name))) return;
    BookmarkKeys.insert(std::move(Key));
    auto Owner = std::make_unique<TField>();
    Owner->Kind = fkBookmark;
    Owner->Code = Name;
    TField* Field = Owner.get();
    AddReadField(Doc, std::move(Owner));
    // The id ties the start to its end element, which carries no name. The entry in
    // State.OpenFields lets FinishBody close a bookmark whose end never comes.
    OpenBookmarks.emplace_back(DocxNumberAttr(E, "id", -1), Field);
    State.OpenFields.push_back(Field);
    AddRecord(rcFieldStart, int32_t(Field->Handle()));
    Cur().TextChanged();
}

void TDocxReadContext::ReadBookmarkEnd(const TXML& E) {
    const int32_t Id = DocxNumberAttr(E, "id", -1);
    const auto It = std::find_if(OpenBookmarks.begin(), OpenBookmarks.end(),
                                 [Id](const auto& B) { return B.first == Id; });
    if (It == OpenBookmarks.end()) return;
    TField* Field = It->second;
    OpenBookmarks.erase(It);
    TPar* Target = &Cur();
    // As in EndField, an end at the start of a fresh paragraph moves to the one before. A bookmark
    // that starts in this same empty paragraph is left out of that, or its end would come before
    // its start.
    if (Target->CharCount() == 0 && !IsFieldAtParStart(State, Field))
        if (TPar* Prev = PreviousPar()) Target = Prev;
    AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Field->Handle()));
    Target->TextChanged();
    EraseField(State.OpenFields, Field);
}

void TDocxReadContext::CloseOpenFieldsOfStory() {
    while (!FieldStack.empty()) {
        // Works from the innermost field outwards, so that the ends nest properly. The entry is
        // copied because pop_back destroys it before EndField needs it. Entries without a Field
        // were never created and need no end.
        const TComplexField Top = FieldStack.back();
        FieldStack.pop_back();
        if (Top.Field) EndField(Top.Field, Top.StartPar, Top.StartChars);
    }
    if (PendingMark) {
        AppendControlRecord(Cur().Text, rcFieldEnd, int32_t(PendingMark->Handle()));
        EraseField(State.OpenFields, PendingMark);
        PendingMark = nullptr;
    }
}

// Must run before any body element is read: every record goes through State.CurPar, and
// NewParagraph and PreviousPar use ParList. A current paragraph that the load has set already is
// kept.
void TDocxReadContext::StartBody() {
    ParList = &Doc.Paragraphs;
    if (!State.CurPar) State.CurPar = LastParagraph(Doc);
    InForce = State.DefaultCharFormat;
}

void TDocxReadContext::FinishBody() {
    // The fields still open get their ends first; the reader's own lists are cleared after that,
    // as they only point at those fields.
    CloseOpenFields(State);
    OpenBookmarks.clear();
    FieldStack.clear();
    PendingMark = nullptr;
}

// ---- Stories read apart: notes, headers and footers --------------------------------------------

TDocxReadContext::TStoryScope::TStoryScope(TDocxReadContext& Reader, TXML* Part)
    : R(Reader), SavedList(R.ParList), SavedPar(R.State.CurPar), SavedPart(R.CurPart),
      SavedParFmt(R.ParFmt), SavedParChar(R.ParChar), SavedRun(R.RunFmt), SavedInForce(R.InForce),
      SavedMark(R.PendingMark), SavedToc(R.TocDepth) {
    // The swap leaves the story with an empty field stack, so an open field of the body neither
    // swallows the story's text nor gets closed by it. OpenBookmarks is not put aside and stays
    // common to all stories.
    SavedStack.swap(R.FieldStack);
    R.PendingMark = nullptr;
    R.TocDepth = 0;
    Pars.push_back(std::make_unique<TPar>(&R.Doc));
    R.ParList = &Pars;
    R.State.CurPar = Pars.back().get();
    R.InForce = R.State.DefaultCharFormat;
    R.CurPart = Part;
}

// Puts the body's state back on every way out. The story's paragraphs die with the scope, so a
// caller must move them out of Pars before it ends.
TDocxReadContext::TStoryScope::~TStoryScope() {
    R.ParList = SavedList;
    R.State.CurPar = SavedPar;
    R.CurPart = SavedPart;
    R.ParFmt = SavedParFmt;
    R.ParChar = SavedParChar;
    R.RunFmt = SavedRun;
    R.InForce = SavedInForce;
    R.FieldStack.swap(SavedStack);
    R.PendingMark = SavedMark;
    R.TocDepth = SavedToc;
}

// Removes the empty paragraph that the story's last paragraph started; true when paragraphs
// remain.
static bool DropTrailingParagraph(std::vector<std::unique_ptr<TPar>>& Pars) {
    if (!Pars.empty() && Pars.back()->CharCount() == 0) {
        // Marks it holds (a field start of a story without paragraphs) go to the paragraph
        // before, where they stay whole.
        if (Pars.size() >= 2 && Pars.back()->Text.Size > 0) {
            TPar& Prev = *Pars[Pars.size() - 2];
            const TMemory& T = Pars.back()->Text;
            // Steps from item to item by their lengths and copies only field starts and ends;
            // format records of the dropped paragraph have no text to act on.
            for (int32_t Pos = 0; Pos < T.Size;) {
                const TTextItem It = TextItemAt(T, Pos);
                if (It.IsRecord() && (It.Code == rcFieldStart || It.Code == rcFieldEnd))
                    Prev.Text.Append(T.Data + Pos, It.Len);
                Pos += It.Len;
            }
            Prev.TextChanged();
        }
        // A story's only paragraph is kept and false returned, so callers can still use
        // Pars.back(). After the removal State.CurPar no longer names a live paragraph: until the
        // scope ends, write through Pars.back() and not through AddRecord.
        if (Pars.size() >= 2)
            Pars.pop_back();
        else
            return false;
    }
    if (Pars.empty()) return false;
    // Text outside any paragraph of the story ends with a mark of its own.
    TPar& Last = *Pars.back();
    // Chars ends with the mark's byte when the last paragraph was closed by ReadParagraph, so
    // nothing is added twice.
    if (Last.Chars.Size > 0 && Last.Chars.Data[Last.Chars.Size - 1] != scParMark) {
        AppendControlRecord(Last.Text, rcSpecialChar, scParMark);
        Last.Chars.AppendByte(scParMark);
    }
    return true;
}

void TDocxReadContext::ReadNoteReference(const TXML& E, bool Endnote) {
    auto RefOwner = std::make_unique<TField>();
    RefOwner->Kind = fkNoteRef;
    TField* Ref = RefOwner.get();
    std::string CustomMark;
    E.GetWAttr("customMarkFollows", CustomMark);
    Ref->AutoNumbered = !(CustomMark == "1" || CustomMark == "true" || CustomMark == "on");
    AddReadField(Doc, std::move(RefOwner));
    AddRecord(rcFieldStart, int32_t(Ref->Handle()));
    // An automatic mark makes the reference complete at once: start, mark, end. A custom mark is
    // the text that follows, so the field stays open in PendingMark until ReadText or ReadSym has
    // added it.
    if (Ref->AutoNumbered) {
        AddSpecial(scNoteRefMark);
        AddRecord(rcFieldEnd, int32_t(Ref->Handle()));
    } else {
        PendingMark = Ref;
        State.OpenFields.push_back(Ref);
    }
    Cur().TextChanged();

    // The note text, read into a list of its own with the body's state put aside.
    TXML* Part = Endnote ? EndnotesPart : FootnotesPart;
    // From here on AddRecord writes into the story, so the reference's records had to go in
    // before. The scope also puts PendingMark aside; otherwise the note's first text would be
    // taken for the custom mark.
    TStoryScope Story(*this, Part);
    auto& Pars = Story.Pars;

    auto TextOwner = std::make_unique<TField>();
    TextOwner->Kind = fkNoteText;
    TField* Text = TextOwner.get();
    Text->NoteRef = Ref;
    Ref->NoteText = Text;
    Text->NoteKind = Endnote ? 1 : 0;
    AddReadField(Doc, std::move(TextOwner));
    AddRecord(rcFieldStart, int32_t(Text->Handle()));

    const WideString Id = DocxWideAttr(E, "w:id");
    // A missing part or an unknown id gives the empty element, and the note is read as one without
    // content.
    const TXML& Note =
        Part ? FindChildIndexed(*Part, Endnote ? "w:endnote" : "w:footnote", "w:id", Id) : EmptyXML();
    ReadDocxStory(Note, false);
    if (!FieldStack.empty() || PendingMark) CloseOpenFieldsOfStory();
    // A note text without content still becomes one paragraph, holding a space and a mark, so that
    // the reference has a text to point to.
    if (!DropTrailingParagraph(Pars) || Pars.back()->CharCount() == 0) {
        TPar& Last = *Pars.back();
        const uint8_t Space = ' ';
        Last.Text.AppendByte(Space);
        Last.Chars.AppendByte(Space);
        AppendControlRecord(Last.Text, rcSpecialChar, scParMark);
        Last.Chars.AppendByte(scParMark);
    }
    // The end record follows the last paragraph's mark, so the note field encloses whole
    // paragraphs.
    AppendControlRecord(Pars.back()->Text, rcFieldEnd, int32_t(Text->Handle()));
    for (auto& P : Pars)
        P->TextChanged();
    auto& Into = Endnote ? State.EndnotePars : State.FootnotePars;
    for (auto& P : Pars)
        Into.push_back(std::move(P));
}

void TDocxReadContext::ReadHeaderFooterRefs(const TXML& SectPr) {
    if (!InMain() || !LastSection(Doc)) return;
    TSection& Section = *LastSection(Doc);
    for (const auto& Child : SectPr.Children()) {
        const bool Header = Child->Name == "w:headerReference";
        if (!Header && Child->Name != "w:footerReference") continue;
        const std::string Type = DocxWAttr(*Child, "type");
        // Headers take slot 0 for even pages, 1 for the default and 4 for the first page; footers
        // take 2, 3 and 5. An unknown or missing type counts as the default.
        const int Slot = Type == "even"    ? (Header ? 0 : 2)
                         : Type == "first" ? (Header ? 4 : 5)
                                           : (Header ? 1 : 3);
        TXML& Part = OpenDocxRelatedPart(DocxWideAttr(*Child, "r:id"));
        if (&Part == &EmptyXML()) continue;

        TStoryScope Story(*this, &Part);
        auto& Pars = Story.Pars;
        auto FieldOwner = std::make_unique<TField>();
        FieldOwner->Kind = fkHeaderFooter;
        TField* Field = FieldOwner.get();
        // The record needs only the field's handle, so the field can wait for its place in the
        // document until the story proves to have content. For an empty one, field and paragraphs
        // are dropped together and the slot stays as it was.
        AddRecord(rcFieldStart, int32_t(Field->Handle()));
        ReadDocxStory(Part, false);
        if (!FieldStack.empty() || PendingMark) CloseOpenFieldsOfStory();
        if (DropTrailingParagraph(Pars) && Pars.back()->CharCount() > 0) {
            AppendControlRecord(Pars.back()->Text, rcFieldEnd, int32_t(Field->Handle()));
            for (auto& P : Pars)
                P->TextChanged();
            AddReadField(Doc, std::move(FieldOwner));
            Section.HeaderFooterAreas[size_t(Slot)] = Field;
            for (auto& P : Pars)
                State.HeaderFooterPars.push_back(std::move(P));
        }
    }
}

void TDocxReadContext::ReadSectionEnd(const TXML& SectPr) {
    // Word keeps a section's properties at its end, so they belong to the section already open.
    // Headers and footers must be read before the next section is appended, because
    // ReadHeaderFooterRefs works on the last one.
    TSection& Last = *LastSection(Doc);
    TSection* Prev = SectionBeforeLast(Doc);
    Last.FootnoteSettings = DocFootnotes;
    Last.EndnoteSettings = DocEndnotes;
    ReadSectionProps(Props, SectPr, Last, Prev);
    ReadHeaderFooterRefs(SectPr);
    AddCharRecord(rcSectionBreak, int32_t(Last.Handle()), SectionBreakCharByte);
    // The new section has defaults until its own w:sectPr is met, either in a later paragraph or
    // at the end of the body. SectionsByStart keeps a plain pointer, taken before ownership moves
    // on.
    auto Next = std::make_unique<TSection>(&Doc);
    Next->SetDefaults();
    Doc.SectionsByStart.push_back(Next.get());
    AppendReadSection(Doc, std::move(Next));
    Doc.SetFlag(dfSectionBoundsStale);
}

// ---- Pictures -------------------------------------------------------------------------------

namespace {

// The picture of a relationship target of the part, scaled to the extent (EMU; -1 unknown).
TDocPicture* LoadPicture(TDocxReadContext& R, const TXML& Part, const WideString& RelId, int64_t Cx,
                         int64_t Cy) {
    if (!Part.Rels || RelId.empty()) return nullptr;
    TDocPicture* Picture = R.RelatedPicture(Part, RelId);
    if (!Picture) return nullptr;
    // The scale in whole percents; the picture's own size, taken from its pixels, is moved by
    // the fraction the whole percent rounds off (a pixel or two at most), so that the picture
    // keeps the extent's size and is written with the same extent again.
    const auto Scale = [](int64_t Emu, int32_t& Own) {
        // -1 means the extent or the picture's own size is unknown; the callers below then leave
        // the scale as it is.
        if (Emu < 0 || Own <= 0) return -1;
        // An inch is 914400 EMU or 1440 twips, so a twip is 635 EMU. Extents that are not whole
        // twips cannot be met exactly and get the nearest percent.
        const double Twips = double(Emu) / 635.0;
        const int32_t Nearest =
            int32_t(std::clamp<double>(std::round(Twips * 100.0 / Own), 1, 1000));
        if (Twips != std::floor(Twips) || Twips > INT32_MAX) return Nearest;
        // For an own size of 1000 and an extent of 1333 twips, Nearest is 133 and Exact about
        // 1002.3. That is within the allowed 11 twips, so 1002 is tried first, then its neighbours
        // up to two away. The first size whose percentage gives 1333 again replaces Own; if none
        // does at 133, then 132 and 134 are tried.
        for (const int32_t Percent : {Nearest, Nearest - 1, Nearest + 1}) {
            if (Percent < 1 || Percent > 1000) continue;
            const double Exact = Twips * 100.0 / Percent;
            if (std::abs(Exact - Own) > Own / 100.0 + 1) continue;
            for (const int32_t Try : {0, -1, 1, -2, 2}) {
                const int32_t Size = int32_t(std::lround(Exact)) + Try;
                if (Size > 0 && PercentOf(Size, Percent) == int32_t(Twips)) {
                    Own = Size;
                    return Percent;
                }
            }
        }
        return Nearest;
    };
    if (const int32_t X = Scale(Cx, Picture->Width); X > 0) Picture->ScaleX = X;
    if (const int32_t Y = Scale(Cy, Picture->Height); Y > 0) Picture->ScaleY = Y;
    return Picture;
}

// Missing, unreadable and negative values all become -1, the mark for an unknown extent in
// LoadPicture.
int64_t EmuAttr(const TXML& E, std::string_view Name) {
    WideString V;
    if (!E.GetAttr(Name, V)) return -1;
    const int32_t N = DocxNumber(platform::WideToUtf8(V), -1);
    return N < 0 ? -1 : N;
}

} // namespace

void TDocxReadContext::ReadDrawing(const TXML& E) {
    // Inline and anchored drawings are read alike, as a character at this point of the text. Any
    // missing link in the chain of children gives the empty element, which ends in an empty
    // relationship id and no picture.
    const TXML* Frame = &E.FindChild("wp:inline");
    if (Frame == &EmptyXML()) Frame = &E.FindChild("wp:anchor");
    const TXML& Extent = Frame->FindChild("wp:extent");
    const TXML& Pic = Frame->FindChild("a:graphic").FindChild("a:graphicData").FindChild("pic:pic");
    const TXML& Blip = Pic.FindChild("pic:blipFill").FindChild("a:blip");
    TDocPicture* Picture = LoadPicture(*this, *CurPart, DocxWideAttr(Blip, "r:embed"),
                                       EmuAttr(Extent, "cx"), EmuAttr(Extent, "cy"));
    if (!Picture) return;
    // The aspect lock, where the file states it.
    const std::string Lock = DocxAttrUtf8(
        Pic.FindChild("pic:nvPicPr").FindChild("pic:cNvPicPr").FindChild("a:picLocks"),
        "noChangeAspect");
    // A lock the file does not state leaves the picture's own setting alone.
    if (Lock == "1" || Lock == "true") Picture->LockAspect = 1;
    if (Lock == "0" || Lock == "false") Picture->LockAspect = 0;
    AddCharRecord(rcPicture, int32_t(Picture->Handle()), PictureCharByte);
}

TDocPicture* TDocxReadContext::ReadVmlPicture(const TXML& E) {
    const TXML* Shape = &E.FindChild("v:shape");
    if (Shape == &EmptyXML()) Shape = &E.FindChild("v:rect");
    if (Shape == &EmptyXML() || !CurPart) return nullptr;
    int64_t Cx = -1, Cy = -1;
    const std::string Style = DocxAttrUtf8(*Shape, "style");
    size_t From = 0;
    // Goes through the declarations between semicolons. "width:72pt;height:1.5in" gives 914400 and
    // 1371600 EMU. A missing one stays -1 and leaves that direction's scale alone; of two with the
    // same name the later counts.
    while (From <= Style.size()) {
        size_t End = Style.find(';', From);
        if (End == std::string::npos) End = Style.size();
        const std::string_view Decl(Style.data() + From, End - From);
        const size_t Colon = Decl.find(':');
        if (Colon != std::string_view::npos) {
            std::string_view Name = Decl.substr(0, Colon);
            while (!Name.empty() && Name.front() == ' ')
                Name.remove_prefix(1);
            while (!Name.empty() && Name.back() == ' ')
                Name.remove_suffix(1);
            if (Name == "width") Cx = VmlLengthEmu(Decl.substr(Colon + 1));
            if (Name == "height") Cy = VmlLengthEmu(Decl.substr(Colon + 1));
        }
        From = End + 1;
    }
    TDocPicture* Picture =
        LoadPicture(*this, *CurPart, DocxWideAttr(Shape->FindChild("v:imagedata"), "r:id"), Cx, Cy);
    if (Picture)
        Picture->LockAspect =
            DocxAttrUtf8(Shape->FindChild("o:lock"), "aspectratio") == "t" ? 1 : 0;
    return Picture;
}

} // namespace mv
