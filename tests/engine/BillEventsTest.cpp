// The bill events: step 4 from a database of version 3, and the triggers that write an event for
// every change of a bill's status and stays and of the amounts struck off its items, with the
// connection's user, on both engines.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"
#include "engine/Schema.h"

namespace enginetest {
namespace {

using engine::EngineKind;

// What version 4 added, named as each engine lists it.
TDataPacket VersionThreeObjects(engine::Connection& db)
{
    if (db.Kind() == EngineKind::Sqlite)
        return db.QueryNative(
            "select type, name, sql from sqlite_master where name like 'tr_o_CbZyZdb%' or name like "
            "'tr_o_CbZyBxDj%' or name like '%ZdbEvent%' or name like '%ZbReason%' order by type, name");
    return db.QueryNative(
        "select 'column', table_name || '.' || column_name, data_type || coalesce(character_maximum_length::text, '') "
        "|| is_nullable || coalesce(collation_name, '') from information_schema.columns where table_name in "
        "('o_cbzyzdbevent', 'o_cbzybxdjzbreason') union all select 'trigger', tgname::text, pg_get_triggerdef(oid) "
        "from pg_trigger where not tgisinternal and tgname not like 'tr_o_cbzyjsb%' union all select 'function', proname::text, prosrc from pg_proc "
        "where proname in ('mhosp_user', 'mhosp_bill_event', 'mhosp_stay_event', 'mhosp_knockoff_event') order by 1, 2");
}

std::vector<std::string> Rows(const TDataPacket& p)
{
    std::vector<std::string> rows;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        std::string line;
        // A bar follows every cell, the last included, so an empty cell stays visible: a row
        // ending in an empty CoopMedCode ends in "||".
        for (size_t f = 0; f < p.FieldCount(); ++f) line += p.Cell(r, f).AsString() + "|";
        rows.push_back(line);
    }
    return rows;
}

// A database of version 3: the current schema less what version 4 added.
void BackToVersionThree(engine::Connection& db)
{
    if (db.Kind() == EngineKind::Sqlite) {
        for (const char* trigger : {"tr_o_CbZyZdb_Insert", "tr_o_CbZyZdb_Status", "tr_o_CbZyZdb_Delete",
                                    "tr_o_CbZyBxDj_Bill", "tr_o_CbZyBxDjZb_KnockOff", "tr_o_CbZyBxDjZb_Cause"})
            db.ExecNative(std::string("DROP TRIGGER ") + trigger);
        db.ExecNative("DROP TABLE o_CbZyZdbEvent");
        db.ExecNative("DROP TABLE o_CbZyBxDjZbReason");
        db.ExecNative("PRAGMA user_version = 3");
        return;
    }
    const TDataPacket triggers = db.QueryNative("select tgname::text, tgrelid::regclass::text from pg_trigger "
                                                "where not tgisinternal");
    for (size_t r = 0; r < triggers.RowCount(); ++r)
        db.ExecNative("DROP TRIGGER " + triggers.Cell(r, 0).AsString() + " ON " + triggers.Cell(r, 1).AsString());
    for (const char* function : {"mhosp_bill_event()", "mhosp_stay_event()", "mhosp_knockoff_event()", "mhosp_user()"})
        db.ExecNative(std::string("DROP FUNCTION ") + function);
    db.ExecNative("DROP TABLE o_CbZyZdbEvent");
    db.ExecNative("DROP TABLE o_CbZyBxDjZbReason");
    db.ExecNative("UPDATE mhosp_schema SET version = 3");
}

TEST(BillEventsUpgrade, StepFourOnFromVersionThreeGivesTheCurrentSchemasEventsAndTriggers)
{
    TempDir freshDir, oldDir;
    testdb::TTestDatabase fresh(freshDir.File(""));
    testdb::TTestDatabase old(oldDir.File(""));
    engine::Connection& db = old.Conn();
    const std::vector<std::string> current = Rows(VersionThreeObjects(db));
    ASSERT_FALSE(current.empty());
    BackToVersionThree(db);
    ASSERT_TRUE(Rows(VersionThreeObjects(db)).empty());

    // Step 4 and the later steps that change its triggers (5 to 7, and 9, which makes them the
    // server's definer triggers; 8 adds objects of its own, which this database holds already).
    const auto& steps = engine::SchemaUpgrades();
    ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s.ToVersion == 4; }));
    db.Begin();
    for (const auto& step : steps)
        if ((step.ToVersion >= 4 && step.ToVersion <= 7) || step.ToVersion == 9)
            for (const std::string& s : step.Statements(db.Kind())) db.ExecNative(s);
    db.Commit();
    EXPECT_EQ(Rows(VersionThreeObjects(db)), current);
    EXPECT_EQ(Rows(VersionThreeObjects(fresh.Conn())), current);
}

// A fresh scheme database of the run's engine.
class BillEvents : public ::testing::Test {
protected:
    // The order of the members matters: the database is built in the directory and must be closed
    // before the directory goes, and `db` refers into `test`.
    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    engine::Connection& db = test.Conn();
};

