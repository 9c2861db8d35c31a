// The EPUB export: the division of the document into chapter files, the format statistics and
// style sheet, the XHTML chapters, the package document, the table of contents and the ZIP
// step, with the driver that repeats the export until no chapter file is too large.
//
// A page break inside a paragraph begins a new chapter unit here (the part before it and the
// part from it on are written as two paragraphs), so the export never edits the document.
#include "formats/images/ColorQuantizer.h"
#include "formats/epub/Ebook.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FieldCodes.h"
#include "document/FieldResults.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/Hooks.h"
#include "formats/html/HtmlGlyphs.h"
#include "formats/html/HtmlText.h"
#include "formats/package/Zip.h"
#include "foundation/CodePages.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/Tips.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

// The limits are measured in two different units. This one is compared with the source size of the
// units in bytes, format records included, while MaxChapterSize is compared with the finished
// XHTML of a chapter file. The markup makes the second larger or smaller by an amount nobody knows
// beforehand, which is why ExportEbook has to compose, measure and compose again.
constexpr int32_t FirstSizeLimit = 295000;
constexpr int64_t MaxChapterSize = 300000;
// The size a retry aims at lies a little below MaxChapterSize, so that a lowered limit has some
// room for chapters that do not shrink exactly in proportion.
constexpr int32_t RetryTarget = 299000;
// Switches between text and finished markup inside Pending. What stands between two marks is
// copied by EpubEscapeText without escaping, left alone by upper-casing and not counted as
// characters. Marks have to stay in pairs within one run, or the text behind the odd one would be
// written as markup.
constexpr char16_t RawMark = 0x0001;

// Readers of books may not show 4-bit pictures: while a scope lives, a picture of 3 to 16
// colours is stored with an 8-bit palette.
struct TNoFourBitPalettes {
    // The previous value is kept and put back, so a scope opened while another one lives does not
    // switch the setting off too early.
    bool Was = NoFourBitPalettes.exchange(true);
    ~TNoFourBitPalettes() { NoFourBitPalettes = Was; }
};

// A private temporary folder that goes however the run ends. It holds only what the book
// itself holds, so it is removed without overwriting (thousands of chapter files would
// otherwise cost a flush each).
class TTempFolder {
public:
    // The path ends with a slash from here on, because WriteEpubBook appends package paths such as
    // "Ops/style.css" to it directly.
    TTempFolder() {
        CreateTempSubfolder(Path);
        if (Path.empty()) throw EEbookError("Cannot create a temporary folder");
        if (Path.back() != '/') Path += '/';
    }
    ~TTempFolder() {
        // The error code overload is used because a destructor must not throw, least of all while
        // an EEbookError is already on its way up.
        std::error_code Ec;
        fs::remove_all(Path, Ec);
        // Its lock goes with it, and the program's temporary folder when nothing else is left.
        ReleaseTempFolder(Path);
        ReleaseEmptyTempFolder(Path);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // writes to it, so copying is ruled out.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    std::string Path;
};

// A part of the package in the book's private folder (the finished book is the one file
// that must survive a crash, and the ZIP writer writes it whole).
void WriteFileOrThrow(const std::string& File, std::string_view Bytes) {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    // The stream is closed before its state is tested: data still in the buffer is written at that
    // moment, and a full disk may show itself only then.
    Out.close();
    if (!Out) throw EEbookError("Cannot create file \"" + File + "\"");
}

// A run of the body or of the notes that is written as one paragraph: a whole paragraph, or
// the part of one that a page break inside it begins or ends.
struct TUnit {
    // From and To count bytes of the encoded paragraph text, records included, and the units of
    // one paragraph follow each other without a gap. A part that begins at a page break has that
    // break as its first item.
    int32_t Par = 0;
    int32_t From = 0, To = 0; // byte offsets in the paragraph's text
    bool First = true;        // the paragraph's first unit (its list label goes there)
    int32_t Level = 9;        // heading level 0-8, 9 body text
    bool Hidden = false;      // a hidden heading
    bool Cover = false;       // a cover picture
    // Set when the document itself starts a new page here. Such a unit ends the entry before it in
    // DivideBody and is not taken into another entry's group by EpubJoinChapters.
    bool NewPage = false;
    // Source bytes, not characters and not XHTML bytes; this is the number the size limit L is
    // compared with.
    int64_t Size() const { return To - From; }
};

// One division of the book, running from the unit First up to the First of the entry behind it, so
// an entry has no end of its own and the list needs a closing entry. A joined entry lives in the
// file of the nearest unjoined entry before it, and its Name then becomes that file plus an "#ncx"
// anchor. An empty Title keeps the entry out of the table of contents.
struct TEntry {
    std::string Name;
    int32_t First = 0; // unit index
    WideString Title;
    int64_t Size = 0;
    bool Joined = false;
    bool FullPage = false;
};

// Brings a format down to what a style class expresses, so that runs differing only in the cleared
// fields share one class. Bold and italic are written as tags by EpubWriteRun and therefore leave
// the class format; KeepBoldItalic retains them for FullStats, from which EmbedFonts chooses the
// font files. Counting and writing must reduce in the same way, or ClassOf would not find the
// class again.
TCharFormat EpubReduceCharFormat(TCharFormat F, bool KeepBoldItalic) {
    // The two folds come before the loop, while every field still holds its value: double strike
    // becomes plain strike, and embossed or engraved text falls back to the automatic colour.
    if (F.DoubleStrike == 1) F.Strike = 1;
    if (F.Emboss == 1 || F.Engrave == 1) F.Color = AutoColor;
    for (const int Field : {2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 18, 21, 22})
        if (!(KeepBoldItalic && (Field == 2 || Field == 3))) F[Field] = NotSet;
    return F;
}

// Takes eight fields over and leaves the others as ResetParFormat sets them, so paragraphs that
// differ elsewhere fall together in ParStats. ComputeStatistics and WriteUnit both go through
// here, and their results must be equal for IndexOf to find the paragraph's class.
TParFormat EpubReduceParFormat(const TParFormat& Source, bool FullPage) {
    TParFormat F;
    ResetParFormat(F);
    for (const int Field : {0, 1, 2, 3, 4, 5, 11, 12})
        F[Field] = Source[Field];
    // Automatic spacing is the 14 points readers show it as.
    if (F.SpaceBefore == AutoSpacing) F.SpaceBefore = 280;
    if (F.SpaceAfter == AutoSpacing) F.SpaceAfter = 280;
    // A picture that fills the page is centred (1 is "center" in ParFormatToCss) and gets no space
    // above or below, which would push it beyond the page.
    if (FullPage) {
        F.SpaceBefore = F.SpaceAfter = 0;
        F.Alignment = 1;
    }
    return F;
}

// Hundredths as the shortest decimal ("0.5", "12", "1.25").
std::string Hundredths(int64_t V) {
    // The sign is written separately because the division of small negative values would lose it:
    // -5 gives "-", then "0", then ".05", so "-0.05".
    std::string S = V < 0 ? "-" : "";
    const int64_t A = V < 0 ? -V : V;
    S += std::to_string(A / 100);
    if (A % 100) {
        std::string F = std::to_string(A % 100);
        // Five hundredths must read ".05" and not ".5", so a single digit gets its zero in front.
        // A zero at the end is dropped afterwards, which turns 50 into ".5".
        if (F.size() < 2) F.insert(0, "0");
        if (F.back() == '0') F.pop_back();
        S += "." + F;
    }
    return S;
}
// Twips to inches with the closing semicolon included: 720 twips are 50 hundredths and give
// "0.5in;". A value that comes out as zero needs no unit and is written "0;".
std::string Inches(int32_t Twips) {
    const int64_t H = MulDiv(Twips, 100, 1440);
    return H == 0 ? std::string("0;") : Hundredths(H) + "in;";
}
// Rounded to tenths of a point, then scaled to the hundredths that Hundredths expects: 250 twips
// make 125 tenths, 1250 hundredths and so "12.5pt;".
std::string Points(int32_t Twips) {
    const int64_t H = int64_t(MulDiv(Twips, 100, 200)) * 10;
    return H == 0 ? std::string("0;") : Hundredths(H) + "pt;";
}

// Diff decides which properties are declared: a field that is NotSet there is left to the base
// rule. Full supplies the values where one property depends on two fields, as the line height does
// on spacing and rule.
std::string ParFormatToCss(const TParFormat& Diff, const TParFormat& Full) {
    std::string S;
    if (Diff.FirstIndent != NotSet) S += "text-indent:" + Inches(Diff.FirstIndent);
    if (Diff.LeftIndent != NotSet) S += "margin-left:" + Inches(Diff.LeftIndent);
    // A change of either field calls for the whole property. With a rule other than 0 the value is
    // a multiple in 240ths, so 360 gives 150%; with rule 0 a negative value is an exact height, so
    // -240 gives 12pt; and with rule 0 a value of zero or more is written as the plain height 1.
    if (Diff.LineSpacing != NotSet || Diff.LineSpacingRule != NotSet) {
        const int32_t V = Full.LineSpacing;
        if (Full.LineSpacingRule != 0)
            S += "line-height:" + std::to_string(MulDiv(V, 100, 240)) + "%;";
        else if (V < 0)
            S += "line-height:" + Points(-V);
        else
            S += "line-height:1;";
    }
    if (Diff.RightIndent != NotSet) S += "margin-right:" + Inches(Diff.RightIndent);
    if (Diff.Alignment != NotSet) {
        static const char* const Align[] = {"left", "center", "right", "justify"};
        // The clamp keeps a value outside 0 to 3 from reading beyond the table.
        S += std::string("text-align:") + Align[std::clamp(Diff.Alignment, 0, 3)] + ";";
    }
    if (Diff.SpaceBefore != NotSet) S += "margin-top:" + Points(Diff.SpaceBefore);
    if (Diff.SpaceAfter != NotSet) S += "margin-bottom:" + Points(Diff.SpaceAfter);
    return S;
}

// Returns the complete declaration, or nothing when there is no font manager, the index has no
// registered font or no usable name is left. The caller then declares no font and the text
// inherits the one around it.
std::string CssFontFamily(int32_t Font) {
    const TRegFont* R = FontManager ? FontManager->RegFont(Font) : nullptr;
    if (!R) return {};
    std::string Name = FontNameUtf8(Font);
    // A quote, semicolon or closing brace inside a font name would end the string, the declaration
    // or the whole rule early and spoil the style sheet behind it.
    Name.erase(std::remove_if(Name.begin(), Name.end(),
                              [](char C) { return C == '"' || C == ';' || C == '}'; }),
               Name.end());
    if (Name.empty()) return {};
    std::string S = "font-family:" + (Name.find(' ') != std::string::npos ? '"' + Name + '"' : Name);
    // The generic fallback is added for an installed font whose charset is not 2, the symbol
    // charset. For a symbol font a serif or sans-serif substitute would show unrelated characters.
    if (R->Installed && R->Charset != 2)
        if (const TFontFamily* Fam = FontManager->FamilyOf(*R)) {
            static const char* const Generic[] = {nullptr,   "serif",   "sans-serif",
                                                  "monospace", "cursive", "fantasy"};
            // The family sits in the upper four bits: 0x22 shifted by four gives 2 and adds
            // ",sans-serif". A family of 0 or above 5 adds nothing.
            const int Kind = (Fam->PitchAndFamily >> 4) & 0x0F;
            if (Kind >= 1 && Kind <= 5) S += std::string(",") + Generic[Kind];
        }
    return S + ";";
}

// Percent mode: sizes as a percentage of 11 points; em mode: relative to BaseSize.
std::string CharFormatToCss(const TCharFormat& Diff, const TCharFormat& Full, bool EmMode,
                            int32_t BaseSize) {
    // Declares the fields set in Diff. Full is consulted where a property combines several fields.
    // The percent mode serves the base rule for p; the em mode serves the classes of spans inside
    // such paragraphs, whose sizes then scale with it.
    std::string S;
    if (Diff.Font != NotSet) S += CssFontFamily(Diff.Font);
    if (Diff.Size != NotSet) {
        if (!EmMode) {
            // Sizes are in half points, so 22 is 100% and 24 gives 109%.
            S += "font-size:" + std::to_string(MulDiv(Diff.Size, 100, 22)) + "%;";
        } else {
            // Raised and lowered text is shrunk here because vertical-align moves the text without
            // making it smaller. With a base of 22, a raised run of size 22 comes to 65 hundredths
            // and is written ".65em".
            const bool Small = Full.Script == 1 || Full.Script == 2;
            // The lower bound of 1 for the base size prevents a division by zero.
            const int32_t Em = MulDiv(Diff.Size, Small ? 65 : 100, std::max(BaseSize, 1));
            // The number is built without a leading zero: 73 hundredths give ".73", 100 give "1"
            // and 105 give "1.05". When nothing is left of it, the line below the fraction
            // supplies a "0", since "em" alone is no length.
            std::string N = Em >= 100 ? std::to_string(Em / 100) : std::string();
            if (Em % 100) {
                std::string F = std::to_string(Em % 100);
                if (F.size() < 2) F.insert(0, "0");
                if (F.back() == '0') F.pop_back();
                N += "." + F;
            }
            if (N.empty()) N = "0";
            S += "font-size:" + N + "em;";
        }
    }
    if (Diff.Color != NotSet) S += "color:" + HtmlColor(HtmlTextColor(Diff.Color, {})) + ";";
    // An automatic highlight over a highlighted base declares no background of its own.
    if (Diff.Highlight != NotSet && Diff.Highlight != AutoColor)
        S += "background:" + HtmlColor(Diff.Highlight) + ";";
    if (Diff.Script != NotSet) {
        static const char* const Align[] = {"baseline;", "super;", "sub;"};
        S += std::string("vertical-align:") + Align[std::clamp(Diff.Script, 0, 2)];
    }
    if (Diff.Spacing != NotSet) S += "letter-spacing:" + Points(Diff.Spacing);
    // An offset is given as a percentage of the run's own size: an offset of 6 at size 24 makes
    // 50%. It uses the same property as the script above, and in CSS the later of two equal
    // declarations wins, so the offset has to stay behind it.
    if (Diff.VertOffset != NotSet) {
        if (Diff.VertOffset != 0)
            S += "vertical-align:" +
                 std::to_string(MulDiv(Diff.VertOffset, 200, std::max(Full.Size, 1))) + "%;";
        else
            S += "vertical-align:baseline;";
    }
    // Underline and strike share the one property text-decoration. When one of them differs, the
    // declaration must name both from Full, because naming the changed one alone would take the
    // other away.
    if (Diff.Underline != NotSet || Diff.Strike != NotSet) {
        const bool U = Full.Underline != NotSet && Full.Underline != ulNone;
        const bool St = Full.Strike == 1;
        S += std::string("text-decoration:") +
             (U && St ? "underline line-through;"
              : St    ? "line-through;"
              : U     ? "underline;"
                      : "none;");
    }
    return S;
}

// The last declaration of a rule needs no semicolon before the closing brace. One is removed at
// most, and an empty string is returned as it is.
std::string CssTrimSemicolon(std::string S) {
    if (!S.empty() && S.back() == ';') S.pop_back();
    return S;
}

// Text and attribute values: the entities of the chapters' table, U+0001 marks dropped, the
// rest UTF-8; raw parts between marks are copied as they are.
std::string EpubEscapeText(std::u16string_view Text) {
    // Plain collects ordinary characters so that they are converted to UTF-8 in stretches, which
    // also keeps the halves of a surrogate pair together. An entity or a mark first flushes what
    // was collected, to keep the order. The text "a&" followed by a marked "<br/>" comes out as
    // "a&amp;<br/>".
    std::string Out;
    bool Raw = false;
    std::u16string Plain;
    auto FlushPlain = [&] {
        Out += platform::WideToUtf8(Plain);
        Plain.clear();
    };
    for (const char16_t C : Text) {
        // The mark itself is not written; it flushes and changes the mode. Inside a raw part the
        // escaping and the control character filter below are both skipped.
        if (C == RawMark) {
            FlushPlain();
            Raw = !Raw;
            continue;
        }
        if (Raw) {
            Plain += C;
            continue;
        }
        const char* E = nullptr;
        switch (C) {
        case u'"': E = "&quot;"; break;
        case u'&': E = "&amp;"; break;
        case u'<': E = "&lt;"; break;
        case u'>': E = "&gt;"; break;
        // The low codes are the places of these characters in Windows code page 1252. As Unicode
        // they would be invisible control characters, so both spellings lead to the same entity.
        case 0x84: case 0x201E: E = "&#8222;"; break;
        case 0x85: E = "&#8230;"; break;
        case 0x91: case 0x2018: E = "&#8216;"; break;
        case 0x92: case 0x2019: E = "&#8217;"; break;
        case 0x93: case 0x201C: E = "&#8220;"; break;
        case 0x94: case 0x201D: E = "&#8221;"; break;
        case 0xA0: E = "&#160;"; break;
        default: break;
        }
        if (E) {
            FlushPlain();
            Out += E;
        } else if (C < 0x20 && C != u'\t') {
            // control characters have no place in XML
        } else {
            Plain += C;
        }
    }
    FlushPlain();
    return Out;
}

// For values held as UTF-8, such as link targets and font file names; the escaping works on UTF-16
// and returns UTF-8 again.
std::string EscapeUtf8Attr(const std::string& S) {
    return EpubEscapeText(platform::Utf8ToWide(S));
}

// S is lowered letter by letter but Prefix is not, so the prefix has to be passed in lower case:
// "http" matches "HTTP:" and "HTTP" would match nothing. The cast keeps bytes from 0x80 on from
// reaching tolower as negative numbers, for which it is not defined.
bool StartsWithNoCase(const std::string& S, std::string_view Prefix) {
    if (S.size() < Prefix.size()) return false;
    for (size_t I = 0; I < Prefix.size(); ++I)
        if (std::tolower(uint8_t(S[I])) != Prefix[I]) return false;
    return true;
}

// The counted formats of one list: equal records are one item.
template <class TFormat> class TFormatStats {
public:
    // The records are handed over by address with the size fixed here. An item's index serves as
    // its class number in the style sheet and in the chapters, so nothing may be added once the
    // first of them is written; records are added while ComputeStatistics counts.
    TFormatStats() : List(int32_t(sizeof(TFormat))) {}
    void Add(const TFormat& F, int32_t Count) {
        if (Count > 0) List.Add(&F, Count);
    }
    int32_t IndexOf(const TFormat& F) const { return List.IndexOf(&F); }
    int32_t Count() const { return List.ItemCount(); }
    // The reference leads into the list's own storage and is no copy.
    const TFormat& Item(int32_t I) const {
        return *reinterpret_cast<const TFormat*>(List.Items[size_t(I)].data());
    }
    int32_t Weight(int32_t I) const { return List.Counts[size_t(I)]; }
    // -1 stands for an empty list; the callers test for it before they ask for an item.
    int32_t MostFrequent() const { return List.ItemCount() ? List.MaxIndex : -1; }

private:
    TFrequencyMemList List;
};

// Holds a whole export. Prepare comes first and once, because the statistics are added to and not
// cleared. ComposeEpubPackage may then run any number of times and replaces the parts of the run
// before, and WriteEpubBook stores what the last run left. The class keeps references to the
// document, the metadata and the settings, so these must outlive it.
class TEpubExport {
public:
    TEpubExport(TDoc& Doc, const TSaveDocAsEbook_Options& Meta, const TEbookSettings& Settings)
        : Doc(Doc), Meta(Meta), Settings(Settings) {}

