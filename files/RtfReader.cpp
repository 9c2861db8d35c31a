/*
 * Turns the bytes of an RTF file into the paragraphs, control records, fonts and colours of a
 * document, by recursive descent over its brace groups. ReadRtf checks the signature and Run sets
 * the base state and parses the outermost group; from there RunGroupLoop sends text to AddText,
 * backslashes to ReadBackslash and inner braces to ParseGroup, while groups that open with a
 * destination word go to DispatchDestination. They share the input window in State, the format in
 * CharFormat, the Flags and the paragraph State.CurPar. A lead byte still waiting for its trail
 * byte must be settled before anything else enters the paragraph, and a change of CharFormat needs
 * a record in the paragraph's text beside it.
 */
#include "files/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/ReaderRoutines.h"
#include "files/RtfDestinations.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"

namespace mv {

namespace {

// Counts a group or destination as open for its lifetime.
class TRtfDepthScope {
public:
    // Depth bounds the recursion, and the destructor lowers it again on early returns and
    // exceptions alike, which the many exits of ParseGroup and ReadDestinationText rely on. A
    // plain destination group counts twice, once in ParseGroup and once in DispatchDestination.
    explicit TRtfDepthScope(TRtfReader& Reader) : FReader(Reader) { ++FReader.Depth; }
    ~TRtfDepthScope() { --FReader.Depth; }
    // A copy would lower Depth a second time when it is destroyed.
    TRtfDepthScope(const TRtfDepthScope&) = delete;
    TRtfDepthScope& operator=(const TRtfDepthScope&) = delete;

private:
    TRtfReader& FReader;
};

// The prefix of the generator text this program writes.
constexpr std::string_view OwnGeneratorPrefix = "Mervolin Word Processor ";

// The format code of a file extension (safe copies name the format of their document so).
int32_t FormatOfExtension(std::string_view Ext) {
    // Dots are dropped wherever they stand and only ASCII capitals are lowered, so ".DOCX" becomes
    // "docx" and gives dfmtDocx.
    std::string E;
    for (char C : Ext)
        if (C != '.') E += char(C >= 'A' && C <= 'Z' ? C + 32 : C);
    static const std::pair<std::string_view, int32_t> Known[] = {
        {"rtf", dfmtRtf},       {"doc", dfmtWord97}, {"docx", dfmtDocx}, {"odt", dfmtOdt},
        {"cod", dfmtEncrypted}, {"wri", dfmtWrite},  {"txt", dfmtText},
    };
    for (const auto& [Name, Code] : Known)
        if (E == Name) return Code;
    // An empty or unknown extension counts as RTF.
    return dfmtRtf;
}

// The 8-bit form of a character: its byte in the code page that holds it, "?" when none does.
uint8_t AnsiByteOf(char16_t Ch) {
    const uint32_t Cp = CodePageOfChar(Ch, DefaultCodePage());
    const AnsiString S = WideToAnsi(std::u16string_view(&Ch, 1), Cp);
    // A character that takes two bytes in its page has no 8-bit form either and becomes "?".
    return S.size() == 1 ? uint8_t(S[0]) : uint8_t('?');
}

} // namespace

int32_t VersionStringToNumber(std::string_view Text) {
    static constexpr int64_t Weights[] = {10000000, 100000, 1000};
    int64_t Result = 0;
    size_t Index = 0;
    // The part behind the last dot is handled before the loop ends, so a text without dots is one
    // part and an empty text gives 0.
    for (size_t From = 0;; ++Index) {
        const size_t Dot = Text.find('.', From);
        std::string_view Part = Text.substr(From, Dot == std::string_view::npos ? Dot : Dot - From);
        while (!Part.empty() && Part.front() == ' ')
            Part.remove_prefix(1);
        while (!Part.empty() && Part.back() == ' ')
            Part.remove_suffix(1);
        // A part that is not a decimal number counts 0, and so does one too long to be one.
        int64_t Value = 0;
        // Nine digits at most keep the products within 64 bits: 999999999 times the largest weight
        // is just under 10 to the 16th.
        const bool Number = !Part.empty() && Part.size() <= 9 &&
                            std::all_of(Part.begin(), Part.end(), [](char C) {
                                return C >= '0' && C <= '9';
                            });
        if (Number)
            for (char C : Part)
                Value = Value * 10 + (C - '0');
        Result += Value * (Index < std::size(Weights) ? Weights[Index] : 1);
        if (Dot == std::string_view::npos) break;
        From = Dot + 1;
    }
    // A large first part can pass the 32-bit range: "300" gives 3000000000 and is cut to
    // 2147483647.
    return int32_t(std::clamp<int64_t>(Result, 0, INT32_MAX));
}

// ---- The reader ------------------------------------------------------------------------------

TRtfReader::TRtfReader(TDocLoadState& LoadState) : State(LoadState), Doc(*LoadState.Doc) {
    // A tab table or current paragraph already in the load state is kept. Otherwise reading goes
    // on in the document's last paragraph, which is why ReadRtf turns away a document that has
    // none.
    if (!State.Tabs) State.Tabs = std::make_unique<TTabTable>();
    ParList = &Doc.Paragraphs;
    if (!State.CurPar) State.CurPar = LastParagraph(Doc);
}

TRtfReader::~TRtfReader() = default;

// The index is brought up to date at each look-up, so only lists added since the last one cost
// time. It keeps plain pointers to the lists in ListsRead, so an indexed list must stay alive and
// in its place; a vector that has become shorter makes the index start again.
const TAutoList* TRtfReader::ListReadOfId(int32_t Id) {
    if (ListsReadIndexed > ListsRead.size()) {
        ListsReadById.clear();
        ListsReadIndexed = 0;
    }
    // Later lists of an id replace earlier ones: the last one read wins.
    for (; ListsReadIndexed < ListsRead.size(); ++ListsReadIndexed)
        ListsReadById[ListsRead[ListsReadIndexed]->ListId] = ListsRead[ListsReadIndexed].get();
    const auto It = ListsReadById.find(Id);
    // The list's own id is compared once more, since it may have changed after the list was
    // indexed.
    return It == ListsReadById.end() || It->second->ListId != Id ? nullptr : It->second;
}

// Answers through an index of positions rather than pointers, so growth of Doc.Lists does not
// upset it. Empty slots are passed over, and -1 is answered false whatever the lists hold.
bool TRtfReader::DocumentHasListOfId(int32_t Id) {
    if (Id == -1) return false;
    auto& Lists = Doc.Lists;
    const auto IndexAll = [&] {
        // The first list of an id wins; lists added since the last look-up join the index.
        for (; DocListsIndexed < Lists.size(); ++DocListsIndexed)
            if (Lists[DocListsIndexed])
                DocListsById.emplace(Lists[DocListsIndexed]->ListId, DocListsIndexed);
    };
    if (DocListsIndexed > Lists.size()) {
        DocListsById.clear();
        DocListsIndexed = 0;
    }
    IndexAll();
    const auto It = DocListsById.find(Id);
    // An id missing from the index is answered without a search of the lists; only a hit whose
    // list no longer carries the id goes on to the rebuild below.
    if (It == DocListsById.end()) return false;
    const size_t At = It->second;
    if (Lists[At] && Lists[At]->ListId == Id) return true;
    // The lists changed under the index (none does while a file is read): the long way.
    DocListsById.clear();
    DocListsIndexed = 0;
    IndexAll();
    return FindListBySourceId(Doc, Id) != nullptr;
}

int32_t TRtfReader::StyleOfNumber(int32_t N) {
    if (!Doc.Styles) return 0;
    // The index is renewed when the style list is another object or its count differs. A change
    // that leaves both as they were does not renew it.
    if (StyleNumbersList != Doc.Styles.get() || StyleNumbersCount != Doc.Styles->Count()) {
        StyleNumbers = std::make_unique<TStyleNumberIndex>(*Doc.Styles);
        StyleNumbersList = Doc.Styles.get();
        StyleNumbersCount = Doc.Styles->Count();
    }
    return StyleNumbers->Find(N);
}

TParFormat& TRtfReader::ParFormat() {
    return State.CurPar->ParFormat;
}

// Expects the position on the first letter, behind the backslash. It takes the letters, the
// parameter and one blank, so "\fs24 x" leaves the position on "x"; a second blank would be text.
// The result is the word's index, which callers test against the rw constants.
int32_t TRtfReader::ReadControlWord(TRtfToken& Token) {
    Token = TRtfToken();
    int C = Peek();
    while (C >= 0 && RtfIsLetter(uint8_t(C))) {
        Token.AddLetter(uint8_t(C));
        Advance();
        C = Peek();
    }
    while (C >= 0 && RtfIsParamChar(uint8_t(C))) {
        Token.AddParamChar(uint8_t(C));
        Advance();
        C = Peek();
    }
    if (C == ' ') {
        Token.Blank = true;
        ++Token.Length;
        Advance();
    }
    Refill();
    return TagIndex(Token);
}

// Expects the position on the backslash. "\'e9" gives 14, then 14 * 16 + 9 = 233; "\'4}" gives 4
// and leaves the brace; an escape without digits gives 0.
uint8_t TRtfReader::ReadHexEscape() {
    Advance(2); // "\'"
    uint8_t Value = 0;
    // Up to two hex digits; a character that is no digit ends the escape and stays unread, so
    // that a broken escape cannot swallow a brace.
    for (int I = 0; I < 2; ++I) {
        const int C = Peek();
        if (C < 0 || RtfHexValue(uint8_t(C)) == 255) break;
        Value = uint8_t(Value << 4 | RtfHexValue(uint8_t(C)));
        Advance();
    }
    return Value;
}

// ---- Text ------------------------------------------------------------------------------------

void TRtfReader::AddRecord(int32_t Code, int32_t Value) {
    // A record between a lead byte and its trail byte would tear the character apart, so a waiting
    // lead byte is closed first and its "?" stands in front of the record.
    EndDbcsPair();
    // Records go to Text alone. Those that stand for a character get their byte in Chars from the
    // caller, as in AddSpecialChar, while format records leave no trace there.
    AppendControlRecord(State.CurPar->Text, Code, Value);
}

namespace {

// Lead bytes of the double-byte character sets, by character set (the Windows sets and the
// Mac sets that "\fcharset" names for the same encodings); false for single-byte sets.
bool CharsetLeadByte(int32_t Charset, uint8_t B) {
    switch (Charset) {
    case 128: // Shift-JIS
    case 78:  // Mac Japanese
        // The gap from 0xA0 to 0xDF is no lead byte here: such a byte is a character by itself and
        // AddText decodes it alone.
        return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
    case 129: // Korean (Unified Hangul)
    case 79:  // Mac Korean
    case 134: // Simplified Chinese
    case 80:  // Mac Simplified Chinese
    case 136: // Traditional Chinese (Big5)
    case 81:  // Mac Traditional Chinese
        return B >= 0x81 && B <= 0xFE;
    case 130: // Johab
        return (B >= 0x84 && B <= 0xD3) || (B >= 0xD8 && B <= 0xDE) || (B >= 0xE0 && B <= 0xF9);
    default:
        return false;
    }
}

// The code page double-byte text of a character set is decoded in (a Mac set by the Windows
// page of the same encoding); 0 for single-byte sets.
uint32_t DbcsCodePage(int32_t Charset) {
    switch (Charset) {
    case 128:
    case 78:
        return 932;
    case 129:
    case 79:
        return 949;
    case 134:
    case 80:
        return 936;
    case 136:
    case 81:
        return 950;
    case 130:
        return 1361;
    default:
        return 0;
    }
}

// No double-byte set has a trail byte below this.
constexpr uint8_t LowestTrailByte = 0x40;

} // namespace

// Looks the character set up again only when the font differs from the one of the last call,
// because AddTextByte may ask for it byte by byte.
int32_t TRtfReader::CurrentFontCharset() {
    if (DbcsFont != CharFormat.Font) {
        DbcsFont = CharFormat.Font;
        DbcsCharset = FontCharsetOf(CharFormat.Font);
    }
    return DbcsCharset;
}

bool TRtfReader::IsDbcsLeadByte(uint8_t B) {
    // No set in CharsetLeadByte has a lead byte below 0x81, so ASCII is answered without looking
    // at the font.
    return B >= 0x81 && CharsetLeadByte(CurrentFontCharset(), B);
}

// Takes the same mark in two forms and writes the one that suits the current font: the byte in a
// single-byte font, the Unicode character in a double-byte one.
void TRtfReader::AddQuote(uint8_t Byte, char16_t Quote) {
    // In a double-byte font the quote's byte would be a lead byte that takes the next
    // character's first byte with it.
    if (DbcsCodePage(CurrentFontCharset()) == 0) {
        AddText(&Byte, 1);
        return;
    }
    EndDbcsPair();
    AddUnicodeChar(uint16_t(Quote));
}

// Closes a lead byte that got no trail byte, with one "?" in both Text and Chars so that the two
// stay in step. It writes to State.CurPar and so must run before that paragraph is left;
// EndParagraph gets this from the record of its paragraph mark.
void TRtfReader::EndDbcsPair() {
    if (!DbcsTrailPending) return;
    // A lead byte without its trail byte is no character.
    DbcsTrailPending = false;
    const uint8_t Q = '?';
    State.CurPar->Text.Append(&Q, 1);
    State.CurPar->Chars.Append(&Q, 1);
}

void TRtfReader::AddDbcsChar(uint32_t CodePage, const uint8_t* Bytes, int32_t Count) {
    TPar& Par = *State.CurPar;
    const WideString W =
        AnsiToWide(std::string_view(reinterpret_cast<const char*>(Bytes), size_t(Count)), CodePage);
    // Up to two UTF-16 units pass as one character. An empty result, a longer one or the
    // replacement character means that the bytes could not be decoded, and one "?" stands for all
    // of them.
    if (W.empty() || W.size() > 2 || W[0] == u'\uFFFD') {
        const uint8_t Q = '?';
        Par.Text.Append(&Q, 1);
        Par.Chars.Append(&Q, 1);
        return;
    }
    for (const char16_t U : W) {
        // ASCII goes in as plain bytes. Units below 32 become Unicode records like those from 0x80
        // up, so that no raw control byte gets into the paragraph's text.
        if (U >= 32 && U < 0x80) {
            const uint8_t B = uint8_t(U);
            Par.Text.Append(&B, 1);
            Par.Chars.Append(&B, 1);
        } else {
            AddUnicodeChar(uint16_t(U));
        }
    }
}

void TRtfReader::LeaveUnicodeVariant(const uint8_t* Bytes, int32_t Count) {
    // ReadUnicode may have moved the text into a variant of the file's font to hold one character.
    // Bytes from 0x80 up that follow are meant in the font the file chose, so that font comes back
    // before they are added. Nothing is to be done when the font has changed by other means since,
    // such as the end of a group.
    if (UnicodeVariant == NotSet || CharFormat.Font != UnicodeVariant) return;
    // ASCII reads the same in either font.
    if (std::all_of(Bytes, Bytes + Count, [](uint8_t B) { return B < 0x80; })) return;
    // SetCharField also clears UnicodeVariant, so the switch back happens once.
    SetCharField(CharFormat, cfFont, UnicodeVariantOf);
}

// Adds a run of text in the current font. FileBytes says that the bytes are in the file's own
// encoding; when it is false they are already in the Windows page, and neither the return from a
// variant font nor the Mac conversion applies.
void TRtfReader::AddText(const uint8_t* Bytes, int32_t Count, bool FileBytes) {
    if (Count <= 0) return;
    // While a trail byte is awaited the font must stay: a font record would close the pair and
    // turn the lead byte into "?".
    if (FileBytes && !DbcsTrailPending) LeaveUnicodeVariant(Bytes, Count);
    TPar& Par = *State.CurPar;
    // Asked for after LeaveUnicodeVariant, which may have changed the font and with it the
    // character set.
    const int32_t Charset = CurrentFontCharset();
    if (const uint32_t CodePage = DbcsCodePage(Charset)) {
        // Double-byte text is decoded by its font's character set: a lead byte and its trail
        // byte (which may come in a later call: escapes come one at a time) are one character,
        // ASCII stays as it is, the rest become Unicode characters. The Mac conversion is for
        // single-byte text only.
        for (int32_t I = 0; I < Count; ++I) {
            const uint8_t B = Bytes[I];
            if (DbcsTrailPending) {
                // In Shift-JIS the bytes 0x83 0x5C make one character although 0x5C alone is a
                // backslash. With 0x83 0x20 the second byte is too low for a trail byte, so "?"
                // goes in and 0x20 is then handled as a character of its own.
                if (B >= LowestTrailByte) {
                    DbcsTrailPending = false;
                    const uint8_t Pair[2] = {PendingLeadByte, B};
                    AddDbcsChar(CodePage, Pair, 2);
                    continue;
                }
                EndDbcsPair();
            }
            if (CharsetLeadByte(Charset, B)) {
                PendingLeadByte = B;
                DbcsTrailPending = true;
            } else if (B < 0x80) {
                Par.Text.Append(&B, 1);
                Par.Chars.Append(&B, 1);
            } else {
                AddDbcsChar(CodePage, &B, 1);
            }
        }
        return;
    }
    EndDbcsPair();
    if ((Flags & rfMacText) && FileBytes) {
        std::string Converted(size_t(Count), '\0');
        MacToAnsi(reinterpret_cast<const char*>(Bytes), Converted.data(), size_t(Count));
        // The conversion must not bring in bytes that stand for records or characters of
        // their own in paragraph text; the dashes and the non-breaking space become the
        // special characters that the same Windows bytes give.
        int32_t Start = 0;
        for (int32_t I = 0; I <= Count; ++I) {
            const uint8_t B = I < Count ? uint8_t(Converted[size_t(I)]) : 0;
            if (I < Count && B < 32) Converted[size_t(I)] = '?';
            if (I < Count && B != 150 && B != 151 && B != 160) continue;
            if (I > Start) {
                Par.Text.Append(Converted.data() + Start, I - Start);
                Par.Chars.Append(Converted.data() + Start, I - Start);
            }
            // Passes false because the byte is converted already; a second Mac conversion would
            // change it to another character.
            if (I < Count) AddTextByte(B, false);
            Start = I + 1;
        }
        return;
    }
    Par.Text.Append(Bytes, Count);
    Par.Chars.Append(Bytes, Count);
}

void TRtfReader::AddTextByte(uint8_t B, bool FileBytes) {
    // The bytes of a double-byte character are text whatever their values: 150, 151 and 160
    // are dashes and a non-breaking space only as characters of their own, and "\", "{" and
    // "}" are common trail bytes.
    if (DbcsTrailPending && B < LowestTrailByte) EndDbcsPair(); // no trail byte
    if (DbcsTrailPending || IsDbcsLeadByte(B)) {
        AddText(&B, 1, FileBytes);
        return;
    }
    // A byte that is neither one of these three nor a text byte adds nothing.
    if (B == 150)
        AddSpecialChar(scEnDash);
    else if (B == 151)
        AddSpecialChar(scEmDash);
    else if (B == 160)
        AddSpecialChar(scNonBreakingSpace);
    else if (RtfIsTextByte(B))
        AddText(&B, 1, FileBytes);
}

// Writes the character twice: as a record in Text, and as the single byte Kind in Chars. The
// record goes first because AddRecord may still have to write the "?" of an open pair to both.
void TRtfReader::AddSpecialChar(int32_t Kind) {
    AddRecord(rcSpecialChar, Kind);
    State.CurPar->Chars.AppendByte(uint8_t(Kind));
}

void TRtfReader::AddUnicodeChar(uint16_t Code) {
    AddRecord(rcUnicodeChar, Code);
    // Chars holds the same placeholder byte for each Unicode character; its code is found only in
    // the record in Text.
    State.CurPar->Chars.AppendByte(UnicodeCharByte);
    State.CurPar->Flags |= pfHasSymbols;
}

// Changes one field of a format. For the reader's own CharFormat the change is also recorded in
// the paragraph, unless the value is already in force; for any other target, such as a style's
// format, the value is merely stored. A field number out of range is ignored.
void TRtfReader::SetCharField(TCharFormat& Target, int32_t Field, int32_t Value) {
    if (Field < 0 || Field >= CharFormatFieldCount) return;
    if (&Target == &CharFormat) {
        // This stands before the test for an unchanged value: a file that names the variant font
        // itself has chosen it, and later text must not switch away from it.
        if (Field == cfFont) UnicodeVariant = NotSet; // the file chooses a font
        if (CharFormat[Field] == Value) return;
        AddRecord(Field, Value);
    }
    Target[Field] = Value;
}

// Turns the tab stops gathered so far into a registered table of the current paragraph. It has to
// run before the paragraph or its format is left, as PushState, StartNextParagraph and Run do.
// With no stops gathered, the paragraph keeps the table it has.
void TRtfReader::FlushTabs() {
    if (!State.Tabs || State.Tabs->IsEmpty()) return;
    State.Tabs->Sort();
    // Without a tab manager the paragraph gets -1 in place of a table.
    ParFormat().TabTable = TabManager ? TabManager->RegisterTable(*State.Tabs) : -1;
    State.Tabs->Clear();
}

void TRtfReader::EndParagraph() {
    // The mark belongs to the paragraph that ends, so it is added before State.CurPar moves on.
    AddSpecialChar(scParMark);
    StartNextParagraph();
}

void TRtfReader::StartNextParagraph() {
    // The stops must be in the old paragraph's format before it is copied, or the next paragraph
    // would not inherit them.
    FlushTabs();
    auto Next = std::make_unique<TPar>(&Doc);
    Next->ParFormat = State.CurPar->ParFormat;
    // Taken before the paragraph is appended, the size is the position it will have.
    Next->Index = int32_t(ParList->size());
    TPar* Par = Next.get();
    ParList->push_back(std::move(Next));
    State.CurPar = Par;
    // Text in a new paragraph is read from the default format, so each field in which the current
    // format differs is recorded again at its start. Without this, bold text would turn plain
    // after a paragraph end.
    for (int F = CharFormatFieldCount - 1; F >= 0; --F)
        if (CharFormat[F] != State.DefaultCharFormat[F]) AddRecord(F, CharFormat[F]);
}

void TRtfReader::PushState() {
    // Stops given before the brace belong to the outer state. Flushed later, they would land in
    // the group's own format and be lost when PopState restores the saved one.
    FlushTabs();
    // The vector grows geometrically, so deep nesting costs amortised constant time per group.
    Groups.push_back({CharFormat, ParFormat(), UnicodeSkip, Skipping()});
}

void TRtfReader::PopState() {
    // The lowest entry is the base state that Run puts there; it stays however many groups the
    // file closes.
    if (Groups.size() <= 1) return;
    const TRtfGroupState Saved = Groups.back();
    Groups.pop_back();
    // Each field that the group changed is set back with a record, since the text after the brace
    // shares the paragraph with the text inside. UnicodeVariant stays as it is, because
    // LeaveUnicodeVariant compares it with the font in force.
    for (int F = CharFormatFieldCount - 1; F >= 0; --F)
        if (Saved.CharFormat[F] != CharFormat[F]) {
            AddRecord(F, Saved.CharFormat[F]);
            CharFormat[F] = Saved.CharFormat[F];
        }
    ParFormat() = Saved.ParFormat;
    UnicodeSkip = Saved.UnicodeSkip;
    // Of all the flags only rfSkipText belongs to a group; the others keep their value and are
    // restored by whoever set them.
    Flags = uint16_t(Saved.SkipText ? (Flags | rfSkipText) : (Flags & ~rfSkipText));
}

// ---- Unicode characters ----------------------------------------------------------------------

void TRtfReader::SkipUnicodeFallback() {
    int32_t Count = UnicodeSkip;
    while (Count > 0) {
        const int C = Peek();
        if (C < 0) return;
        if (C == '\\') {
            const int Next = Peek(1);
            if (Next == '\'') {
                ReadHexEscape();
                --Count;
            } else if (Next >= 0 && RtfIsLetter(uint8_t(Next))) {
                Advance();
                TRtfToken Token;
                // The word is read to get past it and has no effect.
                ReadControlWord(Token);
            } else {
                Advance(Next >= 0 ? 2 : 1);
                --Count;
            }
        } else if (C == '{') {
            SkipGroup();
        } else {
            Advance();
            if (C >= 32) --Count;
        }
    }
}

void TRtfReader::ReadUnicode(const TRtfToken& Token) {
    if (Skipping()) return;
    // The parameter is a signed 16-bit number in many files: -3913 stands for 65536 - 3913 =
    // 61623, which is 0xF0B7.
    const char16_t Ch = char16_t(uint16_t(uint32_t(Token.Param)));
    uint32_t Cp = CodePageOfChar(Ch, NoCodePage);
    // The table places a few characters in a page by a look-alike (the ring above in 1252):
    // one that the page has no byte for is a character of no page, not a "?".
    const AnsiString S =
        Cp == NoCodePage ? AnsiString() : WideToAnsi(std::u16string_view(&Ch, 1), Cp);
    if (Ch >= 0x80 && S == "?") Cp = NoCodePage;
    // Done ahead of the branches below, so that each of them leaves the position behind the
    // fallback.
    SkipUnicodeFallback();
    if (Cp == NoCodePage) {
        switch (Ch) {
        case 8194:
            AddSpecialChar(scEnSpace);
            break;
        case 8195:
            AddSpecialChar(scEmSpace);
            break;
        case 8197:
            AddSpecialChar(scQuarterEmSpace);
            break;
        case 8211:
            AddSpecialChar(scEnDash);
            break;
        case 8212:
            AddSpecialChar(scEmDash);
            break;
        default:
            AddUnicodeChar(Ch);
            break;
        }
        return;
    }
    // Double-byte text holds its characters as Unicode characters (as its decoded pairs).
    if (Ch >= 0x80 && DbcsCodePage(CurrentFontCharset()) != 0) {
        AddUnicodeChar(uint16_t(Ch));
        return;
    }
    const uint8_t B = S.size() == 1 ? uint8_t(S[0]) : uint8_t('?');
    const uint32_t FontPage = FontCodePage(CharFormat.Font);
    // A character the font's own code page holds keeps the font, as that page's byte (a
    // Polish letter in a Baltic font), as the other readers keep it.
    AnsiString Held;
    // The style sheet is left out of both font steps, as its text is no body text whose font could
    // change.
    if (!(Flags & rfInStyleSheet) && FontPage != Cp &&
        CodePageHoldsText(FontPage, std::u16string_view(&Ch, 1), Held) == TPageHold::Bytes) {
        AddTextByte(uint8_t(Held[0]), false);
        return;
    }
    if (!(Flags & rfInStyleSheet) && FontManager && FontPage != Cp) {
        if (const TRegFont* Reg = FontManager->RegFont(CharFormat.Font)) {
            const int32_t Variant =
                FontManager->GetCharsetVariant(Reg->FontId, CodePageToCharset(Cp));
            // If an earlier character already moved the text to a variant, the file's choice is
            // the remembered font and not the present one. With font A chosen, a first character
            // may lead to B and a second to C; Chosen is still A, so later text returns to A.
            const int32_t Chosen =
                CharFormat.Font == UnicodeVariant ? UnicodeVariantOf : CharFormat.Font;
            if (Variant >= 0) {
                SetCharField(CharFormat, cfFont, Variant);
                // This must follow SetCharField, which clears UnicodeVariant. When the variant is
                // the chosen font itself, the text is back where the file wants it and nothing is
                // left to remember.
                if (Variant != Chosen) {
                    UnicodeVariant = Variant;
                    UnicodeVariantOf = Chosen;
                }
            }
        }
    }
    // The byte is already in the Windows code page: no Mac conversion.
    AddTextByte(B, false);
}

// ---- Groups ----------------------------------------------------------------------------------

void TRtfReader::SkipGroup() {
    if (Peek() != '{') return;
    Advance();
    SkipRestOfGroup();
}

void TRtfReader::SkipRestOfGroup() {
    // The opening brace has been read already, so the count starts at 1 and the position ends
    // behind the matching "}". Data that ends sooner ends the skip too.
    int64_t Open = 1;
    while (Open > 0) {
        Refill();
        if (State.Pos >= State.End) return;
        const uint8_t* P = State.Buffer + State.Pos;
        const int32_t N = State.End - State.Pos;
        int32_t I = 0;
        // Bytes that neither open nor close anything are passed over in one go.
        while (I < N && P[I] != '\\' && P[I] != '{' && P[I] != '}')
            ++I;
        if (I > 0) {
            Advance(I);
            continue;
        }
        if (P[0] == '\\') {
            // A backslash takes the next byte with it, so that "\{" and "\}" do not count as
            // braces.
            Advance(N >= 2 ? 2 : 1);
        } else {
            Open += P[0] == '{' ? 1 : -1;
            Advance();
        }
    }
}

// Reads a whole group from its "{". Push gives the group a state of its own; Run passes false for
// the outermost group, whose state is the base entry.
void TRtfReader::ParseGroup(bool Push) {
    if (Peek() != '{') return;
    if (Depth >= MaxRtfGroupDepth) {
        SkipGroup();
        return;
    }
    if (AtIgnorableGroup()) {
        Advance(3);
        int32_t Word = rwNone;
        if (AtControlWord()) {
            Advance();
            TRtfToken Token;
            Word = ReadControlWord(Token);
            // The "\*" mark allows a reader to ignore what it does not know: any word that is no
            // destination becomes rwNone, for which DispatchDestination skips the group.
            if (!IsRtfDestinationWord(Word)) Word = rwNone;
        }
        DispatchDestination(Word);
        return;
    }
    Advance();
    TRtfDepthScope Scope(*this);
    if (AtControlWord()) {
        Advance();
        TRtfToken Token;
        const int32_t Word = ReadControlWord(Token);
        // No state is saved here for a destination. Its reader saves one where it needs it, and
        // also reads the closing brace.
        if (IsRtfDestinationWord(Word)) {
            DispatchDestination(Word);
            return;
        }
        if (Word < 0 && IsNestedTableFallback(Token)) {
            SkipRestOfGroup();
            return;
        }
        // The state is saved before the first word acts, or the "\b" of "{\b text}" would outlast
        // the group.
        if (Push) PushState();
        HandleControlWord(Token, Word, CharFormat, ParFormat());
    } else if (Push) {
        PushState();
    }
    RunGroupLoop();
    if (Push) PopState();
}

// For destinations whose brace and word have been read already. With Push false, format changes
// inside stay in force after the closing brace.
void TRtfReader::ParseGroupContent(bool Push) {
    TRtfDepthScope Scope(*this);
    if (Push) PushState();
    RunGroupLoop();
    if (Push) PopState();
}

// Reads a group and all groups within it in one loop without recursion, so that depth in the file
// costs no call stack. All of them share one saved state.
void TRtfReader::ReadGroupFlat() {
    TRtfDepthScope Scope(*this);
    PushState();
    RunGroupLoop(true);
    PopState();
}

// Returns true when the group's content is to be read in line, and the caller then counts its
// brace; false means that it has been passed over up to and including its "}".
bool TRtfReader::OpenFlatGroup() {
    Advance(); // "{"
    if (!AtControlWord()) return true;
    Advance();
    TRtfToken Token;
    const int32_t Word = ReadControlWord(Token);
    // Field groups give their results' text; other destinations (pictures, notes, tables of
    // their own) are passed over, as their data is no text.
    if (IsRtfDestinationWord(Word) && Word != rwField && Word != rwFldrslt) {
        SkipRestOfGroup();
        return false;
    }
    // A flattened group has no saved state, so what its words change lasts until the enclosing
    // state is restored.
    HandleControlWord(Token, Word, CharFormat, ParFormat());
    return true;
}

// Reads content up to and including the "}" that ends the current group. At the end of the data it
// simply returns, and callers then restore their state as usual.
void TRtfReader::RunGroupLoop(bool Flatten) {
    // Groups past the depth limit (and all groups of a flattened read) keep their text but get
    // no state of their own; Flat counts their open braces.
    int64_t Flat = 0;
    for (;;) {
        Refill();
        if (State.Pos >= State.End) return;
        const uint8_t C = State.Buffer[State.Pos];
        switch (C) {
        case '\r':
        case '\n':
            Advance();
            break;
        // These bytes go one at a time through AddTextByte, which decides whether they are dashes
        // and a non-breaking space or halves of a double-byte character.
        case 150:
        case 151:
        case 160:
            Advance();
            if (!Skipping()) AddTextByte(C);
            break;
        case '\\':
            ReadBackslash();
            break;
        case '{':
            if (Flatten || Depth >= MaxRtfGroupDepth) {
                if (AtIgnorableGroup())
                    SkipGroup();
                else if (OpenFlatGroup())
                    ++Flat;
            } else {
                ParseGroup(true);
            }
            break;
        case '}':
            Advance();
            if (Flat == 0) {
                ReportInputProgress(State);
                return;
            }
            --Flat;
            break;
        default: {
            const uint8_t* P = State.Buffer + State.Pos;
            const int32_t N = State.End - State.Pos;
            int32_t I = 0;
            // A run of text bytes is added with a single call, which spares the work per byte in
            // ordinary text.
            while (I < N && RtfIsTextByte(P[I]))
                ++I;
            if (I == 0) {
                Advance(); // a control byte
            } else {
                if (!Skipping()) AddText(P, I);
                Advance(I);
            }
        }
        }
    }
}

// Handles one backslash in body text: a control word, an escaped byte or a symbol. Symbols not
// known here are dropped together with their backslash.
void TRtfReader::ReadBackslash() {
    const int Next = Peek(1);
    if (Next < 0) {
        Advance();
        return;
    }
    if (RtfIsLetter(uint8_t(Next))) {
        Advance();
        TRtfToken Token;
        const int32_t Word = ReadControlWord(Token);
        // Inside the style sheet the words describe the style being read. Its format is not
        // CharFormat, so SetCharField stores the values without writing records to the body.
        if ((Flags & rfInStyleSheet) && CurStyle)
            HandleControlWord(Token, Word, CurStyle->CharFormat, CurStyle->ParFormat);
        else
            HandleControlWord(Token, Word, CharFormat, ParFormat());
        return;
    }
    switch (Next) {
    case '\r':
    // A backslash before a line break means the same as "\par".
    case '\n': {
        Advance(2);
        HandleControlWord(RtfParToken(), rwPar, CharFormat, ParFormat());
        break;
    }
    case '\'':
        while (Peek() == '\\' && Peek(1) == '\'') {
            // The escapes arrive one byte at a time; a lead byte is kept in PendingLeadByte until
            // the next one supplies its trail byte.
            const uint8_t B = ReadHexEscape();
            if (!Skipping()) AddTextByte(B);
        }
        break;
    case '-':
    case '_':
    case '~':
        Advance(2);
        if (!Skipping())
            AddSpecialChar(Next == '-'   ? scOptionalHyphen
                           : Next == '_' ? scNonBreakingHyphen
                                         : scNonBreakingSpace);
        break;
    case '\\':
    case '{':
    case '}': {
        Advance(2);
        const uint8_t B = uint8_t(Next);
        // All three characters lie above LowestTrailByte, so after a lead byte AddText takes them
        // as the second half of the character.
        if (!Skipping()) AddText(&B, 1);
        break;
    }
    default:
        Advance(2);
        break;
    }
}

void TRtfReader::GroupInDestination() {
    if (AtIgnorableGroup() ||
        (Peek() == '{' && Peek(1) == '\\' && Peek(2) >= 0 && RtfIsLetter(uint8_t(Peek(2))))) {
        // A destination is handled; any other group is skipped.
        const bool Ignorable = AtIgnorableGroup();
        if (Depth >= MaxRtfGroupDepth) {
            SkipGroup();
            return;
        }
        // Three bytes pass "{\*" and leave the position on the next backslash, which needs a step
        // of its own below; two bytes pass "{\" and leave it on the word's first letter.
        Advance(Ignorable ? 3 : 2);
        int32_t Word = rwNone;
        if (!Ignorable || AtControlWord()) {
            if (Ignorable) Advance();
            TRtfToken Token;
            Word = ReadControlWord(Token);
        }
        if (IsRtfDestinationWord(Word))
            DispatchDestination(Word);
        else
            SkipRestOfGroup();
        return;
    }
    SkipGroup();
}

// Runs the reader of a destination whose word has just been read. The reader has to take
// everything up to and including the closing brace, since the loops that call this go on right
// behind it.
void TRtfReader::DispatchDestination(int32_t Word) {
    TRtfDepthScope Scope(*this);
    if (Depth > MaxRtfGroupDepth) {
        // A field's result keeps its text even where no group may open a state of its own.
        if (Word == rwField || Word == rwFldrslt) {
            ReadGroupFlat();
        } else {
            SkipRestOfGroup();
        }
        return;
    }
    switch (Word) {
    case rwFonttbl:
        ReadFontTable();
        break;
    case rwColortbl:
        ReadColorTable();
        break;
    case rwStylesheet:
        ReadRtfStyleSheet(*this);
        break;
    case rwListtable:
    case rwList:
    case rwListlevel:
    case rwLeveltext:
    case rwListpicture:
    case rwListoverride:
    case rwLfolevel:
    case rwPn:
    case rwPntxta:
    case rwPntxtb:
        ReadRtfListDestination(*this, Word);
        break;
    case rwListoverridetable:
    case rwShppict:
    case rwInfo:
        // What matters in these groups is the destinations inside, so the content is run without a
        // state of its own.
        ParseGroupContent(false);
        break;
    case rwFldrslt:
        ParseGroupContent(true);
        break;
    case rwField:
    case rwFldinst:
    case rwBkmkstart:
    case rwBkmkend:
        ReadRtfFieldDestination(*this, Word);
        break;
    case rwFootnote:
        ReadRtfNoteDestination(*this, Word);
        break;
    case rwHeader:
    case rwHeaderr:
    case rwHeaderl:
    case rwHeaderf:
    case rwFooter:
    case rwFooterr:
    case rwFooterl:
    case rwFooterf:
        ReadRtfHeaderFooterDestination(*this, Word);
        break;
    case rwPict:
    case rwObject:
    case rwObjdata:
    case rwObjclass:
    case rwObjname:
    case rwResult:
    case rwPicprop:
    case rwJpegdata:
        ReadRtfPictureDestination(*this, Word);
        break;
    case rwTitle:
    case rwSubject:
    case rwAuthor:
    case rwOperator:
    case rwKeywords:
    case rwDoccomm: {
        WideString Text;
        // The text stops in front of the closing brace, which the next call takes. A second
        // destination of the same kind replaces the first one's text.
        ReadDestinationText(nullptr, &Text);
        SkipRestOfGroup();
        WideString& Target = Word == rwTitle      ? Doc.Title
                             : Word == rwSubject  ? Doc.Subject
                             : Word == rwAuthor   ? Doc.Author
                             : Word == rwOperator ? Doc.LastSavedBy
                             : Word == rwKeywords ? Doc.Keywords
                                                  : Doc.Comments;
        Target = std::move(Text);
        break;
    }
    case rwTc:
        ReadTocEntry();
        break;
    case rwCreatim:
    case rwRevtim:
    case rwPrintim:
        ReadInfoDate(Word);
        break;
    case rwGenerator:
        ReadGenerator();
        break;
    case rwAutosavedorigname:
    case rwAutosavedorigfmt:
        ReadOrigin(Word);
        break;
    case rwUpr:
        ReadUpr();
        break;
    case rwUd:
        ReadUd();
        break;
    default:
        SkipRestOfGroup();
        break;
    }
}

// Gathers a destination's text without touching the paragraph's text itself: raw bytes in Text,
// decoded characters in Wide, either of which may be null. It stops in front of the closing "}",
// which the caller must pass, or right behind Terminator, which stays in the text.
void TRtfReader::ReadDestinationText(std::string* Text, WideString* Wide, char16_t Terminator) {
    const auto EndsWithTerminator = [&] {
        if (Terminator == 0) return false;
        if (Wide) return !Wide->empty() && Wide->back() == Terminator;
        return Text && !Text->empty() && uint8_t(Text->back()) == Terminator;
    };
    const auto AddBytes = [&](const uint8_t* P, int32_t N) {
        if (Text) Text->append(reinterpret_cast<const char*>(P), size_t(N));
        if (Wide)
            *Wide += AnsiToWide(std::string_view(reinterpret_cast<const char*>(P), size_t(N)),
                                FileCodePage ? FileCodePage : DefaultCodePage());
    };
    int64_t Flat = 0;
    for (;;) {
        Refill();
        if (State.Pos >= State.End) return;
        const uint8_t C = State.Buffer[State.Pos];
        // Bytes below 32, line breaks among them, are no part of the text.
        if (C < 32) {
            Advance();
            continue;
        }
        if (C == '}') {
            if (Flat == 0) return;
            --Flat;
            Advance();
            continue;
        }
        if (C == '{') {
            if (AtIgnorableGroup()) {
                SkipGroup();
                continue;
            }
            if (Depth >= MaxRtfGroupDepth) {
                // Past the depth limit the group's text still counts, but only its brace is noted,
                // without recursion or saved state.
                ++Flat;
                Advance();
                continue;
            }
            TRtfDepthScope Scope(*this);
            Advance();
            if (AtControlWord()) {
                Advance();
                TRtfToken Token;
                const int32_t Word = ReadControlWord(Token);
                if (IsRtfDestinationWord(Word) || ((Flags & rfInFieldInst) && Word == rwField)) {
                    SkipRestOfGroup();
                    continue;
                }
                PushState();
                // The character goes to the caller's strings here; ReadUnicode would put it in the
                // paragraph.
                if (Word == rwU) {
                    const char16_t Ch = char16_t(uint16_t(uint32_t(Token.Param)));
                    if (Wide) *Wide += Ch;
                    if (Text) *Text += char(AnsiByteOf(Ch));
                    SkipUnicodeFallback();
                } else {
                    HandleControlWord(Token, Word, CharFormat, ParFormat());
                }
            } else {
                PushState();
            }
            ReadDestinationText(Text, Wide, Terminator);
            // The inner call stopped in front of its "}", which is taken here so that it does not
            // end the outer text as well.
            if (Peek() == '}') Advance();
            PopState();
            if (EndsWithTerminator()) return;
            continue;
        }
        if (C == '\\') {
            const int Next = Peek(1);
            if (Next < 0) {
                Advance();
                continue;
            }
            if (RtfIsLetter(uint8_t(Next))) {
                Advance();
                TRtfToken Token;
                const int32_t Word = ReadControlWord(Token);
                if (Word == rwU) {
                    const char16_t Ch = char16_t(uint16_t(uint32_t(Token.Param)));
                    if (Wide) *Wide += Ch;
                    if (Text) *Text += char(AnsiByteOf(Ch));
                    SkipUnicodeFallback();
                } else {
                    HandleControlWord(Token, Word, CharFormat, ParFormat());
                }
            } else if (Next == '\'') {
                // Escapes in a row are gathered before they are decoded: a double-byte character
                // written "\'83\'5c" gives the right character only when both bytes are converted
                // together.
                std::string Bytes;
                while (Peek() == '\\' && Peek(1) == '\'')
                    Bytes += char(ReadHexEscape());
                AddBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), int32_t(Bytes.size()));
            } else if (Next == '\\' || Next == '{' || Next == '}') {
                const uint8_t B = uint8_t(Next);
                Advance(2);
                AddBytes(&B, 1);
            } else {
                Advance(2);
            }
            if (EndsWithTerminator()) return;
            continue;
        }
        const uint8_t* P = State.Buffer + State.Pos;
        const int32_t N = State.End - State.Pos;
        int32_t I = 0;
        while (I < N && P[I] >= 32 && P[I] != '\\' && P[I] != '{' && P[I] != '}') {
            ++I;
            // The run ends right behind the terminator, so that what follows it stays unread.
            if (Terminator != 0 && P[I - 1] == Terminator) break;
        }
        AddBytes(P, I);
        Advance(I);
        if (EndsWithTerminator()) return;
    }
}

