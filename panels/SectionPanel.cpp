/*
 * Shows the document's sections as a list with a clickable description of the highlighted one
 * below it. A refresh picks the highlight, from the section last chosen or else the one at the
 * caret, and gives its description to a box that lays it out, paints it and turns mouse positions
 * into link ids. A clicked link id is run as an action on that section: folding a category,
 * changing settings, or creating, editing and deleting header and footer areas. The chosen section
 * is stored per document with the caret position, so it lapses once the caret moves.
 */
#include "panels/SectionPanel.h"

#include <algorithm>
#include <utility>

#include "document/Doc.h"
#include "document/HeaderFooterCommands.h"
#include "document/NoteCommands.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/SectionCommands.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/DrawUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "panels/Columns.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocMapItems.h"
#include "panels/DocPreviewForm.h"
#include "panels/Footnotes.h"
#include "panels/PageFrmt.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// Used both as the list's fixed item height and to work out how many rows fit in view; the two
// must agree.
constexpr int32_t SectionRowHeight = 18;
constexpr int SectionHintReshowMs = 300;
const char* const NoSectionText = "<No section selected>";

// The six categories shown open (bit n: category n).
uint32_t ExpandedCategories() {
    return uint32_t(Options.Internal.SectMan_PropCategories) & 0xFFu;
}

// Null for an index outside the list, which lets callers pass the -1 of a failed search straight
// in.
TSection* SectionAt(TDoc& Doc, int32_t Index) {
    const auto& All = Doc.SectionsByStart;
    return Index >= 0 && Index < int32_t(All.size()) ? All[size_t(Index)] : nullptr;
}

void RequestRefresh() {
    MainServices().Refresh->RequestUpdateUI();
}

// The caret and the selection's ends.
std::array<int32_t, 5> CaretKey(TDoc& Doc) {
    // The last three values stay -1 without a selection, so making or dropping a selection changes
    // the key too.
    std::array<int32_t, 5> K{Doc.Caret.Par, Doc.Caret.Char, -1, -1, -1};
    if (Doc.HasSelection() && Doc.Selection->Count() > 0) {
        K[2] = Doc.Selection->First()->From.Par;
        K[3] = Doc.Selection->Last()->To.Par;
        K[4] = Doc.Selection->Last()->To.Char;
    }
    return K;
}

// Call this after moving the caret, not before: the key is taken from the caret as it stands now,
// and RefreshFrom forgets the section as soon as the key no longer matches.
void SetSectionPanelItem(TDoc& Doc, TSection* S) {
    TDocPanels& State = DocPanels(Doc);
    State.SectPanelItem = S;
    State.SectPanelCaret = CaretKey(Doc);
}

} // namespace

// ---- The description box -----------------------------------------------------------------------

TSectPropBox::TSectPropBox(TComponent* AOwner) : platform::TCustomControl(AOwner) {
    SetOpaque(true);
    Canvas().Font().SetName("Arial");
    Canvas().Font().SetSize(8);
    // At least 1, because PlaceControls divides by the line height.
    FLineHeight = std::max(1, Canvas().TextHeight(u"A"));
    FBar = new platform::TScrollBar(this);
    FBar->SetParent(this);
    FBar->SetKind(platform::sbVertical);
    FBar->SetVisible(false);
    FBar->OnChange = [this](TObject*) { SetFirstVisible(FBar->Position()); };
    // A link's hint says what it does; asked again every 300 ms so that it follows the link
    // under a pointer that rests on the box.
    SetShowHint(true);
    OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        // A pending refresh is carried out first, so that the link is looked up in the current
        // text and not in one about to be replaced.
        MainServices().Refresh->UpdateUIIfRequested();
        const int32_t L = LinkAt(Info.CursorPos.X, Info.CursorPos.Y);
        const TSectPropHLink* Link = L >= 0 ? &FLinks[size_t(L)] : nullptr;
        // Only plain links with an id above 5 have a hint; titles and the lower ids get an empty
        // one, which also turns off the repeated asking.
        Info.Hint = Link && !Link->Title && Link->Id > 5
                        ? TStrings::ToWide(SectionLinkHint(Link->Id))
                        : WideString();
        Info.ReshowTimeout = Info.Hint.empty() ? 0 : SectionHintReshowMs;
    };
}

// Widths are measured once per byte and weight and then kept. Zero marks a width not yet measured,
// so a measured width is raised to at least 1 or it would be measured again on each call. Byte
// 0xA0, the no-break space, is measured as an ordinary space, just as Paint draws it.
int32_t TSectPropBox::CharWidth(char C, const TSectFontState& State) {
    int32_t& W = FWidths[State.Bold ? 1 : 0][static_cast<unsigned char>(C)];
    if (W == 0) {
        platform::TFont& F = Canvas().Font();
        F.SetStyle(State.Bold ? platform::TFontStyles{platform::fsBold} : platform::TFontStyles{});
        const char16_t Ch =
            static_cast<unsigned char>(C) == 0xA0 ? u' ' : char16_t(static_cast<unsigned char>(C));
        W = std::max(1, Canvas().TextWidth(WideString(1, Ch)));
        F.SetStyle({});
    }
    return W;
}

// Called at each refresh, so unchanged text returns early and costs neither a layout nor a
// repaint.
void TSectPropBox::SetText(const std::string& Text, bool Grey) {
    if (Text == FText && Grey == FGrey) return;
    FText = Text;
    FGrey = Grey;
    Layout();
    Invalidate();
}

