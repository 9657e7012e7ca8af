// Colours and fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Classes.h"

// 0x00BBGGRR, or a system colour (high byte 0x80 | index as in the framework: clBtnFace 0x8000000F).
using TColor = int32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;  // "no colour": the grid's default
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clGray = 0x00808080;
inline constexpr TColor clScrollBar = static_cast<TColor>(0x80000000);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);

inline bool IsSystemColor(TColor c) { return (static_cast<uint32_t>(c) & 0xFF000000u) == 0x80000000u; }
inline constexpr TColor RGB(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

enum class TFontCharset : uint8_t { Default, Ansi, GB2312 };

struct TFont {
    std::string Name = "宋体";
    int Height = -12;                               // pixels; negative: character height
    int Size() const { return -Height * 72 / 96; }  // points at 96 dpi
    TColor Color = clWindowText;
    bool Bold = false;
    TFontCharset Charset = TFontCharset::Ansi;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// How wide a text is in a font: the host installs its font metrics; without one a fixed
// measure answers (see FixedTextWidth).
class TTextMetrics {
public:
    virtual ~TTextMetrics() = default;
    virtual int TextWidth(const TFont& font, std::string_view utf8) = 0;  // pixels
    virtual int TextHeight(const TFont& font) = 0;                        // pixels of one line
};

// nullptr goes back to the fixed measure. The metrics object stays the caller's.
void SetTextMetrics(TTextMetrics* metrics);
TTextMetrics& TextMetrics();

// The fixed measure: the font's character height in pixels for every character outside
// ASCII (the CJK characters of a bitmap font are square), half of it for an ASCII one.
int FixedTextWidth(const TFont& font, std::string_view utf8);
int FontPixelHeight(const TFont& font);

// A drawing surface's text side: its font and how wide a text comes out in it.
class TCanvas : public TComponent {
public:
    explicit TCanvas(TComponent* owner = nullptr) : TComponent(owner) {}
    // The font texts are measured in.
    virtual const TFont& Font() const { return font_; }
    void SetFont(const TFont& font) { font_ = font; }
    int TextWidth(std::string_view utf8) const { return TextMetrics().TextWidth(Font(), utf8); }
    int TextHeight() const { return TextMetrics().TextHeight(Font()); }

private:
    TFont font_;
};
