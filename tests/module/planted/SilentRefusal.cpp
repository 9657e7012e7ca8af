// A fee library that refuses every stay without a reason: an empty message for a stay with a
// card number, none at all for one without.
#include "common/uFeeLibrary.h"

namespace {

char kNothing[] = "";

}  // namespace

extern "C" FEE_EXPORT uint8_t FEE_CALL GetFreeFees(const char*, const char* coopMedCode, const char*, const char*,
                                                   char** message, double*, wchar_t**, int32_t)
{
    *message = coopMedCode ? kNothing : nullptr;
    return 0;
}
