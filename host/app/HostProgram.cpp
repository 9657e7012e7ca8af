/*
 * Takes the host from its command line to a working shell: it parses options, opens a SQLite file
 * or a PostgreSQL database, logs a user in, upgrades an older schema and shows the modules the
 * user is granted. HostProgram keeps one connection and the accounts object built on it; choosing
 * another database in the login dialog replaces both. The upgrade check and StartShell take the
 * user a login returned, and StartShell registers the services before it looks for modules. The
 * constructor installs program-wide hooks (driver, text metrics, text comparison) and the
 * destructor clears them.
 */
#include "app/HostProgram.h"

#include <filesystem>

#include <QApplication>
#include <QCollator>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#include "accounts/FirstAdministrator.h"
#include "accounts/Login.h"
#include "app/ModuleRights.h"
#include "app/ReportBatch.h"
#include "app/SystemCommands.h"
#include "engine/Connection.h"
#include "engine/DemoData.h"
#include "engine/OpenConnection.h"
#include "engine/SchemaUpgrade.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "platform/RMReport.h"
#include "platform/dxTL.h"
#include "qt/peers/FirstFieldFocus.h"
#include "qt/peers/ListLayout.h"
#include "qt/peers/Look.h"
#include "services/HostServices.h"
#include "services/HostSettings.h"

using peers::Std;

