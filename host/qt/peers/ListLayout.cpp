/*
 * Stores each user's column widths, column order and sort for a list in QSettings, and reads them
 * back. Saving, loading and forgetting build the same key from the owner, the window's caption and
 * the list's name. The owner is shared by the whole process and must be set first: while it is
 * empty, all three do nothing.
 */
#include "qt/peers/ListLayout.h"

#include <QHeaderView>
#include <QSettings>

#include "platform/Forms.h"
#include "platform/dxTL.h"
#include "qt/peers/Look.h"

namespace peers {

namespace {

QString& LayoutOwner()
{
    static QString owner;
    return owner;
}

// Lists of one name stand in more than one window (both detail dialogs have dxTLFeeInfo).
QString LayoutKey(const TdxTreeList& list)
{
    // The caption is part of the key, so a window whose caption changes gets a separate layout.
    // Without a form or caption, "main" stands in.
    const TCustomForm* form = list.ParentForm();
    const QString window = form && !form->Caption().empty() ? Qs(form->Caption()) : QStringLiteral("main");
    return QStringLiteral("lists/%1/%2/%3").arg(LayoutOwner(), window, Qs(list.Name()));
}

std::vector<int> IntsOf(const QVariant& value)
{
    // A setting that does not exist yields an empty list.
    std::vector<int> ints;
    for (const QVariant& v : value.toList()) ints.push_back(v.toInt());
    return ints;
}

}  // namespace

void SetLayoutOwner(const QString& userCode) { LayoutOwner() = userCode; }

ListLayout LoadListLayout(const TdxTreeList& list)
{
    if (LayoutOwner().isEmpty()) return {};
    QSettings settings;
    const QString key = LayoutKey(list);
    ListLayout layout{IntsOf(settings.value(key + QStringLiteral("/widths"))),
                      IntsOf(settings.value(key + QStringLiteral("/order")))};
    // Saved values that no longer match the number of columns are dropped: five widths say nothing
    // reliable about a list of six. Widths and order are judged separately.
    if (layout.Widths.size() != static_cast<size_t>(list.ColumnCount())) layout.Widths.clear();
    if (layout.Order.size() != static_cast<size_t>(list.ColumnCount())) layout.Order.clear();
    const int sorted = settings.value(key + QStringLiteral("/sort"), -1).toInt();
    if (sorted >= 0 && sorted < list.ColumnCount()) layout.SortColumn = sorted;
    layout.Descending = settings.value(key + QStringLiteral("/descending")).toBool();
    return layout;
}

void SaveListLayout(const TdxTreeList& list, const QHeaderView& header)
{
    if (LayoutOwner().isEmpty() || header.count() != list.ColumnCount()) return;
    QVariantList widths, order;
    for (int i = 0; i < header.count(); ++i) {
        // Here i is a column index, but in the next line it is a position on screen. Columns shown
        // as 2, 0, 1 are saved in that order, while their widths stay in the order 0, 1, 2.
        widths << (header.isSectionHidden(i) ? 0 : header.sectionSize(i));
        order << header.logicalIndex(i);
    }
    QSettings settings;
    const QString key = LayoutKey(list);
    settings.setValue(key + QStringLiteral("/widths"), widths);
    settings.setValue(key + QStringLiteral("/order"), order);
    int sorted = -1;
    // If several columns are sorted, the last one is kept.
    for (int i = 0; i < list.ColumnCount(); ++i)
        if (list.Columns(i)->Sorted() != TdxSortOrder::soNone) sorted = i;
    settings.setValue(key + QStringLiteral("/sort"), sorted);
    settings.setValue(key + QStringLiteral("/descending"),
                      sorted >= 0 && list.Columns(sorted)->Sorted() == TdxSortOrder::soDescending);
}

void ForgetListLayout(const TdxTreeList& list)
{
    if (LayoutOwner().isEmpty()) return;
    // Removing the key also removes the settings below it, so widths, order and sort go together.
    QSettings().remove(LayoutKey(list));
}

}  // namespace peers
