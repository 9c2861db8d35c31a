// The font manager: the installed font families, the registered fonts whose list index is the
// font number stored in every character format, the cache of created fonts with their
// metrics and byte-code widths that all measuring and drawing shares, the substitution of
// missing faces, the check of typed font names and the names shown in font boxes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Formats.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

// "Any character set" in RegisterFont.
constexpr int32_t AnyCharset = static_cast<int32_t>(0x80000000u);
// The cache holds at most this many created fonts; when full, ten are freed at a time.
constexpr size_t MaxSharedFonts = 40;

class TFontFamily {
public:
    std::string Name;
    int32_t Charset = 0;
    int32_t PitchAndFamily = 0;
    bool Used = false;
};

class TRegFont {
public:
    bool Installed = false;
    int32_t Family = -1;
    int32_t FontId = 0;
    std::string Name;
    int32_t Charset = 0;
};

class TFontManager;

// A created font with its metrics and the widths of the 256 byte codes, shared by every
// piece of code that measures or draws text in that format and size.
class TSharedFont {
public:
    TSharedFont(TFontManager& Manager, const TCharFormat& Format, bool Preview,
                platform::TDeviceContext* DC, int32_t Size);

    std::unique_ptr<platform::TGdiFont> Handle;
    TCharFormat Format{};
    platform::TTextMetric Metrics;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Widths[256] = {};
    int32_t UseCount = 0;

    // Sum of the widths of the bytes (in the font's code page).
    int32_t TextWidth(std::string_view Text) const;
};

// The shared font handed out last (null when none).
extern TSharedFont* LastSharedFont;

// Font-box entry: a name with its family index.
struct TFontNameEntry {
    std::string Name;
    int32_t Family = -1;
};

class TFontManager {
public:
    // Portable: the program runs from a removable drive; then every "*.otf", "*.ttc" and
    // "*.ttf" below ProgramFolder is added as a private font while the manager lives.
    explicit TFontManager(bool Portable = false, const std::filesystem::path& ProgramFolder = {});
    ~TFontManager();
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    std::vector<std::string> PrivateFontFiles;
    bool FontSelected = false;
    std::vector<std::unique_ptr<TSharedFont>> SharedFonts;
    // The faces the system replaced and what it drew instead, learned as fonts are made: each
    // face once (LearnSubstitute), found through an index.
    std::vector<std::string> SubstFrom, SubstTo;
    void LearnSubstitute(const std::string& From, const std::string& To);
    int32_t NextFontId = 0;
    int32_t ArialFont = -1, TimesFont = -1, SymbolFont = -1;
    std::vector<std::string> FavoriteFonts; // kept sorted by the options holder
    std::vector<std::unique_ptr<TFontFamily>> Families;
    std::vector<std::unique_ptr<TRegFont>> RegFonts;

    // KeepName: a font whose family was found by a prefix of its name (a "Times New Roman
    // CE" of "Times New Roman") is one of its own under that name, so that a file written
    // from it names it as it was read (SavedFontName).
    int32_t RegisterFont(std::string_view Name, int32_t Charset, bool MatchPrefix,
                         bool KeepName = false);
    int32_t IndexOfFamily(std::string_view Name) const;
    int32_t IndexOfFont(std::string_view Name) const;
    bool CheckFontName(int32_t& FontNumber, const std::string& Name);
    int32_t GetCharsetVariant(int32_t FontId, int32_t Charset);
    // The character set whose code page the font's name bytes are in: that of the font first
    // registered under its id (a character-set variant copies that font's name).
    int32_t NameCharset(int32_t FontNumber) const;
    // The favourites that are installed, then (unless the option "Use My Favorite Fonts only"
    // is on) every other family.
    void GetFontNames(std::vector<TFontNameEntry>& List) const;
    void GetSubstituteName(std::string_view Name, bool Strict, std::string& Result) const;
    TSharedFont* SelectSharedFont(const TCharFormat& Format, int32_t Size, bool Preview,
                                  bool Select, platform::TDeviceContext* DC);
    void RefreshFonts();
    void SortSharedFonts();

    // The display name of a registered font: the family's name when installed.
    std::string GetRegFontName(int32_t FontNumber) const;
    // The name a file is given for a registered font: the display name, or the name it was
    // registered under when its family was found by a prefix of that name.
    std::string SavedFontName(int32_t FontNumber) const;
    const TRegFont* RegFont(int32_t FontNumber) const;
    // The family of a registered font (null when not installed or out of range).
    const TFontFamily* FamilyOf(const TRegFont& Font) const;
    // The system font request of a character format and its registered font.
    platform::TLogFont BuildLogFont(const TCharFormat& Format) const;
    // Whether the installed face of a registered font has a glyph for the character (false
    // for a font that is not installed and for a lone surrogate). Answers are kept until the
    // fonts are refreshed.
    bool FontCovers(int32_t FontNumber, char16_t Ch);
    // The installed families, in list order, that have a glyph for the character.
    std::vector<std::string> FamiliesCovering(char16_t Ch) const;
    // The program's default character set as taken at creation.
    int32_t DefaultCharset() const { return FDefaultCharset; }

    void EnumerateFamilies();
    void MatchRegisteredFonts();
    int32_t FindFamily(std::string_view Name, bool MatchPrefix) const;

private:
    // The registered fonts by case-folded name and by family, in registration order, so that
    // registering a font costs the same however many there are (a font table of thousands of
    // unknown names). Brought up to date before each use: entries added to RegFonts are
    // indexed then, and a list that was replaced or matched afresh is indexed anew.
    struct TRegFontIndex {
        // By case-folded name: an open-addressing table of words (name hash << 32 | first
        // font's index + 1; 0 is a free slot) and, for each font, the next font registered
        // under the same name (-1: none). Small and flat, so that a font table of tens of
        // thousands of names stays in the cache.
        std::vector<uint64_t> NameSlots;
        std::vector<int32_t> NextSameName;
        size_t Names = 0;
        // A copy of the names the table holds, one after another, and for each font that
        // heads a name its name's place in it (offset, length): a hit is confirmed against
        // this copy, which stays in the cache, rather than against each font's record and
        // name on the heap.
        std::string HeadNames;
        std::vector<std::pair<uint32_t, uint32_t>> HeadName;
        // The first font registered under Name (case ignored), or -1.
        int32_t FirstNamed(std::string_view Name) const;
        void AddName(int32_t Index, const std::vector<std::unique_ptr<TRegFont>>& Fonts);
        std::unordered_map<int32_t, std::vector<int32_t>> ByFamily;
        // By font id: a font and its character-set variants.
        std::unordered_map<int32_t, std::vector<int32_t>> ById;
        size_t Count = 0;
        const TRegFont* Last = nullptr;
    };
    mutable TRegFontIndex FIndex;
    const TRegFontIndex& RegFontIndex() const;
    void ForgetRegFontIndex() { FIndex = TRegFontIndex(); }

    std::map<std::pair<std::string, char16_t>, bool> FCoverage;
    // SubstFrom by name, lower case: the place of each face's pair.
    std::unordered_map<std::string, size_t> FSubstIndex;
    int32_t FDefaultCharset = 0;
    bool FPortable = false;
};

// The global font manager, created and freed by the start-up code.
extern TFontManager* FontManager;

// The built-in table of face substitutes ("Face,Substitute").
extern const char* const FontSubstitutes[71];

// The manager tells others through TFoundationHooks: FontsChanged (private fonts added or
// removed), FontsRefreshed (after RefreshFonts) and AddFontEntropy (each new font handle).

} // namespace mv