    void Prepare();
    // One complete run with size limit L: the package's parts in memory, sized in Info.
    void ComposeEpubPackage(int32_t L, TEbookExportInfo& Info);
    // Writes the parts of the last run as the book Target.
    void WriteEpubBook(const std::string& Target) const;

private:
    TDoc& Doc;
    const TSaveDocAsEbook_Options& Meta;
    const TEbookSettings& Settings;

    // The units of the body come first in document order and the notes follow. Every other index
    // of a unit, in entries, anchors and UnitChapter, refers to this one list, which stays
    // unchanged after Prepare.
    std::vector<TUnit> Units;
    int32_t BodyUnits = 0; // units 0..BodyUnits-1 are the body, the rest the notes
    // The index of each paragraph's first unit, or -1 for a paragraph that belongs neither to the
    // body nor to the notes and therefore has no place in the book.
    std::vector<int32_t> ParFirstUnit;
    // The position of each field in Doc.Fields. It forms the anchor ids "a0", "a1" and so on,
    // which makes a link's target and the anchor it leads to agree without any further table.
    std::unordered_map<const TField*, int32_t> FieldNumbers;
    std::unordered_map<const TField*, int32_t> NoteNumbers;
    std::string Language;
    int32_t LanguageId = 0;
    WideString Identifier;

    // Statistics (the same for every run).
    TFormatStats<TParFormat> ParStats;
    TFormatStats<TCharFormat> ClassStats;
    // The same runs with bold and italic kept, which EmbedFonts needs to tell the faces of a
    // family apart.
    TFormatStats<TCharFormat> FullStats;
    // The items that became the rule for p and so need no class of their own; -1 when nothing was
    // counted.
    int32_t BasePar = -1, BaseChar = -1;
    // Filled by StyleSheet: true for a class whose rule came out empty. ClassOf then leaves out
    // the span, since there is no rule it could refer to.
    std::vector<bool> NoClass;
    TCharFormat BaseCharFormat{};

    // The run's state.
    std::vector<TEntry> Entries;
    std::vector<int32_t> UnitChapter; // unit -> index of its unjoined entry
    // The first units of joined entries. They get an "ncx" anchor because the table of contents
    // leads into the middle of their file.
    std::set<int32_t> AnchorUnits;
    // The run's parts by their path in the package, and the font files copied into it.
    std::map<std::string, std::string> Parts;
    std::vector<std::pair<std::string, std::string>> FontCopies; // path in the package, file
    // The container part written by ComposeEpubPackage names "Ops/content.opf" literally, so a
    // change here has to be made there as well.
    static constexpr const char* Folder = "Ops/";
    void PutPart(const std::string& Path, std::string Bytes) { Parts[Path] = std::move(Bytes); }
    // Manifest lines of the pictures and glyphs, gathered while the chapters are written; Opf adds
    // those of the style sheet, chapters and fonts itself.
    std::vector<std::string> Manifest;
    int32_t PictureCounter = 0;
    // The cover is the first picture stored from a full-page chapter. An empty CoverId means that
    // none has been found yet in this run.
    std::string CoverId, CoverChapter;
    // A symbol already painted in this run. The fields except Name are the key under which
    // EpubRenderSymbol finds the picture again, so a bullet repeated a hundred times is stored
    // once.
    struct TGlyph {
        int32_t Font, Size, Bold, Italic, Color;
        char16_t Code;
        std::string Name;
    };
    std::vector<TGlyph> Glyphs;
    std::vector<std::pair<std::string, std::string>> EmbeddedFonts; // family+style rule, file

    // The chapter writer's state.
    bool Counting = false;
    bool UnitIsNote = false;
    bool FullPageChapter = false;
    int32_t Chapter = 0;
    std::string Line;
    // Text not yet written, all of it in the format Cur. Whoever changes Cur must call
    // EpubFlushText first, or the waiting characters would take on the new format.
    std::u16string Pending;
    TCharFormat Cur{};
    // The field whose link is open. Links cannot be nested in XHTML, so a field that finds this
    // set opens none of its own.
    const TField* Link = nullptr;
    bool LinkIsNoteRef = false;       // the open link is a NOTEREF field's
    bool SuppressText = false;        // an automatic number stands for the field's text
    // The field whose end lifts SuppressText again; the end of any other field inside it changes
    // nothing.
    const TField* Suppressing = nullptr;
    std::vector<std::string> Waiting; // anchors for the next paragraph
    // Every id written in this run, over all files together, so that an id is not written twice.
    // ComposeEpubPackage clears it.
    std::set<std::string> Ids;
    // True until the first character of a line. Spaces there are written as no-break spaces, since
    // a reader would drop ordinary ones.
    bool AtLineStart = true;
    const TField* CurrentNoteText = nullptr; // the note whose text is being written
    // The open SYMBOL field and the font of its \f switch (NotSet: none), which stands for the
    // font in force when the class of its text is looked up.
    const TField* Symbol = nullptr;
    int32_t SymbolFont = NotSet;
    std::unordered_map<const TField*, const TField*> RefOfNote; // note text -> reference

