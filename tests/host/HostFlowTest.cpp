// The clerk's road through the real host: log in, open the module from the function tree,
// tick two rows, save the bill; the viewer's save button is greyed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "HostTestSupport.h"
#include "engine/Accounts.h"
#include "engine/Connection.h"
#include "engine/Database.h"

namespace ht {
namespace {

using ::testing::Contains;
using ::testing::Field;

// The module's caption in the function tree, used both to open it and to check what the tree
// lists.
constexpr const char* kFunction = "参合住院报销制单";

// LogInAndOpen brings a test to the open module; after that the test clicks real widgets and
// compares the screen with what Scalar and BillOf read from the database. The key texts made by
// KeyOfRow link the two sides. The program is built from demo's options, so demo must be declared
// first and outlives it.
class HostFlow : public ::testing::Test {
protected:
    Shell& LogInAndOpen(const QString& code)
    {
        // The demo users' passwords are the word demo followed by the code: 1001 logs in with
        // demo1001.
        const auto user = LogInThroughDialog(program, code, QStringLiteral("demo") + code);
        EXPECT_TRUE(user.has_value());
        Shell& shell = program.StartShell(*user);
        program.Driver().AnswerBoxesWith(AnswerYes);
        OpenFunction(shell, QString::fromUtf8(kFunction));
        QApplication::processEvents();
        // Opening the module must not bring up a box. One that does is reported here, where its
        // cause is plain, instead of confusing a test that later looks at the driver's list of
        // boxes.
        for (const ShownBox& b : program.Driver().Boxes()) ADD_FAILURE() << "unexpected box: " << b.Text;
        return shell;
    }
    std::string Scalar(const std::string& sql) { return program.Db().Query(sql).Cell(0, 0).AsString(); }
    // The registration key shown in a row of the bill-making list.
    std::string KeyOfRow(const QAbstractItemModel& m, int row)
    {
        // Joins the four parts of the key as the list shows them, in the order institution, card,
        // IDNo, DiagNo, which is the order BillOf takes them apart in. A change of the list's
        // columns has to be followed here.
        auto cell = [&](int column) { return m.index(row, column).data().toString().toStdString(); };
        return cell(26) + "|" + cell(2) + "|" + cell(3) + "|" + cell(25);
    }
    // The keys of the rows now in the list, from top to bottom; the caller gets texts that stay
    // usable when the list is reloaded.
    std::vector<std::string> KeysOfList(const QAbstractItemModel& m)
    {
        std::vector<std::string> keys;
        for (int r = 0; r < m.rowCount(); ++r) keys.push_back(KeyOfRow(m, r));
        return keys;
    }
    std::string BillOf(const std::string& key)
    {
        // Splits a text made by KeyOfRow back into its four parts. The first two are quoted in the
        // statement, the last two are numbers and stand bare.
        const auto parts = QString::fromStdString(key).split(QLatin1Char('|'));
        const TDataPacket p = program.Db().Query(
            " select BillCode,BillNo from o_CbZyBxDj where OrgCode='" + parts[0].toStdString() + "' and CoopMedCode='" +
            parts[1].toStdString() + "' and IDNo=" + parts[2].toStdString() + " and DiagNo=" + parts[3].toStdString());
        // Gives the bill as code and number, for instance 320101/57. Unless exactly one
        // registration has the key the answer is "none", which the check for the "320101/"
        // beginning turns into a failure.
        return p.RowCount() == 1 ? p.Cell(0, 0).AsString() + "/" + p.Cell(0, 1).AsString() : "none";
    }

    DemoDatabase demo;
    HostProgram program{demo.Options()};
};

TEST_F(HostFlow, TheShellListsTheModuleUnderItsGroup)
{
    const auto user = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
    ASSERT_TRUE(user);
    Shell& shell = program.StartShell(*user);
    auto* tree = shell.findChild<QTreeWidget*>(QStringLiteral("functions"));
    // The counts are checked before the nodes are read: there must be one group holding one
    // module, so a second entry would fail the test as surely as a missing one.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("业务管理"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QString::fromUtf8(kFunction));
}

// The database refuses the save: the box says so in the clerk's words; what the database said
// and the statement are behind its details button.
TEST_F(HostFlow, ARefusedSaveShowsTheShortMessageWithTheDatabasesTextInTheDetails)
{
    // The trigger is written in SQLite's own syntax and makes each insert into the bill table fail
    // with a text that can be recognised later. It is set before the login, but takes effect when
    // the bill is saved.
    program.Db().ExecNative("CREATE TRIGGER refuse_bills BEFORE INSERT ON o_CbZyZdb "
                            "BEGIN SELECT RAISE(ABORT, 'no bills today'); END");
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    // The columns that do not scroll sideways are a view of their own, named after the list with
    // ".fixed"; the tick boxes are in its column 0.
    auto* fixed = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp.fixed"));
    ASSERT_TRUE(fixed);
    ClickCheckBox(*fixed, fixed->model()->index(0, 0));
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);

