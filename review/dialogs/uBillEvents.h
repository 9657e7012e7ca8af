// The bill's story: every event the engine wrote for it, oldest first.
#pragma once

#include "common/uBill.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"

class TfrmBillEvents : public TForm {
public:
    explicit TfrmBillEvents(TComponent* owner);

    TPanel* Panel1;
    TdxTreeList* dxTLEvents;
    TButton* btnClose;
    TClientDataSet* CDSEvents;

    void FormShow(TObject* sender);

    TBillKey InBill;
};

void ShowBillEvents(const TBillKey& bill);
