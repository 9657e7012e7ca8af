// The discharge settlement sheet ("Module/结算单.rmf") of a stay, and the fee-category variables
// that it and the approval form print: what the billing module prints from its tabs and the
// inpatient desk prints at once after a settlement. Type 1 reads the working tables, 2 the archive.
#pragma once

#include <string>

#include "common/uRegistration.h"
#include "platform/Classes.h"
#include "platform/DBClient.h"
#include "platform/RMReport.h"
#include "platform/Variant.h"

// The window's components a sheet is built with, named as the billing window names them.
struct TSettlementSheetParts {
    TClientDataSet* CDSTmp = nullptr;       // the top-level fee categories the variables read
    TClientDataSet* CDSPrint = nullptr;     // the report dataset
    TClientDataSet* CDSPrintFee = nullptr;  // the settlement's amounts per category
    TClientDataSet* CDSHomeProperty = nullptr;
    TRMReport* RMReport2 = nullptr;
    TRMDBDataSet* RMDBDataSet1 = nullptr;  // CDSPrint
};
// Creates the parts, owned by `owner`, the report's variables answered by SettlementVariable.
void NewSettlementSheetParts(TComponent* owner, TSettlementSheetParts& parts);

// "Module/" + name in the host program's folder.
std::string ReportTemplatePath(const char* name);
// "o" for the working tables (Type 1), "s" for the archive.
const char* FamilyPrefix(int type);

// The sheet's row of the stay; `homeProperty` in words.
std::string SettlementSheetSql(const std::string& prefix, const TRegistrationKey& key, const std::string& homeProperty);
// The names of the member's household property categories joined by "/", "一般农户" when the
// member has none or no record. A code inside another code matches both (1 inside 12).
std::string HomePropertyWords(TSettlementSheetParts& parts, const TRegistrationKey& key);
// The settlement's amounts per category into CDSPrintFee.
void OpenSettledFees(TSettlementSheetParts& parts, const std::string& prefix, const TRegistrationKey& key);
// The top-level fee categories in code order into CDSTmp (`len` when connStyle is 1).
void OpenTopFeeTypes(TSettlementSheetParts& parts, int connStyle);
// A form of a stay that was never settled would print with its particulars and amounts blank:
// false, with the clerk told so, when CDSPrint holds no settlement.
bool HasSettlement(TSettlementSheetParts& parts, const char* form);
// Loads the template, fills the three datasets and shows the report; nothing for a stay not settled.
void PrintSettlementSheet(TSettlementSheetParts& parts, const TRegistrationKey& key, int type, int connStyle);
// F + what + nn: the nn-th top-level fee category of CDSTmp: FTYPEnn its name, FCFeenn, FUFeenn,
// FTFeenn its settled amounts; any other name is left to the report engine.
void SettlementVariable(TSettlementSheetParts& parts, const std::string& name, Variant& value);
