// The demo fee library: stands in for the scheme's fee interface where the database holds no
// fee procedure. It sees only the registration's key, so it checks that the key is complete:
// a stay without a card number or with another part missing is refused, any other accepted.
#include <cstdlib>
#include <cwchar>

#include "common/uFeeLibrary.h"

namespace {

// The messages in the system's code page (GBK), as the interface returns them.
// "住院登记的医疗证号为空，不能计算补偿金额。"
char kNoCard[] = "\xd7\xa1\xd4\xba\xb5\xc7\xbc\xc7\xb5\xc4\xd2\xbd\xc1\xc6\xd6\xa4\xba\xc5\xce\xaa\xbf\xd5\xa3\xac"
                 "\xb2\xbb\xc4\xdc\xbc\xc6\xcb\xe3\xb2\xb9\xb3\xa5\xbd\xf0\xb6\xee\xa1\xa3";
// "住院登记信息不完整，不能计算补偿金额。"
char kIncomplete[] = "\xd7\xa1\xd4\xba\xb5\xc7\xbc\xc7\xd0\xc5\xcf\xa2\xb2\xbb\xcd\xea\xd5\xfb\xa3\xac"
                     "\xb2\xbb\xc4\xdc\xbc\xc6\xcb\xe3\xb2\xb9\xb3\xa5\xbd\xf0\xb6\xee\xa1\xa3";

// A wide string allocated as the caller expects to free it.
wchar_t* NewWideString(const wchar_t* text)
{
    const size_t size = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(size));
    if (copy) std::wmemcpy(copy, text, size / sizeof(wchar_t));
    return copy;
}

}  // namespace

extern "C" FEE_EXPORT uint8_t FEE_CALL GetFreeFees(const char* orgCode, const char* coopMedCode, const char* idNo,
                                                  const char* diagNo, char** message, double* amount, wchar_t** note,
                                                  int32_t)
{
    if (!coopMedCode) {
        *message = kNoCard;
        return 0;
    }
    if (!orgCode || !idNo || !diagNo) {
        *message = kIncomplete;
        return 0;
    }
    *amount = 0;
    *note = NewWideString(L"demo fee interface");
    return 1;
}
