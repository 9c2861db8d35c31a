// Page layouts, master pages and text:section regions of an OpenDocument package as the
// document's sections: a master page switch ends the section before the paragraph with a
// new-page break; a text:section is framed by continuous breaks and has its own columns.
#include <algorithm>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "formats/odt/OdtContext.h"
#include "formats/odt/OdtReader.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// Looks at the last byte of Chars, which holds the character that ends the paragraph. An empty
// paragraph ends no section.
bool EndsSection(const TPar& Par) {
    return Par.CharCount() > 0 && Par.Chars.Data[Par.CharCount() - 1] == SectionBreakCharByte;
}

} // namespace

// Adds a section at the end of the document, with the format of FormatOf or with defaults when
// that is null, and returns it for further filling.
TSection& TODTReadContext::AppendSection(const TSection* FormatOf, int32_t BreakKind) {
    auto S = std::make_unique<TSection>(&Doc);
    if (FormatOf)
        S->AssignFormat(*FormatOf);
    else
        S->SetDefaults();
    // The kind of break is the low byte of BreakKind; the higher bits are kept as they came from
    // the copied or default format.
    S->Format.BreakKind = int32_t((uint32_t(S->Format.BreakKind) & ~0xFFu) | uint32_t(BreakKind));
    return AppendReadSection(Doc, std::move(S));
}

// Turns the end of a finished paragraph into the break that closes Section. The paragraph mark's
// record is overwritten in place, so the text keeps its length, and the matching byte in Chars is
// changed with it because the two must agree.
void TODTReadContext::EndParagraphWithSectionBreak(TPar& Par, TSection& Section) {
    int32_t Mark = -1;
    // Text mixes characters and records of different lengths, so it is walked item by item from
    // the start. The last paragraph mark found is the one used.
    for (int32_t Pos = 0; Pos < Par.Text.Size;) {
        const TTextItem Item = TextItemAt(Par.Text, Pos);
        if (Item.IsRecord() && Item.Code == rcSpecialChar && Item.Value == scParMark) Mark = Pos;
        Pos += Item.Len;
    }
    // A paragraph without a mark or without characters is left as it is, and then ends no section.
    if (Mark < 0 || Par.CharCount() == 0) return;
    EncodeControlRecord(Par.Text.Data + Mark, rcSectionBreak, int32_t(Section.Handle()));
    Par.Chars.Data[Par.CharCount() - 1] = SectionBreakCharByte;
    Par.TextChanged();
}

// Called as a body paragraph starts, when that paragraph is already the last in Doc.Paragraphs. It
// decides whether a master page begins here, closes the section before it if needed and applies
// the page to the last section.
void TODTReadContext::MasterPageAtParStart(const TOdtStyle* Style, const TParFormat& Resolved) {
    // A request left by TableStyleCheck comes first. Otherwise the paragraph style's master page
    // counts, then a page break before the paragraph once a section has had a master page, and at
    // last the very first paragraph, which gets "Standard".
    if (!HasPendingMaster) {
        if (Style && !Style->MasterPage.empty()) {
            PendingMaster = Style->MasterPage;
            HasPendingMaster = true;
        } else if (Resolved.PageBreakBefore == 1 && !LastSection(Doc)->OdtStyleName.empty()) {
            PendingMaster = "Standard";
            HasPendingMaster = true;
        } else if (Doc.ParCount() == 1) {
            PendingMaster = "Standard";
            HasPendingMaster = true;
        }
    }
    if (!HasPendingMaster) return;
    HasPendingMaster = false;
    auto& Body = Doc.Paragraphs;
    // The paragraph before the one being started takes the break. If it already ends a section,
    // the last section is still unused and simply receives the master page; the same goes for the
    // first paragraph of the document.
    if (Body.size() >= 2 && !EndsSection(*Body[Body.size() - 2])) {
        EndParagraphWithSectionBreak(*Body[Body.size() - 2], *LastSection(Doc));
        AppendSection(nullptr, sbNextPage);
    }
    TSection& Last = *LastSection(Doc);
    Last.OdtStyleName = platform::Utf8ToWide(PendingMaster);
    // Headers and footers are read with the same machinery as the body.
    const TCharFormat SavedBase = Base, SavedRun = RunFormat, SavedWritten = Written;
    TAutoList* SavedList = CurList;
    const int32_t SavedDepth = ListDepth;
    const bool SavedPending = ItemPending, SavedHeader = ListHeader;
    // Header and footer paragraphs must not be numbered as items of a body list that happens to be
    // open, so the list state is reset to "outside any list" and put back afterwards.
    CurList = nullptr;
    ListDepth = -1;
    ItemPending = ListHeader = false;
    ODTApplyMasterPage(PendingMaster, Last);
    Base = SavedBase, RunFormat = SavedRun, Written = SavedWritten;
    CurList = SavedList;
    ListDepth = SavedDepth;
    ItemPending = SavedPending, ListHeader = SavedHeader;
    // Cleared only now, because ODTApplyMasterPage was given a reference to this very string.
    PendingMaster.clear();
}

