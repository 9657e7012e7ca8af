// Every statement form the module sends, unchanged, against the fixture: rows or effects.
#include <gtest/gtest.h>

#include <functional>

#include "EngineFixture.h"
#include "StatementForms.h"

using namespace enginetest;

namespace {

// One row of the test table: the SQL to run and the check to make afterwards. RunUnchanged sends
// the statements in order, keeps the packet of the last query among them and hands it to Check
// together with the open connection.
struct StatementCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores, as GoogleTest demands.
    std::string Name;
    std::vector<std::string> Statements;  // a sequence runs in one transaction
    // The packet stays empty when no statement was a query, so checks of updates and deletes
    // ignore it and read the tables through the connection. The void return type is what allows
    // ASSERT_ macros inside the lambdas; a failed one leaves the lambda only.
    std::function<void(engine::Connection&, const TDataPacket&)> Check;
};

// GoogleTest prints the parameter with this operator when it lists or fails a test. Without it the
// output would be a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const StatementCase& c) { return os << c.Name; }

// Gives the same four-column match as Term, but as a whole where clause without brackets. The
// leading blank lets it follow a table name directly, as in "select count(*) from o_CbZyJsb" +
// Key(R1).
std::string Key(const RegKey& k)
{
    return " where OrgCode=" + Q(k.Org) + " and CoopMedCode=" + Q(k.Card) + " and IDNo=" + k.IDNo +
           " and DiagNo=" + k.DiagNo;
}

// Reads one column of one registration after the statements have run. The table can be changed for
// others that carry the same four key columns, such as the fee items in o_CbZyBxDjZb.
Variant RegValue(engine::Connection& db, const RegKey& k, const std::string& column,
                 const std::string& table = "o_CbZyBxDj")
{
    return Scalar(db, "select " + column + " from " + table + Key(k));
}

// Returns one entry per row in packet order, so a single comparison with a Strings list checks row
// count, order and values together. A null becomes "<null>" and so cannot be mistaken for an empty
// text.
std::vector<std::string> Column(const TDataPacket& p, const std::string& field)
{
    std::vector<std::string> v;
    for (size_t r = 0; r < p.RowCount(); ++r) v.push_back(Cell(p, r, field).IsNull() ? "<null>" : Text(p, r, field));
    return v;
}

using Strings = std::vector<std::string>;

const std::string kUnbilledListOf320101 = UnbilledListOf("320101");

// The prefix selects the working tables ("o") or the archive ("s") for both the items and their
// approvals. Status='3' stands in the join condition, not in the where clause: an item without
// such an approval is kept with nulls on the right side and gets IsTp 2. Moved to the where
// clause, it would drop those items. The runs of 44 blanks belong to the statement text, which has
// to stay exactly as the module sends it.
std::string FeeItems(const std::string& prefix, const RegKey& k)
{
    return " select Str(a.FeeNo,15,4) as FeeNo,a.ItemCode,a.ItemName,a.IfPass,a.Unit, Str(a.Price,15,4) as Price,Str(a.Num,15,4) as Num, Str(a.Fee,15,4) as Fee,Str(a.CanFreeFee,15,4) as CanFreeFee, Str(a.KnockOffFee1,15,4) as OneFee,Str(a.KnockOffFee,15,4) as TwoFee,a.FeeTypeCode, convert(varchar(10),a.YyDate,126) as YyDate,convert(varchar(10),a.InputDate,126) as InputDate, (case isnull(c.Status,'') when '' then 2 else 1 end) as IsTp  from " +
           prefix + "_CbZyBxDjZb a left join " + prefix +
           "_CbZyBxTpb c on a.OrgCode=c.OrgCode and a.CoopMedCode=c.CoopMedCode " + std::string(44, ' ') +
           "and a.IDNo=c.IDNo and a.DiagNo=c.DiagNo " + std::string(44, ' ') +
           "and a.ItemCode=c.ItemCode and c.Status='3'  " + " where a.OrgCode=" + Q(k.Org) +
           " and a.CoopMedCode=" + Q(k.Card) + "   and a.IDNo=" + k.IDNo + " and a.DiagNo=" + k.DiagNo +
           " order by a.FeeNo ";
}

// Serves the working and the archive table alike, as only the table name differs. billCode is
// quoted, while billNo goes in as a bare number.
std::string HistoryRegistrations(const std::string& table, const std::string& billCode, const std::string& billNo)
{
    return " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex, cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName, Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,DoctorName,CheckOneFee,Checkone,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1' end) as isCheck,InputerCode,InputerName,  (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName,ExpressionsID,LimitDef from " +
           table + " where BillCode=" + Q(billCode) + " and BillNo=" + billNo + " order by OutDate ";
}

// P selects the table of the outer row only. The two nested sums read both o_CbZyBxDj and
// s_CbZyBxDj whatever P is, and they match on card and IDNo without DiagNo, so they cover all
// stays of the person. The union must be "union all": with a plain union, equal sums from the two
// tables would collapse into one and be counted once. A table without matching rows contributes
// null, which the outer sum skips.
std::string ApprovalSettlement(const std::string& P, const RegKey& k)
{
    return " select CoopMedCode,PatientName,HouseHolder,Sex,convert(varchar(10),BirthDay,126) as BirthDay,  RelationName,Address,HospitalName,InHosCount,convert(varchar(10),InDate,126) as InDate,  convert(varchar(10),OutDate,126) as OutDate,DayCount,PatientNo," +
           Q("限额15000") + " as LimitDef," + " IllName,Fee,CanFreeFee,FreeFee,MzFee,HosFee," +
           Q("普通住院按比例补偿") + " as ExpressionsName," + Q("经核算，本次住院按统筹补偿方案给予补偿。") +
           " as PrintInfo," + " (select sum(TotalFee) " + "  from (select sum(TotalFee) TotalFee from o_CbZyBxDj a " +
           "        where a.CoopMedCode=" + P + "_CbZyJsb.CoopMedCode and a.IDNo=" + P + "_CbZyJsb.IDNo " +
           "        union all " + "        select sum(TotalFee) from s_CbZyBxDj a " +
           "        where a.CoopMedCode=" + P + "_CbZyJsb.CoopMedCode and a.IDNo=" + P +
           "_CbZyJsb.IDNo ) a) TSumTotalFee," + " (select sum(FreeFee) " +
           "  from (select sum(FreeFee) FreeFee from o_CbZyBxDj a " + "        where a.CoopMedCode=" + P +
           "_CbZyJsb.CoopMedCode and a.IDNo=" + P + "_CbZyJsb.IDNo " + "        union all " +
           "        select sum(FreeFee) from s_CbZyBxDj a " + "        where a.CoopMedCode=" + P +
           "_CbZyJsb.CoopMedCode and a.IDNo=" + P + "_CbZyJsb.IDNo ) a) as TSumFree " + " from " + P + "_CbZyJsb " +
           " where OrgCode=" + Q(k.Org) + " and CoopMedCode=" + Q(k.Card) + "   and IDNo=" + k.IDNo +
           " and DiagNo=" + k.DiagNo;
}

