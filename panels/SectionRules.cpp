/*
 * Turns one section of a document into a marked-up description and answers questions about that
 * text. BuildSectionDescription writes plain bytes mixed with control marks for links, link ids,
 * bold and boxes. LayoutSectionText then breaks the string into lines with a width per character,
 * and SectionTextLinks lists the link spans. SectionLinkAt joins the two results to find the link
 * under a point, so the lines and links passed to it must come from the same string: both hold
 * byte offsets into it. Link ids carry the meaning between the builders here and the hint and
 * pointer rules at the end.
 */
#include "panels/SectionRules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "document/Doc.h"
#include "document/FieldResults.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"

namespace mv {

// The area holds one empty paragraph.
bool BlankArea(TDoc& Doc, const TField* Area) {
    // The test is wider than one empty paragraph: characters up to U+0020 count as blank, so
    // several paragraph ends, spaces or tabs pass too, and so does a text with no characters at
    // all.
    WideString W;
    Doc.GetRangeTextW(Doc.GetFieldRange(Area), true, W);
    return std::all_of(W.begin(), W.end(), [](char16_t C) { return C <= u' '; });
}

namespace {

// The index is the category number, which is also the id of the category's box and title links and
// its bit in the Expanded mask. The order must match the switch in AppendSectionCategory.
constexpr std::array<const char*, slCategoryCount> CategoryNames = {
    "Breaks",         "Page Settings",   "Column Settings",
    "Page Numbering", "Headers/Footers", "Footnotes/Endnotes"};
// Indexed by the section format's break kind, so the order is fixed by those values.
constexpr std::array<const char*, 4> BreakNames = {
    "continuous section break", "next page section break", "even page section break",
    "odd page section break"};
// Header/footer areas in the order listed, and their names.
constexpr std::array<int32_t, 6> AreaOrder = {1, 3, 0, 2, 4, 5};
// Indexed by area number, not by place in the list: AreaOrder starts with 1 and 3, so the odd page
// header and footer are described first, although the even page header is area 0.
constexpr std::array<const char*, 6> AreaNames = {"Even Page header",  "Odd Page header",
                                                  "Even Page footer",  "Odd Page footer",
                                                  "First Page header", "First Page footer"};
const char* const Change = "Change...";

std::string Num(int32_t N) {
    return std::to_string(N);
}

// The cast keeps toupper from receiving a negative value for bytes above 127.
std::string Capitalised(std::string S) {
    if (!S.empty()) S[0] = char(std::toupper(static_cast<unsigned char>(S[0])));
    return S;
}

// Indexes count from 0 and shown numbers from 1: index 2 gives the id slSectionFirst + 2 and the
// text "Section 3".
std::string SectionLinkTo(int32_t Index) {
    return MakeSectionLink(slSectionFirst + Index, "Section " + Num(Index + 1));
}

// The link's text is the box character alone, so the label the callers add after it does not react
// to a click.
std::string CheckBox(int32_t Id, bool Checked) {
    return MakeSectionLink(Id, std::string(1, Checked ? scChecked : scUnchecked));
}

// The clamp keeps an unexpected kind inside the table: anything below 0 reads as continuous,
// anything above 3 as odd page.
std::string BreakName(const TSection& S) {
    return BreakNames[size_t(std::clamp(S.Format.Kind(), 0, 3))];
}

// A length in the options' unit with its suffix.
std::string Length(int32_t Twips) {
    return FormatTwips(Twips);
}

// The number of a length in the options' unit, without the suffix.
std::string LengthNumber(int32_t Twips) {
    // Used where two lengths share one suffix: with a suffix of " cm", "10 cm" and "20 cm" can be
    // shown as "10 x 20 cm". The suffix is cut only when the text really ends with it.
    std::string S = Length(Twips);
    const std::string Suffix = GetUnitSuffix();
    if (S.size() >= Suffix.size() &&
        S.compare(S.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
        S.resize(S.size() - Suffix.size());
    return S;
}

// Lists the numbers from 1 to Count in a format; a Count of 4 in plain digits gives "1, 2, 3,
// 4...".
std::string StyledSamples(int32_t Count, const std::function<std::string(int32_t)>& Number) {
    std::string S;
    for (int32_t N = 1; N <= Count; ++N)
        S += (N > 1 ? ", " : "") + Number(N);
    return S + "...";
}

std::string NfcNumber(int32_t N, int32_t Format) {
    return platform::WideToUtf8(FormatNumberByNfc(N, Format));
}

// A section stores the kind of the break that ends it. The break before section k is therefore
// read from section k - 1, and the break after it from k itself. The first section gets no
// "before" part and the last no "after" part.
void AppendBreaks(std::string& T, TDoc& Doc, int32_t k) {
    const auto& All = Doc.SectionsByStart;
    const int32_t n = int32_t(All.size());
    const TSection& S = *All[size_t(k)];
    if (k > 0) {
        const TSection& Prev = *All[size_t(k - 1)];
        T += FillPattern("%s before.",
                         {MakeSectionLink(slBreakBefore, Capitalised(BreakName(Prev)))});
        if (Prev.FootnotesAtBottom)
            T += "\r\r" + FillPattern("\tNote:\t %s includes bottom-aligned footnotes on its last "
                                      "page. To avoid mixing footnotes from different sections on "
                                      "the same page, Section %s will start on a new page despite "
                                      "the fact that a continuous section break precedes it.",
                                      {SectionLinkTo(k - 1), Num(k + 1)});
    }
    if (k < n - 1) {
        // Separates this part from the "before" part, which the first section does not have.
        if (k > 0) T += "\r";
        T += FillPattern("%s after.", {MakeSectionLink(slBreakAfter, Capitalised(BreakName(S)))});
        if (S.FootnotesAtBottom)
            T += "\r\r" + FillPattern("\tNote:\t Section %s includes bottom-aligned footnotes on "
                                      "its last page. To avoid mixing footnotes from different "
                                      "sections on the same page, %s will start on a new page "
                                      "despite the fact that a continuous section break precedes "
                                      "it.",
                                      {Num(k + 1), SectionLinkTo(k + 1)});
    }
}

void AppendPageSettings(std::string& T, TDoc& Doc, int32_t k) {
    const TSection& S = *Doc.SectionsByStart[size_t(k)];
    const TPageSetup& P = S.PageSetup;
    // The lookup goes by width and height together; sizes it does not know are written out as
    // numbers with a single suffix at the end.
    const int Row = FindPaperSize(P.PageWidth, P.PageHeight);
    const std::string Paper =
        Row != CustomPaperSize
            ? std::string(GetPaperSizeName(Row, false))
            : FillPattern("custom, %s x %s%s",
                          {LengthNumber(P.PageWidth), LengthNumber(P.PageHeight), GetUnitSuffix()});
    T += FillPattern("Paper format: %s, %s. %s",
                     {Paper, P.Landscape() ? "landscape orientation" : "portrait orientation",
                      MakeSectionLink(slPaper, Change)});
    T += "\r\r";
    T += FillPattern("Margins: left %s, top %s, right %s, bottom %s, header %s, footer %s. %s",
                     {Length(P.LeftMargin), Length(P.TopMargin), Length(P.RightMargin),
                      Length(P.BottomMargin), Length(P.HeaderDistance), Length(P.FooterDistance),
                      MakeSectionLink(slMargins, Change)});
    // After a continuous break the section can begin on a page that already has another section's
    // setup. The note appears when the setup in force at its first paragraph belongs to a
    // different section j, and is left out when that section is k itself or is not in the list.
    if (k > 0 && Doc.SectionsByStart[size_t(k - 1)]->Format.Kind() == sbContinuous) {
        const int32_t j = SectionIndexOf(Doc, Doc.PageSetupSectionOfPar(S.FirstPar));
        if (j >= 0 && j != k) {
            // With k = 3 and j = 1 the note says that Section 4 displays with the settings of
            // Section 2, because of a series of breaks. The break to change is still the one just
            // before Section 4, so the last section link names Section 3. With a single break, j
            // is already that neighbour.
            const bool Single = k - j == 1;
            const std::string Kp = Num(k + 1);
            T += "\r\r";
            T += FillPattern(
                std::string("\tNote:\t The above settings are those of Section %s. Even so, the "
                            "pages of Section %s currently display with the margins and page "
                            "format of %s. This is because Section %s is separated from %s ") +
                    (Single ? "by a \tContinuous\t Section Break."
                            : "by a series of \tContinuous\t Section Breaks.") +
                    " If you want the Section %s pages to display with their own individual "
                    "settings, you need to change the \ttype\t of section break separating "
                    "Section %s from %s.\r%s",
                {Kp, Kp, SectionLinkTo(j), Kp, SectionLinkTo(j), Kp, Kp,
                 SectionLinkTo(Single ? j : k - 1),
                 MakeSectionLink(slBreakBefore, "Click here to change break type")});
        }
    }
    T += "\r\r" + CheckBox(slMirrorMargins, P.MirrorMargins != 0) +
         "Mirror margins in all the document sections.";
}

void AppendColumns(std::string& T, const TSection& S) {
    // A count of 0 is described as one column as well.
    if (S.Format.ColumnCount <= 1) {
        T += FillPattern("1 column. %s", {MakeSectionLink(slColumns, Change)});
        return;
    }
    T += FillPattern(
        "%s columns; %s%s. %s",
        {Num(S.Format.ColumnCount),
         S.Format.EqualColumns ? "equal column width" : "columns can have different widths",
         S.Format.LineBetween ? "; line between columns" : "", MakeSectionLink(slColumns, Change)});
}

void AppendPageNumbering(std::string& T, const TSection& S) {
    // The number style is in the low byte; the higher bits are masked off before formatting.
    const int32_t Style = S.PageNumberFormat & 0xFF;
    // -1 stands for continued numbering. Any other value, 0 included, is shown as a start number.
    const std::string Start =
        S.PageNumberStart == -1
            ? std::string("numbering continues from previous section")
            : "numbering starts at " + FormatNumberStyled(S.PageNumberStart, Style);
    T += FillPattern("Default number format: %s; %s. %s",
                     {StyledSamples(5, [Style](int32_t N) { return FormatNumberStyled(N, Style); }),
                      Start, MakeSectionLink(slPageNumbering, Change)});
}

void AppendHeadersFooters(std::string& T, TDoc& Doc, int32_t k) {
    const TSection& S = *Doc.SectionsByStart[size_t(k)];
    bool FirstLine = true;
    for (const int32_t a : AreaOrder) {
        if (!FirstLine) T += "\r";
        FirstLine = false;
        const std::string X = AreaNames[size_t(a)];
        // Each area owns four consecutive ids, one per action. SectionLinkHint divides by 4 to get
        // the area and the action back, so the spacing here and there must agree.
        const int32_t Id = slHeaderFooterFirst + 4 * a;
        // The no-break spaces keep the link on one line, since LayoutSectionText wraps only after
        // an ordinary space.
        const std::string ViewEdit = MakeSectionLink(
            Id + shViewEdit, std::string("View") + NoBreakSpace + "/" + NoBreakSpace + "Edit");
        const std::string Delete = MakeSectionLink(Id + shDelete, "Delete");
        const std::string NoOwn =
            FillPattern("No own %s. %s", {X, MakeSectionLink(Id + shCreate, "Create")});
        // A blank area in a later section still counts as its own, because it replaces what would
        // be taken from an earlier section, so it can be viewed or deleted. In the first section
        // there is nothing to replace, and a blank area is described as not defined.
        if (const TField* Area = S.HeaderFooterAreas[size_t(a)]) {
            if (!BlankArea(Doc, Area))
                T += FillPattern("%s. %s or %s", {X, ViewEdit, Delete});
            else if (k > 0)
                T += FillPattern("Blank %s. %s or %s", {X, ViewEdit, Delete});
            else
                T += NoOwn;
            continue;
        }
        // Without an area of its own the section uses that of the nearest earlier section that has
        // one. If sections 1 and 2 both have the area, Section 4 is told it uses that of Section
        // 2, provided Section 3 has none.
        int32_t j = k - 1;
        while (j >= 0 && !Doc.SectionsByStart[size_t(j)]->HeaderFooterAreas[size_t(a)])
            --j;
        // A blank area in the first section is again treated as none, matching the rule above; a
        // blank one found in a later section is still named as the one in use.
        if (j < 0 ||
            (j == 0 && BlankArea(Doc, Doc.SectionsByStart[0]->HeaderFooterAreas[size_t(a)]))) {
            T += NoOwn;
            continue;
        }
        // The chosen phrase keeps its own %s because it is joined into the pattern below, where
        // the third argument fills it. Areas 0 and 2 are for even pages, 1 and 3 for odd pages, 4
        // and 5 for the first page.
        const std::string Pages = a <= 1 || a == 2 || a == 3
                                      ? (a == 0 || a == 2 ? "The Even pages of Section %s are"
                                                          : "The Odd pages of Section %s are")
                                      : "The First page of Section %s is";
        T += FillPattern(
            "Section %s has no defined individual %s. " + Pages +
                " currently using the %s of %s. %s.",
            {Num(k + 1), X, Num(k + 1), X, SectionLinkTo(j),
             MakeSectionLink(Id + shCreateOwn,
                             FillPattern("Create own %s for Section %s", {X, Num(k + 1)}))});
    }
    T += "\r\r" + CheckBox(slDifferentFirstPage, S.PageSetup.DifferentFirstPage != 0) +
         FillPattern("Different header and footer on the first page of Section %s.", {Num(k + 1)});
    T += "\r\r" + CheckBox(slDifferentOddEven, S.PageSetup.DifferentOddEven != 0) +
         "Different headers/footers on odd and even pages in all the document sections.";
}

void AppendNotes(std::string& T, const TSection& S) {
    // Indexed by the restart setting. Footnotes can use all three texts, with values above 2 held
    // at the last; endnotes use the first two, and any value but 1 reads as continued.
    static const char* const Modes[] = {"numbering continues from previous section",
                                        "numbering restarts with each new section",
                                        "numbering restarts on each new page"};
    const TNoteSettings& F = S.FootnoteSettings;
    const TNoteSettings& E = S.EndnoteSettings;
    // The caller has already ended the title's line, so this adds an empty line before the text.
    T += "\r";
    T += FillPattern(
        "Footnote location: %s; number format: %s; footnote numbering starts at: %s; %s. %s",
        {F.Position == 1 ? "bottom of page" : "below text",
         StyledSamples(4, [&F](int32_t N) { return NfcNumber(N, F.NumberFormat); }),
         NfcNumber(F.StartNumber, F.NumberFormat), Modes[std::min<int>(F.Restart, 2)],
         MakeSectionLink(slFootnotes, Change)});
    T += "\r\r";
    T += FillPattern(
        "Endnote location: %s; number format: %s; endnote numbering starts at: %s; %s. %s",
        {E.Position == 3 ? "end of document" : "end of section",
         StyledSamples(4, [&E](int32_t N) { return NfcNumber(N, E.NumberFormat); }),
         NfcNumber(E.StartNumber, E.NumberFormat), Modes[E.Restart == 1 ? 1 : 0],
         MakeSectionLink(slEndnotes, Change)});
    T += "\r\r" + CheckBox(slSuppressEndnotes, S.PageSetup.SuppressEndnotes != 0) +
         "Suppress endnotes";
}

// The category's box and bold title (a title link); a colon after the title while expanded.
void AppendCategoryHeader(std::string& T, int32_t Category, bool Expanded) {
    // Leaves an empty line between categories but none above the first one.
    if (!T.empty()) T += "\r\r";
    // The box and the title carry the same id but differ in link kind. That is how a click on the
    // box can be told from a double click on the title.
    T += MakeSectionLink(Category, std::string(1, Expanded ? scExpanded : scCollapsed));
    T += '\t';
    T += std::string(1, scTitleLink) + scIdStart + Num(Category) + scIdEnd;
    T += CategoryNames[size_t(Category)];
    if (Expanded) T += ":";
    T += '\t';
    T += scTitleLink;
}

// Adds the title in either state and the body only when expanded. Section k must be a valid index,
// which BuildSectionDescription checks beforehand.
void AppendSectionCategory(std::string& T, TDoc& Doc, int32_t k, int32_t Category,
                           bool Expanded) {
    AppendCategoryHeader(T, Category, Expanded);
    if (!Expanded) return;
    T += "\r";
    const TSection& S = *Doc.SectionsByStart[size_t(k)];
    switch (Category) {
    case 0:
        AppendBreaks(T, Doc, k);
        break;
    case 1:
        AppendPageSettings(T, Doc, k);
        break;
    case 2:
        AppendColumns(T, S);
        break;
    case 3:
        AppendPageNumbering(T, S);
        break;
    case 4:
        AppendHeadersFooters(T, Doc, k);
        break;
    default:
        AppendNotes(T, S);
        break;
    }
}

} // namespace

// The same mark opens and closes a link, with the id in its own marks right after the opening one.
// Text must not contain a link mark, or SectionTextLinks would end the link there.
std::string MakeSectionLink(int32_t Id, const std::string& Text) {
    return std::string(1, scLink) + scIdStart + Num(Id) + scIdEnd + Text + scLink;
}

std::string MakeSectionTitleLink(int32_t Id, const std::string& Text) {
    return std::string(1, scTitleLink) + scIdStart + Num(Id) + scIdEnd + Text + scTitleLink;
}

// Bit n of Expanded opens category n: a value of 6 shows the bodies of Page Settings and Column
// Settings and the bare titles of the rest. An index outside the list, such as the -1 of
// CaretSectionIndex, gives an empty text.
std::string BuildSectionDescription(TDoc& Doc, int32_t k, uint32_t Expanded) {
    // Must come first, because k is checked against and used on the list of sections by start.
    Doc.UpdateSectionBounds();
    const int32_t n = int32_t(Doc.SectionsByStart.size());
    std::string T;
    if (k < 0 || k >= n) return T;
    // A document with a single section has no breaks to describe, so its list begins with category
    // 1.
    for (int32_t Category = n > 1 ? 0 : 1; Category < slCategoryCount; ++Category)
        AppendSectionCategory(T, Doc, k, Category, (Expanded >> Category) & 1u);
    return T;
}

// Gives the state that holds after C. Link, bold and grey marks are toggles, so they must come in
// pairs; a title link mark changes nothing, which leaves titles without the link style.
void StepSectFontState(TSectFontState& State, char C) {
    switch (C) {
    case scLink:
        State.Link = !State.Link;
        break;
    case scIdStart:
        State.InId = true;
        break;
    case scIdEnd:
        State.InId = false;
        break;
    case scBold:
        State.Bold = !State.Bold;
        break;
    case scGrey:
        State.Grey = !State.Grey;
        break;
    default:
        break;
    }
}

// State is the one before C. Marks and the digits of an id take no room, yet they keep their place
// in the text, so widths and byte offsets stay in step.
int32_t SectCharWidth(char C, const TSectFontState& State, const TSectCharWidth& CharWidth) {
    if (State.InId || C == scIdEnd) return 0;
    switch (C) {
    case scExpanded:
    case scCollapsed:
        return 12;
    case scUnchecked:
    case scChecked:
        return 16;
    case NoBreakSpace:
        return CharWidth(' ', State);
    default:
        // Without the cast, bytes above 127 could be negative where char is signed and would be
        // taken for control characters of no width.
        return static_cast<unsigned char>(C) < 32 ? 0 : CharWidth(C, State);
    }
}

// The lines cover the text without gaps: each starts where the one before ended, and Widths holds
// one entry per character, marks and line ends included. Each line also keeps the font state at
// its start, so it can be handled without reading the text before it. An empty text gives no
// lines.
std::vector<TSectPropLine> LayoutSectionText(const std::string& Text, int32_t Width,
                                             const TSectCharWidth& CharWidth) {
    std::vector<TSectPropLine> Lines;
    const int32_t Len = int32_t(Text.size());
    int32_t Pos = 0;
    TSectFontState State;
    while (Pos < Len) {
        TSectPropLine Line;
        Line.Start = Pos;
        Line.State = State;
        int32_t X = 0, I = Pos, AfterSpace = -1;
        TSectFontState AtSpace;
        while (I < Len) {
            const char C = Text[size_t(I)];
            if (C == scLineEnd) {
                Line.Widths.push_back(0);
                ++I;
                break;
            }
            const int32_t W = SectCharWidth(C, State, CharWidth);
            // A character of no width never causes a wrap, so a closing mark stays with its text.
            // Requiring I > Pos lets a line take at least one character even when that is wider
            // than the box; otherwise Pos would never advance and the loop would not end.
            if (W > 0 && X + W > Width && I > Pos) {
                // Goes back to just after the last space. With a width of 50 and characters of 10,
                // "abc defg" overflows at "e"; the line is cut to "abc " and the next begins at
                // "d". A line without a space is broken right where it overflows.
                if (AfterSpace > Pos) {
                    Line.Widths.resize(size_t(AfterSpace - Pos));
                    I = AfterSpace;
                    // Marks after the space will be stepped through again on the next line, so
                    // their effect must be undone or the toggles would flip twice.
                    State = AtSpace;
                }
                break;
            }
            Line.Widths.push_back(W);
            X += W;
            StepSectFontState(State, C);
            ++I;
            if (C == ' ') {
                AfterSpace = I;
                AtSpace = State;
            }
        }
        Line.Count = I - Pos;
        Pos = I;
        Lines.push_back(std::move(Line));
    }
    return Lines;
}

// Start and End are the offsets of the opening and closing marks. Links do not nest: while one is
// open, the next mark of either kind closes it.
std::vector<TSectPropHLink> SectionTextLinks(const std::string& Text) {
    std::vector<TSectPropHLink> Links;
    bool Open = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char C = Text[i];
        if (C != scLink && C != scTitleLink) continue;
        if (Open) {
            Links.back().End = int32_t(i);
            Open = false;
            continue;
        }
        TSectPropHLink L;
        L.Title = C == scTitleLink;
        L.Start = int32_t(i);
        if (i + 1 < Text.size() && Text[i + 1] == scIdStart) {
            const size_t End = Text.find(scIdEnd, i + 2);
            // Accepts one to six characters between the id marks, which keeps the number well
            // within an int32_t. With the opening mark at 10 and the id's end mark at 14, the
            // length is 14 - 10 - 2 = 2. Otherwise the link keeps its default id.
            if (End != std::string::npos && End > i + 2 && End - i - 2 <= 6) {
                L.Id = 0;
                for (size_t d = i + 2; d < End; ++d)
                    if (std::isdigit(static_cast<unsigned char>(Text[d])))
                        L.Id = L.Id * 10 + (Text[d] - '0');
            }
        }
        Links.push_back(L);
        Open = true;
    }
    // A link that is never closed runs to the last character of the text.
    if (Open) Links.back().End = int32_t(Text.size()) - 1;
    return Links;
}

int32_t SectionLinkAt(const std::vector<TSectPropLine>& Lines,
                      const std::vector<TSectPropHLink>& Links, int32_t FirstVisible,
                      int32_t VisibleLines, int32_t LineHeight, int32_t X, int32_t Y) {
    // Points above the text must be refused before the division, which rounds toward zero and
    // would put them in row 0.
    if (LineHeight <= 0 || Y < 4 || X < 5) return -1;
    const int32_t Row = (Y - 4) / LineHeight;
    const int32_t L = Row + FirstVisible;
    if (Row >= VisibleLines || L < 0 || L >= int32_t(Lines.size())) return -1;
    const TSectPropLine& Line = Lines[size_t(L)];
    int32_t x = 5, Char = -1;
    for (int32_t i = 0; i < int32_t(Line.Widths.size()); ++i) {
        const int32_t W = Line.Widths[size_t(i)];
        // Characters of no width can never match, so marks and id digits are passed over. A point
        // beyond the line's end leaves Char at -1.
        if (X >= x && X < x + W) {
            Char = Line.Start + i;
            break;
        }
        x += W;
    }
    if (Char < 0) return -1;
    // The end is included because an unclosed link ends on a real character rather than on a mark.
    for (size_t i = 0; i < Links.size(); ++i)
        if (Char > Links[i].Start && Char <= Links[i].End) return int32_t(i);
    return -1;
}

std::string SectionLinkHint(int32_t Id) {
    if (Id == slBreakBefore || Id == slBreakAfter) return "Click to change break type";
    if (Id == slColumns) return "Click to change column settings of highlighted section";
    if (Id == slPaper) return "Click to change paper format of highlighted section";
    if (Id == slMargins) return "Click to change page margins of highlighted section";
    if (Id == slPageNumbering)
        return "Click to change page numbering options of highlighted section";
    if (Id >= slHeaderFooterFirst && Id < slDifferentFirstPage) {
        // An offset of 13 gives area 3 and action 1, so the hint is "Click to view footer". The
        // order of the patterns must follow the order of the action ids.
        const int32_t Area = (Id - slHeaderFooterFirst) / 4;
        const char* What = Area == 2 || Area == 3 || Area == 5 ? "footer" : "header";
        static const char* const Patterns[] = {
            "Click to create %s for highlighted section", "Click to view %s",
            "Click to create own %s for highlighted section", "Click to delete %s"};
        return FillPattern(Patterns[(Id - slHeaderFooterFirst) % 4], {What});
    }
    if (Id == slFootnotes || Id == slEndnotes)
        return "Click to change the footnote/endnote options";
    // The number agrees with SectionLinkTo as long as slSectionFirst is 42: id 42 is index 0 and
    // reads "Section 1".
    if (Id >= slSectionFirst) return "Click to highlight Section " + Num(Id - 41);
    return {};
}

// Decides the pointer's look, not whether a link works: category boxes, whose ids lie below
// slBreakBefore, and the check boxes keep the ordinary pointer although they are links too.
bool SectionLinkShowsFinger(const TSectPropHLink& Link) {
    return !Link.Title && Link.Id >= slBreakBefore && Link.Id != slMirrorMargins &&
           Link.Id != slSuppressEndnotes && Link.Id != slDifferentFirstPage &&
           Link.Id != slDifferentOddEven;
}

// Compares addresses without reading the section, and returns -1 for null or one that is not in
// the list. It does not refresh the list, so callers update the section bounds first where that
// matters.
int32_t SectionIndexOf(TDoc& Doc, const TSection* Section) {
    if (!Section) return -1;
    const auto& All = Doc.SectionsByStart;
    const auto It = std::find(All.begin(), All.end(), Section);
    return It == All.end() ? -1 : int32_t(It - All.begin());
}

int32_t CaretSectionIndex(TDoc& Doc) {
    Doc.UpdateSectionBounds();
    // While a header or footer is edited, the page being edited decides the section, ahead of any
    // selection or the caret.
    if (Doc.EditedHeaderFooter)
        return SectionIndexOf(Doc, DocLayout(Doc).SectionOfPage(Doc.EditedHeaderFooterPage));
    if (Doc.HasSelection() && Doc.Selection->Count() > 0) {
        const int32_t First =
            SectionIndexOf(Doc, Doc.SectionOfPar(Doc.Selection->First()->From.Par));
        const int32_t Last = SectionIndexOf(Doc, Doc.SectionOfPar(Doc.Selection->Last()->To.Par));
        // Compares the sections at the two ends of the selection. One running from Section 2 into
        // Section 4 gives 1 and 3, so the result is -1 and no single section is named.
        return First == Last ? First : -1;
    }
    return SectionIndexOf(Doc, Doc.SectionOfPar(Doc.Caret.Par));
}

} // namespace mv
