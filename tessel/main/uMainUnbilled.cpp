// Tab 1, "未制单病人查询": institutions with registrations that no bill covers, and those registrations.
#include "common/Codes.h"
#include "dialogs/uDjDetail.h"
#include "common/uGridFill.h"
#include "main/uMain.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// Shows unbilled stays in two steps: RefreshDjOrgTree lists the institutions that have
// registrations with a null BillNo, within the user's scope, and focusing one of them runs
// dxTLDjOrgInfoChangeNode, which loads that institution's stays into the list. Both steps load
// CDSBxDj, so the tree must be complete before a node is focused. FDjOrgCode carries the focused
// institution on to the double-click, which needs it for the registration's key.
constexpr TColor kAdmittedTodayColor = 0x004ECB5E;     // green
// TColor keeps its bytes as blue, green, red from high to low: 0x000080FF is red 255, green 128,
// blue 0.
constexpr TColor kDischargedTodayColor = 0x000080FF;   // orange

// Pairs a list column with a field of UnbilledOfOrgSql's result, so a field renamed there must be
// renamed here. The OrgCode column shows HospitalCode, not the OrgCode the query filters by.
constexpr TColumnField kBxDjDetailFields[] = {
    {"Coop", "CoopMedCode"},        {"IDNo", "IDNo"},
    {"Patient", "PatientName"},     {"House", "HouseHolder"},
    {"Sex", "Sex"},                 {"Age", "Age"},
    {"ExpKind", "ExpenseName"},     {"InDate", "InDate"},
    {"OutDate", "OutDate"},         {"IsZy", "IfZy"},
    {"IllCode", "IllCode"},         {"IllName", "IllName"},
    {"TotalFee", "TotalFee"},       {"CanFree", "CanFreeFee"},
    {"FreeFee", "FreeFee"},         {"DocName", "DoctorName"},
    {"OrgCode", "HospitalCode"},    {"OrgName", "HospitalName"},
    {"IsInterface", "InterfaceIn"}, {"InputCode", "InputerCode"},
    {"InputName", "InputerName"},   {"IfInToday", "IfInToday"},
    {"IfOutToday", "IfOutToday"},   {"DiagNo", "DiagNo"},
};

std::string BillAll() { return FuncStorage->CustomParam("isBillAll").AsString(); }

// The names come from p_Ylfwdw, so an institution with unbilled registrations but no row there is
// not listed.
std::string AllOrgsWithUnbilledSql()
{
    return " select OrgCode,OrgName  from p_Ylfwdw  where OrgCode in (select OrgCode from o_CbZyBxDj"
           "                    where BillNo is null                    group by OrgCode )"
           " order by OrgCode ";
}

// An institution counts when a role of the user has, for subsystem '1' and the current RightCode,
// an item with IsBillAll '2' and a checklist row with BillCheck '1' naming it. The checklist is
// joined by role, right and subsystem together, so a grant under another right does not count.
std::string GrantedOrgsWithUnbilledSql()
{
    return " select d.OrgCode,e.OrgName  from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList"
           " d,p_Ylfwdw e where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode    and"
           " b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode"
           "   and d.OrgCode=e.OrgCode and d.OrgCode in (select OrgCode from o_CbZyBxDj"
           "                                            where"
           " BillNo is null                                            group by OrgCode )   and"
           " b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1'    and a.UserCode=" +
           QuotedStr(FuncStorage->UserID()) + "   and b.RightCode=" +
           QuotedStr(FuncStorage->CustomParam("RightCode").AsString()) + " order by d.OrgCode ";
}

// Dates and amounts leave the query as text ready to show. A null OutDate gives IfZy '1' and, as
// it matches no date, IfOutToday '0'. An ExpenseKind outside the listed codes gives a null name.
std::string UnbilledOfOrgSql(const std::string& orgCode)
{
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

}  // namespace

// For an "isBillAll" other than "1" and "2" the rights say nothing, so no institution is listed.
void TfrmMain::RefreshDjOrgTree()
{
    const bool allOrgs = BillAll() == "1";
    const bool grantedOrgs = !allOrgs && BillAll() == "2";
    if (allOrgs || grantedOrgs) {
        FSql = allOrgs ? AllOrgsWithUnbilledSql() : GrantedOrgsWithUnbilledSql();
        OpenQuery(CDSBxDj);
    } else {
        // Without this the loop below would walk the rows of the last query, which may be
        // registrations.
        CDSBxDj->Close();
    }
    {
        // The braces end the update before a node is focused below.
        TListUpdate update(dxTLDjOrgInfo);
        dxTLDjOrgInfo->ClearNodes();
        for (CDSBxDj->First(); !CDSBxDj->Eof(); CDSBxDj->Next()) {
            const std::string orgCode = CDSBxDj->FieldByName("OrgCode").AsString();
            TdxTreeListNode* node = dxTLDjOrgInfo->Add();
            node->SetValues(0, "(" + orgCode + ")" + CDSBxDj->FieldByName("OrgName").AsString());
            // Column 1 keeps the bare code for dxTLDjOrgInfoChangeNode; column 0 is display text.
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

void TfrmMain::dxTLDjOrgInfoChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    // FDjOrgCode keeps its old value here; the emptied list has no focused row for the
    // double-click to combine with it.
    if (!node) {
        TListUpdate update(dxTLBxDjDetail);
        dxTLBxDjDetail->ClearNodes();
        return;
    }
    FDjOrgCode = node->Strings(1);
    FSql = UnbilledOfOrgSql(FDjOrgCode);
    OpenQuery(CDSBxDj);
    FillListFromDataSet(dxTLBxDjDetail, CDSBxDj, kBxDjDetailFields);
}

// Striped and focused as every list, then today's admissions green and today's discharges
// orange, over the focus too.
void TfrmMain::dxTLBxDjDetailCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell)
{
    DrawStripedRow(sender, cell);
    if (cell.Node->Strings(dxTLBxDjDetailIfInToday->Index()) == codes::kYes) cell.Color = kAdmittedTodayColor;
    // Comes last, so a stay both admitted and discharged today is orange.
    if (cell.Node->Strings(dxTLBxDjDetailIfOutToday->Index()) == codes::kYes) cell.Color = kDischargedTodayColor;
}

void TfrmMain::dxTLBxDjDetailIDCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell) { DrawRowNumber(sender, cell); }

void TfrmMain::dxTLBxDjDetailDblClick(TObject*)
{
    TdxTreeListNode* node = dxTLBxDjDetail->FocusedNode();
    if (!node) return;
    // The member's two key parts are read from fixed positions 1 and 2, so those columns must stay
    // in place; DiagNo is found by its name.
    ShowDjDetail({FDjOrgCode, node->Strings(1), node->Strings(2),
                  node->Strings(ColumnIndex(dxTLBxDjDetail, "DiagNo"))});
}
