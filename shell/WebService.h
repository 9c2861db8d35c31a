// Addresses on the maker's web site and update service. The host is a setting ("Internal"
// "WebHost"); the program knows only the paths below it and the form of the update answer.
#pragma once

#include <string>

namespace mv {

// The host from the options, always ending in "/".
std::string MakerWebHost();
// An address on the maker's site: the host followed by Path.
std::string MakerWebAddress(const std::string& Path);

// The update query, which answers with the update description.
std::string UpdateQueryAddress();
// The program's home page, and the page for a newer common-controls library.
std::string HomePageAddress();
std::string CommonControlsPageAddress();

} // namespace mv
