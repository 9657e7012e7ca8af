// Shared support of the window tests of both modules: a scheme database with a small fixture,
// fake host service objects and a recording DataCtl.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestDatabase.h"
#include "engine/Connection.h"
#include "platform/ComObj.h"
#include "platform/Forms.h"
#include "platform/dxTL.h"

namespace mt {

// A fresh folder under the system's temp folder, removed with everything in it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The scheme database, schema installed, on the engine of the test run (TestDatabase.h): a file
// of `dir`, or a database of its own on the test server.
class TFixtureDb {
public:
    explicit TFixtureDb(const std::string& dir) : db_(dir) {}
    engine::Connection& Db() { return db_.Conn(); }
    const std::shared_ptr<engine::Connection>& Shared() const { return db_.Shared(); }
    // A second connection to the same database, as another clerk's.
    std::shared_ptr<engine::Connection> OpenAnother() const { return db_.OpenAnother(); }
    // The file or the URL, for another process.
    const std::string& Target() const { return db_.Target(); }
    // On a server, a connection of the desks' role (testdb::OpenAsDesk) with the busy settings
    // below; on SQLite, the database's own.
    std::shared_ptr<engine::Connection> OpenAsDesk() const;
    // How long the window's statements wait for another writer, and who is told: on Db() and on
    // the desk's connection the window writes through.
    void SetBusyTimeout(std::chrono::milliseconds timeout);
    void SetBusyNotifier(const std::function<void(bool waiting)>& notifier);

    // One row; values bound as parameters, so texts need no quoting.
    void Insert(const std::string& table, const std::map<std::string, Variant>& values);
    // T-SQL as the module writes it.
    TDataPacket Query(const std::string& tsql) { return Db().Query(tsql); }
    void Exec(const std::string& tsql) { Db().Exec(tsql); }
    // The first column of the first row as text ("" when none).
    std::string Scalar(const std::string& tsql);

    void AddInstitution(const std::string& orgCode, const std::string& orgName);
    void AddProcedure(const std::string& name);  // listed in SysObjects

private:
    testdb::TTestDatabase db_;
    std::optional<std::chrono::milliseconds> busyTimeout_;
    std::function<void(bool)> busyNotifier_;
};

// One row into `db`'s table; values bound as parameters.
void InsertRow(engine::Connection& db, const std::string& table, const std::map<std::string, Variant>& values);

// A registration with sensible defaults; only the key is required.
struct TRegistration {
    std::string OrgCode = "320101";
    std::string CoopMedCode;
    int IDNo = 1;
    int DiagNo = 1;
    std::string PatientName = "病人";
    std::string InDate = "2024-03-01";
    std::string OutDate = "2024-03-08";  // "" : still in hospital
    double TotalFee = 100;
    double CanFreeFee = 80;
    double FreeFee = 50;
    std::string ExpenseKind = "21";
    std::string BillCode;  // "" : no bill
    int BillNo = 0;
};
// Into the working tables ("o") or the archive tables ("s").
void AddRegistration(TFixtureDb& db, const TRegistration& r, const std::string& family = "o");

// The small fixture most tests start from: two institutions, three unbilled registrations
// of 320101 (two discharged, one in hospital), one of 320102, and bill 320101/1 (status "1")
// holding one more registration of 320101.
void InsertStandardFixture(TFixtureDb& db);

// What happened to the service objects, in order ("create DataCtl", "release CodeSearch", ...).
using TServiceLog = std::vector<std::string>;

class TFakeFuncStorage : public IFuncStorage {
public:
    std::map<std::string, Variant> Params;
    std::string User = "u01";
    std::string UserNameText = "张三";
    std::string Rights = "1,2,3,4,5,6,7,8";
    Variant Srm = "SRM";
    std::vector<std::string> Alerts;
    std::vector<std::string> Hints;
    int RightParamCalls = 0;

    TFakeFuncStorage();  // the standard login (see the .cpp)
    Variant CustomParam(const std::string& key) override;
    std::string UserID() override { return User; }
    std::string UserName() override { return UserNameText; }
    std::string RightParam() override
    {
        ++RightParamCalls;
        return Rights;
    }
    Variant GetSRM() override { return Srm; }
    void Alert(const std::string& text) override { Alerts.push_back(text); }
    void ShowHint(const std::string& text) override { Hints.push_back(text); }
};

// Records every call as text ("Table=p_Ylfwdw", "SetPosition(0,-2,18)", "Show",
// "GetCodeValue(机构代码)"); GetCodeValue answers from Values (Null when absent).
class TFakeCodeSearch : public ICodeSearch {
public:
    std::vector<std::string> Calls;
    std::map<std::string, Variant> Values;
    std::function<void()> OnShow;

