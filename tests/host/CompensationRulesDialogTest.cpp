// The compensation rules through the host's "补偿方案" dialog, on the run's engine (SQLite, or
// the test server as pg.CompensationRulesDialog.*): an administrator adds, changes and removes a
// rule; bad input stays in the form's red line; a rule another administrator changed or removed
// meanwhile is left as they left it and the box says so; a clerk has no such command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "HostTestSupport.h"
#include "engine/CompensationRules.h"
#include "engine/Connection.h"
#include "engine/OpenConnection.h"

namespace ht {
namespace {

constexpr const char* kCaption = "补偿方案";
// The fields are year, level, deductible, ratio and cap, in that order. Rules are compared as
// whole values below, so one differing field fails a check.
const engine::CompensationRule kNew{1999, "1", 80, 0.8, 20000};  // a year the demo has no rules for

void Click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name));
    // A missing button is a fatal failure, but it ends only this helper. The test goes on without
    // the click.
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types the values into the rule form's fields, in place of what they showed.
void Fill(QWidget* form, const std::vector<std::pair<const char*, QString>>& values)
{
    for (const auto& [field, text] : values) {
        auto* line = form->findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_TRUE(line) << field;
        // The old text is removed by keys before the new one is typed, so an empty value leaves
        // the field empty. Fields not named in the list keep what they showed.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        TypeText(line, text);
    }
}

QString RedLine(QWidget* form) { return form->findChild<QLabel*>(QStringLiteral("message"))->text(); }

QString Field(QWidget* form, const char* field)
{
    return form->findChild<QLineEdit*>(QString::fromLatin1(field))->text();
}

// The table's rows as the administrator reads them.
std::vector<QStringList> Shown(QWidget* dialog)
{
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("rules"));
    std::vector<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        // Every cell must have an item, since a cell without one would give a null pointer here.
        for (int c = 0; c < table->columnCount(); ++c) row << table->item(r, c)->text();
        rows.push_back(row);
    }
    return rows;
}

void SelectRule(QWidget* dialog, int year, const QString& level)
{
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("rules"));
    // Finds the rule by its first two columns, year and level, because its row number shifts as
    // rules come and go.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == QString::number(year) && table->item(r, 1)->text() == level) {
            table->setCurrentCell(r, 0);
            return;
        }
    ADD_FAILURE() << "no rule " << year << " " << level.toStdString();
}

std::optional<engine::CompensationRule> RuleOf(engine::Connection& db, int year, const std::string& level)
{
    // Reads the rules from the database on every call, so it shows what was really stored and not
    // what the dialog displays.
    for (const auto& r : engine::CompensationRules(db))
        if (r.Year == year && r.Level == level) return r;
    return std::nullopt;
}

class CompensationRulesDialog : public ::testing::Test {
protected:
    Shell& LogIn(HostProgram& p, const char* code)
    {
        // The demo passwords are "demo" followed by the user code, so 1001 logs in with demo1001.
        return LogInAndStartShell(p, QString::fromLatin1(code), QStringLiteral("demo") + QString::fromLatin1(code));
    }
    // Opens the dialog from the administrator's menu and hands it to `inside`; closes it after.
    void InTheDialog(const std::function<void(QWidget*)>& inside)
    {
        Shell& shell = LogIn(program, "1001");
        QAction* command = SystemCommand(shell, "compensationRules");
        ASSERT_TRUE(command);
        // Tells a dialog that never opened from one whose checks all passed, as in both cases the
        // callback reports no failure.
        bool opened = false;
        // Armed before the command is triggered, since trigger returns only after the dialog has
        // closed.
        WhenModalOpens([&](QWidget* dialog) {
            opened = true;
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(kCaption));
            inside(dialog);
            // Ends the dialog so that trigger can return. A fatal failure in `inside` leaves only
            // that function, so this line is still reached.
            static_cast<QDialog*>(dialog)->accept();
        });
        command->trigger();
        EXPECT_TRUE(opened);
    }
    // The texts of the program's boxes in the order they were shown, so a test can compare the
    // whole sequence and notice an extra box too.
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const ShownBox& b : program.Driver().Boxes()) texts.push_back(b.Text);
        return texts;
    }

    DemoScheme scheme;
    HostProgram program{scheme.Options()};
};

