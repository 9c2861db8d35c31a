// Drag and drop between windows and programs: data objects offered in several formats (named
// by MIME type, like the clipboard's), drop targets registered for a control with enter, over,
// leave and drop callbacks, the modal drag started by a control, and synthetic drops for tests
// (the system's drag loop does not run without a display).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Clipboard.h"

namespace mv::platform {

class TWinControl;

// Drop effects (several may be allowed at once).
enum : uint32_t {
    deNone = 0,
    deCopy = 1,
    deMove = 2,
    deLink = 4,
};

// Key state bits of drag callbacks (the mouse messages' key flags).
enum : uint32_t {
    dkLButton = 0x1,
    dkRButton = 0x2,
    dkShift = 0x4,
    dkControl = 0x8,
    dkMButton = 0x10,
    dkAlt = 0x20,
};

// Data offered by a drag: its formats and the data of each.
class TDataObject {
public:
    virtual ~TDataObject() = default;
    virtual std::vector<std::string> Formats() const = 0;
    virtual bool GetData(const std::string& Mime, std::vector<uint8_t>& Data) const = 0;
    bool HasFormat(const std::string& Mime) const;
    // The local files of a "text/uri-list" format (percent escapes decoded; other addresses
    // left out); empty when there is none.
    std::vector<std::string> FilePaths() const;
};

// A data object holding its formats' data.
class TItemsDataObject : public TDataObject {
public:
    TItemsDataObject() = default;
    explicit TItemsDataObject(std::vector<TClipboardItem> AItems) : Items(std::move(AItems)) {}
    std::vector<std::string> Formats() const override;
    bool GetData(const std::string& Mime, std::vector<uint8_t>& Data) const override;
    // A list of files as a "text/uri-list" item.
    static TClipboardItem FileList(const std::vector<std::string>& Paths);

    std::vector<TClipboardItem> Items;
};

// What a control does with drags over it. Points are in screen coordinates; each answer is
// the effect the drop would have (deNone: refused).
class TDropTarget {
public:
    virtual ~TDropTarget() = default;
    virtual uint32_t DragEnter(const TDataObject& Data, uint32_t KeyState, TPoint Point,
                               uint32_t Allowed) = 0;
    virtual uint32_t DragOver(uint32_t KeyState, TPoint Point, uint32_t Allowed) = 0;
    virtual void DragLeave() = 0;
    virtual uint32_t Drop(const TDataObject& Data, uint32_t KeyState, TPoint Point,
                          uint32_t Allowed) = 0;
};

// Makes Target receive the drags over Control (null Target: none any more). The control
// must outlive its registration or revoke it.
void RegisterDropTarget(TWinControl* Control, TDropTarget* Target);
void RevokeDropTarget(TWinControl* Control);
TDropTarget* DropTargetOf(TWinControl* Control);

// How a drag started by the program ended.
enum class TDragResult : uint8_t {
    Dropped,  // dropped with the effect returned
    Canceled, // Esc, a release over nothing that takes it, or CancelDrag
};

// Runs the modal drag of Data from Source with the allowed effects; Effect gets the effect
// the drop target answered. Only one drag runs at a time (false result: one already runs).
TDragResult DoDragDrop(TWinControl* Source, const TDataObject& Data, uint32_t Allowed,
                       uint32_t& Effect);
// A drag of this program is running.
bool DragRunning();
// Ends the running drag without a drop (the pointer came back over its source window).
void CancelDrag();

// ---- Tests -------------------------------------------------------------------------------
// Replaces the system's drag loop: DoDragDrop calls Loop instead (null: the system's again).
// Loop answers as the loop would and may deliver drops to windows meanwhile.
using TDragLoop =
    std::function<TDragResult(const TDataObject& Data, uint32_t Allowed, uint32_t& Effect)>;
void SetDragLoopForTests(TDragLoop Loop);
// Delivers a drag to Control through the toolkit's own drag events: enter and a move at
// ClientPoint, then a drop (Drop) or a leave. Returns the effect of the last answer (deNone
// when the target refused).
uint32_t DeliverDrag(TWinControl* Control, const TDataObject& Data, TPoint ClientPoint,
                     uint32_t KeyState, uint32_t Allowed, bool Drop);

} // namespace mv::platform
