/*
 * Reads an OpenDocument package into the document of a load state. ReadOpenDocument makes one
 * reader and calls Run, which parses the parts, reads settings and styles, walks the body and then
 * mends what needs the whole text: the empty last paragraph, links to headings and chapter
 * references. Parts missing from the package become the shared empty element, while damaged ones
 * throw and end the load. The parsed trees live as long as the reader, so pointers into them stay
 * valid. The helpers at the top turn attribute text into numbers, twips, colours and number
 * styles.
 */
#include "formats/odt/OdtReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "files/UnpackedZip.h"
#include "formats/odt/OdtContext.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// The product A * B / C rounded to the nearest, halves away from zero.
int64_t MulDivRound(int64_t A, int64_t B, int64_t C) {
    // C must be positive. Integer division cuts toward zero, so half of C is added to the size of
    // the product and the sign put back: 3 * 1 / 2 gives 2 and -3 * 1 / 2 gives -2.
    const int64_t P = A * B;
    return P >= 0 ? (P + C / 2) / C : -((-P + C / 2) / C);
}

// A date of meta.xml: year, month and day, "T", hours, minutes and seconds; a fraction of
// seconds and a final "Z" are ignored. False when it does not parse.
bool ParseIsoDate(std::u16string_view Text, TDateTime& Result) {
    // All six parts are required, so a value holding just the day fails at the missing "T". Result
    // is handed on only after every part has been read.
    int Parts[6] = {};
    size_t Pos = 0;
    for (int I = 0; I < 6; ++I) {
        if (I > 0) {
            const char16_t Sep = I == 3 ? u'T' : (I < 3 ? u'-' : u':');
            if (Pos >= Text.size() || Text[Pos] != Sep) return false;
            ++Pos;
        }
        const size_t Start = Pos;
        int V = 0;
        // At most six digits are taken per part, which keeps V from overflowing.
        while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9' && Pos - Start < 6)
            V = V * 10 + (Text[Pos++] - u'0');
        if (Pos == Start) return false;
        Parts[I] = V;
    }
    return TryEncodeDateTime(Parts[0], Parts[1], Parts[2], Parts[3], Parts[4], Parts[5], 0, Result);
}

int32_t ToInt(std::u16string_view Text, int32_t Default) {
    const std::string S = TODTReadContext::Utf8(Text);
    int32_t V = 0;
    const char* B = S.data();
    // from_chars does not accept a leading plus, so it is stepped over.
    if (!S.empty() && S[0] == '+') ++B;
    const auto R = std::from_chars(B, S.data() + S.size(), V);
    // The whole text must be the number: "+5" gives 5, while "5x", an empty text and a value too
    // large for int32_t give Default.
    return R.ec == std::errc() && R.ptr == S.data() + S.size() && B != R.ptr ? V : Default;
}

} // namespace

// ---- Measures and colours ---------------------------------------------------------------------

TOdtMeasure ODTParseMeasure(std::u16string_view Text) {
    // Splits a measure into number and unit: "2.5cm" gives 2.5 and unit 3. The number stops at the
    // first character other than a digit, minus or point, so exponents are not read. A number that
    // cannot be parsed is 0.
    TOdtMeasure M;
    size_t N = 0;
    std::string Number;
    while (N < Text.size() &&
           ((Text[N] >= u'0' && Text[N] <= u'9') || Text[N] == u'-' || Text[N] == u'.'))
        Number += char(Text[N++]);
    double V = 0;
    const auto R = std::from_chars(Number.data(), Number.data() + Number.size(), V);
    M.Value = R.ec == std::errc() && std::isfinite(V) ? std::clamp(V, -1e7, 1e7) : 0;
    static const std::u16string_view Units[] = {u"",  u"pt", u"in", u"cm",
                                                u"%", u"mm", u"pc", u"px"};
    const std::u16string_view Rest = Text.substr(N);
    // The unit is its index in the table, which the switch in ODTMeasureToTwips relies on, so the
    // order must not change. The rest must match exactly; 8 means unknown, and 0 means no unit.
    M.Unit = 8;
    for (int U = 0; U < 8; ++U)
        if (Rest == Units[U]) M.Unit = U;
    return M;
}

