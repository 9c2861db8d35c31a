// The HTML writer: head, body paragraphs with their runs, links, anchors, notes, pictures and
// symbol glyphs. Runs are spans (with b, i, s, u, sup and sub inside) and never cross a
// paragraph or link boundary, so that the page is a well-formed tree; the common character
// format is the body's style and the common paragraph format the page's p rule.
#include "formats/html/HtmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/FieldResults.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "docwindow/ClipboardHtml.h"
#include "files/Hooks.h"
#include "files/InsertPicture.h"
#include "files/WriterOutput.h"
#include "formats/html/HtmlGlyphs.h"
#include "formats/html/HtmlPictures.h"
#include "formats/html/HtmlText.h"
#include "foundation/CodePages.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ProgramVersion.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/LinePaint.h"
#include "layout/Paginator.h"
#include "platform/base/Clock.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

// A failure that ends the page with a message (a picture file that could not be written).
struct EHtmlFileError {
    std::string FileName;
};

// Valid UTF-8 stays; other bytes are read as Windows-1252 (field codes of old files).
std::string Utf8Text(const std::string& S) {
    const WideString W = platform::Utf8ToWide(S);
    if (platform::WideToUtf8(W) == S) return S;
    return platform::WideToUtf8(AnsiToWide(S, 1252));
}

// A link or picture path as a valid address: backslashes as "/", and spaces, quotes, angle
// brackets, control characters, a second "#" and a "%" that starts no escape percent-encoded,
// so that the address can stand in any quoted context (a CSS url() included) and no markup
// can ride in it.
std::string UrlPath(const std::string& S) {
    static constexpr std::string_view Unsafe = " \"'<>`{}|^";
    auto IsHex = [](char C) { return std::isxdigit(uint8_t(C)) != 0; };
    std::string Out;
    bool Fragment = false;
    for (size_t I = 0; I < S.size(); ++I) {
        const char C = S[I];
        const uint8_t B = uint8_t(C);
        bool Encode = B < 0x20 || B == 0x7F || Unsafe.find(C) != std::string_view::npos;
        if (C == '%') Encode = I + 2 >= S.size() || !IsHex(S[I + 1]) || !IsHex(S[I + 2]);
        if (C == '#') Encode = std::exchange(Fragment, true);
        if (C == '\\') {
            Out += '/';
        } else if (Encode) {
            static constexpr char Digits[] = "0123456789ABCDEF";
            Out += '%';
            Out += Digits[B >> 4];
            Out += Digits[B & 15];
        } else {
            Out += C;
        }
    }
    return Out;
}

// An id of the page: no white space (it becomes "_").
std::string HtmlId(const std::string& Name) {
    std::string Id = Utf8Text(Name);
    for (char& C : Id)
        if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f') C = '_';
    return Id;
}

bool StartsWithNoCase(const std::string& S, std::string_view Prefix) {
    if (S.size() < Prefix.size()) return false;
    for (size_t I = 0; I < Prefix.size(); ++I)
        if (std::tolower(uint8_t(S[I])) != Prefix[I]) return false;
    return true;
}

// Schemes that run code where the page is opened: such a link is written as text.
bool IsUnsafeScheme(std::string S) {
    S.erase(std::remove_if(S.begin(), S.end(), [](char C) { return uint8_t(C) <= ' '; }), S.end());
    return StartsWithNoCase(S, "javascript:") || StartsWithNoCase(S, "vbscript:") ||
           StartsWithNoCase(S, "data:");
}

std::string StemOf(const std::string& File) {
    return fs::path(File).stem().string();
}

class THtmlWriteContext {
public:
    THtmlWriteContext(TSaveState& State, const THtmlWriteSettings& Settings)
        : State(State), Doc(State.Doc), Settings(Settings) {
        Page.Background = Settings.BackgroundColor == static_cast<TColor>(0x80000000u) ||
                                  Settings.BackgroundColor == AutoColor
                              ? NotSet
                              : (Settings.BackgroundColor & 0xFFFFFF);
        Page.SmartColors = Settings.SmartColors;
        if (!Settings.PageFile.empty()) {
            PageFolder = fs::path(Settings.PageFile).parent_path().string();
            if (!PageFolder.empty() && PageFolder.back() != '/') PageFolder += '/';
            if (Settings.SeparateFolder) PicturesFolder = StemOf(Settings.PageFile) + "_files/";
        }
    }

    void Write();

private:
    TSaveState& State;
    TDoc& Doc;
    // A file path made absolute: a relative one against the folder of the document's own file
    // (the page may be written elsewhere). False when it stays relative (a new document).
    bool AbsoluteFromDocFolder(std::string& Path) const {
        if (fs::path(Path).is_absolute()) return true;
        const fs::path Folder = fs::path(Doc.FileName).parent_path();
        if (!Folder.is_absolute()) return false;
        Path = (Folder / Path).lexically_normal().string();
        return true;
    }
    const THtmlWriteSettings& Settings;
    THtmlPageColors Page;
    std::string Out;
    std::string PageFolder;     // with a slash; empty: no files beside the page
    std::string PicturesFolder; // relative to the page, with a slash (or empty)
    THtmlCommonFormats Common;
    TParFormat CommonPar{};   // the full common paragraph format (paragraphs compare with it)
    TCharFormat CommonChar{}; // the full common character format (runs compare with it)

