// The DOCX writer's package: content types, relationships, document properties, settings,
// styles and numbering, and the packing of the part folder into the saved file.
#include "formats/docx/DocxWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "files/WriterOutput.h"
#include "formats/docx/DocxWriterContext.h"
#include "formats/package/Zip.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/Options.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// Builds a DOCX package in a private temporary folder and then zips that folder into the save's
// output. WriteDocx makes a context and a package writer. The writer registers each part as an XML
// tree in the context's root list, while content types and relationships gather in trees of their
// own. The body is the exception: it is streamed to its own file, and the remaining trees are
// written after it, once nothing can be added to them. Lists and styles get their numbers and ids
// before numbering, styles and body are written, because these refer to one another by them. Note
// reference styles join the document for the write and are taken out again afterwards.
constexpr const char* XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
constexpr const char* RelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// Built-in ids of the temporary note reference styles.
constexpr int32_t FootnoteReferenceId = 38, EndnoteReferenceId = 42;

// Keeps a value of this program's own as an XML comment node, so that it travels in the part
// without being an element other readers would have to know. Value is taken to be in the system
// code page.
void AddComment(TXML& Parent, const std::string& Name, const std::string& Value) {
    TXML& C = Parent.AddChild(Name);
    C.IsComment = true;
    C.Text = platform::AnsiToWideAcp(Value);
}

// A child with text content (system code page or UTF-16).
TXML& AddText(TXML& Parent, const std::string& Name, const WideString& Text) {
    TXML& E = Parent.AddChild(Name);
    E.Text = Text;
    return E;
}

// The element's start tag and end tag as the XML writer writes them around its children.
void SplitTags(const TXML& Root, const std::string& Inner, std::string& Start, std::string& End) {
    // Root is written out once as a skeleton and cut at the empty element Inner. For a document
    // holding a body with the mark inside, Start ends with the body's start tag and End begins
    // with its end tag. Attributes added to Root after this call are not in Start.
    std::string All;
    Root.WriteTo(All);
    const std::string Mark = "<" + Inner + "/>";
    const size_t P = All.find(Mark);
    Start = All.substr(0, P);
    End = All.substr(P + Mark.size());
}

// The on/off fields of the character format (bold to double strike, small capitals to
// engrave).
bool IsOnOffCharField(int Field) {
    // The two range tests rely on the order of the cf constants. A field moved or inserted between
    // these bounds changes what counts as on/off.
    return (Field >= cfBold && Field <= cfDoubleStrike) ||
           (Field >= cfSmallCaps && Field <= cfEngrave);
}

// The temporary note reference styles join the document's style list for the write and leave
// it on every path.
class TTempStyles {
public:
    // FCount is the number of styles the document really owns. Add appends behind them, so their
    // indices stay as they were, and the destructor gets the old list back by cutting it to that
    // length. No other code may add or remove styles while this object lives.
    explicit TTempStyles(TDoc& Doc) : FDoc(Doc), FCount(Doc.Styles ? Doc.Styles->Count() : 0) {}
    ~TTempStyles() {
        if (FDoc.Styles && FDoc.Styles->Count() > FCount)
            FDoc.Styles->Styles.resize(size_t(FCount));
    }
    TTempStyles(const TTempStyles&) = delete;
    TTempStyles& operator=(const TTempStyles&) = delete;

    // A style with the character format Format (its character style field left out).
    int32_t Add(const char* Name, int32_t BuiltIn, const TCharFormat& Format) {
        auto S = std::make_unique<TStyle>(FDoc.Styles.get());
        S->Name = Name;
        S->BuiltInId = BuiltIn;
        S->CharFormat = Format;
        S->CharFormat.CharStyle = NotSet;
        ResetParFormat(S->ParFormat);
        // A Normal style is added when the list is empty, so it lands at index 0 and this makes it
        // its own next style.
        if (BuiltIn == bsNormal) S->NextStyle = 0;
        FDoc.Styles->Styles.push_back(std::move(S));
        return FDoc.Styles->Count() - 1;
    }

private:
    TDoc& FDoc;
    int32_t FCount;
};

} // namespace

