// The body of an OpenDocument package: the element walker and the handlers of paragraphs,
// text, spans, links, bookmarks, notes, frames, fields and tables (flattened into their
// paragraphs). Headers, footers and notes are read by the same walker into stories of their
// own.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Services.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "formats/odt/OdtContext.h"
#include "formats/odt/OdtReader.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// What the walker does with an element. Several names share a kind: table, column, row and cell
// are all Table and are read in place. Skip drops the element with everything inside it.
enum class TOdtElement : uint8_t {
    Skip,
    Text,
    Paragraph,
    Span,
    Spaces,
    Tab,
    LineBreak,
    Link,
    Bookmark,
    BookmarkStart,
    BookmarkEnd,
    Note,
    List,
    ListItem,
    ListHeader,
    Section,
    Table,
    Frame,
    Field,
    Toc,
    Inline, // read in place: its displayed text becomes plain text
};

// How a field element's code continues after its keyword.
enum class TFieldSwitch : uint8_t { None, Number, Date, FileName, Chapter };

struct TOdtFieldKind {
    uint8_t Type;
    TFieldSwitch Switch;
};

// Serves both ElementKind, which gives these names the kind Field, and the walker, which looks the
// name up again with at. A name added here is thus known to both.
const std::unordered_map<std::string_view, TOdtFieldKind>& FieldElements() {
    static const std::unordered_map<std::string_view, TOdtFieldKind> Map = {
        {"text:page-number", {33, TFieldSwitch::Number}},
        {"text:page-count", {26, TFieldSwitch::Number}},
        {"text:word-count", {27, TFieldSwitch::Number}},
        {"text:character-count", {28, TFieldSwitch::Number}},
        {"text:creation-date", {21, TFieldSwitch::Date}},
        {"text:creation-time", {21, TFieldSwitch::Date}},
        {"text:modification-date", {22, TFieldSwitch::Date}},
        {"text:modification-time", {22, TFieldSwitch::Date}},
        {"text:print-date", {23, TFieldSwitch::Date}},
        {"text:print-time", {23, TFieldSwitch::Date}},
        {"text:date", {31, TFieldSwitch::Date}},
        {"text:time", {32, TFieldSwitch::Date}},
        {"text:title", {15, TFieldSwitch::None}},
        {"text:subject", {16, TFieldSwitch::None}},
        {"text:initial-creator", {17, TFieldSwitch::None}},
        {"text:keywords", {18, TFieldSwitch::None}},
        {"text:description", {19, TFieldSwitch::None}},
        {"text:creator", {20, TFieldSwitch::None}},
        {"text:file-name", {29, TFieldSwitch::FileName}},
        {"text:chapter", {10, TFieldSwitch::Chapter}},
    };
    return Map;
}

// The map is built on the first call. A name that is not in it gives Skip, so an element has to be
// listed before its text can reach the document.
TOdtElement ElementKind(std::string_view Name) {
    static const std::unordered_map<std::string_view, TOdtElement> Map = [] {
        std::unordered_map<std::string_view, TOdtElement> M = {
            {"content:zvk", TOdtElement::Text},
            {"text:p", TOdtElement::Paragraph},
            {"text:h", TOdtElement::Paragraph},
            {"text:span", TOdtElement::Span},
            {"text:s", TOdtElement::Spaces},
            {"text:tab", TOdtElement::Tab},
            {"text:line-break", TOdtElement::LineBreak},
            {"text:a", TOdtElement::Link},
            {"draw:a", TOdtElement::Link},
            {"text:bookmark", TOdtElement::Bookmark},
            {"text:bookmark-start", TOdtElement::BookmarkStart},
            {"text:bookmark-end", TOdtElement::BookmarkEnd},
            {"text:note", TOdtElement::Note},
            {"text:list", TOdtElement::List},
            {"text:list-item", TOdtElement::ListItem},
            {"text:list-header", TOdtElement::ListHeader},
            {"text:section", TOdtElement::Section},
            {"table:table", TOdtElement::Table},
            {"table:table-column", TOdtElement::Table},
            {"table:table-row", TOdtElement::Table},
            {"table:table-cell", TOdtElement::Table},
            {"table:table-header-rows", TOdtElement::Table},
            {"draw:frame", TOdtElement::Frame},
            {"text:table-of-content", TOdtElement::Toc},
        };
        for (const char* N : {"draw:g",
                              "text:author-initials",
                              "text:author-name",
                              "text:bibliography-mark",
                              "text:bookmark-ref",
                              "text:conditional-text",
                              "text:drop-down",
                              "text:editing-cycles",
                              "text:editing-duration",
                              "text:image-count",
                              "text:index-body",
                              "text:index-title",
                              "text:note-ref",
                              "text:numbered-paragraph",
                              "text:object-count",
                              "text:page-continuation",
                              "text:paragraph-count",
                              "text:printed-by",
                              "text:reference-ref",
                              "text:sender-city",
                              "text:sender-company",
                              "text:sender-country",
                              "text:sender-email",
                              "text:sender-fax",
                              "text:sender-firstname",
                              "text:sender-initials",
                              "text:sender-lastname",
                              "text:sender-phone-private",
                              "text:sender-phone-work",
                              "text:sender-position",
                              "text:sender-postal-code",
                              "text:sender-state-or-province",
                              "text:sender-street",
                              "text:sender-title",
                              "text:sequence",
                              "text:sequence-ref",
                              "text:table-count",
                              "text:table-index",
                              "text:template-name",
                              "text:text-input",
                              "text:user-defined",
                              "text:user-field-get"})
            M.emplace(N, TOdtElement::Inline);
        for (const auto& [Name, Kind] : FieldElements())
            M.emplace(Name, TOdtElement::Field);
        return M;
    }();
    const auto It = Map.find(Name);
    return It == Map.end() ? TOdtElement::Skip : It->second;
}

