/*
 * Holds the built-in command sets and carries the toolbar settings between memory and the settings
 * store. Load and Save move the store to the toolbars' key through a guard, then go through a
 * general section and one section for each stored toolbar. Command lists travel as hexadecimal
 * text through ParseCommandList and FormatCommandList, which must keep to the same format. Which
 * of a toolbar's two lists is active depends on AlternativeSet in the owning settings, and
 * loading, saving, assigning and resetting leave that flag alone.
 */
#include "shell/ToolbarSettings.h"

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/TextUtils.h"

namespace mv {
namespace toolbar_settings {

constexpr int32_t Sep = ToolbarSeparator;

// The built-in main sets of toolbars 0-4.
const TToolbarCommandList DefaultMain[ToolbarCount] = {
    {100,  120,   180,  200,  1260, Sep,  290,    280,    300,  1200,   Sep,
     3840, 3860,  3420, 3340, 3360, 3640, 4500,   Sep,    6000, 206100, 7000,
     Sep,  12440, 850,  800,  890,  Sep,  100000, 101120, Sep,  6263},
    {209050, 212100, 212200, 12120, 12140, 12160, 12180, 12200, 704,  705, 702,
     Sep,    9080,   9081,   9082,  9083,  Sep,   9320,  9321,  9322, Sep},
    {6500, 7200, 5050, 15600, Sep,  4540,  4531,  3630, 3540, 3560, 3580,
     3620, 3600, 3680, 3700,  Sep,  12020, 12040, 9020, 9040, Sep,  3980,
     4000, 4020, Sep,  3930,  3931, Sep,   701,   8050, 600,  Sep},
    {290, 280, 180, Sep, 6172, 6173, 6170, 6171, 6174, 206100, 703, 701, Sep, 6060, 6065, Sep, 4500,
     12310, Sep},
    {3570, 3571, 15700, 3630, Sep, 3540, 3560, Sep, 260, 7300, Sep, 7340, Sep, 7350, 7400, 7401,
     Sep},
};

// The built-in alternative sets of toolbars 0-2.
const TToolbarCommandList DefaultAlternative[StoredToolbarCount] = {
    {220, 203,   205,   202,   230,   231,   160,  Sep,  235,    122, 123, Sep, 320,
     305, Sep,   3880,  3900,  3200,  3500,  3345, 3380, Sep,    860, 863, 875, 880,
     Sep, 90000, 90020, 90040, 90060, 90080, Sep,  640,  100070, Sep, 6263},
    {12320, 12220, 12240, 12340, 12360, 12380, 12400, 12162, 12166, 12168, 12150, 12170,
     12171, Sep,   9260,  9120,  9100,  9170,  9140,  9160,  9180,  9200,  9220,  9240,
     9243,  9270,  9271,  9272,  Sep,   12000, 9000,  9280,  9300,  9310,  Sep},
    {3440, 3445, 3460, 3480, 3485, 6400, Sep,   6172,  6173, 6170, 6171, 6174, Sep, 6020,
     6060, 6065, Sep,  5051, 5052, Sep,  12210, 12215, Sep,  3920, 3925, 4120, Sep},
};

const char* const Captions[ToolbarCount] = {"Standard", "Formatting", "Extended", "Print Preview",
                                            "Header and Footer"};
// The order must match toolbars 0 to 2, as Load and Save use the toolbar number as the index. A
// changed name would no longer find settings saved under the old one.
const char* const Sections[StoredToolbarCount] = {"STANDARD", "FORMATTING", "EXTENDED"};
constexpr const char* GeneralSection = "General Settings";

// Points the store at the toolbars' key for the guard's life.
class TToolbarsPath {
public:
    // The old path is copied before it is replaced. The guard keeps a reference, so the storage
    // must outlive it.
    explicit TToolbarsPath(TSettingsStorage& S) : FStorage(S), FSaved(S.Path) {
        S.Path = std::string(OptionsRootKey) + "Toolbars\\";
    }
    // Restoring here covers early returns and exceptions as well.
    ~TToolbarsPath() { FStorage.Path = FSaved; }
    TToolbarsPath(const TToolbarsPath&) = delete;
    TToolbarsPath& operator=(const TToolbarsPath&) = delete;

private:
    TSettingsStorage& FStorage;
    std::string FSaved;
};

} // namespace toolbar_settings

using namespace toolbar_settings;

const char* ToolbarCaption(int Index) {
    return Index >= 0 && Index < ToolbarCount ? Captions[Index] : "";
}

TToolbarCommandList DefaultToolbarCommands(int Index) {
    return Index >= 0 && Index < ToolbarCount ? DefaultMain[Index] : TToolbarCommandList{};
}

// The toolbars that are not stored have no alternative set of their own and get their main set
// here, so switching the sets leaves their default buttons the same. An index out of range gives
// an empty list.
TToolbarCommandList DefaultAlternativeCommands(int Index) {
    if (Index >= 0 && Index < StoredToolbarCount) return DefaultAlternative[Index];
    return DefaultToolbarCommands(Index);
}

// Reads eight hexadecimal digits for each command with nothing between them. An incomplete group
// at the end is dropped, so 20 characters give two commands, and a text under eight characters
// gives an empty list, not a failure. One bad digit rejects the whole list.
std::optional<TToolbarCommandList> ParseCommandList(std::string_view Text, int32_t LastRunVer) {
    const size_t Count = Text.size() / 8;
    TToolbarCommandList List(Count);
    for (size_t i = 0; i < Count; ++i) {
        uint32_t Value = 0;
        for (size_t k = 0; k < 8; ++k) {
            const int D = HexDigit(Text[i * 8 + k]);
            if (D < 0) return std::nullopt;
            // The highest digit comes first: "000000C8" gives 200.
            Value = Value << 4 | uint32_t(D);
        }
        // Larger values would turn negative as int32_t, so they count as damage.
        if (Value > uint32_t(INT32_MAX)) return std::nullopt;
        List[i] = int32_t(Value);
    }
    // Lists saved before the cut-off version lose these two commands; from that version on they
    // are kept.
    if (LastRunVer < ToolbarCutOffVersion)
        std::erase_if(List, [](int32_t C) { return C == 1005 || C == 1006; });
    return List;
}

// Writes what ParseCommandList reads, with leading zeros so that the groups stay eight digits
// wide: 6263 becomes "00001877".
std::string FormatCommandList(const TToolbarCommandList& List) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Text;
    Text.reserve(List.size() * 8);
    for (int32_t C : List)
        for (int Shift = 28; Shift >= 0; Shift -= 4)
            Text += Digits[(uint32_t(C) >> Shift) & 15];
    return Text;
}

