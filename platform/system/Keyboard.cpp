/*
 * Lists the system's xkb keyboard layouts, works out the active one and maps between keys and
 * characters. One registry behind a mutex holds that state: the public functions that use it take
 * the lock, then call its methods, which expect it held. Layouts must be listed before a handle or
 * name is looked up, and a compiled layout is reused until the registry is forgotten. The
 * configured layout's characters are also kept in a cache file, so a start can answer from it
 * without listing or compiling. The Caps Lock calls share none of this and open their own display
 * connection.
 */
#include "platform/system/Keyboard.h"

#include <dlfcn.h>
#include <unicode/uloc.h>
#include <unicode/uvernum.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <type_traits>
#include <unordered_map>

#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"

namespace mv::platform {

namespace {

// An empty XKB_CONFIG_ROOT counts as unset.
std::string XkbRoot() {
    const char* root = std::getenv("XKB_CONFIG_ROOT");
    return root && *root ? std::string(root) : std::string("/usr/share/X11/xkb");
}

// A file that cannot be opened gives the same empty string as an empty file; callers take both as
// "nothing there".
std::string ReadWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The text of the first <tag>...</tag> inside [from, to), or empty.
std::string FirstElement(const std::string& xml, size_t from, size_t to, const std::string& tag) {
    // The opening tag is matched literally, so an element with attributes is not found. The
    // closing tag may start exactly at the end of the range but not after it, which keeps a
    // neighbouring element's text out.
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    size_t a = xml.find(open, from);
    if (a == std::string::npos || a >= to) return {};
    a += open.size();
    size_t b = xml.find(close, a);
    if (b == std::string::npos || b > to) return {};
    return xml.substr(a, b - a);
}

std::string DecodeEntities(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    for (const auto& [from, to] : kEntities) {
        size_t p = 0;
        while ((p = s.find(from, p)) != std::string::npos) {
            s.replace(p, std::char_traits<char>::length(from), to);
            p += 1;
        }
    }
    return s;
}

// Two-letter language code of a three-letter one (terminology or bibliographic form).
std::string TwoLetterLanguage(const std::string& code3) {
    // Built once, on the first call. emplace never replaces an entry, so where two sources give
    // the same three-letter code the earlier one stays. German is reached both ways: "deu" comes
    // from ICU's list and "ger" from the table below.
    static const std::map<std::string, std::string> kMap = [] {
        std::map<std::string, std::string> m;
        for (const char* const* p = uloc_getISOLanguages(); *p; ++p) {
            std::string two = *p;
            // ICU also lists languages that have only a three-letter code; those have no short
            // form to map to.
            if (two.size() != 2) continue;
            std::string three = uloc_getISO3Language(two.c_str());
            if (!three.empty()) m.emplace(three, two);
        }
        // Bibliographic codes the keymap rules use beside the terminology ones.
        static const char* const kBib[][2] = {
            {"alb", "sq"}, {"arm", "hy"}, {"baq", "eu"}, {"bur", "my"}, {"chi", "zh"},
            {"cze", "cs"}, {"dut", "nl"}, {"fre", "fr"}, {"geo", "ka"}, {"ger", "de"},
            {"gre", "el"}, {"ice", "is"}, {"mac", "mk"}, {"mao", "mi"}, {"may", "ms"},
            {"per", "fa"}, {"rum", "ro"}, {"slo", "sk"}, {"tib", "bo"}, {"wel", "cy"}};
        for (const auto& b : kBib)
            m.emplace(b[0], b[1]);
        return m;
    }();
    // A code that is already two letters long passes through unchecked; an unknown longer one
    // gives an empty string, which LayoutLanguage turns into 0.
    if (code3.size() == 2) return code3;
    auto it = kMap.find(code3);
    return it == kMap.end() ? std::string() : it->second;
}

// Language identifier for a layout from its language and country codes.
uint16_t LayoutLanguage(const std::string& lang3, const std::string& country) {
    // Tries three sources in turn: the given country, the language's likely region, then the bare
    // language. The result 0 means no identifier was found, and ListLayouts leaves such a layout
    // out.
    std::string lang = TwoLetterLanguage(lang3);
    if (lang.empty()) return 0;
    if (!country.empty()) {
        uint32_t id = LocaleNameToLcid(lang + "_" + country);
        // The low ten bits of an identifier name the language and the bits above them the regional
        // form. A value up to 0x3FF therefore says nothing about the region, and the next source
        // is tried.
        if (id > 0x3FF) return uint16_t(id);
    }
    // The language's most likely region.
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode err = U_ZERO_ERROR;
    // Fills in the missing script and region: "de" becomes "de_Latn_DE", from which the country
    // "DE" is taken.
    uloc_addLikelySubtags(lang.c_str(), full, sizeof full, &err);
    if (U_SUCCESS(err)) {
        char region[ULOC_COUNTRY_CAPACITY] = {};
        err = U_ZERO_ERROR;
        uloc_getCountry(full, region, sizeof region, &err);
        if (U_SUCCESS(err) && *region) {
            uint32_t id = LocaleNameToLcid(lang + "_" + region);
            if (id > 0x3FF) return uint16_t(id);
        }
    }
    uint32_t id = LocaleNameToLcid(lang);
    // A bare language gets the default regional form, bit 0x400: 0x07 becomes 0x407.
    if (id > 0 && id <= 0x3FF) return uint16_t(id | 0x400);
    return 0;
}

// The desktop's configured layout names, comma-separated in the order of the keyboard's
// groups (XKB_DEFAULT_LAYOUT, /etc/default/keyboard).
std::string ConfiguredLayoutNames() {
    // A non-empty environment variable wins outright and the file is then not read. If neither
    // source names a layout the result is empty.
    std::string names;
    if (const char* env = std::getenv("XKB_DEFAULT_LAYOUT"); env && *env) {
        names = env;
    } else {
        std::ifstream f("/etc/default/keyboard");
        std::string line;
        while (std::getline(f, line)) {
            if (line.rfind("XKBLAYOUT=", 0) != 0) continue;
            // 10 is the length of "XKBLAYOUT=". The quotes go too, so XKBLAYOUT="us,de" yields
            // us,de.
            names = line.substr(10);
            std::erase(names, '"');
            break;
        }
    }
    return names;
}

// The configured layout of a group (0 the first); empty when there are fewer.
std::string ConfiguredLayoutName(int group = 0) {
    // Skips one comma per group, then takes the text up to the next one. With "us,de" and group 1
    // the comma at 2 moves the start to 3, and no further comma means the rest, "de".
    const std::string names = ConfiguredLayoutNames();
    size_t start = 0;
    for (int i = 0; i < group; ++i) {
        start = names.find(',', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    const size_t end = names.find(',', start);
    std::string name = names.substr(start, end == std::string::npos ? end : end - start);
    std::erase(name, ' ');
    return name;
}

// What a kept table of the configured layout was worked out from: the layout's name, the
// keymap data's rules and symbols files (place, size, time) and the locale data's version
// (the layout handle comes from it). Empty when the name is unusable as a file name part.
std::string KeyCharsStamp(const std::string& name) {
    // The name becomes part of two paths, the symbols file's and the cache file's, so only
    // letters, digits, "_" and "-" pass. A slash or dot could lead out of those folders.
    if (name.empty() || name.size() > 64) return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return {};
    // The rules file belongs in the stamp because handles depend on the order of its layouts, and
    // the ICU version because the language part comes from ICU's data. DecodeLayoutKeyChars
    // compares the whole text byte for byte, so a difference in any of these discards the kept
    // table.
    std::string stamp = "layout " + name + "\nicu " U_ICU_VERSION "\n";
    for (const std::string& file :
         {XkbRoot() + "/rules/evdev.xml", XkbRoot() + "/symbols/" + name}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        // A file that cannot be examined leaves no stamp at all, and without a stamp the table is
        // neither read nor written.
        if (ec) return {};
        const auto time = std::filesystem::last_write_time(file, ec);
        if (ec) return {};
        stamp += file + " " + std::to_string(size) + " " +
                 std::to_string(time.time_since_epoch().count()) + "\n";
    }
    return stamp;
}

// The keymap compiler, loaded when a layout is first compiled rather than linked: the tools
// that read and write documents without a window never compile a keymap, and so never load
// it. Loaded is false when the library is missing; every layout then types nothing.
struct TXkbLib {
    // The pointer types are taken from the library's header with decltype, so calls through them
    // are type-checked like direct ones. They may be called only once Loaded is true.
    decltype(&::xkb_context_new) context_new = nullptr;
    decltype(&::xkb_context_unref) context_unref = nullptr;
    decltype(&::xkb_keymap_new_from_names) keymap_new_from_names = nullptr;
    decltype(&::xkb_keymap_unref) keymap_unref = nullptr;
    decltype(&::xkb_state_new) state_new = nullptr;
    decltype(&::xkb_state_unref) state_unref = nullptr;
    decltype(&::xkb_keymap_mod_get_index) keymap_mod_get_index = nullptr;
    decltype(&::xkb_keymap_max_keycode) keymap_max_keycode = nullptr;
    decltype(&::xkb_keymap_min_keycode) keymap_min_keycode = nullptr;
    decltype(&::xkb_keymap_key_get_syms_by_level) keymap_key_get_syms_by_level = nullptr;
    decltype(&::xkb_keysym_to_utf32) keysym_to_utf32 = nullptr;
    decltype(&::xkb_keymap_key_get_mods_for_level) keymap_key_get_mods_for_level = nullptr;
    decltype(&::xkb_state_update_mask) state_update_mask = nullptr;
    decltype(&::xkb_state_key_get_utf32) state_key_get_utf32 = nullptr;
    bool Loaded = false;
};

// Loads the library on the first call and keeps the outcome, a failure included, for the life of
// the process. The library is never closed, so the pointers stay valid.
const TXkbLib& Xkb() {
    static const TXkbLib lib = [] {
        TXkbLib l;
        void* h = dlopen("libxkbcommon.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!h) return l;
        bool all = true;
        // One missing entry point is enough to leave Loaded false, so users need a single test
        // instead of one per function.
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            all = all && fn;
        };
        bind(l.context_new, "xkb_context_new");
        bind(l.context_unref, "xkb_context_unref");
        bind(l.keymap_new_from_names, "xkb_keymap_new_from_names");
        bind(l.keymap_unref, "xkb_keymap_unref");
        bind(l.state_new, "xkb_state_new");
        bind(l.state_unref, "xkb_state_unref");
        bind(l.keymap_mod_get_index, "xkb_keymap_mod_get_index");
        bind(l.keymap_max_keycode, "xkb_keymap_max_keycode");
        bind(l.keymap_min_keycode, "xkb_keymap_min_keycode");
        bind(l.keymap_key_get_syms_by_level, "xkb_keymap_key_get_syms_by_level");
        bind(l.keysym_to_utf32, "xkb_keysym_to_utf32");
        bind(l.keymap_key_get_mods_for_level, "xkb_keymap_key_get_mods_for_level");
        bind(l.state_update_mask, "xkb_state_update_mask");
        bind(l.state_key_get_utf32, "xkb_state_key_get_utf32");
        l.Loaded = all;
        return l;
    }();
    return lib;
}

// Callers pass only a name that KeyCharsStamp accepted.
std::filesystem::path KeyCharsFile(const std::string& name) {
    return UserCacheFolder() / ("keys-" + name);
}

// One layout's compiled keymap with its reverse table. Keymap and State stay null when compiling
// failed; the entry is cached all the same, with an empty KeyOf, so the failure is not repeated at
// every key. It owns both references and is held by unique_ptr so that they are dropped once.
struct TCompiledLayout {
    xkb_keymap* Keymap = nullptr;
    xkb_state* State = nullptr;
    xkb_mod_mask_t ShiftMask = 0;
    xkb_mod_mask_t ControlMask = 0;
    xkb_mod_mask_t AltMask = 0;
    // From a character to the key typing it: key code in the low byte, the ks modifier flags in
    // the high byte.
    std::unordered_map<char32_t, int16_t> KeyOf;
    ~TCompiledLayout() {
        if (State) Xkb().state_unref(State);
        if (Keymap) Xkb().keymap_unref(Keymap);
    }
};

// The layout state shared by the whole process. The methods do not lock; the caller holds Lock,
// which is not recursive, so a method must not call back into the public functions.
struct TKeyboardRegistry {
    std::mutex Lock;
    bool Listed = false;
    std::vector<TKeyboardLayoutInfo> Layouts;
    uint32_t Active = 0;
    // Tells an undecided active layout from a decided one whose handle is 0, which happens when no
    // layouts could be listed.
    bool ActiveKnown = false;
    // The keyboard group the last key press came in (the desktop starts in the first).
    int Group = 0;
    xkb_context* Context = nullptr;
    std::map<uint32_t, std::unique_ptr<TCompiledLayout>> Compiled;
    // The configured layout's kept table: read at the first question for the active layout,
    // written when that layout is first compiled while no valid one was kept.
    std::string KeptStamp;
    // Set by LoadKept even when no table could be read, since saving one later needs the name and
    // the stamp.
    std::string KeptName;
    bool KeptLoaded = false;
    bool KeptSaved = false;
    uint32_t KeptFor = 0; // the configured layout's handle once listed
    TLayoutKeyChars Kept;

    // Compiled layouts go before the context they were made in. The function table used here has
    // no destructor to run, so it still works while static objects are being destroyed.
    ~TKeyboardRegistry() {
        Compiled.clear();
        if (Context) Xkb().context_unref(Context);
    }

    // Back to the state of a fresh start (the context stays).
    void Forget() {
        // Every field that was derived from the environment, the keymap data or the cache file has
        // to be reset here, or an old answer would outlive the call.
        Listed = false;
        Layouts.clear();
        Active = 0;
        ActiveKnown = false;
        Group = 0;
        Compiled.clear();
        KeptStamp.clear();
        KeptName.clear();
        KeptLoaded = KeptSaved = false;
        KeptFor = 0;
        Kept = {};
    }

    // Fills Layouts from the rules file by plain text search. Listed is set before the reading, so
    // a missing or malformed file leaves an empty list and is not read again until Forget.
    void ListLayouts() {
        if (Listed) return;
        Listed = true;
        const std::string xml = ReadWholeFile(XkbRoot() + "/rules/evdev.xml");
        const size_t listStart = xml.find("<layoutList>");
        if (listStart == std::string::npos) return;
        // Without a closing tag find gives npos, which min turns into the end of the text.
        const size_t listEnd = std::min(xml.find("</layoutList>", listStart), xml.size());
        std::set<uint16_t> seenLanguages;
        uint32_t extra = 0;
        size_t pos = listStart;
        while (true) {
            size_t a = xml.find("<layout>", pos);
            if (a == std::string::npos || a >= listEnd) break;
            size_t b = xml.find("</layout>", a);
            if (b == std::string::npos || b > listEnd) break;
            // Moved on before the checks below, so that a skipped layout cannot be found again and
            // loop forever.
            pos = b;
            // Only the layout's own item; its variants follow in <variantList>.
            size_t own = xml.find("<variantList>", a);
            // The search may run past this layout and hit the variants of a later one; then the
            // whole element is the layout's own.
            if (own == std::string::npos || own > b) own = b;
            TKeyboardLayoutInfo info;
            info.Name = FirstElement(xml, a, own, "name");
            info.Description = DecodeEntities(FirstElement(xml, a, own, "description"));
            uint16_t lang = LayoutLanguage(FirstElement(xml, a, own, "iso639Id"),
                                           FirstElement(xml, a, own, "iso3166Id"));
            // This also guarantees that no listed layout has an empty name or the handle 0, so
            // both can stand for "none" elsewhere.
            if (info.Name.empty() || lang == 0) continue;
            // The first layout of a language gets the plain form (language twice), further
            // ones a device part of their own, as the desktop's layout handles do.
            uint32_t device = seenLanguages.insert(lang).second ? lang : (0xF000u + ++extra);
            // The first layout with language 0x407 gets 0x04070407. If the next repeated language
            // in the list is also 0x407, that layout gets 0xF0010407. The extra counter runs
            // across all languages, not per language.
            info.Handle = (device << 16) | lang;
            Layouts.push_back(std::move(info));
        }
    }

    // The pointer leads into Layouts and holds only until Forget empties it.
    const TKeyboardLayoutInfo* Find(uint32_t handle) {
        for (const auto& l : Layouts)
            if (l.Handle == handle) return &l;
        return nullptr;
    }

    const TKeyboardLayoutInfo* FindName(const std::string& name) {
        for (const auto& l : Layouts)
            if (l.Name == name) return &l;
        return nullptr;
    }

    // Falls back from the configured name to "us", then to the first listed layout, then to 0.
    // Layouts must have been listed.
    uint32_t ConfiguredLayout() {
        if (const auto* l = FindName(ConfiguredLayoutName())) return l->Handle;
        if (const auto* l = FindName("us")) return l->Handle;
        return Layouts.empty() ? 0 : Layouts.front().Handle;
    }

    // Returns the cached layout or compiles it now. Null means an unknown handle, no library or no
    // context; a keymap that failed to compile gives an entry with a null State instead.
    TCompiledLayout* Compile(uint32_t handle) {
        auto it = Compiled.find(handle);
        if (it != Compiled.end()) return it->second.get();
        const TKeyboardLayoutInfo* info = Find(handle);
        if (!info) return nullptr;
        if (!Xkb().Loaded) return nullptr;
        // With this flag the context ignores the XKB_DEFAULT_ variables, so a layout's keymap
        // depends on the names given below and not on the desktop's settings.
        if (!Context) Context = Xkb().context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (!Context) return nullptr;
        auto c = std::make_unique<TCompiledLayout>();
        xkb_rule_names names{"evdev", "pc105", info->Name.c_str(), "", ""};
        c->Keymap = Xkb().keymap_new_from_names(Context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (c->Keymap) c->State = Xkb().state_new(c->Keymap);
        if (c->State) {
            auto maskOf = [&](const char* mod) -> xkb_mod_mask_t {
                xkb_mod_index_t i = Xkb().keymap_mod_get_index(c->Keymap, mod);
                // A modifier the keymap lacks must become 0, since its index is no valid shift
                // count. A modifier with index 7 gives 0x80.
                return i == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t(1) << i);
            };
            c->ShiftMask = maskOf(XKB_MOD_NAME_SHIFT);
            c->ControlMask = maskOf(XKB_MOD_NAME_CTRL);
            c->AltMask = maskOf(XKB_MOD_NAME_ALT);
            const xkb_mod_mask_t levelThree = maskOf("Mod5") | maskOf("LevelThree");
            // Reverse table: the first key (lowest level, then lowest key code) typing each
            // character. Key codes beyond one byte are not reachable through key-scan results.
            const xkb_keycode_t maxKey =
                std::min<xkb_keycode_t>(Xkb().keymap_max_keycode(c->Keymap), 255);
            // Levels are the outer loop so that the simplest way to type a character wins: one
            // reachable without modifiers on some key is entered before a shifted one on a lower
            // key code.
            for (xkb_level_index_t level = 0; level < 4; ++level) {
                for (xkb_keycode_t key = Xkb().keymap_min_keycode(c->Keymap); key <= maxKey;
                     ++key) {
                    const xkb_keysym_t* syms = nullptr;
                    // Keys with no symbol at this level, or with several, are passed over. Group 0
                    // is the only one, as a single layout was compiled.
                    if (Xkb().keymap_key_get_syms_by_level(c->Keymap, key, 0, level, &syms) != 1)
                        continue;
                    char32_t ch = Xkb().keysym_to_utf32(syms[0]);
                    // Keys such as the arrows have symbols but no character. A character already
                    // entered keeps its first key.
                    if (ch == 0 || c->KeyOf.count(ch)) continue;
                    xkb_mod_mask_t masks[4] = {};
                    size_t n =
                        Xkb().keymap_key_get_mods_for_level(c->Keymap, key, 0, level, masks, 4);
                    // With no modifier combination masks[0] stays 0. That is right for the lowest
                    // level, but higher up it would present the key as typing this character
                    // without modifiers.
                    if (level > 0 && n == 0) continue;
                    xkb_mod_mask_t m = masks[0];
                    if (m & ~(c->ShiftMask | levelThree)) continue; // needs Caps Lock or more
                    uint8_t state = 0;
                    if (m & c->ShiftMask) state |= ksShift;
                    // The third level is reported as Ctrl and Alt together, the usual form of
                    // AltGr in key-scan results. For "Q" on key code 24 of a US layout the entry
                    // is ksShift in the high byte and 0x18 in the low one.
                    if (m & levelThree) state |= ksCtrl | ksAlt;
                    c->KeyOf.emplace(ch, int16_t((uint16_t(state) << 8) | key));
                }
            }
        }
        TCompiledLayout* compiled = Compiled.emplace(handle, std::move(c)).first->second.get();
        // KeptFor is set only after the configured layout was listed under its own name, so
        // another layout's characters are never saved under that name.
        if (!KeptLoaded && !KeptSaved && !KeptStamp.empty() && handle == KeptFor) {
            // Set before the attempt, so a failed write is not tried again in this run.
            KeptSaved = true;
            SaveKept(handle, compiled);
        }
        return compiled;
    }

    // The active layout from the kept table when its stamp still holds, without listing.
    bool LoadKept() {
        // With none configured the active layout is "us" (when listed).
        KeptName = ConfiguredLayoutName();
        if (KeptName.empty()) KeptName = "us";
        KeptStamp = KeyCharsStamp(KeptName);
        if (KeptStamp.empty()) return false;
        const std::string data = ReadWholeFile(KeyCharsFile(KeptName).string());
        // The handle must not be 0, because 0 stands for no layout. Kept is used only while
        // KeptLoaded is true.
        KeptLoaded = !data.empty() && DecodeLayoutKeyChars(data, KeptStamp, Kept) && Kept.Handle;
        return KeptLoaded;
    }

    // Keeps the configured layout's table; a failure only costs the next start the compiling.
    void SaveKept(uint32_t handle, TCompiledLayout* c) {
        // A keymap that failed to compile is not kept; its empty table would otherwise be believed
        // at later starts.
        if (!c->State) return;
        TLayoutKeyChars chars;
        chars.Handle = handle;
        for (int key = 0; key < 256; ++key) {
            chars.Plain[size_t(key)] = CharOf(c, uint8_t(key), false);
            chars.Shifted[size_t(key)] = CharOf(c, uint8_t(key), true);
        }
        const std::filesystem::path file = KeyCharsFile(KeptName);
        std::error_code ec;
        // The error is not looked at here: without the folder the file below cannot be opened, and
        // the flush test catches that.
        std::filesystem::create_directories(file.parent_path(), ec);
        // Written aside and renamed over, so that a start never reads half a table.
        const std::filesystem::path part = file.string() + ".part" + std::to_string(getpid());
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out << EncodeLayoutKeyChars(chars, KeptStamp);
            // Catches a failed open as well as a failed write, since either leaves the stream in a
            // failed state. The block then closes the stream before the rename.
            if (!out.flush()) {
                out.close();
                std::filesystem::remove(part, ec);
                return;
            }
        }
        std::filesystem::rename(part, file, ec);
        if (ec) std::filesystem::remove(part, ec);
    }

    // The character a key types alone or with Shift, 0 for none or for a key code outside the
    // keymap. State is shared by all calls, so the modifiers are set for this one question and
    // cleared again.
    static char32_t CharOf(TCompiledLayout* c, uint8_t key, bool shift) {
        if (key < Xkb().keymap_min_keycode(c->Keymap) || key > Xkb().keymap_max_keycode(c->Keymap))
            return 0;
        Xkb().state_update_mask(c->State, shift ? c->ShiftMask : 0, 0, 0, 0, 0, 0);
        const char32_t ch = Xkb().state_key_get_utf32(c->State, key);
        Xkb().state_update_mask(c->State, 0, 0, 0, 0, 0, 0);
        return ch;
    }
};

TKeyboardRegistry& Registry() {
    static TKeyboardRegistry registry;
    return registry;
}

} // namespace

// The reference outlives the lock. The list behind it changes only when it is first filled and
// when ForgetKeyboardLayouts empties it, so callers should not hold on to its elements across that
// call.
const std::vector<TKeyboardLayoutInfo>& GetKeyboardLayoutList() {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.ListLayouts();
    return r.Layouts;
}

// Decides the active layout once and then repeats the answer until ActivateKeyboardLayout,
// NoteKeyboardGroup or ForgetKeyboardLayouts changes it.
uint32_t GetActiveKeyboardLayout() {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    if (!r.ActiveKnown) {
        r.ActiveKnown = true;
        // The kept table is worth reading only while the list has not been built, as avoiding that
        // work is its purpose. When it is valid, Layouts stays empty here and other functions list
        // on demand.
        if (!r.Listed && r.LoadKept()) {
            r.Active = r.Kept.Handle;
            return r.Active;
        }
        r.ListLayouts();
        r.Active = r.ConfiguredLayout();
        // Kept only when the configured name is what the handle stands for.
        const auto* info = r.Find(r.Active);
        // If the configured name is not listed, ConfiguredLayout has fallen back to another
        // layout, for example "us"; the names then differ and nothing is saved.
        if (info && info->Name == r.KeptName) r.KeptFor = r.Active;
    }
    return r.Active;
}

// An unlisted handle, 0 included, is refused and the active layout stays as it was. The change
// handler is not called from here.
bool ActivateKeyboardLayout(uint32_t handle) {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.ListLayouts();
    if (!r.Find(handle)) return false;
    r.Active = handle;
    r.ActiveKnown = true;
    return true;
}

namespace {
std::function<void()>& LayoutChangeHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

// Replaces the former handler; an empty function turns the notice off. The registry's lock does
// not cover the handler, so set it on the thread that calls NoteKeyboardGroup.
void SetKeyboardLayoutChangeHandler(std::function<void()> handler) {
    LayoutChangeHandler() = std::move(handler);
}

// Makes the configured layout of the given group active. With "us,de" configured, a key press in
// group 1 activates "de".
void NoteKeyboardGroup(int group) {
    bool changed = false;
    {
        TKeyboardRegistry& r = Registry();
        std::lock_guard<std::mutex> g(r.Lock);
        // Runs for key presses, so an unchanged group ends it before any file is read. Group 0 at
        // the start changes nothing either, leaving the choice to GetActiveKeyboardLayout.
        if (group == r.Group) return;
        r.Group = group;
        const std::string name = ConfiguredLayoutName(group);
        if (name.empty()) return;
        r.ListLayouts();
        if (const auto* l = r.FindName(name)) {
            // Compared before Active is overwritten; a layout nobody had asked for yet counts as a
            // change.
            changed = !r.ActiveKnown || r.Active != l->Handle;
            r.Active = l->Handle;
            r.ActiveKnown = true;
        }
    }
    // Outside the lock: the handler reads the layout again.
    if (changed)
        if (const std::function<void()> handler = LayoutChangeHandler()) handler();
}

// The handle for an exact xkb name such as "de", or 0 when it is not listed.
uint32_t KeyboardLayoutByName(const std::string& name) {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.ListLayouts();
    const TKeyboardLayoutInfo* l = r.FindName(name);
    return l ? l->Handle : 0;
}

// Looks up which key and modifiers type a character, or -1 when none does. This compiles the
// layout even when a kept table is loaded, because that table runs only from keys to characters.
int16_t KeyScanChar(char32_t ch, uint32_t layout) {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.ListLayouts();
    TCompiledLayout* c = r.Compile(layout);
    if (!c) return -1;
    auto it = c->KeyOf.find(ch);
    return it == c->KeyOf.end() ? int16_t(-1) : it->second;
}

char32_t KeyToChar(uint8_t key, bool shift, uint32_t layout) {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    // Answers from the kept table without listing or loading the keymap compiler. Once the layout
    // has been compiled for another reason, the compiled form answers instead.
    if (r.KeptLoaded && layout == r.Kept.Handle && !r.Compiled.count(layout))
        return shift ? r.Kept.Shifted[key] : r.Kept.Plain[key];
    r.ListLayouts();
    TCompiledLayout* c = r.Compile(layout);
    if (!c || !c->State) return 0;
    return TKeyboardRegistry::CharOf(c, key, shift);
}

// The next question reads the configuration, the keymap data and the kept table afresh. The change
// handler stays set and is not called.
void ForgetKeyboardLayouts() {
    TKeyboardRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Forget();
}

namespace {
// Change the number whenever the format below changes, so that tables written in the earlier form
// are refused instead of misread.
constexpr std::string_view kKeyCharsHeader = "mervolin key characters 1\n";
} // namespace

// Writes the header, the stamp, the handle and 256 lines of two hexadecimal characters each. A key
// typing "a" and "A" becomes "61 41". DecodeLayoutKeyChars must accept exactly this form.
std::string EncodeLayoutKeyChars(const TLayoutKeyChars& chars, const std::string& stamp) {
    std::string out;
    // The longest line, "10ffff 10ffff" with its newline, takes 14 bytes, so 16 a line leaves room
    // for the handle as well.
    out.reserve(kKeyCharsHeader.size() + stamp.size() + 256 * 16);
    out += kKeyCharsHeader;
    out += stamp;
    char buf[32];
    auto hex = [&](uint32_t v) {
        // A 32-bit value has at most eight hexadecimal digits, so the buffer always suffices.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
        out.append(buf, end);
    };
    out += "handle ";
    hex(chars.Handle);
    out += '\n';
    for (size_t key = 0; key < 256; ++key) {
        hex(uint32_t(chars.Plain[key]));
        out += ' ';
        hex(uint32_t(chars.Shifted[key]));
        out += '\n';
    }
    return out;
}

// Accepts only a complete table with the expected stamp. The values are gathered in a local table
// and copied at the end, so chars is untouched when the result is false.
bool DecodeLayoutKeyChars(std::string_view data, const std::string& stamp, TLayoutKeyChars& chars) {
    if (!data.starts_with(kKeyCharsHeader)) return false;
    data.remove_prefix(kKeyCharsHeader.size());
    if (!data.starts_with(stamp)) return false;
    data.remove_prefix(stamp.size());
    // One hexadecimal number ended by `end`, at most `limit`.
    auto number = [&](char end, uint32_t limit, uint32_t& v) {
        const char* first = data.data();
        const char* last = first + data.size();
        auto [p, ec] = std::from_chars(first, last, v, 16);
        // The test for the end of the data must come before the look at *p. On success the number
        // and its terminator are removed: "61 41" loses "61 " first, and the next call starts at
        // "41".
        if (ec != std::errc() || p == first || p == last || *p != end || v > limit) return false;
        data.remove_prefix(size_t(p - first) + 1);
        return true;
    };
    constexpr std::string_view kHandle = "handle ";
    if (!data.starts_with(kHandle)) return false;
    data.remove_prefix(kHandle.size());
    TLayoutKeyChars read;
    if (!number('\n', UINT32_MAX, read.Handle)) return false;
    for (size_t key = 0; key < 256; ++key) {
        uint32_t plain = 0, shifted = 0;
        // 0x10FFFF is the highest Unicode code point.
        if (!number(' ', 0x10FFFF, plain) || !number('\n', 0x10FFFF, shifted)) return false;
        read.Plain[key] = char32_t(plain);
        read.Shifted[key] = char32_t(shifted);
    }
    // Anything after the last line means the file is not what EncodeLayoutKeyChars wrote.
    if (!data.empty()) return false;
    chars = read;
    return true;
}

// ---- Caps Lock ---------------------------------------------------------------------------------

namespace {

// The few X library entry points the Caps Lock calls need, loaded at run time so that the
// program neither links nor needs the X library off X11.
struct TXLib {
    using Display = void;
    // No X header is included, so these signatures are written by hand and must match the
    // library's; the compiler cannot check them. Display serves only as an opaque pointer.
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    unsigned long (*DefaultRootWindow)(Display*) = nullptr;
    int (*QueryPointer)(Display*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*,
                        int*, unsigned int*) = nullptr;
    int (*LockModifiers)(Display*, unsigned int, unsigned int, unsigned int) = nullptr;
    int (*Flush)(Display*) = nullptr;
    bool Loaded = false;
};

// The X protocol's mask bit for the Lock modifier and the Xkb number for the core keyboard,
// restated because the headers are not included.
constexpr unsigned int kLockMask = 1u << 1;
constexpr unsigned int kUseCoreKbd = 0x0100;

// Decided once for the process: with DISPLAY unset or empty at the first call, the Caps Lock
// functions report false from then on.
const TXLib& XLib() {
    static const TXLib lib = [] {
        TXLib l;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return l;
        void* h = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!h) return l;
        l.OpenDisplay = reinterpret_cast<decltype(l.OpenDisplay)>(dlsym(h, "XOpenDisplay"));
        l.CloseDisplay = reinterpret_cast<decltype(l.CloseDisplay)>(dlsym(h, "XCloseDisplay"));
        l.DefaultRootWindow =
            reinterpret_cast<decltype(l.DefaultRootWindow)>(dlsym(h, "XDefaultRootWindow"));
        l.QueryPointer = reinterpret_cast<decltype(l.QueryPointer)>(dlsym(h, "XQueryPointer"));
        l.LockModifiers = reinterpret_cast<decltype(l.LockModifiers)>(dlsym(h, "XkbLockModifiers"));
        l.Flush = reinterpret_cast<decltype(l.Flush)>(dlsym(h, "XFlush"));
        l.Loaded = l.OpenDisplay && l.CloseDisplay && l.DefaultRootWindow && l.QueryPointer &&
                   l.LockModifiers && l.Flush;
        return l;
    }();
    return lib;
}

// A connection to the display for one call.
class TXDisplay {
public:
    // Stays null when the library is not loaded or the display cannot be opened, so callers test
    // get() before any X call. Copying is deleted because two owners would close the connection
    // twice.
    TXDisplay() : d(XLib().Loaded ? XLib().OpenDisplay(nullptr) : nullptr) {}
    ~TXDisplay() {
        if (d) XLib().CloseDisplay(d);
    }
    TXDisplay(const TXDisplay&) = delete;
    TXDisplay& operator=(const TXDisplay&) = delete;
    void* get() const { return d; }

private:
    void* d;
};

} // namespace

// Also returns false when the state cannot be asked for, so false does not prove that Caps Lock is
// off.
bool IsCapsLockOn() {
    TXDisplay d;
    if (!d.get()) return false;
    unsigned long root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The pointer query is used for its last result, the mask of modifiers in effect; the windows
    // and positions are required arguments and are ignored.
    XLib().QueryPointer(d.get(), XLib().DefaultRootWindow(d.get()), &root, &child, &rx, &ry, &wx,
                        &wy, &mask);
    return (mask & kLockMask) != 0;
}

bool SwitchCapsLockOff() {
    TXDisplay d;
    if (!d.get()) return false;
    // The first mask names the modifiers to change and the second their new state, so only Lock is
    // cleared and other locked modifiers, such as Num Lock, stay as they are.
    const bool ok = XLib().LockModifiers(d.get(), kUseCoreKbd, kLockMask, 0) != 0;
    XLib().Flush(d.get());
    // True says that the request was issued, not that the server has carried it out.
    return ok;
}

} // namespace mv::platform
