// Stays from a hospital's system as a CSV set: through the desk's admission, fee lines and
// settlement, the hospital's own lines kept beside; the same set twice; one bad stay among
// good ones; an unmapped item refusing the set before anything is written.
#include "exchange/StayImport.h"
#include "ExchangeTestSupport.h"

namespace {

const char* kStaysHeader = "机构编码,住院号,医疗证号,个人序号,入院日期,入院诊断,科室,医生\n";
const char* kFeesHeader = "机构编码,住院号,入院日期,医院项目编码,医院项目名称,单价,数量,金额,费用日期\n";
const char* kSettlementsHeader = "机构编码,住院号,入院日期,出院日期\n";

// ZY1: 张大山, settled; ZY2: 李秀兰, still in hospital.
const char* kStays = "320101,ZY1,C100,1,2026-11-02,J18.9,内科,陈医生\n"
                     "320101,ZY2,C100,2,2026-12-20,I10,内科,陈医生\n";
// In each line the amount is the price times the quantity: 12.50 x 4 = 50.00 and 20 x 1 = 20 for
// ZY1, 12.50 x 2 = 25.00 for ZY2. The second line is written without decimals on purpose of the
// data's variety; its row still has to come out as 20.00.
const char* kFees = "320101,ZY1,2026-11-02,H-01,头孢曲松钠针,12.50,4,50.00,2026-11-03\n"
                    "320101,ZY1,2026-11-02,H-02,血常规检查,20,1,20,2026-11-04\n"
                    "320101,ZY2,2026-12-20,H-01,头孢曲松钠针,12.50,2,25.00,2026-12-21\n";
// ZY2 has no row here, and that is what leaves it in hospital: its stay goes in with no discharge
// date.
const char* kSettlements = "320101,ZY1,2026-11-02,2026-11-09\n";

// The same stays as a FHIR R4 Bundle of Claims.
const char* kBundle = R"({"resourceType": "Bundle", "type": "collection", "entry": [
 {"resource": {"resourceType": "Claim", "status": "active", "use": "claim",
   "identifier": [{"system": "urn:hospital:stay", "value": "ZY1"}],
   "patient": {"identifier": {"system": "urn:scheme:member", "value": "C100/1"}},
   "provider": {"identifier": {"system": "urn:scheme:org", "value": "320101"}},
   "billablePeriod": {"start": "2026-11-02", "end": "2026-11-09"},
   "diagnosis": [{"sequence": 1, "diagnosisCodeableConcept": {"coding": [{"system": "http://hl7.org/fhir/sid/icd-10", "code": "J18.9"}]}}],
   "item": [
    {"sequence": 1, "productOrService": {"coding": [{"code": "H-01", "display": "头孢曲松钠针"}]}, "servicedDate": "2026-11-03",
     "quantity": {"value": 4}, "unitPrice": {"value": 12.50, "currency": "CNY"}, "net": {"value": 50.00, "currency": "CNY"}},
    {"sequence": 2, "productOrService": {"coding": [{"code": "H-02", "display": "血常规检查"}]}, "servicedDate": "2026-11-04",
     "quantity": {"value": 1}, "unitPrice": {"value": 20}, "net": {"value": 20}}]}},
 {"resource": {"resourceType": "Claim", "status": "active", "use": "claim",
   "identifier": [{"value": "ZY2"}],
   "patient": {"identifier": {"value": "C100/2"}},
   "provider": {"identifier": {"value": "320101"}},
   "billablePeriod": {"start": "2026-12-20"},
   "diagnosis": [{"sequence": 1, "diagnosisCodeableConcept": {"coding": [{"code": "I10"}]}}],
   "item": [
    {"sequence": 1, "productOrService": {"coding": [{"code": "H-01", "display": "头孢曲松钠针"}]}, "servicedDate": "2026-12-21",
     "quantity": {"value": 2}, "unitPrice": {"value": 12.5}, "net": {"value": 25}}]}}]})";

