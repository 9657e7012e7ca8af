// Logging in: refused passwords, and passwords kept as hashes only.
#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "accounts/Login.h"
#include "engine/Database.h"
#include "engine/DemoData.h"

namespace ht {
namespace {

// gtest builds a new fixture for each test, so failed tries and locks never carry over. `demo` is
// declared before `program` because its options build the program, and it is destroyed after it,
// folder included.
class Login : public ::testing::Test {
protected:
    DemoDatabase demo;
    HostProgram program{demo.Options()};
};

TEST_F(Login, AWrongPasswordIsRefusedWithAClearMessage)
{
    QString message;
    // The password is that of another demo user, so a valid password under the wrong code is
    // refused too.
    EXPECT_FALSE(LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1002"), &message));
    EXPECT_EQ(message, QString::fromUtf8(kLoginRefusedText));
    EXPECT_FALSE(LogInThroughDialog(program, QStringLiteral("9999"), QStringLiteral("demo9999"), &message));
    EXPECT_EQ(message, QString::fromUtf8(kLoginRefusedText));
}

TEST_F(Login, FiveWrongPasswordsLockACodeWithOneMessageForKnownAndUnknownCodes)
{
    for (const QString& code : {QStringLiteral("1003"), QStringLiteral("9999")}) {
        QString message;
        // Stops one short of the limit: with a limit of 5, four tries run here and the last still
        // reads as a plain refusal. The next try reaches the limit and brings the lock message.
        for (int i = 1; i < engine::kFailuresBeforeLock; ++i)
            LogInThroughDialog(program, code, QStringLiteral("guess"), &message);
        EXPECT_EQ(message, QString::fromUtf8(kLoginRefusedText));
        LogInThroughDialog(program, code, QStringLiteral("guess"), &message);
        EXPECT_EQ(message, QString::fromUtf8(kLoginLockedText)) << code.toStdString();
        // Even the right password is refused while the lock holds, with the same text as a wrong
        // one.
        EXPECT_FALSE(LogInThroughDialog(program, code, QStringLiteral("demo") + code, &message));
        EXPECT_EQ(message, QString::fromUtf8(kLoginLockedText));
    }
    // Only the lock stood in the way: once it is lifted, the unchanged password works again.
    program.Accounts().Unlock("1003");
    EXPECT_TRUE(LogInThroughDialog(program, QStringLiteral("1003"), QStringLiteral("demo1003")));
}

TEST_F(Login, TheRightPasswordFillsTheUserFromTheTable)
{
    const auto user = LogInThroughDialog(program, QStringLiteral("1002"), QStringLiteral("demo1002"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->UserCode, "1002");
    EXPECT_EQ(user->OrgCode, "320101");
    EXPECT_EQ(user->AreaCode, "3201");
    EXPECT_EQ(user->IsBillAll, "2");
    EXPECT_EQ(user->RightCode, "02");
}

TEST_F(Login, TheUserTableHoldsSaltsAndKeyHashesAndNoPassword)
{
    const TDataPacket rows = program.Db().QueryNative("select * from h_User");
    // The exact count also keeps the loop below from passing on an empty table.
    ASSERT_EQ(rows.RowCount(),
              std::size(engine::kDemoUsers) + std::size(engine::kDemoReviewers) + std::size(engine::kDemoDeskUsers));
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        const std::string code = rows.Cell(r, 0).AsString();
        // Searches every column for the password, which for code 1002 is "demo1002", so a column
        // added later is covered as well.
        for (size_t f = 0; f < rows.FieldCount(); ++f)
            EXPECT_EQ(rows.Cell(r, f).AsString().find("demo" + code), std::string::npos) << rows.Fields[f].Name;
        // Both values are stored as hex text, two digits a byte: 16 bytes make 32 characters, and
        // the 32 bytes of a SHA-256 make 64.
        EXPECT_EQ(rows.Cell(r, 3).AsString().size(), 32u) << "a salt of 16 bytes";
        EXPECT_EQ(rows.Cell(r, 4).AsString().size(), 64u) << "the SHA-256 of the derived key";
    }
}

TEST_F(Login, AScriptedLoginChecksThePasswordToo)
{
    // Checks the login that bypasses the dialog; one refused try must not keep out the right
    // password that follows.
    EXPECT_FALSE(ScriptedLogin(program.Accounts(), "1003", "wrong"));
    EXPECT_TRUE(ScriptedLogin(program.Accounts(), "1003", "demo1003"));
}

}  // namespace
}  // namespace ht
