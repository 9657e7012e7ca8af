/*
 * Runs the page where discharged, unbilled registrations are listed, ticked and totalled before
 * they become a bill. Refresh loads the rows through BillMakingSql into the dataset and then the
 * list; Show does this once and adds the bill fields' defaults, which later refreshes leave alone.
 * Bind must run first for clicks and keys to arrive. The ticks and totals live in the components
 * themselves, and TTickedList works on them there.
 */
#include "main/uMainBillMaking.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uBillingRights.h"
#include "common/uGridFill.h"
#include "dialogs/uDjDetail.h"
#include "main/uMain.h"
#include "main/uMainPrint.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// The ticked lists' fields, and what only this tab shows or keeps for printing.
std::vector<TColumnField> UpFields()
{
    std::vector<TColumnField> fields = TickedListFields();
    // Each pair names a list column and the dataset field that fills it, so the second name must
    // be one that BillMakingSql selects.
    fields.insert(
        fields.end(),
        {{"ExpKind", "ExpenseName"}, {"LimitDef", "LimitDef"}, {"Ke", "Ke"}, {"ExpressionsID", "ExpressionsID"}});
    return fields;
}

bool IsSearchKey(uint16_t key, bool boxEmpty)
{
    // Return starts a search only from an empty box, and a bare modifier or Escape never does;
    // whatever is not listed here does.
    switch (key) {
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
    // QuotedStr doubles inner quotes and adds an outer pair, which is cut off so that the caller
    // can append a wildcard inside its own quotes: O'N becomes 'O''N' and then O''N.
    const std::string quoted = QuotedStr(text);
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string BillMakingSql(const std::string& grantedOrgs)
{
    // An ExpenseKind outside the listed codes gives a null ExpenseName, as that case has no else.
    // isCheck is '2' while CheckerCode1 is null and '1' after.
    std::string sql =
        " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
        " cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName,"
        " Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2)"
        " as FreeFee,DoctorName,CheckOneFee,InputerCode,InputerName,InterfaceIn,AreaCode,"
        " (case when CheckerCode1 is null then '2' else '1' end) as isCheck,ExpressionsID,LimitDef,Ke,"
        " (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then"
        " '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj"
        "  where BillNo is null and OutDate is not null ";
    // The clause lands inside the where, so it must bring its own leading "and"; an empty one
    // leaves the list unrestricted.
    return sql + grantedOrgs + " order by JsDate ";
}

TTabSheet* TBillMakingTab::Sheet() const { return UI.TabSheet3; }

void TBillMakingTab::Bind()
{
    UI.dxTLUpCheck->OnToggleClick = [this](TObject* s, const std::string& t, TdxCheckBoxState st) {
        dxTLUpCheckToggleClick(s, t, st);
    };
    UI.dxTLUp->OnDblClick = [this](TObject* s) { dxTLUpDblClick(s); };
    UI.mFeeInfo->OnClick = [this](TObject* s) { dxTLUpDblClick(s); };
    UI.mCheck->OnClick = [this](TObject* s) { mCheckClick(s); };
    UI.mUnCheck->OnClick = [this](TObject* s) { mUnCheckClick(s); };
    UI.edtOrgCode->OnKeyDown = [this](TObject* s, uint16_t& k, int sh) { edtOrgCodeKeyDown(s, k, sh); };
    UI.btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
    UI.btnBack->OnClick = [this](TObject* s) { btnBackClick(s); };
    UI.btnOutFee->OnClick = [this](TObject* s) { btnOutFeeClick(s); };
    UI.btnFeeGs->OnClick = [this](TObject* s) { btnFeeGsClick(s); };
    UI.btnFeeInfo->OnClick = [this](TObject* s) { btnFeeInfoClick(s); };
}

void TBillMakingTab::Show()
{
    Refresh();
    ShowVerticalCaption(UI.LbUp, kBillCaption);
    // The bill fields before the money format, in the order the host is asked.
    UI.edtPrincipal->SetText(FuncStorage->UserName());
    UI.edtOrgCode->SetText(Login().OrgCode);
    UI.edtOrgName->SetText(Login().OrgName);
    UI.dxDEWirte->SetDate(Date());
    DressList(UI.dxTLUp, UI.dxTLUpID);
}

void TBillMakingTab::Refresh()
{
    OpenQueryInto(UI.CDSUp, BillMakingSql(BillsOnlyGrantedOrgs() ? GrantedOrgsClause(17, 20) : std::string()));
    // Built on the first refresh and reused by later ones.
    static const std::vector<TColumnField> fields = UpFields();
    FillListFromDataSet(UI.dxTLUp, UI.CDSUp, fields);
    // Reloading drops the totals of the earlier ticks; they are reset here directly, without a
    // recount.
    UI.edtUpNum->SetText("");
    UI.dxCEUpTotal->SetValue(0);
    UI.dxCEUpCanFee->SetValue(0);
    UI.dxCEUpFreeFee->SetValue(0);
}

TTickedList TBillMakingTab::Ticks() const
{
    return {UI.dxTLUp, UI.dxTLUpCheck, UI.edtUpNum, UI.dxCEUpTotal, UI.dxCEUpCanFee, UI.dxCEUpFreeFee};
}

void TBillMakingTab::SetAllChecked(bool checked)
{
    TdxTreeList* list = UI.dxTLUp;
    if (list->Count() == 0) return;
    {
        // The inner block ends the list update before the totals are recounted.
        TListUpdate update(list);
        const int column = UI.dxTLUpCheck->Index();
        for (int i = 0; i < list->Count(); ++i)
            list->Items(i)->SetValues(column, checked ? codes::kTicked : codes::kUnticked);
    }
    // The ticks were written straight into the cells, so the totals are counted once for the whole
    // list.
    Ticks().Recount();
}

void TBillMakingTab::dxTLUpCheckToggleClick(TObject*, const std::string& text, TdxCheckBoxState)
{
    Ticks().Toggle(text);
}

void TBillMakingTab::mCheckClick(TObject*) { SetAllChecked(true); }

void TBillMakingTab::mUnCheckClick(TObject*) { SetAllChecked(false); }

void TBillMakingTab::dxTLUpDblClick(TObject*)
{
    // With no row focused, neither the double click nor the menu item does anything.
    if (TdxTreeListNode* node = UI.dxTLUp->FocusedNode()) ShowDjDetail(RegistrationKeyOf(UI.dxTLUp, node));
}

void TBillMakingTab::btnOutFeeClick(TObject*) { FWindow.Printing().PrintSettlementSheet(UI.dxTLUp, 1); }
void TBillMakingTab::btnFeeGsClick(TObject*) { FWindow.Printing().PrintApprovalForm(UI.dxTLUp, 1); }
void TBillMakingTab::btnFeeInfoClick(TObject*) { FWindow.Printing().PrintFeeList(UI.dxTLUp, 1); }

void TBillMakingTab::edtOrgCodeKeyDown(TObject*, uint16_t& key, int)
{
    TEdit* edtOrgCode = UI.edtOrgCode;
    // Zeroing the key swallows it, so the code cannot be deleted character by character and stay
    // beside another institution's name.
    if (key == VK_DELETE || key == VK_BACK) {
        key = 0;
        return;
    }
    if (!IsSearchKey(key, edtOrgCode->Text().empty())) return;
    CodeSearch->Init();
    CodeSearch->SetTable("p_ylfwdw");
    // An AreaCode of 3301 gives OrgCode like '3301%', which limits the search to codes starting
    // with it.
    CodeSearch->SetWhere(" OrgCode like '" + DoubledQuotes(Login().AreaCode) + "%'");
    CodeSearch->SetOrderBy("");
    CodeSearch->SetFieldList("OrgCode as 医疗服务单位代码,OrgName as 医疗服务单位名称");
    CodeSearch->SetCustomField("OrgCode");
    CodeSearch->SetCodeType(FuncStorage->GetSRM());
    // The pressed key seeds the search. For letters and digits the virtual key code equals the
    // character, so the A key (0x41) gives "A", with or without Shift.
    CodeSearch->SetCode(std::string(1, static_cast<char>(key & 0xFF)));
    CodeSearch->SetPosition(0, -2, 18);
    CodeSearch->Show();
    // The values are fetched by the aliases set in SetFieldList, so both places must change
    // together.
    edtOrgCode->SetText(CodeSearch->GetCodeValue("医疗服务单位代码").AsString());
    UI.edtOrgName->SetText(CodeSearch->GetCodeValue("医疗服务单位名称").AsString());
    if (edtOrgCode->CanFocus()) edtOrgCode->SetFocus();
}
