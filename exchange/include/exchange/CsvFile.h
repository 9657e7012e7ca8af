// A CSV file read a record at a time (memory bounded by the longest record), in UTF-8 or GBK.
//
//   exchange::TCsvFile file(path, exchange::TEncoding::Detect, 11);   // checks the whole file first
//   for (exchange::TCsvRecord r; file.Next(r);) use(r.Line, r.Fields);   // fields in UTF-8
//
// The comma, the quote and the line break are bytes no GBK character contains, so the records
// are found before the text is decoded. The constructor reads the file once: a record with
// another number of fields than the header's, a quote left open at the end, a file that is not
// text in the encoding stated or found: EFileRefused with the line, before any caller writes anything.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace exchange {

enum class TEncoding { Detect, Utf8, Gbk };
// "utf-8", "gbk" (also "gb18030", "gb2312") or "" for Detect; EConvertError otherwise.
TEncoding EncodingNamed(const std::string& name);

// The whole file refused: it is damaged or not of the layout; nothing was read into the database.
class EFileRefused : public Exception {
public:
    EFileRefused(int line, const std::string& reason);
    int Line() const { return line_; }

private:
    int line_;
};

struct TCsvRecord {
    int Line = 0;  // the line the record begins on, from 1 (the header's)
    std::vector<std::string> Fields;
};

class TCsvFile {
public:
    // `fields`: the header's number of fields every record must have (0: whatever the header has).
    TCsvFile(const std::string& path, TEncoding encoding, size_t fields = 0);
    TCsvFile(const TCsvFile&) = delete;
    TCsvFile& operator=(const TCsvFile&) = delete;

    const std::vector<std::string>& Header() const { return header_; }
    TEncoding Encoding() const { return encoding_; }
    // The next record after the header, decoded; false at the end.
    bool Next(TCsvRecord& record);
    // For progress: bytes read of the file's size.
    std::uintmax_t Position();
    std::uintmax_t Size() const { return size_; }

private:
    bool ReadRaw(TCsvRecord& record, bool& closed);
    bool ValidGbk(const std::string& raw);
    std::string Decode(const std::string& raw);
    std::string Convert(const std::string& raw);  // GB18030 to UTF-8; EConvertError

    std::ifstream in_;
    std::uintmax_t size_ = 0;
    TEncoding encoding_;
    std::vector<std::string> header_;
    int line_ = 1;
    struct TIconvClose {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, TIconvClose> iconv_;
};

}  // namespace exchange
