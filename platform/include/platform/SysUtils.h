// Text, number and date conversions with the form framework's semantics,
// and the exception classes every layer raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// what() is the whole story (for a log or an administrator's tool); a box shows Summary() and
// keeps Details() (the database's own text, the statement) behind its details button.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message), summary_(message) {}
    Exception(const std::string& summary, const std::string& details)
        : std::runtime_error(details.empty() ? summary : summary + "\n" + details), summary_(summary), details_(details)
    {
    }
    std::string Message() const { return what(); }
    const std::string& Summary() const { return summary_; }
    const std::string& Details() const { return details_; }

private:
    std::string summary_, details_;
};

// The short message and the details of any exception (another kind has no details).
std::string SummaryOf(const std::exception& e);
std::string DetailsOf(const std::exception& e);

// A text that is not a number or date ("'abc' is not a valid integer value").
class EConvertError : public Exception {
    using Exception::Exception;
};
// An index beyond a list.
class EListError : public Exception {
    using Exception::Exception;
};
// A programmatic identifier nobody registered, or an object of the wrong kind.
class EOleError : public Exception {
    using Exception::Exception;
};
// A statement the database refused; the message carries the database's text and the statement.
class EDatabaseError : public Exception {
    using Exception::Exception;
};
// A bad filter expression or an unknown field of a client dataset.
class EDataSetError : public Exception {
    using Exception::Exception;
};
// Bad input to a component (unknown column, node of another list, ...).
class EComponentError : public Exception {
    using Exception::Exception;
};

// A calendar date as days since 1899-12-30 (the integer part of the framework's TDateTime).
struct TDate {
    int32_t Days = 0;
    friend bool operator==(TDate a, TDate b) { return a.Days == b.Days; }
    friend auto operator<=>(TDate a, TDate b) { return a.Days <=> b.Days; }
};

TDate EncodeDate(int year, int month, int day);                // EConvertError for an invalid date
bool TryEncodeDate(int year, int month, int day, TDate& out);  // false for an invalid date, out untouched
void DecodeDate(TDate d, int& year, int& month, int& day);
TDate Date();                              // today, local time
std::string DateToStr(TDate d);            // yyyy-mm-dd, the system's short date format
TDate StrToDate(const std::string& text);  // yyyy-mm-dd, yyyy-m-d, '/' also accepted; EConvertError otherwise
bool TryStrToDate(const std::string& text, TDate& out);

std::string Trim(const std::string& s);  // blanks and control characters at both ends
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);  // ASCII letters only
std::string LowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // ASCII letters without regard to case
// Characters, not bytes, of a UTF-8 text: the bytes that begin one. The server counts a column's
// width so, and SQL Server's len and convert count so.
inline size_t CharacterCount(std::string_view utf8)
{
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
// The first `count` characters of a UTF-8 text; all of it when `count` is 0 or less.
inline std::string_view FirstCharacters(std::string_view utf8, int count)
{
    if (count <= 0) return utf8;
    size_t i = 0;
    int chars = 0;
    while (i < utf8.size()) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (chars == count) break;
            ++chars;
        }
        ++i;
    }
    return utf8.substr(0, i);
}

int StrToInt(const std::string& text);  // leading/trailing blanks allowed; EConvertError otherwise
int64_t StrToInt64(const std::string& text);
bool TryStrToInt64(const std::string& text, int64_t& out);
std::string IntToStr(int64_t value);
double StrToFloat(const std::string& text);  // "  1234.50", "-1e3"; EConvertError otherwise
bool TryStrToFloat(const std::string& text, double& out);
std::string FloatToStr(double value);  // shortest general form, 15 significant digits
// Sections split by ';' (positive;negative;zero), '0' '#' '.' ',' 'E+' 'E-', quoted literals,
// every other byte copied as it stands; rounding half away from zero.
std::string FormatFloat(const std::string& format, double value);

// Text wrapped as a T-SQL string literal: single quotes, inner quotes doubled.
std::string QuotedStr(const std::string& s);
