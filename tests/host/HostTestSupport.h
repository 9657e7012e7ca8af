// Driving the host as a user would: the login dialog, the function tree, check boxes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QModelIndex>
#include <QTemporaryDir>

#include "app/HostProgram.h"

class QAction;
class QTreeView;
namespace testdb {
class TTestDatabase;
}

namespace ht {

// A fresh demo database in a folder of its own.
struct DemoDatabase {
    QTemporaryDir Folder;
    HostOptions Options() const;
};

// A new database file holding the schema and nothing else, as mhosp-sql --init leaves it.
struct EmptyDatabase {
    EmptyDatabase();
    QTemporaryDir Folder;
    HostOptions Options() const;
};

// The scheme database of the run's engine (a file, or a database on the test server for the
// tests named pg.*, which the hosts open as a desk and the owner seeds); the first Options of a
// file seed it with the demo data.
class DemoScheme {
public:
    DemoScheme();
    ~DemoScheme();
    HostOptions Options();
    const QString& Target() const { return target_; }  // what another connection opens

private:
    QTemporaryDir folder_;
    std::unique_ptr<testdb::TTestDatabase> server_;
    QString target_;
    QString desk_;  // the desks' role's URL, on the server
    bool seeded_ = false;
};

// Types the code and the password into the login dialog and presses "登录"; the dialog's
// text is in `message` when it stays open (it is then cancelled).
std::optional<HostUser> LogInThroughDialog(HostProgram& program, const QString& code, const QString& password,
                                           QString* message = nullptr);

// Logs `code` in through the dialog (throws when it stays open), starts the shell and answers
// every box with AnswerYes from then on.
Shell& LogInAndStartShell(HostProgram& program, const QString& code, const QString& password);

// Logs the demo user `code` in (password "demo" + code), starts the shell, answers every box
// with AnswerYes from then on, and opens the module's function.
Shell& LogInAndOpenModule(HostProgram& program, const QString& code);

// Double-clicks the function in the shell's function tree.
void OpenFunction(Shell& shell, const QString& caption);

// The command of the shell's "系统" menu by its object name ("changePassword", "manageUsers");
// nullptr when the menu lacks it.
QAction* SystemCommand(Shell& shell, const char* name);

// Clicks the check box of the cell.
void ClickCheckBox(QTreeView& view, const QModelIndex& index);

// Types any text (Chinese too) into the widget, one character at a time.
void TypeText(QWidget* widget, const QString& text);

// Hands the modal window to `act` once the event loop runs (as it does while that window is
// shown); a failure of the test when none is open.
void WhenModalOpens(std::function<void(QWidget* dialog)> act);

// Answers every box: Yes to questions, OK otherwise.
int AnswerYes(const ShownBox& box);

}  // namespace ht