    // The list must hold a box before its last entry is read, hence the ASSERT.
    ASSERT_FALSE(program.Driver().Boxes().empty());
    const ShownBox& box = program.Driver().Boxes().back();
    EXPECT_EQ(box.Text, std::string("制单失败！\r\n") + engine::kStatementFailedText);
    EXPECT_EQ(box.Caption, "错误");
    // The database's text and the statement are looked for in the details, while the message
    // itself is compared as a whole, so neither can have slipped into it.
    EXPECT_NE(box.Details.find("no bills today"), std::string::npos) << box.Details;
    EXPECT_NE(box.Details.find("SQL:  insert into o_CbZyZdb"), std::string::npos) << box.Details;
}

TEST_F(HostFlow, TheClerkSavesTwoTickedRowsAsOneBill)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    auto* pages = shell.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QStringLiteral("报销制单"));
    auto* fixed = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp.fixed"));
    ASSERT_TRUE(fixed);
    const QAbstractItemModel& model = *fixed->model();
    // Two rows will be saved; with at least three the list still holds one afterwards, so the
    // check of the remaining keys does not run on an empty list.
    ASSERT_GE(model.rowCount(), 3);
    const int before = model.rowCount();
    // The keys are read before the save: afterwards the two rows have left the list, and rows 0
    // and 1 are other registrations.
    const std::string first = KeyOfRow(model, 0), second = KeyOfRow(model, 1);
    const std::string billsBefore = Scalar(" select count(*) from o_CbZyZdb where BillCode='320101'");

    ClickCheckBox(*fixed, model.index(0, 0));
    ClickCheckBox(*fixed, model.index(1, 0));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole), Qt::Checked);
    QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);

    // The new bill is taken to be the one with the highest number of the series. That the save
    // added just one bill is checked further down against billsBefore.
    const std::string billNo = Scalar(" select max(BillNo) from o_CbZyZdb where BillCode='320101'");
    EXPECT_THAT(program.Driver().Boxes(),
                Contains(Field(&ShownBox::Text, "制单成功！\r\n单据号 " + billNo + "，本单共 2 条记录。")));
    // The click ran under the wait cursor, its box under the arrow; afterwards the cursor is the window's own.
    ASSERT_FALSE(program.Driver().Boxes().empty());
    EXPECT_TRUE(program.Driver().Boxes().back().OverBusyCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The model is held by reference and shows the list as it is after the save: with 8 rows
    // before, 6 must remain. The keys then prove that the two missing rows are the ticked ones.
    EXPECT_EQ(model.rowCount(), before - 2);
    EXPECT_THAT(KeysOfList(model), ::testing::Not(Contains(first)));
    EXPECT_THAT(KeysOfList(model), ::testing::Not(Contains(second)));
    EXPECT_EQ(Scalar(" select count(*) from o_CbZyZdb where BillCode='320101'"),
              std::to_string(std::stoi(billsBefore) + 1));
    // Both registrations must carry the same bill code and number. Together with the count having
    // grown by one, this shows one bill for two rows and not one for each.
    const std::string bill = BillOf(first);
    EXPECT_THAT(bill, ::testing::StartsWith("320101/"));
    EXPECT_EQ(BillOf(second), bill);
}

TEST_F(HostFlow, TheRestrictedClerkSeesOnlyTheInstitutionsGrantedToHim)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1002"));
    const QAbstractItemModel& m = *shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"))->model();
    // An empty list would satisfy the subset check below without proving anything, so at least one
    // row is required first.
    ASSERT_GT(m.rowCount(), 0);
    std::set<std::string> institutions;
    for (int r = 0; r < m.rowCount(); ++r) institutions.insert(m.index(r, 26).data().toString().toStdString());
    // A subset is enough: the list need not hold a registration from each of the two institutions,
    // but a code from a third one fails the test.
    EXPECT_THAT(institutions, ::testing::IsSubsetOf({"320101", "320102"}));
    EXPECT_EQ(shell.findChild<QLineEdit*>(QStringLiteral("edtPrincipal"))->text(), QStringLiteral("李秀英"));
}

