// The list the colour scheme editor works on: the built-in schemes, then copies of the user's
// own, with the rules for naming, saving and deleting them and for finding the scheme that
// a set of colours matches. No window is needed, so the rules are tested alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Colors.h"

namespace mv {

class TColorSchemeList {
public:
    // The built-in schemes followed by the user schemes (name, scheme text).
    explicit TColorSchemeList(const std::vector<std::pair<std::string, std::string>>& User);

    std::vector<TColorScheme> Schemes;
    int32_t BuiltInCount() const { return FBuiltIns; }
    bool IsBuiltIn(int32_t Index) const { return Index >= 0 && Index < FBuiltIns; }

    // The first scheme whose 13 slots equal Colors' (-1 when none).
    int32_t Find(const TColorScheme& Colors) const;
    // The index of the scheme named Name exactly (-1 when none).
    int32_t IndexOfName(const std::string& Name) const;
    // The name "Save As" offers: Proposal, or "Color Scheme %d" with the smallest free number.
    std::string ProposedName(const std::string& Proposal) const;
    // Why Name cannot be saved ("" when it can): empty, or the name of a built-in scheme.
    std::string Refusal(const std::string& Name) const;
    // Saves Colors under Name (not refused): a user scheme of that name takes the colours, any
    // other name is appended. The index of the saved scheme.
    int32_t SaveAs(const std::string& Name, const TColorScheme& Colors);
    // Removes a user scheme; false (and nothing removed) for a built-in one.
    bool Delete(int32_t Index);
    // The user schemes as the options keep them (name, scheme text), in list order.
    std::vector<std::pair<std::string, std::string>> UserSchemes() const;

private:
    int32_t FBuiltIns = 0;
};

extern const char* const ColorSchemeEmptyNameMessage;
extern const char* const ColorSchemeBuiltInNameMessage; // "%s": the name
extern const char* const ColorSchemeDeleteBuiltInMessage;

} // namespace mv
