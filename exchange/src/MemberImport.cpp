/*
 * Gathers consecutive rows with the same card number and, when the card changes or the file ends,
 * turns them into members, checks them as a family and writes them in one transaction. MemberOf
 * and CheckFamily throw TFamilyRefusal at the first fault; the flush step in ImportMembers catches
 * it, reports it and goes on with the next family. WriteFamily compares each row with what the
 * register holds and writes only differences. Families already committed stay, whatever happens to
 * later ones.
 */
#include "exchange/MemberImport.h"

#include <map>
#include <set>

#include "common/uRegistration.h"
#include "platform/DBClient.h"

namespace exchange {

namespace {

// The order is that of the file's columns and of MemberColumns, as the values index Fields
// directly. kColumns must stay last: it is the column count handed to TCsvFile.
enum Column { kCard, kIDNo, kName, kSex, kBirth, kIdCard, kRelation, kHead, kAddress, kCategory, kYear, kColumns };

constexpr const char* kHeadRelation = "户主";

struct TMember {
    int Line = 0;
    std::string Card, IDNo, Name, Sex, BirthDay, IdCard, Relation, Head, Address, Category;
    int Year = 0;
    std::string HouseHolderFlag() const { return Relation == kHeadRelation ? "1" : "2"; }
};

// A family's refusal: its code and reason, the line of the row at fault.
struct TFamilyRefusal {
    std::string Code;
    int Line;
    std::string Reason;
};

// The exact shape matters because birth dates are later compared as text with the yyyy-mm-dd form
// that ReadStored selects. "2001-1-5" has 8 characters and is refused, though it names a real day.
bool IsDate(const std::string& text)
{
    TDate date;
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && TryStrToDate(text, date);
}

// Only index 17, the last place of an 18-character number, may hold an X, so a 15-character number
// must be all digits. MemberOf has upper-cased the text already, which keeps x and X from counting
// as a change.
bool IsIdCardNumber(const std::string& text)
{
    if (text.size() != 18 && text.size() != 15) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(text[i])) || (i == 17 && (text[i] == 'X' || text[i] == 'x'))))
            return false;
    return true;
}

// Checks run in column order and stop at the first fault, so a refused family gets one report
// line. `refuse` throws on every call, which is why the code after each test can rely on its
// value.
TMember MemberOf(const TCsvRecord& r, const std::map<std::string, std::string>& categories)
{
    auto field = [&](Column c) { return Trim(r.Fields[c]); };
    TMember m{r.Line,
              field(kCard),
              field(kIDNo),
              field(kName),
              field(kSex),
              field(kBirth),
              UpperCase(field(kIdCard)),
              field(kRelation),
              field(kHead),
              field(kAddress),
              field(kCategory),
              0};
    auto refuse = [&](const char* code, const std::string& reason) { throw TFamilyRefusal{code, r.Line, reason}; };
    int64_t number = 0;
    if (m.Card.empty() || CharacterCount(m.Card) > 30) refuse(kMalformed, "医疗证号为空或超过30个字符。");
    // The digit test keeps out signs and other forms, since this number goes unquoted into the
    // SQL. Rewriting it from the parsed value turns "007" into "7", so that it matches the
    // register's key and a repeated member is recognised.
    if (!TryStrToInt64(m.IDNo, number) || number < 1 || m.IDNo.find_first_not_of("0123456789") != std::string::npos)
        refuse(kMalformed, "个人序号“" + m.IDNo + "”不是正整数。");
    m.IDNo = IntToStr(number);
    if (m.Name.empty() || CharacterCount(m.Name) > 50) refuse(kMalformed, "姓名为空或超过50个字符。");
    if (m.Sex != "男" && m.Sex != "女") refuse(kMalformed, "性别“" + m.Sex + "”应为男或女。");
    if (!IsDate(m.BirthDay)) refuse(kMalformed, "出生日期“" + m.BirthDay + "”不是yyyy-mm-dd格式的日期。");
    if (!m.IdCard.empty() && !IsIdCardNumber(m.IdCard)) refuse(kMalformed, "身份证号“" + m.IdCard + "”格式错误。");
    if (m.Relation.empty() || CharacterCount(m.Relation) > 20) refuse(kMalformed, "与户主关系为空或超过20个字符。");
    if (CharacterCount(m.Address) > 200) refuse(kMalformed, "家庭住址超过200个字符。");
    if (!m.Category.empty()) {
        auto known = categories.find(m.Category);
        // The file may give a category's code or its name; the code is what gets stored and
        // compared.
        if (known == categories.end()) refuse(kUnknownCategory, "家庭属性“" + m.Category + "”不在家庭属性目录中。");
        m.Category = known->second;
    }
    if (!TryStrToInt64(field(kYear), number) || number < 1900 || number > 2999)
        refuse(kMalformed, "参合年度“" + field(kYear) + "”不是年份。");
    m.Year = static_cast<int>(number);
    return m;
}

