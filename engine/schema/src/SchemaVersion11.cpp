// Version 11: a member's identity card number (p_CbNhGrXx.IdCardNo), as the enrolment lists
// bring it. Frozen as written for version 11.
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion11(EngineKind engine)
{
    return {engine == EngineKind::Postgres ? "ALTER TABLE p_CbNhGrXx ADD COLUMN IdCardNo varchar(18) COLLATE tsql"
                                           : "ALTER TABLE p_CbNhGrXx ADD COLUMN IdCardNo VARCHAR(18) COLLATE TSQL"};
}

}  // namespace engine
