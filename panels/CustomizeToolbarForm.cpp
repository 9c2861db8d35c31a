/*
 * Three modal dialogs for the toolbars, newly added commands and the status bar, with the table
 * entries that open the first and last. The toolbar dialog edits Work, a copy of the manager's
 * settings. Each edit changes Work's command list, refills the list boxes from it and marks the
 * dialog changed; Apply copies Work to the live manager and rebuilds the toolbars. Finish has to
 * run after the modal loop, as it commits on OK and puts Backup back on Cancel. The status bar
 * dialog instead writes each check straight to the options and restores them on Cancel.
 */
#include "panels/CustomizeToolbarForm.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/ToolbarCustomizeRules.h"
#include "panels/UiNames.h"
#include "platform/ui/Graphics.h"
#include "shell/MainServices.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// Index of the toolbar the dialog opens on. ShowCustomizeToolbars loads it before creating the
// form, whose constructor reads it, and Finish updates it only on OK.
int LastCustomizedToolbar = 0;

// The position in this array is also the bit number in Options.View.SBarPanels: "Modified" at
// index 2 is the bit with value 4. Reordering or inserting names would therefore change what
// stored settings mean.
const char* const StatusBarItemNames[13] = {"Caret position (page and section)",
                                            "Caret position (line and column)",
                                            "Modified",
                                            "Insert/Overwrite mode",
                                            "Status icons",
                                            "Current language",
                                            "Spellcheck status",
                                            "Characters without spaces",
                                            "Characters with spaces",
                                            "Words",
                                            "File size",
                                            "Writing time",
                                            "Writing speed"};

namespace customize_toolbar_form {

constexpr int32_t ToolbarsHelpTopic = 22000;
// The rows of the category box: the categories 0-6, then "All Commands" (category 8).
constexpr int ShownCategories = 7, AllCommandsCategory = 8;
// Commands above this one are the combo boxes; their images are the one of this identifier.
constexpr int32_t LastButtonCommand = 199999, ComboImageCommand = 1000000000;
// Geometry of a row's image cell in pixels. The cell spans x 2 to 25, so the text begins at 25 + 3
// = 28.
constexpr int CellWidth = 23, CellHeight = 22, CellLeft = 2, TextGap = 3;
// Horizontal plus vertical pointer travel, in pixels, at which a press turns into a drag.
constexpr int DragThreshold = 4;
const char* const SeparatorText = "Separator";

// Gets back the command that the fill code stored in the row's object pointer; the number itself
// is kept there, so nothing is owned or freed. A row outside the list gives 0.
int32_t RowCommand(TListBox& List, int Index) {
    if (Index < 0 || Index >= List.Items().Count()) return 0;
    return int32_t(reinterpret_cast<intptr_t>(List.Items().Objects(Index)));
}

// Leaves the pen in the given colour, so callers name a colour for every stroke.
void Line(TCanvas& C, TColor Color, int X1, int Y1, int X2, int Y2) {
    C.Pen().Color = Color;
    C.MoveTo(X1, Y1);
    C.LineTo(X2, Y2);
}

} // namespace customize_toolbar_form

namespace ctf = customize_toolbar_form;

// ---- Command lists ---------------------------------------------------------------------------