void TODTReadContext::TableStyleCheck(const TXML& Element) {
    // Tables in headers, notes or other regions, and in fragments, cannot start a new page style.
    if (Region != 0 || Fragment) return;
    const std::u16string Name = Attr(Element, "table:style-name");
    if (Name.empty()) return;
    const TXML& Style = Content->FindChild("office:automatic-styles")
                            .FindChildByAttr("style:style", "style:name", Name);
    const std::u16string Master = Attr(Style, "style:master-page-name");
    // Only leaves a request; the section itself changes when the next call of MasterPageAtParStart
    // picks it up. A master page named by the table style outweighs its page break.
    if (!Master.empty()) {
        PendingMaster = Utf8(Master);
        HasPendingMaster = true;
    } else if (Attr(Style.FindChild("style:table-properties"), "fo:break-before") == u"page") {
        PendingMaster = "Standard";
        HasPendingMaster = true;
    }
}

// Gives Section the headers, footers, page size, margins, numbering and columns of the named
// master page. An unknown name yields an empty element, so the areas are treated as absent and the
// page setup stays as it was.
void TODTReadContext::ODTApplyMasterPage(const std::string& Name, TSection& Section) {
    const auto& Sections = Doc.Sections;
    const TSection* Previous = nullptr;
    // Works whether or not Section is already in the document: if it is the last, the one before
    // it is Previous, otherwise the last one is. The first section has no Previous.
    if (Sections.size() >= 2)
        Previous = Sections.back().get() == &Section ? Sections[Sections.size() - 2].get()
                                                     : Sections.back().get();
    if (Sections.front().get() == &Section) Previous = nullptr;
    const TXML& Master =
        StylesPart->FindChild("office:master-styles")
            .FindChildByAttr("style:master-page", "style:name", platform::Utf8ToWide(Name));
    // Slots 0 and 1 are the left and the ordinary header, 2 and 3 the left and the ordinary
    // footer.
    ODTReadHeaderFooter(Master.FindChild("style:header"), 1, Section, Previous);
    ODTReadHeaderFooter(Master.FindChild("style:header-left"), 0, Section, Previous);
    ODTReadHeaderFooter(Master.FindChild("style:footer"), 3, Section, Previous);
    ODTReadHeaderFooter(Master.FindChild("style:footer-left"), 2, Section, Previous);
    // The odd and even switch is set from the first section alone; a left header or footer
    // appearing in later sections does not change it.
    if (Sections.front().get() == &Section)
        Section.PageSetup.DifferentOddEven =
            Section.HeaderFooterAreas[0] != nullptr || Section.HeaderFooterAreas[2] != nullptr;

    const std::u16string LayoutName = Attr(Master, "style:page-layout-name");
    if (LayoutName.empty()) return;
    const TXML& Layout = StylesPart->FindChild("office:automatic-styles")
                             .FindChildByAttr("style:page-layout", "style:name", LayoutName);
    const TXML& Props = Layout.FindChild("style:page-layout-properties");
    TPageSetup& P = Section.PageSetup;
    const struct {
        const char* Name;
        int32_t* Field;
    } Lengths[] = {{"fo:page-width", &P.PageWidth},   {"fo:page-height", &P.PageHeight},
                   {"fo:margin-left", &P.LeftMargin}, {"fo:margin-right", &P.RightMargin},
                   {"fo:margin-top", &P.TopMargin},   {"fo:margin-bottom", &P.BottomMargin}};
    // A length the layout lacks keeps the section's present value.
    for (const auto& L : Lengths)
        if (HasAttr(Props, L.Name)) *L.Field = Twips(Props, L.Name);
    if (HasAttr(Props, "style:print-orientation"))
        P.Orientation = Attr(Props, "style:print-orientation") == u"portrait" ? 0 : 1;
    if (HasAttr(Props, "style:num-format")) {
        const int32_t Kind = ODTNumberKind(Attr(Props, "style:num-format"));
        // A change of number style, as from roman to decimal, restarts the page numbers at 1. Only
        // the low byte of the previous format holds the style.
        if (Previous && (Previous->PageNumberFormat & 0xFF) != Kind) Section.PageNumberStart = 1;
        Section.PageNumberFormat = Kind;
    }
    // Has to follow the margins and width read above. The header and footer step further down
    // moves only the top and bottom edges, so this width stays right.
    P.TextWidth = P.PageWidth - P.LeftMargin - P.RightMargin;
    ODTReadColumns(Props, Section);
    // The header's (footer's) distance is the top (bottom) margin, which grows by the larger of
    // the area's spacing and its least height.
    const auto Spacing = [&](const char* Style, const char* Margin, int32_t& Distance,
                             int32_t& Edge) {
        const TXML& Area = Layout.FindChild(Style).FindChild("style:header-footer-properties");
        if (!HasAttr(Area, Margin)) return;
        int32_t Grow = Twips(Area, Margin);
        if (HasAttr(Area, "fo:min-height")) Grow = std::max(Grow, Twips(Area, "fo:min-height"));
        // The old edge becomes the distance before the edge moves. A top margin of 1134 with
        // spacing 283 and least height 567 gives a header distance of 1134 and a top margin of
        // 1701.
        Distance = Edge;
        Edge += Grow;
    };
    Spacing("style:header-style", "fo:margin-bottom", P.HeaderDistance, P.TopMargin);
    Spacing("style:footer-style", "fo:margin-top", P.FooterDistance, P.BottomMargin);
}

