/*
 * Runs the program's file dialogs with a folder history row, an optional preview panel and a
 * remembered size. Execute of both the open and the save form goes through RunWithExtras, which
 * sets the dialog up, ties its events to the handlers here, runs the platform's own dialog and
 * then unties them again. While the dialog is up, the handlers keep the history row, the file name
 * box and the preview in step with the folder, the selection and the file type. The preview and
 * the history editor come from one shared set of hooks, so a preview appears only if its hook is
 * set before the dialog runs.
 */
#include "shell/FileDialogs.h"

#include <algorithm>
#include <filesystem>

#include "files/Encryption.h"
#include "foundation/Files.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

namespace {

// A static inside the function is built at the first call, so the hooks can be set at any point of
// the start.
TFileDialogHooks& Hooks() {
    static TFileDialogHooks H;
    return H;
}

// Folders compare without their trailing separator.
std::string BareFolder(std::string Folder) {
    // The size test keeps the root "/" from shrinking to an empty string.
    while (Folder.size() > 1 && (Folder.back() == '/' || Folder.back() == '\\'))
        Folder.pop_back();
    return Folder;
}

constexpr int SeparatorLength = 40;
// The room a history row leaves for its text beside the list's scroll bar.
constexpr int HistoryTextMargin = 13;
// The longest separator made to fill the box.
constexpr int MaxSeparatorLength = 1000;

// The history rows fitted to the dialog's box once it is shown: each folder shortened to the
// box's width less a scroll bar and the margin (inner folders become "..."), the separator
// as wide as the box.
void FitHistoryRows(const platform::TOpenDialog& D, const TFileList* History,
                    std::vector<std::string>& Rows) {
    const int Width = D.HistoryWidth();
    if (Width <= 0 || !History || History->Items.empty()) return;
    const auto Measure = [&D](std::string_view Text) { return int32_t(D.HistoryTextWidth(Text)); };
    // With a box 200 wide and a scroll bar of 17, Room is 200 - 17 - 13 = 170; a slash 4 wide
    // leaves 166 for the folder without it.
    const int Room = Width - platform::ScrollBarWidth() - HistoryTextMargin;
    for (size_t i = 0; i < History->Items.size(); ++i) {
        // The trailing separator stays: the last folder's name is what tells folders apart.
        std::string Bare = History->Items[i];
        const bool Slash = Bare.size() > 1 && (Bare.back() == '/' || Bare.back() == '\\');
        // The slash comes off before the shortening and its width is taken from the room, so that
        // the row still fits once it is put back.
        if (Slash) Bare.pop_back();
        MinimizePathText(Bare, Measure, std::max(1, Room - (Slash ? Measure("/") : 0)), Rows[i],
                         true);
        if (Slash) Rows[i] += '/';
    }
    // FolderHistoryItems puts the separator right after the folders, so its index is the number of
    // folders. Rows must come from the same history.
    std::string& Separator = Rows[History->Items.size()];
    Separator = "-";
    // The length limit also ends the loop when the measured width does not grow.
    while (int(Separator.size()) < MaxSeparatorLength && Measure(Separator) < Width)
        Separator += '-';
}

} // namespace

const TFileDialogHooks& FileDialogHooks() {
    return Hooks();
}

void SetFileDialogHooks(TFileDialogHooks NewHooks) {
    Hooks() = std::move(NewHooks);
}

bool EditFolderHistory(TFileList& History) {
    return Hooks().EditFolderHistory && Hooks().EditFolderHistory(History);
}

// HistoryClick tells the commands by their distance from the end, so a change of the order here
// must be made there too. Two folders give six rows: folders 0 and 1, separator 2, "Remove
// Obsolete" 3, "Remove All" 4 and the editor 5.
std::vector<std::string> FolderHistoryItems(const TFileList* History) {
    std::vector<std::string> Items;
    if (History && !History->Items.empty()) {
        Items = History->Items;
        Items.push_back(std::string(SeparatorLength, '-'));
        Items.push_back(HistoryRemoveObsoleteText);
        Items.push_back(HistoryRemoveAllText);
    }
    Items.push_back(HistoryEditText);
    return Items;
}

TFileDialogExtras::TFileDialogExtras(platform::TOpenDialog& Dialog, bool WithPreview, bool Save)
    : WithPreview(WithPreview), PreviewMode(&mv::Options.Internal.OpenDlgPreview), FDialog(Dialog),
      FSave(Save) {}

