// Processes, the shell's open verb and dynamic libraries.
#include "platform/OsServices.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/SysUtils.h"

extern char** environ;

namespace {

// The executable of a process: its /proc link, or argv[0] where the link is not ours to read.
std::string ExecutableOf(const std::filesystem::path& procDir)
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(procDir / "exe", ec);
    if (!ec) return exe.string();
    std::ifstream cmdline(procDir / "cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    return argv0;
}

// Libraries load by absolute path only, never searched in the current folder.
void CheckAbsolute(const std::string& path)
{
    if (path.empty() || path[0] != '/') throw Exception("Library path is not absolute: '" + path + "'");
}

bool IsNumber(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<TProcessInfo> ListProcesses()
{
    std::vector<TProcessInfo> list;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsNumber(name)) continue;
        std::string exe = ExecutableOf(entry.path());
        if (!exe.empty()) list.push_back({std::stoi(name), std::move(exe)});
    }
    if (ec) throw Exception("Cannot list processes: " + ec.message());
    return list;
}

bool TerminateProcess(int pid)
{
    // 0 and negative numbers would signal whole process groups.
    if (pid <= 0) throw Exception("Invalid process id " + std::to_string(pid));
    return kill(pid, SIGTERM) == 0;
}

void ShellOpen(const std::string& file, const std::string& parameters)
{
    if (file.empty()) throw Exception("No file to open");
    if (!Trim(parameters).empty())
        throw Exception("The open verb takes no parameters here (" + file + " " + parameters + ")");
    std::string program = "xdg-open";
    std::string target = file;
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) throw Exception("Cannot start xdg-open for " + file + ": " + std::strerror(rc));
    // Reap the opener when it ends so that it leaves no zombie behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

TDynLib::TDynLib(const std::string& absolutePath)
{
    CheckAbsolute(absolutePath);
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw Exception("Cannot load library " + absolutePath + ": " + dlerror());
}

TDynLib::~TDynLib() { dlclose(handle_); }

void* TDynLib::Symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

bool TDynLib::TryLoad(const std::string& absolutePath, std::unique_ptr<TDynLib>& out)
{
    CheckAbsolute(absolutePath);
    void* probe = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!probe) return false;
    out = std::make_unique<TDynLib>(absolutePath);
    dlclose(probe);
    return true;
}
