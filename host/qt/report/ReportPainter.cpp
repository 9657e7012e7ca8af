#include "qt/report/ReportPainter.h"

#include <cmath>
#include <map>
#include <optional>

#include <QFile>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include "platform/OsServices.h"
#include "platform/SysUtils.h"
#include "qt/peers/Look.h"

namespace report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;
constexpr double kTextPaddingMm = 0.6;

QFont FontOf(const TRMFontStyle& style, double dotsPerMm)
{
    QFont font(peers::Qs(style.Name));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.Size * kMmPerPoint * dotsPerMm))));
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    font.setUnderline(style.Underline);
    return font;
}

int FlagsOf(const TRMPageItem& item)
{
    int flags = item.WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    switch (item.HAlign) {
    case TRMHAlign::Center: flags |= Qt::AlignHCenter; break;
    case TRMHAlign::Right: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft;
    }
    switch (item.VAlign) {
    case TRMVAlign::Top: flags |= Qt::AlignTop; break;
    case TRMVAlign::Bottom: flags |= Qt::AlignBottom; break;
    default: flags |= Qt::AlignVCenter;
    }
    return flags;
}

QPen PenOf(const TRMPageItem& item, double dotsPerMm)
{
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, item.LineWidth * kMmPerPoint * dotsPerMm));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void PaintFrame(QPainter& painter, const TRMPageItem& item, const QRectF& box, double dotsPerMm)
{
    if (!item.Frame) return;
    painter.setPen(PenOf(item, dotsPerMm));
    if (item.Frame & frLeft) painter.drawLine(box.topLeft(), box.bottomLeft());
    if (item.Frame & frTop) painter.drawLine(box.topLeft(), box.topRight());
    if (item.Frame & frRight) painter.drawLine(box.topRight(), box.bottomRight());
    if (item.Frame & frBottom) painter.drawLine(box.bottomLeft(), box.bottomRight());
}

// Paints the items of pages, keeping the font set until an item needs another (building and
// setting a font is the dearest step of a page).
class ItemPainter {
public:
    ItemPainter(QPainter& painter, double dotsPerMm) : painter_(painter), dotsPerMm_(dotsPerMm) {}

    void Paint(const TRMPageItem& item)
    {
        const QRectF box(item.Left * dotsPerMm_, item.Top * dotsPerMm_, item.Width * dotsPerMm_,
                         item.Height * dotsPerMm_);
        if (item.Kind == TRMPageItem::TKind::Line) {
            painter_.setPen(PenOf(item, dotsPerMm_));
            painter_.drawLine(box.topLeft(), box.bottomRight());
            return;
        }
        PaintFrame(painter_, item, box, dotsPerMm_);
        if (item.Text.empty()) return;
        painter_.setPen(Qt::black);
        if (!font_ || !(*font_ == item.Font)) {
            painter_.setFont(FontOf(item.Font, dotsPerMm_));
            font_ = item.Font;
        }
        const double pad = kTextPaddingMm * dotsPerMm_;
        painter_.drawText(box.adjusted(pad, 0, -pad, 0), FlagsOf(item), peers::LinesOf(item.Text));
    }

private:
    QPainter& painter_;
    double dotsPerMm_;
    std::optional<TRMFontStyle> font_;
};

