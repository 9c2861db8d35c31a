/*
 * Moves the program's options between the TOptions structure and a settings store, which is the
 * registry or an INI file. ReadOptions and WriteOptions walk the same table of rows and branch on
 * the row's type, with special rows handled by code, so a change to one of them usually needs its
 * mirror in the other. GetStorage chooses the store to load from once and keeps it, while
 * SaveOptions chooses its target afresh on each call. InitOptionsHolder has to run first, because
 * Options holds pointers into the holder. Both walks share the store's Path, which TKeyCursor
 * tracks so that a row starts from a known key.
 */
#include "foundation/Options.h"
#include "platform/base/AsciiCase.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "foundation/Fonts.h"
#include "foundation/Links.h"
#include "foundation/OptionKeys.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/system/Registry.h"

namespace mv {

namespace fs = std::filesystem;

// The options in use. Its DateTime and TopLevelDomains pointers refer to members of OptionsHolder,
// so they are valid just between InitOptionsHolder and DoneOptionsHolder.
TOptions Options;
std::unique_ptr<TOptionsHolder> OptionsHolder;

// The position of a sub-key is the index of its list in TOptions::FileLists, both when reading and
// when writing. Reordering the names would load stored lists into the wrong places.
const char* const FileListKeys[6] = {
    "RecentDocs",      "OpenDoc_Files",         "SaveDocAs_Files",
    "InsertDoc_Files", "InsertPicture_Folders", "InsertPicture_Files"};

namespace {

// A folder of the given name in the user's private data folder.
std::string UserDataFolderOf(const std::string& Name) {
    return (platform::UserDataFolder() / Name).string();
}

using platform::LowerAscii;
using platform::SameTextAscii;

// Bytes are compared as unsigned after folding ASCII case, so those from 0x80 up sort after ASCII
// whether or not char is signed.
bool LessTextAscii(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return uint8_t(LowerAscii(x)) < uint8_t(LowerAscii(y));
    });
}

// Matches whole path components: with drive "/media/usb", the path "/media/usb/a.rtf" is on it and
// "/media/usb2/a.rtf" is not. An empty drive matches nothing. The comparison is case-sensitive.
bool PathOnDrive(const std::string& path, const std::string& drive) {
    if (drive.empty() || path.compare(0, drive.size(), drive) != 0) return false;
    return path.size() == drive.size() || path[drive.size()] == '/';
}

// An empty string becomes "/", so callers that want another folder for an empty value have to put
// it in beforehand.
std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// Accepts CR, LF and CR LF, each as one break. Empty lines in the middle are kept, so "a\r\n\r\nb"
// gives "a", "" and "b", but a break at the very end adds no further empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end;
        // Taking an optional CR and then an optional LF makes the pair count as one break;
        // treating them separately would add an empty line after each CR LF.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return out;
}

// Puts breaks between items and none after the last, so SplitLines returns the same list, except
// that an empty last item is lost.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Writes the lowest byte first by shifting, so the stored form does not depend on the machine's
// byte order: 0x003399 gives 99 33 00 00.
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
// The caller has to make sure that four bytes can be read. The casts come before the shifts so
// that the top byte is not shifted into the sign of an int.
uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Each value takes eight digits, lowest byte first, so 16 is stored as "10000000". LE32ListOfHex
// is the inverse.
std::string HexOfLE32List(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        PutLE32(bytes, v);
    return BytesToHex(bytes);
}

// Groups of eight digits as little-endian 32-bit values; a short last group is ignored.
std::vector<uint32_t> LE32ListOfHex(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 8 <= text.size(); i += 8) {
        // Preset to zero so that the value is defined even where HexToBytes writes nothing.
        uint8_t b[4] = {0, 0, 0, 0};
        HexToBytes(std::string_view(text).substr(i, 8), b);
        out.push_back(GetLE32(b));
    }
    return out;
}

// A small block can inflate to an enormous size, so Decompress stops asking for more once it holds
// 64 MiB. The size is tested between buffers, so the result may pass the limit by less than one
// buffer.
constexpr size_t kMaxInflated = 64u << 20;

// compressBound gives the largest size the result can have, so one call is enough. If it fails,
// the empty result is stored as an empty block, which the readers take as having no entries.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    // compress2 has replaced size with the real length; without the cut the unused end of the
    // buffer would be stored too.
    out.resize(size);
    return out;
}

// Inflates a zlib stream; a damaged or truncated stream gives what could be inflated.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return out;
    // Unless configured otherwise, zlib declares its input pointer without const, although inflate
    // does not change the input.
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    uint8_t buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < kMaxInflated) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // What earlier rounds produced is kept, while output of the failing call is not added.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
        // With the input used up and room left in the buffer, nothing more can come from a
        // truncated stream. A full buffer may mean that output is still waiting inside zlib, so
        // the loop then runs again.
        if (zs.avail_in == 0 && rc == Z_OK && zs.avail_out != 0) break;
    }
    inflateEnd(&zs);
    return out;
}

// Front coding: a name sharing p (2..18) leading characters with the previous one is written
// as the byte 13 + p and the rest.
std::string FrontCode(const std::string& name, const std::string& previous) {
    size_t p = 0;
    // The limit of 18 keeps the lead byte at 31 or below, under the blank, so it cannot be
    // confused with a printable first character. After "/docs/a.rtf" the name "/docs/b.rtf" shares
    // six characters and is written as byte 19 followed by "b.rtf".
    while (p < 18 && p < name.size() && p < previous.size() && name[p] == previous[p])
        ++p;
    // A single shared character would be replaced by a single byte and save nothing, so the name
    // is written in full.
    if (p < 2) return name;
    return std::string(1, char(13 + p)) + name.substr(p);
}

// Undoes FrontCode and needs the same previous name that was used for coding, in its fully
// expanded form. Names therefore have to be decoded in stored order, from the first one on.
std::string FrontExpand(const std::string& name, const std::string& previous) {
    if (name.empty()) return name;
    // Read as unsigned, since a name starting with a byte from 0x80 up would otherwise compare as
    // negative.
    uint8_t b = uint8_t(name[0]);
    if (b < 14 || b > 31) return name;
    // In damaged data the byte may claim more characters than the previous name has; the count is
    // then cut to what exists.
    size_t shared = std::min<size_t>(b - 13, previous.size());
    return previous.substr(0, shared) + name.substr(1);
}

// The forty default colours without the automatic entry, which DecodeColorPalette puts in front of
// them.
const std::vector<TColor> kDefaultPalette = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};

// Entry 0 of each palette that DecodeColorPalette builds. EncodeColorPalette leaves the first
// entry out, so it is never part of the stored text.
constexpr TColor kAutoPaletteColor = -16777216;

// A damaged count of user schemes must not keep the start-up busy for hours.
constexpr int32_t kMaxUserSchemes = 10000;

} // namespace

// ---------------------------------------------------------------------------------------
// Value formats

