// The list previews' "Full preview" button: a control showing list-format previews registers
// itself with a hit test and a paint routine; while the mouse rests on one of its items the
// idle pass shows a small button over it, and a click on the button opens a borderless window
// with the item's full preview. At most one full preview is open at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Types.h"
#include "shell/MainServices.h"

namespace mv {

namespace platform {
class TControl;
class TForm;
} // namespace platform

// Where the full preview window goes: at the button's point moved by the rectangle's offset,
// its frame included, pulled into the work area from the right and bottom, never left of it.
TRect PlaceFullPreview(TPoint Button, const TRect& Full, const TRect& WorkArea);

class TListPreviews {
public:
    TListPreviews();
    ~TListPreviews();
    TListPreviews(const TListPreviews&) = delete;
    TListPreviews& operator=(const TListPreviews&) = delete;

    // A preview registers while its control exists.
    void Add(TListPreviewEntry* Entry);
    void Remove(TListPreviewEntry* Entry);

    // The idle pass: Under is the control under the mouse (at screen point Mouse).
    void UpdateButton(platform::TControl* Under, TPoint Mouse, bool MouseCaptured);
    // The button's click.
    void ShowFullPreview();
    // Frees the windows and forgets the registered previews (the main window goes).
    void Clear();

    platform::TForm* ButtonWindow() const;
    platform::TForm* FullPreview() const;
    const TListPreviewHit& Hit() const { return FHit; }

private:
    class TFullListPreviewButtonForm;
    class TFullListPreviewForm;
    std::vector<TListPreviewEntry*> FEntries;
    std::unique_ptr<TFullListPreviewButtonForm> FButton;
    std::unique_ptr<TFullListPreviewForm> FFull;
    TListPreviewEntry* FEntry = nullptr;
    TListPreviewHit FHit;
};

// The main window's registry (made on first use).
TListPreviews& GetListPreviews();

} // namespace mv
