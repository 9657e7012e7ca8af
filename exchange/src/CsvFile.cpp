/*
 * Reads a CSV file twice: the constructor runs through all of it to check its shape and settle its
 * encoding, then rewinds, and Next hands out the data records decoded to UTF-8. A file cut short,
 * ragged or undecodable is thus refused before a caller sees any record. Both passes share
 * ReadRaw, which splits on raw bytes; that works for GBK too, as no later byte of a GB18030
 * character is a comma, quote or line break.
 */
#include "exchange/CsvFile.h"

#include <iconv.h>

#include <cerrno>
#include <filesystem>

namespace exchange {

namespace {

// Checks the pattern of lead and continuation bytes. For E4 B8 AD, 0xE4 >> 4 is 0xE, so the length
// is 3, and the next two bytes both start with the bits 10. A character cut off at the end fails
// the length test before its missing bytes are read.
bool ValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

constexpr const char* kBom = "\xEF\xBB\xBF";

}  // namespace

TEncoding EncodingNamed(const std::string& name)
{
    const std::string n = LowerCase(name);
    if (n.empty()) return TEncoding::Detect;
    if (n == "utf-8" || n == "utf8") return TEncoding::Utf8;
    if (n == "gbk" || n == "gb18030" || n == "gb2312") return TEncoding::Gbk;
    throw EConvertError("unknown encoding " + name + " (utf-8 or gbk)");
}

EFileRefused::EFileRefused(int line, const std::string& reason)
    : Exception("第" + std::to_string(line) + "行：" + reason), line_(line)
{
}

TCsvFile::TCsvFile(const std::string& path, TEncoding encoding, size_t fields) : encoding_(encoding)
{
    std::error_code error;
    size_ = std::filesystem::file_size(path, error);
    in_.open(path, std::ios::binary);
    if (!in_ || error) throw Exception("无法读取文件" + path + "。");
    const iconv_t handle = iconv_open("UTF-8", "GB18030");
    if (handle == reinterpret_cast<iconv_t>(-1)) throw Exception("iconv cannot convert GB18030");
    iconv_.reset(handle);
    // The first pass: the records' shape, and the first line that is not UTF-8 or not GBK.
    int notUtf8 = 0, notGbk = 0;
    TCsvRecord record;
    bool closed = true;
    while (ReadRaw(record, closed)) {
        if (!closed) throw EFileRefused(record.Line, "文件在此行中间结束（可能未传完或被截断）。");
        if (header_.empty()) {
            // Removed before the captions are kept, or the first one would not match its name. The
            // second pass drops the header record, mark included.
            if (record.Fields[0].rfind(kBom, 0) == 0) record.Fields[0].erase(0, 3);
            header_ = record.Fields;
            if (fields && header_.size() != fields)
                throw EFileRefused(record.Line, "标题行应有" + std::to_string(fields) + "列，实有" +
                                                    std::to_string(header_.size()) + "列。");
        } else if (record.Fields.size() != header_.size()) {
            throw EFileRefused(record.Line, "应有" + std::to_string(header_.size()) + "列，实有" +
                                                std::to_string(record.Fields.size()) + "列（文件可能被截断）。");
        }
        // Only noted here: which encoding applies is decided after the whole file is read. Plain
        // ASCII passes both tests and is detected as UTF-8.
        for (const auto& f : record.Fields) {
            if (!notUtf8 && !ValidUtf8(f)) notUtf8 = record.Line;
            if (!notGbk && !ValidGbk(f)) notGbk = record.Line;
        }
    }
    if (header_.empty()) throw EFileRefused(1, "文件为空，缺少标题行。");
    if (encoding_ == TEncoding::Detect) encoding_ = notUtf8 ? TEncoding::Gbk : TEncoding::Utf8;
    if (encoding_ == TEncoding::Utf8 && notUtf8)
        throw EFileRefused(notUtf8, "不是UTF-8编码的文字（GBK文件请注明编码 gbk）。");
    if (encoding_ == TEncoding::Gbk && notGbk) throw EFileRefused(notGbk, "有GBK无法识别的字符。");
    for (auto& f : header_) f = Decode(f);
    // The first pass ended in a failed read, and seekg does nothing until that state is cleared.
    in_.clear();
    in_.seekg(0);
    line_ = 1;
    ReadRaw(record, closed);  // the header again
}

void TCsvFile::TIconvClose::operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }

// The constructor has already read the same bytes to their end, so `closed` is not looked at
// again. Its column check also lets callers index Fields up to the header's size.
bool TCsvFile::Next(TCsvRecord& record)
{
    bool closed = true;
    if (!ReadRaw(record, closed)) return false;
    for (auto& f : record.Fields) f = Decode(f);
    return true;
}

std::uintmax_t TCsvFile::Position()
{
    const auto at = in_.tellg();
    // tellg gives -1 once the stream has failed, as after the last record; the full size stands in
    // then.
    return at < 0 ? size_ : static_cast<std::uintmax_t>(at);
}

// One record from the current line on: quoted fields may hold commas, doubled quotes and line
// breaks. Blank lines are passed over. `closed` false: the file ended inside a quote or in the
// middle of its last line.
bool TCsvFile::ReadRaw(TCsvRecord& record, bool& closed)
{
    std::string line;
    do {
        if (!std::getline(in_, line)) return false;
        record.Line = line_++;
    } while (Trim(line).empty());
    record.Fields.assign(1, std::string());
    bool quoted = false;
    for (;;) {
        while (!line.empty() && line.back() == '\r') line.pop_back();  // the line break, and a stray CR before it
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            std::string& field = record.Fields.back();
            if (quoted) {
                if (c != '"')
                    field += c;
                else if (i + 1 < line.size() && line[i + 1] == '"')
                    field += line[++i];
                else
                    quoted = false;
            } else if (c == '"') {
                // A quote opens quoting wherever it stands in a field: ab"c,d" reads as abc,d.
                // This also lets a quoted first caption follow a byte order mark.
                quoted = true;
            } else if (c == ',') {
                record.Fields.emplace_back();
            } else {
                field += c;
            }
        }
        // getline sets eof when the data runs out before a line break, so a last line without one
        // counts as cut off.
        const bool ended = !in_.eof();  // the line had its line break
        if (!quoted) {
            closed = ended;
            return true;
        }
        if (!ended || !std::getline(in_, line)) {
            closed = false;
            return true;
        }
        ++line_;
        // a CR before a line break belongs to the break, also when a quote stood between them
        std::string& field = record.Fields.back();
        while (!field.empty() && field.back() == '\r') field.pop_back();
        field += '\n';
    }
}

bool TCsvFile::ValidGbk(const std::string& raw)
{
    try {
        Convert(raw);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

std::string TCsvFile::Decode(const std::string& raw) { return encoding_ == TEncoding::Gbk ? Convert(raw) : raw; }

std::string TCsvFile::Convert(const std::string& raw)
{
    // Two GBK bytes give at most three in UTF-8, and four give at most four, so this is room
    // enough: 10 bytes get 24.
    std::string out(raw.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = raw.size();
    char* to = out.data();
    size_t toLeft = out.size();
    iconv(static_cast<iconv_t>(iconv_.get()), nullptr, nullptr, nullptr, nullptr);
    if (iconv(static_cast<iconv_t>(iconv_.get()), &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1))
        throw EConvertError("not GB18030");
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace exchange