const std::vector<int32_t>& DefaultFontSizes() {
    // Kept ascending and without duplicates, the form DecodeFontSizes returns, because
    // EncodeFontSizes recognises the default by comparing whole lists.
    static const std::vector<int32_t> sizes = {16, 18, 20, 22, 24, 28, 32, 36,
                                               40, 44, 48, 52, 56, 72, 96, 144};
    return sizes;
}

const std::vector<TColor>& DefaultPaletteColors() {
    return kDefaultPalette;
}

const std::vector<std::string>& DefaultFileExts() {
    static const std::vector<std::string> exts = {
        "ani", "arj", "asp",  "avi", "bak",   "bat", "bmp", "cab",  "cfg",  "cgi", "chm",
        "cod", "com", "css",  "cur", "dat",   "dll", "doc", "docx", "dot",  "drv", "emf",
        "exe", "gif", "hlp",  "htm", "html",  "ico", "inf", "ini",  "jpeg", "jpg", "js",
        "lnk", "log", "midi", "mp3", "mpeg",  "mpg", "ocx", "pcx",  "pdf",  "php", "pif",
        "pl",  "png", "rar",  "rtf", "shtml", "tga", "tif", "tiff", "tmp",  "ttf", "txt",
        "wav", "wmf", "wmv",  "wri", "xls",   "xml", "zip"};
    return exts;
}

std::string EncodeFontSizes(const std::vector<int32_t>& Sizes) {
    // An empty text decodes to the default list, so a user who has not changed the sizes gets
    // whatever default the running program has.
    if (Sizes == DefaultFontSizes()) return std::string();
    return HexOfLE32List(std::vector<uint32_t>(Sizes.begin(), Sizes.end()));
}

std::vector<int32_t> DecodeFontSizes(const std::string& Text) {
    std::vector<int32_t> sizes;
    for (uint32_t v : LE32ListOfHex(Text)) {
        int32_t s = static_cast<int32_t>(v);
        // Damaged values are dropped one by one rather than spoiling the whole list. Numbers too
        // large for int32_t turn negative in the cast and fail the lower limit.
        if (s >= 2 && s <= 2000) sizes.push_back(s);
    }
    // unique removes neighbouring duplicates only, so the sort has to come first: 24, 16, 24
    // becomes 16, 24.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // Reached for an empty text and also when no stored value was in range, so the size list is
    // never empty.
    if (sizes.empty()) return DefaultFontSizes();
    return sizes;
}

std::string EncodeColorPalette(const std::vector<TColor>& Palette) {
    // A palette with no colours of its own needs a mark, because an empty text would be read back
    // as the default palette.
    if (Palette.size() <= 1) return "?";
    return HexOfLE32List(std::vector<uint32_t>(Palette.begin() + 1, Palette.end()));
}

std::vector<TColor> DecodeColorPalette(const std::string& Text) {
    std::vector<TColor> palette{kAutoPaletteColor};
    if (Text == "?") return palette;
    // A length that is not a multiple of eight means damaged text, and the default colours are
    // used instead of a partly read palette.
    if (!Text.empty() && Text.size() % 8 == 0) {
        for (uint32_t v : LE32ListOfHex(Text))
            palette.push_back(static_cast<TColor>(v));
    } else {
        palette.insert(palette.end(), kDefaultPalette.begin(), kDefaultPalette.end());
    }
    return palette;
}

// Two digits per question, in question order. Text longer than needed is decoded in full and not
// cut here.
std::vector<uint8_t> DecodeOptMsgs(const std::string& Text) {
    std::string text = Text;
    // Questions for which nothing is stored get a zero byte, so they are asked.
    while (text.size() < size_t(2 * OptionalQuestionCount))
        text += "00";
    std::vector<uint8_t> answers(text.size() / 2, 0);
    HexToBytes(text, answers);
    return answers;
}

// ---------------------------------------------------------------------------------------
// The default host

TOptionsEnvironment TOptionsHost::Environment() {
    TOptionsEnvironment env;
    TRect work;
    GetWorkArea(work);
    env.WorkArea = work;
    // Taken from the right and bottom edges of the work area, not from its width and height. The
    // lower limit of 1 keeps zero and negative numbers out of values derived from the screen size.
    env.ScreenW = std::max(work.Right, 1);
    env.ScreenH = std::max(work.Bottom, 1);
    env.Today = DateToDayNumber(NowDateTime());
    env.UserName = platform::UserLoginName();
    std::error_code ec;
    // With the error code given, a failing call returns an empty path instead of throwing, and
    // WithSlash turns that into "/".
    env.CurrentFolder = WithSlash(fs::current_path(ec).string());
    env.DocumentsFolder = WithSlash(platform::UserDocumentsFolder().string());
    std::string locale = platform::LcidToLocaleName(platform::UserDefaultLcid());
    // Judged by the country at the end of the locale name: a name ending in "_US", "_LR" or "_MM"
    // is not metric, and other names are.
    env.MetricLocale =
        !(locale.ends_with("_US") || locale.ends_with("_LR") || locale.ends_with("_MM"));
    return env;
}

bool TOptionsHost::HasCommandLineSwitch(int32_t Index) {
    // The qualified name reaches the free function. Without it the member of the same name would
    // be found and call itself.
    return ::mv::HasCommandLineSwitch(Index);
}

std::string TOptionsHost::GetCommandLineSwitchValue(int32_t Index, const std::string& Default) {
    std::string value;
    ::mv::GetCommandLineSwitchValue(Index, Default, value);
    return value;
}

void TOptionsHost::ShowError(const std::string& Text) {
    std::fprintf(stderr, "%s\n", Text.c_str());
}

bool TOptionsHost::IsWritableFormat(const std::string& Ext) {
    // Ext is compared without a leading dot and without regard to case, so "rtf" is accepted and
    // ".rtf" is not.
    for (const char* e : {"RTF", "DOC", "DOCX", "COD", "TXT"})
        if (SameTextAscii(Ext, e)) return true;
    return false;
}

bool TOptionsHost::FileExists(const std::string& FileName) {
    // With an error code, exists does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return fs::exists(FileName, ec);
}

// ---------------------------------------------------------------------------------------
// TOptionsHolder

TOptionsHolder::TOptionsHolder() = default;
TOptionsHolder::~TOptionsHolder() = default;

// Keeps the pointer without taking ownership, so the host has to outlive its use here. Passing
// null goes back to the built-in host.
void TOptionsHolder::SetHost(TOptionsHost* Host) {
    HostPtr = Host ? Host : &DefaultHost;
}

// Makes a new object on each call. A RegistryFile set beforehand selects that file in place of the
// default registry.
std::unique_ptr<TRegistryEx> TOptionsHolder::NewRegistry() {
    if (RegistryFile.empty()) return std::make_unique<TRegistryEx>();
    return std::make_unique<TRegistryEx>(RegistryFile);
}

std::string TOptionsHolder::SettingsFileName() {
    return ResolveProgramFolderPath(
        Host().GetCommandLineSwitchValue(swSettingsFileName, "Mervolin.ini"));
}

