// The submit and returned-bills tabs through the real host: the tree's popup menu, the
// confirmation boxes, the add-registrations dialog; pictures of both tabs and the dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"
#include "engine/Database.h"

namespace ht {
namespace {

using ::testing::Contains;
using ::testing::Field;

// mkpath comes first because saving a picture does not create missing folders, and it succeeds
// when the folder is already there. The result of save is not checked, so a picture that cannot be
// written does not fail a test.
void SavePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
    widget.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/") + name);
}

// Drives the module as a clerk would, by mouse events on widgets found by object name, then checks
// three places: the widgets, the boxes the driver recorded and the rows in the database.
class HostBillTabs : public ::testing::Test {
protected:
    Shell& LogInAndOpen() { return LogInAndOpenModule(program, QStringLiteral("1001")); }
    // Clicks the tab whose caption is `caption`.
    void ChooseTab(Shell& shell, const QString& caption)
    {
        auto* pages = shell.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        ASSERT_TRUE(pages);
        // The click goes to the tab bar, not the page, because tabRect is in the tab bar's own
        // coordinates.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption)
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
        // Fails both when no tab has this caption and when the click did not switch to it. A fatal
        // failure here leaves only this helper, as it does in the menu callback below.
        ASSERT_EQ(pages->tabText(pages->currentIndex()), caption);
    }
    // Clicks the first bill node of the tree; false when the tree has none.
    bool ClickFirstBill(QTreeView& tree)
    {
        const QAbstractItemModel& m = *tree.model();
        // Row 0 of the root is the institution and its children are the bills. Both counts are
        // checked before an index is built from them.
        if (m.rowCount() == 0 || m.rowCount(m.index(0, 0)) == 0) return false;
        const QModelIndex bill = m.index(0, 0, m.index(0, 0));
        // visualRect gives an empty rectangle for a node under a collapsed parent, so the
        // institution must be expanded for the click to land.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(bill).center());
        return true;
    }
    // The bill number of the registration in a row of a bill list, from the database.
    std::string BillNoOfRow(QTreeView& list, int row)
    {
        // Columns 25, 1, 2 and 24 hold OrgCode, CoopMedCode, IDNo and DiagNo, which together pick
        // out the registration. The last two go into the statement unquoted, as numbers. A change
        // to the column order of the bill lists has to be followed here.
        auto cell = [&](int column) { return list.model()->index(row, column).data().toString().toStdString(); };
        return Scalar(" select BillNo from o_CbZyBxDj where OrgCode='" + cell(25) + "' and CoopMedCode='" + cell(1) +
                      "' and IDNo=" + cell(2) + " and DiagNo=" + cell(24));
    }
    void ClickRow(QTreeView& list, int row)
    {
        // Scrolling comes before visualRect, since the centre of a cell outside the viewport would
        // be a point the click cannot reach.
        list.scrollTo(list.model()->index(row, 10));  // the columns are as wide as their values
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 10)).center());
    }
    // Right-clicks the focused node of the tree and chooses the menu entry `entry`.
    void ChooseFromTreeMenu(QTreeView& tree, const QString& entry)
    {
        bool chosen = false;
        // Armed before the event is sent, because the menu is expected to hold up sendEvent until
        // it closes. The timer then fires while the menu is open, and the locals captured by
        // reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* a : menu->actions())
                if (a->text() == entry) {
                    chosen = true;
                    a->trigger();
                }
            // Closes the menu even when no entry matched, so that sendEvent can return and the
            // check below can report the missing entry.
            menu->close();
        });
        // The position comes from the current node, so a bill has to be clicked first, as with
        // ClickFirstBill.
        const QPoint at = tree.visualRect(tree.currentIndex()).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &click);
        EXPECT_TRUE(chosen) << "no entry " << entry.toStdString();
    }
    std::string Scalar(const std::string& sql)
    {
        // "none" stands for a result without rows, which keeps a missing record apart from an
        // empty value.
        const TDataPacket p = program.Db().Query(sql);
        return p.RowCount() == 0 ? std::string("none") : p.Cell(0, 0).AsString();
    }
    int BillNodesOf(QTreeView& tree)
    {
        const QAbstractItemModel& m = *tree.model();
        return m.rowCount() == 0 ? 0 : m.rowCount(m.index(0, 0));
    }

    // Declared before the program, which is built from its options. Members are destroyed in
    // reverse order, so the program goes first.
    DemoDatabase demo;
    HostProgram program{demo.Options()};
};

