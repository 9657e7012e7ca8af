// What keeps the host safe to use and to leave unattended: refusals that take the same time,
// private files, message boxes of a readable size, and a screenshot run that never waits for
// a click.
#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "HostTestSupport.h"
#include "engine/Database.h"
#include "engine/OpenConnection.h"
#include "services/HostSettings.h"

namespace ht {
namespace {

unsigned ModeOf(const QString& path)
{
    struct stat st {};
    return stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(LoginTiming, AnUnknownUserCostsAsMuchAsAWrongPassword)
{
    DemoDatabase demo;
    HostProgram program{demo.Options()};
    auto wrongPassword = std::chrono::steady_clock::duration::max(), unknownUser = wrongPassword;
    auto time = [&](const char* code, std::chrono::steady_clock::duration& fastest) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(program.Accounts().LogIn(code, "wrong", "test").Outcome, engine::LoginOutcome::Accepted);
        fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    };
    for (int i = 0; i < 4; ++i) {  // taken in turns, so that a busy machine slows both alike
        time("1001", wrongPassword);
        time("9999", unknownUser);
    }
    // The same work takes the same time, give or take the machine; no work would take none.
    EXPECT_GT(unknownUser * 4, wrongPassword) << "a quick refusal tells that the code does not exist";
}

TEST(PrivateFiles, TheSettingsAndTheirFolderAreTheUsersAlone)
{
    LoadDisplaySettings();
    const QFileInfo file(QSettings().fileName());
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(ModeOf(file.absoluteFilePath()), 0600u);
    EXPECT_EQ(ModeOf(file.absolutePath()), 0700u);
}

TEST(PrivateFiles, TheDefaultDataFolderIsTheUsersAlone)
{
    const QString path = DefaultDatabasePath();
    EXPECT_EQ(ModeOf(QFileInfo(path).absolutePath()), 0700u);
}

// A failed save of a large bill: its message holds the whole statement.
TEST(MessageBoxes, AHugeMessageShowsItsHeadWithTheWholeTextInTheDetails)
{
    std::string statement = " update o_CbZyBxDj set BillCode='320101',BillNo=2 where ";
    while (statement.size() < 800000)
        statement += "(OrgCode='320101' and CoopMedCode='C0001' and IDNo=1 and DiagNo=1) or ";
    const std::string text = "制单失败！\r\ndatabase or disk is full\nSQL: " + statement;
    QtUiDriver driver;
    QString shown, details;
    int height = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        details = box->detailedText();
        height = box->sizeHint().height();
        box->defaultButton()->click();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver.MessageBox(text, "错误", MB_OK | MB_ICONERROR, {}), IDOK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("制单失败！\ndatabase or disk is full\nSQL:  update o_CbZyBxDj")))
        << shown.left(80).toStdString();
    EXPECT_LE(shown.size(), 700);
    EXPECT_LT(height, 600);
    EXPECT_EQ(details.size(), QString::fromStdString(text).remove(QLatin1Char('\r')).size());
}

// The host program itself with --screenshot: every box to standard error, answered with its
// default; any error ends it with a non-zero status.
class Screenshot : public ::testing::Test {
protected:
    int Run(const QString& database, bool display = true)
    {
        return Host({QStringLiteral("--db"), database, QStringLiteral("--user"), QStringLiteral("1001"),
                     QStringLiteral("--screenshot"), picture},
                    display);
    }
    // Without a display: no platform chosen, no X or Wayland, and no runtime folder either.
    int Host(const QStringList& arguments, bool display)
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
                env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("MHOSP_PASSWORD"), QStringLiteral("demo1001"));
        host.setProcessEnvironment(env);
        host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mhosp-host"), arguments);
        EXPECT_TRUE(host.waitForFinished(60000)) << "the host waits for a click";
        out = QString::fromUtf8(host.readAllStandardOutput());
        err = QString::fromUtf8(host.readAllStandardError());
        return host.exitCode();
    }
    DemoDatabase demo;
    QString picture = demo.Folder.filePath(QStringLiteral("shot.png"));
    QString out, err;
};

TEST_F(Screenshot, AMissingDatabaseIsNotCreatedAndTheRunFails)
{
    const QString missing = demo.Folder.filePath(QStringLiteral("missing.db"));
    EXPECT_EQ(Run(missing), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("确认: 数据库文件“") + missing + QStringLiteral("”不存在")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("”不存在。请检查路径；新建数据库：mhosp-sql "))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(Screenshot, AStartUpErrorGoesToStandardErrorAndFailsTheRun)
{
    {
        HostProgram{demo.Options()};
    }
    engine::OpenDatabase(demo.Options().Database.toStdString(), engine::CreateSchema::No)
        ->ExecSqlite("DROP TABLE p_Ylfwdw");
    EXPECT_EQ(Run(demo.Options().Database), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("p_Ylfwdw"))) << err.toStdString();
}

TEST_F(Screenshot, ADatabaseWithoutUsersIsRefusedWithNoOneToMakeTheFirstAdministrator)
{
    const QString empty = demo.Folder.filePath(QStringLiteral("empty.db"));
    engine::OpenConnection(empty.toStdString(), engine::CreateSchema::IfNew);
    EXPECT_EQ(Run(empty), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("数据库中还没有用户"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(picture));
}

// What a new user tries first on a machine without a display: the help, then a picture. The
// help tells when a file is created; the toolkit's harmless warnings stay off standard error.
TEST_F(Screenshot, WithoutADisplayTheHelpAndAPictureRunWithoutNoise)
{
    EXPECT_EQ(Host({QStringLiteral("--help")}, false), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("--screenshot"))) << out.toStdString();
    EXPECT_TRUE(out.simplified().contains(QStringLiteral("created only with --demo, or when you answer Yes")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("created if new")));
    {
        HostProgram{demo.Options()};
    }
    const mode_t oldMask = umask(022);
    EXPECT_EQ(Run(demo.Options().Database, false), 0) << err.toStdString();
    umask(oldMask);
    EXPECT_TRUE(QFileInfo::exists(picture));
    EXPECT_EQ(err, QString());
    struct stat info {};  // mended: the window's data was readable by every user of the machine
    ASSERT_EQ(stat(picture.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Screenshot, ASoundStartUpWritesThePictureAndSucceeds)
{
    {
        HostProgram{demo.Options()};
    }
    EXPECT_EQ(Run(demo.Options().Database), 0) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(picture));
}

}  // namespace
}  // namespace ht
