// "Quillan.CodeSearch": a look-up dialog over DataCtl. The module names the table, the
// condition, the order and the columns with their caption aliases; the user narrows the rows
// with a search box (matched in the dialog, never sent to the database) and picks one.
#pragma once

#include <memory>

#include "platform/ComObj.h"

class HostCodeSearch : public ICodeSearch {
public:
    explicit HostCodeSearch(std::shared_ptr<IDataCtl> data) : data_(std::move(data)) {}

    void Init() override;
    void SetTable(const std::string& table) override { table_ = table; }
    void SetWhere(const std::string& where) override { where_ = where; }
    void SetOrderBy(const std::string& orderBy) override { orderBy_ = orderBy; }
    void SetFieldList(const std::string& fieldList) override { fieldList_ = fieldList; }
    // The search box matches codes and names alike, so the key field and the search mode
    // change nothing here.
    void SetCustomField(const std::string&) override {}
    void SetCodeType(const Variant&) override {}
    void SetCode(const std::string& code) override { code_ = code; }
    void SetPosition(int, int, int) override {}  // the dialog centres on the window
    void Show() override;
    Variant GetCodeValue(const std::string& caption) override;

    // The statement that Show runs.
    std::string Statement() const;

private:
    std::shared_ptr<IDataCtl> data_;
    std::string table_, where_, orderBy_, fieldList_, code_;
    TDataPacket rows_;
    int chosen_ = -1;  // row of rows_, -1 when the user chose nothing
};
