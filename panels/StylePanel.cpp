/*
 * Draws the rows of a style sheet as formatted samples and shows the same sheet as a sorted list
 * or as a tree of base and derived styles. RefreshFrom brings both controls in line with a
 * document, rebuilding them only on a difference. Clicks store the chosen style in the document's
 * panel state, which HighlightedStyle reads back for the commands registered at the end. Dragging
 * in the tree goes from BeginDrag through DragOver to DropOn, which re-bases a style through
 * TStyleSheetEdit. FRefreshing is held while code sets the controls, so that their handlers do not
 * take this for a choice by the user.
 */
#include "panels/StylePanel.h"

#include <algorithm>
#include <any>
#include <cstring>
#include <functional>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/PerformOp.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/OtherControls.h"
#include "layout/HeadlessRender.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocMapItems.h"
#include "panels/FormatPalette.h"
#include "panels/PanelCommands.h"
#include "panels/StyleSheetEdit.h"
#include "panels/UiNames.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Keys.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace style_panel {

// Pixels per row. The list's item height, the row lookup for hints and the count of visible rows
// all rest on this one value.
constexpr int32_t RowHeight = 34;
constexpr int32_t FormatBrushTool = 2;
// The blue component is in the high byte of a TColor and the red one in the low byte.
constexpr TColor PureBlue = 0xFF0000;
// A hint shown over a row is asked again this often, so that it follows the row under a
// pointer that rests while the list scrolls.
constexpr int HintReshowMs = 300;
// A sample's text is moved left until it starts no further than this share of the row.
constexpr int32_t SampleTextStartPercent = 80;
// Pixels left free before a sample; its width is reduced by the same amount.
constexpr int32_t SampleLeft = 10;

// The panel constructed last, or null once that one is destroyed.
TStylePanel* GPanel = nullptr;

// The colour scheme's colours the rows are drawn in: its window (page) colour and its frame
// colour; the system's window colour and button shadow without a colour manager.
TColor SchemeWindow() {
    return ColorManager ? ColorManager->GetCurrentPalette()[csPageBackground].Color : clWindow;
}
TColor SchemeFrame() {
    return ColorManager ? ColorManager->GetCurrentPalette()[csPageBorderShadow].Color : clBtnShadow;
}

// The style index itself is kept in a tree node's data pointer, so nothing is allocated or freed.
// Style 0 becomes a null pointer, so null data means style 0 and not "no style".
void* ValueOf(int32_t i) {
    return reinterpret_cast<void*>(intptr_t(i));
}
int32_t IndexOf(const void* P) {
    return int32_t(reinterpret_cast<intptr_t>(P));
}

// The formats are compared byte by byte, so they count as equal only when the whole structures
// match. RefreshFrom uses the result, through the panel's SheetChanged, to decide on a rebuild.
bool SameStyle(const TStyle& A, const TStyle& B) {
    return A.Name == B.Name && A.DisplayName == B.DisplayName && A.BasedOn == B.BasedOn &&
           A.NextStyle == B.NextStyle && A.HotKeyCode == B.HotKeyCode &&
           A.BuiltInId == B.BuiltInId &&
           std::memcmp(&A.CharFormat, &B.CharFormat, sizeof(TCharFormat)) == 0 &&
           std::memcmp(&A.ParFormat, &B.ParFormat, sizeof(TParFormat)) == 0;
}

// The command's document when it is the one a command may change.
TDoc* CommandDocWithStyles(TCommandManager& M) {
    TDoc* Doc = M.GetCommandDoc();
    return Doc && Doc->Styles ? Doc : nullptr;
}

// The condition registered with the four style commands below. It also holds when nothing was
// chosen in the panel but the current paragraph has a valid style.
bool HasHighlightedStyle(TCommandManager& M) {
    TDoc* Doc = CommandDocWithStyles(M);
    return Doc && HighlightedStyle(*Doc) >= 0;
}

// The board shows the sheet anew after a change.
void SheetChanged() {
    // Only requests the refresh; the controls are not touched here.
    MainServices().Refresh->RequestStyleListRefresh();
}

} // namespace style_panel

// The style stored for the panel wins while its index is valid. Otherwise, as with -1 or an index
// beyond the end of a shortened sheet, the style of the current paragraph is taken, and -1 is
// returned if that is not valid either. Callers must be ready for -1.
int32_t HighlightedStyle(TDoc& Doc) {
    if (!Doc.Styles) return -1;
    const int32_t Stored = DocPanels(Doc).StylePanelItem;
    if (Doc.Styles->IsValidIndex(Stored)) return Stored;
    const int32_t Current = Doc.CurParFormat.Style;
    return Doc.Styles->IsValidIndex(Current) ? Current : -1;
}

