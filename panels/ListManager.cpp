/*
 * Runs a control board panel that shows a document's lists as miniatures, and carries out six
 * commands on those lists. A refresh calls Layout and then Refill, which collects the lists
 * through ListsToShow, settles which one is highlighted and rebuilds the rows if they changed;
 * painting goes through DrawItem and PaintMiniature. The highlight is kept per document as a
 * handle in DocPanels, so the panel and the commands share it through HighlightedList and
 * SetHighlightedList. The panel borrows its list and document pointers, which is why drawing and
 * previewing first ask ShowsLists.
 */
#include "panels/ListManager.h"

#include <algorithm>
#include <utility>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/DrawUtils.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "panels/ControlBoardForm.h"
#include "panels/DialogBuilders.h"
#include "panels/DocMapItems.h"
#include "panels/ListForm.h"
#include "panels/ListGallery.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {
namespace list_manager {

constexpr int32_t RowMinHeight = 150;
constexpr int32_t NarrowWidth = 280;
constexpr int32_t ColumnWidth = 140;
constexpr const char* KindItems[4] = {"simple bulleted lists", "simple numbered lists",
                                      "outline lists", "lists of all types"};
constexpr const char* KindNames[3] = {"simple bulleted", "simple numbered", "outline"};
constexpr const char* NoParagraphsMsg =
    "Sorry but this list actually includes no paragraphs, or such paragraphs are part of "
    "currently unavailable portions of this document.";
constexpr const char* StyleControlledMsg =
    "Sorry but you cannot include the document selection in a style-controlled list.";


class TListManager;
TListManager* GPanel = nullptr;
void FocusDocument(TDoc& Doc);
// The next refresh rebuilds the rows (ListPanelStale).
bool GStale = false;

class TListManager : public TPanel {
public:
    explicit TListManager(TComponent* AOwner) : TPanel(AOwner) {
        GPanel = this;
        ShowLbl = dlgparts::Make<TLabel>(this, this, 2, 7, 34, 15, "Show");
        KindCmbBx = dlgparts::List(this, this, 38, 3, 160);
        for (const char* Item : KindItems)
            KindCmbBx->Items().Add(Item);
        // The stored option serves directly as an index into KindItems, so a value outside 0 to 3
        // is pulled back into range before it reaches the box.
        KindCmbBx->SetItemIndex(std::clamp(Options.View.LstMan_ShowLists, 0, 3));
        KindCmbBx->OnChange = [this](TObject*) {
            // A box with no selection reports -1, which is stored as 0 so that the option stays a
            // valid filter.
            Options.View.LstMan_ShowLists = std::max(0, KindCmbBx->ItemIndex());
            // FDoc is null until the first refresh; up to then a new choice only changes the
            // option, and the first Refill reads it from there.
            if (FDoc) Refill(*FDoc);
            MainServices().Refresh->RequestUpdateUI();
        };
        ListBox = dlgparts::Make<TListBox>(this, this, 0, 28, 200, 300);
        ListBox->SetStyle(lbOwnerDrawFixed);
        // The tag holds the command that a double-click executes.
        ListBox->SetTag(cmSelectListInDocument);
        ListBox->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState S) {
            DrawItem(Index, Rect, S);
        };
        // A click and the release of the button both end in HighlightChanged. It compares before
        // it acts, so the second call finds nothing to do.
        ListBox->OnClick = [this](TObject*) { HighlightChanged(); };
        ListBox->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int, int) {
            HighlightChanged();
        };
        ListBox->OnDblClick = [this](TObject*) {
            GetCommandManager().Execute(int32_t(ListBox->Tag()));
        };
        // Cramped miniatures offer a full preview, painted again at the size it needs.
        Previews = std::make_unique<TListPreviewRegistration>(
            ListBox,
            [this](TPoint P, TListPreviewHit& Hit) {
                // The row must have an entry in Infos, because the hit test works with the sizes
                // noted there when the row was last painted. The placeholder row has no entry and
                // gets no preview.
                const int Index = ListBox->ItemAtPos(P, true);
                if (Index < 0 || Index >= int(Infos.size()) || !ShowsLists()) return false;
                return ListPreviewItemHit(P, Miniature(ListBox->ItemRect(Index)),
                                          Infos[size_t(Index)], ListBox->ClientOrigin(), Hit);
            },
            [this](TCanvas& C, const TListPreviewHit& Hit) {
                // Info is passed as null so that painting the large version does not overwrite the
                // row's own measurements, which the hit test still needs.
                PaintMiniature(Hit.ItemData, nullptr, FullPreviewPaintRect(Hit), C);
            });
    }
    ~TListManager() override {
        // The registered callbacks capture this panel and use its list box, so they are withdrawn
        // before anything else is torn down.
        Previews.reset();
        // Another panel may have put itself in GPanel since, and its entry must survive this
        // destructor.
        if (GPanel == this) GPanel = nullptr;
    }

    TLabel* ShowLbl = nullptr;
    TComboBox* KindCmbBx = nullptr;
    TListBox* ListBox = nullptr;
    // Row i shows Shown[i], and Infos[i] holds what its last painting measured, so the two vectors
    // must keep the same length. The pointers are borrowed: the document owns the lists.
    std::vector<TAutoList*> Shown;
    std::vector<TListPreviewInfo> Infos;
    // The document of the last Refill, not owned.
    TDoc* FDoc = nullptr;
    // The height of the items' titles, above their miniatures (measured by the last paint).
    int32_t TitleHeight = 0;
    std::unique_ptr<TListPreviewRegistration> Previews;

    // The lists shown belong to the command document; after that document closed, before the
    // next refresh, the box shows none of them.
    bool ShowsLists() const {
        // FDoc is compared by address with the command document and is not followed here. A true
        // result is what allows the pointers in Shown to be used.
        return !Shown.empty() && FDoc && FDoc == GetCommandManager().GetCommandDoc();
    }
    // Where an item's miniature goes: below its title.
    TRect Miniature(const TRect& R) const {
        return TRect{R.Left + 4, R.Top + TitleHeight + 4, R.Right - 4, R.Bottom - 4};
    }

    void HighlightChanged() {
        // Stopping when the stored highlight already matches the row saves a refresh of the whole
        // interface on each repeated click.
        if (!FDoc || HighlightedList(*FDoc) == Highlighted()) return;
        SetHighlightedList(*FDoc, Highlighted());
        MainServices().Refresh->RequestUpdateUI();
    }

    TAutoList* Highlighted() const {
        const int I = ListBox->ItemIndex();
        // The placeholder row needs no special case: its index 0 is not below an empty Shown, so
        // the result is null.
        return I >= 0 && I < int(Shown.size()) ? Shown[size_t(I)] : nullptr;
    }

    void Layout() {
        const TListManagerLayout L =
            ComputeListManagerLayout(Height(), Width(), KindCmbBx->Top() + KindCmbBx->Height(),
                                     platform::ScrollBarHeight());
        KindCmbBx->SetBounds(38, 3, std::max(60, Width() - 40), 21);
        ListBox->SetBounds(0, KindCmbBx->Top() + KindCmbBx->Height() + 2, Width(), L.ListHeight);
        // In a very low panel the computed height can shrink to nothing or turn negative. The
        // floor of 40 prevents that, and Refill relies on it when it divides by the item height.
        ListBox->SetItemHeight(std::max(40, L.ItemHeight));
        // A wide panel shows its miniatures in columns, scrolled sideways.
        ListBox->SetColumns(L.Columns > 1 ? L.Columns : 0);
    }

    void Refill(TDoc& Doc) {
        // This must be settled before FDoc is replaced. It decides later whether the selected row
        // still speaks for this document and whether a saved scroll position has to be restored.
        const bool SameDoc = FDoc == &Doc;
        FDoc = &Doc;
        // The kind box follows the option (set elsewhere too, e.g. by reloaded options).
        const int32_t Kind = std::clamp(Options.View.LstMan_ShowLists, 0, 3);
        if (KindCmbBx->ItemIndex() != Kind) KindCmbBx->SetItemIndex(Kind);
        std::vector<TAutoList*> Lists = ListsToShow(Doc, Kind);
        // The lists are compared by address and order. The row count is checked too, because a new
        // box has no rows while an empty result needs one for the placeholder: 0 against 1 forces
        // the first fill.
        const bool Same = Lists == Shown && ListBox->Count() == std::max<int>(1, int(Lists.size()));
        // The row the user chose on this document's list stays the highlighted list.
        if (SameDoc && Same && Highlighted()) SetHighlightedList(Doc, Highlighted());
        TAutoList* Keep = HighlightedList(Doc);
        // A highlighted list the tab no longer shows (filtered out) gives way as a missing one.
        if (Keep && std::find(Lists.begin(), Lists.end(), Keep) == Lists.end()) Keep = nullptr;
        // Without one, the list of the paragraphs at the caret.
        const bool FollowsCaret = !Keep;
        // The caret's list counts only if it passed the filter; otherwise no row is selected. It
        // becomes the selected row here, without being stored as the document's highlight at this
        // point.
        if (!Keep)
            if (TAutoList* AtCaret = Doc.CurParFormat.GetList();
                AtCaret && std::find(Lists.begin(), Lists.end(), AtCaret) != Lists.end())
                Keep = AtCaret;
        // std::exchange reads and clears the flag in one step, so one mark leads to at most one
        // rebuild with unchanged lists.
        if (!Same || std::exchange(GStale, false)) {
            Shown = Lists;
            // The old measurements belong to other rows or outdated definitions, so they are
            // dropped together with the rows. Painting fills them in again.
            Infos.assign(Shown.size(), TListPreviewInfo());
            ListBox->Items().Clear();
            for (size_t i = 0; i < std::max<size_t>(1, Shown.size()); ++i)
                ListBox->Items().Add(Shown.empty() ? "<No list in document>"
                                                   : "List " + std::to_string(i + 1));
            // Without lists the one grey row can't be chosen, and the keys go back to the
            // document.
            if (Shown.empty() && ListBox->Focused()) FocusDocument(Doc);
            ListBox->SetEnabled(!Shown.empty());
        }
        // Shown holds no null entries, since ListsToShow skips them. A null Keep is therefore not
        // found, and the row becomes -1, which clears the selection.
        const auto It = std::find(Shown.begin(), Shown.end(), Keep);
        const int Row = It == Shown.end() ? -1 : int(It - Shown.begin());
        ListBox->SetItemIndex(Row);
        // The document's top row comes back with it; a highlight that follows the caret is
        // brought into view, a whole column at a time when the lists stand in columns.
        TDocPanels& State = DocPanels(Doc);
        // The saved position is applied after the rows have been filled and only on a change of
        // document, so a refresh of the same document does not undo the user's scrolling.
        if (!SameDoc) ListBox->SetTopIndex(State.ListPanelTop);
        if (FollowsCaret && Row >= 0) {
            // The rows that fit in the height of the box, at least one even if the box is lower
            // than a single item. In columns this is also the number of items per column.
            const int32_t Rows = std::max(1, ListBox->ClientHeight() / ListBox->ItemHeight());
            const bool InColumns = ListBox->Columns() > 0;
            const int32_t Top = ListPanelTopFor(Row, ListBox->TopIndex(), InColumns ? Rows : 1,
                                                InColumns ? Rows * ListBox->Columns() : Rows);
            if (Top != ListBox->TopIndex()) ListBox->SetTopIndex(Top);
        }
        // Saved last, after any move made above, so that returning to this document restores what
        // is on screen now.
        State.ListPanelTop = ListBox->TopIndex();
        ListBox->Invalidate();
    }

    void DrawItem(int Index, TRect R, TOwnerDrawState State) {
        TCanvas& C = ListBox->Canvas();
        C.Brush().Style = platform::bsSolid;
        C.Brush().Color = clWindow;
        // The whole row is cleared first because nothing else erases an owner-drawn item, and the
        // text is then written with a clear brush over this background.
        C.FillRect(R);
        C.Font().SetName("Arial");
        C.Font().SetSize(8);
        C.Font().SetColor(clWindowText);
        C.Brush().Style = platform::bsClear;
        // This covers a document without lists as well as a panel whose document is no longer the
        // command document. In both cases no pointer in Shown is touched.
        if (!ShowsLists()) {
            C.Font().SetStyle({});
            C.Font().SetColor(clGrayText);
            C.TextOut(R.Left + 2, R.Top + 2, u"<No list in document>");
            return;
        }
        if (Index < 0 || Index >= int(Shown.size())) return;
        TAutoList* L = Shown[size_t(Index)];
        C.Font().SetStyle({platform::fsBold});
        const std::string Title = "List " + std::to_string(Index + 1);
        C.TextOutA(R.Left + 4, R.Top + 2, Title);
        // Measured while the bold title font is still selected, and before Miniature reads it
        // below. The preview's hit test uses the same value, so it looks for the miniature where
        // it was painted.
        TitleHeight = C.TextHeight(u"Ag");
        if (Options.View.LstMan_ShowLists == 3) {
            // The title's width is taken in bold, before the style is dropped, so that the kind in
            // plain type starts right behind it.
            const int32_t X = R.Left + 4 + C.TextWidth(platform::TStrings::ToWide(Title));
            C.Font().SetStyle({});
            C.TextOutA(X, R.Top + 2,
                       std::string(" (") + KindNames[std::clamp(L->GetKind(), 0, 2)] + ")");
        }
        const TRect P = Miniature(R);
        // Set before painting, because PaintListPreview resets the rest of the record but carries
        // this number over. It later tells the preview callback which list to paint.
        Infos[size_t(Index)].ItemNumber = Index;
        PaintMiniature(Index, &Infos[size_t(Index)], P, C);
        C.Brush().Style = platform::bsSolid;
        C.Brush().Color = clBtnFace;
        // The frame comes after the miniature, whose background fill would otherwise cover it.
        C.FrameRect(P);
        // Pure blue for the highlighted list, kept visible against the window colour.
        C.Brush().Color = (State & platform::odSelected)
                              ? AdjustColorToBackground(TColor(0xFF0000), clWindow)
                              : clBtnFace;
        C.FrameRect(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
    }

    // The miniature of a shown list, with its style names and the indents its paragraphs
    // agree on.
    void PaintMiniature(int Index, TListPreviewInfo* Info, const TRect& P, TCanvas& C) {
        // Checked again because the preview callback arrives with an index from an earlier hit,
        // and the rows may have changed since then.
        if (!ShowsLists() || Index < 0 || Index >= int(Shown.size())) return;
        TAutoList* L = Shown[size_t(Index)];
        TGenerateListPreviewOptions O;
        // The object painted below is a separate one made by ListWithParagraphIndents. The
        // document's own list is passed along so that paragraphs can still be matched by its
        // handle.
        O.List = L;
        if (FDoc->Styles)
            for (int32_t s = 0; s < FDoc->Styles->Count(); ++s) {
                const TStyle& S = (*FDoc->Styles)[s];
                // A style belongs to the list if it stores the list's handle. In a single-level
                // list its name goes to level 0 whatever level the style gives, and a negative
                // level also counts as 0.
                if (S.ParFormat.List == int32_t(L->Handle()))
                    O.StyleNames.emplace_back(
                        S.DisplayName, L->SingleLevel ? 0 : std::max(0, S.ParFormat.ListLevel));
            }
        const std::unique_ptr<TAutoList> Shape = ListWithParagraphIndents(*FDoc, *L);
        PaintListPreview(TListChoice::List, Shape.get(), NotSet, FDoc, Info, O, 0, NotSet, P, C);
    }
};