// Built once, on the first call, and returned by reference afterwards. Where a case has several
// statements, their order matters, since later ones read or delete what earlier ones have changed.
const std::vector<StatementCase>& Cases()
{
    static const std::
        vector<StatementCase>
            cases =
                {
                    {"FeeProcedureInCatalogue",
                     {" select name from SysObjects where name ='Pro_Zy_FeeInterFace' "},
                     [](auto&, const TDataPacket& p) {
                         // ASSERT, not EXPECT, because the next line reads row 0 and must not run
                         // on an empty packet. The other checks that start this way do so for the
                         // same reason.
                         ASSERT_EQ(p.RowCount(), 1u);
                         EXPECT_EQ(Text(p, 0, "name"), "Pro_Zy_FeeInterFace");
                     }},
                    {"UnbilledInstitutionTreeAll",
                     {" select OrgCode,OrgName  from p_Ylfwdw  where OrgCode in (select OrgCode from o_CbZyBxDj                    where BillNo is null                    group by OrgCode ) order by OrgCode "},
                     [](auto&, const TDataPacket& p) {
                         // Institutions come from registrations whose BillNo is null. R4 and R5
                         // are already on bill 5, so they do not bring 320102 into the tree. The
                         // group by in the subquery has no effect on the rows, as "in" ignores
                         // duplicates.
                         EXPECT_EQ(Column(p, "OrgCode"), (Strings{"320101", "320103"}));
                     }},
                    {"UnbilledInstitutionTreeByRights",
                     {" select d.OrgCode,e.OrgName  from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList d,p_Ylfwdw e where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode    and b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode   and d.OrgCode=e.OrgCode and d.OrgCode in (select OrgCode from o_CbZyBxDj                                            where BillNo is null                                            group by OrgCode )   and b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1'    and a.UserCode=" +
                      Q("1002") + "   and b.RightCode=" + Q("02") + " order by d.OrgCode "},
                     [](auto&, const TDataPacket& p) {
                         EXPECT_EQ(Column(p, "OrgCode"), (Strings{"320101"}));  // 320103 is granted with BillCheck "0"
                         EXPECT_EQ(Text(p, 0, "OrgName"), "城关镇卫生院");
                     }},
                    {"UnbilledListWithTodayColours",
                     {kUnbilledListOf320101},
                     [](auto&, const TDataPacket& p) {
                         ASSERT_EQ(p.RowCount(), 3u);
                         EXPECT_EQ(Column(p, "DiagNo"),
                                   (Strings{"1", "2", "2"}));  // today, 2024-03-10, in hospital last
                         // InDate is compared with today's date as yyyy-mm-dd text. The middle row
                         // was admitted on 2024-03-02 and gives "0"; the other two were admitted
                         // on the day of the run.
                         EXPECT_EQ(Column(p, "IfInToday"), (Strings{"1", "0", "1"}));
                         // A null OutDate equals nothing, so the patient still in hospital falls
                         // to the else branch and gets "0", not null.
                         EXPECT_EQ(Column(p, "IfOutToday"), (Strings{"1", "0", "0"}));
                         // "1" stands for a row without a discharge date and "2" for one that has
                         // it. The branches are quoted literals, so the column is text.
                         EXPECT_EQ(Column(p, "IfZy"), (Strings{"2", "2", "1"}));
                         // TodayText is taken at run time, because the row's date moves with the
                         // day of the run. The other date is fixed.
                         EXPECT_EQ(Column(p, "OutDate"), (Strings{TodayText(), "2024-03-10", "<null>"}));
                         // Str(x,15,2) pads on the left to 15 characters: "1350.50" has 7, so 8
                         // blanks come first. The blanks are part of the expected value.
                         EXPECT_EQ(Text(p, 1, "TotalFee"), "        1350.50");
                         // The number is cast to varchar before the unit is appended; "+" between
                         // a number and a text would try to add them.
                         EXPECT_EQ(Text(p, 1, "Age"), "62岁");
                         EXPECT_EQ(Text(p, 1, "InDate"), "2024-03-02");
                         // The names come from ExpenseKind codes 23, 21 and 21, in the order of
                         // the rows.
                         EXPECT_EQ(Column(p, "ExpenseName"), (Strings{"正常分娩住院", "普通住院", "普通住院"}));
                         EXPECT_TRUE(Cell(p, 2, "FreeFee").IsNull());  // Str of null stays null
                     }},
                    {"DetailFeeCategories",
                     {" select FeeTypeCode,FeeTypeName,sum(Fee) as Fee  from o_CbZyBxDjZb  where OrgCode=" + Q(R1.Org) +
                      " and CoopMedCode=" + Q(R1.Card) + "   and IDNo=" + R1.IDNo + " and DiagNo=" + R1.DiagNo +
                      " group by FeeTypeCode,FeeTypeName " + " order by FeeTypeCode "},
                     [](auto&, const TDataPacket& p) {
                         // R1 has four fee items, and they fold into three groups, so one category
                         // holds two of them. The order follows FeeTypeCode, which is not the
                         // alphabetical order of the names.
                         EXPECT_EQ(Column(p, "FeeTypeName"), (Strings{"西药费", "检查费", "床位费"}));
                         // A sum of fractional amounts may be off in the last binary digits, so it
                         // is compared with EXPECT_DOUBLE_EQ, which allows a few units in the last
                         // place.
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "Fee").AsFloat(), 134.6);
                     }},
                    {"DetailFeeItemsWithApprovals",
                     {" select Str(a.FeeNo,15,4) as FeeNo,a.ItemCode,a.ItemName,a.IfPass,a.Unit, Str(a.Price,15,4) as Price,Str(a.Num,15,4) as Num, Str(a.Fee,15,4) as Fee,Str(a.CanFreeFee,15,4) as CanFreeFee,a.FeeTypeCode, convert(varchar(10),a.YyDate,126) as YyDate,convert(varchar(10),a.InputDate,126) as InputDate, (case isnull(c.Status,'') when '' then 2 else 1 end) as IsTp  from o_CbZyBxDjZb a left join o_CbZyBxTpb c on a.OrgCode=c.OrgCode and a.CoopMedCode=c.CoopMedCode                                             and a.IDNo=c.IDNo and a.DiagNo=c.DiagNo                                             and a.ItemCode=c.ItemCode and c.Status='3'   where a.OrgCode=" +
                      Q(R1.Org) + " and a.CoopMedCode=" + Q(R1.Card) + "   and a.IDNo=" + R1.IDNo +
                      " and a.DiagNo=" + R1.DiagNo + " order by a.FeeNo "},
                     [](auto&, const TDataPacket& p) {
                         // All four items come back although not every one has an approval, which
                         // is the effect of the left join.
                         ASSERT_EQ(p.RowCount(), 4u);
                         // With four decimals "1.0000" takes 6 of the 15 characters and leaves 9
                         // blanks; "12.5000" below takes 7 and leaves 8.
                         EXPECT_EQ(Text(p, 0, "FeeNo"), "         1.0000");
                         EXPECT_EQ(Text(p, 0, "Price"), "        12.5000");
                         EXPECT_EQ(Column(p, "IsTp"), (Strings{"1", "2", "2", "2"}));  // J0002's approval is status 1
                         // The branches of IsTp are the bare numbers 2 and 1, so the column must
                         // arrive as an integer. IfZy and isCheck use quoted literals and arrive
                         // as text.
                         EXPECT_EQ(Cell(p, 0, "IsTp").Kind(), TVarKind::Integer);
                         // YyDate passes through convert(varchar(10),...,126), whose first ten
                         // characters are the date as yyyy-mm-dd.
                         EXPECT_EQ(Text(p, 1, "YyDate"), "2024-03-02");
                     }},
                    {"BillMakingListAll",
                     {BillMakingList(false)},
                     [](auto&, const TDataPacket& p) {
                         // The list needs a discharge date and no bill number, so R3, still in
                         // hospital, is missing here although the unbilled list shows it.
                         EXPECT_EQ(Column(p, "PatientNo"),
                                   (Strings{"ZY0000302", "ZY0000101", "ZY0000102"}));  // by JsDate
                         // This statement selects InDate without convert, so the value has to stay
                         // a date. The unbilled list converts the same column to text.
                         EXPECT_EQ(Cell(p, 1, "InDate").Kind(), TVarKind::Date);
                         // Text renders the date value in the same yyyy-mm-dd form that convert
                         // style 126 gives elsewhere.
                         EXPECT_EQ(Text(p, 1, "InDate"), "2024-03-02");
                         EXPECT_EQ(Text(p, 1, "Age"), "62岁");
                         EXPECT_EQ(Text(p, 1, "TotalFee"), "        1350.50");
                         EXPECT_EQ(Text(p, 1, "LimitDef"), "115000");
                         // isCheck is "2" as long as CheckerCode1 is null, that is, before a first
                         // checker is recorded.
                         EXPECT_EQ(Text(p, 1, "isCheck"), "2");
                         EXPECT_EQ(Cell(p, 1, "IDNo").Kind(), TVarKind::Integer);
                     }},
                    {"BillMakingListByRights",
                     {BillMakingList(true, "1002", "02")},
                     [](auto&, const TDataPacket& p) {
                         // Compared with the full list, ZY0000302 is gone: user 1002 has no grant
                         // with BillCheck '1' for institution 320103. The order by JsDate still
                         // applies after the added restriction.
                         EXPECT_EQ(Column(p, "PatientNo"), (Strings{"ZY0000101", "ZY0000102"}));
                     }},
                    {"NextBillNoFromArchive",
                     {NextBillNo("320101")},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Cell(p, 0, "BillNo").AsInteger(), 12); }},
                    {"NextBillNoOfNewSeries",
                     {NextBillNo("320102")},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Cell(p, 0, "BillNo").AsInteger(), 0); }},
                    {"RecheckAlreadyBilled",
                     {" select OrgCode,CoopMedCode,IDNO,DiagNo,PatientName  from o_CbZyBxDj  where (" +
                      Condition({R1, R4}) + ") and BillCode is not null"},
                     [](auto&, const TDataPacket& p) {
                         // R1 has no BillCode and R4 has one, so one of the two keys comes back.
                         // The brackets round the condition matter: "and" binds tighter than "or",
                         // so without them the BillCode test would apply to the last key alone and
                         // R1 would be returned too.
                         ASSERT_EQ(p.RowCount(), 1u);
                         // The statement spells the column IDNO, and the field is read under that
                         // spelling. R1 and R4 both have IDNo 1, so it is the name on the next
                         // line that tells which row came back.
                         EXPECT_EQ(Text(p, 0, "IDNO"), "1");
                         EXPECT_EQ(Text(p, 0, "PatientName"), "陈志强");
                     }},
                    {"RecheckDischargeUndone",
                     {" select OrgCode,CoopMedCode,IDNo,DiagNo,PatientName  from o_CbZyBxDj  where (" +
                      Condition({R1, R3}) + ") and OutDate is null "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Column(p, "DiagNo"), (Strings{"2"})); }},
                    {"DischargeAfterFillInDate",
                     {" select CoopMedCode from o_CbZyBxDj  where (" + Condition({R1, R8}) + ")" +
                      "  and convert(varchar(10),OutDate,126) > " + Q("2024-03-09")},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 1u); }},
                    {"DischargeOnFillInDatePasses",
                     {" select CoopMedCode from o_CbZyBxDj  where (" + Condition({R1, R8}) + ")" +
                      "  and convert(varchar(10),OutDate,126) > " + Q("2024-03-10")},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 0u); }},
                    {"SaveBill",
                     {NextBillNo("320101"),
                      InsertBill("320101", "13", "城关镇卫生院", "2024-03-12", " 王建国 ", Condition({R1, R2})),
                      UpdateBilledRegistrations("320101", "13", Condition({R1, R2}))},
                     [](engine::Connection& db, const TDataPacket&) {
                         // The transaction is committed by now, so this reads the stored bill.
                         // Number 13 follows from the archive's highest number, 12, plus 1.
                         TDataPacket bill = db.Query("select * from o_CbZyZdb where BillCode='320101' and BillNo=13");
                         ASSERT_EQ(bill.RowCount(), 1u);
                         // R1 brings 1350.50 and R2 620.00, together 1970.50.
                         EXPECT_DOUBLE_EQ(Cell(bill, 0, "Fee").AsFloat(), 1970.5);
                         EXPECT_DOUBLE_EQ(Cell(bill, 0, "CanFreeFee").AsFloat(), 1800);
                         // InsertBill writes the bare number 1, while other statements compare the
                         // column with quoted values such as '1'. It is read back as text here to
                         // show that both spellings meet.
                         EXPECT_EQ(Text(bill, 0, "CheckStatus"), "1");
                         EXPECT_EQ(Text(bill, 0, "WriteDate"), "2024-03-12");
                         // The blanks on both sides of the name were passed in and must be stored
                         // as they are; nothing on the way may trim them.
                         EXPECT_EQ(Text(bill, 0, "PrincipalName"), " 王建国 ");
                         EXPECT_EQ(Cell(bill, 0, "CheckFee1").AsFloat(), 0);
                         // R1 and R2 were both in the condition. One is checked for the number and
                         // the other for the code, which the update sets together.
                         EXPECT_EQ(RegValue(db, R1, "BillNo").AsInteger(), 13);
                         EXPECT_EQ(RegValue(db, R2, "BillCode").AsString(), "320101");
                         // R8 was unbilled before and is not in the condition, so it has to stay
                         // unbilled. This would catch an update that reaches too many rows.
                         EXPECT_TRUE(RegValue(db, R8, "BillNo").IsNull());
                     }},
                    {"UndoDischargeSettlement",
                     {" update o_cbzybxdj  set OutDate=null,DayCount=null,JsDate=null  where OrgCode=" + Q(R1.Org) +
                          "   and CoopMedCode=" + Q(R1.Card) + "   and IDNo=" + R1.IDNo + " and DiagNo=" + R1.DiagNo,
                      " delete from o_CbZyJsMxb  where CoopMedCode=" + Q(R1.Card) + "   and IDNo=" + R1.IDNo +
                          " and DiagNo=" + R1.DiagNo + "   and OrgCode=" + Q(R1.Org),
                      " delete from o_CbZyJsb  where OrgCode=" + Q(R1.Org) + "   and CoopMedCode=" + Q(R1.Card) +
                          "   and IDNo=" + R1.IDNo + " and DiagNo=" + R1.DiagNo},
                     [](engine::Connection& db, const TDataPacket&) {
                         // The update names the table o_cbzybxdj, while RegValue reads o_CbZyBxDj.
                         // Both must mean the same table, as they do where names are compared
                         // without regard to case.
                         EXPECT_TRUE(RegValue(db, R1, "OutDate").IsNull());
                         EXPECT_TRUE(RegValue(db, R1, "JsDate").IsNull());
                         // Undoing the discharge clears the two dates and the day count but leaves
                         // the registration's amounts alone.
                         EXPECT_DOUBLE_EQ(RegValue(db, R1, "TotalFee").AsFloat(), 1350.5);
                         // Both settlement tables lose their rows for this key: o_CbZyJsMxb with
                         // the categories first, then o_CbZyJsb.
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyJsMxb" + Key(R1)).AsInteger(), 0);
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyJsb" + Key(R1)).AsInteger(), 0);
                         // The four fee items are not part of the settlement and must all survive.
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyBxDjZb" + Key(R1)).AsInteger(), 4);
                     }},
                    {"AddDialogListByRights",
                     {" select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex, cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName, TotalFee,CanFreeFee,FreeFee,DoctorName,CheckOneFee,InputerCode,InputerName,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1' end) as isCheck  from o_cbzybxdj  where BillNo is null and OutDate is not null " +
                      std::string(" and OrgCode in (select OrgCode ") +
                      "                      from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList d " +
                      "                      where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode " +
                      "                        and b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode" +
                      "                        and b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1' " +
                      "                        and a.UserCode=" + Q("1002") +
                      "                        and b.RightCode=" + Q("02") + ")" + " order by OutDate "},
                     [](auto&, const TDataPacket& p) {
                         // Sorted by OutDate here, not by JsDate: R1 left on 2024-03-10 and R2 on
                         // the day of the run. The same rights filter applies as in the restricted
                         // bill-making list.
                         EXPECT_EQ(Column(p, "PatientNo"), (Strings{"ZY0000101", "ZY0000102"}));
                         // TotalFee is selected without Str, so it stays a number; the bill-making
                         // list gives the same amount as padded text.
                         EXPECT_EQ(Cell(p, 0, "TotalFee").Kind(), TVarKind::Float);
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "TotalFee").AsFloat(), 1350.5);
                     }},
                    {"AddRegistrationsToBill",
                     {" update o_CbZyBxDj  set BillCode =" + Q("320101") + ",BillNo=" + "5" + " where " +
                          Condition({R1}),
                      " update o_CbZyZdb set o_CbZyZdb.Fee=a.TotalFee,o_CbZyZdb.CanFreeFee=a.CanFreeFee  from      ( select sum(TotalFee) as TotalFee,sum(CanFreeFee) as CanFreeFee        from o_CbZyBxDj a        where a.BillCode=" +
                          Q("320101") + " and a.BillNo=" + "5" + ") a" + " where o_CbZyZdb.BillCode=" + Q("320101") +
                          " and o_CbZyZdb.BillNo=" + "5"},
                     [](engine::Connection& db, const TDataPacket&) {
                         // The totals are computed again from the registrations, so the update
                         // that adds R1 has to run first. Bill 5 then holds 2000.00 from R4,
                         // 500.25 from R5 and 1350.50 from R1, which makes 3850.75.
                         EXPECT_DOUBLE_EQ(Scalar(db, "select Fee from o_CbZyZdb where BillNo=5").AsFloat(), 3850.75);
                         EXPECT_DOUBLE_EQ(Scalar(db, "select CanFreeFee from o_CbZyZdb where BillNo=5").AsFloat(),
                                          3400);
                         // Adding a registration must not move the bill to another status.
                         EXPECT_EQ(Scalar(db, "select CheckStatus from o_CbZyZdb where BillNo=5").AsString(), "1");
                         // Bill 6 keeps its amount, which shows that the joined update is limited
                         // to the bill in its where clause.
                         EXPECT_DOUBLE_EQ(Scalar(db, "select Fee from o_CbZyZdb where BillNo=6").AsFloat(), 900);
                     }},
                    {"SubmitTree",
                     {" select BillCode,BillName,BillNo, convert(varchar(10),WriteDate,126) as WriteDate, Fee,CanFreeFee  from o_CbZyZdb  where CheckStatus='1'    and BillCode=" +
                      Q("320101") + " order by BillCode,BillNo desc "},
                     [](auto&, const TDataPacket& p) {
                         // Of the bills in series 320101, number 5 has CheckStatus 1; 6 has 3 and
                         // 7 has 9, so those two stay out.
                         EXPECT_EQ(Column(p, "BillNo"), (Strings{"5"}));
                         // WriteDate is converted in the statement and is text already, so
                         // AsString can read it directly.
                         EXPECT_EQ(Cell(p, 0, "WriteDate").AsString(), "2024-02-05");
                     }},
                    {"SubmitBillRegistrations",
                     {" select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex, cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName, Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,DoctorName,CheckOneFee,Checkone,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1' end) as isCheck,InputerCode,InputerName, (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj  where BillCode=" +
                      Q("320101") + " and BillNo=" + "5" + " order by OutDate "},
                     [](auto&, const TDataPacket& p) {
                         // R4 and R5, in the order of their discharge dates. Both belong to
                         // institution 320102 yet sit on a bill of series 320101: BillCode is
                         // matched here, not OrgCode.
                         EXPECT_EQ(Column(p, "DiagNo"), (Strings{"1", "2"}));
                         // R5 has CheckerCode1 "2001" and counts as checked; R4 has none.
                         EXPECT_EQ(Column(p, "isCheck"), (Strings{"2", "1"}));
                         // These are the names for ExpenseKind 22 and 90, two codes the unbilled
                         // list above does not reach.
                         EXPECT_EQ(Column(p, "ExpenseName"), (Strings{"单病种住院", "其他"}));
                         EXPECT_EQ(Text(p, 1, "TotalFee"), "         500.25");
                     }},
                    {"StatusCheckRefusesFirstReview",
                     {" select CheckStatus from o_CbZyZdb  where BillCode=" + Q("320101") + "   and BillNo=" + "6" +
                      "   and CheckStatus not in (" + " '1','9' " + ") "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Column(p, "CheckStatus"), (Strings{"3"})); }},
                    {"StatusCheckPassesMadeBill",
                     {" select CheckStatus from o_CbZyZdb  where BillCode=" + Q("320101") + "   and BillNo=" + "5" +
                      "   and CheckStatus not in (" + " '1','9' " + ") "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 0u); }},
                    {"BatchSubmit",
                     {" update o_cbzyzdb    set CheckStatus='2'  where BillCode=" + Q("320101") +
                      "   and BillNo=" + "5"},
                     [](engine::Connection& db, const TDataPacket&) {
                         // A single statement, so it runs without an explicit transaction. The new
                         // status is read back under the other spelling of the table name.
                         EXPECT_EQ(Scalar(db, "select CheckStatus from o_CbZyZdb where BillNo=5").AsString(), "2");
                     }},
                    {"BatchCancel",
                     {" update o_cbzybxdj set BillCode = null,BillNo = null  where BillCode=" + Q("320101") +
                          " and BillNo=" + "5",
                      " delete from o_cbzyzdb  where BillCode=" + Q("320101") + "   and BillNo=" + "5"},
                     [](engine::Connection& db, const TDataPacket&) {
                         // The registrations are released first and the bill is deleted after
                         // that, both in one transaction, so no registration is left pointing at a
                         // bill that is gone.
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyZdb where BillNo=5").AsInteger(), 0);
                         // One column is checked on R4 and the other on R5, as the update clears
                         // both on every registration of the bill.
                         EXPECT_TRUE(RegValue(db, R4, "BillNo").IsNull());
                         EXPECT_TRUE(RegValue(db, R5, "BillCode").IsNull());
                         // This is where it differs from cancelling a single registration, which
                         // also clears the checker columns.
                         EXPECT_EQ(RegValue(db, R5, "CheckerCode1").AsString(), "2001");  // review fields stay
                     }},
                    {"SingleCancelKeepsBill",
                     {" update o_CbZyBxDj  set BillCode = null,BillNo = null,     CheckerCode1=null,CheckerName1=null,CheckOneFee=0,CheckDate1=null,Checkone=null,     CheckerCode=null,CheckerName=null,CheckFee=0,CheckDate=null,CheckRemark=null  where OrgCode=" +
                          Q(R5.Org) + "   and CoopMedCode=" + Q(R5.Card) + "   and IDNO=" + R5.IDNo +
                          " and DiagNo =" + R5.DiagNo,
                      " update o_CbZyBxDjZb  set KnockOffFee1=0,KnockOffFee=0  where OrgCode=" + Q(R5.Org) +
                          "   and CoopMedCode=" + Q(R5.Card) + "   and IDNO=" + R5.IDNo + " and DiagNo =" + R5.DiagNo +
                          "   and (isnull(KnockOffFee1,0) <> 0 or isnull(KnockOffFee,0) <> 0) ",
                      " update o_CbZyZdb set Fee=a.TotalFee,CanFreeFee=a.CanFreeFee  from (select isnull(sum(TotalFee),0) as TotalFee,isnull(sum(CanFreeFee),0) as CanFreeFee        from o_CbZyBxDj        where BillCode=" +
                          Q("320101") + " and BillNo=" + Q("5") + ") a " + " where BillCode=" + Q("320101") +
                          " and BillNo=" + Q("5")},
                     [](engine::Connection& db, const TDataPacket&) {
                         // The totals are taken again after R5 has left, so the order of the
                         // statements counts: 2500.25 less 500.25 leaves 2000.00. BillNo is
                         // compared with a quoted '5' here and with a bare 5 in other statements,
                         // and both must match the numeric column.
                         EXPECT_DOUBLE_EQ(Scalar(db, "select Fee from o_CbZyZdb where BillNo=5").AsFloat(), 2000);
                         EXPECT_DOUBLE_EQ(Scalar(db, "select CanFreeFee from o_CbZyZdb where BillNo=5").AsFloat(),
                                          1800);
                         // A single cancel resets the review as well: checker codes, names and
                         // dates become null, while the check fees become 0.
                         EXPECT_TRUE(RegValue(db, R5, "CheckerCode1").IsNull());
                         EXPECT_DOUBLE_EQ(RegValue(db, R5, "CheckOneFee").AsFloat(), 0);
                         // The deduction sits on the fee item, not on the registration, hence the
                         // other table name. That update touches only items where one of the two
                         // deductions is not 0; isnull makes a null count as 0.
                         EXPECT_DOUBLE_EQ(RegValue(db, R5, "KnockOffFee1", "o_CbZyBxDjZb").AsFloat(), 0);
                         // R4 was not cancelled and keeps its place, so the bill still has a
                         // registration and is not deleted.
                         EXPECT_EQ(RegValue(db, R4, "BillNo").AsInteger(), 5);
                     }},
                    {"SingleCancelOfLastDeletesBill",
                     {" update o_CbZyBxDj  set BillCode = null,BillNo = null,     CheckerCode1=null,CheckerName1=null,CheckOneFee=0,CheckDate1=null,Checkone=null,     CheckerCode=null,CheckerName=null,CheckFee=0,CheckDate=null,CheckRemark=null  where OrgCode=" +
                          Q(R6.Org) + "   and CoopMedCode=" + Q(R6.Card) + "   and IDNO=" + R6.IDNo +
                          " and DiagNo =" + R6.DiagNo,
                      " update o_CbZyZdb set Fee=a.TotalFee,CanFreeFee=a.CanFreeFee  from (select isnull(sum(TotalFee),0) as TotalFee,isnull(sum(CanFreeFee),0) as CanFreeFee        from o_CbZyBxDj        where BillCode=" +
                          Q("320101") + " and BillNo=" + Q("7") + ") a " + " where BillCode=" + Q("320101") +
                          " and BillNo=" + Q("7"),
                      " delete from o_CbZyZdb  where BillCode=" + Q("320101") + "   and BillNo=" + Q("7")},
                     [](engine::Connection& db, const TDataPacket&) {
                         // R6 is the last registration on bill 7. Once it has left, the sums run
                         // over no rows and isnull turns the null into 0, so the totals are set to
                         // 0 before the delete removes the bill.
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyZdb where BillNo=7").AsInteger(), 0);
                         // The registration itself remains and is free to go on a new bill.
                         EXPECT_TRUE(RegValue(db, R6, "BillNo").IsNull());
                     }},
                    {"ReturnedTree",
                     {" select BillCode,BillName,BillNo, convert(varchar(10),WriteDate,126) as WriteDate, Fee,CanFreeFee  from o_cbzyzdb  where CheckStatus='9'    and BillCode=" +
                      Q("320101") + " order by BillCode,BillNo desc "},
                     [](auto&, const TDataPacket& p) {
                         // Status 9 selects the returned bills; otherwise the statement has the
                         // same shape as the submit tree, which asks for status 1.
                         EXPECT_EQ(Column(p, "BillNo"), (Strings{"7"}));
                         // The statement converts WriteDate to yyyy-mm-dd text, which drops any
                         // time of day.
                         EXPECT_EQ(Text(p, 0, "WriteDate"), "2023-12-20");
                     }},
                    {"ReturnedBillRegistrations",
                     {" select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex, cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName, Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,DoctorName,CheckOneFee,Checkone,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1' end) as isCheck,InputerCode,InputerName,  (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_cbzybxdj  where BillCode=" +
                      Q("320101") + " and BillNo=" + "7" + " order by OutDate "},
                     [](auto&, const TDataPacket& p) {
                         // One registration is on bill 7. The cancel cases below rely on that:
                         // removing it leaves the bill empty.
                         EXPECT_EQ(Column(p, "PatientName"), (Strings{"周桂兰"}));
                         // OutDate is not converted here, so it arrives as a date and Text gives
                         // it the yyyy-mm-dd form.
                         EXPECT_EQ(Text(p, 0, "OutDate"), "2023-12-15");
                     }},
                    {"ReturnedBatchCancel",
                     {" update o_CbZyBxDj set BillCode = null,BillNo = null  where BillCode=" + Q("320101") +
                          " and BillNo=" + "7",
                      " delete from o_CbZyZdb  where BillCode=" + Q("320101") + "   and BillNo=" + "7"},
                     [](engine::Connection& db, const TDataPacket&) {
                         // Same two steps as the batch cancel of bill 5, here for a returned bill
                         // with status 9: neither statement looks at the status.
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyZdb where BillNo=7").AsInteger(), 0);
                         // Shows that the release ran too; the delete alone would leave R6 with
                         // number 7.
                         EXPECT_TRUE(RegValue(db, R6, "BillNo").IsNull());
                     }},
                    {"ReturnedSingleCancel",
                     {" update o_CbZyBxDj set BillCode=null,BillNo=null,     CheckerCode1=null,CheckerName1=null,CheckOneFee=0,CheckDate1=null,Checkone=null,     CheckerCode=null,CheckerName=null,CheckFee=0,CheckDate=null,CheckRemark=null  where OrgCode=" +
                          Q(R6.Org) + "   and CoopMedCode=" + Q(R6.Card) + "   and IDNo=" + R6.IDNo +
                          " and DiagNo=" + R6.DiagNo,
                      " update o_CbZyBxDjZb  set KnockOffFee1=0,KnockOffFee=0  where OrgCode=" + Q(R6.Org) +
                          "   and CoopMedCode=" + Q(R6.Card) + "   and IDNo=" + R6.IDNo + " and DiagNo=" + R6.DiagNo +
                          "   and (isnull(KnockOffFee1,0) <> 0 or isnull(KnockOffFee,0) <> 0) ",
                      " update o_CbZyZdb set Fee=a.TotalFee,CanFreeFee=a.CanFreeFee  from (select isnull(sum(TotalFee),0) as TotalFee,isnull(sum(CanFreeFee),0) as CanFreeFee        from o_CbZyBxDj        where BillCode=" +
                          Q("320101") + " and BillNo=" + Q("7") + ") a " + " where BillCode=" + Q("320101") +
                          " and BillNo=" + Q("7"),
                      " delete from o_CbZyZdb  where BillCode=" + Q("320101") + " and BillNo=" + "7"},
                     [](engine::Connection& db, const TDataPacket&) {
                         // The fourth statement deletes by series and number without looking for
                         // remaining registrations, so it belongs in the sequence only when the
                         // cancelled one was the last.
                         EXPECT_EQ(Scalar(db, "select count(*) from o_CbZyZdb where BillNo=7").AsInteger(), 0);
                     }},
                    {"HistoryBillsUnionAll",
                     {" select * from (  select a.BillCode,a.BillName,a.BillNo,convert(varchar(10),WriteDate,126) as WriteDate,CheckStatus,1 as Type,  a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee  from o_CbZyZdb a,o_CbZyBxDj b  where a.BillCode=b.BillCode and a.BillNo=b.BillNo    and a.BillCode=" +
                      Q("320101") +
                      " group by a.BillCode,a.BillName,a.BillNo,a.WriteDate,CheckStatus,a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee " +
                      " union all " +
                      " select a.BillCode,a.BillName,a.BillNo,convert(varchar(10),WriteDate,126) as WriteDate,CheckStatus,2 as Type, " +
                      " a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee " + " from s_CbZyZdb a,s_CbZyBxDj b " +
                      " where a.BillCode=b.BillCode and a.BillNo=b.BillNo " + "   and a.BillCode=" + Q("320101") +
                      " group by a.BillCode,a.BillName,a.BillNo,a.WriteDate,CheckStatus,a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee ) a" +
                      " order by a.BillCode,a.BillNo desc "},
                     [](auto&, const TDataPacket& p) {
                         // The outer order by sorts the working and the archive half together, so
                         // archived bill 12 comes before 7, 6 and 5. Bill 5 joins to two
                         // registrations and still appears once, thanks to the group by. A bill
                         // without registrations would not appear, as the join finds no partner.
                         EXPECT_EQ(Column(p, "BillNo"), (Strings{"12", "7", "6", "5"}));
                         // Type is a constant in each half: 1 for the working tables and 2 for the
                         // archive. It tells which prefix later statements need for the bill.
                         EXPECT_EQ(Column(p, "Type"), (Strings{"2", "1", "1", "1"}));
                         // The history has no filter on CheckStatus, so bills in four different
                         // states are listed side by side.
                         EXPECT_EQ(Column(p, "CheckStatus"), (Strings{"4", "9", "3", "1"}));
                         // WriteDate has the same conversion in both halves, so the column is text
                         // of one form throughout the union.
                         EXPECT_EQ(Text(p, 0, "WriteDate"), "2022-06-15");
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "CheckFee").AsFloat(), 730);
                     }},
                    {"HistoryRegistrationsArchive",
                     {HistoryRegistrations("s_CbZyBxDj", "320101", "12")},
                     [](auto&, const TDataPacket& p) {
                         // Reads the archive table with the statement that the next case runs on
                         // the working table; bill 12 has one registration there.
                         EXPECT_EQ(Column(p, "PatientNo"), (Strings{"ZY0000090"}));
                         // An archived registration can have the limit "0"; it has to come through
                         // as that text and not as null or blank.
                         EXPECT_EQ(Text(p, 0, "LimitDef"), "0");
                     }},
                    {"HistoryRegistrationsWorking",
                     {HistoryRegistrations("o_CbZyBxDj", "320101", "6")},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Column(p, "Age"), (Strings{"8月"})); }},
                    {"HistoryDetailCategories",
                     {" select FeeTypeCode,FeeTypeName,sum(Fee) as Fee  from " + std::string("s") + "_CbZyBxDjZb" +
                      " where OrgCode=" + Q(S1.Org) + " and CoopMedCode=" + Q(S1.Card) + "   and IDNo=" + S1.IDNo +
                      " and DiagNo=" + S1.DiagNo + " group by FeeTypeCode,FeeTypeName " + " order by FeeTypeCode "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Column(p, "FeeTypeCode"), (Strings{"01"})); }},
                    {"HistoryDetailItemsWithDeductions",
                     {FeeItems("s", S1)},
                     [](auto&, const TDataPacket& p) {
                         // S1 has one fee item in the archive, so the three values below belong to
                         // that row.
                         ASSERT_EQ(p.RowCount(), 1u);
                         // OneFee is an alias of KnockOffFee1 and TwoFee of KnockOffFee. The
                         // different amounts, 5.0000 and 2.5000, would show if the two were
                         // swapped.
                         EXPECT_EQ(Text(p, 0, "OneFee"), "         5.0000");
                         EXPECT_EQ(Text(p, 0, "TwoFee"), "         2.5000");
                         // No approval with status 3 matches the item, so the joined Status is
                         // null, isnull makes it '' and the result is 2.
                         EXPECT_EQ(Text(p, 0, "IsTp"), "2");
                     }},
                    {"HouseholdProperty",
                     {" select HomeProperty from p_CbNhGrXx  where CoopMedCode=" + Q(R1.Card) + " and IDNo=" + R1.IDNo},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(Column(p, "HomeProperty"), (Strings{"01,03"})); }},
                    {"PropertyNames",
                     {" select PropertyCode,PropertyName from p_HomeProperty "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 3u); }},
                    {"SettlementSheet",
                     {" select CoopMedCode,HospitalName,HouseHolder,PatientName,Sex,convert(varchar(10),BirthDay,126) as BirthDay, RelationName,Address,convert(varchar(10),InDate,126) as InDate,convert(varchar(10),OutDate,126) as OutDate, DayCount,PatientNo,IllName,InHosCount,Fee,CanFreeFee,FreeFee,MzFee,HosFee," +
                      Q("五保户/贫困户") + " as HomeProperty " + " from " + std::string("o") + "_CbZyJsb " +
                      " where OrgCode=" + Q(R1.Org) + " and CoopMedCode=" + Q(R1.Card) + "   and IDNo=" + R1.IDNo +
                      " and DiagNo=" + R1.DiagNo},
                     [](auto&, const TDataPacket& p) {
                         // The four key columns pick a single settlement, so one row is expected.
                         ASSERT_EQ(p.RowCount(), 1u);
                         EXPECT_EQ(Text(p, 0, "BirthDay"), "1962-04-18");
                         // This text is not read from a table. It is spliced into the select list
                         // as a literal and must return unchanged, Chinese characters and slash
                         // included.
                         EXPECT_EQ(Text(p, 0, "HomeProperty"), "五保户/贫困户");
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "FreeFee").AsFloat(), 780.25);
                         // From 2024-03-02 to 2024-03-10 is 8 days: the day of admission is not
                         // counted in addition.
                         EXPECT_EQ(Cell(p, 0, "DayCount").AsInteger(), 8);
                     }},
                    {"SettlementCategories",
                     {" select FeeTypeCode,Fee,CanFreeFee,FreeFee  from " + std::string("o") + "_CbZyJsMxb " +
                      " where OrgCode=" + Q(R1.Org) + " and CoopMedCode=" + Q(R1.Card) + "   and IDNO=" + R1.IDNo +
                      " and DiagNo=" + R1.DiagNo},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 3u); }},
                    {"TopCategoriesLen",
                     {" select FeeTypeCode,FeeTypeName from p_fylb where len(feetypecode)=2 order by FeeTypeCode "},
                     [](auto&, const TDataPacket& p) {
                         // T-SQL's len ignores trailing blanks, so "08 " counts as 2 characters
                         // and is listed. The value itself keeps its blank.
                         EXPECT_EQ(Column(p, "FeeTypeCode"), (Strings{"01", "04", "07", "08 "}));
                     }},
                    {"TopCategoriesLength",
                     {" select FeeTypeCode,FeeTypeName from p_fylb where length(feetypecode)=2 order by FeeTypeCode "},
                     [](auto&, const TDataPacket& p) {
                         // Here length counts the trailing blank, so "08 " has 3 characters and
                         // drops out. The two functions must therefore not be treated as one; the
                         // capitalised forms below expect the same 4 and 3 rows.
                         EXPECT_EQ(Column(p, "FeeTypeCode"), (Strings{"01", "04", "07"}));
                     }},
                    {"TopCategoriesLenCapitalised",
                     {" select FeeTypeCode,FeeTypeName from p_Fylb where Len(FeeTypeCode)=2 order by FeeTypeCode "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 4u); }},
                    {"TopCategoriesLengthCapitalised",
                     {" select FeeTypeCode,FeeTypeName from p_Fylb where Length(FeeTypeCode)=2 order by FeeTypeCode "},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 3u); }},
                    {"FormulaName",
                     {" select ExpressionsName from p_ZyBxGs where ExpressionsId = " + Q("GS01")},
                     [](auto&, const TDataPacket& p) {
                         // The id is text and goes through Q. An unknown id gives no row rather
                         // than an empty name, as the next case shows.
                         EXPECT_EQ(Column(p, "ExpressionsName"), (Strings{"普通住院按比例补偿"}));
                     }},
                    {"FormulaNameMissing",
                     {" select ExpressionsName from p_ZyBxGs where ExpressionsId = " + Q("GS99")},
                     [](auto&, const TDataPacket& p) { EXPECT_EQ(p.RowCount(), 0u); }},
                    {"ApprovalFormCumulativeSums",
                     {ApprovalSettlement("o", R1)},
                     [](auto&, const TDataPacket& p) {
                         // The sums are nested selects inside the column list, so they add no
                         // rows: one settlement gives one row.
                         ASSERT_EQ(p.RowCount(), 1u);
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "TSumTotalFee").AsFloat(),
                                          2150.5);  // 1350.50 now + 800.00 archived
                         // Built like the fee total, from the FreeFee column of the same two
                         // tables.
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "TSumFree").AsFloat(), 1280.25);
                         // LimitDef, ExpressionsName and PrintInfo are literals that the caller
                         // puts into the statement, so they come back as they were passed.
                         EXPECT_EQ(Text(p, 0, "LimitDef"), "限额15000");
                         EXPECT_EQ(Text(p, 0, "OutDate"), "2024-03-10");
                     }},
                    {"ApprovalFormFromArchive",
                     {ApprovalSettlement("s", S1)},
                     [](auto&, const TDataPacket& p) {
                         ASSERT_EQ(p.RowCount(), 1u);
                         // The same total as from R1's side. The outer row now comes from
                         // s_CbZyJsb, but the nested sums still read both tables, and S1 and R1
                         // share card and IDNo.
                         EXPECT_DOUBLE_EQ(Cell(p, 0, "TSumTotalFee").AsFloat(), 2150.5);
                     }},
                    {"FeeListHead",
                     {" select HospitalName,CoopMedCode,PatientName,Sex,cast(Age as varchar(100))+AgeUnit as Age, PatientNo,HouseHolder,convert(varchar(10),InDate,126) as InDate,InHosCount,DoctorName, (select Address from p_CbNhGrXx where " +
                      std::string("o") +
                      "_CbZyBxDj.CoopMedCode=p_CbNhGrXx.CoopMedCode and p_CbNhGrXx.isHouseHolder='1') as Address " +
                      " from " + "o" + "_CbZyBxDj " + " where OrgCode=" + Q(R2.Org) + " and CoopMedCode=" + Q(R2.Card) +
                      "   and IDNo=" + R2.IDNo + " and DiagNo=" + R2.DiagNo},
                     [](auto&, const TDataPacket& p) {
                         // The nested select matches on the card and isHouseHolder='1', so R2, who
                         // is person 2 on the card, gets the address of another row. It may return
                         // one row at most, so a card must not have two householders.
                         EXPECT_EQ(Text(p, 0, "Address"), "城关镇东街村3组");  // the householder's
                         EXPECT_EQ(Text(p, 0, "Age"), "58岁");
                         // R2 was admitted on the day of the run, so the expected date has to be
                         // computed as well.
                         EXPECT_EQ(Text(p, 0, "InDate"), TodayText());
                     }},
                    {"FeeListItemsBetweenDates",
                     {" select a.ItemName,b.Gg,a.Unit,a.Num,a.Price,a.Fee,convert(varchar(10),a.YyDate,126) as YyDate, (case a.IfPass when '1' then '是' when '2' then '否' end) as IfPass  from " +
                      std::string("o") + "_CbZyBxDjZb a,p_BxXm b " + " where a.ItemCode=b.ItemCode " +
                      "   and OrgCode=" + Q(R1.Org) + " and CoopMedCode=" + Q(R1.Card) + "   and IDNo=" + R1.IDNo +
                      " and DiagNo=" + R1.DiagNo + "   and convert(varchar(10),YyDate,126) between " + Q("2024-03-02") +
                      " and " + Q("2024-03-03") + " order by a.YyDate,a.FeeNo "},
                     [](auto&, const TDataPacket& p) {
                         // The comma join with p_BxXm is an inner join: an item without a
                         // catalogue entry disappears from the list, unlike in the left-joined
                         // detail lists.
                         EXPECT_EQ(Column(p, "Gg"), (Strings{"次", "1g/支"}));  // X0099 is not in the catalogue
                         // Codes 1 and 2 are turned into words by the statement; another code
                         // would give null, as there is no else.
                         EXPECT_EQ(Column(p, "IfPass"), (Strings{"是", "是"}));
                         // "between" includes both ends, so the item of 2024-03-03 is still in.
                         // The comparison is on yyyy-mm-dd text, which sorts in the same order as
                         // the dates.
                         EXPECT_EQ(Text(p, 1, "YyDate"), "2024-03-03");
                     }},
                };
    return cases;
}

