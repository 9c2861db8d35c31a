/*
 * Turns a document in memory into RTF text. PrepareSaveTables first walks styles, note formats,
 * paragraphs and lists to learn which fonts, colours and lists the file needs; the TRtfWriter then
 * refers to them by their number in those tables. WriteRtfDocument fixes the order: tables,
 * document information, settings, body. The writer mirrors the formats the reader holds at each
 * point, so that the diff methods write only what changes, and NeedDelimiter remembers across
 * calls whether a control word still stands open. WriteFontTable has to run before any font word,
 * because it fills FileFonts.
 */
#include "files/RtfWriter.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Services.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/Encryption.h"
#include "files/SaveCommands.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// The generator group names the program and its version; the reader takes the writing
// version from it.
constexpr std::string_view WriterGeneratorName = "Mervolin Word Processor ";

constexpr char WriterHexDigits[] = "0123456789abcdef";

// Keeps the colours in order of first sight, without duplicates. That order becomes the numbering
// in the file, and the search is linear, so a caller with many repeated values does well to filter
// them first.
void AddColor(std::vector<int32_t>& Colors, int32_t Color) {
    if (std::find(Colors.begin(), Colors.end(), Color) == Colors.end()) Colors.push_back(Color);
}

} // namespace

// ---- Save tables -----------------------------------------------------------------------------

int32_t TSaveTables::ColorIndex(int32_t Color) const {
    // Entry 0 is the automatic colour and is left out of the search, so the automatic colour, an
    // unset value and a colour missing from the table all give 0. With automatic, red and blue in
    // the table, blue gives 2.
    for (size_t I = 1; I < Colors.size(); ++I)
        if (Colors[I] == Color) return int32_t(I);
    return 0;
}

// The position counted from one, which leaves 0 to mean that the list is not in the file.
// WriteListTables numbers its overrides from the same vector, so the order of UsedLists must stay
// as PrepareSaveTables left it.
int32_t TSaveTables::ListId(const TAutoList* List) const {
    for (size_t I = 0; I < UsedLists.size(); ++I)
        if (UsedLists[I] == List) return int32_t(I) + 1;
    return 0;
}

// Rebuilds Tables from nothing in one pass over the document. Lists come late on purpose: which of
// them count is known only after all styles and paragraphs have been seen, and their levels can
// still add fonts and colours.
void PrepareSaveTables(TSaveState& State, TSaveTables& Tables) {
    TDoc& Doc = State.Doc;
    Tables = TSaveTables();
    std::vector<uint8_t>& Fonts = Tables.UsedFonts;
    // UsedFonts is a flag per font number and grows on demand: marking font 5 in an empty vector
    // makes six entries. Negative and unset numbers are dropped, and the upper limit keeps a stray
    // value in a text record from blowing up the vector.
    const auto MarkFont = [&](int32_t Font) {
        if (Font < 0 || Font == NotSet || Font > 1000000) return;
        if (size_t(Font) >= Fonts.size()) Fonts.resize(size_t(Font) + 1, 0);
        Fonts[size_t(Font)] = 1;
    };
    std::vector<uint8_t> ListUsed(Doc.Lists.size(), 0);
    // Lists are matched by address. A paragraph that points to a list outside Doc.Lists marks
    // nothing, and ListId later gives 0 for it.
    const auto MarkList = [&](const TParFormat& P) {
        if (!P.HasList()) return;
        const TAutoList* L = P.GetList();
        for (size_t I = 0; I < Doc.Lists.size(); ++I)
            if (Doc.Lists[I].get() == L) ListUsed[I] = 1;
    };
    const auto AddFormatColors = [&](const TCharFormat& F) {
        AddColor(Tables.Colors, F.Color);
        AddColor(Tables.Colors, F.Highlight);
        AddColor(Tables.Colors, F.UnderlineColor);
    };

    // The writer starts from DefaultCharFormat, and WriteCharDiff stays silent while the font is
    // still that one. The font is therefore put in the table even when no style and no record
    // names it.
    MarkFont(DefaultCharFormat.Font);
    if (Doc.Styles) {
        // Colours are appended as they are met, so the direction of this loop and of the paragraph
        // loop below decides the colour numbers in the file. Turning either round gives a
        // different, though equivalent, file.
        for (int32_t I = Doc.Styles->Count() - 1; I >= 0; --I) {
            const TStyle& S = (*Doc.Styles)[I];
            MarkFont(S.CharFormat.Font);
            AddFormatColors(S.CharFormat);
            MarkList(S.ParFormat);
        }
    }
    // The note reference styles carry these formats.
    MarkFont(Doc.FootnoteMarkFormat.Font);
    MarkFont(Doc.EndnoteMarkFormat.Font);
    AddFormatColors(Doc.FootnoteMarkFormat);
    AddFormatColors(Doc.EndnoteMarkFormat);

    // Spares the linear search in AddColor for values the paragraph records have already brought.
    // Only the key counts; the stored bool is never read.
    std::unordered_map<int32_t, bool> Seen;
    const auto MarkRecord = [&](int32_t Code, int32_t Value) {
        if (Code == cfFont) {
            MarkFont(Value);
        } else if (Code == cfUnderlineColor || Code == cfColor || Code == cfHighlight) {
            if (Seen.emplace(Value, true).second) AddColor(Tables.Colors, Value);
        }
    };
    for (int32_t P = Doc.ParCount() - 1; P >= 0; --P) {
        const TPar& Par = Doc.Par(P);
        MarkList(Par.ParFormat);
        const std::span<const uint8_t> Text = Par.Text.Bytes();
        // The body writes a paragraph normalised: of several records of one field in a row
        // only the last, which holds for the characters after it. A record that no
        // character follows is not written either.
        TCharFormat Pending;
        ResetCharFormat(Pending);
        // For the records font 3, font 5 and then a letter, only font 5 is marked. If the
        // paragraph ended after the second record, neither would be.
        for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
            const TTextItem Item = TextItemAt(Text, Pos);
            Pos += Item.Len;
            if (Item.IsRecord() && IsCharFormatCode(Item.Code)) {
                Pending[Item.Code] = Item.Value;
                continue;
            }
            // Reached by an item that is not a character format record. The pending values now
            // hold for real content, so they are marked and cleared; without the clearing each
            // later item of the paragraph would mark them again.
            for (const int Field : {cfFont, cfColor, cfHighlight, cfUnderlineColor}) {
                if (Pending[Field] == NotSet) continue;
                MarkRecord(Field, Pending[Field]);
                Pending[Field] = NotSet;
            }
        }
    }
    const bool AllLists = State.Options.Flags & dsfAllLists;
    // UsedLists follows the order of Doc.Lists, not the order of use in the text. A single-level
    // list counts only its first level here, because WriteListTables writes no more than that one.
    for (size_t I = 0; I < Doc.Lists.size(); ++I) {
        if (!ListUsed[I] && !AllLists) continue;
        const TAutoList& L = *Doc.Lists[I];
        const int Levels = L.SingleLevel ? 1 : ListLevelCount;
        for (int K = 0; K < Levels; ++K) {
            MarkFont(L.Levels[size_t(K)].CharFormat.Font);
            AddColor(Tables.Colors, L.Levels[size_t(K)].CharFormat.Color);
            AddColor(Tables.Colors, L.Levels[size_t(K)].CharFormat.Highlight);
        }
        Tables.UsedLists.push_back(Doc.Lists[I].get());
    }
    if (State.Options.Format == 1 && FontManager) {
        MarkFont(FontManager->TimesFont);
        MarkFont(FontManager->SymbolFont);
    }
    // Needs the finished font flags, so it comes after the last MarkFont call. One font with such
    // a charset is enough to make the constructor keep CompactText off for the file.
    for (size_t F = 0; F < Fonts.size(); ++F) {
        if (!Fonts[F]) continue;
        const int32_t Cs = FontCharsetOf(int32_t(F));
        if (Cs == 128 || Cs == 134 || Cs == 136) Tables.HasCjkFonts = true;
    }
    std::vector<int32_t>& Colors = Tables.Colors;
    // Unset and automatic values were collected along with the real colours. Dropping both and
    // putting the automatic colour in front gives the table its fixed entry 0: unset, red,
    // automatic, blue becomes automatic, red, blue, so red is colour 1 and blue colour 2.
    Colors.erase(std::remove_if(Colors.begin(), Colors.end(),
                                [](int32_t C) { return C == NotSet || C == AutoColor; }),
                 Colors.end());
    Colors.insert(Colors.begin(), AutoColor);
    // Asked only about the range being saved, whereas the fonts, colours and lists above come from
    // the whole document. The last argument is 0 for footnotes and 1 for endnotes.
    Tables.RangeHasFootnotes = Doc.RangeHasNoteRef(State.Options.Range, 0);
    Tables.RangeHasEndnotes = Doc.RangeHasNoteRef(State.Options.Range, 1);
}