// The store is chosen on the first call and then kept, so a switch or file that changes later has
// no effect on loading. The order of the tests is the precedence: no settings at all, then INI,
// then registry by switch, and after that the choice by medium.
TSettingsStorage& TOptionsHolder::GetStorage() {
    if (!Storage) {
        TOptionsHost& h = Host();
        std::error_code ec;
        if (h.HasCommandLineSwitch(swDontLoadSettings)) {
            Storage = std::make_unique<TSettingsStorage>();
        } else if (h.HasCommandLineSwitch(swLoadSettingsFromIni)) {
            std::string file = SettingsFileName();
            if (fs::exists(file, ec)) {
                Storage = std::make_unique<TIniFile>(file, false);
            } else {
                Storage = std::make_unique<TSettingsStorage>();
                // A missing INI file is reported and loading continues with a plain
                // TSettingsStorage, so start-up does not fail because of it.
                h.ShowError("Cannot open file \"" + file + "\"");
            }
        } else if (h.HasCommandLineSwitch(swLoadSettingsFromReg)) {
            Storage = NewRegistry();
        } else if (RunsFromRemovableMedia() && fs::exists(SettingsFileName(), ec)) {
            // On removable media the INI file is used once it exists. Before that the registry is
            // read, while SaveOptions already writes the INI file, so the next start finds it.
            Storage = std::make_unique<TIniFile>(SettingsFileName(), false);
        } else {
            Storage = NewRegistry();
        }
    }
    // Reset on each call, since an earlier user of the shared store may have left Path at a deeper
    // key.
    Storage->Path = OptionsRootKey;
    return *Storage;
}

namespace {

// The favourite fonts live with the font manager, sorted; the options keep them as the lines
// of "FontHistory".
void TakeFavoriteFonts(const TOptions& O) {
    if (!FontManager) return;
    std::vector<std::string> Fonts;
    size_t From = 0;
    // The "<=" allows a last line without a break. From then becomes size + 1 and the loop ends;
    // an empty history gives one empty line, which is skipped.
    while (From <= O.FontHistory.size()) {
        size_t End = O.FontHistory.find('\n', From);
        if (End == std::string::npos) End = O.FontHistory.size();
        std::string Line = O.FontHistory.substr(From, End - From);
        // The lines are written with CR LF but split at LF, so a remaining CR would become part of
        // the font name.
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        if (!Line.empty()) Fonts.push_back(std::move(Line));
        From = End + 1;
    }
    std::sort(Fonts.begin(), Fonts.end());
    Fonts.erase(std::unique(Fonts.begin(), Fonts.end()), Fonts.end());
    FontManager->FavoriteFonts = std::move(Fonts);
}

// Uses FontManager without a test, so the caller has to make sure that it exists, as WriteOptions
// does.
std::string FavoriteFontsText() {
    std::string Text;
    for (const std::string& F : FontManager->FavoriteFonts)
        Text += (Text.empty() ? "" : "\r\n") + F;
    return Text;
}

} // namespace

// ReadOptions has to come first because the later steps work on what it has filled in, from the
// favourite fonts to the backup folder. The host learns of the options before the view flags are
// applied.
void TOptionsHolder::LoadOptions() {
    ReadOptions(Options, GetStorage());
    TakeFavoriteFonts(Options);
    // Backups hold the user's documents: a folder made for them is the user's alone.
    if (!Options.BackupFolder.empty()) ForceDirectoriesWithMode(Options.BackupFolder, 0700);
    Host().OptionsLoaded(Options);
    ApplyViewFlags(Options.View.Flags);
}

// The switch against saving wins over the others. The target depends on the save switches and the
// medium, not on where the options were loaded from, so one run can load from the registry and
// save to an INI file.
void TOptionsHolder::SaveOptions() {
    TOptionsHost& h = Host();
    if (h.HasCommandLineSwitch(swDontSaveSettings)) return;
    if (h.HasCommandLineSwitch(swSaveSettingsToIni))
        SaveToIniFile(Options, SettingsFileName());
    else if (h.HasCommandLineSwitch(swSaveSettingsToReg))
        SaveToRegistry(Options);
    else if (RunsFromRemovableMedia())
        SaveToIniFile(Options, SettingsFileName());
    else
        SaveToRegistry(Options);
}

// Writes through a registry object of its own, not through the store kept by GetStorage, which may
// be an INI file or a plain store.
void TOptionsHolder::SaveToRegistry(TOptions& O) {
    auto reg = NewRegistry();
    WriteOptions(O, *reg);
    reg->Registry().Flush();
}

void TOptionsHolder::SaveToIniFile(TOptions& O, const std::string& FileName) {
    // Raises WritingIni while the file is being written and lowers it on the way out, even when an
    // exception passes through. Left set, it would make a later registry save write rows that it
    // should skip.
    struct TFlag {
        bool& f;
        explicit TFlag(bool& f) : f(f) { f = true; }
        ~TFlag() { f = false; }
    } writing(WritingIni);
    TIniFile ini(FileName, true);
    WriteOptions(O, ini);
    // Called after the last row, so the file is updated once with the complete set of options.
    ini.UpdateFile();
}

void TOptionsHolder::ApplyViewFlags(const TViewFlags& Flags) {
    Host().ApplyViewFlags(Flags);
}

