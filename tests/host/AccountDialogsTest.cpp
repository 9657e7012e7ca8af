// The accounts through the host's real widgets: the first administrator of a database without
// users, a clerk changing their password, the administrator adding a clerk who then sees only
// their institution and only the commands their rights hold, and changing a clerk's name,
// institution and rights, which the clerk's next login brings (on the test server too); an
// institution added with its level in a new scheme, whose stays that level's rule then reckons.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "HostTestSupport.h"
#include "accounts/Login.h"
#include "engine/CompensationRules.h"
#include "engine/Connection.h"
#include "engine/OpenConnection.h"

namespace ht {
namespace {

// Creates the directory with its parents if needed and saves the widget as it looks at that
// moment, so call it before the click that closes or changes the form. The outcome of saving is
// not checked; a picture that cannot be written does not fail the test.
void SavePicture(QWidget* widget, const char* name)
{
    QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
    widget->grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/") + QString::fromLatin1(name));
}

// Clears the field first, because typing would otherwise add to text the form has already filled
// in. The assertion leaves only this helper: when the field is missing the failure is recorded and
// the caller goes on.
void Type(QWidget* form, const char* field, const QString& text)
{
    auto* line = form->findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_TRUE(line) << field;
    line->clear();
    TypeText(line, text);
}

// When the button opens a modal dialog, the click returns only after that dialog has closed.
// WhenModalOpens must therefore be set up before the click, and its callback has to close the
// dialog.
void Click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Ticks the items of the check list whose text starts with "(code)".
void Tick(QWidget* form, const char* list, const QStringList& codes)
{
    // Ticks are only added, so items already ticked stay so. The closing bracket is part of the
    // comparison, which keeps code "1" from also ticking an item that starts with "(10)". A code
    // that is not in the list is passed over without a failure.
    auto* l = form->findChild<QListWidget*>(QString::fromLatin1(list));
    ASSERT_TRUE(l) << list;
    for (int i = 0; i < l->count(); ++i)
        for (const QString& code : codes)
            if (l->item(i)->text().startsWith(QLatin1Char('(') + code + QLatin1Char(')')))
                l->item(i)->setCheckState(Qt::Checked);
}

// Finds the entry by its data, not by the text shown. A code the box does not offer gives index
// -1, which leaves the box with nothing chosen.
void Choose(QWidget* form, const char* box, const QString& code)
{
    auto* b = form->findChild<QComboBox*>(QString::fromLatin1(box));
    ASSERT_TRUE(b) << box;
    b->setCurrentIndex(b->findData(code));
}

QString RedLine(QWidget* form) { return form->findChild<QLabel*>(QStringLiteral("message"))->text(); }

// The codes of the ticked items of the check list.
QStringList Ticked(QWidget* form, const char* list)
{
    // Reads the code from the item's data, whereas Tick goes by the shown text. The result follows
    // the order of the list, not the order of ticking.
    QStringList codes;
    auto* l = form->findChild<QListWidget*>(QString::fromLatin1(list));
    for (int i = 0; l && i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked) codes << l->item(i)->data(Qt::UserRole).toString();
    return codes;
}

// The codes the choice offers, in order.
QStringList Choices(QWidget* form, const char* box)
{
    // An entry that stands for no choice is included too, with whatever data it carries, so
    // callers must expect it in the list.
    QStringList codes;
    auto* b = form->findChild<QComboBox*>(QString::fromLatin1(box));
    for (int i = 0; b && i < b->count(); ++i) codes << b->itemData(i).toString();
    return codes;
}

// Types `refused` into the form's `field` and presses OK, expects `refusal` in the red line, then
// types `accepted`, takes the picture and presses OK again.
void RefusedThenAccepted(QWidget* form, const char* field, const QString& refused, const QString& refusal,
                         const QString& accepted, const char* picture)
{
    // The form must stay open after the first OK, since the second value is typed into the same
    // form. The second OK is expected to close it, and the caller checks the outcome in the list
    // behind it.
    Type(form, field, refused);
    Click(form, "ok");
    EXPECT_EQ(RedLine(form), refusal);
    Type(form, field, accepted);
    SavePicture(form, picture);
    Click(form, "ok");
}

// Types `typed` into the form's `field` after `overtake` (another administrator's change) and
// presses OK, expects `refusal` in the red line and cancels.
void RefusedAsOvertaken(QWidget* form, const char* field, const std::function<void()>& overtake, const QString& typed,
                        const QString& refusal)
{
    // The other change has to come after the form has opened and read its value, and before OK.
    // Made any earlier, the form would already show the new value and there would be no conflict
    // to refuse.
    overtake();
    Type(form, field, typed);
    Click(form, "ok");
    EXPECT_EQ(RedLine(form), refusal);
    // A refused form stays open, so it is closed here; otherwise the click that opened it would
    // never return.
    static_cast<QDialog*>(form)->reject();
}

// Clicks the row of `table` whose first cell is `code`.
void ClickRow(QWidget* dialog, const char* table, const QString& code)
{
    // The search covers every cell of the table, not just the first column, so the code must occur
    // exactly once in it. The click goes to the viewport because visualItemRect gives its
    // rectangle in the viewport's coordinates. The current row is checked since the dialog's
    // commands act on it.
    auto* t = dialog->findChild<QTableWidget*>(QString::fromLatin1(table));
    ASSERT_TRUE(t) << table;
    const auto found = t->findItems(code, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << code.toStdString();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(found.front()).center());
    ASSERT_EQ(t->currentRow(), found.front()->row());
}

// The cell of the row whose first cell is `code`, as the list shows it.
QString Cell(QWidget* dialog, const char* table, const QString& code, int column)
{
    // Gives a null string when the code is not found exactly once, which compares equal to an
    // empty one. The test of removed institutions uses this to see that a row has gone.
    auto* t = dialog->findChild<QTableWidget*>(QString::fromLatin1(table));
    const auto found = t->findItems(code, Qt::MatchExactly);
    return found.size() == 1 ? t->item(found.front()->row(), column)->text() : QString();
}

// Which of the bill-making tab's commands the module enables for the logged-in user.
std::set<QString> EnabledCommands(Shell& shell)
{
    // A button that cannot be found is a failure, not a disabled command; otherwise a renamed
    // button would look like a right that was not granted.
    std::set<QString> enabled;
    for (const char* name : {"btnSave", "btnBack", "btnUpCancel", "btnUpAdd", "btnBackCancel", "btnBackAdd"}) {
        auto* button = shell.findChild<QPushButton*>(QString::fromLatin1(name));
        if (!button)
            ADD_FAILURE() << name;
        else if (button->isEnabled())
            enabled.insert(QString::fromLatin1(name));
    }
    return enabled;
}

TEST(FirstStart, ADatabaseWithoutUsersAsksForTheAdministratorAndShowsTheShell)
{
    EmptyDatabase empty;
    HostProgram program{empty.Options()};
    ASSERT_FALSE(program.Accounts().HasUsers());

    // Set up before AskFirstAdministrator, which does not return until its form is closed.
    WhenModalOpens([](QWidget* form) {
        Type(form, "userCode", QStringLiteral("admin"));
        Type(form, "userName", QStringLiteral("周明"));
        Type(form, "orgCode", QStringLiteral("320100"));
        Type(form, "orgName", QStringLiteral("县合作医疗管理办公室"));
        Type(form, "password", QStringLiteral("first-admin"));
        Type(form, "password2", QStringLiteral("first-admin"));
        SavePicture(form, "dialog-first-administrator.png");
        // Only the repeated password is changed, by its last letter, so the mismatch is the one
        // thing that can be refused. Both passwords are then typed again, which works whether or
        // not the refusal cleared the fields.
        Type(form, "password2", QStringLiteral("first-admix"));
        Click(form, "ok");
        EXPECT_EQ(RedLine(form), QStringLiteral("两次输入的密码不一致。"));
        Type(form, "password", QStringLiteral("first-admin"));
        Type(form, "password2", QStringLiteral("first-admin"));
        Click(form, "ok");
    });
    const std::optional<HostUser> user = program.AskFirstAdministrator();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->UserCode, "admin");
    EXPECT_EQ(user->OrgName, "县合作医疗管理办公室");
    EXPECT_TRUE(user->Administrator);
    Shell& shell = program.StartShell(*user);
    EXPECT_TRUE(shell.isVisible());
    // SystemCommand gives null for a command the shell does not offer, so these two lines check
    // that the commands are there without running them.
    EXPECT_TRUE(SystemCommand(shell, "changePassword"));
    EXPECT_TRUE(SystemCommand(shell, "manageUsers"));
    // The first administrator came straight from the form without logging in. This login shows
    // that the account and password were stored and work the ordinary way.
    EXPECT_TRUE(LogInThroughDialog(program, QStringLiteral("admin"), QStringLiteral("first-admin")));
}

TEST(PasswordChange, AClerkChangesTheirPasswordAndLogsInWithTheNewOne)
{
    DemoDatabase demo;
    HostProgram program{demo.Options()};
    const auto user = LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002"));
    ASSERT_TRUE(user);
    Shell& shell = program.StartShell(*user);
    // Message boxes are answered with Yes and recorded, so none waits for a person and their texts
    // can be read from Boxes() afterwards.
    program.Driver().AnswerBoxesWith(AnswerYes);
    EXPECT_FALSE(SystemCommand(shell, "manageUsers")) << "not an administrator";

    WhenModalOpens([](QWidget* form) {
        // The new password is valid and typed the same twice, so the wrong old password is the
        // only reason left to refuse.
        Type(form, "oldPassword", QStringLiteral("wrong-one"));
        Type(form, "password", QStringLiteral("new-secret"));
        Type(form, "password2", QStringLiteral("new-secret"));
        SavePicture(form, "dialog-change-password.png");
        Click(form, "ok");
        EXPECT_EQ(RedLine(form), QStringLiteral("原密码不正确。"));
        Type(form, "oldPassword", QStringLiteral("demo1002"));
        Type(form, "password", QStringLiteral("new-secret"));
        Type(form, "password2", QStringLiteral("new-secret"));
        Click(form, "ok");
    });
    // The call comes back only when the dialog is closed, so the box read next is the one the
    // change ended with.
    SystemCommand(shell, "changePassword")->trigger();
    ASSERT_FALSE(program.Driver().Boxes().empty());
    EXPECT_EQ(program.Driver().Boxes().back().Text, "密码已修改，下次登录请使用新密码。");

    QString message;
    // Both logins are needed: the old password must be refused, with the ordinary refusal text,
    // and the new one accepted. Either check alone would pass if the old password were simply kept
    // beside the new one or if neither worked.
    EXPECT_FALSE(LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002"), &message));
    EXPECT_EQ(message, QString::fromUtf8(kLoginRefusedText));
    EXPECT_TRUE(LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("new-secret")));
}

TEST(UserAdministration, TheAdministratorAddsAClerkWhoSeesOnlyTheirInstitutionAndTheirCommands)
{
    DemoDatabase demo;
    HostProgram program{demo.Options()};
    const auto admin = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
    ASSERT_TRUE(admin && admin->Administrator);
    Shell& shell = program.StartShell(*admin);
    program.Driver().AnswerBoxesWith(AnswerYes);

    // The callbacks are nested like the dialogs. The outer one handles the administration dialog,
    // and each inner one is set up just before the click that opens its form.
    WhenModalOpens([](QWidget* dialog) {
        WhenModalOpens([](QWidget* form) {
            // The role is added before the user, because the user's form can tick only a role that
            // already exists.
            Type(form, "roleCode", QStringLiteral("CLERK2"));
            Type(form, "roleName", QStringLiteral("东山收费员"));
            Tick(form, "rights", {QStringLiteral("1"), QStringLiteral("2")});
            Choose(form, "billAll", QStringLiteral("2"));
            Tick(form, "orgs", {QStringLiteral("320102")});
            Click(form, "ok");
        });
        Click(dialog, "addRole");
        WhenModalOpens([](QWidget* form) {
            Type(form, "userCode", QStringLiteral("3101"));
            Type(form, "userName", QStringLiteral("孙丽"));
            Choose(form, "orgCode", QStringLiteral("320102"));
            Tick(form, "roles", {QStringLiteral("CLERK2")});
            // Four characters against a minimum of eight, typed the same twice so that the length
            // is what gets refused; the eleven of "sun-li-2001" then pass.
            Type(form, "password", QStringLiteral("3101"));
            Type(form, "password2", QStringLiteral("3101"));
            Click(form, "ok");
            EXPECT_EQ(RedLine(form), QStringLiteral("密码太短：至少8个字符。"));
            Type(form, "password", QStringLiteral("sun-li-2001"));
            Type(form, "password2", QStringLiteral("sun-li-2001"));
            Click(form, "ok");
        });
        Click(dialog, "addUser");
        auto* users = dialog->findChild<QTableWidget*>(QStringLiteral("users"));
        const auto found = users->findItems(QStringLiteral("3101"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(users->item(found.front()->row(), 2)->text(), QStringLiteral("(320102)东山镇卫生院"));
        EXPECT_EQ(users->item(found.front()->row(), 3)->text(), QStringLiteral("CLERK2"));
        SavePicture(dialog, "dialog-user-admin.png");
        // Closing the administration dialog lets the trigger() call below return.
        static_cast<QDialog*>(dialog)->accept();
    });
    SystemCommand(shell, "manageUsers")->trigger();

    const auto clerk = LogInThroughDialog(program, QStringLiteral("3101"), QStringLiteral("sun-li-2001"));
    ASSERT_TRUE(clerk);
    Shell& clerkShell = program.StartShell(*clerk);
    program.Driver().AnswerBoxesWith(AnswerYes);
    OpenFunction(clerkShell, QStringLiteral("参合住院报销制单"));
    // Lets events still waiting after the module opens be handled before its buttons and tree are
    // read.
    QApplication::processEvents();
    // Boxes are answered automatically, so an error box would otherwise pass unnoticed; here each
    // recorded one is a failure.
    for (const ShownBox& b : program.Driver().Boxes()) ADD_FAILURE() << "unexpected box: " << b.Text;

    // Rights 1 and 2 of the new role enable exactly these two commands; the other four buttons
    // exist but stay disabled.
    EXPECT_EQ(EnabledCommands(clerkShell), (std::set<QString>{QStringLiteral("btnSave"), QStringLiteral("btnBack")}));
    auto* tree = clerkShell.findChild<QTreeView*>(QStringLiteral("dxTLDjOrgInfo"));
    ASSERT_TRUE(tree);
    // A single top-level entry, the clerk's own institution, shows that the role's choice of
    // 320102 limits the tree. The institution field is filled with the same code.
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("(320102)东山镇卫生院"));
    EXPECT_EQ(clerkShell.findChild<QLineEdit*>(QStringLiteral("edtOrgCode"))->text(), QStringLiteral("320102"));
}

TEST(AccountChanges, TheAdministratorRenamesMovesAndRegrantsAClerkWhoseNextLoginHoldsTheChanges)
{
    DemoScheme scheme;
    HostProgram program{scheme.Options()};
    // The starting point: without it, the commands found enabled at the end could have been there
    // before the rights were granted.
    EXPECT_EQ(EnabledCommands(LogInAndOpenModule(program, QStringLiteral("1003"))), std::set<QString>{})
        << "the viewer's role grants no command";

    Shell& shell = LogInAndStartShell(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
    // A second connection to the same database, opened without creating the schema, plays the
    // other administrator. The callbacks use it by reference, which works because the dialog
    // closes before this function ends.
    const auto otherAdministrator = engine::OpenConnection(scheme.Target().toStdString(), engine::CreateSchema::No);

    WhenModalOpens([&](QWidget* dialog) {
        // The clerk's row is chosen once, and the rename, the move and the second rename all act
        // on it without another click.
        ClickRow(dialog, "users", QStringLiteral("1003"));
        WhenModalOpens([](QWidget* form) {
            EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("userName"))->text(), QStringLiteral("赵文华"));
            // A single space counts as no name, so the form refuses it as empty.
            RefusedThenAccepted(form, "userName", QStringLiteral(" "), QStringLiteral("姓名不能为空。"),
                                QStringLiteral("赵文"), "dialog-rename-user.png");
        });
        Click(dialog, "renameUser");
        EXPECT_EQ(Cell(dialog, "users", QStringLiteral("1003"), 1), QStringLiteral("赵文"));

        WhenModalOpens([](QWidget* form) {
            EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("orgCode"))->currentData().toString(),
                      QStringLiteral("320101"));
            Choose(form, "orgCode", QStringLiteral("320102"));
            Click(form, "ok");
        });
        Click(dialog, "moveUser");
        EXPECT_EQ(Cell(dialog, "users", QStringLiteral("1003"), 2), QStringLiteral("(320102)东山镇卫生院"));

        // Another administrator renames the clerk while this one's form is open.
        WhenModalOpens([&](QWidget* form) {
            // The form opened with 赵文, and meanwhile the other connection sets the name back to
            // 赵文华. The refusal quotes that newer name, so the user learns what the value is now,
            // and 赵小文 is not stored.
            RefusedAsOvertaken(
                form, "userName", [&] { engine::Accounts(*otherAdministrator).RenameUser("1003", "赵文华"); },
                QStringLiteral("赵小文"), QStringLiteral("用户“1003”的姓名已被其他管理员改为“赵文华”，本次未修改。"));
        });
        Click(dialog, "renameUser");
        // The list shows the other administrator's name although this form was cancelled, so it
        // does not keep the old value after a conflict.
        EXPECT_EQ(Cell(dialog, "users", QStringLiteral("1003"), 1), QStringLiteral("赵文华"))
            << "the other's change stays";

        ClickRow(dialog, "roles", QStringLiteral("R03"));
        WhenModalOpens([](QWidget* form) {
            EXPECT_EQ(Ticked(form, "rights"), QStringList{}) << "the viewer's role holds no right";
            // Ticked as 2 and then 1, yet shown and stored as "1,2": the order comes from the
            // list, not from the clicks.
            Tick(form, "rights", {QStringLiteral("2"), QStringLiteral("1")});
            SavePicture(form, "dialog-role-rights.png");
            Click(form, "ok");
        });
        Click(dialog, "setRights");
        EXPECT_EQ(Cell(dialog, "roles", QStringLiteral("R03"), 2), QStringLiteral("1,2"));
        static_cast<QDialog*>(dialog)->accept();
    });
    SystemCommand(shell, "manageUsers")->trigger();
    ASSERT_FALSE(program.Driver().Boxes().empty());
    EXPECT_EQ(program.Driver().Boxes().back().Text, "角色“R03”的权限已修改，其用户下次登录时生效。");
    // Read through the other connection, so the changes are seen in the database and not just in
    // the dialog. The two tables are not joined; each condition picks one row, the user and the
    // role, and so the result is a single row.
    const TDataPacket held = otherAdministrator->QueryNative(
        "select u.UserName, u.OrgCode, r.RightParam from h_User u, h_Role r where u.UserCode = '1003' and r.RoleCode = 'R03'");
    EXPECT_EQ(held.Cell(0, 0).AsString() + " " + held.Cell(0, 1).AsString() + " " + held.Cell(0, 2).AsString(),
              "赵文华 320102 1,2");

    // Rights and institution are carried by the user that a login returns, so a new login is
    // needed to see the changes.
    const auto after = LogInThroughDialog(program, QStringLiteral("1003"), QStringLiteral("demo1003"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->OrgName, "东山镇卫生院");
    EXPECT_EQ(after->RightParam, "1,2");
    Shell& clerkShell = program.StartShell(*after);
    program.Driver().AnswerBoxesWith(AnswerYes);
    OpenFunction(clerkShell, QStringLiteral("参合住院报销制单"));
    QApplication::processEvents();
    EXPECT_EQ(EnabledCommands(clerkShell), (std::set<QString>{QStringLiteral("btnSave"), QStringLiteral("btnBack")}));
}

