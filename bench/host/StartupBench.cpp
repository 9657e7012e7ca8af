// The host from its start to the first picture of the module's window, for an institution with
// 90,000 unbilled stays: mhosp-host started as a process (log-in, shell, the module's start-up
// with both lists loaded, the window drawn into a PNG). The time runs from the start of the
// process to the moment the picture was written (the file's modification time).
//
// The database (the demo data and the 90,000 stays) is made once under the build folder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Schema.h"
#include "support/UnbilledStays.h"
#include "engine/Database.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kUnbilledStays = 90000;

fs::path HostProgram() { return fs::read_symlink("/proc/self/exe").parent_path() / "mhosp-host"; }

// Runs mhosp-host with `arguments` as the demo clerk, offscreen; returns its exit status.
int RunHost(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = {HostProgram().string()};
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
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + args[0]);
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
    if (RunHost({"--db", part.string(), "--demo", "--user", "1001", "--screenshot", picture.string()}) != 0)
        throw std::runtime_error("mhosp-host could not make the demo database");
    bench::AddUnbilledStays(*engine::OpenDatabase(part.string(), engine::CreateSchema::No), kUnbilledStays, "B");
    fs::rename(part, file);
    return file;
}

double MsFromTo(std::chrono::system_clock::time_point start, const struct timespec& end)
{
    const auto endPoint = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(end.tv_sec) +
                                                                         std::chrono::nanoseconds(end.tv_nsec)));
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
        if (RunHost({"--db", (work / "scheme.db").string(), "--user", "1001", "--screenshot", picture.string()}) != 0) {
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

}  // namespace
