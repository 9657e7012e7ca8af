// What the demo data holds for the bill history: bills of the login institution in every
// status, archived bills, fee items struck off at both reviews; one reimbursable amount of a
// stay wherever it shows, and formulas that fit their stays.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "compensation/Compensation.h"
#include "engine/DateText.h"
#include "engine/DemoData.h"

namespace enginetest {
namespace {

class DemoData : public ::testing::Test {
protected:
    void SetUp() override { engine::SeedDemoData(*db); }

    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    std::shared_ptr<engine::Connection> db = test.Shared();
};

TEST_F(DemoData, TheLoginInstitutionHasBillsInEveryStatusInBothFamilies)
{
    const TDataPacket statuses = db->Query(
        " select CheckStatus from o_CbZyZdb where BillCode='320101' group by CheckStatus order by CheckStatus ");
    std::string all;
    for (size_t i = 0; i < statuses.RowCount(); ++i) all += Text(statuses, i, "CheckStatus");
    EXPECT_EQ(all, "12349");
    EXPECT_GT(Scalar(*db, " select count(*) from s_CbZyZdb where BillCode='320101' ").AsInteger(), 0);
}

// What a stay and each of its items may be reimbursed is one amount wherever it shows: the
// registration (the lists), the items (the fee lists' 是/否 and the detail), the settlement and
// its categories (the settlement sheet and the approval form), and the reckoning.
TEST_F(DemoData, AStaysReimbursableFeesAreOneAmountOnEveryListFormAndReckoning)
{
    for (const std::string family : {"o", "s"}) {
        const std::string sameStay = " where i.OrgCode=r.OrgCode and i.CoopMedCode=r.CoopMedCode and i.IDNo=r.IDNo and"
                                     " i.DiagNo=r.DiagNo";
        const std::pair<const char*, std::string> broken[] = {
            {"the registration is not its items' sum",
             " select count(*) from " + family +
                 "_CbZyBxDj r where abs(r.CanFreeFee-(select isnull(sum(i.CanFreeFee),0)"
                 " from " +
                 family + "_CbZyBxDjZb i" + sameStay + "))>0.005 "},
            {"the settlement is not the registration", " select count(*) from " + family + "_CbZyJsb i, " + family +
                                                           "_CbZyBxDj r" + sameStay +
                                                           " and abs(i.CanFreeFee-r.CanFreeFee)>0.005 "},
            {"a category's settlement is not its items' sum",
             " select count(*) from " + family +
                 "_CbZyJsMxb r where abs(r.CanFreeFee-(select isnull(sum(i.CanFreeFee),0)"
                 " from " +
                 family + "_CbZyBxDjZb i" + sameStay + " and i.FeeTypeCode=r.FeeTypeCode))>0.005 "},
            {"an item's 是/否 is not whether it counts",
             " select count(*) from " + family + "_CbZyBxDjZb where (IfPass='1') <> (CanFreeFee>0) "},
            {"a specially approved item does not count in full",
             " select count(*) from " + family + "_CbZyBxDjZb i, " + family + "_CbZyBxTpb r" + sameStay +
                 " and i.ItemCode=r.ItemCode and r.Status='3' and abs(i.CanFreeFee-i.Fee)>0.005 "},
            {"an item of a category not reimbursed counts without an approval",
             " select count(*) from " + family + "_CbZyBxDjZb r where CanFreeFee>0 and FeeTypeCode='" +
                 engine::kDemoNotReimbursedType + "' and not exists (select 1 from " + family + "_CbZyBxTpb i" +
                 sameStay + " and i.ItemCode=r.ItemCode and i.Status='3') "},
        };
        for (const auto& [what, sql] : broken) EXPECT_EQ(Scalar(*db, sql).AsInteger(), 0) << family << ": " << what;
    }
    // The stay of the report: 一次性输液器 (材料费, specially approved) counts, 医用棉签 (材料费) does not.
    const std::string stay = " where OrgCode='320201' and CoopMedCode='320201000054' and IDNo=1 and DiagNo=1 ";
    EXPECT_EQ(Scalar(*db, " select Str(CanFreeFee,10,2) from o_CbZyBxDj" + stay).AsString(), "     59.10");
    EXPECT_EQ(Scalar(*db, " select Str(CanFreeFee,10,2) from o_CbZyJsb" + stay).AsString(), "     59.10");
    EXPECT_EQ(Scalar(*db, " select IfPass from o_CbZyBxDjZb" + stay + " and ItemName='一次性输液器' ").AsString(), "1");
    EXPECT_EQ(Scalar(*db, " select IfPass from o_CbZyBxDjZb" + stay + " and ItemName='医用棉签' ").AsString(), "2");
}

// A stay's formula is that of its compensation category (GS99, unknown to p_ZyBxGs, aside), and
// no man's stay is a childbirth.
TEST_F(DemoData, EachStaysFormulaIsThatOfItsCategory)
{
    for (const char* family : {"o", "s"}) {
        EXPECT_EQ(
            Scalar(
                *db,
                std::string(" select count(*) from ") + family +
                    "_CbZyBxDj where ExpressionsID<>'GS99' and"
                    " ExpressionsID <> (case ExpenseKind when '22' then 'GS02' when '23' then 'GS03' else 'GS01' end) ")
                .AsInteger(),
            0)
            << family;
        EXPECT_EQ(Scalar(*db, std::string(" select count(*) from ") + family +
                                  "_CbZyBxDj where Sex='男' and ExpenseKind='23' ")
                      .AsInteger(),
                  0)
            << family;
    }
    EXPECT_EQ(Scalar(*db, " select count(*) from o_CbZyBxDj where ExpressionsID='GS03' ").AsInteger() > 0, true);
}

TEST_F(DemoData, SomeItemsAreStruckOffAtBothReviews)
{
    for (const char* family : {"o", "s"})
        EXPECT_GT(Scalar(*db, std::string(" select count(*) from ") + family +
                                  "_CbZyBxDjZb where KnockOffFee1>0 and KnockOffFee>0 ")
                      .AsInteger(),
                  0)
            << family;
}

// Each review is signed by the review's own user as the review module writes it: the first by
// 2001, the second by 2002, never by a code another user holds.
TEST_F(DemoData, EachReviewIsSignedByItsReviewer)
{
    const std::pair<const char*, const engine::DemoUser&> levels[] = {{"1", engine::kDemoFirstReviewer},
                                                                      {"", engine::kDemoSecondReviewer}};
    for (const std::string family : {"o", "s"})
        for (const auto& [level, who] : levels) {
            const std::string code = std::string("CheckerCode") + level, name = std::string("CheckerName") + level;
            EXPECT_GT(Scalar(*db, " select count(*) from " + family + "_CbZyBxDj where " + code + " is not null ")
                          .AsInteger(),
                      0)
                << family << code;
            EXPECT_EQ(Scalar(*db, " select count(*) from " + family + "_CbZyBxDj where " + code + "<>'" + who.UserCode +
                                      "' or " + name + "<>'" + who.UserName + "' ")
                          .AsInteger(),
                      0)
                << family << code;
        }
}

// The settlement sheet and the approval form of a stay agree: every settled stay's FreeFee is
// what the calculation reckons, the engine's fee procedure (a server function on PostgreSQL)
// answers the same, and the categories' shares add up to it.
TEST_F(DemoData, EverySettlementIsTheSchemesReckoningOfItsStay)
{
    const compensation::TSelect select = [this](const std::string& tsql) { return db->Query(tsql); };
    int withAmount = 0;
    for (const char* family : {"o", "s"}) {
        const TDataPacket stays = db->Query(std::string(" select OrgCode,CoopMedCode,IDNo,DiagNo,FreeFee,(select "
                                                        "sum(m.FreeFee) from ") +
                                            family +
                                            "_CbZyJsMxb m where "
                                            "m.OrgCode=j.OrgCode and m.CoopMedCode=j.CoopMedCode and m.IDNo=j.IDNo and "
                                            "m.DiagNo=j.DiagNo) as Shares from " +
                                            family + "_CbZyJsb j ");
        ASSERT_GT(stays.RowCount(), 0u);
        for (size_t i = 0; i < stays.RowCount(); ++i) {
            const compensation::StayKey key{Text(stays, i, "OrgCode"), Text(stays, i, "CoopMedCode"),
                                            Text(stays, i, "IDNo"), Text(stays, i, "DiagNo")};
            const std::string freeFee = compensation::MoneyText(Cell(stays, i, "FreeFee").AsFloat());
            const std::string answer = compensation::AnswerForStay(select, key, family);
            ASSERT_EQ(answer.substr(0, answer.find('#')), "1&" + freeFee) << family << " " << key.CoopMedCode;
            EXPECT_EQ(db->CallProcedure(std::string(" Pro_Zy_") + (family == std::string("s") ? "S" : "") +
                                        "FeeInterFace @OrgCode=" + Q(key.OrgCode) +
                                        ",@CoopMedCode=" + Q(key.CoopMedCode) + ",@IDNo=" + Q(key.IDNo) +
                                        ",@DiagNo=" + Q(key.DiagNo) + ",@Type='1',@Info=:Info OutPut ")
                          .AsString(),
                      answer)
                << "the engine's procedure";
            EXPECT_EQ(compensation::MoneyText(Cell(stays, i, "Shares").AsFloat()), freeFee);
            withAmount += freeFee != "0.00";
        }
    }
    EXPECT_GT(withAmount, 50) << "most stays are above the line";
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// The desk's own stays of the demo: one in hospital with its lines' totals, one discharged and
// waiting for its settlement, one settled today (its reckoning checked with every settlement above).
TEST(DemoDesk, TheDesksStaysAreInHospitalWaitingAndSettledToday)
{
    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    engine::SeedDemoData(test.Conn());
    engine::Connection& db = test.Conn();
    const std::string today = engine::IsoDateText(Date());
    EXPECT_EQ(
        Scalar(db, " select count(*) from o_CbZyBxDj where PatientNo like 'ZD%' and OutDate is null ").AsInteger(), 2);
    EXPECT_EQ(
        Scalar(db, " select count(*) from o_CbZyCyDj c join o_CbZyBxDj r on r.OrgCode=c.OrgCode and"
                   " r.CoopMedCode=c.CoopMedCode and r.IDNo=c.IDNo and r.DiagNo=c.DiagNo where r.PatientNo like 'ZD%' ")
            .AsInteger(),
        1);
    EXPECT_EQ(Scalar(db, " select count(*) from o_CbZyBxDj where PatientNo like 'ZD%' and JsDate='" + today +
                             "' and BillNo is null ")
                  .AsInteger(),
              1);
    EXPECT_EQ(Scalar(db, " select count(*) from o_CbZyBxDj r where r.PatientNo like 'ZD%' and r.TotalFee<>(select"
                         " sum(i.Fee) from o_CbZyBxDjZb i where i.OrgCode=r.OrgCode and i.CoopMedCode=r.CoopMedCode and"
                         " i.IDNo=r.IDNo and i.DiagNo=r.DiagNo) ")
                  .AsInteger(),
              0);
}

}  // namespace
}  // namespace enginetest