// A number without a unit, its fraction cut off. Empty text or a value with a unit gives Default;
// the clamp keeps the cast within int32_t.
int32_t IntOf(std::u16string_view Text, int32_t Default) {
    const TOdtMeasure M = ODTParseMeasure(Text);
    return Text.empty() || M.Unit != 0 ? Default : int32_t(std::clamp(M.Value, -1e6, 1e6));
}

bool HasTabChar(const TPar& Par) {
    return std::find(Par.Chars.Data, Par.Chars.Data + Par.CharCount(), uint8_t(scTab)) !=
           Par.Chars.Data + Par.CharCount();
}

// Keeps the reader's formats and list state across a story read with the same walker.
struct TWalkSave {
    TODTReadContext& R;
    TCharFormat Base, Run, Written;
    TAutoList* List;
    int32_t Depth;
    bool Pending, Header;
    explicit TWalkSave(TODTReadContext& Reader)
        : R(Reader), Base(R.Base), Run(R.RunFormat), Written(R.Written), List(R.CurList),
          Depth(R.ListDepth), Pending(R.ItemPending), Header(R.ListHeader) {
        // The new story starts outside any list, so its paragraphs do not continue the list around
        // it. The formats are only saved; the caller sets what it needs.
        R.CurList = nullptr;
        R.ListDepth = -1;
        R.ItemPending = R.ListHeader = false;
    }
    ~TWalkSave() {
        R.Base = Base, R.RunFormat = Run, R.Written = Written;
        R.CurList = List;
        R.ListDepth = Depth;
        R.ItemPending = Pending, R.ListHeader = Header;
    }
    TWalkSave(const TWalkSave&) = delete;
    TWalkSave& operator=(const TWalkSave&) = delete;
};

} // namespace

// Sends what is read into a story of its own until the scope ends. The scope owns the paragraphs,
// so the caller has to move them out of Story before that.
TOdtStoryScope::TOdtStoryScope(TODTReadContext& Reader, int Region)
    : R(Reader), SavedRegion(Reader.Region), SavedInside(Reader.InsidePar), SavedPars(Reader.Pars),
      SavedCur(Reader.State.CurPar) {
    R.Region = Region;
    R.InsidePar = false;
    // Text goes to CurPar, so the story needs a paragraph from the start. Paragraphs are held by
    // pointer, so CurPar stays valid when Story grows.
    Story.push_back(std::make_unique<TPar>(&R.Doc));
    Story.back()->ParFormat = R.State.DefaultParFormat;
    R.Pars = &Story;
    R.State.CurPar = Story.back().get();
}

// Runs before Story itself is destroyed, so the reader no longer points into it by then.
TOdtStoryScope::~TOdtStoryScope() {
    R.Pars = SavedPars;
    R.State.CurPar = SavedCur;
    R.Region = SavedRegion;
    R.InsidePar = SavedInside;
}

void TODTReadContext::PutChar(int Code, int32_t Value) {
    Out.PutCharRecord(Code, Value);
}

void TODTReadContext::PutRecord(int Code, int32_t Value) {
    Out.PutRecord(Code, Value);
}

