/*
 * Builds one select from the parts the setters stored, runs it, and lets the user pick a row in a
 * modal window whose search box filters the rows in memory. Show stores the result and the chosen
 * row number, and GetCodeValue reads only those two, so it has a value only after a Show that
 * ended in a choice. Filtering renumbers the lines on screen, so the choice is kept as a row of
 * the unfiltered result.
 */
#include "services/CodeSearch.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/SysUtils.h"
#include "qt/peers/Look.h"

using peers::Qs;

namespace {

// Model rows and columns keep the packet's numbering; ChooseRow relies on it to return a row of
// the packet.
QStandardItemModel* ModelOf(const TDataPacket& rows, QObject* parent)
{
    auto* model =
        new QStandardItemModel(static_cast<int>(rows.RowCount()), static_cast<int>(rows.FieldCount()), parent);
    for (size_t f = 0; f < rows.FieldCount(); ++f)
        model->setHeaderData(static_cast<int>(f), Qt::Horizontal, Qs(rows.Fields[f].Name));
    for (size_t r = 0; r < rows.RowCount(); ++r)
        for (size_t f = 0; f < rows.FieldCount(); ++f)
            model->setItem(static_cast<int>(r), static_cast<int>(f), new QStandardItem(Qs(rows.Cell(r, f).AsString())));
    return model;
}

// The look-up window; returns the chosen row of `rows`, or -1.
int ChooseRow(const TDataPacket& rows, const QString& typed)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("代码查询"));
    dialog.resize(520, 420);
    auto* search = new QLineEdit(typed, &dialog);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(QStringLiteral("输入代码或名称的一部分"));
    auto* filter = new QSortFilterProxyModel(&dialog);
    filter->setSourceModel(ModelOf(rows, &dialog));
    filter->setFilterKeyColumn(-1);
    filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    auto* table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("results"));
    table->setModel(filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("查找："), &dialog));
    layout->addWidget(search);
    layout->addWidget(table);
    layout->addWidget(buttons);

    // Enter in the search box thus takes the top match; with no match index(0, 0) is invalid,
    // which clears the current cell, and accepting then gives -1.
    auto selectFirst = [=] { table->setCurrentIndex(filter->index(0, 0)); };
    QObject::connect(search, &QLineEdit::textChanged, &dialog, [=](const QString& text) {
        filter->setFilterFixedString(text.trimmed());
        selectFirst();
    });
    QObject::connect(search, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    QObject::connect(table, &QTableView::doubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The search box got its text before textChanged was connected, so the first filter is set by
    // hand.
    filter->setFilterFixedString(typed);
    selectFirst();
    search->setFocus();

    if (dialog.exec() != QDialog::Accepted) return -1;
    const QModelIndex current = table->currentIndex();
    // If the filter leaves packet rows 4 and 9, the second line is filter row 1 and maps back to
    // 9.
    return current.isValid() ? filter->mapToSource(current).row() : -1;
}

}  // namespace

// A fresh object over the same connection replaces this one, so an earlier choice goes too.
void HostCodeSearch::Init() { *this = HostCodeSearch(data_); }

std::string HostCodeSearch::Statement() const
{
    std::string sql = " select " + fieldList_ + " from " + table_;
    // A blank condition or order drops its keyword as well, since the keyword alone would not
    // parse.
    if (!Trim(where_).empty()) sql += " where " + where_;
    if (!Trim(orderBy_).empty()) sql += " order by " + orderBy_;
    return sql;
}

void HostCodeSearch::Show()
{
    // Cleared first: if the query throws, GetCodeValue must not answer from the earlier choice.
    chosen_ = -1;
    rows_ = data_->OpenSql(Statement());
    data_->CloseSql();
    chosen_ = ChooseRow(rows_, Qs(Trim(code_)));
}

// The caption is compared with the result's column names, the first match winning; no choice and
// an unknown caption both give an empty Variant.
Variant HostCodeSearch::GetCodeValue(const std::string& caption)
{
    if (chosen_ < 0) return {};
    for (size_t f = 0; f < rows_.FieldCount(); ++f)
        if (SameText(rows_.Fields[f].Name, caption)) return rows_.Cell(static_cast<size_t>(chosen_), f);
    return {};
}
