/*
 * Turns a filter expression into a tree once and evaluates that tree for one row at a time. The
 * constructor parses, so malformed text throws there; Bind then looks up each compared field and
 * stores its index, and Matches reads the cells by that index. Bind must therefore come before the
 * first Matches and again whenever the field list changes. A blank expression has no tree and
 * matches every row.
 */
#include "DataSetFilter.h"

#include <algorithm>
#include <optional>

#include "platform/DBClient.h"

namespace {

enum class Op : uint8_t { Eq, Ne, Lt, Gt, Le, Ge };

// Swaps the sides of a comparison, which is not negation: 5 < Qty becomes Qty > 5, and = and <>
// stay as they are.
Op Mirrored(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// c is the sign from ThreeWay: 3 against 5 gives -1, so Lt, Le and Ne hold.
bool Holds(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

template <class T> int ThreeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

struct Token {
    enum Kind : uint8_t { End, Name, Text, Number, Compare, Open, Close, And, Or, Not } Kind = End;
    std::string Value;
    Op Operator = Op::Eq;
    // Zero-based start of the token; Fail reports it counted from one.
    size_t Pos = 0;
};

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// A comparison leaf or an and/or/not branch. A chain of and (or of or) is one branch, so that
// the tree is only as deep as the text's nesting, which the parser bounds.
struct DataSetFilter::Node {
    enum class NodeKind : uint8_t { Or, And, Not, Compare } Kind = NodeKind::Compare;
    // Two or more for And and Or, exactly one for Not, none for Compare.
    std::vector<std::unique_ptr<Node>> Operands;
    std::string Field;
    // Stays -1 until BindNode finds the field.
    int FieldIndex = -1;
    Op Operator = Op::Eq;
    bool LiteralIsText = true;
    std::string Text;              // the literal as written
    std::optional<double> Number;  // the literal as a number, when it reads as one
    std::optional<TDate> Date;     // the literal as a date, when it reads as one
};

namespace {

using Node = DataSetFilter::Node;

// Recursive descent with one token of lookahead in tok_. ParseOr calls ParseAnd, which calls
// ParseNot, so not binds tightest and or loosest: a = 1 or b = 2 and c = 3 becomes an Or of a = 1
// and an And of the other two. The text is held by reference and must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) { Advance(); }

    std::unique_ptr<Node> Parse()
    {
        if (tok_.Kind == Token::End) return nullptr;
        auto root = ParseOr();
        if (tok_.Kind != Token::End) Fail("unexpected '" + tok_.Value + "'");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EDataSetError("Filter expression \"" + s_ + "\" is malformed: " + what + " at position " +
                            std::to_string(tok_.Pos + 1));
    }

    // `first`, and the operands that follow while the token is `joiner`, as one branch.
    template <class ParseOperand>
    std::unique_ptr<Node> Chain(Node::NodeKind kind, decltype(Token::Kind) joiner, ParseOperand parseOperand)
    {
        auto first = (this->*parseOperand)();
        // A lone operand is returned as it is; a = 1 and b = 2 and c = 3 becomes one And with
        // three operands.
        if (tok_.Kind != joiner) return first;
        auto n = std::make_unique<Node>();
        n->Kind = kind;
        n->Operands.push_back(std::move(first));
        while (tok_.Kind == joiner) {
            Advance();
            n->Operands.push_back((this->*parseOperand)());
        }
        return n;
    }

    std::unique_ptr<Node> ParseOr() { return Chain(Node::NodeKind::Or, Token::Or, &Parser::ParseAnd); }

    std::unique_ptr<Node> ParseAnd() { return Chain(Node::NodeKind::And, Token::And, &Parser::ParseNot); }

    // Each "not" and "(" is a level; deeper text is refused before it can exhaust the stack.
    std::unique_ptr<Node> ParseNot()
    {
        if (tok_.Kind != Token::Not && tok_.Kind != Token::Open) return ParseComparison();
        if (++depth_ > kMaxFilterNesting) Fail("nested deeper than " + std::to_string(kMaxFilterNesting) + " levels");
        std::unique_ptr<Node> n;
        if (tok_.Kind == Token::Not) {
            Advance();
            n = std::make_unique<Node>();
            n->Kind = Node::NodeKind::Not;
            // The operand is another ParseNot, not ParseAnd, so not a = 1 and b = 2 negates just
            // the first comparison.
            n->Operands.push_back(ParseNot());
        } else {
            Advance();
            n = ParseOr();
            if (tok_.Kind != Token::Close) Fail("')' expected");
            Advance();
        }
        // Levels closed again no longer count, so groups side by side do not add up: (a = 1) and
        // (b = 2) reaches depth 1.
        --depth_;
        return n;
    }

    // field op literal, or literal op field
    std::unique_ptr<Node> ParseComparison()
    {
        auto n = std::make_unique<Node>();
        const bool fieldFirst = tok_.Kind == Token::Name;
        // A copy, since Advance overwrites tok_.
        const Token first = tok_;
        if (!fieldFirst && first.Kind != Token::Text && first.Kind != Token::Number) Fail("a field name expected");
        Advance();
        if (tok_.Kind != Token::Compare) Fail("a comparison operator expected");
        n->Operator = fieldFirst ? tok_.Operator : Mirrored(tok_.Operator);
        Advance();
        const Token second = tok_;
        if (fieldFirst && second.Kind != Token::Text && second.Kind != Token::Number) Fail("a literal expected");
        if (!fieldFirst && second.Kind != Token::Name) Fail("a field name expected");
        Advance();
        const Token& literal = fieldFirst ? second : first;
        n->Field = fieldFirst ? first.Value : second.Value;
        n->LiteralIsText = literal.Kind == Token::Text;
        n->Text = literal.Value;
        double number;
        // Quoted text that reads as a number is kept as one too, so Qty = '10' compares by value
        // when the field is numeric.
        if (TryStrToFloat(literal.Value, number)) n->Number = number;
        TDate date;
        if (n->LiteralIsText && TryStrToDate(literal.Value, date)) n->Date = date;
        return n;
    }

    // Skips blanks, makes tok_ the token that starts there and moves i_ past it; at the end of the
    // text tok_ stays an End.
    void Advance()
    {
        while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
        tok_ = Token{};
        tok_.Pos = i_;
        if (i_ >= s_.size()) return;
        const char c = s_[i_];
        if (c == '\'') return ReadText();
        if (c == '[') return ReadBracketedName();
        if (c == '(' || c == ')') {
            tok_.Kind = c == '(' ? Token::Open : Token::Close;
            tok_.Value = std::string(1, c);
            ++i_;
            return;
        }
        if (c == '=' || c == '<' || c == '>') return ReadOperator();
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return ReadNumber();
        if (IsNameChar(c)) return ReadName();
        tok_.Value = std::string(1, c);
        Fail("unexpected '" + tok_.Value + "'");
    }

    void ReadText()
    {
        tok_.Kind = Token::Text;
        for (++i_;; ++i_) {
            if (i_ >= s_.size()) Fail("unterminated text literal");
            if (s_[i_] == '\'') {
                // A doubled quote stands for one: the first is skipped and the second added, so
                // 'O''Neil' reads as O'Neil.
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'')
                    ++i_;
                else
                    break;
            }
            tok_.Value += s_[i_];
        }
        ++i_;
    }

    // Brackets let a name hold blanks or be a keyword, as in [Order Date] or [and]; the first ]
    // ends it.
    void ReadBracketedName()
    {
        const size_t close = s_.find(']', i_);
        if (close == std::string::npos) Fail("unterminated field name");
        tok_.Kind = Token::Name;
        tok_.Value = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
    }

    void ReadOperator()
    {
        // The two-character operators come first, else <= would be read as < with a stray = after
        // it.
        static const struct {
            const char* text;
            Op op;
        } ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge}, {"=", Op::Eq}, {"<", Op::Lt}, {">", Op::Gt}};
        for (const auto& o : ops) {
            if (s_.compare(i_, std::char_traits<char>::length(o.text), o.text) == 0) {
                tok_.Kind = Token::Compare;
                tok_.Value = o.text;
                tok_.Operator = o.op;
                i_ += tok_.Value.size();
                return;
            }
        }
    }

