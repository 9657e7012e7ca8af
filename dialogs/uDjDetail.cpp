/*
 * Shows the fees of one registration in a modal form, with category totals on the left and fee
 * items on the right. ShowDjDetail stores the registration key in the form, and showing it runs
 * FormShow, which loads the colours, then the categories, then the items. The items are queried
 * once for the whole registration; the radio buttons and clicks on a category only refilter that
 * data set and refill the list. The key must therefore be in place before the form is shown, and
 * both grids must exist before LoadFeeItems runs.
 */
#include "dialogs/uDjDetail.h"

#include "common/Codes.h"
#include "dialogs/uModalDialog.h"
#include "main/uGridFill.h"
#include "main/uMain.h"
#include "main/uMainLayout.h"
#include "main/uRowLook.h"
#include "main/uRegistration.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

constexpr TAlignment L = TAlignment::taLeftJustify;
constexpr TAlignment C = TAlignment::taCenter;
constexpr TAlignment R = TAlignment::taRightJustify;
using K = TColumnKind;

// Describes the visible columns only. LoadFeeTypes also stores the category code at value index 2
// of each node, one past these two, so a column added here would collide with it.
const TColumnDef kFeeTypeColumns[] = {
    {K::Text, "Name", "费用名称", 104, L, C},
    {K::Money, "Fee", "金额", 75, R, C},
};

const TColumnDef kFeeInfoColumns[] = {
    {K::Money, "FeeNo", "序号", 36, C, C},
    {K::Text, "ItemCode", "项目编码", 57, L, C},
    {K::Text, "ItemName", "项目名称", 92, L, C},
    {K::Check, "IfPass", "是否补偿", 57, L, C},
    {K::Text, "Unit", "单位", 32, C, C},
    {K::Money, "Price", "单价", 73, R, C},
    {K::Money, "Num", "数量", 46, R, C},
    {K::Money, "Fee", "金额", 73, R, C},
    {K::Money, "CanFee", "可报销金额", 76, R, C},
    {K::Text, "YyDate", "用药时间", 66, L, C},
    {K::Text, "InputDate", "录入时间", 68, L, C},
    {K::Check, "IsTp", "是否特批", 67, L, C, 0, false},
};

// The dialog's own formats; the login's "DigitalFormat" is not applied here.
constexpr const char* kAmountFormat = "￥,0.0000;-￥,0.0000";
// The query delivers numbers with four decimals, and these masks decide how many are seen: a FeeNo
// of 1234.0000 shows as 1,234 and a quantity of 2.5000 as 2.50.
constexpr const char* kFeeNoFormat = ",0;-,0";
constexpr const char* kQuantityFormat = ",0.00;-,0.00";

// Gives null when the column is of another class than TColumn, so the class asked for has to agree
// with the kind in the column table.
template <class TColumn>
TColumn* Column(const TdxTreeList* list, const char* suffix)
{
    return dynamic_cast<TColumn*>(ListColumn(list, suffix));
}

// The suffix must name a column declared as K::Money, because the result of the cast is used at
// once to set the format.
TdxTreeListCurrencyColumn* MoneyColumn(const TdxTreeList* list, const char* suffix, const char* format)
{
    auto* column = Column<TdxTreeListCurrencyColumn>(list, suffix);
    column->SetDisplayFormat(format);
    return column;
}

}  // namespace

