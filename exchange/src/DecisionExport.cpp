/*
 * Walks the stays that have an archived bill and, for each, runs a second query for its fee lines.
 * CSV rows go out as the lines are read, while the FHIR form is collected in memory and written as
 * one Bundle after the last stay. The JSON objects are built in both modes, but dumped only for a
 * ".json" path. Struck-off amounts are taken out of the eligible amount and also reported by
 * themselves with their reason.
 */
#include "exchange/DecisionExport.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "desk/uDeskRead.h"
#include "exchange/ImportReport.h"

namespace exchange {

namespace {

using nlohmann::json;

constexpr const char* kAdjudication = "http://terminology.hl7.org/CodeSystem/adjudication";
// HL7's adjudication codes have none for a strike-off, so that entry goes out under a system of
// its own.
constexpr const char* kStruckOff = "urn:mhosp:adjudication";

json Money(double amount) { return {{"value", desk::Cents(amount)}, {"currency", "CNY"}}; }

json Adjudication(const char* system, const char* code, double amount)
{
    // json::array keeps the one coding a list, where plain braces around a single value can be
    // read as that value itself.
    return {{"category", {{"coding", json::array({{{"system", system}, {"code", code}}})}}}, {"amount", Money(amount)}};
}

// The alias brings its own dot: "r." gives "r.OrgCode=". The clause is left open at its end, so
// callers can append conditions or an order.
std::string Where(const TRegistrationKey& k, const char* alias)
{
    const std::string a = alias;
    return " where " + a + "OrgCode=" + QuotedStr(k.OrgCode) + " and " + a + "CoopMedCode=" + QuotedStr(k.CoopMedCode) +
           " and " + a + "IDNo=" + k.SqlIDNo() + " and " + a + "DiagNo=" + k.SqlDiagNo();
}

}  // namespace

int ExportDecisions(IDataCtl& db, const std::string& orgCode, TDate since, const std::string& path)
{
    // The ending is compared case by case: a path ending in ".JSON" gets CSV.
    const bool fhir = path.size() > 5 && path.substr(path.size() - 5) == ".json";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception("无法写入文件" + path + "。");
    if (!fhir)
        out << "\xEF\xBB\xBF"
            << "机构编码,住院号,医疗证号,个人序号,入院日期,行号,医院项目编码,项目编码,申报金额,可补偿金额,核减金额,核减原因,补偿金额\n";
    // The inner join on bill code and number leaves out stays without a row in s_CbZyZdb. The date
    // test includes `since` itself.
    desk::TRows stays(
        db, " select a.OrgCode,a.CoopMedCode,a.IDNo,a.DiagNo,a.PatientNo,convert(varchar(10),a.InDate,126) as InDate,"
            "a.TotalFee,a.FreeFee,a.BillCode,a.BillNo from s_CbZyBxDj a join s_CbZyZdb b on b.BillCode=a.BillCode"
            " and b.BillNo=a.BillNo where a.OrgCode=" +
                QuotedStr(orgCode) + " and b.WriteDate>=" + QuotedStr(DateToStr(since)) +
                " order by a.CoopMedCode,a.IDNo,a.DiagNo ");
    // Started as an array because a default json value is null, and an export without stays must
    // still give an empty list.
    json entries = json::array();
    int count = 0;
    for (stays->First(); !stays->Eof(); stays->Next(), ++count) {
        const TRegistrationKey k{stays.Text("OrgCode"), stays.Text("CoopMedCode"), stays.Text("IDNo"),
                                 stays.Text("DiagNo")};
        // The left join keeps fee lines that have no hospital item beside them. max(r.Reason)
        // yields one value however many reasons a line has, so a line is neither repeated nor its
        // amounts counted twice.
        desk::TRows lines(
            db, " select a.FeeNo,a.ItemCode,a.Fee,a.CanFreeFee,isnull(a.KnockOffFee,0) as KnockOffFee,"
                "h.HisItemCode,(select max(r.Reason) from o_CbZyBxDjZbReason r" +
                    Where(k, "r.") +
                    " and r.FeeNo=a.FeeNo) as Reason from s_CbZyBxDjZb a left join o_CbZyBxDjZbHis h on"
                    " h.OrgCode=a.OrgCode and h.CoopMedCode=a.CoopMedCode and h.IDNo=a.IDNo and h.DiagNo=a.DiagNo"
                    " and h.FeeNo=a.FeeNo" +
                    Where(k, "a.") + " order by a.FeeNo ");
        json items = json::array();
        for (lines->First(); !lines->Eof(); lines->Next()) {
            // With CanFreeFee 80 and KnockOffFee 30, the line is reported as 50 eligible and 30
            // struck off.
            const double fee = lines.Number("Fee"), eligible = lines.Number("CanFreeFee") - lines.Number("KnockOffFee");
            json adjudication = json::array(
                {Adjudication(kAdjudication, "submitted", fee), Adjudication(kAdjudication, "eligible", eligible)});
            if (lines.Number("KnockOffFee") != 0) {
                json struck = Adjudication(kStruckOff, "struckoff", lines.Number("KnockOffFee"));
                struck["reason"] = {{"text", lines.Text("Reason")}};
                adjudication.push_back(struck);
            }
            items.push_back({{"itemSequence", lines.Whole("FeeNo")}, {"adjudication", adjudication}});
            // The last column repeats the whole stay's compensation on each of its lines, so it
            // must not be summed over lines. A stay without fee lines gives no CSV row but still
            // counts in the result.
            if (!fhir)
                out << k.OrgCode << ',' << stays.Text("PatientNo") << ',' << k.CoopMedCode << ',' << k.IDNo << ','
                    << stays.Text("InDate") << ',' << lines.Whole("FeeNo") << ',' << lines.Text("HisItemCode") << ','
                    << lines.Text("ItemCode") << ',' << desk::SqlMoney(fee) << ',' << desk::SqlMoney(eligible) << ','
                    << desk::SqlMoney(lines.Number("KnockOffFee")) << ',' << CsvField(lines.Text("Reason")) << ','

                    << desk::SqlMoney(stays.Number("FreeFee")) << '\n';
        }
        json response = {
            {"resourceType", "ClaimResponse"},
            {"status", "active"},
            {"type",
             {{"coding", json::array({{{"system", "http://terminology.hl7.org/CodeSystem/claim-type"},
                                       {"code", "institutional"}}})}}},
            {"use", "claim"},
            {"patient", {{"identifier", {{"value", k.CoopMedCode + "/" + k.IDNo}}}}},
            {"created", DateToStr(Date())},
            {"insurer", {{"display", "新型农村合作医疗"}}},
            {"requestor", {{"identifier", {{"value", k.OrgCode}}}}},
            {"request", {{"identifier", {{"value", stays.Text("PatientNo")}}}}},
            {"outcome", "complete"},
            {"disposition", "已审核归档（单据" + stays.Text("BillCode") + "-" + stays.Text("BillNo") + "）"},
            {"item", items},
            {"total", json::array({Adjudication(kAdjudication, "submitted", stays.Number("TotalFee")),
                                   Adjudication(kAdjudication, "benefit", stays.Number("FreeFee"))})},
            {"payment",
             {{"type",
               {{"coding", json::array({{{"system", "http://terminology.hl7.org/CodeSystem/ex-paymenttype"},
                                         {"code", "complete"}}})}}},
              {"amount", Money(stays.Number("FreeFee"))}}}};
        entries.push_back({{"resource", response}});
    }
    if (fhir) out << json{{"resourceType", "Bundle"}, {"type", "collection"}, {"entry", entries}}.dump(1) << "\n";
    if (!out) throw Exception("写入文件" + path + "失败。");
    return count;
}

}  // namespace exchange
