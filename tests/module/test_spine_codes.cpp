// The words the module shows for the scheme's codes.
#include <gtest/gtest.h>

#include "common/Codes.h"

namespace {

// Checks how scheme codes turn into display words and how a bill type leads to a table name. The
// first test runs code strings through a converter picked per row, and the second feeds the family
// found for a type into the table lookup.
TEST(SchemeCodes, WordsOfStatusAndLimitDefinition)
{
    struct Case {
        std::string (*Words)(std::string_view);
        const char* Code;
        const char* Expected;
    };
    // In a limit code the first digit is the kind and the rest the amount, so 13000 gives 限额 and
    // 3000. An unknown status gives an empty string instead of the code.
    for (const Case& c : {
             Case{codes::CheckStatusWords, "1", "制单"},
             Case{codes::CheckStatusWords, "9", "退单"},
             Case{codes::CheckStatusWords, "5", ""},
             Case{codes::LimitDefWords, "0", "不限"},
             Case{codes::LimitDefWords, "13000", "限额3000"},
             Case{codes::LimitDefWords, "2800.5", "定额800.5"},
             Case{codes::LimitDefWords, "2", "定额"},
             Case{codes::LimitDefWords, "7100", "7100"},  // an unknown kind prints as it stands
             Case{codes::LimitDefWords, "", ""},
         })
        EXPECT_EQ(c.Words(c.Code), c.Expected) << c.Code;
}

TEST(SchemeCodes, TableFamilies)
{
    EXPECT_EQ(codes::Table(codes::FamilyOfType("1"), codes::kBills), "o_CbZyZdb");
    EXPECT_EQ(codes::Table(codes::FamilyOfType("2"), codes::kRegistrations), "s_CbZyBxDj");
}

}  // namespace
