/*
 * Builds the main window around a stack of pages: a welcome page first, then one page for each
 * module opened. Activating a function in the tree leads to OpenModule, which brings up the
 * module's page, has its library create the window on first use and embeds it there through the
 * driver. A module's index ties together modules_, modulePages_ and the number stored in its tree
 * item, so the three must stay in step. The shell owns the modules and frees them before its own
 * widgets go.
 */
#include "app/Shell.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Forms.h"
#include "qt/peers/Look.h"
#include "qt/peers/ScreenPlace.h"
#include "services/QtUiDriver.h"

using peers::Qs;

namespace {

// Holds the module's index in a function's tree item; group items leave it unset.
constexpr int kModuleRole = Qt::UserRole + 1;

QString StatusText(const HostUser& u)
{
    return QStringLiteral("操作员：%1（%2）    机构：%3（%4）")
        .arg(Qs(u.UserName), Qs(u.UserCode), Qs(u.OrgName), Qs(u.OrgCode));
}

}  // namespace

Shell::Shell(const HostUser& user, std::vector<std::unique_ptr<ModuleLibrary>> modules, QtUiDriver& driver,
             bool modulesBeside)
    : userCode_(user.UserCode), modulesBeside_(modulesBeside), modules_(std::move(modules)), driver_(driver),
      functions_(new QTreeWidget), pages_(new QStackedWidget),
      welcome_(new QLabel(QStringLiteral("请在左侧的功能树中选择功能。")))
{
    setWindowTitle(QStringLiteral("合作医疗管理系统"));
    auto* welcome = static_cast<QLabel*>(welcome_);
    welcome->setObjectName(QStringLiteral("welcome"));
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    // NoModuleText reads modules_, modulesBeside_ and userCode_, which the initializers have
    // already filled.
    if (modules_.empty()) welcome->setText(welcome->text() + QStringLiteral("\n\n") + NoModuleText());
    pages_->addWidget(welcome_);
    setCentralWidget(pages_);

    functions_->setObjectName(QStringLiteral("functions"));
    functions_->setHeaderHidden(true);
    auto* dock = new QDockWidget(QStringLiteral("功能"), this);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(functions_);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    BuildFunctionTree();
    connect(functions_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant m = item->data(0, kModuleRole);
        // A group item has no index, so activating it opens nothing.
        if (m.isValid()) OpenModule(m.toULongLong());
    });

    systemMenu_ = menuBar()->addMenu(QStringLiteral("系统(&T)"));
    systemMenu_->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);
    // A permanent part of the bar: a menu's passing tips would wipe a message.
    auto* who = new QLabel(StatusText(user), statusBar());
    who->setObjectName(QStringLiteral("operator"));
    statusBar()->addPermanentWidget(who, 1);
    // The welcome page returns when an embedded window hides, or the module's page would stay in
    // front with nothing on it.
    driver_.EmbeddedHidden = [this](TCustomForm&) { ShowWelcome(); };
    PlaceOnScreen();
}

QAction* Shell::AddSystemCommand(const char* name, const QString& caption)
{
    // The first command puts the line before the menu's first action, which is then "退出". Later
    // ones go in before that same line, so the commands stand in the order of the calls.
    if (!commandsEnd_) commandsEnd_ = systemMenu_->insertSeparator(systemMenu_->actions().value(0));
    auto* command = new QAction(caption, systemMenu_);
    command->setObjectName(QString::fromLatin1(name));
    systemMenu_->insertAction(commandsEnd_, command);
    return command;
}

QString Shell::GeometryKey() const { return QStringLiteral("shell/%1/geometry").arg(Qs(userCode_)); }

// Where the user left it; the first time as large as preferred, but never beyond the screen.
void Shell::PlaceOnScreen()
{
    // With nothing saved yet the byte array is empty, restoreGeometry gives false and the
    // preferred size is used.
    if (restoreGeometry(QSettings().value(GeometryKey()).toByteArray())) return;
    setGeometry(peers::PlacedOnScreen(kPreferredSize, screen()->availableGeometry()));
}