// ---- Writer state and primitives -------------------------------------------------------------

TRtfWriter::TRtfWriter(TSaveState& State, TSaveTables& Tables)
    : State(State), Tables(Tables), Doc(State.Doc) {
    // These two stand for what the reader holds at the current point of the output. A word written
    // without bringing them up to date makes later differences come out wrong.
    CurrentChar = DefaultCharFormat;
    CurrentPar = DefaultParFormat;
    // The style sheet holds at least the Normal style.
    DefaultFontStyle = Doc.Styles ? std::max<int32_t>(Doc.Styles->Count(), 1) : 0;
    // Paragraph styles take the numbers from 0, then follow the default character style and the
    // note reference styles. With 12 styles the default one is 12 and the note references are 13
    // and 14; an empty style list counts as 1, for the Normal style that WriteStyleSheet makes up.
    NoteRefStyle = DefaultFontStyle + 1;
    // Encrypted files and safe copies are written as short as the format allows.
    const bool Compact =
        !State.Options.ToMemory && (State.Options.Format == 4 || DocFiles(Doc).MakingSafeCopy ||
                                    Options.LoadSave.SuperCmpctSave);
    // A save to memory is never compact, whatever the options say. In compact text a high byte
    // goes out as it is, one byte in place of the four of its hexadecimal escape.
    CompactPictures = Compact;
    CompactText = Compact && !Tables.HasCjkFonts;
}

namespace {

// A byte that, written right after a control word, the reader would take into the word (its
// letters, or its parameter) or swallow as the word's delimiter when it is a blank of text.
bool ExtendsControlWord(uint8_t B, bool Text) {
    // A blank passed with Text false is itself meant as the delimiter, so no second one goes in
    // front of it.
    return RtfIsLetter(B) || RtfIsParamChar(B) || (Text && B == ' ');
}

// The bytes end in a control word: a "\" that is not itself escaped, letters, and an
// optional parameter.
bool EndsInControlWord(const uint8_t* P, int32_t N) {
    // Reads backwards over digits, an optional minus, letters and backslashes. It sees only the
    // bytes of one call, so a word split over two calls is not recognised. "\b0" counts as a word;
    // the escape "\'3b" does not, because an apostrophe stands where the backslash should be.
    int32_t I = N - 1;
    while (I >= 0 && P[I] >= '0' && P[I] <= '9')
        --I;
    // The minus belongs to a parameter only when digits came after it, which is what I < N - 1
    // checks.
    if (I >= 0 && I < N - 1 && P[I] == '-') --I;
    const int32_t LettersEnd = I;
    while (I >= 0 && RtfIsLetter(P[I]))
        --I;
    if (I < 0 || I == LettersEnd || P[I] != '\\') return false;
    // Pairs of backslashes are escaped backslashes of the text. Two before "par" mean a literal
    // backslash and the text "par"; with three, the last one starts the word.
    int32_t Backslashes = 0;
    while (I >= 0 && P[I] == '\\') {
        ++Backslashes;
        --I;
    }
    return Backslashes % 2 == 1;
}

} // namespace

// The blank owed after a control word is written only when the next piece would run into the word:
// "\b" and then "x" gives "\b x", while "\b" and then "\i" stays "\b\i". An empty piece returns
// before NeedDelimiter is touched, so the debt is carried on to the next piece.
void TRtfWriter::Emit(const void* Data, int32_t Count, bool Text) {
    if (Count <= 0) return;
    const auto* P = static_cast<const uint8_t*>(Data);
    if (NeedDelimiter && ExtendsControlWord(P[0], Text)) State.OutputByte(' ');
    State.OutputBytes(P, Count);
    NeedDelimiter = EndsInControlWord(P, Count);
}

// Index must be a place in the table, so rwNone must not get here. The backslash and the letters
// go out in a single Emit call, because only then does EndsInControlWord recognise the word.
void TRtfWriter::WriteWord(int32_t Index) {
    const std::string_view W = RtfWords[size_t(Index)];
    char Buf[40];
    Buf[0] = '\\';
    const size_t N = std::min(W.size(), sizeof(Buf) - 1);
    std::copy_n(W.data(), N, Buf + 1);
    Emit(Buf, int32_t(N + 1), false);
}

