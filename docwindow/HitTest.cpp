// Hit testing: what lies under a client point, and Click & Type.
#include "docwindow/HitTest.h"

#include <algorithm>
#include <cstdlib>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "document/SmallCommands.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/Page.h"

namespace mv {

void TClickAndTypeInfo::Add(uint8_t Kind, int32_t Value, int32_t Value2) {
    if (StepCount >= int32_t(Steps.size())) return;
    Steps[size_t(StepCount++)] = TClickAndTypeStep{Kind, Value, Value2};
}

TClickAndTypeRequest TClickAndTypeInfo::Request() const {
    TClickAndTypeRequest R;
    R.Par = TargetPar;
    for (int32_t i = 0; i < std::min<int32_t>(StepCount, int32_t(Steps.size())); ++i) {
        const TClickAndTypeStep& S = Steps[size_t(i)];
        R.Actions.push_back(TClickAndTypeAction{S.Kind, S.Value, uint8_t(S.Value2)});
    }
    return R;
}

namespace {

// The geometry of one laid-out line on its page, in zoomed pixels: the page-relative left
// edge of its text column, and its boundaries' x from that edge.
struct THitLine {
    TDocLayout& L;
    TLine& Line;
    int32_t ColumnLeft = 0;

    int32_t X(int32_t Index) const { return L.ZoomY(GetCharX(Line, Index)); }
    int32_t Top() const { return L.ZoomY(Line.Top); }
    int32_t Bottom() const { return L.ZoomY(Line.Top + Line.Height); }
};

bool HitIsHeaderFooter(TDoc& Doc, const TLine* Ln) {
    return Ln && Ln->Par && Doc.StoryOfPar(Ln->Par->Index) == stHeadersFooters;
}

// The page setup of a page (the defaults without sections).
TPageSetup HitPageSetup(TDocLayout& L, int32_t Page) {
    TPageSetup PS;
    if (const TSection* S = L.SectionOfPage(Page))
        PS = S->PageSetup;
    else
        SetDefaultPageParams(PS);
    if (PS.TextWidth <= 0) PS.TextWidth = PS.PageWidth - PS.LeftMargin - PS.RightMargin;
    return PS;
}

// The page-relative left edge of a line's text column (zoomed pixels), as the page paints it.
int32_t HitColumnLeft(const TLine& Ln, const TPageSideMargins& M) {
    return Ln.Column > 0 ? ColumnX(Ln) : M.LeftZoomed + ColumnX(Ln);
}

// The horizontal span of a line's column on its page (zoomed pixels, page-relative).
void HitColumnSpan(TDoc& Doc, TDocLayout& L, const TLine& Ln, const TPageSideMargins& M,
                   const TPageSetup& PS, int32_t& Left, int32_t& Right) {
    Left = HitColumnLeft(Ln, M);
    int32_t WidthTwips = PS.TextWidth;
    if (Ln.Column >= 0 && Ln.Par) {
        const TSection* S = Doc.SectionOfPar(Ln.Par->Index);
        const TSection* Setup = Doc.PageSetupSectionOfPar(Ln.Par->Index);
        if (S && Setup && S->Format.ColumnCount > 1) {
            TColumnEntry Col{};
            S->GetColumnPlacement(Setup->PageSetup, Ln.Column, Col);
            WidthTwips = Col.Width;
        }
    }
    Right = Left + L.TwipsToZoomedX(WidthTwips);
}

// Distance of x from a column: 0 inside its span, else to the nearer edge.
int32_t HitColumnDistance(int32_t X, int32_t Left, int32_t Right) {
    if (X < Left) return Left - X;
    if (X > Right) return X - Right;
    return 0;
}

// Whether a handle square (12 x 12 from its top-left corner) holds the point, and the point's
// distance from the square's centre (horizontal plus vertical).
bool HitHandle(const TPoint& Corner, const TPoint& P, int32_t& Distance) {
    if (P.X < Corner.X || P.X >= Corner.X + 12 || P.Y < Corner.Y || P.Y >= Corner.Y + 12)
        return false;
    Distance = std::abs(P.X - (Corner.X + 6)) + std::abs(P.Y - (Corner.Y + 6));
    return true;
}

// Moves F to the front of List (adding it when missing).
void HitMoveToFront(std::vector<TField*>& List, TField* F) {
    List.erase(std::remove(List.begin(), List.end(), F), List.end());
    List.insert(List.begin(), F);
}

// The width of a paragraph's list label (zoomed pixels): its first line's extent.
int32_t HitLabelWidth(TDocLayout& L, const TPar& P) {
    if (!P.LabelPar() || P.LabelPar()->Lines.empty()) return 0;
    const TLine& Label = *P.LabelPar()->Lines[0];
    const int32_t Units =
        Label.Positions.empty() ? 0 : Label.Positions.back() - Label.Positions.front();
    return L.ZoomY(DivRound8(Units));
}

// The next line towards the anchor, page by page in paint order (header and footer lines
// left out); null at the ends.
TLine* HitStepLine(TDocLayout& L, TDoc& Doc, int32_t& Page, int32_t& Index, bool Upwards) {
    for (int32_t Guard = 0; Guard < 1000000; ++Guard) {
        Index += Upwards ? -1 : 1;
        while (Page >= 0 && Page < L.PageCount() &&
               (Index < 0 || Index >= int32_t(L.Pages[size_t(Page)]->Lines.size()))) {
            Page += Upwards ? -1 : 1;
            if (Page < 0 || Page >= L.PageCount()) return nullptr;
            Index = Upwards ? int32_t(L.Pages[size_t(Page)]->Lines.size()) - 1 : 0;
        }
        if (Page < 0 || Page >= L.PageCount()) return nullptr;
        TLine* Ln = L.Pages[size_t(Page)]->Lines[size_t(Index)];
        if (Ln && Ln->Par && !HitIsHeaderFooter(Doc, Ln)) return Ln;
    }
    return nullptr;
}

// One hit test, step by step: the page under the point, its zones, the line, the place in
// the line, the object and its handles, and the fields at the point. A step that settles the
// answer returns false and the test ends with it.
class THitTestRun {
public:
    THitTestRun(TDoc& D, TPoint V, bool MouseSelecting, bool BulletMode, TContextClick& AtPointer,
                THitInfo& Info)
        : D(D), L(DocLayout(D)), V(V), Draft(D.ViewMode == vmDraft), MouseSelecting(MouseSelecting),
          BulletMode(BulletMode), AtPointer(AtPointer), Info(Info) {}

