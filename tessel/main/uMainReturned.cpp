// Tab 4, "退单制单": the bills the review has returned (status "9").
#include "main/uMain.h"
#include "platform/SysUtils.h"

void TfrmMain::RefreshBackOrgTree() { RefreshBillTree(FBackTab); }

void TfrmMain::dxTLBackOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    ShowBillOfNode(FBackTab, node);
    ShowReturnReason(node);
}

// Read after the tab's own statements: the reason the review gave when it last returned the bill.
void TfrmMain::ShowReturnReason(TdxTreeListNode* node)
{
    LbBackReason->SetCaption("");
    if (!dxTLBackOrg->FocusedNode() || !IsBillNode(node)) return;
    const TBillKey bill = BillKeyOf(node);
    FSql = " select Reason from o_CbZyZdbEvent  where BillCode=" + QuotedStr(bill.BillCode) +
           " and BillNo=" + bill.SqlBillNo() + " and ToStatus='9' order by EventNo desc ";
    OpenQuery(CDSTmp);
    if (CDSTmp->RecordCount() > 0) LbBackReason->SetCaption("退单原因：" + CDSTmp->FieldByName("Reason").AsString());
}

void TfrmMain::dxTLBackBillDblClick(TObject*) { ShowRegistrationOf(FBackTab); }

void TfrmMain::mBackUpClick(TObject* sender) { mUpSaveClick(sender); }

void TfrmMain::mBackDeleteClick(TObject*) { CancelBill(FBackTab); }

void TfrmMain::btnBackCancelClick(TObject*) { CancelRegistration(FBackTab); }

void TfrmMain::btnBackAddClick(TObject*) { AddToBill(FBackTab); }
