// Tab "审核归档": bills in second review move with their registrations, fee items, special
// approvals and settlements into the archive tables, in one transaction.
#pragma once

#include <string>
#include <vector>

#include "main/uReview.h"

// The bills of the series `billCode` waiting for the archive; `billNo` ("" for all) narrows to one.
std::string ArchiveListSql(const std::string& billCode, const std::string& billNo);
// A bill's rows, from the fee items up, into the archive tables and out of the working ones.
std::vector<std::string> ArchiveBillSqls(const TBillKey& bill);

class TArchiveTab : public TReviewTab {
public:
    TArchiveTab(IReviewWindow& window, TArchiveParts& parts) : TReviewTab(window), UI(parts) {}

    TTabSheet* Sheet() const override { return UI.tbArchive; }
    void Bind() override;
    void Dress() override;
    void Show() override { Refresh(); }
    void Refresh() override;

    void dxTLArchiveOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLArchiveBillCheckToggleClick(TObject* sender, const std::string& text, TdxCheckBoxState state);
    void btnArchiveClick(TObject* sender);
    void btnArchiveAllClick(TObject* sender);

private:
    void ShowArchiveBills(TdxTreeListNode* node);
    void ArchiveBills(const std::vector<TBillKey>& bills);
    bool ArchiveBill(const TBillKey& bill, std::string& leftOut);

    TArchiveParts& UI;
};
