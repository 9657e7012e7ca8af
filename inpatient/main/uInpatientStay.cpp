// Admission, the fee lines of the chosen stay, its discharge and settlement.
#include "common/Query.h"
#include "common/uClerkInput.h"
#include "common/uGridFill.h"
#include "common/uServices.h"
#include "desk/uDeskRead.h"
#include "main/uInpatient.h"
#include "platform/SysUtils.h"

namespace {

// Gives the year for which btnFindCardClick reads the family: an admission on 2024-03-05 asks for
// 2024.
int YearOf(TDate date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return year;
}

// The check columns get "2" for no, not "0" or an empty text.
const char* YesNo(bool yes) { return yes ? "1" : "2"; }

}  // namespace

// ---- admission

void TfrmInpatient::btnFindCardClick(TObject*)
{
    const std::string card = Trim(edtCard->Text());
    if (card.empty()) {
        FuncStorage->Alert("请输入合作医疗证号！");
        edtCard->SetFocus();
        return;
    }
    TDate inDate = Date();
    TryStrToDate(dxDEInDate->Text(), inDate);
    // The family is read before the list is cleared, so if the query throws, the rows already
    // shown remain.
    const std::vector<desk::TFamilyMember> family = desk::ReadFamily(*DataCtl, card, YearOf(inDate));
    // Lives until the handler returns, so clearing and refilling the list fall within one update.
    TListUpdate update(dxTLFamily);
    dxTLFamily->ClearNodes();
    for (const desk::TFamilyMember& m : family) {
        TdxTreeListNode* node = dxTLFamily->Add();
        TDate birth;
        std::string age;
        // Age counts whole spans of 365 days up to the admission date, not up to today: 12000 days
        // give 32. A birthday that cannot be parsed leaves the age empty instead of stopping the
        // search.
        if (TryStrToDate(m.BirthDay, birth)) age = IntToStr((inDate.Days - birth.Days) / 365) + "岁";
        const std::pair<const char*, std::string> values[] = {
            {"IDNo", m.IDNo},
            {"Name", m.Name},
            {"Sex", m.Sex},
            {"Age", age},
            {"RelationName", m.RelationName},
            {"HouseHolder", YesNo(m.HouseHolder)},
            {"Enrolled", YesNo(m.Enrolled)},
            {"InHospitalAt", m.InHospitalAt},
        };
        // Cells are found by column name, so the columns can be reordered without touching this
        // code.
        for (const auto& [column, value] : values) node->SetText(ColumnIndex(dxTLFamily, column), value);
    }
    if (family.empty())
        FuncStorage->Alert("未找到合作医疗证号为" + card + "的参合家庭！");
    else
        dxTLFamily->SetFocusedNode(dxTLFamily->Items(0));
}

// Runs on each change of the text and rebuilds the list. Unlike edtItemChange it focuses no row
// itself, leaving the diagnosis for the clerk to pick.
void TfrmInpatient::edtIllChange(TObject*)
{
    TListUpdate update(dxTLIll);
    dxTLIll->ClearNodes();
    for (const auto& [code, name] : desk::SearchDiseases(*DataCtl, edtIll->Text())) {
        TdxTreeListNode* node = dxTLIll->Add();
        node->SetText(ColumnIndex(dxTLIll, "IllCode"), code);
        node->SetText(ColumnIndex(dxTLIll, "IllName"), name);
    }
}

void TfrmInpatient::dxTLIllChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    // A null node clears both the code and the label, so the code that would be admitted and the
    // one on screen stay in step.
    FIllCode = node ? node->Strings(ColumnIndex(dxTLIll, "IllCode")) : "";
    LbIllChosen->SetCaption(node ? FIllCode + " " + node->Strings(ColumnIndex(dxTLIll, "IllName")) : "");
}

