// The Bullets and Numbering dialog: a list format (a simple bulleted or numbered list or a
// nine-level outline list) defined level by level, with the List Gallery below it. It edits
// copies: the lists it is given are never changed, and on OK the caller receives the list
// chosen. The command "List..." runs it on the paragraphs at the selection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/ListFormRules.h"
#include "panels/ListPreview.h"

namespace mv {

namespace platform {
class TButton;
class TCanvas;
class TCheckBox;
class TComboBox;
class TLabel;
class TListBox;
class TPageControl;
class TPaintBox;
class TPanel;
class TRadioButton;
} // namespace platform

class TDoc;
class TDocObject;
class TLevelTextEdit;
class TPanelCommandWindows;
class TUpDownEdit;

// Flags of ShowListDialog.
constexpr uint8_t ldfGallery = 1;    // the gallery part
constexpr uint8_t ldfNoListItem = 2; // the gallery starts with a "no list" entry
constexpr uint8_t ldfFixedKind = 4;  // only the tab of the list's own kind
constexpr uint8_t ldfApplyTo = 8;    // "Apply changes to:"

// The result of an OK: the list chosen (None, or a new definition the caller owns), its
// current level and the "Apply changes to:" choice (0 the paragraphs, 1 the whole list).
// A style associated with another style's list gets that list itself (Associated, which
// took the edited definition), not a new one.
struct TListDialogResult {
    TListChoice Choice = TListChoice::None;
    std::unique_ptr<TAutoList> List;
    TAutoList* Associated = nullptr;
    int32_t Level = 0;
    uint8_t ApplyTo = 0;
};

class TListForm : public TStdDlgForm {
public:
    TListForm(platform::TComponent* AOwner, TDoc& Doc, TListChoice Choice, const TAutoList* List,
              int32_t Level, const TGenerateListPreviewOptions& Options, uint8_t Flags);
    ~TListForm() override;

    TDoc& Doc;
    TGenerateListPreviewOptions Options;
    uint8_t Flags;
    TListDialogLists Lists;
    int32_t CurLevel = 0;
    TListPreviewInfo PreviewInfo;
    std::vector<TListPreviewInfo> GalleryInfo;
    // The preview box and the gallery offer full previews of their cramped miniatures.
    std::unique_ptr<TListPreviewRegistration> PreviewReg, GalleryReg;
    // Picture objects the dialog added to the document (taken out again unless handed over).
    std::vector<TDocObject*> AddedObjects;

    platform::TPageControl* TabCtrl1 = nullptr;
    platform::TPaintBox* PreviewPntBx = nullptr;
    platform::TPanel *LvlPanel = nullptr, *LvlTypePanel = nullptr, *BulLvlPanel = nullptr,
                     *NumLvlPanel = nullptr, *NoListPanel = nullptr;
    platform::TListBox* LvlLstBx = nullptr;
    platform::TRadioButton *BulLvlRadBtn = nullptr, *NumLvlRadBtn = nullptr;
    platform::TPaintBox* BulPntBx = nullptr;
    platform::TButton *BulSymbolBtn = nullptr, *BulFntBtn = nullptr, *BulPicBtn = nullptr,
                      *BulPicSizeBtn = nullptr, *NumFntBtn = nullptr;
    platform::TComboBox *FollowBulCmbBx = nullptr, *NumStyleCmbBx = nullptr,
                        *PrevLvlNumCmbBx = nullptr, *FollowNumCmbBx = nullptr,
                        *NumAlignCmbBx = nullptr, *ApplyCmbBx = nullptr;
    TUpDownEdit *IndentBulUpDnEdt = nullptr, *IndentTextUpDnEdt = nullptr,
                *StartAtUpDnEdt = nullptr, *NumAlignUpDnEdt = nullptr,
                *IndentParTextUpDnEdt = nullptr;
    TLevelTextEdit* LevelTextEdt = nullptr;
    platform::TCheckBox *RestartChkBx = nullptr, *LegalNumChkBx = nullptr;
    platform::TLabel *NoListLbl1 = nullptr, *NoListLbl2 = nullptr, *NoListLbl3 = nullptr,
                     *NoListLbl4 = nullptr, *ApplyLbl = nullptr;
    platform::TLabel *LvlTxtLbl = nullptr, *PrevLvlNumLbl = nullptr;
    // A tip on sharing an outline list, while a style without an associated list is given one.
    platform::TLabel* StyleHintLbl = nullptr;
    platform::TPageControl* TabCtrl2 = nullptr;
    platform::TListBox* LstBx = nullptr;
    platform::TButton* AddToGalSpdBtn = nullptr;
    // The gallery toolbar: 9501-9508 in order.
    std::array<platform::TButton*, 8> GalleryBtns{};
    // The style-controlled lists' toolbar: 9520, 9521.
    std::array<platform::TButton*, 2> StyleBtns{};

