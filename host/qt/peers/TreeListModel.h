// A tree list's nodes as a Qt item model. Rows are the nodes (children under their parent),
// columns the list's columns by value index; every role comes from the list's CellLook, so
// the module's draw handlers decide text and colours. Looks are cached per cell while they
// hold; any change of nodes, focus or look drops them. No database work happens here.
#pragma once

#include <functional>
#include <unordered_map>

#include <QAbstractItemModel>
#include <QPalette>

#include "platform/dxTL.h"

namespace peers {

class TreeListModel : public QAbstractItemModel {
public:
    explicit TreeListModel(TdxTreeList& list, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A tick on a check column is the user toggling it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    TdxTreeList& List() const { return list_; }
    TdxTreeListNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TdxTreeListNode* node, int column = 0) const;

    // What the peer learns from the list.
    void Reset();  // nodes or columns changed
    void CellChanged(TdxTreeListNode* node, int column);
    void LookChanged();  // colours or formats of all cells
    // Draw handlers may change without telling anyone: looks are kept for one paint only.
    void ForgetLooks() { looks_.clear(); }
    // The user clicking a header: the list sorts its nodes; persistent indexes follow them.
    void SortByHeader(int column);
    // The order the user chose before, again after a reload.
    void SortBy(int column, TdxSortOrder order);
    bool Sorting() const { return sorting_; }
    // System colours resolve against this palette.
    void SetPalette(const QPalette& palette);

private:
    struct CellKey {
        const TdxTreeListNode* Node;
        int Column;
        bool operator==(const CellKey&) const = default;
    };
    struct CellKeyHash {
        size_t operator()(const CellKey& k) const { return std::hash<const void*>()(k.Node) ^ (size_t(k.Column) << 1); }
    };
    const TdxCellLook& Look(TdxTreeListNode* node, int column) const;
    QVariant ColorData(TColor color) const;
    QVariant CheckData(TdxTreeListNode* node, int column) const;
    QVariant ImageData(TdxTreeListNode* node, int column) const;
    void RowChanged(TdxTreeListNode* node);
    void Reorder(const std::function<void()>& sortNodes);

    TdxTreeList& list_;
    QPalette palette_;
    bool sorting_ = false;
    mutable std::unordered_map<CellKey, TdxCellLook, CellKeyHash> looks_;
};

}  // namespace peers
