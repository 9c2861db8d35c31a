/*
 * Runs the one popup window that lists clips or folders at the caret. ShowClipNamePopup gathers
 * the entries, either from the request typed before the caret or from a given folder, and then
 * fills, sizes, places and shows the window. The document window drives it through
 * TClipNamePopupHost, while Enter and Escape pressed in the list go back to that window through
 * Target. Entries and the list box rows run in parallel, so an index into one is valid in the
 * other only while both are filled together.
 */
#include "panels/ClipNamePopupForm.h"

#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "panels/ClipLibPanel.h"
#include "panels/ControlBoardForm.h"
#include "panels/ImagePreviewForm.h"
#include "panels/UiNames.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Keys.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace clip_popup {

namespace fs = std::filesystem;

constexpr int32_t PopupThumbHeight = 40;
constexpr int32_t PopupTextHeight = 16;

// Created by the first ShowClipNamePopup and then only hidden, so its entries, range and
// highlighted row outlast a hide.
TReplaceClipFileNameForm* GForm = nullptr;

// The name shown in the list: "Symbols/Arrows/" gives "Arrows". The slash has to go first, because
// filename() of a path that ends in one is empty. A clip path loses its folder and its extension.
std::string EntryName(const std::string& Entry) {
    if (!Entry.empty() && Entry.back() == '/')
        return fs::path(Entry.substr(0, Entry.size() - 1)).filename().string();
    return fs::path(Entry).stem().string();
}

// Finds the folder that holds a clip. parent_path() drops the trailing delimiter, so it is added
// again before the lookup. The result is null when the library has no root.
TClipLibFolder* FolderOf(const std::string& Path) {
    std::string Dir = fs::path(Path).parent_path().string();
    AddPathDelimiter(Dir);
    return ClipLibrary().Root() ? FindClipFolder(ClipLibrary().Root(), Dir) : nullptr;
}

// The 16 x 16 picture of a folder entry: the Symbols and Images folders have their own, any
// other folder (or one whose own picture the image set lacks) the plain folder.
void DrawFolderPicture(TCanvas& C, int32_t X, int32_t Y, const TClipLibFolder* F) {
    if (!ToolbarManagerExists()) return;
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    Images.LoadImages(false);
    int32_t Index = Images.ImageIndexOf(ClipFolderImageIds[ClipFolderImageIndex(F, false)]);
    if (Index < 0) Index = Images.ImageIndexOf(ClipFolderImageIds[0]);
    if (Index >= 0 && Index < Images.Images()->Count()) Images.Images()->Draw(C, X, Y, Index);
}

} // namespace clip_popup

using namespace clip_popup;

TReplaceClipFileNameForm::TReplaceClipFileNameForm(TComponent* AOwner) : TShadowedForm(AOwner) {
    SetFormStyle(fsStayOnTop);
    SetBorderIcons(0);
    SetColor(platform::clInfoBk);
    Bevel = new platform::TBevel(this);
    Bevel->SetParent(this);
    Bevel->SetAlign(platform::alClient);
    Bevel->SetShape(platform::bsFrame);
    MainLbl = new TLabel(this);
    MainLbl->SetParent(this);
    MainLbl->Font().SetName("Arial");
    MainLbl->SetBounds(4, 4, 220, 14);
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    LstBx->Font().SetName("Arial");
    LstBx->SetStyle(lbOwnerDrawFixed);
    LstBx->SetColor(platform::clInfoBk);
    LstBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState State) {
        DrawEntry(Index, Rect, (State & platform::odSelected) != 0);
    };
    LstBx->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { LstBxKeyDown(Key); };
    LstBx->OnDblClick = [this](TObject*) {
        // A double click takes the same path as Enter, with a local key because the handler writes
        // to it.
        uint16_t Key = platform::VK_RETURN;
        LstBxKeyDown(Key);
    };
    PreviewBtn = MakeClipPreviewButton(this, [this] { PreviewBtnClick(); });
}

TReplaceClipFileNameForm::~TReplaceClipFileNameForm() {
    if (GForm == this) GForm = nullptr;
}

// An index outside Entries, such as -1 for no highlighted row, gives an empty string, so callers
// test for that instead of an index.
std::string TReplaceClipFileNameForm::Selection() const {
    const int I = LstBx->ItemIndex();
    return I >= 0 && size_t(I) < Entries.size() ? Entries[size_t(I)] : std::string();
}