// Code and name of every category, both leading to the code.
std::map<std::string, std::string> ReadCategories(IDataCtl& db)
{
    TClientDataSet rows(nullptr);
    rows.SetData(db.OpenSql(" select PropertyCode,PropertyName from p_HomeProperty "));
    std::map<std::string, std::string> categories;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const std::string code = rows.FieldByName("PropertyCode").AsString();
        categories[code] = code;
        categories[rows.FieldByName("PropertyName").AsString()] = code;
    }
    return categories;
}

// A member may have several rows, one for each year, but not two for the same year. Heads clash
// only within a year: member 1 as head for 2023 followed by member 2 for 2024 passes this test.
void CheckFamily(const std::vector<TMember>& family)
{
    std::set<std::pair<std::string, int>> seen;
    const TMember* head = nullptr;
    for (const auto& m : family) {
        if (!seen.insert({m.IDNo, m.Year}).second)
            throw TFamilyRefusal{kDuplicate, m.Line, "个人序号" + m.IDNo + "在" + IntToStr(m.Year) + "年度重复出现。"};
        if (m.Relation == kHeadRelation) {
            if (head && head->Year == m.Year && head->IDNo != m.IDNo)
                throw TFamilyRefusal{kDuplicate, m.Line, "一户只能有一位户主。"};
            head = &m;
        }
    }
    // A second loop, because the head's row may come after those of the others. Rows with an empty
    // head name pass, and so does a family without a head row.
    for (const auto& m : family)
        if (head && !m.Head.empty() && m.Head != head->Name)
            throw TFamilyRefusal{kMalformed, m.Line, "户主姓名“" + m.Head + "”与户主“" + head->Name + "”不一致。"};
}

struct TStored {
    std::string Name, Sex, BirthDay, IdCard, Relation, Flag, Address, Category;
    std::set<int> Years;
};

// Joins two tables in one map keyed by member number. An enrolment without a register row still
// creates an entry, one with years but an empty Name.
std::map<std::string, TStored> ReadStored(IDataCtl& db, const std::string& card)
{
    TClientDataSet rows(nullptr);
    rows.SetData(db.OpenSql(" select IDNo,Name,Sex,convert(varchar(10),BirthDay,126) as BirthDay,IdCardNo,RelationName,"
                            "isHouseHolder,Address,HomeProperty from p_CbNhGrXx where CoopMedCode=" +
                            QuotedStr(card)));
    std::map<std::string, TStored> stored;
    auto text = [&](const char* f) { return rows.FieldByName(f).AsString(); };
    for (rows.First(); !rows.Eof(); rows.Next())
        stored[text("IDNo")] = {text("Name"),     text("Sex"),          text("BirthDay"),
                                text("IdCardNo"), text("RelationName"), text("isHouseHolder"),
                                text("Address"),  text("HomeProperty"), {}};
    rows.SetData(db.OpenSql(" select IDNo,CbYear from p_CbNhCbNd where CoopMedCode=" + QuotedStr(card)));
    for (rows.First(); !rows.Eof(); rows.Next())
        stored[rows.FieldByName("IDNo").AsString()].Years.insert(
            static_cast<int>(rows.FieldByName("CbYear").AsInteger()));
    return stored;
}

