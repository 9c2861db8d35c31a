// The DOCX reader's package steps: the parts found by media type and by relationship, all
// through the one routine that keeps package names inside the load's private folder;
// settings, theme fonts, document properties, numbering and styles; then the body
// (DocxReaderBody.cpp). A damaged part, markup that is no XML or a broken limit ends the read
// with the error message, and whatever the read had added to the document is taken out again.
#include "formats/docx/DocxReader.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "files/InsertPicture.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadState.h"
#include "files/PackageNames.h"
#include "files/ReaderRoutines.h"
#include "files/UnpackedZip.h"
#include "formats/docx/DocxReaderState.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// The middle of a media type: OpenDocxPartByType puts its Prefix argument in front and the callers
// append the rest, as in WordMl + "settings+xml". Core properties need PackagePrefix in place of
// the usual prefix.
constexpr std::string_view WordMl = "wordprocessingml.";
constexpr std::string_view PackagePrefix = "application/vnd.openxmlformats-package.";

// Must stay in ascending byte order without duplicates, because SortedIndex searches it by
// halving. A value's number is its place in the table, so inserting a name shifts the numbers of
// those after it.
inline constexpr std::array<std::string_view, 51> DocxValueNames = {
    "bar",          "begin",       "beneathText", "bestFit",     "both",        "bullet",
    "cardinalText", "center",      "character",   "chicago",     "clear",       "column",
    "continuous",   "decimal",     "decimalZero", "default",     "docEnd",      "dot",
    "eachPage",     "eachSect",    "end",         "even",        "evenPage",    "first",
    "fullPage",     "heavy",       "hyphen",      "left",        "lowerLetter", "lowerRoman",
    "middleDot",    "none",        "nothing",     "numbering",   "oddPage",     "ordinal",
    "ordinalText",  "page",        "pageBottom",  "paragraph",   "right",       "sectEnd",
    "separate",     "space",       "subscript",   "superscript", "textFit",     "textWrapping",
    "underscore",   "upperLetter", "upperRoman"};

template <size_t N>
int32_t SortedIndex(const std::array<std::string_view, N>& Table, std::string_view Name) {
    // The lower bound may be the end or merely the next greater name, so equality is checked as
    // well. The result counts from 1 ("bar" gives 1, "begin" gives 2), which leaves 0 free to mean
    // an unknown name.
    const auto It = std::lower_bound(Table.begin(), Table.end(), Name);
    return It != Table.end() && *It == Name ? int32_t(It - Table.begin()) + 1 : 0;
}

bool HasChildren(const TXML& E) {
    return E.Count() > 0;
}

// The folder of a part inside the package ("word/" for "word/document.xml").
std::string PartFolder(const std::string& PackagePath) {
    // The slash is kept so that a name can be appended directly. A part at the package root gives
    // the empty string.
    const size_t Slash = PackagePath.rfind('/');
    return Slash == std::string::npos ? std::string() : PackagePath.substr(0, Slash + 1);
}

int32_t ClampedNumber(const TXML& E, int32_t Default, int32_t Lo, int32_t Hi) {
    // The default passes through the clamp too, and Lo must not exceed Hi. With limits 15 and
    // 31680, a "w:val" of 5 becomes 15, and a missing one gives the default.
    return std::clamp(DocxNumberAttr(E, "val", Default), Lo, Hi);
}

// What the document held before the read, so that a failed read leaves nothing of its own.
struct TDocMark {
    // Only sizes are kept, so the undo relies on the read appending to these collections: whatever
    // stands beyond the old size belongs to the read.
    size_t Pars, Fields, Lists, Objects, Sections;
    explicit TDocMark(const TDoc& Doc)
        : Pars(Doc.Paragraphs.size()), Fields(Doc.Fields.size()), Lists(Doc.Lists.size()),
          Objects(Doc.Objects.size()), Sections(Doc.Sections.size()) {}

    void Restore(TDoc& Doc, TDocLoadState& State) const {
        State.FootnotePars.clear();
        State.EndnotePars.clear();
        State.HeaderFooterPars.clear();
        State.OpenFields.clear();
        // At least one paragraph is left even when the mark was 0, as the next steps empty the
        // first one and make it current.
        if (Doc.Paragraphs.size() > Pars) Doc.Paragraphs.resize(std::max<size_t>(Pars, 1));
        if (!Doc.Paragraphs.empty()) {
            // The first paragraph outlives the truncation, so text written into it has to be
            // removed separately. TextChanged follows both size changes, when the paragraph's text
            // and character data agree again.
            TPar& First = *Doc.Paragraphs.front();
            First.Text.SetSize(0);
            First.Chars.SetSize(0);
            First.TextChanged();
        }
        // The current paragraph may be one of those just removed, so it is set again to one that
        // still exists.
        State.CurPar = Doc.Paragraphs.empty() ? nullptr : Doc.Paragraphs.front().get();
        if (Doc.Sections.size() > Sections) {
            Doc.Sections.resize(Sections);
            // SectionsByStart holds plain pointers to sections owned by Doc.Sections. It is
            // rebuilt from the survivors, since pointers to the removed sections would dangle.
            Doc.SectionsByStart.clear();
            for (auto& S : Doc.Sections)
                Doc.SectionsByStart.push_back(S.get());
        }
        for (auto& S : Doc.Sections)
            S->HeaderFooterAreas.fill(nullptr);
        if (Doc.Fields.size() > Fields) Doc.Fields.resize(Fields);
        if (Doc.Lists.size() > Lists) Doc.Lists.resize(Lists);
        if (Doc.Objects.size() > Objects) Doc.Objects.resize(Objects);
    }
};

} // namespace

