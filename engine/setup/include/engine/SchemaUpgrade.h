// Bringing a scheme database of an earlier schema version up to this program's, and copying a
// live SQLite database.
//
//   auto db = engine::OpenConnection(target, engine::CreateSchema::No, engine::OlderSchema::Open);
//   if (db->SchemaVersion() < engine::kSchemaVersion) engine::UpgradeSchema(*db);  // SQLite: a backup first
//   engine::BackupSqlite(*db, "copy.db");                                         // while others write
//   engine::BackupContents held = engine::CheckBackup("copy.db");
//
// The steps are SchemaUpgrades() (engine/Schema.h): step N brings version N-1 to N. Each step
// runs with the change of the version number in one transaction, so a step that fails half way
// leaves the database at the version before it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/Schema.h"

namespace engine {

// "<file>.v<N>.bak": the copy of an SQLite file of version N that an upgrade writes first.
std::string UpgradeBackupPath(const std::string& file, int version);

struct UpgradeOutcome {
    int From = 0, To = 0;
    std::string Backup;  // the SQLite backup written first; empty on a server and when nothing was to do
};

// Brings `db` from its version to `target` through `steps` (a test hands its own list). Each
// step re-reads the version inside its transaction (another program may have upgraded since).
// EDatabaseError before anything is changed when no step leads on, or the database is newer
// than `target`; when a step fails, naming the version the database stays at.
UpgradeOutcome UpgradeSchema(Connection& db, std::span<const UpgradeStep> steps = SchemaUpgrades(),
                             int target = kSchemaVersion);

// Copies the SQLite database of `db` into `to` with SQLite's online backup: one consistent state
// while other connections go on writing, readable by its owner only. The copy is written under
// a temporary name beside it and renamed, so `to` never holds half a copy; an existing `to` is
// never replaced (EDatabaseError). Copies that killed writers left beside `to` are removed first.
// EDatabaseError on a server, whose backup is pg_dump's (PgDumpCommand).
void BackupSqlite(Connection& db, const std::string& to);

struct BackupContents {
    int SchemaVersion = 0;
    int64_t Bills = 0, Stays = 0;                  // the working tables
    int64_t ArchivedBills = 0, ArchivedStays = 0;  // the archive
};
// Reads the copy `file` without changing it: EDatabaseError unless SQLite's integrity_check
// finds it sound.
BackupContents CheckBackup(const std::string& file);

// The command that backs up the server database `url` into `file` (custom format, for pg_restore).
std::string PgDumpCommand(const std::string& url, const std::string& file);

}  // namespace engine
