// Filling a list from a client dataset, one node per row, by column name.
#pragma once

#include <span>

#include "common/uRegistration.h"
#include "platform/DBClient.h"
#include "platform/dxTL.h"

struct TColumnField {
    const char* Column;  // the column's name after the list's own name ("TotalFee" of dxTLUpTotalFee)
    const char* Field;   // the dataset field whose text it shows
};

// With the list's repainting suspended: removes every node, then adds one node per row of
// `data` from its first (passing) row, each listed column holding its field read as text.
// The dataset's cursor is on its first row afterwards.
void FillListFromDataSet(TdxTreeList* list, TClientDataSet* data, std::span<const TColumnField> columns);

// The list's column named list name + `suffix`; EComponentError when there is none.
TdxTreeListColumn* ListColumn(const TdxTreeList* list, const char* suffix);
int ColumnIndex(const TdxTreeList* list, const char* suffix);

// The registration key of a row of a list whose columns follow the naming of the registration
// lists: list name + "OrgCode", "CoopMedCode", "IDNo", "DiagNo".
TRegistrationKey RegistrationKeyOf(const TdxTreeList* list, const TdxTreeListNode* node);

// Runs BeginUpdate now and EndUpdate when it goes out of scope, also on an error.
class TListUpdate {
public:
    explicit TListUpdate(TdxTreeList* list) : list_(list) { list_->BeginUpdate(); }
    ~TListUpdate() { list_->EndUpdate(); }
    TListUpdate(const TListUpdate&) = delete;
    TListUpdate& operator=(const TListUpdate&) = delete;

private:
    TdxTreeList* list_;
};
