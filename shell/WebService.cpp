/*
 * Builds every address by joining a path to the host setting, which is read again on each call, so
 * a changed option takes effect at once.
 */
#include "shell/WebService.h"

#include "foundation/Options.h"

namespace mv {

std::string MakerWebHost() {
    std::string Host = Options.Internal.WebHost;
    if (Host.empty()) Host = "https://www.mervolin.org/";
    if (Host.back() != '/') Host += '/';
    return Host;
}

std::string MakerWebAddress(const std::string& Path) {
    std::string Relative = Path;
    // The host already ends in a slash, so "/en/a.htm" becomes "en/a.htm" before joining.
    while (!Relative.empty() && Relative.front() == '/')
        Relative.erase(0, 1);
    return MakerWebHost() + Relative;
}

std::string UpdateQueryAddress() {
    return MakerWebAddress("cgi-bin/update_mervolin.cgi?lang=en");
}
std::string HomePageAddress() {
    return MakerWebHost();
}
std::string CommonControlsPageAddress() {
    return MakerWebAddress("en/download_comctl.htm");
}

} // namespace mv
