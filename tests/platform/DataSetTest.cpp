#include <gtest/gtest.h>

#include "platform/DBClient.h"

namespace {

// Fee items of one registration, as the detail dialog filters them.
TDataPacket FeeItems()
{
    TDataPacket p;
    p.Fields = {{"FeeTypeCode", TVarKind::Text},
                {"ItemName", TVarKind::Text},
                {"Fee", TVarKind::Float},
                {"IfPass", TVarKind::Text},
                {"Num", TVarKind::Integer}};
    const auto row = [&](const char* type, const char* name, double fee, Variant pass, int64_t num) {
        for (Variant v : {Variant(type), Variant(name), Variant(fee), pass, Variant(num)}) p.Append(v);
    };
    row("01", "青霉素", 12.5, "1", 2);
    row("02", "血常规", 30, "2", 1);
    row("01", "病人's 药", 8, Variant(), 10);
    row("10", "床位费", 40, "1", 3);
    return p;
}

class FeeDataSet : public testing::Test {
protected:
    void SetUp() override { ds.SetData(FeeItems()); }

    // Moves the cursor from the first row to the end and leaves it there. Rows held back by an
    // active filter are not visited, so this doubles as the list of passing rows.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("ItemName").AsString());
        return names;
    }

    // A filter can be set while off without being checked; turning it on is what applies it. If an
    // earlier call left it on, the new text is checked in SetFilter already.
    std::vector<std::string> Filtered(const std::string& expression)
    {
        ds.SetFilter(expression);
        ds.SetFiltered(true);
        return Names();
    }

    TClientDataSet ds{nullptr};
};

// Field names are found without regard to case. A null reads as empty text and as 0. MoveBy stops
// at the ends: from row 3, ten forward lands on row 4 with Eof set, and ten back lands on row 1
// with Bof set, so RecNo stays within 1 to 4.
TEST_F(FeeDataSet, WalksRowsAndReadsFieldsWithTheUsualConversions)
{
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("fee").AsFloat(), 12.5);
    EXPECT_EQ(ds.FieldByName("Num").AsString(), "2");
    ds.MoveBy(2);
    EXPECT_TRUE(ds.FieldByName("IfPass").IsNull());
    EXPECT_EQ(ds.FieldByName("IfPass").AsString(), "");
    EXPECT_EQ(ds.FieldByName("IfPass").AsInteger(), 0);
    ds.MoveBy(10);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName("ItemName").AsString(), "床位费");
    ds.MoveBy(-10);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"青霉素", "血常规", "病人's 药", "床位费"}));
    EXPECT_EQ(ds.Fields(1).FieldName(), "ItemName");
}

// The lookups differ on purpose: FieldByName raises an error that names the field, while
// FieldIndex answers -1. There are five fields, so 5 is the first index out of range.
TEST_F(FeeDataSet, UnknownFieldsAndBadIndexesAreClearErrors)
{
    try {
        ds.FieldByName("Price");
        ADD_FAILURE();
    } catch (const EDataSetError& e) {
        EXPECT_NE(e.Message().find("Field 'Price' not found"), std::string::npos);
    }
    EXPECT_THROW(ds.Fields(5), EListError);
    EXPECT_EQ(ds.FieldIndex("nothing"), -1);
    EXPECT_THROW(ds.FieldByName("ItemName").AsFloat(), EConvertError);
}

// Closed and open-but-empty both report Eof at once. With no row to stand on, RecNo is 0 and a
// field reads null instead of raising an error, so callers can read without testing for rows
// first.
TEST_F(FeeDataSet, AnEmptyOrClosedDataSetReadsNull)
{
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecordCount(), 0);
    TDataPacket empty;
    empty.Fields = {{"name", TVarKind::Text}};
    ds.SetData(empty);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName("name").IsNull());
}

// What goes into a packet comes out as it went in, kind and all, whatever the field's kind,
// also when its spare room was given back halfway.
TEST(DataPacket, CellsKeepTheirValuesAndKinds)
{
    TDataPacket p;
    p.Fields = {{"Code", TVarKind::Text}, {"No", TVarKind::Integer}, {"Fee", TVarKind::Float}, {"Day", TVarKind::Date}};
    const std::vector<std::vector<Variant>> rows = {
        {Variant("320101"), Variant(int64_t{7}), Variant(12.5), Variant(TDate{45000})},
        {Variant(), Variant(), Variant(), Variant()},
        {Variant(""), Variant("x7"), Variant(int64_t{3}), Variant("2024-02-30")},  // a kind the field has not
        {Variant(std::string(70000, 'a')), Variant(int64_t{-1}), Variant(-0.5), Variant(TDate{1})},
    };
    constexpr size_t kRows = 2 * 67;  // 67 rows leave room in every column
    for (size_t r = 0; r < kRows; ++r) {
        if (r == kRows / 2) p.ReleaseSpareRoom();
        for (const Variant& v : rows[r % rows.size()]) p.Append(v);
    }
    ASSERT_EQ(p.RowCount(), kRows);
    std::string buffer;
    for (size_t r = 0; r < kRows; ++r) {
        const std::vector<Variant>& row = rows[r % rows.size()];
        for (size_t f = 0; f < row.size(); ++f) {
            ASSERT_EQ(p.Cell(r, f), row[f]) << r << "," << f;
            ASSERT_EQ(p.KindAt(r, f), row[f].Kind()) << r << "," << f;
            ASSERT_EQ(p.IsNull(r, f), row[f].IsNull());
            ASSERT_EQ(p.AsText(r, f, buffer), row[f].AsString()) << r << "," << f;
        }
    }
}