    // The run state.
    TCharFormat Cur{};
    TCharFormat RunFormat{};
    bool RunOpen = false;
    std::string RunClose;
    bool AtLineStart = true;

    TField* Link = nullptr; // the link open (none inside another)
    bool LinkIsRef = false; // a note reference's link
    bool RefBracketed = false; // the open note mark has its "[" (not in a symbol font)
    bool InToc = false;
    TField* Symbol = nullptr;
    std::vector<TField*> Notes[2]; // references met, by kind
    bool NotesMode = false;
    int NoteKind = 0;
    int32_t NoteNumber = 0;
    TField* NoteRef = nullptr; // notes mode: the reference of the note written
    bool NoteAnchorPending = false;
    std::string RefNumber; // the number of the note reference being written ("" outside one)
    std::set<std::string> Ids;
    int32_t PictureNumber = 0;
    std::map<const TDocObject*, std::string> PictureFiles; // written: its file name
    THtmlGlyphs Glyphs;

    void Flush(bool Final = false) {
        if (!Out.empty()) State.OutputBytes(Out.data(), int32_t(Out.size()));
        Out.clear();
        if (Final && !State.Options.ToMemory) State.FlushOutput();
    }
    void Raw(std::string_view S) {
        Out += S;
        if (Out.size() >= 32768) Flush();
    }

    void WriteHead();
    void NumberNotes(int32_t First, int32_t Last);
    void WriteHtmlBody();
    void WriteHtmlParagraph(int32_t Index);
    void WriteItems(TPar& P, std::span<const uint8_t> Text, int32_t Index, bool Label);
    void WritePlain(std::span<const uint8_t> Bytes);
    void WriteWide(std::u16string_view Text);
    void WriteHtmlField(const TControlRecord& Rec, int32_t Index, int32_t CharPos);
    void StartLink(TField* Field);
    void WritePicture(TDocObject& Object);
    void WriteSpecial(int32_t Kind, std::span<const uint8_t> Text, int32_t Next);
    void HtmlTabSpaces(const TPar& P, int32_t Offset, int32_t CharPos);

    void EnsureRun() {
        if (RunOpen && CharFormatsEqual(RunFormat, Cur)) return;
        CloseRun();
        TCharFormat Diff = Cur;
        CharFormatDiff(Diff, CommonChar);
        Diff.CharStyle = NotSet;
        Diff.Language = NotSet;
        Diff.Kerning = NotSet;
        Diff.Scale = NotSet;
        Diff.UnderlineColor = NotSet;
        const THtmlCharTags Tags = HtmlCharStyle(Diff, false, Page, Common.CharSize);
        Raw(Tags.Open);
        RunClose = Tags.Close;
        RunFormat = Cur;
        RunOpen = true;
    }
    void CloseRun() {
        if (!RunOpen) return;
        Raw(RunClose);
        RunOpen = false;
    }
    void CloseLink() {
        if (!Link) return;
        CloseRun();
        Raw("</a>");
        Link = nullptr;
    }
    // An element with an id, once per id.
    void Anchor(const std::string& Id) {
        if (Id.empty() || !Ids.insert(Id).second) return;
        std::string S = "<span id=\"";
        WriteHtmlAttrText(S, std::string_view(Id));
        Raw(S + "\"></span>");
    }
    // A picture's address as written in src: relative to the page, "file://" and the full
    // path in clipboard mode.
    std::string PictureSrc(const std::string& Name) const {
        if (Settings.ClipboardMode) return UrlPath("file://" + PageFolder + PicturesFolder + Name);
        return UrlPath(PicturesFolder + Name);
    }
    // A new file in the pictures folder that did not exist: Stem + number + Ext.
    std::string NewPictureFile(const std::string& Stem, int32_t& Number, const std::string& Ext,
                               std::string& Name);
};

