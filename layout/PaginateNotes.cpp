// The steps of pagination that deal with page furniture: the header and footer of each page
// and the room they take, footnotes and endnotes placed from the note queues with continuation
// onto later columns and pages, note numbering as pages are built, and stacking the placed
// notes below the text of a column (at the page bottom for bottom-aligned footnotes).
#include <algorithm>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/Paginator.h"

namespace mv {

using namespace pagination;

// For a header only the automatic space before its first paragraph is dropped, for a footer only
// the automatic space after its last. The other outer edge keeps its 280 twips, unless the list
// test against the neighbouring paragraph zeroes it. Explicit spacing passes through AutoSpace
// unchanged.
void pagination::LayOutAreaParagraph(TDoc& Doc, int32_t p, int32_t First, int32_t Last,
                                     bool IsHeader, int32_t TextWidth) {
    TPar& P = Doc.Par(p);
    P.Index = p;
    P.SpaceBefore =
        AutoSpace(P.ParFormat.SpaceBefore, (p == First && IsHeader) || Doc.IsSameList(p - 1, p));
    P.SpaceAfter =
        AutoSpace(P.ParFormat.SpaceAfter, (p == Last && !IsHeader) || Doc.IsSameList(p, p + 1));
    P.Relayout(true, TextWidth);
}

namespace {

bool IsLastLineOfPar(const TLine& L) {
    return L.Par && L.LineIndex == L.Par->LineCount() - 1;
}

// The area holds a field whose result depends on the page it is shown on.
bool AreaHasPageFields(TDoc& Doc, int32_t First, int32_t Last) {
    const TFieldTypeSet& Types = HeaderFooterFieldTypes();
    for (int32_t p = First; p <= Last; ++p) {
        const TPar& P = Doc.Par(p);
        // Stepping by whole text items keeps the scan from reading the inside of an item as a
        // field start. The minimum step of 1 ends the loop even if an item reports length 0.
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem I = TextItemAt(P.Text, Pos);
            if (I.Code == rcFieldStart)
                if (const TField* F = FieldOfHandle(TObjectHandle(uint32_t(I.Value))))
                    if (F->Kind == fkField && F->FieldType < Types.size() &&
                        Types.test(F->FieldType))
                        return true;
            Pos += std::max<int32_t>(1, I.Len);
        }
    }
    return false;
}

} // namespace

// ---- Headers and footers ----------------------------------------------------------------

void UpdateAreaFieldsForPage(TDoc& Doc, TField* Area, int32_t PageNumber, TSection* Section) {
    int32_t First, Last;
    // An area without page-dependent fields costs only this scan; nothing below runs for it.
    if (!Doc.FindFieldParSpan(Area, First, Last) || !AreaHasPageFields(Doc, First, Last)) return;
    // The caret and the flag are put back at the end, the flag to its previous value rather than
    // to false, so a caller that had it set keeps it.
    const TDocPos SavedCaret = Doc.Caret;
    const bool Old91 = Doc.Flag(dfHeaderFooterPage);
    Doc.SetFlag(dfHeaderFooterPage);
    {
        TFlagScope Flags(Doc, {dfNoSpellRestart, dfHeaderFooterFields, dfNoNoteResort});
        TFieldsPageScope ForPage(Doc, PageNumber, Section);
        // The positions are complete here (FindFieldParSpan); when the update changed only
        // the area's paragraphs, those are all that need a rescan (a page number that gains
        // a digit moves the field's marks, which would rescan the whole document per page).
        const int32_t Pars = Doc.ParCount();
        const size_t FieldCount = Doc.Fields.size();
        {
            // These scopes close before the stale flag is read below, so work they do on closing
            // is already reflected there.
            TOperationScope Unrecorded(Doc, nullptr);
            TPostActionsScope Nested(Doc);
            TDocRange R;
            MakeRange(First, 0, Last, Doc.Par(Last).CharCount(), R);
            Doc.UpdateFields(R, HeaderFooterFieldTypes());
        }
        // The local rescan holds only while both counts are unchanged. With a paragraph or field
        // added or removed, positions outside the area may have moved too, so the flag is left for
        // UpdateFieldPositions.
        if (Doc.Flag(dfFieldPositionsStale) && Doc.ParCount() == Pars &&
            Doc.Fields.size() == FieldCount)
            Doc.RescanFieldSpan(First, Last);
        Doc.UpdateFieldPositions();
    }
    Doc.SetFlag(dfHeaderFooterPage, Old91);
    Doc.Caret = SavedCaret;
}