// Checks the input first, then writes within one transaction, and touches the window only after
// the commit. A refused admission therefore leaves everything the clerk typed in place.
void TfrmInpatient::btnAdmitClick(TObject*)
{
    const TdxTreeListNode* member = dxTLFamily->FocusedNode();
    if (!member) {
        FuncStorage->Alert("请先查询并选择入院的参合人员！");
        edtCard->SetFocus();
        return;
    }
    const std::optional<TDate> inDate = DateOf(dxDEInDate, "入院日期有误，请重新输入！");
    if (!inDate) return;
    desk::TAdmission admission;
    admission.CoopMedCode = Trim(edtCard->Text());
    admission.IDNo = member->Strings(ColumnIndex(dxTLFamily, "IDNo"));
    admission.InDate = *inDate;
    admission.PatientNo = Trim(edtPatientNo->Text());
    admission.DeptName = Trim(edtDept->Text());
    admission.DoctorName = Trim(edtDoctor->Text());
    admission.IllCode = FIllCode;
    admission.ExpressionsID = Trim(edtFormula->Text());
    for (TRadioButton* kind : rbKinds)
        if (kind->Checked()) admission.ExpenseKind = kind->Name().substr(std::string("rbKind").size());
    // Filled inside the transaction but copied to FStay only after the commit, so a failed
    // admission does not replace the chosen stay.
    TRegistrationKey stay;
    if (!Change("入院登记失败！", desk::AdmissionScopes(Clerk(), admission),
                [&] { stay = desk::AdmitWithin(*DataCtl, Clerk(), admission, Date()); }))
        return;
    // Must come before the family list is cleared, because member points to one of its rows.
    FuncStorage->ShowHint("入院登记成功！\r\n" + member->Strings(ColumnIndex(dxTLFamily, "Name")) + "，住院号 " +
                          admission.PatientNo + "。");
    FStay = stay;
    // Only the hospital number and the diagnosis search are emptied. Department, doctor, formula
    // and date stay for the next admission.
    for (TEdit* edit : {edtPatientNo, edtIll}) edit->SetText("");
    dxTLFamily->ClearNodes();
    RefreshLists();
    ShowStay();
}

// ---- the chosen stay

std::string TfrmInpatient::StayCaption()
{
    // A dataset of its own leaves the rows in the shared CDSList alone. FStay is dereferenced
    // below, so callers must have checked that a stay is chosen.
    TClientDataSet stay(nullptr);
    OpenQueryInto(&stay, " select PatientName,PatientNo,convert(varchar(10),InDate,126) as InDate,JsDate,BillNo,"
                         "(select count(*) from o_CbZyCyDj c " +
                             desk::StayWhere(*FStay) +
                             ") as Waiting"
                             " from o_CbZyBxDj " +
                             desk::StayWhere(*FStay));
    if (stay.RecordCount() == 0) return "该住院登记已不在本机构的在院或待结算名单中";
    // The furthest state is tested first, since the earlier marks can still be present: a stay
    // with both a bill number and a settlement date reads as billed. Only when both are empty does
    // a discharge record decide between waiting and in hospital.
    const std::string state = !stay.FieldByName("BillNo").AsString().empty()   ? "已制单"
                              : !stay.FieldByName("JsDate").AsString().empty() ? "已结算"
                              : stay.FieldByName("Waiting").AsInteger() > 0    ? "出院未结算"
                                                                               : "在院";
    return "患者：" + stay.FieldByName("PatientName").AsString() + "　合作医疗证号：" + FStay->CoopMedCode +
           "　序号：" + FStay->IDNo + "　住院号：" + stay.FieldByName("PatientNo").AsString() + "　入院日期：" +
           stay.FieldByName("InDate").AsString() + "　状态：" + state;
}

void TfrmInpatient::ShowStay()
{
    // Without a stay the label's own caption is written back, which keeps the prompt on the fee
    // tab and puts it on the settlement tab.
    const std::string caption = FStay ? StayCaption() : LbFeeStay->Caption();
    LbFeeStay->SetCaption(caption);
    LbSettleStay->SetCaption(caption);
    ShowFeeLines();
    ShowSettlement();
}