    void Init() override { Calls.push_back("Init"); }
    void SetTable(const std::string& v) override { Calls.push_back("Table=" + v); }
    void SetWhere(const std::string& v) override { Calls.push_back("Where=" + v); }
    void SetOrderBy(const std::string& v) override { Calls.push_back("OrderBy=" + v); }
    void SetFieldList(const std::string& v) override { Calls.push_back("FieldList=" + v); }
    void SetCustomField(const std::string& v) override { Calls.push_back("CustomField=" + v); }
    void SetCodeType(const Variant& v) override { Calls.push_back("CodeType=" + v.AsString()); }
    void SetCode(const std::string& v) override { Calls.push_back("Code=" + v); }
    void SetPosition(int a, int b, int c) override;
    void Show() override;
    Variant GetCodeValue(const std::string& caption) override;
};

// Passes every call to the real DataCtl and records it: "OpenSql:<sql>", "CloseSql",
// "execSql:<sql>", "BeginTran", "CommitTran", "RollbackTran", "ExecProc:<call>".
// FailAt = k makes the k-th call (from 1, counting every member) raise EDatabaseError
// without reaching the database.
class TRecordingDataCtl : public IDataCtl {
public:
    explicit TRecordingDataCtl(std::shared_ptr<IDataCtl> inner) : inner_(std::move(inner)) {}
    std::vector<std::string> Calls;
    std::vector<std::vector<std::string>> TranScopes;  // of each BeginTranFor, in order
    // Told each call before it reaches the database: another clerk acting in between.
    std::function<void(const std::string& call)> BeforeCall;
    int FailAt = 0;

    // The recorded calls that start with `prefix` ("OpenSql:", "execSql:").
    std::vector<std::string> CallsOf(const std::string& prefix) const;

    TDataPacket OpenSql(const std::string& sql) override;
    void CloseSql() override;
    void execSql(const std::string& sql) override;
    void BeginTran() override;
    void BeginTranFor(const std::vector<std::string>& scopes) override;  // "BeginTran", its scopes in TranScopes
    void CommitTran() override;
    void RollbackTran() override;
    Variant ExecProc(const std::string& call) override;

private:
    void Record(std::string call);
    std::shared_ptr<IDataCtl> inner_;
};

// The module's DataCtl as a desk's: on a server, a connection of the desks' role whose session
// the server opens, at the first call, for the user, institution and rights that `login`
// holds then (the rights text of both modules' commands, isBillAll and RightCode), so that the
// server checks every statement of the window as it would a logged-in desk's. On SQLite, the
// fixture's own connection.
class TDeskDataCtl : public IDataCtl {
public:
    TDeskDataCtl(TFixtureDb& db, std::shared_ptr<TFakeFuncStorage> login) : db_(db), login_(std::move(login)) {}
    TDataPacket OpenSql(const std::string& sql) override { return Inner().OpenSql(sql); }
    void CloseSql() override { Inner().CloseSql(); }
    void execSql(const std::string& sql) override { Inner().execSql(sql); }
    void BeginTran() override { Inner().BeginTran(); }
    void BeginTranFor(const std::vector<std::string>& scopes) override { Inner().BeginTranFor(scopes); }
    void CommitTran() override { Inner().CommitTran(); }
    void RollbackTran() override { Inner().RollbackTran(); }
    // On the fixture's connection, where a test registers the answers of its procedures.
    Variant ExecProc(const std::string& call) override { return db_.Db().CallProcedure(call); }

private:
    IDataCtl& Inner();
    TFixtureDb& db_;
    std::shared_ptr<TFakeFuncStorage> login_;
    std::shared_ptr<IDataCtl> inner_;
};

// What every window test needs: the host program's folder (with setup.ini, connStyle 0), the
// fixture database, the three service objects registered as factories that log their
// creation, and a scripted user; the window comes with the module's own environment, its
// statements checked by the server as a desk's (TDeskDataCtl).
class TServicesEnv {
public:
    TServicesEnv();
    virtual ~TServicesEnv();
    TServicesEnv(const TServicesEnv&) = delete;
    TServicesEnv& operator=(const TServicesEnv&) = delete;

    TTempDir Dir;
    TFixtureDb Db;
    TScriptedUi Ui;
    TServiceLog Log;
    std::shared_ptr<TFakeFuncStorage> Func = std::make_shared<TFakeFuncStorage>();
    std::shared_ptr<TFakeCodeSearch> Code = std::make_shared<TFakeCodeSearch>();
    std::shared_ptr<TRecordingDataCtl> Data;

    // setup.ini of the host program's folder, section "system"; RemoveSetupIni deletes it.
    void WriteConnStyle(const std::string& value);
    void RemoveSetupIni();

private:
    std::string oldExeName_;
};

// A module's main window on the services environment, created on first use (owned by
// Application, freed with the environment).
template <class TWindow> class TWindowEnv : public TServicesEnv {
public:
    ~TWindowEnv() override { delete window_; }

    TWindow& Window()
    {
        if (!window_) window_ = new TWindow(Application);
        return *window_;
    }
    // Shows the window: the start-up runs; an error of it lands in Ui.Errors.
    TWindow& Show()
    {
        Window().Show();
        return *window_;
    }
    template <class T> T* Find(const std::string& name) { return Window().template FindAs<T>(name); }
    TdxTreeList* List(const std::string& name)
    {
        auto* list = Find<TdxTreeList>(name);
        if (!list) throw std::runtime_error("no list " + name);
        return list;
    }

private:
    TWindow* window_ = nullptr;
};

// The cell as the user sees it (text and colours after every draw handler).
TdxCellLook Look(TdxTreeList* list, int row, int column);
std::string Cell(TdxTreeList* list, int row, const std::string& columnName);
// Column index by full name; fails the test when absent.
int ColumnOf(TdxTreeList* list, const std::string& columnName);

}  // namespace mt
