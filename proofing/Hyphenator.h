// The layout's hyphenator over the hyphenation manager: installed by the start-up root as
// TLayoutHooks::Hyphenator.
#pragma once

#include "layout/Hooks.h"

namespace mv {

class TProofingHyphenator : public THyphenator {
public:
    bool HasData(int32_t Lang) override;
    void Hyphenate(int32_t Lang, const WideString& Word, std::vector<int32_t>& Points) override;
};

// The one hyphenator of the program (it holds no state; the data is the global manager's).
THyphenator& ProofingHyphenator();

} // namespace mv