void THtmlWriteContext::Write() {
    // List labels are written as text; tabs take their widths from the laid-out lines.
    Doc.UpdateListNumbers();
    DocLayout(Doc).PaginateAll();
    const TDocRange& R = State.Options.Range;
    const int32_t First = std::max(R.From.Par, 0);
    const int32_t Last = std::min(R.To.Par, Doc.ParCount() - 1);
    Common = FindCommonHtmlFormats(Doc, First, Last, Page);
    CommonPar = DefaultParFormat;
    for (int F = 0; F < ParFormatFieldCount; ++F)
        if (Common.Par[F] != NotSet) CommonPar[F] = Common.Par[F];
    CommonChar = DefaultCharFormat;
    for (int F = 0; F < CharFormatFieldCount; ++F)
        if (Common.Char[F] != NotSet) CommonChar[F] = Common.Char[F];
    Glyphs.Folder = PageFolder.empty() ? std::string() : PageFolder + PicturesFolder;

    Raw("<!DOCTYPE html>\r\n<html>\r\n\r\n");
    WriteHead();
    std::string Body = "<body";
    std::string Css = Common.CharTags.Open;
    auto AddCss = [&Css](const std::string& Declaration) {
        if (!Css.empty()) Css += ';';
        Css += Declaration;
    };
    if (Page.Background != NotSet) AddCss("background-color:" + HtmlColor(Page.Background));
    if (!Settings.BackgroundPicture.empty() && !PageFolder.empty()) {
        // The background in the web pages' picture format, which every browser shows (a TIFF,
        // PCX or Targa file would show in none); a file that reads as no picture is copied.
        std::vector<uint8_t> Converted;
        std::string Ext = fs::path(Settings.BackgroundPicture).extension().string();
        {
            TDoc Temp(true);
            std::string Source = Settings.BackgroundPicture;
            if (TDocPicture* Picture = InsertPictureFile(Temp, Source, pkDetect, ipfSilent)) {
                TImageInfo Converter(*Picture, "background");
                Converter.Choose(Settings.BackgroundFormat);
                Converted = Converter.Data(Converter.Format());
                if (!Converted.empty()) Ext = std::string(HtmlPictureExts[size_t(Converter.Format())]);
            }
        }
        std::string Name;
        int32_t Number = 0;
        const std::string File =
            NewPictureFile(StemOf(Settings.PageFile) + "_background", Number, Ext, Name);
        const bool Written =
            Converted.empty()
                ? platform::CopyFileData(Settings.BackgroundPicture, File, true)
                : SaveStringToFile(File, std::string_view(reinterpret_cast<const char*>(
                                                              Converted.data()),
                                                          Converted.size()));
        if (!Written) throw EHtmlFileError{File};
        AddCss("background-image:url('" + PictureSrc(Name) + "')");
    }
    if (!Css.empty()) {
        Body += " style=\"";
        WriteHtmlAttrText(Body, std::string_view(Css));
        Body += "\"";
    }
    Raw(Body + ">\r\n");
    if (Settings.ClipboardMode) Raw(std::string(HtmlStartFragment) + "\r\n");
    NumberNotes(First, Last);
    WriteHtmlBody();
    if (Settings.ClipboardMode) Raw(std::string("\r\n") + HtmlEndFragment);
    Raw("</body>\r\n\r\n</html>");
    Flush(true);
}

void THtmlWriteContext::WriteHead() {
    std::string H = "<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=utf-8\">\r\n<meta name=Generator content=\"Mervolin Word Processor ";
    WriteHtmlAttrText(H, std::string_view(ProgramVersionText));
    if (!Settings.WebAddress.empty()) {
        H += ", ";
        WriteHtmlAttrText(H, std::string_view(Settings.WebAddress));
    }
    H += "\">\r\n";
    // A page always has a title: the document's, else the name of its file.
    WideString Title = Settings.Info.Title;
    if (Title.empty())
        Title = platform::Utf8ToWide(Settings.PageFile.empty() ? std::string("Untitled")
                                                               : StemOf(Settings.PageFile));
    H += "<title>";
    WriteHtmlText(H, Title);
    H += "</title>\r\n";
    if (!Settings.Info.Author.empty()) {
        H += "<meta name=\"Author\" content=\"";
        WriteHtmlAttrText(H, Settings.Info.Author);
        H += "\">\r\n";
    }
    if (!Settings.Info.Keywords.empty()) {
        H += "<meta name=\"keywords\" content=\"";
        WriteHtmlAttrText(H, Settings.Info.Keywords);
        H += "\">\r\n";
    }
    if (!Common.ParRule.empty()) H += "<style>p{" + Common.ParRule + "}</style>\r\n";
    H += "</head>\r\n\r\n";
    Raw(H);
}

// The note references of the paragraphs written, by kind in the order met: their places in the
// lists are the notes' numbers, which a cross-reference (NOTEREF) before its note needs too.
void THtmlWriteContext::NumberNotes(int32_t First, int32_t Last) {
    for (int32_t I = First; I <= Last; ++I) {
        const std::span<const uint8_t> Text = Doc.Par(I).Text.Bytes();
        for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
            const TTextItem Item = TextItemAt(Text, Pos);
            Pos += std::max<int32_t>(Item.Len, 1);
            if (!Item.IsRecord() || Item.Code != rcFieldStart) continue;
            TField* Field = TControlRecord{Item.Code, Item.Value}.Object<TField>();
            if (!Field || Field->Kind != fkNoteRef) continue;
            auto& List = Notes[Field->NoteText && Field->NoteText->NoteKind ? 1 : 0];
            if (std::find(List.begin(), List.end(), Field) == List.end()) List.push_back(Field);
        }
    }
}

