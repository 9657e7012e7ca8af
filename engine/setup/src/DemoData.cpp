// Deterministic demo data: the same seed and scale give the same rows on every machine.
#include "engine/DemoData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "DemoDesk.h"
#include "DemoDiseases.h"
#include "compensation/Compensation.h"
#include "engine/Accounts.h"
#include "engine/Connection.h"
#include "engine/DateText.h"
#include "pinyin/Pinyin.h"

namespace engine {

namespace {

// Fills an empty scheme with demo rows in one transaction. DemoWriter writes the reference rows
// and the households first, then builds the registrations in memory, where they are reckoned and
// put on bills before their rows are inserted. The choices come from one generator seeded by the
// options, so the order of the draws is itself part of the data: a draw added or left out shifts
// what follows it. Admissions and discharges count back from the day of the run. Registrations
// point at household members and bills point at registrations, so each vector must be complete
// before the next step takes addresses in it. SeedDemoData adds the inpatient desk's stays last
// and commits or rolls back the whole.
constexpr int kRegistrationsPerScale = 200;
// Dealt in turn over the seven institutions: at scale 1 the first four get nine households and the
// other three eight. Each institution needs at least one, because MakeRegistrations draws from its
// list and Below(0) would divide by zero.
constexpr int kHouseholdsPerScale = 60;

// Plain 64-bit integer arithmetic instead of the standard library's distributions, whose results
// may differ from one implementation to another. There is a single state, so each call moves on
// the sequence for its later callers.
class Rng {
public:
    // splitmix64; the seed is mixed first so that nearby seeds give unrelated sequences.
    explicit Rng(uint64_t seed) : s_(Mix(seed + 0x1234567ull)) {}
    // The step is odd, so the state passes through all 2^64 values before it repeats; the unsigned
    // addition wraps by definition.
    uint64_t Next() { return Mix(s_ += 0x9E3779B97F4A7C15ull); }
    // Gives 0 to n-1, and n must be positive: 0 divides by zero, and a negative n turns into a
    // huge unsigned divisor. The remainder favours low numbers slightly, which does not matter for
    // ranges as small as these.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Both ends are included: Between(2, 5) is 2 + Below(4), so 2, 3, 4 or 5.
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // Percent(30) is true for the draws 0 to 29. It uses up one draw whatever the answer, so where
    // it stands behind a && the draw happens only if the left side holds.
    bool Percent(int p) { return Below(100) < p; }
    // The length comes from the array's type, so a longer table changes which entries are picked
    // but not how many draws are made. The result refers to the table's own entry, whose address
    // MakeStay keeps.
    template <class T, size_t N> const T& Pick(const T (&a)[N]) { return a[Below(static_cast<int>(N))]; }

private:
    // Each step can be undone (a shift folded in by xor, a multiplication by an odd number), so
    // two different states never give the same output.
    static uint64_t Mix(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t s_;
};

// Each surname is one character of three UTF-8 bytes. MakeHouseholds cuts a child's surname out of
// the head's name by that length, so a two-character surname here would be cut in half.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "胡", "朱",
                                 "高", "林", "何", "郭", "马", "罗", "梁", "宋", "郑", "谢", "韩", "唐", "冯", "董"};
const char* const kMaleNames[] = {"建国", "志强", "德华", "春生", "国平", "海涛", "明",   "伟",   "军",   "永福",
                                  "长青", "家宝", "文斌", "振华", "俊杰", "宏伟", "金山", "有才", "立新", "小虎"};
const char* const kFemaleNames[] = {"秀英", "桂兰", "海燕", "玉兰", "芳",   "丽",   "红梅", "淑珍", "翠花", "美玲",
                                    "春燕", "雪梅", "晓红", "玉梅", "凤英", "婷婷", "秀兰", "桂芳", "小燕", "慧敏"};
const char* const kVillages[] = {"东街村", "西街村", "南湖村", "北山村", "柳树村", "杨庄村",
                                 "石桥村", "河口村", "新华村", "前进村", "王庄村", "李家村"};
// Parallel to kDemoInstitutions: kTowns[org] is the town in the addresses of that institution's
// households, so both lists must keep the same length and order.
const char* const kTowns[] = {"城关镇", "东山镇", "西河乡", "城南街道", "南塘镇", "北岭乡", "城北街道"};
// Taken by position: 0 for the head, 1 for the second member, then 2 for a male and 3 for a female
// child.
const char* const kRelations[] = {"户主", "配偶", "子", "女", "父亲", "母亲", "孙子", "孙女"};

struct Illness {
    const char* Code;
    const char* Name;
    const char* ExpenseKind;
};
// MakeStay replaces childbirth for a man by the entry after it, so the childbirth entry must not
// be the last one, nor be followed by another of the same kind.
const Illness kIllnesses[] = {
    {"J18.9", "肺炎", "21"},       {"I10", "原发性高血压", "21"}, {"E11.9", "2型糖尿病", "21"},
    {"K35.9", "急性阑尾炎", "22"}, {"O80.0", "单胎顺产", "23"},   {"J44.1", "慢性阻塞性肺病急性加重", "21"},
    {"I63.9", "脑梗死", "21"},     {"S72.0", "股骨颈骨折", "29"}, {"K80.2", "胆囊结石", "22"},
    {"N20.0", "肾结石", "21"},     {"A09", "感染性腹泻", "90"},   {"I25.1", "冠状动脉粥样硬化性心脏病", "21"},
};

struct CatalogueItem {
    const char* Code;
    const char* Name;
    const char* Strength;  // Gg: dose and pack size
    const char* Unit;
    double Price;
    const char* FeeType;
};
const CatalogueItem kItems[] = {
    {"X0001", "注射用头孢曲松钠", "1g/支", "支", 12.5, "01"},
    {"X0002", "阿莫西林胶囊", "0.25g*24粒", "盒", 8.6, "01"},
    {"X0003", "0.9%氯化钠注射液", "250ml", "瓶", 3.2, "01"},
    {"X0004", "硝苯地平缓释片", "10mg*30片", "盒", 15.8, "01"},
    {"X0005", "胰岛素注射液", "400单位/10ml", "支", 46.0, "01"},
    {"Z0001", "复方丹参滴丸", "27mg*180丸", "瓶", 24.5, "02"},
    {"Z0002", "板蓝根颗粒", "10g*20袋", "包", 11.0, "02"},
    {"C0001", "中药饮片", "副", "副", 18.3, "03"},
    {"J0001", "血常规", "项", "次", 20.0, "04"},
    {"J0002", "胸部X线摄影", "次", "次", 65.0, "04"},
    {"J0003", "彩色多普勒超声", "部位", "次", 120.0, "04"},
    {"L0001", "静脉输液", "组", "次", 6.0, "05"},
    {"L0002", "一级护理", "日", "日", 18.0, "05"},
    {"S0001", "阑尾切除术", "例", "例", 900.0, "06"},
    {"S0002", "顺产接生", "例", "例", 600.0, "06"},
    {"B0001", "普通病房床位费", "日", "日", 25.0, "07"},
    {"M0001", "一次性输液器", "套", "套", 2.5, "08"},
    {"M0002", "医用棉签", "包", "包", 1.2, "08"},
};
// Written to the catalogue only (the stays draw from kItems), so that a search finds more.
const CatalogueItem kMoreItems[] = {
    {"X0006", "盐酸左氧氟沙星注射液", "0.2g/100ml", "瓶", 18.6, "01"},
    {"X0007", "5%葡萄糖注射液", "250ml", "瓶", 3.5, "01"},
    {"X0008", "奥美拉唑肠溶胶囊", "20mg*14粒", "盒", 9.8, "01"},
    {"X0009", "阿司匹林肠溶片", "100mg*30片", "盒", 6.5, "01"},
    {"X0010", "盐酸氨溴索注射液", "15mg/2ml", "支", 4.2, "01"},
    {"X0011", "注射用青霉素钠", "80万单位", "支", 1.1, "01"},
    {"Z0003", "双黄连口服液", "10ml*10支", "盒", 16.0, "02"},
    {"Z0004", "血塞通注射液", "250mg/5ml", "支", 9.4, "02"},
    {"J0004", "尿常规", "项", "次", 10.0, "04"},
    {"J0005", "肝功能检查", "项", "次", 45.0, "04"},
    {"J0006", "心电图", "次", "次", 25.0, "04"},
    {"J0007", "头颅CT平扫", "次", "次", 180.0, "04"},
    {"L0003", "二级护理", "日", "日", 10.0, "05"},
    {"L0004", "雾化吸入", "次", "次", 8.0, "05"},
    {"L0005", "换药", "次", "次", 12.0, "05"},
    {"S0003", "剖宫产术", "例", "例", 1500.0, "06"},
    {"B0002", "重症监护床位费", "日", "日", 120.0, "07"},
    {"M0003", "一次性注射器", "支", "支", 0.8, "08"},
};
// Every FeeType used in the item lists needs an entry here: WriteRegistration looks up the
// category's name in this table and would otherwise be left with a null name. The two four-digit
// codes are written as categories, but no item in the lists belongs to them.
const char* const kFeeTypes[][2] = {{"01", "西药费"},     {"02", "中成药费"},  {"03", "中草药费"}, {"04", "检查费"},
                                    {"05", "治疗费"},     {"06", "手术费"},    {"07", "床位费"},   {"08", "材料费"},
                                    {"0101", "抗菌药物"}, {"0401", "影像检查"}};
// MakeHouseholds draws with a fixed Below(5), so a sixth entry would not be drawn until that
// number is changed too.
const char* const kProperties[][2] = {
    {"01", "五保户"}, {"02", "低保户"}, {"03", "贫困户"}, {"04", "军烈属"}, {"05", "独生子女户"}};
// FormulaOf picks the first three by position, so new formulas belong at the end.
const char* const kFormulas[][2] = {{"GS01", "普通住院按比例补偿"},
                                    {"GS02", "单病种定额补偿"},
                                    {"GS03", "正常分娩定额补偿"},
                                    {"GS04", "重大疾病补充补偿"}};
// "0" stands twice, so it is drawn two times in six and each other value once in six; the empty
// text is one of the values.
const char* const kLimitDefs[] = {"0", "115000", "23000", "", "0", "120000"};
constexpr const char* kChildbirthKind = "23";  // ExpenseKind 正常分娩住院

// The formula of a compensation category: single-disease and childbirth stays have their fixed
// payments, every other stay the ordinary ratio.
const char* FormulaOf(const std::string& expenseKind)
{
    // Of the kinds in kIllnesses only "22" and "23" leave the ordinary formula; "21", "29" and
    // "90" fall through to GS01.
    if (expenseKind == "22") return kFormulas[1][0];
    if (expenseKind == kChildbirthKind) return kFormulas[2][0];
    return kFormulas[0][0];
}

// A person as the registrations need it later. Card and IDNo together identify the member; Card
// alone is shared by the household.
struct Member {
    std::string Card;
    int IDNo;
    std::string Name, Sex, Relation, Address, AreaCode, HouseHolder, HomeProperty;
    TDate Birth;
};

struct Household {
    std::vector<Member> Members;
};

// A null Item is an article outside the catalogue; ItemCode, FeeType and the fallbacks in MakeStay
// and WriteRegistration then supply its code, category, name, unit and price. KnockOff is the
// total after the second review and already contains KnockOff1.
struct FeeItem {
    int FeeNo;
    const CatalogueItem* Item;
    double Num, Fee, CanFreeFee, KnockOff1 = 0, KnockOff = 0;
    std::string IfPass;
    bool Drawn = false;  // IfPass as first drawn, on which the review's draws depend
    TDate UseDate;
    std::string Approval;  // o_CbZyBxTpb.Status, empty for none
};

// Decides the dates, the tables and the bill of a stay. InHospital has no discharge and no
// settlement, Unbilled keeps BillNo 0, Billed and Archived are put on bills by NumberBills, and
// only Archived goes to the s_ tables.
enum class Stage { InHospital, Unbilled, Billed, Archived };

// Filled in stages: MakeRegistrations and MakeStay set the stay and its items, ReckonCompensations
// sets Reckoned and Free, NumberBills sets the bill and the items' deductions. WriteRegistration
// reads them all, so it must come last.
struct Registration {
    int Org;
    // Points into households_, which must not change once registrations exist.
    const Member* Who;
    int DiagNo, InHosCount;
    Stage State;
    TDate InDate, OutDate;
    const Illness* Ill;
    std::string Doctor, Inputer, InputerName, PatientNo, LimitDef, Formula, InterfaceIn;
    std::vector<FeeItem> Items;
    double Total = 0, CanFree = 0, Free = 0, Ke = 0, Mz = 0;
    compensation::Reckoning Reckoned;  // of a discharged stay
    std::string BillStatus;
    int64_t BillNo = 0;
};

// To whole cents, halves away from zero. It removes the tail that binary fractions leave: 3.2 * 3
// comes out a little above 9.6 and is stored as 9.6.
double Money(double v) { return std::round(v * 100.0) / 100.0; }

TDate Plus(TDate d, int days) { return TDate{d.Days + days}; }

int Year(TDate d)
{
    int year, month, day;
    DecodeDate(d, year, month, day);
    return year;
}

Variant DateValue(TDate d) { return Variant(IsoDateText(d)); }
// An empty Variant where there is no date, so that the zero OutDate of a stay still in hospital is
// never written as a day.
Variant OptionalDate(bool present, TDate d) { return present ? DateValue(d) : Variant(); }

std::string PersonName(Rng& rng, bool male)
{
    return std::string(rng.Pick(kSurnames)) + (male ? rng.Pick(kMaleNames) : rng.Pick(kFemaleNames));
}

// Builds and writes one set of demo data. Run is meant to be called once per object: a second call
// would add to the same vectors and write the earlier registrations again.
class DemoWriter {
public:
    // Keeps references to the connection and the options, which must outlive the writer. Today is
    // read once, so a run that passes midnight still counts its dates from one day.
    DemoWriter(Connection& db, const DemoOptions& o) : db_(db), options_(o), rng_(o.Seed), today_(Date()) {}

