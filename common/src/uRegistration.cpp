#include "common/uRegistration.h"

#include <algorithm>

#include "platform/SysUtils.h"

std::string SqlWholeNumber(const std::string& text, const std::string& caption)
{
    const size_t digitsFrom = text.starts_with('-') ? 1 : 0;
    const bool whole = text.size() > digitsFrom &&
                       std::all_of(text.begin() + digitsFrom, text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!whole) throw EConvertError(caption + "“" + text + "”不是整数，不能用于查询！");
    return text;
}

std::string TRegistrationKey::SqlIDNo() const { return SqlWholeNumber(IDNo, "序号"); }

std::string TRegistrationKey::SqlDiagNo() const { return SqlWholeNumber(DiagNo, "就医次序"); }

std::string KeyCondition(const TRegistrationKey& key, const TKeyBlanks& blanks)
{
    const std::string alias = blanks.Alias;
    return alias + "OrgCode=" + QuotedStr(key.OrgCode) + blanks.BeforeCoopMedCode + alias +
           "CoopMedCode=" + QuotedStr(key.CoopMedCode) + blanks.BeforeIDNo + alias + blanks.IDNoColumn + "=" +
           key.SqlIDNo() + blanks.BeforeDiagNo + alias + "DiagNo" + blanks.DiagNoEquals + key.SqlDiagNo();
}

std::string TSelectionCondition::Term(const TRegistrationKey& key)
{
    return "(" + KeyCondition(key, {.BeforeIDNo = " and "}) + ")";
}

void TSelectionCondition::Add(const TRegistrationKey& key) { terms_.push_back(Term(key)); }

void TSelectionCondition::Remove(const TRegistrationKey& key) { std::erase(terms_, Term(key)); }

std::string TSelectionCondition::Text() const
{
    std::string text = " ";
    for (size_t i = 0; i < terms_.size(); ++i) {
        if (i > 0) text += " or ";
        text += terms_[i];
    }
    return text;
}
