// The DOCX writer's body: paragraphs and runs of a range of the document, with section
// properties, header and footer parts, notes, fields, bookmarks, pictures and special
// characters as their records come up in the paragraph text.
#include <algorithm>
#include <cmath>

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/DocFiles.h"
#include "files/PictureConversion.h"
#include "files/WriterOutput.h"
#include "files/WrittenRange.h"
#include "formats/docx/DocxWriterContext.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// Body markup is written to the part's file in blocks of about this size.
constexpr size_t BodyBlock = 1 << 20;

// Twips to EMU (12,700 to the point), rounded.
int64_t TwipsToEmu(int32_t Twips) {
    // There are 20 twips to the point, so a twip is 635 EMU: a width of 1440 twips, one inch,
    // gives 1440 * 12700 / 20 = 914400. The product is formed in double, where it cannot overflow
    // as a 32-bit product would.
    return std::llround(double(Twips) * 12700.0 / 20.0);
}

// The special characters written as a character of the text.
char16_t SpecialCharText(int32_t Kind) {
    switch (Kind) {
    case scNonBreakingSpace:
        return 0x00A0;
    case scEmDash:
        return 0x2014;
    case scEnDash:
        return 0x2013;
    case scEnSpace:
        return 0x2002;
    case scEmSpace:
        return 0x2003;
    case scQuarterEmSpace:
        return 0x2005;
    default:
        // Zero means that the kind has no character of its own; WriteSpecial then adds nothing to
        // the text.
        return 0;
    }
}

} // namespace

// ---- One paragraph ---------------------------------------------------------------------------

// The writer of one w:p: its children are collected first, so that the paragraph properties,
// which a section end met late in the text adds to, come out first.
class TDocxParagraphWriter {
public:
    // One writer is made for each paragraph, but OpenFields and Deferred are references to the
    // lists of the whole range. That is how a field can start in one paragraph and end in a later
    // one.
    TDocxParagraphWriter(TDocxWriteContext& C, TXMLContext& Xml, int32_t ParIndex,
                         std::vector<TField*>& OpenFields, std::vector<TField*>& Deferred)
        : C(C), Doc(C.Doc), Xml(Xml), ParIndex(ParIndex), P(C.Doc.Par(ParIndex)),
          OpenFields(OpenFields), Deferred(Deferred) {}

    // Writes characters Start to End (and the field ends right behind End); LastOfRange: the
    // fields still open end here.
    std::unique_ptr<TXML> WriteDocxParagraph(int32_t Start, int32_t End, bool LastOfRange);

private:
    TDocxWriteContext& C;
    TDoc& Doc;
    TXMLContext& Xml;
    int32_t ParIndex;
    TPar& P;
    std::vector<TField*>& OpenFields;
    std::vector<TField*>& Deferred;

    // The elements are held by pointer, so Run stays valid while the vector grows.
    std::vector<std::unique_ptr<TXML>> Items; // the children after pPr
    TSection* SectionEnded = nullptr;
    TXML* Run = nullptr;
    // Null makes the next text open a new w:t. It is cleared after each element placed in the run,
    // because text added to the old w:t would come out ahead of that element.
    TXML* TextEl = nullptr;
    TCharFormat InForce{};
    // Follows the font in force. It has to be set again wherever a cfFont record is taken in, or
    // AddBytes converts the bytes behind it with the wrong table.
    uint32_t CodePage = 1252;
    int32_t Style = 0;
    // Set by the paragraph mark or a section break. A field end met after it lies behind the mark
    // and is passed on to the next paragraph.
    bool ParEndSeen = false;
    bool LastOfRange = false;

    TXML& AddItem(const std::string& Name) {
        Items.push_back(std::make_unique<TXML>(&Xml, Name));
        return *Items.back();
    }
    // Clearing FormatEnded makes this a hard end: the next run stays separate even if its
    // properties equal those of the run before.
    void EndRun() {
        Run = nullptr;
        TextEl = nullptr;
        FormatEnded = false;
    }
    // Ends the run at a change of the character format: the next run may go on in it when
    // the file keeps no difference between the two formats.
    void EndRunForFormat() {
        Run = nullptr;
        TextEl = nullptr;
        FormatEnded = true;
    }
    bool FormatEnded = false;
    TXML& StartDocxRun();
    TXML& DocxTextElement();
    void AddText(std::u16string_view Text) {
        if (!Text.empty()) DocxTextElement().Text.append(Text);
    }
    void AddBytes(const uint8_t* Data, int32_t Count);
    void WriteSpecial(int32_t Kind);
    void WritePicture(TDocObject& Object);
    void FieldStart(TField& F, std::span<const uint8_t> Text, int32_t& Pos, int32_t End);
    void FieldEnd(TField& F);
    void WriteNote(TField& Ref);
};

