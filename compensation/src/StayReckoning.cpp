// Reading a stay's reckoning from the scheme database. Codes go in quoted, numbers only as
// digits, so no key value changes what a statement does.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "compensation/Compensation.h"
#include "platform/SysUtils.h"

namespace compensation {

namespace {

// Eighteen digits still fit in int64_t, so std::stoll on an accepted stay number cannot overflow.
// An empty text fails too, which would otherwise leave a gap in the SQL.
bool AllDigits(const std::string& s)
{
    return !s.empty() && s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string Text(const TDataPacket& p, size_t row, size_t field) { return Trim(p.Cell(row, field).AsString()); }

// Places a stay in the order used for the annual cap. OutDate is text with year, month and day in
// that order, so comparing text compares dates: 2024-03-05 comes before 2024-03-10. On the same
// day the institution decides, then the stay number.
struct StayOrder {
    std::string OutDate, OrgCode;
    int64_t DiagNo;
    bool operator<(const StayOrder& o) const
    {
        return std::tie(OutDate, OrgCode, DiagNo) < std::tie(o.OutDate, o.OrgCode, o.DiagNo);
    }
};

// Reads one stay through the caller's select and hands the figures to Reckon. The constructor
// checks the key before any statement is built, because the conditions insert IDNo and DiagNo
// without quotes. select and key are held by reference, so both must outlive the reader.
class StayReader {
public:
    StayReader(const TSelect& select, const StayKey& key, const std::string& family, EarlierStays earlier)
        : select_(select), key_(key), family_(family), earlier_(earlier)
    {
        if (key.CoopMedCode.empty()) throw ERefusal(kNoCardText);
        if (key.OrgCode.empty() || !AllDigits(key.IDNo) || !AllDigits(key.DiagNo)) throw ERefusal(kIncompleteKeyText);
    }

    // The member is checked before the settlement, so an unknown member gets that refusal first.
    // The discharge date must be known next, since its year selects the rule and the earlier
    // stays. The three arguments of Reckon may be evaluated in any order; none needs another's
    // result.
    Reckoning Read()
    {
        RequireMember();
        const std::string outDate = DischargeDate();
        // DischargeDate returns at least ten characters, so the first four are there to cut:
        // 2024-05-17 gives 2024.
        const int year = std::stoi(outDate.substr(0, 4));
        return Reckon(YearRule(year), Items(), EarlierThisYear({outDate, key_.OrgCode, std::stoll(key_.DiagNo)}));
    }

private:
    // Begins with a blank because it is appended straight after "where" or "and".
    std::string MemberCondition() const
    {
        return " CoopMedCode=" + QuotedStr(key_.CoopMedCode) + " and IDNo=" + key_.IDNo;
    }
    std::string StayCondition() const
    {
        return " OrgCode=" + QuotedStr(key_.OrgCode) + " and" + MemberCondition() + " and DiagNo=" + key_.DiagNo;
    }

    void RequireMember()
    {
        if (select_(" select IDNo from p_CbNhGrXx where" + MemberCondition()).RowCount() == 0)
            throw ERefusal(MemberNotFoundText(key_.CoopMedCode, key_.IDNo));
    }

    // Reads the date from the settlement table of the chosen family. No row, or a date text
    // shorter than ten characters, is refused as not settled.
    std::string DischargeDate()
    {
        const TDataPacket p = select_(" select convert(varchar(10),OutDate,126) as OutDate from " + family_ +
                                      "_CbZyJsb where" + StayCondition());
        const std::string date = p.RowCount() ? Text(p, 0, 0) : std::string();
        if (date.size() < 10) throw ERefusal(kNotSettledText);
        return date;
    }

    // Two lookups, each with its own refusal: the institution gives the level, then year and level
    // give the rule. The first row found is used.
    Rule YearRule(int year)
    {
        const TDataPacket level = select_(" select OrgLevel from p_Ylfwdw where OrgCode=" + QuotedStr(key_.OrgCode));
        const std::string orgLevel = level.RowCount() ? Text(level, 0, 0) : std::string();
        if (orgLevel.empty()) throw ERefusal(kNoLevelText);
        const TDataPacket p =
            select_(" select Deductible,Ratio,Cap from p_ZyBcFa where BcYear=" + std::to_string(year) +
                    " and OrgLevel=" + QuotedStr(orgLevel));
        if (p.RowCount() == 0) throw ERefusal(NoRulesText(year, orgLevel));
        return {p.Cell(0, 0).AsFloat(), p.Cell(0, 1).AsFloat(), p.Cell(0, 2).AsFloat()};
    }

    // Loads approved item codes and excluded categories into sets first, then marks each fee row
    // by lookup. Approval goes by item code, so every row of the stay with that code gets it.
    std::vector<Item> Items()
    {
        std::set<std::string> approved, excluded;
        const TDataPacket a =
            select_(" select ItemCode from " + family_ + "_CbZyBxTpb where" + StayCondition() + " and Status='3'");
        for (size_t r = 0; r < a.RowCount(); ++r) approved.insert(Text(a, r, 0));
        const TDataPacket x = select_(" select FeeTypeCode from p_Fylb where IfBc='2'");
        for (size_t r = 0; r < x.RowCount(); ++r) excluded.insert(Text(x, r, 0));
        const TDataPacket p = select_(" select ItemCode,FeeTypeCode,Fee,CanFreeFee from " + family_ +
                                      "_CbZyBxDjZb where" + StayCondition());
        std::vector<Item> items;
        for (size_t r = 0; r < p.RowCount(); ++r) {
            const std::string type = Text(p, r, 1);
            items.push_back({type, p.Cell(r, 2).AsFloat(), p.Cell(r, 3).AsFloat(), approved.count(Text(p, r, 0)) > 0,
                             excluded.count(type.substr(0, 2)) == 0});
        }
        return items;
    }

    // The member's settled stays of the same year before this one (by discharge date, then
    // institution and stay number), or all but this one; a stay in both families counts once.
    double EarlierThisYear(const StayOrder& self)
    {
        // Keyed by institution and stay number. emplace keeps the entry already there, and "o" is
        // read before "s", so the working table's date and amount win for a stay held in both.
        std::map<std::pair<std::string, int64_t>, std::pair<StayOrder, double>> stays;
        for (const char* family : {"o", "s"}) {
            const TDataPacket p = select_(std::string(" select OrgCode,DiagNo,convert(varchar(10),OutDate,126) as "
                                                      "OutDate,FreeFee from ") +
                                          family + "_CbZyJsb where" + MemberCondition());
            for (size_t r = 0; r < p.RowCount(); ++r) {
                StayOrder stay{Text(p, r, 2), Text(p, r, 0), p.Cell(r, 1).AsInteger()};
                stays.emplace(std::pair{stay.OrgCode, stay.DiagNo}, std::pair{stay, p.Cell(r, 3).AsFloat()});
            }
        }
        double earlier = 0;
        for (const auto& [key, stay] : stays) {
            const StayOrder& at = stay.first;
            // The stay itself is neither before nor after self, so AllOthers leaves it out. For a
            // stay of 2024-05-10, one of 2024-03-01 counts in both modes, one of 2024-08-02 only
            // under AllOthers, and one of 2023-12-30 in neither, because the year differs.
            const bool counts = earlier_ == EarlierStays::AllOthers ? (at < self || self < at) : at < self;
            if (at.OutDate.size() >= 4 && at.OutDate.substr(0, 4) == self.OutDate.substr(0, 4) && counts)
                earlier += stay.second;
        }
        return earlier;
    }

    const TSelect& select_;
    const StayKey& key_;
    const std::string family_;
    const EarlierStays earlier_;
};

}  // namespace

Reckoning ReckonStay(const TSelect& select, const StayKey& key, const std::string& family, EarlierStays earlier)
{
    return StayReader(select, key, family, earlier).Read();
}

// Only ERefusal becomes a "0&" answer; other exceptions, such as a failing select, pass on to the
// caller. The default mode applies, so later stays of the year do not change the answer.
std::string AnswerForStay(const TSelect& select, const StayKey& key, const std::string& family)
{
    try {
        return Answer(ReckonStay(select, key, family));
    } catch (const ERefusal& refusal) {
        return RefusalAnswer(refusal.what());
    }
}

}  // namespace compensation
