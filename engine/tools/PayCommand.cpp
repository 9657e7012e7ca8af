/*
 * Carries out the scheme office's payment commands against an existing database. PayCommand parses
 * the words, opens the connection and turns exceptions into exit statuses, while Run picks the
 * command and calls the pay functions. Run, Option and NoMore share one Parsed: each option is
 * removed as it is used, so NoMore must come after the last Option call and refuses whatever is
 * left. The commands payable, list and show need no user; the others first build a payer from
 * --user and name that user to the session.
 */
#include "PayCommand.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/Accounts.h"
#include "engine/OpenConnection.h"
#include "pay/uPayment.h"

namespace {

// Kept apart from other exceptions so that PayCommand can answer a malformed command line with the
// usage text and status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options of args from `first` on (each "--name value"), the rest in order as words.
struct Parsed {
    // Keyed with the leading dashes, as in "--user".
    std::map<std::string, std::string> Options;
    std::vector<std::string> Words;
    bool Csv = false;
};
Parsed Parse(const std::vector<std::string>& args, size_t first)
{
    Parsed p;
    for (size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--csv")
            p.Csv = true;
        else if (args[i].rfind("--", 0) == 0) {
            // The next word is taken as the value whatever it looks like, so "--bank --csv" makes
            // "--csv" the bank's name and does not set Csv.
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
            // emplace leaves an existing entry alone and reports it, so a second --user is refused
            // instead of silently replacing the first.
            if (!p.Options.emplace(args[i], args[i + 1]).second) throw UsageError("repeated option " + args[i]);
            ++i;
        } else
            p.Words.push_back(args[i]);
    }
    return p;
}

std::string Option(Parsed& p, const std::string& name)
{
    auto it = p.Options.find(name);
    if (it == p.Options.end()) throw UsageError("needs " + name);
    std::string value = it->second;
    // Erasing marks the option as used; what is still in the map when NoMore runs is unknown to
    // the command.
    p.Options.erase(it);
    return value;
}

void NoMore(const Parsed& p, size_t words)
{
    // Names only the first leftover in the map's sorted order, which need not be the first one
    // typed.
    if (!p.Options.empty()) throw UsageError("unknown option " + p.Options.begin()->first);
    if (p.Words.size() != words) throw UsageError("wrong number of arguments");
}

int WholeNumber(const std::string& text)
{
    // Nine digits at most keeps stoi within an int: 999999999 fits, while ten digits could
    // overflow. Signs, blanks and the empty word are refused here too.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(text + " is no batch or bill number");
    return std::stoi(text);
}

// The user's rights as their roles give them; the tool acts for a user of the scheme.
pay::TPayer PayerOf(engine::Connection& db, const std::string& code)
{
    engine::Accounts accounts(db);
    // Maps each role's code to its rights, so that the user's roles can be looked up without
    // searching the list again.
    std::map<std::string, std::string> rightsOfRole;
    for (const auto& role : accounts.Roles()) rightsOfRole[role.Code] = role.Rights;
    for (const auto& user : accounts.Users()) {
        // Compared with SameCode rather than ==; from here on the payer carries the code as the
        // database stores it, not as it was typed.
        if (!engine::SameCode(user.Code, code)) continue;
        if (user.Disabled) throw pay::ERefusal("用户" + code + "已停用！");
        pay::TPayer payer{user.Code, ""};
        // Joins the rights of all the user's roles with commas: roles holding "15" and "16" give
        // "15,16". A right held through two roles simply appears twice.
        for (const auto& role : user.Roles)
            payer.RightParam += (payer.RightParam.empty() ? "" : ",") + rightsOfRole[role];
        return payer;
    }
    throw pay::ERefusal("没有用户" + code + "！");
}

void PrintBatches(const std::vector<pay::TBatch>& batches)
{
    std::printf("%-6s %-10s %-20s %5s %14s %-8s %-19s\n", "BATCH", "ORG", "ACCOUNT", "BILLS", "AMOUNT", "STATUS",
                "CONFIRMED");
    for (const auto& b : batches)
        std::printf("%-6d %-10s %-20s %5d %14.2f %-8s %-19s\n", b.BatchNo, b.OrgCode.c_str(), b.AccountNo.c_str(),
                    b.Bills, b.Amount, b.Status.c_str(), b.ConfirmTime.c_str());
}

// The finance office's list: the batch's account, then one line a bill, then the total.
void PrintPaymentList(const pay::TBatch& b, const std::vector<pay::TPaidBill>& bills, bool csv)
{
    // Both forms take the same five arguments in the same order, so a column added to one must be
    // added to the other and to the call below.
    const char* form = csv ? "%s,%s,%s,%d,%.2f\n" : "%-10s %-8s %-10s %5d %14.2f\n";
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the Chinese
    // headings. It has to be the first output.
    if (csv) std::printf("\xEF\xBB\xBF");
    std::printf(
        csv ? "批次,%d,机构,%s,%s\n开户银行,%s,账户名称,%s,银行账号,%s\n单据代码,单据号,制单日期,人次,补偿金额\n"
            : "批次 %d  机构 %s %s\n开户银行 %s  账户名称 %s  银行账号 %s\n",
        b.BatchNo, b.OrgCode.c_str(), b.OrgName.c_str(), b.BankName.c_str(), b.AccountName.c_str(),
        b.AccountNo.c_str());
    for (const auto& bill : bills)
        std::printf(form, bill.Key.BillCode.c_str(), bill.Key.BillNo.c_str(), bill.WriteDate.c_str(), bill.Stays,
                    bill.Amount);
    std::printf(csv ? "合计,,,%d,%.2f\n" : "合计 %d 张  %.2f\n", b.Bills, b.Amount);
}

int Run(engine::Connection& conn, const std::string& command, Parsed& p)
{
    // The data layer wants a shared_ptr, but PayCommand owns the connection. The empty deleter
    // keeps it from being deleted twice; db is local to Run and so ends before the connection
    // does.
    auto shared = std::shared_ptr<engine::Connection>(&conn, [](engine::Connection*) {});
    engine::TEngineDataCtl db(shared);
    if (command == "payable") {
        NoMore(p, 1);
        std::printf("%-10s %-8s %-10s %5s %14s\n", "BILLCODE", "BILLNO", "WRITTEN", "STAYS", "AMOUNT");
        for (const auto& b : pay::PayableBills(db, p.Words[0]))
            std::printf("%-10s %-8s %-10s %5d %14.2f\n", b.Key.BillCode.c_str(), b.Key.BillNo.c_str(),
                        b.WriteDate.c_str(), b.Stays, b.Amount);
    } else if (command == "list") {
        // Checked first for a clearer message; NoMore then gets the actual word count and so tests
        // only for leftover options.
        if (p.Words.size() > 1) throw UsageError("pay list takes one institution at most");
        NoMore(p, p.Words.size());
        PrintBatches(pay::Batches(db, p.Words.empty() ? "" : p.Words[0]));
    } else if (command == "show") {
        NoMore(p, 1);
        const int batch = WholeNumber(p.Words[0]);
        PrintPaymentList(pay::BatchOf(db, batch), pay::BatchBills(db, batch), p.Csv);
    } else {
        // Taken before the command is looked at, so each changing command needs --user and fails
        // here when the user is absent or disabled.
        const pay::TPayer payer = PayerOf(conn, Option(p, "--user"));
        // Set before any change is made, so the session already bears the user's code when the pay
        // functions write.
        conn.SetSessionUser(payer.UserCode);
        if (command == "bank") {
            // Braced initialisers are evaluated left to right, so with several options absent the
            // error names --bank first.
            const pay::TBankAccount account{Option(p, "--bank"), Option(p, "--account-name"), Option(p, "--account")};
            NoMore(p, 1);
            pay::SetBankAccount(db, payer, p.Words[0], account);
        } else if (command == "make") {
            if (p.Words.size() < 2) throw UsageError("pay make needs ORGCODE and at least one BILLNO");
            NoMore(p, p.Words.size());
            std::vector<TBillKey> bills;
            // Word 0 is the institution; the bill numbers start at 1. Going through WholeNumber
            // and back drops leading zeros, so "007" becomes "7".
            for (size_t i = 1; i < p.Words.size(); ++i)
                bills.push_back({p.Words[0], std::to_string(WholeNumber(p.Words[i]))});
            const pay::TMadeBatch made = pay::MakeBatch(db, payer, p.Words[0], bills);
            // Bills left out are a warning on standard error, not a failure: the batch is still
            // made and the status is 0.
            for (const auto& left : made.LeftOut)
                std::cerr << "mhosp-sql: left out " << left << ": no longer payable\n";
            std::printf("batch %d: %d bills, %.2f\n", made.BatchNo, made.Bills, made.Amount);
        } else if (command == "confirm" || command == "cancel") {
            NoMore(p, 1);
            const int batch = WholeNumber(p.Words[0]);
            if (command == "confirm")
                pay::ConfirmBatch(db, payer, batch);
            else
                pay::CancelBatch(db, payer, batch);
            // Reads the batch again, so the line shows its status and confirmation time after the
            // change.
            PrintBatches({pay::BatchOf(db, batch)});
        } else {
            throw UsageError("unknown pay command " + command);
        }
    }
    return 0;
}

}  // namespace

int PayCommand(const std::string& target, const std::vector<std::string>& args)
{
    // UsageError is itself a std::exception, so its handler must stay ahead of the general one or
    // usage errors would return 1.
    try {
        if (args.empty()) throw UsageError("pay needs bank, payable, make, confirm, cancel, list or show");
        Parsed p = Parse(args, 1);
        auto conn = engine::OpenConnection(target, engine::CreateSchema::No);
        return Run(*conn, args[0], p);
    } catch (const UsageError& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n\n" << kPayUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
}
