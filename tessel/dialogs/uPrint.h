// The fee list dialog: a date range and the daily or total form, printed from its own
// report component with its own service objects.
#pragma once

#include <memory>
#include <string>

#include "common/uRegistration.h"
#include "platform/ComCtrls.h"
#include "platform/ComObj.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"
#include "platform/StdCtrls.h"

class TfrmPrint : public TForm {
public:
    explicit TfrmPrint(TComponent* owner);

    // The registration and its tables (1 working, 2 archive), set by the opener before showing.
    std::string InOrgCode;
    std::string InCoopMedCode;
    std::string InIDNo;
    std::string InDiagNo;
    int InType = 1;

    TPanel* PnlSet;
    TLabel* Label2;
    TDateTimePicker* dtpBegDate;
    TLabel* Label1;
    TDateTimePicker* dtpEndDate;
    TRadioButton* rbDate;
    TRadioButton* rbAll;
    TPanel* PnlBtn;
    TButton* btnPrint;
    TButton* btnExit;
    TRMReport* RMReport1;
    TClientDataSet* CDSMain;
    TClientDataSet* CDSDetail;
    TRMDBDataSet* RMDBDataSetMain;
    TRMDBDataSet* RMDBDataSetDetail;

    void FormShow(TObject* sender);
    void btnPrintClick(TObject* sender);
    void btnExitClick(TObject* sender);
    void RMReport1GetValue(const std::string& name, Variant& value);

private:
    void BuildLayout();
    TRegistrationKey Key() const;
    void OpenRegistration(const std::string& prefix);
    void OpenFeeItems(const std::string& prefix);

    std::string FSql;
    std::shared_ptr<IDataCtl> FDataCtl;
    std::shared_ptr<IFuncStorage> FFuncStorage;
};
