/*
 * Builds the window on the first Window or Show call and owns it until destruction; List reports a
 * missing list but still returns null.
 */
#include "support/ModuleTestSupport.h"

#include <gtest/gtest.h>

namespace mt {

TModuleEnv::~TModuleEnv() { delete window_; }

TfrmMain& TModuleEnv::Window()
{
    if (!window_) window_ = new TfrmMain(Application);
    return *window_;
}

TfrmMain& TModuleEnv::Show()
{
    Window().Show();
    return *window_;
}

TdxTreeList* TModuleEnv::List(const std::string& name)
{
    auto* list = Find<TdxTreeList>(name);
    EXPECT_NE(list, nullptr) << "no list " << name;
    return list;
}

}  // namespace mt
