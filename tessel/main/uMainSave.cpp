// Tab 2's two changes: saving the ticked registrations as a new bill, and putting the ticked
// registrations back into hospital.
#include <algorithm>
#include <limits>

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uChecks.h"
#include "common/uClerkInput.h"
#include "common/uGridFill.h"
#include "common/uTransaction.h"
#include "common/uWriteScopes.h"
#include "main/uMain.h"
#include "main/uMainBillMaking.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// The checks for stays billed or put back into hospital, or another clerk meanwhile, can leave
// none of the ticked registrations.
constexpr const char* kNothingLeftToBill = "当前选择记录均已被制单或退单，没有可制单的记录！";

class ENothingToBill : public Exception {
public:
    ENothingToBill() : Exception(kNothingLeftToBill) {}
};

// A signature is printed on the bill: tabs, line breaks and NULs have no place in it.
bool HoldsControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string KeyWhere(const TRegistrationKey& key)
{
    return " where " + KeyCondition(key, {.BeforeCoopMedCode = "   and "});
}

// Settlement rows stay with a stay that a bill has taken meanwhile.
std::string UnlessBilled(const TRegistrationKey& key)
{
    return " and not exists (select 1 from o_CbZyBxDj " + KeyWhere(key) + " and BillNo is not null)";
}

// The stays that a change of the ticked ones leaves out, with what the clerk is told of them.
constexpr const char* kChangedMeanwhileHead =
    " select OrgCode,CoopMedCode,IDNO,DiagNo,PatientName  from o_CbZyBxDj  where (";
constexpr const char* kReadmittedMeanwhileHead =
    " select OrgCode,CoopMedCode,IDNo,DiagNo,PatientName  from o_CbZyBxDj  where (";

}  // namespace

std::string GreatestBillNoSql(const std::string& billCode)
{
    return " select max(BillNo) as BillNo  from  (         select isnull(max(BillNo),0) as"
           " BillNo          from o_CbZyZdb          where BillCode=" +
           QuotedStr(billCode) + "         union all " + "         select isnull(max(BillNo),0) as BillNo " +
           "         from s_CbZyZdb " + "         where BillCode=" + QuotedStr(billCode) + ") a";
}

std::string BilledMeanwhileSql(const TSelectionCondition& ticked)
{
    return kChangedMeanwhileHead + ticked.Text() + ") and BillCode is not null";
}

std::string ReadmittedMeanwhileSql(const TSelectionCondition& ticked)
{
    return kReadmittedMeanwhileHead + ticked.Text() + ") and OutDate is null ";
}

std::string DischargedAfterSql(const TSelectionCondition& ticked, const std::string& writeDate)
{
    return " select CoopMedCode from o_CbZyBxDj  where (" + ticked.Text() + ")" +
           "  and convert(varchar(10),OutDate,126) > " + QuotedStr(writeDate);
}

std::string InsertBillSql(const TNewBill& bill, const std::string& stays)
{
    return " insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,"
           "                       CheckFee,CheckStatus,PrincipalName)  select " +
           QuotedStr(bill.BillCode) + "," + bill.BillNo + "," + QuotedStr(bill.BillName) + " ," +
           QuotedStr(bill.WriteDate) + ",sum(isnull(TotalFee,0)),sum(isnull(CanFreeFee,0))" + ",0,0,1," +
           QuotedStr(bill.Principal) + " from o_CbZyBxDj where " + stays;
}

std::string LinkStaysSql(const TNewBill& bill, const std::string& stays)
{
    return " update o_CbZyBxDj  set BillCode =" + QuotedStr(bill.BillCode) + ",BillNo=" + bill.BillNo + " where " +
           stays;
}

