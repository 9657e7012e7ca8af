/*
 * Shows the prepared pages of a report one at a time in a dialog and runs the toolbar's commands
 * on them. The shown page, the zoom and the marked item are the shared state; methods change them
 * and then call Refresh, which hands them to the page widget and updates the label and buttons.
 * The widget keeps only a pointer into the report's pages, so whatever replaces those pages must
 * reach Refresh before the next paint. The Ask methods open a dialog, then do the work inside
 * Guarded, which shows errors in a box.
 */
#include "qt/report/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "qt/peers/Look.h"
#include "qt/peers/ScreenPlace.h"
#include "qt/report/PreparedReportFile.h"
#include "qt/report/ReportPainter.h"
#include "qt/report/ReportSpreadsheet.h"

namespace report {

namespace {

// Zooming out undoes zooming in except at the limits: 3.81 steps up to 4.0, not 4.77, and the next
// step down gives 3.2.
constexpr double kMinZoom = 0.25, kMaxZoom = 4.0, kZoomStep = 1.25;
// Pixels of desk on each side of the sheet, not scaled by the zoom; ZoomToWidth subtracts the same
// margin twice.
constexpr int kSheetMargin = 16;
constexpr QSize kPreferredSize(900, 760);

// At 96 dots to the inch this is about 3.78, which makes a 210 mm wide sheet 793 pixels at zoom
// 1.0. The same 96 serves when there is no screen to ask.
double ScreenDotsPerMm(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInchX() : 96.0) / 25.4;
}

// Used for the window title, the print job and the suggested file names, so it must not be empty.
QString StemOf(const TRMReport& report)
{
    const QString name = peers::Qs(report.PreparedReport().Name);
    return name.isEmpty() ? QStringLiteral("report") : name;
}

// Where the save dialogs start: the user's documents, not the program's current folder.
QString InDocuments(const QString& name)
{
    // An empty name leaves the folder with its closing slash, which is how AskLoad starts in the
    // folder with no file suggested.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + name;
}

}  // namespace

// One sheet on a grey desk, drawn at the preview's zoom.
class PageView : public QWidget {
public:
    // The attribute tells Qt not to clear the background first, so paintEvent has to cover the
    // whole widget itself.
    explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    // Keeps the pointer and does not copy the page: call it again once the report's pages are
    // replaced. A null page leaves a bare piece of desk.
    void Show(const TRMPage* page, double dotsPerMm, int hit)
    {
        page_ = page;
        hit_ = hit;
        dotsPerMm_ = dotsPerMm;
        // SheetSize reads the page and scale stored just above, so it has to come after them.
        const QSize sheet = SheetSize();
        setFixedSize(sheet.width() + 2 * kSheetMargin, sheet.height() + 2 * kSheetMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Comes before the test for a page, because the whole widget must be filled even when
        // there is nothing to show.
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!page_) return;
        const QRect sheet(QPoint(kSheetMargin, kSheetMargin), SheetSize());
        // The shadow goes under the white sheet, so only its 3 pixels to the right and below stay
        // visible.
        p.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50));
        p.fillRect(sheet, Qt::white);
        // PaintPage draws from the painter's origin and restores the painter afterwards, so the
        // shift still holds for the hit box below.
        p.translate(sheet.topLeft());
        PaintPage(p, *page_, dotsPerMm_);
        if (hit_ < 0 || hit_ >= static_cast<int>(page_->Items.size())) return;
        const TRMPageItem& item = page_->Items[static_cast<size_t>(hit_)];
        // The same reckoning as the painter uses for the item, so the mark falls exactly on it.
        const QRectF box(item.Left * dotsPerMm_, item.Top * dotsPerMm_, item.Width * dotsPerMm_,
                         item.Height * dotsPerMm_);
        // Mostly transparent, since it is laid over text that is already drawn.
        p.fillRect(box, QColor(255, 220, 0, 90));
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.drawRect(box);
    }

private:
    QSize SheetSize() const
    {
        if (!page_) return {};
        return {static_cast<int>(page_->Width * dotsPerMm_), static_cast<int>(page_->Height * dotsPerMm_)};
    }

    const TRMPage* page_ = nullptr;
    int hit_ = -1;
    double dotsPerMm_ = 1;
};