void TPaginator::UpdateAreaFields(TField* Area, int32_t PageNumber, TSection* Section) {
    UpdateAreaFieldsForPage(Doc, Area, PageNumber, Section);
}

// Sums the line heights of all paragraphs, laying each out on the way. An area whose paragraphs
// can't be found measures 0. The sum never passes 80 % of the page height: a 1000 pixel page
// allows 800.
int32_t TPaginator::MeasureArea(TField* Area, bool IsHeader) {
    int32_t First, Last;
    if (!Doc.FindFieldParSpan(Area, First, Last)) return 0;
    const int32_t Limit = Setup.PageHeightPx * 8 / 10;
    int32_t Sum = 0;
    for (int32_t p = First; p <= Last; ++p) {
        LayOutAreaParagraph(Doc, p, First, Last, IsHeader, Setup.TextWidth);
        TPar& P = Doc.Par(p);
        for (const auto& Ln : P.Lines) {
            int32_t Overlap = 0;
            // Adjoining spaces collapse to the larger one: the smaller of the two is taken off, as
            // both are part of the line heights. The SpaceAfter read here was set when the
            // previous paragraph was laid out one pass earlier, so paragraphs must be taken in
            // order.
            if (Ln->LineIndex == 0 && p > First && P.SpaceBefore > 0)
                Overlap = std::min(Doc.TwipsToScreen(Doc.Par(p - 1).SpaceAfter),
                                   Doc.TwipsToScreen(P.SpaceBefore));
            // A line over the limit gets height 0 but the loop goes on, so a later, lower line can
            // still count. With a limit of 800 and a sum of 780, a line of 30 is zeroed and a
            // following one of 15 brings the sum to 795.
            if (Sum + Ln->Height - Overlap > Limit)
                Ln->Height = 0;
            else
                Sum += Ln->Height - Overlap;
        }
    }
    return Sum;
}

// Picks the two areas for the page about to be built and works out how far each reaches into the
// text area. The results are reset first, so each early return leaves a page without header,
// footer or extra room.
void TPaginator::ChooseHeaderFooter() {
    // 1.
    HeaderExtra = FooterExtra = 0;
    PageHeader = PageFooter = nullptr;
    if (Draft || Doc.Sections.empty()) return;
    // 2. The paragraph that opens the page.
    int32_t P = std::min(CurPar, BodyLast);
    const TPage* LastPage = L.Pages.empty() ? nullptr : L.Pages.back().get();
    // While the last finished page still has endnotes waiting, CurPar may not tell which section
    // the new page belongs to. The paragraph of the last body line placed on any page is used
    // instead.
    if (LastPage && !LastPage->EndnoteQueue.empty()) {
        for (auto It = L.Pages.rbegin(); It != L.Pages.rend(); ++It)
            if (const TLine* B = LastOf((*It)->BodyLines)) {
                P = B->Par->Index;
                break;
            }
    }
    TSection* S = Doc.SectionOfPar(std::max(0, P));
    if (!S) return;
    const int32_t PageIndex = L.PageCount();
    const TPar& Opening = Doc.Par(std::max(0, P));
    int32_t HeaderIdx = 1, FooterIdx = 3;
    // The first-page areas apply only if the section's first paragraph really starts here. If its
    // first line already has a page, this page merely continues it and takes the ordinary areas.
    if (Setup.DifferentFirstPage && P == S->FirstPar &&
        (Opening.Lines.empty() || !Opening.Lines.front()->Page)) {
        HeaderIdx = 4;
        // PageIndex counts the finished pages, so it is one less than the page's number. With one
        // page finished the new page is number 2, the remainder is 1 and the even-page areas 0 and
        // 2 are taken.
        FooterIdx = 5;
    } else if (Setup.DifferentOddEven && PageIndex % 2 == 1) {
        HeaderIdx = 0;
        FooterIdx = 2;
    }
    // 3. A section without an area takes the nearest earlier section's.
    auto AreaOf = [&](int Index) -> TField* {
        // Walks back section by section until one has its own area or an answer is already known.
        // The guard bounds the walk by the number of sections should it fail to reach paragraph 0.
        auto& Known = InheritedAreas[size_t(Index)];
        std::vector<const TSection*> Passed;
        TField* Area = nullptr;
        TSection* T = S;
        for (int Guard = 0; T && Guard <= int(Doc.Sections.size()); ++Guard) {
            if (const auto It = Known.find(T); It != Known.end()) {
                Area = It->second;
                break;
            }
            Passed.push_back(T);
            if (T->HeaderFooterAreas[size_t(Index)]) {
                Area = T->HeaderFooterAreas[size_t(Index)];
                break;
            }
            if (T->FirstPar <= 0) break;
            T = Doc.SectionOfPar(T->FirstPar - 1);
        }
        // Every section passed on the way shares the result. A null result is stored as well, so a
        // fruitless search is not repeated for later pages.
        for (const TSection* Each : Passed) Known.emplace(Each, Area);
        return Area;
    };
    if (Doc.Flag(dfPreviewOnly)) return;
    TField* Header = AreaOf(HeaderIdx);
    TField* Footer = AreaOf(FooterIdx);
    // 4.-7.
    if (Header) {
        // Fields come before measuring, because a page number with another digit can change the
        // line breaks and thus the height. The number is PageIndex + 1, as pages are counted from
        // 0.
        UpdateAreaFields(Header, PageIndex + 1, S);
        const int32_t H = MeasureArea(Header, true);
        // Only the part reaching past the margin costs text room. A distance of 48, a height of
        // 100 and a top margin of 96 pixels give 52; with a height of 30 the result would be
        // negative and becomes 0.
        HeaderExtra = std::max(0, Doc.TwipsToScreen(Setup.HeaderDistance) + H - Setup.TopMarginPx);
        PageHeader = Header;
    }
    if (Footer) {
        UpdateAreaFields(Footer, PageIndex + 1, S);
        const int32_t H = MeasureArea(Footer, false);
        FooterExtra =
            std::max(0, Doc.TwipsToScreen(Setup.FooterDistance) + H - Setup.BottomMarginPx);
        PageFooter = Footer;
    }
}