// An id is the name reduced to its ASCII letters and digits. Names are handled from last to first,
// so of two that clash the later one keeps the plain id. For "Heading 1", "Heading1" and an empty
// name, the empty one becomes Style0, the second keeps Heading1, and the first, finding that
// taken, becomes Style1. The result runs parallel to Names.
std::vector<std::string> MakeDocxStyleIds(const std::vector<std::string>& Names) {
    std::vector<std::string> Ids(Names.size());
    // Looks at the ids from After onward, the ones already given out. Letter case is ignored, so
    // "Title" and "TITLE" count as the same id.
    const auto Taken = [&](const std::string& Id, size_t After) {
        for (size_t K = After; K < Ids.size(); ++K)
            if (Ids[K].size() == Id.size() &&
                std::equal(Id.begin(), Id.end(), Ids[K].begin(), [](char A, char B) {
                    return std::tolower(uint8_t(A)) == std::tolower(uint8_t(B));
                }))
                return true;
        return false;
    };
    int32_t Counter = 0;
    for (size_t I = Names.size(); I-- > 0;) {
        std::string Id;
        for (const char C : Names[I])
            if (std::isalnum(uint8_t(C)) && uint8_t(C) < 128) Id += C;
        if (Id.empty() || Taken(Id, I + 1)) {
            // The counter runs on over all names, and a generated id is tested as well, because a
            // style may itself be called "Style 0".
            do {
                Id = "Style" + DocxNum(Counter++);
            } while (Taken(Id, I + 1));
        }
        Ids[I] = Id;
    }
    return Ids;
}

// ---- Writing state -------------------------------------------------------------------------

TDocxWriteContext::TDocxWriteContext(TSaveState& S) : State(S), Doc(S.Doc) {
    // An empty Folder after this call means that no folder could be made. The slash added below
    // lets part names be appended to Folder directly.
    CreateTempSubfolder(Folder);
    if (Folder.empty()) throw platform::EStreamError("no temporary folder");
    if (Folder.back() != '/') Folder += '/';
    Xml.XMLWriteSpacePreserve = true;
    BodyXml.XMLWriteSpacePreserve = true;
}

// The body file is closed before the folder is wiped, since an open file may resist deletion on
// some systems. The wipe takes every part with it, whether the save succeeded or not.
TDocxWriteContext::~TDocxWriteContext() {
    BodyFile.reset();
    Roots.clear();
    if (!Folder.empty()) WipeFolder(Folder);
}

// Name is the path inside the package without a leading slash, such as word/styles.xml. The
// context owns the tree through a pointer in Roots, so the returned reference stays valid while
// more parts are added.
TXML& TDocxWriteContext::AddPart(const std::string& Name, const std::string& RootName,
                                 const std::string& ContentType) {
    Roots.push_back(std::make_unique<TXML>(&Xml, RootName));
    TXML& Root = *Roots.back();
    Root.FileName = Name;
    AddDocxOverride(Name, ContentType);
    return Root;
}

// Does nothing until ContentTypes is set, so the content types tree has to exist before the first
// part is added. An empty content type also adds nothing; such a part relies on the default for
// its extension.
void TDocxWriteContext::AddDocxOverride(const std::string& Name, const std::string& ContentType) {
    if (!ContentTypes || ContentType.empty()) return;
    TXML& O = ContentTypes->AddChild("Override");
    O.AddAttr("PartName", "/" + Name);
    O.AddAttr("ContentType", ContentType);
}

// An extension is declared once. A later call with the same extension is ignored, even if it
// brings another content type.
void TDocxWriteContext::AddDocxDefault(const std::string& Extension, const std::string& ContentType) {
    if (std::find(Defaults.begin(), Defaults.end(), Extension) != Defaults.end()) return;
    Defaults.push_back(Extension);
    TXML& D = ContentTypes->AddChild("Default");
    D.AddAttr("Extension", Extension);
    D.AddAttr("ContentType", ContentType);
}

// Returns the id by which Part refers to Target. The part's relationship tree is made on the first
// call: for word/document.xml it becomes word/_rels/document.xml.rels. It goes straight into Roots
// without an override, because the "rels" default covers its content type.
std::string TDocxWriteContext::AddDocxPartRelationship(TXML& Part, const std::string& Type,
                                               const std::string& Target, bool External) {
    if (!Part.Rels) {
        const std::filesystem::path P(Part.FileName);
        const std::string Parent = P.parent_path().generic_string();
        const std::string Name =
            (Parent.empty() ? "" : Parent + "/") + "_rels/" + P.filename().string() + ".rels";
        Roots.push_back(std::make_unique<TXML>(&Xml, "Relationships"));
        Part.Rels = Roots.back().get();
        Part.Rels->FileName = Name;
        Part.Rels->AddAttr("xmlns", RelsNs);
    }
    TXML& Rels = *Part.Rels;
    // An internal target that the part already refers to gets its existing id back, matched by the
    // target alone. External targets get a new entry on each call.
    if (!External) {
        for (const auto& R : Rels.Children()) {
            WideString T, Id;
            if (R->GetAttr("Target", T) && T == platform::Utf8ToWide(Target) &&
                R->GetAttr("Id", Id))
                return platform::WideToUtf8(Id);
        }
    }
    // The counter belongs to the context and not to the part, so the ids it gives out do not
    // repeat between parts either.
    const std::string Id = "rId" + DocxNum(RelCounter++);
    TXML& R = Rels.AddChild("Relationship");
    R.AddAttr("Id", Id);
    R.AddAttr("Type", Type);
    R.AddWideAttr("Target", platform::Utf8ToWide(Target));
    if (External) R.AddAttr("TargetMode", "External");
    return Id;
}

