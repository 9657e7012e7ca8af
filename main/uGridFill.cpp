#include "main/uGridFill.h"

#include <string>
#include <utility>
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
    std::vector<std::pair<int, int>> columnOfField;
    for (const TColumnField& c : columns) {
        data->FieldByName(c.Field);   // an unknown field is an error before anything changes
        columnOfField.emplace_back(ColumnIndex(list, c.Column), data->FieldIndex(c.Field));
    }
    TListUpdate update(list);
    list->ClearNodes();
    std::string converted;   // a field's text when it holds no text; texts go into the cells uncopied
    for (data->First(); !data->Eof(); data->Next()) {
        TdxTreeListNode* node = list->Add();
        for (const auto& [column, field] : columnOfField) node->SetText(column, data->Fields(field).AsText(converted));
    }
}
