/*
 * Drives the host by posting mouse and key events to its real widgets and by handing out options
 * for test databases. A modal dialog blocks its caller, so the helpers queue a zero-delay timer
 * first; it fires inside the dialog's own event loop and finds the dialog as the active modal
 * widget. The log-in helpers build on one another: the dialog yields the user, the shell starts
 * for that user, and a double click in its tree opens the module. The options point into temporary
 * folders owned by the database objects, so those objects must outlive the program opened on them.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "TestDatabase.h"
#include "accounts/Login.h"

#include "engine/DemoData.h"

namespace ht {

HostOptions DemoDatabase::Options() const
{
    HostOptions o;
    o.Database = Folder.filePath(QStringLiteral("demo.db"));
    o.Demo = true;
    return o;
}

EmptyDatabase::EmptyDatabase()
{
    engine::OpenConnection(Options().Database.toStdString(), engine::CreateSchema::IfNew);
}

HostOptions EmptyDatabase::Options() const
{
    HostOptions o;
    o.Database = Folder.filePath(QStringLiteral("scheme.db"));
    return o;
}

DemoScheme::DemoScheme()
{
    // On the server the data is seeded here and seeded_ is set at once, so Options never asks for
    // demo data; with a file, the first Options does.
    if (testdb::TestEngine() == engine::EngineKind::Postgres) {
        // Seeded by the owner; the hosts connect as a desk, their logins' sessions checked by the server.
        server_ = std::make_unique<testdb::TTestDatabase>(folder_.path().toStdString());
        target_ = QString::fromStdString(server_->Target());
        engine::SeedDemoData(server_->Conn());
        desk_ = QString::fromStdString(testdb::DeskUrl(*server_));
        seeded_ = true;
    } else {
        target_ = folder_.filePath(QStringLiteral("demo.db"));
    }
}

// Defined here, where TestDatabase.h is included, because unique_ptr needs the complete
// TTestDatabase to delete it and the header only declares the class.
DemoScheme::~DemoScheme() = default;

HostOptions DemoScheme::Options()
{
    HostOptions o;
    o.Database = desk_.isEmpty() ? target_ : desk_;
    // With a file, the first call gives Demo = true and a second one false, so a second host on
    // the same file doesn't ask for the seeding again.
    o.Demo = !seeded_;
    seeded_ = true;
    return o;
}

std::optional<HostUser> LogInThroughDialog(HostProgram& program, const QString& code, const QString& password,
                                           QString* message)
{
    // Queued before AskLogin, which runs the dialog. Capturing by reference works because the
    // timer fires while AskLogin is still on the stack.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("userCode")), code);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("password")), password);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("login")), Qt::LeftButton);
        // A login that went through has closed the dialog. Otherwise the message is read first,
        // then reject() closes the dialog so that AskLogin can return.
        if (!dialog->isVisible()) return;
        if (message) *message = dialog->findChild<QLabel*>(QStringLiteral("message"))->text();
        static_cast<QDialog*>(dialog)->reject();
    });
    return program.AskLogin();
}

void WhenModalOpens(std::function<void(QWidget* dialog)> act)
{
    // `act` is moved into the timer because this function returns before it fires. Whatever the
    // caller captured by reference must still be alive then.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog) << "no modal window is open";
        act(dialog);
    });
}

void OpenFunction(Shell& shell, const QString& caption)
{
    auto* tree = shell.findChild<QTreeWidget*>(QStringLiteral("functions"));
    const auto items = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    // Exactly one match is required, so a missing or doubled caption fails here instead of opening
    // another function.
    ASSERT_EQ(items.size(), 1) << caption.toStdString();
    const QRect r = tree->visualItemRect(items.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());  // a double click follows a press
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

QAction* SystemCommand(Shell& shell, const char* name)
{
    for (QAction* a : shell.SystemMenu()->actions())
        if (a->objectName() == QString::fromLatin1(name)) return a;
    return nullptr;
}

void ClickCheckBox(QTreeView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    // The style works out where the box lies from the cell's rectangle and the check indicator
    // feature, so the click lands on the box in whatever style is running.
    option.initFrom(&view);
    option.rect = view.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
}

void TypeText(QWidget* widget, const QString& text)
{
    // Chinese characters have no key code, so the key is unknown and the widget takes the text the
    // event carries.
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The low four bits of the flags hold the button set, the higher ones icons and defaults. MB_YESNO
// | MB_ICONQUESTION is 0x24; masked it is 4, MB_YESNO, so the answer is IDYES.
int AnswerYes(const ShownBox& box) { return (box.Flags & 0x0F) == MB_YESNO ? IDYES : IDOK; }

Shell& LogInAndStartShell(HostProgram& program, const QString& code, const QString& password)
{
    const auto user = LogInThroughDialog(program, code, password);
    // Throws because gtest's ASSERT macros need a void function, and this one must return a shell.
    if (!user) throw std::runtime_error("the user " + code.toStdString() + " cannot log in");
    Shell& shell = program.StartShell(*user);
    program.Driver().AnswerBoxesWith(AnswerYes);
    return shell;
}

Shell& LogInAndOpenModule(HostProgram& program, const QString& code)
{
    Shell& shell = LogInAndStartShell(program, code, QStringLiteral("demo") + code);
    OpenFunction(shell, QStringLiteral("参合住院报销制单"));
    QApplication::processEvents();
    return shell;
}

}  // namespace ht