    // The steps up to the fields at the point; false when a step settled the answer.
    bool Locate() {
        Info.Pos.Page = -1;
        FindPage();
        if (!PageHasLines() || !ClampToZones() || !FindLine() || !LocateInLine()) return false;
        FindObject();
        if (OnText) CollectFields();
        return true;
    }
    // Click & Type is computed where the point lies in a single-column section, with the
    // text tool, outside print preview and in a paragraph that is not dimmed.
    bool ClickAndTypeApplies(int32_t MouseToolMode) const {
        const TSection* Sec = D.SectionOfPar(Ln->Par->Index);
        const bool MultiColumn = Sec && Sec->Format.ColumnCount > 1;
        return !MultiColumn && MouseToolMode == 0 && !L.PrintPreview &&
               !D.IsParDimmed(Ln->Par->Index);
    }

    int32_t PageIndex = -1;
    int32_t PageX = 0, PageY = 0; // the point, page-relative and unclamped
    TLine* Ln = nullptr;

private:
    // The page under the point. Pages below the last one laid out are built on demand; in
    // Draft view a point above or below all pages takes the first or the last.
    void FindPage() {
        for (int32_t i = 0;; ++i) {
            if (i >= L.PageCount()) {
                const bool Below = L.PageCount() == 0 || V.Y >= L.Pages.back()->ScreenRect.Bottom;
                if (!Below || L.PaginationComplete()) break;
                const int32_t Count = L.PageCount();
                TMainWindowRefresh& Shell = MainWindowRefresh();
                Shell.SaveStatusBarState();
                L.Paginate(Count, Count, Count);
                Shell.RestoreStatusBarState();
                if (L.PageCount() <= i) break;
            }
            TRect R;
            L.GetPageRect(i, R);
            const TPoint T = Draft ? TPoint{R.Left, V.Y} : V;
            if (T.X >= R.Left && T.X < R.Right && T.Y >= R.Top && T.Y < R.Bottom) {
                PageIndex = i;
                PR = R;
                return;
            }
        }
        if (PageIndex < 0 && Draft && L.PageCount() > 0) {
            if (V.Y < L.Pages.front()->ScreenRect.Top + 1)
                PageIndex = 0;
            else if (V.Y >= L.Pages.back()->ScreenRect.Bottom)
                PageIndex = L.PageCount() - 1;
            if (PageIndex >= 0) L.GetPageRect(PageIndex, PR);
        }
    }

    // No page, or a page without lines, is outside.
    bool PageHasLines() {
        Pg = PageIndex >= 0 ? L.Pages[size_t(PageIndex)].get() : nullptr;
        const bool HasLines = Pg && std::any_of(Pg->Lines.begin(), Pg->Lines.end(),
                                                [](const TLine* Ln) { return Ln && Ln->Par; });
        if (PageIndex >= 0) Info.Pos.Page = PageIndex;
        if (!HasLines) {
            Info.Kind = hkOutside;
            return false;
        }
        Info.Kind = hkText;
        PageX = V.X - PR.Left;
        PageY = V.Y - PR.Top;
        y = PageY;
        return true;
    }

    bool Edited(const TField* Area) const {
        return Area && D.EditedHeaderFooter == Area && D.EditedHeaderFooterPage == PageIndex;
    }