// The line the clerk was on stays focused.
void TfrmInpatient::ShowFeeLines()
{
    // The position is noted before ClearNodes removes the node. The rows are ordered by FeeNo, so
    // a line added at the end does not shift the position.
    const int focused = dxTLFee->FocusedNode() ? dxTLFee->FocusedNode()->Index() : -1;
    TListUpdate update(dxTLFee);
    dxTLFee->ClearNodes();
    dxCEFeeTotal->SetValue(0);
    dxCEFeeCan->SetValue(0);
    // Placed after the clearing, so that without a stay the list is empty and both sums are 0.
    if (!FStay) return;
    // The approval text comes from the requests for the line's item within this stay, so two lines
    // with the same item show the same text. A line whose item has no request gets none.
    OpenQueryInto(CDSList,
                  " select a.FeeNo,a.ItemCode,a.ItemName,a.Unit,Str(a.Price,15,4) as Price,"
                  " cast(a.Num as varchar(20)) as Num,Str(a.Fee,15,2) as Fee,Str(a.CanFreeFee,15,2) as CanFreeFee,"
                  " a.FeeTypeName,convert(varchar(10),a.YyDate,126) as YyDate,a.CancelsFeeNo,"
                  " (select max(case t.Status when '3' then '已特批' when '1' then '申请中' else '未批准' end)"
                  " from o_CbZyBxTpb t where t.OrgCode=a.OrgCode and t.CoopMedCode=a.CoopMedCode and"
                  " t.IDNo=a.IDNo and t.DiagNo=a.DiagNo and t.ItemCode=a.ItemCode) as Approval"
                  " from o_CbZyBxDjZb a " +
                      desk::StayWhere(*FStay) + " order by a.FeeNo ");
    static const TColumnField fields[] = {
        {"FeeNo", "FeeNo"},
        {"ItemCode", "ItemCode"},
        {"ItemName", "ItemName"},
        {"Unit", "Unit"},
        {"Price", "Price"},
        {"Num", "Num"},
        {"Fee", "Fee"},
        {"CanFreeFee", "CanFreeFee"},
        {"FeeTypeName", "FeeTypeName"},
        {"YyDate", "YyDate"},
        {"CancelsFeeNo", "CancelsFeeNo"},
        {"Approval", "Approval"},
    };
    FillListFromDataSet(dxTLFee, CDSList, fields);
    // The list may now be shorter, or belong to another stay, so the old position is used only if
    // it still exists.
    if (focused >= 0 && focused < dxTLFee->Count()) dxTLFee->SetFocusedNode(dxTLFee->Items(focused));
    // Kept in the field as well as shown: btnSettleClick puts this total to the clerk and passes
    // the sums on to SettleWithin.
    FShownSums = desk::ReadStaySums(*DataCtl, *FStay);
    dxCEFeeTotal->SetValue(FShownSums.Fee);
    dxCEFeeCan->SetValue(FShownSums.CanFreeFee);
}

// ---- fee items

void TfrmInpatient::edtItemChange(TObject*)
{
    TListUpdate update(dxTLItem);
    dxTLItem->ClearNodes();
    for (const desk::TCatalogueItem& item : desk::SearchCatalogue(*DataCtl, edtItem->Text())) {
        TdxTreeListNode* node = dxTLItem->Add();
        const std::pair<const char*, std::string> values[] = {
            {"ItemCode", item.ItemCode},
            {"ItemName", item.ItemName},
            {"Gg", item.Gg},
            {"Unit", item.Unit},
            {"Price", FormatFloat("0.00##", item.Price)},
            {"FeeTypeName", item.FeeTypeName},
        };
        for (const auto& [column, value] : values) node->SetText(ColumnIndex(dxTLItem, column), value);
    }
    // The first match is focused, so a search that narrows down to the right item can be recorded
    // at once.
    if (dxTLItem->Count() > 0) dxTLItem->SetFocusedNode(dxTLItem->Items(0));
}

void TfrmInpatient::btnAddFeeClick(TObject*)
{
    if (!FStay) return FuncStorage->Alert("请先选择病人！");
    const TdxTreeListNode* item = dxTLItem->FocusedNode();
    if (!item) {
        FuncStorage->Alert("请输入项目编码、名称或拼音首字母，并选择项目！");
        edtItem->SetFocus();
        return;
    }
    const std::optional<TDate> used = DateOf(dxDEYyDate, "用药时间有误，请重新输入！");
    if (!used) return;
    // Only the code, quantity and date are passed on. The price shown in the list is not, so it
    // must not be relied on as the price recorded.
    const desk::TFeeEntry entry{item->Strings(ColumnIndex(dxTLItem, "ItemCode")), dxCENum->Value(), *used};
    if (!Change("费用录入失败！", desk::StayScopesOf(*FStay),
                [&] { desk::RecordFeeWithin(*DataCtl, Clerk(), *FStay, entry, Date()); }))
        return;
    // The heading shows no amounts, so the two tabs are reloaded without it. The lists of stays
    // follow because they show the stay's total.
    ShowFeeLines();
    ShowSettlement();
    RefreshLists();
    edtItem->SetFocus();
}

