// Tab "报销审核": the bills waiting for the reviewer's level, the amounts struck off single fee
// items, passing a bill on and returning it to the clinic.
#pragma once

#include <map>
#include <string>

#include "main/uReview.h"

// The bill's stays with their amounts, and what each struck off its items at both levels.
std::string BillStaysSql(const TBillKey& bill);
// A stay's fee items with the reason of review level `level` (1 or 2).
std::string FeeItemsSql(const TRegistrationKey& key, int level);
// A stay's fee categories, with what `knockOff` (the level's column) struck off each.
std::string FeeCategoriesSql(const TRegistrationKey& key, const std::string& knockOff);

class TCheckTab : public TReviewTab {
public:
    TCheckTab(IReviewWindow& window, TCheckParts& parts) : TReviewTab(window), UI(parts) {}

    TTabSheet* Sheet() const override { return UI.tbCheck; }
    void Bind() override;
    void Dress() override;
    // The level of the reviewer's right, then the queue.
    void Show() override;
    void Refresh() override;

    void rbLevelClick(TObject* sender);
    void dxTLCheckOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLCheckBillChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLCheckFeeChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void btnKnockOffClick(TObject* sender);
    void btnPassClick(TObject* sender);
    void btnReturnClick(TObject* sender);
    void btnEventsClick(TObject* sender);

    int Level() const { return FLevel; }

private:
    void ChooseLevel();
    const char* LevelStatus() const;
    void ShowBill(TdxTreeListNode* node);
    void ShowFeeItems();
    bool FocusedBill(TShownBill& bill) const;
    // `struckOff`: also when the amounts struck off its stays differ from those shown (a pass).
    bool BillOvertaken(const TShownBill& shown, std::string& why, bool struckOff = false);
    // The stays' amounts struck off at the level, by stay.
    std::map<std::string, double> StruckOffByStay(TClientDataSet* rows) const;
    // Inside the strike-off's transaction: the item must still hold the amount and reason shown.
    bool ItemOvertaken(const std::string& itemWhere, TdxTreeListNode* item, std::string& why);
    // The bill shown afresh with the same stay and item focused.
    void ShowBillAgain(int rowIndex, int itemIndex);
    void RefuseOvertaken(const std::string& why);
    void WriteReviewedAmounts(const TBillKey& bill);
    void CarryToSecondReview(const TBillKey& bill);

    TCheckParts& UI;
    int FLevel = 0;
    TShownBill FShown;
};