    // The zones of the page: a point above or below the text is moved into it; a point on a
    // header or footer that is not being edited is the header's or footer's.
    bool ClampToZones() {
        PS = HitPageSetup(L, PageIndex);
        L.GetPageSideMargins(PS, PageIndex, M);
        const int32_t TopMargin = L.TwipsToZoomedY(PS.TopMargin);
        const int32_t BottomMargin = L.TwipsToZoomedY(PS.BottomMargin);
        const int32_t PageHeight = L.TwipsToZoomedY(PS.PageHeight);
        const int32_t HeaderDistance = L.TwipsToZoomedY(PS.HeaderDistance);
        const int32_t FooterDistance = L.TwipsToZoomedY(PS.FooterDistance);
        const int32_t HeaderRoom = L.ZoomY(Pg->HeaderExtra);
        const int32_t FooterRoom = L.ZoomY(Pg->FooterExtra);
        const int32_t BodyBottom = TopMargin + L.ZoomY(Pg->HeaderExtra + Pg->ContentHeight);
        if (Pg->Header) {
            if (y < HeaderDistance) {
                Info.Kind = hkAbove;
                y = HeaderDistance + 1;
            }
        } else if (!Draft && y < TopMargin) {
            Info.Kind = hkAbove;
            y = TopMargin + 1;
        }
        if (Pg->Footer) {
            if (y >= PageHeight - FooterDistance) {
                Info.Kind = hkBelow;
                y = PageHeight - FooterDistance - 2;
            }
        } else if (!Draft && y >= BodyBottom) {
            Info.Kind = hkBelow;
            y = BodyBottom - 2;
        }
        HeaderBandEnd = TopMargin + HeaderRoom;
        FooterBandTop = PageHeight - BottomMargin - FooterRoom;
        if (Pg->Header && y >= HeaderDistance && y < HeaderBandEnd && !Edited(Pg->Header)) {
            Info.Kind = hkHeader;
            return false;
        }
        if (Pg->Footer && y >= FooterBandTop && y < PageHeight - FooterDistance &&
            !Edited(Pg->Footer)) {
            Info.Kind = hkFooter;
            return false;
        }
        return true;
    }

    // The line: in the band of the header or footer being edited, its line at the point;
    // elsewhere the body line at or above the point in the nearest column, kept in the story of
    // a mouse selection's anchor.
    bool FindLine() {
        Info.Pos.Line = kNone;
        const bool InEditedBand = (Edited(Pg->Header) && PageY < HeaderBandEnd) ||
                                  (Edited(Pg->Footer) && PageY >= FooterBandTop);
        if (InEditedBand) {
            for (auto It = Pg->Lines.rbegin(); It != Pg->Lines.rend(); ++It) {
                TLine* C = *It;
                if (!C || !C->Par || !HitIsHeaderFooter(D, C)) continue;
                Ln = C; // ends as the first such line when none lies above the point
                if (L.ZoomY(C->Top) <= PageY) break;
            }
        }
        if (!Ln) {
            TakeBodyLine();
            if (Ln && MouseSelecting && D.SelAnchor.Par >= 0 && D.SelAnchor.Par < D.ParCount())
                KeepAnchorStory();
        }
        if (!Ln) {
            Info.Kind = hkOutside;
            return false;
        }
        return true;
    }

    // The first body line at or above the point; the first line at or above it of each other
    // column of its section competes by the distance of its column from the point. A point
    // above every line takes the page's first body line.
    void TakeBodyLine() {
        int32_t TakenDistance = 0;
        const TSection* TakenSection = nullptr;
        std::vector<int32_t> SeenColumns;
        for (auto It = Pg->Lines.rbegin(); It != Pg->Lines.rend(); ++It) {
            TLine* C = *It;
            if (!C || !C->Par || HitIsHeaderFooter(D, C)) continue;
            if (!Ln) {
                if (L.ZoomY(C->Top) > y) continue;
                Ln = C;
                TakenSection = D.SectionOfPar(C->Par->Index);
                int32_t Cl, Cr;
                HitColumnSpan(D, L, *C, M, PS, Cl, Cr);
                TakenDistance = HitColumnDistance(PageX, Cl, Cr);
                SeenColumns.push_back(C->Column);
                continue;
            }
            if (D.SectionOfPar(C->Par->Index) != TakenSection) break;
            if (L.ZoomY(C->Top) > y) continue;
            if (std::find(SeenColumns.begin(), SeenColumns.end(), C->Column) != SeenColumns.end())
                continue;
            SeenColumns.push_back(C->Column);
            int32_t Cl, Cr;
            HitColumnSpan(D, L, *C, M, PS, Cl, Cr);
            const int32_t Dist = HitColumnDistance(PageX, Cl, Cr);
            if (Dist < TakenDistance) {
                Ln = C;
                TakenDistance = Dist;
            }
        }
        if (!Ln) {
            for (TLine* C : Pg->Lines)
                if (C && C->Par && !HitIsHeaderFooter(D, C)) {
                    Ln = C;
                    break;
                }
        }
    }

