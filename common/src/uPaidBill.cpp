#include "common/uPaidBill.h"

std::string PaidColumnsSql(const std::string& table)
{
    const std::string paid =
        " from o_CbZyPayBill p join o_CbZyPayBatch b on b.BatchNo=p.BatchNo where p.BillCode=" + table +
        ".BillCode and p.BillNo=" + table + ".BillNo and b.Status='1')";
    return "(select b.BatchNo" + paid + " as PayBatchNo,(select substring(b.ConfirmTime,1,10)" + paid + " as PayDate";
}
