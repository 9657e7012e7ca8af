/*
 * Maps programmatic identifiers to factories and creates objects through them. Registering,
 * unregistering and creating share one map and one key function, so spelling in another case
 * reaches the same entry.
 */
#include "platform/ComObj.h"

#include <map>

namespace {

// Programmatic identifiers compare without regard to case, as the system's class registry does.
std::map<std::string, OleFactory>& Factories()
{
    // Made on the first call, so registration from another file's static initializer already finds
    // it.
    static std::map<std::string, OleFactory> factories;
    return factories;
}

std::string RegistryKey(const std::string& progId)
{
    if (progId.empty()) throw EOleError("An empty programmatic identifier names no object");
    return LowerCase(progId);
}

}  // namespace

void RegisterOleFactory(const std::string& progId, OleFactory factory)
{
    if (!factory) throw EOleError("No factory given for \"" + progId + "\"");
    // A second registration under the same identifier replaces the first.
    Factories()[RegistryKey(progId)] = std::move(factory);
}

// An unknown identifier is ignored, but an empty one throws.
void UnregisterOleFactory(const std::string& progId) { Factories().erase(RegistryKey(progId)); }

OleObjectPtr CreateOleObject(const std::string& progId)
{
    const auto it = Factories().find(RegistryKey(progId));
    if (it == Factories().end()) throw EOleError("Invalid class string: \"" + progId + "\" is not registered");
    OleObjectPtr object = it->second();
    if (!object) throw EOleError("The factory of \"" + progId + "\" created no object");
    return object;
}
