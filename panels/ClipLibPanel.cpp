/*
 * Runs the clip library tab of the control board: a folder tree, an owner-drawn list of the chosen
 * folder's clips and a small preview beneath it. The path in Options.ClipLib.RecentClip ties it
 * together: a highlight in the list writes it, and the clip commands, the drag and the preview
 * read it. Commands that change files set a new RecentClip, mark the library for a rescan and ask
 * for a UI update. Refresh then reads the library again and brings tree, list and preview in line
 * with that path. Tree nodes hold plain pointers to library folders, which a reload can outdate,
 * so the selected folder is looked up in the library before use.
 */
#include "panels/ClipLibPanel.h"

#include <functional>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "document/Doc.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DocForm.h"
#include "files/InsertPicture.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocPreview.h"
#include "panels/ImagePreviewForm.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Picture.h"
#include "platform/system/Shell.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Graphics.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

const char* const ClipLibDragFormat = cf::ClipLib;

namespace clip_panel {

namespace fs = std::filesystem;

constexpr int32_t ListItemHeight = 17;
constexpr int32_t ThumbItemHeight = 42;
constexpr int32_t SymbolItemHeight = 34;
// Heights of the preview area with the preview on and off. Closed, it still holds the row with the
// check box and button, which ends at 18; open, 117 - 20 = 97 pixels are left for the image.
constexpr int32_t PreviewOpenHeight = 117;
constexpr int32_t PreviewClosedHeight = 21;
// Least height under the tree at which the preview area appears, measured before the area takes
// its share. At exactly 190 with the preview open the list keeps 190 - 117 - 5 = 68 pixels.
constexpr int32_t MinListForPreview = 190;
// Width of a thumbnail column, and of one in the Symbols folder.
constexpr int32_t ThumbColumn = 50;
constexpr int32_t SymbolThumbColumn = 35;
constexpr int32_t DragDistance = 5;
constexpr const char* NoClips = "(No clips in this folder)";
constexpr const char* NoPreview = "(None)";

// The panel now in use, or null. The constructor sets it and the destructor clears it, so code
// outside the panel has to test it before use.
TClipLibPanel* GPanel = nullptr;
// True when the next Refresh must read the library and fill the controls again; otherwise Refresh
// does no more than the layout.
bool GRescanPending = true;
// Makes the next Refresh rebuild the tree whatever its own Reload reports. This is needed when
// someone else's Reload has already taken in the folder changes, so that the panel's later one
// finds nothing new.
bool GRebuildTree = false;

// Falls back when no colour manager exists yet. Slot goes straight into the palette as an index
// and is not range checked here.
TColor SchemeColor(int32_t Slot, TColor Fallback) {
    return ColorManager ? ColorManager->GetCurrentPalette()[Slot].Color : Fallback;
}

// Drops the folder and the last extension only: "Clips/Logo.v2.png" gives "Logo.v2".
std::string NameOnly(const std::string& Path) {
    return fs::path(Path).stem().string();
}

// Fills the tree's image list with the six folder pictures of the toolbar images (an image
// the set lacks shows the plain folder, so every index stays valid).
void FillTreeImages(platform::TImageList& List) {
    // Own keeps a temporary image set alive until the function ends when there is no toolbar
    // manager; otherwise Images borrows the manager's set and Own stays empty.
    std::unique_ptr<TToolbarButtonImages> Own;
    TToolbarButtonImages* Images = nullptr;
    if (ToolbarManagerExists()) {
        Images = &GetToolbarManager().GetButtonImages();
    } else {
        Own = std::make_unique<TToolbarButtonImages>();
        Images = Own.get();
    }
    Images->LoadImages(false);
    const int32_t Plain = Images->ImageIndexOf(ClipFolderImageIds[0]);
    for (const int32_t Id : ClipFolderImageIds) {
        int32_t Index = Images->ImageIndexOf(Id);
        if (Index < 0) Index = Plain;
        if (Index >= 0 && Index < Images->Images()->Count())
            List.Add(Images->Images()->Image(Index));
    }
}

// Keeps a node's picture in step with its open state. The folder's kind was fixed when the
// node was made; its data is not read, as the library may have been read again since.
void ShowNodeState(platform::TTreeNode* Node) {
    // The pictures come in pairs, closed at the even index and open at the odd one after it. A
    // node at 4 becomes (4 & ~1) | 1 = 5 when expanded and 4 again when collapsed. A negative
    // index means no picture and is left alone.
    if (Node && Node->ImageIndex() >= 0)
        Node->SetImageIndex((Node->ImageIndex() & ~1) | int(Node->Expanded()));
}

// Drops the top byte, so that two colours compare equal when their red, green and blue agree.
TColor Rgb24(TColor C) {
    return C & 0x00FFFFFF;
}

// Whether the pixels from (X0, Y) to (X1, Y) (or down a column) all have the colour.
bool RowIs(platform::TDeviceContext& Page, int32_t Y, int32_t X0, int32_t X1, TColor Bg) {
    // X1 itself is not tested, and an empty span counts as background. The callers therefore need
    // their own limits to end their loops; ColumnIs works the same way.
    for (int32_t X = X0; X < X1; ++X)
        if (Rgb24(Page.GetPixel(X, Y)) != Bg) return false;
    return true;
}
bool ColumnIs(platform::TDeviceContext& Page, int32_t X, int32_t Y0, int32_t Y1, TColor Bg) {
    for (int32_t Y = Y0; Y < Y1; ++Y)
        if (Rgb24(Page.GetPixel(X, Y)) != Bg) return false;
    return true;
}

// A picture at its own size, or a document's first page (fields updated, the user's view
// marks kept) as printing paints it, cut to the page.
std::unique_ptr<platform::TDeviceContext> RenderClip(const std::string& Path, bool& Sizeable) {
    // Set before anything can fail, so the caller may read it even with a null result: true for a
    // picture, false for a document.
    Sizeable = IsPictureClip(Path);
    try {
        if (Sizeable) {
            platform::TPicture Picture;
            Picture.LoadFromFile(Path);
            const int32_t W = Picture.Width(), H = Picture.Height();
            if (!Picture.Graphic() || W <= 0 || H <= 0) return nullptr;
            auto Image = std::make_unique<platform::TDeviceContext>(W, H);
            // White goes down first and shows wherever the picture itself paints nothing.
            Image->FillRect(TRect{0, 0, W, H}, 0xFFFFFF);
            Picture.Graphic()->Draw(*Image, TRect{0, 0, W, H});
            return Image;
        }
        TDocPreviewer Previewer;
        Previewer.ScreenWidth = Previewer.ScreenHeight = 1;
        Previewer.KeepViewMarks = true;
        if (!Previewer.LoadFile(Path, 7)) return nullptr;
        Previewer.Document()->UpdateAllFields(nullptr, nullptr);
        std::unique_ptr<platform::TDeviceContext> Page = Previewer.Render();
        // A render of 20 pixels or less would leave a size of zero or below once the background
        // strip is taken off.
        if (!Page || Page->Width() <= 20 || Page->Height() <= 20) return nullptr;
        // The render holds 20 pixels of background beyond the page.
        const int32_t W = Page->Width() - 20, H = Page->Height() - 20;
        // Copying from 0, 0 cuts the strip at the right and the bottom: a render of 620 by 820
        // gives a page of 600 by 800.
        auto Image = std::make_unique<platform::TDeviceContext>(W, H);
        Image->BitBlt(0, 0, W, H, *Page, 0, 0);
        return Image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The clips of a folder with the highlighted one, for the commands.
struct TClipAt {
    // Borrowed from the library, so it must not be kept across a Reload. Null, together with Index
    // at -1, means that the clip was not found.
    TClipLibFolder* Folder = nullptr;
    int Index = -1;
};
// Splits RecentClip into folder and file name and looks both up in the library. The folder gets
// its closing delimiter first, because the library's folder paths carry one. The name must match
// exactly, and a clip the library doesn't list gives the empty result.
TClipAt RecentClipAt() {
    const std::string& Recent = Options.ClipLib.RecentClip;
    if (Recent.empty() || !ClipLibrary().Root()) return {};
    const fs::path P(Recent);
    std::string Dir = P.parent_path().string();
    AddPathDelimiter(Dir);
    TClipLibFolder* F = FindClipFolder(ClipLibrary().Root(), Dir);
    if (!F) return {};
    const std::string Name = P.filename().string();
    for (size_t i = 0; i < F->Files.size(); ++i)
        if (F->Files[i].Name == Name) return {F, int(i)};
    return {};
}

// The clip commands act while the board shows this tab and its folder holds clips.
bool ClipLibraryCondition(TCommandManager&) {
    // GPanel is tested here because the folder is read from the panel just below. RecentClip must
    // be set as well, since the commands work on that path and not on the list's row.
    if (!Options.View.ControlBoard || Options.View.ControlBoardTab != cbtClipLibrary || !GPanel)
        return false;
    const TClipLibFolder* F = GPanel->GetSelectedFolder();
    return F && !F->Files.empty() && !Options.ClipLib.RecentClip.empty();
}

// The commands leave the panel's controls alone: they set RecentClip first, then call this, and
// the panel's next Refresh finds the row for that path.
void LibraryChanged() {
    MarkClipLibraryForRescan();
    MainServices().Refresh->RequestUpdateUI();
}

void DeleteClip() {
    const std::string Path = Options.ClipLib.RecentClip;
    if (Path.empty()) return;
    if (ShowOptionalMsgDlg("Are you sure that you want to delete the \"" + NameOnly(Path) +
                               "\" clip?",
                           mtConfirmation, 22) != platform::mrYes)
        return;
    // The clip after it in its folder, else the one before, becomes the current clip.
    const TClipAt At = RecentClipAt();
    // Chosen before the file goes, while the index still fits the folder's file list. With clips
    // A, B and C, deleting B picks C and deleting C picks B; deleting a lone clip leaves Next
    // empty.
    std::string Next;
    if (At.Folder) {
        if (size_t(At.Index) + 1 < At.Folder->Files.size())
            Next = At.Folder->FilePath(size_t(At.Index) + 1);
        else if (At.Index > 0)
            Next = At.Folder->FilePath(size_t(At.Index) - 1);
    }
    DeleteToRecycleBin(Path);
    std::error_code Ec;
    // Failure is judged by the file still being there. RecentClip then stays on it and no rescan
    // is asked for.
    if (fs::exists(Path, Ec)) {
        ShowInfoMsg("Unable to delete clip \"" + Path +
                    "\". It is locked by Mervolin or by another application.");
        return;
    }
    // Must be set before the rescan runs, as Refresh takes the folder and row to select from it.
    Options.ClipLib.RecentClip = Next;
    LibraryChanged();
}

// A clip that is already open as a document has its window shown instead of being opened a second
// time. The path is not tested for empty here, as the command's condition asks for a highlighted
// clip.
void EditClip() {
    const std::string Path = Options.ClipLib.RecentClip;
    for (const auto& Open : GetDocDispatcher().Docs)
        if (Open && Open->FileName == Path) {
            if (TDocForm* Form = DocFormOf(*Open)) Form->Show();
            return;
        }
    // A failed launch is reported here for pictures alone; for a document clip nothing is shown at
    // this point.
    if (platform::ShellOpen(Path) != platform::TShellOpenResult::Ok && IsPictureClip(Path))
        ShowInfoMsg("Unable to launch editor for clip \"" + Path + "\".");
}

void RenameClip(TCommandManager& Manager) {
    const std::string Path = Options.ClipLib.RecentClip;
    if (Path.empty()) return;
    const fs::path P(Path);
    std::string Name = P.stem().string();
    const std::string Folder = P.parent_path().string();
    // The dialog edits the name without its extension and hands each candidate to the validator
    // along with the old path and the folder. A cancelled dialog ends the command with nothing
    // changed.
    if (!EditStringDialog(Name, "Rename Clip", [&](const std::string& S) {
            return Manager.ValidateClipName(S, Path, Folder);
        }))
        return;
    // The old extension is put back, so the clip keeps its file type: "Logo.png" renamed to "Mark"
    // becomes "Mark.png". An unchanged name ends on the next line without touching the disk.
    const fs::path Target = P.parent_path() / (Name + P.extension().string());
    if (Target == P) return;
    std::error_code Ec;
    // The error code form reports failure in Ec instead of throwing. std::filesystem::rename can
    // replace an existing file, so a name clash has to be settled in the dialog, before this
    // point.
    fs::rename(P, Target, Ec);
    if (Ec) {
        ShowInfoMsg("Unable to rename clip \"" + P.filename().string() +
                    "\". It is locked by Mervolin or by another application.");
        return;
    }
    // RecentClip follows the file to its new name; with the old path the next Refresh would find
    // no match and highlight the first row.
    Options.ClipLib.RecentClip = Target.string();
    LibraryChanged();
}

// The clip goes to the clipboard as its own content: a document's text without its final
// paragraph mark, a picture as a picture in an empty document.
void CopyClip() {
    const std::string Path = Options.ClipLib.RecentClip;
    if (Path.empty()) return;
    // Owns the document to copy for either kind of clip. Both branches end with the wanted part
    // selected, and a failure returns before Copy, which leaves the clipboard as it was.
    TDocPreviewer Holder;
    if (IsPictureClip(Path)) {
        auto Doc = std::make_unique<TDoc>(true);
        Doc->InitNewDocument();
        std::string Name = Path;
        if (!InsertPictureFile(*Doc, Name, pkDetect, ipfInsert | ipfSilent)) return;
        // Selects from character 0 to 1 of the first paragraph, which is the inserted picture
        // without the paragraph mark behind it.
        Doc->SetSelection(0, 0, 0, 1, 0);
        Holder.Adopt(std::move(Doc));
    } else {
        if (!Holder.LoadFile(Path, 7)) return;
        TDoc& D = *Holder.Document();
        D.SelectAll();
        const int32_t Last = D.ParCount() - 1;
        // A last paragraph with a CharCount of 12 is selected up to 11, which leaves its mark out.
        // The max keeps the end at 0 when the count is 0.
        if (Last >= 0) D.SetSelection(0, 0, Last, std::max(0, D.Par(Last).CharCount() - 1), 0);
    }
    ClipboardManager().Copy(*Holder.Document());
}

} // namespace clip_panel

using namespace clip_panel;

std::unique_ptr<platform::TDataObject> MakeClipDragData() {
    // The format alone: the drop reads "RecentClip", not the data.
    return std::make_unique<platform::TItemsDataObject>(
        std::vector<platform::TClipboardItem>{{ClipLibDragFormat, {}}});
}

// Moves each edge inward while the line about 5 pixels inside it is background, so a narrow blank
// rim stays around the content. If the first text is in row 60, Top stops at 55. The sides are
// scanned after top and bottom, over the height already trimmed. The loop limits keep the edges
// from crossing: a blank page larger than 5 pixels ends as a 5 by 5 piece at its lower right, not
// as an empty rectangle.
TRect TrimPageMargins(platform::TDeviceContext& Page, TColor Background) {
    const TColor Bg = Rgb24(Background);
    TRect R{0, 0, Page.Width(), Page.Height()};
    while (R.Top < R.Bottom - 5 && R.Top + 5 < Page.Height() &&
           RowIs(Page, R.Top + 5, 0, std::max(0, R.Right - 10), Bg))
        ++R.Top;
    while (R.Top + 10 < R.Bottom && R.Bottom - 5 >= 0 &&
           RowIs(Page, R.Bottom - 5, 0, std::max(0, R.Right - 10), Bg))
        --R.Bottom;
    while (R.Left < R.Right - 5 && R.Left + 5 < Page.Width() &&
           ColumnIs(Page, R.Left + 5, 5, std::max(5, R.Bottom - 5), Bg))
        ++R.Left;
    while (R.Left + 10 < R.Right && R.Right - 5 >= 0 &&
           ColumnIs(Page, R.Right - 5, 5, std::max(5, R.Bottom - 5), Bg))
        --R.Right;
    return R;
}

std::unique_ptr<platform::TDeviceContext> RenderClipImage(const std::string& Path) {
    bool Sizeable = false;
    return RenderClip(Path, Sizeable);
}

// The toolbar image of the preview buttons (the file preview panel's too).
constexpr int32_t ClipPreviewButtonImage = 290;

platform::TSpeedButton* MakeClipPreviewButton(platform::TWinControl* Parent,
                                              std::function<void()> Click) {
    auto* B = new TSpeedButton(Parent);
    B->SetParent(Parent);
    // The small preview picture the file preview panel's button shows; a sign without it.
    const platform::TBitmapPixels Glyph = BoardGlyph(ClipPreviewButtonImage);
    if (Glyph.Empty())
        B->SetCaptionW(u"\u2922");
    else
        B->SetGlyph(Glyph);
    B->SetHint("Preview");
    B->SetShowHint(true);
    B->OnClick = [Click = std::move(Click)](TObject*) { Click(); };
    return B;
}

// ---- The panel --------------------------------------------------------------------------------

TClipLibPanel* ClipLibPanel() {
    return GPanel;
}

// A true RebuildTree is remembered until the next rescan; a later call with false does not take it
// back.
void MarkClipLibraryForRescan(bool RebuildTree) {
    GRescanPending = true;
    if (RebuildTree) GRebuildTree = true;
}

// While the tab is showing, the panel's Refresh keeps the library up to date and its root is
// returned as it stands. Otherwise the library is read again here. The result can be null when
// there is no library.
TClipLibFolder* CurrentClipLibrary() {
    const bool TabKeepsIt = ClipLibPanel() && Options.View.ControlBoard &&
                            Options.View.ControlBoardTab == cbtClipLibrary;
    if (!TabKeepsIt || !ClipLibrary().Root()) {
        const int32_t Result = ClipLibrary().Reload();
        // Passes the finding on to the panel: its own Reload would later report no change,
        // although its tree and list still show the old state.
        if (Result != crUnchanged) MarkClipLibraryForRescan(Result == crFoldersChanged);
    }
    return ClipLibrary().Root();
}

// Creates the controls with the panel (or the preview area) as owner and connects their events.
// The handlers capture this, and FRefreshing tells them when the panel itself is changing a
// control.
TClipLibPanel::TClipLibPanel(TComponent* AOwner) : platform::TPanel(AOwner) {
    SetBevelOuter(platform::bvNone);
    Font().SetName("Arial");
    const auto Bold = [this](const char* Caption) {
        auto* L = new TLabel(this);
        L->SetParent(this);
        L->SetCaption(Caption);
        L->Font().SetName("Arial");
        L->Font().SetStyle({platform::fsBold});
        return L;
    };
    FoldersTitle = Bold("Clip folders:");
    Tree = new platform::TTreeView(this);
    Tree->SetParent(this);
    Tree->OnChange = [this](TObject*, platform::TTreeNode*) { TreeChange(); };
    TreeImages = new platform::TImageList(this);
    FillTreeImages(*TreeImages);
    Tree->SetImages(TreeImages);
    Tree->OnExpanded = [](TObject*, platform::TTreeNode* Node) { ShowNodeState(Node); };
    // One handler serves both events, as ShowNodeState reads the node's present state.
    Tree->OnCollapsed = Tree->OnExpanded;
    ClipsTitle = Bold("Clips:");
    ThumbBox = new TCheckBox(this);
    ThumbBox->SetParent(this);
    ThumbBox->SetCaption("Thumbnails");
    ThumbBox->SetChecked(Options.ClipLib.Thumbnails);
    ThumbBox->OnClick = [this](TObject*) {
        // Tells the user's click from a tick set by code: nothing happens during a refresh or when
        // the option already has this value.
        if (FRefreshing || ThumbBox->Checked() == Options.ClipLib.Thumbnails) return;
        Options.ClipLib.Thumbnails = ThumbBox->Checked();
        // FillList empties the list and loses the highlight, so the row is kept and set again.
        // RecentClip needs no update, since folder and files stay the same. The layout follows
        // because the columns and the preview area depend on the thumbnail setting.
        const int Kept = List->ItemIndex();
        FillList();
        if (Kept >= 0 && Kept < List->Count()) List->SetItemIndex(Kept);
        ArrangeControls();
    };
    List = new TListBox(this);
    List->SetParent(this);
    List->SetTag(cmInsertClip);
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(ListItemHeight);
    List->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState State) {
        DrawClip(Index, Rect, (State & platform::odSelected) != 0);
    };
    List->OnClick = [this](TObject*) {
        HighlightChanged();
        MainServices().Refresh->RequestUpdateUI();
    };
    List->OnDblClick = [](TObject*) { GetCommandManager().Execute(cmInsertClip); };
    List->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
        if (Key == platform::VK_DELETE) {
            GetCommandManager().Execute(cmDeleteClip);
            // A zero key marks Delete as handled, so the list does not act on it too.
            Key = 0;
        }
    };
    List->OnMouseDown = [this](TObject*, platform::TMouseButton Button, TShiftState, int X, int Y) {
        if (Button == platform::mbLeft) ListMouseDown(X, Y);
    };
    List->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int, int) {
        FPressed = false;
    };
    List->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
        const bool LeftOnly = Shift.Contains(platform::ssLeft) &&
                              !Shift.Contains(platform::ssRight) &&
                              !Shift.Contains(platform::ssMiddle);
        ListMouseMove(LeftOnly, X, Y);
    };
    PreviewArea = new TPanel(this);
    PreviewArea->SetParent(this);
    PreviewArea->SetBevelOuter(platform::bvNone);
    PreviewBox = new TCheckBox(PreviewArea);
    PreviewBox->SetParent(PreviewArea);
    PreviewBox->SetCaption("Show preview");
    PreviewBox->SetChecked(Options.ClipLib.Preview);
    PreviewBox->OnClick = [this](TObject*) {
        if (FRefreshing || PreviewBox->Checked() == Options.ClipLib.Preview) return;
        Options.ClipLib.Preview = PreviewBox->Checked();
        FPreviewPath.clear();
        // No real height equals -1, so ArrangeControls lays a shown area out afresh. That has to
        // come before UpdatePreview, which takes the image size from the paint box.
        FAreaH = -1;
        ArrangeControls();
        UpdatePreview();
    };
    PreviewBtn = MakeClipPreviewButton(PreviewArea, [this] { FullPreview(); });
    PreviewImage = new TPaintBox(PreviewArea);
    PreviewImage->SetParent(PreviewArea);
    PreviewImage->OnPaint = [this](TObject*) { PaintPreview(); };
    PreviewImage->OnDblClick = [this](TObject*) { FullPreview(); };
    // Published last, when the controls exist. The rescan is marked because a new panel starts
    // empty even if the library was read long ago; Refresh sees the empty tree and builds it.
    GPanel = this;
    GRescanPending = true;
}

