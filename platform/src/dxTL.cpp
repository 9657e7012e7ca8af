/*
 * Holds a tree of nodes with one cell per column, and sorts, focuses and ticks them. Nodes are
 * owned by their sibling lists, and their longer texts lie in an arena shared by the whole list.
 * Changes go through NodesChanged or CellChanged, which notify at once or, between BeginUpdate and
 * EndUpdate, only mark the list dirty for one notice at the end. ClearNodes within an update keeps
 * the old nodes so that NewNode can take them again. User actions check their node and
 * AcceptsInput first, then run their handlers inside RunUserAction.
 */
#include "platform/dxTL.h"

#include <algorithm>
#include <numeric>

#include "platform/Menus.h"

namespace {

// Cell returns a reference to this for a column the row has no cell for, so such a cell reads as
// Null.
const TdxCellValue kNoValue;

// Out of line and cold: the check that raises it runs once per cell set.
[[noreturn, gnu::cold]] void ThrowNoColumn(int column)
{
    throw EListError("Column index out of bounds (" + std::to_string(column) + ")");
}

// A node's value reduced to what sorting compares, extracted once per node.
struct SortKey {
    int Rank = 0;  // 0 empty, 1 number, 2 text
    double Number = 0;
    // Points into the cell, so the cells must not change while the keys are in use. Sorting moves
    // the pointers to the nodes, not the nodes themselves, and keeps it valid.
    std::string_view Text;
};

// Text that reads as a number sorts as one, so "9" comes before "10"; blank text ranks with Null,
// and a date counts by its days.
SortKey KeyOf(const TdxCellValue& cell)
{
    switch (cell.Kind()) {
    case TVarKind::Null: return {};
    case TVarKind::Text: break;
    default: return {1, cell.Get().AsFloat(), {}};
    }
    SortKey key{2, 0, cell.Text()};
    const std::string text(key.Text);
    // A failed parse may leave something in Number; KeyLess reads it for rank 1 only.
    if (TryStrToFloat(text, key.Number))
        key.Rank = 1;
    else if (Trim(text).empty())
        key.Rank = 0;
    return key;
}

// Room for `more` nodes, growing as push_back would: called once per node's children, an
// exact reserve would copy the list each time.
template <class List> void ReserveMore(List& list, size_t more)
{
    // With size and capacity 10 and one more node wanted, it reserves 20, not 11.
    if (list.capacity() - list.size() < more) list.reserve(std::max(2 * list.capacity(), list.size() + more));
}

TdxTextCompare& TextCompare()
{
    // Created on first use, so it exists even when SetTextCompare is called during static
    // initialization. All lists share it.
    static TdxTextCompare compare;
    return compare;
}

bool KeyLess(const SortKey& a, const SortKey& b)
{
    if (a.Rank != b.Rank) return a.Rank < b.Rank;
    if (a.Rank == 1) return a.Number < b.Number;
    // Without a comparison set, texts compare byte by byte.
    if (a.Rank == 2) return TextCompare() ? TextCompare()(a.Text, b.Text) < 0 : a.Text < b.Text;
    // Empty keys are equal, so the stable sort keeps their order.
    return false;
}

}  // namespace

// Sorted lists stay as they are; the new comparison counts from the next sort on.
void SetTextCompare(TdxTextCompare compare) { TextCompare() = std::move(compare); }

// ---- Nodes

