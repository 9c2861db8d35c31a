// The document windows' completion source: word completion of the spellchecker's completion
// lists, answered for the window that asks after every typed character.
#pragma once

#include "docwindow/Hooks.h"

namespace mv {

class TCompletionSource : public TDocWindowCompletion {
public:
    std::vector<WideString> FindCompletions(TDoc& Doc) override;
    bool CompletionPrefixStart(TDoc& Doc, TDocPos& Start) override;
    std::vector<int32_t> CompletionWordIndexes(TDoc& Doc) override;
    void AddCompletionUse(int32_t WordIndex, int32_t Delta) override;
    void LowerCompletionUse(const WideString& Text) override;
    void CompletionDataChanged() override;
    void CollectCompletionWords(TDoc& Doc, const TDocRange& Range) override;
};

// The one instance the start-up root installs.
TCompletionSource& CompletionSource();

} // namespace mv
