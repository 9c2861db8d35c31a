/*
 * Fills a table of Windows-style text and disk functions with implementations built on the
 * platform layer, and keeps small pieces of program state beside it. A file search runs from
 * SearchFirst through NextMatch, and its whole state lives in the caller's TSearchRec, so several
 * searches can be open at once. Window animation and the last activity tick are file-level
 * variables shared by every caller and used without locking. Window work goes out through
 * FoundationHooks and is skipped while the hook is empty; the animation flag is updated all the
 * same.
 */
#include "foundation/SysFuncs.h"
#include "foundation/Hooks.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

// A negative length means the text ends at its first zero character, so such text must be
// terminated; a length of 0 or more is taken as given.
int32_t WideLen(const WideChar* s, int32_t len) {
    if (len >= 0) return len;
    int32_t n = 0;
    while (s[n])
        ++n;
    return n;
}

bool BoundIsCharAlphaW(WideChar ch) {
    return platform::IsAlphaChar(ch);
}
bool BoundIsCharAlphaNumericW(WideChar ch) {
    return platform::IsAlphaNumericChar(ch);
}
int32_t BoundLstrlenW(const WideChar* s) {
    return s ? WideLen(s, -1) : 0;
}

// The caller must give dest room for the converted text plus one terminating zero, since no size
// is passed to check against. Returns 0 for a null argument, 1 otherwise.
int32_t BoundOemToCharW(const char* src, WideChar* dest) {
    if (!src || !dest) return 0;
    WideString w = platform::MultiByteToWide(437, std::string_view(src));
    std::memcpy(dest, w.data(), w.size() * sizeof(WideChar));
    dest[w.size()] = 0;
    return 1;
}

// The return value 0 is kept for a null string, so it differs from the three ordering results 1, 2
// and 3; subtracting 2 from those gives the usual sign. Of the flags, only NORM_IGNORECASE is
// passed on.
int32_t BoundCompareStringW(uint32_t locale, uint32_t flags, const WideChar* s1, int32_t len1,
                            const WideChar* s2, int32_t len2) {
    if (!s1 || !s2) return 0;
    len1 = WideLen(s1, len1);
    len2 = WideLen(s2, len2);
    // The platform layer keeps the one collator per locale, so this and every other
    // locale comparison agree.
    const int r = platform::CompareStringLocale(
        locale, (flags & NORM_IGNORECASE) ? platform::NORM_IGNORECASE : 0,
        std::u16string_view(s1, size_t(len1)), std::u16string_view(s2, size_t(len2)));
    return r < 0 ? CSTR_LESS_THAN : r == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

// Upper case wins when both case flags are set, and with neither the text is copied unchanged. The
// count returned leaves out a terminator, and none is written to dest.
int32_t BoundLCMapStringW(uint32_t locale, uint32_t flags, const WideChar* src, int32_t srcLen,
                          WideChar* dest, int32_t destLen) {
    if (!src) return 0;
    std::u16string_view text(src, size_t(WideLen(src, srcLen)));
    WideString r;
    if (flags & LCMAP_UPPERCASE)
        r = platform::WideUpperCase(text, locale);
    else if (flags & LCMAP_LOWERCASE)
        r = platform::WideLowerCase(text, locale);
    else
        r = WideString(text);
    // A destination length of 0 asks for the size needed, so this test must come before the one
    // that rejects a null or short buffer.
    if (destLen == 0) return int32_t(r.size());
    if (!dest || destLen < int32_t(r.size())) return 0;
    std::memcpy(dest, r.data(), r.size() * sizeof(WideChar));
    return int32_t(r.size());
}

bool BoundGetDiskFreeSpaceEx(const char* root, int64_t* freeForCaller, int64_t* total,
                             int64_t* totalFree) {
    platform::TFileSystemSpace space;
    if (!root || !platform::GetFileSystemSpace(root, space)) return false;
    if (freeForCaller) *freeForCaller = space.FreeForUser;
    if (total) *total = space.Total;
    if (totalFree) *totalFree = space.TotalFree;
    return true;
}

struct TAnimationState {
    bool On = true;
    bool Saved = true;
} g_animation;

uint32_t g_lastActivity = 0;

// Changes only a to z, so the result doesn't depend on the locale and other bytes, such as those
// of UTF-8 text, stay as they are.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Returns the part from the last dot on, dot included: "a.tar.gz" gives ".gz". A name without a
// dot gives an empty string.
std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    return name.substr(dot);
}

bool MatchAt(const char* n, const char* p) {
    // Iterative wildcard match with backtracking to the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && lower(*p) == lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            // On a mismatch the last "*" takes one more character and matching restarts after it.
            // With "*ab" against "aab", "a" matches and "b" fails on the second "a", so the star
            // takes the first "a" and "ab" then matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever is left of the pattern may only be stars, which match
    // nothing.
    while (*p == '*')
        ++p;
    return *p == 0;
}