    // A mouse selection stays in the story of its anchor: from a line of another story the
    // lines towards the anchor are walked to the first of the anchor's story, which may lie
    // on another page (the answer then follows it).
    void KeepAnchorStory() {
        const uint8_t Story = D.StoryOfPar(D.SelAnchor.Par);
        if (D.StoryOfPar(Ln->Par->Index) == Story) return;
        TPar& AP = D.Par(D.SelAnchor.Par);
        int32_t AnchorPage = PageIndex, AnchorTop = 0;
        if (!AP.Lines.empty()) {
            const int32_t AL = std::clamp(AP.FindLine(D.SelAnchor.Char, D.SelAnchor.Line, false), 0,
                                          AP.LineCount() - 1);
            const TLine& A = *AP.Lines[size_t(AL)];
            AnchorPage = L.PageNumberOf(A.Page);
            AnchorTop = A.Top;
        }
        const bool Upwards =
            PageIndex > AnchorPage || (PageIndex == AnchorPage && Ln->Top > AnchorTop);
        int32_t P = PageIndex, I = Ln->PageLineIndex;
        if (I < 0 || I >= int32_t(Pg->Lines.size()) || Pg->Lines[size_t(I)] != Ln)
            I = int32_t(std::find(Pg->Lines.begin(), Pg->Lines.end(), Ln) - Pg->Lines.begin());
        while (TLine* Next = HitStepLine(L, D, P, I, Upwards)) {
            if (D.StoryOfPar(Next->Par->Index) != Story) continue;
            Ln = Next;
            if (P != PageIndex && P >= 0 && P < L.PageCount()) {
                PageIndex = P;
                Pg = L.Pages[size_t(P)].get();
                L.GetPageRect(P, PR);
                Info.Pos.Page = P;
            }
            return;
        }
    }

    // The space a note separator line pushes down: its offset from the line's top and height.
    void ZoomedSeparator(const TLine& Line, int32_t& Offset, int32_t& Push) const {
        Offset = L.ZoomY(Line.SpacingOverlap);
        Push = L.ZoomY(Line.BottomPush);
    }

    // Within the line: the side zones (selection bar, right of the end), the note separator,
    // the pointed character and the position between characters.
    bool LocateInLine() {
        {
            // The separator's space above a line belongs to the line before it in its column.
            int32_t Offset, Push;
            ZoomedSeparator(*Ln, Offset, Push);
            const int32_t Ly = y - L.ZoomY(Ln->Top);
            const int32_t Prev = Ln->PageLineIndex - 1;
            if (Ln->SeparatorSpace > 0 && Ly >= Offset && Ly < Offset + Push && Prev >= 0 &&
                Prev < int32_t(Pg->Lines.size()) && Pg->Lines[size_t(Prev)] &&
                Pg->Lines[size_t(Prev)]->Par && Pg->Lines[size_t(Prev)]->Column == Ln->Column)
                Ln = Pg->Lines[size_t(Prev)];
        }
        TPar& P = *Ln->Par;
        ParIndex = P.Index;
        const THitLine H{L, *Ln, HitColumnLeft(*Ln, M)};
        ColumnLeft = H.ColumnLeft;
        const int32_t Ly = y - H.Top();
        Info.InLineHeight = Ly >= 0 && Ly < L.ZoomY(Ln->Height);
        x = PageX - H.ColumnLeft;
        Info.X = x;
        Info.InLineWidth = true;
        const int32_t EndX = H.X(Ln->CharCount);
        const int32_t StartX = H.X(0);
        if (x > EndX) {
            Info.Kind = hkRightOfEnd;
            x = EndX;
            Info.InLineWidth = false;
        } else if (x < StartX) {
            const bool Label = ShowsListLabel(*Ln);
            if (x < StartX - 10 / (1 + (Label ? 1 : 0))) {
                Info.Kind = hkSelBar;
                if (Label) Info.OnListLabel = x > StartX - HitLabelWidth(L, P);
            }
            x = StartX;
            Info.InLineWidth = false;
        }
        if (Info.Kind == hkSelBar || Info.Kind == hkRightOfEnd) Info.X = x;
        // The smallest boundary at or right of x (boundaries only grow along the line).
        int32_t j = 0;
        for (int32_t Hi = Ln->CharCount; j < Hi;) {
            const int32_t Mid = j + (Hi - j) / 2;
            if (H.X(Mid) < x)
                j = Mid + 1;
            else
                Hi = Mid;
        }
        const int32_t Xj = H.X(j);

        if (Ln->SeparatorSpace > 0) {
            int32_t Offset, Push;
            ZoomedSeparator(*Ln, Offset, Push);
            const int32_t Band = L.ZoomY(Ln->SeparatorSpace) * 7 / 10;
            if (Ly >= Offset && Ly < Offset + Push + Band) {
                Info.Kind = hkOutside;
                Info.OnNoteSeparator = Ly >= Offset + Push;
                Info.SeparatorLine = Ln;
                return false;
            }
        }

        const int32_t Start = Ln->FirstChar;
        const int32_t LineIndex = Ln->LineIndex;
        // Positions never fall behind the paragraph mark, nor a pointed character past the line.
        const bool LastLine = LineIndex == P.LineCount() - 1;
        const int32_t LastBoundary = Start + std::max(0, Ln->CharCount - (LastLine ? 1 : 0));
        Info.PointedChar.Par = ParIndex;
        Info.PointedChar.Char = std::min(j > 0 && Xj > x ? Start + j - 1 : Start + j,
                                         Start + std::max(0, Ln->CharCount - 1));
        Info.PointedChar.Line = LineIndex;
        Info.PointedChar.Page = PageIndex;
        OnText = Info.InLineHeight && Info.InLineWidth;
        // In bullet mode the selection is the list labels', so text never counts as selected.
        Info.InSelection = OnText && D.IsInSelection(Info.PointedChar) && !BulletMode;

        Info.Pos.Par = ParIndex;
        Info.Pos.Char =
            std::min(j > 0 && x - H.X(j - 1) < Xj - x ? Start + j - 1 : Start + j, LastBoundary);
        Info.Pos.Line = LineIndex;
        Info.CharUnder = Info.Pos;
        Info.CharUnder.Char = j > 0 ? Start + j - 1 : Start;
        if (Info.CharUnder.Char >= 0 && Info.CharUnder.Char < P.CharCount() &&
            P.Chars.Data[Info.CharUnder.Char] == ' ')
            Info.CharUnder.Char = kNone;

        D.GetAddressAt(Info.Pos, Info.AddressSpan);
        Info.OnAddress = OnText && Info.AddressSpan.Count > 0 &&
                         Info.Pos.Char < Info.AddressSpan.Pos.Char + Info.AddressSpan.Count;

        PointedLeft = H.X(Info.PointedChar.Char - Start);
        if (OnText && x > PointedLeft && Info.PointedChar.Char < P.CharCount()) {
            const uint8_t C = P.Chars.Data[Info.PointedChar.Char];
            Info.OverObject = C == PictureCharByte || C == OLEObjectCharByte;
        }
        Info.Handle = 0;
        return true;
    }