TFileDialogExtras::~TFileDialogExtras() = default;

// The platform dialog is the first base, so it is already built when the extras take their
// reference to it.
TExOpenDialog::TExOpenDialog(platform::TComponent* AOwner, bool WithPreview)
    : platform::TOpenDialog(AOwner), TFileDialogExtras(*this, WithPreview, false) {}

bool TExOpenDialog::Execute() {
    // The qualified name calls the platform's dialog; a plain Execute would come back to this
    // override without end.
    return RunWithExtras([this] { return platform::TOpenDialog::Execute(); });
}

TOpenPictureDialog::TOpenPictureDialog(platform::TComponent* AOwner) : TExOpenDialog(AOwner, true) {
    PictureDialog = true;
}

TExSaveDialog::TExSaveDialog(platform::TComponent* AOwner, bool WithPreview)
    : platform::TSaveDialog(AOwner), TFileDialogExtras(*this, WithPreview, true) {}

bool TExSaveDialog::Execute() {
    return RunWithExtras([this] { return platform::TSaveDialog::Execute(); });
}

int32_t TFileDialogExtras::PreviewFormat() const {
    // While the dialog is up the user's present filter counts, before that the preset one.
    const int Index = FDialog.Running() ? FDialog.CurrentFilterIndex() : FDialog.FilterIndex;
    if (FilterFormat) return FilterFormat(Index);
    return 7;
}

bool TFileDialogExtras::RunWithExtras(const std::function<bool()>& Execute) {
    platform::TOpenDialog& D = FDialog;
    // Without a folder of its own the dialog starts in the folder of its file name, else in
    // the current folder.
    if (D.InitialDir.empty()) {
        // "/a/b/c.rtf" gives "/a/b"; a bare or empty name gives nothing and leads to the current
        // folder.
        D.InitialDir = std::filesystem::path(D.FileName).parent_path().string();
        if (D.InitialDir.empty()) GetCurrentFolder(D.InitialDir);
    }
    // The size the user last gave these dialogs on this screen size (width in the high 16
    // bits, height in the low ones).
    const uint32_t Size = uint32_t(mv::Options.Internal.OpenDlgSize);
    // 800 by 600 is stored as 800 * 65536 + 600 = 52429400 and comes apart again here.
    D.Width = int(Size >> 16);
    D.Height = int(Size & 0xFFFF);
    if (ReadOnlyOption)
        D.Options &= ~platform::ofHideReadOnly;
    else
        D.Options |= platform::ofHideReadOnly;
    if (WithPreview && Hooks().Preview) FPreview = Hooks().Preview(*this);
    D.SidePanel = FPreview ? FPreview->Control() : nullptr;
    D.HistoryRow = true;
    D.HistoryItems = FolderHistoryItems(FolderHistory);
    D.HistoryIndex = -1;
    D.OnHistoryClick = [this](int Index) { HistoryClick(Index); };
    D.OnHistoryResize = [this] { FillFolderHistoryCombo(); };
    D.OnFolderChange = [this](const std::string& Folder) { FolderChanged(Folder); };
    D.OnSelectionChange = [this](const std::string& File) { SelectionChanged(File); };
    D.OnTypeChange = [this] { TypeChanged(); };
    // A name left over from an earlier run must not be put into this dialog's name box.
    FFileNameSaved = false;
    const bool Ok = Execute();
    // The size is kept after Cancel too. Each side is cut to 16 bits' worth, so that a large
    // height cannot spill into the width.
    if (D.Width > 0 && D.Height > 0)
        mv::Options.Internal.OpenDlgSize = int32_t((uint32_t(std::min(D.Width, 0xFFFF)) << 16) |
                                                   uint32_t(std::min(D.Height, 0xFFFF)));
    if (Ok) AddChosenFolders();
    // It stays true only if the box was both offered and checked, so a caller who wants the box
    // must set it before each run.
    ReadOnlyOption = ReadOnlyOption && (D.Options & platform::ofReadOnly) != 0;
    // A folder set by the caller holds for one run; the next one starts from its file name again.
    D.InitialDir.clear();
    D.SidePanel = nullptr;
    D.OnHistoryClick = nullptr;
    D.OnHistoryResize = nullptr;
    D.OnFolderChange = D.OnSelectionChange = nullptr;
    D.OnTypeChange = nullptr;
    // The panel goes last, after the dialog has let go of it and of the handlers that use it.
    FPreview.reset();
    return Ok;
}

