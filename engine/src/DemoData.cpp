/*
 * Seeding demo data throws EDatabaseError and leaves the database untouched.
 */
#include "engine/DemoData.h"

#include "engine/SqliteDataCtl.h"

namespace engine {

DemoCounts SeedDemoData(Database&, const DemoOptions&) { throw EDatabaseError("demo data: not yet written"); }

}  // namespace engine
