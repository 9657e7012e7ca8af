// Copies of a live SQLite database through SQLite's online backup, and the check of a copy.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/Database.h"
#include "engine/PgDatabase.h"
#include "engine/SchemaUpgrade.h"
#include "engine/SqliteFunctions.h"

namespace engine {

namespace {

struct CloseSqlite {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, CloseSqlite>;

SqliteHandle OpenFile(const std::string& path, int flags)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError("Cannot open \"" + path + "\": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    RegisterTSqlFunctions(raw);  // the indexes on the engine's functions need them
    return db;
}

// The first column of the first row of `sql`, as text.
std::string FirstValue(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw EDatabaseError(std::string(sqlite3_errmsg(db)) + "\nSQL: " + sql);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW) throw EDatabaseError(std::string(sqlite3_errmsg(db)) + "\nSQL: " + sql);
    const unsigned char* text = sqlite3_column_text(raw, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

int64_t Count(sqlite3* db, const std::string& table)
{
    return std::stoll(FirstValue(db, "select count(*) from " + table));
}

// A copy being written lies beside its target under this mark and a random suffix, locked
// (flock) by its writer for as long as it writes; one that nobody holds was left by a writer that
// was killed.
constexpr const char* kPartialMark = ".partial-";
constexpr size_t kPartialSuffix = 6;  // mkstemp's XXXXXX

// The copy under way, beside `to`: readable by its owner only, locked until it goes.
class TPartialCopy {
public:
    explicit TPartialCopy(const std::string& to)
    {
        for (;;) {
            Path = to + kPartialMark + std::string(kPartialSuffix, 'X');
            Fd = mkstemp(Path.data());
            if (Fd < 0) throw EDatabaseError("Cannot create a file beside \"" + to + "\": " + std::strerror(errno));
            flock(Fd, LOCK_EX);
            // A clean-up that met the file before its lock may have removed it: then another name.
            struct stat held {
            }, named{};
            if (fstat(Fd, &held) == 0 && stat(Path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev)
                return;
            close(Fd);
        }
    }
    ~TPartialCopy()
    {
        if (!Installed) std::remove(Path.c_str());
        close(Fd);
    }
    TPartialCopy(const TPartialCopy&) = delete;
    TPartialCopy& operator=(const TPartialCopy&) = delete;

    // Renames the copy to `to`, which must not exist: an earlier copy there is never replaced.
    void InstallAs(const std::string& to)
    {
        if (renameat2(AT_FDCWD, Path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            throw EDatabaseError(errno == EEXIST ? "\"" + to + "\" exists; give a new file for the copy"
                                                 : "Cannot write the backup \"" + to + "\": " + std::strerror(errno));
        Installed = true;
    }

    std::string Path;

private:
    int Fd = -1;
    bool Installed = false;
};

// Removes the copies beside `to` that killed writers left (their lock went with them).
// Whether `name` is a copy under way beside the file `target`: ours, or one that an earlier program
// left beside an upgrade's backup ("FILE.v1.bak.XXXXXX", mkstemp's six letters and digits).
bool CopyBeside(const std::string& name, const std::string& target)
{
    const auto suffixAfter = [&](const std::string& prefix) {
        return name.size() == prefix.size() + kPartialSuffix && name.compare(0, prefix.size(), prefix) == 0 &&
               std::all_of(name.begin() + static_cast<ptrdiff_t>(prefix.size()), name.end(),
                           [](unsigned char c) { return std::isalnum(c) != 0; });
    };
    const bool upgradeBackup = target.size() > 4 && target.compare(target.size() - 4, 4, ".bak") == 0;
    return suffixAfter(target + kPartialMark) || (upgradeBackup && suffixAfter(target + "."));
}

void RemoveLeftCopies(const std::string& to)
{
    namespace fs = std::filesystem;
    const fs::path target(to);
    const std::string file = target.filename().string();
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(target.parent_path().empty() ? fs::path(".") : target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!CopyBeside(name, file)) continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(entry.path().c_str());
        close(fd);
    }
}

void Copy(sqlite3* from, const std::string& to)
{
    SqliteHandle dest = OpenFile(to, SQLITE_OPEN_READWRITE);
    sqlite3_backup* backup = sqlite3_backup_init(dest.get(), "main", from, "main");
    if (!backup) throw EDatabaseError("The backup cannot start: " + std::string(sqlite3_errmsg(dest.get())));
    // All pages in one step: one read transaction, so one consistent state of the database
    // (in WAL mode the writers go on meanwhile).
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw EDatabaseError("The backup failed: " + std::string(sqlite3_errmsg(dest.get())));
    // One self-contained file: no write-ahead log beside it to keep with it.
    FirstValue(dest.get(), "PRAGMA journal_mode=DELETE");
}

}  // namespace

void BackupSqlite(Connection& db, const std::string& to)
{
    auto* file = dynamic_cast<Database*>(&db);
    if (!file) {
        const auto* server = dynamic_cast<PgDatabase*>(&db);
        throw EDatabaseError("A server database is backed up with PostgreSQL's pg_dump: " +
                             PgDumpCommand(server ? server->Url() : "URL", to));
    }
    RemoveLeftCopies(to);
    TPartialCopy partial(to);
    Copy(file->Handle(), partial.Path);
    partial.InstallAs(to);
}

BackupContents CheckBackup(const std::string& file)
{
    SqliteHandle db = OpenFile(file, SQLITE_OPEN_READONLY);
    const std::string integrity = FirstValue(db.get(), "PRAGMA integrity_check(5)");
    if (integrity != "ok")
        throw EDatabaseError("The backup \"" + file + "\" fails SQLite's integrity check: " + integrity);
    BackupContents held;
    held.SchemaVersion = std::stoi(FirstValue(db.get(), "PRAGMA user_version"));
    held.Bills = Count(db.get(), "o_CbZyZdb");
    held.Stays = Count(db.get(), "o_CbZyBxDj");
    held.ArchivedBills = Count(db.get(), "s_CbZyZdb");
    held.ArchivedStays = Count(db.get(), "s_CbZyBxDj");
    return held;
}

std::string PgDumpCommand(const std::string& url, const std::string& file)
{
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    return "pg_dump --format=custom --file=" + quoted(file) + " " + quoted(url);
}

}  // namespace engine