void THtmlWriteContext::WriteHtmlBody() {
    const TDocRange& R = State.Options.Range;
    const int32_t Last = std::min(R.To.Par, Doc.ParCount() - 1);
    for (int32_t I = std::max(R.From.Par, 0); I <= Last; ++I) {
        WriteHtmlParagraph(I);
        ++State.ProgressCount;
        State.ReportSaveProgress();
    }
    NotesMode = true;
    for (NoteKind = 0; NoteKind < 2; ++NoteKind) {
        if (Notes[NoteKind].empty()) continue;
        Raw("<p>&nbsp;</p>\r\n<hr style=\"width:33%;height:1px;margin-left:0\">\r\n");
        // A reference may be met twice (the range is written once); each note once.
        std::vector<TField*> Written;
        for (size_t N = 0; N < Notes[NoteKind].size(); ++N) {
            TField* Ref = Notes[NoteKind][N];
            if (!Ref->NoteText) continue;
            NoteRef = Ref;
            NoteNumber = int32_t(N) + 1;
            NoteAnchorPending = true;
            const TDocRange Range = Doc.GetFieldRange(Ref->NoteText);
            const int32_t To = std::min(Range.To.Par, Doc.ParCount() - 1);
            for (int32_t I = std::max(Range.From.Par, 0); I <= To; ++I)
                WriteHtmlParagraph(I);
            if (NoteAnchorPending) {
                NoteAnchorPending = false;
                Anchor("_" + std::string(HtmlNoteKinds[NoteKind]) + "note" +
                       std::to_string(NoteNumber));
            }
        }
    }
    NoteRef = nullptr;
    CloseLink();
    CloseRun();
}

// Whether the paragraph's text holds a character before its paragraph mark.
bool HasContent(std::span<const uint8_t> Text) {
    int32_t Pos = 0;
    while (Pos < int32_t(Text.size())) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Code == TTextItem::Plain && Item.Len > 0) return true;
        if (Item.IsRecord() && IsCharCode(Item.Code) &&
            !(Item.Code == rcSpecialChar && Item.Value == scParMark))
            return true;
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    return false;
}

bool EndsWithRowEnd(std::span<const uint8_t> Text) {
    int32_t Pos = 0, LastChar = -1;
    while (Pos < int32_t(Text.size())) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Chars() > 0 && !(Item.Code == rcSpecialChar && Item.Value == scParMark))
            LastChar = Item.Code;
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    return LastChar == rcRowEnd;
}

void THtmlWriteContext::WriteHtmlParagraph(int32_t Index) {
    TPar& P = Doc.Par(Index);
    P.Normalize();
    const std::span<const uint8_t> Text = P.Text.Bytes();
    const bool RowEnd = EndsWithRowEnd(Text);
    if (RowEnd && !HasContent(Text)) return;

    // The spacing in effect: automatic space is 14 points, none before a story's first
    // paragraph.
    TParFormat F = P.ParFormat;
    const bool StoryStart = Index == 0 || Doc.StoryOfPar(Index - 1) != Doc.StoryOfPar(Index);
    if (F.SpaceBefore == AutoSpacing)
        F.SpaceBefore = pagination::AutoSpace(AutoSpacing, StoryStart);
    if (F.SpaceAfter == AutoSpacing) F.SpaceAfter = pagination::AutoSpace(AutoSpacing, false);
    ParFormatDiff(F, CommonPar);
    const std::string Style = HtmlParStyle(F, true);
    Raw(Style.empty() ? std::string("<p>") : "<p " + Style + ">");
    if (NotesMode && NoteAnchorPending) {
        NoteAnchorPending = false;
        Anchor("_" + std::string(HtmlNoteKinds[NoteKind]) + "note" + std::to_string(NoteNumber));
    }
    AtLineStart = true;
    Cur = DefaultCharFormat;
    if (!HasContent(Text) && !P.HasListLabel()) {
        // An empty paragraph keeps its height with a space in its end format.
        ApplyCharFormatRecords(Cur, Text, int32_t(Text.size()));
        EnsureRun();
        Raw("&nbsp;");
    } else {
        if (P.HasListLabel()) {
            TPar& Label = *P.LabelPar();
            WriteItems(Label, Label.Text.Bytes(), -1, true);
            Cur = DefaultCharFormat;
        }
        WriteItems(P, Text, Index, false);
    }
    CloseLink();
    CloseRun();
    Raw("</p>\r\n");
}

void THtmlWriteContext::WriteItems(TPar& P, std::span<const uint8_t> Text, int32_t Index, bool Label) {
    const int32_t Size = int32_t(Text.size());
    int32_t Pos = 0, CharPos = 0;
    while (Pos < Size) {
        const TTextItem Item = TextItemAt(Text, Pos);
        const int32_t Next = Pos + std::max<int32_t>(Item.Len, 1);
        if (Item.Code == TTextItem::Plain) {
            WritePlain(Text.subspan(size_t(Pos), size_t(Item.Len)));
        } else if (!Item.IsRecord()) {
            // a stray byte: nothing to show
        } else if (IsCharFormatCode(Item.Code)) {
            Cur[Item.Code] = Item.Value;
        } else if (Item.Code == rcFieldStart || Item.Code == rcFieldEnd) {
            if (!Label) {
                // The formats right behind a run of field marks are in force for the field.
                int32_t Scan = Next;
                while (Scan < Size) {
                    const TTextItem After = TextItemAt(Text, Scan);
                    if (After.IsRecord() && IsCharFormatCode(After.Code))
                        Cur[After.Code] = After.Value;
                    else if (!(After.IsRecord() &&
                               (After.Code == rcFieldStart || After.Code == rcFieldEnd)))
                        break;
                    Scan += After.Len;
                }
                WriteHtmlField(TControlRecord{Item.Code, Item.Value}, Index, CharPos);
            }
        } else if (Item.Code == rcSpecialChar) {
            if (Item.Value == scTab)
                HtmlTabSpaces(P, Pos, CharPos);
            else if (Item.Value != scParMark)
                WriteSpecial(Item.Value, Text, Next);
        } else if (Item.Code == rcUnicodeChar) {
            const char16_t C = TControlRecord{Item.Code, Item.Value}.UnicodeChar();
            WriteWide(std::u16string_view(&C, 1));
        } else if (Item.Code == rcPicture || Item.Code == rcOLEObject) {
            if (TDocObject* Object = ObjectOfHandle(TControlRecord{Item.Code, Item.Value}.Handle()))
                WritePicture(*Object);
        }
        CharPos += Item.Chars();
        Pos = Next;
    }
}