void TfrmInpatient::btnCancelFeeClick(TObject*)
{
    const TdxTreeListNode* line = dxTLFee->FocusedNode();
    if (!FStay || !line) return FuncStorage->Alert("请选择要冲销的费用！");
    // The number is taken before the question is asked, so the line named in the question is the
    // one cancelled.
    const int feeNo = static_cast<int>(StrToInt(line->Strings(ColumnIndex(dxTLFee, "FeeNo"))));
    if (!Confirmed("您确认冲销第 " + IntToStr(feeNo) + " 条费用“" + line->Strings(ColumnIndex(dxTLFee, "ItemName")) +
                   "”吗？"))
        return;
    if (!Change("冲销失败！", desk::StayScopesOf(*FStay),
                [&] { desk::CancelFeeWithin(*DataCtl, Clerk(), *FStay, feeNo, Date()); }))
        return;
    FuncStorage->ShowHint("冲销成功！");
    ShowFeeLines();
    ShowSettlement();
    RefreshLists();
}

void TfrmInpatient::btnApprovalClick(TObject*)
{
    const TdxTreeListNode* line = dxTLFee->FocusedNode();
    if (!FStay || !line) return FuncStorage->Alert("请选择要申请特批的费用！");
    // The request is made for the item code, not for the line, so it concerns the other lines with
    // that item too.
    const std::string itemCode = line->Strings(ColumnIndex(dxTLFee, "ItemCode"));
    if (!Change("申请特批失败！", desk::StayScopesOf(*FStay),
                [&] { desk::RequestApprovalWithin(*DataCtl, *FStay, itemCode); }))
        return;
    FuncStorage->ShowHint("已申请特批，等待审核！");
    // Approval is shown only among the fee lines, so nothing else is reloaded.
    ShowFeeLines();
}

// ---- discharge and settlement

void TfrmInpatient::ShowSettlement()
{
    TListUpdate update(dxTLSettleType);
    dxTLSettleType->ClearNodes();
    for (TdxCurrencyEdit* edit : {dxCESettleTotal, dxCESettleCan, dxCESettleFree}) edit->SetValue(0);
    if (!FStay) return;
    // Groups by the first two characters of the fee type code: codes 0101 and 0102 would add up in
    // one row. A category with no name in p_Fylb shows its two characters instead.
    OpenQueryInto(CDSList, " select isnull(b.FeeTypeName,substring(a.FeeTypeCode,1,2)) as FeeTypeName,"
                           " Str(sum(a.Fee),15,2) as Fee,Str(sum(a.CanFreeFee),15,2) as CanFreeFee from o_CbZyBxDjZb a"
                           " left join p_Fylb b on b.FeeTypeCode=substring(a.FeeTypeCode,1,2) " +
                               desk::StayWhere(*FStay) +
                               " group by substring(a.FeeTypeCode,1,2),b.FeeTypeName"
                               " order by substring(a.FeeTypeCode,1,2) ");
    static const TColumnField fields[] = {{"FeeTypeName", "FeeTypeName"}, {"Fee", "Fee"}, {"CanFreeFee", "CanFreeFee"}};
    FillListFromDataSet(dxTLSettleType, CDSList, fields);
    // Reuses CDSList, which is possible because the category rows are already in the list. The
    // left join keeps a row for a stay without a settlement, with null amounts.
    OpenQueryInto(CDSList,
                  " select isnull(convert(varchar(10),a.OutDate,126),(select convert(varchar(10),c.CyDate,126)"
                  " from o_CbZyCyDj c " +
                      desk::StayWhere(*FStay) +
                      ")) as OutDate,"
                      " j.Fee,j.CanFreeFee,j.FreeFee from o_CbZyBxDj a left join o_CbZyJsb j on j.OrgCode=a.OrgCode"
                      " and j.CoopMedCode=a.CoopMedCode and j.IDNo=a.IDNo and j.DiagNo=a.DiagNo where " +
                      KeyCondition(*FStay, {.Alias = "a.", .BeforeIDNo = " and "}));
    FShownSums = desk::ReadStaySums(*DataCtl, *FStay);
    // A null Fee means there is no settlement record. Before settlement the fields show the sums
    // of the fee lines; afterwards they show the recorded amounts, while FShownSums still holds
    // the line sums.
    const bool settled = !CDSList->FieldByName("Fee").IsNull();
    dxCESettleTotal->SetValue(settled ? CDSList->FieldByName("Fee").AsFloat() : FShownSums.Fee);
    dxCESettleCan->SetValue(settled ? CDSList->FieldByName("CanFreeFee").AsFloat() : FShownSums.CanFreeFee);
    // Null before settlement, which reads as 0.
    dxCESettleFree->SetValue(CDSList->FieldByName("FreeFee").AsFloat());
    const std::string outDate = CDSList->FieldByName("OutDate").AsString();
    // The stay's own date comes first, then the one on the discharge record, then today as a
    // suggestion.
    dxDEOutDate->SetDate(outDate.empty() ? Date() : StrToDate(outDate));
}

