// A module library beside the host: its descriptor and its four exports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/OsServices.h"

class TForm;

// "MHospTessel,Logic(业务管理),HTessel(参合住院报销制单),2(4)," after decoding from GBK.
struct ModuleDescriptor {
    std::string Name;
    std::string GroupCode, GroupCaption;
    std::string FunctionCode, FunctionCaption;
    std::string HostValue;  // the fourth field, handed over unread
};

// Exception when the text does not have the four fields.
ModuleDescriptor ParseDescriptor(const std::string& utf8);

class ModuleLibrary {
public:
    // Exception when the library lacks one of the exports.
    ModuleLibrary(std::string path, std::unique_ptr<TDynLib> lib);
    ~ModuleLibrary();  // frees the window, then unloads the library
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const ModuleDescriptor& Descriptor() const { return descriptor_; }
    const std::string& Path() const { return path_; }
    // The module's window: created by CreateModule on first use, not shown.
    TForm& Window();
    bool HasWindow() const { return window_ != nullptr; }
    void FreeWindow();

private:
    using CreateFn = int32_t (*)(void**, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    using FreeFn = int32_t (*)(void**);
    using InfoFn = int32_t (*)(int32_t, char**);
    template <class F> F Export(const char* name) const;

    std::string path_;
    std::unique_ptr<TDynLib> lib_;
    CreateFn create_;
    FreeFn free_;
    InfoFn info_;
    ModuleDescriptor descriptor_;
    void* window_ = nullptr;
};

// Every lib*.so in `folder` (an absolute path) that exports GetModuleInfo, by file name.
std::vector<std::unique_ptr<ModuleLibrary>> FindModules(const std::string& folder);
