// The report engine: a template read from a file, client datasets offered to it by name,
// a callback for the template's variables, and pages built without a toolkit. Showing a
// report goes through the UI driver: the host opens its preview, a test reads the pages.
//
// Templates are XML files (see docs/report-templates.md for the format).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/RMPages.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"

class TClientDataSet;
namespace rm {
struct TTemplate;
}

// A template that cannot be read, or a report that cannot be built; names the file.
class EReportError : public Exception {
    using Exception::Exception;
};

// Offers a client dataset to templates under the link's Name ("RMDBDataSet1").
class TRMDBDataSet : public TComponent {
public:
    explicit TRMDBDataSet(TComponent* owner);
    ~TRMDBDataSet() override;
    TClientDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TClientDataSet* dataSet);

protected:
    void Notification(TComponent* component) override;

private:
    TClientDataSet* dataSet_ = nullptr;
};

// Sheet size and margins in millimetres.
struct TRMPageSetup {
    double Width = 210, Height = 297;
    double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
    bool Landscape() const { return Width > Height; }
    friend bool operator==(const TRMPageSetup&, const TRMPageSetup&) = default;
};
inline constexpr TRMPageSetup kRMPageA4{210, 297};
inline constexpr TRMPageSetup kRMPageA5{148, 210};

// The variable callback: `value` comes in Null; a handler that leaves it Null leaves the
// name to the engine (its own variables, then the fields of the report dataset).
using TRMGetValueEvent = std::function<void(const std::string& name, Variant& value)>;

class TRMReport : public TComponent {
public:
    explicit TRMReport(TComponent* owner);
    ~TRMReport() override;

    // Reads a template; EReportError naming the file for a missing file or a bad template.
    // The report keeps its previous template when loading fails.
    void LoadFromFile(const std::string& path);
    void LoadFromText(const std::string& xml, const std::string& sourceName);
    bool Loaded() const;
    const std::string& FileName() const { return fileName_; }

    // The report dataset: the dataset a template's bare field names ([Fee]) are read from.
    // Named datasets ([RMDBDataSetMain."PatientName"]) are the links of that name owned by this
    // report's owner (or this link itself).
    TRMDBDataSet* Dataset() const { return dataset_; }
    void SetDataset(TRMDBDataSet* link);

    TRMGetValueEvent OnGetValue;

    // The template's sheet; a preview's page set-up changes it for this report until the next load.
    const TRMPageSetup& PageSetup() const;
    void SetPageSetup(const TRMPageSetup& setup);

    // Builds the pages from the datasets as they stand (asks OnGetValue for every variable of
    // every printed object). EReportError when no template is loaded.
    void PrepareReport();
    const TRMPreparedReport& PreparedReport() const { return prepared_; }
    // Pages prepared earlier (a saved report read back) take the place of the built ones.
    void SetPreparedReport(TRMPreparedReport pages) { prepared_ = std::move(pages); }

    // PrepareReport, then the UI driver shows the pages (the host's preview; modal).
    void ShowReport();

protected:
    void Notification(TComponent* component) override;

private:
    std::shared_ptr<const rm::TTemplate> template_;
    TRMPageSetup pageSetup_;
    std::string fileName_;
    TRMDBDataSet* dataset_ = nullptr;
    TRMPreparedReport prepared_;
};

// The number format that a template's format="money" stands for; the host sets its
// money display format here at start-up.
void SetReportMoneyFormat(const std::string& format);
const std::string& ReportMoneyFormat();
