// What the tests of the bill history tab and its detail dialog share: bills of 320101 in both
// table families, and the tab as the user finds bills on it.
#pragma once

#include "test_billmaking_common.h"

namespace mt {

struct TBillRow {
    std::string Family;  // "o" or "s"
    int BillNo;
    std::string Status;
    std::string WriteDate;
    double Fee = 0, CanFreeFee = 0, CheckFee1 = 0, CheckFee = 0;
    std::string BillName = "城关镇卫生院";
    std::string BillCode = "320101";
};

inline void AddBill(TFixtureDb& db, const TBillRow& b)
{
    db.Insert(b.Family + "_CbZyZdb", {{"BillCode", b.BillCode},
                                      {"BillNo", b.BillNo},
                                      {"BillName", b.BillName},
                                      {"WriteDate", b.WriteDate},
                                      {"Fee", b.Fee},
                                      {"CanFreeFee", b.CanFreeFee},
                                      {"CheckFee1", b.CheckFee1},
                                      {"CheckFee", b.CheckFee},
                                      {"CheckStatus", b.Status},
                                      {"PrincipalName", "张三"}});
}

// On top of the standard fixture (working bill 1, status "1", holding C004):
//   working 2 "3" (H201, H202), archived 2 "4" (H201 again, H203), archived 3 "2" (H301),
//   working 4 "9" (H401), working 6 "5", a status no word is known for (H601), the highest, under
//   another name; working 7 without registrations, and a bill of 320102.
inline void InsertHistoryFixture(TFixtureDb& db)
{
    InsertStandardFixture(db);
    AddBill(db, {"o", 2, "3", "2024-04-02", 999, 888, 777, 0});
    AddBill(db, {"s", 2, "4", "2023-11-02", 510, 400, 390, 380});
    AddBill(db, {"s", 3, "2", "2023-12-03", 60, 50});
    AddBill(db, {"o", 4, "9", "2024-05-04", 70, 60});
    AddBill(db, {"o", 6, "5", "2024-06-06", 80, 70, 0, 0, "城关镇中心卫生院"});
    AddBill(db, {"o", 7, "1", "2024-06-07"});
    AddBill(db, {"o", 9, "1", "2024-06-09", 10, 10, 0, 0, "东风乡卫生院", "320102"});
    auto billed = [&](const std::string& card, int billNo, const std::string& outDate, double fee,
                      const std::string& family = "o", const std::string& org = "320101") {
        AddRegistration(db,
                        {.OrgCode = org,
                         .CoopMedCode = card,
                         .PatientName = "病人" + card,
                         .OutDate = outDate,
                         .TotalFee = fee,
                         .CanFreeFee = fee * 0.8,
                         .BillCode = org,
                         .BillNo = billNo},
                        family);
    };
    billed("H202", 2, "2024-03-30", 100);
    billed("H201", 2, "2024-03-28", 200);
    billed("H201", 2, "2023-10-28", 300, "s");
    billed("H203", 2, "2023-10-30", 210, "s");
    billed("H301", 3, "2023-12-01", 60, "s");
    billed("H401", 4, "2024-05-01", 70);
    billed("H601", 6, "2024-06-01", 80);
    billed("H901", 9, "2024-06-01", 10, "o", "320102");
}

// Tab 5 of a shown window.
struct THistory {
    TModuleEnv& Env;
    TdxTreeList* Tree() { return Env.List("dxTLOldOrg"); }
    TdxTreeList* List() { return Env.List("dxTLOldBill"); }
    // The bill node of `billNo` in `family` ("o" Type "1", "s" Type "2"); fails the test when absent.
    TdxTreeListNode* Bill(int billNo, const std::string& family = "o")
    {
        const std::string type = family == "o" ? "1" : "2";
        for (int s = 0; s < Tree()->Count(); ++s)
            for (int b = 0; b < Tree()->Items(s)->Count(); ++b) {
                TdxTreeListNode* node = Tree()->Items(s)->Items(b);
                if (node->Strings(3) == std::to_string(billNo) && node->Strings(8) == type) return node;
            }
        ADD_FAILURE() << "no bill " << billNo << " of family " << family;
        return nullptr;
    }
    void Focus(int billNo, const std::string& family = "o") { Tree()->FocusNode(Bill(billNo, family)); }
    std::vector<std::string> Cards() { return ColumnTexts(List(), "dxTLOldBillCoopMedCode"); }
    std::string Count() { return Env.Find<TEdit>("edtOldNum")->Text(); }
    // The four amounts under the list, "总费用|可报销费用|一审费用|二审费用".
    std::string Totals()
    {
        std::string text;
        for (const char* name : {"dxCEOldTotal", "dxCEOldCan", "dxCEOldOne", "dxCEOldTwo"})
            text += (text.empty() ? "" : "|") + FloatToStr(Env.Find<TdxCurrencyEdit>(name)->Value());
        return text;
    }
};

}  // namespace mt