// ---- Samples
// -------------------------------------------------------------------------------------

TLentListDefinitions::TLentListDefinitions(TDoc& Doc, TDoc& Borrower)
    : FDoc(Doc), FBorrower(Borrower) {
    // From here until the destructor runs, the borrower holds the document's lists and the
    // document holds the borrower's. The objects are pointed at the borrower as well, so that code
    // going through an object's Doc finds the lent lists there.
    std::swap(FDoc.Lists, FBorrower.Lists);
    for (auto& O : FDoc.Objects)
        if (O) O->Doc = &FBorrower;
}

// Swapping a second time undoes the first swap, and as a destructor it runs on every way out of
// the scope. The objects are set to FDoc rather than to a remembered value, so they must have
// pointed to FDoc before the loan.
TLentListDefinitions::~TLentListDefinitions() {
    std::swap(FDoc.Lists, FBorrower.Lists);
    for (auto& O : FDoc.Objects)
        if (O) O->Doc = &FDoc;
}

// The sample is laid out in the format palette's own document, whose text is replaced each time,
// and then copied into a new image that the caller owns. Null is returned for a missing sheet, an
// invalid index or an empty size. If the rendering yields nothing, the image has just the
// background.
std::unique_ptr<platform::TDeviceContext> RenderStyleSample(TDoc& Doc, int32_t Index, int32_t Width,
                                                            int32_t Height) {
    if (!Doc.Styles || !Doc.Styles->IsValidIndex(Index) || Width <= 0 || Height <= 0)
        return nullptr;
    const TStyle& S = (*Doc.Styles)[Index];
    auto Image = std::make_unique<platform::TDeviceContext>(Width, Height);
    Image->FillRect(TRect{0, 0, Width, Height}, style_panel::SchemeWindow());
    TDoc& Renderer = GetFormatPalette().Doc();
    // Must stay alive until the rendering below is done, because a style with a list needs the
    // lent definitions at layout too. Doc is without its own lists until this function returns.
    TLentListDefinitions Lent(Doc, Renderer);
    std::string Text = S.DisplayName;
    if (S.HotKeyCode != 0) Text += " (" + GetHotKeyManager().KeyCodeToText(S.HotKeyCode) + ")";
    SetPlainText(Renderer, Text);
    int32_t Indent = 0;
    if (Renderer.ParCount() > 0) {
        TCharFormat C;
        TParFormat P;
        // The effective formats are used instead of the style's own fields, and the sample is
        // formatted from them directly, so the palette's document does not need this style in its
        // sheet.
        S.GetEffectiveFormats(&C, &P, 0);
        TDocRange All;
        Renderer.GetMainTextRange(All);
        Renderer.FormatFont(nullptr, &All, 0, PaletteSampleFormat(C));
        // Of the paragraph format only what places the first line: indents, tabs, list.
        TParFormat Place;
        ResetParFormat(Place);
        Place.FirstIndent = P.FirstIndent;
        Place.LeftIndent = P.LeftIndent;
        Place.TabTable = P.TabTable;
        Place.List = P.List;
        Place.ListLevel = P.ListLevel;
        Renderer.FormatParagraphs(nullptr, &All, Place);
        // The larger of the two is where the text may begin, in twips. A left indent of 1440 with
        // a first line of -360 gives 1440, and with +360 it gives 1800. In a row 200 pixels wide
        // the latter makes the rendering max(800, 400) + 120 = 920 pixels wide, so the indent does
        // not force a line break.
        Indent = std::max(P.LeftIndent, P.LeftIndent + P.FirstIndent);
    }
    THeadlessRenderParams Params;
    // Wide enough for the sample's one line beyond an indent (15 twips to the pixel at 100 %).
    Params.Width = std::max(Width * 4, 400) + std::max(0, Indent) / 15;
    Params.Margin = 0;
    if (std::unique_ptr<platform::TDeviceContext> Line = RenderDocument(Renderer, Params)) {
        // A line lower than the row is centred: 20 pixels in a row of 34 start at 7. A higher one
        // starts at the top and loses its lower part.
        const int32_t H = std::min(Line->Height(), Height);
        const int32_t Top = std::max(0, (Height - H) / 2);
        // A text indented past most of the row is moved left so that it starts at 80 % of it.
        const int32_t TextStart = Renderer.ParCount() > 0 && !Renderer.Par(0).Lines.empty()
                                      ? Renderer.Par(0).Lines[0]->ZoomStart
                                      : 0;
        // With a row of 200 pixels the limit is 160, so a text starting at 220 is moved by 60,
        // while one starting at 100 gives a negative value and stays in place.
        const int32_t Shift =
            std::max(0, TextStart - Width * style_panel::SampleTextStartPercent / 100);
        // The sample ends two pixels before the right edge, which leaves room for the two frames
        // DrawRow puts around the row. It also takes no more than the rendered line has left after
        // the shift, and never a negative width.
        const int32_t W = std::max(0, std::min(Width - 2 - style_panel::SampleLeft,
                                               Line->Width() - Shift));
        Image->BitBlt(style_panel::SampleLeft, Top, W, H, *Line, Shift, 0);
    }
    return Image;
}

