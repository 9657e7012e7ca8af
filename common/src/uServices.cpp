#include "common/uServices.h"

void ConnectServices()
{
    DataCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
    FuncStorage = CreateOleObjectAs<IFuncStorage>(kProgIdFuncStorage);
    CodeSearch = CreateOleObjectAs<ICodeSearch>(kProgIdCodeSearch);
}
