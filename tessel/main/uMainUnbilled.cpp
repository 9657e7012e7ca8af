/*
 * Shows the institutions that have registrations without a bill, and beside them the registrations
 * of the focused one. Refresh fills the tree, and focusing a node runs the change handler, which
 * loads the list; a double click there opens the stay's details. Both loads go through the one
 * dataset CDSBxDj, so the tree must be complete before a node is focused. FDjOrgCode carries the
 * focused institution from the change handler to the double click. Bind has to come before Show,
 * or the first focus would find no handler and load nothing.
 */
#include "main/uMainUnbilled.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "dialogs/uDjDetail.h"
#include "main/uMain.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// A TColor holds blue, green and red from the high byte to the low, so the orange 0x000080FF is
// red FF, green 80, blue 00.
constexpr TColor kAdmittedTodayColor = 0x004ECB5E;    // green
constexpr TColor kDischargedTodayColor = 0x000080FF;  // orange

// Each pair is a list column and the field that fills it, and UnbilledOfOrgSql must return every
// field named here. The OrgCode column shows HospitalCode, not the OrgCode the registrations are
// selected by.
constexpr TColumnField kBxDjDetailFields[] = {
    {"Coop", "CoopMedCode"},
    {"IDNo", "IDNo"},
    {"Patient", "PatientName"},
    {"House", "HouseHolder"},
    {"Sex", "Sex"},
    {"Age", "Age"},
    {"ExpKind", "ExpenseName"},
    {"InDate", "InDate"},
    {"OutDate", "OutDate"},
    {"IsZy", "IfZy"},
    {"IllCode", "IllCode"},
    {"IllName", "IllName"},
    {"TotalFee", "TotalFee"},
    {"CanFree", "CanFreeFee"},
    {"FreeFee", "FreeFee"},
    {"DocName", "DoctorName"},
    {"OrgCode", "HospitalCode"},
    {"OrgName", "HospitalName"},
    {"IsInterface", "InterfaceIn"},
    {"InputCode", "InputerCode"},
    {"InputName", "InputerName"},
    {"IfInToday", "IfInToday"},
    {"IfOutToday", "IfOutToday"},
    {"DiagNo", "DiagNo"},
};

std::string BillAll() { return FuncStorage->CustomParam("isBillAll").AsString(); }

}  // namespace

std::string AllOrgsWithUnbilledSql()
{
    return " select OrgCode,OrgName  from p_Ylfwdw  where OrgCode in (select OrgCode from o_CbZyBxDj"
           "                    where BillNo is null                    group by OrgCode )"
           " order by OrgCode ";
}

std::string GrantedOrgsWithUnbilledSql(const std::string& userId, const std::string& rightCode)
{
    // The rights are followed from the user's role to the role's items and on to the institutions
    // on its check list; role, right and subsystem must all agree, so a grant under another right
    // adds no institution.
    return " select d.OrgCode,e.OrgName  from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList"
           " d,p_Ylfwdw e where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode    and"
           " b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode"
           "   and d.OrgCode=e.OrgCode and d.OrgCode in (select OrgCode from o_CbZyBxDj"
           "                                            where"
           " BillNo is null                                            group by OrgCode )   and"
           " b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1'    and a.UserCode=" +
           QuotedStr(userId) + "   and b.RightCode=" + QuotedStr(rightCode) + " order by d.OrgCode ";
}

std::string UnbilledOfOrgSql(const std::string& orgCode)
{
    // Dates are cut to yyyy-mm-dd, whose text order is also date order, so sorting on them puts
    // the latest discharge first. A stay without OutDate gets IfZy '1' and IfOutToday '0', since
    // null equals no date.
    return " select CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
           " Sex,cast(Age as varchar(100))+AgeUnit as Age,convert(varchar(10),InDate,126) as"
           " InDate, convert(varchar(10),OutDate,126) as OutDate,IllCode,IllName, Str(TotalFee,15,2)"
           " as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,"
           "DoctorName,InputerCode,InputerName,InterfaceIn,"
           " (case when OutDate is null then '1' else '2' end ) as IfZy, (case InDate when"
           " convert(varchar(10),getdate(),126) then '1' else '0' end) as IfInToday, (case"
           " OutDate when convert(varchar(10),getdate(),126) then '1' else '0' end) as IfOutToday,"
           " (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then"
           " '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj"
           "  where OrgCode=" +
           QuotedStr(orgCode) + " and BillNo is null " + " order by OutDate desc,InDate desc ";
}