void DrawCommandListItem(TListBox& List, int Index, const TRect& Rect,
                         const TToolbarSettings& Settings, const TToolbarButtonImages& Images,
                         const std::vector<int32_t>& NewCommands, bool PlainLists) {
    // The caller must have set the brush to the row's background and the font to its text colour,
    // because both are picked up from the canvas here. The text part is painted first, then the
    // image cell over the left edge, and the steps after that drop out early for rows that have
    // less to show.
    TCanvas& C = List.Canvas();
    const int32_t Command = ctf::RowCommand(List, Index);
    const bool Separator = Command == ToolbarSeparator;
    // The separator's value also lies above the button range, so it has to be excluded explicitly
    // or it would be drawn as a combo box.
    const bool Combo = Command > ctf::LastButtonCommand && !Separator;
    const TRect Cell{ctf::CellLeft, Rect.Top + 1, ctf::CellLeft + ctf::CellWidth,
                     Rect.Top + 1 + ctf::CellHeight};
    const int TextLeft = Cell.Right + ctf::TextGap;
    // Saved before anything else changes the brush: it tells whether the row is painted as
    // selected.
    const TColor Selected = C.Brush().Color;
    // The text's background; the whole item for a separator and the combo boxes.
    C.Brush().Color = Selected;
    C.FillRect(TRect{Separator || Combo ? Rect.Left : TextLeft, Rect.Top, Rect.Right, Rect.Bottom});
    const std::string Full =
        Index >= 0 && Index < List.Items().Count() ? List.Items().Strings(Index) : std::string();
    // The width available is what remains right of the image cell, measured with the font now on
    // the canvas, so selection colours and text fitting use the same canvas state.
    const std::string Text = FitItemText(Full, Rect.Right - TextLeft, [&C](const std::string& S) {
        return C.TextWidth(TStrings::ToWide(S));
    });
    const int TextHeight = C.TextHeight(TStrings::ToWide("Ag"));
    // The clear brush keeps the text from painting its own background box; solid is put back at
    // once because the fills and frames below need it.
    C.Brush().Style = bsClear;
    C.TextOutA(TextLeft, Cell.Top + (Cell.Height() - TextHeight) / 2, Text);
    C.Brush().Style = bsSolid;
    // A separator has no image cell, so its selection colour stays across the full width. Every
    // other row goes on to have its left part repainted in the list's own colour.
    if (Separator) return;
    C.Brush().Color = List.Color();
    C.FillRect(TRect{Rect.Left, Rect.Top, TextLeft, Rect.Bottom});
    const int32_t ImageOf = Combo ? ctf::ComboImageCommand : Command;
    int32_t Image = Images.ImageIndexOf(ImageOf);
    // A command with neither image nor text shows the first image; a text button none.
    if (Image < 0 && !Combo && Full.empty()) Image = 0;
    if (Image >= 0 || Combo) {
        // The four strokes give a raised edge, light at left and top and dark at right and bottom.
        // LineTo leaves out its end point, so each stroke starts on the pixel the one before
        // stopped short of, and the last runs to Cell.Left - 1 in order to cover the corner.
        ctf::Line(C, platform::clBtnHighlight, Cell.Left, Cell.Bottom - 1, Cell.Left, Cell.Top);
        ctf::Line(C, platform::clBtnHighlight, Cell.Left, Cell.Top, Cell.Right - 1, Cell.Top);
        ctf::Line(C, clBtnShadow, Cell.Right - 1, Cell.Top, Cell.Right - 1, Cell.Bottom - 1);
        ctf::Line(C, clBtnShadow, Cell.Right - 1, Cell.Bottom - 1, Cell.Left - 1, Cell.Bottom - 1);
    }
    // New commands get a red frame two pixels thick, made of two nested one-pixel frames.
    // PlainLists suppresses it for a list in which it would mark every row.
    if (!PlainLists &&
        std::find(NewCommands.begin(), NewCommands.end(), Command) != NewCommands.end()) {
        C.Brush().Color = platform::clRed;
        C.FrameRect(Cell);
        C.FrameRect(TRect{Cell.Left + 1, Cell.Top + 1, Cell.Right - 1, Cell.Bottom - 1});
        C.Brush().Color = List.Color();
    }
    // Rows without an image end here, after their frame, so a combo box whose image is not found
    // still shows an empty raised cell.
    if (Image < 0) return;
    platform::TImageList* Strip = Images.Images();
    if (Settings.LargeButtons && Images.LargeImages()) {
        // The large images are drawn from the 16 x 16 strip: the cell keeps its size.
        Strip = Images.Images();
    }
    // The index is checked against the strip because it comes from a separate lookup. The 16-pixel
    // image is centred by whole-number division: (23 - 16) / 2 and (22 - 16) / 2 both give 3
    // pixels from the cell's left and top.
    if (Strip && Image < Strip->Count())
        Strip->Draw(C, Cell.Left + (ctf::CellWidth - 16) / 2, Cell.Top + (ctf::CellHeight - 16) / 2,
                    Image);
    // The highlight and font colour tools show their colour below the image, as on the toolbar.
    if ((Command == cmToolHighlight || Command == cmToolFontColor) && ToolbarManagerExists())
        DrawToolColorBar(C, Cell, Command, GetToolbarManager().Host().ToolColor(Command));
}

// Returns the row's full text when it is too long for the list, and an empty string when it fits
// or the point is on no row.
std::string LongItemHint(TListBox& List, int X, int Y) {
    const int Index = List.ItemAtPos(TPoint{X, Y}, true);
    if (Index < 0) return {};
    const std::string Text = List.Items().Strings(Index);
    int Room = List.Width();
    // Whole rows that fit; the test on the item height avoids a division by zero. With 24-pixel
    // rows a list 244 high shows 10, so an eleventh entry takes the scroll bar's width off the
    // room.
    const int Shown = List.ItemHeight() > 0 ? List.Height() / List.ItemHeight() : 0;
    if (List.Items().Count() > Shown) Room -= 17; // the vertical scroll bar
    // The 29 pixels allow for the image cell and gap before the text. In a list 244 wide with a
    // scroll bar the room is 227, so a text of 198 pixels gets a hint and one of 197 does not.
    return List.Canvas().TextWidth(TStrings::ToWide(Text)) + 29 >= Room ? Text : std::string();
}

// ---- The Toolbars dialog ---------------------------------------------------------------------

