// The settings reader on any file: it reads without failing, and a value written into the file
// reads back as written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/OsServices.h"

namespace {

const std::string& SettingsFile()
{
    static const std::string path = fuzz::TempFile("/tmp/fuzz_settings_XXXXXX");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = SettingsFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    IniReadString(path, "system", "connStyle");
    IniWriteString(path, "system", "connStyle", "1");
    if (IniReadString(path, "system", "connStyle") != "1") std::abort();
    return 0;
}
