/*
 * Turns the words of the command line into a CommandLine value without opening or printing
 * anything. One pass goes from left to right: options fill Run, the first plain word is the
 * database, and a command word hands the remaining words over unread. Refusals come back as a
 * value of kind Usage with the reason in Why, not as exceptions.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// A whole number within [low, high]; nothing that strtoll would clip or wrap.
bool ParseNumber(const std::string& text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old error would make a
    // good number fail.
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    // `end` must have moved and stand at the terminator: "" and "12x" are both refused.
    return errno == 0 && end && *end == '\0' && end != text.c_str() && out >= low && out <= high;
}

CommandLine Usage(std::string why)
{
    CommandLine refused;
    refused.Kind = CommandLine::TKind::Usage;
    refused.Why = std::move(why);
    return refused;
}

}  // namespace

bool IsAccountCommand(const std::string& word)
{
    return word == "user" || word == "role" || word == "org" || word == "log";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    Options& o = line.Run;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word and moves `i` past it, so the loop doesn't read it again as an
        // option. At the end of the words it returns null and leaves `i` alone.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        long long n = 0;
        if (a == "--help" || a == "-h") {
            line.Kind = CommandLine::TKind::Help;
            return line;
        }
        // A command of its own after the file, which reads the words after it.
        if (i == 1 && (a == "rules" || a == "catalogue" || a == "import" || a == "map" || a == "export" || a == "pay" ||
                       (a == "pinyin" && args.size() == 2))) {
            // Such a command counts only as the second word. In "--csv rules" no file has been
            // seen by then, so it is refused here.
            if (o.file.empty()) return Usage("no database file or URL");
            line.Kind = CommandLine::TKind::Command;
            line.Command = a;
            line.Words.assign(args.begin() + 2, args.end());
            return line;
        }
        if (a == "--init") {
            o.init = true;
            // Reading statements from standard input is the default; options that bring work of
            // their own switch it off, while --csv, --scale and --seed leave it as it is.
            o.stdinStatements = false;
        } else if (a == "--demo") {
            o.demo = true;
            o.stdinStatements = false;
        } else if (a == "--csv")
            o.csv = true;
        else if (a == "--upgrade") {
            o.upgrade = true;
            o.stdinStatements = false;
        } else if (a == "--backup") {
            const std::string* v = value();
            if (!v || v->empty()) return Usage("--backup needs the file to copy into");
            o.backup = *v;
            o.stdinStatements = false;
        } else if (a == "--scale") {
            const std::string* v = value();
            if (!v || !ParseNumber(*v, 1, kLargestScale, n))
                return Usage("--scale needs a whole number from 1 to " + std::to_string(kLargestScale));
            o.demoOptions.Scale = static_cast<int>(n);
        } else if (a == "--seed") {
            const std::string* v = value();
            if (!v || !ParseNumber(*v, 0, std::numeric_limits<long long>::max(), n))
                return Usage("--seed needs a whole number from 0 to " +
                             std::to_string(std::numeric_limits<long long>::max()));
            // The lower bound of 0 checked above keeps a negative number from wrapping in this
            // cast.
            o.demoOptions.Seed = static_cast<uint64_t>(n);
        } else if (a == "-c") {
            const std::string* v = value();
            if (!v) return Usage("-c needs a statement");
            o.statements.push_back(*v);
            o.stdinStatements = false;
        } else if (a == "--proc") {
            const std::string* v = value();
            if (!v) return Usage("--proc needs a call");
            o.calls.push_back(*v);
            o.stdinStatements = false;
        } else if (!a.empty() && a[0] == '-')
            return Usage("unknown option " + a);
        else if (!o.file.empty() && IsAccountCommand(a)) {
            // Everything from the command word on is copied, including options such as --name that
            // this loop would refuse as unknown, so the tool's own options must stand before it. A
            // first plain word "user" is still taken as the database, because no file is set yet.
            o.accountCommand.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        } else if (o.file.empty())
            o.file = a;
        else
            return Usage("only one database");
    }
    if (o.file.empty()) return Usage("no database file or URL");
    return line;
}
