/*
 * Keeps all colour schemes in one list, the built-in ones in front, with FBuiltIns marking where
 * the user's begin. That boundary decides what may be overwritten, deleted or returned for the
 * options, so the order of the two groups must hold. Names are compared exactly, while Find looks
 * only at the colours.
 */
#include "panels/ColorSchemeRules.h"

#include "foundation/MsgBox.h"

namespace mv {

const char* const ColorSchemeEmptyNameMessage = "Please specify name for the color scheme.";
const char* const ColorSchemeBuiltInNameMessage =
    "\"%s\" is the name of a built-in color scheme of Mervolin.\rYou cannot modify built-in "
    "color schemes.";
const char* const ColorSchemeDeleteBuiltInMessage =
    "The built-in color schemes of Mervolin cannot be deleted.";

TColorSchemeList::TColorSchemeList(const std::vector<std::pair<std::string, std::string>>& User) {
    for (const TBuiltInColorScheme& B : BuiltInColorSchemes()) {
        TColorScheme S;
        S.Name = B.Name;
        S.LoadFromText(B.Text);
        Schemes.push_back(S);
    }
    FBuiltIns = int32_t(Schemes.size());
    for (const auto& [Name, Text] : User) {
        TColorScheme S;
        S.Name = Name;
        S.LoadFromText(Text);
        Schemes.push_back(S);
    }
}

int32_t TColorSchemeList::Find(const TColorScheme& Colors) const {
    // When a built-in and a user scheme have equal colours, the built-in one is found, as it comes
    // first.
    for (size_t I = 0; I < Schemes.size(); ++I)
        if (Schemes[I].SameColors(Colors)) return int32_t(I);
    return -1;
}

int32_t TColorSchemeList::IndexOfName(const std::string& Name) const {
    for (size_t I = 0; I < Schemes.size(); ++I)
        if (Schemes[I].Name == Name) return int32_t(I);
    return -1;
}

std::string TColorSchemeList::ProposedName(const std::string& Proposal) const {
    if (!Proposal.empty()) return Proposal;
    // With "Color Scheme 1" and "Color Scheme 3" in the list, N = 1 is taken and "Color Scheme 2"
    // is returned.
    for (int32_t N = 1;; ++N) {
        std::string Name = "Color Scheme " + std::to_string(N);
        if (IndexOfName(Name) < 0) return Name;
    }
}

std::string TColorSchemeList::Refusal(const std::string& Name) const {
    if (Name.empty()) return ColorSchemeEmptyNameMessage;
    const int32_t I = IndexOfName(Name);
    // An unused name gives -1, which IsBuiltIn answers with false, so new names pass just as those
    // of user schemes do.
    if (IsBuiltIn(I)) return FillPattern(ColorSchemeBuiltInNameMessage, {Name});
    return {};
}

int32_t TColorSchemeList::SaveAs(const std::string& Name, const TColorScheme& Colors) {
    int32_t I = IndexOfName(Name);
    if (I < 0) {
        TColorScheme S;
        S.Name = Name;
        Schemes.push_back(S);
        I = int32_t(Schemes.size()) - 1;
    }
    // An appended scheme lies beyond the built-in ones, so only an existing built-in name ends
    // here, with the list unchanged.
    if (IsBuiltIn(I)) return -1;
    Schemes[size_t(I)].Assign(Colors);
    return I;
}

bool TColorSchemeList::Delete(int32_t Index) {
    if (Index < FBuiltIns || Index >= int32_t(Schemes.size())) return false;
    Schemes.erase(Schemes.begin() + Index);
    return true;
}

std::vector<std::pair<std::string, std::string>> TColorSchemeList::UserSchemes() const {
    std::vector<std::pair<std::string, std::string>> User;
    for (size_t I = size_t(FBuiltIns); I < Schemes.size(); ++I)
        User.emplace_back(Schemes[I].Name, Schemes[I].SaveToText());
    return User;
}

} // namespace mv