// ---- Tables ----------------------------------------------------------------------------------

void TRtfReader::SetFileCodePage(uint32_t CodePage) {
    // The pages of the font character sets; a Mac page names the set "\mac" converts from.
    if (CodePage != 874 && CodePage != 932 && CodePage != 936 && CodePage != 949 &&
        CodePage != 950 && (CodePage < 1250 || CodePage > 1258))
        return;
    // Any other page has returned above and leaves the earlier settings in force.
    FileCodePage = CodePage;
    FileCharset = CodePageToCharset(CodePage);
    // Text in the default font (before the font table, after "\plain") is in that page too.
    const TRegFont* Default =
        FontManager ? FontManager->RegFont(State.DefaultCharFormat.Font) : nullptr;
    // A default font that already has the file's character set needs no variant.
    if (!Default || Default->Charset == FileCharset) return;
    FileDefaultFont = FontManager->GetCharsetVariant(Default->FontId, FileCharset);
    if (FileDefaultFont < 0) {
        FileDefaultFont = NotSet;
        return;
    }
    // Text that has left the default font keeps the font the file gave it.
    if (CharFormat.Font == State.DefaultCharFormat.Font)
        SetCharField(CharFormat, cfFont, FileDefaultFont);
}

// The binary search needs Fonts in number order, which ReadFontTable sees to. An unknown number
// gives the font with the lowest number; of two entries with one number, the one that came first
// in the file is found.
int32_t TRtfReader::FontOfNumber(int32_t Number) const {
    if (Fonts.empty()) return DefaultCharFormat.Font;
    const auto It = std::lower_bound(Fonts.begin(), Fonts.end(), Number,
                                     [](const TDocFontInfo& F, int32_t N) { return F.Number < N; });
    if (It != Fonts.end() && It->Number == Number) return It->Font;
    return Fonts.front().Font;
}

