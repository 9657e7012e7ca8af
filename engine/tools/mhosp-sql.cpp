// mhosp-sql: the administrator's command for a scheme database: an SQLite file or a PostgreSQL server.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "AccountCommands.h"
#include "CatalogueCommand.h"
#include "CommandLine.h"
#include "ImportCommand.h"
#include "PayCommand.h"
#include "PinyinCommand.h"
#include "RulesCommand.h"
#include "engine/Accounts.h"
#include "engine/DemoData.h"
#include "engine/OpenConnection.h"
#include "engine/Schema.h"
#include "engine/SchemaUpgrade.h"

namespace {

// The first part of the help, and the only one with the "usage:" heading. Usage and main print the
// other commands' texts straight after it, and its final blank line separates them.
const char* kUsage =
    "usage: mhosp-sql FILE|URL [--init] [--demo [--scale N] [--seed S]] [--csv]\n"
    "                 [-c STATEMENT]... [--proc CALL] [--backup COPY] [--upgrade]\n"
    "       mhosp-sql FILE|URL user add CODE --name NAME --org ORGCODE [--role ROLE]...\n"
    "       mhosp-sql FILE|URL user passwd|disable|enable|unlock CODE\n"
    "       mhosp-sql FILE|URL user grant|revoke CODE --role ROLE...\n"
    "       mhosp-sql FILE|URL user rename CODE NAME\n"
    "       mhosp-sql FILE|URL user move CODE ORGCODE\n"
    "       mhosp-sql FILE|URL user list\n"
    "       mhosp-sql FILE|URL role add ROLE --rights 1,2,... [--bill-all 1|2] [--org ORGCODE]... [--name NAME]\n"
    "       mhosp-sql FILE|URL role orgs ROLE [--org ORGCODE]...\n"
    "       mhosp-sql FILE|URL role rights ROLE RIGHTS...\n"
    "       mhosp-sql FILE|URL role disable|enable ROLE\n"
    "       mhosp-sql FILE|URL role list\n"
    "       mhosp-sql FILE|URL org add ORGCODE NAME [--area CODE] [--level LEVEL]\n"
    "       mhosp-sql FILE|URL org level ORGCODE LEVEL\n"
    "       mhosp-sql FILE|URL org remove ORGCODE\n"
    "       mhosp-sql FILE|URL org list\n"
    "       mhosp-sql FILE|URL log logins\n"
    "\n"
    "  FILE            an SQLite database file\n"
    "  URL             a PostgreSQL server's database, postgresql://USER@HOST[:PORT]/DATABASE;\n"
    "                  the password comes from libpq's password file (~/.pgpass or PGPASSFILE)\n"
    "                  or PGPASSWORD, never from the URL\n"
    "  --init          create the scheme's schema in a new FILE, or in the server's DATABASE\n"
    "                  (created when the server lacks it); on a server also the role the desks\n"
    "                  connect as, DATABASE_desk, its password read as a user's is\n"
    "                  without --init and --demo the database must hold the scheme's tables\n"
    "  --demo          add demo data (--scale N multiplies the registrations, about 200 each;\n"
    "                  --seed S makes another, equally deterministic, set); progress on stderr\n"
    "  -c STATEMENT    run one T-SQL statement through the engine; may be repeated\n"
    "  --proc CALL     run a procedure call such as\n"
    "                  \" Pro_Zy_FeeInterFace @OrgCode='320101',...,@Info=:Info OutPut \"\n"
    "  --csv           print rows as CSV instead of aligned text\n"
    "  --backup COPY   copy the SQLite FILE into the new file COPY while others work in it\n"
    "                  (SQLite's online backup), check the copy and say what it holds;\n"
    "                  a server's database is backed up with pg_dump (the command is shown)\n"
    "  --upgrade       bring a database of an earlier schema version to this program's:\n"
    "                  a FILE is first copied to FILE.vN.bak (N its version), which must not\n"
    "                  exist yet (an earlier upgrade's is never overwritten); on a server run\n"
    "                  pg_dump first. Each step runs in one transaction: one that fails is\n"
    "                  undone and the database stays at the version before it\n"
    "\n"
    "Without -c, --proc, --init, --demo, --backup and --upgrade the statements come from standard\n"
    "input: a statement may span lines and ends at a line whose last non-blank character is ';'\n"
    "(or at the end of the input). Statements run as the module sends them (SQL Server dialect).\n"
    "A database of an earlier schema version is refused for anything but --backup and --upgrade.\n"
    "A failing statement ends the command with exit status 1, the database's message and the\n"
    "statement on standard error.\n"
    "\n"
    "Accounts (on a server, connect as the database's owner): a password is read from the\n"
    "terminal without echo (twice), or as one line of standard input; never from the command\n"
    "line. At least 8 characters, not the user code. ROLE ADMIN administers the users; --rights\n"
    "are the right numbers the module's commands carry; --bill-all 1 bills for every institution,\n"
    "2 (the default with --org) for the --org institutions only. role rights sets a role's rights\n"
    "(\"1,2\", \"1 2\" or \"\" for none); its users hold them from their next login.\n"
    "A disabled role grants nothing from its users' next login (on a server their sessions end);\n"
    "ADMIN is never disabled.\n"
    "An institution's LEVEL (one or two characters, such as 1 or 2) picks the compensation rules\n"
    "(rules set YEAR LEVEL ...) its stays are reckoned by; without one none are reckoned.\n"
    "org remove removes an institution that no user, role, stay, settlement or bill names.\n"
    "\n";

// The terminal columns `s` takes up, counting code points from U+2E80 on as two columns and the
// rest as one. PrintPacket calls it only for aligned text, which TerminalText has already turned
// into valid UTF-8.
size_t DisplayWidth(const std::string& s)
{
    size_t width = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned cp = c;
        if (len > 1) {
            // Keeps the payload bits of the lead byte. For 中 (E4 B8 AD) the length is 3 and the
            // mask 0x0F, giving 4; the two following bytes add six bits each and make 0x4E2D,
            // which counts as two columns.
            cp = c & (0x3F >> (len - 1));
            for (int k = 1; k < len && i + static_cast<size_t>(k) < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        }
        width += cp >= 0x2E80 ? 2 : 1;
        i += static_cast<size_t>(len);
    }
    return width;
}

std::string CellText(const Variant& v)
{
    if (v.IsNull()) return "NULL";
    if (v.Kind() == TVarKind::Float) {
        char buf[64];
        // Fifteen significant digits show 0.1 as 0.1, where seventeen would show
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", v.AsFloat());
        return buf;
    }
    return v.AsString();
}

// The length of the UTF-8 sequence at s[i] and its code point; 0 when the bytes are no such sequence.
size_t Utf8At(const std::string& s, size_t i, unsigned& cp)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Tells the length from the lead byte. Continuation bytes (80 to BF) and bytes from F8 up
    // cannot start a sequence and give 0, as does a sequence cut off by the end of the string.
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const unsigned char n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (n & 0x3F);
    }
    // The least code point that needs each length, indexed by length. It rejects overlong forms:
    // C0 AF decodes to 0x2F, below 0x80, so it is refused. Surrogates and values above 0x10FFFF
    // are refused as well.
    static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : len;
}

