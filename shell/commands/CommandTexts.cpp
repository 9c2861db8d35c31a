/*
 * Supplies the command texts and the command tables behind them: category rows, the commands new
 * by version, hints, captions, and the tidying of menu separators. A hint or caption request first
 * makes sure the two text tables are loaded, looks the text up by identifier, then adds what the
 * context object knows, such as a hot key. Captions fall back on hints, and both use one
 * state-dependent text for the palette's apply button. The separator rules work on plain records
 * copied from a menu, so the decision is kept apart from the deletion.
 */
#include "shell/commands/CommandTexts.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/FormatDescr.h"
#include "foundation/Formats.h"
#include "foundation/Resources.h"
#include "platform/ui/Menus.h"

namespace mv {

// clang-format off
const std::array<std::array<int32_t, CommandCategorySlots>, CommandCategoryCount> CommandCategories = {{
    {{100, 105, 1000, 1001, 1002, 1004, 1006, 120, 122, 123, 1260, 1270, 125, 1311, 1312, 1313, 1314, 1315, 140, 160, 180, 200, 205, 220, 203, 202, 225, 230, 231, 233, 235, 240, 260, 265, 290, 12310, 280, 300, 305, 320, 325, 360, 6263}},
    {{3840, 3860, 3880, 3900, 3420, 3340, 3345, 3360, 3380, 3400, 12020, 12040, 9020, 9040, 3200, 3220, 3240, 3260, 3280, 3300, 3320, 3640, 3641, 3645, 3646, 3647, 3648, 4500, 4531, 4510, 4511, 3440, 3445, 3460, 3480, 3485, 5250, 3500, 3510, 3511, 3920, 3925, 3930, 3931, 3935, 3936, 3940, 3960, 3680, 3700, 3720, 3740, 3760, 3780, 3785, 3800, 3805, 3810, 8050, 3820, 6263}},
    {{6000, 8100, 8101, 6020, 6060, 6065, 6080, 6081, 6100, 6140, 6500, 206100, 6172, 6173, 6170, 6171, 6174, 703, 7000, 701, 750, 6400, 7200, 7300, 7340, 7350, 7400, 7401, 4220, 6160, 6195, 6196, 8050, 6263}},
    {{3580, 3000, 3001, 3002, 3003, 3007, 3025, 3026, 3027, 3008, 3009, 3010, 3011, 3012, 3014, 3015, 3016, 3017, 3018, 3019, 3020, 3021, 3022, 3080, 3081, 3082, 3083, 3540, 3560, 3570, 3571, 3630, 5000, 3600, 3620, 5100, 5105, 4540, 4600, 5050, 5051, 5052, 5065, 5066, 5067, 5068, 5069, 5070, 15750, 15700, 6263}},
    {{12000, 209050, 212100, 12100, 212200, 12120, 12140, 12160, 12161, 12162, 12163, 12164, 12167, 12165, 12166, 12168, 12260, 12280, 12300, 212400, 12150, 12180, 12200, 12170, 12171, 12285, 12210, 12215, 704, 705, 12320, 12220, 12240, 12340, 12360, 12380, 12400, 12060, 12080, 9060, 9000, 9080, 9081, 9082, 9083, 9180, 9200, 9220, 9120, 9100, 9170, 9140, 9160, 702, 9260, 9240, 9243, 9246, 9250, 9251, 9255, 9256, 9270, 9271, 9272, 9280, 9300, 9310, 9315, 9320, 9321, 9322, 9340, 9341, 209150, 3980, 4000, 4020, 4025, 4030, 12440, 12445, 15600, 15500, 6263}},
    {{600, 800, 845, 850, 860, 863, 864, 870, 875, 880, 890, 4120, 635, 642, 6220, 644, 641, 640, 643, 650, 660, 1200, 6263}},
    {{90000, 90020, 90040, 90060, 90080, 90400, 90100, 90105, 90106, 90107, 90108, 90109, 90110, 90111, 90112, 90113, 90120, 90140, 100000, 100020, 100060, 100070, 100090, 101100, 101210, 101120, 101220, 6263}},
    {{1300, 1310, 1250, 6030, 90300}},
}};
// Rows stand in ascending version order; CollectNewCommandsSince relies on this to list the newest
// commands first.
const std::array<TNewCommandRow, 19> NewCommandsByVersion = {{
    {90400, 10601001, 90040},
    {5051, 10601003, 0},
    {5052, 10601003, 0},
    {644, 10601004, 642},
    {5065, 10601004, 0},
    {5066, 10601004, 0},
    {5067, 10601004, 0},
    {5068, 10601004, 0},
    {5069, 10601004, 0},
    {5070, 10601004, 0},
    {1310, 10601008, -140},
    {3345, 10601009, 3340},
    {890, 10602000, 870},
    {203, 10602000, 220},
    {1002, 10603000, 1001},
    {231, 10604000, 230},
    {8100, 10605001, 6000},
    {8101, 10605001, -6020},
    {233, 10605001, 231},
}};
// clang-format on

int CommandCategoryOf(int32_t Command) {
    // The first row holding the command wins: 8050 stands in rows 1 and 2 and gives 1, and 6263,
    // listed in several rows, gives 0.
    for (int Row = 0; Row < CommandCategoryCount; ++Row)
        for (int32_t Id : CommandCategories[size_t(Row)]) {
            // Rows shorter than the slot count are filled up with zeros, so the first 0 ends a
            // row. An identifier of 0 is therefore never found and gives -1.
            if (Id == 0) break;
            if (Id == Command) return Row;
        }
    return -1;
}

std::vector<int32_t> CollectNewCommandsSince(int32_t LastRunVer, int32_t ProgramVersion) {
    std::vector<int32_t> Commands;
    if (LastRunVer >= ProgramVersion) return Commands;
    // Walks the table backwards, so the newest rows come first. With LastRunVer 10604000 and
    // ProgramVersion 10605001 the result is 233, 8101, 8100; 231 is left out because its version
    // equals LastRunVer.
    for (auto Row = NewCommandsByVersion.rbegin(); Row != NewCommandsByVersion.rend(); ++Row)
        if (Row->Version > LastRunVer) Commands.push_back(Row->Command);
    return Commands;
}

// A command that is not listed gives 43, not 0, so a caller cannot test the result against zero to
// find out whether the command was an underline command.
int32_t UnderlineKindOfCommand(int32_t Command) {
    switch (Command) {
    case cmUnderline:
        return 1;
    case cmWordUnderline:
        return 2;
    case cmDoubleUnderline:
        return 3;
    case cmDottedUnderline:
        return 4;
    case cmDashUnderline:
        return 7;
    case cmDashDotUnderline:
        return 9;
    case cmWaveUnderline:
        return 11;
    case cmLongDashUnderline:
        return 39;
    default:
        return 43;
    }
}

// Mind the direction: the answer is false for the six start and end markers of the generated lists
// and true for every other tag, ordinary commands included. Callers negate it to recognise a
// marker.
bool IsDynamicListTag(int32_t Tag) {
    switch (Tag) {
    case cmFavoritesList:
    case cmFavoritesListEnd:
    case cmRecentDocsList:
    case cmRecentDocsListEnd:
    case cmWindowList:
    case cmWindowListEnd:
        return false;
    default:
        return true;
    }
}

// Row 7 of the category table doubles as the list read here, so adding or removing an identifier
// there changes this answer as well.
bool IsPlaceholderCommand(int32_t Command) {
    if (Command == cmSideBySide) return true;
    for (int32_t Id : CommandCategories[7]) {
        if (Id == 0) break;
        if (Id == Command) return true;
    }
    return false;
}

std::vector<int> SuperfluousSeparators(std::span<const TMenuChildInfo> Children) {
    // Works on the list as it shrinks, from the last child to the first, as freeing one
    // separator can make an earlier one superfluous.
    std::vector<TMenuChildInfo> Items(Children.begin(), Children.end());
    // Holds the original position of each remaining item. It is erased in step with Items, so the
    // result refers to the caller's list and not to the shrunken one.
    std::vector<int> Index(Items.size());
    for (size_t i = 0; i < Index.size(); ++i)
        Index[i] = int(i);
    // Only an invisible list marker counts as absent. An ordinary item that is hidden still counts
    // as content beside a separator.
    auto HiddenMarker = [](const TMenuChildInfo& C) {
        return !C.Visible && !IsDynamicListTag(C.Tag);
    };
    std::vector<int> Removed;
    for (int i = int(Items.size()) - 1; i >= 0; --i) {
        if (i >= int(Items.size()) || !Items[size_t(i)].Separator) continue;
        // all_of is true for an empty range, so a separator in the first or last place is caught
        // here without a case of its own.
        bool NothingBefore = std::all_of(Items.begin(), Items.begin() + i, HiddenMarker);
        bool NothingAfter = std::all_of(Items.begin() + i + 1, Items.end(), HiddenMarker);
        bool AfterSeparator = false;
        // Looks for the nearest earlier child that is no marker, visible or not. Two separators
        // with only list markers between them, as around an empty generated list, thus count as
        // adjacent and the later one goes.
        for (int j = i - 1; j >= 0; --j) {
            if (IsDynamicListTag(Items[size_t(j)].Tag)) { // not a generated-list marker
                AfterSeparator = Items[size_t(j)].Separator;
                break;
            }
        }
        // For item, separator, separator, the last one goes because nothing follows it; the middle
        // one is then last and goes too, giving 1 and 2.
        if (NothingBefore || NothingAfter || AfterSeparator) {
            Removed.push_back(Index[size_t(i)]);
            Items.erase(Items.begin() + i);
            Index.erase(Index.begin() + i);
        }
    }
    // Positions were gathered from high to low; callers get them ascending.
    std::sort(Removed.begin(), Removed.end());
    return Removed;
}

// Visibility is read once, here, so the items' visible states must be up to date before the call.
void TidyMenuSeparators(platform::TMenuItem& Menu) {
    std::vector<TMenuChildInfo> Children;
    for (int i = 0; i < Menu.Count(); ++i) {
        const platform::TMenuItem& Item = *Menu.Items(i);
        Children.push_back({Item.IsLine(), Item.Visible(), int32_t(Item.Tag())});
    }
    std::vector<int> Removed = SuperfluousSeparators(Children);
    // Deletes from the highest position down, as each deletion shifts the items after it and would
    // make the higher positions wrong.
    for (auto It = Removed.rbegin(); It != Removed.rend(); ++It)
        Menu.Delete(*It);
}

// Knows only "%s"; any other percent sequence is copied as it stands. Inserted arguments are not
// scanned again, so a "%s" inside one stays literal.
std::string FormatPercentS(const std::string& Pattern, std::initializer_list<std::string> Args) {
    std::string Out;
    auto Arg = Args.begin();
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == '%' && i + 1 < Pattern.size() && Pattern[i + 1] == 's') {
            // A placeholder without an argument left vanishes from the text, and surplus arguments
            // are ignored.
            if (Arg != Args.end()) Out += *Arg++;
            ++i;
        } else {
            Out += Pattern[i];
        }
    }
    return Out;
}