int TdxTreeListNode::Level() const
{
    int level = 0;
    for (const TdxTreeListNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

TdxTreeListNode* TdxTreeListNode::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("Node index out of bounds (" + std::to_string(index) + ")");
    return (*children_)[static_cast<size_t>(index)].get();
}

TdxTreeListNode* TdxTreeListNode::AddChild() { return list_->NewNode(Children(), this); }

TdxTreeListNode::NodeList& TdxTreeListNode::Children()
{
    // Made with the first child, so a leaf has no list. Code that only reads must test children_
    // instead of calling this, which would create one.
    if (!children_) children_ = std::make_unique<NodeList>();
    return *children_;
}

bool TdxTreeListNode::Focused() const { return list_->FocusedNode() == this; }

void TdxTreeListNode::SetFocused(bool focused)
{
    if (focused)
        list_->SetFocusedNode(this);
    else if (Focused())
        list_->SetFocusedNode(nullptr);
}

const TdxCellValue& TdxTreeListNode::Cell(int column) const
{
    return column >= 0 && static_cast<uint32_t>(column) < valueCount_ ? values_[static_cast<size_t>(column)] : kNoValue;
}

Variant TdxTreeListNode::Values(int column) const { return Cell(column).Get(); }

std::string TdxTreeListNode::Strings(int column) const
{
    const TdxCellValue& cell = Cell(column);
    // Text is copied straight from the cell, without a Variant in between.
    return cell.Kind() == TVarKind::Text ? std::string(cell.Text()) : cell.Get().AsString();
}

TdxCellValue& TdxTreeListNode::CellToSet(int column)
{
    if (column < 0) ThrowNoColumn(column);
    // A row grows to reach the column: with 3 cells, setting column 5 makes it 6 cells long, the
    // new ones Null. References to its cells are invalid after that.
    if (static_cast<uint32_t>(column) >= valueCount_) GrowValues(static_cast<size_t>(column) + 1);
    return values_[static_cast<size_t>(column)];
}

void TdxTreeListNode::GrowValues(size_t count)
{
    auto grown = std::make_unique<TdxCellValue[]>(count);
    // A long text stays in its place in the arena; only the cell that points to it moves.
    std::move(values_.get(), values_.get() + valueCount_, grown.get());
    values_ = std::move(grown);
    valueCount_ = static_cast<uint32_t>(count);
}

// Cells own nothing: forgetting them is free, and a block of the same size is kept.
void TdxTreeListNode::ClearValues(size_t count)
{
    if (valueCount_ != count) {
        values_ = std::make_unique<TdxCellValue[]>(count);
        valueCount_ = static_cast<uint32_t>(count);
        return;
    }
    for (size_t i = 0; i < count; ++i) values_[i] = TdxCellValue();
}

void TdxTreeListNode::SetValues(int column, const Variant& value)
{
    CellToSet(column).Set(value, list_->texts_);
    // Reported after the cell is filled, so whoever redraws it reads the new value.
    list_->CellChanged(this, column);
}

void TdxTreeListNode::SetText(int column, std::string_view text)
{
    CellToSet(column).SetText(text, list_->texts_);
    list_->CellChanged(this, column);
}

void TdxTreeListNode::SetExpanded(bool v)
{
    expanded_ = v;
    list_->NodesChanged();
}

// ---- Columns

TdxTreeListColumn::TdxTreeListColumn(TComponent* owner) : TComponent(owner) {}

TdxTreeListColumn::~TdxTreeListColumn() { SetTreeList(nullptr); }

void TdxTreeListColumn::SetTreeList(TdxTreeList* list)
{
    // A column's list_ and its place in that list's columns_ change together; the erase below
    // relies on finding it there.
    if (list == list_) return;
    if (list_) {
        auto& cols = list_->columns_;
        cols.erase(std::find(cols.begin(), cols.end(), this));
        list_->Notify(TProp::Columns);
    }
    list_ = list;
    if (list_) {
        list_->columns_.push_back(this);
        // Sent once the column is in place, so that listeners already count it.
        list_->Notify(TProp::Columns);
    }
}

int TdxTreeListColumn::Index() const
{
    if (!list_) return -1;
    const auto& cols = list_->columns_;
    // The position is searched for on each call, as removing a column shifts those after it.
    return static_cast<int>(std::find(cols.begin(), cols.end(), this) - cols.begin());
}

namespace {

template <class T> void SetAndNotify(T& field, T value, TdxTreeList* list)
{
    field = value;
    // A column that is in no list just stores the value.
    if (list) list->Notify(TProp::Columns);
}

}  // namespace

void TdxTreeListColumn::SetCaption(const std::string& c) { SetAndNotify(caption_, c, list_); }

void TdxTreeListColumn::SetWidth(int w)
{
    if (w < 0) throw EComponentError("Negative width " + std::to_string(w) + " for column " + Name());
    SetAndNotify(width_, w, list_);
}

void TdxTreeListColumn::SetVisible(bool v) { SetAndNotify(visible_, v, list_); }
void TdxTreeListColumn::SetAlignment(TAlignment a) { SetAndNotify(alignment_, a, list_); }
void TdxTreeListColumn::SetHeaderAlignment(TAlignment a) { SetAndNotify(headerAlignment_, a, list_); }

void TdxTreeListColumn::SetBandIndex(int b)
{
    if (b < 0) throw EListError("Band index out of bounds (" + std::to_string(b) + ")");
    SetAndNotify(bandIndex_, b, list_);
}

void TdxTreeListCurrencyColumn::SetDisplayFormat(const std::string& f)
{
    FormatFloat(f, 0);  // a bad format fails here, not when painting
    displayFormat_ = f;
    // Reports Nodes, not Columns as the other setters do: the format changes the texts of the
    // cells.
    if (TreeList()) TreeList()->Notify(TProp::Nodes);
}

std::string TdxTreeListCurrencyColumn::DisplayText(const Variant& value) const
{
    switch (value.Kind()) {
    case TVarKind::Integer:
    case TVarKind::Float: return FormatFloat(displayFormat_, value.AsFloat());
    case TVarKind::Text: {
        double number;
        // Text holding a number is formatted like one; other text is shown as it is.
        return TryStrToFloat(value.AsString(), number) ? FormatFloat(displayFormat_, number) : value.AsString();
    }
    default: return value.AsString();
    }
}

// ---- The list

TdxTreeList::TdxTreeList(TComponent* owner) : TWinControl(owner) { SetColor(clWindow); }

TdxTreeList::~TdxTreeList()
{
    // Columns may outlive the list. Without this their destructors would reach into a list that is
    // gone.
    for (TdxTreeListColumn* c : columns_) c->list_ = nullptr;
}

void TdxTreeList::SetImages(TImageList* il)
{
    if (images_ && images_ != il) RemoveFreeNotification(images_);
    images_ = il;
    // Asks to be told when the image list is destroyed, so that Notification can drop the pointer.
    if (images_) FreeNotification(images_);
}

void TdxTreeList::Notification(TComponent* component)
{
    TWinControl::Notification(component);
    if (component == images_) images_ = nullptr;
}

TdxTreeListColumn* TdxTreeList::Columns(int index) const
{
    if (index < 0 || index >= ColumnCount())
        throw EListError("Column index out of bounds (" + std::to_string(index) + ") in " + Name());
    return columns_[index];
}

TdxTreeListColumn* TdxTreeList::ColumnByName(const std::string& name) const
{
    // Names compare without regard to ASCII case, and the first match wins.
    for (TdxTreeListColumn* c : columns_)
        if (SameText(c->Name(), name)) return c;
    throw EComponentError("Column '" + name + "' not found in " + Name());
}

TdxTreeListNode* TdxTreeList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("Node index out of bounds (" + std::to_string(index) + ") in " + Name());
    return nodes_[index].get();
}