namespace {

// Compares two subtrees by name, text, attributes and children, all in order. The attributes are
// not in the element: it holds an index range into the name and value lists of its context, so
// they are copied out as pairs before they are compared.
bool SameElement(const TXML& A, const TXML& B) {
    if (A.Name != B.Name || A.Text != B.Text || A.Count() != B.Count()) return false;
    const auto Attrs = [](const TXML& E) {
        std::vector<std::pair<std::string, WideString>> Out;
        if (!E.Context || E.FirstAttr < 0) return Out;
        const int32_t Last =
            std::min<int32_t>(E.LastAttr, int32_t(E.Context->XMLAttrNames.size()) - 1);
        for (int32_t I = E.FirstAttr; I <= Last; ++I)
            Out.emplace_back(E.Context->XMLAttrNames[size_t(I)], E.Context->XMLAttrValues[size_t(I)]);
        return Out;
    };
    if (Attrs(A) != Attrs(B)) return false;
    for (int32_t I = 0; I < A.Count(); ++I)
        if (!SameElement(A.Child(I), B.Child(I))) return false;
    return true;
}

// The run properties of two runs are the same (both without any, or equal elements).
bool SameProps(const TXML& A, const TXML& B) {
    // A run without w:rPr yields the shared empty element here, so two runs that both lack
    // properties compare as equal.
    const TXML& PA = A.FindChild("w:rPr");
    const TXML& PB = B.FindChild("w:rPr");
    return SameElement(PA, PB);
}

} // namespace

// Returns the open run or begins one, writing what the format in force changes against the
// paragraph's style. Runs are opened only when content needs them, so format records with no text
// between them leave no empty runs behind.
TXML& TDocxParagraphWriter::StartDocxRun() {
    if (Run) return *Run;
    TXML& R = AddItem("w:r");
    TCharFormat Diff = InForce;
    const bool InRef = C.InFootnoteRef || C.InEndnoteRef;
    const int32_t RefStyle = C.InFootnoteRef ? C.FootnoteRefStyle : C.EndnoteRefStyle;
    if (InRef && RefStyle >= 0) {
        // Inside a note reference the run names the reference style, so the base is the paragraph
        // style's format overlaid with the fields that style sets. Only what differs from both
        // together is then written as direct formatting.
        TCharFormat Base = C.StyleChar[size_t(Style)];
        const TCharFormat& Ref = (*Doc.Styles)[RefStyle].CharFormat;
        for (int F = 0; F < CharFormatFieldCount; ++F)
            if (Ref[F] != NotSet) Base[F] = Ref[F];
        CharFormatDiff(Diff, Base);
        Diff.CharStyle = RefStyle;
    } else {
        CharFormatDiff(Diff, C.StyleChar[size_t(Style)]);
        Diff.CharStyle = NotSet;
    }
    WriteRunProps(C.PropWriter, Diff, R);
    Run = &R;
    TextEl = nullptr;
    // Formats that differ only in what the file does not keep (a font's character-set
    // variant) write the same properties: such a run goes on in the run before it, so that
    // the file reads back with the runs it was written with.
    const bool FormatOnly = FormatEnded;
    FormatEnded = false;
    if (FormatOnly && Items.size() >= 2) {
        // The new run is already the last item, so the one before it is at size minus 2. If it is
        // a run with equal properties, the new one is dropped and writing goes on there. A change
        // to bold and back with no text between, for example, continues the first run. Anything
        // else in between, such as a bookmark, prevents this.
        TXML& Prev = *Items[Items.size() - 2];
        if (Prev.Name == "w:r" && SameProps(Prev, R)) {
            Items.pop_back();
            Run = &Prev;
            // Text may be appended to the last w:t only while it is the last child; after a tab or
            // break, TextEl stays null and a new w:t is begun.
            if (Prev.Count() > 0 && Prev.Child(Prev.Count() - 1).Name == "w:t")
                TextEl = &Prev.Child(Prev.Count() - 1);
            return Prev;
        }
    }
    return R;
}

TXML& TDocxParagraphWriter::DocxTextElement() {
    // The run must be fetched before TextEl is tested, since StartDocxRun may clear it or point it
    // at the w:t of the run it goes on with.
    TXML& R = StartDocxRun();
    if (TextEl) return *TextEl;
    TextEl = &R.AddWChild("t");
    return *TextEl;
}

