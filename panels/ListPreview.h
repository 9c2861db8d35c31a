// List miniatures: a list format drawn small, each level's number or bullet (or picture
// bullet) followed by grey bars for the paragraph text, placed by the level's indents at one
// fifth of their size. The list dialog, the bullet boxes and the Lists tab of the control
// board paint their previews through PaintListPreview; the geometry is a pure function so
// that the layout rules can be checked without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "shell/MainServices.h"

namespace mv {

namespace platform {
class TCanvas;
}

class TAutoList;
class TDoc;
class TStyle;

// The mixed value of the list dialogs: several lists, or lists mixed with unlisted text. It
// is a state of its own, never an address.
enum class TListChoice : uint8_t { None, Mixed, List };

// What the caller knows of the styles around the previewed list.
struct TGenerateListPreviewOptions {
    const TAutoList* List = nullptr; // the document list whose paragraphs give the formats
    const TStyle* Style = nullptr;   // the style being edited, or null
    int32_t StyleIndex = -1;
    // Names of styles tied to list levels, with the level (0 for single-level lists).
    std::vector<std::pair<std::string, int32_t>> StyleNames;
    uint8_t HideStyleNames = 0;
    uint8_t UseInitialLevel = 0;
    const TAutoList* AssociatedList = nullptr;
};

// What a paint tells its caller: whether a full preview is worth offering.
struct TListPreviewInfo {
    int32_t Cramped = 0;
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    int32_t FirstLevelOffset = 0;
    int32_t ItemNumber = 0;
};

// Flags of PaintListPreview.
constexpr uint8_t lpfDefaultMark = 1; // the default-entry mark "D"
constexpr uint8_t lpfCentre = 2;      // only the bullet or picture of the level, centred

// The inputs of the miniature's layout: the box, the list's shape and what was measured.
struct TListPreviewInput {
    int32_t Width = 0, Height = 0;
    bool SingleLevel = false;
    int32_t Level = 0;     // the current level, NotSet for none
    int32_t LineCount = 0; // NotSet: as many as fit
    int32_t LineHeight = 0;
    // For each level in use: its x offset (indents / 5 in pixels), the width of its label or
    // picture and the width of its style names (0 when none are drawn).
    std::vector<int32_t> Indent, LabelWidth, NamesWidth;
};

struct TListPreviewGeometry {
    int32_t Lines = 0;
    int32_t TopPad = 0, BottomPad = 0, RowHeight = 0;
    int32_t FirstLevel = 0;
    bool CrampedLines = false;
    TListPreviewInfo Info;
};

TListPreviewGeometry ComputeListPreviewGeometry(const TListPreviewInput& In);

// The size a picture bullet is drawn at: 85 % of the level font's pixel height, the picture's
// proportions, within 60 x 60 pixels (in centre mode within 90 % of the box), at least 2.
TSize PictureBulletSize(int32_t PictureWidth, int32_t PictureHeight, int32_t FontPixelHeight,
                        bool Centre, int32_t BoxWidth, int32_t BoxHeight);

// A format value with an unset one (NotSet) read as 0.
int32_t Or0(int32_t V);

// Draws the miniature of List (null: no list; Choice Mixed: several) into Rect of Canvas.
// Level is the current level (NotSet for none), LineCount NotSet for automatic.
void PaintListPreview(TListChoice Choice, const TAutoList* List, int32_t Level, TDoc* Doc,
                      TListPreviewInfo* Info, const TGenerateListPreviewOptions& Options,
                      uint8_t Flags, int32_t LineCount, const TRect& Rect,
                      platform::TCanvas& Canvas);

// The full preview offered over a miniature drawn in Item (client coordinates of a control whose
// client area starts at Origin on the screen): true when Client lies in the miniature and its
// last paint found it cramped. The button goes 30 pixels left of and above the miniature's
// bottom-right corner; the full preview covers the miniature, moved up by the offset of its
// first shown level so that the levels stay where they were.
bool ListPreviewItemHit(TPoint Client, const TRect& Item, const TListPreviewInfo& Info,
                        TPoint Origin, TListPreviewHit& Hit);

// Where a full preview is painted in its window: its rectangle inside the 1-pixel frame.
TRect FullPreviewPaintRect(const TListPreviewHit& Hit);

// A control's list previews in the main window's registry while the registration lives (it
// must go before the control does).
class TListPreviewRegistration {
public:
    TListPreviewRegistration(platform::TControl* Control,
                             std::function<bool(TPoint, TListPreviewHit&)> HitTest,
                             std::function<void(platform::TCanvas&, const TListPreviewHit&)> Paint);
    ~TListPreviewRegistration();
    TListPreviewRegistration(const TListPreviewRegistration&) = delete;
    TListPreviewRegistration& operator=(const TListPreviewRegistration&) = delete;
    TListPreviewEntry Entry;
};

} // namespace mv
