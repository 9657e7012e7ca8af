// The translation of a statement: the rules of its dialect that its text triggers, run over its
// tokens in order (the rules stand in engine/TSql.h), and the cache of recent translations.
#include "engine/TSql.h"

#include <algorithm>

#include "TSqlTokens.h"

namespace engine {

namespace {

// A literal or quoted name token that ends at its closing quote (a doubled one stands for itself).
bool IsClosed(std::string_view quoted)
{
    const char close = quoted[0] == '[' ? ']' : quoted[0];
    for (size_t j = 1; j < quoted.size(); ++j) {
        if (quoted[j] != close) continue;
        if (close != ']' && j + 1 < quoted.size() && quoted[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1 == quoted.size();
    }
    return false;
}

// The statement's last token when a rule's text added after it would land inside it: a
// comment running to the end, or an unterminated literal or quoted name.
std::string_view OpenTail(const std::vector<Token>& tokens)
{
    if (tokens.empty()) return {};
    const Token& last = tokens.back();
    const bool comment = last.Kind == TokenKind::Space && (last.Text.starts_with("--") || last.Text.starts_with("/*"));
    const bool quoted = last.Kind == TokenKind::String || last.Kind == TokenKind::QuotedName;
    return comment || (quoted && !IsClosed(last.Text)) ? last.Text : std::string_view();
}

}  // namespace

Translation TranslateTSql(const std::string& sql, const TSqlContext& context)
{
    const auto& rules = RulesOf(context.Target);
    std::vector<const TSqlRule*> triggered;
    for (const auto& rule : rules)
        if (rule.Triggers ? rule.Triggers(sql, context) : HoldsCaseBlind(sql, rule.Trigger)) triggered.push_back(&rule);
    if (triggered.empty()) return {sql, {}};
    TokenList t = Tokenize(sql);
    // The rules work on what comes before an open end, which is put back as it stands.
    if (const std::string_view tail = OpenTail(t.Tokens); !tail.empty()) {
        Translation before = TranslateTSql(sql.substr(0, sql.size() - tail.size()), context);
        before.Text += tail;
        return before;
    }
    for (const TSqlRule* rule : triggered) rule->Apply(t, context);
    return {Join(t.Tokens), std::move(t.Rows)};
}

Translation TranslationCache::Translate(const std::string& tsql, const TSqlContext& context)
{
    constexpr size_t kCached = 512, kLargestCached = 16 * 1024;
    if (tsql.size() > kLargestCached) return TranslateTSql(tsql, context);
    auto it = translations_.find(tsql);
    if (it != translations_.end()) return it->second;
    Translation translated = TranslateTSql(tsql, context);
    if (translations_.size() >= kCached) translations_.clear();
    translations_.emplace(tsql, translated);
    return translated;
}

}  // namespace engine
