#include "common/Query.h"

#include "common/uServices.h"

void OpenQueryInto(TClientDataSet* dataSet, const std::string& sql)
{
    dataSet->SetData(DataCtl->OpenSql(sql));
    DataCtl->CloseSql();
}