// A disabled role grants nothing from the next login: its only holder gets an empty function tree
// that says why; enabled again, it gives its rights back. The administrators' role stays enabled.
TEST(RoleDisabling, AClerkWhoseOnlyRoleIsDisabledLogsInWithoutItsRightsUntilItIsEnabled)
{
    DemoScheme scheme;
    HostProgram program{scheme.Options()};
    // The administrator's shell, started again after each clerk's login (the program shows one).
    const auto toggle = [&](const char* command, const char* role) {
        // Each call logs the administrator in again, picks the role's row, presses the command and
        // closes the dialog. The result is the text of the last message box, or an empty string
        // when there was none.
        Shell& shell = LogInAndStartShell(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
        WhenModalOpens([&](QWidget* dialog) {
            ClickRow(dialog, "roles", QString::fromLatin1(role));
            Click(dialog, command);
            // The state column and the picture are checked only when R02 is disabled; the refused
            // attempt on ADMIN and the later enabling pass this by.
            if (std::string(command) == "disableRole" && std::string(role) == "R02") {
                EXPECT_EQ(Cell(dialog, "roles", QStringLiteral("R02"), 5), QStringLiteral("已停用"));
                SavePicture(dialog, "dialog-role-disabled.png");
            }
            static_cast<QDialog*>(dialog)->accept();
        });
        SystemCommand(shell, "manageUsers")->trigger();
        return program.Driver().Boxes().empty() ? std::string() : program.Driver().Boxes().back().Text;
    };
    EXPECT_EQ(toggle("disableRole", "ADMIN"), "系统管理员角色不能停用。");
    EXPECT_EQ(toggle("disableRole", "R02"), "角色“R02”已停用，其用户下次登录时生效。");
    const auto other = engine::OpenConnection(scheme.Target().toStdString(), engine::CreateSchema::No);
    // Read through a separate connection, to show that the state is stored in h_Role and not just
    // displayed.
    EXPECT_EQ(other->QueryNative("select Disabled from h_Role where RoleCode = 'R02'").Cell(0, 0).AsString(), "1");

    // Disabling the role does not lock the user out: the login succeeds, but the user holds no
    // rights and the function tree is empty. The welcome text then names the user and the reason.
    const auto disabled = LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002"));
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->RightParam, "");
    Shell& emptyShell = program.StartShell(*disabled);
    EXPECT_EQ(emptyShell.findChild<QTreeWidget*>(QStringLiteral("functions"))->topLevelItemCount(), 0);
    EXPECT_TRUE(emptyShell.findChild<QLabel*>(QStringLiteral("welcome"))
                    ->text()
                    .contains(QStringLiteral("用户1002的角色没有授予任何功能模块")));

    EXPECT_EQ(toggle("enableRole", "R02"), "角色“R02”已启用，其用户下次登录时生效。");
    const auto enabled = LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002"));
    ASSERT_TRUE(enabled);
    // All eight rights are back without being granted again, so disabling a role leaves its list
    // of rights intact.
    EXPECT_EQ(enabled->RightParam, "1,2,3,4,5,6,7,8");
    Shell& clerkShell = program.StartShell(*enabled);
    EXPECT_GT(clerkShell.findChild<QTreeWidget*>(QStringLiteral("functions"))->topLevelItemCount(), 0);
}