TCustomizeToolbarForm::TCustomizeToolbarForm(TComponent* AOwner, TCommandManager& Commands,
                                             TToolbarManager& Toolbars)
    : TStdDlgForm(AOwner), FCommands(Commands), FToolbars(Toolbars) {
    // Holds back the change handlers of the two combo boxes and the tabs until everything is
    // filled; they would otherwise refill lists or switch toolbars during construction.
    FUpdating = true;
    SetCaption("Toolbars");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(600, 440);
    SetHelpTopic(ctf::ToolbarsHelpTopic);
    DlgButtons()->SetButtonIndexes("021");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Apply = DlgButtons()->ButtonsByKind(dbkApply)) Apply->SetCaption("A&pply");

    // Only the tab strip is used: the control is 24 pixels high and its pages stay empty. The
    // controls below belong to the form itself, so both tabs share them and PageChange just
    // reloads their contents.
    SetPages = dlgparts::Make<TPageControl>(this, this, 8, 8, 584, 24);
    for (const char* Name : {"Main toolbars", "Alternative toolbars"}) {
        auto* Page = new TTabSheet(this);
        Page->SetPageControl(SetPages);
        Page->SetCaption(Name);
    }
    auto* CategoryLbl = dlgparts::Make<TLabel>(this, this, 8, 40, 200, 15, "C&ategories:");
    CategoryCmb = dlgparts::Make<TComboBox>(this, this, 8, 56, 250, 21);
    CategoryCmb->SetStyle(csDropDownList);
    CategoryLbl->SetFocusControl(CategoryCmb);
    auto* ToolbarLbl = dlgparts::Make<TLabel>(this, this, 330, 40, 200, 15, "&Toolbars:");
    ToolbarCmb = dlgparts::Make<TComboBox>(this, this, 330, 56, 220, 21);
    ToolbarCmb->SetStyle(csDropDownList);
    ToolbarLbl->SetFocusControl(ToolbarCmb);

    auto* AvailableBox =
        dlgparts::Make<TGroupBox>(this, this, 8, 84, 260, 270, "Available commands");
    AvailableLst = dlgparts::Make<TListBox>(AvailableBox, AvailableBox, 8, 18, 244, 244);
    // The buttons between the lists come between them in the tab order too.
    RemoveBtn = dlgparts::Make<TButton>(this, this, 276, 180, 38, 25, "<<");
    AddBtn = dlgparts::Make<TButton>(this, this, 276, 212, 38, 25, ">>");
    auto* InstalledBox =
        dlgparts::Make<TGroupBox>(this, this, 322, 84, 236, 270, "Installed commands");
    InstalledLst = dlgparts::Make<TListBox>(InstalledBox, InstalledBox, 8, 18, 220, 244);
    for (TButton* B : {RemoveBtn, AddBtn})
        B->Font().SetStyle(platform::TFontStyles{platform::fsBold});
    UpBtn = dlgparts::Make<TButton>(this, this, 564, 180, 28, 25, "\xAD");
    DownBtn = dlgparts::Make<TButton>(this, this, 564, 212, 28, 25, "\xAF");
    // The two captions are character codes of the Symbol font, so caption and font have to be
    // changed together.
    for (TButton* B : {UpBtn, DownBtn})
        B->Font().SetName("Symbol");
    HotKeysChk =
        dlgparts::Make<TCheckBox>(this, this, 8, 362, 300, 19, "Show &hot keys in toolbar hints");
    DblCtrlChk =
        dlgparts::Make<TCheckBox>(this, this, 8, 384, 300, 19, "Double &Ctrl switches toolbars");
    RestoreBtn = dlgparts::Make<TButton>(this, this, 440, 362, 152, 25, "&Restore Default");

    for (TListBox* L : {AvailableLst, InstalledLst}) {
        L->SetStyle(lbOwnerDrawFixed);
        L->SetItemHeight(CommandListItemHeight);
        L->SetShowHint(true);
        L->OnDrawItem = [this, L](TWinControl*, int Index, const TRect& R, TOwnerDrawState S) {
            // Brush and font must be set before the call to DrawCommandListItem, which takes the
            // row's colours from the canvas.
            L->Canvas().Brush().Color = (S & platform::odSelected) ? clHighlight : clWindow;
            L->Canvas().Font().SetColor((S & platform::odSelected) ? clHighlightText
                                                                   : clWindowText);
            DrawCommandListItem(*L, Index, R, Work, FToolbars.GetButtonImages(),
                                FCommands.NewCommands, false);
            // The drop place: a line over the row the drag would insert before.
            if (L == InstalledLst && DropRow >= 0 && (Index == DropRow || DropRow == Index + 1)) {
                // The mark is shared by the two rows at the insertion point. With DropRow 3, row 3
                // paints its top two pixels and row 2 its bottom two. When the drop is after the
                // last entry, only that last row paints.
                const int Y = Index == DropRow ? R.Top : R.Bottom - 2;
                L->Canvas().Brush().Color = clWindowText;
                L->Canvas().FillRect(TRect{R.Left, Y, R.Right, Y + 2});
            }
        };
        L->OnHintShow = [L](TObject*, platform::THintInfo& Info) {
            Info.Hint = TStrings::ToWide(LongItemHint(*L, Info.CursorPos.X, Info.CursorPos.Y));
        };
        L->OnMouseDown = [this, L](TObject*, platform::TMouseButton B, TShiftState, int X, int Y) {
            if (B == platform::mbLeft) MouseDown(L, X, Y);
        };
        L->OnMouseMove = [this, L](TObject*, TShiftState S, int X, int Y) {
            if (S.Contains(platform::ssLeft)) MouseMove(L, X, Y);
        };
        L->OnMouseUp = [this, L](TObject*, platform::TMouseButton B, TShiftState, int X, int Y) {
            if (B == platform::mbLeft) MouseUp(L, X, Y);
        };
        L->OnClick = [this](TObject*) { UpdateButtons(); };
    }
    AvailableLst->OnDblClick = [this](TObject*) { AddClick(); };
    InstalledLst->OnDblClick = [this](TObject*) { RemoveClick(); };
    AddBtn->OnClick = [this](TObject*) { AddClick(); };
    RemoveBtn->OnClick = [this](TObject*) { RemoveClick(); };
    UpBtn->OnClick = [this](TObject*) { MoveClick(-1); };
    DownBtn->OnClick = [this](TObject*) { MoveClick(1); };
    RestoreBtn->OnClick = [this](TObject*) { RestoreClick(); };
    CategoryCmb->OnChange = [this](TObject*) {
        if (!FUpdating) CategoryChange();
    };
    ToolbarCmb->OnChange = [this](TObject*) {
        if (!FUpdating) ToolbarChange();
    };
    SetPages->OnChange = [this](TObject*) {
        if (!FUpdating) PageChange();
    };

    // Box rows and category numbers agree for 0 to 6 only. Row 7 takes its name from index 8,
    // which is why FillAvailable recognises it by its row and not by its category.
    for (int I = 0; I < ctf::ShownCategories; ++I)
        CategoryCmb->Items().Add(std::string(CommandCategoryNames[size_t(I)]));
    CategoryCmb->Items().Add(std::string(CommandCategoryNames[ctf::AllCommandsCategory]));
    CategoryCmb->SetItemIndex(0);
    for (int I = 0; I < StoredToolbarCount; ++I)
        ToolbarCmb->Items().Add(ToolbarCaption(I));
    // Two separate copies: Work takes the edits, Backup stays as the state to return to on Cancel.
    // Both must be filled before the lists, which read Work.
    Work.Assign(FToolbars.Settings);
    Backup.Assign(FToolbars.Settings);
    Work.AlternativeSet = Backup.AlternativeSet = FToolbars.Settings.AlternativeSet;
    SetPages->SetActivePageIndex(Work.AlternativeSet ? 1 : 0);
    // The remembered index may not match an existing toolbar, in which case the first one is
    // shown. It has to be selected before FillInstalled, which asks the combo box for the current
    // toolbar.
    const int First = LastCustomizedToolbar >= 0 && LastCustomizedToolbar < StoredToolbarCount
                          ? LastCustomizedToolbar
                          : 0;
    ToolbarCmb->SetItemIndex(First);
    HotKeysChk->SetChecked(Work.ShowHotKeys);
    DblCtrlChk->SetChecked(Work.DblCtrl);
    FillInstalled(0);
    FillAvailable(0);
    FUpdating = false;
    UpdateButtons();
}

