// Tab 5, "历史制单查询": every bill of the login's institution, working and archived, with its
// status, and the registrations and review amounts of the focused bill. Read-only; its menu
// reprints the focused stay's documents.
#pragma once

#include <optional>
#include <string>

#include "common/uBill.h"
#include "main/uMainTab.h"

struct THistoryParts;

// Both families' bills of the institution, one row per bill and family, Type telling them apart.
std::string OldBillsSql(const std::string& orgCode);
// The bill's registrations in `table`, its family's.
std::string OldBillRegistrationsSql(const std::string& table, const TBillKey& bill);

class THistoryTab : public TMainTab {
public:
    THistoryTab(IMainWindow& window, THistoryParts& parts) : TMainTab(window), UI(parts) {}

    TTabSheet* Sheet() const override;
    void Bind() override;
    void Show() override;
    void Refresh() override;
    void RefreshInPlace() override;

    void dxTLOldOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLOldBillDblClick(TObject* sender);
    void mJxPClick(TObject* sender);
    void mCheckPClick(TObject* sender);
    void mFeeDetailClick(TObject* sender);

private:
    // The focused bill's Type (1 working tables, 2 archive); none without a focused stay.
    std::optional<int> HistoryBillType() const;

    THistoryParts& UI;
};
