#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cctype>
#include <chrono>
#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "KeyRowsTable.h"
#include "engine/Database.h"
#include "engine/DateText.h"
#include "engine/FeeProcedures.h"
#include "engine/Schema.h"
#include "engine/SqliteFunctions.h"
#include "engine/TSql.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

constexpr std::chrono::milliseconds kBusyTimeoutMs{10000};
constexpr size_t kCachedStatements = 96;
constexpr size_t kLargestCachedText = 16 * 1024;

// Connection settings, in this order. The page cache and the memory map hold a scheme's
// registrations, so that reloading a list of 100,000 stays reads no file; temporary B-trees
// (sorts, IN lists) stay in memory.
constexpr ConnectionSetting kConnectionSettings[] = {
    {"journal_mode", "wal"},    {"synchronous", "1"},  // NORMAL: with WAL, a commit survives a crash of the process
    {"cache_size", "-262144"},                         // KiB: at most 256 MiB of pages, taken as needed
    {"mmap_size", "268435456"},                        // bytes
    {"temp_store", "2"},                               // MEMORY
};

[[noreturn]] void Fail(const std::string& databaseMessage, const std::string& statement)
{
    FailStatement(databaseMessage, statement);
}

// SQLite's own message, led by a text for the clerk when another writer holds the database.
[[noreturn]] void FailWith(sqlite3* db, const std::string& statement)
{
    const int code = sqlite3_errcode(db) & 0xFF;
    const std::string message = sqlite3_errmsg(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) Fail(std::string(kDatabaseBusyText) + "\n" + message, statement);
    Fail(message, statement);
}

// SQLite would end the statement at a NUL and run only what comes before it.
bool IsBlank(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return *p == '\0';
}

enum class Declared { None, Integer, Float, Text, Date };

Declared DeclaredKind(const char* decl)
{
    if (!decl) return Declared::None;
    std::string d = LowerCase(decl);
    if (d.find("date") != std::string::npos || d.find("time") != std::string::npos) return Declared::Date;
    if (d.find("int") != std::string::npos) return Declared::Integer;
    if (d.find("char") != std::string::npos || d.find("text") != std::string::npos ||
        d.find("clob") != std::string::npos)
        return Declared::Text;
    return Declared::Float;  // money, decimal, numeric, real, float
}

TVarKind KindOf(Declared d)
{
    switch (d) {
    case Declared::Integer: return TVarKind::Integer;
    case Declared::Float: return TVarKind::Float;
    case Declared::Date: return TVarKind::Date;
    default: return TVarKind::Text;
    }
}

// The cell read through its value object: one call into the statement per cell instead of
// three (each checks the statement and its connection's state). The connection is used by one
// thread at a time, which reading an unprotected value requires.
void AppendCell(TDataPacket& packet, sqlite3_value* cell, Declared declared)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_NULL: return packet.AppendNull();
    case SQLITE_INTEGER:
        if (declared == Declared::Float) return packet.AppendFloat(sqlite3_value_double(cell));
        return packet.AppendInteger(sqlite3_value_int64(cell));
    case SQLITE_FLOAT: return packet.AppendFloat(sqlite3_value_double(cell));
    default: {
        // The bytes as stored: sqlite3_value_text would first copy a text to end it with a NUL.
        const char* p = static_cast<const char*>(sqlite3_value_blob(cell));
        const size_t n = static_cast<size_t>(sqlite3_value_bytes(cell));
        if (declared == Declared::Date) {
            TDate d;
            if (ParseIsoDate(p, n, d)) return packet.AppendDate(d);
        }
        return packet.AppendText(std::string_view(p, n));
    }
    }
}

// Rows of a statement that has been stepped to its first result (rc). Computed columns take
// the kind of what they hold; integers and floats mixed read as floats.
TDataPacket ReadPacket(sqlite3_stmt* st, int& rc)
{
    TDataPacket packet;
    const int n = sqlite3_column_count(st);
    std::vector<Declared> declared(static_cast<size_t>(n));
    packet.Fields.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TFieldDef& field = packet.Fields[static_cast<size_t>(i)];
        declared[static_cast<size_t>(i)] = DeclaredKind(sqlite3_column_decltype(st, i));
        field.Name = sqlite3_column_name(st, i);
        field.Kind = KindOf(declared[static_cast<size_t>(i)]);
        field.KindFromValues = declared[static_cast<size_t>(i)] == Declared::None;
    }
    while (rc == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) AppendCell(packet, sqlite3_column_value(st, i), declared[static_cast<size_t>(i)]);
        rc = sqlite3_step(st);
    }
    return packet;
}

