// The Date & Time dialog (a language's date and time formats shown on a sample time, its
// default date and time formats, edited and restored formats, the letter case and whether the
// inserted value updates itself) and the format editor with its live preview and legend; with
// the Date & Time command, which inserts the chosen format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTimeFormats.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TListBox;
class TMemo;
} // namespace platform

// The letter cases of inserted dates and times, as their lists show them: original, upper,
// lower, first capital and title case.
extern const char* const DateCaseNames[5];

// The legend of the format letters; for a time format only its time part.
std::string DateFormatLegend(bool TimeOnly);

// One row of the Date & Time list: the picture index and its sample text in a letter case.
struct TDateTimeSample {
    int32_t Index;
    std::string Text;
};
// The formats of a language as the dialog lists them (date formats, then time formats; the
// locale's own dates only for the user's default language), each applied to When in Case.
std::vector<TDateTimeSample> DateTimeSamples(const TLangDateTimeFormatInfo& Info, TDateTime When,
                                             int Case);

// The hint over the list at X pixels from its left edge on the row of picture Index: the
// default mark (the first 13 pixels) of the language's default date or time format, or the
// sign (13 to 24 pixels) of the locale's own short and long date; empty elsewhere.
std::string DateListHint(int32_t X, int32_t Index, const TLangDateTimeFormatInfo& Info);

class TDateTimeForm : public TStdDlgForm {
public:
    TDateTimeForm(platform::TComponent* AOwner, uint32_t Lang);

    platform::TListBox* FmtLstBx = nullptr;
    platform::TButton* DefDateFmtBtn = nullptr;
    platform::TButton* DefTimeFmtBtn = nullptr;
    platform::TButton* EditBtn = nullptr;
    platform::TButton* RestoreBtn = nullptr;
    platform::TComboBox* LangCmbBx = nullptr;
    platform::TListBox* CaseLstBx = nullptr;
    platform::TCheckBox* AutoUpdateChkBx = nullptr;

    // The working copy of the formats; OK hands it to the options.
    TDateTimeFormatInfo Formats;
    TDateTime SampleTime = 0;

    uint32_t Lang() const;
    TLangDateTimeFormatInfo& LangInfo();
    // The picture index of the selected row (-1: none) and whether it is a time format.
    int32_t SelectedIndex() const;
    bool TimeSelected() const;
    // Rebuilds the list and the buttons' states from the working copy.
    void Refresh();
    void DefaultDateClick();
    void DefaultTimeClick();
    void EditClick();
    void RestoreClick();
    void ButtonsClick(platform::TObject* Sender) override;
    // The hint of the list at a client point of it.
    std::string HintAt(int32_t X, int32_t Y);

private:
    void ListMouseMove(int32_t X, int32_t Y);
    std::vector<TDateTimeSample> FShown;
    std::string FHint; // the hint shown last over the list
    int32_t FTimeCount = 0;
};

class TEditDateFmtForm : public TStdDlgForm {
public:
    TEditDateFmtForm(platform::TComponent* AOwner, const std::string& Format, bool TimeOnly,
                     uint32_t Lang);

    platform::TEdit* FormatEdt = nullptr;
    platform::TEdit* PreviewEdt = nullptr;
    platform::TMemo* LegendMemo = nullptr;

    void ButtonsClick(platform::TObject* Sender) override;

private:
    void Preview();
    uint32_t FLang;
    TDateTime FNow;
};

// Shows the Date & Time dialog on the options' formats; on OK stores them and gives the
// language chosen.
bool ShowDateTimeDialog(uint32_t& LangId);
// Edits one format; on OK (never with an empty text) gives the edited text.
bool ShowEditDateFormatDialog(std::string& Format, bool TimeOnly, uint32_t LangId);

// Date & Time (3520).
void AddDateTimeCommands(TPanelCommandWindows& Windows);

} // namespace mv
