// Lays a template's bands out on pages from the datasets as they stand.
#pragma once

#include <functional>
#include <string>

#include "RMTemplate.h"

class TClientDataSet;

namespace rm {

struct TLayoutInput {
    const TTemplate& Template;
    TRMPageSetup Page;
    std::string Source;                                                   // the template's file, for messages
    std::function<TClientDataSet*(const std::string& name)> FindDataset;  // nullptr when nobody offers it
    TClientDataSet* ReportDataset = nullptr;                              // for bare field names
    const TRMGetValueEvent& OnGetValue;
};

TRMPreparedReport LayOut(const TLayoutInput& input);

// Dates through a picture of yyyy, yy, mm, m, dd and d; every other character as it stands.
std::string FormatDate(const std::string& picture, TDate date);

}  // namespace rm