class StayImport : public xt::TExchangeTest {
protected:
    // The base class has already set up db_ and data_ when this constructor runs, so it can fill
    // the master tables the import looks things up in. The person on C300 is a known member but
    // has no p_CbNhCbNd row for 2026, unlike the two on C100; the "not enrolled" case depends on
    // that gap.
    StayImport()
    {
        for (
            const char* sql :
            {" insert into p_Ylfwdw(OrgCode,OrgName,AreaCode,OrgLevel) values('320101','城关镇卫生院','3201','1') ",
             " insert into p_ZyBcFa(BcYear,OrgLevel,Deductible,Ratio,Cap) values(2026,'1',100,0.8,80000) ",
             " insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values('01','西药费','1') ",
             " insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values('04','检查费','1') ",
             " insert into p_BxXm(ItemCode,ItemName,Unit,Price,FeeTypeCode) values('X0001','注射用头孢曲松钠','支',12.5,'01') ",
             " insert into p_BxXm(ItemCode,ItemName,Unit,Price,FeeTypeCode) values('J0001','血常规','次',20,'04') ",
             " insert into p_Jbzd(IllCode,IllName) values('J18.9','肺炎') ",
             " insert into p_Jbzd(IllCode,IllName) values('I10','原发性高血压') ",
             " insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Sex,BirthDay,isHouseHolder) values('C100',1,'张大山','男','1960-05-01','1') ",
             " insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Sex,BirthDay,isHouseHolder) values('C100',2,'李秀兰','女','1962-08-15','2') ",
             " insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Sex,BirthDay,isHouseHolder) values('C300',1,'周强','男','1968-05-05','1') ",
             " insert into p_CbNhCbNd values('C100',1,2026) ", " insert into p_CbNhCbNd values('C100',2,2026) "})
            db_->Conn().Exec(sql);
        // Links the hospital's item codes to the scheme's, after the scheme's items exist. H-77 is
        // left out here, and the last test needs it to stay unmapped.
        exchange::MapItem(*data_, "320101", "H-01", "X0001");
        exchange::MapItem(*data_, "320101", "H-02", "J0001");
    }
    // Writes the three files and imports them as of 2027-01-03, after every valid date in the
    // rows. In the counts that come back, the first number is the stays that went in, the second
    // those already there and the third those refused.
    exchange::TStayImportCounts Import(const std::string& stays, const std::string& fees,
                                       const std::string& settlements)
    {
        return exchange::ImportStays(*data_, Write("stays.csv", kStaysHeader + stays),
                                     Write("fees.csv", kFeesHeader + fees),
                                     Write("settlements.csv", kSettlementsHeader + settlements),
                                     exchange::TEncoding::Detect, EncodeDate(2027, 1, 3));
    }
    // The desk's rows of every stay, one line each, in key order.
    std::string Stays()
    {
        // The fixed order makes two results comparable as plain text. The left join keeps a fee
        // line in the result even if its hospital line is missing, so a lost hospital line changes
        // the text instead of hiding the fee line. Department and doctor are not selected, so
        // comparisons do not cover them.
        return Rows(
            {" select OrgCode,CoopMedCode,IDNo,DiagNo,PatientNo,convert(varchar(10),InDate,126),"
             "convert(varchar(10),OutDate,126),IllName,Str(TotalFee,15,2),Str(FreeFee,15,2) from o_CbZyBxDj"
             " order by 1,2,3,4",
             " select a.CoopMedCode,a.IDNo,a.DiagNo,a.FeeNo,a.ItemCode,Str(a.Fee,15,2),"
             "convert(varchar(10),a.YyDate,126),b.HisItemCode,b.HisItemName,Str(b.HisPrice,15,2) from"
             " o_CbZyBxDjZb a left join o_CbZyBxDjZbHis b on b.OrgCode=a.OrgCode and b.CoopMedCode=a.CoopMedCode"
             " and b.IDNo=a.IDNo and b.DiagNo=a.DiagNo and b.FeeNo=a.FeeNo order by 1,2,3,4",
             " select CoopMedCode,IDNo,DiagNo,Str(Fee,15,2),Str(FreeFee,15,2) from o_CbZyJsb order by 1,2,3"});
    }
};

