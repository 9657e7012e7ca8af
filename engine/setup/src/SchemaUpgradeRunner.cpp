// The upgrade runner: the steps from a database's version to the target, one transaction each.
#include "engine/SchemaUpgrade.h"

#include <algorithm>
#include <filesystem>

#include "engine/Database.h"

namespace engine {

namespace {

// Brings a database from its stored schema version up to a target, one version at a time.
// UpgradeSchema first makes sure that a step exists for each version in between, then copies an
// SQLite file aside, and only then lets ApplyStep change anything. Each step records its own
// version, so a run that stops halfway can be continued from the last finished step.
const UpgradeStep* StepTo(std::span<const UpgradeStep> steps, int version)
{
    const auto it =
        std::find_if(steps.begin(), steps.end(), [&](const UpgradeStep& s) { return s.ToVersion == version; });
    return it == steps.end() ? nullptr : &*it;
}

std::string VersionStatement(EngineKind engine, int version)
{
    const std::string n = std::to_string(version);
    return engine == EngineKind::Postgres ? "UPDATE mhosp_schema SET version = " + n : "PRAGMA user_version = " + n;
}

void ApplyStep(Connection& db, const UpgradeStep& step)
{
    const int before = step.ToVersion - 1;
    try {
        InOneTransaction(db, [&] {
            // Read again inside the transaction, since the version may have moved after
            // UpgradeSchema read it. For the step to 3, a found 3 or 4 skips the step, 2 runs it
            // and 1 throws.
            const int found = db.SchemaVersion();
            if (found >= step.ToVersion) return;  // another program upgraded meanwhile
            if (found != before)
                throw EDatabaseError("the database is at schema version " + std::to_string(found) + ", not " +
                                     std::to_string(before));
            for (const std::string& s : step.Statements(db.Kind())) db.ExecNative(s);
            // Shares the transaction with the step's statements, so the version and the tables
            // change together or not at all.
            db.ExecNative(VersionStatement(db.Kind(), step.ToVersion));
        });
    } catch (const EDatabaseError& e) {
        throw EDatabaseError("The upgrade to schema version " + std::to_string(step.ToVersion) +
                             " failed and was undone: the database stays at version " + std::to_string(before) + ".\n" +
                             e.Message());
    }
}

}  // namespace

std::string UpgradeBackupPath(const std::string& file, int version)
{
    // "x.db" at version 1 gives "x.db.v1.bak".
    return file + ".v" + std::to_string(version) + ".bak";
}

UpgradeOutcome UpgradeSchema(Connection& db, std::span<const UpgradeStep> steps, int target)
{
    UpgradeOutcome outcome;
    outcome.From = outcome.To = db.SchemaVersion();
    if (outcome.From > target) throw EDatabaseError(NewerSchemaText(outcome.From, target));
    if (outcome.From == target) return outcome;
    // From 2 to 4 this looks for the steps to 3 and 4 before the backup and the first change; the
    // loop below dereferences StepTo's result relying on it.
    for (int v = outcome.From + 1; v <= target; ++v)
        if (!StepTo(steps, v))
            throw EDatabaseError("No upgrade step leads from schema version " + std::to_string(v - 1) + " to " +
                                 std::to_string(v) + "; the database is unchanged");
    // Null for a server connection, which BackupSqlite would refuse; it is upgraded without a
    // copy.
    auto* file = dynamic_cast<Database*>(&db);
    if (file) {
        // The backup of an earlier attempt from this version may be the only copy from before it.
        outcome.Backup = UpgradeBackupPath(file->Path(), outcome.From);
        if (std::filesystem::exists(outcome.Backup))
            throw EDatabaseError("The backup \"" + outcome.Backup +
                                 "\" of an earlier upgrade exists; move it away "
                                 "and upgrade again. The database is unchanged");
        BackupSqlite(db, outcome.Backup);
    }
    try {
        for (int v = outcome.From + 1; v <= target; ++v) {
            ApplyStep(db, *StepTo(steps, v));
            outcome.To = v;
        }
    } catch (...) {
        // Steps finished before the failing one stay committed, so the column names may already
        // differ from those the translator holds.
        if (file) file->ReloadTextColumns();
        throw;
    }
    if (file) file->ReloadTextColumns();
    return outcome;
}

}  // namespace engine