// A scheme set up from an empty database: the institution's level, typed in 新增机构 and changed
// in 修改级别, picks the compensation rule of its stays.
TEST(InstitutionLevels, AnInstitutionAddedWithItsLevelIsReckonedByTheRuleOfThatLevel)
{
    EmptyDatabase empty;
    HostProgram program{empty.Options()};
    // The account is added directly here, since the first administrator's form has its own test.
    program.Accounts().AddFirstAdministrator({"admin", "周明", "320100", {}}, "县合作医疗管理办公室", "first-admin");
    Shell& shell = LogInAndStartShell(program, QStringLiteral("admin"), QStringLiteral("first-admin"));
    const auto otherAdministrator =
        engine::OpenConnection(empty.Options().Database.toStdString(), engine::CreateSchema::No);

    engine::Connection& db = program.Db();
    // The values are year, level, deductible, ratio and cap. The two levels differ in deductible
    // and ratio, so the amount at the end tells which rule was used. Level 3 is left without a
    // rule for the steps below.
    engine::SetCompensationRule(db, {2026, "1", 200, 0.85, 3000});
    engine::SetCompensationRule(db, {2026, "2", 300, 0.70, 3000});
    // An institution that no user belongs to, kept for the removal further down.
    program.Accounts().AddOrg({"320109", "撤并的卫生院", "3201", ""});
    WhenModalOpens([&](QWidget* dialog) {
        // The administrator's institution was created along with the account, without a level.
        EXPECT_EQ(Cell(dialog, "orgs", QStringLiteral("320100"), 3), QStringLiteral("未设置"));
        WhenModalOpens([](QWidget* form) {
            EXPECT_EQ(Choices(form, "orgLevel"), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2")}))
                << "none, or a level that has rules";
            Type(form, "orgCode", QStringLiteral("320105"));
            Type(form, "orgName", QStringLiteral("县人民医院"));
            Type(form, "areaCode", QStringLiteral("3201"));
            Choose(form, "orgLevel", QStringLiteral("1"));
            SavePicture(form, "dialog-add-org.png");
            Click(form, "ok");
        });
        Click(dialog, "addOrg");
        EXPECT_EQ(Cell(dialog, "orgs", QStringLiteral("320105"), 3), QStringLiteral("1"));

        // Another administrator sets the level while this one's form is open.
        ClickRow(dialog, "orgs", QStringLiteral("320105"));
        WhenModalOpens([&](QWidget* form) {
            EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("orgLevel"))->currentData().toString(),
                      QStringLiteral("1"));
            // The form has already shown level 1 when the other connection sets 3, so choosing 2
            // conflicts. The refusal names the level now stored, and the list must show 3
            // afterwards.
            engine::Accounts(*otherAdministrator).SetOrgLevel("320105", "3");
            Choose(form, "orgLevel", QStringLiteral("2"));
            Click(form, "ok");
            EXPECT_EQ(RedLine(form), QStringLiteral("机构“320105”的级别已被其他管理员改为“3”，本次未修改。"));
            static_cast<QDialog*>(form)->reject();
        });
        Click(dialog, "setOrgLevel");
        EXPECT_EQ(Cell(dialog, "orgs", QStringLiteral("320105"), 3), QStringLiteral("3")) << "the other's change stays";

        WhenModalOpens([](QWidget* form) {
            // Opened again, the form offers 3 first because it is the institution's present level,
            // even though no rule exists for it. Without that entry the form could not show the
            // current value.
            EXPECT_EQ(Choices(form, "orgLevel"),
                      (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}))
                << "its own level, without rules, stays among them";
            Choose(form, "orgLevel", QStringLiteral("2"));
            SavePicture(form, "dialog-org-level.png");
            Click(form, "ok");
        });
        Click(dialog, "setOrgLevel");
        EXPECT_EQ(Cell(dialog, "orgs", QStringLiteral("320105"), 3), QStringLiteral("2"));

        // An institution nobody uses goes; one that a user names stays, and says why.
        ClickRow(dialog, "orgs", QStringLiteral("320109"));
        // Removal asks for confirmation before it tries. 320109 then disappears from the list,
        // while 320100 stays because the administrator belongs to it.
        Click(dialog, "removeOrg");
        EXPECT_EQ(Cell(dialog, "orgs", QStringLiteral("320109"), 0), QString()) << "removed";
        ClickRow(dialog, "orgs", QStringLiteral("320100"));
        Click(dialog, "removeOrg");
        EXPECT_EQ(Cell(dialog, "orgs", QStringLiteral("320100"), 0), QStringLiteral("320100"));
        static_cast<QDialog*>(dialog)->accept();
    });
    SystemCommand(shell, "manageUsers")->trigger();
    std::vector<std::string> boxes;
    // The whole list is compared, in order. The second institution is confirmed before it is
    // refused, and adding an institution or setting a level brings up no box of its own.
    for (const ShownBox& b : program.Driver().Boxes()) boxes.push_back(b.Text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"确认删除机构“320109”吗？", "机构“320109”已删除。",
                                               "确认删除机构“320100”吗？", "机构“320100”仍有用户 1，不能删除。"}));

    db.Exec(" insert into SysObjects(name) values('Pro_Zy_FeeInterFace') ");  // the scheme's fee procedure
    db.Exec(" insert into p_CbNhGrXx(CoopMedCode,IDNo,Name) values('K1',1,'参合人') ");
    db.Exec(" insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values('01','西药费','1') ");
    // The stay belongs to 320105, whose level went from 1 to 3 to 2 above, and both its dates are
    // in 2026, the year the rules were set for.
    db.Exec(" insert into o_CbZyJsb(OrgCode,CoopMedCode,IDNo,DiagNo,InDate,OutDate,FreeFee) "
            "values('320105','K1',1,1,'2026-03-01','2026-03-08',0) ");
    // One line of 1200 that counts in full: it is above either deductible, and what it yields
    // stays below the cap of 3000.
    db.Exec(" insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,FeeTypeCode,Fee,CanFreeFee) "
            "values('320105','K1',1,1,1,'X1','01',1200,1200) ");
    const std::string answer =
        db.CallProcedure(" Pro_Zy_FeeInterFace @OrgCode='320105',@CoopMedCode='K1',@IDNo='1',@DiagNo='1',@Type='1',"
                         "@Info=:Info OutPut ")
            .AsString();
    // Compares the answer up to the first '#', or all of it when there is none. Level 2 gives 900
    // x 0.70 = 630.00, while level 1 would have given (1200 - 200) x 0.85 = 850.00, so a level
    // left at its first value would show here.
    EXPECT_EQ(answer.substr(0, answer.find('#')), "1&630.00") << "(1200 - 300) x 0.70 by the rule of level 2";
}

}  // namespace
}  // namespace ht