// What a terminal would act on rather than show: C0 and C1 controls, DEL, and the marks that
// reorder the text around them.
bool ActsOnTerminal(unsigned cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// `s` as a terminal may show it: such characters, and bytes that are no UTF-8, escaped as \t,
// \n, \r, \xHH or \uHHHH, so that a login code typed at a desk cannot drive the
// administrator's terminal.
std::string TerminalText(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned cp = 0;
        const size_t len = Utf8At(s, i, cp);
        char escaped[16];
        // Only one byte is escaped and skipped, so decoding starts afresh at the next byte and a
        // valid character after a bad byte is still shown.
        if (len == 0) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(s[i]));
            out += escaped;
            ++i;
            continue;
        }
        if (!ActsOnTerminal(cp))
            out.append(s, i, len);
        else if (cp == '\t' || cp == '\n' || cp == '\r')
            out += cp == '\t' ? "\\t" : cp == '\n' ? "\\n" : "\\r";
        else {
            std::snprintf(escaped, sizeof escaped, cp < 0x100 ? "\\x%02X" : "\\u%04X", cp);
            out += escaped;
        }
        i += len;
    }
    return out;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside it: a"b becomes "a""b".
std::string CsvField(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Aligned text is for a person at a terminal, and so is CSV written to one: what the database holds
// (a login code typed at a desk, a name) is shown by TerminalText there; CSV into a file or a pipe
// keeps every byte.
void PrintPacket(const TDataPacket& p, bool csv)
{
    // A statement that returns no columns prints nothing, not even a row count; a query with
    // columns but no rows still prints its headings.
    if (p.Fields.empty()) return;
    // Decided once for the whole packet, so the headings are escaped by the same rule as the
    // cells.
    const bool shown = !csv || isatty(STDOUT_FILENO);
    const auto text = [&](std::string cell) { return shown ? TerminalText(cell) : cell; };
    // Row 0 holds the headings, so row r of the packet is rows[r + 1]. All cells are turned into
    // text first, because the column widths need every row.
    std::vector<std::vector<std::string>> rows(p.RowCount() + 1);
    for (const auto& f : p.Fields) rows[0].push_back(text(f.Name));
    for (size_t r = 0; r < p.RowCount(); ++r)
        for (size_t f = 0; f < p.FieldCount(); ++f)
            rows[r + 1].push_back(text(p.Cell(r, f).IsNull() && csv ? "" : CellText(p.Cell(r, f))));
    if (csv) {
        for (const auto& row : rows) {
            for (size_t f = 0; f < row.size(); ++f) std::cout << (f ? "," : "") << CsvField(row[f]);
            std::cout << "\n";
        }
        return;
    }
    // Widths are display columns, not bytes; a two-character Chinese name is six bytes long but
    // takes four columns.
    std::vector<size_t> width(p.FieldCount(), 0);
    for (const auto& row : rows)
        for (size_t f = 0; f < row.size(); ++f) width[f] = std::max(width[f], DisplayWidth(row[f]));
    // Numbers are set to the right so that their digits line up; their headings, in row 0, stay on
    // the left.
    auto numeric = [&](size_t f) {
        return p.Fields[f].Kind == TVarKind::Integer || p.Fields[f].Kind == TVarKind::Float;
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (size_t f = 0; f < rows[r].size(); ++f) {
            // The subtraction cannot go below zero, since width[f] is the largest display width in
            // the column.
            std::string pad(width[f] - DisplayWidth(rows[r][f]), ' ');
            if (f) line += "  ";
            line += (r > 0 && numeric(f)) ? pad + rows[r][f] : rows[r][f] + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::cout << line << "\n";
        if (r == 0) {
            std::string rule;
            for (size_t f = 0; f < width.size(); ++f) rule += (f ? "  " : "") + std::string(width[f], '-');
            std::cout << rule << "\n";
        }
    }
    std::cout << "(" << p.RowCount() << (p.RowCount() == 1 ? " row)\n" : " rows)\n");
}

// Splits the input only at lines that end in a semicolon. "select 1; select 2;" on one line is a
// single statement, with just the last semicolon removed, and one inside a line or a string
// literal splits nothing unless it ends the line.
std::vector<std::string> ReadStatements(std::istream& in)
{
    std::vector<std::string> statements;
    std::string current, line;
    auto flush = [&] {
        // Blank text is dropped, so a lone semicolon or empty lines at the end of the input make
        // no statement.
        if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
        current.clear();
    };
    while (std::getline(in, line)) {
        // Keeps the line breaks within a statement, so a "--" comment still ends where its line
        // does. Empty lines before a statement leave no trace.
        if (!current.empty()) current += "\n";
        size_t last = line.find_last_not_of(" \t\r");
        if (last != std::string::npos && line[last] == ';') {
            current += line.substr(0, last);
            flush();
        } else {
            current += line;
        }
    }
    // The last statement needs no semicolon; without this call it would be lost.
    flush();
    return statements;
}

// Copies an SQLite database and then reads the copy back, so the counts printed are those of the
// copy. For a server it only throws, with the pg_dump command in the message, and the program ends
// with status 1.
void Backup(engine::Connection& db, const std::string& target, const std::string& copy)
{
    if (db.Kind() == engine::EngineKind::Postgres)
        throw EDatabaseError("a server's database is backed up with PostgreSQL's own tool:\n  " +
                             engine::PgDumpCommand(target, copy));
    // Tested before the copy starts, so that a mistyped name does not overwrite an existing file.
    if (std::filesystem::exists(copy)) throw EDatabaseError("\"" + copy + "\" exists; give a new file for the copy");
    engine::BackupSqlite(db, copy);
    const engine::BackupContents held = engine::CheckBackup(copy);
    std::cout << "backup " << copy << ": integrity ok, schema version " << held.SchemaVersion << ", " << held.Bills
              << " bills, " << held.Stays << " stays (archive: " << held.ArchivedBills << " bills, "
              << held.ArchivedStays << " stays)\n";
}

// The pg_dump command that keeps a server's database of version `version` before its upgrade.
std::string PgDumpOf(const std::string& url, int version)
{
    return engine::PgDumpCommand(url, "scheme-v" + std::to_string(version) + ".dump");
}

// Needed because main opens the database with OlderSchema::Open, which lets an earlier version
// through. main calls it before any account command, set-up, statement or procedure call.
void RefuseOlder(engine::Connection& db, const std::string& target)
{
    const int found = db.SchemaVersion();
    // Only a lower version is refused here; an equal or higher one passes.
    if (found >= engine::kSchemaVersion) return;
    std::string how = "upgrade it with --upgrade";
    if (db.Kind() == engine::EngineKind::Postgres)
        how = "back it up first (" + PgDumpOf(target, found) + "), then " + how;
    throw EDatabaseError("the database is at schema version " + std::to_string(found) + ", this program's is " +
                         std::to_string(engine::kSchemaVersion) + ": " + how);
}

void Upgrade(engine::Connection& db, const std::string& target)
{
    const int found = db.SchemaVersion();
    // Only an equal version ends here; any other is handed to UpgradeSchema. Running --upgrade
    // twice is therefore harmless.
    if (found == engine::kSchemaVersion) {
        std::cout << "schema version " << found << ": nothing to upgrade\n";
        return;
    }
    // Printed before the upgrade starts, so the advice is on the screen even if a step then fails.
    if (db.Kind() == engine::EngineKind::Postgres)
        std::cerr << "mhosp-sql: no backup is made of a server's database; one made beforehand restores it:\n  "
                  << PgDumpOf(target, found) << "\n";
    const engine::UpgradeOutcome done = engine::UpgradeSchema(db);
    std::cout << "upgraded from schema version " << done.From << " to " << done.To;
    // Empty when no copy was made, and the line then ends after the versions.
    if (!done.Backup.empty()) std::cout << "; the database as it was: " << done.Backup;
    std::cout << "\n";
}

// Reports why the command line was refused, followed by the whole help, and returns 2 so that
// callers can write return Usage(...). The list of help texts is repeated in main for the help
// command, and a new text must be added to both.
int Usage(const std::string& why)
{
    std::cerr << "mhosp-sql: " << why << "\n\n"
              << kUsage << kRulesUsage << kPayUsage << kPinyinUsage << kImportUsage << kCatalogueUsage;
    return 2;
}

}  // namespace

// Parses the command line, hands the separate commands to their own functions, and does the rest
// itself on one connection. The order is fixed, whatever the order of the options: backup,
// upgrade, account command, schema, demo data, statements, then procedure calls. Results go to
// standard output; progress and errors go to standard error.
int main(int argc, char** argv)
{
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.Kind) {
    case CommandLine::TKind::Help:
        // Help that was asked for is a result, so it goes to standard output with status 0, unlike
        // the same text from Usage.
        std::cout << kUsage << kRulesUsage << kPayUsage << kPinyinUsage << kImportUsage << kCatalogueUsage;
        return 0;
    case CommandLine::TKind::Usage: return Usage(line.Why);
    case CommandLine::TKind::Command:
        if (line.Command == "rules") return RulesCommand(line.Run.file, line.Words);
        if (line.Command == "catalogue") return CatalogueCommand(line.Run.file, line.Words);
        if (line.Command == "import") return ImportCommand(line.Run.file, line.Words);
        if (line.Command == "map") return MapCommand(line.Run.file, line.Words);
        if (line.Command == "export") return ExportCommand(line.Run.file, line.Words);
        if (line.Command == "pay") return PayCommand(line.Run.file, line.Words);
        // Every command word not matched above ends up here, so a new one that the parser accepts
        // needs its own line before this return.
        return PinyinCommand(line.Run.file);
    case CommandLine::TKind::Run: break;
    }
    // A copy, because line is const and the progress callback and the statements read from
    // standard input are filled in below.
    Options o = line.Run;
    try {
        auto db =
            engine::OpenConnection(o.file, o.init || o.demo ? engine::CreateSchema::IfNew : engine::CreateSchema::No,
                                   engine::OlderSchema::Open);
        // Comes before the upgrade, so with both options the copy holds the database at its
        // earlier version.
        if (!o.backup.empty()) Backup(*db, o.file, o.backup);
        // Comes before the version checks below, so one command can upgrade a database and then
        // run statements on it.
        if (o.upgrade) Upgrade(*db, o.file);
        if (!o.accountCommand.empty()) {
            if (o.init || o.demo || !o.statements.empty() || !o.calls.empty())
                return Usage("an account command goes alone");
            RefuseOlder(*db, o.file);
            // Has its own handler so that a usage error in an account command gives the help and
            // status 2, not the status 1 of the outer handler.
            try {
                return RunAccountCommand(*db, o.accountCommand, [&](const TDataPacket& p) { PrintPacket(p, o.csv); });
            } catch (const UsageError& e) {
                return Usage(e.what());
            }
        }
        // An older database is opened to be backed up or upgraded, and for nothing else.
        if (o.init || o.demo || o.stdinStatements || !o.statements.empty() || !o.calls.empty())
            RefuseOlder(*db, o.file);
        if (o.init)
            std::cerr << "schema: " << o.file << " holds the scheme's tables (version " << engine::kSchemaVersion
                      << ")\n";
        // Only a server has roles to connect as. The password is read through the callback, so it
        // is asked for when SetUpDeskRole calls it, after the prompt on standard error.
        if (o.init && db->Kind() == engine::EngineKind::Postgres) {
            const std::string role = engine::SetUpDeskRole(*db, [] {
                std::cerr << "mhosp-sql: the password of the desks' role\n";
                return ReadNewPassword();
            });
            std::cout << "The desks connect as the role " << role << " (in the URL and in each desk's .pgpass);\n"
                      << "administer the users with mhosp-sql as the database's owner.\n";
        }
        if (o.demo) {
            // At about 200 registrations a unit of scale, progress appears from about 2000
            // registrations on. The carriage return rewrites the same line each time, and the
            // newline at the end keeps the next message off it.
            if (o.demoOptions.Scale >= 10)
                o.demoOptions.Progress = [](int64_t done, int64_t total) {
                    std::fprintf(stderr, "\rdemo data: %lld of %lld registrations", static_cast<long long>(done),
                                 static_cast<long long>(total));
                    if (done == total) std::fprintf(stderr, "\n");
                };
            engine::DemoCounts c = engine::SeedDemoData(*db, o.demoOptions);
            std::cerr << "demo data: " << c.Registrations << " registrations, " << c.ArchivedRegistrations
                      << " archived, " << c.Bills << " bills, " << c.FeeItems << " fee items\n";
        }
        // All of the input is read before the first statement runs, so someone typing at a
        // terminal sees no result until the input ends.
        if (o.stdinStatements) o.statements = ReadStatements(std::cin);
        // A failing statement throws to the handler below, which skips the remaining statements
        // and all the calls; the results of earlier ones have already been printed.
        for (const auto& s : o.statements) PrintPacket(db->Query(s), o.csv);
        // Calls are kept in a list apart from the statements, so they run after them even when
        // --proc was given before -c.
        for (const auto& c : o.calls) {
            Variant v = db->CallProcedure(c);
            std::cout << (v.IsNull() ? "NULL" : v.AsString()) << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