// Sorts characters three ways: those with a code of their own go out as special characters, others
// from 0x20 up gather in Plain, and the remaining control characters are dropped. An "a", a line
// feed, a tab and a "b" come out as "a b".
void TODTReadContext::ODTAppendText(std::u16string_view Text) {
    const int32_t Font = RunFormat.Font != NotSet ? RunFormat.Font : Base.Font;
    // Characters between special characters, written in runs of one code page.
    std::u16string Plain;
    bool LastSpace = false;
    for (char16_t U : Text) {
        // Runs of white space in the markup stand for one space.
        if (U == u'\t' || U == u'\n' || U == u'\r') U = u' ';
        if (U == u' ' && LastSpace) continue;
        LastSpace = U == u' ';
        int Special = 0;
        switch (U) {
        case 0x00A0:
            Special = scNonBreakingSpace;
            break;
        case 0x0096:
        case 0x2013:
            Special = scEnDash;
            break;
        case 0x0097:
        case 0x2014:
            Special = scEmDash;
            break;
        case 0x2002:
            Special = scEnSpace;
            break;
        case 0x2003:
            Special = scEmSpace;
            break;
        case 0x2005:
            Special = scQuarterEmSpace;
            break;
        case 0x2011:
            Special = scNonBreakingHyphen;
            break;
        case 0x00AD:
            Special = scOptionalHyphen;
            break;
        default:
            break;
        }
        if (Special != 0) {
            // The text gathered so far has to go out first, or the special character would land
            // before it.
            PutCodePageRuns(Plain, Font);
            Plain.clear();
            PutChar(rcSpecialChar, Special);
        } else if (U >= 0x20) {
            Plain += U;
        }
    }
    PutCodePageRuns(Plain, Font);
}

// Writes text as bytes where the font or a variant of it has the code page, and as Unicode
// characters otherwise. With a font of page 1252, a run of page 1251 goes out as bytes in the
// variant for 1251 if there is one, else character by character as rcUnicodeChar.
void TODTReadContext::PutCodePageRuns(std::u16string_view Text, int32_t Font) {
    if (Text.empty()) return;
    uint32_t FontPage = Font == NotSet ? 0 : FontCodePage(Font);
    if (FontPage == 0) FontPage = platform::AnsiCodePage();
    AnsiString Bytes;
    std::vector<uint32_t> Pages;
    std::vector<int32_t> Ends;
    SplitIntoCodePageRuns(Text, Bytes, Pages, Ends);
    int32_t Start = 0;
    // Run R stops at Ends[R], where the next one starts. The same positions index Bytes and Text,
    // so the code counts on one byte per character.
    for (size_t R = 0; R < Pages.size(); Start = Ends[R++]) {
        const int32_t End = std::min<int32_t>(Ends[R], int32_t(Bytes.size()));
        const std::string_view Run(Bytes.data() + Start, size_t(std::max(0, End - Start)));
        const bool Ascii =
            std::all_of(Run.begin(), Run.end(), [](char C) { return uint8_t(C) < 0x80; });
        // A run of another code page is written in the variant of the font for that page.
        int32_t Variant = -1;
        if (Pages[R] != NoCodePage && Pages[R] != FontPage && !Ascii && FontManager) {
            if (const TRegFont* Reg = Font == NotSet ? nullptr : FontManager->RegFont(Font))
                Variant = FontManager->GetCharsetVariant(Reg->FontId, CodePageToCharset(Pages[R]));
            // A variant counts only if it really has the wanted page; in another page the bytes
            // would stand for other characters.
            if (Variant >= 0 && FontCodePage(Variant) != Pages[R]) Variant = -1;
        }
        if (Pages[R] == NoCodePage || (Pages[R] != FontPage && !Ascii && Variant < 0)) {
            // Characters of no single-byte page stay Unicode characters.
            for (int32_t I = Start; I < Ends[R] && I < int32_t(Text.size()); ++I)
                PutChar(rcUnicodeChar, int32_t(Text[size_t(I)]));
            continue;
        }
        // The font record holds for this run alone and is undone after it, so Written stays right
        // untouched. A variant is looked for only when Font is set, so there is a font to go back
        // to.
        if (Variant >= 0) PutRecord(cfFont, Variant);
        for (const char C : Run)
            Out.PutByte(uint8_t(C));
        if (Variant >= 0) PutRecord(cfFont, Font);
    }
}

// Fills the unset fields of RunFormat from Base, then writes records only for fields that differ
// from Written, the formats already put into the text. The field number serves as the record code.
// A field unset in both writes nothing.
void TODTReadContext::ODTEmitFormatChanges() {
    for (int N = CharFormatFieldCount - 1; N >= 0; --N) {
        if (RunFormat[N] == NotSet) RunFormat[N] = Base[N];
        if (RunFormat[N] == NotSet || RunFormat[N] == Written[N]) continue;
        PutRecord(N, RunFormat[N]);
        Written[N] = RunFormat[N];
    }
}

// Closes the current paragraph and opens an empty one, so a story that has been read ends with a
// spare empty paragraph; ODTReadNote takes it off again. The mark is put before CurPar moves on,
// as it belongs to the paragraph being closed.
void TODTReadContext::NewParagraph() {
    PutChar(rcSpecialChar, scParMark);
    State.CurPar->TextChanged();
    auto P = std::make_unique<TPar>(&Doc);
    P->ParFormat = State.DefaultParFormat;
    P->ParFormat.Style = 0;
    P->Index = int32_t(Pars->size());
    State.CurPar = P.get();
    Pars->push_back(std::move(P));
}

