// Apart from the commands' rights (uRights.cpp), which read the login: the admin tool matches
// a user's rights text without the module's services.
#include "common/uRights.h"

#include "platform/SysUtils.h"

namespace {

bool IsRightSeparator(char ch) { return ch == ',' || ch == ';' || ch == ' ' || ch == '\t'; }

}  // namespace

bool HoldsRight(const std::string& rightsText, int right)
{
    const std::string rights = Trim(rightsText);
    const std::string number = IntToStr(right);
    bool listed = false;
    for (char ch : rights) listed = listed || IsRightSeparator(ch);
    if (!listed) return rights.find(number) != std::string::npos;
    size_t start = 0;
    while (start <= rights.size()) {
        size_t end = start;
        while (end < rights.size() && !IsRightSeparator(rights[end])) ++end;
        if (rights.compare(start, end - start, number) == 0) return true;
        start = end + 1;
    }
    return false;
}
