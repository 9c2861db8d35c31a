// Paragraph styles: a named character and paragraph format that may be based on another style
// and names the style of the next paragraph; the style list every document owns; and the
// style manager with the default style list and the 92 built-in style names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Formats.h"

namespace mv {

class TStyleList;
class TDoc;

constexpr int32_t BuiltInStyleCount = 92;
// The built-in names (stored in documents) and the names shown, by built-in id.
extern const char* const BuiltInStyleNames[BuiltInStyleCount];
extern const char* const* const BuiltInStyleDisplayNames;
// Built-in ids used by the program itself.
enum TBuiltInStyle : int32_t {
    bsNormal = 0,
    bsHeading1 = 1,
    bsHeading9 = 9,
    bsTOC1 = 19,
    bsFooter = 32,
    bsHeader = 31,
    bsFootnoteText = 29,
    bsEndnoteText = 43,
    bsTOCTitle = 91,
};

// Flags of TStyle::GetEffectiveFormats.
constexpr int32_t efStartUnset = 1;      // start from not set instead of the defaults
constexpr int32_t efKeepLanguage = 2;    // keep the language field
constexpr int32_t efListIndents = 4;     // take the indents of the style's list level

class TStyle {
public:
    explicit TStyle(TStyleList* owner);
    TStyle(TStyleList* owner, const TStyle& source);  // CreateCopy

    TStyleList* Owner = nullptr;
    int32_t FileNumber = -1;
    int32_t BuiltInId = -1;
    std::string Name;
    std::string DisplayName;
    int32_t BasedOn = -1;
    int32_t NextStyle = -1;
    uint32_t HotKeyCode = 0;
    TCharFormat CharFormat{};
    TParFormat ParFormat{};
    // Working values while a document is inserted into another.
    int32_t UsedMark = 0;
    int32_t OtherIndex = 0;

    // Copies everything but FileNumber (and the owner).
    void Assign(const TStyle& source);
    // The formats that apply to text in this style; either output may be null.
    void GetEffectiveFormats(TCharFormat* charFormat, TParFormat* parFormat, int32_t flags) const;
    void GetDescription(bool withBase, std::string& text) const;
    std::string GetDescription(bool withBase) const {
        std::string s;
        GetDescription(withBase, s);
        return s;
    }
    bool IsHeading() const { return BuiltInId >= 1 && BuiltInId <= 9; }
    bool HasListFormat() const { return ParFormat.HasList(); }
    bool HasLowerCaseRtfName() const {
        return BuiltInId >= 1 && BuiltInId <= 46 && BuiltInId != 28 && BuiltInId != 45;
    }

    // The hot-key manager's text of a packed key code comes from
    // TFoundationHooks::StyleHotKeyText (the shell).
};

// The answer to "replace this style?" while importing.
enum class TReplaceAnswer { Yes, No, Cancel, NoToAll, YesToAll };
// Asks with the confirmation box whether to replace a style (its display name).
TReplaceAnswer AskReplaceStyleByMessage(const std::string& DisplayName);

// What to import and, afterwards, what was added and replaced (destination indices).
struct TImportStylesInfo {
    int32_t Mode = 0;  // 0 add only, 1 replace
    const TStyleList* Source = nullptr;
    std::vector<int32_t> Selected;
    std::vector<int32_t> Added;
    std::vector<int32_t> Replaced;
    bool ReplaceSelectedOnly = false;
};

class TStyleList {
public:
    explicit TStyleList(TDoc* doc = nullptr) : Doc(doc) {}
    TStyleList(const TStyleList&) = delete;
    TStyleList& operator=(const TStyleList&) = delete;

    std::vector<std::unique_ptr<TStyle>> Styles;
    TDoc* Doc = nullptr;

    int32_t Count() const { return int32_t(Styles.size()); }
    TStyle& operator[](int32_t i) { return *Styles[size_t(i)]; }
    const TStyle& operator[](int32_t i) const { return *Styles[size_t(i)]; }
    bool IsValidIndex(int32_t i) const { return i >= 0 && i < Count(); }

    // Takes ownership; stores the new index in paragraph field 13. Returns the index.
    int32_t Add(std::unique_ptr<TStyle> style);
    void Assign(const TStyleList& source);
    void DeleteStyle(int32_t index);
    // False when the user cancelled; the destination is then unchanged.
    bool ImportStyles(TImportStylesInfo& info, bool ask);

    int32_t IndexOfName(const std::string& name) const;
    int32_t IndexOfDisplayName(const std::string& name) const;
    int32_t IndexOfBuiltIn(int32_t builtInId) const;
    int32_t IndexOfHotKey(uint32_t key) const;
    bool HotKeyInUse(uint32_t key) const { return key != 0 && IndexOfHotKey(key) != -1; }
    void GetBasedOnChain(int32_t index, std::vector<int32_t>& list) const;
    void GetDerivedStyles(int32_t index, std::vector<int32_t>& list, bool recursive) const;
    int32_t IndexOfListStyle(int32_t list, int32_t level) const;
    void GetDisplayNames(std::vector<std::pair<std::string, int32_t>>& names) const;

    // Whether to replace a style (its display name) is asked through
    // TFoundationHooks::AskReplaceStyle, else AskReplaceStyleByMessage.
};

class TStyleManager {
public:
    TStyleManager();
    TStyleList DefaultStyles;

    static void IdentifyBuiltInStyles(TStyleList& list);
    void AddNormalStyle(TStyleList& list) const;
};

// The global style manager, created and freed with the other global managers.
extern TStyleManager* StyleManager;

// The built-in name of a French built-in style name; empty when it is none.
void TranslateStyleName(const std::string& name, std::string& result);

}  // namespace mv
