/*
 * Shows the compensation rules in a table and adds, changes or removes them in the database. The
 * commands go through Run, which shows a failure in a box and afterwards reloads the list. Add and
 * Change share Edit, whose form is turned into a rule by Typed and passed to the write function
 * they supply; Remove only asks for confirmation. Row r of the table stands for listed_[r], and
 * both the selection and the check for duplicates rely on that, so the two are refilled together
 * in Reload.
 */
#include "accounts/CompensationRulesDialog.h"

#include <iterator>
#include <utility>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/AccountForm.h"
#include "platform/Forms.h"
#include "qt/peers/Look.h"

using peers::Qs;
using peers::Std;

namespace {

constexpr const char* kCaption = "补偿方案";

// A value as its field shows it: no trailing zeros, no exponent for the scheme's amounts.
QString FieldText(double value) { return QString::number(value, 'g', 12); }

double Number(const AccountForm& form, const char* field, const char* label)
{
    bool ok = false;
    const double value = Qs(form.Value(field)).toDouble(&ok);
    if (!ok) throw engine::ECompensationRuleError(std::string(label) + "应为数字。");
    return value;
}

// Year and level together identify a rule; the amounts play no part.
bool SameKey(const engine::CompensationRule& a, const engine::CompensationRule& b)
{
    return a.Year == b.Year && a.Level == b.Level;
}

}  // namespace

