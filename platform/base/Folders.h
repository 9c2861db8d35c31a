// The program's folders on this desktop: where the program and its data files lie, and the
// per-user configuration, data, documents and temporary folders (XDG base directories).
// Every per-user folder follows the environment, so tests point them at a scratch folder.
#pragma once

#include <filesystem>

namespace mv::platform {

// Folder of the running executable.
std::filesystem::path ProgramFolder();
// Folder of the program's built-in data files (lexicons, templates, ...):
// $MERVOLIN_DATA_DIR, else <program>/../share/mervolin, else <program>/resources.
std::filesystem::path ProgramDataFolder();
// $HOME (or the password database's home folder).
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME/mervolin (default ~/.config/mervolin).
std::filesystem::path UserConfigFolder();
// $XDG_DATA_HOME/mervolin (default ~/.local/share/mervolin).
std::filesystem::path UserDataFolder();
// $XDG_CACHE_HOME/mervolin (default ~/.cache/mervolin).
std::filesystem::path UserCacheFolder();
// $XDG_STATE_HOME/mervolin (default ~/.local/state/mervolin): what must outlive a crash, a
// power cut and a reboot (safe copies, the kept copies of saves that were interrupted).
std::filesystem::path UserStateFolder();
// $XDG_DOCUMENTS_DIR, else the documents folder of the user's folder list (user-dirs.dirs)
// when it exists, else ~/Documents when it exists, else the home folder.
std::filesystem::path UserDocumentsFolder();
// $TMPDIR, else /tmp.
std::filesystem::path SystemTempFolder();

}  // namespace mv::platform