Shell::~Shell()
{
    if (!driver_.Unattended()) QSettings().setValue(GeometryKey(), saveGeometry());  // a picture's size is no user's
    // The handler captures this shell, so it is taken off before the modules go: a window that
    // hides while being freed must not call into a shell under destruction.
    driver_.EmbeddedHidden = nullptr;
    // Done here and not left to the members' own destruction, so that the modules free their
    // windows while the pages that hold them still exist. QMainWindow deletes its child widgets
    // only after this body.
    modules_.clear();
}

QTreeWidgetItem* Shell::GroupItem(const ModuleDescriptor& d)
{
    // Groups are matched by caption, not by code. Two codes with the same caption share one item,
    // whose tip shows the code of the first.
    for (int i = 0; i < functions_->topLevelItemCount(); ++i)
        if (functions_->topLevelItem(i)->text(0) == Qs(d.GroupCaption)) return functions_->topLevelItem(i);
    auto* group = new QTreeWidgetItem(functions_, {Qs(d.GroupCaption)});
    group->setData(0, Qt::ToolTipRole, Qs(d.GroupCode));
    return group;
}

void Shell::BuildFunctionTree()
{
    for (size_t i = 0; i < modules_.size(); ++i) {
        const ModuleDescriptor& d = modules_[i]->Descriptor();
        auto* item = new QTreeWidgetItem(GroupItem(d), {Qs(d.FunctionCaption)});
        item->setData(0, kModuleRole, QVariant::fromValue<qulonglong>(i));
        item->setData(0, Qt::ToolTipRole, Qs(d.Name + " / " + d.FunctionCode));
        // One empty slot for each module keeps modulePages_ parallel to modules_; ModulePage fills
        // it on first use.
        modulePages_.push_back(nullptr);
    }
    functions_->expandAll();
}

// Gives the module's page, made on the first call and the same one afterwards. The stack takes
// ownership of it, and modulePages_ only points to it.
QWidget* Shell::ModulePage(size_t index)
{
    if (!modulePages_[index]) {
        auto* page = new QWidget;
        page->setObjectName(Qs("module:" + modules_[index]->Descriptor().Name));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        pages_->addWidget(page);
        modulePages_[index] = page;
    }
    return modulePages_[index];
}

void Shell::OpenModule(size_t index)
{
    QWidget* page = ModulePage(index);
    pages_->setCurrentWidget(page);
    // An error in creating or showing the window is reported here and goes no further, neither
    // into Qt's signal handling nor to OpenFunction, which still returns the index. The module's
    // page stays in front.
    try {
        TForm& window = modules_.at(index)->Window();
        driver_.EmbedIn(window, page);
        window.Show();
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

QString Shell::NoModuleText() const
{
    if (!modules_.empty()) return {};
    // Two causes are told apart: no module lies in the program's folder, or there are some and the
    // user's roles grant none.
    if (!modulesBeside_)
        return QStringLiteral("程序目录“%1”中没有找到功能模块，请重新安装本系统。").arg(Qs(Application->ExeFolder()));
    return QStringLiteral(
               "用户%1的角色没有授予任何功能模块，功能树为空。请管理员在“系统 → 用户管理”中为该用户授予角色。")
        .arg(Qs(userCode_));
}

size_t Shell::OpenFunction(const QString& caption)
{
    if (modules_.empty()) throw Exception(peers::Std(NoModuleText()));
    // The first match wins, so of two functions with the same caption the later one cannot be
    // reached by its caption.
    for (size_t i = 0; i < modules_.size(); ++i)
        if (caption.isEmpty() || Qs(modules_[i]->Descriptor().FunctionCaption) == caption) {
            OpenModule(i);
            return i;
        }
    QStringList captions;
    for (const auto& m : modules_) captions << Qs(m->Descriptor().FunctionCaption);
    throw Exception(peers::Std(QStringLiteral("用户%1的功能树中没有“%2”，只有：%3")
                                   .arg(Qs(userCode_), caption, captions.join(QStringLiteral("、")))));
}

void Shell::LogOut()
{
    // Set before closing, so that whoever goes on once the window has closed already reads the
    // reason.
    loggedOut_ = true;
    close();
}

void Shell::ShowWelcome() { pages_->setCurrentWidget(welcome_); }