void TReplaceClipFileNameForm::DrawEntry(int Index, const TRect& Rect, bool Selected) {
    if (Index < 0 || size_t(Index) >= Entries.size()) return;
    TCanvas& C = LstBx->Canvas();
    platform::TDeviceContext* DC = C.Handle();
    const std::string& Entry = Entries[size_t(Index)];
    // With thumbnails the highlighted row keeps the plain background and is marked by a black
    // frame below; otherwise it gets the highlight colours.
    C.Brush().Color = Selected && !Thumbs ? clHighlight : platform::clInfoBk;
    C.FillRect(Rect);
    C.Font().SetColor(Selected && !Thumbs ? clHighlightText : clWindowText);
    const int32_t H = Rect.Bottom - Rect.Top;
    if (Thumbs && DC) {
        platform::TDeviceContext Thumb(ClipThumbSize, ClipThumbSize);
        InlinePreviewCache().GetPreview(Entry, FolderOf(Entry), Thumb);
        // The copy starts one pixel inside the row and is cut to the row height less 2, so a 40
        // pixel row takes at most 38 lines of the thumbnail.
        DC->BitBlt(Rect.Left + 1, Rect.Top + 1, ClipThumbSize - 2, std::min(H - 2, ClipThumbSize),
                   Thumb, 0, 0);
        // A frame around the thumbnail sets it off the list's background.
        DC->FrameRect(TRect{Rect.Left + 1, Rect.Top + 1, Rect.Left + ClipThumbSize - 1,
                            Rect.Top + 1 + std::min(H - 2, ClipThumbSize)},
                      0x808080);
        if (Selected)
            DC->FrameRect(TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1},
                          0x000000);
        C.TextOutA(Rect.Left + ClipThumbSize + 5, Rect.Top + (H - 14) / 2, EntryName(Entry));
        return;
    }
    if (ShowsFolders()) {
        TClipLibFolder* Root = ClipLibrary().Root();
        DrawFolderPicture(C, Rect.Left + 3, Rect.Top + (H - 16) / 2,
                          Root ? FindClipFolder(Root, Entry) : nullptr);
        C.TextOutA(Rect.Left + 22, Rect.Top + 1, EntryName(Entry));
        return;
    }
    C.TextOutA(Rect.Left + 3, Rect.Top + 1, EntryName(Entry));
}

// Forwards Enter and Escape to the document window, which decides what they do, for the times when
// the list has the focus. Key is set to 0 so that the list does not handle them as well; other
// keys are left alone.
void TReplaceClipFileNameForm::LstBxKeyDown(uint16_t& Key) {
    if (!Target) return;
    if (Key == platform::VK_RETURN) {
        Target->CNKeyDown(platform::VK_RETURN, TShiftState());
        Key = 0;
    } else if (Key == platform::VK_ESCAPE) {
        Target->WMKeyDown(platform::VK_ESCAPE, TShiftState());
        Key = 0;
    }
}

void TReplaceClipFileNameForm::PreviewBtnClick() {
    const std::string Clip = Selection();
    if (Clip.empty() || ShowsFolders()) return;
    // Keeps HideClipNamePopup from closing the list while the preview is made and shown. The local
    // struct drops the hold on every way out, an exception included.
    HeldOpen = true;
    struct TRelease {
        bool& Held;
        ~TRelease() { Held = false; }
    } Release{HeldOpen};
    std::unique_ptr<platform::TDeviceContext> Image = RenderClipImage(Clip);
    if (Image) ShowImagePreview(*Image, Clip, IsPictureClip(Clip));
}

TReplaceClipFileNameForm* ClipNamePopupForm() {
    return GForm;
}

void HideClipNamePopup() {
    // Does nothing while a preview holds the popup open, so a caller cannot assume that the window
    // is gone afterwards.
    if (GForm && GForm->Showing && !GForm->HeldOpen) {
        GForm->Hide();
        GForm->Showing = false;
    }
}

// The form is made without an owner, so it has to be deleted here. The next ShowClipNamePopup
// builds a new one.
void FreeClipNamePopup() {
    delete GForm;
    GForm = nullptr;
}