TDoc* CommandDoc(TCommandManager& M) {
    return M.GetCommandDoc();
}

void FocusDocument(TDoc& Doc) {
    MainServices().Windows->FocusDocWindow(Doc);
}

uint8_t DialogFlags() {
    return Options.View.LstMan_ShowLists == 3 ? ldfGallery : ldfGallery | ldfFixedKind;
}

bool NewListForSelection(TCommandManager& M) {
    TDoc* Doc = CommandDoc(M);
    if (!Doc || !Doc->CanFormatListDirectly()) return true;
    int Kind = Options.View.LstMan_ShowLists;
    if (Kind == 3) {
        // When all kinds are shown, the filter names no kind for the new list. The highlighted
        // list supplies it, and without a highlight it is 0.
        TAutoList* H = HighlightedList(*Doc);
        Kind = H ? std::clamp(H->GetKind(), 0, 2) : 0;
    }
    LoadListGallery(false);
    const TAutoList* Source = ListGallery().DefaultList(Kind);
    if (!Source) return true;
    TListDialogResult R;
    // A cancelled dialog, or one that returns no list, leaves the document untouched.
    if (!ShowListDialog(TListChoice::List, Source, 0, *Doc, "New List Format", 0,
                        TGenerateListPreviewOptions(), DialogFlags(), R) ||
        !R.List)
        return true;
    // The raw pointer is taken before the move empties R.List. The list stays at the same address
    // on the heap, so the pointer remains good after the vector grows, and from then on the
    // document owns the list.
    TAutoList* Use = R.List.get();
    Doc->Lists.push_back(std::move(R.List));
    Doc->PerformOperation(opApplyList, TOpArgs{std::any(Use)});
    return true;
}