// Plain text is stored as bytes in the code page of its font. Pure ASCII is widened byte by byte;
// a single byte from 0x80 up sends the whole piece through the converter, so that characters of
// more than one byte within the piece stay together. In code page 1252, 0xE9 becomes U+00E9.
void TDocxParagraphWriter::AddBytes(const uint8_t* Data, int32_t Count) {
    TXML& T = DocxTextElement();
    bool Ascii = true;
    for (int32_t I = 0; I < Count && Ascii; ++I)
        Ascii = Data[I] < 0x80;
    if (Ascii) {
        T.Text.append(Data, Data + Count);
    } else {
        T.Text += platform::MultiByteToWide(
            CodePage, std::string_view(reinterpret_cast<const char*>(Data), size_t(Count)));
    }
}

// Breaks, tabs and hyphens are elements of the run, beside its w:t. The text "ab", a tab and "cd"
// become three children of one run: w:t, w:tab, w:t.
void TDocxParagraphWriter::WriteSpecial(int32_t Kind) {
    const auto Break = [&](const char* Type) {
        TXML& B = StartDocxRun().AddWChild("br");
        if (Type) B.AddWAttr("type", Type);
        TextEl = nullptr;
    };
    const auto Element = [&](const char* Name) {
        StartDocxRun().AddWChild(Name);
        TextEl = nullptr;
    };
    switch (Kind) {
    case scParMark:
        // The mark gives no element, since the end of w:p stands for it.
        ParEndSeen = true;
        return;
    case scColumnBreak:
        return Break("column");
    case scLineBreak:
        return Break("textWrapping");
    case scPageBreak:
        return Break("page");
    case scTab:
        return Element("tab");
    case scNonBreakingHyphen:
        return Element("noBreakHyphen");
    case scOptionalHyphen:
        return Element("softHyphen");
    case scNoteRefMark: {
        // The mark is the note's own number at the head of its text, so it has a meaning only in
        // the two note stories; elsewhere nothing is written.
        const uint8_t Story = Doc.StoryOfPar(ParIndex);
        if (Story == stFootnotes) Element("footnoteRef");
        if (Story == stEndnotes) Element("endnoteRef");
        return;
    }
    default:
        if (const char16_t Ch = SpecialCharText(Kind)) AddText(std::u16string_view(&Ch, 1));
        return;
    }
}

void TDocxParagraphWriter::WritePicture(TDocObject& Object) {
    const std::string Rel = C.AddImage(Object);
    // Without image data there is no relationship to point at, so the picture is left out before a
    // run is opened for it.
    if (Rel.empty()) return;
    // The scaled size is needed twice, for the space taken in the line and for the shape itself,
    // and both must agree.
    const std::string Cx = DocxNum(TwipsToEmu(PercentOf(Object.Width, Object.ScaleX)));
    const std::string Cy = DocxNum(TwipsToEmu(PercentOf(Object.Height, Object.ScaleY)));
    TXML& Inline = StartDocxRun().AddWChild("drawing").AddChild("wp:inline");
    TextEl = nullptr;
    TXML& Extent = Inline.AddChild("wp:extent");
    Extent.AddAttr("cx", Cx);
    Extent.AddAttr("cy", Cy);
    TXML& DocPr = Inline.AddChild("wp:docPr");
    DocPr.AddAttr("id", "1");
    DocPr.AddAttr("name", "");
    TXML& Graphic = Inline.AddChild("a:graphic");
    Graphic.AddAttr("xmlns:a", docxns::A);
    TXML& Data = Graphic.AddChild("a:graphicData");
    Data.AddAttr("uri", docxns::Pic);
    TXML& Pic = Data.AddChild("pic:pic");
    Pic.AddAttr("xmlns:pic", docxns::Pic);
    TXML& NvPicPr = Pic.AddChild("pic:nvPicPr");
    TXML& CNvPr = NvPicPr.AddChild("pic:cNvPr");
    CNvPr.AddAttr("id", "0");
    CNvPr.AddAttr("name", "");
    NvPicPr.AddChild("pic:cNvPicPr")
        .AddChild("a:picLocks")
        .AddAttr("noChangeAspect", Object.LockAspect ? "1" : "0");
    TXML& Fill = Pic.AddChild("pic:blipFill");
    Fill.AddChild("a:blip").AddAttr("r:embed", Rel);
    Fill.AddChild("a:srcRect");
    Fill.AddChild("a:stretch").AddChild("a:fillRect");
    TXML& SpPr = Pic.AddChild("pic:spPr");
    SpPr.AddAttr("bwMode", "auto");
    TXML& Xfrm = SpPr.AddChild("a:xfrm");
    TXML& Off = Xfrm.AddChild("a:off");
    Off.AddAttr("x", "0");
    Off.AddAttr("y", "0");
    TXML& Ext = Xfrm.AddChild("a:ext");
    Ext.AddAttr("cx", Cx);
    Ext.AddAttr("cy", Cy);
    TXML& Geom = SpPr.AddChild("a:prstGeom");
    Geom.AddAttr("prst", "rect");
    Geom.AddChild("a:avLst");
    SpPr.AddChild("a:noFill");
}

