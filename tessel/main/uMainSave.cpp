// Tab 2's two changes: saving the ticked registrations as a new bill, and putting the ticked
// registrations back into hospital.
#include <algorithm>
#include <limits>

#include "common/Codes.h"
#include "common/uClerkInput.h"
#include "common/uGridFill.h"
#include "main/uMain.h"
#include "common/uTransaction.h"
#include "common/uWriteScopes.h"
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

bool AnswersYes(const std::string& question)
{
    return Application->MessageBox(question, "提示", MB_YESNO | MB_ICONQUESTION) == IDYES;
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

}  // namespace

std::string TfrmMain::GetNextBillNo(const std::string& billCode)
{
    FSql = " select max(BillNo) as BillNo  from  (         select isnull(max(BillNo),0) as"
           " BillNo          from o_CbZyZdb          where BillCode=" +
           QuotedStr(billCode) + "         union all " + "         select isnull(max(BillNo),0) as BillNo " +
           "         from s_CbZyZdb " + "         where BillCode=" + QuotedStr(billCode) + ") a";
    OpenQuery(CDSTmp);
    const int64_t greatest = CDSTmp->FieldByName("BillNo").AsInteger();
    if (greatest == std::numeric_limits<int64_t>::max())
        throw Exception("单据号已达最大值 " + IntToStr(greatest) + "，不能再编号！");
    return IntToStr(greatest + 1);
}

// The fill-in date must also read as yyyy-mm-dd: the statements compare and store its text.
bool TfrmMain::CheckBillFields()
{
    TDate date;
    const std::string writeDate = dxDEWirte->Text();
    if (!TryStrToDate(writeDate, date) || DateToStr(date) != writeDate) {
        FuncStorage->Alert("填表日期有误，请重新输入！");
        dxDEWirte->SetFocus();
        return false;
    }
    if (Trim(edtPrincipal->Text()).empty()) {
        FuncStorage->Alert("责任签名不能为空，请重新输入！");
        edtPrincipal->SetFocus();
        return false;
    }
    if (HoldsControlCharacter(edtPrincipal->Text())) {
        FuncStorage->Alert("责任签名含有控制字符，请重新输入！");
        edtPrincipal->SetFocus();
        return false;
    }
    if (Trim(edtOrgCode->Text()).empty()) {
        FuncStorage->Alert("制单医疗机构不能为空，请重新输入！");
        if (edtOrgCode->CanFocus()) edtOrgCode->SetFocus();
        return false;
    }
    return FitTheirColumns();
}

bool TfrmMain::FitTheirColumns()
{
    const struct {
        TEdit* Edit;
        const char* Caption;
        size_t Width;
    } fields[] = {{edtPrincipal, "责任签名", codes::kPrincipalNameWidth},
                  {edtOrgCode, "制单医疗机构代码", codes::kBillCodeWidth},
                  {edtOrgName, "制单医疗机构名称", codes::kBillNameWidth}};
    for (const auto& field : fields) {
        if (CharacterCount(field.Edit->Text()) <= field.Width) continue;
        FuncStorage->Alert(std::string(field.Caption) + "不能超过 " + std::to_string(field.Width) +
                           " 个字符，请重新输入！");
        if (field.Edit->CanFocus()) field.Edit->SetFocus();
        return false;
    }
    return true;
}

// Takes the registrations that the query finds out of the condition and asks whether to go on
// without them; true when nothing was found or the user said Yes.
bool TfrmMain::LeaveOutChangedMeanwhile(TSelectionCondition& condition, const std::string& sqlHead,
                                        const std::string& sqlTail, const std::string& question)
{
    FSql = sqlHead + condition.Text() + sqlTail;
    OpenQuery(CDSTmp);
    if (CDSTmp->RecordCount() == 0) return true;
    std::string listText;
    for (CDSTmp->First(); !CDSTmp->Eof(); CDSTmp->Next()) {
        listText += "\r\n" + CDSTmp->FieldByName("CoopMedCode").AsString() + "   " +
                    CDSTmp->FieldByName("PatientName").AsString();
        condition.Remove({CDSTmp->FieldByName("OrgCode").AsString(), CDSTmp->FieldByName("CoopMedCode").AsString(),
                          CDSTmp->FieldByName("IDNO").AsString(), CDSTmp->FieldByName("DiagNo").AsString()});
    }
    return AnswersYes(question + listText + "\r\n" + "是否继续？");
}

bool TfrmMain::DischargedAfterWriteDate(const TSelectionCondition& condition)
{
    FSql = " select CoopMedCode from o_CbZyBxDj  where (" + condition.Text() + ")" +
           "  and convert(varchar(10),OutDate,126) > " + QuotedStr(dxDEWirte->Text());
    OpenQuery(CDSTmp);
    return CDSTmp->RecordCount() > 0;
}