int32_t ODTMeasureToTwips(std::u16string_view Text) {
    const TOdtMeasure M = ODTParseMeasure(Text);
    // Working in whole hundredths keeps the conversion in integers, at the price of any finer
    // decimals: 2.54cm becomes 254 * 1440 / 254 = 1440 twips.
    const int64_t Hundredths = int64_t(std::nearbyint(M.Value * 100));
    int64_t T;
    switch (M.Unit) {
    case 1: // points
        T = MulDivRound(Hundredths, 20, 100);
        break;
    case 2: // inches
        T = MulDivRound(Hundredths, 1440, 100);
        break;
    case 3: // centimetres
        T = MulDivRound(Hundredths, 1440, 254);
        break;
    case 5: // millimetres
        T = MulDivRound(Hundredths, 1440, 2540);
        break;
    case 6: // picas
        T = MulDivRound(Hundredths, 240, 100);
        break;
    case 7: // pixels at 96 per inch
        T = MulDivRound(Hundredths, 15, 100);
        break;
    // A number without a unit, a percentage and an unknown unit are taken as they stand, so "50%"
    // gives 50. Callers that care must look at the unit themselves.
    default:
        T = int64_t(std::nearbyint(M.Value));
    }
    return int32_t(std::clamp<int64_t>(T, -0x3FFFFFFF, 0x3FFFFFFF));
}

// The first character is skipped without a check, and up to eight hex digits may follow.
// Everything else, such as "transparent", gives AutoColor.
int32_t ODTColorValue(std::u16string_view Text) {
    if (Text.size() < 2) return AutoColor;
    uint32_t V = 0;
    const std::u16string_view Hex = Text.substr(1);
    if (Hex.size() > 8) return AutoColor;
    for (char16_t C : Hex) {
        int D;
        if (C >= u'0' && C <= u'9')
            D = C - u'0';
        else if (C >= u'a' && C <= u'f')
            D = C - u'a' + 10;
        else if (C >= u'A' && C <= u'F')
            D = C - u'A' + 10;
        else
            return AutoColor;
        V = V << 4 | uint32_t(D);
    }
    const uint32_t R = (V >> 16) & 0xFF, G = (V >> 8) & 0xFF, B = V & 0xFF;
    // The file has red first, the document has it in the lowest byte: "#FF8000" becomes 0x0080FF.
    // With eight digits the top two are ignored.
    return int32_t(R | G << 8 | B << 16);
}

// Only the first character decides. Decimal and unknown formats both give 0, so a caller that must
// tell them apart checks for "1" itself, as OdtListNumberFormat does.
int32_t ODTNumberKind(std::u16string_view Format) {
    if (Format.empty()) return 0;
    switch (Format[0]) {
    case u'a':
        return 1;
    case u'A':
        return 2;
    case u'i':
        return 3;
    case u'I':
        return 4;
    default:
        return 0;
    }
}

int32_t OdtListNumberFormat(std::u16string_view Format, int32_t Other) {
    static const int32_t Formats[5] = {nfDecimal, nfLowerLetter, nfUpperLetter, nfLowerRoman,
                                       nfUpperRoman};
    if (Format.empty() || (Format[0] != u'1' && ODTNumberKind(Format) == 0)) return Other;
    // The number kind serves as index, so the order of Formats must follow the results of
    // ODTNumberKind.
    return Formats[ODTNumberKind(Format)];
}

// ---- The reader ---------------------------------------------------------------------------------

TODTReadContext::TODTReadContext(TDocLoadState& LoadState)
    : State(LoadState), Doc(*LoadState.Doc), Out(LoadState) {
    // Points at the body's own paragraphs; ReadSection compares it with their address to know
    // whether it is in the main text.
    Pars = &Doc.Paragraphs;
    if (!State.CurPar) State.CurPar = LastParagraph(Doc);
    Fragment = Doc.Flag(dfDropBreaksAndNotes);
    // Trees deeper than the walker follows are refused as damaged.
    Xml.MaxDepth = OdtMaxNesting;
}

TODTReadContext::~TODTReadContext() = default;

// Whether the attribute exists is not reported; a caller that must tell a missing one from an
// empty one asks HasAttr.
std::u16string TODTReadContext::Attr(const TXML& Node, std::string_view Name) {
    std::u16string V;
    Node.GetAttr(Name, V);
    return V;
}

bool TODTReadContext::HasAttr(const TXML& Node, std::string_view Name) {
    std::u16string V;
    return Node.GetAttr(Name, V);
}

std::string TODTReadContext::Utf8(std::u16string_view Text) {
    return platform::WideToUtf8(Text);
}

int32_t TODTReadContext::Twips(const TXML& Node, std::string_view Name) const {
    return ODTMeasureToTwips(Attr(Node, Name));
}

