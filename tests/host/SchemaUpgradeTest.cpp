// The host on an older database (version 1 as that version installed it, with a small fixture):
// one older than its accounts is upgraded, or not, before the login (it knows no administrator);
// on a later one an administrator is asked after the login, No the default, and anyone else is
// told to have it upgraded; after Yes the module's window opens on the upgraded file.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QTreeView>

#include "HostTestSupport.h"
#include "TestDatabase.h"
#include "engine/Accounts.h"
#include "engine/SchemaUpgrade.h"

namespace ht {
namespace {

// A step past the real list, so that the question comes up however far that list has got.
std::vector<std::string> ExtraStep(engine::EngineKind)
{
    return {"CREATE TABLE t_UpgradeMark (Note VARCHAR(20) COLLATE TSQL)"};
}

struct TAnswerCase {
    const char* Name;
    const char* User;  // nullptr: asked before the login, on version 1
    int Answer;        // to the question, when it comes
    bool Upgraded;
    std::vector<std::string> Boxes;  // their texts, in order; "{backup}" stands for the backup's path
};

class UpgradeAtLogin : public ::testing::TestWithParam<TAnswerCase> {
protected:
    void SetUp() override
    {
        testdb::TTestDatabase old(folder.path().toStdString(), testdb::EarlierSchema(1));
        for (const std::string& s : testdb::TestDataStatements("fixture-v1.sql")) old.Conn().ExecNative(s);
        path = old.Target();
        stays = old.Conn().QueryNative("select count(*) from o_CbZyBxDj").Cell(0, 0).AsInteger();
        if (!GetParam().User) return;
        // A database that holds the accounts: an administrator and a clerk to log in.
        engine::UpgradeSchema(old.Conn());
        from = engine::kSchemaVersion;
        engine::Accounts accounts(old.Conn());
        accounts.AddRole({"BILLER", "收费员", "1,2,3,4,5,6,7,8", "1", {}});
        accounts.AddUser({"1001", "王建国", "320101", {engine::kAdministratorRole, "BILLER"}}, "demo1001");
        accounts.AddUser({"1003", "赵文华", "320101", {}}, "demo1003");
    }
    int from = 1;
    QTemporaryDir folder;
    std::string path;
    int64_t stays = 0;
    // The real steps, and one more of the test's own.
    int target = engine::kSchemaVersion + 1;
    std::vector<engine::UpgradeStep> steps = [] {
        std::vector<engine::UpgradeStep> all = engine::SchemaUpgrades();
        all.push_back({engine::kSchemaVersion + 1, &ExtraStep});
        return all;
    }();
};

TEST_P(UpgradeAtLogin, AsksAnAdministratorAndRefusesAClerk)
{
    const TAnswerCase& c = GetParam();
    HostOptions options;
    options.Database = QString::fromStdString(path);
    std::vector<ShownBox> boxes;
    HostProgram program(options, [&](const ShownBox& box) {
        boxes.push_back(box);
        return box.Flags & MB_YESNO ? c.Answer : IDOK;
    });
    std::optional<HostUser> user;
    if (c.User) {
        user = LogInThroughDialog(program, QString::fromUtf8(c.User), QStringLiteral("demo") + c.User);
        ASSERT_TRUE(user);
    } else {
        EXPECT_TRUE(program.OlderThanItsAccounts());
    }
    EXPECT_EQ(program.BringSchemaUpToDate(user ? &*user : nullptr, steps, target), c.Upgraded);

    const std::string backup = engine::UpgradeBackupPath(path, from);
    std::vector<std::string> texts;
    for (const ShownBox& b : boxes) texts.push_back(b.Text);
    std::vector<std::string> expected = c.Boxes;
    for (std::string& e : expected) {
        e = QString::fromStdString(e)
                .replace(QStringLiteral("{N}"), QString::number(from))
                .replace(QStringLiteral("{M}"), QString::number(target))
                .replace(QStringLiteral("{backup}"), QString::fromStdString(backup))
                .toStdString();
    }
    EXPECT_EQ(texts, expected);
    if (c.Answer == IDYES || c.Answer == IDNO) {
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << "No is the default";
    }
    EXPECT_EQ(program.Db().SchemaVersion(), c.Upgraded ? target : from);
    EXPECT_EQ(std::filesystem::exists(backup), c.Upgraded);
    if (!c.Upgraded) return;
    EXPECT_EQ(engine::CheckBackup(backup).SchemaVersion, from);
    if (!user) return;

    // The module's window on the upgraded file: the stays of the fixture in its lists.
    Shell& shell = program.StartShell(*user);
    program.Driver().AnswerBoxesWith(AnswerYes);
    OpenFunction(shell, QStringLiteral("参合住院报销制单"));
    QApplication::processEvents();
    auto* list = shell.findChild<QTreeView*>(QStringLiteral("dxTLUp"));
    ASSERT_TRUE(list);
    EXPECT_GT(list->model()->rowCount(), 0);
    EXPECT_EQ(program.Db().QueryNative("select count(*) from o_CbZyBxDj").Cell(0, 0).AsInteger(), stays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeAtLogin,
    ::testing::Values(
        TAnswerCase{"BeforeTheLoginYes",
                    nullptr,
                    IDYES,
                    true,
                    {"数据库版本为 {N}，需要升级到 {M}。是否现在升级？",
                     "数据库已升级到版本 {M}，升级前的数据库保存在“{backup}”。"}},
        TAnswerCase{"BeforeTheLoginNo", nullptr, IDNO, false, {"数据库版本为 {N}，需要升级到 {M}。是否现在升级？"}},
        TAnswerCase{"AdministratorSaysYes",
                    "1001",
                    IDYES,
                    true,
                    {"数据库版本为 {N}，需要升级到 {M}。是否现在升级？",
                     "数据库已升级到版本 {M}，升级前的数据库保存在“{backup}”。"}},
        TAnswerCase{"AdministratorSaysNo", "1001", IDNO, false, {"数据库版本为 {N}，需要升级到 {M}。是否现在升级？"}},
        TAnswerCase{
            "ClerkIsRefused", "1003", 0, false, {"数据库版本为 {N}，需要升级到 {M}，请由管理员升级后再使用。"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ht
