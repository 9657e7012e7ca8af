// Input checks: codes, names, institution levels, rights texts and passwords as the columns and
// the rules take them, with the administrator's message for what they refuse.
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "AccountParts.h"
#include "platform/SysUtils.h"

namespace engine {

std::string Folded(std::string code)
{
    while (!code.empty() && code.back() == ' ') code.pop_back();
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

std::string Trimmed(std::string s)
{
    const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
    s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
    return s;
}

void CheckCode(const std::string& code, const char* what)
{
    if (code.empty()) throw EAccountError(std::string(what) + "不能为空。");
    if (code.size() > kMaxCodeLength || code.find_first_of(" \t\r\n'\"") != std::string::npos)
        throw EAccountError(std::string(what) + "“" + code + "”不合格：最多20个字符，不含空格和引号。");
}

std::string CheckedName(const std::string& name)
{
    const std::string trimmed = Trimmed(name);
    if (trimmed.empty()) throw EAccountError("姓名不能为空。");
    if (CharacterCount(trimmed) > kMaxNameLength) throw EAccountError("姓名太长：最多50个字符。");
    return trimmed;
}

// The trimmed level, "" allowed; EAccountError unless the compensation rules could hold it.
std::string CheckedOrgLevel(const std::string& level)
{
    const std::string trimmed = Trimmed(level);
    if (trimmed.size() > kMaxOrgLevelLength || trimmed.find_first_of(" \t'\"") != std::string::npos)
        throw EAccountError("机构级别“" + trimmed + "”不合格：应为一至两个字符（如 1、2），不含空格和引号。");
    return trimmed;
}

// The normalized rights text; EAccountError when it is not one or longer than its column.
std::string CheckedRights(const std::string& rights)
{
    std::string normalized = NormalizedRights(rights);
    if (normalized.size() > kMaxRightsLength) throw EAccountError("权限太多：权限文字最多200个字符。");
    return normalized;
}

bool SameCode(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

// The commands' own captions, as the windows show them.
const std::vector<RightName>& KnownRights()
{
    static const std::vector<RightName> rights = {
        {1, "保存制单"},     {2, "退单（撤销出院结算）"},
        {3, "整批上报制单"}, {4, "取消制单"},
        {5, "添加单据"},     {6, "退单整批上报"},
        {7, "退单取消制单"}, {8, "退单添加单据"},
        {11, "一审"},        {12, "二审"},
        {13, "审核退单"},    {14, "审核归档"},
    };
    return rights;
}

void CheckPasswordStrength(const std::string& userCode, const std::string& password)
{
    if (password.size() < kMinPasswordLength) throw EAccountError("密码太短：至少8个字符。");
    if (Folded(password) == Folded(userCode)) throw EAccountError("密码不能与用户代码相同。");
}

std::string NormalizedRights(const std::string& rights)
{
    std::set<int> numbers;
    std::stringstream items(Trimmed(rights));
    for (std::string item; std::getline(items, item, ',');) {
        item = Trimmed(item);
        if (item.empty() || item.size() > 3 ||
            !std::all_of(item.begin(), item.end(), [](unsigned char c) { return std::isdigit(c); }))
            throw EAccountError("权限“" + rights + "”不合格：应为逗号分隔的权限号，如 1,2。");
        numbers.insert(std::stoi(item));
    }
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

}  // namespace engine
