/*
 * Ties each schema version number from 2 to 15 to the function that builds its SQL statements. The
 * table holds function pointers, so no statement is built until a caller picks a step and calls it
 * with its engine. The steps stand in rising order, because a later one may alter what an earlier
 * one made: version 14 alters the h_Role that version 2 creates.
 */
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion2(EngineKind engine);
std::vector<std::string> StatementsOfVersion3(EngineKind engine);
std::vector<std::string> StatementsOfVersion4(EngineKind engine);
std::vector<std::string> StatementsOfVersion5(EngineKind engine);
std::vector<std::string> StatementsOfVersion6(EngineKind engine);
std::vector<std::string> StatementsOfVersion7(EngineKind engine);
std::vector<std::string> StatementsOfVersion8(EngineKind engine);
std::vector<std::string> StatementsOfVersion9(EngineKind engine);
std::vector<std::string> StatementsOfVersion10(EngineKind engine);
std::vector<std::string> StatementsOfVersion11(EngineKind engine);
std::vector<std::string> StatementsOfVersion12(EngineKind engine);
std::vector<std::string> StatementsOfVersion13(EngineKind engine);
std::vector<std::string> StatementsOfVersion14(EngineKind engine);
std::vector<std::string> StatementsOfVersion15(EngineKind engine);

// The list is built once, on the first call, and lives until the program ends, so the reference
// stays good.
const std::vector<UpgradeStep>& SchemaUpgrades()
{
    // One line a version, in order: {N, &StatementsOfVersionN}, each step in a file of its own.
    static const std::vector<UpgradeStep> steps = {
        {2, &StatementsOfVersion2},   {3, &StatementsOfVersion3},   {4, &StatementsOfVersion4},
        {5, &StatementsOfVersion5},   {6, &StatementsOfVersion6},   {7, &StatementsOfVersion7},
        {8, &StatementsOfVersion8},   {9, &StatementsOfVersion9},   {10, &StatementsOfVersion10},
        {11, &StatementsOfVersion11}, {12, &StatementsOfVersion12}, {13, &StatementsOfVersion13},
        {14, &StatementsOfVersion14}, {15, &StatementsOfVersion15},
    };
    return steps;
}

}  // namespace engine