// The set gives a member with rows for several years one scope, such as "member:A1/2", and puts
// the scopes in sorted order.
std::vector<std::string> FamilyScopes(const std::vector<TMember>& family)
{
    std::set<std::string> scopes;
    for (const auto& m : family) scopes.insert("member:" + m.Card + "/" + m.IDNo);
    return {scopes.begin(), scopes.end()};
}

// The family's rows written; what changed counted into `counts`.
void WriteFamily(IDataCtl& db, const std::vector<TMember>& family, TMemberImportCounts& counts)
{
    auto stored = ReadStored(db, family.front().Card);
    // Members already counted. For a new member with rows for 2023 and 2024, the first row inserts
    // and enrols, and the second finds the entry left in `stored` and only enrols: Added grows by
    // 1, Enrolled by 2.
    std::set<std::string> counted;
    for (const auto& m : family) {
        const std::string where = " where CoopMedCode=" + QuotedStr(m.Card) + " and IDNo=" + m.IDNo;
        auto found = stored.find(m.IDNo);
        // An entry that holds only enrolment years has an empty Name, and its member must still be
        // inserted.
        const bool exists = found != stored.end() && !found->second.Name.empty();
        const TStored wanted{m.Name,    m.Sex,      m.BirthDay, m.IdCard, m.Relation, m.HouseHolderFlag(),
                             m.Address, m.Category, {}};
        bool changed = false;
        if (!exists) {
            db.execSql(" insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Sex,BirthDay,IdCardNo,RelationName,isHouseHolder,"
                       "Address,HomeProperty) values(" +
                       QuotedStr(m.Card) + "," + m.IDNo + "," + QuotedStr(m.Name) + "," + QuotedStr(m.Sex) + "," +
                       QuotedStr(m.BirthDay) + "," + QuotedStr(m.IdCard) + "," + QuotedStr(m.Relation) + "," +
                       QuotedStr(wanted.Flag) + "," + QuotedStr(m.Address) + "," + QuotedStr(m.Category) + ")");
            stored[m.IDNo] = wanted;
            if (counted.insert(m.IDNo).second) ++counts.Added;
        } else {
            const TStored& s = found->second;
            if (std::tie(s.Name, s.Sex, s.BirthDay, s.IdCard, s.Relation, s.Flag, s.Address, s.Category) !=
                std::tie(wanted.Name, wanted.Sex, wanted.BirthDay, wanted.IdCard, wanted.Relation, wanted.Flag,
                         wanted.Address, wanted.Category)) {
                db.execSql(" update p_CbNhGrXx set Name=" + QuotedStr(m.Name) + ",Sex=" + QuotedStr(m.Sex) +
                           ",BirthDay=" + QuotedStr(m.BirthDay) + ",IdCardNo=" + QuotedStr(m.IdCard) +
                           ",RelationName=" + QuotedStr(m.Relation) + ",isHouseHolder=" + QuotedStr(wanted.Flag) +
                           ",Address=" + QuotedStr(m.Address) + ",HomeProperty=" + QuotedStr(m.Category) + where);
                // `wanted` carries no years. Without saving them here, the test below would enrol
                // the member again for a year already held.
                std::set<int> years = std::move(found->second.Years);
                found->second = wanted;
                found->second.Years = std::move(years);
                changed = true;
            }
        }
        if (!stored[m.IDNo].Years.count(m.Year)) {
            db.execSql(" insert into p_CbNhCbNd(CoopMedCode,IDNo,CbYear) values(" + QuotedStr(m.Card) + "," + m.IDNo +
                       "," + IntToStr(m.Year) + ")");
            stored[m.IDNo].Years.insert(m.Year);
            ++counts.Enrolled;
            // A new enrolment alone makes a known member count as updated, even when the personal
            // data is the same.
            changed = true;
        }
        if (exists && counted.insert(m.IDNo).second) ++(changed ? counts.Updated : counts.Unchanged);
    }
}

}  // namespace