std::string StripAccelerators(const std::string& Caption) {
    std::string Text = Caption;
    // From the end backwards: each "&" goes and the character before it is kept as it is,
    // so a doubled "&&" leaves one "&".
    for (int i = int(Text.size()) - 1; i >= 0; --i) {
        if (Text[size_t(i)] == '&') {
            Text.erase(size_t(i), 1);
            // Steps over the character before the removed one: in "A&&B" the second "&" goes and
            // the first is skipped, leaving "A&B", while "&File" becomes "File".
            --i;
        }
    }
    return Text;
}

void TCommandTexts::LoadCommandTables() {
    if (FLoaded) return;
    FHints = GetResourceData(rnCommandHints, rtCommandHints);
    FCaptions = GetResourceData(rnMenuCommands, rtCommandHints);
    FLoaded = true;
}

// Marks the tables as loaded, so a later LoadCommandTables keeps these instead of reading the
// resources.
void TCommandTexts::SetTables(std::span<const uint8_t> Hints, std::span<const uint8_t> Captions) {
    FHints = Hints;
    FCaptions = Captions;
    FLoaded = true;
}

namespace {

// The three texts of the Format Palette's apply button, chosen by state.
std::string PaletteApplyText(TCommandTextContext& Context) {
    // The tool mode is tested before the selection, so mode 2 offers switching off even when text
    // is selected.
    if (Context.ToolMode() == 2) return "Switch off Format Brush";
    if (Context.ActiveDocHasSelection()) return "Apply highlighted format to document selection";
    return "Switch on Format Brush and load highlighted format";
}

// The command whose hot keys a command's hint shows: the combo boxes share the keys of the
// commands that open them.
int32_t HotKeyCommandOf(int32_t Command) {
    switch (Command) {
    case cmSetZoom:
        return cmOpenZoomListBox;
    case cmApplyStyle:
        return cmOpenStyleBox;
    case cmFontName:
        return cmOpenFontBox;
    case cmFontSize:
        return cmOpenFontSizeBox;
    default:
        return Command;
    }
}

} // namespace

