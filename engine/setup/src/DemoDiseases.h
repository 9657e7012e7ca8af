// The demo data's disease catalogue (p_Jbzd).
#pragma once

#include <vector>

namespace engine {

struct DemoDisease {
    const char* Code;  // ICD-10
    const char* Name;
};

const std::vector<DemoDisease>& DemoDiseases();

}  // namespace engine
