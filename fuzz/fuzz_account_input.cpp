// The accounts' checks of what a user or an administrator types: a login code, a password, a
// name, an institution's level, a rights text. Each is refused with EAccountError alone, and what
// one accepts is what the columns and the comparisons take: a code compares as itself in any
// letter case and with trailing blanks, and a checked value checks again as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AccountParts.h"
#include "FuzzSupport.h"
#include "platform/SysUtils.h"

namespace {

using fuzz::Require;

// What `check` returns for `text`, or nothing when it refuses: any other exception escapes.
template <typename Check> bool Accepts(Check check)
{
    try {
        check();
        return true;
    } catch (const engine::EAccountError& e) {
        Require(*e.what() != '\0', "a refusal without a message");
        return false;
    }
}

void CheckLoginCode(const std::string& code)
{
    if (!Accepts([&] { engine::CheckCode(code, "用户代码"); })) return;
    Require(!code.empty() && code.size() <= engine::kMaxCodeLength, "a code accepted that its column cannot hold");
    Require(code.find_first_of(" \t\r\n'\"") == std::string::npos, "a code accepted with a blank or a quote");
    Require(engine::SameCode(code, code + "  "), "a code unlike itself with trailing blanks");
    Require(engine::SameCode(code, UpperCase(code)) && engine::SameCode(LowerCase(code), code),
            "a code unlike itself in another letter case");
    Require(engine::Folded(engine::Folded(code)) == engine::Folded(code), "a code folds again otherwise");
}

void CheckPassword(const std::string& code, const std::string& password)
{
    const bool accepted = Accepts([&] { engine::CheckPasswordStrength(code, password); });
    Require(accepted == (password.size() >= engine::kMinPasswordLength && !engine::SameCode(password, code)),
            "a password judged against the rule");
}

template <typename Check> void ChecksAsItself(Check check, const std::string& text)
{
    std::string checked;
    if (!Accepts([&] { checked = check(text); })) return;
    Require(check(checked) == checked, "a checked value checks again as another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> f = fuzz::Fields(data, size, '\0', 5);  // code, password, name, level, rights
    f.resize(5);
    CheckLoginCode(f[0]);
    CheckPassword(f[0], f[1]);
    ChecksAsItself(
        [](const std::string& s) {
            const std::string name = engine::CheckedName(s);
            Require(!name.empty() && CharacterCount(name) <= engine::kMaxNameLength,
                    "a name accepted that its column cannot hold");
            return name;
        },
        f[2]);
    ChecksAsItself(
        [](const std::string& s) {
            const std::string level = engine::CheckedOrgLevel(s);
            Require(level.size() <= engine::kMaxOrgLevelLength, "a level accepted that the rules cannot hold");
            return level;
        },
        f[3]);
    ChecksAsItself(
        [](const std::string& s) {
            const std::string rights = engine::CheckedRights(s);
            Require(rights.size() <= engine::kMaxRightsLength &&
                        rights.find_first_not_of("0123456789,") == std::string::npos,
                    "a rights text accepted that is not one");
            return rights;
        },
        f[4]);
    return 0;
}
