/*
 * Runs the side board of a document window: a row of tab buttons, one sheet per tab with a panel
 * and a small command toolbar, and a draggable right edge. TControlBoardHost::Update shows or
 * hides the board and creates it at the first showing; the board in turn builds a tab's sheet when
 * that tab is first active. Panels other than the headings map come from makers that must be
 * registered before the board is created. The active tab and the width live in Options.View, which
 * both classes read. The heading commands at the end rebuild the document's heading items, change
 * or use them, then update the map.
 */
#include "panels/ControlBoardForm.h"

#include "panels/ListGallery.h"

#include "panels/InsertSymbolFrm.h"

#include <algorithm>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "layout/DocLayout.h"
#include "panels/BookmarkForm.h"
#include "panels/BulPicSize.h"
#include "panels/ClipLibPanel.h"
#include "panels/DocMapItems.h"
#include "panels/DocMapView.h"
#include "panels/FormatPalForm.h"
#include "panels/ListGallery.h"
#include "panels/PanelCommands.h"
#include "panels/SectionPanel.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// Indexed by tab, in the same order as ControlBoardTabCommands and BoardTabImages. The first
// letter also serves as the button's caption when its image is missing.
const std::array<const char*, ControlBoardTabCount> ControlBoardTabCaptions = {
    "Headings", "Bookmarks", "Sections", "Styles", "Lists", "Format Palette", "Clip Library"};

// Each row is a tab's toolbar from left to right. A 0 ends the row, so commands placed after one
// would not appear; 2147483647 leaves a gap of 8 pixels.
const std::array<std::array<int32_t, 7>, ControlBoardTabCount> ControlBoardTabCommands = {{
    {6582, 6583, 6570, 6571, 6575, 6580, 6581},
    {4531, 4532, 4533, 4536, 4534, 4535, 4530},
    {15670, 15664, 15662, 15663, 15661, 0, 0},
    {9600, 9601, 9610, 9609, 9625, 9615, 9620},
    {9332, 9333, 9334, 9335, 9331, 9330, 0},
    {15800, 706, 15810, 15820, 15825, 2147483647, 15830},
    {5200, 5210, 5212, 5205, 5213, 5250, 5215},
}};

namespace {

// The tab buttons need 170 pixels: the last one starts at 4 + 22 * 6 + 12 = 148 and is 22 wide.
// More tabs or wider buttons would need a larger minimum.
constexpr int32_t BoardMinWidth = 172;
constexpr int32_t BoardButtonSize = 22;
constexpr int32_t BoardButtonsHeight = 27;
constexpr int32_t BoardToolbarHeight = 24;
// Must equal the gap value written in ControlBoardTabCommands, or CreateTabToolbar would make a
// button of it.
constexpr int32_t BoardSeparator = 2147483647;

// The host constructed last, not owned. It is null before the first host and after that host is
// destroyed.
TControlBoardHost* GBoardHost = nullptr;

// The array is created at the first call, so a panel can register during static initialization
// whatever the order of the source files. The Headings slot stays empty because the board builds
// that panel itself.
std::array<TControlBoardPanel, ControlBoardTabCount>& BoardPanelMakers() {
    static std::array<TControlBoardPanel, ControlBoardTabCount> Makers;
    return Makers;
}

constexpr int32_t BoardEdgeWidth = 4;

// The command whose toolbar image each tab button shows.
constexpr std::array<int32_t, ControlBoardTabCount> BoardTabImages = {150230, 150231, 150235, 9300,
                                                                      9315,   150250, 150240};

} // namespace

// Returns empty pixels when there is no toolbar manager or no image for the command; SetBoardGlyph
// then falls back to a caption. The images are loaded before the index is looked up, and the index
// is checked against the list's size.
platform::TBitmapPixels BoardGlyph(int32_t Command) {
    if (!ToolbarManagerExists()) return {};
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    Images.LoadImages(false);
    const int32_t Index = Images.ImageIndexOf(Command);
    if (Index < 0 || Index >= Images.Images()->Count()) return {};
    return Images.Images()->Image(Index);
}

