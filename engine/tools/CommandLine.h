// mhosp-sql's command line read into what it asks for, before anything is opened: the database,
// the actions and their values, an account command's words, or why it is refused.
#pragma once

#include <string>
#include <vector>

#include "engine/DemoData.h"

// About 200 registrations each: twenty million stays at the most.
inline constexpr long long kLargestScale = 100000;

struct Options {
    std::string file;
    std::vector<std::string> accountCommand;
    std::string backup;
    bool init = false, demo = false, csv = false, upgrade = false, stdinStatements = true;
    engine::DemoOptions demoOptions;
    std::vector<std::string> statements;
    std::vector<std::string> calls;
};

struct CommandLine {
    enum class TKind { Run, Help, Command, Usage };
    TKind Kind = TKind::Run;
    Options Run;          // Run; for a Command, its file
    std::string Command;  // Command: "rules", "catalogue", "import", "map", "pay" or "pinyin", after the file
    std::vector<std::string> Words;  // Command: the words after it
    std::string Why;                 // Usage: what is wrong
};

bool IsAccountCommand(const std::string& word);
// `args` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