// ---- Re-basing and selecting -----------------------------------------------------------------

bool CanRebaseStyle(const TStyleList& List, int32_t Dragged, int32_t Target) {
    // An index of -1, which the tree's handlers pass when no node is under the pointer, is refused
    // here.
    if (!List.IsValidIndex(Dragged) || !List.IsValidIndex(Target)) return false;
    // A style cannot be its own base, and dropping it on its present base would change nothing.
    if (Target == Dragged || Target == List[Dragged].BasedOn) return false;
    std::vector<int32_t> Derived;
    // A derived style as the new base would close a loop: if B is based on A, dropping A on B
    // would make each the base of the other, and following the bases would never end.
    List.GetDerivedStyles(Dragged, Derived, true);
    return std::find(Derived.begin(), Derived.end(), Target) == Derived.end();
}

// The checks come before the edit is created, so a refused drop leaves the sheet and the highlight
// as they were. The new base is entered in the edit's styles and marked as changed before Apply
// hands it to the document. The moved style is then highlighted.
bool RebaseStyle(TDoc& Doc, int32_t Dragged, int32_t Target) {
    if (!Doc.Styles || !CanRebaseStyle(*Doc.Styles, Dragged, Target)) return false;
    TStyleSheetEdit Edit(Doc);
    Edit.Styles()[Dragged].BasedOn = Target;
    Edit.MarkChanged(Dragged);
    Edit.Apply();
    DocPanels(Doc).StylePanelItem = Dragged;
    style_panel::SheetChanged();
    return true;
}

// Returns true only when the selection was replaced. An invalid style or a missing selection fails
// silently; a style without paragraphs is reported to the user, and the old selection stays.
bool SelectStyleParagraphs(TDoc& Doc, int32_t Style) {
    if (!Doc.Styles || !Doc.Styles->IsValidIndex(Style) || !Doc.Selection) return false;
    // The search runs from the first paragraph to the last one of the endnotes. While a header or
    // footer is being edited, it is confined to that area instead.
    int32_t First = 0, Last = Doc.StoryLastPar(stEndnotes);
    if (Doc.EditedHeaderFooter) {
        const TDocRange Area = Doc.GetFieldRange(Doc.EditedHeaderFooter);
        First = Area.From.Par;
        Last = Area.To.Par;
    }
    // Both ends are clamped, here and at the start of the loop, so that Par is not called with an
    // index outside the document.
    Last = std::min(Last, Doc.ParCount() - 1);
    std::vector<int32_t> Pars;
    for (int32_t p = std::max(0, First); p <= Last; ++p)
        if (Doc.Par(p).ParFormat.Style == Style) Pars.push_back(p);
    if (Pars.empty()) {
        ShowInfoMsg(FillIn("Sorry but no paragraphs are formatted with the \"%s\" style, or such "
                           "paragraphs are part of currently unavailable portions of this "
                           "document.",
                           {(*Doc.Styles)[Style].DisplayName}));
        return false;
    }
    // Each paragraph found gets a range from its start to its character count. Paragraphs 3, 4 and
    // 7 give three ranges, which are handed to JoinAdjacentRanges before the selection takes them.
    TCompoundFragment F;
    F.SetCount(int32_t(Pars.size()));
    for (size_t r = 0; r < Pars.size(); ++r)
        MakeRange(Pars[r], 0, Pars[r], Doc.Par(Pars[r]).CharCount(), *F.Ranges(int32_t(r)));
    Doc.JoinAdjacentRanges(F);
    // The old span has to be read before Assign replaces the selection, or the part that loses its
    // highlighting could not be redrawn.
    TDocRange Old, New;
    Doc.Selection->GetSpan(Old);
    F.GetSpan(New);
    Doc.Selection->Assign(F);
    Doc.UpdateCurrentFormat();
    // Pars is not empty at this point, so the fragment has a first range to take the caret from.
    Doc.Caret = F.First()->From;
    Doc.SetCaret(0);
    // What was selected before and what is selected now are drawn anew.
    const TDocRange Span{ComparePos(Old.From, New.From) <= 0 ? Old.From : New.From,
                         ComparePos(Old.To, New.To) >= 0 ? Old.To : New.To};
    // The span runs from the earlier start to the later end: with paragraphs 2 to 5 selected
    // before and 4 to 9 now, 2 to 9 are redrawn. Anything lying between two separate selections is
    // included.
    Doc.RedrawRange(Span);
    return true;
}