    // Takes the longest run of number-like characters before checking it, so 1e-5 stays whole and
    // 12abc is not split into a number and a name.
    void ReadNumber()
    {
        const size_t start = i_;
        while (i_ < s_.size() && (IsNameChar(s_[i_]) || s_[i_] == '.' || s_[i_] == '-' || s_[i_] == '+')) ++i_;
        tok_.Value = s_.substr(start, i_ - start);
        double number;
        if (!TryStrToFloat(tok_.Value, number)) Fail("'" + tok_.Value + "' is not a number");
        tok_.Kind = Token::Number;
    }

    void ReadName()
    {
        const size_t start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
        tok_.Value = s_.substr(start, i_ - start);
        tok_.Kind = SameText(tok_.Value, "and")   ? Token::And
                    : SameText(tok_.Value, "or")  ? Token::Or
                    : SameText(tok_.Value, "not") ? Token::Not
                                                  : Token::Name;
    }

    const std::string& s_;
    size_t i_ = 0;
    Token tok_;
    int depth_ = 0;
};

void BindNode(Node* n, const std::vector<TFieldDef>& fields, const std::string& text)
{
    if (!n) return;
    if (n->Kind != Node::NodeKind::Compare) {
        for (const auto& operand : n->Operands) BindNode(operand.get(), fields, text);
        return;
    }
    // Cleared first so that a second Bind cannot keep an index from an earlier field list.
    n->FieldIndex = -1;
    for (size_t f = 0; f < fields.size(); ++f)
        if (SameText(fields[f].Name, n->Field)) n->FieldIndex = static_cast<int>(f);
    if (n->FieldIndex < 0)
        throw EDataSetError("Filter expression \"" + text + "\": field '" + n->Field + "' not found");
}