// Reads one header or footer into its own story, framed by the start and end records of a field
// that the section's slot points to. The slot stays null when the area is absent with nothing to
// cancel, or when it yields no paragraph.
void TODTReadContext::ODTReadHeaderFooter(const TXML& Element, int Area, TSection& Section,
                                  const TSection* Previous) {
    Section.HeaderFooterAreas[size_t(Area)] = nullptr;
    if (&Element == &EmptyXML()) {
        if (!Previous || !Previous->HeaderFooterAreas[size_t(Area)]) return;
        // An empty area keeps the previous section's header or footer from continuing.
        auto Owner = std::make_unique<TField>();
        Owner->Kind = fkHeaderFooter;
        auto Par = std::make_unique<TPar>(&Doc);
        Par->ParFormat = State.DefaultParFormat;
        // The field's two records enclose the paragraph mark, but only the mark has a byte in
        // Chars, since field records are not characters.
        AppendControlRecord(Par->Text, rcFieldStart, int32_t(Owner->Handle()));
        AppendControlRecord(Par->Text, rcSpecialChar, scParMark);
        Par->Chars.AppendByte(uint8_t(scParMark));
        AppendControlRecord(Par->Text, rcFieldEnd, int32_t(Owner->Handle()));
        Par->TextChanged();
        // The plain pointer is taken before the owner is moved into the document's fields on the
        // next line.
        Section.HeaderFooterAreas[size_t(Area)] = Owner.get();
        AddReadField(Doc, std::move(Owner));
        State.HeaderFooterPars.push_back(std::move(Par));
        return;
    }
    TOdtStoryScope Scope(*this, 3);
    auto& Story = Scope.Story;
    auto Owner = std::make_unique<TField>();
    Owner->Kind = fkHeaderFooter;
    PutRecord(rcFieldStart, int32_t(Owner->Handle()));
    // Owner is not yet among the document's fields, so cutting back to this count removes just
    // those read inside the area.
    const size_t FieldsBefore = Doc.Fields.size();
    ODTReadElements(Element);
    // A last paragraph without characters is the one opened for text that never came.
    if (Story.back()->CharCount() == 0) Story.pop_back();
    // An area without paragraphs goes with every field read into it.
    if (Story.empty()) Doc.Fields.resize(std::min(Doc.Fields.size(), FieldsBefore));
    if (!Story.empty()) {
        TPar& Last = *Story.back();
        AppendControlRecord(Last.Text, rcFieldEnd, int32_t(Owner->Handle()));
        Last.TextChanged();
        Section.HeaderFooterAreas[size_t(Area)] = Owner.get();
        AddReadField(Doc, std::move(Owner));
        // The paragraphs are handed to the load state while the story scope still exists.
        for (auto& P : Story)
            State.HeaderFooterPars.push_back(std::move(P));
    }
}