void THtmlWriteContext::WritePlain(std::span<const uint8_t> Bytes) {
    if (FontCharsetOf(Cur.Font) == 2) {
        // The bytes of a symbol font are its character codes (0xF000 + byte).
        std::u16string Codes;
        for (const uint8_t B : Bytes)
            Codes += char16_t(0xF000 + B);
        return WriteWide(Codes);
    }
    const uint32_t CodePage = FontCodePage(Cur.Font);
    WriteWide(AnsiToWide(
        std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()), CodePage));
}

void THtmlWriteContext::WriteWide(std::u16string_view Text) {
    if (Text.empty()) return;
    EnsureRun();
    if (FontCharsetOf(Cur.Font) == 2) {
        // Characters of a symbol font are pictures of their glyphs.
        for (const char16_t Code : Text) {
            // The glyph's text for readers without pictures: the byte as Windows-1252.
            const char Byte = char(Code & 0xFF);
            const WideString C = AnsiToWide(std::string_view(&Byte, 1), 1252);
            std::string Name;
            bool Drawn = false;
            try {
                Drawn = !Glyphs.Folder.empty() && Glyphs.HtmlSymbolGlyph(Cur, Code, Name);
            } catch (const std::runtime_error&) {
                throw EHtmlFileError{Glyphs.Folder + "symbol.png"};
            }
            if (!Drawn) {
                WriteHtmlText(Out, C);
                continue;
            }
            std::string Img = "<img src=\"";
            WriteHtmlAttrText(Img, std::string_view(PictureSrc(Name)));
            Img += "\" alt=\"";
            WriteHtmlAttrText(Img, C);
            Raw(Img + "\">");
        }
        AtLineStart = false;
        return;
    }
    size_t Start = 0;
    if (AtLineStart)
        while (Start < Text.size() && Text[Start] == u' ') {
            Raw("&nbsp;");
            ++Start;
        }
    if (Start == Text.size()) return;
    AtLineStart = false;
    std::string S;
    if (Symbol) {
        // Text of a SYMBOL field in the field's font.
        const std::string Code = Symbol->Code;
        const std::string Face = FieldCodeSwitchArgument(Code, "\\f");
        if (!Face.empty()) {
            S = "<span style=\"font-family:";
            WriteHtmlAttrText(S, std::string_view(Utf8Text(Face)));
            S += "\">";
        }
        WriteHtmlText(S, Text.substr(Start));
        if (!Face.empty()) S += "</span>";
    } else {
        WriteHtmlText(S, Text.substr(Start));
    }
    Raw(S);
}

void THtmlWriteContext::WriteSpecial(int32_t Kind, std::span<const uint8_t> Text, int32_t Next) {
    EnsureRun();
    switch (Kind) {
    case scLineBreak:
    case scColumnBreak:
    case scPageBreak: {
        Raw("<br>");
        AtLineStart = true;
        // A break before another break or the paragraph's end keeps its line with a space.
        const TTextItem After = Next < int32_t(Text.size()) ? TextItemAt(Text, Next) : TTextItem{};
        if (After.Code == rcSpecialChar &&
            (After.Value == scParMark || After.Value == scLineBreak ||
             After.Value == scColumnBreak || After.Value == scPageBreak))
            Raw("&nbsp;");
        return;
    }
    case scTab: {
        // The tab as spaces: a default tab stop (half an inch) at the run's size.
        const int32_t Size = Cur.Size > 0 ? Cur.Size : 24;
        const int32_t Count = std::max(1, 288 / Size);
        for (int32_t I = 0; I < Count; ++I)
            Raw("&nbsp;");
        break;
    }
    case scNonBreakingSpace:
        Raw("&nbsp;");
        break;
    case scNonBreakingHyphen:
        Raw("-");
        break;
    case scEmDash:
        Raw("&mdash;");
        break;
    case scEnDash:
        Raw("&ndash;");
        break;
    case scOptionalHyphen:
        Raw("&shy;");
        break;
    case scNoteRefMark:
        // The automatic number of a reference, or in a note its own mark linking back.
        if (!RefNumber.empty()) {
            WriteHtmlText(Out, platform::Utf8ToWide(RefNumber));
        } else if (NotesMode && NoteRef) {
            const std::string N = std::to_string(NoteNumber);
            const std::string Number = NoteRef->NumberText.empty() ? N : NoteRef->NumberText;
            std::string A;
            if (!Link) {
                CloseRun();
                Raw("<a href=\"#_" + std::string(HtmlNoteKinds[NoteKind]) + "noteref" + N + "\">");
            }
            EnsureRun();
            A = "[";
            WriteHtmlText(A, platform::Utf8ToWide(Number));
            Raw(A + "]");
            if (!Link) {
                CloseRun();
                Raw("</a>");
            }
        }
        break;
    case scEnSpace:
    case scEmSpace:
    case scQuarterEmSpace:
        Raw(" ");
        break;
    default:
        return;
    }
    AtLineStart = false;
}