// The toolbar and the page view must both exist before Refresh, which uses the label, four of the
// actions and the view without testing them.
ReportPreview::ReportPreview(TRMReport& report, QWidget* parent) : QDialog(parent), report_(report)
{
    setWindowTitle(QStringLiteral("打印预览 - ") + StemOf(report));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    BuildToolBar(*bar);
    layout->addWidget(bar);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);
    // The parent's screen is preferred, so the preview opens on the monitor the user is working
    // at.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QApplication::primaryScreen();
    setGeometry(peers::PlacedOnScreen(kPreferredSize, screen->availableGeometry()));
    Refresh();
}

void ReportPreview::BuildToolBar(QToolBar& bar)
{
    // The object name is the key by which Action finds a command. Refresh looks up the four page
    // commands this way, so a name changed here must be changed there too. An empty key sequence
    // means no shortcut.
    const auto add = [&](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar.addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
    };
    add("zoomIn", QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { SetZoom(zoom_ * kZoomStep); });
    add("zoomOut", QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { SetZoom(zoom_ / kZoomStep); });
    add("zoomWidth", QStringLiteral("页宽"), QKeySequence(), [this] { ZoomToWidth(); });
    bar.addSeparator();
    add("firstPage", QStringLiteral("首页"), QKeySequence(Qt::Key_Home), [this] { ShowPage(0); });
    // May ask for page -1; ShowPage clamps it.
    add("previousPage", QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), [this] { ShowPage(page_ - 1); });
    add("nextPage", QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), [this] { ShowPage(page_ + 1); });
    add("lastPage", QStringLiteral("末页"), QKeySequence(Qt::Key_End), [this] { ShowPage(PageCount() - 1); });
    pageLabel_ = new QLabel(&bar);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    bar.addWidget(pageLabel_);
    bar.addSeparator();
    add("print", QStringLiteral("打印"), QKeySequence::Print, [this] { AskPrint(); });
    add("pageSetup", QStringLiteral("页面设置"), QKeySequence(), [this] { AskPageSetup(); });
    add("exportPdf", QStringLiteral("导出PDF"), QKeySequence(), [this] { AskExportPdf(); });
    add("exportSpreadsheet", QStringLiteral("导出Excel"), QKeySequence(), [this] { AskExportSpreadsheet(); });
    add("save", QStringLiteral("保存"), QKeySequence::Save, [this] { AskSave(); });
    add("load", QStringLiteral("打开"), QKeySequence::Open, [this] { AskLoad(); });
    bar.addSeparator();
    findText_ = new QLineEdit(&bar);
    findText_->setObjectName(QStringLiteral("findText"));
    findText_->setPlaceholderText(QStringLiteral("查找"));
    findText_->setMaximumWidth(140);
    bar.addWidget(findText_);
    // An empty search box does nothing. The message appears only after Find has tried every text
    // in the report.
    const auto find = [this](bool forward) {
        if (!findText_->text().isEmpty() && !Find(findText_->text(), forward))
            QMessageBox::information(this, QStringLiteral("查找"),
                                     QStringLiteral("没有找到“%1”。").arg(findText_->text()));
    };
    // The lambda is captured by copy because the local one is gone when this method returns, while
    // the connection lives on.
    connect(findText_, &QLineEdit::returnPressed, this, [find] { find(true); });
    add("findNext", QStringLiteral("下一个"), QKeySequence::FindNext, [find] { find(true); });
    add("findPrevious", QStringLiteral("上一个"), QKeySequence::FindPrevious, [find] { find(false); });
    add("find", QStringLiteral("查找"), QKeySequence::Find, [this] {
        findText_->setFocus(Qt::ShortcutFocusReason);
        findText_->selectAll();
    });
    bar.addSeparator();
    add("close", QStringLiteral("退出"), QKeySequence(Qt::Key_Escape), [this] { accept(); });
}

// Gives null for a name no action has.
QAction* ReportPreview::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

int ReportPreview::PageCount() const { return static_cast<int>(report_.PreparedReport().Pages.size()); }

