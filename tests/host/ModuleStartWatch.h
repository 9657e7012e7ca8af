// Watching the module's window start (its paint, its statements, its lists), for the tests and
// the start-up benchmark.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTabBar>
#include <QWidget>

#include "platform/ComObj.h"

namespace ht {

// Inside a module's page of the shell.
inline bool InModulePage(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (widget->objectName().startsWith(QStringLiteral("module:"))) return true;
    return false;
}

// The rows of the longest list that the shell's module pages show.
inline int LongestModuleList(const QWidget& shell)
{
    int rows = 0;
    for (const QAbstractItemView* list : shell.findChildren<QAbstractItemView*>())
        if (InModulePage(list) && list->model()) rows = std::max(rows, list->model()->rowCount());
    return rows;
}

// The module window's tab bar once it has received a paint, watched from its making on.
class TabBarPaintWatch : public QObject {
public:
    TabBarPaintWatch() { qApp->installEventFilter(this); }
    QTabBar* Painted = nullptr;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !Painted)
            if (auto* bar = qobject_cast<QTabBar*>(object); bar && InModulePage(bar)) Painted = bar;
        return false;
    }
};

// The host's DataCtl, telling `seen` of each statement before it runs.
class WatchingDataCtl : public IDataCtl {
public:
    WatchingDataCtl(std::shared_ptr<IDataCtl> inner, std::function<void(const std::string&)> seen)
        : inner_(std::move(inner)), seen_(std::move(seen))
    {
    }
    TDataPacket OpenSql(const std::string& sql) override
    {
        seen_(sql);
        return inner_->OpenSql(sql);
    }
    void CloseSql() override { inner_->CloseSql(); }
    void execSql(const std::string& sql) override
    {
        seen_(sql);
        inner_->execSql(sql);
    }
    void BeginTran() override { inner_->BeginTran(); }
    void BeginTranFor(const std::vector<std::string>& scopes) override { inner_->BeginTranFor(scopes); }
    void CommitTran() override { inner_->CommitTran(); }
    void RollbackTran() override { inner_->RollbackTran(); }
    Variant ExecProc(const std::string& call) override
    {
        seen_(call);
        return inner_->ExecProc(call);
    }

private:
    std::shared_ptr<IDataCtl> inner_;
    std::function<void(const std::string&)> seen_;
};

}  // namespace ht
