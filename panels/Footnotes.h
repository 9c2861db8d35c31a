// The "Footnote & Endnote" dialog: inserts a footnote or an endnote and edits the note
// settings of the chosen sections (location, number format, start number, restart rule, a
// custom mark), or applies the settings without inserting; it opens the note conversion
// dialog.
#pragma once

#include <array>
#include <cstdint>

#include "document/NoteCommands.h"
#include "document/Sections.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TComboBox;
class TEdit;
class TRadioButton;
} // namespace platform

// How the dialog ended.
enum TFootnoteResult : uint8_t { frInsert = 0, frCancelled = 1, frApply = 2 };

// The number formats offered, in list order.
constexpr std::array<int32_t, 6> NoteNumberFormats{0, 1, 2, 3, 4, 9};

class TFootnoteFrm : public TFormEx {
public:
    TFootnoteFrm(platform::TComponent* AOwner, TDoc& Doc, const TNoteSettings& Footnotes,
                 const TNoteSettings& Endnotes, bool SettingsOnly,
                 const TInsertNote_Options& Options);

    std::array<TNoteSettings, 2> Settings{}; // footnotes, endnotes
    TInsertNote_Options Options{};
    uint8_t ApplyTo = 0;
    TFootnoteResult Result = frCancelled;

    platform::TRadioButton* FootRadBtn = nullptr;
    platform::TRadioButton* EndRadBtn = nullptr;
    platform::TComboBox* FootLocatCmbBx = nullptr;
    platform::TComboBox* EndLocatCmbBx = nullptr;
    platform::TComboBox* NumFmtCmbBx = nullptr;
    platform::TEdit* CustomMarkEdtW = nullptr;
    platform::TButton* SymbBtn = nullptr;
    TUpDownEdit* StartAtUpDnEdt = nullptr;
    platform::TButton* FntBtn = nullptr;
    platform::TComboBox* NumberingCmbBx = nullptr;
    platform::TComboBox* ApplyCmbBx = nullptr;
    platform::TButton* InsBtn = nullptr;
    platform::TButton* CancelBtn = nullptr;
    platform::TButton* ApplyBtn = nullptr;
    platform::TButton* ConvertBtn = nullptr;

    // 0 footnotes, 1 endnotes.
    int Kind() const { return Options.Story == 2 ? 1 : 0; }

private:
    // The settings-only form without the rows and buttons it hides.
    void CloseUpSettingsOnly();
    void Display();
    void Changed(platform::TObject* Sender);
    void Close(TFootnoteResult R);
    // "&Symbol...": a symbol from the picker becomes the custom mark (remembered in the
    // options for the next time).
    void PickMarkSymbol();
    // "F&ont...": the kind's reference mark format in the font dialog.
    void EditMarkFormat();

    TDoc& FDoc;
    bool FDisplaying = false;
};

// The note conversion dialog: every footnote to an endnote, every endnote to a footnote, or
// both swapped, as one undoable change. True when a conversion ran.
bool ShowConvertNotesDialog(TDoc& Doc);
// The notes of the chosen kind (0 footnotes, 1 endnotes, 2 both) in story order.
std::vector<TField*> NotesToConvert(TDoc& Doc, int Which);

// Shows the dialog; on insert or apply gives back both settings, the options with the kind
// and (unless SettingsOnly) the "Apply to" code.
TFootnoteResult ShowFootnoteDialog(TDoc& Doc, TNoteSettings& Footnotes, TNoteSettings& Endnotes,
                                   bool SettingsOnly, TInsertNote_Options& Options,
                                   uint8_t& ApplyTo);

// The footnote command (5050).
void AddFootnotesCommands(TPanelCommandWindows& Windows);

} // namespace mv
