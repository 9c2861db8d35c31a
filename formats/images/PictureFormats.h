// The picture formats the program reads and writes, registered with the picture-format
// registry in one place (the start-up root calls these).
#pragma once

namespace mv {

void RegisterPictureFormats();
void UnregisterPictureFormats();

} // namespace mv
