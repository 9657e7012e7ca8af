/*
 * Common base of the fee detail dialogs: a list of fee categories with totals beside a list of fee
 * items, both for the registration set by SetRegistration. A derived form builds the panels, lists
 * and filter buttons with the methods here, then on showing calls ReadColors and LoadFeeLists. The
 * latter queries the database once for each list; after that a filter button or a category click
 * only filters the item data set in memory and refills the list through LoadFeeItems.
 */
#include "dialogs/uFeeItems.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "platform/SysUtils.h"

namespace {

using namespace column_table;

const TColumnDef kFeeTypeColumns[] = {
    {K::Text, "Name", "费用名称", 104, L, C},
    {K::Money, "Fee", "金额", 75, R, C},
};

// Pairs of list column and data set field. The names differ only for CanFee, which shows
// CanFreeFee.
constexpr TColumnField kFeeItemFields[] = {
    {"FeeNo", "FeeNo"},
    {"ItemCode", "ItemCode"},
    {"ItemName", "ItemName"},
    {"IfPass", "IfPass"},
    {"Unit", "Unit"},
    {"Price", "Price"},
    {"Num", "Num"},
    {"Fee", "Fee"},
    {"CanFee", "CanFreeFee"},
    {"YyDate", "YyDate"},
    {"InputDate", "InputDate"},
    {"IsTp", "IsTp"},
};

// The dialogs' own formats; the login's "DigitalFormat" is not applied here.
constexpr const char* kAmountFormat = "￥,0.0000;-￥,0.0000";
constexpr const char* kFeeNoFormat = ",0;-,0";
constexpr const char* kQuantityFormat = ",0.00;-,0.00";

template <class TColumn> TColumn* Column(const TdxTreeList* list, const char* suffix)
{
    return dynamic_cast<TColumn*>(ListColumn(list, suffix));
}

TdxTreeListCurrencyColumn* MoneyColumn(const TdxTreeList* list, const char* suffix, const char* format)
{
    // The column is used at once without a check, so the suffix must name an existing currency
    // column of the list.
    auto* column = Column<TdxTreeListCurrencyColumn>(list, suffix);
    column->SetDisplayFormat(format);
    return column;
}

}  // namespace

TFeeItemsForm::TFeeItemsForm(TComponent* owner, const std::string& caption, int clientWidth, int clientHeight)
    : TForm(owner)
{
    DressDialog(this, caption, clientWidth, clientHeight);
    CDSFeeType = NewComponent<TClientDataSet>(this, "CDSFeeType");
    CDSFeeInfo = NewComponent<TClientDataSet>(this, "CDSFeeInfo");
}

void TFeeItemsForm::SetRegistration(const TRegistrationKey& key)
{
    // These four values are the key in every where clause built by RegistrationWhere, so they must
    // be set before the lists are loaded.
    InOrgCode = key.OrgCode;
    InCoopMedCode = key.CoopMedCode;
    InIDNo = key.IDNo;
    InDiagNo = key.DiagNo;
}

TFeeItemsForm::TSides TFeeItemsForm::BuildSides(const std::string& leftHeaderName, const std::string& rightName,
                                                int headerHeight)
{
    // The outer left panel is called Panel1 and the right header Panel4 in every dialog, while the
    // caller names the other two. The splitter is aligned left after the left panel so that it
    // lies along that panel's edge, and the right side fills what remains.
    TSides sides{};
    sides.Left = NewPanel(this, "Panel1", this, TAlign::alLeft, 181);
    sides.LeftHeader = NewPanel(this, leftHeaderName, sides.Left, TAlign::alTop, headerHeight, "费用分类信息");
    sides.Splitter = NewComponent<TSplitter>(this, "Splitter1");
    sides.Splitter->SetParent(this);
    sides.Splitter->SetAlign(TAlign::alLeft);
    sides.Splitter->SetWidth(3);
    sides.Right = NewPanel(this, rightName, this, TAlign::alClient);
    sides.RightHeader = NewPanel(this, "Panel4", sides.Right, TAlign::alTop, headerHeight, "费用项目信息");
    return sides;
}