TClipLibPanel::~TClipLibPanel() {
    // Guards against clearing the entry of another panel that has since taken over. OnDropped has
    // to go as well, because its callback captures this panel.
    if (GPanel == this) {
        GPanel = nullptr;
        SetPanelClipFolder(nullptr);
        InlinePreviewCache().OnDropped = nullptr;
    }
}

TClipLibFolder* TClipLibPanel::GetSelectedFolder() const {
    platform::TTreeNode* Node = Tree->Selected();
    if (!Node) return nullptr;
    // The library may have been read again since the tree was built (a rescan started
    // elsewhere): a node only names a folder the library still holds.
    const void* Data = Node->Data();
    // Searches the library depth first for the address stored in the node. The address is compared
    // and not followed, so an outdated one gives null instead of a read from a folder that is
    // gone. Callers must expect null also when nothing is selected or no library is loaded.
    const std::function<TClipLibFolder*(TClipLibFolder*)> Find =
        [&](TClipLibFolder* F) -> TClipLibFolder* {
        if (F == Data) return F;
        for (auto& Sub : F->Subfolders)
            if (TClipLibFolder* Hit = Find(Sub.get())) return Hit;
        return nullptr;
    };
    TClipLibFolder* Root = ClipLibrary().Root();
    return Root ? Find(Root) : nullptr;
}