// CJK fonts draw a radical (U+2F00 ⽣) and the character it looks like (U+751F 生) with one
// glyph, and Qt's PDF writer maps each glyph back to the first code point that uses it, so a
// PDF's text would copy and search as radicals. The characters that share a glyph with a
// radical, in the report font.
const std::map<char16_t, char16_t>& RadicalTwins()
{
    static const std::map<char16_t, char16_t> twins = [] {
        std::map<char16_t, char16_t> found;
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("宋体")), QFontDatabase::SimplifiedChinese);
        if (!font.isValid()) return found;
        const auto glyphsOf = [&](char16_t from, char16_t to) {
            QString text;
            for (char32_t c = from; c <= to; ++c) text += QChar(static_cast<char16_t>(c));
            return std::pair{text, font.glyphIndexesForString(text)};
        };
        const auto [unified, unifiedGlyphs] = glyphsOf(0x4E00, 0x9FFF);
        std::map<quint32, char16_t> byGlyph;
        for (qsizetype i = 0; i < unified.size() && i < unifiedGlyphs.size(); ++i)
            if (unifiedGlyphs[i]) byGlyph.emplace(unifiedGlyphs[i], unified[i].unicode());
        const auto [radicals, radicalGlyphs] = glyphsOf(0x2E80, 0x2FDF);
        for (qsizetype i = 0; i < radicals.size() && i < radicalGlyphs.size(); ++i)
            if (const auto it = byGlyph.find(radicalGlyphs[i]); radicalGlyphs[i] && it != byGlyph.end())
                found.emplace(radicals[i].unicode(), it->second);
        return found;
    }();
    return twins;
}

// Rewrites the text maps of a PDF written by Qt so that each radical reads as its twin. The
// maps are not compressed and each entry keeps its length, so no offset moves.
void RepairTextMaps(const QString& file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadWrite)) throw Exception("The PDF file " + peers::Std(file) + " cannot be read back");
    QByteArray bytes = pdf.readAll();
    bool changed = false;
    for (qsizetype begin = bytes.indexOf("begincmap"); begin >= 0; begin = bytes.indexOf("begincmap", begin + 1)) {
        const qsizetype end = bytes.indexOf("endcmap", begin);
        if (end < 0) break;
        for (qsizetype at = bytes.indexOf('<', begin); at >= 0 && at + 5 < end; at = bytes.indexOf('<', at + 1)) {
            if (bytes[at + 5] != '>') continue;
            bool ok = false;
            const auto code = static_cast<char16_t>(bytes.mid(at + 1, 4).toUInt(&ok, 16));
            const auto twin = ok ? RadicalTwins().find(code) : RadicalTwins().end();
            if (twin == RadicalTwins().end()) continue;
            bytes.replace(at + 1, 4, QByteArray::number(twin->second, 16).toUpper().rightJustified(4, '0'));
            changed = true;
        }
    }
    if (changed && (!pdf.seek(0) || pdf.write(bytes) != bytes.size()))
        throw Exception("The PDF file " + peers::Std(file) + " could not be written");
}

}  // namespace

void PaintPage(QPainter& painter, const TRMPage& page, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ItemPainter items(painter, dotsPerMm);
    for (const TRMPageItem& item : page.Items) items.Paint(item);
    painter.restore();
}

void PaintReport(const TRMPreparedReport& report, QPagedPaintDevice& device)
{
    QPainter painter;
    for (size_t i = 0; i < report.Pages.size(); ++i) {
        const TRMPage& page = report.Pages[i];
        device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        device.setPageSize(QPageSize(QSizeF(page.Width, page.Height), QPageSize::Millimeter));
        if (i == 0) {
            if (!painter.begin(&device)) throw Exception("The report cannot be printed: the device refused to start");
        } else {
            device.newPage();
        }
        // The painter's origin is the sheet's corner: the page margins are zero.
        const double dotsPerMm = device.logicalDpiX() / 25.4;
        PaintPage(painter, page, dotsPerMm);
    }
    if (painter.isActive()) painter.end();
}

// The document holds patients' data: the owner alone may read it, as the database.
void WritePdf(const TRMPreparedReport& report, const QString& file)
{
    MakeOwnerOnlyFile(peers::Std(file));
    {
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("mhosp-host"));
        writer.setTitle(peers::Qs(report.Name));
        try {
            PaintReport(report, writer);
        } catch (const Exception&) {
            throw Exception("The PDF file " + peers::Std(file) + " could not be written");
        }
    }
    if (!QFile::exists(file) || QFile(file).size() == 0)
        throw Exception("The PDF file " + peers::Std(file) + " could not be written");
    RepairTextMaps(file);
}

}  // namespace report
