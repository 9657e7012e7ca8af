// The module's window at the start: painted (the shell's caption, its tab bar, the empty lists)
// before the first of its start-up statements runs, the lists following under the busy cursor;
// the login derives the password's key once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QTabBar>
#include <QTreeView>

#include "HostTestSupport.h"
#include "engine/Accounts.h"
#include "platform/ComObj.h"
#include "src/Login.h"

namespace ht {
namespace {

constexpr const char* kFunction = "参合住院报销制单";

bool InModulePage(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (widget->objectName().startsWith(QStringLiteral("module:"))) return true;
    return false;
}

// The module window's tab bar once it has received a paint.
class TabBarPaintWatch : public QObject {
public:
    TabBarPaintWatch() { qApp->installEventFilter(this); }
    QTabBar* Painted = nullptr;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !Painted)
            if (auto* bar = qobject_cast<QTabBar*>(object); bar && InModulePage(bar)) Painted = bar;
        return false;
    }
};

// What the clerk saw when a statement of the module arrived.
struct SeenAtStatement {
    std::string Sql;
    bool WindowPainted = false;
    bool Busy = false;
    QStringList Tabs;
    int RowsShown = 0;   // in the module's longest list
};

int LongestList(const QWidget& shell)
{
    int rows = 0;
    for (const QTreeView* list : shell.findChildren<QTreeView*>())
        if (InModulePage(list) && list->model()) rows = std::max(rows, list->model()->rowCount());
    return rows;
}

// The host's DataCtl, noting before each query what the shell showed.
class WatchingDataCtl : public IDataCtl {
public:
    WatchingDataCtl(std::shared_ptr<IDataCtl> inner, std::function<void(const std::string&)> seen)
        : inner_(std::move(inner)), seen_(std::move(seen)) {}
    TDataPacket OpenSql(const std::string& sql) override { seen_(sql); return inner_->OpenSql(sql); }
    void CloseSql() override { inner_->CloseSql(); }
    void execSql(const std::string& sql) override { seen_(sql); inner_->execSql(sql); }
    void BeginTran() override { inner_->BeginTran(); }
    void CommitTran() override { inner_->CommitTran(); }
    void RollbackTran() override { inner_->RollbackTran(); }
    Variant ExecProc(const std::string& call) override { seen_(call); return inner_->ExecProc(call); }

private:
    std::shared_ptr<IDataCtl> inner_;
    std::function<void(const std::string&)> seen_;
};

class WindowStart : public ::testing::Test {
protected:
    DemoDatabase demo;
    HostProgram program{demo.Options()};
};

TEST_F(WindowStart, IsPaintedBeforeItsFirstStatementAndLoadsTheListsUnderTheBusyCursor)
{
    const uint64_t derivationsBefore = engine::PasswordKeyDerivations();
    const auto user = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
    ASSERT_TRUE(user);
    Shell& shell = program.StartShell(*user);
    program.Driver().AnswerBoxesWith(AnswerYes);

    TabBarPaintWatch watch;
    std::vector<SeenAtStatement> seen;
    const auto engineCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
    RegisterOleFactory(kProgIdDataCtl, [&, engineCtl] {
        return std::make_shared<WatchingDataCtl>(engineCtl, [&](const std::string& sql) {
            SeenAtStatement s{sql, watch.Painted != nullptr,
                              QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor};
            if (watch.Painted)
                for (int i = 0; i < watch.Painted->count(); ++i) s.Tabs << watch.Painted->tabText(i);
            s.RowsShown = LongestList(shell);
            if (seen.empty()) {
                QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
                shell.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/start-before-lists.png"));
            }
            seen.push_back(std::move(s));
        });
    });
    OpenFunction(shell, QString::fromUtf8(kFunction));
    QApplication::processEvents();

    ASSERT_FALSE(seen.empty());
    const SeenAtStatement& first = seen.front();
    EXPECT_TRUE(first.WindowPainted) << "the first statement came before the window was painted: " << first.Sql;
    EXPECT_EQ(first.Tabs, (QStringList{QStringLiteral("未制单病人查询"), QStringLiteral("报销制单"), QStringLiteral("上报制单"),
                                       QStringLiteral("退单制单"), QStringLiteral("历史制单查询")}));
    EXPECT_EQ(first.RowsShown, 0);
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("合作医疗管理系统"));
    for (const SeenAtStatement& s : seen) EXPECT_TRUE(s.Busy) << "no busy cursor during: " << s.Sql;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed after the lists loaded";
    EXPECT_GT(LongestList(shell), 0);
    EXPECT_TRUE(program.Driver().Boxes().empty());
    EXPECT_EQ(engine::PasswordKeyDerivations() - derivationsBefore, 1u) << "from the login to the lists shown";
}

TEST_F(WindowStart, EachLoginDerivesThePasswordKeyOnce)
{
    const struct {
        const char* What;
        std::function<bool()> LogIn;
    } logins[] = {
        {"the dialog, accepted", [&] { return LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002")).has_value(); }},
        {"the dialog, refused", [&] { return LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("wrong")).has_value(); }},
        {"the dialog, unknown code", [&] { return LogInThroughDialog(program, QStringLiteral("9999"), QStringLiteral("demo9999")).has_value(); }},
        {"scripted, accepted", [&] { return ScriptedLogin(program.Accounts(), "1001", "demo1001").has_value(); }},
    };
    for (const auto& login : logins) {
        const uint64_t before = engine::PasswordKeyDerivations();
        login.LogIn();
        EXPECT_EQ(engine::PasswordKeyDerivations() - before, 1u) << login.What;
    }
}

}  // namespace
}  // namespace ht