void Bind(sqlite3_stmt* st, std::span<const Variant> params)
{
    for (size_t i = 0; i < params.size(); ++i) {
        int at = static_cast<int>(i) + 1;
        const Variant& v = params[i];
        switch (v.Kind()) {
        case TVarKind::Null: sqlite3_bind_null(st, at); break;
        case TVarKind::Integer: sqlite3_bind_int64(st, at, v.AsInteger()); break;
        case TVarKind::Float: sqlite3_bind_double(st, at, v.AsFloat()); break;
        case TVarKind::Date: {
            std::string text = IsoDateText(v.AsDate());
            sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case TVarKind::Text: {
            std::string text = v.AsString();
            sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

}  // namespace

struct Database::Impl {
    TSqlContext context;
    TranslationCache translations;
    // Prepared statements by text, most recently used first.
    std::list<std::pair<std::string, sqlite3_stmt*>> statements;
    std::unordered_map<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator> statementIndex;
    std::chrono::milliseconds busyTimeout{kBusyTimeoutMs};
    std::function<void(bool)> busyNotifier;
    bool waiting = false;  // the running statement has waited for another writer
    std::chrono::steady_clock::time_point waitingSince;
    std::string sessionUser;  // mhosp_user() of the triggers; empty: null
    PendingReason pendingReason;

    ~Impl()
    {
        for (auto& [text, st] : statements) sqlite3_finalize(st);
    }
};

namespace {

// A statement borrowed from the cache (or prepared for one use); reset when given back.
class StatementLease {
public:
    StatementLease(sqlite3_stmt* st, bool owned) : st_(st), owned_(owned) {}
    ~StatementLease()
    {
        if (owned_)
            sqlite3_finalize(st_);
        else {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
    }
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_;
    bool owned_;
};

}  // namespace

// ---- Database ----

Database::Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)), impl_(std::make_unique<Impl>())
{
    impl_->context.BindKeyRows = true;
}

Database::~Database()
{
    impl_.reset();
    sqlite3_close_v2(db_);
}

namespace {

// How a file that holds no scheme database becomes one.
std::string InitCommand(const std::string& path) { return "建立数据库：mhosp-sql " + path + " --init"; }

// A file that the user did not ask to create is never made up: a mistyped path would open as
// an empty database. A new file is the owner's alone (patients' data, password hashes); SQLite
// gives its WAL and shared-memory files the same mode.
void PrepareFile(const std::string& path, CreateSchema create)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (create == CreateSchema::No)
            throw EDatabaseError("数据库文件“" + path + "”不存在。请检查路径；新建数据库：mhosp-sql " + path +
                                 " --init（演示数据库：mhosp-sql " + path + " --demo）");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw EDatabaseError("无法新建数据库文件“" + path + "”，请检查其文件夹是否存在、是否可写。",
                                 std::strerror(errno));
        close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) throw EDatabaseError("“" + path + "”不是文件，请给出数据库文件的路径。");
    if (st.st_size == 0 && create == CreateSchema::No)
        throw EDatabaseError("数据库文件“" + path + "”是空文件，其中没有合作医疗数据库。" + InitCommand(path));
}

}  // namespace

// The checks of a file before anything is read from it or written into it: a SQLite file that
// SQLite's quick_check finds sound, writable, holding the scheme's tables (installed when asked
// for) at the schema version of this program.
void Database::CheckOpened(CreateSchema create, OlderSchema older)
{
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw EDatabaseError("数据库文件“" + path_ + "”是只读的，程序需要写入它：请让本用户可以写入该文件（chmod u+w " +
                             path_ + "）。");
    try {
        for (const ConnectionSetting& setting : kConnectionSettings)
            ExecSqlite(std::string("PRAGMA ") + setting.Pragma + "=" + setting.Value);
        const TDataPacket check = QuerySqlite("PRAGMA quick_check(5)");
        if (check.RowCount() != 1 || check.Cell(0, 0).AsString() != "ok")
            throw EDatabaseError("quick_check: " + check.Cell(0, 0).AsString());
    } catch (const EDatabaseError& e) {
        throw EDatabaseError("文件“" + path_ + "”不是完好的数据库（已损坏，或不是数据库文件），请从备份恢复。",
                             e.Message());
    }
    if (HasSchema(*this)) {
        try {
            CheckSchemaVersion(SchemaVersion(), older);
        } catch (const EDatabaseError& e) {
            throw EDatabaseError("数据库文件“" + path_ + "”：" + e.Summary(), e.Details());
        }
    } else if (create == CreateSchema::IfNew)
        InstallSchema(*this);
    else
        throw EDatabaseError("数据库文件“" + path_ + "”中没有合作医疗数据库。" + InitCommand(path_));
}

std::shared_ptr<Database> Database::Open(const std::string& path, CreateSchema create, OlderSchema older)
{
    PrepareFile(path, create);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        throw EDatabaseError("Cannot open the database \"" + path + "\": " + msg);
    }
    std::shared_ptr<Database> db(new Database(raw, path));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, &Database::WaitWhileBusy, db->impl_.get());
    RegisterTSqlFunctions(raw);
    RegisterSessionUser(raw, &db->impl_->sessionUser);
    RegisterPendingReason(raw, &db->impl_->pendingReason);
    RegisterKeyRowsTable(raw);
    db->CheckOpened(create, older);
    db->ReloadTextColumns();
    RegisterDemoProcedures(*db);
    return db;
}

