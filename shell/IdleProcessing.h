// The main window's idle pass and its interface refresh. Code that changes something raises a
// request flag (most often UIUpdateRequested through RequestUpdateUI); the application runs
// OnAppIdle once whenever its event queue runs empty, and that pass carries the requests out,
// shows one queued message box and does the small background jobs that must not disturb
// typing (collecting the clipboard, counting words, freeing large trees), each bounded in time.
// The main window owns one TIdleProcessing and forwards RequestUpdateUI and UpdateUI to it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mv {

class TDoc;
class TPar;

// The request flags of the main window (all clear at its creation).
struct TUIRequests {
    bool UIUpdateRequested = false;
    bool ToolbarStatesStale = false;
    bool UIUpdatesLocked = false;
    bool ClipboardChanged = false;
    bool CursorRefreshRequested = false;
    bool SideBySideRearrangeRequested = false;
    bool HeaderFooterScrollRequested = false;
    bool TipRequested = false;
    bool DididoVoriStartRequested = false;
    bool DocWindowsRefreshRequested = false;
    bool SpellMenuRequested = false;
    bool DropOnDocBarRefused = false;
    bool DocBarRebuildRequested = false;
    // The main window's caption is built again once the events have run (a maximised
    // document window is not seen as maximised while its area is being laid out).
    bool MainCaptionStale = false;
    bool DocBarActiveChanged = false;
    TDoc* DocToActivate = nullptr;
};

// The word and character totals of a document's main text that the status bar shows.
struct TCountTotals {
    int32_t Words = 0;
    int32_t CharsWithSpaces = 0;
    int32_t CharsWithoutSpaces = 0;
    bool operator==(const TCountTotals&) const = default;
};

// An object tree freed a little at a time in idle passes (the large XML trees of document
// readers): a node's items are freed before the node, deepest and last first.
struct TDeferredTree {
    virtual ~TDeferredTree() = default;
    std::vector<std::unique_ptr<TDeferredTree>> Items;
};

// Queues a tree to be freed in idle passes; the list lives for the whole run and its end
// frees what is left.
void FreeDeferred(std::unique_ptr<TDeferredTree> Tree);
// Frees queued trees until TimeLimitMs have passed (checked before each step; -1 or the
// largest value: no limit). True when the list is empty afterwards.
bool FreeDeferredObjects(uint32_t TimeLimitMs);
size_t DeferredFreeCount();

class TIdleProcessing {
public:
    TIdleProcessing();
    virtual ~TIdleProcessing();
    TIdleProcessing(const TIdleProcessing&) = delete;
    TIdleProcessing& operator=(const TIdleProcessing&) = delete;

    TUIRequests Requests;

    // Sets UIUpdateRequested; nothing else.
    void RequestUpdateUI() { Requests.UIUpdateRequested = true; }
    // The whole refresh in one pass: menus, toolbars, rulers, control board, status bar,
    // document bar and go-to window. Nothing while the program ends or handles an unexpected
    // error, nor while refreshes are locked.
    void UpdateUI();
    // One idle pass (the application's idle handler).
    void OnAppIdle();
    // Makes OnAppIdle the application's idle handler (null: removes it again).
    void InstallIdleHandler(bool Install = true);

    // The system announced a clipboard change: the content is collected in a later pass, and
    // the watch takes the change as announced.
    void ClipboardNotified();

    // The totals last summed for a document (zero until its text was counted once).
    TCountTotals CountTotals(const TDoc& Doc) const;
    // One counting slice over the active document (the idle pass's step): paragraphs without
    // cached counts are counted from the last to the first until SliceMs have passed. True
    // when every paragraph of the main text is counted.
    bool CountSlice(TDoc& Doc, uint32_t SliceMs);
    // Every tenth pass that finds everything counted sums the cached counts.
    static constexpr int ResumEvery = 10;

protected:
    // What the pass reads of its surroundings; tests replace them.
    virtual uint32_t Now();
    virtual TDoc* ActiveDoc();
    virtual std::vector<TDoc*> OpenDocs();
    virtual uint32_t ClipboardSequence();
    // The per-document step of the pass (the document window's caret shown when due).
    virtual void IdleDocument(TDoc& Doc, bool Active);
    // The clipboard's new content collected into the Didido Vori.
    virtual void CollectClipboard();
    // Shows the first queued message box; false when none was shown.
    virtual bool ServeDeferredMessage();
    // At least Ms milliseconds without user activity.
    bool IdleFor(uint32_t Ms);

private:
    void CountStep();

    struct TParCounts {
        size_t Hash = 0;
        TCountTotals Counts;
    };
    struct TDocCounts {
        std::unordered_map<const TPar*, TParCounts> Pars;
        TCountTotals Totals;
        int CompletePasses = 0;
    };
    std::unordered_map<const TDoc*, TDocCounts> FCounts;
    uint32_t FClipboardSequence = 0;
    uint32_t FClipboardChangeTime = 0;
    bool FClipboardChangeSeen = false;
    bool FInstalled = false;
    bool FUpdatingUI = false;
};

} // namespace mv