void TRtfWriter::WriteNumber(int64_t N) {
    char Buf[24];
    int P = sizeof(Buf);
    const bool Negative = N < 0;
    // Negating in unsigned arithmetic gives even the lowest 64-bit value a correct magnitude,
    // where a signed negation would overflow.
    uint64_t U = Negative ? uint64_t(0) - uint64_t(N) : uint64_t(N);
    // Digits are filled in from the end of the buffer. The test comes after the body so that 0
    // still yields one digit.
    do {
        Buf[--P] = char('0' + U % 10);
        U /= 10;
    } while (U);
    if (Negative) Buf[--P] = '-';
    // Straight out: after a word it is the word's parameter, and the word stays open.
    State.OutputBytes(Buf + P, int32_t(sizeof(Buf) - P));
}

void TRtfWriter::WriteWordNum(int32_t Index, int32_t N) {
    WriteWord(Index);
    WriteNumber(N);
}

// Switching on is the bare word and switching off adds the parameter 0, as ControlWordToggle reads
// it. Every value other than 0 counts as on.
void TRtfWriter::WriteToggle(int32_t Index, int32_t On) {
    WriteWord(Index);
    if (On == 0) WriteNumber(0);
}

void TRtfWriter::CloseGroup() {
    WriteRaw('}');
}

// Outside compact text each byte becomes four characters, 233 for example "\'e9". They are built
// 64 bytes at a time, which fills the 256-byte buffer exactly.
void TRtfWriter::WriteHighBytes(const uint8_t* Data, int32_t Count) {
    if (CompactText) return WriteText(Data, Count);
    char Buf[4 * 64];
    for (int32_t Done = 0; Done < Count;) {
        const int32_t N = std::min<int32_t>(Count - Done, 64);
        for (int32_t K = 0; K < N; ++K) {
            const uint8_t H = Data[Done + K];
            Buf[4 * K] = '\\';
            Buf[4 * K + 1] = '\'';
            Buf[4 * K + 2] = WriterHexDigits[H >> 4];
            Buf[4 * K + 3] = WriterHexDigits[H & 15];
        }
        WriteRaw(std::string_view(Buf, size_t(4 * N)));
        Done += N;
    }
}

// Works by writer class: a run of plain ASCII goes out in one piece, a backslash or brace gets a
// backslash in front, and control and high bytes go through WriteHighBytes one by one. With
// CompactText off, a tab (9) thus becomes "\'09".
void TRtfWriter::WriteEscapedText(std::string_view Text) {
    const auto* P = reinterpret_cast<const uint8_t*>(Text.data());
    const int32_t Len = int32_t(Text.size());
    int32_t I = 0;
    while (I < Len) {
        const uint8_t B = P[I];
        switch (RtfWriterClass(B)) {
        case 1: {
            const int32_t Run = WriterPlainRunLength(P + I, Len - I);
            WriteText(P + I, Run);
            I += Run;
            break;
        }
        case 2: {
            const char Esc[2] = {'\\', char(B)};
            WriteRaw(std::string_view(Esc, 2));
            ++I;
            break;
        }
        default:
            if (!SkipText) WriteHighBytes(P + I, 1);
            ++I;
            break;
        }
    }
}

void TRtfWriter::WriteEscapedText(std::u16string_view Text) {
    for (const char16_t C : Text) {
        if (C == '\\' || C == '{' || C == '}') {
            // They keep their escape, or the group would end early.
            const char Esc[2] = {'\\', char(C)};
            WriteRaw(std::string_view(Esc, 2));
        } else if (C < 128) {
            const char B = char(C);
            WriteText(&B, 1);
        } else {
            WriteRaw("\\u");
            WriteNumber(uint16_t(C));
            WriteRaw('?');
        }
    }
}

// Empty text leaves no group at all. The blank after the word is needed even for text that starts
// with a digit: a title "2024" would otherwise be read as the parameter of "\title".
void TRtfWriter::WriteTextDestination(int32_t Index, std::string_view Text) {
    if (Text.empty()) return;
    WriteRaw('{');
    WriteWord(Index);
    WriteRaw(' ');
    WriteEscapedText(Text);
    CloseGroup();
}

void TRtfWriter::WriteTextDestination(int32_t Index, std::u16string_view Text) {
    const AnsiString Ansi = platform::WideToAnsiAcp(Text);
    if (Ansi.empty()) return;
    const bool Wide = std::any_of(Text.begin(), Text.end(), [](char16_t C) { return C > 127; });
    if (!Wide) {
        WriteTextDestination(Index, std::string_view(Ansi));
        return;
    }
    WriteRaw('{');
    WriteWord(rwUpr);
    WriteTextDestination(Index, std::string_view(Ansi));
    WriteRaw("{\\*");
    WriteWord(rwUd);
    WriteRaw('{');
    WriteWord(Index);
    WriteRaw(' ');
    WriteEscapedText(Text);
    WriteRaw("}}");
    CloseGroup();
}

namespace {

// "{\*\word text}" for 8-bit or UTF-16 text; nothing for empty text.
template <class TText> void WriteOptionalGroup(TRtfWriter& W, int32_t Index, TText Text) {
    if (Text.empty()) return;
    W.WriteRaw("{\\*");
    W.WriteWord(Index);
    W.WriteRaw(' ');
    W.WriteEscapedText(Text);
    W.CloseGroup();
}

} // namespace

void TRtfWriter::WriteOptionalDestination(int32_t Index, std::string_view Text) {
    WriteOptionalGroup(*this, Index, Text);
}

void TRtfWriter::WriteOptionalDestination(int32_t Index, std::u16string_view Text) {
    WriteOptionalGroup(*this, Index, Text);
}

// ---- Character and paragraph format words ----------------------------------------------------

int32_t TRtfWriter::FileFontNumber(int32_t Font) const {
    // FileFonts is empty until WriteFontTable has run and holds -1 for a font without an entry.
    // Such fonts fall back to entry 0, so that no word names a font the file does not define.
    if (Font < 0 || size_t(Font) >= FileFonts.size() || FileFonts[size_t(Font)] < 0) return 0;
    return FileFonts[size_t(Font)];
}

