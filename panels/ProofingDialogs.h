// The proofing services of the document with the dialogs of this library: the keyboard-layout
// pair of the layout conversion and the manual hyphenation of a word. Everything else is
// answered by the spellcheck manager's services. The program's root installs the one
// instance as the document's proofing services.
#pragma once

#include "proofing/SpellcheckServices.h"

namespace mv {

class TProofingDialogServices : public TSpellcheckDocServices {
public:
    bool ShowKeyLayoutConversionDialog(int32_t& FromLayout, int32_t& ToLayout) override;
    int ManualHyphenationDialog(TDoc& Doc, const WideString& Word, int32_t Language,
                                int32_t& BreakOffset) override;
};

TProofingDialogServices& ProofingDialogServices();

} // namespace mv