// SQLite's busy handler: tells the notifier once, then waits in short steps until the timeout.
int Database::WaitWhileBusy(void* data, int attempt)
{
    Impl& impl = *static_cast<Impl*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        impl.waitingSince = now;
        if (!impl.waiting && impl.busyNotifier) impl.busyNotifier(true);
        impl.waiting = true;
    }
    if (now - impl.waitingSince >= impl.busyTimeout) return 0;
    sqlite3_sleep(attempt < 10 ? 2 : 20);
    return 1;
}

void Database::SetSessionUser(const std::string& userCode) { impl_->sessionUser = userCode; }

void Database::SetBusyTimeout(std::chrono::milliseconds timeout) { impl_->busyTimeout = timeout; }

void Database::SetBusyNotifier(std::function<void(bool waiting)> notifier)
{
    impl_->busyNotifier = std::move(notifier);
}

std::span<const ConnectionSetting> ConnectionSettings() { return kConnectionSettings; }

std::shared_ptr<Database> OpenDatabase(const std::string& path, CreateSchema create, OlderSchema older)
{
    return Database::Open(path, create, older);
}

// A name is a text (a date) column when it is one in every table that has it.
void Database::ReloadTextColumns()
{
    std::unordered_map<std::string, std::unordered_set<Declared>> kinds;
    TDataPacket cols = QuerySqlite(
        "select p.name, p.type from sqlite_master m, pragma_table_info(m.name) p where m.type in ('table','view')");
    for (size_t r = 0; r < cols.RowCount(); ++r)
        kinds[LowerCase(cols.Cell(r, 0).AsString())].insert(
            DeclaredKind(cols.Cell(r, 1).IsNull() ? "" : cols.Cell(r, 1).AsString().c_str()));
    impl_->context.TextColumns.clear();
    impl_->context.DateColumns.clear();
    for (auto& [name, declared] : kinds) {
        if (declared.size() != 1) continue;
        if (*declared.begin() == Declared::Text) impl_->context.TextColumns.insert(name);
        if (*declared.begin() == Declared::Date) impl_->context.DateColumns.insert(name);
    }
    impl_->translations.Clear();
}

std::string Database::Translate(const std::string& tsql) { return TranslateWithRows(tsql).Text; }

Translation Database::TranslateWithRows(const std::string& tsql)
{
    RefuseNul(tsql);
    Translation translation = impl_->translations.Translate(tsql, impl_->context);
    ReadKeyReals(db_, translation.Rows);
    return translation;
}

namespace {

sqlite3_stmt* PrepareOne(sqlite3* db, const std::string& sql, const std::string& shown, bool persistent, bool& hasTail)
{
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1,
                                persistent ? SQLITE_PREPARE_PERSISTENT : 0, &st, &tail);
    if (rc != SQLITE_OK) FailWith(db, shown);
    if (!st) Fail("the statement is empty", shown);
    hasTail = tail && !IsBlank(tail);
    return st;
}

}  // namespace

