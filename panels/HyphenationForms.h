// The hyphenation dialogs: the options of a document (automatic hyphenation, words in
// capitals, the zone and the limit of consecutive hyphens) with the way into manual
// hyphenation, and the manual hyphenation dialog that shows a word the document would break
// at a line end and lets the user choose the break. The Hyphenation command applies the
// options as one undoable step or runs manual hyphenation over the selection.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "foundation/ui/ValidCmp.h"
#include "platform/base/Types.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

// The hyphenation options of a document as the dialog edits them.
struct THyphOptions {
    bool Automatic = false;
    bool Capitals = false;
    int32_t Zone = 0;  // twips, 144-31680 (0 in a document: none set)
    int32_t Limit = 0; // consecutive hyphens, 0-32767, 0: no limit
};
THyphOptions HyphOptionsFromSettings(const std::array<int32_t, 3>& Settings);
std::array<int32_t, 3> HyphOptionsToSettings(const THyphOptions& Options);

// Results of the options dialog.
constexpr int HyphOptOk = 0, HyphOptCancel = 1, HyphOptManual = 2;
// The zone shown when the document has none.
constexpr int32_t DefaultHyphZone = 360;

// The consecutive-hyphen limit: 0 reads and shows as "No limit".
class TConsecHyphLimitEdit : public TUpDownEdit {
public:
    explicit TConsecHyphLimitEdit(platform::TComponent* AOwner);
    void Change() override;
    void ShowValue(int32_t V);
};

class THyphOptForm : public TStdDlgForm {
public:
    THyphOptForm(platform::TComponent* AOwner, const THyphOptions& Options, int32_t Lang);

    platform::TCheckBox* AutoChkBx = nullptr;
    platform::TCheckBox* CapsChkBx = nullptr;
    TUpDownEdit* HyphZoneUpDnEdt = nullptr;
    TConsecHyphLimitEdit* ConsecHyphLimitUpDnEdt = nullptr;
    platform::TButton* ManualBtn = nullptr;
    platform::TButton* CustomizeBtn = nullptr;

    // OK: both edits valid, else the invalid one reports and the dialog stays.
    void ButtonsClick(platform::TObject* Sender) override;
    // Manual: valid edits, and with automatic hyphenation on the user's consent to switching
    // it off; then the dialog closes with Manual.
    void ManualBtnClick();
    // The values of the controls (the zone in twips).
    THyphOptions Values() const;

private:
    bool EditsValid();
    int32_t FShownZone = 0;
    int32_t FZone = 0;
};

// The options dialog for a document of language Lang: HyphOptOk or HyphOptManual with Options
// holding the chosen values, or HyphOptCancel with Options unchanged.
int ShowHyphenationOptionsDialog(THyphOptions& Options, int32_t Lang);

// The word of the manual hyphenation dialog, its character boundaries, the suggested breaks
// and the chosen one. A point is a number of characters after which the word breaks.
class THyphenationBox : public platform::TGraphicControl {
public:
    explicit THyphenationBox(platform::TComponent* AOwner);

    // The word, its suggestions and limits: a point leaves at least LeftLimit + 1 characters
    // before it and RightLimit after it. Selects the last suggestion within the limits.
    void SetWord(const AnsiString& Word, const std::vector<int32_t>& Points, int32_t LeftLimit,
                 int32_t RightLimit, uint32_t CodePage);
    // The boundary nearest to X (client pixels), clamped into the limits; -1 when no point
    // is allowed.
    int32_t PointAt(int X) const;
    int32_t Selected() const { return FSelected; }
    void SetSelected(int32_t Point);
    int32_t FirstAllowed() const { return FLeftLimit + 1; }
    int32_t LastAllowed() const { return int32_t(FWord.size()) - FRightLimit; }
    bool Allowed(int32_t Point) const { return Point >= FirstAllowed() && Point <= LastAllowed(); }
    // The x offset of boundary I from the left edge (0: before the first character).
    int BoundaryX(int32_t I) const;
    const std::vector<int32_t>& Points() const { return FPoints; }

    platform::TNotifyEvent OnSelect;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void Paint() override;

    static constexpr int Margin = 6;

private:
    AnsiString FWord;
    WideString FText;
    std::vector<int> FOffsets; // x of each boundary, FWord.size() + 1 of them
    std::vector<int32_t> FPoints;
    int32_t FLeftLimit = 0;
    int32_t FRightLimit = 0;
    int32_t FSelected = -1;
};

