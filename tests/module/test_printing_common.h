// What the printing tests share: a registration with its settlement, small templates of the
// tests' own that print one "label=value" line per expression, and reading the printed lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/RMReport.h"
#include "support/ModuleTestSupport.h"
#include "test_billmaking_common.h"

namespace mt {

// Lines "label=[expression]" in a title band, or in a detail band over `detailDataset`.
struct TTemplateLines {
    std::vector<std::pair<std::string, std::string>> Title;
    std::string DetailDataset;
    std::vector<std::pair<std::string, std::string>> Detail;
};

inline std::string TextObjects(const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string xml;
    for (size_t i = 0; i < lines.size(); ++i)
        xml += "<text x=\"0\" y=\"" + std::to_string(i * 5) + "\" w=\"180\" h=\"5\">" + lines[i].first + "=" +
               lines[i].second + "</text>";
    return xml;
}

// Writes the template to Module/`name` of the host program's folder.
inline void WriteTemplate(TModuleEnv& env, const std::string& name, const TTemplateLines& lines)
{
    std::filesystem::create_directories(env.Dir.File("Module"));
    std::ofstream out(env.Dir.File("Module/" + name));
    out << "<report name=\"" << name << "\"><page size=\"A4\"/>";
    out << "<title height=\"" << std::max<size_t>(5, lines.Title.size() * 5) << "\">" << TextObjects(lines.Title)
        << "</title>";
    if (!lines.DetailDataset.empty())
        out << "<detaildata dataset=\"" << lines.DetailDataset << "\" height=\"" << lines.Detail.size() * 5 << "\">"
            << TextObjects(lines.Detail) << "</detaildata>";
    out << "</report>";
}

// Every printed line of the last report shown, in print order.
inline std::vector<std::string> PrintedLines(const TScriptedUi& ui)
{
    std::vector<std::string> lines;
    if (ui.Reports.empty()) return lines;
    for (const TRMPage& page : ui.Reports.back().Pages)
        for (const TRMPageItem& item : page.Items) lines.push_back(item.Text);
    return lines;
}

// The value printed after "label=" in the last report; "<none>" when no such line.
inline std::string Printed(const TScriptedUi& ui, const std::string& label)
{
    for (const std::string& line : PrintedLines(ui))
        if (line.rfind(label + "=", 0) == 0) return line.substr(label.size() + 1);
    return "<none>";
}

// A settled stay: the registration, its settlement row and its amounts per fee category.
struct TSettledStay {
    TRegistration Registration;
    std::string LimitDef = "0";
    std::string ExpressionsID = "GS01";
    std::vector<std::pair<std::string, double>> CategoryFees;  // code, Fee (CanFreeFee is 80 %)
    std::string Prefix = "o";                                  // "s": archived
};

inline void AddSettledStay(TFixtureDb& db, const TSettledStay& stay)
{
    const TRegistration& r = stay.Registration;
    const std::string p = stay.Prefix;
    AddRegistration(db, r, p);
    db.Exec("update " + p + "_CbZyBxDj set LimitDef=" + QuotedStr(stay.LimitDef) +
            ",ExpressionsID=" + QuotedStr(stay.ExpressionsID) + " where CoopMedCode=" + QuotedStr(r.CoopMedCode) +
            " and IDNo=" + std::to_string(r.IDNo) + " and DiagNo=" + std::to_string(r.DiagNo));
    const std::map<std::string, Variant> key{
        {"OrgCode", r.OrgCode}, {"CoopMedCode", r.CoopMedCode}, {"IDNo", r.IDNo}, {"DiagNo", r.DiagNo}};
    auto row = key;
    row.insert({{"HospitalName", "卫生院" + r.OrgCode},
                {"HouseHolder", "户主" + r.CoopMedCode},
                {"PatientName", r.PatientName},
                {"Sex", "男"},
                {"BirthDay", "1970-05-06"},
                {"RelationName", "本人"},
                {"Address", "东街1号"},
                {"InDate", r.InDate},
                {"OutDate", r.OutDate},
                {"DayCount", 7},
                {"PatientNo", "Z" + r.CoopMedCode},
                {"IllName", "高血压"},
                {"InHosCount", 1},
                {"Fee", r.TotalFee},
                {"CanFreeFee", r.CanFreeFee},
                {"FreeFee", r.FreeFee},
                {"MzFee", 0.0},
                {"HosFee", r.TotalFee}});
    db.Insert(p + "_CbZyJsb", row);
    for (const auto& [code, fee] : stay.CategoryFees) {
        auto feeRow = key;
        feeRow.insert({{"FeeTypeCode", code}, {"Fee", fee}, {"CanFreeFee", fee * 0.8}, {"FreeFee", fee * 0.5}});
        db.Insert(p + "_CbZyJsMxb", feeRow);
    }
}

// Four top-level fee categories (and sub-categories that never count), household property
// names, formulas.
inline void AddPrintingReferences(TFixtureDb& db)
{
    for (auto [code, name] : {std::pair{"01", "西药费"},
                              {"02", "中药费"},
                              {"0201", "中成药"},
                              {"03", "检查费"},
                              {"04", "治疗费"},
                              {"0401", "手术费"}})
        db.Insert("p_Fylb", {{"FeeTypeCode", code}, {"FeeTypeName", name}});
    for (auto [code, name] : {std::pair{"1", "贫困户"}, {"2", "五保户"}, {"12", "低保户"}})
        db.Insert("p_HomeProperty", {{"PropertyCode", code}, {"PropertyName", name}});
    db.Insert("p_ZyBxGs", {{"ExpressionsId", "GS01"}, {"ExpressionsName", "普通住院补偿方案"}});
}

// The rule of the fixture stays' year at the level of 320101, and the members of `cards`.
inline void AddCompensationRule(TFixtureDb& db, const std::vector<std::string>& cards)
{
    db.Exec("update p_Ylfwdw set OrgLevel='1' where OrgCode='320101'");
    db.Insert("p_ZyBcFa", {{"BcYear", 2024}, {"OrgLevel", "1"}, {"Deductible", 100}, {"Ratio", 0.85}, {"Cap", 3000}});
    for (const std::string& card : cards)
        db.Insert("p_CbNhGrXx", {{"CoopMedCode", card}, {"IDNo", 1}, {"Name", "成员"}});
}
// The fee procedure's print text for a stay of that rule without reimbursable items.
inline const std::string kNothingReimbursableText =
    "可报销费用0.00元，起付线100.00元，补偿比例85%，本次补偿0.00元；封顶线3000.00元，本年此前已补偿0.00元，尚余3000.00元。";

inline void SetHomeProperty(TFixtureDb& db, const std::string& card, int idNo, const Variant& property)
{
    db.Exec("delete from p_CbNhGrXx where CoopMedCode=" + QuotedStr(card));
    db.Insert("p_CbNhGrXx", {{"CoopMedCode", card},
                             {"IDNo", idNo},
                             {"Name", "成员"},
                             {"Address", "东街1号"},
                             {"isHouseHolder", "1"},
                             {"HomeProperty", property}});
}

// Focuses the row of the list with that card number.
inline void FocusCard(TModuleEnv& env, const std::string& list, const std::string& card)
{
    if (TdxTreeListNode* row = RowWith(env.List(list), list + "CoopMedCode", card)) row->SetFocused(true);
}

}  // namespace mt
