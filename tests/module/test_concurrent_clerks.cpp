// Two clerks in two processes of their own on one database (a file, or a database on the test
// server): one saves every discharged stay of its list as a bill, the other puts every stay of
// its list back into hospital; both lists are as old as the clerk's last reload. No bill may
// ever take a stay that is not discharged.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/uWriteScopes.h"
#include "test_billmaking_common.h"

extern char** environ;

namespace mt {
namespace {

constexpr int kStays = 30;
constexpr int kRounds = 40;

// What a clerk's process is told: its part ("saver" or "undoer") and the database.
constexpr const char* kClerkPart = "MHOSP_TEST_CLERK";
constexpr const char* kClerkDatabase = "MHOSP_TEST_CLERK_DATABASE";

// Billed stays without a discharge: what the guards keep out.
constexpr const char* kBilledInHospital =
    " select count(*) from o_CbZyBxDj where BillNo is not null and OutDate is null ";

// One clerk: a window of its own on the shared database, kRounds times: reload the window, tick
// every row, `click`, then `reset` what the click did, each after a moment for the other
// clerk. 0, or 1 when a bill holds a stay in hospital.
int Clerk(const std::string& database, const std::function<void(TModuleEnv&)>& click,
          const std::function<void(engine::Connection&)>& reset)
{
    const std::shared_ptr<engine::Connection> shared = engine::OpenConnection(database, engine::CreateSchema::No);
    TModuleEnv env;
    env.Data = std::make_shared<TRecordingDataCtl>(std::make_shared<engine::TEngineDataCtl>(shared));
    env.Show();
    for (int i = 0; i < kRounds; ++i) {
        env.Window().Hide();
        env.Window().Show();  // the start-up reloads every tab
        env.Find<TMenuItem>("mCheck")->Click();
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + i % 3));
        click(env);
        if (shared->Query(kBilledInHospital).Cell(0, 0).AsInteger() != 0) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + i % 3));
        reset(*shared);
    }
    return 0;
}

// A reset as a writer of the stays' institution, so that it never interleaves its rows with
// a clerk's change (on a server two writers of the same rows could deadlock).
void ResetAsWriter(engine::Connection& c, const std::string& statement)
{
    c.Begin({OrgScope("320101")});
    c.Exec(statement);
    c.Commit();
}

int Saver(const std::string& database)
{
    return Clerk(
        database, [](TModuleEnv& env) { env.Find<TButton>("btnSave")->Click(); },
        [](engine::Connection& c) { ResetAsWriter(c, " update o_CbZyBxDj set BillCode=null,BillNo=null "); });
}

int Undoer(const std::string& database)
{
    return Clerk(
        database,
        [](TModuleEnv& env) {
            env.Ui.Answers.push_back(IDYES);
            env.Find<TButton>("btnBack")->Click();
        },
        [](engine::Connection& c) {  // discharged again
            ResetAsWriter(
                c, " update o_CbZyBxDj set OutDate='2024-03-08',DayCount=7,JsDate='2024-03-09' where OutDate is null ");
        });
}

// A clerk in a fresh process, this test program again running only the clerk's part: nothing
// of this process (its connections to the server above all) is shared with it.
pid_t StartClerk(const std::string& part, const std::string& database)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back(std::string(kClerkPart) + "=" + part);
    environment.push_back(std::string(kClerkDatabase) + "=" + database);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=ClerkProcess.DISABLED_Part", disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

int ExitStatusOf(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConcurrentClerks, NoBillEverHoldsAStayThatIsNotDischarged)
{
    TTempDir dir;
    TFixtureDb db(dir.Path());  // the clerks only open connections of their own to it
    db.AddInstitution("320101", "城关镇卫生院");
    for (int i = 0; i < kStays; ++i) AddRegistration(db, {.CoopMedCode = "K" + std::to_string(100 + i)});
    const pid_t saver = StartClerk("saver", db.Target());
    const pid_t undoer = StartClerk("undoer", db.Target());
    EXPECT_EQ(ExitStatusOf(saver), 0);
    EXPECT_EQ(ExitStatusOf(undoer), 0);
    EXPECT_EQ(db.Scalar(kBilledInHospital), "0");
}

// The clerk's process (StartClerk); never discovered as a test of its own.
TEST(ClerkProcess, DISABLED_Part)
{
    const char* part = std::getenv(kClerkPart);
    const char* database = std::getenv(kClerkDatabase);
    ASSERT_TRUE(part && database) << "started by ConcurrentClerks only";
    const int found = std::string(part) == "saver" ? Saver(database) : Undoer(database);
    EXPECT_EQ(found, 0) << part << ": a bill holds a stay in hospital";
}

}  // namespace
}  // namespace mt