bool EditHighlightedList(TCommandManager& M) {
    TDoc* Doc = CommandDoc(M);
    TAutoList* H = Doc ? HighlightedList(*Doc) : nullptr;
    if (!H) return true;
    // The dialog works on a separate object with the indents the paragraphs agree on. The
    // document's list H stays as it is until the operation below runs.
    const std::unique_ptr<TAutoList> Def = ListWithParagraphIndents(*Doc, *H);
    TGenerateListPreviewOptions O;
    O.List = H;
    TListDialogResult R;
    if (!ShowListDialog(TListChoice::List, Def.get(), 0, *Doc, "Edit List Format", 0, O,
                        DialogFlags(), R) ||
        !R.List)
        return true;
    // R keeps ownership, so New is valid only until this function returns. std::any also records
    // the exact type: H goes in as TAutoList* and New as const TAutoList*, and the receiver must
    // ask for just those types.
    const TAutoList* New = R.List.get();
    Doc->PerformOperation(opChangeListDefinition, TOpArgs{std::any(H), std::any(New)});
    return true;
}

} // namespace list_manager
} // namespace

using namespace list_manager;

void MarkListPanelStale() {
    GStale = true;
}

TListManagerLayout ComputeListManagerLayout(int32_t PanelHeight, int32_t ClientWidth,
                                            int32_t KindBoxBottom, int32_t ScrollBarHeight) {
    TListManagerLayout L;
    // The 6 pixels are the gap of 2 above the list box, set in Layout, plus the 4 added to
    // ListHeight below. With a panel height of 530 and a box bottom of 24, 500 remain: 3 rows of
    // 166 and a ListHeight of 502.
    const int32_t Available = PanelHeight - (KindBoxBottom + 6);
    // A panel too low for one full row still gets one, which also keeps the divisions below from
    // dividing by zero.
    L.Rows = std::max(1, Available / RowMinHeight);
    L.ItemHeight = Available / L.Rows;
    if (ClientWidth >= NarrowWidth) {
        L.Columns = ClientWidth / ColumnWidth;
        // The row count stays as it was, so rows can fall below RowMinHeight here. With 450
        // available and a scroll bar of 17, the 3 rows shrink from 150 to 143.
        L.ItemHeight = (Available - ScrollBarHeight - 2) / L.Rows;
    }
    L.ListHeight = L.Rows * L.ItemHeight + 4;
    return L;
}

