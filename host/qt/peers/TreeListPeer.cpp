// The tree list's peer: a ListView over TreeListModel. It pushes the list's columns, nodes,
// focus, colour and font into its views, reports presses, double clicks, keyboard moves and
// header clicks back as the list's user actions, fits the columns to what they show, and keeps
// the layout the user gives the list (widths, order, sort) for the next start. Its parts: the
// view (TreeListView), the fixed band (FrozenBand), the find line (FindBar), the header menu with
// the export (HeaderMenu), the column widths (ColumnFit).
#include <vector>

#include <QApplication>
#include <QHeaderView>

#include "qt/peers/ColumnFit.h"
#include "qt/peers/FindBar.h"
#include "qt/peers/FrozenBand.h"
#include "qt/peers/HeaderMenu.h"
#include "qt/peers/ListLayout.h"
#include "qt/peers/Look.h"
#include "qt/peers/PeerFactory.h"
#include "qt/peers/TreeListModel.h"
#include "qt/peers/TreeListView.h"

namespace peers {

namespace {

class TreeListPeer : public ControlPeer, public TdxTreeListPeer {
public:
    TreeListPeer(TdxTreeList& list, QWidget* parent)
        : ControlPeer(list, new ListView(parent)), list_(list), model_(list),
          band_(
              list, *MainView(), [this](QTreeView& view) { MakeListView(view); }, placing_),
          find_(*MainView(), [this] { return Views(); })
    {
        Configure(*MainView());
        MainView()->setModel(&model_);
        Connect(*MainView());
        ConnectHeader(*MainView());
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
        case TProp::Bounds:
            ControlPeer::Push(what);
            band_.Place();
            break;
        case TProp::Focus:
            ControlPeer::Push(what);
            model_.LookChanged();
            break;  // cells know the list's focus
        case TProp::Font: PushGridFont(); break;
        default: ControlPeer::Push(what);
        }
    }
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

private:
    ListView* MainView() const { return static_cast<ListView*>(Widget()); }
    // The main view and, once there is one, the fixed band's.
    std::vector<QTreeView*> Views() const
    {
        std::vector<QTreeView*> views{MainView()};
        if (band_.View()) views.push_back(band_.View());
        return views;
    }

    // The fixed band's view is one of the list's too.
    void MakeListView(QTreeView& view)
    {
        Configure(view);
        Connect(view);
    }

    void Configure(QTreeView& view)
    {
        StyleAsList(view, list_);
        OnEvent(view.viewport(), QEvent::Paint, [this](QEvent*) {
            model_.ForgetLooks();
            return false;
        });
        QObject::connect(view.header(), &QWidget::customContextMenuRequested, &view, [this, &view](const QPoint& pos) {
            ShowHeaderMenu(list_, *MainView(), view.header()->mapToGlobal(pos),
                           {[this] { FitColumns(); }, [this] { ResetLayout(); }, [this] { find_.Open(); }});
        });
    }

    // What the user does to the columns is kept for the next start.
    void ConnectHeader(QTreeView& view)
    {
        QHeaderView* header = view.header();
        const auto keep = [this] {
            if (!placing_) SaveListLayout(list_, *MainView()->header());
        };
        QObject::connect(header, &QHeaderView::sectionResized, &view, keep);
        QObject::connect(header, &QHeaderView::sectionMoved, &view, keep);
    }

    void FitColumns()
    {
        {
            const Placing placing(*this);
            FitToContents(list_, *MainView());
        }
        SaveListLayout(list_, *MainView()->header());
    }

    void ResetLayout()
    {
        ForgetListLayout(list_);
        PushColumns();
        FitKeyValues();
    }

    void PushGridFont()
    {
        const QFont font = ToGridFont(Control().Font());
        for (QTreeView* view : Views()) view->setFont(font);
    }

    // A column never cuts the widest card number, date or amount of what it shows.
    void FitKeyValues()
    {
        const Placing placing(*this);
        WidenToKeyValues(list_, *MainView(), model_, LoadListLayout(list_));
    }

