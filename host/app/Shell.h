// The host's main window: the function tree from the modules' descriptors on the left, the
// chosen module's window on the right.
#pragma once

#include <memory>
#include <vector>

#include <QMainWindow>

#include "app/ModuleLibrary.h"
#include "services/FuncStorage.h"

class QAction;
class QMenu;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QtUiDriver;

class Shell : public QMainWindow {
public:
    // The size a first start opens with where the screen has room for it.
    static constexpr QSize kPreferredSize{1280, 800};

    // `modules` those of the user's roles; `modulesBeside` whether the program's folder holds any.
    Shell(const HostUser& user, std::vector<std::unique_ptr<ModuleLibrary>> modules, QtUiDriver& driver,
          bool modulesBeside = true);
    ~Shell() override;  // frees the module windows, then unloads the modules

    // Creates (first time) and shows the module's window inside the shell.
    void OpenModule(size_t index);
    ModuleLibrary& Module(size_t index) const { return *modules_.at(index); }
    size_t ModuleCount() const { return modules_.size(); }
    // Opens the module whose function is `caption` (the first of the tree when empty) and gives
    // its index. Exception, saying why, when the tree has none such.
    size_t OpenFunction(const QString& caption);
    // Why the function tree is empty; empty when it is not.
    QString NoModuleText() const;
    // 注销/切换用户: closes the shell, whose caller then shows the login again.
    void LogOut();
    bool LoggedOut() const { return loggedOut_; }
    // "系统": the host's own commands, "退出" last.
    QMenu* SystemMenu() const { return systemMenu_; }
    // A command of "系统" named `name` (for tests), after those added before it and above a line
    // over "退出".
    QAction* AddSystemCommand(const char* name, const QString& caption);

private:
    void BuildFunctionTree();
    QTreeWidgetItem* GroupItem(const ModuleDescriptor& d);
    QWidget* ModulePage(size_t index);
    void ShowWelcome();
    void PlaceOnScreen();
    QString GeometryKey() const;

    std::string userCode_;
    bool modulesBeside_;
    bool loggedOut_ = false;
    std::vector<std::unique_ptr<ModuleLibrary>> modules_;
    QtUiDriver& driver_;
    QTreeWidget* functions_;
    QStackedWidget* pages_;
    QWidget* welcome_;
    QMenu* systemMenu_;
    QAction* commandsEnd_ = nullptr;  // the line over "退出", once there is a command
    std::vector<QWidget*> modulePages_;
};