void TfrmInpatient::btnDischargeClick(TObject*)
{
    if (!FStay) return FuncStorage->Alert("请先选择病人！");
    const std::optional<TDate> outDate = DateOf(dxDEOutDate, "出院日期有误，请重新输入！");
    if (!outDate) return;
    if (!Change("出院登记失败！", desk::StayScopesOf(*FStay),
                [&] { desk::RegisterDischargeWithin(*DataCtl, Clerk(), *FStay, *outDate, Date()); }))
        return;
    FuncStorage->ShowHint("出院登记成功！");
    // Registering the discharge adds no settlement, so the refresh is what moves the stay from the
    // in-hospital list to the waiting one.
    RefreshLists();
    ShowStay();
}

void TfrmInpatient::btnSettleClick(TObject*)
{
    if (!FStay) return FuncStorage->Alert("请先选择病人！");
    const std::optional<TDate> outDate = DateOf(dxDEOutDate, "出院日期有误，请重新输入！");
    if (!outDate) return;
    // Names the date and total about to be used, so the clerk confirms the same sums that
    // SettleWithin receives below.
    if (!Confirmed("您确认为该病人办理出院结算吗？\r\n出院日期 " + DateToStr(*outDate) + "，总费用 " +
                   FormatFloat("0.00", FShownSums.Fee) + " 元。"))
        return;
    desk::TSettlement settled;
    // A copy of the key, so that the transaction and the later printing refer to the same stay
    // whatever the refreshes in between do to FStay.
    const TRegistrationKey stay = *FStay;
    if (!Change("出院结算失败！", desk::SettlementScopes(stay),
                [&] { settled = desk::SettleWithin(*DataCtl, Clerk(), stay, *outDate, FShownSums, Date()); })) {
        // Reads the sums again after a failure, so the next attempt starts from current figures
        // instead of the ones just turned down.
        ShowStay();
        return;
    }
    FuncStorage->ShowHint("结算成功！\r\n总费用 " + FormatFloat("0.00", settled.Fee) + " 元，可报销 " +
                          FormatFloat("0.00", settled.CanFreeFee) + " 元，补偿 " +
                          FormatFloat("0.00", settled.FreeFee) + " 元。");
    RefreshLists();
    ShowStay();
    // Printing comes after the commit and the refresh, so trouble with the printer cannot undo the
    // settlement. The sheet can be printed again with btnPrintSheet.
    PrintSettlementSheet(*this, stay, 1, FConnStyle);
}

void TfrmInpatient::btnPrintSheetClick(TObject*)
{
    // Without a chosen stay the button does nothing and shows no message.
    if (FStay) PrintSettlementSheet(*this, *FStay, 1, FConnStyle);
}

void TfrmInpatient::btnCancelSettleClick(TObject*)
{
    if (!FStay) return FuncStorage->Alert("请先选择病人！");
    if (!Confirmed("您确认取消该病人的出院结算吗？")) return;
    // Uses the same scopes as settling, so both operations on a stay name the same set to the
    // transaction.
    if (!Change("取消结算失败！", desk::SettlementScopes(*FStay),
                [&] { desk::CancelSettlementWithin(*DataCtl, Clerk(), *FStay); }))
        return;
    FuncStorage->ShowHint("取消结算成功！");
    // The cancelled stay may belong in a different list now, and ShowStay brings the heading, sums
    // and discharge date up to date.
    RefreshLists();
    ShowStay();
}