void ShowClipNamePopup(TDocForm& Form, TClipLibFolder* Folder) {
    std::vector<std::string> Entries;
    TClipRequest Request;
    if (Folder) {
        if (Folder->Files.empty()) {
            HideClipNamePopup();
            ShowInfoMsg("Sorry but this folder is empty.");
            return;
        }
        for (size_t i = 0; i < Folder->Files.size(); ++i)
            Entries.push_back(Folder->FilePath(i));
        std::sort(Entries.begin(), Entries.end());
    } else {
        TDoc& D = Form.Doc();
        const TDocPos Caret = D.Caret;
        TDocRange Before{Caret, Caret};
        // Only Char moves, so the range stays in the caret's paragraph. Closer than 260 characters
        // to its start, the range begins at 0.
        Before.From.Char = std::max(0, Caret.Char - ClipRequestReach);
        std::string Text;
        D.GetRangeText(Before, Text);
        Request = ReadClipRequest(Text);
        if (Request.Mode == 0) {
            HideClipNamePopup();
            return;
        }
        Entries = ClipRequestEntries(Request, CurrentClipLibrary());
        if (Entries.empty()) {
            HideClipNamePopup();
            return;
        }
        // The request starts this far before the caret.
        const int32_t Back = int32_t(Text.size()) - Request.Start;
        // Turns the offset within Text into a position in the paragraph. With the caret at 300,
        // 260 characters read and the asterisk at offset 255, Back is 5 and Start becomes 295.
        Request.Start = std::max(0, Caret.Char - Back);
    }
    if (!GForm) GForm = new TReplaceClipFileNameForm(nullptr);
    TReplaceClipFileNameForm& P = *GForm;
    P.Target = &Form;
    // Must be read before Entries is replaced, because Selection() looks up the old row number in
    // Entries.
    const std::string Kept = P.Selection();
    P.Entries = std::move(Entries);
    const bool Folders = P.ShowsFolders();
    P.MainLbl->SetCaption(Folders ? "Press Enter to open highlighted folder:"
                                  : "Press Enter to insert highlighted clip:");
    P.PreviewBtn->SetVisible(!Folders);
    P.MainLbl->SetAutoSize(true);
    // The form's width follows from the caption: a label 200 wide gives 200 + 10 + 16 + 5 = 231.
    // The caption must therefore be set and sized first.
    const int32_t LabelW = P.MainLbl->Width();
    P.PreviewBtn->SetBounds(LabelW + 10, 2, 16, 16);
    const int32_t FormW = LabelW + 10 + 16 + 5;
    // One clip from the Images or Symbols folders switches the whole list to thumbnails, since a
    // fixed owner-draw list has a single row height.
    P.Thumbs = false;
    if (Options.ClipLib.Thumbnails && !Folders)
        for (const std::string& E : P.Entries) {
            const TClipLibFolder* F = FolderOf(E);
            if (F && (IsInImagesFolder(F) || IsInSymbolsFolder(F))) P.Thumbs = true;
        }
    const int32_t ItemH = P.Thumbs ? PopupThumbHeight : PopupTextHeight;
    P.LstBx->SetItemHeight(ItemH);
    TStrings& Items = P.LstBx->Items();
    Items.BeginUpdate();
    Items.Clear();
    for (const std::string& E : P.Entries)
        Items.Add(EntryName(E));
    Items.EndUpdate();
    // Keeps the highlighted entry while the user types on and the list narrows; when it is no
    // longer listed, the first row is taken.
    int Selected = 0;
    for (size_t i = 0; i < P.Entries.size(); ++i)
        if (P.Entries[i] == Kept) Selected = int(i);
    P.LstBx->SetItemIndex(Selected);
    const int32_t ScreenH = platform::Screen ? platform::Screen->Height() : 768;
    const int32_t ListTop = 20;
    // At least one row is shown, even on a very low screen. The extra 4 pixels are taken off again
    // in ClipNamePopupRows. On a screen 768 high, 30 entries of 16 give 19 rows and a height of
    // 308.
    const int32_t ListH =
        std::max(1, ClipPopupRows(ScreenH, ItemH, int32_t(P.Entries.size()))) * ItemH + 4;
    P.LstBx->SetBounds(4, ListTop, FormW - 8, ListH);
    const int32_t FormH = ListTop + ListH + 4;
    // Under the caret, or above its line when the work area ends first.
    const TDocLayout& DL = DocLayout(Form.Doc());
    const TPoint CaretTop = Form.ClientToScreen(Form.ViewToClient(TPoint{DL.CaretX, DL.CaretY}));
    const TRect Work = platform::Screen ? platform::Screen->WorkAreaRect() : TRect{0, 0, 1024, 768};
    int32_t Left = P.Left();
    // The left edge is chosen only when the popup appears, so that it does not wander with the
    // caret during typing.
    if (!P.Showing) Left = std::min(CaretTop.X, Work.Right - FormW);
    int32_t Top = CaretTop.Y + DL.CaretHeight;
    // With the caret line at 700, 20 high, a form of 332 and a work area ending at 728, the popup
    // would reach 1052, so its top goes to 700 - 332 = 368.
    if (Top + FormH > Work.Bottom) Top = CaretTop.Y - FormH;
    P.SetBounds(Left, Top, FormW, FormH);
    // A folder listing leaves Range as it was, so the clip chosen from it still refers to the
    // typed request that led to the folder.
    if (!Folder) {
        P.Range.From = Form.Doc().Caret;
        P.Range.From.Char = Request.Start;
        P.Range.To = Form.Doc().Caret;
        P.HasRange = true;
    }
    if (!P.Showing) {
        // Showing the popup can take the activation. Typing must go on in the document, so the
        // focus is handed back, but only if the document had it before.
        const bool HadFocus = Form.Showing() && Form.Active();
        P.Show();
        if (HadFocus && !Form.Active()) Form.SetFocus();
    }
    P.Showing = true;
    P.LstBx->Invalidate();
}

