// Version 15: the scheme office pays archived bills in batches. The institutions' bank accounts
// (p_Ylfwdw), the batches (o_CbZyPayBatch) and the bills each holds (o_CbZyPayBill, keyed by the
// bill: one batch a bill). On a server both are written with the payment's rights (15 making and
// cancelling, 16 confirming) within the writer's institutions. Frozen as written for version 15.
#include "engine/Schema.h"

namespace engine {

namespace {

std::string Text(EngineKind engine, int length)
{
    return (engine == EngineKind::Postgres ? "varchar(" : "VARCHAR(") + std::to_string(length) +
           (engine == EngineKind::Postgres ? ") COLLATE tsql" : ") COLLATE TSQL");
}

}  // namespace

std::vector<std::string> PaymentRightsOfVersion15(EngineKind engine)
{
    if (engine != EngineKind::Postgres) return {};
    return {"SELECT public.mhosp_protect('public.o_CbZyPayBatch', 'working', 'OrgCode', '{15,16}')",
            "SELECT public.mhosp_protect('public.o_CbZyPayBill', 'working', 'BillCode', '{15,16}')"};
}

std::vector<std::string> StatementsOfVersion15(EngineKind engine)
{
    const bool pg = engine == EngineKind::Postgres;
    const std::string integer = pg ? "bigint" : "INTEGER";
    const std::string money = pg ? "numeric(19,4)" : "DECIMAL(19,4)";
    std::vector<std::string> all = {
        "ALTER TABLE p_Ylfwdw ADD COLUMN BankName " + Text(engine, 100),
        "ALTER TABLE p_Ylfwdw ADD COLUMN BankAccountName " + Text(engine, 100),
        "ALTER TABLE p_Ylfwdw ADD COLUMN BankAccountNo " + Text(engine, 40),
        "CREATE TABLE o_CbZyPayBatch (BatchNo " + integer + " NOT NULL, OrgCode " + Text(engine, 20) +
            " NOT NULL, OrgName " + Text(engine, 100) + ", BankName " + Text(engine, 100) + ", BankAccountName " +
            Text(engine, 100) + ", BankAccountNo " + Text(engine, 40) + ", BillCount " + integer + ", Amount " + money +
            ", Status " + Text(engine, 2) + " NOT NULL, MakerCode " + Text(engine, 20) + ", MakeTime " +
            Text(engine, 19) + ", ConfirmerCode " + Text(engine, 20) + ", ConfirmTime " + Text(engine, 19) +
            ", PRIMARY KEY (BatchNo))",
        "CREATE INDEX ix_o_CbZyPayBatch_Org ON o_CbZyPayBatch (OrgCode, BatchNo)",
        "CREATE TABLE o_CbZyPayBill (BillCode " + Text(engine, 20) + " NOT NULL, BillNo " + integer +
            " NOT NULL, BatchNo " + integer + " NOT NULL, Amount " + money + ", PRIMARY KEY (BillCode, BillNo))",
        "CREATE INDEX ix_o_CbZyPayBill_Batch ON o_CbZyPayBill (BatchNo)",
    };
    for (auto& s : PaymentRightsOfVersion15(engine)) all.push_back(std::move(s));
    return all;
}

}  // namespace engine
