// The document library's services object: what it needs of the subsystems built on top of it
// (layout, window, shell, proofing, fonts), one pointer per role (Services.h) and per hook.
// The start-up root (app/) installs one set with SetDocumentHooks; every member left empty
// falls back to a built-in instance that does nothing, so a document also works windowless and
// without layout (conversions, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace mv {

class TDoc;
class TLineBuilding;
class TPagination;
class TPageViewState;
class TPagePainting;
class TCaretGeometry;
class TWordIndexing;
class TMainWindowRefresh;
class TCommandSink;
class TProgressReport;
class TOpenDocList;
class TDocWindowFactory;
class TUserPrompts;
class TDesktopQueries;
class TClipboardExchange;
class TProofingServices;
class TDocFileServices;
class TEditHooks;
struct TSpacingSets;
namespace platform {
class TBitmap;
}

struct TDocumentHooks {
    // The layout's roles (Services.h), installed by the layout.
    TLineBuilding* LineBuilding = nullptr;
    TPagination* Pagination = nullptr;
    TPageViewState* PageViewState = nullptr;
    TPagePainting* PagePainting = nullptr;
    TCaretGeometry* CaretGeometry = nullptr;
    TWordIndexing* WordIndexing = nullptr;
    // The shell's roles (Services.h), installed by the shell.
    TMainWindowRefresh* MainWindowRefresh = nullptr;
    TCommandSink* CommandSink = nullptr;
    TProgressReport* ProgressReport = nullptr;
    TOpenDocList* OpenDocList = nullptr;
    TDocWindowFactory* DocWindowFactory = nullptr;
    TUserPrompts* UserPrompts = nullptr;
    TDesktopQueries* DesktopQueries = nullptr;
    TClipboardExchange* ClipboardExchange = nullptr;
    // Services of Services.h and Selection.h; null: the built-in defaults.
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

    // Points every layout role at Impl where Impl takes it, the others at their defaults
    // (null Impl: all at their defaults).
    template <class TImpl> void SetLayout(TImpl* Impl) {
        LineBuilding = Role<TLineBuilding>(Impl);
        Pagination = Role<TPagination>(Impl);
        PageViewState = Role<TPageViewState>(Impl);
        PagePainting = Role<TPagePainting>(Impl);
        CaretGeometry = Role<TCaretGeometry>(Impl);
        WordIndexing = Role<TWordIndexing>(Impl);
    }
    // The same for the shell's roles.
    template <class TImpl> void SetShell(TImpl* Impl) {
        MainWindowRefresh = Role<TMainWindowRefresh>(Impl);
        CommandSink = Role<TCommandSink>(Impl);
        ProgressReport = Role<TProgressReport>(Impl);
        OpenDocList = Role<TOpenDocList>(Impl);
        DocWindowFactory = Role<TDocWindowFactory>(Impl);
        UserPrompts = Role<TUserPrompts>(Impl);
        DesktopQueries = Role<TDesktopQueries>(Impl);
        ClipboardExchange = Role<TClipboardExchange>(Impl);
    }

    // Calls Visit(Name, Member) for every member, in declaration order; the start-up test
    // uses it to find hooks nobody installs.
    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("LineBuilding", LineBuilding);
        Visit("Pagination", Pagination);
        Visit("PageViewState", PageViewState);
        Visit("PagePainting", PagePainting);
        Visit("CaretGeometry", CaretGeometry);
        Visit("WordIndexing", WordIndexing);
        Visit("MainWindowRefresh", MainWindowRefresh);
        Visit("CommandSink", CommandSink);
        Visit("ProgressReport", ProgressReport);
        Visit("OpenDocList", OpenDocList);
        Visit("DocWindowFactory", DocWindowFactory);
        Visit("UserPrompts", UserPrompts);
        Visit("DesktopQueries", DesktopQueries);
        Visit("ClipboardExchange", ClipboardExchange);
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

private:
    template <class TRole, class TImpl> static TRole* Role(TImpl* Impl) {
        if constexpr (std::is_convertible_v<TImpl*, TRole*>)
            return Impl;
        else
            return nullptr;
    }
};

// The installed hooks (all empty until the start-up root installs them).
const TDocumentHooks& DocumentHooks();
// Replaces the whole set; tests keep the previous set and put it back.
void SetDocumentHooks(const TDocumentHooks& Hooks);

} // namespace mv