// Writes the note's text into the footnotes or endnotes part and then the reference into this
// paragraph. The part is made at the first note of its kind, so a document without notes gets
// none.
void TDocxParagraphWriter::WriteNote(TField& Ref) {
    TField* Text = Ref.NoteText;
    if (!Text) return;
    const bool Endnote = Text->NoteKind == 1;
    TXML*& Part = Endnote ? C.Endnotes : C.Footnotes;
    int32_t& Counter = Endnote ? C.EndnoteId : C.FootnoteId;
    const char* Kind = Endnote ? "endnote" : "footnote";
    const std::string Element = std::string("w:") + Kind;
    if (!Part) {
        const std::string Name = std::string(Kind) + "s.xml";
        Part = &C.AddPart("word/" + Name, Element + "s",
                          std::string(docxns::TypePrefix) + "wordprocessingml." + Kind + "s+xml");
        C.AddDocxPartRelationship(*C.Main, std::string(docxns::RelTypeBase) + Kind + "s", Name);
        C.AddMainNamespaces(*Part);
        static constexpr const char* Separators[] = {"separator", "continuationSeparator"};
        // The two separators take the ids 0 and 1, so the counter starts at 2 and the first real
        // note gets id 2, the next 3.
        for (int K = 0; K < 2; ++K) {
            TXML& N = Part->AddChild(Element);
            N.AddWAttr("type", Separators[K]);
            N.AddWAttr("id", DocxNum(K));
            TXML& Para = N.AddWChild("p");
            TXML& Spacing = Para.AddWChild("pPr").AddWChild("spacing");
            Spacing.AddWAttr("after", "0");
            Spacing.AddWAttr("line", "240");
            Spacing.AddWAttr("lineRule", "auto");
            Para.AddWChild("r").AddWChild(Separators[K]);
        }
        Counter = 2;
    }
    const int32_t Id = Counter++;
    TXML& Note = Part->AddChild(Element);
    Note.AddWAttr("id", DocxNum(Id));
    // The note's text: its reference style flags are its own.
    const bool SavedFoot = C.InFootnoteRef, SavedEnd = C.InEndnoteRef;
    C.InFootnoteRef = C.InEndnoteRef = false;
    // This call comes back into the paragraph writer for the note's paragraphs. Passing the part
    // makes it the current one, so that a picture inside the note is related to the notes part and
    // not to the main document.
    C.WriteDocxRange(Doc.GetFieldRange(Text), &Note, *Part);
    C.InFootnoteRef = SavedFoot;
    C.InEndnoteRef = SavedEnd;

    // The reference needs a run of its own in the reference style, so the run is ended first and
    // the flag set before the next one starts. The flag stays on until the field ends, which gives
    // the text of a custom mark the same style.
    EndRun();
    (Endnote ? C.InEndnoteRef : C.InFootnoteRef) = true;
    TXML& R = StartDocxRun().AddWChild(Endnote ? "endnoteReference" : "footnoteReference");
    if (!Ref.AutoNumbered) R.AddWAttr("customMarkFollows", "1");
    R.AddWAttr("id", DocxNum(Id));
    EndRun();
}