bool ListPassesFilter(const TAutoList& List, int32_t Filter) {
    return Filter == 3 || List.GetKind() == Filter;
}

std::vector<TAutoList*> ListsToShow(TDoc& Doc, int32_t Kind) {
    std::vector<TAutoList*> Result;
    // Only the document's own lists: a handle that no longer names one of them is skipped.
    const auto Add = [&](TAutoList* L) {
        // Result doubles as the record of lists already taken. A list used by forty paragraphs is
        // added once, at the place of its first one.
        if (!L || !ListPassesFilter(*L, Kind) ||
            std::find(Result.begin(), Result.end(), L) != Result.end())
            return;
        for (const auto& Own : Doc.Lists)
            if (Own.get() == L) {
                Result.push_back(L);
                return;
            }
    };
    // The lists in the order their first paragraphs come, then those only a style uses.
    for (int32_t p = 0; p < Doc.ParCount(); ++p)
        if (const TParFormat& F = Doc.Par(p).ParFormat; F.HasList()) Add(F.GetList());
    if (Doc.Styles)
        for (int32_t s = 0; s < Doc.Styles->Count(); ++s)
            if (const TStyle& S = (*Doc.Styles)[s]; S.HasListFormat()) Add(S.ParFormat.GetList());
    return Result;
}

