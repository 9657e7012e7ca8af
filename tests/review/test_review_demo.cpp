// The demo data as the review leaves its bills: the invariants the review's own commands keep.
#include "ReviewTestSupport.h"

#include "engine/DemoData.h"

namespace rt {
namespace {

TEST(ReviewDemo, TheDemoDataKeepsTheInvariantsOfTheReview)
{
    TTempDir dir;
    TFixtureDb db(dir.Path());
    engine::SeedDemoData(db.Db());
    ExpectReviewInvariants(db);
    // The second review starts from the first's amounts: it never strikes less than the first.
    EXPECT_EQ(
        db.Scalar(" select count(*) from o_CbZyBxDjZb z where isnull(z.KnockOffFee,0)<isnull(z.KnockOffFee1,0) "
                  "and exists (select 1 from o_CbZyBxDj r where r.OrgCode=z.OrgCode and r.CoopMedCode=z.CoopMedCode "
                  "and r.IDNo=z.IDNo and r.DiagNo=z.DiagNo and r.CheckerCode1 is not null) "),
        "0");
    EXPECT_NE(db.Scalar(" select count(*) from o_CbZyBxDjZb where KnockOffFee>KnockOffFee1 "), "0")
        << "some items struck off at the second review too";
}

}  // namespace
}  // namespace rt
