// The language manager (display names of every known locale, the history of the languages used
// last) and the keyboard-layout manager (installed layouts, and retyping a character typed with
// one layout as the same keys give it in another).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"

namespace mv {

class TSettingsStorage;

// The system's full language name of a locale identifier, "German (Austria)", in the program's
// code page; empty when the identifier names no locale exactly.
AnsiString KnownLocaleName(uint32_t lcid);

// One language and how often it was met, as the counting loops over a document keep them.
struct TCountedLang {
    int32_t Lang = 0;
    int32_t Count = 0;
};

class TLangManager {
public:
    static constexpr size_t MaxHistory = 8;

    // Display names of every known locale with the identifier, sorted by name.
    std::vector<std::pair<AnsiString, uint32_t>> Names;
    // Most recent first.
    std::vector<uint32_t> History;

    // The spellcheckers' languages, whether one covers a language and the mark of such
    // languages in language boxes come from TFoundationHooks (SpellcheckerLanguages,
    // HasSpellchecker: proofing; SpellcheckerMark: the shell, its bottom-left pixel the
    // transparent colour).

    // Fills Names, then History from the store (null: as on a first start).
    void Init(TSettingsStorage* storage);
    void InitNames();
    void LoadHistory(TSettingsStorage* storage);

    void GetLanguageName(int32_t lcid, AnsiString& text) const;
    AnsiString GetLanguageName(int32_t lcid) const {
        AnsiString s;
        GetLanguageName(lcid, s);
        return s;
    }
    // Paints one entry of an owner-drawn language box on Canvas: the rectangle filled with the
    // brush, the spellchecker mark when one covers the language, the name in the selected font
    // and text colour, and with Separator two lines in the text colour along the bottom.
    void DrawItem(int32_t lcid, platform::TDeviceContext& Canvas, bool Separator,
                  const TRect& Rect) const;
    void AddToHistory(uint32_t lcid);
    void SaveHistory(TSettingsStorage& storage) const;
    // The first of Langs[0..LastIndex] holding Lang with a count above 0, or -1 (a record whose
    // count fell to 0 is a free slot). LastIndex past the end is cut to the array.
    static int32_t IndexOfCountedLang(std::span<const TCountedLang> Langs, int32_t LastIndex,
                                      int32_t Lang);

private:
    std::unordered_map<uint32_t, size_t> ByLcid;
};

// The language manager, created (and initialised from the settings store set here) on first
// use; FreeLangManager frees it at shutdown.
void SetLangManagerStorage(TSettingsStorage* storage);
TLangManager& GetLangManager();
void FreeLangManager();
// The history as the settings store keeps it ("LangHistory"): read without creating the
// manager (false when none is stored), handed to the manager (now, or when it is created),
// and written from the manager, or from the history handed over when it was never created.
bool ReadStoredLanguageHistory(TSettingsStorage& storage, std::vector<uint32_t>& history);
void SetStoredLanguageHistory(std::vector<uint32_t> history);
void WriteStoredLanguageHistory(TSettingsStorage& storage);

// One installed keyboard layout.
class TLayout {
public:
    uint32_t Layout = 0;  // the layout handle; its low 16 bits are its language
    AnsiString Name;      // the language's name
    int32_t Charset = 0;  // GDI character set of the language's ANSI code page

    // The key that types a character in this layout: key in the low byte, state in the high
    // byte (bit 0 Shift, bit 1 Ctrl, bit 2 Alt); -1 when no key types it. Document text is
    // UTF-16, so the table is kept per UTF-16 unit rather than per 8-bit code.
    int16_t KeyOf(char16_t ch) const;
};

// The installed keyboard layouts. Refresh, ConvertChar and ActivateLayout are virtual so that
// tests can stand in for the machine's keymaps.
class TLayoutManager {
public:
    virtual ~TLayoutManager() = default;

    std::vector<std::unique_ptr<TLayout>> Layouts;
    int32_t Current = -1;

    virtual void Refresh();
    // The last layout of that language; Current when none.
    int32_t IndexOfLanguage(uint16_t language) const;
    // The character the keys that type c in the source layout give in the target layout;
    // c itself when the source cannot type it; control results become a space.
    virtual char16_t ConvertChar(char16_t c, int32_t source, int32_t target) const;
    // Makes a listed layout the active one (and Current); false for an index out of the list.
    virtual bool ActivateLayout(int32_t index);
    static uint32_t GetCurrentLayout();
};

// The global keyboard-layout manager, created and freed with the other global managers.
extern TLayoutManager* LayoutManager;

}  // namespace mv