namespace {

// The button shows the command's image, or Caption where there is none.
void SetBoardGlyph(TSpeedButton* B, int32_t Command, const std::string& Caption) {
    const platform::TBitmapPixels Glyph = BoardGlyph(Command);
    if (Glyph.Empty()) {
        B->SetCaption(Caption);
        return;
    }
    B->SetGlyph(Glyph);
    B->SetCaption("");
}

int32_t ScreenWidth() {
    // Without a screen object the board can be at most 800 wide, half of this value.
    return platform::Screen ? platform::Screen->Width() : 1600;
}

bool BoardDocInPreview(TDoc& Doc) {
    return DocLayout(Doc).PrintPreview != 0;
}

// Keys a panel leaves over reach the hot-key manager: the flag goes on the sheet, the panel
// and every windowed control inside them.
void SetPanelHotKeyFlags(platform::TWinControl& Control) {
    platform::SetHotKeysActive(&Control, true);
    for (int i = 0; i < Control.ControlCount(); ++i)
        if (auto* Child = dynamic_cast<platform::TWinControl*>(Control.Controls(i)))
            SetPanelHotKeyFlags(*Child);
}

// A control of the board that holds the mouse lets it go (the board is being hidden).
void ReleaseBoardCapture(platform::TWinControl& Control) {
    if (Control.HasCapture()) Control.ReleaseCapture();
    for (int i = 0; i < Control.ControlCount(); ++i)
        if (auto* Child = dynamic_cast<platform::TWinControl*>(Control.Controls(i)))
            ReleaseBoardCapture(*Child);
}

// The control and every control inside it are drawn again.
void InvalidateAll(platform::TControl& Control) {
    // A list's own Invalidate marks its items too.
    if (auto* List = dynamic_cast<platform::TListBox*>(&Control))
        List->Invalidate();
    else
        Control.Invalidate();
    // Children without a window of their own are marked too, but the walk goes deeper only through
    // windowed controls, as no others hold children.
    if (auto* Parent = dynamic_cast<platform::TWinControl*>(&Control))
        for (int i = 0; i < Parent->ControlCount(); ++i)
            InvalidateAll(*Parent->Controls(i));
}

// A toolbar button with the toolbar manager's drop-down menu: the commands the manager gives a
// drop-down, and the section-break and palette-item buttons, which open it with a plain click.
bool BoardDropDown(int32_t Command) {
    if (Command == cmInsertSectionBreak || Command == cmPaletteEditFormat) return true;
    return ToolbarManagerExists() && GetToolbarManager().HasDropDown(Command);
}

// A toolbar button shows its command's state: down when on (0), checkered when mixed (2).
void ShowCommandState(TSpeedButton& B, int32_t Command, int State) {
    // State 0 gives a pressed button, 2 a raised checkered one, and other values a plain raised
    // one. The group is set before SetDown because a speed button in group 0 does not stay down.
    // The command number serves as the group so that buttons of different commands do not release
    // one another, and AllowAllUp lets a lone button come up again.
    const bool Down = State == 0;
    if (B.Down() != Down) {
        B.SetGroupIndex(Down ? int(Command) : 0);
        B.SetAllowAllUp(true);
        B.SetDown(Down);
    }
    B.SetMixed(!Down && State == 2);
}

} // namespace

int32_t ControlBoardWidthFor(int32_t Requested, int32_t ScreenWidth) {
    // On a screen 1600 wide the limits are 172 and 800, so 50 becomes 172 and 1000 becomes 800. On
    // a screen 300 wide, half would be 150; the inner max raises it to 172, since std::clamp needs
    // an upper limit no lower than the lower one.
    return std::clamp(Requested, BoardMinWidth, std::max(BoardMinWidth, ScreenWidth / 2));
}

void RegisterControlBoardPanel(int32_t Tab, TControlBoardPanel Panel) {
    // A registration for Headings or for a tab out of range is ignored. A later one for the same
    // tab replaces the earlier, but a board that already exists keeps the enabled state its tab
    // button got in the constructor.
    if (Tab > cbtHeadings && Tab < ControlBoardTabCount)
        BoardPanelMakers()[size_t(Tab)] = std::move(Panel);
}

// ---- The board ---------------------------------------------------------------------------------

