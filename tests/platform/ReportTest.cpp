/*
 * Builds reports from XML templates and in-memory datasets and compares the laid-out pages: the
 * texts of each band, page counts, sheet sizes and error messages. The fixture holds one report
 * and two datasets, which templates reach through named links. The master row is filled on
 * construction; the build helper fills the detail rows, loads the template and prepares the pages,
 * in that order. The callback for bare variables is shared state: it records the names asked for,
 * and some tests put their own in its place. The table test over the module's template files makes
 * a new form per case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "platform/DBClient.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"

namespace {

// A fee list: the patient's head, then the items grouped by day with a subtotal per day,
// a page total in the footer and the grand total at the end.
constexpr const char* kFeeListTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="住院费用清单" font="宋体" size="10">
  <page size="A4" left="10" top="10" right="10" bottom="10"/>
  <title height="20">
    <text x="0" y="0" w="190" h="12" size="16" bold="true" align="center">住院费用清单</text>
  </title>
  <pageheader height="10">
    <text x="0" y="2" w="190" h="6" align="right">打印人：[username]</text>
  </pageheader>
  <masterdata dataset="RMDBDataSetMain" height="12">
    <text x="0" y="0" w="60" h="6">姓名：[RMDBDataSetMain."PatientName"]</text>
    <text x="60" y="0" w="60" h="6">入院：[RMDBDataSetMain.InDate]</text>
  </masterdata>
  <detailheader height="8">
    <text x="0" y="0" w="80" h="8" frame="all" align="center">项目名称</text>
    <text x="80" y="0" w="40" h="8" frame="all" align="center">金额</text>
  </detailheader>
  <groupheader by="[RMDBDataSetDetail.YyDate]" height="6">
    <text x="0" y="0" w="120" h="6">日期：[RMDBDataSetDetail."YyDate"]</text>
  </groupheader>
  <detaildata dataset="RMDBDataSetDetail" height="5">
    <text x="0" y="0" w="80" h="5" frame="all">[RMDBDataSetDetail."ItemName"]</text>
    <text x="80" y="0" w="40" h="5" frame="all" align="right" format="0.00">[RMDBDataSetDetail."Fee"]</text>
  </detaildata>
  <groupfooter by="[RMDBDataSetDetail.YyDate]" height="6">
    <text x="0" y="0" w="80" h="6">[RMDBDataSetDetail."YyDate"] 小计</text>
    <text x="80" y="0" w="40" h="6" align="right" format="0.00">[SUM(RMDBDataSetDetail."Fee")]</text>
  </groupfooter>
  <summary height="8">
    <text x="0" y="0" w="80" h="8">合计 [COUNT(RMDBDataSetDetail)] 项</text>
    <text x="80" y="0" w="40" h="8" align="right" format="0.00">[SUM(RMDBDataSetDetail."Fee")]</text>
  </summary>
  <pagefooter height="10">
    <text x="0" y="2" w="60" h="6" format="0.00">本页小计：[SUM(RMDBDataSetDetail.Fee)]</text>
    <text x="60" y="2" w="130" h="6" align="right">第 [Page] 页 共 [TotalPages] 页</text>
  </pagefooter>
</report>
)";

// One row of the detail dataset. Date is text in year-month-day form with leading zeros, so that
// text order is also date order.
struct FeeItem {
    std::string Name, Date;
    double Fee;
};

// Gives perDay consecutive items the same day and then moves to the next. With 120 items at 30 a
// day, items 0 to 29 fall on 2024-03-01 and items 90 to 119 on 2024-03-04. perDay must not be zero
// once there are items, as it divides the index.
std::vector<FeeItem> FeeItems(int count, int perDay)
{
    std::vector<FeeItem> items;
    for (int i = 0; i < count; ++i) {
        const std::string day =
            "2024-03-" + std::string(i / perDay + 1 < 10 ? "0" : "") + std::to_string(i / perDay + 1);
        // Fees run through seven values, 3.10 to 10.60 in steps of 1.25, and start again. They
        // have two decimals at most, so sums over the printed texts agree with sums over the
        // numbers.
        items.push_back({"项目" + std::to_string(i + 1), day, 3.1 + (i % 7) * 1.25});
    }
    return items;
}

// Turns the items into a packet whose cells are one flat run, row after row.
TDataPacket DetailPacket(const std::vector<FeeItem>& items)
{
    TDataPacket p;
    p.Fields = {{"ItemName", TVarKind::Text}, {"YyDate", TVarKind::Text}, {"Fee", TVarKind::Float}};
    // The three cells must follow the order of Fields; nothing else ties a value to its column.
    for (const FeeItem& item : items)
        for (Variant v : {Variant(item.Name), Variant(item.Date), Variant(item.Fee)}) p.Append(v);
    return p;
}

// The master data is a single patient. InDate is a text field here, although a template may print
// it with a date format.
TDataPacket MainPacket()
{
    TDataPacket p;
    p.Fields = {{"PatientName", TVarKind::Text}, {"InDate", TVarKind::Text}};
    p.Append("张三丰");
    p.Append("2024-03-01");
    return p;
}

// A form holding the report, its two datasets and their links, as a dialog would.
class ReportForm : public testing::Test {
protected:
    // Ties the links to their datasets before any data reaches the detail one; Build supplies that
    // later.
    ReportForm()
    {
        main->SetData(MainPacket());
        mainLink->SetDataSet(main);
        detailLink->SetDataSet(detail);
        // Records the name even when it gives no value. A value left alone falls to the engine,
        // which is how [Page] still prints the page number with this callback in place.
        report->OnGetValue = [this](const std::string& name, Variant& value) {
            asked.push_back(name);
            if (LowerCase(name) == "username") value = "王建国";
        };
    }

    // The data and the template must both be in place before PrepareReport, which lays out the
    // pages. The second argument of LoadFromText is the file name that error messages quote; no
    // such file is read.
    void Build(const std::string& xml, const std::vector<FeeItem>& items)
    {
        detail->SetData(DetailPacket(items));
        report->LoadFromText(xml, "费用清单.rmf");
        report->PrepareReport();
    }
    // Asks the report on each call, so a test that prepares twice reads the newer pages.
    const TRMPreparedReport& Pages() const { return report->PreparedReport(); }

    // Declared first because the initialisers below pass its address as the owner, and members are
    // built in the order of declaration.
    TComponent form{nullptr};
    TRMReport* report = NewComponent<TRMReport>(&form, "RMReport1");
    TClientDataSet* main = NewComponent<TClientDataSet>(&form, "CDSMain");
    TClientDataSet* detail = NewComponent<TClientDataSet>(&form, "CDSDetail");
    // Templates name the links, not the datasets: [RMDBDataSetMain.InDate] is looked up by this
    // component name.
    TRMDBDataSet* mainLink = NewComponent<TRMDBDataSet>(&form, "RMDBDataSetMain");
    TRMDBDataSet* detailLink = NewComponent<TRMDBDataSet>(&form, "RMDBDataSetDetail");
    // Names the callback was asked for, in order and with repeats.
    std::vector<std::string> asked;
};

// Uses the same format as the template's fee cells, so expected and printed sums can be compared
// as text.
std::string Money(double v) { return FormatFloat("0.00", v); }

// Counts texts, not bands: one detail row of the fee list gives two, the name and the fee.
int CountOf(const TRMPage& page, TRMBandKind kind) { return static_cast<int>(page.TextsOf(kind).size()); }

// Four days of 6 + 30 x 5 + 6 mm and a summary of 8 mm make 656 mm of bands. Two A4 sheets have 2
// x 277 = 554 mm between their margins, so the list needs a third.
TEST_F(ReportForm, LaysOutAHundredAndTwentyItemsOnThreePagesWithHeadersSubtotalsAndTotals)
{
    const std::vector<FeeItem> items = FeeItems(120, 30);
    Build(kFeeListTemplate, items);
    const auto& pages = Pages().Pages;
    // Stops the test on a wrong count, as pages[1] is read further down.
    ASSERT_EQ(pages.size(), 3u);

    int printedItems = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const TRMPage& page = pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(page.TextsOf(TRMBandKind::DetailHeader), (std::vector<std::string>{"项目名称", "金额"}));
        EXPECT_EQ(page.TextsOf(TRMBandKind::PageHeader), std::vector<std::string>{"打印人：王建国"});
        const auto footer = page.TextsOf(TRMBandKind::PageFooter);
        // Must hold before footer[0] and footer[1] are read.
        ASSERT_EQ(footer.size(), 2u);
        // Page 1 must already say 3, a number known only once the whole report is laid out.
        EXPECT_EQ(footer[1], "第 " + std::to_string(p + 1) + " 页 共 3 页");
        double pageSum = 0;
        for (const TRMPageItem& item : page.Items) {
            // Top counts from the edge of the sheet, so a band may reach down to 287 mm, where the
            // bottom margin begins. The small allowance covers rounding in the added heights.
            EXPECT_LE(item.Top + item.Height, 297 - 10 + 1e-9);
            // Left includes the left margin: the fee cell stands at 10 + 80 = 90 and the name cell
            // at 10, so this picks the fees alone.
            if (item.Band == TRMBandKind::DetailData && item.Left > 80) pageSum += std::stod(item.Text);
        }
        // SUM in the page footer covers only the rows printed on that page, here added up again
        // from their texts.
        EXPECT_EQ(footer[0], "本页小计：" + Money(pageSum));
        printedItems += CountOf(page, TRMBandKind::DetailData) / 2;
    }
    EXPECT_EQ(printedItems, 120);
    EXPECT_EQ(CountOf(pages[0], TRMBandKind::Title), 1);
    EXPECT_EQ(CountOf(pages[1], TRMBandKind::Title), 0);

    // The map keeps the days in text order, which is the order in which the groups print.
    std::map<std::string, double> perDay;
    double total = 0;
    // The comma joins both additions into the one loop statement; each item counts towards its day
    // and the total.
    for (const FeeItem& item : items) perDay[item.Date] += item.Fee, total += item.Fee;
    std::vector<std::string> subtotals, expected;
    // Collected over the pages because a day's group may end on a later page than it began.
    for (const TRMPage& page : pages)
        for (const std::string& text : page.TextsOf(TRMBandKind::GroupFooter)) subtotals.push_back(text);
    // A group footer prints two texts. The first day gives "2024-03-01 小计" and "199.25": four
    // rounds of seven fees at 47.95, then 3.10 and 4.35.
    for (const auto& [day, sum] : perDay) expected.insert(expected.end(), {day + " 小计", Money(sum)});
    EXPECT_EQ(subtotals, expected);
    // The SUM that restarts per day in the group footer runs over all 120 items in the summary and
    // comes to 818.25.
    EXPECT_EQ(pages.back().TextsOf(TRMBandKind::Summary), (std::vector<std::string>{"合计 120 项", Money(total)}));
}

// A bare name goes to the callback first, then to the engine's own variables and the report's
// dataset; what nobody knows prints as nothing. A name with a dataset in front skips the callback.
TEST_F(ReportForm, AsksTheCallbackForEveryVariableAndLeavesTheRestToTheEngine)
{
    const std::string xml = R"(<report><title height="30">
        <text w="50" h="5">[username]|[Page]|[PatientName]|[Unknown]|[FTFee01]</text>
        <text y="5" w="50" h="5" format="money">[FTFee01]</text>
        <text y="10" w="50" h="5" format="#,##0.00" hide-zero="true">[Zero]</text>
        <text y="15" w="50" h="5" date-format="yyyy年m月d日">[RMDBDataSetMain.InDate]</text>
      </title></report>)";
    // Lets the bare [PatientName] find its field in the master row.
    report->SetDataset(mainLink);
    // Takes the place of the fixture's callback, so [username] has no value here and the first
    // text starts with "|".
    report->OnGetValue = [this](const std::string& name, Variant& value) {
        asked.push_back(name);
        if (name == "FTFee01") value = 1234.5;
        if (name == "Zero") value = 0.0;
    };
    Build(xml, {});
    // FTFee01 stands twice because it is asked for at each place it is printed.
    // RMDBDataSetMain.InDate is missing from the list, being a field and not a variable.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"username", "Page", "PatientName", "Unknown", "FTFee01", "FTFee01", "Zero"}));
    // The same 1234.5 prints plainly without a format and as "1,234.50" with money. hide-zero
    // empties the 0.0, and the text "2024-03-01" is read as a date to give 2024年3月1日.
    EXPECT_EQ(Pages().Pages[0].TextsOf(TRMBandKind::Title),
              (std::vector<std::string>{"|1|张三丰||1234.5", "1,234.50", "", "2024年3月1日"}));
}

// The hidden detail band prints nothing, yet its rows still form the groups and feed COUNT and
// SUM.
TEST_F(ReportForm, TotalListSortsByItemAndSumsEachItemOnce)
{
    const std::string xml = R"(<report>
        <detaildata dataset="RMDBDataSetDetail" sort="[RMDBDataSetDetail.ItemName]" visible="false"/>
        <groupfooter by="[RMDBDataSetDetail.ItemName]" height="5">
          <text w="40" h="5">[RMDBDataSetDetail.ItemName]</text>
          <text x="40" w="20" h="5">[COUNT(RMDBDataSetDetail)]</text>
          <text x="60" w="20" h="5" format="0.00">[SUM(RMDBDataSetDetail.Fee)]</text>
        </groupfooter></report>)";
    // Equal names are kept apart on purpose: without the sort, these five rows would open five
    // groups instead of three.
    Build(xml, {{"床位费", "2024-03-01", 40},
                {"青霉素", "2024-03-01", 12.5},
                {"床位费", "2024-03-02", 40},
                {"青霉素", "2024-03-02", 12.5},
                {"血常规", "2024-03-02", 30}});
    // The groups stand in the order of their character codes (床, 血, 青), not by pronunciation. Two
    // days at 40 give 80.00 and two at 12.5 give 25.00.
    EXPECT_EQ(Pages().Pages[0].TextsOf(TRMBandKind::GroupFooter),
              (std::vector<std::string>{"床位费", "2", "80.00", "血常规", "1", "30.00", "青霉素", "2", "25.00"}));
}

// Without detail rows the master band and the summary must still print, with SUM as a formatted
// zero and not an empty text.
TEST_F(ReportForm, AnEmptyDetailPrintsHeadersAndZeroTotalsOnOnePage)
{
    Build(kFeeListTemplate, {});
    ASSERT_EQ(Pages().Pages.size(), 1u);
    EXPECT_EQ(Pages().Pages[0].TextsOf(TRMBandKind::Summary), (std::vector<std::string>{"合计 0 项", "0.00"}));
    EXPECT_TRUE(Pages().Contains("张三丰"));
}

// An A5 sheet has 210 - 20 = 190 mm between these margins, so the same 656 mm of bands need four
// pages at least.
TEST_F(ReportForm, PageSetupChangesTheSheetAndThePageCount)
{
    Build(kFeeListTemplate, FeeItems(120, 30));
    TRMPageSetup a5 = kRMPageA5;
    a5.LeftMargin = a5.TopMargin = a5.RightMargin = a5.BottomMargin = 10;
    report->SetPageSetup(a5);
    // The pages were built for A4, so they are prepared again for the new sheet.
    report->PrepareReport();
    EXPECT_GT(Pages().Pages.size(), 3u);
    EXPECT_EQ(Pages().Pages[0].Width, 148);
    // Two margins of 60 leave no width on a sheet of 100.
    EXPECT_THROW(report->SetPageSetup({100, 100, 60, 10, 60, 10}), EReportError);
    EXPECT_THROW(report->SetPageSetup({1e12, 297, 10, 10, 10, 10}), EReportError) << "no paper is that wide";
    // A refused setup leaves the one before it in force.
    EXPECT_EQ(report->PageSetup().Width, 148);
}

// The bands are 400 and 300 mm high on sheets of 210 mm, so no new page could ever hold them. Each
// is placed on a page of its own and runs over its end: the title on the first, the two items on
// the next ones.
TEST_F(ReportForm, BandsTallerThanAPageOverflowTheirOwnPageInsteadOfLoopingOnNewOnes)
{
    const std::string xml = R"(<report><page size="A5"/>
        <title height="400"><text w="50" h="5">标题</text></title>
        <detaildata dataset="RMDBDataSetDetail" height="300"><text w="50" h="5">[RMDBDataSetDetail.ItemName]</text></detaildata>
        </report>)";
    Build(xml, FeeItems(2, 2));
    ASSERT_EQ(Pages().Pages.size(), 3u);
    EXPECT_EQ(Pages().Pages[1].Text(), "项目1\n");
    EXPECT_EQ(Pages().Pages[2].Text(), "项目2\n");
}

// ShowReport prepares the pages itself, so no PrepareReport comes before it.
TEST_F(ReportForm, ShowReportGivesTheBuiltPagesToTheUiDriver)
{
    TScriptedUi ui;
    Application->SetDriver(&ui);
    detail->SetData(DetailPacket(FeeItems(3, 3)));
    report->LoadFromText(kFeeListTemplate, "费用清单.rmf");
    int shown = 0;
    // Counts the pages while the driver is showing the report, which shows that they exist by
    // then.
    ui.OnReport = [&](TRMReport& r) { shown = static_cast<int>(r.PreparedReport().Pages.size()); };
    report->ShowReport();
    // The driver is a local object, so it is taken out before the ASSERT below, which could leave
    // the function early.
    Application->SetDriver(nullptr);
    ASSERT_EQ(ui.Reports.size(), 1u);
    // The name comes from the template's root element, not from the file or the component.
    EXPECT_EQ(ui.Reports[0].Name, "住院费用清单");
    EXPECT_TRUE(ui.Reports[0].Contains("项目3"));
    EXPECT_EQ(shown, 1);
}

// Loading checks the whole template, so these faults appear before any data is needed. The table
// compares a part of each message; the first and third cases also fix the line number.
TEST_F(ReportForm, TemplateFaultsNameTheFileAndLine)
{
    struct Case {
        const char* Xml;
        const char* Message;
    };
    const Case cases[] = {
        {"<report><title>", "费用清单.rmf: line 1: not a well-formed template"},
        {"<rapport/>", "root element must be <report>"},
        {"<report>\n<footer/></report>", "line 2: unknown band <footer>"},
        {"<report><title height='x'/></report>", "attribute height is not a size"},
        {"<report><title><text>[Open</text></title></report>", "unclosed ["},
        {"<report><title><text>[AVG(D.F)]</text></title></report>", "unknown function"},
        {"<report><groupheader by='[D.F]'/></report>", "group bands need a data band"},
        {"<report><title/><title/></report>", "one <title> at most"},
        {"<report><page size='A3'/></report>", "page size must be A4, A5"},
        {"<report><page left='150' right='80'/></report>", "no room on the page"},
        {"<report><page size='custom' width='5000' height='297'/></report>", "larger than any paper (1189 mm)"},
        {"<report><title><text frame='left,up'/></title></report>", "frame side \"up\""},
        {"<report><detaildata dataset='D' sort='[SUM(D.F)]'/></report>", "sort and by take no SUM or COUNT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Xml);
        try {
            report->LoadFromText(c.Xml, "费用清单.rmf");
            // Reached only if the load did not throw; it marks the case as failed and lets the
            // loop go on.
            ADD_FAILURE() << "no error";
        } catch (const EReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // No load has succeeded on this report, so there is no earlier template to fall back on and
    // preparing is refused.
    EXPECT_FALSE(report->Loaded());
    EXPECT_THROW(report->PrepareReport(), EReportError);
}

// Templates that load well can still fail when built, because datasets and fields are looked up
// only then.
TEST_F(ReportForm, BuildFaultsNameWhatIsMissing)
{
    // Loads outside the try block, so a fault in the template itself ends the test instead of
    // passing for a build message.
    const auto message = [&](const std::string& text) {
        report->LoadFromText("<report><title height='5'><text>" + text + "</text></title></report>", "结算单.rmf");
        try {
            report->PrepareReport();
        } catch (const EReportError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("[RMDBDataSet9.Fee]"), "结算单.rmf: no dataset \"RMDBDataSet9\" is offered to the report");
    EXPECT_EQ(message("[RMDBDataSetMain.Fee]"), "结算单.rmf: the dataset \"RMDBDataSetMain\" has no field \"Fee\"");
    // An exception of the callback must come through PrepareReport with its own type, not wrapped
    // as a report error.
    report->OnGetValue = [](const std::string&, Variant&) { throw EConvertError("'ee' is not a valid integer value"); };
    report->LoadFromText("<report><title><text>[Fee]</text></title></report>", "结算单.rmf");
    EXPECT_THROW(report->PrepareReport(), EConvertError);
}

TEST_F(ReportForm, LoadsFromAFileAndKeepsTheOldTemplateWhenALoadFails)
{
    const std::string path = testing::TempDir() + "/费用清单.rmf";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // report reads the file.
    std::ofstream(path) << kFeeListTemplate;
    report->LoadFromFile(path);
    EXPECT_EQ(report->FileName(), path);
    EXPECT_THROW(report->LoadFromFile(path + ".missing"), EReportError);
    // The failed load has changed neither the name nor the template, which is then used to prepare
    // the pages.
    EXPECT_EQ(report->FileName(), path);
    detail->SetData(DetailPacket(FeeItems(2, 2)));
    report->PrepareReport();
    EXPECT_TRUE(report->PreparedReport().Contains("项目2"));
    std::remove(path.c_str());
}

// A dataset of one row whose every column holds its own name, so that the printed text shows
// which columns a template prints; the fee lists' quantities and amounts, which they sum, are
// numbers.
TDataPacket SelfNamed(const std::vector<std::string>& columns, bool withAmounts)
{
    TDataPacket p;
    for (const std::string& c : columns) p.Fields.push_back({c, TVarKind::Text});
    // The two amounts go after the named columns in Fields, so their values must be appended last
    // too.
    if (withAmounts) p.Fields.insert(p.Fields.end(), {{"Num", TVarKind::Float}, {"Fee", TVarKind::Float}});
    // The brackets keep names apart: "<Fee>" is not found within "<FreeFee>", while a plain Fee
    // would be.
    for (const std::string& c : columns) p.Append("<" + c + ">");
    if (withAmounts) p.Append(2.0), p.Append(12.5);
    return p;
}

// Fills each template file with columns that print their own names, then looks for those names on
// the pages. A column that the template leaves out is reported by name.
TEST(ModuleTemplates, PrintEveryColumnAndFeeCategoryTheModuleSupplies)
{
    std::vector<std::string> settlement = {"CoopMedCode", "HospitalName", "HouseHolder", "PatientName", "Sex",
                                           "BirthDay",    "RelationName", "Address",     "InDate",      "OutDate",
                                           "DayCount",    "PatientNo",    "IllName",     "InHosCount",  "Fee",
                                           "CanFreeFee",  "FreeFee",      "MzFee",       "HosFee",      "HomeProperty"};
    std::vector<std::string> approval = settlement;
    // Takes off HomeProperty, the last name of the copy. The copy is made before JsDate joins the
    // settlement list, so it has neither.
    approval.pop_back();
    for (const char* c :
         {"LimitDef", "ExpressionsName", "PrintInfo", "TSumTotalFee", "TSumFree", "StruckOffFee", "CheckedFee"})
        approval.push_back(c);
    settlement.push_back("JsDate");  // the sheet's settlement date, which the approval form does not print
    const std::vector<std::string> registration = {"HospitalName", "CoopMedCode", "PatientName", "Sex",
                                                   "Age",          "PatientNo",   "HouseHolder", "InDate",
                                                   "InHosCount",   "DoctorName",  "Address"};
    const std::vector<std::string> itemsDaily = {"ItemName", "Gg", "Unit", "Price", "YyDate", "IfPass"};
    const std::vector<std::string> itemsTotal = {"ItemName", "Gg", "Unit", "Price", "IfPass"};  // summed over the days
    struct Case {
        const char* File;
        std::vector<std::pair<std::string, std::vector<std::string>>> Datasets;  // link name, columns printed
        // True where the template prints the eight fee categories, whose values come from the
        // callback and not from a dataset.
        bool FeeCategories;
    };
    const Case cases[] = {
        {"结算单.rmf", {{"RMDBDataSet1", settlement}}, true},
        {"住院审批表.rmf", {{"RMDBDataSet1", approval}}, true},
        {"费用清单.rmf", {{"RMDBDataSetMain", registration}, {"RMDBDataSetDetail", itemsDaily}}, false},
        {"费用清单(总).rmf", {{"RMDBDataSetMain", registration}, {"RMDBDataSetDetail", itemsTotal}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // A new form per case, since the cases reuse link names such as RMDBDataSet1.
        TComponent form(nullptr);
        auto* report = NewComponent<TRMReport>(&form, "RMReport");
        for (const auto& [link, columns] : c.Datasets) {
            auto* ds = NewComponent<TClientDataSet>(&form, "CDS" + link);
            // Only the detail lists get the numeric columns that their templates sum.
            ds->SetData(SelfNamed(columns, link == "RMDBDataSetDetail"));
            NewComponent<TRMDBDataSet>(&form, link)->SetDataSet(ds);
        }
        std::vector<std::string> asked;
        report->OnGetValue = [&](const std::string& name, Variant& value) {
            asked.push_back(name);
            // Answers the fee category names with themselves in brackets, like the columns. Others
            // are recorded but left without a value.
            if (name.starts_with("F")) value = "<" + name + ">";
        };
        report->LoadFromFile(std::string(MHOSP_TEMPLATE_DIR "/") + c.File);
        report->PrepareReport();
        const TRMPreparedReport& built = report->PreparedReport();
        EXPECT_EQ(built.Pages[0].Width, 210);
        EXPECT_EQ(built.Pages[0].Height, 297);
        for (const auto& [link, columns] : c.Datasets)
            for (const std::string& column : columns) EXPECT_TRUE(built.Contains("<" + column + ">")) << column;
        // The flag is part of the loop condition, so the loop does not run for the fee lists.
        // Otherwise it checks 4 x 8 = 32 names, FTYPE01 to FTFee08.
        for (int n = 1; c.FeeCategories && n <= 8; ++n)
            for (const char* base : {"FTYPE", "FCFee", "FUFee", "FTFee"}) {
                const std::string name = base + std::string(n < 10 ? "0" : "") + std::to_string(n);
                EXPECT_TRUE(built.Contains("<" + name + ">")) << name;
            }
        if (!c.FeeCategories) {
            // The fee lists print the user's name, so they must have asked for it.
            EXPECT_NE(std::find(asked.begin(), asked.end(), "username"), asked.end());
        }
    }
}

// Both kinds of reference, report to link and link to dataset, must turn null when their target is
// deleted, whichever goes first.
TEST_F(ReportForm, ALinkFreedBeforeTheReportIsForgotten)
{
    report->SetDataset(mainLink);
    delete mainLink;
    mainLink = nullptr;
    EXPECT_EQ(report->Dataset(), nullptr);
    delete detail;
    EXPECT_EQ(detailLink->DataSet(), nullptr);
}

}  // namespace
