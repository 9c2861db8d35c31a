// Fonts, colours, cursors and the canvas of the window layer. A canvas draws into a device
// context of the drawing layer; custom-painted controls get one bound to their off-screen
// image, which is then shown in the window, so screen pixels and test pixels are the same.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/Classes.h"

namespace mv::platform {

// Named colours (system colours keep their index with the system-colour bit).
constexpr TColor clMaroon = RGBColor(128, 0, 0);
constexpr TColor clGreen = RGBColor(0, 128, 0);
constexpr TColor clOlive = RGBColor(128, 128, 0);
constexpr TColor clNavy = RGBColor(0, 0, 128);
constexpr TColor clPurple = RGBColor(128, 0, 128);
constexpr TColor clTeal = RGBColor(0, 128, 128);
constexpr TColor clGray = RGBColor(128, 128, 128);
constexpr TColor clSilver = RGBColor(192, 192, 192);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clLime = RGBColor(0, 255, 0);
constexpr TColor clYellow = RGBColor(255, 255, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);
constexpr TColor clFuchsia = RGBColor(255, 0, 255);
constexpr TColor clAqua = RGBColor(0, 255, 255);
constexpr TColor SysColor(TSysColorIndex i) {
    return static_cast<TColor>(clSystemColor | i);
}
constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> Items) {
        for (auto i : Items)
            FBits |= uint8_t(1u << i);
    }
    constexpr bool Contains(TFontStyle S) const { return FBits & (1u << S); }
    constexpr TFontStyles& operator<<(TFontStyle S) {
        FBits |= uint8_t(1u << S);
        return *this;
    }
    constexpr TFontStyles& operator>>(TFontStyle S) {
        FBits &= uint8_t(~(1u << S));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    uint8_t FBits = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description: face name, height in pixels (negative: character height without the
// internal leading; positive: cell height) or size in points at PixelsPerInch, styles,
// colour and character set. OnChange fires after each change.
class TFont : public TObject {
public:
    TFont();
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Points: -Height * 72 / PixelsPerInch, rounded.
    int Size() const;
    void SetSize(int Points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Charset() const { return FCharset; }
    void SetCharset(int Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value > 0 ? Value : 96; }
    void Assign(const TFont& Source);
    bool SameAs(const TFont& Other) const;
    // The drawing layer's request for this font.
    TLogFont LogFont() const;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    int FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch = 96;
};

// Canvas brush and pen styles (the drawing layer has its own numeric styles).
enum TCanvasBrushStyle { bsSolid, bsClear };
enum TCanvasPenStyle { psSolid, psDash, psDot, psClear };

struct TBrush {
    TColor Color = clWhite;
    TCanvasBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TCanvasPenStyle Style = psSolid;
};

// A drawing surface with the current font, brush and pen. The device context it draws on
// belongs to its control (or whoever bound it); Handle is null outside painting.
class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;
    TDeviceContext* Handle() const { return FHandle; }
    void SetHandle(TDeviceContext* DC) { FHandle = DC; }
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    TBrush& Brush() { return FBrush; }
    TPen& Pen() { return FPen; }
    // The area being painted, in the canvas's coordinates; everything outside it may be
    // dropped when the image reaches the window.
    TRect ClipRect() const { return FClipRect; }
    void SetClipRect(const TRect& R) { FClipRect = R; }
    // Fills R with the brush colour; nothing for a clear brush.
    void FillRect(const TRect& R);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect& R);
    // Outline with the pen, inside filled with the brush.
    void Rectangle(const TRect& R);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    // Text with the canvas font at (X, Y) (top left); its cell is filled with the brush colour
    // unless the brush is clear.
    void TextOut(int X, int Y, const WideString& Text);
    void TextOutA(int X, int Y, const AnsiString& Text) { TextOut(X, Y, TStrings::ToWide(Text)); }
    // Text turned 90 degrees counter-clockwise (reading upwards), for labels along a vertical
    // edge. (X, Y) is the top left of the turned cell, which is TextExtent's cy wide and cx
    // tall; the cell is filled with the brush colour unless the brush is clear. A surface
    // without pixels (a print document) gets the text upright.
    void TextOutTurned(int X, int Y, const WideString& Text);
    // Text clipped to R.
    void TextRect(const TRect& R, int X, int Y, const WideString& Text);
    TSize TextExtent(const WideString& Text);
    int TextWidth(const WideString& Text) { return TextExtent(Text).cx; }
    int TextHeight(const WideString& Text) { return TextExtent(Text).cy; }
    // The drawing layer's font for the canvas font (made on demand, kept until it changes).
    const TGdiFont& GdiFont();
    // The colour of one pixel (clNone outside the surface).
    TColor Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);

private:
    TDeviceContext* FHandle = nullptr;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    TRect FClipRect;
    std::unique_ptr<TGdiFont> FGdiFont;
    TLogFont FGdiFontRequest;
    void PrepareText();
};

// Cursors: the standard ones are negative; the program registers its own under positive
// numbers (TScreen::RegisterCursor).
using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

// A small picture in ARGB32 (0xAARRGGBB, straight alpha), row after row.
struct TBitmapPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Decodes a picture file held in memory (PNG and the other formats the toolkit reads) into
// pixels; false, with Out emptied, when the bytes are not a readable picture.
bool DecodePicturePixels(std::span<const uint8_t> Data, TBitmapPixels& Out);

// Images of equal size for menus, buttons and lists.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner, int AWidth = 16, int AHeight = 16);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }
    // Appends an image (scaled to the list's size when it differs); returns its index, -1
    // when the image is empty.
    int Add(const TBitmapPixels& Image);
    // Cuts a strip of images of the list's width out of one picture; returns the first index.
    int AddStrip(const TBitmapPixels& Strip);
    void Delete(int Index);
    void Clear() { FImages.clear(); }
    const TBitmapPixels& Image(int Index) const { return FImages.at(Index); }
    // Draws image Index at (X, Y) on the canvas, alpha-blended; greyed when not Enabled.
    void Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled = true) const;

private:
    int FWidth;
    int FHeight;
    std::vector<TBitmapPixels> FImages;
};

} // namespace mv::platform
