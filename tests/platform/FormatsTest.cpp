/*
 * Checks number formatting, text conversion, date arithmetic and Variant conversion against fixed
 * expected results. Two tables, one for FormatFloat and one for StrToFloat, feed parameterized
 * tests, so each row runs and is reported as a test of its own. The remaining tests call the
 * functions directly, and ExpectRefused serves those that must reject a list of texts with an
 * exact message. No state passes from one test to another, so rows and tests can be added or
 * reordered freely.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/SysUtils.h"
#include "platform/Variant.h"

namespace {

struct FormatCase {
    const char* Format;
    double Value;
    const char* Expected;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormatCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.Format << "\" " << c.Value; }

// Shared by all the FormatFloat suites below; each instantiation needs a prefix of its own.
class FormatFloatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFloatTable, FormatsLikeTheFramework)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected) << "format \"" << c.Format << "\" value " << c.Value;
}

// The second section formats the magnitude and supplies its own minus sign, so -1234.5 gives "-"
// followed by "1,234.50". With two sections, zero uses the first. Rounding comes before grouping:
// 999.995 becomes 1000.00 and only then gets its comma. A comma at the start of the digits or
// inside them, as in "#,##0.00", turns on grouping by thousands.
INSTANTIATE_TEST_SUITE_P(MoneyFormats, FormatFloatTable,
                         testing::Values(FormatCase{",0.00;-,0.00", 1234567.891, "1,234,567.89"},
                                         FormatCase{",0.00;-,0.00", -1234.5, "-1,234.50"},
                                         FormatCase{",0.00;-,0.00", 0, "0.00"},
                                         FormatCase{",0.00;-,0.00", 999.995, "1,000.00"},
                                         FormatCase{"￥,0.0000;-￥,0.0000", 1234.5, "￥1,234.5000"},
                                         FormatCase{"￥,0.0000;-￥,0.0000", -0.12345, "-￥0.1235"},
                                         FormatCase{",0;-,0", 1234567, "1,234,567"},
                                         FormatCase{",0;-,0", -999.5, "-1,000"}, FormatCase{",0;-,0", 12, "12"},
                                         FormatCase{"#,##0.00", 1234.5, "1,234.50"},
                                         FormatCase{"#,##0.00", 0.5, "0.50"}, FormatCase{"#,##0.00", 123, "123.00"}));

// Sections are positive, negative and zero, in that order. The choice depends on the rounded
// value: 0.004 at two places is 0.00, so it takes the third section although it is positive.
INSTANTIATE_TEST_SUITE_P(
    Sections, FormatFloatTable,
    testing::Values(FormatCase{"0.00;(0.00);零", 5, "5.00"}, FormatCase{"0.00;(0.00);零", -5, "(5.00)"},
                    FormatCase{"0.00;(0.00);零", 0, "零"},
                    FormatCase{"0.00;(0.00);零", 0.004, "零"},  // rounds to zero: the zero section
                    FormatCase{"0.00;(0.00);零", -0.004, "零"},
                    FormatCase{"0.00", -0.004, "0.00"},  // no zero section: never "-0.00"
                    FormatCase{",0;-,0", -0.4, "0"},
                    FormatCase{"0.00;;零", -5, "-5.00"},     // empty negative section: the first with a sign
                    FormatCase{"0.00;-0.00;", 0, "0.00"}));  // empty zero section: the first

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. A '0' forces a digit while '#' drops
// one that is not needed, which is why 0 under "#" gives an empty text. Surplus integer digits are
// written at the first placeholder, so one "0" still prints all of 123456. A literal between
// placeholders splits the digits, counted from the right: 1234 becomes 12-34.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFloatTable,
    testing::Values(FormatCase{"0.00", 0.125, "0.13"},
                    FormatCase{"0.00", 1.005, "1.01"},  // 15 significant digits decide, not the binary value
                    FormatCase{"0.00", 2.675, "2.68"}, FormatCase{"0", 2.5, "3"}, FormatCase{"0", -2.5, "-3"},
                    FormatCase{"0", 0.5, "1"}, FormatCase{"0.0", 9.95, "10.0"}, FormatCase{"0.##", 1.5, "1.5"},
                    FormatCase{"0.##", 1, "1"}, FormatCase{"#.##", 0.5, ".5"}, FormatCase{"#", 0, ""},
                    FormatCase{"000", 7, "007"}, FormatCase{"00-00", 1234, "12-34"},
                    FormatCase{"0", 123456, "123456"}));

INSTANTIATE_TEST_SUITE_P(LargeValues, FormatFloatTable,
                         testing::Values(FormatCase{",0.00", 123456789012.34, "123,456,789,012.34"},
                                         FormatCase{",0", 1e18, "1,000,000,000,000,000,000"},
                                         FormatCase{",0.00;-,0.00", -987654321.5, "-987,654,321.50"}));

// "E+" writes the exponent's sign in both directions, "E-" only a minus. The integer placeholders
// set the mantissa's width: "00.0e+0" turns 12345 into 12.345 times 10^3. Rounding can carry into
// a new digit: 9.999 at two places is 10.00, so the mantissa restarts at 1.00 and the exponent
// rises from 10 to 11.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FormatFloatTable,
    testing::Values(FormatCase{"0.00E+00", 12345, "1.23E+04"}, FormatCase{"0.00E+00", 0.00012345, "1.23E-04"},
                    FormatCase{"0.00E-00", 12345, "1.23E04"}, FormatCase{"0.00E-00", 0.00012345, "1.23E-04"},
                    FormatCase{"0.00E+00", 0, "0.00E+00"}, FormatCase{"0.00E+00", -9.999e10, "-1.00E+11"},
                    FormatCase{"00.0e+0", 12345, "12.3e+3"}));

// Either kind of quote delimits a literal and is itself dropped. An unquoted character that means
// nothing to the format, such as 元, is copied. An empty format falls back to the plain general
// form.
INSTANTIATE_TEST_SUITE_P(
    Literals, FormatFloatTable,
    testing::Values(FormatCase{"\"合计：\",0.00\"元\"", 1500, "合计：1,500.00元"}, FormatCase{"'#'0", 5, "#5"},
                    FormatCase{"0.00' ;0'", 5, "5.00 ;0"},  // quotes hide section separators and placeholders
                    FormatCase{"0.00 元", 2, "2.00 元"}, FormatCase{"", 1.5, "1.5"}));

TEST(FormatFloat, RejectsWhatCannotBeFormatted)
{
    // The quote is never closed, so the format itself is refused, whatever the value.
    EXPECT_THROW(FormatFloat("0.00'", 1), EConvertError);
    EXPECT_THROW(FormatFloat("0.00", std::nan("")), EConvertError);
    EXPECT_THROW(FormatFloat("0.00", HUGE_VAL), EConvertError);
}

struct ConvertCase {
    // When Valid is false, Value is not read, and the refused rows just carry 0.
    const char* Text;
    bool Valid;
    double Value;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << '\'' << c.Text << '\''; }

class StrToFloatTable : public testing::TestWithParam<ConvertCase> {};

TEST_P(StrToFloatTable, ConvertsOrNamesTheText)
{
    const ConvertCase& c = GetParam();
    if (c.Valid) {
        EXPECT_DOUBLE_EQ(StrToFloat(c.Text), c.Value) << c.Text;
        return;
    }
    // A plain EXPECT_THROW could not look at the message, so the call is wrapped by hand.
    // ADD_FAILURE is reached only if nothing was thrown; an exception of another type leaves the
    // test body and googletest reports it.
    try {
        StrToFloat(c.Text);
        ADD_FAILURE() << "'" << c.Text << "' converted";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), std::string("'") + c.Text + "' is not a valid floating point value");
    }
}

// Blanks around the number are accepted, but the rest of the text must be used up, which refuses
// "12abc" and the thousands comma. "inf" and "nan" are refused although the C library's strtod
// reads them, and 1e999, beyond the range of double, is an error and not infinity.
INSTANTIATE_TEST_SUITE_P(Texts, StrToFloatTable,
                         testing::Values(ConvertCase{"  1234.50", true, 1234.5},
                                         ConvertCase{"        1234.50", true, 1234.5}, ConvertCase{"-1e3", true, -1000},
                                         ConvertCase{"+2.5 ", true, 2.5}, ConvertCase{".5", true, 0.5},
                                         ConvertCase{"abc", false, 0}, ConvertCase{"", false, 0},
                                         ConvertCase{"1,234.5", false, 0}, ConvertCase{"12abc", false, 0},
                                         ConvertCase{"+-1", false, 0}, ConvertCase{"inf", false, 0},
                                         ConvertCase{"nan", false, 0}, ConvertCase{"1e999", false, 0}));

// Each text is refused with EConvertError "'<text>" + what.
void ExpectRefused(const std::function<void(const char*)>& convert, std::initializer_list<const char*> texts,
                   const std::string& what)
{
    // The failures are non-fatal, so one text that slips through does not hide the results of
    // those after it.
    for (const char* bad : texts) {
        try {
            convert(bad);
            ADD_FAILURE() << "'" << bad << "' converted";
        } catch (const EConvertError& e) {
            // The argument starts with the closing quote: "abc" gives "'abc' is not a valid
            // integer value".
            EXPECT_EQ(e.Message(), std::string("'") + bad + what);
        }
    }
}

TEST(Conversions, IntegersNameTheBadText)
{
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
    // 2147483648 is one above the largest 32-bit integer and must be refused, not wrapped. Blanks
    // are tolerated only at the ends, hence "1 2" fails while " 42 " passes.
    ExpectRefused([](const char* t) { StrToInt(t); }, {"", "abc", "1.5", "2147483648", "+-3", "1 2"},
                  "' is not a valid integer value");
}

TEST(Conversions, FloatToStrUsesTheShortestGeneralForm)
{
    EXPECT_EQ(FloatToStr(1234.5), "1234.5");
    // The sum is 0.30000000000000004 in binary floating point, so a print that preserves every bit
    // would fail here.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(-0.0), "0");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
}

TEST(Conversions, TextHelpers)
{
    EXPECT_EQ(Trim(" \t 住院 \r\n"), "住院");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // Only the ASCII letters change; the bytes of other characters must come through intact.
    EXPECT_EQ(UpperCase("abC住"), "ABC住");
    EXPECT_TRUE(SameText("OrgCode", "ORGCODE"));
    EXPECT_FALSE(SameText("OrgCode", "OrgCod"));
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuotedStr(""), "''");
}

TEST(Dates, EncodeDecodeAndText)
{
    // Day 0 is 1899-12-30, so 1899-12-31 is day 1 and 1900-01-01 is day 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30).Days, 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1).Days, 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1).Days, 36526);
    int y, m, d;
    DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{2024, 2, 29}));
    EXPECT_EQ(DateToStr(EncodeDate(2008, 3, 5)), "2008-03-05");
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
}

// The engine reads every stored date through TryEncodeDate: refusals leave the date as it was.
TEST(Dates, TryEncodeDateRefusesWhatEncodeDateRefuses)
{
    struct Case {
        int Year, Month, Day;
        bool Valid;
    };
    // Century years are leap years only when divisible by 400, so 29 February exists in 2000 but
    // not in 1900. Years 0 and 9999 probe the limits.
    for (const Case c : {Case{2024, 2, 29, true}, Case{2023, 2, 29, false}, Case{1900, 2, 29, false},
                         Case{2000, 2, 29, true}, Case{2023, 4, 31, false}, Case{2023, 13, 1, false},
                         Case{2023, 0, 1, false}, Case{0, 1, 1, false}, Case{9999, 12, 31, true}}) {
        // -1 marks an untouched result; no valid row encodes to that day.
        TDate d{-1};
        EXPECT_EQ(TryEncodeDate(c.Year, c.Month, c.Day, d), c.Valid) << c.Year << '-' << c.Month << '-' << c.Day;
        // EncodeDate throws on the refused rows, so it may be called only when the row is valid.
        EXPECT_EQ(d.Days, c.Valid ? EncodeDate(c.Year, c.Month, c.Day).Days : -1);
    }
}

// Every day of two centuries, a few days of every year around 1..9999 and the ends of the day
// range, against formatted printing.
TEST(Dates, DateToStrWritesWhatFormattedPrintingWrites)
{
    std::vector<int32_t> days;
    for (int32_t d = 0; d <= EncodeDate(2100, 12, 31).Days; ++d) days.push_back(d);
    const int32_t year1 = EncodeDate(1, 1, 1).Days;
    // A step of 181 days hits each year at least twice. The range runs from about 1200 years
    // before year 1 to about 11000 years after it, so it covers years below 1 and years of five
    // digits.
    for (int32_t d = year1 - 1200 * 366; d <= year1 + 11000 * 366; d += 181) days.push_back(d);
    // At the ends of the 32-bit range, shifting the day number to another epoch would overflow if
    // done in 32 bits.
    for (int32_t d : {INT32_MIN, INT32_MIN + 1, -800000000, 800000000, INT32_MAX - 1, INT32_MAX}) days.push_back(d);
    for (int32_t d : days) {
        int y, m, day;
        DecodeDate(TDate{d}, y, m, day);
        char expected[32];
        // The width of %04d counts a minus sign, so a decoded year of -5 is expected as "-005".
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", y, m, day);
        const std::string text = DateToStr(TDate{d});
        // FAIL leaves the test at the first mismatch; otherwise one broken rule could print tens
        // of thousands of lines.
        if (text != expected) FAIL() << d << ": " << text << " instead of " << expected;
    }
    EXPECT_EQ(DateToStr(EncodeDate(1, 1, 1)), "0001-01-01");
}

TEST(Dates, StrToDateAcceptsTheSystemFormsAndNamesBadText)
{
    EXPECT_EQ(StrToDate("2024-01-05"), EncodeDate(2024, 1, 5));
    EXPECT_EQ(StrToDate(" 2024-1-5 "), EncodeDate(2024, 1, 5));
    EXPECT_EQ(StrToDate("2024/01/05"), EncodeDate(2024, 1, 5));
    EXPECT_EQ(StrToDate("2024-01-05 10:20:30"), EncodeDate(2024, 1, 5));
    // Both separators must match, month and day take at most two digits, and a well-formed text
    // must still name a real day, which 2024-02-30 does not.
    ExpectRefused([](const char* t) { StrToDate(t); },
                  {"", "abc", "2024-02-30", "2024-01/05", "2024-1-5x", "20240105", "2024-001-05"},
                  "' is not a valid date");
}

TEST(Variants, ConvertAsTheFrameworkDoes)
{
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_EQ(Variant().AsFloat(), 0);
    EXPECT_EQ(Variant(int64_t{12}).AsString(), "12");
    EXPECT_EQ(Variant(2.5).AsString(), "2.5");
    // A floating value is rounded, with this half going up to 3, whereas the text "1.5" further
    // down is refused as an integer.
    EXPECT_EQ(Variant(2.5).AsInteger(), 3);
    EXPECT_EQ(Variant("  15.20").AsFloat(), 15.2);
    EXPECT_EQ(Variant("7").AsInteger(), 7);
    EXPECT_EQ(Variant(EncodeDate(2024, 3, 1)).AsString(), "2024-03-01");
    EXPECT_EQ(Variant("2024-03-01").AsDate(), EncodeDate(2024, 3, 1));
    EXPECT_THROW(Variant("abc").AsFloat(), EConvertError);
    EXPECT_THROW(Variant("1.5").AsInteger(), EConvertError);
    // A value outside the integer range throws instead of being cut down.
    EXPECT_THROW(Variant(1e300).AsInteger(), EConvertError);
    EXPECT_TRUE(Variant().IsNull());
    EXPECT_EQ(Variant("x").Kind(), TVarKind::Text);
}

}  // namespace
