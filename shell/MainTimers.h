// The main window's timers and the periodic work they run: background pagination, the font
// re-ordering, safe copies, the background spellcheck step, the status bar's spellcheck icon,
// pan-mode scrolling, a borrowed callback slot, the drop hover on the document bar and the
// 100 ms upkeep with the periodic backups. All of it runs on the main thread between user
// actions, in short slices, and only after the user paused. The main window owns one
// TMainTimers, starts it with its window and stops it with it; Tick carries out a timer's work
// (tests call it directly with a clock of their own).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TComponent;
class TTimer;
} // namespace platform

class TDoc;

// Identifiers of the main window's timers.
enum TMainTimerId : uint32_t {
    tmPagination = 1,
    tmSortFonts = 2,
    tmSafeCopies = 5,
    tmSpellcheck = 9,
    tmBlink = 10,
    tmPan = 11,
    tmCallback = 12,
    tmDropHover = 13,
    tmUpkeep = 100,
};

struct TMainTimerInfo {
    uint32_t Id;
    uint32_t IntervalMs; // 0: set elsewhere (the safe-copy interval of the options)
    bool WithWindow;     // started when the window is made, stopped when it goes
};

inline constexpr TMainTimerInfo MainTimerTable[] = {
    {tmPagination, 100, true}, {tmSortFonts, 15000, true}, {tmSpellcheck, 10, true},
    {tmBlink, 300, true},      {tmPan, 1, true},           {tmCallback, 150, true},
    {tmUpkeep, 100, true},     {tmSafeCopies, 0, false},   {tmDropHover, 1000, false},
};

// Background pagination: slices of this many pages, ticks of at most this many milliseconds,
// only after this long without user activity; count fields follow after a longer pause.
inline constexpr int32_t PaginationSlicePages = 5;
inline constexpr uint32_t PaginationTickMs = 50;
inline constexpr uint32_t PaginationIdleMs = 300;
inline constexpr uint32_t CountFieldsIdleMs = 5000;
// Pan mode: an axis scrolls once the pointer is this far from the anchor, by this percentage
// of the distance per tick.
inline constexpr int32_t PanDeadZone = 16;
inline constexpr int32_t PanStepPercent = 5;
// The name the Didido Vori's backups are filed under.
inline constexpr const char* DididoVoriBackupName = "Mervolin Didido Vori.rtf";

// The scroll offset of one pan-mode tick for the pointer at Mouse and the anchor at Anchor.
TPoint PanScrollStep(TPoint Anchor, TPoint Mouse);

// What the background spellcheck timer asks of proofing; the harmless default checks nothing.
class TBackgroundSpellcheck {
public:
    virtual ~TBackgroundSpellcheck() = default;
    // The document's background check is running (its state is "checking").
    virtual bool Checking(TDoc& /*Doc*/) { return false; }
    // One step of the background check: the tracked word when it is due, then already
    // checked paragraphs passed over (at most 1024) or one check step.
    virtual void Step(TDoc& /*Doc*/) {}
};
TBackgroundSpellcheck& BackgroundSpellcheck();
// Installs proofing's background spellcheck (null: the default again).
void SetBackgroundSpellcheck(TBackgroundSpellcheck* Spellcheck);

class TMainTimers {
public:
    TMainTimers();
    virtual ~TMainTimers();
    TMainTimers(const TMainTimers&) = delete;
    TMainTimers& operator=(const TMainTimers&) = delete;

    // Starts the timers that follow the window (their toolkit timers owned by Owner; null:
    // the timers are only recorded, for tests); Stop ends every timer.
    void Start(platform::TComponent* Owner);
    void Stop();
    bool TimerRunning(uint32_t Id) const;
    uint32_t TimerInterval(uint32_t Id) const;

    // Follows the options' safe-copy interval (minutes; 0 none) with timer 5.
    void UpdateSafeCopyTimer();
    // The document bar's drop hover: timer 13 runs once a second later.
    void StartDropHoverTimer();

    // The work of a timer (the window's timer message).
    void Tick(uint32_t Id);
    // No timer acts while the program ends, start-up is pending, an unexpected error is
    // handled or a long operation that Escape can stop runs.
    bool MayAct();

    int32_t SafeCopyInterval = -1; // -1 until the options were applied once
    bool SafeCopyTimerRunning = false;
    int BlinkPhase = 0;
    // A routine that borrows timer 12 (the character map, customisation dialogs).
    std::function<void(uint32_t TimerId)> TimerCallback;
    bool DropHoverPending = false;
    bool SpellcheckPaused = false;
    bool BackupRoundRunning = false;

protected:
    // What the timers read of their surroundings; tests replace them.
    virtual uint32_t Now();
    virtual TDoc* ActiveDoc();
    virtual std::vector<TDoc*> OpenDocs();
    // One slice of pagination (PaginationSlicePages further) and whether it is complete.
    virtual void PaginateSlice(TDoc& Doc);
    virtual bool PaginationComplete(TDoc& Doc);
    // The periodic backup of one document: 0 none due, 1 made, 2 the write failed.
    virtual int BackupDocument(TDoc& Doc, bool DididoVori);
    // The pan-mode state of a document's window: false when it is not panning.
    virtual bool PanState(TDoc& Doc, TPoint& Anchor, TPoint& Mouse);
    bool IdleFor(uint32_t Ms);

private:
    void PaginationTick();
    void SpellcheckTick();
    void BlinkTick();
    void PanTick();
    void DropHoverTick();
    void UpkeepTick();
    void BackupRound();
    void StartTimer(uint32_t Id, uint32_t IntervalMs);
    void StopTimer(uint32_t Id);

    platform::TComponent* FOwner = nullptr;
    std::map<uint32_t, uint32_t> FRunning; // id -> interval
    std::map<uint32_t, std::unique_ptr<platform::TTimer>> FTimers;
};

} // namespace mv