// The order of the five headers is the order in which Reload fills its cells.
CompensationRulesDialog::CompensationRulesDialog(engine::Connection& db, QWidget* parent)
    : QDialog(parent), db_(db),
      rules_(NewListTable(this, "rules",
                          {QStringLiteral("年度"), QStringLiteral("机构级别"), QStringLiteral("起付线"),
                           QStringLiteral("补偿比例"), QStringLiteral("封顶线")}))
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setObjectName(QStringLiteral("compensationRules"));
    resize(600, 420);
    rules_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(rules_, &QTableWidget::cellDoubleClicked, this, [this] { Run([this] { Change(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        NewCommandButton(this, "addRule", QStringLiteral("新增(&A)"), [this] { Run([this] { Add(); }); }));
    buttons->addWidget(
        NewCommandButton(this, "changeRule", QStringLiteral("修改(&E)"), [this] { Run([this] { Change(); }); }));
    buttons->addWidget(
        NewCommandButton(this, "removeRule", QStringLiteral("删除(&D)"), [this] { Run([this] { Remove(); }); }));
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rules_);
    layout->addLayout(buttons);
    // This first load is not inside Run, so an exception from it leaves the constructor and
    // reaches whoever opens the dialog.
    Reload();
}

void CompensationRulesDialog::Run(const std::function<void()>& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        Application->MessageBox(SummaryOf(e), kCaption, MB_OK | MB_ICONERROR, DetailsOf(e));
    }
    // Reloads after a failure or a cancelled form too, since the database may have been changed by
    // someone else in the meantime.
    Reload();
}

void CompensationRulesDialog::Reload()
{
    // The selected rule is copied before listed_ is replaced and is found again by its key, not
    // its row: if a new rule lands above row 2, the selection moves on to row 3. A rule whose year
    // or level was changed is not found again.
    const int selected = rules_->currentRow();
    const engine::CompensationRule was = selected >= 0 && selected < static_cast<int>(listed_.size())
                                             ? listed_[static_cast<size_t>(selected)]
                                             : engine::CompensationRule{};
    // If the query throws, listed_ and the table are both still as they were and still match.
    listed_ = engine::CompensationRules(db_);
    rules_->setRowCount(static_cast<int>(listed_.size()));
    for (int r = 0; r < static_cast<int>(listed_.size()); ++r) {
        const engine::CompensationRule& rule = listed_[static_cast<size_t>(r)];
        // The table shows amounts with two decimals, so 300 appears as 300.00, while the ratio
        // keeps the digits it has.
        const QString cells[] = {QString::number(rule.Year), Qs(rule.Level), QString::number(rule.Deductible, 'f', 2),
                                 FieldText(rule.Ratio), QString::number(rule.Cap, 'f', 2)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that was in the cell
            // before.
            rules_->setItem(r, c, item);
        }
        if (SameKey(rule, was)) rules_->selectRow(r);
    }
}

// The reference points into listed_ and is good only until the next Reload, which is why Change
// and Remove copy the rule.
const engine::CompensationRule& CompensationRulesDialog::Selected() const
{
    const int row = rules_->currentRow();
    if (row < 0 || row >= static_cast<int>(listed_.size()))
        throw engine::ECompensationRuleError("请先在列表中选择一个补偿方案。");
    return listed_[static_cast<size_t>(row)];
}

void CompensationRulesDialog::Add()
{
    // Null means there is no rule to start from: the fields open empty, and Typed refuses any year
    // and level already listed.
    Edit(QStringLiteral("新增补偿方案"), nullptr,
         [this](const engine::CompensationRule& rule) { engine::AddCompensationRule(db_, rule); });
}

void CompensationRulesDialog::Change()
{
    const engine::CompensationRule listed = Selected();
    // The rule as it was listed goes along with the new one, so the write knows which rule is
    // meant even when year or level is edited. Capturing it by reference holds because Edit
    // returns only after the form is closed.
    Edit(QStringLiteral("修改补偿方案 - ") + Qs(engine::RuleName(listed)), &listed,
         [this, &listed](const engine::CompensationRule& rule) { engine::ChangeCompensationRule(db_, listed, rule); });
}

void CompensationRulesDialog::Remove()
{
    const engine::CompensationRule listed = Selected();
    // The second button, No, is the default, so pressing Enter by habit deletes nothing.
    if (Application->MessageBox("删除" + engine::RuleName(listed) + "的补偿方案？", kCaption,
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    engine::RemoveCompensationRule(db_, listed);
}

void CompensationRulesDialog::Edit(const QString& title, const engine::CompensationRule* shown,
                                   const std::function<void(const engine::CompensationRule&)>& write)
{
    AccountForm form(title, this);
    form.setObjectName(QStringLiteral("ruleForm"));
    const std::pair<const char*, QString> fields[] = {
        {"year", QStringLiteral("年度：")},
        {"level", QStringLiteral("机构级别：")},
        {"deductible", QStringLiteral("起付线（元）：")},
        {"ratio", QStringLiteral("补偿比例（0～1）：")},
        {"cap", QStringLiteral("封顶线（元）：")},
    };
    for (const auto& [name, label] : fields) form.AddLine(name, label);
    if (shown) {
        // Must stay in the order of `fields`, as the two are paired by index. FieldText is used
        // for the amounts as well, so 300.125 is not rounded to two decimals just by opening the
        // form and saving it.
        const std::string values[] = {std::to_string(shown->Year), shown->Level, Std(FieldText(shown->Deductible)),
                                      Std(FieldText(shown->Ratio)), Std(FieldText(shown->Cap))};
        for (size_t i = 0; i < std::size(fields); ++i) form.Preset(fields[i].first, values[i]);
    }
    // Overtaken by another administrator: the form closes and the box tells, over the fresh list.
    std::string overtaken;
    // Only the overtaken case is caught, which lets the action return and the form close. Other
    // errors, from Typed or from the write, pass on to AccountForm::Accept, which shows them in
    // the form and leaves it open for correction.
    form.OnAccept([&] {
        try {
            write(Typed(form, shown));
        } catch (const engine::ECompensationRuleOvertaken& e) {
            overtaken = e.what();
        }
    });
    // Thrown again only once the form is gone, so that Run shows it in a box and then reloads the
    // list.
    if (form.exec() == QDialog::Accepted && !overtaken.empty()) throw engine::ECompensationRuleOvertaken(overtaken);
}

// The rule of the form's fields; a year and level the list shows already is refused here, before
// the database refuses it as overtaken.
engine::CompensationRule CompensationRulesDialog::Typed(const AccountForm& form,
                                                        const engine::CompensationRule* shown) const
{
    engine::CompensationRule rule;
    bool ok = false;
    // toInt refuses an empty field and a value such as "2026.5".
    rule.Year = Qs(form.Value("year")).toInt(&ok);
    if (!ok) throw engine::ECompensationRuleError("年度应为整数，如2026。");
    rule.Level = form.Value("level");
    rule.Deductible = Number(form, "deductible", "起付线");
    rule.Ratio = Number(form, "ratio", "补偿比例");
    rule.Cap = Number(form, "cap", "封顶线");
    // A changed rule may keep its own key. With 2025 and 2026 listed for one level, editing the
    // cap of 2025 passes, but moving it to 2026 is refused, as is adding either year anew.
    for (const engine::CompensationRule& other : listed_)
        if (SameKey(other, rule) && !(shown && SameKey(*shown, rule)))
            throw engine::ECompensationRuleError(engine::RuleName(rule) + "的补偿方案已有，请在列表中选中后修改。");
    return rule;
}