class TControlBoard : public platform::TPanel {
public:
    // Creates the edge, the button bar and the tab buttons, all owned by the board. Sheets and
    // panels wait for CreateActivePanel, and the parent is set by the caller afterwards.
    TControlBoard(TComponent* Owner, TControlBoardHost& H) : platform::TPanel(Owner), Host(&H) {
        SetBevelOuter(platform::bvNone);
        SetColor(clBtnFace);
        SetTag(cmControlBoard);
        // The sizeable right edge: dragged it sets the board's width, double-clicked it runs
        // the board's command (hiding the board).
        FEdge = new platform::TPanel(this);
        FEdge->SetParent(this);
        FEdge->SetBevelOuter(platform::bvNone);
        FEdge->SetWidth(BoardEdgeWidth);
        FEdge->SetAlign(platform::alRight);
        FEdge->SetCursor(platform::crSizeWE);
        // The drag holds the mouse, so that Escape (wherever the keyboard is) or a lost
        // capture ends it with the width it began with.
        FEdge->OnMouseDown = [this](TObject*, platform::TMouseButton Button, TShiftState, int X,
                                    int) {
            FEdgeDrag = Button == platform::mbLeft;
            FEdgePress = X;
            if (!FEdgeDrag) return;
            // The parent's width is what a drag changes, so that is the width kept for a cancelled
            // drag.
            FWidthAtPress = Parent() ? Parent()->Width() : 0;
            FEdge->SetCapture();
        };
        FEdge->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int) {
            // X is measured from the edge itself, which moves with the board, so the difference is
            // a step from the current width and not from the width at the press. Pressed at 1 and
            // moved to 11, the edge widens the board by 10 and then lies under the mouse at 1
            // again.
            if (FEdgeDrag && Shift.Contains(platform::ssLeft)) DragEdge(X - FEdgePress);
        };
        FEdge->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int, int) {
            // The flag is cleared before the capture is released: if the release calls
            // OnCancelMode, that handler finds no drag and leaves the new width alone.
            FEdgeDrag = false;
            if (FEdge->HasCapture()) FEdge->ReleaseCapture();
        };
        FEdge->OnCancelMode = [this](TObject*) {
            if (!FEdgeDrag) return;
            FEdgeDrag = false;
            if (FEdge->HasCapture()) FEdge->ReleaseCapture();
            // Goes back through DragEdge so that the stored option is restored with the width. A
            // drag from 200 to 260 is undone by a step of -60.
            if (platform::TWinControl* Place = Parent()) DragEdge(FWidthAtPress - Place->Width());
        };
        FEdge->OnDblClick = [](TObject*) { GetCommandManager().Execute(cmControlBoard); };
        FButtonBar = new platform::TPanel(this);
        FButtonBar->SetParent(this);
        FButtonBar->SetBevelOuter(platform::bvNone);
        FButtonBar->SetHeight(BoardButtonsHeight);
        FButtonBar->SetAlign(platform::alTop);
        // 2-pixel lines along the top and bottom edges set the board off the toolbars above
        // and the status bar below.
        auto* TopLine = new platform::TBevel(this);
        TopLine->SetParent(FButtonBar);
        TopLine->SetShape(platform::bsTopLine);
        TopLine->SetHeight(2);
        TopLine->SetAlign(platform::alTop);
        auto* BottomLine = new platform::TBevel(this);
        BottomLine->SetParent(this);
        BottomLine->SetShape(platform::bsTopLine);
        BottomLine->SetHeight(2);
        BottomLine->SetAlign(platform::alBottom);
        for (int32_t i = 0; i < ControlBoardTabCount; ++i) {
            auto* B = new TSpeedButton(this);
            B->SetParent(FButtonBar);
            // One shared group, so pressing a tab button raises the one pressed before.
            B->SetGroupIndex(1);
            B->SetTag(i);
            B->SetHint(ControlBoardTabCaptions[size_t(i)]);
            B->SetShowHint(true);
            SetBoardGlyph(B, BoardTabImages[size_t(i)],
                          std::string(1, ControlBoardTabCaptions[size_t(i)][0]));
            // The first five buttons start at 4, 26, 48, 70 and 92; the last two follow after a
            // 12-pixel gap, at 126 and 148.
            B->SetBounds(4 + BoardButtonSize * i + (i >= cbtFormatPalette ? 12 : 0), 4,
                         BoardButtonSize, BoardButtonSize);
            // A tab without a maker stays disabled. ActiveTab and SelectTab rely on this state to
            // keep off tabs that have no panel.
            B->SetEnabled(i == cbtHeadings || BoardPanelMakers()[size_t(i)].Create);
            B->OnClick = [this, i](TObject*) { TabButtonClick(i); };
            TabButtons[size_t(i)] = B;
        }
    }
    ~TControlBoard() override {
        // The board belongs to its place and may go before the host does, so it removes the host's
        // pointer to itself.
        if (Host && Host->FBoard == this) Host->FBoard = nullptr;
    }

    TControlBoardHost* Host; // null once the host is gone

    std::array<TSpeedButton*, ControlBoardTabCount> TabButtons{};
    // Sheets, panels and toolbar buttons stay empty for a tab until it is first shown, so code
    // reading them must allow for null.
    std::array<platform::TPanel*, ControlBoardTabCount> Sheets{};
    std::array<TWinControl*, ControlBoardTabCount> Panels{};
    std::array<std::vector<TSpeedButton*>, ControlBoardTabCount> ToolButtons{};
    // Null until the Headings tab is first shown.
    TDocMapView* Map = nullptr;

    // The active tab, kept in range and on a tab that has a panel.
    int32_t ActiveTab() const {
        const int32_t t = Options.View.ControlBoardTab;
        // An unusable stored tab falls back to Headings here without changing the option.
        if (t < 0 || t >= ControlBoardTabCount || !TabButtons[size_t(t)]->Enabled())
            return cbtHeadings;
        return t;
    }

    void SelectTab(int32_t i) {
        if (i < 0 || i >= ControlBoardTabCount || !TabButtons[size_t(i)]->Enabled()) return;
        // Any tab but the format palette's ends the format-pick tool.
        TCommandManager& M = GetCommandManager();
        // ToolMode is compared with the distance of the tool's command from cmToolNone, not with
        // the command number itself.
        if (i != cbtFormatPalette &&
            MainServices().Modes->ToolMode() == cmToolPickFormat - cmToolNone)
            M.Execute(cmToolNone);
        // The option must be set before UpdateControls, which learns the tab from it through
        // ActiveTab.
        Options.View.ControlBoardTab = i;
        UpdateControls();
    }

    void TabButtonClick(int32_t i) {
        SelectTab(i);
        // The click hands the keyboard back to the document, so typing goes on there and not in
        // the board.
        if (TDoc* Doc = GetCommandManager().GetCommandDoc())
            if (platform::TWinControl* W = DocWindowControl(*Doc)) W->SetFocus();
    }

    // Presses the active tab's button, creates its panel, refreshes it and its toolbar.
    void UpdateControls() {
        const int32_t Tab = ActiveTab();
        for (int32_t i = 0; i < ControlBoardTabCount; ++i) {
            TabButtons[size_t(i)]->SetDown(i == Tab);
            if (Sheets[size_t(i)]) Sheets[size_t(i)]->SetVisible(i == Tab);
        }
        // Must come before the refresh below, which uses Map without a null test and passes the
        // tab's panel to its maker.
        CreateActivePanel(Tab);
        TCommandManager& M = GetCommandManager();
        if (TDoc* Doc = M.GetCommandDoc()) {
            if (Tab == cbtHeadings)
                Map->Refresh(*Doc);
            else if (const auto& Maker = BoardPanelMakers()[size_t(Tab)]; Maker.Refresh)
                Maker.Refresh(Panels[size_t(Tab)], *Doc);
        }
        // Command states are refreshed for the active tab alone; another tab's buttons catch up
        // when it is selected, since SelectTab ends here. Hints are brought up to date for every
        // toolbar made so far.
        for (TSpeedButton* B : ToolButtons[size_t(Tab)]) {
            const int32_t Command = int32_t(B->Tag());
            ShowCommandState(*B, Command, M.GetCommandState(Command));
            const bool Enabled = M.IsCommandEnabled(Command);
            if (B->Enabled() != Enabled) B->SetEnabled(Enabled);
        }
        UpdateButtonHints();
    }

    // Every created tab toolbar's buttons show their command's hint with its hot key (hot
    // keys may have changed since the toolbar was made).
    void UpdateButtonHints() {
        TCommandManager& M = GetCommandManager();
        for (const auto& Row : ToolButtons)
            for (TSpeedButton* B : Row) {
                const std::string Hint = M.GetCommandHint(int32_t(B->Tag()), true);
                if (B->Hint() != Hint) B->SetHint(Hint);
            }
    }

    // The edge dragged by Dx pixels: the board (and its place) takes the new width, kept
    // within the limits, and the option keeps it.
    void DragEdge(int32_t Dx) {
        platform::TWinControl* Place = Parent();
        if (!Place) return;
        // Dragging a place 180 wide by -50 asks for 130 and gets 172. The option receives the
        // limited width, not the requested one.
        const int32_t Width = ControlBoardWidthFor(Place->Width() + Dx, ScreenWidth());
        Options.View.ControlBoardWidth = Width;
        if (Place->Width() != Width) Place->SetWidth(Width);
    }
    platform::TPanel* Edge() const { return FEdge; }
    // The board goes out of sight: a drag of its edge ends, and no control of it keeps the
    // mouse.
    void Hiding() {
        // Cleared before the capture is released, so that hiding in the middle of a drag keeps the
        // width reached and does not count as a cancelled drag.
        FEdgeDrag = false;
        ReleaseBoardCapture(*this);
    }

