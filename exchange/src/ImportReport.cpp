/*
 * Opens the report with its caption row before any refusal comes, then appends and flushes one row
 * a refusal, so that rows already written survive a run that stops midway.
 */
#include "exchange/ImportReport.h"

#include "platform/SysUtils.h"

namespace exchange {

std::string CsvField(const std::string& text)
{
    // The text a"b comes out as "a""b"; one without these characters is returned unquoted.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string ReportPathFor(const std::string& input) { return input + ".report.csv"; }

TImportReport::TImportReport(const std::string& input) : path_(ReportPathFor(input))
{
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) throw Exception("无法写入报告文件" + path_ + "。");
    out_ << "\xEF\xBB\xBF"
         << "代码,位置,原因\n";
    out_.flush();
}

void TImportReport::Refuse(const std::string& code, const std::string& where, const std::string& reason)
{
    out_ << code << ',' << CsvField(where) << ',' << CsvField(reason) << '\n';
    out_.flush();
    ++refused_;
}

}  // namespace exchange