// False for an empty folder, so that the "(No clips in this folder)" line keeps the text row
// height and a single column.
bool TClipLibPanel::ThumbMode() const {
    const TClipLibFolder* F = GetSelectedFolder();
    return Options.ClipLib.Thumbnails && F && !F->Files.empty() &&
           (IsInImagesFolder(F) || IsInSymbolsFolder(F));
}

void TClipLibPanel::RebuildTree() {
    FRefreshing = true;
    Tree->Clear();
    // Adds a folder before its subfolders, because AddChild needs the parent's node. The folder
    // pointer goes in as the node's data, which GetSelectedFolder and Refresh compare later.
    const auto Add = [this](auto& Self, platform::TTreeNode* Parent, TClipLibFolder* F) -> void {
        platform::TTreeNode* Node = Tree->AddChild(Parent, platform::TStrings::ToWide(F->Name), F);
        Node->SetImageIndex(ClipFolderImageIndex(F, false));
        for (auto& Sub : F->Subfolders)
            Self(Self, Node, Sub.get());
    };
    if (TClipLibFolder* Root = ClipLibrary().Root()) Add(Add, nullptr, Root);
    FRefreshing = false;
}

void TClipLibPanel::Refresh() {
    // HighlightChanged keeps the two paths equal, so a difference means that a command or other
    // code has set a new current clip and the selection must follow it.
    if (Options.ClipLib.RecentClip != FLastRecentClip) GRescanPending = true;
    if (!GRescanPending) {
        ArrangeControls();
        return;
    }
    FRefreshing = true;
    // When the cache drops the image of the previewed clip, the remembered path is cleared. The
    // next HighlightChanged then sees a difference and renders the preview again.
    InlinePreviewCache().OnDropped = [this](const std::string& Path) {
        if (Path == FPreviewPath) FPreviewPath.clear();
    };
    // Path and open state are copied before Reload, which may replace the folders. Afterwards
    // Before serves for a pointer comparison alone and must not be followed.
    const TClipLibFolder* Before = GetSelectedFolder();
    const std::string BeforePath = Before ? Before->Path : std::string();
    const bool WasExpanded = Tree->Selected() && Tree->Selected()->Expanded();
    int32_t Result = ClipLibrary().Reload();
    // A requested rebuild or an empty tree counts as changed folders, even if Reload found nothing
    // new.
    if (GRebuildTree || Tree->TopCount() == 0) Result = crFoldersChanged;
    GRebuildTree = false;
    std::string RecentDir;
    if (!Options.ClipLib.RecentClip.empty()) {
        RecentDir = fs::path(Options.ClipLib.RecentClip).parent_path().string();
        AddPathDelimiter(RecentDir);
    }
    TClipLibFolder* Root = ClipLibrary().Root();
    TClipLibFolder* Wanted = Root ? FindClipFolder(Root, RecentDir) : nullptr;
    // The root stands in when the recent clip's folder is no longer in the library.
    if (!Wanted) Wanted = Root;
    if (Result == crFoldersChanged || Wanted != Before) {
        if (Result == crFoldersChanged) RebuildTree();
        // Select the node of the wanted folder.
        const auto Find = [&](auto& Self, platform::TTreeNode* N) -> platform::TTreeNode* {
            if (N->Data() == Wanted) return N;
            for (int i = 0; i < N->Count(); ++i)
                if (platform::TTreeNode* Hit = Self(Self, N->Item(i))) return Hit;
            return nullptr;
        };
        // RebuildTree adds the library's root as the single top node, so a search from item 0
        // covers the whole tree.
        platform::TTreeNode* Node = Tree->TopCount() ? Find(Find, Tree->TopItem(0)) : nullptr;
        if (Node) {
            Tree->SetSelected(Node);
            // A rebuilt tree opens the folder again when it was open before.
            if (!Wanted || Wanted->Path != BeforePath || WasExpanded) Node->SetExpanded(true);
        }
    }
    // Read back from the tree and not taken from Wanted, so the list fits what is really selected
    // even if no node was found.
    TClipLibFolder* Current = GetSelectedFolder();
    FCurrentFolder = Current ? Current->Path : std::string();
    SetPanelClipFolder(Current);
    FillList();
    if (Current && !Current->Files.empty()) {
        // The first row is the fallback when RecentClip lies in another folder or its file is no
        // longer listed.
        int Row = 0;
        const std::string Name = fs::path(Options.ClipLib.RecentClip).filename().string();
        for (size_t i = 0; i < Current->Files.size(); ++i)
            if (Current->Path == RecentDir && Current->Files[i].Name == Name) Row = int(i);
        List->SetItemIndex(Row);
    }
    GRescanPending = false;
    FRefreshing = false;
    // Called with FRefreshing off, so RecentClip is written even when no clip is highlighted. It
    // also brings FLastRecentClip in line, without which the next Refresh would start another
    // rescan.
    HighlightChanged();
}

