/*
 * Turns a prepared report into compact JSON and back, one object per page and one per printed
 * item. Writing goes through a temporary file that replaces the target only when everything has
 * succeeded. Reading checks the format mark and the version first, then the size of each page and
 * the scale of each item as it is added, and throws at the first failure. The two item converters
 * must agree on the key names, since a key the reader does not find silently becomes zero, false
 * or empty.
 */
#include "qt/report/PreparedReportFile.h"

#include <sys/stat.h>

#include <cmath>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/SysUtils.h"
#include "qt/peers/Look.h"

namespace report {

namespace {

constexpr const char* kFormat = "mhosp-prepared-report";
// Goes up when an older reader could no longer make sense of the file: the reader refuses numbers
// above its own and takes equal or lower ones.
constexpr int kVersion = 1;

using peers::Qs;
using peers::Std;

// Alignments and band are stored as the numeric values of their enums, so reordering those
// enumerators would change the meaning of files already saved.
QJsonObject ItemToJson(const TRMPageItem& item)
{
    return {
        {"kind", item.Kind == TRMPageItem::TKind::Line ? "line" : "text"},
        {"left", item.Left},
        {"top", item.Top},
        {"width", item.Width},
        {"height", item.Height},
        {"text", Qs(item.Text)},
        {"font", QJsonObject{{"name", Qs(item.Font.Name)},
                             {"size", item.Font.Size},
                             {"bold", item.Font.Bold},
                             {"italic", item.Font.Italic},
                             {"underline", item.Font.Underline}}},
        {"hAlign", static_cast<int>(item.HAlign)},
        {"vAlign", static_cast<int>(item.VAlign)},
        {"wordWrap", item.WordWrap},
        {"frame", item.Frame},
        {"lineWidth", item.LineWidth},
        {"band", static_cast<int>(item.Band)},
        {"bandRow", item.BandRow},
    };
}

// Never fails: a missing or mistyped value takes Qt's default, and enum numbers are forced into
// range before the cast. Sizes are taken as they come, and the caller tests them with
// OnSheetScale.
TRMPageItem ItemFromJson(const QJsonObject& o)
{
    TRMPageItem item;
    // Any kind other than "line", even a missing one, is read as text.
    item.Kind = o["kind"].toString() == QStringLiteral("line") ? TRMPageItem::TKind::Line : TRMPageItem::TKind::Text;
    item.Left = o["left"].toDouble();
    item.Top = o["top"].toDouble();
    item.Width = o["width"].toDouble();
    item.Height = o["height"].toDouble();
    item.Text = Std(o["text"].toString());
    const QJsonObject font = o["font"].toObject();
    item.Font = {Std(font["name"].toString()), font["size"].toDouble(), font["bold"].toBool(), font["italic"].toBool(),
                 font["underline"].toBool()};
    // A stored 7 becomes 2 and a -1 becomes 0, so the cast gives no value outside 0 to 2.
    item.HAlign = static_cast<TRMHAlign>(std::clamp(o["hAlign"].toInt(), 0, 2));
    item.VAlign = static_cast<TRMVAlign>(std::clamp(o["vAlign"].toInt(), 0, 2));
    item.WordWrap = o["wordWrap"].toBool();
    // The mask drops bits that stand for no side of the frame.
    item.Frame = static_cast<uint8_t>(o["frame"].toInt() & frAll);
    item.LineWidth = o["lineWidth"].toDouble();
    item.Band = static_cast<TRMBandKind>(std::clamp(o["band"].toInt(), 0, static_cast<int>(TRMBandKind::PageFooter)));
    item.BandRow = o["bandRow"].toInt();
    return item;
}

// A position or size a preview can turn into pixels: within ten metres of the sheet; a font of a
// size a printer has.
bool OnSheetScale(const TRMPageItem& item)
{
    // The limit is on the magnitude, so an item starting at -5 mm, partly off the sheet, still
    // passes.
    const auto mm = [](double v) { return std::isfinite(v) && std::fabs(v) <= 10000; };
    return mm(item.Left) && mm(item.Top) && mm(item.Width) && mm(item.Height) && mm(item.LineWidth) &&
           std::isfinite(item.Font.Size) && item.Font.Size >= 0 && item.Font.Size <= 1000;
}

}  // namespace

void WritePreparedReport(const TRMPreparedReport& report, const QString& file)
{
    QJsonArray pages;
    for (const TRMPage& page : report.Pages) {
        QJsonArray items;
        for (const TRMPageItem& item : page.Items) items.append(ItemToJson(item));
        pages.append(QJsonObject{{"width", page.Width}, {"height", page.Height}, {"items", items}});
    }
    const QJsonObject root{{"format", kFormat}, {"version", kVersion}, {"name", Qs(report.Name)}, {"pages", pages}};
    // The pages hold patients' data: the copy being written is for its owner alone, as the database
    // (QSaveFile would give it the old file's or the default permissions).
    QSaveFile out(file);
    // The order matters: the mode is set while the file is still empty, and commit comes last. If
    // a step fails, the rest are skipped and the uncommitted data is dropped, leaving an earlier
    // file of that name as it was.
    if (!out.open(QIODevice::WriteOnly) || fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0 ||
        out.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !out.commit())
        throw Exception("The report could not be saved to " + Std(file) + ": " + Std(out.errorString()));
}

TRMPreparedReport ReadPreparedReport(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception("The report " + Std(file) + " could not be read: " + Std(in.errorString()));
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(in.readAll(), &error).object();
    // JSON whose root is an array gives an empty object here, so it fails on the format mark and
    // not on the parse.
    if (error.error != QJsonParseError::NoError || root["format"].toString() != QLatin1String(kFormat))
        throw Exception(Std(file) + " is not a saved report");
    if (root["version"].toInt() > kVersion) throw Exception(Std(file) + " was saved by a newer program");
    TRMPreparedReport report;
    report.Name = Std(root["name"].toString());
    for (const QJsonValue& p : root["pages"].toArray()) {
        const QJsonObject page = p.toObject();
        // The page is appended before it is checked, so Pages.size() in the messages below is its
        // number counted from 1.
        TRMPage& added = report.Pages.emplace_back();
        added.Width = page["width"].toDouble();
        added.Height = page["height"].toDouble();
        if (!IsPaperSize(added.Width, added.Height))
            throw Exception(Std(file) + ": page " + std::to_string(report.Pages.size()) + " is " +
                            FormatFloat("0.#", added.Width) + " × " + FormatFloat("0.#", added.Height) +
                            " mm, a size no paper has");
        for (const QJsonValue& item : page["items"].toArray()) {
            added.Items.push_back(ItemFromJson(item.toObject()));
            if (!OnSheetScale(added.Items.back()))
                throw Exception(Std(file) + ": page " + std::to_string(report.Pages.size()) +
                                " holds an object placed or sized out of all measure");
        }
    }
    return report;
}

}  // namespace report
