// The working state of one pagination run and its steps (Paginate.cpp: pages, rows, columns
// and paragraphs; PaginateNotes.cpp: headers, footers and notes). Private to the layout.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "layout/Page.h"

namespace mv {

class TDoc;
class TDocLayout;
class TField;
class TLine;
class TPar;
class TSection;

constexpr int32_t PgNone = 0x7FFFFFFF;

// Small helpers shared by the pagination and page painting units.
namespace pagination {

inline bool On(int32_t V) {
    return V != 0 && V != NotSet;
}

inline TLine* LastOf(const std::vector<TLine*>& List) {
    for (auto It = List.rbegin(); It != List.rend(); ++It)
        if (*It) return *It;
    return nullptr;
}

inline TLine* FirstOf(const std::vector<TLine*>& List) {
    for (TLine* L : List)
        if (L) return L;
    return nullptr;
}

// Lays paragraph p of a header or footer area (paragraphs First..Last) out at the text width,
// with the automatic space before the area's first and after its last paragraph (and between
// paragraphs of one list) left out.
void LayOutAreaParagraph(TDoc& Doc, int32_t p, int32_t First, int32_t Last, bool IsHeader,
                         int32_t TextWidth);

// The effective value of a space before or after: automatic spacing is 0 where Zero, else
// 280 twips.
inline int32_t AutoSpace(int32_t V, bool Zero) {
    if (V == AutoSpacing) return Zero ? 0 : 280;
    return V == NotSet || V < 0 ? 0 : V;
}

} // namespace pagination

class TPaginator {
public:
    explicit TPaginator(TDocLayout& Layout);

    void Run(int32_t FromPage, int32_t PageLimit, int32_t BaseCount);

    // ---- Working state ---------------------------------------------------------------------
    TDocLayout& L;
    TDoc& Doc;
    bool Draft = false;
    int32_t BodyLast = -1; // last body paragraph
    int32_t CurPar = 0;
    int32_t StopPar = PgNone, StopLine = PgNone;
    int32_t SplitPar = PgNone, SplitLine = 0;
    int32_t KeepChain = PgNone;
    TSection* SetupSection = nullptr;
    TPageSetup Setup{};
    int32_t UsedHeight = 0;
    int32_t HeaderExtra = 0, FooterExtra = 0;
    TField* PageHeader = nullptr;
    TField* PageFooter = nullptr;
    std::vector<std::unique_ptr<TPage>> Cols;
    bool PageBreakFlag = false, ColumnBreakFlag = false;
    bool NoteSpaceFlag = true;
    bool ColumnUsedNoteSpace = false;
    bool ShowProgress = false;
    int32_t BaseCount = 0;
    TNoteNumbering NoteNumbering; // the note references of the paragraph last numbered
    // The kinds of note reference (foot, end) anywhere in the paragraph last asked about.
    struct TNoteKinds {
        const TPar* Par = nullptr;
        const uint8_t* Data = nullptr;
        int32_t Size = -1;
        bool Has[2] = {false, false};
    } NoteKinds;

    // Where placing stands in the paragraph last placed: its lines from Next on are not
    // placed, and those from WidthsFrom on are built Units wide. A paragraph spanning many
    // pages starts each page from here rather than reading all its lines again.
    struct TPlaceCursor {
        const TPar* Par = nullptr;
        int32_t Next = 0;
        int32_t WidthsFrom = PgNone;
        int32_t Units = 0;
    } PlaceCursor;

    // Progress guards: take-backs and rebuilds since the page count last grew. Past a limit
    // the run stops taking back and rebuilding (keep chains, split paragraphs and note-space
    // rebuilds are ignored) until a new page is finished, so that it always ends.
    int32_t MaxPageCount = 0;
    int32_t Retreats = 0;
    bool NoRetreat = false;
    void CountRetreat();

    // ---- Pages, rows, columns, paragraphs (Paginate.cpp) ----------------------------------
    void ChoosePageSetup();
    int32_t FillRow(int32_t Available);
    int32_t FillColumns(int32_t Available, TSection& Section);
    int32_t FillColumn(int32_t Column, int32_t Width, int32_t Available);
    int32_t PlacePar(TPage& Col, int32_t Width, int32_t Available);
    void CheckKeepChain(TPage& Col);
    void FinishPage();
    void ReportProgress();
    void ResolveSpacing(TPage& Col, TPar& P, int32_t Width);