// Reads the columns of a page layout or section style into Section. Properties without a
// style:columns child leave the section's columns untouched. The margins must be final, because
// relative widths are turned into twips from them.
void TODTReadContext::ODTReadColumns(const TXML& Props, TSection& Section) {
    for (const auto& C : Props.Children()) {
        if (C->Name != "style:columns") continue;
        TSectionFormat& F = Section.Format;
        const TOdtMeasure Count = ODTParseMeasure(Attr(*C, "fo:column-count"));
        F.ColumnCount =
            Count.Unit == 0 ? std::clamp(int32_t(Count.Value), 1, MaxSectionColumns) : 1;
        const int32_t Gap = HasAttr(*C, "fo:column-gap") ? Twips(*C, "fo:column-gap") : 0;
        F.ColumnSpacing = Gap;
        F.EqualColumns = 0;
        F.LineBetween = 0;
        int32_t Index = 0;
        int64_t Sum = 0;
        for (const auto& Col : C->Children()) {
            if (Col->Name == "style:column-sep") {
                F.LineBetween = Attr(*Col, "style:style") != u"none";
                continue;
            }
            if (Col->Name != "style:column" || Index >= MaxSectionColumns) continue;
            TColumnEntry& E = F.Columns[size_t(Index)];
            const std::u16string Rel = Attr(*Col, "style:rel-width");
            E.Width = 0;
            // A relative width such as "3277*" loses its last character before it is parsed;
            // negative results count as 0.
            if (Rel.size() > 1)
                E.Width =
                    std::max(0, int32_t(ODTParseMeasure(Rel.substr(0, Rel.size() - 1)).Value));
            E.SpacingAfter = HasAttr(*Col, "fo:end-indent") ? Twips(*Col, "fo:end-indent") : Gap;
            // The space between two columns is the end indent of the left one plus the start
            // indent of the right one, so the start indent is added to the entry before.
            if (Index > 0 && HasAttr(*Col, "fo:start-indent"))
                F.Columns[size_t(Index - 1)].SpacingAfter += Twips(*Col, "fo:start-indent");
            // Entries beyond the declared count are stored but must not take a share of the width.
            if (Index < F.ColumnCount) Sum += E.Width;
            ++Index;
        }
        const TPageSetup& P = Section.PageSetup;
        const int64_t Width = P.PageWidth - P.LeftMargin - P.RightMargin;
        if (Sum <= 0 || Index < F.ColumnCount) {
            // No usable relative widths: equal columns with the gap between them.
            F.EqualColumns = 1;
        } else {
            std::array<int32_t, MaxSectionColumns> Spacing{};
            for (int32_t I = 0; I < F.ColumnCount; ++I)
                Spacing[size_t(I)] = F.Columns[size_t(I)].SpacingAfter;
            for (int32_t I = 0; I < F.ColumnCount; ++I) {
                TColumnEntry& E = F.Columns[size_t(I)];
                // Shares the width in proportion, rounded to the nearest, then takes half of each
                // neighbouring gap. For "1*" and "2*" in 9000 twips with a gap of 300: 3000 - 150
                // = 2850 and 6000 - 150 = 5850, which with the gap make 9000 again.
                const int64_t W = int64_t(E.Width) * Width;
                E.Width = int32_t((W + Sum / 2) / Sum);
                if (I < F.ColumnCount - 1) E.Width -= Spacing[size_t(I)] / 2;
                if (I > 0) E.Width -= Spacing[size_t(I - 1)] / 2;
            }
        }
        ClampSectionFormat(F);
    }
}

