/*
 * Lets the user point the desk at another database, a file or a PostgreSQL server, and tries it
 * before keeping it. Show splits the current target into the fields, and Chosen puts the fields
 * back together as an absolute path or, through ServerUrl, a URL. Test opens whatever Chosen
 * gives, and Save goes through Test first, so a target that fails to open never reaches the
 * settings. Faults are told in message_, and an empty string from Chosen means that the reason
 * already stands there.
 */
#include "accounts/ConnectionDialog.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QUrl>

#include "accounts/AccountForm.h"
#include "engine/OpenConnection.h"
#include "qt/peers/Look.h"
#include "services/HostSettings.h"

using peers::Qs;
using peers::Std;

QString ServerUrl(const QString& host, int port, const QString& database, const QString& user)
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(database)), QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

namespace {

QLineEdit* NamedLine(QWidget* parent, const char* name)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

}  // namespace

ConnectionDialog::ConnectionDialog(const QString& current, QWidget* parent)
    : QDialog(parent), fileChoice_(new QRadioButton(QStringLiteral("数据库文件(&F)"), this)),
      serverChoice_(new QRadioButton(QStringLiteral("数据库服务器(&V)"), this)), file_(NamedLine(this, "file")),
      host_(NamedLine(this, "host")), port_(new QSpinBox(this)), database_(NamedLine(this, "database")),
      user_(NamedLine(this, "user"))
{
    setWindowTitle(QStringLiteral("数据库连接"));
    setMinimumWidth(460);
    fileChoice_->setObjectName(QStringLiteral("fileChoice"));
    serverChoice_->setObjectName(QStringLiteral("serverChoice"));
    port_->setObjectName(QStringLiteral("port"));
    port_->setRange(1, 65535);
    port_->setValue(kDefaultServerPort);
    auto* browse = new QPushButton(QStringLiteral("浏览(&B)..."), this);
    browse->setObjectName(QStringLiteral("browse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(browse);
    auto* test = new QPushButton(QStringLiteral("测试连接(&T)"), this);
    test->setObjectName(QStringLiteral("test"));
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("save"));

    auto* form = new QFormLayout;
    form->addRow(fileChoice_);
    form->addRow(QStringLiteral("文件："), fileRow);
    form->addRow(serverChoice_);
    form->addRow(QStringLiteral("服务器："), host_);
    form->addRow(QStringLiteral("端口："), port_);
    form->addRow(QStringLiteral("数据库："), database_);
    form->addRow(QStringLiteral("用户："), user_);
    form->addRow(new QLabel(QStringLiteral("服务器的密码放在本机的密码文件 ~/.pgpass 中，不在此处填写。"), this));
    form->addRow(test);
    message_ = LayOutFieldsDialog(*this, form, save);

    // Radio buttons of one parent exclude each other, so choosing the server unchecks fileChoice_
    // and fires this signal too; serverChoice_ needs no connection of its own.
    connect(fileChoice_, &QRadioButton::toggled, this, &ConnectionDialog::EnableFields);
    connect(browse, &QPushButton::clicked, this, &ConnectionDialog::ChooseFile);
    connect(test, &QPushButton::clicked, this, &ConnectionDialog::Test);
    connect(save, &QPushButton::clicked, this, &ConnectionDialog::Save);
    // Comes last because Show calls EnableFields, which looks up the browse button by name, and
    // sets the focus on fields already laid out.
    Show(current);
}

void ConnectionDialog::Show(const QString& current)
{
    const QUrl url(current);
    const bool server = engine::IsServerUrl(Std(current));
    (server ? serverChoice_ : fileChoice_)->setChecked(true);
    if (server) {
        host_->setText(url.host());
        port_->setValue(url.port(kDefaultServerPort));
        // path() gives the decoded path with its leading slash, so /a%2Fb comes back as a/b, the
        // name ServerUrl was given.
        database_->setText(url.path().mid(1));
        user_->setText(url.userName());
    } else {
        file_->setText(current);
    }
    // Called directly because a server target checks serverChoice_ while fileChoice_ was never
    // checked: no toggled signal fires, and the file fields would stay enabled.
    EnableFields();
    (server ? host_ : file_)->setFocus();
}

void ConnectionDialog::EnableFields()
{
    const bool file = fileChoice_->isChecked();
    file_->setEnabled(file);
    // The button is not kept in a member; the name here must match the one set in the constructor,
    // or findChild gives null.
    findChild<QPushButton*>(QStringLiteral("browse"))->setEnabled(file);
    // The casts give the list a single element type, which the differing pointer types would not
    // let the compiler deduce.
    for (QWidget* field : {static_cast<QWidget*>(host_), static_cast<QWidget*>(port_), static_cast<QWidget*>(database_),
                           static_cast<QWidget*>(user_)})
        field->setEnabled(!file);
}

void ConnectionDialog::ChooseFile()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择数据库文件"), file_->text(),
                                                        QStringLiteral("数据库文件 (*.db);;所有文件 (*)"));
    // A cancelled file dialog gives an empty string, and the path typed before then stays.
    if (!chosen.isEmpty()) file_->setText(chosen);
}

QString ConnectionDialog::Chosen()
{
    // Tells of the first missing field only and puts the cursor there; the empty string it returns
    // is what Test stops on.
    const auto missing = [this](QLineEdit* field, const QString& what) {
        message_->setText(QStringLiteral("请填写%1。").arg(what));
        field->setFocus();
        return QString();
    };
    if (fileChoice_->isChecked()) {
        const QString file = file_->text().trimmed();
        if (file.isEmpty()) return missing(file_, QStringLiteral("数据库文件"));
        // Made absolute so that the kept setting does not depend on the directory of the next
        // start: data.db chosen in /srv is kept as /srv/data.db.
        return QFileInfo(file).absoluteFilePath();
    }
    const QString host = host_->text().trimmed(), database = database_->text().trimmed(),
                  user = user_->text().trimmed();
    if (host.isEmpty()) return missing(host_, QStringLiteral("服务器"));
    if (database.isEmpty()) return missing(database_, QStringLiteral("数据库"));
    if (user.isEmpty()) return missing(user_, QStringLiteral("用户"));
    return ServerUrl(host, port_->value(), database, user);
}

// A file is only opened, never made up: a mistyped path is refused, not created.
bool ConnectionDialog::Test()
{
    const QString target = Chosen();
    if (target.isEmpty()) return false;
    // Override cursors stack, so this one needs exactly one restore on either way out, success or
    // exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        engine::OpenConnection(Std(target), engine::CreateSchema::No, engine::OlderSchema::Open);
        QApplication::restoreOverrideCursor();
        message_->setText(QStringLiteral("连接成功：%1").arg(target));
        return true;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        message_->setText(Qs(FirstLine(e.what())));
        return false;
    }
}

void ConnectionDialog::Save()
{
    if (!Test()) return;
    // Set here alone, so Target() stays empty when the dialog is cancelled.
    target_ = Chosen();
    QSettings().setValue(QString::fromLatin1(kDatabaseSetting), target_);
    accept();
}
