// Choosing the database from the window (the login's 连接设置): tested before it is kept, then
// logged in to; and the shell's 注销/切换用户 and 关于.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "HostTestSupport.h"
#include "accounts/ConnectionDialog.h"
#include "engine/Accounts.h"
#include "engine/Connection.h"
#include "engine/OpenConnection.h"
#include "engine/Schema.h"
#include "services/HostSettings.h"

namespace ht {
namespace {

QString RedLine(QWidget* dialog) { return dialog->findChild<QLabel*>(QStringLiteral("message"))->text(); }

void Click(QWidget* dialog, const char* button)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

void Type(QWidget* dialog, const char* line, const QString& text)
{
    // The field is emptied first, so typing an empty text simply clears it.
    auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(line));
    field->clear();
    QTest::keyClicks(field, text);
}

// The next modal window other than `previous` (which may still be closing), once it is shown.
void WhenAnotherModalOpens(QWidget* previous, std::function<void(QWidget*)> act)
{
    // Polls every 10 ms, because a single check could come while the previous window is still the
    // active one.
    auto* poll = new QTimer;
    // The QPointer turns null once the previous window is deleted, so a new window at the same
    // address is not taken for it.
    QObject::connect(poll, &QTimer::timeout, [poll, gone = QPointer<QWidget>(previous), act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || (!gone.isNull() && dialog == gone.data())) return;
        // Stopped before `act` runs, so that events handled during `act` cannot start it a second
        // time. The timer is released with deleteLater because this lambda, which belongs to its
        // connection, is still running.
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(10);
}

TEST(Connection, TheLoginsConnectionSettingsTestAnotherDatabaseKeepItAndLogInToIt)
{
    DemoDatabase demo;
    HostProgram program{demo.Options()};
    EmptyDatabase other;
    const QString otherFile = other.Options().Database;
    {
        // The inner scope closes this connection before the program opens the same database.
        auto db = engine::OpenConnection(otherFile.toStdString(), engine::CreateSchema::No);
        engine::Accounts accounts(*db);
        accounts.AddOrg({"320102", "东山镇卫生院", "3201", "1"});
        accounts.AddUser({"2001", "孙丽", "320102", {}}, "other-pass-1");
    }
    const QString missing = demo.Folder.filePath(QStringLiteral("mistyped.db"));
    // A setting left from an earlier run would spoil the check that a refused database is not
    // kept.
    QSettings().remove(QString::fromLatin1(kDatabaseSetting));
    QString shownFirst, refused, tested;
    // The callbacks are nested as the windows are: each is armed before the call or click that
    // opens its window, because that call blocks until the window closes. AskLogin below starts
    // the chain.
    WhenModalOpens([&](QWidget* login) {
        shownFirst = login->findChild<QLabel*>(QStringLiteral("database"))->text();
        QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
        login->grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/dialog-login.png"));
        WhenModalOpens([&](QWidget* connection) {
            EXPECT_TRUE(connection->findChild<QRadioButton*>(QStringLiteral("fileChoice"))->isChecked());
            Type(connection, "file", missing);
            Click(connection, "save");
            // Copied at once, since the next test of a connection writes its result into the same
            // line.
            refused = RedLine(connection);
            EXPECT_TRUE(connection->isVisible()) << "a database that does not open is not kept";
            EXPECT_FALSE(QSettings().contains(QString::fromLatin1(kDatabaseSetting)));
            Type(connection, "file", otherFile);
            Click(connection, "test");
            tested = RedLine(connection);
            QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
            connection->grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/dialog-connection.png"));
            Click(connection, "save");
        });
        // Armed before the connection button is clicked. The first login window is passed as the
        // one to ignore, because a new login window is expected after the save.
        WhenAnotherModalOpens(login, [&](QWidget* again) {
            EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("database"))->text(), otherFile);
            Type(again, "userCode", QStringLiteral("2001"));
            Type(again, "password", QStringLiteral("other-pass-1"));
            Click(again, "login");
        });
        Click(login, "connection");
    });
    const std::optional<HostUser> user = program.AskLogin();

