#include "dialogs/uPrint.h"

#include "common/uLayout.h"
#include "common/uRegistration.h"
#include "platform/SysUtils.h"

namespace {

// btnPrintClick puts ExeFolder() directly in front of these paths and adds no separator, so the
// folder text has to end with one.
constexpr const char* kDailyTemplate = "Module/费用清单.rmf";
constexpr const char* kTotalTemplate = "Module/费用清单(总).rmf";

// The owner and the parent are different things here: the form owns the control, while `parent` is
// the panel it sits on. The bounds count from that panel, so {70, 7, 75, 25} is 70 from its left
// edge, 7 from its top, 75 wide and 25 high.
template <class T>
T* NewControl(TComponent* owner, const std::string& name, TControl* parent, const std::string& caption,
              const TRect& bounds)
{
    auto* control = NewComponent<T>(owner, name);
    control->SetParent(parent);
    control->SetCaption(caption);
    control->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    return control;
}

TRMDBDataSet* NewDataSetLink(TComponent* owner, const std::string& name, TClientDataSet* dataSet)
{
    auto* link = NewComponent<TRMDBDataSet>(owner, name);
    link->SetDataSet(dataSet);
    return link;
}

// Enables the button again when printing ends, also after an error.
class TEnableAfterwards {
public:
    // The control must outlive this object, since the destructor uses the kept pointer. A copy
    // would enable the button at its own end, so copying is deleted.
    explicit TEnableAfterwards(TControl* control) : control_(control) { control_->SetEnabled(false); }
    ~TEnableAfterwards() { control_->SetEnabled(true); }
    TEnableAfterwards(const TEnableAfterwards&) = delete;
    TEnableAfterwards& operator=(const TEnableAfterwards&) = delete;

private:
    TControl* control_;
};

}  // namespace

TfrmPrint::TfrmPrint(TComponent* owner) : TForm(owner)
{
    DressDialog(this, "打印费用清单", 321, 140);
    SetFont(TFont{.Name = "宋体", .Height = -12, .Charset = TFontCharset::GB2312});
    BuildLayout();
    ArrangeAligned();
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TfrmPrint::BuildLayout()
{
    PnlBtn = NewPanel(this, "PnlBtn", this, TAlign::alBottom, 38);
    btnPrint = NewControl<TButton>(this, "btnPrint", PnlBtn, "打印(&P)", {70, 7, 75, 25});
    btnPrint->OnClick = [this](TObject* sender) { btnPrintClick(sender); };
    btnExit = NewControl<TButton>(this, "btnExit", PnlBtn, "退出(&E)", {176, 7, 75, 25});
    btnExit->OnClick = [this](TObject* sender) { btnExitClick(sender); };

    PnlSet = NewPanel(this, "PnlSet", this, TAlign::alClient);
    PnlSet->SetBevelInner(TBevelCut::bvLowered);
    Label2 = NewControl<TLabel>(this, "Label2", PnlSet, "请选择打印费用清单时间：", {16, 14, 144, 12});
    dtpBegDate = NewControl<TDateTimePicker>(this, "dtpBegDate", PnlSet, "", {16, 36, 121, 20});
    Label1 = NewControl<TLabel>(this, "Label1", PnlSet, "至", {152, 40, 12, 12});
    dtpEndDate = NewControl<TDateTimePicker>(this, "dtpEndDate", PnlSet, "", {180, 36, 121, 20});
    rbDate = NewControl<TRadioButton>(this, "rbDate", PnlSet, "每日清单", {40, 70, 81, 17});
    // btnPrintClick asks only rbDate, so an unchecked rbDate means the total form.
    rbDate->SetChecked(true);
    rbAll = NewControl<TRadioButton>(this, "rbAll", PnlSet, "总清单", {180, 70, 81, 17});

    CDSMain = NewComponent<TClientDataSet>(this, "CDSMain");
    CDSDetail = NewComponent<TClientDataSet>(this, "CDSDetail");
    RMDBDataSetMain = NewDataSetLink(this, "RMDBDataSetMain", CDSMain);
    RMDBDataSetDetail = NewDataSetLink(this, "RMDBDataSetDetail", CDSDetail);
    // No report dataset: the templates name theirs.
    RMReport1 = NewComponent<TRMReport>(this, "RMReport1");
    RMReport1->OnGetValue = [this](const std::string& name, Variant& value) { RMReport1GetValue(name, value); };
}

void TfrmPrint::FormShow(TObject*)
{
    // Both pointers are empty until the first show, so printing depends on this handler having
    // run.
    FDataCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
    FFuncStorage = CreateOleObjectAs<IFuncStorage>(kProgIdFuncStorage);
}

void TfrmPrint::btnPrintClick(TObject*)
{
    // Declared before the queries, so the button is off while they run and comes back on if one of
    // them throws.
    const TEnableAfterwards enableAfterwards(btnPrint);
    // Only 1 selects the "o" tables, such as o_CbZyBxDj; 2 and every other value select the "s"
    // tables.
    const std::string prefix = InType == 1 ? "o" : "s";
    OpenRegistration(prefix);
    OpenFeeItems(prefix);
    RMReport1->LoadFromFile(Application->ExeFolder() + (rbDate->Checked() ? kDailyTemplate : kTotalTemplate));
    RMReport1->ShowReport();
}

void TfrmPrint::OpenRegistration(const std::string& prefix)
{
    FSql = " select HospitalName,CoopMedCode,PatientName,Sex,cast(Age as varchar(100))+AgeUnit as Age,"
           " PatientNo,HouseHolder,convert(varchar(10),InDate,126) as InDate,InHosCount,DoctorName,"
           " (select Address from p_CbNhGrXx where " +
           prefix + "_CbZyBxDj.CoopMedCode=p_CbNhGrXx.CoopMedCode and p_CbNhGrXx.isHouseHolder='1') as Address " +
           " from " + prefix + "_CbZyBxDj " + " where " + KeyCondition(Key());
    CDSMain->SetData(FDataCtl->OpenSql(FSql));
}

// Both ends of the range are included; an item missing from the catalogue prints with what its own
// row holds (its strength column empty), so that the list adds up to the stay.
void TfrmPrint::OpenFeeItems(const std::string& prefix)
{
    FSql = " select a.ItemName,b.Gg,a.Unit,a.Num,a.Price,a.Fee,convert(varchar(10),a.YyDate,126) as YyDate,"
           " (case a.IfPass when '1' then '是' when '2' then '否' end) as IfPass  from " +
           prefix + "_CbZyBxDjZb a left join p_BxXm b on a.ItemCode=b.ItemCode " + " where " + KeyCondition(Key()) +
           "   and convert(varchar(10),YyDate,126) between " + QuotedStr(DateToStr(dtpBegDate->Date())) + " and " +
           QuotedStr(DateToStr(dtpEndDate->Date())) + " order by a.YyDate,a.FeeNo ";
    CDSDetail->SetData(FDataCtl->OpenSql(FSql));
}

TRegistrationKey TfrmPrint::Key() const { return {InOrgCode, InCoopMedCode, InIDNo, InDiagNo}; }

void TfrmPrint::RMReport1GetValue(const std::string& name, Variant& value)
{
    // The name matches in any letter case; for other names `value` stays as the report passed it.
    if (LowerCase(name) == "username") value = FFuncStorage->UserName();
}

void TfrmPrint::btnExitClick(TObject*) { Close(); }
