/*
 * Checks changes to the medical catalogue's rules and writes them, one at a time or from a CSV
 * file, and lists the items that carry rules. A change names an item or a diagnosis by code and
 * holds field names with text values; the field's kind in a fixed table decides how its text is
 * checked and bound. Both ways in end in the same routine, which expects an open transaction
 * because it writes field by field and may throw midway. The CSV path parses all its lines before
 * the database is touched. Price caps per institution level live in their own table, so they take
 * a separate branch when written and when listed.
 */
#include "engine/CatalogueRules.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/SysUtils.h"

namespace engine {

namespace {

// Decides both the check and the bound type: Whole binds an int, Amount a double, the others text.
enum class Kind { Text, Whole, Amount, Date, Class, Sex, Flag };

// Name is pasted into the update statement as the column name, so it must match the table's column
// exactly.
struct Field {
    const char* Name;
    Kind Type;
};
// The order here is also the order of the rule columns in CatalogueRulesList, by way of
// ItemRuleFields.
const Field kItemFields[] = {
    {"ItemClass", Kind::Class},  {"Sex", Kind::Sex},           {"AgeMin", Kind::Whole},   {"AgeMax", Kind::Whole},
    {"MaxPerDay", Kind::Amount}, {"MaxPerStay", Kind::Amount}, {"OrgLevels", Kind::Text}, {"NeedsApproval", Kind::Flag},
    {"ValidFrom", Kind::Date},   {"ValidTo", Kind::Date}};
const Field kDiagnosisFields[] = {{"Sex", Kind::Sex}, {"AgeMin", Kind::Whole}, {"AgeMax", Kind::Whole}};

// "Cap" plus a level of one or two bytes: "Cap2" means level "2", while a bare "Cap" is no cap.
bool IsCap(const std::string& name) { return name.size() > 3 && name.size() <= 5 && name.compare(0, 3, "Cap") == 0; }

bool IsNumber(const std::string& s, bool whole)
{
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Trailing text such as "12x" leaves end short of the terminator and is refused. For a whole
    // number 3.5 fails, as it is cut to 3 and no longer equal.
    return *end == '\0' && v >= 0 && (!whole || v == static_cast<long long>(v));
}

// The value as it is bound, Null for ""; ECatalogueError when it does not fit its field.
Variant Checked(Kind type, const std::string& name, const std::string& value)
{
    // Comes before the check by kind, so an empty value fits each field and clears it.
    if (value.empty()) return Variant();
    // Declared to return a Variant, though it only throws, so that it can stand as the other arm
    // of the conditionals below.
    const auto refuse = [&](const char* what) -> Variant {
        throw ECatalogueError(name + " 的值 “" + value + "” 不正确：" + what);
    };
    TDate date;
    switch (type) {
    case Kind::Text: return value.size() <= 20 ? Variant(value) : refuse("最多 20 个字符");
    case Kind::Whole: return IsNumber(value, true) ? Variant(std::atoi(value.c_str())) : refuse("应为整数");
    case Kind::Amount:
        return IsNumber(value, false) ? Variant(std::strtod(value.c_str(), nullptr)) : refuse("应为数量");
    // Bound as DateToStr writes it, not as typed, so the column keeps one form.
    case Kind::Date: return TryStrToDate(value, date) ? Variant(DateToStr(date)) : refuse("应为日期 yyyy-mm-dd");
    case Kind::Class:
        return value == "甲" || value == "乙" || value == "丙" ? Variant(value) : refuse("应为 甲、乙 或 丙");
    case Kind::Sex: return value == "男" || value == "女" ? Variant(value) : refuse("应为 男 或 女");
    case Kind::Flag: return value == "0" || value == "1" ? Variant(value) : refuse("应为 0 或 1");
    }
    return Variant();
}

// Null when the name is not in the table for this sort of change; the match is case-sensitive. The
// lambda is generic because the two arrays differ in length.
const Field* FieldOf(const CatalogueChange& c, const std::string& name)
{
    const auto find = [&](const auto& fields) -> const Field* {
        for (const Field& f : fields)
            if (name == f.Name) return &f;
        return nullptr;
    };
    return c.Diagnosis ? find(kDiagnosisFields) : find(kItemFields);
}

// Inside the caller's transaction.
void Apply(Connection& db, const CatalogueChange& c)
{
    const char* table = c.Diagnosis ? "p_Jbzd" : "p_BxXm";
    const char* key = c.Diagnosis ? "IllCode" : "ItemCode";
    const Variant code[] = {c.Code};
    // An update of an unknown code would change no row and raise nothing, and a cap would be
    // inserted for an item that does not exist; hence the check first.
    if (db.QueryNative(std::string("select 1 from ") + table + " where " + key + " = ?", code).RowCount() == 0)
        throw ECatalogueError(std::string(c.Diagnosis ? "疾病" : "项目") + " " + c.Code + " 不在目录中");
    for (const auto& [name, value] : c.Fields) {
        // For a diagnosis a cap name falls through to FieldOf and is refused there as unknown.
        if (!c.Diagnosis && IsCap(name)) {
            const Variant cap = Checked(Kind::Amount, name, value);
            const Variant capKey[] = {c.Code, name.substr(3)};
            // Delete, then insert, replaces a cap whether or not one was there. An empty value
            // stops after the delete, which removes the cap.
            db.ExecNative("delete from p_BxXmCap where ItemCode = ? and OrgLevel = ?", capKey);
            if (cap.IsNull()) continue;
            const Variant row[] = {c.Code, name.substr(3), cap};
            db.ExecNative("insert into p_BxXmCap(ItemCode, OrgLevel, PriceCap) values(?, ?, ?)", row);
            continue;
        }
        const Field* f = FieldOf(c, name);
        if (!f) throw ECatalogueError("没有字段 " + name);
        const Variant row[] = {Checked(f->Type, name, value), c.Code};
        // The field's name comes from the list above, never from the input.
        db.ExecNative(std::string("update ") + table + " set " + f->Name + " = ? where " + key + " = ?", row);
    }
}

// Splits one line, so a quoted field cannot span lines. An empty line still gives one empty field,
// which lets callers use front(). For example A,"x,""y""" gives A and x,"y".
std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        // Must be tested before the plain quote below, or a doubled quote would close and reopen
        // the field and be lost.
        if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
            out.back() += line[++i];
        else if (ch == '"')
            quoted = !quoted;
        else if (ch == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += ch;
    }
    for (std::string& f : out) f = Trim(f);
    return out;
}

}  // namespace

