// Tab 2, "报销制单": the discharged registrations without a bill, their ticks and totals,
// the billing institution's code search. Saving and undoing live in uMainSave.cpp.
#include "common/Codes.h"
#include "dialogs/uDjDetail.h"
#include "main/uGridFill.h"
#include "main/uMain.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// Each pair is a list column's name suffix, then the field of BillMakingSql's result that fills
// it. {"ExpKind", "ExpenseName"} puts ExpenseName into the column named list name + "ExpKind". A
// field named here must be in that select list, or the fill raises an error before it clears the
// list.
constexpr TColumnField kUpFields[] = {
    {"CoopMedCode", "CoopMedCode"}, {"IDNo", "IDNo"},
    {"PatientName", "PatientName"}, {"HouseHolder", "HouseHolder"},
    {"Sex", "Sex"},                 {"Age", "Age"},
    {"ExpKind", "ExpenseName"},     {"OrgCode", "OrgCode"},
    {"InDate", "InDate"},           {"IllCode", "IllCode"},
    {"IllName", "IllName"},         {"TotalFee", "TotalFee"},
    {"CanFee", "CanFreeFee"},       {"FreeFee", "FreeFee"},
    {"DoctName", "DoctorName"},     {"InputerCode", "InputerCode"},
    {"InputerName", "InputerName"}, {"HospCode", "HospitalCode"},
    {"HospName", "HospitalName"},   {"Interface", "InterfaceIn"},
    {"AreaCode", "AreaCode"},       {"OutDate", "OutDate"},
    {"DayCount", "DayCount"},       {"PatientNo", "PatientNo"},
    {"DiagNo", "DiagNo"},           {"LimitDef", "LimitDef"},
    {"Ke", "Ke"},                   {"ExpressionsID", "ExpressionsID"},
};

std::string BillMakingSql()
{
    // Str(x,15,2) pads on the left to 15 characters, so 1234.5 arrives as eight blanks and
    // "1234.50"; MoneyOf trims this before converting. A null amount stays null.
    std::string sql =
        " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
        " cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName,"
        " Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2)"
        " as FreeFee,DoctorName,CheckOneFee,InputerCode,InputerName,InterfaceIn,AreaCode,"
        " (case when CheckerCode1 is null then '2' else '1' end) as isCheck,ExpressionsID,LimitDef,Ke,"
        " (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then"
        " '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj"
        "  where BillNo is null and OutDate is not null ";
    // "2" limits the list to institutions granted to the user through the rights tables; with
    // another value the query has no institution filter. The condition has to be added before the
    // order by clause.
    if (FuncStorage->CustomParam("isBillAll").AsString() == "2")
        sql += std::string(" and OrgCode in (select OrgCode ") +
               "                 from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList d " +
               "                 where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode " +
               "                    and b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode" +
               "                    and b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1' " +
               "                    and a.UserCode=" + QuotedStr(FuncStorage->UserID()) +
               "                    and b.RightCode=" + QuotedStr(FuncStorage->CustomParam("RightCode").AsString()) +
               ")";
    return sql + " order by JsDate ";
}

// A registration without an amount has an empty money text; it adds nothing.
double MoneyOf(const TdxTreeListNode* node, int column)
{
    const std::string text = Trim(node->Strings(column));
    return text.empty() ? 0.0 : StrToFloat(text);
}

// Decides whether a key pressed in the institution box opens the code search. Shift, Ctrl and Alt
// send a key-down of their own, so without these cases Shift+A would open the search at the Shift.
// Return opens it while the box is empty.
bool IsSearchKey(uint16_t key, bool boxEmpty)
{
    switch (key) {
    case VK_RETURN: return boxEmpty;
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_ESCAPE: return false;
    default: return true;
    }
}