std::string TCommandTexts::GetCommandHint(int32_t Command, bool WithHotKey, bool WithCategory,
                                          bool Quiet, TCommandTextContext& Context) {
    // Returns before the tables are read; this text gets neither a hot key nor a category.
    if (Command == cmPaletteApply) return PaletteApplyText(Context);
    LoadCommandTables();
    std::string Text = LookupIdTableText(FHints, Command);
    if (Text.empty()) return Quiet ? std::string() : std::string("Unknown command");
    if (Command == cmSwitchToolbars) {
        // This hint's text has a placeholder of its own, which must be filled even when there is
        // nothing to mention, or "%s" would show.
        bool Mention = WithHotKey && Context.DoubleCtrlSwitch();
        Text = FormatPercentS(Text, {Mention ? " (press Ctrl twice)" : ""});
    } else if (WithHotKey) {
        // Only the key lookup is redirected to the opening command; the text and the category
        // remain those of Command.
        std::string Key = Context.FirstKeyText(HotKeyCommandOf(Command));
        if (!Key.empty()) Text = FormatPercentS("%s (%s)", {Text, Key});
    }
    if (WithCategory) {
        int Row = CommandCategoryOf(Command);
        if (Row >= 0)
            Text = FormatPercentS("%s (Category: %s)",
                                  {Text, std::string(CommandCategoryNames[size_t(Row)])});
    }
    return Text;
}