// The billing module's statements as it sends them; the events come from the engine.
TEST_F(BillEvents, EveryChangeOfABillAndItsStaysIsAnEventOfTheConnectionsUser)
{
    for (const char* card : {"E1", "E2", "E3"})
        db.Exec(std::string(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,TotalFee,CanFreeFee,OutDate) "
                            " values('320101','") +
                card + "',1,1,100,80,'2024-03-08') ");
    db.SetSessionUser("1001");
    db.Begin();
    db.Exec(" insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,"
            "                       CheckFee,CheckStatus,PrincipalName)  select '320101',1,'城关镇卫生院' ,"
            "'2024-03-10',sum(isnull(TotalFee,0)),sum(isnull(CanFreeFee,0)),0,0,1,'王建国' from o_CbZyBxDj where"
            " CoopMedCode in ('E1','E2') ");
    db.Exec(" update o_CbZyBxDj  set BillCode ='320101',BillNo=1 where CoopMedCode in ('E1','E2') ");
    db.Commit();
    db.Exec(" update o_cbzyzdb    set CheckStatus='2'  where BillCode='320101'   and BillNo=1");
    db.SetSessionUser("2001");
    db.Exec(" update o_CbZyZdb set CheckStatus='9' where BillCode='320101' and BillNo=1 ");
    db.SetSessionUser("1001");
    db.Exec(" update o_CbZyBxDj  set BillCode ='320101',BillNo=1 where CoopMedCode='E3' ");
    db.Exec(" update o_CbZyBxDj set BillCode=null,BillNo=null,CheckerCode1=null where CoopMedCode='E1' ");
    db.Exec(" update o_CbZyBxDj set BillCode = null,BillNo = null  where BillCode='320101' and BillNo=1");
    db.Exec(" delete from o_CbZyZdb  where BillCode='320101'   and BillNo=1");
    // A rolled-back change leaves no event.
    db.Begin();
    db.Exec(" insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320101',2,'1') ");
    db.Rollback();

    const TDataPacket events = db.Query(" select Action,FromStatus,ToStatus,UserCode,CoopMedCode from o_CbZyZdbEvent "
                                        " order by EventNo ");
    EXPECT_EQ(Rows(events),
              (std::vector<std::string>{"制单||1|1001||", "添加|1|1|1001|E1|", "添加|1|1|1001|E2|", "上报|1|2|1001||",
                                        "退单|2|9|2001||", "添加|9|9|1001|E3|", "移出|9|9|1001|E1|",
                                        "移出|9|9|1001|E2|", "移出|9|9|1001|E3|", "取消|9||1001||"}));
    const TDataPacket times = db.Query(" select count(*) from o_CbZyZdbEvent where len(EventTime)=19 ");
    EXPECT_EQ(times.Cell(0, 0).AsInteger(), 10);
}

// Stays moved from one bill to another in one statement: each stay's two events in turn, in the
// order the statement met them; a statement that leaves the bills alone writes none.
TEST_F(BillEvents, StaysMovedInOneStatementLeaveTheirEventsStayByStay)
{
    for (const char* card : {"E1", "E2", "E3"})
        db.Exec(std::string(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,TotalFee,BillCode,BillNo) "
                            " values('320101','") +
                card + "',1,1,100,'320101',1) ");
    db.Exec(" insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320101',1,'1') ");
    db.Exec(" insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320101',2,'2') ");
    db.Exec(" delete from o_CbZyZdbEvent ");
    db.Exec(" update o_CbZyBxDj set TotalFee=TotalFee+1 ");
    db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='E1' ");
    db.Exec(" update o_CbZyBxDj set BillNo=2 where CoopMedCode in ('E2','E3') ");

    const TDataPacket events = db.Query(" select Action,BillNo,FromStatus,CoopMedCode from o_CbZyZdbEvent "
                                        " order by EventNo ");
    EXPECT_EQ(Rows(events), (std::vector<std::string>{"移出|1|1|E2|", "添加|2|2|E2|", "移出|1|1|E3|", "添加|2|2|E3|"}));
}

// Whatever statement changes an amount struck off a fee item of a stay on a bill writes its event:
// the level, the item, the amount since and the reason written beside it; other changes of the
// items, and items of a stay on no bill, write none. The first review's pass carries the reason to
// the second level with the amount.
TEST_F(BillEvents, EveryAmountStruckOffAnItemIsAnEventWithItsLevelAndReason)
{
    db.Exec(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,TotalFee,BillCode,BillNo) "
            " values('320101','E1',1,1,100,'320101',1) ");
    db.Exec(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,TotalFee) values('320101','E9',1,1,100) ");
    db.Exec(" insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320101',1,'2') ");
    for (const char* card : {"E1", "E9"})
        for (int feeNo : {1, 2})
            db.Exec(std::string(" insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CanFreeFee,"
                                "KnockOffFee1,KnockOffFee) values('320101','") +
                    card + "',1,1," + std::to_string(feeNo) + ",50,0,0) ");
    db.Exec(" delete from o_CbZyZdbEvent ");
    db.SetSessionUser("2001");
    db.Exec(" insert into o_CbZyBxDjZbReason(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Reason) "
            " values('320101','E1',1,1,1,1,'超量用药') ");
    db.Exec(" update o_CbZyBxDjZb set KnockOffFee1=12.5 where FeeNo=1 ");  // E9 is on no bill
    db.Exec(" update o_CbZyBxDjZb set CanFreeFee=40, KnockOffFee1=KnockOffFee1 ");
    db.Exec(" update o_CbZyBxDjZb set KnockOffFee=isnull(KnockOffFee1,0) ");  // the first pass's carry
    db.Exec(" update o_CbZyBxDjZb set KnockOffFee1=0 where CoopMedCode='E1' ");

    const TDataPacket events = db.Query(" select Action,FromStatus,ToStatus,UserCode,CoopMedCode,FeeNo,CheckLevel,"
                                        " Str(Amount,15,2),Reason from o_CbZyZdbEvent order by EventNo ");
    EXPECT_EQ(Rows(events), (std::vector<std::string>{"剔除|2|2|2001|E1|1|1|          12.50|超量用药|",
                                                      "剔除|2|2|2001|E1|1|2|          12.50|超量用药|",
                                                      "剔除|2|2|2001|E1|1|1|           0.00|超量用药|"}));
}

}  // namespace
}  // namespace enginetest
