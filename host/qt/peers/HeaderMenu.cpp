#include "qt/peers/HeaderMenu.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/dxTL.h"
#include "qt/peers/ListExport.h"
#include "qt/peers/Look.h"

namespace peers {

namespace {

// What the clerk calls the list (the caption of its tab, or of its window when it has none)
// and the day, as a file name.
QString ProposedFileName(const TdxTreeList& list)
{
    QString caption;
    for (const TControl* c = list.Parent(); c && caption.isEmpty(); c = c->Parent())
        if (dynamic_cast<const TTabSheet*>(c) || c == list.ParentForm()) caption = Qs(c->Caption());
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)|[&/\\\\:*?\"<>|]")));
    if (caption.trimmed().isEmpty()) caption = Qs(list.Name());
    return caption.trimmed() + QLatin1Char('-') + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".xlsx");
}

// The user's documents, or their home folder on a desk that has none (the dialog would open
// in the working folder, wherever the program was started).
QString ExportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void AskExport(const TdxTreeList& list, QTreeView& view)
{
    QString chosen;
    const QString file = QFileDialog::getSaveFileName(
        &view, QStringLiteral("导出列表"), ExportFolder() + QLatin1Char('/') + ProposedFileName(list),
        QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"), &chosen);
    if (file.isEmpty()) return;
    RunUserAction([&] { ExportList(list, view, file); });
}

}  // namespace

void ShowHeaderMenu(const TdxTreeList& list, QTreeView& view, const QPoint& globalPos,
                    const HeaderMenuCommands& commands)
{
    QMenu menu(&view);
    menu.setObjectName(view.objectName() + QStringLiteral(".headerMenu"));
    menu.addAction(QStringLiteral("适合列宽"), commands.FitColumns);
    menu.addAction(QStringLiteral("恢复默认布局"), commands.ResetLayout);
    menu.addSeparator();
    menu.addAction(QStringLiteral("导出列表..."), [&list, &view] { AskExport(list, view); });
    menu.addAction(QStringLiteral("查找(Ctrl+F)"), commands.OpenFindBar);
    menu.exec(globalPos);
}

}  // namespace peers
