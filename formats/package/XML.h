// The small XML engine under the package formats: reads one file into a tree of TXML nodes,
// looks children and attributes up by exact name, builds trees node by node and writes them
// back as UTF-8. It knows no namespaces ("w:p" is just a name), no DTDs and no CDATA; a few
// switches adapt its whitespace handling to the formats, and comments of the form
// "zvk:NAME=VALUE" carry the program's own values inside standard parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

class TXML;
using TXMLTrees = std::vector<std::unique_ptr<TXML>>;

// The attribute store and the switches of one reader's or writer's run. A node's attributes
// are the entries FirstAttr..LastAttr of the store, so indices mean nothing once the context
// is gone; the component that parses or builds trees owns the context for as long as it
// uses them.
struct TXMLContext {
    std::vector<std::string> XMLAttrNames;
    std::vector<WideString> XMLAttrValues;
    // Writer: "xml:space" "preserve" on elements whose text begins or ends with a space.
    bool XMLWriteSpacePreserve = false;
    // Writer: CR LF before every element and before the end tag of an element with children.
    bool XMLWriteLineBreaks = false;
    // Parser: each run of character content becomes a child "content:zvk".
    bool XMLContentNodes = false;
    // Parser: the element name, not "xml:space", decides which text keeps its edge spaces.
    bool XMLOpenDocumentSpaces = false;
    // Parser: elements nested deeper than this end the parse, which then gives no tree and
    // sets LimitBroken (a file could otherwise make every later walk of the tree recurse
    // without bound).
    int32_t MaxDepth = 512;
    bool LimitBroken = false;
};

// One element (or comment) with its children in document order. A node owns its children.
class TXML {
public:
    explicit TXML(TXMLContext* Context = nullptr, std::string Name = {});
    TXML(const TXML&) = delete;
    TXML& operator=(const TXML&) = delete;

    std::string Name; // the qualified name as written, e.g. "w:p"
    WideString Text;  // the character content (runs joined, see the parser)
    int32_t FirstAttr = -1, LastAttr = -1;
    bool PreserveSpace = false;
    std::string FileName; // on a root: the file it was read from or is to be written to
    TXML* Rels = nullptr; // on the root of a package part: its relationships' root
    bool IsComment = false;
    TXMLContext* Context = nullptr;

    int32_t Count() const { return int32_t(FChildren.size()); }
    TXML& Child(int32_t Index) const { return *FChildren[size_t(Index)]; }
    const std::vector<std::unique_ptr<TXML>>& Children() const { return FChildren; }

    // Lookups never create anything and give EmptyXML() when nothing matches, so that they
    // chain.
    TXML& FindChild(std::string_view ChildName) const;
    TXML& FindChildByAttr(std::string_view ChildName, std::string_view AttrName,
                          std::u16string_view Value) const;
    // The value is left untouched when the attribute is absent.
    bool GetAttr(std::string_view AttrName, WideString& Value) const;
    // "w:" + LocalName in the system code page; the value is cleared when absent.
    bool GetWAttr(std::string_view LocalName, std::string& Value) const;

    // Building. Adding to EmptyXML() does nothing (and AddChild gives EmptyXML() back).
    TXML& AddChild(std::string ChildName);
    TXML& AddWChild(std::string_view LocalName);
    void AddAttr(std::string AttrName, std::string_view Value); // system code page
    void AddWideAttr(std::string AttrName, WideString Value);
    void AddWAttr(std::string_view LocalName, std::string_view Value);
    // Takes over a node built or parsed elsewhere as the last child.
    TXML& AppendChild(std::unique_ptr<TXML> Node);

    // The node and its subtree as UTF-8 markup, appended to Out.
    void WriteTo(std::string& Out) const;
    // Header bytes, then the node, to FileName (its folders made first); false when the file
    // could not be written.
    bool SaveToFile(std::string_view Header) const;

private:
    std::vector<std::unique_ptr<TXML>> FChildren;
};

// FindChildByAttr for many values of one attribute: the children of a node with a name, by
// that attribute's value (the first child of each value, as FindChildByAttr finds it), found
// in one pass over the children. It holds pointers into the tree, which must not change
// while it is used.
class TXMLChildIndex {
public:
    TXMLChildIndex(const TXML& Parent, std::string_view ChildName, std::string_view AttrName);
    // EmptyXML() when no child has that value.
    TXML& Find(std::u16string_view Value) const;

private:
    std::unordered_map<std::u16string, TXML*> Children;
};

// The node every failed lookup returns: no name, text, children or attributes; its Rels is
// itself.
TXML& EmptyXML();

// Parses markup; null when it holds no element or broke a limit of the context.
std::unique_ptr<TXML> ParseXML(TXMLContext& Context, std::string_view Bytes);
// Reads and parses a file; its root (FileName set) joins Trees, which owns it. EmptyXML()
// when the file does not exist, holds no element or broke a limit. Read errors raise the
// stream exceptions.
TXML& LoadXMLFile(TXMLContext& Context, const std::string& FileName, TXMLTrees& Trees);

// The escaping of the markup the program writes (XML parts and HTML pages).
// The code point at I of UTF-16 text, I advanced past it: a surrogate pair is one code point,
// a lone surrogate U+FFFD.
char32_t NextUtf16CodePoint(std::u16string_view Text, size_t& I);
// Appends one code point as UTF-8: "&", "<" and ">" as references; in an attribute value
// (InAttr) also both quotes, and tab, LF and CR (which a reader would turn into spaces). The
// control characters XML 1.0 forbids, and U+FFFE and U+FFFF, are left out.
void AppendEscapedChar(std::string& Out, char32_t C, bool InAttr);
// The same for every code point of UTF-16 text.
void AppendEscaped(std::string& Out, std::u16string_view Text, bool InAttr);

} // namespace mv