    DemoCounts Run()
    {
        WriteReference();
        MakeHouseholds();
        MakeRegistrations();
        // Makes no draws, so its place among the steps does not alter the random data; it only has
        // to come before the rows are written, because they carry its amounts.
        ReckonCompensations();
        // Has to run before the loop below: each registration is inserted once, complete with its
        // bill number, status and deductions, and is not updated afterwards.
        NumberBills();
        int64_t done = 0;
        const int64_t total = static_cast<int64_t>(regs_.size());
        for (const auto& r : regs_) {
            WriteRegistration(r, r.State == Stage::Archived ? "s" : "o");
            // Reports after each 2000 registrations and after the last: scale 1 reports once, at
            // 200, and scale 50 five times, from 2000 to 10000. Without a callback the left side
            // is false and done is not counted. The callback runs inside the open transaction, so
            // an exception from it undoes the seeding.
            if (options_.Progress && (++done % 2000 == 0 || done == total)) options_.Progress(done, total);
        }
        WriteBills();
        return counts_;
    }

private:
    void Exec(const std::string& sql, std::initializer_list<Variant> values)
    {
        std::vector<Variant> v(values);
        db_.ExecNative(sql, v);
    }

    // The user with its password and its role, which grants `subSysCode`.
    void AddUser(const DemoUser& u, const char* subSysCode)
    {
        // Only the salt and the key derived from the password go into h_User, not the password.
        const StoredPassword password = MakeStoredPassword(std::string("demo") + u.UserCode);
        Exec("insert into h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) values(?,?,?,?,?)",
             {u.UserCode, u.UserName, kDemoOrgCode, password.Salt, password.KeyHash});
        // The role is written along with its user, so each demo user needs a role code of its own;
        // two users sharing one would write the role's row twice.
        Exec("insert into h_Role(RoleCode, RoleName, RightParam) values(?,?,?)", {u.Role, u.RoleName, u.RightParam});
        // No column list here, nor in the other short inserts: the values follow the order of the
        // table's columns, so a column added to the schema has to be added here too.
        Exec("insert into r_UserRights values(?,?)", {u.UserCode, u.Role});
        Exec("insert into r_RoleItem values(?,?,?,?)", {u.Role, subSysCode, u.RightCode, u.IsBillAll});
    }