// With 3 pages, 7 becomes 2 and -1 becomes 0; with none the index is 0. The hit counts items of
// the shown page, so it is dropped when the page changes but kept when the same page is asked for
// again.
void ReportPreview::ShowPage(int index)
{
    const int page = std::clamp(index, 0, std::max(0, PageCount() - 1));
    if (page != page_) hit_ = -1;
    page_ = page;
    Refresh();
}

bool ReportPreview::Find(const QString& text, bool forward)
{
    const auto& pages = report_.PreparedReport().Pages;
    std::vector<std::pair<int, int>> texts;  // (page, item) of every text, in reading order
    for (size_t p = 0; p < pages.size(); ++p)
        for (size_t i = 0; i < pages[p].Items.size(); ++i)
            if (pages[p].Items[i].Kind == TRMPageItem::TKind::Text)
                texts.emplace_back(static_cast<int>(p), static_cast<int>(i));
    if (texts.empty()) return false;
    const auto here = std::find(texts.begin(), texts.end(), std::pair(page_, hit_));
    const auto count = static_cast<ptrdiff_t>(texts.size());
    // Without a hit the start is chosen so that the first step lands on an end of the list: with 5
    // texts, forward goes from -1 to 0 and backward from 0 to 4. With a hit, the first step goes
    // to its neighbour and the last returns to the hit itself, so a sole match is found again.
    ptrdiff_t at = here == texts.end() ? (forward ? -1 : 0) : here - texts.begin();
    for (ptrdiff_t step = 0; step < count; ++step) {
        // Adding count - 1 steps back by one without going negative, which the remainder in C++
        // would keep negative.
        at = (at + (forward ? 1 : count - 1)) % count;
        const auto [page, item] = texts[static_cast<size_t>(at)];
        if (!peers::Qs(pages[static_cast<size_t>(page)].Items[static_cast<size_t>(item)].Text)
                 .contains(text, Qt::CaseInsensitive))
            continue;
        // Set directly and not through ShowPage, which would clear the new hit whenever it lies on
        // another page.
        page_ = page;
        hit_ = item;
        Refresh();
        return true;
    }
    return false;
}

void ReportPreview::SaveReport(const QString& file) { WritePreparedReport(report_.PreparedReport(), file); }

void ReportPreview::LoadReport(const QString& file)
{
    // The file is read and checked in full before the report is touched, so a file that is refused
    // leaves the shown pages in place.
    report_.SetPreparedReport(ReadPreparedReport(file));
    // Needed because ShowPage(0) keeps the hit when page 0 is already showing, and the old index
    // would mark an unrelated item.
    hit_ = -1;
    ShowPage(0);
}

void ReportPreview::SetZoom(double zoom)
{
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    Refresh();
}

void ReportPreview::ZoomToWidth()
{
    // Without pages there is no width to measure, and indexing the list would go past its end.
    if (PageCount() == 0) return;
    const double sheet = report_.PreparedReport().Pages[static_cast<size_t>(page_)].Width * ScreenDotsPerMm(this);
    // Leaves room for the vertical scroll bar even if it is not showing yet. With a 900 pixel
    // viewport and a 15 pixel bar, 853 remain, and a 793.7 pixel sheet gets a zoom of about 1.07.
    const int room = scroll_->viewport()->width() - 2 * kSheetMargin - scroll_->verticalScrollBar()->sizeHint().width();
    SetZoom(room / sheet);
}

// Relies on page_ being a valid index whenever there are pages, which ShowPage and Find see to. It
// takes the page's address afresh each time, so the view follows pages that were replaced.
void ReportPreview::Refresh()
{
    const auto& pages = report_.PreparedReport().Pages;
    view_->Show(pages.empty() ? nullptr : &pages[static_cast<size_t>(page_)], ScreenDotsPerMm(this) * zoom_, hit_);
    pageLabel_->setText(QStringLiteral("第 %1 / %2 页  %3%").arg(page_ + 1).arg(PageCount()).arg(qRound(zoom_ * 100)));
    Action(QStringLiteral("firstPage"))->setEnabled(page_ > 0);
    Action(QStringLiteral("previousPage"))->setEnabled(page_ > 0);
    // Also false when there are no pages, so all four page buttons are then off.
    Action(QStringLiteral("nextPage"))->setEnabled(page_ + 1 < PageCount());
    Action(QStringLiteral("lastPage"))->setEnabled(page_ + 1 < PageCount());
}

