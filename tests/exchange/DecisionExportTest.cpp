// The decisions back: the demo's archived bills as ClaimResponses, checked against what an R4
// ClaimResponse requires (elements, their codes) and against the bills' own sums.
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "ExchangeTestSupport.h"
#include "engine/DemoData.h"
#include "exchange/DecisionExport.h"

namespace {

using nlohmann::json;

// The single test seeds the demo bills, exports one organisation's stays to JSON and walks the
// entries of the parsed bundle. For each ClaimResponse it checks the required elements and codes,
// then uses the identifiers in the resource to find the stay's row again and compares the amounts
// with it, so wrong keys fail the test as well as wrong sums.
class DecisionExport : public xt::TExchangeTest {};

// The order of the conditions matters: on a const json, operator[] with a missing key or an index
// past the end is undefined behaviour.
bool HasCode(const json& codeable)
{
    return codeable.contains("coding") && !codeable["coding"].empty() && codeable["coding"][0].contains("code");
}

// Gives 0 when no adjudication carries the code, so a missing "benefit" passes only for a stay
// whose compensation is zero.
double Sum(const json& adjudications, const std::string& code)
{
    double sum = 0;
    for (const auto& a : adjudications)
        if (a["category"]["coding"][0]["code"] == code) sum += a["amount"]["value"].get<double>();
    return sum;
}

TEST_F(DecisionExport, TheDemosArchivedBillsAreWellFormedClaimResponsesWithTheBillsSums)
{
    engine::SeedDemoData(db_->Conn());
    // "order by 2" sorts on the count, so this takes the organisation with the most stays.
    const TDataPacket org =
        db_->Conn().Query(" select top 1 OrgCode, count(*) from s_CbZyBxDj group by OrgCode order by 2 desc");
    ASSERT_EQ(org.RowCount(), 1u);
    const std::string orgCode = org.Cell(0, 0).AsString();
    const std::string path = (dir_ / "decisions.json").string();
    const int stays = exchange::ExportDecisions(*data_, orgCode, EncodeDate(2000, 1, 1), path);
    ASSERT_GT(stays, 0);
    std::ifstream in(path);
    const json bundle = json::parse(in);
    ASSERT_EQ(bundle["resourceType"], "Bundle");
    ASSERT_EQ(bundle["entry"].size(), static_cast<size_t>(stays));
    const std::set<std::string> statuses{"active", "cancelled", "draft", "entered-in-error"};
    const std::set<std::string> uses{"claim", "preauthorization", "predetermination"};
    const std::set<std::string> outcomes{"queued", "complete", "error", "partial"};
    const std::set<std::string> categories{"submitted",   "copay", "eligible", "deductible", "unallocdeduct",
                                           "eligpercent", "tax",   "benefit",  "struckoff"};
    for (const auto& entry : bundle["entry"]) {
        const json& r = entry["resource"];
        SCOPED_TRACE(r.dump().substr(0, 200));
        EXPECT_EQ(r["resourceType"], "ClaimResponse");
        EXPECT_TRUE(statuses.count(r["status"].get<std::string>()));
        EXPECT_TRUE(HasCode(r["type"]));
        EXPECT_TRUE(uses.count(r["use"].get<std::string>()));
        EXPECT_TRUE(r.contains("patient") && r.contains("insurer") && r.contains("created"));
        EXPECT_TRUE(outcomes.count(r["outcome"].get<std::string>()));
        double submitted = 0;
        for (const auto& item : r["item"]) {
            EXPECT_GT(item["itemSequence"].get<int>(), 0);
            ASSERT_FALSE(item["adjudication"].empty());
            for (const auto& a : item["adjudication"])
                EXPECT_TRUE(categories.count(a["category"]["coding"][0]["code"]));
            submitted += Sum(item["adjudication"], "submitted");
        }
        // The bill's sums: the lines add up to the stay's total; the benefit is its compensation.
        const std::string member = r["patient"]["identifier"]["value"];
        // The member identifier is card number, slash, person number: "C100/2" gives "C100" and
        // "2". Splitting at the last slash keeps a card number that itself holds one whole.
        const std::string card = member.substr(0, member.rfind('/')), idNo = member.substr(member.rfind('/') + 1);
        const TDataPacket stay = db_->Conn().Query(
            " select TotalFee,FreeFee from s_CbZyBxDj where OrgCode='" + orgCode + "' and CoopMedCode='" + card +
            "' and IDNo=" + idNo + " and PatientNo='" + r["request"]["identifier"]["value"].get<std::string>() + "'");
        ASSERT_EQ(stay.RowCount(), 1u);
        // Half a cent absorbs the rounding of doubles, while a sum that is off by 0.01 still
        // fails.
        EXPECT_NEAR(submitted, stay.Cell(0, 0).AsFloat(), 0.005);
        EXPECT_NEAR(Sum(r["total"], "submitted"), stay.Cell(0, 0).AsFloat(), 0.005);
        EXPECT_NEAR(Sum(r["total"], "benefit"), stay.Cell(0, 1).AsFloat(), 0.005);
        EXPECT_NEAR(r["payment"]["amount"]["value"].get<double>(), stay.Cell(0, 1).AsFloat(), 0.005);
    }
    const std::string csv = (dir_ / "decisions.csv").string();
    EXPECT_EQ(exchange::ExportDecisions(*data_, orgCode, EncodeDate(2000, 1, 1), csv), stays);
    // A start date in 2999 leaves no stay to export. Reusing the path is harmless here, as the
    // bundle was parsed above.
    EXPECT_EQ(exchange::ExportDecisions(*data_, orgCode, EncodeDate(2999, 1, 1), path), 0);
}

}  // namespace