// Breaks the text into lines for the current size and sets up the scroll bar. The text is first
// laid out at full width, less 5 pixels on either side; only when that gives too many lines is it
// laid out again beside the bar. With a width of 200 and a bar of 17, the two passes use 190 and
// 173. Needs the bounds and the number of visible lines set beforehand.
void TSectPropBox::Layout() {
    const auto Measure = [this](char C, const TSectFontState& S) { return CharWidth(C, S); };
    const int W = Width();
    FLines = LayoutSectionText(FText, std::max(1, W - 10), Measure);
    const bool Bar = int32_t(FLines.size()) > FVisibleLines;
    const int BarWidth = platform::ScrollBarWidth();
    // Lines that do not all fit leave room for the scroll bar.
    if (Bar) FLines = LayoutSectionText(FText, std::max(1, W - BarWidth - 10), Measure);
    const int32_t Lines = int32_t(FLines.size());
    // A shorter text pulls the scroll position back. With 30 lines and 10 visible the first
    // visible line can be at most 20; when everything fits it is 0.
    FFirstVisible = std::clamp(FFirstVisible, 0, std::max(0, Lines - FVisibleLines));
    FLinks = SectionTextLinks(FText);
    if (Bar) {
        FBar->SetBounds(W - BarWidth - 2, 2, BarWidth, std::max(1, Height() - 4));
        FBar->SetLargeChange(std::max(1, FVisibleLines - 1));
        FBar->SetPageSize(FVisibleLines);
        // The range ends at the last line and not at the last scroll position, because the page
        // size is taken off by the bar: 30 lines with a page of 10 give a maximum of 29 and a
        // furthest position of 29 - 10 + 1 = 20.
        FBar->SetParams(FFirstVisible, 0, std::max(0, Lines - 1), false);
    }
    if (FBar->Visible() != Bar) FBar->SetVisible(Bar);
}

// Takes a line from the scroll bar or the wheel, limits it to the text, and repaints only when the
// position really changes.
void TSectPropBox::SetFirstVisible(int32_t Line) {
    const int32_t L = std::clamp(Line, 0, std::max(0, int32_t(FLines.size()) - FVisibleLines));
    if (L == FFirstVisible) return;
    FFirstVisible = L;
    Invalidate();
}

bool TSectPropBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (platform::TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (!FBar || !FBar->Visible() || WheelDelta == 0) return true;
    // A step for every started notch of 120: a page with Shift alone, when the system scrolls
    // a page per notch or when its lines per notch make a page; else that many lines.
    const int32_t Notches = (std::abs(WheelDelta) + 119) / 120;
    // One line less than the box shows, so a line of the previous page stays in view.
    const int32_t Page = std::max(1, FVisibleLines - 1);
    const int32_t System = platform::WheelScrollLines();
    const bool ShiftAlone = Shift.Contains(platform::ssShift) &&
                            !Shift.Contains(platform::ssCtrl) && !Shift.Contains(platform::ssAlt);
    const int32_t Lines = ShiftAlone || System < 0 || System >= Page ? Page : System;
    // A negative delta scrolls towards the end. With 10 visible lines, 3 lines per notch and a
    // delta of -240, the text moves down 2 * 3 = 6 lines.
    SetFirstVisible(FFirstVisible + (WheelDelta < 0 ? 1 : -1) * Notches * Lines);
    // The bar follows the clamped position. If this calls OnChange, SetFirstVisible finds the line
    // unchanged and stops there.
    FBar->SetPosition(FFirstVisible);
    return true;
}

int32_t TSectPropBox::LinkAt(int32_t X, int32_t Y) const {
    return SectionLinkAt(FLines, FLinks, FFirstVisible, FVisibleLines, FLineHeight, X, Y);
}

// Finds the middle of the link's first character that has a width and lies in a visible row, using
// the same 5 and 4 pixel margins as Paint. Returns false and leaves P alone when the link does not
// exist or is scrolled out of view.
bool TSectPropBox::LinkPoint(int32_t Id, TPoint& P) const {
    for (const TSectPropHLink& L : FLinks) {
        if (L.Id != Id || L.Title) continue;
        for (int32_t Row = 0; Row < FVisibleLines; ++Row) {
            const int32_t Li = Row + FFirstVisible;
            if (Li >= int32_t(FLines.size())) break;
            const TSectPropLine& Line = FLines[size_t(Li)];
            int32_t x = 5;
            for (int32_t i = 0; i < int32_t(Line.Widths.size()); ++i) {
                const int32_t Char = Line.Start + i, W = Line.Widths[size_t(i)];
                // A link's range leaves out Start and includes End. Characters without a width are
                // passed over, since there is nothing of them to point at.
                if (Char > L.Start && Char <= L.End && W > 0) {
                    P = TPoint{x + W / 2, 4 + Row * FLineHeight + FLineHeight / 2};
                    return true;
                }
                x += W;
            }
        }
    }
    return false;
}

