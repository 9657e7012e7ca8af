// What the fuzzers share: breaking an invariant ends the run (libFuzzer keeps the input), and an
// input cut into the fields a target reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

inline void Require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// A new empty file made from `pattern` ("/tmp/NAME_XXXXXX"), for a reader that takes a path.
inline std::string TempFile(const char* pattern)
{
    std::string name(pattern);
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    return name;
}

// The input's fields, cut at each `separator` byte up to `most` fields (the last takes the rest).
inline std::vector<std::string> Fields(const uint8_t* data, size_t size, char separator, size_t most = SIZE_MAX)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<char>(data[i]) == separator && fields.size() < most)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[i]);
    }
    return fields;
}

}  // namespace fuzz