std::string TCommandTexts::GetCommandCaption(int32_t Command, bool KeepAmpersands,
                                             TCommandTextContext& Context) {
    LoadCommandTables();
    std::string Text = Command == cmPaletteApply ? PaletteApplyText(Context)
                                                 : LookupIdTableText(FCaptions, Command);
    // Asks quietly, so a command in neither table gives an empty caption and not "Unknown
    // command". The hint is returned as it is, whatever KeepAmpersands says.
    if (Text.empty()) return GetCommandHint(Command, false, false, true, Context);
    return KeepAmpersands ? Text : StripAccelerators(Text);
}

std::string GetParamCommandHint(int32_t Kind, const std::string& Text, int32_t Value) {
    if (Kind < 0 || Kind > 3) return {};
    std::string Shown;
    // Kind 0 shows Text and ignores Value; the other kinds do the reverse. Kind 1 halves the
    // value, so 21 shows as 10.5. Kinds 2 and 3 show a colour name and differ here only in their
    // word for AutoColor.
    if (Kind == 0)
        Shown = Text;
    else if (Kind == 1)
        Shown = FormatGeneralNumber(Value * 0.5);
    else if (Value == AutoColor)
        Shown = Kind == 2 ? "Auto" : "(None)";
    else
        Shown = TColorManager::GetColorName(TColor(Value));
    return FormatPercentS(std::string(ParamCommandHints[size_t(Kind)]), {Shown});
}

} // namespace mv
