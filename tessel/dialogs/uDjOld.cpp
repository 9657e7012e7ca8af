/*
 * Shows one registration's fee items together with what each review struck off. The constructor
 * extends the base form's columns, filters and legend. FormShow then sets the row marks, has the
 * base load both lists from the table family that InType selects, hides the review columns the
 * bill has not reached, and attaches the reasons as row tips. The registration, InType and
 * InCheckStatus must be set before the form is shown, as ShowDjOld does.
 */
#include "dialogs/uDjOld.h"

#include <map>

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uModalDialog.h"
#include "common/uRegistration.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

using namespace column_table;

// Pairs of list column and data set field. The field names must match the aliases that FormShow
// puts in its select.
constexpr TColumnField kReviewFields[] = {{"OneFee", "OneFee"}, {"TwoFee", "TwoFee"}};

// The registration detail's items with the two review amounts after CanFee, the amounts and
// dates in the scrolling band, and the special approval shown in the fixed one.
std::vector<TColumnDef> OldFeeItemColumns()
{
    std::vector<TColumnDef> columns = TFeeItemsForm::FeeItemColumns();
    for (auto [field, width] : {std::pair{"Price", 67}, {"Num", 47}, {"Fee", 71}, {"CanFee", 71}})
        ColumnOf(columns, field).Width = width;
    for (const char* field : {"Fee", "CanFee", "YyDate", "InputDate"}) ColumnOf(columns, field).Band = 1;
    TColumnDef& isTp = ColumnOf(columns, "IsTp");
    isTp.Width = 59;
    isTp.Alignment = C;
    isTp.Visible = true;
    // ColumnOf returns a reference into the vector, so the address difference is the column's
    // index. CanFee is at 8, which puts OneFee at 9 and TwoFee at 10 and moves YyDate to 11. The
    // insertion comes last because it invalidates references such as isTp.
    const auto afterCanFee = columns.begin() + (&ColumnOf(columns, "CanFee") - columns.data()) + 1;
    columns.insert(afterCanFee, {{K::Money, "OneFee", "一级剔除金额", 84, R, C, 1},
                                 {K::Money, "TwoFee", "县市剔除金额", 90, R, C, 1}});
    return columns;
}

// An empty or non-numeric amount is not above zero.
bool StruckOffAtSecondReview(const TdxTreeListNode& node, int twoFee)
{
    double amount = 0;
    // Str(...,15,4) pads the number with blanks on the left, and Trim removes them before parsing.
    return TryStrToFloat(Trim(node.Strings(twoFee)), amount) && amount > 0;
}

}  // namespace

