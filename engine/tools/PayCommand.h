// mhosp-sql DB pay ...: the scheme office's payment batches, through the review module's own
// functions (review/pay/uPayment.h), with the named user's rights.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kPayUsage =
    "       mhosp-sql FILE|URL pay bank ORGCODE --bank NAME --account-name NAME --account NO --user CODE\n"
    "       mhosp-sql FILE|URL pay payable ORGCODE\n"
    "       mhosp-sql FILE|URL pay make ORGCODE BILLNO... --user CODE\n"
    "       mhosp-sql FILE|URL pay confirm|cancel BATCHNO --user CODE\n"
    "       mhosp-sql FILE|URL pay list [ORGCODE]\n"
    "       mhosp-sql FILE|URL pay show BATCHNO [--csv]\n"
    "\n"
    "  pay bank        sets the bank account the institution's bills are paid into\n"
    "  pay payable     the institution's archived bills in no batch, with their compensation\n"
    "  pay make        a batch of the institution's archived bills BILLNO...; bills no longer\n"
    "                  payable are left out and named\n"
    "  pay confirm     the batch is paid: it can no longer be cancelled\n"
    "  pay cancel      cancels a batch not yet confirmed; its bills are payable again\n"
    "  pay list        the batches, latest first\n"
    "  pay show        the payment list of a batch for the finance office (--csv: as CSV)\n"
    "  --user CODE     the user the change is made as, who must hold its right (15 making and\n"
    "                  cancelling, 16 confirming)\n";

// The command's exit status: 0 done, 1 refused, 2 a usage error.
int PayCommand(const std::string& target, const std::vector<std::string>& args);
