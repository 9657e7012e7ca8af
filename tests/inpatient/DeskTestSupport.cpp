/*
 * Fills a test database with a small medical scheme and works the desk's form through its named
 * controls, as a clerk would. Constructing TDeskEnv signs the user in and inserts the fixture;
 * after that a test admits members, opens their stays and records items. The free functions at the
 * end read the results back from the tables by SQL instead of trusting the form. Plans and
 * enrolments are dated from the current year, so the data does not go stale. A test that inserts
 * the fixture with a cap of its own must pass the same cap to the invariant check.
 */
#include "DeskTestSupport.h"

#include "common/uServices.h"
#include "engine/Connection.h"
#include "pinyin/Pinyin.h"

namespace dt {

namespace {

// Takes the year from today's date; the fixture reckons its plan and enrolment years from it.
int ThisYear()
{
    int year, month, day;
    DecodeDate(Date(), year, month, day);
    return year;
}

// Writes one member and an enrolment row for each year from last year up to and including
// enrolledUpTo. This year gives two rows, last year one, and anything earlier none.
void AddMember(engine::Connection& db, const std::string& card, int idNo, const std::string& name,
               const std::string& sex, const std::string& birthDay, bool head, int enrolledUpTo)
{
    InsertRow(db, "p_CbNhGrXx",
              {{"CoopMedCode", card},
               {"IDNo", idNo},
               {"Name", name},
               {"Sex", sex},
               {"BirthDay", birthDay},
               {"RelationName", head ? "户主" : "配偶"},
               {"isHouseHolder", head ? "1" : "2"},
               {"Address", head ? "城关镇东街村3组" : ""},
               {"HomeProperty", ""}});
    for (int year = ThisYear() - 1; year <= enrolledUpTo; ++year)
        InsertRow(db, "p_CbNhCbNd", {{"CoopMedCode", card}, {"IDNo", idNo}, {"CbYear", year}});
}

// The pinyin initials are computed from the name, so the search code cannot drift away from it.
void AddItem(engine::Connection& db, const std::string& code, const std::string& name, const std::string& unit,
             double price, const std::string& type)
{
    InsertRow(db, "p_BxXm",
              {{"ItemCode", code},
               {"ItemName", name},
               {"Gg", ""},
               {"Unit", unit},
               {"Price", price},
               {"FeeTypeCode", type},
               {"PyCode", pinyin::Initials(name)}});
}

}  // namespace

TDate Today() { return Date(); }
// A negative count gives a day in the future.
TDate DaysAgo(int days) { return TDate{Date().Days - days}; }

void InsertDeskFixture(engine::Connection& db, double cap)
{
    InsertRow(db, "p_Ylfwdw",
              {{"OrgCode", "320101"}, {"OrgName", "城关镇卫生院"}, {"AreaCode", "3201"}, {"OrgLevel", "1"}});
    InsertRow(db, "p_Ylfwdw",
              {{"OrgCode", "320102"}, {"OrgName", "东山镇卫生院"}, {"AreaCode", "3201"}, {"OrgLevel", "1"}});
    // Both years get the same plan, so a stay dated around New Year finds one on either side.
    for (int year : {ThisYear() - 1, ThisYear()})
        InsertRow(db, "p_ZyBcFa",
                  {{"BcYear", year}, {"OrgLevel", "1"}, {"Deductible", 100.0}, {"Ratio", 0.8}, {"Cap", cap}});
    // Category 08 has IfBc "2" where the others have "1". Item M0001 is the only one in it, which
    // gives tests a fee of each kind.
    for (auto [code, name, bc] : {std::tuple{"01", "西药费", "1"}, {"04", "检查费", "1"}, {"08", "材料费", "2"}})
        InsertRow(db, "p_Fylb", {{"FeeTypeCode", code}, {"FeeTypeName", name}, {"IfBc", bc}});
    AddMember(db, "C100", 1, "张大山", "男", "1960-05-01", true, ThisYear());
    AddMember(db, "C100", 2, "李秀兰", "女", "1962-08-15", false, ThisYear());
    // This member is enrolled for last year only, the case of someone on the register without
    // cover for the current year.
    AddMember(db, "C200", 1, "王小二", "男", "1980-01-01", true, ThisYear() - 1);
    AddItem(db, "X0001", "注射用头孢曲松钠", "支", 12.5, "01");
    AddItem(db, "X0002", "阿莫西林胶囊", "盒", 8.6, "01");
    AddItem(db, "M0001", "一次性输液器", "套", 2.5, "08");
    AddItem(db, "J0001", "血常规", "次", 20, "04");
    for (auto [code, name] : {std::pair{"J18.9", "肺炎"}, {"I10", "原发性高血压"}, {"K35.9", "急性阑尾炎"}})
        InsertRow(db, "p_Jbzd", {{"IllCode", code}, {"IllName", name}, {"PyCode", pinyin::Initials(name)}});
}

TDeskEnv::TDeskEnv()
{
    Func->User = "3001";
    Func->UserNameText = "刘春梅";
    Func->Rights = "21,22,23,24,25";
    // The session user matches Func->User, so the form and the database see the same clerk.
    Db.Db().SetSessionUser("3001");
    InsertDeskFixture(Db.Db());
}

// Focuses the first family row whose number equals idNo, compared as text. If none matches, the
// focus stays as it was and no failure is reported, so the caller has to check.
void TDeskEnv::FindMember(const std::string& card, const std::string& idNo)
{
    Find<TEdit>("edtCard")->TypeText(card);
    Click("btnFindCard");
    TdxTreeList* family = List("dxTLFamily");
    const int column = ColumnOf(family, "dxTLFamilyIDNo");
    for (int i = 0; i < family->Count(); ++i)
        if (family->Items(i)->Strings(column) == idNo) return family->FocusNode(family->Items(i));
}

void TDeskEnv::Admit(const std::string& card, const std::string& idNo, const std::string& patientNo, TDate inDate,
                     const std::string& illTyped)
{
    TypeDate("dxDEInDate", inDate);
    FindMember(card, idNo);
    Type("edtPatientNo", patientNo);
    Type("edtDept", "内科");
    Type("edtDoctor", "刘医生");
    Type("edtIll", illTyped);
    // Takes the first illness that the typed text brings up. With no hit nothing is focused and
    // the button is still pressed, so a test can see how the form answers; the outcome is not
    // checked here.
    if (List("dxTLIll")->Count() > 0) List("dxTLIll")->FocusNode(List("dxTLIll")->Items(0));
    Click("btnAdmit");
}

// Opens the first stay of the card by double click, whichever family member it belongs to. The
// column's name is the list's name followed by "CoopMedCode", so this works for any list named
// that way.
void TDeskEnv::Choose(const std::string& list, const std::string& card)
{
    TdxTreeList* stays = List(list);
    const int column = ColumnOf(stays, list + "CoopMedCode");
    for (int i = 0; i < stays->Count(); ++i)
        if (stays->Items(i)->Strings(column) == card) return stays->DblClickNode(stays->Items(i));
    // Marks the test as failed but does not stop it; later steps run without the stay opened.
    ADD_FAILURE() << "no stay of " << card << " in " << list;
}

void TDeskEnv::RecordItem(const std::string& typed, double num, TDate used)
{
    Type("edtItem", typed);
    // The number goes in as edit text, the way a typed quantity would.
    Find<TdxCurrencyEdit>("dxCENum")->SetEditText(FloatToStr(num));
    TypeDate("dxDEYyDate", used);
    Click("btnAddFee");
}

// A second connection to the same database under user 3002, for tests in which two desks work at
// once.
std::shared_ptr<IDataCtl> TDeskEnv::AnotherDesk() const
{
    auto other = Db.OpenAnother();
    other->SetSessionUser("3002");
    return std::make_shared<engine::TEngineDataCtl>(other);
}

// For queries whose single value is a whole number; stoi throws if the text does not start with
// one.
int Count(TFixtureDb& db, const std::string& tsql) { return std::stoi(db.Scalar(tsql)); }

// Picks the highest DiagNo of the member at 320101, the latest stay if there are several. idNo
// goes into the SQL without quotes and so must be a number.
TRegistrationKey StayOf(TFixtureDb& db, const std::string& card, const std::string& idNo)
{
    return {"320101", card, idNo,
            db.Scalar(" select max(DiagNo) from o_CbZyBxDj where OrgCode='320101' and CoopMedCode='" + card +
                      "' and IDNo=" + idNo)};
}

void ExpectDeskInvariants(TFixtureDb& db, double cap)
{
    // An empty OutDate means still in hospital. The grouping leaves out the organisation, so open
    // stays at two hospitals count as a double admission too.
    EXPECT_EQ(Count(db, " select count(*) from (select CoopMedCode,IDNo from o_CbZyBxDj where OutDate is null"
                        " group by CoopMedCode,IDNo having count(*)>1) a"),
              0)
        << "a member in hospital twice";
    // Each settlement is read with three sums of its own: fees by category, fees by recorded line,
    // and shares paid. isnull turns a missing sum into 0, so a settlement without detail rows
    // shows up as a difference.
    const TDataPacket settled = db.Query(
        " select j.CoopMedCode,j.DiagNo,j.Fee,(select isnull(sum(m.Fee),0) from o_CbZyJsMxb m where m.OrgCode=j.OrgCode"
        " and m.CoopMedCode=j.CoopMedCode and m.IDNo=j.IDNo and m.DiagNo=j.DiagNo) as Categories,"
        " (select isnull(sum(i.Fee),0) from o_CbZyBxDjZb i where i.OrgCode=j.OrgCode and i.CoopMedCode=j.CoopMedCode"
        " and i.IDNo=j.IDNo and i.DiagNo=j.DiagNo) as Lines,(select isnull(sum(m.FreeFee),0) from o_CbZyJsMxb m"
        " where m.OrgCode=j.OrgCode and m.CoopMedCode=j.CoopMedCode and m.IDNo=j.IDNo and m.DiagNo=j.DiagNo) as Shares,"
        " j.FreeFee from o_CbZyJsb j ");
    for (size_t r = 0; r < settled.RowCount(); ++r) {
        const std::string stay = settled.Cell(r, 0).AsString() + "/" + settled.Cell(r, 1).AsString();
        // Half a cent of tolerance absorbs floating-point noise, while a real difference of 0.01
        // still fails.
        EXPECT_NEAR(settled.Cell(r, 2).AsFloat(), settled.Cell(r, 3).AsFloat(), 0.005) << stay;
        EXPECT_NEAR(settled.Cell(r, 2).AsFloat(), settled.Cell(r, 4).AsFloat(), 0.005) << stay;
        EXPECT_NEAR(settled.Cell(r, 5).AsFloat(), settled.Cell(r, 6).AsFloat(), 0.005) << stay;
    }
    // Adds up all settlements of a member, whatever the stay, organisation or year, since the cap
    // has to hold for the total and not for one bill: with a cap of 1000, two payments of 600
    // fail.
    const TDataPacket paid = db.Query(" select CoopMedCode,IDNo,sum(FreeFee) as Paid from o_CbZyJsb group by"
                                      " CoopMedCode,IDNo ");
    for (size_t r = 0; r < paid.RowCount(); ++r)
        EXPECT_LE(paid.Cell(r, 2).AsFloat(), cap + 0.005) << paid.Cell(r, 0).AsString();
}

}  // namespace dt
