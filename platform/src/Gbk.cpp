// UTF-8 <-> GBK (code page 936) through iconv.
#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)), to_(to), from_(from)
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EConvertError(std::string("No converter from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string Run(const std::string& text)
    {
        std::string out(text.size() * 2 + 4, '\0');
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* dst = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            // iconv advances in and dst and lowers both counts, so each pass resumes where the
            // last one stopped.
            if (iconv(cd_, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) {
                // Resizing may move the buffer, so the write position is carried over as an
                // offset.
                const size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            // An invalid or cut-off sequence ends the conversion; no partial text is returned.
            throw EConvertError(std::string("Cannot convert text from ") + from_ + " to " + to_ + " at byte " +
                                std::to_string(text.size() - inLeft));
        }
        out.resize(static_cast<size_t>(dst - out.data()));
        return out;
    }

private:
    iconv_t cd_;
    const char* to_;
    const char* from_;
};

}  // namespace

std::string Utf8ToGbk(const std::string& utf8) { return Converter("GBK", "UTF-8").Run(utf8); }

std::string GbkToUtf8(const std::string& gbk) { return Converter("UTF-8", "GBK").Run(gbk); }
