#include "src/DemoUsers.h"

#include "engine/DemoData.h"
#include "src/UserStore.h"

void SeedDemoUsers(UserStore& store)
{
    for (const engine::DemoUser& u : engine::kDemoUsers) {
        const HostUser user{u.UserCode,  u.UserName,  engine::kDemoOrgCode, engine::kDemoOrgName,
                            engine::kDemoAreaCode, u.RightCode, u.IsBillAll, u.RightParam};
        store.Save(user, std::string("demo") + u.UserCode);
    }
}
