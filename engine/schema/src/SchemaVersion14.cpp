// Version 14: a role may be disabled (h_Role.Disabled "1"): it grants nothing while it is. A
// server makes its rights objects again, whose logins and sessions leave disabled roles out.
// Frozen as written for version 14.
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion9(EngineKind engine);

std::vector<std::string> StatementsOfVersion14(EngineKind engine)
{
    if (engine == EngineKind::Sqlite)
        return {"ALTER TABLE h_Role ADD COLUMN Disabled VARCHAR(1) COLLATE TSQL NOT NULL DEFAULT '0'"};
    std::vector<std::string> all = {
        "ALTER TABLE h_Role ADD COLUMN Disabled varchar(1) COLLATE tsql NOT NULL DEFAULT '0'"};
    for (auto& s : StatementsOfVersion9(engine)) all.push_back(std::move(s));
    return all;
}

}  // namespace engine