int32_t TRtfReader::ColorOfIndex(int32_t Index) const {
    // Files may name colours that their table lacks; these show in the automatic colour.
    if (Index < 0 || size_t(Index) >= Colors.size()) return AutoColor;
    return Colors[size_t(Index)];
}

// Reads both shapes of a font table: entries in groups of their own, and entries side by side that
// end with ";". For "{\f0 Arial;}" the brace sets Level to 1, "\f0" gives the number, the text
// gives the name, ";" ends the name and "}" commits the entry.
void TRtfReader::ReadFontTable() {
    std::vector<TDocFontInfo> Read;
    TDocFontInfo Entry;
    std::string Name;
    bool Open = false; // an entry has begun
    const auto Commit = [&] {
        if (!Open) return;
        Open = false;
        while (!Name.empty() &&
               (uint8_t(Name.back()) <= 13 || Name.back() == ' ' || Name.back() == ';'))
            Name.pop_back();
        // An entry without a name is dropped, since there is nothing to register a font by.
        if (!Name.empty()) {
            Entry.Name = Name;
            Read.push_back(Entry);
        }
        Entry = TDocFontInfo();
        Name.clear();
    };
    // Reads entry content until ";" or the "}" that ends the entry's group (or the table).
    // Level counts the entry's own group.
    int32_t Level = 0;
    bool NameDone = false;
    for (;;) {
        const int C = Peek();
        if (C < 0) break;
        if (C == '}') {
            Advance();
            if (Level == 0) break;
            --Level;
            if (Level == 0) {
                Commit();
                NameDone = false;
            }
            continue;
        }
        if (C == '{') {
            // Ignorable groups hold further details of the font and must not get into its name.
            if (AtIgnorableGroup()) {
                SkipGroup();
                continue;
            }
            if (Level == 0) {
                Advance();
                ++Level;
                Open = true;
                NameDone = false;
                continue;
            }
            // A name inside a nested group.
            if (Depth >= MaxRtfGroupDepth) {
                SkipGroup();
                continue;
            }
            TRtfDepthScope Scope(*this);
            Advance();
            std::string Inner;
            ReadDestinationText(&Inner, nullptr);
            SkipRestOfGroup();
            // Text in an inner group is part of the name until a ";" has ended it.
            if (!NameDone) Name += Inner;
            continue;
        }
        if (C == '\\') {
            const int Next = Peek(1);
            if (Next >= 0 && RtfIsLetter(uint8_t(Next))) {
                Advance();
                TRtfToken Token;
                const int32_t Word = ReadControlWord(Token);
                Open = true;
                if (Word == rwF)
                    Entry.Number = Token.Param;
                else if (Word == rwFcharset)
                    Entry.Charset = Token.Param == 77 ? 0 : Token.Param;
                continue;
            }
            if (Next == '\'') {
                const uint8_t B = ReadHexEscape();
                if (!NameDone) Name += char(B);
                continue;
            }
            Advance(Next >= 0 ? 2 : 1);
            if ((Next == '\\' || Next == '{' || Next == '}') && !NameDone) Name += char(Next);
            continue;
        }
        Advance();
        if (C == ';') {
            if (Level == 0) {
                Commit();
            } else {
                // Inside a group the ";" ends just the name; the entry is committed at the closing
                // brace, so words between the two still count.
                NameDone = true;
            }
            continue;
        }
        if (!NameDone && (C >= 32 || C == '\t')) {
            Open = true;
            Name += char(C);
        }
    }
    // Saves an entry left open when the table or the data ends.
    Commit();
    // A table without usable entries leaves the fonts as they were, so FontOfNumber always has an
    // entry to fall back on.
    if (Read.empty()) return;
    for (TDocFontInfo& F : Read)
        // A font without a character set of its own, or with the default set, is in the
        // file's code page where the file names one.
        F.Font = FontManager ? FontManager->RegisterFont(F.Name,
                                                         (F.Charset == NotSet || F.Charset == 1) &&
                                                                 FileCharset != NotSet
                                                             ? FileCharset
                                                             : F.Charset,
                                                         false)
                             : DefaultCharFormat.Font;
    // Taken before the sort: this is the font that comes first in the file, whatever its number.
    const int32_t First = Read.front().Font;
    const auto ByNumber = [](const TDocFontInfo& A, const TDocFontInfo& B) {
        return A.Number < B.Number;
    };
    // Tables usually come in number order already.
    if (!std::is_sorted(Read.begin(), Read.end(), ByNumber))
        std::stable_sort(Read.begin(), Read.end(), ByNumber);
    Fonts = std::move(Read);
    if (First != State.DefaultCharFormat.Font) SetCharField(CharFormat, cfFont, First);
}

