// Tab 3, "上报制单": the bills made and not yet submitted (status "1").
#include "main/uMain.h"

// Binds this tab's events to the shared bill routines by passing FUpTab, as the returned-bills tab
// does with FBackTab; submitting takes the sender instead, since that tab's command forwards here
// too.
void TfrmMain::RefreshUpOrgTree() { RefreshBillTree(FUpTab); }

void TfrmMain::dxTLUpOrgInfoChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    ShowBillOfNode(FUpTab, node);
}

void TfrmMain::dxTLUpBillDblClick(TObject*) { ShowRegistrationOf(FUpTab); }

void TfrmMain::mUpSaveClick(TObject* sender) { SubmitBill(sender); }

void TfrmMain::mUpCancelClick(TObject*) { CancelBill(FUpTab); }

void TfrmMain::btnUpCancelClick(TObject*) { CancelRegistration(FUpTab); }

void TfrmMain::btnUpAddClick(TObject*) { AddToBill(FUpTab); }