// Runs `sql` (SQLite dialect) once; for a query, fills `packet`. `shown` is the text for messages.
void Database::Run(const std::string& sql, const std::string& shown, std::span<const Variant> params,
                   TDataPacket* packet, std::span<const KeyRows> rows)
{
    RefuseNul(sql);
    sqlite3* db = db_;
    Impl& impl = *impl_;
    struct BusyWaitEnd {
        Impl& impl;
        ~BusyWaitEnd()
        {
            if (!impl.waiting) return;
            impl.waiting = false;
            if (impl.busyNotifier) impl.busyNotifier(false);
        }
    } busyWaitEnd{impl};
    sqlite3_stmt* st = nullptr;
    bool owned = true;
    const bool cacheable = sql.size() <= kLargestCachedText;
    auto cached = cacheable ? impl.statementIndex.find(sql) : impl.statementIndex.end();
    if (cached != impl.statementIndex.end()) {
        impl.statements.splice(impl.statements.begin(), impl.statements, cached->second);
        st = cached->second->second;
        owned = false;
    } else {
        bool hasTail = false;
        st = PrepareOne(db, sql, shown, cacheable, hasTail);
        if (hasTail) {
            sqlite3_finalize(st);
            if (packet) Fail("only one statement may be run here", shown);
            // Several statements: run each in turn, uncached.
            const char* rest = sql.c_str();
            while (rest && !IsBlank(rest)) {
                sqlite3_stmt* one = nullptr;
                const char* tail = nullptr;
                if (sqlite3_prepare_v2(db, rest, -1, &one, &tail) != SQLITE_OK) FailWith(db, shown);
                StatementLease lease(one, true);
                if (one) {
                    BindKeyRows(one, rows);
                    int rc;
                    while ((rc = sqlite3_step(one)) == SQLITE_ROW) {}
                    if (rc != SQLITE_DONE) FailWith(db, shown);
                }
                rest = tail;
            }
            return;
        }
        if (cacheable) {
            if (impl.statements.size() >= kCachedStatements) {
                auto& last = impl.statements.back();
                impl.statementIndex.erase(last.first);
                sqlite3_finalize(last.second);
                impl.statements.pop_back();
            }
            impl.statements.emplace_front(sql, st);
            impl.statementIndex[sql] = impl.statements.begin();
            owned = false;
        }
    }
    StatementLease lease(st, owned);
    if (!params.empty()) Bind(st, params);
    BindKeyRows(st, rows);
    int rc = sqlite3_step(st);
    if (packet && (rc == SQLITE_ROW || rc == SQLITE_DONE))
        *packet = ReadPacket(st, rc);
    else
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) FailWith(db, shown);
}

TDataPacket Database::Query(const std::string& tsql)
{
    TDataPacket packet;
    const Translation translation = TranslateWithRows(tsql);
    Run(translation.Text, tsql, {}, &packet, translation.Rows);
    return packet;
}

void Database::Exec(const std::string& tsql)
{
    const Translation translation = TranslateWithRows(tsql);
    Run(translation.Text, tsql, {}, nullptr, translation.Rows);
}

void Database::ExecSqlite(const std::string& sql, std::span<const Variant> params) { Run(sql, sql, params, nullptr); }

TDataPacket Database::QuerySqlite(const std::string& sql, std::span<const Variant> params)
{
    TDataPacket packet;
    Run(sql, sql, params, &packet);
    return packet;
}

void Database::Begin() { ExecSqlite("BEGIN IMMEDIATE"); }
void Database::Commit()
{
    impl_->pendingReason.Clear();
    ExecSqlite("COMMIT");
}

void Database::Rollback()
{
    impl_->pendingReason.Clear();
    if (InTransaction()) ExecSqlite("ROLLBACK");
}

bool Database::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int Database::SchemaVersion() { return static_cast<int>(QuerySqlite("PRAGMA user_version").Cell(0, 0).AsInteger()); }

bool Database::HasTable(const std::string& name)
{
    Variant args[] = {name};
    return QuerySqlite("select 1 from sqlite_master where type='table' and name = ? collate nocase", args).RowCount() >
           0;
}

}  // namespace engine
