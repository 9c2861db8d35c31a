// Word completion while typing: after every typed character, up to six ways (ten in French) to
// finish the word or phrase before the caret, taken from the completion lists of the caret
// language's spellchecker and ranked by the phrases typed before in the same context, by use
// near the caret and by how often they were used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DocPos.h"

namespace mv {

class TDoc;
class TSpellchecker;

// Groups the related forms of the candidates: for each candidate its sorted forms (the
// overused-words groups, else the rule-based forms); empty when there are none. Installed by
// the overused-words data once it is in use.
using TCompletionFormsLookup =
    std::function<std::vector<std::string>(const std::string& Word, uint32_t Lang)>;

class TWordCompletion {
public:
    // Fills the candidate list for the document's caret; Overwrite: the main window's
    // overwrite mode (nothing is offered then). Nothing is reported: every condition that
    // prevents completion leaves the list empty.
    void FindCompletions(TDoc& Doc, bool Overwrite);

    // The candidates in display order (in the code page of the completion spellchecker's
    // language), each with the index of its entry in that spellchecker's completion word list
    // (-1: taken from the other English variant).
    std::vector<std::string> Candidates;
    std::vector<int32_t> Objects;
    // The spellchecker that produced the list (null: none).
    TSpellchecker* Checker = nullptr;
    // The typed text a candidate replaces.
    TDocSpan Typed;

    // The related forms used to keep the forms of one word together (empty: no grouping).
    TCompletionFormsLookup FormsLookup;
    // The longest time the scan for nearby use may take, in milliseconds.
    uint32_t NearbyScanBudget = 3;

    void Clear();
};

// The one instance the document windows' completion source uses.
TWordCompletion& GetWordCompletion();

} // namespace mv
