// Stays from a hospital's system: a CSV set of three files in the same stay order, each stay
// through the desk's own admission, fee lines and settlement, whole or not at all.
//
//   stays:       机构编码,住院号,医疗证号,个人序号,入院日期,入院诊断,科室,医生
//   fees:        机构编码,住院号,入院日期,医院项目编码,医院项目名称,单价,数量,金额,费用日期
//   settlements: 机构编码,住院号,入院日期,出院日期
//
// A stay's key is institution + hospital number + admission date: one already held is left
// as it is. Items are mapped by the institution's code (p_JgXmDz); a set with any unmapped
// item is refused before anything is written, listing them. The hospital's code, name and
// price are kept beside each line (o_CbZyBxDjZbHis).
#pragma once

#include <string>
#include <vector>

#include "exchange/CsvFile.h"
#include "exchange/ImportReport.h"
#include "platform/ComObj.h"

namespace exchange {

struct TStayImportCounts {
    int Added = 0, Unchanged = 0, Refused = 0;
    bool operator==(const TStayImportCounts&) const = default;
};

// The unmapped items: the whole set refused, nothing written.
class EUnmappedItems : public Exception {
public:
    explicit EUnmappedItems(const std::vector<std::string>& items);
};

TStayImportCounts ImportStays(IDataCtl& db, const std::string& stays, const std::string& fees,
                              const std::string& settlements, TEncoding encoding, TDate today,
                              const TProgressFn& progress = {});

// The same from a FHIR R4 Bundle of Claim resources, one a stay: identifier (the stay number),
// patient.identifier ("CARD/NUMBER"), provider.identifier (the institution), billablePeriod
// (start: admission; end: discharge, then settled), diagnosis (ICD-10), and item lines with
// productOrService (the hospital's code and name), servicedDate, quantity, unitPrice, net.
TStayImportCounts ImportFhirStays(IDataCtl& db, const std::string& bundle, TDate today);

// The mapping of an institution's item code to the scheme's catalogue item (which must exist).
void MapItem(IDataCtl& db, const std::string& orgCode, const std::string& hisItemCode, const std::string& itemCode);
void UnmapItem(IDataCtl& db, const std::string& orgCode, const std::string& hisItemCode);
// "ORG HISCODE ITEMCODE ITEMNAME" lines of `orgCode`'s mappings (all when empty).
std::vector<std::string> ListMappings(IDataCtl& db, const std::string& orgCode);

}  // namespace exchange