    void BuildUnits();
    void ClassifyUnit(TUnit& U);
    // Par: the paragraph's index in the body (the size rule is looser for the first eleven).
    bool EpubIsCoverPicture(const TUnit& U, int32_t Par) const;
    void DivideBody(int32_t L);
    // The title of a part of a heading that page breaks inside it cut: the part's own text
    // (the first part with the list label), control characters as spaces, trimmed.
    WideString PartTitle(const TUnit& U) const;
    void EpubJoinChapters(int32_t L);
    bool EpubIsFullPageChapter(const TEntry& E) const;
    bool EpubStartsNewPage(const TEntry& E) const { return Units[size_t(E.First)].NewPage; }
    int32_t EpubHeadingLevel(const TEntry& E) const { return Units[size_t(E.First)].Level; }
    void ComputeStatistics();
    std::string StyleSheet();
    void EmbedFonts();
    int64_t EpubWriteChapter(int32_t EntryIndex);
    void WriteUnit(int32_t UnitIndex);
    void WalkText(std::span<const uint8_t> Text, int32_t From, int32_t To, bool Label);
    void EpubFlushText();
    void EpubWriteRun(const std::u16string& Text, const TCharFormat& Format);
    void WriteField(TField* Field, bool Start, std::span<const uint8_t> Text, int32_t& Next);
    void WriteNoteMark();
    // The book's number of a note reference: footnotes and endnotes each counted from 1 in
    // document order (a book has no pages or sections to restart at), in the first section's
    // number format of its kind.
    WideString EpubNoteNumber(const TField* Ref) const;
    void WritePicture(TDocObject& Object);
    void EpubRenderSymbol(char16_t Code);
    void Anchor(const std::string& Id);
    std::string ChapterOfPar(int32_t Par) const;
    std::string BookmarkTarget(const std::string& Name) const;
    std::string ClassOf(const TCharFormat& F) const;
    std::string Opf(const std::vector<int32_t>& Chapters);
    std::string Ncx();
    void EpubAddNavPoints(std::string& Out, size_t& Next, int32_t Depth, int32_t& Counter,
                      int32_t& MaxDepth);
    // Adds finished markup to the waiting text, between two marks. It stays within the run and so
    // inside the span of that run, as line breaks and pictures should.
    void Raw(std::string_view S) { Pending += RawMark + platform::Utf8ToWide(S) + RawMark; }
    // Link and anchor tags stand between runs, never inside a run's span.
    void Tag(std::string_view S) {
        EpubFlushText();
        if (!Counting) Line += S;
    }
};

// ---- Units and their tests -------------------------------------------------------------

void TEpubExport::BuildUnits() {
    Units.clear();
    ParFirstUnit.assign(size_t(Doc.ParCount()), -1);
    const int32_t BodyLast = Doc.StoryLastPar(stBody);
    for (int32_t P = 0; P <= BodyLast && P < Doc.ParCount(); ++P) {
        TPar& Par = Doc.Par(P);
        // Normalizing comes before the byte offsets are taken, as the units keep these offsets for
        // the rest of the export.
        Par.Normalize();
        const std::span<const uint8_t> Text = Par.Text.Bytes();
        ParFirstUnit[size_t(P)] = int32_t(Units.size());
        TUnit U;
        U.Par = P;
        int32_t Pos = 0, Chars = 0;
        const int32_t CharCount = Par.CharCount();
        while (Pos < int32_t(Text.size())) {
            const TTextItem Item = TextItemAt(Text, Pos);
            // Every page break but the paragraph's first character begins a part (the last
            // character is the paragraph's end, never a page break).
            if (Item.Code == rcSpecialChar && Item.Value == scPageBreak && Chars > 0 &&
                Chars < CharCount - 1) {
                // The unit so far ends before the page break and the next one starts with it. For
                // the characters a, b, break, c, d and the paragraph mark, the break is met with
                // Chars at 2 and CharCount at 6, so the paragraph becomes "ab" and the break with
                // "cd" and the mark.
                U.To = Pos;
                Units.push_back(U);
                U = TUnit{};
                U.Par = P;
                U.From = Pos;
                U.First = false;
            }
            Chars += Item.Chars();
            // An item of length zero must still move the position, or the loop would not end. The
            // other walks over paragraph text do the same.
            Pos += std::max<int32_t>(Item.Len, 1);
        }
        U.To = int32_t(Text.size());
        Units.push_back(U);
    }
    BodyUnits = int32_t(Units.size());
    // The notes: from the first footnote paragraph to the last endnote paragraph.
    const int32_t NotesFirst = Doc.StoryFirstPar(stFootnotes);
    const int32_t NotesLast = Doc.StoryLastPar(stEndnotes);
    // Starting behind the body's last paragraph keeps a paragraph from getting units twice. Note
    // paragraphs are not cut at page breaks; each is one unit.
    for (int32_t P = std::max(NotesFirst, BodyLast + 1); P <= NotesLast && P < Doc.ParCount();
         ++P) {
        TPar& Par = Doc.Par(P);
        Par.Normalize();
        ParFirstUnit[size_t(P)] = int32_t(Units.size());
        TUnit U;
        U.Par = P;
        U.To = int32_t(Par.Text.Size);
        Units.push_back(U);
    }
    // Levels, hidden headings and page starts are settled before any division, because DivideBody
    // looks ahead to the units that follow.
    for (int32_t I = 0; I < int32_t(Units.size()); ++I)
        ClassifyUnit(Units[size_t(I)]);
    for (int32_t I = 0; I < BodyUnits; ++I)
        Units[size_t(I)].Cover = EpubIsCoverPicture(Units[size_t(I)], Units[size_t(I)].Par);
}

// Fills in the heading level, whether the heading is hidden and whether the unit starts a page. It
// reads the document alone and no size limit, so the result holds for every run.
void TEpubExport::ClassifyUnit(TUnit& U) {
    TPar& P = Doc.Par(U.Par);
    const int32_t Style = P.ParFormat.Style;
    // Built-in heading ids count from 1 and levels from 0, so "heading 1" becomes level 0. A style
    // that does not exist or is no heading leaves the 9 of body text.
    if (Doc.Styles && Doc.Styles->IsValidIndex(Style) && (*Doc.Styles)[Style].IsHeading())
        U.Level = (*Doc.Styles)[Style].BuiltInId - 1;
    const std::span<const uint8_t> Text = P.Text.Bytes();
    // The first character after any leading page breaks, in its format.
    TCharFormat F = DefaultCharFormat;
    // A part in the middle of a paragraph inherits whatever format records stand before it, so
    // these are applied from the paragraph's start up to From.
    ApplyCharFormatRecords(F, Text, U.From);
    int32_t Pos = U.From;
    int FirstKind = -1, FirstValue = 0;
    bool StruckFirst = false;
    while (Pos < U.To) {
        const TTextItem Item = TextItemAt(Text, Pos);
        Pos += std::max<int32_t>(Item.Len, 1);
        if (Item.IsRecord() && IsCharFormatCode(Item.Code)) {
            F[Item.Code] = Item.Value;
            continue;
        }
        if (Item.Chars() == 0) continue;
        // FirstKind remembers the very first character, a page break included, for the page test
        // below. The strike test goes on to the first character that is not a page break.
        if (FirstKind == -1) {
            FirstKind = Item.Code;
            FirstValue = Item.Value;
        }
        if (Item.Code == rcSpecialChar && Item.Value == scPageBreak) continue;
        StruckFirst = F.Strike == 1 || F.DoubleStrike == 1;
        break;
    }
    const uint8_t Story = Doc.StoryOfPar(U.Par);
    // A heading whose first character is struck through counts as hidden: it is not shown in the
    // text but still gives its title to the table of contents. Struck text in notes is left as
    // ordinary text.
    U.Hidden = U.Level < 9 && StruckFirst && Story != stFootnotes && Story != stEndnotes;
    // A later part of a paragraph exists because of the page break it begins with, so it starts a
    // page without further tests.
    if (!U.First) {
        U.NewPage = true;
        return;
    }
    U.NewPage = P.ParFormat.PageBreakBefore == 1 ||
                (FirstKind == rcSpecialChar &&
                 (FirstValue == scPageBreak || FirstValue == scColumnBreak));
    // Without a break of its own the paragraph may still start a page because the one before it
    // ends with a section break.
    if (!U.NewPage && U.Par > 0 && Story == stBody) {
        const TPar& Prev = Doc.Par(U.Par - 1);
        const std::span<const uint8_t> PT = Prev.Text.Bytes();
        // The break record carries the section whose kind says how the next one begins.
        int32_t Q = 0;
        const TSection* Break = nullptr;
        while (Q < int32_t(PT.size())) {
            const TTextItem Item = TextItemAt(PT, Q);
            // A section break counts if nothing but the paragraph mark follows it; any other
            // character behind it resets Break. So the loop leaves the break that really ends the
            // paragraph, or none.
            if (Item.Chars() > 0 && !(Item.Code == rcSpecialChar && Item.Value == scParMark))
                Break = Item.Code == rcSectionBreak
                            ? TControlRecord{Item.Code, Item.Value}.Object<TSection>()
                            : nullptr;
            Q += std::max<int32_t>(Item.Len, 1);
        }
        if (Break) {
            const int32_t Kind = Break->Format.Kind();
            U.NewPage = Kind >= 1 && Kind <= 3;
        }
    }
}

// A cover is a unit whose one character is a picture or embedded object, upright and large enough.
// Leading page and column breaks and the paragraph mark are not counted. The unit then becomes an
// entry of its own that fills the page.
bool TEpubExport::EpubIsCoverPicture(const TUnit& U, int32_t Par) const {
    const std::span<const uint8_t> Text = Doc.Par(U.Par).Text.Bytes();
    int32_t Pos = U.From, Count = 0;
    TDocObject* Object = nullptr;
    bool Leading = true;
    while (Pos < U.To) {
        const TTextItem Item = TextItemAt(Text, Pos);
        Pos += std::max<int32_t>(Item.Len, 1);
        if (Item.Chars() == 0) continue;
        if (Item.Code == rcSpecialChar && Item.Value == scParMark) continue;
        if (Leading && Item.Code == rcSpecialChar &&
            (Item.Value == scPageBreak || Item.Value == scColumnBreak))
            continue;
        Leading = false;
        Count += Item.Chars();
        if (Item.Code == rcPicture || Item.Code == rcOLEObject)
            Object = ObjectOfHandle(TControlRecord{Item.Code, Item.Value}.Handle());
    }
    if (Count != 1 || !Object) return false;
    const TObjectFormat F = ObjectFormatOf(*Object);
    // The scaled size in twips is brought to pixels at 96 per inch: 3000 twips make 200 pixels. Up
    // to paragraph index 10 a picture of 200 by 300 is enough; later it takes 300 by 400.
    const int32_t W = MulDiv(PercentOf(F.Width, F.ScaleX), 96, 1440);
    const int32_t H = MulDiv(PercentOf(F.Height, F.ScaleY), 96, 1440);
    const bool Early = Par <= 10;
    if (W < (Early ? 200 : 300) || H < (Early ? 300 : 400) || H <= W) return false;
    // Height by width in tenths, accepted from 11 to 25: 300 by 400 gives 13 and passes, while 300
    // by 310 gives 10 and is too close to a square.
    const int32_t Ratio = MulDiv(H, 10, W);
    return Ratio >= 11 && Ratio <= 25;
}

bool TEpubExport::EpubIsFullPageChapter(const TEntry& E) const {
    return E.FullPage;
}

// ---- Chapter division ------------------------------------------------------------------

WideString TEpubExport::PartTitle(const TUnit& U) const {
    TPar& P = Doc.Par(U.Par);
    const std::span<const uint8_t> Text = P.Text.Bytes();
    // The document is asked for text by character position, but the unit holds byte offsets. The
    // loop therefore counts the characters before From into Char and those of the part itself into
    // Count.
    int32_t Char = 0, Count = 0;
    for (int32_t Pos = 0; Pos < U.To && Pos < int32_t(Text.size());) {
        const TTextItem Item = TextItemAt(Text, Pos);
        (Pos < U.From ? Char : Count) += Item.Chars();
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    TDocSpan Span;
    MakePos(U.Par, Char, Span.Pos);
    Span.Count = Count;
    WideString W;
    Doc.GetSpanTextW(Span, true, W);
    if (U.First && P.HasListLabel()) {
        WideString Label;
        P.GetListLabelText(Label);
        W = Label + W;
    }
    for (char16_t& C : W)
        if (C < 0x20) C = u' ';
    // Nothing but spaces yields an empty title, and the table of contents passes over such an
    // entry.
    const size_t From = W.find_first_not_of(u' ');
    if (From == WideString::npos) return {};
    return W.substr(From, W.find_last_not_of(u' ') - From + 1);
}

// Cuts the body into entries. A heading, a cover or a page start opens a new one, and so does text
// that would pass L. With L at INT_MAX the size plays no part and the document's own structure
// alone decides, which ComputeStatistics makes use of.
void TEpubExport::DivideBody(int32_t L) {
    Entries.clear();
    int32_t A = 0;
    while (A < BodyUnits) {
        TEntry E;
        E.First = A;
        const TUnit& First = Units[size_t(A)];
        int32_t B = A + 1;
        if (First.Cover) {
            E.FullPage = true;
        } else {
            // The first unit is taken whatever its size, so each round moves on even if one
            // paragraph is larger than L. With L at 100 and sizes of 60, 30 and 20, the entry
            // takes 60 and 30, and the third unit opens the next one because 110 is too much.
            int64_t C = First.Size();
            while (B < BodyUnits) {
                const TUnit& U = Units[size_t(B)];
                if (U.Level != 9 || U.Cover || U.NewPage || C + U.Size() > L) break;
                C += U.Size();
                ++B;
            }
            // A hidden heading directly before a cover picture takes the picture into its entry.
            // The heading shows nothing itself, but its title then names the picture's page in the
            // table of contents.
            if (B == A + 1 && First.Hidden && B < BodyUnits && Units[size_t(B)].Cover) {
                ++B;
                E.FullPage = true;
            }
        }
        for (int32_t I = A; I < B; ++I)
            E.Size += Units[size_t(I)].Size();
        // Whole headings get the document's own display text. A heading cut by a page break gets
        // the text of its part, so that each file is listed with the words it really begins with.
        if (!First.Cover && First.Level < 9) {
            if (First.First && First.To >= Doc.Par(First.Par).Text.Size)
                Doc.GetParagraphDisplayText(First.Par, E.Title);
            else
                E.Title = PartTitle(First);
        }
        Entries.push_back(std::move(E));
        A = B;
    }
    // A heading right after a heading of a higher level shares its file.
    for (size_t I = Entries.size(); I-- > 1;) {
        const TEntry& E = Entries[I];
        const TUnit& U = Units[size_t(E.First)];
        if (U.Level >= 9 || E.First == 0 || EpubIsFullPageChapter(E) || EpubIsFullPageChapter(Entries[I - 1]) ||
            U.NewPage)
            continue;
        // The unit directly before must itself be a heading of a smaller level number. Body text
        // has level 9 and so does not satisfy this, which means that a heading with text below it
        // does not draw the next one in.
        const TUnit& Before = Units[size_t(E.First - 1)];
        if (Before.Level < U.Level) Entries[I].Joined = true;
    }
}

// Joins small entries into common files in up to two attempts and then names the files. Joining
// happens after the division, so the entries remain as targets for the table of contents although
// their files are fewer.
void TEpubExport::EpubJoinChapters(int32_t L) {
    const size_t N = Entries.size();
    // Collects groups of neighbouring entries and marks them as joined if every group fits into L.
    // A single group that is too large makes the attempt fail before anything is marked, so the
    // second attempt starts from the same state as the first.
    auto TryGroups = [&](auto StartsGroup, auto TakesIn) {
        std::vector<std::pair<size_t, size_t>> Groups;
        size_t I = 0;
        while (I < N) {
            if (!StartsGroup(Entries[I])) {
                ++I;
                continue;
            }
            size_t J = I + 1;
            while (J < N && TakesIn(Entries[J]))
                ++J;
            Groups.emplace_back(I, J);
            I = J;
        }
        for (const auto& [From, To] : Groups) {
            int64_t Size = 0;
            for (size_t K = From; K < To; ++K)
                Size += Entries[K].Size;
            if (Size > L) return false;
        }
        for (const auto& [From, To] : Groups)
            for (size_t K = From + 1; K < To; ++K)
                Entries[K].Joined = true;
        return true;
    };
    // First attempt: everything between two page starts or full-page pictures becomes one file.
    const bool All = TryGroups([&](const TEntry& E) { return !EpubIsFullPageChapter(E); },
                               [&](const TEntry& E) { return !EpubIsFullPageChapter(E) && !EpubStartsNewPage(E); });
    // Second attempt, when that was too large: a heading takes in the text and lower headings
    // behind it, up to the next heading of level 0, page start or full-page picture. If this fails
    // too, the entries stay as DivideBody left them.
    if (!All)
        TryGroups([&](const TEntry& E) { return EpubHeadingLevel(E) < 9 && !EpubIsFullPageChapter(E); },
                  [&](const TEntry& E) {
                      return EpubHeadingLevel(E) != 0 && !EpubIsFullPageChapter(E) && !EpubStartsNewPage(E);
                  });
    // Numbers go to unjoined entries alone, so the file names run without gaps. Joined ones get
    // their names in ComposeEpubPackage.
    int32_t Number = 0;
    for (TEntry& E : Entries)
        if (!E.Joined) E.Name = EpubChapterFileName(++Number);
}

// ---- Statistics and style sheet ----------------------------------------------------------

void TEpubExport::ComputeStatistics() {
    // Sends every unit through the normal writing path with Counting set. The same code thus
    // decides about the runs when formats are counted and when they are written, and the classes
    // counted are those the chapters ask for.
    Counting = true;
    std::set<int32_t> FullPageUnits;
    // This division serves to find the cover units, whose paragraphs are reduced with the
    // full-page rule both here and in WriteUnit. ComposeEpubPackage divides again with its own
    // limit.
    DivideBody(INT_MAX);
    for (size_t E = 0; E < Entries.size(); ++E) {
        if (!Entries[E].FullPage) continue;
        const int32_t End = E + 1 < Entries.size() ? Entries[E + 1].First : BodyUnits;
        for (int32_t U = Entries[E].First; U < End; ++U)
            if (Units[size_t(U)].Cover) FullPageUnits.insert(U);
    }
    for (int32_t I = 0; I < int32_t(Units.size()); ++I) {
        const TUnit& U = Units[size_t(I)];
        ParStats.Add(EpubReduceParFormat(Doc.Par(U.Par).ParFormat, FullPageUnits.count(I) > 0), 1);
        WriteUnit(I);
    }
    Counting = false;
    BasePar = ParStats.MostFrequent();
    BaseChar = ClassStats.MostFrequent();
    if (BaseChar >= 0) {
        // A decorated format makes a poor base: a text-decoration on p is drawn through the spans
        // inside it, and "none" on a span does not take it off. So the most frequent undecorated
        // format is preferred if there is one.
        auto Decorated = [&](int32_t I) {
            const TCharFormat& F = ClassStats.Item(I);
            return (F.Underline != NotSet && F.Underline != ulNone) || F.Strike == 1;
        };
        if (Decorated(BaseChar)) {
            int32_t Best = -1;
            for (int32_t I = 0; I < ClassStats.Count(); ++I)
                if (!Decorated(I) && (Best < 0 || ClassStats.Weight(I) > ClassStats.Weight(Best)))
                    Best = I;
            if (Best >= 0) BaseChar = Best;
        }
        BaseCharFormat = ClassStats.Item(BaseChar);
    } else {
        // A book without a single counted run still needs values for the rule of p.
        BaseCharFormat = EpubReduceCharFormat(DefaultCharFormat, false);
    }
    // Sized when counting has ended, one flag per class; StyleSheet sets them.
    NoClass.assign(size_t(ClassStats.Count()), false);
}

std::string TEpubExport::StyleSheet() {
    std::string S;
    // The font-face rules come from EmbedFonts, which has to run before this in each run.
    for (const auto& [Rule, File] : EmbeddedFonts)
        S += Rule + "\r\n";
    const std::string M = std::to_string(Settings.Margins);
    S += "body{margin-left:" + M + "%;margin-right:" + M + "%;margin-top:" + M +
         "%;margin-bottom:" + M + "%}\r\n";
    bool AnyFullPage = false;
    for (const TEntry& E : Entries)
        AnyFullPage = AnyFullPage || E.FullPage;
    if (AnyFullPage) S += ".nomargin{margin:0}\r\n";
    TParFormat BaseP = BasePar >= 0 ? ParStats.Item(BasePar) : EpubReduceParFormat(DefaultParFormat, false);
    TParFormat PDiff = BaseP;
    ParFormatDiff(PDiff, DefaultParFormat);
    // These fields are put back after the difference was taken and are thus declared even where
    // they equal the program's default, because a reader's own defaults for p may be different.
    for (const int Field : {0, 1, 4, 11, 12})
        PDiff[Field] = BaseP[Field];
    TCharFormat CDiff = BaseCharFormat;
    CharFormatDiff(CDiff, DefaultCharFormat);
    // Font and size are declared for the base in any case, for the same reason. The script is left
    // out, as a whole paragraph should not stand raised or lowered.
    CDiff.Font = BaseCharFormat.Font;
    CDiff.Size = BaseCharFormat.Size;
    CDiff.Script = NotSet;
    S += "p{" + CssTrimSemicolon(ParFormatToCss(PDiff, BaseP) +
                              CharFormatToCss(CDiff, BaseCharFormat, false, 22)) +
         "}\r\n";
    for (int32_t I = 0; I < ParStats.Count(); ++I) {
        if (I == BasePar) continue;
        // Each remaining paragraph format is written as its difference from the base. The number
        // in ".p" is the item's index, which WriteUnit looks up again with IndexOf.
        TParFormat D = ParStats.Item(I);
        ParFormatDiff(D, BaseP);
        S += ".p" + std::to_string(I) + "{" + CssTrimSemicolon(ParFormatToCss(D, ParStats.Item(I))) +
             "}\r\n";
    }
    for (int32_t I = 0; I < ClassStats.Count(); ++I) {
        if (I == BaseChar) continue;
        const TCharFormat& F = ClassStats.Item(I);
        TCharFormat D = F;
        CharFormatDiff(D, BaseCharFormat);
        if (D.Script == 1 || D.Script == 2 || D.VertOffset != 0) D.Size = F.Size;
        if (D.Highlight == AutoColor) D.Highlight = NotSet;
        const std::string Css = CharFormatToCss(D, F, true, BaseCharFormat.Size);
        // A class without declarations gets no rule and is remembered, so the chapters need no
        // empty span for it. This is one reason why the style sheet is made before the chapters.
        if (Css.empty()) {
            NoClass[size_t(I)] = true;
            continue;
        }
        S += ".t" + std::to_string(I) + "{" + CssTrimSemicolon(Css) + "}\r\n";
    }
    return S;
}

// Chooses the font files and prepares their rules, but copies nothing; WriteEpubBook does the
// copying from FontCopies. Both lists are rebuilt in each run, so a repeated run does not list a
// font twice.
void TEpubExport::EmbedFonts() {
    EmbeddedFonts.clear();
    FontCopies.clear();
    if (!Settings.EmbedFonts || !FontManager) return;
    std::vector<TEbookSettings::TFontFile> Files;
    // A list supplied by the settings takes the place of the installed fonts.
    if (Settings.FontFiles) {
        Files = Settings.FontFiles();
    } else {
        std::vector<TFontFileName> Names;
        std::vector<mv::TFontFile> Installed;
        ListFontFiles(Names, Installed);
        for (const TFontFileName& N : Names) {
            const mv::TFontFile& F = Installed[size_t(N.File)];
            Files.push_back({N.Family, int32_t(F.Style), F.Path});
        }
    }
    const std::vector<std::string> Except = SplitFontFamilies(Settings.EmbedExceptions);
    auto SameName = [](const std::string& A, const std::string& B) {
        return A.size() == B.size() && strcasecmp(A.c_str(), B.c_str()) == 0;
    };
    std::set<std::string> Taken;
    for (int32_t I = 0; I < FullStats.Count(); ++I) {
        const TCharFormat& F = FullStats.Item(I);
        const std::string Family = FontNameUtf8(F.Font);
        if (Family.empty()) continue;
        if (std::any_of(Except.begin(), Except.end(),
                        [&](const std::string& E) { return SameName(E, Family); }))
            continue;
        // Bold is bit 1 and italic bit 2, so bold italic text asks for a file of style 3. The
        // style has to match exactly: a bold run does not make the regular file go into the book.
        const int32_t Style = (F.Bold == 1 ? 1 : 0) | (F.Italic == 1 ? 2 : 0);
        const auto It = std::find_if(Files.begin(), Files.end(), [&](const auto& File) {
            return File.Style == Style && SameName(File.Family, Family);
        });
        // A family without a matching file is passed over and stays a mere name in the style
        // sheet. Taken lets each file in once, even if many formats use it.
        if (It == Files.end() || !Taken.insert(It->File).second) continue;
        const std::string Name = fs::path(It->File).filename().string();
        // Tested during the run, so that a missing file ends the export before anything is
        // written.
        if (!fs::is_regular_file(It->File))
            throw EEbookError("Cannot copy the font file \"" + It->File + "\"");
        FontCopies.emplace_back(Folder + std::string("fonts/") + Name, It->File);
        std::string Clean = Family;
        // The family name stands in quotes in the rule, and a quote of its own would end it early.
        Clean.erase(std::remove(Clean.begin(), Clean.end(), '"'), Clean.end());
        EmbeddedFonts.emplace_back("@font-face{font-family:\"" + Clean + "\";font-style:" +
                                       (Style & 2 ? "italic" : "normal") + ";font-weight:" +
                                       (Style & 1 ? "bold" : "normal") + ";src:url(fonts/" +
                                       Name + ")}",
                                   Name);
    }
}

// ---- Chapters -----------------------------------------------------------------------------

std::string TEpubExport::ChapterOfPar(int32_t Par) const {
    // Gives the file of the paragraph's first unit, without an anchor, or nothing if the paragraph
    // is not in the book. UnitChapter leads to the unjoined entry, whose Name is a plain file
    // name.
    if (Par < 0 || Par >= int32_t(ParFirstUnit.size())) return {};
    const int32_t U = ParFirstUnit[size_t(Par)];
    // While formats are counted UnitChapter is still empty, and this test then returns an empty
    // name.
    if (U < 0 || U >= int32_t(UnitChapter.size())) return {};
    return Entries[size_t(UnitChapter[size_t(U)])].Name;
}

std::string TEpubExport::BookmarkTarget(const std::string& Name) const {
    // No files exist while counting, so there is no target yet. Later an empty result means that
    // the bookmark is unknown, and WriteField then writes the text without a link.
    if (Counting || Entries.empty()) return {};
    TField* B = Doc.FindBookmark(Name);
    if (!B) return {};
    const auto It = FieldNumbers.find(B);
    if (It == FieldNumbers.end()) return {};
    const std::string File = ChapterOfPar(Doc.GetFieldRange(B).From.Par);
    const std::string Here = Entries[size_t(Chapter)].Name;
    // A target in the same file needs the anchor alone: field number 12 gives "#a12" there and the
    // file name followed by "#a12" from elsewhere.
    return (File == Here ? std::string() : File) + "#a" + std::to_string(It->second);
}

void TEpubExport::Anchor(const std::string& Id) {
    // A second request for an id is ignored, since an id must be unique in an XHTML file.
    if (Counting || !Ids.insert(Id).second) return;
    // An anchor element must not stand inside another, so within an open link a span carries the
    // id.
    Tag(Link ? "<span id=\"" + Id + "\"></span>" : "<a id=\"" + Id + "\"></a>");
}

// The class name of a reduced format, or nothing when the format is the base, has an empty rule or
// was not counted. The text is then written without a span.
std::string TEpubExport::ClassOf(const TCharFormat& F) const {
    const int32_t I = ClassStats.IndexOf(F);
    if (I < 0 || I == BaseChar || (size_t(I) < NoClass.size() && NoClass[size_t(I)])) return {};
    return "t" + std::to_string(I);
}

// Writes one run in one format, or counts it. Shadow is shown as bold and embossed or engraved
// text in the automatic colour, for want of a direct counterpart. These changes come before the
// counting branch, so that counted and written formats agree.
void TEpubExport::EpubWriteRun(const std::u16string& Text, const TCharFormat& Format) {
    TCharFormat F = Format;
    if (F.Shadow == 1) F.Bold = 1;
    if (F.Emboss == 1 || F.Engrave == 1) F.Color = AutoColor;
    // The number a NOTEREF field shows stands on the baseline even if the surrounding text is
    // raised.
    if (Link && LinkIsNoteRef) F.Script = 0;
    TCharFormat ClassFormat = F;
    if (Symbol && SymbolFont != NotSet && SymbolFont >= 0) ClassFormat.Font = SymbolFont;
    int32_t Chars = 0;
    bool InRaw = false;
    for (const char16_t C : Text) {
        // Counts the visible characters as the weight of the format; markup between marks is left
        // out. A run of markup alone still counts as 1, so that its class exists when it is
        // written.
        if (C == RawMark)
            InRaw = !InRaw;
        else if (!InRaw)
            ++Chars;
    }
    const TCharFormat Class = EpubReduceCharFormat(ClassFormat, false);
    if (Counting) {
        ClassStats.Add(Class, std::max(Chars, 1));
        FullStats.Add(EpubReduceCharFormat(ClassFormat, true), std::max(Chars, 1));
        return;
    }
    std::u16string T = Text;
    // Small capitals and all capitals are both written in upper case. Raw parts pass unchanged,
    // because tag and attribute names in upper case would not be valid XHTML and file names would
    // no longer match.
    if (F.SmallCaps == 1 || F.AllCaps == 1) {
        InRaw = false;
        std::u16string Plain;
        std::u16string Out;
        auto FlushPlain = [&] {
            Out += platform::WideUpperCase(Plain);
            Plain.clear();
        };
        for (const char16_t C : T) {
            if (C == RawMark) {
                FlushPlain();
                InRaw = !InRaw;
                Out += C;
            } else if (InRaw) {
                Out += C;
            } else {
                Plain += C;
            }
        }
        FlushPlain();
        T = Out;
    }
    // XHTML readers show several spaces as one, so each space that is followed by another becomes
    // a no-break space. Of three spaces the first two change and the last stays ordinary, which
    // leaves a place where the line can break.
    for (size_t I = 0; I + 1 < T.size(); ++I)
        if (T[I] == u' ' && T[I + 1] == u' ') T[I] = 0xA0;
    // The span stands outside and bold and italic inside it; the closing tags follow in reverse
    // order to keep the nesting.
    const std::string Cls = ClassOf(Class);
    std::string S;
    if (!Cls.empty()) S += "<span class=\"" + Cls + "\">";
    if (F.Bold == 1) S += "<b>";
    if (F.Italic == 1) S += "<i>";
    S += EpubEscapeText(T);
    if (F.Italic == 1) S += "</i>";
    if (F.Bold == 1) S += "</b>";
    if (!Cls.empty()) S += "</span>";
    Line += S;
}

// Hands the waiting text to EpubWriteRun in the format Cur and empties it. It must run before Cur,
// Link or the suppression changes; with nothing waiting it does nothing, so extra calls do no
// harm.
void TEpubExport::EpubFlushText() {
    if (Pending.empty()) return;
    // The field's own text is thrown away because an automatic number has already been written in
    // its place.
    if (SuppressText) {
        Pending.clear();
        return;
    }
    if (Cur.SmallCaps == 1) {
        // Lower-case letters at 80 % of the size, everything else as it is.
        TCharFormat Small = Cur;
        // At size 20 the small letters come out at 16.
        Small.Size = PercentOf(Cur.Size, 80);
        std::u16string Run;
        bool RunLower = false, InRaw = false;
        auto Emit = [&] {
            if (!Run.empty()) EpubWriteRun(Run, RunLower ? Small : Cur);
            Run.clear();
        };
        for (const char16_t C : Pending) {
            if (C == RawMark) {
                InRaw = !InRaw;
                Run += C;
                continue;
            }
            // A character that upper-casing changes is a small letter; digits, spaces and
            // punctuation are not. So "Ab 1" becomes the runs "A", a small "b" and " 1". Runs are
            // cut outside raw parts, which keeps both marks of a pair in one run.
            const bool Lower = !InRaw && platform::WideUpperCase(std::u16string(1, C)) !=
                                             std::u16string(1, C);
            if (!InRaw && Lower != RunLower) {
                Emit();
                RunLower = Lower;
            }
            Run += C;
        }
        Emit();
    } else {
        EpubWriteRun(Pending, Cur);
    }
    Pending.clear();
}

// Shows a character of a symbol font as a picture, since a reader may lack the font. While
// counting, a space stands for it so that the run and its class are recorded.
void TEpubExport::EpubRenderSymbol(char16_t Code) {
    if (Counting) {
        Pending += u' ';
        return;
    }
    const int32_t Color = Cur.Color == AutoColor ? AutoColor : Cur.Color;
    // A picture painted earlier in this run with the same format and code is used again.
    for (const TGlyph& G : Glyphs)
        if (G.Font == Cur.Font && G.Size == Cur.Size && G.Bold == Cur.Bold &&
            G.Italic == Cur.Italic && G.Color == Color && G.Code == Code) {
            Raw("<img src=\"images/" + G.Name + "\" alt=\"" + G.Name + "\"/>");
            return;
        }
    std::vector<uint8_t> Png;
    TCharFormat F = Cur;
    bool Painted;
    {
        TNoFourBitPalettes Scope;
        Painted = PaintHtmlGlyph(F, Code, Png);
    }
    // If the glyph cannot be painted, its low byte is taken as a character of code page 1252: code
    // 0xF0B7 gives 0xB7, the middle dot.
    if (!Painted || Png.empty()) {
        const char Byte = char(Code & 0xFF);
        Pending += AnsiToWide(std::string_view(&Byte, 1), 1252);
        return;
    }
    // The counter is shared with WritePicture, which keeps file names and manifest ids distinct
    // between glyphs and pictures.
    const int32_t N = ++PictureCounter;
    const std::string Name = "img" + std::to_string(N) + ".png";
    PutPart(Folder + std::string("images/") + Name, std::string(Png.begin(), Png.end()));
    Manifest.push_back("<item id=\"img" + std::to_string(N) + "\" href=\"images/" + Name +
                       "\" media-type=\"image/png\"/>");
    Glyphs.push_back({Cur.Font, Cur.Size, Cur.Bold, Cur.Italic, Color, Code, Name});
    Raw("<img src=\"images/" + Name + "\" alt=\"" + Name + "\"/>");
}

// The pixel size stored in a PNG or JPEG file's header; {0, 0} when the bytes show none.
static TSize EncodedPictureSize(const std::vector<uint8_t>& D) {
    // Both formats store their numbers with the highest byte first, whatever the machine's own
    // order is.
    auto Be16 = [&](size_t At) { return int32_t(D[At]) << 8 | D[At + 1]; };
    auto Be32 = [&](size_t At) { return int32_t(uint32_t(Be16(At)) << 16 | uint32_t(Be16(At + 2))); };
    static const uint8_t PngMark[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A PNG begins with its mark and the IHDR chunk, which holds the width at byte 16 and the
    // height at byte 20; 24 bytes are therefore needed.
    if (D.size() >= 24 && std::memcmp(D.data(), PngMark, 8) == 0 &&
        std::memcmp(D.data() + 12, "IHDR", 4) == 0)
        return {Be32(16), Be32(20)};
    if (D.size() < 4 || D[0] != 0xFF || D[1] != 0xD8) return {0, 0};
    // JPEG: walk the marker segments up to the first frame header (SOF0 to SOF15 but for the
    // table and arithmetic-coding markers C4, C8 and CC).
    for (size_t At = 2; At + 9 <= D.size();) {
        if (D[At] != 0xFF) return {0, 0};
        const uint8_t M = D[At + 1];
        // A marker may be preceded by extra 0xFF bytes, which are skipped one at a time.
        if (M == 0xFF) {
            ++At;
            continue;
        }
        if (M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC)
            return {Be16(At + 7), Be16(At + 5)};
        // The end of the image or the start of the scan data means that no frame header came
        // before it.
        if (M == 0xD9 || M == 0xDA) return {0, 0};
        // The stored length includes its own two bytes but not the marker, hence the additional 2.
        At += 2 + size_t(Be16(At + 2));
    }
    return {0, 0};
}

// Stores the picture as a file of the package and puts its tag into the waiting text. While
// counting, a space takes its place. A picture that cannot be converted is left out without an
// error.
void TEpubExport::WritePicture(TDocObject& Object) {
    if (Counting) {
        Pending += u' ';
        return;
    }
    const auto& Convert = FilesHooks().PictureConverter;
    if (!Convert) return;
    // The first picture of a full-page chapter becomes the cover, and CoverId stays set from then
    // on, so later full-page pictures are ordinary ones.
    const bool IsCover = CoverId.empty() && FullPageChapter;
    const bool IsJpeg = Object.Image && !Object.Image->JpegData.empty();
    std::vector<uint8_t> Data;
    std::string Ext = ".png", Type = "image/png";
    // Pictures that already hold JPEG data, and the cover, are asked for as JPEG. If that fails,
    // the data is cleared and the PNG branch below takes over.
    if (IsJpeg || IsCover) {
        if (Convert(Object, 3, Data) && !Data.empty()) {
            Ext = ".jpg";
            Type = "image/jpeg";
        } else {
            Data.clear();
        }
    }
    if (Data.empty()) {
        TNoFourBitPalettes Scope;
        if (!(Convert(Object, 5, Data) && !Data.empty())) return;
    }
    // The number is taken after the conversion has succeeded, so a failed picture leaves no gap.
    const int32_t N = ++PictureCounter;
    const std::string Id = "img" + std::to_string(N);
    const std::string Name = Id + Ext;
    PutPart(Folder + std::string("images/") + Name, std::string(Data.begin(), Data.end()));
    Manifest.push_back("<item id=\"" + Id + "\" href=\"images/" + Name + "\" media-type=\"" +
                       Type + "\"/>");
    if (IsCover) {
        CoverId = Id;
        CoverChapter = Entries[size_t(Chapter)].Name;
    }
    std::string Img = "<img src=\"images/" + Name + "\"";
    if (FullPageChapter) {
        Img += " style=\"height:100%;max-width:100%;\"";
    } else {
        // The shown size at 96 dots per inch, written only where it is not the file's own.
        const TObjectFormat F = ObjectFormatOf(Object);
        // A width of 2880 twips at full scale gives 192 pixels. At least 1 is written, so a tiny
        // picture does not vanish. An unreadable header gives 0 by 0, which cannot equal these
        // values, and the size is then written out.
        const int32_t W = std::max(1, MulDiv(PercentOf(F.Width, F.ScaleX), 96, 1440));
        const int32_t H = std::max(1, MulDiv(PercentOf(F.Height, F.ScaleY), 96, 1440));
        const TSize Own = EncodedPictureSize(Data);
        if (W != Own.cx || H != Own.cy)
            Img += " width=\"" + std::to_string(W) + "\" height=\"" + std::to_string(H) + "\"";
    }
    Raw(Img + " alt=\"" + Name + "\"/>");
}

// Handles the start and the end of a field: anchors, links, note numbers and the font of a SYMBOL
// field. Text is the paragraph being walked and Next the position behind the mark, which may be
// moved on when format records are consumed here.
void TEpubExport::WriteField(TField* Field, bool Start, std::span<const uint8_t> Text,
                             int32_t& Next) {
    const auto NumberIt = FieldNumbers.find(Field);
    // "0" stands for a field that is not in the document's list.
    const std::string Number =
        NumberIt == FieldNumbers.end() ? "0" : std::to_string(NumberIt->second);
    // The format records right behind the mark are in force for what the field writes.
    auto TakeFormats = [&] {
        // Needed where a number is written at the start mark itself: the records that format the
        // field's text come behind it and would otherwise take effect too late. Moving Next keeps
        // WalkText from reading them again.
        while (Next < int32_t(Text.size())) {
            const TTextItem After = TextItemAt(Text, Next);
            if (!(After.IsRecord() && IsCharFormatCode(After.Code))) break;
            Cur[After.Code] = After.Value;
            Next += After.Len;
        }
    };
    switch (Field->Kind) {
    case fkBookmark:
    case fkNoteText:
        if (Start) {
            EpubFlushText();
            Anchor("a" + Number);
            if (Field->Kind == fkNoteText) CurrentNoteText = Field;
        }
        return;
    case fkNoteRef: {
        if (Start) {
            EpubFlushText();
            Anchor("a" + Number);
            // Inside an open link the reference gets its anchor but no link, and its text runs on
            // as part of the outer one.
            if (Link) return;
            std::string Target;
            if (Field->NoteText) {
                const auto It = FieldNumbers.find(Field->NoteText);
                Target = ChapterOfPar(Doc.GetFieldRange(Field->NoteText).From.Par) + "#a" +
                         std::to_string(It == FieldNumbers.end() ? 0 : It->second);
            }
            if (!Counting) Tag("<a href=\"" + EscapeUtf8Attr(Target) + "\">");
            Link = Field;
            // The mark keeps the raised format it has in the text; only a NOTEREF field's
            // number stands on the baseline.
            LinkIsNoteRef = false;
            if (Field->AutoNumbered) {
                // The number is written at once as its own link, for instance "{3}", and the link
                // is closed. The flush has to come before SuppressText is set, or the number would
                // be thrown away with the field's text.
                TakeFormats();
                Pending += u"{" + EpubNoteNumber(Field) + u"}";
                EpubFlushText();
                Tag("</a>");
                EpubFlushText();
                Link = nullptr;
                SuppressText = true;
                Suppressing = Field;
            } else {
                // A mark the user typed keeps its text: the brace opens here, the text follows
                // through WalkText, and the end of the field adds the closing brace.
                Pending += u"{";
            }
        } else if (Suppressing == Field) {
            // What has gathered since the number was written is dropped before normal writing
            // resumes.
            Pending.clear();
            SuppressText = false;
            Suppressing = nullptr;
        } else if (Link == Field) {
            Pending += u"}";
            EpubFlushText();
            Tag("</a>");
            EpubFlushText();
            Link = nullptr;
        }
        return;
    }
    case fkNoteNumber:
        // The note's own mark (its automatic mark inside) links back to the reference.
        return;
    case fkField:
        break;
    default:
        return;
    }
    if (Field->FieldType == ftSymbol) {
        // The waiting text belongs to the font before the field and must be written before Symbol
        // changes what EpubWriteRun looks up. Start and end both pass here, so the end restores
        // the ordinary font.
        EpubFlushText();
        Symbol = Start ? Field : nullptr;
        SymbolFont = NotSet;
        if (Start && FontManager) {
            int32_t Code = 0;
            std::string FontName;
            ParseSymbolCode(Field->Code, Code, FontName);
            if (!FontName.empty())
                SymbolFont =
                    FontManager->RegisterFont(FontName, FontManager->DefaultCharset(), false);
        }
        return;
    }
    // Hyperlinks are links in any case, page and note references when their switch asks for it.
    // Other fields add nothing, and their result is written as plain text.
    const bool IsLink = Field->FieldType == ftHyperlink ||
                        ((Field->FieldType == ftPageRef || Field->FieldType == ftNoteRef) &&
                         FieldHasHyperlinkSwitch(Field));
    if (!IsLink) return;
    if (!Start) {
        // The end of a field that opened no link, because it had no target or stood inside another
        // link, must not close the link of another field.
        if (Link != Field) return;
        if (Suppressing == Field) {
            Pending.clear();
            SuppressText = false;
            Suppressing = nullptr;
        } else {
            if (Field->FieldType == ftNoteRef) Pending += u"}";
            EpubFlushText();
        }
        Tag("</a>");
        EpubFlushText();
        Link = nullptr;
        return;
    }
    if (Link) return;
    std::string Target;
    const TField* NoteRefTarget = nullptr;
    if (Field->FieldType == ftHyperlink) {
        std::string Address, Location, Tip;
        ParseHyperlinkCode(Field->Code, Address, Location, Tip);
        if (!Location.empty())
            Target = BookmarkTarget(Location);
        else if (StartsWithNoCase(Address, "http"))
            Target = Address;
        else if (StartsWithNoCase(Address, "www."))
            Target = "http://" + Address;
    } else if (Field->FieldType == ftPageRef) {
        bool Hyperlink = false, Relative = false;
        std::string Bookmark;
        ParsePageRefCode(Field->Code, Hyperlink, Relative, Bookmark);
        Target = BookmarkTarget(Bookmark);
    } else if (TField* Ref = FindNoteRefTarget(*Field, Doc); Ref && Ref->NoteText) {
        const auto It = FieldNumbers.find(Ref->NoteText);
        Target = ChapterOfPar(Doc.GetFieldRange(Ref->NoteText).From.Par) + "#a" +
                 std::to_string(It == FieldNumbers.end() ? 0 : It->second);
        NoteRefTarget = Ref;
    }
    // Without a target no link is opened, and the field's text is written as it is.
    if (Target.empty()) return;
    EpubFlushText();
    Tag("<a href=\"" + EscapeUtf8Attr(Target) + "\">");
    Link = Field;
    LinkIsNoteRef = false;
    if (NoteRefTarget) {
        LinkIsNoteRef = true;
        // As with a reference in the text, the number is written and the field's own text
        // suppressed. Here the link stays open until the end of the field, which closes it.
        if (NoteRefTarget->AutoNumbered) {
            Pending += u"{" + EpubNoteNumber(NoteRefTarget) + u"}";
            EpubFlushText();
            SuppressText = true;
            Suppressing = Field;
        } else {
            Pending += u"{";
        }
    }
}

WideString TEpubExport::EpubNoteNumber(const TField* Ref) const {
    // A reference without a number counts as 1, and a document without sections uses number format
    // 0.
    const auto It = NoteNumbers.find(Ref);
    const int32_t N = It == NoteNumbers.end() ? 1 : It->second;
    const bool Endnote = Ref->NoteText && Ref->NoteText->NoteKind == 1;
    const TSection* First = Doc.Sections.empty() ? nullptr : Doc.Sections.front().get();
    const int32_t Format = !First    ? 0
                           : Endnote ? First->EndnoteSettings.NumberFormat
                                     : First->FootnoteSettings.NumberFormat;
    return FormatNumberByNfc(N, Format);
}

// Writes the mark at the beginning of a note as a link back to its reference in the text. It needs
// the note that is being written, known from its start mark, and a reference that leads to it;
// inside an open link nothing is written.
void TEpubExport::WriteNoteMark() {
    const auto It = CurrentNoteText ? RefOfNote.find(CurrentNoteText) : RefOfNote.end();
    if (It == RefOfNote.end() || Link) return;
    const TField* Ref = It->second;
    const auto NumberIt = FieldNumbers.find(Ref);
    EpubFlushText();
    Tag("<a href=\"" +
        EscapeUtf8Attr(ChapterOfPar(Doc.GetFieldRange(Ref).From.Par) + "#a" +
                       std::to_string(NumberIt == FieldNumbers.end() ? 0 : NumberIt->second)) +
        "\">");
    Pending += u"{" + EpubNoteNumber(Ref) + u"}";
    EpubFlushText();
    Tag("</a>");
    EpubFlushText();
}

// Tells whether an item ends a line: a section break, a paragraph mark or a special character from
// value 4 up to the page break. WalkText uses it for leading spaces and for a line break with
// nothing behind it.
bool IsLineEnd(const TTextItem& Item) {
    if (Item.Code == rcSectionBreak) return true;
    if (Item.Code != rcSpecialChar) return false;
    return Item.Value == scParMark || (Item.Value >= 4 && Item.Value <= scPageBreak);
}

// Walks the encoded text from From to To and turns each item into waiting text, a change of format
// or a call for fields, symbols and pictures. It leaves the last stretch in Pending, so the caller
// has to flush. Label marks the text of a list label, in which fields and note marks are passed
// over.
void TEpubExport::WalkText(std::span<const uint8_t> Text, int32_t From, int32_t To, bool Label) {
    int32_t Pos = From;
    const int32_t End = std::min<int32_t>(To, int32_t(Text.size()));
    while (Pos < End) {
        const TTextItem Item = TextItemAt(Text, Pos, End);
        // The position for the next round is set before the item is handled, because WriteField
        // may move it further.
        int32_t Next = Pos + std::max<int32_t>(Item.Len, 1);
        if (Item.Code == TTextItem::Plain) {
            const std::span<const uint8_t> Bytes = Text.subspan(size_t(Pos), size_t(Item.Len));
            // Charset 2 marks a symbol font. Its bytes are moved to the range from 0xF000, where
            // such fonts keep their glyphs, so 0xB7 becomes 0xF0B7 and is drawn as a picture.
            if (FontCharsetOf(Cur.Font) == 2) {
                for (const uint8_t B : Bytes)
                    EpubRenderSymbol(char16_t(0xF000 + B));
            } else {
                // Plain bytes are in the code page of the current font. That is another reason why
                // a change of font must reach Cur before the next text is read.
                WideString W = AnsiToWide(
                    std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()),
                    FontCodePage(Cur.Font));
                if (AtLineStart)
                    for (char16_t& C : W) {
                        if (C != u' ') break;
                        C = 0xA0;
                    }
                Pending += W;
            }
            AtLineStart = false;
        } else if (!Item.IsRecord()) {
            // a stray byte
        } else if (IsCharFormatCode(Item.Code)) {
            // A record that repeats the current value does not end the run, which keeps the spans
            // few.
            if (Cur[Item.Code] != Item.Value) {
                EpubFlushText();
                Cur[Item.Code] = Item.Value;
            }
        } else if (Item.Code == rcFieldStart || Item.Code == rcFieldEnd) {
            if (!Label)
                if (TField* F = TControlRecord{Item.Code, Item.Value}.Object<TField>())
                    WriteField(F, Item.Code == rcFieldStart, Text, Next);
        } else if (Item.Code == rcSpecialChar) {
            switch (Item.Value) {
            case scLineBreak: {
                Raw("<br/>");
                const TTextItem After = Next < End ? TextItemAt(Text, Next, End) : TTextItem{};
                // A line break directly before the end of a line would show no empty line in a
                // reader, so a no-break space gives that line a height.
                if (After.IsRecord() && IsLineEnd(After)) Pending += char16_t(0xA0);
                break;
            }
            // XHTML text has no tab stops, so a tab becomes a row of spaces; EpubWriteRun turns
            // all but the last of them into no-break spaces, as they would shrink to one
            // otherwise.
            case scTab: Pending += u"       "; break;
            case scNonBreakingSpace: Pending += char16_t(0xA0); break;
            case scNonBreakingHyphen: Pending += u'-'; break;
            case scEmDash: Pending += char16_t(0x2014); break;
            case scEnDash: Pending += char16_t(0x2013); break;
            case scEnSpace:
            case scEmSpace:
            case scQuarterEmSpace: Pending += u' '; break;
            case scNoteRefMark:
                // The mark inside a note becomes the link back. In the body the reference field
                // has already written the number.
                if (!Label && UnitIsNote && !SuppressText) WriteNoteMark();
                break;
            default: break;
            }
            AtLineStart = IsLineEnd(Item);
        } else if (Item.Code == rcSectionBreak) {
            AtLineStart = true;
        } else if (Item.Code == rcUnicodeChar) {
            const char16_t C = TControlRecord{Item.Code, Item.Value}.UnicodeChar();
            if (FontCharsetOf(Cur.Font) == 2)
                EpubRenderSymbol(C);
            else
                Pending += C;
            AtLineStart = false;
        } else if (Item.Code == rcPicture || Item.Code == rcOLEObject) {
            if (TDocObject* Object = ObjectOfHandle(TControlRecord{Item.Code, Item.Value}.Handle()))
                WritePicture(*Object);
            AtLineStart = false;
        }
        Pos = Next;
    }
}

// Writes one unit as a p element into Line, or counts its runs. It is the one entry to the text
// writer, and it resets Cur, Line and Pending so that nothing passes from one paragraph to the
// next but the waiting anchors.
void TEpubExport::WriteUnit(int32_t UnitIndex) {
    const TUnit& U = Units[size_t(UnitIndex)];
    TPar& P = Doc.Par(U.Par);
    const std::span<const uint8_t> Text = P.Text.Bytes();
    UnitIsNote = UnitIndex >= BodyUnits;
    Cur = DefaultCharFormat;
    // A part after a page break goes on in the format that the records before it have set.
    if (U.From > 0) ApplyCharFormatRecords(Cur, Text, U.From);
    Line.clear();
    Pending.clear();
    if (U.Hidden && UnitIndex < BodyUnits) {
        // A hidden heading writes nothing; its anchors wait for the next paragraph.
        if (!Counting) {
            if (AnchorUnits.count(UnitIndex)) Waiting.push_back("ncx" + std::to_string(UnitIndex));
            int32_t Pos = U.From;
            while (Pos < U.To) {
                const TTextItem Item = TextItemAt(Text, Pos);
                if (Item.Code == rcFieldStart)
                    if (TField* F = TControlRecord{Item.Code, Item.Value}.Object<TField>())
                        if (F->Kind == fkBookmark || F->Kind == fkNoteRef) {
                            const auto It = FieldNumbers.find(F);
                            if (It != FieldNumbers.end())
                                Waiting.push_back("a" + std::to_string(It->second));
                        }
                Pos += std::max<int32_t>(Item.Len, 1);
            }
        }
        return;
    }
    if (!Counting) {
        const TParFormat F = EpubReduceParFormat(P.ParFormat, FullPageChapter);
        const int32_t I = ParStats.IndexOf(F);
        std::string Start = I < 0 || I == BasePar ? std::string("<p>")
                                                   : "<p class=\"p" + std::to_string(I) + "\">";
        // Anchors of hidden headings before this paragraph are placed at its beginning, so links
        // and contents entries arrive at the text that follows the heading.
        for (const std::string& A : Waiting)
            if (Ids.insert(A).second) Start += "<a id=\"" + A + "\"></a>";
        Waiting.clear();
        if (AnchorUnits.count(UnitIndex)) {
            const std::string A = "ncx" + std::to_string(UnitIndex);
            if (Ids.insert(A).second) Start += "<a id=\"" + A + "\"></a>";
        }
        Line = Start;
    }
    // Whether the unit holds more than its paragraph mark.
    bool HasContent = false;
    for (int32_t Pos = U.From; Pos < U.To && !HasContent;) {
        const TTextItem Item = TextItemAt(Text, Pos, U.To);
        if (Item.Chars() > 0 && !(Item.Code == rcSpecialChar && Item.Value == scParMark))
            HasContent = true;
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    // A paragraph cut by page breaks shows its number or bullet once, at its first part.
    const bool WithLabel = U.First && P.HasListLabel();
    if (HasContent || WithLabel) {
        AtLineStart = true;
        if (WithLabel) {
            TPar& LabelPar = *P.LabelPar();
            WalkText(LabelPar.Text.Bytes(), 0, LabelPar.Text.Size, true);
            EpubFlushText();
            // The label has its own format, which must not colour the paragraph's text.
            Cur = DefaultCharFormat;
        }
        WalkText(Text, U.From, U.To, false);
        EpubFlushText();
        // A link that runs on beyond the paragraph is closed here, because an element opened
        // inside p must also end inside it. The rest of the state is cleared for the same reason:
        // the end mark may stand in another paragraph.
        if (Link) {
            Tag("</a>");
            EpubFlushText();
            Link = nullptr;
        }
        SuppressText = false;
        Suppressing = nullptr;
        Symbol = nullptr;
    } else {
        // An empty paragraph keeps its height.
        ApplyCharFormatRecords(Cur, Text, U.To);
        Pending = char16_t(0xA0);
        EpubFlushText();
    }
    if (!Counting) Line += "</p>";
}

// Writes the file of an unjoined entry together with the joined ones behind it, stores it in Parts
// and returns its size in bytes, on which ExportEbook bases the next limit.
int64_t TEpubExport::EpubWriteChapter(int32_t EntryIndex) {
    Chapter = EntryIndex;
    const TEntry& E = Entries[size_t(EntryIndex)];
    FullPageChapter = E.FullPage;
    // The file ends where the next unjoined entry begins. The closing entry is unjoined and starts
    // at Units.size(), so the last file ends there as well.
    int32_t Last = int32_t(Units.size());
    for (size_t J = size_t(EntryIndex) + 1; J < Entries.size(); ++J)
        if (!Entries[J].Joined) {
            Last = Entries[J].First;
            break;
        }
    std::string Out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>\r\n"
        "<meta name=\"Generator\" content=\"Mervolin Word Processor " +
        EscapeUtf8Attr(std::string(ProgramVersionText)) +
        "\"/>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\r\n<title>" +
        EpubEscapeText(E.Title) + "</title>\r\n</head>\r\n" +
        (FullPageChapter ? "<body class=\"nomargin\">" : "<body>") + "\r\n";
    bool AnyParagraph = false;
    for (int32_t U = E.First; U < Last; ++U) {
        WriteUnit(U);
        if (!Line.empty()) {
            Out += Line + "\r\n";
            AnyParagraph = true;
        }
    }
    // Anchors left over from a hidden heading at the end of the file still need a paragraph to
    // stand in. A file with no paragraph gets an empty one, since an XHTML body must not be empty.
    if (!Waiting.empty() || !AnyParagraph) {
        std::string L = "<p>";
        for (const std::string& A : Waiting)
            if (Ids.insert(A).second) L += "<a id=\"" + A + "\"></a>";
        Waiting.clear();
        Out += L + "</p>\r\n";
    }
    Out += "</body>\r\n</html>\r\n";
    // The size is read before the text is moved into Parts.
    const int64_t Size = int64_t(Out.size());
    PutPart(Folder + E.Name, std::move(Out));
    return Size;
}

// ---- Package document and table of contents ---------------------------------------------

std::string TEpubExport::Opf(const std::vector<int32_t>& Chapters) {
    auto Text = [](const WideString& W) { return EpubEscapeText(W); };
    std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
                    "unique-identifier=\"BookId\">\r\n"
                    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                    "xmlns:opf=\"http://www.idpf.org/2007/opf\">\r\n";
    S += "<dc:title>" + Text(Meta[efTitle]) + "</dc:title>\r\n";
    const WideString Author = Meta[efAuthor].empty() ? WideString(u"Anonymous") : Meta[efAuthor];
    S += "<dc:creator opf:file-as=\"" + Text(EpubFileAs(Author)) + "\" opf:role=\"aut\">" +
         Text(Author) + "</dc:creator>\r\n";
    auto Optional = [&](const char* Tag, int Field) {
        if (!Meta[Field].empty())
            S += std::string("<dc:") + Tag + ">" + Text(Meta[Field]) + "</dc:" + Tag + ">\r\n";
    };
    Optional("subject", efSubject);
    Optional("description", efDescription);
    Optional("publisher", efPublisher);
    Optional("date", efDate);
    // The package names this element through "BookId", and Ncx repeats the same value as dtb:uid;
    // the two have to agree for a reader to accept the table of contents.
    S += "<dc:identifier id=\"BookId\">" + Text(Identifier) + "</dc:identifier>\r\n";
    S += "<dc:language>" + Language + "</dc:language>\r\n";
    Optional("coverage", efCoverage);
    Optional("rights", efRights);
    if (!Meta[efPrice].empty())
        S += "<meta name=\"price\" content=\"" + Text(Meta[efPrice]) + "\"/>\r\n";
    if (!CoverId.empty()) S += "<meta name=\"cover\" content=\"" + CoverId + "\"/>\r\n";
    S += "</metadata>\r\n<manifest>\r\n"
         "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\r\n"
         "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\r\n";
    // Manifest and spine must use the same id for a file, so both take it from here: "notes2.html"
    // gives "idnotes2".
    auto IdOf = [](const std::string& Name) { return "id" + fs::path(Name).stem().string(); };
    for (const int32_t C : Chapters)
        S += "<item id=\"" + IdOf(Entries[size_t(C)].Name) + "\" href=\"" +
             Entries[size_t(C)].Name + "\" media-type=\"application/xhtml+xml\"/>\r\n";
    for (size_t F = 0; F < EmbeddedFonts.size(); ++F)
        S += "<item id=\"idfont" + std::to_string(F + 1) + "\" href=\"fonts/" +
             EscapeUtf8Attr(EmbeddedFonts[F].second) +
             "\" media-type=\"application/vnd.ms-opentype\"/>\r\n";
    for (const std::string& Item : Manifest)
        S += Item + "\r\n";
    S += "</manifest>\r\n<spine toc=\"ncx\">\r\n";
    // The spine sets the reading order. The cover's chapter is marked as not linear, since the
    // guide below presents it separately.
    for (const int32_t C : Chapters) {
        const std::string& Name = Entries[size_t(C)].Name;
        S += "<itemref idref=\"" + IdOf(Name) + "\"" +
             (Name == CoverChapter && !CoverId.empty() ? " linear=\"no\"" : "") + "/>\r\n";
    }
    S += "</spine>\r\n";
    if (!CoverId.empty())
        S += "<guide>\r\n<reference type=\"cover\" title=\"Cover image\" href=\"" + CoverChapter +
             "\"/>\r\n</guide>\r\n";
    return S + "</package>\r\n";
}

void TEpubExport::EpubAddNavPoints(std::string& Out, size_t& Next, int32_t Depth, int32_t& Counter,
                               int32_t& MaxDepth) {
    // Writes the entry at Next with everything that belongs below it and leaves Next behind the
    // last entry used. An entry without a title still moves Next on and writes nothing, so the
    // loops that call this come to an end.
    const size_t Index = Next++;
    const TEntry& E = Entries[Index];
    if (E.Title.empty()) return;
    MaxDepth = std::max(MaxDepth, Depth);
    const int32_t N = ++Counter;
    const std::string Indent(size_t(Depth) * 2, ' ');
    Out += Indent + "<navPoint id=\"navpoint-" + std::to_string(N) + "\" playOrder=\"" +
           std::to_string(N) + "\">\r\n" + Indent + "  <navLabel><text>" +
           EpubEscapeText(E.Title) + "</text></navLabel>\r\n" + Indent + "  <content src=\"" +
           EscapeUtf8Attr(E.Name) + "\"/>\r\n";
    // Entries of the notes have no heading and count as body text, level 9.
    const int32_t Level = E.First < BodyUnits ? EpubHeadingLevel(E) : 9;
    // Entries follow as children as long as their level number is larger. With titled levels 0, 1,
    // 1 and 0, the first point holds the next two, and the fourth breaks the loop and stands
    // beside the first. The closing entry is left out by the + 1.
    while (Next + 1 < Entries.size()) {
        const TEntry& After = Entries[Next];
        const int32_t AfterLevel = After.First < BodyUnits ? EpubHeadingLevel(After) : 9;
        // An entry without a title is passed over inside this one, so that a heading after it
        // still nests by its level.
        if (AfterLevel <= Level) break;
        EpubAddNavPoints(Out, Next, Depth + 1, Counter, MaxDepth);
    }
    Out += Indent + "</navPoint>\r\n";
}

std::string TEpubExport::Ncx() {
    std::string Nav;
    size_t Next = 0;
    // The points are built before the head of the file is written, because the depth stated there
    // is known only afterwards.
    int32_t Counter = 0, MaxDepth = 1;
    while (Next + 1 < Entries.size())
        EpubAddNavPoints(Nav, Next, 1, Counter, MaxDepth);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
           "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\r\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" xml:lang=\"" +
           Language + "\" version=\"2005-1\">\r\n<head>\r\n<meta name=\"dtb:uid\" content=\"" +
           EpubEscapeText(Identifier) + "\"/>\r\n<meta name=\"dtb:depth\" content=\"" +
           std::to_string(MaxDepth) +
           "\"/>\r\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\r\n"
           "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\r\n</head>\r\n<docTitle><text>" +
           EpubEscapeText(Meta[efTitle]) + "</text></docTitle>\r\n<navMap>\r\n" + Nav +
           "</navMap>\r\n</ncx>\r\n";
}

// ---- The runs -------------------------------------------------------------------------------

void TEpubExport::Prepare() {
    // List numbers and field positions are brought up to date first, since the labels, link
    // targets and titles written later rely on them.
    Doc.UpdateListNumbers();
    Doc.UpdateFieldPositions();
    for (size_t I = 0; I < Doc.Fields.size(); ++I)
        FieldNumbers[Doc.Fields[I].get()] = int32_t(I);
    LanguageId = Doc.GetMainLanguage();
    Language = EpubLanguageCode(LanguageId);
    Identifier = Meta[efIdentifier];
    // Without an identifier of its own the book gets one made from the current time. It is set
    // here and not in a run, so that every run and both files that state it use the same.
    if (Identifier.empty())
        Identifier = u"zvk" + platform::Utf8ToWide(FormatISODateTime(NowDateTime()));
    // The units must exist before the notes are numbered, as the numbering follows their order,
    // and the statistics come last because they already write the numbers.
    BuildUnits();
    // Automatic note references are numbered in document order, each kind from 1.
    int32_t Counts[2] = {0, 0};
    for (const TUnit& U : Units) {
        const std::span<const uint8_t> Text = Doc.Par(U.Par).Text.Bytes();
        for (int32_t Pos = U.From; Pos < U.To;) {
            const TTextItem Item = TextItemAt(Text, Pos);
            if (Item.Code == rcFieldStart)
                if (TField* F = TControlRecord{Item.Code, Item.Value}.Object<TField>();
                    F && F->Kind == fkNoteRef && !NoteNumbers.count(F)) {
                    if (F->NoteText) RefOfNote[F->NoteText] = F;
                    const int Kind = F->NoteText && F->NoteText->NoteKind ? 1 : 0;
                    NoteNumbers[F] = ++Counts[Kind];
                }
            Pos += std::max<int32_t>(Item.Len, 1);
        }
    }
    ComputeStatistics();
}

// The steps build on each other: division, names, notes, the table from units to files, fonts,
// style sheet, chapters and last the two files that list them all. It changes the run's state
// alone and leaves the statistics as they are, so it can be repeated with another limit.
void TEpubExport::ComposeEpubPackage(int32_t L, TEbookExportInfo& Info) {
    Parts.clear();
    Manifest.clear();
    PictureCounter = 0;
    CoverId.clear();
    CoverChapter.clear();
    Glyphs.clear();
    Ids.clear();
    Waiting.clear();
    AnchorUnits.clear();

    DivideBody(L);
    EpubJoinChapters(L);
    // Counts the entries that begin without a page start in the document, joined ones included.
    // ExportEbook uses the number to judge whether the division is worth undoing for a small book.
    int32_t Soft = 0;
    for (size_t I = 1; I < Entries.size(); ++I)
        if (!EpubIsFullPageChapter(Entries[I]) && !EpubStartsNewPage(Entries[I])) ++Soft;
    // Joined entries point into the file of the entry before them.
    std::string LastName;
    for (TEntry& E : Entries) {
        if (!E.Joined) {
            LastName = E.Name;
            continue;
        }
        // The anchor and the name must use the same unit number: WriteUnit places "ncx" plus the
        // index of the unit, and the table of contents links to it.
        AnchorUnits.insert(E.First);
        E.Name = LastName + "#ncx" + std::to_string(E.First);
    }
    // A book that does not begin with a heading still gets a first entry. If it is the only one it
    // bears the book's title, otherwise a caption in the document's language.
    if (!Entries.empty() && Entries[0].Title.empty()) {
        if (Entries.size() == 1) {
            Entries[0].Title = Meta[efTitle];
        } else {
            static const std::pair<uint16_t, const char16_t*> Captions[] = {
                {0x07, u"Titelblatt"},    {0x0a, u"T\u00edtulo p\u00e1gina"},
                {0x0c, u"Page titre"},    {0x10, u"Titolo pagina"},
                {0x13, u"Titelblad"},     {0x14, u"Tittelblad"},
                {0x16, u"P\u00e1gina de t\u00edtulo"}, {0x1d, u"Titel siden"}};
            Entries[0].Title = u"Title page";
            // The low ten bits are the primary language, so that all countries of a language
            // match: 0x0407 and 0x0807 both give 0x07 and the German caption. English stays for
            // languages not in the table.
            for (const auto& [Primary, Caption] : Captions)
                if ((LanguageId & 0x3FF) == Primary) Entries[0].Title = Caption;
        }
        // The table of contents needs one entry at least.
        if (Entries[0].Title.empty()) Entries[0].Title = u"Title page";
    }
    // The notes, cut at the size limit.
    int32_t NoteEntry = 0;
    // A note larger than the limit gets a file of its own, because the first unit is taken without
    // a test. These entries have no title and so do not appear in the table of contents.
    for (int32_t U = BodyUnits; U < int32_t(Units.size());) {
        TEntry E;
        E.First = U;
        E.Size = Units[size_t(U)].Size();
        ++U;
        while (U < int32_t(Units.size()) && E.Size + Units[size_t(U)].Size() <= L)
            E.Size += Units[size_t(U++)].Size();
        ++NoteEntry;
        E.Name = NoteEntry == 1 ? std::string("notes.html")
                                : "notes" + std::to_string(NoteEntry) + ".html";
        Entries.push_back(std::move(E));
    }
    // Marks the end of the list, so that the entry before it has a First to run up to.
    TEntry Closing;
    Closing.First = int32_t(Units.size());
    Entries.push_back(Closing);

    UnitChapter.assign(Units.size(), 0);
    std::vector<int32_t> Chapters;
    for (size_t I = 0; I + 1 < Entries.size(); ++I) {
        if (!Entries[I].Joined) Chapters.push_back(int32_t(I));
        // A joined entry's units point to the last unjoined entry. The first entry is not joined,
        // so Chapters already holds one when it is asked for.
        for (int32_t U = Entries[I].First; U < Entries[I + 1].First; ++U)
            UnitChapter[size_t(U)] = Chapters.back();
    }

    // The order matters: the style sheet writes the rules of the fonts found here, and the
    // chapters read the NoClass flags that the style sheet sets.
    EmbedFonts();
    PutPart(Folder + std::string("style.css"), StyleSheet());
    Info.TotalSize = Info.LargestChapter = 0;
    for (const int32_t C : Chapters) {
        const int64_t Size = EpubWriteChapter(C);
        Info.TotalSize += Size;
        Info.LargestChapter = std::max(Info.LargestChapter, Size);
    }
    PutPart("META-INF/container.xml",
                     "<?xml version=\"1.0\"?><container version=\"1.0\" "
                     "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                     "<rootfile full-path=\"Ops/content.opf\" "
                     "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    // The package document needs the cover and the picture lines that were gathered while the
    // chapters were written, so it comes after them.
    PutPart(Folder + std::string("toc.ncx"), Ncx());
    PutPart(Folder + std::string("content.opf"), Opf(Chapters));
    Info.SoftBreaks = Soft;
    Info.SizeLimit = L;
    ++Info.Runs;
}

// Lays the parts out as files in a temporary folder, copies the fonts beside them and packs the
// folder into Target. Any failure throws, and the folder goes with Temp.
void TEpubExport::WriteEpubBook(const std::string& Target) const {
    TTempFolder Temp;
    const auto MakeFolderOf = [&](const std::string& File) {
        std::error_code Ec;
        fs::create_directories(fs::path(File).parent_path(), Ec);
        if (Ec) throw EEbookError("Cannot create a temporary folder");
    };
    for (const auto& [Path, Bytes] : Parts) {
        MakeFolderOf(Temp.Path + Path);
        WriteFileOrThrow(Temp.Path + Path, Bytes);
    }
    for (const auto& [Path, Source] : FontCopies) {
        MakeFolderOf(Temp.Path + Path);
        if (!platform::CopyFileData(Source, Temp.Path + Path, true))
            throw EEbookError("Cannot copy the font file \"" + Source + "\"");
    }
    if (!ZipFolder(Temp.Path, Target, "application/epub+zip"))
        throw EEbookError("Cannot create file \"" + Target + "\"");
}

} // namespace

// Info may be null; the numbers of the runs are needed here in any case and then go into a local
// record. Errors arrive as EEbookError.
void ExportEbook(TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Meta,
                 const TEbookSettings& Settings, TEbookExportInfo* Info) {
    TEbookExportInfo Local;
    TEbookExportInfo& I = Info ? *Info : Local;
    I = {};
    TEpubExport Export(Doc, Meta, Settings);
    Export.Prepare();
    // The runs size the chapters in memory; the book is written once, from the last.
    int32_t Limit = FirstSizeLimit;
    Export.ComposeEpubPackage(Limit, I);
    // At least two runs are allowed, as one retry is needed to lower the limit at all.
    const int32_t MaxRuns = std::max(Settings.MaxRuns, 2);
    // A book larger than one file may be, or one with fewer than two breaks of the export's own
    // making, keeps this division. A small book that was cut in more places, say 120000 bytes with
    // three such breaks, is composed anew below without a limit, so that its files part at page
    // starts and full-page pictures alone.
    if (I.TotalSize > MaxChapterSize || I.SoftBreaks < 2) {
        // Lower the limit while a chapter file is too large; a paragraph larger than the limit
        // alone cannot be cut, so the runs end after a few.
        while (I.LargestChapter > MaxChapterSize && I.Runs < MaxRuns) {
            // Rounded to the nearest byte.
            const int32_t Lower = int32_t((int64_t(Limit) * RetryTarget + I.LargestChapter / 2) /
                                          I.LargestChapter);
            // Stops if the limit would not fall any more or would reach zero; another run would
            // bring nothing new.
            if (Lower >= Limit || Lower < 1) break;
            Limit = Lower;
            Export.ComposeEpubPackage(Limit, I);
        }
    } else {
        Export.ComposeEpubPackage(INT_MAX, I);
    }
    Export.WriteEpubBook(FileName);
}

} // namespace mv
