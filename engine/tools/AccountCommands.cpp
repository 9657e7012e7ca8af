/*
 * Runs one account command against an open database. The first word picks a handler, the second is
 * its verb, and the words after those are split into plain words and options before the handler
 * starts. A handler checks the shape of its words with Expect before it asks engine::Accounts for
 * anything, so a mistyped command changes nothing. Listings are built as a packet of text cells
 * and handed to the caller's print function, while confirmations go to stderr. Bad words leave as
 * UsageError; a password that can't be read or isn't repeated alike leaves as EAccountError.
 */
#include "AccountCommands.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "engine/Accounts.h"
#include "engine/Connection.h"

namespace {

// A line of standard input; from a terminal without echo, after `prompt`.
std::string ReadSecretLine(const char* prompt)
{
    // With input from a pipe or file there is no prompt and the terminal calls are skipped
    // altogether.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        // The full settings are kept so that they can be put back as they were, whatever state
        // echo was in before.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // This has to come before the throw below: leaving with echo still off would leave the user's
    // shell not showing what is typed.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter wasn't echoed, so without this the next output would continue on the
        // prompt's line.
        std::cerr << '\n';
    }
    // Reading fails when the input ends before any character. An empty line does count as read and
    // is returned as an empty string.
    if (!read) throw engine::EAccountError("没有读到密码（从终端输入，或由标准输入给出一行）。");
    // A file with CRLF line ends leaves a carriage return after getline, which would otherwise
    // become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Options after the command's words: "--name X", repeatable "--role R", and plain words.
struct Args {
    std::vector<std::string> Words;
    std::multimap<std::string, std::string> Options;

    // The single value of an option. When it is absent the result is a usage error, or an empty
    // string if `required` is false, so the caller can't tell an absent option from one given as
    // "".
    std::string One(const std::string& name, bool required = true) const
    {
        const auto it = Options.find(name);
        if (it == Options.end()) {
            if (required) throw UsageError("missing --" + name);
            return {};
        }
        // A repeated option is refused rather than one of its values being picked silently;
        // options meant to repeat are read through All.
        if (Options.count(name) > 1) throw UsageError("--" + name + " given twice");
        return it->second;
    }
    // The values come in the order typed, since a multimap keeps equal keys in insertion order:
    // "--role A --role B" gives {A, B}. An absent option gives an empty list, not an error.
    std::vector<std::string> All(const std::string& name) const
    {
        std::vector<std::string> out;
        for (auto [it, end] = Options.equal_range(name); it != end; ++it) out.push_back(it->second);
        return out;
    }
    // Demands the exact number of plain words and refuses options outside `allowed`; an empty list
    // refuses them all. It doesn't notice a missing option: One does that when the value is
    // fetched. Handlers index Words without further checks, so this call must stay ahead of them.
    void Expect(size_t words, std::initializer_list<const char*> allowed) const
    {
        if (Words.size() != words)
            throw UsageError("expected " + std::to_string(words) + " argument" + (words == 1 ? "" : "s"));
        for (const auto& option : Options)
            if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return option.first == a; }) ==
                allowed.end())
                throw UsageError("unknown option --" + option.first);
    }
};

// `from` skips the words that chose the command. For {"user", "add", "2001", "--name", "Li"} and
// 2, Words is {"2001"} and Options holds name = "Li".
Args ParseArgs(const std::vector<std::string>& args, size_t from)
{
    Args out;
    for (size_t i = from; i < args.size(); ++i) {
        // Searching backwards from position 0 tests just the start of the word. A word with a
        // single dash is therefore a plain word.
        if (args[i].rfind("--", 0) == 0) {
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
            // The next word is taken as the value whatever it looks like, so a value may itself
            // begin with dashes.
            out.Options.emplace(args[i].substr(2), args[i + 1]);
            ++i;
        } else {
            out.Words.push_back(args[i]);
        }
    }
    return out;
}

// Defines the columns alone. The callers then append cells one after another, row by row, so each
// row must supply exactly as many cells as there are names, in the same order.
TDataPacket Table(std::initializer_list<const char*> names)
{
    TDataPacket p;
    for (const char* n : names) p.Fields.push_back({n, TVarKind::Text});
    return p;
}

// {"A", "B"} becomes "A,B" and an empty list "". Commas inside an item are not escaped.
std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
    return out;
}

void Done(const std::string& text) { std::cerr << "mhosp-sql: " << text << "\n"; }