void TRtfReader::ReadColorTable() {
    Colors.clear();
    int32_t Red = 0, Green = 0, Blue = 0;
    bool AnyWord = false;
    for (;;) {
        const int C = Peek();
        if (C < 0) return;
        if (C == '}') {
            Advance();
            return;
        }
        if (C == '{') {
            SkipGroup();
            continue;
        }
        if (C == ';') {
            Advance();
            // Red is the lowest byte: "\red255\green128\blue0;" gives 255 + 256 * 128 = 33023. An
            // entry without any word, as the first one often is, stands for the automatic colour
            // and still takes up an index.
            Colors.push_back(AnyWord ? Red + 256 * Green + 65536 * Blue : AutoColor);
            Red = Green = Blue = 0;
            AnyWord = false;
            continue;
        }
        if (C == '\\' && AtControlWord()) {
            Advance();
            TRtfToken Token;
            const int32_t Word = ReadControlWord(Token);
            AnyWord = true;
            // The mask keeps each part within its byte, so that a value out of range cannot spill
            // into the next colour.
            if (Word == rwRed) Red = Token.Param & 255;
            if (Word == rwGreen) Green = Token.Param & 255;
            if (Word == rwBlue) Blue = Token.Param & 255;
            continue;
        }
        Advance(C == '\\' ? 2 : 1);
    }
}

