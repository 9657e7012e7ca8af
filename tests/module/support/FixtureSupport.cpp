/*
 * Builds the temporary world a window test runs in: a database in a temp folder, scripted
 * FuncStorage and CodeSearch services, and a DataCtl that notes each call. TServicesEnv registers
 * them under the program ids, so code that creates these services gets the test's own objects. A
 * statement passes through TRecordingDataCtl, which can run a hook or fail on purpose, and then
 * TDeskDataCtl, which connects on first use. On Postgres that first use also logs in with the
 * rights and parameters Func holds at that moment; later changes do not reach the open session.
 */
#include "support/FixtureSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/uServices.h"
#include "engine/Schema.h"
#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace mt {

// ---- temp folder

TTempDir::TTempDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the same
    // string holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "mhosp-module-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temp folder");
    path_ = pattern;
}

TTempDir::~TTempDir()
{
    // The form with an error code does not throw when a file cannot be removed; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// ---- database

void TFixtureDb::Insert(const std::string& table, const std::map<std::string, Variant>& values)
{
    InsertRow(Db(), table, values);
}

// Columns, marks and parameters grow in one loop and so stay in step: BillNo and BillCode give
// "(BillCode,BillNo) values(?,?)", in the map's sorted order. Values are bound, but the table and
// column names go into the text as they are. At least one value is needed for a valid statement.
void InsertRow(engine::Connection& db, const std::string& table, const std::map<std::string, Variant>& values)
{
    std::string columns, marks;
    std::vector<Variant> params;
    for (const auto& [column, value] : values) {
        columns += (columns.empty() ? "" : ",") + column;
        marks += marks.empty() ? "?" : ",?";
        params.push_back(value);
    }
    db.ExecNative("insert into " + table + "(" + columns + ") values(" + marks + ")", params);
}

std::string TFixtureDb::Scalar(const std::string& tsql)
{
    TDataPacket p = Db().Query(tsql);
    // No row gives an empty string, the same as a cell with empty text. A test that must tell them
    // apart has to count rows.
    return p.RowCount() == 0 ? std::string() : p.Cell(0, 0).AsString();
}

void TFixtureDb::AddInstitution(const std::string& orgCode, const std::string& orgName)
{
    Insert("p_Ylfwdw", {{"OrgCode", orgCode}, {"OrgName", orgName}, {"AreaCode", "3201"}});
}

// Adds just the catalogue row, enough for code that looks the name up in SysObjects; no procedure
// that could be run is created.
void TFixtureDb::AddProcedure(const std::string& name) { Insert("SysObjects", {{"name", name}, {"xtype", "P"}}); }

// The family is the table's prefix: "o" writes to o_CbZyBxDj. What the registration does not carry
// is fixed, such as DayCount 7 whatever the dates are, so a test must not expect these columns to
// follow from the others.
void AddRegistration(TFixtureDb& db, const TRegistration& r, const std::string& family)
{
    // An empty text is stored as null, not as "". An empty OutDate is thus a stay without a
    // discharge, and an empty BillCode, like BillNo 0 below, a stay not yet billed.
    auto orNull = [](const std::string& s) { return s.empty() ? Variant() : Variant(s); };
    db.Insert(family + "_CbZyBxDj", {
                                        {"OrgCode", r.OrgCode},
                                        {"CoopMedCode", r.CoopMedCode},
                                        {"IDNo", r.IDNo},
                                        {"DiagNo", r.DiagNo},
                                        {"HospitalCode", r.OrgCode},
                                        {"HospitalName", "卫生院" + r.OrgCode},
                                        {"PatientName", r.PatientName},
                                        {"HouseHolder", "户主" + r.CoopMedCode},
                                        {"Sex", "男"},
                                        {"Age", 40},
                                        {"AgeUnit", "岁"},
                                        {"InDate", r.InDate},
                                        {"OutDate", orNull(r.OutDate)},
                                        {"DayCount", 7},
                                        {"IllCode", "I10"},
                                        {"IllName", "高血压"},
                                        {"DoctorName", "李医生"},
                                        {"TotalFee", r.TotalFee},
                                        {"CanFreeFee", r.CanFreeFee},
                                        {"FreeFee", r.FreeFee},
                                        {"Ke", 0.0},
                                        {"ExpenseKind", r.ExpenseKind},
                                        {"ExpressionsID", "GS01"},
                                        {"LimitDef", "0"},
                                        {"InputerCode", "u01"},
                                        {"InputerName", "张三"},
                                        {"InterfaceIn", "2"},
                                        {"AreaCode", "3201"},
                                        {"BillCode", orNull(r.BillCode)},
                                        {"BillNo", r.BillNo == 0 ? Variant() : Variant(r.BillNo)},
                                    });
}

// Gives 320101 two discharged stays without a bill, one still open and one on a bill, and 320102
// one stay of its own, so a list filtered by discharge, bill or institution has something to leave
// out.
void InsertStandardFixture(TFixtureDb& db)
{
    db.AddInstitution("320101", "城关镇卫生院");
    db.AddInstitution("320102", "东风乡卫生院");
    AddRegistration(db, {.CoopMedCode = "C001", .PatientName = "王一", .OutDate = "2024-03-08"});
    AddRegistration(db, {.CoopMedCode = "C002",
                         .PatientName = "王二",
                         .OutDate = "2024-03-10",
                         .TotalFee = 250.5,
                         .CanFreeFee = 200.25,
                         .FreeFee = 120});
    // The empty OutDate becomes null, which makes this the stay that is not discharged.
    AddRegistration(db, {.CoopMedCode = "C003", .IDNo = 2, .PatientName = "王三", .OutDate = ""});
    AddRegistration(db, {.OrgCode = "320102", .CoopMedCode = "C101", .PatientName = "李一"});
    // The bill's 300 and 240 equal the amounts of C004 below, the only stay on it, so the bill
    // agrees with the sum of its stays.
    db.Insert("o_CbZyZdb", {{"BillCode", "320101"},
                            {"BillNo", 1},
                            {"BillName", "城关镇卫生院"},
                            {"WriteDate", "2024-02-20"},
                            {"Fee", 300.0},
                            {"CanFreeFee", 240.0},
                            {"CheckFee1", 0.0},
                            {"CheckFee", 0.0},
                            {"CheckStatus", "1"},
                            {"PrincipalName", "张三"}});
    AddRegistration(db, {.CoopMedCode = "C004",
                         .PatientName = "王四",
                         .OutDate = "2024-02-18",
                         .TotalFee = 300,
                         .CanFreeFee = 240,
                         .BillCode = "320101",
                         .BillNo = 1});
}

// ---- FuncStorage

TFakeFuncStorage::TFakeFuncStorage()
    : Params{
          {"AreaCode", "3201"},    {"OrgCode", "320101"},        {"OrgName", "城关镇卫生院"}, {"isBillAll", "1"},
          {"RightCode", "01"},     {"DigitalFormat", "￥,0.00"}, {"Color-1", 0x00FFCC99},     {"Color-2", 0x00EEEEEE},
          {"Color-5", 0x00F0FFF0}, {"Color-6", 0x000000FF},      {"Color-7", 0x00FF00FF},
      }
{
}

Variant TFakeFuncStorage::CustomParam(const std::string& key)
{
    // Looked up with find, since the index operator would add the missing key. An unknown key
    // gives an empty Variant.
    auto it = Params.find(key);
    return it == Params.end() ? Variant() : it->second;
}

// ---- CodeSearch

void TFakeCodeSearch::SetPosition(int a, int b, int c)
{
    Calls.push_back("SetPosition(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
}

void TFakeCodeSearch::Show()
{
    // Noted before the hook runs, so calls the hook causes stand after it in the list.
    Calls.push_back("Show");
    // The hook takes the place of the user's choice. It runs before Show returns, so values it
    // puts into Values are there for the GetCodeValue calls that follow.
    if (OnShow) OnShow();
}

Variant TFakeCodeSearch::GetCodeValue(const std::string& caption)
{
    Calls.push_back("GetCodeValue(" + caption + ")");
    auto it = Values.find(caption);
    return it == Values.end() ? Variant() : it->second;
}

// ---- recording DataCtl

void TRecordingDataCtl::Record(std::string call)
{
    Calls.push_back(std::move(call));  // a save's statement is 700 KB: kept, not copied
    // The hook runs when the call is noted but not yet passed on, so a test can slip another
    // desk's change in just ahead of a given statement. A hook that uses this same DataCtl enters
    // Record again.
    if (BeforeCall) BeforeCall(Calls.back());
    // Calls are counted from 1: with FailAt 3 the third call is noted and then throws before it
    // reaches the database. Zero matches no call, and clearing Calls starts the count again.
    if (FailAt == static_cast<int>(Calls.size()))
        throw EDatabaseError("scripted failure of call " + std::to_string(FailAt) + ": " + Calls.back());
}

std::vector<std::string> TRecordingDataCtl::CallsOf(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const auto& c : Calls)
        if (c.rfind(prefix, 0) == 0) found.push_back(c);
    return found;
}

TDataPacket TRecordingDataCtl::OpenSql(const std::string& sql)
{
    Record("OpenSql:" + sql);
    return inner_->OpenSql(sql);
}
void TRecordingDataCtl::CloseSql()
{
    Record("CloseSql");
    inner_->CloseSql();
}
void TRecordingDataCtl::execSql(const std::string& sql)
{
    Record("execSql:" + sql);
    inner_->execSql(sql);
}
void TRecordingDataCtl::BeginTran()
{
    Record("BeginTran");
    inner_->BeginTran();
}
void TRecordingDataCtl::BeginTranFor(const std::vector<std::string>& scopes)
{
    // Noted under the same name as a plain BeginTran, so expected call lists need not tell the two
    // apart. The scopes are kept separately in TranScopes.
    Record("BeginTran");
    TranScopes.push_back(scopes);
    inner_->BeginTranFor(scopes);
}
void TRecordingDataCtl::CommitTran()
{
    Record("CommitTran");
    inner_->CommitTran();
}
void TRecordingDataCtl::RollbackTran()
{
    Record("RollbackTran");
    inner_->RollbackTran();
}
Variant TRecordingDataCtl::ExecProc(const std::string& call)
{
    Record("ExecProc:" + call);
    return inner_->ExecProc(call);
}

// ---- environment

std::shared_ptr<engine::Connection> TFixtureDb::OpenAsDesk() const
{
    // Engines other than Postgres share the fixture's one connection, so there a desk has no
    // separate session.
    if (testdb::TestEngine() != engine::EngineKind::Postgres) return db_.Shared();
    auto desk = testdb::OpenAsDesk(db_);
    // A new connection does not know what was set on the fixture's own one, so the remembered
    // settings are applied to it here.
    if (busyTimeout_) desk->SetBusyTimeout(*busyTimeout_);
    if (busyNotifier_) desk->SetBusyNotifier(busyNotifier_);
    return desk;
}

void TFixtureDb::SetBusyTimeout(std::chrono::milliseconds timeout)
{
    // Remembered for desks opened later and applied to the fixture's connection now. On Postgres,
    // desks already open keep the timeout they have.
    busyTimeout_ = timeout;
    Db().SetBusyTimeout(timeout);
}

void TFixtureDb::SetBusyNotifier(const std::function<void(bool waiting)>& notifier)
{
    busyNotifier_ = notifier;
    Db().SetBusyNotifier(notifier);
}

namespace {

// The rights numbers of a rights text ("1,2,11"), as the server's array.
std::string RightsArray(const std::string& rights)
{
    // Anything but a digit separates numbers: "1,2,11" gives "{1,2,11}", " 1;;2," gives "{1,2}"
    // and an empty text "{}". A comma is added only when a new number begins after an earlier one,
    // so repeated or trailing separators leave no empty element.
    std::string array;
    bool inNumber = false;
    for (char c : rights) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !inNumber && !array.empty()) array += ',';
        if (digit) array += c;
        inNumber = digit;
    }
    return "{" + array + "}";
}

}  // namespace