private:
    platform::TPanel* FEdge = nullptr;
    bool FEdgeDrag = false;
    int32_t FEdgePress = 0;
    int32_t FWidthAtPress = 0;
    platform::TPanel* FButtonBar = nullptr;

    // The control of the document's window that takes the keys.
    static platform::TWinControl* DocWindowControl(TDoc& Doc) {
        TDocForm* Form = DocFormOf(Doc);
        return Form ? Form->View() : nullptr;
    }

    void CreateActivePanel(int32_t Tab) {
        // A sheet is built once and then reused; UpdateControls just shows or hides it.
        if (Sheets[size_t(Tab)]) return;
        auto* Sheet = new platform::TPanel(this);
        Sheet->SetParent(this);
        Sheet->SetBevelOuter(platform::bvNone);
        Sheet->SetAlign(platform::alClient);
        Sheets[size_t(Tab)] = Sheet;
        CreateTabToolbar(Tab, *Sheet);
        if (Tab == cbtHeadings) {
            Map = new TDocMapView(this);
            Map->SetParent(Sheet);
            Map->SetAlign(platform::alClient);
            Panels[size_t(Tab)] = Map;
        } else if (const auto& Maker = BoardPanelMakers()[size_t(Tab)]; Maker.Create) {
            Panels[size_t(Tab)] = Maker.Create(Sheet);
        }
        // Comes last because it walks the controls that exist at this moment. A control added to
        // the sheet later needs its flag set separately.
        SetPanelHotKeyFlags(*Sheet);
    }

    // The toolbar manager's menu of the command, below the button.
    static void OpenBoardDropDown(TSpeedButton& B, int32_t Command) {
        // The menu is placed by screen coordinates, so both corners are converted from the
        // button's own.
        const TPoint TopLeft = B.ClientToScreen(TPoint{0, 0});
        const TPoint BottomRight = B.ClientToScreen(TPoint{B.Width(), B.Height()});
        GetToolbarManager().DropDowns().Open(
            Command, TRect{TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y});
    }

    void CreateTabToolbar(int32_t Tab, platform::TPanel& Sheet) {
        const auto& Row = ControlBoardTabCommands[size_t(Tab)];
        if (Row[0] == 0) return;
        auto* Bar = new platform::TPanel(this);
        Bar->SetParent(&Sheet);
        Bar->SetBevelOuter(platform::bvNone);
        Bar->SetHeight(BoardToolbarHeight);
        Bar->SetAlign(platform::alBottom);
        // Buttons are 23 wide and touch. In the Format Palette row they start at 2, 25, 48, 71 and
        // 94; the gap moves the next position from 117 to 125, where the last one goes.
        int32_t x = 2;
        for (int32_t Command : Row) {
            if (Command == 0) break;
            if (Command == BoardSeparator) {
                x += 8;
                continue;
            }
            auto* B = new TSpeedButton(this);
            B->SetParent(Bar);
            B->SetTag(Command);
            B->SetShowHint(true);
            B->SetBounds(x, 1, 23, 22);
            SetBoardGlyph(B, Command, "");
            if (BoardDropDown(Command))
                B->OnClick = [B, Command](TObject*) { OpenBoardDropDown(*B, Command); };
            else
                B->OnClick = [Command](TObject*) { GetCommandManager().Execute(Command); };
            ToolButtons[size_t(Tab)].push_back(B);
            x += 23;
        }
    }
};