// Writes the field whatever the reader holds now and leaves CurrentChar alone; WriteCharDiff and
// PopFormats do the comparing. Fonts and colours are turned from document values into file numbers
// here.
void TRtfWriter::WriteCharField(int Field, int32_t Value) {
    if (Value == NotSet) return;
    switch (Field) {
    case cfFont:
        return WriteWordNum(rwF, FileFontNumber(Value));
    case cfSize:
        return WriteWordNum(rwFs, Value);
    case cfBold:
        return WriteToggle(rwB, Value);
    case cfItalic:
        return WriteToggle(rwI, Value);
    case cfStrike:
        return WriteToggle(rwStrike, Value);
    case cfDoubleStrike:
        return WriteWordNum(rwStriked, Value);
    case cfUnderline: {
        static constexpr std::pair<int32_t, int32_t> Kinds[] = {
            {0, rwUlnone},      {1, rwUl},          {2, rwUlw},      {3, rwUldb},
            {4, rwUld},         {6, rwUlth},        {7, rwUldash},   {9, rwUldashd},
            {10, rwUldashdd},   {11, rwUlwave},     {20, rwUlthd},   {23, rwUlthdash},
            {25, rwUlthdashd},  {26, rwUlthdashdd}, {27, rwUlhwave}, {39, rwUlldash},
            {43, rwUluldbwave},
        };
        for (const auto& K : Kinds)
            if (K.first == Value) return WriteWord(K.second);
        return WriteWord(rwUlthldash);
    }
    case cfUnderlineColor:
        return WriteWordNum(rwUlc, Tables.ColorIndex(Value));
    case cfCharStyle:
        return;
    case cfSmallCaps:
        return WriteToggle(rwScaps, Value);
    case cfAllCaps:
        return WriteToggle(rwCaps, Value);
    case cfShadow:
        return WriteToggle(rwShad, Value);
    case cfOutline:
        return WriteToggle(rwOutl, Value);
    case cfEmboss:
        return WriteToggle(rwEmbo, Value);
    case cfEngrave:
        return WriteToggle(rwImpr, Value);
    case cfColor:
        return WriteWordNum(rwCf, Tables.ColorIndex(Value));
    case cfHighlight:
        return WriteWordNum(rwHighlight, Tables.ColorIndex(Value));
    case cfScript:
        if (Value == 0) WriteWord(rwNosupersub);
        if (Value == 1) WriteWord(rwSuper);
        if (Value == 2) WriteWord(rwSub);
        return;
    case cfScale:
        return WriteWordNum(rwCharscalex, Value);
    case cfSpacing:
        // Spacing is in twips, while "\expnd" counts quarter points, of which 20 twips make 4. For
        // 30 twips this gives "\expnd6" and "\expndtw30". The exact word comes second, so a reader
        // that knows both ends with the unrounded value.
        WriteWordNum(rwExpnd, Value * 4 / 20);
        return WriteWordNum(rwExpndtw, Value);
    case cfVertOffset:
        if (Value >= 0) return WriteWordNum(rwUp, 2 * Value);
        return WriteWordNum(rwDn, -2 * Value);
    case cfKerning:
        return WriteWordNum(rwKerning, Value);
    case cfLanguage:
        return WriteWordNum(rwLang, Value);
    default:
        return;
    }
}

// Both ends of the field range are included. An unset field in New means no opinion, so the
// reader's value and CurrentChar stay as they are. CurrentChar also takes over fields without a
// word of their own, such as cfCharStyle.
void TRtfWriter::WriteCharDiff(const TCharFormat& New, int FirstField, int LastField) {
    for (int F = FirstField; F <= LastField; ++F) {
        if (New[F] == CurrentChar[F] || New[F] == NotSet) continue;
        WriteCharField(F, New[F]);
        CurrentChar[F] = New[F];
    }
}

// In RTF the alignment and leader words apply to the tab position that follows them, so "\tx" has
// to come last for each stop. A bar tab has its own position word and takes neither. Without a
// table nothing is written.
void TRtfWriter::WriteTabStops(int32_t TabTable) {
    const TTabTable* Tabs = TabManager ? TabManager->GetTable(TabTable) : nullptr;
    if (!Tabs) return;
    for (const TTabStop Tab : Tabs->Tabs) {
        if (InListTable) WriteWord(rwJclisttab);
        const int32_t Kind = TabKind(Tab);
        if (Kind == tkBar) {
            WriteWordNum(rwTb, TabPosition(Tab));
            continue;
        }
        if (Kind == tkCenter) WriteWord(rwTqc);
        if (Kind == tkRight) WriteWord(rwTqr);
        if (Kind == tkDecimal) WriteWord(rwTqdec);
        if (Kind == tkList) WriteWord(rwJclisttab);
        const int32_t Leader = TabLeader(Tab);
        if (Leader == tlDots) WriteWord(rwTldot);
        if (Leader == tlHyphens) WriteWord(rwTlhyph);
        if (Leader == tlUnderline) WriteWord(rwTlul);
        WriteWordNum(rwTx, TabPosition(Tab));
    }
}

// Writes a word for each field that is set in New and differs from Old. It never writes "\pard"
// and does not update CurrentPar; taking back a list or tab stops needs the reset in
// WriteParFormat.
void TRtfWriter::WriteParDiff(const TParFormat& New, const TParFormat& Old) {
    const auto Differs = [&](int F) { return New[F] != Old[F] && New[F] != NotSet; };
    if (Differs(pfFirstIndent)) WriteWordNum(rwFi, New.FirstIndent);
    if (Differs(pfLeftIndent)) WriteWordNum(rwLi, New.LeftIndent);
    // "\slmult" tells how the number of "\sl" is meant, so a change in either one writes the two
    // together.
    if ((Differs(pfLineSpacing) || Differs(pfLineSpacingRule)) && New.LineSpacing != NotSet) {
        WriteWordNum(rwSl, New.LineSpacing);
        if (New.LineSpacingRule != NotSet) WriteWordNum(rwSlmult, New.LineSpacingRule);
    }
    if (Differs(pfRightIndent)) WriteWordNum(rwRi, New.RightIndent);
    if (Differs(pfAlignment)) {
        static constexpr int32_t Words[] = {rwQl, rwQc, rwQr, rwQj};
        if (New.Alignment >= 0 && New.Alignment <= 3) WriteWord(Words[New.Alignment]);
    }
    if (Differs(pfKeepWithNext)) WriteWord(New.KeepWithNext ? rwKeepn : rwKeepnoff);
    if (Differs(pfKeepTogether)) WriteWord(New.KeepTogether ? rwKeep : rwKeepoff);
    if (Differs(pfPageBreakBefore)) WriteWord(New.PageBreakBefore ? rwPagebb : rwPagebboff);
    if (Differs(pfWidowControl)) {
        if (InStyleSheet) {
            WriteWord(New.WidowControl ? rwWidctlpar : rwNowidctlpar);
        } else {
            WriteWord(rwNowidctlpar);
            if (New.WidowControl) WriteWord(rwWidctlpar);
        }
    }
    // The field says that hyphenation is off and the word says that it is on, hence the swap:
    // NoHyphenation 1 becomes "\hyphpar0".
    if (Differs(pfNoHyphenation)) WriteToggle(rwHyphpar, New.NoHyphenation ? 0 : 1);
    if (Differs(pfSpaceBefore)) {
        // AutoSpacing is a marker, not a distance. The 280 twips (14 points) serve readers that do
        // not know "\sbauto", and the word after it switches the automatic spacing on for the
        // others.
        if (New.SpaceBefore == AutoSpacing) {
            WriteWordNum(rwSb, 280);
            WriteWordNum(rwSbauto, 1);
        } else {
            WriteWordNum(rwSb, New.SpaceBefore);
            // Without this the automatic spacing would stay in force in the reader and outweigh
            // the distance just given.
            if (Old.SpaceBefore == AutoSpacing) WriteWordNum(rwSbauto, 0);
        }
    }
    if (Differs(pfSpaceAfter)) {
        if (New.SpaceAfter == AutoSpacing) {
            WriteWordNum(rwSa, 280);
            WriteWordNum(rwSaauto, 1);
        } else {
            WriteWordNum(rwSa, New.SpaceAfter);
            if (Old.SpaceAfter == AutoSpacing) WriteWordNum(rwSaauto, 0);
        }
    }
    if (Differs(pfStyle)) WriteWordNum(rwS, New.Style);
    // Written for heading styles' paragraphs too: other programs find headings by it.
    if (Differs(pfOutlineLevel)) WriteWordNum(rwOutlinelevel, New.OutlineLevel);
    if (Differs(pfTabTable) && New.TabTable != -1) WriteTabStops(New.TabTable);
    if (Differs(pfList) && New.HasList()) {
        // A list that is not in the save tables gives 0 and no word, as "\ls" would point to an
        // override that does not exist.
        const int32_t Id = Tables.ListId(New.GetList());
        if (Id > 0) WriteWordNum(rwLs, Id);
    }
    if (Differs(pfListLevel)) WriteWordNum(rwIlvl, New.ListLevel);
    // "\intbl" is never written: the document keeps no table rows or cell boundaries of
    // paragraphs read from a table, and a reader that meets "\intbl" without the "\cell" and
    // "\row" that close it takes the rest of the file for one unfinished table.
}

