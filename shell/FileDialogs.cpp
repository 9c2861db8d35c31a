#include "shell/FileDialogs.h"

#include <filesystem>

#include "foundation/Options.h"
#include "foundation/Settings.h"

namespace mv {

namespace {

TFilePreviewFactory& PreviewFactory() {
    static TFilePreviewFactory Factory;
    return Factory;
}

// Folders compare without their trailing separator.
std::string BareFolder(std::string Folder) {
    while (Folder.size() > 1 && (Folder.back() == '/' || Folder.back() == '\\'))
        Folder.pop_back();
    return Folder;
}

constexpr int SeparatorLength = 40;

} // namespace

void SetFilePreviewFactory(TFilePreviewFactory Factory) {
    PreviewFactory() = std::move(Factory);
}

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

TExOpenDialog::TExOpenDialog(platform::TComponent* AOwner, bool WithPreview)
    : platform::TOpenDialog(AOwner), WithPreview(WithPreview),
      PreviewMode(&mv::Options.Internal.OpenDlgPreview) {}

TExOpenDialog::~TExOpenDialog() = default;

TExSaveDialog::TExSaveDialog(platform::TComponent* AOwner, bool WithPreview)
    : TExOpenDialog(AOwner, WithPreview) {
    FSave = true;
}

int32_t TExOpenDialog::PreviewFormat() const {
    const int Index = Running() ? CurrentFilterIndex() : FilterIndex;
    if (FilterFormat) return FilterFormat(Index);
    return 7;
}

bool TExOpenDialog::Execute() {
    if (ReadOnlyOption)
        Options &= ~platform::ofHideReadOnly;
    else
        Options |= platform::ofHideReadOnly;
    if (WithPreview && PreviewFactory()) FPreview = PreviewFactory()(*this);
    SidePanel = FPreview ? FPreview->Control() : nullptr;
    HistoryRow = true;
    HistoryItems = FolderHistoryItems(FolderHistory);
    HistoryIndex = -1;
    OnHistoryClick = [this](int Index) { HistoryClick(Index); };
    OnFolderChange = [this](const std::string& Folder) { FolderChanged(Folder); };
    OnSelectionChange = [this](const std::string& File) { SelectionChanged(File); };
    OnTypeChange = [this] { TypeChanged(); };
    FFileNameSaved = false;
    const bool Ok = FSave ? Run(true) : Run(false);
    if (Ok) AddChosenFolders();
    ReadOnlyOption = ReadOnlyOption && (Options & platform::ofReadOnly) != 0;
    InitialDir.clear();
    SidePanel = nullptr;
    OnHistoryClick = nullptr;
    OnFolderChange = OnSelectionChange = nullptr;
    OnTypeChange = nullptr;
    FPreview.reset();
    return Ok;
}

void TExOpenDialog::AddChosenFolders() {
    if (!FolderHistory) return;
    for (const std::string& F : Files) {
        std::string Folder = std::filesystem::path(F).parent_path().string();
        if (Folder.empty()) continue;
        if (Folder.back() != '/') Folder += '/';
        FolderHistory->Add(Folder);
    }
}

void TExOpenDialog::FillFolderHistoryCombo() {
    int Selected = -1;
    if (FolderHistory) {
        const std::string Current = BareFolder(CurrentFolder());
        for (size_t i = 0; i < FolderHistory->Items.size(); ++i)
            if (BareFolder(FolderHistory->Items[i]) == Current) Selected = int(i);
    }
    SetHistory(FolderHistoryItems(FolderHistory), Selected);
}

void TExOpenDialog::HistoryClick(int Index) {
    const int Count = int(FolderHistoryItems(FolderHistory).size());
    if (Index < 0 || Index >= Count) return;
    const int FromEnd = Count - 1 - Index;
    if (FromEnd == 0) {
        // Editing the list is not offered yet: the combo is filled again.
    } else if (FromEnd == 1) {
        FolderHistory->Items.clear();
    } else if (FromEnd == 2) {
        FolderHistory->RemoveMissing();
    } else if (FromEnd == 3) {
        SetHistory(HistoryItems, -1);
        return;
    } else {
        if (!FFileNameSaved) {
            FSavedFileName = FileNameText();
            FFileNameSaved = true;
        }
        ChangeFolder(FolderHistory->Items[size_t(Index)]);
        FolderChanged(CurrentFolder());
        return;
    }
    FillFolderHistoryCombo();
}

void TExOpenDialog::FolderChanged(const std::string&) {
    if (FFileNameSaved) {
        SetFileNameText(FSavedFileName);
        FFileNameSaved = false;
    }
    FillFolderHistoryCombo();
    if (FPreview) FPreview->ShowPreview({});
}

void TExOpenDialog::SelectionChanged(const std::string& File) {
    if (FPreview) FPreview->ShowPreview(File);
}

void TExOpenDialog::TypeChanged() {
    if (!FPreview) return;
    FPreview->Forget();
    FPreview->ShowPreview({});
}

} // namespace mv
