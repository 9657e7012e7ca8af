// The tree-list grid: columns (text, check, money), bands, nodes with values by column
// index, the focused node, per-cell custom drawing, header sorting.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/DataPacket.h"
#include "platform/Variant.h"

class TdxTreeList;
class TdxTreeListColumn;
class TImageList;

// The long texts of one list's cells, one after another in blocks that the list owns, so
// that filling 100,000 rows allocates a few hundred blocks instead of a block per cell, and a
// reload writes over the blocks of the last one.
class TdxTextArena {
public:
    TdxTextArena() = default;
    TdxTextArena(const TdxTextArena&) = delete;
    TdxTextArena& operator=(const TdxTextArena&) = delete;
    char* Place(size_t size);  // room for `size` bytes, valid until Rewind
    void Rewind();             // no text is used any more; the blocks stay for the next
    void ReleaseUnused();      // frees the blocks after the last one in use
    size_t BlockCount() const { return blocks_.size(); }

private:
    struct Block {
        std::unique_ptr<char[]> Bytes;
        size_t Size = 0;
    };
    void NextBlock(size_t size);
    std::vector<Block> blocks_;
    size_t current_ = 0;  // the block being filled
    size_t used_ = 0;     // its bytes in use
};

// One node value in 16 bytes, so that lists of 100,000 rows stay small: texts of up to
// 15 bytes (the money texts of width 15) inline, longer ones in the list's text arena,
// numbers and dates in place. A cell owns no memory: dropping one costs nothing.
class TdxCellValue {
public:
    TdxCellValue() = default;
    TdxCellValue(TdxCellValue&&) = default;
    TdxCellValue& operator=(TdxCellValue&&) = default;
    TdxCellValue(const TdxCellValue&) = delete;  // two cells never share a long text
    TdxCellValue& operator=(const TdxCellValue&) = delete;

    Variant Get() const;
    TVarKind Kind() const;
    std::string_view Text() const;  // the text of a Text value, else empty

private:
    friend class TdxTreeListNode;
    friend class TdxTreeList;
    enum Tag : uint8_t { kNull, kInteger, kFloat, kDate, kLongText, kInlineText = 16 };  // kInlineText + length
    void Set(const Variant& value, TdxTextArena& arena);
    void SetText(std::string_view text, TdxTextArena& arena);  // as Set with a Text value, without the Variant
    void StoreLongText(std::string_view text, TdxTextArena& arena);
    static constexpr size_t kRoomAt = 12, kLargestRoom = 0xFFFFFF;  // see StoreLongText
    size_t LongTextRoom() const;
    void SetLongTextRoom(size_t room);
    unsigned char bytes_[15] = {};
    uint8_t tag_ = kNull;
};

class TdxTreeListNode {
public:
    TdxTreeList* Owner() const { return list_; }
    TdxTreeListNode* Parent() const { return parent_; }
    int Index() const { return index_; }  // among its siblings, from 0
    int Level() const;                    // 0 for a top-level node
    bool HasChildren() const { return Count() > 0; }
    int Count() const { return children_ ? static_cast<int>(children_->size()) : 0; }
    TdxTreeListNode* Items(int index) const;  // EListError beyond the children
    TdxTreeListNode* AddChild();              // appended as the last child
    bool Focused() const;                     // is the list's focused node
    void SetFocused(bool focused);            // program change: runs OnChangeNode

    // Values by column index; a missing value reads as Null. Values are kept compactly,
    // so reading one gives a Variant made for the caller.
    Variant Values(int column) const;
    void SetValues(int column, const Variant& value);  // grows the value row as needed
    void SetText(int column, std::string_view text);   // SetValues with a Text value, without the Variant
    std::string Strings(int column) const;             // Values(column).AsString() without the detour
    const TdxCellValue& Cell(int column) const;        // the stored value, for sorting and painting

    int ImageIndex() const { return imageIndex_; }
    int SelectedIndex() const { return selectedIndex_; }
    void SetImageIndex(int i) { imageIndex_ = i; }
    void SetSelectedIndex(int i) { selectedIndex_ = i; }

    bool Expanded() const { return expanded_; }
    void SetExpanded(bool v);

private:
    friend class TdxTreeList;
    using NodeList = std::vector<std::unique_ptr<TdxTreeListNode>>;
    TdxCellValue& CellToSet(int column);  // grows the value row as needed
    void GrowValues(size_t count);
    void ClearValues(size_t count);  // `count` values, all Null
    NodeList& Children();            // made with the first child
    // A node of a list of 100,000 rows is small beside its cells: its values in one block, a
    // list of children only once it has any.
    TdxTreeList* list_ = nullptr;
    TdxTreeListNode* parent_ = nullptr;
    std::unique_ptr<TdxCellValue[]> values_;
    std::unique_ptr<NodeList> children_;
    uint32_t valueCount_ = 0;
    int index_ = 0;
    int16_t imageIndex_ = -1, selectedIndex_ = -1;
    bool expanded_ = true;
};

// A list's column and the packet field whose text it shows.
struct TdxColumnField {
    int Column = 0;
    int Field = 0;
};

