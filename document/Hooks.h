// The document library's open hooks: what it needs of the subsystems built on top of it
// (layout, window, shell, proofing, fonts). The start-up root (app/) installs one
// set with SetDocumentHooks; every member left empty falls back to a harmless default, so a
// document also works windowless and without layout (conversions, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace mv {

class TDoc;
class TLayoutServices;
class TShellServices;
class TProofingServices;
class TDocFileServices;
class TEditHooks;
struct TSpacingSets;
namespace platform {
class TBitmap;
}

struct TDocumentHooks {
    // Services of Services.h and Selection.h; null: the built-in defaults.
    TLayoutServices* Layout = nullptr;     // installed by the layout
    TShellServices* Shell = nullptr;       // installed by the shell
    TProofingServices* Proofing = nullptr; // installed by proofing
    TEditHooks* Edit = nullptr;            // installed by the shell (with proofing's answers)
    TDocFileServices* Files = nullptr;     // installed by the start-up root (document files)

    // Whether a registered font shows a character (its Unicode coverage); unset: every
    // font is taken to show every character (no fallback font is chosen).
    bool (*FontCovers)(int32_t FontNumber, char16_t Ch) = nullptr;
    // The language's opening and closing spacing sets at a position (autocorrect options);
    // unset: DefaultSpacingSets().
    const TSpacingSets* (*SpacingSets)(TDoc&, int32_t Par, int32_t Char) = nullptr;
    // The character set of a registered font (2 = symbol); unset: the font manager's
    // (FontManagerCharset).
    int32_t (*FontCharset)(int32_t FontNumber) = nullptr;
    // Resamples Source into Dest at Dest's size (the picture formats' Mitchell filter), for
    // the display cache of pictures; unset: pictures are drawn stretched, without a cache.
    void (*ResamplePicture)(const platform::TBitmap& Source, platform::TBitmap& Dest) = nullptr;
    // Reduces a 24-bit picture to at most 2^(Level + 1) colours (the colour quantizer) into
    // Out, stored with the smallest palette that holds its colours; Progress gets the rows done
    // after every row. False when it cannot. Unset: picture colours cannot be reduced (opcode
    // 54 is not available).
    bool (*ReducePictureColors)(const platform::TBitmap& Source, int Level, platform::TBitmap& Out,
                                const std::function<void(int32_t)>& Progress) = nullptr;
    // Compresses Source as JPEG at Quality (1..100) into Jpeg, with the pixels a reader gets
    // back from it in Decoded. Unset: reduced pictures stay PNG only.
    bool (*EncodeJpeg)(const platform::TBitmap& Source, int Quality, std::vector<uint8_t>& Jpeg,
                       platform::TBitmap& Decoded) = nullptr;

    // Calls Visit(Name, Member) for every member, in declaration order; the start-up test
    // uses it to find hooks nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("Layout", Layout);
        Visit("Shell", Shell);
        Visit("Proofing", Proofing);
        Visit("Edit", Edit);
        Visit("Files", Files);
        Visit("FontCovers", FontCovers);
        Visit("SpacingSets", SpacingSets);
        Visit("FontCharset", FontCharset);
        Visit("ResamplePicture", ResamplePicture);
        Visit("ReducePictureColors", ReducePictureColors);
        Visit("EncodeJpeg", EncodeJpeg);
    }
};

// The installed hooks (all empty until the start-up root installs them).
const TDocumentHooks& DocumentHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetDocumentHooks(const TDocumentHooks& Hooks);

} // namespace mv
