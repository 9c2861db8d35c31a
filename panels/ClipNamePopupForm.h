// The clip-name popup window: a small stay-on-top list under the caret of the clips (or
// folders) whose names start with the name typed after one to three asterisks. The document
// window asks it through its clip-popup role: Enter inserts the highlighted clip in place of
// the typed request (or lists the highlighted folder), Escape closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "docwindow/Hooks.h"
#include "foundation/ui/FormBase.h"
#include "panels/ClipNamePopup.h"

namespace mv {

namespace platform {
class TBevel;
class TLabel;
class TListBox;
class TSpeedButton;
} // namespace platform

class TDocForm;

class TReplaceClipFileNameForm : public TShadowedForm {
public:
    explicit TReplaceClipFileNameForm(platform::TComponent* AOwner);
    ~TReplaceClipFileNameForm() override;

    platform::TBevel* Bevel = nullptr;
    platform::TLabel* MainLbl = nullptr;
    platform::TListBox* LstBx = nullptr;
    platform::TSpeedButton* PreviewBtn = nullptr;

    // The entries listed: clip paths, or folder paths ending in "/".
    std::vector<std::string> Entries;
    // The document range of the typed request, from its first asterisk to the caret.
    TDocRange Range{};
    bool HasRange = false;
    bool Showing = false;
    bool HeldOpen = false;
    bool Thumbs = false;
    TDocForm* Target = nullptr;

    bool ShowsFolders() const { return !Entries.empty() && Entries.front().back() == '/'; }
    // The highlighted entry; empty without one.
    std::string Selection() const;
    void LstBxKeyDown(uint16_t& Key);
    void PreviewBtnClick();

private:
    void DrawEntry(int Index, const TRect& Rect, bool Selected);
};

// The popup of the program (null before its first showing).
TReplaceClipFileNameForm* ClipNamePopupForm();

// Shows the popup for the request typed before the caret of Form (Folder null), or for the
// files of Folder (Enter on a folder entry). Hides it when there is nothing to list.
void ShowClipNamePopup(TDocForm& Form, TClipLibFolder* Folder);
void HideClipNamePopup();
// Frees the popup window (at shutdown and between tests).
void FreeClipNamePopup();

// The document windows' clip-popup role answered by the popup.
class TClipNamePopupHost : public TDocWindowClipPopup {
public:
    bool ClipNamePopupShown() override;
    void HideClipNamePopup() override;
    bool ClipNamePopupRange(TDocRange& Range) override;
    bool ClipNamePopupShowsFolders() override;
    bool ClipNamePopupOwns(const platform::TControl* Control) override;
    void ClipNamePopupOpenFolder() override;
    std::string ClipNamePopupSelection() override;
    int ClipNamePopupIndex() override;
    int ClipNamePopupCount() override;
    int ClipNamePopupRows() override;
    void SetClipNamePopupIndex(int Index) override;
    void CheckClipNamePopup(TDocForm& Form) override;
    bool InsertClipNamed(const std::string& Name) override;
};

} // namespace mv
