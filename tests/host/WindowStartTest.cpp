// The module's window at the start: painted (the shell's caption, its tab bar, the empty lists)
// before the first of its start-up statements runs, the lists following under the busy cursor;
// the login derives the password's key once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QTreeView>

#include "HostTestSupport.h"
#include "ModuleStartWatch.h"
#include "accounts/Login.h"
#include "engine/Accounts.h"

namespace ht {
namespace {

// The caption by which OpenFunction finds the module's function in the shell.
constexpr const char* kFunction = "参合住院报销制单";

// What the clerk saw when a statement of the module arrived.
struct SeenAtStatement {
    std::string Sql;
    bool WindowPainted = false;
    bool Busy = false;
    QStringList Tabs;
    QString WriteDate;  // the bill's "填表日期"
    int RowsShown = 0;  // in the module's longest list
};

// On the run's engine: SQLite, or the test server as pg.WindowStart.*.
class WindowStart : public ::testing::Test {
protected:
    // Declared before the program, which takes its options from the scheme, and therefore also
    // destroyed after it.
    DemoScheme scheme;
    HostProgram program{scheme.Options()};
};

// Puts a watching data control in front of the real one, so each statement first records what the
// shell shows at that moment. The checks then compare the first record with the state after
// loading.
TEST_F(WindowStart, IsPaintedBeforeItsFirstStatementAndLoadsTheListsUnderTheBusyCursor)
{
    // The counter is a running total, so only differences from a starting value mean anything.
    const uint64_t derivationsBefore = engine::PasswordKeyDerivations();
    const auto user = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
    ASSERT_TRUE(user);
    Shell& shell = program.StartShell(*user);
    // A message box would otherwise wait for a clerk; the check near the end makes sure that none
    // came up.
    program.Driver().AnswerBoxesWith(AnswerYes);

    TabBarPaintWatch watch;
    std::vector<SeenAtStatement> seen;
    // The real control is created before the factory is replaced. Created later, it would come
    // from the new factory and be another watcher.
    const auto engineCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
    RegisterOleFactory(kProgIdDataCtl, [&, engineCtl] {
        return std::make_shared<WatchingDataCtl>(engineCtl, [&](const std::string& sql) {
            SeenAtStatement s;
            s.Sql = sql;
            s.WindowPainted = watch.Painted != nullptr;
            // overrideCursor is null when no override is set, so it is tested before its shape is
            // read.
            s.Busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (watch.Painted)
                for (int i = 0; i < watch.Painted->count(); ++i) s.Tabs << watch.Painted->tabText(i);
            s.RowsShown = LongestModuleList(shell);
            s.WriteDate = shell.findChild<QDateEdit*>(QStringLiteral("dxDEWirte"))->text().trimmed();
            // The record is added last, so the list is still empty during the first statement and
            // the picture is taken once, before any rows arrive.
            if (seen.empty()) {
                QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
                shell.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/start-before-lists.png"));
            }
            seen.push_back(std::move(s));
        });
    });
    OpenFunction(shell, QString::fromUtf8(kFunction));
    // Handles events still queued after the function opens, so the checks see the finished window.
    QApplication::processEvents();

    // Stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    const SeenAtStatement& first = seen.front();
    EXPECT_TRUE(first.WindowPainted) << "the first statement came before the window was painted: " << first.Sql;
    EXPECT_EQ(first.Tabs,
              (QStringList{QStringLiteral("未制单病人查询"), QStringLiteral("报销制单"), QStringLiteral("上报制单"),
                           QStringLiteral("退单制单"), QStringLiteral("历史制单查询")}));
    EXPECT_EQ(first.RowsShown, 0);
    EXPECT_EQ(first.WriteDate, QString()) << "a date that is not yet the form's";
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("合作医疗管理系统"));
    // The cursor has to be busy for every statement, not just the first, and gone once all are
    // done.
    for (const SeenAtStatement& s : seen) EXPECT_TRUE(s.Busy) << "no busy cursor during: " << s.Sql;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed after the lists loaded";
    EXPECT_GT(LongestModuleList(shell), 0);
    EXPECT_EQ(shell.findChild<QDateEdit*>(QStringLiteral("dxDEWirte"))->text(),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(program.Driver().Boxes().empty());
    // One derivation covers the login and everything after it; opening the module must not add a
    // second.
    EXPECT_EQ(engine::PasswordKeyDerivations() - derivationsBefore, 1u) << "from the login to the lists shown";
}

// A refused password and an unknown code must cost one derivation just like an accepted login, so
// all four ways are counted alike.
TEST_F(WindowStart, EachLoginDerivesThePasswordKeyOnce)
{
    const struct {
        const char* What;
        // Each login is reduced to a bool so that the dialog and the scripted way fit one table.
        std::function<bool()> LogIn;
    } logins[] = {
        {"the dialog, accepted",
         [&] { return LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002")).has_value(); }},
        {"the dialog, refused",
         [&] { return LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("wrong")).has_value(); }},
        {"the dialog, unknown code",
         [&] { return LogInThroughDialog(program, QStringLiteral("9999"), QStringLiteral("demo9999")).has_value(); }},
        {"scripted, accepted", [&] { return ScriptedLogin(program.Accounts(), "1001", "demo1001").has_value(); }},
    };
    for (const auto& login : logins) {
        const uint64_t before = engine::PasswordKeyDerivations();
        // The result is ignored on purpose; only the change in the counter is judged.
        login.LogIn();
        EXPECT_EQ(engine::PasswordKeyDerivations() - before, 1u) << login.What;
    }
}

}  // namespace
}  // namespace ht