std::vector<TColumnDef> TFeeItemsForm::FeeItemColumns()
{
    // Each call returns a new vector, so a dialog can change widths, bands or visibility in its
    // own copy. IsTp starts hidden, yet it must stay in the list because ReadColors finds approved
    // items by it.
    return {
        {K::Money, "FeeNo", "序号", 36, C, C},        {K::Text, "ItemCode", "项目编码", 57, L, C},
        {K::Text, "ItemName", "项目名称", 92, L, C},  {K::Check, "IfPass", "是否补偿", 57, L, C},
        {K::Text, "Unit", "单位", 32, C, C},          {K::Money, "Price", "单价", 73, R, C},
        {K::Money, "Num", "数量", 46, R, C},          {K::Money, "Fee", "金额", 73, R, C},
        {K::Money, "CanFee", "可报销金额", 76, R, C}, {K::Text, "YyDate", "用药时间", 66, L, C},
        {K::Text, "InputDate", "录入时间", 68, L, C}, {K::Check, "IsTp", "是否特批", 67, L, C, 0, false},
    };
}

TdxTreeList* TFeeItemsForm::BuildFeeTypeList(TControl* parent)
{
    dxTLFeeType = NewList(this, "dxTLFeeType", parent);
    dxTLFeeType->SetRowSelect(true);
    dxTLFeeType->SetColumnMoving(true);  // resizable and movable
    AddColumns(this, dxTLFeeType, kFeeTypeColumns);
    dxTLFeeTypeName = Column<TdxTreeListColumn>(dxTLFeeType, "Name");
    dxTLFeeTypeFee = Column<TdxTreeListCurrencyColumn>(dxTLFeeType, "Fee");  // the grid's own money format
    dxTLFeeType->OnClick = [this](TObject* sender) { dxTLFeeTypeClick(sender); };
    dxTLFeeType->OnCustomDrawCell = [this](TObject* sender, TdxCellDrawArgs& cell) {
        dxTLFeeTypeCustomDrawCell(sender, cell);
    };
    return dxTLFeeType;
}

TdxTreeList* TFeeItemsForm::BuildFeeInfoList(TdxTreeList* list, std::span<const TColumnField> extraFields)
{
    // The list comes with its columns already added, including those of extraFields. This method
    // only looks them up, sets their formats and binds the drawing.
    dxTLFeeInfo = list;
    dxTLFeeInfo->SetRowSelect(true);
    dxTLFeeInfo->SetColumnMoving(true);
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
    // The amounts only this dialog shows take the same format as the others.
    for (const TColumnField& extra : extraFields)
        if (auto* money = Column<TdxTreeListCurrencyColumn>(dxTLFeeInfo, extra.Column))
            money->SetDisplayFormat(kAmountFormat);
    // assign replaces whatever was there before. LoadFeeItems fills the list by these pairs, so a
    // dialog's additional columns need no loading code of their own.
    FItemFields.assign(std::begin(kFeeItemFields), std::end(kFeeItemFields));
    FItemFields.insert(FItemFields.end(), extraFields.begin(), extraFields.end());
    dxTLFeeInfo->OnCustomDrawCell = [this](TObject* sender, TdxCellDrawArgs& cell) {
        dxTLFeeInfoCustomDrawCell(sender, cell);
    };
    return dxTLFeeInfo;
}

TRadioButton* TFeeItemsForm::AddFilterButton(TControl* parent, const std::string& name, const std::string& caption,
                                             int left, int top, std::optional<std::string> filter)
{
    auto* button = NewComponent<TRadioButton>(this, name);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(left, top, 105, 17);
    // The filter has three meanings: a condition is used as it is, an empty text lets all items
    // through, and no value at all stands for the category focused at the time of loading.
    FFilters.push_back({button, std::move(filter)});
    return button;
}