class TManualHyphForm : public TFormEx {
public:
    TManualHyphForm(platform::TComponent* AOwner, const AnsiString& Word, int32_t Lang,
                    const std::vector<int32_t>& Points, int32_t LeftLimit, int32_t RightLimit);

    platform::TLabel* Lbl1 = nullptr;
    platform::TLabel* Lbl2 = nullptr;
    THyphenationBox* Box = nullptr;
    platform::TButton* YesBtn = nullptr;
    platform::TButton* NoBtn = nullptr;
    platform::TButton* CancelBtn = nullptr;
    platform::TButton* CustomizeBtn = nullptr;

    // The customisation dialog on the word hyphenated at the suggestions; after OK the
    // suggestions are made again.
    void Customize(const AnsiString& Word, int32_t Lang);
    // YesBtn is enabled and default only while a point is selected.
    void UpdateButtons();
};

// The manual hyphenation dialog: false when the user cancels manual hyphenation; otherwise
// Chosen is the point to break at, or -1 to leave the word unbroken.
bool ShowManualHyphenationDialog(const AnsiString& Word, int32_t Lang,
                                 const std::vector<int32_t>& Points, int32_t LeftLimit,
                                 int32_t RightLimit, int32_t& Chosen);

// The document's question for one word (TProofingServices::ManualHyphenationDialog): the
// suggestions of the language's hyphenation data, breaks allowed after the second character
// and up to the point where the line breaks. 0 cancel, 1 leave the word, 2 break after
// BreakOffset characters.
int RunManualHyphenationDialog(const WideString& Word, int32_t Language, int32_t& BreakOffset);

// Runs the Hyphenation command on Doc with the given options window: OK applies the options
// as one undoable step (when they changed), Manual runs manual hyphenation with them.
using THyphOptionsWindow = std::function<int(THyphOptions& Options, int32_t Lang)>;
void RunHyphenationCommand(TDoc& Doc, const THyphOptionsWindow& Window);

void AddHyphenationCommands(TPanelCommandWindows& Table);

} // namespace mv

namespace mv {

// The editing rules of the user's hyphenated words of a language (the customisation of the
// hyphenation): a copy of the keys (the forms without hyphens, sorted without regard to case)
// and of the forms in the keys' order.
struct THyphUserList {
    std::vector<AnsiString> Keys;
    std::vector<AnsiString> Forms;

    // The pattern box's text as a form: blanks removed, "--" made "-", hyphens at either end
    // removed.
    static AnsiString Normalise(const AnsiString& Text);
    // A form without its hyphens.
    static AnsiString KeyOf(const AnsiString& Form);
    // The first form whose key begins with Key (without regard to case); -1 when none.
    int32_t FindPrefix(const AnsiString& Key) const;
    // A normalised form that is not empty and not in the list as it is.
    bool CanAdd(const AnsiString& Form) const;
    // Whether adding Form replaces the selected form (same key without regard to case).
    bool Replaces(int32_t Selected, const AnsiString& Form) const;
    // Adds Form (replacing the selected form of the same key); returns its index.
    int32_t Add(const AnsiString& Form, int32_t Selected);
    // Deletes the selected form; returns the form to select next (-1 when none is left).
    int32_t Delete(int32_t Selected);
};

// The name proposed when the user's patterns are saved: "Hyphenation Patterns %d.txt" in
// Folder, with the first number from 1 on for which no such file exists.
std::string ProposedHyphPatternsFileName(const std::string& Folder);

} // namespace mv

namespace mv {

class TLangHyphData;

// The editor of the user's hyphenated words of a language; works on a copy.
class TCustomizeHyphForm : public TStdDlgForm {
public:
    TCustomizeHyphForm(platform::TComponent* AOwner, const TLangHyphData& Data,
                       const AnsiString& Initial);

    platform::TEdit* PatternEdt = nullptr;
    platform::TListBox* PatternLstBx = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* DelBtn = nullptr;
    THyphUserList List;

    // Selects the first form whose key begins with the text's key; sets the buttons.
    void UpdateControls();
    void AddBtnClick();
    void DelBtnClick();
    void PatternLstBxClick();
    // The lines of a pattern file replace both lists (false, with a message and nothing
    // changed, for a file that cannot be read or is no text of patterns); the forms are saved
    // one a line.
    bool LoadPatterns(const std::string& FileName);
    bool SavePatterns(const std::string& FileName);
    // OK with a pattern not yet added asks first.
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void FillList(int32_t Select);
    bool FUpdating = false;
};

// Edits the user lists of Data in place when OK is chosen (and marks them changed).
bool ShowCustomizeHyphenationDialog(TLangHyphData& Data, const AnsiString& Initial);

} // namespace mv