TCustomizeToolbarForm::~TCustomizeToolbarForm() = default;

int TCustomizeToolbarForm::CurrentToolbar() const {
    // With nothing selected the index is -1 and becomes 0, so callers always get a valid toolbar
    // number.
    return std::clamp(ToolbarCmb->ItemIndex(), 0, StoredToolbarCount - 1);
}

// Returns a reference into Work, so changes made through it are edits of the working copy and
// leave the live toolbars alone until Apply.
TToolbarCommandList& TCustomizeToolbarForm::Installed() {
    return Work.Toolbar(CurrentToolbar()).ActiveCommands();
}

// Rebuilds the left list for the chosen category and the current toolbar, then selects the row
// RowToKeep gives for Keep. AvailableRows is replaced here, so a caller that needs a command from
// the old rows must read it first.
void TCustomizeToolbarForm::FillAvailable(int32_t Keep) {
    const int Row = CategoryCmb->ItemIndex();
    const bool All = Row == ctf::ShownCategories;
    // One bit for each category: row 3 gives 8, no selection gives 0, and "All Commands" gives (1
    // << 7) - 1 = 127, the bits of categories 0 to 6.
    const uint32_t Set = All ? (1u << ctf::ShownCategories) - 1 : (Row >= 0 ? 1u << Row : 0u);
    std::vector<TCommandManager::TCategoryCommand> Listed;
    FCommands.ListCategoryCommands(Listed, Set);
    // Sorted by hint only when the categories are mixed; a single category keeps the order the
    // command manager lists it in. The stable sort keeps equal hints in their listed order.
    if (All)
        std::stable_sort(Listed.begin(), Listed.end(),
                         [](const auto& A, const auto& B) { return A.Hint < B.Hint; });
    std::vector<TToolbarListCommand> Category;
    for (const auto& C : Listed)
        Category.push_back({C.Command, C.Hint});
    AvailableRows = AvailableToolbarCommands(Category, Installed());
    // The former value is put back at the end instead of false, because the constructor calls this
    // while its own guard must stay on.
    const bool Was = FUpdating;
    FUpdating = true;
    AvailableLst->Items().BeginUpdate();
    AvailableLst->Items().Clear();
    // List box rows are added in the order of AvailableRows, so a row index is valid for both.
    // AddClick and the drop code depend on this.
    for (int32_t Command : AvailableRows) {
        std::string Text = ctf::SeparatorText;
        if (Command != ToolbarSeparator)
            for (const auto& C : Category)
                if (C.Command == Command) Text = C.Hint;
        AvailableLst->Items().AddObject(Text, reinterpret_cast<void*>(intptr_t(Command)));
    }
    AvailableLst->Items().EndUpdate();
    AvailableLst->SetItemIndex(RowToKeep(AvailableRows, Keep));
    FUpdating = Was;
}