    // The object under the point, its rectangle on the window and, when it is the selected
    // object, the handle under the point.
    void FindObject() {
        if (!Info.OverObject) return;
        Info.Object = D.GetObjectAt(Info.PointedChar);
        if (!Info.Object) return;
        TCharFormat F;
        {
            TFlagScope Plain(D, dfPlainFormatLookup);
            D.GetParCharFormat(ParIndex, Info.PointedChar.Char, F);
        }
        const int32_t Offset = F.VertOffset == NotSet ? 0 : F.VertOffset;
        const int32_t Baseline = L.ZoomY(TopExtra(*Ln) + Ln->Ascent) +
                                 L.TwipsToZoomedY(Pt100ToTwips((Ln->MaxRaise - Offset) * 100));
        const int32_t W = L.ScaledTwipsToZoomedX(Info.Object->Width, Info.Object->ScaleX);
        const int32_t Ht = L.ScaledTwipsToZoomedY(Info.Object->Height, Info.Object->ScaleY);
        const int32_t Left = PR.Left + ColumnLeft + PointedLeft;
        const int32_t Bottom = PR.Top + L.ZoomY(Ln->Top) + Baseline;
        Info.ObjectRect = TRect{Left, Bottom - Ht, Left + W, Bottom};
        if (Info.InSelection && D.IsObjectSelected()) FindHandle();
    }

    // The handle squares: corners and edge middles, top row first; the nearest centre wins.
    void FindHandle() {
        const TRect& R = Info.ObjectRect;
        const int32_t Lx = R.Left, T = R.Top, Rx = R.Right, B = R.Bottom;
        const TPoint Corners[8] = {
            {Lx - 6, T - 6},
            {Lx + (Rx - Lx) / 2 - 9, T - 6},
            {Rx - 12, T - 6},
            {Lx - 6, T + (B - T) / 2 - 9},
            {Rx - 12, T + (B - T) / 2 - 9},
            {Lx - 6, B - 6},
            {Lx + (Rx - Lx) / 2 - 9, B - 6},
            {Rx - 12, B - 6},
        };
        int32_t Best = 0x7FFFFFFF;
        for (int32_t h = 0; h < 8; ++h) {
            int32_t Dist;
            if (HitHandle(Corners[h], V, Dist) && Dist <= Best) {
                Best = Dist;
                Info.Handle = uint8_t(h + 1);
            }
        }
    }

    // A field of a kind (and type) at a position; one that begins at the pointed character
    // counts only right of its left edge.
    TField* FieldAt(const TDocPos& At, uint8_t Kind, uint8_t Type,
                    const TFieldTypeSet& Excluded) const {
        TDocRange R;
        TField* F = D.FindFieldAt(At, &R, Excluded, Type, Kind);
        if (F && ComparePos(F->Range.From, Info.PointedChar) == 0 && x <= PointedLeft)
            return nullptr;
        return F;
    }

