// Tab 1, "未制单病人查询": institutions with registrations that no bill covers, and those registrations.
#pragma once

#include <string>

#include "main/uMainTab.h"

struct TUnbilledParts;

// The institutions: every one with unbilled stays, or those the user's role grants.
std::string AllOrgsWithUnbilledSql();
std::string GrantedOrgsWithUnbilledSql(const std::string& userId, const std::string& rightCode);
std::string UnbilledOfOrgSql(const std::string& orgCode);

class TUnbilledTab : public TMainTab {
public:
    TUnbilledTab(IMainWindow& window, TUnbilledParts& parts) : TMainTab(window), UI(parts) {}

    TTabSheet* Sheet() const override;
    void Bind() override;
    void Show() override;
    void Refresh() override;

    void dxTLDjOrgInfoChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLBxDjDetailCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLBxDjDetailDblClick(TObject* sender);

private:
    TUnbilledParts& UI;
    std::string FDjOrgCode;  // the focused institution's
};
