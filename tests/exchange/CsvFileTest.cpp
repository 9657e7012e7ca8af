// The CSV layer under the imports: what a record's fields hold, so that a field written back out
// quoted reads back the same.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/CsvFile.h"

namespace {

class CsvFile : public xt::TExchangeTest {};

TEST_F(CsvFile, QuotedFieldsKeepCommasQuotesAndLineBreaksButNoCarriageReturnBeforeABreak)
{
    struct {
        const char* csv;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b\n\"x, y\",\"say \"\"hi\"\"\"\n", {"x, y", "say \"hi\""}},
        {"a,b\r\n\"two\r\nlines\",z\r\n", {"two\nlines", "z"}},
        // a stray CR before a line break is part of the break: read back quoted, it must not differ
        {"a,b\n\"x\r\r\ny\",z\r\r\n", {"x\ny", "z"}},
        {"a,b\n\"x\ry\",z\n", {"x\ry", "z"}},
        {"a,b\nx\r\"\ny\",z\n", {"x\ny", "z"}},
    };
    for (const auto& c : cases) {
        exchange::TCsvFile file(Write("case.csv", c.csv), exchange::TEncoding::Utf8);
        exchange::TCsvRecord record;
        ASSERT_TRUE(file.Next(record)) << c.csv;
        EXPECT_EQ(record.Fields, c.fields) << c.csv;
        EXPECT_FALSE(file.Next(record)) << c.csv;
    }
}

}  // namespace
