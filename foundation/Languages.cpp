/*
 * Names locales, remembers recently used languages and maps characters between keyboard layouts.
 * GetLangManager builds the one manager on first use, taking its history from a list handed over
 * earlier or else from the settings store, so both SetLangManagerStorage and
 * SetStoredLanguageHistory take part before that moment. The history can also be read and written
 * without a manager, which avoids the cost of building the name table. The layout manager asks the
 * language manager for names in Refresh, so refreshing the layouts may create it.
 */
#include "foundation/Languages.h"
#include "foundation/Hooks.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "foundation/CodePages.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "platform/system/Keyboard.h"

namespace mv {

TLayoutManager* LayoutManager = nullptr;

namespace {

// Stands for "no language" in GetLanguageName; it lies outside the 16-bit identifiers that the
// name table holds.
constexpr int32_t kNotSet = static_cast<int32_t>(0x80000000u);

std::unique_ptr<TLangManager> gLangManager;
// Borrowed, not owned: the storage must still exist when the first GetLangManager call reads from
// it.
TSettingsStorage* gLangStorage = nullptr;

}  // namespace

AnsiString KnownLocaleName(uint32_t lcid) {
    lcid &= 0xFFFF;
    if (lcid == 0) return {};
    // The locale services fall back to the bare language for sublanguages they do not know;
    // only an identifier that maps back to itself names a locale.
    const std::string name = platform::LcidToLocaleName(lcid);
    if (name.empty() || platform::LocaleNameToLcid(name) != lcid) return {};
    WideString wide = platform::LocaleLanguageName(lcid);
    // Sort-order variants carry their collation as a keyword; name them the short way.
    const size_t kw = wide.find(u", Sort Order=");
    // "Spanish (Spain, Sort Order=Traditional Sort Order)" is cut at the keyword, 13 characters
    // long, leaving "Traditional Sort Order". The doubled ending shrinks to " Sort", and the
    // result is "Spanish (Spain, Traditional Sort)".
    if (kw != WideString::npos) {
        const size_t close = wide.rfind(u')');
        WideString order = wide.substr(kw + 13, close == WideString::npos ? WideString::npos
                                                                          : close - kw - 13);
        const size_t dup = order.find(u" Sort Order");
        if (dup != WideString::npos) order.replace(dup, 11, u" Sort");
        wide = wide.substr(0, kw) + u", " + order + u")";
    }
    return platform::WideToAnsiAcp(wide);
}

void TLangManager::Init(TSettingsStorage* storage) {
    InitNames();
    LoadHistory(storage);
}

void TLangManager::InitNames() {
    Names.clear();
    ByLcid.clear();
    for (uint32_t p = 1; p <= 97; ++p) {
        for (uint32_t s = 1; s < 64; ++s) {
            // The sublanguage sits above the low 10 bits: German is 7 and Austria 3, so 3 * 1024 +
            // 7 = 3079.
            const uint32_t lcid = s * 1024 + p;
            AnsiString name = KnownLocaleName(lcid);
            if (name.empty()) {
                // A missing first sublanguage is passed over, but from the second on the first gap
                // ends the search for this language.
                if (s >= 2) break;
                continue;
            }
            Names.emplace_back(std::move(name), lcid);
        }
    }
    // Compared as wide text under locale rules, so that accented names sort among their neighbours
    // and case does not matter.
    std::stable_sort(Names.begin(), Names.end(), [](const auto& a, const auto& b) {
        return platform::CompareStringLocale(0, platform::NORM_IGNORECASE,
                                             platform::AnsiToWideAcp(a.first),
                                             platform::AnsiToWideAcp(b.first)) < 0;
    });
    // Built after the sort because it stores positions. Reordering Names later would make
    // GetLanguageName return wrong names.
    for (size_t i = 0; i < Names.size(); ++i) ByLcid.emplace(Names[i].second, i);
}

void TLangManager::LoadHistory(TSettingsStorage* storage) {
    History.clear();
    // A stored history wins even when it is empty; the defaults below are for a store that has
    // none.
    if (storage && ReadStoredLanguageHistory(*storage, History)) return;
    AddToHistory(platform::UserDefaultLcid() & 0xFFFF);
    // Each language goes to the front, so the last one reported ends up first: user language U
    // with spellcheckers A and B gives B, A, U.
    if (const auto& languages = FoundationHooks().SpellcheckerLanguages)
        for (uint32_t lang : languages())
            AddToHistory(lang);
}

void TLangManager::GetLanguageName(int32_t lcid, AnsiString& text) const {
    if (lcid == kNotSet || lcid == 1024) {
        text = "<none>";
        return;
    }
    auto it = ByLcid.find(uint32_t(lcid));
    if (it != ByLcid.end()) {
        text = Names[it->second].first;
        return;
    }
    char buf[64];
    // The fixed text and the longest 32-bit number need fewer than 40 characters, so the buffer
    // cannot be outgrown.
    std::snprintf(buf, sizeof buf, "<Another language (ID: %d)>", lcid);
    text = buf;
}

void TLangManager::DrawItem(int32_t lcid, platform::TDeviceContext& Canvas, bool Separator,
                            const TRect& Rect) const {
    Canvas.FillRect(Rect);
    int32_t x = Rect.Left + 3;
    const TFoundationHooks& hooks = FoundationHooks();
    const platform::TGdiBitmap* mark =
        hooks.HasSpellchecker && hooks.SpellcheckerMark && hooks.HasSpellchecker(uint32_t(lcid))
            ? hooks.SpellcheckerMark()
            : nullptr;
    if (mark) {
        const TColor transparent = mark->GetPixel(0, mark->Height() - 1);
        // Centres the mark vertically: in a row 20 high, a mark 12 high starts 4 pixels down.
        const int32_t top = Rect.Top + (Rect.Height() - mark->Height()) / 2;
        for (int32_t y = 0; y < mark->Height(); ++y)
            for (int32_t mx = 0; mx < mark->Width(); ++mx) {
                const TColor c = mark->GetPixel(mx, y);
                if (c != transparent) Canvas.SetPixel(x + mx, top + y, c);
            }
        x += mark->Width() + 3;
    }
    const WideString name = platform::AnsiToWideAcp(GetLanguageName(lcid));
    // The background is already filled, so the text is drawn without its own. Both the mode and
    // the alignment are put back for the caller.
    const int32_t oldMode = Canvas.SetBkMode(platform::TRANSPARENT);
    const uint32_t oldAlign = Canvas.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    Canvas.TextOut(x, Rect.Top + (Rect.Height() - Canvas.GetTextExtent(name).cy) / 2, name);
    Canvas.SetTextAlign(oldAlign);
    Canvas.SetBkMode(oldMode);
    if (Separator) {
        // Two lines one pixel high, with one row of background between them.
        for (int32_t row : {Rect.Bottom - 3, Rect.Bottom - 1})
            Canvas.FillRect(TRect{Rect.Left, row, Rect.Right, row + 1}, Canvas.TextColor());
    }
}

int32_t TLangManager::IndexOfCountedLang(std::span<const TCountedLang> Langs, int32_t LastIndex,
                                         int32_t Lang) {
    // An empty span gives -1 here, so the loop does not run.
    const int32_t last = std::min<int32_t>(LastIndex, int32_t(Langs.size()) - 1);
    for (int32_t i = 0; i <= last; ++i)
        if (Langs[size_t(i)].Lang == Lang && Langs[size_t(i)].Count > 0) return i;
    return -1;
}

void TLangManager::AddToHistory(uint32_t lcid) {
    // Removing the language first turns a repeated use into a move to the front instead of a
    // duplicate. The cut at the end then drops the oldest entry.
    std::erase(History, lcid);
    History.insert(History.begin(), lcid);
    if (History.size() > MaxHistory) History.resize(MaxHistory);
}

void TLangManager::SaveHistory(TSettingsStorage& storage) const {
    storage.OpenKey("LangHistory");
    // Entries are stored under the letters A to H, so three languages write A, B, C and Count 3.
    // Letters left from a longer history stay in the store, but reading stops at Count.
    for (size_t i = 0; i < History.size() && i < MaxHistory; ++i)
        storage.WriteInteger(std::string(1, char('A' + i)), int32_t(History[i]));
    storage.WriteInteger("Count", int32_t(std::min(History.size(), MaxHistory)));
}

void SetLangManagerStorage(TSettingsStorage* storage) { gLangStorage = storage; }

namespace {
// A stored history handed over before the manager was created.
std::optional<std::vector<uint32_t>>& PendingHistory() {
    static std::optional<std::vector<uint32_t>> pending;
    return pending;
}
} // namespace

TLangManager& GetLangManager() {
    if (!gLangManager) {
        gLangManager = std::make_unique<TLangManager>();
        // Tests whether a history was handed over, not whether it has entries: an empty one also
        // replaces the stored history. It is used up here, so a manager created after
        // FreeLangManager reads the store again.
        if (auto& pending = PendingHistory()) {
            gLangManager->InitNames();
            gLangManager->History = std::move(*pending);
            pending.reset();
        } else {
            gLangManager->Init(gLangStorage);
        }
    }
    return *gLangManager;
}

// Saves nothing. WriteStoredLanguageHistory has to run first, and references from GetLangManager
// are dead afterwards.
void FreeLangManager() { gLangManager.reset(); }

bool ReadStoredLanguageHistory(TSettingsStorage& storage, std::vector<uint32_t>& history) {
    history.clear();
    storage.OpenKey("LangHistory");
    const int32_t count =
        storage.ReadInteger("Count", 0, int32_t(TLangManager::MaxHistory), -1);
    // The default -1 lies outside 0..MaxHistory and so tells a missing history from an empty one.
    if (count < 0) return false;
    const uint32_t userLang = platform::UserDefaultLcid() & 0xFFFF;
    for (int32_t n = 0; n < count; ++n) {
        // A missing letter falls back to the user's language, and the duplicate check below folds
        // several such gaps into one entry.
        const uint32_t lcid = uint32_t(storage.ReadInteger(std::string(1, char('A' + n)),
                                                           INT32_MIN, INT32_MAX,
                                                           int32_t(userLang)));
        if (std::find(history.begin(), history.end(), lcid) == history.end())
            history.push_back(lcid);
    }
    return true;
}

void SetStoredLanguageHistory(std::vector<uint32_t> history) {
    // The list runs from the most recent language down, so the cut drops the oldest ones.
    if (history.size() > TLangManager::MaxHistory) history.resize(TLangManager::MaxHistory);
    if (gLangManager)
        gLangManager->History = std::move(history);
    else
        PendingHistory() = std::move(history);
}

void WriteStoredLanguageHistory(TSettingsStorage& storage) {
    if (gLangManager) {
        gLangManager->SaveHistory(storage);
    } else if (const auto& pending = PendingHistory()) {
        // A bare manager, without its name table, is enough to reuse SaveHistory. The pending
        // history is copied, so a manager created later still receives it.
        TLangManager kept;
        kept.History = *pending;
        kept.SaveHistory(storage);
    }
}

// ---- Keyboard layouts ----------------------------------------------------------------------

int16_t TLayout::KeyOf(char16_t ch) const { return platform::KeyScanChar(ch, Layout); }

void TLayoutManager::Refresh() {
    Layouts.clear();
    for (const auto& info : platform::GetKeyboardLayoutList()) {
        auto l = std::make_unique<TLayout>();
        l->Layout = info.Handle;
        // The low half of the handle is the language; the whole handle is what identifies the
        // layout.
        const uint32_t lang = info.Handle & 0xFFFF;
        l->Name = GetLangManager().GetLanguageName(int32_t(lang));
        l->Charset = GetLocaleCharset(lang, false);
        Layouts.push_back(std::move(l));
    }
    const uint32_t active = GetCurrentLayout();
    // Stays -1 when the active layout is not in the list.
    Current = -1;
    for (int32_t i = int32_t(Layouts.size()) - 1; i >= 0; --i) {
        if (Layouts[size_t(i)]->Layout == active) {
            Current = i;
            break;
        }
    }
}

int32_t TLayoutManager::IndexOfLanguage(uint16_t language) const {
    for (int32_t i = int32_t(Layouts.size()) - 1; i >= 0; --i)
        if ((Layouts[size_t(i)]->Layout & 0xFFFF) == language) return i;
    return Current;
}

char16_t TLayoutManager::ConvertChar(char16_t c, int32_t source, int32_t target) const {
    char16_t result = c;
    const auto valid = [&](int32_t i) { return i >= 0 && size_t(i) < Layouts.size(); };
    if (valid(source) && valid(target)) {
        const int16_t k = Layouts[size_t(source)]->KeyOf(c);
        // Must be tested before the value is split, since the bits of -1 would read as key 0xFF
        // with every state set.
        if (k != -1) {
            // Only Shift is applied: the Ctrl and Alt of a third-level character are not.
            const bool shift = ((uint16_t(k) >> 8) & platform::ksShift) != 0;
            const char32_t out =
                platform::KeyToChar(uint8_t(k & 0xFF), shift, Layouts[size_t(target)]->Layout);
            // No character, or one that needs two UTF-16 units, leaves c as it was.
            if (out != 0 && out <= 0xFFFF) result = char16_t(out);
        }
    }
    // Applies to c itself too, so a tab becomes a space even when an index is out of range.
    return result < 32 ? u' ' : result;
}

bool TLayoutManager::ActivateLayout(int32_t index) {
    if (index < 0 || size_t(index) >= Layouts.size()) return false;
    // Current changes only after the system has accepted the layout.
    if (!platform::ActivateKeyboardLayout(Layouts[size_t(index)]->Layout)) return false;
    Current = index;
    return true;
}

uint32_t TLayoutManager::GetCurrentLayout() { return platform::GetActiveKeyboardLayout(); }

}  // namespace mv