// ---- The panel
// -----------------------------------------------------------------------------------

TStylePanel::TStylePanel(TComponent* AOwner) : platform::TPanel(AOwner) {
    using namespace style_panel;
    SetBevelOuter(platform::bvNone);
    Title = new TLabel(this);
    Title->SetParent(this);
    Title->SetCaption("Styles:");
    Title->Font().SetStyle({platform::fsBold});
    for (bool IsTree : {true, false}) {
        auto* B = new TRadioButton(this);
        B->SetParent(this);
        B->SetCaption(IsTree ? "tree" : "list");
        B->OnClick = [this, IsTree](TObject*) {
            // RefreshFrom sets the buttons from the option with FRefreshing held, so a click event
            // raised by that does not write the option back or lay out the panel again.
            if (FRefreshing) return;
            Options.Internal.StyleManViewKind = IsTree ? 0 : 1;
            ArrangeControls();
        };
        (IsTree ? TreeBtn : ListBtn) = B;
    }
    auto* Rows = new TNonFlickListBox(this);
    Rows->SetBackColor(TNonFlickListBox::SchemeWindowColor);
    List = Rows;
    List->SetParent(this);
    // Rows of one fixed height are what allows the hint handler to work out the row from the
    // pointer position.
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(RowHeight);
    List->SetTag(cmApplyHighlightedStyle);
    List->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        DrawRow(Index, Rect);
    };
    // The list is sorted by display name, so a row number is not a style index and has to go
    // through FRowStyles. With no row selected ItemIndex is -1 and nothing is stored.
    List->OnClick = [this](TObject*) {
        if (FRefreshing) return;
        const int Row = List->ItemIndex();
        if (Row >= 0 && Row < int(FRowStyles.size())) StyleChosen(FRowStyles[size_t(Row)]);
    };
    // The command is given no style; it applies the highlighted one, which the click handler has
    // stored.
    List->OnDblClick = [](TObject*) { GetCommandManager().Execute(cmApplyHighlightedStyle); };
    // Enter acts as a double click.
    List->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
        if (Key != platform::VK_RETURN) return;
        // A zero key tells the control that the key has been dealt with.
        Key = 0;
        GetCommandManager().Execute(cmApplyHighlightedStyle);
    };
    List->OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        // At a height of 70 pixels with row 5 on top, 70 / 34 = 2 and the row is 7. Below the last
        // row the style is -1, which gives an empty hint.
        const int Row = Info.CursorPos.Y / RowHeight + List->TopIndex();
        const int32_t Style =
            Row >= 0 && Row < int(FRowStyles.size()) ? FRowStyles[size_t(Row)] : -1;
        FillHint(Info, Style, List->Width());
    };
    Tree = new platform::TTreeView(this);
    Tree->SetParent(this);
    Tree->SetTag(cmApplyHighlightedStyle);
    Tree->OnChange = [this](TObject*, platform::TTreeNode* Node) {
        if (FRefreshing) return;
        if (Node) {
            StyleChosen(IndexOf(Node->Data()));
            return;
        }
        // No node selected: neither the list nor the document keeps a highlighted style.
        List->SetItemIndex(-1);
        // With -1 stored, HighlightedStyle falls back to the style of the current paragraph.
        StyleChosen(-1);
    };
    Tree->OnDblClick = [](TObject*) { GetCommandManager().Execute(cmApplyHighlightedStyle); };
    Tree->OnMouseDown = [this](TObject*, platform::TMouseButton Button, TShiftState, int X, int Y) {
        // A press only notes the style. Whether it becomes a drag is decided by the mouse move
        // handler, so a plain click never re-bases anything.
        if (Button != platform::mbLeft) return;
        if (platform::TTreeNode* Node = Tree->GetNodeAt(X, Y)) BeginDrag(IndexOf(Node->Data()));
    };
    Tree->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int X, int Y) {
        platform::TTreeNode* Node = Tree->GetNodeAt(X, Y);
        // DropOn ends the drag itself; the EndDrag after it serves releases without a drop and
        // does no harm the second time.
        if (Node && FDragged >= 0 && FDragMoved) DropOn(IndexOf(Node->Data()));
        EndDrag();
    };
    Tree->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
        if (FDragged < 0 || !Shift.Contains(platform::ssLeft)) return;
        platform::TTreeNode* Node = Tree->GetNodeAt(X, Y);
        // Even a small move inside the pressed node counts. A release there is still harmless,
        // since CanRebaseStyle refuses the style itself as target.
        FDragMoved = true;
        DragOver(Node ? IndexOf(Node->Data()) : -1);
    };
    Tree->OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        platform::TTreeNode* Node = Tree->GetNodeAt(Info.CursorPos.X, Info.CursorPos.Y);
        FillHint(Info, Node ? IndexOf(Node->Data()) : -1, Tree->Width());
    };
    DescBox = new TCheckBox(this);
    DescBox->SetParent(this);
    DescBox->SetCaption("Popup descriptions");
    DescBox->SetChecked(Options.Internal.StlPal_ShowDesc);
    DescBox->OnClick = [this](TObject*) {
        if (!FRefreshing) Options.Internal.StlPal_ShowDesc = DescBox->Checked();
    };
    SetControlTreeFontName(*this, "Arial");
    GPanel = this;
    ArrangeControls();
}