// The handlers call this again for the content of their elements, with Nesting as the depth of the
// calls. Text goes to the current paragraph of whichever story is being read.
void TODTReadContext::ODTReadElements(const TXML& Element) {
    // Content nested deeper than the walker follows is left out.
    if (Nesting >= OdtMaxNesting) return;
    ++Nesting;
    const bool Progress = &Element == ProgressElement;
    int32_t Done = 0;
    for (const auto& Child : Element.Children()) {
        // The load's progress (over the file's size) advances with the body's top level.
        if (Progress && ++Done % 64 == 0)
            ProgressReport().SetProgress(
                int32_t(State.FileSize * Done / std::max<int64_t>(1, Element.Count())));
        TXML& C = *Child;
        switch (ElementKind(C.Name)) {
        case TOdtElement::Text:
            ODTAppendText(C.Text);
            break;
        case TOdtElement::Paragraph:
            ODTReadParagraph(C);
            break;
        case TOdtElement::Span:
            ReadSpan(C);
            break;
        case TOdtElement::Spaces: {
            // No text:c means one space; a count that cannot be read gives none. The spaces go
            // straight to Out, past the collapsing in ODTAppendText, and the cap bounds what one
            // element can add.
            const int32_t Count =
                HasAttr(C, "text:c") ? std::clamp(IntOf(Attr(C, "text:c"), 0), 0, 10000) : 1;
            for (int32_t I = 0; I < Count; ++I)
                Out.PutByte(' ');
            break;
        }
        case TOdtElement::Tab:
            PutChar(rcSpecialChar, scTab);
            break;
        case TOdtElement::LineBreak: {
            const TPar& P = *State.CurPar;
            // A paragraph that already holds a tab gets none here, so the tab put in for a first
            // break also rules one out for the later breaks.
            if (P.ParFormat.Alignment == 3 && P.ParFormat.TabTable == -1 && !HasTabChar(P))
                PutChar(rcSpecialChar, scTab);
            PutChar(rcSpecialChar, scLineBreak);
            break;
        }
        case TOdtElement::Link:
            ReadLink(C);
            break;
        case TOdtElement::Bookmark:
            ReadBookmark(C, 0);
            break;
        case TOdtElement::BookmarkStart:
            ReadBookmark(C, 1);
            break;
        case TOdtElement::BookmarkEnd:
            ReadBookmark(C, 2);
            break;
        case TOdtElement::Note:
            if (HasAttr(C, "text:note-class"))
                ODTReadNote(C, Attr(C, "text:note-class") != u"footnote");
            break;
        case TOdtElement::List:
            ODTReadList(C);
            break;
        case TOdtElement::ListItem:
            ODTReadListItem(C);
            break;
        case TOdtElement::ListHeader: {
            // Saved rather than just cleared afterwards, as a list header can hold lists with
            // headers of their own.
            const bool Saved = ListHeader;
            ListHeader = true;
            ODTReadElements(C);
            ListHeader = Saved;
            break;
        }
        case TOdtElement::Section:
            ReadSection(C);
            break;
        case TOdtElement::Table:
            TableStyleCheck(C);
            ODTReadElements(C);
            break;
        case TOdtElement::Frame:
            ReadFrame(C);
            break;
        case TOdtElement::Field: {
            const TOdtFieldKind K = FieldElements().at(C.Name);
            std::string Code = FieldKeyword(K.Type);
            switch (K.Switch) {
            case TFieldSwitch::Number:
                ODTReadNumberField(C, K.Type);
                // Goes on to the next child, past the plain field call below, as the number field
                // has been read whole.
                continue;
            case TFieldSwitch::Date:
                Code += DateSwitch(C);
                break;
            case TFieldSwitch::FileName:
                if (Attr(C, "text:display") == u"full") Code += " \\p";
                break;
            case TFieldSwitch::Chapter: {
                const std::u16string Level = Attr(C, "text:outline-level");
                // An outline level of 2 adds "Heading 2" in quotes; without the attribute it is
                // level 1.
                Code += " \"Heading " + (Level.empty() ? std::string("1") : Utf8(Level)) + "\"";
                ChapterSeen = true;
                break;
            }
            case TFieldSwitch::None:
                break;
            }
            ODTReadPlainField(C, K.Type, std::move(Code));
            break;
        }
        case TOdtElement::Toc:
            ReadTableOfContents(C);
            break;
        case TOdtElement::Inline:
            ODTReadElements(C);
            break;
        case TOdtElement::Skip:
            break;
        }
    }
    --Nesting;
}

