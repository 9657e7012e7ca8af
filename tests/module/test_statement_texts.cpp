// The bill-making tab's changing statements as texts, without a window: what the clerk typed
// goes in quoted, the numbers bare, and the guards that keep another clerk's work stay on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/uMainBillMaking.h"
#include "platform/SysUtils.h"

namespace {

const char* kStays = "(CoopMedCode='A1') and BillNo is null and OutDate is not null";

TEST(StatementTexts, ANewBillQuotesWhatTheClerkTyped)
{
    const TNewBill plain{"320101", "城关镇卫生院", "7", "2024-03-05", "张三"};
    EXPECT_EQ(InsertBillSql(plain, kStays),
              " insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,"
              "                       CheckFee,CheckStatus,PrincipalName)  select '320101',7,'城关镇卫生院' ,"
              "'2024-03-05',sum(isnull(TotalFee,0)),sum(isnull(CanFreeFee,0)),0,0,1,'张三' from o_CbZyBxDj where "
              "(CoopMedCode='A1') and BillNo is null and OutDate is not null");
    EXPECT_EQ(LinkStaysSql(plain, kStays), " update o_CbZyBxDj  set BillCode ='320101',BillNo=7 where "
                                           "(CoopMedCode='A1') and BillNo is null and OutDate is not null");

    struct Case {
        TNewBill Bill;
        const char* Insert;  // the quoted texts as the statement must hold them
        const char* Link;
    };
    for (const Case& c : {
             Case{{"320101", "城关镇卫生院", "7", "2024-03-05", "O'Neil"}, ",1,'O''Neil' from", "BillCode ='320101',"},
             Case{{"320101", "乡'卫生院", "7", "2024-03-05", "张三"}, ",7,'乡''卫生院' ,", "BillCode ='320101',"},
             Case{{"32'01", "卫生院", "8", "2024-03-05", "张三"}, " select '32''01',8,", "BillCode ='32''01',BillNo=8"},
         }) {
        EXPECT_NE(InsertBillSql(c.Bill, kStays).find(c.Insert), std::string::npos) << c.Bill.Principal;
        EXPECT_NE(LinkStaysSql(c.Bill, kStays).find(c.Link), std::string::npos) << c.Bill.BillCode;
    }
}

TEST(StatementTexts, UndoingADischargeSparesAStayABillTookMeanwhile)
{
    const std::vector<std::string> sqls = UndoDischargeSqls({"320101", "A'1", "3", "2"});
    ASSERT_EQ(sqls.size(), 3u);
    const std::string key = "OrgCode='320101'   and CoopMedCode='A''1'   and IDNo=3 and DiagNo=2";
    EXPECT_EQ(sqls[0], " update o_cbzybxdj  set OutDate=null,DayCount=null,JsDate=null  where " + key +
                           " and BillNo is null and OutDate is not null");
    const std::string unlessBilled =
        " and not exists (select 1 from o_CbZyBxDj  where " + key + " and BillNo is not null)";
    EXPECT_EQ(sqls[1], " delete from o_CbZyJsMxb  where CoopMedCode='A''1'   and IDNo=3 and DiagNo=2   and"
                       " OrgCode='320101'" +
                           unlessBilled);
    EXPECT_EQ(sqls[2], " delete from o_CbZyJsb  where " + key + unlessBilled);

    // A key part that is no number never reaches a statement.
    EXPECT_THROW(UndoDischargeSqls({"320101", "A1", "3 or 1=1", "2"}), EConvertError);
}

}  // namespace
