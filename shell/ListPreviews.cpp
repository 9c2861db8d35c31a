/*
 * Keeps a registry of list-preview entries and drives two borderless windows for them, a small
 * button and the full preview it opens. UpdateButton finds the entry under the mouse and stores it
 * with its hit in FEntry and FHit; the button's click calls ShowFullPreview, which builds the
 * preview from those two. While FFull is set, neither the button nor the stored hit changes.
 * Entries are borrowed pointers, so an entry must be removed, or the registry cleared, before it
 * is destroyed.
 */
#include "shell/ListPreviews.h"

#include <algorithm>

#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ToolWindows.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"

namespace mv {

namespace {
constexpr int ButtonSize = 23;
constexpr int32_t FullPreviewImage = 290;
} // namespace

// The extra 2 pixels are the one-pixel frame on each side. With the button at (900, 100), Full
// {20, 0, 320, 200} and a work area ending at 1024 x 768, W is 302 and X starts at 920; 1222
// passes the right edge, so X becomes 722 and the result is {722, 100, 1024, 302}.
TRect PlaceFullPreview(TPoint Button, const TRect& Full, const TRect& WorkArea) {
    const int W = Full.Width() + 2, H = Full.Height() + 2;
    int X = Button.X + Full.Left, Y = Button.Y + Full.Top;
    if (X + W > WorkArea.Right) X = WorkArea.Right - W;
    if (Y + H > WorkArea.Bottom) Y = WorkArea.Bottom - H;
    X = std::max(X, WorkArea.Left);
    return TRect{X, Y, X + W, Y + H};
}

// The 23 x 23 button window: a flat button showing the full-preview image, framed.
class TListPreviews::TFullListPreviewButtonForm : public platform::TForm {
public:
    explicit TFullListPreviewButtonForm(TListPreviews& Owner) : platform::TForm(nullptr) {
        SetBorderStyle(platform::bsNone);
        SetClientSize(ButtonSize, ButtonSize);
        Button = new platform::TSpeedButton(this);
        Button->SetParent(this);
        Button->SetFlat(true);
        Button->SetBounds(1, 1, ButtonSize - 2, ButtonSize - 2);
        Button->SetHint("Full preview");
        Button->SetShowHint(true);
        TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
        Images.LoadImages(false);
        const int32_t Index = Images.ImageIndexOf(FullPreviewImage);
        // Without a usable image the button shows a plus sign, so it is never blank.
        if (Index >= 0 && Images.Images() && Index < Images.Images()->Count())
            Button->SetGlyph(Images.Images()->Image(Index));
        else
            Button->SetCaption("+");
        Button->OnClick = [&Owner](platform::TObject*) { Owner.ShowFullPreview(); };
        platform::MakeNonActivatingToolWindow(*this, false);
    }
    platform::TSpeedButton* Button = nullptr;
};

// The borderless full preview: painted by the preview's routine, framed; any key or a click
// elsewhere closes it.
class TListPreviews::TFullListPreviewForm : public platform::TForm {
public:
    // The entry is held by reference and the hit by value, so Remove has to destroy this form
    // before the entry goes.
    TFullListPreviewForm(TListPreviews& Owner, TListPreviewEntry& Entry, const TListPreviewHit& Hit)
        : platform::TForm(nullptr), FOwner(Owner), FEntry(Entry), FHit(Hit) {
        SetBorderStyle(platform::bsNone);
        SetFormStyle(platform::fsStayOnTop);
        Box = new platform::TPaintBox(this);
        Box->SetParent(this);
        Box->OnPaint = [this](platform::TObject*) {
            platform::TCanvas& C = Box->Canvas();
            if (FEntry.Paint) FEntry.Paint(C, FHit);
            // The frame is drawn last, so the entry's painting cannot cover it.
            C.Brush().Color = platform::clWindowFrame;
            C.FrameRect(TRect{0, 0, Box->Width(), Box->Height()});
        };
        FKeys = std::make_unique<platform::TKeyWatch>([this](uint16_t, platform::TShiftState) {
            Close();
            return true;
        });
        OnDeactivate = [this](platform::TObject*) { Close(); };
        OnClose = [this](platform::TObject*, platform::TCloseAction&) {
            FKeys.reset();
            // Freed once the events of the close are handled; the button works again.
            platform::TForm* Self = this;
            // Giving up ownership without deleting keeps the form alive while its own handler
            // runs, and the empty FFull lets UpdateButton work again.
            FOwner.FFull.release();
            Self->Release();
        };
    }
    void Resize() override {
        platform::TForm::Resize();
        // Box is null until the constructor has made it.
        if (Box) Box->SetBounds(0, 0, ClientWidth(), ClientHeight());
    }
    platform::TPaintBox* Box = nullptr;

private:
    TListPreviews& FOwner;
    TListPreviewEntry& FEntry;
    TListPreviewHit FHit;
    std::unique_ptr<platform::TKeyWatch> FKeys;
};

// The constructor and destructor are defined here because the unique_ptr members need the two
// nested form classes complete.
TListPreviews::TListPreviews() = default;

TListPreviews::~TListPreviews() {
    Clear();
}

// Null and already registered entries are ignored. The order of registration matters, as
// UpdateButton searches from the newest.
void TListPreviews::Add(TListPreviewEntry* Entry) {
    if (Entry && std::find(FEntries.begin(), FEntries.end(), Entry) == FEntries.end())
        FEntries.push_back(Entry);
}

void TListPreviews::Remove(TListPreviewEntry* Entry) {
    std::erase(FEntries, Entry);
    if (FEntry == Entry) {
        // The full preview paints through the entry: it goes with it.
        FFull.reset();
        FEntry = nullptr;
        if (FButton) FButton->SetVisible(false);
    }
}

platform::TForm* TListPreviews::ButtonWindow() const {
    return FButton.get();
}

platform::TForm* TListPreviews::FullPreview() const {
    return FFull.get();
}

void TListPreviews::UpdateButton(platform::TControl* Under, TPoint Mouse, bool MouseCaptured) {
    if (MouseCaptured || FFull) return;
    // The mouse on the button itself leaves it where it is.
    if (FButton && Under && (Under == FButton.get() || Under->Parent() == FButton.get())) return;
    // The newest registration wins when several entries share a control. An entry whose hit test
    // fails passes the search on to older ones.
    for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It) {
        TListPreviewEntry* E = *It;
        if (!E->Control || Under != E->Control || !E->HitTest) continue;
        TListPreviewHit Hit;
        if (!E->HitTest(E->Control->ScreenToClient(Mouse), Hit)) continue;
        if (!FButton) FButton = std::make_unique<TFullListPreviewButtonForm>(*this);
        FEntry = E;
        FHit = Hit;
        // The idle pass comes here repeatedly, so the window is touched only if it must move or
        // reappear. The entry and hit are stored regardless, since two items may share a button
        // position.
        if (FButton->Left() != Hit.ButtonPos.X || FButton->Top() != Hit.ButtonPos.Y ||
            !FButton->Visible()) {
            FButton->SetBounds(Hit.ButtonPos.X, Hit.ButtonPos.Y, FButton->Width(),
                               FButton->Height());
            FButton->SetVisible(true);
        }
        return;
    }
    if (FButton && FButton->Visible()) FButton->SetVisible(false);
}

void TListPreviews::ShowFullPreview() {
    if (!FEntry || FFull) return;
    // The button is hidden, not freed, because its own click handler is what calls this method.
    if (FButton) FButton->SetVisible(false);
    FFull = std::make_unique<TFullListPreviewForm>(*this, *FEntry, FHit);
    const TRect Work = platform::Screen ? platform::Screen->WorkAreaRect() : TRect{0, 0, 1024, 768};
    const TRect R = PlaceFullPreview(FHit.ButtonPos, FHit.FullRect, Work);
    // The bounds are set before the window is shown, so it first appears in its final place.
    FFull->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    FFull->SetVisible(true);
}

void TListPreviews::Clear() {
    // The preview goes first, as it refers to an entry. A second call finds nothing left to free,
    // so the destructor can follow the main window's own call.
    FFull.reset();
    FButton.reset();
    FEntry = nullptr;
    // The controls still registered go with the main window, after its roles.
    FEntries.clear();
}

TListPreviews& GetListPreviews() {
    static TListPreviews Previews;
    return Previews;
}

} // namespace mv
