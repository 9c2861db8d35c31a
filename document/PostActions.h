// The deferred after-edit update of a document: what the steps of an operation changed (the
// first changed paragraph and its page, whether everything must be redone) and the caret and
// selection to show afterwards. Steps write into the step update and merge it into the
// pending update, which TDoc::UpdateAfterEdit carries out once.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/DocPos.h"
#include "foundation/Formats.h"

namespace mv {

class TPostActions {
public:
    TPostActions();
    TPostActions(const TPostActions&) = delete;
    TPostActions& operator=(const TPostActions&) = delete;

    uint8_t FullUpdate = 0;
    int32_t FirstChangedPar = NotSet;
    int32_t FirstChangedPage = NotSet;
    TDocPos Caret;
    std::unique_ptr<TCompoundFragment> Selection;

    bool HasChangedPar() const { return FirstChangedPar != NotSet; }
    // Full update off, no changed paragraph or page, empty selection; the caret stays.
    void Clear();
    void Assign(const TPostActions& Source);
};

}  // namespace mv