// A tab as its fill repeated over the width the laid-out line gives it: its leader's dots,
// hyphens or underscores, else non-breaking spaces, as many as fit in the run's font.
void THtmlWriteContext::HtmlTabSpaces(const TPar& P, int32_t Offset, int32_t CharPos) {
    EnsureRun();
    AtLineStart = false;
    const std::span<const uint8_t> Text = P.Text.Bytes();
    const uint8_t Leader = Offset + 2 < int32_t(Text.size()) ? Text[size_t(Offset) + 2] >> 4 : 0;
    const uint8_t Fill = LeaderChar(Leader);
    int32_t Width = -1; // pixels at the document's zoom
    for (const auto& Line : P.Lines) {
        const int32_t K = CharPos - Line->FirstChar;
        if (K < 0 || K >= Line->CharCount) continue;
        if (Line->Positions.size() != size_t(Line->CharCount) + 1) break; // not measured
        FormatForZoom(*Line);
        const std::span<const int32_t> Widths = ZoomWidthsOf(*Line);
        if (size_t(K) < Widths.size()) Width = Widths[size_t(K)];
        break;
    }
    int32_t CharWidth = 0;
    if (Width > 0) {
        TCharFormat F = Cur;
        F.SmallCaps = 0;
        if (TSharedFont* Font = DocLayout(Doc).SelectCharFont(F, sfZoomed))
            CharWidth = Font->Widths[Fill ? Fill : uint8_t(' ')];
    }
    // Without a laid-out line: half an inch of spaces at the run's size.
    const int32_t Count = Width > 0 && CharWidth > 0
                              ? std::max(1, Width / CharWidth)
                              : std::max(1, 288 / (Cur.Size > 0 ? Cur.Size : 24));
    const std::string Unit = Fill ? std::string(1, char(Fill)) : std::string("&nbsp;");
    std::string S;
    for (int32_t I = 0; I < Count && I < 1000; ++I)
        S += Unit;
    Raw(S);
}

void THtmlWriteContext::StartLink(TField* Field) {
    std::string Address, Location, Tip;
    if (Field->FieldType == ftHyperlink) {
        ParseHyperlinkCode(Field->Code, Address, Location, Tip);
        if (StartsWithNoCase(Address, "www.")) Address = "http://" + Address;
        // A location in this page names a bookmark: its id.
        if (!Location.empty()) Address += "#" + (Address.empty() ? HtmlId(Location) : Location);
    } else if (Field->FieldType == ftPageRef) {
        bool Hyperlink = false, Relative = false;
        std::string Bookmark;
        ParsePageRefCode(Field->Code, Hyperlink, Relative, Bookmark);
        Address = "#" + HtmlId(Bookmark);
    } else {
        TField* Target = FindNoteRefTarget(*Field, Doc);
        if (!Target || !Target->NoteText) return;
        const int Kind = Target->NoteText->NoteKind ? 1 : 0;
        auto& List = Notes[Kind];
        auto It = std::find(List.begin(), List.end(), Target);
        if (It == List.end()) return;
        Address = "#_" + std::string(HtmlNoteKinds[Kind]) + "note" +
                  std::to_string(It - List.begin() + 1);
    }
    Address = Utf8Text(Address);
    if (Address.empty() || IsUnsafeScheme(Address)) return;
    if (Address[0] != '#') {
        if (IsURLText(Address) || HasURLPrefix(Address)) {
            Address = AddDefaultScheme(Address);
        } else if (!PageFolder.empty() && AbsoluteFromDocFolder(Address)) {
            // A file path: relative to the page's folder when it lies below it.
            const fs::path Rel = fs::path(Address).lexically_relative(PageFolder);
            if (!Rel.empty() && Rel.native().rfind("..", 0) != 0)
                Address = Rel.string();
            else if (Settings.ClipboardMode || Rel.empty())
                Address = "file://" + Address;
            else
                Address = Rel.string();
        }
    }
    Address = UrlPath(Address);
    CloseRun();
    std::string A = "<a href=\"";
    WriteHtmlAttrText(A, std::string_view(Address));
    A += "\"";
    if (!Tip.empty()) {
        A += " title=\"";
        WriteHtmlAttrText(A, std::string_view(Utf8Text(Tip)));
        A += "\"";
    }
    // Inside a table of contents the link looks as the hyperlink options say.
    TCharFormat Look = Cur;
    if (InToc) {
        Look.Color = Options.Edit.HLinkFormat.Color;
        Look.Underline = Options.Edit.HLinkFormat.Underline;
    }
    const bool Under = Look.Underline != NotSet && Look.Underline != ulNone;
    const bool Strike = (Look.Strike != NotSet && Look.Strike != 0) ||
                        (Look.DoubleStrike != NotSet && Look.DoubleStrike != 0);
    const char* Decoration = Under && Strike ? "underline line-through"
                             : Under         ? "underline"
                             : Strike        ? "line-through"
                                             : "none";
    A += " style=\"color:" + HtmlColor(HtmlTextColor(Look.Color, Page)) +
         ";text-decoration:" + Decoration + "\">";
    Raw(A);
    Link = Field;
    LinkIsRef = false;
}

