/*
 * Walks UTF-8 text one code point at a time, keeping ASCII letters and digits and turning each Han
 * character into its reading's first letter. The shared transliterator is built when the first Han
 * character turns up, so ASCII-only text never needs it. One mutex guards both it and the cache of
 * results.
 */
#include "pinyin/Pinyin.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

namespace pinyin {

namespace {

// One transliterator for the process and the initial of each character it was asked for: a
// catalogue of 20,000 names repeats a few thousand characters.
class HanInitials {
public:
    HanInitials()
    {
        UErrorCode status = U_ZERO_ERROR;
        // Latin-ASCII strips tone marks: 安 becomes "ān", then "an", giving 'A'. With the mark left
        // on, the ASCII test in Of would yield 0.
        latin_.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !latin_)
            throw std::runtime_error(std::string("ICU's Han-Latin transliterator is missing: ") + u_errorName(status));
    }

    // 0 when the reading starts with no letter.
    char Of(UChar32 han)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto known = cache_.find(han); known != cache_.end()) return known->second;
        icu::UnicodeString text(han);
        latin_->transliterate(text);
        char initial = 0;
        if (text.length() > 0) {
            const UChar32 first = text.char32At(0);
            if (first < 0x80 && std::isalpha(static_cast<int>(first))) initial = static_cast<char>(std::toupper(first));
        }
        // A 0 is cached too, so a character without a usable reading is transliterated only once.
        return cache_[han] = initial;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<icu::Transliterator> latin_;
    std::unordered_map<UChar32, char> cache_;
};

HanInitials& Shared()
{
    // If the constructor throws, the next call tries again.
    static HanInitials initials;
    return initials;
}

bool IsHan(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

}  // namespace

std::string Initials(std::string_view utf8)
{
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Advances i past the sequence, malformed or not, so the continue below cannot stall the
        // loop.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) continue;
        if (c < 0x80) {
            if (std::isalnum(static_cast<int>(c))) out += static_cast<char>(std::toupper(static_cast<int>(c)));
        } else if (IsHan(c)) {
            if (const char initial = Shared().Of(c)) out += initial;
        }
    }
    return out;
}

}  // namespace pinyin