void TFeeItemsForm::AddCategoryButtons(TControl* parent, int top)
{
    rbAll = AddFilterButton(parent, "rbAll", "全部费用分类", 16, top, std::string());
    // Makes the first load show all items. The handler is attached afterwards, so checking the
    // button here cannot start a load before the item list is built.
    rbAll->SetChecked(true);
    rbAll->OnClick = [this](TObject* sender) { rbAllClick(sender); };
    rbLocal = AddFilterButton(parent, "rbLocal", "当前费用分类", 136, top, std::nullopt);
    rbLocal->OnClick = [this](TObject* sender) { rbLocalClick(sender); };
}

void TFeeItemsForm::AddMarkLegend(TControl* parent, int left, int top, std::span<const TLegendEntry> entries)
{
    constexpr int kGap = 6;
    for (const TLegendEntry& entry : entries) {
        auto* label = NewComponent<TLabel>(this, entry.Name);
        label->SetParent(parent);
        label->SetCaption(entry.Caption);
        label->SetAlignment(TAlignment::taCenter);
        // An opaque label shows its background, which ReadColors sets to the colour of the mark it
        // explains.
        label->SetTransparent(false);
        // The text gets 6 on both sides and the next label follows after another 6. A text 48 wide
        // in a legend starting at 470 makes a label of 60, and the next one starts at 536.
        const int width = TControlCanvas(label).TextWidth(entry.Caption) + 2 * kGap;
        label->SetBounds(left, top - 2, width, 17);
        left += width + kGap;
        FLegend.push_back(label);
    }
}

std::string TFeeItemsForm::RegistrationWhere(const std::string& alias) const
{
    // The alias includes its dot, as in "a.", and is empty for a query on a single table.
    return KeyCondition({InOrgCode, InCoopMedCode, InIDNo, InDiagNo}, {.Alias = alias.c_str()});
}

void TFeeItemsForm::ReadColors(std::vector<TRowMark> marks)
{
    FColors = ReadLoginColors();
    const TColor approved = LoginColor("Color-6");
    const int isTp = dxTLFeeInfoIsTp->Index();
    // LoadFeeLists computes IsTp in its select, as 1 for an approved item and 2 otherwise. The
    // mark is added last, after the marks the dialog passed in.
    marks.push_back({[isTp](const TdxTreeListNode& node) { return node.Strings(isTp) == codes::kYes; }, approved});
    FItemMarks = std::move(marks);
    // Labels and marks are paired by position up to the shorter of the two, so AddMarkLegend must
    // have received its entries in the order of the marks.
    for (size_t i = 0; i < FLegend.size() && i < FItemMarks.size(); ++i) FLegend[i]->SetColor(FItemMarks[i].Color);
    dxTLFeeType->SetColor(FColors.Grid);
    dxTLFeeInfo->SetColor(FColors.Grid);
}

void TFeeItemsForm::LoadFeeLists(const std::string& feeTypesFrom, const std::string& reviewFields,
                                 const std::string& itemsTable, const std::string& approvalsTable)
{
    // Runs first because it also builds its statement in FSql, which the next step overwrites.
    LoadFeeTypes(feeTypesFrom);
    // The approval's status is tested in the join and not in the where clause, so an item without
    // an approval stays in the list with IsTp 2. reviewFields is either empty or ends with a
    // comma, since FeeTypeCode follows it. FeeTypeCode itself is not shown but is needed by the
    // category filter.
    FSql = " select Str(a.FeeNo,15,4) as FeeNo,a.ItemCode,a.ItemName,a.IfPass,a.Unit, Str(a.Price,15,4)"
           " as Price,Str(a.Num,15,4) as Num, Str(a.Fee,15,4) as Fee,Str(a.CanFreeFee,15,4) as CanFreeFee," +
           reviewFields +
           "a.FeeTypeCode, convert(varchar(10),a.YyDate,126) as YyDate,convert(varchar(10),a.InputDate,126)"
           " as InputDate, (case isnull(c.Status,'') when '' then 2 else 1 end) as IsTp  from " +
           itemsTable + " a left join " + approvalsTable +
           " c on a.OrgCode=c.OrgCode and a.CoopMedCode=c.CoopMedCode"
           "                                             and a.IDNo=c.IDNo and a.DiagNo=c.DiagNo"
           "                                             and a.ItemCode=c.ItemCode and c.Status='3'"
           "   where " +
           RegistrationWhere("a.") + " order by a.FeeNo ";
    OpenQueryInto(CDSFeeInfo, FSql);
    LoadFeeItems();
}