// Every kind is put on the open list, even one that writes nothing, because FieldEnd acts only on
// fields it finds there. Pos is passed by reference since the note reference takes in the records
// that follow it.
void TDocxParagraphWriter::FieldStart(TField& F, std::span<const uint8_t> Text, int32_t& Pos,
                                      int32_t End) {
    OpenFields.push_back(&F);
    switch (F.Kind) {
    case fkField: {
        // The instruction lies between "begin" and "separate"; the result follows as ordinary text
        // until FieldEnd writes "end". A code of PAGE is written as " PAGE ".
        TXML& R = StartDocxRun();
        R.AddWChild("fldChar").AddWAttr("fldCharType", "begin");
        R.AddWChild("instrText").Text = u" " + platform::AnsiToWideAcp(F.Code) + u" ";
        R.AddWChild("fldChar").AddWAttr("fldCharType", "separate");
        TextEl = nullptr;
        return;
    }
    case fkBookmark: {
        // Bookmark elements are children of w:p, not of a run, so the run must be closed. The
        // start and the end take their id from the same FieldNumber call, which pairs them.
        EndRun();
        TXML& B = AddItem("w:bookmarkStart");
        B.AddWAttr("id", DocxNum(C.FieldNumber(F)));
        B.AddWAttr("name", F.Code);
        return;
    }
    case fkNoteRef:
        // The reference mark's own format comes with it.
        while (Pos < End) {
            // The format records directly behind the start are taken in before WriteNote opens the
            // reference run; otherwise it would have the format of the text before it. The first
            // item that is not a format record stops the loop and is left for the caller.
            const TTextItem Next = TextItemAt(Text, Pos);
            if (!Next.IsRecord() || !IsCharFormatCode(Next.Code)) break;
            InForce[Next.Code] = Next.Value;
            if (Next.Code == cfFont) CodePage = FontCodePage(Next.Value);
            Pos += Next.Len;
        }
        EndRun();
        WriteNote(F);
        return;
    case fkNoteNumber: {
        const uint8_t Story = Doc.StoryOfPar(ParIndex);
        EndRun();
        if (Story == stFootnotes) C.InFootnoteRef = true;
        if (Story == stEndnotes) C.InEndnoteRef = true;
        return;
    }
    default:
        return;
    }
}

void TDocxParagraphWriter::FieldEnd(TField& F) {
    const auto It = std::find(OpenFields.begin(), OpenFields.end(), &F);
    // A field that is not open began before the range or was ended already. Writing its end would
    // leave an "end" or bookmarkEnd without a start.
    if (It == OpenFields.end()) return;
    OpenFields.erase(It);
    switch (F.Kind) {
    case fkField:
        StartDocxRun().AddWChild("fldChar").AddWAttr("fldCharType", "end");
        TextEl = nullptr;
        return;
    case fkBookmark:
        EndRun();
        AddItem("w:bookmarkEnd").AddWAttr("id", DocxNum(C.FieldNumber(F)));
        return;
    case fkNoteRef:
    case fkNoteNumber:
        // The flags go off before the next run starts, so that the text behind the mark returns to
        // the paragraph's format.
        C.InFootnoteRef = C.InEndnoteRef = false;
        EndRun();
        return;
    default:
        return;
    }
}

