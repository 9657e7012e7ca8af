/*
 * Turns the engine's two demo tables, users and reviewers, into host users of the one demo
 * institution and saves each of them with a password built from its code.
 */
#include "src/DemoUsers.h"

#include "engine/DemoData.h"
#include "src/UserStore.h"

namespace {

void SeedDemoUser(UserStore& store, const engine::DemoUser& u)
{
    const HostUser user{u.UserCode,  u.UserName,  engine::kDemoOrgCode, engine::kDemoOrgName,
                        engine::kDemoAreaCode, u.RightCode, u.IsBillAll, u.RightParam};
    store.Save(user, std::string("demo") + u.UserCode);
}

}  // namespace

void SeedDemoUsers(UserStore& store)
{
    for (const engine::DemoUser& u : engine::kDemoUsers) SeedDemoUser(store, u);
    for (const engine::DemoUser& u : engine::kDemoReviewers) SeedDemoUser(store, u);
}
