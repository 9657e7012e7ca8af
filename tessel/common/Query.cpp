/*
 * Loads one statement's rows into a data set, then closes the query.
 */
#include "common/Query.h"

#include "module/MHospTessel.h"

void OpenQueryInto(TClientDataSet* dataSet, const std::string& sql)
{
    dataSet->SetData(DataCtl->OpenSql(sql));
    DataCtl->CloseSql();
}