// Sets the format from the style, reads the content into the current paragraph and opens the next
// one. Called while another paragraph is being read, as for a text box in it, it only notes the
// element in Deferred. That pointer is used later, so the XML tree must stay in place until then.
void TODTReadContext::ODTReadParagraph(TXML& Element) {
    if (InsidePar) {
        Deferred.push_back(&Element);
        ItemPending = false;
        return;
    }
    TPar& Par = *State.CurPar;
    const bool Heading = Element.Name == "text:h";
    // Levels count from 0, and 9 means no heading level. An outline level of 3 gives 2, and a
    // heading without a style name is then looked up as "Heading 3". Text that is no number gives
    // 10 - 1 = 9.
    int32_t Level = Heading ? 0 : 9;
    if (HasAttr(Element, "text:outline-level"))
        Level = std::clamp(IntOf(Attr(Element, "text:outline-level"), 10) - 1, 0, 9);
    std::string StyleName = Utf8(Attr(Element, "text:style-name"));
    if (Heading && StyleName.empty() && Level < 9)
        StyleName = "Heading " + std::to_string(Level + 1);
    // Looked up among DocStyles first, then among the automatic styles; a name found in neither
    // falls back to the first of DocStyles.
    const TOdtStyle* Style = nullptr;
    if (const int32_t I = ODTFindStyle(DocStyles, false, StyleName); I >= 0)
        Style = &DocStyles[size_t(I)];
    else if (const int32_t J = ODTFindStyle(AutoPar, true, StyleName); J >= 0)
        Style = &AutoPar[size_t(J)];
    else if (!DocStyles.empty())
        Style = &DocStyles[0];
    TParFormat Format = State.DefaultParFormat;
    Base = State.DefaultCharFormat;
    if (Style) {
        Format = Style->Par;
        Base = Style->Char;
    } else {
        Format.Style = 0;
    }
    // Set after the style is copied, or the style's own level would replace it. ApplyParagraphList
    // then works on Format before the paragraph takes its copy.
    Format.OutlineLevel = Level;
    ApplyParagraphList(Format, Style);
    Par.ParFormat = Format;
    // Each paragraph writes its formats anew against the default, whatever the one before it ended
    // with.
    Written = DefaultCharFormat;
    RunFormat = Base;
    ODTEmitFormatChanges();
    // ODTReadNote left the note's mark here. It goes after the format records and before the
    // paragraph's own text, and is cleared so that the note's later paragraphs do not get it
    // again.
    if (HasNoteMark) {
        Par.Text.AppendMemory(NoteMarkText);
        Par.Chars.AppendMemory(NoteMarkChars);
        if (Format.FirstIndent != 0 && Format.FirstIndent != NotSet) PutChar(rcSpecialChar, scTab);
        NoteMarkText.SetSize(0);
        NoteMarkChars.SetSize(0);
        HasNoteMark = false;
    }
    if (Region == 0 && !Fragment && Pars == &Doc.Paragraphs) MasterPageAtParStart(Style, Format);
    // While this is set, paragraphs met below are deferred rather than started in the middle of
    // this one.
    InsidePar = true;
    ODTReadElements(Element);
    InsidePar = false;
    NewParagraph();

    // Paragraphs read by the loop below return here, as ReadingDeferred is set. Boxes nested in
    // boxes are thus drained by the one outer loop and not by recursion.
    if (Deferred.empty() || ReadingDeferred) return;
    // Text boxes met inside the paragraph follow it, outside any list.
    ReadingDeferred = true;
    TAutoList* SavedList = CurList;
    const int32_t SavedDepth = ListDepth;
    CurList = nullptr;
    ListDepth = -1;
    while (!Deferred.empty()) {
        // Reading a batch can defer more elements. They go into the emptied Deferred and wait for
        // the next pass: a box inside a box is read after the whole batch that holds the outer
        // one.
        const std::vector<TXML*> Batch = std::move(Deferred);
        Deferred.clear();
        for (TXML* E : Batch) {
            if (E->Name == "text:list")
                ODTReadList(*E);
            else
                ODTReadParagraph(*E);
        }
    }
    CurList = SavedList;
    ListDepth = SavedDepth;
    ReadingDeferred = false;
}

