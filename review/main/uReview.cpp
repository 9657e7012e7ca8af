// The review window: its tabs in their order, start-up, the exits.
#include "main/uReview.h"

#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uRights.h"
#include "main/uReviewCheck.h"
#include "module/MHospReview.h"

// The body of a destructor runs before the members are destroyed, so the window is hidden while
// FTabs and FColors still exist for its handlers.
TfrmReview::~TfrmReview() { Hide(); }

void TReviewTab::DressLists(std::initializer_list<TdxTreeList*> lists)
{
    for (TdxTreeList* list : lists) {
        list->SetColor(FWindow.Colors().Grid);
        // The handler keeps a pointer to this tab and reads the colours at each paint, so the tab
        // must live as long as its lists are drawn.
        list->OnCustomDrawCell = [this](TObject*, TdxCellDrawArgs& c) { PaintStripedRow(c, FWindow.Colors()); };
        SetCurrencyColumnFormat(list);
    }
}

// The result tells the caller whether to clear its detail lists itself: an empty tree has no node
// to focus, so no focus change would do it.
bool FillStatusTree(TdxTreeList* tree, TClientDataSet* rows, const std::string& status)
{
    OpenQueryInto(rows, StatusTreeSql(status));
    FillBillTree(tree, rows, {}, status);
    TdxTreeListNode* top = tree->TopNode();
    if (top) tree->SetFocusedNode(top);
    return top != nullptr;
}

std::string StatusTreeSql(const std::string& status)
{
    return " select BillCode,BillName,BillNo, convert(varchar(10),WriteDate,126) as WriteDate,"
           " Fee,CanFreeFee  from o_CbZyZdb  where CheckStatus='" +
           status + "' order by BillCode,WriteDate,BillNo ";
}

std::string StatusNameNow(const TBillKey& bill, const std::optional<std::string>& status)
{
    // A status that was read settles the name; the archive is counted only when there is none.
    if (status) return BillStatusName(status);
    return OpenRows(" select count(*) as Cnt from s_CbZyZdb " + BillWhere(bill))->FieldByName("Cnt").AsInteger() > 0
               ? "归档"
               : BillStatusName(status);
}

void TfrmReview::BindEvents()
{
    OnShow = [this](TObject* s) { RunUserAction([&] { FormShow(s); }); };
    for (const auto& tab : FTabs) tab->Bind();
    btnCheckExit->OnClick = [this](TObject* s) { btnExitClick(s); };
    btnArchiveExit->OnClick = [this](TObject* s) { btnExitClick(s); };
}

// The lists in the login's colours, the money formats and the rights pass over every
// component, then each tab's lists from the database.
void TfrmReview::FormShow(TObject*)
{
    ConnectServices();
    FColors = ReadLoginColors();
    for (const auto& tab : FTabs) tab->Dress();
    SetCurrencyEditFormat(this);
    DisableCommandsWithoutRight(this);
    // The tabs are shown after the rights pass, so the button states the check tab sets in
    // ChooseLevel are the last word.
    for (const auto& tab : FTabs) tab->Show();
}

int TfrmReview::Level() const
{
    // The cast is unchecked: it relies on the check tab standing in FTabs at the position its enum
    // value gives.
    return static_cast<const TCheckTab&>(*FTabs.at(static_cast<size_t>(TReviewTabId::Check))).Level();
}

void TfrmReview::btnExitClick(TObject*) { Close(); }
