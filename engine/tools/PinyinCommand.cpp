/*
 * Fills in missing pinyin initials in the item and disease tables. PinyinCommand opens the
 * database and runs FillInitials once for each table inside one transaction, then prints the two
 * counts.
 */
#include "PinyinCommand.h"

#include <iostream>

#include "engine/OpenConnection.h"
#include "pinyin/Pinyin.h"

namespace {

// The rows of `table` whose PyCode is empty, each given the initials of its name; how many.
size_t FillInitials(engine::Connection& db, const std::string& table, const std::string& key, const std::string& name)
{
    // The names are joined into the SQL, so they must be fixed identifiers as PinyinCommand passes
    // them, never input.
    const TDataPacket rows =
        db.QueryNative("select " + key + ", " + name + " from " + table + " where PyCode is null or PyCode = ''");
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        // The order follows the placeholders: the initials for PyCode, then the key. A name
        // yielding no initials stays selected by the next run.
        const Variant values[] = {Variant(pinyin::Initials(rows.Cell(r, 1).AsString())), rows.Cell(r, 0)};
        db.ExecNative("update " + table + " set PyCode = ? where " + key + " = ?", values);
    }
    return rows.RowCount();
}

}  // namespace

int PinyinCommand(const std::string& target)
{
    try {
        auto db = engine::OpenConnection(target, engine::CreateSchema::No);
        size_t items = 0, diseases = 0;
        engine::InOneTransaction(*db, [&] {
            items = FillInitials(*db, "p_BxXm", "ItemCode", "ItemName");
            diseases = FillInitials(*db, "p_Jbzd", "IllCode", "IllName");
        });
        std::cout << "pinyin initials: " << items << " items, " << diseases << " diseases\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
}