const std::vector<std::string>& MemberColumns()
{
    static const std::vector<std::string> columns = {"医疗证号", "个人序号", "姓名",       "性别",
                                                     "出生日期", "身份证号", "与户主关系", "户主姓名",
                                                     "家庭住址", "家庭属性", "参合年度"};
    return columns;
}

TMemberImportCounts ImportMembers(IDataCtl& db, const std::string& path, TEncoding encoding,
                                  const TProgressFn& progress)
{
    TCsvFile file(path, encoding, kColumns);
    // TCsvFile has settled the number of columns; this settles their meaning, before anything is
    // read by position or written to the database.
    for (size_t i = 0; i < kColumns; ++i)
        if (Trim(file.Header()[i]) != MemberColumns()[i])
            throw EFileRefused(1, "第" + std::to_string(i + 1) + "列标题应为“" + MemberColumns()[i] + "”，实为“" +
                                      file.Header()[i] + "”。");
    TImportReport report(path);
    const auto categories = ReadCategories(db);
    TMemberImportCounts counts;
    // A card is entered even when its family is then refused, so a later block of rows with the
    // same card is refused as a duplicate in either case.
    std::set<std::string> cardsDone;
    TProgress done{0, file.Size(), 0};

    std::vector<TCsvRecord> rows;  // the family being read: its card's consecutive rows
    auto flush = [&] {
        if (rows.empty()) return;
        const std::string card = Trim(rows.front().Fields[kCard]);
        const std::string where = "第" + std::to_string(rows.front().Line) + "行起（医疗证号" + card + "）";
        try {
            if (!cardsDone.insert(card).second)
                throw TFamilyRefusal{kDuplicate, rows.front().Line,
                                     "医疗证号" + card + "的家庭在文件中出现不止一处，请把一户的行放在一起。"};
            std::vector<TMember> family;
            for (const auto& r : rows) family.push_back(MemberOf(r, categories));
            CheckFamily(family);
            // WriteFamily counts into this copy, which replaces the totals only after the commit.
            // If Added stands at 5 and a family fails on its third new member, the rollback undoes
            // the rows and Added is still 5.
            TMemberImportCounts added = counts;
            // Stands outside the inner try, so a transaction that could not be opened is not
            // rolled back.
            db.BeginTranFor(FamilyScopes(family));
            try {
                WriteFamily(db, family, added);
                db.CommitTran();
            } catch (...) {
                db.RollbackTran();
                throw;
            }
            counts = added;
            ++counts.Families;
        } catch (const TFamilyRefusal& r) {
            report.Refuse(r.Code, "第" + std::to_string(r.Line) + "行（医疗证号" + card + "）", r.Reason);
            ++counts.RefusedFamilies;
        } catch (const std::exception& e) {
            // TFamilyRefusal is not a std::exception and has its own handler above. Failures such
            // as database errors end here, and since they carry no row, the family's first line is
            // given.
            report.Refuse(kRefused, where, SummaryOf(e));
            ++counts.RefusedFamilies;
        }
        // Reached after success and refusal alike, so the next family starts empty.
        rows.clear();
    };
    for (TCsvRecord r; file.Next(r);) {
        if (!rows.empty() && Trim(r.Fields[kCard]) != Trim(rows.front().Fields[kCard])) flush();
        rows.push_back(std::move(r));
        ++done.Records;
        if (progress && done.Records % 1000 == 0) {
            done.Done = file.Position();
            progress(done);
        }
    }
    // The last family has no following card to trigger its flush.
    flush();
    // Reports the end in any case, as the calls above come only at every 1000th record.
    if (progress) progress({file.Size(), file.Size(), done.Records});
    return counts;
}

}  // namespace exchange
