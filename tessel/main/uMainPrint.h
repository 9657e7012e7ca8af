// Printing from tabs 2 and 5: the discharge settlement sheet, the compensation approval form
// (after the fee interface, uMainFee.cpp) and the fee list dialog, for the focused registration
// of a list. Type 1 reads the working tables, 2 the archive.
#pragma once

#include <string>

#include "common/uRegistration.h"
#include "main/uMainTab.h"
#include "platform/Variant.h"

struct TPrintingParts;

// The approval form's row of the stay, with the fee interface's text `printInfo`.
std::string ApprovalSettlementSql(const std::string& prefix, const TRegistrationKey& key, const std::string& limitDef,
                                  const std::string& expressionsName, const std::string& printInfo);
// The database's fee procedure for the stay (Type 2: the archive's).
std::string FeeProcedureCall(const TRegistrationKey& key, int type);

class TMainPrinting {
public:
    TMainPrinting(TPrintingParts& parts, const TMainLogin& login) : UI(parts), FLogin(login) {}

    // Whether the database holds the fee procedure: FeeProcState 1, else 2 (the fee library).
    void CheckFeeProcedure();
    int FeeProcState() const { return FFeeProcState; }

    void PrintSettlementSheet(TdxTreeList* list, int type);
    void PrintApprovalForm(TdxTreeList* list, int type);
    void PrintFeeList(TdxTreeList* list, int type);

private:
    // The fee interface (uMainFee.cpp): clears FPrintInfo, then asks the procedure
    // (FFeeProcState 1) or the fee library; a refusal is shown and the caller goes on. False,
    // after telling the clerk what is missing, when no interface answered at all (no library
    // beside the program, or one without GetFreeFees): then nothing is printed.
    bool GetFreeFee(const TRegistrationKey& key, int type);
    void AskFeeProcedure(const TRegistrationKey& key, int type);
    bool AskFeeLibrary(const TRegistrationKey& key);

    TPrintingParts& UI;
    const TMainLogin& FLogin;
    int FFeeProcState = 0;
    std::string FPrintInfo;
};