struct TdxCellDrawArgs {
    TdxTreeListNode* Node = nullptr;
    TdxTreeListColumn* Column = nullptr;
    bool Selected = false;      // the node is the focused node
    bool Focused = false;       // the same, and the list has the focus
    std::string Text;           // the cell's display text, changeable
    TColor Color = clNone;      // background
    TColor FontColor = clNone;  // text colour; clNone: the grid's default
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool Done = false;
};
using TdxCustomDrawCellEvent = std::function<void(TObject* sender, TdxCellDrawArgs& cell)>;
using TdxChangeNodeEvent = std::function<void(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node)>;
enum class TdxCheckBoxState : uint8_t { cbsUnchecked, cbsChecked, cbsGrayed };
using TdxToggleEvent = std::function<void(TObject* sender, const std::string& text, TdxCheckBoxState state)>;

// The result of "how does this cell look" after all draw handlers ran.
struct TdxCellLook {
    std::string Text;
    TColor Color = clNone;  // clNone or a system colour: the peer resolves it
    TColor FontColor = clNone;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool Checked = false;  // check columns: value equals ValueChecked
};

enum class TdxSortOrder : uint8_t { soNone, soAscending, soDescending };
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TdxTreeListColumn : public TComponent {
public:
    explicit TdxTreeListColumn(TComponent* owner);
    ~TdxTreeListColumn() override;
    TdxTreeList* TreeList() const { return list_; }
    void SetTreeList(TdxTreeList* list);  // appends to the list's columns
    int Index() const;                    // position among the list's columns = value index

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    int Width() const { return width_; }
    void SetWidth(int w);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int w) { minWidth_ = w; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TAlignment HeaderAlignment() const { return headerAlignment_; }
    void SetHeaderAlignment(TAlignment a);
    int BandIndex() const { return bandIndex_; }
    void SetBandIndex(int b);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    TdxSortOrder Sorted() const { return sorted_; }
    void SetSorted(TdxSortOrder s) { sorted_ = s; }

    // The value shown for a node before draw handlers run.
    virtual std::string DisplayText(const Variant& value) const { return value.AsString(); }

    TdxCustomDrawCellEvent OnCustomDrawCell;

private:
    friend class TdxTreeList;
    TdxTreeList* list_ = nullptr;
    std::string caption_;
    int width_ = 100, minWidth_ = 4, bandIndex_ = 0;
    bool visible_ = true, readOnly_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TAlignment headerAlignment_ = TAlignment::taLeftJustify;
    TdxSortOrder sorted_ = TdxSortOrder::soNone;
};

class TdxTreeListCheckColumn : public TdxTreeListColumn {
public:
    using TdxTreeListColumn::TdxTreeListColumn;
    const std::string& ValueChecked() const { return valueChecked_; }
    const std::string& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueChecked(const std::string& v) { valueChecked_ = v; }
    void SetValueUnchecked(const std::string& v) { valueUnchecked_ = v; }
    bool IsChecked(const Variant& value) const { return value.AsString() == valueChecked_; }
    std::string DisplayText(const Variant&) const override { return {}; }
    TdxToggleEvent OnToggleClick;

private:
    std::string valueChecked_ = "1", valueUnchecked_ = "2";
};

// Money: shows the value through its display format (FormatFloat); an empty or
// non-numeric value shows as it stands.
class TdxTreeListCurrencyColumn : public TdxTreeListColumn {
public:
    using TdxTreeListColumn::TdxTreeListColumn;
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& f);
    std::string DisplayText(const Variant& value) const override;

private:
    std::string displayFormat_ = ",0.00;-,0.00";
};

struct TdxTreeListBand {
    std::string Caption;
    int Width = 0;
    bool Fixed = false;  // fixed at the left edge
};

class TdxTreeList : public TWinControl {
public:
    explicit TdxTreeList(TComponent* owner);
    ~TdxTreeList() override;

    // Columns
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TdxTreeListColumn* Columns(int index) const;                     // EListError beyond the list
    TdxTreeListColumn* ColumnByName(const std::string& name) const;  // EComponentError naming it when absent
    std::vector<TdxTreeListBand>& Bands() { return bands_; }
    const std::vector<TdxTreeListBand>& Bands() const { return bands_; }

    // Nodes (top level)
    int Count() const { return static_cast<int>(nodes_.size()); }
    TdxTreeListNode* Items(int index) const;  // EListError beyond the list
    TdxTreeListNode* Add();                   // a new top-level node, last
    // A top-level node for each of `rows` of `packet`, in their order, each listed column
    // holding its field as TDataPacket::AsText reads it (Null as the empty text). The columns
    // and fields are checked before any node is added. For lists of 100,000 rows: no call per cell.
    void AddNodes(const TDataPacket& packet, std::span<const uint32_t> rows, std::span<const TdxColumnField> columns);
    TdxTreeListNode* TopNode() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
    // The focused node becomes none (no event). While updating, the nodes and the blocks of
    // their texts are kept for the next Add, so that a reload does not free and allocate every
    // row again.
    void ClearNodes();
    size_t TextBlockCount() const { return texts_.BlockCount(); }  // blocks held for long texts
    int AbsoluteCount() const;                                     // all nodes, children included
    // Visits every node depth-first in display order.
    void ForEachNode(const std::function<void(TdxTreeListNode&)>& visit) const;

