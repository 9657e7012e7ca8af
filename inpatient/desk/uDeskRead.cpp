/*
 * Turns a select into rows held in memory, a stay's key into a condition, and an amount into the
 * decimal text a statement carries.
 */
#include "desk/uDeskRead.h"

#include <cmath>
#include <cstdio>

#include "platform/SysUtils.h"

namespace desk {

TRows::TRows(IDataCtl& db, const std::string& sql)
{
    rows_.SetData(db.OpenSql(sql));
    db.CloseSql();
}

std::string StayWhere(const TRegistrationKey& stay) { return " where " + KeyCondition(stay, {.BeforeIDNo = " and "}); }

double Cents(double amount) { return std::round(amount * 100.0) / 100.0; }

std::string SqlMoney(double amount)
{
    // The sign is written apart because -50 / 100 is 0, and -0.50 would lose its minus.
    const long long cents = std::llround(amount * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                  std::llabs(cents) % 100);
    return text;
}

}  // namespace desk