const std::vector<std::string>& ItemRuleFields()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Field& f : kItemFields) all.push_back(f.Name);
        return all;
    }();
    return names;
}

const std::vector<std::string>& DiagnosisRuleFields()
{
    // Repeats the names in kDiagnosisFields; change both together.
    static const std::vector<std::string> names = {"Sex", "AgeMin", "AgeMax"};
    return names;
}

void SetCatalogueRules(Connection& db, const CatalogueChange& change)
{
    // A refused field must not leave the fields before it written, hence the transaction around
    // the whole change.
    InOneTransaction(db, {"rules"}, [&] { Apply(db, change); });
}

int ImportCatalogueCsv(Connection& db, std::istream& csv)
{
    std::string line;
    if (!std::getline(csv, line)) throw ECatalogueError("文件是空的");
    // A UTF-8 byte order mark would otherwise stick to the first column's name and fail the test
    // of the header.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> header = CsvFields(line);
    // The first column's name settles for the whole file whether its rows are items or diagnoses.
    const bool diagnosis = header.front() == "IllCode";
    if (!diagnosis && header.front() != "ItemCode") throw ECatalogueError("第 1 行应以 ItemCode 或 IllCode 开头");
    std::vector<CatalogueChange> changes;
    for (int number = 2; std::getline(csv, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        const std::vector<std::string> values = CsvFields(line);
        if (values.size() != header.size())
            throw ECatalogueError("第 " + std::to_string(number) + " 行有 " + std::to_string(values.size()) +
                                  " 个字段，应为 " + std::to_string(header.size()));
        CatalogueChange c{values.front(), diagnosis, {}};
        for (size_t i = 1; i < header.size(); ++i) c.Fields[header[i]] = values[i];
        changes.push_back(std::move(c));
    }
    // Declared outside the lambda so that the handler can name the code at which Apply stopped.
    size_t at = 0;
    try {
        InOneTransaction(db, {"rules"}, [&] {
            for (at = 0; at < changes.size(); ++at) Apply(db, changes[at]);
        });
    } catch (const ECatalogueError& e) {
        throw ECatalogueError(changes[at].Code + "：" + e.Message() + "，未导入任何行。");
    }
    return static_cast<int>(changes.size());
}

std::vector<std::vector<std::string>> CatalogueRulesList(Connection& db)
{
    std::string columns;
    for (const std::string& f : ItemRuleFields()) columns += ", " + f;
    // The columns follow ItemRuleFields, but the conditions are written out by hand: a new rule
    // field must be added here too, or items with only that rule go unlisted.
    const TDataPacket items =
        db.Query("select ItemCode, ItemName" + columns +
                 " from p_BxXm where ItemClass is not null "
                 "or Sex is not null or AgeMin is not null or AgeMax is not null or MaxPerDay is "
                 "not null or MaxPerStay is not null or OrgLevels is not null or NeedsApproval is "
                 "not null or ValidFrom is not null or ValidTo is not null or ItemCode in (select "
                 "ItemCode from p_BxXmCap) order by ItemCode");
    const TDataPacket caps = db.Query("select ItemCode, OrgLevel, PriceCap from p_BxXmCap order by ItemCode, OrgLevel");
    std::vector<std::vector<std::string>> all;
    for (size_t r = 0; r < items.RowCount(); ++r) {
        std::vector<std::string> row;
        for (size_t f = 0; f < items.FieldCount(); ++f)
            row.push_back(items.IsNull(r, f) ? "" : items.Cell(r, f).AsString());
        std::string capText;
        // The caps are sorted by level, so an item's text reads like "1=10.00 2=15.50"; it stays
        // empty for an item without caps.
        for (size_t c = 0; c < caps.RowCount(); ++c)
            if (caps.Cell(c, 0).AsString() == row[0])
                capText += (capText.empty() ? "" : " ") + caps.Cell(c, 1).AsString() + "=" +
                           FormatFloat("0.00", caps.Cell(c, 2).AsFloat());
        row.push_back(capText);
        all.push_back(std::move(row));
    }
    return all;
}

}  // namespace engine
