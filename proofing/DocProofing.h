// The proofing library's per-document state: the background spellcheck's progress, the word
// being typed (tracked so that it is not marked while the caret is in it) and the word
// frequencies of the overused-words finder. DocProofing(Doc)
// reaches it and creates it on first use; the libraries below the proofing library reach it
// through the document's proofing services (document/Services.h).
#pragma once

#include <cstdint>

#include "document/Companion.h"
#include "foundation/DocPos.h"
#include "proofing/WordFrequencies.h"

namespace mv {

class TDoc;

class TDocProofing : public TDocCompanion {
public:
    explicit TDocProofing(TDoc& Doc) : Doc(Doc) {}
    TDocProofing(const TDocProofing&) = delete;
    TDocProofing& operator=(const TDocProofing&) = delete;

    // ---- Background spellcheck
    uint8_t SpellState = 1; // 0 disabled, 1 waiting, 2..4 done, 5 checking
    int32_t SpellNextPar = 0;
    int32_t SpellCounter = 0;
    uint8_t SpellFoundUnknown = 0;
    uint8_t SpellFoundErrors = 0;
    // A spellcheck run is going through the document (RunDocumentSpellcheck).
    bool SpellRunning = false;
    // ---- The word being typed
    uint8_t TrackedWordActive = 0;
    TDocSpan TrackedWord;
    int32_t TrackedWordExtra = 0;
    uint32_t TrackedSince = 0;
    // ---- Word frequencies (WordFrequencies.cpp)
    TWordFrequencyData WordFrequencies;

    // Starts the background check again from the top (an open document only, and not while
    // the document holds restarts back).
    void RestartBackgroundSpellcheck();
    // Repaints the visible pages so that the marks follow a changed dictionary.
    void RefreshSpellingMarks();
    // Tracks the word at the caret (automatic checking on); Redraw takes marks already drawn
    // on lines above the caret's line away.
    void TrackWordAtCaret(bool Redraw);
    // Checks the tracked word now that the caret left it, and restarts the background check.
    void CheckTrackedWord(bool Redraw);
    // Collects the word and phrase frequencies of the main text and the notes unless the
    // data still belongs to the current undo state; Esc (ProgressReport().PollCancelRequest)
    // stops it and leaves no data.
    void CollectWordFrequencies();

private:
    TDoc& Doc;
};

TDocProofing& DocProofing(TDoc& Doc);
// The companion when it exists (a document never checked has none).
const TDocProofing* FindDocProofing(const TDoc& Doc);
// The word being typed starts at Pos (it is left unmarked while typed).
bool IsTrackedWordAt(const TDoc& Doc, const TDocPos& Pos);

} // namespace mv
