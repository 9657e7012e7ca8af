/*
 * Shows one registration's fee categories beside its fee items. The constructor lays out the
 * inherited lists and buttons, ShowDjDetail supplies the key, and FormShow then reads the colours
 * and loads both lists from fixed tables.
 */
#include "dialogs/uDjDetail.h"

#include "dialogs/uModalDialog.h"
#include "module/MHospTessel.h"

TfrmDjDetail::TfrmDjDetail(TComponent* owner) : TFeeItemsForm(owner, "明细信息", 870, 438)
{
    BuildLayout();
    ArrangeAligned();
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TfrmDjDetail::BuildLayout()
{
    const TSides sides = BuildSides("Panel2", "Panel3", 33);
    Panel1 = sides.Left;
    Panel2 = sides.LeftHeader;
    Splitter1 = sides.Splitter;
    Panel3 = sides.Right;
    Panel4 = sides.RightHeader;
    Panel5 = NewPanel(this, "Panel5", Panel3, TAlign::alBottom, 38);
    AddCategoryButtons(Panel5, 11);
    static constexpr TLegendEntry kLegend[] = {{"LbMarkApproved", "特批项目"}};
    AddMarkLegend(Panel5, 270, 11, kLegend);

    BuildFeeTypeList(Panel1);
    TdxTreeList* items = NewList(this, "dxTLFeeInfo", Panel3);
    AddColumns(this, items, FeeItemColumns());
    BuildFeeInfoList(items, {});
}

void TfrmDjDetail::FormShow(TObject*)
{
    // Passes no marks of its own: ReadColors appends the special-approval mark, which then pairs
    // with the single legend label.
    ReadColors({});
    LoadFeeLists("o_CbZyBxDjZb ", "", "o_CbZyBxDjZb", "o_CbZyBxTpb");
}

void ShowDjDetail(const TRegistrationKey& key)
{
    ShowDialogModal(frmDjDetail, [&](TfrmDjDetail& dialog) { dialog.SetRegistration(key); });
}