    void WriteReference()
    {
        for (const auto& org : kDemoInstitutions)
            Exec("insert into p_Ylfwdw(OrgCode,OrgName,AreaCode,OrgLevel,BankName,BankAccountName,BankAccountNo) "
                 "values(?,?,?,?,?,?,?)",
                 {org.OrgCode, org.OrgName, org.AreaCode, org.Level, kDemoBankName, org.OrgName,
                  std::string("6228") + org.OrgCode});
        // Run in 2026 this writes the years 2023 to 2026 with three levels each, twelve rows. The
        // oldest stay begins at most 700 + 1 + 18 = 719 days back, which reaches no further than
        // the second year before this one, so the rules cover each stay drawn here.
        for (int year = Year(today_) - kDemoRuleYears + 1; year <= Year(today_); ++year)
            for (const auto& rule : kDemoRules)
                Exec("insert into p_ZyBcFa(BcYear,OrgLevel,Deductible,Ratio,Cap) values(?,?,?,?,?)",
                     {year, rule.Level, rule.Deductible, rule.Ratio, rule.Cap});
        for (const auto& p : kProperties) Exec("insert into p_HomeProperty values(?,?)", {p[0], p[1]});
        for (const auto list : {std::span<const CatalogueItem>(kItems), std::span<const CatalogueItem>(kMoreItems)})
            for (const auto& i : list) AddCatalogueItem(i);
        // X0099 is in the catalogue, while X0098, the code ItemCode gives to items without an
        // entry, must stay out of it.
        AddCatalogueItem({"X0099", "一次性吸氧管", "根", "根", 3.0, "08"});
        for (const DemoDisease& d : DemoDiseases())
            Exec("insert into p_Jbzd(IllCode,IllName,PyCode) values(?,?,?)",
                 {d.Code, d.Name, pinyin::Initials(d.Name)});
        // "2" marks the category that is not reimbursed. ReckonedItems tests the same constant, so
        // the table and the reckoned amounts agree.
        for (const auto& f : kFeeTypes)
            Exec("insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values(?,?,?)",
                 {f[0], f[1], std::string(f[0]) == kDemoNotReimbursedType ? "2" : "1"});
        for (const auto& f : kFormulas) Exec("insert into p_ZyBxGs values(?,?)", {f[0], f[1]});
        Exec("insert into r_SubSysInfo values(?,?)", {kDemoSubSysCode, "新型农村合作医疗"});
        Exec("insert into r_SubSysInfo values(?,?)", {"2", "门诊统筹"});
        Exec("insert into r_SubSysInfo values(?,?)", {kDemoReviewSubSysCode, "住院报销审核"});
        for (const auto& u : kDemoUsers) AddUser(u, kDemoSubSysCode);
        for (const auto& u : kDemoReviewers) AddUser(u, kDemoReviewSubSysCode);
        Exec("insert into r_SubSysInfo values(?,?)", {kDemoDeskSubSysCode, "住院登记结算"});
        for (const auto& u : kDemoDeskUsers) AddUser(u, kDemoDeskSubSysCode);
        // A second role for the clerk, beside the R01 that AddUser gave; this one carries the
        // administration of users.
        Exec("insert into r_UserRights values(?,?)", {kDemoClerk.UserCode, kAdministratorRole});
        for (const char* org : kDemoRestrictedGranted)
            Exec("insert into r_BillCheckList values(?,?,?,?,?)",
                 {kDemoRestrictedClerk.Role, kDemoRestrictedClerk.RightCode, kDemoSubSysCode, org, "1"});
        // An explicit refusal, unlike the institutions 320104 and 320201 to 320203, which have no
        // row at all: the data holds both cases.
        Exec("insert into r_BillCheckList values(?,?,?,?,?)",
             {kDemoRestrictedClerk.Role, kDemoRestrictedClerk.RightCode, kDemoSubSysCode, kDemoRestrictedRefused, "0"});
        // Inserts a name only where SysObjects does not have it yet, so a procedure already listed
        // keeps its single row. The name is bound twice, once for the row and once for the test.
        for (const char* proc : {kFeeProcedure, kArchiveFeeProcedure})
            Exec(
                "insert into SysObjects(name,xtype) select ?,'P' where not exists (select 1 from SysObjects where name=?)",
                {proc, proc});
    }