// ---- Notes --------------------------------------------------------------------------------

bool TPaginator::ParHasNoteMark(const TPar& P) {
    // One answer is remembered, valid while the paragraph, its character buffer and the size are
    // all the same. Asking about another paragraph replaces it.
    TNoteMarkAnswer& A = NoteMarkAnswer;
    if (A.Par != &P || A.Chars != P.Chars.Data || A.Size != P.Chars.Size)
        A = TNoteMarkAnswer{&P, P.Chars.Data, P.Chars.Size, P.HasNoteMark()};
    return A.Has;
}

// Appends to Refs without clearing it, so a caller that wants one line's references empties the
// list first. The kind is read from the note text the reference points to; a reference without one
// is passed over.
void TPaginator::NoteRefsInLine(const TLine& Line, uint8_t Kind, std::vector<TField*>& Refs) {
    if (!Line.Par) return;
    const TMemory& Text = Line.Par->Text;
    const int32_t End = std::min(Text.Size, Line.TextOffset + Line.TextLength);
    for (int32_t Pos = Line.TextOffset; Pos < End;) {
        const TTextItem I = TextItemAt(Text, Pos, End);
        if (I.Code == rcFieldStart)
            if (TField* F = FieldOfHandle(TObjectHandle(uint32_t(I.Value))))
                if (F->Kind == fkNoteRef && F->NoteText && F->NoteText->NoteKind == Kind)
                    Refs.push_back(F);
        Pos += std::max<int32_t>(1, I.Len);
    }
}

// Each paragraph of a note gets its own entry, so that PlaceNoteQueue can remove finished
// paragraphs and move the start of a split one. A missing note adds nothing.
void TPaginator::AppendNoteParagraphs(TField* NoteText, std::vector<TDocRange>& Queue) {
    int32_t First, Last;
    if (!NoteText || !Doc.FindFieldParSpan(NoteText, First, Last)) return;
    for (int32_t p = First; p <= Last; ++p) {
        TDocRange R;
        MakeRange(p, 0, p, Doc.Par(p).CharCount(), R);
        Queue.push_back(R);
    }
}

// The second test sees the footnote queue as the first call left it. If any footnote is still
// waiting for room, endnotes are held over too and can't get ahead of it.
void TPaginator::PlaceQueuedNotes(TPage& Col, int32_t Available) {
    if (!Col.FootnoteQueue.empty())
        PlaceNoteQueue(Col, Col.FootnoteQueue, 0, Available, Col.ContentHeight, false, false,
                       Col.FootnoteLines, Col.FootnoteHeight);
    if (Col.FootnoteQueue.empty() && !Col.EndnoteQueue.empty())
        PlaceNoteQueue(Col, Col.EndnoteQueue, 1, Available, Col.ContentHeight, false, false,
                       Col.EndnoteLines, Col.EndnoteHeight);
}

