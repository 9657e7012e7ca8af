#include "qt/peers/HeaderMenu.h"

#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>

#include "platform/Forms.h"
#include "platform/dxTL.h"
#include "qt/peers/ListExport.h"
#include "qt/peers/Look.h"

namespace peers {

namespace {

void AskExport(const TdxTreeList& list, QTreeView& view)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString chosen;
    const QString file = QFileDialog::getSaveFileName(
        &view, QStringLiteral("导出列表"), folder + QLatin1Char('/') + Qs(list.Name()) + QStringLiteral(".xlsx"),
        QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"), &chosen);
    if (file.isEmpty()) return;
    RunUserAction([&] { ExportList(list, view, file); });
}

}  // namespace

void ShowHeaderMenu(const TdxTreeList& list, QTreeView& view, const QPoint& globalPos, const HeaderMenuCommands& commands)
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
