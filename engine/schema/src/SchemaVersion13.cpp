// Version 13: the institutions' item codes mapped to the scheme's catalogue (p_JgXmDz), and a
// fee item's original code, name and price as the hospital's system sent them (o_CbZyBxDjZbHis). Frozen as
// written for version 13.
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> MappingRightsOfVersion13(EngineKind engine)
{
    if (engine == EngineKind::Sqlite) return {};
    return {"SELECT public.mhosp_protect('public.p_JgXmDz', 'reference')",
            "SELECT public.mhosp_protect('public.o_CbZyBxDjZbHis', 'working', 'OrgCode')"};
}

std::vector<std::string> StatementsOfVersion13(EngineKind engine)
{
    const bool pg = engine == EngineKind::Postgres;
    auto text = [&](int length) {
        return (pg ? "varchar(" : "VARCHAR(") + std::to_string(length) + (pg ? ") COLLATE tsql" : ") COLLATE TSQL");
    };
    const std::string money = pg ? "numeric(19,4)" : "DECIMAL(19,4)";
    std::vector<std::string> all = {"CREATE TABLE p_JgXmDz (OrgCode " + text(20) + " NOT NULL, HisItemCode " +
                                    text(30) + " NOT NULL, ItemCode " + text(30) +
                                    " NOT NULL, PRIMARY KEY (OrgCode, HisItemCode))"};
    all.push_back("CREATE TABLE o_CbZyBxDjZbHis (OrgCode " + text(20) + " NOT NULL, CoopMedCode " + text(30) +
                  " NOT NULL, IDNo " + (pg ? "bigint" : "INTEGER") + " NOT NULL, DiagNo " +
                  (pg ? "bigint" : "INTEGER") + " NOT NULL, FeeNo " + (pg ? "bigint" : "INTEGER") +
                  " NOT NULL, HisItemCode " + text(30) + ", HisItemName " + text(100) + ", HisPrice " + money +
                  ", PRIMARY KEY (OrgCode, CoopMedCode, IDNo, DiagNo, FeeNo))");
    for (auto& s : MappingRightsOfVersion13(engine)) all.push_back(std::move(s));
    return all;
}

}  // namespace engine
