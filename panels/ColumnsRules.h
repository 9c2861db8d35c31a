// The rules of the columns dialog that need no window: its five preset layouts, the layout
// comparison that frames the matching preset, and the changes of the column count, the
// equal-width switch and the width of equal columns.
#pragma once

#include <array>
#include <cstdint>

#include "document/Sections.h"
#include "foundation/Formats.h"

namespace mv {

// "&One", "T&wo", "&Three" (equal columns), "&Left" and "&Right" (two custom columns).
enum TColumnPreset : uint8_t { cpOne, cpTwo, cpThree, cpLeft, cpRight };
constexpr int ColumnPresetCount = 5;
constexpr int32_t PresetColumnSpacing = 720;
using TColumnPresets = std::array<TSectionFormat, ColumnPresetCount>;

// Count columns of equal width with the presets' spacing.
TSectionFormat EqualPreset(int32_t Count);
// The presets for a text width: the two custom ones get (W - 720) / 3 and (W - 720) * 2 / 3.
TColumnPresets MakeColumnPresets(int32_t TextWidth);
void UpdateColumnPresets(TColumnPresets& Presets, int32_t TextWidth);

// Count, equal-width flag and common spacing agree and, for custom columns, every column's
// width and spacing.
bool SameColumnLayout(const TSectionFormat& A, const TSectionFormat& B);
// Copies a preset over the working columns, keeping the working line-between flag.
void ChooseColumnPreset(TSectionFormat& Columns, const TSectionFormat& Preset);
// A new column count: 1 is the "&One" preset; more columns than before start from the equal
// layout; fewer keep the first columns' entries.
void SetColumnCount(TSectionFormat& Columns, int32_t Count, const TPageSetup& PageSetup,
                    const TColumnPresets& Presets);
// The page and presets a preset's miniature is drawn with: a default page whose text is three
// quarters as wide (its margins take the rest), the presets for that width, and "Two" and
// "Three" 360 twips further apart, so that their gaps show at the miniature's size.
void PresetMiniature(TPageSetup& Page, TColumnPresets& Presets);
constexpr int32_t MiniatureExtraSpacing = 360;

// The width typed for equal columns: the spacing fills the rest of the text width (never
// below 0).
void SetEqualColumnWidth(TSectionFormat& Columns, int32_t Width, int32_t TextWidth);

} // namespace mv