// DocsToKeep limits the six file lists as well as both search histories. The trimming is done
// before the host is told, so it sees the shortened lists.
void TOptionsHolder::ApplyOptions() {
    int32_t keep = Options.General.DocsToKeep;
    for (auto& list : Options.FileLists)
        list.Trim(keep);
    auto cut = [&](std::vector<WideString>& h) {
        // max keeps a negative limit from turning into a huge size_t; such a limit empties the
        // history.
        if (int32_t(h.size()) > keep) h.resize(size_t(std::max(keep, 0)));
    };
    cut(Options.Internal.FindReplace.FindHistory);
    cut(Options.Internal.FindReplace.ReplaceHistory);
    Host().ApplyOptions(Options);
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

struct TRangeOf {
    int32_t Min, Max, Def;
};

// A dynamic bound or default is worked out by DynValue from the environment, with the row's fixed
// number passed along.
TRangeOf RangeOf(const TOptionKey& k, const TOptionsEnvironment& env) {
    TRangeOf r{DynValue(k.DynMin, k.Min, env), DynValue(k.DynMax, k.Max, env),
               DynValue(k.DynDef, k.Def, env)};
    if (k.Special == TOptSpecial::FloatTlbrPos) {
        const TRect& w = env.WorkArea;
        // The position is one packed integer with the vertical part in the high 16 bits and the
        // horizontal part in the low 16. For a work area with Right 1920 and Bottom 1080, Max is
        // 1070 * 65536 + 1910 = 70125430. The mask keeps a negative Left from overwriting the high
        // half.
        r.Min = int32_t((uint32_t(w.Top) << 16) | (uint32_t(w.Left) & 0xFFFF));
        r.Max = int32_t((uint32_t(w.Bottom - 10) << 16) | (uint32_t(w.Right - 10) & 0xFFFF));
    }
    return r;
}

// The size of the open dialog is kept separately for each screen size by appending, for example,
// "1920x1080" to the name. Reading and writing both have to go through here to meet the same
// value.
std::string ValueName(const TOptionKey& k, const TOptionsEnvironment& env) {
    if (k.Special == TOptSpecial::OpenDlgSize)
        return std::string(k.Name) + std::to_string(env.ScreenW) + "x" +
               std::to_string(env.ScreenH);
    return k.Name;
}

// Does nothing for a row without a field or with a field that is not numeric. Narrow fields simply
// cut the number, so the row's Min and Max have to fit the field's type.
void SetInt(const TFieldRef& f, int32_t v) {
    if (auto p = std::get_if<int32_t*>(&f))
        **p = v;
    else if (auto p = std::get_if<uint8_t*>(&f))
        **p = uint8_t(v);
    else if (auto p = std::get_if<uint16_t*>(&f))
        **p = uint16_t(v);
    else if (auto p = std::get_if<bool*>(&f))
        **p = v != 0;
}

// Counterpart of SetInt; a row without a numeric field gives 0.
int32_t GetInt(const TFieldRef& f) {
    if (auto p = std::get_if<int32_t*>(&f)) return **p;
    if (auto p = std::get_if<uint8_t*>(&f)) return **p;
    if (auto p = std::get_if<uint16_t*>(&f)) return **p;
    if (auto p = std::get_if<bool*>(&f)) return **p ? 1 : 0;
    return 0;
}

// Index 0 gives "Find_A" and 25 gives "Find_Z"; beyond that the names run on through the
// characters after Z. Reader and writer share this function, so the names agree.
std::string LetterName(const char* prefix, size_t i) {
    return std::string(prefix) + char(65 + i);
}

// Opens a sub-key only when the store is not on it already.
class TKeyCursor {
public:
    explicit TKeyCursor(TSettingsStorage& s) : S(s) {}
    // Path goes back to the root before OpenKey, so the sub-key is never taken relative to the key
    // of the previous row.
    void Open(const std::string& subKey) {
        if (!Valid || Current != subKey) {
            S.Path = OptionsRootKey;
            S.OpenKey(subKey);
            Current = subKey;
            Valid = true;
        }
    }
    // To be called after other code has used the store. Without it Open could trust a key name
    // that the store has already left.
    void Invalidate() {
        Valid = false;
        S.Path = OptionsRootKey;
    }
    // Long strings and byte arrays live below Path + SubKey + "\".
    void Below(const std::string& subKey) {
        // Sets Path without opening a key, so the cursor no longer knows where the store is and
        // the next Open has to open its key again.
        S.Path = std::string(OptionsRootKey) + (subKey.empty() ? "" : subKey + "\\");
        Valid = false;
    }

private:
    TSettingsStorage& S;
    std::string Current;
    // Starts false because an empty Current would otherwise match the root's sub-key "", and the
    // first Open of it would be skipped.
    bool Valid = false;
};

// The inflated block is a two-byte record size followed by entries of a length byte, a front-coded
// name and one record. The caller has to set Path to the root first. A broken block gives the
// entries before the damage.
void ReadWritingData(TOptions& O, TSettingsStorage& S) {
    O.WritingData.clear();
    std::vector<uint8_t> block = S.ReadBinary("WritingData");
    if (block.empty()) return;
    std::vector<uint8_t> data = Decompress(block);
    if (data.size() < 2) return;
    // The record length comes from the block itself, so the reader can step correctly over records
    // of another length than 12 bytes.
    size_t recSize = size_t(data[0]) | (size_t(data[1]) << 8);
    size_t pos = 2;
    std::string previous;
    while (pos < data.size()) {
        size_t len = data[pos++];
        // An entry that would run past the end stops the loop before anything of it is read.
        if (pos + len + recSize > data.size()) break;
        std::string name = FrontExpand(
            std::string(data.begin() + long(pos), data.begin() + long(pos + len)), previous);
        pos += len;
        TWritingStat st;
        st.FileName = name;
        std::copy_n(data.begin() + long(pos), std::min<size_t>(recSize, 12), st.Data.begin());
        pos += recSize;
        // Coding was done on the portable names, so the name is remembered before expansion. Using
        // the expanded path would break the decoding of the next entry.
        previous = name;
        st.FileName = ExpandPortablePath(name);
        O.WritingData.push_back(std::move(st));
    }
    // Sorted by the expanded names, whose order can differ from that of the stored ones. Entries
    // whose names differ just in case keep their stored order.
    std::stable_sort(O.WritingData.begin(), O.WritingData.end(),
                     [](const TWritingStat& a, const TWritingStat& b) {
                         return LessTextAscii(a.FileName, b.FileName);
                     });
}

// Laid out like the writing data but without a header: each entry carries its own four-byte data
// length, because these blocks vary in size.
void ReadEbookMeta(TOptions& O, TSettingsStorage& S) {
    O.EbookMeta.clear();
    std::vector<uint8_t> block = S.ReadBinary("EbookMeta");
    if (block.empty()) return;
    std::vector<uint8_t> data = Decompress(block);
    size_t pos = 0;
    std::string previous;
    while (pos < data.size()) {
        size_t len = data[pos++];
        // The 4 covers the length field behind the name, so GetLE32 below has its four bytes.
        if (pos + len + 4 > data.size()) break;
        std::string name = FrontExpand(
            std::string(data.begin() + long(pos), data.begin() + long(pos + len)), previous);
        pos += len;
        size_t dataLen = GetLE32(&data[pos]);
        pos += 4;
        // Compared with what is left instead of being added to pos, so a huge damaged length
        // cannot overflow the sum.
        if (dataLen > data.size() - pos) break;
        TEbookMetaEntry e;
        e.FileName = ExpandPortablePath(name);
        e.Data.assign(data.begin() + long(pos), data.begin() + long(pos + dataLen));
        pos += dataLen;
        previous = name;
        O.EbookMeta.push_back(std::move(e));
    }
    std::stable_sort(O.EbookMeta.begin(), O.EbookMeta.end(),
                     [](const TEbookMetaEntry& a, const TEbookMetaEntry& b) {
                         return LessTextAscii(a.FileName, b.FileName);
                     });
}

} // namespace

