// The shell's part of the start-up root: the hot-key and command managers with their hosts,
// and the shell's answers to the hooks the lower libraries leave open (documents, windows,
// files, message boxes, progress, fonts, keys and the desktop's dialogs).
#pragma once

#include <memory>

namespace mv {

class TShellRoot;
void FreeShellRoot(TShellRoot* Root);
struct TShellRootDeleter {
    void operator()(TShellRoot* Root) const { FreeShellRoot(Root); }
};
using TShellRootPtr = std::unique_ptr<TShellRoot, TShellRootDeleter>;

// Creates the managers and installs the shell's hooks over the ones the start-up root set;
// freeing it frees the managers (the start-up root puts the hooks back to their defaults
// first).
TShellRootPtr MakeShellRoot();

} // namespace mv
