// The commands that change embedded objects as undoable edits: new sizes and scales for
// objects (opcode 23), and fitting a new picture to the page before it goes into the text.
#include <algorithm>
#include <any>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/ObjectCommands.h"

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/FormatSteps.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "document/PictureImages.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/SystemRoutines.h"

namespace mv {

// Changes the size, scale and colours of embedded objects. FormatObjects and ReduceObjectColors
// build one step for each object that needs changing, run it with Redo and pass it to
// AddSubOperation, so the document is already changed when the step joins the open operation.
// FitPictureToPage works differently: it writes the scales straight into the picture and records
// nothing. The two Op functions unpack the call's arguments, return false when a record has the
// wrong type, and leave the work to the TDoc methods.
TObjectFormat ObjectFormatOf(const TDocObject& Object) {
    return TObjectFormat{Object.Width, Object.Height, Object.ScaleX, Object.ScaleY,
                         Object.LockAspect};
}

// Formats and objects are paired by position, and the longer list's surplus is ignored: three
// formats for two objects change two objects. A null Objects means the selected objects, collected
// into a local vector that the pointer is then turned to.
void TDoc::FormatObjects(const std::vector<TObjectFormat>& Formats,
                         std::vector<TDocObject*>* Objects) {
    std::vector<TDocObject*> Selected;
    if (!Objects) {
        GetSelectedObjects(&Selected);
        Objects = &Selected;
    }
    const size_t Count = std::min(Objects->size(), Formats.size());
    for (size_t I = 0; I < Count; ++I) {
        TDocObject* Object = (*Objects)[I];
        const TObjectFormat& F = Formats[I];
        // An object that already has all five values gets no step, so repeating the same request
        // adds nothing to the undo history.
        if (!Object || ObjectFormatOf(*Object) == F) continue;
        auto Step = std::make_unique<TFormatObjectOperation>(
            this, Object,
            std::array<int32_t, 5>{F.Width, F.Height, F.ScaleX, F.ScaleY, F.LockAspect},
            Object->Par);
        // Redo does the actual change. AddSubOperation then takes ownership, and with no operation
        // open it drops the step while the change stays.
        Step->Redo();
        AddSubOperation(std::move(Step));
    }
    KeepSelectionInUpdate(*this);
}

namespace {

// The column (0-based) of the page column that shows the caret's line; -1 when that line is
// not placed on a page.
int32_t CaretLineColumn(TDoc& Doc, int32_t CaretPar) {
    const TPar& P = Doc.Par(CaretPar);
    if (P.LineCount() == 0) return -1;
    // The clamp keeps the index valid for Lines whatever FindLine returns; the test above has
    // ensured there is at least one line.
    const int32_t Line =
        std::clamp(P.FindLine(Doc.Caret.Char, Doc.Caret.Line, false), 0, P.LineCount() - 1);
    const TLine& L = *P.Lines[size_t(Line)];
    return L.Page ? L.Column : -1;
}

} // namespace

// Sets one percentage for both axes, from 1 to 100, so the picture keeps its proportions and is
// never enlarged. Width and Height stay as they are. Without a page setup, or with a size of zero
// or less, which could not serve as a divisor below, the picture is left untouched.
void TDoc::FitPictureToPage(TDocObject& Picture) {
    const int32_t CaretPar = std::clamp(Caret.Par, 0, std::max(0, ParCount() - 1));
    TSection* Setup = ParCount() > 0 ? PageSetupSectionOfPar(CaretPar) : nullptr;
    if (!Setup || Picture.Width <= 0 || Picture.Height <= 0) return;
    const TPageSetup& Page = Setup->PageSetup;
    int32_t W =
        Page.TextWidth > 0 ? Page.TextWidth : Page.PageWidth - Page.LeftMargin - Page.RightMargin;
    // In a section of several columns (not in a header or footer) the picture fits the column
    // of the caret's line; with a selection, or while that line is on no page yet, the widest
    // column.
    const TSection* Section = SectionOfPar(CaretPar);
    if (Section && StoryOfPar(CaretPar) == 0 && Section->Format.ColumnCount > 1) {
        const int32_t Count = std::min(Section->Format.ColumnCount, MaxSectionColumns);
        // With -1 no index in the loop matches, so the loop runs through all columns and keeps the
        // widest.
        const int32_t Column = HasSelection() ? -1 : CaretLineColumn(*this, CaretPar);
        int32_t Widest = 0;
        for (int32_t I = 0; I < Count; ++I) {
            TColumnEntry C{};
            CalcColumnPlacement(Section->Format, Page, I, C);
            // The caret's column replaces the maximum found so far, even when an earlier column
            // was wider: with widths 5000 and 3000 and the caret in column 1, the result is 3000.
            if (I == Column) {
                Widest = C.Width;
                break;
            }
            Widest = std::max(Widest, C.Width);
        }
        if (Widest > 0) W = Widest;
    }
    const int32_t H = Page.PageHeight - Page.TopMargin - Page.BottomMargin;
    // Example: W 9000 and H 12000 with a picture of 12000 by 20000 give 75 and 60, so the scale is
    // 60. If the margins use up the page and H is zero or negative, the lower limit of 1 applies.
    const int32_t ScaleW = std::min(100, MulDiv(W, 100, Picture.Width));
    const int32_t ScaleH = std::min(100, MulDiv(H, 100, Picture.Height));
    const int32_t Scale = std::max(1, std::min(ScaleW, ScaleH));
    Picture.ScaleX = Scale;
    Picture.ScaleY = Scale;
}

// Returns false only when no reducer is installed or Level is above 7. Objects that are skipped or
// fail do not change the result, so true can also mean that nothing was altered.
bool TDoc::ReduceObjectColors(uint8_t Level) {
    const auto Reduce = DocumentHooks().ReducePictureColors;
    if (!Reduce || Level > 7) return false;
    // Level 0 gives 2 colours, level 3 gives 16 and level 7 gives 256.
    const int32_t Target = 1 << (Level + 1);
    std::vector<TDocObject*> Objects;
    GetSelectedObjects(&Objects);
    TProgressReport& Shell = ProgressReport();
    bool Progress = false;
    for (size_t N = 0; N < Objects.size(); ++N) {
        TDocObject* Object = Objects[N];
        if (!Object || !Object->Image || Object->Image->GetColorCount() <= Target) continue;
        platform::TBitmap Source;
        if (!PictureAsBitmap(*Object->Image, Source)) continue;
        if (Source.PixelFormat() != platform::TPixelFormat::pf24bit)
            Source.SetPixelFormat(platform::TPixelFormat::pf24bit);
        // The previous picture's report is closed only when the next one starts. A failed
        // reduction can therefore just continue, and the call after the loop closes whichever
        // report is still open.
        if (Progress) Shell.EndProgress(true);
        Shell.BeginProgress(Source.Height() * 2, Objects.size() == 1
                                                     ? std::string("Processing image ...")
                                                     : "Processing image " + std::to_string(N + 1) +
                                                           " of " + std::to_string(Objects.size()) +
                                                           " ...");
        Progress = true;
        platform::TBitmap Reduced;
        if (!Reduce(Source, Level, Reduced, [&](int32_t Rows) { Shell.SetProgress(Rows); }))
            continue;
        // A JPEG picture stays JPEG, at a quality that suits the fewer colours, when that is
        // strictly smaller than the PNG of the reduced picture.
        std::vector<uint8_t> Jpeg;
        if (!Object->Image->JpegData.empty() && DocumentHooks().EncodeJpeg) {
            // Levels 0 to 3 use quality 40, levels 4 and 5 use 50, and levels 6 and 7 use 60.
            const int Quality = Level < 4 ? 40 : Level < 6 ? 50 : 60;
            platform::TBitmap Decoded;
            try {
                // When the JPEG is kept, Reduced becomes the bitmap decoded from it, so that the
                // pixels shown match the stored bytes. An empty Jpeg means the reduced bitmap is
                // used alone.
                if (!DocumentHooks().EncodeJpeg(Reduced, Quality, Jpeg, Decoded) ||
                    Jpeg.size() >= EncodePicturePng(Reduced).size())
                    Jpeg.clear();
                else
                    Reduced = std::move(Decoded);
            } catch (const std::exception&) {
                // The encoder may have thrown after filling part of the buffer. Clearing it lets
                // the edit go on with the reduced bitmap.
                Jpeg.clear();
            }
        }
        // The result goes into a new image object owned by the step; the object's present image is
        // not written to while this one is being built.
        auto Image = std::make_unique<TDocObjectImage>(Object);
        Image->Kind = 1;
        Image->IsPacked = 0;
        Image->JpegData = std::move(Jpeg);
        Image->Bitmap = std::make_unique<TDecodedBitmap>(std::move(Reduced));
        Image->ColorCount = Target;
        auto Step = std::make_unique<TChangeObjectImageOperation>(this, Object, std::move(Image),
                                                                  Object->Par);
        Step->Redo();
        AddSubOperation(std::move(Step));
    }
    if (Progress) Shell.EndProgress(true);
    KeepSelectionInUpdate(*this);
    return true;
}

bool OpReducePictureColors(TDoc& D, TOpCall& C) {
    return D.ReduceObjectColors(C.Args.Get<uint8_t>(0));
}

bool OpFormatPictures(TDoc& D, TOpCall& C) {
    const auto* Request = std::any_cast<TFormatObjectsRequest>(&C.Args.Get<std::any>(0));
    if (!Request) return false;
    if (C.Args.IsNil(1)) {
        D.FormatObjects(Request->Formats, nullptr);
        return true;
    }
    const auto* List = std::any_cast<TFormatObjectsList>(&C.Args.Get<std::any>(1));
    if (!List) return false;
    // FormatObjects takes a pointer to a modifiable vector, while the request is const, hence the
    // copy.
    std::vector<TDocObject*> Objects = List->Objects;
    D.FormatObjects(Request->Formats, &Objects);
    return true;
}

} // namespace mv
