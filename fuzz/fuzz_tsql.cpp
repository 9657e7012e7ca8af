// The T-SQL layer: tokens give back the statement byte for byte, and translating never
// changes, drops or reorders a string literal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/TSql.h"

namespace {

void Require(bool holds)
{
    if (!holds) std::abort();
}

std::vector<std::string_view> Literals(const engine::TokenList& list)
{
    std::vector<std::string_view> literals;
    for (const engine::Token& t : list.Tokens)
        if (t.Kind == engine::TokenKind::String) literals.push_back(t.Text);
    return literals;
}

// Rules may add literals of their own (convert's type name), never change the statement's.
bool KeepsInOrder(const std::vector<std::string_view>& before, const std::vector<std::string_view>& after)
{
    size_t next = 0;
    for (std::string_view literal : after)
        if (next < before.size() && literal == before[next]) ++next;
    return next == before.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    const engine::TokenList tokens = engine::Tokenize(sql);
    Require(engine::Join(tokens.Tokens) == sql);

    engine::TSqlContext context;
    context.TextColumns = {"patientname", "coopmedcode", "orgcode"};
    context.MaxFlatOrTerms = 4;
    const std::string translated = engine::TranslateTSql(sql, context).Text;
    const engine::TokenList after = engine::Tokenize(translated);
    Require(KeepsInOrder(Literals(tokens), Literals(after)));
    return 0;
}
