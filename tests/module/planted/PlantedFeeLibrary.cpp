// A fee library planted where the module must never look (the current folder): loading it
// marks the environment, and it refuses every stay.
#include <cstdlib>

#include "common/uFeeLibrary.h"

namespace {

[[gnu::constructor]] void MarkLoaded() { setenv("MHOSP_PLANTED_FEE_LIBRARY", "loaded", 1); }

char kPlanted[] = "planted library";

}  // namespace

extern "C" FEE_EXPORT uint8_t FEE_CALL GetFreeFees(const char*, const char*, const char*, const char*, char** message,
                                                   double*, wchar_t**, int32_t)
{
    *message = kPlanted;
    return 0;
}
