/*
 * Runs a statement through DataCtl and hands its rows to a dataset before closing the query.
 */
#include "common/Query.h"

#include "common/uServices.h"

void OpenQueryInto(TClientDataSet* dataSet, const std::string& sql)
{
    dataSet->SetData(DataCtl->OpenSql(sql));
    DataCtl->CloseSql();
}

std::unique_ptr<TClientDataSet> OpenRows(const std::string& sql)
{
    auto rows = std::make_unique<TClientDataSet>(nullptr);
    OpenQueryInto(rows.get(), sql);
    return rows;
}