void ReportPreview::ApplyPageSetup(const TRMPageSetup& setup)
{
    report_.SetPageSetup(setup);
    // Must follow SetPageSetup, so that the pages are built on the new sheet.
    report_.PrepareReport();
    hit_ = -1;
    // The new sheet may give fewer pages: index 4 of 5 pages becomes 2 when only 3 remain. The
    // call also gives the view a pointer to the rebuilt page.
    ShowPage(page_);
}

void ReportPreview::ExportPdf(const QString& file) { WritePdf(report_.PreparedReport(), file); }

void ReportPreview::ExportSpreadsheet(const QString& file)
{
    WriteSpreadsheet(report_.PreparedReport(), peers::Std(file));
}

// The work is started from Qt's event handling, which exceptions must not pass through. Only
// std::exception and types derived from it are caught.
void ReportPreview::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        QMessageBox::warning(this, QStringLiteral("打印预览"), peers::Qs(e.what()));
    }
}

void ReportPreview::AskPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(StemOf(report_));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, PageCount());
    if (dialog.exec() != QDialog::Accepted) return;
    Guarded([&] {
        // Works on a copy, so choosing pages for the printer leaves the preview's own list whole.
        TRMPreparedReport chosen = report_.PreparedReport();
        if (printer.printRange() == QPrinter::PageRange) {
            const int from = std::max(1, printer.fromPage()), to = std::min(PageCount(), printer.toPage());
            chosen.Pages.assign(chosen.Pages.begin() + (from - 1), chosen.Pages.begin() + to);
        }
        // PaintReport sets the paper for each page from the page itself, overriding the size
        // picked in the dialog.
        PaintReport(chosen, printer);
    });
}

void ReportPreview::AskPageSetup()
{
    const TRMPageSetup now = report_.PageSetup();
    QPrinter printer(QPrinter::HighResolution);
    // QPageSize describes the upright sheet and the turn is given separately: 297 x 210 is passed
    // as 210 x 297 with Landscape.
    printer.setPageSize(
        QPageSize(QSizeF(std::min(now.Width, now.Height), std::max(now.Width, now.Height)), QPageSize::Millimeter));
    printer.setPageOrientation(now.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(now.LeftMargin, now.TopMargin, now.RightMargin, now.BottomMargin),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QPageLayout layout = printer.pageLayout();
    // The full rectangle is already turned, so width and height need no swapping. It is a whole
    // number of points, and scaling a QSize rounds again: 842 x 595 points become 297 x 210 mm.
    const QSizeF sheet = layout.fullRectPoints().size() * (25.4 / 72);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    Guarded([&] {
        // The values are matched by position: sheet width and height, then left, top, right and
        // bottom margins.
        ApplyPageSetup(
            {sheet.width(), sheet.height(), margins.left(), margins.top(), margins.right(), margins.bottom()});
    });
}

void ReportPreview::AskExportPdf()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"),
                                                      InDocuments(StemOf(report_) + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF (*.pdf)"));
    // The name is empty when the dialog was cancelled, and then nothing is written.
    if (!file.isEmpty()) Guarded([&] { ExportPdf(file); });
}

void ReportPreview::AskSave()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("保存报表"),
                                                      InDocuments(StemOf(report_) + QStringLiteral(".rmp")),
                                                      QStringLiteral("报表 (*.rmp)"));
    if (!file.isEmpty()) Guarded([&] { SaveReport(file); });
}

void ReportPreview::AskLoad()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("打开报表"), InDocuments(QString()),
                                                      QStringLiteral("报表 (*.rmp)"));
    // LoadReport runs inside Guarded because a user can pick any file: one that is no saved report
    // brings up a warning and the preview goes on.
    if (!file.isEmpty()) Guarded([&] { LoadReport(file); });
}

void ReportPreview::AskExportSpreadsheet()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("导出Excel"),
                                                      InDocuments(StemOf(report_) + QStringLiteral(".xlsx")),
                                                      QStringLiteral("Excel (*.xlsx)"));
    if (!file.isEmpty()) Guarded([&] { ExportSpreadsheet(file); });
}

}  // namespace report