// Picks the shorter way to New: D counts the fields that differ from Old, E those that differ from
// the defaults. One change in a paragraph with five special settings gives D 1 and E 5, so only
// the change is written; going back to the plain defaults gives E 0 and a bare "\pard". False
// means nothing was written. CurrentPar is left to the caller.
bool TRtfWriter::WriteParFormat(const TParFormat& New, const TParFormat& Old) {
    int D = 0, E = 0;
    for (int F = 0; F < ParFormatFieldCount; ++F) {
        if (New[F] != Old[F]) ++D;
        if (New[F] != DefaultParFormat[F]) ++E;
    }
    if (D == 0) return false;
    // Changes that force the reset whatever the counts say. A list or tab stops, for example, have
    // no word in WriteParDiff that takes them away, so only "\pard" clears them.
    const bool Pard = (Old.HasList() && !New.HasList()) ||
                      (Old.KeepWithNext == 1 && New.KeepWithNext != 1) ||
                      (Old.KeepTogether == 1 && New.KeepTogether != 1) ||
                      (Old.PageBreakBefore == 1 && New.PageBreakBefore != 1) ||
                      (Old.InTable == 1 && New.InTable != 1) ||
                      (New.OutlineLevel == 9 && Old.OutlineLevel != 9) ||
                      (New.TabTable != Old.TabTable && Old.TabTable != -1);
    if (E >= D && !Pard) {
        WriteParDiff(New, Old);
    } else {
        WriteWord(rwPard);
        WriteParDiff(New, DefaultParFormat);
    }
    return true;
}

void TRtfWriter::PushFormats() {
    CharStack.push_back(CurrentChar);
    ParStack.push_back(CurrentPar);
}

// To be called once the group is closed. If the text was bold before the group and the group ended
// it, the reader is back at bold while CurrentChar says not bold, so "\b0" is written. The saved
// formats serve only for this comparison and are then gone.
void TRtfWriter::PopFormats() {
    if (CharStack.empty() || ParStack.empty()) return;
    const TCharFormat Saved = CharStack.back();
    const TParFormat SavedPar = ParStack.back();
    CharStack.pop_back();
    ParStack.pop_back();
    // The group end gave the reader back the formats it held before the group; the text after
    // it keeps the format it has in the document.
    for (int F = 0; F < CharFormatFieldCount; ++F)
        if (Saved[F] != CurrentChar[F]) WriteCharField(F, CurrentChar[F]);
    WriteParFormat(CurrentPar, SavedPar);
}

// ---- Font and colour tables -------------------------------------------------------------------

void TRtfWriter::WriteFontTable() {
    const bool SavedCompact = CompactText;
    CompactText = false;
    WriteRaw("{");
    WriteWord(rwFonttbl);
    FileFonts.clear();
    int32_t Next = 0;
    // Fonts get consecutive file numbers in the order of their document numbers. If 2 and 7 are
    // used they become "\f0" and "\f1", and FileFonts keeps 0 and 1 at those places and -1 at the
    // others.
    for (size_t F = 0; F < Tables.UsedFonts.size(); ++F) {
        if (!Tables.UsedFonts[F]) continue;
        std::string Name = "Times New Roman";
        int32_t Charset = 0;
        if (FontManager) {
            const TRegFont* Reg = FontManager->RegFont(int32_t(F));
            // A number the font manager does not know gets no entry and uses up no file number;
            // FileFontNumber then answers 0 for it.
            if (!Reg) continue;
            Name = FontManager->GetRegFontName(int32_t(F));
            Charset = Reg->Charset;
            if (Charset == 1 && Reg->Installed)
                if (const TFontFamily* Family = FontManager->FamilyOf(*Reg))
                    Charset = Family->Charset;
        }
        if (FileFonts.size() <= F) FileFonts.resize(F + 1, -1);
        FileFonts[F] = Next;
        WriteRaw('{');
        WriteWordNum(rwF, Next++);
        WriteWordNum(rwFcharset, Charset);
        WriteRaw(' ');
        // A ";" ends the entry: one inside the name (a list of faces, as some programs
        // write them) goes as an escaped byte.
        for (size_t From = 0;;) {
            const size_t Semicolon = Name.find(';', From);
            // Without another semicolon the length is still larger than what is left, and substr
            // stops at the end of the name. "Arial;Helvetica" becomes "Arial\'3bHelvetica" and
            // then the closing semicolon.
            WriteEscapedText(Name.substr(From, Semicolon - From));
            if (Semicolon == std::string::npos) break;
            WriteRaw("\\'3b");
            From = Semicolon + 1;
        }
        WriteRaw(";}");
    }
    CloseGroup();
    CompactText = SavedCompact;
}

void TRtfWriter::WriteColorTable() {
    WriteRaw("{");
    WriteWord(rwColortbl);
    // The lone semicolon is entry 0, a colour without components, which RTF takes as the automatic
    // one. The loop therefore starts at 1, and the entries keep the numbers that ColorIndex gives.
    WriteRaw(';');
    for (size_t I = 1; I < Tables.Colors.size(); ++I) {
        // Red is in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
        const uint32_t C = uint32_t(Tables.Colors[I]);
        WriteWordNum(rwRed, int32_t(C & 0xFF));
        WriteWordNum(rwGreen, int32_t((C >> 8) & 0xFF));
        WriteWordNum(rwBlue, int32_t((C >> 16) & 0xFF));
        WriteRaw(';');
    }
    CloseGroup();
}

