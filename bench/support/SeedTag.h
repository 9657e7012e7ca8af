// Names for the seeded databases that the benchmarks keep between runs: a hash of what made
// them, the schema's statements and the seed's own (its statements and parameters), so that two
// checkouts whose schemas differ within one version never take each other's file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/Connection.h"
#include "engine/Schema.h"

namespace bench {

// 16 hex digits of FNV-1a over the SQLite schema's statements and `seed`, stable between builds.
inline std::string SeedTag(const std::string& seed)
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;  // where one statement ends
    };
    for (const std::string& statement : engine::SchemaStatements(engine::EngineKind::Sqlite)) add(statement);
    add(seed);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace bench