// Lays the span's own settings over the run format for its content and takes them off again.
// Automatic styles are looked up before named ones, the other way round from paragraphs. A span
// without a known style changes nothing.
void TODTReadContext::ReadSpan(const TXML& Element) {
    const std::string Name = Utf8(Attr(Element, "text:style-name"));
    const TOdtStyle* Style = nullptr;
    if (const int32_t I = ODTFindStyle(AutoText, true, Name); I >= 0)
        Style = &AutoText[size_t(I)];
    else if (const int32_t J = ODTFindStyle(TextStyles, false, Name); J >= 0)
        Style = &TextStyles[size_t(J)];
    if (!Style) {
        ODTReadElements(Element);
        return;
    }
    const TCharFormat SavedBase = Base, SavedRun = RunFormat;
    const int32_t Size = RunFormat.Size != NotSet ? RunFormat.Size : Base.Size;
    for (int N = 0; N < CharFormatFieldCount; ++N)
        if (Style->OwnChar[N] != NotSet) RunFormat[N] = Style->OwnChar[N];
    // A negative size is a percentage of the size around the span, which was taken before the
    // overlay. With 24 around and -58 in the style, (24 * 58 + 50) / 100 gives 14, rounded to the
    // nearest.
    if (RunFormat.Size != NotSet && RunFormat.Size < 0)
        RunFormat.Size = std::clamp(int32_t((int64_t(Size) * -RunFormat.Size + 50) / 100), 2, 2000);
    ODTEmitFormatChanges();
    ODTReadElements(Element);
    // Written is not put back: it tells what the text has been given, and the next call compares
    // it with the restored format to write what has to be undone.
    Base = SavedBase;
    RunFormat = SavedRun;
    ODTEmitFormatChanges();
}

// Writes the link as a hyperlink field that shows the element's content. An element without
// xlink:href is read as plain content.
void TODTReadContext::ReadLink(const TXML& Element) {
    if (!HasAttr(Element, "xlink:href")) {
        ODTReadElements(Element);
        return;
    }
    const std::string Href = Utf8(Attr(Element, "xlink:href"));
    // Split at the first #: "a.odt#part" gives "a.odt" and "part", while "#part" gives an empty
    // address and "part".
    const size_t Hash = Href.find('#');
    const std::string Address = Hash == std::string::npos ? Href : Href.substr(0, Hash);
    const std::string Location = Hash == std::string::npos ? std::string() : Href.substr(Hash + 1);
    TField* Field = ODTStartField(ftHyperlink, BuildHyperlinkCode(Address, Location, ""));
    LinkTocLevels[Field] = TocLevel;
    const TCharFormat SavedBase = Base, SavedRun = RunFormat;
    if (!InToc) {
        const TCharFormat Link = HyperlinkCharFormat();
        for (int N = 0; N < CharFormatFieldCount; ++N)
            if (Link[N] != NotSet) RunFormat[N] = Link[N];
    }
    ODTEmitFormatChanges();
    const TPar* Par = State.CurPar;
    const int32_t Chars = Par->CharCount();
    ODTReadElements(Element);
    // Nothing was added, so a space gives the field some text to show. The count can be compared
    // only while the paragraph is the same one. The space is put before the format is restored and
    // so has the link's format.
    if (State.CurPar == Par && Par->CharCount() == Chars) ODTAppendText(u" ");
    Base = SavedBase;
    RunFormat = SavedRun;
    ODTEmitFormatChanges();
    PutRecord(rcFieldEnd, int32_t(Field->Handle()));
}

// Kind is 0 for a bookmark at a point, 1 for a start and 2 for an end. A start waits in
// State.OpenFields until an end of the same name closes it.
void TODTReadContext::ReadBookmark(const TXML& Element, int Kind) {
    const std::string Name = Utf8(Attr(Element, "text:name"));
    if (Kind == 2) {
        // Searched from the newest, so of two open bookmarks with one name the later is closed
        // first. An end with no open start is dropped.
        TField* Field = nullptr;
        for (auto It = State.OpenFields.rbegin(); It != State.OpenFields.rend() && !Field; ++It)
            if ((*It)->Kind == fkBookmark && (*It)->Code == Name) Field = *It;
        if (!Field) return;
        TPar* Target = State.CurPar;
        // An end met in a still empty paragraph belongs to the text before it and goes to the end
        // of the previous paragraph. If the bookmark itself began in this one, that would put the
        // end before the start, so it stays.
        if (Target->CharCount() == 0 && !IsFieldAtParStart(State, Field) && Pars->size() >= 2)
            Target = (*Pars)[Pars->size() - 2].get();
        AppendControlRecord(Target->Text, rcFieldEnd, int32_t(Field->Handle()));
        Target->TextChanged();
        auto& Open = State.OpenFields;
        Open.erase(std::find(Open.begin(), Open.end(), Field));
        return;
    }
    if (Region == 3 || Name.empty()) return;
    auto Owner = std::make_unique<TField>();
    Owner->Kind = fkBookmark;
    Owner->Code = Name;
    TField* Field = Owner.get();
    AddReadField(Doc, std::move(Owner));
    PutRecord(rcFieldStart, int32_t(Field->Handle()));
    if (Kind == 0)
        PutRecord(rcFieldEnd, int32_t(Field->Handle()));
    else
        State.OpenFields.push_back(Field);
}

