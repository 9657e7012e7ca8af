/*
 * Presents the list's node tree to Qt's views without copying it: each index carries its node's
 * pointer, and rows and counts are read from the list when asked. Views call data(), which takes
 * text, colours, alignment and ticks from cached cell looks; a tick goes back to the list through
 * setData(). Methods that announce a change empty looks_ before the views are told to read again.
 * Both sorts run through Reorder, which keeps persistent indexes on their nodes.
 */
#include "qt/peers/TreeListModel.h"

#include <QBrush>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "qt/peers/Look.h"

namespace peers {

namespace {

constexpr size_t kMaxCachedLooks = 16384;  // a few screens of cells

// The node images of the module's image list: institution, bill series, bill.
QIcon NodeIcon(int index)
{
    static const QColor kFill[] = {QColor(70, 120, 200), QColor(230, 180, 60), QColor(250, 250, 250)};
    static QIcon icons[3];
    // An index outside 0 to 2 gives a null icon, so the cell shows no image.
    if (index < 0 || index > 2) return {};
    // Each icon is painted on first use and then shared by all models.
    if (icons[index].isNull()) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(60, 60, 60));
        p.setBrush(kFill[index]);
        if (index == 2)
            p.drawRect(3, 1, 10, 13);
        else
            p.drawRoundedRect(1, 3, 13, 10, 2, 2);
        icons[index] = QIcon(pm);
    }
    return icons[index];
}

}  // namespace

TreeListModel::TreeListModel(TdxTreeList& list, QObject* parent) : QAbstractItemModel(parent), list_(list) {}

TdxTreeListNode* TreeListModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TdxTreeListNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeListModel::IndexOf(TdxTreeListNode* node, int column) const
{
    // The row is the node's present place among its siblings, so an index made before a sort must
    // not be reused after it. A null node gives the invalid index, which Qt reads as the root.
    return node ? createIndex(node->Index(), column, node) : QModelIndex();
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks against rowCount and columnCount, so Items is only asked for rows that
    // exist.
    if (!hasIndex(row, column, parent)) return {};
    TdxTreeListNode* p = NodeOf(parent);
    return createIndex(row, column, p ? p->Items(row) : list_.Items(row));
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const
{
    TdxTreeListNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TreeListModel::rowCount(const QModelIndex& parent) const
{
    // Only cells of column 0 have children, as Qt's tree models expect; other columns would repeat
    // the subtree.
    if (parent.column() > 0) return 0;
    TdxTreeListNode* p = NodeOf(parent);
    return p ? p->Count() : list_.Count();
}

int TreeListModel::columnCount(const QModelIndex&) const { return list_.ColumnCount(); }

// The reference points into the cache: it survives later insertions but not a clear, so use it at
// once and don't hold it across another call to Look.
const TdxCellLook& TreeListModel::Look(TdxTreeListNode* node, int column) const
{
    const CellKey key{node, column};
    if (auto it = looks_.find(key); it != looks_.end()) return it->second;
    if (looks_.size() >= kMaxCachedLooks) looks_.clear();
    return looks_.emplace(key, list_.CellLook(node, column)).first->second;
}

QVariant TreeListModel::ColorData(TColor color) const
{
    const auto c = ResolveColor(color, palette_);
    // An empty variant leaves the view its own default colour.
    return c ? QVariant(QBrush(*c)) : QVariant();
}

QVariant TreeListModel::CheckData(TdxTreeListNode* node, int column) const
{
    // An empty variant means no check box at all, while Qt::Unchecked would draw an empty one.
    if (!dynamic_cast<TdxTreeListCheckColumn*>(list_.Columns(column))) return {};
    return Look(node, column).Checked ? Qt::Checked : Qt::Unchecked;
}

QVariant TreeListModel::ImageData(TdxTreeListNode* node, int column) const
{
    if (column != 0 || !list_.Images()) return {};
    // The focused node shows its selected image if it has one; a negative SelectedIndex falls back
    // to the ordinary image.
    return NodeIcon(node->Focused() && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex());
}

QVariant TreeListModel::data(const QModelIndex& index, int role) const
{
    TdxTreeListNode* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole: return Qs(Look(node, index.column()).Text);
    case Qt::BackgroundRole: return ColorData(Look(node, index.column()).Color);
    case Qt::ForegroundRole: return ColorData(Look(node, index.column()).FontColor);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(Look(node, index.column()).Alignment) | Qt::AlignVCenter);
    case Qt::CheckStateRole: return CheckData(node, index.column());
    case Qt::DecorationRole: return ImageData(node, index.column());
    case Qt::ToolTipRole: return list_.OnGetNodeHint ? LinesOf(list_.OnGetNodeHint(*node)) : QVariant();
    default: return {};
    }
}

QVariant TreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= list_.ColumnCount()) return {};
    const TdxTreeListColumn* column = list_.Columns(section);
    if (role == Qt::DisplayRole) return Qs(column->Caption());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(column->HeaderAlignment()) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TdxTreeListColumn* column = list_.Columns(index.column());
    if (dynamic_cast<const TdxTreeListCheckColumn*>(column) && list_.Editing() && !column->ReadOnly())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TreeListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    TdxTreeListNode* node = NodeOf(index);
    // The incoming value is ignored because the list toggles its own state. The flags test refuses
    // ticks on a read-only column or while the list is not editing.
    if (!node || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
    list_.ToggleCheck(node, index.column());
    CellChanged(node, index.column());
    return true;
}

void TreeListModel::Reset()
{
    beginResetModel();
    // The cache is keyed by node address, so it must be empty before endResetModel lets the views
    // read the new nodes.
    looks_.clear();
    endResetModel();
}

void TreeListModel::RowChanged(TdxTreeListNode* node)
{
    // Without columns the last index would have column -1.
    if (!node || list_.ColumnCount() == 0) return;
    emit dataChanged(IndexOf(node, 0), IndexOf(node, list_.ColumnCount() - 1));
}

void TreeListModel::CellChanged(TdxTreeListNode* node, int)
{
    looks_.clear();  // a handler may draw one cell from another's value
    RowChanged(node);
}

void TreeListModel::LookChanged()
{
    looks_.clear();
    if (list_.Count() > 0 && list_.ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(list_.Count() - 1, list_.ColumnCount() - 1));
}

void TreeListModel::SortByHeader(int column)
{
    Reorder([&] { list_.HeaderClick(column); });
}

void TreeListModel::SortBy(int column, TdxSortOrder order)
{
    Reorder([&] { list_.SortByColumn(column, order); });
}

void TreeListModel::Reorder(const std::function<void()>& sortNodes)
{
    // The order matters: views save their state here, the cells are noted as node and column, and
    // only then may the nodes move. After the sort each node reports its new row, so a selection
    // on a node that goes from row 4 to row 0 follows it there. The sort must not delete nodes,
    // since their pointers are used again afterwards.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TdxTreeListNode*, int>> cells;
    cells.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before) cells.emplace_back(NodeOf(i), i.column());
    // The peer checks this through Sorting() and skips its own model reset, which would discard
    // the persistent indexes.
    sorting_ = true;
    sortNodes();
    sorting_ = false;
    looks_.clear();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, col] : cells) after.push_back(IndexOf(node, col));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TreeListModel::SetPalette(const QPalette& palette)
{
    palette_ = palette;
    // ColorData resolves colours when asked, so the views have to ask again under the new palette.
    LookChanged();
}

}  // namespace peers
