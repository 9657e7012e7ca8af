/*
 * Finds module libraries in a folder and wraps each as a ModuleLibrary with its exported
 * functions, its descriptor and at most one window. FindModules loads the files; the constructor
 * then resolves the exports and reads the descriptor, so an object that exists has both. The
 * window is made on the first call of Window() and returned to the library's FreeModule, at the
 * latest by the destructor.
 */
#include "app/ModuleLibrary.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

constexpr int32_t kOk = 0;

// A field counts only when a comma ends it: "a,b," gives a and b, while "a,b" gives just a.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(text.substr(start, comma - start));
    return fields;
}

// "Logic(业务管理)" -> code "Logic", caption "业务管理".
void SplitCodeCaption(const std::string& field, std::string& code, std::string& caption)
{
    const size_t open = field.find('(');
    // The last bracket closes the caption, so "A(b(c))" gives code A and caption "b(c)".
    const size_t close = field.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw Exception("The module descriptor field \"" + field + "\" is not code(caption)");
    code = field.substr(0, open);
    caption = field.substr(open + 1, close - open - 1);
}

}  // namespace

ModuleDescriptor ParseDescriptor(const std::string& utf8)
{
    const std::vector<std::string> f = SplitFields(utf8);
    if (f.size() < 4 || f[0].empty())
        throw Exception("The module descriptor \"" + utf8 + "\" does not have four fields");
    ModuleDescriptor d;
    d.Name = f[0];
    SplitCodeCaption(f[1], d.GroupCode, d.GroupCaption);
    SplitCodeCaption(f[2], d.FunctionCode, d.FunctionCaption);
    d.HostValue = f[3];
    return d;
}

template <class F> F ModuleLibrary::Export(const char* name) const
{
    void* symbol = lib_->Symbol(name);
    if (!symbol) throw Exception("The module " + path_ + " does not export " + name);
    return reinterpret_cast<F>(symbol);
}

// Export reads path_ and lib_, so the class must declare both before the three function pointers.
ModuleLibrary::ModuleLibrary(std::string path, std::unique_ptr<TDynLib> lib)
    : path_(std::move(path)), lib_(std::move(lib)), create_(Export<CreateFn>("CreateModule")),
      free_(Export<FreeFn>("FreeModule")), info_(Export<InfoFn>("GetModuleInfo"))
{
    // Checks only that the export exists; the pointer is dropped.
    Export<void*>("RefreshModule");
    std::array<char, 1024> buffer{};
    char* address = buffer.data();
    if (info_(0, &address) != kOk) throw Exception("GetModuleInfo of " + path_ + " failed");
    // The text is passed on without a length, so it must end inside the buffer.
    buffer.back() = '\0';
    descriptor_ = ParseDescriptor(GbkToUtf8(buffer.data()));
}

ModuleLibrary::~ModuleLibrary() { FreeWindow(); }

TForm& ModuleLibrary::Window()
{
    // Later calls return the same window until FreeWindow clears the pointer.
    if (!window_ && create_(&window_, 0, 0, 0, 0, 0, 0) != kOk)
        throw Exception("The module " + descriptor_.Name + " could not create its window");
    return *static_cast<TForm*>(window_);
}

void ModuleLibrary::FreeWindow()
{
    if (!window_) return;
    free_(&window_);
    window_ = nullptr;
}

std::vector<std::unique_ptr<ModuleLibrary>> FindModules(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with("lib") && name.ends_with(".so")) paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the same module order on each start.
    std::sort(paths.begin(), paths.end());
    std::vector<std::unique_ptr<ModuleLibrary>> modules;
    for (const std::string& path : paths) {
        std::unique_ptr<TDynLib> lib;
        // Libraries that do not load or lack GetModuleInfo are passed over silently.
        if (TDynLib::TryLoad(path, lib) && lib->Symbol("GetModuleInfo"))
            modules.push_back(std::make_unique<ModuleLibrary>(path, std::move(lib)));
    }
    return modules;
}
