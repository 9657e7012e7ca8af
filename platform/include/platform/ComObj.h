// The host's automation objects: created by programmatic identifier from factories
// that the host (or a test) registers, and called through the interfaces below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataPacket.h"
#include "platform/Variant.h"

class IOleObject {
public:
    virtual ~IOleObject() = default;
};
using OleObjectPtr = std::shared_ptr<IOleObject>;
using OleFactory = std::function<OleObjectPtr()>;

// Replaces an earlier factory of the same identifier.
void RegisterOleFactory(const std::string& progId, OleFactory factory);
void UnregisterOleFactory(const std::string& progId);
// A new object from the registered factory; EOleError naming the identifier when none is registered.
OleObjectPtr CreateOleObject(const std::string& progId);

template <class T> std::shared_ptr<T> CreateOleObjectAs(const std::string& progId)
{
    auto object = std::dynamic_pointer_cast<T>(CreateOleObject(progId));
    if (!object) throw EOleError("The object \"" + progId + "\" does not offer the interface asked for");
    return object;
}

// "Quillan.DataCtl": runs SQL text against the host's database.
class IDataCtl : public IOleObject {
public:
    virtual TDataPacket OpenSql(const std::string& sql) = 0;  // one SELECT
    virtual void CloseSql() = 0;                              // ends the query
    virtual void execSql(const std::string& sql) = 0;         // one statement without rows
    virtual void BeginTran() = 0;
    // A transaction that changes only what its scopes name ("org:" + an institution's code):
    // writers of other scopes need not wait for it. A host without scopes serialises all writers.
    virtual void BeginTranFor(const std::vector<std::string>& /*scopes*/) { BeginTran(); }
    virtual void CommitTran() = 0;
    virtual void RollbackTran() = 0;
    // " Pro_X @A='..',...,@Info=:Info OutPut ": runs the procedure, returns the output parameter.
    virtual Variant ExecProc(const std::string& call) = 0;
};

// "Quillan.FuncStorage": the logged-in user, rights, login parameters, messages.
class IFuncStorage : public IOleObject {
public:
    virtual Variant CustomParam(const std::string& key) = 0;  // missing key: Null
    virtual std::string UserID() = 0;
    virtual std::string UserName() = 0;
    virtual std::string RightParam() = 0;
    virtual Variant GetSRM() = 0;
    virtual void Alert(const std::string& text) = 0;  // an error text
    // An error text and the technical detail behind it (the database's text, the statement),
    // which a host keeps out of the box's face; one without a place for it shows both.
    virtual void AlertDetailed(const std::string& text, const std::string& details)
    {
        Alert(details.empty() ? text : text + "\r\n" + details);
    }
    virtual void ShowHint(const std::string& text) = 0;  // a success text
};

// "Quillan.CodeSearch": the host's code look-up dialog.
class ICodeSearch : public IOleObject {
public:
    virtual void Init() = 0;
    virtual void SetTable(const std::string& table) = 0;
    virtual void SetWhere(const std::string& where) = 0;
    virtual void SetOrderBy(const std::string& orderBy) = 0;
    virtual void SetFieldList(const std::string& fieldList) = 0;  // "Col as Caption,Col2 as Caption2"
    virtual void SetCustomField(const std::string& field) = 0;
    virtual void SetCodeType(const Variant& codeType) = 0;
    virtual void SetCode(const std::string& code) = 0;
    virtual void SetPosition(int a, int b, int c) = 0;
    virtual void Show() = 0;                                       // returns when the user closed it
    virtual Variant GetCodeValue(const std::string& caption) = 0;  // chosen row's value; Null when none
};

inline constexpr const char* kProgIdDataCtl = "Quillan.DataCtl";
inline constexpr const char* kProgIdFuncStorage = "Quillan.FuncStorage";
inline constexpr const char* kProgIdCodeSearch = "Quillan.CodeSearch";