// Sums and key go only to registrations still discharged and without a bill, so that a stay
// billed by another clerk since the list was loaded is neither moved off its bill nor counted
// twice, and a stay put back into hospital meanwhile stays off the bill. Returns how many it took.
size_t TfrmMain::MakeBill(const TSelectionCondition& condition, std::string& billNo)
{
    billNo = GetNextBillNo(edtOrgCode->Text());
    const size_t taken = CountStillDischargedAndUnbilled(CDSTmp, condition, FSql);
    if (taken == 0) throw ENothingToBill();
    const std::string stillUnbilled = StillDischargedAndUnbilled(condition);
    FSql = " insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,"
           "                       CheckFee,CheckStatus,PrincipalName)  select " +
           QuotedStr(edtOrgCode->Text()) + "," + billNo + "," + QuotedStr(edtOrgName->Text()) + " ," +
           QuotedStr(dxDEWirte->Text()) + ",sum(isnull(TotalFee,0)),sum(isnull(CanFreeFee,0))" + ",0,0,1," +
           QuotedStr(edtPrincipal->Text()) + " from o_CbZyBxDj where " + stillUnbilled;
    DataCtl->execSql(FSql);
    FSql = " update o_CbZyBxDj  set BillCode =" + QuotedStr(edtOrgCode->Text()) + ",BillNo=" + billNo + " where " +
           stillUnbilled;
    DataCtl->execSql(FSql);
    return taken;
}

void TfrmMain::btnSaveClick(TObject*)
{
    const std::optional<TTickedRows> ticked = BillMakingTicks().TickedRows("没有要制单的记录，请打勾选择！");
    if (!ticked) return;
    if (!CheckBillFields()) return;
    TSelectionCondition condition = ticked->Condition;
    if (FConnStyle == 1) {
        if (!LeaveOutChangedMeanwhile(condition,
                                      " select OrgCode,CoopMedCode,IDNO,DiagNo,PatientName  from o_CbZyBxDj  where (",
                                      ") and BillCode is not null", "当前选择记录有已被制单信息！")) {
            RefreshDjOrgTree();
            RefreshBillMaking();
            RefreshUpOrgTree();
            RefreshOldOrgTree();
            return;
        }
        if (!condition.Empty() &&
            !LeaveOutChangedMeanwhile(condition,
                                      " select OrgCode,CoopMedCode,IDNo,DiagNo,PatientName  from o_CbZyBxDj  where (",
                                      ") and OutDate is null ", "当前选择记录有已被退单信息！")) {
            RefreshDjOrgTree();
            RefreshBillMaking();
            return;
        }
    }
    if (condition.Empty()) {
        FuncStorage->Alert(kNothingLeftToBill);
        return;
    }
    if (DischargedAfterWriteDate(condition)) {
        FuncStorage->Alert("制单信息内有出院日期大于填表日期！");
        dxDEWirte->SetFocus();
        return;
    }
    size_t taken = 0;
    std::string billNo;
    const TTranResult made = RunTransaction("制单失败！", StayScopes(ticked->Keys, edtOrgCode->Text()), [&] {
        taken = MakeBill(condition, billNo);
        return true;
    });
    if (made != TTranResult::Committed) return;
    // Two bills of one day look alike in the trees: the hint names the number to file it under.
    FuncStorage->ShowHint(TickedOutcome("制单成功！", "单据号 " + billNo + "，本单共 ", taken, ticked->Keys.size()));
    RefreshDjOrgTree();
    RefreshBillMaking();
    RefreshUpOrgTree();
    RefreshOldOrgTree();
}

void TfrmMain::UndoDischarge(const TRegistrationKey& key)
{
    FSql = " update o_cbzybxdj  set OutDate=null,DayCount=null,JsDate=null " + KeyWhere(key) +
           " and BillNo is null and OutDate is not null";
    DataCtl->execSql(FSql);
    FSql = " delete from o_CbZyJsMxb  where CoopMedCode=" + QuotedStr(key.CoopMedCode) +
           "   and IDNo=" + key.SqlIDNo() + " and DiagNo=" + key.SqlDiagNo() +
           "   and OrgCode=" + QuotedStr(key.OrgCode) + UnlessBilled(key);
    DataCtl->execSql(FSql);
    FSql = " delete from o_CbZyJsb " + KeyWhere(key) + UnlessBilled(key);
    DataCtl->execSql(FSql);
}

// Only stays still discharged and without a bill go back into hospital; one put on a bill
// meanwhile keeps its discharge and its settlement rows.
void TfrmMain::btnBackClick(TObject*)
{
    const std::optional<TTickedRows> ticked = BillMakingTicks().TickedRows("没有要退单的记录，请打勾选择！");
    if (!ticked) return;
    if (!Confirmed("您确认要退回所有打勾的记录吗？")) return;
    size_t undone = 0;
    const TTranResult result = RunTransaction("退单失败！", StayScopes(ticked->Keys), [&] {
        undone = CountStillDischargedAndUnbilled(CDSTmp, ticked->Condition, FSql);
        for (const TRegistrationKey& key : ticked->Keys) UndoDischarge(key);
        return true;
    });
    if (result != TTranResult::Committed) return;
    RefreshBillMaking();
    RefreshDjOrgTree();
    FuncStorage->ShowHint(TickedOutcome("退单成功！", "共退回 ", undone, ticked->Keys.size()));
}
