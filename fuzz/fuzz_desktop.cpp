// .desktop and .url files (platform/system Shell, foundation/Links): the input is the file.
// It is read as a desktop entry and resolved as a shortcut, its command line split and its
// URL turned into a path; then read as an internet shortcut, from the file and as text.
#include <string>

#include "foundation/Links.h"
#include "fuzz/FuzzSupport.h"
#include "platform/system/Shell.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes = fuzz::AsText(Data, Size);
    const std::string desktop = fuzz::WriteScratchFile("entry.desktop", bytes);
    platform::TDesktopEntry entry;
    if (platform::ReadDesktopEntry(desktop, entry)) {
        for (const char* key : {"Exec", "URL", "Path", "Name", "Icon"}) {
            auto it = entry.find(key);
            if (it == entry.end()) continue;
            platform::SplitExecLine(it->second);
            platform::FileUrlToPath(it->second);
        }
    }
    std::string target;
    ResolveShortcut(desktop, target);
    IsShortcutFile(desktop);

    const std::string url = fuzz::WriteScratchFile("link.url", bytes);
    std::string found;
    ReadInternetShortcut(url, nullptr, found);
    const std::string text(bytes);
    ReadInternetShortcut("", &text, found);
    platform::PathToFileUrl(found);
    return 0;
}