// ---- Information group and the program's own destinations ------------------------------------

void TRtfReader::ReadInfoDate(int32_t Word) {
    // Cleared first, so that a part the group leaves out, such as the seconds, is 0 and not left
    // over from an earlier date.
    DateParts.fill(0);
    ParseGroupContent(true);
    TDateTime When = 0;
    // Parts that make no valid date give the present time.
    if (!TryEncodeDateTime(DateParts[0], DateParts[1], DateParts[2], DateParts[3], DateParts[4],
                           DateParts[5], 0, When))
        When = NowDateTime();
    (Word == rwCreatim ? Doc.Created : Word == rwRevtim ? Doc.Changed : Doc.Printed) = When;
}

void TRtfReader::ReadTocEntry() {
    // The entry's text is the contents' business, not the body's; a bookmark inside it still
    // marks its place in the body.
    PushState();
    // The old bit is kept for an entry inside another one, so that the outer one is still marked
    // after the inner one ends. PopState restores rfSkipText.
    const uint16_t Saved = Flags & rfInTocEntry;
    Flags |= rfSkipText | rfInTocEntry;
    RunGroupLoop();
    Flags = uint16_t((Flags & ~rfInTocEntry) | Saved);
    PopState();
}

void TRtfReader::ReadGenerator() {
    std::string Text;
    ReadDestinationText(&Text, nullptr);
    SkipRestOfGroup();
    // The last character, the ";" that ends the text, is cut off: behind the prefix "2.5;" becomes
    // "2.5" and gives 20500000. The size test makes sure that there is a character to cut.
    if (Text.size() > OwnGeneratorPrefix.size() && Text.starts_with(OwnGeneratorPrefix))
        WritingVersion = VersionStringToNumber(std::string_view(Text).substr(
            OwnGeneratorPrefix.size(), Text.size() - OwnGeneratorPrefix.size() - 1));
}