// Reads the content first and puts the breaks around it afterwards, when it is known that
// paragraphs came of it. Nested sections, and those outside the main body, are read as plain
// content.
void TODTReadContext::ReadSection(TXML& Element) {
    if (Region != 0 || Fragment || InSection || Pars != &Doc.Paragraphs) {
        ODTReadElements(Element);
        return;
    }
    auto& Body = Doc.Paragraphs;
    // The last paragraph at this moment is the open one that the region will fill, so the one
    // before the region is at Before - 2.
    const size_t Before = Body.size();
    InSection = true;
    ODTReadElements(Element);
    InSection = false;
    // No paragraph was finished inside, so there is nothing to frame.
    if (Body.size() == Before) return;
    TSection* S = LastSection(Doc);
    // The paragraph before the region ends the section before it, which the region continues
    // on the same page.
    if (Before >= 2 && !EndsSection(*Body[Before - 2])) {
        EndParagraphWithSectionBreak(*Body[Before - 2], *S);
        S->Format.BreakKind =
            int32_t((uint32_t(S->Format.BreakKind) & ~0xFFu) | uint32_t(sbContinuous));
        AppendSection(S, sbContinuous);
    }
    S = LastSection(Doc);
    auto Following = std::make_unique<TSection>(&Doc);
    // Copied before the region's own columns are applied, so the text after the region goes back
    // to the columns in force before it.
    Following->AssignFormat(*S);
    Following->Format.BreakKind =
        int32_t((uint32_t(Following->Format.BreakKind) & ~0xFFu) | uint32_t(sbContinuous));
    TPar& Last = *Body[Body.size() - 2];
    TSection* Target = S;
    if (EndsSection(Last)) {
        // A master page switch already ended the region's last paragraph: that break stays
        // the region's one break and its section takes the region's columns.
        for (int32_t Pos = 0; Pos < Last.Text.Size;) {
            const TTextItem Item = TextItemAt(Last.Text, Pos);
            if (Item.IsRecord() && Item.Code == rcSectionBreak)
                if (TSection* Carried =
                        TObjectHandles::Resolve<TSection>(TObjectHandle(uint32_t(Item.Value))))
                    Target = Carried;
            Pos += Item.Len;
        }
    }
    const std::u16string StyleName = Attr(Element, "text:style-name");
    if (!StyleName.empty())
        ODTReadColumns(Content->FindChild("office:automatic-styles")
                        .FindChildByAttr("style:style", "style:name", StyleName)
                        .FindChild("style:section-properties"),
                    *Target);
    // The section after the region already exists in this case, so Following is dropped unused.
    if (EndsSection(Last)) return;
    EndParagraphWithSectionBreak(Last, *S);
    AppendReadSection(Doc, std::move(Following));
}

} // namespace mv
