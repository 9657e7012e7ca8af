// The billing module's window tests: the shared fixture support and the main window to drive.
#pragma once

#include "main/uMain.h"
#include "support/FixtureSupport.h"

namespace mt {

// The billing module's window on the services environment.
class TModuleEnv : public TServicesEnv {
public:
    TModuleEnv() = default;
    ~TModuleEnv() override;

    // The window, created on first use (owned by Application, freed with the environment).
    TfrmMain& Window();
    // Shows the window: the start-up runs; an error of it lands in Ui.Errors.
    TfrmMain& Show();

    template <class T>
    T* Find(const std::string& name) { return Window().FindAs<T>(name); }
    TdxTreeList* List(const std::string& name);

private:
    TfrmMain* window_ = nullptr;
};

}  // namespace mt
