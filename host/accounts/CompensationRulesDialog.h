// The host's "补偿方案" dialog over engine::CompensationRules (the admin tool's code path): the
// rules by year and institution level; a rule added, changed or removed unless another
// administrator overtook it since the list was loaded.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "engine/CompensationRules.h"

class AccountForm;
class QTableWidget;

class CompensationRulesDialog : public QDialog {
public:
    explicit CompensationRulesDialog(engine::Connection& db, QWidget* parent = nullptr);

private:
    void Reload();
    const engine::CompensationRule& Selected() const;
    void Add();
    void Change();
    void Remove();
    // The form of a rule, filled with `shown` when given; OK hands the rule typed to `write`.
    void Edit(const QString& title, const engine::CompensationRule* shown,
              const std::function<void(const engine::CompensationRule&)>& write);
    engine::CompensationRule Typed(const AccountForm& form, const engine::CompensationRule* shown) const;
    // Runs `act`, telling why it did nothing; reloads the list either way.
    void Run(const std::function<void()>& act);

    engine::Connection& db_;
    QTableWidget* rules_;
    std::vector<engine::CompensationRule> listed_;
};