// Works paragraph by paragraph: lay out, collect the fitting lines in Got, apply widow and keep
// rules, then commit. List, Height and Queue change only at the commit, apart from entries dropped
// as invalid, so a paragraph held back leaves no trace in them.
bool TPaginator::PlaceNoteQueue(TPage& Col, std::vector<TDocRange>& Queue, uint8_t Kind,
                                int32_t Available, int32_t Extra, bool LineNotes, bool Force,
                                std::vector<TLine*>& List, int32_t& Height) {
    // List can be a separate list of the caller, so both are checked below: KindList for notes the
    // column already has, and List's growth since ListBefore for those added by this call.
    std::vector<TLine*>& KindList = Kind == 0 ? Col.FootnoteLines : Col.EndnoteLines;
    const int32_t StoryFirst = Doc.StoryFirstPar(Kind == 0 ? stFootnotes : stEndnotes);
    int32_t Step = 0;      // height placed in this step
    int32_t StepLines = 0; // lines placed in this step
    const size_t ListBefore = List.size();
    size_t Qi = 0;
    int32_t Entries = 0;
    while (Qi < Queue.size()) {
        // 1.
        const TDocRange E = Queue[Qi];
        const int32_t Pn = E.From.Par;
        // An entry outside the document is dropped. Qi stays, since erasing moves the next entry
        // into its place.
        if (Pn < 0 || Pn >= Doc.ParCount()) {
            Queue.erase(Queue.begin() + std::ptrdiff_t(Qi));
            continue;
        }
        TPar& NP = Doc.Par(Pn);
        NP.Normalize();
        TDocPos At;
        MakePos(Pn, 0, At);
        TField* NoteText = Doc.FindFieldAt(At, nullptr, {}, 255, fkNoteText);
        // 2. Spacing and layout.
        const bool KindEmpty = KindList.empty() && List.size() == ListBefore;
        const int32_t SB = AutoSpace(NP.ParFormat.SpaceBefore,
                                     (KindEmpty && StepLines == 0) || Doc.IsSameList(Pn - 1, Pn));
        const int32_t SA =
            AutoSpace(NP.ParFormat.SpaceAfter, Pn >= Doc.ParCount() - 1 ||
                                                   Doc.StoryOfPar(Pn + 1) != Doc.StoryOfPar(Pn) ||
                                                   Doc.IsSameList(Pn, Pn + 1));
        const int32_t RightIndent =
            NP.ParFormat.RightIndent == NotSet ? 0 : NP.ParFormat.RightIndent;
        const int32_t Units = LayoutUnits(Setup.TextWidth - RightIndent);
        // A continued entry starts at the line holding its first unplaced character; character 0
        // means the paragraph from its first line.
        int32_t FirstLine =
            NP.Lines.empty() ? 0 : std::max(0, NP.FindLine(E.From.Char, PgNone, false));
        if (E.From.Char == 0) FirstLine = 0;
        bool Marks = NoteText && NoteText->NoteRef && NP.UpdateNoteMarks(NoteText->NoteRef);
        // Layout is reused unless the note mark, the spacing or the width changed. Columns can
        // differ in width, so the lines of a continued note may have to be broken anew.
        const bool Relay =
            Marks || NP.Lines.empty() || !(NP.Flags & pfLaidOut) || SB != NP.SpaceBefore ||
            SA != NP.SpaceAfter ||
            (FirstLine < NP.LineCount() && NP.Lines[size_t(FirstLine)]->MaxWidth != Units);
        NP.SpaceBefore = SB;
        NP.SpaceAfter = SA;
        if (Relay) {
            // A continued paragraph is rebuilt from FirstLine on only, because its earlier lines
            // already stand in earlier columns. A full layout can move the breaks, so the starting
            // line is looked up again afterwards.
            if (FirstLine == 0 || NP.Lines.empty() || !(NP.Flags & pfLaidOut))
                NP.Relayout(true, Setup.TextWidth);
            else
                NP.BuildLines(FirstLine, Units);
            if (E.From.Char > 0 && !NP.Lines.empty())
                FirstLine = std::max(0, NP.FindLine(E.From.Char, PgNone, false));
        }
        // 3.-5. The lines.
        std::vector<TLine*> Got;
        int32_t GotH = 0;
        const bool Empty = KindList.empty() && List.size() == ListBefore;
        const int32_t Count = NP.LineCount();
        for (int32_t i = FirstLine; i < Count; ++i) {
            TLine& Ln = *NP.Lines[size_t(i)];
            Ln.SpacingOverlap = 0;
            // Height includes the separator space and bottom push of an earlier placing. They are
            // taken out before being set again, otherwise each retry would make the line taller:
            // one of 38 with a separator of 18 goes back to 20.
            Ln.Height -= Ln.SeparatorSpace + Ln.BottomPush;
            Ln.SeparatorSpace = Ln.BottomPush = 0;
            // Only the first line of its kind in the column carries the separator space; in Draft
            // view only the first line of the whole note story does.
            bool Separator = Empty && StepLines == 0 && Got.empty();
            if (Draft) Separator = Separator && i == 0 && Pn == StoryFirst;
            if (Separator) {
                Ln.SeparatorSpace = 18;
                Ln.Height += 18;
            }
            if (i == 0 && NP.SpaceBefore > 0) {
                const int32_t Space = Doc.TwipsToScreen(NP.SpaceBefore);
                const int32_t Collapsed =
                    Pn > 0 ? std::max(
                                 0, std::min(Doc.TwipsToScreen(Doc.Par(Pn - 1).SpaceAfter), Space))
                           : 0;
                // Below other notes of the kind, the space before collapses with the space after
                // of the preceding paragraph. SpacingOverlap holds the part that is not counted
                // twice.
                if (!KindList.empty() || List.size() > ListBefore) {
                    Ln.SpacingOverlap = Collapsed;
                } else if (Col.ContentHeight == 0 && Col.FootnoteLines.empty() &&
                           Col.EndnoteLines.empty() && StepLines == 0 && Got.empty() &&
                           !LineNotes) {
                    // Concerns the first note line in an otherwise empty column. With the flag set
                    // its space before is cancelled in full (in Draft view only collapsed, and
                    // kept at the start of the story). With the flag clear the space stays, and
                    // ColumnUsedNoteSpace records that this column used it.
                    if (NoteSpaceFlag) {
                        Ln.SpacingOverlap = Draft ? (Pn == StoryFirst ? 0 : Collapsed) : Space;
                    } else {
                        NoteSpaceFlag = true;
                        ColumnUsedNoteSpace = true;
                    }
                }
            }
            // 4.
            const bool Check = LineNotes ? !(Force && StepLines == 0 && Got.empty())
                                         : (Col.ContentHeight > 0 || Col.FootnoteHeight > 0 ||
                                            Col.EndnoteHeight > 0 || StepLines > 0 || !Got.empty());
            if (Check && ContentHeight(Ln) + Extra + Col.FootnoteHeight + Col.EndnoteHeight +
                                 (LineNotes ? 0 : 0) + Step + GotH - Ln.SpacingOverlap >
                             Available)
                break;
            // 5.
            Ln.Column = Col.Column;
            // The height is counted without the overlap, just as StackNotes advances, so the sum
            // matches the stacked result.
            GotH += Ln.Height - Ln.SpacingOverlap;
            Got.push_back(&Ln);
        }
        // 6. Widow control.
        const bool KT = On(NP.ParFormat.KeepTogether), WC = On(NP.ParFormat.WidowControl);
        bool StopAfter = false;
        // If exactly one line would be left over, the last fitting one is given back so that two
        // go on together. Of 5 lines with 4 fitting, 3 are placed and 2 follow. StopAfter then
        // keeps the next note from filling the room that was freed.
        if (WC && !KT && Count - FirstLine - int32_t(Got.size()) == 1 && Got.size() >= 3) {
            GotH -= Got.back()->Height - Got.back()->SpacingOverlap;
            Got.pop_back();
            StopAfter = true;
        }
        const int32_t Remain = Count - FirstLine - int32_t(Got.size());
        // 7.
        bool HeldBack = Got.empty();
        // Holds back a paragraph starting here that would be split against its keep or widow
        // setting, such as 3 lines of which 2 fit. The first entry of a queue and a forced first
        // line are exempt, so that the column takes something and pagination moves on.
        if (!HeldBack && FirstLine == 0 && Remain > 0 && (LineNotes || Entries > 0) &&
            !(LineNotes && Force && StepLines == 0) &&
            (KT || (WC && (Got.size() < 2 || Remain == 1))))
            HeldBack = true;
        if (HeldBack) {
            // A queue is placed strictly in order, so it stops here. Among the notes of a body
            // line the remaining paragraphs of the same note are skipped, as they must not appear
            // before the one held back.
            if (!LineNotes) break;
            // The rest of this note stays queued; the next note of the line is tried.
            ++Qi;
            while (Qi < Queue.size() && NoteText &&
                   Doc.FindFieldAt(
                       [&] {
                           TDocPos P;
                           MakePos(Queue[Qi].From.Par, 0, P);
                           return P;
                       }(),
                       nullptr, {}, 255, fkNoteText) == NoteText)
                ++Qi;
            continue;
        }
        // 8. Commit.
        for (TLine* Ln : Got) {
            Ln->Page = &Col;
            List.push_back(Ln);
        }
        Height += GotH;
        Step += GotH;
        StepLines += int32_t(Got.size());
        ++Entries;
        // A finished entry is erased, which brings the next one to Qi. A split one is moved to the
        // character after its last placed line: a line starting at 40 with 25 characters leaves
        // the entry starting at 65.
        if (Remain <= 0) {
            Queue.erase(Queue.begin() + std::ptrdiff_t(Qi));
        } else {
            const TLine* B = Got.back();
            Queue[Qi].From.Char = B->FirstChar + B->CharCount;
            if (!LineNotes) break;
            ++Qi;
        }
        if (StopAfter) break;
    }
    return StepLines > 0;
}