std::unique_ptr<TXML> TDocxParagraphWriter::WriteDocxParagraph(int32_t StartChar, int32_t EndChar, bool Last) {
    LastOfRange = Last;
    P.Normalize();
    const int32_t Count = P.CharCount();
    StartChar = std::clamp(StartChar, 0, Count);
    EndChar = std::clamp(EndChar, StartChar, Count);
    // An index outside the style list or the prepared formats falls back to style 0, whose entry
    // must therefore exist.
    Style = Doc.Styles->IsValidIndex(P.ParFormat.Style) &&
                    size_t(P.ParFormat.Style) < C.StyleChar.size()
                ? P.ParFormat.Style
                : 0;

    // The format in force where writing starts, and the byte offsets of the start and end.
    const std::span<const uint8_t> Text = P.Text.Bytes();
    const int32_t Size = int32_t(Text.size());
    InForce = DefaultCharFormat;
    int32_t Pos = 0, Chars = 0;
    // Walks from the paragraph's beginning, since the format at StartChar is the sum of the
    // records before it. Format records right at the start are taken in too, while a field start
    // or end there is left for the main loop.
    while (Pos < Size) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Chars >= StartChar && (Item.Chars() > 0 || Item.Code == rcFieldStart ||
                                   Item.Code == rcFieldEnd || Item.Code == TTextItem::Stray))
            break;
        if (Item.Code == TTextItem::Plain && Chars + Item.Len > StartChar) {
            // A plain character is one byte, so a start inside a plain piece is reached by adding
            // the difference: with StartChar 4 and a piece that begins at character 0, Pos moves
            // on by 4.
            Pos += StartChar - Chars;
            Chars = StartChar;
            break;
        }
        if (Item.IsRecord() && IsCharFormatCode(Item.Code)) InForce[Item.Code] = Item.Value;
        Chars += Item.Chars();
        // A step of at least one byte keeps the scan moving over an item of length 0.
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    int32_t EndPos = Pos;
    for (int32_t Scan = Pos, N = Chars; Scan < Size;) {
        const TTextItem Item = TextItemAt(Text, Scan);
        // Past the last character only the field ends right behind it belong to the range.
        if (N >= EndChar && Item.Code != rcFieldEnd) break;
        if (Item.Code == TTextItem::Plain && N + Item.Len > EndChar) {
            // The end may also fall inside a plain piece. For a 10-byte piece from character 0 and
            // EndChar 6, EndPos is set 6 bytes in; the next pass then meets the rest of the piece
            // and stops.
            Scan += EndChar - N;
            N = EndChar;
            EndPos = Scan;
            continue;
        }
        N += Item.Chars();
        Scan += std::max<int32_t>(Item.Len, 1);
        if (N <= EndChar) EndPos = Scan;
    }
    CodePage = FontCodePage(InForce.Font);

    std::vector<TField*> Ends;
    // These ends stood behind the previous paragraph's mark and are written first here, so that
    // the field still covers that mark. The swap empties the shared list for the ends this
    // paragraph puts off itself.
    Ends.swap(Deferred);
    for (TField* F : Ends)
        FieldEnd(*F);

    while (Pos < EndPos) {
        const TTextItem Item = TextItemAt(Text, Pos, EndPos);
        if (Item.Code == TTextItem::Plain) {
            AddBytes(Text.data() + Pos, Item.Len);
            Pos += Item.Len;
            continue;
        }
        if (!Item.IsRecord()) {
            Pos += std::max<int32_t>(Item.Len, 1);
            continue;
        }
        // Pos is moved past the record before it is handled, because FieldStart may move it
        // further.
        Pos += Item.Len;
        if (IsCharFormatCode(Item.Code)) {
            // A record that repeats the value in force does not split the run.
            if (InForce[Item.Code] != Item.Value) EndRunForFormat();
            InForce[Item.Code] = Item.Value;
            if (Item.Code == cfFont) CodePage = FontCodePage(Item.Value);
            continue;
        }
        const TControlRecord Rec{Item.Code, Item.Value};
        switch (Item.Code) {
        case rcSpecialChar:
            WriteSpecial(Item.Value);
            break;
        case rcUnicodeChar: {
            const char16_t Ch = char16_t(Item.Value & 0xFFFF);
            AddText(std::u16string_view(&Ch, 1));
            break;
        }
        case rcSectionBreak:
            // A section break ends the paragraph as its mark does. The section is only noted here,
            // as its properties belong in w:pPr, which is built after the text.
            ParEndSeen = true;
            if (TSection* S = Rec.Object<TSection>()) SectionEnded = S;
            break;
        case rcPicture:
        case rcOLEObject:
            if (TDocObject* O = ObjectOfHandle(Rec.Handle())) WritePicture(*O);
            break;
        case rcFieldStart:
            if (TField* F = FieldOfHandle(Rec.Handle())) FieldStart(*F, Text, Pos, EndPos);
            break;
        case rcFieldEnd:
            if (TField* F = FieldOfHandle(Rec.Handle())) {
                // Behind the mark there is no place left in this paragraph, so the end waits for
                // the next one. The last paragraph of the range has no next one and writes it at
                // once.
                if (ParEndSeen && !LastOfRange) {
                    if (std::find(OpenFields.begin(), OpenFields.end(), F) != OpenFields.end())
                        Deferred.push_back(F);
                } else {
                    FieldEnd(*F);
                }
            }
            break;
        default:
            break;
        }
    }
    if (LastOfRange) {
        // Fields whose end lies beyond the range are closed innermost first. FieldEnd takes each
        // off the list, which ends the loop.
        while (!OpenFields.empty())
            FieldEnd(*OpenFields.back());
    }

    auto Para = std::make_unique<TXML>(&Xml, "w:p");
    TParFormat Own = P.ParFormat;
    const TParFormat& StylePar = C.StylePar[size_t(Style)];
    ParFormatDiff(Own, StylePar);
    // What the list level sets is written again with the paragraph's own value: a reader
    // gives the paragraph the level's values where the paragraph names none.
    if (const TAutoList* List = P.ParFormat.HasList() ? P.ParFormat.GetList() : nullptr) {
        const TParFormat& Level = List->LevelOf(P.ParFormat.ListLevel).ParFormat;
        // Suppose style and paragraph both have an indent of 720 and the level has 360. The
        // comparison with the style drops the 720, and a reader would then take the level's 360;
        // writing 720 again prevents that.
        for (int32_t F = 0; F < ParFormatFieldCount; ++F)
            if (F != pfStyle && F != pfList && F != pfListLevel && IsSet(Level[F]) &&
                IsSet(P.ParFormat[F]))
                Own[F] = P.ParFormat[F];
    }
    // The checked index is written, not the paragraph's own, so that the style named is the one
    // the differences were taken against.
    Own.Style = Style;
    // Stops the same as the style's are written neither as the paragraph's own nor cleared:
    // reading merges the style's back in.
    const bool StyleTabs = P.ParFormat.TabTable == StylePar.TabTable;
    const TTabTable* Inherited =
        TabManager && !StyleTabs ? TabManager->GetTable(StylePar.TabTable) : nullptr;
    WriteParProps(C.PropWriter, Own, *Para, Inherited);
    // The paragraph mark's format, then the properties of the section the paragraph ends.
    TCharFormat Mark = InForce;
    CharFormatDiff(Mark, C.StyleChar[size_t(Style)]);
    Mark.CharStyle = NotSet;
    bool MarkSet = false;
    for (int F = 0; F < CharFormatFieldCount; ++F)
        MarkSet |= Mark[F] != NotSet;
    if (MarkSet || SectionEnded) {
        // FindChild gives the shared empty element when there is no w:pPr. Nothing may be added to
        // that one, so a real element is made first.
        TXML* PPr = &Para->FindChild("w:pPr");
        if (PPr == &EmptyXML()) PPr = &Para->AddWChild("pPr");
        if (MarkSet) WriteRunProps(C.PropWriter, Mark, *PPr);
        if (SectionEnded) C.WriteSectPr(*SectionEnded, *PPr);
    }
    // The content is appended last because w:pPr must be the first child of w:p.
    for (auto& Item : Items)
        Para->AppendChild(std::move(Item));
    return Para;
}