// ---- The host ----------------------------------------------------------------------------------

TControlBoardHost::TControlBoardHost() {
    GBoardHost = this;
}

TControlBoardHost::~TControlBoardHost() {
    // A newer host may have taken the pointer over, and it must not be cleared then.
    if (GBoardHost == this) GBoardHost = nullptr;
    // A board that outlives the host (until its window goes) no longer reaches it.
    if (FBoard) FBoard->Host = nullptr;
}

TControlBoardHost* ControlBoardHost() {
    return GBoardHost;
}

TDocMapView* TControlBoardHost::Map() const {
    return FBoard ? FBoard->Map : nullptr;
}

platform::TControl* TControlBoardHost::SizingEdge() const {
    return FBoard ? FBoard->Edge() : nullptr;
}

platform::TControl* TControlBoardHost::TabButton(int32_t Tab) const {
    if (!FBoard || Tab < 0 || Tab >= ControlBoardTabCount) return nullptr;
    return FBoard->TabButtons[size_t(Tab)];
}

platform::TWinControl* TControlBoardHost::Panel(int32_t Tab) const {
    if (!FBoard || Tab < 0 || Tab >= ControlBoardTabCount) return nullptr;
    return FBoard->Panels[size_t(Tab)];
}

platform::TControl* TControlBoardHost::ToolButton(int32_t Command) const {
    if (!FBoard) return nullptr;
    // Looks in the active tab's toolbar alone, so a command on another tab gives null even when
    // that toolbar has been made.
    for (TSpeedButton* B : FBoard->ToolButtons[size_t(FBoard->ActiveTab())])
        if (B->Tag() == Command) return B;
    return nullptr;
}