// Connects on the first call and not in the constructor, so a test can still change the login
// values of Func after the environment is built.
IDataCtl& TDeskDataCtl::Inner()
{
    if (inner_) return *inner_;
    std::shared_ptr<engine::Connection> desk = db_.OpenAsDesk();
    // The shared connection needs no login of its own. Only a separate desk connection gets a user
    // and a session token.
    if (desk != db_.Shared()) {
        const Variant args[] = {login_->User, login_->Params["OrgCode"].AsString(), RightsArray(login_->Rights),
                                login_->Params["isBillAll"].AsString() == "1" ? "true" : "false",
                                login_->Params["RightCode"].AsString()};
        desk->SetSessionUser(login_->User);
        // The session is opened through the fixture's connection, and only the token it returns is
        // handed to the desk's.
        desk->SetSessionToken(
            db_.Db()
                .QueryNative("select public.mhosp_open_session(?, ?, ?::integer[], ?::boolean, ?, false)", args)
                .Cell(0, 0)
                .AsString());
    }
    // Set last, so when connecting or logging in throws, inner_ stays empty and the next call
    // tries again.
    inner_ = std::make_shared<engine::TEngineDataCtl>(desk);
    return *inner_;
}

// Data is built from Db and Func, so both must be declared before it in the class.
TServicesEnv::TServicesEnv()
    : Db(Dir.Path()), Data(std::make_shared<TRecordingDataCtl>(std::make_shared<TDeskDataCtl>(Db, Func)))
{
    oldExeName_ = Application->ExeName();
    // Files looked for beside the program, such as setup.ini, now come from the temp folder. No
    // file named host has to exist.
    Application->SetExeName(Dir.File("host"));
    Application->SetDriver(&Ui);
    // Each creation returns the same object, so the test can inspect and script the very one the
    // window uses. Log keeps the order in which the services were asked for.
    RegisterOleFactory(kProgIdDataCtl, [this] {
        Log.push_back("create DataCtl");
        return Data;
    });
    RegisterOleFactory(kProgIdFuncStorage, [this] {
        Log.push_back("create FuncStorage");
        return Func;
    });
    RegisterOleFactory(kProgIdCodeSearch, [this] {
        Log.push_back("create CodeSearch");
        return Code;
    });
    WriteConnStyle("0");
}

