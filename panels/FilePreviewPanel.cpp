/*
 * Previews the file selected in an open or save dialog as rendered pages, as a page of its
 * properties or as a scaled picture. ShowPreview is the way in: it calls Rebuild when the file or
 * the mode has changed, and Rebuild loads through FPreviewer or LoadPicture and sets FValid only
 * once there is something to draw. Document pages are rendered in order and on demand by
 * ScaledPage, which painting and the wheel reach through ReachDown, and the scroll range is
 * recomputed as pages are added. FValid and FLastFile together decide whether the present preview
 * may be kept. InstallFileDialogPanels hands the dialogs a factory for the panel.
 */
#include "panels/FilePreviewPanel.h"

#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "formats/images/ResampleImage.h"
#include "foundation/Colors.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocPreviewForm.h"
#include "panels/FolderHistoryForm.h"
#include "panels/ImagePreviewForm.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Picture.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/DocDispatcher.h"

namespace mv {

namespace {

constexpr const char* NoneText = "(None)";
// The position in this list is the mode number: the combo's item index goes straight to
// ModeChange, and the code tests for 0 to 3, so the order must not change.
constexpr const char* ModeTexts[] = {"No preview", "Readable preview", "Page layout preview",
                                     "Document properties"};
constexpr int32_t ModeComboWidth = 130;
// The toolbar image the Preview button shows.
constexpr int32_t PreviewButtonImage = 290;
constexpr int32_t PreviewButtonWidth = 23;
constexpr int32_t TopRowHeight = 24;
// The space between two pages of a document.
constexpr int32_t GapBetweenPages = 6;

std::string PropertyText(const WideString& Value) {
    return platform::WideToUtf8(Value);
}

std::string DateText(TDateTime When) {
    return platform::WideToUtf8(FormatDateTimeLocale(u"ddddd ttttt", 0, When));
}

// The properties page: 7-pixel margins, as tall as a page may be, the labels hanging 1728
// twips left of their values in 9-point type.
constexpr int32_t PropertyMarginTwips = 7 * 15;
constexpr int32_t PropertyPageHeight = 31680;
constexpr int32_t PropertyHangTwips = 1728;
// RTF counts font sizes in half points, so 18 gives the 9 points.
constexpr int32_t PropertyFontSize = 18;
// 1440 twips to the inch at 96 pixels to the inch.
constexpr int32_t TwipsPerPixel = 15;

// Text as RTF: the group and escape characters escaped, tabs and line ends as their control
// words, everything beyond ASCII as a Unicode control word.
std::string RtfEscaped(const std::string& Utf8) {
    // UTF-16 is needed because an RTF Unicode control word carries one 16-bit unit; a character
    // beyond that range comes out as two words, one for each surrogate.
    const std::u16string Text = platform::Utf8ToWide(Utf8);
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t Ch = Text[I];
        if (Ch == u'\\' || Ch == u'{' || Ch == u'}') {
            Out += '\\';
            Out += char(Ch);
        } else if (Ch == u'\t') {
            Out += "\\tab ";
        } else if (Ch == u'\r' || Ch == u'\n') {
            // A CR LF pair is one line end, so the LF is stepped over; a CR or LF alone counts as
            // well.
            if (Ch == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
            Out += "\\line ";
        } else if (Ch >= 0x20 && Ch < 0x80) {
            Out += char(Ch);
        } else if (Ch >= 0x80) {
            // RTF takes the number as a signed 16-bit value: U+2022 becomes 8226, but U+FF21
            // (65313) becomes -223. The question mark is what a reader without Unicode shows
            // instead. Control characters below 0x20 other than tab and line ends match no branch
            // and are dropped.
            Out += "\\u" + std::to_string(int16_t(Ch)) + "?";
        }
    }
    return Out;
}

// One property: the label and a tab in bold dark blue (colour 1), then the value, or "(None)"
// in silver (colour 2) when there is none, then an empty line.
void AddPropertyLine(std::string& Rtf, const std::string& Label, const std::string& Value) {
    // The label and the value each get a group of their own, so bold and colour end at the closing
    // brace. The trailing space ends the last control word and is not part of the text.
    const std::string Plain = "\\plain\\f0\\fs" + std::to_string(PropertyFontSize) + " ";
    Rtf += "{" + Plain + "\\b\\cf1 " + RtfEscaped(Label) + "\\tab}";
    if (Value.empty())
        Rtf += "{" + Plain + "\\cf2 " + NoneText + "}";
    else
        Rtf += "{" + Plain + RtfEscaped(Value) + "}";
    Rtf += "\\par\\par ";
}

// A file the dialog may point at that is no document to load: nothing, a pattern typed into
// the name box, a folder or a file gone meanwhile.
bool Previewable(const std::string& FileName) {
    if (FileName.empty() || FileName.find_first_of("*?") != std::string::npos) return false;
    // With an error code the query reports a missing or unreachable file as false instead of
    // throwing.
    std::error_code Ec;
    return std::filesystem::is_regular_file(FileName, Ec);
}

} // namespace

// Writes the lines as RTF text and loads that into a new document, so the properties are wrapped
// and rendered by the same code as any previewed document.
std::unique_ptr<TDoc> BuildPropertiesDocument(const std::vector<TPropertyLine>& Lines,
                                              int32_t PageWidth) {
    std::string Font =
        FontManager ? FontManager->GetRegFontName(DefaultCharFormat.Font) : std::string();
    if (Font.empty()) Font = "Arial";
    // The lower bound leaves room for the label column and a value column as wide: 210 + 3456 =
    // 3666 twips. A width of 200 pixels is 3000 twips and is raised to that; ScaledPage then
    // shrinks the page to the panel.
    const int32_t Width = std::clamp(
        PageWidth * TwipsPerPixel, 2 * PropertyMarginTwips + 2 * PropertyHangTwips, MaxPageExtent);
    const std::string Hang = std::to_string(PropertyHangTwips);
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 " + RtfEscaped(Font) +
                      ";}}{\\colortbl;\\red0\\green0\\blue128;\\red192\\green192\\blue192;}";
    Rtf += "\\paperw" + std::to_string(Width) + "\\paperh" + std::to_string(PropertyPageHeight);
    for (const char* Side : {"l", "r", "t", "b"})
        Rtf += std::string("\\marg") + Side + std::to_string(PropertyMarginTwips);
    // The left indent moves the whole paragraph in, the negative first-line indent pulls the label
    // back to the margin, and the tab stop at the same distance puts the value where its wrapped
    // lines begin.
    Rtf += "\\pard\\li" + Hang + "\\fi-" + Hang + "\\tx" + Hang + " ";
    for (const TPropertyLine& L : Lines)
        AddPropertyLine(Rtf, L.Label, L.Value);
    Rtf += "}";
    auto Doc = std::make_unique<TDoc>(true);
    DocFiles(*Doc).NoProgress = true;
    if (!LoadRtfText(*Doc, Rtf)) return nullptr;
    return Doc;
}

// The dialog is kept by reference and read at each mode query and load, so it must outlive the
// panel.
TFilePreviewPanel::TFilePreviewPanel(TFileDialogExtras& Dialog)
    : platform::TPanel(nullptr), FDialog(Dialog) {
    SetBevelOuter(platform::bvNone);
    SetBounds(0, 0, 260, 300);
    // The top row: the mode combo (the picture's size in a picture dialog) and the Preview
    // button at its right end, shown while there is something to show full size.
    auto* TopRow = new TPanel(this);
    TopRow->SetParent(this);
    TopRow->SetBevelOuter(platform::bvNone);
    TopRow->SetAlign(platform::alTop);
    TopRow->SetHeight(TopRowHeight);
    PreviewBtn = new TSpeedButton(this);
    PreviewBtn->SetParent(TopRow);
    PreviewBtn->SetWidth(PreviewButtonWidth);
    PreviewBtn->SetAlign(platform::alRight);
    PreviewBtn->SetHint("Preview");
    PreviewBtn->SetShowHint(true);
    const platform::TBitmapPixels Glyph = BoardGlyph(PreviewButtonImage);
    if (Glyph.Empty())
        PreviewBtn->SetCaptionW(u"\u2922");
    else
        PreviewBtn->SetGlyph(Glyph);
    PreviewBtn->SetVisible(false);
    PreviewBtn->OnClick = [this](TObject*) { ShowLargePreview(); };
    ModeCombo = new TComboBox(this);
    ModeCombo->SetParent(TopRow);
    ModeCombo->SetStyle(csDropDownList);
    for (const char* T : ModeTexts)
        ModeCombo->Items().Add(T);
    // Set before OnChange is attached, so that choosing the initial entry cannot start a preview.
    ModeCombo->SetItemIndex(Mode());
    ModeCombo->SetWidth(ModeComboWidth);
    ModeCombo->OnChange = [this](TObject*) { ModeChange(ModeCombo->ItemIndex()); };
    ModeCombo->SetVisible(!IsPictureDialog());
    InfoLabel = new TLabel(this);
    InfoLabel->SetParent(TopRow);
    InfoLabel->SetAlign(platform::alClient);
    InfoLabel->SetVisible(IsPictureDialog());
    ScrollBar = new platform::TScrollBar(this);
    ScrollBar->SetParent(this);
    ScrollBar->SetKind(platform::sbVertical);
    ScrollBar->SetWidth(platform::ScrollBarWidth());
    ScrollBar->SetAlign(platform::alRight);
    ScrollBar->SetVisible(false);
    // Scrolling only asks for a repaint; PaintPreview reads the position and makes the pages that
    // have come into view.
    ScrollBar->OnChange = [this](TObject*) { PaintBox->Invalidate(); };
    PaintBox = new TPaintBox(this);
    PaintBox->SetParent(this);
    PaintBox->SetAlign(platform::alClient);
    PaintBox->OnPaint = [this](TObject*) { PaintPreview(); };
    PaintBox->OnDblClick = [this](TObject*) { ShowLargePreview(); };
    // Shared by the paint box and the scroll bar, so the wheel works the same over both.
    const auto Wheel = [this](TObject*, platform::TShiftState, int Delta, TPoint, bool& Handled) {
        WheelScroll(Delta, Handled);
    };
    PaintBox->OnMouseWheel = Wheel;
    ScrollBar->OnMouseWheel = Wheel;
}

TFilePreviewPanel::~TFilePreviewPanel() = default;

// A picture dialog has no mode combo to turn the preview off, so the stored mode is ignored there.
bool TFilePreviewPanel::Shows() const {
    return IsPictureDialog() || Mode() != 0;
}

int32_t TFilePreviewPanel::Mode() const {
    // Without a stored option the mode is readable (1). A stored value out of range is brought to
    // the nearest mode, so 7 counts as 3.
    return FDialog.PreviewMode ? std::clamp(*FDialog.PreviewMode, 0, 3) : 1;
}

void TFilePreviewPanel::ModeChange(int32_t NewMode) {
    NewMode = std::clamp(NewMode, 0, 3);
    // Compared before the option is overwritten, because Mode() reads that option. Clearing FValid
    // is what makes ShowPreview rebuild although the file name is the same.
    if (NewMode != Mode()) FValid = false;
    if (FDialog.PreviewMode) *FDialog.PreviewMode = NewMode;
    if (ModeCombo->ItemIndex() != NewMode) ModeCombo->SetItemIndex(NewMode);
    ShowPreview(FLastFile);
}

// Drops only the name and the validity; the next ShowPreview rebuilds or frees the contents, even
// for the same file.
void TFilePreviewPanel::Forget() {
    FLastFile.clear();
    FValid = false;
}

void TFilePreviewPanel::ShowPreview(const std::string& FileName) {
    // A call that arrives while another is still loading or updating the controls is dropped, so
    // the pages and documents are not replaced under the running one.
    if (FBusy) return;
    FBusy = true;
    if (!Shows() || FileName.empty()) {
        // Nothing is loaded while the preview is off, but a preview made for another file must not
        // come back as valid when it is turned on again.
        if (FileName != FLastFile) FValid = false;
    } else if (FileName != FLastFile || !FValid || !Previewable(FileName)) {
        // Also reached for an unchanged file that has gone meanwhile: Rebuild then clears the
        // contents and leaves FValid false.
        Rebuild(FileName);
    }
    // Stored before UpdateControls, which reads the file's size under this name.
    FLastFile = FileName;
    if (!FValid || !Shows()) {
        FPages.clear();
        FPreviewer.Unload();
        FProperties.clear();
        FPicture.reset();
        FScaled.reset();
    }
    UpdateControls();
    UpdateScrollBar();
    PaintBox->Invalidate();
    FBusy = false;
}

void TFilePreviewPanel::UpdateControls() {
    const bool Valid = FValid && Shows();
    // The button follows ShowLargePreview: it is hidden where that call would do nothing, as for
    // properties. The label reads like " (640x480), " followed by the file size, and is empty for
    // documents.
    PreviewBtn->SetVisible(Valid && (IsPictureDialog() || Mode() != 3));
    std::string Info;
    if (Valid && FPicture) {
        std::string Size;
        FileSizeText(FLastFile, Size);
        Info = " (" + std::to_string(FPicture->Width()) + "x" + std::to_string(FPicture->Height()) +
               "), " + Size;
    }
    InfoLabel->SetCaption(Info);
}

bool TFilePreviewPanel::LoadPicture(const std::string& FileName) {
    // A picture its reader cannot read, or one without pixels, shows nothing.
    try {
        platform::TPicture Read;
        Read.LoadFromFile(FileName);
        if (!Read.Graphic() || Read.Width() <= 0 || Read.Height() <= 0) return false;
        // Whatever kind of graphic was read is copied into a 24-bit bitmap, the format ScaledToFit
        // can resample without a further copy. FPicture is replaced only after all checks have
        // passed.
        auto Bits = std::make_unique<platform::TBitmap>();
        Bits->Assign(*Read.Graphic());
        Bits->SetPixelFormat(platform::TPixelFormat::pf24bit);
        if (Bits->Width() <= 0 || Bits->Height() <= 0) return false;
        FPicture = std::move(Bits);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Scales from the full-size FPicture each time, so repeated resizing loses no quality. The area is
// remembered even when the picture fits and FScaled stays null; otherwise PaintPreview would call
// this at each paint.
void TFilePreviewPanel::ScalePicture() {
    const int32_t AW = std::max(2, PaintBox->Width() - 4), AH = std::max(2, PaintBox->Height() - 4);
    FScaledForWidth = AW;
    FScaledForHeight = AH;
    FScaled = FPicture ? ScaledToFit(*FPicture, AW, AH) : nullptr;
}

void TFilePreviewPanel::ShowLargePreview() {
    if (!FValid || !Shows() || FLastFile.empty()) return;
    if (IsPictureDialog()) {
        if (!FPicture) return;
        platform::TDeviceContext Image(FPicture->Width(), FPicture->Height());
        FPicture->Draw(Image, TRect{0, 0, FPicture->Width(), FPicture->Height()});
        ShowImagePreview(Image, FLastFile, true);
        return;
    }
    if (Mode() == 3) return;
    // The full-size document is kept under its file name, so a second click on the same file needs
    // no loading. A loader of its own leaves FPreviewer's document in place, from which further
    // pages are still rendered.
    if (!FLargeDoc || FLargeFile != FLastFile) {
        // Document and name are cleared together before loading, so a failed load cannot leave the
        // old document behind.
        FLargeDoc.reset();
        FLargeFile.clear();
        TDocPreviewer Loader;
        if (!Loader.LoadFile(FLastFile, FDialog.PreviewFormat())) return;
        FLargeDoc = Loader.Release();
        FLargeFile = FLastFile;
    }
    ShowDocPreview(*FLargeDoc);
}

void TFilePreviewPanel::Rebuild(const std::string& FileName) {
    // Everything is reset before the first check, so each early return leaves an empty, invalid
    // preview. FValid turns true only at the end, or when a picture has loaded.
    FValid = false;
    FPages.clear();
    FPagesHeight = 0;
    FAllPages = false;
    ScrollBar->SetParams(0, 0, 0, false);
    FProperties.clear();
    FPicture.reset();
    FScaled.reset();
    FPreviewer.Unload();
    if (!Previewable(FileName)) return;
    if (IsPictureDialog()) {
        FValid = LoadPicture(FileName);
        if (FValid) ScalePicture();
        return;
    }
    if (!FPreviewer.LoadFile(FileName, FDialog.PreviewFormat(), Mode() == 3)) return;
    TDoc& Doc = *FPreviewer.Document();
    // Opening the file right after previewing it asks no second time for its password.
    GetDocDispatcher().RememberPreviewed(FileName, DocFiles(Doc).EncPassword);
    if (Mode() == 3) {
        // The loaded document's properties, shown as a small document of their own as wide as
        // the area beside the scroll bar, so that long values wrap under their labels.
        std::vector<TPropertyLine> Lines;
        // Lines keeps an empty value empty, so that AddPropertyLine can set its placeholder in
        // silver; FProperties stores the placeholder text itself.
        auto Add = [&](const char* Label, const std::string& Value) {
            Lines.push_back({Label, Value});
            FProperties.emplace_back(Label, Value.empty() ? std::string(NoneText) : Value);
        };
        Add("Title:", PropertyText(Doc.Title));
        Add("Subject:", PropertyText(Doc.Subject));
        Add("Author:", PropertyText(Doc.Author));
        Add("Keywords:", PropertyText(Doc.Keywords));
        Add("Comment:", PropertyText(Doc.Comments));
        Add("Created on:", Doc.Created > 0 ? DateText(Doc.Created) : std::string());
        // The change date is listed only when it is later than the creation date.
        if (Doc.Changed > 0 && Doc.Changed > Doc.Created)
            Add("Last modified on:", DateText(Doc.Changed));
        if (!Doc.LastSavedBy.empty()) Add("Last modified by:", PropertyText(Doc.LastSavedBy));
        // Once shown, the bar takes its width from the paint box; while hidden, that width is
        // subtracted in advance. A box of 260 with a hidden bar of 17 gives 243, and a page 233
        // pixels wide.
        const int32_t Beside = PaintBox->Width() - (ScrollBar->Visible() ? 0 : ScrollBar->Width());
        // Lines holds copies of the property texts, so the loaded document may be replaced here.
        // Doc must not be used after this call.
        FPreviewer.Adopt(BuildPropertiesDocument(Lines, Beside - 4 - 6));
    }
    // Readable: the text wrapped to the area at 100 %.
    if (Mode() == 1)
        FPreviewer.MakeReadable(PaintBox->Width() -
                                (ScrollBar->Visible() ? 0 : ScrollBar->Width()));
    // The first page now, the others as the scroll bar reaches them.
    if (!ScaledPage(0)) {
        FPreviewer.Unload();
        return;
    }
    FValid = true;
}

// Pages are made strictly one after another: a lower index returns the stored page, the next one
// is rendered, and one further on gives null. The first page that cannot be rendered marks the
// end, and no more are asked for.
const platform::TDeviceContext* TFilePreviewPanel::ScaledPage(size_t Index) {
    if (Index < FPages.size()) return FPages[Index].get();
    if (FAllPages || Index > FPages.size()) return nullptr;
    std::unique_ptr<platform::TDeviceContext> Page = FPreviewer.RenderPage(int32_t(Index));
    if (!Page) {
        FAllPages = true;
        return nullptr;
    }
    const int32_t PW = Page->Width(), PH = Page->Height();
    // The area left beside the scroll bar, shown or about to be.
    const int32_t Beside = PaintBox->Width() - (ScrollBar->Visible() ? 0 : ScrollBar->Width());
    const int32_t AW = std::max(2, Beside - 4), AH = std::max(2, PaintBox->Height() - 4);
    // Readable: the page as wide as the area; page layout: the whole page in the area.
    double Factor = double(AW) / PW;
    // The smaller ratio wins, so the whole page fits. For a page of 794 x 1123 in an area of 236 x
    // 270 the ratios are 0.297 and 0.240, which gives 191 x 270.
    if (Mode() == 2) Factor = std::min(Factor, double(AH) / PH);
    // The properties page is made to fit the area at 100 %.
    if (Mode() == 3) Factor = std::min(Factor, 1.0);
    const int32_t W = std::max(2, int32_t(PW * Factor + 0.5));
    const int32_t H = std::max(2, int32_t(PH * Factor + 0.5));
    auto Scaled = std::make_unique<platform::TDeviceContext>(W, H);
    Scaled->StretchBlt(TRect{0, 0, W, H}, *Page, TRect{0, 0, PW, PH});
    // Counts a gap after each page, the last one too, matching the steps PaintPreview takes down
    // the column.
    FPagesHeight += H + GapBetweenPages;
    FPages.push_back(std::move(Scaled));
    return FPages.back().get();
}

void TFilePreviewPanel::ReachDown(int32_t Bottom) {
    // The condition does the work, adding one page a turn. With pages of 270 plus the gap of 6, a
    // Bottom of 600 stops after three pages, at 828.
    while (FPagesHeight < Bottom && ScaledPage(FPages.size())) {
    }
    UpdateScrollBar();
}

void TFilePreviewPanel::UpdateScrollBar() {
    const bool Documents = FValid && !IsPictureDialog() && Mode() != 0;
    ScrollBar->SetVisible(Documents);
    if (!Documents) return;
    const int32_t H = std::max(1, PaintBox->Height());
    ScrollBar->SetSmallChange(std::max(1, H * 5 / 100));
    ScrollBar->SetLargeChange(std::max(1, H * 90 / 100));
    ScrollBar->SetPageSize(H);
    // Pages not made yet count as one more page, so that the bar can reach them.
    int32_t Max = FPagesHeight;
    // The last page's height serves as the guess for the next. One page of 270 in an area of 274
    // gives a range of 2 x 276 = 552, so the bar can move to 278; when no page follows, the extra
    // is dropped.
    if (!FAllPages && !FPages.empty()) Max += FPages.back()->Height() + GapBetweenPages;
    // Keeps Max - H from going negative, which the clamp of the position below relies on. That
    // clamp pulls the position back when the range has shrunk.
    Max = std::max(Max, H);
    ScrollBar->SetParams(std::clamp(ScrollBar->Position(), 0, Max - H), 0, Max, false);
}

void TFilePreviewPanel::WheelScroll(int WheelDelta, bool& Handled) {
    if (!ScrollBar->Visible()) return;
    Handled = true;
    // Pages are made ahead of the move, because the new position is limited by the bar's maximum,
    // which grows only with the pages.
    ReachDown(ScrollBar->Position() + 2 * PaintBox->Height());
    ScrollBar->SetPosition(
        PreviewWheelPosition(ScrollBar->Position(), WheelDelta, platform::WheelScrollLines(),
                             ScrollBar->SmallChange(), ScrollBar->Max(), ScrollBar->PageSize()));
}

int32_t PreviewWheelPosition(int32_t Position, int WheelDelta, int32_t Lines, int32_t SmallChange,
                             int32_t Max, int32_t PageSize) {
    // A line count of zero or less is taken as one. With a delta of -120, 3 lines and a small
    // change of 15, position 100 becomes 145; the 64-bit arithmetic keeps large products from
    // overflowing before the clamp.
    const int64_t Steps = int64_t(WheelDelta / 120) * std::max(1, Lines);
    const int64_t Moved = int64_t(Position) - Steps * SmallChange;
    return int32_t(std::clamp<int64_t>(Moved, 0, std::max(0, Max - PageSize)));
}

void TFilePreviewPanel::PaintPreview() {
    if (IsPictureDialog()) {
        // The scaled copy follows the panel's size.
        if (FPicture && (FScaledForWidth != std::max(2, PaintBox->Width() - 4) ||
                         FScaledForHeight != std::max(2, PaintBox->Height() - 4)))
            ScalePicture();
        // The scaled copy is smaller than the box, so DrawPictureFitted draws it as it is. An
        // invalid preview passes null and gets the "(None)" text.
        DrawPictureFitted(FValid ? (FScaled ? FScaled.get() : FPicture.get()) : nullptr, *PaintBox);
        return;
    }
    TCanvas& C = PaintBox->Canvas();
    const int32_t W = PaintBox->Width(), H = PaintBox->Height();
    const bool Shows = FValid && Mode() != 0;
    C.Brush().Color = Shows ? TColor(clWindow) : TColor(clBtnFace);
    C.FillRect(TRect{0, 0, W, H});
    if (!Shows) {
        C.Font().SetColor(clWindowText);
        const int32_t TW = C.TextWidth(u"(None)");
        C.TextOutA((W - TW) / 2, (H - 14) / 2, NoneText);
        return;
    }
    if (!FPages.empty()) {
        // The pages that meet the visible band of the column, made as the band reaches them.
        const int32_t Top = ScrollBar->Position();
        ReachDown(Top + H);
        platform::TDeviceContext* DC = C.Handle();
        // The column starts 2 pixels below the top edge. Top was read before ReachDown, which may
        // have shortened the range, so it is limited again here.
        int32_t Y = 2 - std::clamp(Top, 0, std::max(0, ScrollBar->Max() - ScrollBar->PageSize()));
        for (const auto& Page : FPages) {
            if (Y >= H) break;
            // Pages wholly above the area are skipped but still advance Y. A narrower page is
            // centred; a wider one is cut at the right edge.
            if (DC && Y + Page->Height() > 0)
                DC->BitBlt((W - std::min(W, Page->Width())) / 2, Y, std::min(W, Page->Width()),
                           Page->Height(), *Page, 0, 0);
            Y += Page->Height() + GapBetweenPages;
        }
    }
}

std::unique_ptr<platform::TBitmap> ScaledToFit(const platform::TBitmap& Picture, int32_t Width,
                                               int32_t Height) {
    const int32_t PW = Picture.Width(), PH = Picture.Height();
    // Null also stands for sizes that cannot be scaled, so callers fall back to the picture
    // itself.
    if (PW <= 0 || PH <= 0 || Width <= 0 || Height <= 0) return nullptr;
    if (PW <= Width && PH <= Height) return nullptr;
    // Dividing both sides by the larger ratio keeps the proportions: 1000 x 500 into 200 x 200 has
    // ratios 5 and 2.5 and becomes 200 x 100. A very thin picture, 3000 x 3, would round to a
    // height of 0 and is raised to 2.
    const double Factor = std::max(double(PH) / Height, double(PW) / Width);
    auto Scaled = std::make_unique<platform::TBitmap>();
    Scaled->SetPixelFormat(platform::TPixelFormat::pf24bit);
    Scaled->SetSize(std::max(2, int32_t(PW / Factor + 0.5)),
                    std::max(2, int32_t(PH / Factor + 0.5)));
    if (Picture.PixelFormat() == platform::TPixelFormat::pf24bit) {
        ResampleBitmap(Picture, *Scaled);
    } else {
        // The source is const, so another pixel format is converted in a copy.
        platform::TBitmap Bits(Picture);
        Bits.SetPixelFormat(platform::TPixelFormat::pf24bit);
        ResampleBitmap(Bits, *Scaled);
    }
    return Scaled;
}

void DrawPictureFitted(const platform::TBitmap* Picture, platform::TPaintBox& Box) {
    TCanvas& C = Box.Canvas();
    const int32_t W = Box.Width(), H = Box.Height();
    C.Brush().Color = clBtnFace;
    C.FillRect(TRect{0, 0, W, H});
    if (!Picture || Picture->Width() <= 0) {
        C.Font().SetColor(clWindowText);
        const int32_t TW = C.TextWidth(u"(None)");
        C.TextOutA((W - TW) / 2, (H - 14) / 2, NoneText);
        return;
    }
    platform::TDeviceContext* DC = C.Handle();
    if (!DC) return;
    // Scaled must live until the drawing is done, since Shown may refer to it.
    std::unique_ptr<platform::TBitmap> Scaled = ScaledToFit(*Picture, W, H);
    const platform::TBitmap& Shown = Scaled ? *Scaled : *Picture;
    const int32_t X = (W - Shown.Width()) / 2, Y = (H - Shown.Height()) / 2;
    Shown.Draw(*DC, TRect{X, Y, X + Shown.Width(), Y + Shown.Height()});
}

void InstallFileDialogPanels() {
    TFileDialogHooks Hooks;
    // Each call makes a new panel that belongs to the caller and refers to the dialog passed in.
    Hooks.Preview = [](TFileDialogExtras& Dialog) -> std::unique_ptr<TFilePreviewHost> {
        return std::make_unique<TFilePreviewPanel>(Dialog);
    };
    Hooks.EditFolderHistory = [](TFileList& History) {
        return ShowEditFolderHistoryDialog(History);
    };
    SetFileDialogHooks(std::move(Hooks));
}

} // namespace mv
