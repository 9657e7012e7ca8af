// The bill history tab and its detail dialog through the real host, on the demo data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "HostTestSupport.h"
#include "engine/Database.h"

namespace ht {
namespace {

// SetUp prepares the data, logs in, opens the module and turns to the history tab; the tests then
// work with its two views, the tree of bills and the list of the focused bill's stays. The shell
// and both views are plain pointers into the running program. The program is declared after demo,
// whose options it is built from, and so is destroyed before it.
class HostHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the login and the opening of the module, so that the tree already finds the
        // bill in both families when it is first filled.
        KeepWorkingCopyOfLatestArchivedBill();
        const auto user = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
        ASSERT_TRUE(user.has_value());
        shell = &program.StartShell(*user);
        program.Driver().AnswerBoxesWith(AnswerYes);
        OpenFunction(*shell, QStringLiteral("参合住院报销制单"));
        auto* pages = shell->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        // The tab is found by its caption, so its place among the others may change. Without a
        // match the current tab stays as it is.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QStringLiteral("历史制单查询")) pages->setCurrentIndex(i);
        QApplication::processEvents();
        tree = shell->findChild<QTreeView*>(QStringLiteral("dxTLOldOrg"));
        list = shell->findChild<QTreeView*>(QStringLiteral("dxTLOldBill"));
        ASSERT_TRUE(tree && list);
    }
    void TearDown() override
    {
        // Boxes are answered with Yes by the driver and would otherwise pass unnoticed; here each
        // one that was shown during the test becomes a failure.
        for (const ShownBox& b : program.Driver().Boxes()) ADD_FAILURE() << "unexpected box: " << b.Text;
    }

    std::string Scalar(const std::string& sql) { return program.Db().Query(sql).Cell(0, 0).AsString(); }
    // An archiving that copied the latest archived bill of the login's series but has not yet
    // removed its working copy: the bill, its stays and all they hold stand in both families.
    void KeepWorkingCopyOfLatestArchivedBill()
    {
        // One condition serves all the statements below. It begins with a blank because it is put
        // straight after "where".
        const std::string bill = " BillCode='320101' and BillNo=" + LatestArchivedBill();
        program.Db().Exec(" insert into o_CbZyZdb select * from s_CbZyZdb where" + bill);
        program.Db().Exec(" insert into o_CbZyBxDj select * from s_CbZyBxDj where" + bill);
        // These tables are not searched by bill number: their rows are picked through the stays of
        // the bill, joined on the four-part key. As with the two inserts above, "select *" relies
        // on the o and s tables having the same columns in the same order.
        for (const char* table : {"_CbZyBxDjZb", "_CbZyBxTpb", "_CbZyJsb", "_CbZyJsMxb"})
            program.Db().Exec(std::string(" insert into o") + table + " select * from s" + table +
                              " t where exists (select 1 from s_CbZyBxDj r where" + bill +
                              " and r.OrgCode=t.OrgCode and r.CoopMedCode=t.CoopMedCode and r.IDNo=t.IDNo and"
                              " r.DiagNo=t.DiagNo)");
    }
    // The latest archived bill of the login's series, which also has its working copy.
    std::string LatestArchivedBill() { return Scalar(" select max(BillNo) from s_CbZyZdb where BillCode='320101'"); }
    // The bill rows of the series whose caption is the fill-in date and status words of `billNo`.
    std::vector<QModelIndex> BillRowsOf(const std::string& billNo)
    {
        // The caption is put together as the tree shows it, the date as yyyy-mm-dd followed by the
        // status words. The rows are matched by this text alone, so another bill of the series
        // with the same date and status would be returned too.
        const QString caption = QString::fromStdString(
            Scalar(" select convert(varchar(10),WriteDate,126) from s_CbZyZdb where BillCode='320101' and BillNo=" +
                   billNo) +
            "【二审】");
        // The series is the first node at the top of the tree, its bills are the children. The
        // indexes returned belong to the tree's present contents and should not be used after a
        // reload.
        const QModelIndex series = tree->model()->index(0, 0);
        std::vector<QModelIndex> rows;
        for (int r = 0; r < tree->model()->rowCount(series); ++r)
            if (tree->model()->index(r, 0, series).data().toString() == caption)
                rows.push_back(tree->model()->index(r, 0, series));
        return rows;
    }
    void Click(QTreeView* view, const QModelIndex& index)
    {
        // The row is scrolled into view first: the rectangle of a row outside the visible part
        // lies outside the viewport, and the click would miss it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // The entries of the list's popup menu as a right click beyond the fixed band opens it.
    QStringList MenuOfList()
    {
        QStringList entries;
        // An open popup menu can hold the program in its own event loop until it closes, so the
        // reader is queued before the event is sent and runs inside that loop. If no menu comes
        // up, it runs in processEvents below, finds no popup and leaves the list empty, which the
        // tests take as "no menu".
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions()) entries << a->text();
                menu->close();
            }
        });
        const QPoint beyondTheFixedBand(list->viewport()->width() - 20, 10);
        // The context menu event is sent directly, with its position both in the viewport and on
        // the screen.
        QContextMenuEvent menuKey(QContextMenuEvent::Mouse, beyondTheFixedBand,
                                  list->viewport()->mapToGlobal(beyondTheFixedBand));
        QApplication::sendEvent(list->viewport(), &menuKey);
        QApplication::processEvents();
        return entries;
    }
    // Saves the widget as it is drawn at this moment; the folder is made first if it is missing.
    static void SavePicture(QWidget* widget, const char* file)
    {
        QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
        widget->grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/") + QString::fromLatin1(file));
    }

    DemoDatabase demo;
    HostProgram program{demo.Options()};
    Shell* shell = nullptr;
    QTreeView* tree = nullptr;
    QTreeView* list = nullptr;
};