// Applies only to a paragraph's last line, whose height includes the space after. Setting
// SpaceAfter to 0 makes a second call do nothing, so the height is not reduced twice.
void TPaginator::DropAutoSpaceAfter(TLine* Line) {
    if (!Line || !IsLastLineOfPar(*Line)) return;
    TPar& P = *Line->Par;
    if (P.ParFormat.SpaceAfter != AutoSpacing || P.SpaceAfter != 280) return;
    P.SpaceAfter = 0;
    Line->Height -= Doc.TwipsToScreen(280);
}

// Gives the notes already placed in the column their tops and adds them to its lines. The
// automatic space must be dropped first, since Bottom is computed from the last body line's
// height.
void TPaginator::StackNotes(TPage& Col) {
    // 1. Automatic space after is dropped at the bottom of a column.
    TLine* LastBody = LastOf(Col.BodyLines);
    DropAutoSpaceAfter(LastBody);
    DropAutoSpaceAfter(LastOf(Col.FootnoteLines));
    DropAutoSpaceAfter(LastOf(Col.EndnoteLines));
    // 2.
    if (Col.FootnoteLines.empty() && Col.EndnoteLines.empty()) return;
    // 3.
    int32_t Bottom = LastBody ? LastBody->Top + LastBody->Height : TextTop() + UsedHeight;
    // 4. Bottom-of-page footnotes end at the bottom of the text area.
    TLine* F0 = nullptr;
    for (TLine* Ln : Col.FootnoteLines)
        if (Ln) {
            F0 = Ln;
            break;
        }
    if (!Draft && F0) {
        const TSection* S = SectionOfLine(F0);
        if (S && S->FootnoteSettings.Position == 1) {
            // The push is the free height between the text and its notes. A text area ending at
            // 1000, text ending at 700 and notes of 120 give 180, which is added to the first
            // footnote line and moves the whole block down.
            int32_t Push = Setup.TextHeightPx + Setup.TopMarginPx - FooterExtra - Bottom -
                           Col.FootnoteHeight - Col.EndnoteHeight;
            const TLine* FL = LastOf(Col.FootnoteLines);
            // The space after the last footnote may hang below the text area, so that its text,
            // not the blank space, ends at the bottom.
            if (FL && IsLastLineOfPar(*FL)) Push += Doc.TwipsToScreen(FL->Par->SpaceAfter);
            // The push never shrinks and only the difference is added, so repeating the step
            // doesn't add the same push again.
            Push = std::max(F0->BottomPush, Push);
            const int32_t Delta = Push - F0->BottomPush;
            F0->BottomPush = Push;
            F0->Height += Delta;
            Col.FootnoteHeight += Delta;
        }
    }
    // 5.
    bool EndnotesFirst = false;
    // With footnotes at the page bottom the endnotes are stacked above them, so the footnotes stay
    // lowest. The section of the first endnote line decides.
    if (!Draft)
        for (TLine* Ln : Col.EndnoteLines)
            if (Ln) {
                const TSection* S = SectionOfLine(Ln);
                EndnotesFirst = S && S->FootnoteSettings.Position == 1;
                break;
            }
    // 6.
    auto Stack = [&](std::vector<TLine*>& List, int32_t H) {
        for (TLine* Ln : List) {
            if (!Ln) continue;
            // The overlap pulls the line up into the space above it. With Bottom at 500, an
            // overlap of 10 and a height of 30, the top is 490 and the next line starts from 520.
            Ln->Top = Bottom - Ln->SpacingOverlap;
            Bottom += Ln->Height - Ln->SpacingOverlap;
            Ln->Page = &Col;
            // The index is taken before the line is appended, so it equals the line's position in
            // Col.Lines.
            Ln->PageLineIndex = int32_t(Col.Lines.size());
            Col.Lines.push_back(Ln);
        }
        Col.ContentHeight += H;
    };
    if (EndnotesFirst) {
        Stack(Col.EndnoteLines, Col.EndnoteHeight);
        Stack(Col.FootnoteLines, Col.FootnoteHeight);
    } else {
        Stack(Col.FootnoteLines, Col.FootnoteHeight);
        Stack(Col.EndnoteLines, Col.EndnoteHeight);
    }
}

