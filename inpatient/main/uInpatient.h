// The inpatient desk's main window: the patients in hospital with their running totals
// ("在院病人"), admission ("入院登记"), fee items ("费用录入"), discharge and settlement
// ("出院结算"), the discharged stays waiting for their settlement ("出院未结算") and the
// settlements of today ("今日结算"). The work itself is desk/'s; the window asks, shows and
// reports, and each change runs in its transaction through common/uTransaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Display.h"
#include "common/uRegistration.h"
#include "common/uSettlementSheet.h"
#include "desk/uDesk.h"
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

class TfrmInpatient : public TForm, public TSettlementSheetParts {
public:
    explicit TfrmInpatient(TComponent* owner);
    ~TfrmInpatient() override;

    TClientDataSet* CDSList;
    TPageControl* PageControl1;

    // ---- "在院病人"
    TTabSheet* tbInHosp;
    TdxTreeList* dxTLInHosp;
    TPanel* PanelInHospButtons;
    TLabel* LbInHospNum;
    TEdit* edtInHospNum;
    TLabel* LbInHospTotal;
    TdxCurrencyEdit* dxCEInHospTotal;
    TButton* btnToFee;
    TButton* btnToSettle;

    // ---- "入院登记"
    TTabSheet* tbAdmit;
    TPanel* PanelCard;
    TLabel* LbCard;
    TEdit* edtCard;
    TButton* btnFindCard;
    TdxTreeList* dxTLFamily;
    TPanel* PanelAdmit;
    TLabel* LbInDate;
    TdxDateEdit* dxDEInDate;
    TLabel* LbPatientNo;
    TEdit* edtPatientNo;
    TLabel* LbDept;
    TEdit* edtDept;
    TLabel* LbDoctor;
    TEdit* edtDoctor;
    TLabel* LbIll;
    TEdit* edtIll;
    TLabel* LbIllChosen;
    TdxTreeList* dxTLIll;
    TLabel* LbFormula;
    TEdit* edtFormula;
    TPanel* PanelKinds;
    std::vector<TRadioButton*> rbKinds;  // rbKind21 ... rbKind90
    TButton* btnAdmit;

    // ---- "费用录入"
    TTabSheet* tbFee;
    TPanel* PanelFeeStay;
    TLabel* LbFeeStay;
    TPanel* PanelItemSearch;
    TLabel* LbItem;
    TEdit* edtItem;
    TLabel* LbNum;
    TdxCurrencyEdit* dxCENum;
    TLabel* LbYyDate;
    TdxDateEdit* dxDEYyDate;
    TButton* btnAddFee;
    TdxTreeList* dxTLItem;
    TdxTreeList* dxTLFee;
    TPanel* PanelFeeButtons;
    TLabel* LbFeeTotal;
    TdxCurrencyEdit* dxCEFeeTotal;
    TLabel* LbFeeCan;
    TdxCurrencyEdit* dxCEFeeCan;
    TButton* btnCancelFee;
    TButton* btnApproval;

    // ---- "出院结算"
    TTabSheet* tbSettle;
    TPanel* PanelSettleStay;
    TLabel* LbSettleStay;
    TPanel* PanelSettleButtons;
    TLabel* LbOutDate;
    TdxDateEdit* dxDEOutDate;
    TLabel* LbSettleTotal;
    TdxCurrencyEdit* dxCESettleTotal;
    TLabel* LbSettleCan;
    TdxCurrencyEdit* dxCESettleCan;
    TLabel* LbSettleFree;
    TdxCurrencyEdit* dxCESettleFree;
    TButton* btnDischarge;
    TButton* btnSettle;
    TButton* btnPrintSheet;
    TButton* btnCancelSettle;
    TdxTreeList* dxTLSettleType;

    // ---- "出院未结算", "今日结算"
    TTabSheet* tbOut;
    TdxTreeList* dxTLOut;
    TTabSheet* tbToday;
    TdxTreeList* dxTLToday;

    // ---- event handlers
    void FormShow(TObject* sender);
    // F5: the lists and the chosen stay from the database again (what other desks did meanwhile).
    void FormKeyDown(TObject* sender, uint16_t& key, int shift);
    void btnFindCardClick(TObject* sender);
    void edtIllChange(TObject* sender);
    void dxTLIllChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void btnAdmitClick(TObject* sender);
    void edtItemChange(TObject* sender);
    void btnAddFeeClick(TObject* sender);
    void btnCancelFeeClick(TObject* sender);
    void btnApprovalClick(TObject* sender);
    void btnDischargeClick(TObject* sender);
    void btnSettleClick(TObject* sender);
    void btnPrintSheetClick(TObject* sender);
    void btnCancelSettleClick(TObject* sender);
    // A stay chosen in a list becomes the stay of the fee and settlement tabs.
    void ListDblClick(TObject* sender);
    void btnToFeeClick(TObject* sender);
    void btnToSettleClick(TObject* sender);

    // The stay the fee and settlement tabs work on.
    const std::optional<TRegistrationKey>& CurrentStay() const { return FStay; }

private:
    // ---- layout (uInpatientLayout.cpp)
    void CreateInHospTab();
    void CreateAdmitTab();
    void CreateFeeTab();
    void CreateSettleTab();
    void CreateListTabs();
    void BindEvents();

    // ---- lists (uInpatientLists.cpp)
    void RefreshLists();
    void FillStays(TdxTreeList* list, const std::string& where);
    void ChooseStay(TdxTreeList* list);

    // ---- the stay's tabs (uInpatientStay.cpp)
    void ShowStay();
    void ShowFeeLines();
    void ShowSettlement();
    std::string StayCaption();

    desk::TClerk Clerk() const;
    // Runs `change` in a transaction of `scopes`: a refusal is shown as it is, an error with
    // `failureText`. True when it committed.
    bool Change(const std::string& failureText, const std::vector<std::string>& scopes,
                const std::function<void()>& change);
    std::optional<TDate> DateOf(TdxDateEdit* edit, const std::string& refusal);

    TLoginColors FColors;
    int FConnStyle = 0;
    std::optional<TRegistrationKey> FStay;
    desk::TStaySums FShownSums;
    std::string FIllCode;
};
