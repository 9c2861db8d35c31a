// The OpenDocument reader's working state for one read: the parsed parts, the styles as the
// package gives them, and the state of the walk over the body (current paragraph list, list,
// formats, pending master page, deferred text boxes). Its steps live in OdtReader.cpp
// (parts, settings, meta, the work after the body), OdtStyles.cpp, OdtPages.cpp (master
// pages and sections), OdtLists.cpp and OdtBody.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/ReaderText.h"
#include "formats/package/XML.h"
#include "foundation/Formats.h"

namespace mv {

class TAutoList;
class TDoc;
class TField;
class TPar;
class TSection;
struct TDocLoadState;
struct TListLevel;

// A paragraph or text style as the package gives it: the formats it sets itself and those
// completed from its ancestors and the defaults.
struct TOdtStyle {
    std::string Key;  // style:name (automatic styles of styles.xml: with "_zvk_" before it)
    std::string Name; // style:display-name, else style:name
    std::string Parent, Next, MasterPage;
    int32_t OutlineLevel = 9;
    int32_t BasedOn = -1;
    TCharFormat OwnChar{}, Char{};
    TParFormat OwnPar{}, Par{};
};
using TOdtStyles = std::vector<TOdtStyle>;

// What the reader keeps of a list definition it made (the document's list has no room).
struct TOdtListInfo {
    std::u16string Id;        // xml:id
    std::u16string StyleName; // text:style-name
    // Levels whose left indent adds to the paragraph's own instead of replacing it.
    std::array<bool, 9> AddedIndent{};
};

// The number kind of a style:num-format value by its first character: 1 lower-case letters,
// 2 upper-case letters, 3 lower-case Roman, 4 upper-case Roman, 0 Arabic (anything else).
int32_t ODTNumberKind(std::u16string_view Format);
// The list number format of a style:num-format value ("1", "a", "A", "i", "I"); Other for
// anything else.
int32_t OdtListNumberFormat(std::u16string_view Format, int32_t Other);

// Deepest nesting of elements the walker follows; deeper content is left out (the parser
// already refuses trees deeper than its own limit).
constexpr int32_t OdtMaxNesting = 256;

class TODTReadContext {
public:
    explicit TODTReadContext(TDocLoadState& State);
    ~TODTReadContext();
    TODTReadContext(const TODTReadContext&) = delete;
    TODTReadContext& operator=(const TODTReadContext&) = delete;

    // The whole read; raises on a damaged package.
    void Run();

    // ---- Parts and attributes (OdtReader.cpp) -------------------------------------------
    TXML& LoadPart(std::string_view Name, bool XMLContentNodes);
    static std::u16string Attr(const TXML& Node, std::string_view Name);
    static bool HasAttr(const TXML& Node, std::string_view Name);
    static std::string Utf8(std::u16string_view Text);
    int32_t Twips(const TXML& Node, std::string_view Name) const;
    void ReadSettings(TXML& Settings);
    void ReadMeta(TXML& Meta);
    void DropTrailingParagraph();
    void ODTBindOutlineLinks();
    void ODTResolveChapterRefs();

    // ---- Styles (OdtStyles.cpp) ----------------------------------------------------------
    void ODTReadStyles();
    void ODTReadStyle(TXML& Element, bool Automatic, bool Prefix);
    void ODTApplyProperties(const TXML& Props, TParFormat& Par, TCharFormat& Char);
    // The index of the last style whose key is Name (automatic lists: "_zvk_" before it while
    // a header or footer is read); -1 for an empty name or none.
    int32_t ODTFindStyle(const TOdtStyles& List, bool Automatic, std::string_view Name) const;
    void ODTShiftTabsByIndent(TParFormat& Par) const;
    std::string ODTBuildDateFormat(std::u16string_view StyleName) const;
    int32_t FontOfName(std::u16string_view Name);
    void ReadNotesConfiguration();

    // ---- Page layouts, master pages and sections (OdtPages.cpp) --------------------------
    void MasterPageAtParStart(const TOdtStyle* Style, const TParFormat& Resolved);
    void TableStyleCheck(const TXML& Element);
    void ODTApplyMasterPage(const std::string& Name, TSection& Section);
    void ODTReadHeaderFooter(const TXML& Element, int Area, TSection& Section,
                          const TSection* Previous);
    void ODTReadColumns(const TXML& Props, TSection& Section);
    void ReadSection(TXML& Element);
    // The paragraph end of the body paragraph Index becomes a break closing Section.
    void EndParagraphWithSectionBreak(TPar& Par, TSection& Section);
    TSection& AppendSection(const TSection* FormatOf, int32_t BreakKind);

