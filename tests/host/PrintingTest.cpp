// Printing through the real host: the fee list dialog opened from the bill-making tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"

namespace ht {
namespace {

// The column of the list whose header reads `caption`; -1 when none.
int ColumnCaptioned(const QAbstractItemModel& model, const QString& caption)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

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
        return shell;
    }

    DemoDatabase demo;
    HostProgram program{demo.Options()};
};

TEST_F(HostPrinting, TheFeeListDialogOpensOnTheFocusedStaysDates)
{
    Shell& shell = LogInAndOpen();
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    ASSERT_TRUE(list);
    const QAbstractItemModel& model = *list->model();
    ASSERT_GT(model.rowCount(), 0);
    const QString inDate = model.index(0, ColumnCaptioned(model, QStringLiteral("就诊时间"))).data().toString();
    const QString outDate = model.index(0, ColumnCaptioned(model, QStringLiteral("出院时间"))).data().toString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(0, 10)).center());

    QString title, begin, end;
    bool daily = false, modal = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        modal = dialog->isModal();
        begin = dialog->findChild<QDateEdit*>(QStringLiteral("dtpBegDate"))->date().toString(Qt::ISODate);
        end = dialog->findChild<QDateEdit*>(QStringLiteral("dtpEndDate"))->date().toString(Qt::ISODate);
        daily = dialog->findChild<QRadioButton*>(QStringLiteral("rbDate"))->isChecked();
        QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
        dialog->grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/dialog-fee-list.png"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnFeeInfo")), Qt::LeftButton);

    EXPECT_EQ(title, QStringLiteral("打印费用清单"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(begin, inDate);
    EXPECT_EQ(end, outDate);
    EXPECT_TRUE(daily);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "退出 closes it";
    for (const ShownBox& b : program.Driver().Boxes()) ADD_FAILURE() << "unexpected box: " << b.Text;
}

}  // namespace
}  // namespace ht
