// The table of every stored option: sub-key, name, type, range, default and the field of
// TOptions it fills, in the order in which the options are written. Values that are not a
// plain field (lists, byte arrays, other managers' settings) are rows of their own kind
// handled by the options holder at their place in the order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "foundation/Options.h"

namespace mv {

enum class TOptType : uint8_t { Bool, Int, Str, Long, Bin, Special };

// Values that depend on the desktop or the user, worked out at load time.
enum class TDyn : uint8_t {
    None,
    Today,
    Version,
    RtfFormat,
    MetricUnits,
    W,
    H,
    W_10,
    H_18,
    W9_10,
    H17_18,
    W_6,
    H_6,
    W4_6,
    H4_6,
    W_3,
    W_2,
    DocBarWidth,
    OpenDlgSizeMax,
    OpenDlgSizeDef,
    UserName,
    CurrentFolder,
    DocumentsFolder,
};

enum TOptFlag : uint16_t {
    ofLineBreaks = 1,    // CR LF stored as "||"
    ofPortable = 2,      // path in portable form
    ofNoWrite = 4,       // read only, never written
    ofProgramFolder = 8, // empty means ProgramFolder + DefStr; written empty when equal
    ofUserDataFolder = 16, // the same under the user's private data folder (UserDataFolder)
};

// Rows that the holder handles by code.
enum class TOptSpecial : uint8_t {
    None,
    RunCount,
    LastRunVer,
    InitDir,
    InsSymbol,
    HelpMax,
    OpenDlgSize,
    NoteKind,
    OptMsgs,
    FloatTlbrPos,
    FileLists,
    FindHistory,
    ReplaceHistory,
    FontSizes,
    DocsToReload,
    HotKeys,
    LanguageHistory,
    ColPal,
    CustCols,
    UsrSchemes,
    FileExts,
    AutocorrectManager,
    DateTime,
    ListGallery,
    OverusedPos,
    WritingData,
    EbookMeta,
    OtherManagers,
    SpellcheckSystems,
};

using TFieldRef = std::variant<std::monostate, bool*, uint8_t*, uint16_t*, int32_t*, std::string*,
                               std::vector<uint8_t>*>;

struct TOptionKey {
    const char* SubKey; // below the root; "" the root itself
    const char* Name;
    TOptType Type;
    int32_t Min = 0, Max = 0, Def = 0;
    const char* DefStr = "";
    uint16_t Flags = 0;
    TOptSpecial Special = TOptSpecial::None;
    TDyn DynMin = TDyn::None, DynMax = TDyn::None, DynDef = TDyn::None;
    TFieldRef (*Field)(TOptions&) = nullptr;
};

// Every option, in writing order.
std::span<const TOptionKey> OptionKeys();
// The row of a sub-key and name (nullptr when unknown).
const TOptionKey* FindOptionKey(const std::string& SubKey, const std::string& Name);
// A dynamic value for the current environment.
int32_t DynValue(TDyn Dyn, int32_t Fixed, const TOptionsEnvironment& Env);
std::string DynString(TDyn Dyn, const char* Fixed, const TOptionsEnvironment& Env);

} // namespace mv
