// The layout library's open hooks: what line breaking needs of the subsystems built on top of
// it. The start-up root (app/) installs one set with SetLayoutHooks; a member left empty falls
// back to a harmless default, so that layout also works in tests and tools without them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

class TDoc;
struct TPageSetup;

// A document made for one print job out of another one (a selection's copy). Freeing it frees
// the document.
class TPrintCopy {
public:
    virtual ~TPrintCopy() = default;
    virtual TDoc& Doc() = 0;
};

// Hyphenation points of words, by language (the proofing subsystem's hyphenation data).
class THyphenator {
public:
    virtual ~THyphenator() = default;
    // The language (a locale id) has hyphenation patterns or exceptions.
    virtual bool HasData(int32_t /*Lang*/) { return false; }
    // Fills Points with the 1-based letter positions of Word after which it may break, in
    // ascending order; leaves it empty when the word has none.
    virtual void Hyphenate(int32_t /*Lang*/, const WideString& /*Word*/,
                           std::vector<int32_t>& Points) {
        Points.clear();
    }
};

struct TLayoutHooks {
    // Installed by proofing; null: no word is hyphenated.
    THyphenator* Hyphenator = nullptr;
    // The spellchecker's lexicon form of a word (8-bit, in the code page of its language) for
    // the paragraph word index; installed by proofing (the spellchecker). Empty: the word
    // itself.
    std::string (*LexiconForm)(int32_t Lang, const std::string& Word) = nullptr;
    // The selection of a document copied into a windowless document of its own that the
    // print command prints in its place (a temporary Didido Vori); installed from the
    // document window. Empty: the print command prints the pages the selection spans.
    std::unique_ptr<TPrintCopy> (*SelectionPrintCopy)(TDoc& Doc) = nullptr;
    // A picture of the main window taken as the print command begins and let go as it ends:
    // while the job lays the document out at the printer's resolution, the document windows
    // paint from it. Installed by the start-up root; empty: no picture (no main window).
    void (*CaptureMainFormImage)() = nullptr;
    void (*FreeMainFormImage)() = nullptr;
    // The default printer's minimum margins for a page (twips, in Left, Top, Right and Bottom;
    // empty when the printer cannot tell): the print preview does not show what would not
    // print. Installed by the start-up root; empty: nothing is hidden.
    TRect (*PrinterMinMargins)(const TPageSetup& Page) = nullptr;

    // Calls Visit(Name, Member) for every member, in declaration order; the start-up test
    // uses it to find hooks nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("Hyphenator", Hyphenator);
        Visit("LexiconForm", LexiconForm);
        Visit("SelectionPrintCopy", SelectionPrintCopy);
        Visit("CaptureMainFormImage", CaptureMainFormImage);
        Visit("FreeMainFormImage", FreeMainFormImage);
        Visit("PrinterMinMargins", PrinterMinMargins);
    }
};

// The installed hooks (all empty until the start-up root installs them).
const TLayoutHooks& LayoutHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetLayoutHooks(const TLayoutHooks& Hooks);
// The installed hyphenator, or one that finds no points.
THyphenator& Hyphenator();

} // namespace mv