// Doubles the quotes but drops the outer pair, for text placed inside a longer SQL literal: O'B is
// quoted as 'O''B' and returned as O''B.
std::string DoubledQuotes(const std::string& text)
{
    const std::string quoted = QuotedStr(text);
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

void TfrmMain::RefreshBillMaking()
{
    FSql = BillMakingSql();
    OpenQuery(CDSUp);
    FillListFromDataSet(dxTLUp, CDSUp, kUpFields);
    // The new rows have no sums yet, and RecalcCheckedTotals leaves the boxes alone when the list
    // is empty, so old totals must be cleared here.
    edtUpNum->SetText("");
    dxCEUpTotal->SetValue(0);
    dxCEUpCanFee->SetValue(0);
    dxCEUpFreeFee->SetValue(0);
}

// Sums the ticked rows afresh from the cells on each call, so a tick must be written to its node
// before this runs.
void TfrmMain::RecalcCheckedTotals()
{
    if (dxTLUp->Count() == 0) return;
    const int tick = dxTLUpCheck->Index();
    const int totalFee = ColumnIndex(dxTLUp, "TotalFee");
    const int canFee = ColumnIndex(dxTLUp, "CanFee");
    const int freeFee = ColumnIndex(dxTLUp, "FreeFee");
    int count = 0;
    double total = 0, canFree = 0, free = 0;
    for (int i = 0; i < dxTLUp->Count(); ++i) {
        const TdxTreeListNode* node = dxTLUp->Items(i);
        if (node->Strings(tick) != codes::kTicked) continue;
        ++count;
        total += MoneyOf(node, totalFee);
        canFree += MoneyOf(node, canFee);
        free += MoneyOf(node, freeFee);
    }
    edtUpNum->SetText(IntToStr(count));
    dxCEUpTotal->SetValue(total);
    dxCEUpCanFee->SetValue(canFree);
    dxCEUpFreeFee->SetValue(free);
}

void TfrmMain::SetAllChecked(TdxTreeList* list, int column, bool checked)
{
    if (list->Count() == 0) return;
    {
        // The block ends the list update before the totals are calculated.
        TListUpdate update(list);
        for (int i = 0; i < list->Count(); ++i)
            list->Items(i)->SetValues(column, checked ? codes::kTicked : codes::kUnticked);
    }
    RecalcCheckedTotals();
}

void TfrmMain::dxTLUpCheckToggleClick(TObject*, const std::string& text, TdxCheckBoxState)
{
    TdxTreeListNode* node = dxTLUp->FocusedNode();
    if (!node) return;
    // Any text other than the ticked value is stored as unticked, so the cell holds one of the two
    // codes that the totals compare with.
    node->SetValues(dxTLUpCheck->Index(), text == codes::kTicked ? codes::kTicked : codes::kUnticked);
    RecalcCheckedTotals();
}

void TfrmMain::mCheckClick(TObject*) { SetAllChecked(dxTLUp, dxTLUpCheck->Index(), true); }

void TfrmMain::mUnCheckClick(TObject*) { SetAllChecked(dxTLUp, dxTLUpCheck->Index(), false); }

void TfrmMain::dxTLUpDblClick(TObject*)
{
    if (TdxTreeListNode* node = dxTLUp->FocusedNode()) ShowDjDetail(RegistrationKeyOf(dxTLUp, node));
}

void TfrmMain::edtOrgCodeKeyDown(TObject*, uint16_t& key, int)
{
    if (key == VK_DELETE || key == VK_BACK) {
        // Zeroing the key swallows it, so Delete and Backspace leave the code and its name
        // unchanged.
        key = 0;
        return;
    }
    if (!IsSearchKey(key, edtOrgCode->Text().empty())) return;
    CodeSearch->Init();
    CodeSearch->SetTable("p_ylfwdw");
    // A prefix match: area 3301 finds the institutions whose code starts with 3301.
    CodeSearch->SetWhere(" OrgCode like '" + DoubledQuotes(FAreaCode) + "%'");
    CodeSearch->SetOrderBy("");
    // The captions after "as" are also the keys by which GetCodeValue reads the chosen row below,
    // so both places must change together.
    CodeSearch->SetFieldList("OrgCode as 医疗服务单位代码,OrgName as 医疗服务单位名称");
    CodeSearch->SetCustomField("OrgCode");
    CodeSearch->SetCodeType(FuncStorage->GetSRM());
    // For letters and digits the key code equals the capital letter's or digit's character: 65
    // starts the search with "A".
    CodeSearch->SetCode(std::string(1, static_cast<char>(key & 0xFF)));
    CodeSearch->SetPosition(0, -2, 18);
    CodeSearch->Show();
    edtOrgCode->SetText(CodeSearch->GetCodeValue("医疗服务单位代码").AsString());
    edtOrgName->SetText(CodeSearch->GetCodeValue("医疗服务单位名称").AsString());
    // SetFocus raises an error on a disabled or hidden control, hence the test.
    if (edtOrgCode->CanFocus()) edtOrgCode->SetFocus();
}