// Parses one part of the package and keeps the tree in Trees. A part that is not listed gives
// EmptyXML, so callers can search it like any other; a listed part that cannot be unpacked or
// parsed throws.
TXML& TODTReadContext::LoadPart(std::string_view Name, bool XMLContentNodes) {
    const TUnpackedZip& Zip = *State.ZipArchive;
    const std::string Full = ResolvePackageName(State.UnzipFolder, Name);
    bool Listed = false;
    for (int32_t I = 0; I < Zip.Count() && !Listed; ++I)
        Listed = Zip.Name(I) == Full;
    if (!Listed) return EmptyXML();
    std::vector<uint8_t> Bytes;
    // The archive's limits on one entry's size and ratio, and on all entries together, stop a
    // part made to blow up.
    if (!Zip.ExtractToMemory(Full, Bytes, SIZE_MAX))
        throw std::runtime_error("damaged or oversized package part");
    Xml.XMLContentNodes = XMLContentNodes;
    auto Root =
        ParseXML(Xml, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    if (!Root || Xml.LimitBroken) throw std::runtime_error("damaged XML");
    Root->FileName = Full;
    Trees.push_back(std::move(Root));
    // Trees holds owners, not the trees themselves, so references given out earlier survive when
    // it grows.
    return *Trees.back();
}

void TODTReadContext::ReadSettings(TXML& Settings) {
    TXML& Root = Settings.FindChild("office:settings");
    TXML& Entry =
        Root.FindChildByAttr("config:config-item-set", "config:name", u"ooo:view-settings")
            .FindChildByAttr("config:config-item-map-indexed", "config:name", u"Views")
            .FindChild("config:config-item-map-entry");
    TDocLayout& Layout = DocLayout(Doc);
    TXML& Type = Entry.FindChildByAttr("config:config-item", "config:name", u"ZoomType");
    // A search that fails ends in the shared EmptyXML, so comparing addresses tells a missing item
    // from one with no text.
    if (&Type != &EmptyXML()) {
        static const uint8_t Modes[4] = {0, 2, 3, 1};
        const int32_t T = ToInt(Type.Text, 0);
        // The bounds are tested before the table is indexed; values outside 1 to 3 give mode 0.
        Layout.FitMode = T >= 1 && T <= 3 ? Modes[T] : 0;
    }
    TXML& Factor = Entry.FindChildByAttr("config:config-item", "config:name", u"ZoomFactor");
    if (&Factor != &EmptyXML()) Layout.Zoom = std::clamp(ToInt(Factor.Text, 100), 10, 500);
    TXML& Tabs =
        Root.FindChildByAttr("config:config-item-set", "config:name", u"ooo:configuration-settings")
            .FindChildByAttr("config:config-item", "config:name", u"TabsRelativeToIndent");
    // True unless the setting says "false", thus also when the item or the whole part is missing.
    TabsRelative = Tabs.Text != u"false";
}

void TODTReadContext::ReadMeta(TXML& Meta) {
    const TXML& Props = Meta.FindChild("office:meta");
    std::u16string Keywords;
    // Dates that do not parse leave the document's value alone. Of repeated elements the last one
    // counts, except keywords, which come one per element and are joined with commas.
    for (const auto& C : Props.Children()) {
        const std::string& N = C->Name;
        TDateTime Date = 0;
        if (N == "dc:title")
            Doc.Title = C->Text;
        else if (N == "dc:subject")
            Doc.Subject = C->Text;
        else if (N == "dc:description")
            Doc.Comments = C->Text;
        else if (N == "meta:initial-creator")
            Doc.Author = C->Text;
        else if (N == "dc:creator")
            Doc.LastSavedBy = C->Text;
        else if (N == "meta:keyword")
            Keywords += (Keywords.empty() ? u"" : u", ") + C->Text;
        else if (N == "meta:creation-date" && ParseIsoDate(C->Text, Date))
            Doc.Created = Date;
        else if (N == "dc:date" && ParseIsoDate(C->Text, Date))
            Doc.Changed = Date;
        else if (N == "meta:print-date" && ParseIsoDate(C->Text, Date))
            Doc.Printed = Date;
    }
    if (!Keywords.empty()) Doc.Keywords = Keywords;
}

// The order matters: styles come before the body that uses them, and the steps after the body need
// all paragraphs and fields in place.
void TODTReadContext::Run() {
    if (!State.ZipArchive) throw std::runtime_error("no package");
    // Numbers are read with "." whatever the locale (from_chars), so nothing process-wide
    // changes while reading.
    Xml.XMLOpenDocumentSpaces = true;
    Content = &LoadPart("content.xml", true);
    StylesPart = &LoadPart("styles.xml", true);
    ReadSettings(LoadPart("settings.xml", false));

    CurList = nullptr;
    ListDepth = -1;
    ItemPending = ListHeader = InsidePar = false;
    Region = 0;
    TocLevel = 9;
    ODTReadStyles();
    RunFormat = State.DefaultCharFormat;
    Base = Written = State.DefaultCharFormat;
    const TXML& Body = Content->FindChild("office:body").FindChild("office:text");
    const bool FromFile = State.Options && State.Options->Source == 0;
    if (FromFile && !DocFiles(Doc).NoProgress) ProgressElement = &Body;
    ODTReadElements(Body);
    ProgressElement = nullptr;
    // Comes before the last paragraph is dropped, so that the end marks it writes are carried over
    // by DropTrailingParagraph.
    CloseOpenFields(State);
    ReadMeta(LoadPart("meta.xml", false));
    DropTrailingParagraph();
    ODTBindOutlineLinks();
    if (ChapterSeen) ODTResolveChapterRefs();
}

// ---- After the body -----------------------------------------------------------------------------

void TODTReadContext::DropTrailingParagraph() {
    auto& Body = Doc.Paragraphs;
    // Acts only when the body ends with an empty paragraph right after a section break, as a
    // text:section at the very end leaves it.
    if (Body.size() < 2 || Body.back()->CharCount() != 0) return;
    TPar& Before = *Body[Body.size() - 2];
    if (Before.CharCount() == 0 ||
        Before.Chars.Data[Before.CharCount() - 1] != SectionBreakCharByte)
        return;
    // The section the break closed ends the document: the break becomes a paragraph end and
    // the (empty) section prepared after it goes.
    TSection* Closed = nullptr;
    // Walks back from the end in steps of one record, which works while only records follow the
    // break; the first position that is no record ends the search.
    for (int32_t Pos = Before.Text.Size - ControlRecordSize; Pos >= 0; Pos -= ControlRecordSize) {
        TControlRecord Rec;
        if (!DecodeControlRecord(Before.Text.Bytes(), Pos, Rec)) break;
        if (Rec.Code == rcSectionBreak) {
            Closed = Rec.Object<TSection>();
            EncodeControlRecord(Before.Text.Data + Pos, rcSpecialChar, scParMark);
            break;
        }
    }
    Before.Chars.Data[Before.CharCount() - 1] = uint8_t(scParMark);
    // Field marks of the dropped paragraph (ends of fields closed at the end) stay whole.
    const TPar& Dropped = *Body.back();
    for (int32_t Pos = 0; Pos < Dropped.Text.Size;) {
        const TTextItem Item = TextItemAt(Dropped.Text, Pos);
        if (Item.IsRecord() && (Item.Code == rcFieldStart || Item.Code == rcFieldEnd))
            AppendControlRecord(Before.Text, Item.Code, Item.Value);
        Pos += Item.Len;
    }
    Before.TextChanged();
    // The load state must not keep pointing at the paragraph that is about to be destroyed.
    if (State.CurPar == Body.back().get()) State.CurPar = &Before;
    Body.pop_back();
    auto& Sections = Doc.Sections;
    if (Sections.size() >= 2 && Closed) {
        // The section prepared for following text goes first. The one that the break closed is
        // then moved to the end, since the last section is the one that holds the end of the
        // document.
        Sections.pop_back();
        const auto It = std::find_if(Sections.begin(), Sections.end(),
                                     [&](const auto& S) { return S.get() == Closed; });
        if (It != Sections.end()) {
            auto Owned = std::move(*It);
            Sections.erase(It);
            Sections.push_back(std::move(Owned));
        }
    }
}

// Links to headings end in "|outline" and name the heading by its text. They are bound by order
// instead: the first link goes to the first heading that qualifies, the second to the next,
// without comparing texts. Links left over keep their code.
void TODTReadContext::ODTBindOutlineLinks() {
    std::set<std::string> Names;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkBookmark) Names.insert(F->Code);
    // The links to headings, the earliest first.
    std::vector<TField*> Links;
    for (const auto& F : Doc.Fields) {
        if (F->Kind != fkField || F->FieldType != ftHyperlink) continue;
        std::string Address, Location, Tip;
        ParseHyperlinkCode(F->Code, Address, Location, Tip);
        // The suffix is 8 characters long, so a longer location has some heading text. A location
        // that a bookmark really bears is not touched.
        if (Location.size() > 8 && Location.ends_with("|outline") && !Names.count(Location))
            Links.push_back(F.get());
    }
    if (Links.empty()) return;
    size_t Next = 0;
    int32_t Counter = 1;
    const int32_t BodyCount = Doc.ParCount();
    for (int32_t P = 0; P < BodyCount && Next < Links.size(); ++P) {
        TPar& Par = Doc.Par(P);
        TField* Link = Links[Next];
        const auto Level = LinkTocLevels.find(Link);
        const int32_t Limit = Level == LinkTocLevels.end() ? 9 : Level->second;
        // A limit of 3 admits outline levels 0 to 2, and the usual limit of 9 admits every level
        // but body text. A heading passed over here is not offered to later links.
        if (Par.ParFormat.OutlineLevel >= Limit) continue;
        std::string Name;
        // Names run h1, h2 and so on, skipping those the document already uses.
        do
            Name = "h" + std::to_string(Counter++);
        while (Names.count(Name));
        Names.insert(Name);
        auto Owner = std::make_unique<TField>();
        Owner->Kind = fkBookmark;
        Owner->Code = Name;
        TField* Bookmark = Owner.get();
        AddReadField(Doc, std::move(Owner));
        // Both records go in at position 0, so the end is inserted first and the start then lands
        // in front of it.
        InsertControlRecord(Par.Text, 0, rcFieldEnd, int32_t(Bookmark->Handle()));
        InsertControlRecord(Par.Text, 0, rcFieldStart, int32_t(Bookmark->Handle()));
        Par.TextChanged();
        std::string Address, Location, Tip;
        ParseHyperlinkCode(Link->Code, Address, Location, Tip);
        Link->Code = BuildHyperlinkCode(Address, Name, Tip);
        ++Next;
    }
}