// ---- Style sheet --------------------------------------------------------------------------------

void TRtfWriter::WriteStyleSheet() {
    if (!Doc.Styles) return;
    InStyleSheet = true;
    // A document without styles gets the Normal style a reader makes for every style sheet,
    // so that what is read back saves to the same file.
    TStyleList Made(&Doc);
    if (Doc.Styles->Count() == 0) {
        if (StyleManager && StyleManager->DefaultStyles.Count() > 0) {
            Made.Add(std::make_unique<TStyle>(&Made, StyleManager->DefaultStyles[0]));
        } else {
            auto Normal = std::make_unique<TStyle>(&Made);
            Normal->Name = "Normal";
            Normal->BuiltInId = bsNormal;
            Normal->NextStyle = 0;
            Made.Add(std::move(Normal));
        }
    }
    // Made stays empty unless the document has no styles, so its count decides which list is
    // written.
    TStyleList& Styles = Made.Count() > 0 ? Made : *Doc.Styles;
    WriteRaw("{");
    WriteWord(rwStylesheet);
    TCharFormat CharRef = DefaultCharFormat;
    CharRef.Font = NotSet;
    CharRef.Size = NotSet;
    CharRef.Language = 0;
    TParFormat ParRef = DefaultParFormat;
    // A field equal to ParRef is left out below. Unset indents and alignment match no real value,
    // so each style states them even when they are 0, while widow control is named only when it is
    // on.
    ParRef.FirstIndent = ParRef.LeftIndent = ParRef.RightIndent = ParRef.Alignment = NotSet;
    ParRef.WidowControl = 0;
    TParFormat NoneSet;
    // Compared with a format that has nothing set, WriteParDiff writes each field that is set,
    // default values included.
    ResetParFormat(NoneSet);
    for (int32_t I = 0; I < Styles.Count(); ++I) {
        const TStyle& S = Styles[I];
        WriteRaw('{');
        if (I > 0) WriteWordNum(rwS, I);
        if (S.HotKeyCode != 0) {
            WriteRaw("{\\*");
            WriteWord(rwKeycode);
            WriteRaw(' ');
            // Packed as the hot-key manager packs keys: modifiers low, virtual key above.
            const uint32_t Mods = S.HotKeyCode & 7;
            if (Mods & 1) WriteWord(rwShift);
            if (Mods & 4) WriteWord(rwCtrl);
            if (Mods & 2) WriteWord(rwAlt);
            const uint8_t Key = uint8_t((S.HotKeyCode >> 8) & 0xFF);
            // Virtual keys 112 to 135 are F1 to F24. The code 0x7305 has modifiers 5, shift and
            // control, and key 115, which gives "\fn4". Any other key is written as a character.
            if (Key >= 112 && Key <= 135) {
                WriteWordNum(rwFn, Key - 111);
            } else {
                WriteRaw(' ');
                const char K = char(Key);
                WriteEscapedText(std::string_view(&K, 1));
            }
            CloseGroup();
        }
        if (S.BasedOn != -1) WriteWordNum(rwSbasedon, S.BasedOn);
        WriteWordNum(rwSnext, S.NextStyle);
        TCharFormat C;
        TParFormat P;
        S.GetEffectiveFormats(&C, &P, 0);
        CharFormatDiff(C, CharRef);
        for (int F = 0; F < ParFormatFieldCount; ++F)
            if (P[F] == ParRef[F]) P[F] = NotSet;
        // A heading style names its level here as well as among its own settings below,
        // where other programs do not look.
        if (P.OutlineLevel == 9) P.OutlineLevel = NotSet;
        P.Style = NotSet;
        for (int F = 0; F < CharFormatFieldCount; ++F)
            WriteCharField(F, C[F]);
        WriteParDiff(P, NoneSet);
        // The words before this group describe the style with what it inherits, for any reader.
        // The group holds only the style's own settings, so that inheritance can be rebuilt; the
        // "\*" lets other programs skip it.
        WriteRaw("{\\*");
        WriteWord(rwStloverrides);
        for (int F = 0; F < CharFormatFieldCount; ++F)
            WriteCharField(F, S.CharFormat[F]);
        TParFormat Own = S.ParFormat;
        Own.Style = NotSet;
        WriteParDiff(Own, NoneSet);
        WriteRaw("} ");
        std::string Name = S.Name;
        if (S.HasLowerCaseRtfName())
            std::transform(Name.begin(), Name.end(), Name.begin(),
                           [](char Ch) { return Ch >= 'A' && Ch <= 'Z' ? char(Ch + 32) : Ch; });
        WriteEscapedText(Name);
        WriteRaw(";}");
    }
    const int32_t N = DefaultFontStyle;
    WriteRaw("{\\*\\cs");
    WriteNumber(N);
    WriteRaw("\\additive Default Paragraph Font;}");
    // The footnote style takes N + 1, the number the constructor keeps in NoteRefStyle, and the
    // endnote style N + 2. Both numbers have to match what the constructor assumes.
    for (int K = 1; K <= 2; ++K) {
        WriteRaw("{\\*\\cs");
        WriteNumber(N + K);
        WriteRaw("\\additive\\sbasedon");
        WriteNumber(N);
        const TCharFormat& F = K == 1 ? Doc.FootnoteMarkFormat : Doc.EndnoteMarkFormat;
        for (int Fld = 0; Fld < CharFormatFieldCount; ++Fld)
            if (Fld != cfCharStyle) WriteCharField(Fld, F[Fld]);
        WriteRaw(K == 1 ? " Footnote Reference;}" : " Endnote Reference;}");
    }
    CloseGroup();
    InStyleSheet = false;
}

// ---- List tables ------------------------------------------------------------------------------

