// The fee interface: the stored procedure of the scheme database or the fee library under
// Module/ of the host program's folder works out the amount of a stay and may refuse it.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/Codes.h"
#include "common/uFeeLibrary.h"
#include "main/uMain.h"
#include "main/uMainPrint.h"
#include "module/MHospTessel.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace {

constexpr const char* kMissingFunction = "费用接口库中没有函数GetFreeFees，未能计算补偿金额。";
constexpr const char* kNotPrinted = "未打印审批表。";
constexpr const char* kRefusedWithoutReason = "费用接口拒绝计算本次补偿金额，未说明原因。";

// A refusal's message as the clerk sees it: never an empty box.
std::string RefusalText(const std::string& message) { return Trim(message).empty() ? kRefusedWithoutReason : message; }

// Position of `c` in `s` counted from 1, 0 when absent.
int Pos(char c, const std::string& s)
{
    const size_t at = s.find(c);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// `count` characters of `s` from position `from` (from 1); nothing for a count below 1.
std::string Copy(const std::string& s, int from, int count)
{
    if (count < 1 || from > static_cast<int>(s.size())) return {};
    return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
}

// A key value as the library takes it: GBK bytes, or no text at all when the value is empty.
class TLibraryText {
public:
    explicit TLibraryText(const std::string& utf8) : empty_(utf8.empty()), gbk_(Utf8ToGbk(utf8)) {}
    const char* Pointer() const { return empty_ ? nullptr : gbk_.c_str(); }

private:
    bool empty_;
    std::string gbk_;
};

// The wide string the library may fill; freed whatever the call's outcome.
struct TLibraryNote {
    wchar_t* Text = nullptr;
    TLibraryNote() = default;
    TLibraryNote(const TLibraryNote&) = delete;
    TLibraryNote& operator=(const TLibraryNote&) = delete;
    ~TLibraryNote() { std::free(Text); }
};

// The library only by its absolute path under the host program's folder: a file of the same
// name in the current folder or on the library search path never runs in its place.
std::unique_ptr<TDynLib> LoadFeeLibrary()
{
    const std::filesystem::path path = std::filesystem::path(Application->ExeFolder()) / kFeeLibraryFile;
    std::unique_ptr<TDynLib> library;
    if (path.is_absolute()) TDynLib::TryLoad(path.string(), library);
    return library;
}

}  // namespace

std::string FeeProcedureCall(const TRegistrationKey& key, int type)
{
    return std::string(" Pro_Zy_") + (type == 2 ? "S" : "") + "FeeInterFace @OrgCode=" + QuotedStr(key.OrgCode) +
           ",@CoopMedCode=" + QuotedStr(key.CoopMedCode) + ",@IDNo=" + QuotedStr(key.IDNo) +
           ",@DiagNo=" + QuotedStr(key.DiagNo) + ",@Type='1',@Info=:Info OutPut ";
}

bool TMainPrinting::GetFreeFee(const TRegistrationKey& key, int type)
{
    // Every stay starts without a print text, so that no earlier patient's text is printed.
    FPrintInfo.clear();
    if (FFeeProcState != 1) return AskFeeLibrary(key);
    AskFeeProcedure(key, type);
    return true;
}

void TMainPrinting::AskFeeProcedure(const TRegistrationKey& key, int type)
{
    const std::string answer = DataCtl->ExecProc(FeeProcedureCall(key, type)).AsString();
    if (!answer.empty() && answer[0] == '0') {
        FuncStorage->Alert(RefusalText(Copy(answer, 3, static_cast<int>(answer.size()))));
        return;
    }
    // The amount must be a number, though nothing here uses it further.
    const int hash = Pos('#', answer);
    StrToFloat(Copy(answer, 3, hash - Pos('&', answer) - 1));
    FPrintInfo = Copy(answer, hash + 1, static_cast<int>(answer.size()));
}

// Without an answer the form would print without the compensation: the clerk is told instead.
bool TMainPrinting::AskFeeLibrary(const TRegistrationKey& key)
{
    const std::unique_ptr<TDynLib> library = LoadFeeLibrary();
    if (!library) {
        FuncStorage->Alert(std::string("数据库中没有费用接口存储过程") + codes::kFeeProcedure +
                           "，程序目录下也没有费用接口库" + kFeeLibraryFile + "，未能计算补偿金额，" + kNotPrinted);
        return false;
    }
    const auto getFreeFees = reinterpret_cast<TGetFreeFees>(library->Symbol(kFeeLibraryFunction));
    if (!getFreeFees) {
        FuncStorage->Alert(std::string(kMissingFunction) + kNotPrinted);
        return false;
    }
    const TLibraryText orgCode(key.OrgCode), coopMedCode(key.CoopMedCode), idNo(key.IDNo), diagNo(key.DiagNo);
    char* message = nullptr;
    double amount = 0;
    TLibraryNote note;
    const uint8_t accepted = getFreeFees(orgCode.Pointer(), coopMedCode.Pointer(), idNo.Pointer(), diagNo.Pointer(),
                                         &message, &amount, &note.Text, 1);
    if (!accepted) FuncStorage->Alert(RefusalText(message ? GbkToUtf8(message) : std::string()));
    return true;
}
