// Colours, geometry, pens, brushes and fonts of the form framework, and the system-colour table.
// Qt-free, so that core can hold the program's shared drawing tools; the widget layer draws with them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace latticor {

// A colour 0x00BBGGRR; values with the top bit set name a system colour (clSysColor | index).
using TColor = std::uint32_t;

constexpr TColor clSysColor = 0x80000000u;
constexpr TColor clNone = 0x1FFFFFFFu;
constexpr TColor clDefault = 0x20000000u;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080, clGrey = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;

// Windows system-colour indices.
enum : int {
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4,
    COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23, COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30,
    SysColorCount = 31,
};

constexpr TColor clScrollBar = clSysColor | COLOR_SCROLLBAR, clBackground = clSysColor | COLOR_BACKGROUND,
                 clActiveCaption = clSysColor | COLOR_ACTIVECAPTION,
                 clInactiveCaption = clSysColor | COLOR_INACTIVECAPTION, clMenu = clSysColor | COLOR_MENU,
                 clWindow = clSysColor | COLOR_WINDOW, clWindowFrame = clSysColor | COLOR_WINDOWFRAME,
                 clMenuText = clSysColor | COLOR_MENUTEXT, clWindowText = clSysColor | COLOR_WINDOWTEXT,
                 clCaptionText = clSysColor | COLOR_CAPTIONTEXT, clActiveBorder = clSysColor | COLOR_ACTIVEBORDER,
                 clInactiveBorder = clSysColor | COLOR_INACTIVEBORDER,
                 clAppWorkSpace = clSysColor | COLOR_APPWORKSPACE, clHighlight = clSysColor | COLOR_HIGHLIGHT,
                 clHighlightText = clSysColor | COLOR_HIGHLIGHTTEXT, clBtnFace = clSysColor | COLOR_BTNFACE,
                 clBtnShadow = clSysColor | COLOR_BTNSHADOW, clGrayText = clSysColor | COLOR_GRAYTEXT,
                 clBtnText = clSysColor | COLOR_BTNTEXT, clInactiveCaptionText = clSysColor | COLOR_INACTIVECAPTIONTEXT,
                 clBtnHighlight = clSysColor | COLOR_BTNHIGHLIGHT, cl3DDkShadow = clSysColor | COLOR_3DDKSHADOW,
                 cl3DLight = clSysColor | COLOR_3DLIGHT, clInfoText = clSysColor | COLOR_INFOTEXT,
                 clInfoBk = clSysColor | COLOR_INFOBK;

// The program's system colours: a table of the 31 Windows colours, starting from the classic scheme.
// SetSysColors changes entries and tells the widget layer, which applies them to the application palette;
// the desktop's colours are never touched.
TColor GetSysColor(int index);
void SetSysColors(int count, const int* elements, const TColor* values);
// Called after every SetSysColors; installed by the widget layer.
void SetSysColorListener(std::function<void()> listener);
// Resolves a system colour to its 0x00BBGGRR value; clNone and clDefault resolve to black.
TColor ColorToRGB(TColor color);
constexpr TColor RGB(int r, int g, int b) {
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) { return int(c & 0xFF); }
constexpr int GetGValue(TColor c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return int((c >> 16) & 0xFF); }

struct TPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
struct TSize {
    int cx = 0, cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};
// A rectangle with exclusive right and bottom edges, as the framework has them.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TPoint Point(int x, int y) { return {x, y}; }

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Raster operation of the pen: copy, xor and not-xor of the pen colour with the picture, inversion.
enum TPenMode { pmCopy, pmXor, pmNotXor, pmNot, pmBlack, pmWhite };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Font styles as a small set.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFontStyles {
    unsigned Bits = 0;
    constexpr TFontStyles() = default;
    constexpr TFontStyles(TFontStyle s) : Bits(s) {}
    constexpr bool Contains(TFontStyle s) const { return (Bits & s) != 0; }
    friend constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) {
        TFontStyles r;
        r.Bits = a.Bits | b.Bits;
        return r;
    }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;
};
constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(a) | TFontStyles(b); }

// Drawing tools: plain values with a change notification, so that a canvas or control sees edits.
class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c) { color_ = c; Changed(); }
    int Width() const { return width_; }
    void SetWidth(int w) { width_ = w < 1 ? 1 : w; Changed(); }
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s) { style_ = s; Changed(); }
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode m) { mode_ = m; Changed(); }
    // Copies colour, width, style and mode (not the change handler).
    void Assign(const TPen& p) { color_ = p.color_; width_ = p.width_; style_ = p.style_; mode_ = p.mode_; Changed(); }
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

class TBrush {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c) { color_ = c; if (style_ == bsClear) style_ = bsSolid; Changed(); }
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s) { style_ = s; Changed(); }
    void Assign(const TBrush& b) { color_ = b.color_; style_ = b.style_; Changed(); }
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

// A font. Height follows the framework's sign rule: negative = character (em) height in pixels, positive = cell
// height including the internal leading. Size is in points at PixelsPerInch.
class TFont {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); Changed(); }
    int Height() const { return height_; }
    void SetHeight(int h) { height_ = h; Changed(); }
    // Points: -Height x 72 / PixelsPerInch for a character height; a cell height is converted as if it were one.
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s) { style_ = s; Changed(); }
    TColor Color() const { return color_; }
    void SetColor(TColor c) { color_ = c; Changed(); }
    int PixelsPerInch() const { return ppi_; }
    void SetPixelsPerInch(int ppi) { ppi_ = ppi > 0 ? ppi : 96; }
    // Copies name, height, style and colour (not the change handler nor the resolution).
    void Assign(const TFont& f) { name_ = f.name_; height_ = f.height_; style_ = f.style_; color_ = f.color_; Changed(); }
    bool SameAs(const TFont& f) const {
        return name_ == f.name_ && height_ == f.height_ && style_ == f.style_ && color_ == f.color_;
    }
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    std::string name_ = "Arial";
    int height_ = -11;
    TFontStyles style_;
    TColor color_ = clWindowText;
    int ppi_ = 96;
};

}  // namespace latticor