// The third member of a field, true here, lets the values decide the kind. Computed sees null, 5
// and 6 and becomes Integer. Mixed sees 2, 1.5 and 4 and becomes Float, and the 2 stored before
// the first fraction must then read as 2.0. A column of nulls keeps the kind it was declared with.
TEST(DataPacket, KindTakenFromValuesMakesIntegersAndFloatsFloats)
{
    TDataPacket p;
    p.Fields = {{"Computed", TVarKind::Text, true}, {"Mixed", TVarKind::Text, true}, {"AllNull", TVarKind::Text, true}};
    for (Variant v : {Variant(), Variant(int64_t{2}), Variant()}) p.Append(v);
    for (Variant v : {Variant(int64_t{5}), Variant(1.5), Variant()}) p.Append(v);
    for (Variant v : {Variant(int64_t{6}), Variant(int64_t{4}), Variant()}) p.Append(v);
    EXPECT_EQ(p.Fields[0].Kind, TVarKind::Integer);
    EXPECT_EQ(p.Fields[1].Kind, TVarKind::Float);
    EXPECT_EQ(p.Fields[2].Kind, TVarKind::Text);
    EXPECT_TRUE(p.IsNull(0, 0));
    EXPECT_EQ(p.Cell(2, 0), Variant(int64_t{6}));
    EXPECT_EQ(p.Cell(0, 1), Variant(2.0));
    EXPECT_EQ(p.Cell(2, 1), Variant(4.0));
    EXPECT_EQ(p.Cell(1, 1), Variant(1.5));
}

// Twenty cells fill four rows of five fields; the extra one starts a fifth row that is not
// complete. The packet is refused as a whole and the data set keeps the four rows it had.
TEST_F(FeeDataSet, IncompleteRowsAreRefused)
{
    TDataPacket bad = FeeItems();
    bad.Append("03");
    EXPECT_THROW(ds.SetData(bad), EDataSetError);
    EXPECT_EQ(ds.RecordCount(), 4);
}

struct FilterCase {
    const char* Expression;
    std::vector<std::string> Names;
};

// GoogleTest finds this by argument lookup and prints the expression in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << '"' << c.Expression << '"'; }

// Takes the loaded data set from FeeDataSet and the case from the parameter interface, so every
// expression starts from the same four unfiltered rows.
class FilterTable : public FeeDataSet, public testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTable, SelectsTheRowsThatPass)
{
    EXPECT_EQ(Filtered(GetParam().Expression), GetParam().Names) << GetParam().Expression;
    // RecordCount counts the passing rows, not the rows loaded.
    EXPECT_EQ(ds.RecordCount(), static_cast<int>(GetParam().Names.size()));
}

INSTANTIATE_TEST_SUITE_P(ModuleForms, FilterTable,
                         testing::Values(FilterCase{"FeeTypeCode='01'", {"青霉素", "病人's 药"}},
                                         FilterCase{" FeeTypeCode='01'", {"青霉素", "病人's 药"}},
                                         FilterCase{" IfPass = '1' ", {"青霉素", "床位费"}},
                                         FilterCase{"feetypecode = '02'", {"血常规"}},
                                         FilterCase{"ItemName='病人''s 药'", {"病人's 药"}},
                                         FilterCase{"FeeTypeCode='1'", {}},  // texts compare as texts: '01' is not '1'
                                         FilterCase{"FeeTypeCode>'02'", {"床位费"}},  // "10" > "02" as texts
                                         FilterCase{"", {"青霉素", "血常规", "病人's 药", "床位费"}},
                                         FilterCase{"   ", {"青霉素", "血常规", "病人's 药", "床位费"}}));