TStylePanel::~TStylePanel() {
    // If another panel has been constructed since, the pointer belongs to that one and must stay.
    if (style_panel::GPanel == this) style_panel::GPanel = nullptr;
}

void TStylePanel::Resize() {
    platform::TPanel::Resize();
    ArrangeControls();
}

// The top 18 pixels hold the title and the two buttons, the check box is at the bottom, and the
// list and the tree share the space between. With a height of 300 and a box of 17, Bottom is 279
// and the list gets 261 pixels. In a very low panel Bottom stops at 18, so the list's height
// reaches zero but does not become negative.
void TStylePanel::ArrangeControls() {
    const int32_t W = Width(), H = Height();
    const int32_t BoxH = std::max(DescBox->Height(), 17);
    Title->SetBounds(2, 0, std::max(0, W - 80), 16);
    TreeBtn->SetBounds(W - 75, 0, 40, 17);
    ListBtn->SetBounds(W - 35, 0, 35, 17);
    const int32_t Bottom = std::max(18, H - BoxH - 4);
    const bool AsTree = Options.Internal.StyleManViewKind == 0;
    // The hidden control is sized as well: RefreshFrom reads the list's height for its count of
    // visible rows even while the tree is shown.
    for (TWinControl* C : {static_cast<TWinControl*>(List), static_cast<TWinControl*>(Tree)})
        C->SetBounds(2, 18, std::max(0, W - 4), Bottom - 18);
    List->SetVisible(!AsTree);
    Tree->SetVisible(AsTree);
    // The check box is as wide as its caption, its box and a small gap.
    const int32_t BoxW = List->Canvas().TextWidth(TStrings::ToWide(DescBox->Caption())) + BoxH + 5;
    DescBox->SetBounds(2, Bottom + 2, std::max(0, std::min(W - 4, BoxW)), BoxH);
}

// Compares the sheet with the copy taken at the last rebuild. FDoc is compared only as an address
// and not read, since that document may be closed by now.
bool TStylePanel::SheetChanged(TDoc& Doc) const {
    if (&Doc != FDoc || !Doc.Styles || int32_t(FCopy.size()) != Doc.Styles->Count()) return true;
    for (int32_t i = 0; i < Doc.Styles->Count(); ++i)
        if (!style_panel::SameStyle(*FCopy[size_t(i)], (*Doc.Styles)[i])) return true;
    return false;
}

// The caller must hold FRefreshing, because clearing the tree and selecting a node can reach the
// change handler, which would store another highlight. With a Highlight of -1 no node is selected.
void TStylePanel::RebuildTree(const TStyleList& L, int32_t Highlight) {
    Tree->Clear();
    platform::TTreeNode* Selected = nullptr;
    // The node returned for a style comes back as Parent for the styles placed under it; a null
    // parent makes a top-level node. A parent is expanded as its children are added, so the tree
    // ends up fully open.
    WalkStyleTree(L, false, [&](void* Parent, int32_t i) -> void* {
        auto* Node = Tree->AddChild(static_cast<platform::TTreeNode*>(Parent),
                                    TStrings::ToWide(L[i].DisplayName), style_panel::ValueOf(i));
        if (i == Highlight) Selected = Node;
        if (Parent) static_cast<platform::TTreeNode*>(Parent)->SetExpanded(true);
        return Node;
    });
    if (Selected) Tree->SetSelected(Selected);
}

