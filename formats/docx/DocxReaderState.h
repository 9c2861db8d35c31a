// The state one DOCX read shares between its package steps (DocxReader.cpp) and its body
// reader (DocxReaderBody.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/Sections.h"
#include "formats/docx/DocxProps.h"
#include "formats/package/XML.h"
#include "foundation/Formats.h"

namespace mv {

class TDoc;
class TPar;
class TField;
class TAutoList;
class TStyleList;
class TUnpackedZip;
class TDocPicture;
struct TDocLoadState;

// A damaged part, bad markup or a broken limit: the read ends with the error message.
class EDocxRead : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sorted element-name table (local names after "w:"), so that the readers dispatch with
// a switch: DocxElement("p") is the index DocxElementIndex gives "w:p".
inline constexpr std::array<std::string_view, 94> DocxElementNames = {"autoHyphenation",
                                                                      "b",
                                                                      "bookmarkEnd",
                                                                      "bookmarkStart",
                                                                      "br",
                                                                      "caps",
                                                                      "col",
                                                                      "color",
                                                                      "cols",
                                                                      "defaultTabStop",
                                                                      "doNotHyphenateCaps",
                                                                      "docDefaults",
                                                                      "drawing",
                                                                      "dstrike",
                                                                      "emboss",
                                                                      "endnotePr",
                                                                      "endnoteRef",
                                                                      "endnoteReference",
                                                                      "evenAndOddHeaders",
                                                                      "fldChar",
                                                                      "fldSimple",
                                                                      "footerReference",
                                                                      "footnotePr",
                                                                      "footnoteRef",
                                                                      "footnoteReference",
                                                                      "headerReference",
                                                                      "highlight",
                                                                      "hyperlink",
                                                                      "hyphenationZone",
                                                                      "i",
                                                                      "imprint",
                                                                      "ind",
                                                                      "instrText",
                                                                      "isLgl",
                                                                      "jc",
                                                                      "keepLines",
                                                                      "keepNext",
                                                                      "kerning",
                                                                      "lang",
                                                                      "lvl",
                                                                      "lvlJc",
                                                                      "lvlPicBulletId",
                                                                      "lvlRestart",
                                                                      "lvlText",
                                                                      "mirrorMargins",
                                                                      "noBreakHyphen",
                                                                      "noEndnote",
                                                                      "noProof",
                                                                      "numFmt",
                                                                      "numPr",
                                                                      "numRestart",
                                                                      "numStart",
                                                                      "numStyleLink",
                                                                      "object",
                                                                      "outline",
                                                                      "outlineLvl",
                                                                      "p",
                                                                      "pPr",
                                                                      "pStyle",
                                                                      "pageBreakBefore",
                                                                      "pgMar",
                                                                      "pgNum",
                                                                      "pgNumType",
                                                                      "pgSz",
                                                                      "pict",
                                                                      "pos",
                                                                      "position",
                                                                      "ptab",
                                                                      "r",
                                                                      "rFonts",
                                                                      "rPr",
                                                                      "rStyle",
                                                                      "sectPr",
                                                                      "shadow",
                                                                      "smallCaps",
                                                                      "softHyphen",
                                                                      "spacing",
                                                                      "start",
                                                                      "strike",
                                                                      "style",
                                                                      "suff",
                                                                      "suppressAutoHyphens",
                                                                      "sym",
                                                                      "sz",
                                                                      "t",
                                                                      "tab",
                                                                      "tabs",
                                                                      "titlePg",
                                                                      "type",
                                                                      "u",
                                                                      "vertAlign",
                                                                      "w",
                                                                      "widowControl",
                                                                      "zoom"};

constexpr int32_t DocxElement(std::string_view Local) {
    for (size_t I = 0; I < DocxElementNames.size(); ++I)
        if (DocxElementNames[I] == Local) return int32_t(I + 1);
    return 0;
}

// The reading state of one call of ReadDocx.
class TDocxReadContext {
public:
    explicit TDocxReadContext(TDocLoadState& State);
    ~TDocxReadContext();
    TDocxReadContext(const TDocxReadContext&) = delete;
    TDocxReadContext& operator=(const TDocxReadContext&) = delete;

    TDocLoadState& State;
    TDoc& Doc;
    const TUnpackedZip* Zip = nullptr;
    std::string Folder; // the load's private folder, "/" at the end

    TXMLContext Ctx;
    TXMLTrees Trees;
    TXML* Types = nullptr;
    TXML* CurPart = nullptr;
    TXML* MainPart = nullptr;
    TXML* FootnotesPart = nullptr;
    TXML* EndnotesPart = nullptr;

    TDocxPropReader Props;
    std::map<std::string, int32_t> ParStyleIds;  // document styles
    std::map<std::string, int32_t> CharStyleIds; // the load's character styles
    std::vector<TCharFormat> ResolvedChar;       // per document style
    std::vector<TParFormat> ResolvedPar;
    TParFormat DefaultPar{};
    TCharFormat DefaultChar{};
    TNoteSettings DocFootnotes{}, DocEndnotes{};
    // The pictures read so far by their package entry, with their scale as read: a picture
    // that many places show is unpacked and decoded once, and copied for the others.
    struct TReadPicture {
        TDocPicture* First = nullptr;
        int32_t ScaleX = 100, ScaleY = 100;
    };
    std::map<std::string, TReadPicture> PicturesByEntry;
    std::map<std::pair<const TXML*, std::string>, std::unique_ptr<TXMLChildIndex>> ChildIndexes;