std::vector<std::string> UndoDischargeSqls(const TRegistrationKey& key)
{
    return {
        " update o_cbzybxdj  set OutDate=null,DayCount=null,JsDate=null " + KeyWhere(key) +
            " and BillNo is null and OutDate is not null",
        " delete from o_CbZyJsMxb  where CoopMedCode=" + QuotedStr(key.CoopMedCode) + "   and IDNo=" + key.SqlIDNo() +
            " and DiagNo=" + key.SqlDiagNo() + "   and OrgCode=" + QuotedStr(key.OrgCode) + UnlessBilled(key),
        " delete from o_CbZyJsb " + KeyWhere(key) + UnlessBilled(key),
    };
}

std::string TBillMakingTab::GetNextBillNo(const std::string& billCode)
{
    const int64_t greatest = OpenRows(GreatestBillNoSql(billCode))->FieldByName("BillNo").AsInteger();
    if (greatest == std::numeric_limits<int64_t>::max())
        throw Exception("单据号已达最大值 " + IntToStr(greatest) + "，不能再编号！");
    return IntToStr(greatest + 1);
}

// The fill-in date must also read as yyyy-mm-dd: the statements compare and store its text.
bool TBillMakingTab::CheckBillFields()
{
    TDate date;
    const std::string writeDate = UI.dxDEWirte->Text();
    if (!TryStrToDate(writeDate, date) || DateToStr(date) != writeDate) {
        FuncStorage->Alert("填表日期有误，请重新输入！");
        UI.dxDEWirte->SetFocus();
        return false;
    }
    if (Trim(UI.edtPrincipal->Text()).empty()) {
        FuncStorage->Alert("责任签名不能为空，请重新输入！");
        UI.edtPrincipal->SetFocus();
        return false;
    }
    if (HoldsControlCharacter(UI.edtPrincipal->Text())) {
        FuncStorage->Alert("责任签名含有控制字符，请重新输入！");
        UI.edtPrincipal->SetFocus();
        return false;
    }
    if (Trim(UI.edtOrgCode->Text()).empty()) {
        FuncStorage->Alert("制单医疗机构不能为空，请重新输入！");
        if (UI.edtOrgCode->CanFocus()) UI.edtOrgCode->SetFocus();
        return false;
    }
    return FitTheirColumns();
}

bool TBillMakingTab::FitTheirColumns()
{
    const struct {
        TEdit* Edit;
        const char* Caption;
        size_t Width;
    } fields[] = {{UI.edtPrincipal, "责任签名", codes::kPrincipalNameWidth},
                  {UI.edtOrgCode, "制单医疗机构代码", codes::kBillCodeWidth},
                  {UI.edtOrgName, "制单医疗机构名称", codes::kBillNameWidth}};
    for (const auto& field : fields) {
        if (CharacterCount(field.Edit->Text()) <= field.Width) continue;
        FuncStorage->Alert(std::string(field.Caption) + "不能超过 " + std::to_string(field.Width) +
                           " 个字符，请重新输入！");
        if (field.Edit->CanFocus()) field.Edit->SetFocus();
        return false;
    }
    return true;
}

// Takes the registrations that `sql` finds out of the condition and asks whether to go on
// without them; true when nothing was found or the user said Yes.
bool TBillMakingTab::LeaveOutChangedMeanwhile(TSelectionCondition& condition, const std::string& sql,
                                              const std::string& question)
{
    const auto found = OpenRows(sql);
    if (found->RecordCount() == 0) return true;
    std::string listText;
    for (found->First(); !found->Eof(); found->Next()) {
        listText += "\r\n" + found->FieldByName("CoopMedCode").AsString() + "   " +
                    found->FieldByName("PatientName").AsString();
        condition.Remove({found->FieldByName("OrgCode").AsString(), found->FieldByName("CoopMedCode").AsString(),
                          found->FieldByName("IDNO").AsString(), found->FieldByName("DiagNo").AsString()});
    }
    return Confirmed(question + listText + "\r\n" + "是否继续？", "提示");
}