// Goes through the rows in table order, and a row can rely on values read before it. Checks that
// involve more than one value, or that ask the host, come after the loop. The environment is
// fetched once, so the dynamic defaults agree with each other.
void TOptionsHolder::ReadOptions(TOptions& O, TSettingsStorage& S) {
    const TOptionsEnvironment env = Host().Environment();
    TKeyCursor cursor(S);
    S.Path = OptionsRootKey;
    // The hyperlink format carries only the two values read below.
    FillNotSet(&O.Edit.HLinkFormat, CharFormatFieldCount);

    for (const TOptionKey& k : OptionKeys()) {
        TFieldRef field = k.Field ? k.Field(O) : TFieldRef();
        const std::string name = ValueName(k, env);
        switch (k.Type) {
        case TOptType::Bool: {
            cursor.Open(k.SubKey);
            bool v = S.ReadBool(name, k.Def != 0);
            // These two are stored as yes or no but kept in memory as one of two numbers, 3 or 1
            // and 2 or 1. WriteOptions tests for the 3 and the 2 to turn them back.
            if (k.Special == TOptSpecial::HelpMax)
                O.Internal.hlpwnd_ShowCmd = v ? 3 : 1;
            else if (k.Special == TOptSpecial::NoteKind)
                O.Internal.NoteKind = v ? 2 : 1;
            else
                SetInt(field, v);
            break;
        }
        case TOptType::Int: {
            cursor.Open(k.SubKey);
            TRangeOf r = RangeOf(k, env);
            // The row's own value is the number of entries, and the entries lie beside it under
            // lettered names as hex digits. Empty ones are skipped, so the history may end up
            // shorter than the count.
            if (k.Special == TOptSpecial::FindHistory || k.Special == TOptSpecial::ReplaceHistory) {
                bool find = k.Special == TOptSpecial::FindHistory;
                auto& history = find ? O.Internal.FindReplace.FindHistory
                                     : O.Internal.FindReplace.ReplaceHistory;
                history.clear();
                int32_t count = S.ReadInteger(name, r.Min, r.Max, r.Def);
                for (int32_t i = 0; i < count; ++i) {
                    WideString item = HexToWideString(
                        S.ReadString(LetterName(find ? "Find_" : "Replace_", size_t(i)), ""));
                    if (!item.empty()) history.push_back(item);
                }
                break;
            }
            SetInt(field, S.ReadInteger(name, r.Min, r.Max, r.Def));
            break;
        }
        case TOptType::Str: {
            cursor.Open(k.SubKey);
            // Depends on ReloadDocs having been read, so that row has to stand earlier in the
            // table. The field is cleared so that no earlier list remains in it.
            if (k.Special == TOptSpecial::DocsToReload && !O.LoadSave.ReloadDocs) {
                *std::get<std::string*>(field) = std::string();
                break;
            }
            // Folder rows get an empty default so that a missing value and one stored as empty
            // take the same path and are replaced by the standard folder further down.
            std::string def =
                (k.Flags & (ofProgramFolder | ofUserDataFolder)) ? std::string()
                                                                 : DynString(k.DynDef, k.DefStr, env);
            // The default is given in encoded form, like a stored text, because the result of
            // ReadString is decoded below for rows with ofLineBreaks.
            if (k.Special == TOptSpecial::FileExts)
                def = EncodeLineBreaks(JoinLines(DefaultFileExts()));
            std::string v = S.ReadString(name, def);
            if (k.Flags & ofLineBreaks) v = DecodeLineBreaks(v);
            // The cases that end in "continue" go on to the next row of the table, since their
            // value has been placed already. Those that end in "break" continue with the path
            // handling and the plain string field.
            switch (k.Special) {
            case TOptSpecial::OptMsgs:
                O.Internal.OptMsgs = DecodeOptMsgs(v);
                continue;
            case TOptSpecial::FontSizes:
                O.General.FontSizes = DecodeFontSizes(v);
                continue;
            case TOptSpecial::ColPal:
                O.Colors.ColPal = DecodeColorPalette(v);
                continue;
            case TOptSpecial::CustCols: {
                auto values = LE32ListOfHex(v);
                // Sixteen colours of eight digits make 128 characters. With another length no
                // stored colour is used and all sixteen get the same filler value.
                if (v.size() == 128 && values.size() == 16)
                    std::copy(values.begin(), values.end(), O.Colors.ColDlg_CustCols.begin());
                else
                    O.Colors.ColDlg_CustCols.fill(0xFFFFFFFFu);
                continue;
            }
            case TOptSpecial::FileExts: {
                auto exts = SplitLines(v);
                // User edits may have left the extensions in another order, so they are brought
                // into LessTextAscii order on each load.
                std::sort(exts.begin(), exts.end(), LessTextAscii);
                O.Autocorrect.FileExts = exts;
                continue;
            }
            case TOptSpecial::SpellcheckSystems:
                // Notes whether a list was stored at all, which an empty string alone would not
                // show. WriteOptions uses this to decide whether an empty list may be written.
                O.Spellcheck.SystemsStored = S.ValueExists(name);
                break;
            default:
                break;
            }
            // Expansion comes before the tests for empty, so the standard folder is filled in as a
            // complete path and is not expanded itself.
            if (k.Flags & ofPortable) v = ExpandPortablePath(v);
            if ((k.Flags & ofProgramFolder) && v.empty()) v = ProgramFolder + k.DefStr;
            if ((k.Flags & ofUserDataFolder) && v.empty()) v = UserDataFolderOf(k.DefStr);
            *std::get<std::string*>(field) = v;
            break;
        }
        case TOptType::Long: {
            // Long strings are read with Path at the key itself. The cursor is invalidated
            // afterwards so that the next row opens its key again.
            cursor.Below(k.SubKey);
            std::string v = S.ReadLongString(name, k.DefStr);
            if (k.Flags & ofLineBreaks) v = DecodeLineBreaks(v);
            *std::get<std::string*>(field) = v;
            cursor.Invalidate();
            break;
        }
        case TOptType::Bin: {
            cursor.Below(k.SubKey);
            *std::get<std::vector<uint8_t>*>(field) = S.ReadBinary(name);
            cursor.Invalidate();
            break;
        }
        case TOptType::Special:
            switch (k.Special) {
            case TOptSpecial::LanguageHistory:
                // Puts the store at the root before the host reads. The second call is needed
                // because the host may have moved it elsewhere.
                cursor.Invalidate();
                Host().ReadLanguageHistory(S);
                cursor.Invalidate();
                break;
            case TOptSpecial::FileLists:
                for (size_t i = 0; i < 6; ++i) {
                    cursor.Open(FileListKeys[i]);
                    // Items and the lock are reset before loading so that nothing from an earlier
                    // load remains in the list.
                    O.FileLists[i].Items.clear();
                    O.FileLists[i].Locked = false;
                    O.FileLists[i].LoadFromStorage(S);
                }
                break;
            case TOptSpecial::HotKeys: {
                cursor.Below("");
                O.HotKeys.HotKeyOverridesEx = S.ReadBinary("HotKeyOverridesEx");
                for (size_t i = 0; i < 4; ++i) {
                    // Path is set again for each long string, so a read does not depend on where
                    // the previous one left the store.
                    cursor.Below("");
                    O.HotKeys.ComplexCmdHotKeys[i] = DecodeLineBreaks(
                        S.ReadLongString("ComplexCmdHotKeys" + std::to_string(i), ""));
                }
                cursor.Below("");
                O.HotKeys.SymbolHotKeys = DecodeLineBreaks(S.ReadLongString("SymbolHotKeys", ""));
                cursor.Invalidate();
                break;
            }
            case TOptSpecial::UsrSchemes: {
                cursor.Open(k.SubKey);
                O.Colors.UsrSchemes.clear();
                int32_t count = std::min(S.ReadInteger("Count", 0, INT_MAX, 0), kMaxUserSchemes);
                for (int32_t i = 0; i < count; ++i) {
                    std::string n = S.ReadString("Name" + std::to_string(i), "");
                    // A scheme without a name is left out, so positions in the list can differ
                    // from the stored numbers.
                    if (!n.empty())
                        O.Colors.UsrSchemes.emplace_back(
                            n, S.ReadString("Data" + std::to_string(i), ""));
                }
                break;
            }
            case TOptSpecial::DateTime: {
                // The pointer is null before InitOptionsHolder and after DoneOptionsHolder; the
                // row is then passed over.
                if (!O.DateTime) break;
                TDateTimeFormatInfo& info = *O.DateTime;
                cursor.Open("DateTime");
                info.Items.clear();
                info.LastUsedDateTimeCaseFormat =
                    uint8_t(S.ReadInteger("LastUsedDateTimeCaseFormat", 0, 4, 0));
                info.UpdDtTm = S.ReadBool("UpdDtTm", false);
                int32_t count = S.ReadInteger("Count", 0, 65535, 0);
                for (int32_t i = 0; i < count; ++i) {
                    // Each language has a numbered sub-key of its own, such as "DateTime\0". The
                    // count was read before, while the cursor was still on the parent key.
                    cursor.Open("DateTime\\" + std::to_string(i));
                    uint32_t lang = uint32_t(S.ReadInteger("Lang", 0, INT_MAX, 0));
                    // The default -1 lies outside the accepted range from 0 up, so it cannot be
                    // mistaken for a format number.
                    int32_t dd = S.ReadInteger("DefDateFmt", 0, INT_MAX, -1);
                    int32_t dt = S.ReadInteger("DefTimeFmt", 0, INT_MAX, -1);
                    int32_t ld = S.ReadInteger("LastDateFmt", 0, INT_MAX, -1);
                    std::string ov = DecodeLineBreaks(S.ReadString("Overrides", ""));
                    auto e = std::make_unique<TLangDateTimeFormatInfo>(lang, dd, dt, ld, ov);
                    // WriteOptions stores modified entries only. Without this mark the loaded
                    // entries would disappear from the store at the next save.
                    e->Modified = true;
                    info.Items.push_back(std::move(e));
                }
                break;
            }
            case TOptSpecial::ListGallery:
                cursor.Below("");
                O.ListGallery = S.ReadLongString("ListGallery", "");
                cursor.Invalidate();
                break;
            case TOptSpecial::WritingData:
                cursor.Below("");
                ReadWritingData(O, S);
                cursor.Invalidate();
                break;
            case TOptSpecial::EbookMeta:
                cursor.Below("");
                ReadEbookMeta(O, S);
                cursor.Invalidate();
                break;
            default:
                break; // written by other managers, read by them
            }
            break;
        }
    }
    S.Path = OptionsRootKey;

    // Values with checks of their own.
    TInternalOptions& in = O.Internal;
    // The maximized switch is tested after the restored one and so wins when both are given. A
    // stored state of 1 is not carried over into a new start.
    if (in.MainWnd.State == 1 || Host().HasCommandLineSwitch(swRestored)) in.MainWnd.State = 0;
    if (Host().HasCommandLineSwitch(swMaximized)) in.MainWnd.State = 2;
    if (in.OptMsgs.size() < size_t(OptionalQuestionCount))
        in.OptMsgs.resize(OptionalQuestionCount, 0);
    // A remembered format that the host cannot write is forgotten here, so it is not offered as
    // the default for saving.
    if (!in.SaveSelAs_DefDocFmt.empty() && !Host().IsWritableFormat(in.SaveSelAs_DefDocFmt))
        in.SaveSelAs_DefDocFmt.clear();
    TDefDocTemplates& t = O.General.DefDocTemplates;
    if (!t.DefDocFmt.empty() && !Host().IsWritableFormat(t.DefDocFmt)) t.DefDocFmt.clear();
    // The name is replaced only when the host cannot find that template; a user who has a file of
    // this name keeps it.
    for (std::string* tpl :
         {&t.Template_RTF, &t.Template_DOC, &t.Template_DOCX, &t.Template_COD, &t.Template_TXT})
        if (SameTextAscii(*tpl, "Brouillon.rtf") && !Host().TemplateExists(*tpl))
            *tpl = "Plain.rtf";
    // Unless numbering is to continue across runs, the counters start again at 1 on each load,
    // whatever was stored.
    if (!O.General.NewDocsContNum) {
        O.NewDoc.NewDoc_Index = 1;
        in.SavePict_Index = 1;
        in.SavePict_Web_Index = 1;
    }
    // Set on each load regardless of the stored value, so clearing this bit does not last beyond
    // the next load.
    O.Spellcheck.Flags2 |= 32;
    // ViduzIrir cannot stay on without bit 128. The second field records that it was turned off
    // here, which the cleared option alone would not show.
    if (!(O.Spellcheck.Flags2 & 128) && O.Edit.ViduzIrir) {
        O.Edit.ViduzIrir = false;
        O.Edit.ViduzIrir_AutoDisabled = true;
    }
    int32_t& booklet = O.Print.BookletSize;
    // Rounds down to a multiple of 4 and stops at 64: 30 becomes 28 and 100 becomes 64. INT_MAX is
    // a value of its own and must not be rounded.
    if (booklet != INT_MAX) booklet = booklet < 65 ? booklet / 4 * 4 : 64;
    std::error_code ec;
    std::string& docs = O.LoadSave.DocFolder;
    // A folder that no longer exists is replaced by the program folder. The error code keeps an
    // unreachable path from throwing during start-up.
    if (docs.empty() || !fs::is_directory(docs, ec)) docs = ProgramFolder;
    docs = WithSlash(docs);
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// Prunes the list in O itself before coding it, so the dropped entries are gone from memory as
// well as from the store.
void WriteWritingData(TOptionsHolder& H, TOptions& O, TSettingsStorage& S,
                      const TOptionsEnvironment& env) {
    bool portable = RunsFromRemovableMedia();
    auto& list = O.WritingData;
    // Runs from the end so that erasing an entry does not shift those still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
        const std::string& f = list[i].FileName;
        // Existence is checked on the program's own drive, or for each file when running from
        // removable media. Elsewhere a missing file is not taken as deleted, and its entry goes by
        // age alone.
        bool test = portable || PathOnDrive(f, ProgramDrive);
        // The last four bytes of a record hold a day number. With Today at 45000, an entry of day
        // 44820 is 180 days old and stays, while one of day 44819 is dropped.
        int32_t day = static_cast<int32_t>(GetLE32(&list[i].Data[8]));
        if ((test && !H.Host().FileExists(f)) || env.Today - day > 180)
            list.erase(list.begin() + long(i));
    }
    if (list.empty()) {
        // An empty block is written on purpose; skipping the write would leave the old entries in
        // the store.
        S.WriteBinary("WritingData", {});
        return;
    }
    // The record size as two bytes, low byte first. It has to equal the number of bytes added from
    // e.Data, because the reader steps by it.
    std::vector<uint8_t> data = {12, 0};
    std::string previous;
    for (const auto& e : list) {
        std::string name = MakePortablePath(e.FileName);
        std::string coded = FrontCode(name, previous);
        if (coded.size() > 255) continue; // cannot be stored with a length byte
        data.push_back(uint8_t(coded.size()));
        data.insert(data.end(), coded.begin(), coded.end());
        data.insert(data.end(), e.Data.begin(), e.Data.end());
        // Updated just for names that were really written. The reader knows no others, so a
        // skipped name must not serve as the base for the next one.
        previous = name;
    }
    S.WriteBinary("WritingData", Compress(data));
}