    // A list the user sorted comes back sorted so after a reload or a restart.
    void SortAsKept()
    {
        if (!list_.HeaderSorting() || list_.Count() < 2) return;
        const ListLayout kept = LoadListLayout(list_);
        if (kept.SortColumn < 0) return;
        model_.SortBy(kept.SortColumn, kept.Descending ? TdxSortOrder::soDescending : TdxSortOrder::soAscending);
        PushSortIndicator();
    }

    // Widths and order the peer sets are not the user's.
    struct Placing {
        explicit Placing(TreeListPeer& peer) : Peer(peer), Was(peer.placing_) { peer.placing_ = true; }
        ~Placing() { Peer.placing_ = Was; }
        TreeListPeer& Peer;
        bool Was;
    };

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
        SaveListLayout(list_, *MainView()->header());
    }

    void PushColor()
    {
        ControlPeer::Push(TProp::Color);
        if (band_.View()) band_.View()->setPalette(MainView()->palette());
        model_.SetPalette(MainView()->palette());
    }

    void PushNodes()
    {
        if (model_.Sorting()) return;  // SortByHeader tells the views itself
        const Placing placing(*this);
        model_.Reset();
        MainView()->setRootIsDecorated(list_.ShowRoot());
        if (list_.AbsoluteCount() > list_.Count()) MainView()->expandAll();  // nodes start expanded
        FitKeyValues();
        SortAsKept();
        if (find_.IsOpen()) find_.Apply();
        PushFocusedNode();
    }

    void PushFocusedNode()
    {
        if (list_.Updating()) return;  // EndUpdate tells the nodes and the focus at once
        model_.LookChanged();          // the draw handlers colour the focused row
        pushing_ = true;
        const QModelIndex index = FocusedCell();
        MainView()->selectionModel()->setCurrentIndex(index, list_.RowSelect() ? QItemSelectionModel::ClearAndSelect |
                                                                                     QItemSelectionModel::Rows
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
        if (model_.Sorting()) return;  // only the sort order changed; SortByHeader shows it
        model_.Reset();
        const Placing placing(*this);
        QHeaderView* header = MainView()->header();
        header->setSectionsClickable(list_.HeaderSorting());
        PushFrame();
        const ListLayout kept = LoadListLayout(list_);
        bool anyFixed = false;
        for (int i = 0; i < list_.ColumnCount(); ++i) {
            const TdxTreeListColumn& c = *list_.Columns(i);
            const int keptWidth = kept.Widths.empty() ? 0 : kept.Widths[static_cast<size_t>(i)];
            header->resizeSection(i, c.Width() > 0 && keptWidth > 0 ? keptWidth : c.Width());
            MainView()->setColumnHidden(i, !c.Visible());
            anyFixed = anyFixed || (c.Visible() && InFixedBand(list_, c));
        }
        OrderColumnsByBand(list_, *header, kept.Order);
        if (anyFixed) band_.Show();
        PushSortIndicator();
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
        for (QTreeView* view : Views()) {
            view->header()->setSortIndicatorShown(false);
            for (int i = 0; i < list_.ColumnCount(); ++i) {
                const TdxSortOrder s = list_.Columns(i)->Sorted();
                if (s == TdxSortOrder::soNone) continue;
                view->header()->setSortIndicator(i, s == TdxSortOrder::soAscending ? Qt::AscendingOrder
                                                                                   : Qt::DescendingOrder);
                view->header()->setSortIndicatorShown(true);
                const Placing placing(*this);
                RoomForTheArrow(*view->header(), i);
            }
        }
    }

    TdxTreeList& list_;
    TreeListModel model_;
    bool pushing_ = false;
    bool placing_ = false;
    FrozenBand band_;
    FindBar find_;
};

}  // namespace

ControlPeer* MakeTreeListPeer(TControl& control, QWidget* parent)
{
    auto* list = dynamic_cast<TdxTreeList*>(&control);
    return list ? new TreeListPeer(*list, parent) : nullptr;
}

}  // namespace peers
