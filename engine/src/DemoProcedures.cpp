// The demo fee procedures: they answer from the settlement row of the stay.
#include <cstdio>

#include "engine/Database.h"
#include "engine/DemoData.h"

namespace engine {

namespace {

// A null argument becomes an empty text, so the key comparison runs against '' instead of null.
std::string ArgText(const ProcedureCall& call, const char* name)
{
    Variant v = call.Arg(name);
    return v.IsNull() ? std::string() : v.AsString();
}

// The table name is joined into the SQL because a parameter cannot stand for one; both callers
// pass a fixed literal.
Variant AnswerFromSettlement(Connection& db, const ProcedureCall& call, const char* table)
{
    Variant key[] = {ArgText(call, "OrgCode"), ArgText(call, "CoopMedCode"), ArgText(call, "IDNo"),
                     ArgText(call, "DiagNo")};
    TDataPacket row = db.QueryNative(std::string("select FreeFee from ") + table +
                                         " where OrgCode=? and CoopMedCode=? and IDNo=? and DiagNo=?",
                                     key);
    // No settlement row and a row without a fee get the same answer: "0&" and the message. A fee
    // of 123.4 gives "1&123.40#" and the print text.
    if (row.RowCount() == 0 || row.Cell(0, 0).IsNull()) return Variant(std::string("0&") + kDemoFeeMissingText);
    char amount[48];
    std::snprintf(amount, sizeof amount, "%.2f", row.Cell(0, 0).AsFloat());
    return Variant(std::string("1&") + amount + "#" + kDemoFeePrintText);
}

}  // namespace

void RegisterDemoProcedures(Connection& db)
{
    // Both procedures share one query and differ only in the table, o_ or s_.
    db.RegisterProcedure(kFeeProcedure,
                         [](Connection& d, const ProcedureCall& c) { return AnswerFromSettlement(d, c, "o_CbZyJsb"); });
    db.RegisterProcedure(kArchiveFeeProcedure,
                         [](Connection& d, const ProcedureCall& c) { return AnswerFromSettlement(d, c, "s_CbZyJsb"); });
}

}  // namespace engine