TEST_F(StayImport, ACsvSetGoesInThroughTheDeskWithTheHospitalsLinesAndTwiceChangesNothing)
{
    EXPECT_EQ(Import(kStays, kFees, kSettlements), (exchange::TStayImportCounts{2, 0, 0}));
    const std::string rows = Stays();
    // The file gives the diagnosis as the code J18.9, while the desk's row holds the name found
    // for it in p_Jbzd. The total is the two fee lines together, 50.00 + 20.00 = 70.00.
    EXPECT_NE(rows.find("320101|C100|1|1|ZY1|2026-11-02|2026-11-09|肺炎|70.00|"), std::string::npos) << rows;
    // The empty place between the two bars is the discharge date that ZY2 does not have yet.
    EXPECT_NE(rows.find("320101|C100|2|1|ZY2|2026-12-20||原发性高血压|25.00|"), std::string::npos) << rows;
    // The desk's line carries the mapped scheme item X0001, and beside it stand the hospital's own
    // code, name and price for the same FeeNo.
    EXPECT_NE(rows.find("C100|1|1|1|X0001|50.00|2026-11-03|H-01|头孢曲松钠针|12.50|"), std::string::npos) << rows;
    EXPECT_NE(rows.find("C100|1|1|2|J0001|20.00|2026-11-04|H-02|血常规检查|20.00|"), std::string::npos) << rows;
    EXPECT_NE(rows.find("C100|1|1|70.00|"), std::string::npos) << rows;  // the settlement of ZY1

    // The same files again: both stays are counted as already there, and the rows must match the
    // first result exactly, so no fee line or settlement is doubled.
    EXPECT_EQ(Import(kStays, kFees, kSettlements), (exchange::TStayImportCounts{0, 2, 0}));
    EXPECT_EQ(Stays(), rows);
    // With nothing refused the report is still written, holding just the UTF-8 byte order mark and
    // its header line.
    EXPECT_EQ(Report("stays.csv"), "\xEF\xBB\xBF代码,位置,原因\n");
}

TEST_F(StayImport, AFhirBundleOfTheSameStaysGivesTheSameRowsAndTwiceChangesNothing)
{
    // The CSV import supplies the expected rows. They are then deleted, since otherwise the
    // bundle's stays would count as already there and prove nothing about how a bundle is read.
    Import(kStays, kFees, kSettlements);
    const std::string fromCsv = Stays();
    for (const char* t :
         {"o_CbZyJsMxb", "o_CbZyJsb", "o_CbZyJsEvent", "o_CbZyBxDjZbHis", "o_CbZyBxDjZb", "o_CbZyCyDj", "o_CbZyBxDj"})
        db_->Conn().Exec(std::string(" delete from ") + t);
    const std::string bundle = Write("claims.json", kBundle);
    // The second claim has no end in its billablePeriod, which must leave ZY2 open just as the
    // missing settlement row does in the CSV set. It also omits the identifier systems and
    // currencies that the first claim gives.
    EXPECT_EQ(exchange::ImportFhirStays(*data_, bundle, EncodeDate(2027, 1, 3)),
              (exchange::TStayImportCounts{2, 0, 0}));
    EXPECT_EQ(Stays(), fromCsv);
    EXPECT_EQ(exchange::ImportFhirStays(*data_, bundle, EncodeDate(2027, 1, 3)),
              (exchange::TStayImportCounts{0, 2, 0}));
    EXPECT_EQ(Stays(), fromCsv);
    // Half of the text is JSON whose brackets never close, so the file as a whole must be refused
    // with an exception instead of being counted as bad stays.
    const std::string whole = kBundle;
    EXPECT_THROW(
        exchange::ImportFhirStays(*data_, Write("cut.json", whole.substr(0, whole.size() / 2)), EncodeDate(2027, 1, 3)),
        exchange::EFileRefused);
}

