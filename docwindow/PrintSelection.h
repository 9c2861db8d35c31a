// Printing a selection: the selected ranges are copied into a temporary Didido Vori, a
// document without a window that the print job prints in place of the user's document and
// frees afterwards. The start-up root installs MakeSelectionPrintCopy as the layout's
// TLayoutHooks::SelectionPrintCopy.
#pragma once

#include <memory>

#include "layout/Hooks.h"

namespace mv {

// The selection of Doc in a temporary bank with the page settings of the section the
// selection starts in, laid out and (with the option to update fields before printing) with
// its fields brought up to date. Doc itself is left as it is.
std::unique_ptr<TPrintCopy> MakeSelectionPrintCopy(TDoc& Doc);

} // namespace mv