// For an "isBillAll" other than "1" and "2" the rights say nothing, so no institution is listed.
void TUnbilledTab::Refresh()
{
    TClientDataSet* CDSBxDj = UI.CDSBxDj;
    TdxTreeList* dxTLDjOrgInfo = UI.dxTLDjOrgInfo;
    const bool allOrgs = BillAll() == "1";
    const bool grantedOrgs = !allOrgs && BillAll() == "2";
    if (allOrgs || grantedOrgs)
        OpenQueryInto(CDSBxDj, allOrgs ? AllOrgsWithUnbilledSql()
                                       : GrantedOrgsWithUnbilledSql(FuncStorage->UserID(),
                                                                    FuncStorage->CustomParam("RightCode").AsString()));
    else
        CDSBxDj->Close();
    {
        // This loop must end before a node is focused below: the change handler reopens CDSBxDj
        // with registrations, which would replace the institutions still being read.
        TListUpdate update(dxTLDjOrgInfo);
        dxTLDjOrgInfo->ClearNodes();
        for (CDSBxDj->First(); !CDSBxDj->Eof(); CDSBxDj->Next()) {
            const std::string orgCode = CDSBxDj->FieldByName("OrgCode").AsString();
            TdxTreeListNode* node = dxTLDjOrgInfo->Add();
            node->SetValues(0, "(" + orgCode + ")" + CDSBxDj->FieldByName("OrgName").AsString());
            // The second value holds the bare code, which the change handler reads back; the first
            // is only the caption, such as "(0101)" followed by the name.
            node->SetValues(1, orgCode);
            node->SetImageIndex(0);
            node->SetSelectedIndex(0);
        }
    }
    // Focusing the first institution loads its registrations through dxTLDjOrgInfoChangeNode.
    if (TdxTreeListNode* first = dxTLDjOrgInfo->TopNode())
        dxTLDjOrgInfo->SetFocusedNode(first);
    else
        dxTLDjOrgInfoChangeNode(nullptr, nullptr, nullptr);
}

void TUnbilledTab::dxTLDjOrgInfoChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    // Refresh passes null when the tree is empty, so that registrations of an institution no
    // longer listed do not stay on screen.
    if (!node) {
        TListUpdate update(UI.dxTLBxDjDetail);
        UI.dxTLBxDjDetail->ClearNodes();
        return;
    }
    FDjOrgCode = node->Strings(1);
    OpenQueryInto(UI.CDSBxDj, UnbilledOfOrgSql(FDjOrgCode));
    FillListFromDataSet(UI.dxTLBxDjDetail, UI.CDSBxDj, kBxDjDetailFields);
}

// Striped and focused as every list, then today's admissions green and today's discharges
// orange, over the focus too.
void TUnbilledTab::dxTLBxDjDetailCustomDrawCell(TObject*, TdxCellDrawArgs& cell)
{
    // The order decides the colour: the stripes come first so that the day's colours cover them,
    // and the discharge test comes last, so a stay admitted and discharged today is orange.
    DrawStripedRow(cell);
    if (cell.Node->Strings(UI.dxTLBxDjDetailIfInToday->Index()) == codes::kYes) cell.Color = kAdmittedTodayColor;
    if (cell.Node->Strings(UI.dxTLBxDjDetailIfOutToday->Index()) == codes::kYes) cell.Color = kDischargedTodayColor;
}

void TUnbilledTab::dxTLBxDjDetailDblClick(TObject*)
{
    TdxTreeListNode* node = UI.dxTLBxDjDetail->FocusedNode();
    if (!node) return;
    // The institution comes from FDjOrgCode because the list's own OrgCode column holds
    // HospitalCode. Columns 1 and 2 are read by position, so moving them would change the key;
    // DiagNo is found by name.
    ShowDjDetail(
        {FDjOrgCode, node->Strings(1), node->Strings(2), node->Strings(ColumnIndex(UI.dxTLBxDjDetail, "DiagNo"))});
}

TTabSheet* TUnbilledTab::Sheet() const { return UI.TabSheet1; }

void TUnbilledTab::Bind()
{
    UI.dxTLDjOrgInfo->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLDjOrgInfoChangeNode(s, o, n);
    };
    UI.dxTLBxDjDetail->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) {
        dxTLBxDjDetailCustomDrawCell(s, c);
    };
    UI.dxTLBxDjDetailID->OnCustomDrawCell = [](TObject*, TdxCellDrawArgs& c) { DrawRowNumber(c); };
    UI.dxTLBxDjDetail->OnDblClick = [this](TObject* s) { dxTLBxDjDetailDblClick(s); };
}

void TUnbilledTab::Show()
{
    Refresh();
    ShowVerticalCaption(UI.LbZyDjInfo, kUnbilledCaption);
    DressTree(UI.dxTLDjOrgInfo);
    // DressList is not used here, because it would replace the cell painter set in Bind and the
    // day's colours would be lost.
    UI.dxTLBxDjDetail->SetColor(Login().Colors.Grid);
    SetCurrencyColumnFormat(UI.dxTLBxDjDetail);
}