INSTANTIATE_TEST_SUITE_P(
    Logic, FilterTable,
    testing::Values(FilterCase{"FeeTypeCode='01' and IfPass='1'", {"青霉素"}},
                    FilterCase{"FeeTypeCode='02' OR IfPass='1'", {"青霉素", "血常规", "床位费"}},
                    FilterCase{"not FeeTypeCode='01'", {"血常规", "床位费"}},
                    FilterCase{"IfPass<>'1'", {"血常规"}},                  // null passes no comparison...
                    FilterCase{"not IfPass='1'", {"血常规", "病人's 药"}},  // ...so its negation passes
                    FilterCase{"(FeeTypeCode='01' or FeeTypeCode='02') and not (IfPass='2')", {"青霉素", "病人's 药"}},
                    FilterCase{"Fee >= 30", {"血常规", "床位费"}}, FilterCase{"Fee < 12.5", {"病人's 药"}},
                    FilterCase{"Num = '10'", {"病人's 药"}},  // a number field against a numeric text
                    FilterCase{"'01' = FeeTypeCode", {"青霉素", "病人's 药"}}, FilterCase{"30 < Fee", {"床位费"}},
                    FilterCase{"[ItemName] = '床位费'", {"床位费"}}));

struct BadFilter {
    const char* Expression;
    const char* MessagePart;
};

void PrintTo(const BadFilter& c, std::ostream* os) { *os << '"' << c.Expression << '"'; }

class BadFilterTable : public FeeDataSet, public testing::WithParamInterface<BadFilter> {};

TEST_P(BadFilterTable, RaisesAClearErrorAndKeepsTheRows)
{
    ds.SetFilter(GetParam().Expression);  // not yet on: nothing is checked
    try {
        ds.SetFiltered(true);
        ADD_FAILURE() << GetParam().Expression;
    } catch (const EDataSetError& e) {
        EXPECT_NE(e.Message().find(GetParam().MessagePart), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Errors, BadFilterTable,
                         testing::Values(BadFilter{"FeeTypeCode='01", "unterminated text literal"},
                                         BadFilter{"FeeTypeCode=", "a literal expected"},
                                         BadFilter{"FeeTypeCode '01'", "a comparison operator expected"},
                                         BadFilter{"(FeeTypeCode='01'", "')' expected"},
                                         BadFilter{"FeeTypeCode='01')", "unexpected ')'"},
                                         BadFilter{"FeeTypeCode='01' and", "a field name expected"},
                                         BadFilter{"FeeTypeCode='01' IfPass='1'", "unexpected 'IfPass'"},
                                         BadFilter{"FeeTypeCode=='01'", "a literal expected"},
                                         BadFilter{"FeeTypeCode='01' ; drop", "unexpected ';'"},
                                         BadFilter{"Price='1'", "field 'Price' not found"},
                                         BadFilter{"ItemName > 5", "'青霉素' is not a number"}));

// Mended: deeply nested text overflowed the stack (3,000 levels under the sanitizers).
TEST_F(FeeDataSet, NestingIsRefusedBeyondItsLimitAndLongChainsStayFlat)
{
    const auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += open;
        text += "IfPass='1'";
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    const std::vector<std::string> passing{"青霉素", "床位费"};
    EXPECT_EQ(Filtered(nested(kMaxFilterNesting, "(", ")")), passing);
    EXPECT_EQ(Filtered(nested(kMaxFilterNesting, "not ", "")), passing);
    ds.SetFiltered(false);
    for (const auto& [open, close] : {std::pair{"(", ")"}, std::pair{"not ", ""}, std::pair{"not (", ")"}}) {
        SCOPED_TRACE(open);
        ds.SetFilter(nested(100000, open, close));
        try {
            ds.SetFiltered(true);
            ADD_FAILURE() << "accepted";
        } catch (const EDataSetError& e) {
            EXPECT_NE(e.Message().find("nested deeper than 100 levels"), std::string::npos)
                << e.Message().substr(0, 80);
        }
    }
    std::string chain;
    for (int i = 0; i < 100000; ++i) chain += "FeeTypeCode='99' or ";
    EXPECT_EQ(Filtered(chain + "IfPass='1'"), passing);
}

// With the filter on, a bad expression is refused at once and the old one stays in force with its
// two rows. New data is filtered on arrival. A packet without the filtered field is refused too,
// and turning the filter off then shows the four earlier rows, which proves that they were kept.
TEST_F(FeeDataSet, AFilterSetWhileOnIsCheckedAtOnceAndFollowsNewData)
{
    Filtered("FeeTypeCode='01'");
    EXPECT_THROW(ds.SetFilter("FeeTypeCode="), EDataSetError);
    EXPECT_EQ(ds.Filter(), "FeeTypeCode='01'");
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetData(FeeItems());
    EXPECT_EQ(ds.RecordCount(), 2);
    TDataPacket other;
    other.Fields = {{"Other", TVarKind::Text}};
    EXPECT_THROW(ds.SetData(other), EDataSetError);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
}

}  // namespace