// Shows the working list of the current toolbar. Select is clamped to the entries: 5 in a list of
// three selects row 2, and an empty list selects nothing.
void TCustomizeToolbarForm::FillInstalled(int Select) {
    const TToolbarCommandList& List = Installed();
    InstalledLst->Items().BeginUpdate();
    InstalledLst->Items().Clear();
    for (int32_t Command : List) {
        const std::string Text = Command == ToolbarSeparator
                                     ? ctf::SeparatorText
                                     : FCommands.GetCommandHint(Command, false);
        InstalledLst->Items().AddObject(Text, reinterpret_cast<void*>(intptr_t(Command)));
    }
    InstalledLst->Items().EndUpdate();
    InstalledLst->SetItemIndex(List.empty() ? -1 : std::clamp(Select, 0, int(List.size()) - 1));
}

// Needs both lists filled already. The arrows follow the selected row: in a list of three, row 0
// cannot go up and row 2 cannot go down, and without a selection both are off.
void TCustomizeToolbarForm::UpdateButtons() {
    const int Count = InstalledLst->Items().Count();
    const int Row = InstalledLst->ItemIndex();
    AddBtn->SetEnabled(AvailableLst->ItemIndex() >= 0);
    RemoveBtn->SetEnabled(Count > 0);
    UpBtn->SetEnabled(Row > 0);
    DownBtn->SetEnabled(Row >= 0 && Row < Count - 1);
}

// Called last by each edit, after the lists are refilled, so the buttons reflect the new rows.
// Changed makes OK apply the working copy.
void TCustomizeToolbarForm::Edited() {
    Changed = true;
    UpdateButtons();
}

// Inserts the selected available command before the selected installed one, or at the top when
// none is selected.
void TCustomizeToolbarForm::AddClick() {
    const int Row = AvailableLst->ItemIndex();
    if (Row < 0 || Row >= int(AvailableRows.size())) return;
    const int32_t Command = AvailableRows[size_t(Row)];
    const int Before = std::max(InstalledLst->ItemIndex(), 0);
    const int At = InsertToolbarEntry(Installed(), Command, Before);
    FillInstalled(At);
    int32_t Keep = Command;
    if (Command != ToolbarSeparator) {
        // The selection moves on to the next entry (the previous one after the last).
        const size_t R = size_t(Row);
        // Chosen from the old rows before FillAvailable replaces them. Adding row 1 of three moves
        // on to row 2; adding row 2, the last, goes back to row 1. A separator stays selected, so
        // several can be added in a row.
        Keep = R + 1 < AvailableRows.size() ? AvailableRows[R + 1]
               : R > 0                      ? AvailableRows[R - 1]
                                            : ToolbarSeparator;
    }
    FillAvailable(Keep);
    Edited();
}

void TCustomizeToolbarForm::RemoveClick() {
    const int Row = InstalledLst->ItemIndex();
    TToolbarCommandList& List = Installed();
    if (Row < 0 || Row >= int(List.size())) return;
    // Copied before the entry is erased; it is then passed as the row to keep, so that a command
    // returning to the left list is selected there.
    const int32_t Command = List[size_t(Row)];
    FillInstalled(RemoveToolbarEntry(List, Row));
    FillAvailable(Command);
    Edited();
}

void TCustomizeToolbarForm::MoveClick(int Delta) {
    const int Row = InstalledLst->ItemIndex();
    TToolbarCommandList& List = Installed();
    const int To = Row + Delta;
    // Row needs its own test: with no selection it is -1, and moving down would give a target of
    // 0, which passes the range check. The left list is not refilled, as a swap leaves the same
    // commands installed.
    if (Row < 0 || To < 0 || To >= int(List.size())) return;
    std::swap(List[size_t(Row)], List[size_t(To)]);
    FillInstalled(To);
    Edited();
}

