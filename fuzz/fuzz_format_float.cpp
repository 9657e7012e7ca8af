// FormatFloat: any format with any number gives a text or an EConvertError.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/SysUtils.h"

// The first eight bytes are the number (every bit pattern: NaN, infinities, subnormals), the
// rest the format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double value = 0;
    const size_t taken = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, taken);
    const std::string format(reinterpret_cast<const char*>(data) + taken, size - taken);
    try {
        FormatFloat(format, value);
    } catch (const EConvertError&) {
    }
    return 0;
}
