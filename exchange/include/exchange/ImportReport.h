// What an import did, and the report file of its refusals beside the input.
//
// Each refused family, stay or member is one line of FILE.report.csv (UTF-8 with a BOM, so a
// spreadsheet reads it): the refusal's code, the line or resource of the input, the reason.
// The file is written on every run, so an old report never stands beside a new import.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace exchange {

// The refusal codes, stable for the sending systems.
inline constexpr const char* kNotEnrolled = "NOT_ENROLLED";           // 未参合
inline constexpr const char* kInHospital = "IN_HOSPITAL";             // 同期已在他院住院
inline constexpr const char* kDateOutsideStay = "DATE_OUTSIDE_STAY";  // 费用日期不在住院期间
inline constexpr const char* kAmount = "AMOUNT";                      // 金额不等于单价×数量
inline constexpr const char* kUnknownOrg = "UNKNOWN_ORG";             // 未知机构
inline constexpr const char* kUnknownCategory = "UNKNOWN_CATEGORY";   // 未知类别
inline constexpr const char* kMalformed = "MALFORMED";                // 日期或数字格式错误
inline constexpr const char* kDuplicate = "DUPLICATE";                // 重复行
inline constexpr const char* kUnmapped = "UNMAPPED";                  // 项目未对照
inline constexpr const char* kRefused = "REFUSED";                    // 其他不允许的情况
inline constexpr const char* kTruncated = "TRUNCATED";                // 文件不完整

// A CSV cell: quoted, inner quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// "FILE.report.csv" beside `input`.
std::string ReportPathFor(const std::string& input);

class TImportReport {
public:
    explicit TImportReport(const std::string& input);
    void Refuse(const std::string& code, const std::string& where, const std::string& reason);
    int Refused() const { return refused_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::ofstream out_;
    int refused_ = 0;
};

struct TProgress {
    std::uintmax_t Done = 0, Total = 0;  // bytes of the input
    int Records = 0;
};
using TProgressFn = std::function<void(const TProgress&)>;

}  // namespace exchange
