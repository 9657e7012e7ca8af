/*
 * Gives the engine tests a throwaway directory, a database filled with known rows, and short ways
 * to read results back. A test creates a TempDir, opens a database with the schema in place, and
 * calls InsertFixture on it. That loads reference rows first, then the registrations, then the
 * bills, fee items and settlements that refer to them by key. Text reads through Cell, which
 * reports a missing field or row as a test failure, while Scalar takes the first cell of a query
 * and stays silent when there is none. ExitCode collects the result of a process started with
 * Child.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <random>

namespace enginetest {

// Formats the date like the fixture's date literals, so 5 March 2024 gives 2024-03-05 and today's
// rows compare with the fixed ones as text too.
std::string TodayText()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// The process id separates test programs running at once, and the random number separates
// directories within one process. Both matter because create_directories accepts a directory that
// already exists, so a repeated name would be shared without an error.
TempDir::TempDir()
{
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("mhosp-engine-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing out of the destructor, which would
// end the test program. Declare the TempDir before the database that lives in it, since members
// and locals are destroyed in reverse order and the database must go first.
TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

// Fixes the order of the values in all nine registration inserts, for the o_ and s_ tables alike.
// Adding or moving a column here means changing each of those lists at the same place. The last
// two values are BillCode and BillNo, both null for a stay on no bill.
const char* kRegistrationColumns =
    "(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,Age,AgeUnit,"
    "InDate,OutDate,DayCount,JsDate,PatientNo,InHosCount,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,FreeFee,"
    "Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode,CheckerCode1,CheckerName1,"
    "CheckOneFee,Checkone,BillCode,BillNo)";

}  // namespace

// Registrations (registration key, state):
//   R1 320101/320101000001/1/2  王建国  discharged 2024-03-10, unbilled, settled, fee items, approvals
//   R2 320101/320101000001/2/1  李秀英  admitted and discharged today, unbilled, settled
//   R3 320101/320101000001/2/2  李秀英  admitted today, in hospital
//   R4 320102/320102000007/1/1  陈志强  on bill 320101/5 (status 1)
//   R5 320102/320102000007/1/2  陈志强  on bill 320101/5, first review done, item deductions
//   R6 320103/320103000011/1/1  周桂兰  on bill 320101/7 (status 9, returned), its only registration
//   R7 320201/320201000003/1/1  马德华  on bill 320101/6 (status 3)
//   R8 320103/320103000011/1/2  周桂兰  discharged 2024-02-20, unbilled
//   S1 320101/320101000001/1/1  王建国  archived on bill 320101/12 (s_ tables, status 4)
// Bill 320101/5 holds a stale Fee of 1000.00. Series 320101: working bills up to 7, archive up to 12.
void InsertFixture(engine::Connection& db)
{
    // Read once, so the rows dated today agree even if midnight passes during the inserts. Q
    // supplies the quotes, so the text is joined into the statements bare.
    const std::string today = Q(TodayText());
    const std::string reg = std::string(" insert into o_CbZyBxDj") + kRegistrationColumns + " values ";
    // Some lookups are left without a match: no row is inserted here for formulas GS02 and GS03
    // used by R4 and R2, for property 09 of a member, for item X0099 of R1, or for the member of
    // R7.
    const char* statements[] = {
        "insert into p_Ylfwdw(OrgCode,OrgName,AreaCode) values('320101','城关镇卫生院','3201'),('320102','东山镇卫生院','3201'),"
        "('320103','西河乡卫生院','3201'),('320201','南塘镇卫生院','3202')",
        "insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Address,isHouseHolder,HomeProperty) values"
        "('320101000001',1,'王建国','城关镇东街村3组','1','01,03'),('320101000001',2,'李秀英','','2','01,03'),"
        "('320102000007',1,'陈志强','东山镇柳树村1组','1',''),('320103000011',1,'周桂兰','西河乡石桥村5组','1','09')",
        "insert into p_HomeProperty values('01','五保户'),('03','贫困户'),('05','独生子女户')",
        "insert into p_BxXm(ItemCode,ItemName,Gg) values('X0001','注射用头孢曲松钠','1g/支'),"
        "('J0002','胸部X线摄影','次'),('B0001','普通病房床位费','日')",
        "insert into p_ZyBxGs values('GS01','普通住院按比例补偿')",
        "insert into p_Fylb(FeeTypeCode,FeeTypeName) values('01','西药费'),('04','检查费'),('07','床位费'),('0101','抗菌药物'),('08 ','材料费')",
        "insert into r_UserRights values('1001','R01'),('1002','R02')",
        "insert into r_RoleItem values('R01','1','01','1'),('R02','1','02','2')",
        "insert into r_SubSysInfo values('1','新型农村合作医疗')",
        "insert into r_BillCheckList values('R02','02','1','320101','1'),('R02','02','1','320102','1'),"
        "('R02','02','1','320103','0')",
        "insert into SysObjects(name) values('Pro_Zy_FeeInterFace')",
    };
    for (const char* s : statements) db.Exec(s);
    db.Exec(reg + "('320101','320101000001',1,2,'320101','城关镇卫生院','王建国','王建国','男',62,'岁','2024-03-02',"
                  "'2024-03-10',8,'2024-03-10','ZY0000101',2,'J18.9','肺炎','刘德明',1350.5,1200,780.25,0,'21','GS01',"
                  "'115000','1001','王建国','1','320101003',null,null,0,null,null,null)");
    // Admission, discharge and settlement all fall on the day of the run, hence a DayCount of 0.
    db.Exec(reg + "('320101','320101000001',2,1,'320101','城关镇卫生院','李秀英','王建国','女',58,'岁'," + today + "," +
            today + ",0," + today +
            ",'ZY0000102',1,'O80.0','单胎顺产','张丽',620,600,420,0,'23','GS03','0','1001','王建国','2',"
            "'320101003',null,null,0,null,null,null)");
    // Same member as R2, told apart only by DiagNo 2. The nulls are OutDate, DayCount, JsDate and
    // FreeFee, which is how a stay still in hospital looks.
    db.Exec(reg + "('320101','320101000001',2,2,'320101','城关镇卫生院','李秀英','王建国','女',58,'岁'," + today +
            ",null,null,null,'ZY0000103',2,'I10','原发性高血压','张丽',88,80,null,0,'21','GS01','','1001',"
            "'王建国','2','320101003',null,null,0,null,null,null)");
    db.Exec(reg + "('320102','320102000007',1,1,'320102','东山镇卫生院','陈志强','陈志强','男',45,'岁','2024-01-05',"
                  "'2024-01-12',7,'2024-01-12','ZY0000201',1,'K35.9','急性阑尾炎','赵文',2000,1800,1200,0,'22','GS02',"
                  "'23000','1002','李秀英','1','320102001',null,null,0,null,'320101',5)");
    // CheckOneFee 380 is the CanFreeFee of 400 less the 20 struck off this stay's single fee item
    // below.
    db.Exec(reg +
            "('320102','320102000007',1,2,'320102','东山镇卫生院','陈志强','陈志强','男',45,'岁','2024-02-01',"
            "'2024-02-03',2,'2024-02-03','ZY0000202',2,'A09','感染性腹泻','赵文',500.25,400,260,0,'90','GS01','0',"
            "'1002','李秀英','1','320102001','2001','孙立平',380,'一审通过','320101',5)");
    db.Exec(reg + "('320103','320103000011',1,1,'320103','西河乡卫生院','周桂兰','周桂兰','女',71,'岁','2023-12-01',"
                  "'2023-12-15',14,'2023-12-15','ZY0000301',1,'I63.9','脑梗死','何军',5300,5000,3500,0,'21','GS01',"
                  "'115000','1001','王建国','2','320103002',null,null,0,null,'320101',7)");
    // The age is 8 months, not years, so AgeUnit has to be read with Age. The bill belongs to
    // 320101 although the stay's OrgCode is 320201.
    db.Exec(reg + "('320201','320201000003',1,1,'320201','南塘镇卫生院','马德华','马德华','男',8,'月','2023-11-01',"
                  "'2023-11-05',4,'2023-11-05','ZY0000401',1,'J18.9','肺炎','林芳',900,850,600,0,'29','GS01','',"
                  "'1001','王建国','1','320201001','2001','孙立平',830,'一审通过','320101',6)");
    // Shares its member with R6, which is billed, so a query that leaves out DiagNo mixes the two.
    db.Exec(reg + "('320103','320103000011',1,2,'320103','西河乡卫生院','周桂兰','周桂兰','女',71,'岁','2024-02-11',"
                  "'2024-02-20',9,'2024-02-20','ZY0000302',2,'I10','原发性高血压','何军',700,650,400,0,'21','GS01','0',"
                  "'1001','王建国','2','320103002',null,null,0,null,null,null)");
    db.Exec("insert into s_CbZyBxDj" + std::string(kRegistrationColumns) +
            " values('320101','320101000001',1,1,'320101','城关镇卫生院','王建国','王建国','男',61,'岁','2022-06-01',"
            "'2022-06-09',8,'2022-06-09','ZY0000090',1,'I10','原发性高血压','刘德明',800,750,500,0,'21','GS01','0',"
            "'1001','王建国','1','320101003','2001','孙立平',740,'一审通过','320101',12)");
    // The bill amounts follow from the registrations: bill 5 carries 2200, the CanFreeFee of R4
    // and R5 (1800 + 400), while their TotalFee comes to 2500.25 against the stale 1000. R1's
    // category rows follow its items: 125 + 9.6 gives 134.6 for category 01. Its items total
    // 399.6, not the 1350.5 of the registration. These inserts name no columns, so they depend on
    // the schema's column order.
    const std::string more[] = {
        "insert into o_CbZyZdb values('320101',5,'城关镇卫生院','2024-02-05',1000,2200,0,0,'1','王建国'),"
        "('320101',6,'城关镇卫生院','2023-11-10',900,850,830,0,'3','王建国'),"
        "('320101',7,'城关镇卫生院','2023-12-20',5300,5000,0,0,'9','王建国')",
        "insert into s_CbZyZdb values('320101',12,'城关镇卫生院','2022-06-15',800,750,740,730,'4','王建国')",
        "insert into o_CbZyBxDjZb values"
        "('320101','320101000001',1,2,1,'X0001','注射用头孢曲松钠','1','支',12.5,10,125,125,'01','西药费','2024-03-03','2024-03-03',0,0,NULL),"
        "('320101','320101000001',1,2,2,'J0002','胸部X线摄影','1','次',65,1,65,65,'04','检查费','2024-03-02','2024-03-02',0,0,NULL),"
        "('320101','320101000001',1,2,3,'B0001','普通病房床位费','2','日',25,8,200,0,'07','床位费','2024-03-10','2024-03-10',0,0,NULL),"
        "('320101','320101000001',1,2,4,'X0099','一次性吸氧管','1','根',4.8,2,9.6,9.6,'01','西药费','2024-03-03','2024-03-03',0,0,NULL),"
        "('320102','320102000007',1,2,1,'X0001','注射用头孢曲松钠','1','支',12.5,4,50,50,'01','西药费','2024-02-01','2024-02-01',20,0,NULL)",
        "insert into o_CbZyBxTpb values('320101','320101000001',1,2,'X0001','3'),('320101','320101000001',1,2,'J0002','1')",
        "insert into s_CbZyBxDjZb values"
        "('320101','320101000001',1,1,1,'X0001','注射用头孢曲松钠','1','支',12.5,2,25,25,'01','西药费','2022-06-02','2022-06-02',5,2.5,NULL)",
        "insert into o_CbZyJsb values"
        "('320101','320101000001',1,2,'城关镇卫生院','王建国','王建国','男','1962-04-18','户主','城关镇东街村3组',"
        "'2024-03-02','2024-03-10',8,'ZY0000101','肺炎',2,1350.5,1200,780.25,0,1350.5),"
        "('320101','320101000001',2,1,'城关镇卫生院','王建国','李秀英','女','1966-09-02','配偶','城关镇东街村3组'," +
            today + "," + today + ",0,'ZY0000102','单胎顺产',1,620,600,420,0,620)",
        "insert into o_CbZyJsMxb values('320101','320101000001',1,2,'01',134.6,134.6,90),"
        "('320101','320101000001',1,2,'04',65,65,40),('320101','320101000001',1,2,'07',200,0,0)",
        "insert into s_CbZyJsb values"
        "('320101','320101000001',1,1,'城关镇卫生院','王建国','王建国','男','1962-04-18','户主','城关镇东街村3组',"
        "'2022-06-01','2022-06-09',8,'ZY0000090','原发性高血压',1,800,750,500,0,800)",
    };
    for (const auto& s : more) db.Exec(s);
}

// Field names match regardless of case, and the first match wins. The field is looked up before
// the row is checked, so an empty result with the right field reports "row 0 of 0" rather than a
// missing field.
Variant Cell(const TDataPacket& p, size_t row, const std::string& field)
{
    for (size_t f = 0; f < p.FieldCount(); ++f)
        if (SameText(p.Fields[f].Name, field)) {
            if (row >= p.RowCount()) {
                // ADD_FAILURE marks the test failed but lets it run on, so the caller still
                // receives an empty Variant.
                ADD_FAILURE() << "row " << row << " of " << p.RowCount();
                return {};
            }
            return p.Cell(row, f);
        }
    ADD_FAILURE() << "no field " << field;
    return {};
}

std::string Text(const TDataPacket& p, size_t row, const std::string& field) { return Cell(p, row, field).AsString(); }

// Blocks until the child ends, so a child that waits for the parent must be released first. An
// exit with 1 gives 1, and a kill by signal 9 gives 137. Call it once per pid: a second waitpid
// finds no child and leaves status at 0, which reads as exit code 0.
int ExitCode(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Further rows and columns are ignored. A query without rows gives an empty Variant and no test
// failure, unlike Cell; a plain count(*) has one row even when nothing matches.
Variant Scalar(engine::Connection& db, const std::string& sql)
{
    TDataPacket p = db.Query(sql);
    if (p.RowCount() == 0 || p.FieldCount() == 0) return {};
    return p.Cell(0, 0);
}

}  // namespace enginetest