TEST_F(StayImport, OneBadStayIsReportedWithItsCodeAndTheOthersGoIn)
{
    struct Case {
        const char* name;
        std::string stay, fee, code;
    };
    // Each stay row is wrong in one way. For "amount", 12.50 x 2 is 25.00 but the line says 25.02;
    // for "date outside", the fee of 2026-11-30 lies a day before admission. "In hospital" admits
    // person 2 on 2026-12-22, while ZY2 has been open since 2026-12-20. The fee is left out where
    // the stay row alone is enough to refuse it.
    const Case cases[] = {
        {"not enrolled", "320101,ZY9,C300,1,2026-12-01,I10,内科,陈医生\n",
         "320101,ZY9,2026-12-01,H-01,头孢曲松钠针,12.50,1,12.50,2026-12-02\n", "NOT_ENROLLED"},
        {"amount", "320101,ZY9,C100,1,2026-12-01,I10,内科,陈医生\n",
         "320101,ZY9,2026-12-01,H-01,头孢曲松钠针,12.50,2,25.02,2026-12-02\n", "AMOUNT"},
        {"date outside", "320101,ZY9,C100,1,2026-12-01,I10,内科,陈医生\n",
         "320101,ZY9,2026-12-01,H-01,头孢曲松钠针,12.50,1,12.50,2026-11-30\n", "DATE_OUTSIDE_STAY"},
        {"unknown institution", "329999,ZY9,C100,1,2026-12-01,I10,内科,陈医生\n", "", "UNKNOWN_ORG"},
        {"malformed date", "320101,ZY9,C100,1,2026-12-41,I10,内科,陈医生\n", "", "MALFORMED"},
        {"duplicate", "320101,ZY1,C100,1,2026-11-02,J18.9,内科,陈医生\n", "", "DUPLICATE"},
        {"in hospital", "320101,ZY9,C100,2,2026-12-22,I10,内科,陈医生\n", "", "IN_HOSPITAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the desk's tables are emptied before each; otherwise
        // the two good stays would count as already there from the second case on.
        for (const char* t : {"o_CbZyJsMxb", "o_CbZyJsb", "o_CbZyJsEvent", "o_CbZyBxDjZbHis", "o_CbZyBxDjZb",
                              "o_CbZyCyDj", "o_CbZyBxDj"})
            db_->Conn().Exec(std::string(" delete from ") + t);
        const auto counts = Import(kStays + c.stay, kFees + c.fee, kSettlements);
        EXPECT_EQ(counts, (exchange::TStayImportCounts{2, 0, 1}));
        EXPECT_NE(Report("stays.csv").find(c.code + ",第4行（住院号"), std::string::npos) << Report("stays.csv");
        EXPECT_EQ(db_->Conn().Query(" select count(*) from o_CbZyBxDj where PatientNo='ZY9'").Cell(0, 0).AsInteger(),
                  0);
    }
}

TEST_F(StayImport, AnUnmappedItemRefusesTheSetBeforeAnyWriteListingIt)
{
    // A try block is used because the exception's Details() must be read as well. The extra line
    // is otherwise correct, 2.5 x 1 = 2.5, so the missing mapping is the only objection to it. The
    // whole set is held back, ZY1 too, although its own items are all mapped.
    try {
        Import(kStays, std::string(kFees) + "320101,ZY2,2026-12-20,H-77,一次性输液器,2.5,1,2.5,2026-12-21\n",
               kSettlements);
        ADD_FAILURE() << "an unmapped set went in";
    } catch (const exchange::EUnmappedItems& e) {
        EXPECT_NE(e.Details().find("320101 H-77 一次性输液器"), std::string::npos) << e.Details();
    }
    EXPECT_EQ(Stays(), "");
}

}  // namespace