TEST_F(HostFlow, TheViewerFindsTheSaveButtonGreyed)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1003"));
    auto* save = shell.findChild<QPushButton*>(QStringLiteral("btnSave"));
    ASSERT_TRUE(save);
    // The & marks S as the button's shortcut letter, which makes it answer to Alt+S.
    EXPECT_EQ(save->text(), QStringLiteral("保存制单(&S)"));
    EXPECT_FALSE(save->isEnabled());
    // The exit button still works, so it is the save button that is greyed and not the window as a
    // whole.
    EXPECT_TRUE(shell.findChild<QPushButton*>(QStringLiteral("btnExit"))->isEnabled());
}

TEST_F(HostFlow, AltSPressesTheSaveButtonAndNoMenuOfTheHostTakesTheKey)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    shell.activateWindow();
    // Shortcuts go to the active window, so the key must not be sent before the window system has
    // made the shell active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    // The focus is put on the list, away from the button, so that the button can be reached
    // through its shortcut but not through the focus.
    list->setFocus();
    bool menuOpened = false;
    // Should a menu take the key, it could hold the test in its own event loop. The timer was
    // started before the key is sent, so it can note the menu and close it.
    QTimer::singleShot(50, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuOpened = true;
            popup->close();
        }
    });
    QTest::keyClick(list, Qt::Key_S, Qt::AltModifier);
    // A button pressed by its key shows itself pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.Driver().Boxes().empty(); }, 2000))
        << "the save button was not pressed";
    EXPECT_FALSE(menuOpened) << "a menu of the host took the key";
    if (!program.Driver().Boxes().empty()) {
        // Nothing has been ticked, so a pressed button answers with this message. It proves the
        // press without a bill being written.
        EXPECT_EQ(program.Driver().Boxes().back().Text, "没有要制单的记录，请打勾选择！");
    }
}

TEST_F(HostFlow, TheOperatorAndInstitutionStayInTheStatusBarAfterTheSystemMenu)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    // Collects what can be read in the bar at the moment: the passing message and the labels now
    // visible. Qt hides ordinary widgets of a status bar while a passing message is shown, so a
    // label is counted if it can be seen, not merely because it exists.
    const auto statusShown = [&] {
        QStringList shown{shell.statusBar()->currentMessage()};
        for (const QLabel* label : shell.statusBar()->findChildren<QLabel*>())
            if (label->isVisible()) shown << label->text();
        return shown.join(QLatin1Char(' '));
    };
    ASSERT_TRUE(statusShown().contains(QStringLiteral("操作员："))) << statusShown().toStdString();
    bool opened = false;
    // Runs while the system menu is open, since the menu may not give control back until it is
    // closed. The flag tells the checks at the end that a menu really came up; without it the test
    // would pass even if Alt+T did nothing.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        QTest::keyClick(menu, Qt::Key_Down);  // each entry passed over tells the bar its tip
        QTest::keyClick(menu, Qt::Key_Down);
        menu->close();
    });
    QTest::keyClick(shell.menuBar(), Qt::Key_T, Qt::AltModifier);
    // Waits longer than the 50 ms of the timer, so the callback has run and the bar has settled
    // before the texts are read again.
    QTest::qWait(100);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(statusShown().contains(QStringLiteral("操作员："))) << statusShown().toStdString();
    EXPECT_TRUE(statusShown().contains(QStringLiteral("机构："))) << statusShown().toStdString();
}

TEST_F(HostFlow, TheListsPopupMenuTicksEveryRow)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    const int rows = list->model()->rowCount();
    // Queued before the menu is opened, because the open menu may block the lines that follow. The
    // ASSERT leaves the callback alone and not the whole test; the checks at the end then still
    // run.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("全部选定")) a->trigger();
        menu->close();
    });
    const QPoint beyondTheFixedBand(list->viewport()->width() - 20, 10);
    // The click sent by the test does not bring a context menu event with it, so that event is
    // made and sent separately at the same place, to the right of the fixed columns.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, beyondTheFixedBand);
    QContextMenuEvent menuKey(QContextMenuEvent::Mouse, beyondTheFixedBand,
                              list->viewport()->mapToGlobal(beyondTheFixedBand));
    QApplication::sendEvent(list->viewport(), &menuKey);

    // The last row stands for the whole list, and the number in the edit field confirms it: it
    // must equal the count of all rows.
    EXPECT_EQ(list->model()->index(rows - 1, 0).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(shell.findChild<QLineEdit*>(QStringLiteral("edtUpNum"))->text(), QString::number(rows));
}