TfrmDjDetail::TfrmDjDetail(TComponent* owner) : TForm(owner)
{
    DressDialog(this, "明细信息", 870, 438);
    BuildLayout();
    ArrangeAligned(this);
    // The queries wait for OnShow because the key fields are still empty while the constructor
    // runs.
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TfrmDjDetail::BuildLayout()
{
    Panel1 = NewPanel(this, "Panel1", this, TAlign::alLeft, 181);
    Panel2 = NewPanel(this, "Panel2", Panel1, TAlign::alTop, 33, "费用分类信息");
    Splitter1 = NewComponent<TSplitter>(this, "Splitter1");
    Splitter1->SetParent(this);
    Splitter1->SetAlign(TAlign::alLeft);
    Splitter1->SetWidth(3);
    Panel3 = NewPanel(this, "Panel3", this, TAlign::alClient);
    Panel4 = NewPanel(this, "Panel4", Panel3, TAlign::alTop, 33, "费用项目信息");
    Panel5 = NewPanel(this, "Panel5", Panel3, TAlign::alBottom, 38);

    rbAll = NewComponent<TRadioButton>(this, "rbAll");
    rbAll->SetParent(Panel5);
    rbAll->SetCaption("全部费用分类");
    rbAll->SetBounds(16, 11, 105, 17);
    rbAll->SetChecked(true);
    // Attached after SetChecked, so that checking the button here cannot start LoadFeeItems before
    // the grids and data sets below are created.
    rbAll->OnClick = [this](TObject* sender) { rbAllClick(sender); };
    rbLocal = NewComponent<TRadioButton>(this, "rbLocal");
    rbLocal->SetParent(Panel5);
    rbLocal->SetCaption("当前费用分类");
    rbLocal->SetBounds(136, 11, 105, 17);
    rbLocal->OnClick = [this](TObject* sender) { rbLocalClick(sender); };

    BuildFeeTypeTree();
    BuildFeeInfoList();
    CDSFeeType = NewComponent<TClientDataSet>(this, "CDSFeeType");
    CDSFeeInfo = NewComponent<TClientDataSet>(this, "CDSFeeInfo");
}

TdxTreeList* TfrmDjDetail::NewGrid(const std::string& name, TControl* parent)
{
    TdxTreeList* grid = NewList(this, name, parent);
    grid->SetRowSelect(true);
    return grid;
}

void TfrmDjDetail::BuildFeeTypeTree()
{
    dxTLFeeType = NewGrid("dxTLFeeType", Panel1);
    AddColumns(this, dxTLFeeType, kFeeTypeColumns);
    dxTLFeeTypeName = Column<TdxTreeListColumn>(dxTLFeeType, "Name");
    dxTLFeeTypeFee = Column<TdxTreeListCurrencyColumn>(dxTLFeeType, "Fee");   // the grid's own money format
    dxTLFeeType->OnClick = [this](TObject* sender) { dxTLFeeTypeClick(sender); };
    dxTLFeeType->OnCustomDrawCell = [this](TObject* sender, TdxCellDrawArgs& cell) {
        dxTLFeeTypeCustomDrawCell(sender, cell);
    };
}

void TfrmDjDetail::BuildFeeInfoList()
{
    dxTLFeeInfo = NewGrid("dxTLFeeInfo", Panel3);
    AddColumns(this, dxTLFeeInfo, kFeeInfoColumns);
    dxTLFeeInfoFeeNo = MoneyColumn(dxTLFeeInfo, "FeeNo", kFeeNoFormat);
    dxTLFeeInfoItemCode = Column<TdxTreeListColumn>(dxTLFeeInfo, "ItemCode");
    dxTLFeeInfoItemName = Column<TdxTreeListColumn>(dxTLFeeInfo, "ItemName");
    dxTLFeeInfoIfPass = Column<TdxTreeListCheckColumn>(dxTLFeeInfo, "IfPass");
    dxTLFeeInfoUnit = Column<TdxTreeListColumn>(dxTLFeeInfo, "Unit");
    dxTLFeeInfoPrice = MoneyColumn(dxTLFeeInfo, "Price", kAmountFormat);
    dxTLFeeInfoNum = MoneyColumn(dxTLFeeInfo, "Num", kQuantityFormat);
    dxTLFeeInfoFee = MoneyColumn(dxTLFeeInfo, "Fee", kAmountFormat);
    dxTLFeeInfoCanFee = MoneyColumn(dxTLFeeInfo, "CanFee", kAmountFormat);
    dxTLFeeInfoYyDate = Column<TdxTreeListColumn>(dxTLFeeInfo, "YyDate");
    dxTLFeeInfoInputDate = Column<TdxTreeListColumn>(dxTLFeeInfo, "InputDate");
    dxTLFeeInfoIsTp = Column<TdxTreeListCheckColumn>(dxTLFeeInfo, "IsTp");
    dxTLFeeInfo->OnCustomDrawCell = [this](TObject* sender, TdxCellDrawArgs& cell) {
        dxTLFeeInfoCustomDrawCell(sender, cell);
    };
}

// Builds the condition both queries share, so that totals and items cover the same registration.
// The alias has to bring its own dot: "a." gives a.OrgCode=..., while an empty one leaves the
// column names bare for the query on a single table.
std::string TfrmDjDetail::RegistrationWhere(const std::string& alias) const
{
    // The key is reassembled from the form's fields because SqlIDNo and SqlDiagNo supply the SQL
    // text of the last two parts; the first two are quoted here.
    const TRegistrationKey key{InOrgCode, InCoopMedCode, InIDNo, InDiagNo};
    return alias + "OrgCode=" + QuotedStr(key.OrgCode) + " and " + alias + "CoopMedCode=" +
           QuotedStr(key.CoopMedCode) + "   and " + alias + "IDNo=" + key.SqlIDNo() + " and " + alias +
           "DiagNo=" + key.SqlDiagNo();
}

void TfrmDjDetail::FormShow(TObject*)
{
    FColors = ReadLoginColors();
    FApprovedColor = LoginColor("Color-6");
    dxTLFeeType->SetColor(FColors.Grid);
    dxTLFeeInfo->SetColor(FColors.Grid);
    // Comes before LoadFeeItems, which may read the focused category and its code from the tree
    // filled here.
    LoadFeeTypes();
    // The test c.Status='3' belongs to the join and not to the where clause, which would drop
    // every item without such an approval. Those items come back with a null Status and get IsTp
    // 2; items with a match get 1. Style 126 cut to ten characters leaves the date alone, as in
    // 2024-03-05.
    FSql = " select Str(a.FeeNo,15,4) as FeeNo,a.ItemCode,a.ItemName,a.IfPass,a.Unit, Str(a.Price,15,4)"
           " as Price,Str(a.Num,15,4) as Num, Str(a.Fee,15,4) as Fee,Str(a.CanFreeFee,15,4) as"
           " CanFreeFee,a.FeeTypeCode, convert(varchar(10),a.YyDate,126) as YyDate,convert(varchar(10),a.InputDate,126)"
           " as InputDate, (case isnull(c.Status,'') when '' then 2 else 1 end) as IsTp  from"
           " o_CbZyBxDjZb a left join o_CbZyBxTpb c on a.OrgCode=c.OrgCode and a.CoopMedCode=c.CoopMedCode"
           "                                             and a.IDNo=c.IDNo and a.DiagNo=c.DiagNo"
           "                                             and a.ItemCode=c.ItemCode and c.Status='3'"
           "   where " +
           RegistrationWhere("a.") + " order by a.FeeNo ";
    OpenQueryInto(CDSFeeInfo, FSql);
    LoadFeeItems();
}

void TfrmDjDetail::LoadFeeTypes()
{
    // Groups by code and name together, so each node stands for one such pair. FSql is only a
    // working buffer, and FormShow overwrites it with the item query afterwards.
    FSql = " select FeeTypeCode,FeeTypeName,sum(Fee) as Fee  from o_CbZyBxDjZb  where " + RegistrationWhere("") +
           " group by FeeTypeCode,FeeTypeName " + " order by FeeTypeCode ";
    OpenQueryInto(CDSFeeType, FSql);
    TListUpdate update(dxTLFeeType);
    dxTLFeeType->ClearNodes();
    for (CDSFeeType->First(); !CDSFeeType->Eof(); CDSFeeType->Next()) {
        TdxTreeListNode* node = dxTLFeeType->Add();
        node->SetValues(0, CDSFeeType->FieldByName("FeeTypeName").AsString());
        node->SetValues(1, CDSFeeType->FieldByName("Fee").AsFloat());
        // Not displayed, but LoadFeeItems reads it back as Strings(2) to build its filter.
        node->SetValues(2, CDSFeeType->FieldByName("FeeTypeCode").AsString());
    }
}

// With "当前费用分类" and no category focused there is no category to show, so the list stays empty.
void TfrmDjDetail::LoadFeeItems()
{
    // Pairs each list column with its data set field. The names differ only for CanFee, which is
    // filled from CanFreeFee.
    static constexpr TColumnField kColumns[] = {
        {"FeeNo", "FeeNo"}, {"ItemCode", "ItemCode"}, {"ItemName", "ItemName"},  {"IfPass", "IfPass"},
        {"Unit", "Unit"},   {"Price", "Price"},       {"Num", "Num"},            {"Fee", "Fee"},
        {"CanFee", "CanFreeFee"}, {"YyDate", "YyDate"}, {"InputDate", "InputDate"}, {"IsTp", "IsTp"},
    };
    // Lifts the previous filter before the new one is decided; on the early return below, the data
    // set stays unfiltered although the list is empty.
    CDSFeeInfo->SetFiltered(false);
    TdxTreeListNode* category = dxTLFeeType->FocusedNode();
    if (!rbAll->Checked() && !category) {
        TListUpdate update(dxTLFeeInfo);
        dxTLFeeInfo->ClearNodes();
        return;
    }
    // The category is dereferenced only when rbAll is unchecked, and the return above has already
    // ruled out null for that case. A node with code 03 yields the filter FeeTypeCode='03'.
    CDSFeeInfo->SetFilter(rbAll->Checked() ? std::string() : " FeeTypeCode=" + QuotedStr(category->Strings(2)));
    CDSFeeInfo->SetFiltered(true);
    FillListFromDataSet(dxTLFeeInfo, CDSFeeInfo, kColumns);
}

void TfrmDjDetail::rbAllClick(TObject*) { LoadFeeItems(); }

void TfrmDjDetail::rbLocalClick(TObject*) { LoadFeeItems(); }

void TfrmDjDetail::dxTLFeeTypeClick(TObject*)
{
    // With all categories shown the items do not depend on the focused node, so a click then needs
    // no refill.
    if (rbLocal->Checked()) LoadFeeItems();
}

void TfrmDjDetail::dxTLFeeTypeCustomDrawCell(TObject*, TdxCellDrawArgs& cell) { PaintStripedRow(cell, FColors); }

// A special approval colours the row under the focus colour, which still wins.
void TfrmDjDetail::dxTLFeeInfoCustomDrawCell(TObject*, TdxCellDrawArgs& cell)
{
    // Has to run first, since the approval colour is meant to replace the row colour chosen here.
    PaintStripedRow(cell, FColors);
    // Reads the row's IsTp value whichever cell is being drawn, so the whole row takes the colour.
    // Asking the column for its index keeps this right if the column table is reordered.
    if (!cell.Selected && cell.Node->Strings(dxTLFeeInfoIsTp->Index()) == codes::kYes) cell.Color = FApprovedColor;
}

void ShowDjDetail(const TRegistrationKey& key)
{
    // Copies the four key parts into the form, where RegistrationWhere picks them up once FormShow
    // runs.
    ShowDialogModal(frmDjDetail, [&](TfrmDjDetail& dialog) {
        dialog.InOrgCode = key.OrgCode;
        dialog.InCoopMedCode = key.CoopMedCode;
        dialog.InIDNo = key.IDNo;
        dialog.InDiagNo = key.DiagNo;
    });
}
