// The history detail dialog: the fee items of one registration of a bill on the history tab,
// from the working or the archive tables as the bill's Type says, with the amounts the two
// reviews struck off, shown as far as the bill's review has come.
#pragma once

#include <string>

#include "common/uRegistration.h"
#include "dialogs/uFeeItems.h"
#include "platform/ExtCtrls.h"

class TfrmDjOld : public TFeeItemsForm {
public:
    explicit TfrmDjOld(TComponent* owner);

    // The bill's Type ("1" working tables, "2" archive tables) and CheckStatus.
    std::string InType;
    std::string InCheckStatus;

    TPanel* Panel1;
    TPanel* Panel3;
    TSplitter* Splitter1;
    TPanel* Panel2;
    TPanel* Panel4;
    TPanel* Panel5;
    TPanel* Panel6;
    TdxTreeListCurrencyColumn* dxTLFeeInfoOneFee;
    TdxTreeListCurrencyColumn* dxTLFeeInfoTwoFee;
    TRadioButton* rbPass;
    TRadioButton* rbUPass;
    TButton* btnExit;

    void FormShow(TObject* sender);
    void rbPassClick(TObject* sender);
    void rbUPassClick(TObject* sender);
    void btnExitClick(TObject* sender);

private:
    void BuildLayout();
    void BuildFeeInfoList();
    void ShowReviewColumns();
    void ShowStrikeOffReasons();
};

// Opens the history detail of one registration of a bill of `type` in `checkStatus`: into
// frmDjOld unless it exists, modally, freed again afterwards (also on error).
void ShowDjOld(const TRegistrationKey& key, const std::string& type, const std::string& checkStatus);