void TStylePanel::RefreshFrom(TDoc& Doc) {
    if (!Doc.Styles) return;
    const TStyleList& L = *Doc.Styles;
    // Has to be found out before FDoc and FCopy are brought up to date below, or every sheet would
    // look unchanged.
    const bool Changed = SheetChanged(Doc);
    if (Changed) {
        FCopy.clear();
        for (int32_t i = 0; i < L.Count(); ++i)
            FCopy.push_back(std::make_unique<TStyle>(nullptr, L[i]));
    }
    FDoc = &Doc;
    std::vector<std::pair<std::string, int32_t>> Names;
    L.GetDisplayNames(Names);
    // The pairs sort by name and then by style index, so styles with equal names keep a steady
    // order. Names compare by their bytes, which puts "Zebra" before "apple".
    std::stable_sort(Names.begin(), Names.end());
    const int32_t Highlight = HighlightedStyle(Doc);
    int32_t Row = -1;
    for (size_t r = 0; r < Names.size(); ++r)
        if (Names[r].second == Highlight) Row = int32_t(r);
    TDocPanels& State = DocPanels(Doc);
    // Rows that fit completely, and at least one: a list 200 pixels high has 200 / 34 = 5.
    const int32_t Visible = std::max(1, List->Height() / style_panel::RowHeight);
    // Scrolls only when the highlight comes from the current paragraph and not from the stored
    // item, so a style the user chose does not move the list. With 5 visible rows from row 3, row
    // 10 moves the top to 10 - 5 + 1 = 6, and row 1 moves it to 1.
    if (Row >= 0 && DocPanels(Doc).StylePanelItem != Highlight) {
        if (Row < State.StylePanelTop) State.StylePanelTop = Row;
        if (Row >= State.StylePanelTop + Visible) State.StylePanelTop = Row - Visible + 1;
    }
    platform::TTreeNode* Sel = Tree->Selected();
    // Without a highlight any selection in the tree will do; otherwise the selected node must be
    // that of the highlighted style.
    const bool TreeShows = Highlight < 0 || (Sel && style_panel::IndexOf(Sel->Data()) == Highlight);
    // Refreshes may come often, so the controls are left alone when the sheet, the selection and
    // the scroll position already agree.
    if (Changed || Row != List->ItemIndex() || State.StylePanelTop != List->TopIndex() ||
        !TreeShows || int32_t(FRowStyles.size()) != int32_t(Names.size())) {
        FRefreshing = true;
        FRowStyles.clear();
        List->Items().Clear();
        for (const auto& [Name, Index] : Names) {
            List->Items().Add(Name);
            FRowStyles.push_back(Index);
        }
        // The top row is set after the selected one, so that it has the last word if selecting a
        // row scrolls the list.
        List->SetItemIndex(Row);
        List->SetTopIndex(State.StylePanelTop);
        // The list may keep another top row (a short list scrolls no further): remembered as
        // shown, so that the next pass does not rebuild for it.
        State.StylePanelTop = List->TopIndex();
        // A change of the scroll position or row alone concerns the list, and the tree is then
        // kept as it is.
        if (Changed || !TreeShows) RebuildTree(L, Highlight);
        FRefreshing = false;
    }
    // The list's empty area follows the colour scheme.
    if (auto* Rows = dynamic_cast<TNonFlickListBox*>(List);
        Rows && Rows->Color() != Rows->ResolvedBackColor())
        Rows->SetBackColor(Rows->BackColor());
    FRefreshing = true;
    TreeBtn->SetChecked(Options.Internal.StyleManViewKind == 0);
    ListBtn->SetChecked(Options.Internal.StyleManViewKind != 0);
    DescBox->SetChecked(Options.Internal.StlPal_ShowDesc);
    FRefreshing = false;
}

std::string TStylePanel::DescriptionOf(int32_t Style) const {
    // An empty text results when descriptions are switched off, before the first refresh, or for
    // an index outside the sheet such as -1.
    if (!Options.Internal.StlPal_ShowDesc || !FDoc || !FDoc->Styles ||
        !FDoc->Styles->IsValidIndex(Style))
        return {};
    const TStyle& S = (*FDoc->Styles)[Style];
    return S.DisplayName + "\r" + S.GetDescription(true);
}