void TRtfReader::ReadOrigin(int32_t Word) {
    std::string Text;
    ReadDestinationText(&Text, nullptr);
    SkipRestOfGroup();
    if (Word == rwAutosavedorigname) {
        HasOrigName = true;
        OrigName = Text;
        // A safe copy of a document that had no name yet gets a new document name.
        if (OrigName.empty()) Doc.MakeNewDocName(OrigName);
    } else {
        OrigFormatExt = Text;
        State.OrigFormat = FormatOfExtension(Text);
    }
}

void TRtfReader::ReadUpr() {
    const auto PassBlanks = [&] {
        for (int C = Peek(); C >= 0 && C <= 32; C = Peek())
            Advance();
    };
    PassBlanks();
    // The group holds the same content twice, first in plain form and then as Unicode. The first
    // is skipped and the second read, so that the content does not arrive twice.
    if (Peek() == '{') SkipGroup();
    PassBlanks();
    if (Peek() == '{') GroupInDestination();
    SkipRestOfGroup();
}

// Runs the destinations and words inside the Unicode form. Bare text between them is passed over,
// and the saved state keeps format changes from reaching the body.
void TRtfReader::ReadUd() {
    PushState();
    for (;;) {
        const int C = Peek();
        if (C < 0) break;
        if (C == '}') {
            Advance();
            break;
        }
        if (C == '{') {
            GroupInDestination();
            continue;
        }
        if (C == '\\' && AtControlWord()) {
            Advance();
            TRtfToken Token;
            const int32_t Word = ReadControlWord(Token);
            HandleControlWord(Token, Word, CharFormat, ParFormat());
            continue;
        }
        Advance(C == '\\' ? 2 : 1);
    }
    PopState();
}

