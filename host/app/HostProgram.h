// The host's start-up and shut-down around the shell: options, the database, the UI driver,
// the service objects and the modules beside the program.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QString>
#include <QStringList>

#include "app/Shell.h"
#include "engine/Schema.h"
#include "qt/peers/Look.h"
#include "services/FuncStorage.h"
#include "services/HostUser.h"
#include "services/QtUiDriver.h"

struct HostOptions {
    QString Database;    // empty: the default under the user's data folder
    bool Demo = false;   // seed a new database with demo data
    QString Screenshot;  // render the shell to this PNG and exit
    int Page = 2;        // the module page shown in the screenshot, 1-based in tab order
    QString User;        // log in without the dialog (password from MHOSP_PASSWORD or stdin)
    QString Report;      // print this document of the module (see ReportBatch.h) ...
    QString Pdf;         // ... into this PDF file and exit
    int Row = 1;         // the registration of the bill-making list it is printed for, from 1
    QString Function;    // the function opened for --screenshot or --report; empty: the first
};

// No one to answer a box: the run writes a picture or a PDF and ends.
inline bool Unattended(const HostOptions& o) { return !o.Screenshot.isEmpty() || !o.Pdf.isEmpty(); }

// Exception with the usage text for bad options.
HostOptions ParseOptions(const QStringList& arguments);

class HostProgram {
public:
    // Opens the database (asking before it creates a missing file). `answerBoxes`, for tests,
    // answers the boxes from the start, as QtUiDriver::AnswerBoxesWith.
    explicit HostProgram(const HostOptions& options, std::function<int(const ShownBox&)> answerBoxes = {});
    ~HostProgram();
    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;

    engine::Accounts& Accounts() { return *accounts_; }
    engine::Connection& Db() { return *db_; }
    QtUiDriver& Driver() { return driver_; }

    // The login dialog; nothing when the user cancels. Its 连接设置 may choose another database,
    // which the dialog then logs in to.
    std::optional<HostUser> AskLogin();
    // The file or URL of the database.
    const std::string& Target() const { return target_; }
    // On a database without users: the first administrator's dialog, who is then logged in.
    std::optional<HostUser> AskFirstAdministrator();
    // On a database of an earlier schema version: asks an administrator whether to upgrade it now
    // (No is the default) and upgrades it on Yes, a file after a backup beside it; tells anyone
    // else, and an administrator of a server's database, who upgrades it and how. True when the
    // database is at this program's version. EDatabaseError when the upgrade fails (undone).
    // `steps` and `target` are the program's own unless a test hands its own.
    // `user` is nullptr before the login, on a database older than its accounts: it knows no
    // administrator, so the one at the desk, who holds the file, is asked.
    bool BringSchemaUpToDate(const HostUser* user,
                             std::span<const engine::UpgradeStep> steps = engine::SchemaUpgrades(),
                             int target = engine::kSchemaVersion);
    bool OlderThanItsAccounts();
    // Registers the service objects for the user and shows the shell with the modules found beside the program.
    Shell& StartShell(const HostUser& user);

private:
    void Reconnect(const std::string& target);

    QtUiDriver driver_;
    std::string target_;
    std::shared_ptr<engine::Connection> db_;
    std::unique_ptr<engine::Accounts> accounts_;
    peers::QtTextMetrics textMetrics_;
    std::unique_ptr<Shell> shell_;
};

// The default database: the setting database/file (a file or a postgresql:// URL), else mhosp.db
// in the user's data folder.
QString DefaultDatabasePath();

// The toolkit's own dialogs (files, printing, page set-up) in Chinese, as everything else the
// clerk sees: Qt's translations for zh_CN, where the system has them. False when it has none.
bool InstallToolkitTranslations();

// The fonts (Chinese ones in place of the module's names) and the toolkit's translations that
// the host's windows are drawn with.
void DressToolkit();

// Opens the module of the shell on its page `page` (tab order, from 1) and writes the shell as a PNG.
void SaveScreenshot(Shell& shell, const QString& function, int page, const QString& file);