int32_t ListPanelTopFor(int32_t Highlight, int32_t Top, int32_t RowsPerColumn, int32_t Visible) {
    const int32_t r = std::max(1, RowsPerColumn), v = std::max(1, Visible);
    // Rounding down to a multiple of r lands on the first item of the column: item 4 with 3 rows
    // per column gives 3.
    if (Highlight < Top) return Highlight - Highlight % r;
    if (Highlight >= Top + v) {
        // Need is the smallest top that still shows the item, and it is then rounded up to a whole
        // column. For item 7 with 3 rows per column and 6 visible, Need is 2 and the top becomes
        // 3, which shows items 3 to 8.
        const int32_t Need = std::max(0, Highlight - v + 1);
        return (Need + r - 1) / r * r;
    }
    return Top;
}

TAutoList* HighlightedList(TDoc& Doc) {
    // The highlighted list is kept by its handle: a list that left the document no longer
    // resolves.
    const TObjectHandle H = DocPanels(Doc).ListPanelItem;
    if (H == NoHandle) return nullptr;
    for (const auto& L : Doc.Lists)
        if (L->Handle() == H) return L.get();
    return nullptr;
}

void SetHighlightedList(TDoc& Doc, const TAutoList* List) {
    // Storing the handle instead of the pointer means nothing dangles if the list is deleted
    // later. Null clears the highlight.
    DocPanels(Doc).ListPanelItem = List ? List->Handle() : NoHandle;
}

