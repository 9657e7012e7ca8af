// Tab 4, "退单制单": the bills the review has returned (status "9").
#include "main/uMain.h"

void TfrmMain::RefreshBackOrgTree() { RefreshBillTree(FBackTab); }

void TfrmMain::dxTLBackOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    ShowBillOfNode(FBackTab, node);
}

void TfrmMain::dxTLBackBillDblClick(TObject*) { ShowRegistrationOf(FBackTab); }

void TfrmMain::mBackUpClick(TObject* sender) { mUpSaveClick(sender); }

void TfrmMain::mBackDeleteClick(TObject*) { CancelBill(FBackTab); }

void TfrmMain::btnBackCancelClick(TObject*) { CancelRegistration(FBackTab); }

void TfrmMain::btnBackAddClick(TObject*) { AddToBill(FBackTab); }