// ---- Entry -----------------------------------------------------------------------------------

void TRtfReader::Run() {
    CharFormat = State.DefaultCharFormat;
    UnicodeSkip = 1;
    Flags = 0;
    Groups.clear();
    Groups.reserve(25);
    // The base state that PopState leaves in place.
    Groups.push_back({State.DefaultCharFormat, State.DefaultParFormat, 1, false});
    Fonts.clear();
    // Stands in until a font table is read: FontOfNumber then gives the default font for every
    // number.
    Fonts.push_back({2147483647, NotSet, "Times New Roman", DefaultCharFormat.Font});
    Colors.clear();
    if (!Doc.Sections.empty()) Doc.Sections.front()->PageSetup.SuppressEndnotes = 1;
    Doc.HyphenationSettings = TDoc::UnsaidHyphenation;
    ParseGroup(false);
    // Stops given for a last paragraph without a paragraph end are its own too.
    FlushTabs();
    FinishRtfDestinations(*this);
    CloseOpenFields(State);
    // The document's view as the file gives it; the load applies the zoom afterwards.
    TDocLayout& Layout = DocLayout(Doc);
    if (ZoomPercent != NotSet) Layout.Zoom = std::clamp(ZoomPercent, 10, 500);
    if (ZoomMode != NotSet) Layout.FitMode = uint8_t(ZoomMode);
    // A restored safe copy takes the name of the document it stands for.
    if (HasOrigName && DocFiles(Doc).RestoredSafeCopy) Doc.FileName = OrigName;
}

