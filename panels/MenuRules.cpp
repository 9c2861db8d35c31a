/*
 * Holds the rules for captions, placeholders, duplicates, nesting and column breaks in menus. The
 * caption functions work on plain strings, and MakeUniqueAccelerator applies them to a real item
 * by collecting the keys of its siblings first. No state is kept between calls; everything is read
 * from the item or submenu passed in.
 */
#include "panels/MenuRules.h"

#include <algorithm>
#include <cctype>

#include "foundation/MenuBytes.h"
#include "platform/ui/Menus.h"

namespace mv {

namespace menu_rules {

// The text before the hot-key part.
size_t LabelEnd(const std::string& Caption) {
    const size_t Tab = Caption.find('\t');
    return Tab == std::string::npos ? Caption.size() : Tab;
}

char Upper(char C) {
    // The cast matters because toupper is undefined for negative values, which bytes of UTF-8 text
    // can be where char is signed.
    return char(std::toupper(static_cast<unsigned char>(C)));
}

bool IsLetterOrDigit(char C) {
    return std::isalnum(static_cast<unsigned char>(C)) != 0;
}

} // namespace menu_rules

// Returns the key in upper case, or 0 for none: "&Save\tCtrl+S" gives 'S' and "R&&D" gives 0. An
// ampersand at the very end of the label marks nothing.
char MenuAccelerator(const std::string& Caption) {
    const size_t End = menu_rules::LabelEnd(Caption);
    for (size_t I = 0; I + 1 < End; ++I) {
        if (Caption[I] != '&') continue;
        if (Caption[I + 1] == '&') {
            ++I; // a literal ampersand
            continue;
        }
        return menu_rules::Upper(Caption[I + 1]);
    }
    return 0;
}

// Taken must hold upper-case keys. A caption with no key, or with a free one, comes back
// unchanged. Otherwise the mark moves to the first free letter or digit: "&Copy" with "C" taken
// becomes "C&opy". When none is free, the label is left without a mark.
std::string UniqueAcceleratorCaption(const std::string& Caption, const std::string& Taken) {
    const char Key = MenuAccelerator(Caption);
    if (Key == 0 || Taken.find(Key) == std::string::npos) return Caption;
    const size_t End = menu_rules::LabelEnd(Caption);
    std::string Label;
    // Drops the single ampersands but keeps the doubled ones, which show as a literal character.
    for (size_t I = 0; I < End; ++I) {
        if (Caption[I] != '&') {
            Label += Caption[I];
        } else if (I + 1 < End && Caption[I + 1] == '&') {
            Label += "&&";
            ++I;
        }
    }
    for (size_t I = 0; I < Label.size(); ++I) {
        if (Label[I] == '&') {
            ++I; // skip "&&"
            continue;
        }
        if (menu_rules::IsLetterOrDigit(Label[I]) &&
            Taken.find(menu_rules::Upper(Label[I])) == std::string::npos) {
            Label.insert(I, "&");
            break;
        }
    }
    return Label + Caption.substr(End);
}

void MakeUniqueAccelerator(platform::TMenuItem* Item) {
    platform::TMenuItem* Parent = Item ? Item->Parent() : nullptr;
    if (!Parent) return;
    std::string Taken;
    // The item itself is left out, or its own key would count as taken and be moved needlessly.
    for (int I = 0; I < Parent->Count(); ++I)
        if (Parent->Items(I) != Item)
            if (const char Key = MenuAccelerator(Parent->Items(I)->Caption())) Taken += Key;
    Item->SetCaption(UniqueAcceleratorCaption(Item->Caption(), Taken));
}

bool IsEmptyPlaceholder(const platform::TMenuItem* Item) {
    return Item && Item->Tag() == cmMenuPlaceholder;
}

void FixEmptyPlaceholder(platform::TMenuItem* Submenu) {
    if (!Submenu) return;
    if (Submenu->Count() == 0) {
        auto* Empty = new platform::TMenuItem(nullptr);
        Empty->SetCaption("(Empty)");
        Empty->SetTag(cmMenuPlaceholder);
        Empty->SetEnabled(false);
        Submenu->Add(Empty);
        return;
    }
    // A single child stays, be it a real item or the placeholder; the placeholder goes only once
    // it has company.
    if (Submenu->Count() < 2) return;
    // Backwards, so that a deletion does not shift the items still to be visited.
    for (int I = Submenu->Count() - 1; I >= 0; --I)
        if (IsEmptyPlaceholder(Submenu->Items(I))) Submenu->Delete(I);
}

int32_t MenuItemDepth(const platform::TMenuItem* Item) {
    // Starting at -1 discounts the root: an item directly under it has depth 0, one in its submenu
    // 1. The root itself and null give -1.
    int32_t Depth = -1;
    for (const platform::TMenuItem* P = Item ? Item->Parent() : nullptr; P; P = P->Parent())
        ++Depth;
    return Depth;
}

// Pairs each command with the last later item of the same tag. Equal tags at positions 0, 2 and 5
// give the pairs (0, 5) and (2, 5).
std::vector<std::pair<platform::TMenuItem*, platform::TMenuItem*>>
FindDuplicateItems(platform::TMenuItem* Submenu) {
    std::vector<std::pair<platform::TMenuItem*, platform::TMenuItem*>> Marks;
    if (!Submenu) return Marks;
    for (int I = 0; I < Submenu->Count(); ++I) {
        platform::TMenuItem* Item = Submenu->Items(I);
        if (Item->Count() > 0 || Item->IsLine() || Item->Tag() == 0) continue;
        platform::TMenuItem* Last = nullptr;
        for (int J = I + 1; J < Submenu->Count(); ++J)
            if (Submenu->Items(J)->Tag() == Item->Tag() && Submenu->Items(J)->Count() == 0)
                Last = Submenu->Items(J);
        if (Last) Marks.emplace_back(Item, Last);
    }
    return Marks;
}

// Returns the items per column, or 0 when no break is needed. For 50 items of height 20, room 400
// and 300 and margin 20, 19 fit, so 3 columns of at most 17 are used.
int32_t MenuColumnLength(int32_t Count, int32_t RoomBelow, int32_t RoomAbove, int32_t ItemHeight,
                         int32_t Margin) {
    if (Count <= 0 || ItemHeight <= 0) return 0;
    const int32_t Usable = std::max(RoomBelow, RoomAbove) - Margin;
    // At least one item per column, which also prevents a division by zero below when the room is
    // smaller than one item.
    const int32_t Fit = std::max(1, Usable / ItemHeight);
    const int32_t Columns = (Count + Fit - 1) / Fit;
    if (Columns <= 1) return 0;
    return (Count + Columns - 1) / Columns;
}

} // namespace mv
