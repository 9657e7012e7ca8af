// The report's preview window: the built pages at a zoom, page by page, with print, page
// set-up and export to PDF or a spreadsheet.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

#include "platform/RMReport.h"

class QAction;
class QLabel;
class QLineEdit;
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

    void ShowPage(int index);   // clamped to the pages there are
    void SetZoom(double zoom);  // 1.0: the sheet at its real size on the screen
    void ZoomToWidth();
    // Builds the pages again on `setup` (the page set-up's answer).
    void ApplyPageSetup(const TRMPageSetup& setup);
    void ExportPdf(const QString& file);
    void ExportSpreadsheet(const QString& file);
    // The prepared pages to a file and back (the pages read back replace the shown ones).
    void SaveReport(const QString& file);
    void LoadReport(const QString& file);

    // The next (or previous) printed text holding `text` after the current hit, wrapping
    // round the pages: its page is shown with the hit marked. False when no page holds it.
    bool Find(const QString& text, bool forward = true);
    int HitItem() const { return hit_; }  // the marked item of the shown page, -1 for none

    QAction* Action(const QString& objectName) const;  // the toolbar's commands, by object name

private:
    void BuildToolBar(QToolBar& bar);
    void Refresh();
    void AskPrint();
    void AskPageSetup();
    void AskExportPdf();
    void AskExportSpreadsheet();
    void AskSave();
    void AskLoad();
    // Runs `work`, showing its error in a box instead of ending the preview.
    void Guarded(const std::function<void()>& work);

    TRMReport& report_;
    int page_ = 0;
    double zoom_ = 1.0;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLineEdit* findText_ = nullptr;
    int hit_ = -1;
};

}  // namespace report
