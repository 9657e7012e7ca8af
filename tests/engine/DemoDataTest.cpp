// What the demo data holds for the bill history: bills of the login institution in every
// status, archived bills of which some still have their working copy, and fee items struck off
// at both reviews.
#include <gtest/gtest.h>

#include "EngineFixture.h"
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

}  // namespace
}  // namespace enginetest
