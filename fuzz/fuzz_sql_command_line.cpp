// mhosp-sql's command line: any words are either refused with a reason or read into options
// that, written out again as a command line, read back as the same options; every statement,
// call and account word is kept as it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzSupport.h"

namespace {

using fuzz::Require;

// Writes options in one fixed order: the database first, then flags, options with values, and the
// account words last, because the calling test takes those as the tail of the line. Scale and seed
// are written even when the input did not name them.
std::vector<std::string> Written(const Options& o)
{
    std::vector<std::string> w = {o.file};
    for (auto [on, flag] :
         {std::pair{o.init, "--init"}, {o.demo, "--demo"}, {o.csv, "--csv"}, {o.upgrade, "--upgrade"}})
        if (on) w.push_back(flag);
    if (!o.backup.empty()) w.insert(w.end(), {"--backup", o.backup});
    w.insert(w.end(), {"--scale", std::to_string(o.demoOptions.Scale), "--seed", std::to_string(o.demoOptions.Seed)});
    // Statements and calls sit in two separate lists, so how they were interleaved on the input
    // line is not kept. Writing all statements before all calls therefore loses nothing that Same
    // compares.
    for (const std::string& s : o.statements) w.insert(w.end(), {"-c", s});
    for (const std::string& c : o.calls) w.insert(w.end(), {"--proc", c});
    w.insert(w.end(), o.accountCommand.begin(), o.accountCommand.end());
    return w;
}

// stdinStatements is compared although Written has no word for it, so the parser must arrive at it
// again from the words that are written.
bool Same(const Options& a, const Options& b)
{
    return a.file == b.file && a.accountCommand == b.accountCommand && a.backup == b.backup && a.init == b.init &&
           a.demo == b.demo && a.csv == b.csv && a.upgrade == b.upgrade && a.stdinStatements == b.stdinStatements &&
           a.demoOptions.Scale == b.demoOptions.Scale && a.demoOptions.Seed == b.demoOptions.Seed &&
           a.statements == b.statements && a.calls == b.calls;
}

// The values given after `option`, in order.
std::vector<std::string> ValuesOf(const std::vector<std::string>& words, const std::string& option, size_t end)
{
    std::vector<std::string> values;
    // An option's value is stepped over, so a value that looks like an option is not counted as
    // one. With the words db, --proc, -c, -c, x and option -c, the first -c is the value of --proc
    // and the result is x alone. An option with no word after it before end gives nothing.
    for (size_t i = 0; i + 1 < end; ++i) {
        if (words[i] == option)
            values.push_back(words[++i]);
        else if (words[i] == "-c" || words[i] == "--proc" || words[i] == "--backup" || words[i] == "--scale" ||
                 words[i] == "--seed")
            ++i;
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> words = fuzz::Fields(data, size, '\0');  // the words, cut at NUL bytes
    // Longer lines are skipped; 64 words are still run.
    if (words.size() > 64) return 0;
    const CommandLine line = ParseCommandLine(words);
    switch (line.Kind) {
    case CommandLine::TKind::Usage: Require(!line.Why.empty(), "a refusal without its reason"); return 0;
    case CommandLine::TKind::Help: return 0;
    case CommandLine::TKind::Command:
        // Here the line is database, command, then the command's own words: db, cmd, a, b must
        // give the command cmd and the words a, b.
        Require(!line.Run.file.empty() && words[1] == line.Command &&
                    line.Words == std::vector<std::string>(words.begin() + 2, words.end()),
                "a command without its database or its words");
        return 0;
    case CommandLine::TKind::Run: break;
    }
    const Options& o = line.Run;
    Require(!o.file.empty(), "a command line without its database");
    // The account command is the tail of the line, and end is the index of its first word: five
    // words with two account words give 3. ValuesOf stops there, so an option-like word inside the
    // account command is not taken for a statement or a call.
    const size_t end = words.size() - o.accountCommand.size();
    Require(o.accountCommand.empty() ||
                (IsAccountCommand(o.accountCommand[0]) && std::equal(o.accountCommand.begin(), o.accountCommand.end(),
                                                                     words.begin() + static_cast<ptrdiff_t>(end))),
            "an account command that is not the words given");
    Require(o.statements == ValuesOf(words, "-c", end) && o.calls == ValuesOf(words, "--proc", end),
            "a statement or a call not as given");
    const CommandLine again = ParseCommandLine(Written(o));
    Require(again.Kind == CommandLine::TKind::Run && Same(again.Run, o), "the options written out read back otherwise");
    return 0;
}