    void AddCatalogueItem(const CatalogueItem& i)
    {
        Exec("insert into p_BxXm(ItemCode,ItemName,Gg,Unit,Price,FeeTypeCode,PyCode) values(?,?,?,?,?,?,?)",
             {i.Code, i.Name, i.Strength, i.Unit, i.Price, i.FeeType, pinyin::Initials(i.Name)});
    }

    // Every member is enrolled in the years of the rules; the last household of each
    // institution did not renew for this year.
    void Enrol(const Member& m, bool renewed)
    {
        // In 2026 a renewed member gets 2023 to 2026, a member who did not renew 2023 to 2025.
        for (int year = Year(today_) - kDemoRuleYears + 1; year <= Year(today_) - (renewed ? 0 : 1); ++year)
            Exec("insert into p_CbNhCbNd(CoopMedCode,IDNo,CbYear) values(?,?,?)", {m.Card, m.IDNo, year});
    }

    void MakeHouseholds()
    {
        const int orgs = static_cast<int>(std::size(kDemoInstitutions));
        // One list for each institution, under the same index as in kDemoInstitutions.
        households_.resize(static_cast<size_t>(orgs));
        int serial = 0;
        for (int h = 0; h < kHouseholdsPerScale * options_.Scale; ++h) {
            int org = h % orgs;
            const DemoInstitution& inst = kDemoInstitutions[org];
            Household hh;
            char card[32];
            // The serial number runs on across the institutions, so it is unique by itself: the
            // first cards are 320101000001 and 320102000002.
            std::snprintf(card, sizeof card, "%s%06d", inst.OrgCode, ++serial);
            std::string village = rng_.Pick(kVillages);
            std::string address = std::string(kTowns[org]) + village + std::to_string(rng_.Between(1, 12)) + "组";
            char area[32];
            std::snprintf(area, sizeof area, "%s%03d", inst.OrgCode, rng_.Between(1, 20));
            std::string property;
            // About a third of the households have a property, and about one in ten (35% of 30%)
            // has two codes joined by a comma, such as "02,04". The further draws are made only
            // when the first one hits.
            if (rng_.Percent(35)) {
                property = kProperties[rng_.Below(5)][0];
                if (rng_.Percent(30)) property += std::string(",") + kProperties[rng_.Below(5)][0];
            }
            int size = rng_.Between(2, 5);
            int headYear = rng_.Between(1940, 1985);
            for (int m = 0; m < size; ++m) {
                Member mem;
                mem.Card = card;
                mem.IDNo = m + 1;
                bool male = m == 0 ? rng_.Percent(80) : rng_.Percent(50);
                mem.Sex = male ? "男" : "女";
                // The second member gets a surname of its own; the later ones take the head's, the
                // first three bytes of the name, which are one character in UTF-8. The head must
                // therefore already be in hh.Members.
                mem.Name = m == 0 ? PersonName(rng_, male)
                                  : std::string(m == 1 ? rng_.Pick(kSurnames) : hh.Members[0].Name.substr(0, 3)) +
                                        (male ? rng_.Pick(kMaleNames) : rng_.Pick(kFemaleNames));
                mem.Relation = m == 0 ? kRelations[0] : m == 1 ? kRelations[1] : (male ? kRelations[2] : kRelations[3]);
                // The spouse is born from three years before to five years after the head, a child
                // 20 to 35 years after: a head of 1985 has children born from 2005 to 2020.
                int year = m == 0   ? headYear
                           : m == 1 ? headYear + rng_.Between(-3, 5)
                                    : headYear + rng_.Between(20, 35);
                year = std::min(year, 2023);
                // Days stop at 28, so each drawn date exists in every month, February included.
                mem.Birth = EncodeDate(year, rng_.Between(1, 12), rng_.Between(1, 28));
                mem.Address = address;
                mem.AreaCode = area;
                mem.HomeProperty = property;
                hh.Members.push_back(mem);
            }
            for (auto& mem : hh.Members) mem.HouseHolder = hh.Members[0].Name;
            // False for the last seven values of h, which are one household for each institution
            // because they are dealt in turn: at scale 1 those are 53 to 59, since 53 + 7 is no
            // longer below 60.
            const bool renewed = h + orgs < kHouseholdsPerScale * options_.Scale;
            for (const auto& mem : hh.Members) {
                // Only the head's row carries the address; the other members get an empty text. In
                // memory each member keeps it, and WriteRegistration prints it on the settlement
                // whoever the patient is.
                Exec("insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Address,isHouseHolder,HomeProperty,Sex,BirthDay,"
                     "RelationName) values(?,?,?,?,?,?,?,?,?)",
                     {mem.Card, mem.IDNo, mem.Name, mem.IDNo == 1 ? mem.Address : Variant(""),
                      mem.IDNo == 1 ? "1" : "2", mem.HomeProperty, mem.Sex, DateValue(mem.Birth), mem.Relation});
                Enrol(mem, renewed);
            }
            households_[static_cast<size_t>(org)].push_back(std::move(hh));
        }
    }

