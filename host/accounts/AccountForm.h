// The pieces the host's account dialogs are built of (the login, the first administrator, the
// password change, user administration, the compensation rules): a dialog of fields with its red
// line and buttons, a form of named fields whose action runs on OK, the administration lists and
// their command buttons.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QStringList>

class QFormLayout;
class QLabel;
class QPushButton;
class QTableWidget;

// Lays out a dialog of fields: `fields`, the red line that tells why `ok` did nothing (named
// "message", returned), then `ok`, the default, beside 取消, which rejects.
QLabel* LayOutFieldsDialog(QDialog& dialog, QFormLayout* fields, QPushButton* ok);

// A form of named fields; OK runs the action, whose EAccountError stays in the form's red line.
// Field names are the widgets' object names, for tests.
class AccountForm : public QDialog {
public:
    AccountForm(const QString& title, QWidget* parent = nullptr);

    void AddLine(const char* name, const QString& label, bool secret = false);
    // Items as (code, shown text); the code is what Value gives.
    void AddChoice(const char* name, const QString& label, const std::vector<std::pair<std::string, QString>>& items);
    void AddChecks(const char* name, const QString& label, const std::vector<std::pair<std::string, QString>>& items,
                   const std::vector<std::string>& checked = {});
    // What a line or a choice shows first.
    void Preset(const char* name, const std::string& value);
    void OnAccept(std::function<void()> action) { action_ = std::move(action); }

    std::string Value(const char* name) const;  // a line (trimmed unless secret) or a choice
    std::vector<std::string> Checked(const char* name) const;
    // The password of the two lines `name` and `name`2; EAccountError when they differ.
    std::string NewPassword(const char* name) const;

private:
    void Accept();
    void ShowMessage(const QString& text);

    QFormLayout* form_;
    QLabel* message_;
    std::function<void()> action_;
};

// The host's administration lists: whole rows, one chosen at a time, read-only, under `headers`.
QTableWidget* NewListTable(QWidget* parent, const char* name, const QStringList& headers);
// A button named `name` (for tests) that runs `onClick`.
QPushButton* NewCommandButton(QWidget* parent, const char* name, const QString& caption, std::function<void()> onClick);

// What a box or the red line shows of an error: its first line.
std::string FirstLine(const std::string& text);
// A box that tells the administrator what a command did.
void Inform(const std::string& text, const char* caption);