// ---- The document windows' role ----------------------------------------------------------------

bool TClipNamePopupHost::ClipNamePopupShown() {
    return GForm && GForm->Showing;
}
bool TClipNamePopupHost::ClipNamePopupOwns(const platform::TControl* Control) {
    // True for the popup itself and for the controls on it, such as the list and the preview
    // button.
    return GForm && Control && (Control == GForm || Control->GetParentForm() == GForm);
}
void TClipNamePopupHost::HideClipNamePopup() {
    // The qualifier is needed: without it the name would find this method and call itself without
    // end.
    mv::HideClipNamePopup();
}
bool TClipNamePopupHost::ClipNamePopupRange(TDocRange& Range) {
    // Range is left untouched until a typed request has been shown at least once.
    if (!GForm || !GForm->HasRange) return false;
    Range = GForm->Range;
    return true;
}
bool TClipNamePopupHost::ClipNamePopupShowsFolders() {
    return GForm && GForm->ShowsFolders();
}
void TClipNamePopupHost::ClipNamePopupOpenFolder() {
    if (!GForm || !GForm->Target) return;
    const std::string Path = GForm->Selection();
    TClipLibFolder* F = ClipLibrary().Root() ? FindClipFolder(ClipLibrary().Root(), Path) : nullptr;
    // Lists the folder's files in the same window and for the same document. A selection that is
    // not a folder of the library changes nothing.
    if (F) ShowClipNamePopup(*GForm->Target, F);
}
std::string TClipNamePopupHost::ClipNamePopupSelection() {
    return GForm ? GForm->Selection() : std::string();
}
int TClipNamePopupHost::ClipNamePopupIndex() {
    return GForm ? GForm->LstBx->ItemIndex() : 0;
}
int TClipNamePopupHost::ClipNamePopupCount() {
    return GForm ? int(GForm->Entries.size()) : 0;
}
int TClipNamePopupHost::ClipNamePopupRows() {
    if (!GForm) return 1;
    // The reverse of the height set in ShowClipNamePopup: (308 - 4) / 16 gives 19 rows. The inner
    // max avoids a division by zero.
    return std::max(1, (GForm->LstBx->Height() - 4) / std::max(1, GForm->LstBx->ItemHeight()));
}
void TClipNamePopupHost::SetClipNamePopupIndex(int Index) {
    if (GForm && Index >= 0 && size_t(Index) < GForm->Entries.size())
        GForm->LstBx->SetItemIndex(Index);
}
void TClipNamePopupHost::CheckClipNamePopup(TDocForm& Form) {
    ShowClipNamePopup(Form, nullptr);
}
// Hands the name to the insert command through the RecentClip option, as the command is run by its
// id alone. The user's own recent clip is put back on every way out, after the command has run.
bool TClipNamePopupHost::InsertClipNamed(const std::string& Name) {
    if (Name.empty()) return false;
    mv::HideClipNamePopup();
    // The command inserts "RecentClip": Name for its duration.
    const std::string Kept = Options.ClipLib.RecentClip;
    Options.ClipLib.RecentClip = Name;
    struct TRestore {
        std::string Kept;
        ~TRestore() { Options.ClipLib.RecentClip = Kept; }
    } Restore{Kept};
    return GetCommandManager().Execute(cmInsertClip);
}

} // namespace mv