// ---- TSingleToolbarSettings ----

void TSingleToolbarSettings::SetDefaults(int Index) {
    // Visible is not touched, so a caller that wants the toolbar shown again must set it, as
    // TToolbarSettings::SetDefaults does.
    Commands = DefaultToolbarCommands(Index);
    AlternativeCommands = DefaultAlternativeCommands(Index);
}

// FOwner is left out on purpose of the copy: the target keeps following the AlternativeSet of its
// own settings object, not the source's.
void TSingleToolbarSettings::Assign(const TSingleToolbarSettings& Source) {
    Visible = Source.Visible;
    Commands = Source.Commands;
    AlternativeCommands = Source.AlternativeCommands;
}

// A toolbar without an owner uses its main list.
const TToolbarCommandList& TSingleToolbarSettings::ActiveCommands() const {
    return FOwner && FOwner->AlternativeSet ? AlternativeCommands : Commands;
}

TToolbarCommandList& TSingleToolbarSettings::ActiveCommands() {
    return FOwner && FOwner->AlternativeSet ? AlternativeCommands : Commands;
}

// ---- TToolbarSettings ----

TToolbarSettings::TToolbarSettings() {
    // The toolbars point back at this object, which is how ActiveCommands reaches the
    // AlternativeSet they share.
    for (auto& T : FToolbars)
        T.FOwner = this;
    SetDefaults();
}