// Row is the source row in whichever list the drag began; To is the installed row to insert
// before. Moving within the installed list leaves the left list alone, while a new entry refills
// it with the dragged command kept, not moved on as in AddClick.
void TCustomizeToolbarForm::DropOnInstalled(bool FromInstalled, int Row, int To) {
    TToolbarCommandList& List = Installed();
    if (FromInstalled) {
        if (Row < 0 || Row >= int(List.size()) || DropChangesNothing(Row, To)) return;
        FillInstalled(MoveToolbarEntry(List, Row, To));
        Edited();
        return;
    }
    if (Row < 0 || Row >= int(AvailableRows.size())) return;
    const int32_t Command = AvailableRows[size_t(Row)];
    FillInstalled(InsertToolbarEntry(List, Command, To));
    FillAvailable(Command);
    Edited();
}

void TCustomizeToolbarForm::DropOnAvailable(int Row) {
    if (Row < 0 || Row >= int(Installed().size())) return;
    // RemoveClick works on the selection, so the dragged row is selected first.
    InstalledLst->SetItemIndex(Row);
    RemoveClick();
}

// Only records a possible drag. A press below the last entry gives row -1, which MouseMove then
// ignores.
void TCustomizeToolbarForm::MouseDown(TListBox* List, int X, int Y) {
    FDrag = TDrag{};
    FDrag.Source = List;
    FDrag.Row = List->ItemAtPos(TPoint{X, Y}, true);
    FDrag.Start = TPoint{X, Y};
}

void TCustomizeToolbarForm::MouseMove(TListBox* List, int X, int Y) {
    if (FDrag.Source != List || FDrag.Row < 0) return;
    // Three pixels across and one down make 4 and start the drag. Once started, the distance is no
    // longer tested, so moving back to the starting point does not end it.
    if (!FDrag.Dragging &&
        std::abs(X - FDrag.Start.X) + std::abs(Y - FDrag.Start.Y) < ctf::DragThreshold)
        return;
    FDrag.Dragging = true;
    // The mouse position is relative to the list where the drag began, so it is converted by way
    // of the screen to the installed list, the one that takes insertions.
    const TPoint P = InstalledLst->ScreenToClient(List->ClientToScreen(TPoint{X, Y}));
    const int Count = InstalledLst->Items().Count();
    int Drop = -1;
    if (P.X >= 0 && P.X < InstalledLst->Width()) {
        // Only the horizontal position is tested before this, so the list can also scroll while
        // the pointer is above or below it. The insertion row is worked out afterwards, from the
        // new top row.
        const int Top = AutoScrollTop(InstalledLst->TopIndex(), P.Y, InstalledLst->Height(),
                                      CommandListItemHeight, Count);
        if (Top != InstalledLst->TopIndex()) InstalledLst->SetTopIndex(Top);
        if (P.Y >= 0 && P.Y < InstalledLst->Height()) {
            Drop = InsertionRow(InstalledLst->TopIndex(), P.Y, CommandListItemHeight, Count);
            // A place that would leave the entry where it is counts as no drop, so no line is
            // shown for it.
            if (List == InstalledLst && DropChangesNothing(FDrag.Row, Drop)) Drop = -1;
        }
    }
    // Repaints only when the drop place changes, not on each mouse move.
    if (Drop != DropRow) {
        DropRow = Drop;
        InstalledLst->Invalidate();
    }
}

void TCustomizeToolbarForm::MouseUp(TListBox* List, int X, int Y) {
    // The drag state is copied and cleared, and the drop line removed, before any drop is carried
    // out, so the refilled lists are not painted with the old mark.
    const TDrag D = FDrag;
    FDrag = TDrag{};
    const int Drop = DropRow;
    if (DropRow >= 0) {
        DropRow = -1;
        InstalledLst->Invalidate();
    }
    // A press and release without a drag is a plain click and changes nothing here.
    if (D.Source != List || !D.Dragging) return;
    if (Drop >= 0) {
        DropOnInstalled(List == InstalledLst, D.Row, Drop);
        return;
    }
    // An installed entry let go over the available list goes off the toolbar.
    const TPoint P = AvailableLst->ScreenToClient(List->ClientToScreen(TPoint{X, Y}));
    if (List == InstalledLst && P.X >= 0 && P.Y >= 0 && P.X < AvailableLst->Width() &&
        P.Y < AvailableLst->Height())
        DropOnAvailable(D.Row);
}

void TCustomizeToolbarForm::ToolbarChange() {
    const int Row = AvailableLst->ItemIndex();
    // Read before FillAvailable replaces the rows, so that the same command can stay selected for
    // the other toolbar.
    const int32_t Keep =
        Row >= 0 && Row < int(AvailableRows.size()) ? AvailableRows[size_t(Row)] : 0;
    FillInstalled(0);
    FillAvailable(Keep);
    UpdateButtons();
}

void TCustomizeToolbarForm::CategoryChange() {
    FillAvailable(0);
    UpdateButtons();
}

