#include "services/HostServices.h"

#include "engine/Connection.h"
#include "platform/RMReport.h"
#include "services/CodeSearch.h"
#include "services/FuncStorage.h"
#include "services/HostSettings.h"

void RegisterHostServices(const std::shared_ptr<engine::Connection>& db, const HostUser& user)
{
    const DisplaySettings display = LoadDisplaySettings();
    SetReportMoneyFormat(display.DigitalFormat);  // printed amounts look as the lists show them
    auto session = std::make_shared<const LoginSession>(LoginSession{user, LoginParameters(user, display)});
    db->SetSessionUser(user.UserCode);       // the user of the bill events this desk writes
    db->SetSessionToken(user.SessionToken);  // on a server: the rights the server checks
    RegisterOleFactory(kProgIdDataCtl, engine::DataCtlFactory(db));
    RegisterOleFactory(kProgIdFuncStorage, [session] { return std::make_shared<HostFuncStorage>(session); });
    RegisterOleFactory(kProgIdCodeSearch,
                       [db] { return std::make_shared<HostCodeSearch>(std::make_shared<engine::TEngineDataCtl>(db)); });
}

void UnregisterHostServices()
{
    for (const char* id : {kProgIdCodeSearch, kProgIdFuncStorage, kProgIdDataCtl}) UnregisterOleFactory(id);
}