void SelectListParagraphs(TDoc& Doc) {
    TAutoList* L = HighlightedList(Doc);
    if (!L) return;
    TDocRange Part;
    Doc.GetEditableRange(Part);
    // While a header or footer is edited, the search stays inside its editable range. Otherwise it
    // runs from paragraph 0 up to the one before the last story begins.
    const int32_t Last =
        Doc.EditedHeaderFooter ? Part.To.Par : Doc.StoryFirstPar(StoryCount - 1) - 1;
    const int32_t First = Doc.EditedHeaderFooter ? Part.From.Par : 0;
    bool Any = false;
    for (int32_t p = std::max(0, First); p <= Last && p < Doc.ParCount(); ++p) {
        const TParFormat& F = Doc.Par(p).ParFormat;
        if (!F.HasList() || F.GetList() != L) continue;
        // Any also chooses the flags: the first match passes 0, and the later ones pass 4 | 8.
        Doc.SetSelection(p, 0, p, Doc.Par(p).CharCount(), Any ? 4 | 8 : 0);
        Any = true;
    }
    // Without a match SetSelection was not called, so the user's selection is still as it was when
    // the message appears.
    if (!Any) {
        ShowMsgDlg(NoParagraphsMsg, mtInformation, mbOKOnly);
        return;
    }
    // The loop made one range per paragraph, even for neighbours. They are joined first, so that
    // the current format and the repaint work from the final selection.
    Doc.JoinAdjacentRanges(*Doc.Selection);
    Doc.UpdateCurrentFormat();
    DocLayout(Doc).RepaintView();
    MainServices().Refresh->RequestUpdateUI();
}