// The row is put together in an image of its own and copied to the list in one step, so no
// half-drawn state appears on screen.
void TStylePanel::DrawRow(int Index, const TRect& Rect) {
    using namespace style_panel;
    TCanvas& C = List->Canvas();
    if (!C.Handle() || Index < 0 || Index >= int(FRowStyles.size())) return;
    const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
    // Samples are drawn only for the document the commands act on.
    TDoc* Doc = GetCommandManager().GetCommandDoc();
    std::unique_ptr<platform::TDeviceContext> Image;
    // The panel's document may have been closed since it was filled (a paint can come before
    // the next refresh): only the command document is touched, and only its own styles.
    const bool Current =
        Doc && Doc == FDoc && Doc->Styles && Doc->Styles->IsValidIndex(FRowStyles[size_t(Index)]);
    if (Current) Image = RenderStyleSample(*Doc, FRowStyles[size_t(Index)], W, H);
    // Rows of another document and samples that could not be made get a plain background. The size
    // is at least 1 by 1, so an image exists even for an empty rectangle.
    if (!Image) {
        Image = std::make_unique<platform::TDeviceContext>(std::max(1, W), std::max(1, H));
        Image->FillRect(TRect{0, 0, W, H}, SchemeWindow());
    }
    const auto Frame = [&](int32_t Inset, TColor Color) {
        Image->FrameRect(TRect{Inset, Inset, W - Inset, H - Inset}, Color);
    };
    // The outermost pixel takes the window colour, which separates neighbouring rows; the frame
    // one pixel further in marks the selected row in blue.
    Frame(0, SchemeWindow());
    Frame(1, List->ItemIndex() == Index ? PureBlue : SchemeFrame());
    C.Handle()->BitBlt(Rect.Left, Rect.Top, W, H, *Image, 0, 0);
    // Painting is also where the scroll position is remembered. A highlight taken from the current
    // paragraph becomes the stored one once its row is painted, and from then on RefreshFrom no
    // longer scrolls to it.
    if (Current) {
        DocPanels(*FDoc).StylePanelTop = List->TopIndex();
        if (List->ItemIndex() == Index) DocPanels(*FDoc).StylePanelItem = FRowStyles[size_t(Index)];
    }
}

// Stores the choice, with -1 for none, and asks for an update of the interface. Before the first
// refresh there is no document to store it in.
void TStylePanel::StyleChosen(int32_t Style) {
    if (!FDoc) return;
    DocPanels(*FDoc).StylePanelItem = Style;
    MainServices().Refresh->RequestUpdateUI();
}

void TStylePanel::FillHint(platform::THintInfo& Info, int32_t Style, int32_t ControlWidth) {
    // The hint describes the sheet as it stands after a refresh still waiting to run.
    MainServices().Refresh->UpdateUIIfRequested();
    // The update above may have changed the sheet after the caller looked up Style, so
    // DescriptionOf checks the index again.
    Info.Hint = TStrings::ToWide(DescriptionOf(Style));
    Info.HintMaxWidth = ControlWidth * 3 / 2;
    Info.ReshowTimeout = style_panel::HintReshowMs;
}

// FDragMoved starts as false, so the release counts as a drop only after a move.
void TStylePanel::BeginDrag(int32_t Dragged) {
    FDragged = Dragged;
    FDragMoved = false;
    FDerived.clear();
    if (FDoc && FDoc->Styles) FDoc->Styles->GetDerivedStyles(Dragged, FDerived, true);
}

bool TStylePanel::DragOver(int32_t Target) {
    // No style was pressed, so neither the selection nor the cursor may change.
    if (FDragged < 0) return false;
    const bool Accept = FDoc && FDoc->Styles && CanRebaseStyle(*FDoc->Styles, FDragged, Target);
    // The node under the pointer is selected as the drag passes (the change handler is held
    // off: the highlight moves to the dragged style only when it is dropped).
    for (platform::TTreeNode* Node : TreeNodes())
        if (style_panel::IndexOf(Node->Data()) == Target) {
            FRefreshing = true;
            Tree->SetSelected(Node);
            FRefreshing = false;
        }
    // A node that refuses the drop is selected all the same; only the cursor tells the difference.
    Tree->SetCursor(Accept ? platform::crDrag : platform::crNoDrop);
    return Accept;
}

// The tree's selection stays on the node last passed. If a style is highlighted and it is not that
// one, the next RefreshFrom notices and rebuilds the tree.
void TStylePanel::EndDrag() {
    FDragged = -1;
    FDragMoved = false;
    Tree->SetCursor(platform::crDefault);
}