// Reads a frame's picture and its text box, as a frame can have both. The box's paragraphs are
// deferred when the frame stands inside a paragraph.
void TODTReadContext::ReadFrame(const TXML& Element) {
    const std::u16string Width = Attr(Element, "svg:width"), Height = Attr(Element, "svg:height");
    const TXML& Image = Element.FindChild("draw:image");
    if (!Width.empty() && !Height.empty() && HasAttr(Image, "xlink:href")) {
        if (TDocPicture* Picture = LoadPackagePicture(Attr(Image, "xlink:href"))) {
            // Per cent of the natural size, both in one unit: 1440 wanted of 2880 natural gives
            // 50. Without a natural size it is 100. The clamp turns a wanted size of zero or less
            // into 1.
            const auto Scale = [](int32_t Want, int32_t Natural) {
                if (Natural <= 0) return 100;
                const double S = double(Want) * 100.0 / Natural;
                return std::clamp(int32_t(S >= 0 ? std::floor(S + 0.5) : 0), 1, 1000);
            };
            Picture->ScaleX = Scale(ODTMeasureToTwips(Width), Picture->Width);
            Picture->ScaleY = Scale(ODTMeasureToTwips(Height), Picture->Height);
            PutChar(rcPicture, int32_t(Picture->Handle()));
        }
    }
    ODTReadElements(Element.FindChild("draw:text-box"));
}

// Hands a new field to the document and puts its start in the text. The pointer returned is not
// owned by the caller, who needs it to put the matching rcFieldEnd after the content.
TField* TODTReadContext::ODTStartField(int32_t Type, std::string Code) {
    auto Owner = std::make_unique<TField>();
    Owner->Kind = fkField;
    Owner->FieldType = uint8_t(Type);
    Owner->Code = std::move(Code);
    TField* Field = Owner.get();
    AddReadField(Doc, std::move(Owner));
    PutRecord(rcFieldStart, int32_t(Field->Handle()));
    return Field;
}

// The element's content becomes the field's result, with a space in place of an empty one, as for
// links.
void TODTReadContext::ODTFinishField(const TXML& Element, TField* Field) {
    const TPar* Par = State.CurPar;
    const int32_t Chars = Par->CharCount();
    ODTReadElements(Element);
    if (State.CurPar == Par && Par->CharCount() == Chars) ODTAppendText(u" ");
    PutRecord(rcFieldEnd, int32_t(Field->Handle()));
}

void TODTReadContext::ODTReadNumberField(const TXML& Element, int32_t Type) {
    ODTFinishField(Element, ODTStartField(Type, std::string(FieldKeyword(Type)) + NumberSwitch(Element)));
}

void TODTReadContext::ODTReadPlainField(const TXML& Element, int32_t Type, std::string Code) {
    ODTFinishField(Element, ODTStartField(Type, std::move(Code)));
}

// Called twice for a note, for the mark in the text and the one in the note, so both come from the
// same citation. A label that yields no characters shows as a question mark.
void TODTReadContext::ODTReadNoteCitation(const TXML& Citation, bool AutoNumbered) {
    if (AutoNumbered) {
        PutChar(rcSpecialChar, scNoteRefMark);
        return;
    }
    const int32_t Chars = State.CurPar->CharCount();
    ODTReadElements(Citation);
    if (State.CurPar->CharCount() == Chars) ODTAppendText(u"?");
}

std::string TODTReadContext::NumberSwitch(const TXML& Element) const {
    if (!HasAttr(Element, "style:num-format")) return {};
    // The result of ODTNumberKind is the index, so the order here has to match its values, 0 to 4.
    static const char* const Names[] = {"Arabic", "alphabetic", "ALPHABETIC", "roman", "ROMAN"};
    return std::string(" \\* ") + Names[ODTNumberKind(Attr(Element, "style:num-format"))];
}

std::string TODTReadContext::DateSwitch(const TXML& Element) const {
    if (!HasAttr(Element, "style:data-style-name")) return {};
    return " \\@ \"" + ODTBuildDateFormat(Attr(Element, "style:data-style-name")) + "\"";
}

// The entries are read as the field's result. Meanwhile InToc keeps the hyperlink format off their
// links, and TocLevel, at most 9 and 9 when not given, is recorded for each link.
void TODTReadContext::ReadTableOfContents(const TXML& Element) {
    TField* Field = ODTStartField(ftToc, std::string(FieldKeyword(ftToc)) + " \\h \\o \"1-9\"");
    const TXML& Source = Element.FindChild("text:table-of-content-source");
    TocLevel = std::min(IntOf(Attr(Source, "text:outline-level"), 9), 9);
    InToc = true;
    ODTReadElements(Element);
    InToc = false;
    TocLevel = 9;
    PutRecord(rcFieldEnd, int32_t(Field->Handle()));
}

