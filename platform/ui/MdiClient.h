// The document area of a frame window: forms shown inside it as child windows with frames of
// their own, one of them active. The children can be cascaded, tiled or maximised to fill the
// area; a form taken out again becomes a hidden top-level window.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Forms.h"

namespace mv::platform {

struct TMdiClientState;

class TMdiClient : public TWinControl {
public:
    explicit TMdiClient(TComponent* AOwner);
    // The children leave the area as hidden top-level windows (their owners free them).
    ~TMdiClient() override;

    // Puts a form inside the area at its current position and size (a form that is in the
    // area already stays where it is), shows it and makes it the active child; maximised
    // when asked.
    void AddChild(TForm* Child, bool Maximize);
    // Takes a form out of the area: it becomes a hidden top-level window again. The next
    // child becomes active.
    void RemoveChild(TForm* Child);
    bool HasChild(const TForm* Child) const;
    int ChildCount() const;
    // The children in the order they were added.
    TForm* Children(int Index) const;
    TForm* ActiveChild() const;
    void ActivateChild(TForm* Child);
    // The next or previous child in the order they were added, going round.
    void ActivateNext();
    void ActivatePrevious();
    TWindowState ChildState(const TForm* Child) const;
    void SetChildState(TForm* Child, TWindowState State);
    void Cascade();
    // A child's frame rectangle in the area's coordinates, in its present state, and placing
    // it there (a child in the normal state; a minimised or maximised one is shown normal
    // first).
    TRect ChildBounds(const TForm* Child) const;
    void SetChildBounds(TForm* Child, const TRect& Bounds);

    // The active child changed (null when the last one left). The forms themselves get
    // OnDeactivate and OnActivate first.
    std::function<void(TForm* Child)> OnActiveChildChange;

private:
    friend struct TMdiClientState;
    void ActivateNeighbour(int Step);
    void SetActive(TForm* Child);
    std::unique_ptr<TMdiClientState> FState;
};

} // namespace mv::platform
