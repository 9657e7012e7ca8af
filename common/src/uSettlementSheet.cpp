#include "common/uSettlementSheet.h"

#include "common/Query.h"
#include "common/uServices.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

constexpr const char* kOrdinaryHousehold = "一般农户";

std::string KeyWhere(const TRegistrationKey& key, const TKeyBlanks& blanks = {})
{
    return " where " + KeyCondition(key, blanks);
}

// The stay's own settlement date, which a reprint must show rather than the day of printing.
std::string SettlementDateColumn(const std::string& prefix, const TRegistrationKey& key)
{
    return " (select convert(varchar(10),JsDate,126) from " + prefix + "_CbZyBxDj " + KeyWhere(key) + ") as JsDate ";
}

void ApplyFilter(TClientDataSet* dataSet, const std::string& filter)
{
    dataSet->SetFiltered(false);
    dataSet->SetFilter(filter);
    dataSet->SetFiltered(true);
}

}  // namespace

void NewSettlementSheetParts(TComponent* owner, TSettlementSheetParts& parts)
{
    for (auto [dataSet, name] : {std::pair{&parts.CDSTmp, "CDSTmp"},
                                 {&parts.CDSPrint, "CDSPrint"},
                                 {&parts.CDSPrintFee, "CDSPrintFee"},
                                 {&parts.CDSHomeProperty, "CDSHomeProperty"}})
        *dataSet = NewComponent<TClientDataSet>(owner, name);
    parts.RMDBDataSet1 = NewComponent<TRMDBDataSet>(owner, "RMDBDataSet1");
    parts.RMDBDataSet1->SetDataSet(parts.CDSPrint);
    parts.RMReport2 = NewComponent<TRMReport>(owner, "RMReport2");
    parts.RMReport2->SetDataset(parts.RMDBDataSet1);
    parts.RMReport2->OnGetValue = [&parts](const std::string& n, Variant& v) { SettlementVariable(parts, n, v); };
}

std::string ReportTemplatePath(const char* name) { return Application->ExeFolder() + "Module/" + name; }

const char* FamilyPrefix(int type) { return type == 1 ? "o" : "s"; }

std::string SettlementSheetSql(const std::string& prefix, const TRegistrationKey& key, const std::string& homeProperty)
{
    return " select CoopMedCode,HospitalName,HouseHolder,PatientName,Sex,convert(varchar(10),BirthDay,126) as BirthDay,"
           " RelationName,Address,convert(varchar(10),InDate,126) as InDate,convert(varchar(10),OutDate,126) as OutDate,"
           " DayCount,PatientNo,IllName,InHosCount,Fee,CanFreeFee,FreeFee,MzFee,HosFee," +
           QuotedStr(homeProperty) + " as HomeProperty," + SettlementDateColumn(prefix, key) + " from " + prefix +
           "_CbZyJsb " + KeyWhere(key);
}

std::string HomePropertyWords(TSettlementSheetParts& parts, const TRegistrationKey& key)
{
    TClientDataSet member(nullptr);
    OpenQueryInto(&member, " select HomeProperty from p_CbNhGrXx  where CoopMedCode=" + QuotedStr(key.CoopMedCode) +
                               " and IDNo=" + key.SqlIDNo());
    const std::string memberCodes = member.FieldByName("HomeProperty").AsString();
    if (memberCodes.empty()) return kOrdinaryHousehold;
    TClientDataSet* CDSHomeProperty = parts.CDSHomeProperty;
    OpenQueryInto(CDSHomeProperty, " select PropertyCode,PropertyName from p_HomeProperty ");
    std::string words;
    for (CDSHomeProperty->First(); !CDSHomeProperty->Eof(); CDSHomeProperty->Next())
        if (memberCodes.find(CDSHomeProperty->FieldByName("PropertyCode").AsString()) != std::string::npos)
            words += CDSHomeProperty->FieldByName("PropertyName").AsString() + "/";
    if (!words.empty()) words.pop_back();
    return words;
}

void OpenSettledFees(TSettlementSheetParts& parts, const std::string& prefix, const TRegistrationKey& key)
{
    OpenQueryInto(parts.CDSPrintFee, " select FeeTypeCode,Fee,CanFreeFee,FreeFee  from " + prefix + "_CbZyJsMxb " +
                                         KeyWhere(key, {.IDNoColumn = "IDNO"}));
}

void OpenTopFeeTypes(TSettlementSheetParts& parts, int connStyle)
{
    OpenQueryInto(
        parts.CDSTmp,
        connStyle == 1
            ? " select FeeTypeCode,FeeTypeName from p_fylb where len(feetypecode)=2 order by FeeTypeCode "
            : " select FeeTypeCode,FeeTypeName from p_fylb where length(feetypecode)=2 order by FeeTypeCode ");
}

bool HasSettlement(TSettlementSheetParts& parts, const char* form)
{
    if (parts.CDSPrint->RecordCount() > 0) return true;
    FuncStorage->Alert(std::string("该住院登记没有出院结算记录，未打印") + form + "。请先办理出院结算。");
    return false;
}

void PrintSettlementSheet(TSettlementSheetParts& parts, const TRegistrationKey& key, int type, int connStyle)
{
    parts.RMReport2->LoadFromFile(ReportTemplatePath("结算单.rmf"));
    const std::string homeProperty = HomePropertyWords(parts, key);
    const std::string prefix = FamilyPrefix(type);
    OpenQueryInto(parts.CDSPrint, SettlementSheetSql(prefix, key, homeProperty));
    if (!HasSettlement(parts, "出院结算单")) return;
    OpenSettledFees(parts, prefix, key);
    OpenTopFeeTypes(parts, connStyle);
    parts.RMReport2->ShowReport();
}

// A form has more category rows than a scheme may have categories: past the last one a row
// prints empty, so that the column still adds up to the total.
void SettlementVariable(TSettlementSheetParts& parts, const std::string& name, Variant& value)
{
    if (name.empty() || name[0] != 'F') return;
    TClientDataSet* CDSTmp = parts.CDSTmp;
    TClientDataSet* CDSPrintFee = parts.CDSPrintFee;
    const size_t digitsAt = name.size() < 2 ? 0 : name.size() - 2;
    const int ordinal = StrToInt(name.substr(digitsAt));
    if (ordinal > CDSTmp->RecordCount()) return;
    CDSTmp->First();
    CDSTmp->MoveBy(ordinal - 1);
    const std::string feeTypeCode = CDSTmp->FieldByName("FeeTypeCode").AsString();
    const std::string feeTypeName = CDSTmp->FieldByName("FeeTypeName").AsString();
    const std::string base = name.substr(0, digitsAt);
    if (UpperCase(base) == "FTYPE") {
        value = feeTypeName;
        return;
    }
    ApplyFilter(CDSPrintFee, "FeeTypeCode=" + QuotedStr(feeTypeCode));
    if (CDSPrintFee->RecordCount() == 0) return;
    CDSPrintFee->First();
    const double fee = CDSPrintFee->FieldByName("Fee").AsFloat();
    const double canFreeFee = CDSPrintFee->FieldByName("CanFreeFee").AsFloat();
    if (base == "FCFee")
        value = canFreeFee;
    else if (base == "FUFee")
        value = fee - canFreeFee;
    else if (base == "FTFee")
        value = fee;
}