// Derives the numbers from the nearest earlier reference already placed, so lines before this
// paragraph must have their notes recorded. When it returns false, FootNo and EndNo are left
// untouched.
bool TPaginator::FirstNoteNumbers(TPage& Col, TPar& P, int32_t FromLine, int32_t& FootNo,
                                  int32_t& EndNo) {
    if (!ParHasNoteMark(P)) return false;
    TSection* Sec = Doc.SectionOfPar(P.Index);
    if (!Sec) return false;
    // The last automatically numbered reference of a kind placed before this paragraph's
    // lines: on this column page, the page's other column pages, then the finished pages.
    auto Find = [&](bool Endnote, bool& OnFinishedPage) -> TField* {
        auto Scan = [&](const TPage& Pg) -> TField* {
            for (auto It = Pg.BodyLines.rbegin(); It != Pg.BodyLines.rend(); ++It) {
                const TLine* Ln = *It;
                // Lines of the paragraph itself are left out here, as the loop over its lines
                // before FromLine deals with them.
                if (!Ln || Ln->Par == &P) continue;
                TField* F = Endnote ? Ln->LastEndnoteRef : Ln->LastFootnoteRef;
                if (F && F->AutoNumbered) return F;
            }
            return nullptr;
        };
        // Lines of this paragraph already placed (a continued paragraph) come first.
        for (int32_t i = FromLine - 1; i >= 0 && i < P.LineCount(); --i) {
            TField* F =
                Endnote ? P.Lines[size_t(i)]->LastEndnoteRef : P.Lines[size_t(i)]->LastFootnoteRef;
            if (F && F->AutoNumbered) {
                // The line counts as being on a finished page when its page is neither this column
                // nor another column of the page being built. Numbering that restarts per page
                // depends on this.
                OnFinishedPage = P.Lines[size_t(i)]->Page && P.Lines[size_t(i)]->Page != &Col &&
                                 std::none_of(Cols.begin(), Cols.end(), [&](const auto& C) {
                                     return C.get() == P.Lines[size_t(i)]->Page;
                                 });
                return F;
            }
        }
        OnFinishedPage = false;
        // The search runs backwards from the nearest place and stops at the first hit, so the flag
        // tells whether that hit lies on a finished page.
        if (TField* F = Scan(Col)) return F;
        for (auto It = Cols.rbegin(); It != Cols.rend(); ++It)
            if (TField* F = Scan(**It)) return F;
        OnFinishedPage = true;
        for (auto It = L.Pages.rbegin(); It != L.Pages.rend(); ++It)
            if (TField* F = Scan(**It)) return F;
        return nullptr;
    };
    auto Number = [&](bool Endnote) {
        const TNoteSettings& N = Endnote ? Sec->EndnoteSettings : Sec->FootnoteSettings;
        bool Finished = false;
        TField* Ref = Find(Endnote, Finished);
        if (!Ref) return N.StartNumber;
        // Draft view ignores restarts and counts on. Otherwise 1 starts over when the last
        // reference lies in another section, and 2 does so for footnotes when it lies on a
        // finished page. After a note 4 on this same page the next is 5 under setting 2.
        if (!Draft) {
            if (N.Restart == 1) {
                int32_t F, La;
                if (Doc.FindFieldParSpan(Ref, F, La) && Doc.SectionOfPar(F) != Sec)
                    return N.StartNumber;
            }
            if (N.Restart == 2 && !Endnote && Finished) return N.StartNumber;
        }
        return Ref->NoteNumber + 1;
    };
    bool HasFoot = false, HasEnd = false;
    // Each kind is looked for until its first reference, and not at all when the paragraph
    // holds none (read once while its text stays).
    if (NoteKinds.Par != &P || NoteKinds.Data != P.Text.Data || NoteKinds.Size != P.Text.Size) {
        NoteKinds = TNoteKinds{&P, P.Text.Data, P.Text.Size, {false, false}};
        // A stand-alone line spanning the whole text lets NoteRefsInLine answer for the paragraph
        // in one call per kind.
        TLine Whole;
        Whole.Par = &P;
        Whole.TextOffset = 0;
        Whole.TextLength = P.Text.Size;
        std::vector<TField*> All;
        NoteRefsInLine(Whole, 0, All);
        NoteKinds.Has[0] = !All.empty();
        All.clear();
        NoteRefsInLine(Whole, 1, All);
        NoteKinds.Has[1] = !All.empty();
    }
    auto Wanted = [&](uint8_t Kind) { return NoteKinds.Has[Kind] && !(Kind ? HasEnd : HasFoot); };
    std::vector<TField*> Refs;
    // Stops as soon as each kind the paragraph holds has been found from FromLine on, so a long
    // paragraph is seldom read to its end.
    for (int32_t i = FromLine; i < P.LineCount() && (Wanted(0) || Wanted(1)); ++i) {
        for (uint8_t Kind : {uint8_t(0), uint8_t(1)}) {
            bool& Has = Kind ? HasEnd : HasFoot;
            if (!Wanted(Kind)) continue;
            Refs.clear();
            NoteRefsInLine(*P.Lines[size_t(i)], Kind, Refs);
            Has = !Refs.empty();
        }
    }
    if (!HasFoot && !HasEnd) return false;
    // A kind without a reference in these lines skips the search and simply gets the section's
    // start number.
    FootNo = HasFoot ? Number(false) : Sec->FootnoteSettings.StartNumber;
    EndNo = HasEnd ? Number(true) : Sec->EndnoteSettings.StartNumber;
    return true;
}

