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
#include <utility>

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

bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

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

namespace {

// Blanks separate arguments, double quotes group blanks into one and are dropped.
std::vector<std::string> SplitArguments(const std::string& parameters)
{
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, inArgument = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(std::exchange(current, {}));
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

bool IsProgramFile(const std::string& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

enum class TLookup : uint8_t { AsGiven, OnPath };

// Starts `argv[0]` with the arguments; the child is reaped when it ends so that it leaves no
// zombie behind. A program file runs as given: a bare name found on PATH could be another one.
void Spawn(std::vector<std::string> argv, TLookup lookup)
{
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    const int rc = lookup == TLookup::OnPath
                       ? posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ)
                       : posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
    if (rc != 0) throw Exception("Cannot start " + argv[0] + ": " + std::strerror(rc));
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

void ShellOpen(const std::string& file, const std::string& parameters)
{
    if (file.empty()) throw Exception("No file to open");
    if (IsProgramFile(file)) {
        std::vector<std::string> argv{file};
        for (std::string& argument : SplitArguments(parameters)) argv.push_back(std::move(argument));
        Spawn(std::move(argv), TLookup::AsGiven);
        return;
    }
    if (!Trim(parameters).empty())
        throw Exception("The open verb takes no parameters for a document (" + file + " " + parameters + ")");
    Spawn({"xdg-open", file}, TLookup::OnPath);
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