// Handles a folder picked in the tree. Selecting the current folder again changes nothing; another
// folder highlights its first clip, which HighlightChanged stores as RecentClip.
void TClipLibPanel::TreeChange() {
    if (FRefreshing) return;
    TClipLibFolder* F = GetSelectedFolder();
    if (!F || F->Path == FCurrentFolder) return;
    FCurrentFolder = F->Path;
    SetPanelClipFolder(F);
    FillList();
    if (!F->Files.empty()) List->SetItemIndex(0);
    HighlightChanged();
    MainServices().Refresh->RequestUpdateUI();
}

// Rebuilds the rows for the selected folder. Clearing the items drops the highlight, so callers
// set ItemIndex afterwards.
void TClipLibPanel::FillList() {
    const TClipLibFolder* F = GetSelectedFolder();
    const bool Special = F && !F->Files.empty() && (IsInImagesFolder(F) || IsInSymbolsFolder(F));
    ThumbBox->SetVisible(Special);
    ThumbBox->SetChecked(Options.ClipLib.Thumbnails);
    const bool Thumbs = ThumbMode();
    List->SetItemHeight(!Thumbs                ? ListItemHeight
                        : IsInSymbolsFolder(F) ? SymbolItemHeight
                                               : ThumbItemHeight);
    List->Items().Clear();
    if (F && !F->Files.empty()) {
        // Rows are added in the order of F->Files, so a row number is also the file's index.
        // DrawClip, HintAt and HighlightChanged rely on this.
        for (const TClipFile& File : F->Files)
            List->Items().Add(File.Name);
        List->SetEnabled(true);
        List->Font().SetColor(clWindowText);
    } else {
        // An empty folder still has one row, the notice. Whether there are clips must therefore be
        // read from F->Files and not from the list's count.
        List->Items().Add(NoClips);
        List->SetEnabled(false);
        List->Font().SetColor(clGrayText);
    }
    List->Invalidate();
}

