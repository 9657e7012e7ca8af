// The catalogue's rules that the checks read: per item of p_BxXm its class, sex, ages, largest
// quantities, institution levels allowed, special approval, validity and price caps per level
// (p_BxXmCap); per diagnosis of p_Jbzd its sex and ages. The admin tool's "catalogue" commands
// and the host's dialog share these.
//
//   engine::SetCatalogueRules(db, {"X001", {{"ItemClass", "乙"}, {"Cap1", "12.5"}}});
//   engine::ImportCatalogueCsv(db, file);        // a header line of these names, then one a line
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "engine/Connection.h"

namespace engine {

// A bad value, an unknown field or code; its message names the line and field. Nothing is written.
class ECatalogueError : public EDatabaseError {
    using EDatabaseError::EDatabaseError;
};

// The fields of an item, and those of a diagnosis (its code in IllCode), as the CSV's header and
// `set` name them; CapLEVEL (Cap1, Cap2, ...) is an item's price cap at institution level LEVEL.
const std::vector<std::string>& ItemRuleFields();
const std::vector<std::string>& DiagnosisRuleFields();

// An item's (ItemCode) or a diagnosis' (IllCode) code and the fields to set; "" clears a field.
struct CatalogueChange {
    std::string Code;
    bool Diagnosis = false;
    std::map<std::string, std::string> Fields;
};
void SetCatalogueRules(Connection& db, const CatalogueChange& change);

// Every line of a CSV in UTF-8 (a BOM allowed) whose header begins with ItemCode or IllCode, in
// one transaction: all or nothing. The same file a second time changes nothing. The lines read.
int ImportCatalogueCsv(Connection& db, std::istream& csv);

// The items that have a rule, each as its fields' values in ItemRuleFields' order with ItemCode
// and ItemName first and the caps last ("1=12.00 2=15.00").
std::vector<std::vector<std::string>> CatalogueRulesList(Connection& db);

}  // namespace engine