// ---- Ranges, sections, pictures ------------------------------------------------------------

bool TDocxWriteContext::RangeReachesSectionEnd(const TSection& Section) const {
    // The test is against the range of the whole save, not the range being written at the moment.
    return Section.RangeReachesEnd(State.Options.Range);
}

// Writes a range paragraph by paragraph. Without a container it is the body, and each paragraph is
// streamed out and freed; with one, the paragraphs stay in memory as its children. A range with
// bad paragraph numbers writes nothing.
void TDocxWriteContext::WriteDocxRange(TDocRange Range, TXML* Container, TXML& Part) {
    if (Range.From.Par < 0 || Range.To.Par >= Doc.ParCount() || Range.From.Par > Range.To.Par)
        return;
    // A story range that ends at the start of a paragraph ends with the paragraph before.
    if (Range.To.Par > Range.From.Par && Range.To.Char == 0) {
        // A range from paragraph 3 to character 0 of paragraph 5 thus ends with the last character
        // of paragraph 4, and no empty w:p is written for paragraph 5.
        --Range.To.Par;
        Range.To.Char = Doc.Par(Range.To.Par).CharCount();
    }
    // AddImage relates pictures to the current part. The old value is put back at the end because
    // notes and headers are written in the middle of a body paragraph.
    TXML* SavedCurrent = Current;
    Current = &Part;
    const bool Body = Container == nullptr;
    // Fields opened and ends deferred in this range: a note or header written meanwhile has
    // its own.
    std::vector<TField*> OpenFields, Deferred;
    for (int32_t Par = Range.From.Par; Par <= Range.To.Par; ++Par) {
        const int32_t Start = Par == Range.From.Par ? Range.From.Char : 0;
        const int32_t End = Par == Range.To.Par ? Range.To.Char : Doc.Par(Par).CharCount();
        // Body paragraphs use BodyXml, whose attribute lists StreamBody empties after each.
        // Content that stays in memory uses its container's context instead.
        TDocxParagraphWriter W(*this, Body ? BodyXml : *Container->Context, Par, OpenFields,
                               Deferred);
        std::unique_ptr<TXML> Para = W.WriteDocxParagraph(Start, End, Par == Range.To.Par);
        if (Body) {
            StreamBody(*Para);
            ++State.ProgressCount;
            State.ReportSaveProgress();
        } else {
            Container->AppendChild(std::move(Para));
        }
    }
    if (Body && Doc.StoryOfPar(Range.From.Par) == stBody) {
        if (TSection* S = SectionOfRangeEnd(Range))
            if (RangeReachesSectionEnd(*S)) {
                // The last section has no paragraph to carry its properties, so they stand
                // directly in w:body. The holder only serves as a parent and is not written
                // itself. WriteSectPr adds one child to it, which matters because StreamBody
                // clears the attributes after the first.
                TXML Holder(&BodyXml, "w:body");
                WriteSectPr(*S, Holder);
                for (const auto& Child : Holder.Children())
                    StreamBody(*Child);
            }
    }
    Current = SavedCurrent;
}

TSection* TDocxWriteContext::SectionOfRangeEnd(const TDocRange& Range) {
    return Doc.SectionOfPar(Range.To.Par);
}

