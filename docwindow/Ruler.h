// The rulers of a document window: a 24-pixel painted strip along the top (horizontal) or the
// left side (vertical) of the page view. This is the rulers' frame only: it paints a plain
// background and answers that no drag runs; their measures, markers and dragging come later.
#pragma once

#include "platform/ui/Controls.h"

namespace mv {

class TDoc;

class TRuler : public platform::TCustomControl {
public:
    // The ruler's thickness in pixels (its height, or its width when vertical).
    static constexpr int Size = 24;

    TRuler(platform::TComponent* AOwner, TDoc& Doc, bool Vertical);

    bool Vertical() const { return FVertical; }
    // The document's geometry changed: the ruler paints itself again.
    void UpdateFromDoc();
    // A marker of the ruler is being dragged.
    bool Dragging() const { return false; }
    // Ends a drag of the ruler (nothing runs yet).
    void CancelMode() override {}
    void Paint() override;

private:
    TDoc& FDoc;
    bool FVertical;
};

} // namespace mv