void TPaginator::QueueEndnotesAfter(TPage& Col, int32_t Par, int32_t Available) {
    const int32_t NoteStories = Doc.StoryCounts[stFootnotes] + Doc.StoryCounts[stEndnotes];
    if (NoteStories == 0) return;
    auto QueueStory = [&](uint8_t Story, std::vector<TDocRange>& Queue, const TSection* Only) {
        std::vector<TField*> Notes;
        Doc.GetStoryNotes(Notes, Story);
        for (TField* N : Notes) {
            if (Only) {
                int32_t F, La;
                // A note belongs to the section its reference stands in, not to where the note
                // text is stored. Notes without a reference that can be found are left out.
                if (!N->NoteRef || !Doc.FindFieldParSpan(N->NoteRef, F, La)) continue;
                if (Doc.SectionOfPar(F) != Only) continue;
            }
            AppendNoteParagraphs(N, Queue);
        }
    };
    if (Draft) {
        if (Par != BodyLast) return;
        // Footnotes are placed before the endnotes are queued, so they come first. What doesn't
        // fit stays in the column's queues.
        QueueStory(stFootnotes, Col.FootnoteQueue, nullptr);
        PlaceQueuedNotes(Col, Available);
        QueueStory(stEndnotes, Col.EndnoteQueue, nullptr);
        PlaceQueuedNotes(Col, Available);
        return;
    }
    if (Doc.StoryCounts[stEndnotes] == 0) return;
    TSection* S = Doc.SectionOfPar(Par);
    if (!S) return;
    // The last section's setting decides for the whole document: with 3, all endnotes wait for the
    // last body paragraph.
    const bool AtEndOfDoc = Doc.Sections.back()->EndnoteSettings.Position == 3;
    if (AtEndOfDoc) {
        if (Par == BodyLast) QueueStory(stEndnotes, Col.EndnoteQueue, nullptr);
        return;
    }
    if (Par != S->LastPar && Par != BodyLast) return;
    const bool LastSection = Par == BodyLast;
    const TPageSetup* PS = &Setup;
    if (TSection* Run = Doc.PageSetupSectionOfPar(Par)) PS = &Run->PageSetup;
    // A section that suppresses its endnotes passes them on to a later one. After the last body
    // paragraph there is none, so they are queued there regardless.
    if (PS->SuppressEndnotes && !LastSection) return;
    // This section's endnotes and those of the directly preceding sections that suppress
    // theirs.
    std::vector<TSection*> Sections{S};
    for (TSection* T = S; T->FirstPar > 0;) {
        T = Doc.SectionOfPar(T->FirstPar - 1);
        const TSection* TRun = T ? Doc.PageSetupSectionOfPar(T->FirstPar) : nullptr;
        if (!T || !TRun || !TRun->PageSetup.SuppressEndnotes) break;
        // Inserting at the front keeps document order. If sections 2 and 3 suppress theirs and 1
        // does not, the end of section 4 queues the notes of 2, 3 and 4.
        Sections.insert(Sections.begin(), T);
    }
    for (TSection* T : Sections)
        QueueStory(stEndnotes, Col.EndnoteQueue, T);
}

} // namespace mv
