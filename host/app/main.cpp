// mhosp-host: log in, then work in the modules found beside the program.
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "accounts/ConnectionDialog.h"
#include "accounts/Login.h"
#include "app/HostProgram.h"
#include "app/ReportBatch.h"
#include "platform/SysUtils.h"
#include "qt/peers/Look.h"

namespace {

bool HasDisplay() { return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// A PDF, a picture or the help shows nothing on a screen, so they run on Qt's offscreen
// platform when there is no display.
bool NeedsNoDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        for (std::string_view option : {"--pdf", "--screenshot"})
            if (arg == option || arg.starts_with(std::string(option) + "=")) return true;
        if (arg == "--help" || arg == "-h" || arg == "--help-all" || arg == "-?") return true;
    }
    return false;
}

// Warnings of the toolkit that tell the user nothing they could act on: a runtime folder Qt
// makes up itself, window calls the offscreen platform ignores, and the page set-up dialog
// over the PDF printer that stands in where no printer is installed.
constexpr std::string_view kHarmlessWarnings[] = {
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "This plugin does not support",
    "QPageSetupDialog: Cannot be used on non-native printers",
};

QtMessageHandler toolkitHandler = nullptr;

void LeaveOutHarmlessWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string text = message.toStdString();
    for (std::string_view harmless : kHarmlessWarnings)
        if (type == QtWarningMsg && text.starts_with(harmless)) return;
    toolkitHandler(type, context, message);
}

constexpr const char* kNoDisplay =
    "mhosp-host: no display found (DISPLAY and WAYLAND_DISPLAY are empty).\n"
    "  Run it from a desktop session, or under a virtual display:  xvfb-run -a mhosp-host ...\n"
    "  or take a picture of the window instead, which needs no display:\n"
    "  MHOSP_PASSWORD=... mhosp-host --db FILE --user CODE --screenshot shell.png\n";

constexpr const char* kNoUserYetText =
    "数据库中还没有用户。请在桌面上启动 mhosp-host 创建第一个管理员，或用 mhosp-sql DB user add 添加用户。";

// On a database without users the first administrator is made and logged in; with no one at
// the screen that cannot be.
std::optional<HostUser> LogIn(HostProgram& program, const HostOptions& options)
{
    if (!program.Accounts().HasUsers()) {
        if (Unattended(options) || !options.User.isEmpty()) throw Exception(kNoUserYetText);
        return program.AskFirstAdministrator();
    }
    if (options.User.isEmpty()) return program.AskLogin();
    return ScriptedLogin(program.Accounts(), peers::Std(options.User), ReadScriptedPassword());
}

// A database that cannot be opened (a file missing or damaged, a server down or refusing) is
// told in one box before the login: its message's first line, the rest as details; from there
// 连接设置 chooses another, tested before it is kept.
std::unique_ptr<HostProgram> OpenProgram(HostOptions options)
{
    for (;;) {
        try {
            return std::make_unique<HostProgram>(options);
        } catch (const EDatabaseError& e) {
            if (!options.User.isEmpty()) throw;
            const QString message = QString::fromStdString(e.Message());
            const qsizetype lineEnd = message.indexOf(QLatin1Char('\n'));
            QMessageBox box(QMessageBox::Critical, QStringLiteral("登录"), message.left(lineEnd));
            if (lineEnd >= 0) box.setDetailedText(message.mid(lineEnd + 1));
            QPushButton* choose = box.addButton(QStringLiteral("连接设置(&C)..."), QMessageBox::ActionRole);
            box.addButton(QStringLiteral("退出(&X)"), QMessageBox::RejectRole);
            box.exec();
            if (box.clickedButton() != choose) throw;
            ConnectionDialog dialog(options.Database.isEmpty() ? DefaultDatabasePath() : options.Database);
            if (dialog.exec() != QDialog::Accepted) throw;
            options.Database = dialog.Target();
            options.Demo = false;
        }
    }
}

int Run(QApplication& app)
{
    const HostOptions options = ParseOptions(app.arguments());
    const std::unique_ptr<HostProgram> opened = OpenProgram(options);
    HostProgram& program = *opened;
    if (program.OlderThanItsAccounts() && !program.BringSchemaUpToDate(nullptr)) return 1;
    for (;;) {  // until the user leaves otherwise than by 注销/切换用户
        const std::optional<HostUser> user = LogIn(program, options);
        if (!user) return options.User.isEmpty() ? 0 : 1;
        if (!program.BringSchemaUpToDate(&*user)) return 1;
        Shell& shell = program.StartShell(*user);
        if (!options.Screenshot.isEmpty()) {
            SaveScreenshot(shell, options.Function, options.Page, options.Screenshot);
            return program.Driver().ShowedError() ? 1 : 0;  // the errors went to standard error
        }
        if (!options.Pdf.isEmpty()) {
            PrintReportToPdf(shell, program.Driver(), options.Report, options.Row, options.Pdf, options.Function);
            return program.Driver().ShowedError() ? 1 : 0;
        }
        const int status = app.exec();
        if (!shell.LoggedOut() || !options.User.isEmpty()) return status;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    toolkitHandler = qInstallMessageHandler(LeaveOutHarmlessWarnings);
    if (!HasDisplay() && NeedsNoDisplay(argc, argv)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!HasDisplay()) {
        std::cerr << kNoDisplay;
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mhosp-host"));
    QApplication::setOrganizationName(QStringLiteral("mhosp"));
    DressToolkit();
    try {
        return Run(app);
    } catch (const std::exception& e) {
        std::cerr << "mhosp-host: " << e.what() << '\n';
        return 1;
    }
}
