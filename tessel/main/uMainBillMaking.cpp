// Tab 2, "报销制单": the discharged registrations without a bill, their ticks and totals,
// the billing institution's code search. Saving and undoing live in uMainSave.cpp.
#include "common/Codes.h"
#include "dialogs/uDjDetail.h"
#include "common/uBillingRights.h"
#include "common/uGridFill.h"
#include "main/uMain.h"
#include "common/uTickedList.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// The ticked lists' fields, and what only this tab shows or keeps for printing.
std::vector<TColumnField> UpFields()
{
    // Each pair is a list column and the dataset field it is filled from: ExpKind takes the
    // query's ExpenseName alias, so renaming an alias in BillMakingSql means changing it here too.
    std::vector<TColumnField> fields = TickedListFields();
    fields.insert(fields.end(), {{"ExpKind", "ExpenseName"},
                                 {"LimitDef", "LimitDef"},
                                 {"Ke", "Ke"},
                                 {"ExpressionsID", "ExpressionsID"}});
    return fields;
}

std::string BillMakingSql()
{
    // Amounts arrive as text with two decimals. isCheck is '2' until CheckerCode1 is set, and an
    // expense kind outside the listed codes gives a null ExpenseName.
    std::string sql =
        " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
        " cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName,"
        " Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2)"
        " as FreeFee,DoctorName,CheckOneFee,InputerCode,InputerName,InterfaceIn,AreaCode,"
        " (case when CheckerCode1 is null then '2' else '1' end) as isCheck,ExpressionsID,LimitDef,Ke,"
        " (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then"
        " '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj"
        "  where BillNo is null and OutDate is not null ";
    // Must be added before the order by, as it extends the where clause.
    if (BillsOnlyGrantedOrgs()) sql += GrantedOrgsClause(17, 20);
    return sql + " order by JsDate ";
}

bool IsSearchKey(uint16_t key, bool boxEmpty)
{
    switch (key) {
    // Return opens the search only from an empty box; with a code already there it does nothing
    // here.
    case VK_RETURN: return boxEmpty;
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_ESCAPE: return false;
    default: return true;
    }
}

std::string DoubledQuotes(const std::string& text)
{
    // QuotedStr doubles inner quotes and adds an outer pair, which is cut off because the caller
    // supplies its own around the % pattern: A'1 becomes 'A''1' and then A''1.
    const std::string quoted = QuotedStr(text);
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

void TfrmMain::RefreshBillMaking()
{
    FSql = BillMakingSql();
    OpenQuery(CDSUp);
    static const std::vector<TColumnField> fields = UpFields();
    FillListFromDataSet(dxTLUp, CDSUp, fields);
    // Without this reset the totals of the former ticks would stand beside the newly loaded rows.
    edtUpNum->SetText("");
    dxCEUpTotal->SetValue(0);
    dxCEUpCanFee->SetValue(0);
    dxCEUpFreeFee->SetValue(0);
}

TTickedList TfrmMain::BillMakingTicks() const
{
    // Only pointers are bundled, so a temporary copy still acts on the real controls.
    return {dxTLUp, dxTLUpCheck, edtUpNum, dxCEUpTotal, dxCEUpCanFee, dxCEUpFreeFee};
}

void TfrmMain::RecalcCheckedTotals() { BillMakingTicks().Recount(); }

void TfrmMain::SetAllChecked(TdxTreeList* list, int column, bool checked)
{
    if (list->Count() == 0) return;
    {
        // The inner block ends the list update before the totals are recounted.
        TListUpdate update(list);
        for (int i = 0; i < list->Count(); ++i)
            list->Items(i)->SetValues(column, checked ? codes::kTicked : codes::kUnticked);
    }
    // Recounts dxTLUp whichever list was passed, so the totals are right only for that list.
    RecalcCheckedTotals();
}

void TfrmMain::dxTLUpCheckToggleClick(TObject*, const std::string& text, TdxCheckBoxState)
{
    BillMakingTicks().Toggle(text);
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
        key = 0;
        return;
    }
    if (!IsSearchKey(key, edtOrgCode->Text().empty())) return;
    CodeSearch->Init();
    CodeSearch->SetTable("p_ylfwdw");
    // Limits the search to codes beginning with the login's area: area 3401 gives like '3401%'.
    CodeSearch->SetWhere(" OrgCode like '" + DoubledQuotes(FAreaCode) + "%'");
    CodeSearch->SetOrderBy("");
    CodeSearch->SetFieldList("OrgCode as 医疗服务单位代码,OrgName as 医疗服务单位名称");
    CodeSearch->SetCustomField("OrgCode");
    CodeSearch->SetCodeType(FuncStorage->GetSRM());
    // For letters and digits the key code equals the character, so pressing A starts the search
    // with "A".
    CodeSearch->SetCode(std::string(1, static_cast<char>(key & 0xFF)));
    CodeSearch->SetPosition(0, -2, 18);
    CodeSearch->Show();
    // Read only after Show, and by the aliases given in SetFieldList; the names must match
    // exactly.
    edtOrgCode->SetText(CodeSearch->GetCodeValue("医疗服务单位代码").AsString());
    edtOrgName->SetText(CodeSearch->GetCodeValue("医疗服务单位名称").AsString());
    // Focusing a control that is hidden or disabled raises an exception, hence the test.
    if (edtOrgCode->CanFocus()) edtOrgCode->SetFocus();
}
