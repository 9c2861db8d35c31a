// The state of one DOCX write, shared by the package writer (DocxWriter.cpp) and the body
// writer (DocxWriterBody.cpp). Private to the DOCX writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Doc.h"
#include "formats/docx/DocxProps.h"
#include "formats/package/XML.h"
#include "foundation/Formats.h"
#include "platform/base/Streams.h"

namespace mv {

class TSaveState;
class TAutoList;
class TDocObject;
class TField;
class TSection;

// Namespaces and relationship types of the package (the standard identifiers).
namespace docxns {
inline constexpr const char* W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* R =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* RelTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr const char* A = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* Pic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* TypePrefix = "application/vnd.openxmlformats-officedocument.";
} // namespace docxns

inline std::string DocxNum(int64_t N) {
    return std::to_string(N);
}

class TDocxWriteContext {
public:
    explicit TDocxWriteContext(TSaveState& State);
    ~TDocxWriteContext();
    TDocxWriteContext(const TDocxWriteContext&) = delete;
    TDocxWriteContext& operator=(const TDocxWriteContext&) = delete;

    TSaveState& State;
    TDoc& Doc;
    std::string Folder; // the private folder the parts are written to, with a trailing "/"

    // Attribute stores: one for the parts kept as trees, one for the streamed body, which is
    // emptied after every paragraph written out.
    TXMLContext Xml;
    TXMLContext BodyXml;
    std::vector<std::unique_ptr<TXML>> Roots; // every part and relationships root
    TXML* ContentTypes = nullptr;
    TXML* Main = nullptr;    // w:document (its body is streamed, see BodyOut)
    TXML* Current = nullptr; // the part that receives picture relationships
    std::vector<std::string> Defaults;

    int32_t RelCounter = 0;
    int32_t PictureCounter = 0;
    int32_t HeaderCounter = 1, FooterCounter = 1;
    int32_t FootnoteId = 0, EndnoteId = 0;
    TXML* Footnotes = nullptr;
    TXML* Endnotes = nullptr;

    // Styles: ids and the formats resolved along the based-on chains.
    std::vector<std::string> StyleIds;
    std::vector<TCharFormat> StyleChar;
    std::vector<TParFormat> StylePar;
    int32_t FootnoteRefStyle = -1, EndnoteRefStyle = -1;
    bool InFootnoteRef = false, InEndnoteRef = false;
    TCharFormat DefaultChar{};

    // Lists in use (numbered 1, 2, ... in list-table order) and picture bullets.
    std::vector<const TAutoList*> UsedLists;
    std::unordered_map<int32_t, int32_t> ListNumbers; // list handle -> number
    std::vector<const TDocObject*> BulletPictures;
    // Bookmark ids, numbered in the order the bookmarks start in the text, so that a document
    // saved, opened and saved again gives every bookmark the same id.
    std::unordered_map<const TField*, int32_t> FieldNumbers;
    int32_t FieldNumber(const TField& F) {
        return FieldNumbers.try_emplace(&F, int32_t(FieldNumbers.size())).first->second;
    }
    TDocxPropWriter PropWriter;

    // The streamed body: markup waiting to be written to word/document.xml.
    std::string BodyOut;
    std::unique_ptr<platform::TFileStream> BodyFile;

    // ---- Package (DocxWriter.cpp) ----
    // A new part root named Name (the part's path with "/") with its Override.
    TXML& AddPart(const std::string& Name, const std::string& RootName,
                  const std::string& ContentType);
    void AddDocxOverride(const std::string& Name, const std::string& ContentType);
    void AddDocxDefault(const std::string& Extension, const std::string& ContentType);
    // The relationship id of Target from Part (an internal target already related is reused).
    std::string AddDocxPartRelationship(TXML& Part, const std::string& Type, const std::string& Target,
                                bool External = false);
    // The nine namespace declarations of the main, header, footer, notes and numbering roots.
    void AddMainNamespaces(TXML& Root);
    // Writes a file of the package folder (its folders made first).
    void SaveBytes(const std::string& Name, const std::vector<uint8_t>& Bytes);

    // ---- Body (DocxWriterBody.cpp) ----
    // Writes the paragraphs of Range into Container (null: the streamed body) with Part as the
    // part that receives relationships.
    void WriteDocxRange(TDocRange Range, TXML* Container, TXML& Part);
    // The range saved reaches the end of the section's last paragraph.
    bool RangeReachesSectionEnd(const TSection& Section) const;
    TSection* SectionOfRangeEnd(const TDocRange& Range);
    // A w:sectPr child of Parent for Section, with its header and footer parts.
    void WriteSectPr(TSection& Section, TXML& Parent);
    // An image file of the package for Object and its relationship from the current part;
    // empty when the picture yields no image.
    std::string AddImage(TDocObject& Object);
    // Appends finished body markup; written to the file in large blocks.
    void StreamBody(const TXML& Node);
    void FlushBody(bool Final);
};

} // namespace mv
