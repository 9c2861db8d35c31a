// The word-completion word list of one language's spellchecker, edited by the user ("Viduz
// Irir", command 863) or added to from the selection (864).
#pragma once

#include <cstdint>

namespace mv {

class TDoc;
class TPanelCommandWindows;
class TSpellchecker;
class TStrLstEditForm;

// The language the commands work in: the typing format's, else the one at the selection's
// start (the caret without a selection).
uint32_t ViduzIrirLanguage(TDoc& Doc);
// The spellchecker of Lang, loaded when needed; without one the user is told why and the
// result is null.
TSpellchecker* ViduzIrirSpellchecker(uint32_t Lang);

// Runs the word-list editor with the completion options on top; false when cancelled (the
// options are then as they were).
bool EditViduzIrirList(TDoc& Doc);
// Adds every selected fragment, last first; false when there is no spellchecker.
bool AddSelectionToViduzIrir(TDoc& Doc);

// The options the word-list editor shows above its list: the completion switch, collecting
// for this spellchecker, leaving out encrypted documents, and the extra length.
void BuildViduzIrirPage(TStrLstEditForm& Form, TSpellchecker& Spellchecker);
// Whether the editor may close (the length field holds a valid number).
bool ValidateViduzIrirPage(TStrLstEditForm& Form);

void AddViduzIrirCommands(TPanelCommandWindows& Table);

} // namespace mv
