#include "common/uGridFill.h"

#include <string>
#include <vector>

TdxTreeListColumn* ListColumn(const TdxTreeList* list, const char* suffix)
{
    return list->ColumnByName(list->Name() + suffix);
}

int ColumnIndex(const TdxTreeList* list, const char* suffix) { return ListColumn(list, suffix)->Index(); }

TRegistrationKey RegistrationKeyOf(const TdxTreeList* list, const TdxTreeListNode* node)
{
    return {node->Strings(ColumnIndex(list, "OrgCode")), node->Strings(ColumnIndex(list, "CoopMedCode")),
            node->Strings(ColumnIndex(list, "IDNo")), node->Strings(ColumnIndex(list, "DiagNo"))};
}

void FillListFromDataSet(TdxTreeList* list, TClientDataSet* data, std::span<const TColumnField> columns)
{
    // Column and field positions once, not per row: lists run to 100,000 rows.
    std::vector<TdxColumnField> columnOfField;
    for (const TColumnField& c : columns) {
        data->FieldByName(c.Field);  // an unknown field is an error before anything changes
        columnOfField.push_back({ColumnIndex(list, c.Column), data->FieldIndex(c.Field)});
    }
    TListUpdate update(list);
    list->ClearNodes();
    list->AddNodes(data->Data(), data->RowsInView(), columnOfField);
    data->First();
}
