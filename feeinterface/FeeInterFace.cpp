// The fee library: the scheme's reckoning of a stay (compensation/Compensation.h). It is given
// only the stay's key, so it reads the rules, the stay and the member's earlier compensations
// through the host's own data-access object, on whichever database the host has open. A stay
// not settled in the working tables is looked up in the archive tables, as a reprint of an
// archived bill asks for it.
#include <exception>
#include <string>

#include "common/uFeeLibrary.h"
#include "compensation/Compensation.h"
#include "platform/ComObj.h"
#include "platform/OsServices.h"

namespace {

constexpr const char* kReadFailedText = "费用接口读取数据失败，不能计算补偿金额：";

// The last refusal, in the system's code page; it stays the library's until the next call.
thread_local std::string refusal;

std::string KeyText(const char* gbk) { return gbk ? GbkToUtf8(gbk) : std::string(); }

compensation::Reckoning ReckonEitherFamily(const compensation::StayKey& key)
{
    const auto dataCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
    const compensation::TSelect select = [&dataCtl](const std::string& tsql) {
        TDataPacket rows = dataCtl->OpenSql(tsql);
        dataCtl->CloseSql();
        return rows;
    };
    try {
        return compensation::ReckonStay(select, key, "o");
    } catch (const compensation::ERefusal& e) {
        if (std::string(e.what()) != compensation::kNotSettledText) throw;
    }
    return compensation::ReckonStay(select, key, "s");
}

uint8_t Refuse(const std::string& reason, char** message)
{
    refusal = Utf8ToGbk(reason);
    *message = refusal.data();
    return 0;
}

}  // namespace

extern "C" FEE_EXPORT uint8_t FEE_CALL GetFreeFees(const char* orgCode, const char* coopMedCode, const char* idNo,
                                                   const char* diagNo, char** message, double* amount, wchar_t**,
                                                   int32_t)
{
    try {
        const compensation::Reckoning r =
            ReckonEitherFamily({KeyText(orgCode), KeyText(coopMedCode), KeyText(idNo), KeyText(diagNo)});
        *amount = r.Amount;
        return 1;
    } catch (const compensation::ERefusal& e) {
        return Refuse(e.what(), message);
    } catch (const std::exception& e) {
        return Refuse(std::string(kReadFailedText) + e.what(), message);
    }
}