void TFileDialogExtras::AddChosenFolders() {
    platform::TOpenDialog& D = FDialog;
    if (!FolderHistory) return;
    for (const std::string& F : D.Files) {
        std::string Folder = std::filesystem::path(F).parent_path().string();
        if (Folder.empty()) continue;
        // History folders are added with a closing slash; the root already has one.
        if (Folder.back() != '/') Folder += '/';
        FolderHistory->Add(Folder);
    }
}

void TFileDialogExtras::FillFolderHistoryCombo() {
    platform::TOpenDialog& D = FDialog;
    int Selected = -1;
    if (FolderHistory) {
        // Both sides are compared bare, so "/a/b" finds "/a/b/". Without a match the selection
        // stays -1.
        const std::string Current = BareFolder(D.CurrentFolder());
        for (size_t i = 0; i < FolderHistory->Items.size(); ++i)
            if (BareFolder(FolderHistory->Items[i]) == Current) Selected = int(i);
    }
    std::vector<std::string> Rows = FolderHistoryItems(FolderHistory);
    FitHistoryRows(D, FolderHistory, Rows);
    D.SetHistory(Rows, Selected);
}

void TFileDialogExtras::HistoryClick(int Index) {
    platform::TOpenDialog& D = FDialog;
    const int Count = int(FolderHistoryItems(FolderHistory).size());
    if (Index < 0 || Index >= Count) return;
    // With three folders there are seven rows: index 6 gives 0 (edit), 5 gives 1, 4 gives 2, 3
    // gives 3 (separator), and 0 to 2 are folders. Without a history the editor's row is the only
    // one, so the branches below that use FolderHistory unchecked are not reached.
    const int FromEnd = Count - 1 - Index;
    if (FromEnd == 0) {
        if (FolderHistory) EditFolderHistory(*FolderHistory);
    } else if (FromEnd == 1) {
        FolderHistory->Items.clear();
    } else if (FromEnd == 2) {
        FolderHistory->RemoveMissing();
    } else if (FromEnd == 3) {
        // The separator is no choice; the selection is just taken off it.
        D.SetHistory(D.HistoryItems, -1);
        return;
    } else {
        // The name is saved before the folder changes, and only if none is waiting, so that the
        // user's own text is what FolderChanged puts back.
        if (!FFileNameSaved) {
            FSavedFileName = D.FileNameText();
            FFileNameSaved = true;
        }
        D.ChangeFolder(FolderHistory->Items[size_t(Index)]);
        FolderChanged(D.CurrentFolder());
        return;
    }
    FillFolderHistoryCombo();
}

void TFileDialogExtras::FolderChanged(const std::string&) {
    platform::TOpenDialog& D = FDialog;
    if (FFileNameSaved) {
        D.SetFileNameText(FSavedFileName);
        // With the flag cleared, a second call for the same change leaves the name box alone.
        FFileNameSaved = false;
    }
    FillFolderHistoryCombo();
    if (FPreview) FPreview->ShowPreview({});
}

void TFileDialogExtras::SelectionChanged(const std::string& File) {
    if (FPreview) FPreview->ShowPreview(File);
}

void TFileDialogExtras::TypeChanged() {
    if (FSave && FilterExtension) {
        const std::string Ext = FilterExtension(FDialog.CurrentFilterIndex());
        if (!Ext.empty()) {
            // Set even when the name box is empty, so that it holds for a name typed later.
            FDialog.SetDefaultExt(Ext);
            const std::string Name = FDialog.FileNameText();
            if (!Name.empty()) {
                std::string Base;
                RemoveFileExt(Name, Base);
                // The dot is added here, so FilterExtension must give its extension without one:
                // "report" and "doc" make "report.doc".
                FDialog.SetFileNameText(Base + "." + Ext);
            }
        }
        // The moment a user picks a type is theirs alone: the pointer's place feeds the pool
        // that the keys of new encrypted files come from.
        const TPoint P = platform::GetCursorPos();
        TEncryptionManager& M = GetEncryptionManager();
        M.AddEntropy(uint8_t(P.X));
        M.AddEntropy(uint8_t(P.Y));
    }
    if (!FPreview) return;
    // The new type can mean another format, so the same file must be loaded afresh when it is
    // selected again.
    FPreview->Forget();
    FPreview->ShowPreview({});
}

} // namespace mv