// A note takes three fields: the reference in the text, the note's text and the number inside it.
// The body is read into a story of its own, whose paragraphs end up with the footnotes or
// endnotes. Notes met outside the main text, so also inside another note, are left out whole.
void TODTReadContext::ODTReadNote(const TXML& Element, bool Endnote) {
    if (Region != 0 || Fragment) return;
    const bool SavedInside = InsidePar;
    InsidePar = false;
    // Text boxes waiting for the paragraph that holds the note stay out of the note.
    std::vector<TXML*> SavedDeferred = std::move(Deferred);
    Deferred.clear();
    const TXML& Citation = Element.FindChild("text:note-citation");
    auto RefOwner = std::make_unique<TField>();
    RefOwner->Kind = fkNoteRef;
    RefOwner->AutoNumbered = !HasAttr(Citation, "text:label");
    TField* Ref = RefOwner.get();
    AddReadField(Doc, std::move(RefOwner));
    // The mark, raised.
    const auto PutMark = [&] {
        // PutRecord leaves Written alone, so it still holds the script to go back to after the
        // mark; an unset one goes back to 0.
        const bool Raise = Written.Script != 1;
        if (Raise) PutRecord(cfScript, 1);
        ODTReadNoteCitation(Citation, Ref->AutoNumbered);
        if (Raise) PutRecord(cfScript, Written.Script == NotSet ? 0 : Written.Script);
    };
    PutRecord(rcFieldStart, int32_t(Ref->Handle()));
    PutMark();
    PutRecord(rcFieldEnd, int32_t(Ref->Handle()));

    {
        TOdtStoryScope Scope(*this, Endnote ? 2 : 1);
        auto& Story = Scope.Story;
        auto TextOwner = std::make_unique<TField>();
        TextOwner->Kind = fkNoteText;
        TField* Text = TextOwner.get();
        Text->NoteRef = Ref;
        Ref->NoteText = Text;
        Text->NoteKind = Endnote ? 1 : 0;
        AddReadField(Doc, std::move(TextOwner));
        auto MarkOwner = std::make_unique<TField>();
        MarkOwner->Kind = fkNoteNumber;
        TField* Mark = MarkOwner.get();
        AddReadField(Doc, std::move(MarkOwner));
        {
            TWalkSave Save(*this);
            Written = DefaultCharFormat;
            PutRecord(rcFieldStart, int32_t(Text->Handle()));
            PutRecord(rcFieldStart, int32_t(Mark->Handle()));
            PutMark();
            PutRecord(rcFieldEnd, int32_t(Mark->Handle()));
            // The mark starts the note's first paragraph.
            TPar& First = *State.CurPar;
            // ODTReadParagraph writes its format first. The mark, with the field starts around it,
            // is therefore taken out of the paragraph and kept for that method to put back after
            // the format.
            NoteMarkText.SetSize(0);
            NoteMarkChars.SetSize(0);
            NoteMarkText.AppendMemory(First.Text);
            NoteMarkChars.AppendMemory(First.Chars);
            HasNoteMark = true;
            First.Text.SetSize(0);
            First.Chars.SetSize(0);
            ODTReadElements(Element.FindChild("text:note-body"));
        }
        // Takes off the empty paragraph that NewParagraph left after the last one.
        if (Story.back()->CharCount() == 0) Story.pop_back();
        if (Story.empty()) {
            // A note with no paragraphs still needs one for its fields to start and end in. CurPar
            // points to the paragraph just destroyed, so it is set anew before any text is put.
            Story.push_back(std::make_unique<TPar>(&Doc));
            TPar& P = *Story.back();
            P.ParFormat = State.DefaultParFormat;
            State.CurPar = &P;
            if (HasNoteMark) {
                P.Text.AppendMemory(NoteMarkText);
                P.Chars.AppendMemory(NoteMarkChars);
            }
            ODTAppendText(u" ");
            PutChar(rcSpecialChar, scParMark);
        }
        // A mark that no paragraph took would otherwise go into the next paragraph of the main
        // text.
        NoteMarkText.SetSize(0);
        NoteMarkChars.SetSize(0);
        HasNoteMark = false;
        TPar& Last = *Story.back();
        // Put into the last paragraph directly, after its paragraph mark, as CurPar may be the one
        // that was taken off.
        AppendControlRecord(Last.Text, rcFieldEnd, int32_t(Text->Handle()));
        Last.TextChanged();
        // Has to happen inside this block, while the scope still owns the story.
        auto& To = Endnote ? State.EndnotePars : State.FootnotePars;
        for (auto& P : Story)
            To.push_back(std::move(P));
    }
    // The scope saved InsidePar after it had been cleared above, so the value of the surrounding
    // paragraph is restored here.
    InsidePar = SavedInside;
    Deferred = std::move(SavedDeferred);
}

} // namespace mv