// Lists the nodes depth first, a parent before its children. The lambda is held in a std::function
// so that it can call itself by name.
std::vector<platform::TTreeNode*> TStylePanel::TreeNodes() const {
    std::vector<platform::TTreeNode*> Nodes;
    std::function<void(platform::TTreeNode*)> Walk = [&](platform::TTreeNode* N) {
        Nodes.push_back(N);
        for (int i = 0; i < N->Count(); ++i)
            Walk(N->Item(i));
    };
    for (int i = 0; i < Tree->TopCount(); ++i)
        Walk(Tree->TopItem(i));
    return Nodes;
}

bool TStylePanel::DropOn(int32_t Target) {
    // Kept aside because EndDrag resets FDragged to -1, which RebaseStyle would refuse.
    const int32_t Dragged = FDragged;
    EndDrag();
    return FDoc && RebaseStyle(*FDoc, Dragged, Target);
}

// Null while no panel exists, so callers have to test it.
TStylePanel* StylePanelOfBoard() {
    return style_panel::GPanel;
}

// ---- Commands
// --------------------------------------------------------------------------------------

void AddStylePanelCommands(TPanelCommandWindows& Table) {
    using namespace style_panel;
    Table.Add(cmUpdateHighlightedStyle, {HasHighlightedStyle, [](TCommandManager& M, const void*) {
                                             TDoc* Doc = CommandDocWithStyles(M);
                                             if (!Doc) return false;
                                             // Read once before the operation and stored again
                                             // after it, so that the highlight stays on the
                                             // updated style.
                                             const int32_t Style = HighlightedStyle(*Doc);
                                             Doc->PerformOperation(opUpdateStyle, TOpArgs{Style});
                                             DocPanels(*Doc).StylePanelItem = Style;
                                             SheetChanged();
                                             return true;
                                         }});
    Table.Add(cmDeleteStyle, {HasHighlightedStyle, [](TCommandManager& M, const void*) {
                                  TDoc* Doc = CommandDocWithStyles(M);
                                  if (!Doc) return false;
                                  TStyleSheetEdit Edit(*Doc);
                                  int32_t Index = HighlightedStyle(*Doc);
                                  // When the deletion does not take place, the edit is dropped
                                  // without Apply and the document keeps its sheet. The command
                                  // still counts as carried out.
                                  if (!DeleteStyle(Edit, Index)) return true;
                                  Edit.Apply();
                                  DocPanels(*Doc).StylePanelItem = Index;
                                  SheetChanged();
                                  return true;
                              }});
    Table.Add(cmApplyHighlightedStyle, {HasHighlightedStyle, [](TCommandManager& M, const void*) {
                                            TDoc* Doc = CommandDocWithStyles(M);
                                            if (!Doc) return false;
                                            // The index must be valid here, which is what
                                            // HasHighlightedStyle stands for. The name is a local
                                            // copy that lives until the inner command has
                                            // returned, since only its address is passed on.
                                            const std::string Name =
                                                (*Doc->Styles)[HighlightedStyle(*Doc)].DisplayName;
                                            M.ExecuteWithParam(cmApplyStyle, &Name);
                                            // The click in the panel took the focus, so it is
                                            // given back to the document for further typing.
                                            MainServices().Windows->FocusDocWindow(*Doc);
                                            return true;
                                        }});
    Table.Add(cmSelectStyleParagraphs, {HasHighlightedStyle, [](TCommandManager& M, const void*) {
                                            TDoc* Doc = CommandDocWithStyles(M);
                                            if (!Doc) return false;
                                            // The focus moves only when paragraphs were selected;
                                            // the update of the interface is requested either way.
                                            if (SelectStyleParagraphs(*Doc, HighlightedStyle(*Doc)))
                                                MainServices().Windows->FocusDocWindow(*Doc);
                                            MainServices().Refresh->RequestUpdateUI();
                                            return true;
                                        }});
    // The first function builds the panel to fill its sheet of the control board, and the second
    // passes a document on to RefreshFrom. A panel of another type is ignored by the cast.
    RegisterControlBoardPanel(cbtStyles, {[](TWinControl* Sheet) -> TWinControl* {
                                              auto* Panel = new TStylePanel(Sheet);
                                              Panel->SetParent(Sheet);
                                              Panel->SetAlign(platform::alClient);
                                              return Panel;
                                          },
                                          [](TWinControl* Panel, TDoc& Doc) {
                                              if (auto* P = dynamic_cast<TStylePanel*>(Panel))
                                                  P->RefreshFrom(Doc);
                                          }});
}

} // namespace mv