void TCustomizeToolbarForm::PageChange() {
    const bool Alternative = SetPages->ActivePageIndex() == 1;
    // Takes effect on the live toolbars at once, without waiting for Apply. Backup takes the new
    // value as well, so going back to it on Cancel leaves the chosen set in place. Unapplied edits
    // remain in Work.
    if (Alternative != FToolbars.Settings.AlternativeSet) FToolbars.SwitchToolbars();
    Work.AlternativeSet = Backup.AlternativeSet = FToolbars.Settings.AlternativeSet;
    ToolbarChange();
}

// Makes the working copy live. The settings go in first, since the image loading and the rebuild
// after them use the manager's settings. Applied tells Finish that Cancel now has something to
// undo, and clearing Changed spares OK a second rebuild when nothing else was edited.
void TCustomizeToolbarForm::Apply() {
    FToolbars.Settings.Assign(Work);
    Applied = true;
    Changed = false;
    FToolbars.GetButtonImages().LoadImages(FToolbars.Settings.LargeButtons);
    FToolbars.RebuildToolbars();
    FToolbars.UpdateToolbarStates();
    FToolbars.RepaintToolbars();
    // Work is read back so that it matches the settings as they stand after the rebuild. The lists
    // are then refilled from it with their selections kept.
    Work.Assign(FToolbars.Settings);
    const int Installed = InstalledLst->ItemIndex();
    const int Available = AvailableLst->ItemIndex();
    FillInstalled(std::max(Installed, 0));
    FillAvailable(Available >= 0 && Available < int(AvailableRows.size())
                      ? AvailableRows[size_t(Available)]
                      : 0);
    UpdateButtons();
}

// Applies the defaults straight away instead of leaving them as an edit. Cancel can still undo
// this, because Backup is untouched and Applied is set.
void TCustomizeToolbarForm::RestoreClick() {
    Work.SetDefaults();
    Apply();
}

void TCustomizeToolbarForm::Finish(bool Ok) {
    if (Ok) {
        // The two check boxes do not set Changed, so they are compared with Work here. When
        // nothing differs, OK leaves the toolbars as they are.
        if (Changed || HotKeysChk->Checked() != Work.ShowHotKeys ||
            DblCtrlChk->Checked() != Work.DblCtrl) {
            Work.ShowHotKeys = HotKeysChk->Checked();
            Work.DblCtrl = DblCtrlChk->Checked();
            Apply();
        }
        LastCustomizedToolbar = CurrentToolbar();
    } else if (Applied) {
        // Reached only if Apply ran while the dialog was open; otherwise the live settings were
        // not edited and dropping Work is enough.
        Work.Assign(Backup);
        Apply();
    }
}

void TCustomizeToolbarForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    // Only the Apply button needs work here, as OK and Cancel are settled by Finish once the
    // dialog has closed. The check boxes are copied first because Apply takes everything from
    // Work.
    if (B && B->Kind() == dbkApply) {
        Work.ShowHotKeys = HotKeysChk->Checked();
        Work.DblCtrl = DblCtrlChk->Checked();
        Apply();
    }
}

bool ShowCustomizeToolbars(TCommandManager& Commands, TToolbarManager& Toolbars) {
    // While the dialog runs every button shows enabled and up.
    struct TCustomizing {
        explicit TCustomizing(TToolbarManager& M) : Toolbars(M) {
            Toolbars.Customizing = true;
            Toolbars.UpdateToolbarStates();
        }
        ~TCustomizing() {
            Toolbars.Customizing = false;
            Toolbars.UpdateToolbarStates();
        }
        TToolbarManager& Toolbars;
    } Customizing(Toolbars);
    LastCustomizedToolbar = Toolbars.CustomizePage;
    std::unique_ptr<TCustomizeToolbarForm> Form(
        TForm::Create<TCustomizeToolbarForm>(nullptr, Commands, Toolbars));
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Must run while the form still exists, as it reads the check boxes and the selected toolbar.
    // On Cancel the remembered toolbar is unchanged, so the same value goes back to CustomizePage.
    Form->Finish(Ok);
    Toolbars.CustomizePage = LastCustomizedToolbar;
    return Ok;
}

// ---- The New Commands dialog -----------------------------------------------------------------

