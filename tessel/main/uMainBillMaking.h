// Tab 2, "报销制单": the discharged registrations without a bill, their ticks and totals, the
// billing institution's code search, printing the focused stay's documents, saving the ticked
// registrations as a new bill (uMainSave.cpp) and putting them back into hospital.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/uRegistration.h"
#include "common/uTickedList.h"
#include "main/uMainTab.h"

struct TBillMakingParts;

// ---- the tab's statements
// The list; `grantedOrgs` narrows it to the institutions the user's role grants ("" for all).
std::string BillMakingSql(const std::string& grantedOrgs);
// The greatest bill number of the series, working and archived.
std::string GreatestBillNoSql(const std::string& billCode);
// Of the ticked stays, those another clerk billed, and those put back into hospital, meanwhile.
std::string BilledMeanwhileSql(const TSelectionCondition& ticked);
std::string ReadmittedMeanwhileSql(const TSelectionCondition& ticked);
std::string DischargedAfterSql(const TSelectionCondition& ticked, const std::string& writeDate);

// A new bill as the clerk filled it in.
struct TNewBill {
    std::string BillCode;  // the billing institution's code and name
    std::string BillName;
    std::string BillNo;
    std::string WriteDate;  // yyyy-mm-dd
    std::string Principal;
};
// The bill's row with the sums of `stays`, then the stays linked to it.
std::string InsertBillSql(const TNewBill& bill, const std::string& stays);
std::string LinkStaysSql(const TNewBill& bill, const std::string& stays);
// A stay back into hospital, and its settlement rows gone, unless a bill took it meanwhile.
std::vector<std::string> UndoDischargeSqls(const TRegistrationKey& key);

class TBillMakingTab : public TMainTab {
public:
    TBillMakingTab(IMainWindow& window, TBillMakingParts& parts) : TMainTab(window), UI(parts) {}

    TTabSheet* Sheet() const override;
    void Bind() override;
    void Show() override;
    void Refresh() override;

    void dxTLUpCheckToggleClick(TObject* sender, const std::string& text, TdxCheckBoxState state);
    void dxTLUpDblClick(TObject* sender);
    void mCheckClick(TObject* sender);
    void mUnCheckClick(TObject* sender);
    void edtOrgCodeKeyDown(TObject* sender, uint16_t& key, int shift);
    void btnSaveClick(TObject* sender);
    void btnBackClick(TObject* sender);
    void btnOutFeeClick(TObject* sender);
    void btnFeeGsClick(TObject* sender);
    void btnFeeInfoClick(TObject* sender);

private:
    TTickedList Ticks() const;
    void SetAllChecked(bool checked);
    void RefreshAfterSave();
    // Saving (uMainSave.cpp)
    std::string GetNextBillNo(const std::string& billCode);
    bool CheckBillFields();
    bool FitTheirColumns();  // the bill's typed texts against their columns' widths
    bool LeaveOutChangedMeanwhile(TSelectionCondition& condition, const std::string& sql, const std::string& question);
    size_t MakeBill(const TSelectionCondition& condition, std::string& billNo);

    TBillMakingParts& UI;
};