void TRtfWriter::WriteListLevel(const TAutoList& List, int Level,
                                std::vector<TDocObject*>& Pictures) {
    const TListLevel& L = List.Levels[size_t(Level)];
    WriteRaw("{");
    WriteWord(rwListlevel);
    WriteWordNum(rwLevelstartat, L.Start);
    WriteWordNum(rwLevelnfc, L.NumberFormat);
    if (L.PictureBullet) {
        // The number is the place in Pictures, counted from 0. It fits only because
        // WriteListTables writes the pictures in that same order.
        const auto It = std::find(Pictures.begin(), Pictures.end(), L.PictureBullet);
        if (It != Pictures.end()) WriteWordNum(rwLevelpicture, int32_t(It - Pictures.begin()));
    }
    WriteWordNum(rwLeveljc, L.NumberAlignment);
    const bool SavedCompact = CompactText;
    CompactText = false;
    const auto Hex = [&](uint32_t B) {
        const char Esc[4] = {'\\', '\'', WriterHexDigits[(B >> 4) & 15], WriterHexDigits[B & 15]};
        WriteRaw(std::string_view(Esc, 4));
    };
    WriteRaw("{");
    WriteWord(rwLeveltext);
    WriteRaw(' ');
    // RTF wants the length of the level text as its first byte. For a number and a full stop that
    // is 2, and the whole text reads "\'02\'00." on the first level.
    Hex(uint32_t(std::min<size_t>(L.LevelText.size(), 255)));
    for (const char16_t C : L.LevelText) {
        // Characters below 32 are placeholders that stand for the number of a level, so they go as
        // hexadecimal bytes and not as text.
        if (C < 32) {
            Hex(C);
        } else if (C == '\\' || C == '{' || C == '}') {
            const char Esc[2] = {'\\', char(C)};
            WriteRaw(std::string_view(Esc, 2));
        } else if (C < 128) {
            const char B = char(C);
            WriteText(&B, 1);
        } else {
            WriteRaw("\\u");
            WriteNumber(uint16_t(C));
            WriteRaw(" ?");
        }
    }
    WriteRaw(";}");
    WriteRaw("{");
    WriteWord(rwLevelnumbers);
    WriteRaw(' ');
    for (const char B : BuildLevelNumbers(L.LevelText))
        Hex(uint8_t(B));
    WriteRaw(";}");
    CompactText = SavedCompact;
    WriteWordNum(rwLevelfollow, L.Follow);
    if (L.NoRestart) WriteWord(rwLevelnorestart);
    if (L.Legal) WriteWord(rwLevellegal);
    for (int F = 0; F < CharFormatFieldCount; ++F)
        if (F != cfCharStyle) WriteCharField(F, L.CharFormat[F]);
    TParFormat P = L.ParFormat;
    ParFormatFillUnset(P, DefaultParFormat);
    WriteParDiff(P, DefaultParFormat);
    CloseGroup();
}

// The tab stops of the levels are written differently while InListTable is set, so the flag has to
// be cleared again before the body. Without used lists neither table appears.
void TRtfWriter::WriteListTables() {
    if (Tables.UsedLists.empty()) return;
    InListTable = true;
    WriteRaw("{\\*");
    WriteWord(rwListtable);
    std::vector<TDocObject*> Pictures;
    // A picture shared by several levels is kept once. This has to be finished before the first
    // level is written, because the levels refer to pictures by their place here.
    for (const TAutoList* List : Tables.UsedLists) {
        const int Levels = List->SingleLevel ? 1 : ListLevelCount;
        for (int K = 0; K < Levels; ++K)
            if (TDocObject* Pic = List->Levels[size_t(K)].PictureBullet)
                if (std::find(Pictures.begin(), Pictures.end(), Pic) == Pictures.end())
                    Pictures.push_back(Pic);
    }
    if (!Pictures.empty()) {
        const bool SavedCompact = CompactPictures;
        CompactPictures = true;
        WriteRaw("{\\*");
        WriteWord(rwListpicture);
        for (TDocObject* Pic : Pictures) {
            WriteRaw("{\\*");
            WriteWord(rwShppict);
            WritePicture(*this, *Pic);
            CloseGroup();
        }
        CloseGroup();
        CompactPictures = SavedCompact;
    }
    int32_t Id = 0;
    for (const TAutoList* List : Tables.UsedLists) {
        ++Id;
        WriteRaw("{");
        WriteWord(rwList);
        if (List->SingleLevel) WriteWord(rwListsimple);
        const int Levels = List->SingleLevel ? 1 : ListLevelCount;
        for (int K = 0; K < Levels; ++K)
            WriteListLevel(*List, K, Pictures);
        // The list and its override meet through this identifier, and the text names only the
        // override. The second list has "\listid65537" in both tables and "\ls2" in the override,
        // and 2 is what ListId returns for it.
        WriteWordNum(rwListid, Id + 65535);
        CloseGroup();
    }
    WriteRaw("}{\\*");
    WriteWord(rwListoverridetable);
    for (int32_t I = 1; I <= int32_t(Tables.UsedLists.size()); ++I) {
        WriteRaw("{");
        WriteWord(rwListoverride);
        WriteWordNum(rwListid, I + 65535);
        WriteWordNum(rwListoverridecount, 0);
        WriteWordNum(rwLs, I);
        CloseGroup();
    }
    CloseGroup();
    InListTable = false;
}

// ---- Generator, information and settings ------------------------------------------------------

void TRtfWriter::WriteInfo() {
    WriteRaw("{\\*");
    WriteWord(rwGenerator);
    WriteRaw(' ');
    WriteRaw(WriterGeneratorName);
    WriteRaw(ProgramVersionText);
    WriteRaw(';');
    CloseGroup();

    WriteRaw("{");
    WriteWord(rwInfo);
    const TDocFiles& Files = DocFiles(Doc);
    const bool SafeCopy = Files.MakingSafeCopy;
    // A safe copy names the document it stands for, so that a restore takes its name and
    // format back (an empty name gives the restored document a new name).
    const auto Origin = [&](int32_t Word, std::string_view Text) {
        WriteRaw("{\\*");
        WriteWord(Word);
        WriteRaw(' ');
        WriteEscapedText(Text);
        CloseGroup();
    };
    if (SafeCopy) {
        Origin(rwAutosavedorigname, State.Options.DocumentName);
        Origin(rwAutosavedorigfmt, FormatShortName(Doc.FormatCode));
    }
    if (Doc.LastSavedBy != Doc.Author) WriteTextDestination(rwOperator, Doc.LastSavedBy);
    const auto Time = [&](int32_t Word, TDateTime When) {
        // Zero means the time was never set. A value that cannot be split into date parts is
        // dropped as well, without failing the save.
        if (When == 0) return;
        TDateTimeParts Parts;
        if (!TryDecodeDateTimeParts(When, Parts)) return;
        WriteRaw('{');
        WriteWord(Word);
        WriteWordNum(rwYr, Parts.Year);
        WriteWordNum(rwMo, Parts.Month);
        WriteWordNum(rwDy, Parts.Day);
        WriteWordNum(rwHr, Parts.Hour);
        WriteWordNum(rwMin, Parts.Minute);
        WriteWordNum(rwSec, Parts.Second);
        CloseGroup();
    };
    Time(rwCreatim, Doc.Created);
    if (Doc.Changed != Doc.Created) Time(rwRevtim, Doc.Changed);
    Time(rwPrintim, Doc.Printed);
    WriteTextDestination(rwTitle, Doc.Title);
    WriteTextDestination(rwSubject, Doc.Subject);
    WriteTextDestination(rwAuthor, Doc.Author);
    WriteTextDestination(rwKeywords, Doc.Keywords);
    WriteTextDestination(rwDoccomm, Doc.Comments);
    // The Didido Vori is known again when its safe copy or its own file is read back.
    const bool Vori = OpenDocList().IsDididoVoriDoc(Doc);
    if (Vori && (SafeCopy || Files.SavingDididoVori)) WriteWord(rwDididovori);
    // A safe copy carries the caret in any case; an ordinary save does so only when the option is
    // on and the save is not a copy. A position of 0 is left unsaid.
    if (SafeCopy || (Vori && Files.SavingDididoVori) ||
        (Options.LoadSave.SaveCaretPos && !(State.Options.Flags & dsfCopy))) {
        if (Doc.Caret.Par > 0) WriteWordNum(rwDskparnr, Doc.Caret.Par);
        if (Doc.Caret.Char > 0) WriteWordNum(rwDskcharnr, Doc.Caret.Char);
    }
    CloseGroup();
}