// Holds no state of its own; it only ties the parameter type to the test. Everything a case needs
// is created in the test body.
class StatementForms : public ::testing::TestWithParam<StatementCase> {};

// Runs one case from start to end on a database of its own, so a case may change or delete rows
// without affecting another, and the cases can run in any order.
TEST_P(StatementForms, RunUnchanged)
{
    // Declared first and so destroyed last: the control, the connection and the database go away
    // before the directory does.
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    // The control and the checks use this same connection, so a check sees what the statements
    // have left behind.
    auto db = test.Shared();
    InsertFixture(*db);
    engine::TEngineDataCtl ctl(db);
    const StatementCase& c = GetParam();
    // Two or more statements form one unit and run inside a transaction. A single one is sent
    // without it.
    bool sequence = c.Statements.size() > 1;
    if (sequence) ctl.BeginTran();
    // Stays empty unless a query runs. In a mixed sequence it keeps the result of the last query,
    // as in SaveBill, where updates follow the select.
    TDataPacket last;
    for (const auto& sql : c.Statements) {
        // rfind with position 0 tests for a prefix without searching further. The forms start with
        // a blank, and it is part of the test: a query written without it, or in capitals, would
        // go to execSql. "insert ... select" starts with " insert" and is rightly not taken for a
        // query.
        bool query = sql.rfind(" select", 0) == 0;
        // The comma makes both calls one statement, so the branch needs no braces, and it fixes
        // their order: the packet is assigned to last before CloseSql runs.
        if (query)
            last = ctl.OpenSql(sql), ctl.CloseSql();
        else
            ctl.execSql(sql);
    }
    // The commit comes before the check, so the check reads final data and no transaction is open
    // while it does.
    if (sequence) ctl.CommitTran();
    c.Check(*db, last);
}

// The lambda replaces the default numbering with the case's name, giving for example
// Module/StatementForms.RunUnchanged/SaveBill, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Module, StatementForms, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
