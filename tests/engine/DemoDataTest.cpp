// What the demo data holds for the bill history: bills of the login institution in every
// status, archived bills of which some still have their working copy, and fee items struck off
// at both reviews.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "compensation/Compensation.h"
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
    const TDataPacket statuses =
        db->Query(" select CheckStatus from o_CbZyZdb where BillCode='320101' group by CheckStatus order by CheckStatus ");
    std::string all;
    for (size_t i = 0; i < statuses.RowCount(); ++i) all += Text(statuses, i, "CheckStatus");
    EXPECT_EQ(all, "12349");
    EXPECT_GT(Scalar(*db, " select count(*) from s_CbZyZdb where BillCode='320101' ").AsInteger(), 0);
}

TEST_F(DemoData, TheLatestArchivedBillOfASeriesStillHasItsWorkingCopy)
{
    const TDataPacket twins = db->Query(
        " select a.BillCode,a.BillNo,(select count(*) from o_CbZyBxDj r where r.BillCode=a.BillCode and"
        " r.BillNo=a.BillNo) as Working,(select count(*) from s_CbZyBxDj r where r.BillCode=a.BillCode and"
        " r.BillNo=a.BillNo) as Archived from s_CbZyZdb a,o_CbZyZdb b where a.BillCode=b.BillCode and"
        " a.BillNo=b.BillNo order by a.BillCode ");
    ASSERT_GT(twins.RowCount(), 0u);
    EXPECT_EQ(Text(twins, 0, "BillCode"), "320101");
    for (size_t i = 0; i < twins.RowCount(); ++i) {
        EXPECT_NE(Text(twins, i, "BillCode"), engine::kDemoArchiveOnlySeries);
        EXPECT_GT(Cell(twins, i, "Working").AsInteger(), 0);
        EXPECT_EQ(Cell(twins, i, "Working").AsInteger(), Cell(twins, i, "Archived").AsInteger());
    }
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

// The settlement sheet and the approval form of a stay agree: every settled stay's FreeFee is
// what the calculation reckons, the engine's fee procedure (a server function on PostgreSQL)
// answers the same, and the categories' shares add up to it.
TEST_F(DemoData, EverySettlementIsTheSchemesReckoningOfItsStay)
{
    const compensation::TSelect select = [this](const std::string& tsql) { return db->Query(tsql); };
    int withAmount = 0;
    for (const char* family : {"o", "s"}) {
        const TDataPacket stays = db->Query(std::string(" select OrgCode,CoopMedCode,IDNo,DiagNo,FreeFee,(select "
                                                        "sum(m.FreeFee) from ") + family + "_CbZyJsMxb m where "
                                            "m.OrgCode=j.OrgCode and m.CoopMedCode=j.CoopMedCode and m.IDNo=j.IDNo and "
                                            "m.DiagNo=j.DiagNo) as Shares from " + family + "_CbZyJsb j ");
        ASSERT_GT(stays.RowCount(), 0u);
        for (size_t i = 0; i < stays.RowCount(); ++i) {
            const compensation::StayKey key{Text(stays, i, "OrgCode"), Text(stays, i, "CoopMedCode"),
                                            Text(stays, i, "IDNo"), Text(stays, i, "DiagNo")};
            const std::string freeFee = compensation::MoneyText(Cell(stays, i, "FreeFee").AsFloat());
            const std::string answer = compensation::AnswerForStay(select, key, family);
            ASSERT_EQ(answer.substr(0, answer.find('#')), "1&" + freeFee) << family << " " << key.CoopMedCode;
            EXPECT_EQ(db->CallProcedure(std::string(" Pro_Zy_") + (family == std::string("s") ? "S" : "") +
                                        "FeeInterFace @OrgCode=" + Q(key.OrgCode) + ",@CoopMedCode=" +
                                        Q(key.CoopMedCode) + ",@IDNo=" + Q(key.IDNo) + ",@DiagNo=" + Q(key.DiagNo) +
                                        ",@Type='1',@Info=:Info OutPut ")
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