// Sums and key go only to registrations still discharged and without a bill, so that a stay
// billed by another clerk since the list was loaded is neither moved off its bill nor counted
// twice, and a stay put back into hospital meanwhile stays off the bill. Returns how many it took.
size_t TBillMakingTab::MakeBill(const TSelectionCondition& condition, std::string& billNo)
{
    billNo = GetNextBillNo(UI.edtOrgCode->Text());
    const size_t taken = CountStillDischargedAndUnbilled(condition);
    if (taken == 0) throw ENothingToBill();
    const std::string stillUnbilled = StillDischargedAndUnbilled(condition);
    const TNewBill bill{UI.edtOrgCode->Text(), UI.edtOrgName->Text(), billNo, UI.dxDEWirte->Text(),
                        UI.edtPrincipal->Text()};
    DataCtl->execSql(InsertBillSql(bill, stillUnbilled));
    DataCtl->execSql(LinkStaysSql(bill, stillUnbilled));
    return taken;
}

void TBillMakingTab::RefreshAfterSave()
{
    Reload(TMainTabId::Unbilled);
    Refresh();
    Reload(TMainTabId::Submit);
    Reload(TMainTabId::History);
}

void TBillMakingTab::btnSaveClick(TObject*)
{
    const std::optional<TTickedRows> ticked = Ticks().TickedRows("没有要制单的记录，请打勾选择！");
    if (!ticked) return;
    if (!CheckBillFields()) return;
    TSelectionCondition condition = ticked->Condition;
    if (Login().ConnStyle == 1) {
        if (!LeaveOutChangedMeanwhile(condition, BilledMeanwhileSql(condition), "当前选择记录有已被制单信息！")) {
            RefreshAfterSave();
            return;
        }
        if (!condition.Empty() &&
            !LeaveOutChangedMeanwhile(condition, ReadmittedMeanwhileSql(condition), "当前选择记录有已被退单信息！")) {
            Reload(TMainTabId::Unbilled);
            Refresh();
            return;
        }
    }
    if (condition.Empty()) {
        FuncStorage->Alert(kNothingLeftToBill);
        return;
    }
    if (OpenRows(DischargedAfterSql(condition, UI.dxDEWirte->Text()))->RecordCount() > 0) {
        FuncStorage->Alert("制单信息内有出院日期大于填表日期！");
        UI.dxDEWirte->SetFocus();
        return;
    }
    if (!SaveMayGoOn(ticked->Keys)) return;
    size_t taken = 0;
    std::string billNo;
    const TTranResult made = RunTransaction("制单失败！", StayScopes(ticked->Keys, UI.edtOrgCode->Text()), [&] {
        taken = MakeBill(condition, billNo);
        return true;
    });
    if (made != TTranResult::Committed) return;
    // Two bills of one day look alike in the trees: the hint names the number to file it under.
    FuncStorage->ShowHint(TickedOutcome("制单成功！", "单据号 " + billNo + "，本单共 ", taken, ticked->Keys.size()));
    RefreshAfterSave();
}

// Only stays still discharged and without a bill go back into hospital; one put on a bill
// meanwhile keeps its discharge and its settlement rows.
void TBillMakingTab::btnBackClick(TObject*)
{
    const std::optional<TTickedRows> ticked = Ticks().TickedRows("没有要退单的记录，请打勾选择！");
    if (!ticked) return;
    if (!Confirmed("您确认要退回所有打勾的记录吗？")) return;
    size_t undone = 0;
    const TTranResult result = RunTransaction("退单失败！", StayScopes(ticked->Keys), [&] {
        undone = CountStillDischargedAndUnbilled(ticked->Condition);
        for (const TRegistrationKey& key : ticked->Keys)
            for (const std::string& sql : UndoDischargeSqls(key)) DataCtl->execSql(sql);
        return true;
    });
    if (result != TTranResult::Committed) return;
    Refresh();
    Reload(TMainTabId::Unbilled);
    FuncStorage->ShowHint(TickedOutcome("退单成功！", "共退回 ", undone, ticked->Keys.size()));
}