// Draws one box code, centred in the line's height: a 9 pixel fold box or a 13 pixel check box.
// The brush is left solid in the window colour for the text that follows.
void TSectPropBox::DrawBox(platform::TCanvas& C, char Code, int X, int Y) {
    const TColor Text = FGrey ? clGrayText : clWindowText;
    C.Brush().Style = bsSolid;
    if (Code == scExpanded || Code == scCollapsed) {
        const int Top = Y + (FLineHeight - 9) / 2;
        C.Brush().Color = Text;
        C.FrameRect(TRect{X, Top, X + 9, Top + 9});
        C.FillRect(TRect{X + 2, Top + 4, X + 7, Top + 5});
        // The horizontal bar alone makes a minus; this vertical one turns it into a plus.
        if (Code == scCollapsed) C.FillRect(TRect{X + 4, Top + 2, X + 5, Top + 7});
    } else {
        const int Top = Y + (FLineHeight - 13) / 2;
        C.Brush().Color = clWindow;
        C.FillRect(TRect{X, Top, X + 13, Top + 13});
        C.Brush().Color = platform::clGray;
        C.FrameRect(TRect{X, Top, X + 13, Top + 13});
        if (Code == scChecked) {
            C.Pen().Color = clWindowText;
            C.MoveTo(X + 3, Top + 6);
            C.LineTo(X + 5, Top + 9);
            C.LineTo(X + 10, Top + 3);
        }
    }
    C.Brush().Color = clWindow;
}

void TSectPropBox::Paint() {
    platform::TCanvas& C = Canvas();
    const TRect All = ClientRect();
    C.Brush().Color = clWindow;
    C.Brush().Style = bsSolid;
    C.FillRect(All);
    for (int32_t Row = 0; Row < FVisibleLines; ++Row) {
        const int32_t Li = Row + FFirstVisible;
        if (Li >= int32_t(FLines.size())) break;
        const TSectPropLine& Line = FLines[size_t(Li)];
        // Each line carries the font state in force at its start, so painting can begin at any
        // scrolled line without reading the text before it. It is copied because the control
        // characters change it along the line.
        TSectFontState State = Line.State;
        const int Y = 4 + Row * FLineHeight;
        int X = 5;
        // Trailing spaces of the line are not drawn.
        int32_t End = Line.Count;
        while (End > 0 && FText[size_t(Line.Start + End - 1)] == ' ')
            --End;
        int32_t i = 0;
        while (i < End) {
            const char Ch = FText[size_t(Line.Start + i)];
            const int32_t W =
                Line.Widths[size_t(std::min<int32_t>(i, int32_t(Line.Widths.size()) - 1))];
            // Inside a link's id the same byte values are part of the id, so box codes count only
            // outside it.
            if (!State.InId &&
                (Ch == scExpanded || Ch == scCollapsed || Ch == scUnchecked || Ch == scChecked)) {
                DrawBox(C, Ch, X, Y);
                X += W;
                ++i;
                continue;
            }
            // Id bytes and control characters only change the state: they draw nothing and do not
            // move X.
            if (State.InId || static_cast<unsigned char>(Ch) < 32) {
                StepSectFontState(State, Ch);
                ++i;
                continue;
            }
            // A run of printable characters in one state.
            WideString Run;
            int RunWidth = 0;
            while (i < End) {
                const char R = FText[size_t(Line.Start + i)];
                // A control character may change the style, so the run ends before it and the
                // outer loop deals with it.
                if (static_cast<unsigned char>(R) < 32) break;
                Run += static_cast<unsigned char>(R) == 0xA0
                           ? u' '
                           : char16_t(static_cast<unsigned char>(R));
                RunWidth += Line.Widths[size_t(i)];
                ++i;
            }
            platform::TFontStyles Style;
            if (State.Bold) Style << platform::fsBold;
            if (State.Link) Style << platform::fsUnderline;
            C.Font().SetStyle(Style);
            // Grey wins over the link colour, so a link in greyed text keeps its underline but is
            // not blue.
            C.Font().SetColor(FGrey || State.Grey ? clGrayText
                              : State.Link        ? platform::clBlue
                                                  : clWindowText);
            // The text is drawn without a background of its own, over the window colour filled in
            // above.
            C.Brush().Style = bsClear;
            C.TextOut(X, Y, Run);
            C.Brush().Style = bsSolid;
            X += RunWidth;
        }
    }
    C.Font().SetStyle({});
    // A sunken frame: grey and window colour outside, dark grey and silver one pixel in.
    if (platform::TDeviceContext* DC = C.Handle()) {
        DrawBevelFrame(*DC, All, platform::clGray, clWindow);
        DrawBevelFrame(*DC, TRect{All.Left + 1, All.Top + 1, All.Right - 1, All.Bottom - 1},
                       RGBColor(64, 64, 64), platform::clSilver);
    }
    C.Brush().Color = clWindow;
}

// Runs a link on release of the left button. Titles are left out because they answer to a double
// click, and links with a negative id do nothing.
void TSectPropBox::MouseUp(platform::TMouseButton Button, TShiftState Shift, int X, int Y) {
    platform::TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != platform::mbLeft) return;
    const int32_t L = LinkAt(X, Y);
    if (L < 0 || FLinks[size_t(L)].Title || FLinks[size_t(L)].Id < 0) return;
    if (OnLink) OnLink(FLinks[size_t(L)].Id);
}

void TSectPropBox::MouseMove(TShiftState Shift, int X, int Y) {
    platform::TCustomControl::MouseMove(Shift, X, Y);
    // Kept for DblClick, which is not told where the pointer is.
    FLastMouse = TPoint{X, Y};
    const int32_t L = LinkAt(X, Y);
    const TSectPropHLink* Link = L >= 0 ? &FLinks[size_t(L)] : nullptr;
    SetControlCursor(*this, Link && SectionLinkShowsFinger(*Link) ? crFinger : platform::crDefault);
}

