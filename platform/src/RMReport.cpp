/*
 * Carries a report from template to finished pages. Loading parses the template, takes over its
 * page set-up and drops pages prepared earlier; preparing lays the template out with the set-up
 * and datasets as they stand at that moment, and showing prepares afresh first. A template must be
 * loaded before either. The links to datasets are plain pointers that own nothing, so each setter
 * registers for a free notification, and the Notification methods clear the pointer.
 */
#include "platform/RMReport.h"

#include <fstream>
#include <sstream>

#include "RMLayout.h"
#include "platform/DBClient.h"
#include "platform/Forms.h"

namespace {

std::string& MoneyFormat()
{
    static std::string format = ",0.00;-,0.00";
    return format;
}

std::string StemOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // "forms/bill.v2.xml" gives "bill.v2", since just the last dot counts. A leading dot is no
    // extension: ".xml" stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

void SetReportMoneyFormat(const std::string& format) { MoneyFormat() = format; }
const std::string& ReportMoneyFormat() { return MoneyFormat(); }

TRMDBDataSet::TRMDBDataSet(TComponent* owner) : TComponent(owner) {}

// Going through the setter withdraws the free notification, so the dataset keeps no reference to a
// link that is gone.
TRMDBDataSet::~TRMDBDataSet() { SetDataSet(nullptr); }

void TRMDBDataSet::SetDataSet(TClientDataSet* dataSet)
{
    if (dataSet == dataSet_) return;
    if (dataSet_) RemoveFreeNotification(dataSet_);
    dataSet_ = dataSet;
    if (dataSet_) FreeNotification(dataSet_);
}

void TRMDBDataSet::Notification(TComponent* component)
{
    if (component == dataSet_) dataSet_ = nullptr;
}

TRMReport::TRMReport(TComponent* owner) : TComponent(owner) {}

TRMReport::~TRMReport() { SetDataset(nullptr); }

void TRMReport::LoadFromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EReportError("The report template " + path + " cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw EReportError("The report template " + path + " cannot be read");
    LoadFromText(text.str(), path);
}

void TRMReport::LoadFromText(const std::string& xml, const std::string& sourceName)
{
    // Parsed into a local first: if the parser throws, the earlier template, set-up and pages stay
    // as they were.
    auto parsed = rm::ParseTemplate(xml, sourceName);
    template_ = std::move(parsed);
    fileName_ = sourceName;
    pageSetup_ = template_->Page;
    prepared_ = {};
}

bool TRMReport::Loaded() const { return template_ != nullptr; }

void TRMReport::SetDataset(TRMDBDataSet* link)
{
    if (link == dataset_) return;
    if (dataset_) RemoveFreeNotification(dataset_);
    dataset_ = link;
    if (dataset_) FreeNotification(dataset_);
}

void TRMReport::Notification(TComponent* component)
{
    if (component == dataset_) dataset_ = nullptr;
}

const TRMPageSetup& TRMReport::PageSetup() const { return pageSetup_; }

void TRMReport::SetPageSetup(const TRMPageSetup& setup)
{
    if (!IsPaperSize(setup.Width, setup.Height))
        throw EReportError("The page set-up asks for a size no paper has (20 to 1189 mm a side)");
    // The margins must leave some room: on a width of 210, margins of 100 and 110 are refused.
    if (setup.LeftMargin < 0 || setup.TopMargin < 0 || setup.RightMargin < 0 || setup.BottomMargin < 0 ||
        setup.LeftMargin + setup.RightMargin >= setup.Width || setup.TopMargin + setup.BottomMargin >= setup.Height)
        throw EReportError("The page set-up leaves no room on the page");
    pageSetup_ = setup;
}

void TRMReport::PrepareReport()
{
    if (!template_) throw EReportError("No report template is loaded" + (Name().empty() ? "" : " into " + Name()));
    const auto findDataset = [this](const std::string& name) -> TClientDataSet* {
        // The report's own link wins over one of the same name at the owner, even if it has no
        // dataset at the moment.
        if (dataset_ && SameText(dataset_->Name(), name)) return dataset_->DataSet();
        const TComponent* owner = Owner() ? Owner() : this;
        auto* link = owner->FindAs<TRMDBDataSet>(name);
        return link ? link->DataSet() : nullptr;
    };
    const rm::TLayoutInput input{
        *template_, pageSetup_, fileName_, findDataset, dataset_ ? dataset_->DataSet() : nullptr, OnGetValue};
    // Built aside, so a layout that throws leaves the pages of the last preparation in place.
    TRMPreparedReport built = rm::LayOut(input);
    if (built.Name.empty()) built.Name = StemOf(fileName_);
    prepared_ = std::move(built);
}

void TRMReport::ShowReport()
{
    PrepareReport();
    Application->Driver().ShowReport(*this);
}
