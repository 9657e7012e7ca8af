/*
 * Builds dialogs out of named Qt widgets and runs an action when OK is clicked. A field's object
 * name is the one link between adding, presetting and reading it, as the form keeps no list of
 * fields and looks them up with findChild. OK leads to Accept, which closes the form only if the
 * action returns; an exception becomes the text of the message line and the form stays open.
 * Fields must therefore be added before Preset, and the action set before exec. The free functions
 * supply the same layout, tables and buttons to other dialogs.
 */
#include "accounts/AccountForm.h"

#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/Accounts.h"
#include "platform/Forms.h"
#include "qt/peers/Look.h"

using peers::Qs;
using peers::Std;

namespace {

constexpr const char* kPasswordsDifferText = "两次输入的密码不一致。";

}  // namespace

// Without a line break find gives npos, and substr then takes the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void Inform(const std::string& text, const char* caption)
{
    Application->MessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
}

// Only the cancel button is connected here; the caller connects `ok`, since what it does differs
// by dialog. The dialog's layout takes over `fields`, and the widgets are children of the dialog,
// so nothing is deleted by hand.
QLabel* LayOutFieldsDialog(QDialog& dialog, QFormLayout* fields, QPushButton* ok)
{
    auto* message = new QLabel(&dialog);
    message->setObjectName(QStringLiteral("message"));
    message->setStyleSheet(QStringLiteral("color: #b00000"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), &dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(fields);
    layout->addWidget(message);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return message;
}

QTableWidget* NewListTable(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    return table;
}

QPushButton* NewCommandButton(QWidget* parent, const char* name, const QString& caption, std::function<void()> onClick)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // `parent` is the context of the connection, which ends when the parent is destroyed, so
    // onClick may use the parent without outliving it.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(onClick));
    return button;
}

// form_ starts without a parent and gets one when LayOutFieldsDialog puts it into the dialog's
// layout. It stays empty until the Add methods append rows to it.
AccountForm::AccountForm(const QString& title, QWidget* parent) : QDialog(parent), form_(new QFormLayout)
{
    setWindowTitle(title);
    setMinimumWidth(380);
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("ok"));
    message_ = LayOutFieldsDialog(*this, form_, ok);
    message_->setWordWrap(true);
    // Connected to Accept and not to QDialog::accept, which would close the form without running
    // the action.
    connect(ok, &QPushButton::clicked, this, &AccountForm::Accept);
}

void AccountForm::AddLine(const char* name, const QString& label, bool secret)
{
    auto* line = new QLineEdit(this);
    line->setObjectName(QString::fromLatin1(name));
    if (secret) line->setEchoMode(QLineEdit::Password);
    form_->addRow(label, line);
}

void AccountForm::AddChoice(const char* name, const QString& label,
                            const std::vector<std::pair<std::string, QString>>& items)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // The code travels as the item's data, which Value reads back through currentData, so the
    // shown text can change freely.
    for (const auto& [code, shown] : items) box->addItem(shown, Qs(code));
    form_->addRow(label, box);
}

void AccountForm::AddChecks(const char* name, const QString& label,
                            const std::vector<std::pair<std::string, QString>>& items,
                            const std::vector<std::string>& checked)
{
    auto* list = new QListWidget(this);
    list->setObjectName(QString::fromLatin1(name));
    for (const auto& [code, shown] : items) {
        auto* item = new QListWidgetItem(shown, list);
        item->setData(Qt::UserRole, Qs(code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A code in `checked` that is not among the items is ignored.
        const bool on = std::find(checked.begin(), checked.end(), code) != checked.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    list->setMaximumHeight(120);
    form_->addRow(label, list);
}

void AccountForm::Preset(const char* name, const std::string& value)
{
    if (auto* line = findChild<QLineEdit*>(QString::fromLatin1(name))) line->setText(Qs(value));
    // For a code that is not among the items findData gives -1, which leaves the box with nothing
    // chosen, and Value then gives an empty string.
    if (auto* box = findChild<QComboBox*>(QString::fromLatin1(name))) box->setCurrentIndex(box->findData(Qs(value)));
}

std::string AccountForm::Value(const char* name) const
{
    // A password keeps its outer spaces, since they may be part of it. A name that matches neither
    // a line nor a choice gives an empty string, not an error.
    if (auto* line = findChild<QLineEdit*>(QString::fromLatin1(name)))
        return Std(line->echoMode() == QLineEdit::Password ? line->text() : line->text().trimmed());
    if (auto* box = findChild<QComboBox*>(QString::fromLatin1(name))) return Std(box->currentData().toString());
    return {};
}

std::vector<std::string> AccountForm::Checked(const char* name) const
{
    std::vector<std::string> out;
    auto* list = findChild<QListWidget*>(QString::fromLatin1(name));
    // A name without a list ends the loop at once and gives an empty result. The codes come in the
    // order of the list, not in the order they were ticked.
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out.push_back(Std(list->item(i)->data(Qt::UserRole).toString()));
    return out;
}

std::string AccountForm::NewPassword(const char* name) const
{
    const std::string password = Value(name);
    // For "password" the second line is "password2", so both must have been added. Two empty lines
    // are equal and pass here; refusing an empty password is left to the action.
    if (password != Value((std::string(name) + "2").c_str())) throw engine::EAccountError(kPasswordsDifferText);
    return password;
}

void AccountForm::Accept()
{
    try {
        if (action_) action_();
        // Reached only when the action has returned, so a form closed by OK means its action went
        // through. With no action set, OK just closes the form.
        accept();
    } catch (const engine::EAccountError& e) {
        // An EAccountError is shown whole, while other exceptions are cut to their first line. Its
        // handler has to stand before the one for std::exception if it derives from it, or it
        // would never be reached.
        ShowMessage(Qs(e.what()));
    } catch (const std::exception& e) {
        ShowMessage(Qs(FirstLine(e.what())));
    }
    // After a refusal the passwords have to be typed again, while the other fields keep their
    // text. After success they are left, so a caller can still read them once exec returns.
    for (QLineEdit* line : findChildren<QLineEdit*>())
        if (line->echoMode() == QLineEdit::Password && result() != Accepted) line->clear();
}

// The window grows by the lines a long message wraps into: its layout does not, the window having
// a minimum size of its own.
void AccountForm::ShowMessage(const QString& text)
{
    message_->setText(text);
    message_->setMinimumHeight(message_->heightForWidth(message_->width()));
    // The layout must take in the label's new minimum height before sizeHint is read. The window
    // grows but does not shrink: at a height of 200, a hint of 240 makes it 240 and a hint of 180
    // leaves it at 200.
    layout()->activate();
    resize(width(), std::max(height(), sizeHint().height()));
}
