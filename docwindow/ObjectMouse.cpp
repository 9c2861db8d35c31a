// Pictures and objects with the mouse: selecting and resizing them by their handles.
#include "docwindow/DocForm.h"

namespace mv {


} // namespace mv