// Points chapter fields, whose style name ends in a digit from 1 to 9, at the style most used for
// headings of that level, as counted over the paragraphs read.
void TODTReadContext::ODTResolveChapterRefs() {
    TStyleList& Styles = *Doc.Styles;
    std::vector<int32_t> Counts(size_t(Styles.Count()), 0);
    for (int32_t I = 0; I < Doc.ParCount(); ++I) {
        const int32_t S = Doc.Par(I).ParFormat.Style;
        if (Styles.IsValidIndex(S) && Styles[S].ParFormat.OutlineLevel != 9) ++Counts[size_t(S)];
    }
    int32_t Chosen[9];
    for (int L = 0; L < 9; ++L) {
        Chosen[L] = -1;
        // The >= lets the later style win a tie: if styles 2 and 5 are both used four times at a
        // level, 5 is chosen. A level without used styles stays -1.
        for (int32_t S = 0; S < Styles.Count(); ++S)
            if (Styles[S].ParFormat.OutlineLevel == L && Counts[size_t(S)] > 0 &&
                (Chosen[L] < 0 || Counts[size_t(S)] >= Counts[size_t(Chosen[L])]))
                Chosen[L] = S;
    }
    for (const auto& F : Doc.Fields) {
        if (F->Kind != fkField || F->FieldType != ftStyleRef) continue;
        int32_t Index = -1;
        bool InsertNumber = false;
        std::string Name;
        ParseStyleRefCode(&Styles, F->Code, Index, InsertNumber, Name);
        if (Name.empty()) continue;
        const char Last = Name.back();
        if (Last < '1' || Last > '9') continue;
        // Digit 1 means outline level 0. With no style chosen for the level, the field keeps its
        // code.
        const int32_t S = Chosen[Last - '1'];
        if (S >= 0) F->Code = "STYLEREF \"" + Styles[S].Name + "\"";
    }
}

// No exception leaves this function. The document needs a paragraph beforehand, because reading
// goes on from its last one. A failure returns false but does not take back what was already read.
bool ReadOpenDocument(TDocLoadState& State) {
    if (!State.Doc || State.Doc->ParCount() == 0) return false;
    try {
        TODTReadContext Reader(State);
        Reader.Run();
        return true;
    } catch (const EAbort&) {
        // An abort ends quietly, without the error report that other exceptions get.
        return false;
    } catch (...) {
        ShowReaderError(State);
        return false;
    }
}

} // namespace mv
