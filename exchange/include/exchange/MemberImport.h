// The enrolment list into the member register: one family (card) at a time, whole or not at all.
//
// The layout (CSV, UTF-8 or GBK, a header row with these captions in this order):
//   医疗证号,个人序号,姓名,性别,出生日期,身份证号,与户主关系,户主姓名,家庭住址,家庭属性,参合年度
// A family's rows follow each other. A member not yet in the register is added, one whose
// name, sex, birth date, identity number, relation, address or category changed is updated,
// and each row enrols its member for its year; the same list again changes nothing. Nobody is
// deleted: a member missing from a year's list is simply not enrolled for that year.
#pragma once

#include <string>

#include "exchange/CsvFile.h"
#include "exchange/ImportReport.h"
#include "platform/ComObj.h"

namespace exchange {

struct TMemberImportCounts {
    int Families = 0, Added = 0, Updated = 0, Unchanged = 0, Enrolled = 0;
    int RefusedFamilies = 0;
    bool operator==(const TMemberImportCounts&) const = default;
};

// The captions of the layout's columns, in order.
const std::vector<std::string>& MemberColumns();

// Refusals go to the report beside `path`; EFileRefused (nothing written) for a file that is
// damaged, cut short or not of the layout.
TMemberImportCounts ImportMembers(IDataCtl& db, const std::string& path, TEncoding encoding,
                                  const TProgressFn& progress = {});

}  // namespace exchange
