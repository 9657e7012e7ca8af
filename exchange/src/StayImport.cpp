/*
 * Imports hospital stays from three CSV files or from a FHIR Bundle, and keeps the table that
 * pairs an institution's own item codes with catalogue codes. Both imports turn their input into
 * TStayRows and hand each one to ImportOne, which has WriteStay write it in a transaction of its
 * own or refuses it into the report, so one bad stay does not stop the rest. The mapping is read
 * once and the fee lines are checked against it before the first stay is written. The CSV import
 * walks its files side by side, so fee and settlement rows must come in the order of their stays.
 */
#include "exchange/StayImport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "desk/uDesk.h"
#include "desk/uDeskRead.h"

namespace exchange {

namespace {

// The enumerators are positions in TCsvRecord::Fields, and the last one is the column count
// TCsvFile is opened with. StayOfClaim fills its records by position in the same order, so a
// column moved here must be moved there too.
enum StayColumn { sOrg, sPatientNo, sCard, sIDNo, sInDate, sIll, sDept, sDoctor, kStayColumns };
enum FeeColumn { fOrg, fPatientNo, fInDate, fCode, fName, fPrice, fNum, fAmount, fDate, kFeeColumns };
enum SettlementColumn { jOrg, jPatientNo, jInDate, jOutDate, kSettlementColumns };

// "ORG|PATIENTNO|INDATE": the stay a row of any of the three files belongs to.
std::string KeyOf(const TCsvRecord& r, int org, int patientNo, int inDate)
{
    // Trimming lets a padded field in one file match the same value in another. The date is
    // compared as text and is not parsed here.
    return Trim(r.Fields[org]) + "|" + Trim(r.Fields[patientNo]) + "|" + Trim(r.Fields[inDate]);
}

// Not derived from std::exception, so ImportOne can catch it apart and report its own code instead
// of the general kRefused.
struct TRefusal {
    std::string Code, Reason;
};

TDate DateField(const std::string& text, const char* caption)
{
    TDate date;
    // The length test insists on padded months and days: "2024-1-5" has eight characters and is
    // refused, whatever TryStrToDate would make of it.
    if (Trim(text).size() != 10 || !TryStrToDate(Trim(text), date))
        throw TRefusal{kMalformed, std::string(caption) + "“" + text + "”不是yyyy-mm-dd格式的日期。"};
    return date;
}

double NumberField(const std::string& text, const char* caption)
{
    double value = 0;
    // A NaN must not get past this point: every comparison with it is false, so the amount check
    // in CheckStay would let it through.
    if (!TryStrToFloat(Trim(text), value) || !std::isfinite(value))
        throw TRefusal{kMalformed, std::string(caption) + "“" + text + "”不是数字。"};
    return value;
}

// A stay's rows: the stay, its fee lines and its settlement, if any.
struct TStayRows {
    TCsvRecord Stay;
    std::vector<TCsvRecord> Fees;
    // Empty means no discharge is known: the stay is then admitted with its fees but not settled.
    std::optional<TCsvRecord> Settlement;
};

using TMapping = std::map<std::pair<std::string, std::string>, std::string>;

// The key holds the institution as well as its item code, because two institutions may use one
// code for different items.
TMapping ReadMapping(IDataCtl& db)
{
    desk::TRows rows(db, " select OrgCode,HisItemCode,ItemCode from p_JgXmDz ");
    TMapping mapping;
    for (rows->First(); !rows->Eof(); rows->Next())
        mapping[{rows.Text("OrgCode"), rows.Text("HisItemCode")}] = rows.Text("ItemCode");
    return mapping;
}

// Collects instead of throwing, so that one run names all the gaps. The set drops repeats, but one
// code under two names gives two entries.
void RequireMapped(const std::vector<TCsvRecord>& fees, const TMapping& mapping, std::set<std::string>& unmapped)
{
    for (const auto& f : fees)
        if (!mapping.count({Trim(f.Fields[fOrg]), Trim(f.Fields[fCode])}))
            unmapped.insert(Trim(f.Fields[fOrg]) + " " + Trim(f.Fields[fCode]) + " " + Trim(f.Fields[fName]));
}

// Reads the fee file through once on its own, a record at a time, so that a missing pair stops the
// import while nothing has been written yet.
void CheckAllMapped(const std::string& fees, TEncoding encoding, const TMapping& mapping)
{
    TCsvFile file(fees, encoding, kFeeColumns);
    std::set<std::string> unmapped;
    for (TCsvRecord r; file.Next(r);) RequireMapped({r}, mapping, unmapped);
    if (!unmapped.empty()) throw EUnmappedItems({unmapped.begin(), unmapped.end()});
}

// The import acts as a clerk of the stay's own institution, with code, name and area taken from
// the directory row. An institution not found there refuses that stay alone.
desk::TClerk ClerkOf(IDataCtl& db, const std::string& orgCode)
{
    desk::TRows org(db, " select OrgCode,OrgName,AreaCode from p_Ylfwdw where OrgCode=" + QuotedStr(orgCode));
    if (org.Empty()) throw TRefusal{kUnknownOrg, "机构编码" + orgCode + "不在医疗机构目录中。"};
    return {"IMPORT", "接口导入", org.Text("OrgCode"), org.Text("OrgName"), org.Text("AreaCode")};
}

// The checks that have codes of their own, before the desk's functions check everything again.
void CheckStay(IDataCtl& db, const TStayRows& s, const desk::TAdmission& a, std::optional<TDate> outDate)
{
    const std::string member =
        " where CoopMedCode=" + QuotedStr(a.CoopMedCode) + " and IDNo=" + SqlWholeNumber(a.IDNo, "个人序号");
    int year, month, day;
    DecodeDate(a.InDate, year, month, day);
    // Only the year of admission counts: a stay from 2023-12-28 to 2024-01-03 needs enrolment for
    // 2023.
    if (desk::TRows(db, " select CbYear from p_CbNhCbNd " + member + " and CbYear=" + IntToStr(year)).Empty())
        throw TRefusal{kNotEnrolled,
                       "医疗证号" + a.CoopMedCode + "序号" + a.IDNo + "未参加" + IntToStr(year) + "年度合作医疗。"};
    // Two stays overlap when the stored one is open or ends on or after the new admission, and
    // begins on or before the new discharge. With a stored stay from 03-01 to 03-05, an admission
    // on 03-05 is refused and one on 03-06 passes. Without a discharge date the second condition
    // falls away. The institution is not part of the query, so a stay in another hospital counts
    // too.
    desk::TRows open(db, " select HospitalName from o_CbZyBxDj " + member +
                             " and (OutDate is null or OutDate>=" + QuotedStr(DateToStr(a.InDate)) + ")" +
                             (outDate ? " and InDate<=" + QuotedStr(DateToStr(*outDate)) : std::string()));
    if (!open.Empty()) throw TRefusal{kInHospital, "该参合人员同期已在" + open.Text("HospitalName") + "住院。"};
    for (const auto& f : s.Fees) {
        const double price = NumberField(f.Fields[fPrice], "单价"), num = NumberField(f.Fields[fNum], "数量");
        const double amount = NumberField(f.Fields[fAmount], "金额");
        // The tolerance absorbs binary rounding: if AmountOf gives 37.50, a stated 37.50 passes
        // and 37.60 is refused.
        if (std::fabs(desk::AmountOf(price, num) - amount) > 0.01)
            throw TRefusal{kAmount,
                           "第" + std::to_string(f.Line) + "行金额" + Trim(f.Fields[fAmount]) + "不等于单价×数量。"};
        const TDate used = DateField(f.Fields[fDate], "费用日期");
        // The days of admission and discharge both belong to the stay. Without a settlement there
        // is no upper limit.
        if (used.Days < a.InDate.Days || (outDate && used.Days > outDate->Days))
            throw TRefusal{kDateOutsideStay,
                           "第" + std::to_string(f.Line) + "行费用日期" + DateToStr(used) + "不在住院期间。"};
    }
}

// The stay through the desk's functions in one transaction; false when it was there already.
bool WriteStay(IDataCtl& db, const TStayRows& s, const TMapping& mapping, TDate today)
{
    const auto& st = s.Stay.Fields;
    const desk::TClerk clerk = ClerkOf(db, Trim(st[sOrg]));
    desk::TAdmission a;
    a.CoopMedCode = Trim(st[sCard]);
    a.IDNo = Trim(st[sIDNo]);
    a.InDate = DateField(st[sInDate], "入院日期");
    a.PatientNo = Trim(st[sPatientNo]);
    a.IllCode = Trim(st[sIll]);
    a.DeptName = Trim(st[sDept]);
    a.DoctorName = Trim(st[sDoctor]);
    std::optional<TDate> outDate;
    if (s.Settlement) outDate = DateField(s.Settlement->Fields[jOutDate], "出院日期");
    // The scopes are worked out from the clerk and the admission, so both must be filled in before
    // this call.
    std::vector<std::string> scopes = desk::AdmissionScopes(clerk, a);
    return desk::InTransaction(db, scopes, [&] {
        // This look-up has to come before CheckStay, whose overlap query would find the stay's own
        // stored row and refuse a repeated import as kInHospital. A stay found here is left alone,
        // and its fee lines and settlement are not compared with the stored ones.
        if (!desk::TRows(db, " select DiagNo from o_CbZyBxDj where OrgCode=" + QuotedStr(clerk.OrgCode) +
                                 " and PatientNo=" + QuotedStr(a.PatientNo) +
                                 " and InDate=" + QuotedStr(DateToStr(a.InDate)))
                 .Empty())
            return false;
        CheckStay(db, s, a, outDate);
        // Admission comes first because it yields the key that the fee lines, their companion rows
        // and the settlement all need.
        const TRegistrationKey stay = desk::AdmitWithin(db, clerk, a, today);
        for (const auto& f : s.Fees) {
            const std::string code = Trim(f.Fields[fCode]);
            const int feeNo =
                desk::RecordFeeWithin(db, clerk, stay,
                                      {mapping.at({clerk.OrgCode, code}), NumberField(f.Fields[fNum], "数量"),
                                       DateField(f.Fields[fDate], "费用日期")},
                                      today);
            // Keeps the institution's own code, name and price beside the fee line, which is
            // recorded under the catalogue code; feeNo ties the two together.
            db.execSql(
                " insert into o_CbZyBxDjZbHis(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,HisItemCode,HisItemName,HisPrice)"
                " values(" +
                QuotedStr(stay.OrgCode) + "," + QuotedStr(stay.CoopMedCode) + "," + stay.SqlIDNo() + "," +
                stay.SqlDiagNo() + "," + IntToStr(feeNo) + "," + QuotedStr(code) + "," +
                QuotedStr(Trim(f.Fields[fName])) + "," + desk::SqlMoney(NumberField(f.Fields[fPrice], "单价")) + ")");
        }
        // Settled last, so that the sums read here take in the fee lines just recorded.
        if (outDate) desk::SettleWithin(db, clerk, stay, *outDate, desk::ReadStaySums(db, stay), today);
        return true;
    });
}

// One stay of the set: written, left as it was, or refused into the report.
void ImportOne(IDataCtl& db, const TStayRows& rows, const std::string& where, const TMapping& mapping, TDate today,
               std::set<std::string>& seen, TImportReport& report, TStayImportCounts& counts)
{
    try {
        // The key is remembered before the stay is tried, so a second row with it is a duplicate
        // even when the first was refused.
        if (!seen.insert(KeyOf(rows.Stay, sOrg, sPatientNo, sInDate)).second)
            throw TRefusal{kDuplicate, "同一住院记录在文件中重复出现。"};
        // The conditional yields one of the two counters itself, and the increment applies to that
        // one.
        ++(WriteStay(db, rows, mapping, today) ? counts.Added : counts.Unchanged);
    } catch (const TRefusal& r) {
        report.Refuse(r.Code, where, r.Reason);
        ++counts.Refused;
    } catch (const std::exception& e) {
        report.Refuse(kRefused, where, SummaryOf(e));
        ++counts.Refused;
    }
}

// ---- FHIR R4: a Bundle of Claim resources, each claim one stay, in the CSV set's fields.

using nlohmann::json;

// Follows the path through nested objects, taking the first element wherever it meets an array.
// With "identifier":[{"value":"A1"},{"value":"B2"}], the path identifier, value gives "A1". A
// missing step, an empty array or a value that is neither text nor number gives "", which leaves
// the complaint to the later field checks.
std::string Text(const json& node, std::initializer_list<const char*> path)
{
    const json* at = &node;
    for (const char* step : path) {
        if (at->is_array()) at = at->empty() ? nullptr : &(*at)[0];
        // The contains test must precede the next line: operator[] on a const json object is
        // undefined for a key that is not there.
        if (!at || !at->is_object() || !at->contains(step)) return "";
        at = &(*at)[step];
    }
    if (at->is_array()) at = at->empty() ? nullptr : &(*at)[0];
    if (!at) return "";
    if (at->is_string()) return at->get<std::string>();
    // Numbers become text again, so that NumberField treats them like a CSV field.
    if (at->is_number()) return at->dump();
    return "";
}

TStayRows StayOfClaim(const json& claim, int entry)
{
    // patient.identifier.value: "CARD/NUMBER", the member's card and number.
    const std::string member = Text(claim, {"patient", "identifier", "value"});
    // Splits at the last slash: "A/12/3" gives card "A/12" and number "3". Without a slash the
    // whole text is the card and the number stays empty.
    const size_t slash = member.rfind('/');
    const std::string org = Text(claim, {"provider", "identifier", "value"});
    const std::string patientNo = Text(claim, {"identifier", "value"});
    const std::string inDate = Text(claim, {"billablePeriod", "start"});
    TStayRows rows;
    // The entry's number in the bundle takes the place of a line number in messages, for the fee
    // lines as well.
    rows.Stay.Line = entry;
    // In the order of StayColumn. The two blanks at the end are department and doctor, which are
    // not read from the claim.
    rows.Stay.Fields = {org,
                        patientNo,
                        slash == std::string::npos ? member : member.substr(0, slash),
                        slash == std::string::npos ? "" : member.substr(slash + 1),
                        inDate,
                        Text(claim, {"diagnosis", "diagnosisCodeableConcept", "coding", "code"}),
                        "",
                        ""};
    if (claim.contains("item") && claim["item"].is_array())
        for (const json& item : claim["item"])
            rows.Fees.push_back(
                {entry,
                 {org, patientNo, inDate, Text(item, {"productOrService", "coding", "code"}),
                  Text(item, {"productOrService", "coding", "display"}), Text(item, {"unitPrice", "value"}),
                  Text(item, {"quantity", "value"}), Text(item, {"net", "value"}), Text(item, {"servicedDate"})}});
    const std::string outDate = Text(claim, {"billablePeriod", "end"});
    // An end to the billable period is what makes a claim a settled stay.
    if (!outDate.empty()) rows.Settlement = TCsvRecord{entry, {org, patientNo, inDate, outDate}};
    return rows;
}

std::vector<TStayRows> ReadBundle(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception("无法读取文件" + path + "。");
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
    // test turns into a refusal.
    const json bundle = json::parse(in, nullptr, false);
    if (bundle.is_discarded() || !bundle.is_object() || bundle.value("resourceType", "") != "Bundle")
        throw EFileRefused(1, "不是FHIR的Bundle资源（JSON格式错误或不完整）。");
    std::vector<TStayRows> stays;
    // A bundle without entries is valid and simply holds no stays.
    if (!bundle.contains("entry") || !bundle["entry"].is_array()) return stays;
    int entry = 0;
    for (const json& e : bundle["entry"]) {
        ++entry;
        // One entry of another kind refuses the whole bundle. Nothing has been written by then, as
        // the caller reads all entries before importing the first.
        if (!e.is_object() || !e.contains("resource") || !e["resource"].is_object() ||
            e["resource"].value("resourceType", "") != "Claim")
            throw EFileRefused(entry, "Bundle.entry第" + std::to_string(entry) + "项不是Claim资源。");
        stays.push_back(StayOfClaim(e["resource"], entry));
    }
    return stays;
}

}  // namespace

EUnmappedItems::EUnmappedItems(const std::vector<std::string>& items)
    : Exception("有" + std::to_string(items.size()) + "个项目未对照，文件未导入。", [&] {
          // The second argument is the detail text, one unmapped item to a line.
          std::string list;
          for (const auto& i : items) list += i + "\n";
          return list;
      }())
{
}

TStayImportCounts ImportStays(IDataCtl& db, const std::string& stays, const std::string& fees,
                              const std::string& settlements, TEncoding encoding, TDate today,
                              const TProgressFn& progress)
{
    const TMapping mapping = ReadMapping(db);
    CheckAllMapped(fees, encoding, mapping);
    TCsvFile stayFile(stays, encoding, kStayColumns), feeFile(fees, encoding, kFeeColumns),
        settlementFile(settlements, encoding, kSettlementColumns);
    TImportReport report(stays);
    TStayImportCounts counts;
    std::set<std::string> seen;
    TCsvRecord fee, settlement;
    // One record of each file is held ready, read but not yet matched to a stay.
    bool moreFees = feeFile.Next(fee), moreSettlements = settlementFile.Next(settlement);
    TProgress done{0, stayFile.Size(), 0};
    for (TCsvRecord stay; stayFile.Next(stay);) {
        const std::string key = KeyOf(stay, sOrg, sPatientNo, sInDate);
        TStayRows rows{stay, {}, std::nullopt};
        // Takes fee rows while their key is this stay's and leaves the first other one waiting.
        // For stays A, B and fees A, A, B, the first round takes two rows and the second takes
        // one.
        for (; moreFees && KeyOf(fee, fOrg, fPatientNo, fInDate) == key; moreFees = feeFile.Next(fee))
            rows.Fees.push_back(fee);
        if (moreSettlements && KeyOf(settlement, jOrg, jPatientNo, jInDate) == key) {
            rows.Settlement = settlement;
            moreSettlements = settlementFile.Next(settlement);
        }
        ImportOne(db, rows, "第" + std::to_string(stay.Line) + "行（住院号" + Trim(stay.Fields[sPatientNo]) + "）",
                  mapping, today, seen, report, counts);
        // Records counts only when there is a callback, which then hears of every hundredth stay
        // and, after the loop, of the end.
        if (progress && ++done.Records % 100 == 0) {
            done.Done = stayFile.Position();
            progress(done);
        }
    }
    // A fee row that matches no stay when its turn comes is never passed over, so it is still
    // waiting here and its line is the one named.
    if (moreFees)
        throw EFileRefused(fee.Line, "费用行不属于住院文件中的任何住院，或与住院文件顺序不一致（" + fees + "）。");
    if (progress) progress({stayFile.Size(), stayFile.Size(), done.Records});
    return counts;
}

TStayImportCounts ImportFhirStays(IDataCtl& db, const std::string& bundle, TDate today)
{
    const TMapping mapping = ReadMapping(db);
    const std::vector<TStayRows> stays = ReadBundle(bundle);
    std::set<std::string> unmapped;
    // The stays are already in memory, so the mapping check goes over all of them before the first
    // is written.
    for (const auto& s : stays) RequireMapped(s.Fees, mapping, unmapped);
    if (!unmapped.empty()) throw EUnmappedItems({unmapped.begin(), unmapped.end()});
    TImportReport report(bundle);
    TStayImportCounts counts;
    std::set<std::string> seen;
    for (const auto& s : stays)
        ImportOne(db, s,
                  "Bundle.entry第" + std::to_string(s.Stay.Line) + "项（住院号" + s.Stay.Fields[sPatientNo] + "）",
                  mapping, today, seen, report, counts);
    return counts;
}

void MapItem(IDataCtl& db, const std::string& orgCode, const std::string& hisItemCode, const std::string& itemCode)
{
    desk::InTransaction(db, {}, [&] {
        if (desk::TRows(db, " select ItemCode from p_BxXm where ItemCode=" + QuotedStr(itemCode)).Empty())
            throw Exception("项目编码" + itemCode + "不在收费目录中。");
        if (desk::TRows(db, " select OrgCode from p_Ylfwdw where OrgCode=" + QuotedStr(orgCode)).Empty())
            throw Exception("机构编码" + orgCode + "不在医疗机构目录中。");
        const std::string where = " where OrgCode=" + QuotedStr(orgCode) + " and HisItemCode=" + QuotedStr(hisItemCode);
        // Deleting first makes this serve for a new pair and a changed one alike, leaving a single
        // row. The shared transaction keeps the old pair if the insert fails.
        db.execSql(" delete from p_JgXmDz" + where);
        db.execSql(" insert into p_JgXmDz(OrgCode,HisItemCode,ItemCode) values(" + QuotedStr(orgCode) + "," +
                   QuotedStr(hisItemCode) + "," + QuotedStr(itemCode) + ")");
        return true;
    });
}

// Imports read the mapping afresh, so the next one with a fee line under this code stops with
// EUnmappedItems until the code is mapped again.
void UnmapItem(IDataCtl& db, const std::string& orgCode, const std::string& hisItemCode)
{
    db.execSql(" delete from p_JgXmDz where OrgCode=" + QuotedStr(orgCode) +
               " and HisItemCode=" + QuotedStr(hisItemCode));
}

std::vector<std::string> ListMappings(IDataCtl& db, const std::string& orgCode)
{
    // The left join still lists a pair whose item is no longer in the catalogue. An empty orgCode
    // lists the pairs of all institutions.
    desk::TRows rows(db, " select a.OrgCode,a.HisItemCode,a.ItemCode,b.ItemName from p_JgXmDz a left join p_BxXm b on"
                         " b.ItemCode=a.ItemCode" +
                             (orgCode.empty() ? std::string() : " where a.OrgCode=" + QuotedStr(orgCode)) +
                             " order by a.OrgCode,a.HisItemCode ");
    std::vector<std::string> lines;
    for (rows->First(); !rows->Eof(); rows->Next())
        lines.push_back(rows.Text("OrgCode") + " " + rows.Text("HisItemCode") + " " + rows.Text("ItemCode") + " " +
                        rows.Text("ItemName"));
    return lines;
}

}  // namespace exchange
