// Admission: the member's next stay at the clerk's institution.
#include <algorithm>

#include "common/Codes.h"
#include "common/uClerkInput.h"
#include "common/uWriteScopes.h"
#include "desk/uDesk.h"
#include "desk/uDeskRead.h"

namespace desk {

namespace {

// The ExpenseKind codes an admission may carry, compared as exact text, so a code with a stray
// space is refused.
constexpr const char* kExpenseKinds[] = {"21", "22", "23", "29", "90"};

int YearOf(TDate date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return year;
}

// " InDate>='yyyy-01-01' and InDate<='yyyy-12-31'": the stays admitted in `year`.
std::string AdmittedIn(int year)
{
    // Starts with a space because callers paste it directly after "and" or "case when". Both end
    // days belong to the year.
    const std::string y = IntToStr(year);
    return " InDate>='" + y + "-01-01' and InDate<='" + y + "-12-31'";
}

// The card goes in as quoted text, the IDNo as a bare number through SqlWholeNumber. The clause
// names its columns without an alias, so it suits a select from a single table.
std::string MemberWhere(const std::string& card, const std::string& idNo)
{
    return " where CoopMedCode=" + QuotedStr(card) + " and IDNo=" + SqlWholeNumber(idNo, "序号");
}

// The width itself is still allowed: with 30, a text of 30 characters passes and one of 31 is
// refused.
void RequireFits(const std::string& text, size_t width, const std::string& caption)
{
    if (CharacterCount(text) > width) throw ERefusal(caption + "不能超过 " + std::to_string(width) + " 个字符！");
}

// Checks what can be judged without the database, so AdmitWithin calls it before its first query.
// The first broken rule throws and is the one message the clerk sees. Department and doctor may be
// empty; only their length is checked.
void CheckFields(const TAdmission& a, TDate today)
{
    if (Trim(a.CoopMedCode).empty() || Trim(a.IDNo).empty()) throw ERefusal("请选择入院的参合人员！");
    // Called for its check alone; the result is dropped here and built again in MemberWhere.
    SqlWholeNumber(a.IDNo, "序号");
    if (a.InDate.Days > today.Days) throw ERefusal("入院日期不能晚于今天！");
    if (Trim(a.PatientNo).empty()) throw ERefusal("住院号不能为空！");
    if (Trim(a.IllCode).empty()) throw ERefusal("请选择入院诊断！");
    if (std::find(std::begin(kExpenseKinds), std::end(kExpenseKinds), a.ExpenseKind) == std::end(kExpenseKinds))
        throw ERefusal("补偿类别有误，请重新选择！");
    RequireFits(a.PatientNo, 30, "住院号");
    RequireFits(a.DeptName, 50, "科室");
    RequireFits(a.DoctorName, 50, "医生");
    RequireFits(a.ExpressionsID, 20, "补偿公式");
}

// Whole years from birth to `on`, or months below one year.
std::pair<int, const char*> AgeAt(const std::string& birthDay, TDate on)
{
    TDate birth;
    // A missing or unreadable birthday does not stop the admission: the age becomes 0 with an
    // empty unit.
    if (!TryStrToDate(birthDay, birth)) return {0, ""};
    int by, bm, bd, y, m, d;
    DecodeDate(birth, by, bm, bd);
    DecodeDate(on, y, m, d);
    // A month counts only once its day is reached. Born 2023-03-15 and admitted 2024-03-14: 12 + 0
    // - 1 = 11, so 11 月; one day later it is 12, so 1 岁. A birthday after the admission gives a
    // negative count, which becomes 0 月.
    const int months = (y - by) * 12 + (m - bm) - (d < bd ? 1 : 0);
    if (months < 12) return {std::max(0, months), "月"};
    return {months / 12, "岁"};
}

}  // namespace

// The text is built from the values as given, without trimming, so two callers name the same
// member only if they pass the same spelling.
std::string MemberScope(const std::string& coopMedCode, const std::string& idNo)
{
    return "member:" + coopMedCode + "/" + idNo;
}

std::vector<TFamilyMember> ReadFamily(IDataCtl& db, const std::string& coopMedCode, int year)
{
    // Both extra columns are subselects, so a member without enrolment or open stay still gets a
    // row. max() keeps the second to one value even if several stays are open. Style 126 cut to
    // ten characters gives the birthday as yyyy-mm-dd.
    TRows rows(db, " select a.IDNo,a.Name,a.Sex,convert(varchar(10),a.BirthDay,126) as BirthDay,a.RelationName,"
                   "a.isHouseHolder, (select count(*) from p_CbNhCbNd c where c.CoopMedCode=a.CoopMedCode and"
                   " c.IDNo=a.IDNo and c.CbYear=" +
                       IntToStr(year) +
                       ") as Enrolled,"
                       " (select max(r.HospitalName) from o_CbZyBxDj r where r.CoopMedCode=a.CoopMedCode and"
                       " r.IDNo=a.IDNo and r.OutDate is null) as InHospitalAt"
                       " from p_CbNhGrXx a where a.CoopMedCode=" +
                       QuotedStr(coopMedCode) + " order by a.IDNo ");
    std::vector<TFamilyMember> family;
    for (rows->First(); !rows->Eof(); rows->Next())
        family.push_back({rows.Text("IDNo"), rows.Text("Name"), rows.Text("Sex"), rows.Text("BirthDay"),
                          rows.Text("RelationName"), rows.Text("isHouseHolder") == "1", rows.Whole("Enrolled") > 0,
                          rows.Text("InHospitalAt")});
    return family;
}

// These two cover what AdmitWithin reads before it inserts: the institution for the admission
// number's uniqueness, the member for the open stay and the next DiagNo.
std::vector<std::string> AdmissionScopes(const TClerk& clerk, const TAdmission& admission)
{
    return {OrgScope(clerk.OrgCode), MemberScope(admission.CoopMedCode, admission.IDNo)};
}

TRegistrationKey Admit(IDataCtl& db, const TClerk& clerk, const TAdmission& admission, TDate today)
{
    return InTransaction(db, AdmissionScopes(clerk, admission),
                         [&] { return AdmitWithin(db, clerk, admission, today); });
}

// Opens no transaction of its own: a caller other than Admit must already be in one that holds
// AdmissionScopes, or the checks and the insert could be separated by another desk's admission.
TRegistrationKey AdmitWithin(IDataCtl& db, const TClerk& clerk, const TAdmission& a, TDate today)
{
    CheckFields(a, today);
    const std::string member = MemberWhere(a.CoopMedCode, a.IDNo);
    const int year = YearOf(a.InDate);
    TRows person(db, " select Name,Sex,convert(varchar(10),BirthDay,126) as BirthDay,"
                     " (select max(h.Name) from p_CbNhGrXx h where h.CoopMedCode=p_CbNhGrXx.CoopMedCode and"
                     " h.isHouseHolder='1') as HouseHolder from p_CbNhGrXx " +
                         member);
    if (person.Empty()) throw ERefusal("未找到参合人员（医疗证号" + a.CoopMedCode + "，序号" + a.IDNo + "）！");
    // The year of admission counts, not today's: a stay from 2023-12-31 entered in January 2024
    // needs the 2023 enrolment.
    if (TRows(db, " select CbYear from p_CbNhCbNd " + member + " and CbYear=" + IntToStr(year)).Empty())
        throw ERefusal(person.Text("Name") + "未参加" + IntToStr(year) + "年度合作医疗，不能登记入院！");
    // Not limited to the clerk's institution: an open stay anywhere blocks a new one.
    TRows open(db, " select HospitalName,PatientNo from o_CbZyBxDj " + member + " and OutDate is null");
    if (!open.Empty())
        throw ERefusal(person.Text("Name") + "正在" + open.Text("HospitalName") + "住院（住院号" +
                       open.Text("PatientNo") + "），不能重复登记入院！");
    // An admission number may return in another year or at another institution. Both stay tables
    // are searched, since a number may be present in either.
    const std::string sameNumber = " where OrgCode=" + QuotedStr(clerk.OrgCode) +
                                   " and PatientNo=" + QuotedStr(Trim(a.PatientNo)) + " and" + AdmittedIn(year);
    if (!TRows(db, " select PatientNo from o_CbZyBxDj " + sameNumber + " union all select PatientNo from s_CbZyBxDj " +
                       sameNumber)
             .Empty())
        throw ERefusal("住院号" + Trim(a.PatientNo) + "在本机构" + IntToStr(year) + "年已经使用，请重新输入！");
    TRows disease(db, " select IllName from p_Jbzd where IllCode=" + QuotedStr(a.IllCode));
    if (disease.Empty()) throw ERefusal("疾病编码" + a.IllCode + "不在疾病目录中！");
    // DiagNo runs on over the member's stays of all years and institutions, while Stays counts
    // only the admission year. The plain union folds a stay found in both tables into one row.
    // With DiagNo 1 in 2022 and DiagNo 2 in 2023 held twice, an admission in 2023 gets DiagNo 3
    // and InHosCount 2.
    TRows counts(db, " select isnull(max(DiagNo),0) as DiagNo, sum(case when" + AdmittedIn(year) +
                         " then 1 else 0 end) as Stays from (select DiagNo,InDate from o_CbZyBxDj " + member +
                         " union select DiagNo,InDate from s_CbZyBxDj " + member + ") a");
    const TRegistrationKey stay{clerk.OrgCode, a.CoopMedCode, a.IDNo, IntToStr(counts.Whole("DiagNo") + 1)};
    const auto [age, ageUnit] = AgeAt(person.Text("BirthDay"), a.InDate);
    // The values follow the column list by position, so a column added to one must be added at the
    // same place in the other. OutDate is left out: a null there is what marks a stay as open.
    // Names and age are copied into the row as they are at admission, and the fees start at 0.
    db.execSql(
        " insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,"
        "HouseHolder,Sex,Age,AgeUnit,InDate,PatientNo,InHosCount,IllCode,IllName,DoctorName,DeptName,TotalFee,"
        "CanFreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode) values(" +
        QuotedStr(stay.OrgCode) + "," + QuotedStr(stay.CoopMedCode) + "," + stay.SqlIDNo() + "," + stay.SqlDiagNo() +
        "," + QuotedStr(clerk.OrgCode) + "," + QuotedStr(clerk.OrgName) + "," + QuotedStr(person.Text("Name")) + "," +
        QuotedStr(person.Text("HouseHolder")) + "," + QuotedStr(person.Text("Sex")) + "," + IntToStr(age) + "," +
        QuotedStr(ageUnit) + "," + QuotedStr(DateToStr(a.InDate)) + "," + QuotedStr(Trim(a.PatientNo)) + "," +
        IntToStr(counts.Whole("Stays") + 1) + "," + QuotedStr(a.IllCode) + "," + QuotedStr(disease.Text("IllName")) +
        "," + QuotedStr(Trim(a.DoctorName)) + "," + QuotedStr(Trim(a.DeptName)) + ",0,0,0," + QuotedStr(a.ExpenseKind) +
        "," + QuotedStr(a.ExpressionsID) + ",'0'," + QuotedStr(clerk.UserCode) + "," + QuotedStr(clerk.UserName) +
        ",'2'," + QuotedStr(clerk.AreaCode) + ")");
    return stay;
}

}  // namespace desk