TEST_F(CompensationRulesDialog, TheAdministratorAddsChangesAndRemovesARuleAndBadInputWritesNothing)
{
    InTheDialog([&](QWidget* dialog) {
        const auto before = engine::CompensationRules(program.Db());
        ASSERT_FALSE(before.empty());
        const std::vector<QStringList> shown = Shown(dialog);
        ASSERT_EQ(shown.size(), before.size());
        // Deductible and cap are shown with two decimals and the ratio without padding: 80, 0.8
        // and 20000 read 80.00, 0.8 and 20000.00.
        EXPECT_EQ(shown.front(),
                  (QStringList{QString::number(before.front().Year), QString::fromStdString(before.front().Level),
                               QString::number(before.front().Deductible, 'f', 2),
                               QString::number(before.front().Ratio), QString::number(before.front().Cap, 'f', 2)}));

        WhenModalOpens([&](QWidget* form) {
            const std::vector<std::pair<const char*, QString>> valid = {{"year", QStringLiteral("1999")},
                                                                        {"level", QStringLiteral("1")},
                                                                        {"deductible", QStringLiteral("80")},
                                                                        {"ratio", QStringLiteral("0.8")},
                                                                        {"cap", QStringLiteral("20000")}};
            // Each case names only the fields that differ from the valid input, and the message
            // they must lead to.
            const struct {
                std::vector<std::pair<const char*, QString>> Typed;
                const char* Said;
            } refused[] = {
                {{{"year", QStringLiteral("一九九九")}}, "年度应为整数，如2026。"},
                {{{"year", QStringLiteral("1899")}}, "年度应为1900至9999之间的整数。"},
                {{{"level", QStringLiteral("123")}}, "机构级别应为一至两个字符。"},
                {{{"level", QString()}}, "机构级别应为一至两个字符。"},
                {{{"deductible", QStringLiteral("八十")}}, "起付线应为数字。"},
                {{{"deductible", QStringLiteral("-80")}}, "起付线不能为负数。"},
                {{{"ratio", QStringLiteral("80")}}, "补偿比例应在0到1之间（如0.85）。"},
                {{{"cap", QString()}}, "封顶线应为数字。"},
                {{{"year", QString::number(before.front().Year)},
                  {"level", QString::fromStdString(before.front().Level)}},
                 "的补偿方案已有，请在列表中选中后修改。"},
            };
            for (const auto& r : refused) {
                // The valid values go in first and the bad ones over them, so nothing is left from
                // the case before and only the named fields can cause the refusal.
                Fill(form, valid);
                Fill(form, r.Typed);
                Click(form, "ok");
                // A refusal must leave the form open. The loop relies on this, as all cases run
                // through the same form.
                EXPECT_TRUE(form->isVisible()) << r.Said;
                // Only the end is compared, because the message for an existing rule has more text
                // in front of the part listed here.
                EXPECT_TRUE(RedLine(form).endsWith(QString::fromUtf8(r.Said))) << RedLine(form).toStdString();
            }
            EXPECT_EQ(engine::CompensationRules(program.Db()), before) << "nothing written";
            Fill(form, valid);
            // The same values without a bad field are accepted, which closes the form and lets the
            // click on addRule return.
            Click(form, "ok");
        });
        Click(dialog, "addRule");
        EXPECT_EQ(RuleOf(program.Db(), 1999, "1"), kNew);
        // The new rule is expected at the top of the list, shown in the list's number format.
        EXPECT_EQ(Shown(dialog).front(),
                  (QStringList{QStringLiteral("1999"), QStringLiteral("1"), QStringLiteral("80.00"),
                               QStringLiteral("0.8"), QStringLiteral("20000.00")}));

        SelectRule(dialog, 1999, QStringLiteral("1"));
        WhenModalOpens([&](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("修改补偿方案 - 1999年级别1"));
            // The form shows plain numbers, 80 and 20000, where the list shows 80.00 and 20000.00.
            EXPECT_EQ(Field(form, "deductible"), QStringLiteral("80"));
            EXPECT_EQ(Field(form, "ratio"), QStringLiteral("0.8"));
            EXPECT_EQ(Field(form, "cap"), QStringLiteral("20000"));
            // The deductible is not typed, so it must come through the change as 80.
            Fill(form,
                 {{"level", QStringLiteral("2")}, {"ratio", QStringLiteral("0.75")}, {"cap", QStringLiteral("25000")}});
            Click(form, "ok");
        });
        Click(dialog, "changeRule");
        // Year and level identify a rule, so changing the level must move it: nothing may stay
        // under level 1 while level 2 holds the new values.
        EXPECT_EQ(RuleOf(program.Db(), 1999, "1"), std::nullopt) << "moved to level 2";
        EXPECT_EQ(RuleOf(program.Db(), 1999, "2"), (engine::CompensationRule{1999, "2", 80, 0.75, 25000}));

        SelectRule(dialog, 1999, QStringLiteral("2"));
        Click(dialog, "removeRule");
        // Removing the added rule must bring both the database and the list back to where they
        // started.
        EXPECT_EQ(engine::CompensationRules(program.Db()), before);
        EXPECT_EQ(Shown(dialog), shown);
    });
    // The only box is the question before the removal. Refused input stays in the form, and
    // neither adding nor changing a rule shows a box.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"删除1999年级别2的补偿方案？"}));
}

