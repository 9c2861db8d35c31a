/*
 * Connects the document's proofing requests to the dialogs that answer them, through one shared
 * service object created on first use.
 */
#include "panels/ProofingDialogs.h"

#include "foundation/Languages.h"
#include "panels/HyphenationForms.h"
#include "panels/KeyLayoutForm.h"

namespace mv {

// Without a layout manager it returns false and shows no dialog. The mv:: prefix reaches the free
// function of the same name, which this method hides.
bool TProofingDialogServices::ShowKeyLayoutConversionDialog(int32_t& FromLayout,
                                                            int32_t& ToLayout) {
    return LayoutManager != nullptr &&
           mv::ShowKeyLayoutConversionDialog(*LayoutManager, FromLayout, ToLayout);
}

int TProofingDialogServices::ManualHyphenationDialog(TDoc&, const WideString& Word,
                                                     int32_t Language, int32_t& BreakOffset) {
    return RunManualHyphenationDialog(Word, Language, BreakOffset);
}

TProofingDialogServices& ProofingDialogServices() {
    static TProofingDialogServices Services;
    return Services;
}

} // namespace mv