    TPage* PreviousColumnPage(const TPage* Col) const;
    bool LineOnPageOrPrevious(const TLine* Line, const TPage& Col, bool& OnPrevious) const;
    int32_t TextTop() const;
    int32_t LayoutUnits(int32_t Twips) const;
    int32_t RowHeight(size_t FirstCol) const;
    void DiscardColsFrom(size_t First);
    bool IsBody(int32_t Par) const { return Par >= 0 && Par <= BodyLast; }
    // Body paragraph Par starts a section (the paragraph before it ends one).
    bool SectionEndedBefore(int32_t Par) const;
    TSection* SectionOfLine(const TLine* Line);

    // ---- Headers, footers and notes (PaginateNotes.cpp) ----------------------------------
    void ChooseHeaderFooter();
    // The header and footer area each section shows for each of its six kinds, its own or
    // the nearest earlier section's, as found so far in this run: each section's is looked
    // up once, however many pages and sections follow without areas of their own.
    std::array<std::unordered_map<const TSection*, TField*>, 6> InheritedAreas;
    // Whether the paragraph holds a note reference mark, found once for the paragraph being
    // placed rather than for each of the pages a long paragraph spans (placing changes note
    // numbers, never which characters are marks).
    bool ParHasNoteMark(const TPar& P);
    struct TNoteMarkAnswer {
        const TPar* Par = nullptr;
        const uint8_t* Chars = nullptr;
        int32_t Size = -1;
        bool Has = false;
    } NoteMarkAnswer;
    // Lays out one area for the page being built (or, with ForPage >= 0, for that page) and
    // returns its height; the lines are measured only.
    int32_t MeasureArea(TField* Area, bool IsHeader);
    void UpdateAreaFields(TField* Area, int32_t PageNumber, TSection* Section);
    // Places queued notes of the column page: footnotes, then endnotes when no footnote waits.
    void PlaceQueuedNotes(TPage& Col, int32_t Available);
    // Places the notes of one queue, appending the lines to List and their height to Height.
    // Extra is the height the fit test adds (the body, and for the notes of a body line that
    // line and the notes already added for its paragraph); LineNotes: the notes of a body line
    // being placed, Force: their first line is placed even when it does not fit. True when
    // some line was placed.
    bool PlaceNoteQueue(TPage& Col, std::vector<TDocRange>& Queue, uint8_t Kind, int32_t Available,
                        int32_t Extra, bool LineNotes, bool Force, std::vector<TLine*>& List,
                        int32_t& Height);
    void StackNotes(TPage& Col);
    void DropAutoSpaceAfter(TLine* Line);
    // First footnote and endnote numbers for the lines of a paragraph from line FromLine on;
    // false when the paragraph has no note references there.
    bool FirstNoteNumbers(TPage& Col, TPar& P, int32_t FromLine, int32_t& FootNo, int32_t& EndNo);
    // Queues the endnotes that the paragraph just placed releases (end of a section or of the
    // document) and, in Draft view after the last paragraph, every note.
    void QueueEndnotesAfter(TPage& Col, int32_t Par, int32_t Available);
    // The footnote (Kind 0) or endnote (1) reference fields in a line, in text order.
    void NoteRefsInLine(const TLine& Line, uint8_t Kind, std::vector<TField*>& Refs);
    void AppendNoteParagraphs(TField* NoteText, std::vector<TDocRange>& Queue);
};

} // namespace mv

namespace mv {

// Brings the page-dependent fields of a header/footer area up to date for one page (page
// number and section as field evaluation sees them), recording nothing.
void UpdateAreaFieldsForPage(TDoc& Doc, TField* Area, int32_t PageNumber, TSection* Section);
// Lays a header/footer area out for page Page as it shows there: automatic spacing, the text
// width, lines capped at 80 % of the page height, tops from the header distance (a header)
// or up from the footer distance (a footer). Returns the lines in order.
std::vector<TLine*> LayOutAreaOnPage(TPage& Page, TField* Area, bool IsHeader);

} // namespace mv