TdxTreeListNode* TdxTreeList::Add() { return NewNode(nodes_, nullptr); }

void TdxTreeList::AddNodes(const TDataPacket& packet, std::span<const uint32_t> rows,
                           std::span<const TdxColumnField> columns)
{
    // All indexes are checked before the first node is made, so a bad one throws and leaves the
    // list unchanged.
    for (const TdxColumnField& c : columns) {
        Columns(c.Column);
        if (c.Field < 0 || static_cast<size_t>(c.Field) >= packet.FieldCount())
            throw EListError("Field index out of bounds (" + std::to_string(c.Field) + ")");
    }
    for (uint32_t row : rows)
        if (row >= packet.RowCount()) throw EListError("Row index out of bounds (" + std::to_string(row) + ")");
    ReserveMore(nodes_, rows.size());
    std::string converted;  // a field's text when it holds no text; texts go into the cells uncopied
    for (uint32_t row : rows) {
        TdxTreeListNode* node = NewNode(nodes_, nullptr);
        // NewNode has given the row a cell for each column and the indexes are checked, so the
        // cells are written directly, without CellToSet and a report for each.
        for (const TdxColumnField& c : columns)
            node->values_[static_cast<size_t>(c.Column)].SetText(
                packet.AsText(row, static_cast<size_t>(c.Field), converted), texts_);
    }
}

TdxTreeListNode* TdxTreeList::NewNode(NodeList& siblings, TdxTreeListNode* parent)
{
    std::unique_ptr<TdxTreeListNode> node;
    if (spare_.empty()) {
        node = std::make_unique<TdxTreeListNode>();
    } else {
        // A kept node still has its old state, so the fields below are set back to those of a new
        // one. KeepForReuse has already emptied its child list.
        node = std::move(spare_.back());
        spare_.pop_back();
        node->imageIndex_ = node->selectedIndex_ = -1;
        node->expanded_ = true;
    }
    node->list_ = this;
    node->parent_ = parent;
    node->index_ = static_cast<int>(siblings.size());
    // A reused row must lose its old cells here: they may point to arena space that has been given
    // out again since Rewind.
    node->ClearValues(columns_.size());  // the row is filled column by column
    siblings.push_back(std::move(node));
    NodesChanged();
    // node is empty after the move, so the pointer comes from the list. It stays good when the
    // list grows, because the nodes are allocated one by one.
    return siblings.back().get();
}