    EXPECT_EQ(shownFirst, demo.Options().Database);
    EXPECT_TRUE(refused.contains(QStringLiteral("不存在"))) << refused.toStdString();
    // SQLite creates a missing file when it opens one by default, so this checks that a mistyped
    // name leaves no empty database behind.
    EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing made up";
    EXPECT_EQ(tested, QStringLiteral("连接成功：") + otherFile);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->UserName, "孙丽") << "logged in to the database chosen";
    EXPECT_EQ(program.Target(), otherFile.toStdString());
    EXPECT_EQ(QSettings().value(QString::fromLatin1(kDatabaseSetting)).toString(), otherFile)
        << "kept for the next start";
    // Removed again so that later tests do not start with this database.
    QSettings().remove(QString::fromLatin1(kDatabaseSetting));
}

TEST(Connection, AServerIsNamedByItsFieldsAndOneThatRefusesIsNotKept)
{
    EXPECT_EQ(ServerUrl(QStringLiteral("dbhost"), 5432, QStringLiteral("scheme"), QStringLiteral("scheme_desk")),
              QStringLiteral("postgresql://scheme_desk@dbhost:5432/scheme"));
    // Reserved characters in a field are percent-encoded: x@y:z becomes x%40y%3Az, and a/b?c
    // becomes a%2Fb%3Fc.
    EXPECT_EQ(ServerUrl(QStringLiteral("dbhost"), 5432, QStringLiteral("a/b?c"), QStringLiteral("x@y:z")),
              QStringLiteral("postgresql://x%40y%3Az@dbhost:5432/a%2Fb%3Fc"))
        << "no field reaches into another part of the address";

    // The dialog takes the address apart again, choosing the server option and filling in the
    // fields.
    ConnectionDialog dialog(QStringLiteral("postgresql://scheme_desk@127.0.0.1:5432/scheme"));
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("serverChoice"))->isChecked());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("user"))->text(), QStringLiteral("scheme_desk"));
    dialog.findChild<QSpinBox*>(QStringLiteral("port"))->setValue(1);  // nobody listens there
    // Shown without a modal loop, so the clicks below return directly and isVisible tells whether
    // the dialog closed itself.
    dialog.show();
    Click(&dialog, "save");
    EXPECT_TRUE(RedLine(&dialog).startsWith(QString::fromUtf8(engine::kServerUnreachableText)))
        << RedLine(&dialog).toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // The target stays empty as long as no database has been accepted.
    EXPECT_TRUE(dialog.Target().isEmpty());
    Type(&dialog, "database", QString());
    Click(&dialog, "test");
    // An empty field is named in the message, in place of the connection error shown before.
    EXPECT_EQ(RedLine(&dialog), QStringLiteral("请填写数据库。"));
}

TEST(ShellCommands, AboutNamesTheProgramDatabaseUserAndModulesAndLogOutLeadsBackToTheLogin)
{
    DemoDatabase demo;
    HostProgram program{demo.Options()};
    Shell& shell = LogInAndStartShell(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
    ASSERT_TRUE(SystemCommand(shell, "about") && SystemCommand(shell, "switchUser"));
    SystemCommand(shell, "about")->trigger();
    // Checked first because calling back() on an empty list is undefined.
    ASSERT_FALSE(program.Driver().Boxes().empty());
    const ShownBox& about = program.Driver().Boxes().back();
    EXPECT_EQ(about.Caption, "关于");
    // Looks for the parts one by one, so their order and the text between them are free to change.
    for (const std::string& part :
         {std::string("合作医疗管理系统 1.0.0"),
          "数据库：" + demo.Options().Database.toStdString() + "（SQLite 数据库文件，版本 " +
              std::to_string(engine::kSchemaVersion) + "）",
          std::string("操作员：王建国（1001），城关镇卫生院"), std::string("参合住院报销制单（MHospTessel）")})
        EXPECT_NE(about.Text.find(part), std::string::npos) << part << " in " << about.Text;

    SystemCommand(shell, "switchUser")->trigger();
    EXPECT_EQ(program.Driver().Boxes().back().Text, "注销当前用户，回到登录窗口吗？");
    // Logging out marks the shell and hides it but does not destroy it, so it can still be asked
    // here.
    EXPECT_TRUE(shell.LoggedOut());
    EXPECT_FALSE(shell.isVisible());
    Shell& next = LogInAndStartShell(program, QStringLiteral("2001"), QStringLiteral("demo2001"));
    EXPECT_FALSE(next.LoggedOut());
    // Fatal, because Module(0) below needs a module to exist.
    ASSERT_EQ(next.ModuleCount(), 1u);
    EXPECT_EQ(next.Module(0).Descriptor().FunctionCaption, "参合住院报销审核");
}

}  // namespace
}  // namespace ht