    // Of 100 stays about 10 are in hospital, 30 unbilled, 45 billed and 15 archived. For index 2,
    // which is 320103, the billed ones become archived too, so about 60 are. That index must
    // follow the institution if kDemoInstitutions is reordered.
    Stage PickStage(int org)
    {
        int roll = rng_.Below(100);
        Stage s = roll < 10   ? Stage::InHospital
                  : roll < 40 ? Stage::Unbilled
                  : roll < 85 ? Stage::Billed
                              : Stage::Archived;
        // 320103's bills have all been archived: its series continues from the archive alone.
        if (s == Stage::Billed && org == 2) s = Stage::Archived;
        return s;
    }

    void MakeRegistrations()
    {
        const int total = kRegistrationsPerScale * options_.Scale;
        // diagNos counts a member's registrations at one institution and completes the key the
        // rows share (institution, card, member, number); stays counts the member's stays over all
        // institutions. Both start at 1, since a new map entry is 0 before the increment.
        std::map<std::string, int> diagNos, stays;
        std::set<std::string> inHospital;  // a member is in hospital at one place at a time
        for (int k = 0; k < total; ++k) {
            // The login institution gets 30% of the registrations; the other six share the rest
            // evenly, about 12% each.
            int org = rng_.Percent(30) ? 0 : rng_.Between(1, static_cast<int>(std::size(kDemoInstitutions)) - 1);
            const auto& hs = households_[static_cast<size_t>(org)];
            const Household& hh = hs[static_cast<size_t>(rng_.Below(static_cast<int>(hs.size())))];
            const Member& who = hh.Members[static_cast<size_t>(rng_.Below(static_cast<int>(hh.Members.size())))];
            Registration r;
            r.Org = org;
            r.Who = &who;
            std::string member = who.Card + "/" + std::to_string(who.IDNo);
            r.DiagNo = ++diagNos[std::string(kDemoInstitutions[org].OrgCode) + "/" + member];
            r.InHosCount = ++stays[member];
            r.State = PickStage(org);
            // A second stay drawn as in hospital for the same member becomes an unbilled one. This
            // must be settled before MakeStay, whose dates and draws depend on the state.
            if (r.State == Stage::InHospital && !inHospital.insert(member).second) r.State = Stage::Unbilled;
            MakeStay(r, k);
            // The vector may move its elements as it grows, so nothing may keep a pointer to a
            // registration before this loop has ended; the reckoning and the bills take theirs
            // afterwards.
            regs_.push_back(std::move(r));
        }
    }

    void MakeStay(Registration& r, int serial)
    {
        r.Ill = &rng_.Pick(kIllnesses);
        if (r.Who->Sex == "男" && std::string(r.Ill->ExpenseKind) == kChildbirthKind)
            ++r.Ill;  // no childbirth for a man
        int days = rng_.Between(2, 18);
        // Days since discharge, older the further the stay has come. One draw is made in each
        // state, even for a stay in hospital, which does not use it.
        int back = r.State == Stage::Archived ? rng_.Between(200, 700)
                   : r.State == Stage::Billed ? rng_.Between(20, 200)
                                              : rng_.Between(0, 40);
        if (r.State == Stage::InHospital) {
            r.InDate = rng_.Percent(20) ? today_ : Plus(today_, -rng_.Between(1, 12));
            r.OutDate = TDate{0};
        } else {
            bool outToday = r.State == Stage::Unbilled && rng_.Percent(12);
            // The extra day keeps an ordinary discharge before today: a draw of 0 means yesterday,
            // so only outToday gives today. Billed stays end 21 to 201 days ago and archived ones
            // 201 to 701.
            r.OutDate = outToday ? today_ : Plus(today_, -back - 1);
            r.InDate = Plus(r.OutDate, -days);
            if (outToday && rng_.Percent(25)) r.InDate = today_;  // admitted and discharged the same day
        }
        r.Doctor = PersonName(rng_, rng_.Percent(60));
        const DemoUser& inputer = rng_.Percent(70) ? kDemoClerk : kDemoRestrictedClerk;
        r.Inputer = inputer.UserCode;
        r.InputerName = inputer.UserName;
        char no[32];
        std::snprintf(no, sizeof no, "ZY%07d", serial + 1);
        r.PatientNo = no;
        r.LimitDef = rng_.Pick(kLimitDefs);
        const bool unknownFormula = rng_.Percent(5);
        if (!unknownFormula) rng_.Below(3);  // the draw of the former formula, so that each seed keeps its stays
        r.Formula = unknownFormula ? "GS99" : FormulaOf(r.Ill->ExpenseKind);  // GS99: not in p_ZyBxGs
        r.InterfaceIn = rng_.Percent(40) ? "1" : "2";
        int items = rng_.Between(3, 8);
        // For a patient still in hospital the days from admission up to and including today, at
        // least 1: admitted today gives 1, and every item is then used today.
        int stayDays = r.State == Stage::InHospital ? std::max(1, today_.Days - r.InDate.Days + 1) : days + 1;
        for (int i = 0; i < items; ++i) {
            FeeItem f;
            f.FeeNo = i + 1;
            f.Item = &kItems[static_cast<size_t>(rng_.Below(static_cast<int>(std::size(kItems))))];
            if (rng_.Percent(4)) f.Item = nullptr;  // an item missing from the catalogue
            // The price of an item without a catalogue entry; WriteRegistration writes the same
            // 4.8, so the row's price times its number still gives its fee.
            double price = f.Item ? f.Item->Price : 4.8;
            f.Num = rng_.Between(1, 10);
            f.Fee = Money(price * f.Num);
            // Provisional: SettleItems sets IfPass and CanFreeFee anew from these values, and
            // Drawn keeps the first answer for the draws in ApplyReview.
            f.IfPass = rng_.Percent(85) ? "1" : "2";
            f.Drawn = f.IfPass == "1";
            f.CanFreeFee = f.IfPass == "1" ? f.Fee : 0.0;
            f.UseDate = Plus(r.InDate, rng_.Below(stayDays));
            // About 6 items in 100 get approval "3", 2 get "1" and 2 get "2"; only "3" counts in
            // the reckoning.
            if (rng_.Percent(10)) f.Approval = rng_.Percent(60) ? "3" : (rng_.Percent(50) ? "1" : "2");
            r.Total += f.Fee;
            r.Items.push_back(f);
        }
        r.Total = Money(r.Total);
        // After the loop, because an approval also counts for items of the same code drawn
        // earlier, and before Ke, which is 5% of the CanFree set here.
        SettleItems(r);
        rng_.Below(35);  // the draw of the former fixed-rate compensation, so that each seed keeps its stays
        r.Ke = rng_.Percent(20) ? Money(r.CanFree * 0.05) : 0.0;
        r.Mz = rng_.Percent(30) ? Money(rng_.Between(20, 300)) : 0.0;
    }