    // While a style is edited: the lists other styles of its document control, and the one
    // the edited style is associated with (null for none).
    std::vector<TAutoList*> StyleLists;
    TAutoList* Associated = nullptr;
    // The list box shows the style-controlled lists (the second gallery tab).
    bool StyleTab() const;

    // The gallery lists the list box shows (null for the "no list" entry).
    std::vector<TAutoList*> GalleryItems;

    void RefreshControls();
    void TabCtrl1Change(platform::TObject* Sender);
    void LstBxClick(platform::TObject* Sender);
    void BulSymbolBtnClick(platform::TObject* Sender);
    void BulPicBtnClick(platform::TObject* Sender);
    void BulPicSizeBtnClick(platform::TObject* Sender);
    // The font dialog on the level's number or bullet, its preview showing the level's text.
    void FntBtnClick(platform::TObject* Sender);
    // The level's number text as the current paragraph would get it.
    WideString LevelSampleText();
    void ControlChange(platform::TObject* Sender);
    // Runs a gallery command (9500-9508, 9520, 9521) when it is enabled; false when it is not.
    bool RunGalleryCommand(int32_t Command);
    bool GalleryCommandEnabled(int32_t Command);
    void ButtonsClick(platform::TObject* Sender) override;
    // The result of an OK (the working list handed over).
    void TakeResult(TListDialogResult& Result);

private:
    bool FRefreshing = false;
    bool AssociatedAtOpening = false;
    int32_t FLastFormat = NotSet;
    TUpDownEdit* FEditing = nullptr;
    void ShowValue(TUpDownEdit* Edit, int32_t Value);
    TListLevel* Level();
    void CopyIntoDoc(TAutoList& List);
    void PreviewPntBxPaint(platform::TObject* Sender);
    // The miniature of the preview box, or of a gallery item, into Rect of Canvas.
    void PaintPreviewList(TListPreviewInfo* Info, int32_t LineCount, const TRect& Rect,
                          platform::TCanvas& Canvas);
    void PaintGalleryList(int Index, TListPreviewInfo* Info, int32_t LineCount, const TRect& Rect,
                          platform::TCanvas& Canvas);
    void RegisterFullPreviews();
    void BulPntBxPaint(platform::TObject* Sender);
    void LstBxDrawItem(int Index, TRect Rect, uint16_t State);
    void PrevLvlNumCmbBxDrawItem(int Index, TRect R, uint16_t State);
    void FillGallery();
    void LoadGalleryItem(TAutoList* Item);
    void CollectStyleLists();
    void GalleryChanged();
    bool Validate();
    static int32_t Options_ApplyDestination();
};

// Opens the dialog; true on OK with Result filled.
bool ShowListDialog(TListChoice Choice, const TAutoList* List, int32_t Level, TDoc& Doc,
                    const std::string& Caption, uint8_t ApplyTo,
                    const TGenerateListPreviewOptions& Options, uint8_t Flags,
                    TListDialogResult& Result);

// A copy of List whose levels take the first-line and left indents its paragraphs agree on
// (level by level; any level for a single-level list). SelectedOnly: only the list's
// paragraphs that the selection touches count.
std::unique_ptr<TAutoList> ListWithParagraphIndents(TDoc& Doc, TAutoList& List,
                                                    bool SelectedOnly = false);

// "List..." (9315) on the selection's list.
void AddListFormCommands(TPanelCommandWindows& Table);

} // namespace mv
