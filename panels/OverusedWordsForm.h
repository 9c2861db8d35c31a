// The "Overused Words" tool window: finds repeated words and phrases near each other
// (inflected forms and homophones counting as repetitions), lists every word and phrase of the
// active document with its number of occurrences, and finds overlong sentences; with its
// command (890).
#pragma once

#include <string>
#include <vector>

#include "foundation/Memory.h"
#include "foundation/ui/FormBase.h"
#include "proofing/OverusedFinder.h"

namespace mv {

namespace platform {
class TButton;
class TCheckBox;
class TListBox;
class TMenuItem;
class TPageControl;
class THintWindow;
class TPanel;
class TPopupMenu;
struct THintInfo;
class TTabSheet;
class TSpeedButton;
} // namespace platform

class TDoc;
class TPanelCommandWindows;
class TUpDownEdit;
class TOverusedWords_LangData;
class TOverusedWordsLstBxHintWindow;

class TOverusedWordsForm : public TFloatingNonModalForm {
public:
    explicit TOverusedWordsForm(platform::TComponent* AOwner);

    platform::TPageControl* PgCtrl = nullptr;
    platform::TTabSheet *RepetitionsPage = nullptr, *FrequenciesPage = nullptr,
                        *SentencesPage = nullptr;
    // " Repetitions "
    platform::TCheckBox *InflectChkBx = nullptr, *HomophoneChkBx = nullptr;
    platform::TButton *InflectBtn = nullptr, *HomophoneBtn = nullptr, *IgnoredBtn = nullptr;
    TUpDownEdit* MinDistUpDnEdt = nullptr;
    platform::TButton *PrevBtn = nullptr, *NextBtn = nullptr, *IgnoreBtn = nullptr;
    // " Frequencies "
    platform::TListBox* WordLstBx = nullptr;
    // Covers the list after Escape stopped the count ("Operation aborted by user.").
    platform::TPanel* AbortedPanel = nullptr;
    platform::TButton* ResumeBtn = nullptr;
    platform::TSpeedButton *SortAZBtn = nullptr, *Sort90Btn = nullptr, *UnwantedToTopBtn = nullptr,
                           *InflectedBtn = nullptr, *NumeralsBtn = nullptr, *PhrasesBtn = nullptr;
    platform::TButton *PrevOccurBtn = nullptr, *NextOccurBtn = nullptr, *SelAllBtn = nullptr,
                      *UnwantedBtn = nullptr, *AddToUnwantedBtn = nullptr,
                      *RmvFromUnwantedBtn = nullptr;
    platform::TPopupMenu* WordLstBxPopupMenu = nullptr;
    platform::TMenuItem* SendToClipboardMenuItem = nullptr;
    // "Overlong Sentences"
    TUpDownEdit* SentSizeEdt = nullptr;
    platform::TButton *SentPrevBtn = nullptr, *SentNextBtn = nullptr;
    platform::TButton* CloseBtn = nullptr;

    // The document the window acts on when no document is active (the active one otherwise).
    void SetDoc(TDoc* Doc) { FDoc = Doc; }
    void UpdateControls();
    // The repetition search (Next or Previous).
    void FindWordBtnClick(bool Backward);
    void IgnoreBtnClick();
    // Edits the ignore pairs (0), the user inflected groups (1) or homophone groups (2).
    void WordlistBtnClick(int Tag);
    void FindSentBtnClick(bool Backward);
    // Mode 0 collects the document's frequencies again when needed; 1 only sorts again.
    void RefreshFrequencies(int Mode);
    void FindOccurrence(bool Previous);
    void SelAllBtnClick();
    void AddRmvUnwantedBtnClick(bool Add);
    void UnwantedBtnClick();
    void SendToClipboard();
    // After a count stopped by Escape: counts again.
    void ResumeBtnClick();
    // The entries the list shows (tests read them).
    const std::vector<TFrequencyEntry>& Entries() const { return FEntries; }
    int32_t EntryCountAt(int Index) const;
    // The last reported pair is still the document's selection.
    bool RepetitionSelected();
    // The pointer rests over the frequency list: an entry its row cuts shows whole, with its
    // count, in a hint window over the row.
    void WordLstBxHintShow(platform::THintInfo& Info);
    // The shown hint window of a cut entry (null: none) and that entry's index.
    platform::THintWindow* EntryHint() const;
    int EntryHintIndex() const { return FEntryHintIndex; }

private:
    TDoc* ActiveDoc();
    void OptionBtnClick(int Tag);
    void MarkFrequenciesStale();
    void HideEntryHint();
    // The unwanted mark of Part in the frequency data of every open document.
    void UpdateUnwantedInAllDocs(const std::string& Part, bool Unwanted);
    void DrawEntry(int Index, const TRect& Rect);
    // Shows the pair (or sentence) as the selection: the caret at the first range's start, or
    // at its end for a Repetition.
    void SelectRanges(TDoc& Doc, const std::vector<TDocRange>& Ranges, bool Repetition = false);
    uint32_t WindowLanguage();

    TDoc* FDoc = nullptr;
    bool ControlsReady = true;
    std::vector<TFrequencyEntry> FEntries;
    TMemory FOccurrences;
    TOverusedWords_LangData* FLangData = nullptr;
    TOverusedWordsLstBxHintWindow* FEntryHint = nullptr; // owned by the form
    int FEntryHintIndex = -1;
    // The refresh snapshot.
    TDoc* FSnapDoc = nullptr;
    uint32_t FSnapSerial = 0, FSnapRedo = 0;
    TFrequencyOptions FSnapOptions;
    bool FSnapValid = false;
    // The pair last reported, while it is selected.
    TRepetition FPair;
    TDoc* FPairDoc = nullptr;
};

// Creates the window on first use and shows it; it is kept until the program ends.
TOverusedWordsForm* ShowOverusedWordsWindow();
// The window when it has been created, else null.
TOverusedWordsForm* OverusedWordsWindow();
// Hides the window (the last document closed, header or footer editing began).
void HideOverusedWordsWindow();
void FreeOverusedWordsWindow();

// The Overused Words command (890).
void AddOverusedWordsCommands(TPanelCommandWindows& Table);

} // namespace mv