void TSectPropBox::DblClick() {
    platform::TCustomControl::DblClick();
    const int32_t L = LinkAt(FLastMouse.X, FLastMouse.Y);
    if (L < 0) return;
    const TSectPropHLink& Link = FLinks[size_t(L)];
    // The id is checked against the categories because the panel's handler shifts a bit by it.
    if (Link.Title && Link.Id >= 0 && Link.Id < slCategoryCount && OnTitleDoubleClick)
        OnTitleDoubleClick(Link.Id);
}

// ---- The panel ---------------------------------------------------------------------------------

TSectionPanel::TSectionPanel(TComponent* AOwner) : platform::TPanel(AOwner) {
    SetBevelOuter(platform::bvNone);
    SetTag(cmGoToHighlightedSection);
    auto Bold = [](platform::TLabel* L) {
        L->Font().SetName("Arial");
        L->Font().SetStyle({platform::fsBold});
    };
    SectionsLbl = new TLabel(this);
    SectionsLbl->SetParent(this);
    SectionsLbl->SetCaption("Sections:");
    Bold(SectionsLbl);
    SectionsLst = new TListBox(this);
    SectionsLst->SetParent(this);
    SectionsLst->SetStyle(lbOwnerDrawFixed);
    SectionsLst->SetItemHeight(SectionRowHeight);
    SectionsLst->SetTag(cmGoToHighlightedSection);
    SectionsLst->OnClick = [this](TObject*) { RowChosen(SectionsLst->ItemIndex()); };
    // The row under the pointer is chosen on the press itself.
    SectionsLst->OnMouseDown = [this](TObject*, platform::TMouseButton, TShiftState, int X, int Y) {
        const int Row = SectionsLst->ItemAtPos(TPoint{X, Y}, true);
        // A press on the row already selected changes nothing here, so it is left to OnClick.
        if (Row < 0 || Row == SectionsLst->ItemIndex()) return;
        SectionsLst->SetItemIndex(Row);
        RowChosen(Row);
    };
    SectionsLst->OnDblClick = [](TObject*) {
        GetCommandManager().Execute(cmGoToHighlightedSection);
    };
    // Enter acts as a double click.
    SectionsLst->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
        if (Key != platform::VK_RETURN) return;
        // Clearing the key marks it as handled, so the list does not act on it as well.
        Key = 0;
        GetCommandManager().Execute(cmGoToHighlightedSection);
    };
    // Besides drawing a row, this records the list's top row for the document: scrolling makes
    // rows draw, so the stored value follows it, and RefreshFrom uses it when it fills the list
    // again.
    SectionsLst->OnDrawItem = [this](TWinControl*, int Index, TRect R, TOwnerDrawState) {
        TCanvas& C = SectionsLst->Canvas();
        C.FillRect(R);
        if (Index < 0 || Index >= SectionsLst->Count()) return;
        C.Brush().Style = bsClear;
        C.TextOutA(R.Left + 2, R.Top + 1, SectionsLst->Items().Strings(Index));
        C.Brush().Style = bsSolid;
        // The panel's document may have been closed since the last refresh.
        if (FDoc && FDoc == GetCommandManager().GetCommandDoc())
            DocPanels(*FDoc).SectPanelTop = SectionsLst->TopIndex();
    };
    PropertiesLbl = new TLabel(this);
    PropertiesLbl->SetParent(this);
    PropertiesLbl->SetCaption("Section properties:");
    Bold(PropertiesLbl);
    PropBox = new TSectPropBox(this);
    PropBox->SetParent(this);
    PropBox->OnLink = [this](int32_t Id) {
        if (FDoc) RunSectionLink(*FDoc, Id, BreakMenu);
    };
    // The break types, run on the break at the caret (the link puts it there).
    BreakMenu = new TPopupMenu(this);
    // The order must match the command numbers, which are counted up from
    // cmSectionBreakContinuous; the third name, for instance, runs that command plus 2.
    static const char* const BreakNames[] = {"&Continuous", "&Next Page", "&Even Page",
                                             "&Odd Page"};
    for (int32_t i = 0; i < 4; ++i) {
        auto* Item = new TMenuItem(BreakMenu);
        Item->SetCaption(BreakNames[i]);
        const int32_t Command = cmSectionBreakContinuous + i;
        Item->OnClick = [Command](TObject*) { GetCommandManager().Execute(Command); };
        BreakMenu->Items()->Add(Item);
    }
    // Flips the category's bit: with categories 0 and 2 open the mask is 5, and a double click on
    // title 2 makes it 1. The text itself changes at the requested refresh.
    PropBox->OnTitleDoubleClick = [](int32_t Id) {
        Options.Internal.SectMan_PropCategories =
            int32_t(ExpandedCategories() ^ (1u << uint32_t(Id)));
        RequestRefresh();
    };
}

// Records the chosen section before refreshing, as RefreshFrom would otherwise put the highlight
// back on the earlier one. A row of -1 records nothing, and the refresh restores the highlight.
void TSectionPanel::RowChosen(int Row) {
    if (!FDoc) return;
    if (Row >= 0 && Row < int(FRows.size())) SetSectionPanelItem(*FDoc, FRows[size_t(Row)]);
    // The description follows the chosen row at once; the interface pass then brings the
    // section commands up to date.
    RefreshFrom(*FDoc);
    RequestRefresh();
}

void TSectionPanel::Resize() {
    platform::TPanel::Resize();
    PlaceControls();
}

