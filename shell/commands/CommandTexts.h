// What the program says about its commands: the hint and caption of every command from the
// two built-in text tables, the categories the customisation dialogs list commands by, the
// commands that later versions added, and the small identifier tests the menu code uses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mv {

namespace platform {
class TMenuItem;
}

// ---- Categories ---------------------------------------------------------------------------

inline constexpr int CommandCategoryCount = 8;
inline constexpr int CommandCategorySlots = 85;
// Rows of up to 85 identifiers; a row ends at its first 0.
extern const std::array<std::array<int32_t, CommandCategorySlots>, CommandCategoryCount>
    CommandCategories;
// Their names are CommandCategoryNames (foundation/ConstTables.h).
// The first category row that holds the command, or -1.
int CommandCategoryOf(int32_t Command);

// ---- Commands added by later versions ----------------------------------------------------

struct TNewCommandRow {
    int32_t Command;
    int32_t Version; // a.b.c.d as a * 10000000 + b * 100000 + c * 1000 + d
    // The command whose main-menu item the new one stands next to: after it when positive,
    // before it when negative, nowhere when 0.
    int32_t Anchor;
};
extern const std::array<TNewCommandRow, 19> NewCommandsByVersion;
// The commands introduced after LastRunVer, from the table's last row to its first; empty when
// LastRunVer is not below the program's version.
std::vector<int32_t> CollectNewCommandsSince(int32_t LastRunVer, int32_t ProgramVersion);

// ---- Identifier tests ------------------------------------------------------------------

// The underline kind (character format field 6) a 12160-12168 command sets; 43 (double wave)
// for any other identifier.
int32_t UnderlineKindOfCommand(int32_t Command);
// False for the tags that mark the ends of generated menu lists (1250, 1251, 1300, 1301,
// 90300, 90301), true for every other tag.
bool IsDynamicListTag(int32_t Tag);
// Commands whose menu item is generated, never executed (1300, 1310, 1250, 6030, 90300,
// 90400).
bool IsPlaceholderCommand(int32_t Command);

// ---- Menu separators -----------------------------------------------------------------------

// One direct child of a menu as the separator tidying sees it.
struct TMenuChildInfo {
    bool Separator = false;
    bool Visible = true;
    int32_t Tag = 0;
};
// Indexes of the separators that are superfluous (first to last): those with nothing but
// hidden generated-list markers before or after them, and those that follow another
// separator with only generated-list markers between.
std::vector<int> SuperfluousSeparators(std::span<const TMenuChildInfo> Children);
// Frees the superfluous separators among the direct children of Menu.
void TidyMenuSeparators(platform::TMenuItem& Menu);

// ---- Texts -------------------------------------------------------------------------------

// What the hint and caption of a command depend on besides the tables.
class TCommandTextContext {
public:
    virtual ~TCommandTextContext() = default;
    // The main window's mouse tool (2: Format Brush).
    virtual int ToolMode() { return 0; }
    // The active document has a selection.
    virtual bool ActiveDocHasSelection() { return false; }
    // The text of the first hot key bound to Command; empty when it has none.
    virtual std::string FirstKeyText(int32_t /*Command*/) { return {}; }
    // The toolbar settings' double-Ctrl switch is on.
    virtual bool DoubleCtrlSwitch() { return false; }
};

// The two text tables (COMMANDHINTS and MENUCOMMANDS, resource type COMMANDHINTS) and the
// composition of hints and captions from them.
class TCommandTexts {
public:
    // Reads both resources when they are not loaded yet.
    void LoadCommandTables();
    // Uses these tables instead of the resources (tests).
    void SetTables(std::span<const uint8_t> Hints, std::span<const uint8_t> Captions);

    // The hint of a command, with the text of its first hot key ("%s (%s)") and its category
    // ("%s (Category: %s)") when asked. A command without a hint gives "Unknown command",
    // or an empty text when Quiet.
    std::string GetCommandHint(int32_t Command, bool WithHotKey, bool WithCategory, bool Quiet,
                               TCommandTextContext& Context);
    // The menu caption of a command, its access-key marks removed unless KeepAmpersands; the
    // hint (marks as they are) for a command without a caption.
    std::string GetCommandCaption(int32_t Command, bool KeepAmpersands,
                                  TCommandTextContext& Context);

private:
    bool FLoaded = false;
    std::span<const uint8_t> FHints;
    std::span<const uint8_t> FCaptions;
};

// The display text of one value of a complex command: kind 0 a font name (Text), 1 a size in
// half-points (Value), 2 a font colour, 3 a highlight colour (Value).
std::string GetParamCommandHint(int32_t Kind, const std::string& Text, int32_t Value);
// Removes access-key marks: "&" disappears, "&&" becomes "&".
std::string StripAccelerators(const std::string& Caption);
// Pattern with each "%s" replaced by the next argument.
std::string FormatPercentS(const std::string& Pattern, std::initializer_list<std::string> Args);

} // namespace mv