TfrmDjOld::TfrmDjOld(TComponent* owner) : TFeeItemsForm(owner, "历史明细", 911, 489)
{
    SetBorderStyle(TFormBorderStyle::bsSingle);  // with a minimise box
    BuildLayout();
    ArrangeAligned();
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TfrmDjOld::BuildLayout()
{
    const TSides sides = BuildSides("Panel3", "Panel2", 20);
    Panel1 = sides.Left;
    Panel3 = sides.LeftHeader;
    Splitter1 = sides.Splitter;
    Panel2 = sides.Right;
    Panel4 = sides.RightHeader;
    Panel6 = NewPanel(this, "Panel6", Panel2, TAlign::alBottom, 50);
    Panel5 = NewPanel(this, "Panel5", Panel2, TAlign::alClient);

    constexpr int kButtonRow = 17;
    AddCategoryButtons(Panel6, kButtonRow);
    // CheckedFilter uses the filter of one button only, so this choice covers the items of all
    // categories and is not combined with the focused one.
    rbPass = AddFilterButton(Panel6, "rbPass", "纳入补偿", 256, kButtonRow, " IfPass = '1' ");
    rbPass->OnClick = [this](TObject* sender) { rbPassClick(sender); };
    rbUPass = AddFilterButton(Panel6, "rbUPass", "未纳入补偿", 376, kButtonRow, " IfPass = '2' ");
    rbUPass->OnClick = [this](TObject* sender) { rbUPassClick(sender); };
    // The order matters: ReadColors colours the labels by position, with the dialog's own mark
    // first and the special approval last.
    static constexpr TLegendEntry kLegend[] = {{"LbMarkStruckOff", "二审剔除"}, {"LbMarkApproved", "特批"}};
    AddMarkLegend(Panel6, 470, kButtonRow, kLegend);
    btnExit = NewComponent<TButton>(this, "btnExit");
    btnExit->SetParent(Panel6);
    btnExit->SetCaption("退出(&E)");
    btnExit->SetBounds(600, 12, 90, 25);
    btnExit->OnClick = [this](TObject* sender) { btnExitClick(sender); };

    BuildFeeTypeList(Panel1);
    BuildFeeInfoList();
}

// Two bands; only the special-approval tick may be changed in place, and nothing is stored.
void TfrmDjOld::BuildFeeInfoList()
{
    TdxTreeList* items = NewBandedList(this, "dxTLFeeInfo", Panel5, OldFeeItemColumns());
    items->SetEditing(true);
    // Looks the columns up by name, so the list must already have them. The extra fields get the
    // amount format and join the fields filled on each load.
    TFeeItemsForm::BuildFeeInfoList(items, kReviewFields);
    dxTLFeeInfoIsTp->SetReadOnly(false);
    dxTLFeeInfoOneFee = dynamic_cast<TdxTreeListCurrencyColumn*>(ListColumn(items, "OneFee"));
    dxTLFeeInfoTwoFee = dynamic_cast<TdxTreeListCurrencyColumn*>(ListColumn(items, "TwoFee"));
}

void TfrmDjOld::FormShow(TObject*)
{
    // Marks a row by its second-review amount. ReadColors appends the approval mark after this
    // one, which matches the legend.
    const int twoFee = dxTLFeeInfoTwoFee->Index();
    ReadColors({{[twoFee](const TdxTreeListNode& node) { return StruckOffAtSecondReview(node, twoFee); },
                 LoginColor("Color-7")}});
    const std::string prefix = std::string(" ") + codes::FamilyOfType(InType);
    // The first review's amount is in KnockOffFee1 and the second's in KnockOffFee, without a
    // number. The text is spliced in between other columns of the select, so its closing comma is
    // needed.
    LoadFeeLists(prefix + codes::kFeeItems, " Str(a.KnockOffFee1,15,4) as OneFee,Str(a.KnockOffFee,15,4) as TwoFee,",
                 prefix + codes::kFeeItems, prefix + codes::kSpecialApprovals);
    ShowReviewColumns();
    ShowStrikeOffReasons();
}

// The reasons the reviews gave for the amounts they struck off, as the tip of each item's row
// (they stay in the working table when the bill is archived).
void TfrmDjOld::ShowStrikeOffReasons()
{
    const auto rows =
        OpenRows(" select FeeNo,CheckLevel,Reason from o_CbZyBxDjZbReason where " +
                 KeyCondition({InOrgCode, InCoopMedCode, InIDNo, InDiagNo}) + " order by FeeNo,CheckLevel ");
    // Keyed by fee number. An item struck off by both reviews has two records, which become two
    // lines of one tip, the first review's on top because the rows are ordered by CheckLevel.
    std::map<int, std::string> reasons;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const std::string reason = Trim(rows->FieldByName("Reason").AsString());
        // Skipped before the map is touched, since reasons[...] would create an entry even for a
        // blank reason.
        if (reason.empty()) continue;
        std::string& tip = reasons[rows->FieldByName("FeeNo").AsInteger()];
        tip += (tip.empty() ? "" : "\r\n") +
               std::string(rows->FieldByName("CheckLevel").AsInteger() == 1 ? "一审" : "二审") + "剔除原因：" + reason;
    }
    const int feeNo = dxTLFeeInfoFeeNo->Index();
    // The handler owns the map, because it is called long after this method has returned. The
    // FeeNo cell is filled from a text such as 3.0000, so it is read as a number and cut to 3 to
    // match the key.
    dxTLFeeInfo->OnGetNodeHint = [reasons = std::move(reasons), feeNo](const TdxTreeListNode& node) {
        const auto found = reasons.find(static_cast<int>(node.Values(feeNo).AsFloat()));
        return found == reasons.end() ? std::string() : found->second;
    };
}

// The first review's deductions once the bill is in first review, the second's in second review.
void TfrmDjOld::ShowReviewColumns()
{
    // Both columns are hidden for these three statuses and only the second for first review. Every
    // other status, second review among them, shows both.
    const bool beforeReview = InCheckStatus == codes::kStatusMade || InCheckStatus == codes::kStatusSubmitted ||
                              InCheckStatus == codes::kStatusReturned;
    const bool firstReview = InCheckStatus == codes::kStatusFirstReview;
    dxTLFeeInfoOneFee->SetVisible(!beforeReview);
    dxTLFeeInfoTwoFee->SetVisible(!beforeReview && !firstReview);
}

// The filter buttons only ask for a reload, and CheckedFilter finds out which of them is checked.
void TfrmDjOld::rbPassClick(TObject*) { LoadFeeItems(); }

void TfrmDjOld::rbUPassClick(TObject*) { LoadFeeItems(); }

void TfrmDjOld::btnExitClick(TObject*) { Close(); }

void ShowDjOld(const TRegistrationKey& key, const std::string& type, const std::string& checkStatus)
{
    ShowDialogModal(frmDjOld, [&](TfrmDjOld& dialog) {
        dialog.SetRegistration(key);
        dialog.InType = type;
        dialog.InCheckStatus = checkStatus;
    });
}