// Brings the board in line with the current state and can be called repeatedly. The board shows
// when it is wanted, there is a command document and that document is not in print preview. Hiding
// keeps the board and its panels for the next showing.
void TControlBoardHost::Update(platform::TPanel& Place, bool Wanted) {
    TDoc* Doc = GetCommandManager().GetCommandDoc();
    const bool Shown = Wanted && Doc && !BoardDocInPreview(*Doc);
    if (!Shown) {
        // Runs while the place is still visible, so the drag and the mouse capture end before the
        // controls disappear.
        if (FBoard && Place.Visible()) FBoard->Hiding();
        if (Place.Visible()) Place.SetVisible(false);
        // The next showing lays the map out anew.
        if (TDocMapView* M = Map()) M->ForgetItems();
        return;
    }
    const bool First = !FBoard;
    if (First) {
        // The place owns the board and destroys it; FBoard is a plain pointer that the board's
        // destructor clears.
        FBoard = new TControlBoard(&Place, *this);
        FBoard->SetParent(&Place);
        FBoard->SetAlign(platform::alClient);
    }
    // The stored width is limited again at each update: 900 shows as 800 on a screen 1600 wide.
    // The option keeps its 900 until the edge is dragged.
    const int32_t Width = ControlBoardWidthFor(Options.View.ControlBoardWidth, ScreenWidth());
    if (Place.Width() != Width) Place.SetWidth(Width);
    if (!Place.Visible()) Place.SetVisible(true);
    // The first showing selects the stored tab as a click on its button would (a tab other
    // than the format palette's ends the format-pick tool).
    if (First)
        FBoard->SelectTab(FBoard->ActiveTab());
    else
        FBoard->UpdateControls();
}

