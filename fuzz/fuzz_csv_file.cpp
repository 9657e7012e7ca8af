// The CSV reader of the member list and of the CSV set of stays on any file (the first byte picks
// the encoding: stated UTF-8, stated GBK or found). It either refuses the whole file with a line
// inside the file, before any record is handed on, or hands on records that, written back out as
// CSV, read back the same, header and fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "exchange/CsvFile.h"

namespace {

void Write(const std::string& path, const std::string& content)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

struct TRead {
    std::vector<std::string> Header;
    std::vector<exchange::TCsvRecord> Records;
};

TRead ReadAll(const std::string& path, exchange::TEncoding encoding)
{
    TRead read;
    exchange::TCsvFile file(path, encoding);
    read.Header = file.Header();
    for (exchange::TCsvRecord r; file.Next(r);) read.Records.push_back(r);
    return read;
}

// Every field quoted, after a byte order mark so that a header beginning with one keeps it.
std::string CsvOf(const TRead& read)
{
    auto line = [](const std::vector<std::string>& fields) {
        std::string out;
        for (size_t i = 0; i < fields.size(); ++i) {
            out += i ? ",\"" : "\"";
            for (const char c : fields[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        return out + "\n";
    };
    std::string csv = "\xEF\xBB\xBF" + line(read.Header);
    for (const auto& r : read.Records) csv += line(r.Fields);
    return csv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = fuzz::TempFile("/tmp/fuzz_csv_file_XXXXXX");
    static const std::string output = fuzz::TempFile("/tmp/fuzz_csv_file_XXXXXX");
    if (size == 0) return 0;
    const exchange::TEncoding encoding = data[0] % 3 == 0   ? exchange::TEncoding::Utf8
                                         : data[0] % 3 == 1 ? exchange::TEncoding::Gbk
                                                            : exchange::TEncoding::Detect;
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    Write(input, content);
    int lines = 1;
    for (const char c : content) lines += c == '\n';
    TRead read;
    try {
        exchange::TCsvFile file(input, encoding);
        read.Header = file.Header();
        int previous = 1;
        for (exchange::TCsvRecord r; file.Next(r); previous = r.Line) {
            fuzz::Require(r.Line > previous && r.Line <= lines, "a record's line lies after the last, inside the file");
            fuzz::Require(r.Fields.size() == read.Header.size(), "a record has the header's number of fields");
            read.Records.push_back(r);
        }
    } catch (const exchange::EFileRefused& e) {
        fuzz::Require(e.Line() >= 1 && e.Line() <= lines, "a refusal names a line of the file");
        return 0;
    }
    Write(output, CsvOf(read));
    const TRead again = ReadAll(output, exchange::TEncoding::Utf8);
    fuzz::Require(again.Header == read.Header, "the header reads back as written");
    fuzz::Require(again.Records.size() == read.Records.size(), "as many records read back as written");
    for (size_t i = 0; i < read.Records.size(); ++i)
        fuzz::Require(again.Records[i].Fields == read.Records[i].Fields, "a record's fields read back as written");
    return 0;
}