void TClipLibPanel::DrawClip(int Index, const TRect& Rect, bool Selected) {
    TCanvas& C = List->Canvas();
    platform::TDeviceContext* DC = C.Handle();
    if (!DC) return;
    const TClipLibFolder* F = GetSelectedFolder();
    const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
    // Catches the notice row, and also a row beyond the folder's files, which can occur when the
    // library was read again before the list was refilled.
    if (!F || F->Files.empty() || Index < 0 || size_t(Index) >= F->Files.size()) {
        C.Brush().Color = clWindow;
        C.FillRect(Rect);
        C.Font().SetColor(clGrayText);
        C.TextOutA(Rect.Left + 3, Rect.Top + 1, NoClips);
        return;
    }
    const std::string Path = F->FilePath(size_t(Index));
    if (ThumbMode()) {
        DC->FillRect(Rect, clWindow);
        if (Selected)
            DC->FrameRect(TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1},
                          0x000000);
        platform::TDeviceContext Thumb(ClipThumbSize, ClipThumbSize);
        InlinePreviewCache().GetPreview(Path, F, Thumb);
        // Centred in the cell, cut to the cell inset by 2 (the name is the cell's hint).
        const int32_t X = Rect.Left + (W - ClipThumbSize) / 2;
        const int32_t Y = Rect.Top + (H - ClipThumbSize) / 2;
        const int32_t L = std::max(X, Rect.Left + 2), T = std::max(Y, Rect.Top + 2);
        const int32_t R = std::min(X + ClipThumbSize, Rect.Right - 2);
        const int32_t B = std::min(Y + ClipThumbSize, Rect.Bottom - 2);
        // When the thumbnail is larger than the inset cell, L - X and T - Y skip the hidden
        // columns and rows of the source, so the visible part stays the middle one.
        if (R > L && B > T) DC->BitBlt(L, T, R - L, B - T, Thumb, L - X, T - Y);
        return;
    }
    C.Brush().Color = Selected ? clHighlight : clWindow;
    C.FillRect(Rect);
    // Without an icon the space is left blank and the name keeps its place: the icon covers 3 to
    // 19 and the text starts at 22.
    if (const platform::TGdiBitmap* Icon = FIcons.GetIcon(Path))
        DC->BitBlt(Rect.Left + 3, Rect.Top + (H - 16) / 2, 16, 16, *Icon, 0, 0);
    C.Font().SetColor(Selected ? clHighlightText : clWindowText);
    std::u16string Name = platform::TStrings::ToWide(NameOnly(Path));
    const int32_t Room = W - 22;
    if (C.TextWidth(Name) > Room) {
        // Takes characters off the end until the name fits together with the dots. In a very
        // narrow list the dots alone remain.
        while (!Name.empty() && C.TextWidth(Name + u"...") > Room)
            Name.pop_back();
        Name += u"...";
    }
    C.TextOut(Rect.Left + 22, Rect.Top + 1, Name);
}