    // ---- Lists (OdtLists.cpp) ------------------------------------------------------------
    void ODTReadList(TXML& Element);
    void ODTReadListItem(TXML& Element);
    void ReadListLevels(const TXML& ListStyle, TAutoList& List);
    // The label position of a level; true when its left indent adds to the paragraph's.
    bool ODTReadLevelPosition(const TXML& Props, TListLevel& Level);
    void ApplyParagraphList(TParFormat& Par, const TOdtStyle* Style);
    void ReadOutlineStyle();
    // A picture of the package by its href; null when refused, absent or unreadable.
    class TDocPicture* LoadPackagePicture(std::u16string_view Href);

    // ---- Body (OdtBody.cpp) --------------------------------------------------------------
    void ODTReadElements(const TXML& Element);
    void ODTReadParagraph(TXML& Element);
    void ODTAppendText(std::u16string_view Text);
    // Characters without special ones: bytes of the font's code page, runs of another page in
    // the font's variant for that page, other characters as Unicode records.
    void PutCodePageRuns(std::u16string_view Text, int32_t Font);
    void ODTEmitFormatChanges();
    void NewParagraph();
    void ReadSpan(const TXML& Element);
    void ReadLink(const TXML& Element);
    void ReadBookmark(const TXML& Element, int Kind);
    void ReadFrame(const TXML& Element);
    void ODTReadNote(const TXML& Element, bool Endnote);
    TField* ODTStartField(int32_t Type, std::string Code);
    void ODTFinishField(const TXML& Element, TField* Field);
    // A whole field: with the number switch of style:num-format, or with the code as given.
    void ODTReadNumberField(const TXML& Element, int32_t Type);
    void ODTReadPlainField(const TXML& Element, int32_t Type, std::string Code);
    // The mark of a note: the automatic number, or the citation's own text ("?" when empty).
    void ODTReadNoteCitation(const TXML& Citation, bool AutoNumbered);
    std::string NumberSwitch(const TXML& Element) const;
    std::string DateSwitch(const TXML& Element) const;
    void ReadTableOfContents(const TXML& Element);
    void PutChar(int Code, int32_t Value);
    void PutRecord(int Code, int32_t Value);

    TDocLoadState& State;
    TDoc& Doc;
    TReaderText Out;
    TXMLContext Xml;
    TXMLTrees Trees;
    TXML* Content = nullptr;
    TXML* StylesPart = nullptr;

    bool Fragment = false;
    int Region = 0; // 0 body, 1 footnote, 2 endnote, 3 header or footer
    bool TabsRelative = true;
    TOdtStyles DocStyles, TextStyles, AutoPar, AutoText;

    // The paragraph list being filled (the body, or a note's or header's story).
    std::vector<std::unique_ptr<TPar>>* Pars = nullptr;

    TAutoList* CurList = nullptr;
    int32_t ListDepth = -1;
    bool ItemPending = false, ListHeader = false;
    std::map<const TAutoList*, TOdtListInfo> ListInfo;

    bool InsidePar = false;
    std::vector<TXML*> Deferred;
    bool ReadingDeferred = false;

    // The body element whose children advance the load's progress.
    const TXML* ProgressElement = nullptr;

    std::string PendingMaster;
    bool HasPendingMaster = false;
    int32_t Nesting = 0;
    int32_t TocLevel = 9;
    bool InToc = false, InSection = false, ChapterSeen = false;
    std::map<const TField*, int32_t> LinkTocLevels;

    TCharFormat Base{}, RunFormat{}, Written{};
    // The start of a note's first paragraph, carried into it.
    TMemory NoteMarkText, NoteMarkChars;
    bool HasNoteMark = false;
};

// A story of its own (a note, a header or footer) read into Story: the region, the paragraph
// list and the paragraph being filled are the story's for the scope's lifetime.
class TOdtStoryScope {
public:
    TOdtStoryScope(TODTReadContext& Reader, int Region);
    ~TOdtStoryScope();
    TOdtStoryScope(const TOdtStoryScope&) = delete;
    TOdtStoryScope& operator=(const TOdtStoryScope&) = delete;

    std::vector<std::unique_ptr<TPar>> Story;

private:
    TODTReadContext& R;
    int SavedRegion;
    bool SavedInside;
    std::vector<std::unique_ptr<TPar>>* SavedPars;
    TPar* SavedCur;
};

} // namespace mv
