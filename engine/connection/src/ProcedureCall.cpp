// " Pro_X @A='..',@B=2,@Info=:Info OutPut ": the T-SQL procedure call that ExecProc receives.
#include <cctype>

#include "engine/Connection.h"
#include "engine/TSql.h"

namespace engine {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

[[noreturn]] void Refuse(const std::string& why, const std::string& call)
{
    throw EDatabaseError("Incorrect procedure call: " + why + "\nSQL: " + call);
}

std::string Unquote(std::string_view literal)
{
    std::string out;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        out += literal[i];
        if (literal[i] == '\'' && literal[i + 1] == '\'') ++i;
    }
    return out;
}

Variant NumberValue(std::string_view digits, bool negative)
{
    const std::string text(digits);
    bool whole = text.find_first_of(".eE") == std::string::npos;
    if (whole) {
        int64_t v = std::stoll(text);
        return negative ? -v : v;
    }
    double v = std::stod(text);
    return negative ? -v : v;
}

}  // namespace

Variant ProcedureCall::Arg(const std::string& name) const
{
    for (const auto& a : Args)
        if (SameName(a.Name, name)) return a.Value;
    return {};
}

ProcedureCall ParseProcedureCall(const std::string& call)
{
    const TokenList all = Tokenize(call);
    std::vector<Token> t;
    for (const auto& k : all.Tokens)
        if (k.Kind != TokenKind::Space) t.push_back(k);
    size_t i = 0;
    auto word = [&](const char* w) { return i < t.size() && t[i].Kind == TokenKind::Word && SameName(t[i].Text, w); };
    if (word("exec") || word("execute")) ++i;
    ProcedureCall result;
    while (i < t.size() && (t[i].Kind == TokenKind::Word || t[i].Kind == TokenKind::QuotedName)) {
        result.Name = t[i].Kind == TokenKind::QuotedName ? t[i].Text.substr(1, t[i].Text.size() - 2) : t[i].Text;
        ++i;
        if (i < t.size() && t[i].Text == ".")
            ++i;  // dbo.Name
        else
            break;
    }
    if (result.Name.empty()) Refuse("no procedure name", call);
    while (i < t.size()) {
        if (t[i].Kind != TokenKind::Parameter || t[i].Text[0] != '@') Refuse("a parameter was expected", call);
        ProcedureArg arg;
        arg.Name = t[i++].Text.substr(1);
        if (i >= t.size() || t[i].Text != "=") Refuse("'=' was expected after @" + arg.Name, call);
        ++i;
        bool negative = false;
        if (i < t.size() && t[i].Text == "-") {
            negative = true;
            ++i;
        }
        if (i >= t.size()) Refuse("a value was expected for @" + arg.Name, call);
        const Token& v = t[i++];
        if (v.Kind == TokenKind::String)
            arg.Value = Unquote(v.Text);
        else if (v.Kind == TokenKind::Number)
            arg.Value = NumberValue(v.Text, negative);
        else if (v.Kind == TokenKind::Word && SameName(v.Text, "null"))
            arg.Value = Variant();
        else if (v.Kind == TokenKind::Parameter)
            arg.Output = true;  // :Info or @var
        else
            Refuse("unreadable value for @" + arg.Name, call);
        if (word("output") || word("out")) {
            arg.Output = true;
            ++i;
        }
        result.Args.push_back(std::move(arg));
        if (i < t.size()) {
            if (t[i].Text != ",") Refuse("',' was expected", call);
            ++i;
        }
    }
    return result;
}

}  // namespace engine