void TDocxWriteContext::AddMainNamespaces(TXML& Root) {
    Root.AddAttr("xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006");
    Root.AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
    Root.AddAttr("xmlns:r", docxns::R);
    Root.AddAttr("xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
    Root.AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
    Root.AddAttr("xmlns:wp",
                 "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    Root.AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
    Root.AddAttr("xmlns:w", docxns::W);
    Root.AddAttr("xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml");
}

// Writes a part that is no XML tree straight into the folder, where the final packing picks it up
// with the rest. A failure throws, which WriteDocx turns into its error result.
void TDocxWriteContext::SaveBytes(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const std::string Path = Folder + Name;
    ForceDirectories(std::filesystem::path(Path).parent_path().string());
    if (!SaveStringToFile(
            Path, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size())))
        throw platform::EStreamError("cannot write " + Path);
}

namespace {

// ---- Parts ------------------------------------------------------------------------------------

class TDocxPackageWriter {
public:
    explicit TDocxPackageWriter(TDocxWriteContext& C) : C(C), Doc(C.Doc), Temp(C.Doc) {}

    uint8_t Write();

private:
    TDocxWriteContext& C;
    TDoc& Doc;
    TTempStyles Temp;
    // Set at the start of Write from the range being saved, not from the whole document. They
    // decide on the settings entries and on the temporary note reference styles.
    bool HasFootnotes = false, HasEndnotes = false;
    // The first index is the list number less one, the second the level. An empty string means
    // that no style is linked to that level.
    std::vector<std::vector<std::string>> LevelStyles; // by used list: the linked style ids

    void WriteSettings();
    void WriteCoreProperties();
    void WriteAppProperties();
    void PrepareListsAndStyles();
    void WriteNumbering();
    void WriteStyles();
    void WriteBody();
    bool Pack();
};

void TDocxPackageWriter::WriteSettings() {
    TXML& S = C.AddPart("word/settings.xml", "w:settings",
                        std::string(docxns::TypePrefix) + "wordprocessingml.settings+xml");
    C.AddDocxPartRelationship(*C.Main, std::string(docxns::RelTypeBase) + "settings", "settings.xml");
    S.AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
    S.AddAttr("xmlns:r", docxns::R);
    S.AddAttr("xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
    S.AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
    S.AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
    S.AddAttr("xmlns:w", docxns::W);
    S.AddAttr("xmlns:sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main");

    const TZoomSetting Saved = DocLayout(Doc).SavedZoom();
    static constexpr const char* ZoomKinds[] = {"none", "bestFit", "textFit", "fullPage",
                                                "fullPage"};
    TXML& Z = S.AddWChild("zoom");
    // The table has five entries, so a larger fit mode is held at index 4: a stored 7 is written
    // as "fullPage", just like 3 and 4.
    Z.AddWAttr("val", ZoomKinds[std::min<uint8_t>(Saved.FitMode, 4)]);
    Z.AddWAttr("percent", DocxNum(Saved.Zoom));
    S.AddWChild("defaultTabStop").AddWAttr("val", DocxNum(Doc.DefaultTab));
    const auto& H = Doc.HyphenationSettings;
    if (H[0] & TDoc::HyphAutomatic) S.AddWChild("autoHyphenation");
    // The element states a ban while the flag states a permission, hence the negation. It is
    // written whenever the flag is clear, even with automatic hyphenation off.
    if (!(H[0] & TDoc::HyphCapitals)) S.AddWChild("doNotHyphenateCaps");
    S.AddWChild("hyphenationZone").AddWAttr("val", DocxNum(H[1]));
    // Settings list the special separator notes by id, here 0 and 1, so ordinary notes must not
    // use these ids.
    const auto Separators = [&](const char* Pr, const char* Note) {
        TXML& P = S.AddWChild(Pr);
        P.AddWChild(Note).AddWAttr("id", "0");
        P.AddWChild(Note).AddWAttr("id", "1");
    };
    if (HasFootnotes) Separators("footnotePr", "footnote");
    if (HasEndnotes) Separators("endnotePr", "endnote");
    // DOCX holds these two switches once for the whole document, while page setup belongs to a
    // section here, so the first section decides for all.
    if (!Doc.Sections.empty()) {
        const TPageSetup& P = Doc.Sections.front()->PageSetup;
        if (P.DifferentOddEven) S.AddWChild("evenAndOddHeaders");
        if (P.MirrorMargins) S.AddWChild("mirrorMargins");
    }
}

void TDocxPackageWriter::WriteCoreProperties() {
    TXML& P = C.AddPart("docProps/core.xml", "cp:coreProperties",
                        "application/vnd.openxmlformats-package.core-properties+xml");
    P.AddAttr("xmlns:cp",
              "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    P.AddAttr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
    P.AddAttr("xmlns:dcterms", "http://purl.org/dc/terms/");
    P.AddAttr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
    P.AddAttr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    // An empty property is left out rather than written as an empty element. This also covers a
    // document whose last editor is empty but whose author is not.
    const auto Text = [&](const char* Name, const WideString& Value) {
        if (!Value.empty()) AddText(P, Name, Value);
    };
    const auto Date = [&](const char* Name, TDateTime When, bool Typed) {
        TXML& E = AddText(P, Name, platform::AnsiToWideAcp(FormatISODateTime(When)));
        if (Typed) E.AddAttr("xsi:type", "dcterms:W3CDTF");
    };
    Text("dc:creator", Doc.Author);
    if (Doc.Created != 0) Date("dcterms:created", Doc.Created, true);
    // The last editor and the change date are written where they differ from the author and the
    // creation date. A date of 0 means that it is not set.
    if (Doc.LastSavedBy != Doc.Author) Text("cp:lastModifiedBy", Doc.LastSavedBy);
    if (Doc.Changed != 0 && Doc.Changed != Doc.Created) Date("dcterms:modified", Doc.Changed, true);
    if (Doc.Printed != 0) Date("cp:lastPrinted", Doc.Printed, false);
    Text("dc:title", Doc.Title);
    Text("dc:subject", Doc.Subject);
    Text("cp:keywords", Doc.Keywords);
    Text("dc:description", Doc.Comments);
}

void TDocxPackageWriter::WriteAppProperties() {
    TXML& P = C.AddPart("docProps/app.xml", "Properties",
                        std::string(docxns::TypePrefix) + "extended-properties+xml");
    P.AddAttr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    P.AddAttr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    AddText(P, "Application", u"Mervolin Word Processor");
    AddComment(P, "zvk:appVersion", ProgramVersionText);
    // The caret position is kept when the option asks for it and the save is not flagged as a
    // copy. Position 0 is left out, so a missing value stands for the start.
    if (Options.LoadSave.SaveCaretPos && !(C.State.Options.Flags & dsfCopy)) {
        if (Doc.Caret.Par > 0) AddComment(P, "zvk:caretPosPar", DocxNum(Doc.Caret.Par));
        if (Doc.Caret.Char > 0) AddComment(P, "zvk:caretPosChar", DocxNum(Doc.Caret.Char));
    }
}

// Fixes the list numbers, temporary styles and style ids that the later parts refer to. The style
// ids come after the temporary styles, so that these get ids too.
void TDocxPackageWriter::PrepareListsAndStyles() {
    // Lists in use: named by a paragraph of the document or by a style.
    std::vector<uint8_t> Used(Doc.Lists.size(), 0);
    std::unordered_map<int32_t, size_t> IndexOfHandle;
    for (size_t I = 0; I < Doc.Lists.size(); ++I)
        IndexOfHandle[int32_t(Doc.Lists[I]->Handle())] = I;
    // A paragraph stores a list handle, not an index. A handle that matches no list of the
    // document marks nothing, and its paragraph later gets list number 0.
    const auto Mark = [&](const TParFormat& P) {
        if (!P.HasList()) return;
        const auto It = IndexOfHandle.find(P.List);
        if (It != IndexOfHandle.end()) Used[It->second] = 1;
    };
    for (int32_t P = 0; P < Doc.ParCount(); ++P)
        Mark(Doc.Par(P).ParFormat);
    TStyleList& Styles = *Doc.Styles;
    for (int32_t I = 0; I < Styles.Count(); ++I)
        Mark(Styles[I].ParFormat);
    for (size_t I = 0; I < Doc.Lists.size(); ++I) {
        if (!Used[I]) continue;
        const TAutoList* L = Doc.Lists[I].get();
        C.UsedLists.push_back(L);
        // Numbers start at 1 and follow the document's order, without gaps for unused lists. With
        // three lists of which the first and third are in use, these get 1 and 2.
        C.ListNumbers[int32_t(L->Handle())] = int32_t(C.UsedLists.size());
    }

    // Every paragraph names a style: a document without any gets a Normal style for the write.
    if (Styles.Count() == 0) {
        TCharFormat None;
        ResetCharFormat(None);
        Temp.Add("Normal", bsNormal, None);
    }
    if (HasFootnotes)
        C.FootnoteRefStyle =
            Temp.Add("Footnote Reference", FootnoteReferenceId, Doc.FootnoteMarkFormat);
    if (HasEndnotes)
        C.EndnoteRefStyle =
            Temp.Add("Endnote Reference", EndnoteReferenceId, Doc.EndnoteMarkFormat);

    std::vector<std::string> Names;
    for (int32_t I = 0; I < Styles.Count(); ++I)
        Names.push_back(Styles[I].Name);
    C.StyleIds = MakeDocxStyleIds(Names);

    // The paragraph style linked to each level of each list in use.
    LevelStyles.assign(C.UsedLists.size(), std::vector<std::string>(ListLevelCount));
    for (int32_t I = 0; I < Styles.Count(); ++I) {
        const TParFormat& P = Styles[I].ParFormat;
        if (!P.HasList() || !(P.ListLevel != NotSet)) continue;
        const auto It = C.ListNumbers.find(P.List);
        if (It == C.ListNumbers.end() || P.ListLevel < 0 || P.ListLevel >= ListLevelCount) continue;
        // If several styles name the same level of the same list, the last one in the style list
        // is kept. The list number is one higher than the index, hence the subtraction.
        LevelStyles[size_t(It->second - 1)][size_t(P.ListLevel)] = C.StyleIds[size_t(I)];
    }

    // These three look-ups capture this writer, so they may be called only while it lives. They
    // read the context at the time of the call, so a copy of PropWriter also sees bullet pictures
    // added later.
    C.PropWriter.StyleIdOf = [this](int32_t Index) -> std::string {
        return Index >= 0 && size_t(Index) < C.StyleIds.size() ? C.StyleIds[size_t(Index)]
                                                               : std::string();
    };
    C.PropWriter.ListNumberOf = [this](int32_t Handle) -> int32_t {
        const auto It = C.ListNumbers.find(Handle);
        return It == C.ListNumbers.end() ? 0 : It->second;
    };
    C.PropWriter.PictureBulletNumberOf = [this](const TDocObject* Picture) -> int32_t {
        const auto It = std::find(C.BulletPictures.begin(), C.BulletPictures.end(), Picture);
        return It == C.BulletPictures.end() ? -1 : int32_t(It - C.BulletPictures.begin());
    };
}

// Works in three passes, in the order the schema asks for: picture bullets, abstract lists, then
// the numbered lists. The bullet pass also has to come first because the level writer looks up
// picture numbers that it assigns.
void TDocxPackageWriter::WriteNumbering() {
    if (C.UsedLists.empty()) return;
    TXML& N = C.AddPart("word/numbering.xml", "w:numbering",
                        std::string(docxns::TypePrefix) + "wordprocessingml.numbering+xml");
    C.AddDocxPartRelationship(*C.Main, std::string(docxns::RelTypeBase) + "numbering", "numbering.xml");
    C.AddMainNamespaces(N);
    // Relationship ids hold for one part, so the numbering part is made current while its pictures
    // are added, and the former part is put back at the end.
    TXML* SavedCurrent = C.Current;
    C.Current = &N;
    const auto Levels = [](const TAutoList& L) { return L.SingleLevel ? 1 : ListLevelCount; };
    // Lists in the order of their numbers, which is the order a reader adds them to the
    // document in: a document saved, opened and saved again numbers its lists the same way.
    for (size_t I = 0; I < C.UsedLists.size(); ++I) {
        const TAutoList& L = *C.UsedLists[I];
        for (int K = 0; K < Levels(L); ++K) {
            TDocObject* Pic = L.Levels[size_t(K)].PictureBullet;
            if (!Pic || !Pic->Image) continue;
            if (std::find(C.BulletPictures.begin(), C.BulletPictures.end(), Pic) !=
                C.BulletPictures.end())
                continue;
            const std::string Rel = C.AddImage(*Pic);
            // A picture that could not be added gets no number, and the look-up then answers -1
            // for it. One shared by several levels is written once.
            if (Rel.empty()) continue;
            TXML& B = N.AddWChild("numPicBullet");
            // The id is the picture's index in BulletPictures, taken just before it is appended.
            // PictureBulletNumberOf returns that same index, so the two steps must stay together.
            B.AddWAttr("numPicBulletId", DocxNum(int64_t(C.BulletPictures.size())));
            C.BulletPictures.push_back(Pic);
            TXML& Shape = B.AddWChild("pict").AddChild("v:shape");
            char Style[96];
            // The document's measures are twentieths of a point: a scaled width of 300 is written
            // as 15pt.
            std::snprintf(Style, sizeof(Style), "width:%gpt;height:%gpt",
                          PercentOf(Pic->Width, Pic->ScaleX) / 20.0,
                          PercentOf(Pic->Height, Pic->ScaleY) / 20.0);
            Shape.AddAttr("style", Style);
            TXML& Data = Shape.AddChild("v:imagedata");
            Data.AddAttr("r:id", Rel);
            Data.AddAttr("o:title", "");
            if (Pic->LockAspect) {
                TXML& Lock = Shape.AddChild("o:lock");
                Lock.AddAttr("v:ext", "edit");
                Lock.AddAttr("aspectratio", "t");
            }
        }
    }
    for (size_t I = 0; I < C.UsedLists.size(); ++I) {
        const TAutoList& L = *C.UsedLists[I];
        TXML& A = N.AddWChild("abstractNum");
        A.AddWAttr("abstractNumId", DocxNum(int64_t(I) + 1));
        A.AddWChild("multiLevelType").AddWAttr("val", L.SingleLevel ? "singleLevel" : "multilevel");
        for (int K = 0; K < Levels(L); ++K)
            WriteListLevel(C.PropWriter, L, K, LevelStyles[I][size_t(K)], A);
    }
    // Each list has one abstract definition of its own, with the same number. The first list gets
    // numId 1, since 0 in a paragraph means no numbering.
    for (size_t I = 0; I < C.UsedLists.size(); ++I) {
        TXML& NumEl = N.AddWChild("num");
        NumEl.AddWAttr("numId", DocxNum(int64_t(I) + 1));
        NumEl.AddWChild("abstractNumId").AddWAttr("val", DocxNum(int64_t(I) + 1));
    }
    C.Current = SavedCurrent;
}

void TDocxPackageWriter::WriteStyles() {
    TXML& S = C.AddPart("word/styles.xml", "w:styles",
                        std::string(docxns::TypePrefix) + "wordprocessingml.styles+xml");
    C.AddDocxPartRelationship(*C.Main, std::string(docxns::RelTypeBase) + "styles", "styles.xml");
    S.AddAttr("xmlns:r", docxns::R);
    S.AddAttr("xmlns:w", docxns::W);

    TXML& Defaults = S.AddWChild("docDefaults");
    TCharFormat DefChar;
    ResetCharFormat(DefChar);
    DefChar.Font = DefaultCharFormat.Font;
    // This must equal the size Write puts into C.DefaultChar. Styles and runs that leave the size
    // out would otherwise come out at a different one.
    DefChar.Size = 20;
    // Runs leave out the language they share with the document's start: the defaults carry
    // it, or a reader would give those runs its own language.
    DefChar.Language = C.DefaultChar.Language;
    WriteRunProps(C.PropWriter, DefChar, Defaults.AddWChild("rPrDefault"));
    TParFormat DefPar;
    ResetParFormat(DefPar);
    DefPar.LineSpacing = 240;
    DefPar.LineSpacingRule = 1;
    WriteParProps(C.PropWriter, DefPar, Defaults.AddWChild("pPrDefault"));
    if (Doc.DefaultLanguage != 0) AddComment(Defaults, "zvk:defLang", DocxNum(Doc.DefaultLanguage));

    TStyleList& Styles = *Doc.Styles;
    // The full formats of all styles are worked out before any style is written, because a style
    // may be based on one that stands later in the list. What the chain of base styles leaves
    // unset comes from the defaults.
    C.StyleChar.resize(size_t(Styles.Count()));
    C.StylePar.resize(size_t(Styles.Count()));
    for (int32_t I = 0; I < Styles.Count(); ++I) {
        TCharFormat& F = C.StyleChar[size_t(I)];
        TParFormat& P = C.StylePar[size_t(I)];
        Styles[I].GetEffectiveFormats(&F, &P, 0);
        CharFormatFillUnset(F, C.DefaultChar);
        ParFormatFillUnset(P, DefaultParFormat);
    }

    // A copy carries the style definition flag, so C.PropWriter stays as it was for the body.
    TDocxPropWriter StyleWriter = C.PropWriter;
    StyleWriter.InStyleDef = true;
    for (int32_t I = 0; I < Styles.Count(); ++I) {
        const TStyle& St = Styles[I];
        // The note reference styles are the character styles here; each of the others is written
        // as a paragraph style.
        const bool CharStyle = I == C.FootnoteRefStyle || I == C.EndnoteRefStyle;
        TXML& E = S.AddWChild("style");
        E.AddWAttr("type", CharStyle ? "character" : "paragraph");
        if (I == 0) E.AddWAttr("default", "1");
        E.AddWAttr("styleId", C.StyleIds[size_t(I)]);
        E.AddWChild("name").AddWAttr("val", St.Name);
        // A style that names itself as its base counts as having none, so it is not written as
        // based on itself.
        const bool HasBase = Styles.IsValidIndex(St.BasedOn) && St.BasedOn != I;
        if (HasBase) E.AddWChild("basedOn").AddWAttr("val", C.StyleIds[size_t(St.BasedOn)]);
        if (Styles.IsValidIndex(St.NextStyle) && St.NextStyle != I)
            E.AddWChild("next").AddWAttr("val", C.StyleIds[size_t(St.NextStyle)]);
        TCharFormat Own = St.CharFormat;
        TParFormat OwnPar = St.ParFormat;
        OwnPar.Style = NotSet;
        const TTabTable* Inherited = nullptr;
        if (HasBase) {
            const TCharFormat& Base = C.StyleChar[size_t(St.BasedOn)];
            // An on/off property that is on here and already on in the base is left to
            // inheritance: a bold style based on a bold style writes no bold of its own. One
            // switched off against the base is still written.
            for (int F = 0; F < CharFormatFieldCount; ++F)
                if (IsOnOffCharField(F) && Own[F] == 1 && Base[F] == 1) Own[F] = NotSet;
            const TParFormat& BasePar = C.StylePar[size_t(St.BasedOn)];
            // List 0 means explicitly no list. It is kept where the base has a list that must be
            // cancelled, and dropped where there is nothing to cancel.
            if (OwnPar.List == 0 && !BasePar.HasList()) OwnPar.List = NotSet;
            if (TabManager) Inherited = TabManager->GetTable(BasePar.TabTable);
        } else {
            // A style based on none takes its font and size from the document defaults
            // written above; where it resolves to others here, they are written as its own.
            const TCharFormat& Resolved = C.StyleChar[size_t(I)];
            if (!IsSet(Own.Size) && Resolved.Size != DefChar.Size) Own.Size = Resolved.Size;
            if (!IsSet(Own.Font) && Resolved.Font != DefChar.Font) Own.Font = Resolved.Font;
            if (OwnPar.List == 0) OwnPar.List = NotSet;
        }
        // Paragraph properties before run properties, in the order the schema gives.
        WriteParProps(StyleWriter, OwnPar, E, Inherited);
        WriteRunProps(StyleWriter, Own, E);
        if (St.HotKeyCode != 0) AddComment(E, "zvk:hotKey", DocxNum(St.HotKeyCode));
    }
}

// Streams the main part instead of building it as a tree. The tree holds just the root, the body
// and a mark, from which the surrounding tags are cut. The namespaces have to be added before that
// cut, or the start tag would lack them.
void TDocxPackageWriter::WriteBody() {
    TXML& Main = *C.Main;
    C.AddMainNamespaces(Main);
    Main.AddWChild("body").AddChild("zvk:bodymark");
    std::string Start, End;
    SplitTags(Main, "zvk:bodymark", Start, End);
    const std::string Path = C.Folder + Main.FileName;
    ForceDirectories(std::filesystem::path(Path).parent_path().string());
    C.BodyFile = std::make_unique<platform::TFileStream>(Path, platform::TFileStream::fmCreate);
    C.BodyOut = XmlHeader + Start;
    TDocRange R = C.State.Options.Range;
    C.WriteDocxRange(R, nullptr, Main);
    C.BodyOut += End;
    C.FlushBody(true);
}

// Zips to a temporary file first and copies that to the output in blocks of 64 KB. If zipping
// fails, no byte has reached the output yet.
bool TDocxPackageWriter::Pack() {
    const std::string Archive = GetTempFileNameOfKind(0);
    if (Archive.empty()) return false;
    struct TWipe {
        // The guard is declared before the input stream, so it is destroyed after it: the archive
        // is closed first and then wiped, also when the copying throws.
        std::string Name;
        ~TWipe() { WipeFile(Name); }
    } WipeArchive{Archive};
    if (!ZipFolder(C.Folder, Archive, {}, false)) return false;
    platform::TFileStream In(Archive, platform::TFileStream::fmOpenRead);
    std::vector<uint8_t> Block(65536);
    for (;;) {
        const int64_t Got = In.Read(Block.data(), int64_t(Block.size()));
        if (Got <= 0) break;
        C.State.OutputBytes(Block.data(), int32_t(Got));
    }
    return true;
}

// Returns 0 on success and 2 on failure; errors thrown on the way are caught in WriteDocx.
uint8_t TDocxPackageWriter::Write() {
    if (!Doc.Styles) return 2;
    const TDocRange& R = C.State.Options.Range;
    HasFootnotes = Doc.RangeHasNoteRef(R, 0);
    HasEndnotes = Doc.RangeHasNoteRef(R, 1);
    C.DefaultChar = DefaultCharFormat;
    C.DefaultChar.Size = 20;
    // The language at the start of the saved range becomes the default that runs are compared
    // with, and WriteStyles puts it into the document defaults. With a start outside the document,
    // the program's default language stays.
    if (R.From.Par >= 0 && R.From.Par < Doc.ParCount()) {
        TCharFormat AtStart;
        Doc.GetParCharFormat(R.From.Par, R.From.Char, AtStart);
        if (AtStart.Language != NotSet) C.DefaultChar.Language = AtStart.Language;
    }

    Doc.UpdateSectionBounds();
    Doc.UpdateFieldPositions();
    // Made by hand instead of through AddPart, since the content types part does not list itself.
    // It comes before the first AddPart, whose override would otherwise be dropped silently.
    C.Roots.push_back(std::make_unique<TXML>(&C.Xml, "Types"));
    C.ContentTypes = C.Roots.back().get();
    C.ContentTypes->FileName = "[Content_Types].xml";
    C.ContentTypes->AddAttr("xmlns",
                            "http://schemas.openxmlformats.org/package/2006/content-types");
    C.AddDocxDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    C.AddDocxDefault("xml", "application/xml");

    C.Roots.push_back(std::make_unique<TXML>(&C.Xml, "Relationships"));
    TXML& PackageRels = *C.Roots.back();
    PackageRels.FileName = "_rels/.rels";
    PackageRels.AddAttr("xmlns", RelsNs);
    // The ids can be fixed because they need to be unique just within this one relationship file.
    // The targets must match the part names used below.
    const auto PackageRel = [&](const char* Id, const std::string& Type, const char* Target) {
        TXML& Rel = PackageRels.AddChild("Relationship");
        Rel.AddAttr("Id", Id);
        Rel.AddAttr("Type", Type);
        Rel.AddAttr("Target", Target);
    };
    PackageRel("rId1", std::string(docxns::RelTypeBase) + "officeDocument", "word/document.xml");
    PackageRel("rId2",
               "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
               "core-properties",
               "docProps/core.xml");
    PackageRel("rId3", std::string(docxns::RelTypeBase) + "extended-properties",
               "docProps/app.xml");

    C.Main = &C.AddPart("word/document.xml", "w:document",
                        std::string(docxns::TypePrefix) + "wordprocessingml.document.main+xml");
    C.Current = C.Main;

    WriteSettings();
    WriteCoreProperties();
    WriteAppProperties();
    // The order from here on matters: numbering needs the list numbers and linked styles, while
    // styles and body refer to lists and picture bullets by the numbers already given out.
    PrepareListsAndStyles();
    WriteNumbering();
    WriteStyles();
    WriteBody();
    // Runs last because the steps above, the body included, can still add parts, content types and
    // relationships. The main part is left out: its file is already on disk, and its tree holds no
    // more than the skeleton with the mark.
    for (const auto& Root : C.Roots) {
        if (Root.get() == C.Main) continue;
        std::string Out(XmlHeader);
        Root->WriteTo(Out);
        const std::string Path = C.Folder + Root->FileName;
        ForceDirectories(std::filesystem::path(Path).parent_path().string());
        if (!SaveStringToFile(Path, Out)) return 2;
    }
    return Pack() ? 0 : 2;
}

} // namespace

// The writer is destroyed before the context, also after an exception: the temporary styles leave
// the document first, then the folder is wiped. No exception reaches the caller, who gets 2
// instead.
uint8_t WriteDocx(TSaveState& State) {
    try {
        TDocxWriteContext Context(State);
        TDocxPackageWriter Writer(Context);
        return Writer.Write();
    } catch (...) {
        return 2;
    }
}

} // namespace mv