// Drops entries like WriteWritingData but without an age limit, so an entry for a file on another
// drive stays.
void WriteEbookMeta(TOptionsHolder& H, TOptions& O, TSettingsStorage& S) {
    bool portable = RunsFromRemovableMedia();
    auto& list = O.EbookMeta;
    for (size_t i = list.size(); i-- > 0;) {
        const std::string& f = list[i].FileName;
        if ((portable || PathOnDrive(f, ProgramDrive)) && !H.Host().FileExists(f))
            list.erase(list.begin() + long(i));
    }
    if (list.empty()) {
        S.WriteBinary("EbookMeta", {});
        return;
    }
    std::vector<uint8_t> data;
    std::string previous;
    for (const auto& e : list) {
        std::string name = MakePortablePath(e.FileName);
        std::string coded = FrontCode(name, previous);
        if (coded.size() > 255) continue;
        data.push_back(uint8_t(coded.size()));
        data.insert(data.end(), coded.begin(), coded.end());
        // The length goes in front of the data, where ReadEbookMeta looks for it right after the
        // name.
        PutLE32(data, uint32_t(e.Data.size()));
        data.insert(data.end(), e.Data.begin(), e.Data.end());
        previous = name;
    }
    S.WriteBinary("EbookMeta", Compress(data));
}

} // namespace