// A text field against a number: the text must read as one.
double NumberOf(const Variant& v, const Node& n)
{
    if (const std::string* text = v.IfText()) {
        double number;
        // This depends on the cell, so Matches can throw for one row after accepting others.
        if (!TryStrToFloat(*text, number))
            throw EDataSetError("Filter on field '" + n.Field + "': '" + *text + "' is not a number");
        return number;
    }
    return v.AsFloat();
}

// Texts compare with text literals as texts; numbers and dates as numbers and dates.
int CompareWith(const Variant& v, const Node& n)
{
    // Number is set for every unquoted literal, as ReadNumber refuses text that does not convert.
    if (!n.LiteralIsText) return ThreeWay(NumberOf(v, n), *n.Number);
    switch (v.Kind()) {
    case TVarKind::Integer:
    case TVarKind::Float:
        if (n.Number) return ThreeWay(v.AsFloat(), *n.Number);
        break;
    case TVarKind::Date:
        if (n.Date) return ThreeWay(v.AsDate(), *n.Date);
        break;
    default: break;
    }
    // Text order goes by byte, so case matters and Z comes before a. A number or date whose quoted
    // literal does not read as one is compared in its text form below.
    if (const std::string* text = v.IfText()) return ThreeWay(*text, n.Text);
    return ThreeWay(v.AsString(), n.Text);
}

// Evaluation stops at the first operand that decides the branch, so errors from later ones do not
// arise. A null cell makes its comparison false, and not turns that into true: not Qty = 5 matches
// rows where Qty is null.
bool Evaluate(const Node& n, const TDataPacket& packet, size_t row)
{
    switch (n.Kind) {
    case Node::NodeKind::Or:
        return std::any_of(n.Operands.begin(), n.Operands.end(),
                           [&](const auto& operand) { return Evaluate(*operand, packet, row); });
    case Node::NodeKind::And:
        return std::all_of(n.Operands.begin(), n.Operands.end(),
                           [&](const auto& operand) { return Evaluate(*operand, packet, row); });
    case Node::NodeKind::Not: return !Evaluate(*n.Operands.front(), packet, row);
    case Node::NodeKind::Compare: break;
    }
    const Variant v = packet.Cell(row, n.FieldIndex);
    return !v.IsNull() && Holds(n.Operator, CompareWith(v, n));  // null matches no comparison
}

}  // namespace

// The parser reads text_, not the parameter, so text_ must be initialised first, which its place
// before root_ in the class ensures.
DataSetFilter::DataSetFilter(const std::string& expression) : text_(expression), root_(Parser(text_).Parse()) {}

DataSetFilter::~DataSetFilter() = default;

void DataSetFilter::Bind(const std::vector<TFieldDef>& fields) { BindNode(root_.get(), fields, text_); }

bool DataSetFilter::Matches(const TDataPacket& packet, size_t row) const
{
    return !root_ || Evaluate(*root_, packet, row);
}