// Stacks the two labels, the list and the box, and makes the box a whole number of lines high. The
// list takes 40 percent of the height, between one row and 100 pixels. At a height of 300 the list
// gets 100 and the second label starts at 119; with 14 pixel lines (300 - 119 - 27) / 14 = 11
// lines fit, and the box is 11 * 14 + 8 = 162 high.
void TSectionPanel::PlaceControls() {
    const int W = Width(), H = Height();
    if (W <= 0 || H <= 0) return;
    SectionsLbl->SetBounds(2, 0, W - 4, 16);
    const int ListH = std::max(SectionRowHeight, std::min(100, H * 40 / 100));
    SectionsLst->SetBounds(2, 17, W - 4, ListH);
    const int LabelTop = 17 + ListH + 2;
    PropertiesLbl->SetBounds(2, LabelTop, W - 4, 16);
    const int LH = PropBox->LineHeight();
    const int Visible = std::max(1, (H - LabelTop - 27) / LH);
    // The line count and the bounds must both be set before Layout, which uses them to decide on
    // the scroll bar and the line width.
    PropBox->SetVisibleLines(Visible);
    PropBox->SetBounds(2, LabelTop + 17, W - 4, Visible * LH + 8);
    PropBox->Layout();
    PropBox->Invalidate();
}

namespace {
// The next refresh rebuilds the rows (SectionPanelStale).
bool GSectionPanelStale = false;
} // namespace

// For changes that the comparison of the section lists in RefreshFrom would not notice.
void MarkSectionPanelStale() {
    GSectionPanelStale = true;
}

// Brings the list, the highlight and the description in line with the document. It may run at any
// interface update, so each control is touched only where something differs.
void TSectionPanel::RefreshFrom(TDoc& Doc) {
    if (FDoc != &Doc) {
        FDoc = &Doc;
        FRows.clear(); // another document: its rows and highlight anew
    }
    Doc.UpdateSectionBounds();
    const std::vector<TSection*>& All = Doc.SectionsByStart;
    TDocPanels& State = DocPanels(Doc);
    // The chosen section holds only while the caret and selection stay as they were when it was
    // chosen; after that the highlight follows the caret again.
    if (State.SectPanelItem && State.SectPanelCaret != CaretKey(Doc)) State.SectPanelItem = nullptr;
    int32_t Highlight = SectionIndexOf(Doc, State.SectPanelItem);
    // Nothing chosen, or a section no longer in the document: the section at the caret takes its
    // place.
    if (Highlight < 0) {
        State.SectPanelItem = nullptr;
        Highlight = CaretSectionIndex(Doc);
    }
    // The lists are compared by section pointer, so adding, removing or reordering sections
    // rebuilds the rows, while a changed setting does not. The stale mark is read and cleared only
    // when the lists are equal.
    if (FRows != All || std::exchange(GSectionPanelStale, false)) {
        FRows = All;
        SectionsLst->Items().Clear();
        for (size_t i = 0; i < All.size(); ++i)
            SectionsLst->Items().Add("Section " + std::to_string(i + 1));
        SectionsLst->SetTopIndex(
            std::clamp(State.SectPanelTop, 0, std::max(0, int(All.size()) - 1)));
    }
    // The list scrolls only when the highlight changes, so a refresh does not undo the user's own
    // scrolling.
    if (SectionsLst->ItemIndex() != Highlight) {
        SectionsLst->SetItemIndex(Highlight);
        if (Highlight >= 0) {
            SetSectionPanelItem(Doc, All[size_t(Highlight)]);
            // The top row moves just enough to show it.
            const int Shown = std::max(1, SectionsLst->ClientHeight() / SectionRowHeight);
            if (Highlight < SectionsLst->TopIndex())
                SectionsLst->SetTopIndex(Highlight);
            else if (Highlight >= SectionsLst->TopIndex() + Shown)
                SectionsLst->SetTopIndex(Highlight - Shown + 1);
        }
    }
    if (Highlight < 0)
        PropBox->SetText(NoSectionText, true);
    else
        PropBox->SetText(BuildSectionDescription(Doc, Highlight, ExpandedCategories()), false);
}

// ---- Link actions ------------------------------------------------------------------------------

TSection* SectionPanelItem(TDoc& Doc) {
    TDocPanels& State = DocPanels(Doc);
    if (SectionIndexOf(Doc, State.SectPanelItem) < 0) State.SectPanelItem = nullptr;
    return State.SectPanelItem;
}