void THtmlWriteContext::WriteHtmlField(const TControlRecord& Rec, int32_t Index, int32_t CharPos) {
    (void)Index;
    (void)CharPos;
    TField* Field = Rec.Object<TField>();
    if (!Field) return;
    const bool Start = Rec.Code == rcFieldStart;
    switch (Field->Kind) {
    case fkField:
        if (Field->FieldType == ftToc) InToc = Start;
        if (Field->FieldType == ftSymbol) Symbol = Start ? Field : nullptr;
        if (Field->FieldType == ftHyperlink ||
            ((Field->FieldType == ftPageRef || Field->FieldType == ftNoteRef) &&
             FieldHasHyperlinkSwitch(Field))) {
            if (Start && !Link)
                StartLink(Field);
            else if (!Start && Link == Field)
                CloseLink();
        }
        return;
    case fkBookmark:
        if (Start) Anchor(HtmlId(Field->Code));
        return;
    case fkNoteRef: {
        if (NotesMode) return;
        const int Kind = Field->NoteText && Field->NoteText->NoteKind ? 1 : 0;
        if (Start) {
            auto& List = Notes[Kind];
            auto It = std::find(List.begin(), List.end(), Field);
            if (It == List.end()) It = List.insert(List.end(), Field);
            const std::string N = std::to_string(It - List.begin() + 1);
            const std::string K(HtmlNoteKinds[Kind]);
            if (!Link) {
                CloseRun();
                const std::string Id = "_" + K + "noteref" + N;
                std::string A = "<a";
                if (Ids.insert(Id).second) A += " id=\"" + Id + "\"";
                Raw(A + " href=\"#_" + K + "note" + N + "\">");
                Link = Field;
                LinkIsRef = true;
            }
            EnsureRun();
            // The mark's font at its start decides both brackets: the format in force at its
            // end may already be the text's again.
            RefBracketed = FontCharsetOf(Cur.Font) != 2;
            if (RefBracketed) Raw("[");
            // The automatic mark in the text shows this number.
            RefNumber = Field->NumberText.empty() ? N : Field->NumberText;
            AtLineStart = false;
        } else {
            RefNumber.clear();
            if (!RunOpen) EnsureRun();
            if (RefBracketed) Raw("]");
            if (Link == Field) CloseLink();
        }
        return;
    }
    case fkNoteNumber:
        if (!NotesMode || !NoteRef) return;
        if (Start) {
            if (!Link) {
                CloseRun();
                Raw("<a href=\"#_" + std::string(HtmlNoteKinds[NoteKind]) + "noteref" +
                    std::to_string(NoteNumber) + "\">");
                Link = Field;
                LinkIsRef = true;
            }
            EnsureRun();
            std::string S = "[";
            if (NoteRef->AutoNumbered) WriteHtmlText(S, platform::Utf8ToWide(NoteRef->NumberText));
            Raw(S);
            AtLineStart = false;
        } else {
            EnsureRun();
            Raw("]");
            if (Link == Field) CloseLink();
        }
        return;
    default:
        return;
    }
}

std::string THtmlWriteContext::NewPictureFile(const std::string& Stem, int32_t& Number,
                                        const std::string& Ext, std::string& Name) {
    const std::string Folder = PageFolder + PicturesFolder;
    if (!PicturesFolder.empty()) platform::MakeFolder(Folder);
    for (int Tries = 0; Tries < 100000; ++Tries) {
        std::string Digits;
        if (Number > 0) {
            Digits = std::to_string(Number);
            if (Digits.size() < 5) Digits.insert(0, 5 - Digits.size(), '0');
        }
        ++Number;
        Name = Stem + Digits + Ext;
        const int Error = platform::CreateNewFile(Folder + Name, 0644);
        if (Error == 0) return Folder + Name;
        if (Error != EEXIST) break;
    }
    throw EHtmlFileError{Folder + Stem + Ext};
}

