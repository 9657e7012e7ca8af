// The return dialog: the reason the clinic is told when the review returns a bill.
#pragma once

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmReturnReason : public TForm {
public:
    explicit TfrmReturnReason(TComponent* owner);

    TPanel* Panel1;
    TLabel* LbReason;
    TEdit* edtReason;
    TButton* btnOk;
    TButton* btnCancel;

    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);

    std::string OutReason;
};

// Shows the dialog; true with the trimmed reason when the user confirmed one.
bool AskReturnReason(std::string& reason);