TEST_F(HostHistory, AnArchivedBillAndItsWorkingCopyEachListTheirRegistrationsAndTheMenuComesWithThem)
{
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("(320101)城关镇卫生院"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_TRUE(MenuOfList().isEmpty()) << "no menu before a bill is focused";

    const std::string billNo = LatestArchivedBill();
    const auto twins = BillRowsOf(billNo);
    // The two rows have the same caption: one stands for the archived bill, the other for its
    // working copy.
    ASSERT_EQ(twins.size(), 2u) << "listed once for each family";
    const std::string registrations =
        Scalar(" select count(*) from s_CbZyBxDj where BillCode='320101' and BillNo=" + billNo);
    auto* count = shell->findChild<QLineEdit*>(QStringLiteral("edtOldNum"));
    for (const QModelIndex& bill : twins) {
        // Both rows must list the same number of stays, since the preparation copied every stay of
        // the bill. The number in the edit field has to follow the list on each click.
        Click(tree, bill);
        EXPECT_EQ(list->model()->rowCount(), std::stoi(registrations));
        EXPECT_EQ(count->text().toStdString(), registrations);
    }
    // The comparison covers the order of the entries as well as their texts.
    EXPECT_EQ(MenuOfList(), (QStringList{QStringLiteral("补打出院结算表"), QStringLiteral("补打审批表"),
                                         QStringLiteral("补打费用清单")}));
    SavePicture(shell, "tab5-history.png");
}

TEST_F(HostHistory, F5ReloadsAndKeepsTheFocusedBillAndStay)
{
    const auto twins = BillRowsOf(LatestArchivedBill());
    ASSERT_FALSE(twins.empty());
    Click(tree, twins.back());
    const int rows = list->model()->rowCount();
    ASSERT_GT(rows, 0);
    // The last row is taken, because with several rows a reload that simply went back to the first
    // one would then be noticed.
    Click(list, list->model()->index(rows - 1, 10));
    const QString stay =
        list->model()->index(rows - 1, 2).data().toString() + list->model()->index(rows - 1, 3).data().toString();
    // The bill is remembered by its tooltip, as both copies share one caption, and the stay by the
    // texts of two columns. Both are kept as text because the indexes taken before the reload may
    // no longer be valid after it.
    const QString bill = twins.back().data(Qt::ToolTipRole).toString();

    // The key goes to the tree, which is given the focus first as it would have it for a clerk.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F5);

    // The current index is asked for anew after the reload; the entries in twins belong to the
    // state before it.
    EXPECT_EQ(tree->currentIndex().data(Qt::ToolTipRole).toString(), bill);
    EXPECT_EQ(list->model()->rowCount(), rows);
    const QModelIndex current = list->currentIndex();
    EXPECT_EQ(current.row(), rows - 1);
    EXPECT_EQ(list->model()->index(current.row(), 2).data().toString() +
                  list->model()->index(current.row(), 3).data().toString(),
              stay);
    EXPECT_EQ(shell->findChild<QLineEdit*>(QStringLiteral("edtOldNum"))->text(), QString::number(rows));
}

TEST_F(HostHistory, ADoubleClickedRowShowsItsItemsWithBothReviewsAndThePassFilters)
{
    const std::string billNo = LatestArchivedBill();
    const auto twins = BillRowsOf(billNo);
    ASSERT_FALSE(twins.empty());
    Click(tree, twins.back());
    // The stay of the bill with the most items struck off at the second review (and among those
    // one with a special approval), so that its picture shows the marks.
    const QString card = QString::fromStdString(Scalar(
        " select a.CoopMedCode from s_CbZyBxDjZb a,s_CbZyBxDj b where a.OrgCode=b.OrgCode and"
        " a.CoopMedCode=b.CoopMedCode and a.IDNo=b.IDNo and a.DiagNo=b.DiagNo and b.BillCode='320101' and b.BillNo=" +
        billNo +
        " group by a.CoopMedCode,a.IDNo,a.DiagNo order by sum(case when a.KnockOffFee>0 then 1 else 0 end)"
        " desc, (select count(*) from s_CbZyBxTpb t where t.OrgCode=a.OrgCode and t.CoopMedCode=a.CoopMedCode"
        " and t.IDNo=a.IDNo and t.DiagNo=a.DiagNo and t.Status='3') desc, a.CoopMedCode "));
    // Any cell holding the card number marks its row, and column 10 of that row is kept as the
    // place to click. If the number stood in several rows, the last of them would win.
    QModelIndex row;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (list->model()->index(r, c).data().toString() == card) row = list->model()->index(r, 10);
    ASSERT_TRUE(row.isValid());

    QString title;
    // The counts start at -1, so a dialog that does not open cannot pass for one with an empty
    // list: the check for more than 0 items fails.
    int all = -1, passed = -1, notPassed = -1;
    bool bothReviews = false, tickInTheFixedBand = false;
    // The second review's reason for the stay's first item, which the reviewer wrote beside the amount.
    program.Db().Exec(" delete from o_CbZyBxDjZbReason where CoopMedCode='" + card.toStdString() + "' ");
    // Old reasons for the card are deleted above, so the new row is the one the dialog finds.
    // Grouping by the key with min(FeeNo) gives one row for each stay, for its lowest item number.
    // It must be in place before the dialog is opened.
    program.Db().Exec(
        " insert into o_CbZyBxDjZbReason(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Reason) select "
        "OrgCode,CoopMedCode,IDNo,DiagNo,min(FeeNo),2,'超出限定用量' from s_CbZyBxDjZb where CoopMedCode='" +
        card.toStdString() + "' group by OrgCode,CoopMedCode,IDNo,DiagNo ");
    QString tipOfFirst;
    // The modal dialog keeps the double click from returning until it is closed, so everything
    // that concerns it is done in this callback, which is set up beforehand. The results go into
    // locals and are checked after the dialog has gone.
    WhenModalOpens([&](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* items = dialog->findChild<QTreeView*>(QStringLiteral("dxTLFeeInfo"));
        all = items->model()->rowCount();
        tipOfFirst = items->model()->index(0, 0).data(Qt::ToolTipRole).toString();
        bothReviews = !items->isColumnHidden(9) && !items->isColumnHidden(10);
        // The numbers 13 and 7 are the columns' positions in the model; visualIndex tells where
        // the header shows them, which may differ once a column has been moved.
        tickInTheFixedBand = items->header()->visualIndex(13) < items->header()->visualIndex(7);
        SavePicture(dialog, "dialog-history-detail.png");
        // The full count was taken before any filter was set. Each filter is then clicked as a
        // user would, and the rows left in the model are counted straight afterwards.
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("rbPass")), Qt::LeftButton);
        passed = items->model()->rowCount();
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("rbUPass")), Qt::LeftButton);
        notPassed = items->model()->rowCount();
        // Leaving the dialog through its own button ends the modal loop; without this the double
        // click below would not return.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    Click(list, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());

    EXPECT_EQ(title, QStringLiteral("历史明细"));
    EXPECT_EQ(tipOfFirst, QStringLiteral("二审剔除原因：超出限定用量")) << "the reason of the amount struck off";
    EXPECT_TRUE(bothReviews) << "a bill in second review shows both deductions";
    EXPECT_TRUE(tickInTheFixedBand) << "是否特批 stands with the fixed band, before the amounts";
    EXPECT_GT(all, 0);
    // The two filters together must account for the whole list: of 12 items, 9 passed would leave
    // 3 not passed.
    EXPECT_EQ(passed + notPassed, all);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "退出 closes it";
}

}  // namespace
}  // namespace ht