std::string TClipLibPanel::HintAt(int X, int Y) {
    const TClipLibFolder* F = GetSelectedFolder();
    const int Index = List->ItemAtPos(TPoint{X, Y}, true);
    if (!F || Index < 0 || size_t(Index) >= F->Files.size()) return {};
    const std::string Path = F->FilePath(size_t(Index));
    // Thumbnail cells show no name, so they get a hint in any case: the cache's information or,
    // without it, the clip's name.
    if (ThumbMode()) {
        const std::string Info = InlinePreviewCache().GetInfo(Path);
        return Info.empty() ? NameOnly(Path) : Info;
    }
    const int32_t Width = List->Canvas().TextWidth(platform::TStrings::ToWide(NameOnly(Path)));
    const bool Scrolls = List->Count() * List->ItemHeight() > List->ClientHeight();
    // In text mode the name is a hint just when the row has hardly room for it. In a list 200 wide
    // the limit is 196, reached by a name of 174 plus the 22 before it; with more rows than fit,
    // 16 less is available and a name of 158 is enough.
    return Width + 22 >= List->Width() - 4 - (Scrolls ? 16 : 0) ? NameOnly(Path) : std::string();
}

void TClipLibPanel::ListMouseDown(int X, int Y) {
    FPressed = true;
    FPressPoint = TPoint{X, Y};
}

void TClipLibPanel::ListMouseMove(bool LeftOnly, int X, int Y) {
    // A short pull with the left button held drags the clip; elsewhere the hint follows.
    if (FPressed && LeftOnly && Options.Edit.DragDrop &&
        std::abs(X - FPressPoint.X) <= DragDistance &&
        std::abs(Y - FPressPoint.Y) <= DragDistance && (X != FPressPoint.X || Y != FPressPoint.Y)) {
        // Cleared before the drag starts, because the drag takes over the mouse and the list may
        // not see the button released.
        FPressed = false;
        StartDrag();
        return;
    }
    const std::string Hint = HintAt(X, Y);
    if (Hint != List->Hint()) {
        List->SetHint(Hint);
        List->SetShowHint(!Hint.empty());
    }
}

