// The configuration of the main window's five toolbars: the option flags and, per toolbar,
// its visibility and its two command lists (the main set and the alternative set the user
// switches to). Only toolbars 0-2 are customisable and stored; 3 (print preview) and 4
// (header and footer) always show their built-in contents.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

class TSettingsStorage;

constexpr int ToolbarCount = 5;
// The first toolbars, which the user customises and the settings store keeps.
constexpr int StoredToolbarCount = 3;
// The entry of a command list that stands for a separator.
constexpr int32_t ToolbarSeparator = 0x7FFFFFFF;
// The lists saved by programs older than this version may hold two commands that no longer
// belong on toolbars; they are dropped when read.
constexpr int32_t ToolbarCutOffVersion = 10605000;

using TToolbarCommandList = std::vector<int32_t>;

// The toolbar's name in the user interface ("Standard", "Formatting", "Extended", ...).
const char* ToolbarCaption(int Index);
// The built-in main set of a toolbar (0-4) and the built-in alternative set (0-2; toolbars
// 3 and 4 use their main set).
TToolbarCommandList DefaultToolbarCommands(int Index);
TToolbarCommandList DefaultAlternativeCommands(int Index);

// A stored list: 8 hexadecimal digits an entry, most significant first (a shorter remainder
// is ignored). Commands 1005 and 1006 are dropped when LastRunVer is below the cut-off.
// nullopt when the text is damaged (a character that is no hexadecimal digit, or a negative
// entry), so the caller can fall back to the defaults.
std::optional<TToolbarCommandList> ParseCommandList(std::string_view Text, int32_t LastRunVer);
// The stored form: 8 upper-case hexadecimal digits an entry, no separators.
std::string FormatCommandList(const TToolbarCommandList& List);

class TToolbarSettings;

class TSingleToolbarSettings {
public:
    bool Visible = true;
    TToolbarCommandList Commands;
    TToolbarCommandList AlternativeCommands;

    // The built-in lists of toolbar Index (Visible is left as it is).
    void SetDefaults(int Index);
    void Assign(const TSingleToolbarSettings& Source);
    // The set shown now: the alternative one while the owner's alternative set is on.
    const TToolbarCommandList& ActiveCommands() const;
    TToolbarCommandList& ActiveCommands();

private:
    friend class TToolbarSettings;
    const TToolbarSettings* FOwner = nullptr;
};

class TToolbarSettings {
public:
    TToolbarSettings();
    TToolbarSettings(const TToolbarSettings&) = delete;
    TToolbarSettings& operator=(const TToolbarSettings&) = delete;

    bool LargeButtons = false; // 46 x 44 buttons with 32 x 32 images
    bool DropDownMenus = true; // the drop-down commands get drop-down buttons
    bool ComboBoxHints = true; // the font, size and style boxes show a preview window
    bool ShowHotKeys = true;   // button hints end with the command's first hot key
    bool DblCtrl = true;       // pressing Ctrl twice switches the sets
    // The alternative sets are active (the toolbar manager's switch).
    bool AlternativeSet = false;

    TSingleToolbarSettings& Toolbar(int Index) { return FToolbars.at(Index); }
    const TSingleToolbarSettings& Toolbar(int Index) const { return FToolbars.at(Index); }

    // Flags to their defaults, every toolbar visible with its built-in lists.
    void SetDefaults();
    // Copies the flags and every toolbar's visibility and lists (not the switch).
    void Assign(const TToolbarSettings& Source);
    // Reads the "Toolbars" sections below the store's root; the result is the stored
    // "Available" flag (false: nothing stored, the caller applies the defaults). A damaged
    // list falls back to its built-in contents; everything else read is kept. Toolbars 3
    // and 4 always get their built-in contents. The store's Path is restored afterwards.
    bool Load(TSettingsStorage& Storage, int32_t LastRunVer);
    // Writes "Available" = true, the flags and toolbars 0-2.
    void Save(TSettingsStorage& Storage) const;
    // Load, with the defaults when nothing is stored.
    void LoadOrDefaults(TSettingsStorage& Storage, int32_t LastRunVer);

private:
    std::array<TSingleToolbarSettings, ToolbarCount> FToolbars;
};

} // namespace mv