void TRtfWriter::WriteDocSettings() {
    const TZoomSetting Saved = DocLayout(Doc).SavedZoom();
    const int32_t Zoom = Saved.Zoom;
    const uint8_t Fit = Saved.FitMode;
    // Only a zoom other than 100 is written. Fit modes 3 and 4 share one value of "\viewzk", so
    // that word does not tell them apart.
    if (Zoom != 100) WriteWordNum(rwViewscale, Zoom);
    if (Fit == 1) WriteWordNum(rwViewzk, 2);
    if (Fit == 2) WriteWordNum(rwViewzk, 3);
    if (Fit == 3 || Fit == 4) WriteWordNum(rwViewzk, 1);
    if (Doc.DefaultTab != 720) WriteWordNum(rwDeftab, Doc.DefaultTab);
    WriteWord(rwHtmautsp);
    WriteWord(rwUseltbaln);

    // The note settings for the whole document are taken from the first section. With no section
    // at all, both note blocks below are skipped.
    const TSection* First = Doc.Sections.empty() ? nullptr : Doc.Sections.front().get();
    static constexpr std::pair<int32_t, int32_t> FootNumbering[] = {{0, rwFtnnar},  {1, rwFtnnruc},
                                                                    {2, rwFtnnrlc}, {3, rwFtnnauc},
                                                                    {4, rwFtnnalc}, {9, rwFtnnchi}};
    static constexpr std::pair<int32_t, int32_t> EndNumbering[] = {
        {0, rwAftnnar},  {1, rwAftnnruc}, {2, rwAftnnrlc},
        {3, rwAftnnauc}, {4, rwAftnnalc}, {9, rwAftnnchi}};
    if (First) {
        const TNoteSettings& F = First->FootnoteSettings;
        if (F.Position == 1) WriteWord(rwFtnbj);
        if (F.Position == 2) WriteWord(rwFtntj);
        for (const auto& N : FootNumbering)
            if (N.first == F.NumberFormat) WriteWord(N.second);
        if (F.StartNumber != 1) WriteWordNum(rwFtnstart, F.StartNumber);
        if (F.Restart == 1) WriteWord(rwFtnrestart);
        if (F.Restart == 2) WriteWord(rwFtnrstpg);
    }
    // What differs from the values a reader starts from.
    const auto& H = Doc.HyphenationSettings;
    const auto& Unsaid = TDoc::UnsaidHyphenation;
    // The two flags are treated in opposite ways because their starting values differ: automatic
    // hyphenation is named when on, hyphenation of capitals when off.
    if (H[0] & TDoc::HyphAutomatic) WriteWordNum(rwHyphauto, 1);
    if (!(H[0] & TDoc::HyphCapitals)) WriteWordNum(rwHyphcaps, 0);
    if (H[1] != Unsaid[1]) WriteWordNum(rwHyphhotz, H[1]);
    if (H[2] != Unsaid[2]) WriteWordNum(rwHyphconsec, H[2]);
    if (First) {
        const TNoteSettings& E = First->EndnoteSettings;
        if (E.Position == 0) WriteWord(rwAendnotes);
        if (E.Position == 3) WriteWord(rwAenddoc);
        for (const auto& N : EndNumbering)
            if (N.first == E.NumberFormat) WriteWord(N.second);
        if (E.StartNumber != 1) WriteWordNum(rwAftnstart, E.StartNumber);
        if (E.Restart == 1) WriteWord(rwAftnrestart);
    }
}

// Styles and list levels name fonts and colours by file number, so the tables that define them go
// first. WriteFontTable also fills the FileFonts map that the later calls depend on.
void TRtfWriter::WriteHeaderTables() {
    WriteFontTable();
    WriteColorTable();
    WriteStyleSheet();
    WriteListTables();
}

// ---- The whole file ---------------------------------------------------------------------------

uint8_t WriteRtfDocument(TSaveState& State) {
    // The result is 0 for success and 2 for any failure; no exception leaves this function. Output
    // sent before the failure is not taken back here.
    try {
        TDoc& Doc = State.Doc;
        TSaveTables Tables;
        PrepareSaveTables(State, Tables);
        TRtfWriter W(State, Tables);
        // The header has to be in the output before the first byte of RTF, and a failure there
        // ends the save with nothing else written.
        if (State.Options.Format == dfmtEncrypted && !WriteEncryptedHeader(W)) return 2;
        W.WriteRaw("{\\rtf1\\ansi");
        const int32_t Lang =
            Doc.DefaultLanguage != 0 ? Doc.DefaultLanguage : DefaultCharFormat.Language;
        W.WriteWordNum(rwDeflang, Lang);
        W.DocLanguage = Lang;
        // Text in the default language then needs no "\lang" word, because "\deflang" has already
        // given it to the reader.
        W.CurrentChar.Language = Lang;
        W.WriteHeaderTables();
        W.WriteInfo();
        W.WriteDocSettings();
        W.WriteBody();
        W.CloseGroup();
        if (!State.Options.ToMemory) {
            // The text is flushed before the check value is written, and the check value then
            // needs a flush of its own. A save to memory skips all of this.
            State.FlushOutput();
            if (State.Options.Format == dfmtEncrypted) {
                WriteEncryptedCheckValue(W);
                State.FlushOutput();
            }
        }
        return 0;
    } catch (...) {
        return 2;
    }
}

// The encrypted save's header and check value (files/EncryptedSave.cpp).
bool WriteEncryptedHeader(TRtfWriter& Writer) {
    return WriteEncryptedHeader(Writer.State);
}

void WriteEncryptedCheckValue(TRtfWriter& Writer) {
    WriteEncryptedCheckValue(Writer.State);
}

} // namespace mv