TServicesEnv::~TServicesEnv()
{
    // The global references are released first, then the factories, whose functions hold a pointer
    // to this environment and must not outlive it.
    CodeSearch.reset();
    FuncStorage.reset();
    DataCtl.reset();
    for (const char* id : {kProgIdDataCtl, kProgIdFuncStorage, kProgIdCodeSearch}) UnregisterOleFactory(id);
    // The driver is a member of this environment, so the application has to let go of it before it
    // is destroyed.
    Application->SetDriver(nullptr);
    Application->SetExeName(oldExeName_);
}

void TServicesEnv::WriteConnStyle(const std::string& value)
{
    IniWriteString(Dir.File("setup.ini"), "system", "connStyle", value);
}

// A file that is already gone is not an error: remove then just returns false.
void TServicesEnv::RemoveSetupIni() { std::filesystem::remove(Dir.File("setup.ini")); }

TdxCellLook Look(TdxTreeList* list, int row, int column) { return list->CellLook(list->Items(row), column); }

// The name must belong to a column of the list, because the result is used at once.
int ColumnOf(TdxTreeList* list, const std::string& columnName) { return list->ColumnByName(columnName)->Index(); }

std::string Cell(TdxTreeList* list, int row, const std::string& columnName)
{
    // Reads the text the list would draw for the cell, with any formatting applied, and not the
    // stored value.
    return Look(list, row, ColumnOf(list, columnName)).Text;
}

}  // namespace mt