HostOptions ParseOptions(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("The scheme's management host: log in and work in its modules.\n"
                       "The modules, setup.ini and Module/ (report templates, fee library) are those of the "
                       "program's folder, %1.\n"
                       "A database of an earlier schema version is upgraded after an administrator's login "
                       "(a file after a backup beside it); a server's with mhosp-sql URL --upgrade.")
            .arg(QCoreApplication::applicationDirPath()));
    p.addHelpOption();
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral(
            "SQLite database file, or a PostgreSQL server's database as postgresql://USER@HOST[:PORT]/DATABASE (the password from ~/.pgpass, PGPASSFILE or PGPASSWORD). A file that does not exist is created only with --demo, or when you answer Yes to the host's question."),
        QStringLiteral("FILE|URL"));
    const QCommandLineOption demo(
        QStringLiteral("demo"), QStringLiteral("Seed demo data into a new database file or an empty server database."));
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("Write the shell with the module open as a PNG and exit."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Module page for --screenshot, 1 to 5."),
                                  QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption user(
        QStringLiteral("user"),
        QStringLiteral("Log in as CODE; the password comes from MHOSP_PASSWORD or standard input."),
        QStringLiteral("CODE"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("Print the module's KIND (%1) to the file --pdf names and exit.")
                                        .arg(QString::fromLatin1(kReportKinds)),
                                    QStringLiteral("KIND"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("PDF file for --report; needs no display."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption row(QStringLiteral("row"),
                                 QStringLiteral("Registration of the bill-making list for --report, from 1."),
                                 QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption function(
        QStringLiteral("function"),
        QStringLiteral(
            "The function opened for --screenshot or --report, by its caption in the function tree (such as 参合住院报销审核); the first of the user's when absent."),
        QStringLiteral("CAPTION"));
    p.addOptions({db, demo, shot, page, user, report, pdf, row, function});
    // parse() returns false on a bad option, where process() would print the error and end the
    // program itself; so the caller gets an Exception with the usage text.
    if (!p.parse(arguments)) throw Exception(Std(p.errorText() + QLatin1Char('\n') + p.helpText()));
    // showHelp() ends the process, so the checks below never see a run with --help.
    if (p.isSet(QStringLiteral("help"))) p.showHelp();
    // Filled by position, so the order must stay that of HostOptions' fields. toInt() gives 0 for
    // text that is not a number, which the range checks below refuse: "--page abc" becomes 0 and
    // throws.
    HostOptions o{p.value(db),     p.isSet(demo), p.value(shot),        p.value(page).toInt(), p.value(user),
                  p.value(report), p.value(pdf),  p.value(row).toInt(), p.value(function)};
    if (o.Page < 1 || o.Page > 5) throw Exception("--page takes a number from 1 to 5");
    if (o.Report.isEmpty() != o.Pdf.isEmpty()) throw Exception("--report KIND and --pdf FILE go together");
    if (!o.Report.isEmpty() && o.User.isEmpty())
        throw Exception("--report needs --user CODE (the password in MHOSP_PASSWORD or on standard input)");
    if (o.Row < 1) throw Exception("--row takes a number from 1");
    if (!o.Screenshot.isEmpty() && o.User.isEmpty())
        throw Exception("--screenshot needs --user CODE (the password in MHOSP_PASSWORD or on standard input)");
    return o;
}

// The setting wins and is returned as it stands, with no folder made for it; only the fallback
// touches the disk.
QString DefaultDatabasePath()
{
    QSettings settings;
    const QString configured = settings.value(QString::fromLatin1(kDatabaseSetting)).toString();
    if (!configured.isEmpty()) return configured;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    // Set on each call, so a folder that was there before is narrowed to its owner too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + QStringLiteral("/mhosp.db");
}

namespace {

// While a statement waits for another writer the window cannot answer: say so with the cursor.
void ShowBusyCursor(bool waiting)
{
    // Qt keeps override cursors on a stack, so each call with true needs its own call with false,
    // or the wait cursor stays.
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// A count(*) gives one row even on an empty table, so Cell(0, 0) is there to read.
bool HoldsData(engine::Connection& db)
{
    return db.Query(" select count(*) from p_Ylfwdw ").Cell(0, 0).AsInteger() > 0;
}

// A missing file is made only when the user asks for it: a mistyped path would otherwise
// become an empty database, on which every login fails.
bool AgreesToCreate(const std::string& path)
{
    return Application->MessageBox("数据库文件“" + path + "”不存在，是否新建一个空的数据库？", "确认",
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A file, or a server's database when `target` is a postgresql:// URL (whose schema the host
// installs when the database has none).
std::shared_ptr<engine::Connection> OpenDatabase(const HostOptions& o, const std::string& target)
{
    // --demo on an existing file is refused before anything is opened. A server can only be asked
    // through a connection, so its check for data comes after OpenConnection.
    const bool server = engine::IsServerUrl(target);
    const bool isNew = !server && !std::filesystem::exists(target);
    if (o.Demo && !server && !isNew) throw Exception("--demo seeds a new database only, and " + target + " exists");
    // The question is the last operand, so it is put only for a missing file without --demo. A
    // server, a demo run or a Yes gives IfNew; an existing file gives No and keeps its schema as
    // found.
    const bool create = server || o.Demo || (isNew && AgreesToCreate(target));
    // An older database opens, to be upgraded once an administrator has logged in.
    auto db = engine::OpenConnection(target, create ? engine::CreateSchema::IfNew : engine::CreateSchema::No,
                                     engine::OlderSchema::Open);
    if (o.Demo && server && HoldsData(*db))
        throw Exception("--demo seeds an empty database only, and the server's database holds data");
    if (o.Demo) engine::SeedDemoData(*db);
    db->SetBusyNotifier(ShowBusyCursor);
    return db;
}

// Searches depth first: a child is tested before its own children, and its whole subtree before
// its next sibling. `control` itself is not tested; nullptr when nothing below it is a page
// control.
TPageControl* FirstPageControl(const TControl& control)
{
    for (TControl* child : control.Controls()) {
        if (auto* pc = dynamic_cast<TPageControl*>(child)) return pc;
        if (TPageControl* inner = FirstPageControl(*child)) return inner;
    }
    return nullptr;
}

// Names sort as a Chinese reader expects them: by pinyin, not by code point.
std::shared_ptr<QCollator> ChineseCollator()
{
    auto collator = std::make_shared<QCollator>(QLocale(QLocale::Chinese, QLocale::China));
    // Digits compare as numbers, so "2" sorts before "10".
    collator->setNumericMode(true);
    return collator;
}

// Handling one event can queue others, such as a layout followed by a repaint, so one pass may
// leave the window half drawn. The fixed count keeps the wait bounded.
void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

HostProgram::HostProgram(const HostOptions& options, std::function<int(const ShownBox&)> answerBoxes)
{
    // The driver must be in place before the database is opened, because OpenDatabase may ask
    // whether to create a missing file.
    driver_.SetUnattended(Unattended(options));
    if (answerBoxes) driver_.AnswerBoxesWith(std::move(answerBoxes));
    Application->SetExeName(Std(QCoreApplication::applicationFilePath()));
    Application->SetDriver(&driver_);
    try {
        target_ = Std(options.Database.isEmpty() ? DefaultDatabasePath() : options.Database);
        db_ = OpenDatabase(options, target_);
        accounts_ = std::make_unique<engine::Accounts>(*db_);
    } catch (...) {
        // A constructor that throws runs no destructor, yet driver_ is destroyed with the other
        // members; without this Application would keep a pointer to it.
        Application->SetDriver(nullptr);
        throw;
    }
    SetTextMetrics(&textMetrics_);
    peers::FocusFirstFieldOfEveryWindow();
    SetTextCompare([collator = ChineseCollator()](std::string_view a, std::string_view b) {
        return collator->compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                 QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
    });
}

HostProgram::~HostProgram()
{
    // The shell goes first, while the services, metrics and driver its windows may use are still
    // in place; the driver is detached last. The members are destroyed after this body in reverse
    // order of declaration, so accounts_ goes before the db_ it refers to.
    shell_.reset();
    UnregisterHostServices();
    SetTextMetrics(nullptr);
    SetTextCompare({});
    Application->SetDriver(nullptr);
}

std::optional<HostUser> HostProgram::AskLogin()
{
    // Each round builds a new dialog, since the accounts and the target shown change with the
    // database. Only a login or a cancel leaves the loop.
    for (;;) {
        LoginDialog dialog(*accounts_, peers::Qs(target_));
        const int result = dialog.exec();
        if (result != LoginDialog::kConnectionChanged)
            return result == QDialog::Accepted ? dialog.User() : std::nullopt;
        Reconnect(Std(dialog.Database()));  // tested by the connection dialog before it was saved
    }
}

void HostProgram::Reconnect(const std::string& target)
{
    // Opened into a local first: if this throws, the program keeps its present database and
    // accounts.
    auto db = engine::OpenConnection(target, engine::CreateSchema::No, engine::OlderSchema::Open);
    db->SetBusyNotifier(ShowBusyCursor);
    // The old accounts object refers to the old connection, so it is replaced before db_ lets that
    // go. Moving the pointer leaves the new connection where it is, so the reference taken here
    // stays good.
    accounts_ = std::make_unique<engine::Accounts>(*db);
    db_ = std::move(db);
    target_ = target;
}

// The leading :: picks the free function; the plain name would find this member, which takes no
// argument.
std::optional<HostUser> HostProgram::AskFirstAdministrator() { return ::AskFirstAdministrator(*accounts_); }

bool HostProgram::OlderThanItsAccounts() { return db_->SchemaVersion() < engine::kAccountsSchemaVersion; }

bool HostProgram::BringSchemaUpToDate(const HostUser* user, std::span<const engine::UpgradeStep> steps, int target)
{
    const int found = db_->SchemaVersion();
    // A database newer than `target` passes as well: found 7 with target 6 returns true.
    if (found >= target) return true;
    const std::string versions = "数据库版本为 " + std::to_string(found) + "，需要升级到 " + std::to_string(target);
    // A null user passes this test and goes on to the question below.
    if (user && !user->Administrator) {
        Application->MessageBox(versions + "，请由管理员升级后再使用。", "升级数据库", MB_OK | MB_ICONERROR);
        return false;
    }
    if (db_->Kind() == engine::EngineKind::Postgres) {
        // Many desks share the server, and the host cannot back it up: the administrator does both.
        Application->MessageBox(versions +
                                    "。请先用 pg_dump 备份服务器上的数据库，再运行 mhosp-sql 数据库 --upgrade 升级。",
                                "升级数据库", MB_OK | MB_ICONERROR);
        return false;
    }
    if (Application->MessageBox(versions + "。是否现在升级？", "升级数据库",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    try {
        const engine::UpgradeOutcome done = engine::UpgradeSchema(*db_, steps, target);
        Application->MessageBox("数据库已升级到版本 " + std::to_string(done.To) + "，升级前的数据库保存在“" +
                                    done.Backup + "”。",
                                "升级数据库", MB_OK | MB_ICONINFORMATION);
        return true;
    } catch (const EDatabaseError&) {
        // The version is read again, so the box reports what the database holds after the failure.
        // The rethrow lets the caller tell a failed upgrade from a No, which returns false.
        Application->MessageBox("数据库升级失败，数据库仍为版本 " + std::to_string(db_->SchemaVersion()) + "。",
                                "升级数据库", MB_OK | MB_ICONERROR);
        throw;
    }
}

Shell& HostProgram::StartShell(const HostUser& user)
{
    // Services and layout owner are set before modules are loaded and the shell is built, so both
    // find them ready.
    RegisterHostServices(db_, user);
    peers::SetLayoutOwner(peers::Qs(user.UserCode));
    std::vector<std::unique_ptr<ModuleLibrary>> beside = FindModules(Application->ExeFolder());
    // Noted before the move below empties `beside`. GrantedModules may return fewer, so this lets
    // the shell tell a folder without modules from a user granted none.
    const bool modulesBeside = !beside.empty();
    shell_ =
        std::make_unique<Shell>(user, GrantedModules(*db_, user.UserCode, std::move(beside)), driver_, modulesBeside);
    AddSystemCommands(*shell_, *db_, target_, user);
    shell_->show();
    Settle();
    return *shell_;
}

// The application owns the translator, which must live as long as it is installed; one that loaded
// nothing is deleted at once.
bool InstallToolkitTranslations()
{
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void DressToolkit()
{
    peers::InstallFontSubstitutions();
    // The result is not needed: without translations Qt's dialogs keep their built-in English
    // texts.
    InstallToolkitTranslations();
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
}

void SaveScreenshot(Shell& shell, const QString& function, int page, const QString& file)
{
    shell.resize(Shell::kPreferredSize);  // the picture's size, whatever the screen without a display
    const size_t opened = shell.OpenFunction(function);
    Settle();
    TForm& window = shell.Module(opened).Window();
    // Pages() counts from 0, so page 2 selects Pages(1). A page past the last leaves the module's
    // own choice showing; `page` must be at least 1, as ParseOptions ensures.
    if (TPageControl* pc = FirstPageControl(window); pc && page <= pc->PageCount()) pc->SelectPage(pc->Pages(page - 1));
    // The newly selected page has to be laid out before grab() copies the window.
    Settle();
    const QPixmap picture = shell.grab();
    MakeOwnerOnlyFile(Std(file));  // the window shows patients' data: for its owner alone, as the database
    if (!picture.save(file, "PNG")) throw Exception("The screenshot could not be written to " + Std(file));
}
