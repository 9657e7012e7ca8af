// The engine chosen by the target: the one part that knows both engines (mhosp_engine, which links
// every part of the engine). The engines' own parts never open a connection by target.
//
//   auto db = engine::OpenConnection("/tmp/x.db");                          // a file: SQLite
//   auto db = engine::OpenConnection("postgresql://clerk@host/scheme");     // a server: PostgreSQL
#pragma once

#include <memory>
#include <string>

#include "engine/Connection.h"

namespace engine {

// A file path opens SQLite, a URL PostgreSQL.
std::shared_ptr<Connection> OpenConnection(const std::string& target, CreateSchema create = CreateSchema::IfNew,
                                           OlderSchema older = OlderSchema::Refuse);

}  // namespace engine
