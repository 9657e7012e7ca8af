// The choice of engine by target: the one piece that knows both engines.
#include "engine/OpenConnection.h"

#include "engine/Database.h"
#include "engine/PgDatabase.h"

namespace engine {

std::shared_ptr<Connection> OpenConnection(const std::string& target, CreateSchema create, OlderSchema older)
{
    if (IsServerUrl(target)) return OpenPgDatabase(target, create, older);
    return OpenDatabase(target, create, older);
}

}  // namespace engine