    // The scheme's reckoning of every discharged stay, member by member in discharge order, so
    // that each sees the compensations of the member's earlier stays of its year.
    void ReckonCompensations()
    {
        std::vector<Registration*> discharged;
        for (auto& r : regs_)
            if (r.State != Stage::InHospital) discharged.push_back(&r);
        // Institution and DiagNo decide between stays of one member discharged on the same day. No
        // two stays then compare equal, so the result does not depend on how std::sort treats
        // ties.
        auto order = [](const Registration* r) {
            return std::tuple(r->Who->Card, r->Who->IDNo, r->OutDate.Days,
                              std::string(kDemoInstitutions[r->Org].OrgCode), r->DiagNo);
        };
        std::sort(discharged.begin(), discharged.end(), [&](auto* a, auto* b) { return order(a) < order(b); });
        std::map<std::tuple<std::string, int, int>, double> paid;  // by member and year
        for (Registration* r : discharged) {
            // Each level in kDemoInstitutions needs its rule in kDemoRules, since the pointer is
            // used without a test. 320104 has level "2", so its stays are reckoned with a
            // deductible of 300 and a ratio of 0.70.
            const DemoRule* rule = nullptr;
            for (const auto& candidate : kDemoRules)
                if (std::string(candidate.Level) == kDemoInstitutions[r->Org].Level) rule = &candidate;
            // The discharge decides the year: stays ending on 28 December and 3 January do not
            // count towards each other. A new key starts at 0, and the reference lets the addition
            // below reach the map, where the member's next stay finds it.
            double& earlier = paid[{r->Who->Card, r->Who->IDNo, Year(r->OutDate)}];
            r->Reckoned = compensation::Reckon({rule->Deductible, rule->Ratio, rule->Cap}, ReckonedItems(*r), earlier);
            r->Free = r->Reckoned.Amount;
            earlier += r->Free;
        }
    }

    // As the reckoning reads them from the database: an approval counts for every item of its code.
    static std::vector<compensation::Item> ReckonedItems(const Registration& r)
    {
        // Collected in a pass of its own, so that an approval also reaches items listed before it.
        // Items without a catalogue entry share the code X0098, so one approval among them counts
        // for all of them in the stay.
        std::vector<std::string> approved;
        for (const auto& f : r.Items)
            if (f.Approval == "3") approved.push_back(ItemCode(f));
        std::vector<compensation::Item> items;
        for (const auto& f : r.Items) {
            const std::string type = FeeType(f);
            items.push_back({type, f.Fee, f.CanFreeFee,
                             std::find(approved.begin(), approved.end(), ItemCode(f)) != approved.end(),
                             type != kDemoNotReimbursedType});
        }
        return items;
    }

    // Each item's IfPass and CanFreeFee as the scheme's definition has them (a special approval
    // counts in full, a category not reimbursed counts nothing), and the stay's CanFreeFee their
    // sum: the lists, the fee lists, the forms and the reckoning then tell one story.
    static void SettleItems(Registration& r)
    {
        // Built in full before the loop overwrites any CanFreeFee, and in the order of r.Items, so
        // the index fits both. ReckonCompensations calls ReckonedItems again later and then gets
        // the settled amounts.
        const std::vector<compensation::Item> items = ReckonedItems(r);
        r.CanFree = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            FeeItem& f = r.Items[i];
            f.CanFreeFee = compensation::ItemReimbursable(items[i]);
            // Follows the amount and replaces the drawn value: an item first drawn "1" turns to
            // "2" when nothing of it is reimbursable.
            f.IfPass = f.CanFreeFee > 0 ? "1" : "2";
            r.CanFree += f.CanFreeFee;
        }
        r.CanFree = Money(r.CanFree);
    }

    // This code must be in no catalogue list, and the category below must be one of kFeeTypes so
    // that its name is found.
    static std::string ItemCode(const FeeItem& f) { return f.Item ? f.Item->Code : "X0098"; }
    static std::string FeeType(const FeeItem& f) { return f.Item ? f.Item->FeeType : "08"; }

