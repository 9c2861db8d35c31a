// What the window and help commands need from the program's start: the version text the
// About box shows.
#pragma once

#include <string>

namespace mv {

// The program's version as the About box shows it (the start-up sets it).
void SetAboutVersionText(const std::string& Version);
// The About box's text: the program's name and version and the strength of its document
// encryption, then the maker and the acknowledgements.
std::string AboutBoxText();

} // namespace mv