    TdxTreeListNode* FocusedNode() const { return focused_; }
    // Program change of the focused node: runs OnChangeNode when it changed (nullptr allowed).
    void SetFocusedNode(TdxTreeListNode* node);

    // While updating, peers are not told about node changes; EndUpdate tells them once.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }

    // Look
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* il);
    bool ShowHeader() const { return showHeader_; }
    void SetShowHeader(bool v) { showHeader_ = v; }
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool v) { showGrid_ = v; }
    bool ShowRoot() const { return showRoot_; }
    void SetShowRoot(bool v) { showRoot_ = v; }
    bool ShowFooter() const { return showFooter_; }
    void SetShowFooter(bool v) { showFooter_ = v; }
    bool ShowBorder() const { return showBorder_; }
    void SetShowBorder(bool v) { showBorder_ = v; }
    TScrollStyle ScrollBars() const { return scrollBars_; }  // the directions that may show a bar
    void SetScrollBars(TScrollStyle s) { scrollBars_ = s; }
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool v) { rowSelect_ = v; }
    bool Editing() const { return editing_; }  // in-place editing of editable columns
    void SetEditing(bool v) { editing_ = v; }
    bool ColumnMoving() const { return columnMoving_; }  // the user may drag columns into another order
    void SetColumnMoving(bool v) { columnMoving_ = v; }
    bool HeaderSorting() const { return headerSorting_; }
    void SetHeaderSorting(bool v) { headerSorting_ = v; }
    TColor GridLineColor() const { return gridLineColor_; }
    void SetGridLineColor(TColor c) { gridLineColor_ = c; }
    TColor TreeLineColor() const { return treeLineColor_; }
    void SetTreeLineColor(TColor c) { treeLineColor_ = c; }

    // "How does this cell look": the column's display text, the list's colour and the column's
    // alignment, then the list's OnCustomDrawCell, then the column's OnCustomDrawCell.
    // Draw handlers that throw propagate (painting is no user action).
    TdxCellLook CellLook(TdxTreeListNode* node, int column) const;

    // User actions (ignored while disabled; exceptions go to the exception display).
    void FocusNode(TdxTreeListNode* node);                // a click on a row: focus, OnChangeNode, OnClick
    void ToggleCheck(TdxTreeListNode* node, int column);  // focus, then the check column flips (not read-only)
    void DblClickNode(TdxTreeListNode* node);             // focus, then OnDblClick
    void HeaderClick(int column);                         // header sorting: ascending, again descending
    // Sorts the top-level nodes (and each node's children) stably by the column's value:
    // empty values first, then values that read as numbers (by number), then other texts
    // (by their bytes); descending reverses that. Nodes keep their values; Index is renumbered.
    void SortByColumn(int column, TdxSortOrder order);

    TdxCustomDrawCellEvent OnCustomDrawCell;
    TdxChangeNodeEvent OnChangeNode;
    // The tip shown over a node (empty: none).
    std::function<std::string(const TdxTreeListNode& node)> OnGetNodeHint;

protected:
    void Notification(TComponent* component) override;

private:
    friend class TdxTreeListColumn;
    friend class TdxTreeListNode;
    using NodeList = TdxTreeListNode::NodeList;
    TdxTreeListNode* NewNode(NodeList& siblings, TdxTreeListNode* parent);
    void KeepForReuse(NodeList& nodes);
    void NodesChanged();
    void CellChanged(TdxTreeListNode* node, int column);
    void CheckNode(const TdxTreeListNode* node) const;
    void RenumberChildren(NodeList& nodes);
    void SortSiblings(NodeList& nodes, int column, bool descending);

    std::vector<TdxTreeListColumn*> columns_;
    std::vector<TdxTreeListBand> bands_;
    std::vector<std::unique_ptr<TdxTreeListNode>> nodes_;
    NodeList spare_;      // cleared nodes for the next Add, until EndUpdate
    TdxTextArena texts_;  // the cells' long texts
    TdxTreeListNode* focused_ = nullptr;
    int updateCount_ = 0;
    bool nodesDirty_ = false;
    TImageList* images_ = nullptr;
    bool showHeader_ = true, showGrid_ = false, showRoot_ = true, showFooter_ = false;
    bool showBorder_ = true;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    bool rowSelect_ = false, editing_ = false, headerSorting_ = false, columnMoving_ = false;
    TColor gridLineColor_ = clNone, treeLineColor_ = clGrayText;
};

// How two texts compare when a list sorts them: below, equal or above 0. The host installs its
// language's collation (Chinese names by pinyin); without one, texts compare by their bytes.
using TdxTextCompare = std::function<int(std::string_view, std::string_view)>;
void SetTextCompare(TdxTextCompare compare);

// Peers of tree lists learn more than "nodes changed": a single cell or the focus.
class TdxTreeListPeer : public TControlPeer {
public:
    virtual void CellChanged(TdxTreeListNode* node, int column) = 0;
};