void TdxTreeList::ClearNodes()
{
    const bool hadFocus = focused_ != nullptr;
    // Cleared before the nodes go, so focused_ never points to a destroyed one.
    focused_ = nullptr;
    // Within an update the list is likely to be refilled, so nodes and text blocks are kept;
    // EndUpdate frees what was not taken.
    if (Updating()) KeepForReuse(nodes_);
    nodes_.clear();
    // Only after the nodes have left the list, as their cells point into the arena.
    texts_.Rewind();
    if (!Updating()) texts_.ReleaseUnused();
    NodesChanged();
    // Listeners hear of the lost focus, but OnChangeNode is not fired as it is in SetFocusedNode.
    if (hadFocus) Notify(TProp::FocusedNode);
}

// NewNode makes a kept node as a new one would be, when it takes it.
void TdxTreeList::KeepForReuse(NodeList& nodes)
{
    ReserveMore(spare_, nodes.size());
    for (auto& node : nodes) {
        if (node->children_) {
            // Children go into the same flat store as their parents. The lists are left with empty
            // pointers, hence the clear here and the one in ClearNodes.
            KeepForReuse(*node->children_);
            node->children_->clear();
        }
        spare_.push_back(std::move(node));
    }
}

int TdxTreeList::AbsoluteCount() const
{
    int n = 0;
    // Counts the nodes of all levels, those under collapsed parents too.
    ForEachNode([&](TdxTreeListNode&) { ++n; });
    return n;
}

void TdxTreeList::ForEachNode(const std::function<void(TdxTreeListNode&)>& visit) const
{
    const std::function<void(const NodeList&)> walk = [&](const NodeList& nodes) {
        for (const auto& n : nodes) {
            // A parent is visited before its children. visit must not add or remove nodes, which
            // would invalidate the loops running over the lists.
            visit(*n);
            if (n->children_) walk(*n->children_);
        }
    };
    walk(nodes_);
}

void TdxTreeList::CheckNode(const TdxTreeListNode* node) const
{
    // Null passes, as it stands for no focus; callers that need a node test for it themselves.
    if (node && node->list_ != this) throw EComponentError("The node does not belong to " + Name());
}

void TdxTreeList::SetFocusedNode(TdxTreeListNode* node)
{
    CheckNode(node);
    if (node == focused_) return;
    TdxTreeListNode* old = focused_;
    // Set before the notices, so that handlers asking for the focused node get the new one.
    focused_ = node;
    Notify(TProp::FocusedNode);
    if (OnChangeNode) OnChangeNode(this, old, node);
}

void TdxTreeList::BeginUpdate() { ++updateCount_; }

void TdxTreeList::EndUpdate()
{
    if (updateCount_ == 0) throw EComponentError("EndUpdate without BeginUpdate on " + Name());
    // Only the outermost EndUpdate gets here. Spare nodes and unused text blocks are freed before
    // listeners are told.
    if (updateCount_ == 1) {
        spare_.clear();
        texts_.ReleaseUnused();
    }
    if (--updateCount_ == 0 && nodesDirty_) {
        // Reset before notifying, so that changes a handler makes in an update of its own are
        // marked afresh.
        nodesDirty_ = false;
        Notify(TProp::Nodes);
    }
}

void TdxTreeList::NodesChanged()
{
    if (Updating())
        nodesDirty_ = true;
    else
        Notify(TProp::Nodes);
}

void TdxTreeList::CellChanged(TdxTreeListNode* node, int column)
{
    if (Updating()) {
        nodesDirty_ = true;
    } else if (auto* peer = dynamic_cast<TdxTreeListPeer*>(Peer())) {
        peer->CellChanged(node, column);
    } else {
        Notify(TProp::Nodes);
    }
}

TdxCellLook TdxTreeList::CellLook(TdxTreeListNode* node, int column) const
{
    if (!node) throw EComponentError("No node to draw in " + Name());
    CheckNode(node);
    TdxTreeListColumn* col = Columns(column);
    const Variant value = node->Values(column);
    TdxCellDrawArgs cell;
    cell.Node = node;
    cell.Column = col;
    cell.Selected = node == focused_;
    cell.Focused = cell.Selected && Focused();
    cell.Text = col->DisplayText(value);
    cell.Color = Color();
    cell.Alignment = col->Alignment();
    TObject* self = const_cast<TdxTreeList*>(this);
    // The list's handler runs first and the column's second on the same arguments, so the column
    // has the last word on text and colours.
    if (OnCustomDrawCell) OnCustomDrawCell(self, cell);
    if (col->OnCustomDrawCell) col->OnCustomDrawCell(col, cell);
    const auto* check = dynamic_cast<const TdxTreeListCheckColumn*>(col);
    // The tick comes from the stored value, not from the text, which the handlers may have
    // replaced.
    return {cell.Text, cell.Color, cell.FontColor, cell.Alignment, check && check->IsChecked(value)};
}

