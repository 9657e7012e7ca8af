// The tree list on a QTreeView over TreeListModel; the columns of fixed bands stay at the
// left edge in a second view that shares the model and the selection (Qt's frozen-column
// pattern).
#include <initializer_list>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "qt/peers/Look.h"
#include "qt/peers/PeerFactory.h"
#include "qt/peers/TreeListModel.h"

namespace peers {

namespace {

// Paints the cell as the model says, with the grid lines of the list. Qt's own selection
// colours are kept out where the module's draw handlers colour the focused row.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(TdxTreeList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        if (HandlerColours(index.column())) opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(p, opt, index);
        if (!list_.ShowGrid()) return;
        const auto line = ResolveColor(list_.GridLineColor(), option.palette);
        p->save();
        p->setPen(line ? *line : option.palette.color(QPalette::Mid));
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }

private:
    bool HandlerColours(int column) const
    {
        return list_.OnCustomDrawCell || (column < list_.ColumnCount() && list_.Columns(column)->OnCustomDrawCell);
    }
    TdxTreeList& list_;
};

// The focused row's colours are the draw handlers' business, also in the tree's branch area.
class BranchStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override
    {
        if (hint == SH_ItemView_ShowDecorationSelected) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle* SharedBranchStyle()
{
    static QStyle* style = [] {
        auto* s = new BranchStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

// An empty footer row: the rows' height, button face with a dividing line above and one at
// the right edge of each column, following the header's sections as they scroll.
class FooterStrip : public QWidget {
public:
    FooterStrip(QHeaderView& header, QWidget* parent) : QWidget(parent), header_(header) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        for (int i = 0; i < header_.count(); ++i) {
            if (header_.isSectionHidden(i)) continue;
            const int right = header_.sectionViewportPosition(i) + header_.sectionSize(i) - 1;
            p.drawLine(right, 0, right, height());
        }
    }

private:
    QHeaderView& header_;
};

// A tree view that can keep a footer row between its rows and its horizontal scroll bar.
class ListView : public QTreeView {
public:
    explicit ListView(QWidget* parent) : QTreeView(parent), footer_(new FooterStrip(*header(), this))
    {
        footer_->hide();
        QObject::connect(this, &QObject::objectNameChanged, footer_,
                         [this](const QString& name) { footer_->setObjectName(name + QStringLiteral(".footer")); });
        const auto repaint = [this] { footer_->update(); };
        QObject::connect(header(), &QHeaderView::sectionResized, footer_, repaint);
        QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaint);
    }

    void SetFooterShown(bool shown)
    {
        footer_->setVisible(shown);
        updateGeometries();
    }

protected:
    // The base class gives the header the top margin and clears the others; the footer takes
    // the bottom one. Setting it resizes the viewport, which comes back here once more.
    void updateGeometries() override
    {
        QTreeView::updateGeometries();
        const int footer = footer_->isVisibleTo(this) ? FooterHeight() : 0;
        const QMargins margins = viewportMargins();
        if (margins.bottom() != footer) setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
        const QRect rows = viewport()->geometry();
        footer_->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), footer);
    }

private:
    // The height of a row of one line of text, as the cells' delegate measures it.
    int FooterHeight() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("0");
        return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    }

    FooterStrip* footer_;
};

bool InFixedBand(const TdxTreeList& list, const TdxTreeListColumn& column)
{
    const auto& bands = list.Bands();
    const int b = column.BandIndex();
    return b >= 0 && b < static_cast<int>(bands.size()) && bands[static_cast<size_t>(b)].Fixed;
}

class TreeListPeer : public ControlPeer, public TdxTreeListPeer {
public:
    TreeListPeer(TdxTreeList& list, QWidget* parent)
        : ControlPeer(list, new ListView(parent)), list_(list), model_(list)
    {
        Configure(*MainView());
        MainView()->setModel(&model_);
        Connect(*MainView());
        QObject::connect(MainView()->selectionModel(), &QItemSelectionModel::currentChanged, MainView(),
                         [this](const QModelIndex& current) { CurrentChanged(current); });
    }

    void Changed(TProp what) override { ControlPeer::Changed(what); }
    void CellChanged(TdxTreeListNode* node, int column) override
    {
        if (!list_.Updating()) model_.CellChanged(node, column);
    }

protected:
    void Push(TProp what) override
    {
        switch (what) {
        case TProp::Columns: PushColumns(); break;
        case TProp::Nodes: PushNodes(); break;
        case TProp::FocusedNode: PushFocusedNode(); break;
        case TProp::Color: PushColor(); break;
        case TProp::Bounds: ControlPeer::Push(what); PlaceFrozenView(); break;
        case TProp::Focus: ControlPeer::Push(what); model_.LookChanged(); break;   // cells know the list's focus
        default: ControlPeer::Push(what);
        }
    }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    ListView* MainView() const { return static_cast<ListView*>(Widget()); }

