/*
 * Narrows a list of modules to those a user may see, by turning the function group in a module's
 * descriptor into a subsystem code and counting the user's role rights to that code in the
 * database.
 */
#include "app/ModuleRights.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/Connection.h"

std::string SubsystemOfGroup(const std::string& groupCode)
{
    static constexpr std::array<std::pair<const char*, const char*>, 3> kSubsystems{
        {{"Logic", "1"}, {"Check", "3"}, {"Inpatient", "4"}}};
    for (const auto& [group, subsystem] : kSubsystems)
        if (groupCode == group) return subsystem;
    return {};
}

bool RoleGrantsSubsystem(engine::Connection& db, const std::string& userCode, const std::string& subSysCode)
{
    const Variant params[] = {Variant(userCode), Variant(subSysCode)};
    // A role drops out only when `h_Role` holds a row for it with Disabled '1'; a role with no row
    // there still grants.
    const TDataPacket granted =
        db.QueryNative("select count(*) from r_UserRights a, r_RoleItem b, r_SubSysInfo c "
                       "where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode and a.UserCode=? and c.SubSysCode=? "
                       "and not exists (select 1 from h_Role r where r.RoleCode=a.RoleCode and r.Disabled='1')",
                       params);
    return granted.Cell(0, 0).AsInteger() > 0;
}

std::vector<std::unique_ptr<ModuleLibrary>> GrantedModules(engine::Connection& db, const std::string& userCode,
                                                           std::vector<std::unique_ptr<ModuleLibrary>> modules)
{
    std::erase_if(modules, [&](const std::unique_ptr<ModuleLibrary>& m) {
        const std::string subsystem = SubsystemOfGroup(m->Descriptor().GroupCode);
        // The empty code is tested first, which spares an unknown group its query. Erasing the
        // pointer destroys the library.
        return subsystem.empty() || !RoleGrantsSubsystem(db, userCode, subsystem);
    });
    return modules;
}
