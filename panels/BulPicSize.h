// The bullet choosers of the list dialog: a bullet character picked with the symbol picker, a
// picture file as a picture bullet, and the "Bullet Picture Size" dialog that sets a picture
// bullet's size, fixed in points or relative to the paragraph mark's font.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/FormBase.h"
#include "panels/ListPreview.h"

namespace mv {

namespace platform {
class TPaintBox;
class TRadioButton;
} // namespace platform

class TAutoList;
class TDoc;
class TUpDownEdit;
struct TListLevel;

// The size a variable picture bullet is offered as fixed: the smallest whole point size from 2
// to 2000 whose 85 % font height in pixels (FontPixels of half-points) reaches the picture's
// height in pixels; without one, the picture's height in points.
int32_t ProposedBulletPictureSize(int32_t PictureHeightPx, int32_t PictureHeightTwips,
                                  const std::function<int32_t(int32_t HalfPoints)>& FontPixels);

// The level's bullet becomes the chosen character of the chosen font (its picture goes).
bool ChooseBulletSymbol(TListLevel& Level);
// A picture file chosen by the user becomes the level's picture bullet, loaded into Doc.
bool ChooseBulletPicture(TListLevel& Level, TDoc& Doc);
// The folder the picture chooser starts in without a remembered file: the clip library's
// "Bullets" or "Checkmarks" folder below "Images" when it holds files, else the user's
// pictures folder.
std::string BulletPictureFolder();

class TBulPicSizeFrm : public TStdDlgForm {
public:
    TBulPicSizeFrm(platform::TComponent* AOwner, TAutoList& List, int32_t Level, TDoc& Doc,
                   const TGenerateListPreviewOptions& Options, uint8_t PreviewFlags);

    TAutoList& List;
    int32_t Level;
    TDoc& Doc;
    TGenerateListPreviewOptions Options;
    uint8_t PreviewFlags;
    platform::TRadioButton *VarSizeRadBtn = nullptr, *FixedSizeRadBtn = nullptr;
    TUpDownEdit* SizeUpDnEdt = nullptr;
    platform::TPaintBox* PreviewPntBx = nullptr;

    void ControlChange(platform::TObject* Sender);
    void ButtonsClick(platform::TObject* Sender) override;
    // The level's size field as the dialog would set it (NotSet for variable).
    int32_t ChosenSize() const;

private:
    void PaintPreview();
};

bool ShowBulletPictureSizeDialog(TAutoList& List, int32_t Level, TDoc& Doc,
                                 const TGenerateListPreviewOptions& Options, uint8_t PreviewFlags);

} // namespace mv