void TDocxWriteContext::WriteSectPr(TSection& Section, TXML& Parent) {
    TXML& SectPr = Parent.AddWChild("sectPr");
    const TSection* Prev = nullptr;
    for (size_t I = 1; I < Doc.Sections.size(); ++I)
        if (Doc.Sections[I].get() == &Section) Prev = Doc.Sections[I - 1].get();
    WriteSectionProps(PropWriter, Section, Prev, SectPr);

    const TDocRange& R = State.Options.Range;
    // The section's properties are written by now; the returns here leave out just its headers and
    // footers.
    if (Doc.EditedHeaderFooter && DocFiles(Doc).SavingSelection) return;
    if (!RangeReachesSectionEnd(Section)) return;
    const bool First = Doc.SectionOfPar(R.From.Par) == &Section;
    static constexpr const char* Types[] = {"even", "default", "even", "default", "first", "first"};
    for (int Slot = 0; Slot < 6; ++Slot) {
        TField* Area = Section.HeaderFooterAreas[size_t(Slot)];
        if (!Area) continue;
        const TDocRange AreaRange = Doc.GetFieldRange(Area);
        // A section that lacks a header takes over the one before it. An empty area is therefore
        // skipped only in the section where the save begins; in later ones it is written, to stop
        // the earlier text from showing.
        if (First && IsFieldTextEmpty(Doc, Area)) continue;
        // Slots 0, 1 and 4 are headers, 2, 3 and 5 footers. Slot 5, for example, is the first-page
        // footer: w:ftr with type "first".
        const bool Footer = Slot == 2 || Slot == 3 || Slot == 5;
        const char* Kind = Footer ? "footer" : "header";
        int32_t& Counter = Footer ? FooterCounter : HeaderCounter;
        const std::string Name = Kind + DocxNum(Counter++) + ".xml";
        TXML& Root = AddPart("word/" + Name, Footer ? "w:ftr" : "w:hdr",
                             std::string(docxns::TypePrefix) + "wordprocessingml." + Kind + "+xml");
        AddMainNamespaces(Root);
        const std::string Id =
            AddDocxPartRelationship(*Main, std::string(docxns::RelTypeBase) + Kind, Name);
        TXML& Ref = SectPr.AddWChild(Footer ? "footerReference" : "headerReference");
        Ref.AddWAttr("type", Types[Slot]);
        Ref.AddAttr("r:id", Id);
        WriteDocxRange(AreaRange, &Root, Root);
        // A part needs a paragraph even when the area has none left.
        if (Root.Count() == 0) Root.AddWChild("p");
    }
}

// JPEG data is stored as it is, an image of kind 1 in its packed form and the rest as a PNG copy
// made for the save. An empty result tells the caller to write no picture.
std::string TDocxWriteContext::AddImage(TDocObject& Object) {
    TDocObjectImage* Image = Object.Image.get();
    if (!Image) return {};
    const std::vector<uint8_t>* Bytes = nullptr;
    std::string Ext;
    if (!Image->JpegData.empty()) {
        Bytes = &Image->JpegData;
        Ext = "jpeg";
    } else if (Image->Kind == 1) {
        Image->SetPacked(true);
        Bytes = &Image->Packed;
        Ext = "png";
    } else {
        MakeWrittenPngCopy(*Image);
        Bytes = &Image->PngCopy;
        Ext = "png";
    }
    if (Bytes->empty()) return {};
    // One counter serves both formats and moves only when there are bytes to store: a JPEG as
    // third picture is image3.jpeg, and a PNG after it image4.png.
    const std::string Name = "image" + DocxNum(++PictureCounter) + "." + Ext;
    SaveBytes("word/media/" + Name, *Bytes);
    AddDocxDefault(Ext, "image/" + Ext);
    return AddDocxPartRelationship(*Current, std::string(docxns::RelTypeBase) + "image", "media/" + Name);
}

void TDocxWriteContext::StreamBody(const TXML& Node) {
    // The node must be written before the lists are cleared, since its attributes are read from
    // them; it cannot be written again afterwards.
    Node.WriteTo(BodyOut);
    // The body's attribute store holds only what this node used: the next starts afresh.
    BodyXml.XMLAttrNames.clear();
    BodyXml.XMLAttrValues.clear();
    if (BodyOut.size() >= BodyBlock) FlushBody(false);
}

// StreamBody passes on full blocks only, so a last call with Final is needed to write the
// remainder and let go of the file.
void TDocxWriteContext::FlushBody(bool Final) {
    if (BodyFile && !BodyOut.empty())
        BodyFile->WriteBuffer(BodyOut.data(), int64_t(BodyOut.size()));
    BodyOut.clear();
    if (Final) BodyFile.reset();
}

} // namespace mv
