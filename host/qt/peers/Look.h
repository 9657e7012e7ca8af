// Colours, fonts and texts of the component model, as Qt sees them.
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "platform/Controls.h"

namespace peers {

inline QString Qs(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string Std(const QString& text) { return text.toUtf8().toStdString(); }

// The model's multi-line texts use "\r\n"; Qt wants "\n".
QString LinesOf(const std::string& text);

Qt::Alignment AlignmentOf(TAlignment alignment);

// 0x00BBGGRR as a QColor; system colours from the palette; clNone/clDefault: no colour.
std::optional<QColor> ResolveColor(TColor color, const QPalette& palette);

// The model's font (name, pixel height) as a QFont; "宋体" resolves through the substitution
// that InstallFontSubstitutions sets up.
QFont ToQFont(const TFont& font);

// The grids' font: the module's column widths were laid out for a 宋体 whose CJK glyphs are
// as wide as the font is high and whose Latin letters and digits are half that, all alike;
// the monospaced Noto face has those metrics, so card numbers, amounts and dates line up.
QFont ToGridFont(const TFont& font);

// Text widths from Qt's font metrics of ToQFont, for the platform's canvases.
class QtTextMetrics : public TTextMetrics {
public:
    int TextWidth(const TFont& font, std::string_view utf8) override;
    int TextHeight(const TFont& font) override;
};

// Maps the Windows font names the module uses to the fonts that Debian ships.
void InstallFontSubstitutions();

}  // namespace peers