    // The fields at the point for the context menu: within a selection, those of the
    // selection with the one at the point first (notes by position); the note reference and
    // number under the point.
    void CollectFields() {
        TFieldTypeSet NotTocOrLink;
        NotTocOrLink.set(ftToc);
        NotTocOrLink.set(ftHyperlink);
        const TFieldTypeSet None;
        TField* A = FieldAt(Info.PointedChar, fkField, 255, NotTocOrLink);
        TField* B = FieldAt(Info.PointedChar, fkField, ftHyperlink, None);
        TField* C = FieldAt(Info.PointedChar, fkField, ftToc, None);
        TField* Dn = FieldAt(Info.PointedChar, fkNoteRef, 255, None);
        TField* E = FieldAt(Info.PointedChar, fkNoteText, 255, None);
        if (D.HasSelection() && D.IsInSelection(Info.PointedChar)) {
            const TCompoundFragment& Sel = *D.Selection;
            if (A) {
                D.GetFieldsInFragment(Sel, fkField, A->FieldType, AtPointer.Fields);
                HitMoveToFront(AtPointer.Fields, A);
            }
            if (B) {
                D.GetFieldsInFragment(Sel, fkField, ftHyperlink, AtPointer.Links);
                HitMoveToFront(AtPointer.Links, B);
            }
            if (Dn) {
                D.GetFieldsInFragment(Sel, fkNoteRef, 255, AtPointer.NoteRefs);
                HitMoveToFront(AtPointer.NoteRefs, Dn);
            }
            if (E) {
                D.GetFieldsInFragment(Sel, fkNoteText, 255, AtPointer.Notes);
                SortNotesByStart();
            }
        } else {
            if (A) AtPointer.Fields.push_back(A);
            if (B) AtPointer.Links.push_back(B);
            if (Dn) AtPointer.NoteRefs.push_back(Dn);
            if (E) AtPointer.Notes.push_back(E);
        }
        if (C) AtPointer.Tocs.push_back(C);
        const TDocPos NoteAt = Info.CharUnder.Char == kNone ? Info.PointedChar : Info.CharUnder;
        Info.NoteRef = D.FindFieldAt(NoteAt, nullptr, {}, 255, fkNoteRef);
        const uint8_t Story = D.StoryOfPar(ParIndex);
        if (Story == stFootnotes || Story == stEndnotes)
            Info.NoteNumber = D.FindFieldAt(NoteAt, nullptr, {}, 255, fkNoteNumber);
    }

    // Insertion sort of the notes at the pointer by start position.
    void SortNotesByStart() {
        std::vector<TField*>& Notes = AtPointer.Notes;
        for (size_t i = 1; i < Notes.size(); ++i) {
            TField* F = Notes[i];
            const TDocPos From = D.GetFieldRange(F).From;
            size_t k = i;
            while (k > 0 && ComparePos(D.GetFieldRange(Notes[k - 1]).From, From) > 0) {
                Notes[k] = Notes[k - 1];
                --k;
            }
            Notes[k] = F;
        }
    }

    TDoc& D;
    TDocLayout& L;
    const TPoint V; // the point in view coordinates
    const bool Draft;
    const bool MouseSelecting;
    const bool BulletMode;
    TContextClick& AtPointer;
    THitInfo& Info;