void TClipLibPanel::StartDrag() {
    const TClipLibFolder* F = GetSelectedFolder();
    if (!F || F->Files.empty() || Options.ClipLib.RecentClip.empty()) return;
    // Waiting UI updates run first: the drop reads RecentClip, so the path has to be settled
    // before the drag begins.
    MainServices().Refresh->UpdateUI();
    PlayEvent(seDragStart);
    std::unique_ptr<platform::TDataObject> Data = MakeClipDragData();
    // Receives the outcome, which is not used: the drag offers copying alone, so the library has
    // nothing to remove afterwards.
    uint32_t Effect = platform::deNone;
    platform::DoDragDrop(List, *Data, platform::deCopy, Effect);
}

void TClipLibPanel::HighlightChanged() {
    const TClipLibFolder* F = GetSelectedFolder();
    const int Index = List->ItemIndex();
    std::string Recent;
    if (F && Index >= 0 && size_t(Index) < F->Files.size()) Recent = F->FilePath(size_t(Index));
    // During a refresh a missing highlight does not wipe the stored clip; at other times it does,
    // so that the commands have no clip to act on in an empty folder.
    if (!FRefreshing || !Recent.empty()) Options.ClipLib.RecentClip = Recent;
    FLastRecentClip = Options.ClipLib.RecentClip;
    PreviewBtn->SetVisible(F && !F->Files.empty());
    FRefreshing = true;
    PreviewBox->SetChecked(Options.ClipLib.Preview);
    FRefreshing = false;
    // Must come before the test below: a changed area size clears FPreviewPath here, and the
    // difference then has the preview rendered at the new size.
    ArrangeControls();
    // The second part covers an empty RecentClip with an already cleared FPreviewPath: the paths
    // agree, yet an old image is still held and has to go.
    if (FLastRecentClip != FPreviewPath || (FLastRecentClip.empty() && FPreview)) UpdatePreview();
}

void TClipLibPanel::Resize() {
    platform::TPanel::Resize();
    ArrangeControls();
}

void TClipLibPanel::ArrangeControls() {
    // PreviewImage is created last, so while it is null other controls may be missing too. A
    // resize during construction ends here.
    if (!PreviewImage) return;
    const int32_t W = Width(), H = Height();
    const int32_t Full = std::max(0, W - 4);
    FoldersTitle->SetBounds(2, 0, Full, 16);
    const int32_t TreeH = H * 26 / 100;
    Tree->SetBounds(2, 17, Full, TreeH);
    const TClipLibFolder* F = GetSelectedFolder();
    // The 39 is 17 above the tree, 20 between tree and list, and 2 at the bottom. With H at 500
    // the tree gets 130 and D is 331; an open preview takes 117 + 5 and leaves the list 209, from
    // 167 to 376, with the area from 379 to 496.
    int32_t D = H - TreeH - 39;
    const bool ShowArea = D >= MinListForPreview && F && !F->Files.empty() &&
                          !(Options.ClipLib.Thumbnails && IsInSymbolsFolder(F));
    const int32_t AreaH = Options.ClipLib.Preview ? PreviewOpenHeight : PreviewClosedHeight;
    if (ShowArea) D -= AreaH + 5;
    const int32_t ListTop = 17 + TreeH + 20;
    List->SetBounds(2, ListTop, Full, std::max(0, D));
    // Thumbnails stand in columns about 50 pixels wide (35 for symbols), scrolled sideways.
    List->SetColumns(ThumbMode() ? std::max(1, Full / (IsInSymbolsFolder(F) ? SymbolThumbColumn
                                                                            : ThumbColumn))
                                 : 0);
    ClipsTitle->SetBounds(2, ListTop - 17, 60, 16);
    const int32_t BoxW = List->Canvas().TextWidth(u"Thumbnails") + 17 + 5;
    ThumbBox->SetBounds(W - 2 - BoxW, ListTop - 17, BoxW, 17);
    PreviewArea->SetVisible(ShowArea);
    if (!ShowArea) return;
    PreviewArea->SetBounds(2, ListTop + std::max(0, D) + 3, Full, AreaH);
    // Refresh comes through here even when nothing has changed. Without this test it would clear
    // the preview's path and request another UI update each time, which leads back to Refresh.
    if (AreaH != FAreaH || Full != FAreaW) {
        FAreaH = AreaH;
        FAreaW = Full;
        PreviewBox->SetBounds(0, 1, std::max(0, Full - 22), 17);
        PreviewBtn->SetBounds(Full - 18, 0, 18, 18);
        PreviewImage->SetBounds(0, 20, Full, std::max(0, AreaH - 20));
        FPreviewPath.clear();
        MainServices().Refresh->RequestUpdateUI();
    }
    PreviewImage->SetVisible(Options.ClipLib.Preview);
}

