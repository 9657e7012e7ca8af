// The registration detail dialog: fee categories with their totals, and the fee items of
// all categories or of the focused one.
#pragma once

#include "common/uRegistration.h"
#include "dialogs/uFeeItems.h"
#include "platform/ExtCtrls.h"

class TfrmDjDetail : public TFeeItemsForm {
public:
    explicit TfrmDjDetail(TComponent* owner);

    TPanel* Panel1;
    TPanel* Panel2;
    TSplitter* Splitter1;
    TPanel* Panel3;
    TPanel* Panel4;
    TPanel* Panel5;

    void FormShow(TObject* sender);

private:
    void BuildLayout();
};

// Opens the detail dialog of one registration, as every list with registrations does on a
// double click: into frmDjDetail unless it exists, modally, freed again afterwards (also on error).
void ShowDjDetail(const TRegistrationKey& key);