TEST_F(CompensationRulesDialog, ARuleAnotherAdministratorChangedOrRemovedSinceTheListLoadedIsLeftAsTheyLeftIt)
{
    // Another administrator's connection, as the admin tool's.
    const auto otherDb = engine::OpenConnection(scheme.Target().toStdString(), engine::CreateSchema::No);
    engine::Connection& other = *otherDb;
    // Stored before the dialog opens, so that the list it loads contains the rule.
    engine::SetCompensationRule(other, kNew);
    InTheDialog([&](QWidget* dialog) {
        SelectRule(dialog, 1999, QStringLiteral("1"));
        // Comes after the list was loaded, so the row selected still says 80 while the database
        // already has 90.
        engine::SetCompensationRule(other, {1999, "1", 90, 0.8, 20000});
        WhenModalOpens([&](QWidget* form) {
            Fill(form, {{"cap", QStringLiteral("30000")}});
            Click(form, "ok");
            // Unlike bad input, a conflict closes the form, and the reason is given in a box.
            EXPECT_FALSE(form->isVisible());
        });
        Click(dialog, "changeRule");
        // The other's deductible of 90 is there and the cap is still 20000, so nothing of the
        // typed 30000 was written.
        EXPECT_EQ(RuleOf(program.Db(), 1999, "1"), (engine::CompensationRule{1999, "1", 90, 0.8, 20000}));
        EXPECT_EQ(Shown(dialog).front().mid(0, 3),
                  (QStringList{QStringLiteral("1999"), QStringLiteral("1"), QStringLiteral("90.00")}))
            << "the list shows the other's change";

        SelectRule(dialog, 1999, QStringLiteral("1"));
        // Removal takes the whole rule and not just its year and level, so the current values are
        // read back first.
        engine::RemoveCompensationRule(other, *RuleOf(other, 1999, "1"));
        // Year and level match the selected row again, but the deductible is now 95 where the list
        // shows 90. The removal must be refused on the values, not only when the rule is gone.
        engine::SetCompensationRule(other, {1999, "1", 95, 0.8, 20000});  // and added again
        Click(dialog, "removeRule");
        EXPECT_EQ(RuleOf(program.Db(), 1999, "1"), (engine::CompensationRule{1999, "1", 95, 0.8, 20000}))
            << "not removed";

        engine::RemoveCompensationRule(other, *RuleOf(other, 1999, "1"));
        // The database no longer has the rule, but the list has not been reloaded since, so its
        // row can still be selected.
        SelectRule(dialog, 1999, QStringLiteral("1"));
        // Pressing ok without typing anything must be refused too, since there is no rule left to
        // change.
        WhenModalOpens([&](QWidget* form) { Click(form, "ok"); });
        Click(dialog, "changeRule");
        EXPECT_EQ(Shown(dialog).front().front(), QString::number(engine::CompensationRules(program.Db()).front().Year))
            << "the list without the rule removed";

        // Added by the other while this form was open.
        WhenModalOpens([&](QWidget* form) {
            Fill(form, {{"year", QStringLiteral("1999")},
                        {"level", QStringLiteral("1")},
                        {"deductible", QStringLiteral("80")},
                        {"ratio", QStringLiteral("0.8")},
                        {"cap", QStringLiteral("20000")}});
            // Stored between filling the form and pressing ok. The add must not overwrite it, so
            // the deductible stays 70 and not the 80 typed.
            engine::SetCompensationRule(other, {1999, "1", 70, 0.8, 20000});
            Click(form, "ok");
        });
        Click(dialog, "addRule");
        EXPECT_EQ(RuleOf(program.Db(), 1999, "1"), (engine::CompensationRule{1999, "1", 70, 0.8, 20000}));
    });
    // In order: the change refused, the question before the removal, the removal refused, the
    // change of the vanished rule refused, and the add refused.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"1999年级别1的补偿方案已被其他管理员修改或删除，未保存。",
                                                    "删除1999年级别1的补偿方案？",
                                                    "1999年级别1的补偿方案已被其他管理员修改或删除，未保存。",
                                                    "1999年级别1的补偿方案已被其他管理员修改或删除，未保存。",
                                                    "1999年级别1的补偿方案已存在，未保存。"}));
}

TEST_F(CompensationRulesDialog, IsAnAdministratorsCommandBesideUserAdministrationAndNoClerksOne)
{
    Shell& admin = LogIn(program, "1001");
    QStringList names;
    for (QAction* a : admin.SystemMenu()->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // With both commands absent the comparison would be -1 against 0, so it fails then too.
    EXPECT_EQ(names.indexOf(QStringLiteral("compensationRules")), names.indexOf(QStringLiteral("manageUsers")) + 1)
        << names.join(QLatin1Char(' ')).toStdString();
    // indexOf finds the first separator, so no other may come before the two administrator
    // commands.
    EXPECT_EQ(names.indexOf(QStringLiteral("-")), names.indexOf(QStringLiteral("compensationRules")) + 1);

    // A second program on the same scheme, so the clerk logs in while the administrator's shell is
    // still there.
    HostProgram clerkDesk{scheme.Options()};
    Shell& clerk = LogIn(clerkDesk, "1002");
    EXPECT_FALSE(SystemCommand(clerk, "compensationRules"));
    EXPECT_FALSE(SystemCommand(clerk, "manageUsers"));
}

}  // namespace
}  // namespace ht