// Mirrors ReadOptions row by row. A skipped row is simply not written, so in the registry its
// earlier value stays, while an INI file needs some of these rows passed on.
void TOptionsHolder::WriteOptions(TOptions& O, TSettingsStorage& S) {
    TOptionsHost& h = Host();
    // Has to come before the rows are written, since it lets the host put its current state into
    // O. The flag tells it whether an INI file is being written.
    h.CollectState(O, WritingIni);
    if (FontManager) O.FontHistory = FavoriteFontsText();
    const TOptionsEnvironment env = h.Environment();
    // A run started just to print must not replace the list of documents to reload, which belongs
    // to the last ordinary session.
    const bool printStart = h.HasCommandLineSwitch(swPrint) || h.HasCommandLineSwitch(swPrintTo);
    TKeyCursor cursor(S);
    S.Path = OptionsRootKey;

    for (const TOptionKey& k : OptionKeys()) {
        if (k.Flags & ofNoWrite) continue;
        TFieldRef field = k.Field ? k.Field(O) : TFieldRef();
        const std::string name = ValueName(k, env);
        switch (k.Type) {
        case TOptType::Bool: {
            // The Insert Symbol state is written only when its window was used; an INI
            // file is rewritten whole, so there it is always passed on.
            if (k.Special == TOptSpecial::InsSymbol && !O.Internal.InsSymbol.Created && !WritingIni)
                break;
            cursor.Open(k.SubKey);
            // Turns the numbers that ReadOptions sets for these rows back into yes or no.
            bool v = k.Special == TOptSpecial::HelpMax    ? O.Internal.hlpwnd_ShowCmd == 3
                     : k.Special == TOptSpecial::NoteKind ? O.Internal.NoteKind == 2
                                                          : GetInt(field) != 0;
            S.WriteBool(name, v);
            break;
        }
        case TOptType::Int: {
            if (k.Special == TOptSpecial::InsSymbol && !O.Internal.InsSymbol.Created && !WritingIni)
                break;
            // Without a known position nothing is written, so the "not set" mark never reaches the
            // store.
            if (k.Special == TOptSpecial::OverusedPos && O.OverusedWords.x == OptionNotSet) break;
            cursor.Open(k.SubKey);
            if (k.Special == TOptSpecial::FindHistory || k.Special == TOptSpecial::ReplaceHistory) {
                bool find = k.Special == TOptSpecial::FindHistory;
                const auto& history = find ? O.Internal.FindReplace.FindHistory
                                           : O.Internal.FindReplace.ReplaceHistory;
                // The stored count is the limited one, so the reader stops at the last entry
                // written here, and leftovers of a longer history are not read.
                size_t count = std::min<size_t>(history.size(), 30);
                S.WriteInteger(name, int32_t(count));
                for (size_t i = 0; i < count; ++i)
                    S.WriteString(LetterName(find ? "Find_" : "Replace_", i),
                                  WideStringToHex(history[i]));
                break;
            }
            int32_t v = GetInt(field);
            // Only the stored number is raised, not the field. A run that loaded 5 writes 6
            // however often it saves, so saving twice does not count as two runs.
            if (k.Special == TOptSpecial::RunCount) v = v + 1;
            if (k.Special == TOptSpecial::LastRunVer) v = env.Version;
            S.WriteInteger(name, v);
            break;
        }
        case TOptType::Str: {
            if (k.Special == TOptSpecial::InsSymbol && !O.Internal.InsSymbol.Created && !WritingIni)
                break;
            if (k.Special == TOptSpecial::DocsToReload && printStart) break;
            // A run that never registered spellcheckers (the list unknown, nothing stored)
            // stores no list: the next start is still a first start.
            if (k.Special == TOptSpecial::SpellcheckSystems && !O.Spellcheck.SystemsStored &&
                O.Spellcheck.Systems.empty())
                break;
            cursor.Open(k.SubKey);
            std::string v;
            switch (k.Special) {
            case TOptSpecial::OptMsgs:
                v = BytesToHex(O.Internal.OptMsgs);
                break;
            case TOptSpecial::FontSizes:
                v = EncodeFontSizes(O.General.FontSizes);
                break;
            case TOptSpecial::ColPal:
                v = EncodeColorPalette(O.Colors.ColPal);
                break;
            case TOptSpecial::CustCols:
                v = HexOfLE32List(std::vector<uint32_t>(O.Colors.ColDlg_CustCols.begin(),
                                                        O.Colors.ColDlg_CustCols.end()));
                break;
            case TOptSpecial::FileExts:
                v = JoinLines(O.Autocorrect.FileExts);
                break;
            case TOptSpecial::InitDir: {
                std::error_code ec;
                if (O.LoadSave.UseDocFolder && !O.LoadSave.DocFolder.empty()) {
                    v = O.LoadSave.DocFolder;
                } else {
                    v = env.CurrentFolder;
                    // A current folder on a removable drive may be gone at the next start, so the
                    // documents folder is stored instead, unless the program itself runs from such
                    // a drive.
                    auto& removable = DriveServices().IsRemovableDrivePath;
                    if (removable && removable(v) && !RunsFromRemovableMedia())
                        v = env.DocumentsFolder;
                }
                break;
            }
            default:
                v = *std::get<std::string*>(field);
                break;
            }
            // The comparison needs the full path, so it comes before the conversion to portable
            // form. A standard folder is stored as empty and therefore follows the program or user
            // folder if that moves. Case is ignored for the program folder but not for the user's
            // data folder.
            if ((k.Flags & ofProgramFolder) && SameTextAscii(v, ProgramFolder + k.DefStr))
                v.clear();
            if ((k.Flags & ofUserDataFolder) && v == UserDataFolderOf(k.DefStr)) v.clear();
            if (k.Flags & ofPortable) v = MakePortablePath(v);
            if (k.Flags & ofLineBreaks) v = EncodeLineBreaks(v);
            S.WriteString(name, v);
            break;
        }
        case TOptType::Long: {
            cursor.Below(k.SubKey);
            std::string v = *std::get<std::string*>(field);
            if (k.Flags & ofLineBreaks) v = EncodeLineBreaks(v);
            S.WriteLongString(name, v);
            cursor.Invalidate();
            break;
        }
        case TOptType::Bin: {
            cursor.Below(k.SubKey);
            // Works on a copy, so a rebuilt block goes to the store without changing the options
            // in memory.
            std::vector<uint8_t> v = *std::get<std::vector<uint8_t>*>(field);
            // The finder's block read at start-up goes back unchanged; without one the
            // finder rebuilds it from its own data.
            if (v.empty() && std::string_view(k.Name) == "LangCustomData")
                v = h.RebuildLangCustomData();
            S.WriteBinary(name, v);
            cursor.Invalidate();
            break;
        }
        case TOptType::Special:
            switch (k.Special) {
            case TOptSpecial::FileLists:
                for (size_t i = 0; i < 6; ++i) {
                    cursor.Open(FileListKeys[i]);
                    O.FileLists[i].SaveToStorage(S);
                }
                break;
            case TOptSpecial::LanguageHistory:
                cursor.Invalidate();
                h.WriteLanguageHistory(S);
                cursor.Invalidate();
                break;
            case TOptSpecial::HotKeys:
                cursor.Below("");
                S.WriteBinary("HotKeyOverridesEx", O.HotKeys.HotKeyOverridesEx);
                for (size_t i = 0; i < 4; ++i) {
                    cursor.Below("");
                    S.WriteLongString("ComplexCmdHotKeys" + std::to_string(i),
                                      EncodeLineBreaks(O.HotKeys.ComplexCmdHotKeys[i]));
                }
                cursor.Below("");
                S.WriteLongString("SymbolHotKeys", EncodeLineBreaks(O.HotKeys.SymbolHotKeys));
                cursor.Invalidate();
                break;
            case TOptSpecial::UsrSchemes: {
                cursor.Open(k.SubKey);
                const auto& schemes = O.Colors.UsrSchemes;
                // The count covers the whole list, though ReadOptions takes no more than
                // kMaxUserSchemes of them back.
                S.WriteInteger("Count", int32_t(schemes.size()));
                for (size_t i = 0; i < schemes.size(); ++i) {
                    S.WriteString("Name" + std::to_string(i), schemes[i].first);
                    S.WriteString("Data" + std::to_string(i), schemes[i].second);
                }
                break;
            }
            case TOptSpecial::AutocorrectManager:
                cursor.Invalidate();
                h.WriteAutocorrectManager(S);
                cursor.Invalidate();
                break;
            case TOptSpecial::DateTime: {
                if (!O.DateTime) break;
                const TDateTimeFormatInfo& info = *O.DateTime;
                cursor.Open("DateTime");
                S.WriteInteger("LastUsedDateTimeCaseFormat", info.LastUsedDateTimeCaseFormat);
                S.WriteBool("UpdDtTm", info.UpdDtTm);
                int32_t count = 0;
                // The count is taken before the entries are written and has to follow the same
                // rule as the loop below, or the reader would miss some or look for sub-keys that
                // do not exist.
                for (const auto& e : info.Items)
                    count += e->Modified ? 1 : 0;
                S.WriteInteger("Count", count);
                int32_t n = 0;
                for (const auto& e : info.Items) {
                    if (!e->Modified) continue;
                    // Numbers run without gaps over the modified entries. Of three entries with
                    // the second unmodified, the first and third go to sub-keys 0 and 1, with a
                    // count of 2.
                    cursor.Open("DateTime\\" + std::to_string(n++));
                    S.WriteInteger("Lang", int32_t(e->Lang));
                    S.WriteInteger("DefDateFmt", e->DefDateFmt);
                    S.WriteInteger("DefTimeFmt", e->DefTimeFmt);
                    S.WriteInteger("LastDateFmt", e->LastDateFmt);
                    S.WriteString("Overrides", EncodeLineBreaks(e->OverridesText()));
                }
                break;
            }
            case TOptSpecial::ListGallery: {
                std::string text;
                bool have = h.GetListGalleryRtf(text);
                // When the host has no text, a registry save leaves the stored one alone. An INI
                // file is written anew, so the text is copied over from the store that the options
                // were loaded from.
                if (!have && WritingIni) {
                    TSettingsStorage& read = GetStorage();
                    text = read.ReadLongString("ListGallery", "");
                    // The store is shared through GetStorage, so its Path is put back after this
                    // read.
                    read.Path = OptionsRootKey;
                    have = true;
                }
                if (have) {
                    cursor.Below("");
                    S.WriteLongString("ListGallery", text);
                    cursor.Invalidate();
                }
                break;
            }
            case TOptSpecial::WritingData:
                cursor.Below("");
                WriteWritingData(*this, O, S, env);
                cursor.Invalidate();
                break;
            case TOptSpecial::EbookMeta:
                cursor.Below("");
                WriteEbookMeta(*this, O, S);
                cursor.Invalidate();
                break;
            case TOptSpecial::OtherManagers:
                // The cursor stays invalid through the host's call, so the next row opens its key
                // again wherever the store was left.
                cursor.Invalidate();
                h.WriteOtherManagers(S, WritingIni);
                break;
            default:
                break;
            }
            break;
        }
    }
    S.Path = OptionsRootKey;
}

// ---------------------------------------------------------------------------------------

void InitOptionsHolder() {
    // The holder has to exist before the two pointers are set, as they point to its members.
    OptionsHolder = std::make_unique<TOptionsHolder>();
    Options.DateTime = &OptionsHolder->DateTime;
    Options.TopLevelDomains = &OptionsHolder->TopLevelDomains;
}

void DoneOptionsHolder() {
    // The pointers are cleared before the holder is destroyed, so Options never refers to freed
    // members. The last step puts the options back to their initial values.
    Options.DateTime = nullptr;
    Options.TopLevelDomains = nullptr;
    OptionsHolder.reset();
    Options = TOptions();
}

} // namespace mv
