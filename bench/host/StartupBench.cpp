// The host's start for an institution with 90,000 unbilled stays, two ways:
// - from the start of mhosp-host as a process (log-in, shell, the module's start-up with both
//   lists loaded, the window drawn into a PNG) to the moment the picture was written;
// - as the clerk meets it, each run a fresh process of this program (--one-start): the login
//   dialog answered, then from the accepted password to the module's window painted (its frame,
//   tab bar and still empty lists, before the first list statement) and to its lists filled and
//   painted, on a 1366×768 screen of Qt's offscreen platform.
//
// The database (the demo data and the 90,000 stays) is made once under the build folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ModuleStartWatch.h"
#include "StartupBench.h"
#include "app/HostProgram.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Schema.h"
#include "platform/ComObj.h"
#include "support/UnbilledStays.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kUnbilledStays = 90000;

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

fs::path ThisProgram() { return fs::read_symlink("/proc/self/exe"); }
fs::path HostExecutable() { return ThisProgram().parent_path() / "mhosp-host"; }

// Runs `program` with `arguments` on Qt's offscreen platform, with the demo clerk's password in
// its environment; its standard output goes to `output` when one is named. Its exit status.
int Run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& output = {})
{
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "MHOSP_PASSWORD=demo1001"};
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("QT_QPA_PLATFORM=") && !std::string(*e).starts_with("MHOSP_PASSWORD="))
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path SeededDatabase()
{
    std::string schema;
    for (const std::string& statement : engine::SchemaStatements()) schema += statement;
    const fs::path dir = MHOSP_BENCH_CACHE_DIR;
    const fs::path file = dir / ("host-" + std::to_string(kUnbilledStays) + "-" +
                                 std::to_string(std::hash<std::string>()(schema) % 1000000) + ".db");
    if (fs::exists(file)) return file;
    fs::create_directories(dir);
    const fs::path part = file.string() + ".part";
    fs::remove(part);
    const fs::path picture = fs::temp_directory_path() / "mhosp-host-bench-seed.png";
    if (Run(HostExecutable(), {"--db", part.string(), "--demo", "--user", "1001", "--screenshot", picture.string()}) !=
        0)
        throw std::runtime_error("mhosp-host could not make the demo database");
    bench::AddUnbilledStays(*engine::OpenDatabase(part.string(), engine::CreateSchema::No), kUnbilledStays, "B");
    fs::rename(part, file);
    return file;
}

// The moments of one start in ms: the password's check (from the dialog's button to its answer),
// then from the accepted password to the shell shown (services, rights, the modules loaded), the
// module's window made, the window painted (when the first list statement arrives) and the lists
// filled and painted, the busy cursor gone.
struct StartMoments {
    double Login = 0, Shell = 0, Created = 0, Painted = 0, Lists = 0;
};

size_t BillingModule(const Shell& shell)
{
    for (size_t i = 0; i < shell.ModuleCount(); ++i)
        if (shell.Module(i).Descriptor().Name == "MHospTessel") return i;
    throw std::runtime_error("the billing module was not found beside the program");
}

// The clerk answers the login dialog; the module is opened as from the function tree.
StartMoments StartAsTheClerk(::HostProgram& program)
{
    StartMoments m;
    Clock::time_point clicked;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        dialog->findChild<QLineEdit*>(QStringLiteral("userCode"))->setText(QStringLiteral("1001"));
        dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("demo1001"));
        clicked = Clock::now();
        dialog->findChild<QPushButton*>(QStringLiteral("login"))->click();
    });
    const std::optional<HostUser> user = program.AskLogin();
    const Clock::time_point origin = Clock::now();
    if (!user) throw std::runtime_error("the demo clerk 1001 could not log in");
    m.Login = MsBetween(clicked, origin);

    ht::TabBarPaintWatch watch;
    Shell& shell = program.StartShell(*user);
    m.Shell = MsBetween(origin, Clock::now());
    bool paintedFirst = false;
    const auto engineCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
    RegisterOleFactory(kProgIdDataCtl, [&, engineCtl] {
        return std::make_shared<ht::WatchingDataCtl>(engineCtl, [&](const std::string&) {
            if (m.Painted > 0) return;
            m.Painted = MsBetween(origin, Clock::now());
            paintedFirst = watch.Painted != nullptr;
        });
    });
    const size_t billing = BillingModule(shell);
    shell.Module(billing).Window();
    m.Created = MsBetween(origin, Clock::now());
    shell.OpenModule(billing);
    while (QApplication::overrideCursor()) QApplication::processEvents();
    QApplication::processEvents();
    m.Lists = MsBetween(origin, Clock::now());
    if (!paintedFirst) throw std::runtime_error("the window was not painted before its first statement");
    if (ht::LongestModuleList(shell) < kUnbilledStays) throw std::runtime_error("the lists were not filled");
    return m;
}

