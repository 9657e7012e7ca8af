// Two clerks in two processes on one database file: one saves every discharged stay of its
// list as a bill, the other puts every stay of its list back into hospital; both lists are
// as old as the clerk's last reload. No bill may ever take a stay that is not discharged.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "test_billmaking_common.h"

namespace mt {
namespace {

constexpr int kStays = 30;
constexpr int kRounds = 40;

// Billed stays without a discharge: what the guards keep out.
constexpr const char* kBilledInHospital =
    " select count(*) from o_CbZyBxDj where BillNo is not null and OutDate is null ";

// One clerk: a window of its own on the shared file, kRounds times: reload the window, tick
// every row, `click`, then `reset` what the click did, each after a moment for the other
// clerk. Exit status 0, or 1 when a bill holds a stay in hospital.
int Clerk(const TFixtureDb& db, const std::function<void(TModuleEnv&)>& click,
          const std::function<void(engine::Connection&)>& reset)
{
    const std::shared_ptr<engine::Connection> shared = db.OpenAnother();
    TModuleEnv env;
    env.Data = std::make_shared<TRecordingDataCtl>(std::make_shared<engine::TEngineDataCtl>(shared));
    env.Show();
    for (int i = 0; i < kRounds; ++i) {
        env.Window().Hide();
        env.Window().Show();   // the start-up reloads every tab
        env.Find<TMenuItem>("mCheck")->Click();
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + i % 3));
        click(env);
        if (shared->Query(kBilledInHospital).Cell(0, 0).AsInteger() != 0) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + i % 3));
        reset(*shared);
    }
    return 0;
}

// The child ends without unwinding: the parent's objects it holds a copy of are the parent's.
pid_t Start(const std::function<int()>& clerk)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int status = 2;
    try {
        status = clerk();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "clerk %d: %s\n", static_cast<int>(getpid()), e.what());
    }
    _exit(status);
}

int ExitStatusOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConcurrentClerks, NoBillEverHoldsAStayThatIsNotDischarged)
{
    if (testdb::TestEngine() == engine::EngineKind::Postgres)
        GTEST_SKIP() << "a forked clerk would share the test fixture's one connection to the server with its parent";
    TTempDir dir;
    TFixtureDb db(dir.Path());   // the children only open connections of their own to it
    db.AddInstitution("320101", "城关镇卫生院");
    for (int i = 0; i < kStays; ++i) AddRegistration(db, {.CoopMedCode = "K" + std::to_string(100 + i)});
    const pid_t saver = Start([&] {
        return Clerk(
            db, [](TModuleEnv& env) { env.Find<TButton>("btnSave")->Click(); },
            [](engine::Connection& c) { c.Exec(" update o_CbZyBxDj set BillCode=null,BillNo=null "); });
    });
    const pid_t undoer = Start([&] {
        return Clerk(
            db,
            [](TModuleEnv& env) {
                env.Ui.Answers.push_back(IDYES);
                env.Find<TButton>("btnBack")->Click();
            },
            [](engine::Connection& c) {   // discharged again
                c.Exec(" update o_CbZyBxDj set OutDate='2024-03-08',DayCount=7,JsDate='2024-03-09' where OutDate is null ");
            });
    });
    EXPECT_EQ(ExitStatusOf(saver), 0);
    EXPECT_EQ(ExitStatusOf(undoer), 0);
    EXPECT_EQ(db.Scalar(kBilledInHospital), "0");
}

}  // namespace
}  // namespace mt
