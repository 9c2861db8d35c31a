/*
 * Turns XML markup into a tree of nodes and back, decoding UTF-8 to UTF-16 on the way in and
 * escaping it again on the way out. Parsing moves one cursor over a zero-ended copy of the bytes:
 * a tag scan makes a node with its attributes, then a content loop hangs text and children on the
 * innermost open element. Attributes live in the shared context, not in the nodes, so the context
 * has to outlive the trees made with it. A failed lookup returns one shared empty node that the
 * building methods leave unchanged, so calls chain without null checks.
 */
#include "formats/package/XML.h"

#include <algorithm>
#include <filesystem>

#include "foundation/Files.h"
#include "foundation/Links.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"

namespace mv {

namespace {

constexpr char16_t ReplacementChar = 0xFFFD;
// The longest reference the parser looks for a semicolon in ("&#x10FFFF;" and a few zeros).
constexpr size_t MaxReferenceLength = 16;

bool IsSpace(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// Zero counts as an end, so a name cut off by the end of the data stops at the padding.
bool EndsName(char C) {
    return C == 0 || IsSpace(C) || C == '/' || C == '>';
}

void AppendCodePoint(WideString& Out, uint32_t Code) {
    if (Code < 0x10000) {
        Out += char16_t(Code);
    } else {
        // Beyond the 16-bit range the code becomes a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDC00 +
        // 0x200 = 0xDE00.
        Code -= 0x10000;
        Out += char16_t(0xD800 + (Code >> 10));
        Out += char16_t(0xDC00 + (Code & 0x3FF));
    }
}

bool InRange(uint8_t B, uint8_t Lo, uint8_t Hi) {
    return B >= Lo && B <= Hi;
}

// One UTF-8 sequence at P (lead byte >= 0x80); its code and length, or length 0 when the
// bytes are no well-formed sequence (overlong forms and encoded surrogates included).
uint32_t DecodeUtf8(const uint8_t* P, size_t& Len) {
    // The checks run from left to right and stop at the first byte out of range. A zero byte is
    // never a continuation byte, so a sequence cut off by the end of the data is refused before
    // anything behind the zero is read.
    const uint8_t B0 = P[0];
    Len = 0;
    if (InRange(B0, 0xC2, 0xDF)) {
        if (!InRange(P[1], 0x80, 0xBF)) return 0;
        Len = 2;
        return (uint32_t(B0 & 0x1F) << 6) | (P[1] & 0x3F);
    }
    if (InRange(B0, 0xE0, 0xEF)) {
        // The second byte's range depends on the lead: after E0 a byte below A0 would encode a
        // value under 0x800 (overlong), and after ED a byte above 9F would encode a surrogate.
        const uint8_t Lo = B0 == 0xE0 ? 0xA0 : 0x80, Hi = B0 == 0xED ? 0x9F : 0xBF;
        if (!InRange(P[1], Lo, Hi) || !InRange(P[2], 0x80, 0xBF)) return 0;
        Len = 3;
        return (uint32_t(B0 & 0x0F) << 12) | (uint32_t(P[1] & 0x3F) << 6) | (P[2] & 0x3F);
    }
    if (InRange(B0, 0xF0, 0xF4)) {
        // After F0 a second byte below 90 would encode a value under 0x10000 (overlong), and after
        // F4 one above 8F would pass U+10FFFF.
        const uint8_t Lo = B0 == 0xF0 ? 0x90 : 0x80, Hi = B0 == 0xF4 ? 0x8F : 0xBF;
        if (!InRange(P[1], Lo, Hi) || !InRange(P[2], 0x80, 0xBF) || !InRange(P[3], 0x80, 0xBF))
            return 0;
        Len = 4;
        return (uint32_t(B0 & 0x07) << 18) | (uint32_t(P[1] & 0x3F) << 12) |
               (uint32_t(P[2] & 0x3F) << 6) | (P[3] & 0x3F);
    }
    return 0;
}

// A reference's name between "&" and ";": the character it stands for, or -1.
int64_t ReferenceCode(std::string_view Ref) {
    if (Ref == "lt") return '<';
    if (Ref == "gt") return '>';
    if (Ref == "amp") return '&';
    if (Ref == "apos") return '\'';
    if (Ref == "quot") return '"';
    if (Ref.size() < 2 || Ref[0] != '#') return -1;
    // Only the lower-case "x" marks a hexadecimal reference, as XML has it; "&#X41;" is none.
    const bool Hex = Ref[1] == 'x';
    const std::string_view Digits = Ref.substr(Hex ? 2 : 1);
    if (Digits.empty()) return -1;
    int64_t Code = 0;
    for (char C : Digits) {
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (Hex && C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        else if (Hex && C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else
            return -1;
        Code = Code * (Hex ? 16 : 10) + D;
        // Testing after every digit keeps Code small however many digits follow, so the
        // multiplication cannot overflow. "#x41" goes 4, then 4 * 16 + 1 = 65.
        if (Code > 0x10FFFF) return -1;
    }
    return Code;
}

// Decodes text from P up to (not past) Terminator or the end of the data (a zero byte):
// control bytes are dropped, UTF-8 is read (a malformed byte gives U+FFFD and the next byte
// is read afresh, so a bad byte never hides the terminator), and the five predefined and the
// numeric references are expanded. A reference is never looked for past the terminator.
void DecodeText(const uint8_t*& P, char Terminator, WideString& Out) {
    while (*P && *P != uint8_t(Terminator)) {
        const uint8_t B = *P;
        if (B < 32) {
            ++P;
        } else if (B < 128 && B != '&') {
            const uint8_t* Start = P;
            // Plain ASCII is copied as one run. The first byte has already passed these tests, so
            // the run is never empty and the outer loop moves on.
            while (*P >= 32 && *P < 128 && *P != '&' && *P != uint8_t(Terminator))
                ++P;
            Out.append(Start, P);
        } else if (B == '&') {
            const uint8_t* Semi = P + 1;
            // The search gives up at a space, a "<", the terminator or past the length limit, so
            // in "a & b" the ampersand stays text. A name of up to 16 characters between "&" and
            // ";" is still found.
            while (*Semi && *Semi != ';' && *Semi != uint8_t(Terminator) && *Semi != '<' &&
                   !IsSpace(char(*Semi)) && size_t(Semi - P) <= MaxReferenceLength)
                ++Semi;
            if (*Semi != ';') {
                // No reference: the ampersand stands for itself.
                Out += u'&';
                ++P;
                continue;
            }
            const int64_t Code = ReferenceCode(
                std::string_view(reinterpret_cast<const char*>(P + 1), size_t(Semi - P - 1)));
            // An unknown name (-1), a control character or a surrogate adds nothing, yet the whole
            // reference is consumed: "a&foo;b" gives "ab".
            if (Code >= 32 && (Code < 0xD800 || Code > 0xDFFF))
                AppendCodePoint(Out, uint32_t(Code));
            P = Semi + 1;
        } else {
            size_t Len;
            const uint32_t Code = DecodeUtf8(P, Len);
            if (Len == 0) {
                Out += ReplacementChar;
                ++P;
            } else {
                AppendCodePoint(Out, Code);
                P += Len;
            }
        }
    }
}

void TrimSpaces(WideString& S) {
    // Only U+0020 is trimmed, so a no-break space at the edge stays. The tail is erased first,
    // which leaves First valid for the second erase.
    const size_t First = S.find_first_not_of(u' ');
    if (First == WideString::npos) {
        S.clear();
        return;
    }
    S.erase(S.find_last_not_of(u' ') + 1);
    S.erase(0, First);
}

bool StartsWith(std::string_view S, std::string_view Prefix) {
    return S.substr(0, Prefix.size()) == Prefix;
}

// OpenDocument: the elements whose text keeps its leading and trailing spaces.
bool KeepsOpenDocumentSpaces(std::string_view Name) {
    // The prefixes match whole families: "text:bookmark-start" and "text:bookmark-end" both pass,
    // while "text:bookmark-ref" does not.
    return Name == "text:a" || Name == "text:h" || Name == "text:p" || Name == "text:span" ||
           Name == "text:bookmark" || Name == "number:text" ||
           (Name.size() >= 15 &&
            (StartsWith(Name, "text:bookmark-e") || StartsWith(Name, "text:bookmark-s"))) ||
           (Name.size() >= 14 && StartsWith(Name, "text:ref-poin"));
}

// The parser: one pass over the data, with an explicit stack of open elements so that no
// nesting in a file drives recursion.
class TParser {
public:
    TParser(TXMLContext& Context, std::string_view Bytes) : Ctx(Context) {
        // Four zero bytes end every scan, however a construct is cut off.
        Buf.reserve(Bytes.size() + 4);
        Buf.assign(Bytes);
        Buf.append(4, '\0');
        // P points into Buf, so it is set after the last append and Buf must not change from here
        // on. A zero byte within the data ends the parse just as the padding does.
        P = reinterpret_cast<const uint8_t*>(Buf.data());
    }

    std::unique_ptr<TXML> Parse() {
        // Whatever precedes the first element is passed over, be it a byte order mark, a
        // declaration or a comment. The first element becomes the root, and nothing behind its end
        // is read.
        while (*P) {
            while (*P && *P != '<')
                ++P;
            if (!*P) break;
            ++P;
            bool Open = false;
            std::unique_ptr<TXML> Root = ScanTag(nullptr, Open);
            if (Broken) return nullptr;
            if (!Root) continue;
            if (Open && !ScanContent(*Root)) return nullptr;
            return Root;
        }
        return nullptr;
    }

private:
    TXMLContext& Ctx;
    std::string Buf;
    const uint8_t* P = nullptr;
    bool Broken = false;

    void SkipSpaces() {
        while (IsSpace(char(*P)))
            ++P;
    }
    void SkipPastGreater() {
        while (*P && *P != '>')
            ++P;
        if (*P) ++P;
    }

    // A "<!-- zvk:NAME=VALUE -->" comment adds the child NAME with the text VALUE; the value
    // is UTF-8 with references (the writer escapes "&" and "--" that way).
    void ScanComment(TXML* Parent) {
        // P stands just behind "<!--". Without a closing "-->" the comment runs to the end of the
        // data.
        const char* Start = reinterpret_cast<const char*>(P);
        const char* End = Start;
        while (*End && !(End[0] == '-' && End[1] == '-' && End[2] == '>'))
            ++End;
        P = reinterpret_cast<const uint8_t*>(*End ? End + 3 : End);
        std::string_view Body(Start, size_t(End - Start));
        if (!Parent || Body.size() < 6 || Body.substr(1, 4) != "zvk:") return;
        // Drops the one character on each side of the body, the spaces that WriteNode puts there.
        // " zvk:Foo=a=b " becomes "zvk:Foo=a=b", then the node name "zvk:Foo", prefix included,
        // and the value "a=b", since the first "=" splits.
        Body = Body.substr(1, Body.size() - 2);
        const size_t Eq = Body.find('=');
        if (Eq == std::string_view::npos) return;
        // The value is copied so that it ends in a zero byte of its own; DecodeText would
        // otherwise run on into the rest of the document.
        const std::string Value(Body.substr(Eq + 1));
        const uint8_t* V = reinterpret_cast<const uint8_t*>(Value.c_str());
        auto Node = std::make_unique<TXML>(&Ctx, std::string(Body.substr(0, Eq)));
        // Written back, it is a comment again.
        Node->IsComment = true;
        DecodeText(V, '\0', Node->Text);
        Parent->AppendChild(std::move(Node));
    }

    // Declarations, processing instructions, CDATA and other "<!" or "<?" constructs are
    // skipped to their matching ">".
    void SkipConstruct() {
        // Starts at 1 for the "<" already consumed. In a DOCTYPE with an inner "<!ENTITY ...>" the
        // depth rises to 2 and falls back to 1, so the inner ">" does not end the skip.
        int Depth = 1;
        for (; *P; ++P) {
            if (*P == '<') {
                ++Depth;
            } else if (*P == '>') {
                if (Depth == 1) {
                    ++P;
                    return;
                }
                --Depth;
            }
        }
    }

    // After "<": an element (appended to Parent when there is one) with its attributes; Open
    // says whether its content follows. Null for constructs that are no element.
    std::unique_ptr<TXML> ScanTag(TXML* Parent, bool& Open) {
        Open = false;
        const uint8_t* NameStart = P;
        while (!EndsName(char(*P)))
            ++P;
        const std::string_view TagName(reinterpret_cast<const char*>(NameStart),
                                       size_t(P - NameStart));
        if (TagName.empty() || TagName[0] == '!' || TagName[0] == '?') {
            if (TagName == "!--")
                ScanComment(Parent);
            else
                SkipConstruct();
            return nullptr;
        }
        auto Node = std::make_unique<TXML>(&Ctx, std::string(TagName));
        // Inherited before the attributes are read, so that the element's own "xml:space" can
        // override its parent's setting.
        if (Parent) Node->PreserveSpace = Parent->PreserveSpace;
        SkipSpaces();
        while (*P) {
            SkipSpaces();
            // Open stays false here, so the caller does not wait for an end tag.
            if (*P == '/') {
                SkipPastGreater();
                return Node;
            }
            if (*P == '>') {
                ++P;
                Open = true;
                return Node;
            }
            const uint8_t* AttrStart = P;
            while (*P && !IsSpace(char(*P)) && *P != '/' && *P != '=' && *P != '>')
                ++P;
            std::string AttrName(reinterpret_cast<const char*>(AttrStart), size_t(P - AttrStart));
            // Guarantees progress: the name is empty here only at a "=", which this loop consumes,
            // or at the end of the data, which ends the outer loop.
            while (IsSpace(char(*P)) || *P == '=')
                ++P;
            if (*P != '"') continue;
            ++P;
            WideString Value;
            DecodeText(P, '"', Value);
            if (*P == '"') ++P;
            if (AttrName.empty()) continue;
            // Any value but "default" keeps the spaces. The attribute is also stored like the
            // others, so it is written back.
            if (AttrName == "xml:space" && !Ctx.XMLOpenDocumentSpaces)
                Node->PreserveSpace = Value != u"default";
            // All attributes of a tag are added before another node gets any, so during a parse
            // the node's run is never moved within the store.
            Node->AddWideAttr(std::move(AttrName), std::move(Value));
        }
        // The data ended inside the tag: the element is kept with the attributes read so far and
        // has no content.
        return Node;
    }

    void AddTextRun(TXML& Element) {
        WideString Run;
        DecodeText(P, '<', Run);
        const bool Keep =
            Ctx.XMLOpenDocumentSpaces ? KeepsOpenDocumentSpaces(Element.Name) : Element.PreserveSpace;
        // Each run is trimmed on its own, before joining: without kept spaces, "a <b/> c" gives
        // the text "ac".
        if (!Keep) TrimSpaces(Run);
        if (Run.empty()) return;
        // Content nodes keep the order of text and elements. Joined text loses it: "x<b/>y"
        // becomes the text "xy" beside the child b.
        if (Ctx.XMLContentNodes)
            Element.AddChild("content:zvk").Text = std::move(Run);
        else
            Element.Text += Run;
    }

    // The content of Root and of everything inside it, to Root's end tag or the end of the
    // data. False when the nesting went past the limit.
    bool ScanContent(TXML& Root) {
        // The raw pointers stay valid while child lists grow, because each node is a heap object
        // of its own and only the owning pointers move.
        std::vector<TXML*> Open{&Root};
        while (*P && !Open.empty()) {
            TXML& Element = *Open.back();
            if (*P != '<') {
                AddTextRun(Element);
                continue;
            }
            if (P[1] == '/') {
                // The end tag's name is not compared with the start tag's.
                SkipPastGreater();
                Open.pop_back();
                continue;
            }
            ++P;
            bool ChildOpen = false;
            std::unique_ptr<TXML> Child = ScanTag(&Element, ChildOpen);
            if (!Child) continue;
            // Open.size() is the depth of Element, the root being 1, and the child would lie one
            // deeper. With a MaxDepth of 512 a child at depth 512 is accepted and one at 513 ends
            // the parse, even when it is empty.
            if (int32_t(Open.size()) >= Ctx.MaxDepth) {
                Ctx.LimitBroken = Broken = true;
                return false;
            }
            // The child joins the tree before its content is read, so the stack never has to own a
            // node.
            TXML& Added = Element.AppendChild(std::move(Child));
            if (ChildOpen) Open.push_back(&Added);
        }
        // Elements still open when the data ends are no failure; the tree keeps what was read.
        return true;
    }
};

// A "zvk:" comment's value: UTF-8 in which "&" and every "-" that would make "--" (or end
// the comment with "-", next to its closing "-->") are references, which the parser expands.
void AppendCommentValue(std::string& Out, std::u16string_view S) {
    // Escaping comes first. Done after the dashes, it would turn the "&" of "&#45;" into "&amp;"
    // and the reference would read back as plain text.
    std::string Plain;
    AppendEscaped(Plain, S, false);
    for (size_t I = 0; I < Plain.size(); ++I) {
        // "a--b-" becomes "a&#45;-b&#45;": the first dash has another behind it, the second has
        // not, and the last one ends the value.
        if (Plain[I] == '-' && (I + 1 == Plain.size() || Plain[I + 1] == '-'))
            Out += "&#45;";
        else
            Out += Plain[I];
    }
}

void WriteNode(const TXML& Node, std::string& Out) {
    const TXMLContext* Ctx = Node.Context;
    const bool LineBreaks = Ctx && Ctx->XMLWriteLineBreaks;
    // The parser drops control bytes, so these line breaks add no text when the output is read
    // back.
    if (LineBreaks) Out += "\r\n";
    if (Node.IsComment) {
        // The space is needed: the parser recognises a comment only when its tag name is exactly
        // "!--", which a space has to end.
        Out += "<!-- ";
        Out += Node.Name;
        Out += '=';
        AppendCommentValue(Out, Node.Text);
        Out += " -->";
        return;
    }
    Out += '<';
    Out += Node.Name;
    bool HasSpaceAttr = false;
    if (Ctx && Node.FirstAttr >= 0) {
        for (int32_t I = Node.FirstAttr; I <= Node.LastAttr; ++I) {
            const std::string& AttrName = Ctx->XMLAttrNames[size_t(I)];
            HasSpaceAttr |= AttrName == "xml:space";
            Out += ' ';
            Out += AttrName;
            Out += "=\"";
            AppendEscaped(Out, Ctx->XMLAttrValues[size_t(I)], true);
            Out += '"';
        }
    }
    // An element that already carries "xml:space" gets no second one, since a repeated attribute
    // is not well-formed XML.
    if (Ctx && Ctx->XMLWriteSpacePreserve && !HasSpaceAttr && !Node.Text.empty() &&
        (Node.Text.front() == u' ' || Node.Text.back() == u' '))
        Out += " xml:space=\"preserve\"";
    if (Node.Text.empty() && Node.Count() == 0) {
        Out += "/>";
        return;
    }
    Out += '>';
    // Text goes out before all children, wherever its runs stood among them when they were parsed.
    AppendEscaped(Out, Node.Text, false);
    for (const auto& Child : Node.Children())
        WriteNode(*Child, Out);
    if (Node.Count() > 0 && LineBreaks) Out += "\r\n";
    Out += "</";
    Out += Node.Name;
    Out += '>';
}

} // namespace

TXML::TXML(TXMLContext* Ctx, std::string NodeName) : Name(std::move(NodeName)), Context(Ctx) {}

char32_t NextUtf16CodePoint(std::u16string_view Text, size_t& I) {
    const char32_t C = Text[I++];
    if (C >= 0xD800 && C < 0xDC00 && I < Text.size() && Text[I] >= 0xDC00 && Text[I] < 0xE000)
        return 0x10000 + ((C - 0xD800) << 10) + (char32_t(Text[I++]) - 0xDC00);
    if (C >= 0xD800 && C < 0xE000) return ReplacementChar;
    return C;
}

void AppendEscapedChar(std::string& Out, char32_t C, bool InAttr) {
    if (C < 128) {
        switch (C) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += InAttr ? "&quot;" : "\"";
            break;
        case '\'':
            Out += InAttr ? "&apos;" : "'";
            break;
        case '\t':
            Out += InAttr ? "&#9;" : "\t";
            break;
        case '\n':
            Out += InAttr ? "&#10;" : "\n";
            break;
        case '\r':
            Out += InAttr ? "&#13;" : "\r";
            break;
        default:
            if (C >= 32) Out += char(C);
        }
        return;
    }
    // Surrogates are not filtered here; AppendEscaped passes none, as NextUtf16CodePoint has
    // already replaced them.
    if (C == 0xFFFE || C == 0xFFFF) return;
    if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
    } else if (C < 0x10000) {
        // The last continuation byte is common to all lengths and follows below. U+20AC gives E2
        // and 82 here, then AC.
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
    }
    Out += char(0x80 | (C & 0x3F));
}

void AppendEscaped(std::string& Out, std::u16string_view Text, bool InAttr) {
    for (size_t I = 0; I < Text.size();)
        AppendEscapedChar(Out, NextUtf16CodePoint(Text, I), InAttr);
}

TXML& EmptyXML() {
    static TXML Empty;
    // Pointing at itself lets a chain go through Rels after a failed lookup without meeting null.
    Empty.Rels = &Empty;
    return Empty;
}

TXML& TXML::FindChild(std::string_view ChildName) const {
    for (const auto& C : FChildren)
        if (C->Name == ChildName) return *C;
    return EmptyXML();
}

TXML& TXML::FindChildByAttr(std::string_view ChildName, std::string_view AttrName,
                            std::u16string_view Value) const {
    for (const auto& C : FChildren) {
        WideString V;
        if (C->Name == ChildName && C->GetAttr(AttrName, V) && V == Value) return *C;
    }
    return EmptyXML();
}

TXMLChildIndex::TXMLChildIndex(const TXML& Parent, std::string_view ChildName,
                               std::string_view AttrName) {
    for (const auto& C : Parent.Children()) {
        WideString V;
        // emplace leaves an existing key alone, which is what makes the first child of each value
        // win.
        if (C->Name == ChildName && C->GetAttr(AttrName, V)) Children.emplace(std::move(V), C.get());
    }
}

TXML& TXMLChildIndex::Find(std::u16string_view Value) const {
    const auto It = Children.find(std::u16string(Value));
    return It == Children.end() ? EmptyXML() : *It->second;
}

bool TXML::GetAttr(std::string_view AttrName, WideString& Value) const {
    if (!Context || FirstAttr < 0) return false;
    // The end is held to the store's size, so a store holding fewer entries than the node's run is
    // not read past its end. Of two attributes with the same name the first is found.
    const int32_t Last = std::min<int32_t>(LastAttr, int32_t(Context->XMLAttrNames.size()) - 1);
    for (int32_t I = FirstAttr; I <= Last; ++I) {
        if (Context->XMLAttrNames[size_t(I)] == AttrName) {
            Value = Context->XMLAttrValues[size_t(I)];
            return true;
        }
    }
    return false;
}

bool TXML::GetWAttr(std::string_view LocalName, std::string& Value) const {
    WideString V;
    const bool Found = GetAttr("w:" + std::string(LocalName), V);
    Value = Found ? platform::WideToAnsiAcp(V) : std::string();
    return Found;
}

TXML& TXML::AppendChild(std::unique_ptr<TXML> Node) {
    // Node is destroyed on return. The caller gets the empty node back, so whatever it goes on to
    // add there is ignored too.
    if (this == &EmptyXML()) return EmptyXML();
    FChildren.push_back(std::move(Node));
    return *FChildren.back();
}

TXML& TXML::AddChild(std::string ChildName) {
    // The child shares its parent's context. Without one, attributes added to it are ignored.
    return AppendChild(std::make_unique<TXML>(Context, std::move(ChildName)));
}

TXML& TXML::AddWChild(std::string_view LocalName) {
    return AddChild("w:" + std::string(LocalName));
}

void TXML::AddWideAttr(std::string AttrName, WideString Value) {
    if (!Context || this == &EmptyXML()) return;
    auto& Names = Context->XMLAttrNames;
    auto& Values = Context->XMLAttrValues;
    // Another node got attributes since this one's last: move this node's run to the end of
    // the store so that it stays one unbroken run.
    if (FirstAttr >= 0 && size_t(LastAttr) + 1 != Names.size()) {
        // Say this node holds entries 0..1 and another took 2: the two are copied to 3..4, the new
        // one lands at 5, and the run is 3..5.
        const int32_t NewFirst = int32_t(Names.size());
        for (int32_t I = FirstAttr; I <= LastAttr; ++I) {
            Names.push_back(Names[size_t(I)]);
            Values.push_back(Values[size_t(I)]);
        }
        // The old entries stay behind unused, because removing them would shift the indices other
        // nodes hold.
        FirstAttr = NewFirst;
        LastAttr = int32_t(Names.size()) - 1;
    }
    // Names and values grow together, so one index serves both. A name added twice gives two
    // entries.
    Names.push_back(std::move(AttrName));
    Values.push_back(std::move(Value));
    LastAttr = int32_t(Names.size()) - 1;
    if (FirstAttr < 0) FirstAttr = LastAttr;
}

void TXML::AddAttr(std::string AttrName, std::string_view Value) {
    AddWideAttr(std::move(AttrName), platform::AnsiToWideAcp(Value));
}

void TXML::AddWAttr(std::string_view LocalName, std::string_view Value) {
    AddAttr("w:" + std::string(LocalName), Value);
}

void TXML::WriteTo(std::string& Out) const {
    WriteNode(*this, Out);
}

bool TXML::SaveToFile(std::string_view Header) const {
    if (FileName.empty()) return false;
    std::string Out(Header);
    WriteTo(Out);
    const std::string Folder = std::filesystem::path(FileName).parent_path().string();
    // A bare file name has no folder part, and then there is nothing to create.
    if (!Folder.empty()) ForceDirectories(Folder);
    return SaveStringToFile(FileName, Out);
}

std::unique_ptr<TXML> ParseXML(TXMLContext& Context, std::string_view Bytes) {
    // The parser works on its own copy and the nodes own their strings, so Bytes may go once this
    // returns. The tree still depends on Context.
    TParser Parser(Context, Bytes);
    return Parser.Parse();
}

TXML& LoadXMLFile(TXMLContext& Context, const std::string& FileName, TXMLTrees& Trees) {
    platform::TFileInfo Info;
    if (!platform::GetFileInfo(FileName, Info) || !Info.IsRegular()) return EmptyXML();
    platform::TMemoryStream Stream;
    Stream.LoadFromFile(FileName);
    const auto& Bytes = Stream.Bytes();
    std::unique_ptr<TXML> Root = ParseXML(
        Context, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    // Trees is left as it was. Context.LimitBroken tells a tree nested too deeply from data
    // without an element.
    if (!Root) return EmptyXML();
    Root->FileName = FileName;
    // Trees holds pointers, so the returned reference survives later loads that make the vector
    // grow.
    Trees.push_back(std::move(Root));
    return *Trees.back();
}

} // namespace mv