    // ---- Package (DocxReader.cpp) --------------------------------------------------------
    // Whole read; false when the package holds no word-processing document.
    bool Run();
    // The part whose override carries the media type; EmptyXML when none.
    TXML&
    OpenDocxPartByType(std::string_view Suffix,
                   std::string_view Prefix = "application/vnd.openxmlformats-officedocument.");
    // The part a relationship id of the current part names; EmptyXML when none.
    TXML& OpenDocxRelatedPart(const WideString& Id);
    // The full path of the target of a relationship id of Part ("" when none or refused).
    std::string RelatedFile(const TXML& Part, const WideString& Id);
    // The picture a relationship id of Part names, as a new picture of the document (not yet
    // placed): unpacked and decoded on its first use, copied on later ones. Null when the
    // package lacks it or it is no picture.
    TDocPicture* RelatedPicture(const TXML& Part, const WideString& Id);
    // The target of a relationship as written (external hyperlinks).
    std::string RelationshipTarget(const TXML& Part, const WideString& Id);
    // Parent.FindChildByAttr through an index made on the first look-up of that parent, child
    // name and attribute: a relationship id or note id of each reference costs one look-up.
    TXML& FindChildIndexed(const TXML& Parent, std::string_view ChildName,
                           std::string_view AttrName, std::u16string_view Value);

    // ---- Body (DocxReaderBody.cpp) -------------------------------------------------------
    void ReadDocxStory(const TXML& Container, bool Progress);
    void ReadDocxElement(const TXML& E);
    // A VML picture element (w:pict, w:object) as a picture object; null when none.
    TDocPicture* ReadVmlPicture(const TXML& E);
    // Closes what a read left open (fields, bookmarks) at the end of the body.
    void FinishBody();
    // The body's paragraph list, which paragraph ends append to.
    void StartBody();

private:
    // Body state.
    std::vector<std::unique_ptr<TPar>>* ParList = nullptr;
    TParFormat ParFmt{};
    TCharFormat ParChar{}, RunFmt{}, InForce{};
    struct TComplexField {
        TField* Field = nullptr;
        std::string Instr;
        bool InInstr = false;
        TPar* StartPar = nullptr; // where the result starts
        int32_t StartChars = 0;
    };
    std::vector<TComplexField> FieldStack;
    std::vector<std::pair<int32_t, TField*>> OpenBookmarks; // by id
    // The names of the bookmarks read so far (BookmarkKey): the document's own lookup would
    // scan the text read so far for every bookmark, and mark the field positions current
    // while the reader goes on adding fields.
    std::set<std::u16string> BookmarkKeys;
    TField* PendingMark = nullptr;
    int64_t PicWidth = -1, PicHeight = -1;
    int32_t TocDepth = 0; // TOC fields open on the stack

    // While it lives, a story read apart (a note, a header or footer) fills a paragraph list
    // of its own, read from Part, with the body's state put aside; then all is put back.
    class TStoryScope {
    public:
        TStoryScope(TDocxReadContext& Reader, TXML* Part);
        ~TStoryScope();
        TStoryScope(const TStoryScope&) = delete;
        TStoryScope& operator=(const TStoryScope&) = delete;
        std::vector<std::unique_ptr<TPar>> Pars; // starts with one empty paragraph

    private:
        TDocxReadContext& R;
        std::vector<std::unique_ptr<TPar>>* SavedList;
        TPar* SavedPar;
        TXML* SavedPart;
        TParFormat SavedParFmt;
        TCharFormat SavedParChar, SavedRun, SavedInForce;
        std::vector<TComplexField> SavedStack;
        TField* SavedMark;
        int32_t SavedToc;
    };

    TPar& Cur();
    void NewParagraph();
    void AddRecord(int32_t Code, int32_t Value);
    void AddCharRecord(int32_t Code, int32_t Value, uint8_t Byte);
    void AddSpecial(int32_t Kind) { AddCharRecord(rcSpecialChar, Kind, uint8_t(Kind)); }
    void AddUnicode(char16_t U);
    void ApplyDocxRunFormat();
    void ReadParagraph(const TXML& P);
    void ReadRun(const TXML& R);
    void ReadText(const WideString& Text);
    void ReadSym(const TXML& E);
    void ReadFldChar(const TXML& E);
    void ReadFldSimple(const TXML& E);
    void ReadHyperlink(const TXML& E);
    void ReadBookmarkStart(const TXML& E);
    void ReadBookmarkEnd(const TXML& E);
    void ReadNoteReference(const TXML& E, bool Endnote);
    void ReadSectionEnd(const TXML& SectPr);
    void ReadHeaderFooterRefs(const TXML& SectPr);
    void ReadDrawing(const TXML& E);
    void EndField(TField* Field, TPar* StartPar, int32_t StartChars);
    // Ends the complex fields and the note mark a note or header story left open.
    void CloseOpenFieldsOfStory();
    bool InInstruction() const;
    bool InMain() const;
    TPar* PreviousPar();
};

// "w:" + Local in the program's code page ("" when absent).
inline std::string DocxWAttr(const TXML& E, std::string_view Local) {
    std::string V;
    E.GetWAttr(Local, V);
    return V;
}
// The attribute as written ("" when absent).
inline WideString DocxWideAttr(const TXML& E, std::string_view Name) {
    WideString V;
    E.GetAttr(Name, V);
    return V;
}
// The attribute as UTF-8 ("" when absent).
std::string DocxAttrUtf8(const TXML& E, std::string_view Name);

} // namespace mv
