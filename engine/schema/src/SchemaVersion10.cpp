// Version 10: a fee item's correction is a line of its own that names the line it cancels
// (o_CbZyBxDjZb.CancelsFeeNo and its archive twin). Frozen as written for version 10.
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion10(EngineKind engine)
{
    const std::string integer = engine == EngineKind::Postgres ? "bigint" : "INTEGER";
    return {"ALTER TABLE o_CbZyBxDjZb ADD COLUMN CancelsFeeNo " + integer,
            "ALTER TABLE s_CbZyBxDjZb ADD COLUMN CancelsFeeNo " + integer};
}

}  // namespace engine