int UserCommand(engine::Accounts& accounts, const std::string& verb, const Args& a, const PrintRows& print)
{
    if (verb == "list") {
        a.Expect(0, {});
        TDataPacket p = Table({"UserCode", "UserName", "OrgCode", "OrgName", "Roles", "State"});
        // The cells follow the column order above. Disabled is tested before locked, so a user who
        // is both shows as "disabled".
        for (const auto& u : accounts.Users())
            for (const std::string& cell : {u.Code, u.Name, u.OrgCode, u.OrgName, Joined(u.Roles),
                                            std::string(u.Disabled ? "disabled"
                                                        : u.Locked ? "locked"
                                                                   : "active")})
                p.Append(cell);
        print(p);
        return 0;
    }
    if (verb == "add") {
        a.Expect(1, {"name", "org", "role"});
        // Built before the password is read, so a missing --name or --org is reported without
        // first asking for a password. No --role at all gives an empty role list.
        const engine::NewUser user{a.Words[0], a.One("name"), a.One("org"), a.All("role")};
        accounts.AddUser(user, ReadNewPassword());
        Done("user " + user.Code + " added");
        return 0;
    }
    if (verb == "rename" || verb == "move") {
        a.Expect(2, {});
        if (verb == "rename")
            accounts.RenameUser(a.Words[0], a.Words[1]);
        else
            accounts.MoveUser(a.Words[0], a.Words[1]);
        Done("user " + a.Words[0] + ": " + (verb == "rename" ? "name " : "institution ") + a.Words[1]);
        return 0;
    }
    // Verbs of the same shape: one user code and no options. The lambdas run further down, after
    // Expect, so passwd doesn't prompt when the words are wrong.
    const std::map<std::string, std::function<void(const std::string&)>> simple = {
        {"passwd", [&](const std::string& code) { accounts.ResetPassword(code, ReadNewPassword()); }},
        {"disable", [&](const std::string& code) { accounts.SetDisabled(code, true); }},
        {"enable", [&](const std::string& code) { accounts.SetDisabled(code, false); }},
        {"unlock", [&](const std::string& code) { accounts.Unlock(code); }},
    };
    if (const auto it = simple.find(verb); it != simple.end()) {
        a.Expect(1, {});
        it->second(a.Words[0]);
        Done("user " + a.Words[0] + ": " + verb + " done");
        return 0;
    }
    if (verb == "grant" || verb == "revoke") {
        a.Expect(1, {"role"});
        if (a.All("role").empty()) throw UsageError("missing --role");
        // SetRoles receives the whole resulting list, so the changes start from the roles held
        // now. With {A, B} held, grant C passes {A, B, C} and revoke A passes {B}. If no user
        // matches the code, the list starts empty.
        std::vector<std::string> roles;
        for (const auto& u : accounts.Users())
            if (engine::SameCode(u.Code, a.Words[0])) roles = u.Roles;
        // The search is repeated for each role because push_back and erase invalidate iterators.
        // It also sees roles added in earlier rounds, so naming a role twice in one grant adds it
        // once; revoking a role that isn't held does nothing.
        for (const std::string& r : a.All("role")) {
            const auto held =
                std::find_if(roles.begin(), roles.end(), [&](const std::string& h) { return engine::SameCode(h, r); });
            if (verb == "grant" && held == roles.end()) roles.push_back(r);
            if (verb == "revoke" && held != roles.end()) roles.erase(held);
        }
        accounts.SetRoles(a.Words[0], roles);
        Done("user " + a.Words[0] + ": roles " + Joined(roles));
        return 0;
    }
    throw UsageError("unknown command user " + verb);
}

