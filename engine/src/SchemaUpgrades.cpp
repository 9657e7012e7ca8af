#include "engine/Schema.h"

namespace engine {

const std::vector<UpgradeStep>& SchemaUpgrades()
{
    // One line a version, in order: {N, &StatementsOfVersionN}, each step in a file of its own.
    static const std::vector<UpgradeStep> steps = {};
    return steps;
}

}  // namespace engine