void TClipLibPanel::UpdatePreview() {
    const int32_t BoxW = PreviewImage->Width(), BoxH = PreviewImage->Height();
    // Remembered before rendering, so a clip that cannot be shown is not tried again at each
    // highlight check. FPreview stays null in that case and PaintPreview writes "(None)".
    FPreviewPath = Options.ClipLib.RecentClip;
    FPreview.reset();
    // The size limit also protects the scaling below, which divides by BoxW - 2 and BoxH - 2.
    if (!Options.ClipLib.Preview || BoxW <= 4 || BoxH <= 4 || FPreviewPath.empty()) {
        PreviewImage->Invalidate();
        return;
    }
    const TClipLibFolder* F = GetSelectedFolder();
    auto Image = std::make_unique<platform::TDeviceContext>(BoxW, BoxH);
    Image->FillRect(TRect{0, 0, BoxW, BoxH}, clWindow);
    const bool Picture = IsPictureClip(FPreviewPath);
    // Document clips in the Images and Symbols folders use the cached thumbnail at its own size,
    // centred, instead of a rendered page.
    if (!Picture && F && (IsInImagesFolder(F) || IsInSymbolsFolder(F))) {
        platform::TDeviceContext Thumb(ClipThumbSize, ClipThumbSize);
        if (InlinePreviewCache().GetPreview(FPreviewPath, F, Thumb)) {
            Image->BitBlt((BoxW - ClipThumbSize) / 2, (BoxH - ClipThumbSize) / 2, ClipThumbSize,
                          ClipThumbSize, Thumb, 0, 0);
            FPreview = std::move(Image);
        }
        PreviewImage->Invalidate();
        return;
    }
    std::unique_ptr<platform::TDeviceContext> Clip = RenderClipImage(FPreviewPath);
    if (Clip) {
        TRect Src{0, 0, Clip->Width(), Clip->Height()};
        const TColor Page = SchemeColor(csPageBackground, 0xFFFFFF);
        // A document is cut to its content, and the box takes the page colour so that the piece
        // blends into it. Pictures keep their full size on the window colour.
        if (!Picture) {
            Src = TrimPageMargins(*Clip, Page);
            Image->FillRect(TRect{0, 0, BoxW, BoxH}, Page);
        }
        const int32_t SW = Src.Right - Src.Left, SH = Src.Bottom - Src.Top;
        // Larger than the box: shrunk by the larger ratio, each side at least 2.
        int32_t DW = SW, DH = SH;
        // Taking 2 off leaves a pixel free on each side. In a box of 200 by 97, a clip of 396 by
        // 380 has the ratios 2 and 4; the larger one gives 99 by 95. With a factor of 1 or less
        // the clip is not enlarged.
        const double Factor = std::max(double(SW) / (BoxW - 2), double(SH) / (BoxH - 2));
        if (Factor > 1) {
            DW = std::max(2, int32_t(SW / Factor));
            DH = std::max(2, int32_t(SH / Factor));
        }
        int32_t X = (BoxW - DW) / 2;
        const int32_t Y = Picture ? (BoxH - DH) / 2 : 0;
        if (!Picture) {
            // The page keeps the side its text leans to.
            const int32_t LeftMargin = Src.Left, RightMargin = Clip->Width() - Src.Right;
            // Cut margins of 300 at the left and 40 at the right put the piece at the right edge;
            // 40 and 300 put it at the left. A difference of 3 pixels or less leaves it centred.
            if (DW < BoxW && std::abs(LeftMargin - RightMargin) > 3)
                X = RightMargin < LeftMargin ? BoxW - DW - 1 : 1;
        }
        Image->StretchBlt(TRect{X, Y, X + DW, Y + DH}, *Clip, Src);
        FPreview = std::move(Image);
    }
    PreviewImage->Invalidate();
}

void TClipLibPanel::PaintPreview() {
    platform::TDeviceContext* DC = PreviewImage->Canvas().Handle();
    if (!DC) return;
    const int32_t W = PreviewImage->Width(), H = PreviewImage->Height();
    if (FPreview) {
        // The box may have changed size since the image was rendered, so the copy is limited to
        // the smaller of the two.
        DC->BitBlt(0, 0, std::min(W, FPreview->Width()), std::min(H, FPreview->Height()), *FPreview,
                   0, 0);
        return;
    }
    TCanvas& C = PreviewImage->Canvas();
    C.Brush().Color = clBtnFace;
    C.FillRect(TRect{0, 0, W, H});
    C.Font().SetColor(clWindowText);
    const int32_t TW = C.TextWidth(u"(None)");
    C.TextOutA((W - TW) / 2, (H - 14) / 2, NoPreview);
}

void TClipLibPanel::FullPreview() {
    // With the preview area closed its image has no room to render into, so whether the clip
    // reads is left to the full-size render itself.
    const bool AreaShown = Options.ClipLib.Preview;
    if (!AreaShown) {
        // UpdatePreview renders nothing while the option is off, so it is switched on for this
        // call and put back directly after. PreviewBox is not touched.
        Options.ClipLib.Preview = true;
        UpdatePreview();
        Options.ClipLib.Preview = false;
    }
    // With the area open, a missing FPreview means there was nothing to draw, so the larger render
    // is not attempted.
    if (FPreviewPath.empty() || (AreaShown && !FPreview)) return;
    bool Sizeable = false;
    // Renders the clip anew at full size with the page margins kept, as the small preview is
    // trimmed and scaled. Sizeable tells the viewer whether it is a picture.
    std::unique_ptr<platform::TDeviceContext> Image = RenderClip(FPreviewPath, Sizeable);
    if (Image) ShowImagePreview(*Image, FPreviewPath, Sizeable);
}

// ---- The commands ----------------------------------------------------------------------------

void AddClipLibPanelCommands(TPanelCommandWindows& Table) {
    // Gives the clip commands one shared condition. Run is captured by value because the table
    // keeps the handler after this function has returned. The handler returns true even when the
    // user cancels the command's dialog.
    const auto Clip = [&Table](int32_t Command, std::function<void(TCommandManager&)> Run) {
        Table.Add(Command, {ClipLibraryCondition, [Run](TCommandManager& M, const void*) {
                                Run(M);
                                return true;
                            }});
    };
    Clip(cmDeleteClip, [](TCommandManager&) { DeleteClip(); });
    Clip(cmEditClip, [](TCommandManager&) { EditClip(); });
    Clip(cmRenameClip, [](TCommandManager& M) { RenameClip(M); });
    Clip(cmCopyClipToClipboard, [](TCommandManager&) { CopyClip(); });
    // The first function builds the panel for its tab sheet, the second refreshes it. The document
    // passed to the refresh is ignored, as the library does not depend on it, and the cast skips a
    // panel of another type.
    RegisterControlBoardPanel(cbtClipLibrary,
                              {[](TWinControl* Sheet) -> TWinControl* {
                                   auto* Panel = new TClipLibPanel(Sheet);
                                   Panel->SetParent(Sheet);
                                   Panel->SetAlign(platform::alClient);
                                   return Panel;
                               },
                               [](TWinControl* Panel, TDoc&) {
                                   if (auto* P = dynamic_cast<TClipLibPanel*>(Panel)) P->Refresh();
                               }});
}

} // namespace mv