    TRect PR{}; // the page's rectangle
    TPage* Pg = nullptr;
    int32_t y = 0; // page-relative, moved into the text zone
    TPageSetup PS;
    TPageSideMargins M;
    int32_t HeaderBandEnd = 0, FooterBandTop = 0;
    int32_t ParIndex = 0;
    int32_t ColumnLeft = 0; // the line's column, page-relative
    int32_t x = 0;          // column-relative, moved onto the line
    int32_t PointedLeft = 0;
    bool OnText = false;
};

} // namespace

void TDocForm::HitTest(int32_t X, int32_t Y, THitInfo& Info) {
    Info = THitInfo{};
    FAtPointer.Fields.clear();
    FAtPointer.Links.clear();
    FAtPointer.Tocs.clear();
    FAtPointer.NoteRefs.clear();
    FAtPointer.Notes.clear();
    THitTestRun Run(Doc(), ClientToView(TPoint{X, Y}), (FFlags & dwMouseSelecting) != 0,
                    BulletMode(), FAtPointer, Info);
    if (!Run.Locate()) return;
    // Click & Type, from the unclamped page-relative point.
    if (Run.ClickAndTypeApplies(DocWindowServices().MouseTools->MouseToolMode()))
        ComputeClickAndType(Info, *Run.Ln, Run.PageIndex, TPoint{Run.PageX, Run.PageY});
}

void TDocForm::ComputeClickAndType(THitInfo& Info, TLine& Ln, int32_t PageIndex, TPoint At) {
    TDoc& D = Doc();
    TDocLayout& L = DocLayout(D);
    TClickAndTypeInfo& CT = Info.ClickAndType;
    CT = TClickAndTypeInfo{};
    const uint8_t Kind = Info.Kind;
    if (!Options.Edit.ClickType || D.ViewMode != vmPrintLayout || Info.InSelection) return;
    if (!(Kind == hkText || Kind == hkAbove || Kind == hkSelBar || Kind == hkRightOfEnd ||
          Kind == hkBelow))
        return;
    if (PageIndex < 0 || PageIndex >= L.PageCount() || !Ln.Par) return;
    TPar& P = *Ln.Par;
    const int32_t ParIndex = P.Index;
    const TParFormat& F = P.ParFormat;
    if (F.HasList()) return;
    const TPageSetup PS = HitPageSetup(L, PageIndex);
    TPageSideMargins M;
    L.GetPageSideMargins(PS, PageIndex, M);
    const int32_t PageWidth = L.TwipsToZoomedX(PS.PageWidth);
    const int32_t PageHeight = L.TwipsToZoomedY(PS.PageHeight);
    const int32_t TopMargin = L.TwipsToZoomedY(PS.TopMargin);
    const int32_t BottomMargin = L.TwipsToZoomedY(PS.BottomMargin);
    if (At.X < M.LeftZoomed || At.X > PageWidth - M.RightZoomed) return;
    const bool HeaderFooter = D.StoryOfPar(ParIndex) == stHeadersFooters;
    if (HeaderFooter ? !Info.InLineHeight : (At.Y < TopMargin || At.Y > PageHeight - BottomMargin))
        return;

    // Quantities, zoomed pixels from the left margin.
    const TPage& Pg = *L.Pages[size_t(PageIndex)];
    THitLine H{L, Ln, 0};
    const int32_t x = At.X - M.LeftZoomed;
    const int32_t FirstIndent = F.FirstIndent == NotSet ? 0 : F.FirstIndent;
    const int32_t LeftIndent = F.LeftIndent == NotSet ? 0 : F.LeftIndent;
    const int32_t RightIndent = F.RightIndent == NotSet ? 0 : F.RightIndent;
    const int32_t Align = F.Alignment == NotSet ? 0 : F.Alignment;
    const int32_t Left = L.TwipsToZoomedX(LeftIndent + std::min(0, FirstIndent));
    const int32_t Right = L.TwipsToZoomedX(PS.TextWidth - RightIndent);
    const int32_t Middle = Left + (Right - Left) / 2;
    const int32_t Start = H.X(0);
    auto Dist = [&](int32_t Hundredths) { return L.TwipsToZoomedX(MulDiv(Hundredths, 1440, 100)); };
    const int32_t D19 = Dist(19), D25 = Dist(25), D50 = Dist(50), D12 = Dist(12);
    const int32_t BandFrom = Left + Dist(38), BandTo = Left + Dist(63);
    auto Twips = [&](int32_t Px) { return L.ZoomedYToTwips(Px); };

    // Empty lines below the hit line.
    int32_t n = 0;
    const bool LastLineOfPar = Ln.LineIndex == P.LineCount() - 1;
    const bool LastOfBody = D.StoryOfPar(ParIndex) == stBody && ParIndex == D.StoryLastPar(stBody);
    const TLine* LastOnPage = Pg.LastBodyLine();
    const bool LastOnItsPage = LastOnPage == &Ln;
    const int32_t LineBottom = H.Bottom();
    if (!HeaderFooter &&
        ((LastOfBody && LastLineOfPar) ||
         (LastOnItsPage && (LastLineOfPar || Ln.EndsWithBreak()))) &&
        At.Y >= LineBottom) {
        TCharFormat CF;
        D.GetParCharFormat(ParIndex, std::max(0, P.CharCount() - 1), CF);
        int32_t FontHeight = 0;
        if (L.SelectCharFont(CF, 0)) FontHeight = L.LineAscent + L.LineDescent;
        const int32_t Before = D.TwipsToScreen(std::max(0, P.SpaceBefore));
        const int32_t After = D.TwipsToScreen(std::max(0, P.SpaceAfter));
        const int32_t e =
            std::max(1, L.ZoomY(D.GetLineSpacing(FontHeight, FontHeight, F) + Before + After));
        const int32_t f = L.ZoomY(FontHeight + Before);
        const int32_t Limit = PageHeight - L.ZoomY(Pg.FooterExtra) - BottomMargin;
        int32_t b = LineBottom;
        for (;;) {
            if (b + f > Limit) break;
            ++n;
            b += e;
            if (At.Y < b) break;
        }
    }
    if (n > 0) CT.Add(0, n);
    CT.TargetPar = ParIndex + n;

    const int32_t A = Align == 0 || Align == 3 ? Align : 0;
    const bool CentreOrRight = Align == 1 || Align == 2;
    bool Applied = false;
    const bool EmptyPar = P.CharCount() <= 1;
    if (n > 0 || EmptyPar) {
        const bool New = n > 0;
        if (x >= BandFrom && x <= BandTo && (CentreOrRight || FirstIndent == 0) &&
            (New || (std::abs(x - Left) >= D19 && std::abs(x - Right) >= D19 &&
                     (CentreOrRight || std::abs(x - Start) >= D19)))) {
            CT.Cursor = crClkTypeFL;
            CT.Add(1, A);
            CT.Add(2, 720);
            Applied = true;
        } else if (Right - D50 <= x && x <= Right && Align != 2 &&
                   (New ||
                    (std::abs(x - Left) >= D19 && (Align == 1 || std::abs(x - Start) >= D19)))) {
            CT.Cursor = crClkTypeR;
            CT.Add(1, 2);
            Applied = true;
        } else if (std::abs(x - Middle) <= D25 &&
                   (New ||
                    (Align != 1 && std::abs(x - Left) >= D19 && std::abs(x - Right) >= D19))) {
            CT.Cursor = crClkTypeC;
            CT.Add(1, 1);
            Applied = true;
        } else if (Left <= x && x <= Right - D50 && (New || std::abs(x - Start) >= D19)) {
            CT.Cursor = crClkTypeL;
            CT.Add(1, A);
            if (x - Left >= D19) {
                CT.Add(4, 0);
                CT.Add(5, Twips(x), 0);
                CT.Add(3, 0);
                if (FirstIndent < 0) CT.Add(3, 1);
            }
            Applied = true;
        }
    } else if (Left <= x && x <= Right &&
               (!ContainsTab(P.Chars.Data, P.CharCount()) || D.Flag(dfClickAndTypeRecorded))) {
        const int32_t Len = Ln.CharCount;
        const int32_t LastX = H.X(std::max(0, Len - 1));
        const int32_t t = LastX;
        // The middle of the line's text, measured at 100 % and turned into twips.
        const int32_t Start100 = GetCharX(Ln, 0);
        const int32_t c =
            D.ScreenToTwips((GetCharX(Ln, std::max(0, Len - 1)) - Start100) / 2 + Start100);
        const int32_t LineEnd = Ln.FirstChar + Len;
        const TTabTable* Tabs =
            TabManager && F.TabTable >= 0 ? TabManager->GetTable(F.TabTable) : nullptr;
        const bool NoStops = !Tabs || Tabs->Tabs.empty();
        const bool OneLine = P.LineCount() == 1;
        auto G = [&] {
            if (x - Left < D12) {
                CT.Add(6, 0);
            } else {
                CT.Add(5, Twips(x), 0);
                CT.Add(3, 0);
                CT.Add(6, 1);
            }
        };
        if (Align == 0 || Align == 3) {
            if ((LastLineOfPar || Ln.EndsWithBreak()) && x - t >= D19 &&
                (NoStops || TabPosition(Tabs->Tabs.back()) < Twips(LastX))) {
                if (x < Right - D50) {
                    if (std::abs(x - Middle) <= D25) {
                        CT.Cursor = crClkTypeC;
                        CT.Add(5, Twips(x), 1);
                    } else {
                        CT.Cursor = crClkTypeL;
                        CT.Add(5, Twips(x), 0);
                    }
                } else {
                    CT.Cursor = crClkTypeR;
                    CT.Add(5, Twips(Right), 2);
                }
                CT.Add(3, LineEnd - 1);
                Applied = true;
            }
        } else if (Align == 1 && OneLine && NoStops) {
            if (Start - x >= D19) {
                CT.Cursor = crClkTypeL;
                CT.Add(1, 0);
                CT.Add(5, c, 1);
                CT.Add(3, 0);
                G();
                Applied = true;
            } else if (x - t >= D19) {
                CT.Add(1, 0);
                CT.Add(5, c, 1);
                CT.Add(3, 0);
                if (x < Right - D50) {
                    CT.Cursor = crClkTypeL;
                    CT.Add(5, Twips(x), 0);
                } else {
                    CT.Cursor = crClkTypeR;
                    CT.Add(5, Twips(Right), 2);
                }
                CT.Add(3, LineEnd);
                Applied = true;
            }
        } else if (Align == 2 && OneLine && NoStops && Start - x >= D19) {
            CT.Add(1, 0);
            if (std::abs(x - Middle) > D25) {
                CT.Cursor = crClkTypeL;
                CT.Add(5, Twips(Right), 2);
                CT.Add(3, 0);
                G();
            } else {
                CT.Cursor = crClkTypeC;
                CT.Add(5, Twips(x), 1);
                CT.Add(3, 0);
                CT.Add(5, Twips(Right), 2);
                CT.Add(3, 0);
                CT.Add(6, 1);
            }
            Applied = true;
        }
    }
    CT.Offered = Applied && CT.StepCount > 0;
    if (!CT.Offered) CT = TClickAndTypeInfo{};
}

} // namespace mv
