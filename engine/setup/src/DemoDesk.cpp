// The demo's stays of the inpatient desk, made through the desk's own functions (inpatient/desk)
// inside the demo's transaction: at 城关镇卫生院 one stay in hospital, one discharged and waiting
// for its settlement, one settled today, of members enrolled this year without a stay this year
// (so that the settlement's reckoning and a reprint's agree).
#include "DemoDesk.h"

#include <memory>

#include "desk/uDesk.h"
#include "engine/DemoData.h"

namespace engine {

namespace {

struct TDemoStay {
    int AdmittedDaysAgo;
    const char* Ill;
    std::vector<std::pair<const char*, double>> Lines;  // item and quantity, used the day after admission
};

TDate DaysAgo(int days) { return TDate{Date().Days - days}; }

}  // namespace

void SeedDeskStays(Connection& db)
{
    auto shared = std::shared_ptr<Connection>(&db, [](Connection*) {});
    TEngineDataCtl data(shared);
    int year, month, day;
    DecodeDate(Date(), year, month, day);
    const std::string yearStart = "'" + std::to_string(year) + "-01-01'";
    const TDataPacket members = db.Query(
        " select top 3 m.CoopMedCode,m.IDNo from p_CbNhGrXx m where m.CoopMedCode like '" + std::string(kDemoOrgCode) +
        "%' and exists (select 1 from p_CbNhCbNd c where c.CoopMedCode=m.CoopMedCode and c.IDNo=m.IDNo and c.CbYear=" +
        std::to_string(year) +
        ") and not exists (select 1 from o_CbZyBxDj r where r.CoopMedCode=m.CoopMedCode and"
        " r.IDNo=m.IDNo and (r.OutDate is null or r.OutDate>=" +
        yearStart +
        ")) and not exists (select 1 from"
        " s_CbZyBxDj r where r.CoopMedCode=m.CoopMedCode and r.IDNo=m.IDNo and r.OutDate>=" +
        yearStart +
        ")"
        " order by m.CoopMedCode,m.IDNo ");
    const desk::TClerk clerk{kDemoDeskClerk.UserCode, kDemoDeskClerk.UserName, kDemoOrgCode, kDemoOrgName,
                             kDemoAreaCode};
    const TDemoStay stays[] = {
        {3, "J18.9", {{"X0001", 6}, {"X0003", 4}, {"L0002", 3}, {"B0001", 3}}},
        {4, "I10", {{"X0004", 2}, {"J0001", 1}, {"L0001", 4}, {"B0001", 4}}},
        {6, "K35.9", {{"S0001", 1}, {"X0001", 8}, {"M0001", 6}, {"B0001", 5}}},
    };
    for (size_t i = 0; i < members.RowCount() && i < std::size(stays); ++i) {
        const TDemoStay& s = stays[i];
        const desk::TAdmission admission{members.Cell(i, 0).AsString(),
                                         members.Cell(i, 1).AsString(),
                                         DaysAgo(s.AdmittedDaysAgo),
                                         "ZD" + std::to_string(9001 + i),
                                         "内科",
                                         "刘德明",
                                         s.Ill,
                                         "",
                                         "21",
                                         "GS01"};
        const TRegistrationKey stay = desk::AdmitWithin(data, clerk, admission, Date());
        for (const auto& [item, num] : s.Lines)
            desk::RecordFeeWithin(data, clerk, stay, {item, num, DaysAgo(s.AdmittedDaysAgo - 1)}, Date());
        if (i == 1) desk::RegisterDischargeWithin(data, clerk, stay, Date(), Date());
        if (i == 2) desk::SettleWithin(data, clerk, stay, Date(), desk::ReadStaySums(data, stay), Date());
    }
}

}  // namespace engine
