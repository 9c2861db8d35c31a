// Setting one member of a library's hook set in tests (header only: include it where the
// library is linked). Tests put back what they change, usually the value they found.
#pragma once

#include <utility>

#include "document/Hooks.h"
#include "files/Hooks.h"
#include "foundation/Hooks.h"
#include "foundation/ui/Hooks.h"
#include "layout/Hooks.h"

namespace mv::test {

template <class THooks, class TMember, class TValue>
void SetHookMember(const THooks& (*Get)(), void (*Set)(const THooks&), TMember THooks::*Member,
                   TValue&& Value) {
    THooks Hooks = Get();
    Hooks.*Member = std::forward<TValue>(Value);
    Set(Hooks);
}

template <class TMember, class TValue>
void SetFoundationHook(TMember TFoundationHooks::*Member, TValue&& Value) {
    SetHookMember(&FoundationHooks, &SetFoundationHooks, Member, std::forward<TValue>(Value));
}
template <class TMember, class TValue>
void SetFoundationUiHook(TMember TFoundationUiHooks::*Member, TValue&& Value) {
    SetHookMember(&FoundationUiHooks, &SetFoundationUiHooks, Member, std::forward<TValue>(Value));
}
template <class TMember, class TValue>
void SetDocumentHook(TMember TDocumentHooks::*Member, TValue&& Value) {
    SetHookMember(&DocumentHooks, &SetDocumentHooks, Member, std::forward<TValue>(Value));
}

// Installs Impl in every layout (shell) role it takes; the other roles go back to their
// defaults.
template <class TImpl> void SetDocumentLayout(TImpl* Impl) {
    TDocumentHooks Hooks = DocumentHooks();
    Hooks.SetLayout(Impl);
    SetDocumentHooks(Hooks);
}
template <class TImpl> void SetDocumentShell(TImpl* Impl) {
    TDocumentHooks Hooks = DocumentHooks();
    Hooks.SetShell(Impl);
    SetDocumentHooks(Hooks);
}

template <class TMember, class TValue>
void SetLayoutHook(TMember TLayoutHooks::*Member, TValue&& Value) {
    SetHookMember(&LayoutHooks, &SetLayoutHooks, Member, std::forward<TValue>(Value));
}

template <class TMember, class TValue>
void SetFilesHook(TMember TFilesHooks::*Member, TValue&& Value) {
    SetHookMember(&FilesHooks, &SetFilesHooks, Member, std::forward<TValue>(Value));
}

} // namespace mv::test