// Fills Rec from the next directory entry that passes the filters; errno value or 0.
int32_t NextMatch(TSearchRec& rec) {
    if (!rec.FindHandle) return EBADF;
    std::string name;
    while (rec.FindHandle->Next(name)) {
        if (!MatchesMask(name, rec.Pattern)) continue;
        platform::TFileInfo st;
        // An entry whose information can't be read is passed over, so it doesn't end the search.
        if (!platform::GetFileInfo(rec.Folder + name, st, false)) continue;
        int32_t attr = 0;
        if (st.IsLink())
            attr |= faSymLink;
        else if (st.IsFolder())
            attr |= faDirectory;
        else if (st.IsRegular())
            attr |= faArchive;
        else
            attr |= faSysFile; // devices, pipes and sockets
        if (name[0] == '.') attr |= faHidden;
        if (!st.OwnerMayWrite()) attr |= faReadOnly;
        if (attr & rec.ExcludeAttr) continue;
        // Folders are exempt from the extension filter, so a walk can still find them by the
        // pattern alone.
        if (!rec.ExtFilter.empty() && !(attr & faDirectory) &&
            UpperAscii(ExtensionOf(name)) != rec.ExtFilter)
            continue;
        rec.Name = name;
        rec.Attr = attr;
        rec.Size = st.IsRegular() ? st.Size : 0;
        rec.Time = st.WriteTime;
        return 0;
    }
    return ENOENT;
}

} // namespace

// The table is built on the first call and returned by reference, so pointers that other layers
// set in it later are seen by every caller.
TSysFuncs& SysFuncs() {
    static TSysFuncs funcs = [] {
        TSysFuncs f;
        f.OemToCharW = BoundOemToCharW;
        f.IsCharAlphaW = BoundIsCharAlphaW;
        f.IsCharAlphaNumericW = BoundIsCharAlphaNumericW;
        f.lstrlenW = BoundLstrlenW;
        f.CompareStringW = BoundCompareStringW;
        f.LCMapStringW = BoundLCMapStringW;
        f.GetDiskFreeSpaceExA = BoundGetDiskFreeSpaceEx;
        return f;
    }();
    return funcs;
}

bool DiskFreeSpaceFallback(const char* RootPath, int64_t* FreeBytes, int64_t* TotalBytes,
                           int64_t* /*Unused*/) {
    platform::TFileSystemSpace space;
    if (!RootPath || !platform::GetFileSystemSpace(RootPath, space)) return false;
    // Free clusters (blocks) times cluster size, as the older query reports them.
    if (FreeBytes) *FreeBytes = space.FreeForUser;
    if (TotalBytes) *TotalBytes = space.Total;
    return true;
}

void SetWindowAnimation(bool On) {
    g_animation.On = On;
    if (const auto& handler = FoundationHooks().SetWindowAnimation) handler(On);
}

// Only one earlier state is kept: a second call before RestoreWindowAnimation would save the "off"
// set by the first, so the pairs must not be nested.
void DisableWindowAnimation() {
    g_animation.Saved = g_animation.On;
    SetWindowAnimation(false);
}

void RestoreWindowAnimation() {
    SetWindowAnimation(g_animation.Saved);
}

bool WindowAnimationOn() {
    return g_animation.On;
}

void ShowWindowNoAnimation(void* Window, int32_t ShowCmd) {
    DisableWindowAnimation();
    if (const auto& show = FoundationHooks().ShowWindow) show(Window, ShowCmd);
    RestoreWindowAnimation();
}

bool MatchesMask(const std::string& Name, const std::string& Pattern) {
    if (Pattern.empty() || Pattern == "*" || Pattern == "*.*") return true;
    return MatchAt(Name.c_str(), Pattern.c_str());
}

// Closing first drops a search still held by Rec. After any failure the record holds no open
// search, so SearchNext then returns EBADF.
int32_t SearchFirst(const std::string& Mask, int32_t Attributes, TSearchRec& Rec) {
    SearchClose(Rec);
    size_t slash = Mask.rfind('/');
    Rec.Folder = slash == std::string::npos ? std::string("./") : Mask.substr(0, slash + 1);
    Rec.Pattern = slash == std::string::npos ? Mask : Mask.substr(slash + 1);
    // The filter is kept in the record, so a search inside another search does not
    // disturb the outer one.
    Rec.ExtFilter = (!Rec.Pattern.empty() && Rec.Pattern.back() != '*')
                        ? UpperAscii(ExtensionOf(Rec.Pattern))
                        : std::string();
    // Only these four bits can exclude an entry. Asking for faDirectory (0x10) leaves 0x0E, so
    // folders are reported while hidden and system entries stay out; links and read-only files are
    // not filtered by their own bits.
    Rec.ExcludeAttr = ~Attributes & (faHidden | faSysFile | faVolumeID | faDirectory);
    auto reader = std::make_shared<platform::TFolderReader>();
    if (const int err = reader->Open(Rec.Folder); err != 0) return err;
    Rec.FindHandle = std::move(reader);
    int32_t r = NextMatch(Rec);
    if (r != 0) SearchClose(Rec);
    return r;
}

// Reaching the end returns ENOENT but leaves the folder open until SearchClose or until the record
// is reused or destroyed.
int32_t SearchNext(TSearchRec& Rec) {
    return NextMatch(Rec);
}

void SearchClose(TSearchRec& Rec) {
    Rec.FindHandle.reset();
}

uint32_t GetComCtlVersion() {
    return 6u << 16;
}

void LastActivityTick() {
    g_lastActivity = platform::GetTickCount();
}
void LastActivityTickAt(uint32_t Tick) {
    g_lastActivity = Tick;
}

bool TimeSinceActivityAtLeast(uint32_t Ms) {
    return TimeSinceActivityAtLeastAt(Ms, platform::GetTickCount());
}

bool TimeSinceActivityAtLeastAt(uint32_t Ms, uint32_t Now) {
    // Unsigned subtraction gives the right span after a wrap: a last tick of 0xFFFFFFF0 and a Now
    // of 0x10 give 32 ms.
    return uint32_t(Now - g_lastActivity) >= Ms;
}

} // namespace mv