bool IsRtfSignature(TDocLoadState& State) {
    // The bytes are looked at without moving the position, so the reader starts on the same "{".
    // The pointer is taken after the refill, which may move the window.
    if (State.End - State.Pos < 32) RefillInputWindow(State);
    if (State.End - State.Pos < 6) return false;
    const uint8_t* P = State.Buffer + State.Pos;
    return P[0] == '{' && P[1] == '\\' && RtfLowerLetter(P[2]) == 'r' &&
           RtfLowerLetter(P[3]) == 't' && RtfLowerLetter(P[4]) == 'f';
}

// Reads the whole file into State.Doc and tells whether that worked. An exception of any kind ends
// in false, with what was read up to then left in the document; a message is shown only when
// Options->Source is 0.
bool ReadRtf(TDocLoadState& State) {
    const bool FromFile = State.Options && State.Options->Source == 0;
    const auto Fail = [&] {
        if (FromFile) ShowErrorMsg("Error opening document \"" + State.Options->FileName + "\"");
        return false;
    };
    // The order matters: the document is tested before its paragraphs are counted, and the
    // signature is read last.
    if (!State.Doc || State.Doc->ParCount() == 0 || !IsRtfSignature(State)) return Fail();
    try {
        TRtfReader Reader(State);
        Reader.Run();
    } catch (...) {
        return Fail();
    }
    return true;
}

} // namespace mv
