// The report's preview window: the built pages at a zoom, page by page, with print, page
// set-up and export to PDF or a spreadsheet.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

#include "platform/RMReport.h"

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;

namespace report {

class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(TRMReport& report, QWidget* parent = nullptr);

    int PageIndex() const { return page_; }
    int PageCount() const;
    double Zoom() const { return zoom_; }

    void ShowPage(int index);                 // clamped to the pages there are
    void SetZoom(double zoom);                // 1.0: the sheet at its real size on the screen
    void ZoomToWidth();
    // Builds the pages again on `setup` (the page set-up's answer).
    void ApplyPageSetup(const TRMPageSetup& setup);
    void ExportPdf(const QString& file);
    void ExportSpreadsheet(const QString& file);

    QAction* Action(const QString& objectName) const;   // the toolbar's commands, by object name

private:
    void BuildToolBar(QToolBar& bar);
    void Refresh();
    void AskPrint();
    void AskPageSetup();
    void AskExportPdf();
    void AskExportSpreadsheet();
    // Runs `work`, showing its error in a box instead of ending the preview.
    void Guarded(const std::function<void()>& work);

    TRMReport& report_;
    int page_ = 0;
    double zoom_ = 1.0;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};

}  // namespace report