    // Bills of 2 to 6 registrations of one institution in discharge order; archived bills take
    // the low numbers of each series, working bills follow, the oldest five of them one in each
    // status, from furthest in review to just made.
    void NumberBills()
    {
        // Repeated entries are weights: "1" comes up three times in eleven, the other four
        // statuses twice each.
        const char* const statuses[] = {"1", "1", "1", "2", "2", "3", "3", "4", "4", "9", "9"};
        const char* const oneOfEach[] = {"4", "3", "9", "2", "1"};
        // The last number given in each institution's series. It lives across both stages, so an
        // institution with three archived bills starts its working bills at 4; swapping the stages
        // would give the archive the high numbers.
        std::map<int, int64_t> next;
        for (Stage stage : {Stage::Archived, Stage::Billed}) {
            for (int org = 0; org < static_cast<int>(std::size(kDemoInstitutions)); ++org) {
                std::vector<Registration*> list;
                for (auto& r : regs_)
                    if (r.State == stage && r.Org == org) list.push_back(&r);
                // Stays discharged on the same day keep the order in which they were made, so the
                // make-up of the bills does not depend on the library's sorting.
                std::stable_sort(list.begin(), list.end(),
                                 [](auto* a, auto* b) { return a->OutDate.Days < b->OutDate.Days; });
                size_t made = 0;
                for (size_t i = 0; i < list.size(); ++made) {
                    // The last bill takes what is left, which may be a single registration: seven
                    // stays with draws of 4 and 5 make bills of 4 and 3.
                    size_t n = std::min(list.size() - i, static_cast<size_t>(rng_.Between(2, 6)));
                    // A working bill draws its status even when the next line replaces it, so the
                    // fixed statuses of the first five do not change the number of draws.
                    const char* status = stage == Stage::Archived ? "4" : rng_.Pick(statuses);
                    if (stage == Stage::Billed && made < std::size(oneOfEach)) status = oneOfEach[made];
                    Bill bill{org, ++next[org], status, {}};
                    for (size_t k = 0; k < n; ++k) {
                        list[i + k]->BillNo = bill.No;
                        list[i + k]->BillStatus = bill.Status;
                        // Makes draws for each item, so the order of bills and of registrations
                        // within them decides which items are struck off.
                        ApplyReview(*list[i + k], bill.Status);
                        bill.Regs.push_back(list[i + k]);
                    }
                    (stage == Stage::Archived ? archivedBills_ : bills_).push_back(std::move(bill));
                    i += n;
                }
            }
        }
    }

    // As the review leaves them: the first review's amounts struck off, carried to the second
    // review when the first passes, and the second's added to them.
    void ApplyReview(Registration& r, const std::string& status)
    {
        // Only bills past the first review have deductions; for the other statuses both amounts
        // stay 0 and no draw is made.
        if (status != "3" && status != "4") return;
        for (auto& f : r.Items) {
            // Draws as ever, so that each seed keeps its bills; only what counts is struck off.
            if (f.Drawn && rng_.Percent(25) && f.CanFreeFee > 0) f.KnockOff1 = Money(f.CanFreeFee * 0.1);
            // The second review starts from the first one's amount: an item of 46.00 struck off in
            // both has 4.60 here and 4.60 + 2.30 = 6.90 after the second. If the second strikes
            // nothing, the first amount stands in both.
            f.KnockOff = f.KnockOff1;
            if (status == "4" && f.Drawn && rng_.Percent(20) && f.CanFreeFee > 0)
                f.KnockOff = Money(f.KnockOff1 + f.CanFreeFee * 0.05);
        }
    }

    // Its number is unique only within the institution's series. Regs points into regs_, which
    // must not grow any more.
    struct Bill {
        int Org;
        int64_t No;
        std::string Status;
        std::vector<Registration*> Regs;
    };

