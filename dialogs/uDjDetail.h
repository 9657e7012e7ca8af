// The registration detail dialog: fee categories with their totals, and the fee items of
// all categories or of the focused one.
#pragma once

#include <string>

#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "main/uMain.h"
#include "main/uRegistration.h"
#include "platform/dxTL.h"

class TfrmDjDetail : public TForm {
public:
    explicit TfrmDjDetail(TComponent* owner);

    // The registration key, set by the opener before showing.
    std::string InOrgCode;
    std::string InCoopMedCode;
    std::string InIDNo;
    std::string InDiagNo;

    TPanel* Panel1;
    TPanel* Panel2;
    TSplitter* Splitter1;
    TPanel* Panel3;
    TPanel* Panel4;
    TPanel* Panel5;
    TdxTreeList* dxTLFeeType;
    TdxTreeListColumn* dxTLFeeTypeName;
    TdxTreeListCurrencyColumn* dxTLFeeTypeFee;
    TdxTreeList* dxTLFeeInfo;
    TdxTreeListCurrencyColumn* dxTLFeeInfoFeeNo;
    TdxTreeListColumn* dxTLFeeInfoItemCode;
    TdxTreeListColumn* dxTLFeeInfoItemName;
    TdxTreeListCheckColumn* dxTLFeeInfoIfPass;
    TdxTreeListColumn* dxTLFeeInfoUnit;
    TdxTreeListCurrencyColumn* dxTLFeeInfoPrice;
    TdxTreeListCurrencyColumn* dxTLFeeInfoNum;
    TdxTreeListCurrencyColumn* dxTLFeeInfoFee;
    TdxTreeListCurrencyColumn* dxTLFeeInfoCanFee;
    TdxTreeListColumn* dxTLFeeInfoYyDate;
    TdxTreeListColumn* dxTLFeeInfoInputDate;
    TdxTreeListCheckColumn* dxTLFeeInfoIsTp;
    TRadioButton* rbAll;
    TRadioButton* rbLocal;
    TClientDataSet* CDSFeeType;
    TClientDataSet* CDSFeeInfo;

    void FormShow(TObject* sender);
    void LoadFeeItems();
    void rbAllClick(TObject* sender);
    void rbLocalClick(TObject* sender);
    void dxTLFeeTypeClick(TObject* sender);
    void dxTLFeeTypeCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLFeeInfoCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);

private:
    void BuildLayout();
    TdxTreeList* NewGrid(const std::string& name, TControl* parent);
    void BuildFeeTypeTree();
    void BuildFeeInfoList();
    void LoadFeeTypes();
    std::string RegistrationWhere(const std::string& alias) const;

    std::string FSql;
    TLoginColors FColors;
    TColor FApprovedColor = clNone;
};

// Opens the detail dialog of one registration, as every list with registrations does on a
// double click: into frmDjDetail unless it exists, modally, freed again afterwards (also on error).
void ShowDjDetail(const TRegistrationKey& key);
