// A registration's key as the lists hold it, and the SQL built from it.
#pragma once

#include <string>
#include <vector>

struct TRegistrationKey {
    std::string OrgCode;
    std::string CoopMedCode;
    std::string IDNo;
    std::string DiagNo;

    // IDNo and DiagNo as they go unquoted into a statement (see SqlWholeNumber).
    std::string SqlIDNo() const;
    std::string SqlDiagNo() const;

    bool operator==(const TRegistrationKey&) const = default;
};

// `text` as it goes unquoted into a statement: only an optional minus and digits pass;
// anything else raises EConvertError naming `caption` and the text, so nothing else
// can reach the statement.
std::string SqlWholeNumber(const std::string& text, const std::string& caption);

// What the statements that name a registration's key differ in: the blanks before each
// column, the table's alias before each column, the spelling of IDNo and the blanks before
// DiagNo's "=".
struct TKeyBlanks {
    const char* Alias = "";  // "a." for a table named a
    const char* BeforeCoopMedCode = " and ";
    const char* BeforeIDNo = "   and ";
    const char* IDNoColumn = "IDNo";  // or "IDNO"
    const char* BeforeDiagNo = " and ";
    const char* DiagNoEquals = "=";  // or " ="
};

// "OrgCode='..' and CoopMedCode='..'   and IDNo=n and DiagNo=n" with the default blanks: the
// registration's own rows in a table.
std::string KeyCondition(const TRegistrationKey& key, const TKeyBlanks& blanks = {});

// The registrations ticked for a bill, as the condition that selects them in o_CbZyBxDj.
// Kept as terms so that a registration found billed or undone meanwhile can be taken out again.
class TSelectionCondition {
public:
    // "(OrgCode='..' and CoopMedCode='..' and IDNo=n and DiagNo=n)"
    static std::string Term(const TRegistrationKey& key);

    void Add(const TRegistrationKey& key);
    void Remove(const TRegistrationKey& key);
    bool Empty() const { return terms_.empty(); }
    // A blank, then the terms in the order they were added, joined by " or ".
    std::string Text() const;

private:
    std::vector<std::string> terms_;
};