void AddListManagerCommands(TPanelCommandWindows& Table) {
    RegisterControlBoardPanel(cbtLists, {[](TWinControl* Sheet) -> TWinControl* {
                                             auto* P = new TListManager(Sheet);
                                             P->SetParent(Sheet);
                                             P->SetAlign(platform::alClient);
                                             return P;
                                         },
                                         [](TWinControl* Panel, TDoc& Doc) {
                                             // The cast is unchecked and relies on Panel being the
                                             // object that the function above created.
                                             auto* P = static_cast<TListManager*>(Panel);
                                             // Layout has to come first, since Refill divides by
                                             // the item height and reads the column count set
                                             // there.
                                             P->Layout();
                                             P->Refill(Doc);
                                         }});
    // This condition is shared by three commands. Their handlers look the list up again instead of
    // relying on it, as the highlight may be gone by the time they run.
    auto Highlighted = [](TCommandManager& M) {
        TDoc* Doc = M.GetCommandDoc();
        return Doc && HighlightedList(*Doc) != nullptr;
    };
    Table.Add(cmSelectListInDocument, {Highlighted, [](TCommandManager& M, const void*) {
                                           if (TDoc* Doc = M.GetCommandDoc())
                                               SelectListParagraphs(*Doc);
                                           return true;
                                       }});
    Table.Add(cmIncludeSelectionInList,
              {[](TCommandManager& M) {
                   TDoc* Doc = M.GetCommandDoc();
                   TAutoList* H = Doc ? HighlightedList(*Doc) : nullptr;
                   // Not met while the current paragraph format already names the highlighted
                   // list.
                   return H && !(Doc->CurParFormat.HasList() && Doc->CurParFormat.GetList() == H);
               },
               [](TCommandManager& M, const void*) {
                   TDoc* Doc = M.GetCommandDoc();
                   TAutoList* H = Doc ? HighlightedList(*Doc) : nullptr;
                   if (!H || !Doc->CanFormatListDirectly()) return true;
                   // A list that a style uses is refused with a message. Either way the focus then
                   // returns to the document.
                   if (Doc->IsListUsedByStyle(H))
                       ShowMsgDlg(StyleControlledMsg, mtInformation, mbOKOnly);
                   else
                       Doc->PerformOperation(opApplyList, TOpArgs{std::any(H)});
                   FocusDocument(*Doc);
                   return true;
               }});
    // There is no condition function here, because NewListForSelection itself checks for a
    // document and for permission to format.
    Table.Add(cmNewListFormatForSelection,
              {nullptr, [](TCommandManager& M, const void*) { return NewListForSelection(M); }});
    Table.Add(cmApplyListTemplateAsNewList,
              {[](TCommandManager& M) {
                   TDoc* Doc = M.GetCommandDoc();
                   TAutoList* H = Doc ? HighlightedList(*Doc) : nullptr;
                   return H && !Doc->IsListFullySelected(H, NotSet);
               },
               [](TCommandManager& M, const void*) {
                   TDoc* Doc = M.GetCommandDoc();
                   TAutoList* H = Doc ? HighlightedList(*Doc) : nullptr;
                   if (!H || !Doc->CanFormatListDirectly()) return true;
                   Doc->PerformOperation(opApplyListCopy, TOpArgs{std::any(H)});
                   // The source list gives up the highlight. If the set of lists has changed, the
                   // next Refill finds none stored and turns to the list at the caret.
                   SetHighlightedList(*Doc, nullptr);
                   FocusDocument(*Doc);
                   return true;
               }});
    Table.Add(cmEditHighlightedList, {Highlighted, [](TCommandManager& M, const void*) {
                                          return EditHighlightedList(M);
                                      }});
    Table.Add(cmRemoveHighlightedList, {Highlighted, [](TCommandManager& M, const void*) {
                                            TDoc* Doc = M.GetCommandDoc();
                                            TAutoList* H = Doc ? HighlightedList(*Doc) : nullptr;
                                            if (!H) return true;
                                            // H must not be used after this call. The stored
                                            // handle needs no clearing: once the list has left the
                                            // document's Lists, HighlightedList finds no match and
                                            // returns null.
                                            Doc->PerformOperation(opDeleteList,
                                                                  TOpArgs{std::any(H)});
                                            FocusDocument(*Doc);
                                            return true;
                                        }});
}

} // namespace mv
