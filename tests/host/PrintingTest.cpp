// Printing through the real host: the print buttons of the bill-making tab, the fee list
// dialog, and the reprint menu of the history tab, each ending in the report preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"
#include "qt/report/ReportPreview.h"

namespace ht {
namespace {

// The column of the list whose header reads `caption`; -1 when none.
int ColumnCaptioned(const QAbstractItemModel& model, const QString& caption)
{
    // Looking the column up by its header keeps the tests independent of the column order. With
    // -1, model.index() is invalid and its text empty.
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

// Each test calls LogInAndOpen first, prints through the widgets, then compares `previews`, which
// holds one entry for each report in the order they came.
class HostPrinting : public ::testing::Test {
protected:
    Shell& LogInAndOpen()
    {
        const auto user = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
        EXPECT_TRUE(user.has_value());
        Shell& shell = program.StartShell(*user);
        program.Driver().AnswerBoxesWith(AnswerYes);
        OpenFunction(shell, QStringLiteral("参合住院报销制单"));
        QApplication::processEvents();
        // Records a title and page count for each preview, as in "打印预览 - 出院结算单 1", so one string
        // comparison checks both.
        program.Driver().HandleReportsWith([this](report::ReportPreview& preview) {
            previews << preview.windowTitle() + QStringLiteral(" ") + QString::number(preview.PageCount());
        });
        return shell;
    }
    // A click on the row's cell, as the user focuses it.
    static void ClickRow(QTreeView& view, const QModelIndex& index)
    {
        // Scrolling comes first because a cell outside the viewport has no rectangle there that a
        // click could hit.
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    }
    // The list's popup menu opened on the focused row; the entry captioned `caption` chosen.
    static void ChooseFromPopup(QTreeView& view, const QString& caption)
    {
        // Queued before the event is sent, so that it runs while the menu is open and can find it
        // as the active popup.
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            // A caption that matches nothing triggers nothing; the test then fails on its list of
            // previews.
            for (QAction* a : menu->actions())
                if (a->text() == caption) a->trigger();
            menu->close();
        });
        // A point near the right edge of the viewport, 10 pixels down. The event needs it twice:
        // relative to the viewport and in screen coordinates.
        const QPoint at(view.viewport()->width() - 20, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
    }
    void ExpectNoBoxes()
    {
        // AnswerYes dismisses boxes without a word, so an error box would pass unnoticed unless
        // the recorded ones are checked at the end.
        for (const ShownBox& b : program.Driver().Boxes()) ADD_FAILURE() << "unexpected box: " << b.Text;
    }

    DemoDatabase demo;
    HostProgram program{demo.Options()};
    QStringList previews;  // "title pages" of every preview shown
};

TEST_F(HostPrinting, TheFeeListDialogOpensOnTheFocusedStaysDatesAndPrintsBothForms)
{
    Shell& shell = LogInAndOpen();
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    ASSERT_TRUE(list);
    const QAbstractItemModel& model = *list->model();
    ASSERT_GT(model.rowCount(), 0);
    // The expected dates are read from the list itself, so the test doesn't depend on particular
    // demo dates. They are later compared with ISO text, so the list has to show them as
    // yyyy-MM-dd.
    const QString inDate = model.index(0, ColumnCaptioned(model, QStringLiteral("就诊时间"))).data().toString();
    const QString outDate = model.index(0, ColumnCaptioned(model, QStringLiteral("出院时间"))).data().toString();
    ClickRow(*list, model.index(0, 10));

    QString title, begin, end;
    bool daily = false, modal = false;
    // Set up before the click on btnFeeInfo, which returns only once the dialog has closed. The
    // values are copied into locals here and checked after that.
    WhenModalOpens([&](QWidget* dialog) {
        title = dialog->windowTitle();
        modal = dialog->isModal();
        begin = dialog->findChild<QDateEdit*>(QStringLiteral("dtpBegDate"))->date().toString(Qt::ISODate);
        end = dialog->findChild<QDateEdit*>(QStringLiteral("dtpEndDate"))->date().toString(Qt::ISODate);
        daily = dialog->findChild<QRadioButton*>(QStringLiteral("rbDate"))->isChecked();
        // QPixmap::save does not create folders, so the screenshot folder is made first.
        QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
        dialog->grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/dialog-fee-list.png"));
        // The first print uses the form chosen when the dialog opens, the daily list; rbAll then
        // switches to the full list for the second. This order is what previews[0] and previews[1]
        // rely on.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPrint")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("rbAll")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPrint")), Qt::LeftButton);
        // Ends the modal loop; without it the click that opened the dialog would never return.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnFeeInfo")), Qt::LeftButton);

    EXPECT_EQ(title, QStringLiteral("打印费用清单"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(begin, inDate);
    EXPECT_EQ(end, outDate);
    EXPECT_TRUE(daily);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "退出 closes it";
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(previews.size(), 2);
    // Only the start is compared, as the page count depends on the stay's fees. The space before
    // the count makes sure the title ends there.
    EXPECT_TRUE(previews[0].startsWith(QStringLiteral("打印预览 - 住院每日费用清单 "))) << previews[0].toStdString();
    EXPECT_TRUE(previews[1].startsWith(QStringLiteral("打印预览 - 住院费用总清单 "))) << previews[1].toStdString();
    ExpectNoBoxes();
}

TEST_F(HostPrinting, TheBillMakingTabsButtonsPrintTheFocusedStay)
{
    Shell& shell = LogInAndOpen();
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    ASSERT_GT(list->model()->rowCount(), 0);
    // Focuses the first stay before the buttons are pressed, since they print the focused one.
    ClickRow(*list, list->model()->index(0, 10));
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnOutFee")), Qt::LeftButton);
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnFeeGs")), Qt::LeftButton);
    // The entries follow the order of the clicks, and each form must fit on a single page.
    EXPECT_EQ(previews,
              (QStringList{QStringLiteral("打印预览 - 出院结算单 1"), QStringLiteral("打印预览 - 住院补偿审批表 1")}));
    ExpectNoBoxes();
}

TEST_F(HostPrinting, TheHistoryTabsMenuReprintsTheFocusedStay)
{
    Shell& shell = LogInAndOpen();
    // Tabs count from 0, so this is the fifth one. The events are processed before its lists are
    // used.
    shell.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(4);
    QApplication::processEvents();
    auto* tree = shell.findChild<QTreeView*>(QStringLiteral("dxTLOldOrg"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLOldBill"));
    ASSERT_TRUE(tree && list);
    const QModelIndex series = tree->model()->index(0, 0);
    ASSERT_GT(tree->model()->rowCount(series), 0);
    // A child of a collapsed node has no visible rectangle, so the node must be expanded before
    // its first child can be clicked.
    tree->expand(series);
    ClickRow(*tree, tree->model()->index(0, 0, series));
    // Checked after the click in the tree, because an empty list would leave no row to focus for
    // the menu.
    ASSERT_GT(list->model()->rowCount(), 0);
    ClickRow(*list, list->model()->index(0, 10));
    // The popup is opened afresh for each entry, and the order of the entries is the order
    // expected in `previews`.
    for (const char* entry : {"补打出院结算表", "补打审批表"}) ChooseFromPopup(*list, QString::fromUtf8(entry));
    EXPECT_EQ(previews,
              (QStringList{QStringLiteral("打印预览 - 出院结算单 1"), QStringLiteral("打印预览 - 住院补偿审批表 1")}));
    ExpectNoBoxes();
}

}  // namespace
}  // namespace ht