void TFeeItemsForm::LoadFeeTypes(const std::string& from)
{
    // Adds up the items per category: two items of 10.00 and 5.50 with the same code and name
    // become one row of 15.50.
    FSql = " select FeeTypeCode,FeeTypeName,sum(Fee) as Fee  from " + from + " where " + RegistrationWhere("") +
           " group by FeeTypeCode,FeeTypeName " + " order by FeeTypeCode ";
    OpenQueryInto(CDSFeeType, FSql);
    TListUpdate update(dxTLFeeType);
    dxTLFeeType->ClearNodes();
    for (CDSFeeType->First(); !CDSFeeType->Eof(); CDSFeeType->Next()) {
        TdxTreeListNode* node = dxTLFeeType->Add();
        node->SetValues(0, CDSFeeType->FieldByName("FeeTypeName").AsString());
        node->SetValues(1, CDSFeeType->FieldByName("Fee").AsFloat());
        // The list has only two columns, so this third value stays invisible. CheckedFilter reads
        // it from the focused row.
        node->SetValues(2, CDSFeeType->FieldByName("FeeTypeCode").AsString());
    }
}

std::optional<std::string> TFeeItemsForm::CheckedFilter() const
{
    // The first checked button decides. An empty text as the result means all items, while no
    // value means that there is nothing to show.
    for (const TItemFilter& f : FFilters) {
        if (!f.Button->Checked()) continue;
        if (f.Filter) return f.Filter;
        const TdxTreeListNode* category = dxTLFeeType->FocusedNode();
        // The button asks for the current category, but no row is focused.
        if (!category) return std::nullopt;
        return " FeeTypeCode=" + QuotedStr(category->Strings(2));
    }
    // Reached only when no button is checked, and then nothing is filtered out.
    return std::string();
}

// With "当前费用分类" and no category focused there is no category to show, so the list stays empty.
void TFeeItemsForm::LoadFeeItems()
{
    // The old filter is switched off first, so it is not in force while the new one is chosen, and
    // the early return below leaves the data set unfiltered.
    CDSFeeInfo->SetFiltered(false);
    const std::optional<std::string> filter = CheckedFilter();
    if (!filter) {
        TListUpdate update(dxTLFeeInfo);
        dxTLFeeInfo->ClearNodes();
        return;
    }
    // With an empty filter text the data set shows all its records, so the case of all categories
    // needs no branch.
    CDSFeeInfo->SetFilter(*filter);
    CDSFeeInfo->SetFiltered(true);
    FillListFromDataSet(dxTLFeeInfo, CDSFeeInfo, FItemFields);
}

void TFeeItemsForm::rbAllClick(TObject*) { LoadFeeItems(); }

void TFeeItemsForm::rbLocalClick(TObject*) { LoadFeeItems(); }

void TFeeItemsForm::dxTLFeeTypeClick(TObject*)
{
    // The other filters do not depend on the focused category, so a click then leaves the item
    // list alone.
    if (rbLocal->Checked()) LoadFeeItems();
}

void TFeeItemsForm::dxTLFeeTypeCustomDrawCell(TObject*, TdxCellDrawArgs& cell) { PaintStripedRow(cell, FColors); }

void TFeeItemsForm::dxTLFeeInfoCustomDrawCell(TObject*, TdxCellDrawArgs& cell)
{
    // The marks are tested again each time a cell is drawn, against the row's current values, so
    // ReadColors must have set them before the list is painted.
    PaintMarkedRow(cell, FColors, FItemMarks);
}