namespace {

constexpr uint8_t OptionalAreaPreviewQuestion = 44;

void LeaveHeaderFooter(TDoc& Doc) {
    // The command both enters and leaves the header and footer view, so it may run only while an
    // area is being edited; otherwise it would open the view.
    if (Doc.EditedHeaderFooter) GetCommandManager().Execute(cmHeaderFooter);
}

// The caret goes to the start of the section and into view, as the go-to-section command
// does for the highlighted section.
void GoToSection(TDoc& Doc, const TSection& S) {
    // The view is left first, because the caret is about to be placed in the body text.
    LeaveHeaderFooter(Doc);
    Doc.UpdateSectionBounds();
    {
        // Scrolling is held back while the caret is set, so that the window moves once, by the
        // call after this block.
        TFlagScope NoScroll(Doc, dfNoScrollToCaret);
        Doc.SetCaretAt(std::max(0, S.FirstPar), 0, LineHintLater, 4);
    }
    DocLayout(Doc).ScrollCaretIntoView(1);
}

// No section is passed on, so callers first make sure that the caret is in the section they mean.
void ApplyToSection(TDoc& Doc, const TSectionSettingsRequest& Request, TSectionSettingsKind What) {
    ApplySectionSettings(Doc, atThisSection, nullptr, Request, What);
}

// The break type menu at the mouse.
void ShowBreakMenu(platform::TPopupMenu* Menu) {
    if (!Menu) return;
    const TPoint P = platform::GetCursorPos();
    Menu->Popup(P.X, P.Y);
}

// Flips one page setup option of the section. The flag is changed in a copy of the whole page
// setup, and the section itself changes only when that copy is applied.
void ToggleFlag(TDoc& Doc, TSection& S, int32_t Id) {
    GoToSection(Doc, S);
    TSectionSettingsRequest Request;
    Request.PageSetup = S.PageSetup;
    TPageSetup& P = Request.PageSetup;
    // An id that is none of the first three is taken as the odd and even pages option.
    uint8_t& Flag = Id == slMirrorMargins        ? P.MirrorMargins
                    : Id == slSuppressEndnotes   ? P.SuppressEndnotes
                    : Id == slDifferentFirstPage ? P.DifferentFirstPage
                                                 : P.DifferentOddEven;
    Flag = Flag ? 0 : 1;
    ApplyToSection(Doc, Request, ssPageSetup);
}

// The first-page and even-page areas need their option first; true when it is (now) on.
bool AreaOptionOn(TDoc& Doc, TSection& S, int32_t Area, int32_t k) {
    // Areas 0, 1 and 4 are headers and 2, 3 and 5 footers. Areas 4 and 5 belong to the first page
    // and 0 and 2 to even pages; 1 and 3 need no option.
    const char* What = Area == 2 || Area == 3 || Area == 5 ? "footer" : "header";
    if ((Area == 4 || Area == 5) && !S.PageSetup.DifferentFirstPage) {
        if (ShowMsgDlg(FillPattern("You need to activate \"Different header and footer on the "
                                   "first page of Section %s\" before a First Page %s can be "
                                   "created.\r\rWould you like Mervolin to activate this option "
                                   "for you?",
                                   {std::to_string(k + 1), What}),
                       mtConfirmation, ButtonSet(mbYes) | ButtonSet(mbNo)) != mrYes)
            return false;
        // The user's yes switches the option on as an operation of its own, before any area is
        // created.
        ToggleFlag(Doc, S, slDifferentFirstPage);
    }
    if ((Area == 0 || Area == 2) && !S.PageSetup.DifferentOddEven) {
        if (ShowMsgDlg("You need to activate \"All the document sections have different "
                       "headers/footers on odd and even pages\" before specific headers or "
                       "footers can be created for odd or even pages.\r\rWould you like "
                       "Mervolin to activate this option for you?",
                       mtConfirmation, ButtonSet(mbYes) | ButtonSet(mbNo)) != mrYes)
            return false;
        ToggleFlag(Doc, S, slDifferentOddEven);
    }
    return true;
}

// The first page that shows Area as its header or footer (with Of set, a page of that
// section); -1 when none does.
int32_t PageShowingArea(TDoc& Doc, const TField* Area, const TSection* Of) {
    if (!Area) return -1;
    TDocLayout& L = DocLayout(Doc);
    // All pages must be laid out first, or an area shown only far down the document would seem to
    // be unused.
    L.PaginateAll();
    for (int32_t p = 0; p < L.PageCount(); ++p) {
        const TPage& Page = *L.Pages[size_t(p)];
        if (Page.Header != Area && Page.Footer != Area) continue;
        if (Of && L.SectionOfPage(p) != Of) continue;
        return p;
    }
    return -1;
}

// The area shown on the document window: header/footer editing on Page.
void EditAreaOn(TDoc& Doc, TField* Area, int32_t Page) {
    // Already being edited: nothing to do, and going on would leave the view and enter it again.
    if (Doc.EditedHeaderFooter == Area) return;
    LeaveHeaderFooter(Doc);
    Doc.ToggleHeaderFooter(Area, Page, nullptr);
}

// The area's text alone, on a page of its section's format, in the preview window.
void PreviewArea(TDoc& Doc, const TSection& S, TField* Area) {
    TMemory M;
    TDocSavingOptions O;
    O.ToMemory = true;
    O.Target = &M;
    O.Format = dfmtRtf;
    O.Range = Doc.GetFieldRange(Area);
    if (DocFiles(Doc).SaveToFile(O) != 0 || !M.Data) return;
    auto Shown = std::make_unique<TDoc>(true);
    TDocOpeningOptions L;
    L.Source = 1;
    L.Format = dfmtRtf;
    L.Buffer = M.Data;
    L.Size = M.Size;
    DocFiles(*Shown).NoQuestions = true;
    try {
        if (!LoadDocument(*Shown, L)) return;
    } catch (const EAbort&) {
        return;
    }
    Shown->UpdateSectionBounds();
    // The new document takes the section's format, so the text is shown on that section's kind of
    // page.
    if (!Shown->SectionsByStart.empty()) Shown->SectionsByStart.front()->AssignFormat(S);
    // The preview window takes over the document.
    ShowDocPreview(std::move(Shown));
}

// The header/footer links: view or edit an area, create it, create the section's own copy
// of an inherited one, delete it.
void RunAreaLink(TDoc& Doc, TSection& S, int32_t k, int32_t a, int32_t Action) {
    const char* What = a == 2 || a == 3 || a == 5 ? "footer" : "header";
    const std::string K = std::to_string(k + 1);
    TField* Own = S.HeaderFooterAreas[size_t(a)];
    // An inherited area comes from the nearest earlier section that has one of its own: if
    // sections 1 and 2 have it, section 4 uses the one from section 2. It stays null when there is
    // none.
    TField* Inherited = nullptr;
    for (int32_t j = k - 1; j >= 0 && !Inherited; --j)
        Inherited = Doc.SectionsByStart[size_t(j)]->HeaderFooterAreas[size_t(a)];
    const auto CannotCreate = [&] {
        ShowInfoMsg(FillPattern("This %s cannot be created because currently no page of the "
                                "required type belongs to Section %s.\rPlease create the "
                                "required page type for Section %s, and try again.",
                                {What, K, K}));
    };
    if (Action == shDelete) {
        LeaveHeaderFooter(Doc);
        DeleteSectionArea(Doc, &S, a);
        return;
    }
    if (Action == shCreate) {
        if (!AreaOptionOn(Doc, S, a, k)) return;
        LeaveHeaderFooter(Doc);
        // The option asked for may have been switched on meanwhile: the area as it stands now.
        TField* Area = S.HeaderFooterAreas[size_t(a)];
        // Compared again below to see whether creating the area recorded an operation. Without
        // that check the undo could take back an earlier change of the user's.
        const uint32_t Serial = Doc.GetLastOperationSerial();
        TField* Made = Area ? nullptr : CreateSectionArea(Doc, &S, a);
        if (Made) Area = Made;
        // A page of any section will do, because later sections can show the area by inheriting
        // it.
        const int32_t Page = PageShowingArea(Doc, Area, nullptr);
        if (Page >= 0) {
            EditAreaOn(Doc, Area, Page);
            return;
        }
        // No page shows the new area: it is taken back at once, leaving nothing to redo.
        if (Made && Doc.GetLastOperationSerial() != Serial) {
            Doc.Undo();
            Doc.ClearRedo();
        }
        // The steps above may have moved the caret, so the section is recorded again to stay
        // highlighted.
        SetSectionPanelItem(Doc, &S);
        CannotCreate();
        return;
    }
    if (Action == shViewEdit && Own) {
        const int32_t Page = PageShowingArea(Doc, Own, nullptr);
        if (Page < 0) {
            const std::string Text = FillPattern(
                "Currently, none of the document pages use this %s. Accordingly, it cannot be "
                "viewed or edited in the document window.\r\rTo view or edit this %s in the "
                "document window, please create the appropriate pages for Section %s, and try "
                "again. You might also need to adjust the settings at the bottom of the "
                "\"Section properties\" box.",
                {What, What, K});
            // A blank area has nothing to preview, so only the explanation is shown.
            if (BlankArea(Doc, Own)) {
                ShowInfoMsg(Text);
                return;
            }
            // An area with content can still be looked at on its own.
            if (ShowOptionalMsgDlg(Text + FillPattern("\r\rWould you like to preview the "
                                                      "contents of this %s in a separate window?",
                                                      {What}),
                                   mtConfirmation, OptionalAreaPreviewQuestion) == mrYes)
                PreviewArea(Doc, S, Own);
            return;
        }
        EditAreaOn(Doc, Own, Page);
        return;
    }
    // Own copy of an inherited area: the header and footer view's "Same as Previous" on a
    // page of the section.
    if (Action == shCreateOwn && !Own) {
        // Here the page must belong to this section, as the change is made from the page being
        // edited. With nothing to inherit the result is -1 too, and the user is told that it
        // cannot be created.
        const int32_t Page = PageShowingArea(Doc, Inherited, &S);
        if (Page < 0) {
            CannotCreate();
            return;
        }
        const uint32_t Serial = Doc.GetLastOperationSerial();
        EditAreaOn(Doc, Inherited, Page);
        // Taken before the next operation, which would change the serial itself.
        const bool Entered = Doc.GetLastOperationSerial() != Serial;
        // Entering the view may have made the first section's missing areas: one undo takes
        // them back with the change.
        if (Doc.PerformOperation(opSameAsPrevious, TOpArgs{}).Recorded() && Entered)
            if (TOperation* Op = Doc.LastOperation()) Op->UndoWithPrevious = 1;
        return;
    }
    // Viewing an inherited area: the section's first page in the header and footer view.
    GoToSection(Doc, S);
    LeaveHeaderFooter(Doc);
    GetCommandManager().Execute(cmHeaderFooter);
}

} // namespace

