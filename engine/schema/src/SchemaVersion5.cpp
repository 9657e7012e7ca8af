// Version 5: a server's date functions declared with the volatility of what they call (to_char
// and reading a date from a text depend on the session's settings), so that the planner inlines
// them instead of calling them for each row. Frozen as written for version 5; SQLite has nothing
// to change.
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion5(EngineKind engine)
{
    if (engine != EngineKind::Postgres) return {};
    std::vector<std::string> all = {"ALTER FUNCTION tsql_convert(text, integer, date, integer) STABLE"};
    for (const char* op : {"eq", "ne", "lt", "le", "gt", "ge"}) {
        all.push_back(std::string("ALTER FUNCTION tsql_date_") + op + "_text(date, text) STABLE");
        all.push_back(std::string("ALTER FUNCTION tsql_text_") + op + "_date(text, date) STABLE");
    }
    return all;
}

}  // namespace engine
