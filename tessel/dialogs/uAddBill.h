// The add-registrations dialog "添加制单": discharged registrations without a bill, ticked
// and added to an existing bill, whose two fee sums are then recomputed.
#pragma once

#include <string>

#include "common/Display.h"
#include "common/uBill.h"
#include "common/uLayout.h"
#include "common/uTickedList.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

class TfrmAddBill : public TForm, public TTickedTotals {
public:
    explicit TfrmAddBill(TComponent* owner);

    // The bill to add to, set by the opener before showing; the number as decimal text.
    std::string InBillCode;
    std::string InBillNo;

    TPanel* Panel1;  // buttons
    TButton* btnSave;
    TButton* btnCancel;
    TPanel* Panel2;
    TPanel* Panel3;  // vertical caption strip
    TLabel* LbAdd;
    TPanel* Panel4;
    TdxTreeList* dxTLUp;
    TdxTreeListCheckColumn* dxTLUpCheck;
    TdxTreeListColumn* dxTLUpID;
    TPanel* Panel15;  // totals (TTickedTotals)
    TClientDataSet* CDSAdd;

    void FormShow(TObject* sender);
    void dxTLUpCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLUpIDCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLUpCheckToggleClick(TObject* sender, const std::string& text, TdxCheckBoxState state);
    void btnSaveClick(TObject* sender);
    void btnCancelClick(TObject* sender);

private:
    void BuildLayout();
    void BindEvents();
    void LoadList();
    TTickedList Ticks() const;
    size_t AddToBill(const TSelectionCondition& condition);  // how many stays it took

    std::string FSql;
    TLoginColors FColors;
};

// Opens the dialog for `bill`, as both bill tabs do: into frmAddBill unless it exists,
// modally, freed again afterwards (also on error).
void ShowAddBill(const TBillKey& bill);
