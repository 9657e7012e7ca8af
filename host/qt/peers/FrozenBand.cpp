/*
 * Keeps a list's fixed columns in sight with a second tree view laid over the left of the main
 * one. Show makes that view on first use, copies widths, hides the columns outside the fixed
 * bands, orders the rest and calls Place to fit the overlay. After that, signal connections carry
 * scrolling and widths both ways between the views, and column moves from the overlay to the main
 * view.
 */
#include "qt/peers/FrozenBand.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include "platform/dxTL.h"
#include "qt/peers/ControlPeer.h"
#include "qt/peers/ListLayout.h"
#include "qt/peers/PeerFactory.h"

namespace peers {

bool InFixedBand(const TdxTreeList& list, const TdxTreeListColumn& column)
{
    const auto& bands = list.Bands();
    const int b = column.BandIndex();
    // A column whose band index is out of range counts as not fixed.
    return b >= 0 && b < static_cast<int>(bands.size()) && bands[static_cast<size_t>(b)].Fixed;
}

void OrderColumnsByBand(const TdxTreeList& list, QHeaderView& header, const std::vector<int>& order)
{
    std::vector<int> columns = order;
    if (columns.empty())
        for (int i = 0; i < list.ColumnCount(); ++i) columns.push_back(i);
    int visual = 0;
    // Two passes fill the visual positions from the left, fixed columns first. With columns 0, 1,
    // 2 and only 2 fixed, 2 moves to position 0, then 0 to 1 and 1 to 2. Indexes the list does not
    // have are skipped.
    for (bool fixed : {true, false})
        for (int i : columns)
            if (i >= 0 && i < list.ColumnCount() && InFixedBand(list, *list.Columns(i)) == fixed)
                header.moveSection(header.visualIndex(i), visual++);
}

// placing is kept as a reference and read when a width changes, so the caller's flag must outlive
// the band.
FrozenBand::FrozenBand(TdxTreeList& list, QTreeView& main, std::function<void(QTreeView&)> makeListView,
                       const bool& placing)
    : list_(list), main_(main), makeListView_(std::move(makeListView)), placing_(placing)
{
}

void FrozenBand::Show()
{
    if (!view_) Make();
    view_->header()->setSectionsClickable(list_.HeaderSorting());
    for (int i = 0; i < list_.ColumnCount(); ++i) {
        const TdxTreeListColumn& c = *list_.Columns(i);
        view_->header()->resizeSection(i, c.Width());
        // The overlay has all the model's columns, so the ones outside the fixed bands are hidden,
        // not removed; column indexes stay equal in both views.
        view_->setColumnHidden(i, !c.Visible() || !InFixedBand(list_, c));
    }
    OrderColumnsByBand(list_, *view_->header(), LoadListLayout(list_).Order);
    Place();
}

void FrozenBand::Make()
{
    view_ = new QTreeView(&main_);
    view_->setObjectName(main_.objectName() + QStringLiteral(".fixed"));
    makeListView_(*view_);
    view_->setModel(main_.model());
    // Must follow setModel, which gives the view a selection model of its own.
    view_->setSelectionModel(main_.selectionModel());
    view_->setPalette(main_.palette());
    view_->setFont(main_.font());
    view_->setRootIsDecorated(false);
    // Keyboard focus stays with the main view, also after a click on a fixed column.
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view_, &QWidget::customContextMenuRequested, view_, [this](const QPoint& pos) {
        if (list_.PopupMenu()) ShowPopupMenu(*list_.PopupMenu(), view_->viewport()->mapToGlobal(pos));
    });
    QScrollBar* mainBar = main_.verticalScrollBar();
    QScrollBar* frozenBar = view_->verticalScrollBar();
    // The two connections do not loop: setValue emits nothing when the value is unchanged.
    QObject::connect(mainBar, &QScrollBar::valueChanged, frozenBar, &QScrollBar::setValue);
    QObject::connect(frozenBar, &QScrollBar::valueChanged, mainBar, &QScrollBar::setValue);
    // The rows' height is known only once the main view is laid out (a dialog's list is
    // placed before its window is shown).
    OnEvent(main_.viewport(), QEvent::Resize, [this](QEvent*) {
        Place();
        return false;
    });
    QObject::connect(main_.header(), &QHeaderView::sectionResized, view_, [this](int i, int, int size) {
        view_->header()->resizeSection(i, size);
        Place();
    });
    // A fixed column widened in the fixed band widens the band: the main view's copy of the
    // column grows with it, so the columns beyond the band move along instead of going under it.
    QObject::connect(view_->header(), &QHeaderView::sectionResized, &main_, [this](int i, int, int size) {
        if (placing_ || size == 0 || view_->isColumnHidden(i)) return;  // hiding the band's other columns
        // The comparison ends the round trip: a width that came from the main header is already
        // set there when this signal arrives.
        if (main_.header()->sectionSize(i) != size) main_.header()->resizeSection(i, size);
    });
    QObject::connect(view_->header(), &QHeaderView::sectionMoved, &main_, [this](int i, int, int to) {
        // moveSection takes visual positions while i is a logical index, so the column's present
        // position is looked up first.
        if (main_.header()->visualIndex(i) != to) main_.header()->moveSection(main_.header()->visualIndex(i), to);
    });
    // A child added to a parent that is already visible stays hidden until it is shown.
    view_->show();
}

void FrozenBand::Place()
{
    if (!view_) return;
    int width = 0;
    // Only the columns showing in the overlay count: widths of 80 and 120 make it 200 wide.
    for (int i = 0; i < list_.ColumnCount(); ++i)
        if (!view_->isColumnHidden(i)) width += view_->header()->sectionSize(i);
    const int frame = main_.frameWidth();
    // Starts inside the main view's frame and covers header and rows, but not a horizontal scroll
    // bar below them.
    view_->setGeometry(frame, frame, width, main_.viewport()->height() + main_.header()->height());
}

}  // namespace peers