    // Into the working tables (`p` "o") or the archive tables ("s").
    void WriteRegistration(const Registration& r, const std::string& p)
    {
        const DemoInstitution& inst = kDemoInstitutions[r.Org];
        const Member& m = *r.Who;
        bool out = r.State != Stage::InHospital;
        bool billed = r.BillNo > 0;
        // Status "4" has passed both reviews, so it fills the first review's columns too. The
        // review dates lie 10 and 20 days after discharge; a billed stay ended at least 21 days
        // ago, so neither is in the future.
        bool review1 = r.BillStatus == "3" || r.BillStatus == "4";
        bool review2 = r.BillStatus == "4";
        double knock1 = 0, knock = 0;
        for (const auto& f : r.Items) {
            knock1 += f.KnockOff1;
            knock += f.KnockOff;
        }
        // Whole years of 365 days, not below 0. An age of 0 is given in months of 30 days, at
        // least 1: a child admitted 200 days after birth is 200 / 30 = 6 months old.
        int age = std::max(0, (r.InDate.Days - m.Birth.Days) / 365);
        bool infant = age == 0;
        // In the order of the insert's 43 columns, so a value added here needs its column and its
        // placeholder at the same position. Without a review its checker, date and remark stay
        // empty but its amount is 0; with one the amount is CanFree less the items' deductions.
        Variant reg[] = {inst.OrgCode,
                         m.Card,
                         m.IDNo,
                         r.DiagNo,
                         inst.OrgCode,
                         inst.OrgName,
                         m.Name,
                         m.HouseHolder,
                         m.Sex,
                         infant ? std::max(1, (r.InDate.Days - m.Birth.Days) / 30) : age,
                         infant ? "月" : "岁",
                         DateValue(r.InDate),
                         OptionalDate(out, r.OutDate),
                         out ? Variant(r.OutDate.Days - r.InDate.Days) : Variant(),
                         OptionalDate(out, r.OutDate),
                         r.PatientNo,
                         r.InHosCount,
                         r.Ill->Code,
                         r.Ill->Name,
                         r.Doctor,
                         r.Total,
                         r.CanFree,
                         out ? Variant(r.Free) : Variant(),
                         r.Ke,
                         r.Ill->ExpenseKind,
                         r.Formula,
                         r.LimitDef,
                         r.Inputer,
                         r.InputerName,
                         r.InterfaceIn,
                         m.AreaCode,
                         review1 ? Variant(kDemoFirstReviewer.UserCode) : Variant(),
                         review1 ? Variant(kDemoFirstReviewer.UserName) : Variant(),
                         review1 ? Variant(Money(r.CanFree - knock1)) : Variant(0.0),
                         review1 ? DateValue(Plus(r.OutDate, 10)) : Variant(),
                         review1 ? Variant("一审通过") : Variant(),
                         review2 ? Variant(kDemoSecondReviewer.UserCode) : Variant(),
                         review2 ? Variant(kDemoSecondReviewer.UserName) : Variant(),
                         review2 ? Variant(Money(r.CanFree - knock)) : Variant(0.0),
                         review2 ? DateValue(Plus(r.OutDate, 20)) : Variant(),
                         review2 ? Variant("县合管办审核通过") : Variant(),
                         billed ? Variant(inst.OrgCode) : Variant(),
                         billed ? Variant(r.BillNo) : Variant()};
        // The prefix becomes part of the table's name, which cannot be bound as a parameter; Run
        // passes only "o" or "s".
        db_.ExecNative(
            "insert into " + p +
                "_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,"
                "PatientName,HouseHolder,Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,InHosCount,"
                "IllCode,IllName,DoctorName,TotalFee,CanFreeFee,FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,"
                "InputerCode,InputerName,InterfaceIn,AreaCode,CheckerCode1,CheckerName1,CheckOneFee,CheckDate1,"
                "Checkone,CheckerCode,CheckerName,CheckFee,CheckDate,CheckRemark,BillCode,BillNo) values("
                "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            reg);
        // Registrations counts the working tables alone, while FeeItems and Bills count both
        // families together.
        ++(p == "s" ? counts_.ArchivedRegistrations : counts_.Registrations);
        for (const auto& f : r.Items) {
            const std::string type = FeeType(f);
            const char* typeName = nullptr;
            for (const auto& t : kFeeTypes)
                if (t[0] == type) typeName = t[1];
            Variant item[] = {inst.OrgCode,
                              m.Card,
                              m.IDNo,
                              r.DiagNo,
                              f.FeeNo,
                              ItemCode(f),
                              f.Item ? f.Item->Name : "一次性吸痰管",
                              f.IfPass,
                              f.Item ? f.Item->Unit : "根",
                              f.Item ? f.Item->Price : 4.8,
                              f.Num,
                              f.Fee,
                              f.CanFreeFee,
                              type,
                              typeName,
                              DateValue(f.UseDate),
                              DateValue(f.UseDate),
                              f.KnockOff1,
                              f.KnockOff};
            db_.ExecNative("insert into " + p +
                               "_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,ItemName,"
                               "IfPass,Unit,Price,Num,Fee,CanFreeFee,FeeTypeCode,FeeTypeName,YyDate,InputDate,"
                               "KnockOffFee1,KnockOffFee) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           item);
            ++counts_.FeeItems;
            // Written for each approval status, also for "1" and "2", which do not count in the
            // reckoning.
            if (!f.Approval.empty())
                Exec("insert into " + p + "_CbZyBxTpb values(?,?,?,?,?,?)",
                     {inst.OrgCode, m.Card, m.IDNo, r.DiagNo, ItemCode(f), f.Approval});
        }
        // A patient still in hospital has no settlement: the fee items are written, the two
        // settlement tables are not.
        if (!out) return;
        // CanFreeFee is here the reckoning's Reimbursable, not the CanFree that the registration's
        // row carries. HosFee is the total less the MzFee beside it.
        Variant js[] = {inst.OrgCode,
                        m.Card,
                        m.IDNo,
                        r.DiagNo,
                        inst.OrgName,
                        m.HouseHolder,
                        m.Name,
                        m.Sex,
                        DateValue(m.Birth),
                        m.Relation,
                        m.Address,
                        DateValue(r.InDate),
                        DateValue(r.OutDate),
                        r.OutDate.Days - r.InDate.Days,
                        r.PatientNo,
                        r.Ill->Name,
                        r.InHosCount,
                        r.Total,
                        r.Reckoned.Reimbursable,
                        r.Free,
                        r.Mz,
                        Money(r.Total - r.Mz)};
        db_.ExecNative(
            "insert into " + p +
                "_CbZyJsb(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalName,HouseHolder,"
                "PatientName,Sex,BirthDay,RelationName,Address,InDate,OutDate,DayCount,PatientNo,IllName,"
                "InHosCount,Fee,CanFreeFee,FreeFee,MzFee,HosFee) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            js);
        // From the same reckoning as the settlement above, one row for each category it returned.
        for (const auto& c : r.Reckoned.Categories)
            Exec("insert into " + p + "_CbZyJsMxb values(?,?,?,?,?,?,?,?)",
                 {inst.OrgCode, m.Card, m.IDNo, r.DiagNo, c.FeeTypeCode, c.Fee, c.Reimbursable, c.Free});
    }

    void WriteBills()
    {
        for (auto* list : {&archivedBills_, &bills_}) {
            const std::string p = list == &archivedBills_ ? "s" : "o";
            for (const auto& b : *list) WriteBill(b, p);
        }
    }

    // The bill's amounts are summed from its registrations and their items, with the same
    // deductions as in the registrations' rows, and rounded only when written.
    void WriteBill(const Bill& b, const std::string& p)
    {
        double fee = 0, can = 0, check1 = 0, check = 0;
        TDate written{0};
        for (const auto* r : b.Regs) {
            fee += r->Total;
            can += r->CanFree;
            double k1 = 0, k = 0;
            for (const auto& f : r->Items) {
                k1 += f.KnockOff1;
                k += f.KnockOff;
            }
            check1 += r->CanFree - k1;
            check += r->CanFree - k;
            written.Days = std::max(written.Days, r->OutDate.Days);
        }
        // Two days after the bill's last discharge, but not later than today.
        written = TDate{std::min(today_.Days, written.Days + 2)};
        bool review1 = b.Status == "3" || b.Status == "4";
        const DemoInstitution& inst = kDemoInstitutions[b.Org];
        // The first review's amount is filled for "3" and "4", the second's for "4" alone;
        // otherwise they are 0.
        Exec("insert into " + p +
                 "_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,"
                 "CheckFee,CheckStatus,PrincipalName) values(?,?,?,?,?,?,?,?,?,?)",
             {inst.OrgCode, b.No, inst.OrgName, DateValue(written), Money(fee), Money(can),
              review1 ? Money(check1) : 0.0, b.Status == "4" ? Money(check) : 0.0, b.Status, kDemoClerk.UserName});
        ++counts_.Bills;
    }

    Connection& db_;
    const DemoOptions& options_;
    Rng rng_;
    TDate today_;
    std::vector<std::vector<Household>> households_;
    std::vector<Registration> regs_;
    std::vector<Bill> bills_, archivedBills_;
    DemoCounts counts_;
};

}  // namespace

DemoCounts SeedDemoData(Connection& db, const DemoOptions& options)
{
    // Tested before Begin, so a refused scale leaves no transaction to undo.
    if (options.Scale < 1) throw EDatabaseError("demo data: the scale must be at least 1");
    db.Begin();
    try {
        // The counts are those of DemoWriter; the desk's stays added next are not in them.
        DemoCounts counts = DemoWriter(db, options).Run();
        // Inside the same transaction, so the desk's stays and the rest appear together or not at
        // all.
        SeedDeskStays(db);
        db.Commit();
        return counts;
    } catch (...) {
        // Also reached when Commit itself throws. The exception is passed on unchanged after the
        // rollback.
        db.Rollback();
        throw;
    }
}

}  // namespace engine