    void Configure(QTreeView& view)
    {
        view.setUniformRowHeights(true);
        // A row-select list selects and shows the focus on whole rows, another the focused cell.
        view.setSelectionBehavior(list_.RowSelect() ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        view.setAllColumnsShowFocus(list_.RowSelect());
        view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setItemDelegate(new CellDelegate(list_, &view));
        view.setStyle(SharedBranchStyle());
        OnEvent(view.viewport(), QEvent::Paint, [this](QEvent*) {
            model_.ForgetLooks();
            return false;
        });
        view.header()->setStretchLastSection(false);
        view.header()->setSectionsMovable(false);
        view.header()->setMinimumSectionSize(4);
    }

    void Connect(QTreeView& view)
    {
        QObject::connect(&view, &QTreeView::pressed, &view, [this](const QModelIndex& i) { Pressed(i); });
        QObject::connect(&view, &QTreeView::doubleClicked, &view, [this](const QModelIndex& i) {
            if (TdxTreeListNode* node = model_.NodeOf(i)) list_.DblClickNode(node);
        });
        QObject::connect(view.header(), &QHeaderView::sectionClicked, &view, [this](int c) { HeaderClicked(c); });
    }

    void Pressed(const QModelIndex& index)
    {
        if (TdxTreeListNode* node = model_.NodeOf(index)) list_.FocusNode(node);
        Changed(TProp::FocusedNode);
    }
    // Keyboard moves; a mouse press arrives as Pressed.
    void CurrentChanged(const QModelIndex& current)
    {
        if (pushing_ || QApplication::mouseButtons() != Qt::NoButton) return;
        TdxTreeListNode* node = model_.NodeOf(current);
        if (node && node != list_.FocusedNode()) list_.FocusNode(node);
        Changed(TProp::FocusedNode);
    }
    void HeaderClicked(int column)
    {
        if (!list_.HeaderSorting()) return;
        model_.SortByHeader(column);
        PushSortIndicator();
    }

    void PushColor()
    {
        ControlPeer::Push(TProp::Color);
        if (frozen_) frozen_->setPalette(MainView()->palette());
        model_.SetPalette(MainView()->palette());
    }

    void PushNodes()
    {
        if (model_.Sorting()) return;   // SortByHeader tells the views itself
        model_.Reset();
        MainView()->setRootIsDecorated(list_.ShowRoot());
        if (list_.AbsoluteCount() > list_.Count()) MainView()->expandAll();   // nodes start expanded
        PushFocusedNode();
    }

    void PushFocusedNode()
    {
        if (list_.Updating()) return;   // EndUpdate tells the nodes and the focus at once
        model_.LookChanged();            // the draw handlers colour the focused row
        pushing_ = true;
        const QModelIndex index = FocusedCell();
        MainView()->selectionModel()->setCurrentIndex(
            index, list_.RowSelect() ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                     : QItemSelectionModel::ClearAndSelect);
        pushing_ = false;
        if (index.isValid()) MainView()->scrollTo(index);
    }

    // The focused node's cell in the column the user is in (the first while not on that node).
    QModelIndex FocusedCell() const
    {
        const QModelIndex index = model_.IndexOf(list_.FocusedNode());
        const QModelIndex current = MainView()->currentIndex();
        if (!index.isValid() || !current.isValid() || model_.NodeOf(current) != list_.FocusedNode()) return index;
        return index.siblingAtColumn(current.column());
    }

    void PushColumns()
    {
        if (model_.Sorting()) return;   // only the sort order changed; SortByHeader shows it
        model_.Reset();
        QHeaderView* header = MainView()->header();
        header->setSectionsClickable(list_.HeaderSorting());
        PushFrame();
        bool anyFixed = false;
        for (int i = 0; i < list_.ColumnCount(); ++i) {
            const TdxTreeListColumn& c = *list_.Columns(i);
            header->resizeSection(i, c.Width());
            MainView()->setColumnHidden(i, !c.Visible());
            anyFixed = anyFixed || (c.Visible() && InFixedBand(list_, c));
        }
        OrderColumnsByBand(*header);
        if (anyFixed) PushFrozenView();
        PushSortIndicator();
    }

    // The fixed band's columns stand at the left edge wherever they are among the list's
    // columns (a column may join it from the end); each band keeps its columns in index order.
    void OrderColumnsByBand(QHeaderView& header)
    {
        int visual = 0;
        for (bool fixed : {true, false})
            for (int i = 0; i < list_.ColumnCount(); ++i)
                if (InFixedBand(list_, *list_.Columns(i)) == fixed) header.moveSection(header.visualIndex(i), visual++);
    }

    // Header, footer, scroll bars and border around the rows.
    void PushFrame()
    {
        const TScrollStyle bars = list_.ScrollBars();
        const auto policy = [bars](TScrollStyle direction) {
            return bars == direction || bars == TScrollStyle::ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        };
        MainView()->header()->setVisible(list_.ShowHeader());
        MainView()->SetFooterShown(list_.ShowFooter());
        MainView()->setHorizontalScrollBarPolicy(policy(TScrollStyle::ssHorizontal));
        MainView()->setVerticalScrollBarPolicy(policy(TScrollStyle::ssVertical));
        MainView()->setFrameShape(list_.ShowBorder() ? QFrame::StyledPanel : QFrame::NoFrame);
    }

    void PushSortIndicator()
    {
        for (QTreeView* view : std::initializer_list<QTreeView*>{MainView(), frozen_}) {
            if (!view) continue;
            view->header()->setSortIndicatorShown(false);
            for (int i = 0; i < list_.ColumnCount(); ++i) {
                const TdxSortOrder s = list_.Columns(i)->Sorted();
                if (s == TdxSortOrder::soNone) continue;
                view->header()->setSortIndicator(i, s == TdxSortOrder::soAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
                view->header()->setSortIndicatorShown(true);
            }
        }
    }

    void PushFrozenView()
    {
        if (!frozen_) MakeFrozenView();
        frozen_->header()->setSectionsClickable(list_.HeaderSorting());
        for (int i = 0; i < list_.ColumnCount(); ++i) {
            const TdxTreeListColumn& c = *list_.Columns(i);
            frozen_->header()->resizeSection(i, c.Width());
            frozen_->setColumnHidden(i, !c.Visible() || !InFixedBand(list_, c));
        }
        OrderColumnsByBand(*frozen_->header());
        PlaceFrozenView();
    }

    void MakeFrozenView()
    {
        frozen_ = new QTreeView(MainView());
        frozen_->setObjectName(MainView()->objectName() + QStringLiteral(".fixed"));
        Configure(*frozen_);
        frozen_->setModel(&model_);
        frozen_->setSelectionModel(MainView()->selectionModel());
        frozen_->setPalette(MainView()->palette());
        frozen_->setRootIsDecorated(false);
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->setContextMenuPolicy(Qt::CustomContextMenu);
        Connect(*frozen_);
        QObject::connect(frozen_, &QWidget::customContextMenuRequested, frozen_, [this](const QPoint& pos) {
            if (list_.PopupMenu()) ShowPopupMenu(*list_.PopupMenu(), frozen_->viewport()->mapToGlobal(pos));
        });
        QScrollBar* mainBar = MainView()->verticalScrollBar();
        QScrollBar* frozenBar = frozen_->verticalScrollBar();
        QObject::connect(mainBar, &QScrollBar::valueChanged, frozenBar, &QScrollBar::setValue);
        QObject::connect(frozenBar, &QScrollBar::valueChanged, mainBar, &QScrollBar::setValue);
        // The rows' height is known only once the main view is laid out (a dialog's list is
        // placed before its window is shown).
        OnEvent(MainView()->viewport(), QEvent::Resize, [this](QEvent*) {
            PlaceFrozenView();
            return false;
        });
        QObject::connect(MainView()->header(), &QHeaderView::sectionResized, frozen_, [this](int i, int, int size) {
            frozen_->header()->resizeSection(i, size);
            PlaceFrozenView();
        });
        frozen_->show();
    }

    // Over the left of the main view: the fixed columns' width, the header and the rows.
    void PlaceFrozenView()
    {
        if (!frozen_) return;
        int width = 0;
        for (int i = 0; i < list_.ColumnCount(); ++i)
            if (!frozen_->isColumnHidden(i)) width += frozen_->header()->sectionSize(i);
        const int frame = MainView()->frameWidth();
        frozen_->setGeometry(frame, frame, width, MainView()->viewport()->height() + MainView()->header()->height());
    }

    TdxTreeList& list_;
    TreeListModel model_;
    QTreeView* frozen_ = nullptr;
    bool pushing_ = false;
};

}  // namespace

ControlPeer* MakeTreeListPeer(TControl& control, QWidget* parent)
{
    auto* list = dynamic_cast<TdxTreeList*>(&control);
    return list ? new TreeListPeer(*list, parent) : nullptr;
}

}  // namespace peers
