/*
 * Translates the component model's strings, alignments, colours and fonts into their Qt
 * counterparts. Both font measurements go through ToQFont, so text is measured in the font that
 * function gives the widgets. The substitutions apply to the whole application and have to be
 * installed before fonts with the Windows names are resolved.
 */
#include "qt/peers/Look.h"

#include <QFontMetrics>

namespace peers {

QString LinesOf(const std::string& text)
{
    QString s = Qs(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

Qt::Alignment AlignmentOf(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

namespace {

// Windows system-colour indexes (the low byte of a system TColor).
QPalette::ColorRole RoleOfSystemColor(int index)
{
    switch (index) {
    case 5: return QPalette::Base;  // window background
    case 7:
    case 8: return QPalette::Text;  // menu text, window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 16: return QPalette::Dark;  // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;  // button highlight
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Window;  // button face and the rest
    }
}

}  // namespace

std::optional<QColor> ResolveColor(TColor color, const QPalette& palette)
{
    // No value means that the caller chooses the colour, as LabelWidget does with the palette's
    // text colour.
    if (color == clNone || color == clDefault) return std::nullopt;
    const auto value = static_cast<uint32_t>(color);
    if (IsSystemColor(color)) {
        const int index = static_cast<int>(value & 0xFF);
        // Grey text is handled apart because it needs the palette's disabled group, which a role
        // alone cannot express.
        if (index == 17) return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
        return palette.color(QPalette::Active, RoleOfSystemColor(index));
    }
    // Red is in the lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QFont ToQFont(const TFont& font)
{
    QFont f(Qs(font.Name));
    // A height of -16 gives 16 pixels and a height of 16 gives 12. Zero sets no size and leaves
    // Qt's default.
    if (font.Height < 0)
        f.setPixelSize(-font.Height);
    else if (font.Height > 0)
        f.setPixelSize(font.Height * 3 / 4);  // cell height includes leading
    f.setBold(font.Bold);
    return f;
}

QFont ToGridFont(const TFont& font)
{
    QFont f = ToQFont(font);
    // The model's own family stays second, for characters that the monospaced face lacks.
    f.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), f.family()});
    return f;
}

int QtTextMetrics::TextWidth(const TFont& font, std::string_view utf8)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return QFontMetrics(ToQFont(font))
        .horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

int QtTextMetrics::TextHeight(const TFont& font) { return QFontMetrics(ToQFont(font)).height(); }

void InstallFontSubstitutions()
{
    // Song-style faces for the Windows names; the sans face stands in for the UI fonts.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    // Qt looks substitutes up by family name, so the Latin name of the same face needs its own
    // entry.
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Noto Sans CJK SC")});
}

}  // namespace peers