int RoleCommand(engine::Accounts& accounts, const std::string& verb, const Args& a, const PrintRows& print)
{
    if (verb == "list") {
        a.Expect(0, {});
        TDataPacket p = Table({"RoleCode", "RoleName", "Rights", "isBillAll", "Orgs", "State"});
        for (const auto& r : accounts.Roles())
            for (const std::string& cell : {r.Code, r.Name, r.Rights, r.IsBillAll, Joined(r.Orgs),
                                            std::string(r.Disabled ? "disabled" : "active")})
                p.Append(cell);
        print(p);
        return 0;
    }
    if (verb == "add") {
        a.Expect(1, {"rights", "bill-all", "org", "name"});
        // The rights are required; the name and bill-all may be left out and are then passed as
        // empty strings.
        accounts.AddRole({a.Words[0], a.One("name", false), a.One("rights"), a.One("bill-all", false), a.All("org")});
        Done("role " + a.Words[0] + " added");
        return 0;
    }
    if (verb == "orgs") {
        a.Expect(1, {"org"});
        // The list passed is just the --org values, with nothing merged in from the role's present
        // institutions as grant does for roles. Without --org it is empty.
        accounts.SetRoleOrgs(a.Words[0], a.All("org"));
        Done("role " + a.Words[0] + ": institutions " + Joined(a.All("org")));
        return 0;
    }
    if (verb == "disable" || verb == "enable") {
        a.Expect(1, {});
        accounts.SetRoleDisabled(a.Words[0], verb == "disable");
        Done("role " + a.Words[0] + ": " + verb + " done");
        return 0;
    }
    if (verb == "rights") {
        // The number of rights is open, so the minimum is checked here; the Expect that follows is
        // given the actual count and so serves to refuse options.
        if (a.Words.size() < 2) throw UsageError("expected the role and its rights");
        a.Expect(a.Words.size(), {});
        // The words after the role code become one comma-separated string: "rights R1 a b" passes
        // "a,b".
        accounts.SetRoleRights(a.Words[0], Joined({a.Words.begin() + 1, a.Words.end()}));
        // Read back after the change, so the message shows the code and rights as the accounts now
        // return them, not as typed.
        for (const auto& r : accounts.Roles())
            if (engine::SameCode(r.Code, a.Words[0])) Done("role " + r.Code + ": rights " + r.Rights);
        return 0;
    }
    throw UsageError("unknown command role " + verb);
}

int OrgCommand(engine::Accounts& accounts, const std::string& verb, const Args& a, const PrintRows& print)
{
    if (verb == "list") {
        a.Expect(0, {});
        TDataPacket p = Table({"OrgCode", "OrgName", "AreaCode", "OrgLevel"});
        for (const auto& o : accounts.Orgs())
            for (const std::string& cell : {o.Code, o.Name, o.AreaCode, o.Level}) p.Append(cell);
        print(p);
        return 0;
    }
    if (verb == "add") {
        a.Expect(2, {"area", "level"});
        // Here the name is a required plain word, unlike a role's; area and level are optional and
        // passed as empty strings when absent.
        accounts.AddOrg({a.Words[0], a.Words[1], a.One("area", false), a.One("level", false)});
        Done("institution " + a.Words[0] + " added");
        return 0;
    }
    if (verb == "level") {
        a.Expect(2, {});
        accounts.SetOrgLevel(a.Words[0], a.Words[1]);
        Done("institution " + a.Words[0] + ": level " + a.Words[1]);
        return 0;
    }
    if (verb == "remove") {
        a.Expect(1, {});
        accounts.RemoveOrg(a.Words[0]);
        Done("institution " + a.Words[0] + " removed");
        return 0;
    }
    throw UsageError("unknown command org " + verb);
}

int LogCommand(engine::Accounts& accounts, const std::string& verb, const Args& a, const PrintRows& print)
{
    if (verb != "logins") throw UsageError("unknown command log " + verb);
    a.Expect(0, {});
    TDataPacket p = Table({"LoginTime", "UserCode", "HostName", "Result"});
    for (const auto& e : accounts.LoginLog())
        for (const std::string& cell : {e.Time, e.UserCode, e.HostName, e.Result}) p.Append(cell);
    print(p);
    return 0;
}

}  // namespace

// From a terminal the password is asked for twice, since typing errors can't be seen; from a pipe
// one line is consumed and nothing is compared.
std::string ReadNewPassword()
{
    std::string password = ReadSecretLine("新密码: ");
    if (isatty(STDIN_FILENO)) {
        std::string again = ReadSecretLine("再输入一次: ");
        // The comparison must come before the wipe. sodium_memzero is used because a plain memset
        // on a string about to be destroyed may be optimised away.
        const bool same = again == password;
        sodium_memzero(again.data(), again.size());
        if (!same) throw engine::EAccountError("两次输入的密码不一致。");
    }
    return password;
}

int RunAccountCommand(engine::Connection& db, const std::vector<std::string>& args, const PrintRows& print)
{
    // Guards the uses of args[0] and args[1] below.
    if (args.size() < 2) throw UsageError(args.empty() ? "no command" : args[0] + " needs a command");
    engine::Accounts accounts(db);
    const Args a = ParseArgs(args, 2);
    if (args[0] == "user") return UserCommand(accounts, args[1], a, print);
    if (args[0] == "role") return RoleCommand(accounts, args[1], a, print);
    if (args[0] == "org") return OrgCommand(accounts, args[1], a, print);
    // Whatever isn't one of the three words above is handled as log. ParseCommandLine starts an
    // account command only at a word IsAccountCommand accepts, which leaves just that one.
    return LogCommand(accounts, args[1], a, print);
}