int32_t DocxElementIndex(std::string_view Name) {
    // Works on the reader's own prefix, which NormalizePrefixes has put in place by the time a
    // part is handed out. The test also ensures at least two characters, so the substr(2) below
    // cannot throw; "w:" alone searches for an empty name.
    if (Name.substr(0, 2) != "w:") return 0;
    return SortedIndex(DocxElementNames, Name.substr(2));
}

int32_t DocxValueIndex(std::string_view Value) {
    return SortedIndex(DocxValueNames, Value);
}

std::string DocxAttrUtf8(const TXML& E, std::string_view Name) {
    WideString V;
    // An absent attribute and an empty one both come out as an empty string; callers that must
    // tell them apart have to ask the element itself.
    if (!E.GetAttr(Name, V)) return {};
    return platform::WideToUtf8(V);
}

// Doc is bound by dereferencing the load state's document, so that must exist beforehand; ReadDocx
// checks it before building the context.
TDocxReadContext::TDocxReadContext(TDocLoadState& LoadState) : State(LoadState), Doc(*LoadState.Doc) {}
TDocxReadContext::~TDocxReadContext() = default;

// ---- Parts -------------------------------------------------------------------------------------

namespace {

// The entry's bytes; false when the package does not list it. A listed entry that cannot be
// unpacked, or that the archive's limits on one entry's size and ratio and on all entries
// together refuse, ends the read.
bool UnpackEntry(const TDocxReadContext& R, const std::string& File, std::vector<uint8_t>& Bytes) {
    // Absence is an ordinary answer, as many parts are optional; only a listed entry that fails to
    // unpack throws. SIZE_MAX adds no tighter bound of the caller's own.
    if (!R.Zip->Has(File)) return false;
    if (!R.Zip->ExtractToMemory(File, Bytes, SIZE_MAX))
        throw EDocxRead("damaged package entry, or one over the archive's limits");
    return true;
}

// Unpacks (once) and parses a part; its relationships join it. EmptyXML when the package does
// not list the part or it is empty; a listed part that cannot be unpacked or parsed, or that
// breaks a limit, ends the read. The part is parsed from memory: nothing but pictures is
// written to the load's folder.
// Namespaces the reader knows, with the prefix by which it looks their names up.
struct TKnownNamespace {
    std::string_view Uri;
    std::string_view Prefix;
};
// WordprocessingML and the relationships each have two URIs, the transitional and the strict one.
// Both map to the same prefix, so the rest of the reader needs no second set of names.
constexpr TKnownNamespace KnownNamespaces[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
};

// The file's prefixes in scope ("" for the default namespace) with the reader's prefix for
// each; a prefix bound to a namespace the reader does not know maps to itself.
using TPrefixMap = std::vector<std::pair<std::string, std::string>>;

const std::string* MappedPrefix(const TPrefixMap& Map, std::string_view Prefix) {
    // Searched from the back because an element's own declarations are appended after the
    // inherited ones: the innermost binding of a prefix wins. Null means that the prefix was not
    // declared.
    for (auto It = Map.rbegin(); It != Map.rend(); ++It)
        if (It->first == Prefix) return &It->second;
    return nullptr;
}

// The qualified name with the reader's prefix for the file's prefix; unchanged when they are
// the same or the prefix is not mapped. Attributes without a prefix are in no namespace.
void RenameQualified(std::string& Name, const TPrefixMap& Map, bool Attribute) {
    const size_t Colon = Name.find(':');
    // With "x" mapped to "w", "x:p" becomes "w:p"; with the default namespace mapped to "w", a
    // plain element "p" becomes "w:p" too. A plain attribute "val" stays as it is.
    if (Colon == std::string::npos && Attribute) return;
    const std::string_view Prefix =
        Colon == std::string::npos ? std::string_view() : std::string_view(Name).substr(0, Colon);
    const std::string* Usual = MappedPrefix(Map, Prefix);
    if (!Usual || *Usual == Prefix) return;
    // Prefix is a view into Name, so the local part is copied out first and Prefix is not used
    // once Name has been assigned.
    const std::string Local = Colon == std::string::npos ? Name : Name.substr(Colon + 1);
    Name = Usual->empty() ? Local : *Usual + ":" + Local;
}

// Elements and attributes the file names with another prefix (or as the default namespace)
// for a namespace the reader knows take the reader's prefix: the reader finds names by their
// prefix, the file's meaning is in the namespace.
void NormalizePrefixes(TXML& E, const TPrefixMap& Outer) {
    if (E.IsComment) return;
    TXMLContext* Ctx = E.Context;
    TPrefixMap Own;
    const TPrefixMap* Map = &Outer;
    if (Ctx && E.FirstAttr >= 0) {
        // Attributes lie in arrays shared by the whole context; an element holds only its
        // inclusive index range, with a negative FirstAttr for none. Declarations are gathered in
        // a pass of their own because they also apply to the element's name and to attributes
        // written before them.
        for (int32_t I = E.FirstAttr; I <= E.LastAttr && size_t(I) < Ctx->XMLAttrNames.size(); ++I) {
            const std::string& A = Ctx->XMLAttrNames[size_t(I)];
            if (A != "xmlns" && A.rfind("xmlns:", 0) != 0) continue;
            const std::string Uri = platform::WideToUtf8(Ctx->XMLAttrValues[size_t(I)]);
            // "xmlns:x" gives "x" by skipping six characters; plain "xmlns" has five and gives the
            // empty prefix, which stands for the default namespace.
            std::string Prefix = A.size() > 5 ? A.substr(6) : std::string();
            std::string Usual = Prefix;
            for (const TKnownNamespace& K : KnownNamespaces)
                if (K.Uri == Uri) Usual = std::string(K.Prefix);
            // The outer map is copied only at the first declaration found here. Elements that
            // declare nothing, by far the usual case, go on sharing their parent's map.
            if (Map == &Outer) {
                Own = Outer;
                Map = &Own;
            }
            Own.emplace_back(std::move(Prefix), std::move(Usual));
        }
    }
    if (!Map->empty()) {
        RenameQualified(E.Name, *Map, false);
        if (Ctx && E.FirstAttr >= 0)
            for (int32_t I = E.FirstAttr; I <= E.LastAttr && size_t(I) < Ctx->XMLAttrNames.size();
                 ++I) {
                std::string& A = Ctx->XMLAttrNames[size_t(I)];
                // The declarations themselves keep their names; only the attributes that use a
                // prefix are renamed.
                if (A != "xmlns" && A.rfind("xmlns:", 0) != 0) RenameQualified(A, *Map, true);
            }
    }
    // The map handed down may be this call's Own, which stays alive until the children are done.
    // The recursion goes as deep as the elements nest.
    for (const auto& C : E.Children())
        NormalizePrefixes(*C, *Map);
}

TXML& LoadPart(TDocxReadContext& R, const std::string& File) {
    if (File.empty()) return EmptyXML();
    // The full file name is the key, so a second request returns the same tree. Trees holds
    // pointers to the roots, so references given out earlier (Types, MainPart, CurPart) stay valid
    // while more parts are added.
    for (const auto& T : R.Trees)
        if (T->FileName == File) return *T;
    std::vector<uint8_t> Bytes;
    if (!UnpackEntry(R, File, Bytes) || Bytes.empty()) return EmptyXML();
    std::unique_ptr<TXML> Root = ParseXML(
        R.Ctx, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    // The limit flag is tested even when a tree came back, so a tree cut short by a limit is not
    // taken for the whole part.
    if (R.Ctx.LimitBroken || !Root) throw EDocxRead("bad markup");
    // Done before the tree is stored, so each part is renamed once and no caller sees the file's
    // own prefixes.
    NormalizePrefixes(*Root, {});
    Root->FileName = File;
    R.Trees.push_back(std::move(Root));
    return *R.Trees.back();
}

TXML& LoadPartWithRels(TDocxReadContext& R, const std::string& PackagePath) {
    const std::string File = ResolvePackageName(R.Folder, PackagePath);
    TXML& Root = LoadPart(R, File);
    // EmptyXML is one shared object and must not be given relationships. A part whose Rels is
    // already set was completed by an earlier call.
    if (&Root == &EmptyXML() || Root.Rels) return Root;
    const size_t Slash = PackagePath.rfind('/');
    const std::string Name =
        Slash == std::string::npos ? PackagePath : PackagePath.substr(Slash + 1);
    // The relationships of "word/document.xml" lie in "word/_rels/document.xml.rels". When the
    // package lacks that entry, Rels points to EmptyXML rather than being null, so the lookup is
    // not repeated.
    const std::string RelsPath = PartFolder(PackagePath) + "_rels/" + Name + ".rels";
    Root.Rels = &LoadPart(R, ResolvePackageName(R.Folder, RelsPath));
    return Root;
}

// The package path of a parsed part ("" for EmptyXML).
std::string PackagePathOf(const TDocxReadContext& R, const TXML& Part) {
    // File names are the load's folder followed by the package path, so cutting off the folder's
    // length leaves the path. This needs Folder to end in a slash, which ReadDocx sees to.
    if (Part.FileName.size() <= R.Folder.size()) return {};
    return Part.FileName.substr(R.Folder.size());
}

} // namespace

namespace {

std::string LowerAscii(std::string S) {
    // Only A to Z change; the bytes of other UTF-8 characters are left alone.
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

// The part whose type only a Default of the content types gives (by its extension): the
// first target of the package's relationships, then of the main part's, that has that
// extension and no Override of its own. Empty when there is none.
std::string PartOfDefaultType(TDocxReadContext& R, const std::u16string& Type) {
    const TXML& Default = R.Types->FindChildByAttr("Default", "ContentType", Type);
    if (&Default == &EmptyXML()) return {};
    const std::string Extension = "." + LowerAscii(DocxAttrUtf8(Default, "Extension"));
    // A missing or empty Extension leaves just the dot, which is no extension to search for.
    if (Extension.size() < 2) return {};
    const TXML& PackageRels = LoadPart(R, ResolvePackageName(R.Folder, "_rels/.rels"));
    // Targets are relative to the folder of the part that owns the relationships: the package root
    // for the first source, the main part's folder for the second. While the main part itself is
    // being looked for, there is no second source yet.
    const std::pair<const TXML*, std::string> Sources[] = {
        {&PackageRels, std::string()},
        {R.MainPart ? R.MainPart->Rels : nullptr,
         R.MainPart ? PartFolder(PackagePathOf(R, *R.MainPart)) : std::string()}};
    for (const auto& [Rels, Folder] : Sources) {
        if (!Rels) continue;
        for (const auto& Rel : Rels->Children()) {
            if (Rel->Name != "Relationship" || DocxAttrUtf8(*Rel, "TargetMode") == "External")
                continue;
            std::string Path;
            // The length test demands at least one character before the extension and keeps the
            // subtraction below it from wrapping round.
            if (!NormalizePackageName(DocxAttrUtf8(*Rel, "Target"), Folder,
                                      TPackageNameKind::PartName, Path) ||
                Path.size() <= Extension.size() ||
                LowerAscii(Path.substr(Path.size() - Extension.size())) != Extension)
                continue;
            // An Override takes precedence over the Default of the extension, so such a part has a
            // type of its own and is passed over. Overrides write names with a leading slash:
            // "word/styles.xml" is looked up as "/word/styles.xml".
            const TXML& Own = R.Types->FindChildByAttr("Override", "PartName",
                                                       platform::Utf8ToWide("/" + Path));
            if (&Own == &EmptyXML()) return Path;
        }
    }
    return {};
}

} // namespace

TXML& TDocxReadContext::OpenDocxPartByType(std::string_view Suffix, std::string_view Prefix) {
    std::u16string Type = platform::Utf8ToWide(std::string(Prefix) + std::string(Suffix));
    // Types must be loaded before the first call. An Override names its part directly, so the
    // search through relationships is made only when no Override has the type.
    const TXML& Override = Types->FindChildByAttr("Override", "ContentType", Type);
    if (&Override == &EmptyXML()) {
        const std::string Path = PartOfDefaultType(*this, Type);
        return Path.empty() ? EmptyXML() : LoadPartWithRels(*this, Path);
    }
    std::string Path;
    if (!NormalizePackageName(DocxAttrUtf8(Override, "PartName"), {}, TPackageNameKind::PartName,
                              Path))
        return EmptyXML();
    return LoadPartWithRels(*this, Path);
}

TXML& TDocxReadContext::FindChildIndexed(const TXML& Parent, std::string_view ChildName,
                                    std::string_view AttrName, std::u16string_view Value) {
    std::string Key(ChildName);
    // The zero character keeps the two names apart in the key, so that "ab" with "c" and "a" with
    // "bc" do not share an index.
    Key += '\0';
    Key += AttrName;
    auto& Index = ChildIndexes[{&Parent, std::move(Key)}];
    // Built at the first query for this parent and name pair and kept afterwards. The key holds
    // the parent's address and the children are not scanned again, so the parent must stay in
    // place and its children unchanged.
    if (!Index) Index = std::make_unique<TXMLChildIndex>(Parent, ChildName, AttrName);
    return Index->Find(Value);
}

std::string TDocxReadContext::RelationshipTarget(const TXML& Part, const WideString& Id) {
    if (!Part.Rels || Id.empty()) return {};
    const TXML& Rel = FindChildIndexed(*Part.Rels, "Relationship", "Id", Id);
    // The target as the package writes it, neither normalized nor checked; RelatedFile turns it
    // into a file name. An unknown id gives the empty string.
    return DocxAttrUtf8(Rel, "Target");
}

std::string TDocxReadContext::RelatedFile(const TXML& Part, const WideString& Id) {
    const std::string Target = RelationshipTarget(Part, Id);
    if (Target.empty()) return {};
    std::string Path;
    // A target is relative to the folder of the part that refers to it: "media/a.png" named in
    // "word/document.xml" is "word/media/a.png". A name that cannot be normalized gives the empty
    // string, which callers treat as no file.
    if (!NormalizePackageName(Target, PartFolder(PackagePathOf(*this, Part)),
                              TPackageNameKind::PartName, Path))
        return {};
    return ResolvePackageName(Folder, Path);
}

TDocPicture* TDocxReadContext::RelatedPicture(const TXML& Part, const WideString& Id) {
    const std::string Entry = RelatedFile(Part, Id);
    if (Entry.empty()) return nullptr;
    // The reader removes no object of the document while it reads, so the first copy lives.
    if (const auto It = PicturesByEntry.find(Entry); It != PicturesByEntry.end()) {
        // The copy is made from the first picture, whose scale may have been changed since for its
        // own place in the text. The scale noted when the entry was first loaded is therefore put
        // back on the copy.
        TDocPicture* Copy = DuplicatePicture(Doc, *It->second.First);
        if (Copy) {
            Copy->ScaleX = It->second.ScaleX;
            Copy->ScaleY = It->second.ScaleY;
        }
        return Copy;
    }
    std::vector<uint8_t> Bytes;
    if (!UnpackEntry(*this, Entry, Bytes)) return nullptr;
    TDocPicture* Picture = AddPictureFromBytes(Doc, Bytes, Entry);
    // Only a picture that was really made is remembered; an entry that gave none is tried again at
    // its next use.
    if (Picture) PicturesByEntry[Entry] = {Picture, Picture->ScaleX, Picture->ScaleY};
    return Picture;
}

TXML& TDocxReadContext::OpenDocxRelatedPart(const WideString& Id) {
    if (!CurPart) return EmptyXML();
    // Ids are unique only within one part's relationships, so CurPart must be the part in which Id
    // was read. The folder is cut off again below because LoadPartWithRels expects a package path.
    const std::string File = RelatedFile(*CurPart, Id);
    if (File.empty()) return EmptyXML();
    return LoadPartWithRels(*this, File.substr(Folder.size()));
}

// ---- Settings, theme and properties ------------------------------------------------------------

namespace {

void ReadSettings(TDocxReadContext& R) {
    TDoc& Doc = R.Doc;
    // The note settings start from the first section's values, so that whatever the settings part
    // leaves unsaid keeps them.
    if (const TSection* First = FirstSection(Doc)) {
        R.DocFootnotes = First->FootnoteSettings;
        R.DocEndnotes = First->EndnoteSettings;
    }
    Doc.HyphenationSettings = TDoc::UnsaidHyphenation;
    const TXML& Settings = R.OpenDocxPartByType(std::string(WordMl) + "settings+xml");
    for (const auto& C : Settings.Children()) {
        const TXML& E = *C;
        switch (DocxElementIndex(E.Name)) {
        case DocxElement("autoHyphenation"):
            Doc.HyphenationSettings[0] = DocxOnOff(E)
                                             ? Doc.HyphenationSettings[0] | TDoc::HyphAutomatic
                                             : Doc.HyphenationSettings[0] & ~TDoc::HyphAutomatic;
            break;
        case DocxElement("doNotHyphenateCaps"):
            // The element forbids what the flag allows, so the sense is reversed: a true value
            // clears HyphCapitals and a false one sets it.
            Doc.HyphenationSettings[0] = DocxOnOff(E)
                                             ? Doc.HyphenationSettings[0] & ~TDoc::HyphCapitals
                                             : Doc.HyphenationSettings[0] | TDoc::HyphCapitals;
            break;
        case DocxElement("hyphenationZone"):
            Doc.HyphenationSettings[1] = ClampedNumber(E, 360, 0, 31680);
            break;
        case DocxElement("defaultTabStop"):
            // Measured in twentieths of a point: 720 is half an inch and 31680 is 22 inches. The
            // lower limit keeps the distance between default tab stops above zero, so a value of 0
            // becomes 15.
            Doc.DefaultTab = ClampedNumber(E, 720, 15, 31680);
            break;
        case DocxElement("evenAndOddHeaders"):
            // The package states this once for the document; here it is kept in the first
            // section's page setup, as is mirrorMargins below.
            if (TSection* First = FirstSection(Doc))
                First->PageSetup.DifferentOddEven = DocxOnOff(E) ? 1 : 0;
            break;
        case DocxElement("mirrorMargins"):
            if (TSection* First = FirstSection(Doc))
                First->PageSetup.MirrorMargins = DocxOnOff(E) ? 1 : 0;
            break;
        case DocxElement("footnotePr"):
            ReadNoteProps(E, R.DocFootnotes);
            break;
        case DocxElement("endnotePr"):
            ReadNoteProps(E, R.DocEndnotes);
            break;
        case DocxElement("zoom"): {
            const std::string Val = DocxWAttr(E, "val");
            TDocLayout& Layout = DocLayout(Doc);
            // Values other than the three named ones, and a missing one, give 0. The percentage is
            // read in any case and clamped: 5 becomes 10, and a missing one gives 100.
            Layout.FitMode = uint8_t(Val == "bestFit"    ? 1
                                     : Val == "textFit"  ? 2
                                     : Val == "fullPage" ? 3
                                                         : 0);
            Layout.Zoom = std::clamp(DocxNumberAttr(E, "percent", 100), 10, 500);
            break;
        }
        default:
            break;
        }
    }
    const TXML& Theme = R.OpenDocxPartByType("theme+xml");
    // A missing link in such a chain of FindChild calls ends in EmptyXML, so without a theme both
    // font names come out empty. They must be known before styles and body are read, since run
    // properties may refer to them.
    const TXML& Fonts = Theme.FindChild("a:themeElements").FindChild("a:fontScheme");
    R.Props.ThemeMinorFont =
        DocxAttrUtf8(Fonts.FindChild("a:minorFont").FindChild("a:latin"), "typeface");
    R.Props.ThemeMajorFont =
        DocxAttrUtf8(Fonts.FindChild("a:majorFont").FindChild("a:latin"), "typeface");
}

void ReadProperties(TDocxReadContext& R) {
    TDoc& Doc = R.Doc;
    const TXML& Core = R.OpenDocxPartByType("core-properties+xml", PackagePrefix);
    for (const auto& C : Core.Children()) {
        const std::string& N = C->Name;
        const WideString& T = C->Text;
        TDateTime Date = 0;
        // A text that is no valid date leaves the document's date as it was, instead of setting it
        // to zero.
        const bool IsDate = ParseISODateTime(platform::WideToUtf8(T), Date);
        if (N == "dc:title")
            Doc.Title = T;
        else if (N == "dc:subject")
            Doc.Subject = T;
        else if (N == "dc:creator")
            Doc.Author = T;
        else if (N == "cp:lastModifiedBy")
            Doc.LastSavedBy = T;
        else if (N == "cp:keywords")
            Doc.Keywords = T;
        else if (N == "dc:description")
            Doc.Comments = T;
        else if (N == "dcterms:created" && IsDate)
            Doc.Created = Date;
        else if (N == "dcterms:modified" && IsDate)
            Doc.Changed = Date;
        else if (N == "cp:lastPrinted" && IsDate)
            Doc.Printed = Date;
    }
    const TXML& App = R.OpenDocxPartByType("extended-properties+xml");
    const auto Number = [](const TXML& E) { return DocxNumber(platform::WideToUtf8(E.Text), 0); };
    // Missing, malformed and negative positions all become 0. The upper end is not checked here
    // against the length of the document.
    R.State.CaretPar = std::max(0, Number(App.FindChild("zvk:caretPosPar")));
    R.State.CaretChar = std::max(0, Number(App.FindChild("zvk:caretPosChar")));
}

// ---- Numbering ----------------------------------------------------------------------------------

struct TAbstractList {
    std::unique_ptr<TAutoList> List;
    // The id of the numbering style that supplies the definition. The styles are not read yet at
    // this point, so ReadStyles follows the link later.
    std::string StyleLink;
};

void ReadNumbering(TDocxReadContext& R, std::map<TAutoList*, std::string>& StyleLinks) {
    TXML& Numbering = R.OpenDocxPartByType(std::string(WordMl) + "numbering+xml");
    if (!HasChildren(Numbering)) return;
    TXML* SavedPart = R.CurPart;
    // Pictures of bullets are named by relationship ids of the numbering part, so it has to be the
    // current part while the levels are read.
    R.CurPart = &Numbering;
    R.Props.PictureBulletOf = [&R, &Numbering](int32_t Id) -> TDocObject* {
        for (const auto& C : Numbering.Children()) {
            // The default -2 keeps a bullet without an id from matching a request for -1.
            if (C->Name != "w:numPicBullet" || DocxNumberAttr(*C, "numPicBulletId", -2) != Id)
                continue;
            return R.ReadVmlPicture(C->FindChild("w:pict"));
        }
        return nullptr;
    };
    // The abstract definitions are collected in a first pass, so a "w:num" finds its own wherever
    // it stands in the part. A repeated id replaces the earlier definition.
    std::map<int32_t, TAbstractList> Abstract;
    for (const auto& C : Numbering.Children()) {
        if (C->Name != "w:abstractNum") continue;
        TAbstractList A;
        A.List = std::make_unique<TAutoList>();
        for (const auto& L : C->Children()) {
            if (L->Name == "w:multiLevelType")
                A.List->SingleLevel = DocxWAttr(*L, "val") == "singleLevel" ? 1 : 0;
            else if (L->Name == "w:lvl")
                ReadListLevel(R.Props, *L, *A.List);
            else if (L->Name == "w:numStyleLink")
                A.StyleLink = DocxWAttr(*L, "val");
        }
        Abstract[DocxNumberAttr(*C, "abstractNumId", -1)] = std::move(A);
    }
    for (const auto& C : Numbering.Children()) {
        if (C->Name != "w:num") continue;
        auto List = std::make_unique<TAutoList>();
        const auto It = Abstract.find(DocxNumberAttr(C->FindChild("w:abstractNumId"), "val", -1));
        if (It != Abstract.end()) {
            // Each number gets a full copy, so overrides on one list do not reach others built on
            // the same definition. A number whose definition is not found keeps a fresh list.
            List->Assign(*It->second.List);
            // The plain pointer stays good after the list moves into Doc.Lists: the move hands
            // over ownership, and the object keeps its address.
            if (!It->second.StyleLink.empty()) StyleLinks[List.get()] = It->second.StyleLink;
        }
        // Set after Assign, so that an id brought along by the copy cannot remain.
        List->ListId = DocxNumberAttr(*C, "numId", -1);
        for (const auto& O : C->Children()) {
            if (O->Name != "w:lvlOverride") continue;
            if (const TXML& Lvl = O->FindChild("w:lvl"); &Lvl != &EmptyXML())
                ReadListLevel(R.Props, Lvl, *List);
            // A start override restarts the level at its value (a list that starts anew).
            const int32_t Level = DocxNumberAttr(*O, "ilvl", -1);
            // Applied after a replacing "w:lvl", so its value wins: a level that starts at 3 with
            // a start override of 1 begins at 1. Without a valid "w:ilvl" the level is -1 and the
            // override is skipped.
            if (const TXML& Start = O->FindChild("w:startOverride");
                &Start != &EmptyXML() && Level >= 0 && Level < ListLevelCount)
                List->Levels[size_t(Level)].Start = std::max(0, DocxNumberAttr(Start, "val", 0));
        }
        R.Doc.Lists.push_back(std::move(List));
    }
    // The callback refers to this function's local reference, so it must not outlive the call.
    R.Props.PictureBulletOf = nullptr;
    R.CurPart = SavedPart;
    R.State.ListTableRead = true;
    R.State.ParagraphListsFinal = true;
}

// ---- Styles
// ---------------------------------------------------------------------------------------

// The formats a paragraph of each style starts from: the style's own, the unset ones filled
// from its base's resolved formats (which hold the base's whole chain). Bases are resolved
// first, so each style costs one step however long the chain of bases.
void ResolveStyleFormats(TDocxReadContext& R, const TStyleList& List) {
    const int32_t N = List.Count();
    R.ResolvedChar.assign(size_t(N), TCharFormat{});
    R.ResolvedPar.assign(size_t(N), TParFormat{});
    std::vector<uint8_t> Done(size_t(N), 0);
    std::vector<int32_t> Pending;
    for (int32_t Start = 0; Start < N; ++Start) {
        // Walks from a style up to its bases, stacking them. If style 0 is based on 2 and 2 on 1,
        // the stack holds 0, 2, 1 and is worked off as 1, 2, 0, each after its base.
        for (int32_t X = Start; List.IsValidIndex(X) && !Done[size_t(X)]; X = List[X].BasedOn) {
            Done[size_t(X)] = 1; // the cycles are gone; this also stops one left behind
            Pending.push_back(X);
        }
        // The stack is emptied before the next start, so a base marked as done in an earlier walk
        // has its resolved formats ready.
        while (!Pending.empty()) {
            const int32_t I = Pending.back();
            Pending.pop_back();
            // Works on copies: the style keeps only the fields it sets itself, and the filled-in
            // formats go to the Resolved arrays under the same index.
            TCharFormat C = List[I].CharFormat;
            TParFormat P = List[I].ParFormat;
            const int32_t B = List[I].BasedOn;
            if (List.IsValidIndex(B) && B != I) {
                CharFormatFillUnset(C, R.ResolvedChar[size_t(B)]);
                MergeParFormat(P, R.ResolvedPar[size_t(B)]);
            }
            R.ResolvedChar[size_t(I)] = C;
            R.ResolvedPar[size_t(I)] = P;
        }
    }
}

void ReadStyles(TDocxReadContext& R, const std::map<TAutoList*, std::string>& StyleLinks) {
    TDoc& Doc = R.Doc;
    ResetCharFormat(R.DefaultChar);
    ResetParFormat(R.DefaultPar);
    // Set before the package's defaults are read, so a size given there replaces it. Being set, it
    // also stands against the program's default size in the fill below.
    R.DefaultChar.Size = 20;
    const TXML& Styles = R.OpenDocxPartByType(std::string(WordMl) + "styles+xml");
    const TXML& Defaults = Styles.FindChild("w:docDefaults");
    ReadParProps(R.Props, Defaults.FindChild("w:pPrDefault").FindChild("w:pPr"), R.DefaultPar);
    ReadRunProps(R.Props, Defaults.FindChild("w:rPrDefault").FindChild("w:rPr"), R.DefaultChar);
    if (const TXML& Lang = Defaults.FindChild("zvk:defLang"); &Lang != &EmptyXML())
        if (const int32_t L = DocxNumber(platform::WideToUtf8(Lang.Text), 0); L > 0)
            Doc.DefaultLanguage = L;
    // Fields the package leaves open take the program's defaults.
    CharFormatFillUnset(R.DefaultChar, R.State.DefaultCharFormat);
    MergeParFormat(R.DefaultPar, R.State.DefaultParFormat);

    // Paragraph styles are built aside and handed to the document only when complete. Numbering
    // styles serve just to find list definitions and go away with this function.
    auto List = std::make_unique<TStyleList>(&Doc);
    TStyleList NumStyles(&Doc);
    std::map<std::string, int32_t> NumStyleIds;
    TStyleList& CharStyles = *R.State.Styles;
    // Links a style to its element between the passes. S points to an object owned through a
    // pointer in the list, so it stays valid while the list grows.
    struct TEntry {
        const TXML* E;
        TStyle* S;
        std::string BasedOn, Next;
        int32_t Index; // in its list
    };
    std::vector<TEntry> ParEntries, Others;
    // Ids first, so that properties may name any style of the part.
    for (const auto& C : Styles.Children()) {
        if (C->Name != "w:style") continue;
        const std::string Type = DocxWAttr(*C, "type");
        const std::string Id = DocxWAttr(*C, "styleId");
        TStyleList* Target = Type == "character"                   ? &CharStyles
                             : Type == "numbering"                 ? &NumStyles
                             : Type == "paragraph" || Type.empty() ? List.get()
                                                                   : nullptr;
        // Other types, such as table styles, are passed over. A style without a type counts as a
        // paragraph style.
        if (!Target) continue;
        auto Style = std::make_unique<TStyle>(Target);
        Style->Name = DocxWAttr(C->FindChild("w:name"), "val");
        if (Style->Name.empty()) Style->Name = Id;
        ResetCharFormat(Style->CharFormat);
        ResetParFormat(Style->ParFormat);
        TStyle* S = Style.get();
        Target->Styles.push_back(std::move(Style));
        const int32_t Index = Target->Count() - 1;
        if (Target == List.get())
            R.ParStyleIds.emplace(Id, Index);
        else if (Target == &CharStyles)
            R.CharStyleIds.emplace(Id, Index);
        else
            NumStyleIds.emplace(Id, Index);
        (Target == List.get() ? ParEntries : Others)
            .push_back({C.get(), S, DocxWAttr(C->FindChild("w:basedOn"), "val"),
                        DocxWAttr(C->FindChild("w:next"), "val"), Index});
    }
    R.State.UsesCharStyles = CharStyles.Count() > 0;
    // Turned on only for this pass: true on/off values in styles become DocxToggle, to be settled
    // along the chain of bases. The document defaults were read before with it off and so hold
    // plain values.
    R.Props.InStyleDef = true;
    for (auto* Entries : {&ParEntries, &Others})
        for (const TEntry& En : *Entries) {
            ReadParProps(R.Props, En.E->FindChild("w:pPr"), En.S->ParFormat);
            ReadRunProps(R.Props, En.E->FindChild("w:rPr"), En.S->CharFormat);
            if (const TXML& Key = En.E->FindChild("zvk:hotKey"); &Key != &EmptyXML())
                En.S->HotKeyCode =
                    uint32_t(std::max(0, DocxNumber(platform::WideToUtf8(Key.Text), 0)));
        }
    R.Props.InStyleDef = false;

    const auto IndexOf = [&](const std::string& Id, int32_t Missing) {
        const auto It = R.ParStyleIds.find(Id);
        return Id.empty() || It == R.ParStyleIds.end() ? Missing : It->second;
    };
    for (const TEntry& En : ParEntries) {
        // An unknown base means none (-1), while an unknown next style below falls back to style
        // 0. Both wait for this loop because a style may name one that comes later in the part.
        En.S->BasedOn = IndexOf(En.BasedOn, -1);
        // Without w:next the next style is the style itself (the writer leaves it out so).
        En.S->NextStyle = En.Next.empty() ? En.Index : IndexOf(En.Next, 0);
    }
    for (int32_t I = 0; I < List->Count(); ++I) {
        (*List)[I].FileNumber = I;
        (*List)[I].ParFormat.Style = I;
    }
    // Must precede ResolveStyleFormats, which copies the formats and would otherwise carry
    // unsettled toggles into the resolved ones.
    ResolveStyleInheritance(*List, R.DefaultChar);

    ResolveStyleFormats(R, *List);
    if (List->Count() > 0) {
        TStyleManager::IdentifyBuiltInStyles(*List);
        Doc.Styles = std::move(List);
    } else {
        Doc.Styles = std::move(List);
        // The package had no paragraph styles, so the document gets the program's normal style.
        // The resolved arrays were sized for an empty list and are filled again to match the new
        // count.
        if (StyleManager) StyleManager->AddNormalStyle(*Doc.Styles);
        R.ResolvedChar.assign(size_t(Doc.Styles->Count()), R.State.DefaultCharFormat);
        R.ResolvedPar.assign(size_t(Doc.Styles->Count()), R.State.DefaultParFormat);
    }

    // Lists that take their definition from a numbering style.
    for (const auto& [ListPtr, Link] : StyleLinks) {
        const auto It = NumStyleIds.find(Link);
        if (It == NumStyleIds.end()) continue;
        // A numbering style names its list through its paragraph format. The source's definition
        // is copied into the linked list, unless the style points back to that same list.
        if (TAutoList* Source = NumStyles[It->second].ParFormat.GetList())
            if (Source != ListPtr) ListPtr->Assign(*Source);
    }
}

} // namespace

// ---- The whole read -----------------------------------------------------------------------------

bool TDocxReadContext::Run() {
    // The callbacks search the maps when they are called, so they can be set up here while the
    // maps are still empty.
    Props.CharStyleOf = [this](std::string_view Id) {
        const auto It = CharStyleIds.find(std::string(Id));
        return It == CharStyleIds.end() ? -1 : It->second;
    };
    Props.ParStyleOf = [this](std::string_view Id) {
        const auto It = ParStyleIds.find(std::string(Id));
        return It == ParStyleIds.end() ? -1 : It->second;
    };
    Props.ListOf = [this](int32_t Number) {
        // Numbers of 0 and below mean no list; WordprocessingML uses a "numId" of 0 to take
        // numbering away.
        const TAutoList* L = Number > 0 ? FindListBySourceId(Doc, Number) : nullptr;
        return L ? int32_t(L->Handle()) : 0;
    };

    // The content types come first, since finding a part by type depends on them. Without them, or
    // without a main part, the result is false rather than an exception, so ReadDocx shows no
    // message.
    Types = &LoadPart(*this, ResolvePackageName(Folder, "[Content_Types].xml"));
    if (!HasChildren(*Types)) return false;
    MainPart = &OpenDocxPartByType(std::string(WordMl) + "document.main+xml");
    if (!HasChildren(*MainPart))
        MainPart = &OpenDocxPartByType(std::string(WordMl) + "template.main+xml");
    if (!HasChildren(*MainPart)) return false;
    FootnotesPart = &OpenDocxPartByType(std::string(WordMl) + "footnotes+xml");
    EndnotesPart = &OpenDocxPartByType(std::string(WordMl) + "endnotes+xml");

    ReadSettings(*this);
    ReadProperties(*this);
    std::map<TAutoList*, std::string> StyleLinks;
    // Numbering comes before the styles because paragraph properties in styles look up their lists
    // through ListOf. StyleLinks carries the opposite dependency, lists defined by styles, over to
    // ReadStyles.
    ReadNumbering(*this, StyleLinks);
    ReadStyles(*this, StyleLinks);

    // Relationship ids in the body belong to the main part, so it becomes current before the body
    // is read.
    CurPart = MainPart;
    StartBody();
    ReadDocxStory(MainPart->FindChild("w:body"), !DocFiles(Doc).NoProgress);
    FinishBody();
    return true;
}

bool ReadDocx(TDocLoadState& State) {
    if (!State.Doc || State.Doc->ParCount() == 0) return false;
    TDoc& Doc = *State.Doc;
    const bool FromFile = State.Options && State.Options->Source == 0;
    // An archive already open is used as it is. The returns up to here come before the mark is
    // taken and have nothing to undo.
    if (!State.ZipArchive && !OpenZipProbe(State)) return false;
    const TDocMark Mark(Doc);
    // The styles the document had, put back when the read fails.
    auto SavedStyles = std::make_unique<TStyleList>(&Doc);
    if (Doc.Styles) SavedStyles->Assign(*Doc.Styles);
    // May run only once, since it moves the saved styles out; each path that calls it returns
    // straight afterwards.
    const auto Undo = [&] {
        Mark.Restore(Doc, State);
        Doc.Styles = std::move(SavedStyles);
    };
    if (!State.CurPar) State.CurPar = LastParagraph(Doc);
    if (!State.Styles) State.Styles = std::make_unique<TStyleList>(&Doc);
    bool Ok = false;
    try {
        TDocxReadContext Reader(State);
        Reader.Zip = State.ZipArchive.get();
        Reader.Folder = State.UnzipFolder;
        // File names are cut into folder and package path by the folder's length, so the slash has
        // to count as part of the folder.
        if (!Reader.Folder.empty() && Reader.Folder.back() != '/') Reader.Folder += '/';
        Ok = Reader.Run();
        if (!Ok) {
            Undo();
            return false;
        }
    } catch (const EAbort&) {
        Undo();
        return false;
    } catch (const std::exception&) {
        Undo();
        if (FromFile) ShowErrorMsg("Error opening document \"" + State.Options->FileName + "\"");
        return false;
    }
    return Ok;
}

} // namespace mv