TNewCmdFrm::TNewCmdFrm(TComponent* AOwner, TCommandManager& Commands) : TStdDlgForm(AOwner) {
    SetCaption("New Commands");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(460, 420);
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
    auto* Intro =
        dlgparts::Make<TLabel>(this, this, 8, 8, 444, 30,
                               "This version of Mervolin introduces the following new commands:");
    Intro->SetWordWrap(true);
    Intro->Font().SetStyle(platform::TFontStyles{platform::fsBold});
    CommandsLst = dlgparts::Make<TListBox>(this, this, 8, 40, 444, 24 * 8 + 4);
    CommandsLst->SetStyle(lbOwnerDrawFixed);
    CommandsLst->SetItemHeight(CommandListItemHeight);
    for (int32_t Command : Commands.NewCommands)
        CommandsLst->Items().AddObject(Commands.GetCommandHint(Command, false, true),
                                       reinterpret_cast<void*>(intptr_t(Command)));
    CommandsLst->OnDrawItem = [this, &Commands](TWinControl*, int Index, const TRect& R,
                                                TOwnerDrawState S) {
        // The settings and button images come from the toolbar manager; while there is none, the
        // rows stay unpainted.
        if (!ToolbarManagerExists()) return;
        TToolbarManager& M = GetToolbarManager();
        CommandsLst->Canvas().Brush().Color = (S & platform::odSelected) ? clHighlight : clWindow;
        CommandsLst->Canvas().Font().SetColor((S & platform::odSelected) ? clHighlightText
                                                                         : clWindowText);
        // Every command here is new: no red frames.
        DrawCommandListItem(*CommandsLst, Index, R, M.Settings, M.GetButtonImages(),
                            Commands.NewCommands, true);
    };
    if (CommandsLst->Items().Count() > 0) CommandsLst->SetItemIndex(0);
    auto* Help = dlgparts::Make<TLabel>(
        this, this, 8, 248, 444, 130,
        "These new commands can be placed on the toolbars or added to the main menus of "
        "Mervolin. They can also be associated with hot keys.\r\rTo customize the Mervolin main "
        "menus, toolbars, or hot keys, please choose the \"Menus...\", \"Toolbars...\" or \"Hot "
        "Keys...\" command respectively from the \"Tools\" menu of Mervolin.");
    Help->SetWordWrap(true);
}

void ShowNewCommands(TCommandManager& Commands) {
    // With no new commands the dialog is not shown at all.
    if (Commands.NewCommands.empty()) return;
    std::unique_ptr<TNewCmdFrm> Form(TForm::Create<TNewCmdFrm>(nullptr, Commands));
    Form->ShowModal();
}

// ---- The Status Bar dialog -------------------------------------------------------------------

TCustomizeStatusBar::TCustomizeStatusBar(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Status Bar");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(330, 300);
    auto* Lbl = dlgparts::Make<TLabel>(
        this, this, 8, 8, 314, 30,
        "&Check the items that you would like to be displayed on the status bar:");
    Lbl->SetWordWrap(true);
    Lbl->Font().SetStyle(platform::TFontStyles{platform::fsBold});
    // Its width stays the dialog's: the bold text wraps within it.
    Lbl->SetAutoSize(false);
    // Sets the intended bounds again, since the label may have resized itself while automatic
    // sizing was on.
    Lbl->SetBounds(8, 8, 314, 30);
    ItemsLst = dlgparts::Make<platform::TCheckListBox>(this, this, 8, 42, 314, 216);
    Lbl->SetFocusControl(ItemsLst);
    // Kept for Cancel, because the checks change the options while the dialog is open.
    KeptPanels = Options.View.SBarPanels;
    for (size_t I = 0; I < std::size(StatusBarItemNames); ++I) {
        ItemsLst->Items().Add(StatusBarItemNames[I]);
        ItemsLst->SetChecked(int(I), (KeptPanels >> I) & 1);
    }
    ItemsLst->SetItemIndex(0);
    ItemsLst->OnClickCheck = [this](TObject*) { CheckChange(); };
}

// Rebuilds the whole set from the list on each change and requests a refresh, so the status bar
// follows while the dialog is still open. Thirteen rows use bits 0 to 12, which fit the 16-bit
// value.
void TCustomizeStatusBar::CheckChange() {
    uint16_t Set = 0;
    for (int I = 0; I < ItemsLst->Items().Count(); ++I)
        if (ItemsLst->Checked(I)) Set |= uint16_t(1u << I);
    Options.View.SBarPanels = Set;
    MainServices().Refresh->RequestUpdateUI();
}

void TCustomizeStatusBar::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    // Cancel puts the kept set back and requests another refresh. OK needs no step of its own, as
    // the options already hold the choice.
    if (B && B->Kind() == dbkCancel) {
        Options.View.SBarPanels = KeptPanels;
        MainServices().Refresh->RequestUpdateUI();
    }
}

void AddCustomizeToolbarCommands(TPanelCommandWindows& Table) {
    // The first function requires an existing toolbar manager, which the second one then fetches
    // without testing. The second returns true however the dialog was closed.
    Table.Add(cmCustomizeToolbars, {[](TCommandManager& Manager) {
                                        return ToolbarManagerExists() &&
                                               ToolbarCommandsUsable(Manager);
                                    },
                                    [](TCommandManager& Manager, const void*) {
                                        ShowCustomizeToolbars(Manager, GetToolbarManager());
                                        return true;
                                    }});
    Table.Add(cmCustomizeStatusBar, {[](TCommandManager&) { return true; },
                                     [](TCommandManager&, const void*) {
                                         ShowModalDialog<TCustomizeStatusBar>();
                                         return true;
                                     }});
}

} // namespace mv