// Sorts a link by its id: the lowest ids fold a category, those from slSectionFirst select a
// section, and the rest act on the highlighted section. The first two only change what the panel
// shows, so they return without giving the focus to the document.
void RunSectionLink(TDoc& Doc, int32_t Id, platform::TPopupMenu* BreakMenu) {
    Doc.UpdateSectionBounds();
    if (Id >= 0 && Id < slCategoryCount) {
        Options.Internal.SectMan_PropCategories =
            int32_t(ExpandedCategories() ^ (1u << uint32_t(Id)));
        RequestRefresh();
        return;
    }
    if (Id >= slSectionFirst) {
        if (TSection* S = SectionAt(Doc, Id - slSectionFirst)) SetSectionPanelItem(Doc, S);
        RequestRefresh();
        return;
    }
    TSection* S = SectionPanelItem(Doc);
    // With no section chosen the one at the caret is used and recorded, so the action and the
    // highlight agree.
    if (!S) {
        const int32_t k = CaretSectionIndex(Doc);
        S = SectionAt(Doc, k);
        SetSectionPanelItem(Doc, S);
    }
    if (!S) return;
    const int32_t k = SectionIndexOf(Doc, S);
    switch (Id) {
    case slBreakBefore:
    case slBreakAfter: {
        LeaveHeaderFooter(Doc);
        // A section's break sits in its last paragraph, so the break before a section is in the
        // paragraph ahead of it. For a section of paragraphs 10 to 19 the two are 9 and 19; the
        // first section gives -1 and nothing happens.
        const int32_t Par = Id == slBreakBefore ? S->FirstPar - 1 : S->LastPar;
        if (Par < 0 || Par >= Doc.ParCount()) break;
        if (Id == slBreakBefore) {
            // The break before the section is shown near the top of the window.
            {
                TFlagScope NoScroll(Doc, dfNoScrollToCaret);
                // The caret goes before the paragraph's last character; the lower limit of 0
                // covers an empty paragraph.
                Doc.SetCaretAt(Par, std::max(0, Doc.Par(Par).CharCount() - 1), -1, 0);
            }
            DocLayout(Doc).ScrollCaretIntoView(2);
        } else {
            Doc.SetCaretAt(Par, std::max(0, Doc.Par(Par).CharCount() - 1), -1, 0);
        }
        // The caret has just moved, for the break before even into the previous section. Recording
        // the section again keeps it highlighted while the menu is open.
        SetSectionPanelItem(Doc, S);
        ShowBreakMenu(BreakMenu);
        break;
    }
    case slColumns:
        GoToSection(Doc, *S);
        ShowColumnsDialog(Doc, true);
        break;
    case slPaper:
    case slMargins: {
        GoToSection(Doc, *S);
        // The dialog works on a copy, so cancelling leaves the section as it was. Its ApplyTo and
        // Run results are not used, as the link concerns this section alone.
        TPageSetup Page = S->PageSetup;
        uint8_t ApplyTo = atThisSection;
        TDocRange Run{};
        if (ShowPageSettingsDialog(Doc, Page, ApplyTo, Run, true, Id == slPaper ? 1 : 0)) {
            TSectionSettingsRequest Request;
            Request.PageSetup = Page;
            ApplyToSection(Doc, Request, ssPageSetup);
        }
        break;
    }
    case slMirrorMargins:
    case slSuppressEndnotes:
    case slDifferentFirstPage:
    case slDifferentOddEven:
        ToggleFlag(Doc, *S, Id);
        break;
    case slPageNumbering:
        GoToSection(Doc, *S);
        GetCommandManager().Execute(cmPageNumberingFormat);
        break;
    case slFootnotes:
    case slEndnotes: {
        TNoteSettings Foot = S->FootnoteSettings, End = S->EndnoteSettings;
        TInsertNote_Options Note;
        Note.Story = Id == slFootnotes ? 1 : 2;
        // The reference mark formats belong to the document and not to the section; they go into
        // the dialog from there and come back in the same request as the note settings.
        Note.FootnoteRefFormat = Doc.FootnoteMarkFormat;
        Note.EndnoteRefFormat = Doc.EndnoteMarkFormat;
        uint8_t ApplyTo = atThisSection;
        if (ShowFootnoteDialog(Doc, Foot, End, true, Note, ApplyTo) != frApply) break;
        // The caret moves only when there is a selection or it lies outside the section; otherwise
        // the user keeps their place.
        if (Doc.HasSelection() || Doc.SectionOfPar(Doc.Caret.Par) != S)
            Doc.SetCaretAt(S->FirstPar, 0, -1, 0);
        TSectionSettingsRequest Request;
        Request.Footnotes = Foot;
        Request.Endnotes = End;
        Request.NoteFormats = {Note.FootnoteRefFormat, Note.EndnoteRefFormat};
        ApplyToSection(Doc, Request, ssNoteSettings);
        break;
    }
    default:
        // Each area has four consecutive ids, one per action. An offset of 14 gives area 14 / 4 =
        // 3 and action 14 % 4 = 2.
        if (Id >= slHeaderFooterFirst && Id < slDifferentFirstPage)
            RunAreaLink(Doc, *S, k, (Id - slHeaderFooterFirst) / 4, (Id - slHeaderFooterFirst) % 4);
        break;
    }
    RequestRefresh();
    // The click took place in the panel, so the focus goes back to the document for typing.
    MainServices().Windows->FocusDocWindow(Doc);
}

// ---- Registration ------------------------------------------------------------------------------

void AddSectionPanelCommands(TPanelCommandWindows&) {
    // The first function builds the panel, owned by the sheet it fills; the second refreshes it
    // for a given document.
    RegisterControlBoardPanel(cbtSections,
                              {[](platform::TWinControl* Sheet) -> platform::TWinControl* {
                                   auto* Panel = new TSectionPanel(Sheet);
                                   Panel->SetParent(Sheet);
                                   Panel->SetAlign(platform::alClient);
                                   return Panel;
                               },
                               [](platform::TWinControl* Panel, TDoc& Doc) {
                                   if (auto* P = dynamic_cast<TSectionPanel*>(Panel))
                                       P->RefreshFrom(Doc);
                               }});
}

} // namespace mv