void THtmlWriteContext::WritePicture(TDocObject& Object) {
    const TObjectFormat F = ObjectFormatOf(Object);
    const int32_t Width = MulDiv(PercentOf(F.Width, F.ScaleX), 96, 1440);
    const int32_t Height = MulDiv(PercentOf(F.Height, F.ScaleY), 96, 1440);
    std::vector<uint8_t> Data;
    std::string Ext = ".png";
    if (PageFolder.empty()) return; // a page in memory alone has nowhere to put its pictures
    std::string Name, File;
    // A picture met again (a bullet of several list paragraphs) is one file.
    if (const auto It = PictureFiles.find(&Object); It != PictureFiles.end()) {
        Name = It->second;
    } else if (TImageInfo* Chosen = HtmlPictureChoice(Object)) {
        // The name and format the web-page dialog gave it; a file of that name that exists
        // already is left alone and the picture takes the next free number.
        Data = Chosen->Data(Chosen->Format());
        if (Data.empty()) return;
        Ext = HtmlPictureExts[size_t(Chosen->Format())];
        Name = Chosen->FileName();
        if (!PicturesFolder.empty()) platform::MakeFolder(PageFolder + PicturesFolder);
        File = PageFolder + PicturesFolder + Name;
        const int Error = platform::CreateNewFile(File, 0644);
        if (Error == EEXIST) {
            if (PictureNumber == 0) PictureNumber = 1;
            File = NewPictureFile("Img", PictureNumber, Ext, Name);
        } else if (Error != 0) {
            throw EHtmlFileError{File};
        }
    } else {
        const auto& Convert = FilesHooks().PictureConverter;
        if (!Convert || !Convert(Object, 5, Data) || Data.empty()) {
            Data.clear();
            if (!Convert || !Convert(Object, 3, Data) || Data.empty()) return;
            Ext = ".jpg";
        }
        if (PictureNumber == 0) PictureNumber = 1;
        // A page for the clipboard names its pictures after the moment too: the program that
        // pastes it may keep pictures of an earlier paste by their names.
        const std::string Stem =
            Settings.ClipboardMode ? "Img" + std::to_string(platform::GetTickCount()) : "Img";
        File = NewPictureFile(Stem, PictureNumber, Ext, Name);
    }
    if (!File.empty()) {
        if (!SaveStringToFile(
                File, std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size())))
            throw EHtmlFileError{File};
        PictureFiles[&Object] = Name;
    }
    EnsureRun();
    std::string Img = "<img src=\"";
    WriteHtmlAttrText(Img, std::string_view(PictureSrc(Name)));
    Img += "\" width=" + std::to_string(std::max(Width, 1)) +
           " height=" + std::to_string(std::max(Height, 1)) + " alt=\"\">";
    Raw(Img);
    AtLineStart = false;
}

} // namespace

THtmlWriteSettings HtmlSettingsForSave(TSaveState& State) {
    THtmlWriteSettings S;
    TDoc& Doc = State.Doc;
    S.Info.Title = Doc.Title;
    S.Info.Keywords =
        !Doc.Keywords.empty() ? Doc.Keywords : platform::Utf8ToWide(Options.SaveAsWeb.KWrds);
    S.Info.Author =
        !Doc.Author.empty() ? Doc.Author : platform::Utf8ToWide(Options.SaveAsWeb.Author);
    S.PageFile = !State.FileName.empty() ? State.FileName : Doc.FileName;
    S.SeparateFolder = Options.SaveAsWeb.SepFldr;
    S.BackgroundColor = Options.SaveAsWeb.BkClr;
    S.BackgroundPicture = Options.SaveAsWeb.BkImg;
    S.BackgroundFormat = std::clamp(Options.SaveAsWeb.DefImgFmt, 0, 3);
    S.SmartColors = Options.Colors.SmrtClrs;
    S.WebAddress = Options.Internal.WebHost;
    return S;
}

uint8_t WriteHtmlPage(TSaveState& State, const THtmlWriteSettings& Settings) {
    try {
        THtmlWriteContext Writer(State, Settings);
        Writer.Write();
        return 0;
    } catch (const EHtmlFileError& E) {
        if (!State.Quiet) ShowErrorMsg("Cannot create file \"" + E.FileName + "\"");
        return 2;
    } catch (...) {
        return 2;
    }
}

uint8_t WriteHtml(TSaveState& State) {
    return WriteHtmlPage(State, HtmlSettingsForSave(State));
}

namespace {

class THtmlClipboardWriter : public TClipboardHtmlWriter {
public:
    bool SaveDocAsWebPage(TDoc& Doc, const TDocRange& Range, const std::string& Folder) override {
        TMemory Page;
        TDocSavingOptions O;
        O.ToMemory = true;
        O.Target = &Page;
        O.Range = Range;
        O.Flags = dsfHtml | dsfCopy;
        TSaveState State(Doc, O);
        THtmlWriteSettings Settings = HtmlSettingsForSave(State);
        Settings.PageFile = Folder + HtmlClipFileName;
        Settings.ClipboardMode = true;
        Settings.BackgroundColor = static_cast<TColor>(0x80000000u);
        Settings.BackgroundPicture.clear();
        Settings.SmartColors = false;
        if (WriteHtmlPage(State, Settings) != 0) return false;
        return SaveStringToFile(
            Settings.PageFile,
            std::string_view(reinterpret_cast<const char*>(Page.Data), size_t(Page.Size)));
    }
};

} // namespace

TClipboardHtmlWriter& HtmlClipboardWriter() {
    static THtmlClipboardWriter Writer;
    return Writer;
}

} // namespace mv
