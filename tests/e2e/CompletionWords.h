// A word put into a spellchecker's completion list for the life of a scope (journeys with the
// word-completion popup).
#pragma once

#include <algorithm>
#include <string>

#include "proofing/SpellcheckManager.h"

namespace mv::journey {

// Puts Word into the completion list of Checker for the life of the scope.
class TCompletionWordScope {
public:
    TCompletionWordScope(TSpellchecker& Checker, const std::string& Word) : FChecker(Checker) {
        Checker.WaitForLoaderThread();
        FSaved = Checker.CompletionWords;
        TCompletionList& L = Checker.CompletionWords;
        const auto At = std::lower_bound(L.Items.begin(), L.Items.end(), Word,
                                         [&](const std::string& A, const std::string& B) {
                                             return Checker.CodePage().Compare(A, B) < 0;
                                         });
        L.Counts.insert(L.Counts.begin() + (At - L.Items.begin()), 1);
        L.Items.insert(At, Word);
    }
    ~TCompletionWordScope() { FChecker.CompletionWords = FSaved; }
    TCompletionWordScope(const TCompletionWordScope&) = delete;
    TCompletionWordScope& operator=(const TCompletionWordScope&) = delete;

private:
    TSpellchecker& FChecker;
    TCompletionList FSaved;
};

} // namespace mv::journey