void TControlBoardHost::RefreshControlBoardPanels() {
    // The clip preview is rendered again in the new colours (it keeps its picture while the
    // board is hidden too).
    if (TClipLibPanel* Clips = ClipLibPanel(); Clips && Clips->GetSelectedFolder())
        Clips->UpdatePreview();
    if (!FBoard || !Options.View.ControlBoard) return;
    const int32_t Tab = FBoard->ActiveTab();
    // Tabs before Styles in the tab order are not redrawn here.
    if (Tab < cbtStyles) return;
    if (platform::TWinControl* P = FBoard->Panels[size_t(Tab)]) InvalidateAll(*P);
}

void TControlBoardHost::ShowInsertSymbol(const std::string& Font, int32_t Code) {
    InsertSymbolPanels().ShowInsertSymbol(Font, Code);
}

void TControlBoardHost::AddFormatToPalette(const TCharFormat& Format) {
    AddPickedFormatToPalette(Format);
}

void TControlBoardHost::DocMapLevelsChanged() {
    // Marks are cleared in every open document, not just the one shown, because the level setting
    // is shared by them. The map then drops its items before the interface update is requested.
    for (const auto& Doc : GetDocDispatcher().Docs)
        if (Doc)
            if (TDocMapItems* Items = DocPanels(*Doc).MapItems.get()) ClearDocMapMarks(*Items);
    if (TDocMapView* M = Map()) M->ForgetItems();
    MainServices().Refresh->RequestUpdateUI();
}

TSection* TControlBoardHost::HighlightedSection(TDoc& Doc) {
    // With the board or its place out of sight, no section counts as highlighted.
    if (!FBoard || !FBoard->Visible() || !FBoard->Parent() || !FBoard->Parent()->Visible())
        return nullptr;
    return SectionPanelItem(Doc);
}

void TControlBoardHost::HighlightBookmark(TDoc& Doc, const std::string& Name) {
    HighlightDocBookmark(Doc, Name);
}

void TControlBoardHost::DocMapUpdateLayout() {
    if (TDocMapView* M = Map()) M->UpdateLayout(M->CurrentItem());
}

std::vector<const TAutoList*> TControlBoardHost::ListGallery(int Kind) {
    // The mv:: is needed because this method's own name hides the free function. The gallery is
    // loaded before Kind is checked, so even an out-of-range Kind, which returns an empty list,
    // causes the load.
    TListGallery& G = mv::ListGallery();
    G.Load(false);
    if (Kind < 0 || Kind >= ListKindCount) return {};
    // The vector is a new one, but its pointers lead to lists that the gallery still holds.
    return {G.Kind(Kind).begin(), G.Kind(Kind).end()};
}

bool TControlBoardHost::ListGalleryRtf(std::string& Text) {
    return mv::ListGallery().SaveToRtf(Text);
}

bool TControlBoardHost::ChooseBulletSymbol(TListLevel& Level) {
    return mv::ChooseBulletSymbol(Level);
}

bool TControlBoardHost::ChooseBulletPicture(TListLevel& Level, TDoc& Doc) {
    return mv::ChooseBulletPicture(Level, Doc);
}

// ---- Commands ----------------------------------------------------------------------------------

namespace {

// The command document's headings, up to date; null without a document.
TDocMapItems* BoardCommandItems(TCommandManager& M) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc) return nullptr;
    // The items are rebuilt on each call, including the calls that merely test whether a command
    // is enabled, so those tests see the current text. The returned pointer belongs to the
    // document's panel data.
    RebuildDocMapItems(*Doc);
    return DocPanels(*Doc).MapItems.get();
}

bool BoardHasRows(TCommandManager& M) {
    TDocMapItems* Items = BoardCommandItems(M);
    return Items && !DocMapRows(*Items, Options.View.DocMap_Lvls).empty();
}

// The map shows the edited headings again; the interface follows.
void BoardAfterCommand() {
    // Heading commands also work while there is no host or no map; then just the interface update
    // is requested.
    if (TControlBoardHost* H = ControlBoardHost())
        if (TDocMapView* M = H->Map()) M->UpdateLayout(M->CurrentItem());
    MainServices().Refresh->RequestUpdateUI();
}

