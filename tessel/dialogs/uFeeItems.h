// What the registration detail dialog and the history detail dialog share: the registration
// they are opened on, the fee categories with their totals, the fee items filtered by the
// checked radio button, and the rows of both lists as they are painted. Each dialog adds its
// own layout, statements and marks.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Display.h"
#include "common/uGridFill.h"
#include "common/uLayout.h"
#include "common/uRegistration.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"

class TFeeItemsForm : public TForm {
public:
    TFeeItemsForm(TComponent* owner, const std::string& caption, int clientWidth, int clientHeight);

    // The registration key, set by the opener before showing.
    std::string InOrgCode;
    std::string InCoopMedCode;
    std::string InIDNo;
    std::string InDiagNo;
    void SetRegistration(const TRegistrationKey& key);

    TdxTreeList* dxTLFeeType = nullptr;
    TdxTreeListColumn* dxTLFeeTypeName = nullptr;
    TdxTreeListCurrencyColumn* dxTLFeeTypeFee = nullptr;
    TdxTreeList* dxTLFeeInfo = nullptr;
    TdxTreeListCurrencyColumn* dxTLFeeInfoFeeNo = nullptr;
    TdxTreeListColumn* dxTLFeeInfoItemCode = nullptr;
    TdxTreeListColumn* dxTLFeeInfoItemName = nullptr;
    TdxTreeListCheckColumn* dxTLFeeInfoIfPass = nullptr;
    TdxTreeListColumn* dxTLFeeInfoUnit = nullptr;
    TdxTreeListCurrencyColumn* dxTLFeeInfoPrice = nullptr;
    TdxTreeListCurrencyColumn* dxTLFeeInfoNum = nullptr;
    TdxTreeListCurrencyColumn* dxTLFeeInfoFee = nullptr;
    TdxTreeListCurrencyColumn* dxTLFeeInfoCanFee = nullptr;
    TdxTreeListColumn* dxTLFeeInfoYyDate = nullptr;
    TdxTreeListColumn* dxTLFeeInfoInputDate = nullptr;
    TdxTreeListCheckColumn* dxTLFeeInfoIsTp = nullptr;
    TRadioButton* rbAll = nullptr;
    TRadioButton* rbLocal = nullptr;
    TClientDataSet* CDSFeeType = nullptr;
    TClientDataSet* CDSFeeInfo = nullptr;

    // Refills the item list from CDSFeeInfo under the filter of the checked radio button.
    void LoadFeeItems();
    void rbAllClick(TObject* sender);
    void rbLocalClick(TObject* sender);
    void dxTLFeeTypeClick(TObject* sender);
    void dxTLFeeTypeCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLFeeInfoCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);

    // The item columns of the registration detail dialog; the history dialog derives its own.
    static std::vector<TColumnDef> FeeItemColumns();

protected:
    // The category side at the left (named "Panel1", its header `leftHeaderName`), the splitter
    // "Splitter1", and the item side filling the rest, each under a header of `headerHeight`.
    struct TSides {
        TPanel* Left;
        TPanel* LeftHeader;
        TSplitter* Splitter;
        TPanel* Right;
        TPanel* RightHeader;
    };
    TSides BuildSides(const std::string& leftHeaderName, const std::string& rightName, int headerHeight);
    TdxTreeList* BuildFeeTypeList(TControl* parent);
    // `extraFields` fill the columns that only this dialog has.
    TdxTreeList* BuildFeeInfoList(TdxTreeList* list, std::span<const TColumnField> extraFields);
    // A radio button of the item filter in the row at `top`: it shows the items passing
    // `filter`, a dataset filter expression, or with none the focused category's items.
    TRadioButton* AddFilterButton(TControl* parent, const std::string& name, const std::string& caption, int left,
                                  int top, std::optional<std::string> filter);
    // "全部费用分类" (checked) and "当前费用分类", which every dialog has.
    void AddCategoryButtons(TControl* parent, int top);
    // What the marks' colours mean, one label per mark in the order ReadColors lays them
    // (the approved-item mark last), each on its mark's colour.
    struct TLegendEntry {
        const char* Name;
        const char* Caption;
    };
    void AddMarkLegend(TControl* parent, int left, int top, std::span<const TLegendEntry> entries);

    // The colours of both lists and the approved-item mark; `marks` go under that mark.
    void ReadColors(std::vector<TRowMark> marks);
    // `feeTypesFrom`: the text between " from " and " where " of the categories statement;
    // `reviewFields`: the fields after CanFreeFee; the table names as they follow " from " and
    // " left join ".
    void LoadFeeLists(const std::string& feeTypesFrom, const std::string& reviewFields, const std::string& itemsTable,
                      const std::string& approvalsTable);

    std::string FSql;

private:
    struct TItemFilter {
        TRadioButton* Button;
        std::optional<std::string> Filter;  // none: the focused category's items
    };
    std::string RegistrationWhere(const std::string& alias) const;
    void LoadFeeTypes(const std::string& from);
    // The filter of the checked button; none when it is the category's and no category is focused.
    std::optional<std::string> CheckedFilter() const;

    std::vector<TItemFilter> FFilters;
    std::vector<TColumnField> FItemFields;
    std::vector<TRowMark> FItemMarks;
    TLoginColors FColors;
    std::vector<TLabel*> FLegend;
};