void TdxTreeList::FocusNode(TdxTreeListNode* node)
{
    CheckNode(node);
    if (!AcceptsInput()) return;
    RunUserAction([&] {
        FocusIfPossible();
        SetFocusedNode(node);
        // Fires also when the node already had the focus, unlike OnChangeNode.
        if (OnClick) OnClick(this);
    });
}

void TdxTreeList::ToggleCheck(TdxTreeListNode* node, int column)
{
    if (!node) throw EComponentError("No node to tick in " + Name());
    // A wrong node or column throws even while the list takes no input.
    CheckNode(node);
    auto* check = dynamic_cast<TdxTreeListCheckColumn*>(Columns(column));
    if (!check) throw EComponentError("Column " + Columns(column)->Name() + " of " + Name() + " is no check column");
    if (!AcceptsInput()) return;
    RunUserAction([&] {
        FocusIfPossible();
        SetFocusedNode(node);
        // A read-only column still lets the click move the focus.
        if (check->ReadOnly()) return;
        const bool checkedNow = !check->IsChecked(node->Values(column));
        const std::string value = checkedNow ? check->ValueChecked() : check->ValueUnchecked();
        // Stored before OnToggleClick, so the handler finds the new value in the node.
        node->SetValues(column, value);
        if (check->OnToggleClick)
            check->OnToggleClick(check, value,
                                 checkedNow ? TdxCheckBoxState::cbsChecked : TdxCheckBoxState::cbsUnchecked);
    });
}

void TdxTreeList::DblClickNode(TdxTreeListNode* node)
{
    CheckNode(node);
    if (!AcceptsInput()) return;
    RunUserAction([&] {
        FocusIfPossible();
        SetFocusedNode(node);
        if (OnDblClick) OnDblClick(this);
    });
}

void TdxTreeList::HeaderClick(int column)
{
    TdxTreeListColumn* col = Columns(column);
    if (!AcceptsInput() || !headerSorting_) return;
    const TdxSortOrder next =
        col->Sorted() == TdxSortOrder::soAscending ? TdxSortOrder::soDescending : TdxSortOrder::soAscending;
    RunUserAction([&] { SortByColumn(column, next); });
}

void TdxTreeList::SortByColumn(int column, TdxSortOrder order)
{
    TdxTreeListColumn* col = Columns(column);
    // One column at a time carries the sort mark.
    for (TdxTreeListColumn* c : columns_) c->sorted_ = TdxSortOrder::soNone;
    col->sorted_ = order;
    // soNone only removes the mark; the nodes stay in the order they have. Nodes added later go to
    // the end, unsorted.
    if (order != TdxSortOrder::soNone) SortSiblings(nodes_, column, order == TdxSortOrder::soDescending);
    Notify(TProp::Columns);
    NodesChanged();
}

void TdxTreeList::SortSiblings(NodeList& nodes, int column, bool descending)
{
    std::vector<SortKey> keys(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) keys[i] = KeyOf(nodes[i]->Cell(column));
    // Positions are sorted instead of nodes, so keys[i] goes on belonging to nodes[i]. For the
    // values 5, 9, 2 the order becomes 2, 0, 1.
    std::vector<uint32_t> order(nodes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        // Descending swaps the arguments rather than reversing the result, so equal rows keep
        // their order. Empty cells, first when ascending, then come last.
        return descending ? KeyLess(keys[b], keys[a]) : KeyLess(keys[a], keys[b]);
    });
    NodeList sorted;
    sorted.reserve(nodes.size());
    for (uint32_t i : order) sorted.push_back(std::move(nodes[i]));
    nodes = std::move(sorted);
    // index_ has to match the place in the list, which the sort has just changed.
    RenumberChildren(nodes);
    for (auto& n : nodes)
        if (n->children_) SortSiblings(*n->children_, column, descending);
}

void TdxTreeList::RenumberChildren(NodeList& nodes)
{
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->index_ = static_cast<int>(i);
}