TEST_F(HostBillTabs, TheClerkSubmitsABillFromTheSubmitTabsTreeMenu)
{
    Shell& shell = LogInAndOpen();
    ChooseTab(shell, QStringLiteral("上报制单"));
    auto* tree = shell.findChild<QTreeView*>(QStringLiteral("dxTLUpOrgInfo"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUpBill"));
    ASSERT_TRUE(tree && list);
    const int bills = BillNodesOf(*tree);
    ASSERT_TRUE(ClickFirstBill(*tree)) << "the demo institution has a bill to submit";
    ASSERT_GT(list->model()->rowCount(), 0);
    // Read before the bill is submitted, because the list it comes from is expected to be empty
    // afterwards.
    const std::string billNo = BillNoOfRow(*list, 0);
    EXPECT_EQ(shell.findChild<QLineEdit*>(QStringLiteral("edtUpBillNum"))->text(),
              QString::number(list->model()->rowCount()));
    SavePicture(shell, QStringLiteral("tab3-submit.png"));

    ChooseFromTreeMenu(*tree, QStringLiteral("整批上报制单"));

    EXPECT_THAT(program.Driver().Boxes(), Contains(Field(&ShownBox::Text, "您确认上报此笔制单记录吗？")));
    EXPECT_THAT(program.Driver().Boxes(), Contains(Field(&ShownBox::Text, "上报制单成功！")));
    EXPECT_EQ(Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "2");
    // The submitted bill leaves the tree, and the list that showed its registrations is cleared
    // with it.
    EXPECT_EQ(BillNodesOf(*tree), bills - 1);
    EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST_F(HostBillTabs, TheClerkCancelsOneRegistrationOfAReturnedBill)
{
    Shell& shell = LogInAndOpen();
    ChooseTab(shell, QStringLiteral("退单制单"));
    auto* tree = shell.findChild<QTreeView*>(QStringLiteral("dxTLBackOrg"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLBackBill"));
    ASSERT_TRUE(tree && list);
    ASSERT_TRUE(ClickFirstBill(*tree)) << "the demo institution has a returned bill";
    const int rows = list->model()->rowCount();
    // With at least two registrations the bill outlives the cancelling of one, so its status and
    // fee can still be queried below.
    ASSERT_GT(rows, 1);
    const std::string billNo = BillNoOfRow(*list, 0);
    SavePicture(shell, QStringLiteral("tab4-returned.png"));
    // The card is kept now because row 0 will be a different registration once this one is gone.
    const QString card = list->model()->index(0, 1).data().toString();
    ClickRow(*list, 0);

    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnBackCancel")), Qt::LeftButton);

    EXPECT_THAT(program.Driver().Boxes(), Contains(Field(&ShownBox::Text, "确认对当前记录进行取消制单操作吗？")));
    EXPECT_THAT(program.Driver().Boxes(), Contains(Field(&ShownBox::Text, "取消制单成功！")));
    EXPECT_EQ(list->model()->rowCount(), rows - 1);
    // Counts by card and bill, so 0 also requires that the card had no second registration in this
    // bill.
    EXPECT_EQ(
        Scalar(" select count(*) from o_CbZyBxDj where CoopMedCode='" + card.toStdString() + "' and BillNo=" + billNo),
        "0");
    EXPECT_EQ(Scalar(" select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo), "9");
    // The fee stored with the bill must equal the sum over the registrations left in it. Both
    // sides are formatted with two decimals so that they compare as text.
    EXPECT_EQ(Scalar(" select Str(Fee,12,2) from o_CbZyZdb where BillCode='320101' and BillNo=" + billNo),
              Scalar(" select Str(sum(TotalFee),12,2) from o_CbZyBxDj where BillCode='320101' and BillNo=" + billNo));
}

TEST_F(HostBillTabs, TheAddDialogAddsATickedStayToTheFocusedBill)
{
    Shell& shell = LogInAndOpen();
    ChooseTab(shell, QStringLiteral("上报制单"));
    auto* tree = shell.findChild<QTreeView*>(QStringLiteral("dxTLUpOrgInfo"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUpBill"));
    ASSERT_TRUE(ClickFirstBill(*tree));
    const int rows = list->model()->rowCount();
    const std::string billNo = BillNoOfRow(*list, 0);
    ClickRow(*list, 0);

    QString title, count;
    bool modal = false;
    // Armed before the click on btnUpAdd, which does not return while the modal dialog is open.
    // The callback stores what it sees in the locals above, and they are checked after the dialog
    // has closed.
    WhenModalOpens([&](QWidget* dialog) {
        title = dialog->windowTitle();
        modal = dialog->isModal();
        auto* fixed = dialog->findChild<QTreeView*>(QStringLiteral("dxTLUp.fixed"));
        // The dialog has to be closed on this path too, or the click that opened it would never
        // return and the run would hang.
        if (!fixed || fixed->model()->rowCount() < 2) {
            ADD_FAILURE() << "no rows to tick";
            dialog->close();
            return;
        }
        ClickCheckBox(*fixed, fixed->model()->index(0, 0));
        // Read after one tick and before saving, so the expected count is 1.
        count = dialog->findChild<QLineEdit*>(QStringLiteral("edtUpNum"))->text();
        SavePicture(*dialog, QStringLiteral("dialog-add-bill.png"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
        if (dialog->isVisible()) dialog->close();  // a failed save leaves it open
    });
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnUpAdd")), Qt::LeftButton);

    EXPECT_EQ(title, QStringLiteral("添加制单"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(count, QStringLiteral("1"));
    EXPECT_THAT(program.Driver().Boxes(), Contains(Field(&ShownBox::Text, "添加制单成功！\r\n本次共添加 1 条记录。")));
    // The dialog must have closed, whether by the save or by the fallback in the callback.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(list->model()->rowCount(), rows + 1);
    // The list and the database must agree: a bill of 3 registrations, say, has 4 in both after
    // the add.
    EXPECT_EQ(Scalar(" select count(*) from o_CbZyBxDj where BillCode='320101' and BillNo=" + billNo),
              std::to_string(rows + 1));
}

}  // namespace
}  // namespace ht