double MsFromTo(std::chrono::system_clock::time_point start, const struct timespec& end)
{
    const auto endPoint =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(end.tv_sec) + std::chrono::nanoseconds(end.tv_nsec)));
    return std::chrono::duration<double, std::milli>(endPoint - start).count();
}

void BM_StartToFirstPicture90000(benchmark::State& state)
{
    const fs::path seeded = SeededDatabase();
    const fs::path work = fs::temp_directory_path() / "mhosp-host-bench";
    fs::create_directories(work);
    std::vector<double> times;
    for (auto _ : state) {
        fs::copy_file(seeded, work / "scheme.db", fs::copy_options::overwrite_existing);
        const fs::path picture = work / "first.png";
        fs::remove(picture);
        const auto start = std::chrono::system_clock::now();
        if (Run(HostExecutable(),
                {"--db", (work / "scheme.db").string(), "--user", "1001", "--screenshot", picture.string()}) != 0) {
            state.SkipWithError("mhosp-host failed");
            break;
        }
        struct stat written {};
        stat(picture.c_str(), &written);
        times.push_back(MsFromTo(start, written.st_mtim));
        state.SetIterationTime(times.back() / 1000);
    }
    std::sort(times.begin(), times.end());
    fs::remove_all(work);
    if (times.empty()) return;
    state.counters["min_ms"] = times.front();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["stays"] = kUnbilledStays;
}
BENCHMARK(BM_StartToFirstPicture90000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoginToPaintedWindow90000(benchmark::State& state)
{
    const fs::path seeded = SeededDatabase();
    const fs::path work = fs::temp_directory_path() / "mhosp-host-bench-login";
    std::vector<StartMoments> runs;
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy_file(seeded, work / "scheme.db");
        if (Run(ThisProgram(), {kOneStartOption, (work / "scheme.db").string()}, work / "moments.txt") != 0) {
            state.SkipWithError("the start failed (its message is above)");
            break;
        }
        StartMoments m;
        std::ifstream(work / "moments.txt") >> m.Login >> m.Shell >> m.Created >> m.Painted >> m.Lists;
        runs.push_back(m);
        state.SetIterationTime(m.Painted / 1000);
    }
    fs::remove_all(work);
    if (runs.empty()) return;
    const auto range = [&](const char* name, double StartMoments::*moment) {
        const auto [low, high] = std::minmax_element(
            runs.begin(), runs.end(), [&](const auto& a, const auto& b) { return a.*moment < b.*moment; });
        state.counters[std::string(name) + "_min"] = (*low).*moment;
        state.counters[std::string(name) + "_max"] = (*high).*moment;
    };
    range("login_ms", &StartMoments::Login);
    range("shell_ms", &StartMoments::Shell);
    range("created_ms", &StartMoments::Created);
    range("painted_ms", &StartMoments::Painted);
    range("lists_ms", &StartMoments::Lists);
    state.counters["stays"] = kUnbilledStays;
}
BENCHMARK(BM_LoginToPaintedWindow90000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int RunOneStart(const std::string& database)
{
    const fs::path folder = fs::path(database).parent_path();
    const fs::path screens = folder / "screens.json";
    std::ofstream(screens) << R"({"windowFrameMargins": false, "screens": [{"name": "clinic", "x": 0, "y": 0, )"
                           << R"("width": 1366, "height": 768, "logicalDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);  // a first start: no window sizes kept
    int argc = 1;
    std::string name = "host_bench";
    char* argv[] = {name.data(), nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mhosp-host"));
    DressToolkit();
    try {
        HostOptions options;
        options.Database = QString::fromStdString(database);
        ::HostProgram program(options, [](const ShownBox& box) {
            std::cerr << "box: " << box.Text << '\n';
            return IDOK;
        });
        const StartMoments m = StartAsTheClerk(program);
        if (!program.Driver().Boxes().empty()) throw std::runtime_error("a box came up during the start");
        std::cout << m.Login << ' ' << m.Shell << ' ' << m.Created << ' ' << m.Painted << ' ' << m.Lists << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "host_bench " << kOneStartOption << ": " << e.what() << '\n';
        return 1;
    }
}