void TToolbarSettings::SetDefaults() {
    LargeButtons = false;
    DropDownMenus = ComboBoxHints = ShowHotKeys = DblCtrl = true;
    for (int i = 0; i < ToolbarCount; ++i) {
        FToolbars[i].Visible = true;
        FToolbars[i].SetDefaults(i);
    }
}

void TToolbarSettings::Assign(const TToolbarSettings& Source) {
    LargeButtons = Source.LargeButtons;
    DropDownMenus = Source.DropDownMenus;
    ComboBoxHints = Source.ComboBoxHints;
    ShowHotKeys = Source.ShowHotKeys;
    DblCtrl = Source.DblCtrl;
    for (int i = 0; i < ToolbarCount; ++i)
        FToolbars[i].Assign(Source.FToolbars[i]);
}

// Returns whether settings had ever been saved. The fields are overwritten in either case, with a
// default for each value not found, so a caller that gets false has to reset them, as
// LoadOrDefaults does.
bool TToolbarSettings::Load(TSettingsStorage& Storage, int32_t LastRunVer) {
    TToolbarsPath Path(Storage);
    Storage.OpenKey(GeneralSection);
    const bool Available = Storage.ReadBool("Available", false);
    LargeButtons = Storage.ReadBool("LargeButtons", false);
    DropDownMenus = Storage.ReadBool("DropDownMenus", true);
    ComboBoxHints = Storage.ReadBool("ComboBoxHints", true);
    ShowHotKeys = Storage.ReadBool("ShowHotKeys", true);
    DblCtrl = Storage.ReadBool("DblCtrl", true);
    for (int i = 0; i < StoredToolbarCount; ++i) {
        TSingleToolbarSettings& T = FToolbars[i];
        Storage.OpenKey(Sections[i]);
        T.Visible = Storage.ReadBool("Visible", true);
        // A damaged list gets its built-in contents; the other list and the flags stay.
        T.Commands = ParseCommandList(Storage.ReadString("Commands", ""), LastRunVer)
                         .value_or(DefaultToolbarCommands(i));
        T.AlternativeCommands =
            ParseCommandList(Storage.ReadString("AlternativeCommands", ""), LastRunVer)
                .value_or(DefaultAlternativeCommands(i));
    }
    // These toolbars have no section in the store. Their lists return to the built-in ones on each
    // load, while their Visible flag keeps its present value.
    for (int i = StoredToolbarCount; i < ToolbarCount; ++i)
        FToolbars[i].SetDefaults(i);
    return Available;
}

void TToolbarSettings::Save(TSettingsStorage& Storage) const {
    TToolbarsPath Path(Storage);
    Storage.OpenKey(GeneralSection);
    // This mark makes the next Load return true; without it LoadOrDefaults would discard what is
    // saved here.
    Storage.WriteBool("Available", true);
    Storage.WriteBool("LargeButtons", LargeButtons);
    Storage.WriteBool("DropDownMenus", DropDownMenus);
    Storage.WriteBool("ComboBoxHints", ComboBoxHints);
    Storage.WriteBool("ShowHotKeys", ShowHotKeys);
    Storage.WriteBool("DblCtrl", DblCtrl);
    for (int i = 0; i < StoredToolbarCount; ++i) {
        const TSingleToolbarSettings& T = FToolbars[i];
        Storage.OpenKey(Sections[i]);
        Storage.WriteBool("Visible", T.Visible);
        Storage.WriteString("Commands", FormatCommandList(T.Commands));
        Storage.WriteString("AlternativeCommands", FormatCommandList(T.AlternativeCommands));
    }
}

// The reset matters most for the lists: with nothing stored, Load reads empty texts, which parse
// as valid empty lists and would leave the stored toolbars without buttons.
void TToolbarSettings::LoadOrDefaults(TSettingsStorage& Storage, int32_t LastRunVer) {
    if (!Load(Storage, LastRunVer)) SetDefaults();
}

} // namespace mv
