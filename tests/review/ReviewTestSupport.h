// The review module's window tests: a reviewer's window over the shared fixture support, a
// bill waiting for review with its registrations and fee items, and the invariants every
// change keeps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/uReview.h"
#include "support/FixtureSupport.h"

namespace rt {

using namespace mt;

// The reviewer's window on the services environment; the login is reviewer `user` with `rights`.
class TReviewEnv : public TWindowEnv<TfrmReview> {
public:
    explicit TReviewEnv(const std::string& user = "2001", const std::string& rights = "11,13");

    // The user's steps.
    void FocusBill(const std::string& tree, int billNo);
    void FocusStay(const std::string& card);
    void FocusItem(int feeNo);
    // Bill `billNo` of the queue, its first stay K<billNo>1 and that stay's item 1.
    void FocusFirstItemOf(int billNo);
    void StrikeOff(double amount, const std::string& reason);
    void StrikeOff(const std::string& typedAmount, const std::string& reason);
    void Click(const std::string& button) { Find<TButton>(button)->Click(); }
    std::vector<std::string> QueueBills();  // "BillCode/BillNo" of the queue's bill nodes
    // Answers the return dialog with `reason`.
    void AnswerReturn(const std::string& reason);
    // Another desk's connection, logged in as `user`.
    std::shared_ptr<engine::Connection> AnotherDesk(const std::string& user) const;
};

// Bill 320101/`billNo` in `status`, filled in on `writeDate`, with stays K<billNo>1 (items 1 and 2,
// reimbursable 60 and 20) and K<billNo>2 (item 1, reimbursable 50); a special approval of K<billNo>1's
// item 2. The registrations' reimbursable fees are their items' sums.
void AddBillWithItems(TFixtureDb& db, int billNo, const std::string& status,
                      const std::string& writeDate = "2024-03-10");

// Review amounts equal their items' sums; no key in both a working and an archive table.
void ExpectReviewInvariants(TFixtureDb& db);
// The bill's events as "Action from>to user reason", oldest first (stay events with their card,
// amounts struck off as "card level#FeeNo amount").
std::vector<std::string> Story(TFixtureDb& db, int billNo);
// Every status change of the events table is a step of the life cycle.
void ExpectOnlyLifeCycleSteps(TFixtureDb& db);

}  // namespace rt