// Registers a command that gets the document and its freshly rebuilt items. Without a document it
// returns false and Run is not called, which is why GetCommandDoc can be dereferenced after the
// test. The map is updated after Run, so Run need not do that.
void AddHeadingCommand(TPanelCommandWindows& Table, int32_t Command,
                       std::function<bool(TCommandManager&)> Enabled,
                       std::function<void(TDoc&, TDocMapItems&)> Run) {
    Table.Add(Command, {std::move(Enabled), [Run](TCommandManager& M, const void*) {
                            TDocMapItems* Items = BoardCommandItems(M);
                            if (!Items) return false;
                            Run(*M.GetCommandDoc(), *Items);
                            BoardAfterCommand();
                            return true;
                        }});
}

} // namespace

void AddControlBoardCommands(TPanelCommandWindows& Table) {
    const auto Rows = [](TCommandManager& M) { return BoardHasRows(M); };
    // With the level option at 0 both commands are disabled, even if the document has headings.
    const auto Expandable = [](TCommandManager& M) {
        return Options.View.DocMap_Lvls > 0 && BoardHasRows(M);
    };
    AddHeadingCommand(Table, cmDocMapExpandAll, Expandable, [](TDoc&, TDocMapItems& Items) {
        for (TDocMapItem& I : Items.Items)
            I.Collapsed = false;
    });
    AddHeadingCommand(Table, cmDocMapCollapseAll, Expandable, [](TDoc&, TDocMapItems& Items) {
        for (TDocMapItem& I : Items.Items) {
            I.Collapsed = true;
            I.Selected = false;
        }
        // Follows the loop because the loop has cleared the Selected flags, the current heading's
        // included.
        SetCurrentHeading(Items, Items.Current, false);
    });
    // One pass for the headings alone and one with their body text. WithBody is captured by value
    // because the commands run long after the loop has ended.
    for (const bool WithBody : {false, true}) {
        AddHeadingCommand(Table, WithBody ? cmDocMapDeleteHeadingsAndBody : cmDocMapDeleteHeadings,
                          Rows, [WithBody](TDoc& Doc, TDocMapItems& Items) {
                              DeleteHeadings(Doc, Items, Options.View.DocMap_Lvls, WithBody);
                          });
        AddHeadingCommand(Table, WithBody ? cmDocMapSelectHeadingsAndBody : cmDocMapSelectHeadings,
                          Rows, [WithBody](TDoc& Doc, TDocMapItems& Items) {
                              SelectHeadings(Doc, Items, Options.View.DocMap_Lvls, WithBody);
                          });
    }
    AddHeadingCommand(Table, cmDocMapHeadingsToBody, Rows,
                      [](TDoc& Doc, TDocMapItems& Items) { ConvertHeadingsToBody(Doc, Items); });
    // -1 promotes and 1 demotes. The enabled test also needs at least one row on the map.
    for (const int32_t Delta : {-1, 1}) {
        const auto CanShift = [Delta](TCommandManager& M) {
            TDocMapItems* Items = BoardCommandItems(M);
            return Items && !DocMapRows(*Items, Options.View.DocMap_Lvls).empty() &&
                   CanShiftHeadingLevels(*Items, Delta, Options.View.DocMap_Lvls);
        };
        AddHeadingCommand(Table, Delta < 0 ? cmDocMapPromoteHeadings : cmDocMapDemoteHeadings,
                          CanShift, [Delta](TDoc& Doc, TDocMapItems& Items) {
                              // Not a mere repeat of the enabled test: the items have been rebuilt
                              // since, and Delta reaches them through this call alone, as
                              // ApplyHeadingLevels is not given it.
                              if (CanShiftHeadingLevels(Items, Delta, Options.View.DocMap_Lvls))
                                  ApplyHeadingLevels(Doc, Items);
                          });
    }
    // Has no enabled test of its own; AddHeadingCommand still stops it when there is no document.
    AddHeadingCommand(Table, cmDocMapToClipboard, nullptr, [](TDoc&, TDocMapItems& Items) {
        // The outline is wide text and the clipboard entry is declared as UTF-8, so it is
        // converted before its bytes are copied.
        const std::string Text =
            platform::WideToUtf8(DocMapOutlineText(Items, Options.View.DocMap_Lvls));
        platform::SetClipboardItems(
            {{"text/plain;charset=utf-8", std::vector<uint8_t>(Text.begin(), Text.end())}});
        PlayEvent(seCopy);
    });
}

} // namespace mv