TEST_F(HostFlow, ClicksAndArrowKeysMoveTheFocusedRowAndItsColour)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    const QAbstractItemModel& m = *list->model();
    list->scrollTo(m.index(2, 10));  // the columns are as wide as their values: this one may lie beyond the screen
    const QRect third = list->visualRect(m.index(2, 10));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    // The colour is read from the model's background role rather than from the screen. No fixed
    // colour is expected: it must differ from the neighbouring row's and then move on with the
    // focus.
    const QColor focusedColour = m.index(2, 10).data(Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_NE(focusedColour, m.index(1, 10).data(Qt::BackgroundRole).value<QBrush>().color());

    QTest::keyClick(list, Qt::Key_Down);
    // Down leads from row index 2 to index 3, so the list needs at least four rows. The row left
    // behind must lose the colour, or two rows would look focused.
    EXPECT_EQ(m.index(3, 10).data(Qt::BackgroundRole).value<QBrush>().color(), focusedColour);
    EXPECT_NE(m.index(2, 10).data(Qt::BackgroundRole).value<QBrush>().color(), focusedColour);
}

TEST_F(HostFlow, DraggingTheSplitterWidensTheTreeSide)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    // The splitter and the panels are looked at on the first tab, which is brought to the front so
    // that they are visible and laid out.
    shell.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
    QWidget* splitter = shell.findChild<QWidget*>(QStringLiteral("Splitter1"));
    QWidget* side = shell.findChild<QWidget*>(QStringLiteral("Panel2"));
    QWidget* list = shell.findChild<QWidget*>(QStringLiteral("dxTLBxDjDetail"));
    ASSERT_TRUE(splitter && side && list);
    // The list's left edge is measured in the shell's coordinates, so that it can be compared
    // before and after even if its parent moves.
    const int sideWidth = side->width(), listLeft = list->mapTo(&shell, QPoint()).x();

    // The drag goes from x = 1 to x = 41 inside the splitter, 40 pixels to the right; the panel
    // must grow by 40 and the list's left edge move by the same 40.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 50));
    // The move is built by hand so that it names the left button as held down, which is what makes
    // it a drag, and carries the matching position on the screen.
    QMouseEvent move(QEvent::MouseMove, QPointF(41, 50), splitter->mapToGlobal(QPointF(41, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(41, 50));

    EXPECT_EQ(side->width(), sideWidth + 40);
    EXPECT_EQ(list->mapTo(&shell, QPoint()).x(), listLeft + 40);
}

TEST_F(HostFlow, ADoubleClickedRowOpensItsDetailsInAModalWindow)
{
    Shell& shell = LogInAndOpen(QStringLiteral("1001"));
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    QString title;
    bool modal = false;
    // Set up before the double click, which does not return while the modal window is open. The
    // window is read and closed in here, and what was read is checked afterwards.
    WhenModalOpens([&](QWidget* dialog) {
        title = dialog->windowTitle();
        modal = dialog->isModal();
        dialog->close();  // the close box ends the modal loop
    });
    // The row must be visible before its rectangle is taken, or the clicks would land outside the
    // viewport.
    list->scrollTo(list->model()->index(0, 10));
    const QRect row = list->visualRect(list->model()->index(0, 10));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());

    EXPECT_EQ(title, QStringLiteral("明细信息"));
    EXPECT_TRUE(modal);
    // No modal window may be left: the loop has ended and the shell can be used again.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// An administrator whose only role grants no module: the tree is empty, and the shell says why
// and who can change it; a picture of a module says the same instead of blaming the program's folder.
TEST(ShellWithoutModule, SaysThatNoRoleGrantsTheUserAModule)
{
    // This database starts without the demo data, so the test enters the institution and the user
    // itself. The user belongs to 320101, which is therefore added first.
    EmptyDatabase scheme;
    HostProgram program{scheme.Options()};
    program.Accounts().AddOrg({"320101", "城关镇卫生院", "3201", "1"});
    program.Accounts().AddUser({"admin", "周明", "320101", {engine::kAdministratorRole}}, "admin-pass-1");
    const auto user = LogInThroughDialog(program, QStringLiteral("admin"), QStringLiteral("admin-pass-1"));
    ASSERT_TRUE(user);
    Shell& shell = program.StartShell(*user);

    auto* tree = shell.findChild<QTreeWidget*>(QStringLiteral("functions"));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The same sentence is expected twice, on the welcome page and as the text of the exception,
    // so it is written once here. It names the user's code, admin.
    const QString why = QStringLiteral(
        "用户admin的角色没有授予任何功能模块，功能树为空。请管理员在“系统 → 用户管理”中为该用户授予角色。");
    auto* welcome = shell.findChild<QLabel*>(QStringLiteral("welcome"));
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->text(), QStringLiteral("请在左侧的功能树中选择功能。\n\n") + why);
    try {
        // The empty argument asks for no particular function. As the tree has none to offer, the
        // call must end in the exception; coming back normally is recorded as a failure.
        shell.OpenFunction({});  // as --screenshot and --report open their module
        ADD_FAILURE() << "opened a module";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromStdString(e.Message()), why);
    }
}

}  // namespace
}  // namespace ht
